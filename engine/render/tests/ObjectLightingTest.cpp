// Object lighting: gathering lights around an object's box and reducing them to a dominant light and a
// coefficient set.

#include "engine/render/ObjectLighting.h"
#include "engine/render/ShLighting.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

constexpr FLOAT FULL = 2.0f * 3.14159265f;

// A cube of side 2 around the origin, not moved.
void SetUnitObject() {
  renSetLitObject(Matrix34f::Identity(), Box3f{-1, -1, -1, 1, 1, 1});
}

// Uninstalls the test's hook whatever happens.
class ObjectLightingTest : public ::testing::Test {
protected:
  void SetUp() override {
    renSetObjectLightsHook(nullptr);
    SetUnitObject();
    renResetObjectLights();
  }
  void TearDown() override { renSetObjectLightsHook(nullptr); }
};

void ExpectNear(const Vector3f &v, const Vector3f &vExpected, FLOAT fTolerance) {
  EXPECT_NEAR(v.x, vExpected.x, fTolerance);
  EXPECT_NEAR(v.y, vExpected.y, fTolerance);
  EXPECT_NEAR(v.z, vExpected.z, fTolerance);
}

TEST_F(ObjectLightingTest, FastInverseSquareRootMatchesItsBitPattern) {
  struct Case {
    FLOAT fX;
    ULONG ulBits;
  };
  // Worked from 0x5F3759DF − (bits >> 1), then y · (1.5 − 0.5 · x · y · y) in single precision.
  const Case cases[] = {{1.0f, 0x3F7F910F}, {2.0f, 0x3F34F95E}, {4.0f, 0x3EFF910F}, {0.25f, 0x3FFF910F},
                        {100.0f, 0x3DCC7B79}};
  for (const Case &c : cases) EXPECT_EQ(std::bit_cast<ULONG>(renFastInverseSqrt(c.fX)), c.ulBits) << c.fX;
}

TEST_F(ObjectLightingTest, DefaultLightIsSeenInTheRotatedObjectsSpace) {
  // A quarter turn about z: object x is world y, object y is world −x.
  const Matrix34f mPlacement{0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7};
  renSetLitObject(mPlacement, Box3f{-1, -1, -1, 1, 1, 1});
  renComputeObjectLighting();
  Vector3f vDir;
  EXPECT_EQ(renGetMainLight(vDir), 0x9F9F9Fu);
  // The light comes from world (1, 1, 1), which is (1, −1, 1) in the object.
  const FLOAT f = 1.0f / std::sqrt(3.0f);
  ExpectNear(vDir, {f, -f, f}, 2e-3f);

  Vector4f avFull[9], avWithout[9];
  renGetObjectSH(avFull, FALSE);
  renGetObjectSH(avWithout, TRUE);
  // Ambient 31/255 plus K0 · 159/255.
  EXPECT_NEAR(avFull[0].x, 0.2682816f, 1e-5f);
  EXPECT_NEAR(avFull[1].x, SHC_K1 * 159.0f / 255.0f * f, 2e-3f);
  EXPECT_NEAR(avFull[2].x, -SHC_K1 * 159.0f / 255.0f * f, 2e-3f);
  // Without the dominant light only the ambient is left.
  EXPECT_NEAR(avWithout[0].x, 31.0f / 255.0f, 1e-5f);
  for (INDEX i = 1; i < 9; i++) EXPECT_NEAR(avWithout[i].y, 0.0f, 1e-3f) << i;
}

TEST_F(ObjectLightingTest, PointLightRangeDecidesRecordAndAmbientShare) {
  // The light sits 5 units above the box centre; ambient 0x80402010 halves to 0x00201008.
  struct Case {
    FLOAT fHot, fFall;
    BOOL bDark;
    BOOL bAdded;
    COLOR colAmbient;  // the module's ambient afterwards, from a start of 0 (or white for dark lights)
    COLOR colLight;    // the gathered light as the object sees it
  };
  const Case cases[] = {
      {1, 4.99f, FALSE, FALSE, 0, 0},               // beyond the fall-off: nothing
      {1, 5, FALSE, TRUE, 0, 0},                    // at the fall-off: recorded, fully faded
      {1, 5, TRUE, TRUE, 0x00FFFFFF, 0x00FFFFFF},   // dark at the border: neutral white
      {5, 10, FALSE, TRUE, 0x00201008, 0x00FFFFFF}, // hot spot reaches the centre: no fading
      {1, 9, FALSE, TRUE, 0x00100804, 0x007F7F7F},  // half way: t = 0.5, factor 128
  };
  for (const Case &c : cases) {
    renResetObjectLights();
    if (c.bDark) renCombineAmbient(0xFFFFFFFF, FALSE);
    EXPECT_EQ(renAddPointLight(0x00FFFFFF, 0x80402010, {0, 0, 5}, c.fHot, c.fFall, c.bDark), c.bAdded) << c.fFall;
    EXPECT_EQ(renCountObjectLights(), c.bAdded ? 1 : 0);
    EXPECT_EQ(renGetObjectAmbient(), c.colAmbient) << c.fFall;
    if (!c.bAdded) continue;
    Vector3f vDir;
    BOOL bDark;
    EXPECT_EQ(renGetObjectLight(0, vDir, bDark), c.colLight) << c.fFall;
    EXPECT_EQ(bDark, c.bDark);
  }
}

TEST_F(ObjectLightingTest, SpotConeFadesBetweenInnerAndOuterAngle) {
  // Light at (4, 0, 3): seen from the origin at cos 0.6 off the axis (0, 0, 1). Inner π/2 (cos 0.7071),
  // outer π (cos 0): factor (0 − 0.6)/(0 − 0.7071) = 0.8485, 216 of 255, which makes 215 per channel.
  struct Case {
    Vector3f vAxis;
    FLOAT fInner, fOuter;
    COLOR colExpected;
  };
  const Case cases[] = {
      {{0, 0, 1}, FULL / 4, FULL / 2, 0x00D7D7D7},
      {{0, 0, -1}, FULL / 4, FULL / 2, 0},         // outside the outer cone
      {{0.8f, 0, 0.6f}, FULL / 4, FULL / 2, 0x00FFFFFF}, // on the axis
      {{0, 0, -1}, FULL, FULL, 0x00FFFFFF},        // no cone: a point light
      {{0, 0, -1}, 7.0f, 1.0f, 0x00FFFFFF},        // beyond the full circle: a point light
  };
  for (const Case &c : cases) {
    renResetObjectLights();
    EXPECT_TRUE(renAddSpotLight(0x00FFFFFF, 0, {4, 0, 3}, c.vAxis, 100, 200, c.fInner, c.fOuter, FALSE));
    Vector3f vDir;
    BOOL bDark;
    EXPECT_EQ(renGetObjectLight(0, vDir, bDark), c.colExpected) << c.vAxis.z << " " << c.fInner;
    if (c.colExpected != 0) ExpectNear(vDir, {0.8f, 0, 0.6f}, 1e-5f);
  }
}

TEST_F(ObjectLightingTest, SpotWithoutConeRecordsExactlyAPointLight) {
  renAddSpotLight(0x00C08040, 0x00402010, {2, 1, 0}, {0, 1, 0}, 1, 4, FULL, FULL, TRUE);
  const COLOR colSpotAmbient = renGetObjectAmbient();
  Vector3f vSpot;
  BOOL bSpotDark;
  const COLOR colSpot = renGetObjectLight(0, vSpot, bSpotDark);
  renResetObjectLights();
  renAddPointLight(0x00C08040, 0x00402010, {2, 1, 0}, 1, 4, TRUE);
  Vector3f vPoint;
  BOOL bPointDark;
  EXPECT_EQ(renGetObjectLight(0, vPoint, bPointDark), colSpot);
  EXPECT_EQ(renGetObjectAmbient(), colSpotAmbient);
  EXPECT_EQ(vPoint, vSpot);
  EXPECT_TRUE(bSpotDark && bPointDark);
}

TEST_F(ObjectLightingTest, IndexBeyondTheListGivesTheNeutralLight) {
  renAddDirectionalLight(0xFFFFFF, 0, {0, 0, -1}, FALSE);
  for (INDEX i : {INDEX(1), INDEX(-1), INDEX(50)}) {
    Vector3f vDir;
    BOOL bDark = TRUE;
    EXPECT_EQ(renGetObjectLight(i, vDir, bDark), 0u);
    EXPECT_EQ(vDir, (Vector3f{0, 0, -1}));
    EXPECT_FALSE(bDark);
  }
}

TEST_F(ObjectLightingTest, BoxLightFadesWithDistanceAndStopsAtTheRadius) {
  // A rod along z of length 4: squared radius 4. The light travels down z, so the influence box's third
  // axis is world z; the object's reference point lies 2 above the light's position.
  renSetLitObject(Matrix34f::Identity(), Box3f{0, 0, -2, 0, 0, 2});
  struct Case {
    FLOAT fMinZ;
    BOOL bAdded;
    COLOR colRecorded;
  };
  const Case cases[] = {
      {2.0f, TRUE, 0xFFFFFFFF}, // inside the box: unchanged, alpha kept
      {3.0f, TRUE, 0x00808080}, // distance 1 of radius 2: grey round(127.5) = 128
      {4.0f, TRUE, 0x00000000}, // distance² = radius²: black
      {4.01f, FALSE, 0},        // slightly farther: not added
  };
  for (const Case &c : cases) {
    renResetObjectLights();
    const Box3f boxInfluence{-100, -100, c.fMinZ, 100, 100, 10};
    EXPECT_EQ(renAddBoxLight(0xFFFFFFFF, 0xFFFFFFFF, {0, 0, -1}, {0, 0, -2}, boxInfluence), c.bAdded) << c.fMinZ;
    if (!c.bAdded) {
      EXPECT_EQ(renCountObjectLights(), 0);
      continue;
    }
    Vector3f vDir;
    BOOL bDark = TRUE;
    EXPECT_EQ(renGetObjectLight(0, vDir, bDark), c.colRecorded) << c.fMinZ;
    EXPECT_EQ(renGetObjectAmbient(), c.colRecorded) << c.fMinZ;
    EXPECT_FALSE(bDark);
  }
}

void AddOnlyDarkLights() {
  renAddDirectionalLight(0x00404040, 0x00FFFFFF, {0, 0, -1}, TRUE);
  renAddDirectionalLight(0x00808080, 0x00FFFFFF, {1, 0, 0}, TRUE);
}

void AddOnlySkippedLights() {
  renCombineAmbient(0x00102030, FALSE);
  Vector4f av[9] = {};
  av[0] = {0.5f, 0.25f, 0.125f, 1.0f};
  renAddObjectSH(av);
  renAddDirectionalLight(0, 0, {0, 0, -1}, FALSE);
  renAddDirectionalLight(0x00FFFFFF, 0x00FFFFFF, {0, 1, 0}, TRUE);
  renAddPointLight(0x00FFFFFF, 0, {0, 0, 50}, 1, 50, FALSE); // at the fall-off: colour 0
}

void AddNothing() {}

TEST_F(ObjectLightingTest, OnlyDarkLightsLeaveTheDominantColourBlack) {
  renSetObjectLightsHook(&AddOnlyDarkLights);
  renComputeObjectLighting();
  Vector3f vDir;
  EXPECT_EQ(renGetMainLight(vDir), 0u);
  EXPECT_GT(mthLength(vDir), 0.99f);
}

TEST_F(ObjectLightingTest, SkippedLightsLeaveAmbientAndPrecomputedSets) {
  renSetObjectLightsHook(&AddOnlySkippedLights);
  renComputeObjectLighting();
  Vector3f vDir;
  EXPECT_EQ(renGetMainLight(vDir), 0u);
  EXPECT_EQ(vDir, (Vector3f{0, 0, -1}));
  Vector4f avFull[9], avWithout[9];
  renGetObjectSH(avFull, FALSE);
  renGetObjectSH(avWithout, TRUE);
  EXPECT_NEAR(avFull[0].x, 0.5f + 0x10 / 255.0f, 1e-6f);
  EXPECT_NEAR(avFull[0].y, 0.25f + 0x20 / 255.0f, 1e-6f);
  EXPECT_NEAR(avFull[0].z, 0.125f + 0x30 / 255.0f, 1e-6f);
  EXPECT_EQ(avFull[0].w, 1.0f);
  for (INDEX i = 0; i < 9; i++) {
    EXPECT_EQ(avFull[i].x, avWithout[i].x);
    EXPECT_EQ(avFull[i].z, avWithout[i].z);
    if (i > 0) {
      EXPECT_EQ(avFull[i].x, 0.0f);
    }
  }
}

TEST_F(ObjectLightingTest, HookStartsFromAnEmptyStateNotThePreviousObject) {
  renComputeObjectLighting();
  Vector3f vDir;
  ASSERT_EQ(renGetMainLight(vDir), 0x9F9F9Fu);
  renSetObjectLightsHook(&AddNothing);
  renComputeObjectLighting();
  EXPECT_EQ(renCountObjectLights(), 0);
  EXPECT_EQ(renGetMainLight(vDir), 0u);
  EXPECT_EQ(vDir, (Vector3f{0, 0, -1}));
  Vector4f av[9];
  renGetObjectSH(av, FALSE);
  EXPECT_EQ(av[0].x, 0.0f);
}

TEST_F(ObjectLightingTest, DegenerateBoxDoesNotWeakenALocalLight) {
  // A point-sized object (diagonal 0) and one with an endless box: the light reaches fully.
  const Box3f aBoxes[] = {Box3f{0, 0, 0, 0, 0, 0}, Box3f{-3e38f, 0, 0, 3e38f, 0, 0}};
  for (const Box3f &box : aBoxes) {
    COLOR col = 0x00FFFFFF;
    Vector3f vDir{0, 0, 1};
    EXPECT_EQ(renEvaluateLocalLight(col, vDir, {0, 0, 1}, box, 5, 10, FULL, FULL, FALSE), 1.0f);
    EXPECT_EQ(col, 0x00FFFFFFu);
  }
}

} // namespace
