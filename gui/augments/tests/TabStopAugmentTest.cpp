// The tab stop augment: Tab and Shift+Tab cycle the focus through the tab stops of the scope (the panel
// around them) level by level, hidden and locked containers are left out, and Escape gives the focus back to
// the node that had it before.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr INDEX SC_TAB = 0x0F, SC_SHIFT = 0x2A, SC_ESCAPE = 0x01;

class TabStop : public CAugmentTest {
protected:
  // Panel P (0,0)-(40,40) holds A, then the container B (no stop of its own) with B1 and B2, then C. The stop
  // Z outside the panel lies under the root.
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnP = Node("P", nullptr, Box2l{0, 0, 40, 40});
    IActivationAugment::Attach(pgnP)->JoinGroup(g_idPanel, TRUE);
    pgnA = Stop("A", pgnP, Box2l{2, 2, 10, 8});
    pgnB = Node("B", pgnP, Box2l{2, 10, 38, 30});
    pgnB1 = Stop("B1", pgnB, Box2l{2, 2, 10, 8});
    pgnB2 = Stop("B2", pgnB, Box2l{12, 2, 20, 8});
    pgnC = Stop("C", pgnP, Box2l{2, 32, 10, 38});
    pgnZ = Stop("Z", nullptr, Box2l{50, 50, 60, 60});
    ASSERT_TRUE(StepUntilIdle());
  }
  CGuiNode *Stop(const char *strName, CGuiNode *pgnParent, Box2l box) {
    CGuiNode *pgn = Node(strName, pgnParent, box);
    IActivationAugment::Attach(pgn)->JoinGroup(g_idFocus, TRUE);
    EXPECT_NE(guiAttachTabStopAugment(pgn), nullptr);
    return pgn;
  }
  std::vector<std::string> Gathered(CGuiNode *pgn) {
    CStaticStackArray<CGuiNode *> apgn;
    CGuiNode *pgnScope = guiGetTabStopScope(pgn);
    if (pgnScope != nullptr) guiCollectTabStops(pgnScope, apgn);
    std::vector<std::string> astr;
    for (INDEX i = 0; i < apgn.Count(); i++) astr.push_back(NameOf(apgn[i]));
    return astr;
  }
  void Focus(CGuiNode *pgn) {
    guiSetFocusedControl(pgn);
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(guiGetFocusedControl(), pgn);
  }
  static CTabStopAugment *Augment(CGuiNode *pgn) {
    return static_cast<CTabStopAugment *>(IGNAugment::GetAugment(guiFindTabStopAugment(pgn)));
  }

  CGuiNode *pgnP = nullptr, *pgnA = nullptr, *pgnB = nullptr, *pgnB1 = nullptr, *pgnB2 = nullptr,
           *pgnC = nullptr, *pgnZ = nullptr;
};

TEST_F(TabStop, TheStopsOfAScopeAreGatheredLevelByLevel) {
  EXPECT_EQ(guiGetTabStopScope(pgnB1), pgnP) << "B passes: it has no activation augment";
  EXPECT_EQ(Gathered(pgnA), (std::vector<std::string>{"A", "C", "B1", "B2"}));
  EXPECT_EQ(Gathered(pgnZ), (std::vector<std::string>{"Z", "A", "C", "B1", "B2"})) << "the root's scope";
  EXPECT_EQ(guiGetTabStopScope(guiGetRootNode()), nullptr);

  // A stop without an activation augment is skipped, its own stops are still gathered.
  CGuiNode *pgnD = Node("D", pgnP, Box2l{20, 32, 38, 38});
  ASSERT_NE(guiAttachTabStopAugment(pgnD), nullptr);
  Stop("D1", pgnD, Box2l{0, 0, 4, 4});
  EXPECT_EQ(Gathered(pgnA), (std::vector<std::string>{"A", "C", "B1", "B2", "D1"}));

  // Hidden and locked containers leave out everything below them.
  guiHideNode(pgnD);
  guiLockNode(pgnB, IDENT("Lock.Test"));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Gathered(pgnA), (std::vector<std::string>{"A", "C"}));
}

TEST_F(TabStop, TabAndShiftTabCycleThroughTheScope) {
  struct Case {
    const char *strFrom;
    BOOL bShift;
    const char *strTo;
  };
  const Case acs[] = {
      {"A", FALSE, "C"}, {"C", FALSE, "B1"}, {"B1", FALSE, "B2"}, {"B2", FALSE, "A"}, // the last to the first
      {"A", TRUE, "B2"},                                                             // the first to the last
      {"B1", TRUE, "C"},
  };
  for (const Case &cs : acs) {
    SCOPED_TRACE(std::string(cs.strFrom) + (cs.bShift ? " Shift+Tab" : " Tab"));
    Focus(guiFindChild(pgnP, IDENT(cs.strFrom), GFC_RECURSIVE));
    if (cs.bShift) {
      PressKeys({SC_SHIFT, SC_TAB});
    } else {
      PressKeys({SC_TAB});
    }
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(NameOf(guiGetFocusedControl()), cs.strTo);
  }
}

TEST_F(TabStop, TheOnlyStopOfItsScopeTakesTheFocusAgain) {
  CGuiNode *pgnQ = Node("Q", nullptr, Box2l{42, 0, 62, 20});
  IActivationAugment::Attach(pgnQ)->JoinGroup(g_idPanel, TRUE);
  CGuiNode *pgnE = Stop("E", pgnQ, Box2l{2, 2, 10, 8});
  Focus(pgnE);
  EXPECT_TRUE(Augment(pgnE)->ActivateNextNode());
  EXPECT_TRUE(Augment(pgnE)->ActivatePrevNode());
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetFocusedControl(), pgnE);
}

TEST_F(TabStop, AnInactiveOrUnreachableNodeIsReportedAndNothingMoves) {
  Focus(pgnA);
  {
    CGuardWatch gw;
    EXPECT_FALSE(Augment(pgnC)->ActivateNextNode()) << "C is not active";
    EXPECT_EQ(gw.Count(), 1);
  }
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetFocusedControl(), pgnA);

  // A locked node keeps a focus it had already; it is not among the stops, so Tab reports and stays.
  guiLockNode(pgnA, IDENT("Lock.Test"));
  CActivationAugment *paa = static_cast<CActivationAugment *>(IGNAugment::GetAugment(IActivationAugment::Find(pgnA)));
  paa->FindMembership(g_idFocus)->ag_bState = TRUE; // as it stands when the lock's deactivation is still to come
  CGuardWatch gw;
  EXPECT_FALSE(Augment(pgnA)->ActivateNextNode());
  EXPECT_EQ(gw.Count(), 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetFocusedControl(), nullptr) << "no other node took the focus";
}

TEST_F(TabStop, ATabAfterTheStopIsDestroyedLeavesTheFocusWhereItIs) {
  Focus(pgnA);
  guiDestroyObject(guiFindTabStopAugment(pgnA));
  guiDeleteDestroyedObjects();
  ASSERT_EQ(guiFindTabStopAugment(pgnA), nullptr);
  // The router still hangs on A; it must not lead to the deleted augment.
  PressKeys({SC_TAB});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetFocusedControl(), pgnA);
}

INDEX Answer(void *pContext, CGuiObject *) { return *static_cast<INDEX *>(pContext); }

TEST_F(TabStop, EscapeGivesTheFocusBackToThePreviousNode) {
  INDEX iCanceled = 1;
  guiSubscribeEvent(pgnC, IDENT("Message.InputCanceled"), &iCanceled, &Answer, "Desc.Test");
  // The panel's own entries would be the newest of the history: it stays out of it here, so that the node
  // focused before C is the one to come back.
  IActivationAugment::Find(pgnP)->SetHierarchyOnly(g_idPanel, TRUE);
  Focus(pgnA);
  Focus(pgnC);
  // A node that abandons an edit on the cancellation keeps the focus.
  PressKeys({SC_ESCAPE});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetFocusedControl(), pgnC);

  // One that answers 0, with nobody wanting "Message.AutoActivate", loses it to the node before it.
  iCanceled = 0;
  const INDEX ctHistory = guiCountActivationHistory();
  EXPECT_TRUE(Augment(pgnC)->CancelActiveState());
  EXPECT_FALSE(guiIsNodeActive(pgnC, g_idFocus));
  EXPECT_LT(guiCountActivationHistory(), ctHistory) << "C's entries are forgotten";
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetFocusedControl(), pgnA);

  // The second step of the three: a node that answers the broadcast keeps the cancelled node from losing it.
  Focus(pgnC);
  INDEX iAuto = 1;
  guiSubscribeEvent(pgnZ, IDENT("Message.AutoActivate"), &iAuto, &Answer, "Desc.Test");
  EXPECT_TRUE(Augment(pgnC)->CancelActiveState());
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetFocusedControl(), pgnC);
}

} // namespace
