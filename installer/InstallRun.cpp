// The run of a record's actions as the installing page drives it: each pending action done in turn with the
// user's answer to its failures, the bytes of the copies moved on worker threads meanwhile, and the rollback
// that undoes the installed actions from the last to the first after an abort, a cancel, and for the whole of
// an uninstallation.

#include "installer/InstallActions.h"

#include "core/base/CharTables.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Timer.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/DataType.h"
#include "core/platform/FaultHook.h"
#include "core/platform/HostFiles.h"
#include "installer/CopyPool.h"
#include "installer/InstallerInstance.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace {

// The actions that a run has still to do. Taking each from the front of the record's pending list would move
// all the others down one place every time: the run takes the pending list out whole and walks it, and puts
// what is left back when a Do asks for the whole record (insSettlePendingActions), when the run stops, and
// before a rollback.
struct CRunQueue {
  std::vector<CInstallAction *> rq_apia;
  size_t rq_iNext = 0;
};

struct CCurrentRun {
  CInstallRunHost *cr_prh = nullptr;
  CInstallationData *cr_pid = nullptr;
  CRunQueue *cr_prq = nullptr;
};
CCurrentRun g_crRun;

// Room for ct more elements without growing by the containers' small step many times over.
void Reserve(CDynamicContainer<CInstallAction> &cia, INDEX ctMore) {
  const INDEX ctNeeded = cia.Count() + ctMore;
  if (ctNeeded > cia.ssa_ctAllocated) cia.Resize(ctNeeded);
}

// Puts the queue's actions that are not done yet back at the front of the record's pending list, in order.
void SettleQueue(CInstallationData &id, CRunQueue &rq) {
  if (rq.rq_iNext >= rq.rq_apia.size()) {
    rq.rq_apia.clear();
    rq.rq_iNext = 0;
    return;
  }
  CDynamicContainer<CInstallAction> ciaLater;
  ciaLater.Resize(id.id_ciaPendingActions.Count());
  for (CInstallAction *pia : id.id_ciaPendingActions) ciaLater.Add(pia);
  id.id_ciaPendingActions.Clear();
  id.id_ciaPendingActions.Resize(INDEX(rq.rq_apia.size() - rq.rq_iNext) + ciaLater.Count());
  for (size_t i = rq.rq_iNext; i < rq.rq_apia.size(); i++) id.id_ciaPendingActions.Add(rq.rq_apia[i]);
  for (CInstallAction *pia : ciaLater) id.id_ciaPendingActions.Add(pia);
  rq.rq_apia.clear();
  rq.rq_iNext = 0;
}

// The next action to do, left in the queue: from the queue, which is refilled from the pending list when it
// has run out; null when nothing is pending.
CInstallAction *PeekNext(CInstallationData &id, CRunQueue &rq) {
  if (rq.rq_iNext >= rq.rq_apia.size()) {
    rq.rq_apia.assign(id.id_ciaPendingActions.begin(), id.id_ciaPendingActions.end());
    rq.rq_iNext = 0;
    id.id_ciaPendingActions.Clear();
  }
  if (rq.rq_iNext >= rq.rq_apia.size()) return nullptr;
  return rq.rq_apia[rq.rq_iNext];
}

// The same, taken out of the queue.
CInstallAction *TakeNext(CInstallationData &id, CRunQueue &rq) {
  CInstallAction *pia = PeekNext(id, rq);
  if (pia != nullptr) rq.rq_iNext++;
  return pia;
}

// Puts actions back at the front of the queue, in their order: they are the next to do.
void PutBackFirst(CRunQueue &rq, const std::vector<CInstallAction *> &apia) {
  if (apia.empty()) return;
  const size_t ct = apia.size();
  if (rq.rq_iNext >= ct && std::equal(apia.begin(), apia.end(), rq.rq_apia.begin() + ptrdiff_t(rq.rq_iNext - ct))) {
    rq.rq_iNext -= ct;
    return;
  }
  rq.rq_apia.insert(rq.rq_apia.begin() + ptrdiff_t(rq.rq_iNext), apia.begin(), apia.end());
}

// The queue of the current run while it lives; settled into the record at its end, whatever ends it.
class CQueueScope {
public:
  CQueueScope(CInstallationData &id) : qs_id(id), qs_prqOld(g_crRun.cr_prq) { g_crRun.cr_prq = &qs_rq; }
  ~CQueueScope() {
    SettleQueue(qs_id, qs_rq);
    g_crRun.cr_prq = qs_prqOld;
  }
  CQueueScope(const CQueueScope &) = delete;
  CQueueScope &operator=(const CQueueScope &) = delete;
  CRunQueue &Queue() { return qs_rq; }

private:
  CInstallationData &qs_id;
  CRunQueue qs_rq;
  CRunQueue *qs_prqOld;
};

// The trees that a run changes: the destination (as the user chose it, and as the record that is undone names
// it) and the shell folders that its shortcuts go to. Host paths.
CStaticStackArray<CString> TreesOfTheRun(const CInstallationData &id) {
  CStaticStackArray<CString> astrTrees;
  const auto Add = [&astrTrees](const CString &strEnginePath) {
    if (strEnginePath.IsEmpty()) return;
    const CString strSystem = filGetSystemPath(strEnginePath);
    if (filIsHostPath(strSystem)) astrTrees.Push(strSystem);
  };
  if (CInstallerInstance *pinst = insGetInstallerInstance()) {
    for (const char *strVariable : {"DestinationFolder", "StartPrograms", "Desktop", "CommonStartPrograms", "CommonDesktop"}) {
      Add(pinst->GetVariable(strVariable));
    }
  }
  if (!id.id_strLoadedFrom.IsEmpty()) Add(strFileDir(id.id_strLoadedFrom));
  for (CInstallAction *pia : id.id_ciaInstalledActions) {
    if (auto *piad = dynamic_cast<CInstallActionStoreDatFile *>(pia)) Add(strFileDir(piad->ia_strDstFile));
  }
  return astrTrees;
}

// Sets the current run while it lives.
class CRunScope {
public:
  CRunScope(CInstallRunHost &host, CInstallationData &id) : rs_crOld(g_crRun), rs_bOldNoFollow(filIsWriteNoFollow()) {
    g_crRun.cr_prh = &host;
    g_crRun.cr_pid = &id;
    g_crRun.cr_prq = nullptr;
    // What the run writes is opened as itself, never through a link planted in its place.
    filSetWriteNoFollow(TRUE);
    // Every change in the run's trees goes through handles of their folders, from the top down, so that a
    // folder swapped for a link while the run works never leads a change out of them. A run within a run
    // (the recovery of an interrupted one) keeps the guard of the outer one.
    // (A new guard forgets the links met before it; a run within a run keeps what the outer one met.)
    if (!sysHasGuardedFolders()) {
      sysSetGuardedFolders(TreesOfTheRun(id));
      rs_bGuarded = sysHasGuardedFolders();
    }
  }
  ~CRunScope() {
    g_crRun = rs_crOld;
    filSetWriteNoFollow(rs_bOldNoFollow);
    if (rs_bGuarded) sysSetGuardedFolders(CStaticStackArray<CString>());
  }
  CRunScope(const CRunScope &) = delete;
  CRunScope &operator=(const CRunScope &) = delete;

private:
  CCurrentRun rs_crOld;
  BOOL rs_bOldNoFollow;
  BOOL rs_bGuarded = FALSE;
};

// Holds one take of the lock of a folder while it lives, when it took one.
class CFolderLockScope {
public:
  CFolderLockScope() = default;
  ~CFolderLockScope() {
    if (fls_bTaken) insUnlockFolder();
  }
  CFolderLockScope(const CFolderLockScope &) = delete;
  CFolderLockScope &operator=(const CFolderLockScope &) = delete;
  FolderLockResult Take(const CString &strFolder, BOOL bMakeFolders, CString &strError) {
    const FolderLockResult flr = insLockFolder(strFolder, bMakeFolders, strError);
    fls_bTaken = fls_bTaken || flr == FLR_LOCKED;
    return flr;
  }

private:
  BOOL fls_bTaken = FALSE;
};

// Stops a run before its first change, for a reason the user reads.
void Stop(CInstallRunHost &host, const CString &strReason) {
  conError("%1\n", strReason);
  host.OnStopped(strReason);
}

// Stops a run whose journal cannot be written; the journal's failure is logged already.
void StopForJournal(CInstallRunHost &host) {
  host.OnStopped(insGetJournalFailure());
}

// Stops a run at a link that a change met in a folder's place, or that was put in the place of a folder of the
// destination that the run made (sysTakeLinkMetOnTheWay); false when there is none.
BOOL StopAtLinkMet(CInstallRunHost &host) {
  CString strLink;
  if (!sysTakeLinkMetOnTheWay(strLink)) return FALSE;
  try {
    insStopAtLinkOnTheWay(strLink);
  } catch (CInstallStop &ex) {
    Stop(host, ex.GetMessage());
  }
  return TRUE;
}

// What follows a failed Do.
enum FailureStep : INDEX {
  FS_RETRY = 0,
  FS_IGNORE = 1,
  FS_ROLLBACK = 2,
};

// One line, whether the message ends in a line break or not.
CString OneLine(const char *strMessage) {
  CString strLine = strMessage;
  while (strHasSuffix(strLine, "\n")) strLine.RemoveSuffix("\n");
  return strLine;
}

// Logs the failure of a Do and asks the user about it, when it is one that the user can answer.
FailureStep AnswerFailure(CInstallRunHost &host, const std::exception_ptr &pex) {
  // What the run knew of its folders may be wrong now: a retry looks at the disk again.
  insForgetKnownFolders();
  // A change that met a link in a folder's place below the destination stops the run as a link found on the
  // way does, whatever the failure it caused says.
  if (StopAtLinkMet(host)) return FS_ROLLBACK;
  try {
    std::rethrow_exception(pex);
  } catch (CInstallStop &ex) {
    // Nothing to retry or ignore: the run stops, and what it did is undone.
    Stop(host, ex.GetMessage());
    return FS_ROLLBACK;
  } catch (CException &ex) {
    const CString strLine = OneLine(ex.GetMessage());
    conError("%1\n", strLine);
    const InstallFailureAnswer ifa = host.AskAboutFailure(ex.GetMessage());
    if (ifa == IFA_RETRY) return FS_RETRY;
    if (ifa != IFA_IGNORE) return FS_ROLLBACK;
    host.OnIgnored(strLine);
    return FS_IGNORE;
  } catch (std::exception &ex) {
    // Not an error that the user can answer: the installation is rolled back.
    conError("%1\n", ex.what());
    return FS_ROLLBACK;
  } catch (...) {
    conError("Unknown error while installing.\n");
    return FS_ROLLBACK;
  }
}

// Logs a failure that nobody is asked about any more (the run is being cancelled).
void LogFailure(const std::exception_ptr &pex) {
  try {
    std::rethrow_exception(pex);
  } catch (CException &ex) {
    conError("%1\n", OneLine(ex.GetMessage()));
  } catch (std::exception &ex) {
    conError("%1\n", ex.what());
  } catch (...) {
    conError("Unknown error while installing.\n");
  }
}

// Does one pending action: moves it to the installed list first, then runs Do and answers its failures.
// Returns false when the installation is to be rolled back.
BOOL DoAction(CInstallationData &id, CInstallRunHost &host, CInstallAction *pia, BOOL bPretend) {
  id.id_ciaInstalledActions.Add(pia);
  // Only copies and folder actions keep what the run knows of its folders true (insGetNewFileHostPath): what
  // another kind finds or makes on the way (the log in the destination) is forgotten after it as well.
  const BOOL bOtherKind =
      typeid(*pia) != typeid(CInstallActionCopyFile) && typeid(*pia) != typeid(CInstallActionCreateDirectory);
  if (bOtherKind) insForgetKnownFolders();
  for (;;) {
    host.ShowCaption(pia->GetProgressCaption());
    std::exception_ptr pex;
    try {
      sysReachStep(("do:" + std::string(pia->mdGetDataType()->GetNameText())).c_str());
      if (!bPretend) pia->Do();
    } catch (...) {
      pex = std::current_exception();
    }
    if (pex) {
      const FailureStep fs = AnswerFailure(host, pex);
      if (fs == FS_RETRY) continue;
      if (fs == FS_ROLLBACK) return FALSE;
    }
    break;
  }
  if (bOtherKind) insForgetKnownFolders();
  if (host.IsCancelled()) return FALSE;
  id.id_fDoneActionsLength += pia->ia_fApproximatedLength;
  return TRUE;
}

// ---- copies on the pool ------------------------------------------------------------------------------------

// What the run does after a step of the pooled copies.
enum RunStep : INDEX {
  RS_GOON = 0,     // on with the next action
  RS_REQUEUED = 1, // actions were put back at the front of the queue (after the user's answer to a failure)
  RS_ROLLBACK = 2, // the installation is to be rolled back
};

// Begun copies whose jobs have not ended at most, so that the open files stay few; and begun copies not yet
// taken back at most (their jobs ended after the first one in flight, which may be the largest file).
constexpr INDEX MAX_COPIES_OPEN = 128;
// Once they are all open, as many as a batch of small copies (CopyPool.cpp) end before more are begun.
constexpr INDEX COPIES_REFILL = 64;
constexpr size_t MAX_COPIES_IN_FLIGHT = 4096;

// The copies open at most within what the process may hold open: a copy holds two files at most (a source on
// the disk, a destination that replaces a file) and each worker a folder's handle while it makes a file; the
// copies take half of the limit, the guarded folders' handles a quarter (HostFiles.h), and the rest is the
// program's own (the log, the journal, the archives). Past the limit a copy could not open its files at all.
INDEX MaxCopiesOpen(INDEX ctThreads) {
  return std::clamp<INDEX>((sysGetOpenFilesLimit() / 2 - ctThreads) / 2, 1, MAX_COPIES_OPEN);
}
// The longest wait for the workers between two looks at the page (its progress and its Cancel button).
constexpr DOUBLE PAGE_LOOK_SECONDS = 0.05;
// While copies are begun one after the other the log's lines gather and are written out together, at the
// latest after this long.
constexpr DOUBLE LOG_HOLD_SECONDS = 0.1;

// A copy begun on the pool.
struct CPooledCopy {
  CInstallActionCopyFile *pc_pia = nullptr;
  CCopyJob *pc_pcj = nullptr;       // null: nothing to copy (a disk given up on), or BeginCopy failed
  std::exception_ptr pc_pexBegin;   // BeginCopy's failure
  INDEX pc_iOrder = 0;

  BOOL HasEnded() const { return pc_pcj == nullptr || pc_pcj->HasEnded(); }
  BOOL HasFailed() const {
    return pc_pexBegin || (pc_pcj != nullptr && (pc_pcj->cj_cpo == CPO_WRITE_FAILED || pc_pcj->cj_cpo == CPO_FAILED));
  }
};

// The copies of a run whose bytes move on worker threads. Each is begun on this thread in the order of the
// action list, which is the order of the installed list, the journal and the log, and taken back in that
// order once its job has ended; only then does its weight count as done. A failure is answered once every
// copy before it has ended: the copies after it are stopped and taken back (Withdraw) and go back to the
// queue, so that the failed action stands last in the installed list, as after its own Do, and the question,
// the retry, the ignore and the rollback are what they are for one action after the other.
class CCopyRun {
public:
  CCopyRun(CInstallationData &id, CInstallRunHost &host, CRunQueue &rq, BOOL bPretend)
      : cr_id(id), cr_host(host), cr_rq(rq), cr_ctThreads(bPretend ? 1 : insGetCopyThreads()),
        cr_ctMaxOpen(MaxCopiesOpen(cr_ctThreads)), cr_ctRefill(std::clamp<INDEX>(cr_ctMaxOpen / 2, 1, COPIES_REFILL)),
        cr_strProgram(filGetApplicationPath()) {}
  ~CCopyRun() {
    ReleaseLog();
    // Only when something that is no engine failure leaves the run: the workers end before the jobs go.
    if (cr_apc.empty()) return;
    StopAndWait(-1, FALSE);
    for (CPooledCopy &pc : cr_apc) {
      if (pc.pc_pcj != nullptr) pc.pc_pcj->CloseFiles();
      DeleteJob(pc);
    }
  }
  CCopyRun(const CCopyRun &) = delete;
  CCopyRun &operator=(const CCopyRun &) = delete;

  // Whether the action's bytes go to the pool: a copy of its own kind (a kind made from it may do more in its
  // Do), when there is more than one thread to copy with. The uninstaller's copy of the running program is
  // done in turn, whole and with its run bit, before the payload's copies begin: an installation interrupted
  // while it copies the payload leaves an uninstaller that runs, and that rolls the installation back.
  BOOL Takes(CInstallAction *pia) const {
    if (cr_ctThreads <= 1 || pia == nullptr || typeid(*pia) != typeid(CInstallActionCopyFile)) return FALSE;
    const CInstallActionCopyFile &iac = *static_cast<CInstallActionCopyFile *>(pia);
    // A copy whose disk is not in the drive asks for it once every copy before it has ended: none still reads
    // the disk that the user is to take out.
    if (iac.ia_iDiskNo > 0 && !filFileExists(iac.ia_strSrcFile)) return FALSE;
    return iac.ia_strSrcFile != cr_strProgram;
  }

  // Whether a copy in flight writes the file that this action writes too (a media list that names a file
  // twice): the second waits until the first has ended, as it would one after the other, since a file open
  // for writing is opened by no other stream, and the second keeps aside what the first wrote.
  BOOL WritesWhatIsInFlight(CInstallAction *pia) const {
    if (cr_setInFlight.empty() || !Takes(pia)) return FALSE;
    const CString &strFile = static_cast<CInstallActionCopyFile *>(pia)->ia_strDstFile;
    if (cr_setInFlight.count(FileKey(strFile)) == 0) return FALSE;
    // The keys of two names may be the same: the names themselves tell.
    return std::any_of(cr_apc.begin(), cr_apc.end(),
                       [&](const CPooledCopy &pc) { return pc.pc_pia->ia_strDstFile.EqualsNoCase(strFile); });
  }

  // Begins a copy as DoAction begins an action.
  RunStep Begin(CInstallActionCopyFile *pia) {
    HoldLog();
    cr_id.id_ciaInstalledActions.Add(pia);
    cr_host.ShowCaption(pia->GetProgressCaption());
    CPooledCopy pc;
    pc.pc_pia = pia;
    cr_fHeaviestBegun = std::max(cr_fHeaviestBegun, std::fabs(pia->ia_fApproximatedLength));
    pc.pc_iOrder = cr_iNextOrder++;
    try {
      pc.pc_pcj = pia->BeginCopy();
    } catch (...) {
      pc.pc_pexBegin = std::current_exception();
    }
    if (pc.pc_pcj != nullptr) {
      pc.pc_pcj->cj_iOrder = pc.pc_iOrder;
      Pool().Add(pc.pc_pcj);
      cr_ctPosted++;
    }
    cr_apc.push_back(pc);
    cr_setInFlight.insert(FileKey(pia->ia_strDstFile));
    // The failure is answered once every copy before it has ended.
    if (pc.pc_pexBegin) return Settle(TRUE);
    if (cr_host.IsCancelled() || !ReportProgress()) return Cancel();
    return RS_GOON;
  }

  // Takes back the copies that have ended, in order; then, with bDrain, waits until every begun copy is taken
  // back (before an action that is no pooled copy, and at the end), else until there is room for another.
  RunStep Settle(BOOL bDrain) {
    if (cr_apc.empty()) {
      if (bDrain) ReleaseLog();
      return RS_GOON;
    }
    for (;;) {
      const INDEX ctSeen = Pool().GetEndCount();
      NoteUnmadeFiles();
      while (!cr_apc.empty() && cr_apc.front().HasEnded()) {
        CPooledCopy &pc = cr_apc.front();
        if (pc.pc_pcj != nullptr && pc.pc_pcj->cj_cpo == CPO_NOT_MADE) CopyReplacing(pc);
        if (pc.HasFailed()) return AnswerEarliestFailure();
        // Only a cancel stops the earliest copy.
        if (pc.pc_pcj != nullptr && pc.pc_pcj->cj_cpo == CPO_STOPPED) return Cancel();
        if (pc.pc_pcj != nullptr) pc.pc_pia->EndCopy(*pc.pc_pcj);
        cr_id.id_fDoneActionsLength += pc.pc_pia->ia_fApproximatedLength;
        DeleteJob(pc);
        cr_apc.pop_front();
        if (cr_host.IsCancelled()) return Cancel();
      }
      if (!ReportProgress()) return Cancel();
      const BOOL bFlightRoom = cr_apc.size() < MAX_COPIES_IN_FLIGHT;
      if (bDrain ? cr_apc.empty() : bFlightRoom && cr_ctPosted - ctSeen < cr_ctMaxOpen) {
        // What comes after the copies (another kind of action, the end) finds the log written out.
        if (bDrain) ReleaseLog();
        return RS_GOON;
      }
      Pool().Flush();
      // Out of open copies, the run waits until a batch's worth has ended: the copies it begins next go to the
      // workers as a whole batch, not one at a time.
      INDEX ctAwaited = ctSeen + 1;
      if (!bDrain && bFlightRoom) ctAwaited = std::max(ctAwaited, cr_ctPosted - cr_ctMaxOpen + cr_ctRefill);
      Pool().WaitForEnds(ctAwaited, PAGE_LOOK_SECONDS);
    }
  }

  // The run stops for a reason of its own: as after a confirmed cancel, for the rollback to undo.
  RunStep StopForRollback() { return Cancel(); }

private:
  // The journal's notes of the copies begun are written, in one write, before their batch goes to the workers,
  // which make the new files that the notes name.
  CCopyPool &Pool() {
    if (cr_ppool == nullptr) cr_ppool = std::make_unique<CCopyPool>(cr_ctThreads, [] { insFlushJournal(); });
    return *cr_ppool;
  }

  // The log's lines of the copies begun gather while copies are begun; they are written out at the latest
  // after LOG_HOLD_SECONDS, and before anything else: a failure's question, a cancel, the next kind of action.
  // The journal's notes are held as long, and written out before each batch is handed over (Pool) as well.
  void HoldLog() {
    const Time tmNow = timGetTime();
    if (!cr_bLogHeld) {
      conHoldChannelFlushes(INS_LOG_CHANNEL, TRUE);
      insHoldJournalNotes(TRUE);
      cr_bLogHeld = TRUE;
      cr_tmLogFlushed = tmNow;
    } else if ((tmNow - cr_tmLogFlushed).GetSeconds() >= LOG_HOLD_SECONDS) {
      conFlushChannelFile(INS_LOG_CHANNEL);
      cr_tmLogFlushed = tmNow;
    }
  }
  void ReleaseLog() {
    if (!cr_bLogHeld) return;
    cr_bLogHeld = FALSE;
    insHoldJournalNotes(FALSE);
    conHoldChannelFlushes(INS_LOG_CHANNEL, FALSE);
  }

  // Jobs that could not make their destination, wherever they stand: what the journal says of them is put right
  // as soon as their end is seen, not only when their turn comes (CopyReplacing), since what is at the path now
  // is not the run's.
  void NoteUnmadeFiles() {
    if (cr_ppool == nullptr) return;
    const INDEX ctNotMade = Pool().GetNotMadeCount();
    if (ctNotMade == cr_ctNotMadeSeen) return;
    cr_ctNotMadeSeen = ctNotMade;
    for (CPooledCopy &pc : cr_apc) {
      if (pc.pc_pcj != nullptr && pc.pc_pcj->HasEnded() && pc.pc_pcj->cj_cpo == CPO_NOT_MADE) pc.pc_pia->NoteNotMade();
    }
  }

  // The front copy's job could not make its destination new: the copy is done here, replacing what is there.
  // A failure to open it is the copy's failure, as BeginCopy's would be.
  void CopyReplacing(CPooledCopy &pc) {
    try {
      pc.pc_pia->CopyReplacing(*pc.pc_pcj);
    } catch (...) {
      pc.pc_pexBegin = std::current_exception();
      CCopyJobDeleter()(pc.pc_pcj);
      pc.pc_pcj = nullptr;
    }
  }

  // The key of a destination in the set of those in flight: engine paths name a file whatever the case of
  // their letters, so every spelling of a name has the same key (and two names may share one).
  static size_t FileKey(const CString &strPath) {
    size_t uHash = 14695981039346656037ull;
    for (const char *pch = strPath.ConstData(); *pch != 0; pch++) {
      uHash = (uHash ^ UBYTE(strLowerChar(*pch))) * 1099511628211ull;
    }
    return uHash;
  }

  // The job of a copy that leaves the flight.
  void DeleteJob(CPooledCopy &pc) {
    CCopyJobDeleter()(pc.pc_pcj);
    pc.pc_pcj = nullptr;
    auto it = cr_setInFlight.find(FileKey(pc.pc_pia->ia_strDstFile));
    if (it != cr_setInFlight.end()) cr_setInFlight.erase(it);
  }

  // The progress of the actions done and of the bytes written by the copies in flight.
  BOOL ReportProgress() {
    const FLOAT fTotal = cr_id.id_fTotalActionsLength;
    if (fTotal <= 0) return !cr_host.IsCancelled();
    DOUBLE dDone = cr_id.id_fDoneActionsLength;
    // The copies in flight add no more than their weights: when no progress within that reach would refresh
    // the page now, the bytes of each are not looked at (the run's host is the page that the report goes to).
    const DOUBLE dReach = DOUBLE(cr_apc.size()) * cr_fHeaviestBegun;
    if (!insRunProgressMayShow(FLOAT((dDone - dReach) / fTotal), FLOAT((dDone + dReach) / fTotal))) {
      return !cr_host.IsCancelled();
    }
    for (const CPooledCopy &pc : cr_apc) {
      if (pc.pc_pcj == nullptr || pc.pc_pcj->cj_sqCount <= 0) continue;
      dDone += DOUBLE(pc.pc_pia->ia_fApproximatedLength) *
               DOUBLE(pc.pc_pcj->cj_sqWritten.load(std::memory_order_relaxed)) / DOUBLE(pc.pc_pcj->cj_sqCount);
    }
    return insReportRunProgress(FLOAT(dDone / fTotal));
  }

  // Stops the copies after iOrder (-1: all) and waits until every begun copy has ended; with bShowProgress
  // the page stays alive meanwhile.
  void StopAndWait(INDEX iOrder, BOOL bShowProgress = TRUE) {
    if (cr_ppool == nullptr) return;
    Pool().StopAfter(iOrder);
    Pool().Flush();
    for (;;) {
      const INDEX ctSeen = Pool().GetEndCount();
      if (std::all_of(cr_apc.begin(), cr_apc.end(), [](const CPooledCopy &pc) { return pc.HasEnded(); })) return;
      Pool().WaitForAnEnd(ctSeen, PAGE_LOOK_SECONDS);
      if (bShowProgress) ReportProgress();
    }
  }

  // The earliest copy in flight failed, and every copy before it is done and taken back.
  RunStep AnswerEarliestFailure() {
    ReleaseLog();
    StopAndWait(cr_apc.front().pc_iOrder);
    // The copies after it are taken back, the last first, and go back to the queue.
    std::vector<CInstallAction *> apiaBack;
    std::exception_ptr pexWithdraw;
    while (cr_apc.size() > 1) {
      CPooledCopy &pc = cr_apc.back();
      try {
        pc.pc_pia->Withdraw(pc.pc_pcj);
      } catch (...) {
        pexWithdraw = std::current_exception();
        break;
      }
      cr_id.id_ciaInstalledActions.Delete(cr_id.id_ciaInstalledActions.Count() - 1);
      apiaBack.insert(apiaBack.begin(), pc.pc_pia);
      DeleteJob(pc);
      cr_apc.pop_back();
    }
    if (cr_ppool != nullptr) Pool().StopNone();
    CPooledCopy pcFailed = cr_apc.front();
    std::exception_ptr pex = pcFailed.pc_pexBegin;
    if (pcFailed.pc_pcj != nullptr) {
      try {
        pcFailed.pc_pia->EndCopy(*pcFailed.pc_pcj);
      } catch (...) {
        pex = std::current_exception();
      }
    }
    if (pexWithdraw) {
      // A copy that cannot be taken back stays installed with those before it, and the rollback undoes them
      // all; nobody is asked about a failure that cannot be retried as it was.
      if (pex) LogFailure(pex);
      LogFailure(pexWithdraw);
      for (CPooledCopy &pc : cr_apc) {
        if (pc.pc_pcj != nullptr) pc.pc_pcj->CloseFiles();
        DeleteJob(pc);
      }
      cr_apc.clear();
      PutBackFirst(cr_rq, apiaBack);
      return RS_ROLLBACK;
    }
    DeleteJob(cr_apc.front());
    cr_apc.pop_front();
    // The failed action stands last in the installed list now, as after its own Do.
    const FailureStep fs = AnswerFailure(cr_host, pex);
    if (fs == FS_RETRY) {
      cr_id.id_ciaInstalledActions.Delete(cr_id.id_ciaInstalledActions.Count() - 1);
      apiaBack.insert(apiaBack.begin(), pcFailed.pc_pia);
    } else if (fs == FS_IGNORE) {
      cr_id.id_fDoneActionsLength += pcFailed.pc_pia->ia_fApproximatedLength;
    }
    PutBackFirst(cr_rq, apiaBack);
    if (fs == FS_ROLLBACK || (fs == FS_IGNORE && cr_host.IsCancelled())) return RS_ROLLBACK;
    return RS_REQUEUED;
  }

  // A confirmed cancel: every copy in flight stops and stays installed, for the rollback to undo.
  RunStep Cancel() {
    ReleaseLog();
    StopAndWait(-1);
    for (CPooledCopy &pc : cr_apc) {
      if (pc.pc_pexBegin) LogFailure(pc.pc_pexBegin);
      if (pc.pc_pcj != nullptr && pc.pc_pcj->cj_cpo == CPO_NOT_MADE) {
        // Its worker found something in the way, and its turn to be done again never came: it is a copy not
        // done, no failure, and what is in the way is not the run's.
        pc.pc_pcj->CloseFiles();
        pc.pc_pia->NoteNotMade();
      } else if (pc.pc_pcj != nullptr) {
        try {
          pc.pc_pia->EndCopy(*pc.pc_pcj);
          if (pc.pc_pcj->cj_cpo == CPO_DONE) cr_id.id_fDoneActionsLength += pc.pc_pia->ia_fApproximatedLength;
        } catch (...) {
          LogFailure(std::current_exception());
        }
      }
      DeleteJob(pc);
    }
    cr_apc.clear();
    return RS_ROLLBACK;
  }

  CInstallationData &cr_id;
  CInstallRunHost &cr_host;
  CRunQueue &cr_rq;
  const INDEX cr_ctThreads;
  const INDEX cr_ctMaxOpen; // begun copies whose jobs have not ended, at most
  const INDEX cr_ctRefill;  // copies that end before more are begun once that many are open
  const CString cr_strProgram; // the running program's engine path
  std::unique_ptr<CCopyPool> cr_ppool;
  std::deque<CPooledCopy> cr_apc; // in the order of the action list
  std::unordered_multiset<size_t> cr_setInFlight; // their destinations (FileKey)
  INDEX cr_iNextOrder = 0;
  FLOAT cr_fHeaviestBegun = 0; // the largest weight of a copy begun so far, whatever its sign
  INDEX cr_ctPosted = 0; // jobs handed to the pool
  INDEX cr_ctNotMadeSeen = 0; // the pool's count of jobs that made no destination, at the last look
  BOOL cr_bLogHeld = FALSE;
  Time cr_tmLogFlushed;
};

// Refusals for one symbolic link on the way are said once, with how many of the record's paths lie beyond it:
// a link in a folder's place refuses every file below it, and a hundred lines would hide everything else.
class CLinkRefusals {
public:
  // Takes the failure of the last undo step or check when it is a refusal for a link, or a delete that met a
  // link in a folder's place on its way (the folder was swapped while the run went on): it is said later.
  BOOL Take(const CString &strFailure) {
    CString strLink = insGetRefusedLink();
    if (strLink.IsEmpty() || !strHasPrefix(strFailure, "Refusing to remove ")) {
      CString strMet;
      if (!sysTakeLinkMetOnTheWay(strMet)) return FALSE;
      strLink = filGetEnginePath(strMet);
    }
    for (CRefusal &rf : lr_arf) {
      if (!rf.rf_strLink.EqualsNoCase(strLink)) continue;
      rf.rf_ctPaths++;
      return TRUE;
    }
    lr_arf.push_back(CRefusal{strLink, strFailure, 1});
    return TRUE;
  }
  void Report(CInstallRunHost &host) {
    for (const CRefusal &rf : lr_arf) {
      const CString strText =
          rf.rf_ctPaths == 1 ? rf.rf_strFirst
                             : strPrintF("Refusing to remove %1 files and folders below %2: a folder on their way is "
                                         "a symbolic link, which could lead anywhere.",
                                         rf.rf_ctPaths, insUserPath(rf.rf_strLink));
      conError("%1\n", strText);
      host.OnUndoFailed(strText);
    }
    lr_arf.clear();
  }

private:
  struct CRefusal {
    CString rf_strLink;
    CString rf_strFirst; // the refusal as it was said, for a link that refused one path
    INDEX rf_ctPaths;
  };
  std::vector<CRefusal> lr_arf;
};

// Undoes the installed actions from the last to the first; false when an undo step failed. piaUninstaller, the
// first action when given, stays done when an undo step before it failed.
BOOL RollBack(CInstallationData &id, CInstallRunHost &host, BOOL bUninstall, BOOL bPretend,
              const CInstallAction *piaUninstaller = nullptr) {
  BOOL bAllUndone = TRUE;
  CLinkRefusals lr;
  Reserve(id.id_ciaPendingActions, id.id_ciaInstalledActions.Count());
  while (id.id_ciaInstalledActions.Count() > 0) {
    // The first action's folder is where the journal lies. The journal goes with the last change that empties
    // its folder (insDropJournalOfEmptyFolder) or after the last undo: a run interrupted before the last delete
    // is finished by the next.
    if (id.id_ciaInstalledActions.Count() == 1 && bAllUndone && !bUninstall && !insIsUninstallJournal()) {
      insLetJournalGoWithItsFolder();
    }
    CInstallAction *pia = id.id_ciaInstalledActions[id.id_ciaInstalledActions.Count() - 1];
    // An uninstallation that could not remove everything keeps its uninstaller (put first, undone last), so
    // that a rerun can finish it from the journal.
    if (id.id_ciaInstalledActions.Count() == 1 && !bAllUndone && pia == piaUninstaller) {
      conLog("Keeping the uninstaller %1: the uninstallation is not complete.\n",
             fmtSpec(static_cast<const CInstallActionCopyFile *>(piaUninstaller)->ia_strDstFile.ConstData(), "q"));
      break;
    }
    id.id_fDoneActionsLength -= pia->ia_fApproximatedLength;
    // An uninstallation that could not remove everything keeps the log that says what and why.
    insSetKeepLog(bUninstall && !bAllUndone);
    CString strFailure;
    try {
      if (bPretend) {
        pia->CheckUndo();
      } else {
        pia->Undo();
      }
    } catch (CException &ex) {
      strFailure = ex.GetMessage();
    } catch (std::exception &ex) {
      strFailure = ex.what();
    } catch (...) {
      strFailure = "Unknown error while rolling back.";
    }
    if (!strFailure.IsEmpty()) {
      while (strHasSuffix(strFailure, "\n")) strFailure.RemoveSuffix("\n");
      if (!lr.Take(strFailure)) {
        conError("%1\n", strFailure);
        host.OnUndoFailed(strFailure);
      }
      bAllUndone = FALSE;
    }
    id.id_ciaInstalledActions.Delete(id.id_ciaInstalledActions.Count() - 1);
    id.id_ciaPendingActions.Add(pia);
  }
  lr.Report(host);
  if (!bUninstall && !bPretend) insRemoveKeepFolderWhenEmpty(TRUE);
  return bAllUndone;
}


// Starts the journal of an installation into "DestinationFolder", with the folder's lock held and after the
// interrupted run that a journal there tells of is rolled back. False when the installation must not start.
BOOL PrepareJournal(CInstallationData &id, CInstallRunHost &host, CFolderLockScope &fls) {
  CInstallerInstance *pinst = insGetInstallerInstance();
  const CString strDestination = pinst != nullptr ? pinst->GetVariable("DestinationFolder") : CString();
  if (strDestination.IsEmpty()) return TRUE;
  CString strError;
  if (fls.Take(strDestination, TRUE, strError) != FLR_LOCKED) {
    Stop(host, strError);
    return FALSE;
  }
  BOOL bUninstallation = FALSE;
  const RecoveryResult rcr = insRecoverInterruptedRun(strDestination, host, &bUninstallation);
  if (rcr == RCR_FAILED || rcr == RCR_IN_USE) {
    // Another run would write its own journal over the one that still knows where the originals are.
    Stop(host, bUninstallation ? strPrintF(strTranslate("VODOInstaller.InterruptedUninstallNotDone=The installation "
                                                        "into %1 does not start: an interrupted uninstallation "
                                                        "there could not be finished."),
                                           insUserPath(strDestination))
                               : strPrintF(strTranslate("VODOInstaller.InterruptedNotUndone=The installation into %1 "
                                                        "does not start: an interrupted installation there could "
                                                        "not be rolled back."),
                                           insUserPath(strDestination)));
    return FALSE;
  }
  // The rollback of an interrupted run that had made the folder removed it, and the lock with it.
  if (!insIsFolderLocked(strDestination) && fls.Take(strDestination, TRUE, strError) != FLR_LOCKED) {
    Stop(host, strError);
    return FALSE;
  }
  try {
    insBeginJournal(id);
  } catch (CException &ex) {
    Stop(host, ex.GetMessage());
    return FALSE;
  }
  return TRUE;
}

// Puts the uninstaller's copy first in the installed list, so that it is undone last: the program that a user
// runs again after an interruption is the last file that the uninstallation deletes. The folders that the log
// action made (the installation folder and those above it) become the copy's to remove, since the copy's file
// is what still holds them when the log goes. Returns the deepest folder of the installation folder's path that
// the installation found in place (empty when the record does not tell).
CString PutUninstallerLast(CInstallationData &id, const CString &strFolder, CInstallAction *&piaUninstaller) {
  CDynamicContainer<CInstallAction> &cia = id.id_ciaInstalledActions;
  CInstallActionStoreLogFile *pial = nullptr;
  for (CInstallAction *pia : cia) {
    pial = dynamic_cast<CInstallActionStoreLogFile *>(pia);
    if (pial != nullptr) break;
  }
  const CString strHome = pial != nullptr ? strFileDir(pial->ia_strDstFile) : strFolder;
  const CString strFound = pial != nullptr && !pial->ia_iaCreateDir.ia_bNotDone ? pial->ia_iaCreateDir.ia_strPathFound
                                                                                  : CString();
  const CString strUninstaller = strHome + "Bin/Uninstall.exe";
  INDEX iCopy = -1;
  for (INDEX i = 0; i < cia.Count(); i++) {
    auto *piac = dynamic_cast<CInstallActionCopyFile *>(cia[i]);
    if (piac != nullptr && !piac->ia_bNotDone && piac->ia_strDstFile.EqualsNoCase(strUninstaller)) {
      iCopy = i;
      break;
    }
  }
  piaUninstaller = iCopy >= 0 ? cia[iCopy] : nullptr;
  if (iCopy <= 0) return strFound;
  CInstallActionCopyFile *piac = static_cast<CInstallActionCopyFile *>(cia[iCopy]);
  for (INDEX i = iCopy; i > 0; i--) cia[i] = cia[i - 1];
  cia[0] = piac;
  CInstallActionCreateDirectory &iadCopy = piac->ia_iaCreateDir;
  if (pial == nullptr || pial->ia_iaCreateDir.ia_bNotDone || iadCopy.ia_bNotDone) return strFound;
  CInstallActionCreateDirectory &iadLog = pial->ia_iaCreateDir;
  // Only when the copy's folders start where the log's end: the copy found the installation folder in place.
  if (!iadCopy.ia_strPathFound.EqualsNoCase(iadLog.ia_strPath) || iadLog.ia_strPathFound.IsEmpty() ||
      !strHasPrefix(strToLower(iadLog.ia_strPath), strToLower(iadLog.ia_strPathFound))) {
    return strFound;
  }
  iadCopy.ia_strPathFound = iadLog.ia_strPathFound;
  iadLog.ia_strPathFound = iadLog.ia_strPath;
  return strFound;
}

} // namespace

RecoveryResult insRecoverInterruptedRun(const CString &strFolder, CInstallRunHost &host, BOOL *pbUninstallation) {
  if (pbUninstallation != nullptr) *pbUninstallation = FALSE;
  const CString strFile = insGetJournalFile(strFolder);
  if (!filIsDirectory(strFolder)) return RCR_NONE;
  // The journal of a run that still holds the folder is alive: neither it nor its temporary file is touched.
  CFolderLockScope fls;
  CString strError;
  const FolderLockResult flr = fls.Take(strFolder, FALSE, strError);
  if (flr == FLR_IN_USE) {
    conError("%1\n", strError);
    return RCR_IN_USE;
  }
  if (flr == FLR_FAILED && (filFileExistsOnDisk(strFile) || filFileExistsOnDisk(strFile + ".tmp"))) {
    conError("%1\n", strError);
    return RCR_FAILED;
  }
  if (filFileExistsOnDisk(strFile + ".tmp")) {
    // A run interrupted while it wrote its journal had not started any action; it had made the folders of the
    // destination, which its header names, and they go with it when they hold nothing else.
    CString strDestination, strFound;
    const BOOL bFolders = insReadJournalFolders(strFile + ".tmp", strDestination, strFound);
    conLog("Deleting %1: the run that wrote it had not begun.\n", fmtSpec((strFile + ".tmp").ConstData(), "q"));
    try {
      filDeleteFile(strFile + ".tmp");
      if (bFolders && strDestination.EqualsNoCase(strFolder) && !filFileExistsOnDisk(strFile)) {
        CInstallActionCreateDirectory iad;
        iad.ia_strPath = strDestination;
        iad.ia_strPathFound = strFound;
        iad.ia_bNotDone = FALSE;
        iad.Undo();
      }
    } catch (CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
    if (!filIsDirectory(strFolder)) return RCR_NONE;
  }
  if (!filFileExistsOnDisk(strFile)) return RCR_NONE;
  CInstallationData *pid = nullptr;
  try {
    pid = insResumeJournal(strFile);
  } catch (CException &ex) {
    conError("The journal of an interrupted run cannot be read, so it stays: %1\n", ex.GetMessage());
    return RCR_FAILED;
  }
  const BOOL bUninstallation = insIsResumedUninstallation();
  if (pbUninstallation != nullptr) *pbUninstallation = bUninstallation;
  if (bUninstallation) {
    conWarning("%1 tells of an uninstallation that was interrupted: it is finished first.\n", insUserPath(strFile));
  } else {
    conWarning("%1 tells of an installation that was interrupted: it is rolled back first.\n", insUserPath(strFile));
  }
  // A journal of another folder's run is judged no further: it is left for whoever knows it.
  const CString strWhy = insCheckRecordFolder(*pid);
  if (!strWhy.IsEmpty()) {
    conError("%1\n", strWhy);
    memDeleteObject(pid);
    insCloseJournalKeepingFile();
    return RCR_FAILED;
  }
  BOOL bAllUndone = FALSE;
  {
    CRunScope rs(host, *pid);
    // The journal lies in the installation's folder, as a record does, and is confined as one.
    const CUninstallConfinementScope ucs(*pid);
    insSetRecovering(TRUE);
    insSetRecoveryKeepFolder(strFolder + "Installation.kept/");
    insCountKeptFiles(*pid);
    // An uninstallation's journal lists the uninstaller first (PutUninstallerLast).
    CInstallAction *piaUninstaller = nullptr;
    if (bUninstallation && pid->id_ciaInstalledActions.Count() > 0) {
      piaUninstaller = dynamic_cast<CInstallActionCopyFile *>(pid->id_ciaInstalledActions[0]);
    }
    insRemoveLeftoverStandIns(*pid);
    bAllUndone = RollBack(*pid, host, FALSE, FALSE, piaUninstaller);
    // The run may have been stopped after it made the keep folder and before its journal named a file kept
    // there; an empty keep folder is the installation's own and goes with it.
    if (bAllUndone) insRemoveKeepFolderWhenEmpty(FALSE);
    insSetRecoveryKeepFolder(CString());
    insSetRecovering(FALSE);
  }
  memDeleteObject(pid);
  if (!bAllUndone) {
    conError(bUninstallation
                 ? "The interrupted uninstallation in %1 could not be finished; its journal stays.\n"
                 : "The interrupted installation in %1 could not be rolled back completely; its journal stays.\n",
             insUserPath(strFolder));
    // Closed, not deleted: the next run tries again.
    insCloseJournalKeepingFile();
    return RCR_FAILED;
  }
  insEndJournal(TRUE);
  conLog(bUninstallation ? "The interrupted uninstallation in %1 was finished.\n"
                         : "The interrupted installation in %1 was rolled back.\n",
         fmtSpec(strFolder.ConstData(), "q"));
  return RCR_ROLLEDBACK;
}

namespace {
CStaticStackArray<CString> &KeptItems() {
  static CStaticStackArray<CString> s_astrKept;
  return s_astrKept;
}
} // namespace

void insNoteKeptItem(const CString &strText) {
  conWarning("%1\n", strText);
  KeptItems().Push(strText);
  if (g_crRun.cr_prh != nullptr) g_crRun.cr_prh->OnKept(strText);
}

const CStaticStackArray<CString> &insGetKeptItems() {
  return KeptItems();
}

void insForgetKeptItems() {
  KeptItems().Clear();
}

CInstallRunHost *insGetRunHost() {
  return g_crRun.cr_prh;
}

CInstallationData *insGetRunRecord() {
  return g_crRun.cr_pid;
}

void insSettlePendingActions() {
  if (g_crRun.cr_pid != nullptr && g_crRun.cr_prq != nullptr) SettleQueue(*g_crRun.cr_pid, *g_crRun.cr_prq);
}

InstallRunResult insRunInstallation(CInstallationData &id, CInstallRunHost &host, BOOL bUninstall, BOOL bPretend) {
  CRunScope rs(host, id);
  insForgetCheckedFolders();
  id.id_istStatus = IST_INPROGRESS;
  BOOL bRollBack = bUninstall;
  CFolderLockScope fls;
  if (!bUninstall && !bPretend && !PrepareJournal(id, host, fls)) {
    id.id_istStatus = IST_ERROR;
    return IRR_ROLLEDBACK;
  }
  // A record with nothing left in it (an interrupted run that the start of this one finished or rolled back,
  // its folder gone with it) changes nothing and needs no lock.
  if (bUninstall && !bPretend && !id.id_strLoadedFrom.IsEmpty() && id.id_ciaInstalledActions.Count() > 0) {
    CString strError;
    if (fls.Take(strFileDir(id.id_strLoadedFrom), FALSE, strError) != FLR_LOCKED) {
      Stop(host, strError);
      id.id_istStatus = IST_ERROR;
      return IRR_ROLLEDBACK;
    }
  }
  if (!bUninstall) {
    id.id_fTotalActionsLength = 0;
    for (CInstallAction *pia : id.id_ciaPendingActions) {
      pia->ia_fApproximatedLength = pia->GetApproximatedLength();
      id.id_fTotalActionsLength += pia->ia_fApproximatedLength;
    }
    id.id_fDoneActionsLength = 0;
    Reserve(id.id_ciaInstalledActions, id.id_ciaPendingActions.Count());
    {
      CQueueScope qs(id);
      CRunQueue &rq = qs.Queue();
      CCopyRun crCopies(id, host, rq, bPretend);
      for (;;) {
        // What follows a journal that cannot be written could not be undone after an interruption: the run
        // stops as at any failed write, while its rollback still knows everything.
        if (!insGetJournalFailure().IsEmpty()) {
          crCopies.StopForRollback();
          StopForJournal(host);
          bRollBack = TRUE;
          break;
        }
        CInstallAction *pia = PeekNext(id, rq);
        const BOOL bPooled = crCopies.Takes(pia);
        // Everything before an action that is not a pooled copy is done before it begins; a pooled copy
        // waits only for room.
        RunStep rs = crCopies.Settle(!bPooled || crCopies.WritesWhatIsInFlight(pia));
        if (rs == RS_REQUEUED) continue;
        if (rs == RS_GOON && pia != nullptr) {
          TakeNext(id, rq);
          if (bPooled) {
            rs = crCopies.Begin(static_cast<CInstallActionCopyFile *>(pia));
          } else {
            rs = DoAction(id, host, pia, bPretend) ? RS_GOON : RS_ROLLBACK;
          }
          if (rs == RS_GOON || rs == RS_REQUEUED) continue;
        }
        bRollBack = rs == RS_ROLLBACK;
        break;
      }
    }
    if (!bRollBack && !insGetJournalFailure().IsEmpty()) {
      // The last action's note was the one that failed.
      StopForJournal(host);
      bRollBack = TRUE;
    }
    // What the run wrote went into the folders that it made, whatever their names lead to now: one swapped for
    // a link while the run went on stops it before it is past undoing.
    if (!bRollBack && StopAtLinkMet(host)) bRollBack = TRUE;
    if (!bRollBack) {
      // A click on Cancel made while the last action ran is answered before the run decides that it is over:
      // a Yes to that question still rolls everything back.
      host.LookAtInput();
      bRollBack = host.IsCancelled();
    }
    if (!bRollBack) {
      // From here on nothing is undone any more, so no cancel is offered that could not be honoured.
      host.OnPastUndo();
      sysReachStep("installed");
      id.id_istStatus = IST_INSTALLED;
      // The bar reaches its end only now that the last action has ended.
      host.ShowProgress(1.0f, "100%");
      // The journal goes first: once it is gone nothing asks for the kept originals any more.
      insEndJournal(TRUE);
      if (!bPretend) insRemoveKeptFiles(id);
      return IRR_INSTALLED;
    }
  }
  host.OnRollingBack();
  host.ShowCaption(strTranslate("VODOInstaller.RollingBack=Rolling back changes..."));
  std::optional<CUninstallConfinementScope> ouc;
  if (bUninstall) {
    insForgoMissingKeptIni(id);
    ouc.emplace(id);
    // A record of another folder is refused whole: its items would be judged by what that folder holds. Any
    // other item that the uninstallation may not remove is said and left alone, and the rest goes.
    const CString strWhy = insCheckRecordFolder(id);
    if (!strWhy.IsEmpty()) {
      conError("%1\n", strWhy);
      host.OnUndoFailed(strWhy);
      conError("Nothing was uninstalled.\n");
      id.id_istStatus = IST_ERROR;
      return IRR_UNINSTALL_FAILED;
    }
  }
  if (bUninstall && !bPretend) insRemoveLeftoverStandIns(id);
  // Kept, with the journal, when the uninstallation cannot remove everything.
  CInstallAction *piaUninstaller = nullptr;
  if (bUninstall && !bPretend && !id.id_strLoadedFrom.IsEmpty() && id.id_ciaInstalledActions.Count() > 0) {
    const CString strFolder = strFileDir(id.id_strLoadedFrom);
    CInstallAction *piaFound = nullptr;
    const CString strFound = PutUninstallerLast(id, strFolder, piaFound);
    try {
      insBeginUninstallJournal(id, strFolder, strFound);
      piaUninstaller = piaFound;
    } catch (CException &ex) {
      // A full disk is a common reason to uninstall: the uninstallation goes on without its journal.
      CString strReason = ex.GetMessage();
      while (strHasSuffix(strReason, "\n")) strReason.RemoveSuffix("\n");
      conWarning("%1 Without its journal, an interruption of this uninstallation cannot be finished by running it "
                 "again.\n",
                 strReason);
    }
  }
  const BOOL bAllUndone = RollBack(id, host, bUninstall, bPretend, piaUninstaller);
  insSetKeepLog(FALSE);
  if (!bUninstall && bAllUndone) insEndJournal(TRUE);
  // An uninstallation that left items keeps its journal, as the uninstaller stays with it: the record is gone,
  // and a rerun tries again from the journal.
  if (!bAllUndone) insCloseJournalKeepingFile();
  // A journal that the folder's removal did not take (the folder holds the user's files) has done its work.
  if (bUninstall && bAllUndone) insEndJournal(FALSE);
  if (bUninstall && !host.IsCancelled()) {
    id.id_istStatus = IST_UNINSTALLED;
    return bAllUndone ? IRR_UNINSTALLED : IRR_UNINSTALL_FAILED;
  }
  id.id_istStatus = IST_ERROR;
  return IRR_ROLLEDBACK;
}
