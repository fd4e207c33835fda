// The folder action: creates the missing folders of a path and removes exactly those on undo.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Formatter.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/platform/HostFiles.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallActionCreateDirectory, CInstallAction, 1, MDO_CREATABLE)
  MD_MEMBER(ia_strPath, "1")
  MD_MEMBER(ia_strPathFound, "2")
MD_END_CLASS();

namespace {
constexpr INDEX MAX_REMOVED_FOLDERS = 100;

// Whether a folder on the disk has entries. A folder that cannot be listed counts as empty: its removal is
// then tried, and fails as it should when it cannot be done.
BOOL HoldsAnything(const CString &strPath) {
  CStaticStackArray<CHostDirEntry> ahde;
  return sysListDirectory(filGetSystemPath(strPath), ahde) && ahde.Count() > 0;
}
} // namespace

CString CInstallActionCreateDirectory::GetProgressCaption() {
  return CString();
}

FLOAT CInstallActionCreateDirectory::GetApproximatedLength() {
  return 0.00001f;
}

void CInstallActionCreateDirectory::CreateFolder(const CString &strPath) {
  if (strPath.IsEmpty() || filFileExists(strPath)) {
    ia_strPathFound = strPath;
    return;
  }
  const CString strParent = filGetParentDir(strPath);
  // The list of drives is its own parent; it counts as existing.
  if (strParent == strPath) {
    ia_strPathFound = strPath;
    return;
  }
  CreateFolder(strParent);
  conLog("Creating directory %1.\n", fmtSpec(strPath.ConstData(), "q"));
  filCreateDirectory(strPath);
}

void CInstallActionCreateDirectory::Do() {
  ia_bNotDone = TRUE;
  const CString strFoundBefore = ia_strPathFound;
  CreateFolder(ia_strPath);
  // Both lie on the one path, so the shorter is the shallower.
  if (ia_bFoundInThisRun && strFoundBefore.Length() < ia_strPathFound.Length()) {
    ia_strPathFound = strFoundBefore;
  }
  ia_bFoundInThisRun = TRUE;
  ia_bNotDone = FALSE;
}

void CInstallActionCreateDirectory::Undo() {
  if (ia_bNotDone) return;
  CString strPath = ia_strPath;
  for (INDEX i = 0; i < MAX_REMOVED_FOLDERS && !strPath.IsEmpty(); i++) {
    if (strPath.EqualsNoCase(ia_strPathFound)) break;
    insCheckUndoPath(strPath, TRUE, ia_strPathFound);
    // A folder that an earlier, interrupted undo removed already is not there to fail on again.
    if (filIsDirectory(strPath)) {
      // A folder that holds what the user put there (a saved game) stays, and so do the folders that hold
      // it; that is what the user expects of an uninstallation, not a failure of it.
      if (HoldsAnything(strPath)) {
        conLog("Keeping directory %1: it holds files that the installation did not make.\n",
               fmtSpec(strPath.ConstData(), "q"));
        break;
      }
      conLog("Removing directory %1.\n", fmtSpec(strPath.ConstData(), "q"));
      filDeleteDirectory(strPath);
    }
    strPath = filGetParentDir(strPath);
  }
  ia_bNotDone = TRUE;
}
