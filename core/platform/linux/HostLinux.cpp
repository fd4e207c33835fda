#include "core/platform/HostSystem.h"

#include "core/platform/FaultHook.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Makes the rename itself durable.
void SyncFolder(const std::string &strFolder) {
  const int fd = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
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
  // The stand-in carries the writer's process number, so that whoever finds it after the writer was killed
  // knows it for a leftover (hostRemoveStandIns), and never takes a live writer's for one.
  const std::string strTemp = hostStandInOf(strPath, hostGetProcessID());
  int fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Left by an earlier process that had this number: this process is the only writer of that name.
    unlink(strTemp.c_str());
    fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) return std::strerror(errno);
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  fchmod(fd, stat(strPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  const bool bWritten = WriteAll(fd, strBytes) && fsync(fd) == 0;
  const int iWriteError = errno;
  if (close(fd) != 0 || !bWritten) {
    unlink(strTemp.c_str());
    return std::strerror(bWritten ? errno : iWriteError);
  }
  const int iFault = sysCheckFault(FOP_RENAME, strPath.c_str());
  if (iFault != 0 || rename(strTemp.c_str(), strPath.c_str()) != 0) {
    const int iError = iFault != 0 ? iFault : errno;
    unlink(strTemp.c_str());
    return std::strerror(iError);
  }
  SyncFolder(FolderOf(strPath));
  return std::string();
}

std::string hostStandInOf(const std::string &strPath, unsigned long ulProcessID) {
  return strPath + "." + std::to_string(ulProcessID) + ".tmp";
}

int hostRemoveStandIns(const std::string &strPath) {
  const std::string strFolder = FolderOf(strPath);
  const size_t iSlash = strPath.rfind('/');
  const std::string strPrefix = (iSlash == std::string::npos ? strPath : strPath.substr(iSlash + 1)) + ".";
  DIR *pdir = opendir(strFolder.c_str());
  if (pdir == nullptr) return 0;
  std::vector<std::string> astrGone;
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
    // A writer that still runs is writing it now.
    if (ulID == hostGetProcessID() || ulID == 0 || (kill(pid_t(ulID), 0) == 0 || errno != ESRCH)) continue;
    astrGone.push_back(strFolder + "/" + strName);
  }
  closedir(pdir);
  int ctRemoved = 0;
  for (const std::string &strGone : astrGone) {
    if (sysCheckFault(FOP_DELETE, strGone.c_str()) == 0 && unlink(strGone.c_str()) == 0) ctRemoved++;
  }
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
