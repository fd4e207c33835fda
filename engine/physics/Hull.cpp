/*
 * Keeps a hull's membership of a collision domain, its active flag and its body pointer in step
 * with the world around it. Initialising adds the hull to the current domain, placement changes
 * are passed on to the domain it joined, and waking or deactivating sets the flag before telling
 * the domain. Activating again and destroying both leave the joined domain first. The tree helpers
 * serve code that walks children, and the template part supplies neutral defaults and deletion
 * through the base class.
 */
#include "engine/physics/Hull.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/Body.h"
#include "engine/physics/ChainCount.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/CollisionGrid.h"
#include "engine/physics/RayQuery.h"
#include "engine/world/World.h"

MD_MODULE("Engine");

MD_BEGIN_FLAGS(HullAspectFlags)
  MD_VALUE(ASF_WASTESTED)
MD_END_ENUM();

MD_BEGIN_ENUM(HullCombinationFlags)
  MD_VALUE(HCF_COLLIDE)
  MD_VALUE(HCF_IGNORE)
  MD_VALUE(HCF_NOTIFY)
  MD_VALUE(HCF_PASS)
  MD_VALUE(HCF_REGISTERED)
MD_END_ENUM();

// The mechanism a hull belongs to is set when the mechanism is built and is not stored with the hull.
MD_BEGIN_CLASS(CHull, CAspect, 7, MDO_ABSTRACT)
  MD_MEMBER(hu_pboBody, "1")
  MD_MEMBER(hu_idCategory, "2")
  MD_MEMBER(hu_ix0, "3")
  MD_MEMBER(hu_ix1, "4")
  MD_MEMBER(hu_iy0, "5")
  MD_MEMBER(hu_iy1, "6")
  MD_MEMBER(hu_iSubLevel, "7")
  MD_MEMBER(hu_bHullTested, "8").Type("BOOL")
  MD_MEMBER(hu_iPartIndex, "10")
MD_END_CLASS();

MD_BEGIN_CLASS(CHullTemplate, void, 3, MDO_ABSTRACT)
  MD_MEMBER(hut_qvRelPlacement, "1").Label("Rel. placement")
  MD_MEMBER(hut_iPartIndex, "2")
MD_END_CLASS();

namespace {
// How many SetBody calls are nested on this thread at the moment.
thread_local INDEX phy_ctHullDepth = 0;

// Boxes that merely share a face count as touching: x1 = 1 against x0 = 1 passes.
BOOL BoxesTouch(const Box3f &a, const Box3f &b) {
  return a.x1 >= b.x0 && a.y1 >= b.y0 && a.z1 >= b.z0 && a.x0 <= b.x1 && a.y0 <= b.y1 && a.z0 <= b.z1;
}
} // namespace

// Goes by the registered data type, so it answers FALSE while CHull has none. Callers rely on a
// TRUE answer to cast the aspect to CHull without a further check.
BOOL phyIsHull(const CAspect *pas) {
  if (pas == nullptr || CHull::mdGetStaticType() == nullptr) return FALSE;
  return mdtIsDerivedFrom(pas->mdGetDataType(), CHull::mdGetStaticType());
}

// Callers use the result as the bound of their own walk, which is what makes a looping sibling
// list end there too.
INDEX phyCountChildren(const CAspect *pas) {
  if (pas == nullptr) return 0;
  bool bLoops = false;
  const INDEX ct = phyCountChain(
      pas->as_pasFirstChild, [](const CAspect *pasChild) { return pasChild->as_pasNextSibling; }, bLoops);
  if (bLoops) DBG_CODEGUARD_ONCE();
  return ct;
}

// The derived part is already gone here, so the virtual Deactivate runs as CHull's own version.
CHull::~CHull() {
  LeaveDomain();
  Deactivate();
  cldForgetHull(this);
}

CCollisionDomain *CHull::GetDomain() const {
  return hu_pcdDomain != nullptr ? hu_pcdDomain : cldGetCurrentDomain();
}

// Clearing the pointer makes a second call do nothing, so Activate and the destructor can call
// this in any state.
void CHull::LeaveDomain() {
  if (hu_pcdDomain != nullptr) hu_pcdDomain->RemoveHull(this);
  hu_pcdDomain = nullptr;
}

void CHull::Activate(CDataType *pdt, void *pObject) {
  if (wldGetCurrentWorld() == nullptr) {
    // Without a world the hull ends up inactive, keeps the domain it may be in, and the base's
    // activation is not run.
    as_ulFlags &= ~ULONG(ASF_ACTIVE);
    return;
  }
  // Joining again must not register the hull twice: it leaves the domain it is in first.
  LeaveDomain();
  CAspect::Activate(pdt, pObject);
  CCollisionDomain *pcd = GetDomain();
  // The flag is read after the base step, so only a hull that came out of it active enters the
  // domain's active list.
  if ((as_ulFlags & ASF_ACTIVE) && pcd != nullptr) pcd->ActivateHull(this);
}

// A hull that already has a domain is not added again. This class only ever clears hu_pcdDomain;
// setting it is left to the domain.
void CHull::Initialize() {
  CAspect::Initialize();
  CCollisionDomain *pcd = cldGetCurrentDomain();
  if (pcd != nullptr && hu_pcdDomain == nullptr) pcd->AddHull(this);
}

// Drops the body when the hull is taken away from that body or from a hull of the same body. The
// new parent's body is not picked up here, which is SetBody's task, and hulls below this one are
// not touched.
void CHull::OnParentChange(CAspect *pasOldParent, CAspect *pasNewParent) {
  CAspect::OnParentChange(pasOldParent, pasNewParent);
  if (pasOldParent == nullptr || pasOldParent == pasNewParent) return;
  const BOOL bWasBody = hu_pboBody != nullptr && pasOldParent == static_cast<CAspect *>(hu_pboBody);
  const BOOL bWasHullOfBody = phyIsHull(pasOldParent) && static_cast<CHull *>(pasOldParent)->hu_pboBody == hu_pboBody;
  if (bWasBody || bWasHullOfBody) hu_pboBody = nullptr;
}

void CHull::OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) {
  if (hu_pcdDomain != nullptr) hu_pcdDomain->UpdateHull(this, pqvOld, pqvNew);
  CAspect::OnPlacementChanged(pqvOld, pqvNew);
}

// The early return keeps an active hull from being put in the active list twice; Deactivate guards
// the opposite step in the same way.
void CHull::WakeUp() {
  if (as_ulFlags & ASF_ACTIVE) return;
  as_ulFlags |= ASF_ACTIVE;
  CCollisionDomain *pcd = GetDomain();
  if (pcd != nullptr) pcd->ActivateHull(this);
  CAspect::WakeUp();
}

void CHull::Deactivate() {
  if (!(as_ulFlags & ASF_ACTIVE)) return;
  as_ulFlags &= ~ULONG(ASF_ACTIVE);
  CCollisionDomain *pcd = GetDomain();
  if (pcd != nullptr) pcd->DeactivateHull(this);
  CAspect::Deactivate();
}

void CHull::WakeUpNeighbours() {
  CCollisionDomain *pcd = cldGetCurrentDomain();
  if (pcd == nullptr || pcd->cd_pcgCollisionGrid == nullptr) return;
  Box3f box;
  GetBoundingBox(&box);
  CStaticStackArray<CHull *> aphuNear;
  pcd->cd_pcgCollisionGrid->GetCollisionHullsNearBox(aphuNear, &box);
  // The grid only yields candidates, so each box is compared exactly. Hulls of static geometry
  // have no body to wake and are passed over.
  for (CHull *phu : aphuNear) {
    if (phu == nullptr || phu->hu_pboBody == nullptr) continue;
    Box3f boxOther;
    phu->GetBoundingBox(&boxOther);
    if (BoxesTouch(box, boxOther)) phu->hu_pboBody->WakeUp();
  }
  CAspect::WakeUpNeighbours();
}

void CHull::CollectTriangles(const Matrix34f &, const Box3f *, CStaticStackArray<Vector3f> &) {}

void CHull::GetLocalBox(Box3f *pboxOut) { *pboxOut = Box3f::FromCorners({-1, -1, -1}, {1, 1, 1}); }

// Works from the bottom up: the hulls below get the body before this one does. Children that are
// not hulls are skipped together with whatever hangs below them. Past the depth limit the hull
// itself still gets the body, but nothing below it does. The counter has to go down again on every
// path, which is why there is no early return.
void CHull::SetBody(CBody *pbo) {
  // Hulls below hulls come from files: a tree deeper than the walks allow stops with a report.
  phy_ctHullDepth++;
  if (phy_ctHullDepth <= ASP_MAX_TREE_DEPTH) {
    const INDEX ctChildren = phyCountChildren(this);
    CAspect *pasChild = as_pasFirstChild;
    for (INDEX i = 0; i < ctChildren && pasChild != nullptr; i++) {
      // Read before the call, so the walk does not depend on the child's links afterwards.
      CAspect *pasNext = pasChild->as_pasNextSibling;
      if (phyIsHull(pasChild)) static_cast<CHull *>(pasChild)->SetBody(pbo);
      pasChild = pasNext;
    }
  } else {
    DBG_CODEGUARD_ONCE();
  }
  phy_ctHullDepth--;
  hu_pboBody = pbo;
}

void CHull::SetGridCells(INDEX ix0, INDEX ix1, INDEX iy0, INDEX iy1, INDEX iLevel) {
  hu_ix0 = ix0;
  hu_ix1 = ix1;
  hu_iy0 = iy0;
  hu_iy1 = iy1;
  hu_iSubLevel = iLevel;
}

// The body's state decides first, and the hull's own marker shows only without a body. The "just
// slept" marker sits on the body, so of several hulls on one body only the first one drawn shows
// it. An alpha of 0xC0 with an active body gives 0xC0FFFF00.
COLOR CHull::GetDebugColor(UBYTE ubAlpha) {
  const COLOR colAlpha = COLOR(ubAlpha) << 24;
  if (hu_pboBody != nullptr) {
    if (hu_pboBody->as_ulFlags & ASF_ACTIVE) return colAlpha | 0xFFFF00;
    if (hu_pboBody->as_ulFlags & ASF_JUSTSLEPT) {
      hu_pboBody->as_ulFlags &= ~ULONG(ASF_JUSTSLEPT);
      return colAlpha | 0xFF0000;
    }
    return colAlpha | 0x3F3F3F;
  }
  if (as_ulFlags & ASF_WASTESTED) {
    as_ulFlags &= ~ULONG(ASF_WASTESTED);
    return colAlpha | 0xFF7FFF;
  }
  return colAlpha | 0x00007F;
}

void CHullTemplate::Render(const QuatVect *, COLOR) {}

BOOL CHullTemplate::HitTest(const QuatVect *, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT) { return FALSE; }

void CHullTemplate::GetBox(Box3f *pboxOut) {
  *pboxOut = Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f});
}

void memDeleteObject(CHullTemplate *phut) {
  if (phut == nullptr) return;
  // Yields the start of the complete object, whatever class it is. This and the data type must be
  // fetched before the destructor runs, because both need the object's dynamic type.
  void *pBlock = dynamic_cast<void *>(phut);
  memReportFree(pBlock, mdtGetStats(phut->mdGetDataType()));
  phut->~CHullTemplate();
  memFree(pBlock);
}
