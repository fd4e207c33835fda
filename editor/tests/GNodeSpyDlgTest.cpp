// The GNode spy's node list (texts, groups, counters, the host left out, hidden-by-ancestor nodes), its
// metadata view following the focused row, and the active-nodes list.

#include "editor/tests/DebugToolsTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "editor/GNodeSpyDlg.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/RootNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A callback that does nothing; the subscriptions only have to exist to be counted.
INDEX IgnoreEvent(void *, CGuiObject *) {
  return 0;
}

// Dialogs made through Open are kept in a list with one reference each, so that tests can read
// their fields freely and TearDown can close and release them even after a failed assertion.
class GNodeSpyDlgTest : public CDebugToolsTest {
protected:
  void TearDown() override {
    for (CDialog *pd : gnst_apd) {
      pd->Close();
      CSmartObject::Release(pd);
    }
    // Lets the work left by closing run out before the base class ends the GUI.
    StepUntilIdle();
    CDebugToolsTest::TearDown();
  }
  static CGuiNode *Node(CGuiNode *pgnParent, const char *strId) {
    return guiCreatePlainNode(pgnParent, CGNodeRect(Box2l{0, 0, 10, 10}), IDENT(strId))->GetNode();
  }
  template <class TDialog> TDialog *Open(const char *strHost) {
    TDialog *pd = memNew<TDialog>();
    // This reference belongs to gnst_apd and is given back in TearDown.
    CSmartObject::AddRef(pd);
    gnst_apd.push_back(pd);
    // A failed creation is reported without ending the test here, so the dialog is returned either
    // way and still gets cleaned up.
    EXPECT_NE(pd->Create(CGNodeRect(Box2l{0, 0, 800, 600}), "Spy", IDENT(strHost), 0x1271, IDENT("Panel.Base"),
                         nullptr),
              nullptr);
    return pd;
  }
  // Finds the list by its ident below the dialog's host; null when there is no such control, which
  // callers that go on to use it have to check.
  static CTreeGridControl *List(CDialog *pd) {
    CBaseControl *pbc = guiFindControl(pd->GetHost(), IDENT("Ident.ExistingNodeList"), TRUE, TRUE);
    return pbc != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(pbc)) : nullptr;
  }
  std::vector<CDialog *> gnst_apd;
};

// A plain node carries no augments and no callbacks of its own, so the fixture's are the only ones counted:
// 10 visible nodes, 2 hidden ones (one hidden itself, its child by its ancestor), 7 caption augments and 30
// callbacks.
TEST_F(GNodeSpyDlgTest, TheNodeListCountsVisibleAndHiddenNodesAugmentsAndCallbacks) {
  CGuiNode *pgnTop = Node(guiGetRootNode(), "Top");
  std::vector<CGuiNode *> apgn = {pgnTop};
  // V0 to V4 go under Top and V5 to V8 under apgn[1], which is V0. That index is read only from i
  // = 5 on, when V0 exists. With Top this makes 1 + 9 = 10 visible nodes, and Top has five visible
  // children.
  for (INDEX i = 0; i < 9; i++) apgn.push_back(Node(i < 5 ? pgnTop : apgn[1], ("V" + std::to_string(i)).c_str()));
  CGuiNode *pgnHidden = Node(pgnTop, "Hidden");
  CGuiNode *pgnUnder = Node(pgnHidden, "Under");
  // Only the parent is hidden directly; Under stays as it was and counts as hidden through it.
  guiHideNode(pgnHidden);
  // The first seven nodes get a caption, but only Top's has text, so only its row is expected to
  // show one.
  for (INDEX i = 0; i < 7; i++) ICaptionAugment::Attach(apgn[i], i == 0 ? "The top" : "");
  for (INDEX i = 0; i < 30; i++) {
    // The remainder spreads the 30 events over ten nodes, three on each. Top gets numbers 0, 10
    // and 20, which are the three rows expected in its group below; only number 0 has a
    // description.
    guiSubscribeEvent(apgn[i % 10], IDENT(("Event.SpyTest" + std::to_string(i)).c_str()), nullptr,
                      &IgnoreEvent, i == 0 ? "first" : nullptr);
  }
  CTreeGridControl *ptgc = guiGetTreeGridControl(CGuiObject::GetInterface(
      guiCreateControl(guiGetRootNode(), IDENT("Control.TreeGrid"), CGNodeRect(Box2l{0, 0, 300, 300}), IDENT())));
  ASSERT_NE(ptgc, nullptr);
  ptgc->AddColumn("Node", IDENT(), 1.0f, IDENT("TreeColumn.NodeName"));
  CGNodeSpyDialog *pgnsd = memNew<CGNodeSpyDialog>();
  CSmartObject::AddRef(pgnsd);
  // The dialog is never created as a window. Calling AddNode directly on Top limits the counters
  // to this subtree, so the grid and the fixture's other nodes under the root do not add to them.
  pgnsd->AddNode(ptgc, nullptr, pgnTop, nullptr, 0);
  EXPECT_EQ(pgnsd->gnsd_ctVisibleNodes, 10);
  EXPECT_EQ(pgnsd->gnsd_ctHiddenNodes, 2);
  EXPECT_EQ(pgnsd->gnsd_ctAugments, 7);
  EXPECT_EQ(pgnsd->gnsd_ctCallbacks, 30);

  const std::vector<std::string> astr = Rows(ptgc, IDENT("TreeColumn.NodeName"));
  ASSERT_GE(astr.size(), 4u);
  // In the expected texts two spaces stand for one level, and a plus marks a row that has rows
  // below it.
  EXPECT_EQ(astr[0], "+CPlainNode - [Caption: 'The top'] - [Ident: 'Top']");
  EXPECT_EQ(astr[1], "  +[Children] (5)");
  // The hidden node's child is hidden by its ancestor only: it stands under its parent's visible group.
  const std::vector<std::string> astrHidden = {"  +[Children - hidden] (1)", "    +CPlainNode - [Ident: 'Hidden'] - [Hidden]",
                                               "      +[Children] (1)",
                                               "        CPlainNode - [Ident: 'Under'] - [HiddenBP]"};
  // Searches for the four rows as one unbroken run, so their order and indentation are checked
  // without fixing where in the list the hidden group begins.
  EXPECT_NE(std::search(astr.begin(), astr.end(), astrHidden.begin(), astrHidden.end()), astr.end())
      << ::testing::PrintToString(astr);
  const std::vector<std::string> astrTopGroups = {"  +[Augments] (1)", "    CCaptionAugment - [Augment.Caption]",
                                                  "  +[ICE] (3)", "    +[Simple] (3)",
                                                  "      Event.SpyTest0 - [first]", "      Event.SpyTest10",
                                                  "      Event.SpyTest20"};
  EXPECT_NE(std::search(astr.begin(), astr.end(), astrTopGroups.begin(), astrTopGroups.end()), astr.end());
  (void)pgnUnder;
  CSmartObject::Release(pgnsd);
}

TEST_F(GNodeSpyDlgTest, TheSpyStartsAtTheRootLeavesItsHostOutAndLogsWhatItCollected) {
  Node(guiGetRootNode(), "Ident.SpyNeighbour");
  // The watch must exist before the dialog opens, because the summary line is logged while the
  // dialog collects its nodes.
  CLogWatch lw;
  CGNodeSpyDialog *pgnsd = Open<CGNodeSpyDialog>("Ident.GNodeSpy");
  const std::vector<std::string> astr = Rows(List(pgnsd), IDENT("TreeColumn.NodeName"));
  ASSERT_FALSE(astr.empty());
  EXPECT_EQ(astr[0].find("+CRootNode"), 0u) << ::testing::PrintToString(astr);
  // No row may name the dialog's host. The neighbour looked for next shows that other children of
  // the root are still listed.
  for (const std::string &str : astr) EXPECT_EQ(str.find("Ident.GNodeSpy"), std::string::npos) << str;
  EXPECT_NE(std::find(astr.begin(), astr.end(), "    CPlainNode - [Ident: 'Ident.SpyNeighbour']"), astr.end())
      << ::testing::PrintToString(astr);
  // The expected line is built from the dialog's own counters, so the test does not depend on how
  // many nodes the GUI happens to have under the root.
  const std::string strLine = strPrintF("Collected data:%1 Nodes (Visible:%2, Hidden:%3), %4 Augments, %5 ICEs\n",
                                        pgnsd->gnsd_ctVisibleNodes + pgnsd->gnsd_ctHiddenNodes,
                                        pgnsd->gnsd_ctVisibleNodes, pgnsd->gnsd_ctHiddenNodes,
                                        pgnsd->gnsd_ctAugments, pgnsd->gnsd_ctCallbacks)
                                  .ConstData();
  const std::vector<std::string> astrLog = lw.Texts();
  EXPECT_NE(std::find(astrLog.begin(), astrLog.end(), strLine), astrLog.end());
}

TEST_F(GNodeSpyDlgTest, FocusingAGroupRowEmptiesTheMetadataViewAndANodeRowFillsIt) {
  Node(guiGetRootNode(), "Ident.SpyNeighbour");
  CGNodeSpyDialog *pgnsd = Open<CGNodeSpyDialog>("Ident.GNodeSpy");
  CTreeGridControl *ptgc = List(pgnsd);
  ASSERT_NE(ptgc, nullptr);
  CStaticStackArray<CTreeGridNode *> aptgnTop, aptgnGroups;
  ptgc->GetChildNodes(nullptr, aptgnTop);
  // The root node is the only row at the top level; its groups stand below it.
  ASSERT_EQ(aptgnTop.Count(), 1);
  ptgc->SetFocusedNode(aptgnTop[0]);
  // The handler is called by hand after the focus is set, so the test does not depend on the grid
  // reporting the change.
  CGNodeSpyDialog::OnFocusChanged(pgnsd, ptgc);
  // The view must hold the root first, or the later check for an empty view would prove nothing.
  ASSERT_EQ(pgnsd->gnsd_sosSelected.GetObjectCount(), 1);
  EXPECT_EQ(pgnsd->gnsd_sosSelected.GetObject(0).mp_pObject, static_cast<void *>(guiGetRootNode()));
  ptgc->GetChildNodes(aptgnTop[0], aptgnGroups);
  ASSERT_GT(aptgnGroups.Count(), 0);
  // The first row below the root is a group, which stands for no single object.
  ptgc->SetFocusedNode(aptgnGroups[0]);
  CGNodeSpyDialog::OnFocusChanged(pgnsd, ptgc);
  EXPECT_EQ(pgnsd->gnsd_sosSelected.GetObjectCount(), 0);
}

TEST_F(GNodeSpyDlgTest, TheActiveNodesListHasOneEntryPerGroupWithAnActiveNode) {
  CGuiNode *pgnA = Node(guiGetRootNode(), "Ident.SpyActiveA");
  IActivationAugment::Attach(pgnA)->JoinGroup(IDENT("ActivationGroup.SpyTestA"), TRUE);
  IActivationAugment::Find(pgnA)->Activate(IDENT("ActivationGroup.SpyTestA"));
  CGuiNode *pgnB = Node(guiGetRootNode(), "Ident.SpyActiveB");
  // B joins its group but is never activated, so that group has no active node and must stay out
  // of the list.
  IActivationAugment::Attach(pgnB)->JoinGroup(IDENT("ActivationGroup.SpyTestB"), FALSE);
  CActiveNodesDialog *pand = Open<CActiveNodesDialog>("Ident.ActiveNodesDebugDialog");
  std::vector<std::string> astr;
  for (INDEX i = 0; i < pand->m_aandActiveList.Count(); i++) {
    const CActiveNodeDbg &and_ = pand->m_aandActiveList[i];
    // Checked for every entry, since groups of the GUI itself may be listed beside the test's. For
    // the same reason the test looks for its own entry instead of comparing the whole list.
    EXPECT_EQ(and_.m_hgnNode.Get(), guiGetActiveNode(and_.m_idGroup));
    astr.push_back(std::string(and_.m_idGroup.ConstData()) + " " + and_.m_idNodeID.ConstData());
  }
  EXPECT_NE(std::find(astr.begin(), astr.end(), "ActivationGroup.SpyTestA Ident.SpyActiveA"), astr.end())
      << ::testing::PrintToString(astr);
  for (const std::string &str : astr) EXPECT_EQ(str.find("SpyTestB"), std::string::npos) << str;
  for (INDEX i = 0; i < pand->m_aandActiveList.Count(); i++) {
    CActiveNodeDbg &and_ = pand->m_aandActiveList[i];
    if (and_.m_idGroup != IDENT("ActivationGroup.SpyTestA")) continue;
    // The description comes from the type's metadata and joins the group and the node's ident, the
    // latter in brackets.
    EXPECT_EQ(std::string(mdtGetObjectDescription(CActiveNodeDbg::mdGetStaticType(), &and_).ConstData()),
              "ActivationGroup.SpyTestA [Ident.SpyActiveA]");
  }
}

} // namespace

namespace {

// Looks only at direct children of the root, where the dialogs' hosts stand, and gives null when
// none has the ident. The shortcut test uses it because it never holds a pointer to the dialogs it
// opens.
CGuiNode *FindRootChild(const char *strIdent) {
  CStaticStackArray<CGuiNode *> agn;
  guiGetChildren(guiGetRootNode(), agn);
  for (CGuiNode *pgn : agn) {
    if (guiGetNodeIdent(pgn) == IDENT(strIdent)) return pgn;
  }
  return nullptr;
}

// With the debug router in, Ctrl+Shift+S and Ctrl+Shift+A open their dialogs modally; Escape ends each run.
TEST_F(GNodeSpyDlgTest, TheShortcutsOpenTheSpyAndTheActiveNodesWhileTheRouterIsIn) {
  PressDebugSwitch();
  struct Case {
    INDEX iScan;
    const char *strHost;
  };
  for (const Case &c : {Case{SC_S, "Ident.GNodeSpy"}, Case{SC_A, "Ident.ActiveNodesDebugDialog"}}) {
    BOOL bSeen = FALSE;
    // The dialog is open only during its modal run, so a scripted step has to look for it and keep
    // the answer in bSeen. The same step posts Escape, without which the run would not end.
    Script({[] {}, [&] {
              bSeen = FindRootChild(c.strHost) != nullptr;
              PostKeys({SC_ESC});
            },
            [] {}},
           [&] { return FindRootChild(c.strHost) != nullptr; });
    PostKeys({SC_CTRL, SC_SHIFT, c.iScan});
    PumpMessages();
    EndScript();
    StepUntilIdle();
    EXPECT_TRUE(bSeen) << c.strHost;
    // Both checks are needed: bSeen shows that the dialog was there, this one that Escape took it
    // away, so the second case starts without the first one's dialog.
    EXPECT_EQ(FindRootChild(c.strHost), nullptr) << c.strHost;
  }
}

// With the hovered-node preview on, the list starts at the node under the mouse.
TEST_F(GNodeSpyDlgTest, WithThePreviewOnTheSpyStartsAtTheHoveredNode) {
  CGuiNode *pgnHovered = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{100, 100, 200, 200}),
                                            IDENT("Ident.SpyHovered"))->GetNode();
  IHoverAugment::Attach(pgnHovered);
  StepUntilIdle();
  // The point 150, 150 lies inside the node's box from 100 to 200 on both axes.
  InjectMouseMove(150, 150);
  StepUntilIdle();
  guiUpdateHover();
  // Without this the later check could fail for a reason that has nothing to do with the spy.
  ASSERT_EQ(guiGetHoveredNode(), pgnHovered);
  // The call toggles, so it is made only when the preview is off; otherwise it would switch it
  // off.
  if (!guiIsHoveredNodePreviewOn()) guiToggleHoveredNodePreview();
  CGNodeSpyDialog *pgnsd = Open<CGNodeSpyDialog>("Ident.GNodeSpy");
  // Switched off again as soon as the dialog has opened, so that the setting does not carry over
  // into other tests.
  guiToggleHoveredNodePreview();
  const std::vector<std::string> astr = Rows(List(pgnsd), IDENT("TreeColumn.NodeName"));
  ASSERT_FALSE(astr.empty());
  // The row may begin with a plus or not, depending on whether it has rows below it. With one both
  // positions are 1, without one both are 0; an indented row or another node makes them differ.
  EXPECT_EQ(astr[0].find("CPlainNode - [Ident: 'Ident.SpyHovered']"), astr[0].find_first_not_of('+'))
      << ::testing::PrintToString(astr);
}

} // namespace
