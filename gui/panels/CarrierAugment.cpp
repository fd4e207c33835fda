/*
 * Puts a GUI node into a deck of a carrier panel, takes it out again, and keeps in the preserved
 * data which panel held it. The interface methods resolve their augment and forward to it, and the
 * handle gnca_pcpiCarrier is the state that Carry, Restore and the drag share. The panel's removal
 * message leads to Forget, which clears that handle. Starting the service registers the kind,
 * makes the one mouse capture and sets two decorator hooks; a press on a tab comes in through a
 * hook to StartDrag, and the capture then moves the node on mouse moves by Uncarry and Carry.
 */
#include "gui/panels/CarrierAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/advanced/TabControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/CarrierPanel.h"
#include "gui/panels/DockSourceAugment.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCarrierAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(gnca_pcpiCarrier, "1")
  MD_MEMBER(ca_bBarMode, "2").Type("BOOL")
  MD_MEMBER(ca_bDockedResize, "3").Type("BOOL")
  MD_MEMBER(ca_ulValidDockSides, "4")
MD_END_CLASS();
MD_BEGIN_CLASS(ICarrierAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CCarrierAugmentMouseCapture, CMouseCapture, 1, MDO_CREATABLE)
  MD_MEMBER(camc_pgnCapturer, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CCarrierTargetPData, void, 1, MDO_CREATABLE)
  MD_MEMBER(ctpd_idNode, "1")
  MD_MEMBER(ctpd_idCarrierPanel, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CCarrierAugmentPData, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(capd_actpdTargets, "1")
MD_END_CLASS();

namespace {

const char *const DESC_CARRIER = "Desc.CarrierAugment";
// Width of the band inside a deck's box along its leading and trailing edge that opens a new deck there.
constexpr SLONG DECK_BAND = 15;

// Built on the first call, so the identifier is ready whatever the order in which source files
// initialise their statics.
const IDENT &CarrierKind() {
  static const IDENT s_id("Augment.Carrier");
  return s_id;
}
const IDENT &CarrierRecord() {
  static const IDENT s_id("PersistantData.CarrierAugment");
  return s_id;
}
const IDENT &RemovedMessage() {
  static const IDENT s_id("Message.NodeRemovedFromCarrier");
  return s_id;
}

// Returned by reference so that the service start and stop can assign it. It is null outside the
// time between them, and StartDrag tests for that.
CCarrierAugmentMouseCapture *&Capture() {
  static CCarrierAugmentMouseCapture *s_pcamc = nullptr;
  return s_pcamc;
}

// The class test comes before the cast, so a null interface, or one whose object is of another
// class, gives null instead of a wrong pointer.
CCarrierAugment *CarrierOf(IGuiObject *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CCarrierAugment::mdGetStaticType()) ? static_cast<CCarrierAugment *>(pgo) : nullptr;
}

CCarrierAugment *CarrierOfNode(CGuiNode *pgn) { return pgn == nullptr ? nullptr : CarrierOf(guiFindCarrierAugment(pgn)); }

CGuiNode *NodeOf(IGuiObject *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : IGuiObject::GetObject(pi);
  return guiIsOfClass(pgo, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgo) : nullptr;
}

ITabControl *TabControlOf(CGuiNode *pgn) {
  IGuiObject *pi = pgn == nullptr ? nullptr : CGuiObject::GetInterface(pgn);
  return guiIsOfClass(pi, ITabControl::mdGetStaticType()) ? static_cast<ITabControl *>(pi) : nullptr;
}

// The place of a carried node: its holder, the holder's tab control (its deck) and the panel of that.
struct CCargoPlace {
  CGuiNode *cp_pgnHolder = nullptr;
  CGuiNode *cp_pgnDeck = nullptr;
  ICarrierPanel *cp_pcpi = nullptr;
};
// Climbs three parents: node, holder, tab control, panel. On FALSE the holder and deck may be
// filled in already while cp_pcpi of a fresh struct is still null, so test the result or cp_pcpi,
// not the other two fields.
BOOL FindCargoPlace(CGuiNode *pgn, CCargoPlace &cp) {
  cp.cp_pgnHolder = guiGetParent(pgn);
  cp.cp_pgnDeck = cp.cp_pgnHolder != nullptr ? guiGetParent(cp.cp_pgnHolder) : nullptr;
  if (TabControlOf(cp.cp_pgnDeck) == nullptr) return FALSE;
  cp.cp_pcpi = guiGetCarrierPanel(guiGetParent(cp.cp_pgnDeck));
  return cp.cp_pcpi != nullptr;
}

// With bCreate FALSE a missing record gives null and the preserved data stays as it is, which is
// what Restore needs. With TRUE null means there is no holder or it refused the new record.
CCarrierAugmentPData *ObtainCarrierPData(BOOL bCreate) {
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  if (pcdh == nullptr) return nullptr;
  auto *pcapd = static_cast<CCarrierAugmentPData *>(
      guiFindCustomData(pcdh, CCarrierAugmentPData::mdGetStaticType(), CarrierRecord()));
  if (pcapd != nullptr || !bCreate) return pcapd;
  pcapd = memNew<CCarrierAugmentPData>();
  // A record that the holder refused still belongs to this function, so it is deleted here.
  if (!guiAddCustomData(pcdh, pcapd, CarrierRecord())) {
    memDeleteObject(pcapd);
    return nullptr;
  }
  return pcapd;
}

// Gives -1 when the node has no record. Store pushes a new one only after that answer, which keeps
// one record per node identifier.
INDEX FindRecord(const CCarrierAugmentPData &capd, IDENT idNode) {
  for (INDEX i = 0; i < capd.capd_actpdTargets.Count(); i++) {
    if (capd.capd_actpdTargets[i].ctpd_idNode == idNode) return i;
  }
  return -1;
}

// The context is the augment that was passed to guiSubscribeEvent. Hearing the message with no
// panel held means the subscription and the handle have come apart, so it is reported and not
// handled.
INDEX OnRemovedFromCarrier(void *pContext, CGuiObject *) {
  auto *pca = static_cast<CCarrierAugment *>(pContext);
  if (pca->gnca_pcpiCarrier.IsNull()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  pca->Forget();
  return 1;
}

// A new panel under the root over the node's place on screen, with its dock source set as the augment says.
ICarrierPanel *MakePanel(CCarrierAugment &ca, IDENT idPanel) {
  CGuiNode *pgnRoot = guiGetRootNode();
  const Box2l box = guiGetNodeScreenBox(ca.gna_pgnNode);
  // Both corners are converted because the new panel's rectangle is relative to the root's client
  // area, while the node's box is in screen coordinates.
  const Vector2l v0 = guiRootToClient(pgnRoot, Vector2l{box.x0, box.y0});
  const Vector2l v1 = guiRootToClient(pgnRoot, Vector2l{box.x1, box.y1});
  ICarrierPanel *pcpi = guiCreateCarrierPanel(guiGetNodeInterface(pgnRoot), CGNodeRect(v0.x, v0.y, v1.x, v1.y), 0, idPanel);
  CGuiNode *pgnPanel = NodeOf(pcpi);
  // This also covers a panel that was not created, since NodeOf gives null for a null interface.
  if (pgnPanel == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Set before the first cargo arrives, because AddCargo looks at the bar mode when it makes a
  // deck and hides the tab bar then.
  pcpi->SetBarMode(ca.ca_bBarMode);
  IDockSourceAugment *pids = guiAttachDockSourceAugment(pgnPanel);
  // A panel without a dock source is still returned; it just does not get the docking settings.
  if (pids != nullptr) {
    pids->SetDockedResize(ca.ca_bDockedResize);
    pids->SetValidDockSides(ca.ca_ulValidDockSides);
  }
  return pcpi;
}

// A panel made for a node that then did not take it would float empty: it goes again.
void DropUnusedPanel(ICarrierPanel *pcpi) {
  CGuiNode *pgnPanel = NodeOf(pcpi);
  // A panel that has any deck is in use and stays. One that is already terminating must not be
  // destroyed a second time.
  if (pgnPanel != nullptr && pcpi->GetDeckCount() == 0 && !CGuiObject::IsTerminating(pgnPanel)) guiDestroyNode(pgnPanel);
}

// The order of a drop on a deck: near its leading edge before it, near its trailing edge after it, else into it.
GNodeOrder DropOrder(const Box2l &box, const Vector2l &v, INDEX iAlignment) {
  // Widened so that adding or subtracting the band cannot overflow for coordinates near the limits
  // of SLONG.
  const SQUAD px = v.x, py = v.y;
  if (iAlignment == GND_HORIZONTAL && box.y0 <= py && py <= box.y1) {
    // For a box from x 100 to 300, x 100 to 114 gives GNO_PREV, 286 to 300 gives GNO_NEXT and the
    // rest GNO_EXACT. In a box narrower than two bands the leading edge wins, but the test against
    // x1 leaves the last pixel to the trailing edge: from 100 to 110, x 110 still gives GNO_NEXT.
    if (box.x0 <= px && px < SQUAD(box.x0) + DECK_BAND && px < box.x1) return GNO_PREV;
    if (SQUAD(box.x1) - DECK_BAND < px && px <= box.x1 && px > box.x0) return GNO_NEXT;
  }
  if (iAlignment == GND_VERTICAL && box.x0 <= px && px <= box.x1) {
    if (box.y0 <= py && py < SQUAD(box.y0) + DECK_BAND && py < box.y1) return GNO_PREV;
    if (SQUAD(box.y1) - DECK_BAND < py && py <= box.y1 && py > box.y0) return GNO_NEXT;
  }
  return GNO_EXACT;
}

// A panel without a dock source counts as not docked.
BOOL IsDockedPanel(ICarrierPanel *pcpi) {
  IDockSourceAugment *pids = guiFindDockSourceAugment(NodeOf(pcpi));
  return pids != nullptr && pids->GetTarget() != nullptr;
}

BOOL IsCarriedNode(CGuiNode *pgn) {
  CCarrierAugment *pca = CarrierOfNode(pgn);
  return pca != nullptr && pca->IsCarried();
}
// FALSE for a node without a carrier augment or when the drag cannot start; OnTabItemMouse returns
// this, so the press then stays with the tab.
BOOL BeginCarrierDrag(CGuiNode *pgn) {
  CCarrierAugment *pca = CarrierOfNode(pgn);
  return pca != nullptr && pca->StartDrag();
}

CGuiObject *CreateCarrierAugment() { return memNew<CCarrierAugment>(); }
IGuiObject *CreateCarrierInterface() { return memNew<ICarrierAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

// Can run again without harm: a registered kind is left alone and an existing capture is kept.
void StartCarrierAugment() {
  guiRegisterCarrierAugmentKind();
  if (Capture() == nullptr) Capture() = memNew<CCarrierAugmentMouseCapture>();
  CDecoratorHooks &dh = guiGetDecoratorHooks();
  dh.dh_pfIsCarried = &IsCarriedNode;
  dh.dh_pfBeginCarrierDrag = &BeginCarrierDrag;
}

void StopCarrierAugment() {
  if (Capture() != nullptr) {
    // A set capturer means that a carrier drag is running. Its capture has to end before the
    // object is deleted, or the mouse would stay captured by freed memory. With no capturer the
    // active capture is somebody else's and is left alone.
    if (!Capture()->camc_pgnCapturer.IsNull() && guiIsMouseCaptured()) guiReleaseMouseCapture();
    memDeleteObject(Capture());
    Capture() = nullptr;
  }
  CDecoratorHooks &dh = guiGetDecoratorHooks();
  // Cleared only while it still points here, so a hook that was replaced in the meantime keeps its
  // new function.
  if (dh.dh_pfIsCarried == &IsCarriedNode) dh.dh_pfIsCarried = nullptr;
  if (dh.dh_pfBeginCarrierDrag == &BeginCarrierDrag) dh.dh_pfBeginCarrierDrag = nullptr;
}

} // namespace

SVC_DECLARE_SERVICE(CarrierAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartCarrierAugment, StopCarrierAugment);

// ---------------------------------------------------------------------------------------------------------
// The augment.

CCarrierAugment::CCarrierAugment() { goa_idIdentifier = CarrierKind(); }

// IsCarried rests on this result, so it can be FALSE while gnca_pcpiCarrier is still set, namely
// when the panel is terminating.
ICarrierPanel *CCarrierAugment::GetCarrier() const {
  ICarrierPanel *pcpi = gnca_pcpiCarrier.Get();
  CGuiNode *pgnPanel = NodeOf(pcpi);
  return pgnPanel != nullptr && !CGuiObject::IsTerminating(pgnPanel) ? pcpi : nullptr;
}

// The arguments of the unsubscribe must match those that Carry and Restore gave to
// guiSubscribeEvent.
void CCarrierAugment::Forget() {
  gnca_pcpiCarrier = nullptr;
  if (gna_pgnNode != nullptr) guiUnsubscribeEvent(gna_pgnNode, RemovedMessage(), this, &OnRemovedFromCarrier);
}

CCarrierCargoDeck *CCarrierAugment::Carry(ICarrierPanel *pcpi, CCarrierCargoDeck *pccd, GNodeOrder gnoDeck,
                                          CGuiNode *pgnReference, GNodeOrder gnoReference, BOOL bStore) {
  CGuiNode *pgn = gna_pgnNode;
  if (guiGetRootNode() == nullptr || pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // AddCargo refuses a node that a carrier still holds. Leaving the old panel also puts the node
  // back under its former parent, so AddCargo notes that parent and not the old panel's page.
  if (IsCarried()) Uncarry(TRUE);
  // AddCargo keeps the current parent as the place to which RemoveCargo returns the node, so a
  // node without one is refused.
  if (guiGetParent(pgn) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (pcpi == nullptr && pccd != nullptr) pcpi = guiGetDeckOwner(pccd);
  BOOL bMade = FALSE;
  if (pcpi == nullptr) {
    // A new panel needs an identifier of its own, since Store writes it down and Restore looks the
    // panel up by it.
    pcpi = MakePanel(*this, IDENT(guiMakeTimeStampedName("Ident.CarrierPanel").ConstData()));
    if (pcpi == nullptr) return nullptr;
    bMade = TRUE;
  }
  CCarrierCargoDeck *pccdGot = pcpi->AddCargo(pgn, pccd, gnoDeck, pgnReference, gnoReference);
  // Only a node the panel took counts as carried, and only such a node hears of its removal.
  if (pccdGot == nullptr) {
    if (bMade) DropUnusedPanel(pcpi);
    return nullptr;
  }
  gnca_pcpiCarrier = pcpi;
  guiSubscribeEvent(pgn, RemovedMessage(), this, &OnRemovedFromCarrier, DESC_CARRIER);
  // The drag passes FALSE here because it still has to position the new panel; it calls Store
  // itself afterwards.
  if (bStore) Store();
  return pccdGot;
}

void CCarrierAugment::Uncarry(BOOL bStore) {
  // Kept in a local, because the message sent by RemoveCargo runs Forget and that clears the
  // handle.
  ICarrierPanel *pcpi = GetCarrier();
  if (pcpi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // TRUE asks for cleanup: a panel left without decks destroys itself, and one left with hidden
  // cargo only is hidden.
  pcpi->RemoveCargo(gna_pgnNode, TRUE);
  // The panel's message made the node not carried; a panel that did not send it must not keep it so.
  if (!gnca_pcpiCarrier.IsNull()) Forget();
  if (bStore) pcpi->StoreNodePlacement(gna_pgnNode);
}

BOOL CCarrierAugment::StartDrag() {
  if (guiIsMouseCaptured()) return FALSE;
  CCarrierAugmentMouseCapture *pcamc = Capture();
  // There is one capture for all nodes, so its capturer doubles as the busy mark.
  if (pcamc == nullptr || gna_pgnNode == nullptr || pcamc->camc_pgnCapturer.Get() != nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Set before the capture starts, so that the first mouse event finds its node, and taken back
  // when the capture is refused.
  pcamc->camc_pgnCapturer = gna_pgnNode;
  if (!guiStartMouseCapture(pcamc, FALSE)) {
    pcamc->camc_pgnCapturer = nullptr;
    return FALSE;
  }
  return TRUE;
}

void CCarrierAugment::Store() {
  CGuiNode *pgn = gna_pgnNode;
  const IDENT idNode = guiResolveNodeIdent(pgn);
  if (pgn == nullptr || idNode.IsEmpty()) return;
  CCarrierAugmentPData *pcapd = ObtainCarrierPData(TRUE);
  if (pcapd == nullptr) return;
  INDEX i = FindRecord(*pcapd, idNode);
  if (i < 0) {
    // The panel identifier is filled in below, on the same path as for a record that existed
    // already.
    CCarrierTargetPData ctpd;
    ctpd.ctpd_idNode = idNode;
    pcapd->capd_actpdTargets.Push(ctpd);
    i = pcapd->capd_actpdTargets.Count() - 1;
  }
  ICarrierPanel *pcpi = GetCarrier();
  // A node that is not carried gets an empty identifier. Restore reads that as nothing to restore,
  // so the node stays where it is.
  pcapd->capd_actpdTargets[i].ctpd_idCarrierPanel = pcpi != nullptr ? guiGetNodeIdent(NodeOf(pcpi)) : IDENT();
  if (pcpi == nullptr) return;
  pcpi->StoreNodePlacement(pgn);
  IDockSourceAugment *pids = guiFindDockSourceAugment(NodeOf(pcpi));
  if (pids != nullptr) pids->Store();
}

BOOL CCarrierAugment::Restore() {
  CGuiNode *pgn = gna_pgnNode;
  const IDENT idNode = guiResolveNodeIdent(pgn);
  if (pgn == nullptr || idNode.IsEmpty()) return FALSE;
  CGuiNode *pgnRoot = guiGetRootNode();
  // Being carried already, or having no parent, is a caller's mistake and is reported. A node with
  // no stored panel is an ordinary case and gives a silent FALSE below.
  if (pgnRoot == nullptr || IsCarried() || guiGetParent(pgn) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CCarrierAugmentPData *pcapd = ObtainCarrierPData(FALSE);
  const INDEX i = pcapd != nullptr ? FindRecord(*pcapd, idNode) : -1;
  if (i < 0) return FALSE;
  const IDENT idPanel = pcapd->capd_actpdTargets[i].ctpd_idCarrierPanel;
  if (idPanel.IsEmpty()) return FALSE;
  // Hidden nodes are searched too, because a carrier hides itself when none of its cargo is
  // visible and must still be found.
  CGuiNode *pgnFound = guiFindChild(pgnRoot, idPanel, GFC_RECURSIVE | GFC_HIDDEN);
  ICarrierPanel *pcpi = guiGetCarrierPanel(pgnFound);
  BOOL bMade = FALSE;
  // The identifier is taken by something that cannot be used: no carrier, one that is going away,
  // or one that lies under this very node, which would make a cycle in the tree. Making a panel
  // here would give two nodes the same identifier, so the restore is given up.
  if (pgnFound != nullptr && (pcpi == nullptr || CGuiObject::IsTerminating(pgnFound) || guiIsDescendantOf(pgnFound, pgn, TRUE))) {
    conWarning("Stored carrier of '%1' ignored: '%2' cannot carry it\n", idNode.ConstData(), idPanel.ConstData());
    return FALSE;
  }
  if (pcpi == nullptr) {
    // The stored identifier is used again, so of several nodes that shared a panel the first makes
    // it and the others find it.
    pcpi = MakePanel(*this, idPanel);
    if (pcpi == nullptr) return FALSE;
    bMade = TRUE;
    IDockSourceAugment *pids = guiFindDockSourceAugment(NodeOf(pcpi));
    if (pids != nullptr) pids->Restore();
  }
  // Counted as carried before the panel places the node: the panel may ask while it does.
  gnca_pcpiCarrier = pcpi;
  guiSubscribeEvent(pgn, RemovedMessage(), this, &OnRemovedFromCarrier, DESC_CARRIER);
  // Without a usable stored placement the node goes into a new deck at the end, as AddCargo does
  // for a null deck.
  if (!pcpi->RestoreCargo(pgn) && pcpi->AddCargo(pgn, nullptr, GNO_EXACT, nullptr, GNO_NEXT) == nullptr) {
    // Undoes the handle and the subscription set before the attempt; only a panel made by this
    // call is dropped with them.
    Forget();
    if (bMade) DropUnusedPanel(pcpi);
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// The interface.

#define CA_RESOLVE(pca, result)                                                                                \
  CCarrierAugment *pca = CarrierOf(this);                                                                      \
  if (pca == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

BOOL ICarrierAugment::IsCarried() {
  CA_RESOLVE(pca, FALSE);
  return pca->IsCarried();
}

ICarrierPanel *ICarrierAugment::GetCarrier() {
  CA_RESOLVE(pca, nullptr);
  return pca->GetCarrier();
}

CCarrierCargoDeck *ICarrierAugment::Carry(ICarrierPanel *pcpi, CCarrierCargoDeck *pccd, GNodeOrder gnoDeck,
                                          CGuiNode *pgnReference, GNodeOrder gnoReference, BOOL bStore) {
  CA_RESOLVE(pca, nullptr);
  return pca->Carry(pcpi, pccd, gnoDeck, pgnReference, gnoReference, bStore);
}

void ICarrierAugment::Uncarry(BOOL bStore) {
  // The empty second argument turns the macro's return into a plain one for a void method.
  CA_RESOLVE(pca, );
  pca->Uncarry(bStore);
}

BOOL ICarrierAugment::StartDrag() {
  CA_RESOLVE(pca, FALSE);
  return pca->StartDrag();
}

void ICarrierAugment::Store() {
  CA_RESOLVE(pca, );
  pca->Store();
}

BOOL ICarrierAugment::Restore() {
  CA_RESOLVE(pca, FALSE);
  return pca->Restore();
}

ICarrierAugment *ICarrierAugment::Find(CGuiNode *pgn) { return guiFindCarrierAugment(pgn); }

// ---------------------------------------------------------------------------------------------------------
// The drag.

INDEX CCarrierAugmentMouseCapture::OnCapturedMouse(MouseEventType met) {
  CGuiNode *pgn = camc_pgnCapturer.Get();
  // The node can die or lose its augment during a drag. The capture is released then, as nothing
  // is left to move.
  CCarrierAugment *pca = pgn != nullptr && !CGuiObject::IsTerminating(pgn) ? CarrierOfNode(pgn) : nullptr;
  if (pca == nullptr) {
    guiReleaseMouseCapture();
    return FALSE;
  }
  CCargoPlace cpOwn;
  // The result can be ignored: for a node that is not carried cp_pcpi stays null, and the tests
  // below go by that.
  if (pca->IsCarried()) FindCargoPlace(pgn, cpOwn);
  if (met == MET_LMOUSE_UP) {
    // Letting go of the button moves nothing, since every change was made during the mouse moves.
    guiReleaseMouseCapture();
    return TRUE;
  }
  if (met != MET_MOUSE_MOVE) return TRUE;

  const Vector2l vMouse = guiGetMousePosition();
  CStaticStackArray<CGuiNode *> agn;
  guiGetNodesUnderPoint(agn, vMouse);
  BOOL bOverNode = FALSE, bOverOwnCarrier = FALSE;
  // Goes from the last entry to the first and stops at the first one that settles the move.
  for (INDEX i = agn.Count() - 1; i >= 0; i--) {
    CGuiNode *pgnUnder = agn[i];
    if (cpOwn.cp_pcpi != nullptr && guiGetCarrierPanel(pgnUnder) == cpOwn.cp_pcpi) return TRUE;
    if (guiFindCarrierAugment(pgnUnder) == nullptr) continue;
    if (pgnUnder == pgn) {
      bOverNode = TRUE;
      continue;
    }
    CCargoPlace cp;
    if (!FindCargoPlace(pgnUnder, cp)) continue;
    // Remembered even when the move is refused below, so that hovering over a deck of the node's
    // own panel does not float the node out.
    if (cp.cp_pcpi == cpOwn.cp_pcpi) bOverOwnCarrier = TRUE;
    // Only a carried node moves into another deck; one that is not carried floats out instead.
    if (cpOwn.cp_pcpi == nullptr || !cp.cp_pcpi->UsesNormalTitleBar() || !cpOwn.cp_pcpi->CanGiveCargo() ||
        cp.cp_pgnDeck == cpOwn.cp_pgnDeck) {
      continue;
    }
    CCarrierCargoDeck *pccd = cp.cp_pcpi->GetDeck(cp.cp_pcpi->GetDeckIndexOfNode(pgnUnder));
    // The box is measured before the node leaves its panel, because that can change the layout.
    // The target deck is not the node's own, so taking the node out does not empty it.
    const GNodeOrder gno = DropOrder(guiGetNodeScreenBox(cp.cp_pgnDeck), vMouse, cp.cp_pcpi->GetAlignment());
    ICarrierPanel *pcpiTo = cp.cp_pcpi;
    if (pca->IsCarried()) pca->Uncarry(TRUE);
    pca->Carry(pcpiTo, pccd, gno, nullptr, GNO_NEXT, TRUE);
    return TRUE;
  }
  if (bOverNode || bOverOwnCarrier) return TRUE;
  // Alone in a floating panel the node floats already.
  if (cpOwn.cp_pcpi != nullptr && cpOwn.cp_pcpi->GetDeckCount() == 1 &&
      guiGetDeckCargoCount(cpOwn.cp_pcpi->GetDeck(0)) == 1 && !IsDockedPanel(cpOwn.cp_pcpi)) {
    return TRUE;
  }
  if (pca->IsCarried()) pca->Uncarry(TRUE);
  pca->Carry(nullptr, nullptr, GNO_EXACT, nullptr, GNO_NEXT, FALSE);
  ICarrierPanel *pcpiNew = pca->GetCarrier();
  CGuiNode *pgnPanel = NodeOf(pcpiNew);
  if (pgnPanel == nullptr) return TRUE;
  // The panel has just been made, so it is laid out first to give its box a valid size.
  guiRecalculateNode(pgnPanel);
  const Box2l box = guiGetAbsoluteBox(pgnPanel);
  // Subtracted in the wider type against overflow; an inverted box counts as size 0.
  const SLONG w = box.x0 <= box.x1 ? SLONG(SQUAD(box.x1) - box.x0) : 0;
  const SLONG h = box.y0 <= box.y1 ? SLONG(SQUAD(box.y1) - box.y0) : 0;
  // With a size of 300 by 200 and the cursor at (500, 80) in the parent, the panel goes from (350,
  // 70) to (650, 270).
  const Vector2l vAt = guiRootToClient(guiGetParent(pgnPanel), vMouse);
  // Centred under the cursor, the cursor 10 pixels below its top edge.
  guiSetRelativeRect(pgnPanel, CGNodeRect(vAt.x - w / 2, vAt.y - 10, vAt.x + w / 2, vAt.y - 10 + h));
  pca->Store();
  IDockSourceAugment *pids = guiFindDockSourceAugment(pgnPanel);
  if (pids != nullptr) {
    // The node's own drag ends here and the dock source goes on by dragging the whole panel, so
    // the mouse is given up first.
    guiReleaseMouseCapture();
    pids->StartDrag();
  }
  return TRUE;
}

// Runs however the capture ends. Without it StartDrag would find the capturer still set and refuse
// the next drag.
void CCarrierAugmentMouseCapture::OnCaptureReleased() { camc_pgnCapturer = nullptr; }

// ---------------------------------------------------------------------------------------------------------
// Kind and cargo moves.

ICarrierAugment *guiFindCarrierAugment(CGuiNode *pgn) {
  return static_cast<ICarrierAugment *>(guiFindAugmentOfKind(pgn, CarrierKind(), ICarrierAugment::mdGetStaticType()));
}

ICarrierAugment *guiAttachCarrierAugment(CGuiNode *pgn) {
  auto *pi = static_cast<ICarrierAugment *>(
      guiCreateAugmentOfKind(pgn, CarrierKind(), ICarrierAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  guiCompleteObject(pi);
  return pi;
}

void guiRegisterCarrierAugmentKind() {
  // A second registration of the kind does nothing.
  if (guiFindObjectKind(CarrierKind()) != nullptr) return;
  guiRegisterObjectKind(CarrierKind(), IDENT("Augment.Base"), &CreateCarrierAugment, &CreateCarrierInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

CCarrierCargoDeck *guiMoveCarrierCargo(ICarrierPanel *pcpiFrom, ICarrierPanel *pcpiTo, CCarrierCargoDeck *pccd,
                                       GNodeOrder gno) {
  if (pcpiFrom == nullptr || pcpiTo == nullptr || pcpiFrom == pcpiTo) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // The cargo is listed first: every move changes the decks being walked.
  CStaticStackArray<Handle<CGuiNode>> ahgn;
  for (INDEX iDeck = pcpiFrom->GetDeckCount() - 1; iDeck >= 0; iDeck--) {
    CCarrierCargoDeck *pccdFrom = pcpiFrom->GetDeck(iDeck);
    for (INDEX iCargo = guiGetDeckCargoCount(pccdFrom) - 1; iCargo >= 0; iCargo--) {
      // Handles are kept because a move can destroy nodes further down the list; those come back
      // null and are skipped.
      ahgn.Push(Handle<CGuiNode>(guiGetDeckCargoNode(pccdFrom, iCargo)));
    }
  }
  for (const Handle<CGuiNode> &hgn : ahgn) {
    CGuiNode *pgn = hgn.Get();
    if (pgn == nullptr) continue;
    CCarrierAugment *pca = CarrierOfNode(pgn);
    if (pca == nullptr) {
      DBG_CODEGUARD_ONCE();
      pccd = nullptr;
      continue;
    }
    // Taking out the last node makes the source panel destroy itself. The loop goes by the list
    // alone and does not touch that panel any more.
    if (pca->IsCarried()) pca->Uncarry(TRUE);
    pccd = pca->Carry(pcpiTo, pccd, gno, nullptr, GNO_NEXT, TRUE);
    // The caller's order counts for the first move only. With GNO_NEXT and three nodes, the first
    // opens a deck after the given one and the other two join it.
    gno = GNO_EXACT;
  }
  return pccd;
}

CCarrierAugmentMouseCapture *guiGetCarrierCapture() { return Capture(); }
