// How nodes become cargo of a carrier and leave it again, how the carrier follows its cargo's events, and how
// the active tab of each deck and the active cargo node follow each other.

#include "gui/panels/CarrierPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Time.h"
#include "core/base/Timer.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/TabItemControl.h"
#include "gui/augments/ActionStockAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ExtenderNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ScheduledActions.h"
#include "gui/panels/ActionStockMenuFiller.h"
#include "gui/panels/CarrierPanelInternal.h"
#include "gui/panels/MenuAugment.h"

#include <cstdio>

namespace {

// Every subscription in these functions passes the carrier itself as context, which is what makes
// the cast valid.
CCarrierPanel *CarrierOfContext(void *pContext) { return static_cast<CCarrierPanel *>(pContext); }

CGuiNode *NodeOfSender(CGuiObject *pgoSender) {
  return guiIsOfClass(pgoSender, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgoSender) : nullptr;
}

struct CCargoEvent {
  const char *ce_strEvent;
  FSimpleICE ce_pf;
};
// AddCargo subscribes from this table and RemoveCargo unsubscribes from it, so an entry added here
// is covered on both sides.
const CCargoEvent CARGO_EVENTS[] = {
    {"Event.Activate", &CCarrierPanel::OnCargoActivated},
    {"Message.ActivationAttempt", &CCarrierPanel::OnCargoActivationAttempt},
    {"Message.PleaseShowNode", &CCarrierPanel::OnCargoPleaseShow},
    {"Event.Deactivate", &CCarrierPanel::OnCargoDeactivated},
    {"Event.Terminate", &CCarrierPanel::OnCargoTerminated},
    {"Event.Show", &CCarrierPanel::OnCargoShown},
    {"Event.Hide", &CCarrierPanel::OnCargoHidden},
    {"Event.Resized", &CCarrierPanel::OnCargoResized},
    {"Message.CaptionChanged", &CCarrierPanel::OnCargoCaptionChanged},
};

// The displayed caption of the node's caption augment, else what the GUI calls the node.
CString CargoCaption(CGuiNode *pgn) {
  ICaptionAugment *pica = ICaptionAugment::Find(pgn);
  return pica != nullptr ? pica->GetCaption() : guiGetNodeCaption(pgn);
}

BOOL HasActivation(CGuiNode *pgn) { return pgn != nullptr && IActivationAugment::Find(pgn) != nullptr; }

// Does nothing for a null node or one without an activation augment.
void Activate(CGuiNode *pgn) {
  IActivationAugment *piaa = pgn == nullptr ? nullptr : IActivationAugment::Find(pgn);
  if (piaa != nullptr) piaa->Activate(IDENT());
}

CGuiNode *TabControlNode(const CCarrierCargoDeck *pccd) {
  return pccd->ccd_ptciHolder == nullptr ? nullptr : pccd->ccd_ptciHolder->GetNode();
}

// Callers change a cargo's flag first and count afterwards: 1 after showing means the deck has
// just become visible, 0 after hiding means it has nothing left to show.
INDEX CountVisible(const CCarrierCargoDeck *pccd) {
  INDEX ct = 0;
  for (const CCarrierPanelCargo *pcpc : pccd->ccd_ccpcCargo) ct += pcpc->cpc_bVisible ? 1 : 0;
  return ct;
}

BOOL AnyVisibleCargo(const CCarrierPanel *pcp) {
  for (const CCarrierCargoDeck *pccd : pcp->cp_ccpcdDecks) {
    if (CountVisible(pccd) > 0) return TRUE;
  }
  return FALSE;
}

void ShowIfHidden(CGuiNode *pgn) {
  if (pgn != nullptr && guiIsNodeHidden(pgn)) guiShowNode(pgn);
}
void HideIfShown(CGuiNode *pgn) {
  if (pgn != nullptr && !guiIsNodeHidden(pgn)) guiHideNode(pgn);
}

// Scheduled and not run at once, because the callers are still in the middle of changing decks and
// tabs.
void ScheduleSweep(CCarrierPanel *pcp) { guiScheduleMessage(pcp, cpActivateAnyCargoMessage(), nullptr, SAO_AFTER); }

// "Ident.CarrierCargoDeck - [XXXXXXXX]" from the low 32 bits of the clock. Two decks made within one tick
// would share the key of their stored records, so a taken value is stepped past.
IDENT MakeDeckIdent(const CCarrierPanel *pcp) {
  ULONG ulStamp = ULONG(timGetTime().value & 0xFFFFFFFF);
  // One try more than there are decks: with two decks at most two values are taken, so the third
  // try at the latest finds a free one.
  for (INDEX iTry = 0; iTry <= pcp->cp_ccpcdDecks.Count(); iTry++, ulStamp++) {
    char achHex[16];
    // Padded to eight digits, so 0x1A2B becomes 00001A2B.
    std::snprintf(achHex, sizeof(achHex), "%08X", unsigned(ulStamp));
    const IDENT id(strPrintF("%1 - [%2]", "Ident.CarrierCargoDeck", achHex).ConstData());
    BOOL bTaken = FALSE;
    for (const CCarrierCargoDeck *pccd : pcp->cp_ccpcdDecks) bTaken = bTaken || pccd->ccd_idIdentifier == id;
    if (!bTaken) return id;
  }
  return IDENT();
}

// Sends the message with the two meta-pointer arguments pushed for the call.
void SendWithArgs(CGuiNode *pgn, const char *strMessage, const CMetaPointer &mp0, const CMetaPointer &mp1) {
  // The push and the pop must stay paired, so that the sender's own arguments are in place again
  // after the message.
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(mp0);
  guiAddCmdArgMetaPointer(mp1);
  guiSendMessage(pgn, IDENT(strMessage));
  guiPopCmdArgs();
}

// Whether the node is the carrier or lies above it: such a node cannot become its cargo.
BOOL IsCarrierOrAncestor(CGuiNode *pgn, CGuiNode *pgnCarrier) {
  // The walk begins at the carrier itself, so the carrier given as its own cargo is caught as
  // well.
  for (CGuiNode *pgnUp = pgnCarrier; pgnUp != nullptr; pgnUp = guiGetParent(pgnUp)) {
    if (pgnUp == pgn) return TRUE;
  }
  return FALSE;
}

// The carrier that holds the node as cargo (its page's tab control's parent), or null.
CCarrierPanel *CarrierHoldingNode(CGuiNode *pgn) {
  CGuiNode *pgnPage = guiGetParent(pgn);
  CGuiNode *pgnTabs = pgnPage == nullptr ? nullptr : guiGetParent(pgnPage);
  CCarrierPanel *pcp = pgnTabs == nullptr ? nullptr : guiGetCarrierPanelObject(guiGetParent(pgnTabs));
  // The right nesting alone does not prove that the node is cargo; the carrier must also have a
  // record of it.
  return pcp != nullptr && pcp->FindCargo(pgn) != nullptr ? pcp : nullptr;
}

void SetActivePage(CCarrierPanel *pcp, CCarrierCargoDeck *pccd, CCarrierPanelCargo *pcpc, BOOL bModifying) {
  // While the flag is TRUE, OnDeckTabChanged ignores the tab change and activates nothing. The old
  // value is put back instead of FALSE, so a call nested in a guarded section does not end the
  // guard.
  const BOOL bOld = pcp->cp_bModifying;
  pcp->cp_bModifying = bModifying;
  pccd->ccd_ptciHolder->SetActiveTab(pcpc->cpc_phciHolder);
  pcp->cp_bModifying = bOld;
}

// Brings the cargo's tab forward, showing the cargo first when it is hidden; bActivate lets the tab change
// activate the node.
INDEX BringCargoForward(CCarrierPanel *pcp, CGuiNode *pgn, BOOL bActivate) {
  if (pcp->FindCargo(pgn) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // For a carried node this leads through OnCargoShown to ShowCargo, which normally sets the
  // record visible.
  if (!pcp->FindCargo(pgn)->cpc_bVisible && guiIsNodeHidden(pgn)) guiShowNode(pgn);
  // Showing the node runs its "Event.Show", which may have taken it out of the carrier.
  CCarrierCargoDeck *pccd = pcp->FindDeckOfNode(pgn);
  CCarrierPanelCargo *pcpc = pcp->FindCargo(pgn);
  if (pcpc == nullptr) return FALSE;
  // Covers a record still marked hidden although the node itself was not, or whose show event did
  // not update it.
  if (!pcpc->cpc_bVisible) pcp->ShowCargo(pgn, TRUE);
  // With bActivate the current flag stays in force, so a guard set further out still holds the
  // activation back. Without it the guard is always on.
  SetActivePage(pcp, pccd, pcpc, bActivate ? pcp->cp_bModifying : TRUE);
  return TRUE;
}

} // namespace

// ---- Adding and removing ----

CCarrierCargoDeck *CCarrierPanel::AddCargo(CGuiNode *pgn, CCarrierCargoDeck *pccd, GNodeOrder gnoDeck,
                                           CGuiNode *pgnNeighbour, GNodeOrder gnoNode) {
  if (pgn == nullptr || guiIsTerminated(pgn)) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Carrying a node twice, or the carrier inside itself, would leave two records or a cycle in the tree.
  if (IsCarrierOrAncestor(pgn, this) || CarrierHoldingNode(pgn) != nullptr || FindCargo(pgn) != nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // A given deck is joined only with GNO_EXACT. Any other order opens a new deck beside it, and
  // without a deck a new one is opened whatever the order.
  const BOOL bNewDeck = pccd == nullptr || gnoDeck != GNO_EXACT;
  INDEX iDeck = -1;
  if (!bNewDeck) {
    iDeck = GetDeckIndex(pccd);
    if (iDeck < 0) {
      DBG_CODEGUARD_ONCE();
      return nullptr;
    }
  } else {
    const INDEX iGiven = GetDeckIndex(pccd);
    // Made before the deck record, so a failure here leaves nothing to undo.
    ITabControl *ptc = guiCreateTabControl(this, gnrFull(), IDENT(), FALSE);
    if (ptc == nullptr) {
      DBG_CODEGUARD_ONCE();
      return nullptr;
    }
    pccd = memNew<CCarrierCargoDeck>();
    pccd->ccd_fSizeWeight = 1.0f;
    pccd->ccd_idIdentifier = MakeDeckIdent(this);
    pccd->ccp_pcpiOwner = guiGetCarrierPanel(this);
    pccd->ccd_ptciHolder = ptc;
    if (cp_bBarMode) ptc->HideTabBar();
    guiSubscribeEvent(ptc->GetNode(), IDENT("Event.ActiveTabChanged"), this, &OnDeckTabChanged, CARRIER_DESC);
    // No deck was given, or it does not belong to this carrier: the new deck goes to the end.
    if (iGiven < 0) {
      iDeck = cp_ccpcdDecks.Count();
      cp_ccpcdDecks.Add(pccd);
    } else {
      // Beside deck 1, GNO_NEXT inserts at 2, and any other order inserts at 1 and pushes the
      // given deck back.
      iDeck = iGiven + (gnoDeck == GNO_NEXT ? 1 : 0);
      cp_ccpcdDecks.Insert(iDeck, pccd);
    }
  }
  ITabControl *ptc = pccd->ccd_ptciHolder;

  IGuiNode *pgniNeighbourPage = nullptr;
  INDEX iNeighbour = -1;
  if (pgnNeighbour != nullptr) {
    // A neighbour that is not in this deck leaves iNeighbour at -1, and the cargo's record is then
    // added at the end.
    for (INDEX i = 0; i < pccd->ccd_ccpcCargo.Count(); i++) {
      if (pccd->ccd_ccpcCargo[i]->cpc_hgnNode.Get() != pgnNeighbour) continue;
      iNeighbour = i;
      pgniNeighbourPage = pccd->ccd_ccpcCargo[i]->cpc_phciHolder;
      break;
    }
  }

  IGuiNode *pgniPage = ptc->InsertTab(CargoCaption(pgn), IDENT("Control.Holder"), IDENT(), 100, FALSE,
                                      pgniNeighbourPage, gnoNode);
  if (!guiIsOfClass(pgniPage, IHolderControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    // Undoes what was built so far: the page of the wrong kind, and the deck if this call made it.
    if (pgniPage != nullptr) ptc->RemoveTab(pgniPage, FALSE);
    if (bNewDeck) DropDeck(iDeck);
    return nullptr;
  }
  IHolderControl *pihc = static_cast<IHolderControl *>(pgniPage);

  ITabItemControl *piti = ptc->GetTabItem(pihc);
  CGuiNode *pgnItem = piti == nullptr ? nullptr : piti->GetNode();
  if (pgnItem != nullptr) {
    guiSubscribeMouse(pgnItem, IDENT("Event.Mouse"), this, &OnTabItemMouse, CARRIER_DESC);
    // The tab offers a context menu only for a node that has an action stock to fill it from.
    if (guiFindActionStockAugment(pgn) != nullptr) {
      const IDENT idMenu("Menu.Default");
      IMenuAugment *pima = guiFindMenuAugment(pgnItem);
      if (pima == nullptr) pima = guiAttachMenuAugment(pgnItem, idMenu);
      if (pima != nullptr) {
        pima->EnableAutoSpawn(idMenu);
        pima->AddAutoSpawnEvent(0, MET_RMOUSE_DOWN, idMenu);
        // The second press of a quick double click is an event of its own and opens the menu as
        // well.
        pima->AddAutoSpawnEvent(0, MET_RMOUSE_DOWN2X, idMenu);
        const CActionStockMenuFiller asmf(pgn);
        pima->SetMenuFiller(&asmf, idMenu);
      }
    }
  }

  if (guiIsNodeActive(pgn, IDENT())) {
    // The node is active already, so its tab is brought forward under the guard and
    // OnDeckTabChanged does not try to activate it.
    const BOOL bOld = cp_bModifying;
    cp_bModifying = TRUE;
    ptc->SetActiveTab(pihc);
    cp_bModifying = bOld;
  }

  CCarrierPanelCargo *pcpc = memNew<CCarrierPanelCargo>();
  pcpc->cpc_bVisible = TRUE;
  pcpc->cpc_hgnNode = pgn;
  // Parent and rectangle have to be read before guiSetParent below changes them, because
  // RemoveCargo uses them to put the node back.
  pcpc->cpc_hgnParent = guiGetParent(pgn);
  pcpc->cpc_phciHolder = pihc;
  pcpc->cpc_rcOldPlacement = guiGetRelativeRect(pgn);
  if (iNeighbour < 0) {
    pccd->ccd_ccpcCargo.Add(pcpc);
  } else {
    // The same neighbour and order were given to InsertTab, which keeps the records in step with
    // the tabs: next to record 2, GNO_NEXT inserts at 3, otherwise at 2.
    pccd->ccd_ccpcCargo.Insert(iNeighbour + (gnoNode == GNO_NEXT ? 1 : 0), pcpc);
  }

  guiSetParent(pgn, pihc->GetNode());
  guiSetRelativeRect(pgn, gnrFull());

  // Subscribed after the node was moved into its page, so the events of that move do not reach the
  // handlers.
  for (const CCargoEvent &ce : CARGO_EVENTS) guiSubscribeEvent(pgn, IDENT(ce.ce_strEvent), this, ce.ce_pf, CARRIER_DESC);

  if (bNewDeck) {
    Reweight(iDeck, FALSE);
    UpdateLayout();
  } else if (CountVisible(pccd) == 1) {
    // The new record counts as visible, so a count of 1 means that the deck had no visible cargo
    // before and its tab control may be hidden.
    ShowIfHidden(TabControlNode(pccd));
    UpdateLayout();
  }

  IGuiObject *picp = CGuiObject::GetInterface(this);
  // The message carries the node and the carrier's interface; a carrier without an interface sends
  // an empty pointer in its place.
  SendWithArgs(pgn, "Message.NodeAddedToCarrier", guiGetMetaPointer(pgn),
               picp == nullptr ? CMetaPointer() : CMetaPointer(picp->mdGetDataType(), picp));
  ScheduleSweep(this);

  ShowIfHidden(this);
  // Cargo is entered as visible, so a hidden node is corrected here, which may hide the carrier
  // again. The second test is needed because a receiver of the message may have taken the node
  // out.
  if (guiIsNodeHidden(pgn) && FindCargo(pgn) != nullptr) HideCargo(pgn, TRUE);
  return pccd;
}

void CCarrierPanel::RemoveCargo(CGuiNode *pgn, BOOL bCleanup) {
  INDEX iCargo = -1;
  CCarrierCargoDeck *pccd = FindDeckOfNode(pgn, &iCargo);
  if (pccd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Done first, so that moving the node back does not call the cargo handlers for a record about
  // to go.
  for (const CCargoEvent &ce : CARGO_EVENTS) guiUnsubscribeEvent(pgn, IDENT(ce.ce_strEvent), this, ce.ce_pf);

  CCarrierPanelCargo *pcpc = pccd->ccd_ccpcCargo[iCargo];
  CGuiNode *pgnParent = pcpc->cpc_hgnParent.Get();
  // When the former parent is gone, the node is left without a parent.
  guiSetParent(pgn, pgnParent != nullptr && !guiIsTerminated(pgnParent) ? pgnParent : nullptr);
  guiSetRelativeRect(pgn, pcpc->cpc_rcOldPlacement);

  // The node has left the page by now, so removing the tab does not take the node with it.
  DropCargoRecord(pccd, iCargo);

  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(guiGetMetaPointer(pgn));
  guiAddCmdArgMetaPointer(guiGetMetaPointer(this));
  // Sent after the record is gone, so a receiver no longer finds the node as cargo. The carrier
  // augment answers it by forgetting the panel.
  guiSendMessage(pgn, IDENT("Message.NodeRemovedFromCarrier"));
  guiPopCmdArgs();
  ScheduleSweep(this);
  // The activation order holds plain nodes, so one that has left must not stay in it for the next
  // sweep.
  if (cp_cgnLastActive.GetIndex(pgn) >= 0) cp_cgnLastActive.RemoveOrdered(pgn);

  if (!bCleanup) return;
  // Without bCleanup an empty carrier stays. With it the carrier is destroyed here, so nothing may
  // use it after this step.
  if (cp_ccpcdDecks.Count() == 0) {
    guiDestroyNode(this);
  } else if (!AnyVisibleCargo(this)) {
    HideIfShown(this);
  }
}

void CCarrierPanel::DropCargoRecord(CCarrierCargoDeck *pccd, INDEX iCargo) {
  if (pccd == nullptr || iCargo < 0 || iCargo >= pccd->ccd_ccpcCargo.Count()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCarrierPanelCargo *pcpc = pccd->ccd_ccpcCargo[iCargo];
  // Taken out of the list before its tab is removed, so a tab change raised by the removal does
  // not find a record about to be deleted.
  pccd->ccd_ccpcCargo.Delete(iCargo);
  if (pccd->ccd_ptciHolder != nullptr && pcpc->cpc_phciHolder != nullptr) {
    pccd->ccd_ptciHolder->RemoveTab(pcpc->cpc_phciHolder, FALSE);
  }
  memDelete(pcpc);
  // Dropping the last cargo deletes the deck too, so pccd must not be used after this call. A deck
  // that keeps hidden cargo only stays in the list with its tab control hidden.
  if (pccd->ccd_ccpcCargo.Count() == 0) {
    DropDeck(GetDeckIndex(pccd));
  } else if (CountVisible(pccd) == 0 && !guiIsNodeHidden(TabControlNode(pccd))) {
    guiHideNode(TabControlNode(pccd));
    UpdateLayout();
  }
}

void CCarrierPanel::DropDeck(INDEX iDeck) {
  if (iDeck < 0 || iDeck >= cp_ccpcdDecks.Count()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Done while the deck is still in the list, because the index refers to it there.
  Reweight(iDeck, TRUE);
  CCarrierCargoDeck *pccd = cp_ccpcdDecks[iDeck];
  CGuiNode *pgnTabs = TabControlNode(pccd);
  // The tab control may be on its way out already, for instance together with the carrier, and is
  // not destroyed twice.
  if (pgnTabs != nullptr && !guiIsTerminated(pgnTabs)) guiDestroyNode(pgnTabs);
  pccd->ccd_ptciHolder = nullptr;
  cp_ccpcdDecks.Delete(iDeck);
  memDelete(pccd);
  UpdateLayout();
}

// ---- Showing and hiding ----

void CCarrierPanel::ShowCargo(CGuiNode *pgn, BOOL bShowCarrier) {
  CCarrierCargoDeck *pccd = FindDeckOfNode(pgn);
  CCarrierPanelCargo *pcpc = FindCargo(pgn);
  // Showing cargo that is visible already is reported, so callers such as OnCargoShown test the
  // flag first.
  if (pcpc == nullptr || pcpc->cpc_bVisible) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pcpc->cpc_bVisible = TRUE;
  // The first visible cargo of a deck brings back its tab control, and the layout has to make room
  // for it again.
  if (CountVisible(pccd) == 1) {
    ShowIfHidden(TabControlNode(pccd));
    UpdateLayout();
  }
  pccd->ccd_ptciHolder->ShowTab(pcpc->cpc_phciHolder, FALSE);
  ScheduleSweep(this);
  if (bShowCarrier) ShowIfHidden(this);
}

void CCarrierPanel::HideCargo(CGuiNode *pgn, BOOL bCleanup) {
  CCarrierCargoDeck *pccd = FindDeckOfNode(pgn);
  CCarrierPanelCargo *pcpc = FindCargo(pgn);
  if (pcpc == nullptr || !pcpc->cpc_bVisible) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pcpc->cpc_bVisible = FALSE;
  // With its last visible cargo gone, the whole tab control is hidden, so the other decks can take
  // its room.
  if (CountVisible(pccd) == 0) {
    HideIfShown(TabControlNode(pccd));
    UpdateLayout();
  }
  pccd->ccd_ptciHolder->HideTab(pcpc->cpc_phciHolder, FALSE);
  // The hidden tab may have been the active one; the sweep then finds another for the deck.
  ScheduleSweep(this);
  if (!bCleanup) return;
  // The same cleanup as in RemoveCargo. The record stays here, so usually the carrier is just
  // hidden and comes back through ShowCargo.
  if (cp_ccpcdDecks.Count() == 0) {
    guiDestroyNode(this);
  } else if (!AnyVisibleCargo(this)) {
    HideIfShown(this);
  }
}

// ---- Cargo events ----

INDEX CCarrierPanel::OnCargoActivated(void *pContext, CGuiObject *pgoSender) {
  CCarrierPanel *pcp = CarrierOfContext(pContext);
  CGuiNode *pgn = NodeOfSender(pgoSender);
  if (pgn == nullptr) return FALSE;
  pcp->SetTitle(CargoCaption(pgn));
  // Removed and added again, so a node is listed once and the newest is last: with a, b, c listed,
  // activating a gives b, c, a.
  if (pcp->cp_cgnLastActive.GetIndex(pgn) >= 0) pcp->cp_cgnLastActive.RemoveOrdered(pgn);
  pcp->cp_cgnLastActive.Add(pgn);
  return TRUE;
}

INDEX CCarrierPanel::OnCargoActivationAttempt(void *pContext, CGuiObject *pgoSender) {
  // The result tells the sender whether the node could be brought forward.
  return BringCargoForward(CarrierOfContext(pContext), NodeOfSender(pgoSender), TRUE);
}

INDEX CCarrierPanel::OnCargoPleaseShow(void *pContext, CGuiObject *pgoSender) {
  // Brings the tab forward without activating the node.
  BringCargoForward(CarrierOfContext(pContext), NodeOfSender(pgoSender), FALSE);
  return TRUE;
}

INDEX CCarrierPanel::OnCargoDeactivated(void *, CGuiObject *) { return FALSE; }

INDEX CCarrierPanel::OnCargoTerminated(void *pContext, CGuiObject *pgoSender) {
  CCarrierPanel *pcp = CarrierOfContext(pContext);
  CGuiNode *pgn = NodeOfSender(pgoSender);
  // The cleanup flag lets the carrier go along with its last cargo.
  if (pcp->FindCargo(pgn) != nullptr) pcp->RemoveCargo(pgn, TRUE);
  return TRUE;
}

INDEX CCarrierPanel::OnCargoShown(void *pContext, CGuiObject *pgoSender) {
  CCarrierPanel *pcp = CarrierOfContext(pContext);
  CGuiNode *pgn = NodeOfSender(pgoSender);
  CCarrierPanelCargo *pcpc = pcp->FindCargo(pgn);
  // The flag test also ends the circle when the show event comes from a call that has updated the
  // record already.
  if (pcpc != nullptr && !pcpc->cpc_bVisible) pcp->ShowCargo(pgn, TRUE);
  return TRUE;
}

INDEX CCarrierPanel::OnCargoHidden(void *pContext, CGuiObject *pgoSender) {
  CCarrierPanel *pcp = CarrierOfContext(pContext);
  CGuiNode *pgn = NodeOfSender(pgoSender);
  CCarrierPanelCargo *pcpc = pcp->FindCargo(pgn);
  if (pcpc != nullptr && pcpc->cpc_bVisible) pcp->HideCargo(pgn, TRUE);
  return TRUE;
}

INDEX CCarrierPanel::OnCargoResized(void *pContext, CGuiObject *pgoSender) {
  CCarrierPanel *pcp = CarrierOfContext(pContext);
  CCarrierPanelCargo *pcpc = pcp->FindCargo(NodeOfSender(pgoSender));
  if (pcpc == nullptr) return FALSE;
  const Box2l box = guiGetAbsoluteBox(pcp);
  // The size kept is that of the whole carrier, not of the cargo node that was resized.
  pcpc->cpc_vSize = Vector2l{box.GetWidth(), box.GetHeight()};
  return TRUE;
}

INDEX CCarrierPanel::OnCargoCaptionChanged(void *pContext, CGuiObject *pgoSender) {
  CCarrierPanel *pcp = CarrierOfContext(pContext);
  CGuiNode *pgn = NodeOfSender(pgoSender);
  ICaptionAugment *pica = pgn == nullptr ? nullptr : ICaptionAugment::Find(pgn);
  CCarrierCargoDeck *pccd = pcp->FindDeckOfNode(pgn);
  CCarrierPanelCargo *pcpc = pcp->FindCargo(pgn);
  // A found record implies a found deck, so pccd needs no test of its own. A node without a
  // caption augment keeps the caption its tab got in AddCargo.
  if (pica == nullptr || pcpc == nullptr) return FALSE;
  pccd->ccd_ptciHolder->SetTabCaption(pica->GetCaption(), pcpc->cpc_phciHolder);
  return TRUE;
}

// ---- Tabs ----

INDEX CCarrierPanel::OnDeckTabChanged(void *pContext, CGuiObject *pgoSender) {
  CCarrierPanel *pcp = CarrierOfContext(pContext);
  // The change was made by the carrier itself under the guard, so it must not move the activation.
  if (pcp->cp_bModifying) return TRUE;
  if (!guiIsOfClass(pgoSender, CTabControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  for (CCarrierCargoDeck *pccd : pcp->cp_ccpcdDecks) {
    if (TabControlNode(pccd) != pgoSender) continue;
    IGuiNode *pgniPage = pccd->ccd_ptciHolder->GetActivePage();
    if (pgniPage == nullptr) return FALSE;
    for (CCarrierPanelCargo *pcpc : pccd->ccd_ccpcCargo) {
      if (pcpc->cpc_phciHolder != pgniPage) continue;
      CGuiNode *pgn = pcpc->cpc_hgnNode.Get();
      // An active node is left alone. Otherwise activating a node, which brings its tab forward,
      // could come back here and activate it again.
      if (HasActivation(pgn) && !guiIsNodeActive(pgn, IDENT())) Activate(pgn);
      return TRUE;
    }
    return FALSE;
  }
  return FALSE;
}

INDEX CCarrierPanel::OnTabItemMouse(void *pContext, CGuiObject *pgoSender, MouseEventType met, Vector2l &) {
  if (met != MET_LMOUSE_DOWN && met != MET_RMOUSE_DOWN) return FALSE;
  CCarrierPanel *pcp = CarrierOfContext(pContext);
  IGuiObject *pgoiItem = CGuiObject::GetInterface(pgoSender);
  if (!guiIsOfClass(pgoiItem, ITabItemControl::mdGetStaticType())) return FALSE;
  ITabItemControl *piti = static_cast<ITabItemControl *>(pgoiItem);
  CGuiNode *pgn = nullptr;
  for (CCarrierCargoDeck *pccd : pcp->cp_ccpcdDecks) {
    // The item belongs to the tab control of one deck; the others give null and the search goes
    // on.
    IGuiNode *pgniPage = pccd->ccd_ptciHolder->GetPageOfTabItem(piti);
    if (pgniPage == nullptr) continue;
    for (CCarrierPanelCargo *pcpc : pccd->ccd_ccpcCargo) {
      if (pcpc->cpc_phciHolder == pgniPage) pgn = pcpc->cpc_hgnNode.Get();
    }
    break;
  }
  if (pgn == nullptr) return FALSE;
  // A right press makes the node active but starts no drag.
  if (met == MET_RMOUSE_DOWN) {
    Activate(pgn);
    return TRUE;
  }
  // Only the carrier augment drags a cargo node out; without one the press is the tab's own.
  const CDecoratorHooks &dh = guiGetDecoratorHooks();
  // The hook is null while the carrier augment's service is not running. TRUE means that a drag
  // has begun and the press is used up.
  return dh.dh_pfBeginCarrierDrag != nullptr && dh.dh_pfBeginCarrierDrag(pgn);
}

// ---- The activation sweep ----

void CCarrierPanel::ActivateAnyCargo() {
  // Works in three passes: note the decks that have an active page, bring the last active cargo
  // forward in the others, then fill what is left. At most one node is to be activated, and only
  // while the carrier is active; bFound records that this is settled.
  const INDEX ctDecks = cp_ccpcdDecks.Count();
  CStaticStackArray<BOOL> abHandled;
  for (INDEX i = 0; i < ctDecks; i++) abHandled.Push(FALSE);
  BOOL bFound = FALSE;
  const BOOL bCarrierActive = guiIsNodeActive(this, IDENT());

  for (INDEX i = 0; i < ctDecks; i++) {
    IGuiNode *pgniPage = cp_ccpcdDecks[i]->ccd_ptciHolder->GetActivePage();
    if (pgniPage == nullptr) continue;
    abHandled[i] = TRUE;
    for (CCarrierPanelCargo *pcpc : cp_ccpcdDecks[i]->ccd_ccpcCargo) {
      // An active node on a front page settles the activation, so the later passes change tabs
      // quietly.
      if (pcpc->cpc_phciHolder == pgniPage && guiIsNodeActive(pcpc->cpc_hgnNode.Get(), IDENT())) bFound = TRUE;
    }
  }

  // A copy: bringing a tab forward may change the activation order.
  CStaticStackArray<CGuiNode *> apgnLast;
  for (CGuiNode *pgn : cp_cgnLastActive) apgnLast.Push(pgn);
  // Runs from the newest to the oldest, so a deck gets the cargo that was active last in it.
  for (INDEX k = apgnLast.Count() - 1; k >= 0; k--) {
    CGuiNode *pgn = apgnLast[k];
    CCarrierCargoDeck *pccd = FindDeckOfNode(pgn);
    const INDEX iDeck = GetDeckIndex(pccd);
    // Skips nodes no longer carried, decks added since the start and decks that have their page.
    if (iDeck < 0 || iDeck >= ctDecks || abHandled[iDeck]) continue;
    CCarrierPanelCargo *pcpc = FindCargo(pgn);
    if (!pcpc->cpc_bVisible) continue;
    // A FALSE guard lets OnDeckTabChanged activate the node. With an active carrier, two decks
    // without a page and the order a, b, b is brought forward and activated, then a is brought
    // forward quietly.
    SetActivePage(this, pccd, pcpc, !bFound && bCarrierActive ? FALSE : TRUE);
    abHandled[iDeck] = TRUE;
    bFound = TRUE;
  }

  // Checked against the current count too, because an activation can run handlers that remove
  // decks.
  for (INDEX i = 0; i < ctDecks && i < cp_ccpcdDecks.Count(); i++) {
    CCarrierCargoDeck *pccd = cp_ccpcdDecks[i];
    if (CountVisible(pccd) == 0) continue;
    IGuiNode *pgniPage = pccd->ccd_ptciHolder->GetActivePage();
    if (pgniPage == nullptr) {
      const BOOL bOld = cp_bModifying;
      // The same rule as in the second pass: the tab chosen here activates its node only if
      // nothing was found before and the carrier is active.
      cp_bModifying = !bFound && bCarrierActive ? FALSE : TRUE;
      pccd->ccd_ptciHolder->EnsureActiveTab();
      cp_bModifying = bOld;
      bFound = TRUE;
      continue;
    }
    CGuiNode *pgnActive = nullptr;
    for (CCarrierPanelCargo *pcpc : pccd->ccd_ccpcCargo) {
      if (pcpc->cpc_phciHolder == pgniPage) pgnActive = pcpc->cpc_hgnNode.Get();
    }
    // The deck had its page all along but the node on it is not active. It is activated when the
    // carrier is active and no other node has claimed that.
    if (pgnActive != nullptr && !guiIsNodeActive(pgnActive, IDENT()) && !bFound && bCarrierActive &&
        HasActivation(pgnActive)) {
      Activate(pgnActive);
      bFound = TRUE;
    }
  }
}
