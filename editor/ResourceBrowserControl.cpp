#include "editor/ResourceBrowserControl.h"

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

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CResourceBrowserControl, CListControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const FULL_STYLE = "Control.ResourceBrowseList";
const char *const SYSTEM_STYLE = "Control.ResourceBrowseListSystem";
const char *const HANDLER = "CommandHandler.ResourceBrowserControl";
const char *const DRIVES = "Drives";
const char *const HOLDER = "Ident.ResourceBrowserToolbar";

std::string Str(const CString &str) { return str.ConstData(); }
CString Text(const std::string &str) { return CString(str.c_str()); }

BOOL SamePath(const CString &str1, const CString &str2) { return str1.EqualsNoCase(str2.ConstData()); }

BOOL EndsWithBar(const CString &str) { return str.Length() > 0 && str.GetChar(str.Length() - 1) == '|'; }
BOOL EndsWithSlash(const CString &str) { return str.Length() > 0 && str.GetChar(str.Length() - 1) == '/'; }

ULONG &TreeChanges() {
  static ULONG s_ul = 0;
  return s_ul;
}

// The live browsers by menu key: a menu filler carries a word, and a browser may be gone when a stale filler
// runs.
std::vector<CResourceBrowserControl *> &LiveBrowsers() {
  static std::vector<CResourceBrowserControl *> s_aprbc;
  return s_aprbc;
}

CResourceBrowserControl *BrowserOfKey(ULONG ulKey) {
  for (CResourceBrowserControl *prbc : LiveBrowsers()) {
    if (prbc->rbc_ulMenuKey == ulKey) return prbc;
  }
  return nullptr;
}

void FillHistory(ULONG ulKey, IMenuPanel *pimp) {
  if (CResourceBrowserControl *prbc = BrowserOfKey(ulKey)) prbc->FillHistoryMenu(pimp);
}
void FillFavorites(ULONG ulKey, IMenuPanel *pimp) {
  if (CResourceBrowserControl *prbc = BrowserOfKey(ulKey)) prbc->FillFavoritesMenu(pimp);
}
void FillContext(ULONG ulKey, IMenuPanel *pimp) {
  if (CResourceBrowserControl *prbc = BrowserOfKey(ulKey)) prbc->FillContextMenu(pimp);
}

BOOL KeepBrowsable(const CString &strPath) { return strPath.Length() > 0 && guiIsBrowsableDirectory(strPath); }

CResourceBrowserControl *BrowserOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CResourceBrowserControl::mdGetStaticType()) ? static_cast<CResourceBrowserControl *>(pgo)
                                                                        : nullptr;
}

// ---- Toolbar ----

INDEX OnDrives(void *pContext, CGuiObject *pgoSender) {
  CResourceBrowserControl *prbc = BrowserOf(pContext);
  CDropDownControl *pddc = dynamic_cast<CDropDownControl *>(pgoSender);
  if (prbc == nullptr || pddc == nullptr || pddc->ddc_idSelected == IDENT()) return 0;
  prbc->Browse(CString(pddc->ddc_idSelected.ConstData()));
  return 1;
}

#define BUTTON_ACTION(name, body)                                                                              \
  INDEX name(void *pContext, CGuiObject *) {                                                                   \
    CResourceBrowserControl *prbc = BrowserOf(pContext);                                                       \
    if (prbc == nullptr) return 0;                                                                             \
    body;                                                                                                      \
    return 1;                                                                                                  \
  }

BUTTON_ACTION(OnRootButton, prbc->GoToDrives())
BUTTON_ACTION(OnUpButton, prbc->GoUp())
BUTTON_ACTION(OnBackButton, prbc->WalkHistory(-1))
BUTTON_ACTION(OnForwardButton, prbc->WalkHistory(1))
BUTTON_ACTION(OnFavoritesButton, prbc->SpawnBrowserMenu(IDENT("Menu.FavoritesMenu"), IDENT("Ident.FavoritesButton")))
BUTTON_ACTION(OnHistoryButton, prbc->SpawnBrowserMenu(IDENT("Menu.HistoryMenu"), IDENT("Ident.HistoryButton")))
BUTTON_ACTION(OnMenuButton, prbc->OpenContextMenu())
BUTTON_ACTION(OnFindButton, prbc->Search())
BUTTON_ACTION(OnNewDirectoryButton, prbc->AddDirectory())

struct ToolbarButton {
  SLONG tb_aslRect[4];
  SLONG tb_aslReducedRect[4]; // left at 0: not in the reduced browser
  const char *tb_strIdent;    // null: none
  const char *tb_strIcon;
  FSimpleICE tb_pfAction;
  const char *tb_strTip;
};

const ToolbarButton TOOLBAR[] = {
    {{47, 1, 63, 17}, {0, 0, 0, 0}, nullptr, "Icon.Root", &OnRootButton, "Go to drives directory (Ctrl+\\)"},
    {{64, 1, 80, 17}, {64, 1, 80, 17}, nullptr, "Icon.OneLevelUp", &OnUpButton, "Go one level up (Backspace)"},
    {{91, 1, 107, 17}, {91, 1, 107, 17}, nullptr, "Icon.Previous", &OnBackButton, "Go to previous directory (Alt+Left)"},
    {{108, 1, 124, 17}, {108, 1, 124, 17}, nullptr, "Icon.Next", &OnForwardButton, "Go to next directory (Alt+Right)"},
    {{135, 1, 151, 17}, {0, 0, 0, 0}, "Ident.FavoritesButton", "Icon.Favorites", &OnFavoritesButton,
     "Favorites (Ctrl+F or Ctrl+D)"},
    {{152, 1, 168, 17}, {0, 0, 0, 0}, "Ident.HistoryButton", "Icon.SmallClock", &OnHistoryButton,
     "History (Ctrl+W or Alt+Down)"},
    {{169, 1, 185, 17}, {0, 0, 0, 0}, nullptr, "Icon.List", &OnMenuButton,
     "Spawn context menu with currently enabled options (Shift+F10)"},
    {{186, 1, 202, 17}, {0, 0, 0, 0}, nullptr, "Icon.Find", &OnFindButton, "Find files (Alt+F7)"},
    {{203, 1, 219, 17}, {125, 1, 141, 17}, nullptr, "Icon.NewDirectory", &OnNewDirectoryButton,
     "Create new directory (F7)"},
};

// ---- Commands of the history and the favourites ----

// The one string argument of a menu command; a missing or empty one is a caller's fault.
BOOL ReadPathArgument(CString &strArgument) {
  strArgument = guiGetCmdArgString(0);
  if (!guiCmdArgsOK() || strArgument.Length() == 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return TRUE;
}

#define BROWSER_COMMAND(name, body)                                                                            \
  INDEX name(void *pContext) {                                                                                 \
    CResourceBrowserControl *prbc = BrowserOf(pContext);                                                       \
    if (prbc == nullptr) return 0;                                                                             \
    body;                                                                                                      \
    return 1;                                                                                                  \
  }

BROWSER_COMMAND(CmdHistoryClicked, CString str; if (!ReadPathArgument(str)) return 1; prbc->OnHistoryClicked(str))
BROWSER_COMMAND(CmdFavouriteClicked, CString str; if (!ReadPathArgument(str)) return 1; prbc->OnFavouriteClicked(str))
BROWSER_COMMAND(CmdWalkBackward, prbc->WalkHistory(-1))
BROWSER_COMMAND(CmdWalkForward, prbc->WalkHistory(1))
BROWSER_COMMAND(CmdHistoryMenu, prbc->SpawnBrowserMenu(IDENT("Menu.HistoryMenu"), IDENT("Ident.HistoryButton")))
BROWSER_COMMAND(CmdFavoritesMenu, prbc->SpawnBrowserMenu(IDENT("Menu.FavoritesMenu"), IDENT("Ident.FavoritesButton")))

void EnsureBrowserHandler() {
  if (guiFindCommandHandler(IDENT(HANDLER)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER));
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.OnHistoryClicked", "", &CmdHistoryClicked, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.OnFavouriteClicked", "", &CmdFavouriteClicked, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.OnHistoryWalkBackward", "", &CmdWalkBackward, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.OnHistoryWalkForward", "", &CmdWalkForward, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.HistoryMenu", "", &CmdHistoryMenu, nullptr);
  CCommandHandler::RegisterCommand(pch, "ResourceBrowser.FavoritesMenu", "", &CmdFavoritesMenu, nullptr);
  rbcRegisterBrowserCommands(pch);
}

CCmdArgList *StringArgs(const CString &str) {
  CCmdArgList *pcal = guiCreateCmdArgList();
  pcal->cal_avarVariants.Push(CVariant::FromString(str.ConstData()));
  return pcal;
}

} // namespace

// ---- Life ---------------------------------------------------------------------------------------------------

CResourceBrowserControl::CResourceBrowserControl() {
  static ULONG s_ulNextKey = 0;
  rbc_ulMenuKey = ++s_ulNextKey;
  LiveBrowsers().push_back(this);
}

CResourceBrowserControl::~CResourceBrowserControl() {
  if (rbc_pmcDragged != nullptr) memDelete(rbc_pmcDragged);
  std::vector<CResourceBrowserControl *> &aprbc = LiveBrowsers();
  aprbc.erase(std::remove(aprbc.begin(), aprbc.end(), this), aprbc.end());
}

CResourceBrowserControl *rbcFindBrowserByMenuKey(ULONG ulKey) { return BrowserOfKey(ulKey); }

ULONG rbcGetTreeChangeCounter() { return TreeChanges(); }
void rbcNoteTreeChange() { TreeChanges()++; }

CResourceBrowserControl *guiGetResourceBrowser(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CResourceBrowserControl::mdGetStaticType()) ? static_cast<CResourceBrowserControl *>(pgo)
                                                                        : nullptr;
}

void CResourceBrowserControl::ApplyStyle(IDENT idStyle) {
  CListControl::ApplyStyle(IDENT("Control.List"));
  EnsureBrowserHandler();
  // The list has given the node its router augment already.
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(HANDLER), TRUE);
  rbc_bAllowVirtualDrives = idStyle == IDENT(FULL_STYLE);
  if (rbc_bAllowVirtualDrives && guiFindObjectKind(IDENT("Augment.Menu")) != nullptr) {
    IMenuAugment *pima = guiFindMenuAugment(this);
    if (pima == nullptr) pima = guiAttachMenuAugment(this, IDENT());
    if (pima != nullptr) {
      pima->AddMenuEntry(IDENT("Menu.ContextMenu"));
      const CCustomMenuFiller cmfContext(rbc_ulMenuKey, &FillContext);
      pima->SetMenuFiller(&cmfContext, IDENT("Menu.ContextMenu"));
      pima->AddMenuEntry(IDENT("Menu.HistoryMenu"));
      const CCustomMenuFiller cmfHistory(rbc_ulMenuKey, &FillHistory);
      pima->SetMenuFiller(&cmfHistory, IDENT("Menu.HistoryMenu"));
      pima->AddMenuEntry(IDENT("Menu.FavoritesMenu"));
      const CCustomMenuFiller cmfFavorites(rbc_ulMenuKey, &FillFavorites);
      pima->SetMenuFiller(&cmfFavorites, IDENT("Menu.FavoritesMenu"));
    }
  }
  CreateToolbar(rbc_bAllowVirtualDrives);
  SetViewStyle(BVS_FILE);
  const struct {
    const char *strCaption;
    FLOAT fWidth;
    BOOL bDetails, bIcons, bSearchable;
    INDEX iPriority;
    BOOL bAscending, bRatio;
  } aColumns[] = {
      {"Texture", 30.0f, 0, 1, 1, 0, 1, 0}, {"", 18.0f, 1, 0, 1, 0, 1, 0},        {"Name", 165.0f, 1, 0, 1, 4, 1, 0},
      {"Ext", 40.0f, 1, 0, 1, 3, 1, 0},     {"Size", 80.0f, 1, 0, 0, 2, 0, 0},    {"File name", 100.0f, 0, 1, 1, 5, 1, 0},
      {"Info", 200.0f, 0, 1, 0, 0, 1, 0},   {"Date", 140.0f, 1, 0, 1, 1, 1, 0},
  };
  for (const auto &c : aColumns) {
    AddColumn(CString(c.strCaption), c.fWidth, c.bDetails, c.bIcons, c.bSearchable, c.iPriority, c.bAscending, c.bRatio);
  }
  rbc_ulTreeChanges = TreeChanges();
  RebuildHeader();
  RelayoutItems();
}

void CResourceBrowserControl::CreateToolbar(BOOL bFull) {
  IHolderDecorator *pihd = IHolderDecorator::Attach(guiGetNodeInterface(this), GNS_TOP, 22, IDENT(HOLDER));
  if (pihd == nullptr) return;
  CGuiNode *pgnStrip = pihd->GetNode();
  IBorderDecorator::Attach(pihd, IDENT("3DOutBorder"), FALSE, IDENT());
  CGuiNode *pgnScroll = guiFindNodeByIdentifier(this, IDENT("Ident.ListControlScrollBar"), FALSE, TRUE);
  if (pgnScroll != nullptr) guiMoveNodeInOrder(pgnScroll, GUI_ORDER_FRONT);

  const SLONG aslDrives[4] = {1, 1, 36, 17};
  CBaseControl *pbcDrives = guiCreateControlLegacy(pgnStrip, IDENT("Control.DropDown"), aslDrives, IDENT(DRIVES));
  CDropDownControl *pddc = dynamic_cast<CDropDownControl *>(pbcDrives);
  if (pddc != nullptr) {
    CStaticStackArray<CString> astrDrives;
    if (guiListBrowserPath(CString("$/"), CString("*"), astrDrives)) {
      for (INDEX i = 0; i < astrDrives.Count(); i++) {
        if (!guiIsDriveRootPath(astrDrives[i])) continue;
        pddc->AddMember(guiGetBrowserPathDisplayName(astrDrives[i]), i, IDENT(astrDrives[i].ConstData()), 0);
      }
    }
    pddc->AddMember(CString("/"), -1, IDENT("$/"), 0);
    if (bFull) pddc->AddMember(CString("@"), -2, IDENT("@"), 0);
    guiSubscribeEvent(pddc, IDENT("Value change"), this, &OnDrives, "Desc.ResourceBrowserControl");
  }
  for (const ToolbarButton &tb : TOOLBAR) {
    const SLONG *pslRect = bFull ? tb.tb_aslRect : tb.tb_aslReducedRect;
    if (pslRect[0] == 0) continue;
    CBaseControl *pbc = guiCreateControlLegacy(pgnStrip, IDENT("Control.Button_Flat"), pslRect,
                                               tb.tb_strIdent != nullptr ? IDENT(tb.tb_strIdent) : IDENT());
    if (pbc == nullptr) continue;
    pbc->SetCaption(CString(""));
    guiSetControlIcon(guiGetNodeInterface(pbc), IDENT(), IDENT(tb.tb_strIcon));
    guiSubscribeEvent(pbc, IDENT("Execute event"), this, tb.tb_pfAction, "Desc.ResourceBrowserControl");
    IInfoTipAugment *piita = guiFindInfoTipAugment(pbc);
    if (piita == nullptr) piita = guiAttachInfoTipAugment(pbc);
    if (piita != nullptr) IInfoTipAugment::SetSimpleText(piita, tb.tb_strTip);
  }
}

// ---- Listing ------------------------------------------------------------------------------------------------

void CResourceBrowserControl::SetPath(const CString &strPathIn, BOOL bRecordHistory) {
  CWaitCursorGuard wcg;
  CString strPath = strPathIn;
  if (!rbc_bAllowVirtualDrives && guiGetBrowserPathKind(strPath) != BPK_DISK) {
    conInfo("Browsing through virtual drives is disabled.\n");
    strPath = "$/";
  }
  // A path that is no folder is replaced before anything is listed: listing it first would fill the list
  // with rows of one path and show another.
  if (!guiIsBrowsableDirectory(strPath)) strPath = rbc_bAllowVirtualDrives ? CString("@") : CString("$/");
  CStaticStackArray<CString> astrEntries;
  if (!guiListBrowserPath(strPath, rbc_strMask, astrEntries)) {
    conWarning("Can't open directory %1.\n", strPath);
    return;
  }
  ListEntries(strPath, astrEntries);
  const CString strOldPath = rbc_strPath;
  rbc_strPath = strPath;
  FocusAfterListing(strOldPath, strPath);
  if (bRecordHistory && strOldPath.Length() > 0 && !SamePath(strOldPath, strPath)) RecordHistory(strPath);
  SelectDriveOf(strPath);
  guiSendEvent(this, IDENT("Path changed"));
}

void CResourceBrowserControl::ListEntries(const CString &strPath, const CStaticStackArray<CString> &astrEntries) {
  CListControlItem *plciFocused = GetFocusedItem();
  const CString strFocused = plciFocused != nullptr ? static_cast<CResourceBrowseItem *>(plciFocused)->rbi_strPath : CString();
  RemoveAllItems();
  const CString strOldPath = rbc_strPath;
  rbc_strPath = strPath;
  // Room for every row at once: a folder of many thousand files must not grow the list step by step.
  lst_apItems.Resize(astrEntries.Count() + 1);
  if (!guiIsBrowserTopPath(strPath)) AddParentItem(guiGetBrowserParentPath(strPath, rbc_bAllowVirtualDrives));
  for (INDEX i = 0; i < astrEntries.Count(); i++) {
    const CString &strEntry = astrEntries[i];
    if (guiIsDriveRootPath(strEntry)) AddDriveItem(strEntry);
    // Listed folders end with "/": a plain file name needs no question to the disk.
    else if (EndsWithSlash(strEntry) && guiIsBrowsableDirectory(strEntry)) AddDirectoryItem(strEntry);
    else if (!rbc_bDirectoriesOnly && AcceptsFile(strEntry)) AddFileItem(strEntry);
  }
  rbc_strPath = strOldPath;
  CListControlItem *plciKeep = nullptr;
  for (INDEX i = 0; i < lst_apItems.Count() && strFocused.Length() > 0; i++) {
    if (SamePath(static_cast<CResourceBrowseItem *>(lst_apItems[i])->rbi_strPath, strFocused)) {
      plciKeep = lst_apItems[i];
      break;
    }
  }
  Sort(plciKeep);
}

BOOL CResourceBrowserControl::AcceptsFile(const CString &strEntry) {
  return rbcAcceptsEntry(strEntry, rbc_astrMasks.Count() > 0 ? rbc_astrMasks : rbc_astrFilterMasks, rbc_astrClasses);
}

BOOL rbcAcceptsEntry(const CString &strEntry, const CStaticStackArray<CString> &astrMasks,
                     const CStaticStackArray<CString> &astrClasses) {
  // Asked of every entry of a folder: the name is the one copy made.
  const char *pchEntry = strEntry.ConstData();
  const char *pchBar = std::strchr(pchEntry, '|');
  if (pchBar != nullptr) {
    const char *strClass = pchBar + 1;
    if (mdtFindTypeByName(strClass) == nullptr) return TRUE;
    return !guiFailsClassFilter(CString(strClass), astrClasses);
  }
  const char *pchSlash = std::strrchr(pchEntry, '/');
  const CString strName(pchSlash != nullptr ? pchSlash + 1 : pchEntry);
  return !guiFailsMaskFilter(strName, astrMasks);
}

void CResourceBrowserControl::FocusAfterListing(const CString &strOldPath, const CString &strNewPath) {
  CString strOldBare = strOldPath;
  if (EndsWithBar(strOldBare)) strOldBare = Text(Str(strOldBare).substr(0, strOldBare.Length() - 1));
  for (INDEX i = 0; i < lst_apItems.Count() && strOldPath.Length() > 0; i++) {
    const CString &strItem = static_cast<CResourceBrowseItem *>(lst_apItems[i])->rbi_strPath;
    if (SamePath(strItem, strOldPath) || SamePath(strItem, strOldBare)) {
      SetFocusedItem(i, FALSE, TRUE);
      SelectFocusedOnly();
      EnsureFocusedVisible();
      return;
    }
  }
  if (!SamePath(strOldPath, strNewPath)) {
    SetFocusedItem(0, FALSE, TRUE);
  } else {
    ClampFocus();
  }
}

void CResourceBrowserControl::SelectDriveOf(const CString &strPath) {
  const EBrowserPathKind ebpk = guiGetBrowserPathKind(strPath);
  if (ebpk != BPK_TOP && ebpk != BPK_DISK) return;
  CString strRoot = guiGetBrowserPathRoot(strPath);
  if (Str(strRoot).rfind("//", 0) == 0) strRoot = "$/";
  IHolderDecorator *pihd = IHolderDecorator::Find(guiGetNodeInterface(this), IDENT(HOLDER), 0);
  if (pihd == nullptr) return;
  CDropDownControl *pddc =
      dynamic_cast<CDropDownControl *>(guiFindNodeByIdentifier(pihd->GetNode(), IDENT(DRIVES), FALSE, TRUE));
  if (pddc == nullptr || pddc->ddc_idSelected == IDENT(strRoot.ConstData())) return;
  if (pddc->FindMember(IDENT(strRoot.ConstData())) < 0) return;
  pddc->SelectMember(IDENT(strRoot.ConstData()), FALSE, FALSE);
}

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
  return std::abs(vNow.x - vPress.x) >= 16 || std::abs(vNow.y - vPress.y) >= 16;
}

void CResourceBrowserControl::Browse(const CString &strPath) { SetPath(strPath, TRUE); }
void CResourceBrowserControl::Refresh() { SetPath(rbc_strPath, TRUE); }
void CResourceBrowserControl::GoUp() { SetPath(guiGetBrowserParentPath(rbc_strPath, rbc_bAllowVirtualDrives), TRUE); }
void CResourceBrowserControl::GoToRoot() { SetPath(guiGetBrowserPathRoot(rbc_strPath), TRUE); }
void CResourceBrowserControl::GoToDrives() { SetPath(rbc_bAllowVirtualDrives ? CString("@") : CString("$/"), TRUE); }

BOOL CResourceBrowserControl::LocateFile(const CString &strFile) {
  const std::string str = Str(strFile);
  const size_t iBar = str.find('|');
  std::string strDir;
  if (iBar != std::string::npos) strDir = str.substr(0, iBar + 1);
  else if (str.find_last_of('/') != std::string::npos) strDir = str.substr(0, str.find_last_of('/') + 1);
  SetPath(Text(strDir), TRUE);
  if (!FocusPath(strFile)) return FALSE;
  SelectFocusedOnly();
  return TRUE;
}

void CResourceBrowserControl::LocateFocusedFile() {
  const CString strFocused = GetFocusedPath();
  if (strFocused.Length() == 0 || guiIsBrowsableDirectory(strFocused)) return;
  LocateFile(strFocused);
}

void CResourceBrowserControl::OpenResourceFile() {
  CString strPath;
  if (!GetSingleSelectedPath(strPath) || guiIsBrowsableDirectory(strPath)) return;
  SetPath(Text(Str(strPath) + "|"), TRUE);
}

void CResourceBrowserControl::SetResourceFilter(const ResourceFilter &rf) {
  rbc_astrMasks.Clear();
  rbc_astrFilterMasks.Clear();
  rbc_astrClasses.Clear();
  guiFillMasksFromFilter(rf, rbc_astrFilterMasks);
  for (INDEX i = 0; i < rf.Count(); i++) rf[i].GetTypeNames(rbc_astrClasses);
  Refresh();
}

void CResourceBrowserControl::SetMask(const CString &strMask) {
  rbc_astrMasks.Clear();
  rbc_astrMasks.Push(strMask);
  Refresh();
}

void CResourceBrowserControl::SetDirectoriesOnly(BOOL bOn) {
  bOn = bOn ? TRUE : FALSE;
  if (rbc_bDirectoriesOnly == bOn) return;
  rbc_bDirectoriesOnly = bOn;
  Refresh();
}

CString CResourceBrowserControl::GetMaskText() {
  const CStaticStackArray<CString> &astr = rbc_astrMasks.Count() > 0 ? rbc_astrMasks : rbc_astrFilterMasks;
  std::string str;
  for (INDEX i = 0; i < astr.Count(); i++) str += (i > 0 ? ";" : "") + Str(astr[i]);
  return Text(str);
}

CString CResourceBrowserControl::GetFocusedPath() {
  CListControlItem *plci = GetFocusedItem();
  return plci != nullptr ? static_cast<CResourceBrowseItem *>(plci)->rbi_strPath : CString();
}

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
  if (aplci.Count() != 1) return FALSE;
  strPath = static_cast<CResourceBrowseItem *>(aplci[0])->rbi_strPath;
  return TRUE;
}

BOOL CResourceBrowserControl::FocusPath(const CString &strPath) {
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    if (!SamePath(static_cast<CResourceBrowseItem *>(lst_apItems[i])->rbi_strPath, strPath)) continue;
    SetFocusedItem(i, FALSE, TRUE);
    EnsureFocusedVisible();
    return TRUE;
  }
  return FALSE;
}

void CResourceBrowserControl::SetViewStyle(INDEX iStyle) {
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
  if (iStyle < BVS_FILE || iStyle > BVS_THUMBNAILS_MAX) return;
  rbc_bvsViewStyle = BrowserViewStyle(iStyle);
  rbc_bThumbnailStyle = iStyle != BVS_FILE;
  SetVisibleColumns(CString(aStyles[iStyle].strColumns), aStyles[iStyle].bDetails);
  SetViewMode(aStyles[iStyle].eMode);
}

void CResourceBrowserControl::SortByColumn(const CString &strCaption) { CListControl::SortByColumn(strCaption); }

void CResourceBrowserControl::StoreInstanceData(CResourceBrowserInstanceData &rbid) {
  CString strItem;
  if (!GetSingleSelectedPath(strItem)) strItem = "";
  rbid.rbid_strExtendedPath = Text(Str(rbc_strPath) + ":" + Str(strItem));
  rbid.rbid_vvsBrowserViewStyle = rbc_bvsViewStyle;
  rbid.rbid_slIconWidth = lst_slItemWidth;
  rbid.rbid_slIconHeight = lst_slItemHeight;
}

void rbcSplitExtendedPath(const CString &strExtended, CString &strPath, CString &strItem) {
  const std::string str = Str(strExtended);
  // A drive folder carries a ":" of its own ("$C:/Data/"): the one that ends the folder comes after it.
  size_t iFrom = 0;
  if (str.size() >= 3 && str[0] == '$' && str[2] == ':') iFrom = 3;
  const size_t iColon = str.find(':', iFrom);
  if (iColon == std::string::npos) {
    strPath = strExtended;
    strItem = "";
    return;
  }
  strPath = Text(str.substr(0, iColon));
  strItem = Text(str.substr(iColon + 1));
}

void CResourceBrowserControl::ApplyInstanceData(const CResourceBrowserInstanceData &rbid) {
  SetViewStyle(rbid.rbid_vvsBrowserViewStyle);
  // The sizes come from the profile: kept within what the list's own resizing allows.
  SetItemSize(std::clamp(rbid.rbid_slIconWidth, SLONG(4), SLONG(1024)), std::clamp(rbid.rbid_slIconHeight, SLONG(4), SLONG(1024)));
  CString strPath, strItem;
  rbcSplitExtendedPath(rbid.rbid_strExtendedPath, strPath, strItem);
  SetPath(strPath, FALSE);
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
  objSetClipboardObject(pdtString, mp.mp_pObject);
}

void CResourceBrowserControl::SetOwnerData(const CString &strData) { rbc_strOwnerData = strData; }

void CResourceBrowserControl::SetListSelectionMode(INDEX iMode) { lst_bSelectionEnabled = iMode != 0; }

// ---- Rows ---------------------------------------------------------------------------------------------------

namespace {

// The eight cells, by column: cells not given are plain empty ones.
void AddCells(CResourceBrowseItem *prbi, CListControlSubItem *aplcs[8]) {
  for (INDEX i = 0; i < 8; i++) {
    if (aplcs[i] != nullptr) prbi->AddSubItem(i, aplcs[i]);
    else prbi->AddEmptySubItem(i);
  }
}

CStringSubItem *TextCell(const CString &str) {
  CStringSubItem *pssi = memNew<CStringSubItem>();
  pssi->ssi_strText = str;
  return pssi;
}

CIconSubItem *IconCell(IDENT idIcon) {
  CIconSubItem *pics = memNew<CIconSubItem>();
  pics->ics_idIcon = idIcon;
  return pics;
}

template <class T> T *PictureCell(const Ptr<CTexture> &ptx) {
  T *pfps = memNew<T>();
  pfps->fps_ptrTexture = ptx;
  return pfps;
}

// What a file row shows of its file: size (-1 when found nowhere), the read-only mark, the time when it could
// be read.
struct CFileFacts {
  SQUAD ff_sqSize = -1;
  BOOL ff_bReadOnly = FALSE;
  BOOL ff_bTime = FALSE;
  Time ff_tmChanged;
};

// A file on the disk is asked one question of the host, in the file layer's order (the disk first unless
// archives are preferred and hold it): a listing of many thousand files would otherwise resolve each path's
// case and ask three questions of each.
CFileFacts ReadFileFacts(const CString &strFile) {
  CFileFacts ff;
  if (!fil_bPreferZips || !filFileExistsInArchives(strFile)) {
    if (filGetDiskFileFacts(strFile, ff.ff_sqSize, ff.ff_bReadOnly, ff.ff_tmChanged)) {
      ff.ff_bTime = TRUE;
      return ff;
    }
  }
  ff.ff_sqSize = filGetFileSize(strFile);
  if (ff.ff_sqSize < 0) return ff;
  ff.ff_bReadOnly = filIsReadOnly(strFile);
  try {
    ff.ff_tmChanged = filGetFileTime_t(strFile);
    ff.ff_bTime = TRUE;
  } catch (const CException &) {
    // The file went between the two questions: the date stays empty, as for a missing file.
  }
  return ff;
}

enum { FILE_PREVIEW = 0, DIRECTORY_PREVIEW = 1, PARENT_PREVIEW = 2 };
const char *const PREVIEW_PICTURES[3] = {
    "Content/TelmoraEditor2/Gui/Default/FilePreview.tga",
    "Content/TelmoraEditor2/Gui/Default/DirectoryPreview.tga",
    "Content/TelmoraEditor2/Gui/Default/ParentDirectoryPreview.tga",
};

} // namespace

Ptr<CTexture> CResourceBrowserControl::PreviewPicture(INDEX iPicture) {
  if (!rbc_abPreviewTried[iPicture]) {
    rbc_abPreviewTried[iPicture] = TRUE;
    CFilePreviewSubItem fps;
    fps.SetTexturePath(CString(PREVIEW_PICTURES[iPicture]));
    rbc_aptxPreviews[iPicture] = fps.fps_ptrTexture;
  }
  return rbc_aptxPreviews[iPicture];
}

void CResourceBrowserControl::AddParentItem(const CString &strPath) {
  CResourceBrowseParentItem *prbi = memNew<CResourceBrowseParentItem>();
  prbi->SetPath(strPath);
  CListControlSubItem *aplcs[8] = {PictureCell<CParentPreviewSubItem>(PreviewPicture(PARENT_PREVIEW)),
                                   IconCell(guiGetBrowserDirectoryIcon(strPath, FALSE)),
                                   TextCell(CString("..")),
                                   nullptr,
                                   TextCell(CString("<DIR>")),
                                   nullptr,
                                   nullptr,
                                   nullptr};
  static_cast<CStringSubItem *>(aplcs[4])->ssi_eAlign = 2;
  AddCells(prbi, aplcs);
  AddItem(prbi, FALSE, FALSE);
}

void CResourceBrowserControl::AddDriveItem(const CString &strPath) {
  CResourceBrowseDriveItem *prbi = memNew<CResourceBrowseDriveItem>();
  prbi->SetPath(strPath);
  CListControlSubItem *aplcs[8] = {PictureCell<CDirectoryPreviewSubItem>(PreviewPicture(DIRECTORY_PREVIEW)),
                                   IconCell(IDENT("DrivesIcon")),
                                   TextCell(guiGetBrowserItemName(strPath)),
                                   nullptr,
                                   TextCell(CString("<DIR>")),
                                   nullptr,
                                   nullptr,
                                   nullptr};
  static_cast<CStringSubItem *>(aplcs[4])->ssi_eAlign = 2;
  AddCells(prbi, aplcs);
  AddItem(prbi, FALSE, FALSE);
}

void CResourceBrowserControl::AddDirectoryItem(const CString &strPath) {
  CResourceBrowseDirectoryItem *prbi = memNew<CResourceBrowseDirectoryItem>();
  prbi->SetPath(strPath);
  IDENT idIcon;
  switch (guiGetBrowserPathKind(strPath)) {
  case BPK_DISK: idIcon = IDENT("DirectoryIcon"); break;
  case BPK_CUSTOMTREE: idIcon = guiGetBrowserDirectoryIcon(strPath, FALSE); break;
  default: break;
  }
  CListControlSubItem *aplcs[8] = {PictureCell<CDirectoryPreviewSubItem>(PreviewPicture(DIRECTORY_PREVIEW)),
                                   IconCell(idIcon),
                                   TextCell(guiGetBrowserItemName(strPath)),
                                   nullptr,
                                   TextCell(CString("<DIR>")),
                                   nullptr,
                                   nullptr,
                                   nullptr};
  static_cast<CStringSubItem *>(aplcs[4])->ssi_eAlign = 2;
  AddCells(prbi, aplcs);
  AddItem(prbi, FALSE, FALSE);
}

void CResourceBrowserControl::AddFileItem(const CString &strPath) {
  static const IDENT s_idFileIcon("Icon.BlankFile");
  static const IDENT s_idReadOnlyIcon("Icon.InvalidFile");
  CResourceBrowseFileItem *prbi = memNew<CResourceBrowseFileItem>();
  prbi->SetPath(strPath);
  CBrowseFileTexts bft = rbiGetFileTexts(strPath, guiGetBrowserItemName(strPath));
  CFilePreviewSubItem *pfps = nullptr;
  CThumbnail *ptbn = guiGetThumbnail(strPath);
  if (ptbn != nullptr) {
    pfps = memNew<CTexturePreviewSubItem>();
    pfps->SetTexture(ptbn);
    pfps->fps_bHasPreview = TRUE;
    if (ptbn->tbn_strUserName.Length() > 0) bft.bft_strName = ptbn->tbn_strUserName;
  } else {
    pfps = PictureCell<CFilePreviewSubItem>(PreviewPicture(FILE_PREVIEW));
  }
  // The texts already hold the file name of the item's own name; only a thumbnail's name makes another.
  if (ptbn != nullptr && ptbn->tbn_strUserName.Length() > 0) {
    bft.bft_strFileName = bft.bft_strExtension.Length() > 0
                              ? Text(Str(bft.bft_strName) + "." + Str(bft.bft_strExtension))
                              : bft.bft_strName;
  }
  // A plain file's path is its file part as it is; only a resource path is split.
  const bool bResourcePath = std::strchr(strPath.ConstData(), '|') != nullptr;
  CString strFile, strName;
  if (bResourcePath) resSplitResourcePath(strPath, strFile, strName);
  const CFileFacts ff = ReadFileFacts(bResourcePath ? strFile : strPath);
  CSizeSubItem *pszs = memNew<CSizeSubItem>();
  pszs->SetSize(ff.ff_sqSize);
  CListControlSubItem *plcsDate = nullptr;
  if (ff.ff_bTime) {
    CDateSubItem *pdts = memNew<CDateSubItem>();
    pdts->SetTime(ff.ff_tmChanged);
    plcsDate = pdts;
  }
  CListControlSubItem *aplcs[8] = {pfps,
                                   IconCell(ff.ff_bReadOnly ? s_idReadOnlyIcon : s_idFileIcon),
                                   TextCell(bft.bft_strName),
                                   TextCell(bft.bft_strExtension),
                                   pszs,
                                   TextCell(bft.bft_strFileName),
                                   nullptr,
                                   plcsDate};
  AddCells(prbi, aplcs);
  AddItem(prbi, FALSE, FALSE);
}

// ---- Input and idle -----------------------------------------------------------------------------------------

BOOL CResourceBrowserControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  const ULONG ulMods = guiGetModifierState();
  const BOOL bCtrl = (ulMods & KEY_MOD_CTRL) != 0, bAlt = (ulMods & KEY_MOD_ALT) != 0;
  const BOOL bShift = (ulMods & KEY_MOD_SHIFT) != 0;
  if (!(ulMods & MOD_LEFT_BUTTON) && met != MET_LMOUSE_DOWN && met != MET_LMOUSE_DOWN2X) rbc_iDragItem = -1;
  switch (met) {
  case MET_RMOUSE_DOWN:
    if (bCtrl || bAlt || bShift) break;
    {
      // The row under the mouse becomes the focus; an unselected one makes the menu act on it alone.
      const INDEX iRow = ItemAt(vPoint);
      if (iRow >= 0 && iRow < lst_apItems.Count()) {
        if (!lst_apItems[iRow]->lci_bSelected) DeselectAll();
        SetFocusedItem(iRow, FALSE, TRUE);
      }
    }
    if (guiFindMenuAugment(this) != nullptr) SpawnBrowserMenu(IDENT("Menu.ContextMenu"), IDENT());
    return TRUE;
  case MET_LMOUSE_DOWN2X:
    if (bCtrl) OpenResourceFile();
    break;
  case MET_MOUSEWHEELUP:
    if (!bCtrl) break;
    SetViewStyle((rbc_bvsViewStyle + 3) % 4);
    return TRUE;
  case MET_MOUSEWHEELDOWN:
    if (!bCtrl) break;
    SetViewStyle((rbc_bvsViewStyle + 1) % 4);
    return TRUE;
  case MET_LMOUSE_DOWN:
    rbc_vDragStart = vPoint;
    rbc_iDragItem = ItemAt(vPoint);
    break;
  case MET_MOUSE_MOVE: {
    if (rbc_iDragItem < 0 || rbc_iDragItem >= lst_apItems.Count()) break;
    CListControlItem *plci = lst_apItems[rbc_iDragItem];
    if (!plci->lci_bSelected) {
      DeselectAll();
      SetFocusedItem(rbc_iDragItem, FALSE, TRUE);
      SelectFocusedOnly();
    }
    if (guiGetActiveDragSource() == nullptr && rbcIsDragDistance(rbc_vDragStart, vPoint) && !(bCtrl && bShift)) {
      rbc_iDragItem = -1;
      guiStartDataDrag(this, 3, 2);
    }
    return TRUE;
  }
  case MET_DATA_DRAG_OVER:
    // With Ctrl a drag of paths is this browser's (the keyboard stays with the drag, which decides the
    // operation); any other data is refused here.
    if (!bCtrl) break;
    return rbcIsPathListData(guiGetDragData());
  default: break;
  }
  return CListControl::OnMouse(met, vPoint);
}

BOOL CResourceBrowserControl::OnIdle() {
  if (TreeChanges() == rbc_ulTreeChanges) return CListControl::OnIdle();
  rbc_ulTreeChanges = TreeChanges();
  if (rbc_strPath.Length() > 0) Refresh();
  Invalidate();
  return TRUE;
}

// ---- History and favourites ---------------------------------------------------------------------------------

void CResourceBrowserControl::RecordHistory(const CString &strPath) {
  rbpRecordHistory(*rbpGetPreferences(), strPath, guiGetBrowserPathDisplayName(strPath));
}

INDEX CResourceBrowserControl::FindCurrentInHistory() { return rbpFindDir(rbpGetPreferences()->rbp_auvdHistory, rbc_strPath); }

void CResourceBrowserControl::WalkHistory(INDEX iStep) {
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  const INDEX iTarget = rbpWalkHistory(rbp, rbc_strPath, guiGetBrowserPathDisplayName(rbc_strPath), iStep);
  if (iTarget < 0) return;
  const CString strTarget = rbp.rbp_auvdHistory[iTarget].uvd_strVirtualDir;
  SetPath(strTarget, FALSE);
}

void CResourceBrowserControl::OnHistoryClicked(const CString &strPath) {
  if (strPath.Length() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!guiIsBrowsableDirectory(strPath)) return;
  SetPath(strPath, FALSE);
  RecordHistory(rbc_strPath);
}

void CResourceBrowserControl::OnFavouriteClicked(const CString &strArgument) {
  if (strArgument.Length() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (strArgument.EqualsNoCase("AddToFavorites")) {
    AddCurrentToFavorites();
  } else if (strArgument.EqualsNoCase("RemoveCurrDirFromFavorites")) {
    RemoveCurrentFromFavorites();
  } else if (guiIsBrowsableDirectory(strArgument)) {
    Browse(strArgument);
  }
}

void CResourceBrowserControl::AddCurrentToFavorites() {
  rbpAddFavorite(*rbpGetPreferences(), rbc_strPath, guiGetBrowserPathDisplayName(rbc_strPath));
}

void CResourceBrowserControl::RemoveCurrentFromFavorites() { rbpRemoveFavorite(*rbpGetPreferences(), rbc_strPath); }

void CResourceBrowserControl::FillHistoryMenu(IMenuPanel *pimp) {
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  rbpDropEntries(rbp.rbp_auvdHistory, &KeepBrowsable);
  CGuiNode *pgnSelect = nullptr;
  for (INDEX i = 0; i < rbp.rbp_auvdHistory.Count(); i++) {
    const CUserVirtualDir &uvd = rbp.rbp_auvdHistory[i];
    const BOOL bCurrent = SamePath(uvd.uvd_strVirtualDir, rbc_strPath);
    CCmdArgList *pcal = StringArgs(uvd.uvd_strVirtualDir);
    IMenuItem *pimi = pimp->AddItem(uvd.uvd_strName, IDENT("ResourceBrowser.OnHistoryClicked"), pcal,
                                    guiGetBrowserDirectoryIcon(uvd.uvd_strVirtualDir, bCurrent));
    guiDeleteCmdArgList(pcal);
    CGuiNode *pgn = pimi != nullptr ? pimi->GetNode() : nullptr;
    if (bCurrent && pgnSelect == nullptr) pgnSelect = pgn;
    if (i == rbp.rbp_auvdHistory.Count() - 1 && FindCurrentInHistory() < 0) pgnSelect = pgn;
  }
  if (pgnSelect != nullptr) pimp->SelectItem(pgnSelect);
}

void CResourceBrowserControl::FillFavoritesMenu(IMenuPanel *pimp) {
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  rbpDropEntries(rbp.rbp_auvdFavorites, &KeepBrowsable);
  BOOL bCurrentIsFavourite = FALSE;
  for (INDEX i = 0; i < rbp.rbp_auvdFavorites.Count(); i++) {
    const CUserVirtualDir &uvd = rbp.rbp_auvdFavorites[i];
    const BOOL bCurrent = SamePath(uvd.uvd_strVirtualDir, rbc_strPath);
    bCurrentIsFavourite |= bCurrent;
    CCmdArgList *pcal = StringArgs(uvd.uvd_strVirtualDir);
    pimp->AddItem(uvd.uvd_strName, IDENT("ResourceBrowser.OnFavouriteClicked"), pcal,
                  guiGetBrowserDirectoryIcon(uvd.uvd_strVirtualDir, bCurrent));
    guiDeleteCmdArgList(pcal);
  }
  pimp->AddSeparator();
  CCmdArgList *pcal = StringArgs(CString(bCurrentIsFavourite ? "RemoveCurrDirFromFavorites" : "AddToFavorites"));
  IMenuItem *pimi = pimp->AddItem(CString(bCurrentIsFavourite ? "&Remove from favorites" : "&Add to favorites"),
                                  IDENT("ResourceBrowser.OnFavouriteClicked"), pcal, IDENT());
  guiDeleteCmdArgList(pcal);
  if (pimi != nullptr) pimp->SelectItem(pimi->GetNode());
}

void CResourceBrowserControl::SpawnBrowserMenu(IDENT idMenu, IDENT idButton) {
  IMenuAugment *pima = guiFindMenuAugment(this);
  if (pima == nullptr) return;
  CGuiNode *pgnButton = nullptr;
  IHolderDecorator *pihd = IHolderDecorator::Find(guiGetNodeInterface(this), IDENT(HOLDER), 0);
  if (idButton != IDENT() && pihd != nullptr) pgnButton = guiFindNodeByIdentifier(pihd->GetNode(), idButton, FALSE, TRUE);
  if (pgnButton != nullptr) {
    const Box2l box = guiGetNodeScreenBox(pgnButton);
    pima->SpawnMenu(idMenu, &box);
  } else {
    pima->SpawnMenu(idMenu, nullptr);
  }
}

// ---- The file dialogs' list ---------------------------------------------------------------------------------

void CResourceBrowserControl::SetMultiSelect(BOOL bOn) { SetListSelectionMode(bOn ? 1 : 0); }
void CResourceBrowserControl::SetDirectoryMode(BOOL bOn) { SetDirectoriesOnly(bOn); }

void CResourceBrowserControl::SetMask(const ResourceMask &rm) {
  ResourceFilter rf;
  rf.AddMask(rm);
  SetResourceFilter(rf);
}

void CResourceBrowserControl::SelectPath(const CString &strPath) {
  if (FocusPath(strPath)) SelectFocusedOnly();
}

namespace {

void AppendResources(const CStaticStackArray<CString> &astr, CStaticStackArray<VirtualResource> &avr) {
  for (INDEX i = 0; i < astr.Count(); i++) {
    if (astr[i].Length() == 0 || (guiIsBrowsableDirectory(astr[i]) && !EndsWithBar(astr[i]) && filIsDirectory(astr[i])) ||
        guiIsDriveRootPath(astr[i]) || guiIsBrowserTopPath(astr[i])) {
      continue;
    }
    CString strFile, strName;
    resSplitResourcePath(astr[i], strFile, strName);
    avr.Push(guiMakeVirtualResource(strFile, strName));
  }
}

} // namespace

void CResourceBrowserControl::GetSelection(CStaticStackArray<VirtualResource> &avr) {
  CStaticStackArray<CListControlItem *> aplci;
  GetSelectedItems(aplci, TRUE);
  CStaticStackArray<CString> astr;
  for (INDEX i = 0; i < aplci.Count(); i++) {
    if (!static_cast<CResourceBrowseItem *>(aplci[i])->IsDirectoryRow()) astr.Push(static_cast<CResourceBrowseItem *>(aplci[i])->rbi_strPath);
  }
  AppendResources(astr, avr);
}

void CResourceBrowserControl::GetItems(CStaticStackArray<VirtualResource> &avr) {
  CStaticStackArray<CString> astr;
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    CResourceBrowseItem *prbi = static_cast<CResourceBrowseItem *>(lst_apItems[i]);
    if (!prbi->IsDirectoryRow()) astr.Push(prbi->rbi_strPath);
  }
  AppendResources(astr, avr);
}

void CResourceBrowserControl::StoreState(IDENT idInstance) {
  CResourceBrowserInstanceData rbid;
  rbid.rbid_idBrowserID = idInstance;
  StoreInstanceData(rbid);
  guiSetBrowserInstanceData(rbid);
}

void CResourceBrowserControl::RestoreState(IDENT idInstance) {
  const CResourceBrowserInstanceData *prbid = guiFindBrowserInstanceData(idInstance);
  if (prbid == nullptr) {
    SetPath(rbc_bAllowVirtualDrives ? CString("") : CString("$/"), FALSE);
    return;
  }
  const CResourceBrowserInstanceData rbid = *prbid;
  ApplyInstanceData(rbid);
}

BOOL CResourceBrowserControl::IsRootPath(const CString &strPath) { return guiIsBrowserTopPath(strPath); }

INDEX CResourceBrowserControl::GetPathKind(const CString &strPath) {
  if (guiIsBrowserTopPath(strPath) || Str(strPath).find('|') != std::string::npos) return 0;
  return guiGetBrowserPathKind(strPath) == BPK_DISK ? 1 : 0;
}

CString CResourceBrowserControl::GetItemName(const CString &strPath) { return guiGetBrowserItemName(strPath); }
CString CResourceBrowserControl::GetDisplayPath(const CString &strPath) { return guiGetBrowserPathDisplayName(strPath); }
BOOL CResourceBrowserControl::IsBrowsableDirectory(const CString &strPath) { return guiIsBrowsableDirectory(strPath); }

// ---- Registration -------------------------------------------------------------------------------------------

namespace {

CGuiObject *CreateBrowser() { return memNew<CResourceBrowserControl>(); }
IGuiObject *CreateBrowserInterface() { return memNew<IListControl>(); }
void InitializeBrowser(IDENT, IGuiObject *) { EnsureBrowserHandler(); }
void CompleteBrowser(IDENT idKind, IGuiObject *pgoi) {
  CResourceBrowserControl *prbc = guiGetResourceBrowser(pgoi);
  if (prbc != nullptr && !prbc->lst_bStyled) prbc->ApplyStyle(idKind);
}
void ClassInitNothing() {}

CResourceBrowserControl *Browser(void *p) { return static_cast<CResourceBrowserControl *>(p); }

void *FlatResolve(IGuiObject *pibc) { return guiGetResourceBrowser(pibc); }
void FlatGetResources(void *p, CStaticStackArray<VirtualResource> &avr, BOOL bFocused) {
  if (!bFocused) {
    Browser(p)->GetSelection(avr);
    return;
  }
  CStaticStackArray<CString> astr;
  const CString strFocused = Browser(p)->GetFocusedPath();
  if (strFocused.Length() > 0) astr.Push(strFocused);
  AppendResources(astr, avr);
}
void FlatStoreState(void *p, IDENT id) { Browser(p)->StoreState(id); }
BOOL FlatRestoreState(void *p, IDENT id) {
  if (guiFindBrowserInstanceData(id) == nullptr) return FALSE;
  Browser(p)->RestoreState(id);
  return TRUE;
}
CString FlatGetPath(void *p) { return Browser(p)->GetPath(); }
void FlatSetPath(void *p, const CString &str) { Browser(p)->SetPath(str, TRUE); }
void FlatSelectPath(void *p, const CString &str) { Browser(p)->SelectPath(str); }
void FlatSetResourceMask(void *p, const ResourceMask &rm) { Browser(p)->SetMask(rm); }
CString FlatGetChosenNames(void *p) {
  CStaticStackArray<VirtualResource> avr;
  Browser(p)->GetSelection(avr);
  std::string str;
  for (INDEX i = 0; i < avr.Count(); i++) {
    str += (i > 0 ? ";" : "") + Str(resMakeResourcePath(avr[i].vr_strFileName, avr[i].vr_strResourceName));
  }
  return Text(str);
}
BOOL FlatRemoveNamedEntry(const CString &strName) {
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  return rbpRemoveNamedFavorite(rbp, strName) || rbpRemoveFavorite(rbp, strName);
}
void FlatSetOption(void *p, INDEX iOption, BOOL bOn, const CString &strText) {
  switch (iOption) {
  case 0: Browser(p)->SetMultiSelect(bOn); break;
  case 1: Browser(p)->SetDirectoriesOnly(bOn); break;
  case 2: Browser(p)->SetOwnerData(strText); break;
  case 3: Browser(p)->SetMask(strText); break;
  default: DBG_CODEGUARD_ONCE(); break;
  }
}
INDEX FlatGetCount(void *p, INDEX iQuestion) {
  if (iQuestion == 0) return Browser(p)->rbc_bDirectoriesOnly;
  return Browser(p)->GetSelectedCount();
}
CString FlatGetText(void *p, INDEX iQuestion) {
  if (iQuestion == 0) return Browser(p)->rbc_strOwnerData;
  if (iQuestion == 1) return Browser(p)->GetMaskText();
  return Browser(p)->GetFocusedPath();
}
void FlatGetItems(void *p, CStaticStackArray<VirtualResource> &avr) { Browser(p)->GetItems(avr); }

BOOL RemoveFavoriteOfPath(const CString &strPath) { return rbpRemoveFavorite(*rbpGetPreferences(), strPath); }

} // namespace

void guiRegisterResourceBrowserKinds() {
  for (const char *strKind : {FULL_STYLE, SYSTEM_STYLE}) {
    if (guiFindObjectKind(IDENT(strKind)) != nullptr) continue;
    guiRegisterObjectKind(IDENT(strKind), IDENT("Control.List"), &CreateBrowser, &CreateBrowserInterface,
                          &InitializeBrowser, &CompleteBrowser, &ClassInitNothing);
  }
  EnsureBrowserHandler();
  CBrowserFlatOperations bfo;
  bfo.bfo_pfResolve = &FlatResolve;
  bfo.bfo_pfGetResources = &FlatGetResources;
  bfo.bfo_pfStoreState = &FlatStoreState;
  bfo.bfo_pfRestoreState = &FlatRestoreState;
  bfo.bfo_pfGetPath = &FlatGetPath;
  bfo.bfo_pfSetPath = &FlatSetPath;
  bfo.bfo_pfSelectPath = &FlatSelectPath;
  bfo.bfo_pfSetResourceMask = &FlatSetResourceMask;
  bfo.bfo_pfGetChosenNames = &FlatGetChosenNames;
  bfo.bfo_pfRemoveNamedEntry = &FlatRemoveNamedEntry;
  bfo.bfo_pfSetOption = &FlatSetOption;
  bfo.bfo_pfGetCount = &FlatGetCount;
  bfo.bfo_pfGetText = &FlatGetText;
  bfo.bfo_pfGetItems = &FlatGetItems;
  guiSetBrowserFlatOperations(&bfo);
  guiSetBrowserFavoriteRemover(&RemoveFavoriteOfPath);
  guiSetStringCellRowOrder(&rbiPreviewRowOrder);
}

// After the list control's kind, on which the browser builds.
SVC_DECLARE_SERVICE(ResourceBrowserControl, EngineGUI, 1, 110, SST_AUTOMATIC, guiRegisterResourceBrowserKinds, nullptr);
