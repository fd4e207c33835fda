// The dock target augment: a docked node lives in a strip along one side of the target, as thick as the node
// but at most half the target; the strip's resize border widens it away from the edge; undocking gives the
// node back to its former parent (or the root) as thick as the strip was; a dying target undocks side by
// side, last first; the stored layout keeps the strips' order and comes back in it, whatever the order of
// the restores; and records from a damaged file are passed over.

#include "core/base/CodeGuard.h"
#include "core/testing/LogWatch.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ExtenderNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/DockPanel.h"
#include "gui/panels/DockSourceAugment.h"
#include "gui/panels/DockTargetAugment.h"
#include "gui/panels/tests/DockingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The target lies at the origin and is 200 x 160, so absolute boxes are also boxes within the
// target. Half of it, the limit for a new strip, is 100 across and 80 down.
class DockTargetAugment : public CDockingTest {
protected:
  void SetUp() override {
    CDockingTest::SetUp();
    pgnTarget = Target("Target.Main", nullptr, Box2l{0, 0, 200, 160});
    ASSERT_TRUE(StepUntilIdle());
  }
  // The node of the strip that holds a docked node, or null when it has none. After undocking or
  // destroying the node the strip is gone, so a test that needs it later keeps the pointer from
  // before.
  CGuiNode *PanelNodeOf(CGuiNode *pgn) {
    IDockPanel *pidp = guiGetNodeDockPanel(pgn);
    return pidp != nullptr ? pidp->GetNode() : nullptr;
  }
  CGuiNode *pgnTarget = nullptr;
};

// Messages heard on nodes, in order, as "<node>:<message>".
std::vector<std::string> &Heard() {
  // One list for the whole run: entries of an earlier test stay in it, so each test that reads it
  // clears it first.
  static std::vector<std::string> s_astr;
  return s_astr;
}
// The event callback, not the lookup of the same name that the tests call with a target and a
// docked node. The context is the message name that ListenForDock passed along, and the sender is
// the node that got the message.
INDEX Record(void *pContext, CGuiObject *pgoSender) {
  Heard().push_back(std::string(guiGetNodeIdent(static_cast<CGuiNode *>(pgoSender)).ConstData()) + ":" +
                    static_cast<const char *>(pContext));
  return 0;
}
void ListenForDock(CGuiNode *pgn, const char *strMessage) {
  // The context parameter is not const, so the cast drops the const, and Record puts it back and
  // only reads. The text is not copied here and has to outlive the subscription, which the
  // literals passed by the tests do.
  guiSubscribeEvent(pgn, IDENT(strMessage), const_cast<char *>(strMessage), &Record);
}

TEST_F(DockTargetAugment, TheStripIsAsThickAsTheNodeButAtMostHalfTheTarget) {
  struct Case {
    GNodeSide gns;
    Box2l boxNode;
    Box2l boxPanel; // worked out from the target's 200 x 160
  };
  // On the left and right the node's width counts, on top and bottom its height. The node from x
  // 10 to 55 is 45 wide, so its strip on the right starts at 200 - 45 = 155. The one of height 120
  // is held to 80 and starts at 160 - 80 = 80.
  const Case acases[] = {
      {GNS_LEFT, {0, 0, 150, 40}, {0, 0, 100, 160}},     // wider than half: half of 200
      {GNS_LEFT, {0, 0, 60, 40}, {0, 0, 60, 160}},
      {GNS_TOP, {0, 0, 50, 30}, {0, 0, 200, 30}},
      {GNS_RIGHT, {10, 10, 55, 20}, {155, 0, 200, 160}},
      {GNS_BOTTOM, {0, 0, 50, 120}, {0, 80, 200, 160}},  // higher than half: half of 160
  };
  for (const Case &c : acases) {
    CGuiNode *pgn = Dockable("Tool", nullptr, c.boxNode);
    ASSERT_TRUE(StepUntilIdle());
    guiDockNode(pgnTarget, pgn, c.gns, nullptr, FALSE);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetNodeDockSide(pgn), INDEX(c.gns));
    EXPECT_EQ(guiGetParent(pgn), PanelNodeOf(pgn));
    EXPECT_EQ(guiGetAbsoluteBox(PanelNodeOf(pgn)), c.boxPanel);
    EXPECT_EQ(guiFindDockSourceAugment(pgn)->GetTarget(), pgnTarget);
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
    // The strip must go with its node, or the next case would be cut from what it left over.
    EXPECT_EQ(PanelCount(pgnTarget), 0);
  }
}

TEST_F(DockTargetAugment, TheDockedNodeHearsTheInternalMessageFirst) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 50, 50});
  Heard().clear();
  // Each plain message is subscribed before its internal one, so the expected order cannot come
  // from the order of subscribing.
  for (const char *str : {"Message.NodeDocked", "Message.NodeDocked_internal", "Message.NodeUndocked",
                          "Message.NodeUndocked_internal"}) {
    ListenForDock(pgn, str);
  }
  guiDockNode(pgnTarget, pgn, GNS_TOP, nullptr, FALSE);
  // Both calls send their messages before they return; no layout pass is needed for the list to be
  // complete.
  guiUndockNode(pgn);
  const std::vector<std::string> astrExpected = {"Tool:Message.NodeDocked_internal", "Tool:Message.NodeDocked",
                                                 "Tool:Message.NodeUndocked_internal", "Tool:Message.NodeUndocked"};
  EXPECT_EQ(Heard(), astrExpected);
}

TEST_F(DockTargetAugment, DockingElsewhereUndocksFirstAndDropsTheOldRecord) {
  CGuiNode *pgnOther = Target("Target.Other", nullptr, Box2l{0, 160, 200, 200});
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 40, 40});
  ASSERT_TRUE(StepUntilIdle());
  guiDockNode(pgnTarget, pgn, GNS_LEFT, nullptr, TRUE);
  EXPECT_EQ(StoredLayout("Target.Main"), std::vector<std::string>{"Tool"});
  // The node is still docked on the first target and nobody undocks it by hand: the call has to do
  // that before it docks the node anew.
  guiDockNode(pgnOther, pgn, GNS_RIGHT, nullptr, TRUE);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(PanelCount(pgnTarget), 0);
  EXPECT_EQ(PanelCount(pgnOther), 1);
  EXPECT_EQ(Record(pgnTarget, pgn), nullptr);
  EXPECT_EQ(guiGetNodeDockSide(pgn), INDEX(GNS_RIGHT));
  // Docking on another target drops the node from the old stored layout, whereas undocking alone
  // keeps it there. Otherwise two targets would both claim the node at the next restore.
  EXPECT_TRUE(StoredLayout("Target.Main").empty());
  EXPECT_EQ(StoredLayout("Target.Other"), std::vector<std::string>{"Tool"});
}

TEST_F(DockTargetAugment, WithoutDockedResizingTheStripHasNoBorder) {
  CGuiNode *pgnFixed = Dockable("Fixed", nullptr, Box2l{0, 0, 40, 40});
  CGuiNode *pgnSized = Dockable("Sized", nullptr, Box2l{0, 0, 40, 40});
  // Set before docking, as the border is made along with the strip: the children are counted below
  // without a layout pass.
  guiFindDockSourceAugment(pgnFixed)->SetDockedResize(FALSE);
  guiDockNode(pgnTarget, pgnFixed, GNS_LEFT, nullptr, FALSE);
  guiDockNode(pgnTarget, pgnSized, GNS_LEFT, nullptr, FALSE);
  CStaticStackArray<CGuiNode *> apgnFixed, apgnSized;
  guiGetChildren(PanelNodeOf(pgnFixed), apgnFixed);
  guiGetChildren(PanelNodeOf(pgnSized), apgnSized);
  EXPECT_EQ(apgnFixed.Count(), 1);
  EXPECT_EQ(Record(pgnTarget, pgnFixed)->dn_peniExtender, nullptr);
  // The two children are the border and the docked node, and the border comes first. The fixed
  // strip holds its node alone.
  ASSERT_EQ(apgnSized.Count(), 2);
  ASSERT_NE(Record(pgnTarget, pgnSized)->dn_peniExtender, nullptr);
  EXPECT_EQ(Record(pgnTarget, pgnSized)->dn_peniExtender->GetNode(), apgnSized[0]);
}

TEST_F(DockTargetAugment, DraggingTheBorderAwayFromTheEdgeWidensTheStripAndStoresIt) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 60, 40});
  ASSERT_TRUE(StepUntilIdle());
  guiDockNode(pgnTarget, pgn, GNS_LEFT, nullptr, TRUE);
  ASSERT_TRUE(StepUntilIdle());
  // The 5-pixel border lies on the strip's right side, x 55 to 60.
  EXPECT_EQ(guiGetAbsoluteBox(Record(pgnTarget, pgn)->dn_peniExtender->GetNode()), (Box2l{55, 0, 60, 160}));
  // The mouse travels from x 57 to 77, so the strip grows by 20 from 60 to 80.
  Drag({{57, 50}, {67, 50}, {77, 50}});
  EXPECT_EQ(guiGetNodeDockPanel(pgn)->GetSize(), 80);
  EXPECT_EQ(guiGetAbsoluteBox(PanelNodeOf(pgn)), (Box2l{0, 0, 80, 160}));
  const CDockTargetPData *pdtpd = guiObtainDockTargetPData(IDENT("Target.Main"), FALSE);
  ASSERT_NE(pdtpd, nullptr);
  ASSERT_EQ(pdtpd->dtpd_andspdSources.Count(), 1);
  // The docking stored 60. The drag itself has to bring the record up to date, as nothing here
  // calls StoreDockedNode.
  EXPECT_EQ(pdtpd->dtpd_andspdSources[0].ndspd_slSize, 80);
}

TEST_F(DockTargetAugment, BorderChangesCountAwayFromTheEdgeAndStayWithinTheTarget) {
  struct Case {
    GNodeSide gns;
    INDEX iChange;
    SLONG slSize; // from a strip of 40 in a target of 200 x 160
  };
  // The change is a movement of the border along the axis. To the right it widens a left strip, 40
  // + 25 = 65, and narrows a right one, 40 - 25 = 15. The result is then held between 0 and the
  // target's extent: 40 - 90 gives 0, and 40 + 500 gives 200 across or 160 down.
  const Case acases[] = {
      {GNS_LEFT, 25, 65},  {GNS_TOP, 25, 65},     {GNS_RIGHT, 25, 15}, {GNS_BOTTOM, -25, 65},
      {GNS_LEFT, -90, 0},  {GNS_RIGHT, -500, 200}, {GNS_TOP, 500, 160},
  };
  for (const Case &c : acases) {
    CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 40, 40});
    ASSERT_TRUE(StepUntilIdle());
    guiDockNode(pgnTarget, pgn, c.gns, nullptr, FALSE);
    guiPushCmdArgs();
    // The message gets two numbers. Both are the same here, so the test does not depend on which
    // of them the strip uses.
    guiAddCmdArgINDEX(c.iChange);
    guiAddCmdArgINDEX(c.iChange);
    // The answer 1 says that the message was handled.
    EXPECT_EQ(guiSendMessage(Record(pgnTarget, pgn)->dn_peniExtender->GetNode(), IDENT("Message.ValueExtended")), 1);
    guiPopCmdArgs();
    EXPECT_EQ(guiGetNodeDockPanel(pgn)->GetSize(), c.slSize) << "side " << c.gns << " change " << c.iChange;
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(DockTargetAugment, UndockingKeepsTheStripsThicknessFromTheFormerNearEdge) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{30, 40, 90, 100});
  ASSERT_TRUE(StepUntilIdle());
  guiDockNode(pgnTarget, pgn, GNS_LEFT, nullptr, FALSE);
  guiGetNodeDockPanel(pgn)->SetSize(120);
  ASSERT_TRUE(StepUntilIdle());
  guiUndockNode(pgn);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetParent(pgn), guiGetRootNode());
  // The near edge x 30 of the box before docking is kept and the strip's 120 added, giving 150.
  // The height, which a left strip does not set, is again 40 to 100.
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{30, 40, 150, 100}));
  EXPECT_EQ(PanelCount(pgnTarget), 0);
  EXPECT_EQ(guiGetNodeDockSide(pgn), -1);

  // The second round starts from the box the first one left. A bottom strip sets the height, so 40
  // + 25 = 65, and the width of 120 stays.
  guiDockNode(pgnTarget, pgn, GNS_BOTTOM, nullptr, FALSE);
  guiGetNodeDockPanel(pgn)->SetSize(25);
  guiUndockNode(pgn);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{30, 40, 150, 65}));
}

TEST_F(DockTargetAugment, ANodeWhoseParentDiedGoesUnderTheRoot) {
  CGuiNode *pgnParent = Node("Parent", nullptr, Box2l{0, 0, 100, 100});
  CGuiNode *pgn = Dockable("Tool", pgnParent, Box2l{10, 10, 50, 50});
  ASSERT_TRUE(StepUntilIdle());
  guiDockNode(pgnTarget, pgn, GNS_TOP, nullptr, FALSE);
  // The node hangs in the strip by now, so it does not end with its former parent. Undocking then
  // finds that parent gone and falls back to the root.
  guiDestroyNode(pgnParent);
  ASSERT_TRUE(StepUntilIdle());
  guiUndockNode(pgn);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetParent(pgn), guiGetRootNode());
}

TEST_F(DockTargetAugment, ADyingTargetUndocksSideBySideEachFromItsLast) {
  const struct {
    const char *str;
    GNodeSide gns;
  } adocks[] = {{"A", GNS_RIGHT}, {"B", GNS_LEFT}, {"C", GNS_LEFT}, {"D", GNS_BOTTOM}, {"E", GNS_TOP}, {"F", GNS_TOP}};
  std::vector<CGuiNode *> apgn;
  for (const auto &d : adocks) {
    apgn.push_back(Dockable(d.str, nullptr, Box2l{0, 0, 20, 20}));
    guiDockNode(pgnTarget, apgn.back(), d.gns, nullptr, FALSE);
    ListenForDock(apgn.back(), "Message.NodeUndocked");
  }
  Heard().clear();
  guiDestroyNode(pgnTarget);
  ASSERT_TRUE(StepUntilIdle());
  // The sides go left, top, right, bottom, whatever order they were docked in: A was docked first
  // and comes fifth. Within a side the last goes first, so C comes before B and F before E.
  const std::vector<std::string> astrExpected = {"C:Message.NodeUndocked", "B:Message.NodeUndocked",
                                                 "F:Message.NodeUndocked", "E:Message.NodeUndocked",
                                                 "A:Message.NodeUndocked", "D:Message.NodeUndocked"};
  EXPECT_EQ(Heard(), astrExpected);
  for (CGuiNode *pgn : apgn) {
    EXPECT_EQ(guiGetParent(pgn), guiGetRootNode());
    EXPECT_EQ(guiFindDockSourceAugment(pgn)->GetTarget(), nullptr);
  }
}

// The target ends before its children: a docked node whose former parent is the target or lies inside it
// must not go back there, or it would end with them.
TEST_F(DockTargetAugment, ADockedNodeFromInsideItsTargetOutlivesTheTarget) {
  // The first round has the target itself as the former parent, the second a node within it.
  for (const BOOL bInside : {FALSE, TRUE}) {
    SCOPED_TRACE(bInside ? "a parent inside the target" : "the target as parent");
    CGuiNode *pgnT = Target("Target.Other", nullptr, Box2l{0, 0, 180, 140});
    CGuiNode *pgnHome = bInside ? Node("Inside", pgnT, Box2l{10, 10, 100, 100}) : pgnT;
    CGuiNode *pgn = Dockable("Tool", pgnHome, Box2l{10, 10, 50, 50});
    ASSERT_TRUE(StepUntilIdle());
    guiDockNode(pgnT, pgn, GNS_LEFT, nullptr, FALSE);
    ASSERT_TRUE(StepUntilIdle());
    // Taken while the node surely lives. The check through the handle comes before any use of the
    // raw pointer, and a failed assertion ends the test there.
    const Handle<CGuiNode> hgn(pgn);
    guiDestroyNode(pgnT);
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(hgn.Get(), pgn) << "the docked node lives on";
    EXPECT_FALSE(guiIsTerminated(pgn));
    EXPECT_EQ(guiGetParent(pgn), guiGetRootNode());
    EXPECT_EQ(guiFindDockSourceAugment(pgn)->GetTarget(), nullptr);
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(DockTargetAugment, HidingAndDestroyingTheDockedNodeReachItsStrip) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 40, 40});
  guiDockNode(pgnTarget, pgn, GNS_LEFT, nullptr, FALSE);
  CGuiNode *pgnPanel = PanelNodeOf(pgn);
  guiHideNode(pgn);
  // A hidden strip cuts nothing from its parent, so hiding the node gives its space back to the
  // target.
  EXPECT_TRUE(guiIsNodeHidden(pgnPanel));
  guiShowNode(pgn);
  EXPECT_FALSE(guiIsNodeHidden(pgnPanel));
  guiDestroyNode(pgn);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(PanelCount(pgnTarget), 0);
  // The side's list must drop its entry as well as the strip, or it would go on naming a node that
  // has ended.
  EXPECT_EQ(TargetAugment(pgnTarget)->gndta_Lists[GNS_LEFT].dnl_adnNodes.Count(), 0);
}

TEST_F(DockTargetAugment, RestoresInAnyOrderGiveTheStoredOrderBack) {
  CGuiNode *apgn[3] = {Dockable("A", nullptr, Box2l{0, 0, 20, 20}), Dockable("B", nullptr, Box2l{0, 0, 20, 20}),
                       Dockable("C", nullptr, Box2l{0, 0, 20, 20})};
  ASSERT_TRUE(StepUntilIdle());
  for (CGuiNode *pgn : apgn) guiDockNode(pgnTarget, pgn, GNS_LEFT, nullptr, TRUE);
  EXPECT_EQ(StoredLayout("Target.Main"), (std::vector<std::string>{"A", "B", "C"}));
  // The layout was stored by the docking above; these calls must not touch it, since the restores
  // below depend on its order.
  for (CGuiNode *pgn : apgn) guiUndockNode(pgn);
  ASSERT_TRUE(StepUntilIdle());
  // Undocking alone keeps the stored layout.
  EXPECT_EQ(StoredLayout("Target.Main"), (std::vector<std::string>{"A", "B", "C"}));

  IDockTargetAugment *pidt = guiFindDockTargetAugment(pgnTarget);
  // C comes back first, then A, which has to go before it, then B between the two. Each restore
  // finds its place from the stored order among the nodes already docked.
  for (INDEX i : {2, 0, 1}) EXPECT_TRUE(pidt->RestoreDockedNode(apgn[i]));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(DockedInPanelOrder(pgnTarget), (std::vector<CGuiNode *>{apgn[0], apgn[1], apgn[2]}));
  // The restores must not store the order in which they ran, which would give C, A, B.
  EXPECT_EQ(StoredLayout("Target.Main"), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(DockTargetAugment, ARestoreTakesTheStoredSideAndSize) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 40, 40});
  guiDockNode(pgnTarget, pgn, GNS_BOTTOM, nullptr, TRUE);
  guiGetNodeDockPanel(pgn)->SetSize(33);
  // The docking stored the thickness 40; this call puts the new 33 into the record. The strip
  // restored from it starts at 160 - 33 = 127.
  guiFindDockTargetAugment(pgnTarget)->StoreDockedNode(pgn);
  guiUndockNode(pgn);
  EXPECT_TRUE(guiFindDockTargetAugment(pgnTarget)->RestoreDockedNode(pgn));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetNodeDockSide(pgn), INDEX(GNS_BOTTOM));
  EXPECT_EQ(guiGetAbsoluteBox(PanelNodeOf(pgn)), (Box2l{0, 127, 200, 160}));
}

TEST_F(DockTargetAugment, WithoutAUsableRecordARestoreDocksNothing) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 40, 40});
  IDockTargetAugment *pidt = guiFindDockTargetAugment(pgnTarget);
  EXPECT_FALSE(pidt->RestoreDockedNode(pgn)); // nothing stored for the target at all
  struct Case {
    INDEX iSide;
    SLONG slSize;
  };
  // Two sides that are none of the four and two sizes that no strip here can have, one negative
  // and one far beyond the target.
  const Case acases[] = {{7, 40}, {-1, 40}, {GNS_LEFT, -5}, {GNS_TOP, 2000000000}};
  for (const Case &c : acases) {
    // TRUE creates the layout where there is none yet, as in the first round. Clearing it leaves
    // the broken record as the only one for the node.
    CDockTargetPData *pdtpd = guiObtainDockTargetPData(IDENT("Target.Main"), TRUE);
    pdtpd->dtpd_andspdSources.Clear();
    CNodeDockSourcePData ndspd;
    ndspd.ndspd_idIdentifier = IDENT("Tool");
    ndspd.ndspd_gnsSide = GNodeSide(c.iSide);
    ndspd.ndspd_slSize = c.slSize;
    pdtpd->dtpd_andspdSources.Push(ndspd);
    CLogWatch lw;
    EXPECT_FALSE(pidt->RestoreDockedNode(pgn)) << c.iSide << " " << c.slSize;
    EXPECT_EQ(lw.CountContaining("ignored"), 1);
    EXPECT_EQ(guiGetNodeDockSide(pgn), -1);
    EXPECT_EQ(PanelCount(pgnTarget), 0);
  }
  guiObtainDockTargetPData(IDENT("Target.Main"), TRUE)->dtpd_andspdSources.Clear();
  EXPECT_FALSE(pidt->RestoreDockedNode(pgn)); // a layout without this node
}

TEST_F(DockTargetAugment, NoNodeDocksIntoItsOwnSubtree) {
  CGuiNode *pgnOuter = Dockable("Outer", nullptr, Box2l{0, 0, 100, 100});
  CGuiNode *pgnInner = Target("Inner", pgnOuter, Box2l{0, 0, 50, 50});
  CGuardWatch gw;
  // Docking would put the outer node into a strip of the inner target, which lies inside the outer
  // node, and so close a loop in the tree. The call reports once and moves nothing.
  guiDockNode(pgnInner, pgnOuter, GNS_LEFT, nullptr, FALSE);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(guiGetParent(pgnOuter), guiGetRootNode());
  EXPECT_EQ(PanelCount(pgnInner), 0);
}

TEST_F(DockTargetAugment, BrokenCallsAreReportedAndChangeNothing) {
  CGuiNode *pgnPlain = Node("Plain", nullptr, Box2l{0, 0, 40, 40});
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 40, 40});
  CGuardWatch gw;
  guiDockNode(pgnTarget, pgnPlain, GNS_LEFT, nullptr, FALSE); // no dock source
  guiDockNode(pgnPlain, pgn, GNS_LEFT, nullptr, FALSE);       // no dock target
  guiDockNode(pgnTarget, pgn, GNodeSide(4), nullptr, FALSE);  // no side
  EXPECT_EQ(PanelCount(pgnTarget), 0);
  EXPECT_EQ(guiGetParent(pgn), guiGetRootNode());
  // Only a lower bound: the test does not fix how many of the three calls report.
  EXPECT_GE(gw.Count(), 1);
  // A node in no list answers without a report.
  const int ctBefore = gw.Count();
  EXPECT_EQ(guiGetNodeDockSide(pgn), -1);
  EXPECT_EQ(guiGetNodeDockPanel(pgn), nullptr);
  EXPECT_EQ(gw.Count(), ctBefore);
  // A node without a dock source gives the same -1 as one that is not docked. Only the added
  // report tells the two apart.
  EXPECT_EQ(guiGetNodeDockSide(pgnPlain), -1);
  EXPECT_EQ(gw.Count(), ctBefore + 1);
}

} // namespace
