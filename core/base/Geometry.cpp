/*
 * Answers containment, separation, ray, sweep and distance queries on simple shapes, with no state
 * kept between calls. Ray tests against volumes return an interval of the parameter t in pos + t *
 * dir, so t counts lengths of dir, not world units, unless dir is a unit vector. A miss is the
 * empty interval, and a ray that stays inside for its whole length gives the whole line. Compound
 * shapes are built from these intervals: a capped cylinder overlaps a slab with an endless
 * cylinder, and a capsule joins a cylinder with two spheres. The sphere sweep takes the earliest
 * of such results and a triangle hit.
 */
#include "core/base/Geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Directions shorter than this are treated as parallel to everything.
constexpr FLOAT GEO_PARALLEL = 1e-5f;
// A direction of (numerically) zero length: the ray is a point.
constexpr FLOAT GEO_ZERO_LENGTH = 1e-30f;

// Takes a world point into the box's frame by projecting it on the rotation's columns. This equals
// the inverse rotation only while the columns are perpendicular unit vectors; a scaled matrix
// would give scaled coordinates.
Vector3f LocalPoint(const Matrix34f &mBox, const Vector3f &vPoint) {
  const Vector3f vRelative = vPoint - mBox.GetTranslation();
  const Matrix33f mRotation = mBox.GetRotation();
  return {mthDot(mRotation.GetColumn(0), vRelative), mthDot(mRotation.GetColumn(1), vRelative),
          mthDot(mRotation.GetColumn(2), vRelative)};
}

FLOAT Component(const Vector3f &v, INDEX i) {
  return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The overlap of two intervals; the canonical empty interval when they do not overlap.
Box1f Overlap(const Box1f &i1, const Box1f &i2) {
  const Box1f interval = {std::max(i1.x0, i2.x0), std::min(i1.x1, i2.x1)};
  return mthIsEmptyInterval(interval) ? MTH_EMPTY_INTERVAL : interval;
}

// The roots of a·t² + b·t + c = 0 in ascending order (a > 0); empty when the discriminant is below the
// least one allowed.
Box1f QuadraticRoots(FLOAT fA, FLOAT fB, FLOAT fC, BOOL bTangentHits) {
  const FLOAT fDiscriminant = fB * fB - 4.0f * fA * fC;
  // A zero discriminant means the line just touches the surface, which gives two equal roots when
  // tangents count. Example: a = 1, b = -6, c = 8 has the discriminant 4 and the roots 2 and 4.
  if (fDiscriminant < 0.0f || (!bTangentHits && fDiscriminant == 0.0f)) return MTH_EMPTY_INTERVAL;
  const FLOAT fRoot = std::sqrt(fDiscriminant);
  return {(-fB - fRoot) / (2.0f * fA), (-fB + fRoot) / (2.0f * fA)};
}

} // namespace

// ---- points, boxes and planes
// -------------------------------------------------------------------------------

BOOL mthPointInBoxTolerance(const Matrix34f &mBox, const Vector3f &vHalfSize, const Vector3f &vPoint,
                            FLOAT fTolerance) {
  // In the box's frame the test is one comparison per axis. Points on a face count as inside, and
  // a negative tolerance shrinks the box.
  const Vector3f vLocal = LocalPoint(mBox, vPoint);
  return std::fabs(vLocal.x) <= vHalfSize.x + fTolerance && std::fabs(vLocal.y) <= vHalfSize.y + fTolerance &&
         std::fabs(vLocal.z) <= vHalfSize.z + fTolerance;
}

// The strict counterpart of the tolerance test: a point exactly on a face is outside, so a box
// with a zero half size contains nothing.
BOOL mthPointInBox(const Matrix34f &mBox, const Vector3f &vHalfSize, const Vector3f &vPoint) {
  const Vector3f vLocal = LocalPoint(mBox, vPoint);
  return std::fabs(vLocal.x) < vHalfSize.x && std::fabs(vLocal.y) < vHalfSize.y &&
         std::fabs(vLocal.z) < vHalfSize.z;
}

// Looks for a separating axis among the three axes of box A. TRUE therefore means that none of
// these separates the boxes, and swapping the boxes can change the answer. Boxes that exactly
// touch count as overlapping.
BOOL mthBoxOverlapsBox(const Matrix34f &mBoxA, const Vector3f &vHalfA, const Matrix34f &mBoxB,
                       const Vector3f &vHalfB, FLOAT fTolerance) {
  const Matrix33f mA = mBoxA.GetRotation();
  const Matrix33f mB = mBoxB.GetRotation();
  const Vector3f vDistance = mBoxB.GetTranslation() - mBoxA.GetTranslation();
  for (INDEX iAxis = 0; iAxis < 3; iAxis++) {
    const Vector3f vAxis = mA.GetColumn(iAxis);
    // The half extent of B along A's axis is the sum of its half sizes, each weighted by how far
    // its axis leans that way. A box with half sizes of 1 turned by 45 degrees about a
    // perpendicular axis reaches about 1.414.
    FLOAT fReachB = 0.0f;
    for (INDEX k = 0; k < 3; k++)
      fReachB += std::fabs(mthDot(vAxis, mB.GetColumn(k))) * Component(vHalfB, k);
    // Apart on this axis when the centres are farther apart than the two boxes reach towards each other.
    if (Component(vHalfA, iAxis) + fTolerance + fReachB < std::fabs(mthDot(vAxis, vDistance))) return FALSE;
  }
  return TRUE;
}

// Returns 1 when the box is wholly on the side the normal points to, -1 when it is wholly on the
// other side, and 0 when it crosses or touches the plane. It compares the centre's signed distance
// with the box's half extent along the normal.
INDEX mthClassifyBoxPlane(const Plane4f &pl, const Matrix34f &mBox, const Vector3f &vHalfSize) {
  const Vector3f vNormal = pl.GetNormal();
  const Matrix33f mRotation = mBox.GetRotation();
  FLOAT fReach = 0.0f;
  for (INDEX k = 0; k < 3; k++)
    fReach += std::fabs(mthDot(vNormal, mRotation.GetColumn(k))) * Component(vHalfSize, k);
  const FLOAT fDistance = pl.GetDistance(mBox.GetTranslation());
  if (fDistance < -fReach) return -1;
  if (fDistance > fReach) return 1;
  return 0;
}

// vLineDir must be a unit vector, or the part removed along the line has the wrong length. vOffset
// receives the perpendicular from the line to the point, and its length is the result.
FLOAT mthPointLineDistance(const Vector3f &vPoint, const Vector3f &vLineOrigin, const Vector3f &vLineDir,
                           Vector3f &vOffset) {
  const Vector3f vRelative = vPoint - vLineOrigin;
  vOffset = vRelative - vLineDir * mthDot(vRelative, vLineDir);
  return mthLength(vOffset);
}

// ---- rays against planes and triangles
// ----------------------------------------------------------------------

BOOL mthIntersectRayPlane(const Vector3f &vOrigin, const Vector3f &vDir, const Plane4f &pl, Vector3f &vHit) {
  if (std::fabs(mthDot(pl.GetNormal(), vDir)) < GEO_PARALLEL) return FALSE;
  // The ray is tested as a segment of 1e6 direction lengths, so planes farther away are missed and
  // the reach depends on the length of vDir.
  const Vector3f vFar = vOrigin + vDir * 1e6f;
  const FLOAT fDistance0 = pl.GetDistance(vOrigin);
  const FLOAT fDistance1 = pl.GetDistance(vFar);
  // The ends must lie strictly on opposite sides. A start exactly on the plane is no hit, and vHit
  // is left untouched on each failure.
  const BOOL bCrosses = (fDistance0 > 0.0f && fDistance1 < 0.0f) || (fDistance0 < 0.0f && fDistance1 > 0.0f);
  if (!bCrosses) return FALSE;
  // Similar triangles give the fraction of the segment: distances of 2 and -6 put the hit at 2 / 8
  // = 0.25 of the way.
  vHit = vOrigin + (vFar - vOrigin) * (fDistance0 / (fDistance0 - fDistance1));
  return TRUE;
}

// Solves for t and the hit's weights at vB and vC together, without computing the plane first. The
// returned t may be negative, when the triangle is behind the start.
FLOAT mthIntersectRayTriangle(const Ray3f &ray, const Vector3f &vA, const Vector3f &vB, const Vector3f &vC) {
  const Vector3f vEdge1 = vB - vA;
  const Vector3f vEdge2 = vC - vA;
  // Only the side that the cross product of the edges points to can be hit, so the order of the
  // corners matters.
  if (mthDot(ray.dir, mthCross(vEdge1, vEdge2)) > 0.0f) return MTH_INFINITY;
  const Vector3f vP = mthCross(ray.dir, vEdge2);
  const FLOAT fDeterminant = mthDot(vEdge1, vP);
  // The determinant is the negated dot product tested above. Near zero the ray grazes the plane or
  // the triangle has almost no area, and the division below would blow up.
  if (fDeterminant > -1e-10f && fDeterminant < 1e-10f) return MTH_INFINITY;
  const FLOAT fInverse = 1.0f / fDeterminant;
  const Vector3f vT = ray.pos - vA;
  const FLOAT fU = mthDot(vT, vP) * fInverse;
  // fU is the weight of vB and fV that of vC; vA has the rest, so the hit is inside when neither
  // is negative and their sum is at most 1.
  if (fU < 0.0f || fU > 1.0f) return MTH_INFINITY;
  const Vector3f vQ = mthCross(vT, vEdge1);
  const FLOAT fV = mthDot(ray.dir, vQ) * fInverse;
  if (fV < 0.0f || fU + fV > 1.0f) return MTH_INFINITY;
  return mthDot(vEdge2, vQ) * fInverse;
}

// ---- rays against volumes
// -----------------------------------------------------------------------------------

Box1f mthIntersectRaySphere(const Ray3f &ray, FLOAT fRadius) {
  // The sphere is centred on the origin, so callers subtract its centre from the ray's start
  // first. fC is negative when the start is inside, and the roots then have opposite signs.
  const FLOAT fA = mthDot(ray.dir, ray.dir);
  const FLOAT fC = mthDot(ray.pos, ray.pos) - fRadius * fRadius;
  // A ray without a direction stays where it starts.
  if (fA < GEO_ZERO_LENGTH) return fC <= 0.0f ? MTH_WHOLE_LINE : MTH_EMPTY_INTERVAL;
  return QuadraticRoots(fA, 2.0f * mthDot(ray.pos, ray.dir), fC, TRUE);
}

// Clips the whole line against the three pairs of faces in turn. What remains is the stretch
// inside all three, and it may begin at a negative t when the start is inside or past the box.
Box1f mthIntersectRayBox(const Ray3f &ray, const Box3f &box) {
  const Vector3f vCenter = box.GetCenter();
  const Vector3f vHalf = box.GetSize() * 0.5f;
  Box1f interval = MTH_WHOLE_LINE;
  for (INDEX i = 0; i < 3; i++) {
    const FLOAT fDir = Component(ray.dir, i);
    const FLOAT fOffset = Component(ray.pos, i) - Component(vCenter, i);
    const FLOAT fHalf = Component(vHalf, i);
    if (std::fabs(fDir) < GEO_PARALLEL) {
      // A ray parallel to a pair of faces never crosses them, so it either misses the box or
      // leaves the interval as it is.
      if (std::fabs(fOffset) > fHalf) return MTH_EMPTY_INTERVAL;
      continue;
    }
    FLOAT t1 = (fHalf - fOffset) / fDir;
    FLOAT t2 = (-fHalf - fOffset) / fDir;
    // The sign of the direction decides which face comes first. With a half size of 1, an offset
    // of -3 and a direction of 1, the values 4 and 2 become the stretch from 2 to 4.
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > interval.x1 || t2 < interval.x0) return MTH_EMPTY_INTERVAL;
    interval.x0 = std::max(interval.x0, t1);
    interval.x1 = std::min(interval.x1, t2);
  }
  return interval;
}

Box1f mthIntersectRaySlabY(const Ray3f &ray, FLOAT fHalfHeight) {
  if (std::fabs(ray.dir.y) < GEO_PARALLEL) {
    return std::fabs(ray.pos.y) <= fHalfHeight ? MTH_WHOLE_LINE : MTH_EMPTY_INTERVAL;
  }
  const FLOAT t1 = (fHalfHeight - ray.pos.y) / ray.dir.y;
  const FLOAT t2 = (-fHalfHeight - ray.pos.y) / ray.dir.y;
  return {std::min(t1, t2), std::max(t1, t2)};
}

// Drops y and solves for a circle in the xz plane, so the cylinder has no ends. A ray that only
// touches the side is a miss here, unlike in the sphere test.
Box1f mthIntersectRayCylinderY(const Ray3f &ray, FLOAT fRadius) {
  const FLOAT fA = ray.dir.x * ray.dir.x + ray.dir.z * ray.dir.z;
  const FLOAT fC = ray.pos.x * ray.pos.x + ray.pos.z * ray.pos.z - fRadius * fRadius;
  if (std::sqrt(fA) < GEO_PARALLEL) return fC <= 0.0f ? MTH_WHOLE_LINE : MTH_EMPTY_INTERVAL;
  const FLOAT fB = 2.0f * (ray.pos.x * ray.dir.x + ray.pos.z * ray.dir.z);
  return QuadraticRoots(fA, fB, fC, FALSE);
}

// fHeight is the full height, centred on the origin.
Box1f mthIntersectRayCylinder(const Ray3f &ray, FLOAT fRadius, FLOAT fHeight) {
  const Box1f slab = mthIntersectRaySlabY(ray, fHeight * 0.5f);
  if (mthIsEmptyInterval(slab)) return MTH_EMPTY_INTERVAL;
  return Overlap(slab, mthIntersectRayCylinderY(ray, fRadius));
}

Box1f mthIntersectRayCapsule(const Ray3f &ray, FLOAT fRadius, FLOAT fHeight) {
  // fHeight includes both caps, so it should be at least twice fRadius. A height of 4 with a
  // radius of 1 puts the cap centres at y = 1 and y = -1.
  const FLOAT fCapOffset = fHeight * 0.5f - fRadius;
  const Box1f aParts[3] = {
      Overlap(mthIntersectRaySlabY(ray, fCapOffset), mthIntersectRayCylinderY(ray, fRadius)),
      mthIntersectRaySphere(Ray3f{ray.pos - Vector3f{0.0f, fCapOffset, 0.0f}, ray.dir}, fRadius),
      mthIntersectRaySphere(Ray3f{ray.pos + Vector3f{0.0f, fCapOffset, 0.0f}, ray.dir}, fRadius),
  };
  // Joining by minimum and maximum is exact because a capsule is convex, so its parts leave no gap
  // along a ray. The empty interval is a neutral start only if its x0 is above and its x1 below
  // those of the parts.
  Box1f interval = MTH_EMPTY_INTERVAL;
  for (const Box1f &part : aParts) {
    if (mthIsEmptyInterval(part)) continue;
    interval.x0 = std::min(interval.x0, part.x0);
    interval.x1 = std::max(interval.x1, part.x1);
  }
  return interval;
}

// Worked with the unit direction and scaled back to parameters of the given one, so that a sweep's motion
// vector of any length gets the same answer as its unit direction.
Box1f mthIntersectRaySlab(const Ray3f &ray, const Vector3f &vA, const Vector3f &vB) {
  const Vector3f vNormal = mthSafeNormalize(vA - vB);
  const FLOAT fLength = mthLength(ray.dir);
  const Vector3f vUnitDir = ray.dir * (fLength > GEO_ZERO_LENGTH ? 1.0f / fLength : 0.0f);
  // A direction of zero length becomes the zero vector above and ends in this branch, so the
  // division by fLength below is never reached with zero.
  if (std::fabs(mthDot(vNormal, vUnitDir)) < GEO_PARALLEL) {
    const Plane4f plMiddle = Plane4f::FromNormalAndPoint(vNormal, (vA + vB) * 0.5f);
    const BOOL bInside = std::fabs(plMiddle.GetDistance(ray.pos)) <= mthLength(vA - vB) * 0.5f;
    return bInside ? MTH_WHOLE_LINE : MTH_EMPTY_INTERVAL;
  }
  const Vector3f avPoints[2] = {vA, vB};
  // A plane that the ray does not cross ahead keeps 0, so a start between the planes yields an
  // interval from 0 to the exit. With planes at y = 0 and y = 4, a start at y = 1 and a direction
  // of (0, 2, 0), the result is 0 to 1.5.
  FLOAT afDistances[2] = {0.0f, 0.0f};
  BOOL bCrossed = FALSE;
  for (INDEX i = 0; i < 2; i++) {
    Vector3f vHit;
    if (!mthIntersectRayPlane(ray.pos, vUnitDir, Plane4f::FromNormalAndPoint(vNormal, avPoints[i]), vHit))
      continue;
    afDistances[i] = mthLength(vHit - ray.pos) / fLength;
    bCrossed = TRUE;
  }
  if (!bCrossed) return MTH_EMPTY_INTERVAL;
  return {std::min(afDistances[0], afDistances[1]), std::max(afDistances[0], afDistances[1])};
}

Box1f mthIntersectRayCylinderAxis(const Ray3f &ray, FLOAT fRadius, const Vector3f &vA, const Vector3f &vB) {
  const Vector3f vAxis = mthSafeNormalize(vB - vA);
  const FLOAT fLength = mthLength(ray.dir);
  // Parallel by the angle, whatever the direction's length; a ray without a direction is parallel too.
  const BOOL bParallel = fLength <= GEO_ZERO_LENGTH ||
                         std::fabs(std::fabs(mthDot(ray.dir, vAxis)) / fLength - 1.0f) <= GEO_PARALLEL;
  if (bParallel) {
    Vector3f vOffset;
    return mthPointLineDistance(ray.pos, vA, vAxis, vOffset) <= fRadius ? MTH_WHOLE_LINE : MTH_EMPTY_INTERVAL;
  }
  const Vector3f vRelative = ray.pos - vA;
  // Removing the parts along the axis leaves a circle problem in the plane across it. The
  // direction is not normalised, so the roots are already parameters of the given ray.
  const Vector3f vDirPerp = ray.dir - vAxis * mthDot(ray.dir, vAxis);
  const Vector3f vPosPerp = vRelative - vAxis * mthDot(vRelative, vAxis);
  return QuadraticRoots(mthDot(vDirPerp, vDirPerp), 2.0f * mthDot(vPosPerp, vDirPerp),
                        mthDot(vPosPerp, vPosPerp) - fRadius * fRadius, TRUE);
}

// The ends are flat, cut by planes through vA and vB. The slab limits the overlap to t of 0 or
// more, except for rays parallel to it.
Box1f mthIntersectRayCylinderSegment(const Ray3f &ray, FLOAT fRadius, const Vector3f &vA,
                                     const Vector3f &vB) {
  const Box1f slab = mthIntersectRaySlab(ray, vA, vB);
  if (mthIsEmptyInterval(slab)) return MTH_EMPTY_INTERVAL;
  const Box1f cylinder = mthIntersectRayCylinderAxis(ray, fRadius, vA, vB);
  if (mthIsEmptyInterval(cylinder)) return MTH_EMPTY_INTERVAL;
  return Overlap(slab, cylinder);
}

// Shrinks the moving sphere to its centre and grows the triangle by the radius: a lifted face, a
// cylinder around each edge and a sphere around each corner. vNormal must be a unit vector on the
// side given by the corner order, or the face test rejects what this one lets through.
FLOAT mthSweepSphereTriangle(const Ray3f &ray, const Vector3f &vA, const Vector3f &vB, const Vector3f &vC,
                             const Vector3f &vNormal, FLOAT fRadius) {
  if (mthDot(ray.dir, vNormal) > 0.0f) return MTH_INFINITY;
  const Vector3f vLift = vNormal * fRadius;
  FLOAT fFirst = mthIntersectRayTriangle(ray, vA + vLift, vB + vLift, vC + vLift);
  const Vector3f avCorners[3] = {vA, vB, vC};
  for (INDEX i = 0; i < 3; i++) {
    const Vector3f &vCorner = avCorners[i];
    const Vector3f &vNext = avCorners[(i + 1) % 3];
    // A miss must not win the minimum, so this relies on x0 of the empty interval being larger
    // than any real hit.
    fFirst = std::min(fFirst, mthIntersectRayCylinderSegment(ray, fRadius, vCorner, vNext).x0);
    fFirst = std::min(fFirst, mthIntersectRaySphere(Ray3f{ray.pos - vCorner, ray.dir}, fRadius).x0);
  }
  return fFirst;
}

// ---- distances
// ----------------------------------------------------------------------------------------------

// Worked in double precision: the Newton iteration is asked for residues far below a float's resolution.
FLOAT mthPointEllipseDistance(FLOAT fX, FLOAT fY, FLOAT fA, FLOAT fB, FLOAT fEpsilon, INDEX ctMaxIterations,
                              INDEX &ctIterations, FLOAT &fNearestX, FLOAT &fNearestY) {
  const DOUBLE dEpsilon = fEpsilon;
  DOUBLE x = fX, y = fY, a = fA, b = fB;
  if (std::fabs(a - b) < dEpsilon) {
    const DOUBLE dLength = std::sqrt(x * x + y * y);
    // The centre of a circle is equally near to all of it: take the point on +X.
    if (dLength == 0.0) {
      fNearestX = fA;
      fNearestY = 0.0f;
      return fA;
    }
    // Scales the point onto the circle: (3, 4) with a radius of 10 gives (6, 8) and the distance
    // 5.
    fNearestX = FLOAT(x * a / dLength);
    fNearestY = FLOAT(y * b / dLength);
    return FLOAT(std::fabs(dLength - a));
  }

  // Into the first quadrant with a ≥ b.
  if (std::fabs(x) <= dEpsilon) x = 0.0;
  if (std::fabs(y) <= dEpsilon) y = 0.0;
  // The ellipse is symmetric, so one quadrant is enough. The signs are noted before the axes are
  // swapped and must be restored after swapping back.
  const BOOL bNegativeX = x < 0.0;
  const BOOL bNegativeY = y < 0.0;
  x = std::fabs(x);
  y = std::fabs(y);
  const BOOL bSwapped = a < b;
  if (bSwapped) {
    std::swap(a, b);
    std::swap(x, y);
  }

  DOUBLE dNearestX = 0.0, dNearestY = 0.0, dDistance = 0.0;
  if (x <= 1e-5) {
    // From the shorter axis the nearest point is its tip, since a is now the longer half axis.
    dNearestX = 0.0;
    dNearestY = b;
    dDistance = std::fabs(y - b);
    ctIterations = 0;
  } else if (y <= 1e-5) {
    // Closer to the centre than this limit, the nearest point leaves the long axis. With a = 5 and
    // b = 3 the limit is 3.2, and x = 1.6 gives the nearest x of 2.5. The upper of two equally
    // near points is taken.
    if (x < a - b * b / a) {
      const DOUBLE dX0 = x * a * a / (a * a - b * b);
      dNearestX = dX0;
      dNearestY = b * std::sqrt(std::fabs(1.0 - (dX0 / a) * (dX0 / a)));
      dDistance = std::hypot(dNearestX - x, dNearestY - y);
    } else {
      dNearestX = a;
      dNearestY = 0.0;
      dDistance = std::fabs(x - a);
    }
    ctIterations = 0;
  } else {
    // This start makes dQ equal 1, so dF begins at or above zero and both denominators are
    // positive. The function falls and is convex from here on, so Newton steps approach the root
    // from one side and the stop test needs no absolute value.
    DOUBLE t = (y - b) * b;
    ctIterations = -1;
    for (INDEX i = 1; i <= ctMaxIterations; i++) {
      const DOUBLE dP = x * a / (a * a + t);
      const DOUBLE dQ = y * b / (b * b + t);
      const DOUBLE dF = dP * dP + dQ * dQ - 1.0;
      const DOUBLE dStep = dF / (2.0 * (dP * dP / (a * a + t) + dQ * dQ / (b * b + t)));
      if (dF < dEpsilon || dStep < dEpsilon) {
        dNearestX = dP * a;
        dNearestY = dQ * b;
        dDistance = std::hypot(dNearestX - x, dNearestY - y);
        ctIterations = i;
        break;
      }
      t += dStep;
    }
    // Without convergence the result is minus infinity with a nearest point of (0, 0) and an
    // iteration count of -1. Callers must check for this before using the distance, which is
    // otherwise never negative.
    if (ctIterations == -1) {
      fNearestX = 0.0f;
      fNearestY = 0.0f;
      return -MTH_INFINITY;
    }
  }

  if (bSwapped) std::swap(dNearestX, dNearestY);
  if (bNegativeX) dNearestX = -dNearestX;
  if (bNegativeY) dNearestY = -dNearestY;
  fNearestX = FLOAT(dNearestX);
  fNearestY = FLOAT(dNearestY);
  return FLOAT(dDistance);
}
