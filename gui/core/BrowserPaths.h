#pragma once
// Browser paths: the one name space that the resource browser, the resource tree and the file dialogs walk.
// It joins the disk, the mounted archives and the custom trees (CustomTrees.h). Paths are texts compared
// without regard to letter case:
//
//   "@"                       the top: the mounted root, then every custom tree
//   ""                        the mounted root, shown as "Disk"
//   "Content/Models/"         a directory below the mounted root (directories end with "/")
//   "$C:/Data/"               an absolute drive path; "$C:/" is a drive root
//   "$/"                      the list of drives, the top of a browser without custom trees
//   "//server/share/"         a network path: kept as text, never browsable (no network drives here)
//   "<Content/TelmoraEditor2/CustomTrees/Levels.ctr>/Maps/Old/"
//                             a directory of a custom tree; the path ending right after ">/" is its root
//   "Models/Box.mdl|"         the resources inside a resource file, each listed as "Models/Box.mdl|Name"
//
// Any text is classified without throwing: paths come from typing, drops, profiles and ".ctr" files. The
// edits change the loaded trees in memory only (saving them is guiSaveCustomTrees'), except that creating a
// disk directory makes it and deleting a tree deletes its ".ctr" file. Every refusal is a warning on the
// console and a FALSE answer, so that callers neither save nor count a change that did not happen. GUI
// thread only.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

enum EBrowserPathKind {
  BPK_TOP = 0,        // "@"
  BPK_DISK = 1,       // every path that is neither of the others
  BPK_CUSTOMTREE = 2, // every path that begins with "<"
};

EBrowserPathKind guiGetBrowserPathKind(const CString &strPath);

// The root of the path's device or tree: "@" for "@"; a tree's root path for a tree path (for a tree that is
// not loaded, the text up to and including ">/"); for a disk path its drive root ("$C:/", "$Z:/"), the
// server root "//server/" of a network path, "$/" for the drive list and for paths that cannot reach the
// disk.
CString guiGetBrowserPathRoot(const CString &strPath);

// The path one level up. With bTopAboveRoot the mounted root's parent is "@" (a browser that offers custom
// trees); without it the file layer's parent. Following parents from any path ends at a path that is its own
// parent ("@", "$/", a network server root), each step dropping one component of the path or of its
// system form.
CString guiGetBrowserParentPath(const CString &strPath, BOOL bTopAboveRoot);

// "@" or "$/".
BOOL guiIsBrowserTopPath(const CString &strPath);
// The older name of the same question.
inline BOOL guiIsBrowserRootPath(const CString &strPath) { return guiIsBrowserTopPath(strPath); }

// A drive root such as "$C:/" (any letter).
BOOL guiIsDriveRootPath(const CString &strPath);

// The text of the browser's address line: "Root" for "@", "Levels/Maps/Old/" for a directory of the tree
// named Levels, the path itself for a tree path that does not resolve, and a disk path without its "$".
CString guiGetBrowserPathDisplayName(const CString &strPath);
// The older name of the same text.
inline CString guiGetBrowserDisplayPath(const CString &strPath) { return guiGetBrowserPathDisplayName(strPath); }

// The name of the path as an item of its parent: "C:/" for a drive root, "Disk" for the mounted root, a
// tree's name for its root, a resource's name for "file|name", else the last component.
CString guiGetBrowserItemName(const CString &strPath);

// "DrivesIcon", "DirectoryIcon", "VirtualTreeIcon" or "VirtualTreeReadOnlyIcon", with "Checked" appended
// for the checked state.
IDENT guiGetBrowserDirectoryIcon(const CString &strPath, BOOL bChecked);

// Whether the path can be browsed into: "@", "", a "file|" path, a directory of a loaded tree that resolves,
// or an existing disk directory (network paths never).
BOOL guiIsBrowsableDirectory(const CString &strPath);

// Appends the entries of a path (for a disk directory the list is replaced by the files and directories that
// match the mask); FALSE with a warning when the path names nothing that can be listed.
BOOL guiListBrowserPath(const CString &strPath, const CString &strMask, CStaticStackArray<CString> &astrEntries);

// Appends, for every file below the path whose name matches the wildcard, a CMetaPointer to a new CString
// holding its path (the caller owns them: guiDeleteBrowserFiles). Symbolic links are not followed and the
// search stops at a depth limit. FALSE when a tree path does not resolve, for a network path, and when a
// disk directory cannot be listed.
BOOL guiFindBrowserFiles(const CString &strPath, const CString &strWildcard, CStaticStackArray<CMetaPointer> &ampFound);
// Deletes the strings that guiFindBrowserFiles made and empties the list.
void guiDeleteBrowserFiles(CStaticStackArray<CMetaPointer> &ampFound);

// The edits. Each answers TRUE only when it changed something; a name must be one plain name.
// A new tree under "@", a directory in a tree, or a disk directory (made with its missing parents).
BOOL guiCreateBrowserDirectory(const CString &strParentPath, const CString &strName, CString &strNewPath);
// Renames a directory of a tree (never a tree's root, never a disk directory).
BOOL guiRenameCustomDirectory(const CString &strPath, const CString &strNewName, CString &strNewPath);
// Adds a reference to a disk file to a directory of a tree.
BOOL guiAddFileToCustomDirectory(const CString &strDirectoryPath, const CString &strFilePath);
// Copies a tree directory (deeply), a disk file (as a reference) or a disk directory (as a directory of
// references, recursively) into a directory of a tree.
BOOL guiCopyToCustomDirectory(const CString &strSourcePath, const CString &strTargetPath);
// Removes a tree (deleting its ".ctr" file, which may throw the file layer's exception) when the parent is
// "@", or a directory or file reference of a tree. Nothing on disk is deleted otherwise.
BOOL guiDeleteCustomItem(const CString &strParentPath, const CString &strItemPath);

// Deleting a tree also drops the first favourite directory of the resource browser with the tree's path;
// the browser's preferences install the function that does that (null removes it). It answers whether a
// favourite was removed.
using FBrowserFavoriteRemover = BOOL (*)(const CString &strPath);
void guiSetBrowserFavoriteRemover(FBrowserFavoriteRemover pfnRemover);
