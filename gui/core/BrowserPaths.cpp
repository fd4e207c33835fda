#include "gui/core/BrowserPaths.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/platform/DriveTable.h"
#include "core/platform/HostFiles.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "gui/core/CustomTrees.h"

#include <cstring>

namespace {

// Disk folders deeper than this below the start of a copy or a search are not walked: a folder loop that
// the link test cannot see (an archive, a bind mount) must still end.
constexpr INDEX BROWSER_DISK_MAX_DEPTH = 64;

const char *const BROWSER_TOP = "@";
const char *const BROWSER_DRIVES = "$/";

FBrowserFavoriteRemover &FavoriteRemover() {
  static FBrowserFavoriteRemover s_pfn = nullptr;
  return s_pfn;
}

BOOL EndsWith(const CString &str, char ch) {
  const INDEX ct = str.Length();
  return ct > 0 && str.GetChar(ct - 1) == ch;
}

// One trailing character dropped when it is there.
CString WithoutTrailing(const CString &str, char ch) {
  CString strResult = str;
  if (EndsWith(strResult, ch)) strResult.TrimRight(1);
  return strResult;
}

BOOL IsSlash(char ch) { return ch == '/' || ch == '\\'; }

// "//server/..." (or with backslashes): there are no network drives, so such a path is only text.
BOOL IsNetworkPath(const CString &strPath) { return IsSlash(strPath.GetChar(0)) && IsSlash(strPath.GetChar(1)); }

// "//server/" of a network path; "$/" when no server name is closed by a slash.
CString NetworkRoot(const CString &strPath) {
  const char *str = strPath.ConstData();
  for (INDEX i = 2; str[i] != 0; i++) {
    if (IsSlash(str[i])) return CString("//") + CString(str + 2, i - 2) + "/";
  }
  return BROWSER_DRIVES;
}

// The parent of a network path, by its text: never above its server root, which is its own parent.
CString NetworkParent(const CString &strPath) {
  const CString strRoot = NetworkRoot(strPath);
  if (strRoot == BROWSER_DRIVES) return BROWSER_DRIVES;
  if (strPath.Length() <= strRoot.Length()) return strRoot;
  const CString strTrimmed = WithoutTrailing(WithoutTrailing(strPath, '/'), '|');
  INDEX iSlash = -1;
  for (INDEX i = 0; i < strTrimmed.Length(); i++) {
    if (IsSlash(strTrimmed.GetChar(i))) iSlash = i;
  }
  if (iSlash + 1 < strRoot.Length()) return strRoot;
  return strLeft(strTrimmed, iSlash + 1);
}

// The directory a tree path names, or null when it names none: its tree is not loaded, a name on the way is
// missing, or the path does not go on with "/" after ">". pct is the path's loaded tree, null when none is.
CCustomTreeDirectory *ResolveTreeDirectory(const CString &strPath, CCustomTree *&pct) {
  pct = guiFindCustomTree(strPath);
  if (pct == nullptr) return nullptr;
  const INDEX iClose = strFindChar(strPath, '>');
  if (iClose < 0 || strPath.GetChar(iClose + 1) != '/') return nullptr;
  return pct->FindDirectory(strPath);
}

// The same for a caller that has no use for the tree.
CCustomTreeDirectory *ResolveTreeDirectory(const CString &strPath) {
  CCustomTree *pct = nullptr;
  return ResolveTreeDirectory(strPath, pct);
}

BOOL IsReadOnlyTree(const CCustomTree &ct) {
  return filFileExists(ct.ct_strFileName) && filIsReadOnly(ct.ct_strFileName);
}

// TRUE for a tree that may be changed; a read-only one is refused with the warning users know.
BOOL IsWritableTree(const CCustomTree &ct) {
  if (!IsReadOnlyTree(ct)) return TRUE;
  conWarning("Custom tree \"%1\" is read-only.\n", ct.ct_strName);
  return FALSE;
}

// The directory of a tree path that an edit may change: null when the path names none, and when its tree is
// read-only, which is said even when the directory is missing too.
CCustomTreeDirectory *ResolveWritableTreeDirectory(const CString &strPath, CCustomTree *&pct) {
  CCustomTreeDirectory *pctd = ResolveTreeDirectory(strPath, pct);
  if (pct == nullptr || !IsWritableTree(*pct)) return nullptr;
  return pctd;
}

// The path of a tree directory as the browser names it.
CString TreeDirectoryPath(const CCustomTree &ct, const CCustomTreeDirectory *pctd) {
  CString strInside;
  ct.ct_ctdRootDirectory.BuildPathTo(pctd, strInside);
  return ct.GetRootPath() + strInside;
}

// The part of a tree path up to and including its last "/": the directory it resolves to, named as given.
CString TreeDirectoryPrefix(const CString &strPath) {
  const INDEX iSlash = strFindCharReverse(strPath, '/');
  return strLeft(strPath, iSlash + 1);
}

// A name that becomes one component of a path: a directory of a tree, a tree's file or a disk folder.
BOOL IsPlainName(const CString &strName) {
  const char *str = strName.ConstData();
  BOOL bPlain = str[0] != 0 && strName != "." && strName != "..";
  for (const char *pch = str; bPlain && *pch != 0; pch++) {
    const UBYTE ub = UBYTE(*pch);
    if (ub < 0x20 || ub == 0x7F || strchr("/\\:<>|", *pch) != nullptr) bPlain = FALSE;
  }
  if (!bPlain) conWarning("\"%1\" is not a plain name: it may not be empty, \".\" or \"..\", nor hold / \\ : < > | or control characters.\n", strName);
  return bPlain;
}

// Whether a listed disk entry is a symbolic link: copies and searches never descend into one.
BOOL IsLinkOnDisk(const CString &strEnginePath) {
  const CString strSystem = filGetSystemPath(strEnginePath);
  if (!filIsHostPath(strSystem)) return FALSE;
  ULONG ulAttributes = 0;
  if (!sysGetFileAttributes(WithoutTrailing(strSystem, '/'), ulAttributes)) return FALSE;
  return (ulAttributes & SFA_LINK) != 0;
}

// The listing of a disk directory; a file layer that throws gives a warning and nothing.
BOOL ListDisk(const CString &strPath, const CString &strPattern, CStaticStackArray<CString> &astrEntries) {
  try {
    astrEntries = filFindFiles(strPath, strPattern);
    return TRUE;
  } catch (const CException &ex) {
    conWarning("Can't list %1: %2\n", strPath, CString(ex.GetMessage()));
    return FALSE;
  }
}

void AppendFound(CStaticStackArray<CMetaPointer> &ampFound, const CString &strPath) {
  CString *pstr = memNew<CString>(strPath);
  ampFound.Push(CMetaPointer("CString", pstr));
}

BOOL FindInTree(const CString &strPath, const CString &strWildcard, CStaticStackArray<CMetaPointer> &ampFound,
                INDEX iDepth);
BOOL FindOnDisk(const CString &strPath, const CString &strWildcard, CStaticStackArray<CMetaPointer> &ampFound,
                INDEX iDepth);

BOOL FindAt(const CString &strPath, const CString &strWildcard, CStaticStackArray<CMetaPointer> &ampFound,
            INDEX iDepth) {
  switch (guiGetBrowserPathKind(strPath)) {
  case BPK_TOP: {
    BOOL bAll = FindOnDisk("", strWildcard, ampFound, iDepth);
    CDynamicContainer<CCustomTree> &cct = guiGetCustomTrees();
    for (INDEX i = 0; i < cct.Count(); i++) {
      if (!FindInTree(cct[i]->GetRootPath(), strWildcard, ampFound, iDepth)) bAll = FALSE;
    }
    return bAll;
  }
  case BPK_CUSTOMTREE: return FindInTree(strPath, strWildcard, ampFound, iDepth);
  default: return FindOnDisk(strPath, strWildcard, ampFound, iDepth);
  }
}

BOOL FindInTree(const CString &strPath, const CString &strWildcard, CStaticStackArray<CMetaPointer> &ampFound,
                INDEX iDepth) {
  const CCustomTreeDirectory *pctd = ResolveTreeDirectory(strPath);
  if (pctd == nullptr) return FALSE;
  for (INDEX i = 0; i < pctd->ctd_cctfCustomTreeFiles.Count(); i++) {
    const CCustomTreeFile *pctf = pctd->ctd_cctfCustomTreeFiles[i];
    if (strMatchesWildcard(pctf->ctf_strFileName, strWildcard)) AppendFound(ampFound, pctf->ctf_strFilePath);
  }
  if (iDepth >= CUSTOM_TREE_MAX_DEPTH) {
    if (pctd->ctd_cctdCustomTreeDirectories.Count() != 0) {
      conWarning("Search stops at %1: directories are nested too deeply.\n", strPath);
    }
    return TRUE;
  }
  const CString strPrefix = TreeDirectoryPrefix(strPath);
  // The names are taken first: a directory of the same name further on is reached through the first.
  CStaticStackArray<CString> astrSub;
  for (INDEX i = 0; i < pctd->ctd_cctdCustomTreeDirectories.Count(); i++) {
    astrSub.Push(strPrefix + pctd->ctd_cctdCustomTreeDirectories[i]->ctd_strName + "/");
  }
  for (const CString &strSub : astrSub) FindInTree(strSub, strWildcard, ampFound, iDepth + 1);
  return TRUE;
}

BOOL FindOnDisk(const CString &strPath, const CString &strWildcard, CStaticStackArray<CMetaPointer> &ampFound,
                INDEX iDepth) {
  if (IsNetworkPath(strPath)) return FALSE;
  CStaticStackArray<CString> astrEntries;
  if (!ListDisk(strPath, "*", astrEntries)) return FALSE;
  for (const CString &strEntry : astrEntries) {
    if (EndsWith(strEntry, '/')) {
      if (IsLinkOnDisk(strEntry)) continue;
      if (iDepth >= BROWSER_DISK_MAX_DEPTH) {
        conWarning("Search stops at %1: folders are nested too deeply.\n", strEntry);
        continue;
      }
      FindOnDisk(strEntry, strWildcard, ampFound, iDepth + 1);
    } else if (strMatchesWildcard(strFileNameWithExt(strEntry), strWildcard)) {
      AppendFound(ampFound, strEntry);
    }
  }
  return TRUE;
}

BOOL AddFileToDirectory(CCustomTreeDirectory &ctd, const CString &strFilePath) {
  if (!ctd.AddFile(strFilePath)) return FALSE;
  CCustomTreeFile *pctf = ctd.ctd_cctfCustomTreeFiles[ctd.ctd_cctfCustomTreeFiles.Count() - 1];
  pctf->ctf_strFileName = guiGetBrowserItemName(strFilePath);
  return TRUE;
}

BOOL CopyAt(const CString &strSourcePath, const CString &strTargetPath, INDEX iDepth);

// A disk folder becomes a directory of references to its files, folder by folder.
BOOL CopyDiskDirectory(const CString &strSourcePath, CCustomTreeDirectory &ctdTarget, const CString &strTargetPath,
                       INDEX iDepth) {
  const CString strName = guiGetBrowserItemName(strSourcePath);
  if (!IsPlainName(strName)) return FALSE;
  if (ctdTarget.CreateDirectory(strName) == nullptr) return FALSE;
  const CString strNewPath = TreeDirectoryPrefix(strTargetPath) + strName + "/";
  CStaticStackArray<CString> astrEntries;
  ListDisk(strSourcePath, "*", astrEntries);
  for (const CString &strEntry : astrEntries) {
    if (EndsWith(strEntry, '/')) {
      if (IsLinkOnDisk(strEntry)) continue;
      if (iDepth >= BROWSER_DISK_MAX_DEPTH) {
        conWarning("Copy stops at %1: folders are nested too deeply.\n", strEntry);
        continue;
      }
    }
    CopyAt(strEntry, strNewPath, iDepth + 1);
  }
  // The new directory is a change of the tree even when the folder held nothing that could be added.
  return TRUE;
}

BOOL CopyAt(const CString &strSourcePath, const CString &strTargetPath, INDEX iDepth) {
  if (guiGetBrowserPathKind(strTargetPath) != BPK_CUSTOMTREE) return FALSE;
  CCustomTree *pctTarget = nullptr;
  CCustomTreeDirectory *pctdTarget = ResolveWritableTreeDirectory(strTargetPath, pctTarget);
  if (pctdTarget == nullptr) return FALSE;

  const EBrowserPathKind bpkSource = guiGetBrowserPathKind(strSourcePath);
  const BOOL bBrowsable = guiIsBrowsableDirectory(strSourcePath);
  if (bpkSource == BPK_CUSTOMTREE && bBrowsable) {
    CCustomTree *pctSource = nullptr;
    const CCustomTreeDirectory *pctdSource = ResolveTreeDirectory(strSourcePath, pctSource);
    // A tree path that names no directory of a loaded tree ("<tree>|" passes as browsable) has nothing to copy.
    if (pctdSource == nullptr) return FALSE;
    if (pctdSource == &pctSource->ct_ctdRootDirectory) {
      conWarning("Can not copy/move root directory of custom tree.\n");
      return FALSE;
    }
    CCustomTreeDirectory *pctdCopy = pctdSource->Clone();
    if (!pctdTarget->AddDirectory(pctdCopy)) {
      memDelete(pctdCopy);
      return FALSE;
    }
    return TRUE;
  }
  if (bpkSource != BPK_DISK) return FALSE;
  if (!bBrowsable) return AddFileToDirectory(*pctdTarget, strSourcePath);
  // The drive list and the resources of a file are no folders to copy.
  if (guiIsBrowserTopPath(strSourcePath) || EndsWith(strSourcePath, '|')) return FALSE;
  return CopyDiskDirectory(strSourcePath, *pctdTarget, strTargetPath, iDepth);
}

} // namespace

EBrowserPathKind guiGetBrowserPathKind(const CString &strPath) {
  if (strPath == BROWSER_TOP) return BPK_TOP;
  if (strPath.GetChar(0) == '<') return BPK_CUSTOMTREE;
  return BPK_DISK;
}

CString guiGetBrowserPathRoot(const CString &strPath) {
  switch (guiGetBrowserPathKind(strPath)) {
  case BPK_TOP: return BROWSER_TOP;
  case BPK_CUSTOMTREE: {
    const CCustomTree *pct = guiFindCustomTree(strPath);
    if (pct != nullptr) return pct->GetRootPath();
    // A tree that is not loaded: its text up to ">/", as its root would be named.
    const INDEX iClose = strFindChar(strPath, '>');
    if (iClose < 0) return strPath;
    return strLeft(strPath, iClose + 1) + "/";
  }
  default: break;
  }
  if (strPath == BROWSER_DRIVES) return BROWSER_DRIVES;
  if (IsNetworkPath(strPath)) return NetworkRoot(strPath);
  const CString strSystem = filGetSystemPath(strPath);
  if (strSystem.GetChar(0) == '<') return BROWSER_DRIVES;
  const CString strDrive = sysHostPathToDrivePath(strSystem);
  const char chLetter = strDrive.GetChar(0);
  const BOOL bLetter = (chLetter >= 'A' && chLetter <= 'Z') || (chLetter >= 'a' && chLetter <= 'z');
  if (!bLetter || strDrive.GetChar(1) != ':' || strDrive.GetChar(2) != '/') return BROWSER_DRIVES;
  return strToUpper(CString("$") + strLeft(strDrive, 3));
}

CString guiGetBrowserParentPath(const CString &strPath, BOOL bTopAboveRoot) {
  switch (guiGetBrowserPathKind(strPath)) {
  case BPK_TOP: return BROWSER_TOP;
  case BPK_CUSTOMTREE: {
    CString str = WithoutTrailing(WithoutTrailing(strPath, '/'), '|');
    if (EndsWith(str, '>')) return BROWSER_TOP;
    const INDEX iSlash = strFindCharReverse(str, '/');
    if (iSlash < 0) return BROWSER_TOP;
    return strLeft(str, iSlash + 1);
  }
  default: break;
  }
  if (strPath == BROWSER_DRIVES) return BROWSER_DRIVES;
  if (IsNetworkPath(strPath)) return NetworkParent(strPath);
  const CString str = WithoutTrailing(strPath, '|');
  if (bTopAboveRoot) {
    if (str.IsEmpty()) return BROWSER_TOP;
    if (str.GetChar(0) == '$' && filGetEnginePath(filGetSystemPath(str)).IsEmpty()) return BROWSER_TOP;
  }
  return filGetParentDir(str);
}

BOOL guiIsBrowserTopPath(const CString &strPath) { return strPath == BROWSER_TOP || strPath == BROWSER_DRIVES; }

BOOL guiIsDriveRootPath(const CString &strPath) {
  return strPath.Length() == 4 && strMatchesWildcard(strPath, "$?:/");
}

CString guiGetBrowserPathDisplayName(const CString &strPath) {
  switch (guiGetBrowserPathKind(strPath)) {
  case BPK_TOP: return "Root";
  case BPK_CUSTOMTREE: {
    CCustomTree *pct = nullptr;
    const CCustomTreeDirectory *pctd = ResolveTreeDirectory(strPath, pct);
    if (pctd == nullptr) return strPath;
    CString strInside;
    pct->ct_ctdRootDirectory.BuildPathTo(pctd, strInside);
    return pct->ct_strName + "/" + strInside;
  }
  default: break;
  }
  if (strPath.GetChar(0) == '$') return strMid(strPath, 1, strPath.Length());
  return strPath;
}

CString guiGetBrowserItemName(const CString &strPath) {
  if (guiIsDriveRootPath(strPath)) return strMid(strPath, 1, strPath.Length());
  const CString str = WithoutTrailing(WithoutTrailing(strPath, '/'), '|');
  if (str == BROWSER_TOP) return BROWSER_TOP;
  if (EndsWith(str, '>')) {
    const CCustomTree *pct = guiFindCustomTree(str);
    return pct != nullptr ? pct->ct_strName : CString();
  }
  if (str.IsEmpty()) return "Disk";
  INDEX iBar = strFindCharReverse(str, '|');
  if (iBar < 0) iBar = strFindCharReverse(str, '/');
  return strMid(str, iBar + 1, str.Length());
}

IDENT guiGetBrowserDirectoryIcon(const CString &strPath, BOOL bChecked) {
  const char *strIcon = "DirectoryIcon";
  switch (guiGetBrowserPathKind(strPath)) {
  case BPK_TOP: strIcon = "DrivesIcon"; break;
  case BPK_CUSTOMTREE: {
    const CCustomTree *pct = guiFindCustomTree(strPath);
    strIcon = pct != nullptr && IsReadOnlyTree(*pct) ? "VirtualTreeReadOnlyIcon" : "VirtualTreeIcon";
    break;
  }
  default: break;
  }
  return bChecked ? IDENT(CString(strIcon) + "Checked") : IDENT(strIcon);
}

BOOL guiIsBrowsableDirectory(const CString &strPath) {
  if (IsNetworkPath(strPath)) return FALSE;
  if (EndsWith(strPath, '/')) {
    if (guiGetBrowserPathKind(strPath) == BPK_CUSTOMTREE) {
      return ResolveTreeDirectory(strPath) != nullptr;
    }
    return filFileExists(strPath);
  }
  return EndsWith(strPath, '|') || strPath == BROWSER_TOP || strPath.IsEmpty();
}

BOOL guiListBrowserPath(const CString &strPath, const CString &strMask, CStaticStackArray<CString> &astrEntries) {
  switch (guiGetBrowserPathKind(strPath)) {
  case BPK_TOP: {
    astrEntries.Push("");
    CDynamicContainer<CCustomTree> &cct = guiGetCustomTrees();
    for (INDEX i = 0; i < cct.Count(); i++) astrEntries.Push(cct[i]->GetRootPath());
    return TRUE;
  }
  case BPK_CUSTOMTREE: {
    CCustomTree *pct = nullptr;
    const CCustomTreeDirectory *pctd = ResolveTreeDirectory(strPath, pct);
    if (pct == nullptr) {
      conWarning("Custom tree %1 not found.\n", strPath);
      return FALSE;
    }
    if (pctd == nullptr) {
      conWarning("Custom directory %1 not found.\n", strPath);
      return FALSE;
    }
    const CString strPrefix = TreeDirectoryPrefix(strPath);
    for (INDEX i = 0; i < pctd->ctd_cctdCustomTreeDirectories.Count(); i++) {
      astrEntries.Push(strPrefix + pctd->ctd_cctdCustomTreeDirectories[i]->ctd_strName + "/");
    }
    for (INDEX i = 0; i < pctd->ctd_cctfCustomTreeFiles.Count(); i++) {
      astrEntries.Push(pctd->ctd_cctfCustomTreeFiles[i]->ctf_strFilePath);
    }
    return TRUE;
  }
  default: break;
  }
  if (IsNetworkPath(strPath)) {
    conWarning("Network path %1 can't be listed.\n", strPath);
    return FALSE;
  }
  if (EndsWith(strPath, '|')) {
    const CString strFile = WithoutTrailing(strPath, '|');
    CResourceFile *prf = nullptr;
    try {
      prf = resObtainFileResource(strFile);
    } catch (const CException &ex) {
      conWarning("Can't list resources of %1: %2\n", strFile, CString(ex.GetMessage()));
      return FALSE;
    }
    if (prf == nullptr) return FALSE;
    for (INDEX i = 0; i < prf->rf_crsShared.Count(); i++) {
      const CResource *prs = prf->rf_crsShared[i];
      if (prs == nullptr || prs->rs_idName.IsEmpty()) continue;
      astrEntries.Push(prf->GetFileName() + "|" + CString(prs->rs_idName.ConstData()));
    }
    return TRUE;
  }
  return ListDisk(strPath, strMask.IsEmpty() ? CString("*") : strMask, astrEntries);
}

BOOL guiFindBrowserFiles(const CString &strPath, const CString &strWildcard,
                         CStaticStackArray<CMetaPointer> &ampFound) {
  return FindAt(strPath, strWildcard, ampFound, 0);
}

void guiDeleteBrowserFiles(CStaticStackArray<CMetaPointer> &ampFound) {
  for (CMetaPointer &mp : ampFound) memDelete(static_cast<CString *>(mp.mp_pObject));
  ampFound.Clear();
}

BOOL guiCreateBrowserDirectory(const CString &strParentPath, const CString &strName, CString &strNewPath) {
  if (!guiIsBrowsableDirectory(strParentPath)) return FALSE;
  if (!IsPlainName(strName)) return FALSE;
  switch (guiGetBrowserPathKind(strParentPath)) {
  case BPK_TOP: {
    const CCustomTree *pct = guiCreateCustomTree(strName);
    if (pct == nullptr) return FALSE;
    strNewPath = pct->GetRootPath();
    return TRUE;
  }
  case BPK_CUSTOMTREE: {
    CCustomTree *pct = nullptr;
    CCustomTreeDirectory *pctd = ResolveTreeDirectory(strParentPath, pct);
    // A tree path that names no directory of a loaded tree ("<tree>|" passes as browsable) takes none.
    if (pctd == nullptr) {
      conWarning("Can't create directory in %1.\n", strParentPath);
      return FALSE;
    }
    if (!IsWritableTree(*pct)) return FALSE;
    CCustomTreeDirectory *pctdNew = pctd->CreateDirectory(strName);
    if (pctdNew == nullptr) return FALSE;
    strNewPath = TreeDirectoryPath(*pct, pctdNew);
    return TRUE;
  }
  default: break;
  }
  if (guiIsBrowserTopPath(strParentPath) || EndsWith(strParentPath, '|')) {
    conWarning("Can't create directory in %1.\n", strParentPath);
    return FALSE;
  }
  CString strPath = strParentPath + strName;
  if (!EndsWith(strPath, '/')) strPath += "/";
  strNewPath = strPath;
  if (!filCreateDirectory(strPath)) {
    conWarning("Can't create directory %1.\n", strPath);
    return FALSE;
  }
  return TRUE;
}

BOOL guiRenameCustomDirectory(const CString &strPath, const CString &strNewName, CString &strNewPath) {
  switch (guiGetBrowserPathKind(strPath)) {
  case BPK_TOP: return FALSE;
  case BPK_DISK: conWarning("Can't rename directory on disk.\n"); return FALSE;
  default: break;
  }
  CCustomTree *pct = nullptr;
  CCustomTreeDirectory *pctd = ResolveWritableTreeDirectory(strPath, pct);
  if (pctd == nullptr) return FALSE;
  if (pctd == &pct->ct_ctdRootDirectory) {
    conWarning("Can't rename directory %1 because it is in root.\n", guiGetBrowserItemName(strPath));
    return FALSE;
  }
  const BOOL bRenamed = IsPlainName(strNewName) && pctd->Rename(strNewName);
  strNewPath = TreeDirectoryPath(*pct, pctd);
  return bRenamed;
}

BOOL guiAddFileToCustomDirectory(const CString &strDirectoryPath, const CString &strFilePath) {
  if (guiGetBrowserPathKind(strDirectoryPath) != BPK_CUSTOMTREE) return FALSE;
  if (!guiIsBrowsableDirectory(strDirectoryPath)) return FALSE;
  // A path of a tree that is not loaded, or whose tree name is not followed by ">/", names no directory.
  CCustomTreeDirectory *pctd = ResolveTreeDirectory(strDirectoryPath);
  if (pctd == nullptr) return FALSE;
  return AddFileToDirectory(*pctd, strFilePath);
}

BOOL guiCopyToCustomDirectory(const CString &strSourcePath, const CString &strTargetPath) {
  return CopyAt(strSourcePath, strTargetPath, 0);
}

BOOL guiDeleteCustomItem(const CString &strParentPath, const CString &strItemPath) {
  switch (guiGetBrowserPathKind(strParentPath)) {
  case BPK_TOP: {
    if (strItemPath.IsEmpty()) {
      conWarning("You can't delete disk directory!\n");
      return FALSE;
    }
    CCustomTree *pct = guiFindCustomTree(strItemPath);
    if (pct == nullptr) return FALSE;
    // Only a tree's own root stands under "@": a deeper path must not take the whole tree with it.
    if (guiGetBrowserParentPath(strItemPath, TRUE) != BROWSER_TOP) return FALSE;
    if (filFileExists(pct->ct_strFileName)) {
      if (!IsWritableTree(*pct)) return FALSE;
      filDeleteFile(pct->ct_strFileName);
    }
    if (FavoriteRemover() != nullptr) FavoriteRemover()(strItemPath);
    guiGetCustomTrees().RemoveOrdered(pct);
    memDelete(pct);
    return TRUE;
  }
  case BPK_CUSTOMTREE: {
    CCustomTree *pct = nullptr;
    CCustomTreeDirectory *pctdParent = ResolveWritableTreeDirectory(strParentPath, pct);
    if (pctdParent == nullptr) return FALSE;
    const CString strName = guiGetBrowserItemName(strItemPath);
    BOOL bRemoved = FALSE;
    if (guiIsBrowsableDirectory(strItemPath)) {
      // The directory goes only when the item path names that very directory of the parent.
      const CCustomTreeDirectory *pctdItem = ResolveTreeDirectory(strItemPath);
      if (guiGetBrowserPathKind(strItemPath) == BPK_CUSTOMTREE && pctdItem != nullptr &&
          pctdParent->FindDirectory(strName) == pctdItem) {
        bRemoved = pctdParent->RemoveDirectory(strName);
      }
    } else {
      bRemoved = pctdParent->RemoveFile(strName);
    }
    if (!bRemoved) conWarning("%1 is not in %2: nothing deleted.\n", strItemPath, strParentPath);
    return bRemoved;
  }
  default: return FALSE;
  }
}

void guiSetBrowserFavoriteRemover(FBrowserFavoriteRemover pfnRemover) { FavoriteRemover() = pfnRemover; }
