/*
 * Answers geometric questions about a simple solid centred on the origin, with Y as the axis of
 * the round shapes: bounds, inner radius, volume, surface normal and ray hits, chosen by a switch
 * on the type. Sizes are full extents, so the code halves them to get radii and half heights.
 * Validate puts the sizes into a consistent form; the other methods use them unchecked. Points and
 * rays must be given in the solid's own space.
 */
#include "core/base/PrimitiveDesc.h"

#include "core/base/Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr FLOAT PRT_PI = 3.1415927f;
constexpr FLOAT PRT_FOUR_THIRDS_PI = 4.1887903f;
// How near to a cylinder's top or bottom face a point counts as on it.
constexpr FLOAT PRT_FACE_TOLERANCE = 1e-5f;

FLOAT AxisDistanceSquared(const Vector3f &v) {
  return v.x * v.x + v.z * v.z;
}

FLOAT Sign(FLOAT f) {
  return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f);
}

// Picks the axis whose face plane lies nearest the point. For size (2, 4, 6) and point (1, 0.5, 0)
// the distances are 0, 1.5 and 3, so the normal is (1, 0, 0). If the coordinate on that axis is 0,
// Sign makes the normal a zero vector.
void GetBoxNormal(Vector3f &vNormal, const Vector3f &vPoint, const Vector3f &vSize) {
  const FLOAT afPoint[3] = {vPoint.x, vPoint.y, vPoint.z};
  const FLOAT afSize[3] = {vSize.x, vSize.y, vSize.z};
  INDEX iNearest = 0;
  FLOAT fNearest = MTH_INFINITY;
  for (INDEX i = 0; i < 3; i++) {
    const FLOAT fDistance = std::fabs(std::fabs(afPoint[i]) - afSize[i] * 0.5f);
    // On equal distances the later axis wins.
    if (fDistance > fNearest) continue;
    fNearest = fDistance;
    iNearest = i;
  }
  FLOAT afNormal[3] = {0.0f, 0.0f, 0.0f};
  afNormal[iNearest] = Sign(afPoint[iNearest]);
  vNormal = {afNormal[0], afNormal[1], afNormal[2]};
}

// fCapOffset is the height of the cap centres. Within the radius and beyond that height the normal
// points away from the cap's centre; elsewhere it points straight out from the axis.
void GetCapsuleNormal(Vector3f &vNormal, const Vector3f &vPoint, FLOAT fRadius, FLOAT fCapOffset) {
  const BOOL bWithinRadius = AxisDistanceSquared(vPoint) <= fRadius * fRadius;
  if (bWithinRadius && vPoint.y > fCapOffset) {
    vNormal = mthSafeNormalize(vPoint - Vector3f{0.0f, fCapOffset, 0.0f});
  } else if (bWithinRadius && vPoint.y < -fCapOffset) {
    vNormal = mthSafeNormalize(vPoint + Vector3f{0.0f, fCapOffset, 0.0f});
  } else {
    vNormal = mthSafeNormalize(Vector3f{vPoint.x, 0.0f, vPoint.z});
  }
}

// Only a point strictly inside the radius can get a face normal, so a point on the rim gets the
// side normal.
void GetCylinderNormal(Vector3f &vNormal, const Vector3f &vPoint, FLOAT fRadius, FLOAT fHalfHeight) {
  if (AxisDistanceSquared(vPoint) < fRadius * fRadius) {
    if (vPoint.y > 0.0f && std::fabs(vPoint.y - fHalfHeight) <= PRT_FACE_TOLERANCE) {
      vNormal = {0.0f, 1.0f, 0.0f};
      return;
    }
    if (vPoint.y < 0.0f && std::fabs(vPoint.y + fHalfHeight) <= PRT_FACE_TOLERANCE) {
      vNormal = {0.0f, -1.0f, 0.0f};
      return;
    }
  }
  vNormal = mthSafeNormalize(Vector3f{vPoint.x, 0.0f, vPoint.z});
}

} // namespace

void CPrimitiveDesc::Validate() {
  switch (pd_prtType) {
  case PRT_SPHERE:
    pd_fSizeX = std::max(0.0f, pd_fSizeX);
    pd_fSizeY = pd_fSizeX;
    pd_fSizeZ = pd_fSizeX;
    break;
  case PRT_BOX:
    pd_fSizeX = std::max(0.0f, pd_fSizeX);
    pd_fSizeY = std::max(0.0f, pd_fSizeY);
    pd_fSizeZ = std::max(0.0f, pd_fSizeZ);
    break;
  case PRT_CAPSULE:
    pd_fSizeX = std::max(0.0f, pd_fSizeX);
    // A capsule is at least as tall as it is wide: X 2 and Y 1 become X 2 and Y 2, a sphere, which
    // keeps the part between the caps from having a negative height.
    pd_fSizeY = std::max(pd_fSizeX, pd_fSizeY);
    pd_fSizeZ = pd_fSizeX;
    break;
  case PRT_CYLINDER:
  case PRT_CONE:
    pd_fSizeX = std::max(0.0f, pd_fSizeX);
    pd_fSizeY = std::max(0.0f, pd_fSizeY);
    pd_fSizeZ = pd_fSizeX;
    break;
  default:
    pd_prtType = PRT_SPHERE;
    pd_fSizeX = 1.0f;
    pd_fSizeY = 1.0f;
    pd_fSizeZ = 1.0f;
    break;
  }
}

void CPrimitiveDesc::GetBoundingBox(Box3f &box) const {
  Vector3f vHalf = Vector3f{pd_fSizeX, pd_fSizeY, pd_fSizeZ} * 0.5f;
  switch (pd_prtType) {
  case PRT_SPHERE:
    vHalf = {pd_fSizeX * 0.5f, pd_fSizeX * 0.5f, pd_fSizeX * 0.5f};
    break;
  case PRT_CAPSULE:
  case PRT_CYLINDER:
  case PRT_CONE:
    // Depth comes from size X, so the result does not depend on size Z.
    vHalf = {pd_fSizeX * 0.5f, pd_fSizeY * 0.5f, pd_fSizeX * 0.5f};
    break;
  default:
    break;
  }
  box = Box3f::FromCorners(-vHalf, vHalf);
}

FLOAT CPrimitiveDesc::GetInnerRadius() const {
  switch (pd_prtType) {
  case PRT_SPHERE:
  case PRT_CAPSULE:
    return pd_fSizeX * 0.5f;
  case PRT_BOX:
    return std::min({pd_fSizeX, pd_fSizeY, pd_fSizeZ}) * 0.5f;
  case PRT_CYLINDER:
    return std::min(pd_fSizeX, pd_fSizeY) * 0.5f;
  default:
    return 0.5f;
  }
}

FLOAT CPrimitiveDesc::GetVolume() const {
  const FLOAT fRadius = pd_fSizeX * 0.5f;
  switch (pd_prtType) {
  case PRT_SPHERE:
    return PRT_FOUR_THIRDS_PI * fRadius * fRadius * fRadius;
  case PRT_BOX:
    return pd_fSizeX * pd_fSizeY * pd_fSizeZ;
  // Size Y is the total height: the cylinder between the caps is Y − 2r tall and the two caps make a sphere.
  case PRT_CAPSULE:
    // With X 2 and Y 6 the radius is 1 and the sum is 4π + 4/3π, about 16.76.
    return PRT_PI * fRadius * fRadius * (pd_fSizeY - 2.0f * fRadius) +
           PRT_FOUR_THIRDS_PI * fRadius * fRadius * fRadius;
  case PRT_CYLINDER:
    return PRT_PI * fRadius * fRadius * pd_fSizeY;
  default:
    return 0.0f;
  }
}

void CPrimitiveDesc::GetNormal(Vector3f &vNormal, const Vector3f &vPoint) const {
  const FLOAT fRadius = pd_fSizeX * 0.5f;
  switch (pd_prtType) {
  case PRT_SPHERE:
    vNormal = mthSafeNormalize(vPoint);
    break;
  case PRT_BOX:
    GetBoxNormal(vNormal, vPoint, {pd_fSizeX, pd_fSizeY, pd_fSizeZ});
    break;
  case PRT_CAPSULE:
    // For X 2 and Y 6 the cap centres lie at 2 and -2.
    GetCapsuleNormal(vNormal, vPoint, fRadius, (pd_fSizeY - 2.0f * fRadius) * 0.5f);
    break;
  case PRT_CYLINDER:
    GetCylinderNormal(vNormal, vPoint, fRadius, pd_fSizeY * 0.5f);
    break;
  default:
    vNormal = {0.0f, 1.0f, 0.0f};
    break;
  }
}

Box1f mthIntersectRayPrimitive(const Ray3f &ray, const CPrimitiveDesc &pd) {
  return mthIntersectRayPrimitiveGrown(ray, pd, 0.0f);
}

// The margin is added on every side, so the radius grows by it once and the full height twice: X
// 2, Y 6 and margin 0.5 give radius 1.5 and height 7.
Box1f mthIntersectRayPrimitiveGrown(const Ray3f &ray, const CPrimitiveDesc &pd, FLOAT fMargin) {
  const FLOAT fRadius = pd.pd_fSizeX * 0.5f + fMargin;
  switch (pd.pd_prtType) {
  case PRT_SPHERE:
    return mthIntersectRaySphere(ray, fRadius);
  case PRT_BOX: {
    // A grown box keeps its sharp corners, so with a positive margin they move out by more than
    // the margin.
    const Vector3f vHalf =
        Vector3f{pd.pd_fSizeX, pd.pd_fSizeY, pd.pd_fSizeZ} * 0.5f + Vector3f{fMargin, fMargin, fMargin};
    return mthIntersectRayBox(ray, Box3f::FromCorners(-vHalf, vHalf));
  }
  case PRT_CAPSULE:
    return mthIntersectRayCapsule(ray, fRadius, pd.pd_fSizeY + 2.0f * fMargin);
  case PRT_CYLINDER:
  case PRT_CONE:
    return mthIntersectRayCylinder(ray, fRadius, pd.pd_fSizeY + 2.0f * fMargin);
  default:
    return Box1f{0.0f, 0.0f};
  }
}
