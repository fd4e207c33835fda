#include "core/platform/HostFiles.h"

#include "core/base/TextPrimitives.h"
#include "core/platform/FaultHook.h"
#include "core/platform/linux/FolderTablesLinux.h"
#include "core/platform/linux/GuardedFoldersLinux.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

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

// Takes the lock of a file that was just made under its name (fdMade), through a handle of its own that only
// reads: a file open for writing cannot be run. Another holder may have found the new file unlocked and taken
// its lock to delete it; then the name is not the caller's (EEXIST). The lock's descriptor, or -1.
int LockNewFile(const CAt &at, int fdMade) {
  struct stat stMade, stOpen, stNamed;
  const int fdLock = hostOpenAt(at, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fdLock < 0) {
    const int iError = errno;
    // Out of descriptors, say: the file is still the caller's, and goes.
    if (iError != ENOENT && fstat(fdMade, &stMade) == 0 &&
        fstatat(at.Fd(), at.Name(), &stNamed, AT_SYMLINK_NOFOLLOW) == 0 && stNamed.st_dev == stMade.st_dev &&
        stNamed.st_ino == stMade.st_ino) {
      unlinkat(at.Fd(), at.Name(), 0);
    }
    errno = iError == ENOENT ? EEXIST : iError;
    return -1;
  }
  bool bOurs = fstat(fdMade, &stMade) == 0 && fstat(fdLock, &stOpen) == 0 && stMade.st_dev == stOpen.st_dev &&
               stMade.st_ino == stOpen.st_ino;
  bOurs = bOurs && flock(fdLock, LOCK_EX | LOCK_NB) == 0;
  // Locked: the name must still lead to the file, or the one who deleted it let go of the lock before this.
  bOurs = bOurs && fstatat(at.Fd(), at.Name(), &stNamed, AT_SYMLINK_NOFOLLOW) == 0 &&
          stNamed.st_dev == stMade.st_dev && stNamed.st_ino == stMade.st_ino;
  if (bOurs) return fdLock;
  close(fdLock);
  errno = EEXIST;
  return -1;
}

// Copies a regular file to a new file with the same permissions; the target must not exist. On failure the
// target is removed again and errno tells why. With pfdLock, the copy's lock is taken before its first byte
// and its descriptor given there (LockNewFile).
bool CopyFile(const std::string &strFrom, const std::string &strTo, int *pfdLock = nullptr) {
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
  CAt atTo;
  const int fdOut = hostLocateChange(strTo.c_str(), atTo)
                        ? hostOpenAt(atTo, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777)
                        : -1;
  const int fdLock = fdOut >= 0 && pfdLock != nullptr ? LockNewFile(atTo, fdOut) : -1;
  if (fdOut < 0 || (pfdLock != nullptr && fdLock < 0)) {
    const int iError = errno;
    close(fdIn);
    // A new file whose lock another holder took is that holder's to delete.
    if (fdOut >= 0) close(fdOut);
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
    // A copy's writes fail as the disk streams' do when a test fills the disk.
    const int iFault = sysCheckFault(FOP_WRITE, strTo.c_str());
    if (iFault != 0) errno = iFault;
    if (iFault != 0 || !WriteAll(fdOut, achBuffer, size_t(ct))) {
      bOK = false;
      break;
    }
  }
  const int iError = errno;
  close(fdIn);
  if (close(fdOut) != 0) bOK = false;
  if (!bOK) {
    unlinkat(atTo.Fd(), atTo.Name(), 0);
    if (fdLock >= 0) close(fdLock);
    errno = iError != 0 ? iError : EIO;
  }
  if (bOK && pfdLock != nullptr) *pfdLock = fdLock;
  return bOK;
}

// Renames without ever replacing what is at the target: where the host can, the test and the rename are one
// step, so a file that appears at the target meanwhile is not lost. On failure errno says why.
bool RenameNoReplace(const CAt &atFrom, const CAt &atTo) {
  if (renameat2(atFrom.Fd(), atFrom.Name(), atTo.Fd(), atTo.Name(), RENAME_NOREPLACE) == 0) return true;
  // File systems without the flag: the test made before is all there is.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;
  if (fstatat(atTo.Fd(), atTo.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(atFrom.Fd(), atFrom.Name(), atTo.Fd(), atTo.Name()) == 0;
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
  CAt at;
  if (!hostLocateChange(strPath, at)) return Fail(errno);
  if (mkdirat(at.Fd(), at.Name(), 0777) != 0) return Fail(errno);
  sysCheckFaultDone(FOP_MKDIR, strPath);
  // In a guarded tree the folder is opened as it is made: what goes into it later goes into this folder,
  // whatever its name leads to by then.
  if (at.IsGuarded() && !hostHoldMadeFolder(strPath)) return Fail(errno);
  return TRUE;
}

BOOL sysDeleteFile(const CString &strPath) {
  CAt at;
  if (!hostLocateChange(strPath, at)) return Fail(errno);
  struct stat st;
  if (fstatat(at.Fd(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (const int iFault = sysCheckFault(FOP_DELETE, strPath)) return Fail(iFault);
  if (unlinkat(at.Fd(), at.Name(), 0) != 0) return Fail(errno);
  return TRUE;
}

BOOL sysRemoveDirectory(const CString &strPath) {
  CAt at;
  if (!hostLocateChange(strPath, at)) return Fail(errno);
  struct stat st;
  if (fstatat(at.Fd(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  // rmdir of "link/" would act on the folder the link leads to.
  if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
  if (const int iFault = sysCheckFault(FOP_DELETE, strPath)) return Fail(iFault);
  if (unlinkat(at.Fd(), at.Name(), AT_REMOVEDIR) != 0) return Fail(errno);
  hostForgetFolder(strPath);
  return TRUE;
}

BOOL sysMoveFile(const CString &strFrom, const CString &strTo) {
  CAt atFrom, atTo;
  if (!hostLocateChange(strFrom, atFrom) || !hostLocateChange(strTo, atTo)) return Fail(errno);
  struct stat st;
  if (fstatat(atFrom.Fd(), atFrom.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  const bool bFolder = S_ISDIR(st.st_mode);
  if (fstatat(atTo.Fd(), atTo.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Fail(EEXIST);
  if (const int iFault = sysCheckFault(FOP_RENAME, strFrom)) return Fail(iFault);
  if (RenameNoReplace(atFrom, atTo)) {
    if (bFolder) hostForgetFolder(strFrom);
    return TRUE;
  }
  if (errno != EXDEV) return Fail(errno);
  if (!CopyFile(strFrom.ConstData(), strTo.ConstData())) return Fail(errno);
  if (unlinkat(atFrom.Fd(), atFrom.Name(), 0) != 0) {
    const int iError = errno;
    unlinkat(atTo.Fd(), atTo.Name(), 0);
    return Fail(iError);
  }
  return TRUE;
}

BOOL sysReplaceFile(const CString &strFrom, const CString &strTo) {
  CAt atFrom, atTo;
  if (!hostLocateChange(strFrom, atFrom) || !hostLocateChange(strTo, atTo)) return Fail(errno);
  struct stat st;
  if (fstatat(atFrom.Fd(), atFrom.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  // A folder in the target's place is never replaced by a file.
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (const int iFault = sysCheckFault(FOP_RENAME, strFrom)) return Fail(iFault);
  if (renameat(atFrom.Fd(), atFrom.Name(), atTo.Fd(), atTo.Name()) != 0) return Fail(errno);
  hostSyncFolderAt(atTo, strTo);
  return TRUE;
}

BOOL sysLinkFile(const CString &strFrom, const CString &strTo) {
  if (const int iFault = sysCheckFault(FOP_LINK, strFrom)) return Fail(iFault);
  CAt atFrom, atTo;
  if (!hostLocateChange(strFrom, atFrom) || !hostLocateChange(strTo, atTo)) return Fail(errno);
  // Without AT_SYMLINK_FOLLOW a symbolic link gets the second name itself, as a rename would move it.
  if (linkat(atFrom.Fd(), atFrom.Name(), atTo.Fd(), atTo.Name(), 0) != 0) return Fail(errno);
  hostSyncFolderAt(atTo, strTo);
  return TRUE;
}

BOOL sysSyncFile(const CString &strPath) {
  if (const int iFault = sysCheckFault(FOP_SYNC, strPath)) return Fail(iFault);
  CAt at;
  if (!hostLocateChange(strPath, at)) return Fail(errno);
  // The bytes of a file are flushed through any descriptor of it; reading is all this one needs. A name that
  // leads to a pipe never waits for a writer, and below a guarded folder a link is not followed.
  const int fd = hostOpenAt(at, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (at.IsGuarded() ? O_NOFOLLOW : 0));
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
  CAt atTo;
  if (!hostLocateChange(strTo, atTo)) return Fail(errno);
  struct stat stFrom;
  if (stat(strFrom, &stFrom) != 0) return Fail(errno);
  // The mode is changed through the file opened, never its name again; below a guarded folder a link in the
  // file's place is not followed, so the mode of whatever it leads to is never changed.
  const int fd = hostOpenAt(atTo, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (atTo.IsGuarded() ? O_NOFOLLOW : 0));
  if (fd < 0) return Fail(errno);
  struct stat stTo;
  const mode_t modeRun = S_IXUSR | S_IXGRP | S_IXOTH;
  bool bDone = fstat(fd, &stTo) == 0;
  if (bDone) {
    const mode_t mode = (stTo.st_mode & 07777 & ~modeRun) | (stFrom.st_mode & modeRun);
    bDone = mode == (stTo.st_mode & 07777) || fchmod(fd, mode) == 0;
  }
  const int iError = errno;
  close(fd);
  return bDone ? TRUE : Fail(iError);
}

BOOL sysCopyFile(const CString &strFrom, const CString &strTo) {
  if (!CopyFile(strFrom.ConstData(), strTo.ConstData())) return Fail(errno);
  return TRUE;
}

SLONG sysCopyFileLocked(const CString &strFrom, const CString &strTo, BOOL &bNameTaken) {
  int fdLock = -1;
  bNameTaken = FALSE;
  if (!CopyFile(strFrom.ConstData(), strTo.ConstData(), &fdLock)) {
    bNameTaken = errno == EEXIST;
    Fail(errno);
    return -1;
  }
  return SLONG(fdLock);
}

BOOL sysDeleteFileUnlessLocked(const CString &strPath, BOOL &bHeld) {
  bHeld = FALSE;
  CAt at;
  if (!hostLocateChange(strPath, at)) return Fail(errno);
  // Not followed: a link in the file's place is no file of the caller's.
  const int fd = hostOpenAt(at, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(errno);
  struct stat stOpen, stNamed;
  int iError = 0;
  if (fstat(fd, &stOpen) != 0) {
    iError = errno;
  } else if (!S_ISREG(stOpen.st_mode)) {
    iError = S_ISDIR(stOpen.st_mode) ? EISDIR : EINVAL;
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    iError = errno;
    bHeld = iError == EWOULDBLOCK;
  } else if (fstatat(at.Fd(), at.Name(), &stNamed, AT_SYMLINK_NOFOLLOW) != 0 || stNamed.st_dev != stOpen.st_dev ||
             stNamed.st_ino != stOpen.st_ino) {
    // Another file took the name meanwhile: it is looked at another time.
    iError = EAGAIN;
  } else if (const int iFault = sysCheckFault(FOP_DELETE, strPath)) {
    iError = iFault;
  } else if (unlinkat(at.Fd(), at.Name(), 0) != 0) {
    iError = errno;
  }
  // The lock goes after the name: nobody takes it on a file that is about to go.
  close(fd);
  return iError == 0 ? TRUE : Fail(iError);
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
  // The usual miss, a new name in a folder that is there as spelled: only the last name is looked up. (A
  // path with empty components takes the long way, which leaves them out.)
  const size_t iNameEnd = bTrailingSlash ? strGiven.size() - 1 : strGiven.size();
  const size_t iSlash = iNameEnd > 0 ? strGiven.find_last_of('/', iNameEnd - 1) : std::string::npos;
  if (iSlash != std::string::npos && iSlash + 1 < iNameEnd && strGiven.find("//") == std::string::npos) {
    const std::string strFolder = strGiven.substr(0, iSlash + 1);
    const std::string strName = strGiven.substr(iSlash + 1, iNameEnd - iSlash - 1);
    struct stat st;
    if (!hostIsDotName(strName.c_str()) && stat(strFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string strFound;
      if (!hostFindNameNoCaseIn(strFolder, st, strName, strFound)) return strPath;
      return CString((strFolder + strFound + (bTrailingSlash ? "/" : "")).c_str());
    }
  }
  std::string strResult = strGiven[0] == '/' ? "/" : "";
  size_t iStart = strGiven[0] == '/' ? 1 : 0;
  // Deeper misses start at the deepest folder that is there as spelled: every component above it is there as
  // given, which a walk from the top would find one question at a time. (Not for paths with "." or ".."
  // components, which a walk from the top takes as they come.)
  if (iSlash != std::string::npos && strGiven.find("//") == std::string::npos &&
      ("/" + strGiven + "/").find("/./") == std::string::npos && ("/" + strGiven + "/").find("/../") == std::string::npos) {
    for (size_t iUp = iSlash; iUp != std::string::npos && iUp > 0; iUp = strGiven.find_last_of('/', iUp - 1)) {
      struct stat st;
      if (stat(strGiven.substr(0, iUp + 1).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        strResult = strGiven.substr(0, iUp + 1);
        iStart = iUp + 1;
        break;
      }
    }
  }
  while (iStart < strGiven.size()) {
    size_t iEnd = strGiven.find('/', iStart);
    if (iEnd == std::string::npos) iEnd = strGiven.size();
    const std::string strComponent = strGiven.substr(iStart, iEnd - iStart);
    iStart = iEnd + 1;
    if (strComponent.empty()) continue;
    std::string strFound;
    if (Exists(strResult + strComponent)) {
      strFound = strComponent;
    } else if (!hostFindNameNoCase(strResult, strComponent, strFound)) {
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

INDEX sysGetOpenFilesLimit() {
  constexpr rlim_t MAX_REPORTED = rlim_t(1) << 30;
  rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > MAX_REPORTED) {
    return INDEX(MAX_REPORTED);
  }
  return INDEX(rl.rlim_cur);
}

CString sysGetLastFileError() { return CString(t_strLastError.c_str()); }

void sysSetLastFileError(int iHostError) {
  if (iHostError == 0) {
    t_strLastError.clear();
    return;
  }
  Fail(iHostError);
}

int sysOpenFileForWriting(const CString &strPath, int iFlags, int iMode) {
  CAt at;
  if (!hostLocateChange(strPath, at)) return -1;
  return hostOpenAt(at, iFlags, iMode);
}

void sysTakeBackNewFile(const CString &strPath) {
  const int iError = errno;
  CAt at;
  if (hostLocateChange(strPath, at)) unlinkat(at.Fd(), at.Name(), 0);
  errno = iError;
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
    CAt at;
    if (!hostLocateChange(strPath, at)) {
      Fail(errno);
      return -1;
    }
    // Made apart from opened, so that the fault hook is asked about the file's creation alone.
    int fd = hostOpenAt(at, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    const bool bMade = fd >= 0;
    const bool bThere = !bMade && errno == EEXIST;
    if (bThere) fd = hostOpenAt(at, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // Gone between the two opens: its holder let go of it.
    if (fd < 0 && bThere && errno == ENOENT) continue;
    if (fd < 0) {
      Fail(errno);
      return -1;
    }
    const int iFault = bMade ? sysCheckFault(FOP_CREATE, strPath) : 0;
    if (iFault != 0) {
      unlinkat(at.Fd(), at.Name(), 0);
      close(fd);
      Fail(iFault);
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
    if (fstat(fd, &stOpen) == 0 && fstatat(at.Fd(), at.Name(), &stNamed, AT_SYMLINK_NOFOLLOW) == 0 &&
        stOpen.st_dev == stNamed.st_dev && stOpen.st_ino == stNamed.st_ino) {
      return SLONG(fd);
    }
    close(fd);
  }
  Fail(EAGAIN);
  return -1;
}

BOOL sysWriteLockNote(SLONG slHandle, const CString &strNote) {
  if (slHandle < 0) return Fail(EBADF);
  const int fd = int(slHandle);
  const size_t ctBytes = size_t(strNote.Length());
  if (ftruncate(fd, 0) != 0) return Fail(errno);
  size_t ctDone = 0;
  while (ctDone < ctBytes) {
    const ssize_t ct = pwrite(fd, strNote.ConstData() + ctDone, ctBytes - ctDone, off_t(ctDone));
    if (ct < 0 && errno == EINTR) continue;
    if (ct <= 0) return Fail(ct < 0 ? errno : EIO);
    ctDone += size_t(ct);
  }
  return TRUE;
}

BOOL sysReadLockNote(SLONG slHandle, CString &strNote) {
  strNote = CString();
  if (slHandle < 0) return Fail(EBADF);
  char achNote[4097];
  ssize_t ct = -1;
  do {
    ct = pread(int(slHandle), achNote, sizeof(achNote) - 1, 0);
  } while (ct < 0 && errno == EINTR);
  if (ct < 0) return Fail(errno);
  achNote[ct] = 0;
  strNote = achNote;
  return TRUE;
}

void sysUnlockFile(SLONG slHandle, const CString &strPath, BOOL bDelete) {
  if (slHandle < 0) return;
  CAt at;
  struct stat stOpen, stNamed;
  // Only the file locked goes: a name that leads elsewhere now (a folder on its way swapped) is left alone.
  if (bDelete && !strPath.IsEmpty() && hostLocateChange(strPath, at) && fstat(int(slHandle), &stOpen) == 0 &&
      fstatat(at.Fd(), at.Name(), &stNamed, AT_SYMLINK_NOFOLLOW) == 0 && stOpen.st_dev == stNamed.st_dev &&
      stOpen.st_ino == stNamed.st_ino) {
    unlinkat(at.Fd(), at.Name(), 0);
  }
  close(int(slHandle));
}
