#include "gui/controls/ListControl.h"

#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

MD_MODULE("GuiListTest");

// A text cell of a given size that sorts by its text and takes part in type-ahead.
class CTextCell : public CListControlSubItem {
  MD_DECLARE_CLASS(CTextCell)
public:
  CString tc_strText;
  SLONG tc_slWidth = 30;
  SLONG tc_slHeight = 16;
  SLONG GetHeight() override { return tc_slHeight; }
  SLONG GetWidth() override { return tc_slWidth; }
  INDEX Compare(CListControlSubItem *plcsOther, BOOL bAscending) override {
    INDEX iTypes = 0;
    if (CompareTypes(plcsOther, iTypes, bAscending)) return iTypes;
    const INDEX i = strCompareNoCase(tc_strText, static_cast<CTextCell *>(plcsOther)->tc_strText);
    const INDEX iSign = i < 0 ? -1 : (i > 0 ? 1 : 0);
    return bAscending ? iSign : -iSign;
  }
  BOOL GetTypeAheadText(CString &strText) override {
    strText = tc_strText;
    return TRUE;
  }
};
MD_BEGIN_CLASS(CTextCell, CListControlSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

Time g_tmNow;
Time TestClock() { return g_tmNow; }

INDEX ListCountEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  return 0;
}

// Scan codes.
const INDEX LST_SC_CTRL = 0x1D, LST_SC_SHIFT = 0x2A, LST_SC_ALT = 0x38;

class ListControlTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    mdRunRegistrations("GuiListTest");
    StartEngineGui(256, 128);
    IGuiObject *pgoi = guiCreateObject(IDENT("Control.List"));
    lct_plc = guiGetListControl(pgoi);
    ASSERT_NE(lct_plc, nullptr);
    guiInitializeObject(pgoi);
    guiPreInitializeNode(lct_plc);
    guiSetParent(lct_plc, guiGetRootNode());
    guiSetRelativeBox(lct_plc, {0, 0, 240, 120});
    guiInitializeNode(lct_plc);
    guiCompleteObject(pgoi);
    lct_plc->lst_pfClock = &TestClock;
    g_tmNow = Time::FromWholeSeconds(100);
    guiSubscribeEvent(lct_plc, IDENT("Selection changed"), &lct_ctSelection, &ListCountEvent, "test");
    guiSubscribeEvent(lct_plc, IDENT("Focus changed"), &lct_ctFocus, &ListCountEvent, "test");
    guiSubscribeEvent(lct_plc, IDENT("Execute item"), &lct_ctExecute, &ListCountEvent, "test");
  }
  // Items of one text cell each (plus a second cell when given), under two columns "Name" and "Kind".
  void Fill(const std::vector<std::string> &astrNames, const std::vector<std::string> &astrKinds = {}) {
    if (lct_plc->lst_aColumns.Count() == 0) {
      lct_plc->AddColumn("Name", 30, TRUE, TRUE, TRUE, 1, TRUE, FALSE);
      // "Kind" never sorts until a header click gives it a priority.
      lct_plc->AddColumn("Kind", 0.5f, TRUE, TRUE, FALSE, -1, TRUE, TRUE);
    }
    for (size_t i = 0; i < astrNames.size(); i++) {
      CListControlItem *plci = memNew<CListControlItem>();
      plci->lci_iUserIndex = INDEX(i);
      CTextCell *ptc = memNew<CTextCell>();
      ptc->tc_strText = astrNames[i].c_str();
      plci->AddSubItem(0, ptc);
      CTextCell *ptcKind = memNew<CTextCell>();
      ptcKind->tc_strText = i < astrKinds.size() ? astrKinds[i].c_str() : "";
      plci->AddSubItem(1, ptcKind);
      lct_plc->AddItem(plci, FALSE, FALSE);
    }
    Layout();
  }
  void Layout() { lct_plc->CalculateLogicalSize(Box2l{0, 0, 200, 100}); }
  // The user indices of the shown items in display order.
  std::vector<INDEX> Order() {
    std::vector<INDEX> ai;
    for (INDEX i = 0; i < lct_plc->lst_apItems.Count(); i++) ai.push_back(lct_plc->lst_apItems[i]->lci_iUserIndex);
    return ai;
  }
  std::vector<INDEX> Marked() {
    std::vector<INDEX> ai;
    for (INDEX i = 0; i < lct_plc->lst_apItems.Count(); i++) {
      if (lct_plc->IsItemSelected(i)) ai.push_back(i);
    }
    return ai;
  }
  // The mouse on item i's middle, with the modifier keys held.
  void Click(INDEX i, MouseEventType met, std::initializer_list<INDEX> aiModifiers = {}) {
    for (INDEX sc : aiModifiers) sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, sc, TRUE, "");
    PumpMessages();
    const Box2l &box = lct_plc->lst_apItems[i]->lci_boxItem;
    Vector2l v{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    lct_plc->OnMouse(met, v);
    for (INDEX sc : aiModifiers) sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, sc, FALSE, "");
    PumpMessages();
  }
  static INDEX Run(const char *strCommand) { return guiExecuteCommand(IDENT(strCommand)); }

  CListControl *lct_plc = nullptr;
  INDEX lct_ctSelection = 0;
  INDEX lct_ctFocus = 0;
  INDEX lct_ctExecute = 0;
};

TEST_F(ListControlTest, TheDetailsViewPutsEveryItemOnItsOwnRowAsWideAsItsColumns) {
  Fill({"a", "b", "c"});
  // 30 pixels and half of the 200-pixel client.
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(lct_plc->lst_apItems[i]->lci_boxItem, (Box2l{0, 16 * i, 130, 16 * i + 16})) << i;
  }
  EXPECT_EQ(lct_plc->lst_apItems[1]->lci_apSubItems[1]->lcs_boxCell, (Box2l{30, 0, 130, 16}));
  EXPECT_EQ(lct_plc->CalculateLogicalSize(Box2l{0, 0, 200, 100}), (Vector2l{130, 48}));
  // A column hidden from the details view takes no room.
  lct_plc->SetVisibleColumns("01", TRUE);
  Layout();
  EXPECT_EQ(lct_plc->lst_apItems[0]->lci_boxItem, (Box2l{0, 0, 100, 16}));
}

TEST_F(ListControlTest, IconViewsFillRowsAndWrapAtTheRightEdge) {
  Fill({"a", "b", "c", "d"});
  lct_plc->SetViewMode(LVM_ICON_FORCED);
  lct_plc->SetItemSize(80, 60);
  lct_plc->CalculateLogicalSize(Box2l{0, 0, 250, 100});
  // The preview cell and the caption cell under it: 60 + 16 high.
  const Box2l abox[] = {{0, 0, 80, 76}, {80, 0, 160, 76}, {160, 0, 240, 76}, {0, 76, 80, 152}};
  for (INDEX i = 0; i < 4; i++) EXPECT_EQ(lct_plc->lst_apItems[i]->lci_boxItem, abox[i]) << i;
  EXPECT_EQ(lct_plc->lst_apItems[0]->lci_apSubItems[1]->lcs_boxCell, (Box2l{0, 60, 80, 76}));
  // The preferred icon view centres cells of their own widths (30) under each other.
  lct_plc->SetViewMode(LVM_ICON_PREFERRED);
  lct_plc->CalculateLogicalSize(Box2l{0, 0, 250, 100});
  EXPECT_EQ(lct_plc->lst_apItems[0]->lci_boxItem, (Box2l{0, 0, 30, 32}));
  EXPECT_EQ(lct_plc->lst_apItems[0]->lci_apSubItems[1]->lcs_boxCell, (Box2l{0, 16, 30, 32}));
}

TEST_F(ListControlTest, ClicksFocusMarkAndMarkRanges) {
  Fill({"a", "b", "c", "d", "e", "f"});
  lct_plc->lst_apItems[4]->lci_bSelected = TRUE;
  // A plain click focuses; its release clears every mark.
  Click(2, MET_LMOUSE_DOWN);
  EXPECT_EQ(lct_plc->lst_iFocused, 2);
  Click(2, MET_LMOUSE_UP);
  EXPECT_EQ(Marked(), std::vector<INDEX>{});
  // Ctrl + click on another item marks the item focused before as well.
  Click(3, MET_LMOUSE_DOWN, {LST_SC_CTRL});
  EXPECT_EQ(Marked(), (std::vector<INDEX>{2, 3}));
  Click(4, MET_LMOUSE_DOWN, {LST_SC_CTRL});
  EXPECT_EQ(Marked(), (std::vector<INDEX>{2, 3, 4}));
  Click(3, MET_LMOUSE_DOWN, {LST_SC_CTRL});
  EXPECT_EQ(Marked(), (std::vector<INDEX>{2, 4}));
  // Shift + click marks from the anchor of the last plain click to the item, and nothing else.
  Click(1, MET_LMOUSE_DOWN);
  Click(4, MET_LMOUSE_DOWN, {LST_SC_SHIFT});
  EXPECT_EQ(Marked(), (std::vector<INDEX>{1, 2, 3, 4}));
  EXPECT_EQ(lct_plc->lst_iFocused, 4);
  Click(0, MET_LMOUSE_DOWN, {LST_SC_SHIFT});
  EXPECT_EQ(Marked(), (std::vector<INDEX>{0, 1}));
  // A right press focuses and keeps only that item marked; with Shift it toggles the item alone.
  Click(5, MET_RMOUSE_DOWN, {LST_SC_CTRL});
  EXPECT_EQ(Marked(), (std::vector<INDEX>{5}));
  Click(2, MET_RMOUSE_DOWN, {LST_SC_SHIFT});
  EXPECT_EQ(Marked(), (std::vector<INDEX>{2, 5}));
  EXPECT_TRUE(lct_plc->lst_bPaintSelects);
}

TEST_F(ListControlTest, ACtrlShiftDragSizesTheIconsWithinTheirLimits) {
  Fill({"a"});
  struct Case {
    SLONG slDrag;
    SLONG slSize;
  };
  for (const Case &c : {Case{1000, 1024}, Case{-1000, 4}, Case{10, 90}}) {
    lct_plc->SetItemSize(80, 80);
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, LST_SC_CTRL, TRUE, "");
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, LST_SC_SHIFT, TRUE, "");
    sysGetWindowBackend().InjectMouseButton(MainWindow()->sw_hwHandle, {250, 125}, HMB_LEFT, TRUE);
    PumpMessages();
    Vector2l vPress{100, 5};
    lct_plc->OnMouse(MET_LMOUSE_DOWN, vPress);
    Vector2l vMove{100 + c.slDrag, 5};
    lct_plc->OnMouse(MET_MOUSE_MOVE, vMove);
    EXPECT_EQ(lct_plc->lst_slItemWidth, c.slSize) << c.slDrag;
    EXPECT_EQ(lct_plc->lst_slItemHeight, c.slSize) << c.slDrag;
    sysGetWindowBackend().InjectMouseButton(MainWindow()->sw_hwHandle, {250, 125}, HMB_LEFT, FALSE);
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, LST_SC_SHIFT, FALSE, "");
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, LST_SC_CTRL, FALSE, "");
    PumpMessages();
  }
}

TEST_F(ListControlTest, KeysOnAnEmptyListKeepTheFocusAtTheTop) {
  guiSetFocusedControl(lct_plc);
  struct Case {
    const char *strCommand;
    INDEX iAnswer;
    INDEX ctFocusEvents;
  };
  const Case acase[] = {
      {"MoveFocusedItemToTop", 1, 1},   {"MoveFocusedItemToBottom", 1, 1}, {"MoveFocusedItemLeft", 1, 1},
      {"MoveFocusedItemRight", 1, 1},   {"MoveFocusedItemUp", 1, 0},       {"MoveFocusedItemDown", 1, 0},
      {"ExecuteItem", 0, 0},            {"DeleteItem", 0, 0},              {"PageDown", 0, 0},
      {"SelectOnlyFocusedIfIsntSelected", 0, 0},
  };
  for (const Case &c : acase) {
    lct_ctFocus = 0;
    EXPECT_EQ(Run(c.strCommand), c.iAnswer) << c.strCommand;
    EXPECT_EQ(lct_ctFocus, c.ctFocusEvents) << c.strCommand;
    EXPECT_EQ(lct_plc->lst_iFocused, 0) << c.strCommand;
  }
  EXPECT_EQ(lct_ctExecute, 0);
}

TEST_F(ListControlTest, ArrowKeysAndSpaceMoveTheFocusAndToggleMarks) {
  Fill({"a", "b", "c", "d"});
  guiSetFocusedControl(lct_plc);
  PressKeys({0x150}); // Arrow Down
  PressKeys({0x150});
  EXPECT_EQ(lct_plc->lst_iFocused, 2);
  PressKeys({0x39}); // Space
  EXPECT_EQ(Marked(), (std::vector<INDEX>{2}));
  PressKeys({LST_SC_SHIFT, 0x148}); // Shift + Arrow Up toggles the focused item, then moves
  EXPECT_EQ(Marked(), std::vector<INDEX>{});
  EXPECT_EQ(lct_plc->lst_iFocused, 1);
  PressKeys({0x14F}); // End
  EXPECT_EQ(lct_plc->lst_iFocused, 3);
  PressKeys({0x1C}); // Enter
  EXPECT_EQ(lct_ctExecute, 1);
  PressKeys({LST_SC_CTRL, 0x1E}); // Ctrl + A
  EXPECT_EQ(Marked(), (std::vector<INDEX>{0, 1, 2, 3}));
  PressKeys({0x147}); // Home
  EXPECT_EQ(lct_plc->lst_iFocused, 0);
}

TEST_F(ListControlTest, TypeAheadSearchesTheTextCellsAndStartsAgainAfterTheTimeout) {
  Fill({"apple", "banana", "blueberry", "Blackcurrant", "cherry", "bilberry"});
  struct Step {
    FLOAT fAfter; // seconds since the previous step
    char ch;
    INDEX iFocus;
  };
  const Step astep[] = {
      {5.0f, 'b', 1},   // the next item after the focus (0) that starts with b
      {0.2f, 'l', 2},   // "bl" in any case
      {0.2f, 'a', 3},   // "bla" matches "Blackcurrant"
      {2.0f, 'b', 5},   // a new search for "b" from after the focus (3)
      {0.5f, 'b', 1},   // "bb" matches nothing: the next item after the focus that starts with b
      {0.5f, 'x', 1},   // nothing starts with "bx" (or "x"): the focus stays
  };
  for (const Step &s : astep) {
    g_tmNow += Time::FromSeconds(s.fAfter);
    lct_plc->TypeAhead(s.ch);
    EXPECT_EQ(lct_plc->lst_iFocused, s.iFocus) << "typing " << s.ch;
  }
}

TEST_F(ListControlTest, HeaderClicksReSortStablyAndFlipThePrimaryColumn) {
  Fill({"b", "a", "b", "a", "c"}, {"y", "x", "x", "y", "x"});
  lct_plc->Sort(nullptr);
  // By name ascending; equal names keep their order (indices 1 before 3, 0 before 2).
  EXPECT_EQ(Order(), (std::vector<INDEX>{1, 3, 0, 2, 4}));
  EXPECT_EQ(lct_plc->OnHeaderClick(IDENT("Name")), 1);
  EXPECT_EQ(Order(), (std::vector<INDEX>{4, 0, 2, 1, 3}));
  // "Kind" becomes primary with a priority one above "Name"'s; within a kind the names' order stays.
  EXPECT_EQ(lct_plc->OnHeaderClick(IDENT("Kind")), 1);
  EXPECT_EQ(lct_plc->lst_aColumns[1].lcol_iSortPriority, 2);
  EXPECT_EQ(Order(), (std::vector<INDEX>{4, 2, 1, 0, 3}));
  EXPECT_EQ(lct_plc->OnHeaderClick(IDENT("Nothing")), 0);
  EXPECT_EQ(lct_plc->SortByColumn("kind"), 1); // the primary: flipped
  EXPECT_EQ(Order(), (std::vector<INDEX>{0, 3, 4, 2, 1}));
}

TEST_F(ListControlTest, AFilterHidesEveryItemThatDiffersAndAMiddleClickBringsThemBack) {
  // The last item differs too: it moves into a hidden item's place and must be looked at there.
  Fill({"n1", "n2", "n3", "n4", "n5"}, {"img", "snd", "img", "snd", "snd"});
  lct_plc->lst_iFocused = 3;
  CListControlSubItem *plcsRef = lct_plc->lst_apItems[0]->lci_apSubItems[1];
  lct_plc->FilterItems(1, plcsRef, 4); // keep the equal ones
  EXPECT_EQ(Order(), (std::vector<INDEX>{0, 2}));
  EXPECT_EQ(lct_plc->lst_apHiddenItems.Count(), 3);
  EXPECT_EQ(lct_plc->lst_iFocused, 0); // the focused item went: the focus is back at the top
  Vector2l v{1, 1};
  lct_plc->OnMouse(MET_MMOUSE_DOWN, v);
  EXPECT_EQ(Order(), (std::vector<INDEX>{0, 1, 2, 3, 4}));
  // Ctrl + Alt + right click on a cell hides the equal ones.
  Layout();
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, LST_SC_CTRL, TRUE, "");
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, LST_SC_ALT, TRUE, "");
  PumpMessages();
  const Box2l &box = lct_plc->lst_apItems[1]->lci_boxItem; // "snd"
  Vector2l vCell{box.x0 + 50, box.y0 + 8};
  lct_plc->OnMouse(MET_RMOUSE_DOWN, vCell);
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, LST_SC_ALT, FALSE, "");
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, LST_SC_CTRL, FALSE, "");
  PumpMessages();
  EXPECT_EQ(Order(), (std::vector<INDEX>{0, 2}));
  // Marked ones: keep only them.
  lct_plc->RestoreAllItems();
  lct_plc->lst_apItems[4]->lci_bSelected = TRUE;
  lct_plc->lst_apItems[1]->lci_bSelected = TRUE;
  lct_plc->FilterItems(0, lct_plc->lst_apItems[0]->lci_apSubItems[0], 6);
  EXPECT_EQ(Order(), (std::vector<INDEX>{1, 4}));
}

TEST_F(ListControlTest, FocusingAnItemOfAnotherListAnswersNothing) {
  Fill({"a", "b"});
  CListControlItem *plciStray = memNew<CListControlItem>();
  EXPECT_EQ(lct_plc->FocusItem(plciStray), 0);
  memDeleteObject(plciStray);
  EXPECT_EQ(lct_plc->FocusItem(lct_plc->lst_apItems[1]), 1);
  EXPECT_EQ(lct_plc->lst_iFocused, 1);
  // The first item is an item like the others: it takes the focus back.
  EXPECT_EQ(lct_plc->FocusItem(lct_plc->lst_apItems[0]), 1);
  EXPECT_EQ(lct_plc->lst_iFocused, 0);
  lct_plc->RemoveAllItems();
  EXPECT_EQ(lct_plc->GetFocusedItem(), nullptr);
}

TEST_F(ListControlTest, HidingTheHeaderTakesItAwayUntilItIsShownInTheDetailsView) {
  Fill({"a", "b"});
  lct_plc->SetVisibleColumns("11", TRUE);
  // Each step in turn, with whether a header follows and how many column buttons it holds.
  struct Case {
    const char *strStep;
    ListViewMode eMode;
    BOOL bHidden;
    BOOL bHeader;
    INDEX ctButtons;
  };
  const Case acases[] = {
      {"details, shown", LVM_DETAILS, FALSE, TRUE, 2},
      {"details, hidden", LVM_DETAILS, TRUE, FALSE, 0},
      {"hidden twice", LVM_DETAILS, TRUE, FALSE, 0},
      {"icons, shown", LVM_ICON_FORCED, FALSE, FALSE, 0},
      {"back to details", LVM_DETAILS, FALSE, TRUE, 2},
  };
  for (const Case &c : acases) {
    lct_plc->SetViewMode(c.eMode);
    lct_plc->SetHeaderHidden(c.bHidden);
    EXPECT_EQ(lct_plc->lst_pgnHeader != nullptr, c.bHeader) << c.strStep;
    if (lct_plc->lst_pgnHeader != nullptr) {
      EXPECT_EQ(CChildListCopy(lct_plc->lst_pgnHeader).Count(), c.ctButtons) << c.strStep;
    }
  }
  // A hidden header stays hidden across a change of columns or view mode.
  lct_plc->SetHeaderHidden(TRUE);
  lct_plc->SetVisibleColumns("10", TRUE);
  lct_plc->SetViewMode(LVM_DETAILS);
  EXPECT_EQ(lct_plc->lst_pgnHeader, nullptr);
}

TEST_F(ListControlTest, ClampingTheFocusBringsItIntoTheItems) {
  struct Case {
    INDEX ctItems;
    INDEX iFocused;
    INDEX iClamped;
  };
  const Case acases[] = {{3, -4, 0}, {3, 1, 1}, {3, 3, 2}, {3, 40, 2}, {0, 5, 0}, {0, -1, 0}};
  for (const Case &c : acases) {
    lct_plc->RemoveAllItems();
    std::vector<std::string> astr(size_t(c.ctItems), "x");
    Fill(astr);
    lct_plc->lst_iFocused = c.iFocused;
    lct_plc->ClampFocus();
    EXPECT_EQ(lct_plc->lst_iFocused, c.iClamped) << c.ctItems << " items, focus " << c.iFocused;
  }
}

} // namespace
