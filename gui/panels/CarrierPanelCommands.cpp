// Ctrl+PgDn and Ctrl+PgUp step through the visible cargo of the active node's deck, wrapping, and never
// leave that deck.

#include "gui/panels/CarrierPanel.h"

#include "core/base/CodeGuard.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/panels/CarrierPanelInternal.h"

namespace {

constexpr ULONG KEY_CTRL_PAGEUP = 0x80000088, KEY_CTRL_PAGEDOWN = 0x80000089;

// The context is read as a CGuiObject before its class is checked, so the caller must pass a
// CGuiObject or null. An object of another class gives null.
CCarrierPanel *CarrierOfContext(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CCarrierPanel::mdGetStaticType()) ? static_cast<CCarrierPanel *>(pgo) : nullptr;
}

// Returns TRUE only once Activate has been called. A context that is not a carrier is reported,
// while having no active cargo is an ordinary case and just returns FALSE.
INDEX ShowNeighbour(void *pContext, INDEX iDirection) {
  CCarrierPanel *pcp = CarrierOfContext(pContext);
  if (pcp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CGuiNode *pgnActive = pcp->FindActiveCargoNode();
  if (pgnActive == nullptr) return FALSE;
  CGuiNode *pgnNext = pcp->GetNeighbourCargoNode(pgnActive, iDirection);
  IActivationAugment *piaa = pgnNext == nullptr ? nullptr : IActivationAugment::Find(pgnNext);
  if (piaa == nullptr) return FALSE;
  piaa->Activate(IDENT());
  return TRUE;
}

INDEX CmdShowNextCargoNode(void *pContext) { return ShowNeighbour(pContext, +1); }
INDEX CmdShowPrevCargoNode(void *pContext) { return ShowNeighbour(pContext, -1); }

} // namespace

void CCarrierPanel::RegisterCommands() {
  // The handler's existence marks the commands and shortcuts as registered, so later calls return
  // here and bind nothing twice.
  if (guiFindCommandHandler(IDENT(CARRIER_HANDLER)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(CARRIER_HANDLER));
  if (pch == nullptr) return;
  CCommandHandler::RegisterCommand(pch, "Command.ShowNextCargoNode", "", &CmdShowNextCargoNode, nullptr);
  CCommandHandler::RegisterCommand(pch, "Command.ShowPrevCargoNode", "", &CmdShowPrevCargoNode, nullptr);
  CCommandHandler::BindShortcut(pch, "Command.ShowNextCargoNode", "", KEY_CTRL_PAGEDOWN, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(pch, "Command.ShowPrevCargoNode", "", KEY_CTRL_PAGEUP, CAE_DIRECT_KEYPRESS, nullptr);
}

// Searches decks in order and the cargo within each. Cargo whose node is gone or has no activation
// augment is passed over.
CGuiNode *CCarrierPanel::FindActiveCargoNode() {
  for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
    for (CCarrierPanelCargo *pcpc : pccd->ccd_ccpcCargo) {
      CGuiNode *pgn = pcpc->cpc_hgnNode.Get();
      if (pgn != nullptr && IActivationAugment::Find(pgn) != nullptr && guiIsNodeActive(pgn, IDENT())) return pgn;
    }
  }
  return nullptr;
}

CGuiNode *CCarrierPanel::GetNeighbourCargoNode(CGuiNode *pgn, INDEX iDirection) {
  INDEX iCargo = -1;
  CCarrierCargoDeck *pccd = FindDeckOfNode(pgn, &iCargo);
  if (pccd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // The visible cargo in tab order; a hidden node stands where the last visible cargo before it stands.
  CStaticStackArray<INDEX> aiVisible;
  INDEX p = -1;
  for (INDEX i = 0; i < pccd->ccd_ccpcCargo.Count(); i++) {
    if (pccd->ccd_ccpcCargo[i]->cpc_bVisible) aiVisible.Push(i);
    // p is a position in aiVisible, not in the deck. With A visible, B hidden and C visible,
    // aiVisible is {0, 2}; B gives p = 0 and C gives p = 1.
    if (i == iCargo) p = aiVisible.Count() - 1;
  }
  const INDEX n = aiVisible.Count();
  if (p < 0 || n == 0) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // The last step, k = n, lands on the start position again, so a deck's sole visible cargo is its
  // own neighbour.
  for (INDEX k = 1; k <= n; k++) {
    // A negative operand leaves a negative remainder in C++, hence the second + n. With n = 3, p =
    // 0, k = 1 and direction -1: -1 % 3 = -1, plus 3 is 2, the last entry.
    const INDEX iAt = ((p + k * iDirection) % n + n) % n;
    CGuiNode *pgnCandidate = pccd->ccd_ccpcCargo[aiVisible[iAt]]->cpc_hgnNode.Get();
    if (pgnCandidate != nullptr && IActivationAugment::Find(pgnCandidate) != nullptr) return pgnCandidate;
  }
  return nullptr;
}
