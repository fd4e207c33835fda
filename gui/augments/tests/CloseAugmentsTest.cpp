// Closing through the close augment, hiding instead of closing through the no-close augment, a veto on the
// way, and a node that follows its parent's scrolling through the clone-offset augment.

#include "core/resources/Handle.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CloseAugments.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/CloneOffsetAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"

#include <gtest/gtest.h>

namespace {

const IDENT g_idPanels("Group.TestPanels");

// "Message.AllowClose": argument 1 is the flag that any node of the subtree may clear.
INDEX RefuseClose(void *, CGuiObject *) {
  CMetaPointer mp = guiGetCmdArgMetaPointer(1);
  if (mp.mp_pObject != nullptr) *static_cast<BOOL *>(mp.mp_pObject) = FALSE;
  return 1;
}

// A content of 300 x 200 for every node that asks with this.
INDEX BigContent(void *, CGuiObject *) {
  CMetaPointer mp = guiGetCmdArgMetaPointer(1);
  if (mp.mp_pObject != nullptr) *static_cast<Vector2l *>(mp.mp_pObject) = Vector2l{300, 200};
  return 0;
}

class CloseAugments : public CAugmentTest {};

// P was active before Q; Q, with a child C, is asked to close.
TEST_F(CloseAugments, ACloseRequestClosesHidesOrIsRefused) {
  struct Case {
    const char *strName;
    BOOL bNoClose;
    BOOL bVeto;
    BOOL bGone, bHidden, bPActiveAgain;
  };
  const Case acase[] = {
      {"closed, and the earlier node active again", FALSE, FALSE, TRUE, FALSE, TRUE},
      {"hidden instead, nothing restored", TRUE, FALSE, FALSE, TRUE, FALSE},
      {"refused: stays open", FALSE, TRUE, FALSE, FALSE, FALSE},
      {"refused before the no-close augment is asked", TRUE, TRUE, FALSE, FALSE, FALSE},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgnP = Node("P", nullptr, Box2l{0, 0, 30, 40});
    CGuiNode *pgnQ = Node("Q", nullptr, Box2l{32, 0, 62, 40});
    CGuiNode *pgnC = Node("C", pgnQ, Box2l{2, 2, 10, 10});
    for (CGuiNode *pgn : {pgnP, pgnQ}) IActivationAugment::Attach(pgn)->JoinGroup(g_idPanels, TRUE);
    ASSERT_NE(guiAttachCloseAugment(pgnQ), nullptr);
    if (c.bNoClose) {
      ASSERT_NE(guiAttachNoCloseAugment(pgnQ), nullptr);
    }
    if (c.bVeto) guiSubscribeEvent(pgnC, IDENT("Message.AllowClose"), nullptr, &RefuseClose);
    guiActivateNode(pgnP);
    guiActivateNode(pgnQ);
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(guiGetActiveNode(g_idPanels), pgnQ);

    const Handle<CGuiNode> hgnQ(pgnQ), hgnC(pgnC);
    EXPECT_EQ(guiSendMessage(pgnQ, IDENT("Message.CloseRequest")), 1) << "taken, closed or not";
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(hgnQ.Get() == nullptr, bool(c.bGone));
    EXPECT_EQ(hgnC.Get() == nullptr, bool(c.bGone)) << "the child goes with it or stays";
    if (!c.bGone) {
      EXPECT_EQ(bool(guiIsNodeHidden(pgnQ)), bool(c.bHidden));
      EXPECT_FALSE(guiIsNodeHidden(pgnC)) << "a hidden node's children are not closed";
    }
    EXPECT_EQ(guiGetActiveNode(g_idPanels) == pgnP, bool(c.bPActiveAgain));
    guiDestroyNode(pgnP);
    if (hgnQ.Get() != nullptr) guiDestroyNode(pgnQ);
    ASSERT_TRUE(StepUntilIdle());
  }
}

// A no-close augment alone: the node's close hides it and answers that the node stays.
TEST_F(CloseAugments, ANoCloseNodeIsHiddenByAPlainClose) {
  CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 30, 40});
  ASSERT_NE(guiAttachNoCloseAugment(pgn), nullptr);
  const Handle<CGuiNode> hgn(pgn);
  EXPECT_FALSE(guiRequestClose(pgn, FALSE));
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_NE(hgn.Get(), nullptr);
  EXPECT_TRUE(guiIsNodeHidden(pgn));
  // Hidden already: closed again it stays as it is.
  EXPECT_FALSE(guiRequestClose(pgn, FALSE));
  EXPECT_TRUE(guiIsNodeHidden(pgn));
  // A forced close does not ask it.
  EXPECT_TRUE(guiRequestClose(pgn, TRUE));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(hgn.Get(), nullptr);
}

// P (content 300 x 200 in a 40 x 30 box) scrolled to (25, 15); its child C (same content) follows as set.
TEST_F(CloseAugments, ACloneOffsetNodeFollowsItsParentsScrollingOnTheChosenAxes) {
  struct Case {
    BOOL bCloneX, bCloneY;
    Vector2l vChild;
  };
  const Case acase[] = {
      {TRUE, FALSE, {25, 0}}, {FALSE, TRUE, {0, 15}}, {TRUE, TRUE, {25, 15}}, {FALSE, FALSE, {0, 0}}};
  for (const Case &c : acase) {
    SCOPED_TRACE(testing::Message() << c.bCloneX << c.bCloneY);
    CGuiNode *pgnP = Node("P", nullptr, Box2l{0, 0, 40, 30});
    CGuiNode *pgnC = Node("C", pgnP, Box2l{0, 0, 40, 30});
    for (CGuiNode *pgn : {pgnP, pgnC}) guiSubscribeEvent(pgn, IDENT("Message.CalculateLogicalSize"), nullptr, &BigContent);
    ASSERT_NE(guiAttachCloneOffsetAugment(pgnC, c.bCloneX, c.bCloneY), nullptr);
    ASSERT_TRUE(StepUntilIdle());
    guiSetPhysicalOffset(pgnP, {25, 15});
    EXPECT_EQ(guiGetPhysicalOffset(pgnC), c.vChild);
    guiDestroyNode(pgnP);
    ASSERT_TRUE(StepUntilIdle());
  }
}

// The augment keeps following the parent it was attached under, and leaves exactly that one when its node
// goes, wherever the node has moved meanwhile: the first parent scrolling later reaches no freed augment.
TEST_F(CloseAugments, ACloneOffsetNodeMovedToAnotherParentLeavesTheFirstCleanly) {
  CGuiNode *pgnP1 = Node("P1", nullptr, Box2l{0, 0, 40, 30});
  CGuiNode *pgnP2 = Node("P2", nullptr, Box2l{0, 32, 40, 62});
  CGuiNode *pgnC = Node("C", pgnP1, Box2l{0, 0, 40, 30});
  for (CGuiNode *pgn : {pgnP1, pgnP2, pgnC}) {
    guiSubscribeEvent(pgn, IDENT("Message.CalculateLogicalSize"), nullptr, &BigContent);
  }
  ASSERT_NE(guiAttachCloneOffsetAugment(pgnC, TRUE, TRUE), nullptr);
  guiSetParent(pgnC, pgnP2);
  ASSERT_TRUE(StepUntilIdle());
  guiSetPhysicalOffset(pgnP2, {5, 5});
  EXPECT_EQ(guiGetPhysicalOffset(pgnC), (Vector2l{0, 0})) << "the new parent is not followed";
  guiSetPhysicalOffset(pgnP1, {25, 15});
  EXPECT_EQ(guiGetPhysicalOffset(pgnC), (Vector2l{25, 15}));
  guiDestroyNode(pgnC);
  ASSERT_TRUE(StepUntilIdle());
  guiSetPhysicalOffset(pgnP1, {10, 10});
  EXPECT_EQ(guiGetPhysicalOffset(pgnP1), (Vector2l{10, 10}));
}

TEST_F(CloseAugments, ACloneOffsetNodeWithoutParentReportsOnceAndDoesNothing) {
  IPlainNode *pi = guiCreatePlainNode(nullptr, CGNodeRect(0, 0, 10, 10), IDENT("Alone"));
  ASSERT_NE(pi, nullptr);
  CGuardWatch gw;
  EXPECT_NE(guiAttachCloneOffsetAugment(pi->GetNode(), TRUE, TRUE), nullptr);
  EXPECT_EQ(gw.Count(), 1);
  guiDestroyNode(pi->GetNode());
  ASSERT_TRUE(StepUntilIdle());
}


// The names other layers call reach the same augment: attached with its settings, found, and following.
TEST_F(CloseAugments, TheCloneOffsetForwardersAttachAndFindTheSameAugment) {
  CGuiNode *pgnP = Node("P", nullptr, Box2l{0, 0, 40, 30});
  CGuiNode *pgnC = Node("C", pgnP, Box2l{0, 0, 40, 30});
  for (CGuiNode *pgn : {pgnP, pgnC}) guiSubscribeEvent(pgn, IDENT("Message.CalculateLogicalSize"), nullptr, &BigContent);
  EXPECT_EQ(ICloneOffsetAugment::Find(pgnC), nullptr);
  ICloneOffsetAugment *pica = ICloneOffsetAugment::Attach(pgnC, FALSE, TRUE);
  ASSERT_NE(pica, nullptr);
  EXPECT_EQ(ICloneOffsetAugment::Find(pgnC), pica);
  EXPECT_EQ(guiFindCloneOffsetAugment(pgnC), pica);
  CGuardWatch gw;
  EXPECT_EQ(ICloneOffsetAugment::Attach(pgnC, TRUE, TRUE), nullptr) << "a second one stays refused";
  EXPECT_EQ(gw.Count(), 1);
  ASSERT_TRUE(StepUntilIdle());
  guiSetPhysicalOffset(pgnP, {25, 15});
  EXPECT_EQ(guiGetPhysicalOffset(pgnC), (Vector2l{0, 15})) << "the first augment's settings";
}

} // namespace
