#pragma once
// CResourceBrowserControl ("Control.ResourceBrowseList", and "Control.ResourceBrowseListSystem" for the file
// dialogs of the system, which lists the disk and drives only): the editor's file list. It shows one browser
// path (gui/core/BrowserPaths.h) as rows of eight columns under a small toolbar (drives, up, back, forward,
// favourites, history, context menu, search, new folder), enters folders on execution, sends "File execute
// event" for files, and keeps the visits and favourites that every browser shares
// (ResourceBrowserPreferences.h). Its owner hears "Path changed" after every listing, "Selection changed"
// and "Focus changed".
//
// A path that cannot be listed leaves everything as it was (a warning on the console); a path that lists
// but is no folder becomes "@" before anything is listed, so the rows always belong to the path shown. The
// file dialogs reach the control through CFileBrowseListOps, the flat forwarders through the operations
// the editor installs at start (guiRegisterResourceBrowserFlatOperations).

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/DataType.h"
#include "core/resources/SmartObject.h"
#include "gui/commondialogs/FileBrowseList.h"
#include "gui/controls/ListControl.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/ResourceMasks.h"

class CTexture;
class CResourceBrowseItem;
class CMetaContainer;
class CCommandHandler;
class IMenuPanel;

class CResourceBrowserControl : public CListControl, public CFileBrowseListOps {
  MD_DECLARE_CLASS(CResourceBrowserControl)
public:
  CResourceBrowserControl();
  ~CResourceBrowserControl() override;

  BrowserViewStyle rbc_bvsViewStyle = BVS_FILE;
  CString rbc_strMask = "*";
  CString rbc_strPath;
  BOOL rbc_bDirectoriesOnly = FALSE;
  BOOL rbc_bAllowVirtualDrives = TRUE;
  BOOL rbc_bThumbnailStyle = FALSE;
  CStaticStackArray<CString> rbc_astrFilterMasks;
  CStaticStackArray<CString> rbc_astrMasks;
  CStaticStackArray<CString> rbc_astrClasses;
  BOOL rbc_bPreview = FALSE;
  ULONG rbc_ulTreeChanges = 0;
  Vector2l rbc_vDragStart = {0, 0};
  // The paths this browser is dragging (owned until the drag ends).
  CMetaContainer *rbc_pmcDragged = nullptr;
  INDEX rbc_iDragItem = -1;
  CString rbc_strOwnerData;
  // The key of this browser for its menu fillers (a filler carries a word, not a pointer).
  ULONG rbc_ulMenuKey = 0;

  // The control.
  IDENT GetControlIdent() override { return IDENT("Control.ResourceBrowseList"); }
  void ApplyStyle(IDENT idStyle) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnIdle() override;

  // Listing and navigation.
  void SetPath(const CString &strPath, BOOL bRecordHistory);
  void Browse(const CString &strPath);
  void Refresh();
  void GoUp();
  void GoToRoot();
  void GoToDrives();
  BOOL LocateFile(const CString &strFile);
  void LocateFocusedFile();
  void OpenResourceFile();
  void SetResourceFilter(const ResourceFilter &rf);
  void SetMask(const CString &strMask);
  void SetDirectoriesOnly(BOOL bOn);
  CString GetMaskText();
  void GetAllPaths(CStaticStackArray<CString> &astrPaths);
  void GetSelectedPaths(CStaticStackArray<CString> &astrPaths);
  BOOL GetSingleSelectedPath(CString &strPath);
  BOOL FocusPath(const CString &strPath);
  void SetViewStyle(INDEX iStyle);
  void SortByColumn(const CString &strCaption);
  void StoreInstanceData(CResourceBrowserInstanceData &rbid);
  void ApplyInstanceData(const CResourceBrowserInstanceData &rbid);
  void CopyItemPath();
  void SetOwnerData(const CString &strData);
  void SetListSelectionMode(INDEX iMode);

  // Rows.
  void AddFolderRow(CResourceBrowseItem *prbi, CListControlSubItem *plcsPicture, IDENT idIcon, const CString &strName);
  void AddParentItem(const CString &strPath);
  void AddDriveItem(const CString &strPath);
  void AddDirectoryItem(const CString &strPath);
  void AddFileItem(const CString &strPath);

  // History and favourites.
  void RecordHistory(const CString &strPath);
  INDEX FindCurrentInHistory();
  void WalkHistory(INDEX iStep);
  void OnHistoryClicked(const CString &strPath);
  void OnFavouriteClicked(const CString &strArgument);
  void AddCurrentToFavorites();
  void RemoveCurrentFromFavorites();
  void FillHistoryMenu(IMenuPanel *pimp);
  void FillFavoritesMenu(IMenuPanel *pimp);
  // Opens a menu of the browser ("Menu.HistoryMenu", "Menu.FavoritesMenu", "Menu.ContextMenu") at the
  // toolbar button that stands for it, or over the list.
  void SpawnBrowserMenu(IDENT idMenu, IDENT idButton);

  // Editing custom trees (and making disk directories). Every change that happens raises the change counter
  // and saves the trees; a refusal leaves both alone.
  void AddDirectory();
  void RenameDirectory();
  void InsertFiles();
  BOOL InsertPairs(const CStaticStackArray<VirtualResource> &avrChosen);
  BOOL InsertPaths(const CMetaContainer &mcPaths);
  void DeleteSelected();
  BOOL RemovePaths(const CMetaContainer &mcPaths);
  void Search();
  // The rows a command or menu acts on: the selected ones, else the focused one.
  void GetActedPaths(CStaticStackArray<CString> &astrPaths);
  BOOL OnBeginDataDrag() override;
  BOOL OnEndDataDrag() override;
  BOOL OnDropData() override;

  // Commands and menus.
  void FillContextMenu(IMenuPanel *pimp);
  void FillSourceControlMenu(IMenuPanel *pimp);
  void RunSourceControlAction(const CString &strAction);
  void OpenContextMenu();
  // Runs the meta function of the command's first argument on the resource of the row in its second.
  void LoadResourceForMetaFunction();

  // What the file dialogs ask of their list.
  void SetMultiSelect(BOOL bOn) override;
  void SetDirectoryMode(BOOL bOn) override;
  BOOL IsDirectoryMode() override { return rbc_bDirectoriesOnly; }
  void SetSubFolderName(const CString &strName) override { SetOwnerData(strName); }
  void SetMask(const ResourceMask &rm) override;
  void SetUserFilter(const CString &strFilter) override { SetMask(strFilter); }
  CString GetFilterText() override { return GetMaskText(); }
  CString GetPath() override { return rbc_strPath; }
  void SetPath(const CString &strPath) override { SetPath(strPath, TRUE); }
  void SelectPath(const CString &strPath) override;
  CString GetFocusedPath() override;
  void GetSelection(CStaticStackArray<VirtualResource> &avr) override;
  void GetItems(CStaticStackArray<VirtualResource> &avr) override;
  void StoreState(IDENT idInstance) override;
  void RestoreState(IDENT idInstance) override;
  BOOL IsRootPath(const CString &strPath) override;
  INDEX GetPathKind(const CString &strPath) override;
  CString GetItemName(const CString &strPath) override;
  CString GetDisplayPath(const CString &strPath) override;
  BOOL IsBrowsableDirectory(const CString &strPath) override;

private:
  // The three stand-in pictures, obtained once: a listing of many rows must not look for them row by row.
  Ptr<CTexture> PreviewPicture(INDEX iPicture);
  Ptr<CTexture> rbc_aptxPreviews[3];
  BOOL rbc_abPreviewTried[3] = {FALSE, FALSE, FALSE};
  void ListEntries(const CString &strPath, const CStaticStackArray<CString> &astrEntries);
  BOOL AcceptsFile(const CString &strEntry);
  void FocusAfterListing(const CString &strOldPath, const CString &strNewPath);
  void SelectDriveOf(const CString &strPath);
  void CreateToolbar(BOOL bFull);
};

// The browser behind an interface or node, or null.
CResourceBrowserControl *guiGetResourceBrowser(IGuiObject *pgoi);
// The value every change of a custom tree made through a browser raises; browsers list again when it moved.
ULONG rbcGetTreeChangeCounter();
void rbcNoteTreeChange();
// Splits a stored extended path into the folder and the item path. The split is at the first ":" after a
// leading drive ("$C:") so that a drive folder survives the round trip.
void rbcSplitExtendedPath(const CString &strExtended, CString &strPath, CString &strItem);
// Whether a listed entry that is no folder is shown: an entry inside a file ("file|name") when the name is no
// registered class or the classes accept it ("*" or the class or a base of it; no classes accept none); a
// file when there are no masks or one matches its name (a name without extension is tried with "." added).
BOOL rbcAcceptsEntry(const CString &strEntry, const CStaticStackArray<CString> &astrMasks,
                     const CStaticStackArray<CString> &astrClasses);
// Whether the mouse went far enough from the press for a drag: 16 units on either axis.
BOOL rbcIsDragDistance(const Vector2l &vPress, const Vector2l &vNow);
// Whether dragged data is a list of paths: a CMetaContainer whose every element is a CString.
BOOL rbcIsPathListData(const CMetaPointer &mp);
// The search-results tree and the results directory of a file mask in it.
const char *rbcGetSearchResultsRoot();
CString rbcGetSearchResultsDirectory(const CString &strFileMask);
// Whether a file mask may be searched for: not empty, and no "/", "\\", "|", "<", ">", ":" or control character.
BOOL rbcIsValidSearchMask(const CString &strMask);
// The question asked before removing rows from the directory of that display name.
CString rbcGetDeleteQuestion(const CString &strDisplayName);
// The browser's key table: the command, the binding's name and the key code.
struct CBrowserKey {
  const char *bk_strCommand;
  const char *bk_strBinding;
  ULONG bk_ulKeyCode;
};
INDEX rbcCountBrowserKeys();
const CBrowserKey &rbcGetBrowserKey(INDEX i);
// The live browser of a menu key, or null.
CResourceBrowserControl *rbcFindBrowserByMenuKey(ULONG ulKey);
// The browser's commands and their keys, registered on its handler.
void rbcRegisterBrowserCommands(CCommandHandler *pch);
// The two control kinds, the browser's command handler and the flat forwarders' operations.
void guiRegisterResourceBrowserKinds();
