#pragma once
// Custom trees: user-made hierarchies of named directories holding references to files, shown by the
// resource browser and the file dialogs beside the disk. Each tree lives in its own ".ctr" file under
// "Content/TelmoraEditor2/CustomTrees/" (a binary metadata file whose root object is the CCustomTree) and is
// addressed in browser paths by that file name in angle brackets:
//
//   <Content/TelmoraEditor2/CustomTrees/Models.ctr>/Props/Crates/
//
// Names and paths compare without regard to letter case throughout. Duplicates are refused with a warning and
// a null or FALSE result; nothing throws except the metadata writer. GUI thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

// Where the trees' files live, and the tree that the resource browser's search fills (never written).
inline constexpr const char *CUSTOM_TREES_FOLDER = "Content/TelmoraEditor2/CustomTrees/";
inline constexpr const char *SEARCH_RESULTS_ROOT = "<Content/TelmoraEditor2/CustomTrees/SearchResults.ctr>/";
// Trees deeper than this are not walked (paths built, clones made) beyond it.
inline constexpr INDEX CUSTOM_TREE_MAX_DEPTH = 256;

// One file reference.
class CCustomTreeFile {
  MD_DECLARE_STRUCT(CCustomTreeFile)
public:
  CString ctf_strFileName; // the display name: the last component of the browser path
  CString ctf_strFilePath; // the full browser path; unique within its directory
};

// One directory; it owns its sub-directories and files.
class CCustomTreeDirectory {
  MD_DECLARE_STRUCT(CCustomTreeDirectory)
public:
  CString ctd_strName; // empty for a tree's root
  CDynamicContainer<CCustomTreeDirectory> ctd_cctdCustomTreeDirectories;
  CDynamicContainer<CCustomTreeFile> ctd_cctfCustomTreeFiles;

  CCustomTreeDirectory();
  // A copy is a deep copy (as Clone makes).
  CCustomTreeDirectory(const CCustomTreeDirectory &ctd);
  CCustomTreeDirectory &operator=(const CCustomTreeDirectory &ctd);
  ~CCustomTreeDirectory();

  // The first sub-directory of the name, or null.
  CCustomTreeDirectory *FindDirectory(const CString &strName);
  // A new empty sub-directory; null (with a warning) when one of the name exists.
  CCustomTreeDirectory *CreateDirectory(const CString &strName);
  // Takes the directory over; FALSE (with a warning, the caller keeps it) when one of its name exists.
  BOOL AddDirectory(CCustomTreeDirectory *pctd);
  // Remove and delete the first sub-directory (with all it holds) or file of the name, keeping the order of
  // the others; FALSE when there is none.
  BOOL RemoveDirectory(const CString &strName);
  BOOL RemoveFile(const CString &strDisplayName);
  // FALSE (with a warning) when one of its own sub-directories or one of its siblings has the name.
  BOOL Rename(const CString &strName);
  // FALSE (with a warning) when a file of the same path is here.
  BOOL AddFile(const CString &strBrowserPath);
  // A new deep copy: the name, the files in order, then clones of the sub-directories in order.
  CCustomTreeDirectory *Clone() const;
  // Appends this directory's name and "/" (unless it is a root) and, down to the target, those of the
  // directories on the way; TRUE when the target was reached, else the path is as before.
  BOOL BuildPathTo(const CCustomTreeDirectory *pctdTarget, CString &strPath) const;
  // The path inside its tree ("Props/Crates/"); "" for a root and (with a warning) for a directory of no tree.
  CString GetPath() const;

private:
  BOOL BuildPathToAt(const CCustomTreeDirectory *pctdTarget, CString &strPath, INDEX iDepth) const;
  void CopyContentFrom(const CCustomTreeDirectory &ctd, INDEX iDepth);
  void DeleteContent();
};

class CCustomTree {
  MD_DECLARE_STRUCT(CCustomTree)
public:
  CString ct_strName;     // unique among the trees
  CString ct_strFileName; // "Content/TelmoraEditor2/CustomTrees/<name>.ctr"
  CCustomTreeDirectory ct_ctdRootDirectory;

  // "<" + file name + ">/".
  CString GetRootPath() const;
  // The directory a browser path names: the root for a path without ">" or ending at the root; null once a
  // directory on the way is missing. A last component without "/" (a file) is ignored.
  CCustomTreeDirectory *FindDirectory(const CString &strBrowserPath);
};

// A new tree of the name appended to the list (nothing is written); null with a warning when the name is
// taken or is not one plain file name.
CCustomTree *guiCreateCustomTree(const CString &strName);
// The tree a browser path addresses ("<" file name ">" ...), or null.
CCustomTree *guiFindCustomTree(const CString &strBrowserPath);
// Writes every tree except the search results and those whose file is read-only.
void guiSaveCustomTrees();
// The trees in creation order.
CDynamicContainer<CCustomTree> &guiGetCustomTrees();
// Deletes every tree (the end of the run; tests start afresh with it).
void guiDeleteCustomTrees();
