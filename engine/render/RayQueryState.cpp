/*
 * Accepts ray hits that improve on a query's best and carries its ray into a placement's space.
 */
#include "engine/render/RayQueryState.h"

#include <cmath>

#include "engine/render/RenderCallOuts.h"

CRayQueryState *renGetRayQuery() {
  auto pfn = renGetCallOuts().cldRayQueryState;
  return pfn != nullptr ? pfn() : nullptr;
}

BOOL renOfferRayHit(CRayQueryState &rqs, FLOAT fDistance) {
  if (!std::isfinite(fDistance)) return FALSE;
  // Both comparisons are strict, so of two equal hits the first offered stays.
  if (fDistance > rqs.rqs_fMinDistance && fDistance < rqs.rqs_fBestDistance) {
    rqs.rqs_fBestDistance = fDistance;
    return TRUE;
  }
  return FALSE;
}

void renRayIntoPlacement(const CRayQueryState &rqs, const QuatVect &qv, Vector3f &vOrigin, Vector3f &vDirection) {
  // The conjugate inverts only a unit quaternion; nothing is scaled, so distances stay comparable
  // between spaces.
  const Quaternion4f qInverse = mthConjugate(qv.q);
  vOrigin = mthRotateVector(qInverse, rqs.rqs_vOrigin - qv.v);
  vDirection = mthRotateVector(qInverse, rqs.rqs_vDirection);
}
