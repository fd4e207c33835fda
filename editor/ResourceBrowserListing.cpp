// The resource browser's listing: the path, its entries and what is focused and selected in it, the filter
// and the view, and the state a browser keeps between its runs.

#include "editor/ResourceBrowserControl.h"
#include "editor/ResourceBrowserInternal.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/meta/ObjectClipboard.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceStock.h"
#include "core/base/Exception.h"
#include "core/base/Date.h"
#include "core/platform/KeyTable.h"
#include "core/platform/KeyboardState.h"
#include "editor/ResourceBrowserItems.h"
#include "editor/ResourceBrowserPreferences.h"
#include "editor/ThumbnailCache.h"
#include "gui/augments/InfoTipAugment.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/BrowserPaths.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/DataDrag.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuPanel.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

// ---- Listing ------------------------------------------------------------------------------------------------

void CResourceBrowserControl::SetPath(const CString &strPathIn, BOOL bRecordHistory) {
  // The guard lives to the end of the method, so the listing, the focus, the history and the event
  // below are all covered by it, on the early return too.
  CWaitCursorGuard wcg;
  // A copy, as the path may be replaced below and as Refresh passes rbc_strPath itself, which
  // ListEntries and this method overwrite.
  CString strPath = strPathIn;
  if (!rbc_bAllowVirtualDrives && guiGetBrowserPathKind(strPath) != BPK_DISK) {
    conInfo("Browsing through virtual drives is disabled.\n");
    strPath = "$/";
  }
  // A path that is no folder is replaced before anything is listed: listing it first would fill the list
  // with rows of one path and show another.
  if (!guiIsBrowsableDirectory(strPath)) strPath = rbc_bAllowVirtualDrives ? CString("@") : CString("$/");
  // The entries are read before anything of the browser changes. When the read fails, the old
  // rows, path and focus stay as they are, and no event is sent.
  CStaticStackArray<CString> astrEntries;
  if (!guiListBrowserPath(strPath, rbc_strMask, astrEntries)) {
    conWarning("Can't open directory %1.\n", strPath);
    return;
  }
  ListEntries(strPath, astrEntries);
  // Kept before the path is overwritten: the focus needs the folder that was left, and the history
  // needs to know whether the folder changed.
  const CString strOldPath = rbc_strPath;
  rbc_strPath = strPath;
  FocusAfterListing(strOldPath, strPath);
  // The first listing of a browser has no old path and records nothing. A refresh of the same
  // folder records nothing either, though it asks for it.
  if (bRecordHistory && strOldPath.Length() > 0 && !rbcSamePath(strOldPath, strPath)) RecordHistory(strPath);
  SelectDriveOf(strPath);
  // Sent last, so whoever handles it finds the new path, rows and focus in place.
  guiSendEvent(this, IDENT("Path changed"));
}

// Rebuilds the rows for strPath and sorts them. It leaves rbc_strPath as it found it, since
// SetPath still has to read the old path afterwards.
void CResourceBrowserControl::ListEntries(const CString &strPath, const CStaticStackArray<CString> &astrEntries) {
  CListControlItem *plciFocused = GetFocusedItem();
  // The text is copied out before RemoveAllItems, as the focused row doesn't outlive it. With no
  // focused row it is empty, and the search below then doesn't run.
  const CString strFocused = plciFocused != nullptr ? static_cast<CResourceBrowseItem *>(plciFocused)->rbi_strPath : CString();
  RemoveAllItems();
  const CString strOldPath = rbc_strPath;
  // The new path stands in only while the rows are added, so code reached from the Add methods
  // sees the folder being listed. It is put back below.
  rbc_strPath = strPath;
  // Room for every row at once: a folder of many thousand files must not grow the list step by step.
  lst_apItems.Resize(astrEntries.Count() + 1);
  // A top path has nothing above it and gets no parent row. In other folders this row is the one
  // extra that the Resize above counts.
  if (!guiIsBrowserTopPath(strPath)) AddParentItem(guiGetBrowserParentPath(strPath, rbc_bAllowVirtualDrives));
  for (INDEX i = 0; i < astrEntries.Count(); i++) {
    const CString &strEntry = astrEntries[i];
    // Drives are asked for first, so a drive root that ends with "/" gets a drive row and not a
    // folder row.
    if (guiIsDriveRootPath(strEntry)) AddDriveItem(strEntry);
    // Listed folders end with "/": a plain file name needs no question to the disk.
    else if (rbcEndsWithSlash(strEntry) && guiIsBrowsableDirectory(strEntry)) AddDirectoryItem(strEntry);
    else if (!rbc_bDirectoriesOnly && AcceptsFile(strEntry)) AddFileItem(strEntry);
  }
  rbc_strPath = strOldPath;
  CListControlItem *plciKeep = nullptr;
  // The rows are new objects, so the formerly focused one is found again by its path. If it is
  // gone, plciKeep stays null.
  for (INDEX i = 0; i < lst_apItems.Count() && strFocused.Length() > 0; i++) {
    if (rbcSamePath(static_cast<CResourceBrowseItem *>(lst_apItems[i])->rbi_strPath, strFocused)) {
      plciKeep = lst_apItems[i];
      break;
    }
  }
  Sort(plciKeep);
}

// A mask given through SetMask outranks the masks made from the resource filter; the two lists are
// never mixed. The classes are passed along in either case.
BOOL CResourceBrowserControl::AcceptsFile(const CString &strEntry) {
  return rbcAcceptsEntry(strEntry, rbc_astrMasks.Count() > 0 ? rbc_astrMasks : rbc_astrFilterMasks, rbc_astrClasses);
}

// Decides by class or by mask, never by both. "$/A.res|CString" has a bar, so the text after it,
// "CString", is held against the classes. "$/Data/Wood.tga" has none, so "Wood.tga" is held
// against the masks.
BOOL rbcAcceptsEntry(const CString &strEntry, const CStaticStackArray<CString> &astrMasks,
                     const CStaticStackArray<CString> &astrClasses) {
  // Asked of every entry of a folder: the name is the one copy made.
  const char *pchEntry = strEntry.ConstData();
  const char *pchBar = std::strchr(pchEntry, '|');
  if (pchBar != nullptr) {
    const char *strClass = pchBar + 1;
    // A name the type table doesn't know can't be judged by class, so its entry is listed rather
    // than hidden.
    if (mdtFindTypeByName(strClass) == nullptr) return TRUE;
    return !guiFailsClassFilter(CString(strClass), astrClasses);
  }
  const char *pchSlash = std::strrchr(pchEntry, '/');
  // Masks see the name without its folder. An entry without "/" is taken whole.
  const CString strName(pchSlash != nullptr ? pchSlash + 1 : pchEntry);
  return !guiFailsMaskFilter(strName, astrMasks);
}

// Going up puts the focus on the row of the folder just left, so the user can go on from there. If
// no row stands for the old path, a new folder starts at row 0 and a refreshed one keeps its focus
// within the rows.
void CResourceBrowserControl::FocusAfterListing(const CString &strOldPath, const CString &strNewPath) {
  CString strOldBare = strOldPath;
  // The inside of a resource file has a path ending with a bar, while its row in the parent folder
  // has none: after leaving "$/A.res|" the row to find is "$/A.res".
  if (rbcEndsWithBar(strOldBare)) strOldBare = rbcText(rbcStr(strOldBare).substr(0, strOldBare.Length() - 1));
  for (INDEX i = 0; i < lst_apItems.Count() && strOldPath.Length() > 0; i++) {
    const CString &strItem = static_cast<CResourceBrowseItem *>(lst_apItems[i])->rbi_strPath;
    if (rbcSamePath(strItem, strOldPath) || rbcSamePath(strItem, strOldBare)) {
      SetFocusedItem(i, FALSE, TRUE);
      SelectFocusedOnly();
      EnsureFocusedVisible();
      return;
    }
  }
  if (!rbcSamePath(strOldPath, strNewPath)) {
    SetFocusedItem(0, FALSE, TRUE);
  } else {
    // The same folder was listed again, perhaps with fewer rows than before.
    ClampFocus();
  }
}

// Brings the drive drop-down in line with the path. Browsers without such a drop-down around them
// are left alone.
void CResourceBrowserControl::SelectDriveOf(const CString &strPath) {
  const EBrowserPathKind ebpk = guiGetBrowserPathKind(strPath);
  if (ebpk != BPK_TOP && ebpk != BPK_DISK) return;
  CString strRoot = guiGetBrowserPathRoot(strPath);
  // The rfind from position 0 tests only the start of the text: a root that begins with "//" is
  // shown as "$/".
  if (rbcStr(strRoot).rfind("//", 0) == 0) strRoot = "$/";
  IHolderDecorator *pihd = IHolderDecorator::Find(guiGetNodeInterface(this), IDENT(RBC_HOLDER), 0);
  if (pihd == nullptr) return;
  CDropDownControl *pddc =
      dynamic_cast<CDropDownControl *>(guiFindNodeByIdentifier(pihd->GetNode(), IDENT(RBC_DRIVES), FALSE, TRUE));
  // When the drop-down already shows the root there is nothing to select again.
  if (pddc == nullptr || pddc->ddc_idSelected == IDENT(strRoot.ConstData())) return;
  // A root the drop-down doesn't offer leaves its selection as it was.
  if (pddc->FindMember(IDENT(strRoot.ConstData())) < 0) return;
  pddc->SelectMember(IDENT(strRoot.ConstData()), FALSE, FALSE);
}

// Tells whether dragged or copied data is a list holding nothing but CString objects. One null or
// foreign element refuses the whole list; an empty container passes.
BOOL rbcIsPathListData(const CMetaPointer &mp) {
  if (mp.mp_pObject == nullptr || mp.mp_pdtDataType != CMetaContainer::mdGetStaticType()) return FALSE;
  const CMetaContainer &mc = *static_cast<const CMetaContainer *>(mp.mp_pObject);
  for (INDEX i = 0; i < mc.Count(); i++) {
    const CMetaPointer &mpElement = mc.Get(i);
    if (mpElement.mp_pObject == nullptr || mpElement.mp_pdtDataType == nullptr ||
        mpElement.mp_pdtDataType->dt_idName != IDENT("CString")) {
      return FALSE;
    }
  }
  return TRUE;
}

BOOL rbcIsDragDistance(const Vector2l &vPress, const Vector2l &vNow) {
  // Each axis is measured by itself, not the distance between the points. From (100, 100), a move
  // to (115, 115) is no drag yet, but one to (116, 100) is.
  return std::abs(vNow.x - vPress.x) >= 16 || std::abs(vNow.y - vPress.y) >= 16;
}

void CResourceBrowserControl::Browse(const CString &strPath) { SetPath(strPath, TRUE); }
// Recording is asked for, yet SetPath adds to the history only when the path changes, as when the
// folder has vanished and another one is shown in its place.
void CResourceBrowserControl::Refresh() { SetPath(rbc_strPath, TRUE); }
void CResourceBrowserControl::GoUp() { SetPath(guiGetBrowserParentPath(rbc_strPath, rbc_bAllowVirtualDrives), TRUE); }
void CResourceBrowserControl::GoToRoot() { SetPath(guiGetBrowserPathRoot(rbc_strPath), TRUE); }
void CResourceBrowserControl::GoToDrives() { SetPath(rbc_bAllowVirtualDrives ? CString("@") : CString("$/"), TRUE); }

// Goes to the folder of the file and selects its row. "$/A.res|Wood" leads to "$/A.res|", keeping
// the bar, and "$/Data/Wood.tga" leads to "$/Data/". A name with neither gives an empty path,
// which SetPath has to resolve.
BOOL CResourceBrowserControl::LocateFile(const CString &strFile) {
  const std::string str = rbcStr(strFile);
  const size_t iBar = str.find('|');
  std::string strDir;
  if (iBar != std::string::npos) strDir = str.substr(0, iBar + 1);
  else if (str.find_last_of('/') != std::string::npos) strDir = str.substr(0, str.find_last_of('/') + 1);
  SetPath(rbcText(strDir), TRUE);
  // A file without a row, for instance one the masks hide, gives FALSE, but by then the browser
  // has already moved to the folder.
  if (!FocusPath(strFile)) return FALSE;
  SelectFocusedOnly();
  return TRUE;
}

void CResourceBrowserControl::LocateFocusedFile() {
  const CString strFocused = GetFocusedPath();
  // Only files are located. A focused folder, or no focus at all, changes nothing.
  if (strFocused.Length() == 0 || guiIsBrowsableDirectory(strFocused)) return;
  LocateFile(strFocused);
}

void CResourceBrowserControl::OpenResourceFile() {
  CString strPath;
  if (!GetSingleSelectedPath(strPath) || guiIsBrowsableDirectory(strPath)) return;
  // The added bar turns the path of a file into the path of its inside: "$/A.res" becomes
  // "$/A.res|". If that can't be browsed, SetPath goes to its fallback path.
  SetPath(rbcText(rbcStr(strPath) + "|"), TRUE);
}

void CResourceBrowserControl::SetResourceFilter(const ResourceFilter &rf) {
  // The explicit masks must go too, as AcceptsFile would prefer them and the filter's masks would
  // have no effect.
  rbc_astrMasks.Clear();
  rbc_astrFilterMasks.Clear();
  rbc_astrClasses.Clear();
  guiFillMasksFromFilter(rf, rbc_astrFilterMasks);
  for (INDEX i = 0; i < rf.Count(); i++) rf[i].GetTypeNames(rbc_astrClasses);
  Refresh();
}

void CResourceBrowserControl::SetMask(const CString &strMask) {
  // Only the explicit mask is replaced. The classes of the last resource filter stay and go on
  // judging the entries that have a bar.
  rbc_astrMasks.Clear();
  rbc_astrMasks.Push(strMask);
  Refresh();
}

void CResourceBrowserControl::SetDirectoriesOnly(BOOL bOn) {
  // Any nonzero value becomes TRUE, so that the comparison below sees 1 and 2 as the same setting
  // and doesn't list the folder again.
  bOn = bOn ? TRUE : FALSE;
  if (rbc_bDirectoriesOnly == bOn) return;
  rbc_bDirectoriesOnly = bOn;
  Refresh();
}

CString CResourceBrowserControl::GetMaskText() {
  // The same choice as in AcceptsFile, so the text shows the masks in force. "*.tga" and "*.tex"
  // give "*.tga;*.tex"; no masks give an empty text.
  const CStaticStackArray<CString> &astr = rbc_astrMasks.Count() > 0 ? rbc_astrMasks : rbc_astrFilterMasks;
  std::string str;
  for (INDEX i = 0; i < astr.Count(); i++) str += (i > 0 ? ";" : "") + rbcStr(astr[i]);
  return rbcText(str);
}

CString CResourceBrowserControl::GetFocusedPath() {
  CListControlItem *plci = GetFocusedItem();
  return plci != nullptr ? static_cast<CResourceBrowseItem *>(plci)->rbi_strPath : CString();
}

// Appends to the array without clearing it, and takes every row, the parent row included.
void CResourceBrowserControl::GetAllPaths(CStaticStackArray<CString> &astrPaths) {
  for (INDEX i = 0; i < lst_apItems.Count(); i++) astrPaths.Push(static_cast<CResourceBrowseItem *>(lst_apItems[i])->rbi_strPath);
}

void CResourceBrowserControl::GetSelectedPaths(CStaticStackArray<CString> &astrPaths) {
  CStaticStackArray<CListControlItem *> aplci;
  GetSelectedItems(aplci, TRUE);
  for (INDEX i = 0; i < aplci.Count(); i++) astrPaths.Push(static_cast<CResourceBrowseItem *>(aplci[i])->rbi_strPath);
}

BOOL CResourceBrowserControl::GetSingleSelectedPath(CString &strPath) {
  CStaticStackArray<CListControlItem *> aplci;
  GetSelectedItems(aplci, FALSE);
  // With no row or several rows selected, strPath is left untouched, so callers must look at the
  // result before using it.
  if (aplci.Count() != 1) return FALSE;
  strPath = static_cast<CResourceBrowseItem *>(aplci[0])->rbi_strPath;
  return TRUE;
}

// Moves the focus only. Callers that want the row selected as well call SelectFocusedOnly after a
// TRUE. Without a matching row the focus stays where it was.
BOOL CResourceBrowserControl::FocusPath(const CString &strPath) {
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    if (!rbcSamePath(static_cast<CResourceBrowseItem *>(lst_apItems[i])->rbi_strPath, strPath)) continue;
    SetFocusedItem(i, FALSE, TRUE);
    EnsureFocusedVisible();
    return TRUE;
  }
  return FALSE;
}

void CResourceBrowserControl::SetViewStyle(INDEX iStyle) {
  // The style number is the index of the row, so the rows must keep the order of the
  // BrowserViewStyle values, and a new style needs a row here.
  static const struct {
    const char *strColumns;
    BOOL bDetails;
    ListViewMode eMode;
  } aStyles[] = {
      {"0111100", TRUE, LVM_DETAILS},
      {"1000000", FALSE, LVM_ICON_FORCED},
      {"1000011", FALSE, LVM_ICON_FORCED},
      {"1000011", FALSE, LVM_ICON_PREFERRED},
  };
  // The style may come straight from stored instance data. One outside the table is ignored and
  // the present view stays.
  if (iStyle < BVS_FILE || iStyle > BVS_THUMBNAILS_MAX) return;
  rbc_bvsViewStyle = BrowserViewStyle(iStyle);
  rbc_bThumbnailStyle = iStyle != BVS_FILE;
  SetVisibleColumns(CString(aStyles[iStyle].strColumns), aStyles[iStyle].bDetails);
  SetViewMode(aStyles[iStyle].eMode);
}

void CResourceBrowserControl::SortByColumn(const CString &strCaption) { CListControl::SortByColumn(strCaption); }

void CResourceBrowserControl::StoreInstanceData(CResourceBrowserInstanceData &rbid) {
  CString strItem;
  // A single item is all the stored text has room for. With none or several selected the text ends
  // with the ":" after the folder.
  if (!GetSingleSelectedPath(strItem)) strItem = "";
  // The item is stored with its full path: folder "$/Data/" and item "$/Data/A.tga" give
  // "$/Data/:$/Data/A.tga". rbcSplitExtendedPath takes this apart again.
  rbid.rbid_strExtendedPath = rbcText(rbcStr(rbc_strPath) + ":" + rbcStr(strItem));
  rbid.rbid_vvsBrowserViewStyle = rbc_bvsViewStyle;
  rbid.rbid_slIconWidth = lst_slItemWidth;
  rbid.rbid_slIconHeight = lst_slItemHeight;
}

void rbcSplitExtendedPath(const CString &strExtended, CString &strPath, CString &strItem) {
  const std::string str = rbcStr(strExtended);
  // A drive folder carries a ":" of its own ("$C:/Data/"): the one that ends the folder comes after it.
  size_t iFrom = 0;
  // In "$C:/Data/:$C:/Data/A.tga" the search starts at index 3 and finds the ":" at index 9. The
  // folder is "$C:/Data/", and the rest, with its own ":", is the item.
  if (str.size() >= 3 && str[0] == '$' && str[2] == ':') iFrom = 3;
  const size_t iColon = str.find(':', iFrom);
  // A text without the separating ":" is a folder alone.
  if (iColon == std::string::npos) {
    strPath = strExtended;
    strItem = "";
    return;
  }
  strPath = rbcText(str.substr(0, iColon));
  strItem = rbcText(str.substr(iColon + 1));
}

void CResourceBrowserControl::ApplyInstanceData(const CResourceBrowserInstanceData &rbid) {
  SetViewStyle(rbid.rbid_vvsBrowserViewStyle);
  // The sizes come from the profile: kept within what the list's own resizing allows.
  SetItemSize(std::clamp(rbid.rbid_slIconWidth, SLONG(4), SLONG(1024)), std::clamp(rbid.rbid_slIconHeight, SLONG(4), SLONG(1024)));
  CString strPath, strItem;
  rbcSplitExtendedPath(rbid.rbid_strExtendedPath, strPath, strItem);
  // Restoring a saved folder is no visit, so it stays out of the history.
  SetPath(strPath, FALSE);
  // The saved item may no longer be listed. Then the focus that SetPath chose remains.
  if (strItem.Length() > 0 && FocusPath(strItem)) SelectFocusedOnly();
}

void CResourceBrowserControl::CopyItemPath() {
  const CString strFocused = GetFocusedPath();
  if (GetFocusedItem() == nullptr) return;
  CDataType *pdtString = mdtFindTypeByName("CString");
  if (pdtString == nullptr) return;
  // Made by the type table, as the clipboard frees what it holds through it.
  const CMetaPointer mp = mdtCreateValue(pdtString);
  *static_cast<CString *>(mp.mp_pObject) = filGetSystemPath(strFocused);
  // The clipboard owns the text from here on, so it must not be freed here.
  objSetClipboardObject(pdtString, mp.mp_pObject);
}

void CResourceBrowserControl::SetOwnerData(const CString &strData) { rbc_strOwnerData = strData; }

// The mode is reduced to on or off: every nonzero mode enables selection.
void CResourceBrowserControl::SetListSelectionMode(INDEX iMode) { lst_bSelectionEnabled = iMode != 0; }
