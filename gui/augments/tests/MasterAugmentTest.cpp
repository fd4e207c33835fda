// Masters: "lies under" follows master links before parent links, a freed master counts as none, a master that
// would close a loop is refused, and a loop made afterwards by re-parenting is walked once.

#include "gui/augments/MasterAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"

#include <gtest/gtest.h>

namespace {

class Master : public CAugmentTest {
protected:
  // Root > A > M, with a child S of A beside M; Q under the root is A's master; the popup P under the root has
  // M as master and a child C.
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnRoot = guiGetRootNode();
    pgnA = Node("A", nullptr, Box2l{0, 0, 30, 30});
    pgnM = Node("M", pgnA, Box2l{2, 2, 10, 10});
    pgnS = Node("S", pgnA, Box2l{12, 2, 20, 10});
    pgnQ = Node("Q", nullptr, Box2l{40, 0, 60, 20});
    pgnP = Node("P", nullptr, Box2l{0, 40, 30, 60});
    pgnC = Node("C", pgnP, Box2l{1, 1, 5, 5});
    IMasterAugment::SetMaster(guiAttachMasterAugment(pgnA), pgnQ);
    IMasterAugment::SetMaster(guiAttachMasterAugment(pgnP), pgnM);
  }

  CGuiNode *pgnRoot = nullptr, *pgnA = nullptr, *pgnM = nullptr, *pgnS = nullptr, *pgnQ = nullptr;
  CGuiNode *pgnP = nullptr, *pgnC = nullptr;
};

TEST_F(Master, ThePopupLiesUnderItsMasterItsAncestorsTheirMastersAndTheRoot) {
  struct Case {
    const char *strCandidate;
    CGuiNode *pgnCandidate;
    BOOL bDirect, bRecursive;
  };
  const Case acases[] = {
      {"the master", pgnM, TRUE, TRUE},
      {"the parent", pgnRoot, TRUE, TRUE},
      {"the master's parent", pgnA, FALSE, TRUE},
      {"the master of the master's parent", pgnQ, FALSE, TRUE},
      {"the master's sibling", pgnS, FALSE, FALSE},
      {"the popup itself", pgnP, FALSE, FALSE},
      {"the popup's child", pgnC, FALSE, FALSE},
      {"no node", nullptr, FALSE, FALSE},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strCandidate);
    EXPECT_EQ(guiIsNodeMasteredBy(pgnP, c.pgnCandidate, FALSE), c.bDirect);
    EXPECT_EQ(guiIsNodeMasteredBy(pgnP, c.pgnCandidate, TRUE), c.bRecursive);
    EXPECT_EQ(guiIsNodeUnder(pgnP, c.pgnCandidate, TRUE), c.bRecursive);
    EXPECT_EQ(guiIsNodeInHierarchy(pgnP, c.pgnCandidate, TRUE), c.bRecursive);
  }
  // The popup's child reaches through its parent: the popup directly, the master's side only recursively.
  EXPECT_TRUE(guiIsNodeMasteredBy(pgnC, pgnP, FALSE));
  EXPECT_FALSE(guiIsNodeMasteredBy(pgnC, pgnM, FALSE));
  EXPECT_TRUE(guiIsNodeMasteredBy(pgnC, pgnQ, TRUE));
  // Masters lead upwards only: the master does not lie under its popup.
  EXPECT_FALSE(guiIsNodeMasteredBy(pgnM, pgnP, TRUE));
}

TEST_F(Master, AFreedMasterIsNone) {
  IMasterAugment *pima = guiFindMasterAugment(pgnP);
  ASSERT_EQ(IMasterAugment::GetMaster(pima), pgnM);
  guiDestroyNode(pgnM);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(IMasterAugment::GetMaster(pima), nullptr);
  EXPECT_FALSE(guiIsNodeMasteredBy(pgnP, pgnA, TRUE));
  EXPECT_TRUE(guiIsNodeMasteredBy(pgnP, pgnRoot, TRUE));
}

TEST_F(Master, AMasterThatWouldCloseALoopIsRefusedAndTheOldOneKept) {
  IMasterAugment *pima = guiFindMasterAugment(pgnA);
  struct Case {
    const char *strMaster;
    CGuiNode *pgnMaster;
  };
  const Case acases[] = {
      {"the node itself", pgnA},
      {"its child", pgnM},
      {"a popup mastered by its child", pgnP},
      {"the popup's child", pgnC},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strMaster);
    CGuardWatch gw;
    IMasterAugment::SetMaster(pima, c.pgnMaster);
    EXPECT_EQ(gw.Count(), 1);
    EXPECT_EQ(IMasterAugment::GetMaster(pima), pgnQ);
  }
  IMasterAugment::SetMaster(pima, Node("R", nullptr, Box2l{0, 0, 1, 1}));
  EXPECT_EQ(NameOf(IMasterAugment::GetMaster(pima)), "R");
  IMasterAugment::SetMaster(pima, nullptr);
  EXPECT_EQ(IMasterAugment::GetMaster(pima), nullptr);
}

TEST_F(Master, ALoopMadeByReParentingIsWalkedOnce) {
  // Q becomes a child of A, whose master Q is: A -> Q -> A.
  guiSetParent(pgnQ, pgnA);
  CGuiNode *pgnLoner = Node("L", nullptr, Box2l{0, 0, 1, 1});
  EXPECT_FALSE(guiIsNodeMasteredBy(pgnP, pgnLoner, TRUE));
  EXPECT_FALSE(guiIsNodeMasteredBy(pgnA, pgnLoner, TRUE));
  EXPECT_TRUE(guiIsNodeMasteredBy(pgnP, pgnRoot, TRUE));
  EXPECT_TRUE(guiIsNodeMasteredBy(pgnQ, pgnRoot, TRUE));
}

TEST_F(Master, ALongChainOfMastersIsNoDeepRecursion) {
  // Each link a master of the one before; a recursive walk of this chain would need a frame a link.
  CGuiNode *pgnFirst = Node("Chain", nullptr, Box2l{0, 0, 1, 1});
  CGuiNode *pgnLast = pgnFirst;
  for (int i = 0; i < 3000; i++) {
    CGuiNode *pgnNext = Node("Chain", nullptr, Box2l{0, 0, 1, 1});
    IMasterAugment::SetMaster(guiAttachMasterAugment(pgnLast), pgnNext);
    pgnLast = pgnNext;
  }
  EXPECT_TRUE(guiIsNodeMasteredBy(pgnFirst, pgnLast, TRUE));
  EXPECT_FALSE(guiIsNodeMasteredBy(pgnFirst, pgnM, TRUE));
}

} // namespace
