#include "core/platform/HostSystem.h"

#include "core/base/Console.h"
#include "core/platform/FaultHook.h"
#include "core/platform/linux/GuardedFoldersLinux.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <mutex>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

const passwd *GetPasswordEntry() {
  return getpwuid(geteuid());
}

bool WriteAll(int fd, const std::string &strBytes) {
  size_t iDone = 0;
  while (iDone < strBytes.size()) {
    const ssize_t ct = write(fd, strBytes.data() + iDone, strBytes.size() - iDone);
    if (ct < 0 && errno == EINTR) continue;
    if (ct <= 0) return false;
    iDone += size_t(ct);
  }
  return true;
}

std::string FolderOf(const std::string &strPath) {
  const size_t iSlash = strPath.rfind('/');
  if (iSlash == std::string::npos) return ".";
  return iSlash == 0 ? "/" : strPath.substr(0, iSlash);
}

} // namespace

std::string hostGetLoginName() {
  const passwd *pEntry = GetPasswordEntry();
  if (pEntry != nullptr && pEntry->pw_name != nullptr && pEntry->pw_name[0] != 0) return pEntry->pw_name;
  const char *strUser = std::getenv("USER");
  if (strUser != nullptr && strUser[0] != 0) return strUser;
  return "user";
}

std::string hostGetHomeDir() {
  const passwd *pEntry = GetPasswordEntry();
  if (pEntry != nullptr && pEntry->pw_dir != nullptr && pEntry->pw_dir[0] != 0) return pEntry->pw_dir;
  return "/";
}

std::string hostWriteFileAtomically(const std::string &strPath, const std::string &strBytes) {
  if (const int iFault = sysCheckFault(FOP_WRITE, strPath.c_str())) return std::strerror(iFault);
  // One writer at a time in this process: two threads writing the same file would share its stand-in.
  static std::mutex s_mxWriters;
  const std::lock_guard<std::mutex> lg(s_mxWriters);
  // The stand-in carries the writer's process number, and the writer holds a lock on it until it is renamed:
  // whoever finds it after the writer was killed knows it for a leftover (hostRemoveStandIns), and never
  // takes a live writer's for one. Both names are reached as the guarded trees say (a shell folder swapped for
  // a link while a run writes a shortcut there leads the write nowhere).
  const std::string strTemp = hostStandInOf(strPath, hostGetProcessID());
  CAt at, atTemp;
  if (!hostLocateChange(strPath.c_str(), at) || !hostLocateChange(strTemp.c_str(), atTemp)) {
    return std::strerror(errno);
  }
  const int iCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = hostOpenAt(atTemp, iCreate, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Left by an earlier process that had this number.
    unlinkat(atTemp.Fd(), atTemp.Name(), 0);
    fd = hostOpenAt(atTemp, iCreate, 0600);
  }
  if (fd < 0) return std::strerror(errno);
  flock(fd, LOCK_EX);
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  fchmod(fd, fstatat(at.Fd(), at.Name(), &st, 0) == 0 ? (st.st_mode & 07777) : 0644);
  const bool bWritten = WriteAll(fd, strBytes) && fsync(fd) == 0;
  const int iWriteError = errno;
  if (!bWritten) {
    unlinkat(atTemp.Fd(), atTemp.Name(), 0);
    close(fd);
    return std::strerror(iWriteError);
  }
  const int iFault = sysCheckFault(FOP_RENAME, strPath.c_str());
  if (iFault != 0 || renameat(atTemp.Fd(), atTemp.Name(), at.Fd(), at.Name()) != 0) {
    const int iError = iFault != 0 ? iFault : errno;
    unlinkat(atTemp.Fd(), atTemp.Name(), 0);
    close(fd);
    return std::strerror(iError);
  }
  // Closed (and so unlocked) only once it has its final name.
  const bool bClosed = close(fd) == 0;
  const int iCloseError = errno;
  hostSyncFolderAt(at, strPath.c_str());
  return bClosed ? std::string() : std::strerror(iCloseError);
}

std::string hostStandInOf(const std::string &strPath, unsigned long ulProcessID) {
  return strPath + "." + std::to_string(ulProcessID) + ".tmp";
}

namespace {

// Whether a stand-in is a leftover: nobody holds its lock (a writer holds it from the moment the stand-in is
// made), and the process that its name gives no longer runs, or the stand-in has not changed for an hour (its
// number went to another process since: a writer never takes that long).
bool IsLeftover(int fdFolder, const std::string &strName, unsigned long ulID) {
  const int fd = openat(fdFolder, strName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool bFree = flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0;
  close(fd);
  if (!bFree) return false;
  const bool bWriterGone = kill(pid_t(ulID), 0) != 0 && errno == ESRCH;
  return bWriterGone || std::time(nullptr) - st.st_mtime > 3600;
}

} // namespace

int hostRemoveStandIns(const std::string &strPath) {
  const size_t iSlash = strPath.rfind('/');
  const std::string strPrefix = (iSlash == std::string::npos ? strPath : strPath.substr(iSlash + 1)) + ".";
  CAt at;
  if (!hostLocateChange(strPath.c_str(), at)) return 0;
  // The folder as the change of the path would reach it; outside the guarded trees, by its name. Opened anew,
  // not duplicated: a duplicate shares its reading position with the guarded folder's handle, which the next
  // listing of that folder would then find at its end.
  const int fdFolder = at.IsGuarded() ? openat(at.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                      : open(FolderOf(strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdFolder < 0) return 0;
  DIR *pdir = fdopendir(fdFolder);
  if (pdir == nullptr) {
    close(fdFolder);
    return 0;
  }
  int ctRemoved = 0;
  while (const dirent *pde = readdir(pdir)) {
    const std::string strName = pde->d_name;
    if (strName.size() <= strPrefix.size() + 4 || strName.compare(0, strPrefix.size(), strPrefix) != 0 ||
        strName.compare(strName.size() - 4, 4, ".tmp") != 0) {
      continue;
    }
    const std::string strNumber = strName.substr(strPrefix.size(), strName.size() - strPrefix.size() - 4);
    if (strNumber.empty() || strNumber.size() > 10 || strNumber.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const unsigned long ulID = std::strtoul(strNumber.c_str(), nullptr, 10);
    if (ulID == hostGetProcessID() || ulID == 0 || !IsLeftover(dirfd(pdir), strName, ulID)) continue;
    const std::string strGone = FolderOf(strPath) + "/" + strName;
    if (sysCheckFault(FOP_DELETE, strGone.c_str()) == 0 && unlinkat(dirfd(pdir), strName.c_str(), 0) == 0) {
      ctRemoved++;
    } else {
      // Through the console, which shows the user the path as the emulated system spells it.
      const int iError = errno;
      conWarning("Cannot delete the temporary file %1: %2\n", strGone.c_str(), std::strerror(iError));
    }
  }
  closedir(pdir);
  return ctRemoved;
}

bool hostIsOnSearchPath(const std::string &strProgram) {
  const char *strSearch = std::getenv("PATH");
  if (strSearch == nullptr) return false;
  const std::string strPath = strSearch;
  size_t iStart = 0;
  while (iStart <= strPath.size()) {
    size_t iEnd = strPath.find(':', iStart);
    if (iEnd == std::string::npos) iEnd = strPath.size();
    const std::string strFolder = iEnd > iStart ? strPath.substr(iStart, iEnd - iStart) : ".";
    if (access((strFolder + "/" + strProgram).c_str(), X_OK) == 0) return true;
    iStart = iEnd + 1;
  }
  return false;
}

bool hostStartDetached(const std::vector<std::string> &astrArgs) {
  if (astrArgs.empty()) return false;
  std::vector<char *> apchArgs;
  for (const std::string &strArg : astrArgs)
    apchArgs.push_back(const_cast<char *>(strArg.c_str()));
  apchArgs.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, apchArgs[0], nullptr, nullptr, apchArgs.data(), environ) != 0) return false;
  // Nobody waits for the program, so a thread of its own reaps it when it ends.
  std::thread([pid]() {
    int iStatus = 0;
    while (waitpid(pid, &iStatus, 0) == -1 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::vector<HostProcess> hostListProcesses() {
  std::vector<HostProcess> ahp;
  DIR *pdir = opendir("/proc");
  if (pdir == nullptr) return ahp;
  while (const dirent *pde = readdir(pdir)) {
    char *pchEnd = nullptr;
    const unsigned long ulID = std::strtoul(pde->d_name, &pchEnd, 10);
    if (pchEnd == pde->d_name || *pchEnd != 0) continue;
    const std::string strLink = std::string("/proc/") + pde->d_name + "/exe";
    char achPath[4096];
    const ssize_t ct = readlink(strLink.c_str(), achPath, sizeof(achPath) - 1);
    // Processes of other users and kernel threads have no readable program file.
    if (ct <= 0) continue;
    HostProcess hp;
    hp.hp_ulProcessID = ulID;
    hp.hp_strProgramPath.assign(achPath, size_t(ct));
    ahp.push_back(hp);
  }
  closedir(pdir);
  std::sort(ahp.begin(), ahp.end(),
            [](const HostProcess &hp1, const HostProcess &hp2) { return hp1.hp_ulProcessID < hp2.hp_ulProcessID; });
  return ahp;
}

unsigned long hostGetProcessID() { return static_cast<unsigned long>(getpid()); }
