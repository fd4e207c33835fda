#include "core/platform/SyncEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Generous: a wait only runs this long when the code under test is broken, and then it fails instead of
// hanging the run.
const ULONG EVENT_WAIT_LIMIT_MS = 20000;

struct FlagsCase {
  const char *strName;
  ULONG ulFlags;
  BOOL bAtStart;   // Poll right after Create
  BOOL bAfterWait; // Poll after Set and one Wait
};

const FlagsCase flagsCases[] = {
    {"auto reset", 0, FALSE, FALSE},
    {"auto reset, signalled", SEF_SIGNALLED, TRUE, FALSE},
    {"manual reset", SEF_MANUALRESET, FALSE, TRUE},
    {"manual reset, signalled", SEF_MANUALRESET | SEF_SIGNALLED, TRUE, TRUE},
};

} // namespace

TEST(SyncEvent, PollNeverConsumesAndWaitConsumesOnlyAutoReset) {
  for (const FlagsCase &c : flagsCases) {
    SCOPED_TRACE(c.strName);
    CSyncEvent ev;
    ev.Create(c.ulFlags);
    EXPECT_EQ(ev.Poll(), c.bAtStart);
    EXPECT_EQ(ev.Poll(), c.bAtStart);
    ev.Set();
    EXPECT_TRUE(ev.Poll());
    EXPECT_TRUE(ev.Poll());
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_EQ(ev.Poll(), c.bAfterWait);
    ev.Reset();
    EXPECT_FALSE(ev.Poll());
    EXPECT_FALSE(ev.Wait(1));
  }
}

TEST(SyncEvent, AutoResetLetsOneWaiterThroughPerSet) {
  CSyncEvent evGate, evPassed;
  evGate.Create(0);
  evPassed.Create(0);
  std::atomic<int> ctPassed{0};
  auto waiter = [&] {
    evGate.Wait();
    ctPassed.fetch_add(1);
    evPassed.Set();
  };
  std::thread th1(waiter), th2(waiter);

  evGate.Set();
  ASSERT_TRUE(evPassed.Wait(EVENT_WAIT_LIMIT_MS));
  // The other waiter is still held: the first one took the only signal.
  EXPECT_EQ(ctPassed.load(), 1);
  EXPECT_FALSE(evGate.Poll());

  evGate.Set();
  th1.join();
  th2.join();
  EXPECT_EQ(ctPassed.load(), 2);
}

TEST(SyncEvent, ManualResetReleasesEveryWaiterAndStaysSet) {
  CSyncEvent evGate;
  evGate.Create(SEF_MANUALRESET);
  std::atomic<int> ctPassed{0};
  std::vector<std::thread> ath;
  for (int i = 0; i < 3; i++) {
    ath.emplace_back([&] {
      evGate.Wait();
      ctPassed.fetch_add(1);
    });
  }
  evGate.Set();
  for (std::thread &th : ath)
    th.join();
  EXPECT_EQ(ctPassed.load(), 3);
  EXPECT_TRUE(evGate.Poll());
}

TEST(SyncEvent, TimedWaitIsWokenBySetFromAnotherThread) {
  CSyncEvent ev;
  ev.Create(0);
  std::thread th([&] { ev.Set(); });
  EXPECT_TRUE(ev.Wait(EVENT_WAIT_LIMIT_MS));
  th.join();
  EXPECT_FALSE(ev.Poll());
}
