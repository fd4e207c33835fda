// A carrier remembers where its cargo lay, under its persistent identifier in the preserved data, so that a
// node taken out, or made again in a later run, comes back into the same deck beside the same neighbours.
// The records come back from the profile's preference file, where anything may have changed them: a deck
// that no longer exists, a node listed twice, empty lists and unknown or empty identifiers are skipped, and a
// node is placed once.

#include "gui/panels/CarrierPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/NodeInterface.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCargoDeckPData, void, 1, MDO_CREATABLE)
  MD_MEMBER(cdpd_idIdentifier, "1")
  MD_MEMBER(cdpd_fSizeWeight, "2")
  MD_MEMBER(cdpd_aidCargoNodes, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(CCarrierPanelPData, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(cppd_acdpdDecks, "1")
MD_END_CLASS();

namespace {

// Takes every entry of the node out of every deck record, and drops the deck records left empty.
void ForgetNode(CCarrierPanelPData &cppd, IDENT idNode) {
  CStaticStackArray<CCargoDeckPData> &acdpd = cppd.cppd_acdpdDecks;
  for (INDEX iRecord = acdpd.Count() - 1; iRecord >= 0; iRecord--) {
    CStaticStackArray<IDENT> &aid = acdpd[iRecord].cdpd_aidCargoNodes;
    for (INDEX i = aid.Count() - 1; i >= 0; i--) {
      if (aid[i] == idNode) aid.Delete(i);
    }
    if (aid.Count() == 0) acdpd.Delete(iRecord);
  }
}

INDEX FindDeckRecord(const CCarrierPanelPData &cppd, IDENT idDeck) {
  for (INDEX i = 0; i < cppd.cppd_acdpdDecks.Count(); i++) {
    if (cppd.cppd_acdpdDecks[i].cdpd_idIdentifier == idDeck) return i;
  }
  return -1;
}

INDEX FindInList(const CStaticStackArray<IDENT> &aid, IDENT id) {
  for (INDEX i = 0; i < aid.Count(); i++) {
    if (aid[i] == id) return i;
  }
  return -1;
}

// The deck a record stands for: the deck of the record's identifier. A record without one (a damaged file)
// stands for the deck that holds a node it lists, so that its nodes come back into one deck in their order,
// not each into a new deck of its own.
CCarrierCargoDeck *DeckOfRecord(const CDynamicContainer<CCarrierCargoDeck> &cccd, const CCargoDeckPData &cdpd) {
  if (!cdpd.cdpd_idIdentifier.IsEmpty()) {
    for (CCarrierCargoDeck *pccd : cccd) {
      if (pccd->ccd_idIdentifier == cdpd.cdpd_idIdentifier) return pccd;
    }
    return nullptr;
  }
  for (CCarrierCargoDeck *pccd : cccd) {
    for (CCarrierPanelCargo *pcpc : pccd->ccd_ccpcCargo) {
      const IDENT idCargo = guiGetPersistentIdent(pcpc->cpc_hgnNode.Get());
      if (!idCargo.IsEmpty() && FindInList(cdpd.cdpd_aidCargoNodes, idCargo) >= 0) return pccd;
    }
  }
  return nullptr;
}

} // namespace

void CCarrierPanel::StoreNodePlacement(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const IDENT idCarrier = guiGetPersistentIdent(this);
  const IDENT idNode = guiGetPersistentIdent(pgn);
  if (idCarrier.IsEmpty() || idNode.IsEmpty()) return;
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  CCarrierPanelPData *pcppd = guiFindCarrierPanelPData(pcdh, idCarrier, TRUE);
  if (pcppd == nullptr) return;
  CStaticStackArray<CCargoDeckPData> &acdpd = pcppd->cppd_acdpdDecks;

  ForgetNode(*pcppd, idNode);
  INDEX iCargo = -1;
  CCarrierCargoDeck *pccd = FindDeckOfNode(pgn, &iCargo);
  if (pccd == nullptr) {
    if (acdpd.Count() == 0) guiRemoveCustomData(pcdh, pcppd);
    return;
  }

  INDEX iRecord = FindDeckRecord(*pcppd, pccd->ccd_idIdentifier);
  if (iRecord < 0) {
    // Before the record of the first later deck that has one, so the records keep the decks' order.
    iRecord = acdpd.Count();
    for (INDEX iDeck = GetDeckIndex(pccd) + 1; iDeck < cp_ccpcdDecks.Count(); iDeck++) {
      const INDEX iLater = FindDeckRecord(*pcppd, cp_ccpcdDecks[iDeck]->ccd_idIdentifier);
      if (iLater < 0) continue;
      iRecord = iLater;
      break;
    }
    acdpd.Insert(iRecord, CCargoDeckPData());
  }
  CCargoDeckPData &cdpd = acdpd[iRecord];
  cdpd.cdpd_idIdentifier = pccd->ccd_idIdentifier;
  cdpd.cdpd_fSizeWeight = pccd->ccd_fSizeWeight;

  INDEX iAt = cdpd.cdpd_aidCargoNodes.Count();
  for (INDEX i = iCargo + 1; i < pccd->ccd_ccpcCargo.Count(); i++) {
    const IDENT idLater = guiGetPersistentIdent(pccd->ccd_ccpcCargo[i]->cpc_hgnNode.Get());
    const INDEX iListed = idLater.IsEmpty() ? -1 : FindInList(cdpd.cdpd_aidCargoNodes, idLater);
    if (iListed < 0) continue;
    iAt = iListed;
    break;
  }
  cdpd.cdpd_aidCargoNodes.Insert(iAt, idNode);
}

BOOL CCarrierPanel::RestoreCargo(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const IDENT idCarrier = guiGetPersistentIdent(this);
  const IDENT idNode = guiGetPersistentIdent(pgn);
  if (idCarrier.IsEmpty() || idNode.IsEmpty() || FindCargo(pgn) != nullptr) return FALSE;
  const CCarrierPanelPData *pcppd = guiFindCarrierPanelPData(guiGetPreservedDataHolder(), idCarrier, FALSE);
  if (pcppd == nullptr) return FALSE;
  const CStaticStackArray<CCargoDeckPData> &acdpd = pcppd->cppd_acdpdDecks;
  INDEX iRecord = 0, iEntry = -1;
  for (; iRecord < acdpd.Count() && iEntry < 0; iRecord++) iEntry = FindInList(acdpd[iRecord].cdpd_aidCargoNodes, idNode);
  if (iEntry < 0) return FALSE;
  iRecord--;
  const CCargoDeckPData &cdpd = acdpd[iRecord];
  const IDENT idDeck = cdpd.cdpd_idIdentifier;

  CCarrierCargoDeck *pccdTarget = DeckOfRecord(cp_ccpcdDecks, cdpd);

  CCarrierCargoDeck *pccdWhere = nullptr;
  GNodeOrder gnoDeck = GNO_NEXT, gnoNode = GNO_NEXT;
  CGuiNode *pgnNeighbour = nullptr;
  if (pccdTarget != nullptr) {
    pccdWhere = pccdTarget;
    gnoDeck = GNO_EXACT;
    // The nearest earlier entry that names a node of the deck by the node's own identifier.
    for (INDEX i = iEntry - 1; i >= 0 && pgnNeighbour == nullptr; i--) {
      const IDENT idListed = cdpd.cdpd_aidCargoNodes[i];
      if (idListed.IsEmpty()) continue;
      for (CCarrierPanelCargo *pcpc : pccdTarget->ccd_ccpcCargo) {
        CGuiNode *pgnCargo = pcpc->cpc_hgnNode.Get();
        if (pgnCargo != nullptr && guiGetNodeIdent(pgnCargo) == idListed) {
          pgnNeighbour = pgnCargo;
          break;
        }
      }
    }
    if (pgnNeighbour == nullptr && pccdTarget->ccd_ccpcCargo.Count() > 0) {
      pgnNeighbour = pccdTarget->ccd_ccpcCargo[0]->cpc_hgnNode.Get();
      gnoNode = GNO_PREV;
    }
  } else {
    // After the deck of the nearest earlier record whose deck exists, else before the first deck.
    for (INDEX i = iRecord - 1; i >= 0 && pccdWhere == nullptr; i--) pccdWhere = DeckOfRecord(cp_ccpcdDecks, acdpd[i]);
    if (pccdWhere == nullptr && cp_ccpcdDecks.Count() > 0) {
      pccdWhere = cp_ccpcdDecks[0];
      gnoDeck = GNO_PREV;
    }
  }

  CCarrierCargoDeck *pccdNow = AddCargo(pgn, pccdWhere, gnoDeck, pgnNeighbour, gnoNode);
  if (pccdNow == nullptr) return FALSE;
  // The adding's messages may have rewritten the records: the identifier was copied before.
  if (!idDeck.IsEmpty() && GetDeckIndex(pccdNow) >= 0) pccdNow->ccd_idIdentifier = idDeck;
  return TRUE;
}

CCarrierPanelPData *guiFindCarrierPanelPData(CCustomDataHolder *pcdh, IDENT idCarrier, BOOL bCreate) {
  if (pcdh == nullptr) return nullptr;
  auto *pcppd = static_cast<CCarrierPanelPData *>(
      guiFindCustomData(pcdh, CCarrierPanelPData::mdGetStaticType(), idCarrier));
  if (pcppd != nullptr || !bCreate) return pcppd;
  pcppd = memNew<CCarrierPanelPData>();
  if (!guiAddCustomData(pcdh, pcppd, idCarrier)) {
    memDeleteObject(pcppd);
    return nullptr;
  }
  return pcppd;
}
