#pragma once
// What the file browser asks of the browse list it embeds: a list of drives, folders, files and the
// resources inside files, with its own navigation, filters and saved state. The list control implements
// these operations (a control created with the list's style that does not is reported and the browser goes
// without a list); so does an in-memory listing where the browser's decisions are tried without a window.
//
// Paths are engine paths: a folder ends with "/", the contents of a file with "|", and "file|resource" names
// a resource inside a file. "@" and "$/" are the list's roots.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/ResourceMasks.h"

class CFileBrowseListOps {
public:
  virtual ~CFileBrowseListOps() = default;

  virtual void SetMultiSelect(BOOL bOn) = 0;
  virtual void SetDirectoryMode(BOOL bOn) = 0;
  virtual BOOL IsDirectoryMode() = 0;
  virtual void SetSubFolderName(const CString &strName) = 0;
  // The filter: a mask of the drop-down, or a wildcard the user typed.
  virtual void SetMask(const ResourceMask &rm) = 0;
  virtual void SetUserFilter(const CString &strFilter) = 0;
  // The active patterns as the path line shows them.
  virtual CString GetFilterText() = 0;

  // The folder shown; going to a path; going to a path's folder with its item focused.
  virtual CString GetPath() = 0;
  virtual void SetPath(const CString &strPath) = 0;
  virtual void SelectPath(const CString &strPath) = 0;
  virtual CString GetFocusedPath() = 0;
  // The selected items, or the focused one when none is selected; folders left out.
  virtual void GetSelection(CStaticStackArray<VirtualResource> &avr) = 0;
  // The files and resources of the folder in list order; folders left out.
  virtual void GetItems(CStaticStackArray<VirtualResource> &avr) = 0;
  // The folder and view kept per caller.
  virtual void StoreState(IDENT idInstance) = 0;
  virtual void RestoreState(IDENT idInstance) = 0;

  // The list's view of paths; the defaults answer for the file system.
  // "@" and "$/".
  virtual BOOL IsRootPath(const CString &strPath);
  // 1 for an ordinary path (a folder or file on a drive or under the root), 0 for the roots and for paths
  // inside files.
  virtual INDEX GetPathKind(const CString &strPath);
  // The last component: "Tex.tex" of "Art/Tex.tex", "Art" of "Art/", "Wall" of "Art/Tex.tex|Wall".
  virtual CString GetItemName(const CString &strPath);
  virtual CString GetDisplayPath(const CString &strPath) { return strPath; }
  virtual BOOL IsBrowsableDirectory(const CString &strPath);
  virtual BOOL FileExists(const CString &strPath);
  virtual BOOL FileExistsOnDisk(const CString &strPath);
  virtual CString EnginePathOf(const CString &strSystemPath);
};

// The typed name with "\" made "/" and doubled slashes made single, a leading "//" kept.
CString guiNormalizeBrowserName(const CString &strTyped);
// TRUE when every character may stand in a file name (none of \ / : * ? " < > | nor a control character).
BOOL guiIsPlainFileName(const CString &strName);

// The browser's decision over a typed name and the list: TRUE when the dialog may end, with the accepted name
// in strChosen (empty for a multiple selection, which the list's selection then gives); FALSE leaves the
// dialog open, the list possibly moved to the typed path or filtered by a typed wildcard. Never throws.
BOOL guiValidateBrowserName(CFileBrowseListOps &fblo, const CString &strTyped, BOOL bSave, CString &strChosen);

// The chosen name as the caller gets it: without any "." it takes the first pattern of the masks that begins
// with "*" and is not "*.*", less the "*" ("*.tex" gives ".tex").
CString guiAddDefaultExtension(const CString &strChosen, const CStaticStackArray<ResourceMask> &arm);
