// The selection drop-down over a list of the test's own: its caption, its menus and the selection changes
// that its check entries ask for. The control stands at window (10, 10), 120 x 20.

#include "gui/valuecontrols/SelectionDropDownControl.h"

#include "core/platform/WindowBackend.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SDDSelectionSource.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/tests/ValueControlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the selection drop-down through its captions, menus and messages over a selection source
// held in two parallel vectors, one of names and one of marks. The source raises a counter with
// each real change, and the control picks the change up on an idle pass, so tests step until idle
// before they read a caption or the marks of an open menu. Clicks on the control go through
// injected mouse input, while a choice in the menu is sent as the message its entry would send,
// with the object's index as the argument.
class CTestSelection : public ISDDSelectionSource {
public:
  std::vector<std::string> ts_astrNames;
  std::vector<BOOL> ts_abSelected;
  SLONG ts_slChanges = 0;

  void Add(const char *strName) {
    ts_astrNames.push_back(strName);
    ts_abSelected.push_back(FALSE);
    ts_slChanges++;
  }
  SLONG GetObjectCount() override { return SLONG(ts_astrNames.size()); }
  SLONG GetSelectedCount() override {
    SLONG ct = 0;
    for (BOOL b : ts_abSelected) ct += b ? 1 : 0;
    return ct;
  }
  SLONG GetChangeCounter() override { return ts_slChanges; }
  SLONG GetSecondChangeCounter() override { return 0; }
  IDENT GetObjectName(INDEX i) override { return IDENT(ts_astrNames[size_t(i)].c_str()); }
  INDEX GetSelectedObject(INDEX k) override {
    for (size_t i = 0; i < ts_abSelected.size(); i++) {
      if (ts_abSelected[i] && k-- == 0) return INDEX(i);
    }
    return -1;
  }
  void SelectObject(INDEX i) override { Set(i, TRUE); }
  void DeselectObject(INDEX i) override { Set(i, FALSE); }
  void DeselectAll() override {
    for (size_t i = 0; i < ts_abSelected.size(); i++) Set(INDEX(i), FALSE);
  }
  BOOL IsObjectSelected(INDEX i) override { return ts_abSelected[size_t(i)]; }

private:
  void Set(INDEX i, BOOL b) {
    if (ts_abSelected[size_t(i)] == b) return;
    ts_abSelected[size_t(i)] = b;
    ts_slChanges++;
  }
};

// Owns the source and makes the control over it. Each test calls SetSource itself, so the state
// without a source can be tested as well.
class SelectionDropDownControlTest : public CValueControlTest {
protected:
  void SetUp() override {
    CValueControlTest::SetUp();
    StartGui(200, 200);
  }
  CSelectionDropDownControl *Make(const char *strType) {
    CBaseControl *pbc = MakeControl(strType, Box2l{10, 10, 130, 30}, "Selection");
    EXPECT_NE(pbc, nullptr);
    return static_cast<CSelectionDropDownControl *>(pbc);
  }
  static CString Caption(CBaseControl *pbc) { return ICaptionAugment::Find(pbc)->GetCaption(); }
  // Joins the captions of the top menu with bars and puts a star after each checked entry, so one
  // string compares order, content and marks: a selected "a" before "b" gives "a*|b". Without a
  // menu the text is "(no menu)", which differs from the empty string of a menu without entries.
  static std::string MenuCaptions() {
    IMenuPanel *pimp = guiGetTopMenu();
    if (pimp == nullptr) return "(no menu)";
    CStaticStackArray<CGuiNode *> apgn;
    pimp->GetEntries(apgn);
    std::string str;
    for (CGuiNode *pgn : apgn) {
      IGuiNode *pin = guiGetNodeInterface(pgn);
      const BOOL bChecked =
          guiIsOfClass(pin, IMenuCheck::mdGetStaticType()) && static_cast<IMenuCheck *>(pin)->IsChecked();
      str += std::string(str.empty() ? "" : "|") + guiGetNodeCaption(pgn).ConstData() + (bChecked ? "*" : "");
    }
    return str;
  }
  // What a click on the object's check entry sends.
  static INDEX SendSelect(CSelectionDropDownControl *psdd, INDEX iObject) {
    // The index travels in a command argument frame of its own. It is popped again after the
    // message, so the argument does not remain for later calls.
    guiPushCmdArgs();
    guiAddCmdArgINDEX(iObject);
    const INDEX iResult = psdd->HandleMessage(IDENT("Message.SelectOrToggleObject"));
    guiPopCmdArgs();
    return iResult;
  }
  void LeftClick() {
    // Window (20, 20) lies inside the control's box from (10, 10) to (130, 30). Both press and
    // release are sent to make a full click.
    InjectMouseButton(20, 20, HMB_LEFT, TRUE);
    InjectMouseButton(20, 20, HMB_LEFT, FALSE);
  }

  // The control is given the address of this source. As a member of the fixture it outlasts the
  // body of the test.
  CTestSelection ts;
};

TEST_F(SelectionDropDownControlTest, TheCaptionSaysWhatIsSelected) {
  CSelectionDropDownControl *psdd = Make("Control.SelectionDropDown");
  ASSERT_NE(psdd, nullptr);
  EXPECT_EQ(Caption(psdd), CString("Selection"));
  ts.Add("Crate");
  // The empty name is there for the case that expects "<unnamed>".
  ts.Add("");
  ts.Add("Barrel");
  psdd->SetSource(&ts);
  struct Case {
    std::vector<BOOL> abSelected;
    const char *strExpected;
  };
  const Case cases[] = {{{FALSE, FALSE, FALSE}, "(none)"},
                        {{TRUE, FALSE, FALSE}, "Crate"},
                        {{FALSE, TRUE, FALSE}, "<unnamed>"},
                        {{TRUE, TRUE, TRUE}, "3 object(s)"}};
  for (const Case &c : cases) {
    // The marks are replaced directly, past the setter that counts changes, so the counter has to
    // be raised by hand on the next line.
    ts.ts_abSelected = c.abSelected;
    ts.ts_slChanges++;
    // The caption is compared only after the idle passes, in which the control finds the raised
    // counter.
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(Caption(psdd), CString(c.strExpected));
  }
}

TEST_F(SelectionDropDownControlTest, SingleSelectionSelectsOnlyTheClickedObjectAndCloses) {
  CSelectionDropDownControl *psdd = Make("Control.SelectionDropDown");
  ASSERT_NE(psdd, nullptr);
  EXPECT_FALSE(psdd->sdd_ulFlags & SDDCF_MULTISELECT);
  ts.Add("gamma");
  ts.Add("Alpha");
  ts.Add("beta");
  // Index 2 is "beta". An object is already selected so that the later choice has something to
  // replace.
  ts.SelectObject(2);
  psdd->SetSource(&ts);
  psdd->AddMenuCommand("Select all", IDENT("Editor.SelectAll"), nullptr);
  LeftClick();
  // The owner's command first, then the objects by name without regard to case, with their marks.
  EXPECT_EQ(MenuCaptions(), "Select all|Alpha|beta*|gamma");
  // The argument is the object's index in the source, not its row in the menu: 0 means "gamma",
  // which the sorted menu shows last.
  EXPECT_EQ(SendSelect(psdd, 0), TRUE);
  // A count of 1 proves that "beta" lost its mark; the next line alone would also hold if both
  // were selected.
  EXPECT_EQ(ts.GetSelectedCount(), 1);
  EXPECT_TRUE(ts.IsObjectSelected(0));
  EXPECT_EQ(guiGetTopMenu(), nullptr);
  // Shift on the selected object leaves nothing selected.
  InjectKey(SCAN_SHIFT, TRUE);
  SendSelect(psdd, 0);
  InjectKey(SCAN_SHIFT, FALSE);
  EXPECT_EQ(ts.GetSelectedCount(), 0);
}

TEST_F(SelectionDropDownControlTest, MultipleSelectionTogglesWithShiftAndTheMarksFollow) {
  CSelectionDropDownControl *psdd = Make("Control.SelectionDropDown_MS");
  ASSERT_NE(psdd, nullptr);
  EXPECT_TRUE(psdd->sdd_ulFlags & SDDCF_MULTISELECT);
  ts.Add("a");
  ts.Add("b");
  ts.Add("c");
  psdd->SetSource(&ts);
  LeftClick();
  // Without Shift this selects "a" alone. The menu stays open under multiple selection, so the
  // next choice can follow without another click.
  SendSelect(psdd, 0);
  InjectKey(SCAN_SHIFT, TRUE);
  SendSelect(psdd, 2);
  InjectKey(SCAN_SHIFT, FALSE);
  EXPECT_TRUE(ts.IsObjectSelected(0));
  EXPECT_TRUE(ts.IsObjectSelected(2));
  // The marks in the open menu and the caption are both behind the source until the idle pass has
  // run.
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(MenuCaptions(), "a*|b|c*");
  EXPECT_EQ(Caption(psdd), CString("2 object(s)"));
  // A plain click selects that one alone; the menu stays open.
  SendSelect(psdd, 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(MenuCaptions(), "a|b*|c");
  // An object added while the menu is open closes it on the next idle pass.
  ts.Add("d");
  // Adding raises the counter as a change of marks does, but it also changes the number of
  // objects, and for that the open menu is closed instead of updated.
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetTopMenu(), nullptr);
}

TEST_F(SelectionDropDownControlTest, RightClickOffersTheActionsAlone) {
  CSelectionDropDownControl *psdd = Make("Control.SelectionDropDown");
  ASSERT_NE(psdd, nullptr);
  ts.Add("a");
  psdd->SetSource(&ts);
  LeftClick();
  EXPECT_EQ(MenuCaptions(), "a");
  // The key closes the menu, so the next click opens a new one that includes the action added in
  // between.
  PressKeys({0x01});
  psdd->AddActionCommand("Delete", IDENT("Editor.Delete"), nullptr);
  LeftClick();
  // The objects, a separator and the sub-menu.
  ASSERT_NE(guiGetTopMenu(), nullptr);
  CStaticStackArray<CGuiNode *> apgn;
  guiGetTopMenu()->GetEntries(apgn);
  // Entry 1 is the separator, so the sub-menu is at index 2.
  ASSERT_EQ(apgn.Count(), 3);
  EXPECT_EQ(guiGetNodeCaption(apgn[0]), CString("a"));
  EXPECT_EQ(guiGetNodeCaption(apgn[2]), CString("Actions"));
  PressKeys({0x01});
  InjectMouseButton(20, 20, HMB_RIGHT, TRUE);
  InjectMouseButton(20, 20, HMB_RIGHT, FALSE);
  EXPECT_EQ(MenuCaptions(), "Delete");
  // Both are the entries of the control's menu augment; executing the control opens the first.
  IMenuAugment *pima = guiFindMenuAugment(psdd);
  ASSERT_NE(pima, nullptr);
  // The right click was the last to open a menu, so the augment names the actions menu here and
  // changes to the default one after Execute.
  EXPECT_EQ(pima->GetMenuIdent(), IDENT("Menu.Additional"));
  PressKeys({0x01});
  psdd->Execute();
  EXPECT_EQ(pima->GetMenuIdent(), IDENT("Menu.Default"));
  EXPECT_EQ(MenuCaptions(), "a|CMenuSeparator|Actions");
}

TEST_F(SelectionDropDownControlTest, ABadMessageIsNotHandled) {
  CSelectionDropDownControl *psdd = Make("Control.SelectionDropDown");
  ASSERT_NE(psdd, nullptr);
  // No source is set yet, so there is nothing for index 0 to mean and the message is refused.
  EXPECT_EQ(SendSelect(psdd, 0), FALSE);
  ts.Add("a");
  psdd->SetSource(&ts);
  EXPECT_EQ(SendSelect(psdd, -1), FALSE);
  guiPushCmdArgs();
  // The frame is pushed but holds no argument, which is a different failure from the index out of
  // range above.
  EXPECT_EQ(psdd->HandleMessage(IDENT("Message.SelectOrToggleObject")), FALSE);
  guiPopCmdArgs();
  EXPECT_EQ(ts.GetSelectedCount(), 0);
}

} // namespace
