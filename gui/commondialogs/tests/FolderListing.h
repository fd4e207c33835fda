#pragma once
// The browse list that the file browser's tests stand behind its operations: a plain listing of a folder of
// the file system (files before nothing else: folders are items too, files are filtered by the mask or a
// typed wildcard), a selection and a focused item, and the state kept per instance in memory. As a control
// ("Control.ResourceBrowseList" and "Control.ResourceBrowseListSystem" while a test registers it) it tells
// its listeners of path and selection changes as the real list does.

#include "gui/commondialogs/FileBrowseList.h"
#include "gui/controls/BaseControl.h"

#include <map>
#include <string>
#include <vector>

class CFolderListing : public CFileBrowseListOps {
public:
  std::string fl_strPath;
  std::vector<std::string> fl_astrSelected;
  std::string fl_strFocused;
  BOOL fl_bMulti = FALSE;
  BOOL fl_bDirectoryMode = FALSE;
  std::string fl_strSubFolder;
  std::string fl_strMask;
  std::string fl_strUserFilter;

  void SetMultiSelect(BOOL bOn) override { fl_bMulti = bOn; }
  void SetDirectoryMode(BOOL bOn) override { fl_bDirectoryMode = bOn; }
  BOOL IsDirectoryMode() override { return fl_bDirectoryMode; }
  void SetSubFolderName(const CString &strName) override { fl_strSubFolder = strName.ConstData(); }
  void SetMask(const ResourceMask &rm) override;
  void SetUserFilter(const CString &strFilter) override;
  CString GetFilterText() override;
  CString GetPath() override { return fl_strPath.c_str(); }
  void SetPath(const CString &strPath) override;
  void SelectPath(const CString &strPath) override;
  CString GetFocusedPath() override { return fl_strFocused.c_str(); }
  void GetSelection(CStaticStackArray<VirtualResource> &avr) override;
  void GetItems(CStaticStackArray<VirtualResource> &avr) override;
  void StoreState(IDENT idInstance) override;
  void RestoreState(IDENT idInstance) override;

  // Selects items of the folder by name, the last one focused.
  void Select(const std::vector<std::string> &astrNames);
  // The states kept per instance.
  static std::map<std::string, std::string> &States();

protected:
  virtual void Changed(const char * /*strEvent*/) {}
};

class CTestBrowseList : public CBaseControl, public CFolderListing {
  MD_DECLARE_CLASS(CTestBrowseList)
protected:
  void Changed(const char *strEvent) override;
};

// Registers the two list kinds as the test list (or the last one made, for a look from the test).
void RegisterTestBrowseList();
CTestBrowseList *LastTestBrowseList();
