#pragma once
// The program's one ray query: a caller resets it, sets the ray and its length and any filters, runs a test
// and reads the nearest hit. cldCheckRay casts the ray through the current world's hulls; everything else that
// tests itself against the query (renderables, model code, the templates' picking) accepts a hit by the same
// rule, so that every test shortens the same ray to its nearest hit. Main thread only: one query at a time,
// and no test may start another query before its caller has read the results.
//
// Objects that keep state per query register as listeners and are reset (and unlinked) by the next reset.

#include "core/base/Ident.h"
#include "core/base/IntrusiveList.h"
#include "core/base/Ray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "engine/render/RenderCallOuts.h"

class CEntity;
class CHull;
class CMechanism;

class CRayQueryListener;

// The list node of a listener, which knows its listener.
struct CRayListenerNode : public CIntrusiveListNode {
  CRayQueryListener *rln_prqlOwner = nullptr;
};

// Something that keeps per-query state; linked into the query by cldAddRayListener until the next reset.
class CRayQueryListener {
public:
  CRayQueryListener() { rql_lnNode.rln_prqlOwner = this; }
  CRayQueryListener(const CRayQueryListener &) = delete;
  CRayQueryListener &operator=(const CRayQueryListener &) = delete;
  // Unlinks the listener if it is linked (its node does).
  virtual ~CRayQueryListener() = default;
  virtual void OnRayReset() = 0;

  CRayListenerNode rql_lnNode;
};

// The query itself. Rendering and the model code see it as their own ray query (origin, direction, the
// best distance, which is the hit distance here, and the minimum, which is the near distance less the
// thickness, brought up to date whenever they ask for the query), so a hit they accept shortens this ray.
struct CRayQuery : public CRenderRayQuery {
  CRayQuery() {
    rrq_vOrigin = {0.0f, 0.0f, 0.0f};
    rrq_vDirection = {0.0f, 0.0f, -1.0f};
    rrq_fBestDistance = 3e38f; // the ray's length, then the distance of the nearest accepted hit
  }
  FLOAT rq_fNearDistance = 0.0f; // hits must lie beyond the near distance less the thickness
  FLOAT rq_fThickness = 0.0f;    // radius of a thick ray; 0 for a thin one
  CIntrusiveList rq_lListeners;
};

// The state of the hull check: the filters and the hit. Every reset of the query resets it, whether a check
// ran or a filter or a normal was set without one.
struct CRayCheckState {
  void Reset();

  IDENT rcs_idCategory;
  IDENT rcs_idThickCategory;
  CEntity *rcs_penIgnored = nullptr;
  CMechanism *rcs_pmchIgnored = nullptr;
  BOOL rcs_bTestFluids = FALSE;
  FLOAT rcs_fHullRadius = 0.0f; // the radius of the current hull's test: the thickness, or 0 when thin
  CHull *rcs_phuHit = nullptr;
  Vector3f rcs_vHitNormal{0.0f, 1.0f, 0.0f};
  CStaticStackArray<CHull *> rcs_aphuTested;
};

// The query and the check state, built before the entry point.
CRayQuery &cldCurrentRayQuery();
CRayCheckState &cldRayQueryState();

// Starts a new query: the listeners are reset and unlinked, then origin (0, 0, 0), direction (0, 0, -1), near
// distance and thickness 0, no hit (3e38).
void cldResetRay();
// The origin and the unit direction.
void cldSetRay(FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ, FLOAT fDirX, FLOAT fDirY, FLOAT fDirZ);
// Copies origin and direction into six FLOATs.
void cldGetRay(FLOAT *pfOut);
// The ray as origin and direction.
Ray3f cldGetRay3f();
// Sets the hit distance to the ray's length.
void cldSetRayDistance(FLOAT fLength);
FLOAT cldGetRayHitDistance();
// Origin + direction × hit distance into the out vector; returns it.
Vector3f *cldGetRayHitPoint(Vector3f *pvOut);
FLOAT cldGetRayThickness();
FLOAT cldGetRayNearDistance();
void cldAddRayListener(CRayQueryListener *prql);
// Hulls owned by the entity are skipped (null: none).
void cldSetRayIgnoredEntity(CEntity *pen);
// Hulls of the mechanism, and of mechanisms it ignores collisions with, are skipped (null: none).
void cldSetRayIgnoredMechanism(CMechanism *pmch);
// The category; also the thick category while that is still the empty identifier.
void cldSetRayCategory(IDENT idCategory);
BOOL cldGetRayTestFluids();
// Lets fluid hulls take part in the check.
void cldSetRayTestFluids(BOOL bTestFluids);
// Casts the ray through the current world's hulls; TRUE when a hull was hit. FALSE without a current world.
BOOL cldCheckRay();
CHull *cldGetRayHitHull();
void cldGetRayHitNormal(Vector3f *pvOut);
// What a hull's own test reports with its hit: the world-space normal.
void cldSetRayHitNormal(const Vector3f &vNormal);
// The radius of the running hull test: the thickness of a thick test, 0 of a thin one.
FLOAT cldGetRayHullRadius();
// A destroyed hull must not stay the hit hull of the check.
void cldForgetHull(CHull *phu);

// The acceptance rule of every ray test: a hit beyond the near distance less the thickness and nearer than
// the current hit becomes the new hit distance (TRUE); anything else is refused (FALSE).
BOOL cldAcceptRayHit(FLOAT fDistance);

// Whether a mechanism ignores collisions with another; the mechanisms fill it in. Unset, no mechanism ignores
// another (a hull of the ignored mechanism itself is skipped all the same).
using FMechanismIgnores = BOOL (*)(CMechanism *pmchA, CMechanism *pmchB);
void cldSetMechanismIgnoreTest(FMechanismIgnores pfIgnores);

// Whether the category table blocks a hull of category idHull for a ray of category idRay (HCF_IGNORE or
// HCF_PASS on either side).
BOOL cldCategoryBlocks(IDENT idRay, IDENT idHull);

// The same operations under the names the rendering and model code call.
inline void cldResetQuery() { cldResetRay(); }
inline void cldAddQueryListener(CRayQueryListener *prql) { cldAddRayListener(prql); }
inline void cldSetQueryRay(FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ, FLOAT fDirX, FLOAT fDirY, FLOAT fDirZ) {
  cldSetRay(fOriginX, fOriginY, fOriginZ, fDirX, fDirY, fDirZ);
}
inline void cldGetQueryRay(FLOAT *pfOut) { cldGetRay(pfOut); }
inline void cldSetQueryRayLength(FLOAT fLength) { cldSetRayDistance(fLength); }
inline void cldSetQueryIgnoredOwner(CEntity *pen) { cldSetRayIgnoredEntity(pen); }
inline void cldSetQueryCategory(IDENT idCategory) { cldSetRayCategory(idCategory); }
inline Vector3f *cldGetQueryHitPoint(Vector3f *pvOut) { return cldGetRayHitPoint(pvOut); }
inline void cldGetQueryHitNormal(Vector3f *pvOut) { cldGetRayHitNormal(pvOut); }
