// The graph holder row and the graph director with its dialog: what the row shows for each kind of holder,
// the opening protocol of the dialog by modifiers, the director's list and panes, and its data sources.

#include "gui/valuecontrols/GraphControl.h"
#include "gui/valuecontrols/GraphDirector.h"
#include "gui/valuecontrols/GraphHolderControl.h"

#include "engine/model/LinearGraph.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/controls/ListControl.h"
#include "gui/core/EngineGui.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/tests/ValueControlsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks the graph holder row and the graph director against graphs that each test places in the
// members of vct_go. Controls reach those graphs through data paths, so a test sets the member,
// hands over a path or calls UpdateFromData, and then looks at the child controls and at the
// resolved pointers. Dialogs, list and icons are found by their identifiers, which makes those
// strings part of what is tested. Where a test reads boxes on the screen, it first steps the GUI
// until idle so that the layout is done.
class GraphHolderAndDirectorTest : public CValueControlTest {
protected:
  void SetUp() override {
    CValueControlTest::SetUp();
    StartGui(320, 240);
  }
  // EXPECT_NE records a failure without leaving the function, hence the explicit return before the
  // pointer is used. Callers follow with ASSERT_NE, which does end the test.
  CGraphHolderControl *MakeHolder() {
    CBaseControl *pbc = MakeControl("Control.GraphHolder", Box2l{10, 10, 210, 30}, "Holder");
    EXPECT_NE(pbc, nullptr);
    if (pbc == nullptr) return nullptr;
    pbc->SetDataPath(PathTo("go_ghHolder"), "");
    return static_cast<CGraphHolderControl *>(pbc);
  }
  static CBaseControl *Child(CGuiNode *pgn, const char *strIdent) {
    // Nested and hidden nodes are searched too, so a null result means that the row did not build
    // the child, not that it merely hid it.
    return static_cast<CBaseControl *>(guiFindChild(pgn, IDENT(strIdent), GFC_RECURSIVE | GFC_HIDDEN));
  }
  // What a control's path leads to.
  static void *Target(CBaseControl *pbc) { return pbc->GetDataPath()->Resolve(0).mp_pObject; }
  // The open graph dialogs.
  static INDEX CountDialogs() {
    // Only the direct children of the root are looked at. Dialogs opened side by side share one
    // identifier, so each match adds one to the count.
    CStaticStackArray<CGuiNode *> apgn;
    guiGetChildren(guiGetRootNode(), apgn);
    INDEX ct = 0;
    for (CGuiNode *pgn : apgn) ct += guiGetNodeIdent(pgn) == IDENT("Graph dialog identifier") ? 1 : 0;
    return ct;
  }
  static CGraphDirectorControl *Director() {
    // The lookup goes by the shared identifier and cannot tell two open dialogs apart. A test that
    // opens a second one has to keep the pointer it got while there was only one.
    CDialog *pdlg = guiFindDialog(IDENT("Graph dialog identifier"), TRUE, FALSE);
    if (pdlg == nullptr) return nullptr;
    return static_cast<CGraphDirectorControl *>(pdlg->GetControl(IDENT("Graph director control identifier"), TRUE, TRUE));
  }
  static INDEX ListRows(CGraphDirectorControl *pgdc) {
    CListControl *plc = static_cast<CListControl *>(pgdc->GetChild("List control in graph director control"));
    CStaticStackArray<CListControlItem *> aplci;
    plc->GetAllItems(aplci);
    return aplci.Count();
  }
};

TEST_F(GraphHolderAndDirectorTest, AHolderWithoutAGraphEditsItsValue) {
  CGraphHolderControl *pghc = MakeHolder();
  ASSERT_NE(pghc, nullptr);
  EXPECT_TRUE(pghc->UpdateFromData());
  EXPECT_EQ(pghc->ghc_gtihType, GTIH_VALUE);
  CBaseControl *pbcText = Child(pghc, "Text box control in graph Holder");
  ASSERT_NE(pbcText, nullptr);
  // Comparing addresses proves that the text box edits the holder's own field; an equal number
  // could also come from a copy.
  EXPECT_EQ(Target(pbcText), &vct_go.go_ghHolder.gh_fValue);
  EXPECT_EQ(Child(pghc, "Icon for standard graph in graph Holder"), nullptr);
  EXPECT_EQ(Child(pghc, "Icon for graph which can editing first control point in meta tree"), nullptr);
  EXPECT_EQ(Child(pghc, "Label control in graph Holder"), nullptr);
}

TEST_F(GraphHolderAndDirectorTest, TheHolderBlocksItsOwnCaption) {
  CGraphHolderControl *pghc = MakeHolder();
  ASSERT_NE(pghc, nullptr);
  // The augment belongs to the holder node itself. The row shows its content through child
  // controls, and the caption state is blocked on the parent.
  IBlockerAugment *piba = guiFindBlockerAugment(pghc);
  ASSERT_NE(piba, nullptr);
  EXPECT_TRUE(piba->IsBlocked(IDENT("NodeState.ForbidenCaption")));
}

TEST_F(GraphHolderAndDirectorTest, TheRowFollowsTheKindOfGraph) {
  CGraphHolderControl *pghc = MakeHolder();
  ASSERT_NE(pghc, nullptr);
  CValueGraph *pvg = memNew<CValueGraph>(0.25f);
  // The stretch is given a value other than 1 so that its effect on the single value can be seen:
  // 0.25 · 4 = 1, the number expected below once the row has updated.
  pvg->gr_fStretchY = 4.0f;
  vct_go.go_ghHolder.gh_pgrGraph = pvg;
  EXPECT_TRUE(pghc->UpdateFromData());
  EXPECT_EQ(pghc->ghc_gtihType, GTIH_SINGLE_VALUE_GRAPH);
  CBaseControl *pbcText = Child(pghc, "Text box control in graph Holder");
  ASSERT_NE(pbcText, nullptr);
  // The text box has moved from the holder's plain value to the field inside the graph, so an edit
  // in the row now changes the graph.
  EXPECT_EQ(Target(pbcText), &pvg->gr_fSingleValue);
  EXPECT_EQ(pvg->gr_fSingleValue, 1.0f);
  EXPECT_NE(Child(pghc, "Icon for graph which can editing first control point in meta tree"), nullptr);
  // The same kind again rebuilds nothing.
  EXPECT_TRUE(pghc->UpdateFromData());
  // The same pointer as before the second update shows that the child was kept. A rebuilt row
  // would normally have a new text box.
  EXPECT_EQ(Child(pghc, "Text box control in graph Holder"), pbcText);
  // Another kind of graph: its name and the standard icon, no text box.
  memDeleteObject(pvg);
  // The old graph has just been deleted, so the holder gets its new one before anything updates
  // from it again.
  vct_go.go_ghHolder.gh_pgrGraph = memNew<CLinearGraph>();
  EXPECT_TRUE(pghc->UpdateFromData());
  EXPECT_EQ(pghc->ghc_gtihType, GTIH_OTHER_GRAPH);
  CBaseControl *pbcLabel = Child(pghc, "Label control in graph Holder");
  ASSERT_NE(pbcLabel, nullptr);
  EXPECT_EQ(pbcLabel->GetCaption(), CString("Linear"));
  EXPECT_NE(Child(pghc, "Icon for standard graph in graph Holder"), nullptr);
  EXPECT_EQ(Child(pghc, "Text box control in graph Holder"), nullptr);
}

TEST_F(GraphHolderAndDirectorTest, ModifiersChooseTheDialogAndAGraphIsListedOnce) {
  // Two graphs of different kinds stand ready in the owner, which frees both in its destructor;
  // the test deletes neither.
  vct_go.go_pgrFirst = memNew<CLinearGraph>();
  vct_go.go_pgrSecond = memNew<CValueGraph>(0.5f);
  // The holder's icon opens the first dialog on the holder's graph.
  vct_go.go_ghHolder.gh_pgrGraph = memNew<CLinearGraph>();
  CGraphHolderControl *pghc = MakeHolder();
  ASSERT_NE(pghc, nullptr);
  pghc->UpdateFromData();
  CBaseControl *pbcIcon = Child(pghc, "Icon for standard graph in graph Holder");
  ASSERT_NE(pbcIcon, nullptr);
  // Executing the icon stands for a click on it. No modifier is held and no dialog is open yet, so
  // one is created.
  pbcIcon->Execute();
  ASSERT_EQ(CountDialogs(), 1);
  CGraphDirectorControl *pgdc = Director();
  ASSERT_NE(pgdc, nullptr);
  EXPECT_EQ(pgdc->GetGraphControl()->GetGraph(0), vct_go.go_ghHolder.gh_pgrGraph);
  // Plain: the open dialog shows the new graph alone.
  EXPECT_TRUE(guiOpenGraphDialog(PathTo("go_pgrFirst")));
  EXPECT_EQ(CountDialogs(), 1);
  // ASSERT rather than EXPECT, because the next line reads graph 0. The holder's graph shown
  // before has to be gone, not moved to a second place.
  ASSERT_EQ(pgdc->GetGraphControl()->gc_adpGraphs.Count(), 1);
  EXPECT_EQ(pgdc->GetGraphControl()->GetGraph(0), vct_go.go_pgrFirst);
  EXPECT_EQ(ListRows(pgdc), 1);
  // Shift adds, and adding a shown graph again changes nothing.
  InjectKey(SCAN_SHIFT, TRUE);
  // The modifier is not an argument of the call, so the key has to stay down across both calls and
  // be released before the next case.
  guiOpenGraphDialog(PathTo("go_pgrSecond"));
  guiOpenGraphDialog(PathTo("go_pgrSecond"));
  InjectKey(SCAN_SHIFT, FALSE);
  EXPECT_EQ(pgdc->GetGraphControl()->gc_adpGraphs.Count(), 2);
  EXPECT_EQ(ListRows(pgdc), 2);
  // Ctrl opens another.
  InjectKey(SCAN_CTRL, TRUE);
  // This graph is already shown in the first dialog. With Ctrl that does not matter, since the new
  // dialog has a list of its own.
  guiOpenGraphDialog(PathTo("go_pgrSecond"));
  InjectKey(SCAN_CTRL, FALSE);
  EXPECT_EQ(CountDialogs(), 2);
  // The pointer still means the first dialog, whose two graphs must be untouched by the opening of
  // the second.
  EXPECT_EQ(pgdc->GetGraphControl()->gc_adpGraphs.Count(), 2);
}

TEST_F(GraphHolderAndDirectorTest, WithoutAdvancedOptionsTheGraphTakesTheWholeDirector) {
  CBaseControl *pbc = MakeControl("Control.GraphDirector", Box2l{0, 0, 300, 150}, "Director");
  ASSERT_NE(pbc, nullptr);
  CGraphDirectorControl *pgdc = static_cast<CGraphDirectorControl *>(pbc);
  // The panes get their boxes during the idle passes, so heights read before this would not be
  // those of the finished layout.
  ASSERT_TRUE(StepUntilIdle());
  CGraphControl *pgc = pgdc->GetGraphControl();
  ASSERT_NE(pgc, nullptr);
  CBaseControl *pbcList = pgdc->GetChild("List control in graph director control");
  ASSERT_NE(pbcList, nullptr);
  // Two thirds for the graph: 150 · 0.67 = 100.5 -> 100 rows.
  EXPECT_EQ(guiGetAbsoluteBox(pgc).GetHeight(), 100);
  EXPECT_FALSE(guiIsNodeHidden(pbcList));
  pgdc->ToggleAdvancedOptions();
  ASSERT_TRUE(StepUntilIdle());
  // With the list hidden the graph gets all 150 rows of the director instead of 100.
  EXPECT_EQ(guiGetAbsoluteBox(pgc).GetHeight(), 150);
  EXPECT_TRUE(guiIsNodeHidden(pbcList));
  pgdc->ToggleAdvancedOptions();
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_FALSE(guiIsNodeHidden(pbcList));
  // Inside a director the graph's menu offers the advanced options first, checked while they show.
  InjectMouseButton(150, 50, HMB_RIGHT, TRUE);
  InjectMouseButton(150, 50, HMB_RIGHT, FALSE);
  IMenuPanel *pimp = guiGetTopMenu();
  ASSERT_NE(pimp, nullptr);
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  // The count is asserted before entry 0 is used, as the array would otherwise be read past its
  // end when the menu is empty.
  ASSERT_EQ(apgn.Count(), 3);
  EXPECT_EQ(guiGetNodeCaption(apgn[0]), CString("&Advanced options"));
  IGuiNode *pin = guiGetNodeInterface(apgn[0]);
  // The static_cast below is only valid if the entry really has the check interface, so a wrong
  // type must end the test here.
  ASSERT_TRUE(guiIsOfClass(pin, IMenuCheck::mdGetStaticType()));
  IMenuCheck *pimc = static_cast<IMenuCheck *>(pin);
  EXPECT_TRUE(pimc->IsChecked());
  PressKeys({0x01});
}

TEST_F(GraphHolderAndDirectorTest, TheSourcesOfferTheCurrentGraphAndTheSelectedPoints) {
  CBaseControl *pbc = MakeControl("Control.GraphDirector", Box2l{0, 0, 300, 150}, "Director");
  ASSERT_NE(pbc, nullptr);
  CGraphDirectorControl *pgdc = static_cast<CGraphDirectorControl *>(pbc);
  // With no graph added, index 0 gives a null pointer, which is how the source says that there is
  // no current graph.
  EXPECT_EQ(pgdc->gdc_sgdsGraphs.GetObject(0).mp_pObject, nullptr);
  CLinearGraph *plg = memNew<CLinearGraph>();
  plg->AddControlPoint(1.0f, 1.0f, -1);
  vct_go.go_pgrFirst = plg;
  ASSERT_TRUE(pgdc->AddGraph(PathTo("go_pgrFirst")));
  // The second call gets an equal path built anew, so the refusal depends on what the path leads
  // to and not on the path object itself.
  EXPECT_FALSE(pgdc->AddGraph(PathTo("go_pgrFirst")));
  EXPECT_EQ(pgdc->gdc_sgdsGraphs.GetObject(0).mp_pObject, plg);
  EXPECT_EQ(pgdc->gdc_sgdsGraphs.GetObject(0).mp_pdtDataType, CLinearGraph::mdGetStaticType());
  EXPECT_EQ(pgdc->gdc_scpdsPoints.GetObjectCount(), 0);
  // Selecting in the graph control is enough: the points source has no separate update call, and
  // its count goes from 0 to 1.
  pgdc->GetGraphControl()->SelectControlPoint(1);
  ASSERT_EQ(pgdc->gdc_scpdsPoints.GetObjectCount(), 1);
  EXPECT_EQ(pgdc->gdc_scpdsPoints.GetObject(0).mp_pObject, &plg->lg_acpControlPoints[1]);
  // One point is selected, so index 1 is one past the end and has to give null.
  EXPECT_EQ(pgdc->gdc_scpdsPoints.GetObject(1).mp_pObject, nullptr);
  EXPECT_TRUE(pgdc->ClearGraphs());
  EXPECT_EQ(pgdc->gdc_scpdsPoints.GetObjectCount(), 0);
  EXPECT_EQ(pgdc->gdc_sgdsGraphs.GetObject(0).mp_pObject, nullptr);
}

TEST_F(GraphHolderAndDirectorTest, AGraphWhoseSourceDiesIsNoLongerShown) {
  CBaseControl *pbc = MakeControl("Control.GraphDirector", Box2l{0, 0, 300, 150}, "Director");
  ASSERT_NE(pbc, nullptr);
  CGraphDirectorControl *pgdc = static_cast<CGraphDirectorControl *>(pbc);
  vct_go.go_pgrFirst = memNew<CLinearGraph>();
  {
    // The source lives only to the end of this block, while vct_go and its graph live on. What is
    // tested is therefore a path whose root is gone, not a deleted graph.
    COwnerSource osShortLived;
    osShortLived.os_pgo = &vct_go;
    CDataPath dp;
    ASSERT_TRUE(CDataPath(&osShortLived).AppendMember(dp, "go_pgrFirst"));
    ASSERT_TRUE(pgdc->AddGraph(dp));
    EXPECT_EQ(pgdc->GetGraphControl()->GetGraph(0), vct_go.go_pgrFirst);
  }
  // The dialog's graph came from an editor that has closed: nothing of it is resolved, painted or edited.
  EXPECT_EQ(pgdc->GetGraphControl()->GetGraph(0), nullptr);
  // The dead path keeps its place in the array. The count alone does not say that there is a
  // graph, so users of GetGraph have to check for null.
  EXPECT_EQ(pgdc->GetGraphControl()->gc_adpGraphs.Count(), 1);
  EXPECT_TRUE(pgdc->GetGraphControl()->OnIdle());
  PaintAll();
  EXPECT_FALSE(pgdc->GetGraphControl()->SelectAll());
}

} // namespace
