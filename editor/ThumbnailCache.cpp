#include "editor/ThumbnailCache.h"

#include "core/base/CharTables.h"
#include "core/base/Console.h"
#include "core/base/Date.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/ObjectFiles.h"
#include "core/resources/ResourceStock.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureFormat.h"
#include "gui/core/EngineGui.h"
#include "gui/core/Preferences.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CThumbnailsPreferences, CBasePreferences, 3, MDO_CREATABLE)
  MD_MEMBER(tbnp_bUseThumbnails, "4").Label("Use thumbnails")
  MD_MEMBER(tbnp_pixThumbSize, "1").Label("Thumbnail size")
  MD_MEMBER(tbnp_bAutoCache, "3").Label("Cache thumbnails on demand")
  MD_MEMBER(tbnp_ulMaxCachedMemory, "5").Label("Max memory cached by thumbnails (MB)")
MD_END_CLASS();

MD_BEGIN_CLASS(CThumbnail, void, 1, MDO_CREATABLE)
  MD_MEMBER(tbn_strFile, "1")
  MD_MEMBER(tbn_ptxTexture, "2")
  MD_MEMBER(tbn_strInfo, "3")
  MD_MEMBER(tbn_tmFileTime, "4")
  MD_MEMBER(tbn_strUserName, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CThumbnailsDirectory, void, 1, MDO_CREATABLE)
  MD_MEMBER(tbd_ctbnThumbnails, "1").Flags(SMF_OWNED)
  MD_MEMBER(tbd_strDir, "2")
  MD_MEMBER(tbd_ulHash, "3")
  MD_MEMBER(tbd_strHashFileName, "4")
  MD_MEMBER(tbd_bChanged, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CThumbnailsBase, void, 1, MDO_CREATABLE)
  MD_MEMBER(tbnb_ctbdThumbnailDirectories, "1").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

// The age of a folder without thumbnails: older than any folder that was used.
constexpr SQUAD EMPTY_FOLDER_AGE = -(SQUAD(1) << 31);

// One parsed ".thl" file: its path and its lines (item path, source file, source resource name).
struct CThumbnailListLine {
  CString tll_strItem;
  CString tll_strFile;
  CString tll_strResource;
};

struct CThumbnailList {
  CString tl_strPath;
  std::vector<CThumbnailListLine> tl_atllLines;
};

CThumbnailsPreferences *&CurrentPreferences() {
  static CThumbnailsPreferences *s_ptbnp = nullptr;
  return s_ptbnp;
}

CThumbnailsBase *&Base() {
  static CThumbnailsBase *s_ptbnb = nullptr;
  return s_ptbnb;
}

// The parsed lists by path, without case.
std::unordered_map<CString, CThumbnailList, CThumbnailNameHash, CThumbnailNameEqual> &Lists() {
  static std::unordered_map<CString, CThumbnailList, CThumbnailNameHash, CThumbnailNameEqual> s_mapLists;
  return s_mapLists;
}

// The lists that one folder on the disk holds, as a listing of it found them, while the folder's last-write
// time stays what it was: a list that appears in it or goes changes that time. The time is trusted only once it
// lies a few seconds in the past, since a change within the same tick of the file system's clock would leave
// it as it was; until then every request looks for its list.
struct CFolderLists {
  Time fl_tmFolder;
  bool fl_bSettled = false;
  bool fl_bListed = false;
  std::unordered_set<CString, CThumbnailNameHash, CThumbnailNameEqual> fl_setNames; // the lists' file names
};
constexpr SQUAD FOLDER_LISTS_SETTLE_SECONDS = 2;
// Folders remembered at most; past it they are forgotten together (each is listed again).
constexpr size_t MAX_REMEMBERED_FOLDERS = 256;

std::unordered_map<CString, CFolderLists, CThumbnailNameHash, CThumbnailNameEqual> &FolderLists() {
  static std::unordered_map<CString, CFolderLists, CThumbnailNameHash, CThumbnailNameEqual> s_mapFolders;
  return s_mapFolders;
}

// The folders of the lists parsed so far: a parsed list stays in use when its file goes.
std::unordered_set<CString, CThumbnailNameHash, CThumbnailNameEqual> &FoldersOfParsedLists() {
  static std::unordered_set<CString, CThumbnailNameHash, CThumbnailNameEqual> s_setFolders;
  return s_setFolders;
}

void ApplyThumbnailsPreferences(CBasePreferences *pbp) {
  guiSetThumbnailsPreferences(static_cast<CThumbnailsPreferences *>(pbp));
}

void RegisterAtStart() {
  if (guiGetPreferenceHolder() != nullptr) guiRegisterThumbnailPreferences();
}

[[maybe_unused]] const bool g_bStartRegistration = (guiAddStartRegistration(&RegisterAtStart, TRUE), true);

// The use stamps only order uses: a monotonic clock, made strictly increasing so that two requests within one
// tick of the clock still tell which came last.
UQUAD NextUseStamp() {
  static UQUAD s_uqLast = 0;
  const auto ns = std::chrono::steady_clock::now().time_since_epoch();
  const UQUAD uqNow = UQUAD(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count());
  s_uqLast = std::max(uqNow, s_uqLast + 1);
  return s_uqLast;
}

bool IsLineSpace(char ch) { return ch == ' ' || ch == '\t'; }

// One field of a list line: a word up to white space, or a text between double quotes. False for a missing
// field or an unclosed quote.
bool ScanField(const char *&pch, CString &strField) {
  while (IsLineSpace(*pch)) pch++;
  if (*pch == 0) return false;
  const char *pchStart = pch;
  if (*pch == '"') {
    pchStart = ++pch;
    while (*pch != 0 && *pch != '"') pch++;
    if (*pch != '"') return false;
    strField = CString(pchStart, INDEX(pch - pchStart));
    pch++;
    return true;
  }
  while (*pch != 0 && !IsLineSpace(*pch)) pch++;
  strField = CString(pchStart, INDEX(pch - pchStart));
  return true;
}

void ParseListLine(const CString &strLine, CThumbnailList &tl) {
  const char *pch = strLine.ConstData();
  if (pch[0] == 0 || (pch[0] == '/' && pch[1] == '/')) return;
  CThumbnailListLine tll;
  if (!ScanField(pch, tll.tll_strItem) || !ScanField(pch, tll.tll_strFile) || !ScanField(pch, tll.tll_strResource)) {
    conWarning("%1: a line without an item, a source file and a resource name is skipped\n", tl.tl_strPath);
    return;
  }
  tl.tl_atllLines.push_back(tll);
}

// The lines read before a failure stay: the list is what could be read.
void ReadList(CThumbnailList &tl) {
  try {
    CStream strm;
    strm.Open(tl.tl_strPath, "r");
    while (!strm.IsAtEOF()) ParseListLine(strm.GetLine(), tl);
  } catch (const CException &e) {
    conWarning("%1\n", e.GetMessage());
  }
}

// What a folder holds of lists, brought up to the folder's time on the disk; null when the folder is not on the
// disk (then nothing is remembered and every request looks for its list).
CFolderLists *ListsOfFolder(const CString &strFolder) {
  Time tmFolder;
  if (!filGetDiskTime(strFolder, tmFolder)) return nullptr;
  auto &mapFolders = FolderLists();
  auto it = mapFolders.find(strFolder);
  if (it == mapFolders.end()) {
    if (mapFolders.size() >= MAX_REMEMBERED_FOLDERS) mapFolders.clear();
    it = mapFolders.emplace(strFolder, CFolderLists()).first;
    it->second.fl_tmFolder = tmFolder;
  }
  CFolderLists &fl = it->second;
  if (fl.fl_tmFolder != tmFolder) {
    fl.fl_tmFolder = tmFolder;
    fl.fl_bSettled = false;
    fl.fl_bListed = false;
    fl.fl_setNames.clear();
  }
  if (!fl.fl_bSettled) {
    fl.fl_bSettled = timGetSystemTime() - tmFolder >= Time::FromWholeSeconds(FOLDER_LISTS_SETTLE_SECONDS);
  }
  // The folder's time was read before it is listed: a list made after that changes the time again.
  // A folder that could not be read (out of handles, a disk error) stays unlisted: its lists are looked for
  // one by one, and the next request tries the listing again.
  if (fl.fl_bSettled && !fl.fl_bListed) {
    try {
      CStaticStackArray<CString> astrLists;
      if (filTryFindFiles(strFolder, "*.thl", astrLists)) {
        for (const CString &str : astrLists) {
          if (!strHasSuffix(str, "/")) fl.fl_setNames.insert(strFileNameWithExt(str));
        }
        fl.fl_bListed = true;
      }
    } catch (const CException &e) {
      conWarning("%1\n", e.GetMessage());
      fl.fl_setNames.clear();
    }
  }
  return &fl;
}

// Whether a folder is known to hold no list, none of its lists parsed before.
bool HoldsNoList(const CFolderLists *pfl, const CString &strFolder) {
  return pfl != nullptr && pfl->fl_bListed && pfl->fl_setNames.empty() && !FoldersOfParsedLists().contains(strFolder);
}

// The parsed list of a path: parsed once per run, looked for again on every request while it is missing (a
// listing of its folder, still current, tells without looking).
const CThumbnailList *FindList(const CString &strListPath, const CFolderLists *pfl) {
  auto &mapLists = Lists();
  const auto it = mapLists.find(strListPath);
  if (it != mapLists.end()) return &it->second;
  if (pfl != nullptr && pfl->fl_bListed && !pfl->fl_setNames.contains(strFileNameWithExt(strListPath))) return nullptr;
  if (!filFileExists(strListPath)) return nullptr;
  CThumbnailList &tl = mapLists.emplace(strListPath, CThumbnailList{strListPath, {}}).first->second;
  FoldersOfParsedLists().insert(strFileDir(strListPath));
  ReadList(tl);
  return &tl;
}

BOOL IsPowerOfTwo(PIX pix) { return pix > 0 && (pix & (pix - 1)) == 0; }

INDEX HighestBit(SLONG sl) {
  INDEX i = 0;
  while (sl > 1) {
    sl >>= 1;
    i++;
  }
  return i;
}

// The reduced copy of a texture file, or null.
Ptr<CTexture> MakeThumbnailTexture(const CString &strFile, PIX pixThumbSize, CString &strInfo) {
  if (pixThumbSize < 1) return nullptr;
  Ptr<CResource> prs = resObtainResource(CTexture::md_pdtClassType, strFile, "");
  CBaseTexture *ptx = dynamic_cast<CBaseTexture *>(prs.Get());
  if (ptx == nullptr) return nullptr;
  const PIX pixW = ptx->GetWidth();
  const PIX pixH = ptx->GetHeight();
  if (!IsPowerOfTwo(pixW) || !IsPowerOfTwo(pixH)) return nullptr;
  const COLOR *pcolChain = ptx->LockPixels(TRUE);
  if (pcolChain == nullptr) return nullptr;

  const SLONG slRatio = std::max(pixW, pixH) / pixThumbSize;
  const INDEX iLevel = slRatio > 0 ? HighestBit(slRatio) : 0;
  const SQUAD sqFirst = SQUAD(texCalcImageSize(iLevel, pixW, pixH, 1, GFX_RGBA8)) / SQUAD(sizeof(COLOR));
  const PIX pixW1 = std::max<PIX>(pixW >> iLevel, 1);
  const PIX pixH1 = std::max<PIX>(pixH >> iLevel, 1);
  // The chain of a texture without mip-maps may end before the level asked for.
  if (sqFirst + SQUAD(pixW1) * pixH1 > ptx->CountResidentPixels()) return nullptr;
  const std::vector<COLOR> acolLevel(pcolChain + sqFirst, pcolChain + sqFirst + SQUAD(pixW1) * pixH1);

  CStaticTexture *ptxThumb = memNew<CStaticTexture>();
  Ptr<CTexture> ptxResult(ptxThumb);
  ptxThumb->Create(pixW1, pixH1, ptx->HasAlpha() ? TXF_RGBAc : TXF_RGBc, TXF_MIPMAPS | TXF_FASTDXTC);
  ptxThumb->SetPixels(acolLevel.data());
  strInfo = ptx->Describe();
  return ptxResult;
}

SQUAD DirectoryAge(const CThumbnailsDirectory &tbd) {
  if (tbd.tbd_ctbnThumbnails.Count() == 0) return EMPTY_FOLDER_AGE;
  SQUAD sqAge = EMPTY_FOLDER_AGE;
  for (INDEX i = 0; i < tbd.tbd_ctbnThumbnails.Count(); i++) {
    const CThumbnail *ptbn = tbd.tbd_ctbnThumbnails[i];
    if (ptbn != nullptr) sqAge = std::max(sqAge, SQUAD(ptbn->tbn_uqLastUsed));
  }
  return sqAge;
}

// The directory a cache file holds when it is one of this folder; else null (the file's object is freed).
CThumbnailsDirectory *LoadCachedDirectory(const CString &strCacheFile, const CString &strFolder) {
  CMetaPointer mp;
  try {
    mp = mdLoadObject(strCacheFile);
  } catch (const CException &) {
    return nullptr;
  }
  if (!mp.IsValid()) return nullptr;
  if (mp.mp_pdtDataType != CThumbnailsDirectory::md_pdtClassType) {
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    return nullptr;
  }
  CThumbnailsDirectory *ptbd = static_cast<CThumbnailsDirectory *>(mp.mp_pObject);
  if (!ptbd->tbd_strDir.EqualsNoCase(strFolder)) {
    memDelete(ptbd);
    return nullptr;
  }
  return ptbd;
}

CThumbnailsDirectory *NewDirectory(const CString &strFolder, ULONG ulHash, INDEX iCollision) {
  const CString strCacheFile = strPrintF("Temp/ThumbnailsCache/%1_%2.dtb", fmtSpec(ulHash, "08x"),
                                         fmtSpec(iCollision, "04x"));
  CThumbnailsDirectory *ptbd = nullptr;
  if (filFileExists(strCacheFile)) ptbd = LoadCachedDirectory(strCacheFile, strFolder);
  if (ptbd == nullptr) {
    ptbd = memNew<CThumbnailsDirectory>();
    ptbd->tbd_strDir = strFolder;
  }
  // The stored hash and file name may be stale (another case of the folder, a renamed cache file); the
  // search by hash and a writer need the ones of this run.
  ptbd->tbd_ulHash = ulHash;
  ptbd->tbd_strHashFileName = strCacheFile;
  return ptbd;
}

void IndexThumbnails(CThumbnailsDirectory &tbd) {
  const CDynamicContainer<CThumbnail> &ctbn = tbd.tbd_ctbnThumbnails;
  tbd.tbd_mapFirstByName.clear();
  tbd.tbd_mapFirstByName.reserve(size_t(ctbn.Count()));
  for (INDEX i = 0; i < ctbn.Count(); i++) {
    if (ctbn[i] != nullptr) tbd.tbd_mapFirstByName.emplace(ctbn[i]->tbn_strFile, i);
  }
  tbd.tbd_ctIndexed = ctbn.Count();
}

// The place of the first thumbnail of the file, or -1.
INDEX FirstThumbnailOf(CThumbnailsDirectory &tbd, const CString &strFile) {
  const CDynamicContainer<CThumbnail> &ctbn = tbd.tbd_ctbnThumbnails;
  if (tbd.tbd_ctIndexed != ctbn.Count()) IndexThumbnails(tbd);
  auto it = tbd.tbd_mapFirstByName.find(strFile);
  if (it == tbd.tbd_mapFirstByName.end()) return -1;
  const INDEX i = it->second;
  if (i < ctbn.Count() && ctbn[i] != nullptr && ctbn[i]->tbn_strFile.EqualsNoCase(strFile)) return i;
  IndexThumbnails(tbd);
  it = tbd.tbd_mapFirstByName.find(strFile);
  return it == tbd.tbd_mapFirstByName.end() ? -1 : it->second;
}

void AddThumbnail(CThumbnailsDirectory &tbd, CThumbnail *ptbn) {
  CDynamicContainer<CThumbnail> &ctbn = tbd.tbd_ctbnThumbnails;
  const bool bIndexCurrent = tbd.tbd_ctIndexed == ctbn.Count();
  ctbn.Add(ptbn);
  if (!bIndexCurrent) return;
  tbd.tbd_mapFirstByName.emplace(ptbn->tbn_strFile, ctbn.Count() - 1);
  tbd.tbd_ctIndexed = ctbn.Count();
}

// A thumbnail whose time cannot be read is passed over; an outdated one is removed when thumbnails are made
// on demand. Null when the folder has none for the file.
CThumbnail *FindThumbnail(CThumbnailsDirectory &tbd, const CString &strFile, BOOL bAutoCache) {
  CDynamicContainer<CThumbnail> &ctbn = tbd.tbd_ctbnThumbnails;
  const INDEX iFirst = FirstThumbnailOf(tbd, strFile);
  if (iFirst < 0) return nullptr;
  // Past the first one, only a thumbnail whose time could not be read leads on to another of the same file.
  for (INDEX i = iFirst; i < ctbn.Count(); i++) {
    CThumbnail *ptbn = ctbn[i];
    if (ptbn == nullptr || !ptbn->tbn_strFile.EqualsNoCase(strFile)) continue;
    Time tmFile;
    try {
      tmFile = filGetFileTime_t(strFile);
    } catch (const CException &e) {
      conError("%1\n", e.GetMessage());
      continue;
    }
    if (tmFile == ptbn->tbn_tmFileTime || !bAutoCache) return ptbn;
    ctbn.Delete(i);
    memDelete(ptbn);
    // The places after it moved: the index is built again at the next request.
    tbd.tbd_ctIndexed = -1;
    return nullptr;
  }
  return nullptr;
}

CThumbnail *MakeThumbnail(const CString &strFile, const CString &strResource, PIX pixThumbSize) {
  Ptr<CTexture> ptx;
  CString strInfo;
  Time tmFile;
  try {
    ptx = MakeThumbnailTexture(strFile, pixThumbSize, strInfo);
    if (ptx.Get() == nullptr) return nullptr;
    tmFile = filGetFileTime_t(strFile);
  } catch (const CException &) {
    return nullptr;
  }
  CThumbnail *ptbn = memNew<CThumbnail>();
  ptbn->tbn_strFile = strFile;
  ptbn->tbn_ptxTexture = ptx;
  ptbn->tbn_strInfo = strInfo;
  ptbn->tbn_tmFileTime = tmFile;
  ptbn->tbn_strUserName = strResource;
  return ptbn;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The records.

// The names' hash without case, as the file layer compares them.
size_t CThumbnailNameHash::operator()(const CString &strName) const { return strHash(strName.ConstData()); }

CThumbnailsDirectory::CThumbnailsDirectory() { tbd_ctbnThumbnails.ssa_ctGrowStep = 16; }

CThumbnailsDirectory::CThumbnailsDirectory(const CThumbnailsDirectory &tbd) : CThumbnailsDirectory() { *this = tbd; }

CThumbnailsDirectory &CThumbnailsDirectory::operator=(const CThumbnailsDirectory &tbd) {
  if (&tbd == this) return *this;
  DeleteThumbnails();
  for (INDEX i = 0; i < tbd.tbd_ctbnThumbnails.Count(); i++) {
    const CThumbnail *ptbn = tbd.tbd_ctbnThumbnails[i];
    tbd_ctbnThumbnails.Add(ptbn != nullptr ? memNew<CThumbnail>(*ptbn) : nullptr);
  }
  tbd_strDir = tbd.tbd_strDir;
  tbd_ulHash = tbd.tbd_ulHash;
  tbd_strHashFileName = tbd.tbd_strHashFileName;
  tbd_bChanged = tbd.tbd_bChanged;
  tbd_mapFirstByName.clear();
  tbd_ctIndexed = -1;
  return *this;
}

CThumbnailsDirectory::~CThumbnailsDirectory() { DeleteThumbnails(); }

void CThumbnailsDirectory::DeleteThumbnails() {
  for (INDEX i = 0; i < tbd_ctbnThumbnails.Count(); i++) memDelete(tbd_ctbnThumbnails[i]);
  tbd_ctbnThumbnails.Clear();
  tbd_mapFirstByName.clear();
  tbd_ctIndexed = -1;
}

CThumbnailsBase::CThumbnailsBase() { tbnb_ctbdThumbnailDirectories.ssa_ctGrowStep = 16; }

CThumbnailsBase::~CThumbnailsBase() {
  for (INDEX i = 0; i < tbnb_ctbdThumbnailDirectories.Count(); i++) memDelete(tbnb_ctbdThumbnailDirectories[i]);
  tbnb_ctbdThumbnailDirectories.Clear();
}

// ---------------------------------------------------------------------------------------------------------
// The page.

CBasePreferences *guiCreateThumbnailsPreferences() { return memNew<CThumbnailsPreferences>(); }
CThumbnailsPreferences *guiGetThumbnailsPreferences() { return CurrentPreferences(); }

void guiSetThumbnailsPreferences(CThumbnailsPreferences *ptbnp) {
  CThumbnailsPreferences *ptbnpOld = CurrentPreferences();
  if (ptbnpOld == ptbnp) return;
  CurrentPreferences() = ptbnp;
  memDeleteObject(ptbnpOld);
}

void guiRegisterThumbnailPreferences() {
  guiRegisterPreferencePage(IDENT("Gui/Thumbnails"), "EngineGUI", &guiCreateThumbnailsPreferences,
                            &ApplyThumbnailsPreferences, nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Sources.

void guiResolveThumbnailSource(const CString &strPath, CString &strFile, CString &strResource) {
  strFile = "";
  strResource = "";
  // Most items are plain files: their path is the file part as it is, without a copy.
  const bool bResourcePath = std::strchr(strPath.ConstData(), '|') != nullptr;
  CString strFilePartCopy, strResourcePart;
  if (bResourcePath) resSplitResourcePath(strPath, strFilePartCopy, strResourcePart);
  const CString &strFilePart = bResourcePath ? strFilePartCopy : strPath;
  if (strResourcePart.Length() != 0) {
    Ptr<CResource> prs;
    try {
      prs = resObtainResource(CResource::md_pdtClassType, strFilePart, strResourcePart);
    } catch (const CException &e) {
      conWarning("%1\n", e.GetMessage());
    }
    if (prs.Get() == nullptr) return;
    strFile = prs->GetThumbnail();
    strResource = strResourcePart;
    if (strFile.Length() != 0) return;
  }
  // The file layer takes "\\" for "/": an item spelled with it belongs to the folder it names, not to the root.
  const bool bBackslashes = std::strchr(strFilePart.ConstData(), '\\') != nullptr;
  CString strSlashedCopy;
  if (bBackslashes) {
    strSlashedCopy = strFilePart;
    strSlashedCopy.ReplaceAllCase("\\", "/");
  }
  const CString &strListFile = bBackslashes ? strSlashedCopy : strFilePart;
  const CString strFolder = strFileDir(strListFile);
  const CFolderLists *pfl = ListsOfFolder(strFolder);
  const CThumbnailList *ptl = HoldsNoList(pfl, strFolder) ? nullptr : FindList(strNoExt(strListFile) + ".thl", pfl);
  if (ptl != nullptr) {
    for (const CThumbnailListLine &tll : ptl->tl_atllLines) {
      if (!tll.tll_strItem.EqualsNoCase(strPath)) continue;
      strFile = tll.tll_strFile;
      strResource = tll.tll_strResource;
      return;
    }
  }
  // The suffix test first spares a copy of the extension for most items.
  if (!strHasSuffix(strPath, ".tex") && !strHasSuffix(strPath, ".tga")) return;
  const CString strExt = strFileExt(strPath);
  if (strExt.EqualsNoCase(".tex") || strExt.EqualsNoCase(".tga")) strFile = strPath;
}

// ---------------------------------------------------------------------------------------------------------
// The cache.

CThumbnail *guiGetThumbnail(const CString &strPath) {
  const CThumbnailsPreferences *ptbnp = CurrentPreferences();
  if (ptbnp == nullptr || !ptbnp->tbnp_bUseThumbnails) return nullptr;
  CString strFile, strResource;
  guiResolveThumbnailSource(strPath, strFile, strResource);
  if (strFile.Length() == 0) return nullptr;

  const UQUAD uqNow = NextUseStamp();
  const CString strFolder = strFileDir(strFile);
  const ULONG ulHash = strHash(strFolder);
  if (Base() == nullptr) Base() = memNew<CThumbnailsBase>();
  CDynamicContainer<CThumbnailsDirectory> &ctbd = Base()->tbnb_ctbdThumbnailDirectories;

  CThumbnailsDirectory *ptbd = nullptr;
  INDEX ctCollisions = 0;
  for (INDEX i = 0; i < ctbd.Count(); i++) {
    CThumbnailsDirectory *ptbdAt = ctbd[i];
    if (ptbdAt->tbd_ulHash != ulHash) continue;
    if (ptbdAt->tbd_strDir.EqualsNoCase(strFolder)) {
      ptbd = ptbdAt;
      break;
    }
    ctCollisions++;
  }
  BOOL bNewDirectory = FALSE;
  if (ptbd == nullptr) {
    ptbd = NewDirectory(strFolder, ulHash, ctCollisions);
    ctbd.Add(ptbd);
    bNewDirectory = TRUE;
  }

  CThumbnail *ptbn = FindThumbnail(*ptbd, strFile, ptbnp->tbnp_bAutoCache);
  if (ptbn == nullptr) {
    if (!ptbnp->tbnp_bAutoCache) return nullptr;
    ptbn = MakeThumbnail(strFile, strResource, ptbnp->tbnp_pixThumbSize);
    if (ptbn == nullptr) return nullptr;
    AddThumbnail(*ptbd, ptbn);
    ptbd->tbd_bChanged = 1;
  }
  ptbn->tbn_uqLastUsed = uqNow;
  // The folder just added stays whatever the budget (the trim keeps the newest one), and so does the
  // thumbnail it returns.
  if (bNewDirectory) guiTrimThumbnailCache();
  return ptbn;
}

UQUAD guiGetThumbnailMemory() {
  if (Base() == nullptr) return 0;
  UQUAD uqBytes = 0;
  const CDynamicContainer<CThumbnailsDirectory> &ctbd = Base()->tbnb_ctbdThumbnailDirectories;
  for (INDEX i = 0; i < ctbd.Count(); i++) {
    const CDynamicContainer<CThumbnail> &ctbn = ctbd[i]->tbd_ctbnThumbnails;
    for (INDEX j = 0; j < ctbn.Count(); j++) {
      if (ctbn[j] == nullptr) continue;
      CTexture *ptx = ctbn[j]->tbn_ptxTexture.Get();
      if (ptx != nullptr) uqBytes += UQUAD(std::max<INDEX>(ptx->GetDeviceMemorySize(), 0));
    }
  }
  return uqBytes;
}

void guiTrimThumbnailCache() {
  const CThumbnailsPreferences *ptbnp = CurrentPreferences();
  if (ptbnp == nullptr || Base() == nullptr) return;
  // In 64 bits: budgets of 4096 MB and more would wrap around in 32.
  const UQUAD uqBudget = UQUAD(ptbnp->tbnp_ulMaxCachedMemory) << 20;
  CDynamicContainer<CThumbnailsDirectory> &ctbd = Base()->tbnb_ctbdThumbnailDirectories;
  while (ctbd.Count() > 1 && guiGetThumbnailMemory() > uqBudget) {
    const INDEX ctBefore = ctbd.Count();
    guiDropOldestThumbnailDirectory();
    if (ctbd.Count() == ctBefore) break;
  }
}

void guiDropOldestThumbnailDirectory() {
  if (Base() == nullptr) return;
  CDynamicContainer<CThumbnailsDirectory> &ctbd = Base()->tbnb_ctbdThumbnailDirectories;
  const SQUAD sqNow = SQUAD(NextUseStamp());
  INDEX iOldest = -1;
  SQUAD sqOldest = sqNow;
  for (INDEX i = 0; i < ctbd.Count(); i++) {
    const SQUAD sqAge = DirectoryAge(*ctbd[i]);
    if (sqAge < sqOldest) {
      sqOldest = sqAge;
      iOldest = i;
    }
  }
  if (iOldest < 0) return;
  CThumbnailsDirectory *ptbd = ctbd[iOldest];
  ctbd.Remove(ptbd);
  memDelete(ptbd);
}

CThumbnailsBase *guiGetThumbnailsBase() { return Base(); }

void guiFreeThumbnailCache() {
  memDelete(Base());
  Base() = nullptr;
  Lists().clear();
  FolderLists().clear();
  FoldersOfParsedLists().clear();
}
