// The node tree's passes: paint order and click order of overlapping children, the non-client strip, the
// passes that skip hidden and custom-painted children, close requests, termination, scroll offsets and
// preferred sizes.

#include "engine/gfx/DrawPort.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/tests/NodeTestSupport.h"

namespace {

class NodeTree : public CNodeTestFixture {};

// Takes the event without writing to the journal, so the expected lists hold only the nodes' own
// calls.
INDEX TakeEveryMouseEvent(void *, CGuiObject *, MouseEventType, Vector2l &) {
  return 1;
}

TEST_F(NodeTree, OverlapPaintAndClickOrder) {
  // A (index 0, the front) and B (index 1) overlap on (30, 30)-(50, 50).
  struct Case {
    const char *strName;
    // Given in the root's frame, while the journal shows each node's own frame: (40, 40) is 30,30
    // in A, whose corner is (10, 10), and 10,10 in B, whose corner is (30, 30).
    Vector2l vPoint;
    BOOL bATakes;
    BOOL bBTakes;
    // What the root's Mouse returns: TRUE as soon as one node takes the event, FALSE when the
    // root, asked last, refuses too.
    BOOL bResult;
    std::vector<std::string> astrExpected;
  };
  const Case acases[] = {
      {"the front child first", {40, 40}, TRUE, TRUE, TRUE, {"A:OnMouse 30,30"}},
      {"the child behind when the front refuses", {40, 40}, FALSE, TRUE, TRUE, {"A:OnMouse 30,30", "B:OnMouse 10,10"}},
      {"the node after its children", {40, 40}, FALSE, FALSE, FALSE,
       {"A:OnMouse 30,30", "B:OnMouse 10,10", "root:OnMouse 40,40"}},
      {"the max edge is inside", {50, 50}, TRUE, TRUE, TRUE, {"A:OnMouse 40,40"}},
      {"behind only", {60, 60}, TRUE, TRUE, TRUE, {"B:OnMouse 30,30"}},
      {"outside both", {5, 95}, TRUE, TRUE, FALSE, {"root:OnMouse 5,95"}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
    CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(10, 10, 50, 50));
    CGtNode *pgnB = Node("B", pgnRoot, CGNodeRect(30, 30, 70, 70));
    // Covers the whole root and would take the event. If hidden children were asked, the case
    // outside both A and B would return TRUE and name this node.
    Node("hidden", pgnRoot, CGNodeRect(0, 0, 100, 100))->gtn_bTakesMouse = TRUE;
    guiHideNode(guiFindChild(pgnRoot, IDENT("hidden"), GFC_HIDDEN));
    pgnA->gtn_bTakesMouse = c.bATakes;
    pgnB->gtn_bTakesMouse = c.bBTakes;
    // The boxes must be laid out before painting and hit testing; the journal is then cleared of
    // what creation and layout wrote.
    RunQueues();
    gtJournal().clear();
    CDrawPort dp;
    dp.dp_boxRect = dp.dp_boxClip = {0, 0, 100, 100};
    pgnRoot->Paint(&dp);
    // Painting runs against the click order: B is painted before A, so the front child, which is
    // asked first, ends up on top.
    EXPECT_EQ(gtnJournalContaining("OnPaint"), (std::vector<std::string>{"root:OnPaint", "B:OnPaint", "A:OnPaint"}));
    gtJournal().clear();
    // Mouse takes the point by reference, so it gets a copy and the const case stays as it is.
    Vector2l vPoint = c.vPoint;
    EXPECT_EQ(pgnRoot->Mouse(MET_LMOUSE_DOWN, vPoint), c.bResult);
    EXPECT_EQ(gtnJournalContaining("OnMouse"), c.astrExpected);
    // Each case builds its own tree, so the old root is ended here; TearDown then finds it
    // terminating or gone and passes over it.
    guiDestroyNode(pgnRoot);
  }
}

TEST_F(NodeTree, TheNonClientStripIsOfferedTheEventFirst) {
  struct Case {
    const char *strName;
    // In the root's frame. On the content, 20 is taken off y: (10, 30) reaches K and the root as
    // 10,10, and (60, 20) reaches the root as 60,0, missing K, which ends at x 50.
    Vector2l vPoint;
    std::vector<std::string> astrExpected;
  };
  // The root's client box is (0, 20)-(100, 100) below a strip 20 high; K lies at (0, 0)-(50, 50) of the content.
  const Case acases[] = {
      {"on the strip", {10, 5}, {"root:OnMouseNC 10,5", "strip:OnMouse 10,5"}},
      {"on a client child", {10, 30}, {"K:OnMouse 10,10", "root:OnMouse 10,10"}},
      // The strip's box and the client box share the edge y = 20, and edges count as inside for both.
      {"on the client edge", {60, 20}, {"strip:OnMouse 60,20", "root:OnMouse 60,0"}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
    // The empty rectangle does not matter: CalculateBox puts the strip at (0, 0)-(100, 20) of the
    // root.
    Node("strip", pgnRoot, gnrZero())->gtn_slStrip = 20;
    Node("K", pgnRoot, CGNodeRect(0, 0, 50, 50));
    RunQueues();
    gtJournal().clear();
    Vector2l vPoint = c.vPoint;
    // No node here takes the event, so it travels the whole way and the journal shows everyone who
    // was offered it.
    EXPECT_FALSE(pgnRoot->Mouse(MET_LMOUSE_DOWN, vPoint));
    // The search text also matches "OnMouseNC", which the root is sent only for the point outside
    // its client box.
    EXPECT_EQ(gtnJournalContaining("OnMouse"), c.astrExpected);
    guiDestroyNode(pgnRoot);
  }
}

// TRUE lets the node have the event. The cast relies on the tree being made of CGtNode only.
BOOL RefuseNodeA(CGuiNode *pgn, MouseEventType) {
  return static_cast<CGtNode *>(pgn)->gtn_strName != "A";
}

TEST_F(NodeTree, ANodeTheControllerRefusesIsPassedOver) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(10, 10, 50, 50));
  pgnA->gtn_bTakesMouse = TRUE;
  Node("inA", pgnA, CGNodeRect(0, 0, 5, 5));
  RunQueues();
  // The filter is set for the whole GUI, not for this tree, so the old one is kept and put back at
  // the end.
  const FIsMouseNodeAllowed pfOld = guiSetMouseNodeFilter(&RefuseNodeA);
  Vector2l vPoint = {12, 12};
  EXPECT_FALSE(pgnRoot->Mouse(MET_LMOUSE_DOWN, vPoint));
  // A's child still gets the event; A itself does not, the root after it does.
  EXPECT_EQ(gtnJournalContaining("OnMouse"), (std::vector<std::string>{"inA:OnMouse 2,2", "root:OnMouse 12,12"}));
  guiSetMouseNodeFilter(pfOld);
}

TEST_F(NodeTree, TheHandleCallbacksSeeEveryEvent) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(10, 10, 50, 50));
  guiSubscribeMouse(pgnRoot, IDENT("Event.Mouse_Handle"), nullptr, &TakeEveryMouseEvent);
  RunQueues();
  // Nothing else takes the event: the handle callbacks' answer is the result.
  Vector2l vOutside = {80, 80};
  // The point lies outside A and the root's own OnMouse refuses, so TRUE can come only from the
  // callback.
  EXPECT_TRUE(pgnRoot->Mouse(MET_LMOUSE_DOWN, vOutside));
  EXPECT_EQ(gtnJournalContaining("OnMouse"), (std::vector<std::string>{"root:OnMouse 80,80"}));
  // A child takes it: the callbacks ran all the same, before it.
  pgnA->gtn_bTakesMouse = TRUE;
  gtJournal().clear();
  Vector2l vInside = {20, 20};
  EXPECT_TRUE(pgnRoot->Mouse(MET_LMOUSE_DOWN, vInside));
  // The callback's answer does not stop the event on its way to A; once A takes it, the root's
  // OnMouse is not called.
  EXPECT_EQ(gtnJournalContaining("OnMouse"), (std::vector<std::string>{"A:OnMouse 10,10"}));
}

TEST_F(NodeTree, PassesSkipHiddenChildrenAndPaintSkipsCustomPainters) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnHidden = Node("hidden", pgnRoot, CGNodeRect(0, 0, 10, 10));
  // Visible itself, but under a hidden parent: it shows that a pass skips the whole subtree and
  // not just the hidden node.
  Node("below", pgnHidden, CGNodeRect(0, 0, 5, 5));
  CGtNode *pgnCustom = Node("custom", pgnRoot, CGNodeRect(0, 0, 10, 10));
  guiHideNode(pgnHidden);
  guiSetCustomPaint(pgnCustom);
  RunQueues();
  gtJournal().clear();
  pgnRoot->Idle();
  // Children before the node.
  EXPECT_EQ(gtnJournalContaining("OnIdle"), (std::vector<std::string>{"custom:OnIdle", "root:OnIdle"}));
  gtJournal().clear();
  CDrawPort dp;
  dp.dp_boxRect = dp.dp_boxClip = {0, 0, 100, 100};
  pgnRoot->Paint(&dp);
  EXPECT_EQ(gtnJournalContaining("OnPaint"), (std::vector<std::string>{"root:OnPaint"}));
  gtJournal().clear();
  // The last argument says whether hidden children are included. In both forms a node gets the
  // message before its children, unlike in the idle pass.
  guiBroadcastMessage(pgnRoot, IDENT("Message.Probe"), FALSE);
  EXPECT_EQ(gtnJournalContaining("Message.Probe"), (std::vector<std::string>{"root:Message.Probe", "custom:Message.Probe"}));
  gtJournal().clear();
  guiBroadcastMessage(pgnRoot, IDENT("Message.Probe"), TRUE);
  EXPECT_EQ(gtnJournalContaining("Message.Probe"),
            (std::vector<std::string>{"root:Message.Probe", "hidden:Message.Probe", "below:Message.Probe",
                                      "custom:Message.Probe"}));
}

TEST_F(NodeTree, ARefusingChildKeepsItsParent) {
  struct Case {
    const char *strName;
    BOOL bMiddleStays;
    BOOL bParentStays;
    // When the middle child refuses, the other two are terminated all the same. When nobody
    // refuses, Close terminates none of them and leaves their end to the parent's own termination.
    std::vector<bool> abAlive; // first, middle, last
  };
  const Case acases[] = {
      {"the middle child refuses", TRUE, TRUE, {false, true, false}},
      {"no child refuses", FALSE, FALSE, {true, true, true}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGtNode *pgnParent = Node("parent", nullptr, CGNodeRect(0, 0, 100, 100));
    Handle<CGuiNode> ahgn[3];
    // The three share one name, so they are told apart by handle and not by journal entry.
    for (INDEX i = 0; i < 3; i++) ahgn[i] = Node("child", pgnParent, gnrZero());
    static_cast<CGtNode *>(ahgn[1].Get())->gtn_bStays = c.bMiddleStays;
    gtJournal().clear();
    // Close answers whether the node stays, the opposite sense of guiRequestClose below, which
    // answers whether it was closed.
    EXPECT_EQ(pgnParent->Close(), c.bParentStays);
    // Children are asked from the last to the first.
    EXPECT_EQ(gtnJournalContaining("OnClose").size(), 4u);
    for (INDEX i = 0; i < 3; i++) EXPECT_EQ(!CGuiObject::IsTerminating(ahgn[i].Get()), c.abAlive[size_t(i)]) << i;
    // Holds in both cases: Close asks the parent but does not terminate it.
    EXPECT_FALSE(CGuiObject::IsTerminating(pgnParent));
    // A request without force closes the node only when nothing objects.
    EXPECT_EQ(guiRequestClose(pgnParent, FALSE), !c.bParentStays);
    EXPECT_EQ(CGuiObject::IsTerminating(pgnParent), !c.bParentStays);
    // In the refusing case the parent survives this and stays among the fixture's roots until
    // TearDown.
    guiDeleteDestroyedObjects();
  }
}

TEST_F(NodeTree, AnyNodeOfTheSubtreeMayRefuseTheClose) {
  struct Case {
    const char *strName;
    BOOL bHiddenGrandchildRefuses;
    BOOL bForce;
    BOOL bResult;
    // A refusal through "Message.AllowClose" ends the request before the close pass, so OnClose is
    // then called on no node.
    size_t ctCloseCalls;
  };
  const Case acases[] = {
      {"a hidden grandchild refuses", TRUE, FALSE, FALSE, 0},
      {"force does not overrule a refusal", TRUE, TRUE, FALSE, 0},
      // A child would stay, but force terminates without asking.
      {"forced", FALSE, TRUE, TRUE, 0},
      // The close pass asks hidden children too: the parent, both children and the grandchild.
      {"asked", FALSE, FALSE, FALSE, 4},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGtNode *pgnParent = Node("parent", nullptr, CGNodeRect(0, 0, 100, 100));
    CGtNode *pgnChild = Node("child", pgnParent, gnrZero());
    // Set in each case, so that "forced" and "asked" differ only in bForce: without force this
    // answer keeps the parent open.
    pgnChild->gtn_bStays = TRUE;
    CGtNode *pgnHidden = Node("hidden", pgnParent, gnrZero());
    Node("grandchild", pgnHidden, gnrZero())->gtn_bRefusesClose = c.bHiddenGrandchildRefuses;
    guiHideNode(pgnHidden);
    gtJournal().clear();
    EXPECT_EQ(guiRequestClose(pgnParent, c.bForce), c.bResult);
    // Four in each case: the question goes to the parent, both children and the hidden grandchild,
    // and a refusal does not cut it short.
    EXPECT_EQ(gtnJournalContaining("Message.AllowClose").size(), 4u);
    EXPECT_EQ(gtnJournalContaining("OnClose").size(), c.ctCloseCalls);
    EXPECT_EQ(CGuiObject::IsTerminating(pgnParent), c.bResult);
    guiDeleteDestroyedObjects();
  }
}

TEST_F(NodeTree, TerminationEndsChildrenFromTheLast) {
  CGtNode *pgnParent = Node("parent", nullptr, CGNodeRect(0, 0, 100, 100));
  Node("first", pgnParent, gnrZero());
  Node("second", pgnParent, gnrZero());
  // Drops the entries from creation, so that the first one found for "second" below belongs to its
  // termination.
  gtJournal().clear();
  guiDestroyNode(pgnParent);
  // The text does not match "Event.PreTerminate", so each node appears once. The parent is
  // notified first, then its children from the back.
  EXPECT_EQ(gtnJournalContaining("Event.Terminate"),
            (std::vector<std::string>{"parent:Event.Terminate", "second:Event.Terminate", "first:Event.Terminate"}));
  // Each child's termination runs before it leaves its parent.
  const std::vector<std::string> astr = gtnJournalWith("second:");
  // An assertion that stops the test, because front() on an empty vector is undefined.
  ASSERT_GE(astr.size(), 3u);
  EXPECT_EQ(astr.front(), "second:Event.PreTerminate");
  // The parent may still be read: destroying only marks it, and the deletion waits for
  // guiDeleteDestroyedObjects in TearDown.
  EXPECT_EQ(pgnParent->gn_pgnp->gnp_cgnChildNodes.Count(), 0);
}

TEST_F(NodeTree, ScrollOffsetsClampToTheContent) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  // Set before the queues run, because the layout picks it up through CalculateLogicalSize.
  pgnRoot->gtn_vLogical = {100, 300};
  RunQueues();
  struct Case {
    Vector2l vRequested;
    Vector2l vExpected;
  };
  // The offset ranges from 0 to logical size minus client size, here 100 - 100 = 0 across and 300
  // - 100 = 200 down. So -5 and 3 both become 0, 10000 becomes 200, and 50 is kept.
  const Case acases[] = {{{-5, 10000}, {0, 200}}, {{3, 50}, {0, 50}}};
  for (const Case &c : acases) {
    guiSetPhysicalOffset(pgnRoot, c.vRequested);
    EXPECT_EQ(guiGetPhysicalOffset(pgnRoot), c.vExpected);
  }
  gtJournal().clear();
  // The same offset the last case left, so no change may be announced.
  guiSetPhysicalOffset(pgnRoot, {0, 50});
  EXPECT_TRUE(gtnJournalContaining("PhysicalOffsetChanged").empty());
  // A logical size below the client box's becomes the client box's.
  pgnRoot->gtn_vLogical = {10, 10};
  // Changing the field alone tells the layout nothing; the node has to be queued for the new size
  // to be read.
  guiInvalidateNodeLayout(pgnRoot);
  RunQueues();
  EXPECT_EQ(guiGetLogicalSize(pgnRoot), (Vector2l{100, 100}));
  // With content and client box equal the range is 0, so the earlier offset of 50 is pulled back.
  EXPECT_EQ(guiGetPhysicalOffset(pgnRoot), (Vector2l{0, 0}));
}

TEST_F(NodeTree, PreferredSizesAddTheNonClientStrips) {
  struct Case {
    const char *strName;
    Vector2l vOwn;
    Vector2l vStrip;
    Vector2l vExpected;
  };
  // Each axis is summed by itself, with -1 for unknown. An unknown strip width counts as 0, so 30
  // stays 30, but an unknown width of the node's own stays -1 even though the strip asks for 4;
  // the heights still add to 10 + 20 = 30.
  const Case acases[] = {
      {"none of its own", {-1, -1}, {5, 5}, {-1, -1}},
      {"both known", {30, 10}, {0, 20}, {30, 30}},
      {"the strip's width unknown", {30, 10}, {-1, 20}, {30, 30}},
      {"its own width unknown", {-1, 10}, {4, 20}, {-1, 30}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGtNode *pgn = Node("node", nullptr, CGNodeRect(0, 0, 100, 100));
    pgn->gtn_vPreferred = c.vOwn;
    CGtNode *pgnStrip = Node("strip", pgn, gnrZero());
    // Only makes the node non-client; the size that is added comes from its preferred size, set on
    // the next line.
    pgnStrip->gtn_slStrip = 20;
    pgnStrip->gtn_vPreferred = c.vStrip;
    // So large that it would show in the result if client children were counted.
    Node("client", pgn, gnrZero())->gtn_vPreferred = {1000, 1000};
    EXPECT_EQ(guiGetPreferredSize(pgn), c.vExpected);
    guiDestroyNode(pgn);
  }
}

} // namespace
