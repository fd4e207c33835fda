#include "engine/physics/CollisionDomain.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/CollisionGrid.h"
#include "engine/physics/Hull.h"
#include "engine/world/World.h"

#include <unordered_set>

MD_MODULE("Engine");

BOOL cld_bUseCollisionGrid = TRUE;
MD_VARIABLE_AS(cld_bUseCollisionGrid, "BOOL", 6);

// The lists and the grid are never copied with the domain (the grid would be shared and deleted twice), and
// the lists are registered as plain references: deleting a domain must never delete the hulls, which belong to
// their entities. The grid is the domain's own: a read replaces the constructor's grid by the stored one.
MD_BEGIN_CLASS(CCollisionDomain, void, 4, MDO_CREATABLE)
  MD_MEMBER(cd_chuHulls, "1").Flags(SMF_DONTCOPY)
  MD_MEMBER(cd_pcgCollisionGrid, "2").Flags(SMF_OWNED | SMF_DONTCOPY)
  MD_MEMBER(cd_chuActiveHulls, "3").Flags(SMF_DONTCOPY)
  MD_MEMBER(cd_bProcessingCollisions, "4").Type("BOOL")
  MD_HOOK(DTFN_POSTLOAD, OnAfterRead)
MD_END_CLASS();

namespace {

// Every world gets its collision domain with its other domains, and its grid follows the world's.
const bool cld_bDomainMakerInstalled = [] {
  CWorldDomainMaker<CCollisionDomain> &dm = wldGetDomainMakers().wdm_Collision;
  dm.dm_pfCreate = []() -> CCollisionDomain * { return memNew<CCollisionDomain>(); };
  dm.dm_pfDelete = [](CCollisionDomain *pcd) { memDelete(pcd); };
  dm.dm_pfApplyGrid = [](CCollisionDomain *pcd, INDEX iSubdivision, FLOAT fWorldSize) {
    if (pcd == nullptr || pcd->cd_pcgCollisionGrid == nullptr) return;
    CCollisionGrid &cg = *pcd->cd_pcgCollisionGrid;
    // A world read from a file applies its settings again: a grid that has them keeps what it holds.
    if (cg.cgd_iGridLevels == iSubdivision && cg.cgd_fGridWorldSize == fWorldSize) return;
    cg.Initialize(iSubdivision, fWorldSize);
    for (CHull *phu : pcd->cd_chuHulls) cg.AddHull(phu);
  };
  return true;
}();

} // namespace

CCollisionDomain::CCollisionDomain() {
  cd_pcgCollisionGrid = memNew<CCollisionGrid>();
  cd_pcgCollisionGrid->Initialize(CLD_DEFAULT_LEVELS, CLD_DEFAULT_WORLD_SIZE);
}

CCollisionDomain::~CCollisionDomain() {
  // The hulls outlive the domain: they forget it and their registration, so that none leaves it later.
  for (CHull *phu : cd_chuHulls) {
    if (phu == nullptr || phu->hu_pcdDomain != this) continue;
    phu->hu_pcdDomain = nullptr;
    phu->hu_iDomainIndex = -1;
    phu->as_ulFlags &= ~ULONG(ASF_ADDEDTODOMAIN);
    phu->SetGridCells(0, -1, 0, -1, -1);
  }
  cd_chuHulls.Clear();
  cd_chuActiveHulls.Clear();
  memDelete(cd_pcgCollisionGrid);
  cd_pcgCollisionGrid = nullptr;
}

void CCollisionDomain::AddHull(CHull *phu) {
  if (phu == nullptr || (phu->as_ulFlags & ASF_ADDEDTODOMAIN)) return;
  phu->hu_iDomainIndex = cd_chuHulls.Count();
  cd_chuHulls.Add(phu);
  if (cd_pcgCollisionGrid != nullptr) cd_pcgCollisionGrid->AddHull(phu);
  phu->as_ulFlags |= ASF_ADDEDTODOMAIN;
  phu->hu_pcdDomain = this;
}

void CCollisionDomain::RemoveHull(CHull *phu) {
  if (phu == nullptr || !(phu->as_ulFlags & ASF_ADDEDTODOMAIN)) return;
  // The last hull fills the place; a place that does not hold the hull (a copied flag) is searched for.
  INDEX i = phu->hu_iDomainIndex;
  if (i < 0 || i >= cd_chuHulls.Count() || cd_chuHulls[i] != phu) i = cd_chuHulls.GetIndex(phu);
  if (i >= 0) {
    CHull *phuLast = cd_chuHulls[cd_chuHulls.Count() - 1];
    cd_chuHulls[i] = phuLast;
    if (phuLast != nullptr) phuLast->hu_iDomainIndex = i;
    cd_chuHulls.Resize(cd_chuHulls.Count() - 1);
  }
  phu->hu_iDomainIndex = -1;
  if (cd_pcgCollisionGrid != nullptr) cd_pcgCollisionGrid->RemoveHull(phu);
  phu->as_ulFlags &= ~ULONG(ASF_ADDEDTODOMAIN);
  if (phu->hu_pcdDomain == this) phu->hu_pcdDomain = nullptr;
}

void CCollisionDomain::UpdateHull(CHull *phu, const QuatVect *, const QuatVect *) {
  // A hull that has not joined yet has no cells to move; moving it would leave links that nothing removes.
  if (phu == nullptr || !(phu->as_ulFlags & ASF_ADDEDTODOMAIN) || cd_pcgCollisionGrid == nullptr) return;
  cd_pcgCollisionGrid->UpdateHull(phu);
}

void CCollisionDomain::ActivateHull(CHull *phu) {
  if (phu != nullptr && cd_chuActiveHulls.GetIndex(phu) < 0) cd_chuActiveHulls.Add(phu);
}

void CCollisionDomain::DeactivateHull(CHull *phu) {
  const INDEX i = cd_chuActiveHulls.GetIndex(phu);
  if (phu == nullptr || i < 0) return;
  if (cd_bProcessingCollisions) {
    cd_chuActiveHulls[i] = nullptr;
  } else {
    cd_chuActiveHulls.Remove(phu);
  }
}

namespace {

// Drops the null entries and all but the first of each hull; with a filter, also the hulls it refuses.
// Returns whether anything was dropped.
template <class Keep> BOOL KeepHullsOnce(CDynamicContainer<CHull> &chu, Keep bKeep) {
  std::unordered_set<CHull *> setSeen;
  INDEX ctKept = 0;
  for (INDEX i = 0; i < chu.Count(); i++) {
    CHull *phu = chu[i];
    if (phu == nullptr || !bKeep(phu) || !setSeen.insert(phu).second) continue;
    chu[ctKept++] = phu;
  }
  const BOOL bDropped = ctKept != chu.Count();
  chu.Resize(ctKept);
  return bDropped;
}

} // namespace

void CCollisionDomain::OnAfterRead() {
  CString strFault;
  if (cd_pcgCollisionGrid == nullptr) {
    cd_pcgCollisionGrid = memNew<CCollisionGrid>();
    cd_pcgCollisionGrid->Initialize(CLD_DEFAULT_LEVELS, CLD_DEFAULT_WORLD_SIZE);
    strFault = "it has no grid";
  }
  // The grid may have had its own turn already; if not, it has it now (and says what it drops).
  CCollisionGrid &cg = *cd_pcgCollisionGrid;
  cg.OnAfterRead();
  BOOL bRebuild = cg.cgd_bContentDropped;
  if (KeepHullsOnce(cd_chuHulls, [](CHull *) { return true; }) && strFault.IsEmpty()) {
    strFault = "a hull is listed twice";
  }
  // A hull another domain of the same read has taken stays with that one: two domains sharing a hull would
  // leave one of them holding it after it is gone.
  const auto bOurs = [this](CHull *phu) { return phu->hu_pcdDomain == nullptr || phu->hu_pcdDomain == this; };
  if (KeepHullsOnce(cd_chuHulls, bOurs) && strFault.IsEmpty()) {
    strFault = "a hull belongs to another domain";
  }
  if (!bRebuild && strFault.IsEmpty()) strFault = cg.FindRegistrationFault(cd_chuHulls);
  if (!strFault.IsEmpty()) {
    conWarning("Collision domain: %1; its grid is rebuilt from its hulls.\n", strFault);
    bRebuild = TRUE;
  }
  if (bRebuild) {
    cg.DropContent();
    for (CHull *phu : cd_chuHulls) cg.AddHull(phu);
  }
  cg.cgd_bContentDropped = FALSE;
  for (INDEX i = 0; i < cd_chuHulls.Count(); i++) {
    CHull *phu = cd_chuHulls[i];
    phu->hu_pcdDomain = this;
    phu->hu_iDomainIndex = i;
    phu->as_ulFlags |= ASF_ADDEDTODOMAIN;
    // A query marks the hulls it has met and clears only those; a mark read from a file would hide the hull.
    phu->hu_bHullTested = FALSE;
  }
  // An entry for a hull outside the domain would never be taken out when that hull goes.
  const std::unordered_set<CHull *> setHulls(cd_chuHulls.begin(), cd_chuHulls.end());
  KeepHullsOnce(cd_chuActiveHulls, [&](CHull *phu) { return setHulls.count(phu) > 0; });
  // No pass over the active hulls runs while a file is read.
  cd_bProcessingCollisions = FALSE;
}

CCollisionDomain *cldGetCurrentDomain() {
  CWorld *pwo = wldGetCurrentWorld();
  return pwo != nullptr ? pwo->wo_pcdCollision : nullptr;
}

void cldGetHullsNearBox(CStaticStackArray<CHull *> &aphuOut, const Box3f *pbox) {
  CCollisionDomain *pcd = cldGetCurrentDomain();
  if (pcd == nullptr || pcd->cd_pcgCollisionGrid == nullptr) return;
  pcd->cd_pcgCollisionGrid->GetCollisionHullsNearBox(aphuOut, pbox);
}
