// Deleting the very file that a judge saw: a file can be swapped between a look at it by its path and a delete
// by its path, so both go through handles, and the delete renames the file aside first to learn what it takes.

#include "core/platform/HostFiles.h"

#include "core/platform/FaultHook.h"
#include "core/platform/HostSystem.h"
#include "core/platform/linux/DescriptorLinux.h"
#include "core/platform/linux/GuardedFoldersLinux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

BOOL SameFile(const struct stat &st1, const struct stat &st2) {
  return st1.st_dev == st2.st_dev && st1.st_ino == st2.st_ino;
}

// Where the file's name lies: in a guarded folder's handle, or in its folder opened here without following a
// link in the folder's own place. fdOwn holds the folder that was opened here.
bool LocateFolder(const CString &strPath, CAt &at, int &fdOwn) {
  fdOwn = -1;
  if (!hostLocateChange(strPath.ConstData(), at)) return false;
  if (at.IsGuarded()) return true;
  std::string strFolder = strPath.ConstData();
  const size_t iSlash = strFolder.find_last_of('/');
  std::string strName = iSlash == std::string::npos ? strFolder : strFolder.substr(iSlash + 1);
  strFolder = iSlash == std::string::npos ? std::string(".") : iSlash == 0 ? std::string("/") : strFolder.substr(0, iSlash);
  if (strName.empty() || strName == "." || strName == "..") {
    errno = EINVAL;
    return false;
  }
  fdOwn = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fdOwn < 0) return false;
  at.at_strName = strName;
  return true;
}

// Reads at most ctMax + 1 bytes, so that a larger file is seen to be larger.
bool ReadUpTo(int fd, size_t ctMax, std::string &strBytes) {
  strBytes.clear();
  char ach[4096];
  for (;;) {
    const ssize_t ct = read(fd, ach, sizeof(ach));
    if (ct < 0 && errno == EINTR) continue;
    if (ct < 0) return false;
    if (ct == 0) return true;
    strBytes.append(ach, size_t(ct));
    if (strBytes.size() > ctMax) return true;
  }
}

JudgedDeleteResult Failed(int iError, CString &strWhy) {
  strWhy = std::strerror(iError);
  return JDR_FAILED;
}

} // namespace

JudgedDeleteResult sysDeleteJudgedFile(const CString &strPath, size_t ctMaxBytes, FJudgeFile pfJudge, void *pContext,
                                       CString &strWhy) {
  strWhy = CString();
  CAt at;
  int fdOwnFolder = -1;
  if (!LocateFolder(strPath, at, fdOwnFolder)) return errno == ENOENT ? JDR_MISSING : Failed(errno, strWhy);
  const CDescriptor fdFolderOwned(fdOwnFolder);
  const int fdFolder = fdOwnFolder >= 0 ? fdOwnFolder : at.Fd();
  const char *strName = at.Name();

  const CDescriptor fdFile(openat(fdFolder, strName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat stOpened;
  if (fdFile.Get() < 0) {
    if (errno == ENOENT) return JDR_MISSING;
    struct stat stLink;
    if (fstatat(fdFolder, strName, &stLink, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(stLink.st_mode)) {
      strWhy = pfJudge(pContext, JFK_LINK, "", 0);
      if (strWhy.IsEmpty()) strWhy = "it is a symbolic link";
      return JDR_KEPT;
    }
    return Failed(errno, strWhy);
  }
  if (fstat(fdFile.Get(), &stOpened) != 0) return Failed(errno, strWhy);
  std::string strBytes;
  JudgedFileKind jfk = JFK_OTHER;
  if (S_ISREG(stOpened.st_mode) && size_t(stOpened.st_size) <= ctMaxBytes) {
    if (!ReadUpTo(fdFile.Get(), ctMaxBytes, strBytes)) return Failed(errno, strWhy);
    if (strBytes.size() <= ctMaxBytes) jfk = JFK_FILE;
  }
  strWhy = pfJudge(pContext, jfk, strBytes.data(), jfk == JFK_FILE ? strBytes.size() : 0);
  if (!strWhy.IsEmpty()) return JDR_KEPT;
  // A folder or a device is never deleted as a file, whatever the judge said.
  if (jfk != JFK_FILE) {
    strWhy = "it is not a file";
    return JDR_KEPT;
  }

  sysReachStep((std::string("judged:") + strPath.ConstData()).c_str());
  if (const int iFault = sysCheckFault(FOP_DELETE, strPath.ConstData())) return Failed(iFault, strWhy);
  // Aside under a name of this process's, never over anything: what the rename took is then looked at.
  const std::string strAside = std::string(strName) + "." + std::to_string(hostGetProcessID()) + ".deleting";
  if (renameat2(fdFolder, strName, fdFolder, strAside.c_str(), RENAME_NOREPLACE) != 0) {
    return errno == ENOENT ? JDR_MISSING : Failed(errno, strWhy);
  }
  struct stat stAside;
  if (fstatat(fdFolder, strAside.c_str(), &stAside, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(stAside, stOpened)) {
    if (unlinkat(fdFolder, strAside.c_str(), 0) == 0) {
      hostSyncFolderAt(at, strPath.ConstData());
      return JDR_DELETED;
    }
    const int iError = errno;
    renameat2(fdFolder, strAside.c_str(), fdFolder, strName, RENAME_NOREPLACE);
    return Failed(iError, strWhy);
  }
  // Another file took the name between the judgement and the rename: it goes back, untouched.
  if (renameat2(fdFolder, strAside.c_str(), fdFolder, strName, RENAME_NOREPLACE) != 0) {
    strWhy = CString("another file took its place while it was being removed, and it could not be put back: it "
                     "lies beside it as ") +
             strAside.c_str();
    return JDR_FAILED;
  }
  strWhy = "another file took its place while it was being removed; delete it yourself if you do not want it";
  return JDR_KEPT;
}
