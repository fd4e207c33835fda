// The decks of a carrier share its extent along one axis by their size weights: the weights are rebalanced
// when a deck comes or goes, the decks and the invisible extenders between them are placed by ratio
// coordinates, and dragging an extender moves weight from its deck to the next visible one.

#include "gui/panels/CarrierPanel.h"

#include "core/base/CodeGuard.h"
#include "gui/advanced/TabControl.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ExtenderNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/CarrierPanelInternal.h"

#include <algorithm>

namespace {

// No drag in progress (the bit pattern 0xFF61B1E6).
constexpr FLOAT CP_NO_DRAG_WEIGHT = -3.0e38f;
// The least extent an extender drag leaves to either of its two decks.
constexpr FLOAT CP_MIN_DECK_PIXELS = 16.0f;

BOOL IsVisibleDeck(const CCarrierCargoDeck *pccd) {
  for (const CCarrierPanelCargo *pcpc : pccd->ccd_ccpcCargo) {
    if (pcpc->cpc_bVisible) return TRUE;
  }
  return FALSE;
}

CGuiNode *ExtenderNode(const CCarrierCargoDeck *pccd) {
  return pccd->ccd_peniExtender == nullptr ? nullptr : pccd->ccd_peniExtender->GetNode();
}

void DestroyExtender(CCarrierCargoDeck *pccd) {
  CGuiNode *pgn = ExtenderNode(pccd);
  if (pgn != nullptr && !guiIsTerminated(pgn)) guiDestroyNode(pgn);
  pccd->ccd_peniExtender = nullptr;
}

// The extender whose drag the start weights belong to.
Handle<CGuiNode> &DraggedExtender() {
  static Handle<CGuiNode> s_hgn;
  return s_hgn;
}

// A coordinate at r times the carrier's logical size along the axis, plus o pixels.
CGNCRatio At(FLOAT fRatio, SLONG slOffset) { return CGNCRatio(fRatio, slOffset, GNCM_LOGICAL); }

} // namespace

FLOAT CCarrierPanel::cp_afDragStartWeights[2] = {CP_NO_DRAG_WEIGHT, CP_NO_DRAG_WEIGHT};

void CCarrierPanel::UpdateLayout() {
  const BOOL bVertical = GetEffectiveDirection() == GND_VERTICAL;
  const GNodeDirection gnd = bVertical ? GND_VERTICAL : GND_HORIZONTAL;

  FLOAT fSum = 0.0f;
  INDEX ctVisible = 0;
  for (const CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
    if (!IsVisibleDeck(pccd)) continue;
    fSum += pccd->ccd_fSizeWeight;
    ctVisible++;
  }
  for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
    if (IsVisibleDeck(pccd)) pccd->ccd_fSizeWeightN = fSum != 0.0f ? pccd->ccd_fSizeWeight / fSum : 0.0f;
  }

  for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
    if (!IsVisibleDeck(pccd) || ctVisible <= 1) {
      DestroyExtender(pccd);
      continue;
    }
    if (pccd->ccd_peniExtender != nullptr) continue;
    IExtenderNode *pien = guiCreateExtenderNode(this, CGNodeRect(0, 0, 1, 1), gnd, IDENT());
    if (pien == nullptr) continue;
    IExtenderNode::SetInvisible(pien, TRUE);
    guiSubscribeEvent(pien->GetNode(), IDENT("Message.ValueExtended"), this, &OnExtenderMoved, CARRIER_DESC);
    guiSubscribeEvent(pien->GetNode(), IDENT("Message.ExtensionComplete"), this, &OnExtensionComplete,
                      CARRIER_DESC);
    pccd->ccd_peniExtender = pien;
  }

  FLOAT s = 0.0f;
  INDEX k = 0;
  for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
    if (!IsVisibleDeck(pccd)) continue;
    const FLOAT w = pccd->ccd_fSizeWeightN;
    const BOOL bFirst = k == 0, bLast = k == ctVisible - 1;
    if (!bLast && pccd->ccd_peniExtender != nullptr) {
      // The extender fills the two pixels before the boundary: its far side is its own near side plus 2.
      const CGNCTarget gncOwnNear(nullptr, bVertical ? GNS_TOP : GNS_LEFT, 2);
      const CGNodeRect rcExtender = bVertical
                                        ? CGNodeRect(CGNCFixed(0), At(s + w, -2), CGNCGlued(0), gncOwnNear)
                                        : CGNodeRect(At(s + w, -2), CGNCFixed(0), gncOwnNear, CGNCGlued(0));
      guiSetRelativeRect(ExtenderNode(pccd), rcExtender);
      IExtenderNode::SetDirection(pccd->ccd_peniExtender, gnd);
    }
    CGuiNode *pgnTabs = pccd->ccd_ptciHolder == nullptr ? nullptr : pccd->ccd_ptciHolder->GetNode();
    if (pgnTabs != nullptr) {
      const CGNCFixed gncStart(0);
      const CGNCGlued gncEnd(0);
      const CGNCRatio gncAfter = At(s, 2), gncBefore = At(s + w, -2);
      const CGNodeCoord &gncNear = bFirst ? static_cast<const CGNodeCoord &>(gncStart) : gncAfter;
      const CGNodeCoord &gncFar = bLast ? static_cast<const CGNodeCoord &>(gncEnd) : gncBefore;
      guiSetRelativeRect(pgnTabs, bVertical ? CGNodeRect(CGNCFixed(0), gncNear, CGNCGlued(0), gncFar)
                                            : CGNodeRect(gncNear, CGNCFixed(0), gncFar, CGNCGlued(0)));
    }
    s += w;
    k++;
  }
}

void CCarrierPanel::Reweight(INDEX iDeck, BOOL bRemoved) {
  for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) DestroyExtender(pccd);
  const INDEX n = cp_ccpcdDecks.Count();
  if (iDeck < 0 || iDeck >= n) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCarrierCargoDeck *pccdAt = cp_ccpcdDecks[iDeck];
  if (bRemoved) {
    if (n < 2) return;
    const FLOAT fShare = pccdAt->ccd_fSizeWeight / FLOAT(n - 1);
    for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
      if (pccd != pccdAt) pccd->ccd_fSizeWeight += fShare;
    }
    return;
  }
  if (n == 1) {
    pccdAt->ccd_fSizeWeight = 1.0f;
    return;
  }
  const FLOAT fNew = 1.0f / FLOAT(n);
  const FLOAT fCut = 1.0f / FLOAT(n - 1) - fNew;
  FLOAT fOthers = 0.0f, fLeast = 0.0f;
  BOOL bFirst = TRUE;
  for (const CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
    if (pccd == pccdAt) continue;
    fOthers += pccd->ccd_fSizeWeight;
    fLeast = bFirst ? pccd->ccd_fSizeWeight : std::min(fLeast, pccd->ccd_fSizeWeight);
    bFirst = FALSE;
  }
  pccdAt->ccd_fSizeWeight = fNew;
  if (fLeast - fCut > 0.0f) {
    for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
      if (pccd != pccdAt) pccd->ccd_fSizeWeight -= fCut;
    }
    return;
  }
  // A deck that an earlier drag left narrower than the cut would get no or a negative share: the others give
  // the same total up in proportion to their weights instead, so every deck keeps a share.
  const FLOAT fTotalCut = fCut * FLOAT(n - 1);
  const FLOAT fScale = fOthers > fTotalCut ? (fOthers - fTotalCut) / fOthers : 0.0f;
  for (CCarrierCargoDeck *pccd : cp_ccpcdDecks) {
    if (pccd == pccdAt) continue;
    pccd->ccd_fSizeWeight = fScale > 0.0f ? pccd->ccd_fSizeWeight * fScale : fNew;
  }
}

INDEX CCarrierPanel::OnExtenderMoved(void *pContext, CGuiObject *pgoSender) {
  CCarrierPanel *pcp = static_cast<CCarrierPanel *>(pContext);
  // Both arguments must be INDEX values; argument 0 (the step since the last message) is not used.
  guiGetCmdArgINDEX(0);
  const INDEX iDistance = guiGetCmdArgINDEX(1);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (!guiIsOfClass(pgoSender, CExtenderNode::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const INDEX ctDecks = pcp->cp_ccpcdDecks.Count();
  INDEX i = 0;
  while (i < ctDecks - 1 && ExtenderNode(pcp->cp_ccpcdDecks[i]) != pgoSender) i++;
  INDEX j = i + 1;
  while (j < ctDecks && !IsVisibleDeck(pcp->cp_ccpcdDecks[j])) j++;
  if (i >= ctDecks - 1 || j >= ctDecks) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CCarrierCargoDeck *pccdI = pcp->cp_ccpcdDecks[i];
  CCarrierCargoDeck *pccdJ = pcp->cp_ccpcdDecks[j];

  FLOAT fTotal = 0.0f;
  for (const CCarrierCargoDeck *pccd : pcp->cp_ccpcdDecks) {
    if (IsVisibleDeck(pccd)) fTotal += pccd->ccd_fSizeWeight;
  }
  const Box2l boxClient = guiGetClientBox(pcp);
  const SLONG slExtent = pcp->GetEffectiveDirection() == GND_VERTICAL ? boxClient.GetHeight() : boxClient.GetWidth();
  // A carrier of no extent has nothing to share out.
  if (slExtent <= 0) return FALSE;

  // A drag whose end never came (its extender went with a rebalancing, or its carrier with the drag) would
  // leave its start weights to the next drag of any carrier: a drag of another extender starts afresh.
  if (cp_afDragStartWeights[0] == CP_NO_DRAG_WEIGHT || DraggedExtender().Get() != pgoSender) {
    cp_afDragStartWeights[0] = pccdI->ccd_fSizeWeight;
    cp_afDragStartWeights[1] = pccdJ->ccd_fSizeWeight;
    DraggedExtender() = Handle<CGuiNode>(static_cast<CGuiNode *>(pgoSender));
  }
  const FLOAT fDelta = FLOAT(iDistance) / FLOAT(slExtent) * fTotal;
  // Each of the two decks keeps at least a few pixels' share: a deck dragged to nothing or past it could not
  // be reached again, and a negative weight would turn the layout inside out.
  const FLOAT fPair = cp_afDragStartWeights[0] + cp_afDragStartWeights[1];
  const FLOAT fLeast = std::min(CP_MIN_DECK_PIXELS / FLOAT(slExtent) * fTotal, fPair / 2.0f);
  const FLOAT fWeightI = std::clamp(cp_afDragStartWeights[0] + fDelta, fLeast, fPair - fLeast);
  pccdI->ccd_fSizeWeight = fWeightI;
  pccdJ->ccd_fSizeWeight = cp_afDragStartWeights[1] - (fWeightI - cp_afDragStartWeights[0]);
  pcp->UpdateLayout();
  return TRUE;
}

INDEX CCarrierPanel::OnExtensionComplete(void *, CGuiObject *) {
  cp_afDragStartWeights[0] = CP_NO_DRAG_WEIGHT;
  cp_afDragStartWeights[1] = CP_NO_DRAG_WEIGHT;
  DraggedExtender() = Handle<CGuiNode>();
  return TRUE;
}
