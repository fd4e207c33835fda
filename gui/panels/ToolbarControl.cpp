/*
 * Runs a toolbar: a list of item nodes of which one can be highlighted and one can have a menu
 * open below it. The item handles follow events: navigation asks an item to select itself, and the
 * item's selection message then makes OnItemSelected or OnItemDeselected update the toolbar.
 * OpenSubMenu spawns a menu with the toolbar as master and subscribes to it; whether that menu
 * terminates, asks to be destroyed or collapses its hierarchy, the path leads back through
 * ReturnFromSubMenu. Callers use IToolbarControl, which forwards to the CToolbarControl2 object,
 * while two static handles remember the active and the main toolbar.
 */
#include "gui/panels/ToolbarControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/EngineGui.h"
#include "gui/core/RootNode.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/MenuPanelInternal.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IToolbarControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CToolbarControl2, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(tc_hmpiSubMenu, "2")
  MD_MEMBER(tc_hgnSelected, "3")
  MD_MEMBER(tc_hgnOpened, "4")
MD_END_CLASS();

namespace {

const char *const DESC_TOOLBAR = "Desc.Toolbar";
const char *const HANDLER_TOOLBAR = "CommandHandler.Toolbar";

// A selection group beside the default one, so that being opened and being highlighted are
// separate states of an item: the highlight can move on while another item's menu is open.
const IDENT &OpenedGroup() {
  static const IDENT s_id("SelectionGroup.OpenedToolbarItem");
  return s_id;
}
const IDENT &ToolbarGroup() {
  static const IDENT s_id("ActivationGroup.ActiveToolbar");
  return s_id;
}

// Set on Event.Activate and cleared on deactivation or termination, in both cases just when it
// still names the toolbar concerned.
Handle<CToolbarControl2> &ActiveToolbar() {
  static Handle<CToolbarControl2> s_h;
  return s_h;
}
Handle<CGuiNode> &MainToolbar() {
  static Handle<CGuiNode> s_h;
  return s_h;
}

// Gives null for a null interface as well as for an object of another class, so callers need a
// single test.
CToolbarControl2 *ToolbarOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CToolbarControl2::mdGetStaticType()) ? static_cast<CToolbarControl2 *>(pgo) : nullptr;
}

// Event and command callbacks both receive the toolbar as void *. The pointer must be that of a
// CGuiObject, since the class test comes after the cast and can't catch anything else.
CToolbarControl2 *ToolbarOfContext(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  if (!guiIsOfClass(pgo, CToolbarControl2::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<CToolbarControl2 *>(pgo);
}

// ---- The items' selection: the highlight and the opened item follow it ----

INDEX OnItemSelected(void *pContext, CGuiObject *pgoSender) {
  CToolbarControl2 *ptc = ToolbarOfContext(pContext);
  CGuiNode *pgnItem = mnuNodeOf(pgoSender);
  // The message itself carries just the sender; which selection group changed comes from
  // mnuGroupArgument, and without a group the event can't be assigned to either handle.
  const IDENT idGroup = mnuGroupArgument();
  if (ptc == nullptr || pgnItem == nullptr || idGroup.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (idGroup == mnuDefaultGroup()) {
    // One highlight: the item that had it gives it up.
    CGuiNode *pgnOld = ptc->tc_hgnSelected.Get();
    // The new item is stored before the old one is deselected. With A highlighted and B selected,
    // A's deselection calls OnItemDeselected, which compares A with B and leaves the handle alone;
    // in the reverse order it would clear the handle first.
    ptc->tc_hgnSelected = pgnItem;
    if (pgnOld != nullptr && pgnOld != pgnItem) mnuDeselectEntry(pgnOld, mnuDefaultGroup());
  } else if (idGroup == OpenedGroup()) {
    // The previously opened item is not deselected here: OpenSubMenu closes the old menu first,
    // and ReturnFromSubMenu takes the mark off that item.
    ptc->tc_hgnOpened = pgnItem;
  }
  return 1;
}

INDEX OnItemDeselected(void *pContext, CGuiObject *pgoSender) {
  CToolbarControl2 *ptc = ToolbarOfContext(pContext);
  CGuiNode *pgnItem = mnuNodeOf(pgoSender);
  const IDENT idGroup = mnuGroupArgument();
  if (ptc == nullptr || pgnItem == nullptr || idGroup.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // A handle is cleared only by the item it names, so a late deselection of a former item can't
  // wipe out its successor.
  if (idGroup == mnuDefaultGroup() && ptc->tc_hgnSelected.Get() == pgnItem) ptc->tc_hgnSelected = nullptr;
  if (idGroup == OpenedGroup() && ptc->tc_hgnOpened.Get() == pgnItem) ptc->tc_hgnOpened = nullptr;
  return 1;
}

struct CItemEvent {
  const char *ie_strEvent;
  FSimpleICE ie_pf;
};
// AddItem subscribes from this table and OnPreTerminate unsubscribes from it, so a new entry is
// covered at both ends.
const CItemEvent ITEM_EVENTS[] = {
    {"Message.NodeSelected", &OnItemSelected},
    {"Message.NodeDeselected", &OnItemDeselected},
};

// ---- The sub-menu ----

INDEX OnSubMenuTerminate(void *pContext, CGuiObject *) {
  CToolbarControl2 *ptc = ToolbarOfContext(pContext);
  if (ptc == nullptr) return 0;
  // The menu is already going down, so it is neither unsubscribed nor destroyed here. CloseSubMenu
  // unsubscribes before it destroys, which keeps this handler out of that path.
  ptc->tc_hmpiSubMenu = nullptr;
  ptc->ReturnFromSubMenu();
  return 1;
}

INDEX OnSubMenuDestroyRequest(void *pContext, CGuiObject *pgoSender) {
  CToolbarControl2 *ptc = ToolbarOfContext(pContext);
  IMenuPanel *pimp = ptc == nullptr ? nullptr : ptc->tc_hmpiSubMenu.Get();
  // Only the menu currently held may ask to be closed; a request from another sender is reported
  // and refused.
  if (pimp == nullptr || pgoSender == nullptr || pgoSender != pimp->GetNode()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  ptc->CloseSubMenu();
  return 1;
}

// Closing the menu may first move the highlight to the opened item, as the toolbar can still be
// active. Deactivation follows, and Event.Deactivate then drops the highlight unless the mouse is
// over that item.
INDEX OnSubMenuColapseHierarchy(void *pContext, CGuiObject *) {
  CToolbarControl2 *ptc = ToolbarOfContext(pContext);
  if (ptc == nullptr) return 0;
  if (ptc->tc_hmpiSubMenu.Get() != nullptr) ptc->CloseSubMenu();
  IActivationAugment *piaa = IActivationAugment::Find(ptc);
  if (piaa != nullptr && ptc->IsActive()) piaa->Deactivate(nullptr, IDENT());
  return 1;
}

struct CSubMenuEvent {
  const char *sme_strEvent;
  FSimpleICE sme_pf;
};
const CSubMenuEvent SUBMENU_EVENTS[] = {
    {"Event.Terminate", &OnSubMenuTerminate},
    {"Message.DestroyMenuRequest", &OnSubMenuDestroyRequest},
    {"Message.ColapseMenuHierarchy", &OnSubMenuColapseHierarchy},
};

void UnsubscribeSubMenu(CToolbarControl2 *ptc, CGuiNode *pgnMenu) {
  for (const CSubMenuEvent &sme : SUBMENU_EVENTS) {
    guiUnsubscribeEvent(pgnMenu, IDENT(sme.sme_strEvent), ptc, sme.sme_pf);
  }
}

// ---- Commands ----

template <void (CToolbarControl2::*pfOperation)()> INDEX CmdOnToolbar(void *pContext) {
  // The operation is a template argument, so each command gets a plain function that fits
  // FCommandFunction. It returns 1 even when the context is no toolbar.
  if (CToolbarControl2 *ptc = ToolbarOfContext(pContext)) (ptc->*pfOperation)();
  return 1;
}

constexpr ULONG KEY_ESCAPE = 96, KEY_ENTER = 101, KEY_LEFT = 130, KEY_RIGHT = 131, KEY_HOME = 134, KEY_END = 135,
                KEY_NUMENTER = 165;

// Called as class init and by the service start; finding the handler ends it early, which keeps
// commands and shortcuts from being registered twice on the same handler.
void CreateToolbarCommandHandler() {
  if (guiFindCommandHandler(IDENT(HANDLER_TOOLBAR)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_TOOLBAR));
  struct CCommandRow {
    const char *cr_strCommand, *cr_strDescription;
    FCommandFunction cr_pf;
    ULONG cr_aulKeys[2];
    CommandActivationEvent cr_cae;
  };
  const CommandActivationEvent caePress = CAE_DIRECT_KEYPRESS, caeHeld = CAE_DIRECT_PRESSANDHELD;
  const CCommandRow acr[] = {
      {"Command.GotoFirstToolbarItem", "Goto first menu item", &CmdOnToolbar<&CToolbarControl2::GotoFirst>,
       {KEY_HOME, 0}, caePress},
      {"Command.GotoLastToolbarItem", "Goto last menu item", &CmdOnToolbar<&CToolbarControl2::GotoLast>,
       {KEY_END, 0}, caePress},
      {"Command.GotoNextToolbarItem", "Goto next menu item", &CmdOnToolbar<&CToolbarControl2::GotoNext>,
       {KEY_RIGHT, 0}, caeHeld},
      {"Command.GotoPrevToolbarItem", "Goto prev menu item", &CmdOnToolbar<&CToolbarControl2::GotoPrev>,
       {KEY_LEFT, 0}, caeHeld},
      {"Command.ExecuteToolbarItem", "Execute active menu item", &CmdOnToolbar<&CToolbarControl2::ExecuteSelected>,
       {KEY_ENTER, KEY_NUMENTER}, caePress},
      {"Command.CancelToolbar", "Remove focus from toolbar", &CmdOnToolbar<&CToolbarControl2::Cancel>,
       {KEY_ESCAPE, 0}, caeHeld},
  };
  for (const CCommandRow &cr : acr) {
    CCommandHandler::RegisterCommand(pch, cr.cr_strCommand, cr.cr_strDescription, cr.cr_pf, nullptr);
    for (ULONG ulKey : cr.cr_aulKeys) {
      // A zero marks an unused key slot: Command.ExecuteToolbarItem binds both 101 and 165,
      // Command.GotoFirstToolbarItem just 134.
      if (ulKey != 0) CCommandHandler::BindShortcut(pch, cr.cr_strCommand, "", ulKey, cr.cr_cae, nullptr);
    }
  }
}

CGuiObject *CreateToolbar() { return memNew<CToolbarControl2>(); }
IGuiObject *CreateToolbarInterface() { return memNew<IToolbarControl>(); }

void SetUpToolbar(IDENT, IGuiObject *pgoi) {
  CToolbarControl2 *ptc = ToolbarOf(pgoi);
  if (ptc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(ptc);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(ptc);
  // The name must match the handler made by CreateToolbarCommandHandler, or the toolbar's commands
  // would not be found through its router.
  if (picra != nullptr) picra->AddRouter(nullptr, 10000, FALSE, IDENT(HANDLER_TOOLBAR), TRUE);
  if (IActivationAugment *piaa = IActivationAugment::Attach(ptc)) {
    piaa->JoinGroup(ToolbarGroup(), TRUE);
    // Auto-activation is switched off here, whereas a menu panel switches it on for its own group.
    piaa->SetAutoActivate(ToolbarGroup(), FALSE);
  }
  if (IAcceleratorAugment *piaa = IAcceleratorAugment::Attach(ptc)) piaa->SetInfiltrateInParent(TRUE);
}

// The handler is also created directly, because a kind that is already registered does not run its
// class init again.
void StartToolbarControl() {
  guiRegisterToolbarControlKind();
  CreateToolbarCommandHandler();
}

} // namespace

SVC_DECLARE_SERVICE(ToolbarControl, EngineGUI, 1, 100, SST_AUTOMATIC, StartToolbarControl, nullptr);

// ---- The control ----

CToolbarControl2::CToolbarControl2() { tc_ahgnItems.ssa_ctGrowStep = 16; }

// Event.Deactivate ends here and does not reach the base class; Event.Activate is noted and then
// passed on like other messages.
INDEX CToolbarControl2::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Event.Deactivate")) {
    CGuiNode *pgnSelected = tc_hgnSelected.Get();
    // An item under the mouse keeps its highlight when the toolbar loses activation.
    if (pgnSelected != nullptr && !guiIsMouseOverNode(pgnSelected)) {
      mnuDeselectEntry(pgnSelected, mnuDefaultGroup());
    }
    // If another toolbar has already stored itself on activation, its entry must survive this
    // one's deactivation.
    if (ActiveToolbar().Get() == this) ActiveToolbar() = nullptr;
    return 1;
  }
  if (idMessage == IDENT("Event.Activate")) ActiveToolbar() = this;
  return CBaseControl::HandleMessage(idMessage);
}

void CToolbarControl2::OnPreTerminate() {
  // The menu is closed while the items are still listed and subscribed, so the deselection of the
  // opened item can still be followed.
  if (tc_hmpiSubMenu.Get() != nullptr) CloseSubMenu();
  // Items that outlive the toolbar must not call back into it.
  for (INDEX i = 0; i < tc_ahgnItems.Count(); i++) {
    CGuiNode *pgn = tc_ahgnItems[i].Get();
    if (pgn == nullptr) continue;
    for (const CItemEvent &ie : ITEM_EVENTS) guiUnsubscribeEvent(pgn, IDENT(ie.ie_strEvent), this, ie.ie_pf);
  }
  tc_ahgnItems.Clear();
  if (ActiveToolbar().Get() == this) ActiveToolbar() = nullptr;
  CBaseControl::OnPreTerminate();
}

BOOL CToolbarControl2::IsActive() {
  IActivationAugment *piaa = IActivationAugment::Find(this);
  return piaa != nullptr && piaa->IsActive(piaa->GetDefaultGroup());
}

void CToolbarControl2::AddItem(CGuiNode *pgnItem) {
  if (pgnItem == nullptr || pgnItem == this) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // IndexOfCurrent finds the first match, so a duplicate would trap the walk: in A, B, A, C,
  // stepping on from the second A starts at index 0 again, leads to B, and C is never reached.
  for (INDEX i = 0; i < tc_ahgnItems.Count(); i++) {
    if (tc_ahgnItems[i].Get() == pgnItem) {
      DBG_CODEGUARD_ONCE();
      return;
    }
  }
  // Slots are not removed when an item goes away, so code that walks the list has to cope with
  // handles that give null.
  tc_ahgnItems.Push(Handle<CGuiNode>(pgnItem));
  for (const CItemEvent &ie : ITEM_EVENTS) {
    guiSubscribeEvent(pgnItem, IDENT(ie.ie_strEvent), this, ie.ie_pf, DESC_TOOLBAR);
  }
}

// Returns null when the item is not listed, when it disappears while being selected, or when no
// menu could be spawned. With a null item nothing matches, even if the list has empty slots.
IMenuPanel *CToolbarControl2::OpenSubMenu(CGuiNode *pgnItem, CMenuFiller *pmf) {
  BOOL bListed = FALSE;
  for (INDEX i = 0; i < tc_ahgnItems.Count() && !bListed; i++) {
    bListed = pgnItem != nullptr && tc_ahgnItems[i].Get() == pgnItem;
  }
  if (!bListed) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Closing first lets ReturnFromSubMenu unmark the old item while tc_hgnOpened still names it.
  if (tc_hmpiSubMenu.Get() != nullptr) CloseSubMenu();
  // Selecting runs event handlers that may destroy the item, so the raw pointer is fetched again
  // from the handle afterwards.
  const Handle<CGuiNode> hgnItem(pgnItem);
  mnuSelectEntryIn(pgnItem, OpenedGroup());
  if ((pgnItem = hgnItem.Get()) == nullptr) return nullptr;
  // Set directly as well, since an item without a selection augment sends no message for
  // OnItemSelected to record.
  tc_hgnOpened = pgnItem;
  // The root node is the parent, so the menu is not confined to the toolbar's box. It opens below
  // the item, or on the other side when its full height doesn't fit there.
  IMenuPanel *pimp = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), pmf, this, guiGetNodeScreenBox(pgnItem),
                                  GNS_BOTTOM, FALSE);
  if (pimp == nullptr) {
    // The item was marked as opened before the spawn, so a failure has to take the mark back.
    ReturnFromSubMenu();
    return nullptr;
  }
  // Stored before subscribing, because OnSubMenuDestroyRequest compares the sender with this
  // handle.
  tc_hmpiSubMenu = pimp;
  for (const CSubMenuEvent &sme : SUBMENU_EVENTS) {
    guiSubscribeEvent(pimp->GetNode(), IDENT(sme.sme_strEvent), this, sme.sme_pf, DESC_TOOLBAR);
  }
  return pimp;
}

void CToolbarControl2::CloseSubMenu() {
  IMenuPanel *pimp = tc_hmpiSubMenu.Get();
  if (pimp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Unsubscribing and clearing the handle come before the destruction; otherwise Event.Terminate
  // would enter OnSubMenuTerminate and run ReturnFromSubMenu a second time.
  UnsubscribeSubMenu(this, pimp->GetNode());
  tc_hmpiSubMenu = nullptr;
  // A menu that is already terminating is left to finish by itself.
  if (!CGuiObject::IsTerminating(pimp->GetNode())) guiDestroyObject(pimp);
  ReturnFromSubMenu();
}

void CToolbarControl2::ReturnFromSubMenu() {
  CGuiNode *pgnOpened = tc_hgnOpened.Get();
  if (pgnOpened == nullptr) return;
  // An active toolbar puts the highlight back on the item whose menu was open, so keyboard
  // stepping goes on from there. An inactive one leaves the highlight as it is.
  if (IsActive() && tc_hgnSelected.Get() != pgnOpened) SetSelectedItem(pgnOpened, FALSE);
  mnuDeselectEntry(pgnOpened, OpenedGroup());
  // An item without a selection augment sends no deselection to follow.
  tc_hgnOpened = nullptr;
}

// Null removes the highlight, and bKeepHovered matters only then: the item under the mouse stays
// highlighted. The handle is not written here but by the item's messages, so pgnItem should be a
// listed item, as those are the ones subscribed.
void CToolbarControl2::SetSelectedItem(CGuiNode *pgnItem, BOOL bKeepHovered) {
  CGuiNode *pgnCurrent = tc_hgnSelected.Get();
  if (pgnItem == pgnCurrent) return;
  if (pgnCurrent != nullptr) {
    if (bKeepHovered && pgnItem == nullptr && guiIsMouseOverNode(pgnCurrent)) return;
    mnuDeselectEntry(pgnCurrent, mnuDefaultGroup());
  }
  if (pgnItem != nullptr) mnuSelectEntryIn(pgnItem, mnuDefaultGroup());
}

namespace {

// The position of the item in the list; -1 for none. An item that is set but not listed is reported.
INDEX IndexOfCurrent(CToolbarControl2 *ptc, CGuiNode *pgn, BOOL &bLost) {
  bLost = FALSE;
  if (pgn == nullptr) return -1;
  for (INDEX i = 0; i < ptc->tc_ahgnItems.Count(); i++) {
    if (ptc->tc_ahgnItems[i].Get() == pgn) return i;
  }
  DBG_CODEGUARD_ONCE();
  // Both "no item" and "item not listed" return -1. The flag separates them: with no item the walk
  // starts at an end of the list, with a lost one it does not start.
  bLost = TRUE;
  return -1;
}

// The opened item comes before the highlighted one, so stepping with a menu open starts at that
// menu's item.
CGuiNode *CurrentItem(CToolbarControl2 *ptc) {
  CGuiNode *pgnOpened = ptc->tc_hgnOpened.Get();
  return pgnOpened != nullptr ? pgnOpened : ptc->tc_hgnSelected.Get();
}

} // namespace

// Takes the first selectable item; if there is none, the present highlight stays.
void CToolbarControl2::GotoFirst() {
  for (INDEX i = 0; i < tc_ahgnItems.Count(); i++) {
    if (mnuIsSelectable(tc_ahgnItems[i])) return SetSelectedItem(tc_ahgnItems[i].Get(), FALSE);
  }
}

void CToolbarControl2::GotoLast() {
  // An empty list starts at -1 and skips the loop, which relies on INDEX being signed.
  for (INDEX i = tc_ahgnItems.Count() - 1; i >= 0; i--) {
    if (mnuIsSelectable(tc_ahgnItems[i])) return SetSelectedItem(tc_ahgnItems[i].Get(), FALSE);
  }
}

void CToolbarControl2::GotoNext() {
  const INDEX ct = tc_ahgnItems.Count();
  if (ct == 0) return;
  BOOL bLost = FALSE;
  const INDEX iCurrent = IndexOfCurrent(this, CurrentItem(this), bLost);
  if (bLost) return;
  // Each item is passed at most once: coming back to the current one ends the walk.
  INDEX i = iCurrent < 0 || iCurrent == ct - 1 ? 0 : iCurrent + 1;
  // With four items and the current one at 3, the walk tries 0, 1 and 2 and stops on reaching 3.
  // Without a current item, -1 matches no index and each of the four is tried once.
  for (INDEX iStep = 0; iStep < ct; iStep++, i = (i + 1) % ct) {
    if (i == iCurrent) return;
    if (mnuIsSelectable(tc_ahgnItems[i])) return SetSelectedItem(tc_ahgnItems[i].Get(), FALSE);
  }
}

void CToolbarControl2::GotoPrev() {
  const INDEX ct = tc_ahgnItems.Count();
  if (ct == 0) return;
  BOOL bLost = FALSE;
  const INDEX iCurrent = IndexOfCurrent(this, CurrentItem(this), bLost);
  if (bLost) return;
  // No current item (-1) and the first item (0) both start at the last one.
  INDEX i = iCurrent <= 0 ? ct - 1 : iCurrent - 1;
  // Adding ct - 1 before the modulo steps back without going negative: with ct = 4, 0 becomes 3
  // and 3 becomes 6 % 4 = 2.
  for (INDEX iStep = 0; iStep < ct; iStep++, i = (i + ct - 1) % ct) {
    if (i == iCurrent) return;
    if (mnuIsSelectable(tc_ahgnItems[i])) return SetSelectedItem(tc_ahgnItems[i].Get(), FALSE);
  }
}

// Works on the highlighted item, not on the opened one that stepping prefers; without a highlight
// nothing is sent.
void CToolbarControl2::ExecuteSelected() {
  if (CGuiNode *pgn = tc_hgnSelected.Get()) guiSendMessage(pgn, IDENT("Message.Execute"));
}

void CToolbarControl2::Cancel() {
  IActivationAugment *piaa = IActivationAugment::Find(this);
  if (piaa != nullptr && IsActive()) piaa->Deactivate(nullptr, IDENT());
  // Runs even if the toolbar was not active, after its own activation has been given up.
  guiRestoreActivation(TRUE);
}

// ---- The interface ----

#define TC_RESOLVE(ptc, result)                                                                                \
  CToolbarControl2 *ptc = ToolbarOf(this);                                                                     \
  if (ptc == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

// The interface methods resolve the object anew on each call. The empty second macro argument
// turns the failure path into a plain return for void methods.
void IToolbarControl::AddItem(CGuiNode *pgnItem) {
  TC_RESOLVE(ptc, );
  ptc->AddItem(pgnItem);
}

IMenuPanel *IToolbarControl::OpenSubMenu(CGuiNode *pgnItem, CMenuFiller *pmf) {
  TC_RESOLVE(ptc, nullptr);
  return ptc->OpenSubMenu(pgnItem, pmf);
}

void IToolbarControl::CloseSubMenu() {
  TC_RESOLVE(ptc, );
  ptc->CloseSubMenu();
}

void IToolbarControl::SetSelectedItem(CGuiNode *pgnItem, BOOL bKeepHovered) {
  TC_RESOLVE(ptc, );
  ptc->SetSelectedItem(pgnItem, bKeepHovered);
}

CGuiNode *IToolbarControl::GetSelectedItem() {
  TC_RESOLVE(ptc, nullptr);
  return ptc->tc_hgnSelected.Get();
}

CGuiNode *IToolbarControl::GetOpenedItem() {
  TC_RESOLVE(ptc, nullptr);
  return ptc->tc_hgnOpened.Get();
}

IMenuPanel *IToolbarControl::GetSubMenu() {
  TC_RESOLVE(ptc, nullptr);
  return ptc->tc_hmpiSubMenu.Get();
}

// Appends to the caller's array without clearing it and leaves out items that are gone, so
// positions may differ from those in the toolbar's list.
void IToolbarControl::GetItems(CStaticStackArray<CGuiNode *> &apgn) {
  TC_RESOLVE(ptc, );
  for (INDEX i = 0; i < ptc->tc_ahgnItems.Count(); i++) {
    if (CGuiNode *pgn = ptc->tc_ahgnItems[i].Get()) apgn.Push(pgn);
  }
}

IToolbarControl *guiGetActiveToolbar() {
  CToolbarControl2 *ptc = ActiveToolbar().Get();
  // A handle can still lead to a toolbar in the middle of terminating, and such a one is not
  // handed out.
  if (ptc == nullptr || CGuiObject::IsTerminating(ptc)) return nullptr;
  return static_cast<IToolbarControl *>(CGuiObject::GetInterface(ptc));
}

void guiSetMainToolbar(CGuiNode *pgnToolbar) { MainToolbar() = pgnToolbar; }

// The result is a plain node: neither setter nor getter tests that it is a toolbar.
CGuiNode *guiGetMainToolbar() {
  CGuiNode *pgn = MainToolbar().Get();
  return pgn == nullptr || CGuiObject::IsTerminating(pgn) ? nullptr : pgn;
}

IToolbarControl *guiCreateToolbarControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return static_cast<IToolbarControl *>(guiCreateControlOfClass(
      IDENT("Control.Toolbar"), IToolbarControl::mdGetStaticType(), pgnParent, rc, idIdentifier));
}

// Must have run before guiCreateToolbarControl can create the kind by its name; the service start
// sees to that.
void guiRegisterToolbarControlKind() {
  guiRegisterObjectKind(IDENT("Control.Toolbar"), IDENT("Control.Base"), &CreateToolbar, &CreateToolbarInterface,
                        &SetUpToolbar, nullptr, &CreateToolbarCommandHandler);
}
