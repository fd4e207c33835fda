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
  CRunScope(CInstallRunHost &host, CInstallationData &id) : rs_crOld(g_crRun) {
    g_crRun.cr_prh = &host;
    g_crRun.cr_pid = &id;
    g_crRun.cr_prq = nullptr;
  }
  ~CRunScope() { g_crRun = rs_crOld; }
  CRunScope(const CRunScope &) = delete;
  CRunScope &operator=(const CRunScope &) = delete;

private:
  CCurrentRun rs_crOld;
};

// Does one pending action: moves it to the installed list first, then runs Do and answers its failures.
// Returns false when the installation is to be rolled back.
BOOL DoAction(CInstallationData &id, CInstallRunHost &host, CInstallAction *pia, BOOL bPretend) {
  id.id_ciaInstalledActions.Add(pia);
  for (;;) {
    host.ShowCaption(pia->GetProgressCaption());
    try {
      if (!bPretend) pia->Do();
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


// Starts the journal of an installation into "DestinationFolder", after the interrupted run that a journal
// there tells of is rolled back. False when the installation must not start.
BOOL PrepareJournal(CInstallationData &id, CInstallRunHost &host) {
  CInstallerInstance *pinst = insGetInstallerInstance();
  const CString strDestination = pinst != nullptr ? pinst->GetVariable("DestinationFolder") : CString();
  if (strDestination.IsEmpty()) return TRUE;
  if (insRecoverInterruptedRun(strDestination, host) == RCR_FAILED) {
    // Another run would write its own journal over the one that still knows where the originals are.
    conError("The installation into %1 does not start: an interrupted installation there could not be rolled "
             "back.\n",
             fmtSpec(strDestination.ConstData(), "q"));
    return FALSE;
  }
  try {
    insBeginJournal(id);
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
    return FALSE;
  }
  return TRUE;
}

} // namespace

RecoveryResult insRecoverInterruptedRun(const CString &strFolder, CInstallRunHost &host) {
  const CString strFile = insGetJournalFile(strFolder);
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
  id.id_istStatus = IST_INPROGRESS;
  BOOL bRollBack = bUninstall;
  if (!bUninstall && !bPretend && !PrepareJournal(id, host)) {
    id.id_istStatus = IST_ERROR;
    return IRR_ROLLEDBACK;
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
