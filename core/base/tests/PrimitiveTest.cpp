/*
 * Checks a primitive description's defaults, its size clean-up, bounds, inner radius, volume,
 * surface normals and the intervals that rays cut from it. Most tests loop over a table of cases,
 * and a failing row names itself in the message, through Describe or a label. Sizes are full
 * extents and the shapes are centred on the origin, so the expected figures come from half of each
 * size. Only one test calls Validate; the others pass their sizes to the queries as they stand.
 */
#include "core/base/PrimitiveDesc.h"

#include "core/base/Geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr FLOAT PRIMITIVE_EPS = 1e-4f;

// Fills the fields without calling Validate, so a case can hold sizes that are out of form, such
// as a sphere of (2, 7, 8).
CPrimitiveDesc Prim(PrimitiveType prt, FLOAT fX, FLOAT fY, FLOAT fZ) {
  CPrimitiveDesc pd;
  pd.pd_prtType = prt;
  pd.pd_fSizeX = fX;
  pd.pd_fSizeY = fY;
  pd.pd_fSizeZ = fZ;
  return pd;
}

// Prints the kind as its number, which also works for a value without a name, such as
// PrimitiveType(9).
std::string Describe(const CPrimitiveDesc &pd) {
  return "kind " + std::to_string(INDEX(pd.pd_prtType)) + " (" + std::to_string(pd.pd_fSizeX) + ", " +
         std::to_string(pd.pd_fSizeY) + ", " + std::to_string(pd.pd_fSizeZ) + ")";
}

} // namespace

TEST(PrimitiveDesc, ANewDescriptionIsTheUnitSphere) {
  const CPrimitiveDesc pd;
  EXPECT_EQ(pd.pd_prtType, PRT_SPHERE);
  EXPECT_EQ(pd.pd_fSizeX, 1.0f);
  EXPECT_EQ(pd.pd_fSizeY, 1.0f);
  EXPECT_EQ(pd.pd_fSizeZ, 1.0f);
}

TEST(PrimitiveDesc, ValidateBringsSizesIntoTheShapesForm) {
  struct Case {
    CPrimitiveDesc pd;
    CPrimitiveDesc pdValid;
  };
  // Negative sizes become 0, and the round shapes take Z from X. A capsule is also made at least
  // as tall as it is wide: (2, 1, 5) becomes (2, 2, 2), while (2, 6, 5) keeps its height and
  // becomes (2, 6, 2). An ellipsoid or an unknown kind turns into the unit sphere whatever its
  // sizes were.
  const Case cases[] = {
      {Prim(PRT_SPHERE, 2, 7, 8), Prim(PRT_SPHERE, 2, 2, 2)},
      {Prim(PRT_SPHERE, -3, 7, 8), Prim(PRT_SPHERE, 0, 0, 0)},
      {Prim(PRT_BOX, -1, 2, -3), Prim(PRT_BOX, 0, 2, 0)},
      {Prim(PRT_CAPSULE, 2, 1, 5), Prim(PRT_CAPSULE, 2, 2, 2)},
      {Prim(PRT_CAPSULE, 2, 6, 5), Prim(PRT_CAPSULE, 2, 6, 2)},
      {Prim(PRT_CAPSULE, -2, -1, 5), Prim(PRT_CAPSULE, 0, 0, 0)},
      {Prim(PRT_CYLINDER, 3, -2, 9), Prim(PRT_CYLINDER, 3, 0, 3)},
      {Prim(PRT_CONE, -1, 4, 9), Prim(PRT_CONE, 0, 4, 0)},
      {Prim(PRT_ELIPSOID, 3, 4, 5), Prim(PRT_SPHERE, 1, 1, 1)},
      {Prim(PrimitiveType(9), 3, 4, 5), Prim(PRT_SPHERE, 1, 1, 1)},
  };
  for (const Case &c : cases) {
    // Validate changes the description in place, so it works on a copy and the messages below can
    // still show the input.
    CPrimitiveDesc pd = c.pd;
    pd.Validate();
    EXPECT_EQ(pd.pd_prtType, c.pdValid.pd_prtType) << Describe(c.pd);
    EXPECT_EQ(pd.pd_fSizeX, c.pdValid.pd_fSizeX) << Describe(c.pd);
    EXPECT_EQ(pd.pd_fSizeY, c.pdValid.pd_fSizeY) << Describe(c.pd);
    EXPECT_EQ(pd.pd_fSizeZ, c.pdValid.pd_fSizeZ) << Describe(c.pd);
  }
}

TEST(PrimitiveDesc, BoundingBoxesInnerRadiiAndVolumes) {
  struct Case {
    CPrimitiveDesc pd;
    Vector3f vHalf; // of the bounding box
    FLOAT fInnerRadius;
    FLOAT fVolume;
  };
  // A sphere reads X alone, which is why (2, 9, 9) has radius 1. The inner radius of a box or
  // cylinder is half its smallest extent: the cylinder of width 4 and height 2 gets 1 from its
  // height, and its volume is π · 2² · 2 = 25.13.
  const Case cases[] = {
      {Prim(PRT_SPHERE, 2, 9, 9), {1, 1, 1}, 1, 4.1887903f},
      {Prim(PRT_SPHERE, 4, 4, 4), {2, 2, 2}, 2, 33.510322f},
      {Prim(PRT_BOX, 2, 4, 6), {1, 2, 3}, 1, 48},
      {Prim(PRT_BOX, 6, 4, 3), {3, 2, 1.5f}, 1.5f, 72},
      // The cylinder between the caps is 2 tall (π · 2) and the caps make a sphere of radius 1.
      {Prim(PRT_CAPSULE, 2, 4, 2), {1, 2, 1}, 1, 6.2831853f + 4.1887903f},
      // A capsule as tall as it is wide is a sphere.
      {Prim(PRT_CAPSULE, 2, 2, 2), {1, 1, 1}, 1, 4.1887903f},
      {Prim(PRT_CYLINDER, 4, 2, 9), {2, 1, 2}, 1, 25.132741f},
      {Prim(PRT_CYLINDER, 2, 3, 2), {1, 1.5f, 1}, 1, 9.424778f},
      {Prim(PRT_CONE, 2, 3, 7), {1, 1.5f, 1}, 0.5f, 0},
      {Prim(PRT_ELIPSOID, 2, 4, 6), {1, 2, 3}, 0.5f, 0},
  };
  for (const Case &c : cases) {
    Box3f box;
    c.pd.GetBoundingBox(box);
    // The boxes can be compared exactly because halving these sizes loses nothing in a float.
    EXPECT_EQ(box, Box3f::FromCorners(-c.vHalf, c.vHalf)) << Describe(c.pd);
    EXPECT_FLOAT_EQ(c.pd.GetInnerRadius(), c.fInnerRadius) << Describe(c.pd);
    EXPECT_NEAR(c.pd.GetVolume(), c.fVolume, PRIMITIVE_EPS) << Describe(c.pd);
  }
}

TEST(PrimitiveDesc, SurfaceNormals) {
  const CPrimitiveDesc pdSphere = Prim(PRT_SPHERE, 2, 2, 2);
  const CPrimitiveDesc pdBox = Prim(PRT_BOX, 2, 4, 6);
  const CPrimitiveDesc pdCube = Prim(PRT_BOX, 2, 2, 2);
  const CPrimitiveDesc pdCapsule = Prim(PRT_CAPSULE, 2, 6, 2);
  const CPrimitiveDesc pdCylinder = Prim(PRT_CYLINDER, 2, 6, 2);
  struct Case {
    const char *strWhat;
    const CPrimitiveDesc *ppd;
    Vector3f vPoint;
    Vector3f vNormal;
  };
  // The point need not lie on the surface. For the sphere, (3, 4, 0) divided by its length 5 gives
  // (0.6, 0.8, 0). For the box, (0.2, -1.9, 0.5) is 0.8, 0.1 and 2.5 away from the nearest X, Y
  // and Z faces, so Y wins with the sign of the point. The capsule's upper cap is centred at y = 3
  // − 1 = 2, so (0.6, 2.8, 0) gives (0.6, 0.8, 0). The zero vector stands for a point with no
  // direction.
  const Case cases[] = {
      {"sphere", &pdSphere, {3, 4, 0}, {0.6f, 0.8f, 0}},
      {"sphere centre", &pdSphere, {0, 0, 0}, {0, 0, 0}},
      {"box near +x", &pdBox, {0.9f, 0, 0}, {1, 0, 0}},
      {"box near -y", &pdBox, {0.2f, -1.9f, 0.5f}, {0, -1, 0}},
      // Equally near faces: Z over Y over X.
      {"box corner", &pdBox, {1, 2, 3}, {0, 0, 1}},
      {"box x and y tie", &pdBox, {0.5f, 1.5f, 0}, {0, 1, 0}},
      {"cube centre", &pdCube, {0, 0, 0}, {0, 0, 0}},
      {"capsule top", &pdCapsule, {0, 3, 0}, {0, 1, 0}},
      {"capsule upper cap", &pdCapsule, {0.6f, 2.8f, 0}, {0.6f, 0.8f, 0}},
      {"capsule bottom", &pdCapsule, {0, -3, 0}, {0, -1, 0}},
      {"capsule side", &pdCapsule, {1, 0.5f, 0}, {1, 0, 0}},
      {"capsule outside the radius above the cap", &pdCapsule, {3, 5, 4}, {0.6f, 0, 0.8f}},
      {"cylinder top", &pdCylinder, {0, 3, 0}, {0, 1, 0}},
      {"cylinder bottom", &pdCylinder, {0.5f, -3, 0}, {0, -1, 0}},
      {"cylinder rim", &pdCylinder, {1, 3, 0}, {1, 0, 0}},
      {"cylinder just below the top", &pdCylinder, {0, 2.9f, 0.5f}, {0, 0, 1}},
      {"cylinder axis", &pdCylinder, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    // No expected component is -9, so a GetNormal that leaves the vector unwritten fails even
    // where zeros are expected.
    Vector3f vNormal = {-9, -9, -9};
    c.ppd->GetNormal(vNormal, c.vPoint);
    EXPECT_NEAR(vNormal.x, c.vNormal.x, PRIMITIVE_EPS) << c.strWhat;
    EXPECT_NEAR(vNormal.y, c.vNormal.y, PRIMITIVE_EPS) << c.strWhat;
    EXPECT_NEAR(vNormal.z, c.vNormal.z, PRIMITIVE_EPS) << c.strWhat;
  }
  Vector3f vNormal;
  for (PrimitiveType prt : {PRT_CONE, PRT_ELIPSOID}) {
    Prim(prt, 2, 2, 2).GetNormal(vNormal, {5, 0, 0});
    EXPECT_EQ(vNormal, (Vector3f{0, 1, 0}));
  }
}

TEST(PrimitiveDesc, RaysAgainstPrimitivesPlainAndGrown) {
  // Both directions have length 1, so the interval ends are distances from the ray's origin.
  const Ray3f rayDown = {{0, 10, 0}, {0, -1, 0}};
  const Ray3f rayAcross = {{-5, 0, 0}, {1, 0, 0}};
  struct Case {
    CPrimitiveDesc pd;
    Ray3f ray;
    Box1f plain;
    Box1f grown; // by 0.5
  };
  // Down from y = 10, a box 4 tall is entered at 10 − 2 = 8 and left at 10 + 2 = 12. Growing by
  // 0.5 moves every side outwards, which widens the interval at both ends to 7.5 and 12.5.
  const Case cases[] = {
      {Prim(PRT_SPHERE, 4, 4, 4), rayAcross, {3, 7}, {2.5f, 7.5f}},
      {Prim(PRT_BOX, 2, 4, 6), rayDown, {8, 12}, {7.5f, 12.5f}},
      {Prim(PRT_BOX, 2, 4, 6), rayAcross, {4, 6}, {3.5f, 6.5f}},
      // Grown, the capsule's radius is 1.5 and its height 7: the cap centres stay at ±2.
      {Prim(PRT_CAPSULE, 2, 6, 2), rayDown, {7, 13}, {6.5f, 13.5f}},
      {Prim(PRT_CYLINDER, 2, 4, 2), rayDown, {8, 12}, {7.5f, 12.5f}},
      {Prim(PRT_CONE, 2, 4, 2), rayAcross, {4, 6}, {3.5f, 6.5f}},
      {Prim(PRT_ELIPSOID, 2, 4, 6), rayDown, {0, 0}, {0, 0}},
  };
  for (const Case &c : cases) {
    const Box1f plain = mthIntersectRayPrimitive(c.ray, c.pd);
    const Box1f grown = mthIntersectRayPrimitiveGrown(c.ray, c.pd, 0.5f);
    EXPECT_NEAR(plain.x0, c.plain.x0, PRIMITIVE_EPS) << Describe(c.pd);
    EXPECT_NEAR(plain.x1, c.plain.x1, PRIMITIVE_EPS) << Describe(c.pd);
    EXPECT_NEAR(grown.x0, c.grown.x0, PRIMITIVE_EPS) << Describe(c.pd);
    EXPECT_NEAR(grown.x1, c.grown.x1, PRIMITIVE_EPS) << Describe(c.pd);
  }
}
