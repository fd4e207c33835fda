/*
 * Drives a check box by injected clicks, messages and direct calls, then checks the bound member,
 * the change event and the painted pixels. The tests that bind it use a page source on their own
 * stack, so each clears the data path before that source goes away. Clicks use canvas coordinates,
 * while the pixel probes read a copy painted by PaintAlone at the canvas's top left, where pixel
 * and control coordinates agree.
 */
#include "gui/controls/CheckBoxControl.h"

#include "engine/gfx/DrawPort.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/tests/SkinnedControlTest.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"

#include <gtest/gtest.h>

namespace {

// The subscription keeps the address of the caller's counter, so the tests unsubscribe with the
// same context and function before that local variable ends.
INDEX CheckBoxCountEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  return 1;
}

class CheckBoxControlTest : public CSkinnedControlTest {
protected:
  // The default box is 100 x 20, the size PaintAlone paints, and contains (20, 20), where the
  // tests click. A null from Make stays null through the cast, so callers assert on the result
  // before using it.
  CCheckBoxControl *MakeBox(const Box2l &box = {10, 10, 110, 30}) {
    return static_cast<CCheckBoxControl *>(Make("Control.CheckBox", box));
  }
  // Paints the control alone into the canvas's top-left 100 x 20 pixels, cleared to black first.
  void PaintAlone(CCheckBoxControl *pcbc) {
    // The port starts at canvas (0, 0) wherever the control's own box lies, so Pixel(x, y) reads
    // the control's local (x, y).
    CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 100, 20});
    guiFillRect(&dp, IDENT("Color.Black"), nullptr);
    // Painting is called directly, with no idle step, so the picture shows exactly the state the
    // test has just set.
    pcbc->OnPaint(&dp);
  }
};

TEST_F(CheckBoxControlTest, ClicksToggleABoundBoolAndTellTheListeners) {
  CTestPageSource tps;
  CCheckBoxControl *pcbc = MakeBox();
  ASSERT_NE(pcbc, nullptr);
  pcbc->SetDataPath(tps.PathTo("tpd_bShortcut"), "");
  INDEX ctEvents = 0;
  guiSubscribeEvent(pcbc, IDENT("State changed event"), &ctEvents, &CheckBoxCountEvent, "Desc.Test");
  Click(20, 20);
  EXPECT_EQ(tps.tps_tpd.tpd_bShortcut, 1);
  EXPECT_EQ(pcbc->GetState(), CBS_CHECKED);
  EXPECT_EQ(ctEvents, 1);
  Click(20, 20);
  EXPECT_EQ(tps.tps_tpd.tpd_bShortcut, 0);
  // Unchecking tells the listeners as well as checking does: the count rises by one for each
  // change.
  EXPECT_EQ(ctEvents, 2);
  // The modification message advances it the same way.
  EXPECT_EQ(guiSendMessage(pcbc, IDENT("Message.ModificationRequested")), 1);
  EXPECT_EQ(tps.tps_tpd.tpd_bShortcut, 1);
  EXPECT_EQ(ctEvents, 3);
  guiUnsubscribeEvent(pcbc, IDENT("State changed event"), &ctEvents, &CheckBoxCountEvent);
  pcbc->ClearDataPath();
}

TEST_F(CheckBoxControlTest, TheStateCyclesAndTheMemberHoldsTheDeclaredIndeterminateValue) {
  struct Case {
    BOOL bThreeStates;
    INDEX iMember;
    INDEX iNext;
  };
  // With three states the cycle is 0, 1, -1 and back to 0, and an unknown value such as 2 or 5
  // also goes to 0. With two states 1 goes to 0 and everything else, -1 included, goes to 1.
  const Case acase[] = {
      {TRUE, 0, 1}, {TRUE, 1, -1}, {TRUE, -1, 0}, {TRUE, 2, 0}, {TRUE, 5, 0},
      {FALSE, 0, 1}, {FALSE, 1, 0}, {FALSE, -1, 1}, {FALSE, 5, 1},
  };
  CTestPageSource tps;
  CCheckBoxControl *pcbc = MakeBox();
  ASSERT_NE(pcbc, nullptr);
  for (const Case &c : acase) {
    pcbc->cbs_bAllowIndeterminated = c.bThreeStates;
    tps.tps_tpd.tpd_iState = c.iMember;
    // Setting the path again loads the member at once. Without it the box would still hold the
    // previous row's result, as no idle pass runs between the rows.
    pcbc->SetDataPath(tps.PathTo("tpd_iState"), "");
    // Loading does not clamp: a member of 5 gives a state of 5, and only the next click brings it
    // back into the cycle.
    EXPECT_EQ(pcbc->GetState(), c.iMember) << "loaded";
    Click(20, 20);
    EXPECT_EQ(tps.tps_tpd.tpd_iState, c.iNext) << c.bThreeStates << " from " << c.iMember;
    EXPECT_EQ(pcbc->GetState(), c.iNext);
  }
  pcbc->ClearDataPath();
}

TEST_F(CheckBoxControlTest, SetStateWritesABoundMemberWithoutAnEvent) {
  CTestPageSource tps;
  CCheckBoxControl *pcbc = MakeBox();
  ASSERT_NE(pcbc, nullptr);
  pcbc->SetDataPath(tps.PathTo("tpd_bShortcut"), "");
  INDEX ctEvents = 0;
  guiSubscribeEvent(pcbc, IDENT("State changed event"), &ctEvents, &CheckBoxCountEvent, "Desc.Test");
  // The write to the member happens inside the call, before any idle pass, which is why the member
  // is checked before stepping.
  pcbc->SetState(CBS_CHECKED);
  EXPECT_EQ(tps.tps_tpd.tpd_bShortcut, 1);
  StepUntilIdle();
  EXPECT_EQ(pcbc->GetState(), CBS_CHECKED) << "the idle refresh keeps it";
  EXPECT_EQ(ctEvents, 0);

  // The member changed elsewhere comes back in the idle pass.
  tps.tps_tpd.tpd_bShortcut = 0;
  // Nothing tells the control about the change, so it learns of it only by reading the member
  // again during this pass.
  StepUntilIdle();
  EXPECT_EQ(pcbc->GetState(), CBS_UNCHECKED);
  guiUnsubscribeEvent(pcbc, IDENT("State changed event"), &ctEvents, &CheckBoxCountEvent);
  pcbc->ClearDataPath();

  // Unbound it keeps its state alone; clicks still tell.
  pcbc->SetState(CBS_CHECKED);
  EXPECT_EQ(tps.tps_tpd.tpd_bShortcut, 0);
  EXPECT_EQ(pcbc->GetState(), CBS_CHECKED);
}

TEST_F(CheckBoxControlTest, ANewCaptionRepaintsAndAnEmptyOneShowsTheStateWord) {
  CCheckBoxControl *pcbc = MakeBox();
  ASSERT_NE(pcbc, nullptr);
  // Idling first clears the queued repaint flag, so the flag seen after SetCaption can come only
  // from that call.
  StepUntilIdle();
  ASSERT_EQ(pcbc->gn_pgnp->gnp_ulFlags & GNF_QUEUED_INV, 0u);
  pcbc->SetCaption("&Shortcut");
  EXPECT_NE(pcbc->gn_pgnp->gnp_ulFlags & GNF_QUEUED_INV, 0u);
  EXPECT_STREQ(pcbc->GetCaption().ConstData(), "&Shortcut");

  struct Case {
    const char *strCaption;
    BOOL bAuto;
    INDEX iState;
    const char *strShown;
  };
  // The state word appears only when the caption is empty and the automatic caption is on. Every
  // state other than 1 and 0 reads "Maybe", so 5 does as well as -1; a caption such as "Go" wins
  // over the word.
  const Case acase[] = {
      {"", TRUE, 1, "True"}, {"", TRUE, 0, "False"}, {"", TRUE, -1, "Maybe"}, {"", TRUE, 5, "Maybe"},
      {"", FALSE, 1, ""},    {"Go", TRUE, 1, "Go"},
  };
  for (const Case &c : acase) {
    pcbc->SetCaption(c.strCaption);
    pcbc->SetAutoCaption(c.bAuto);
    pcbc->SetState(c.iState);
    EXPECT_STREQ(pcbc->GetShownText().ConstData(), c.strShown);
  }
}

TEST_F(CheckBoxControlTest, TheMarkTheBoxAndTheCaptionArePaintedWhereTheAlignmentPutsThem) {
  CCheckBoxControl *pcbc = MakeBox();
  ASSERT_NE(pcbc, nullptr);
  pcbc->SetCaption("ab");
  const COLOR colFill = guiGetColor(IDENT("EnabledCheckBoxFillColor"));
  const COLOR colDisabledFill = guiGetColor(IDENT("DisabledCheckBoxFillColor"));
  const COLOR colText = guiGetColor(IDENT("Color.Text_Normal"));
  // The 3D border is 2 wide; the 10 x 10 mark at x 2 + 4 = 6, y (20 - 10) / 2 = 5; the box from (4, 3) to
  // (18, 17); the text at x 6 + 10 + 2 + 4 = 22, y (20 - 12) / 2 = 4, its ink from (23, 5).
  struct Probe {
    PIX x, y;
    COLOR col;
  };
  struct Case {
    INDEX iState;
    CheckBoxAlignment cba;
    std::vector<Probe> apr;
  };
  // The first two probes are opposite corners of the 10 x 10 mark: 6 + 9 = 15 and 5 + 9 = 14. The
  // points at x 3 and x 19 lie outside the box's 4 to 18 and keep the black of the cleared port.
  const Case acase[] = {
      {CBS_CHECKED, CBA_RIGHT, {{6, 5, COL_SHEET_CHECK}, {15, 14, COL_SHEET_CHECK}, {3, 10, 0xFF000000}, {19, 10, 0xFF000000}, {23, 5, colText}}},
      {CBS_UNCHECKED, CBA_RIGHT, {{6, 5, colFill}, {15, 14, colFill}, {23, 5, colText}}},
      {CBD_INDETERMINATED, CBA_RIGHT, {{6, 5, COL_SHEET_CHECK_DISABLED}, {23, 5, colText}}},
      // Text first: its ink from (1, 5), the mark at 2 + 4 + 14 = 20, the box to 20 + 10 + 2 = 32 (exclusive).
      {CBS_CHECKED, CBA_LEFT, {{1, 5, colText}, {20, 5, COL_SHEET_CHECK}, {29, 14, COL_SHEET_CHECK}, {32, 5, 0xFF000000}}},
  };
  for (const Case &c : acase) {
    pcbc->SetState(c.iState);
    pcbc->cbc_cbaAlignment = c.cba;
    PaintAlone(pcbc);
    for (const Probe &p : c.apr) {
      EXPECT_EQ(Pixel(p.x, p.y), p.col) << "state " << c.iState << " at " << p.x << "," << p.y;
    }
  }
  // Unchecked while locked: the disabled fill.
  pcbc->SetState(CBS_UNCHECKED);
  pcbc->cbc_cbaAlignment = CBA_RIGHT;
  guiDisableNode(pcbc);
  PaintAlone(pcbc);
  // (10, 10) lies where the mark would be, x 6 to 15 and y 5 to 14, so without a mark it shows the
  // fill.
  EXPECT_EQ(Pixel(10, 10), colDisabledFill);
  EXPECT_EQ(Pixel(23, 5), guiGetColor(IDENT("Color.Text_Disabled")));
}

TEST_F(CheckBoxControlTest, UnderTheMouseTheCaptionTakesTheSelectedColour) {
  // The box is at the canvas origin here, so (50, 10) is over the control and (150, 100) is
  // outside it.
  CCheckBoxControl *pcbc = MakeBox({0, 0, 100, 20});
  ASSERT_NE(pcbc, nullptr);
  pcbc->SetCaption("ab");
  InjectMouseMove(150, 100);
  PaintAlone(pcbc);
  EXPECT_EQ(Pixel(23, 5), guiGetColor(IDENT("Color.Text_Normal")));
  InjectMouseMove(50, 10);
  PaintAlone(pcbc);
  EXPECT_EQ(Pixel(23, 5), guiGetColor(IDENT("Color.Text_Selected")));
}

TEST_F(CheckBoxControlTest, ALockedBoxIgnoresClicksAndPrograms) {
  CTestPageSource tps;
  CCheckBoxControl *pcbc = MakeBox();
  ASSERT_NE(pcbc, nullptr);
  pcbc->SetDataPath(tps.PathTo("tpd_bShortcut"), "");
  guiDisableNode(pcbc);
  StepUntilIdle();
  Click(20, 20);
  // A program's call is refused with a false result, and the member keeps its 0.
  EXPECT_FALSE(pcbc->Execute());
  EXPECT_EQ(tps.tps_tpd.tpd_bShortcut, 0);
  pcbc->ClearDataPath();
}

} // namespace
