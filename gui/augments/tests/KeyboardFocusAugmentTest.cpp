// The keyboard focus augment: while its node is active, the node's keyboard dispatch sees keys before the
// regulators of lower priority; the regulator comes and goes with activation and never outlives its augment.

#include "core/base/Memory.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/KeyboardFocusAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const INDEX g_iKeyA = 30;

// A plain regulator of priority 500 that only watches.
class CWatchingRegulator : public CKeyboardRegulator {
public:
  std::vector<INDEX> *wr_paiKeys = nullptr;
  INDEX PreKeyboard(KeyboardEventType, INDEX iKey, INDEX) override {
    wr_paiKeys->push_back(iKey);
    return 0;
  }
};

INDEX RecordKey(void *pContext, CGuiObject *, KeyboardEventType, INDEX iKey, INDEX) {
  static_cast<std::vector<INDEX> *>(pContext)->push_back(iKey);
  return 1;
}

class KeyboardFocus : public CAugmentTest {
protected:
  // T (5,5)-(30,20) is a text-box-like node of the focus group with the augment; S (35,5)-(60,20) joins the
  // group without it.
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnT = Control("T", Box2l{5, 5, 30, 20});
    pgnS = Control("S", Box2l{35, 5, 60, 20});
    ASSERT_NE(guiAttachKeyboardFocusAugment(pgnT), nullptr);
    CKeyboardICE kice;
    kice.bice_idEvent = IDENT("Event.Keyboard");
    kice.bice_pContext = &aiNodeKeys;
    kice.kice_pfFunction = &RecordKey;
    guiGetEventHolder(pgnT)->iceh_ckice.Push(kice);
    ASSERT_TRUE(StepUntilIdle());
  }

  void TearDown() override {
    if (pwr != nullptr) {
      IEventController::RemoveRegulator(guiGetKeyboardController(), pwr);
      memDelete(pwr);
    }
    CAugmentTest::TearDown();
  }

  CGuiNode *Control(const char *strName, Box2l box) {
    CGuiNode *pgn = Node(strName, nullptr, box);
    IActivationAugment::Attach(pgn)->JoinGroup(g_idFocus, TRUE);
    return pgn;
  }

  void Watch() {
    pwr = memNew<CWatchingRegulator>();
    pwr->wr_paiKeys = &aiWatchedKeys;
    IEventController::AddRegulator(guiGetKeyboardController(), pwr, 500, TRUE);
  }

  static INDEX RegulatorCount() {
    CEventController *pec = IEventController::GetController(guiGetKeyboardController());
    CRegulatorScope *prs = pec == nullptr ? nullptr : pec->GetCurrentScope();
    return prs == nullptr ? -1 : prs->rs_arhRegulators.Count();
  }

  CKeyboardFocusAugment *Augment() {
    return static_cast<CKeyboardFocusAugment *>(IGNAugment::GetAugment(guiFindKeyboardFocusAugment(pgnT)));
  }

  CGuiNode *pgnT = nullptr, *pgnS = nullptr;
  CWatchingRegulator *pwr = nullptr;
  std::vector<INDEX> aiNodeKeys, aiWatchedKeys;
};

TEST_F(KeyboardFocus, WhileActiveTheNodeTakesKeysBeforeLowerRegulators) {
  Watch();
  const INDEX ctBase = RegulatorCount();
  IKeyboardController *pikc = guiGetKeyboardController();

  // Inactive: the watcher sees the key, the node's dispatch does not come first.
  pikc->HandleKeyboardEvent(KET_DIRECT_KEY_PRESS, g_iKeyA, 0);
  EXPECT_EQ(aiWatchedKeys, std::vector<INDEX>{g_iKeyA});
  EXPECT_TRUE(aiNodeKeys.empty());

  IActivationAugment::Find(pgnT)->Activate(g_idFocus);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_NE(Augment()->kfa_pfkrRegulator, nullptr);
  EXPECT_EQ(Augment()->kfa_pfkrRegulator->fkr_hgnTarget.Get(), pgnT);
  EXPECT_EQ(RegulatorCount(), ctBase + 1);

  aiWatchedKeys.clear();
  pikc->HandleKeyboardEvent(KET_DIRECT_KEY_PRESS, g_iKeyA, 0);
  EXPECT_EQ(aiNodeKeys, std::vector<INDEX>{g_iKeyA});
  EXPECT_TRUE(aiWatchedKeys.empty()) << "the node took the key before the priority-500 regulator";

  // Another control taking the focus deactivates T: its regulator goes.
  IActivationAugment::Find(pgnS)->Activate(g_idFocus);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Augment()->kfa_pfkrRegulator, nullptr);
  EXPECT_EQ(RegulatorCount(), ctBase);
  aiNodeKeys.clear();
  pikc->HandleKeyboardEvent(KET_DIRECT_KEY_PRESS, g_iKeyA, 0);
  EXPECT_TRUE(aiNodeKeys.empty());
  EXPECT_EQ(aiWatchedKeys, std::vector<INDEX>{g_iKeyA});
}

TEST_F(KeyboardFocus, ActivationOutOfOrderIsReportedAndChangesNothing) {
  CKeyboardFocusAugment *pkfa = Augment();
  ASSERT_NE(pkfa, nullptr);
  const INDEX ctBase = RegulatorCount();
  {
    CGuardWatch gw;
    EXPECT_EQ(pkfa->OnDeactivate(pgnT), 0) << "deactivation while inactive";
    EXPECT_EQ(gw.Count(), 1);
  }
  EXPECT_EQ(pkfa->OnActivate(pgnT), 1);
  CFocusKeyboardRegulator *pfkr = pkfa->kfa_pfkrRegulator;
  {
    CGuardWatch gw;
    EXPECT_EQ(pkfa->OnActivate(pgnT), 0) << "a second activation";
    EXPECT_EQ(pkfa->OnDeactivate(pgnS), 0) << "deactivation for another node";
    EXPECT_EQ(gw.Count(), 2);
  }
  EXPECT_EQ(pkfa->kfa_pfkrRegulator, pfkr);
  EXPECT_EQ(RegulatorCount(), ctBase + 1) << "one regulator only";
  EXPECT_EQ(pkfa->OnDeactivate(pgnT), 1);
  EXPECT_EQ(RegulatorCount(), ctBase);
}

// Locking deactivates the node in its groups, so the regulator is installed by hand here, as it stands in the
// moment between a lock and the deactivation it brings.
TEST_F(KeyboardFocus, ALockedTargetLetsKeysGoOn) {
  Watch();
  CKeyboardFocusAugment *pkfa = Augment();
  guiLockNode(pgnT, IDENT("Lock.Test"));
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(pkfa->OnActivate(pgnT), 1);
  EXPECT_EQ(pkfa->kfa_pfkrRegulator->PreKeyboard(KET_DIRECT_KEY_PRESS, g_iKeyA, 0), 0);
  guiGetKeyboardController()->HandleKeyboardEvent(KET_DIRECT_KEY_PRESS, g_iKeyA, 0);
  EXPECT_TRUE(aiNodeKeys.empty());
  EXPECT_EQ(aiWatchedKeys, std::vector<INDEX>{g_iKeyA});
  EXPECT_EQ(pkfa->OnDeactivate(pgnT), 1);
  guiUnlockNode(pgnT, IDENT("Lock.Test"));
}

// The node destroyed while active: whatever order the deactivation and the augment's end come in, no regulator
// is left aimed at the freed node.
TEST_F(KeyboardFocus, DestroyingTheActiveNodeLeavesNoRegulator) {
  const INDEX ctBase = RegulatorCount();
  IActivationAugment::Find(pgnT)->Activate(g_idFocus);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(RegulatorCount(), ctBase + 1);
  guiDestroyNode(pgnT);
  guiDeleteDestroyedObjects();
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(RegulatorCount(), ctBase);
  CGuardWatch gw;
  guiGetKeyboardController()->HandleKeyboardEvent(KET_DIRECT_KEY_PRESS, g_iKeyA, 0);
  EXPECT_EQ(gw.Count(), 0);
}

// A detached augment (its subscriptions gone) removes its regulator even though no deactivation came.
TEST_F(KeyboardFocus, DetachingWhileActiveRemovesTheRegulator) {
  const INDEX ctBase = RegulatorCount();
  CKeyboardFocusAugment *pkfa = Augment();
  ASSERT_EQ(pkfa->OnActivate(pgnT), 1);
  ASSERT_EQ(RegulatorCount(), ctBase + 1);
  pkfa->DetachFrom(pgnT);
  EXPECT_EQ(pkfa->kfa_pfkrRegulator, nullptr);
  EXPECT_EQ(RegulatorCount(), ctBase);
  pkfa->AttachTo(pgnT); // back on its node, so that the node's end finds it as it left it
}

TEST_F(KeyboardFocus, AttachedOncePerNode) {
  CGuardWatch gw;
  EXPECT_EQ(guiAttachKeyboardFocusAugment(pgnT), nullptr);
  EXPECT_EQ(guiFindKeyboardFocusAugment(pgnS), nullptr);
  EXPECT_EQ(gw.Count(), 1);
}

} // namespace
