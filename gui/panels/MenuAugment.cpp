/*
 * Gives a node its pop-up menus and keeps track of the open one. Setup calls fill a list of
 * entries; the node's execute and mouse events search that list and end in SpawnMenu, which closes
 * the previous menu, picks a box and builds the panel from a filler or by asking the node to fill
 * it. The open menu's panel and identifier are cleared by the panel's terminate event, so closing
 * means destroying the panel. An entry has to be added before it can be configured or spawned.
 */
#include "gui/panels/MenuAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/MetaHandle.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMenuAutoSpawnEvent, void, 1, MDO_CREATABLE)
  MD_MEMBER(mase_ulKeyStates, "1")
  MD_MEMBER(mase_met, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuEntry, void, 1, MDO_CREATABLE)
  MD_MEMBER(me_idIdent, "1")
  MD_MEMBER(me_bAutoSpawn, "2").Type("BOOL")
  MD_MEMBER(me_bSpawnAtCursor, "3").Type("BOOL")
  MD_MEMBER(me_bSpawnOnExecute, "4").Type("BOOL")
  MD_MEMBER(me_pmfFiller, "5").Flags(SMF_OWNED)
  MD_MEMBER(me_maseEvents, "6")
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ma_idMenu, "1")
  MD_MEMBER(ma_hmpiMenu, "2")
  MD_MEMBER(ma_cmeMenuEntries, "3").Flags(SMF_OWNED)
MD_END_CLASS();
MD_BEGIN_CLASS(IMenuAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const DESC_MENU_AUGMENT = "Desc.MenuAugment";
// The mouse-button bits of the modifier state: an auto-spawn event names keys only.
constexpr ULONG MODIFIERS_WITHOUT_BUTTONS = 0xF1FFFFFF;

const IDENT &MenuKind() {
  static const IDENT s_id("Augment.Menu");
  return s_id;
}

CMenuAugment *AugmentOf(IMenuAugment *pima) {
  CGuiObject *pgo = pima == nullptr ? nullptr : pima->goi_pgo;
  return guiIsOfClass(pgo, CMenuAugment::mdGetStaticType()) ? static_cast<CMenuAugment *>(pgo) : nullptr;
}

BOOL IsButtonPress(MouseEventType met) {
  return met == MET_LMOUSE_DOWN || met == MET_LMOUSE_DOWN2X || met == MET_RMOUSE_DOWN || met == MET_RMOUSE_DOWN2X ||
         met == MET_MMOUSE_DOWN || met == MET_MMOUSE_DOWN2X;
}

void SendMenuMessage(CGuiNode *pgn, const char *strMessage, IDENT idMenu) {
  if (pgn == nullptr) return;
  guiPushCmdArgs();
  guiAddCmdArgString(idMenu.ConstData());
  guiSendMessage(pgn, IDENT(strMessage));
  guiPopCmdArgs();
}

INDEX OnMenuPanelTerminate(void *pContext, CGuiObject *) {
  CMenuAugment *pma = static_cast<CMenuAugment *>(pContext);
  // The message goes out while ma_idMenu still names the menu, so a handler that asks GetOpenMenu
  // learns which one is ending. Clearing the fields first would hide it.
  const IDENT idMenu = pma->ma_idMenu;
  SendMenuMessage(pma->gna_pgnNode, "Message.MenuTerminated", idMenu);
  pma->ma_hmpiMenu = nullptr;
  pma->ma_idMenu = IDENT();
  return 1;
}

INDEX OnNodeExecuted(void *pContext, CGuiObject *) {
  CMenuAugment *pma = static_cast<CMenuAugment *>(pContext);
  for (CMenuEntry *pme : pma->ma_cmeMenuEntries) {
    if (!pme->me_bSpawnOnExecute) continue;
    pma->SpawnMenu(pme->me_idIdent, nullptr);
    return 1;
  }
  return 0;
}

INDEX OnNodeTerminate(void *pContext, CGuiObject *) {
  static_cast<CMenuAugment *>(pContext)->DestroyOpenMenu();
  return 1;
}

// An entry without events answers to a right press with no keys held. Once it has events only
// those count, and the keys must match exactly: an event for Ctrl (0x80000000) does not fire with
// Ctrl and Shift down (0xA0000000).
BOOL Matches(const CMenuEntry &me, MouseEventType met, ULONG ulKeys) {
  if (me.me_maseEvents.Count() == 0) return met == MET_RMOUSE_DOWN && ulKeys == 0;
  for (INDEX i = 0; i < me.me_maseEvents.Count(); i++) {
    if (me.me_maseEvents[i].mase_met == met && me.me_maseEvents[i].mase_ulKeyStates == ulKeys) return TRUE;
  }
  return FALSE;
}

INDEX OnNodeMouse(void *pContext, CGuiObject *, MouseEventType met, Vector2l &) {
  CMenuAugment *pma = static_cast<CMenuAugment *>(pContext);
  // While a menu is open, its own entry decides first. A button press closes an auto-spawned menu
  // even if the press would match another entry; other mouse events, and presses while a menu
  // without auto-spawn is open, go on to the matching below.
  if (pma->ma_hmpiMenu.Get() != nullptr) {
    CMenuEntry *pmeOpen = pma->FindEntry(pma->ma_idMenu);
    if (pmeOpen == nullptr) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    // A press on the node closes an auto-spawned menu instead of opening it again.
    if (pmeOpen->me_bAutoSpawn && IsButtonPress(met)) {
      pma->DestroyOpenMenu();
      return 1;
    }
  }
  // Clears bits 25 to 27, so a right press with Ctrl held compares as 0x80000000 whatever button
  // bits the state carries.
  const ULONG ulKeys = guiGetModifierState() & MODIFIERS_WITHOUT_BUTTONS;
  for (CMenuEntry *pme : pma->ma_cmeMenuEntries) {
    if (!pme->me_bAutoSpawn || !Matches(*pme, met, ulKeys)) continue;
    pma->SpawnMenu(pme->me_idIdent, nullptr);
    return 1;
  }
  return 0;
}

CGuiObject *CreateMenuAugment() { return memNew<CMenuAugment>(); }
IGuiObject *CreateMenuInterface() { return memNew<IMenuAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartMenuAugment() { guiRegisterMenuAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(MenuAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartMenuAugment, nullptr);

CMenuEntry::CMenuEntry() { me_maseEvents.ssa_ctGrowStep = 1; }
CMenuEntry::~CMenuEntry() { memDeleteObject(me_pmfFiller); }

CMenuAugment::CMenuAugment() { goa_idIdentifier = MenuKind(); }

CMenuAugment::~CMenuAugment() {
  for (CMenuEntry *pme : ma_cmeMenuEntries) memDelete(pme);
  ma_cmeMenuEntries.Clear();
}

// The three subscriptions pass this augment as their context. OnDetachNode has to drop the same
// three with the same callbacks, or the node would go on calling an augment that has left it.
void CMenuAugment::OnAttachNode(CGuiNode *pgn) {
  CGNAugment::OnAttachNode(pgn);
  guiSubscribeEvent(pgn, IDENT("Execute event"), this, &OnNodeExecuted, DESC_MENU_AUGMENT);
  guiSubscribeEvent(pgn, IDENT("Event.Terminate"), this, &OnNodeTerminate, DESC_MENU_AUGMENT);
  guiSubscribeMouse(pgn, IDENT("Event.Mouse"), this, &OnNodeMouse, DESC_MENU_AUGMENT);
}

// The node's events are dropped first, so they cannot open a new menu while the old one closes.
// The base detach comes last because OnMenuPanelTerminate still reaches the node through
// gna_pgnNode.
void CMenuAugment::OnDetachNode(CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Execute event"), this, &OnNodeExecuted);
  guiUnsubscribeEvent(pgn, IDENT("Event.Terminate"), this, &OnNodeTerminate);
  guiUnsubscribeMouse(pgn, IDENT("Event.Mouse"), this, &OnNodeMouse);
  // The panel's subscription names this augment: the menu goes with it.
  DestroyOpenMenu();
  CGNAugment::OnDetachNode(pgn);
}

CMenuEntry *CMenuAugment::FindEntry(IDENT idMenu) {
  for (CMenuEntry *pme : ma_cmeMenuEntries) {
    if (pme->me_idIdent == idMenu) return pme;
  }
  return nullptr;
}

// Leaves the fields to OnMenuPanelTerminate. The terminating check prevents a second destroy when
// a handler of "Message.MenuTerminated" asks to close the menu again, before the fields are
// cleared.
void CMenuAugment::DestroyOpenMenu() {
  IMenuPanel *pimp = ma_hmpiMenu.Get();
  if (pimp == nullptr) return;
  CGuiNode *pgnPanel = pimp->GetNode();
  if (pgnPanel == nullptr || CGuiObject::IsTerminating(pgnPanel)) return;
  guiDestroyObject(pimp);
}

void CMenuAugment::SpawnMenu(IDENT idMenu, const Box2l *pbox) {
  // The open menu is closed before the identifier is checked, so a request for an unknown menu
  // still closes it.
  DestroyOpenMenu();
  CMenuEntry *pme = FindEntry(idMenu);
  CGuiNode *pgn = gna_pgnNode;
  if (pme == nullptr || pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Box2l box;
  if (pbox != nullptr) {
    box = *pbox;
  } else if (pme->me_bSpawnAtCursor) {
    // The cursor gives a box without size: at (300, 200) it is {300, 200, 300, 200}. A box from
    // the caller wins over the entry's setting.
    const Vector2l vMouse = guiGetMousePosition();
    box = Box2l{vMouse.x, vMouse.y, vMouse.x, vMouse.y};
  } else {
    box = guiGetNodeScreenBox(pgn);
  }
  IGuiNode *pinRoot = guiGetNodeInterface(guiGetRootNode());
  const Handle<CMenuAugment> hma(this);
  if (pme->me_pmfFiller != nullptr) {
    IMenuPanel *pimp = guiSpawnMenuPanel(pinRoot, pme->me_pmfFiller, pgn, box, GNS_BOTTOM, FALSE);
    ma_hmpiMenu = pimp;
    ma_idMenu = idMenu;
    if (ma_hmpiMenu.Get() == nullptr) {
      DBG_CODEGUARD_ONCE();
      return;
    }
  } else {
    IMenuPanel *pimp = guiCreateMenuPanel(pinRoot, CGNodeRect(0, 0, 10, 10), pgn, IDENT());
    ma_hmpiMenu = pimp;
    ma_idMenu = idMenu;
    // The node receives the panel first and the identifier second, so one handler can fill several
    // menus. Both fields are set before the send, which lets the handler find the panel through
    // the augment too.
    guiPushCmdArgs();
    guiAddCmdArgHandle(pimp != nullptr ? CMetaHandle(pimp, pimp->mdGetDataType()) : CMetaHandle());
    guiAddCmdArgString(idMenu.ConstData());
    guiSendMessage(pgn, IDENT("Message.FillMenuPanel"));
    guiPopCmdArgs();
    // The node's handlers may have done anything meanwhile, even destroyed the node and this augment.
    if (hma.Get() == nullptr) return;
    // Read again from the handle, because a handler may have destroyed the panel or opened another
    // menu, and the local pointer would then be stale.
    pimp = ma_hmpiMenu.Get();
    if (pimp == nullptr) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    pimp->Popup(box, GNS_BOTTOM);
  }
  IMenuPanel *pimp = ma_hmpiMenu.Get();
  SendMenuMessage(pgn, "Message.MenuSpawned", idMenu);
  // A handler of "Message.MenuSpawned" may have closed this menu or opened another. In the second
  // case the nested SpawnMenu has dealt with its own panel, so the subscription is made only if
  // the handle still holds pimp. hma is tested first because ma_hmpiMenu lies inside the augment.
  if (hma.Get() == nullptr || pimp == nullptr || ma_hmpiMenu.Get() != pimp) return;
  guiSubscribeEvent(pimp->GetNode(), IDENT("Event.Terminate"), this, &OnMenuPanelTerminate, DESC_MENU_AUGMENT);
}

#define MA_RESOLVE(pma, result)                                                                                \
  CMenuAugment *pma = AugmentOf(this);                                                                         \
  if (pma == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }
#define MA_ENTRY(pma, pme, idMenu)                                                                             \
  CMenuEntry *pme = pma->FindEntry(idMenu);                                                                    \
  if (pme == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return;                                                                                                    \
  }

// A new entry opens only through SpawnMenu until a trigger is enabled. An identifier added twice
// gets a second entry, but FindEntry stops at the first, so later settings go there.
void IMenuAugment::AddMenuEntry(IDENT idMenu) {
  MA_RESOLVE(pma, );
  CMenuEntry *pme = memNew<CMenuEntry>();
  pme->me_idIdent = idMenu;
  pma->ma_cmeMenuEntries.Add(pme);
}

void IMenuAugment::SetMenuFiller(const CMenuFiller *pmf, IDENT idMenu) {
  MA_RESOLVE(pma, );
  MA_ENTRY(pma, pme, idMenu);
  // The clone is made before the old filler is deleted, so a caller may pass the filler the entry
  // already holds.
  CMenuFiller *pmfOld = pme->me_pmfFiller;
  pme->me_pmfFiller = pmf == nullptr ? nullptr : pmf->Clone();
  memDeleteObject(pmfOld);
}

void IMenuAugment::EnableAutoSpawn(IDENT idMenu) {
  MA_RESOLVE(pma, );
  MA_ENTRY(pma, pme, idMenu);
  pme->me_bAutoSpawn = TRUE;
}

void IMenuAugment::EnableSpawnOnExecute(IDENT idMenu) {
  MA_RESOLVE(pma, );
  MA_ENTRY(pma, pme, idMenu);
  pme->me_bSpawnOnExecute = TRUE;
}

void IMenuAugment::DisableSpawnAtCursor(IDENT idMenu) {
  MA_RESOLVE(pma, );
  MA_ENTRY(pma, pme, idMenu);
  pme->me_bSpawnAtCursor = FALSE;
}

// Takes effect only together with EnableAutoSpawn. The first event replaces the built-in plain
// right press, so add that one too if it should stay. Button bits in ulKeyStates would never
// match, because OnNodeMouse masks them out.
void IMenuAugment::AddAutoSpawnEvent(ULONG ulKeyStates, MouseEventType met, IDENT idMenu) {
  MA_RESOLVE(pma, );
  MA_ENTRY(pma, pme, idMenu);
  CMenuAutoSpawnEvent mase;
  mase.mase_ulKeyStates = ulKeyStates;
  mase.mase_met = met;
  pme->me_maseEvents.Push(mase);
}

void IMenuAugment::SpawnMenu(IDENT idMenu, const Box2l *pbox) {
  MA_RESOLVE(pma, );
  pma->SpawnMenu(idMenu, pbox);
}

void IMenuAugment::TerminateMenu() {
  MA_RESOLVE(pma, );
  if (pma->ma_hmpiMenu.Get() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pma->DestroyOpenMenu();
}

IMenuPanel *IMenuAugment::GetMenuPanel() {
  MA_RESOLVE(pma, nullptr);
  return pma->ma_hmpiMenu.Get();
}

IDENT IMenuAugment::GetOpenMenu() {
  MA_RESOLVE(pma, IDENT());
  return pma->ma_idMenu;
}

IMenuAugment *guiFindMenuAugment(CGuiNode *pgn) {
  return static_cast<IMenuAugment *>(guiFindAugmentOfKind(pgn, MenuKind(), IMenuAugment::mdGetStaticType()));
}

// The kind is registered on demand, so attaching does not depend on the service having started.
// The entry is added before guiCompleteObject, so the augment is completed with its first menu in
// place.
IMenuAugment *guiAttachMenuAugment(CGuiNode *pgn, IDENT idMenu) {
  guiRegisterMenuAugmentKind();
  IMenuAugment *pima =
      static_cast<IMenuAugment *>(guiCreateAugmentOfKind(pgn, MenuKind(), IMenuAugment::mdGetStaticType()));
  if (pima == nullptr) return nullptr;
  if (!idMenu.IsEmpty()) pima->AddMenuEntry(idMenu);
  guiCompleteObject(pima);
  return pima;
}

void guiRegisterMenuAugmentKind() {
  if (guiFindObjectKind(MenuKind()) != nullptr) return;
  guiRegisterObjectKind(MenuKind(), IDENT("Augment.Base"), &CreateMenuAugment, &CreateMenuInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
