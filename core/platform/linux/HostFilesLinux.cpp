#include "core/platform/HostFiles.h"

#include "core/base/TextPrimitives.h"
#include "core/platform/FaultHook.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>

namespace {

thread_local std::string t_strLastError;

BOOL Fail(int iError) {
  char achBuffer[256];
  // The GNU strerror_r returns the text, which need not be in the buffer.
  t_strLastError = strerror_r(iError, achBuffer, sizeof(achBuffer));
  return FALSE;
}

// The Win32 file time of a Unix time.
UQUAD ToFileTime(const timespec &ts) {
  const UQUAD uqEpoch = 116444736000000000ULL; // 1970-01-01 in 100-ns ticks since 1601-01-01
  return uqEpoch + UQUAD(ts.tv_sec) * 10000000ULL + UQUAD(ts.tv_nsec) / 100ULL;
}

ULONG AttributesOf(const struct stat &st) {
  ULONG ulAttributes = 0;
  if (S_ISDIR(st.st_mode)) ulAttributes |= SFA_DIRECTORY;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ulAttributes |= SFA_READONLY;
  return ulAttributes;
}

// The attributes of a name (lstat) and, for a link, of what it leads to.
bool ReadAttributes(const std::string &strPath, ULONG &ulAttributes, struct stat &stTarget) {
  struct stat st;
  if (lstat(strPath.c_str(), &st) != 0) return false;
  if (!S_ISLNK(st.st_mode)) {
    ulAttributes = AttributesOf(st);
    stTarget = st;
    return true;
  }
  ulAttributes = SFA_LINK;
  if (stat(strPath.c_str(), &stTarget) == 0) {
    ulAttributes |= AttributesOf(stTarget);
  } else {
    stTarget = st;
  }
  return true;
}

bool Exists(const std::string &strPath) {
  struct stat st;
  return lstat(strPath.c_str(), &st) == 0;
}

bool WriteAll(int fd, const char *pchData, size_t ctBytes) {
  size_t iDone = 0;
  while (iDone < ctBytes) {
    const ssize_t ct = write(fd, pchData + iDone, ctBytes - iDone);
    if (ct < 0 && errno == EINTR) continue;
    if (ct <= 0) return false;
    iDone += size_t(ct);
  }
  return true;
}

// Copies a regular file to a new file with the same permissions; the target must not exist. On failure the
// target is removed again and errno tells why.
bool CopyFile(const std::string &strFrom, const std::string &strTo) {
  const int fdIn = open(strFrom.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fdIn < 0) return false;
  struct stat st;
  const bool bStat = fstat(fdIn, &st) == 0;
  if (!bStat || !S_ISREG(st.st_mode)) {
    // Only a regular file is copied; a folder cannot move to another volume.
    const int iError = bStat ? EXDEV : errno;
    close(fdIn);
    errno = iError;
    return false;
  }
  const int fdOut = open(strTo.c_str(), O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777);
  if (fdOut < 0) {
    const int iError = errno;
    close(fdIn);
    errno = iError;
    return false;
  }
  char achBuffer[65536];
  bool bOK = true;
  for (;;) {
    const ssize_t ct = read(fdIn, achBuffer, sizeof(achBuffer));
    if (ct < 0 && errno == EINTR) continue;
    if (ct < 0) bOK = false;
    if (ct <= 0) break;
    if (!WriteAll(fdOut, achBuffer, size_t(ct))) {
      bOK = false;
      break;
    }
  }
  const int iError = errno;
  close(fdIn);
  if (close(fdOut) != 0) bOK = false;
  if (!bOK) {
    unlink(strTo.c_str());
    errno = iError != 0 ? iError : EIO;
  }
  return bOK;
}

// Renames without ever replacing what is at the target: where the host can, the test and the rename are one
// step, so a file that appears at the target meanwhile is not lost. On failure errno says why.
bool RenameNoReplace(const char *strFrom, const char *strTo) {
  if (renameat2(AT_FDCWD, strFrom, AT_FDCWD, strTo, RENAME_NOREPLACE) == 0) return true;
  // File systems without the flag: the test made before is all there is.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (Exists(strTo)) {
    errno = EEXIST;
    return false;
  }
  return rename(strFrom, strTo) == 0;
}

// Flushes a folder's entries, so that a rename into it outlives a crash of the machine. Failures are ignored:
// the rename itself has happened.
void SyncFolderOf(const std::string &strPath) {
  const size_t iSlash = strPath.find_last_of('/');
  const std::string strFolder = iSlash == std::string::npos ? std::string(".") : strPath.substr(0, iSlash + 1);
  const int fd = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string LowerAZ(const char *str) {
  std::string strLower(str);
  for (char &ch : strLower) {
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  }
  return strLower;
}

// A folder's names by their A-Z lower-case form, each the first in byte order of the names that share it.
struct CFolderListing {
  timespec fl_tsModified{};
  std::unordered_map<std::string, std::string> fl_mapNames;
};

// Looking up a missing name (a file looked for beside every item of a large folder) would read the whole
// folder each time. A listing is kept while the folder's modification time stays and lay at least two seconds
// before the listing was read: a change made within the same tick of that time could not be told from it, so
// such a listing is read again at every lookup. Bounded; loader threads look up names too.
constexpr size_t MAX_CACHED_FOLDERS = 256;
constexpr time_t LISTING_SETTLE_SECONDS = 2;

std::mutex &ListingLock() {
  static std::mutex s_mx;
  return s_mx;
}
std::unordered_map<std::string, CFolderListing> &Listings() {
  static std::unordered_map<std::string, CFolderListing> s_map;
  return s_map;
}

bool ReadListing(const std::string &strFolder, CFolderListing &fl) {
  DIR *pDir = opendir(strFolder.c_str());
  if (pDir == nullptr) return false;
  while (const dirent *pEntry = readdir(pDir)) {
    auto [it, bNew] = fl.fl_mapNames.emplace(LowerAZ(pEntry->d_name), pEntry->d_name);
    if (!bNew && std::strcmp(pEntry->d_name, it->second.c_str()) < 0) it->second = pEntry->d_name;
  }
  closedir(pDir);
  return true;
}

// Whether a name equals a key that is in A-Z lower case already, ignoring the case of A-Z.
bool EqualsLowerAZ(const char *strName, const std::string &strKey) {
  size_t i = 0;
  for (; strName[i] != 0; i++) {
    char ch = strName[i];
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    if (i >= strKey.size() || ch != strKey[i]) return false;
  }
  return i == strKey.size();
}

// A folder that changes while it is looked in (a folder being filled) is not kept: its listing is searched as
// it is read, without making a table of its names for one lookup.
bool ScanForNameNoCase(const std::string &strFolder, const std::string &strKey, std::string &strFound) {
  DIR *pDir = opendir(strFolder.c_str());
  if (pDir == nullptr) return false;
  bool bFound = false;
  while (const dirent *pEntry = readdir(pDir)) {
    if (!EqualsLowerAZ(pEntry->d_name, strKey)) continue;
    if (!bFound || std::strcmp(pEntry->d_name, strFound.c_str()) < 0) strFound = pEntry->d_name;
    bFound = true;
  }
  closedir(pDir);
  return bFound;
}

// The entry of a folder whose name equals strName ignoring the case of A-Z; the first in byte order.
bool FindNameNoCase(const std::string &strFolderGiven, const std::string &strName, std::string &strFound) {
  const std::string strFolder = strFolderGiven.empty() ? std::string(".") : strFolderGiven;
  struct stat st;
  if (stat(strFolder.c_str(), &st) != 0) return false;
  const std::string strKey = LowerAZ(strName.c_str());
  std::lock_guard<std::mutex> lg(ListingLock());
  std::unordered_map<std::string, CFolderListing> &mapListings = Listings();
  auto it = mapListings.find(strFolder);
  const bool bCurrent = it != mapListings.end() && it->second.fl_tsModified.tv_sec == st.st_mtim.tv_sec &&
                        it->second.fl_tsModified.tv_nsec == st.st_mtim.tv_nsec;
  CFolderListing flRead;
  const CFolderListing *pfl = bCurrent ? &it->second : &flRead;
  if (!bCurrent) {
    if (it != mapListings.end()) mapListings.erase(it);
    if (time(nullptr) - st.st_mtim.tv_sec < LISTING_SETTLE_SECONDS) return ScanForNameNoCase(strFolder, strKey, strFound);
    flRead.fl_tsModified = st.st_mtim;
    if (!ReadListing(strFolder, flRead)) return false;
    if (time(nullptr) - st.st_mtim.tv_sec >= LISTING_SETTLE_SECONDS) {
      if (mapListings.size() >= MAX_CACHED_FOLDERS) mapListings.clear();
      pfl = &mapListings.emplace(strFolder, std::move(flRead)).first->second;
    }
  }
  const auto itName = pfl->fl_mapNames.find(strKey);
  if (itName == pfl->fl_mapNames.end()) return false;
  strFound = itName->second;
  return true;
}

// Whether the permission bits alone show that this process may read a file. A "no" is not final (another
// group of the process, privileges): the caller then asks by opening. Both group and other must allow it for
// someone else's file, since which of the two applies depends on groups not looked at here.
bool ReadableByPermissions(const struct stat &st) {
  static const uid_t s_uid = geteuid();
  static const gid_t s_gid = getegid();
  if (st.st_uid == s_uid) return (st.st_mode & S_IRUSR) != 0;
  if (st.st_gid == s_gid && (st.st_mode & S_IRGRP) != 0) return true;
  return (st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IROTH) != 0;
}

// The status of a file that can be opened for reading, as the size and time queries read it: one stat where
// the permission bits settle it, else an open that never blocks (a pipe without a writer would wait forever).
// On failure errno says why.
bool StatReadableFile(const char *strPath, struct stat &st) {
  if (stat(strPath, &st) != 0) return false;
  if (ReadableByPermissions(st)) return true;
  const int fd = open(strPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

} // namespace

BOOL sysGetFileAttributes(const CString &strPath, ULONG &ulAttributes) {
  struct stat st;
  if (!ReadAttributes(strPath.ConstData(), ulAttributes, st)) return Fail(errno);
  return TRUE;
}

BOOL sysCreateDirectory(const CString &strPath) {
  if (const int iFault = sysCheckFault(FOP_MKDIR, strPath)) return Fail(iFault);
  if (mkdir(strPath, 0777) != 0) return Fail(errno);
  return TRUE;
}

BOOL sysDeleteFile(const CString &strPath) {
  struct stat st;
  if (lstat(strPath, &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (const int iFault = sysCheckFault(FOP_DELETE, strPath)) return Fail(iFault);
  if (unlink(strPath) != 0) return Fail(errno);
  return TRUE;
}

BOOL sysRemoveDirectory(const CString &strPath) {
  struct stat st;
  if (lstat(strPath, &st) != 0) return Fail(errno);
  // rmdir of "link/" would act on the folder the link leads to.
  if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
  if (const int iFault = sysCheckFault(FOP_DELETE, strPath)) return Fail(iFault);
  if (rmdir(strPath) != 0) return Fail(errno);
  return TRUE;
}

BOOL sysMoveFile(const CString &strFrom, const CString &strTo) {
  if (!Exists(strFrom.ConstData())) return Fail(errno);
  if (Exists(strTo.ConstData())) return Fail(EEXIST);
  if (const int iFault = sysCheckFault(FOP_RENAME, strFrom)) return Fail(iFault);
  if (RenameNoReplace(strFrom.ConstData(), strTo.ConstData())) return TRUE;
  if (errno != EXDEV) return Fail(errno);
  if (!CopyFile(strFrom.ConstData(), strTo.ConstData())) return Fail(errno);
  if (unlink(strFrom) != 0) {
    const int iError = errno;
    unlink(strTo);
    return Fail(iError);
  }
  return TRUE;
}

BOOL sysReplaceFile(const CString &strFrom, const CString &strTo) {
  struct stat st;
  if (lstat(strFrom, &st) != 0) return Fail(errno);
  // A folder in the target's place is never replaced by a file.
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (const int iFault = sysCheckFault(FOP_RENAME, strFrom)) return Fail(iFault);
  if (rename(strFrom, strTo) != 0) return Fail(errno);
  SyncFolderOf(strTo.ConstData());
  return TRUE;
}

BOOL sysLinkFile(const CString &strFrom, const CString &strTo) {
  if (const int iFault = sysCheckFault(FOP_LINK, strFrom)) return Fail(iFault);
  // Without AT_SYMLINK_FOLLOW a symbolic link gets the second name itself, as a rename would move it.
  if (linkat(AT_FDCWD, strFrom, AT_FDCWD, strTo, 0) != 0) return Fail(errno);
  SyncFolderOf(strTo.ConstData());
  return TRUE;
}

BOOL sysSyncFile(const CString &strPath) {
  if (const int iFault = sysCheckFault(FOP_SYNC, strPath)) return Fail(iFault);
  // The bytes of a file are flushed through any descriptor of it; reading is all this one needs.
  const int fd = open(strPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  if (fsync(fd) != 0) {
    const int iError = errno;
    close(fd);
    return Fail(iError);
  }
  close(fd);
  return TRUE;
}

BOOL sysCopyRunPermission(const CString &strFrom, const CString &strTo) {
  struct stat stFrom, stTo;
  if (stat(strFrom, &stFrom) != 0 || stat(strTo, &stTo) != 0) return Fail(errno);
  const mode_t modeRun = S_IXUSR | S_IXGRP | S_IXOTH;
  const mode_t mode = (stTo.st_mode & 07777 & ~modeRun) | (stFrom.st_mode & modeRun);
  if (mode != (stTo.st_mode & 07777) && chmod(strTo, mode) != 0) return Fail(errno);
  return TRUE;
}

BOOL sysCopyFile(const CString &strFrom, const CString &strTo) {
  if (!CopyFile(strFrom.ConstData(), strTo.ConstData())) return Fail(errno);
  return TRUE;
}

namespace {

// Lists a folder. With bAll, every entry's attributes and identity are read; otherwise only the kind the
// listing reports is kept for plain files, and folders, links and unknown kinds are asked for what they are.
BOOL ListDirectory(const CString &strPath, CStaticStackArray<CHostDirEntry> &aEntries, bool bAll) {
  std::string strFolder = strPath.IsEmpty() ? std::string(".") : std::string(strPath.ConstData());
  if (const int iFault = sysCheckFault(FOP_LIST, strFolder.c_str())) return Fail(iFault);
  DIR *pDir = opendir(strFolder.c_str());
  if (pDir == nullptr) return Fail(errno);
  if (strFolder.back() != '/') strFolder += '/';
  while (const dirent *pEntry = readdir(pDir)) {
    if (std::strcmp(pEntry->d_name, ".") == 0 || std::strcmp(pEntry->d_name, "..") == 0) continue;
    CHostDirEntry hde;
    hde.hde_strName = pEntry->d_name;
    if (bAll || pEntry->d_type != DT_REG) {
      struct stat st;
      ULONG ulAttributes = 0;
      // An entry that vanished since readdir is left out.
      if (!ReadAttributes(strFolder + pEntry->d_name, ulAttributes, st)) continue;
      hde.hde_ulAttributes = bAll ? ulAttributes : ulAttributes & (SFA_DIRECTORY | SFA_LINK);
      // Folders keep their identity for walks that must not go round a loop.
      if (bAll || (ulAttributes & SFA_DIRECTORY)) {
        hde.hde_uqDevice = UQUAD(st.st_dev);
        hde.hde_uqNode = UQUAD(st.st_ino);
      }
    }
    // A folder of many thousand entries: the list grows by its own size, so that listing stays linear.
    if (aEntries.Count() == aEntries.ssa_ctAllocated) {
      aEntries.ssa_ctGrowStep = std::max(aEntries.ssa_ctGrowStep, aEntries.Count());
    }
    aEntries.Push(hde);
  }
  closedir(pDir);
  return TRUE;
}

} // namespace

BOOL sysListDirectory(const CString &strPath, CStaticStackArray<CHostDirEntry> &aEntries) {
  return ListDirectory(strPath, aEntries, true);
}

BOOL sysListDirectoryKinds(const CString &strPath, CStaticStackArray<CHostDirEntry> &aEntries) {
  return ListDirectory(strPath, aEntries, false);
}

BOOL sysGetDiskFreeSpace(const CString &strPath, SQUAD &sqFree) {
  struct statvfs sv;
  if (statvfs(strPath, &sv) != 0) return Fail(errno);
  sqFree = SQUAD(UQUAD(sv.f_bavail) * UQUAD(sv.f_frsize));
  // A test may make the volume look smaller than it is, never larger.
  SQUAD sqCap = 0;
  if (sysCheckFreeSpaceFault(strPath, sqCap) && sqCap < sqFree) sqFree = sqCap;
  return TRUE;
}

BOOL sysGetFileFacts(const CString &strPath, CHostFileFacts &hff) {
  struct stat st;
  if (!StatReadableFile(strPath, st)) return Fail(errno);
  hff.hff_ulAttributes = AttributesOf(st);
  hff.hff_sqSize = SQUAD(st.st_size);
  hff.hff_uqWriteTime = ToFileTime(st.st_mtim);
  return TRUE;
}

BOOL sysGetFileSize(const CString &strPath, SQUAD &sqSize) {
  CHostFileFacts hff;
  if (!sysGetFileFacts(strPath, hff)) return FALSE;
  if (hff.hff_ulAttributes & SFA_DIRECTORY) return Fail(EISDIR);
  sqSize = hff.hff_sqSize;
  return TRUE;
}

BOOL sysGetFileWriteTime(const CString &strPath, UQUAD &uqFileTime) {
  CHostFileFacts hff;
  if (!sysGetFileFacts(strPath, hff)) return FALSE;
  uqFileTime = hff.hff_uqWriteTime;
  return TRUE;
}

CString sysResolvePathCase(const CString &strPath) {
  const std::string strGiven = strPath.ConstData();
  if (strGiven.empty() || Exists(strGiven)) return strPath;
  const bool bTrailingSlash = strGiven.back() == '/';
  std::string strResult = strGiven[0] == '/' ? "/" : "";
  size_t iStart = strGiven[0] == '/' ? 1 : 0;
  while (iStart < strGiven.size()) {
    size_t iEnd = strGiven.find('/', iStart);
    if (iEnd == std::string::npos) iEnd = strGiven.size();
    const std::string strComponent = strGiven.substr(iStart, iEnd - iStart);
    iStart = iEnd + 1;
    if (strComponent.empty()) continue;
    std::string strFound;
    if (Exists(strResult + strComponent)) {
      strFound = strComponent;
    } else if (!FindNameNoCase(strResult, strComponent, strFound)) {
      // Nothing of that name: the rest stays as given.
      strResult += strComponent;
      if (iEnd < strGiven.size()) strResult += strGiven.substr(iEnd);
      return CString(strResult.c_str());
    }
    strResult += strFound;
    if (iEnd < strGiven.size()) strResult += '/';
  }
  if (bTrailingSlash && (strResult.empty() || strResult.back() != '/')) strResult += '/';
  return CString(strResult.c_str());
}

CString sysGetLastFileError() { return CString(t_strLastError.c_str()); }

void sysSetLastFileError(int iHostError) {
  if (iHostError == 0) {
    t_strLastError.clear();
    return;
  }
  Fail(iHostError);
}

BOOL sysGetRealPath(const CString &strPath, CString &strReal) {
  char *pchReal = realpath(strPath, nullptr);
  if (pchReal == nullptr) return Fail(errno);
  strReal = pchReal;
  free(pchReal);
  return TRUE;
}

SLONG sysLockFile(const CString &strPath, BOOL &bHeldElsewhere) {
  bHeldElsewhere = FALSE;
  // A holder deletes the file before it lets go: a lock taken on a file that is no longer under its name
  // locks nothing that others see, so the name is opened again. Each round needs a holder to come and go.
  constexpr INDEX MAX_ROUNDS = 100;
  for (INDEX iRound = 0; iRound < MAX_ROUNDS; iRound++) {
    const int fd = open(strPath, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      Fail(errno);
      return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int iError = errno;
      close(fd);
      if (iError == EINTR) continue;
      if (iError == EWOULDBLOCK) bHeldElsewhere = TRUE;
      Fail(iError);
      return -1;
    }
    struct stat stOpen, stNamed;
    if (fstat(fd, &stOpen) == 0 && lstat(strPath, &stNamed) == 0 && stOpen.st_dev == stNamed.st_dev &&
        stOpen.st_ino == stNamed.st_ino) {
      return SLONG(fd);
    }
    close(fd);
  }
  Fail(EAGAIN);
  return -1;
}

void sysUnlockFile(SLONG slHandle, const CString &strPath, BOOL bDelete) {
  if (slHandle < 0) return;
  if (bDelete && !strPath.IsEmpty()) unlink(strPath);
  close(int(slHandle));
}
