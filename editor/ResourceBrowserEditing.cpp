// The browser as the editor of custom trees: new directories (a tree at the top, a real directory on disk),
// renames, inserted files, removals, drags between browsers and searches into the results tree; then its
// commands with their keys, the context menu and the source-control sub-menu.

#include "editor/ResourceBrowserControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceStock.h"
#include "editor/ResourceBrowserItems.h"
#include "editor/ResourceBrowserPreferences.h"
#include "editor/SourceControl.h"
#include "gui/commondialogs/EntryDialogs.h"
#include "gui/commondialogs/FileBrowserDialog.h"
#include "gui/commondialogs/FindDialog.h"
#include "gui/core/BrowserPaths.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CustomTrees.h"
#include "gui/core/DataDrag.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"

#include <string>
#include <vector>

namespace {

// Root path of the results tree: the tree's file stands between the angle brackets and the closing
// slash makes it a directory path. Search looks the tree up by this string, so its file name has
// to stay in step with the name "SearchResults" that Search passes to guiCreateCustomTree.
const char *const SEARCH_ROOT = "<Content/TelmoraEditor2/CustomTrees/SearchResults.ctr>/";

// Letter case is ignored, so two spellings of one directory that differ only in case count as the
// same path.
BOOL SamePath(const CString &str1, const CString &str2) { return str1.EqualsNoCase(str2.ConstData()); }

// Wraps the paths as CString values in a new container, the one form that RemovePaths, InsertPaths
// and the drag data share. The caller owns the container and has to memDelete it. If the CString
// type is not found in the type table, the loop does not run and the container comes back empty,
// not null.
CMetaContainer *NewPathContainer(const CStaticStackArray<CString> &astrPaths) {
  CMetaContainer *pmc = memNew<CMetaContainer>();
  CDataType *pdtString = mdtFindTypeByName("CString");
  for (INDEX i = 0; i < astrPaths.Count() && pdtString != nullptr; i++) {
    // Every entry gets its own CString value, so the container does not point into astrPaths,
    // which is a local array in the callers.
    const CMetaPointer mp = mdtCreateValue(pdtString);
    *static_cast<CString *>(mp.mp_pObject) = astrPaths[i];
    pmc->Add(mp);
  }
  return pmc;
}

// What the last drop on a browser inserted: a move takes from its source only what really arrived.
std::vector<std::string> &InsertedByDrop() {
  // One list serves all browsers, because the drop runs on the target browser while the source
  // reads the list in OnEndDataDrag. InsertPaths fills it, and both ends of a drag clear it.
  static std::vector<std::string> s_astr;
  return s_astr;
}

// The resource of a row's file (a proxy replaced by the real object); null when it does not load.
CResource *LoadRowResource(const CString &strPath) {
  // Empty paths and directories are turned away before the path is split, so the loader sees only
  // paths that may name a file.
  if (strPath.Length() == 0 || guiIsBrowsableDirectory(strPath)) return nullptr;
  CString strFile, strName;
  resSplitResourcePath(strPath, strFile, strName);
  // The test is on the file part alone. For "a.ext|part" it is "a.ext" that must exist on disk,
  // and the name after the bar is left to the loader.
  if (!filFileExists(strFile) || filIsDirectory(strFile)) return nullptr;
  try {
    Ptr<CResource> ptr = resObtainResource(nullptr, strFile, strName);
    return ptr.Get() != nullptr ? static_cast<CResource *>(ptr->GetActualObject()) : nullptr;
  } catch (const CException &ex) {
    // A file that fails to load becomes a warning and a null result, so one broken row does not
    // stop the context menu from being filled for the others.
    conWarning("%1\n", CString(ex.GetMessage()));
  }
  return nullptr;
}

BOOL IsExistingFile(const CString &strPath) {
  return strPath.Length() > 0 && !filIsDirectory(strPath) && filFileExists(strPath);
}

// The root of a tree has "@" as its parent. A directory deeper in the tree has another directory
// as parent and fails the second test, although its kind is also BPK_CUSTOMTREE.
BOOL IsCustomTreeRoot(const CString &strPath) {
  return guiGetBrowserPathKind(strPath) == BPK_CUSTOMTREE && guiGetBrowserParentPath(strPath, TRUE) == "@";
}

} // namespace

const char *rbcGetSearchResultsRoot() { return SEARCH_ROOT; }

// For the mask "*.tex" the result is SEARCH_ROOT followed by "[*.tex]/". Search creates the
// directory under the same bracketed name, so both places must build it alike.
CString rbcGetSearchResultsDirectory(const CString &strFileMask) {
  return CString(SEARCH_ROOT) + "[" + strFileMask + "]/";
}

// The mask becomes part of a directory name inside the results tree, so characters with a meaning
// in browser paths are refused: slashes divide directories, the bar precedes a resource name and
// angle brackets enclose a tree's file. "*.tex" passes, "a/b" and an empty mask do not.
BOOL rbcIsValidSearchMask(const CString &strMask) {
  if (strMask.Length() == 0) return FALSE;
  for (INDEX i = 0; i < strMask.Length(); i++) {
    // The cast to unsigned matters for bytes above 0x7f. With a signed char they would be
    // negative, compare below 0x20 and be refused as control characters.
    const unsigned char ch = static_cast<unsigned char>(strMask.GetChar(i));
    if (ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\' || ch == '|' || ch == '<' || ch == '>' || ch == ':') {
      return FALSE;
    }
  }
  return TRUE;
}

CString rbcGetDeleteQuestion(const CString &strDisplayName) {
  return CString().PrintF("Do you really want to delete selected item(s) from %1?", strDisplayName);
}

// Deleting, the context menu and source control all ask here which rows they act on, so a change
// to this rule reaches them together.
void CResourceBrowserControl::GetActedPaths(CStaticStackArray<CString> &astrPaths) { GetSelectedPaths(astrPaths); }

// ---- Directories ----------------------------------------------------------------------------------------------

void CResourceBrowserControl::AddDirectory() {
  CString strName;
  // A cancelled dialog and an empty name both end the command before anything is created.
  if (!guiAskForText(guiGetApplicationName(), CString("New directory"), strName) || strName.Length() == 0) return;
  CString strNewPath;
  if (!guiCreateBrowserDirectory(rbc_strPath, strName, strNewPath)) return;
  // The list is rebuilt before FocusPath, since the row of the new directory is not in the list
  // until then.
  Refresh();
  guiSaveCustomTrees();
  FocusPath(strNewPath);
  // The change is noted first and the counter copied afterwards. This browser has already
  // refreshed itself, so it takes the new value as seen; copying before the note would leave it
  // with an outdated one.
  rbcNoteTreeChange();
  rbc_ulTreeChanges = rbcGetTreeChangeCounter();
}

void CResourceBrowserControl::RenameDirectory() {
  const CString strFocused = GetFocusedPath();
  // The row that leads to the parent directory is also a directory, but it must not be renamed
  // from inside its child. It is passed over without a warning.
  if (GetFocusedItem() != nullptr && SamePath(strFocused, guiGetBrowserParentPath(rbc_strPath, rbc_bAllowVirtualDrives))) {
    return;
  }
  if (GetFocusedItem() == nullptr || !guiIsBrowsableDirectory(strFocused)) {
    conWarning("Only directory can be renamed.\n");
    return;
  }
  // The dialog opens with the present name, and the same string brings back the new one.
  CString strName = guiGetBrowserItemName(strFocused);
  if (!guiAskForText(CString("Rename directory"), CString("Enter new name"), strName)) return;
  CString strNewPath;
  if (!guiRenameCustomDirectory(strFocused, strName, strNewPath)) return;
  // The rows are rebuilt under the new name and the focus brought back into range before FocusPath
  // looks for strNewPath. The old path no longer names a row, so the focus cannot be restored from
  // strFocused.
  Refresh();
  ClampFocus();
  rbcNoteTreeChange();
  rbc_ulTreeChanges = rbcGetTreeChangeCounter();
  FocusPath(strNewPath);
  guiSaveCustomTrees();
}

// ---- Inserting ------------------------------------------------------------------------------------------------

void CResourceBrowserControl::InsertFiles() {
  // This test comes before the dialog, so the user is not asked to choose files that InsertPairs
  // would then refuse.
  if (guiGetBrowserPathKind(rbc_strPath) != BPK_CUSTOMTREE) {
    conWarning("Items can be inserted only to custom directory.\n");
    return;
  }
  if (GetFocusedItem() == nullptr) return;
  // A single mask that lets through all file names and all classes: a custom tree may refer to any
  // kind of file.
  CStaticStackArray<ResourceMask> arm;
  ResourceMask rm;
  rm.rm_strCaption = "All files";
  rm.rm_strFileMask = "*.*";
  rm.rm_strClasses = "*";
  arm.Push(rm);
  CStaticStackArray<VirtualResource> avr;
  if (!guiBrowseFiles("Insert items", IDENT("Custom tree"), 2, CString(""), arm, avr, FALSE, FALSE, FALSE, 465.0f,
                      400.0f) ||
      avr.Count() == 0) {
    return;
  }
  // A refused insert (a read-only tree) changed nothing, so other browsers need not refresh.
  if (!InsertPairs(avr)) return;
  rbcNoteTreeChange();
  rbc_ulTreeChanges = rbcGetTreeChangeCounter();
}

// Adds the chosen resources to the current tree directory and tells whether at least one was
// taken. InsertFiles announces a tree change only on TRUE, while the refresh and the saving happen
// here.
BOOL CResourceBrowserControl::InsertPairs(const CStaticStackArray<VirtualResource> &avrChosen) {
  if (guiGetBrowserPathKind(rbc_strPath) != BPK_CUSTOMTREE) return FALSE;
  CCustomTree *pct = guiFindCustomTree(rbc_strPath);
  // The read-only test is on the tree's own file, because inserting changes that file and not the
  // files being inserted.
  if (pct != nullptr && filIsReadOnly(pct->ct_strFileName)) {
    conWarning("Current custom tree is read-only.\n");
    return FALSE;
  }
  BOOL bAny = FALSE;
  for (INDEX i = 0; i < avrChosen.Count(); i++) {
    const VirtualResource &vr = avrChosen[i];
    // Rebuilds the browser's notation from the two parts: file "a.ext" with name "part" gives
    // "a.ext|part", and without a name the plain file path is used, with no bar at the end.
    const CString strPath = vr.vr_strResourceName.Length() == 0 ? vr.vr_strFileName
                                                                 : vr.vr_strFileName + "|" + vr.vr_strResourceName;
    // The compound assignment calls the function for each entry even when bAny is already TRUE. A
    // short-circuit "or" would stop inserting after the first success.
    bAny |= guiAddFileToCustomDirectory(rbc_strPath, strPath);
  }
  guiSaveCustomTrees();
  Refresh();
  return bAny;
}

// Copies the paths into the current tree directory, for a drop and for Search alike, and records
// each one that arrived. It does not rebuild the list itself, so a caller that wants the rows
// shown at once has to call Refresh, as Search does.
BOOL CResourceBrowserControl::InsertPaths(const CMetaContainer &mcPaths) {
  // Cleared before any test, so a refused drop leaves an empty list and a move then takes nothing
  // from its source.
  InsertedByDrop().clear();
  if (guiGetBrowserPathKind(rbc_strPath) != BPK_CUSTOMTREE) {
    conWarning("Items can be inserted only to custom directory.\n");
    return FALSE;
  }
  BOOL bAny = FALSE;
  for (INDEX i = 0; i < mcPaths.Count(); i++) {
    const CMetaPointer &mp = mcPaths.Get(i);
    // The container can hold values of any type, so the type is checked before the cast below;
    // entries that are null or not a CString are skipped.
    if (mp.mp_pObject == nullptr || mp.mp_pdtDataType == nullptr || mp.mp_pdtDataType->dt_idName != IDENT("CString")) {
      continue;
    }
    const CString &strPath = *static_cast<const CString *>(mp.mp_pObject);
    if (!guiCopyToCustomDirectory(strPath, rbc_strPath)) continue;
    // The path is kept as the source spelled it, not as its new place in this tree, because the
    // source hands it to its own RemovePaths to find the row.
    InsertedByDrop().emplace_back(strPath.ConstData());
    bAny = TRUE;
  }
  if (bAny) {
    rbcNoteTreeChange();
    guiSaveCustomTrees();
  }
  return bAny;
}

// ---- Removing -------------------------------------------------------------------------------------------------

void CResourceBrowserControl::DeleteSelected() {
  // Only references in custom trees can be removed here. Files on disk are out of reach of this
  // command, whatever is selected.
  if (guiGetBrowserPathKind(rbc_strPath) == BPK_DISK) {
    conInfo("Can't delete anything from disk.\n");
    return;
  }
  CStaticStackArray<CString> astrPaths;
  GetActedPaths(astrPaths);
  if (astrPaths.Count() == 0) return;
  if (rbpGetPreferences()->rbp_bAskForDelete) {
    if (astrPaths.Count() == 1 && SamePath(astrPaths[0], guiGetBrowserParentPath(rbc_strPath, rbc_bAllowVirtualDrives))) {
      return;
    }
    const CString strQuestion = rbcGetDeleteQuestion(guiGetBrowserPathDisplayName(rbc_strPath));
    // Any answer other than OK, closing the box included, leaves the rows alone.
    if (guiRunMessageBox(guiGetApplicationName().ConstData(), strQuestion, MBF_OKCANCEL | MBF_QUESTION_IMG, MBF_OK) !=
        MBF_OK) {
      return;
    }
  }
  // The paths are packed as for a drag, so the command and a finished move share one removal
  // routine. The container is ours and is freed right after the call.
  CMetaContainer *pmc = NewPathContainer(astrPaths);
  RemovePaths(*pmc);
  memDelete(pmc);
}

// Removes the given entries from the current directory. FALSE means only that the browser shows a
// disk path; TRUE comes back even when no entry could be removed.
BOOL CResourceBrowserControl::RemovePaths(const CMetaContainer &mcPaths) {
  // DeleteSelected has tested this already, but OnEndDataDrag comes here directly. Moving files
  // out of a disk directory therefore ends as a copy, with this warning.
  if (guiGetBrowserPathKind(rbc_strPath) == BPK_DISK) {
    conWarning("Can't delete anything from disk.\n");
    return FALSE;
  }
  BOOL bAny = FALSE;
  for (INDEX i = 0; i < mcPaths.Count(); i++) {
    const CMetaPointer &mp = mcPaths.Get(i);
    if (mp.mp_pObject == nullptr || mp.mp_pdtDataType == nullptr || mp.mp_pdtDataType->dt_idName != IDENT("CString")) {
      continue;
    }
    const CString &strPath = *static_cast<const CString *>(mp.mp_pObject);
    // Deleting a tree's file may fail in the file layer; the other rows still go.
    try {
      bAny |= guiDeleteCustomItem(rbc_strPath, strPath);
    } catch (const CException &ex) {
      conWarning("%1\n", ex.GetMessage());
    }
  }
  // The list is rebuilt, the tree saved and the change noted once after the loop, and only when
  // something went. The focus is clamped after the refresh, because there may now be fewer rows
  // than the old focus position needs.
  if (bAny) {
    Refresh();
    ClampFocus();
    Invalidate();
    guiSaveCustomTrees();
    rbcNoteTreeChange();
    rbc_ulTreeChanges = rbcGetTreeChangeCounter();
  }
  return TRUE;
}

// ---- Dragging -------------------------------------------------------------------------------------------------

BOOL CResourceBrowserControl::OnBeginDataDrag() {
  CStaticStackArray<CString> astrPaths;
  GetSelectedPaths(astrPaths);
  if (astrPaths.Count() == 0) return FALSE;
  // A container still held here belongs to a drag whose end was not handled by this browser; it is
  // freed before the pointer is overwritten.
  if (rbc_pmcDragged != nullptr) memDelete(rbc_pmcDragged);
  rbc_pmcDragged = NewPathContainer(astrPaths);
  // Starting with an empty list matters when the drop lands on something other than a browser:
  // nothing is recorded then, and a move removes nothing.
  InsertedByDrop().clear();
  // This browser keeps the container it offers as drag data, and OnEndDataDrag frees it. Until
  // then the pointer has to stay valid for the target's OnDropData.
  guiSetDragData(CMetaContainer::mdGetStaticType(), rbc_pmcDragged);
  return TRUE;
}

BOOL CResourceBrowserControl::OnEndDataDrag() {
  if (rbc_pmcDragged == nullptr) return FALSE;
  // With three rows dragged as a move and two accepted by the target, the list holds two paths,
  // and only those two are removed here.
  if (guiGetDragEffect() == 1) {
    // A move: only what the target took leaves the source; the rest stays, as after a copy.
    CStaticStackArray<CString> astrMoved;
    for (const std::string &str : InsertedByDrop()) astrMoved.Push(CString(str.c_str()));
    if (astrMoved.Count() > 0) {
      // The moved paths go into a container of their own, because rbc_pmcDragged still holds all
      // the dragged rows, refused ones included.
      CMetaContainer *pmc = NewPathContainer(astrMoved);
      RemovePaths(*pmc);
      memDelete(pmc);
    }
  }
  InsertedByDrop().clear();
  memDelete(rbc_pmcDragged);
  rbc_pmcDragged = nullptr;
  return FALSE;
}

BOOL CResourceBrowserControl::OnDropData() {
  const CMetaPointer mp = guiGetDragData();
  // Only a container of exactly this type is accepted, which is what OnBeginDataDrag offers. Other
  // drag data is refused with FALSE, so the cast below has the right type.
  if (mp.mp_pObject == nullptr || mp.mp_pdtDataType != CMetaContainer::mdGetStaticType()) return FALSE;
  return InsertPaths(*static_cast<const CMetaContainer *>(mp.mp_pObject));
}

// ---- Searching ------------------------------------------------------------------------------------------------

void CResourceBrowserControl::Search() {
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  CString strFileMask = rbp.rbp_strLastSearchFileMask, strTextMask = rbp.rbp_strLastSearchTextMask;
  const BOOL bAccepted = guiAskForSearchMasks(strFileMask, strTextMask);
  // Both strings are stored before the answer is looked at, so whatever the dialog leaves in them
  // is offered next time, after a cancel too.
  rbp.rbp_strLastSearchFileMask = strFileMask;
  rbp.rbp_strLastSearchTextMask = strTextMask;
  if (!bAccepted || strFileMask.Length() == 0) return;
  if (!rbcIsValidSearchMask(strFileMask)) {
    conWarning("%1 is not valid string for searching.\n", strFileMask);
    return;
  }
  // The results tree is created on first use. If that fails there is no place to put the hits, and
  // the search does not start.
  if (guiFindCustomTree(CString(SEARCH_ROOT)) == nullptr && guiCreateCustomTree(CString("SearchResults")) == nullptr) {
    return;
  }
  const CString strResults = rbcGetSearchResultsDirectory(strFileMask);
  // Repeating a search with the same mask gives the same directory. The old one is removed first
  // so that earlier hits do not mix with the new ones; results of other masks stay.
  guiDeleteCustomItem(CString(SEARCH_ROOT), strResults);
  CString strMade;
  guiCreateBrowserDirectory(CString(SEARCH_ROOT), CString("[") + strFileMask + "]", strMade);
  CStaticStackArray<CMetaPointer> ampFound;
  {
    // The guard lives only in this inner block, so the wait cursor ends with the search and does
    // not cover the filling of the list.
    CWaitCursorGuard wcg;
    // The search starts from the current path, so it has to run before SetPath moves the browser
    // to the results.
    guiFindBrowserFiles(rbc_strPath, strFileMask, ampFound);
  }
  if (ampFound.Count() > 0) {
    // InsertPaths writes into the browser's current directory, so the browser must stand in the
    // results directory before it is called.
    SetPath(strResults, TRUE);
    CMetaContainer mc;
    for (INDEX i = 0; i < ampFound.Count(); i++) {
      CDataType *pdtString = mdtFindTypeByName("CString");
      if (pdtString == nullptr) break;
      // The found path is copied into a new value, since ampFound is released on its own at the
      // end of the function.
      const CMetaPointer mp = mdtCreateValue(pdtString);
      *static_cast<CString *>(mp.mp_pObject) = *static_cast<const CString *>(ampFound[i].mp_pObject);
      mc.Add(mp);
    }
    InsertPaths(mc);
    Refresh();
  }
  // Reached with and without hits, so the search's values are released in both cases.
  guiDeleteBrowserFiles(ampFound);
}

// ---- Menus ----------------------------------------------------------------------------------------------------

namespace {

// The command context may be any GUI object. The class is checked before the downcast, and another
// kind of object gives null, on which the command functions return 0.
CResourceBrowserControl *BrowserOfContext(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CResourceBrowserControl::mdGetStaticType()) ? static_cast<CResourceBrowserControl *>(pgo)
                                                                        : nullptr;
}

CResourceBrowserControl *BrowserOfMenuKey(ULONG ulKey) {
  // A browser that went away is no longer found.
  return rbcFindBrowserByMenuKey(ulKey);
}

// Callback of the sub-menu. It gets the browser's key instead of a pointer and looks the browser
// up when the sub-menu is filled; if the browser is gone, the sub-menu stays empty.
void FillSourceControl(ULONG ulKey, IMenuPanel *pimp) {
  if (CResourceBrowserControl *prbc = BrowserOfMenuKey(ulKey)) prbc->FillSourceControlMenu(pimp);
}

// The operating-system paths for source control; FALSE when a path cannot take part (a resource inside a
// file, a directory inside a tree).
BOOL SourceControlPaths(const CStaticStackArray<CString> &astrPaths, CStaticStackArray<CSourceControlPath> &ascp) {
  for (INDEX i = 0; i < astrPaths.Count(); i++) {
    const CString &strPath = astrPaths[i];
    if (std::string(strPath.ConstData()).find('|') != std::string::npos) return FALSE;
    CSourceControlPath scp;
    if (guiGetBrowserPathKind(strPath) == BPK_CUSTOMTREE) {
      if (!IsCustomTreeRoot(strPath)) return FALSE;
      CCustomTree *pct = guiFindCustomTree(strPath);
      if (pct == nullptr) return FALSE;
      scp.scp_strPath = filGetSystemPath(pct->ct_strFileName);
    } else {
      scp.scp_bDirectory = strPath.Length() > 0 && filIsDirectory(strPath);
      scp.scp_strPath = filGetSystemPath(strPath);
    }
    ascp.Push(scp);
  }
  return TRUE;
}

} // namespace

void CResourceBrowserControl::OpenContextMenu() {
  CListControlItem *plci = GetFocusedItem();
  // When the focused row is outside the selection, it becomes the only selected one.
  // FillContextMenu works from the selection, and would otherwise offer actions for rows other
  // than the focused one.
  if (plci != nullptr && !plci->lci_bSelected) SelectFocusedOnly();
  SpawnBrowserMenu(IDENT("Menu.ContextMenu"), IDENT());
}

// Builds the menu from the selected rows and the kind of the current path; with nothing selected
// it adds no items. A single file that has meta functions gets those in place of "Copy path" and
// the source-control sub-menu.
void CResourceBrowserControl::FillContextMenu(IMenuPanel *pimp) {
  CStaticStackArray<CString> astrRows;
  GetActedPaths(astrRows);
  if (astrRows.Count() == 0) return;
  const EBrowserPathKind bpk = guiGetBrowserPathKind(rbc_strPath);
  // The editing items appear only at the top, where a new directory is a tree, and inside custom
  // trees. In a disk directory the menu starts with the view styles.
  if (bpk == BPK_TOP || bpk == BPK_CUSTOMTREE) {
    pimp->AddItem(CString("Add directory"), IDENT("ResourceBrowser.OnAddDirectoryClicked"), nullptr, IDENT());
    // Renaming needs exactly one selected row, and that row must be a directory within a tree; at
    // the top the item is not offered.
    if (bpk == BPK_CUSTOMTREE && astrRows.Count() == 1 && guiIsBrowsableDirectory(astrRows[0])) {
      CCmdArgList *pcal = guiCreateCmdArgList();
      pcal->cal_avarVariants.Push(CVariant::FromString(astrRows[0].ConstData()));
      pimp->AddItem(CString("Rename directory"), IDENT("ResourceBrowser.OnRenameDirectoryClicked"), pcal, IDENT());
      guiDeleteCmdArgList(pcal);
    }
    pimp->AddItem(CString("Insert files"), IDENT("ResourceBrowser.InsertFiles"), nullptr, IDENT());
    pimp->AddItem(CString("Delete selected"), IDENT("ResourceBrowser.OnDeleteClicked"), nullptr, IDENT());
    pimp->AddSeparator();
  }
  const struct {
    const char *strCaption, *strCommand;
    BrowserViewStyle bvs;
  } aStyles[] = {
      {"View as files", "ResourceBrowser.FileViewStyle", BVS_FILE},
      {"View as pure thumbnails", "ResourceBrowser.ThumbnailPureViewStyle", BVS_THUMBNAILS_ONLY},
      {"View as thumbnails info", "ResourceBrowser.ThumbnailViewStyle", BVS_THUMBNAILS_DETAIL},
      {"View as full sized", "ResourceBrowser.FullSizeViewStyle", BVS_THUMBNAILS_MAX},
  };
  for (const auto &s : aStyles) {
    // The style in use is marked with the check icon, so one of the four items at most carries it.
    pimp->AddItem(CString(s.strCaption), IDENT(s.strCommand), nullptr,
                  s.bvs == rbc_bvsViewStyle ? IDENT("Icon.Check_Enabled") : IDENT());
  }
  pimp->AddSeparator();
  pimp->AddItem(CString("Refresh"), IDENT("ResourceBrowser.Refresh"), nullptr, IDENT());
  // The representative row: the focused one when it is acted on, else the first.
  CResourceBrowseItem *prbiRow = static_cast<CResourceBrowseItem *>(GetFocusedItem());
  if (prbiRow == nullptr || (astrRows.Count() > 1 && !prbiRow->lci_bSelected)) prbiRow = nullptr;
  BOOL bMetaFunctions = FALSE;
  if (astrRows.Count() == 1 && prbiRow != nullptr && IsExistingFile(astrRows[0])) {
    CResource *prs = LoadRowResource(astrRows[0]);
    if (prs != nullptr) {
      // The row keeps the loaded resource in its own pointer.
      prbiRow->rbi_ptrResource = prs;
      CStaticStackArray<CRegisteredMetaFunction *> aprmf;
      guiGetMetaFunctions(prs->mdGetDataType(), aprmf);
      for (INDEX i = 0; i < aprmf.Count(); i++) {
        CCmdArgList *pcal = guiCreateCmdArgList();
        pcal->cal_avarVariants.Push(
            CVariant::FromMetaPointer(CMetaPointer(CRegisteredMetaFunction::mdGetStaticType(), aprmf[i])));
        // The item carries the row, not the resource. LoadResourceForMetaFunction reads the two
        // arguments in this order, function then row, and loads the resource anew when the item is
        // chosen.
        pcal->cal_avarVariants.Push(CVariant::FromMetaPointer(CMetaPointer(prbiRow->mdGetDataType(), prbiRow)));
        pimp->AddItem(aprmf[i]->rmf_strCaption, IDENT("ResourceBrowser.LoadResourceForMetaFunction"), pcal, IDENT());
        guiDeleteCmdArgList(pcal);
        bMetaFunctions = TRUE;
      }
    }
  }
  if (astrRows.Count() == 1 && !bMetaFunctions) {
    pimp->AddItem(CString("Copy path"), IDENT("ResourceBrowser.CopyItemPath"), nullptr, IDENT());
  }
  pimp->AddSeparator();
  // Two lists are built, as the two items below need different arguments: file paths for selecting
  // entities, loaded objects for listing resources. With a directory, a good file and a file that
  // does not load selected, the first list gets two entries and the second one.
  CCmdArgList *pcalFiles = guiCreateCmdArgList();
  CCmdArgList *pcalResources = guiCreateCmdArgList();
  for (INDEX i = 0; i < astrRows.Count(); i++) {
    if (!IsExistingFile(astrRows[i])) continue;
    pcalFiles->cal_avarVariants.Push(CVariant::FromString(astrRows[i].ConstData()));
    CResource *prs = LoadRowResource(astrRows[i]);
    if (prs != nullptr) pcalResources->cal_avarVariants.Push(CVariant::FromMetaPointer(CMetaPointer(prs->mdGetDataType(), prs)));
  }
  pimp->AddItem(CString("Select entities that are using these resource(s)"), IDENT("Tool.SelectEntitiesByResource"),
                pcalFiles, IDENT());
  pimp->AddItem(CString("Show used resources"), IDENT("Command.ListArgsResources"), pcalResources, IDENT());
  guiDeleteCmdArgList(pcalFiles);
  guiDeleteCmdArgList(pcalResources);
  if (bMetaFunctions) return;
  pimp->AddSeparator();
  // The filler is given the menu key, matching FillSourceControl, which finds the browser again by
  // that key.
  const CCustomMenuFiller cmf(rbc_ulMenuKey, &FillSourceControl);
  pimp->AddSubMenu(CString("Perforce"), &cmf);
}

// Runs the meta function chosen in the context menu on the resource of its row. It expects exactly
// the two arguments that FillContextMenu attached and does nothing for any other number.
void CResourceBrowserControl::LoadResourceForMetaFunction() {
  if (guiGetCmdArgCount() != 2) return;
  const CMetaPointer mpFunction = guiGetCmdArgMetaPointer(0);
  const CMetaPointer mpRow = guiGetCmdArgMetaPointer(1);
  if (!guiCmdArgsOK() || mpFunction.mp_pObject == nullptr || mpRow.mp_pObject == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Both types are verified before the cast. The function's type must match exactly, while the row
  // may be of a class derived from CResourceBrowseItem.
  if (mpFunction.mp_pdtDataType != CRegisteredMetaFunction::mdGetStaticType() || mpRow.mp_pdtDataType == nullptr ||
      !mdtIsDerivedFrom(mpRow.mp_pdtDataType, CResourceBrowseItem::mdGetStaticType())) {
    return;
  }
  CResourceBrowseItem *prbi = static_cast<CResourceBrowseItem *>(mpRow.mp_pObject);
  CResource *prs = LoadRowResource(prbi->rbi_strPath);
  prbi->rbi_ptrResource = prs;
  // The arguments of the inner command go into a pushed set, so they do not mix with the two this
  // command was called with. The pop has to follow the execution, because the command reads them
  // while it runs.
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(mpFunction);
  // If the resource did not load, an empty pointer takes its place, which keeps the number and
  // order of the arguments the same.
  guiAddCmdArgMetaPointer(prs != nullptr ? CMetaPointer(prs->mdGetDataType(), prs) : CMetaPointer());
  guiAddCmdArgMetaPointer(CMetaPointer());
  guiExecuteCommand(IDENT("Command.CustomMetaFunction"));
  guiPopCmdArgs();
}

void CResourceBrowserControl::FillSourceControlMenu(IMenuPanel *pimp) {
  CStaticStackArray<CString> astrRows;
  GetActedPaths(astrRows);
  CStaticStackArray<CSourceControlPath> ascp;
  // An empty sub-menu is the result when nothing is selected or when one of the rows cannot take
  // part in source control.
  if (astrRows.Count() == 0 || !SourceControlPaths(astrRows, ascp)) return;
  CStaticStackArray<CString> astrPaths;
  BOOL bDirectory = FALSE;
  for (INDEX i = 0; i < ascp.Count(); i++) {
    astrPaths.Push(ascp[i].scp_strPath);
    // A single directory among the rows sets the flag for the whole list, since the items are
    // chosen once for all paths together.
    bDirectory |= ascp[i].scp_bDirectory;
  }
  CStaticStackArray<CSourceControlMenuItem> aItems;
  guiListSourceControlItems(astrPaths, bDirectory, aItems);
  for (INDEX i = 0; i < aItems.Count(); i++) {
    pimp->AddItem(aItems[i].scmi_strCaption, aItems[i].scmi_idCommand, nullptr, IDENT());
  }
}

// Applies one source-control action to all the selected rows in a single call. A tree's root is
// passed as the tree's file; every other row goes through as an ordinary path with its directory
// flag.
void CResourceBrowserControl::RunSourceControlAction(const CString &strAction) {
  CStaticStackArray<CString> astrRows;
  GetActedPaths(astrRows);
  if (astrRows.Count() == 0) return;
  CStaticStackArray<CSourceControlPath> ascp;
  for (INDEX i = 0; i < astrRows.Count(); i++) {
    CSourceControlPath scp;
    CCustomTree *pct = IsCustomTreeRoot(astrRows[i]) ? guiFindCustomTree(astrRows[i]) : nullptr;
    if (pct != nullptr) {
      scp.scp_strPath = filGetSystemPath(pct->ct_strFileName);
    } else {
      scp.scp_bDirectory = astrRows[i].Length() > 0 && filIsDirectory(astrRows[i]);
      scp.scp_strPath = filGetSystemPath(astrRows[i]);
    }
    ascp.Push(scp);
  }
  // The list is rebuilt only when the action reports success; otherwise the rows stay as they are.
  if (!guiRunSourceControlAction(strAction, ascp)) return;
  Refresh();
}

// ---- Commands -------------------------------------------------------------------------------------------------

namespace {

// Makes a command function from a name and a body. It returns 0 without acting when the context is
// not a browser, and 1 once the body has run, whatever the body achieved. The body may hold
// several statements divided by semicolons, as in CmdTogglePreview, but a comma outside
// parentheses would split it into extra macro arguments.
#define EDIT_COMMAND(name, body)                                                                               \
  INDEX name(void *pContext) {                                                                                 \
    CResourceBrowserControl *prbc = BrowserOfContext(pContext);                                                \
    if (prbc == nullptr) return 0;                                                                             \
    body;                                                                                                      \
    return 1;                                                                                                  \
  }

// CmdDelete and CmdOpenDelete are easily confused: the first removes rows from a custom tree, the
// second sends the action "delete" to source control.
EDIT_COMMAND(CmdUp, prbc->GoUp())
EDIT_COMMAND(CmdRoot, prbc->GoToRoot())
EDIT_COMMAND(CmdOpenResourceFile, prbc->OpenResourceFile())
EDIT_COMMAND(CmdDrives, prbc->GoToDrives())
EDIT_COMMAND(CmdContextMenu, prbc->OpenContextMenu())
EDIT_COMMAND(CmdAddDirectory, prbc->AddDirectory())
EDIT_COMMAND(CmdInsertFiles, prbc->InsertFiles())
EDIT_COMMAND(CmdRename, prbc->RenameDirectory())
EDIT_COMMAND(CmdDelete, prbc->DeleteSelected())
EDIT_COMMAND(CmdFileStyle, prbc->SetViewStyle(BVS_FILE))
EDIT_COMMAND(CmdPureStyle, prbc->SetViewStyle(BVS_THUMBNAILS_ONLY))
EDIT_COMMAND(CmdThumbStyle, prbc->SetViewStyle(BVS_THUMBNAILS_DETAIL))
EDIT_COMMAND(CmdFullStyle, prbc->SetViewStyle(BVS_THUMBNAILS_MAX))
EDIT_COMMAND(CmdTogglePreview, prbc->rbc_bPreview = !prbc->rbc_bPreview; prbc->Refresh())
EDIT_COMMAND(CmdSortName, prbc->SortByColumn(CString("Name")))
EDIT_COMMAND(CmdSortExt, prbc->SortByColumn(CString("Ext")))
EDIT_COMMAND(CmdSortSize, prbc->SortByColumn(CString("Size")))
EDIT_COMMAND(CmdFind, prbc->Search())
EDIT_COMMAND(CmdLocate, prbc->LocateFocusedFile())
EDIT_COMMAND(CmdCopyPath, prbc->CopyItemPath())
EDIT_COMMAND(CmdSync, prbc->RunSourceControlAction(CString("sync")))
EDIT_COMMAND(CmdAdd, prbc->RunSourceControlAction(CString("add")))
EDIT_COMMAND(CmdEdit, prbc->RunSourceControlAction(CString("edit")))
EDIT_COMMAND(CmdOpenDelete, prbc->RunSourceControlAction(CString("delete")))
EDIT_COMMAND(CmdRevert, prbc->RunSourceControlAction(CString("revert")))
EDIT_COMMAND(CmdSubmit, prbc->RunSourceControlAction(CString("submit")))
EDIT_COMMAND(CmdDiff, prbc->RunSourceControlAction(CString("diff")))
EDIT_COMMAND(CmdFileInfo, prbc->RunSourceControlAction(CString("fstat")))
EDIT_COMMAND(CmdRefresh, prbc->Refresh())
EDIT_COMMAND(CmdMetaFunction, prbc->LoadResourceForMetaFunction())

} // namespace

// Registers the commands under their names and then binds the keys. The names are the only link
// between this table, the key table and the items of FillContextMenu, so a renamed command must be
// changed in each of them.
void rbcRegisterBrowserCommands(CCommandHandler *pch) {
  const struct {
    const char *strCommand;
    FCommandFunction pf;
  } aCommands[] = {
      {"ResourceBrowser.OneLevelUp", &CmdUp},
      {"ResourceBrowser.GoToRoot", &CmdRoot},
      {"ResourceBrowser.OpenResourceFile", &CmdOpenResourceFile},
      {"ResourceBrowser.GoToDrives", &CmdDrives},
      {"ResourceBrowser.ContextMenu", &CmdContextMenu},
      {"ResourceBrowser.OnAddDirectoryClicked", &CmdAddDirectory},
      {"ResourceBrowser.InsertFiles", &CmdInsertFiles},
      {"ResourceBrowser.OnRenameDirectoryClicked", &CmdRename},
      {"ResourceBrowser.OnDeleteClicked", &CmdDelete},
      {"ResourceBrowser.FileViewStyle", &CmdFileStyle},
      {"ResourceBrowser.ThumbnailPureViewStyle", &CmdPureStyle},
      {"ResourceBrowser.ThumbnailViewStyle", &CmdThumbStyle},
      {"ResourceBrowser.FullSizeViewStyle", &CmdFullStyle},
      {"ResourceBrowser.TogglePreview", &CmdTogglePreview},
      {"ResourceBrowser.SortByName", &CmdSortName},
      {"ResourceBrowser.SortByExtension", &CmdSortExt},
      {"ResourceBrowser.SortBySize", &CmdSortSize},
      {"ResourceBrowser.Find", &CmdFind},
      {"ResourceBrowser.LocateFocusedFileOnDisk", &CmdLocate},
      {"ResourceBrowser.CopyItemPath", &CmdCopyPath},
      {"ResourceBrowser.LoadResourceForMetaFunction", &CmdMetaFunction},
      {"ResourceBrowser.SyncToHeadRevision", &CmdSync},
      {"ResourceBrowser.OpenForAdd", &CmdAdd},
      {"ResourceBrowser.OpenForEdit", &CmdEdit},
      {"ResourceBrowser.OpenForDelete", &CmdOpenDelete},
      {"ResourceBrowser.Revert", &CmdRevert},
      {"ResourceBrowser.Submit", &CmdSubmit},
      {"ResourceBrowser.Diff", &CmdDiff},
      {"ResourceBrowser.FileInfo", &CmdFileInfo},
      {"ResourceBrowser.Refresh", &CmdRefresh},
  };
  for (const auto &c : aCommands) CCommandHandler::RegisterCommand(pch, c.strCommand, "", c.pf, nullptr);
  // The keys are read through the accessors because the table itself is defined further down,
  // after this function.
  for (INDEX i = 0; i < rbcCountBrowserKeys(); i++) {
    const CBrowserKey &bk = rbcGetBrowserKey(i);
    CCommandHandler::BindShortcut(pch, bk.bk_strCommand, bk.bk_strBinding, bk.bk_ulKeyCode, CAE_DIRECT_PRESSANDHELD,
                                  nullptr);
  }
}

namespace {

// A command with several keys has one row for each: ResourceBrowser.OnDeleteClicked has three. The
// two names in a row are mostly equal, but the history walk rows differ between them, so one
// cannot be derived from the other.
const CBrowserKey BROWSER_KEYS[] = {
    {"ResourceBrowser.OneLevelUp", "ResourceBrowser.OneLevelUp", 0x62},
    {"ResourceBrowser.GoToRoot", "ResourceBrowser.GoToRoot", 0x80000062},
    {"ResourceBrowser.OpenResourceFile", "ResourceBrowser.OpenResourceFile", 0x80000065},
    {"ResourceBrowser.OpenResourceFile", "ResourceBrowser.OpenResourceFile", 0x800000a5},
    {"ResourceBrowser.GoToDrives", "ResourceBrowser.GoToDrives", 0x8000002c},
    {"ResourceBrowser.ContextMenu", "ResourceBrowser.ContextMenu", 0x2000005a},
    {"ResourceBrowser.HistoryMenu", "ResourceBrowser.HistoryMenu", 0x80000021},
    {"ResourceBrowser.HistoryMenu", "ResourceBrowser.HistoryMenu", 0x40000081},
    {"ResourceBrowser.FavoritesMenu", "ResourceBrowser.FavoritesMenu", 0x80000032},
    {"ResourceBrowser.FavoritesMenu", "ResourceBrowser.FavoritesMenu", 0x80000033},
    {"ResourceBrowser.OnHistoryWalkBackward", "ResourceBrowser.HistoryWalkBackward", 0x40000082},
    {"ResourceBrowser.OnHistoryWalkForward", "ResourceBrowser.HistoryWalkForward", 0x40000083},
    {"ResourceBrowser.OnAddDirectoryClicked", "ResourceBrowser.OnAddDirectoryClicked", 0x57},
    {"ResourceBrowser.InsertFiles", "ResourceBrowser.InsertFiles", 0xa0000084},
    {"ResourceBrowser.OnRenameDirectoryClicked", "ResourceBrowser.OnRenameDirectoryClicked", 0x52},
    {"ResourceBrowser.OnDeleteClicked", "ResourceBrowser.OnDeleteClicked", 0x85},
    {"ResourceBrowser.OnDeleteClicked", "ResourceBrowser.OnDeleteClicked", 0x20000085},
    {"ResourceBrowser.OnDeleteClicked", "ResourceBrowser.OnDeleteClicked", 0x58},
    {"ResourceBrowser.TogglePreview", "ResourceBrowser.TogglePreview", 0x80000020},
    {"ResourceBrowser.SortByName", "ResourceBrowser.SortByName", 0x80000053},
    {"ResourceBrowser.SortByExtension", "ResourceBrowser.SortByExtension", 0x80000054},
    {"ResourceBrowser.SortBySize", "ResourceBrowser.SortBySize", 0x80000056},
    {"ResourceBrowser.Find", "ResourceBrowser.Find", 0x40000057},
    {"ResourceBrowser.LocateFocusedFileOnDisk", "ResourceBrowser.LocateFocusedFileOnDisk", 0x80000038},
};

} // namespace

// The count follows from the size of the array, so a new row is bound without any other change.
INDEX rbcCountBrowserKeys() { return INDEX(sizeof(BROWSER_KEYS) / sizeof(BROWSER_KEYS[0])); }
// The index is not checked; it must lie between 0 and rbcCountBrowserKeys() - 1.
const CBrowserKey &rbcGetBrowserKey(INDEX i) { return BROWSER_KEYS[i]; }
