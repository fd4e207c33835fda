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

// A folder of a guarded folder's way (the guarded folder itself, or a folder between it and its anchor) that
// this process made: its name must still lead to the folder made, which sysTakeLinkMetOnTheWay asks.
struct CMadeFolder {
  std::string mf_strKey; // relative to the anchor
};

struct CGuardedFolder {
  std::string gf_strPath;   // the host path as it was named, without a trailing "/"
  // The deepest folder of that path that was there when the guard was set (the guarded folder itself when it
  // was), opened then with the links in its path followed: they are the choice of whoever named the folder.
  // Everything below it is reached without following a link, the guarded folder's own creation included.
  // "" stands for the host's root. A null handle: the anchor is not open (this process removed it), and the
  // next change opens the deepest folder of the path there is then.
  std::string gf_strAnchor;
  PFolderHandle gf_pAnchor;
  std::string gf_strWay; // the guarded folder's path relative to the anchor; "" when it is the anchor
  // The folders below the anchor that were reached, by their path relative to it ("Data/Deep").
  std::unordered_map<std::string, PFolderHandle, CViewHash, std::equal_to<>> gf_mapBelow;
  std::vector<CMadeFolder> gf_amfMade;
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
// KeptFoldersBound) the kept handles are let go, and a folder is walked down to again from its anchor,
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

bool IsBelow(const std::string &strPath, const std::string &strFolder) {
  return strPath.size() > strFolder.size() + 1 && strPath.compare(0, strFolder.size(), strFolder) == 0 &&
         strPath[strFolder.size()] == '/';
}

bool IsBelowOrSame(const std::string &strPath, const std::string &strFolder) {
  return strPath == strFolder || IsBelow(strPath, strFolder);
}

// Whether a key (relative to the anchor) names a folder of the guarded folder's way: its handle is held for
// the run, as the folder made is the run's own.
bool IsOnTheWay(const CGuardedFolder &gf, std::string_view strvKey) {
  const std::string &strWay = gf.gf_strWay;
  return strvKey.size() <= strWay.size() && strWay.compare(0, strvKey.size(), strvKey) == 0 &&
         (strvKey.size() == strWay.size() || strWay[strvKey.size()] == '/');
}

// Lets go of every kept handle below the guarded folders (those of changes in flight stay open until they
// end); whether there were any. The handles of the anchors and of the folders on the way from them to the
// guarded folders stay: there are a few of them at most.
bool LetGoOfKeptFolders(CGuard &g) {
  bool bAny = false;
  for (CGuardedFolder &gf : g.g_agf) {
    for (auto it = gf.gf_mapBelow.begin(); it != gf.gf_mapBelow.end();) {
      const bool bStays = IsOnTheWay(gf, it->first);
      bAny = bAny || !bStays;
      it = bStays ? std::next(it) : gf.gf_mapBelow.erase(it);
    }
  }
  return bAny;
}

bool IsOutOfDescriptors(int iError) { return iError == EMFILE || iError == ENFILE; }

std::string WithoutTrailingSlashes(const char *strPath) {
  std::string str = strPath;
  while (str.size() > 1 && str.back() == '/') str.pop_back();
  return str;
}

// The host path of a key relative to a guarded folder's anchor.
std::string HostPathOf(const CGuardedFolder &gf, std::string_view strvKey) {
  return gf.gf_strAnchor + "/" + std::string(strvKey);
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
// the guarded folder (pInside, when it was reached) is followed (the folder it opened is asked where it lies,
// so that nothing can change that between the question and the open); any other is noted for the run and
// refused.
PFolderHandle OpenBelow(CGuard &g, const PFolderHandle &pInside, const PFolderHandle &pParent,
                        const std::string &strName, const std::string &strHost) {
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
    const int fdFollowed = pInside ? openat(pParent->fh_fd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fdFollowed >= 0) {
      const std::string strInside = PathOfDescriptor(pInside->fh_fd);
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

// Opens a folder of the guarded folder's path ("" for the host's root), its links followed, as the anchor that
// the rest of the path is reached from; false with errno.
bool OpenAnchorAt(CGuard &g, CGuardedFolder &gf, const std::string &strAnchor) {
  const char *strOpen = strAnchor.empty() ? "/" : strAnchor.c_str();
  int fd = open(strOpen, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && IsOutOfDescriptors(errno) && LetGoOfKeptFolders(g)) {
    fd = open(strOpen, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return false;
  gf.gf_pAnchor = std::make_shared<CFolderHandle>(fd);
  gf.gf_strAnchor = strAnchor;
  gf.gf_strWay = strAnchor.size() == gf.gf_strPath.size() ? std::string() : gf.gf_strPath.substr(strAnchor.size() + 1);
  return true;
}

// The anchor at the deepest folder of the guarded folder's path that is there; false with errno when none
// can be opened.
bool OpenAnchor(CGuard &g, CGuardedFolder &gf) {
  for (std::string strAnchor = gf.gf_strPath;; strAnchor.resize(strAnchor.find_last_of('/'))) {
    if (OpenAnchorAt(g, gf, strAnchor)) return true;
    if (errno != ENOENT || strAnchor.empty()) return false;
  }
}

// The handle of a folder below the anchor, by its key ("" for the anchor itself): the one kept, or each folder
// on the way opened from its parent's. Null with errno when it cannot be reached.
PFolderHandle ReachFolder(CGuard &g, CGuardedFolder &gf, std::string_view strvKey) {
  if (!gf.gf_pAnchor && !OpenAnchor(g, gf)) return nullptr;
  if (strvKey.empty()) return gf.gf_pAnchor;
  const auto itKept = gf.gf_mapBelow.find(strvKey);
  if (itKept != gf.gf_mapBelow.end()) return itKept->second;
  // Links inside the guarded folder lead where they lead, once it is reached.
  PFolderHandle pInside = gf.gf_pAnchor;
  if (!gf.gf_strWay.empty()) {
    const auto itGuarded = gf.gf_mapBelow.find(gf.gf_strWay);
    pInside = itGuarded != gf.gf_mapBelow.end() ? itGuarded->second : nullptr;
  }
  PFolderHandle pFolder = gf.gf_pAnchor;
  size_t iStart = 0;
  for (size_t ctDepth = 0; iStart <= strvKey.size(); ctDepth++) {
    if (ctDepth >= MAX_GUARDED_DEPTH) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    size_t iSlash = strvKey.find('/', iStart);
    if (iSlash == std::string_view::npos) iSlash = strvKey.size();
    const std::string strComponent(strvKey.substr(iStart, iSlash - iStart));
    const std::string_view strvSoFar = strvKey.substr(0, iSlash);
    iStart = iSlash + 1;
    if (strComponent.empty() || strComponent == ".") continue;
    if (strComponent == "..") {
      errno = EINVAL;
      return nullptr;
    }
    const auto it = gf.gf_mapBelow.find(strvSoFar);
    if (it != gf.gf_mapBelow.end()) {
      pFolder = it->second;
      continue;
    }
    PFolderHandle pBelow = OpenBelow(g, pInside, pFolder, strComponent, HostPathOf(gf, strvSoFar));
    if (!pBelow) return nullptr;
    if (KeptFolderCount(g) >= KeptFoldersBound()) LetGoOfKeptFolders(g);
    gf.gf_mapBelow.emplace(std::string(strvSoFar), pBelow);
    if (strvSoFar == gf.gf_strWay) pInside = pBelow;
    pFolder = std::move(pBelow);
  }
  return pFolder;
}

// The guarded folder whose tree a path lies in, and its key relative to that folder's anchor: a path below a
// guarded folder (the deepest one), or a folder on the way from an anchor to its guarded folder (so that the
// guarded folder's own creation, and of those above it, is made through the anchor too). Null elsewhere.
CGuardedFolder *FindTree(CGuard &g, const std::string &strFull, std::string &strKey) {
  CGuardedFolder *pgf = nullptr;
  for (CGuardedFolder &gf : g.g_agf) {
    if (IsBelow(strFull, gf.gf_strPath) && (pgf == nullptr || gf.gf_strPath.size() > pgf->gf_strPath.size())) pgf = &gf;
  }
  if (pgf == nullptr) {
    for (CGuardedFolder &gf : g.g_agf) {
      if (!gf.gf_pAnchor) OpenAnchor(g, gf);
      if (gf.gf_pAnchor && IsBelow(strFull, gf.gf_strAnchor) && IsBelowOrSame(gf.gf_strPath, strFull)) {
        pgf = &gf;
        break;
      }
    }
  }
  if (pgf == nullptr) return nullptr;
  if (!pgf->gf_pAnchor) OpenAnchor(g, *pgf);
  // Below the guarded folder, below the anchor too; without an anchor the walk fails with the host's reason.
  if (!IsBelow(strFull, pgf->gf_strAnchor)) {
    strKey.clear();
    return pgf;
  }
  strKey = strFull.substr(pgf->gf_strAnchor.size() + 1);
  return pgf;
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

// Drops the handles of a folder and of everything below it, and what is known of the folders made there. An
// anchor that goes moves up to the folder that held it, which the removal or rename has just acted in.
void ForgetFolder(CGuard &g, const std::string &strFull) {
  for (CGuardedFolder &gf : g.g_agf) {
    if (!gf.gf_pAnchor) continue;
    if (strFull == gf.gf_strAnchor || IsBelow(gf.gf_strAnchor, strFull)) {
      gf.gf_pAnchor = nullptr;
      gf.gf_mapBelow.clear();
      gf.gf_amfMade.clear();
      const size_t iSlash = strFull.find_last_of('/');
      if (iSlash != std::string::npos && IsBelowOrSame(gf.gf_strPath, strFull)) {
        OpenAnchorAt(g, gf, strFull.substr(0, iSlash));
      }
      continue;
    }
    if (!IsBelow(strFull, gf.gf_strAnchor)) continue;
    const std::string strKey = strFull.substr(gf.gf_strAnchor.size() + 1);
    for (auto it = gf.gf_mapBelow.begin(); it != gf.gf_mapBelow.end();) {
      it = IsBelowOrSame(it->first, strKey) ? gf.gf_mapBelow.erase(it) : std::next(it);
    }
    std::erase_if(gf.gf_amfMade, [&](const CMadeFolder &mf) { return IsBelowOrSame(mf.mf_strKey, strKey); });
  }
}

// Whether the names of the folders that this process made on the guarded folders' ways still lead to them;
// a link in the place of one is noted as met (and the folder is not asked about again).
void CheckMadeFolders(CGuard &g) {
  for (CGuardedFolder &gf : g.g_agf) {
    for (auto it = gf.gf_amfMade.begin(); it != gf.gf_amfMade.end();) {
      const size_t iSlash = it->mf_strKey.find_last_of('/');
      const std::string_view strvParent =
          iSlash == std::string::npos ? std::string_view() : std::string_view(it->mf_strKey).substr(0, iSlash);
      const std::string strName = iSlash == std::string::npos ? it->mf_strKey : it->mf_strKey.substr(iSlash + 1);
      // A folder above it that was swapped is met on the way to it (and noted there).
      const PFolderHandle pParent = ReachFolder(g, gf, strvParent);
      struct stat st;
      if (pParent && fstatat(pParent->fh_fd, strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        g.g_strLinkMet = HostPathOf(gf, it->mf_strKey);
        it = gf.gf_amfMade.erase(it);
        continue;
      }
      ++it;
    }
  }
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
  std::string strKey;
  CGuardedFolder *pgf = FindTree(g, strFull, strKey);
  if (pgf == nullptr) {
    at.at_strName = strPath;
    return true;
  }
  if (!pgf->gf_pAnchor) return false;
  const size_t iLastSlash = strKey.find_last_of('/');
  const std::string_view strvName =
      iLastSlash == std::string::npos ? std::string_view(strKey) : std::string_view(strKey).substr(iLastSlash + 1);
  if (strvName.empty() || strvName == "." || strvName == "..") {
    errno = EINVAL;
    return false;
  }
  at.at_strName = std::string(strvName);
  const std::string_view strvFolder =
      iLastSlash == std::string::npos ? std::string_view() : std::string_view(strKey).substr(0, iLastSlash);
  at.at_pFolder = ReachFolder(g, *pgf, strvFolder);
  return at.at_pFolder != nullptr;
}

bool hostHoldMadeFolder(const char *strPath) {
  CGuard &g = Guard();
  if (!g.g_bOn.load(std::memory_order_acquire)) return true;
  const std::string strFull = WithoutTrailingSlashes(strPath);
  std::lock_guard<std::mutex> lg(g.g_mx);
  std::string strKey;
  CGuardedFolder *pgf = FindTree(g, strFull, strKey);
  if (pgf == nullptr) return true;
  const PFolderHandle pMade = strKey.empty() ? nullptr : ReachFolder(g, *pgf, strKey);
  if (!pMade) return false;
  struct stat st;
  if (fstat(pMade->fh_fd, &st) != 0) return false;
  // Whoever put another folder in its place may write into that one; what the run writes is never theirs.
  if (st.st_uid != geteuid()) {
    ForgetFolder(g, strFull);
    errno = EEXIST;
    return false;
  }
  if (IsOnTheWay(*pgf, strKey)) pgf->gf_amfMade.push_back(CMadeFolder{strKey});
  return true;
}

void hostForgetFolder(const char *strPath) {
  CGuard &g = Guard();
  if (!g.g_bOn.load(std::memory_order_acquire)) return;
  const std::string strFull = WithoutTrailingSlashes(strPath);
  std::lock_guard<std::mutex> lg(g.g_mx);
  ForgetFolder(g, strFull);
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
  // The links on the way to each are followed now, once: a folder swapped for a link later is not.
  for (CGuardedFolder &gf : g.g_agf) OpenAnchor(g, gf);
  g.g_bOn.store(!g.g_agf.empty(), std::memory_order_release);
}

BOOL sysHasGuardedFolders() { return Guard().g_bOn.load(std::memory_order_acquire); }

BOOL sysTakeLinkMetOnTheWay(CString &strLink) {
  CGuard &g = Guard();
  std::lock_guard<std::mutex> lg(g.g_mx);
  if (g.g_strLinkMet.empty()) CheckMadeFolders(g);
  if (g.g_strLinkMet.empty()) return FALSE;
  strLink = g.g_strLinkMet.c_str();
  g.g_strLinkMet.clear();
  return TRUE;
}
