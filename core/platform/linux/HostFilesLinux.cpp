#include "core/platform/HostFiles.h"

#include "core/base/TextPrimitives.h"
#include "core/platform/FaultHook.h"
#include "core/platform/linux/GuardedFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>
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

// ---- guarded trees ----------------------------------------------------------------------------------------

struct CViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view str) const { return std::hash<std::string_view>()(str); }
};

struct CGuardedFolder {
  std::string gf_strPath; // the host path as it was named, without a trailing "/"
  PFolderHandle gf_pRoot; // opened at the first change below it
  // The folders below it that were reached, by their path relative to it ("Data/Deep").
  std::unordered_map<std::string, PFolderHandle, CViewHash, std::equal_to<>> gf_mapBelow;
};

// Changes come from the run's thread and the copying threads at once: one lock guards the tables, and the
// handles are used outside it.
struct CGuard {
  std::mutex g_mx;
  std::atomic<bool> g_bOn{false};
  std::vector<CGuardedFolder> g_agf;
  std::string g_strLinkMet; // empty: no link met since the last look
};

CGuard &Guard() {
  static CGuard s_g;
  return s_g;
}

// The most folders a guarded path is walked down through.
constexpr size_t MAX_GUARDED_DEPTH = 4096;
// The most folder handles kept for one guarded folder. Each is an open descriptor, and a process may have only
// 1024 of them where the system is left as it comes: past this the kept handles are let go, and a folder is
// walked down to again from the guarded folder, refusing links on the way as the first walk did.
constexpr size_t MAX_KEPT_FOLDERS = 256;

bool IsBelow(const std::string &strPath, const std::string &strFolder) {
  return strPath.size() > strFolder.size() + 1 && strPath.compare(0, strFolder.size(), strFolder) == 0 &&
         strPath[strFolder.size()] == '/';
}

std::string WithoutTrailingSlashes(const char *strPath) {
  std::string str = strPath;
  while (str.size() > 1 && str.back() == '/') str.pop_back();
  return str;
}

// Where an open folder lies now, by its descriptor; empty when the host cannot tell.
std::string PathOfDescriptor(int fd) {
  char achPath[4096];
  const std::string strLink = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t ct = readlink(strLink.c_str(), achPath, sizeof(achPath));
  if (ct <= 0 || size_t(ct) >= sizeof(achPath)) return std::string();
  return std::string(achPath, size_t(ct));
}

// Opens one folder below another without following a link in its place. A link that leads to a folder inside
// the guarded folder is followed (the folder it opened is asked where it lies, so that nothing can change
// that between the question and the open); any other is noted for the run and refused.
PFolderHandle OpenBelow(CGuard &g, const PFolderHandle &pRoot, const PFolderHandle &pParent, const std::string &strName,
                        const std::string &strHost) {
  const int fd = openat(pParent->fh_fd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return std::make_shared<CFolderHandle>(fd);
  int iError = errno;
  struct stat st;
  if ((iError == ELOOP || iError == ENOTDIR) && fstatat(pParent->fh_fd, strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode)) {
    const int fdFollowed = openat(pParent->fh_fd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFollowed >= 0) {
      const std::string strInside = PathOfDescriptor(pRoot->fh_fd);
      const std::string strThere = PathOfDescriptor(fdFollowed);
      if (!strInside.empty() && (strThere == strInside || IsBelow(strThere, strInside))) {
        return std::make_shared<CFolderHandle>(fdFollowed);
      }
      close(fdFollowed);
    }
    g.g_strLinkMet = strHost;
    iError = ELOOP;
  }
  errno = iError;
  return nullptr;
}

// Finds where a change of the path acts; false with errno telling why when a folder on its way below a guarded
// folder cannot be reached (a link in its place, a file, nothing).
bool Locate(const char *strPath, CAt &at) {
  CGuard &g = Guard();
  at.at_pFolder = nullptr;
  if (!g.g_bOn.load(std::memory_order_acquire)) {
    at.at_strName = strPath;
    return true;
  }
  const std::string strFull = WithoutTrailingSlashes(strPath);
  std::lock_guard<std::mutex> lg(g.g_mx);
  CGuardedFolder *pgf = nullptr;
  for (CGuardedFolder &gf : g.g_agf) {
    if (IsBelow(strFull, gf.gf_strPath) && (pgf == nullptr || gf.gf_strPath.size() > pgf->gf_strPath.size())) pgf = &gf;
  }
  if (pgf == nullptr) {
    at.at_strName = strPath;
    return true;
  }
  const std::string &strRoot = pgf->gf_strPath;
  const std::string_view strvRelative = std::string_view(strFull).substr(strRoot.size() + 1);
  const size_t iLastSlash = strvRelative.find_last_of('/');
  const std::string_view strvName = iLastSlash == std::string_view::npos ? strvRelative : strvRelative.substr(iLastSlash + 1);
  if (strvName.empty() || strvName == "." || strvName == "..") {
    errno = EINVAL;
    return false;
  }
  at.at_strName = std::string(strvName);
  // The usual case: the folder was reached before.
  if (iLastSlash != std::string_view::npos) {
    const auto it = pgf->gf_mapBelow.find(strvRelative.substr(0, iLastSlash));
    if (it != pgf->gf_mapBelow.end()) {
      at.at_pFolder = it->second;
      return true;
    }
  }
  if (!pgf->gf_pRoot) {
    const int fd = open(strRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    pgf->gf_pRoot = std::make_shared<CFolderHandle>(fd);
  }
  PFolderHandle pFolder = pgf->gf_pRoot;
  size_t iStart = 0;
  for (size_t ctDepth = 0; iLastSlash != std::string_view::npos && iStart <= iLastSlash; ctDepth++) {
    if (ctDepth >= MAX_GUARDED_DEPTH) {
      errno = ENAMETOOLONG;
      return false;
    }
    const size_t iSlash = strvRelative.find('/', iStart);
    const std::string strComponent(strvRelative.substr(iStart, iSlash - iStart));
    const std::string_view strvKey = strvRelative.substr(0, iSlash);
    iStart = iSlash + 1;
    if (strComponent.empty() || strComponent == ".") continue;
    if (strComponent == "..") {
      errno = EINVAL;
      return false;
    }
    const auto it = pgf->gf_mapBelow.find(strvKey);
    if (it != pgf->gf_mapBelow.end()) {
      pFolder = it->second;
      continue;
    }
    PFolderHandle pBelow = OpenBelow(g, pgf->gf_pRoot, pFolder, strComponent, strRoot + "/" + std::string(strvKey));
    if (!pBelow) return false;
    if (pgf->gf_mapBelow.size() >= MAX_KEPT_FOLDERS) pgf->gf_mapBelow.clear();
    pgf->gf_mapBelow.emplace(std::string(strvKey), pBelow);
    pFolder = std::move(pBelow);
  }
  at.at_pFolder = std::move(pFolder);
  return true;
}

// Drops the handles of a folder that this process removed or renamed, and of everything below it: its name
// may lead elsewhere from now on.
void ForgetFolder(const char *strPath) {
  CGuard &g = Guard();
  if (!g.g_bOn.load(std::memory_order_acquire)) return;
  const std::string strFull = WithoutTrailingSlashes(strPath);
  std::lock_guard<std::mutex> lg(g.g_mx);
  for (CGuardedFolder &gf : g.g_agf) {
    if (strFull == gf.gf_strPath || IsBelow(gf.gf_strPath, strFull)) {
      gf.gf_pRoot = nullptr;
      gf.gf_mapBelow.clear();
      continue;
    }
    if (!IsBelow(strFull, gf.gf_strPath)) continue;
    const std::string strRelative = strFull.substr(gf.gf_strPath.size() + 1);
    for (auto it = gf.gf_mapBelow.begin(); it != gf.gf_mapBelow.end();) {
      const bool bGoes = it->first == strRelative || IsBelow(it->first, strRelative);
      it = bGoes ? gf.gf_mapBelow.erase(it) : std::next(it);
    }
  }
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
  CAt atTo;
  const int fdOut = Locate(strTo.c_str(), atTo) ? openat(atTo.Fd(), atTo.Name(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                                         st.st_mode & 07777)
                                                : -1;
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
    errno = iError != 0 ? iError : EIO;
  }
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


// Flushes the entries of the folder a change acted in.
void SyncFolderAt(const CAt &at, const char *strPath) {
  if (at.IsGuarded()) {
    fsync(at.Fd());
    return;
  }
  SyncFolderOf(strPath);
}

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

bool IsDotName(const char *strName) {
  return strName[0] == '.' && (strName[1] == 0 || (strName[1] == '.' && strName[2] == 0));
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
    if (ev.len == 0 || IsDotName(ev.name)) return;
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
      if (IsDotName(pEntry->d_name)) continue;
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

// The entry of a folder (as stat found it) whose name equals strName ignoring the case of A-Z; the first in
// byte order.
bool FindNameNoCaseIn(const std::string &strFolder, const struct stat &st, const std::string &strName,
                      std::string &strFound) {
  const std::string strKey = LowerAZ(strName.c_str());
  switch (FolderTables().Find(strFolder, st, strKey, strFound)) {
  case CFolderTables::FA_FOUND: return true;
  case CFolderTables::FA_MISSING: return false;
  case CFolderTables::FA_NOT_KEPT: break;
  }
  return ScanForNameNoCase(strFolder, strKey, strFound);
}

bool FindNameNoCase(const std::string &strFolderGiven, const std::string &strName, std::string &strFound) {
  const std::string strFolder = strFolderGiven.empty() ? std::string(".") : strFolderGiven;
  struct stat st;
  if (stat(strFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return FindNameNoCaseIn(strFolder, st, strName, strFound);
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

bool hostLocateChange(const char *strPath, CAt &at) {
  return Locate(strPath, at);
}

void hostSyncFolderAt(const CAt &at, const char *strPath) {
  SyncFolderAt(at, strPath);
}

BOOL sysGetFileAttributes(const CString &strPath, ULONG &ulAttributes) {
  struct stat st;
  if (!ReadAttributes(strPath.ConstData(), ulAttributes, st)) return Fail(errno);
  return TRUE;
}

BOOL sysCreateDirectory(const CString &strPath) {
  if (const int iFault = sysCheckFault(FOP_MKDIR, strPath)) return Fail(iFault);
  CAt at;
  if (!Locate(strPath, at)) return Fail(errno);
  if (mkdirat(at.Fd(), at.Name(), 0777) != 0) return Fail(errno);
  sysCheckFaultDone(FOP_MKDIR, strPath);
  return TRUE;
}

BOOL sysDeleteFile(const CString &strPath) {
  CAt at;
  if (!Locate(strPath, at)) return Fail(errno);
  struct stat st;
  if (fstatat(at.Fd(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (const int iFault = sysCheckFault(FOP_DELETE, strPath)) return Fail(iFault);
  if (unlinkat(at.Fd(), at.Name(), 0) != 0) return Fail(errno);
  return TRUE;
}

BOOL sysRemoveDirectory(const CString &strPath) {
  CAt at;
  if (!Locate(strPath, at)) return Fail(errno);
  struct stat st;
  if (fstatat(at.Fd(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  // rmdir of "link/" would act on the folder the link leads to.
  if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
  if (const int iFault = sysCheckFault(FOP_DELETE, strPath)) return Fail(iFault);
  if (unlinkat(at.Fd(), at.Name(), AT_REMOVEDIR) != 0) return Fail(errno);
  ForgetFolder(strPath);
  return TRUE;
}

BOOL sysMoveFile(const CString &strFrom, const CString &strTo) {
  CAt atFrom, atTo;
  if (!Locate(strFrom, atFrom) || !Locate(strTo, atTo)) return Fail(errno);
  struct stat st;
  if (fstatat(atFrom.Fd(), atFrom.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  const bool bFolder = S_ISDIR(st.st_mode);
  if (fstatat(atTo.Fd(), atTo.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Fail(EEXIST);
  if (const int iFault = sysCheckFault(FOP_RENAME, strFrom)) return Fail(iFault);
  if (RenameNoReplace(atFrom, atTo)) {
    if (bFolder) ForgetFolder(strFrom);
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
  if (!Locate(strFrom, atFrom) || !Locate(strTo, atTo)) return Fail(errno);
  struct stat st;
  if (fstatat(atFrom.Fd(), atFrom.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  // A folder in the target's place is never replaced by a file.
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (const int iFault = sysCheckFault(FOP_RENAME, strFrom)) return Fail(iFault);
  if (renameat(atFrom.Fd(), atFrom.Name(), atTo.Fd(), atTo.Name()) != 0) return Fail(errno);
  SyncFolderAt(atTo, strTo);
  return TRUE;
}

BOOL sysLinkFile(const CString &strFrom, const CString &strTo) {
  if (const int iFault = sysCheckFault(FOP_LINK, strFrom)) return Fail(iFault);
  CAt atFrom, atTo;
  if (!Locate(strFrom, atFrom) || !Locate(strTo, atTo)) return Fail(errno);
  // Without AT_SYMLINK_FOLLOW a symbolic link gets the second name itself, as a rename would move it.
  if (linkat(atFrom.Fd(), atFrom.Name(), atTo.Fd(), atTo.Name(), 0) != 0) return Fail(errno);
  SyncFolderAt(atTo, strTo);
  return TRUE;
}

BOOL sysSyncFile(const CString &strPath) {
  if (const int iFault = sysCheckFault(FOP_SYNC, strPath)) return Fail(iFault);
  CAt at;
  if (!Locate(strPath, at)) return Fail(errno);
  // The bytes of a file are flushed through any descriptor of it; reading is all this one needs. A name that
  // leads to a pipe never waits for a writer, and below a guarded folder a link is not followed.
  const int fd = openat(at.Fd(), at.Name(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (at.IsGuarded() ? O_NOFOLLOW : 0));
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
  if (!Locate(strTo, atTo)) return Fail(errno);
  struct stat stFrom;
  if (stat(strFrom, &stFrom) != 0) return Fail(errno);
  // The mode is changed through the file opened, never its name again; below a guarded folder a link in the
  // file's place is not followed, so the mode of whatever it leads to is never changed.
  const int fd = openat(atTo.Fd(), atTo.Name(),
                        O_RDONLY | O_NONBLOCK | O_CLOEXEC | (atTo.IsGuarded() ? O_NOFOLLOW : 0));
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
    if (!IsDotName(strName.c_str()) && stat(strFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string strFound;
      if (!FindNameNoCaseIn(strFolder, st, strName, strFound)) return strPath;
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

CFolderListingUse sysGetFolderListingUse() { return FolderTables().Use(); }

void sysSetFolderListingBounds(INDEX ctMaxFolders, INDEX ctMaxNames) {
  FolderTables().SetBounds(size_t(std::max<INDEX>(ctMaxFolders, 0)), size_t(std::max<INDEX>(ctMaxNames, 0)));
}

CString sysGetLastFileError() { return CString(t_strLastError.c_str()); }

void sysSetLastFileError(int iHostError) {
  if (iHostError == 0) {
    t_strLastError.clear();
    return;
  }
  Fail(iHostError);
}

void sysSetGuardedFolders(const CStaticStackArray<CString> &astrFolders) {
  CGuard &g = Guard();
  std::lock_guard<std::mutex> lg(g.g_mx);
  g.g_agf.clear();
  g.g_strLinkMet.clear();
  for (const CString &strFolder : astrFolders) {
    const std::string strPath = WithoutTrailingSlashes(strFolder.ConstData());
    // Only an absolute folder below the host's root guards anything.
    if (strPath.size() < 2 || strPath[0] != '/') continue;
    CGuardedFolder gf;
    gf.gf_strPath = strPath;
    g.g_agf.push_back(std::move(gf));
  }
  g.g_bOn.store(!g.g_agf.empty(), std::memory_order_release);
}

BOOL sysHasGuardedFolders() { return Guard().g_bOn.load(std::memory_order_acquire); }

BOOL sysTakeLinkMetOnTheWay(CString &strLink) {
  CGuard &g = Guard();
  std::lock_guard<std::mutex> lg(g.g_mx);
  if (g.g_strLinkMet.empty()) return FALSE;
  strLink = g.g_strLinkMet.c_str();
  g.g_strLinkMet.clear();
  return TRUE;
}

int sysOpenFileForWriting(const CString &strPath, int iFlags, int iMode) {
  CAt at;
  if (!Locate(strPath, at)) return -1;
  return openat(at.Fd(), at.Name(), iFlags, iMode);
}

void sysTakeBackNewFile(const CString &strPath) {
  const int iError = errno;
  CAt at;
  if (Locate(strPath, at)) unlinkat(at.Fd(), at.Name(), 0);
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
