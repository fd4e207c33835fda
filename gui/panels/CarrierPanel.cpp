/*
 * Creates, initializes, looks up and tears down carriers, and answers simple questions about the
 * decks and cargo records they own. Registration hands the factories and the initializer to the
 * GUI, and guiCreateCarrierPanel then asks for an object of that kind and sets up its node.
 * Outside code holds an ICarrierPanel, whose operations first resolve the CCarrierPanel behind it
 * and then forward to it or read its state. The state they share is the deck list, where each deck
 * owns its cargo records and refers to the nodes through handles. Removing cargo can delete
 * records and decks, so loops that remove or close cargo copy the handles they need beforehand.
 */
#include "gui/panels/CarrierPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/advanced/TabControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/ExtenderNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/CarrierPanelInternal.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCarrierPanelCargo, void, 1, MDO_CREATABLE)
  MD_MEMBER(cpc_bVisible, "1").Type("BOOL")
  MD_MEMBER(cpc_vSize, "2")
  MD_MEMBER(cpc_hgnNode, "3")
  MD_MEMBER(cpc_phciHolder, "4")
  MD_MEMBER(cpc_hgnParent, "5")
  MD_MEMBER(cpc_rcOldPlacement, "6")
MD_END_CLASS();
MD_BEGIN_CLASS(CCarrierCargoDeck, void, 1, MDO_CREATABLE)
  MD_MEMBER(ccd_idIdentifier, "1")
  MD_MEMBER(ccd_fSizeWeight, "2")
  MD_MEMBER(ccd_fSizeWeightN, "3")
  MD_MEMBER(ccd_ptciHolder, "4")
  MD_MEMBER(ccd_peniExtender, "5")
  MD_MEMBER(ccp_pcpiOwner, "6")
  MD_MEMBER(ccd_ccpcCargo, "7").Flags(0x2000)
MD_END_CLASS();
MD_BEGIN_CLASS(CCarrierPanel, CPanel, 1, MDO_CREATABLE)
  MD_MEMBER(cp_bBarMode, "1").Type("BOOL")
  MD_MEMBER(cp_bModifying, "2").Type("BOOL").Flags(0x1000)
  MD_MEMBER(cp_gndAlignent, "3")
  MD_MEMBER(cp_ccpcdDecks, "4").Flags(0x2000)
  MD_MEMBER(cp_cgnLastActive, "5")
MD_END_CLASS();
MD_BEGIN_CLASS(ICarrierPanel, IBasePanel, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Goes from the interface to the object behind it and checks the class before the cast, so a null
// or foreign interface comes out as null. Callers must test the result.
CCarrierPanel *CarrierOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CCarrierPanel::mdGetStaticType()) ? static_cast<CCarrierPanel *>(pgo) : nullptr;
}

CGuiObject *CreateCarrierPanel() { return memNew<CCarrierPanel>(); }
IGuiObject *CreateCarrierPanelInterface() { return memNew<ICarrierPanel>(); }

// Equips a new carrier with its window, activation group, command routing and decorations. An
// object of another class is reported and left untouched.
void InitializeCarrierPanel(IDENT, IGuiObject *pgoi) {
  CCarrierPanel *pcp = CarrierOf(pgoi);
  if (pcp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Each carrier is a floating window of its own.
  IWindowAugment *piwa = IWindowAugment::Attach(pcp);
  if (piwa != nullptr) {
    piwa->OpenWindow(SWF_SHOW | SWF_NOCAPTION, "Carrier", TRUE);
    // The canvas needs an open window, so it is made only when OpenWindow really produced one.
    if (piwa->GetWindow() != nullptr) piwa->CreateCanvas();
  }
  IActivationAugment *piaa = IActivationAugment::Attach(pcp);
  if (piaa != nullptr) {
    const IDENT idGroup("ActivationGroup.ActiveCarrier");
    piaa->JoinGroup(idGroup, TRUE);
    piaa->SetAutoActivate(idGroup, TRUE);
    piaa->SetPriorityBoost(idGroup, 10000);
    piaa->SetHierarchyOnly(idGroup, TRUE);
  }
  ICommandRouterAugment *picra = guiGetCommandRouterAugment(pcp);
  // Hooks the global router in under the CARRIER_HANDLER identifier, so commands can reach the
  // carrier's handlers.
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 900, FALSE, IDENT(CARRIER_HANDLER), TRUE);
  guiAttachRegisteredAugment(pcp, "Augment.Close");
  IHoverAugment::Attach(pcp);
  ICaptionAugment::Attach(pcp, "Carrier");
  IGuiNode *pin = guiGetNodeInterface(pcp);
  IBorderDecorator::Attach(pin, IDENT("PanelBorder"), TRUE, IDENT());
  ITitleBarDecorator::Attach(pin, IDENT("Ident.CarrierTitleBar"));
  guiGetCursorAugment(pcp, IDENT("Cursor.Arrow"));
}

// RegisterCommands is reached from here and from the service start, so it has to tolerate being
// called more than once.
void ClassInitCarrierPanel() { CCarrierPanel::RegisterCommands(); }

// A kind registered in an earlier run of the GUI does not run its class init again, while the GUI's stop
// dropped the command handlers: the start makes what is missing itself.
void StartCarrierPanel() {
  guiRegisterCarrierPanelKind();
  CCarrierPanel::RegisterCommands();
}

} // namespace

SVC_DECLARE_SERVICE(CarrierPanel, EngineGUI, 1, 100, SST_AUTOMATIC, StartCarrierPanel, nullptr);

// The identifier is built on the first call and lives until the program ends, so callers may keep
// the reference.
const IDENT &cpActivateAnyCargoMessage() {
  static const IDENT s_id("Message.ActivateAnyCargo");
  return s_id;
}

// Deletes the cargo records only. The nodes are held through handles, and the tab control and the
// extender are not released here.
CCarrierCargoDeck::~CCarrierCargoDeck() { ccd_ccpcCargo.DeleteAll(); }

CCarrierPanel::CCarrierPanel() = default;

// The decks are owned and deleted, which deletes their records too. The activation list merely
// refers to nodes, so it is cleared without deleting them.
CCarrierPanel::~CCarrierPanel() {
  cp_ccpcdDecks.DeleteAll();
  cp_cgnLastActive.Clear();
}

// Returns TRUE for the messages handled here and leaves the rest to CPanel. After a close request
// activation is restored whether or not the carrier agreed to close.
INDEX CCarrierPanel::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.CloseCarrier")) {
    guiRequestClose(this, FALSE);
    guiRestoreActivation(TRUE);
    return TRUE;
  }
  if (idMessage == cpActivateAnyCargoMessage()) {
    ActivateAnyCargo();
    return TRUE;
  }
  // Docking can change what GetEffectiveDirection answers, so the decks must be laid out again.
  if (idMessage == IDENT("Message.NodeDocked") || idMessage == IDENT("Message.NodeUndocked")) {
    UpdateLayout();
    return TRUE;
  }
  return CPanel::HandleMessage(idMessage);
}

void CCarrierPanel::OnPreTerminate() {
  // Cargo goes first, so that no node the carrier carried dies as a child of its page with the carrier's
  // listeners still on it. Bounded: every pass removes one record or stops.
  while (cp_ccpcdDecks.Count() > 0) {
    // The first deck is fetched anew on each pass, because the previous pass may have deleted it.
    CCarrierCargoDeck *pccd = cp_ccpcdDecks[0];
    if (pccd->ccd_ccpcCargo.Count() == 0) {
      // A deck never stays empty; should one, it goes without its cargo.
      DropDeck(0);
      continue;
    }
    // The handle is copied because RemoveCargo may delete the record it comes from.
    const Handle<CGuiNode> hgn = pccd->ccd_ccpcCargo[0]->cpc_hgnNode;
    const INDEX ctBefore = CountCargo();
    RemoveCargo(hgn.Get(), FALSE);
    // The count tells whether RemoveCargo did anything. With 3 records before and still 3 after,
    // the record is dropped here, otherwise the loop would never end.
    if (CountCargo() >= ctBefore) {
      // The record's node was gone: drop the record by hand.
      DropCargoRecord(pccd, 0);
    }
    // The handle is read again, since the node may have gone while it was being removed.
    CGuiNode *pgn = hgn.Get();
    if (pgn != nullptr && !guiIsTerminated(pgn)) guiDestroyNode(pgn);
  }
  CPanel::OnPreTerminate();
}

// Takes the largest width and the largest height over the visible cargo, each on its own: nodes of
// 200x100 and 150x300 give 200x300. Sizes of neighbouring decks are not added up. Without visible
// cargo the answer is {-1, -1}.
Vector2l CCarrierPanel::GetPreferredSize() {
  Vector2l vSize{-1, -1};
  BOOL bAny = FALSE;
  for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
    for (CCarrierPanelCargo *pcpc : pccd->ccd_ccpcCargo) {
      CGuiNode *pgn = pcpc->cpc_hgnNode.Get();
      if (!pcpc->cpc_bVisible || pgn == nullptr) continue;
      const Vector2l v = guiGetPreferredSize(pgn);
      if (!bAny || v.x > vSize.x) vSize.x = v.x;
      if (!bAny || v.y > vSize.y) vSize.y = v.y;
      bAny = TRUE;
    }
  }
  return vSize;
}

// Asks the cargo to close and returns TRUE when at least one node refused. One refusal does not
// stop the others from being asked.
BOOL CCarrierPanel::OnClose() {
  // The nodes are gathered first: a node that closes leaves its deck, and the last one takes the deck along.
  CStaticStackArray<Handle<CGuiNode>> ahgn;
  for (INDEX iDeck = cp_ccpcdDecks.Count() - 1; iDeck >= 0; iDeck--) {
    CCarrierCargoDeck *pccd = cp_ccpcdDecks[iDeck];
    for (INDEX i = pccd->ccd_ccpcCargo.Count() - 1; i >= 0; i--) ahgn.Push(pccd->ccd_ccpcCargo[i]->cpc_hgnNode);
  }
  BOOL bRefused = FALSE;
  for (const Handle<CGuiNode> &hgn : ahgn) {
    CGuiNode *pgn = hgn.Get();
    // Closing an earlier node may have taken this one with it, which does not count as a refusal.
    if (pgn == nullptr || guiIsTerminated(pgn)) continue;
    // A node in this state may close only while active, so an inactive one counts as a refusal
    // without being asked.
    if (guiIsNodeBlocked(pgn, IDENT("NodeState.CloseOnlyIfActive")) && !guiIsNodeActive(pgn, IDENT())) {
      bRefused = TRUE;
      continue;
    }
    if (!guiRequestClose(pgn, FALSE)) bRefused = TRUE;
  }
  return bRefused;
}

// Searches deck by deck and stops at the first match. The index is set to -1 up front, so it is
// defined even when nothing is found.
CCarrierCargoDeck *CCarrierPanel::FindDeckOfNode(CGuiNode *pgn, INDEX *piCargo) {
  if (piCargo != nullptr) *piCargo = -1;
  // Needed because a record whose node is gone yields null from its handle and would otherwise
  // match a null argument.
  if (pgn == nullptr) return nullptr;
  for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
    for (INDEX i = 0; i < pccd->ccd_ccpcCargo.Count(); i++) {
      if (pccd->ccd_ccpcCargo[i]->cpc_hgnNode.Get() != pgn) continue;
      if (piCargo != nullptr) *piCargo = i;
      return pccd;
    }
  }
  return nullptr;
}

// The index is valid whenever a deck comes back, so the record can be fetched without a further
// check.
CCarrierPanelCargo *CCarrierPanel::FindCargo(CGuiNode *pgn) {
  INDEX iCargo = -1;
  CCarrierCargoDeck *pccd = FindDeckOfNode(pgn, &iCargo);
  return pccd == nullptr ? nullptr : pccd->ccd_ccpcCargo[iCargo];
}

INDEX CCarrierPanel::GetDeckIndex(const CCarrierCargoDeck *pccd) {
  return pccd == nullptr ? -1 : cp_ccpcdDecks.GetIndex(pccd);
}

// Counts records, including hidden cargo and those whose node is gone. OnPreTerminate relies on
// this to see whether a removal made progress.
INDEX CCarrierPanel::CountCargo() const {
  INDEX ct = 0;
  for (const CCarrierCargoDeck *pccd : cp_ccpcdDecks) ct += pccd->ccd_ccpcCargo.Count();
  return ct;
}

GNodeDirection CCarrierPanel::GetEffectiveDirection() {
  if (!guiIsNodeDocked(this)) return cp_gndAlignent;
  // The stored direction is only overridden, not changed: a horizontal carrier docked on the left
  // answers GND_VERTICAL and is horizontal again once undocked.
  switch (guiGetDockSide(this)) {
  case GNS_LEFT:
  case GNS_RIGHT: return GND_VERTICAL;
  case GNS_TOP:
  case GNS_BOTTOM: return GND_HORIZONTAL;
  default: return cp_gndAlignent;
  }
}

void CCarrierPanel::SetBarMode(BOOL bBarMode) {
  // Reduced to TRUE or FALSE first, since a value such as 2 would differ from a stored TRUE and
  // block the states a second time.
  bBarMode = bBarMode ? TRUE : FALSE;
  // Leaving early when nothing changes keeps one block matched by one unblock for each state.
  if (cp_bBarMode == bBarMode) return;
  cp_bBarMode = bBarMode;
  const IDENT aidStates[] = {IDENT("NodeState.UseBarModeTitleBar"), IDENT("NodeState.ForbidenBorders")};
  for (const IDENT &idState : aidStates) {
    if (bBarMode) {
      guiBlockNode(this, idState);
    } else {
      guiUnblockNode(this, idState);
    }
  }
}

// Declares the carrier pointer in the calling function and returns from that function when there
// is none, so it must stand as a statement of its own at the top. Void operations pass an empty
// result, which leaves a plain return.
#define CP_RESOLVE(pcp, result)                                                                                \
  CCarrierPanel *pcp = CarrierOf(this);                                                                        \
  if (pcp == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

CCarrierCargoDeck *ICarrierPanel::AddCargo(CGuiNode *pgn, CCarrierCargoDeck *pccd, GNodeOrder gnoDeck,
                                           CGuiNode *pgnNeighbour, GNodeOrder gnoNode) {
  CP_RESOLVE(pcp, nullptr);
  return pcp->AddCargo(pgn, pccd, gnoDeck, pgnNeighbour, gnoNode);
}

void ICarrierPanel::RemoveCargo(CGuiNode *pgn, BOOL bCleanup) {
  CP_RESOLVE(pcp, );
  pcp->RemoveCargo(pgn, bCleanup);
}

BOOL ICarrierPanel::RestoreCargo(CGuiNode *pgn) {
  CP_RESOLVE(pcp, FALSE);
  return pcp->RestoreCargo(pgn);
}

void ICarrierPanel::StoreNodePlacement(CGuiNode *pgn) {
  CP_RESOLVE(pcp, );
  pcp->StoreNodePlacement(pgn);
}

INDEX ICarrierPanel::GetDeckCount() {
  CP_RESOLVE(pcp, 0);
  return pcp->cp_ccpcdDecks.Count();
}

CCarrierCargoDeck *ICarrierPanel::GetDeck(INDEX iDeck) {
  CP_RESOLVE(pcp, nullptr);
  if (iDeck < 0 || iDeck >= pcp->cp_ccpcdDecks.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pcp->cp_ccpcdDecks[iDeck];
}

// Only a null node is reported here. A node that no deck holds passes a null deck to GetDeckIndex
// and comes out as -1.
INDEX ICarrierPanel::GetDeckIndexOfNode(CGuiNode *pgn) {
  CP_RESOLVE(pcp, -1);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return pcp->GetDeckIndex(pcp->FindDeckOfNode(pgn));
}

void ICarrierPanel::SetBarMode(BOOL bBarMode) {
  CP_RESOLVE(pcp, );
  pcp->SetBarMode(bBarMode);
}

GNodeDirection ICarrierPanel::GetAlignment() {
  CP_RESOLVE(pcp, GNodeDirection(-1));
  return pcp->GetEffectiveDirection();
}

BOOL ICarrierPanel::UsesNormalTitleBar() {
  CP_RESOLVE(pcp, FALSE);
  return !pcp->cp_bBarMode;
}

BOOL ICarrierPanel::AllowsBorders() {
  CP_RESOLVE(pcp, FALSE);
  return !pcp->cp_bBarMode;
}

BOOL ICarrierPanel::CanGiveCargo() {
  CP_RESOLVE(pcp, FALSE);
  return !pcp->cp_bBarMode;
}

// Returns the interface of a fully initialized carrier. Parent, identifier and rectangle are set
// between the node's pre-initialization and its initialization, so they are in place when
// guiInitializeNode runs.
ICarrierPanel *guiCreateCarrierPanel(IGuiNode *pinParent, const CGNodeRect &rc, INDEX /*iFlag*/, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Panel.Carrier"));
  CCarrierPanel *pcp = CarrierOf(pgoi);
  // Both the object and its interface must be of the carrier classes before the cast below.
  // Whatever else was created is destroyed, so a failure leaves nothing behind.
  if (pcp == nullptr || !guiIsOfClass(pgoi, ICarrierPanel::mdGetStaticType())) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  ICarrierPanel *picp = static_cast<ICarrierPanel *>(pgoi);
  guiInitializeObject(picp);
  guiPreInitializeNode(pcp);
  guiSetParent(pcp, pinParent == nullptr ? nullptr : pinParent->GetNode());
  guiSetNodeIdent(pcp, idIdentifier);
  guiSetRelativeRect(pcp, rc);
  pcp->SetTitle("Carrier panel");
  guiInitializeNode(pcp);
  guiCompleteObject(picp);
  return picp;
}

ICarrierPanel *guiFindCarrierPanel(CGuiNode *pgn, IDENT idIdentifier, ULONG ulFlags) {
  return guiGetCarrierPanel(guiFindChild(pgn, idIdentifier, ulFlags));
}

CCarrierPanel *guiGetCarrierPanelObject(CGuiNode *pgn) {
  return guiIsOfClass(pgn, CCarrierPanel::mdGetStaticType()) ? static_cast<CCarrierPanel *>(pgn) : nullptr;
}

// The reverse of CarrierOf: from the node to its interface, with both classes checked.
ICarrierPanel *guiGetCarrierPanel(CGuiNode *pgn) {
  CCarrierPanel *pcp = guiGetCarrierPanelObject(pgn);
  IGuiObject *pgoi = pcp == nullptr ? nullptr : CGuiObject::GetInterface(pcp);
  return guiIsOfClass(pgoi, ICarrierPanel::mdGetStaticType()) ? static_cast<ICarrierPanel *>(pgoi) : nullptr;
}

ICarrierPanel *guiGetDeckOwner(CCarrierCargoDeck *pccd) {
  if (pccd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pccd->ccp_pcpiOwner;
}


INDEX guiGetDeckCargoCount(CCarrierCargoDeck *pccd) {
  if (pccd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pccd->ccd_ccpcCargo.Count();
}

// May return null without a report when the record outlived its node, so callers that loop up to
// guiGetDeckCargoCount must test each result.
CGuiNode *guiGetDeckCargoNode(CCarrierCargoDeck *pccd, INDEX iCargo) {
  if (pccd == nullptr || iCargo < 0 || iCargo >= pccd->ccd_ccpcCargo.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pccd->ccd_ccpcCargo[iCargo]->cpc_hgnNode.Get();
}

// Object and interface come from separate factories, and the initializer later finds the one
// through the other with CarrierOf.
void guiRegisterCarrierPanelKind() {
  guiRegisterObjectKind(IDENT("Panel.Carrier"), IDENT("Panel.Base"), &CreateCarrierPanel,
                        &CreateCarrierPanelInterface, &InitializeCarrierPanel, nullptr, &ClassInitCarrierPanel);
}
