#include "core/resources/ResourceLoader.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/FatalError.h"
#include "core/platform/TaskPool.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceFileType.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTasks.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

MD_MODULE("Core");

BOOL md_bPrecaching = FALSE;
MD_VARIABLE_AS(md_bPrecaching, "BOOL", 6);

SVC_DECLARE_SERVICE(ResourceLoader, Application, 0, 2, SST_AUTOMATIC, resStartResourceLoader,
                    resStopResourceLoader);

namespace {

constexpr INDEX LOADER_THREADS = 1;
constexpr INDEX LOADER_PRIORITY = 0; // below normal

// ---------------------------------------------------------------------------------------------------------
// The pool. Posting and stopping hold the loader lock, so that nobody posts to a pool being deleted.

struct CLoaderState {
  CMutex ls_mx;
  CTaskPool *ls_ptp = nullptr;
};

CLoaderState &Loader() {
  alignas(CLoaderState) static unsigned char s_aubStorage[sizeof(CLoaderState)];
  static CLoaderState *s_pls = new (s_aubStorage) CLoaderState();
  return *s_pls;
}

// The pool that tasks run with when there is no loader (a task's Execute wants one); it has no workers.
CTaskPool &DirectPool() {
  alignas(CTaskPool) static unsigned char s_aubStorage[sizeof(CTaskPool)];
  static CTaskPool *s_ptp = new (s_aubStorage) CTaskPool();
  return *s_ptp;
}

void LogTaskFailure(const char *strMessage) {
  conError("Unhandled exception in a task: %1\n", strMessage);
}

// A task run on the caller, finished whatever happens, as the pool's workers do.
void RunTaskHere(CBaseTask *ptask) {
  try {
    ptask->Execute(DirectPool());
  } catch (const CException &ex) {
    LogTaskFailure(ex.GetMessage());
  } catch (const std::exception &ex) {
    LogTaskFailure(ex.what());
  }
  ptask->Finish();
}

// ---------------------------------------------------------------------------------------------------------
// Loads running, and the hold that pausing puts on them.

struct CLoadHold {
  std::mutex lh_mx;
  std::condition_variable lh_cv;
  INDEX lh_ctPauses = 0;
  INDEX lh_ctRunning = 0; // loads running, a nested one counted with its outer load
  std::vector<CBaseTask *> lh_aptaskHeld;
};

CLoadHold &Hold() {
  alignas(CLoadHold) static unsigned char s_aubStorage[sizeof(CLoadHold)];
  static CLoadHold *s_plh = new (s_aubStorage) CLoadHold();
  return *s_plh;
}

// How deep the calling thread is in loads, and how many pauses it holds.
thread_local INDEX tl_ctLoadDepth = 0;
thread_local INDEX tl_ctOwnPauses = 0;

// The start of a load on this thread. A load nested in a running one always runs. Otherwise, while another
// thread holds loading paused, a task of the worker is put aside (false is returned) and a load run by the
// caller itself waits; a thread that holds the reference lock does not wait, since the pausing thread needs
// that lock and cannot be in its paused work meanwhile.
bool BeginLoad(CBaseTask *ptaskToHold) {
  if (tl_ctLoadDepth > 0) {
    tl_ctLoadDepth++;
    return true;
  }
  CLoadHold &lh = Hold();
  const bool bMayPass = tl_ctOwnPauses > 0 || soGetReferenceLock().IsLockedByThisThread();
  std::unique_lock<std::mutex> lock(lh.lh_mx);
  if (lh.lh_ctPauses > 0 && !bMayPass) {
    if (ptaskToHold != nullptr) {
      lh.lh_aptaskHeld.push_back(ptaskToHold);
      return false;
    }
    lh.lh_cv.wait(lock, [&lh] { return lh.lh_ctPauses == 0; });
  }
  lh.lh_ctRunning++;
  tl_ctLoadDepth = 1;
  return true;
}

void EndLoad() {
  if (--tl_ctLoadDepth > 0) return;
  CLoadHold &lh = Hold();
  std::lock_guard<std::mutex> lock(lh.lh_mx);
  lh.lh_ctRunning--;
  lh.lh_cv.notify_all();
}

// A load run by the calling thread itself, between BeginLoad and EndLoad.
class CLoadScope {
public:
  CLoadScope() { BeginLoad(nullptr); }
  ~CLoadScope() { EndLoad(); }
  CLoadScope(const CLoadScope &) = delete;
  CLoadScope &operator=(const CLoadScope &) = delete;
};

// Whether a load that the calling thread needs must run on it instead of on the worker: the thread is the
// worker in a load (it would wait for itself), it holds the reference lock (the worker's load would wait for
// it), it has paused loading (the worker holds the load back), or there is no worker.
bool MustLoadHere() {
  if (tl_ctLoadDepth > 0 || tl_ctOwnPauses > 0 || soGetReferenceLock().IsLockedByThisThread()) return true;
  CLoaderState &ls = Loader();
  CScopedLock sl(ls.ls_mx);
  return ls.ls_ptp == nullptr;
}

// Waits for an event; the main thread keeps running the resource tasks that the loads post meanwhile.
void WaitServingMainThread(CSyncEvent &ev) {
  if (!resIsMainThread()) {
    ev.Wait();
    return;
  }
  for (;;) {
    resRunPendingTasks();
    if (ev.Wait(1)) return;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The load of a proxy.

} // namespace

// The load task of a proxy (the proxy keeps a pointer to it while it is queued).
class CLoadResourceTask : public CBaseTask {
public:
  explicit CLoadResourceTask(CResourceProxy *prp) : lrt_pproxy(prp) {}

  void Execute(CTaskPool &) override {
    if (!BeginLoad(this)) {
      lrt_bHeld = true;
      return;
    }
    // The requester's reference goes before the load completes, so that whoever waits finds the proxy
    // referenced only by its own holders. A proxy is never freed while a load runs (freeing pauses loading).
    CResourceProxy *prp = resProxyOf(lrt_pproxy);
    lrt_pproxy = nullptr;
    prp->RunLoad();
    {
      // The load may have run on another thread while this task was queued: the proxy must not keep
      // pointing at a task that is about to go.
      CScopedLock sl(prp->rp_mxState);
      if (prp->rp_ptskLoad == this) prp->rp_ptskLoad = nullptr;
    }
    EndLoad();
  }

  void Finish() override {
    // Held back by a pause: the task waits for the resume.
    if (lrt_bHeld) {
      lrt_bHeld = false;
      return;
    }
    delete this;
  }

private:
  Ptr<CResourceProxy> lrt_pproxy; // the requester, until the load runs
  bool lrt_bHeld = false;
};

namespace {

void StoreError(CResourceProxy &rp, const CString &strMessage, BOOL bReport) {
  {
    CScopedLock sl(rp.rp_mxState);
    rp.rp_strError = strMessage;
  }
  if (bReport) conError("%1\n", strMessage);
}

CDataType *RequestedType(const CResourceProxy &rp) {
  return rp.rp_pdtType != nullptr ? rp.rp_pdtType : CResource::md_pdtClassType;
}

// The requested file, or with the replace flag a replacement for one that failed; null after a failure
// without it (the error text stored).
CResourceFile *ObtainFile(CResourceProxy &rp, BOOL bReplace, BOOL bReport) {
  try {
    return resObtainFile(rp.rp_strFile);
  } catch (const CException &ex) {
    if (!bReplace) {
      StoreError(rp, ex.GetMessage(), bReport);
      return nullptr;
    }
    CStockLock sl;
    if (bReport) conError("%1. Creating replacement file.\n", ex.GetMessage());
    return resMakeReplacementFile(rp.rp_strFile);
  }
}

CString NotFoundMessage(const CResourceProxy &rp) {
  const char *strType = RequestedType(rp)->GetNameText();
  if (rp.IsByID()) {
    return strPrintF("Can't find resource with ID '%1' of data type '%2' in file '%3'.", rp.rp_iID, strType,
                     rp.rp_strFile);
  }
  return strPrintF("Can't find resource with name '%1' of data type '%2' in file '%3'.", rp.rp_strName,
                   strType, rp.rp_strFile);
}

// A replacement object for a missing resource, added to its file under the next free ID.
CResource *AddReplacement(CResourceProxy &rp, CResourceFile *prf) {
  CDataType *pdt = RequestedType(rp);
  CResource *prs = resCreateReplacement(pdt->GetName());
  if (prs == nullptr) {
    sysFatalErrorF("Can't create object of type '%1'.\n", pdt->GetNameText());
    return nullptr;
  }
  CStockLock sl;
  prf->rf_ulFlags |= RFF_NOTLOADED;
  prf->AddResource(prs, -1);
  if (!rp.IsByID()) prs->SetName(rp.rp_strName);
  return prs;
}

CResource *LoadResource(CResourceProxy &rp, BOOL bReplace, BOOL bReport) {
  CResourceFile *prf = ObtainFile(rp, bReplace, bReport);
  if (prf == nullptr) return nullptr;
  CDataType *pdt = RequestedType(rp);
  CResource *prs = rp.IsByID() ? resGetResourceOfTypeByID(pdt, prf, rp.rp_iID)
                               : resGetResourceOfType(pdt, prf, rp.rp_strName);
  if (prs != nullptr) {
    if (md_bPrecaching) prs->Precache();
    return prs;
  }
  StoreError(rp, NotFoundMessage(rp), bReport);
  return bReplace ? AddReplacement(rp, prf) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The read of a metadata file.

struct CMetaLoadResult {
  BOOL mlr_bError = FALSE;
  CString mlr_strError;
  CMetaPointer mlr_mp;
  CSyncEvent mlr_evDone;
};

// Reads the file (or the stream) into the result; the event is set last, after which the result belongs to
// the waiting caller again.
void ReadMetaFile(const CString &strFileName, CStream *pstrm, CMetaLoadResult &mlr) {
  try {
    if (pstrm != nullptr) {
      mlr.mlr_mp = mdReadMetaStream(*pstrm);
    } else {
      CStream strm;
      strm.Open(strFileName, "r");
      mlr.mlr_mp = mdReadMetaStream(strm);
      strm.Close();
    }
  } catch (const CException &ex) {
    mlr.mlr_bError = TRUE;
    mlr.mlr_strError = ex.GetMessage();
  } catch (const std::exception &ex) {
    mlr.mlr_bError = TRUE;
    mlr.mlr_strError = ex.what();
  }
  mlr.mlr_evDone.Set();
}

class CMetaLoadTask : public CBaseTask {
public:
  CMetaLoadTask(const CString &strFileName, CStream *pstrm, CMetaLoadResult *pmlr)
      : mlt_strFileName(strFileName), mlt_pstrm(pstrm), mlt_pmlr(pmlr) {}

  void Execute(CTaskPool &) override {
    if (!BeginLoad(this)) {
      mlt_bHeld = true;
      return;
    }
    ReadMetaFile(mlt_strFileName, mlt_pstrm, *mlt_pmlr);
    EndLoad();
  }

  void Finish() override {
    if (mlt_bHeld) {
      mlt_bHeld = false;
      return;
    }
    delete this;
  }

private:
  CString mlt_strFileName;
  CStream *mlt_pstrm;
  CMetaLoadResult *mlt_pmlr;
  bool mlt_bHeld = false;
};

CMetaPointer LoadMetaFile(const CString &strFileName, CStream *pstrm) {
  CMetaLoadResult mlr;
  mlr.mlr_evDone.Create(SEF_MANUALRESET);
  if (MustLoadHere()) {
    CLoadScope ls;
    ReadMetaFile(strFileName, pstrm, mlr);
  } else {
    resPostLoaderTask(new CMetaLoadTask(strFileName, pstrm, &mlr), TRUE);
    WaitServingMainThread(mlr.mlr_evDone);
  }
  if (mlr.mlr_bError) throw CSimpleException(mlr.mlr_strError);
  return mlr.mlr_mp;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The service and the queue.

void resStartResourceLoader() {
  CLoaderState &ls = Loader();
  CScopedLock sl(ls.ls_mx);
  if (ls.ls_ptp != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ls.ls_ptp = memNew<CTaskPool>();
  ls.ls_ptp->SetThreads(LOADER_THREADS, LOADER_PRIORITY);
}

void resStopResourceLoader() {
  CLoaderState &ls = Loader();
  CTaskPool *ptp = nullptr;
  {
    CScopedLock sl(ls.ls_mx);
    ptp = ls.ls_ptp;
    ls.ls_ptp = nullptr;
  }
  // The worker runs what is queued before it leaves; a load it posts meanwhile runs on it at once.
  memDelete(ptp);
}

CTaskPool *resGetLoaderPool() {
  CLoaderState &ls = Loader();
  CScopedLock sl(ls.ls_mx);
  return ls.ls_ptp;
}

void resPostLoaderTask(CBaseTask *ptask, BOOL bUrgent) {
  if (ptask == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  {
    CLoaderState &ls = Loader();
    CScopedLock sl(ls.ls_mx);
    if (ls.ls_ptp != nullptr) {
      if (bUrgent) {
        ls.ls_ptp->AddTaskFirst(ptask);
      } else {
        ls.ls_ptp->AddTask(ptask);
      }
      return;
    }
  }
  RunTaskHere(ptask);
}

void resPauseLoading() {
  CLoadHold &lh = Hold();
  std::unique_lock<std::mutex> lock(lh.lh_mx);
  lh.lh_ctPauses++;
  tl_ctOwnPauses++;
  // A load that this thread is inside of is not waited for.
  const INDEX ctOwn = tl_ctLoadDepth > 0 ? 1 : 0;
  lh.lh_cv.wait(lock, [&lh, ctOwn] { return lh.lh_ctRunning <= ctOwn; });
}

void resResumeLoading() {
  CLoadHold &lh = Hold();
  std::vector<CBaseTask *> aptaskHeld;
  {
    std::lock_guard<std::mutex> lock(lh.lh_mx);
    if (lh.lh_ctPauses == 0 || tl_ctOwnPauses == 0) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    lh.lh_ctPauses--;
    tl_ctOwnPauses--;
    if (lh.lh_ctPauses > 0) return;
    aptaskHeld.swap(lh.lh_aptaskHeld);
    lh.lh_cv.notify_all();
  }
  // In the order the worker took them.
  for (CBaseTask *ptask : aptaskHeld)
    resPostLoaderTask(ptask, FALSE);
}

// ---------------------------------------------------------------------------------------------------------
// Proxies.

void CResourceProxy::RequestLoad(BOOL bUrgent) {
  // Files that load only on the main thread (modules) are not queued: the main thread that waits for the
  // proxy runs the load itself, as it finds no task.
  if (resIsMainThread() && resLoadsOnMainThreadOnly(rp_strFile)) {
    CScopedLock sl(rp_mxState);
    rp_ulFlags |= RPF_REQUESTED;
    rp_strError.Clear();
    return;
  }
  CLoadResourceTask *ptask = new CLoadResourceTask(this);
  {
    CScopedLock sl(rp_mxState);
    rp_ulFlags |= RPF_REQUESTED;
    rp_ptskLoad = ptask;
    // A new load: what an earlier one of this proxy reported no longer holds.
    rp_strError.Clear();
  }
  resPostLoaderTask(ptask, bUrgent);
}

BOOL CResourceProxy::RunLoad() {
  ULONG ulFlags = 0;
  {
    CScopedLock sl(rp_mxState);
    if (rp_bLoadBegun || rp_evLoaded.Poll()) return FALSE;
    rp_bLoadBegun = true;
    rp_idLoadingThread = std::this_thread::get_id();
    ulFlags = rp_ulFlags;
  }
  const BOOL bReport = (ulFlags & RPF_REPORT) != 0;
  const BOOL bReplace = (ulFlags & RPF_REPLACE) != 0;
  // Whatever a load throws, the proxy completes: its waiters get the error, never a hang.
  CResource *prs = nullptr;
  try {
    prs = LoadResource(*this, bReplace, bReport);
  } catch (const CException &ex) {
    StoreError(*this, ex.GetMessage(), TRUE);
  } catch (const std::exception &ex) {
    StoreError(*this, ex.what(), TRUE);
  }
  SetResource(prs);
  return TRUE;
}

void resWaitForProxy(CResourceProxy *pproxy) {
  if (pproxy == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  bool bLoadHere = false;
  {
    CScopedLock sl(pproxy->rp_mxState);
    if (pproxy->rp_evLoaded.Poll()) return;
    if (pproxy->rp_bLoadBegun && pproxy->rp_idLoadingThread == std::this_thread::get_id()) {
      // A load that asks for its own resource would wait for itself for ever.
      conError("'%1' is asked for while it loads.\n",
               resMakeResourcePath(pproxy->rp_strFile, pproxy->rp_strName));
      return;
    }
    if (!pproxy->rp_bLoadBegun) {
      CLoaderState &ls = Loader();
      CScopedLock slLoader(ls.ls_mx);
      if (pproxy->rp_ptskLoad != nullptr && ls.ls_ptp != nullptr)
        ls.ls_ptp->MoveTaskFirst(pproxy->rp_ptskLoad);
      // Without a queued task nobody else would ever run the load.
      bLoadHere = pproxy->rp_ptskLoad == nullptr;
    }
  }
  if (bLoadHere || MustLoadHere()) {
    CLoadScope ls;
    pproxy->RunLoad();
  }
  WaitServingMainThread(pproxy->rp_evLoaded);
}

CMetaPointer mdLoadMetaFile(const CString &strFileName) {
  return LoadMetaFile(strFileName, nullptr);
}

CMetaPointer mdLoadMetaFileFromStream(CStream &strm) {
  return LoadMetaFile("", &strm);
}
