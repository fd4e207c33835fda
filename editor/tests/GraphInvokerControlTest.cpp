// The graph invoker bound to a graph pointer of a test owner: what it builds for each kind of graph, when it
// rebuilds, the caption it blocks, the dialog its icon opens and that dialog's property trees.

#include "editor/GraphInvokerControl.h"

#include "editor/MetaTreeControl.h"
#include "gui/valuecontrols/GraphControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/model/Graph.h"
#include "engine/model/LinearGraph.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/dialogs/Dialog.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/valuecontrols/GraphDirector.h"

#include <gtest/gtest.h>

// A linear graph without a name of its own.
class CGiNamelessGraph : public CLinearGraph {
  MD_DECLARE_CLASS(CGiNamelessGraph)
public:
  // The empty name makes the invoker fall back to a caption that counts points, such as "5 control
  // points".
  CString GetDisplayName() override { return ""; }
  // Allocates the same class, so a copy stays nameless instead of turning into a plain
  // CLinearGraph.
  CGraph *Clone() override {
    CGiNamelessGraph *pgr = memNew<CGiNamelessGraph>();
    pgr->CopyFrom(*this);
    return pgr;
  }
};

// Owns the graph its single pointer refers to. Copying is deleted because two owners holding one
// pointer would both free it.
struct CGiOwner {
  MD_DECLARE_STRUCT(CGiOwner)
public:
  CGiOwner() = default;
  CGiOwner(const CGiOwner &) = delete;
  CGiOwner &operator=(const CGiOwner &) = delete;
  // Frees whatever graph the test left behind. A test may also leave null here, after the
  // drop-down's delete message or when it never set a graph.
  ~CGiOwner() { memDeleteObject(go_pgrGraph); }
  CGraph *go_pgrGraph = nullptr;
};

// The same name is passed to mdRunRegistrations in SetUp; the two strings have to stay equal.
MD_MODULE("EditorGraphInvokerTest");

MD_BEGIN_CLASS(CGiNamelessGraph, CLinearGraph, 1, MDO_CREATABLE)
MD_END_CLASS();

// The member name registered here is the one SetUp appends to the data path, so renaming the field
// means changing both places.
MD_BEGIN_CLASS(CGiOwner, void, 1, 0)
  MD_MEMBER(go_pgrGraph, "1").Label("Graph").Flags(SMF_NEW | SMF_NONE | SMF_DELETE | SMF_OWNED)
MD_END_CLASS();

namespace {

// Identifiers the invoker gives its children. They are looked up by text, so they must match the
// control's own strings exactly.
const char *const TEXT_BOX = "Text box control in graph invoker";
const char *const LABEL = "Label control in graph invoker";
const char *const STANDARD_ICON = "Icon for standard graph in graph invoker";
const char *const SINGLE_VALUE_ICON = "Icon for graph which can editing first control point in meta tree";

// Presents one owner as a data source with a single object. The owner is borrowed: the fixture
// sets gs_pgo and keeps the owner alive.
class CGiSource : public CDataSource {
public:
  CGiOwner *gs_pgo = nullptr;
  INDEX GetObjectCount() override { return 1; }
  // Index 0 pairs the owner with its type, which path lookup needs to find the member by name;
  // other indices give an empty meta pointer.
  CMetaPointer GetObject(INDEX i) override {
    return i == 0 ? CMetaPointer(CGiOwner::mdGetStaticType(), gs_pgo) : CMetaPointer();
  }
};

class GraphInvokerControlTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // A function-local static runs the registration once per process, although SetUp runs before
    // each test.
    static const bool s_bRegistered = [] {
      gtfRegisterMetadata();
      mdRunRegistrations("EditorGraphInvokerTest");
      return true;
    }();
    (void)s_bRegistered;
    // Has to be set before the path below is built and resolved, since the source hands out this
    // pointer.
    git_gs.gs_pgo = &git_go;
    WriteBlankCursorSheet();
    StartCanvas(256, 64, 0xFF000000);
    StartEngineGui(256, 64);
    CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT("Control.GraphInvoker"),
                                         CGNodeRect(Box2l{10, 10, 210, 30}), IDENT("Invoker"));
    ASSERT_NE(pbc, nullptr);
    // Confirms the class registered under this control name before the static_cast below relies on
    // it.
    ASSERT_TRUE(guiIsOfClass(pbc, CGraphInvokerControl::mdGetStaticType()));
    git_pgic = static_cast<CGraphInvokerControl *>(pbc);
    CDataPath dp;
    // The path leads to the pointer member, not to a graph. Tests can therefore swap the graph in
    // git_go and the same control finds the new one on its next update.
    ASSERT_TRUE(CDataPath(&git_gs).AppendMember(dp, "go_pgrGraph"));
    git_pgic->SetDataPath(dp, "");
  }
  // The GUI stops here, before the fixture's members are destroyed and git_go frees the graph the
  // controls were bound to.
  void TearDown() override {
    StopEngineGui();
    CGuiTestFixture::TearDown();
  }
  CBaseControl *Child(const char *strIdent) { return guiFindControl(git_pgic, IDENT(strIdent), FALSE, TRUE); }
  // The children present, in a fixed order.
  std::string Children() {
    std::string str;
    for (const char *strIdent : {TEXT_BOX, LABEL, STANDARD_ICON, SINGLE_VALUE_ICON}) {
      if (Child(strIdent) == nullptr) continue;
      // Compares addresses, not text. This works because the loop runs over the very constants it
      // is compared with.
      str += std::string(str.empty() ? "" : "|") + (strIdent == TEXT_BOX        ? "text"
                                                    : strIdent == LABEL         ? "label"
                                                    : strIdent == STANDARD_ICON ? "icon"
                                                                                : "single icon");
    }
    return str;
  }
  // Tops the graph up to ct points and returns the same pointer, so the call can wrap memNew. A
  // graph that began with two points and is asked for five gets points with first arguments 3, 4
  // and 5; one that already has more than ct is left as it is.
  static CLinearGraph *WithPoints(CLinearGraph *plg, INDEX ct) {
    // A new linear graph has points of its own already.
    while (plg->GetControlPointCount() < ct)
      plg->AddControlPoint(FLOAT(plg->GetControlPointCount() + 1), 1.0f, -1);
    return plg;
  }

  CGiOwner git_go;
  CGiSource git_gs;
  CGraphInvokerControl *git_pgic = nullptr;
};

TEST_F(GraphInvokerControlTest, WithoutAGraphOnlyThePointersDropDownShows) {
  git_pgic->UpdateFromData();
  // The first call may settle the initial state, so its result is not checked; the second must
  // report that nothing changed.
  EXPECT_FALSE(git_pgic->UpdateFromData());
  EXPECT_EQ(Children(), "");
  // The row shows no caption of its own.
  IBlockerAugment *piba = guiFindBlockerAugment(git_pgic);
  ASSERT_NE(piba, nullptr);
  EXPECT_TRUE(piba->IsBlocked(IDENT("NodeState.ForbidenCaption")));
}

TEST_F(GraphInvokerControlTest, AGraphWithoutASingleValueShowsItsNameOrItsPointCount) {
  git_go.go_pgrGraph = WithPoints(memNew<CLinearGraph>(), 5);
  ASSERT_EQ(git_go.go_pgrGraph->GetControlPointCount(), 5);
  EXPECT_TRUE(git_pgic->UpdateFromData());
  EXPECT_EQ(Children(), "label|icon");
  // The name wins over the count: this graph has five points, yet the caption is the class's
  // display name.
  EXPECT_EQ(std::string(Child(LABEL)->GetCaption().ConstData()), "Linear");
  EXPECT_FALSE(git_pgic->UpdateFromData());
  // Another class with as many points: rebuilt, and without a name it counts its points.
  memDeleteObject(git_go.go_pgrGraph);
  // The new graph is in place before the next update, so the control does not resolve a pointer to
  // the deleted one. With five points again, the count alone could not reveal the change.
  git_go.go_pgrGraph = WithPoints(memNew<CGiNamelessGraph>(), 5);
  EXPECT_TRUE(git_pgic->UpdateFromData());
  EXPECT_EQ(std::string(Child(LABEL)->GetCaption().ConstData()), "5 control points");
  // One point more rebuilds as well.
  git_go.go_pgrGraph->AddControlPoint(90.0f, 1.0f, -1);
  EXPECT_TRUE(git_pgic->UpdateFromData());
  EXPECT_EQ(std::string(Child(LABEL)->GetCaption().ConstData()), "6 control points");
}

TEST_F(GraphInvokerControlTest, AValueGraphGetsATextBoxOnItsSingleValueAndTheOtherIcon) {
  CValueGraph *pvg = memNew<CValueGraph>(0.25f);
  git_go.go_pgrGraph = pvg;
  EXPECT_TRUE(git_pgic->UpdateFromData());
  EXPECT_EQ(Children(), "text|single icon");
  CBaseControl *pbcText = Child(TEXT_BOX);
  // The text box must resolve to the field inside the graph itself, so that an edit reaches the
  // graph and not a copy.
  EXPECT_EQ(pbcText->GetDataPath()->Resolve(0).mp_pObject, &pvg->gr_fSingleValue);
  // The graph deleted through the drop-down takes the children with it.
  guiPushCmdArgs();
  // The message is sent inside an argument frame of its own, which is empty; each push needs its
  // matching pop.
  guiSendMessage(git_pgic, IDENT("Message.DeleteMetaPointerObject"));
  guiPopCmdArgs();
  // The member must be null now, or git_go's destructor would free the graph a second time. The
  // local pvg is dangling from here on.
  EXPECT_EQ(git_go.go_pgrGraph, nullptr);
  EXPECT_TRUE(git_pgic->UpdateFromData());
  EXPECT_EQ(Children(), "");
}

TEST_F(GraphInvokerControlTest, TheIconOpensTheGraphDialogOnThePointer) {
  git_go.go_pgrGraph = WithPoints(memNew<CLinearGraph>(), 3);
  git_pgic->UpdateFromData();
  CBaseControl *pbcIcon = Child(STANDARD_ICON);
  ASSERT_NE(pbcIcon, nullptr);
  // Shows that no such dialog exists yet, so the one found after Execute was opened by the icon.
  EXPECT_EQ(guiFindDialog(IDENT("Graph dialog identifier"), TRUE, FALSE), nullptr);
  pbcIcon->Execute();
  EXPECT_NE(guiFindDialog(IDENT("Graph dialog identifier"), TRUE, FALSE), nullptr);
}

} // namespace

namespace {

// The graph dialog opened from the row: its two property trees are meta trees over the current graph and
// over the selected control points.
TEST_F(GraphInvokerControlTest, TheDialogsPropertyTreesShowTheCurrentGraphAndTheSelectedPoints) {
  // The owner keeps the graph; this local only serves to add points and compare addresses.
  CLinearGraph *plg = WithPoints(memNew<CLinearGraph>(), 3);
  git_go.go_pgrGraph = plg;
  git_pgic->UpdateFromData();
  ASSERT_TRUE(git_pgic->OpenGraphDialog());
  CDialog *pdlg = guiFindDialog(IDENT("Graph dialog identifier"), TRUE, FALSE);
  ASSERT_NE(pdlg, nullptr);
  CGraphDirectorControl *pgdc = static_cast<CGraphDirectorControl *>(
      pdlg->GetControl(IDENT("Graph director control identifier"), TRUE, TRUE));
  ASSERT_NE(pgdc, nullptr);
  // The director holds its children as nodes, so each is turned into an interface first and then
  // into the meta tree behind it. The asserts below catch a renamed child.
  CMetaTreeControl *pmtcGraph =
      edGetMetaTreeControl(CGuiObject::GetInterface(pgdc->GetChild("Meta tree control for selected graphs")));
  CMetaTreeControl *pmtcPoints = edGetMetaTreeControl(
      CGuiObject::GetInterface(pgdc->GetChild("Meta tree control for selected control points")));
  ASSERT_NE(pmtcGraph, nullptr);
  ASSERT_NE(pmtcPoints, nullptr);
  CGraphControl *pgc = pgdc->GetGraphControl();
  ASSERT_NE(pgc, nullptr);
  // The trees are read only after the GUI has run until idle, because they follow the current
  // graph and the selection during those steps.
  pgc->SetCurrentGraph(0);
  EXPECT_TRUE(StepUntilIdle());
  CTreeGridNode *ptgnGraph = tgnFirstOf(pmtcGraph->tgc_lhRoots);
  ASSERT_NE(ptgnGraph, nullptr);
  // The cast to CGraph matches the declared type of the owner's pointer, so both sides compare the
  // address of the same base part.
  EXPECT_EQ(pmtcGraph->GetRowData(ptgnGraph)->mtnd_pdpPath->Resolve(0).mp_pObject,
            static_cast<CGraph *>(plg));
  // No point selected: the lower tree has no object to show.
  EXPECT_EQ(pgdc->gdc_scpdsPoints.GetObjectCount(), 0);
  EXPECT_EQ(tgnFirstOf(pmtcPoints->tgc_lhRoots), nullptr);
  // Index 1 is the middle of the three points. The row must refer to that point inside the graph,
  // not to a copy of it.
  pgc->SelectControlPoint(1);
  EXPECT_TRUE(StepUntilIdle());
  CTreeGridNode *ptgnPoint = tgnFirstOf(pmtcPoints->tgc_lhRoots);
  ASSERT_NE(ptgnPoint, nullptr);
  EXPECT_EQ(pmtcPoints->GetRowData(ptgnPoint)->mtnd_pdpPath->Resolve(0).mp_pObject, plg->GetControlPoint(1));
}

} // namespace
