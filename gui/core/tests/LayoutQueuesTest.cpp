// The layout queues: a tree with every kind of coordinate laid out through them, dependency order, cycles,
// dead targets, hidden children, nodes queued from OnResized, invalidations travelling up, and the stable
// reorder by priority.

#include "core/base/CodeGuard.h"
#include "core/meta/Service.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/tests/NodeTestSupport.h"

#include <algorithm>

namespace {

class LayoutQueues : public CNodeTestFixture {
protected:
  static Box2l Stored(CGuiNode *pgn) { return pgn->gn_pgnp->gnp_boxAbsolute; }
  static INDEX JournalIndex(const std::string &str) {
    const auto it = std::find(gtJournal().begin(), gtJournal().end(), str);
    return it == gtJournal().end() ? -1 : INDEX(it - gtJournal().begin());
  }
};

std::string BoxText(const Box2l &box) {
  return std::to_string(box.x0) + "," + std::to_string(box.y0) + "," + std::to_string(box.x1) + "," +
         std::to_string(box.y1);
}

TEST_F(LayoutQueues, EveryKindOfCoordinateThroughTheQueues) {
  CCodeGuardWatch cgw;
  // A root of 300 × 200 whose first child is a non-client strip 20 high: the content is 300 × 180 below it.
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 300, 200));
  CGtNode *pgnStrip = Node("strip", pgnRoot, gnrZero());
  pgnStrip->gtn_slStrip = 20;
  // E reads A and B, which come after it among the children.
  CGtNode *pgnE = Node("E", pgnRoot, gnrZero());
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(10, 10, 60, 40));
  CGtNode *pgnB = Node("B", pgnRoot, CGNodeRect(CGNCFixed(200), CGNCFixed(0), CGNCGlued(10), CGNCGlued(100)));
  guiSetRelativeRect(pgnE, CGNodeRect(CGNCTarget(pgnA, GNS_RIGHT, 5), CGNCTarget(pgnA, GNS_TOP, 0),
                                      CGNCTarget(pgnB, GNS_LEFT, -5), CGNCTarget(nullptr, GNS_TOP, 30)));
  CGtNode *pgnC = Node("C", pgnRoot,
                       CGNodeRect(CGNCRatio(0.5f, 0, GNCM_LOGICAL), CGNCRatio(0.5f, 0, GNCM_CLIENT),
                                  CGNCRatio(1.0f, -10, GNCM_ABSOLUTE), CGNCRatio(1.0f, 0, GNCM_ABSOLUTE)));
  CGtNode *pgnD = Node("D", pgnRoot, CGNodeRect(CGNCFixed(10), CGNCFixed(50), CGNCAuto(), CGNCAuto()));
  pgnD->gtn_vPreferred = {40, 15};
  CGtNode *pgnF = Node("F", pgnRoot, CGNodeRect(10, 100, 130, 140));
  CGtNode *apgnRow[3];
  for (INDEX i = 0; i < 3; i++) {
    apgnRow[i] = Node("row", pgnF, gnrComposed());
    CGNodeSizeHint nsh;
    nsh.nsh_iType = i == 0 ? 0 : 1;
    nsh.nsh_slSize = 20;
    nsh.nsh_fWeight = 1.0f;
    gtnSizeHints()[apgnRow[i]] = nsh;
  }
  CGtNode *pgnG = Node("G", pgnRoot, CGNodeRect(CGNCLinked(pgnA, GNS_LEFT), CGNCFixed(150), CGNCLinked(pgnA, GNS_RIGHT),
                                                CGNCFixed(170)));
  RunQueues();

  struct Case {
    CGuiNode *pgn;
    Box2l boxExpected;
  };
  const Case acases[] = {
      {pgnRoot, {0, 0, 300, 200}},
      {pgnStrip, {0, 0, 300, 20}},
      {pgnA, {10, 10, 60, 40}},
      // 300 − 10 and 180 − 100 in the content frame.
      {pgnB, {200, 0, 290, 80}},
      // A's right + 5, A's top, B's left − 5, own top + 30.
      {pgnE, {65, 10, 195, 40}},
      // 0.5 × 300; 0.5 × client height 180; 300 − 10 − client min x 0; 200 − client min y 20.
      {pgnC, {150, 90, 290, 180}},
      {pgnD, {10, 50, 50, 65}},
      {pgnF, {10, 100, 130, 140}},
      // A fixed 20 and two weights of 1 over the remaining 100.
      {apgnRow[0], {0, 0, 20, 40}},
      {apgnRow[1], {20, 0, 70, 40}},
      {apgnRow[2], {70, 0, 120, 40}},
      {pgnG, {10, 150, 60, 170}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(static_cast<CGtNode *>(c.pgn)->gtn_strName);
    EXPECT_EQ(BoxText(Stored(c.pgn)), BoxText(c.boxExpected));
  }
  EXPECT_EQ(pgnRoot->gn_pgnp->gnp_boxClient, (Box2l{0, 20, 300, 200}));
  EXPECT_EQ(pgnRoot->gn_pgnp->gnp_vLogicalSize, (Vector2l{300, 180}));
  EXPECT_EQ(guiGetQueuedResizeCount(), 0);
  EXPECT_EQ(cgw.Count(), 0);
  // A node is told of its new size after the nodes it reads.
  EXPECT_GT(JournalIndex("E:OnResized"), JournalIndex("A:OnResized"));
  EXPECT_GT(JournalIndex("E:OnResized"), JournalIndex("B:OnResized"));
  EXPECT_GT(JournalIndex("A:OnResized"), JournalIndex("root:OnResized"));
}

TEST_F(LayoutQueues, ABoxReadWhileInvalidIsComputedAtOnce) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(5, 5, 20, 20));
  CGtNode *pgnB = Node("B", pgnRoot, CGNodeRect(CGNCTarget(pgnA, GNS_RIGHT, 1), CGNCFixed(0), CGNCGlued(0), CGNCFixed(9)));
  EXPECT_EQ(guiGetAbsoluteBox(pgnB), (Box2l{21, 0, 100, 9}));
  // No OnResized outside a layout run.
  EXPECT_TRUE(gtnJournalWith("B:OnResized").empty());
}

// A rectangle missing a side cannot be calculated: it is reported, and the node and its children lay out as
// empty boxes rather than as extents taken from the sentinel box's far corners.
TEST_F(LayoutQueues, ARectangleMissingASideLaysOutEmpty) {
  CCodeGuardWatch cgw;
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect());
  CGtNode *pgnB = Node("B", pgnA, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)));
  EXPECT_EQ(guiGetAbsoluteBox(pgnA), (Box2l{0, 0, 0, 0}));
  EXPECT_EQ(guiGetClientBox(pgnA), (Box2l{0, 0, 0, 0}));
  EXPECT_EQ(guiGetLogicalSize(pgnA), (Vector2l{0, 0}));
  EXPECT_EQ(guiGetAbsoluteBox(pgnB), (Box2l{0, 0, 0, 0}));
  EXPECT_GE(cgw.Count(), 1);
}

TEST_F(LayoutQueues, ALongLadderOfTargetsKeepsItsOrder) {
  // Node i stands right of node i − 1 and one below node i − 2: each node has two nodes depending on it, so
  // the levels grow like the Fibonacci numbers (beyond 10^24 here). The children are in the reverse order.
  constexpr INDEX CT_NODES = 120;
  CCodeGuardWatch cgw;
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 1000, 1000));
  std::vector<CGtNode *> apgn(size_t(CT_NODES), nullptr);
  for (INDEX i = CT_NODES - 1; i >= 0; i--) apgn[size_t(i)] = Node("rung", pgnRoot, gnrZero());
  guiSetRelativeRect(apgn[0], CGNodeRect(0, 0, 1, 1));
  guiSetRelativeRect(apgn[1], CGNodeRect(CGNCTarget(apgn[0], GNS_RIGHT, 0), CGNCTarget(apgn[0], GNS_TOP, 1),
                                         CGNCTarget(nullptr, GNS_LEFT, 1), CGNCTarget(nullptr, GNS_TOP, 1)));
  for (INDEX i = 2; i < CT_NODES; i++) {
    guiSetRelativeRect(apgn[size_t(i)],
                       CGNodeRect(CGNCTarget(apgn[size_t(i - 1)], GNS_RIGHT, 0), CGNCTarget(apgn[size_t(i - 2)], GNS_TOP, 1),
                                  CGNCTarget(nullptr, GNS_LEFT, 1), CGNCTarget(nullptr, GNS_TOP, 1)));
  }
  RunQueues();
  for (INDEX i = 0; i < CT_NODES; i++) {
    SCOPED_TRACE(i);
    const SLONG slY = (i + 1) / 2;
    ASSERT_EQ(Stored(apgn[size_t(i)]), (Box2l{i, slY, i + 1, slY + 1}));
  }
  EXPECT_EQ(cgw.Count(), 0);
}

TEST_F(LayoutQueues, ACycleOfTargetsEnds) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnX = Node("X", pgnRoot, gnrZero());
  CGtNode *pgnY = Node("Y", pgnRoot, gnrZero());
  guiSetRelativeRect(pgnX, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCTarget(pgnY, GNS_RIGHT, 0), CGNCFixed(10)));
  guiSetRelativeRect(pgnY, CGNodeRect(CGNCFixed(0), CGNCFixed(20), CGNCTarget(pgnX, GNS_RIGHT, 0), CGNCFixed(30)));
  {
    CCodeGuardWatch cgw;
    RunQueues();
    EXPECT_GE(cgw.Count(), 1);
  }
  EXPECT_EQ(guiGetQueuedResizeCount(), 0);
  // Both were laid out (in some order) and told of it.
  EXPECT_EQ(Stored(pgnX).y1, 10);
  EXPECT_EQ(Stored(pgnY).y1, 30);
  EXPECT_EQ(gtnJournalWith("X:OnResized").size(), 1u);
  EXPECT_EQ(gtnJournalWith("Y:OnResized").size(), 1u);
}

TEST_F(LayoutQueues, ADeadTargetComputesAsNoTarget) {
  struct Case {
    const char *strName;
    bool bDelete; // deleted, or only terminated
  };
  const Case acases[] = {{"terminated", false}, {"deleted", true}};
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
    CGtNode *pgnK = Node("K", pgnRoot, CGNodeRect(50, 0, 70, 10));
    CGtNode *pgnE = Node("E", pgnRoot, CGNodeRect(CGNCFixed(3), CGNCFixed(0), CGNCTarget(pgnK, GNS_LEFT, 5), CGNCFixed(10)));
    RunQueues();
    EXPECT_EQ(Stored(pgnE).x1, 55);
    guiDestroyNode(pgnK);
    if (c.bDelete) guiDeleteDestroyedObjects();
    CStaticStackArray<CGuiNode *> agn;
    guiGetRelativeRect(pgnE).px1->GatherDependencies(agn);
    EXPECT_EQ(agn.Count(), 0);
    guiInvalidateNodeLayout(pgnE);
    RunQueues();
    // The side of its own box under construction: left 3 + 5.
    EXPECT_EQ(Stored(pgnE).x1, 8);
    guiDestroyNode(pgnRoot);
  }
}

TEST_F(LayoutQueues, ALinkToADeletedNodeReportsAndWritesNothing) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(7, 0, 20, 10));
  CGtNode *pgnG = Node("G", pgnRoot, CGNodeRect(CGNCLinked(pgnA, GNS_LEFT), CGNCFixed(0), CGNCFixed(40), CGNCFixed(10)));
  RunQueues();
  EXPECT_EQ(Stored(pgnG).x0, 7);
  guiDestroyNode(pgnA);
  guiDeleteDestroyedObjects();
  CCodeGuardWatch cgw;
  guiInvalidateNodeLayout(pgnG);
  RunQueues();
  EXPECT_EQ(Stored(pgnG), (Box2l{SLONG(0x7FFFFFFF), 0, 40, 10}));
  EXPECT_EQ(guiGetRelativeRect(pgnG).px0->GetFixedValue(), SLONG(0x80000000));
  EXPECT_EQ(cgw.Count(), 3); // one report for each operation asked: dependencies, calculation, fixed value
}

TEST_F(LayoutQueues, HiddenChildrenWaitUntilShown) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnH = Node("H", pgnRoot, CGNodeRect(1, 2, 3, 4));
  CGtNode *pgnBelow = Node("below", pgnH, CGNodeRect(0, 0, 1, 1));
  guiHideNode(pgnH);
  RunQueues();
  EXPECT_EQ(Stored(pgnH), GN_INVALID_BOX);
  EXPECT_EQ(Stored(pgnBelow), GN_INVALID_BOX);
  EXPECT_TRUE(gtnJournalWith("H:OnResized").empty());
  // A resize of the parent does not reach the hidden child either.
  guiInvalidateNodeLayout(pgnRoot);
  RunQueues();
  EXPECT_EQ(Stored(pgnH), GN_INVALID_BOX);
  guiShowNode(pgnH);
  RunQueues();
  EXPECT_EQ(Stored(pgnH), (Box2l{1, 2, 3, 4}));
  EXPECT_EQ(Stored(pgnBelow), (Box2l{0, 0, 1, 1}));
}

TEST_F(LayoutQueues, NodesQueuedFromOnResizedWaitForTheNextRun) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(0, 0, 10, 10));
  CGtNode *pgnB = Node("B", nullptr, CGNodeRect(0, 0, 20, 20));
  RunQueues();
  gtJournal().clear();
  pgnA->gtn_pgnQueueOnResize = pgnB;
  guiInvalidateNodeLayout(pgnA);
  guiProcessResizeQueue();
  EXPECT_EQ(gtnJournalWith("B:OnResized").size(), 0u);
  EXPECT_EQ(guiGetQueuedResizeCount(), 1);
  EXPECT_EQ(Stored(pgnB), GN_INVALID_BOX);
  pgnA->gtn_pgnQueueOnResize = nullptr;
  guiProcessResizeQueue();
  EXPECT_EQ(gtnJournalWith("B:OnResized").size(), 1u);
  EXPECT_EQ(Stored(pgnB), (Box2l{0, 0, 20, 20}));
}

TEST_F(LayoutQueues, InvalidationsTravelUpUntilANodeAnswers) {
  struct Case {
    const char *strName;
    INDEX iParentAnswer;
    std::vector<std::string> astrExpected;
  };
  const Case acases[] = {
      {"nobody answers", 0, {"child:Message.Invalidate", "parent:Message.Invalidate", "root:Message.Invalidate"}},
      {"the parent answers", 1, {"child:Message.Invalidate", "parent:Message.Invalidate"}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
    CGtNode *pgnParent = Node("parent", pgnRoot, CGNodeRect(0, 0, 50, 50));
    CGtNode *pgnChild = Node("child", pgnParent, CGNodeRect(0, 0, 5, 5));
    pgnParent->gtn_iInvalidateAnswer = c.iParentAnswer;
    guiProcessInvalidations();
    gtJournal().clear();
    guiInvalidateNode(pgnChild);
    guiInvalidateNode(pgnChild);
    EXPECT_EQ(guiGetQueuedRepaintCount(), 1);
    guiProcessInvalidations();
    EXPECT_EQ(gtnJournalContaining("Message.Invalidate"), c.astrExpected);
    EXPECT_EQ(guiGetQueuedRepaintCount(), 0);
    guiDestroyNode(pgnRoot);
  }
}

TEST_F(LayoutQueues, ReorderIsStableByPriority) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  // Keys: priority after boosting + (4 − index): a 5 + 4, b 10 + 3, c 5 + 2, d 10 + 1, e 3 + 8 + 0.
  const INDEX aiPriority[] = {5, 10, 5, 10, 3};
  const INDEX aiBoost[] = {0, 0, 0, 0, 8};
  const char *astrNames[] = {"a", "b", "c", "d", "e"};
  for (INDEX i = 0; i < 5; i++) {
    CGtNode *pgn = Node(astrNames[i], pgnRoot, gnrZero());
    pgn->gtn_iPriority = aiPriority[i];
    pgn->gtn_iBoost = aiBoost[i];
  }
  guiProcessReorderQueue();
  gtJournal().clear();
  guiInvalidateNodeOrder(pgnRoot);
  guiProcessReorderQueue();
  std::vector<std::string> astrOrder;
  for (CGuiNode *pgn : pgnRoot->gn_pgnp->gnp_cgnChildNodes) astrOrder.push_back(static_cast<CGtNode *>(pgn)->gtn_strName);
  EXPECT_EQ(astrOrder, (std::vector<std::string>{"b", "d", "e", "a", "c"}));
  // Each child hears of its new place, in the new order.
  EXPECT_EQ(gtnJournalContaining("UpdateOrder"),
            (std::vector<std::string>{"b:Message.UpdateOrder", "d:Message.UpdateOrder", "e:Message.UpdateOrder",
                                      "a:Message.UpdateOrder", "c:Message.UpdateOrder"}));
}

TEST_F(LayoutQueues, TheQueuesAreAServiceOfTheGui) {
  CService *psvc = svcFindService(IDENT("Service.GNodeMisc"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.EngineGUI"));
  EXPECT_EQ(psvc->svc_iRunLevel, 1);
  EXPECT_EQ(psvc->svc_iPriority, 100);
  // Stopping takes the nodes off the queues with their marks.
  CGtNode *pgn = Node("A", nullptr, CGNodeRect(0, 0, 10, 10));
  guiQueueRepaint(pgn);
  guiStopNodeQueues();
  EXPECT_EQ(guiGetQueuedRepaintCount(), 0);
  EXPECT_EQ(guiGetQueuedResizeCount(), 0);
  EXPECT_EQ(pgn->gn_pgnp->gnp_ulFlags & (GNF_QUEUED_INV | GNF_QUEUED_RES | GNF_QUEUED_SRT), 0u);
  guiStartNodeQueues();
  guiQueueRepaint(pgn);
  EXPECT_EQ(guiGetQueuedRepaintCount(), 1);
}

TEST_F(LayoutQueues, QueueMembership) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(0, 0, 10, 10));
  RunQueues();
  guiQueueResize(pgnA);
  EXPECT_EQ(guiGetAbsoluteBox(pgnA), (Box2l{0, 0, 10, 10})); // computed at once, still queued
  guiQueueResize(pgnA);
  EXPECT_EQ(guiGetQueuedResizeCount(), 1);
  EXPECT_EQ(Stored(pgnA), GN_INVALID_BOX); // invalidated again
  // Terminated while queued: off every queue; terminated: never queued again.
  guiQueueRepaint(pgnA);
  guiQueueReorder(pgnA);
  guiDestroyNode(pgnA);
  EXPECT_EQ(guiGetQueuedResizeCount(), 1); // the root, queued by the detachment
  EXPECT_EQ(pgnRoot->gn_pgnp->gnp_ulFlags & GNF_QUEUED_RES, GNF_QUEUED_RES);
  EXPECT_EQ(pgnA->gn_pgnp->gnp_ulFlags & (GNF_QUEUED_INV | GNF_QUEUED_RES | GNF_QUEUED_SRT), 0u);
  RunQueues();
  guiQueueResize(pgnA);
  guiQueueRepaint(pgnA);
  EXPECT_EQ(guiGetQueuedResizeCount(), 0);
  EXPECT_EQ(guiGetQueuedRepaintCount(), 0);
}

} // namespace
