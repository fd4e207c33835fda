/*
 * Implements a browse list whose path, selection, focus and filter are plain strings that a test
 * can set and read, with the items found by filFindFiles. The setters change the state first and
 * then call Changed, which does nothing in CFolderListing and sends an event in CTestBrowseList.
 * RegisterTestBrowseList puts a factory behind both list kinds, and that factory remembers the
 * last list it made for LastTestBrowseList.
 */
#include "gui/commondialogs/tests/FolderListing.h"

#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ObjectKinds.h"

// Must be the same name that RegisterTestBrowseList passes to mdRunRegistrations.
MD_MODULE("CommonDialogsTest");

MD_BEGIN_CLASS(CTestBrowseList, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

void CFolderListing::SetMask(const ResourceMask &rm) {
  fl_strMask = rm.rm_strFileMask.ConstData();
  // A wildcard typed earlier would otherwise go on hiding the new mask, as GetItems prefers it.
  fl_strUserFilter.clear();
  Changed("Path changed");
}

void CFolderListing::SetUserFilter(const CString &strFilter) {
  fl_strUserFilter = strFilter.ConstData();
  Changed("Path changed");
}

CString CFolderListing::GetFilterText() {
  return (" [" + (fl_strUserFilter.empty() ? fl_strMask : fl_strUserFilter) + "]").c_str();
}

void CFolderListing::SetPath(const CString &strPath) {
  fl_strPath = strPath.ConstData();
  fl_astrSelected.clear();
  fl_strFocused.clear();
  Changed("Path changed");
}

void CFolderListing::SelectPath(const CString &strPath) {
  const std::string strDir = strFileDir(strPath.ConstData()).ConstData();
  // Has to come before the focus is set, because SetPath clears it. For "Browse/Sub/None.tex" the
  // folder is "Browse/Sub/".
  if (strDir != fl_strPath) SetPath(strDir.c_str());
  // SetPath is skipped when the folder stays the same, so the selection is cleared here as well.
  fl_astrSelected.clear();
  fl_strFocused = strPath.ConstData();
  Changed("Focus changed");
}

void CFolderListing::Select(const std::vector<std::string> &astrNames) {
  fl_astrSelected.clear();
  for (const std::string &strName : astrNames) fl_astrSelected.push_back(fl_strPath + strName);
  fl_strFocused = fl_astrSelected.empty() ? std::string() : fl_astrSelected.back();
  Changed("Selection changed");
}

void CFolderListing::GetSelection(CStaticStackArray<VirtualResource> &avr) {
  std::vector<std::string> astr = fl_astrSelected;
  // With nothing selected, the focused item counts as the selection.
  if (astr.empty() && !fl_strFocused.empty()) astr.push_back(fl_strFocused);
  for (const std::string &str : astr) {
    // Folders end in a slash and are never returned as files, so a focused folder gives an empty
    // selection.
    if (!str.empty() && str.back() == '/') continue;
    avr.Push(VirtualResource(str.c_str(), ""));
  }
}

void CFolderListing::GetItems(CStaticStackArray<VirtualResource> &avr) {
  CStaticStackArray<CString> astrPatterns;
  ResourceMask rm;
  rm.rm_strFileMask = (fl_strUserFilter.empty() ? fl_strMask : fl_strUserFilter).c_str();
  rm.GetFilePatterns(astrPatterns);
  // Finds everything and leaves the matching to the mask functions below. Matches are appended to
  // avr, which is not cleared.
  const CStaticStackArray<CString> astrFound = filFindFiles(fl_strPath.c_str(), "*");
  for (INDEX i = 0; i < astrFound.Count(); i++) {
    const std::string str = astrFound[i].ConstData();
    if (!str.empty() && str.back() == '/') continue;
    if (guiIsNameExcludedByMasks(astrFound[i], astrPatterns)) continue;
    avr.Push(VirtualResource(astrFound[i], ""));
  }
}

std::map<std::string, std::string> &CFolderListing::States() {
  static std::map<std::string, std::string> s_mapStates;
  return s_mapStates;
}

void CFolderListing::StoreState(IDENT idInstance) { States()[idInstance.ConstData()] = fl_strPath; }

void CFolderListing::RestoreState(IDENT idInstance) {
  const auto it = States().find(idInstance.ConstData());
  // An unknown instance starts at the root, the empty path. Going through SetPath also drops the
  // selection and the focus and tells the listeners.
  SetPath(it == States().end() ? "" : it->second.c_str());
}

void CTestBrowseList::Changed(const char *strEvent) { guiSendEvent(this, IDENT(strEvent)); }

namespace {

CTestBrowseList *&Last() {
  static CTestBrowseList *s_ptbl = nullptr;
  return s_ptbl;
}

CGuiObject *CreateList() { return Last() = memNew<CTestBrowseList>(); }
IGuiObject *CreateListInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

void RegisterTestBrowseList() {
  mdRunRegistrations("CommonDialogsTest");
  // Drops the pointer to an earlier test's list; CreateList sets it again when a dialog makes its
  // own.
  Last() = nullptr;
  for (const char *strKind : {"Control.ResourceBrowseList", "Control.ResourceBrowseListSystem"}) {
    guiRegisterObjectKind(IDENT(strKind), IDENT("Control.Base"), &CreateList, &CreateListInterface, &InitializeNothing,
                          nullptr, &ClassInitNothing);
  }
}

CTestBrowseList *LastTestBrowseList() { return Last(); }
