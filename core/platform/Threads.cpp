#include "core/platform/Threads.h"

#include "core/platform/HostCrash.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/platform/SyncEvent.h"
#include "core/platform/ThreadBackend.h"
#include "core/platform/UnhandledExceptions.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

struct CThreadRecord {
  bool tr_bActive = true; // changed only under the count lock
  FThreadFunction tr_pfFunction = nullptr;
  void *tr_pArgument = nullptr;
  std::atomic<INDEX> tr_iThreadId{-1};
};

namespace {

struct CThreadRegistry {
  std::atomic<INDEX> tr_iMainThreadId{-1};
  std::atomic<SLONG> tr_ctActive{0};
  // An auto-reset event used as a lock around changes of the active count: waiting takes it, setting gives
  // it back. An event rather than a mutex because thrWaitAllInactive hands it from one call to the next.
  CSyncEvent tr_evCountLock;
  CSyncEvent tr_evNoActiveThreads;
  CMutex tr_mxThreads;
  std::vector<CThreadRecord *> tr_aptrThreads;
};

// Never destroyed: threads may still be ending while the process exits.
CThreadRegistry &Registry() {
  static CThreadRegistry *s_pRegistry = new CThreadRegistry;
  return *s_pRegistry;
}

void EnsureStarted() {
  if (Registry().tr_evCountLock.IsCreated()) return;
  DBG_CODEGUARD_ONCE();
  thrStartMultiThreading();
}

void TakeCountLock() {
  Registry().tr_evCountLock.Wait();
}
void GiveCountLock() {
  Registry().tr_evCountLock.Set();
}

// Both called under the count lock.
void CountThread() {
  CThreadRegistry &reg = Registry();
  if (reg.tr_ctActive.fetch_add(1) + 1 == 1) reg.tr_evNoActiveThreads.Reset();
}
void UncountThread() {
  CThreadRegistry &reg = Registry();
  if (reg.tr_ctActive.fetch_sub(1) - 1 == 0) reg.tr_evNoActiveThreads.Set();
}

void AddToList(CThreadRecord *ptr) {
  CThreadRegistry &reg = Registry();
  CScopedLock sl(reg.tr_mxThreads);
  reg.tr_aptrThreads.push_back(ptr);
}

void RemoveFromList(CThreadRecord *ptr) {
  CThreadRegistry &reg = Registry();
  CScopedLock sl(reg.tr_mxThreads);
  auto &aptr = reg.tr_aptrThreads;
  aptr.erase(std::remove(aptr.begin(), aptr.end(), ptr), aptr.end());
}

// Removes a thread that has ended (or never started) from the registry and frees its record.
void ForgetThread(CThreadRecord *ptr) {
  RemoveFromList(ptr);
  // Uncounted under the count lock, like every other change of the count: otherwise the no-active-threads
  // event could be set after another thread has just been counted.
  TakeCountLock();
  if (ptr->tr_bActive) UncountThread();
  GiveCountLock();
  memDelete(ptr);
}

void RunThreadFunction(CThreadRecord *ptr) {
  // An exception must not end the process from a thread nobody can catch it on.
  const auto fnReport = [ptr](const char *strMessage) {
    conError("Unhandled exception in thread %1: %2\n", ptr->tr_iThreadId.load(), strMessage);
  };
  thrRunReportingExceptions([ptr] { ptr->tr_pfFunction(ptr->tr_pArgument); }, fnReport);
}

void ThreadStart(CThreadRecord *ptr, std::promise<void> promStarted) {
  // The thread fills in its own id before the creator returns the record, so nobody reads it half written.
  ptr->tr_iThreadId.store(thrHostGetCurrentThreadId());
  promStarted.set_value();
  hostEnterThread();
  RunThreadFunction(ptr);
  hostLeaveThread();
  ForgetThread(ptr);
}

} // namespace

void thrStartMultiThreading() {
  CThreadRegistry &reg = Registry();
  if (reg.tr_evCountLock.IsCreated()) return;
  reg.tr_evCountLock.Create(SEF_SIGNALLED);
  reg.tr_evNoActiveThreads.Create(SEF_MANUALRESET | SEF_SIGNALLED);
}

void thrStopMultiThreading() {}

void thrStartMultiThreadingSystem() {
  EnsureStarted();
  Registry().tr_iMainThreadId.store(thrHostGetCurrentThreadId());
}

void thrStopMultiThreadingSystem() {
  CThreadRegistry &reg = Registry();
  thrWaitAllInactive();
  size_t ctThreads = 0;
  {
    CScopedLock sl(reg.tr_mxThreads);
    ctThreads = reg.tr_aptrThreads.size();
  }
  if (ctThreads > 0) {
    conError("Some threads weren't deleted in time of stoping 'Service.MultiThreading_System' service.\n");
  } else {
    reg.tr_iMainThreadId.store(-1);
  }
  thrReleaseAllInactive();
}

INDEX thrGetCurrentThreadId() {
  if (Registry().tr_iMainThreadId.load() == -1) return -1;
  return thrHostGetCurrentThreadId();
}

INDEX thrGetMainThreadId() {
  return Registry().tr_iMainThreadId.load();
}

CThreadRecord *thrCreateThread(FThreadFunction pfFunction, void *pArgument) {
  EnsureStarted();
  CThreadRecord *ptr = memNew<CThreadRecord>();
  ptr->tr_pfFunction = pfFunction;
  ptr->tr_pArgument = pArgument;
  TakeCountLock();
  CountThread();
  GiveCountLock();
  AddToList(ptr);

  std::promise<void> promStarted;
  std::future<void> futStarted = promStarted.get_future();
  try {
    std::thread(ThreadStart, ptr, std::move(promStarted)).detach();
  } catch (const std::system_error &ex) {
    ForgetThread(ptr);
    errThrowF("Cannot create a thread: %1", ex.what());
  }
  futStarted.wait();
  return ptr;
}

void thrSetActive(CThreadRecord *ptr) {
  if (ptr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  TakeCountLock();
  if (!ptr->tr_bActive) {
    ptr->tr_bActive = true;
    CountThread();
  }
  GiveCountLock();
}

void thrSetInactive(CThreadRecord *ptr) {
  if (ptr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  TakeCountLock();
  if (ptr->tr_bActive) {
    ptr->tr_bActive = false;
    UncountThread();
  }
  GiveCountLock();
}

void thrSetPriority(CThreadRecord *ptr, INDEX iPriority) {
  if (ptr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (thrHostSetPriority(ptr->tr_iThreadId.load(), iPriority)) return;
  // Raising a priority needs a privilege that a normal user lacks; say so once, not on every worker.
  static std::atomic<bool> s_bReported{false};
  if (!s_bReported.exchange(true)) {
    conWarning("Cannot set the priority of thread %1 to %2: the system refused it.\n",
               ptr->tr_iThreadId.load(), iPriority);
  }
}

INDEX thrGetThreadId(const CThreadRecord *ptr) {
  if (ptr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return ptr->tr_iThreadId.load();
}

void thrWaitAllInactive() {
  EnsureStarted();
  CThreadRegistry &reg = Registry();
  TakeCountLock();
  while (!reg.tr_evNoActiveThreads.Poll()) {
    GiveCountLock();
    reg.tr_evNoActiveThreads.Wait();
    TakeCountLock();
  }
}

void thrReleaseAllInactive() {
  GiveCountLock();
}

SLONG thrGetActiveThreadCount() {
  return Registry().tr_ctActive.load();
}
