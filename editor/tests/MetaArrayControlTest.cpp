// The meta array control bound to array and container members of test owners: which buttons it shows and
// where, adding to each kind of array, the menu of classes a container offers, and, inside a meta tree,
// deleting and moving the selected elements; also which control the tree gives each reference row.

#include "editor/MetaArrayControl.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "editor/MetaPointerControl.h"
#include "editor/MetaResourceControl.h"
#include "editor/MetaTreeControl.h"
#include "editor/tests/MetaControlsTestSupport.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Identifiers the array control gives its buttons; lookups go by this exact text.
const char *const DELETE_BUTTON = "@@ Meta array control delete button @@";
const char *const UP_BUTTON = "@@ Meta array control move up button @@";
const char *const DOWN_BUTTON = "@@ Meta array control move down button @@";
const char *const ADD_BUTTON = "@@ Meta array control add button @@";

class MetaArrayControlTest : public CMetaControlTest {
protected:
  // The button test changes the global preferences, so fresh ones are put back before the base
  // class stops the GUI.
  void TearDown() override {
    guiSetGuiPreferences(static_cast<CGuiPreferences *>(guiCreateGuiPreferences()));
    CMetaControlTest::TearDown();
  }
  // Creation can fail, and a null pointer stays null through the cast, so callers assert the
  // result before using it.
  CMetaArrayControl *Make(const char *strMember) {
    return static_cast<CMetaArrayControl *>(MakeBound("Control.MetaArray", strMember));
  }
  // The buttons present, right to left, with their left and right edges in the control.
  static std::string Buttons(CMetaArrayControl *pmac) {
    EXPECT_TRUE(guiGetRootNode() != nullptr);
    std::string str;
    // This order is also the order from the right end, so the positions in the string fall from
    // left to right. A missing button is skipped and leaves no gap in the text.
    for (const char *strIdent : {DELETE_BUTTON, UP_BUTTON, DOWN_BUTTON, ADD_BUTTON}) {
      CBaseControl *pbc = guiFindControl(pmac, IDENT(strIdent), TRUE, TRUE);
      if (pbc == nullptr) continue;
      const Box2l box = guiGetAbsoluteBox(pbc);
      const std::string strName = strIdent == DELETE_BUTTON ? "delete" : strIdent == UP_BUTTON ? "up"
                                : strIdent == DOWN_BUTTON   ? "down"
                                                            : "add";
      str += (str.empty() ? "" : " ") + strName + "@" + std::to_string(box.x0) + "-" + std::to_string(box.x1);
    }
    return str;
  }
};

TEST_F(MetaArrayControlTest, TheMemberFlagsChooseTheButtonsPlacedFromTheRightEnd) {
  struct Case {
    const char *strMember;
    bool bShowAll;
    const char *strButtons; // the control is 160 pixels wide: button k spans 148 - 11k to 160 - 11k
  };
  // eo_aiStack is registered with SMF_RESIZE alone and gets delete and add; eo_aiStatic also has
  // SMF_REARRANGE and gets all four, as does any array when gp_bForceMDCodeNames is set. Here k
  // counts only the buttons present: add is k = 1 in the first case, 148 - 11 = 137 to 149, and k
  // = 3 in the others, 115 to 127. Buttons are 12 wide at a step of 11, so neighbours share one
  // pixel.
  const Case acs[] = {
      {"eo_aiStack", false, "delete@148-160 add@137-149"},
      {"eo_aiStack", true, "delete@148-160 up@137-149 down@126-138 add@115-127"},
      {"eo_aiStatic", false, "delete@148-160 up@137-149 down@126-138 add@115-127"},
  };
  for (const Case &c : acs) {
    // The preferences are in place before the control is made, so its buttons are chosen under
    // this case's setting.
    CGuiPreferences *pgp = static_cast<CGuiPreferences *>(guiCreateGuiPreferences());
    pgp->gp_bForceMDCodeNames = c.bShowAll;
    guiSetGuiPreferences(pgp);
    CMetaArrayControl *pmac = Make(c.strMember);
    ASSERT_NE(pmac, nullptr);
    // The buttons and their boxes are read only after the GUI has settled.
    EXPECT_TRUE(StepUntilIdle());
    EXPECT_EQ(Buttons(pmac), c.strButtons) << c.strMember;
    // MakeBound uses one identifier and one rectangle for all controls, so this one goes before
    // the next case makes its own.
    guiDestroyNode(pmac);
  }
}

TEST_F(MetaArrayControlTest, AddAppendsADefaultElementToEachKindOfArray) {
  mct_aeo[0].eo_aiStack.Push(4);
  mct_aeo[0].eo_aiStack.Push(5);
  // A removed element leaves its old value in the storage that the next push reuses.
  mct_aeo[0].eo_aiStack.Delete(1);
  mct_aeo[0].eo_aiStatic.New(2);
  mct_aeo[0].eo_aiStatic[0] = 8;
  mct_aeo[0].eo_aiStatic[1] = 9;
  CMetaArrayControl *pmacStack = Make("eo_aiStack");
  CMetaArrayControl *pmacStatic = Make("eo_aiStatic");
  ASSERT_NE(pmacStatic, nullptr);
  pmacStack->AddElement();
  pmacStatic->AddElement();
  ASSERT_EQ(mct_aeo[0].eo_aiStack.Count(), 2);
  EXPECT_EQ(mct_aeo[0].eo_aiStack[0], 4);
  // Must be 0 and not the 5 still lying in the reused slot: adding has to reset the element, not
  // just raise the count.
  EXPECT_EQ(mct_aeo[0].eo_aiStack[1], 0);
  ASSERT_EQ(mct_aeo[0].eo_aiStatic.Count(), 3);
  EXPECT_EQ(mct_aeo[0].eo_aiStatic[0], 8);
  EXPECT_EQ(mct_aeo[0].eo_aiStatic[1], 9);
  EXPECT_EQ(mct_aeo[0].eo_aiStatic[2], 0);
  // The owner's post-change operation counts one announcement for each AddElement. The direct
  // pushes and writes above do not pass through it.
  EXPECT_EQ(mct_aeo[0].eo_ctAnnounced, 2);
}

TEST_F(MetaArrayControlTest, OneConcreteClassIsAppendedAtOnceAndTwoOpenTheMenu) {
  // The circles' container names the circle as the class to create: one concrete class.
  CMetaArrayControl *pmacCircles = Make("eo_cshCircles");
  ASSERT_NE(pmacCircles, nullptr);
  // The "BaseClass" hint set in the fixture's SetUp narrows the choice to CEmCircle, although the
  // container may hold any shape.
  pmacCircles->AddElement();
  ASSERT_EQ(mct_aeo[0].eo_cshCircles.Count(), 1);
  EXPECT_EQ(mct_aeo[0].eo_cshCircles[0]->mdGetDataType(), CEmCircle::mdGetStaticType());
  EXPECT_EQ(guiGetTopMenu(), nullptr);
  // Shapes come in two concrete classes: the menu lists them and an item appends one.
  CMetaArrayControl *pmacShapes = Make("eo_cshShapes");
  ASSERT_NE(pmacShapes, nullptr);
  pmacShapes->AddElement();
  // Opening the menu appends nothing; the element comes with the message that a chosen item sends.
  EXPECT_EQ(mct_aeo[0].eo_cshShapes.Count(), 0);
  // The circle appears under its display name and the square, which has none, under its class
  // name. The abstract CEmShape is not offered.
  EXPECT_EQ(TopMenuCaptions(), "Round shape|CEmSquare");
  // The argument is the class name, not the caption. The result is 1 for the misuses below as
  // well, so only the counts tell whether something was appended.
  EXPECT_EQ(SendWithText(pmacShapes, "Message.CreateResource", "CEmSquare"), 1);
  ASSERT_EQ(mct_aeo[0].eo_cshShapes.Count(), 1);
  EXPECT_EQ(mct_aeo[0].eo_cshShapes[0]->mdGetDataType(), CEmSquare::mdGetStaticType());
  // Misuse appends nothing: no name, an unrelated class, a value that is no container.
  EXPECT_EQ(SendWithText(pmacShapes, "Message.CreateResource", ""), 1);
  // CEmLamp can be created but derives from CObject, not from CEmShape, so it may not enter this
  // container.
  EXPECT_EQ(SendWithText(pmacShapes, "Message.CreateResource", "CEmLamp"), 1);
  CMetaArrayControl *pmacStack = Make("eo_aiStack");
  EXPECT_EQ(SendWithText(pmacStack, "Message.CreateResource", "CEmSquare"), 1);
  EXPECT_EQ(mct_aeo[0].eo_cshShapes.Count(), 1);
  EXPECT_EQ(mct_aeo[0].eo_aiStack.Count(), 0);
}

TEST_F(MetaArrayControlTest, DeletingAndMovingOutsideAMetaTreeWarnAndChangeNothing) {
  mct_aeo[0].eo_aiStatic.New(2);
  mct_aeo[0].eo_aiStatic[0] = 1;
  mct_aeo[0].eo_aiStatic[1] = 2;
  CMetaArrayControl *pmac = Make("eo_aiStatic");
  ASSERT_NE(pmac, nullptr);
  for (const char *strButton : {DELETE_BUTTON, UP_BUTTON, DOWN_BUTTON}) {
    // A new mark for each button keeps the warning of the previous one from satisfying this check.
    MarkLog();
    CBaseControl *pbc = guiFindControl(pmac, IDENT(strButton), TRUE, TRUE);
    ASSERT_NE(pbc, nullptr);
    pbc->Execute();
    EXPECT_TRUE(Logged(CMT_WARNING, "Meta array control must be parented to meta tree control")) << strButton;
  }
  ASSERT_EQ(mct_aeo[0].eo_aiStatic.Count(), 2);
  EXPECT_EQ(mct_aeo[0].eo_aiStatic[0], 1);
  // No announcement either: the refusal comes before any change is begun.
  EXPECT_EQ(mct_aeo[0].eo_ctAnnounced, 0);
}

// The same control as the meta tree makes it, in the value cell of a member's row, with the rows of the
// member's elements below it.
class MetaArrayInTreeTest : public MetaArrayControlTest {
protected:
  // Builds the tree over the whole source. Tests fill the arrays first, so that the rows made here
  // match the elements.
  void MakeTree() {
    CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT("Control.MetaTree"),
                                         CGNodeRect(Box2l{0, 0, 256, 128}), IDENT("Tree under test"));
    ASSERT_NE(pbc, nullptr);
    mat_pmtc = static_cast<CMetaTreeControl *>(pbc);
    // The path has no member, so the root row stands for the owner and the owner's members are its
    // children.
    mat_pmtc->SetDataPath(CDataPath(&mct_es), "");
    EXPECT_TRUE(StepUntilIdle());
  }
  // The member's row, expanded; null when the tree has none.
  CTreeGridNode *MemberRow(const char *strMember) {
    CTreeGridNode *ptgnRoot = tgnFirstOf(mat_pmtc->tgc_lhRoots);
    if (ptgnRoot == nullptr) return nullptr;
    CStaticStackArray<CTreeGridNode *> aptgn;
    mat_pmtc->GetChildNodes(ptgnRoot, aptgn);
    for (CTreeGridNode *ptgn : aptgn) {
      CMetaTreeNodeData *pmtnd = mat_pmtc->GetRowData(ptgn);
      // Rows without data or with an empty path are passed over; the line below takes element
      // count - 1 and needs at least one element.
      if (pmtnd == nullptr || pmtnd->mtnd_pdpPath->GetElementCount() == 0) continue;
      const CDataPath &dp = *pmtnd->mtnd_pdpPath;
      if (dp.dp_adpeElements[dp.GetElementCount() - 1].dpe_strCodeName != CString(strMember)) continue;
      // Expanding creates the element rows that Rows returns for this node.
      mat_pmtc->ExpandNode(ptgn);
      return ptgn;
    }
    return nullptr;
  }
  // Returns the direct children in tree order, so for an array's row the position in the result is
  // the element index.
  std::vector<CTreeGridNode *> Rows(CTreeGridNode *ptgn) {
    CStaticStackArray<CTreeGridNode *> aptgn;
    mat_pmtc->GetChildNodes(ptgn, aptgn);
    return std::vector<CTreeGridNode *>(aptgn.begin(), aptgn.end());
  }
  // Searches all value columns of the row and returns the first array control found, or null when
  // the row has none.
  CMetaArrayControl *ArrayOf(CTreeGridNode *ptgn) {
    for (INDEX i = 0; i < ptgn->tgc_atgvValues.Count(); i++) {
      ITreeGridValue *ptgv = ptgn->GetValue(i);
      CBaseControl *pbc = ptgv != nullptr ? ptgv->GetCellControl() : nullptr;
      if (guiIsOfClass(pbc, CMetaArrayControl::mdGetStaticType()))
        return static_cast<CMetaArrayControl *>(pbc);
    }
    return nullptr;
  }
  // Runs the GUI until idle after the click, so the array, the rows and the selection can be read
  // straight afterwards.
  void Press(CMetaArrayControl *pmac, const char *strButton) {
    CBaseControl *pbc = guiFindControl(pmac, IDENT(strButton), TRUE, TRUE);
    ASSERT_NE(pbc, nullptr) << strButton;
    pbc->Execute();
    EXPECT_TRUE(StepUntilIdle());
  }
  // The last element index of each selected row's path, in selection order ("-" for a row of no element).
  std::string SelectedElements() {
    CStaticStackArray<CDataPath> adp;
    mat_pmtc->GetSelectedDataPaths(adp);
    std::string str;
    for (INDEX i = 0; i < adp.Count(); i++) {
      const INDEX ct = adp[i].GetElementCount();
      // A path that ends in a struct member names no element and becomes "-". Selecting elements 1
      // and 2 of an array gives "1 2".
      const BOOL bElement = ct > 0 && adp[i].dp_adpeElements[ct - 1].dpe_ulKind != DTT_STRUCT;
      str += (str.empty() ? "" : " ") +
             (bElement ? std::to_string(adp[i].dp_adpeElements[ct - 1].dpe_iElement) : "-");
    }
    return str;
  }
  // Copies the elements out, so an earlier result is not affected when the array is later changed.
  std::vector<INDEX> Statics() {
    return std::vector<INDEX>(mct_aeo[0].eo_aiStatic.sa_pElements,
                              mct_aeo[0].eo_aiStatic.sa_pElements + mct_aeo[0].eo_aiStatic.Count());
  }
  // Writes the array directly, without an announcement, so eo_ctAnnounced counts only what the
  // controls do.
  void SetStatics(std::vector<INDEX> ai) {
    mct_aeo[0].eo_aiStatic.Clear();
    mct_aeo[0].eo_aiStatic.New(INDEX(ai.size()));
    for (size_t i = 0; i < ai.size(); i++) mct_aeo[0].eo_aiStatic[INDEX(i)] = ai[i];
  }

  CMetaTreeControl *mat_pmtc = nullptr;
};

TEST_F(MetaArrayInTreeTest, SelectedElementsAreDeletedFromTheHighestIndexDownEachOnce) {
  SetStatics({10, 20, 30, 40});
  MakeTree();
  CTreeGridNode *ptgnArray = MemberRow("eo_aiStatic");
  ASSERT_NE(ptgnArray, nullptr);
  CMetaArrayControl *pmac = ArrayOf(ptgnArray);
  ASSERT_NE(pmac, nullptr);
  // Row pointers are taken before the press and not used after it, since deleting elements changes
  // the rows.
  const std::vector<CTreeGridNode *> aptgn = Rows(ptgnArray);
  ASSERT_EQ(aptgn.size(), 4u);
  // Selected in ascending order: deleting 1 first would shift 3 to 2 and delete the wrong one.
  mat_pmtc->SelectNode(aptgn[1]);
  mat_pmtc->SelectNode(aptgn[3]);
  Press(pmac, DELETE_BUTTON);
  // Index 3 goes first and leaves 10, 20, 30; then index 1 goes and leaves 10, 30.
  EXPECT_EQ(Statics(), (std::vector<INDEX>{10, 30}));
  EXPECT_EQ(mct_aeo[0].eo_ctAnnounced, 2);
}

TEST_F(MetaArrayInTreeTest, DeletedObjectsOfAnOwningContainerAreFreed) {
  CEmShape *apsh[3] = {memNew<CEmCircle>(), memNew<CEmSquare>(), memNew<CEmCircle>()};
  for (CEmShape *psh : apsh) mct_aeo[0].eo_cshShapes.Add(psh);
  // Taken after the three shapes exist, so the two deletions must bring the counter down by
  // exactly two.
  const INDEX ctAlive = CEmShape::es_ctAlive;
  MakeTree();
  CTreeGridNode *ptgnArray = MemberRow("eo_cshShapes");
  ASSERT_NE(ptgnArray, nullptr);
  const std::vector<CTreeGridNode *> aptgn = Rows(ptgnArray);
  ASSERT_EQ(aptgn.size(), 3u);
  mat_pmtc->SelectNode(aptgn[2]);
  mat_pmtc->SelectNode(aptgn[0]);
  Press(ArrayOf(ptgnArray), DELETE_BUTTON);
  ASSERT_EQ(mct_aeo[0].eo_cshShapes.Count(), 1);
  // The survivor is the original middle object, not a copy. The other two entries of apsh are
  // dangling by now.
  EXPECT_EQ(mct_aeo[0].eo_cshShapes[0], apsh[1]);
  EXPECT_EQ(CEmShape::es_ctAlive, ctAlive - 2);
}

TEST_F(MetaArrayInTreeTest, MovesTakeSelectedRunsAsBlocksAndTheSelectionFollows) {
  // aiSelect holds indices before the move, aiAfter the array's values after it, and strSelected
  // the indices selected after it.
  struct Case {
    const char *strButton;
    std::vector<INDEX> aiSelect;
    std::vector<INDEX> aiAfter;
    const char *strSelected;
  };
  // Moving {0, 1} down lifts 30 above the run, giving 30, 10, 20, 40 with 1 and 2 selected. Moving
  // {0, 1, 3} up leaves the run at the top where it is, while 40 changes places with 30 and its
  // selection goes from 3 to 2.
  const Case acs[] = {
      // The first element does not move up; it stays selected.
      {UP_BUTTON, {0}, {10, 20, 30, 40}, "0"},
      {UP_BUTTON, {2}, {10, 30, 20, 40}, "1"},
      // A selected run moves as one.
      {DOWN_BUTTON, {0, 1}, {30, 10, 20, 40}, "1 2"},
      {UP_BUTTON, {0, 1, 3}, {10, 20, 40, 30}, "0 1 2"},
      {DOWN_BUTTON, {3}, {10, 20, 30, 40}, "3"},
  };
  for (const Case &c : acs) {
    // Every case starts from the same values and a new tree, so neither moves nor selections carry
    // over.
    SetStatics({10, 20, 30, 40});
    MakeTree();
    CTreeGridNode *ptgnArray = MemberRow("eo_aiStatic");
    ASSERT_NE(ptgnArray, nullptr);
    const std::vector<CTreeGridNode *> aptgn = Rows(ptgnArray);
    ASSERT_EQ(aptgn.size(), 4u);
    for (INDEX i : c.aiSelect) mat_pmtc->SelectNode(aptgn[size_t(i)]);
    Press(ArrayOf(ptgnArray), c.strButton);
    EXPECT_EQ(Statics(), c.aiAfter) << c.strSelected;
    std::string strSelected = SelectedElements();
    // Sorting the characters makes the comparison independent of selection order: "2 1" and "1 2"
    // both become " 12". It relies on indices of one digit.
    std::sort(strSelected.begin(), strSelected.end());
    std::string strExpected = c.strSelected;
    std::sort(strExpected.begin(), strExpected.end());
    EXPECT_EQ(strSelected, strExpected);
    // The next case creates its tree under the same identifier, so this one has to go first.
    guiDestroyNode(mat_pmtc);
  }
}

TEST_F(MetaArrayInTreeTest, ARowThatIsNoElementOfTheArrayIsWarnedAboutAndLeftAlone) {
  SetStatics({10, 20});
  MakeTree();
  CTreeGridNode *ptgnArray = MemberRow("eo_aiStatic");
  ASSERT_NE(ptgnArray, nullptr);
  CTreeGridNode *ptgnPlain = MemberRow("eo_iPlain");
  ASSERT_NE(ptgnPlain, nullptr);
  // The selected row lies in the same tree but outside the array, while the button pressed is the
  // array's own.
  mat_pmtc->SelectNode(ptgnPlain);
  MarkLog();
  Press(ArrayOf(ptgnArray), DELETE_BUTTON);
  EXPECT_TRUE(Logged(CMT_WARNING, "Invalid member selected"));
  EXPECT_EQ(Statics(), (std::vector<INDEX>{10, 20}));
}

// The meta tree gives the rows of smart pointers, pointers and arrays the three controls, bound to the rows'
// members.
TEST_F(MetaArrayInTreeTest, TheTreeGivesEachReferenceAndArrayRowItsControl) {
  MakeTree();
  struct Case {
    const char *strMember;
    CDataType *pdtControl;
  };
  const Case acs[] = {
      {"eo_ptexFull", CMetaResourceControl::mdGetStaticType()},
      {"eo_pshShape", CMetaPointerControl::mdGetStaticType()},
      {"eo_cshShapes", CMetaArrayControl::mdGetStaticType()},
  };
  for (const Case &c : acs) {
    CTreeGridNode *ptgn = MemberRow(c.strMember);
    ASSERT_NE(ptgn, nullptr) << c.strMember;
    CBaseControl *pbc = nullptr;
    // Stops at the first column whose value has a control, so the check below concerns that one.
    for (INDEX i = 0; i < ptgn->tgc_atgvValues.Count() && pbc == nullptr; i++) {
      ITreeGridValue *ptgv = ptgn->GetValue(i);
      if (ptgv != nullptr) pbc = ptgv->GetCellControl();
    }
    ASSERT_NE(pbc, nullptr) << c.strMember;
    EXPECT_TRUE(guiIsOfClass(pbc, c.pdtControl)) << c.strMember;
    // The control must carry the same path that PathTo builds by hand from the source and the
    // member name.
    EXPECT_EQ(*pbc->GetDataPath(), PathTo(c.strMember)) << c.strMember;
  }
}

} // namespace
