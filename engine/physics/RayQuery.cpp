#include "engine/physics/RayQuery.h"

namespace {

struct CRayQuery {
  Vector3f rq_vOrigin{0.0f, 0.0f, 0.0f};
  Vector3f rq_vDirection{0.0f, 0.0f, -1.0f};
  FLOAT rq_fNearDistance = 0.0f;
  FLOAT rq_fThickness = 0.0f;
  FLOAT rq_fHitDistance = 3e38f;
};

CRayQuery &TheQuery() {
  static CRayQuery s_rq;
  return s_rq;
}

} // namespace

void cldResetRay() { TheQuery() = CRayQuery(); }

void cldSetRay(FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ, FLOAT fDirX, FLOAT fDirY, FLOAT fDirZ) {
  TheQuery().rq_vOrigin = {fOriginX, fOriginY, fOriginZ};
  TheQuery().rq_vDirection = {fDirX, fDirY, fDirZ};
}

void cldGetRay(FLOAT *pfOut) {
  const CRayQuery &rq = TheQuery();
  pfOut[0] = rq.rq_vOrigin.x;
  pfOut[1] = rq.rq_vOrigin.y;
  pfOut[2] = rq.rq_vOrigin.z;
  pfOut[3] = rq.rq_vDirection.x;
  pfOut[4] = rq.rq_vDirection.y;
  pfOut[5] = rq.rq_vDirection.z;
}

Ray3f cldGetRay3f() { return {TheQuery().rq_vOrigin, TheQuery().rq_vDirection}; }

void cldSetRayDistance(FLOAT fLength) { TheQuery().rq_fHitDistance = fLength; }
FLOAT cldGetRayHitDistance() { return TheQuery().rq_fHitDistance; }
FLOAT cldGetRayThickness() { return TheQuery().rq_fThickness; }
FLOAT cldGetRayNearDistance() { return TheQuery().rq_fNearDistance; }

BOOL cldAcceptRayHit(FLOAT fDistance) {
  CRayQuery &rq = TheQuery();
  if (!(fDistance > rq.rq_fNearDistance - rq.rq_fThickness) || !(fDistance < rq.rq_fHitDistance)) return FALSE;
  rq.rq_fHitDistance = fDistance;
  return TRUE;
}
