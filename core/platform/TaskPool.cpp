#include "core/platform/TaskPool.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/DynamicContainer.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/platform/BaseThread.h"
#include "core/platform/SyncEvent.h"
#include "core/platform/UnhandledExceptions.h"


// Lock order: a pool's thread mutex, then a worker's mutex, then the pool's queue mutex.

class CTaskPoolThread : public CBaseThread {
public:
  explicit CTaskPoolThread(CTaskPool *ptp);

  CTaskPool *tpt_ptpTaskPool;
  CMutex tpt_mx;
  bool tpt_bIdle = true; // under tpt_mx
  CSyncEvent tpt_evLeftPool;
  CSyncEvent tpt_evMayFinish;

protected:
  void Execute() override;
  INDEX OnExit() override;
};

class CTaskPoolImp {
public:
  explicit CTaskPoolImp(CTaskPool *ptp) : tp_ptpPool(ptp) { tp_ctptThreads.ssa_ctGrowStep = 16; }

  CTaskPool *tp_ptpPool;
  CMutex tp_mxTasks;
  CMutex tp_mxThreads;
  INDEX tp_ctThreads = 0; // under tp_mxThreads
  INDEX tp_iPriority = 1; // under tp_mxThreads
  std::atomic<INDEX> tp_ctTasks{0};
  CIntrusiveList tp_lhTasks;                         // under tp_mxTasks
  CDynamicContainer<CTaskPoolThread> tp_ctptThreads; // under tp_mxThreads

  // Both under tp_mxTasks.
  void LinkTask(CBaseTask &task, bool bFirst) {
    if (bFirst) {
      tp_lhTasks.Head().InsertAfter(task.bt_lnQueue);
    } else {
      tp_lhTasks.AddTail(task.bt_lnQueue);
    }
    task.bt_ptpiQueue.store(this);
    tp_ctTasks.fetch_add(1);
  }
  void UnlinkTask(CBaseTask &task) {
    task.bt_lnQueue.Remove();
    task.bt_ptpiQueue.store(nullptr);
    tp_ctTasks.fetch_sub(1);
  }

  CBaseTask *TakeFirstTask() {
    CScopedLock sl(tp_mxTasks);
    if (tp_lhTasks.IsEmpty()) return nullptr;
    CBaseTask *ptask = static_cast<CBaseTask::CQueueLink *>(tp_lhTasks.First())->ql_ptask;
    UnlinkTask(*ptask);
    return ptask;
  }
};

namespace {

void LogTaskException(const char *strMessage) {
  conError("Unhandled exception in a task: %1\n", strMessage);
}

// Runs a task and finishes it whatever happens: an exception must neither end the worker nor leave the
// task's owner waiting for a completion that Finish would have signalled.
void RunTask(CBaseTask &task, CTaskPool &tp) {
  thrRunReportingExceptions([&] { task.Execute(tp); }, &LogTaskException);
  thrRunReportingExceptions([&] { task.Finish(); }, &LogTaskException);
}

} // namespace

CBaseTask::CBaseTask() {
  bt_lnQueue.ql_ptask = this;
}

CBaseTask::~CBaseTask() {
  CTaskPoolImp *ptpi = bt_ptpiQueue.load();
  if (ptpi == nullptr) return;
  CScopedLock sl(ptpi->tp_mxTasks);
  // A worker may have taken it meanwhile.
  if (bt_ptpiQueue.load() == ptpi) ptpi->UnlinkTask(*this);
}

void CBaseTask::Finish() {
  delete this;
}

void *CBaseTask::operator new(size_t size) {
  return memAllocate(size, memStatsOf<CBaseTask>());
}

void CBaseTask::operator delete(void *pBlock) {
  if (pBlock == nullptr) return;
  memReportFree(pBlock, memStatsOf<CBaseTask>());
  memFree(pBlock);
}

CTaskPoolThread::CTaskPoolThread(CTaskPool *ptp) : tpt_ptpTaskPool(ptp) {
  tpt_evLeftPool.Create(SEF_MANUALRESET);
  tpt_evMayFinish.Create(SEF_MANUALRESET);
}

void CTaskPoolThread::Execute() {
  CTaskPoolImp &tpi = *tpt_ptpTaskPool->tp_pImp;
  CScopedLock sl(tpt_mx);
  CBaseTask *ptask = tpi.TakeFirstTask();
  while (ptask != nullptr) {
    sl.Unlock();
    RunTask(*ptask, *tpt_ptpTaskPool);
    sl.Lock();
    ptask = tpi.TakeFirstTask();
  }
  // The last look at the queue and the idle flag are under the same lock that a poster takes to read the
  // flag after queueing, so no task is left behind while this worker sleeps.
  tpt_bIdle = true;
}

INDEX CTaskPoolThread::OnExit() {
  CTaskPoolImp &tpi = *tpt_ptpTaskPool->tp_pImp;
  {
    CScopedLock sl(tpi.tp_mxThreads);
    tpi.tp_ctptThreads.Remove(this);
  }
  tpt_evLeftPool.Set();
  tpt_evMayFinish.Wait();
  memDelete(this);
  return 0;
}

CTaskPool::CTaskPool() : tp_pImp(memNew<CTaskPoolImp>(this)) {}

CTaskPool::~CTaskPool() {
  CTaskPoolImp &tpi = *tp_pImp;
  for (;;) {
    CTaskPoolThread *ptpt = nullptr;
    {
      CScopedLock sl(tpi.tp_mxThreads);
      const INDEX ct = tpi.tp_ctptThreads.Count();
      if (ct > 0) ptpt = tpi.tp_ctptThreads[ct - 1];
    }
    if (ptpt == nullptr) break;
    ptpt->RequestStop();
    ptpt->tpt_evLeftPool.Wait();
    // From here on the worker destroys itself.
    ptpt->tpt_evMayFinish.Set();
  }
  {
    // Tasks left in the queue belong to their owners; they only must not point at a dead pool.
    CScopedLock sl(tpi.tp_mxTasks);
    while (!tpi.tp_lhTasks.IsEmpty()) {
      tpi.UnlinkTask(*static_cast<CBaseTask::CQueueLink *>(tpi.tp_lhTasks.First())->ql_ptask);
    }
  }
  memDelete(tp_pImp);
}

void CTaskPool::SetThreads(INDEX ctThreads, INDEX iPriority) {
  if (ctThreads < 0) {
    DBG_CODEGUARD_ONCE();
    ctThreads = 0;
  }
  CScopedLock sl(tp_pImp->tp_mxThreads);
  tp_pImp->tp_ctThreads = ctThreads;
  tp_pImp->tp_iPriority = iPriority;
}

void CTaskPool::AddTask(CBaseTask *ptask) {
  PostTask(ptask, false);
}

void CTaskPool::AddTaskFirst(CBaseTask *ptask) {
  PostTask(ptask, true);
}

void CTaskPool::PostTask(CBaseTask *ptask, bool bFirst) {
  if (ptask == nullptr || ptask->bt_ptpiQueue.load() != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CTaskPoolImp &tpi = *tp_pImp;
  CScopedLock slThreads(tpi.tp_mxThreads);
  if (tpi.tp_ctptThreads.Count() == 0) {
    for (INDEX i = 0; i < tpi.tp_ctThreads; i++) {
      CTaskPoolThread *ptpt = memNew<CTaskPoolThread>(this);
      tpi.tp_ctptThreads.Add(ptpt);
      try {
        ptpt->Start();
      } catch (...) {
        // A worker without a thread would never leave the pool, and the pool's destruction would wait for it.
        tpi.tp_ctptThreads.Remove(ptpt);
        memDelete(ptpt);
        throw;
      }
      ptpt->SetPriority(tpi.tp_iPriority);
    }
  }
  {
    CScopedLock slTasks(tpi.tp_mxTasks);
    tpi.LinkTask(*ptask, bFirst);
  }
  // Wake the first idle worker only: a busy one takes the task when it looks at the queue again.
  for (CTaskPoolThread *ptpt : tpi.tp_ctptThreads) {
    {
      CScopedLock slWorker(ptpt->tpt_mx);
      if (!ptpt->tpt_bIdle) continue;
      ptpt->tpt_bIdle = false;
    }
    ptpt->WaitDone();
    ptpt->Signal();
    return;
  }
}

BOOL CTaskPool::RunOneTask() {
  CBaseTask *ptask = tp_pImp->TakeFirstTask();
  if (ptask == nullptr) return FALSE;
  RunTask(*ptask, *this);
  return TRUE;
}

void CTaskPool::MoveTaskFirst(CBaseTask *ptask) {
  if (ptask == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CScopedLock sl(tp_pImp->tp_mxTasks);
  if (ptask->bt_ptpiQueue.load() != tp_pImp) return;
  tp_pImp->tp_lhTasks.Head().InsertAfter(ptask->bt_lnQueue);
}

INDEX CTaskPool::GetThreadId(INDEX iThread) {
  CScopedLock sl(tp_pImp->tp_mxThreads);
  if (iThread < 0 || iThread >= tp_pImp->tp_ctptThreads.Count()) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return tp_pImp->tp_ctptThreads[iThread]->GetThreadId();
}
