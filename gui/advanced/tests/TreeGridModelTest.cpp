// The tree grid's rows and cells: lazy filling, collapsing and residency, selection and focus, execution,
// and rebuilds that carry expansion, selection, focus and scroll across.

#include "gui/advanced/tests/TreeGridTestSupport.h"

#include "core/base/Memory.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

namespace {

// Exercises the rows and cells of the tree grid directly on the control, without mouse or keys. A
// test describes its rows in tt_atrRoots and tt_mapChildren, and Rebuild and ExpandNode turn that
// description into rows on demand. Shown, Selection and TakeLog then give the visible rows, the
// selection order and the calls made since the log was last taken, so a test must drain the log
// before the step it wants to measure. Rows that are collapsed away are deleted unless resident,
// and row pointers have to be looked up again by identifier afterwards.
class TreeGridModelTest : public CTreeGridTest {
protected:
  // Roots A (children A1, A2; A1 has A11), B (child B1), C (no children).
  CTestTree *MakeSampleTree(INDEX ctColumns = 1) {
    // The column count is stored before SetUpTree runs, so the set-up already sees the number
    // asked for.
    CTestTree *ptt = memNew<CTestTree>();
    ptt->tt_ctColumns = ctColumns;
    SetUpTree(ptt, Box2l{0, 0, 202, 200}, "Control.TreeGrid");
    return ptt;
  }
  // This only describes the rows. None exist until Rebuild makes the roots, and children follow
  // when their parent is expanded. The map is keyed by the parent's identifier.
  static void FillSample(CTestTree *ptt) {
    ptt->tt_atrRoots = {{"A", TRUE}, {"B", TRUE}, {"C", FALSE}};
    ptt->tt_mapChildren["A"] = {{"A1", TRUE}, {"A2", FALSE}};
    ptt->tt_mapChildren["A1"] = {{"A11", FALSE}};
    ptt->tt_mapChildren["B"] = {{"B1", FALSE}};
  }
};

TEST_F(TreeGridModelTest, ARowGetsOneEmptyCellPerColumnAndALaterColumnGivesItNone) {
  CTestTree *ptt = MakeTree<CTestTree>(Box2l{0, 0, 202, 200});
  ptt->AddColumn("Size", IDENT(), 0.25f, IDENT("Size"));
  ptt->AddColumn("Kind", IDENT(), 0.25f, IDENT("Kind"));
  CTreeGridNode *ptgn = ptt->AddNode(nullptr, FALSE, FALSE, FALSE, IDENT("R"));
  ASSERT_NE(ptgn, nullptr);
  // The tree starts with one column and two were added, so a new row has cells 0 to 2.
  ASSERT_EQ(ptgn->tgc_atgvValues.sa_ctCount, 3);
  for (INDEX i = 0; i < 3; i++) {
    const ITreeGridValue *ptgv = ptgn->tgc_atgvValues[i].tgv_ptgvValue;
    ASSERT_NE(ptgv, nullptr);
    EXPECT_EQ(ptgv->tgv_tgvtValueType, TGVT_NONE);
    EXPECT_EQ(ptgv->tgv_ptgnNode, ptgn);
  }
  EXPECT_NE(ptt->tgc_ulFlags & TGF_INVALID_SIZE, 0u);
  ptt->AddColumn("Late", IDENT(), 0.25f, IDENT("Late"));
  // Late becomes column 3, one past the last cell of the existing row. A valid column index is
  // therefore no proof that an older row has a cell there.
  EXPECT_EQ(ptt->GetColumnIndex(IDENT("Late")), 3);
  EXPECT_EQ(ptgn->tgc_atgvValues.sa_ctCount, 3);
  // The late column, and the -1 of an unknown one, name no cell: each call is refused, nothing is touched.
  struct Case {
    const char *strColumn;
  };
  const Case acase[] = {{"Late"}, {"Missing"}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strColumn);
    const INDEX iColumn = ptt->GetColumnIndex(IDENT(c.strColumn));
    CGuardReports gr;
    ptt->SetNodeText(ptgn, iColumn, "x", IDENT());
    EXPECT_STREQ(ptt->GetNodeText(ptgn, iColumn).ConstData(), "");
    EXPECT_EQ(ptt->SetNodeControl(ptgn, iColumn, IDENT("Control.Holder")), nullptr);
    EXPECT_EQ(ptt->GetNodeControl(ptgn, iColumn), nullptr);
    ptt->SetTextValue(ptgn, IDENT(c.strColumn), "y", IDENT());
    // Five calls are made with the bad column, two of them readers that must still return an empty
    // text and a null control.
    EXPECT_GE(gr.Count(), 4);
    EXPECT_EQ(ptgn->tgc_atgvValues.sa_ctCount, 3);
  }
  // A cell of another kind answers neutrally too.
  CGuardReports gr;
  EXPECT_STREQ(ptt->GetNodeText(ptgn, 1).ConstData(), "");
  EXPECT_EQ(ptt->GetNodeControl(ptgn, 1), nullptr);
  // Cell 1 exists but is still TGVT_NONE, neither text nor control, so each of the two readers
  // makes one report.
  EXPECT_EQ(gr.Count(), 2);
}

TEST_F(TreeGridModelTest, NewTextInATextCellKeepsTheCellsIcon) {
  CTestTree *ptt = MakeSampleTree(2);
  CTreeGridNode *ptgn = ptt->AddNode(nullptr, FALSE, FALSE, FALSE, IDENT("R"));
  ptt->SetNodeText(ptgn, 1, "first", IDENT("Icon.One"));
  // The cell already holds text, so only its text changes and Icon.Two is dropped. An icon is
  // taken over only when the text cell is newly made.
  ptt->SetTextValue(ptgn, IDENT("Size"), "second", IDENT("Icon.Two"));
  const CTreeGridTextValue *ptgtv = static_cast<const CTreeGridTextValue *>(ptgn->GetValue(1));
  EXPECT_EQ(ptgtv->tgv_tgvtValueType, TGVT_TEXT);
  EXPECT_STREQ(ptgtv->tgtv_strText.ConstData(), "second");
  EXPECT_EQ(ptgtv->tgtv_idIcon, IDENT("Icon.One"));
  // A control in the cell replaces the text; text again makes a new text cell with the new icon.
  CBaseControl *pbc = ptt->SetControlValue(ptgn, IDENT("Size"), IDENT("Control.Holder"));
  ASSERT_NE(pbc, nullptr);
  EXPECT_EQ(ptt->GetNodeControl(ptgn, 1), pbc);
  // The control in a cell is a child of the tree itself in the control hierarchy, not of the row,
  // so the row has to see to its removal.
  EXPECT_EQ(guiGetParent(pbc), ptt);
  ptt->SetNodeText(ptgn, 1, "third", IDENT("Icon.Three"));
  EXPECT_EQ(static_cast<const CTreeGridTextValue *>(ptgn->GetValue(1))->tgtv_idIcon, IDENT("Icon.Three"));
  EXPECT_TRUE(CGuiObject::IsTerminating(pbc)) << "the replaced control is destroyed";
}

TEST_F(TreeGridModelTest, RowsAreFilledOnExpansionAndCollapsingDeletesThemChildrenFirst) {
  CTestTree *ptt = MakeSampleTree();
  FillSample(ptt);
  ptt->Rebuild();
  EXPECT_EQ(Shown(ptt), "A B C");
  EXPECT_EQ(ptt->TakeLog(), "");
  // With automatic expansion off, the fills in the log come only from the two explicit calls
  // below.
  ptt->tgc_ulFlags &= ~ULONG(TGF_AUTO_EXPAND);
  ptt->ExpandNode(ptt->Row("A"));
  ptt->ExpandNode(ptt->Row("A1"));
  EXPECT_EQ(Shown(ptt), "A A1 A11 A2 B C");
  EXPECT_EQ(ptt->TakeLog(), "fill:A fill:A1");
  ptt->CollapseNode(ptt->Row("A"));
  EXPECT_EQ(Shown(ptt), "A B C");
  // A11 goes before its parent A1, and A itself stays. A deletion hook can thus still rely on the
  // parent row being there.
  EXPECT_EQ(ptt->TakeLog(), "deleted:A11 deleted:A1 deleted:A2");
  EXPECT_EQ(ptt->Row("A")->FirstChild(), nullptr);
  ptt->ExpandNode(ptt->Row("A"));
  EXPECT_EQ(ptt->TakeLog(), "fill:A");
  // A1 was deleted by the collapse, so its open state went with it: the new A1 is closed, A11 is
  // not shown and only A is filled.
  EXPECT_EQ(Shown(ptt), "A A1 A2 B C");
}

TEST_F(TreeGridModelTest, AnExpandingRowExpandsAnOnlyChildOrAnAutoExpandChild) {
  struct Case {
    BOOL bAutoFlag;   // TGF_AUTO_EXPAND
    BOOL bPreference; // "Auto expand members"
    const char *strShown;
  };
  const Case acase[] = {
      // A1 is neither an only child nor marked; A2 is marked; B1 is B's only child.
      {TRUE, TRUE, "A A1 A2 A21 B B1 B11"},
      {FALSE, TRUE, "A A1 A2 B"},
      {TRUE, FALSE, "A A1 A2 B"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(std::to_string(c.bAutoFlag) + std::to_string(c.bPreference));
    CTestTree *ptt = MakeSampleTree();
    ptt->tt_atrRoots = {{"A", TRUE}, {"B", TRUE}};
    // The values after the identifier say whether the row can open, whether it is resident and
    // whether it expands automatically.
    ptt->tt_mapChildren["A"] = {{"A1", TRUE}, {"A2", TRUE, FALSE, TRUE}};
    ptt->tt_mapChildren["A1"] = {{"A11", FALSE}};
    ptt->tt_mapChildren["A2"] = {{"A21", FALSE}};
    ptt->tt_mapChildren["B"] = {{"B1", TRUE}};
    ptt->tt_mapChildren["B1"] = {{"B11", FALSE}};
    if (!c.bAutoFlag) ptt->tgc_ulFlags &= ~ULONG(TGF_AUTO_EXPAND);
    // The preferences are shared by all trees, so the value is put back at the end of the pass.
    // Leaving it FALSE would change later tests that rely on automatic expansion.
    tgcGetPreferences()->tgcp_bAutoExpandMembers = c.bPreference;
    ptt->Rebuild();
    ptt->ExpandNode(ptt->Row("A"));
    // B is opened by hand only in the first case. In the others it stays closed, which is why
    // their expected rows end in B.
    if (c.bAutoFlag && c.bPreference) ptt->ExpandNode(ptt->Row("B"));
    EXPECT_EQ(Shown(ptt), c.strShown);
    tgcGetPreferences()->tgcp_bAutoExpandMembers = TRUE;
    guiDestroyObject(guiGetNodeInterface(ptt));
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(TreeGridModelTest, ResidentRowsSurviveACollapseWithTheirControlsHidden) {
  CTestTree *ptt = MakeSampleTree(2);
  // Residency covers whole subtrees: the resident row's parent is resident too.
  ptt->tt_atrRoots = {{"P", TRUE, TRUE}};
  ptt->tt_mapChildren["P"] = {{"R", FALSE, TRUE}, {"N", FALSE}};
  ptt->tgc_ulFlags &= ~ULONG(TGF_AUTO_EXPAND);
  ptt->Rebuild();
  ptt->ExpandNode(ptt->Row("P"));
  CBaseControl *pbc = ptt->SetNodeControl(ptt->Row("R"), 1, IDENT("Control.Holder"));
  ASSERT_NE(pbc, nullptr);
  EXPECT_FALSE(guiIsNodeHidden(pbc));
  ptt->TakeLog();
  ptt->CollapseNode(ptt->Row("P"));
  // Only N is deleted. R keeps its row and its cell, so the control in it must be hidden or it
  // would stay visible without a row.
  EXPECT_EQ(ptt->TakeLog(), "deleted:N");
  ASSERT_NE(ptt->Row("R"), nullptr);
  EXPECT_TRUE(guiIsNodeHidden(pbc));
  EXPECT_EQ(Shown(ptt), "P");
  ptt->ExpandNode(ptt->Row("P"));
  EXPECT_FALSE(guiIsNodeHidden(pbc));
  // Expanding runs the filler again although R is still there, and R must show once, not twice.
  EXPECT_EQ(Shown(ptt), "P R N");
  // A rebuild keeps resident rows too; deleting with force takes them.
  ptt->CollapseNode(ptt->Row("P"));
  EXPECT_EQ(ptt->TakeLog(), "fill:P deleted:N");
  ptt->ClearTree(FALSE);
  // N already went with the collapse, so an unforced clear finds just the resident P and R and
  // deletes nothing.
  EXPECT_EQ(ptt->TakeLog(), "");
  EXPECT_TRUE(guiIsNodeHidden(pbc));
  ptt->ClearTree(TRUE);
  EXPECT_EQ(ptt->TakeLog(), "deleted:R deleted:P");
  EXPECT_TRUE(CGuiObject::IsTerminating(pbc));
}

TEST_F(TreeGridModelTest, ADeletedRowTakesItsResidentChildrenWithIt) {
  CTestTree *ptt = MakeSampleTree(2);
  ptt->tt_atrRoots = {{"P", TRUE}};
  ptt->tt_mapChildren["P"] = {{"R", TRUE, TRUE}, {"N", FALSE}};
  ptt->tt_mapChildren["R"] = {{"RR", FALSE, TRUE}};
  ptt->Rebuild();
  ptt->ExpandNode(ptt->Row("P"));
  ptt->ExpandNode(ptt->Row("R"));
  CBaseControl *pbc = ptt->SetNodeControl(ptt->Row("RR"), 1, IDENT("Control.Holder"));
  ptt->TakeLog();
  ptt->DeleteNode(ptt->Row("P"), FALSE);
  // Residency protects a row from a collapse, not from the deletion of its parent, even without
  // force. N goes first although it was added after R, then the resident branch from its deepest
  // row upwards, and P last.
  EXPECT_EQ(ptt->TakeLog(), "deleted:N deleted:RR deleted:R deleted:P");
  EXPECT_EQ(tgnFirstOf(ptt->tgc_lhRoots), nullptr);
  EXPECT_TRUE(CGuiObject::IsTerminating(pbc));
}

TEST_F(TreeGridModelTest, SelectingASelectedRowChangesNothing) {
  CTestTree *ptt = MakeSampleTree();
  FillSample(ptt);
  ptt->Rebuild();
  // The log is attached after the rebuild, so the counts below cover just the calls made here.
  CEventLog el(ptt, "Selection changed event");
  ptt->SelectNode(ptt->Row("B"));
  ptt->SelectNode(ptt->Row("B"));
  ptt->SelectNode(ptt->Row("A"));
  EXPECT_EQ(Selection(ptt), "B A");
  EXPECT_EQ(el.Count(), 2u);
  EXPECT_EQ(ptt->TakeLog(), "selected:B selected:A");
  // Deselecting moves the last selected row into the gap.
  ptt->SelectNode(ptt->Row("C"));
  ptt->DeselectNode(ptt->Row("B"));
  // The list was B A C. Removing entry 0 moves C into its place, which gives C A: selection order
  // is not kept across a deselection.
  EXPECT_EQ(Selection(ptt), "C A");
  ptt->TakeLog();
  ptt->DeselectAll();
  // The list C A is emptied from its end, so A is reported before C.
  EXPECT_EQ(ptt->TakeLog(), "deselected:A deselected:C");
  // Three selections, one deselection of B, two more from DeselectAll and its closing event make
  // 7.
  EXPECT_EQ(el.Count(), 7u) << "one per row and one more at the end";
}

TEST_F(TreeGridModelTest, DeletingTheFocusedRowSendsNothingAndASelectedOneTellsTheSelection) {
  CTestTree *ptt = MakeSampleTree();
  FillSample(ptt);
  ptt->Rebuild();
  ptt->SetFocusedNode(ptt->Row("B"));
  ptt->SelectNode(ptt->Row("C"));
  CEventLog elFocus(ptt, "Focus changed event");
  CEventLog elSelection(ptt, "Selection changed event");
  ptt->DeleteNode(ptt->Row("B"), FALSE);
  EXPECT_EQ(ptt->tgc_ptgnFocused, nullptr);
  // The focus is dropped silently, so a listener that remembers the focused row isn't told by this
  // event that it is gone.
  EXPECT_EQ(elFocus.Count(), 0u);
  EXPECT_EQ(elSelection.Count(), 0u);
  ptt->DeleteNode(ptt->Row("C"), FALSE);
  EXPECT_EQ(elSelection.Count(), 1u);
  EXPECT_EQ(ptt->tgc_atgnSelection.Count(), 0);
}

TEST_F(TreeGridModelTest, ExecutingARowThatCannotOpenChangesNothing) {
  struct Case {
    const char *strRow;
    BOOL bAnswer;
    TreeGridNodeExecuteType tgnet;
    BOOL bResult;
    const char *strShown;
  };
  // The outcome depends on the tree's own answer first. C is not handled and can't open, so the
  // result is FALSE. B is not handled but can open, so it does. An answer of TRUE counts as
  // handled, and B stays closed.
  const Case acase[] = {
      {"C", FALSE, TGNET_DOUBLE_CLICK, FALSE, "A B C"},
      {"B", FALSE, TGNET_KEYBOARD, TRUE, "A B B1 C"},
      {"B", TRUE, TGNET_EXPAND_ICON, TRUE, "A B C"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strRow);
    CTestTree *ptt = MakeSampleTree();
    FillSample(ptt);
    ptt->Rebuild();
    ptt->tt_bExecuteAnswer = c.bAnswer;
    EXPECT_EQ(ptt->ExecuteNode(ptt->Row(c.strRow), c.tgnet), c.bResult);
    EXPECT_EQ(Shown(ptt), c.strShown);
    guiDestroyObject(guiGetNodeInterface(ptt));
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(TreeGridModelTest, SelectedRowsFallBackToTheFocusedOneAndSiblingsStopAtRoots) {
  CTestTree *ptt = MakeSampleTree();
  EXPECT_EQ(ptt->GetPreferredHeight(), -1);
  FillSample(ptt);
  ptt->Rebuild();
  ptt->ExpandNode(ptt->Row("A"));
  CStaticStackArray<CTreeGridNode *> aptgn;
  // The rebuild focused the first root, so the focus has to be cleared before the list can come
  // out empty.
  ptt->SetFocusedNode(nullptr);
  ptt->GetSelectedNodes(aptgn);
  EXPECT_EQ(aptgn.Count(), 0);
  ptt->SetFocusedNode(ptt->Row("B"));
  ptt->GetSelectedNodes(aptgn);
  ASSERT_EQ(aptgn.Count(), 1);
  EXPECT_EQ(aptgn[0], ptt->Row("B"));
  // B does follow A, but this call gives null for a root. Code that walks the roots has to use
  // Next() on the rows, as the restore test does.
  EXPECT_EQ(ptt->GetNextSibling(ptt->Row("A")), nullptr);
  EXPECT_EQ(ptt->GetPrevSibling(ptt->Row("B")), nullptr);
  EXPECT_EQ(ptt->GetNextSibling(ptt->Row("A1")), ptt->Row("A2"));
  EXPECT_EQ(ptt->GetPrevSibling(ptt->Row("A1")), nullptr);
  CGuardReports gr;
  EXPECT_EQ(ptt->GetNextSibling(nullptr), nullptr);
  EXPECT_EQ(gr.Count(), 1);
}

TEST_F(TreeGridModelTest, ARebuildRestoresExpansionSelectionFocusAndScrollByIdentifier) {
  // The window is 60 high while the eleven rows shown before the rebuild need 11 * 15 = 165, so
  // there is room to scroll.
  CTestTree *ptt = MakeTree<CTestTree>(Box2l{0, 0, 202, 60});
  ptt->tgc_ulFlags |= TGF_RESTORE_AFTER_BUILD;
  // Automatic expansion is off so that a row open after the rebuild can only have been opened by
  // the restore.
  ptt->tgc_ulFlags &= ~ULONG(TGF_AUTO_EXPAND);
  ptt->tt_atrRoots = {{"A", TRUE}, {"B", TRUE}, {"", TRUE}, {"D", TRUE}};
  ptt->tt_mapChildren["A"] = {{"A1", TRUE}, {"A2", FALSE}};
  ptt->tt_mapChildren["A1"] = {{"A11", FALSE}};
  ptt->tt_mapChildren["-"] = {{"X1", FALSE}};
  ptt->tt_mapChildren["D"] = {{"D1", FALSE}, {"D2", FALSE}, {"D3", FALSE}};
  ptt->Rebuild();
  // The order matters: A1 does not exist until A has been filled.
  for (const char *str : {"A", "A1", "D"}) ptt->ExpandNode(ptt->Row(str));
  ptt->ExpandNode(ptt->Row("B")); // B has no children and stays open but empty
  // The third root has an empty identifier, so it is reached by position instead of by name. Its
  // children are listed under "-", the same mark that Shown prints for it.
  ptt->ExpandNode(tgnFirstOf(ptt->tgc_lhRoots)->Next()->Next());
  ptt->SelectNode(ptt->Row("A11"));
  ptt->SelectNode(ptt->Row("X1"));
  ptt->SelectNode(ptt->Row("D2"));
  ptt->SetFocusedNode(ptt->Row("D1"));
  // The layout must settle before the scroll, since the offset is set on rows that were only just
  // added.
  ASSERT_TRUE(StepUntilIdle());
  guiSetPhysicalOffset(ptt, {0, 45});
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(guiGetPhysicalOffset(ptt).y, 45);
  EXPECT_EQ(Shown(ptt), "A A1 A11 A2 B - X1 D D1 D2 D3");
  // D2 does not come back: its identifier names nothing and is passed over.
  ptt->tt_mapChildren["D"] = {{"D1", FALSE}, {"D3", FALSE}};
  ptt->TakeLog();
  CEventLog elFocus(ptt, "Focus changed event");
  ptt->Rebuild();
  ASSERT_TRUE(StepUntilIdle());
  // The root without an identifier comes back closed, as nothing ties it to its saved state. X1 is
  // therefore never made again, and its selection is lost along with that of D2.
  EXPECT_EQ(Shown(ptt), "A A1 A11 A2 B - D D1 D3");
  EXPECT_EQ(Selection(ptt), "A11");
  EXPECT_EQ(ptt->tgc_ptgnFocused, ptt->Row("D1"));
  EXPECT_EQ(elFocus.Count(), 1u);
  // Nine rows of 15 are 135 high, so an offset of 45 still fits in the shorter tree.
  EXPECT_EQ(guiGetPhysicalOffset(ptt).y, 45);
}

// Every walk over the rows recurses once a level: a filler that nests without end is stopped at 1,000 levels.
TEST_F(TreeGridModelTest, RowsNestAtMostAThousandLevelsDeep) {
  CTestTree *ptt = MakeSampleTree();
  CTreeGridNode *ptgn = nullptr;
  for (INDEX i = 0; i < 1000; i++) {
    ptgn = ptt->AddNode(ptgn, TRUE, FALSE, FALSE, IDENT());
    ASSERT_NE(ptgn, nullptr) << i;
    // The flag is set directly instead of through ExpandNode, so no filler runs, yet the whole
    // chain counts as open for the layout.
    ptgn->tgn_ulFlags |= TGNF_EXPANDED;
  }
  CGuardReports gr;
  // The parent here is on level 1,000, so its child would be the 1,001st level.
  EXPECT_EQ(ptt->AddNode(ptgn, FALSE, FALSE, FALSE, IDENT()), nullptr);
  EXPECT_EQ(gr.Count(), 1);
  ASSERT_TRUE(StepUntilIdle());
  // The bottom of a root includes its open subtree: 1,000 rows of 15 make 15,000.
  EXPECT_EQ(tgnFirstOf(ptt->tgc_lhRoots)->tgn_slBottom, 15000);
  ptt->ClearAll();
  EXPECT_EQ(tgnFirstOf(ptt->tgc_lhRoots), nullptr);
}

// A subclass that names the deletion step ReleaseNodeData hears of every deleted row too.
TEST_F(TreeGridModelTest, ReleaseNodeDataHearsOfDeletedRows) {
  struct CReleasingTree : public CTreeGridControl {
    INDEX rt_ctReleased = 0;
    // The override only counts and leaves the row alone, as the tree is in the middle of deleting
    // it.
    void ReleaseNodeData(CTreeGridNode *) override { rt_ctReleased++; }
  };
  CReleasingTree *prt = MakeTree<CReleasingTree>(Box2l{0, 0, 202, 200});
  CTreeGridNode *ptgn = prt->AddNode(nullptr, TRUE, FALSE, FALSE, IDENT("P"));
  prt->AddNode(ptgn, FALSE, FALSE, FALSE, IDENT("C"));
  prt->DeleteNode(ptgn, FALSE);
  // One unforced deletion of P reports both P and its child C, though P was never expanded.
  EXPECT_EQ(prt->rt_ctReleased, 2);
}

TEST_F(TreeGridModelTest, WithoutRestoringARebuildFocusesTheFirstRootAndExpandsAutoRoots) {
  CTestTree *ptt = MakeSampleTree();
  // With this flag a rebuild opens the roots marked for automatic expansion. B is marked and shows
  // B1, while A is not and stays closed.
  ptt->tgc_ulFlags |= TGF_ROOT_EXPAND;
  ptt->tt_atrRoots = {{"A", TRUE}, {"B", TRUE, FALSE, TRUE}};
  ptt->tt_mapChildren["A"] = {{"A1", FALSE}};
  ptt->tt_mapChildren["B"] = {{"B1", FALSE}};
  ptt->Rebuild();
  EXPECT_EQ(Shown(ptt), "A B B1");
  EXPECT_EQ(ptt->tgc_ptgnFocused, ptt->Row("A"));
  // Without TGF_RESTORE_AFTER_BUILD there is nothing to carry across, so callers must expect a
  // null result.
  EXPECT_EQ(ptt->SaveRestoreData(), nullptr);
}

} // namespace
