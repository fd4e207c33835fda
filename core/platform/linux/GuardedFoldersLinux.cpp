#include "core/platform/linux/GuardedFoldersLinux.h"

#include "core/platform/HostFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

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
// The most folder handles kept below all guarded folders together, whatever the process may open: each is an
// open descriptor, and the files being copied, the journal and the log need theirs too. Past the bound (see
// KeptFoldersBound) the kept handles are let go, and a folder is walked down to again from its guarded folder,
// refusing links on the way as the first walk did.
constexpr INDEX MAX_KEPT_FOLDERS = 256;
constexpr INDEX MIN_KEPT_FOLDERS = 4;

// A quarter of the files that the process may hold open, as HostFiles.h promises. Asked of the host each time
// a folder is added: a run's limit may be lowered while it runs.
size_t KeptFoldersBound() {
  return size_t(std::clamp<INDEX>(sysGetOpenFilesLimit() / 4, MIN_KEPT_FOLDERS, MAX_KEPT_FOLDERS));
}

size_t KeptFolderCount(const CGuard &g) {
  size_t ct = 0;
  for (const CGuardedFolder &gf : g.g_agf) ct += gf.gf_mapBelow.size();
  return ct;
}

// Lets go of every kept handle below the guarded folders (those of changes in flight stay open until they
// end); whether there were any. The guarded folders' own handles stay: there are a few of them at most.
bool LetGoOfKeptFolders(CGuard &g) {
  bool bAny = false;
  for (CGuardedFolder &gf : g.g_agf) {
    bAny = bAny || !gf.gf_mapBelow.empty();
    gf.gf_mapBelow.clear();
  }
  return bAny;
}

bool IsOutOfDescriptors(int iError) { return iError == EMFILE || iError == ENFILE; }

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
  int fd = openat(pParent->fh_fd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Out of descriptors (the bound guesses at what the rest of the process holds): the kept handles make room.
  if (fd < 0 && IsOutOfDescriptors(errno) && LetGoOfKeptFolders(g)) {
    fd = openat(pParent->fh_fd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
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

} // namespace

bool hostLocateChange(const char *strPath, CAt &at) {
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
    int fd = open(strRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && IsOutOfDescriptors(errno) && LetGoOfKeptFolders(g)) {
      fd = open(strRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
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
    if (KeptFolderCount(g) >= KeptFoldersBound()) LetGoOfKeptFolders(g);
    pgf->gf_mapBelow.emplace(std::string(strvKey), pBelow);
    pFolder = std::move(pBelow);
  }
  at.at_pFolder = std::move(pFolder);
  return true;
}

void hostForgetFolder(const char *strPath) {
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

int hostOpenAt(const CAt &at, int iFlags, int iMode) {
  const int fd = openat(at.Fd(), at.Name(), iFlags, iMode);
  const int iError = errno;
  if (fd >= 0 || !IsOutOfDescriptors(iError)) return fd;
  CGuard &g = Guard();
  std::unique_lock<std::mutex> ul(g.g_mx);
  const bool bRoomMade = LetGoOfKeptFolders(g);
  ul.unlock();
  if (!bRoomMade) {
    errno = iError;
    return -1;
  }
  return openat(at.Fd(), at.Name(), iFlags, iMode);
}

void hostSyncFolderAt(const CAt &at, const char *strPath) {
  if (at.IsGuarded()) {
    fsync(at.Fd());
    return;
  }
  SyncFolderOf(strPath);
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
