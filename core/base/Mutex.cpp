/*
 * A recursive mutex that tracks its owner and depth, and a scoped holder that sets the thread's
 * lock-order value on the outermost lock and restores it on the last unlock.
 */
#include "core/base/Mutex.h"

namespace {
thread_local INDEX t_iLockOrder = -1;
}

INDEX thrGetLockOrder() { return t_iLockOrder; }

INDEX CMutex::Lock() {
  mx_mutex.lock();
  mx_idOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return ++mx_ctDepth;
}

INDEX CMutex::TryLock() {
  if (!mx_mutex.try_lock()) return 0;
  mx_idOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return ++mx_ctDepth;
}

INDEX CMutex::Unlock() {
  // Depth and owner change while the mutex is still held, since after unlock() another thread may
  // write both.
  const INDEX ctLeft = --mx_ctDepth;
  if (ctLeft == 0) mx_idOwner.store(std::thread::id(), std::memory_order_relaxed);
  mx_mutex.unlock();
  return ctLeft;
}

bool CMutex::IsLockedByThisThread() const {
  return mx_idOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void CScopedLock::Lock() {
  if (sl_bLocked) return;
  const INDEX ctDepth = sl_pmx->Lock();
  // A nested lock returns depth 2 or more and leaves the value alone.
  if (ctDepth == 1 && sl_pmx->GetLockOrderKey() != -1) {
    sl_iSavedLockOrder = t_iLockOrder;
    t_iLockOrder = sl_pmx->GetLockOrderKey();
  }
  sl_bLocked = true;
}

void CScopedLock::Unlock() {
  if (!sl_bLocked) return;
  const INDEX ctLeft = sl_pmx->Unlock();
  if (ctLeft == 0 && sl_pmx->GetLockOrderKey() != -1) {
    t_iLockOrder = sl_iSavedLockOrder;
    sl_iSavedLockOrder = -2;
  }
  sl_bLocked = false;
}
