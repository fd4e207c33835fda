// The run of a record's actions as the installing page drives it: each pending action done in turn with the
// user's answer to its failures, and the rollback that undoes the installed actions from the last to the
// first after an abort, a cancel, and for the whole of an uninstallation.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Translate.h"

#include <exception>
#include <optional>

namespace {

struct CCurrentRun {
  CInstallRunHost *cr_prh = nullptr;
  CInstallationData *cr_pid = nullptr;
};
CCurrentRun g_crRun;

// Sets the current run while it lives.
class CRunScope {
public:
  CRunScope(CInstallRunHost &host, CInstallationData &id) : rs_crOld(g_crRun) {
    g_crRun.cr_prh = &host;
    g_crRun.cr_pid = &id;
  }
  ~CRunScope() { g_crRun = rs_crOld; }
  CRunScope(const CRunScope &) = delete;
  CRunScope &operator=(const CRunScope &) = delete;

private:
  CCurrentRun rs_crOld;
};

// Does one pending action: moves it to the installed list first, then runs Do and answers its failures.
// Returns false when the installation is to be rolled back.
BOOL DoAction(CInstallationData &id, CInstallRunHost &host, BOOL bPretend) {
  CInstallAction *pia = id.id_ciaPendingActions[0];
  id.id_ciaPendingActions.Delete(0);
  id.id_ciaInstalledActions.Add(pia);
  for (;;) {
    host.ShowCaption(pia->GetProgressCaption());
    try {
      if (!bPretend) pia->Do();
    } catch (CException &ex) {
      conError("%1", ex.GetMessage());
      const InstallFailureAnswer ifa = host.AskAboutFailure(ex.GetMessage());
      if (ifa == IFA_RETRY) continue;
      if (ifa != IFA_IGNORE) return FALSE;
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
BOOL RollBack(CInstallationData &id, BOOL bPretend) {
  BOOL bAllUndone = TRUE;
  while (id.id_ciaInstalledActions.Count() > 0) {
    CInstallAction *pia = id.id_ciaInstalledActions[id.id_ciaInstalledActions.Count() - 1];
    id.id_fDoneActionsLength -= pia->ia_fApproximatedLength;
    try {
      if (!bPretend) pia->Undo();
    } catch (CException &ex) {
      conError("%1\n", ex.GetMessage());
      bAllUndone = FALSE;
    } catch (std::exception &ex) {
      conError("%1\n", ex.what());
      bAllUndone = FALSE;
    } catch (...) {
      conError("Unknown error while rolling back.\n");
      bAllUndone = FALSE;
    }
    id.id_ciaInstalledActions.Delete(id.id_ciaInstalledActions.Count() - 1);
    id.id_ciaPendingActions.Add(pia);
  }
  return bAllUndone;
}

} // namespace

CInstallRunHost *insGetRunHost() {
  return g_crRun.cr_prh;
}

CInstallationData *insGetRunRecord() {
  return g_crRun.cr_pid;
}

InstallRunResult insRunInstallation(CInstallationData &id, CInstallRunHost &host, BOOL bUninstall, BOOL bPretend) {
  CRunScope rs(host, id);
  id.id_istStatus = IST_INPROGRESS;
  BOOL bRollBack = bUninstall;
  if (!bUninstall) {
    id.id_fTotalActionsLength = 0;
    for (CInstallAction *pia : id.id_ciaPendingActions) {
      pia->ia_fApproximatedLength = pia->GetApproximatedLength();
      id.id_fTotalActionsLength += pia->ia_fApproximatedLength;
    }
    id.id_fDoneActionsLength = 0;
    while (id.id_ciaPendingActions.Count() > 0) {
      if (!DoAction(id, host, bPretend)) {
        bRollBack = TRUE;
        break;
      }
    }
    if (!bRollBack) {
      id.id_istStatus = IST_INSTALLED;
      if (!bPretend) insRemoveKeptFiles();
      return IRR_INSTALLED;
    }
  }
  host.OnRollingBack();
  host.ShowCaption(strTranslate("VODOInstaller.RollingBack=Rolling back changes..."));
  std::optional<CUninstallConfinementScope> ouc;
  if (bUninstall) ouc.emplace(id);
  const BOOL bAllUndone = RollBack(id, bPretend);
  if (bUninstall && !host.IsCancelled()) {
    id.id_istStatus = IST_UNINSTALLED;
    return bAllUndone ? IRR_UNINSTALLED : IRR_UNINSTALL_FAILED;
  }
  id.id_istStatus = IST_ERROR;
  return IRR_ROLLEDBACK;
}
