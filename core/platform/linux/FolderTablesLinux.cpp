#include "core/platform/linux/FolderTablesLinux.h"

#include "core/platform/HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

bool hostIsDotName(const char *strName) {
  return strName[0] == '.' && (strName[1] == 0 || (strName[1] == '.' && strName[2] == 0));
}

namespace {

std::string LowerAZ(const char *str) {
  std::string strLower(str);
  for (char &ch : strLower) {
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  }
  return strLower;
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

// Searches a folder's listing as it is read, without keeping it: for a folder that is not kept (see below).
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

// The folders whose names the case lookup reads are kept as tables of their names, so that looking up a
// missing name (every new file of an installation, a file looked for beside every item of a large folder)
// costs the same however many names the folder holds. The host tells this process of every change of a kept
// folder's names, its own and everyone else's, through a watch on the folder (inotify): a change is in the
// table before the call that made it has returned, and nothing depends on the folder's times, which cannot
// tell two changes within one tick apart. A folder is known by its identity (device and node), which is
// checked against its path at every lookup, so that a path that leads elsewhere now is read afresh. When the
// host drops changes (its queue overflowed) every table goes. Bounded in folders and in names; loader and
// copying threads look up names too, so one lock guards it all.
struct CKeptFolder {
  dev_t kf_dev = 0;
  ino_t kf_ino = 0;
  // The names by their A-Z lower-case form; the spellings that share one form (rare) in no order.
  std::unordered_map<std::string, std::vector<std::string>> kf_mapNames;
  size_t kf_ctNames = 0;
  std::vector<std::string> kf_astrPaths; // the paths that were found to lead to it
  UQUAD kf_uqLastUse = 0;
};

constexpr size_t DEFAULT_MAX_KEPT_FOLDERS = 4096;
constexpr size_t DEFAULT_MAX_KEPT_NAMES = 262144;
constexpr uint32_t WATCHED_CHANGES = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_ONLYDIR;

class CFolderTables {
public:
  enum Answer { FA_FOUND, FA_MISSING, FA_NOT_KEPT };

  // Looks a name up (strKey in A-Z lower case) in the folder at strFolder, which stat found as st.
  Answer Find(const std::string &strFolder, const struct stat &st, const std::string &strKey, std::string &strFound) {
    std::lock_guard<std::mutex> lg(ft_mx);
    if (!Open()) return FA_NOT_KEPT;
    TakeChanges();
    CKeptFolder *pkf = FindByPath(strFolder, st);
    if (pkf == nullptr) pkf = Read(strFolder, st);
    if (pkf == nullptr) return FA_NOT_KEPT;
    pkf->kf_uqLastUse = ++ft_uqClock;
    const auto it = pkf->kf_mapNames.find(strKey);
    if (it == pkf->kf_mapNames.end() || it->second.empty()) return FA_MISSING;
    strFound = *std::min_element(it->second.begin(), it->second.end());
    return FA_FOUND;
  }

  CFolderListingUse Use() {
    std::lock_guard<std::mutex> lg(ft_mx);
    if (Open()) TakeChanges();
    CFolderListingUse flu;
    flu.flu_ctFolders = INDEX(ft_mapFolders.size());
    flu.flu_ctNames = INDEX(ft_ctNames);
    flu.flu_ctMaxFolders = INDEX(ft_ctMaxFolders);
    flu.flu_ctMaxNames = INDEX(ft_ctMaxNames);
    return flu;
  }

  void SetBounds(size_t ctMaxFolders, size_t ctMaxNames) {
    std::lock_guard<std::mutex> lg(ft_mx);
    DropAll();
    ft_ctMaxFolders = ctMaxFolders > 0 ? ctMaxFolders : DEFAULT_MAX_KEPT_FOLDERS;
    ft_ctMaxNames = ctMaxNames > 0 ? ctMaxNames : DEFAULT_MAX_KEPT_NAMES;
  }

private:
  // The watch descriptor of this process. A child made by fork shares the parent's descriptor, and reading
  // it would take the parent's changes away: a child makes its own.
  bool Open() {
    const pid_t pid = getpid();
    if (pid != ft_pid) {
      if (ft_fd >= 0) close(ft_fd);
      ft_mapFolders.clear();
      ft_mapPaths.clear();
      ft_ctNames = 0;
      ft_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ft_pid = pid;
    }
    return ft_fd >= 0;
  }

  void TakeChanges() {
    alignas(inotify_event) char achEvents[65536];
    for (;;) {
      const ssize_t ct = read(ft_fd, achEvents, sizeof(achEvents));
      if (ct < 0 && errno == EINTR) continue;
      if (ct <= 0) return;
      for (ssize_t i = 0; i + ssize_t(sizeof(inotify_event)) <= ct;) {
        const inotify_event *pev = reinterpret_cast<const inotify_event *>(achEvents + i);
        Apply(*pev);
        i += ssize_t(sizeof(inotify_event) + pev->len);
      }
    }
  }

  void Apply(const inotify_event &ev) {
    if (ev.mask & IN_Q_OVERFLOW) {
      DropAll();
      return;
    }
    const auto it = ft_mapFolders.find(ev.wd);
    if (it == ft_mapFolders.end()) return;
    if (ev.mask & IN_IGNORED) {
      Forget(it, false);
      return;
    }
    if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
      Forget(it, true);
      return;
    }
    if (ev.len == 0 || hostIsDotName(ev.name)) return;
    CKeptFolder &kf = it->second;
    if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
      std::vector<std::string> &astr = kf.kf_mapNames[LowerAZ(ev.name)];
      if (std::find(astr.begin(), astr.end(), ev.name) == astr.end()) {
        astr.emplace_back(ev.name);
        kf.kf_ctNames++;
        ft_ctNames++;
        kf.kf_uqLastUse = ++ft_uqClock;
        // A folder that outgrows its share is searched as it is read from now on.
        if (kf.kf_ctNames > ft_ctMaxNames / 2) {
          Forget(it, true);
          return;
        }
        while (ft_ctNames > ft_ctMaxNames) ForgetLeastUsed();
      }
    } else if (ev.mask & (IN_DELETE | IN_MOVED_FROM)) {
      const auto itName = kf.kf_mapNames.find(LowerAZ(ev.name));
      if (itName == kf.kf_mapNames.end()) return;
      std::vector<std::string> &astr = itName->second;
      const auto itSpelling = std::find(astr.begin(), astr.end(), ev.name);
      if (itSpelling == astr.end()) return;
      astr.erase(itSpelling);
      if (astr.empty()) kf.kf_mapNames.erase(itName);
      kf.kf_ctNames--;
      ft_ctNames--;
    }
  }

  CKeptFolder *FindByPath(const std::string &strFolder, const struct stat &st) {
    const auto it = ft_mapPaths.find(strFolder);
    if (it == ft_mapPaths.end()) return nullptr;
    const auto itFolder = ft_mapFolders.find(it->second);
    if (itFolder != ft_mapFolders.end() && itFolder->second.kf_dev == st.st_dev && itFolder->second.kf_ino == st.st_ino) {
      return &itFolder->second;
    }
    // The path leads to another folder now (or to one whose table went).
    if (itFolder != ft_mapFolders.end()) {
      std::vector<std::string> &astr = itFolder->second.kf_astrPaths;
      astr.erase(std::remove(astr.begin(), astr.end(), strFolder), astr.end());
    }
    ft_mapPaths.erase(it);
    return nullptr;
  }

  // Watches a folder and reads its names; null when it cannot be kept (the caller then searches it as it
  // reads it). The watch comes first, so that a change made while the folder is read is not missed.
  CKeptFolder *Read(const std::string &strFolder, const struct stat &st) {
    while (ft_mapFolders.size() >= ft_ctMaxFolders) ForgetLeastUsed();
    const int fdFolder = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0) return nullptr;
    struct stat stOpen;
    // The folder at the path must still be the one that was asked about.
    if (fstat(fdFolder, &stOpen) != 0 || stOpen.st_dev != st.st_dev || stOpen.st_ino != st.st_ino) {
      close(fdFolder);
      return nullptr;
    }
    // Watched through the open descriptor: the watch is on the very folder that is read.
    const std::string strByDescriptor = "/proc/self/fd/" + std::to_string(fdFolder);
    const int wd = inotify_add_watch(ft_fd, strByDescriptor.c_str(), WATCHED_CHANGES);
    if (wd < 0) {
      close(fdFolder);
      return nullptr;
    }
    const auto itKept = ft_mapFolders.find(wd);
    if (itKept != ft_mapFolders.end()) {
      // The same folder by another path: its table is kept current already.
      close(fdFolder);
      itKept->second.kf_astrPaths.push_back(strFolder);
      ft_mapPaths[strFolder] = wd;
      return &itKept->second;
    }
    DIR *pDir = fdopendir(fdFolder);
    if (pDir == nullptr) {
      close(fdFolder);
      inotify_rm_watch(ft_fd, wd);
      return nullptr;
    }
    CKeptFolder kf;
    kf.kf_dev = st.st_dev;
    kf.kf_ino = st.st_ino;
    bool bTooLarge = false;
    while (const dirent *pEntry = readdir(pDir)) {
      if (hostIsDotName(pEntry->d_name)) continue;
      if (kf.kf_ctNames >= ft_ctMaxNames / 2) {
        bTooLarge = true;
        break;
      }
      std::vector<std::string> &astr = kf.kf_mapNames[LowerAZ(pEntry->d_name)];
      astr.emplace_back(pEntry->d_name);
      kf.kf_ctNames++;
    }
    closedir(pDir);
    if (bTooLarge) {
      inotify_rm_watch(ft_fd, wd);
      return nullptr;
    }
    while (!ft_mapFolders.empty() && ft_ctNames + kf.kf_ctNames > ft_ctMaxNames) ForgetLeastUsed();
    ft_ctNames += kf.kf_ctNames;
    kf.kf_astrPaths.push_back(strFolder);
    ft_mapPaths[strFolder] = wd;
    return &ft_mapFolders.emplace(wd, std::move(kf)).first->second;
  }

  void Forget(std::unordered_map<int, CKeptFolder>::iterator it, bool bUnwatch) {
    for (const std::string &str : it->second.kf_astrPaths) ft_mapPaths.erase(str);
    ft_ctNames -= it->second.kf_ctNames;
    if (bUnwatch) inotify_rm_watch(ft_fd, it->first);
    ft_mapFolders.erase(it);
  }

  void ForgetLeastUsed() {
    auto itOldest = ft_mapFolders.begin();
    for (auto it = ft_mapFolders.begin(); it != ft_mapFolders.end(); ++it) {
      if (it->second.kf_uqLastUse < itOldest->second.kf_uqLastUse) itOldest = it;
    }
    if (itOldest != ft_mapFolders.end()) Forget(itOldest, true);
  }

  void DropAll() {
    while (!ft_mapFolders.empty()) Forget(ft_mapFolders.begin(), true);
  }

  std::mutex ft_mx;
  int ft_fd = -1;
  pid_t ft_pid = 0;
  std::unordered_map<int, CKeptFolder> ft_mapFolders; // by watch
  std::unordered_map<std::string, int> ft_mapPaths;
  size_t ft_ctNames = 0;
  size_t ft_ctMaxFolders = DEFAULT_MAX_KEPT_FOLDERS;
  size_t ft_ctMaxNames = DEFAULT_MAX_KEPT_NAMES;
  UQUAD ft_uqClock = 0;
};

CFolderTables &FolderTables() {
  static CFolderTables s_ft;
  return s_ft;
}

} // namespace

bool hostFindNameNoCaseIn(const std::string &strFolder, const struct stat &st, const std::string &strName,
                          std::string &strFound) {
  const std::string strKey = LowerAZ(strName.c_str());
  switch (FolderTables().Find(strFolder, st, strKey, strFound)) {
  case CFolderTables::FA_FOUND: return true;
  case CFolderTables::FA_MISSING: return false;
  case CFolderTables::FA_NOT_KEPT: break;
  }
  return ScanForNameNoCase(strFolder, strKey, strFound);
}

bool hostFindNameNoCase(const std::string &strFolderGiven, const std::string &strName, std::string &strFound) {
  const std::string strFolder = strFolderGiven.empty() ? std::string(".") : strFolderGiven;
  struct stat st;
  if (stat(strFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return hostFindNameNoCaseIn(strFolder, st, strName, strFound);
}

CFolderListingUse sysGetFolderListingUse() { return FolderTables().Use(); }

void sysSetFolderListingBounds(INDEX ctMaxFolders, INDEX ctMaxNames) {
  FolderTables().SetBounds(size_t(std::max<INDEX>(ctMaxFolders, 0)), size_t(std::max<INDEX>(ctMaxNames, 0)));
}
