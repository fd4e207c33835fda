// The worker threads that move the copies' bytes, and the move itself (see CopyPool.h).

#include "installer/CopyPool.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/DiskFile.h"
#include "core/platform/HostFiles.h"
#include "core/platform/MachineInfo.h"
#include "core/platform/TaskPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr SLONG COPY_BLOCK = 65536;
constexpr INDEX MAX_COPY_THREADS = 8;
// A job below this is batched with its neighbours; a batch goes at this many bytes or jobs.
constexpr SQUAD SMALL_JOB = 256 * 1024;
constexpr SQUAD BATCH_BYTES = 1024 * 1024;
constexpr size_t BATCH_JOBS = 64;
constexpr INDEX STOP_NONE = std::numeric_limits<INDEX>::max();

std::atomic<INDEX> g_ctCopyThreads{0};

std::mutex g_mxHook;
FCopyJobEndHook g_fnJobEndHook;

FCopyJobEndHook CurrentHook() {
  std::lock_guard<std::mutex> lk(g_mxHook);
  return g_fnJobEndHook;
}

} // namespace

// ---- the move -------------------------------------------------------------------------------------------

void CCopyJob::Transfer(const FGoOn &fnGoOn) {
  // A source on the disk is read at positions of this job's own, past the shared block cache and its lock.
  CFileStreamWin32 *pfsSource = dynamic_cast<CFileStreamWin32 *>(&cj_strmSource.GetImplementation());
  BOOL bStopped = FALSE;
  try {
    std::vector<UBYTE> aubBlock(size_t(std::clamp<SQUAD>(cj_sqCount, 0, COPY_BLOCK)));
    for (SQUAD sqPos = 0; sqPos < cj_sqCount;) {
      const SLONG slBlock = SLONG(std::min<SQUAD>(cj_sqCount - sqPos, COPY_BLOCK));
      if (pfsSource != nullptr) {
        pfsSource->ReadAtPosition(sqPos, aubBlock.data(), slBlock);
      } else {
        cj_strmSource.Read(aubBlock.data(), slBlock);
      }
      sysSetLastFileError(0);
      try {
        cj_strmDest.Write(aubBlock.data(), slBlock);
      } catch (CException &) {
        cj_strReason = sysGetLastFileError();
        cj_cpo = CPO_WRITE_FAILED;
        return;
      }
      const SQUAD sqStart = sqPos;
      sqPos += slBlock;
      cj_sqWritten.store(sqPos, std::memory_order_relaxed);
      if (!fnGoOn(sqStart)) {
        bStopped = sqPos < cj_sqCount;
        break;
      }
    }
  } catch (...) {
    cj_pFailure = std::current_exception();
    cj_cpo = CPO_FAILED;
    return;
  }
  if (!FlushAndClose()) return;
  cj_cpo = bStopped ? CPO_STOPPED : CPO_DONE;
}

BOOL CCopyJob::MakeDestination() {
  if (cj_strNewHostPath.IsEmpty()) return TRUE;
  sysSetLastFileError(0);
  try {
    cj_strmDest.OpenFromHostPath(cj_strDestination, cj_strNewHostPath, "n");
  } catch (CException &) {
    cj_strReason = sysGetLastFileError();
    cj_cpo = CPO_NOT_MADE;
    return FALSE;
  }
  cj_strNewHostPath = CString();
  return TRUE;
}

// A destination whose last bytes cannot be written out stays open: closing it tries them once more and logs
// what is lost, which is for the installer's thread to do (CloseFiles).
BOOL CCopyJob::FlushAndClose() {
  sysSetLastFileError(0);
  try {
    cj_strmDest.Flush();
    cj_strmDest.Close();
  } catch (CException &) {
    cj_strReason = sysGetLastFileError();
    cj_cpo = CPO_WRITE_FAILED;
    return FALSE;
  }
  return TRUE;
}

void CCopyJob::CloseFiles() {
  cj_strmSource.SetImplementation(new CDummyStream());
  cj_strmDest.SetImplementation(new CDummyStream());
}

void CCopyJobDeleter::operator()(CCopyJob *pcj) const {
  memDelete(pcj);
}

CCopyJobPtr insNewCopyJob() {
  return CCopyJobPtr(memNew<CCopyJob>());
}

// ---- the workers ----------------------------------------------------------------------------------------

class CCopyPool::CImp {
public:
  CImp(INDEX ctThreads, FHandOver fnBeforeHandOver)
      : cpi_ctThreads(std::max<INDEX>(ctThreads, 1)), cpi_fnHook(CurrentHook()),
        cpi_fnBeforeHandOver(std::move(fnBeforeHandOver)) {}
  ~CImp() {
    {
      std::lock_guard<std::mutex> lk(cpi_mx);
      cpi_bClosing = true;
    }
    cpi_cvWork.notify_all();
    // cpi_tp, the last member, goes first: it waits for the workers, which leave their loops now.
  }

  // Starts the workers; false when not one could be started.
  bool Start() {
    if (!cpi_bStarted) {
      cpi_bStarted = true;
      cpi_tp.SetThreads(cpi_ctThreads, 1);
      for (INDEX i = 0; i < cpi_ctThreads; i++) {
        CWorkerTask *ptask = new CWorkerTask(*this);
        try {
          cpi_tp.AddTask(ptask);
          cpi_ctWorkers++;
        } catch (CException &) {
          // The system has no thread for it; the workers that there are do the work.
          delete ptask;
        }
      }
    }
    return cpi_ctWorkers > 0;
  }

  void Post(std::vector<CCopyJob *> &apcj, SQUAD sqBytes) {
    if (apcj.empty()) return;
    if (cpi_fnBeforeHandOver) cpi_fnBeforeHandOver();
    if (!Start()) {
      // Without a worker the jobs run here and now, so that none waits for a thread that never comes.
      for (CCopyJob *pcj : apcj) Run(*pcj);
      std::lock_guard<std::mutex> lk(cpi_mx);
      cpi_ctEnded += INDEX(apcj.size());
      apcj.clear();
      return;
    }
    {
      std::lock_guard<std::mutex> lk(cpi_mx);
      cpi_aBatches.push_back({std::move(apcj), sqBytes});
    }
    apcj.clear();
    cpi_cvWork.notify_one();
  }

  // The waiting batch with the most bytes, the earliest of equals: the largest copy, which the run waits for
  // longest, begins first. Under cpi_mx.
  std::vector<CCopyJob *> TakeLargestBatch() {
    auto itLargest = cpi_aBatches.begin();
    for (auto it = cpi_aBatches.begin(); it != cpi_aBatches.end(); ++it) {
      if (it->b_sqBytes > itLargest->b_sqBytes) itLargest = it;
    }
    std::vector<CCopyJob *> apcj = std::move(itLargest->b_apcj);
    cpi_aBatches.erase(itLargest);
    return apcj;
  }

  void WorkLoop() {
    for (;;) {
      std::vector<CCopyJob *> apcj;
      {
        std::unique_lock<std::mutex> lk(cpi_mx);
        cpi_cvWork.wait(lk, [&] { return cpi_bClosing || !cpi_aBatches.empty(); });
        if (cpi_aBatches.empty()) return;
        apcj = TakeLargestBatch();
      }
      // Each end is told at once: the installer's thread may be waiting for this very copy.
      for (CCopyJob *pcj : apcj) {
        Run(*pcj);
        bool bAwaited = false;
        {
          std::lock_guard<std::mutex> lk(cpi_mx);
          cpi_ctEnded++;
          bAwaited = cpi_ctEnded >= cpi_ctAwaited;
        }
        if (bAwaited) cpi_cvEnded.notify_all();
      }
    }
  }

  void Run(CCopyJob &cj) {
    // The destination is made first, also for a job stopped before it begins: a begun copy has its file, as
    // when its destination was opened by the installer's thread.
    if (cj.MakeDestination()) {
      if (cj.cj_iOrder > cpi_iStopAfter.load()) {
        // Stopped before it began: nothing is written, and the destination is closed as it is.
        if (cj.FlushAndClose()) cj.cj_cpo = CPO_STOPPED;
      } else {
        cj.Transfer([&](SQUAD) { return cj.cj_iOrder <= cpi_iStopAfter.load(std::memory_order_relaxed); });
      }
    }
    // The source's reading state goes here, not on the installer's thread, which has the run's order to keep.
    if (cj.cj_cpo == CPO_DONE || cj.cj_cpo == CPO_STOPPED) cj.cj_strmSource.SetImplementation(new CDummyStream());
    // A failure stops the jobs after this one at once; those before it go on, since the earliest failure
    // is the one that the user is asked about.
    if (cj.cj_cpo == CPO_WRITE_FAILED || cj.cj_cpo == CPO_FAILED) StopAfter(cj.cj_iOrder);
    if (cpi_fnHook) cpi_fnHook(cj.cj_strDestination);
    const bool bNotMade = cj.cj_cpo == CPO_NOT_MADE;
    cj.MarkEnded();
    if (bNotMade) cpi_ctNotMade++;
  }

  void StopAfter(INDEX iOrder) {
    INDEX iNow = cpi_iStopAfter.load();
    while (iOrder < iNow && !cpi_iStopAfter.compare_exchange_weak(iNow, iOrder)) {
    }
  }

  class CWorkerTask : public CBaseTask {
  public:
    explicit CWorkerTask(CImp &cpi) : wt_cpi(cpi) {}
    void Execute(CTaskPool &) override { wt_cpi.WorkLoop(); }

  private:
    CImp &wt_cpi;
  };

  const INDEX cpi_ctThreads;
  const FCopyJobEndHook cpi_fnHook;
  const FHandOver cpi_fnBeforeHandOver;
  std::atomic<INDEX> cpi_iStopAfter{STOP_NONE};
  std::atomic<INDEX> cpi_ctNotMade{0};
  // The batch being filled, the installer's thread's own.
  std::vector<CCopyJob *> cpi_apcjBatch;
  SQUAD cpi_sqBatchBytes = 0;
  bool cpi_bStarted = false;
  INDEX cpi_ctWorkers = 0;

  std::mutex cpi_mx;
  std::condition_variable cpi_cvWork;  // a batch is waiting, or the pool closes
  std::condition_variable cpi_cvEnded; // jobs ended
  struct CBatch {
    std::vector<CCopyJob *> b_apcj;
    SQUAD b_sqBytes;
  };
  std::deque<CBatch> cpi_aBatches; // under cpi_mx
  bool cpi_bClosing = false;                        // under cpi_mx
  INDEX cpi_ctEnded = 0;                            // under cpi_mx
  INDEX cpi_ctAwaited = 0;                          // under cpi_mx: the end count that a waiter waits for
  CTaskPool cpi_tp;
};

CCopyPool::CCopyPool(INDEX ctThreads, FHandOver fnBeforeHandOver)
    : cp_pImp(new CImp(ctThreads, std::move(fnBeforeHandOver))) {}

CCopyPool::~CCopyPool() {
  delete cp_pImp;
}

void CCopyPool::Add(CCopyJob *pcj) {
  CImp &cpi = *cp_pImp;
  if (pcj->cj_sqCount >= SMALL_JOB) {
    Flush();
    std::vector<CCopyJob *> apcjOne{pcj};
    cpi.Post(apcjOne, pcj->cj_sqCount);
    return;
  }
  cpi.cpi_apcjBatch.push_back(pcj);
  cpi.cpi_sqBatchBytes += std::max<SQUAD>(pcj->cj_sqCount, 0);
  if (cpi.cpi_sqBatchBytes >= BATCH_BYTES || cpi.cpi_apcjBatch.size() >= BATCH_JOBS) Flush();
}

void CCopyPool::Flush() {
  cp_pImp->Post(cp_pImp->cpi_apcjBatch, cp_pImp->cpi_sqBatchBytes);
  cp_pImp->cpi_sqBatchBytes = 0;
}

INDEX CCopyPool::GetEndCount() {
  std::lock_guard<std::mutex> lk(cp_pImp->cpi_mx);
  return cp_pImp->cpi_ctEnded;
}

INDEX CCopyPool::GetNotMadeCount() {
  return cp_pImp->cpi_ctNotMade.load();
}

void CCopyPool::WaitForEnds(INDEX ctEnded, DOUBLE dSeconds) {
  CImp &cpi = *cp_pImp;
  std::unique_lock<std::mutex> lk(cpi.cpi_mx);
  cpi.cpi_ctAwaited = ctEnded;
  cpi.cpi_cvEnded.wait_for(lk, std::chrono::duration<DOUBLE>(dSeconds), [&] { return cpi.cpi_ctEnded >= ctEnded; });
}

void CCopyPool::StopAfter(INDEX iOrder) {
  cp_pImp->StopAfter(iOrder);
}

void CCopyPool::StopNone() {
  cp_pImp->cpi_iStopAfter.store(STOP_NONE);
}

INDEX insGetCopyThreads() {
  const INDEX ctSet = g_ctCopyThreads.load();
  if (ctSet > 0) return std::min(ctSet, MAX_COPY_THREADS);
  return std::clamp<INDEX>(sysGetUsableProcessorCount(), 1, MAX_COPY_THREADS);
}

void insSetCopyThreads(INDEX ctThreads) {
  g_ctCopyThreads.store(std::max<INDEX>(ctThreads, 0));
}

void insSetCopyJobEndHook(FCopyJobEndHook fnHook) {
  std::lock_guard<std::mutex> lk(g_mxHook);
  g_fnJobEndHook = std::move(fnHook);
}
