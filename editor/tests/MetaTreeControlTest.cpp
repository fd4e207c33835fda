// The meta tree: which rows a reflected object gives, with their names, types and editors; rebuilding on idle
// when the source changes or the data changes shape, keeping the rows' state; auto-routing; data that refers
// back to itself; the selected paths read through the flat interface.

#include "editor/tests/MetaTreeTestSupport.h"

#include "core/testing/LogWatch.h"
#include "editor/MetaTreeControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/ObjectKinds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class MetaTreeControlTest : public CMetaTreeTest {
protected:
  void SetUp() override {
    CMetaTreeTest::SetUp();
    mct_tdSet.mtdt_iExtra = 7;
    mct_o.mto_ptSet = &mct_tdSet;
    for (INDEX i = 0; i < 3; i++) mct_o.mto_aItems.Push(CMtTestItem());
    mct_src.Add(&mct_o);
  }
  void TearDown() override {
    SetCodeNames(FALSE);
    CMetaTreeTest::TearDown();
  }
  static void SetCodeNames(BOOL bOn, BOOL bModifiers = TRUE) {
    CGuiPreferences *pgp = static_cast<CGuiPreferences *>(guiCreateGuiPreferences());
    pgp->gp_bForceMDCodeNames = bOn;
    pgp->gp_bUseMetaTreeModifiers = bModifiers;
    guiSetGuiPreferences(pgp);
  }
  CMetaTreeControl *BuiltTree() {
    CMetaTreeControl *pmtc = MakeTree(&mct_src);
    EXPECT_TRUE(StepUntilIdle());
    return pmtc;
  }
  static CTreeGridNode *Root(CMetaTreeControl *pmtc) { return tgnFirstOf(pmtc->tgc_lhRoots); }

  CMtTestDerivedTarget mct_tdSet;
  CMtTestObject mct_o;
  CMtTestSource mct_src;
};

struct CRowCase {
  const char *rc_strName;
  const char *rc_strType;
  const char *rc_strEditor; // "" for a text cell
  BOOL rc_bExpandable;
};

void ExpectRows(CMetaTreeControl *pmtc, CTreeGridNode *ptgnParent, const std::vector<CRowCase> &arc) {
  std::string strNames;
  for (const CRowCase &rc : arc) strNames += (strNames.empty() ? "" : ", ") + std::string(rc.rc_strName);
  EXPECT_EQ(mttChildNames(pmtc, ptgnParent), strNames);
  CTreeGridNode *ptgn = ptgnParent != nullptr ? ptgnParent->FirstChild() : tgnFirstOf(pmtc->tgc_lhRoots);
  for (const CRowCase &rc : arc) {
    SCOPED_TRACE(rc.rc_strName);
    ASSERT_NE(ptgn, nullptr);
    EXPECT_EQ(mttCell(pmtc, ptgn, 2), rc.rc_strType);
    EXPECT_EQ(mttEditorOf(ptgn), rc.rc_strEditor);
    EXPECT_EQ((ptgn->tgn_ulFlags & TGNF_EXPANDABLE) != 0, rc.rc_bExpandable != FALSE);
    ptgn = ptgn->Next();
  }
}

} // namespace

TEST_F(MetaTreeControlTest, AnObjectGivesOneOpenRootRowAndARowPerLabelledMemberOwnFirst) {
  CMetaTreeControl *pmtc = BuiltTree();
  ExpectRows(pmtc, nullptr, {{"CMtTestObject", "CMtTestObject", "", TRUE}});
  CTreeGridNode *ptgnRoot = Root(pmtc);
  ASSERT_NE(ptgnRoot, nullptr);
  EXPECT_TRUE(ptgnRoot->IsExpanded());
  // The unlabelled member is left out; the base's member comes last; a null pointer names its declared
  // class, a set one the class of its object.
  ExpectRows(pmtc, ptgnRoot,
             {{"Speed", "FLOAT", "Control.TextBox_Naked_SL_VC", FALSE},
              {"Other", "FLOAT", "Control.TextBox_Naked_SL_VC", FALSE},
              {"Count", "INDEX", "Control.TextBox_Naked_SL_VC", FALSE},
              {"Null pointer", "CMtTestTarget *", "Control.MetaPointer", FALSE},
              {"Set pointer", "CMtTestDerivedTarget *", "Control.MetaPointer", TRUE},
              {"Texture", "CMtTestTexture *", "Control.MetaResource_Naked", FALSE},
              {"Any resource", "CResource *", "Control.MetaResource_Naked", FALSE},
              {"Sound", "CMtTestSound *", "Control.MetaResource_Naked", FALSE},
              {"Items [3]", "CStaticStackArray", "Control.MetaArray", TRUE},
              {"Flags", "WFLAGS", "Control.BitField_Naked", FALSE},
              {"Mode", "ENUM", "Control.DropDown_Naked", FALSE},
              {"Pair", "CMtTestPair", "", TRUE},
              {"Base value", "INDEX", "Control.TextBox_Naked_SL_VC", FALSE}});
  // A class value without an editor shows its description, empty for a class without one.
  EXPECT_EQ(mttCell(pmtc, mttChild(pmtc, ptgnRoot, "Pair"), 1), "");

  CTreeGridNode *ptgnItems = mttChild(pmtc, ptgnRoot, "Items [3]");
  pmtc->ExpandNode(ptgnItems);
  ExpectRows(
      pmtc, ptgnItems,
      {{"[0]", "CMtTestItem", "", TRUE}, {"[1]", "CMtTestItem", "", TRUE}, {"[2]", "CMtTestItem", "", TRUE}});
  // The pointer has one child, the object, whose own member comes before its base's.
  CTreeGridNode *ptgnSet = mttChild(pmtc, ptgnRoot, "Set pointer");
  pmtc->ExpandNode(ptgnSet);
  ExpectRows(pmtc, ptgnSet, {{"Pointer", "CMtTestDerivedTarget", "", TRUE}});
  CTreeGridNode *ptgnPointer = ptgnSet->FirstChild();
  if (!ptgnPointer->IsExpanded()) pmtc->ExpandNode(ptgnPointer);
  EXPECT_EQ(mttChildNames(pmtc, ptgnPointer), "Extra, Weight, Tag");
}

TEST_F(MetaTreeControlTest, WithCodeNamesForcedEveryMemberShowsItsCodeName) {
  SetCodeNames(TRUE);
  CMetaTreeControl *pmtc = BuiltTree();
  CTreeGridNode *ptgnRoot = Root(pmtc);
  ASSERT_NE(ptgnRoot, nullptr);
  EXPECT_EQ(
      mttChildNames(pmtc, ptgnRoot),
      "mto_fSpeed, mto_fOther, mto_iCount, mto_iHidden, mto_ptNull, mto_ptSet, mto_prsTexture, mto_prsAny, "
      "mto_prsSound, mto_aItems [3], mto_eFlags, mto_eMode, mto_pair, mtb_iBase");
  CTreeGridNode *ptgnFlags = mttChild(pmtc, ptgnRoot, "mto_eFlags");
  EXPECT_EQ(mttEditorOf(ptgnFlags), "Control.BitField_Naked");
  EXPECT_EQ(mttCell(pmtc, ptgnFlags, 2), "WFLAGS");
  CTreeGridNode *ptgnItems = mttChild(pmtc, ptgnRoot, "mto_aItems [3]");
  pmtc->ExpandNode(ptgnItems);
  EXPECT_EQ(mttChildNames(pmtc, ptgnItems), "[0], [1], [2]");
  // A reference step has no code name: it is still named by its kind.
  CTreeGridNode *ptgnSet = mttChild(pmtc, ptgnRoot, "mto_ptSet");
  pmtc->ExpandNode(ptgnSet);
  EXPECT_EQ(mttChildNames(pmtc, ptgnSet), "Pointer");
}

TEST_F(MetaTreeControlTest, ANewStampRebuildsAtTheNextIdlePassKeepingExpansionSelectionFocusAndScroll) {
  CMetaTreeControl *pmtc = MakeTree(&mct_src, Box2l{0, 0, 300, 120});
  ASSERT_TRUE(StepUntilIdle());
  CTreeGridNode *ptgnRoot = Root(pmtc);
  CTreeGridNode *ptgnItems = mttChild(pmtc, ptgnRoot, "Items [3]");
  pmtc->ExpandNode(ptgnItems);
  pmtc->ExpandNode(mttChild(pmtc, ptgnItems, "[1]"));
  pmtc->ExpandNode(mttChild(pmtc, ptgnRoot, "Pair"));
  pmtc->SelectNode(mttChild(pmtc, ptgnItems, "[2]"));
  pmtc->SelectNode(mttChild(pmtc, ptgnRoot, "Count"));
  pmtc->SetFocusedNode(mttChild(pmtc, ptgnItems, "[2]"));
  ASSERT_TRUE(StepUntilIdle());
  guiSetPhysicalOffset(pmtc, Vector2l{0, 40});
  ASSERT_EQ(guiGetPhysicalOffset(pmtc).y, 40) << "the rows must be taller than the tree";

  // A value changes from outside, announced by the source.
  mct_o.mto_fSpeed = 2.5f;
  mct_src.MarkChanged();
  EXPECT_NE(pmtc->mtc_ucLastUpdate, mct_src.GetStamp());
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(pmtc->mtc_ucLastUpdate, mct_src.GetStamp());

  ptgnRoot = Root(pmtc);
  ptgnItems = mttChild(pmtc, ptgnRoot, "Items [3]");
  ASSERT_NE(ptgnItems, nullptr);
  EXPECT_TRUE(ptgnItems->IsExpanded());
  EXPECT_TRUE(mttChild(pmtc, ptgnItems, "[1]")->IsExpanded());
  EXPECT_FALSE(mttChild(pmtc, ptgnItems, "[0]")->IsExpanded());
  EXPECT_TRUE(mttChild(pmtc, ptgnRoot, "Pair")->IsExpanded());
  EXPECT_FALSE(mttChild(pmtc, ptgnRoot, "Set pointer")->IsExpanded());
  // The rows are selected again as the walk meets them, top to bottom.
  ASSERT_EQ(pmtc->tgc_atgnSelection.Count(), 2);
  EXPECT_EQ(pmtc->tgc_atgnSelection[0], mttChild(pmtc, ptgnRoot, "Count"));
  EXPECT_EQ(pmtc->tgc_atgnSelection[1], mttChild(pmtc, ptgnItems, "[2]"));
  EXPECT_EQ(pmtc->tgc_ptgnFocused, mttChild(pmtc, ptgnItems, "[2]"));
  EXPECT_EQ(guiGetPhysicalOffset(pmtc).y, 40);
  EXPECT_TRUE(pmtc->mtc_adpExpanded.Count() == 0 && pmtc->mtc_adpSelected.Count() == 0);
  EXPECT_EQ(pmtc->mtc_pdpFocused, nullptr);
  // Nothing moved since: the next pass leaves the rows alone.
  CTreeGridNode *ptgnBefore = Root(pmtc);
  EXPECT_FALSE(pmtc->UpdateFromData());
  EXPECT_EQ(Root(pmtc), ptgnBefore);
}

TEST_F(MetaTreeControlTest, AnArrayGrownOutsideRebuildsWithTheStampUnchanged) {
  CMetaTreeControl *pmtc = BuiltTree();
  CTreeGridNode *ptgnItems = mttChild(pmtc, Root(pmtc), "Items [3]");
  pmtc->ExpandNode(ptgnItems);
  const ULONG ulStamp = mct_src.GetStamp();
  mct_o.mto_aItems.Push(CMtTestItem());
  EXPECT_TRUE(pmtc->UpdateFromData());
  EXPECT_EQ(mct_src.GetStamp(), ulStamp);
  EXPECT_EQ(pmtc->mtc_ucLastUpdate, ulStamp);
  ptgnItems = mttChild(pmtc, Root(pmtc), "Items [4]");
  ASSERT_NE(ptgnItems, nullptr);
  EXPECT_EQ(mttChildNames(pmtc, ptgnItems), "[0], [1], [2], [3]");
  EXPECT_FALSE(pmtc->UpdateFromData());
  // A pointer set from outside changes the shape too: the row becomes openable.
  CMtTestTarget t;
  mct_o.mto_ptNull = &t;
  EXPECT_TRUE(pmtc->UpdateFromData());
  CTreeGridNode *ptgnNull = mttChild(pmtc, Root(pmtc), "Null pointer");
  EXPECT_EQ(mttCell(pmtc, ptgnNull, 2), "CMtTestTarget *");
  EXPECT_NE(ptgnNull->tgn_ulFlags & TGNF_EXPANDABLE, 0u);
  mct_o.mto_ptNull = nullptr;
}

TEST_F(MetaTreeControlTest, AnUnboundTreeOrAnEmptySourceShowsNothing) {
  CMetaTreeControl *pmtc = MakeTree(nullptr);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_FALSE(pmtc->UpdateFromData());
  EXPECT_EQ(Root(pmtc), nullptr);
  CMtTestSource srcEmpty;
  pmtc->SetDataPath(CDataPath(&srcEmpty), "");
  EXPECT_EQ(pmtc->mtc_ucLastUpdate, ULONG(-1));
  EXPECT_TRUE(pmtc->UpdateFromData());
  EXPECT_EQ(Root(pmtc), nullptr);
  EXPECT_FALSE(pmtc->UpdateFromData());
  pmtc->ClearDataPath();
}

TEST_F(MetaTreeControlTest, AnAutoRoutedMemberWithOneChildShowsAndEditsTheChildAndWithTwoItWarns) {
  CMtTestRouting r;
  r.mtr_oneRouted.mto_iInner = 5;
  CMtTestSource src;
  src.Add(&r);
  CLogWatch lw;
  CMetaTreeControl *pmtc = MakeTree(&src);
  ASSERT_TRUE(StepUntilIdle());
  CTreeGridNode *ptgnRoot = Root(pmtc);
  ASSERT_NE(ptgnRoot, nullptr);
  // The routed row takes its child's name, type and editor, the editor bound to the child's path.
  CTreeGridNode *ptgnOne = ptgnRoot->FirstChild();
  ASSERT_NE(ptgnOne, nullptr);
  EXPECT_EQ(mttCell(pmtc, ptgnOne, 0), "Inner");
  EXPECT_EQ(mttCell(pmtc, ptgnOne, 2), "INDEX");
  EXPECT_EQ(mttEditorOf(ptgnOne), "Control.TextBox_Naked_SL_VC");
  CMetaTreeNodeData *pmtnd = pmtc->GetRowData(ptgnOne);
  ASSERT_NE(pmtnd, nullptr);
  ASSERT_NE(pmtnd->mtnd_pdpValuePath, nullptr);
  ASSERT_EQ(pmtnd->mtnd_pdpValuePath->GetElementCount(), 2);
  EXPECT_STREQ(pmtnd->mtnd_pdpValuePath->dp_adpeElements[1].dpe_strCodeName.ConstData(), "mto_iInner");
  EXPECT_EQ(pmtnd->mtnd_pdpPath->GetElementCount(), 1);
  CBaseControl *pbc = ptgnOne->GetValue(1)->GetCellControl();
  EXPECT_TRUE(*pbc->bc_pdpDataPath == *pmtnd->mtnd_pdpValuePath);
  // Two children, or none (the null reference): the row stays its own, with one warning each for the fill.
  CTreeGridNode *ptgnPair = ptgnOne->Next();
  EXPECT_EQ(mttCell(pmtc, ptgnPair, 0), "Pair routed");
  EXPECT_EQ(mttCell(pmtc, ptgnPair, 2), "CMtTestPair");
  CTreeGridNode *ptgnNull = mttChild(pmtc, ptgnRoot, "Routed self");
  ASSERT_NE(ptgnNull, nullptr);
  EXPECT_EQ(mttCell(pmtc, ptgnNull, 2), "CMtTestRouting *");
  EXPECT_EQ(lw.CountContaining("Auto rerouted node must have only one child"), 2);
  // Nothing changed: the next pass neither rebuilds nor warns again.
  EXPECT_FALSE(pmtc->UpdateFromData());
  EXPECT_EQ(lw.CountContaining("Auto rerouted node must have only one child"), 2);
}

TEST_F(MetaTreeControlTest, ReferencesBackToAnObjectOnTheWayAreShownButNeitherOpenedNorRoutedThrough) {
  CMtTestRouting r;
  r.mtr_pSelf = &r;
  r.mtr_pRouted = &r;
  CMtTestSource src;
  src.Add(&r);
  CLogWatch lw;
  CMetaTreeControl *pmtc = MakeTree(&src);
  ASSERT_TRUE(StepUntilIdle());
  CTreeGridNode *ptgnRoot = Root(pmtc);
  ASSERT_NE(ptgnRoot, nullptr);
  // "Self" opens by itself (its object has rows) to one row, the object again, which stays shut.
  CTreeGridNode *ptgnSelf = mttChild(pmtc, ptgnRoot, "Self");
  ASSERT_NE(ptgnSelf, nullptr);
  EXPECT_TRUE(ptgnSelf->IsExpanded());
  ASSERT_EQ(mttChildNames(pmtc, ptgnSelf), "Pointer");
  CTreeGridNode *ptgnBack = ptgnSelf->FirstChild();
  EXPECT_EQ(mttCell(pmtc, ptgnBack, 2), "CMtTestRouting");
  EXPECT_EQ(ptgnBack->tgn_ulFlags & (TGNF_EXPANDABLE | TGNF_EXPANDED), 0u);
  pmtc->ExpandNode(ptgnBack);
  EXPECT_EQ(ptgnBack->FirstChild(), nullptr);
  // The routed reference would be filled from the object on the way: it stays its own row, without a
  // warning (it has its one child), and its child stays shut as above.
  CTreeGridNode *ptgnRouted = ptgnSelf->Next();
  ASSERT_NE(ptgnRouted, nullptr);
  EXPECT_EQ(mttCell(pmtc, ptgnRouted, 0), "Routed self");
  EXPECT_EQ(mttCell(pmtc, ptgnRouted, 2), "CMtTestRouting *");
  ASSERT_EQ(mttChildNames(pmtc, ptgnRouted), "Pointer");
  EXPECT_EQ(ptgnRouted->FirstChild()->tgn_ulFlags & TGNF_EXPANDABLE, 0u);
  EXPECT_EQ(lw.CountContaining("Auto rerouted node must have only one child"), 1) << "the pair only";
  EXPECT_FALSE(pmtc->UpdateFromData());
}

TEST_F(MetaTreeControlTest, TheSelectedPathsAreReadThroughTheFlatInterfaceInSelectionOrder) {
  CMetaTreeControl *pmtc = BuiltTree();
  CTreeGridNode *ptgnRoot = Root(pmtc);
  IGuiObject *pgoi = CGuiObject::GetInterface(pmtc);
  // Without a selection, the focused row alone.
  pmtc->SetFocusedNode(mttChild(pmtc, ptgnRoot, "Count"));
  CStaticStackArray<CDataPath> adp;
  guiMetaTreeGetSelectedPaths(pgoi, adp);
  ASSERT_EQ(adp.Count(), 1);
  ASSERT_EQ(adp[0].GetElementCount(), 1);
  EXPECT_STREQ(adp[0].dp_adpeElements[0].dpe_strCodeName.ConstData(), "mto_iCount");
  // The array grows by the selection and keeps what it held.
  pmtc->SelectNode(mttChild(pmtc, ptgnRoot, "Mode"));
  pmtc->SelectNode(mttChild(pmtc, ptgnRoot, "Speed"));
  guiMetaTreeGetSelectedPaths(pgoi, adp);
  ASSERT_EQ(adp.Count(), 3);
  EXPECT_STREQ(adp[1].dp_adpeElements[0].dpe_strCodeName.ConstData(), "mto_eMode");
  EXPECT_STREQ(adp[2].dp_adpeElements[0].dpe_strCodeName.ConstData(), "mto_fSpeed");
  EXPECT_TRUE(adp[2].GetRoot() == &mct_src);
}

TEST_F(MetaTreeControlTest, AModifierFillsAndCountsTheRowsOfItsTypeWhileModifiersAreOn) {
  CMetaTreeModifier mtm;
  mtm.mtm_ulTypeKind = DTT_STRUCT;
  mtm.mtm_idTypeName = IDENT("CMtTestPair");
  mtm.mtm_pFillRow = [](const CMetaTreeRowContext &mtrc) -> BOOL {
    mtrc.mtrc_pmtc->SetTextValue(mtrc.mtrc_ptgn, IDENT("Column meta name"), "Custom pair", IDENT());
    return TRUE;
  };
  // -1 counts as no children.
  mtm.mtm_pCountChildren = [](const CMetaTreeRowContext &, INDEX *pct) -> BOOL {
    *pct = -1;
    return TRUE;
  };
  // An entry of another type comes first: it must not be taken for the pair.
  CMetaTreeModifier mtmOther = mtm;
  mtmOther.mtm_idTypeName = IDENT("CMtTestItem");
  mtmOther.mtm_pFillRow = [](const CMetaTreeRowContext &mtrc) -> BOOL {
    mtrc.mtrc_pmtc->SetTextValue(mtrc.mtrc_ptgn, IDENT("Column meta name"), "Wrong entry", IDENT());
    return TRUE;
  };
  edGetMetaTreeModifiers().Push(mtmOther);
  edGetMetaTreeModifiers().Push(mtm);
  struct Case {
    BOOL bModifiers;
    const char *strName;
    BOOL bExpandable;
  };
  const Case acase[] = {{TRUE, "Custom pair", FALSE}, {FALSE, "Pair", TRUE}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    SetCodeNames(FALSE, c.bModifiers);
    CMetaTreeControl *pmtc = BuiltTree();
    CTreeGridNode *ptgnPair = mttChild(pmtc, Root(pmtc), c.strName);
    ASSERT_NE(ptgnPair, nullptr);
    EXPECT_EQ((ptgnPair->tgn_ulFlags & TGNF_EXPANDABLE) != 0, c.bExpandable != FALSE);
    EXPECT_EQ(pmtc->GetRowData(ptgnPair)->mtnd_ctChildren, c.bExpandable ? 2 : 0);
    EXPECT_FALSE(pmtc->UpdateFromData());
    guiDestroyObject(CGuiObject::GetInterface(pmtc));
    ASSERT_TRUE(StepUntilIdle());
  }
  edGetMetaTreeModifiers().Clear();
}

// A tree 302 wide: a one-pixel border each side leaves a client of 300. Each column takes its ratio of the
// client (0.6, 0.4 and 0.5 for name, value and type), so they start at 0, 180 and 300 and the type column
// lies beyond the client, 450 wide in all; a cell starts 4 into its column.
TEST_F(MetaTreeControlTest, TheNameValueAndTypeColumnsTakeSixFourAndFiveTenthsOfTheWidth) {
  CMetaTreeControl *pmtc = MakeTree(&mct_src, Box2l{0, 0, 302, 400});
  ASSERT_TRUE(StepUntilIdle());
  PaintAll();
  SaveImage();
  ASSERT_EQ(guiGetClientBox(pmtc).GetWidth(), 300);
  EXPECT_EQ(pmtc->GetColumnIndex(IDENT("Column meta name")), 0);
  EXPECT_EQ(pmtc->GetColumnIndex(IDENT("Column meta value")), 1);
  EXPECT_EQ(pmtc->GetColumnIndex(IDENT("Column meta type")), 2);
  CTreeGridNode *ptgnCount = mttChild(pmtc, Root(pmtc), "Count");
  ASSERT_NE(ptgnCount, nullptr);
  EXPECT_EQ(ptgnCount->GetValue(1)->tgv_slPosX, 184);
  EXPECT_EQ(ptgnCount->GetValue(2)->tgv_slPosX, 304);
  EXPECT_EQ(guiGetLogicalSize(pmtc).x, 450);
  // The value's editor lies in its cell, on the row.
  CBaseControl *pbc = ptgnCount->GetValue(1)->GetCellControl();
  ASSERT_NE(pbc, nullptr);
  const Box2l box = guiGetAbsoluteBox(pbc);
  EXPECT_EQ(box.x0, 184);
  EXPECT_EQ(box.y0, ptgnCount->tgn_slTop);
  EXPECT_EQ(box.y1, ptgnCount->tgn_slBottom);
}

TEST_F(MetaTreeControlTest, AMemberFlaggedSoShowsItsOwnersNameAndATopMemberKeepsItsOwn) {
  CMtTestRouting r;
  CMtTestSource src;
  src.Add(&r);
  CMetaTreeControl *pmtc = MakeTree(&src);
  ASSERT_TRUE(StepUntilIdle());
  CTreeGridNode *ptgnRoot = Root(pmtc);
  // One level under the object there is no owner element to name.
  EXPECT_NE(mttChild(pmtc, ptgnRoot, "Owned"), nullptr);
  CTreeGridNode *ptgnHolder = mttChild(pmtc, ptgnRoot, "Holder");
  ASSERT_NE(ptgnHolder, nullptr);
  if (!ptgnHolder->IsExpanded()) pmtc->ExpandNode(ptgnHolder);
  EXPECT_EQ(mttChildNames(pmtc, ptgnHolder), "Holder");
  EXPECT_EQ(mttCell(pmtc, ptgnHolder->FirstChild(), 2), "INDEX");
}

TEST_F(MetaTreeControlTest, AChainThatOpensByItselfStopsAtTheDepthLimitWithAnError) {
  // 100 links: each opens to its object, whose member opens to the next, two levels a link.
  std::vector<CMtTestChain> achain(100);
  for (size_t i = 0; i + 1 < achain.size(); i++) achain[i].mtc_pNext = &achain[i + 1];
  CMtTestSource src;
  src.Add(&achain[0]);
  CLogWatch lw;
  CMetaTreeControl *pmtc = MakeTree(&src);
  ASSERT_TRUE(StepUntilIdle());
  INDEX ctDepth = 0;
  CTreeGridNode *ptgnDeepest = Root(pmtc);
  while (ptgnDeepest != nullptr && ptgnDeepest->FirstChild() != nullptr) {
    ptgnDeepest = ptgnDeepest->FirstChild();
    ctDepth++;
  }
  // The root row has no elements: its deepest descendant has 128.
  EXPECT_EQ(ctDepth, 128);
  EXPECT_EQ(pmtc->GetRowData(ptgnDeepest)->mtnd_pdpPath->GetElementCount(), 128);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Property rows deeper than 128 levels are not shown.\n"), 1);
  EXPECT_FALSE(pmtc->UpdateFromData());
}

TEST_F(MetaTreeControlTest, RowsWhoseValuesDisappearedAreDroppedWithTheirSavedStateAtTheNextPass) {
  CMetaTreeControl *pmtc = BuiltTree();
  CTreeGridNode *ptgnItems = mttChild(pmtc, Root(pmtc), "Items [3]");
  pmtc->ExpandNode(ptgnItems);
  pmtc->ExpandNode(mttChild(pmtc, ptgnItems, "[2]"));
  pmtc->SelectNode(mttChild(pmtc, ptgnItems, "[2]"));
  pmtc->SelectNode(mttChild(pmtc, ptgnItems, "[0]"));
  pmtc->SetFocusedNode(mttChild(pmtc, ptgnItems, "[2]"));
  // The last element goes, unannounced: the shape check notices and the rows of [2] are not made again.
  mct_o.mto_aItems.Delete(2);
  EXPECT_TRUE(pmtc->UpdateFromData());
  ptgnItems = mttChild(pmtc, Root(pmtc), "Items [2]");
  ASSERT_NE(ptgnItems, nullptr);
  EXPECT_TRUE(ptgnItems->IsExpanded());
  EXPECT_EQ(mttChildNames(pmtc, ptgnItems), "[0], [1]");
  ASSERT_EQ(pmtc->tgc_atgnSelection.Count(), 1);
  EXPECT_EQ(pmtc->tgc_atgnSelection[0], mttChild(pmtc, ptgnItems, "[0]"));
  // The focus had no row to come back to: it stays on the first root.
  EXPECT_EQ(pmtc->tgc_ptgnFocused, Root(pmtc));
  EXPECT_FALSE(pmtc->UpdateFromData());
}
