// Questions about files (existence, attributes, size, time, free space), directory listings that merge the disk
// with the archives, and numbered file names.

#include "core/io/FileSystem.h"

#include "core/base/Console.h"
#include "core/base/Date.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystemInternal.h"
#include "core/io/ZipArchive.h"
#include "core/platform/DriveTable.h"
#include "core/platform/HostFiles.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

namespace {

// The extension ".module", without case; asked of every file looked for, so without a copy of the name.
bool IsModuleName(const CString &strName) { return strHasSuffix(strName.ConstData(), ".module"); }

// A question to the host about an engine path on the disk: asked of the path as spelled first, which names the
// file whenever it exists under that spelling, and only then of the path with its case resolved (the dearer
// part, a question per component). False when the path names nothing on the disk or the host says no.
template <class FAsk> bool AskDisk(const CString &strName, FAsk fAsk) {
  const CString strSpelled = filGetSystemPathAsSpelled(strName);
  if (!filIsHostPath(strSpelled)) return false;
  if (fAsk(strSpelled)) return true;
  const CString strResolved = sysResolvePathCase(strSpelled);
  // Compared with case: the resolved path differs from the spelled one by case alone.
  return strCompare(strResolved, strSpelled) != 0 && fAsk(strResolved);
}

// The attributes of an engine path on the disk; false when it names nothing there.
bool GetDiskAttributes(const CString &strName, ULONG &ulAttributes) {
  return AskDisk(strName, [&](const CString &strSystem) {
    return sysGetFileAttributes(filStripTrailingSlash(strSystem), ulAttributes) != FALSE;
  });
}

bool GetDiskSize(const CString &strName, SQUAD &sqSize) {
  return AskDisk(strName, [&](const CString &strSystem) { return sysGetFileSize(strSystem, sqSize) != FALSE; });
}

bool GetArchiveSize(const CString &strName, SQUAD &sqSize) {
  const INDEX iEntry = zipFindEntry(strName);
  if (iEntry < 0) return false;
  sqSize = zipGetEntrySize(iEntry);
  return true;
}

bool GetDiskTime(const CString &strName, Time &tm) {
  UQUAD uqFileTime = 0;
  if (!AskDisk(strName, [&](const CString &strSystem) { return sysGetFileWriteTime(strSystem, uqFileTime) != FALSE; })) {
    return false;
  }
  tm = timFileTimeToTime(uqFileTime);
  return true;
}

bool GetArchiveTime(const CString &strName, Time &tm) {
  const INDEX iEntry = zipFindEntry(strName);
  if (iEntry < 0) return false;
  tm = timFromDosDateTime(zipGetEntryDateTime(iEntry));
  return true;
}

bool IsDriveList(const CString &strDir) {
  CString str = strDir;
  str.ReplaceAllCase("\\", "/");
  return str == "$/" || str == "$";
}

CStaticStackArray<CString> ListDrives() {
  CStaticStackArray<CString> astrDrives;
  for (char ch = 'A'; ch <= 'Z'; ch++) {
    if (sysGetDriveType(ch) == 3) astrDrives.Push(strPrintF("$%1:/", ch));
  }
  return astrDrives;
}

// An identity of a listed folder, so that a recursive walk does not run around a cycle of symbolic links.
using FolderIdentity = std::pair<UQUAD, UQUAD>;

struct CListedEntry {
  CString le_strPath; // the engine path; a directory ends with "/"
  FolderIdentity le_id;
};

// The disk entries of a directory (the listing's steps on the disk) whose engine paths match the pattern,
// then for "Bin/" the modules.
// Before a push: a list of many thousand entries grows by its own size rather than by its fixed step, so that
// listing a big folder stays linear.
template <class T> void GrowWith(CStaticStackArray<T> &a) {
  if (a.Count() == a.ssa_ctAllocated) a.ssa_ctGrowStep = std::max(a.ssa_ctGrowStep, a.Count());
}

// FALSE when the folder could not be read (nothing of it is listed then); a folder that is not on the disk
// is not a failure of its own.
bool ListDisk(const CString &strDir, const CString &strPattern, CStaticStackArray<CListedEntry> &aleOut) {
  CString strSystem = filGetSystemPath(strDir);
  if (!strSystem.IsEmpty() && !strHasSuffix(strSystem, "/")) strSystem += "/";
  const CString strEngineDir = strSystem.GetChar(0) == '<' ? strDir : filGetEnginePath(strSystem);

  // Kinds only: a listing tells files from folders, and the identities of folders guard the recursive walk.
  CStaticStackArray<CHostDirEntry> ahde;
  const bool bListed = !filIsHostPath(strSystem) || sysListDirectoryKinds(strSystem, ahde);
  for (const CHostDirEntry &hde : ahde) {
    // Windows never lists a name that ends with a dot.
    if (strHasSuffix(hde.hde_strName, ".")) continue;
    CListedEntry le;
    le.le_strPath = strEngineDir + hde.hde_strName;
    if (hde.hde_ulAttributes & SFA_DIRECTORY) le.le_strPath += "/";
    le.le_id = {hde.hde_uqDevice, hde.hde_uqNode};
    if (!strMatchesWildcard(le.le_strPath, strPattern)) continue;
    GrowWith(aleOut);
    aleOut.Push(le);
  }

  if (!strDir.EqualsNoCase("Bin/")) return bListed;
  CStaticStackArray<CHostDirEntry> ahdeModules;
  const CString strBinary = filGetSystemPath(filGetBinarySoftPath());
  if (filIsHostPath(strBinary)) sysListDirectory(strBinary, ahdeModules);
  for (const CHostDirEntry &hde : ahdeModules) {
    if ((hde.hde_ulAttributes & SFA_DIRECTORY) || !strMatchesWildcard(hde.hde_strName, "*.so")) continue;
    CListedEntry le;
    le.le_strPath = "Bin/" + strFileName(hde.hde_strName) + ".module";
    aleOut.Push(le);
  }
  return bListed;
}

bool ContainsNoCase(const CStaticStackArray<CString> &astr, const CString &str) {
  for (const CString &strIn : astr) {
    if (strCompareNoCase(strIn, str) == 0) return true;
  }
  return false;
}

// Removes every archive name that the disk list holds; the last name takes a removed name's place.
void RemoveNamesOnDisk(CStaticStackArray<CString> &astrArchive, const CStaticStackArray<CString> &astrDisk) {
  for (INDEX i = 0; i < astrArchive.Count();) {
    if (!ContainsNoCase(astrDisk, astrArchive[i])) {
      i++;
      continue;
    }
    const INDEX iLast = astrArchive.Count() - 1;
    if (i != iLast) astrArchive[i] = astrArchive[iLast];
    astrArchive.Delete(iLast);
  }
}

void WalkDisk(const CString &strDir, const CString &strPattern, CStaticStackArray<CString> &astrOut,
              std::set<FolderIdentity> &setAncestors) {
  CStaticStackArray<CListedEntry> ale;
  ListDisk(strDir, "*", ale);
  for (const CListedEntry &le : ale) {
    if (!strHasSuffix(le.le_strPath, "/")) {
      if (strMatchesWildcard(strFileNameWithExt(le.le_strPath), strPattern)) astrOut.Push(le.le_strPath);
      continue;
    }
    // A folder that is its own ancestor (through a symbolic link) is not entered again.
    if (!setAncestors.insert(le.le_id).second) continue;
    WalkDisk(le.le_strPath, strPattern, astrOut, setAncestors);
    setAncestors.erase(le.le_id);
  }
}

} // namespace

BOOL filFileExistsOnDisk(const CString &strName) {
  if (IsModuleName(strName)) return TRUE;
  ULONG ulAttributes = 0;
  return GetDiskAttributes(strName, ulAttributes);
}

BOOL filFileExistsInArchives(const CString &strName) { return zipFindEntry(strName) >= 0; }

BOOL filFileExists(const CString &strName) { return filFileExistsOnDisk(strName) || filFileExistsInArchives(strName); }

BOOL filIsDirectory(const CString &strPath) {
  ULONG ulAttributes = 0;
  if (GetDiskAttributes(strPath, ulAttributes)) return (ulAttributes & SFA_DIRECTORY) != 0;
  return zipFindEntry(strPath) >= 0 && strHasSuffix(strPath, "/");
}

BOOL filIsReadOnly(const CString &strName) {
  ULONG ulAttributes = 0;
  return GetDiskAttributes(strName, ulAttributes) && (ulAttributes & SFA_READONLY) != 0;
}

SQUAD filGetFileSize(const CString &strName) {
  SQUAD sqSize = -1;
  if (fil_bPreferZips) {
    if (GetArchiveSize(strName, sqSize) || GetDiskSize(strName, sqSize)) return sqSize;
  } else {
    if (GetDiskSize(strName, sqSize) || GetArchiveSize(strName, sqSize)) return sqSize;
  }
  return -1;
}

Time filGetFileTime_t(const CString &strName) {
  Time tm;
  if (fil_bPreferZips) {
    if (GetArchiveTime(strName, tm) || GetDiskTime(strName, tm)) return tm;
  } else {
    if (GetDiskTime(strName, tm) || GetArchiveTime(strName, tm)) return tm;
  }
  throw CFileException("(filGetFileTime_t): Could not open file.", filGetSystemPath(strName));
}

BOOL filGetDiskTime(const CString &strName, Time &tmChanged) { return GetDiskTime(strName, tmChanged); }

BOOL filGetDiskFileFacts(const CString &strName, SQUAD &sqSize, BOOL &bReadOnly, Time &tmChanged) {
  CHostFileFacts hff;
  if (!AskDisk(strName, [&](const CString &strSystem) { return sysGetFileFacts(strSystem, hff) != FALSE; })) {
    return FALSE;
  }
  if (hff.hff_ulAttributes & SFA_DIRECTORY) return FALSE;
  sqSize = hff.hff_sqSize;
  bReadOnly = (hff.hff_ulAttributes & SFA_READONLY) != 0;
  tmChanged = timFileTimeToTime(hff.hff_uqWriteTime);
  return TRUE;
}

SQUAD filGetDiskFreeSpace(const CString &strPath) {
  CString strExisting = strPath;
  for (INDEX i = 0; i < 100 && !filFileExists(strExisting); i++) {
    strExisting = filGetParentDir(strExisting);
  }
  if (strExisting == "$/") return 0;
  const CString strSystem = filGetSystemPath(strExisting);
  if (!filIsHostPath(strSystem)) {
    conTrace("filGetDiskFreeSpace (%1): %2\n", strPath, filGetNotOnDiskText(strSystem));
    return 0;
  }
  SQUAD sqFree = 0;
  if (!sysGetDiskFreeSpace(strSystem.IsEmpty() ? CString(".") : strSystem, sqFree)) {
    conTrace("filGetDiskFreeSpace (%1): %2\n", strPath, sysGetLastFileError());
    return 0;
  }
  return sqFree;
}

BOOL filTryFindFiles(const CString &strDir, const CString &strPattern, CStaticStackArray<CString> &astrResult) {
  astrResult.Clear();
  if (IsDriveList(strDir)) {
    astrResult = ListDrives();
    return TRUE;
  }

  CStaticStackArray<CListedEntry> ale;
  const bool bListed = ListDisk(strDir, strPattern, ale);
  astrResult.Resize(ale.Count());
  for (const CListedEntry &le : ale) astrResult.Push(le.le_strPath);

  CStaticStackArray<CString> astrArchive = zipListDirectories(strDir, strPattern);
  if (zipGetEntryCount() > 0) {
    const CStaticStackArray<CString> astrFiles = zipListFiles(strDir, strPattern);
    for (const CString &str : astrFiles) astrArchive.Push(str);
  }
  RemoveNamesOnDisk(astrArchive, astrResult);
  for (const CString &str : astrArchive) astrResult.Push(str);
  return bListed;
}

CStaticStackArray<CString> filFindFiles(const CString &strDir, const CString &strPattern) {
  CStaticStackArray<CString> astrResult;
  filTryFindFiles(strDir, strPattern, astrResult);
  return astrResult;
}

void filGetDrives(CStaticStackArray<CString> &astrDrives) {
  astrDrives = ListDrives();
}

void filFindFilesRecursive(const CString &strDir, const CString &strPattern, CStaticStackArray<CString> &astrOut) {
  std::set<FolderIdentity> setAncestors;
  WalkDisk(strDir, strPattern, astrOut, setAncestors);

  CStaticStackArray<CString> astrArchive;
  const INDEX iDir = zipFindEntry(strDir);
  if (iDir >= 0) {
    const INDEX ctEntries = zipGetEntryCount();
    for (INDEX i = iDir + 1; i < ctEntries; i++) {
      const CString strName = zipGetEntryName(i);
      if (!strHasPrefix(strName, strDir)) break;
      if (strMatchesWildcard(strName, strPattern)) astrArchive.Push(strName);
    }
  }
  RemoveNamesOnDisk(astrArchive, astrOut);
  for (const CString &str : astrArchive) astrOut.Push(str);
}

CString filGetFreeNumberedFileName(const CString &strBase, INDEX ctDigits) {
  const CString strDir = strFileDir(strBase);
  const CString strName = strFileName(strBase);
  const CString strExt = strFileExt(strBase);
  INDEX ctTrailingDigits = 0;
  while (ctTrailingDigits < strName.Length() && strIsDigit(strName.GetChar(strName.Length() - 1 - ctTrailingDigits))) {
    ctTrailingDigits++;
  }
  if (ctTrailingDigits < ctDigits || ctDigits < 0) {
    errThrowF("Inappropriate base file name provided (too few digits).");
  }
  const CString strStem = strLeft(strName, strName.Length() - ctTrailingDigits);
  for (INDEX k = 0;; k++) {
    CString strDigits = strFromIndex(k);
    if (strDigits.Length() > ctDigits) break;
    strDigits.Prepend(CString(ctDigits - strDigits.Length(), '0'));
    const CString strCandidate = strDir + strStem + strDigits + strExt;
    if (!filFileExistsOnDisk(strCandidate)) return strCandidate;
  }
  errThrowF("Too many files for the given number of digits.");
}
