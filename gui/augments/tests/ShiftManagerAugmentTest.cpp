// The shift manager and its clients on a running GUI: the first client maximized and the next ones hidden,
// maximizing handed on when the maximized client leaves, the maximize action switching between maximize and
// restore, "Message.PleaseShowNode" swapping the maximized client, cascading and tiling, forced passes over
// hidden clients, clients that move between managers or are destroyed, and the states a maximized client has
// blocked.

#include "gui/augments/ActionStockAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ShiftManager : public CAugmentTest {
protected:
  // The manager M covers the 60 x 60 window.
  CGuiNode *Manager(const char *strName = "M") {
    CGuiNode *pgn = Node(strName, nullptr, Box2l{0, 0, 60, 60});
    EXPECT_NE(guiAttachShiftManagerAugment(pgn), nullptr);
    return pgn;
  }
  // A client under the manager, first placed at the box.
  CGuiNode *Client(const char *strName, CGuiNode *pgnManager, Box2l box = {5, 5, 25, 25}) {
    CGuiNode *pgn = Node(strName, pgnManager, box);
    EXPECT_NE(guiAttachShiftClientAugment(pgn), nullptr);
    return pgn;
  }
  static IShiftManagerAugment *Of(CGuiNode *pgn) { return guiFindShiftManagerAugment(pgn); }
  static CShiftManagerAugment *Impl(CGuiNode *pgn) {
    return static_cast<CShiftManagerAugment *>(IGuiObject::GetObject(Of(pgn)));
  }
  static IDENT MaximizeMessage(CGuiNode *pgn) {
    return guiFindActionStockAugment(pgn)->GetMessage(IDENT("StockAction.ShiftClient_MaximizeItem"));
  }
  static BOOL Blocked(CGuiNode *pgn, const char *strState) { return guiIsNodeBlocked(pgn, IDENT(strState)); }
  Box2l BoxOf(CGuiNode *pgn) {
    StepUntilIdle();
    return guiGetAbsoluteBox(pgn);
  }
};

TEST_F(ShiftManager, TheFirstClientComesUpMaximizedAndTheNextOneHidden) {
  CGuiNode *pgnM = Manager();
  Journal(pgnM, {"Message.ShiftClientAdded"});
  CGuiNode *pgnA = Node("A", pgnM, Box2l{5, 5, 25, 25});
  Journal(pgnA, {"Message.ShiftClientMaximized"});
  ASSERT_NE(guiAttachShiftClientAugment(pgnA), nullptr);
  EXPECT_EQ(Of(pgnM)->GetClientCount(), 1);
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnA);
  EXPECT_EQ(BoxOf(pgnA), (Box2l{0, 0, 60, 60})) << "it fills the manager";
  EXPECT_TRUE(Blocked(pgnA, "NodeState.Movable"));
  EXPECT_TRUE(Blocked(pgnA, "NodeState.Resizable"));
  EXPECT_FALSE(Blocked(pgnA, "NodeState.ForbidenTitleBar")) << "decorators are not forbidden by default";
  EXPECT_EQ(MaximizeMessage(pgnA), IDENT("Message.RestoreNode"));
  IActionStockAugment *pias = guiFindActionStockAugment(pgnA);
  EXPECT_EQ(pias->GetDefaultAction(), IDENT("StockAction.ShiftClient_MaximizeItem"));
  EXPECT_EQ(pias->GetCaption(IDENT("StockAction.ShiftClient_MinimizeItem")), CString("Mi&nimize"));
  EXPECT_EQ(pias->GetIcon(IDENT("StockAction.ShiftClient_MaximizeItem")), IDENT("Icon.Maximize_Enabled"));

  CGuiNode *pgnB = Client("B", pgnM);
  EXPECT_TRUE(guiIsNodeHidden(pgnB));
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnA);
  EXPECT_EQ(MaximizeMessage(pgnB), IDENT("Message.MaximizeNode"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A:Message.ShiftClientMaximized", "M:Message.ShiftClientAdded",
                                                 "M:Message.ShiftClientAdded"}));
  // A's place before it was maximized is its cascaded one: the first client's, two thirds of the manager.
  const CGNodeRect rc = Of(pgnM)->GetRestoreRect(pgnA);
  const CGNCRatio *pgncRight = dynamic_cast<const CGNCRatio *>(rc.px1);
  ASSERT_NE(pgncRight, nullptr);
  EXPECT_FLOAT_EQ(pgncRight->gncr_fRatio, 0.6666667f);
  EXPECT_EQ(pgncRight->gncr_slOffset, 0);
  Of(pgnM)->RestoreClient(pgnA);
  EXPECT_EQ(BoxOf(pgnA), (Box2l{0, 0, 40, 40}));
  EXPECT_EQ(BoxOf(pgnB), (Box2l{20, 20, 60, 60})) << "the second client is 20 pixels further on";
  EXPECT_FALSE(guiIsNodeHidden(pgnB));
  EXPECT_FALSE(Blocked(pgnA, "NodeState.Movable"));
}

TEST_F(ShiftManager, MaximizingWhileAnotherIsMaximizedReportsAndRestoringANormalClientIsQuiet) {
  CGuiNode *pgnM = Manager();
  CGuiNode *pgnA = Client("A", pgnM);
  CGuiNode *pgnB = Client("B", pgnM);
  CGuardWatch gw;
  Of(pgnM)->MaximizeClient(pgnB);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnA);
  EXPECT_TRUE(guiIsNodeHidden(pgnB));
  Of(pgnM)->RestoreClient(pgnB);
  EXPECT_EQ(gw.Count(), 1) << "a client in its normal state is restored without a word";
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnA);
  // The same request through the client's message.
  guiSendMessage(pgnB, IDENT("Message.MaximizeNode"));
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnA);
}

TEST_F(ShiftManager, PleaseShowNodeSwapsTheMaximizedClient) {
  CGuiNode *pgnM = Manager();
  CGuiNode *pgnA = Client("A", pgnM);
  CGuiNode *pgnB = Client("B", pgnM);
  EXPECT_EQ(guiSendMessage(pgnB, IDENT("Message.PleaseShowNode")), 1);
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnB);
  EXPECT_FALSE(guiIsNodeHidden(pgnB));
  EXPECT_TRUE(guiIsNodeHidden(pgnA));
  EXPECT_EQ(BoxOf(pgnB), (Box2l{0, 0, 60, 60}));
  EXPECT_FALSE(Blocked(pgnA, "NodeState.Movable"));
  EXPECT_EQ(MaximizeMessage(pgnA), IDENT("Message.MaximizeNode"));

  // With no client maximized there is nothing to swap.
  Of(pgnM)->RestoreClient(pgnB);
  CGuardWatch gw;
  EXPECT_EQ(guiSendMessage(pgnA, IDENT("Message.PleaseShowNode")), 0);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), nullptr);
}

TEST_F(ShiftManager, TheMaximizeActionRestoresWhileTheClientIsMaximized) {
  CGuiNode *pgnM = Manager();
  CGuiNode *pgnA = Client("A", pgnM);
  CGuiNode *pgnB = Client("B", pgnM);
  IActionStockAugment *pias = guiFindActionStockAugment(pgnA);
  const IDENT idMaximize("StockAction.ShiftClient_MaximizeItem");
  EXPECT_TRUE(pias->ExecuteAction(idMaximize));
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), nullptr);
  EXPECT_FALSE(guiIsNodeHidden(pgnB));
  EXPECT_TRUE(pias->ExecuteAction(idMaximize));
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnA);
  EXPECT_TRUE(guiIsNodeHidden(pgnB));
  // Minimizing changes nothing for a client.
  EXPECT_TRUE(guiFindActionStockAugment(pgnB)->ExecuteAction(IDENT("StockAction.ShiftClient_MinimizeItem")));
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnA);
}

TEST_F(ShiftManager, TheMaximizedClientThatLeavesHandsMaximizingToTheLastActiveOne) {
  CGuiNode *pgnM = Manager();
  CGuiNode *pgnA = Client("A", pgnM);
  CGuiNode *pgnB = Client("B", pgnM);
  CGuiNode *pgnC = Client("C", pgnM);
  // Activated in the order B, C, B: B is the most recent, C the one before.
  for (CGuiNode *pgn : {pgnB, pgnC, pgnB}) guiSendEvent(pgn, IDENT("Event.Activate"));
  EXPECT_EQ(Of(pgnM)->GetLastActiveClient(), pgnB);

  guiDestroyNode(pgnA);
  StepUntilIdle();
  EXPECT_EQ(Of(pgnM)->GetClientCount(), 2);
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnB);
  EXPECT_TRUE(guiIsNodeHidden(pgnC));

  // A client that is not maximized leaves: the next first client will not come up maximized...
  guiDestroyNode(pgnC);
  StepUntilIdle();
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnB);
  // ...until the maximized one leaves last: then it does.
  guiDestroyNode(pgnB);
  StepUntilIdle();
  EXPECT_EQ(Of(pgnM)->GetClientCount(), 0);
  EXPECT_EQ(Of(pgnM)->GetLastActiveClient(), nullptr);
  CGuiNode *pgnD = Client("D", pgnM);
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), pgnD);

  // Restored and then removed, the last client leaves the next one to its cascaded place.
  Of(pgnM)->RestoreClient(pgnD);
  guiDestroyNode(pgnD);
  StepUntilIdle();
  CGuiNode *pgnE = Client("E", pgnM);
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), nullptr);
  EXPECT_EQ(BoxOf(pgnE), (Box2l{0, 0, 40, 40}));
}

// The manager is 120 x 120; the nodes are plain children of it, tiled in the order given.
TEST_F(ShiftManager, TilingMakesFloorOfTheRootGroupsWithTheExtraNodesInTheLaterOnes) {
  struct Case {
    INDEX ctNodes;
    BOOL bColumns;
    std::vector<Box2l> aboxExpected;
  };
  const Case acase[] = {
      {1, 0, {{0, 0, 120, 120}}},
      {2, 1, {{0, 0, 120, 60}, {0, 60, 120, 120}}},
      {3, 1, {{0, 0, 120, 40}, {0, 40, 120, 80}, {0, 80, 120, 120}}},
      {4, 0, {{0, 0, 60, 60}, {60, 0, 120, 60}, {0, 60, 60, 120}, {60, 60, 120, 120}}},
      // The example: two columns, nodes 0 and 1 on the left, 2, 3 and 4 on the right.
      {5, 1, {{0, 0, 60, 60}, {0, 60, 60, 120}, {60, 0, 120, 40}, {60, 40, 120, 80}, {60, 80, 120, 120}}},
      {6, 1,
       {{0, 0, 60, 40}, {0, 40, 60, 80}, {0, 80, 60, 120}, {60, 0, 120, 40}, {60, 40, 120, 80}, {60, 80, 120, 120}}},
      {7, 0,
       {{0, 0, 40, 60}, {40, 0, 80, 60}, {80, 0, 120, 60},
        {0, 60, 30, 120}, {30, 60, 60, 120}, {60, 60, 90, 120}, {90, 60, 120, 120}}},
      {8, 0,
       {{0, 0, 30, 60}, {30, 0, 60, 60}, {60, 0, 90, 60}, {90, 0, 120, 60},
        {0, 60, 30, 120}, {30, 60, 60, 120}, {60, 60, 90, 120}, {90, 60, 120, 120}}},
      {9, 1,
       {{0, 0, 40, 40}, {0, 40, 40, 80}, {0, 80, 40, 120},
        {40, 0, 80, 40}, {40, 40, 80, 80}, {40, 80, 80, 120},
        {80, 0, 120, 40}, {80, 40, 120, 80}, {80, 80, 120, 120}}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.ctNodes);
    CGuiNode *pgnM = Node("M", nullptr, Box2l{0, 0, 120, 120});
    IShiftManagerAugment *pism = guiAttachShiftManagerAugment(pgnM);
    ASSERT_NE(pism, nullptr);
    CStaticStackArray<CGuiNode *> apgn;
    for (INDEX i = 0; i < c.ctNodes; i++) apgn.Push(Node(("N" + std::to_string(i)).c_str(), pgnM, Box2l{0, 0, 5, 5}));
    pism->Tile(apgn, c.bColumns);
    StepUntilIdle();
    for (INDEX i = 0; i < c.ctNodes; i++) EXPECT_EQ(guiGetAbsoluteBox(apgn[i]), c.aboxExpected[i]) << "node " << i;
    CStaticStackArray<CGuiNode *> apgnChildren;
    guiGetChildren(pgnM, apgnChildren);
    EXPECT_EQ(apgnChildren[0], apgn[c.ctNodes - 1]) << "the last node placed is in front";
    guiDestroyNode(pgnM);
    StepUntilIdle();
  }
}

TEST_F(ShiftManager, CascadingRestoresTheMaximizedClientAndStepsEveryClient) {
  CGuiNode *pgnM = Manager();
  CGuiNode *pgnA = Client("A", pgnM);
  CGuiNode *pgnB = Client("B", pgnM);
  guiSetRelativeRect(pgnB, CGNodeRect(1, 2, 3, 4));
  Of(pgnM)->Cascade();
  EXPECT_EQ(Of(pgnM)->GetMaximizedClient(), nullptr);
  EXPECT_EQ(BoxOf(pgnA), (Box2l{0, 0, 40, 40}));
  EXPECT_EQ(BoxOf(pgnB), (Box2l{20, 20, 60, 60}));
}

TEST_F(ShiftManager, ForcedPassesReachHiddenClientsOnlyWithTheFlag) {
  CGuiNode *pgnM = Manager();
  Client("A", pgnM);
  CGuiNode *pgnB = Client("B", pgnM);
  ASSERT_TRUE(guiIsNodeHidden(pgnB));
  Journal(pgnB, {"Event.Idle", "Event.Update"});
  pgnM->Idle();
  pgnM->Update();
  EXPECT_TRUE(Entries().empty()) << "a hidden child is skipped by its parent's passes";
  Of(pgnM)->SetForceSystemEvents(TRUE);
  pgnM->Idle();
  pgnM->Update();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"B:Event.Idle", "B:Event.Update"}));
}

TEST_F(ShiftManager, AClientMovesWithItsParentAndDestroyingTheClientsEmptiesTheManager) {
  CGuiNode *pgnM1 = Manager("M1");
  CGuiNode *pgnM2 = Manager("M2");
  CGuiNode *pgnA = Client("A", pgnM1);
  Client("B", pgnM1);
  guiSetParent(pgnA, pgnM2);
  EXPECT_EQ(Of(pgnM1)->GetClientCount(), 1);
  EXPECT_EQ(Of(pgnM2)->GetClientCount(), 1);
  EXPECT_EQ(Of(pgnM2)->GetMaximizedClient(), pgnA) << "the first client of its new manager";
  EXPECT_EQ(guiFindActionStockAugment(pgnA)->GetMessage(IDENT("StockAction.ShiftClient_MinimizeItem")),
            IDENT("Message.MinimizeNode"));
  CStaticStackArray<IDENT> aidActions;
  guiFindActionStockAugment(pgnA)->GetActionIdents(aidActions);
  EXPECT_EQ(aidActions.Count(), 2) << "its actions are not given twice";

  Client("C", pgnM2);
  Client("D", pgnM2);
  Of(pgnM2)->DestroyClients();
  StepUntilIdle();
  EXPECT_EQ(Of(pgnM2)->GetClientCount(), 0);
  EXPECT_EQ(Of(pgnM1)->GetClientCount(), 1);
  // A manager destroyed with its clients leaves nothing of itself behind in them.
  guiDestroyNode(pgnM1);
  ASSERT_TRUE(StepUntilIdle());
}

// The clients' handlers point at the manager: a manager that goes before its clients takes them along, so
// that a client's messages afterwards reach nothing that is gone.
TEST_F(ShiftManager, ClientsOutliveTheirManagerWithoutCallingIntoIt) {
  CGuiNode *pgnM = Manager();
  CGuiNode *pgnA = Client("A", pgnM);
  CGuiNode *pgnB = Client("B", pgnM);
  guiDestroyObject(Of(pgnM));
  StepUntilIdle();
  ASSERT_EQ(Of(pgnM), nullptr);
  for (const char *strMessage : {"Message.MaximizeNode", "Message.RestoreNode", "Message.PleaseShowNode",
                                 "Message.MinimizeNode"}) {
    EXPECT_EQ(guiSendMessage(pgnB, IDENT(strMessage)), 0) << strMessage;
  }
  guiSendEvent(pgnA, IDENT("Event.Activate"));
  EXPECT_TRUE(guiIsNodeHidden(pgnB)) << "nothing shows it any more";
  guiDestroyNode(pgnA);
  ASSERT_TRUE(StepUntilIdle());
}

TEST_F(ShiftManager, AClientAddedTwiceIsReportedAndKeepsOneRecord) {
  CGuiNode *pgnM = Manager();
  CGuiNode *pgnA = Client("A", pgnM);
  CGuardWatch gw;
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(guiGetMetaPointer(pgnA));
  EXPECT_EQ(guiSendMessage(pgnM, IDENT("Message.AddShiftClient")), 0);
  guiPopCmdArgs();
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(Of(pgnM)->GetClientCount(), 1);
  // Removed once, it is gone: no second record stays behind.
  guiDestroyNode(pgnA);
  StepUntilIdle();
  EXPECT_EQ(Of(pgnM)->GetClientCount(), 0);
}

// Restoring releases exactly the states that maximizing blocked, whatever the setting says by then, and
// leaves another party's blocks alone.
TEST_F(ShiftManager, RestoringReleasesExactlyTheDecoratorStatesThatMaximizingBlocked) {
  struct Case {
    const char *strName;
    BOOL bForbiddenAtMaximize, bForbiddenAtRestore;
  };
  const Case acase[] = {
      {"forbidden, then allowed", TRUE, FALSE},
      {"allowed, then forbidden", FALSE, TRUE},
      {"forbidden throughout", TRUE, TRUE},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgnM = Node("M", nullptr, Box2l{0, 0, 60, 60});
    IShiftManagerAugment *pism = guiAttachShiftManagerAugment(pgnM);
    ASSERT_NE(pism, nullptr);
    pism->SetAutoMaximize(FALSE);
    CGuiNode *pgnA = Client("A", pgnM);
    guiBlockNode(pgnA, IDENT("NodeState.ForbidenBorders")); // another party's block
    pism->SetForbiddenDecorators(c.bForbiddenAtMaximize);
    pism->MaximizeClient(pgnA);
    EXPECT_EQ(Blocked(pgnA, "NodeState.ForbidenTitleBar"), c.bForbiddenAtMaximize);
    pism->SetForbidenDecorators(c.bForbiddenAtRestore);
    CGuardWatch gw;
    pism->RestoreClient(pgnA);
    EXPECT_EQ(gw.Count(), 0) << "no unblock without its block";
    EXPECT_FALSE(Blocked(pgnA, "NodeState.ForbidenTitleBar"));
    EXPECT_TRUE(Blocked(pgnA, "NodeState.ForbidenBorders")) << "the other party's block stays";
    EXPECT_FALSE(Blocked(pgnA, "NodeState.Movable"));
    guiDestroyNode(pgnM);
    StepUntilIdle();
  }
}

} // namespace
