/*
 * Checks the geometry functions against cases worked out by hand. A ray result is a parameter t in
 * origin + t * direction, so doubling the direction halves it; volumes give the interval inside
 * them, triangles and sweeps a single t or MTH_INFINITY for a miss. The tables name each case, and
 * the Expect helpers compare within a tolerance and put that name into the failure. The ellipse
 * tests add properties that hold for any nearest point, where no simple number is at hand.
 */
#include "core/base/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Absolute. Results here stay below about 13, where float steps are near 1e-6, so this leaves room
// for the rounding of several operations.
constexpr FLOAT GEOMETRY_EPS = 1e-4f;
const Box1f EMPTY = MTH_EMPTY_INTERVAL;
const Box1f WHOLE = MTH_WHOLE_LINE;

// Keeps the direction as it is, without normalizing; the cases with a longer direction depend on
// that.
Ray3f RayOf(Vector3f vPos, Vector3f vDir) {
  return Ray3f{vPos, vDir};
}

// An interval is expected either empty, or with its two ends.
void ExpectInterval(const Box1f &interval, const Box1f &expected, const std::string &strWhere) {
  // Asks the library whether the interval is empty instead of comparing its ends, so any form of
  // empty interval is accepted.
  if (mthIsEmptyInterval(expected)) {
    EXPECT_TRUE(mthIsEmptyInterval(interval))
        << strWhere << ": (" << interval.x0 << ", " << interval.x1 << ")";
    return;
  }
  EXPECT_NEAR(interval.x0, expected.x0, GEOMETRY_EPS) << strWhere;
  EXPECT_NEAR(interval.x1, expected.x1, GEOMETRY_EPS) << strWhere;
}

void ExpectVector(const Vector3f &v, const Vector3f &vExpected, const std::string &strWhere) {
  EXPECT_NEAR(v.x, vExpected.x, GEOMETRY_EPS) << strWhere;
  EXPECT_NEAR(v.y, vExpected.y, GEOMETRY_EPS) << strWhere;
  EXPECT_NEAR(v.z, vExpected.z, GEOMETRY_EPS) << strWhere;
}

// Without rotation the box axes are the world axes, so the expected limits are simply position
// plus or minus half size.
Matrix34f Placement(const Vector3f &vPosition) {
  return Matrix34f::FromRotation(Matrix33f::Identity(), vPosition);
}

// A turn by 45 degrees about Z.
Matrix34f Turned45(const Vector3f &vPosition) {
  // The sine and cosine of 45 degrees are both √0.5. A box with half size 1 then reaches 0.707 +
  // 0.707 = 1.414 along x and y, the limit that the turned cases lie on either side of.
  const FLOAT f = std::sqrt(0.5f);
  return Matrix34f::FromRotation(Matrix33f::FromColumns({f, f, 0}, {-f, f, 0}, {0, 0, 1}), vPosition);
}

// From √(1 - 0.5²), about 0.866.
const FLOAT SQRT3_4 = std::sqrt(0.75f); // the height of a unit circle 0.5 from its centre

} // namespace

// ---- points, boxes and planes
// -------------------------------------------------------------------------------

TEST(Geometry, PointsAgainstBoxes) {
  // A box at (1, 2, 3) with half sizes 1, and a box turned so that its X axis runs along world Y.
  const Matrix34f mBox = Placement({1, 2, 3});
  // The half size 2 along its X axis thus lies along world Y: (0, 1.5, 0) is inside, while (1.5,
  // 0, 0) is beyond the 0.5 that is left along world X.
  const Matrix34f mTurned =
      Matrix34f::FromRotation(Matrix33f::FromColumns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), Vector3f{0, 0, 0});
  struct Case {
    const Matrix34f *pmBox;
    Vector3f vHalf;
    Vector3f vPoint;
    FLOAT fTolerance;
    BOOL bInTolerance;
    BOOL bInStrictly;
  };
  // The box spans 0 to 2 along x. At 2.05 the point is 0.05 outside, which a tolerance of 0.1
  // accepts and 0.01 does not; the strict test takes no tolerance.
  const Case cases[] = {
      {&mBox, {1, 1, 1}, {1.5f, 2, 3}, 0, TRUE, TRUE},
      // On a face: within the tolerance test, not strictly inside.
      {&mBox, {1, 1, 1}, {2, 2, 3}, 0, TRUE, FALSE},
      {&mBox, {1, 1, 1}, {2.05f, 2, 3}, 0.1f, TRUE, FALSE},
      {&mBox, {1, 1, 1}, {2.05f, 2, 3}, 0.01f, FALSE, FALSE},
      {&mBox, {1, 1, 1}, {1, 2, 4.5f}, 0, FALSE, FALSE},
      {&mTurned, {2, 0.5f, 0.5f}, {0, 1.5f, 0}, 0, TRUE, TRUE},
      {&mTurned, {2, 0.5f, 0.5f}, {1.5f, 0, 0}, 0, FALSE, FALSE},
  };
  for (const Case &c : cases) {
    const std::string strWhere =
        "point (" + std::to_string(c.vPoint.x) + ", " + std::to_string(c.vPoint.y) + ")";
    EXPECT_EQ(mthPointInBoxTolerance(*c.pmBox, c.vHalf, c.vPoint, c.fTolerance), c.bInTolerance) << strWhere;
    EXPECT_EQ(mthPointInBox(*c.pmBox, c.vHalf, c.vPoint), c.bInStrictly) << strWhere;
  }
}

TEST(Geometry, BoxesAgainstBoxesOnTheAxesOfTheFirst) {
  const Matrix34f mA = Placement({0, 0, 0});
  const Vector3f vUnit = {1, 1, 1};
  struct Case {
    const char *strWhat;
    Matrix34f mB;
    FLOAT fTolerance;
    BOOL bOverlaps;
  };
  // Two upright boxes touch at a distance of 2, so at 2.5 the gap is 0.5 and a tolerance of 0.6
  // closes it. A turned box adds its 1.414 to the 1 of the first: 2.3 is below 2.414 and overlaps,
  // 2.5 does not. In the last case 2.2 passes on both axes though the boxes are apart, so TRUE
  // means only that they may overlap, while FALSE is certain.
  const Case cases[] = {
      {"overlapping", Placement({1.5f, 0, 0}), 0, TRUE},
      {"inside", Placement({0.2f, 0.1f, 0}), 0, TRUE},
      {"apart along x", Placement({2.5f, 0, 0}), 0, FALSE},
      {"apart by less than the tolerance", Placement({2.5f, 0, 0}), 0.6f, TRUE},
      {"apart along z", Placement({0, 0, -3}), 0, FALSE},
      // A turned box reaches √2 along x.
      {"turned, reaching", Turned45({2.3f, 0, 0}), 0, TRUE},
      {"turned, apart", Turned45({2.5f, 0, 0}), 0, FALSE},
      // Apart only along a diagonal axis of B: the quick test does not see it.
      {"apart along an axis of B only", Turned45({2.2f, 2.2f, 0}), 0, TRUE},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mthBoxOverlapsBox(mA, vUnit, c.mB, vUnit, c.fTolerance), c.bOverlaps) << c.strWhat;
}

TEST(Geometry, BoxesAgainstPlanes) {
  // A plane is its normal and an offset, with normal · point + offset = 0 on it; the -10 below
  // therefore puts the plane at height 10.
  const Plane4f plGround = {0, 1, 0, 0};
  const Plane4f plHigh = {0, 1, 0, -10};
  struct Case {
    Plane4f pl;
    Matrix34f mBox;
    INDEX iSide;
  };
  // The side is 1 in front, -1 behind and 0 across the plane. The turned box reaches 1.414 down,
  // so it still crosses the ground at height 1.2 but clears it at 1.5.
  const Case cases[] = {
      {plGround, Placement({0, 5, 0}), 1},
      {plGround, Placement({3, -5, 7}), -1},
      {plGround, Placement({0, 0.5f, 0}), 0},
      // Touching counts as straddling.
      {plGround, Placement({0, 1, 0}), 0},
      {plGround, Placement({0, -1, 0}), 0},
      // A turned box reaches √2 along y.
      {plGround, Turned45({0, 1.2f, 0}), 0},
      {plGround, Turned45({0, 1.5f, 0}), 1},
      {plHigh, Placement({0, 5, 0}), -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(mthClassifyBoxPlane(c.pl, c.mBox, {1, 1, 1}), c.iSide) << "box at height " << c.mBox.m13;
  }
}

TEST(Geometry, PointLineDistance) {
  Vector3f vOffset;
  // The nearest point on the line is (3, 0, 0), so the offset leads from the line to the point.
  EXPECT_FLOAT_EQ(mthPointLineDistance({3, 4, 0}, {0, 0, 0}, {1, 0, 0}, vOffset), 4.0f);
  ExpectVector(vOffset, {0, 4, 0}, "along x");
  // The point lies behind the line's starting point, at z 1 against 5, and is still measured
  // straight across: the line runs both ways.
  EXPECT_NEAR(mthPointLineDistance({1, 1, 1}, {0, 0, 5}, {0, 0, 1}, vOffset), std::sqrt(2.0f), GEOMETRY_EPS);
  ExpectVector(vOffset, {1, 1, 0}, "along z");
  EXPECT_FLOAT_EQ(mthPointLineDistance({0, 0, 9}, {0, 0, 5}, {0, 0, 1}, vOffset), 0.0f);
}

// ---- rays against planes and triangles
// ----------------------------------------------------------------------

TEST(Geometry, RaysAgainstPlanes) {
  struct Case {
    Vector3f vOrigin;
    Vector3f vDir;
    Plane4f pl;
    BOOL bHit;
    Vector3f vHit;
  };
  // The second ray falls by 1 for each step along x, so from height 2 it lands at x = 2. Its
  // direction is not of unit length.
  const Case cases[] = {
      {{1, 5, 2}, {0, -1, 0}, {0, 1, 0, 0}, TRUE, {1, 0, 2}},
      {{0, 2, 0}, {1, -1, 0}, {0, 1, 0, 0}, TRUE, {2, 0, 0}},
      {{0, 0, 0}, {0, 1, 0}, {0, 1, 0, -3}, TRUE, {0, 3, 0}},
      // Away from the plane, parallel to it, or starting on it.
      {{1, 5, 2}, {0, 1, 0}, {0, 1, 0, 0}, FALSE, {}},
      {{1, 5, 2}, {1, 0, 0}, {0, 1, 0, 0}, FALSE, {}},
      {{1, 0, 2}, {0, -1, 0}, {0, 1, 0, 0}, FALSE, {}},
  };
  for (const Case &c : cases) {
    // A value no case expects, so a reported hit that was never stored fails the comparison. After
    // a miss the point is not looked at.
    Vector3f vHit = {-7, -7, -7};
    EXPECT_EQ(mthIntersectRayPlane(c.vOrigin, c.vDir, c.pl, vHit), c.bHit) << c.vOrigin.y << " " << c.vDir.x;
    if (c.bHit) ExpectVector(vHit, c.vHit, "hit point");
  }
}

TEST(Geometry, RaysAgainstTriangles) {
  // The front face looks along +Z.
  const Vector3f vA = {0, 0, 0}, vB = {1, 0, 0}, vC = {0, 1, 0};
  struct Case {
    const char *strWhat;
    Ray3f ray;
    FLOAT fHit;
  };
  // The slanted entry has a direction of length 2, so a distance of 5 gives 2.5. Edges and corners
  // belong to the triangle, and only rays that meet the front count. A triangle behind the origin
  // gives a negative value, here -5, so a caller who wants hits ahead has to check the sign.
  const Case cases[] = {
      {"from the front", RayOf({0.25f, 0.25f, 5}, {0, 0, -1}), 5},
      {"slanted", RayOf({0.25f, 0.25f, 5}, {0, 0, -2}), 2.5f},
      {"on the hypotenuse", RayOf({0.5f, 0.5f, 1}, {0, 0, -1}), 1},
      {"on a corner", RayOf({0, 0, 1}, {0, 0, -1}), 1},
      {"behind the origin", RayOf({0.25f, 0.25f, -5}, {0, 0, -1}), -5},
      {"from behind", RayOf({0.25f, 0.25f, -5}, {0, 0, 1}), MTH_INFINITY},
      {"beside it", RayOf({1, 1, 5}, {0, 0, -1}), MTH_INFINITY},
      {"beside an edge", RayOf({-0.1f, 0.5f, 5}, {0, 0, -1}), MTH_INFINITY},
      {"parallel", RayOf({0.25f, 0.25f, 0}, {1, 0, 0}), MTH_INFINITY},
  };
  for (const Case &c : cases) {
    const FLOAT fHit = mthIntersectRayTriangle(c.ray, vA, vB, vC);
    // A miss is returned as exactly this value, so it is compared for equality; a tolerance around
    // it would mean nothing.
    if (c.fHit == MTH_INFINITY) {
      EXPECT_EQ(fHit, MTH_INFINITY) << c.strWhat;
    } else {
      EXPECT_NEAR(fHit, c.fHit, GEOMETRY_EPS) << c.strWhat;
    }
  }
}

// ---- rays against volumes
// -----------------------------------------------------------------------------------

TEST(Geometry, RaysAgainstBoxes) {
  const Box3f boxUnit = {-1, -1, -1, 1, 1, 1};
  const Box3f boxAside = {2, 2, 2, 4, 4, 4};
  struct Case {
    const char *strWhat;
    Box3f box;
    Ray3f ray;
    Box1f expected;
  };
  // Each axis gives an interval and the result is what they share. From x = -5 the faces at -1 and
  // 1 are met at 4 and 6. In the diagonal miss x gives 4 to 6 but y gives -1 to 1, which share
  // nothing. Negative ends stay in the result: from inside it starts at -1, and a box wholly
  // behind gives -6 to -4.
  const Case cases[] = {
      {"through", boxUnit, RayOf({-5, 0, 0}, {1, 0, 0}), {4, 6}},
      {"parallel to faces, inside their slabs", boxUnit, RayOf({-5, 0.5f, -0.5f}, {1, 0, 0}), {4, 6}},
      {"parallel to a face, outside", boxUnit, RayOf({-5, 2, 0}, {1, 0, 0}), EMPTY},
      {"from inside", boxUnit, RayOf({0, 0, 0}, {1, 0, 0}), {-1, 1}},
      {"diagonal", boxUnit, RayOf({-5, -5, 0}, {1, 1, 0}), {4, 6}},
      {"diagonal miss", boxUnit, RayOf({-5, 0, 0}, {1, 1, 0}), EMPTY},
      {"off the origin, longer direction", boxAside, RayOf({0, 3, 3}, {2, 0, 0}), {1, 2}},
      {"pointing away still meets the line", boxUnit, RayOf({5, 0, 0}, {1, 0, 0}), {-6, -4}},
  };
  for (const Case &c : cases)
    ExpectInterval(mthIntersectRayBox(c.ray, c.box), c.expected, c.strWhat);
}

TEST(Geometry, RaysAgainstSpheres) {
  struct Case {
    const char *strWhat;
    Ray3f ray;
    Box1f expected;
  };
  // The sphere has radius 2 and is centred at the origin. Touching it gives an interval of no
  // length, both ends 5. A direction of zero has no crossing to compute: the whole line is
  // returned if the origin is inside, an empty interval if not.
  const Case cases[] = {
      {"through", RayOf({-5, 0, 0}, {1, 0, 0}), {3, 7}},
      {"longer direction", RayOf({-5, 0, 0}, {2, 0, 0}), {1.5f, 3.5f}},
      {"tangent hits", RayOf({-5, 2, 0}, {1, 0, 0}), {5, 5}},
      {"miss", RayOf({-5, 3, 0}, {1, 0, 0}), EMPTY},
      {"from inside", RayOf({0, 0, 0}, {0, 1, 0}), {-2, 2}},
      {"still, inside", RayOf({1, 0, 0}, {0, 0, 0}), WHOLE},
      {"still, outside", RayOf({3, 0, 0}, {0, 0, 0}), EMPTY},
  };
  for (const Case &c : cases)
    ExpectInterval(mthIntersectRaySphere(c.ray, 2), c.expected, c.strWhat);
}

TEST(Geometry, RaysAgainstSlabsAndCylindersAboutY) {
  struct Case {
    const char *strWhat;
    Ray3f ray;
    Box1f slab;     // |y| ≤ 1
    Box1f cylinder; // infinite, radius 1
    Box1f finite;   // radius 1, height 4
  };
  // The finite cylinder spans y from -2 to 2, and its interval is what that span shares with the
  // endless one. In the last case y falls from 9 and is within the span from 7 to 11, but the ray
  // is within the radius from 4 to 6, so nothing is left.
  const Case cases[] = {
      {"down the axis", RayOf({0, 10, 0}, {0, -1, 0}), {9, 11}, WHOLE, {8, 12}},
      {"down outside", RayOf({2, 10, 0}, {0, -1, 0}), {9, 11}, EMPTY, EMPTY},
      {"across the middle", RayOf({-5, 0, 0}, {1, 0, 0}), WHOLE, {4, 6}, {4, 6}},
      {"across above", RayOf({-5, 3, 0}, {1, 0, 0}), EMPTY, {4, 6}, EMPTY},
      // A tangent ray misses the cylinder.
      {"tangent", RayOf({-5, 0, 1}, {1, 0, 0}), WHOLE, EMPTY, EMPTY},
      {"diagonal through the side", RayOf({-5, 5, 0}, {1, -1, 0}), {4, 6}, {4, 6}, {4, 6}},
      {"diagonal over the top", RayOf({-5, 9, 0}, {1, -1, 0}), {8, 10}, {4, 6}, EMPTY},
  };
  for (const Case &c : cases) {
    ExpectInterval(mthIntersectRaySlabY(c.ray, 1), c.slab, std::string(c.strWhat) + ", slab");
    ExpectInterval(mthIntersectRayCylinderY(c.ray, 1), c.cylinder, std::string(c.strWhat) + ", cylinder");
    ExpectInterval(mthIntersectRayCylinder(c.ray, 1, 4), c.finite, std::string(c.strWhat) + ", finite");
  }
}

TEST(Geometry, RaysAgainstCapsules) {
  // Radius 1, total height 6: the cap centres at y = ±2.
  struct Case {
    const char *strWhat;
    Ray3f ray;
    Box1f expected;
  };
  // The caps reach 1 beyond their centres, to y = ±3, so from height 10 the ray is inside from 7
  // to 13. At 2.5 it passes 0.5 from a cap centre, where half the chord is SQRT3_4 on each side of
  // 5.
  const Case cases[] = {
      {"down the axis", RayOf({0, 10, 0}, {0, -1, 0}), {7, 13}},
      {"across the middle", RayOf({-5, 0, 0}, {1, 0, 0}), {4, 6}},
      {"across the upper cap", RayOf({-5, 2.5f, 0}, {1, 0, 0}), {5 - SQRT3_4, 5 + SQRT3_4}},
      {"across the lower cap", RayOf({-5, -2.5f, 0}, {1, 0, 0}), {5 - SQRT3_4, 5 + SQRT3_4}},
      {"over the top", RayOf({-5, 3.5f, 0}, {1, 0, 0}), EMPTY},
  };
  for (const Case &c : cases)
    ExpectInterval(mthIntersectRayCapsule(c.ray, 1, 6), c.expected, c.strWhat);
}

TEST(Geometry, RaysAgainstSlabsAndCylindersAboutASegment) {
  // The segment from A to B along z, radius 1.
  const Vector3f vA = {0, 0, 0}, vB = {0, 0, 2};
  struct Case {
    const char *strWhat;
    Ray3f ray;
    Box1f slab;
    Box1f cylinder;
    Box1f segment;
  };
  // The slab lies between the planes through A and B at right angles to the segment, and the last
  // column is what slab and cylinder share. Unlike the slab about Y and the box, this slab drops
  // what lies behind the origin: from z = 1 the planes are at -1 and 1, but the interval starts at
  // 0.
  const Case cases[] = {
      {"along the axis", RayOf({0, 0, -5}, {0, 0, 1}), {5, 7}, WHOLE, {5, 7}},
      // Parameters count in direction lengths, whatever the length.
      {"along the axis, longer direction", RayOf({0, 0, -5}, {0, 0, 2}), {2.5f, 3.5f}, WHOLE, {2.5f, 3.5f}},
      // A plane behind the origin counts as crossed at 0.
      {"from inside the slab", RayOf({0, 0, 1}, {0, 0, 1}), {0, 1}, WHOLE, {0, 1}},
      {"away from the slab", RayOf({0, 0, 5}, {0, 0, 1}), EMPTY, WHOLE, EMPTY},
      {"parallel to the axis outside", RayOf({2, 0, -5}, {0, 0, 1}), {5, 7}, EMPTY, EMPTY},
      {"across the middle", RayOf({-5, 0, 1}, {1, 0, 0}), WHOLE, {4, 6}, {4, 6}},
      {"across, longer direction", RayOf({-5, 0, 1}, {2, 0, 0}), WHOLE, {2, 3}, {2, 3}},
      {"across beyond B", RayOf({-5, 0, 3}, {1, 0, 0}), EMPTY, {4, 6}, EMPTY},
      // A tangent ray still hits this cylinder.
      {"tangent", RayOf({-5, 1, 1}, {1, 0, 0}), WHOLE, {5, 5}, {5, 5}},
  };
  for (const Case &c : cases) {
    ExpectInterval(mthIntersectRaySlab(c.ray, vA, vB), c.slab, std::string(c.strWhat) + ", slab");
    ExpectInterval(mthIntersectRayCylinderAxis(c.ray, 1, vA, vB), c.cylinder,
                   std::string(c.strWhat) + ", cylinder");
    ExpectInterval(mthIntersectRayCylinderSegment(c.ray, 1, vA, vB), c.segment,
                   std::string(c.strWhat) + ", segment");
  }
}

TEST(Geometry, ASphereSweptAgainstATriangle) {
  // A triangle on the ground facing up, a sphere of radius 1 falling onto it.
  const Vector3f vA = {0, 0, 0}, vB = {0, 0, 2}, vC = {2, 0, 0};
  // The normal is passed along with the corners and agrees with their order: (B - A) × (C - A)
  // also points up.
  const Vector3f vUp = {0, 1, 0};
  struct Case {
    const char *strWhat;
    Ray3f ray;
    FLOAT fHit;
  };
  // The value is the t at which the centre is first one radius away from the triangle. Over the
  // face the centre stops at height 1, so 5 - 1 = 4. Beside AB by 0.5 it sinks to √(1 - 0.25)
  // before touching the edge. Near A the squared horizontal distance is 0.36 + 0.36 = 0.72, which
  // leaves a height of √0.28.
  const Case cases[] = {
      {"onto the face", RayOf({0.5f, 5, 0.5f}, {0, -1, 0}), 4},
      {"onto the face, longer direction", RayOf({0.5f, 5, 0.5f}, {0, -2, 0}), 2},
      {"onto the edge AB", RayOf({-0.5f, 5, 1}, {0, -1, 0}), 5 - SQRT3_4},
      {"onto the corner A", RayOf({-0.6f, 5, -0.6f}, {0, -1, 0}), 5 - std::sqrt(0.28f)},
      {"sideways into the edge AB", RayOf({-5, 0, 1}, {1, 0, 0}), 4},
      {"past it", RayOf({5, 5, 5}, {0, -1, 0}), MTH_INFINITY},
      {"moving away from the front", RayOf({0.5f, 5, 0.5f}, {0, 1, 0}), MTH_INFINITY},
  };
  for (const Case &c : cases) {
    const FLOAT fHit = mthSweepSphereTriangle(c.ray, vA, vB, vC, vUp, 1);
    if (c.fHit == MTH_INFINITY) {
      EXPECT_EQ(fHit, MTH_INFINITY) << c.strWhat;
    } else {
      EXPECT_NEAR(fHit, c.fHit, GEOMETRY_EPS) << c.strWhat;
    }
  }
}

// ---- distances to ellipses
// ----------------------------------------------------------------------------------

TEST(Geometry, PointEllipseDistanceOnTheAxesAndCircles) {
  struct Case {
    FLOAT fX, fY, fA, fB;
    FLOAT fDistance;
    FLOAT fNearestX, fNearestY;
    INDEX ctIterations; // 99: left as it was
  };
  // For (1, 0) the nearest x is 4 * 1 / (4 - 1) = 4/3, and the ellipse then gives y = √(1 - 4/9) =
  // √(5/9); the squared distance is 1/9 + 5/9. Points on an axis report 0 iterations, while
  // circles leave the counter alone. From a circle's centre every point is equally near, and the
  // one on the positive x axis is expected.
  const Case cases[] = {
      {0, 3, 2, 1, 2, 0, 1, 0},
      {3, 0, 2, 1, 1, 2, 0, 0},
      {-3, 0, 2, 1, 1, -2, 0, 0},
      // Inside near the centre on the long axis: the nearest point lies off the axis.
      {1, 0, 2, 1, std::sqrt(6.0f / 9.0f), 4.0f / 3.0f, std::sqrt(5.0f / 9.0f), 0},
      // The long axis along y: the axes swap and swap back.
      {0, -3, 1, 2, 1, 0, -2, 0},
      {3, 4, 1, 1, 4, 0.6f, 0.8f, 99},
      {0, 0, 1, 1, 1, 1, 0, 99},
  };
  for (const Case &c : cases) {
    INDEX ctIterations = 99;
    FLOAT fNearestX = -9, fNearestY = -9;
    const FLOAT fDistance =
        mthPointEllipseDistance(c.fX, c.fY, c.fA, c.fB, 1e-10f, 10, ctIterations, fNearestX, fNearestY);
    const std::string strWhere = "(" + std::to_string(c.fX) + ", " + std::to_string(c.fY) + ")";
    EXPECT_NEAR(fDistance, c.fDistance, GEOMETRY_EPS) << strWhere;
    EXPECT_NEAR(fNearestX, c.fNearestX, GEOMETRY_EPS) << strWhere;
    EXPECT_NEAR(fNearestY, c.fNearestY, GEOMETRY_EPS) << strWhere;
    EXPECT_EQ(ctIterations, c.ctIterations) << strWhere;
  }
}

TEST(Geometry, PointEllipseDistanceByIteration) {
  struct Case {
    FLOAT fX, fY, fA, fB;
  };
  // One point outside, its opposite, the same with the long axis along y, one inside, and one far
  // off. None is on an axis, so each has to iterate.
  const Case cases[] = {{2, 1, 2, 1}, {-2, -1, 2, 1}, {1, 2, 1, 2}, {0.5f, 0.3f, 2, 1}, {5, 7, 3, 1.5f}};
  for (const Case &c : cases) {
    const std::string strWhere = "(" + std::to_string(c.fX) + ", " + std::to_string(c.fY) + ")";
    INDEX ctIterations = 99;
    FLOAT fNearestX = 0, fNearestY = 0;
    const FLOAT fDistance =
        mthPointEllipseDistance(c.fX, c.fY, c.fA, c.fB, 1e-10f, 10, ctIterations, fNearestX, fNearestY);
    EXPECT_GE(ctIterations, 1) << strWhere;
    EXPECT_LE(ctIterations, 10) << strWhere;
    // The nearest point lies on the ellipse, in the point's quadrant, and the way to it is along the normal.
    const FLOAT fA2 = c.fA * c.fA, fB2 = c.fB * c.fB;
    EXPECT_NEAR(fNearestX * fNearestX / fA2 + fNearestY * fNearestY / fB2, 1.0f, GEOMETRY_EPS) << strWhere;
    // The product is negative only if the two coordinates lie on opposite sides of the axis.
    EXPECT_GE(fNearestX * c.fX, 0.0f) << strWhere;
    EXPECT_GE(fNearestY * c.fY, 0.0f) << strWhere;
    const FLOAT fDX = c.fX - fNearestX, fDY = c.fY - fNearestY;
    // The normal at the nearest point runs along (x / a², y / b²); its cross product with the way
    // to the point is zero when both are parallel.
    EXPECT_NEAR(fDX * (fNearestY / fB2) - fDY * (fNearestX / fA2), 0.0f, GEOMETRY_EPS) << strWhere;
    EXPECT_NEAR(fDistance, std::sqrt(fDX * fDX + fDY * fDY), GEOMETRY_EPS) << strWhere;
  }
  // The mirror image of a point has the mirror image of its nearest point.
  INDEX ct = 0;
  FLOAT fX1 = 0, fY1 = 0, fX2 = 0, fY2 = 0;
  mthPointEllipseDistance(2, 1, 2, 1, 1e-10f, 10, ct, fX1, fY1);
  mthPointEllipseDistance(-2, 1, 2, 1, 1e-10f, 10, ct, fX2, fY2);
  // Held to a few float steps, tighter than GEOMETRY_EPS, as changing a sign should not alter the
  // magnitude.
  EXPECT_FLOAT_EQ(fX2, -fX1);
  EXPECT_FLOAT_EQ(fY2, fY1);
}

TEST(Geometry, PointEllipseDistanceThatDoesNotConvergeSaysSo) {
  // From (2, 1) the first Newton step is 0.4, far above the epsilon: one iteration is not enough.
  INDEX ctIterations = 99;
  FLOAT fNearestX = 0, fNearestY = 0;
  // A negative value cannot be a distance, so a caller can tell failure from the result alone; the
  // counter says the same with -1.
  EXPECT_EQ(mthPointEllipseDistance(2, 1, 2, 1, 1e-10f, 1, ctIterations, fNearestX, fNearestY),
            -MTH_INFINITY);
  EXPECT_EQ(ctIterations, -1);
}
