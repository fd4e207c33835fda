// The tree grid's mouse and keys: the expand icon, clicks with Ctrl and Shift, double clicks, the commands of
// its handler, the display order the focus moves in, and the text search.

#include "gui/advanced/tests/TreeGridTestSupport.h"

#include "core/base/Memory.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/commondialogs/CommonDialog.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EngineGui.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Preferences.h"

#include <gtest/gtest.h>

namespace {

constexpr INDEX TGI_SC_A = 0x1E, SC_TILDE = 0x29, SC_NUM_MUL = 0x37, SC_SPACE = 0x39, TGI_SC_ENTER = 0x1C;

class TreeGridInputTest : public CTreeGridTest {
protected:
  // Roots A (children A1, A2) and B (child B1), A expanded; rows 15 high from logical y 0: A 0, A1 15, A2 30,
  // B 45.
  CTestTree *MakeInputTree() {
    CTestTree *ptt = MakeTree<CTestTree>(Box2l{0, 0, 202, 200});
    ptt->tgc_ulFlags &= ~ULONG(TGF_AUTO_EXPAND);
    ptt->tt_atrRoots = {{"A", TRUE}, {"B", TRUE}};
    ptt->tt_mapChildren["A"] = {{"A1"}, {"A2"}};
    ptt->tt_mapChildren["B"] = {{"B1"}};
    ptt->Rebuild();
    ptt->ExpandNode(ptt->Row("A"));
    ptt->SetFocusedNode(nullptr);
    EXPECT_TRUE(StepUntilIdle());
    ptt->TakeLog();
    return ptt;
  }
  void ClickRow(CTestTree *ptt, SLONG slX, SLONG slY, std::initializer_list<INDEX> aiHeld = {}) {
    const Vector2l v = WindowPoint(ptt, {slX, slY});
    Click(v.x, v.y, aiHeld);
  }
  void DoubleClickRow(CTestTree *ptt, SLONG slX, SLONG slY) {
    const Vector2l v = WindowPoint(ptt, {slX, slY});
    DoubleClick(v.x, v.y);
  }
  static std::string Focused(CTestTree *ptt) {
    return ptt->tgc_ptgnFocused != nullptr ? ptt->GetNodeText(ptt->tgc_ptgnFocused, 0).ConstData() : "";
  }
  // Keys go to the tree once it holds the keyboard focus.
  void FocusTree(CTestTree *ptt) {
    guiSetFocusedControl(ptt);
    ASSERT_TRUE(StepUntilIdle());
  }
};

// The 8-pixel icon of a root lies at x 6; it is clickable strictly between 6 and 18.
TEST_F(TreeGridInputTest, TheExpandIconsEdgesAreOutsideIt) {
  struct Case {
    SLONG slX;
    BOOL bOnIcon;
  };
  const Case acase[] = {{6, FALSE}, {7, TRUE}, {17, TRUE}, {18, FALSE}, {40, FALSE}};
  CTestTree *ptt = MakeInputTree();
  for (const Case &c : acase) {
    SCOPED_TRACE(c.slX);
    ptt->SetFocusedNode(nullptr);
    ClickRow(ptt, c.slX, 50);
    EXPECT_EQ(ptt->Row("B")->IsExpanded(), c.bOnIcon);
    EXPECT_EQ(ptt->TakeLog(), c.bOnIcon ? "execute0:B fill:B" : "");
    // A click beside the icon focuses the row instead.
    EXPECT_EQ(Focused(ptt), c.bOnIcon ? "" : "B");
    if (ptt->Row("B")->IsExpanded()) ptt->CollapseNode(ptt->Row("B"));
    ptt->TakeLog();
  }
}

TEST_F(TreeGridInputTest, ADoubleClickOnTheIconExecutesAsTheIconAndElsewhereAsADoubleClick) {
  CTestTree *ptt = MakeInputTree();
  ptt->tt_bExecuteAnswer = TRUE;
  CEventLog elIcon(ptt, "Node execute by expand icon");
  CEventLog elDouble(ptt, "Node execute by double click");
  DoubleClickRow(ptt, 10, 50);
  EXPECT_EQ(ptt->TakeLog(), "execute0:B execute0:B");
  EXPECT_EQ(elIcon.Count(), 2u);
  EXPECT_EQ(elDouble.Count(), 0u);
  DoubleClickRow(ptt, 60, 50);
  EXPECT_EQ(ptt->TakeLog(), "execute1:B");
  EXPECT_EQ(elDouble.Count(), 1u);
  // Ctrl on the icon opens the whole subtree (or closes it).
  ptt->tt_bExecuteAnswer = FALSE;
  ClickRow(ptt, 10, 50, {SC_CTRL});
  EXPECT_EQ(Shown(ptt), "A A1 A2 B B1");
  ClickRow(ptt, 10, 0, {SC_CTRL});
  EXPECT_EQ(Shown(ptt), "A B B1");
}

TEST_F(TreeGridInputTest, ClicksWithCtrlAndShiftSelect) {
  struct Case {
    const char *strFocusedBefore; // "" for none
    const char *strSelectedBefore;
    SLONG slY;                    // the row clicked
    INDEX iKey;                   // held, 0 for none
    const char *strSelected;      // after, in selection order
    const char *strFocused;
  };
  const Case acase[] = {
      // Ctrl on the focused row with nothing selected selects it once.
      {"A1", "", 15, SC_CTRL, "A1", "A1"},
      {"A1", "", 45, SC_CTRL, "A1 B", "B"},
      {"A1", "A2", 45, SC_CTRL, "A2 B", "B"},
      {"A1", "A2 B", 45, SC_CTRL, "A2", "B"},
      {"A1", "A2 B", 30, 0, "", "A2"},
      // Shift selects every row within the span between the focused row and the clicked one.
      {"A1", "", 45, SC_SHIFT, "A1 A2 B", "B"},
      {"B", "A1", 0, SC_SHIFT, "A1 A A2 B", "A"},
      // Without a focused row Shift is a plain click.
      {"", "A2", 45, SC_SHIFT, "", "B"},
      // Below the rows nothing changes.
      {"A1", "A2", 150, 0, "A2", "A1"},
  };
  CTestTree *ptt = MakeInputTree();
  for (const Case &c : acase) {
    SCOPED_TRACE(std::string(c.strFocusedBefore) + " " + c.strSelectedBefore + " y " + std::to_string(c.slY));
    ptt->DeselectAll();
    std::string strRows = c.strSelectedBefore;
    for (size_t i = 0; i < strRows.size();) {
      const size_t j = strRows.find(' ', i);
      const std::string strRow = strRows.substr(i, j == std::string::npos ? std::string::npos : j - i);
      ptt->SelectNode(ptt->Row(strRow.c_str()));
      i = j == std::string::npos ? strRows.size() : j + 1;
    }
    ptt->SetFocusedNode(c.strFocusedBefore[0] != 0 ? ptt->Row(c.strFocusedBefore) : nullptr);
    if (c.iKey != 0) ClickRow(ptt, 60, c.slY, {c.iKey});
    else ClickRow(ptt, 60, c.slY);
    EXPECT_EQ(Selection(ptt), c.strSelected);
    EXPECT_EQ(Focused(ptt), c.strFocused);
  }
}

TEST_F(TreeGridInputTest, WithoutMultiSelectionClicksAndTogglesOnlyMoveTheFocus) {
  CTestTree *ptt = MakeInputTree();
  ptt->tgc_ulFlags |= TGF_NO_MULTISELECT;
  ptt->SetFocusedNode(ptt->Row("A"));
  ClickRow(ptt, 60, 30, {SC_CTRL});
  EXPECT_EQ(Focused(ptt), "A2");
  ClickRow(ptt, 60, 0, {SC_SHIFT});
  EXPECT_EQ(Focused(ptt), "A");
  EXPECT_EQ(Selection(ptt), "");
  FocusTree(ptt);
  PressKeys({SC_INSERT});
  EXPECT_EQ(Focused(ptt), "A1");
  PressKeys({SC_SPACE});
  PressKeys({SC_CTRL, TGI_SC_A});
  EXPECT_EQ(Selection(ptt), "");
  // With multi-selection the same keys select.
  ptt->tgc_ulFlags &= ~ULONG(TGF_NO_MULTISELECT);
  PressKeys({SC_INSERT});
  EXPECT_EQ(Selection(ptt), "A1");
  EXPECT_EQ(Focused(ptt), "A2");
}

TEST_F(TreeGridInputTest, ArrowsHomeAndEndMoveTheFocusInDisplayOrder) {
  struct Case {
    const char *strFrom;
    std::initializer_list<INDEX> aiKeys;
    const char *strTo;
    const char *strShown;
  };
  const Case acase[] = {
      {"A", {SC_DOWN}, "A1", "A A1 A2 B"},
      {"A1", {SC_UP}, "A", "A A1 A2 B"},
      {"A2", {SC_DOWN}, "B", "A A1 A2 B"},
      {"B", {SC_UP}, "A2", "A A1 A2 B"},
      {"B", {SC_DOWN}, "B", "A A1 A2 B"},
      {"A1", {SC_END}, "B", "A A1 A2 B"},
      {"B", {SC_HOME}, "A", "A A1 A2 B"},
      // Right on an expanded row goes to its first child; on a closed openable one it opens it.
      {"A", {SC_RIGHT}, "A1", "A A1 A2 B"},
      {"B", {SC_RIGHT}, "B", "A A1 A2 B B1"},
      // Left closes an open row, goes to the parent of a child, and from a closed root to the first root.
      {"B1", {SC_LEFT}, "B", "A A1 A2 B B1"},
      {"B", {SC_LEFT}, "B", "A A1 A2 B"},
      {"B", {SC_LEFT}, "A", "A A1 A2 B"},
  };
  CTestTree *ptt = MakeInputTree();
  FocusTree(ptt);
  for (const Case &c : acase) {
    SCOPED_TRACE(std::string(c.strFrom) + " to " + c.strTo);
    ptt->SetFocusedNode(ptt->Row(c.strFrom));
    for (INDEX iKey : c.aiKeys) PressKeys({iKey});
    EXPECT_EQ(Focused(ptt), c.strTo);
    EXPECT_EQ(Shown(ptt), c.strShown);
  }
}

TEST_F(TreeGridInputTest, EnterExecutesTheFocusedRowAndCtrlRRebuildsTheTree) {
  CTestTree *ptt = MakeInputTree();
  FocusTree(ptt);
  ptt->SetFocusedNode(ptt->Row("B"));
  CEventLog el(ptt, "Node execute by double click");
  PressKeys({TGI_SC_ENTER});
  EXPECT_EQ(ptt->TakeLog(), "execute1:B fill:B");
  EXPECT_EQ(el.Count(), 1u);
  EXPECT_EQ(Shown(ptt), "A A1 A2 B B1");
  PressKeys({SC_CTRL, 0x13}); // Ctrl+R
  EXPECT_EQ(ptt->TakeLog(), "deleted:A1 deleted:A2 deleted:A deleted:B1 deleted:B");
  EXPECT_EQ(Shown(ptt), "A B");
  EXPECT_EQ(Focused(ptt), "A");
}

TEST_F(TreeGridInputTest, SelectionCommandsWorkOnTheFocusedRowsList) {
  struct Case {
    std::initializer_list<INDEX> aiKeys;
    const char *strSelected;
  };
  // The focused row is A2; A1 was selected before each case.
  const Case acase[] = {
      {{SC_CTRL, TGI_SC_A}, "A1 A2"},
      {{SC_NUM_MUL}, "A2"},
      {{SC_TILDE}, ""},
      {{SC_SPACE}, "A1 A2"},
  };
  CTestTree *ptt = MakeInputTree();
  FocusTree(ptt);
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strSelected);
    ptt->DeselectAll();
    ptt->SelectNode(ptt->Row("A1"));
    ptt->SetFocusedNode(ptt->Row("A2"));
    PressKeys(c.aiKeys);
    EXPECT_EQ(Selection(ptt), c.strSelected);
  }
}

TEST_F(TreeGridInputTest, FindingNextFindsTheFocusedRowItselfInTheSecondPass) {
  CTestTree *ptt = MakeInputTree();
  FocusTree(ptt);
  ptt->tgc_strLastSearch = "b1";
  ptt->ExpandNode(ptt->Row("B"));
  ptt->SetFocusedNode(ptt->Row("B1"));
  CEventLog el(ptt, "Focus changed event");
  PressKeys({SC_F3});
  EXPECT_EQ(Focused(ptt), "B1");
  EXPECT_EQ(el.Count(), 1u);
  // A text nothing holds changes nothing.
  ptt->tgc_strLastSearch = "zz";
  PressKeys({SC_F3});
  EXPECT_EQ(Focused(ptt), "B1");
  EXPECT_EQ(el.Count(), 1u);
  // Forwards from A1 the next match of "a" is A2, then round to A.
  ptt->tgc_strLastSearch = "a";
  ptt->SetFocusedNode(ptt->Row("A1"));
  EXPECT_EQ(ptt->FindNode(FALSE), ptt->Row("A2"));
  ptt->SetFocusedNode(ptt->Row("A2"));
  EXPECT_EQ(ptt->FindNode(FALSE), ptt->Row("A"));
  // Without a focused row the first pass skips everything and the second finds the first match.
  ptt->SetFocusedNode(nullptr);
  EXPECT_EQ(ptt->FindNode(FALSE), ptt->Row("A"));
}

TEST_F(TreeGridInputTest, SearchingBackwardsVisitsAParentBeforeItsChildren) {
  CTestTree *ptt = MakeTree<CTestTree>(Box2l{0, 0, 202, 200});
  ptt->tt_atrRoots = {{"A", TRUE}, {"B"}};
  ptt->tt_mapChildren["A"] = {{"A1"}};
  ptt->Rebuild();
  ptt->ExpandNode(ptt->Row("A"));
  FocusTree(ptt);
  ptt->SetFocusedNode(ptt->Row("B"));
  ptt->tgc_strLastSearch = "A";
  PressKeys({SC_SHIFT, SC_F3});
  EXPECT_EQ(Focused(ptt), "A");
  // From A backwards the children of A come after it.
  EXPECT_EQ(ptt->FindNode(TRUE), ptt->Row("A1"));
}

// Answers the find prompt once it shows: types the text (none to cancel) and ends it with Enter or Escape.
struct CTreeGridPromptAnswer {
  CSystemWindow *pa_psw;
  std::string pa_strTyped;
  BOOL pa_bAccept;
  INDEX pa_iStep = 0;
  std::string pa_strShown;
  static void Step(void *pArgument) {
    CTreeGridPromptAnswer *ppa = static_cast<CTreeGridPromptAnswer *>(pArgument);
    CCommonDialog *pcdl = guiGetRunningCommonDialog();
    if (pcdl == nullptr || pcdl->GetHost() == nullptr) return;
    if (ppa->pa_iStep > 1) {
      // The keys did not end it: end it here rather than hang the run.
      if (ppa->pa_iStep++ > 40) {
        ADD_FAILURE() << "the prompt did not end";
        pcdl->Reject();
        if (pcdl->GetHost() != nullptr) pcdl->Destroy();
      }
      sysWakeMessageLoop();
      return;
    }
    CWindowBackend &wb = sysGetWindowBackend();
    if (ppa->pa_iStep++ == 0) {
      // Ctrl+F opened the prompt with Ctrl still down: let it go first, or the letters would be shortcuts.
      wb.InjectKey(ppa->pa_psw->sw_hwHandle, SC_CTRL, FALSE, "");
      for (char ch : ppa->pa_strTyped) {
        wb.InjectKey(ppa->pa_psw->sw_hwHandle, TGI_SC_A, TRUE, std::string(1, ch).c_str());
        wb.InjectKey(ppa->pa_psw->sw_hwHandle, TGI_SC_A, FALSE, "");
      }
    } else {
      const INDEX iKey = ppa->pa_bAccept ? TGI_SC_ENTER : 0x01;
      wb.InjectKey(ppa->pa_psw->sw_hwHandle, iKey, TRUE, "");
      wb.InjectKey(ppa->pa_psw->sw_hwHandle, iKey, FALSE, "");
    }
    sysWakeMessageLoop();
  }
};

TEST_F(TreeGridInputTest, TheFindPromptSearchesForwardsForTheTextItWasGiven) {
  struct Case {
    const char *strTyped;
    BOOL bAccept;
    const char *strFocused;
    const char *strLastSearch;
  };
  const Case acase[] = {{"a2", TRUE, "A2", "a2"}, {"b", FALSE, "A", ""}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strTyped);
    CTestTree *ptt = MakeInputTree();
    FocusTree(ptt);
    ptt->SetFocusedNode(ptt->Row("A"));
    CTreeGridPromptAnswer pa{MainWindow(), c.strTyped, c.bAccept, 0, ""};
    guiAddIdleCallback(&CTreeGridPromptAnswer::Step, &pa);
    PressKeys({SC_CTRL, 0x21}); // Ctrl+F
    guiRemoveIdleCallback(&CTreeGridPromptAnswer::Step, &pa);
    EXPECT_GE(pa.pa_iStep, 2);
    EXPECT_EQ(Focused(ptt), c.strFocused);
    EXPECT_STREQ(ptt->tgc_strLastSearch.ConstData(), c.strLastSearch);
    guiDestroyObject(guiGetNodeInterface(ptt));
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(TreeGridInputTest, TheTypeRegistersItsHandlerAndPreferencePage) {
  const CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.TreeGridControl"));
  ASSERT_NE(pch, nullptr);
  const char *const astrCommands[] = {
      "RefreshTree", "SelectAll", "DeselectAll", "InvertSelection", "MoveUp", "MoveDown", "MoveToTop",
      "MoveToBottom", "Expand", "Collapse", "Execute", "Command.EditFocusedNode", "Toggle selection",
      "Toggle selection 2", "Command.FindTreeNode", "Command.FindNextNode", "Command.FindPrevNode"};
  ASSERT_EQ(pch->ch_arcCommands.Count(), INDEX(std::size(astrCommands)));
  for (INDEX i = 0; i < INDEX(std::size(astrCommands)); i++) {
    EXPECT_STREQ(pch->ch_arcCommands[i].rc_idCommand.ConstData(), astrCommands[i]);
  }
  EXPECT_STREQ(pch->ch_arcCommands[15].rc_idTooltip.ConstData(), "Find next tree node");
  EXPECT_NE(guiFindPreferenceSection(nullptr, IDENT("Gui/Controls/TreeGridControl")), nullptr);
  EXPECT_TRUE(tgcGetPreferences()->tgcp_bAutoExpandMembers);
  // Made by its control type, the tree has its column bar (none high without headers) and its router.
  for (const char *strType : {"Control.TreeGrid", "Control.TreeGrid_NC"}) {
    CBaseControl *pbc = guiCreateControl(Page(), IDENT(strType), CGNodeRect(Box2l{0, 0, 100, 100}), IDENT());
    CTreeGridControl *ptgc = guiGetTreeGridControl(guiGetNodeInterface(pbc));
    ASSERT_NE(ptgc, nullptr) << strType;
    ASSERT_NE(ptgc->GetColumnBar(), nullptr);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetClientBox(ptgc).y0, std::string(strType) == "Control.TreeGrid" ? 17 : 1) << strType;
    EXPECT_EQ(ptgc->GetControlIdent(), IDENT("Control.TreeGrid"));
  }
}

} // namespace
