/*
 * Turns a projection matrix into six planes held in module globals and classifies oriented boxes
 * against them. The planes must be set before a box is tested, and the box must be given in their
 * space.
 */
#include "engine/render/ViewFrustum.h"

#include <cmath>

Plane4f renFrustumPlanes[REN_FRUSTUM_PLANES];
Matrix34f renFrustumViewMatrix = Matrix34f::Identity();

namespace {

Plane4f Combine(const Vector4f &v3, const Vector4f &vRow, FLOAT fSign) {
  Plane4f pl = {v3.x + fSign * vRow.x, v3.y + fSign * vRow.y, v3.z + fSign * vRow.z, v3.w + fSign * vRow.w};
  const FLOAT fLength = std::sqrt(pl.x * pl.x + pl.y * pl.y + pl.z * pl.z);
  // The negated comparison also catches a NaN length.
  if (!(fLength > 0.0f) || !std::isfinite(fLength)) return pl;
  const FLOAT fInv = 1.0f / fLength;
  return {pl.x * fInv, pl.y * fInv, pl.z * fInv, pl.w * fInv};
}

} // namespace

void renSetFrustumPlanes(const Matrix44f &m) {
  const Vector4f v0 = m.GetRow(0), v1 = m.GetRow(1), v2 = m.GetRow(2), v3 = m.GetRow(3);
  // In clip space a point is past the near plane when z >= -w, so row 3 plus row 2 gives near; z
  // <= w gives the difference for far.
  renFrustumPlanes[0] = Combine(v3, v2, +1.0f);
  renFrustumPlanes[1] = Combine(v3, v0, +1.0f);
  renFrustumPlanes[2] = Combine(v3, v0, -1.0f);
  renFrustumPlanes[3] = Combine(v3, v2, -1.0f);
  renFrustumPlanes[4] = Combine(v3, v1, -1.0f);
  renFrustumPlanes[5] = Combine(v3, v1, +1.0f);
}

INDEX renTestBoxInFrustum(const COrientedBox &ob) {
  const Matrix34f &m = ob.ob_mAxes;
  const Vector3f vCentre = m.GetTranslation();
  const Vector3f vAxisX = {m.m00, m.m10, m.m20};
  const Vector3f vAxisY = {m.m01, m.m11, m.m21};
  const Vector3f vAxisZ = {m.m02, m.m12, m.m22};
  BOOL bInsideAll = TRUE;
  for (const Plane4f &pl : renFrustumPlanes) {
    const Vector3f n = pl.GetNormal();
    const FLOAT fDistance = pl.GetDistance(vCentre);
    // The box's reach along the normal. Unrotated half sizes 1, 2, 3 and normal (0.6, 0.8, 0) give
    // 0.6 + 1.6 + 0 = 2.2: a centre at -3 is outside, at 1 crossing, at 3 inside.
    const FLOAT fRadius = std::fabs(mthDot(n, vAxisX)) * ob.ob_vHalfSize.x +
                          std::fabs(mthDot(n, vAxisY)) * ob.ob_vHalfSize.y +
                          std::fabs(mthDot(n, vAxisZ)) * ob.ob_vHalfSize.z;
    if (fDistance < -fRadius) return -1;
    if (!(fDistance > fRadius)) bInsideAll = FALSE;
  }
  return bInsideAll ? 1 : 0;
}
