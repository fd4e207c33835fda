/*
 * Checks that Lock and Unlock return the depth they leave, that another thread's TryLock gives 0
 * while the mutex is held, and that keyed scoped locks nest.
 */
#include "core/base/Mutex.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Mutex, LockIsRecursiveAndCountsDepth) {
  CMutex mx;
  EXPECT_EQ(mx.Lock(), 1);
  EXPECT_EQ(mx.Lock(), 2);
  EXPECT_TRUE(mx.IsLockedByThisThread());
  EXPECT_EQ(mx.Unlock(), 1);
  EXPECT_EQ(mx.Unlock(), 0);
  EXPECT_FALSE(mx.IsLockedByThisThread());
}

TEST(Mutex, TryLockFailsWhileAnotherThreadOwnsIt) {
  CMutex mx;
  CScopedLock sl(mx);
  INDEX iOther = -1;
  std::thread th([&] { iOther = mx.TryLock(); });
  // Joining before the check makes the other thread's write to iOther visible here without an
  // atomic.
  th.join();
  EXPECT_EQ(iOther, 0);
}

TEST(Mutex, KeyedScopedLockSetsAndRestoresTheThreadsLockOrder) {
  CMutex mxOuter(5), mxInner(7);
  EXPECT_EQ(thrGetLockOrder(), -1);
  {
    CScopedLock slOuter(mxOuter);
    EXPECT_EQ(thrGetLockOrder(), 5);
    {
      CScopedLock slInner(mxInner);
      EXPECT_EQ(thrGetLockOrder(), 7);
    }
    EXPECT_EQ(thrGetLockOrder(), 5);
  }
  EXPECT_EQ(thrGetLockOrder(), -1);
}
