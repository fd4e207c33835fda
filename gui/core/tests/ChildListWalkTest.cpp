// Walks over a node's children that send messages go over a copy of the list: a handler that detaches a later
// sibling or adds a child neither makes the walk visit a detached child nor one added meanwhile.

#include "gui/core/EventCallbacks.h"
#include "gui/core/tests/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ChildListWalk : public CNodeTestFixture {};

struct CChange {
  CGuiNode *c_pgnParent;
  CGuiNode *c_pgnLeaves;  // detached from the parent
  CGuiNode *c_pgnArrives; // attached to the parent, when not null
};

INDEX ChangeChildren(void *pvChange, CGuiObject *) {
  CChange *pc = static_cast<CChange *>(pvChange);
  if (pc->c_pgnLeaves != nullptr && guiGetParent(pc->c_pgnLeaves) == pc->c_pgnParent)
    guiSetParent(pc->c_pgnLeaves, nullptr);
  if (pc->c_pgnArrives != nullptr && guiGetParent(pc->c_pgnArrives) == nullptr)
    guiSetParent(pc->c_pgnArrives, pc->c_pgnParent);
  return 0;
}

TEST_F(ChildListWalk, ABroadcastSkipsDetachedChildrenAndNewcomers) {
  CGtNode *pgnP = Node("P", nullptr, CGNodeRect(0, 0, 64, 64));
  CGtNode *pgnA = Node("A", pgnP, CGNodeRect(0, 0, 10, 10));
  CGtNode *pgnB = Node("B", pgnP, CGNodeRect(0, 0, 10, 10));
  Node("C", pgnP, CGNodeRect(0, 0, 10, 10));
  CGtNode *pgnD = Node("D", nullptr, CGNodeRect(0, 0, 10, 10));
  CChange c{pgnP, pgnB, pgnD};
  guiSubscribeEvent(pgnA, IDENT("Message.Probe"), &c, &ChangeChildren);
  gtJournal().clear();
  guiBroadcastMessage(pgnP, IDENT("Message.Probe"), FALSE);
  // The copy was [A, B, C]: A sends B away and brings D, so B is skipped and D waits for the next walk.
  EXPECT_EQ(gtnJournalContaining("Message.Probe"),
            (std::vector<std::string>{"P:Message.Probe", "A:Message.Probe", "C:Message.Probe"}));
  EXPECT_EQ(guiGetParent(pgnD), pgnP);
  guiDestroyNode(pgnB);
}

TEST_F(ChildListWalk, TheHidingPassSkipsAChildDetachedOnTheWay) {
  CGtNode *pgnTop = Node("Top", nullptr, CGNodeRect(0, 0, 64, 64));
  CGtNode *pgnP = Node("P", pgnTop, CGNodeRect(0, 0, 64, 64));
  CGtNode *pgnA = Node("A", pgnP, CGNodeRect(0, 0, 10, 10));
  CGtNode *pgnB = Node("B", pgnP, CGNodeRect(0, 0, 10, 10));
  CGtNode *pgnC = Node("C", pgnP, CGNodeRect(0, 0, 10, 10));
  CChange c{pgnP, pgnB, nullptr};
  guiSubscribeEvent(pgnA, IDENT("Event.BecomeHidden"), &c, &ChangeChildren);
  gtnJournalEvents(pgnA, {"Event.BecomeHidden"});
  gtnJournalEvents(pgnB, {"Event.BecomeHidden"});
  gtnJournalEvents(pgnC, {"Event.BecomeHidden"});
  gtnJournalEvents(pgnP, {"Event.BecomeHidden"});
  gtJournal().clear();
  guiHideNode(pgnP);
  // The children first in list order, then P; B left before its turn and hears nothing.
  EXPECT_EQ(gtnJournalContaining("BecomeHidden"),
            (std::vector<std::string>{"A:Event.BecomeHidden", "C:Event.BecomeHidden", "P:Event.BecomeHidden"}));
  EXPECT_FALSE(guiIsNodeHidden(pgnB));
  guiDestroyNode(pgnB);
}

} // namespace
