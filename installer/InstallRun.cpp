// The run of a record's actions as the installing page drives it: each pending action done in turn with the
// user's answer to its failures, and the rollback that undoes the installed actions from the last to the
// first after an abort, a cancel, and for the whole of an uninstallation.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "installer/InstallerInstance.h"

#include <exception>
#include <optional>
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

// The next action to do: from the queue, which is refilled from the pending list when it has run out; null
// when nothing is pending.
CInstallAction *TakeNext(CInstallationData &id, CRunQueue &rq) {
  if (rq.rq_iNext >= rq.rq_apia.size()) {
    rq.rq_apia.assign(id.id_ciaPendingActions.begin(), id.id_ciaPendingActions.end());
    rq.rq_iNext = 0;
    id.id_ciaPendingActions.Clear();
  }
  if (rq.rq_iNext >= rq.rq_apia.size()) return nullptr;
  return rq.rq_apia[rq.rq_iNext++];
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

// Sets the current run while it lives.
class CRunScope {
public:
  CRunScope(CInstallRunHost &host, CInstallationData &id) : rs_crOld(g_crRun), rs_bOldNoFollow(filIsWriteNoFollow()) {
    g_crRun.cr_prh = &host;
    g_crRun.cr_pid = &id;
    g_crRun.cr_prq = nullptr;
    // What the run writes is opened as itself, never through a link planted in its place.
    filSetWriteNoFollow(TRUE);
  }
  ~CRunScope() {
    g_crRun = rs_crOld;
    filSetWriteNoFollow(rs_bOldNoFollow);
  }
  CRunScope(const CRunScope &) = delete;
  CRunScope &operator=(const CRunScope &) = delete;

private:
  CCurrentRun rs_crOld;
  BOOL rs_bOldNoFollow;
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

// Does one pending action: moves it to the installed list first, then runs Do and answers its failures.
// Returns false when the installation is to be rolled back.
BOOL DoAction(CInstallationData &id, CInstallRunHost &host, CInstallAction *pia, BOOL bPretend) {
  id.id_ciaInstalledActions.Add(pia);
  for (;;) {
    host.ShowCaption(pia->GetProgressCaption());
    try {
      if (!bPretend) pia->Do();
    } catch (CInstallStop &ex) {
      // Nothing to retry or ignore: the run stops, and what it did is undone.
      Stop(host, ex.GetMessage());
      return FALSE;
    } catch (CException &ex) {
      // One line, whether the message ends in a line break or not.
      CString strLine = ex.GetMessage();
      while (strHasSuffix(strLine, "\n")) strLine.RemoveSuffix("\n");
      conError("%1\n", strLine);
      const InstallFailureAnswer ifa = host.AskAboutFailure(ex.GetMessage());
      if (ifa == IFA_RETRY) continue;
      if (ifa != IFA_IGNORE) return FALSE;
      host.OnIgnored(strLine);
    } catch (std::exception &ex) {
      // Not an error that the user can answer: the installation is rolled back.
      conError("%1\n", ex.what());
      return FALSE;
    } catch (...) {
      conError("Unknown error while installing.\n");
      return FALSE;
    }
    break;
  }
  if (host.IsCancelled()) return FALSE;
  id.id_fDoneActionsLength += pia->ia_fApproximatedLength;
  return TRUE;
}

// Undoes the installed actions from the last to the first; false when an undo step failed.
BOOL RollBack(CInstallationData &id, CInstallRunHost &host, BOOL bUninstall, BOOL bPretend) {
  BOOL bAllUndone = TRUE;
  Reserve(id.id_ciaPendingActions, id.id_ciaInstalledActions.Count());
  while (id.id_ciaInstalledActions.Count() > 0) {
    // The first action's folder is where the journal lies: the journal goes first, so that the folder can.
    if (id.id_ciaInstalledActions.Count() == 1 && bAllUndone) insDropJournalFile();
    CInstallAction *pia = id.id_ciaInstalledActions[id.id_ciaInstalledActions.Count() - 1];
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
      conError("%1\n", strFailure);
      host.OnUndoFailed(strFailure);
      bAllUndone = FALSE;
    }
    id.id_ciaInstalledActions.Delete(id.id_ciaInstalledActions.Count() - 1);
    id.id_ciaPendingActions.Add(pia);
  }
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
  const RecoveryResult rcr = insRecoverInterruptedRun(strDestination, host);
  if (rcr == RCR_FAILED || rcr == RCR_IN_USE) {
    // Another run would write its own journal over the one that still knows where the originals are.
    Stop(host, strPrintF(strTranslate("VODOInstaller.InterruptedNotUndone=The installation into %1 does not start: "
                                      "an interrupted installation there could not be rolled back."),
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

// Whether every recorded undo step is allowed where the uninstallation is confined: a record that names
// anything it may not remove is kept whole, its registry values with its files. Each refusal is reported.
BOOL MayUndoAll(CInstallationData &id, CInstallRunHost &host) {
  BOOL bAll = TRUE;
  for (INDEX i = id.id_ciaInstalledActions.Count() - 1; i >= 0; i--) {
    try {
      id.id_ciaInstalledActions[i]->CheckUndo();
    } catch (CException &ex) {
      CString strFailure = ex.GetMessage();
      while (strHasSuffix(strFailure, "\n")) strFailure.RemoveSuffix("\n");
      conError("%1\n", strFailure);
      host.OnUndoFailed(strFailure);
      bAll = FALSE;
    }
  }
  return bAll;
}

} // namespace

RecoveryResult insRecoverInterruptedRun(const CString &strFolder, CInstallRunHost &host) {
  const CString strFile = insGetJournalFile(strFolder);
  if (!filIsDirectory(strFolder)) return RCR_NONE;
  // The journal of a run that still holds the folder is alive: neither it nor its temporary file is touched.
  CFolderLockScope fls;
  CString strError;
  const FolderLockResult flr = fls.Take(strFolder, FALSE, strError);
  if (flr == FLR_IN_USE) return RCR_IN_USE;
  if (flr == FLR_FAILED && (filFileExistsOnDisk(strFile) || filFileExistsOnDisk(strFile + ".tmp"))) return RCR_FAILED;
  if (filFileExistsOnDisk(strFile + ".tmp")) {
    // A run interrupted while it wrote its journal had not started any action.
    conLog("Deleting %1: the run that wrote it had not begun.\n", fmtSpec((strFile + ".tmp").ConstData(), "q"));
    try {
      filDeleteFile(strFile + ".tmp");
    } catch (CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
  }
  if (!filFileExistsOnDisk(strFile)) return RCR_NONE;
  conWarning("%1 tells of an installation that was interrupted: it is rolled back first.\n",
             fmtSpec(strFile.ConstData(), "q"));
  CInstallationData *pid = nullptr;
  try {
    pid = insResumeJournal(strFile);
  } catch (CException &ex) {
    conError("The journal of an interrupted installation cannot be read, so it stays: %1\n", ex.GetMessage());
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
    bAllUndone = RollBack(*pid, host, FALSE, FALSE);
    insSetRecoveryKeepFolder(CString());
    insSetRecovering(FALSE);
  }
  memDeleteObject(pid);
  if (!bAllUndone) {
    conError("The interrupted installation in %1 could not be rolled back completely; its journal stays.\n",
             fmtSpec(strFolder.ConstData(), "q"));
    // Closed, not deleted: the next run tries again.
    insCloseJournalKeepingFile();
    return RCR_FAILED;
  }
  insEndJournal(TRUE);
  conLog("The interrupted installation in %1 was rolled back.\n", fmtSpec(strFolder.ConstData(), "q"));
  return RCR_ROLLEDBACK;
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
  if (bUninstall && !bPretend && !id.id_strLoadedFrom.IsEmpty()) {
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
      while (CInstallAction *pia = TakeNext(id, qs.Queue())) {
        if (!DoAction(id, host, pia, bPretend)) {
          bRollBack = TRUE;
          break;
        }
      }
    }
    if (!bRollBack) {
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
  if (bUninstall) ouc.emplace(id);
  if (bUninstall && !bPretend && !MayUndoAll(id, host)) {
    // All or nothing: an uninstallation that would leave files it may not remove keeps the registry values
    // and everything else that finds them, and says what it refused.
    conError("Nothing was uninstalled: the installation record names items that the uninstaller may not remove.\n");
    id.id_istStatus = IST_ERROR;
    return IRR_UNINSTALL_FAILED;
  }
  const BOOL bAllUndone = RollBack(id, host, bUninstall, bPretend);
  insSetKeepLog(FALSE);
  if (!bUninstall && bAllUndone) insEndJournal(TRUE);
  if (!bUninstall && !bAllUndone) insCloseJournalKeepingFile();
  if (bUninstall && !host.IsCancelled()) {
    id.id_istStatus = IST_UNINSTALLED;
    return bAllUndone ? IRR_UNINSTALLED : IRR_UNINSTALL_FAILED;
  }
  id.id_istStatus = IST_ERROR;
  return IRR_ROLLEDBACK;
}
