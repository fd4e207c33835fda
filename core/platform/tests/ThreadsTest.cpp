/*
 * Runs real threads against the thread registry, the recursive mutex and the pass loop of a base
 * thread, and checks ids, active counts and logged errors. Helper threads and the test meet at
 * events instead of sleeping: a helper reports where it stands, the test looks at the registry,
 * then lets it go on. A step number raised just before a release shows whether a blocked thread
 * got through too early. The helpers work on objects on the test's stack, so a test releases its
 * threads and waits for quiet before it returns.
 */
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/platform/BaseThread.h"
#include "core/platform/SyncEvent.h"
#include "core/platform/Threads.h"
#include "core/platform/tests/ThreadTestSupport.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

class ThreadsTest : public CThreadRegistryTest {};

// A thread that reports that it runs, then waits until it is released.
struct CParkedThread {
  CSyncEvent pt_evRunning;
  CSyncEvent pt_evRelease;
  // Starts at -2 because -1 already stands for no id, so a thread that never ran can be told from
  // one that got none.
  std::atomic<INDEX> pt_iSeenId{-2};
  CThreadRecord *pt_ptr = nullptr;

  CParkedThread() {
    pt_evRunning.Create(SEF_MANUALRESET);
    pt_evRelease.Create(SEF_MANUALRESET);
  }
  void Start() {
    pt_ptr = thrCreateThread(&CParkedThread::Run, this);
    // Once this returns, the id is stored and the thread is parked or about to park, so the tests
    // can read pt_iSeenId and the active count.
    pt_evRunning.Wait();
  }
  static INDEX Run(void *pArgument) {
    CParkedThread &pt = *static_cast<CParkedThread *>(pArgument);
    // Stored before the event is set, or Start could return while the id is still -2.
    pt.pt_iSeenId.store(thrGetCurrentThreadId());
    pt.pt_evRunning.Set();
    pt.pt_evRelease.Wait();
    return 0;
  }
};

// Counts its passes; a pass can be held at a gate, and can be made to throw.
class CCountingThread : public CBaseThread {
public:
  std::atomic<int> ct_ctExecuted{0};
  std::atomic<bool> ct_bHoldAtGate{false};
  std::atomic<bool> ct_bThrow{false};
  CSyncEvent ct_evInPass;
  CSyncEvent ct_evGate;
  CSyncEvent ct_evExited;

  CCountingThread() {
    ct_evInPass.Create(SEF_MANUALRESET);
    ct_evGate.Create(SEF_MANUALRESET);
    ct_evExited.Create(SEF_MANUALRESET);
  }

protected:
  void Execute() override {
    // Counted before the throw, so the message carries the number of the failing pass: 1 for the
    // first.
    ct_ctExecuted.fetch_add(1);
    if (ct_bThrow.load()) errThrowF("Pass %1 went wrong", INDEX(ct_ctExecuted.load()));
    if (!ct_bHoldAtGate.load()) return;
    ct_evInPass.Set();
    ct_evGate.Wait();
  }
  INDEX OnExit() override {
    ct_evExited.Set();
    return 0;
  }
};

// Stops a started thread and waits until it has left the registry.
void StopAndWait(CCountingThread &th) {
  th.RequestStop();
  // An idle base thread counts as inactive, so WaitForQuiet alone could return before the thread
  // has reacted to the stop.
  th.ct_evExited.Wait();
  WaitForQuiet();
}

} // namespace

TEST(ThreadRegistry, MainThreadIdIsKnownOnlyWhileTheSystemRuns) {
  thrStartMultiThreading();
  EXPECT_EQ(thrGetMainThreadId(), -1);
  EXPECT_EQ(thrGetCurrentThreadId(), -1);

  thrStartMultiThreadingSystem();
  const INDEX iMain = thrGetMainThreadId();
  EXPECT_NE(iMain, -1);
  EXPECT_EQ(thrGetCurrentThreadId(), iMain);

  CParkedThread pt;
  pt.Start();
  EXPECT_NE(pt.pt_iSeenId.load(), -1);
  EXPECT_NE(pt.pt_iSeenId.load(), iMain);
  EXPECT_EQ(thrGetThreadId(pt.pt_ptr), pt.pt_iSeenId.load());
  pt.pt_evRelease.Set();
  WaitForQuiet();

  thrStopMultiThreadingSystem();
  EXPECT_EQ(thrGetMainThreadId(), -1);
  EXPECT_EQ(thrGetCurrentThreadId(), -1);
}

TEST_F(ThreadsTest, ACreatedThreadCountsActiveUntilItEnds) {
  const SLONG ctBefore = thrGetActiveThreadCount();
  CParkedThread pt;
  pt.Start();
  EXPECT_EQ(thrGetActiveThreadCount(), ctBefore + 1);

  // Marking is counted once, however often it is repeated.
  thrSetInactive(pt.pt_ptr);
  thrSetInactive(pt.pt_ptr);
  EXPECT_EQ(thrGetActiveThreadCount(), ctBefore);
  thrSetActive(pt.pt_ptr);
  thrSetActive(pt.pt_ptr);
  EXPECT_EQ(thrGetActiveThreadCount(), ctBefore + 1);

  pt.pt_evRelease.Set();
  // The two halves of WaitForQuiet are called apart so that the count is read while no thread can
  // become active.
  thrWaitAllInactive();
  EXPECT_EQ(thrGetActiveThreadCount(), 0);
  thrReleaseAllInactive();
  // The thread has left the list as well: the system stops cleanly.
  thrStopMultiThreadingSystem();
  EXPECT_EQ(thrGetMainThreadId(), -1);
}

TEST_F(ThreadsTest, NoThreadBecomesActiveWhileAllInactiveIsHeld) {
  CParkedThread pt;
  pt.Start();
  // The thread stays parked until its release event, so left active it would block
  // thrWaitAllInactive below for good.
  thrSetInactive(pt.pt_ptr);

  thrWaitAllInactive();
  std::atomic<int> iStep{0};
  std::atomic<int> iStepSeen{-1};
  CSyncEvent evAboutToActivate;
  evAboutToActivate.Create(SEF_MANUALRESET);
  std::thread thActivator([&] {
    evAboutToActivate.Set();
    thrSetActive(pt.pt_ptr);
    iStepSeen.store(iStep.load());
  });
  // Says only that the activator is about to call thrSetActive, not that it blocks already; both
  // orders must end with step 1.
  evAboutToActivate.Wait();
  EXPECT_EQ(thrGetActiveThreadCount(), 0);
  // Raised before the release: the other way round the activator could get through and still read
  // 0.
  iStep.store(1);
  thrReleaseAllInactive();
  thActivator.join();
  EXPECT_EQ(iStepSeen.load(), 1);
  EXPECT_EQ(thrGetActiveThreadCount(), 1);

  pt.pt_evRelease.Set();
  WaitForQuiet();
}

TEST_F(ThreadsTest, ARecursiveLockGoesToAWaiterOnlyAfterTheLastUnlock) {
  CMutex mx;
  ASSERT_EQ(mx.Lock(), 1);
  ASSERT_EQ(mx.Lock(), 2);

  struct CWaiter {
    CMutex *w_pmx = nullptr;
    std::atomic<int> *w_piStep = nullptr;
    int w_iStepSeen = -1;
    CSyncEvent w_evAboutToLock;
    CSyncEvent w_evGotLock;
  };
  std::atomic<int> iStep{0};
  CWaiter w;
  w.w_pmx = &mx;
  w.w_piStep = &iStep;
  w.w_evAboutToLock.Create(SEF_MANUALRESET);
  w.w_evGotLock.Create(SEF_MANUALRESET);
  thrCreateThread(
      [](void *pArgument) -> INDEX {
        CWaiter &w = *static_cast<CWaiter *>(pArgument);
        w.w_evAboutToLock.Set();
        CScopedLock sl(*w.w_pmx);
        w.w_iStepSeen = w.w_piStep->load();
        // Set while the lock is still held; the WaitForQuiet at the end lets the lock be given
        // back before mx and w go out of scope.
        w.w_evGotLock.Set();
        return 0;
      },
      &w);
  w.w_evAboutToLock.Wait();

  EXPECT_EQ(mx.Unlock(), 1);
  // Still held by this thread: another thread's TryLock fails, and that leaves the mutex intact.
  INDEX iTried = -1;
  // Tried from another thread because the owner may lock again and would prove nothing.
  std::thread thTry([&] { iTried = mx.TryLock(); });
  thTry.join();
  EXPECT_EQ(iTried, 0);
  EXPECT_FALSE(w.w_evGotLock.Poll());

  iStep.store(1);
  EXPECT_EQ(mx.Unlock(), 0);
  ASSERT_TRUE(w.w_evGotLock.Wait(WAIT_LIMIT_MS));
  EXPECT_EQ(w.w_iStepSeen, 1);
  WaitForQuiet();
}

TEST_F(ThreadsTest, AMutexStaysExclusiveWhileNoThreadIsCountedActive) {
  // Threads that the registry does not count: the lock must not rely on the active count to be exclusive.
  ASSERT_EQ(thrGetActiveThreadCount(), 0);
  const int ctThreads = 4;
  const int ctRounds = 5000;
  CMutex mx;
  int iCounter = 0; // plain on purpose: only the mutex protects it
  std::vector<std::thread> ath;
  for (int i = 0; i < ctThreads; i++) {
    ath.emplace_back([&] {
      for (int j = 0; j < ctRounds; j++) {
        CScopedLock sl(mx);
        // Takes every round through the recursive path too: depth 2 at the increment, then two
        // unlocks.
        CScopedLock slAgain(mx);
        iCounter++;
      }
    });
  }
  for (std::thread &th : ath)
    th.join();
  // 4 threads times 5000 rounds give 20000; a lost increment would leave less.
  EXPECT_EQ(iCounter, ctThreads * ctRounds);
}

TEST_F(ThreadsTest, ABaseThreadRunsOnePassPerSignalAndIsInactiveBetweenPasses) {
  CCountingThread th;
  th.Start();
  EXPECT_NE(th.GetThreadId(), -1);
  EXPECT_NE(th.GetThreadId(), thrGetMainThreadId());
  // Waiting for its first signal is not work: it must not hold up thrWaitAllInactive.
  EXPECT_EQ(thrGetActiveThreadCount(), 0);

  th.Signal();
  th.WaitDone();
  EXPECT_EQ(th.ct_ctExecuted.load(), 1);
  EXPECT_EQ(thrGetActiveThreadCount(), 0);

  th.ct_bHoldAtGate.store(true);
  th.Signal();
  th.ct_evInPass.Wait();
  EXPECT_EQ(thrGetActiveThreadCount(), 1);
  th.ct_evGate.Set();
  th.WaitDone();
  EXPECT_EQ(th.ct_ctExecuted.load(), 2);
  EXPECT_EQ(th.GetPassCount(), 2);
  EXPECT_EQ(thrGetActiveThreadCount(), 0);

  StopAndWait(th);
  // The stop is not a pass.
  EXPECT_EQ(th.ct_ctExecuted.load(), 2);
}

TEST_F(ThreadsTest, APassThatThrowsIsLoggedAndTheThreadGoesOn) {
  CLogWatch log;
  CCountingThread th;
  th.Start();
  th.ct_bThrow.store(true);
  th.Signal();
  // Returns although the pass threw, since a failed pass counts as done as well.
  th.WaitDone();
  EXPECT_EQ(log.Count(CMT_ERROR, "Pass 1 went wrong"), 1);

  th.ct_bThrow.store(false);
  th.Signal();
  th.WaitDone();
  EXPECT_EQ(th.ct_ctExecuted.load(), 2);
  StopAndWait(th);
}

TEST_F(ThreadsTest, StoppingTheSystemWhileAThreadExistsIsAnErrorAndKeepsTheMainThread) {
  const char *strError =
      "Some threads weren't deleted in time of stoping 'Service.MultiThreading_System' service.";
  const INDEX iMain = thrGetMainThreadId();
  CCountingThread th;
  th.Start();

  CLogWatch log;
  // The thread has no work, yet its mere existence makes the stop fail and leaves the main id
  // valid.
  thrStopMultiThreadingSystem();
  EXPECT_EQ(log.Count(CMT_ERROR, strError), 1);
  EXPECT_EQ(thrGetMainThreadId(), iMain);

  StopAndWait(th);
  thrStopMultiThreadingSystem();
  EXPECT_EQ(thrGetMainThreadId(), -1);
  EXPECT_EQ(log.Count(CMT_ERROR, strError), 1);
}
