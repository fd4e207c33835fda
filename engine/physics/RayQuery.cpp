/*
 * Holds the one shared ray query and casts it through the collision grid. A caller resets the
 * query, sets the ray, its length, category and what to ignore, and then calls cldCheckRay.
 * VisitRayNode walks the grid's tree of squares roughly front to back, and TestHull filters the
 * hulls and lets the rest test themselves against the shared state. The best distance is both the
 * ray's length and the nearest hit so far, so it has to be set anew for the next cast. Since the
 * state is shared, one query must be finished before another begins.
 */
#include "engine/physics/RayQuery.h"

#include "core/base/CodeGuard.h"
#include "core/base/Profiler.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/CollisionGrid.h"
#include "engine/physics/Hull.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Just below the largest finite FLOAT, about 3.4e38, so it serves as "no limit" without being an
// infinity.
constexpr FLOAT CLD_FAR = 3e38f;
constexpr FLOAT CLD_PARALLEL = 1e-5f;

FMechanismIgnores &MechanismIgnoreTest() {
  static FMechanismIgnores s_pf = nullptr;
  return s_pf;
}

// The category table: the categories, a default per category and the matrix of pairs. Nothing fills it yet,
// so every lookup gives "collide".
struct CCategoryTable {
  CStaticStackArray<IDENT> ct_aidCategories;
  CStaticStackArray<ULONG> ct_aulDefaults;
  CStaticStackArray<ULONG> ct_aulMatrix; // row-major, N×N
};

CCategoryTable &Categories() {
  static CCategoryTable s_ct;
  return s_ct;
}

INDEX CategoryIndex(const CCategoryTable &ct, IDENT id) {
  for (INDEX i = 0; i < ct.ct_aidCategories.Count(); i++) {
    if (ct.ct_aidCategories[i] == id) return i;
  }
  return -1;
}

// The entry of the pair wins if it is registered, then the default of the first category, then 0.
// With three categories the pair (1, 2) is entry 1 * 3 + 2 = 5. A matrix whose size does not fit
// the category count is passed over.
ULONG CategoryFlags(const CCategoryTable &ct, INDEX ia, INDEX ib) {
  const INDEX ctCategories = ct.ct_aidCategories.Count();
  if (ia >= 0 && ib >= 0 && ct.ct_aulMatrix.Count() == ctCategories * ctCategories) {
    const ULONG ul = ct.ct_aulMatrix[ia * ctCategories + ib];
    if (ul & HCF_REGISTERED) return ul;
  }
  if (ia >= 0 && ia < ct.ct_aulDefaults.Count()) return ct.ct_aulDefaults[ia];
  return 0;
}

// Clips the ray's X-Z projection to a square (centre, half extent) into [t0, t1].
Box1f ClipToSquare(const CRayQuery &rq, FLOAT fCX, FLOAT fCZ, FLOAT fHalf) {
  Box1f range{0.0f, CLD_FAR};
  const FLOAT afO[2] = {rq.rrq_vOrigin.x, rq.rrq_vOrigin.z};
  const FLOAT afD[2] = {rq.rrq_vDirection.x, rq.rrq_vDirection.z};
  const FLOAT afC[2] = {fCX, fCZ};
  for (INDEX iAxis = 0; iAxis < 2; iAxis++) {
    const FLOAT fRel = afO[iAxis] - afC[iAxis];
    const FLOAT d = afD[iAxis];
    if (std::fabs(d) < CLD_PARALLEL) {
      // An inverted range, which fails the caller's test against the near and best distances.
      if (std::fabs(fRel) > fHalf) return {CLD_FAR, -CLD_FAR};
      continue;
    }
    // With origin 0, direction 0.5, centre 10 and half extent 2, fRel is -10, ta is 24 and tb is
    // 16; the swap gives 16 to 24. The direction's components are not rescaled for the projection,
    // so these are distances along the full ray.
    FLOAT ta = (fHalf - fRel) / d;
    FLOAT tb = (-fHalf - fRel) / d;
    if (ta > tb) std::swap(ta, tb);
    if (range.x1 < ta || range.x0 > tb) return {CLD_FAR, -CLD_FAR};
    range.x0 = std::max(range.x0, ta);
    range.x1 = std::min(range.x1, tb);
  }
  return range;
}

BOOL IsIgnored(const CRayCheckState &rcs, const CHull *phu) {
  if (rcs.rcs_penIgnored != nullptr && phu->as_penOwner == rcs.rcs_penIgnored) return TRUE;
  if (rcs.rcs_pmchIgnored == nullptr || phu->hu_pmchMechanism == nullptr) return FALSE;
  if (phu->hu_pmchMechanism == rcs.rcs_pmchIgnored) return TRUE;
  const FMechanismIgnores pf = MechanismIgnoreTest();
  return pf != nullptr && pf(rcs.rcs_pmchIgnored, phu->hu_pmchMechanism);
}

void TestHull(CRayCheckState &rcs, CHull *phu) {
  const CRayQuery &rq = cldCurrentRayQuery();
  // A hull can be linked in several cells; the flag keeps it from being tested again in the next
  // one.
  if (phu == nullptr || phu->hu_bHullTested || IsIgnored(rcs, phu)) return;
  rcs.rcs_fHullRadius = 0.0f;
  // A thick ray is tested with its full thickness unless its thick category is blocked. It then
  // falls back to a thin test under the ordinary category, and the hull is skipped only if that is
  // blocked too. A thin ray goes straight to the second check.
  if (std::fabs(rq.rq_fThickness) > CLD_PARALLEL && !cldCategoryBlocks(rcs.rcs_idThickCategory, phu->hu_idCategory)) {
    rcs.rcs_fHullRadius = rq.rq_fThickness;
  } else if (cldCategoryBlocks(rcs.rcs_idCategory, phu->hu_idCategory)) {
    return;
  }
  // The list lets cldCheckRay clear the flags afterwards; a flag set without an entry here would
  // hide the hull from later casts.
  rcs.rcs_aphuTested.Push(phu);
  phu->hu_bHullTested = TRUE;
  // A later hull replaces an earlier one, which gives the nearest only as long as TestRay returns
  // TRUE just for hits that shorten the best distance.
  if (phu->TestRay()) rcs.rcs_phuHit = phu;
}

void VisitRayNode(const CCollisionGrid &cg, INDEX iNode, FLOAT fCX, FLOAT fCZ, FLOAT fHalf, INDEX iDepth) {
  if (iNode < 0 || iNode >= cg.cgd_agndNodes.Count()) return;
  if (iDepth > cg.cgd_iGridLevels) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CRayCheckState &rcs = cldRayQueryState();
  const CRayQuery &rq = cldCurrentRayQuery();
  // A hull's test may not change the grid; the links are read by index all the same, and no further than the
  // link count (a loaded grid is checked after its read, but a walk must never be held by a loop).
  INDEX ctSteps = 0;
  for (INDEX iLink = cg.cgd_agndNodes[iNode].gnd_iFirstLink;
       iLink >= 0 && iLink < cg.cgd_aglnkLinks.Count() && ctSteps++ < cg.cgd_aglnkLinks.Count();
       iLink = cg.cgd_aglnkLinks[iLink].glnk_iNextLink) {
    TestHull(rcs, cg.cgd_aglnkLinks[iLink].glnk_pHull);
  }
  // Bit 0 of a child's index means the upper X half, bit 1 the upper Z half. XOR with the
  // direction's signs puts the side the ray comes from first: a negative x and positive z give s =
  // 1 and the order 1, 0, 3, 2.
  const INDEX s = (std::signbit(rq.rrq_vDirection.z) ? 2 : 0) + (std::signbit(rq.rrq_vDirection.x) ? 1 : 0);
  const FLOAT fChildHalf = fHalf * 0.5f;
  // Thick rays reach into the neighbouring cells by their radius.
  const FLOAT fMargin = std::fabs(rq.rq_fThickness) > CLD_PARALLEL ? std::fabs(rq.rq_fThickness) : 0.0f;
  for (INDEX i = 0; i < 4; i++) {
    const INDEX c = i ^ s;
    const INDEX iChild = cg.cgd_agndNodes[iNode].gnd_aiChild[c];
    if (iChild < 0) continue;
    const FLOAT fChildCX = fCX + ((c & 1) ? fChildHalf : -fChildHalf);
    const FLOAT fChildCZ = fCZ + ((c & 2) ? fChildHalf : -fChildHalf);
    const Box1f range = ClipToSquare(rq, fChildCX, fChildCZ, fChildHalf + fMargin);
    // rq refers to the live query, so a hit found in one child already narrows this test for the
    // next.
    if (range.x1 > rq.rq_fNearDistance && range.x0 < rq.rrq_fBestDistance) {
      VisitRayNode(cg, iChild, fChildCX, fChildCZ, fChildHalf, iDepth + 1);
    }
  }
}

} // namespace

// Built on first use, so code that runs during static initialisation already finds it constructed.
CRayQuery &cldCurrentRayQuery() {
  static CRayQuery s_rq;
  return s_rq;
}

namespace {

// Rendering and the model code test themselves against this query through the call-out filled here; the
// minimum they compare with follows the near distance and the thickness, which only tests ever change.
const bool cld_bRayQueryCallOut = [] {
  renGetCallOuts().rco_pfRayQueryState = []() -> CRenderRayQuery * {
    CRayQuery &rq = cldCurrentRayQuery();
    // Has to stay the same bound as in cldAcceptRayHit, or the two sides would accept different
    // hits. The pointer returned is the live query itself, so a write through it changes this
    // query.
    rq.rrq_fMinDistance = rq.rq_fNearDistance - rq.rq_fThickness;
    return &rq;
  };
  return true;
}();

} // namespace

CRayCheckState &cldRayQueryState() {
  static CRayCheckState s_rcs;
  return s_rcs;
}

// Leaves rcs_aphuTested alone, because cldCheckRay empties it at the end of each cast.
void CRayCheckState::Reset() {
  rcs_idCategory = IDENT();
  rcs_idThickCategory = IDENT();
  rcs_penIgnored = nullptr;
  rcs_pmchIgnored = nullptr;
  rcs_bTestFluids = FALSE;
  rcs_fHullRadius = 0.0f;
  rcs_phuHit = nullptr;
  rcs_vHitNormal = {0.0f, 1.0f, 0.0f};
}

void cldResetRay() {
  CRayQuery &rq = cldCurrentRayQuery();
  // The listeners of this query are taken first: one that registers again while it is reset belongs to the
  // next query, and is not reset again now. A listener may unlink others while it is reset; take the first
  // one each time.
  CIntrusiveList lTaken;
  while (!rq.rq_lListeners.IsEmpty()) lTaken.AddTail(*rq.rq_lListeners.First());
  while (!lTaken.IsEmpty()) {
    CRayListenerNode *pln = static_cast<CRayListenerNode *>(lTaken.First());
    // Unlinked before the call, so the owner may register the node again, and the node is not
    // touched once the call has been made.
    pln->Remove();
    if (pln->rln_prqlOwner != nullptr) pln->rln_prqlOwner->OnRayReset();
  }
  // The values are cleared only after the listeners have run: they can still read the finished
  // query, but whatever they set in it is overwritten here.
  cldRayQueryState().Reset();
  rq.rrq_vOrigin = {0.0f, 0.0f, 0.0f};
  rq.rrq_vDirection = {0.0f, 0.0f, -1.0f};
  rq.rq_fNearDistance = 0.0f;
  rq.rq_fThickness = 0.0f;
  rq.rrq_fBestDistance = CLD_FAR;
}

// The direction is stored as given, not normalised. It should have unit length, since distances
// are counted in multiples of it and the mesh walk relies on 1 - da * da.
void cldSetRay(FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ, FLOAT fDirX, FLOAT fDirY, FLOAT fDirZ) {
  CRayQuery &rq = cldCurrentRayQuery();
  rq.rrq_vOrigin = {fOriginX, fOriginY, fOriginZ};
  rq.rrq_vDirection = {fDirX, fDirY, fDirZ};
}

void cldGetRay(FLOAT *pfOut) {
  const CRayQuery &rq = cldCurrentRayQuery();
  pfOut[0] = rq.rrq_vOrigin.x;
  pfOut[1] = rq.rrq_vOrigin.y;
  pfOut[2] = rq.rrq_vOrigin.z;
  pfOut[3] = rq.rrq_vDirection.x;
  pfOut[4] = rq.rrq_vDirection.y;
  pfOut[5] = rq.rrq_vDirection.z;
}

Ray3f cldGetRay3f() { return {cldCurrentRayQuery().rrq_vOrigin, cldCurrentRayQuery().rrq_vDirection}; }

// Length and hit distance are one field: after a length of 50 and a hit at 12, the ray is 12 long
// for whatever is tested next.
void cldSetRayDistance(FLOAT fLength) { cldCurrentRayQuery().rrq_fBestDistance = fLength; }
FLOAT cldGetRayHitDistance() { return cldCurrentRayQuery().rrq_fBestDistance; }
FLOAT cldGetRayThickness() { return cldCurrentRayQuery().rq_fThickness; }
FLOAT cldGetRayNearDistance() { return cldCurrentRayQuery().rq_fNearDistance; }

// After a miss this is the end of the ray, not a hit.
Vector3f *cldGetRayHitPoint(Vector3f *pvOut) {
  const CRayQuery &rq = cldCurrentRayQuery();
  *pvOut = rq.rrq_vOrigin + rq.rrq_vDirection * rq.rrq_fBestDistance;
  return pvOut;
}

void cldAddRayListener(CRayQueryListener *prql) {
  if (prql == nullptr) return;
  cldCurrentRayQuery().rq_lListeners.AddTail(prql->rql_lnNode);
}

void cldSetRayIgnoredEntity(CEntity *pen) { cldRayQueryState().rcs_penIgnored = pen; }
void cldSetRayIgnoredMechanism(CMechanism *pmch) { cldRayQueryState().rcs_pmchIgnored = pmch; }

void cldSetRayCategory(IDENT idCategory) {
  CRayCheckState &rcs = cldRayQueryState();
  rcs.rcs_idCategory = idCategory;
  // The first category after a reset serves both tests. A second call changes only the ordinary
  // one, and the thick category keeps the first until the next reset.
  if (rcs.rcs_idThickCategory.IsEmpty()) rcs.rcs_idThickCategory = idCategory;
}

BOOL cldGetRayTestFluids() { return cldRayQueryState().rcs_bTestFluids; }
void cldSetRayTestFluids(BOOL bTestFluids) { cldRayQueryState().rcs_bTestFluids = bTestFluids; }
CHull *cldGetRayHitHull() { return cldRayQueryState().rcs_phuHit; }
void cldGetRayHitNormal(Vector3f *pvOut) { *pvOut = cldRayQueryState().rcs_vHitNormal; }
void cldSetRayHitNormal(const Vector3f &vNormal) { cldRayQueryState().rcs_vHitNormal = vNormal; }
FLOAT cldGetRayHullRadius() { return cldRayQueryState().rcs_fHullRadius; }

// Keeps the query from holding a pointer to a hull that goes away; the best distance and normal
// stay as they are.
void cldForgetHull(CHull *phu) {
  CRayCheckState &rcs = cldRayQueryState();
  if (phu != nullptr && rcs.rcs_phuHit == phu) rcs.rcs_phuHit = nullptr;
}

BOOL cldAcceptRayHit(FLOAT fDistance) {
  CRayQuery &rq = cldCurrentRayQuery();
  // With near distance 0, thickness 0.5 and best distance 10, -0.3 and 9.9 are accepted while -0.5
  // and 10 are refused. The negated comparisons refuse a NaN as well.
  if (!(fDistance > rq.rq_fNearDistance - rq.rq_fThickness) || !(fDistance < rq.rrq_fBestDistance)) return FALSE;
  rq.rrq_fBestDistance = fDistance;
  return TRUE;
}

void cldSetMechanismIgnoreTest(FMechanismIgnores pfIgnores) { MechanismIgnoreTest() = pfIgnores; }

BOOL cldCategoryBlocks(IDENT idRay, IDENT idHull) {
  const CCategoryTable &ct = Categories();
  const INDEX ia = CategoryIndex(ct, idRay);
  const INDEX ib = CategoryIndex(ct, idHull);
  const ULONG fa = CategoryFlags(ct, ia, ib);
  const ULONG fb = CategoryFlags(ct, ib, ia);
  // Flags are looked up in both directions and joined, so one side asking to ignore or pass is
  // enough.
  return ((fa | fb) & (HCF_IGNORE | HCF_PASS)) != 0;
}

// Resets nothing beforehand: a hit hull left from an earlier cast would be reported again, so
// cldResetRay has to come first.
BOOL cldCheckRay() {
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection("cldCheckRay()", 0);
  CRayCheckState &rcs = cldRayQueryState();
  CCollisionDomain *pcd = cldGetCurrentDomain();
  if (pcd != nullptr && pcd->cd_pcgCollisionGrid != nullptr) {
    const CCollisionGrid &cg = *pcd->cd_pcgCollisionGrid;
    // Node 0 is the root, a square centred on the world's origin; its own hulls are tested without
    // clipping the ray to it.
    VisitRayNode(cg, 0, 0.0f, 0.0f, cg.cgd_fGridWorldSize * 0.5f, 0);
  }
  for (CHull *phu : rcs.rcs_aphuTested) phu->hu_bHullTested = FALSE;
  rcs.rcs_aphuTested.Clear();
  BOOL bHit = FALSE;
  if (rcs.rcs_phuHit != nullptr) {
    CRayQuery &rq = cldCurrentRayQuery();
    // A thick ray that starts in contact can record a negative distance; zero puts the hit point
    // at the origin instead of behind it.
    if (rq.rrq_fBestDistance < 0.0f) rq.rrq_fBestDistance = 0.0f;
    bHit = TRUE;
  }
  if (bProfile) prfEndSection();
  return bHit;
}
