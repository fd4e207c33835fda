// The controls that take the focus are tab stops by their own set-up, so Tab and Shift+Tab move the focus
// across a row of real controls in child order, whatever keys each control handles itself; those that take
// no focus (a flat button, a label, a lone radio button) are passed over.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr INDEX CTS_SC_TAB = 0x0F, CTS_SC_SHIFT = 0x2A;

struct KindCase {
  const char *kc_strKind;
  BOOL kc_bTabStop;
};
// In the order in which the test makes them under the root.
const KindCase g_akc[] = {
    {"Control.Button", TRUE},   {"Control.Button_Flat", FALSE}, {"Control.Button_Push", TRUE},
    {"Control.CheckBox", TRUE}, {"Control.Label", FALSE},       {"Control.TextBox_SL", TRUE},
    {"Control.Radio", TRUE},    {"Control.RadioButton", FALSE}, {"Control.List", TRUE},
    {"Control.DropDown", TRUE}, {"Control.BitField", TRUE},     {"Control.Progress", FALSE},
};

class ControlTabStopsTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    StartGui(400, 300);
    SLONG y = 0;
    for (const KindCase &kc : g_akc) {
      CBaseControl *pbc = MakeControl(kc.kc_strKind, nullptr, Box2l{0, y, 120, y + 20}, kc.kc_strKind);
      ASSERT_NE(pbc, nullptr) << kc.kc_strKind;
      apbc.push_back(pbc);
      y += 22;
    }
    ASSERT_TRUE(StepUntilIdle());
  }
  std::string Focused() { return guiGetNodeIdent(guiGetFocusedControl()).ConstData(); }

  std::vector<CBaseControl *> apbc;
};

TEST_F(ControlTabStopsTest, TheControlsThatTakeTheFocusAreTabStops) {
  for (size_t i = 0; i < apbc.size(); i++) {
    SCOPED_TRACE(g_akc[i].kc_strKind);
    EXPECT_EQ(guiFindTabStopAugment(apbc[i]) != nullptr, bool(g_akc[i].kc_bTabStop));
    if (g_akc[i].kc_bTabStop) {
      // A stop needs a place in the focus group to be reached.
      IActivationAugment *piaa = IActivationAugment::Find(apbc[i]);
      ASSERT_NE(piaa, nullptr);
      EXPECT_EQ(piaa->GetDefaultGroup(), IDENT("ActivationGroup.FocusedControl"));
    }
  }
}

TEST_F(ControlTabStopsTest, TabAndShiftTabWalkTheRowOfControls) {
  std::vector<std::string> astrStops;
  for (const KindCase &kc : g_akc) {
    if (kc.kc_bTabStop) astrStops.push_back(kc.kc_strKind);
  }
  guiSetFocusedControl(apbc[0]);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(Focused(), astrStops[0]);
  // Round once forwards, back to the first, and once backwards.
  const size_t ct = astrStops.size();
  for (size_t i = 1; i <= ct; i++) {
    PressKeys({CTS_SC_TAB});
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(Focused(), astrStops[i % ct]) << "Tab number " << i;
  }
  for (size_t i = 1; i <= ct; i++) {
    PressKeys({CTS_SC_SHIFT, CTS_SC_TAB});
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(Focused(), astrStops[(ct * 2 - i) % ct]) << "Shift+Tab number " << i;
  }
}

TEST_F(ControlTabStopsTest, ShiftTabFromAnInputScriptWalksTheRowBackwards) {
  // A script's chord puts Shift, Tab and both releases in the queue at once; the Tab must still be taken with
  // Shift held. The stops in order: Button, Button_Push, CheckBox, TextBox_SL, Radio, List, DropDown, BitField.
  guiSetFocusedControl(apbc[0]);
  ASSERT_TRUE(StepUntilIdle());
  struct Case {
    const char *strScript;
    const char *strFocused;
  };
  const Case acases[] = {
      {"key Left Shift + Tab\n", "Control.BitField"}, // from the first stop round to the last
      {"key Left Shift + Tab\nidle\nkey Right Shift + Tab\n", "Control.List"},
      {"key Tab\n", "Control.DropDown"},
      {"key Left Shift + Tab\nidle\nkey Left Shift + Tab\nidle\nkey Left Shift + Tab\n", "Control.TextBox_SL"},
      {"key Left Shift + Tab\nidle\nkey Tab\nidle\nkey Left Shift + Tab\n", "Control.CheckBox"},
  };
  INDEX iScript = 0;
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strScript);
    RunInputScript(gtf_tdPrefix.Write("Temp/tabs" + std::to_string(iScript++) + ".script", c.strScript));
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(Focused(), c.strFocused);
  }
}

} // namespace
