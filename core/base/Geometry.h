#pragma once
// Geometric queries: points against boxes, boxes against planes and boxes, rays against planes, triangles and
// the primitive volumes, a moving sphere against a triangle, distances to lines and ellipses. Pure functions
// with no state.
//
// An oriented box is a placement (its rotation columns are the box's axes, its translation the centre) and
// three half sizes; a point's local coordinates in it are Rᵀ · (p − t).
//
// Ray tests against volumes return the interval of ray parameters (in units of the direction's length) over
// which the ray is inside, as a Box1f: x0 is where the ray enters, x1 where it leaves. The ray misses when
// x0 > x1; MTH_EMPTY_INTERVAL is (3e38, −3e38) and MTH_WHOLE_LINE (−3e38, 3e38).

#include "core/base/Box.h"
#include "core/base/Plane.h"
#include "core/base/Ray.h"

inline constexpr Box1f MTH_EMPTY_INTERVAL = {MTH_INFINITY, -MTH_INFINITY};
inline constexpr Box1f MTH_WHOLE_LINE = {-MTH_INFINITY, MTH_INFINITY};

inline bool mthIsEmptyInterval(const Box1f &interval) {
  return interval.x0 > interval.x1;
}

// Points, boxes and planes.
BOOL mthPointInBoxTolerance(const Matrix34f &mBox, const Vector3f &vHalfSize, const Vector3f &vPoint,
                            FLOAT fTolerance);
// Strictly inside.
BOOL mthPointInBox(const Matrix34f &mBox, const Vector3f &vHalfSize, const Vector3f &vPoint);
// Tests separation on the three axes of box A only: quick and conservative, it can call boxes that are
// separated only along an axis of B overlapping.
BOOL mthBoxOverlapsBox(const Matrix34f &mBoxA, const Vector3f &vHalfA, const Matrix34f &mBoxB,
                       const Vector3f &vHalfB, FLOAT fTolerance);
// −1 when the box lies wholly behind the plane, 1 wholly in front, 0 when it touches or straddles it.
INDEX mthClassifyBoxPlane(const Plane4f &pl, const Matrix34f &mBox, const Vector3f &vHalfSize);
// The distance of a point from a line through an origin along a unit direction; vOffset receives the vector
// from the nearest point of the line to the point.
FLOAT mthPointLineDistance(const Vector3f &vPoint, const Vector3f &vLineOrigin, const Vector3f &vLineDir,
                           Vector3f &vOffset);

// Rays against planes and triangles.
// Whether the ray crosses the plane within a million direction lengths of its origin; vHit receives the
// point.
BOOL mthIntersectRayPlane(const Vector3f &vOrigin, const Vector3f &vDir, const Plane4f &pl, Vector3f &vHit);
// The ray parameter of the hit, MTH_INFINITY for none. Only the front face hits (its corners run
// counter-clockwise seen from the ray); a triangle behind the origin gives a negative parameter.
FLOAT mthIntersectRayTriangle(const Ray3f &ray, const Vector3f &vA, const Vector3f &vB, const Vector3f &vC);

// Rays against volumes, each in its own space.
// A sphere about the origin; a tangent ray hits.
Box1f mthIntersectRaySphere(const Ray3f &ray, FLOAT fRadius);
Box1f mthIntersectRayBox(const Ray3f &ray, const Box3f &box);
// The slab |y| ≤ h.
Box1f mthIntersectRaySlabY(const Ray3f &ray, FLOAT fHalfHeight);
// The infinite cylinder about the Y axis; a tangent ray misses.
Box1f mthIntersectRayCylinderY(const Ray3f &ray, FLOAT fRadius);
// A cylinder about the Y axis, centred on the origin.
Box1f mthIntersectRayCylinder(const Ray3f &ray, FLOAT fRadius, FLOAT fHeight);
// A capsule about the Y axis of the given total height, centred on the origin.
Box1f mthIntersectRayCapsule(const Ray3f &ray, FLOAT fRadius, FLOAT fHeight);
// The slab between the planes through A and B perpendicular to A − B. Where the ray starts inside, the
// interval enters at 0.
Box1f mthIntersectRaySlab(const Ray3f &ray, const Vector3f &vA, const Vector3f &vB);
// The infinite cylinder about the line AB; a tangent ray hits.
Box1f mthIntersectRayCylinderAxis(const Ray3f &ray, FLOAT fRadius, const Vector3f &vA, const Vector3f &vB);
// The cylinder about the segment AB, without caps.
Box1f mthIntersectRayCylinderSegment(const Ray3f &ray, FLOAT fRadius, const Vector3f &vA, const Vector3f &vB);

// The smallest ray parameter at which a sphere of the given radius moving along the ray touches the triangle
// (vNormal its front normal), MTH_INFINITY when it does not or moves away from the front side.
FLOAT mthSweepSphereTriangle(const Ray3f &ray, const Vector3f &vA, const Vector3f &vB, const Vector3f &vC,
                             const Vector3f &vNormal, FLOAT fRadius);

// The distance from a point to the ellipse x²/a² + y²/b² = 1; (fNearestX, fNearestY) receive the ellipse's
// nearest point. ctIterations receives the Newton iterations used, 0 when the point lies on an axis, −1 when
// the iteration did not converge within the limit (the result is then −MTH_INFINITY); a circle leaves it as
// it was.
FLOAT mthPointEllipseDistance(FLOAT fX, FLOAT fY, FLOAT fA, FLOAT fB, FLOAT fEpsilon, INDEX ctMaxIterations,
                              INDEX &ctIterations, FLOAT &fNearestX, FLOAT &fNearestY);
