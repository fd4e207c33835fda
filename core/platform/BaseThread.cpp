#include "core/platform/BaseThread.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/platform/SyncEvent.h"
#include "core/platform/Threads.h"
#include "core/platform/UnhandledExceptions.h"

#include <atomic>

struct CBaseThread::Implementation {
  std::atomic<bool> im_bStop{false};
  std::atomic<INDEX> im_ctPasses{0};
  CSyncEvent im_evGo;      // auto-reset: one pass per signal
  CSyncEvent im_evDone;    // manual reset: set between passes
  CSyncEvent im_evStarted; // manual reset: the thread waits for its first signal
  CThreadRecord *im_ptr = nullptr;
  INDEX im_iThreadId = -1;
};

namespace {

// A pass that throws must not take the thread down: the owner would wait for its done event for ever.
void RunPass(CBaseThread &th, void (*pfExecute)(CBaseThread &)) {
  thrRunReportingExceptions([&] { pfExecute(th); }, [&](const char *strMessage) {
    conError("Unhandled exception in thread %1: %2\n", th.GetThreadId(), strMessage);
  });
}

} // namespace

CBaseThread::CBaseThread() : bt_pImp(memNew<Implementation>()) {}

CBaseThread::~CBaseThread() {
  // A thread that was never asked to stop still waits on these events: leave them to it.
  if (bt_pImp->im_ptr != nullptr && !bt_pImp->im_bStop.load()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  memDelete(bt_pImp);
}

void CBaseThread::Start() {
  if (bt_pImp->im_ptr != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  bt_pImp->im_evGo.Create(0);
  bt_pImp->im_evDone.Create(SEF_MANUALRESET | SEF_SIGNALLED);
  bt_pImp->im_evStarted.Create(SEF_MANUALRESET);
  bt_pImp->im_ptr = thrCreateThread(&CBaseThread::ThreadLoop, this);
  bt_pImp->im_iThreadId = thrGetThreadId(bt_pImp->im_ptr);
  bt_pImp->im_evStarted.Wait();
  // A thread is counted active from its creation; one that waits for its first signal is not working, and
  // counting it would keep thrWaitAllInactive waiting until somebody gives it work.
  thrSetInactive(bt_pImp->im_ptr);
}

INDEX CBaseThread::ThreadLoop(void *pThread) {
  CBaseThread *pth = static_cast<CBaseThread *>(pThread);
  Implementation &im = *pth->bt_pImp;
  im.im_evStarted.Set();
  im.im_evGo.Wait();
  while (!im.im_bStop.load()) {
    im.im_ctPasses.fetch_add(1);
    RunPass(*pth, [](CBaseThread &th) { th.Execute(); });
    thrSetInactive(im.im_ptr);
    im.im_evDone.Set();
    im.im_evGo.Wait();
  }
  // OnExit may destroy the object: nothing of it is touched afterwards.
  return pth->OnExit();
}

void CBaseThread::Signal() {
  if (bt_pImp->im_ptr == nullptr || bt_pImp->im_bStop.load()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  bt_pImp->im_evDone.Reset();
  thrSetActive(bt_pImp->im_ptr);
  bt_pImp->im_evGo.Set();
}

void CBaseThread::WaitDone() {
  if (bt_pImp->im_ptr == nullptr) return;
  bt_pImp->im_evDone.Wait();
}

void CBaseThread::RequestStop() {
  if (bt_pImp->im_ptr == nullptr || bt_pImp->im_bStop.load()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  bt_pImp->im_evDone.Wait();
  bt_pImp->im_bStop.store(true);
  bt_pImp->im_evDone.Reset();
  thrSetActive(bt_pImp->im_ptr);
  bt_pImp->im_evGo.Set();
}

void CBaseThread::SetPriority(INDEX iPriority) {
  // After a stop request the thread's record may already be gone.
  if (bt_pImp->im_ptr == nullptr || bt_pImp->im_bStop.load()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  thrSetPriority(bt_pImp->im_ptr, iPriority);
}

INDEX CBaseThread::GetThreadId() const {
  return bt_pImp->im_iThreadId;
}

INDEX CBaseThread::GetPassCount() const {
  return bt_pImp->im_ctPasses.load();
}
