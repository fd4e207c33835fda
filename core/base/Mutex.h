#pragma once
// The recursive mutex that guards the heap, the console, the identifier table and the other shared tables,
// and its scoped holder. Every lock in the engine is taken through a CScopedLock.

#include "core/base/Types.h"

#include <atomic>
#include <mutex>
#include <thread>

class CMutex {
public:
  explicit CMutex(INDEX iLockOrderKey = -1) : mx_iLockOrderKey(iLockOrderKey) {}
  CMutex(const CMutex &) = delete;
  CMutex &operator=(const CMutex &) = delete;

  // Returns the recursion depth after locking.
  INDEX Lock();
  // Returns the recursion depth, or 0 when another thread holds the mutex.
  INDEX TryLock();
  // Returns the recursion depth left (0 when released).
  INDEX Unlock();
  // True when the calling thread owns the mutex.
  bool IsLockedByThisThread() const;
  INDEX GetLockOrderKey() const { return mx_iLockOrderKey; }

private:
  std::recursive_mutex mx_mutex;
  std::atomic<std::thread::id> mx_idOwner{};
  INDEX mx_ctDepth = 0;
  INDEX mx_iLockOrderKey;
};

class CScopedLock {
public:
  explicit CScopedLock(CMutex &mx, bool bLockNow = true) : sl_pmx(&mx) {
    if (bLockNow) Lock();
  }
  ~CScopedLock() { Unlock(); }
  CScopedLock(const CScopedLock &) = delete;
  CScopedLock &operator=(const CScopedLock &) = delete;

  void Lock();
  void Unlock();
  bool IsLocked() const { return sl_bLocked; }

private:
  CMutex *sl_pmx;
  bool sl_bLocked = false;
  INDEX sl_iSavedLockOrder = -2;
};

// The calling thread's lock-order value (-1 when it holds no keyed mutex).
INDEX thrGetLockOrder();
