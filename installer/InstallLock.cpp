// The lock of an installation folder (see InstallRollback.h): one per process, taken by the installation or
// the uninstallation that changes the folder, and by the recovery of an interrupted run there.

#include "installer/InstallRollback.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/platform/HostFiles.h"
#include "installer/InstallActions.h"

namespace {

struct CFolderLock {
  CString fl_strFolder; // empty: no lock held
  CString fl_strHostFile;
  SLONG fl_slHandle = -1;
  INDEX fl_ctTakes = 0;
  // The folders that the lock made for itself, while they are its own to remove.
  CInstallActionCreateDirectory *fl_piadFolder = nullptr;
};

CFolderLock &Lock() {
  static CFolderLock s_fl;
  return s_fl;
}

// Removes the folders that the lock made when nothing else came into them.
void RemoveOwnFolders(CFolderLock &fl) {
  if (fl.fl_piadFolder == nullptr) return;
  try {
    CStaticStackArray<CHostDirEntry> ahde;
    const CString strHost = filGetSystemPath(fl.fl_piadFolder->ia_strPath);
    if (!sysListDirectory(strHost, ahde) || ahde.Count() == 0) fl.fl_piadFolder->Undo();
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  memDeleteObject(fl.fl_piadFolder);
  fl.fl_piadFolder = nullptr;
}

// Whether the folder holds nothing but its lock file.
BOOL HoldsOnlyTheLock(const CString &strFolder) {
  CStaticStackArray<CHostDirEntry> ahde;
  if (!sysListDirectory(filGetSystemPath(strFolder), ahde)) return FALSE;
  for (const CHostDirEntry &hde : ahde) {
    if (!hde.hde_strName.EqualsNoCase("Installation.lock")) return FALSE;
  }
  return TRUE;
}

// A folder of strFolder's path, ending in "/", that lies above it: where the folders that a run made begin.
BOOL IsAboveOnThePath(const CString &strFound, const CString &strFolder) {
  return strHasSuffix(strFound, "/") && strFound.Length() < strFolder.Length() &&
         strLeft(strFolder, strFound.Length()).EqualsNoCase(strFound);
}

// The lock file was there, and the run that held it is gone. When it guards nothing (no journal: the journal of
// an interrupted run is the recovery's) and the folder holds nothing else, the folders that the note names as
// made by that run are this run's own now: they go when the lock does and hold nothing, or with the
// installation that takes them over (insTakeLockFolders), as they would have gone with the run that made them.
void TakeOverFoldersOfGoneRun(CFolderLock &fl, const CString &strNote) {
  if (fl.fl_piadFolder != nullptr || !IsAboveOnThePath(strNote, fl.fl_strFolder)) return;
  const CString strJournal = insGetJournalFile(fl.fl_strFolder);
  if (filFileExistsOnDisk(strJournal) || filFileExistsOnDisk(strJournal + ".tmp")) return;
  if (!HoldsOnlyTheLock(fl.fl_strFolder)) return;
  conLog("Taking over the lock file %1 that an interrupted run left: the folders below %2 are its own.\n",
         fmtSpec(insGetLockFile(fl.fl_strFolder).ConstData(), "q"), fmtSpec(strNote.ConstData(), "q"));
  fl.fl_piadFolder = memNew<CInstallActionCreateDirectory>();
  fl.fl_piadFolder->ia_strPath = fl.fl_strFolder;
  fl.fl_piadFolder->ia_strPathFound = strNote;
  fl.fl_piadFolder->ia_bNotDone = FALSE;
}

// Writes into the lock file the deepest folder of its folder's path that was there before the run's first
// change: what a next run reads when this one is killed with nothing else left to tell it (TakeOverFoldersOfGoneRun).
void WriteNote(CFolderLock &fl, const CString &strFound) {
  if (fl.fl_slHandle < 0) return;
  if (!sysWriteLockNote(fl.fl_slHandle, strFound)) {
    conLog("Cannot write the lock file %1: %2\n", fmtSpec(fl.fl_strHostFile.ConstData(), "q"), sysGetLastFileError());
  }
}

void LetGo(CFolderLock &fl) {
  if (fl.fl_slHandle >= 0) sysUnlockFile(fl.fl_slHandle, fl.fl_strHostFile, TRUE);
  fl.fl_slHandle = -1;
  RemoveOwnFolders(fl);
  fl.fl_strFolder = CString();
  fl.fl_strHostFile = CString();
  fl.fl_ctTakes = 0;
}

} // namespace

CString insGetLockFile(const CString &strFolder) {
  return strFolder + "Installation.lock";
}

BOOL insIsFolderLocked(const CString &strFolder) {
  const CFolderLock &fl = Lock();
  return fl.fl_slHandle >= 0 && fl.fl_strFolder.EqualsNoCase(strFolder);
}

FolderLockResult insLockFolder(const CString &strFolder, BOOL bMakeFolders, CString &strError) {
  CFolderLock &fl = Lock();
  if (insIsFolderLocked(strFolder)) {
    fl.fl_ctTakes++;
    return FLR_LOCKED;
  }
  // A run holds one folder at a time; a lock that the folder's removal let go of is taken afresh.
  if (fl.fl_slHandle >= 0 || fl.fl_piadFolder != nullptr) LetGo(fl);
  if (bMakeFolders) {
    fl.fl_piadFolder = memNew<CInstallActionCreateDirectory>();
    fl.fl_piadFolder->ia_strPath = strFolder;
    try {
      fl.fl_piadFolder->Do();
    } catch (CException &ex) {
      strError = ex.GetMessage();
      RemoveOwnFolders(fl);
      return FLR_FAILED;
    }
    // Folders that were there already are none of the lock's own.
    if (fl.fl_piadFolder->ia_strPathFound.EqualsNoCase(strFolder)) {
      memDeleteObject(fl.fl_piadFolder);
      fl.fl_piadFolder = nullptr;
    }
  }
  const CString strFile = insGetLockFile(strFolder);
  const CString strHostFile = filGetSystemPath(strFile);
  BOOL bHeldElsewhere = FALSE;
  const SLONG slHandle = filIsHostPath(strHostFile) ? sysLockFile(strHostFile, bHeldElsewhere) : -1;
  if (slHandle < 0) {
    if (bHeldElsewhere) {
      strError = strPrintF(strTranslate("VODOInstaller.FolderInUse=The folder %1 is in use by another installation "
                                        "or uninstallation. Please wait until it has ended, then try again."),
                           insUserPath(strFolder));
    } else {
      strError = strPrintF(strTranslate("VODOInstaller.CannotLockFolder=Cannot write the lock file %1: %2."),
                           insUserPath(strFile), insHostReason());
    }
    // The caller that stops for it says so, once.
    RemoveOwnFolders(fl);
    return bHeldElsewhere ? FLR_IN_USE : FLR_FAILED;
  }
  fl.fl_strFolder = strFolder;
  fl.fl_strHostFile = strHostFile;
  fl.fl_slHandle = slHandle;
  fl.fl_ctTakes = 1;
  // The folder that the lock made, swapped for a link once its lock file was in it: nothing is read or written
  // through the link, the lock goes (from the folder made) and the run does not start.
  CString strLink;
  if (sysTakeLinkMetOnTheWay(strLink)) {
    try {
      insStopAtLinkOnTheWay(strLink);
    } catch (CInstallStop &ex) {
      strError = ex.GetMessage();
    }
    LetGo(fl);
    return FLR_FAILED;
  }
  // A note in the file is from a run that held it before and is gone now.
  CString strNote;
  if (sysReadLockNote(slHandle, strNote) && !strNote.IsEmpty()) TakeOverFoldersOfGoneRun(fl, strNote);
  WriteNote(fl, fl.fl_piadFolder != nullptr ? fl.fl_piadFolder->ia_strPathFound : strFolder);
  return FLR_LOCKED;
}

void insNoteLockFolders(const CString &strFolder, const CString &strFound) {
  CFolderLock &fl = Lock();
  if (fl.fl_slHandle < 0 || !insIsSamePlace(fl.fl_strFolder, strFolder)) return;
  WriteNote(fl, IsAboveOnThePath(strFound, strFolder) ? strFound : fl.fl_strFolder);
}

void insUnlockFolder() {
  CFolderLock &fl = Lock();
  if (fl.fl_ctTakes > 1) {
    fl.fl_ctTakes--;
    return;
  }
  LetGo(fl);
}

void insUnlockAllFolders() {
  LetGo(Lock());
}

CString insTakeLockFolders(const CString &strFolder) {
  CFolderLock &fl = Lock();
  if (fl.fl_piadFolder == nullptr || !fl.fl_piadFolder->ia_strPath.EqualsNoCase(strFolder)) return CString();
  const CString strFound = fl.fl_piadFolder->ia_strPathFound;
  memDeleteObject(fl.fl_piadFolder);
  fl.fl_piadFolder = nullptr;
  return strFound;
}

BOOL insReleaseLockOfEmptyFolder(const CString &strFolder) {
  CFolderLock &fl = Lock();
  if (fl.fl_slHandle < 0 || !insIsSamePlace(fl.fl_strFolder, strFolder)) return FALSE;
  CStaticStackArray<CHostDirEntry> ahde;
  if (!sysListDirectory(filGetSystemPath(strFolder), ahde)) return FALSE;
  for (const CHostDirEntry &hde : ahde) {
    if (!hde.hde_strName.EqualsNoCase("Installation.lock")) return FALSE;
  }
  // The folder is about to go with the run's last change: the lock goes first, its takes with it.
  sysUnlockFile(fl.fl_slHandle, fl.fl_strHostFile, TRUE);
  fl.fl_slHandle = -1;
  fl.fl_strFolder = CString();
  fl.fl_strHostFile = CString();
  fl.fl_ctTakes = 0;
  if (fl.fl_piadFolder != nullptr) memDeleteObject(fl.fl_piadFolder);
  fl.fl_piadFolder = nullptr;
  return TRUE;
}

BOOL insIsSamePlace(const CString &strA, const CString &strB) {
  if (strA.EqualsNoCase(strB)) return TRUE;
  const CString strSystemA = filGetSystemPath(strA);
  const CString strSystemB = filGetSystemPath(strB);
  if (!filIsHostPath(strSystemA) || !filIsHostPath(strSystemB)) return FALSE;
  CString strRealA, strRealB;
  return sysGetRealPath(strSystemA, strRealA) && sysGetRealPath(strSystemB, strRealB) && strRealA == strRealB;
}
