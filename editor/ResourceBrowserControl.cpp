// The resource browser control: a list of the entries of a browser path. This file holds its life, its style
// and toolbar, and its mouse and idle handling; the listing, the rows, the history and favourites, the file
// dialogs' list and the registration have files of their own.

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

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CResourceBrowserControl, CListControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// One counter serves all browsers. As a static inside a function it is initialised on first use,
// whatever the order in which other statics are constructed.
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

// A linear search by key. The key of a destroyed browser finds nothing, because the destructor
// takes the browser out of the list, so the caller gets null instead of a dangling pointer.
CResourceBrowserControl *BrowserOfKey(ULONG ulKey) {
  for (CResourceBrowserControl *prbc : LiveBrowsers()) {
    if (prbc->rbc_ulMenuKey == ulKey) return prbc;
  }
  return nullptr;
}

// This filler and the two below adapt a plain function with a key to a method of the browser. If
// the browser has gone, the menu is left as it is.
void FillHistory(ULONG ulKey, IMenuPanel *pimp) {
  if (CResourceBrowserControl *prbc = BrowserOfKey(ulKey)) prbc->FillHistoryMenu(pimp);
}
void FillFavorites(ULONG ulKey, IMenuPanel *pimp) {
  if (CResourceBrowserControl *prbc = BrowserOfKey(ulKey)) prbc->FillFavoritesMenu(pimp);
}
void FillContext(ULONG ulKey, IMenuPanel *pimp) {
  if (CResourceBrowserControl *prbc = BrowserOfKey(ulKey)) prbc->FillContextMenu(pimp);
}

// ---- Toolbar ----

INDEX OnDrives(void *pContext, CGuiObject *pgoSender) {
  CResourceBrowserControl *prbc = rbcBrowserOf(pContext);
  CDropDownControl *pddc = dynamic_cast<CDropDownControl *>(pgoSender);
  // A sender that is no drop-down, or one with nothing selected, is answered with 0 and the path
  // stays as it is.
  if (prbc == nullptr || pddc == nullptr || pddc->ddc_idSelected == IDENT()) return 0;
  // The selected member's identifier is itself the path to browse, because CreateToolbar stores it
  // that way. Choosing "/" therefore browses "$/", not the caption.
  prbc->Browse(CString(pddc->ddc_idSelected.ConstData()));
  return 1;
}

// Defines an event handler that finds its browser from the context, returns 0 if there is none,
// and otherwise runs the body and returns 1. The body can use the local name prbc.
#define BUTTON_ACTION(name, body)                                                                              \
  INDEX name(void *pContext, CGuiObject *) {                                                                   \
    CResourceBrowserControl *prbc = rbcBrowserOf(pContext);                                                       \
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
  // Left, top, right and bottom inside the strip: {47, 1, 63, 17} is a button of 16 by 16.
  // CreateToolbar treats a left edge of 0 as absent, so a button that should show must start at 1
  // or more.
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

} // namespace

// The context must have started as a CGuiObject pointer, since the first cast cannot check that.
// The class test then guards the second cast, and an object of another class gives null.
CResourceBrowserControl *rbcBrowserOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CResourceBrowserControl::mdGetStaticType()) ? static_cast<CResourceBrowserControl *>(pgo)
                                                                        : nullptr;
}

// ---- Life ---------------------------------------------------------------------------------------------------

CResourceBrowserControl::CResourceBrowserControl() {
  // The counter is raised before it is used, so the first key is 1 and the member's default of 0
  // does not stand for the first browser.
  static ULONG s_ulNextKey = 0;
  rbc_ulMenuKey = ++s_ulNextKey;
  LiveBrowsers().push_back(this);
}

CResourceBrowserControl::~CResourceBrowserControl() {
  // A browser destroyed in the middle of a drag still owns the list of dragged paths, so it is
  // freed here.
  if (rbc_pmcDragged != nullptr) memDelete(rbc_pmcDragged);
  std::vector<CResourceBrowserControl *> &aprbc = LiveBrowsers();
  // Without this removal BrowserOfKey would read the key of a destroyed object when a stale menu
  // filler runs.
  aprbc.erase(std::remove(aprbc.begin(), aprbc.end(), this), aprbc.end());
}

CResourceBrowserControl *rbcFindBrowserByMenuKey(ULONG ulKey) { return BrowserOfKey(ulKey); }

ULONG rbcGetTreeChangeCounter() { return TreeChanges(); }
// Just raises the number. Each browser compares it with its own copy in OnIdle, so several changes
// between two idle calls cost one new listing, and the change is seen by all live browsers,
// including the one that made it.
void rbcNoteTreeChange() { TreeChanges()++; }

CResourceBrowserControl *guiGetResourceBrowser(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CResourceBrowserControl::mdGetStaticType()) ? static_cast<CResourceBrowserControl *>(pgo)
                                                                        : nullptr;
}

void CResourceBrowserControl::ApplyStyle(IDENT idStyle) {
  // The list is always styled as "Control.List"; the requested style serves below to choose
  // between the full and the reduced browser. The base call must come first, because the router
  // augment looked up next is given by it.
  CListControl::ApplyStyle(IDENT("Control.List"));
  rbcEnsureBrowserHandler();
  // The list has given the node its router augment already.
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  // The second call is the fallback for a node on which the lookup found no augment. If that fails
  // too, the browser goes on without this router.
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(RBC_HANDLER), TRUE);
  // This one flag decides three things below: whether the menus are attached, whether the drive
  // box offers "@", and which set of button rectangles the toolbar uses.
  rbc_bAllowVirtualDrives = idStyle == IDENT(RBC_FULL_STYLE);
  // The menus also need the augment kind to be registered. Without it the browser still works, and
  // OnMouse checks for the augment before it opens a context menu.
  if (rbc_bAllowVirtualDrives && guiFindObjectKind(IDENT("Augment.Menu")) != nullptr) {
    IMenuAugment *pima = guiFindMenuAugment(this);
    if (pima == nullptr) pima = guiAttachMenuAugment(this, IDENT());
    if (pima != nullptr) {
      pima->AddMenuEntry(IDENT("Menu.ContextMenu"));
      // The filler is given the key and not this pointer, so a menu that outlives the browser
      // resolves to null in BrowserOfKey.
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
  // One row per column, with the fields in the order AddColumn takes them. No column sets both
  // bDetails and bIcons: "Name" is for details, "File name" for icons. Size and Info are not
  // searchable, and Size alone has bAscending off.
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
  // Taking the present count as already seen keeps changes made before this point from causing a
  // needless listing at the first idle call.
  rbc_ulTreeChanges = TreeChanges();
  RebuildHeader();
  RelayoutItems();
}

void CResourceBrowserControl::CreateToolbar(BOOL bFull) {
  IHolderDecorator *pihd = IHolderDecorator::Attach(guiGetNodeInterface(this), GNS_TOP, 22, IDENT(RBC_HOLDER));
  // Without the holder there is no strip to put controls in, so the browser is left without a
  // toolbar and ApplyStyle carries on.
  if (pihd == nullptr) return;
  CGuiNode *pgnStrip = pihd->GetNode();
  IBorderDecorator::Attach(pihd, IDENT("3DOutBorder"), FALSE, IDENT());
  CGuiNode *pgnScroll = guiFindNodeByIdentifier(this, IDENT("Ident.ListControlScrollBar"), FALSE, TRUE);
  if (pgnScroll != nullptr) guiMoveNodeInOrder(pgnScroll, GUI_ORDER_FRONT);

  const SLONG aslDrives[4] = {1, 1, 36, 17};
  CBaseControl *pbcDrives = guiCreateControlLegacy(pgnStrip, IDENT("Control.DropDown"), aslDrives, IDENT(RBC_DRIVES));
  CDropDownControl *pddc = dynamic_cast<CDropDownControl *>(pbcDrives);
  if (pddc != nullptr) {
    CStaticStackArray<CString> astrDrives;
    // If the drives cannot be listed, the box still gets its fixed entries below.
    if (guiListBrowserPath(CString("$/"), CString("*"), astrDrives)) {
      for (INDEX i = 0; i < astrDrives.Count(); i++) {
        if (!guiIsDriveRootPath(astrDrives[i])) continue;
        // The number is the position in the listing, so skipped entries leave gaps: if entry 1 is
        // no drive root, the members get 0 and 2. The identifier keeps the real path for OnDrives,
        // while the caption is just the display name.
        pddc->AddMember(guiGetBrowserPathDisplayName(astrDrives[i]), i, IDENT(astrDrives[i].ConstData()), 0);
      }
    }
    // The fixed entries use -1 and -2, which cannot meet a listing position, as those start at 0.
    pddc->AddMember(CString("/"), -1, IDENT("$/"), 0);
    if (bFull) pddc->AddMember(CString("@"), -2, IDENT("@"), 0);
    guiSubscribeEvent(pddc, IDENT("Value change"), this, &OnDrives, "Desc.ResourceBrowserControl");
  }
  for (const ToolbarButton &tb : TOOLBAR) {
    const SLONG *pslRect = bFull ? tb.tb_aslRect : tb.tb_aslReducedRect;
    // The full toolbar places all nine buttons. The reduced one keeps up, back, forward and new
    // directory, and the last moves from 203 to 125 to close the gap.
    if (pslRect[0] == 0) continue;
    CBaseControl *pbc = guiCreateControlLegacy(pgnStrip, IDENT("Control.Button_Flat"), pslRect,
                                               tb.tb_strIdent != nullptr ? IDENT(tb.tb_strIdent) : IDENT());
    // A button that cannot be made is left out and the rest are still created.
    if (pbc == nullptr) continue;
    pbc->SetCaption(CString(""));
    guiSetControlIcon(guiGetNodeInterface(pbc), IDENT(), IDENT(tb.tb_strIcon));
    guiSubscribeEvent(pbc, IDENT("Execute event"), this, tb.tb_pfAction, "Desc.ResourceBrowserControl");
    // An augment the button already has is reused, and one is attached only when the lookup finds
    // none.
    IInfoTipAugment *piita = guiFindInfoTipAugment(pbc);
    if (piita == nullptr) piita = guiAttachInfoTipAugment(pbc);
    if (piita != nullptr) IInfoTipAugment::SetSimpleText(piita, tb.tb_strTip);
  }
}

// ---- Input and idle -----------------------------------------------------------------------------------------

BOOL CResourceBrowserControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  const ULONG ulMods = guiGetModifierState();
  const BOOL bCtrl = (ulMods & KEY_MOD_CTRL) != 0, bAlt = (ulMods & KEY_MOD_ALT) != 0;
  const BOOL bShift = (ulMods & KEY_MOD_SHIFT) != 0;
  // Forgets the pressed row as soon as an event arrives without the left button held, for instance
  // after a release outside the list. A later move then cannot start a drag from an old press. The
  // press events are excepted here.
  if (!(ulMods & MOD_LEFT_BUTTON) && met != MET_LMOUSE_DOWN && met != MET_LMOUSE_DOWN2X) rbc_iDragItem = -1;
  switch (met) {
  case MET_RMOUSE_DOWN:
    // With a modifier held the press is left to the base list, and no menu opens.
    if (bCtrl || bAlt || bShift) break;
    {
      // The row under the mouse becomes the focus; an unselected one makes the menu act on it alone.
      const INDEX iRow = ItemAt(vPoint);
      // A press beyond the rows changes neither focus nor selection, yet the menu still opens. A
      // press on a selected row keeps the whole selection, so the menu can act on several rows.
      if (iRow >= 0 && iRow < lst_apItems.Count()) {
        if (!lst_apItems[iRow]->lci_bSelected) DeselectAll();
        SetFocusedItem(iRow, FALSE, TRUE);
      }
    }
    // The press counts as handled even when there is no menu augment, as in the reduced browser.
    if (guiFindMenuAugment(this) != nullptr) SpawnBrowserMenu(IDENT("Menu.ContextMenu"), IDENT());
    return TRUE;
  case MET_LMOUSE_DOWN2X:
    // After the file is opened the event still goes on to the base list.
    if (bCtrl) OpenResourceFile();
    break;
  case MET_MOUSEWHEELUP:
    if (!bCtrl) break;
    // Adding 3 modulo 4 is one step back without a negative remainder: style 0 goes to 3 and style
    // 2 to 1. The wheel the other way adds 1, so style 3 wraps to 0.
    SetViewStyle((rbc_bvsViewStyle + 3) % 4);
    return TRUE;
  case MET_MOUSEWHEELDOWN:
    if (!bCtrl) break;
    SetViewStyle((rbc_bvsViewStyle + 1) % 4);
    return TRUE;
  case MET_LMOUSE_DOWN:
    // The press is only remembered here; the base list still receives it and does its own work. A
    // press on no row leaves an index that the move case rejects.
    rbc_vDragStart = vPoint;
    rbc_iDragItem = ItemAt(vPoint);
    break;
  case MET_MOUSE_MOVE: {
    // The count is tested again because the list may have been filled anew and become shorter
    // since the press.
    if (rbc_iDragItem < 0 || rbc_iDragItem >= lst_apItems.Count()) break;
    CListControlItem *plci = lst_apItems[rbc_iDragItem];
    // Dragging a row outside the selection makes that row the whole selection, so the drag does
    // not carry rows selected earlier. A selected row keeps the selection as it stands.
    if (!plci->lci_bSelected) {
      DeselectAll();
      SetFocusedItem(rbc_iDragItem, FALSE, TRUE);
      SelectFocusedOnly();
    }
    // A drag starts when none is active, the mouse has gone far enough, and Ctrl and Shift are not
    // held together. Until then the row stays remembered, and each further move measures again
    // from the press point.
    if (guiGetActiveDragSource() == nullptr && rbcIsDragDistance(rbc_vDragStart, vPoint) && !(bCtrl && bShift)) {
      // Cleared before the drag starts, so further moves cannot start a second one from the same
      // press.
      rbc_iDragItem = -1;
      guiStartDataDrag(this, 3, 2);
    }
    // While a row is held, moves do not reach the base list, even before the drag distance is
    // reached.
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
  // Only inequality matters, so the check needs no order between the two numbers. In the usual
  // case, with no change, the base list gets its idle call.
  if (TreeChanges() == rbc_ulTreeChanges) return CListControl::OnIdle();
  // The count is stored before the listing, so a change raised during Refresh differs from it
  // again and is picked up at the next idle call. Stored afterwards, such a change would be lost.
  rbc_ulTreeChanges = TreeChanges();
  // An empty path means there is nothing to list again, but the control is still redrawn.
  if (rbc_strPath.Length() > 0) Refresh();
  Invalidate();
  // This pass skips the base list's idle work, which resumes at the next call that finds the
  // counter unchanged.
  return TRUE;
}
