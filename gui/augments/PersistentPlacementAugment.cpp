/*
 * Saves a node's box under its persistent identifier and puts it back on a later node of the same
 * identifier. Storing turns the absolute box into four fixed coordinates in a record of the
 * preserved custom data, replacing the identifier's entry or adding one. Restoring reads the same
 * record but checks it first: SoleEntry wants exactly one entry, and StoredBox wants four fixed
 * sides that form a box. Decorators reach the store through a hook that the service sets at its
 * start and clears at its stop.
 */
#include "gui/augments/PersistentPlacementAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiNode.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

#include <climits>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CNodePlacementPData, void, 1, MDO_CREATABLE)
  MD_MEMBER(nppd_idIdentifer, "1")
  MD_MEMBER(nppd_rcPlacement, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CPlacementPData, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(ppd_anppdPlacements, "1")
MD_END_CLASS();
// The augment registers no members because it keeps no state of its own; the placements live in
// the record.
MD_BEGIN_CLASS(CPersistentPlacementAugment, CGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IPersistentPlacementAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &PlacementKind() {
  static const IDENT s_id("Augment.PersistentPlacement");
  return s_id;
}
const IDENT &PlacementRecord() {
  static const IDENT s_id("PersistantData.NodePlacement");
  return s_id;
}

CPersistentPlacementAugment *PlacementOf(IPersistentPlacementAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CPersistentPlacementAugment::mdGetStaticType())
             ? static_cast<CPersistentPlacementAugment *>(pgo)
             : nullptr;
}

// The side's value when it is a plain fixed coordinate; a file may hold any coordinate class, or none.
BOOL FixedValue(const CGNodeCoord *pgnc, SLONG &slValue) {
  // The data type must be CGNCFixed exactly; a class derived from it is refused too. This test is
  // what makes the cast below valid.
  if (pgnc == nullptr || pgnc->mdGetDataType() != CGNCFixed::mdGetStaticType()) return FALSE;
  slValue = static_cast<const CGNCFixed *>(pgnc)->gncf_slCoord;
  return TRUE;
}

// The stored box, when the entry makes one: four fixed sides, not inverted, with extents that the layout's
// arithmetic holds.
BOOL StoredBox(const CGNodeRect &rc, Box2l &box) {
  // On FALSE the box may be partly filled, so callers must not use it.
  if (!FixedValue(rc.px0, box.x0) || !FixedValue(rc.py0, box.y0) || !FixedValue(rc.px1, box.x1) ||
      !FixedValue(rc.py1, box.y1)) {
    return FALSE;
  }
  // Computed in the wider type because the difference of two valid sides can overflow: -1500000000
  // and 1500000000 give 3000000000, more than INT_MAX (2147483647), and the box is refused. Sides
  // 100 and 500 give 400 and pass, and so does an extent of zero.
  const SQUAD sqWidth = SQUAD(box.x1) - box.x0, sqHeight = SQUAD(box.y1) - box.y0;
  return sqWidth >= 0 && sqHeight >= 0 && sqWidth <= INT_MAX && sqHeight <= INT_MAX;
}

// The one entry of the identifier; null when there is none, or more than one (a damaged file: neither is
// more right than the other).
const CNodePlacementPData *SoleEntry(const CPlacementPData &ppd, IDENT idIdentifier) {
  const CNodePlacementPData *pnppd = nullptr;
  for (INDEX i = 0; i < ppd.ppd_anppdPlacements.Count(); i++) {
    if (ppd.ppd_anppdPlacements[i].nppd_idIdentifer != idIdentifier) continue;
    // A second match stops the scan with null, so RestorePlacement leaves the node where it is.
    if (pnppd != nullptr) return nullptr;
    pnppd = &ppd.ppd_anppdPlacements[i];
  }
  return pnppd;
}

void StoreNodePlacement(CGuiNode *pgn) {
  IPersistentPlacementAugment *pi = guiFindPersistentPlacementAugment(pgn);
  if (pi != nullptr) pi->StorePlacement();
}

CGuiObject *CreatePlacementAugment() { return memNew<CPersistentPlacementAugment>(); }
IGuiObject *CreatePlacementInterface() { return memNew<IPersistentPlacementAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

void StartPlacementAugment() {
  guiRegisterPersistentPlacementAugmentKind();
  guiGetDecoratorHooks().dh_pfStoreNodePlacement = &StoreNodePlacement;
}

void StopPlacementAugment() {
  CDecoratorHooks &dh = guiGetDecoratorHooks();
  // Clears the hook only while it still holds this function, so a replacement set by other code
  // survives the stop.
  if (dh.dh_pfStoreNodePlacement == &StoreNodePlacement) dh.dh_pfStoreNodePlacement = nullptr;
}

} // namespace

SVC_DECLARE_SERVICE(PersistentPlacementAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartPlacementAugment,
                    StopPlacementAugment);

CPersistentPlacementAugment::CPersistentPlacementAugment() { goa_idIdentifier = PlacementKind(); }

void CPersistentPlacementAugment::StorePlacement() {
  CGuiNode *pgn = gna_pgnNode;
  const IDENT idPersistent = guiResolveNodeIdent(pgn);
  if (pgn == nullptr || idPersistent.IsEmpty()) return;
  // TRUE has the record made on the first store; null then means no holder or a failed add, and
  // nothing is stored.
  CPlacementPData *pppd = guiObtainPlacementPData(guiGetPreservedDataHolder(), PlacementRecord(), TRUE);
  if (pppd == nullptr) return;
  INDEX i = 0;
  while (i < pppd->ppd_anppdPlacements.Count() && pppd->ppd_anppdPlacements[i].nppd_idIdentifer != idPersistent) i++;
  // The index equals the count when no entry matched. Pushing makes it valid: with three entries
  // and no match i is 3, and the new entry lands at 3.
  if (i == pppd->ppd_anppdPlacements.Count()) {
    CNodePlacementPData nppd;
    nppd.nppd_idIdentifer = idPersistent;
    pppd->ppd_anppdPlacements.Push(nppd);
  }
  // The absolute box lies in the parent's client frame, the frame the relative rectangle is laid out in, so
  // a restore under the same parent puts a nested node back on the same screen place.
  const Box2l box = guiGetAbsoluteBox(pgn);
  // Each side is written as a CGNCFixed because FixedValue accepts no other class on restore.
  pppd->ppd_anppdPlacements[i].nppd_rcPlacement =
      CGNodeRect(CGNCFixed(box.x0), CGNCFixed(box.y0), CGNCFixed(box.x1), CGNCFixed(box.y1));
}

BOOL CPersistentPlacementAugment::RestorePlacement() {
  CGuiNode *pgn = gna_pgnNode;
  const IDENT idPersistent = guiResolveNodeIdent(pgn);
  if (pgn == nullptr || idPersistent.IsEmpty() || guiGetPreservedDataPrefs() == nullptr) return FALSE;
  // FALSE keeps a mere restore from leaving an empty record in the preserved data.
  const CPlacementPData *pppd = guiObtainPlacementPData(guiGetPreservedDataHolder(), PlacementRecord(), FALSE);
  if (pppd == nullptr) return FALSE;
  const CNodePlacementPData *pnppd = SoleEntry(*pppd, idPersistent);
  Box2l box;
  if (pnppd == nullptr || !StoredBox(pnppd->nppd_rcPlacement, box)) return FALSE;
  guiSetRelativeRect(pgn, CGNodeRect(CGNCFixed(box.x0), CGNCFixed(box.y0), CGNCFixed(box.x1), CGNCFixed(box.y1)));
  return TRUE;
}

void IPersistentPlacementAugment::StorePlacement() {
  CPersistentPlacementAugment *pppa = PlacementOf(this);
  if (pppa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pppa->StorePlacement();
}

BOOL IPersistentPlacementAugment::RestorePlacement() {
  CPersistentPlacementAugment *pppa = PlacementOf(this);
  if (pppa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pppa->RestorePlacement();
}

IPersistentPlacementAugment *guiFindPersistentPlacementAugment(CGuiNode *pgn) {
  return static_cast<IPersistentPlacementAugment *>(
      guiFindAugmentOfKind(pgn, PlacementKind(), IPersistentPlacementAugment::mdGetStaticType()));
}

IPersistentPlacementAugment *guiAttachPersistentPlacementAugment(CGuiNode *pgn) {
  // The kind is not registered here, so StartPlacementAugment or another caller of the
  // registration has to have run first.
  auto *pi = static_cast<IPersistentPlacementAugment *>(
      guiCreateAugmentOfKind(pgn, PlacementKind(), IPersistentPlacementAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  guiCompleteObject(pi);
  return pi;
}

void guiRegisterPersistentPlacementAugmentKind() {
  if (guiFindObjectKind(PlacementKind()) != nullptr) return;
  guiRegisterObjectKind(PlacementKind(), IDENT("Augment.Base"), &CreatePlacementAugment, &CreatePlacementInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

BOOL guiRestoreNodePlacement(CGuiNode *pgn) {
  IPersistentPlacementAugment *pi = guiFindPersistentPlacementAugment(pgn);
  return pi != nullptr && pi->RestorePlacement();
}

CPlacementPData *guiObtainPlacementPData(CCustomDataHolder *pcdh, IDENT idIdentifier, BOOL bCreate) {
  if (pcdh == nullptr) return nullptr;
  auto *pppd = static_cast<CPlacementPData *>(guiFindCustomData(pcdh, CPlacementPData::mdGetStaticType(), idIdentifier));
  if (pppd != nullptr || !bCreate) return pppd;
  pppd = memNew<CPlacementPData>();
  // After a refused add the holder does not have the new record, so it is deleted here instead of
  // leaking.
  if (!guiAddCustomData(pcdh, pppd, idIdentifier)) {
    memDeleteObject(pppd);
    return nullptr;
  }
  return pppd;
}
