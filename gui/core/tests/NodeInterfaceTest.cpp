// The node interface: finding children, re-parenting, showing and hiding under hidden ancestors, frame
// conversions at depth, the client size setter, casts, captions and the interface's members.

#include "gui/core/LayoutQueues.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/tests/NodeTestSupport.h"

namespace {

// Builds small trees of test nodes, applies the gui functions to them and compares the resulting
// child order, visibility, boxes and recorded notifications. Nodes write what they receive to a
// shared journal as "name:Event", so tests clear it just before the step they examine. Where a
// test depends on laid-out boxes or an empty repaint queue, RunQueues comes between the change and
// the check. The root getter is global state that one test installs and the fixture removes again.
class NodeInterface : public CNodeTestFixture {
protected:
  // The getter is removed before the base fixture cleans up, so from then on no root lookup can
  // reach this test's nodes.
  void TearDown() override {
    guiSetRootNodeGetter(nullptr);
    CNodeTestFixture::TearDown();
  }
  // The getter is installed as a plain function pointer and cannot carry state. The root therefore
  // sits in a static slot, returned by reference so that a test can assign to it.
  static CGuiNode *&Root() {
    static CGuiNode *s_pgn = nullptr;
    return s_pgn;
  }
  static CGuiNode *GetRoot() { return Root(); }
};

// The name "dup" occurs twice: below "a", which a plain depth-first walk would reach first, and as
// the root's last child, which must win. "z" is not hidden itself but sits under the hidden "b",
// so a recursive search without GFC_HIDDEN does not reach it.
TEST_F(NodeInterface, FindChildADirectChildWins) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("a", pgnRoot, gnrZero());
  CGtNode *pgnDeep = Node("deep", pgnA, gnrZero());
  CGtNode *pgnDupBelow = Node("dup", pgnA, gnrZero());
  CGtNode *pgnB = Node("b", pgnRoot, gnrZero());
  CGtNode *pgnZ = Node("z", pgnB, gnrZero());
  CGtNode *pgnDup = Node("dup", pgnRoot, gnrZero());
  guiHideNode(pgnB);
  (void)pgnDupBelow;
  struct Case {
    const char *strIdent;
    ULONG ulFlags;
    CGuiNode *pgnExpected;
  };
  const Case acases[] = {
      {"a", 0, pgnA},
      {"deep", 0, nullptr},
      {"deep", GFC_RECURSIVE, pgnDeep},
      // A direct child wins over a deeper node of an earlier child.
      {"dup", GFC_RECURSIVE, pgnDup},
      {"b", 0, nullptr},
      {"b", GFC_HIDDEN, pgnB},
      {"z", GFC_RECURSIVE, nullptr},
      {"z", GFC_RECURSIVE | GFC_HIDDEN, pgnZ},
      {"nothing", GFC_RECURSIVE | GFC_HIDDEN, nullptr},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(std::string(c.strIdent) + " " + std::to_string(c.ulFlags));
    EXPECT_EQ(guiFindChild(pgnRoot, IDENT(c.strIdent), c.ulFlags), c.pgnExpected);
  }
}

// Setting the parent a node already has only reorders it: root's children go from a, b to b, a,
// and no ParentChanged event is sent.
TEST_F(NodeInterface, SettingTheSameParentMovesToTheEnd) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("a", pgnRoot, gnrZero());
  CGtNode *pgnB = Node("b", pgnRoot, gnrZero());
  CGtNode *pgnOther = Node("other", nullptr, gnrZero());
  gtJournal().clear();
  guiSetParent(pgnA, pgnRoot);
  EXPECT_EQ(pgnRoot->gn_pgnp->gnp_cgnChildNodes[0], pgnB);
  EXPECT_EQ(pgnRoot->gn_pgnp->gnp_cgnChildNodes[1], pgnA);
  EXPECT_TRUE(gtnJournalContaining("Event.ParentChanged").empty());
  gtJournal().clear();
  guiSetParent(pgnA, pgnOther);
  EXPECT_EQ(guiGetParent(pgnA), pgnOther);
  EXPECT_EQ(gtnJournalContaining("Event.ParentChanged"), (std::vector<std::string>{"a:Event.ParentChanged root>other"}));
  // The old parent hears of the removal before the new one hears of the addition. The shorter
  // search text matches both messages, so their order is compared too.
  EXPECT_EQ(gtnJournalContaining("Message.Child"),
            (std::vector<std::string>{"root:Message.ChildRemoved", "other:Message.ChildAdded"}));
}

// Show and Hide report a change of the node's own state, while BecomeVisible and BecomeHidden
// report a change of what is effectively seen. A node can get one without the other: G is never
// hidden itself but follows P both ways.
TEST_F(NodeInterface, ShowAndHideUnderAHiddenAncestor) {
  const std::initializer_list<const char *> astrEvents = {"Event.Show", "Event.Hide", "Event.BecomeVisible",
                                                          "Event.BecomeHidden"};
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnP = Node("P", pgnRoot, gnrZero());
  CGtNode *pgnC = Node("C", pgnP, gnrZero());
  CGtNode *pgnG = Node("G", pgnC, gnrZero());
  for (CGtNode *pgn : {pgnP, pgnC, pgnG}) gtnJournalEvents(pgn, astrEvents);
  struct Step {
    const char *strName;
    void (*pfDo)(CGuiNode *);
    CGtNode *pgn;
    std::vector<std::string> astrExpected;
  };
  // The steps build on each other and must keep this order. C is hidden and shown while P is
  // hidden, so its effective visibility does not change and only its own event appears. Hiding P
  // notifies the nodes below before P, and showing it notifies P first; P's own Hide or Show comes
  // last in both.
  const Step asteps[] = {
      {"hide the parent", &guiHideNode, pgnP, {"C:Event.BecomeHidden", "G:Event.BecomeHidden", "P:Event.BecomeHidden", "P:Event.Hide"}},
      {"hide a child of a hidden node", &guiHideNode, pgnC, {"C:Event.Hide"}},
      {"show it again", &guiShowNode, pgnC, {"C:Event.Show"}},
      {"show the parent", &guiShowNode, pgnP, {"P:Event.BecomeVisible", "C:Event.BecomeVisible", "G:Event.BecomeVisible", "P:Event.Show"}},
  };
  for (const Step &s : asteps) {
    SCOPED_TRACE(s.strName);
    gtJournal().clear();
    s.pfDo(s.pgn);
    EXPECT_EQ(gtnJournalContaining(":Event."), s.astrExpected);
  }
  EXPECT_FALSE(guiIsNodeOrParentHidden(pgnG));
  // A child attached under a hidden node is hidden by it.
  guiHideNode(pgnP);
  // The hidden node is the grandparent here, so the state must pass down through C, which is
  // itself shown. The new node's own flag stays clear.
  CGtNode *pgnLate = Node("late", pgnC, gnrZero());
  EXPECT_TRUE(guiIsNodeHiddenByParent(pgnLate));
  EXPECT_FALSE(guiIsNodeHidden(pgnLate));
}

// A refused call must report once and otherwise have no effect: the queued repaint stays, the root
// keeps its one child and nothing reaches the journal.
TEST_F(NodeInterface, RefusedCallsChangeNothing) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnA = Node("A", pgnRoot, gnrZero());
  CGtNode *pgnStranger = Node("stranger", nullptr, gnrZero());
  // The first row needs A to be hidden already. Running the queues afterwards clears pending work,
  // so the repaint counts below start from zero.
  guiHideNode(pgnA);
  RunQueues();
  struct Case {
    const char *strName;
    void (*pfDo)(CGuiNode *, CGuiNode *);
    CGuiNode *pgnParent;
    CGuiNode *pgn;
  };
  const Case acases[] = {
      {"hide a hidden node", &guiHideChildNode, pgnRoot, pgnA},
      {"hide a node of another parent", &guiHideChildNode, pgnRoot, pgnStranger},
      {"remove a node of another parent", &guiRemoveChildNode, pgnRoot, pgnStranger},
      {"show a node of another parent", &guiShowChildNode, pgnA, pgnStranger},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    // A repaint is queued first, so a call that wrongly dropped or added an entry would change the
    // count from 1.
    guiQueueRepaint(c.pgn);
    gtJournal().clear();
    CCodeGuardWatch cgw;
    c.pfDo(c.pgnParent, c.pgn);
    EXPECT_EQ(cgw.Count(), 1);
    EXPECT_EQ(guiGetQueuedRepaintCount(), 1);
    EXPECT_EQ(pgnRoot->gn_pgnp->gnp_cgnChildNodes.Count(), 1);
    EXPECT_TRUE(gtJournal().empty());
    // Empties the queue for the next row. Otherwise A's entry from the first row would join the
    // stranger's in the second and the count would be 2.
    guiProcessInvalidations();
  }
}

TEST_F(NodeInterface, FramesRoundTripAtDepth) {
  // The root at (100, 50) on the desktop, with a strip 20 high; P at (10, 10) of its content with its own strip
  // 8 high and content scrolled by (0, 5); Q at (2, 30) of P's content; a border node inside Q.
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(100, 50, 400, 250));
  // The strip takes 20 from the top of the root's content area, so content coordinates in the root
  // start 20 below its own top edge.
  Node("rootStrip", pgnRoot, gnrZero())->gtn_slStrip = 20;
  CGtNode *pgnP = Node("P", pgnRoot, CGNodeRect(10, 10, 110, 110));
  CGtNode *pgnPStrip = Node("PStrip", pgnP, gnrZero());
  pgnPStrip->gtn_slStrip = 8;
  // P is 100 high and its strip leaves 92 for content. A logical height of 300 gives it something
  // to scroll.
  pgnP->gtn_vLogical = {100, 300};
  CGtNode *pgnQ = Node("Q", pgnP, CGNodeRect(2, 30, 52, 80));
  CGtNode *pgnQBorder = Node("QBorder", pgnQ, gnrZero());
  pgnQBorder->gtn_slBorder = 3;
  // Strips, borders and boxes must be laid out before the offset is set and positions are read.
  RunQueues();
  guiSetPhysicalOffset(pgnP, {0, 5});
  // P's content (0, 0) is its own (0, 8 − 5), the root's content (10, 13), the root's own (10, 33).
  EXPECT_EQ(guiClientToRoot(pgnP, {0, 0}), (Vector2l{110, 83}));
  // P's own origin is not affected by its strip or scrolling: 100 + 10 across and 50 + 20 + 10
  // down.
  EXPECT_EQ(guiLocalToRoot(pgnP, {0, 0}), (Vector2l{110, 80}));
  EXPECT_EQ(guiGetNodeScreenBox(pgnP), (Box2l{110, 80, 210, 180}));
  // Q's own (0, 0): P's content (2, 30), hence the desktop (112, 113).
  EXPECT_EQ(guiLocalToRoot(pgnQ, {0, 0}), (Vector2l{112, 113}));
  // Q is 50 × 50 at (112, 113), and its border of 3 is taken off each side: 112 + 3 = 115 and 162
  // - 3 = 159 across.
  EXPECT_EQ(guiGetNodeScreenClientBox(pgnQ), (Box2l{115, 116, 159, 160}));
  // One point is negative and one lies below Q's height of 50, so the conversions must not clamp
  // to the node's box.
  const Vector2l avPoints[] = {{0, 0}, {7, -3}, {49, 51}};
  for (CGuiNode *pgn : {static_cast<CGuiNode *>(pgnRoot), static_cast<CGuiNode *>(pgnP), static_cast<CGuiNode *>(pgnPStrip),
                        static_cast<CGuiNode *>(pgnQ), static_cast<CGuiNode *>(pgnQBorder)}) {
    SCOPED_TRACE(static_cast<CGtNode *>(pgn)->gtn_strName);
    for (const Vector2l &v : avPoints) {
      // A round trip only proves that the two directions undo each other. The fixed positions
      // above pin down the actual numbers.
      EXPECT_EQ(guiRootToClient(pgn, guiClientToRoot(pgn, v)), v);
      EXPECT_EQ(guiRootToLocal(pgn, guiLocalToRoot(pgn, v)), v);
    }
  }
  EXPECT_TRUE(guiIsDescendantOf(pgnQBorder, pgnRoot, TRUE));
  EXPECT_FALSE(guiIsDescendantOf(pgnQBorder, pgnRoot, FALSE));
}

TEST_F(NodeInterface, NodesUnderAPointFromTheRootDown) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(100, 50, 300, 150));
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(10, 10, 60, 60));
  CGtNode *pgnB = Node("B", pgnRoot, CGNodeRect(40, 40, 90, 90));
  CGtNode *pgnInA = Node("inA", pgnA, CGNodeRect(30, 30, 40, 40));
  // Covers the whole root and is its last child, so it would come right after the root in each hit
  // list if hidden nodes were counted.
  CGtNode *pgnHidden = Node("hidden", pgnRoot, CGNodeRect(0, 0, 200, 100));
  guiHideNode(pgnHidden);
  RunQueues();
  Root() = pgnRoot;
  guiSetRootNodeGetter(&GetRoot);
  struct Case {
    const char *strName;
    Vector2l vPoint;
    std::vector<CGuiNode *> apgnExpected;
  };
  // Points are desktop positions. (145, 95) is (45, 45) in the root, inside A, B and inA, which
  // spans 40 to 50 there. (180, 135) is (80, 85), past A's 60. The last point is one pixel left of
  // the root's edge at 100.
  const Case acases[] = {
      // Children from the last to the first, each searched below before the next.
      {"in the overlap", {145, 95}, {pgnRoot, pgnB, pgnA, pgnInA}},
      {"in B only", {180, 135}, {pgnRoot, pgnB}},
      {"off the root", {99, 95}, {}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CStaticStackArray<CGuiNode *> agn;
    guiGetNodesUnderPoint(agn, c.vPoint);
    EXPECT_EQ(std::vector<CGuiNode *>(agn.begin(), agn.end()), c.apgnExpected);
  }
  // A broadcast without a node goes to the root.
  gtJournal().clear();
  guiBroadcastMessage(nullptr, IDENT("Message.Probe"), FALSE);
  // The tree has five nodes, and four entries match the root, A, B and inA, with the hidden one
  // left out.
  EXPECT_EQ(gtnJournalContaining("Message.Probe").size(), 4u);
}

// Glued sides depend on the parent's size, so they are left out of the extent. Counting the glued
// bottom of -500 would push it to 50 + 500 = 550. The hidden child is skipped too, or the width
// would be 510 instead of 110.
TEST_F(NodeInterface, LogicalSizeFromTheChildrensFixedSides) {
  CGtNode *pgn = Node("scrolled", nullptr, CGNodeRect(0, 0, 100, 50));
  Node("fixed", pgn, CGNodeRect(-10, 5, 30, 80));
  Node("glued", pgn, CGNodeRect(CGNCFixed(20), CGNCFixed(-3), CGNCGlued(0), CGNCGlued(-500)));
  CGtNode *pgnHidden = Node("hidden", pgn, CGNodeRect(0, 0, 500, 500));
  guiHideNode(pgnHidden);
  // x from −10 to the client's 100; y from the glued child's −3 to the fixed child's 80.
  EXPECT_EQ(guiCalculateLogicalSizeFromChildren(pgn, {0, 0, 100, 50}), (Vector2l{110, 83}));
}

TEST_F(NodeInterface, ClientSizeCountsTheNonClientParts) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 400, 300));
  CGtNode *pgn = Node("framed", pgnRoot, CGNodeRect(10, 20, 50, 60));
  Node("border", pgn, gnrZero())->gtn_slBorder = 4;
  // The border's 4 pixels reach the client box only through layout, so the queues run before the
  // first check.
  RunQueues();
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{4, 4, 36, 36}));
  // The requested size is that of the client area, and the border is added around it: 200 + 8 =
  // 208 wide and 100 + 8 = 108 high. The top left corner stays at (10, 20), which puts the far
  // corner at (218, 128).
  guiSetNodeClientSize(pgn, {200, 100});
  RunQueues();
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{10, 20, 218, 128}));
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{4, 4, 204, 104}));
}

TEST_F(NodeInterface, CastsCaptionsAndTheInterface) {
  CGtNode *pgn = Node("node", nullptr, CGNodeRect(1, 2, 3, 4));
  IGuiNode *pgni = guiGetNodeInterface(pgn);
  ASSERT_NE(pgni, nullptr);
  EXPECT_EQ(pgni->GetNode(), pgn);
  EXPECT_EQ(pgni->GetIdent(), IDENT("node"));
  EXPECT_EQ(pgni->GetAbsoluteBox(), (Box2l{1, 2, 3, 4}));
  EXPECT_EQ(guiCastToNode(guiGetMetaPointer(pgn)), pgn);
  EXPECT_EQ(guiGetMetaHandle(pgn).GetObject(), pgn);
  EXPECT_STREQ(guiGetNodeCaption(pgn).ConstData(), "CGtNode");

  // A gui object that is not a node makes the cast answer null, as does an empty meta pointer.
  IGuiObject *pgoiOther = guiCreateObject(IDENT("Test.Object"));
  ASSERT_NE(pgoiOther, nullptr);
  EXPECT_EQ(guiCastToNode(IGuiObject::GetMetaPointer(pgoiOther)), nullptr);
  EXPECT_EQ(guiCastToNode(CMetaPointer()), nullptr);
  // An interface whose object is no node: GetNode answers null without a report, the others report once.
  IGuiNode gniForeign;
  gniForeign.goi_pgo = IGuiObject::GetObject(pgoiOther);
  {
    CCodeGuardWatch cgw;
    EXPECT_EQ(gniForeign.GetNode(), nullptr);
    EXPECT_EQ(cgw.Count(), 0);
    // Each call on a foreign object returns a value that means no answer: the invalid box, a
    // preferred size of -1 on both axes, or FALSE. The three calls add one report each, hence the
    // count of 3.
    EXPECT_EQ(gniForeign.GetAbsoluteBox(), GN_INVALID_BOX);
    EXPECT_EQ(gniForeign.GetPreferredSize(), (Vector2l{-1, -1}));
    EXPECT_FALSE(gniForeign.RequestClose(TRUE));
    EXPECT_EQ(cgw.Count(), 3);
  }
  // The pointer is cleared before the object is destroyed, so the interface, which lives until the
  // end of the test, is not left pointing at freed memory.
  gniForeign.goi_pgo = nullptr;
  guiDestroyObject(pgoiOther);
}

} // namespace
