// Changes on the disk: creating directories, deleting and renaming files, deleting directories and trees.

#include "core/io/FileSystem.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystemInternal.h"
#include "core/platform/HostFiles.h"

#include <filesystem>
#include <system_error>

namespace {

// Set once filCreateDirectory has reported an empty system path.
BOOL g_bDirectoryGuard = FALSE;

// The error text of a refused path or of the host's last failure.
CString ErrorText(const CString &strSystemPath) {
  return filIsHostPath(strSystemPath) ? sysGetLastFileError() : filGetNotOnDiskText(strSystemPath);
}

[[noreturn]] void ThrowCannotDeleteFile(const CString &strSystemPath, const CString &strError) {
  errThrowF(strTranslate("VODOFileSystemWin32.CannotDeleteFile=Cannot delete file %1. %2"), strSystemPath, strError);
}

[[noreturn]] void ThrowCannotDeleteDirectory(const CString &strDir) {
  errThrowF(strTranslate("VODOFileSystemWin32.CannotDeleteDirectory=Cannot delete directory %1."), strDir);
}

// Deletes a folder's contents and the folder itself by host path. A symbolic link is an entry like any file:
// it is removed and never entered, so nothing outside the folder is touched.
void DeleteTree(const CString &strEngineDir, const CString &strHostDir) {
  CStaticStackArray<CHostDirEntry> ahde;
  sysListDirectory(strHostDir, ahde);
  for (const CHostDirEntry &hde : ahde) {
    const CString strHostPath = strHostDir + hde.hde_strName;
    const bool bFolder = (hde.hde_ulAttributes & SFA_DIRECTORY) && !(hde.hde_ulAttributes & SFA_LINK);
    if (bFolder) {
      DeleteTree(strEngineDir + hde.hde_strName + "/", strHostPath + "/");
    } else if (!sysDeleteFile(strHostPath)) {
      ThrowCannotDeleteFile(strHostPath, sysGetLastFileError());
    }
  }
  if (!sysRemoveDirectory(filStripTrailingSlash(strHostDir))) ThrowCannotDeleteDirectory(strEngineDir);
}

} // namespace

BOOL filCreateDirectory(const CString &strDirPath) {
  if (strDirPath.IsEmpty()) return TRUE;
  const CString strSystem = filGetSystemPath(strDirPath);
  if (strSystem.IsEmpty()) {
    if (!g_bDirectoryGuard) {
      g_bDirectoryGuard = TRUE;
      dbgCodeGuard(__FILE__, __LINE__);
    }
    return TRUE;
  }
  // Never make a folder for a path that is not on the disk (such as "<forbidden>...").
  if (!filIsHostPath(strSystem)) return FALSE;
  const CString strFolder = filStripTrailingSlash(strSystem);
  ULONG ulAttributes = 0;
  if (sysGetFileAttributes(strFolder, ulAttributes)) return (ulAttributes & SFA_DIRECTORY) != 0;

  const INDEX iSlash = strFindCharReverse(strFolder, '/');
  if (iSlash >= 0) {
    const CString strParent = filGetEnginePath(strLeft(strFolder, iSlash + 1));
    // A parent that maps back to the same path would recurse forever.
    if (strParent != strDirPath) filCreateDirectory(strParent);
  }
  if (sysCreateDirectory(strFolder)) return TRUE;
  // Someone else may have made it meanwhile. Asked without touching the host's last error, which tells the
  // caller why the folder could not be made.
  std::error_code ec;
  return std::filesystem::is_directory(strFolder.ConstData(), ec);
}

void filDeleteFile(const CString &strName) {
  const CString strSystem = filGetSystemPath(strName);
  if (!filIsHostPath(strSystem) || !sysDeleteFile(strSystem)) ThrowCannotDeleteFile(strSystem, ErrorText(strSystem));
}

void filRenameFile(const CString &strFrom, const CString &strTo) {
  if (!filFileExistsOnDisk(strTo) && !filCreateDirectory(strFileDir(strTo))) {
    const CString strSystemTo = filGetSystemPath(strTo);
    errThrowF(strTranslate("VODOFileSystemWin32.CannotCreateDir=Cannot create directory path %1. %2"), strSystemTo,
              ErrorText(strSystemTo));
  }
  const CString strSystemFrom = filGetSystemPath(strFrom);
  CString strSystemTo = filGetSystemPath(strTo);
  // Renaming a file to another case of its own name: the lookup without case finds the file itself, so the
  // new name is taken as written.
  if (strCompare(strSystemFrom, strSystemTo) == 0 && strCompare(strFrom, strTo) != 0) {
    strSystemTo = strFileDir(strSystemTo) + strFileNameWithExt(strTo);
  }
  const bool bOnDisk = filIsHostPath(strSystemFrom) && filIsHostPath(strSystemTo);
  if (!bOnDisk || !sysMoveFile(strSystemFrom, strSystemTo)) {
    const CString strError = filIsHostPath(strSystemFrom) ? ErrorText(strSystemTo) : ErrorText(strSystemFrom);
    errThrowF(strTranslate("VODOFileSystemWin32.CannotRenameFile=Cannot rename file %1 to %2. %3"), strSystemFrom,
              strSystemTo, strError);
  }
}

void filReplaceFile(const CString &strFrom, const CString &strTo) {
  const CString strSystemFrom = filGetSystemPath(strFrom);
  const CString strSystemTo = filGetSystemPath(strTo);
  const bool bOnDisk = filIsHostPath(strSystemFrom) && filIsHostPath(strSystemTo);
  if (!bOnDisk || !sysReplaceFile(strSystemFrom, strSystemTo)) {
    const CString strError = filIsHostPath(strSystemFrom) ? ErrorText(strSystemTo) : ErrorText(strSystemFrom);
    errThrowF(strTranslate("VODOFileSystemWin32.CannotRenameFile=Cannot rename file %1 to %2. %3"), strSystemFrom,
              strSystemTo, strError);
  }
}

BOOL filLinkFile(const CString &strFrom, const CString &strTo) {
  const CString strSystemFrom = filGetSystemPath(strFrom);
  const CString strSystemTo = filGetSystemPath(strTo);
  if (!filIsHostPath(strSystemFrom) || !filIsHostPath(strSystemTo)) return FALSE;
  if (!filFileExistsOnDisk(strTo) && !filCreateDirectory(strFileDir(strTo))) return FALSE;
  return sysLinkFile(strSystemFrom, strSystemTo);
}

void filSyncFile(const CString &strName) {
  const CString strSystem = filGetSystemPath(strName);
  if (!filIsHostPath(strSystem) || !sysSyncFile(strSystem)) {
    errThrowF("Cannot flush file %1 to the disk. %2", strSystem, ErrorText(strSystem));
  }
}

void filDeleteDirectory(const CString &strDir) {
  const CString strSystem = filGetSystemPath(strDir);
  if (!filIsHostPath(strSystem) || !sysRemoveDirectory(filStripTrailingSlash(strSystem))) {
    ThrowCannotDeleteDirectory(strDir);
  }
}

void filDeleteDirectoryTree(const CString &strDir) {
  const CString strSystem = filGetSystemPath(strDir);
  // A drive (or the list of drives) is never deleted whole.
  if (!filIsHostPath(strSystem) || filIsDriveRoot(strSystem) || strSystem.IsEmpty()) {
    ThrowCannotDeleteDirectory(strDir);
  }
  const CString strFolder = filStripTrailingSlash(strSystem);
  ULONG ulAttributes = 0;
  if (!sysGetFileAttributes(strFolder, ulAttributes)) ThrowCannotDeleteDirectory(strDir);
  if (ulAttributes & SFA_LINK) {
    // A link given as the tree is removed as a link; what it leads to stays.
    if (!sysDeleteFile(strFolder)) ThrowCannotDeleteFile(strFolder, sysGetLastFileError());
    return;
  }
  if (!(ulAttributes & SFA_DIRECTORY)) ThrowCannotDeleteDirectory(strDir);
  CString strEngineDir = strDir;
  if (!strHasSuffix(strEngineDir, "/")) strEngineDir += "/";
  DeleteTree(strEngineDir, strFolder + "/");
}
