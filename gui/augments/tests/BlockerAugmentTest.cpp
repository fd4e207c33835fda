// The blocker augment: nested blocks of named states, the messages at the first block and the last unblock,
// refused unbalanced unblocks, and the decorators reading the states through guiIsNodeBlocked.

#include "core/platform/WindowBackend.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "<message> <argument>" for each state message the node hears.
INDEX RecordStateMessage(void *pContext, CGuiObject *) {
  // pContext is the address Listen handed to guiSubscribeEvent, so the cast holds only while both
  // subscriptions pass a vector of std::string.
  auto *pastr = static_cast<std::vector<std::string> *>(pContext);
  const CString strState = guiGetCmdArgString(0);
  // A message with a wrong argument is still recorded, with "bad arguments " in front, so the list
  // comparison in the test fails and shows it.
  const BOOL bOK = guiCmdArgsOK() && guiGetCmdArgCount() == 1;
  pastr->push_back(std::string(bOK ? "" : "bad arguments ") + strState.ConstData());
  return 0;
}

class BlockerAugment : public CAugmentTest {
protected:
  // Listens to both messages on the node; each entry is "+state" or "-state".
  void Listen(CGuiNode *pgn) {
    // Each message has its own vector, so an entry is the bare state name, and the order between a
    // block and an unblock is not kept. The node is given the raw addresses of these members.
    guiSubscribeEvent(pgn, IDENT("Message.StateBlocked"), &m_astrBlocked, &RecordStateMessage, "Desc.Test");
    guiSubscribeEvent(pgn, IDENT("Message.StateUnblocked"), &m_astrUnblocked, &RecordStateMessage, "Desc.Test");
  }
  std::vector<std::string> m_astrBlocked;
  std::vector<std::string> m_astrUnblocked;
};

TEST_F(BlockerAugment, BlocksNestAndTheNodeHearsOnlyTheEdges) {
  CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 10, 10});
  Listen(pgn);
  const IDENT idMovable("NodeState.Movable");
  const IDENT idResizable("NodeState.Resizable");

  // Movable now has a count of 2 but was announced once, at the step from 0 to 1. Resizable has
  // its own count, so its first block is announced too.
  guiBlockNode(pgn, idMovable);
  guiBlockNode(pgn, idMovable);
  guiBlockNode(pgn, idResizable);
  EXPECT_EQ(m_astrBlocked, (std::vector<std::string>{"NodeState.Movable", "NodeState.Resizable"}));

  // The count goes from 2 to 1, which is no edge: nothing is sent and the state stays blocked.
  guiUnblockNode(pgn, idMovable);
  EXPECT_TRUE(guiIsNodeBlocked(pgn, idMovable)) << "one block of two is still in force";
  EXPECT_TRUE(m_astrUnblocked.empty());

  // This takes Movable from 1 to 0 and sends the one unblock message, while Resizable keeps its
  // count of 1.
  guiUnblockNode(pgn, idMovable);
  EXPECT_FALSE(guiIsNodeBlocked(pgn, idMovable));
  EXPECT_TRUE(guiIsNodeBlocked(pgn, idResizable));
  EXPECT_EQ(m_astrUnblocked, (std::vector<std::string>{"NodeState.Movable"}));

  // The records keep the order of their first block, the freed one with count 0.
  IBlockerAugment *pi = guiFindBlockerAugment(pgn);
  ASSERT_NE(pi, nullptr);
  const CBlockerAugment *pba = static_cast<CBlockerAugment *>(pi->goi_pgo);
  // An ASSERT, because the lines below index records 0 and 1.
  ASSERT_EQ(pba->ba_absStates.Count(), 2);
  EXPECT_EQ(pba->ba_absStates[0].bs_idState, idMovable);
  EXPECT_EQ(pba->ba_absStates[0].bs_ctBlockCount, 0);
  EXPECT_EQ(pba->ba_absStates[1].bs_idState, idResizable);
  EXPECT_EQ(pba->ba_absStates[1].bs_ctBlockCount, 1);

  // Blocking the freed state again reuses its record and is announced again.
  guiBlockNode(pgn, idMovable);
  // The count of Movable went from 0 to 1 again, which adds a third entry to the list but no third
  // record.
  EXPECT_EQ(pba->ba_absStates.Count(), 2);
  EXPECT_EQ(m_astrBlocked.size(), 3u);
  EXPECT_TRUE(pi->IsBlocked(idMovable));
}

TEST_F(BlockerAugment, UnbalancedAndEmptyRequestsAreRefusedAndReported) {
  CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 10, 10});
  Listen(pgn);
  const IDENT idState("BlockState.InaccessibleItem");
  // A block and its unblock leave the augment attached with one record at count 0, the state each
  // case below starts from. The lists are then cleared so that they show only what the refused
  // calls send.
  guiBlockNode(pgn, idState);
  guiUnblockNode(pgn, idState);
  m_astrBlocked.clear();
  m_astrUnblocked.clear();

  struct Case {
    const char *strName;
    // A plain function pointer takes only lambdas without captures, so the cases build their state
    // names anew instead of using idState.
    void (*pfCall)(IBlockerAugment *pi);
  };
  const Case acase[] = {
      {"one unblock more than blocks", [](IBlockerAugment *pi) { pi->Unblock(IDENT("BlockState.InaccessibleItem")); }},
      {"a state never blocked", [](IBlockerAugment *pi) { pi->Unblock(IDENT("NodeState.Never")); }},
      {"blocking the empty state", [](IBlockerAugment *pi) { pi->Block(IDENT()); }},
      {"unblocking the empty state", [](IBlockerAugment *pi) { pi->Unblock(IDENT()); }},
      {"asking for the empty state", [](IBlockerAugment *pi) { EXPECT_FALSE(pi->IsBlocked(IDENT())); }},
  };
  IBlockerAugment *pi = guiFindBlockerAugment(pgn);
  ASSERT_NE(pi, nullptr);
  const CBlockerAugment *pba = static_cast<CBlockerAugment *>(pi->goi_pgo);
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    // A new watch for each case ties the one expected report to that call alone.
    CGuardWatch gw;
    c.pfCall(pi);
    EXPECT_EQ(gw.Count(), 1);
    // The calls go to the same augment one after another, so a record or a count changed by one
    // case would also show in the next. An unblock let through at 0 would leave -1 here.
    ASSERT_EQ(pba->ba_absStates.Count(), 1) << "no record is made";
    EXPECT_EQ(pba->ba_absStates[0].bs_ctBlockCount, 0) << "the count stays at 0";
  }
  EXPECT_TRUE(m_astrBlocked.empty());
  EXPECT_TRUE(m_astrUnblocked.empty());

  // A node without the augment: the unblock is reported and makes none.
  CGuiNode *pgnBare = Node("Bare", nullptr, Box2l{0, 0, 10, 10});
  // This watch covers only the free function on a node that was never blocked.
  CGuardWatch gw;
  guiUnblockNode(pgnBare, idState);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(guiFindBlockerAugment(pgnBare), nullptr);
}

TEST_F(BlockerAugment, AskingCreatesNothingAndBlockingAttachesOnce) {
  CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 10, 10});
  CGuardWatch gw;
  EXPECT_FALSE(guiIsNodeBlocked(pgn, IDENT("NodeState.Movable")));
  // A null node is a valid question: the answer is FALSE and, as the count below shows, no report
  // is made.
  EXPECT_FALSE(guiIsNodeBlocked(nullptr, IDENT("NodeState.Movable")));
  // Looked up before the first block, which shows that the questions above attached no augment.
  EXPECT_EQ(guiFindBlockerAugment(pgn), nullptr);
  EXPECT_EQ(gw.Count(), 0);

  guiBlockNode(pgn, IDENT("NodeState.Movable"));
  IBlockerAugment *pi = guiFindBlockerAugment(pgn);
  ASSERT_NE(pi, nullptr);
  guiBlockNode(pgn, IDENT("NodeState.Resizable"));
  EXPECT_EQ(guiFindBlockerAugment(pgn), pi) << "the second block uses the same augment";
  EXPECT_TRUE(guiIsNodeBlocked(pgn, IDENT("NodeState.Movable")));
  // The augment exists by now, yet a state that was never blocked still reads as free.
  EXPECT_FALSE(guiIsNodeBlocked(pgn, IDENT("NodeState.ForbidenBorders")));
}

TEST_F(BlockerAugment, ABlockedMovableStateStopsATitleBarDrag) {
  const CTestFont tf("Font.Default_Bold");
  struct Case {
    const char *strName;
    BOOL bBlock;
    // The drag runs from (20, 8) to (30, 18), so a free window moves by 10 on both axes: 4 becomes
    // 14 and 44 becomes 54. A blocked one keeps its box.
    Box2l boxAfter; // of the window, in the root's frame
  };
  const Case acase[] = {
      {"free", FALSE, {14, 14, 54, 54}},
      {"blocked", TRUE, {4, 4, 44, 44}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgn = Node("Window", nullptr, Box2l{4, 4, 44, 44});
    ASSERT_NE(ITitleBarDecorator::Attach(guiGetNodeInterface(pgn), IDENT("Title")), nullptr);
    if (c.bBlock) guiBlockNode(pgn, IDENT("NodeState.Movable"));
    ASSERT_TRUE(StepUntilIdle());
    // The point lies 16 right of and 4 below the window's corner at (4, 4), where the drag takes
    // hold of the title bar. The button goes down before the two moves of 5 and up at the last
    // position.
    InjectMouseMove(20, 8);
    InjectMouseButton(20, 8, HMB_LEFT, TRUE);
    InjectMouseMove(25, 13);
    InjectMouseMove(30, 18);
    InjectMouseButton(30, 18, HMB_LEFT, FALSE);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetAbsoluteBox(pgn), c.boxAfter);
    // The window goes before the next case puts its own at the same place, so the input of that
    // case cannot meet the old one.
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

} // namespace
