// The messages a menu panel hears from its entries (selection, choice, a sub-menu asked for) and from the
// sub-menu it opened (its end, its requests to close and to collapse the chain).

#include "gui/panels/MenuPanel.h"

#include "core/base/CodeGuard.h"
#include "core/meta/TypeTable.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanelInternal.h"

namespace {

// Keeps the panel's two records in step with selection messages: the default group sets
// mp_hgnSelected, the opened group sets mp_hgnOpened, and another group changes neither. Selecting
// an entry other than the opened one first closes the sub-menu that is open.
INDEX OnEntrySelected(void *pContext, CGuiObject *pgoSender) {
  CMenuPanel2 *pmp = mnuPanelOfContext(pContext);
  CGuiNode *pgnEntry = mnuNodeOf(pgoSender);
  const IDENT idGroup = mnuGroupArgument();
  if (pmp == nullptr || pgnEntry == nullptr || idGroup.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const Handle<CGuiNode> hgnEntry(pgnEntry);
  if (mnuSubMenuOf(pmp) != nullptr && pmp->mp_hgnOpened.Get() != nullptr && pmp->mp_hgnOpened.Get() != pgnEntry) {
    pmp->CloseSubMenu(TRUE);
  }
  // Closing the sub-menu may have destroyed the entry, so it is read again through the handle.
  pgnEntry = hgnEntry.Get();
  if (pgnEntry == nullptr) return 1;
  // The old entry is deselected before the new one is stored, because OnEntryDeselected accepts
  // just the entry still on record and reports a different one.
  if (idGroup == mnuDefaultGroup()) {
    CGuiNode *pgnOld = pmp->mp_hgnSelected.Get();
    if (pgnOld != nullptr && pgnOld != pgnEntry) mnuDeselectEntry(pgnOld, mnuDefaultGroup());
    pmp->mp_hgnSelected = hgnEntry.Get();
  } else if (idGroup == mnuOpenedGroup()) {
    // One entry at a time may hold the opened group; a second claim is reported and the first
    // stays.
    if (pmp->mp_hgnOpened.Get() != nullptr) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    pmp->mp_hgnOpened = pgnEntry;
  }
  return 1;
}

INDEX OnEntryDeselected(void *pContext, CGuiObject *pgoSender) {
  CMenuPanel2 *pmp = mnuPanelOfContext(pContext);
  CGuiNode *pgnEntry = mnuNodeOf(pgoSender);
  const IDENT idGroup = mnuGroupArgument();
  if (pmp == nullptr || pgnEntry == nullptr || idGroup.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Picks the record that belongs to the group. A group the panel does not track gives null and is
  // accepted without a change.
  Handle<CGuiNode> *phgn = idGroup == mnuDefaultGroup() ? &pmp->mp_hgnSelected
                           : idGroup == mnuOpenedGroup() ? &pmp->mp_hgnOpened
                                                      : nullptr;
  if (phgn == nullptr) return 1;
  if (phgn->Get() != pgnEntry) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  *phgn = nullptr;
  return 1;
}

INDEX OnEntryGoalAchieved(void *pContext, CGuiObject *) {
  CMenuPanel2 *pmp = mnuPanelOfContext(pContext);
  if (pmp == nullptr) return 0;
  pmp->GoalAchieved();
  return 1;
}

// Takes four arguments in this order: filler, anchor box, direction, select-first flag. They are
// checked before the panel is changed.
INDEX OnEntrySpawnSubMenu(void *pContext, CGuiObject *pgoSender) {
  CMenuPanel2 *pmp = mnuPanelOfContext(pContext);
  CGuiNode *pgnEntry = mnuNodeOf(pgoSender);
  if (pmp == nullptr || pgnEntry == nullptr || guiGetCmdArgCount() < 4) {
    guiCmdArgsOK();
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const CMetaPointer mpFiller = guiGetCmdArgMetaPointer(0);
  const CMetaPointer mpBox = guiGetCmdArgMetaPointer(1);
  const INDEX iDirection = guiGetCmdArgINDEX(2);
  const INDEX iSelectFirst = guiGetCmdArgINDEX(3);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Only a filler counts as a filler; anything else opens an unfilled menu.
  CMenuFiller *pmf = nullptr;
  if (mpFiller.IsValid() && mdtIsDerivedFrom(mpFiller.mp_pdtDataType, CMenuFiller::mdGetStaticType())) {
    pmf = static_cast<CMenuFiller *>(mpFiller.mp_pObject);
  }
  // Built just to obtain the metadata type of Box2l; the box argument must carry that same type
  // before it is cast.
  const CMetaPointer mpBoxType("Box2l", nullptr);
  if (!mpBox.IsValid() || mpBox.mp_pdtDataType != mpBoxType.mp_pdtDataType || iDirection < GNS_LEFT ||
      iDirection > GNS_BOTTOM) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Asking again for the sub-menu that is already open succeeds without reopening it.
  if (pmp->mp_hgnOpened.Get() == pgnEntry) return 1;
  // The box is copied by value here, before the steps below close menus and send messages.
  const Box2l boxAnchor = *static_cast<const Box2l *>(mpBox.mp_pObject);
  const Handle<CGuiNode> hgnEntry(pgnEntry);
  if (mnuSubMenuOf(pmp) != nullptr) pmp->CloseSubMenu(TRUE);
  // Comes after the close, when the opened record is free again. The entry joins the opened group
  // before the default selection is cleared, so it stays highlighted throughout.
  if (hgnEntry.Get() != nullptr) mnuSelectEntryIn(hgnEntry.Get(), mnuOpenedGroup());
  pmp->SelectEntry(nullptr);
  pmp->OpenSubMenu(pmf, boxAnchor, GNodeSide(iDirection), iSelectFirst != 0);
  return 1;
}

// The sub-menu ended without being closed by its parent (destroyed from outside): as when the parent closes
// it, the parent forgets it and the entry that opened it (highlighted again), so that this entry or another
// can open one again.
INDEX OnSubMenuTerminate(void *pContext, CGuiObject *) {
  CMenuPanel2 *pmp = mnuPanelOfContext(pContext);
  if (pmp == nullptr) return 1;
  pmp->mp_hmpiSubMenu = nullptr;
  CGuiNode *pgnOpened = pmp->mp_hgnOpened.Get();
  // No selection messages go out for a panel or an entry that is itself being destroyed.
  if (pgnOpened != nullptr && !CGuiObject::IsTerminating(pmp) && !CGuiObject::IsTerminating(pgnOpened)) {
    // Selected again before it leaves the opened group, so the highlight does not lapse in
    // between.
    if (pmp->mp_hgnSelected.Get() != pgnOpened) pmp->SelectEntry(pgnOpened);
    mnuDeselectEntry(pgnOpened, mnuOpenedGroup());
  }
  // Covers the case where the deselection above was skipped. It has to follow that deselection,
  // since OnEntryDeselected compares the entry with this record.
  pmp->mp_hgnOpened = nullptr;
  return 1;
}

// Serves both the destroy and the collapse request. A sender that is not the current sub-menu is
// reported and closes nothing.
INDEX OnSubMenuCloseRequest(void *pContext, CGuiObject *pgoSender) {
  CMenuPanel2 *pmp = mnuPanelOfContext(pContext);
  if (pmp == nullptr || pgoSender == nullptr || mnuSubMenuOf(pmp) != pgoSender) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  pmp->CloseSubMenu(TRUE);
  return 1;
}

// Hands the request to this panel, so a choice made deep in a chain can travel up through the
// parents.
INDEX OnSubMenuColapseHierarchy(void *pContext, CGuiObject *) {
  CMenuPanel2 *pmp = mnuPanelOfContext(pContext);
  if (pmp == nullptr) return 0;
  pmp->ColapseHierarchyFromSubMenu();
  return 1;
}

// Pairs an event of the sub-menu with the parent's handler for it.
struct CSubMenuEvent {
  const char *sme_strEvent;
  FSimpleICE sme_pf;
};
// Subscribing and unsubscribing both walk this table, so a row added here is covered by both.
const CSubMenuEvent SUBMENU_EVENTS[] = {
    {"Event.Terminate", &OnSubMenuTerminate},
    {"Message.DestroyMenuRequest", &OnSubMenuCloseRequest},
    {"Message.ColapseMenuRequest", &OnSubMenuCloseRequest},
    {"Message.ColapseMenuHierarchy", &OnSubMenuColapseHierarchy},
};

} // namespace

// The sub-menu is the sender and the parent the listener; the parent comes back to the handlers as
// their context.
void mnuSubscribeSubMenu(CMenuPanel2 *pmp, CMenuPanel2 *pmpSub) {
  for (const CSubMenuEvent &sme : SUBMENU_EVENTS) {
    guiSubscribeEvent(pmpSub, IDENT(sme.sme_strEvent), pmp, sme.sme_pf, DESC_MENU);
  }
}

// Must be given the same pair of panels as mnuSubscribeSubMenu, as event, listener and function
// together name the subscription.
void mnuUnsubscribeSubMenu(CMenuPanel2 *pmp, CMenuPanel2 *pmpSub) {
  for (const CSubMenuEvent &sme : SUBMENU_EVENTS) {
    guiUnsubscribeEvent(pmpSub, IDENT(sme.sme_strEvent), pmp, sme.sme_pf);
  }
}

// Accepts direct children of the panel. An entry that is null, foreign or already registered is
// reported and left as it was.
void CMenuPanel2::RegisterEntry(CGuiNode *pgnEntry) {
  if (pgnEntry == nullptr || guiGetParent(pgnEntry) != this) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A second registration would subscribe the handlers again. Handles of destroyed entries read as
  // null and match nothing here.
  for (INDEX i = 0; i < mp_ahgnEntries.Count(); i++) {
    if (mp_ahgnEntries[i].Get() == pgnEntry) {
      DBG_CODEGUARD_ONCE();
      return;
    }
  }
  mp_ahgnEntries.Push(Handle<CGuiNode>(pgnEntry));
  guiSubscribeEvent(pgnEntry, IDENT("Message.NodeSelected"), this, &OnEntrySelected, DESC_MENU);
  guiSubscribeEvent(pgnEntry, IDENT("Message.NodeDeselected"), this, &OnEntryDeselected, DESC_MENU);
  guiSubscribeEvent(pgnEntry, IDENT("Message.GoalAchieved"), this, &OnEntryGoalAchieved, DESC_MENU);
  guiSubscribeEvent(pgnEntry, IDENT("Message.SpawnSubMenu"), this, &OnEntrySpawnSubMenu, DESC_MENU);
}
