// Lock groups: a node's lock reaches its whole subtree as locks by parent, announced descendants first; groups
// overlap and are lifted one by one; children that come and go take and lose the locks; locked nodes get no
// input; and locks that are set twice or were never set are refused without changing anything.

#include "gui/augments/LockerAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests drive the lock calls on a small tree of four nodes and judge them mainly by a
// journal, one list in which the nodes' lock messages stand as "name:message" in order of arrival.
// Since the nodes share that list, a comparison checks the order across nodes as well as the
// messages themselves. The journal keeps growing within a test, so a test clears it when only the
// next step is to be compared. State queries and the counters of the locker augment confirm what
// the messages announced.
const IDENT G_DISABLE("LockGroup.DisableState");
const IDENT G_COMMAND("LockGroup.InaccessibleCommand");

class LockGroups : public CAugmentTest {
protected:
  // P (0,0)-(40,40) holds A (0,0)-(20,20) with A1 inside it, and B (20,0)-(40,20).
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnP = Tracked("P", nullptr, Box2l{0, 0, 40, 40});
    pgnA = Tracked("A", pgnP, Box2l{0, 0, 20, 20});
    pgnA1 = Tracked("A1", pgnA, Box2l{2, 2, 10, 10});
    pgnB = Tracked("B", pgnP, Box2l{20, 0, 40, 20});
    ASSERT_TRUE(StepUntilIdle());
  }
  // Makes a node and journals the six lock messages it can send: four tell of a single group,
  // while NodeLocked and NodeUnlocked tell that the node as a whole changed state.
  CGuiNode *Tracked(const char *strName, CGuiNode *pgnParent, Box2l box) {
    CGuiNode *pgn = Node(strName, pgnParent, box);
    Journal(pgn, {"Message.NodeLockedInGroup", "Message.NodeLockedByParentInGroup", "Message.NodeUnlockedInGroup",
                  "Message.NodeUnlockedByParentInGroup", "Message.NodeLocked", "Message.NodeUnlocked"});
    return pgn;
  }
  CGuiNode *pgnP = nullptr, *pgnA = nullptr, *pgnA1 = nullptr, *pgnB = nullptr;
};

TEST_F(LockGroups, DisablingASubtreeAnnouncesDescendantsFirstAndBlocksTheirInput) {
  guiDisableNode(pgnP);
  // The group messages go down the tree, parent before child, and NodeLocked follows on the way
  // back up. A's branch is finished before B's begins, and P, where the lock was set, reports
  // NodeLocked last.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "P:Message.NodeLockedInGroup",
                           "A:Message.NodeLockedByParentInGroup",
                           "A1:Message.NodeLockedByParentInGroup",
                           "A1:Message.NodeLocked",
                           "A:Message.NodeLocked",
                           "B:Message.NodeLockedByParentInGroup",
                           "B:Message.NodeLocked",
                           "P:Message.NodeLocked",
                       }));
  for (CGuiNode *pgn : {pgnP, pgnA, pgnA1, pgnB}) {
    SCOPED_TRACE(NameOf(pgn));
    EXPECT_TRUE(guiIsNodeLocked(pgn));
    EXPECT_FALSE(guiGetMouseController()->IsNodeAllowed(pgn, MET_LMOUSE_DOWN));
    EXPECT_FALSE(guiGetKeyboardController()->IsNodeAllowed(pgn));
  }
  // Only P holds the lock itself.
  EXPECT_FALSE(guiIsNodeEnabled(pgnP));
  // guiIsNodeLockedInGroup answers for a node's own lock only, while guiIsNodeLocked above also
  // counts a lock by parent. A1 is therefore locked and yet not locked in the group.
  EXPECT_TRUE(guiIsNodeLockedInGroup(pgnP, G_DISABLE));
  EXPECT_FALSE(guiIsNodeLockedInGroup(pgnA1, G_DISABLE));

  Entries().clear();
  guiEnableNode(pgnP);
  // Unlocking runs in the same order as locking, not in reverse: group messages downwards,
  // NodeUnlocked upwards.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "P:Message.NodeUnlockedInGroup",
                           "A:Message.NodeUnlockedByParentInGroup",
                           "A1:Message.NodeUnlockedByParentInGroup",
                           "A1:Message.NodeUnlocked",
                           "A:Message.NodeUnlocked",
                           "B:Message.NodeUnlockedByParentInGroup",
                           "B:Message.NodeUnlocked",
                           "P:Message.NodeUnlocked",
                       }));
  for (CGuiNode *pgn : {pgnP, pgnA, pgnA1, pgnB}) {
    EXPECT_FALSE(guiIsNodeLocked(pgn));
    EXPECT_TRUE(guiGetMouseController()->IsNodeAllowed(pgn, MET_LMOUSE_DOWN));
  }
}

TEST_F(LockGroups, TwoGroupsAreLiftedOneByOne) {
  guiLockNode(pgnB, G_DISABLE);
  guiLockNode(pgnB, G_COMMAND);
  guiUnlockNode(pgnB, G_DISABLE);
  EXPECT_TRUE(guiIsNodeLocked(pgnB));
  guiUnlockNode(pgnB, G_COMMAND);
  EXPECT_FALSE(guiIsNodeLocked(pgnB));
  // With B's locks going 0, 1, 2, 1, 0, each step sends its group message, but NodeLocked comes
  // only with the step from 0 to 1 and NodeUnlocked only with the step from 1 to 0.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "B:Message.NodeLockedInGroup",
                           "B:Message.NodeLocked",
                           "B:Message.NodeLockedInGroup",
                           "B:Message.NodeUnlockedInGroup",
                           "B:Message.NodeUnlockedInGroup",
                           "B:Message.NodeUnlocked",
                       }));
  // The groups stay recorded, both free.
  CLockerAugment *pla = static_cast<CLockerAugment *>(ILockerAugment::Find(pgnB)->goi_pgo);
  ASSERT_EQ(pla->la_algGroups.Count(), 2);
  EXPECT_EQ(pla->la_ctLockCount + pla->la_ctParentLockCount, 0);
}

TEST_F(LockGroups, AnOwnLockOutlivesTheParentsLock) {
  guiLockNode(pgnA, G_DISABLE);
  guiLockNode(pgnP, G_DISABLE);
  // A was locked already: it takes the parent lock without passing it on again.
  Entries().clear();
  guiUnlockNode(pgnP, G_DISABLE);
  // A loses its parent lock but keeps its own, so it sends no NodeUnlocked and A1 hears nothing at
  // all. B had only the parent lock and becomes free.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "P:Message.NodeUnlockedInGroup",
                           "A:Message.NodeUnlockedByParentInGroup",
                           "B:Message.NodeUnlockedByParentInGroup",
                           "B:Message.NodeUnlocked",
                           "P:Message.NodeUnlocked",
                       }));
  EXPECT_TRUE(guiIsNodeLockedInGroup(pgnA, G_DISABLE));
  EXPECT_TRUE(guiIsNodeLocked(pgnA1)); // still by A
  EXPECT_FALSE(guiIsNodeLocked(pgnB));
}

TEST_F(LockGroups, ChildrenThatComeAndGoTakeAndLoseTheLocks) {
  guiLockNode(pgnP, G_DISABLE);
  guiLockNode(pgnP, G_COMMAND);
  CGuiNode *pgnNew = Tracked("N", nullptr, Box2l{0, 30, 10, 40});
  // Drops the messages of locking P, so that the list below holds only what the new parent brings.
  Entries().clear();
  guiSetParent(pgnNew, pgnP);
  // N takes one parent lock for each group P is locked in. The first makes it locked, hence
  // NodeLocked between the two group messages; the second finds it locked already.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "N:Message.NodeLockedByParentInGroup",
                           "N:Message.NodeLocked",
                           "N:Message.NodeLockedByParentInGroup",
                       }));
  EXPECT_TRUE(guiIsNodeLocked(pgnNew));
  EXPECT_FALSE(guiIsNodeLockedInGroup(pgnNew, G_DISABLE)); // by parent only
  Entries().clear();
  guiSetParent(pgnNew, guiGetRootNode());
  // Two parent locks go, and NodeUnlocked waits for the second, since N stays locked while one is
  // left.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "N:Message.NodeUnlockedByParentInGroup",
                           "N:Message.NodeUnlockedByParentInGroup",
                           "N:Message.NodeUnlocked",
                       }));
  EXPECT_FALSE(guiIsNodeLocked(pgnNew));
}

TEST_F(LockGroups, RefusedLocksChangeNothing) {
  guiLockNode(pgnB, G_DISABLE);
  // The augment comes with the first lock, so it is looked up only after B was locked; A, never
  // locked, has none.
  CLockerAugment *pla = static_cast<CLockerAugment *>(ILockerAugment::Find(pgnB)->goi_pgo);
  struct Case {
    const char *strName;
    // The nodes come in as parameters because a lambda that converts to a plain function pointer
    // cannot capture.
    void (*pfDo)(CGuiNode *pgnB, CGuiNode *pgnA);
    int ctReports;
  };
  const Case acases[] = {
      {"locking the same group twice", [](CGuiNode *pgnB, CGuiNode *) { guiLockNode(pgnB, G_DISABLE); }, 1},
      {"unlocking a group never locked", [](CGuiNode *pgnB, CGuiNode *) { guiUnlockNode(pgnB, G_COMMAND); }, 1},
      {"unlocking a node without an augment", [](CGuiNode *, CGuiNode *pgnA) { guiUnlockNode(pgnA, G_DISABLE); }, 0},
      {"a second augment", [](CGuiNode *pgnB, CGuiNode *) { EXPECT_EQ(ILockerAugment::Attach(pgnB), nullptr); }, 1},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    Entries().clear();
    // A new watch for each case, so that its count starts at zero.
    CGuardWatch gw;
    c.pfDo(pgnB, pgnA);
    EXPECT_EQ(gw.Count(), c.ctReports);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(pla->la_ctLockCount, 1);
    EXPECT_EQ(pla->la_ctParentLockCount, 0);
    // The refused unlock of A must not leave an augment behind either.
    EXPECT_EQ(ILockerAugment::Find(pgnA), nullptr);
  }
  // One unlock frees it.
  guiUnlockNode(pgnB, G_DISABLE);
  EXPECT_FALSE(guiIsNodeLocked(pgnB));
  CGuardWatch gw;
  // B still has its augment, so this unlock is reported, unlike that of A, which has none and is
  // passed over silently.
  guiUnlockNode(pgnB, G_DISABLE); // no longer locked
  EXPECT_EQ(gw.Count(), 1);
}

} // namespace
