// The folder action: creates the missing folders of a path and removes exactly those on undo.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Formatter.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallActionCreateDirectory, CInstallAction, 1, MDO_CREATABLE)
  MD_MEMBER(ia_strPath, "1")
  MD_MEMBER(ia_strPathFound, "2")
MD_END_CLASS();

namespace {
constexpr INDEX MAX_REMOVED_FOLDERS = 100;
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
  CreateFolder(ia_strPath);
  ia_bNotDone = FALSE;
}

void CInstallActionCreateDirectory::Undo() {
  if (ia_bNotDone) return;
  CString strPath = ia_strPath;
  for (INDEX i = 0; i < MAX_REMOVED_FOLDERS && !strPath.IsEmpty(); i++) {
    if (strPath.EqualsNoCase(ia_strPathFound)) break;
    insCheckUndoPath(strPath, TRUE);
    // A folder that an earlier, interrupted undo removed already is not there to fail on again.
    if (filIsDirectory(strPath)) {
      conLog("Removing directory %1.\n", fmtSpec(strPath.ConstData(), "q"));
      filDeleteDirectory(strPath);
    }
    strPath = filGetParentDir(strPath);
  }
  ia_bNotDone = TRUE;
}
