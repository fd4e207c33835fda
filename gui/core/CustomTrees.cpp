/*
 * Keeps the program's list of custom trees, each a hierarchy of named directories that hold links
 * to files by their browser path. Trees are created into the shared list, saved from it one file
 * per tree, and freed by guiDeleteCustomTrees. Directories own their sub-directories and files, so
 * deleting, copying or assigning one works on everything below it. A directory keeps no pointer to
 * its parent; Rename and GetPath search the trees of the shared list for it instead. Names and
 * paths are compared without regard to case, and the recursive searches and copies stop at
 * CUSTOM_TREE_MAX_DEPTH.
 */
#include "gui/core/CustomTrees.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"

#include <cstring>
#include <utility>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCustomTreeFile, void, 2, MDO_CREATABLE)
  MD_MEMBER(ctf_strFileName, "1")
  MD_MEMBER(ctf_strFilePath, "2")
MD_END_CLASS();

// Both lists are marked as owned, matching DeleteContent, which frees the entries of both.
MD_BEGIN_CLASS(CCustomTreeDirectory, void, 3, MDO_CREATABLE)
  MD_MEMBER(ctd_strName, "3")
  MD_MEMBER(ctd_cctdCustomTreeDirectories, "4").Flags(SMF_OWNED)
  MD_MEMBER(ctd_cctfCustomTreeFiles, "5").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CCustomTree, void, 4, MDO_CREATABLE)
  MD_MEMBER(ct_strName, "1")
  MD_MEMBER(ct_strFileName, "5")
  MD_MEMBER(ct_ctdRootDirectory, "3")
MD_END_CLASS();

namespace {

// The one list behind creation, lookup, saving and the searches for a directory's place. It holds
// pointers to trees that guiDeleteCustomTrees frees.
CDynamicContainer<CCustomTree> &Trees() {
  static CDynamicContainer<CCustomTree> s_cct;
  return s_cct;
}

// The last component of a browser path, after its last "/" or "|".
CString DisplayName(const CString &strPath) {
  const char *str = strPath.ConstData();
  const char *pchStart = str;
  for (const char *pch = str; *pch != 0; pch++) {
    // The start moves past each separator, so "A/B|wood.tex" gives "wood.tex", and a path that
    // ends in a separator gives an empty name.
    if (*pch == '/' || *pch == '|') pchStart = pch + 1;
  }
  return CString(pchStart);
}

// A tree's name becomes its file's name: it must be one plain file name of the folder.
BOOL IsPlainFileName(const CString &strName) {
  const char *str = strName.ConstData();
  if (str[0] == 0 || strName == "." || strName == "..") return FALSE;
  for (const char *pch = str; *pch != 0; pch++) {
    // Unsigned, so that bytes above 0x7F, as in UTF-8 names, do not turn negative where char is
    // signed and get refused as control characters.
    const UBYTE ub = UBYTE(*pch);
    if (ub < 0x20 || ub == 0x7F || *pch == '/' || *pch == '\\' || *pch == ':') return FALSE;
  }
  return TRUE;
}

// The directory whose sub-directories hold the one given, searched from a directory down; null when none.
const CCustomTreeDirectory *FindParent(const CCustomTreeDirectory &ctd, const CCustomTreeDirectory *pctdChild,
                                       INDEX iDepth) {
  // The starting directory has depth 0. The limit bounds the recursion.
  if (iDepth > CUSTOM_TREE_MAX_DEPTH) return nullptr;
  for (INDEX i = 0; i < ctd.ctd_cctdCustomTreeDirectories.Count(); i++) {
    const CCustomTreeDirectory *pctdSub = ctd.ctd_cctdCustomTreeDirectories[i];
    // Compares addresses, not names, since directories in different places may share a name.
    if (pctdSub == pctdChild) return &ctd;
    const CCustomTreeDirectory *pctdFound = FindParent(*pctdSub, pctdChild, iDepth + 1);
    if (pctdFound != nullptr) return pctdFound;
  }
  return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Directories.

CCustomTreeDirectory::CCustomTreeDirectory() {
  ctd_cctdCustomTreeDirectories.ssa_ctGrowStep = 16;
  ctd_cctfCustomTreeFiles.ssa_ctGrowStep = 16;
}

// Runs the default constructor first for the grow steps, then copies everything below the source
// as well; no entry is shared between the two.
CCustomTreeDirectory::CCustomTreeDirectory(const CCustomTreeDirectory &ctd) : CCustomTreeDirectory() {
  CopyContentFrom(ctd, 0);
}

CCustomTreeDirectory &CCustomTreeDirectory::operator=(const CCustomTreeDirectory &ctd) {
  if (&ctd == this) return *this;
  // The full copy is made before anything is deleted, because the source may lie inside this
  // directory and would be destroyed by DeleteContent. For the same reason the name below comes
  // from the copy, not from the source.
  CCustomTreeDirectory ctdCopy(ctd);
  DeleteContent();
  ctd_strName = ctdCopy.ctd_strName;
  // Exchanges the array storage, so the copied entries change owner without being copied again.
  // Afterwards the local copy holds only this directory's emptied arrays, and its destructor
  // deletes no entries.
  std::swap(ctd_cctdCustomTreeDirectories.ssa_pElements, ctdCopy.ctd_cctdCustomTreeDirectories.ssa_pElements);
  std::swap(ctd_cctdCustomTreeDirectories.ssa_ctUsed, ctdCopy.ctd_cctdCustomTreeDirectories.ssa_ctUsed);
  std::swap(ctd_cctdCustomTreeDirectories.ssa_ctAllocated, ctdCopy.ctd_cctdCustomTreeDirectories.ssa_ctAllocated);
  std::swap(ctd_cctfCustomTreeFiles.ssa_pElements, ctdCopy.ctd_cctfCustomTreeFiles.ssa_pElements);
  std::swap(ctd_cctfCustomTreeFiles.ssa_ctUsed, ctdCopy.ctd_cctfCustomTreeFiles.ssa_ctUsed);
  std::swap(ctd_cctfCustomTreeFiles.ssa_ctAllocated, ctdCopy.ctd_cctfCustomTreeFiles.ssa_ctAllocated);
  return *this;
}

CCustomTreeDirectory::~CCustomTreeDirectory() { DeleteContent(); }

// Deleting a sub-directory runs its destructor, which calls this again one level down, so the
// whole branch goes. The directory's own name stays.
void CCustomTreeDirectory::DeleteContent() {
  for (INDEX i = 0; i < ctd_cctdCustomTreeDirectories.Count(); i++) memDelete(ctd_cctdCustomTreeDirectories[i]);
  ctd_cctdCustomTreeDirectories.Clear();
  for (INDEX i = 0; i < ctd_cctfCustomTreeFiles.Count(); i++) memDelete(ctd_cctfCustomTreeFiles[i]);
  ctd_cctfCustomTreeFiles.Clear();
}

// Adds to the lists without emptying them, so it is meant for a newly made directory. Null entries
// are left out of the copy.
void CCustomTreeDirectory::CopyContentFrom(const CCustomTreeDirectory &ctd, INDEX iDepth) {
  ctd_strName = ctd.ctd_strName;
  for (INDEX i = 0; i < ctd.ctd_cctfCustomTreeFiles.Count(); i++) {
    const CCustomTreeFile *pctf = ctd.ctd_cctfCustomTreeFiles[i];
    if (pctf != nullptr) ctd_cctfCustomTreeFiles.Add(memNew<CCustomTreeFile>(*pctf));
  }
  // The files were copied above, so a directory at the limit keeps its name and files and loses
  // only what lies below it.
  if (iDepth >= CUSTOM_TREE_MAX_DEPTH) {
    if (ctd.ctd_cctdCustomTreeDirectories.Count() != 0) {
      conWarning("Custom tree directory %1 is nested too deeply; its sub-directories are not copied.\n",
                 ctd.ctd_strName);
    }
    return;
  }
  for (INDEX i = 0; i < ctd.ctd_cctdCustomTreeDirectories.Count(); i++) {
    const CCustomTreeDirectory *pctdSub = ctd.ctd_cctdCustomTreeDirectories[i];
    if (pctdSub == nullptr) continue;
    CCustomTreeDirectory *pctdCopy = memNew<CCustomTreeDirectory>();
    pctdCopy->CopyContentFrom(*pctdSub, iDepth + 1);
    ctd_cctdCustomTreeDirectories.Add(pctdCopy);
  }
}

// Looks only at direct children; CCustomTree::FindDirectory calls it once for each component of a
// path.
CCustomTreeDirectory *CCustomTreeDirectory::FindDirectory(const CString &strName) {
  for (INDEX i = 0; i < ctd_cctdCustomTreeDirectories.Count(); i++) {
    CCustomTreeDirectory *pctd = ctd_cctdCustomTreeDirectories[i];
    if (pctd != nullptr && pctd->ctd_strName.EqualsNoCase(strName)) return pctd;
  }
  return nullptr;
}

// The new directory belongs to this one; the returned pointer is for use and must not be deleted
// by the caller.
CCustomTreeDirectory *CCustomTreeDirectory::CreateDirectory(const CString &strName) {
  if (FindDirectory(strName) != nullptr) {
    conWarning("Directory with name %1 already exist.\n", strName);
    return nullptr;
  }
  CCustomTreeDirectory *pctd = memNew<CCustomTreeDirectory>();
  pctd->ctd_strName = strName;
  ctd_cctdCustomTreeDirectories.Add(pctd);
  return pctd;
}

// On TRUE this directory becomes the owner and later frees the argument with memDelete, so it must
// come from memNew and have no other owner. On FALSE it stays with the caller.
BOOL CCustomTreeDirectory::AddDirectory(CCustomTreeDirectory *pctd) {
  if (pctd == nullptr || pctd == this) return FALSE;
  if (FindDirectory(pctd->ctd_strName) != nullptr) {
    conWarning("Directory %1 already exist.\n", pctd->ctd_strName);
    return FALSE;
  }
  ctd_cctdCustomTreeDirectories.Add(pctd);
  return TRUE;
}

BOOL CCustomTreeDirectory::RemoveDirectory(const CString &strName) {
  CCustomTreeDirectory *pctd = FindDirectory(strName);
  if (pctd == nullptr) return FALSE;
  // Taken out of the list before it is freed, so the list never holds a dangling pointer. The name
  // is not read after the delete, so it may be the directory's own ctd_strName.
  ctd_cctdCustomTreeDirectories.RemoveOrdered(pctd);
  memDelete(pctd);
  return TRUE;
}

// Removes the first file with that display name. AddFile keeps only paths unique, so "A/wood.tex"
// and "B/wood.tex" can both be listed as "wood.tex", and one call removes just one of them.
BOOL CCustomTreeDirectory::RemoveFile(const CString &strDisplayName) {
  for (INDEX i = 0; i < ctd_cctfCustomTreeFiles.Count(); i++) {
    CCustomTreeFile *pctf = ctd_cctfCustomTreeFiles[i];
    if (pctf == nullptr || !pctf->ctf_strFileName.EqualsNoCase(strDisplayName)) continue;
    ctd_cctfCustomTreeFiles.Delete(i);
    memDelete(pctf);
    return TRUE;
  }
  return FALSE;
}

BOOL CCustomTreeDirectory::Rename(const CString &strName) {
  // Two siblings of one name could never both be reached by a path, so a sibling's name is refused as well.
  BOOL bTaken = FindDirectory(strName) != nullptr;
  for (INDEX i = 0; !bTaken && i < Trees().Count(); i++) {
    // A directory that is in no tree of the list, or is a tree's root, has no parent here, so only
    // the names of its own children are checked.
    const CCustomTreeDirectory *pctdParent = FindParent(Trees()[i]->ct_ctdRootDirectory, this, 0);
    if (pctdParent == nullptr) continue;
    for (INDEX j = 0; j < pctdParent->ctd_cctdCustomTreeDirectories.Count(); j++) {
      const CCustomTreeDirectory *pctdSibling = pctdParent->ctd_cctdCustomTreeDirectories[j];
      // The directory itself is skipped, so a change of case alone, such as "wood" to "Wood", is
      // not refused because of its own name.
      if (pctdSibling != this && pctdSibling->ctd_strName.EqualsNoCase(strName)) bTaken = TRUE;
    }
    // A directory has one owner, so the other trees need no search once its parent is found.
    break;
  }
  if (bTaken) {
    conWarning("Directory with name %1 already exist.\n", strName);
    return FALSE;
  }
  ctd_strName = strName;
  return TRUE;
}

BOOL CCustomTreeDirectory::AddFile(const CString &strBrowserPath) {
  for (INDEX i = 0; i < ctd_cctfCustomTreeFiles.Count(); i++) {
    const CCustomTreeFile *pctf = ctd_cctfCustomTreeFiles[i];
    // The whole path identifies a file here, not its display name.
    if (pctf != nullptr && pctf->ctf_strFilePath.EqualsNoCase(strBrowserPath)) {
      conWarning("File with physical path %1 already exists.\n", strBrowserPath);
      return FALSE;
    }
  }
  CCustomTreeFile *pctf = memNew<CCustomTreeFile>();
  pctf->ctf_strFilePath = strBrowserPath;
  pctf->ctf_strFileName = DisplayName(strBrowserPath);
  ctd_cctfCustomTreeFiles.Add(pctf);
  return TRUE;
}

// The copy is in no tree and belongs to the caller, who can pass it to AddDirectory. It keeps the
// name, so adding it beside the original is refused until it is renamed.
CCustomTreeDirectory *CCustomTreeDirectory::Clone() const {
  CCustomTreeDirectory *pctd = memNew<CCustomTreeDirectory>();
  pctd->CopyContentFrom(*this, 0);
  return pctd;
}

BOOL CCustomTreeDirectory::BuildPathTo(const CCustomTreeDirectory *pctdTarget, CString &strPath) const {
  return BuildPathToAt(pctdTarget, strPath, 0);
}

// Searches depth first and appends each directory's name on the way down. For target B inside A
// under an unnamed root, the path grows from "" to "A/" to "A/B/". If a sibling C is tried before
// A, "C/" is appended and then taken back.
BOOL CCustomTreeDirectory::BuildPathToAt(const CCustomTreeDirectory *pctdTarget, CString &strPath,
                                         INDEX iDepth) const {
  if (iDepth > CUSTOM_TREE_MAX_DEPTH) return FALSE;
  // Kept so that a branch without the target leaves the caller's path as it was.
  const CString strRemembered = strPath;
  // The roots made by guiCreateCustomTree have no name and so add nothing, not even a slash.
  if (ctd_strName.Length() != 0) strPath += ctd_strName + "/";
  if (this == pctdTarget) return TRUE;
  for (INDEX i = 0; i < ctd_cctdCustomTreeDirectories.Count(); i++) {
    const CCustomTreeDirectory *pctd = ctd_cctdCustomTreeDirectories[i];
    if (pctd != nullptr && pctd->BuildPathToAt(pctdTarget, strPath, iDepth + 1)) return TRUE;
  }
  strPath = strRemembered;
  return FALSE;
}

// The result lacks the tree's "<...>/" prefix; GetRootPath supplies it, and both together form a
// path that CCustomTree::FindDirectory understands. A tree's unnamed root also gives an empty
// string, and only the warning tells that from a directory that was not found.
CString CCustomTreeDirectory::GetPath() const {
  for (INDEX i = 0; i < Trees().Count(); i++) {
    CString strPath;
    if (Trees()[i]->ct_ctdRootDirectory.BuildPathTo(this, strPath)) return strPath;
  }
  conWarning("Can't find custom tree directory (%1) in all custom trees.\n", ctd_strName);
  return "";
}

// ---------------------------------------------------------------------------------------------------------
// Trees.

CString CCustomTree::GetRootPath() const { return CString("<") + ct_strFileName + ">/"; }

CCustomTreeDirectory *CCustomTree::FindDirectory(const CString &strBrowserPath) {
  const char *pchClose = strchr(strBrowserPath.ConstData(), '>');
  // A path without ">" gives the root, not null; null means that a named directory on the way is
  // missing.
  if (pchClose == nullptr) return &ct_ctdRootDirectory;
  const char *pch = pchClose + 1;
  if (strcmp(pch, "/") == 0) return &ct_ctdRootDirectory;
  if (*pch == '/') pch++;
  // A walk along the path, one component at a time: its length bounds the work, whatever the input.
  CCustomTreeDirectory *pctd = &ct_ctdRootDirectory;
  for (const char *pchSlash = strchr(pch, '/'); pchSlash != nullptr; pchSlash = strchr(pch, '/')) {
    // Only components followed by a slash are looked up. "<T.ctr>/A/B/wood.tex" walks through A
    // and B and returns B, as does "<T.ctr>/A/B/", while "<T.ctr>/A/B" returns A.
    pctd = pctd->FindDirectory(CString(pch, INDEX(pchSlash - pch)));
    if (pctd == nullptr) return nullptr;
    pch = pchSlash + 1;
  }
  return pctd;
}

// The tree joins the shared list, which keeps it until guiDeleteCustomTrees. Nothing is written to
// disk before guiSaveCustomTrees.
CCustomTree *guiCreateCustomTree(const CString &strName) {
  if (!IsPlainFileName(strName)) {
    conWarning("Custom tree name '%1' is not a plain file name.\n", strName);
    return nullptr;
  }
  for (INDEX i = 0; i < Trees().Count(); i++) {
    if (Trees()[i]->ct_strName.EqualsNoCase(strName)) {
      conWarning("Directory %1 already exists.\n", strName);
      return nullptr;
    }
  }
  CCustomTree *pct = memNew<CCustomTree>();
  pct->ct_strName = strName;
  // Names are unique without regard to case, so two trees created here never share a file, even on
  // a file system that ignores case.
  pct->ct_strFileName = CString(CUSTOM_TREES_FOLDER) + strName + ".ctr";
  Trees().Add(pct);
  return pct;
}

CCustomTree *guiFindCustomTree(const CString &strBrowserPath) {
  const char *str = strBrowserPath.ConstData();
  const char *pchClose = strchr(str, '>');
  if (str[0] != '<' || pchClose == nullptr) return nullptr;
  // The text between the brackets, without either of them: in "<ab>/" the ">" is at offset 3, and
  // 3 - 1 gives the length 2. The test above has already ruled out a missing ">".
  const CString strFileName(str + 1, INDEX(pchClose - str - 1));
  for (INDEX i = 0; i < Trees().Count(); i++) {
    if (Trees()[i]->ct_strFileName.EqualsNoCase(strFileName)) return Trees()[i];
  }
  return nullptr;
}

void guiSaveCustomTrees() {
  for (INDEX i = 0; i < Trees().Count(); i++) {
    CCustomTree *pct = Trees()[i];
    // A file that does not exist yet is written; only an existing read-only one is passed over,
    // and the other trees are still saved.
    if (filFileExists(pct->ct_strFileName) && filIsReadOnly(pct->ct_strFileName)) continue;
    // The tree with the search results root is not saved to disk.
    if (pct->GetRootPath().EqualsNoCase(SEARCH_RESULTS_ROOT)) continue;
    mdSaveObject(pct->ct_strFileName, CMetaPointer(CCustomTree::md_pdtClassType, pct));
  }
}

// Hands out the list itself, not a copy, so changes by the caller act on what lookup and saving
// use.
CDynamicContainer<CCustomTree> &guiGetCustomTrees() { return Trees(); }

// Each tree's root directory frees its content in its destructor. Pointers to trees, directories
// or files obtained earlier are invalid afterwards; the emptied list can be filled again.
void guiDeleteCustomTrees() {
  for (INDEX i = 0; i < Trees().Count(); i++) memDelete(Trees()[i]);
  Trees().Clear();
}
