/*
 * Builds an event from a mutex, a condition variable and a flag, held in a State that exists
 * between Create and Close. A wait tests the flag under the mutex, so a Set made before the wait
 * is not lost. Without a State, Set, Reset, Poll and the waits trip the code guard and return.
 */
#include "core/platform/SyncEvent.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct CSyncEvent::State {
  std::mutex st_mutex;
  std::condition_variable st_cv;
  bool st_bSignalled = false;
  bool st_bManualReset = false;
};

CSyncEvent::~CSyncEvent() {
  Close();
}

void CSyncEvent::Create(ULONG ulFlags) {
  Close();
  se_ulFlags = ulFlags;
  se_pState = memNew<State>();
  se_pState->st_bManualReset = (ulFlags & SEF_MANUALRESET) != 0;
  se_pState->st_bSignalled = (ulFlags & SEF_SIGNALLED) != 0;
}

void CSyncEvent::Set() {
  if (se_pState == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Notifying under the lock lets a waiter destroy the event as soon as its wait returns.
  std::lock_guard<std::mutex> lock(se_pState->st_mutex);
  // Two calls before any wait count as one, since a flag keeps no number.
  se_pState->st_bSignalled = true;
  if (se_pState->st_bManualReset) {
    se_pState->st_cv.notify_all();
  } else {
    se_pState->st_cv.notify_one();
  }
}

void CSyncEvent::Reset() {
  if (se_pState == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  std::lock_guard<std::mutex> lock(se_pState->st_mutex);
  se_pState->st_bSignalled = false;
}

void CSyncEvent::Wait() {
  if (se_pState == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  std::unique_lock<std::mutex> lock(se_pState->st_mutex);
  se_pState->st_cv.wait(lock, [this] { return se_pState->st_bSignalled; });
  // Cleared before the mutex is released, so no second waiter sees the same signal.
  if (!se_pState->st_bManualReset) se_pState->st_bSignalled = false;
}

BOOL CSyncEvent::Wait(ULONG ulMilliseconds) {
  if (se_pState == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  std::unique_lock<std::mutex> lock(se_pState->st_mutex);
  // The flag decides, not the clock: a signal that is up when the time runs out still counts.
  const bool bSignalled = se_pState->st_cv.wait_for(lock, std::chrono::milliseconds(ulMilliseconds),
                                                    [this] { return se_pState->st_bSignalled; });
  if (!bSignalled) return FALSE;
  if (!se_pState->st_bManualReset) se_pState->st_bSignalled = false;
  return TRUE;
}

BOOL CSyncEvent::Poll() {
  if (se_pState == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(se_pState->st_mutex);
  return se_pState->st_bSignalled ? TRUE : FALSE;
}

// No thread may still be waiting, as the mutex is freed here. Repeated calls do nothing.
void CSyncEvent::Close() {
  if (se_pState == nullptr) return;
  memDelete(se_pState);
  se_pState = nullptr;
}
