// The action base, the installation record, the progress report, the run of the actions with its rollback,
// and the rules that keep an uninstallation inside the installation's folders.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Timer.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/LocaleTables.h"
#include "core/meta/Registration.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Registry.h"
#include "installer/InstallerInstance.h"

#include <cmath>
#include <exception>
#include <optional>

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallAction, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(ia_fApproximatedLength, "1")
  MD_MEMBER(ia_bNotDone, "2").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_ENUM(InstallationStatus)
  MD_VALUE(IST_NONE)
  MD_VALUE(IST_INSTALLED)
  MD_VALUE(IST_UNINSTALLED)
  MD_VALUE(IST_INPROGRESS)
  MD_VALUE(IST_ERROR)
MD_END_ENUM();

MD_BEGIN_CLASS(CInstallationData, CObject, 3, MDO_CREATABLE)
  MD_MEMBER(id_fTotalActionsLength, "3")
  MD_MEMBER(id_fDoneActionsLength, "4")
  MD_MEMBER(id_ciaInstalledActions, "1").Flags(SMF_OWNED)
  MD_MEMBER(id_ciaPendingActions, "2").Flags(SMF_OWNED)
  MD_MEMBER(id_istStatus, "5")
  MD_MEMBER(id_strLocale, "6")
MD_END_CLASS();

namespace {

constexpr DOUBLE PROGRESS_REFRESH_SECONDS = 0.1;
constexpr FLOAT PROGRESS_REFRESH_STEP = 0.01f;

struct CCurrentRun {
  CInstallRunHost *cr_prh = nullptr;
  CInstallationData *cr_pid = nullptr;
};
CCurrentRun g_crRun;

struct CConfinement {
  CString cf_strInstallFolder; // empty: none
  CStaticStackArray<CString> cf_astrShellFolders;
};
CConfinement g_cfUndo;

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

// The host path form of an engine path, for comparing where a path lies: "/" separated, no "." or ".."
// component (those are refused), a trailing "/" for folders.
BOOL HasDotComponent(const CString &strPath) {
  CString str = strPath;
  str.ReplaceAllCase("\\", "/");
  const std::string s = std::string("/") + str.ConstData() + "/";
  return s.find("/../") != std::string::npos || s.find("/./") != std::string::npos;
}

BOOL LiesBelow(const CString &strSystemPath, const CString &strSystemFolder, BOOL bOrEqual) {
  CString strFolder = strSystemFolder;
  if (!strHasSuffix(strFolder, "/")) strFolder += "/";
  CString strPath = strSystemPath;
  if (!strHasSuffix(strPath, "/")) strPath += "/";
  if (strPath.EqualsNoCase(strFolder)) return bOrEqual;
  return strHasPrefix(strPath, strFolder);
}

// Whether a folder between the confining folder and the path (the path's own folders, not the path) is a
// symbolic link: a record could lead a deletion out of the tree through one.
BOOL PassesALink(const CString &strSystemPath, const CString &strSystemFolder) {
  CString strFolder = strSystemFolder;
  if (!strHasSuffix(strFolder, "/")) strFolder += "/";
  CString strPath = strSystemPath;
  strPath.RemoveSuffix("/");
  for (INDEX iSlash = strFindCharReverse(strPath, '/'); iSlash > strFolder.Length() - 1;
       iSlash = strFindCharReverse(strPath, '/')) {
    strPath = strLeft(strPath, iSlash);
    ULONG ulAttributes = 0;
    if (sysGetFileAttributes(strPath, ulAttributes) && (ulAttributes & SFA_LINK)) return TRUE;
  }
  return FALSE;
}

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

// While an uninstallation runs, Undo may delete only inside the folder the record was loaded from and below
// the shell folders; the confinement is lifted again when the run ends.
class CUninstallConfinement {
public:
  explicit CUninstallConfinement(const CInstallationData &id) : uc_cfOld(g_cfUndo) {
    CStaticStackArray<CString> astrShell;
    const char *const astrValues[] = {
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Programs",
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Desktop",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Common Programs",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Common Desktop",
    };
    for (const char *strValue : astrValues) {
      const CString strFolder = sysReadRegistryString(strValue);
      if (strFolder.IsEmpty()) continue;
      CString strEngine = filGetEnginePath(strFolder);
      if (!strHasSuffix(strEngine, "/")) strEngine += "/";
      astrShell.Push(strEngine);
    }
    // A record that was not loaded from a file leaves nothing to confine to: every path is refused.
    const CString strFolder = id.id_strLoadedFrom.IsEmpty() ? CString("<none>/") : strFileDir(id.id_strLoadedFrom);
    insSetUndoConfinement(strFolder, astrShell);
  }
  ~CUninstallConfinement() { g_cfUndo = uc_cfOld; }
  CUninstallConfinement(const CUninstallConfinement &) = delete;
  CUninstallConfinement &operator=(const CUninstallConfinement &) = delete;

private:
  CConfinement uc_cfOld;
};

// After a successful installation the copies kept for a rollback are no longer needed.
void RemoveKeptFiles() {
  const CString strKeep = insGetKeepFolder();
  if (strKeep.IsEmpty() || !filIsDirectory(strKeep)) return;
  try {
    filDeleteDirectoryTree(strKeep);
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

} // namespace

// ---- the base ---------------------------------------------------------------------------------------------

CString CInstallAction::GetProgressCaption() {
  return CString();
}

FLOAT CInstallAction::GetApproximatedLength() {
  return 1.0f;
}

BOOL CInstallAction::ReportProgress(FLOAT fDone) {
  CInstallRunHost *prh = g_crRun.cr_prh;
  CInstallationData *pid = g_crRun.cr_pid;
  if (prh == nullptr || pid == nullptr) return FALSE;
  const FLOAT fTotal = pid->id_fTotalActionsLength;
  const FLOAT fProgress = fTotal > 0 ? (fDone * ia_fApproximatedLength + pid->id_fDoneActionsLength) / fTotal : 0.0f;
  const Time tmNow = timGetTime();
  const BOOL bTimeUp = (tmNow - prh->rh_tmLastProgress).GetSeconds() >= PROGRESS_REFRESH_SECONDS;
  if (bTimeUp || std::fabs(fProgress - prh->rh_fLastProgress) >= PROGRESS_REFRESH_STEP) {
    prh->rh_tmLastProgress = tmNow;
    prh->rh_fLastProgress = fProgress;
    INDEX iPercent = INDEX(std::ceil(fProgress * 100.0f));
    if (iPercent < 0) iPercent = 0;
    if (iPercent > 100) iPercent = 100;
    prh->ShowProgress(fProgress, strPrintF("%1%%", iPercent));
  }
  return !prh->IsCancelled();
}

// ---- the record -------------------------------------------------------------------------------------------

// Both lists grow by 16, the containers' own step.
CInstallationData::CInstallationData() = default;

CInstallationData::~CInstallationData() {
  id_ciaInstalledActions.DeleteAll();
  id_ciaPendingActions.DeleteAll();
}

void CInstallationData::AddPendingAction(CInstallAction *pia) {
  id_ciaPendingActions.Add(pia);
}

// ---- the run ----------------------------------------------------------------------------------------------

CInstallRunHost *insGetRunHost() {
  return g_crRun.cr_prh;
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
      if (!bPretend) RemoveKeptFiles();
      return IRR_INSTALLED;
    }
  }
  host.OnRollingBack();
  host.ShowCaption(strTranslate("VODOInstaller.RollingBack=Rolling back changes..."));
  std::optional<CUninstallConfinement> ouc;
  if (bUninstall) ouc.emplace(id);
  const BOOL bAllUndone = RollBack(id, bPretend);
  if (bUninstall && !host.IsCancelled()) {
    id.id_istStatus = IST_UNINSTALLED;
    return bAllUndone ? IRR_UNINSTALLED : IRR_UNINSTALL_FAILED;
  }
  id.id_istStatus = IST_ERROR;
  return IRR_ROLLEDBACK;
}

CString insGetKeepFolder() {
  CInstallerInstance *pinst = insGetInstallerInstance();
  if (pinst == nullptr) return CString();
  const CString strDestination = pinst->GetVariable("DestinationFolder");
  if (strDestination.IsEmpty()) return CString();
  return strDestination + "Installation.kept/";
}

// ---- confinement ------------------------------------------------------------------------------------------

void insSetUndoConfinement(const CString &strInstallFolder, const CStaticStackArray<CString> &astrShellFolders) {
  g_cfUndo.cf_strInstallFolder = strInstallFolder;
  g_cfUndo.cf_astrShellFolders.Clear();
  for (const CString &strFolder : astrShellFolders) {
    if (!strFolder.IsEmpty()) g_cfUndo.cf_astrShellFolders.Push(strFolder);
  }
}

void insCheckUndoPath(const CString &strPath, BOOL bFolder, const CString &strFoundFolder) {
  if (g_cfUndo.cf_strInstallFolder.IsEmpty()) return;
  BOOL bAllowed = FALSE;
  if (!strPath.IsEmpty() && !HasDotComponent(strPath)) {
    const CString strSystem = filGetSystemPath(strPath);
    const CString strInstall = filGetSystemPath(g_cfUndo.cf_strInstallFolder);
    bAllowed = LiesBelow(strSystem, strInstall, bFolder) && !PassesALink(strSystem, strInstall);
    // A folder on the way down to the installation folder goes only when the folder action that asks made
    // it: it lies below the deepest folder that the action found in place. Folders that were there before
    // the installation, empty or not, stay.
    if (bFolder && !strFoundFolder.IsEmpty() && !HasDotComponent(strFoundFolder) &&
        LiesBelow(strInstall, strSystem, FALSE) && LiesBelow(strSystem, filGetSystemPath(strFoundFolder), FALSE)) {
      bAllowed = TRUE;
    }
    for (const CString &strShell : g_cfUndo.cf_astrShellFolders) {
      const CString strShellSystem = filGetSystemPath(strShell);
      if (LiesBelow(strSystem, strShellSystem, FALSE) && !PassesALink(strSystem, strShellSystem)) bAllowed = TRUE;
    }
  }
  if (bAllowed) return;
  conError("Refusing to remove %1: it lies outside the installation folder and the shell folders.\n", strPath);
  errThrowF("Refusing to remove %1: it lies outside the installation folder and the shell folders.", strPath);
}

// ---- localized names --------------------------------------------------------------------------------------

CString insGetLocalizedFileName(const CString &strFile) {
  const CString strName = strFileName(strFile);
  if (str_strCurrentLocale.IsEmpty() || !strMatchesWildcard(strFileNameWithExt(strFile), "*_???.*")) return strFile;
  const CString strLocalized = strFileDir(strFile) + strLeft(strName, strName.Length() - 3) +
                               strToUpper(str_strCurrentLocale) + strFileExt(strFile);
  return filFileExists(strLocalized) ? strLocalized : strFile;
}
