// The folder action: creates the missing folders of a path and removes exactly those on undo.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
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
constexpr INDEX MAX_PATH_DEPTH = 1000;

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

// The deepest folder of the path that exists (a file there counts too), the path itself when it exists or is
// empty. The list of drives is its own parent and counts as existing.
CString CInstallActionCreateDirectory::FindDeepestExisting(const CString &strPath) {
  CString strFound = strPath;
  for (INDEX i = 0; i < MAX_PATH_DEPTH; i++) {
    if (strFound.IsEmpty() || filFileExists(strFound)) return strFound;
    const CString strParent = filGetParentDir(strFound);
    if (strParent == strFound) return strFound;
    strFound = strParent;
  }
  errThrowF("Cannot create directory %1: the path has more than %2 levels.", ia_strPath, MAX_PATH_DEPTH);
}

void CInstallActionCreateDirectory::CreateBelow(const CString &strFound) {
  CStaticStackArray<CString> astrMissing;
  CString strPath = ia_strPath;
  for (INDEX i = 0; i < MAX_PATH_DEPTH && !strPath.IsEmpty() && !strPath.EqualsNoCase(strFound); i++) {
    astrMissing.Push(strPath);
    strPath = filGetParentDir(strPath);
  }
  for (INDEX i = astrMissing.Count() - 1; i >= 0; i--) {
    conLog("Creating directory %1.\n", fmtSpec(astrMissing[i].ConstData(), "q"));
    filCreateDirectory(astrMissing[i]);
  }
}

void CInstallActionCreateDirectory::Do() {
  ia_bNotDone = TRUE;
  const CString strFound = FindDeepestExisting(ia_strPath);
  // A retry finds the folders of its first try in place; they are still this action's to remove. Both lie
  // on the one path, so the shorter is the shallower.
  if (!ia_bFoundInThisRun || strFound.Length() <= ia_strPathFound.Length()) ia_strPathFound = strFound;
  ia_bFoundInThisRun = TRUE;
  // What the undo may remove is known before the first folder is made, so that a Do that stops half-way is
  // undone as well.
  ia_bNotDone = FALSE;
  insNoteRollback();
  CreateBelow(ia_strPathFound);
}

void CInstallActionCreateDirectory::Undo() {
  if (ia_bNotDone) return;
  CString strPath = ia_strPath;
  // Only a Do that ran knows which folders it made. Without the folder it found in place, or with one that
  // is not on its path, every empty folder up to the drive's root would look like one of its own, the
  // user's own empty folders too: a rollback removes nothing then. An uninstallation goes on, as far as its
  // confinement lets it, to remove the empty folders of the installation folder that such a record names.
  const BOOL bOnThePath = !ia_strPathFound.IsEmpty() && ia_strPathFound.Length() <= strPath.Length() &&
                          strLeft(strPath, ia_strPathFound.Length()).EqualsNoCase(ia_strPathFound);
  if (!bOnThePath && !insIsUndoConfined()) strPath = CString();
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
  insNoteRollback();
}
