// The file system's process-wide state, its start-up and the mapping between engine and system paths.

#include "core/io/FileSystem.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Timer.h"
#include "core/base/Translate.h"
#include "core/io/DiskFile.h"
#include "core/io/FileSystemInternal.h"
#include "core/io/FrameCallbacks.h"
#include "core/io/ZipArchive.h"
#include "core/platform/DriveTable.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramInfo.h"

#include <cstring>
#include <filesystem>
#include <system_error>

BOOL fil_bPreferZips = FALSE;
INDEX fil_iReportStats = 0;
INDEX fil_iReadFailRange = -1;

BOOL md_bAllowRawLoading = 1;

namespace {

const char *const FIL_FORBIDDEN_ROOT = "<forbidden>";

// Written only by filStartup and filSetRootDirectory, on the main thread before other threads exist.
struct CFileSystemPaths {
  CString fsp_strRoot;
  CString fsp_strBinaryHardPath;
  CString fsp_strBinarySoftPath;
  CString fsp_strBinaryName;
};

CFileSystemPaths &Paths() {
  static CFileSystemPaths s_paths;
  return s_paths;
}

bool HasOption(const char *strOptions, const char *strWord) {
  return strOptions != nullptr && strFindNoCase(strOptions, strWord) >= 0;
}

// "D:" or "D:/..." for any letter.
bool IsDriveShaped(const CString &strPath) {
  const char ch = strPath.GetChar(0);
  const bool bLetter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  return bLetter && strPath.GetChar(1) == ':' && (strPath.GetChar(2) == '/' || strPath.GetChar(2) == 0);
}

CString WithSlashes(const CString &strPath) {
  CString str = strPath;
  str.ReplaceAllCase("\\", "/");
  return str;
}

// "Bin/Name.module" is the shared library Name.so in the program's own folder.
CString MapModuleName(const CString &strPath) {
  INDEX iSplit = strFindCharReverse(strPath, '/');
  if (iSplit < 0 && strPath.GetChar(0) == '$') iSplit = 0;
  const CString strDir = strLeft(strPath, iSplit + 1);
  if (!strDir.EqualsNoCase("Bin/")) return strPath;
  const CString strFile = strMid(strPath, iSplit + 1, strPath.Length());
  return Paths().fsp_strBinarySoftPath + strNoExt(strFile) + ".so";
}

// The host path of an absolute engine path without its "$".
CString AbsoluteSystemPath(const CString &strPath, bool bResolveCase) {
  if (!IsDriveShaped(strPath)) return bResolveCase ? sysResolvePathCase(strPath) : strPath;
  CString strDriveRoot;
  // A drive without a mapping keeps its Windows shape, which filIsHostPath refuses.
  if (!sysGetDriveRoot(strPath.GetChar(0), strDriveRoot)) return strPath;
  const CString strRest = strPath.Length() > 2 ? strMid(strPath, 2, strPath.Length()) : CString("/");
  return bResolveCase ? sysResolvePathCase(strDriveRoot + strRest) : strDriveRoot + strRest;
}

CString SystemPath(const CString &strEnginePath, bool bResolveCase) {
  // Copies only where the path changes: a question about a file asks this first, many thousand times in a
  // listing.
  const CString *pstrPath = &strEnginePath;
  CString strChanged;
  if (std::strchr(strEnginePath.ConstData(), '\\') != nullptr) {
    strChanged = WithSlashes(strEnginePath);
    pstrPath = &strChanged;
  }
  if (strHasSuffix(*pstrPath, ".module") && strFileExt(*pstrPath).EqualsNoCase(".module")) {
    strChanged = MapModuleName(*pstrPath);
    pstrPath = &strChanged;
  }
  const CString &strPath = *pstrPath;
  if (strPath.GetChar(0) == '$') return AbsoluteSystemPath(strMid(strPath, 1, strPath.Length()), bResolveCase);
  const CString strSystem = Paths().fsp_strRoot + strPath;
  if (!bResolveCase || !filIsHostPath(strSystem)) return strSystem;
  return sysResolvePathCase(strSystem);
}

// Finds the root candidate: the parent of the first folder named "Bin" among the program folder and the two
// folders above it, else the program folder itself.
CString FindRootCandidate(const CString &strProgramDir) {
  CString strDir = strProgramDir;
  for (INDEX iLevel = 0; iLevel < 3; iLevel++) {
    if (strDirName(strDir).EqualsNoCase("Bin")) return filGetParentDir(strDir);
    strDir = filGetParentDir(strDir);
  }
  return strProgramDir;
}

void FindRootAndBinaryPaths(const char *strOptions) {
  CFileSystemPaths &paths = Paths();
  // With an empty root every host path stays as it is, "/" separated and without "$".
  paths.fsp_strRoot.Clear();
  paths.fsp_strBinarySoftPath.Clear();
  const CString strProgramFile = sysGetProgramPath();
  if (strProgramFile.IsEmpty()) conError("Cannot find the program's own file.\n");
  const CString strProgram = filGetEnginePath(strProgramFile);
  const CString strProgramDir = filGetParentDir(strProgram);
  paths.fsp_strBinaryHardPath = filGetSystemPath(strProgramDir);
  paths.fsp_strBinaryName = strFileNameWithExt(strProgram);

  const CString strCandidate = FindRootCandidate(strProgramDir);
  paths.fsp_strRoot = HasOption(strOptions, "norootdir") ? CString(FIL_FORBIDDEN_ROOT) : filGetSystemPath(strCandidate);
  paths.fsp_strBinarySoftPath = strProgramDir;
  paths.fsp_strBinarySoftPath.RemovePrefix(strCandidate);

  conLog(strTranslate("VODOFileSystem.BinaryName=Binary name: %1\n"), paths.fsp_strBinaryName);
  conLog(strTranslate("VODOFileSystem.BinarySoftPath=Binary soft path: %1\n"), paths.fsp_strBinarySoftPath);
  conLog(strTranslate("VODOFileSystem.BinaryHardPath=Binary hard path: %1\n"), paths.fsp_strBinaryHardPath);
  conLog(strTranslate("VODOFileSystem.ApplicationDirectory=Application directory: %1\n"), paths.fsp_strRoot);
}

void AddGroupFiles(const char *strOptions) {
  if (HasOption(strOptions, "attachedzip")) zipAddGroupFile(filGetApplicationPath());
  if (HasOption(strOptions, "nozips")) return;
  const CStaticStackArray<CString> astrFiles = filFindFiles("", "*.gro");
  for (const CString &strFile : astrFiles) {
    if (strHasSuffix(strFile, ".gro")) zipAddGroupFile(strFile);
  }
}

// The console opens log files by engine path; their folders are made on the way. The platform's own reports
// (the code guard's, beside the program) name host paths, which no engine path starts like: those are taken
// as they are, also when relative engine paths do not reach the disk.
CString ConsolePathHook(const CString &strPath) {
  if (strPath.GetChar(0) == '/') {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(strPath.ConstData()).parent_path(), ec);
    return strPath;
  }
  const CString strSystem = filGetSystemPath(strPath);
  if (!filIsHostPath(strSystem)) throw CFileException(filGetNotOnDiskText(strSystem), strPath);
  filCreateDirectory(strFileDir(strPath));
  return filGetSystemPath(strPath);
}

CString ShellPathHook(const char *strPath) { return filGetSystemPath(strPath); }

} // namespace

void filInstallHooks() {
  conSetPathHook(&ConsolePathHook);
  conSetOpenHook(&filOpenLogFile);
  sysSetShellPathHook(&ShellPathHook);
  timSetFrameCallbackHook(&sysAddPerFrameCallback);
}

void filStartup(const CString &strProgramPath, const char *strOptions) {
  // The program's file is asked of the platform again; the path passed is only what the core main saw.
  (void)strProgramPath;
  const Time tmStart = timGetTime();
  FindRootAndBinaryPaths(strOptions);
  filInstallHooks();
  conLog(strTranslate("VODOStream.LoadingGroupFiles=Loading group files...\n"));
  AddGroupFiles(strOptions);
  zipBuildArchiveIndex();
  filLoadReplaceHistory();
  const Time tmElapsed = timGetTime() - tmStart;
  conLog(strTranslate("VODOStream.Init=Stream initialization: %1 sec.\n"), FLOAT(tmElapsed.GetSeconds()));
}

CString filGetRootDirectory() { return Paths().fsp_strRoot; }

void filSetRootDirectory(const CString &strRoot) { Paths().fsp_strRoot = strRoot; }

CString filGetBinaryHardPath() { return Paths().fsp_strBinaryHardPath; }

CString filGetBinarySoftPath() { return Paths().fsp_strBinarySoftPath; }

CString filGetBinaryName() { return Paths().fsp_strBinaryName; }

CString filGetApplicationPath() {
  const CFileSystemPaths &paths = Paths();
  return filGetEnginePath(paths.fsp_strBinaryHardPath + paths.fsp_strBinaryName);
}

CString filGetSystemPath(const CString &strEnginePath) { return SystemPath(strEnginePath, true); }

CString filGetSystemPathAsSpelled(const CString &strEnginePath) { return SystemPath(strEnginePath, false); }

CString filGetEnginePath(const CString &strSystemPath) {
  CString strPath = WithSlashes(strSystemPath);
  // Host paths are case-sensitive, so the root must match exactly.
  if (strHasPrefixCase(strPath, Paths().fsp_strRoot)) {
    strPath.Delete(0, Paths().fsp_strRoot.Length());
    return strPath;
  }
  return "$" + sysHostPathToDrivePath(strPath);
}

BOOL filIsHostPath(const CString &strSystemPath) {
  return strSystemPath.GetChar(0) != '<' && !IsDriveShaped(strSystemPath);
}

CString filGetNotOnDiskText(const CString &strSystemPath) {
  if (strSystemPath.GetChar(0) == '<') {
    return strTranslate("VODOFileSystem.NoRootDirectory=Relative paths do not reach the disk without a root directory.");
  }
  return strTranslate("VODOFileSystem.NoDrive=The path lies on no known drive.");
}

CString filStripTrailingSlash(const CString &strSystemPath) {
  CString str = strSystemPath;
  if (str.Length() > 1 && strHasSuffix(str, "/")) str.TrimRight(1);
  return str;
}

BOOL filIsDriveRoot(const CString &strSystemPath) {
  const CString strShaped = strSystemPath.GetChar(0) == '/' ? sysHostPathToDrivePath(strSystemPath) : strSystemPath;
  return strShaped.Length() == 3 && IsDriveShaped(strShaped);
}

CString filGetParentDir(const CString &strPath) {
  const CString strSystem = filGetSystemPath(strPath);
  if (filIsDriveRoot(strSystem)) return "$/";
  if (!strHasSuffix(strSystem, "/")) return strFileDir(strPath);
  const CString strDir = filStripTrailingSlash(strSystem);
  const INDEX iSlash = strFindCharReverse(strDir, '/');
  if (iSlash < 0) return strPath;
  return filGetEnginePath(strLeft(strDir, iSlash + 1));
}
