// Destruction distributions: where each kind puts its pieces and which way they face, worked out by hand
// from generator states whose draws are known (state (0, 1) draws 1/2, 1/4, 1/8, ...), and how many draws
// each operation takes from the engine's one generator.

#include "core/base/MathFunctions.h"
#include "core/base/Random.h"
#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/DestructionDistribution.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr FLOAT TOLERANCE = 1e-5f;
constexpr FLOAT HALF_SQRT2 = 0.70710678f;

// The generator's step as the engine defines it, kept apart from the engine's code so that the count of
// draws is checked against an independent model.
void StepReference(ULONG &ulA, ULONG &ulB) {
  ulA = ulA * 1220703125UL;
  ulB = (ulB >> 1) | (((ulB ^ (ulB >> 3)) & 1UL) << 31);
}

// Sets the generator and puts the old state back afterwards, so tests leave nothing behind.
class CRandomState {
public:
  CRandomState(ULONG ulA, ULONG ulB) {
    mthGetRandomState(rs_ulOldA, rs_ulOldB);
    mthSetRandomState(ulA, ulB);
  }
  ~CRandomState() { mthSetRandomState(rs_ulOldA, rs_ulOldB); }
  CRandomState(const CRandomState &) = delete;
  CRandomState &operator=(const CRandomState &) = delete;

private:
  ULONG rs_ulOldA, rs_ulOldB;
};

// The way a piece at this rotation faces: its -z axis.
Vector3f Facing(const Quaternion4f &q) {
  return mthRotateVector(q, Vector3f{0.0f, 0.0f, -1.0f});
}

void ExpectNear(const Vector3f &v, const Vector3f &vExpected) {
  EXPECT_NEAR(v.x, vExpected.x, TOLERANCE);
  EXPECT_NEAR(v.y, vExpected.y, TOLERANCE);
  EXPECT_NEAR(v.z, vExpected.z, TOLERANCE);
}

void ExpectNear(const Quaternion4f &q, const Quaternion4f &qExpected) {
  EXPECT_NEAR(q.x, qExpected.x, TOLERANCE);
  EXPECT_NEAR(q.y, qExpected.y, TOLERANCE);
  EXPECT_NEAR(q.z, qExpected.z, TOLERANCE);
  EXPECT_NEAR(q.w, qExpected.w, TOLERANCE);
}

} // namespace

TEST(DestructionDistributionTest, ThePlainDistributionGivesTheIdentityAndDrawsNothing) {
  CRandomState rs(0x1234567u, 0x89ABCDEu);
  CDFXDistribution dd;
  dd.dfxd_doDisturbOrientation.do_fHMax = 90.0f; // not applied: the plain kind has no random placement
  ASSERT_EQ(dd.GetPlacementCount(), 1);
  QuatVect qv{{1, 2, 3, 4}, {5, 6, 7}};
  dd.GetPlacement(qv, 0);
  EXPECT_EQ(qv, QuatVect::Identity());
  ULONG ulA, ulB;
  mthGetRandomState(ulA, ulB);
  EXPECT_EQ(ulA, 0x1234567u);
  EXPECT_EQ(ulB, 0x89ABCDEu);
}

TEST(DestructionDistributionTest, EachOperationTakesItsCountOfDraws) {
  phytRegisterMetadata();
  CDFXDistributionSphere dds;
  CDFXDistributionLine ddl;
  CDFXDistributionLine ddlSingle;
  ddlSingle.dfxdl_ctPlacements = 1;
  CDFXDistributionBox ddb;
  CDFXDistribution dd;
  struct Case {
    const char *strName;
    const CDFXDistribution *pdd;
    INDEX ctPlacementDraws; // per GetPlacement
    INDEX ctDirectionDraws; // per GetDirection
  } const cases[] = {
      {"plain", &dd, 0, 0},
      // The kind's own three, then the disturbance's three (all its ranges 0).
      {"sphere", &dds, 6, 0},
      {"box", &ddb, 6, 0},
      // The offset draw, the angle, the radius and the disturbance.
      {"line", &ddl, 6, 1},
      // One piece has no spacing, so no offset draw.
      {"line of one", &ddlSingle, 5, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const ULONG ulSeedA = 0x2545F491u, ulSeedB = 0x9E3779B9u;
    CRandomState rs(ulSeedA, ulSeedB);
    const INDEX ctPlacements = c.pdd->GetPlacementCount();
    for (INDEX i = 0; i < ctPlacements; i++) {
      QuatVect qv;
      c.pdd->GetPlacement(qv, i);
      Vector3f vDirection;
      c.pdd->GetDirection(vDirection, Vector3f{1.0f, 2.0f, 3.0f}, qv);
    }
    ULONG ulA = ulSeedA, ulB = ulSeedB;
    for (INDEX i = 0; i < ctPlacements * (c.ctPlacementDraws + c.ctDirectionDraws); i++) StepReference(ulA, ulB);
    ULONG ulActualA, ulActualB;
    mthGetRandomState(ulActualA, ulActualB);
    EXPECT_EQ(ulActualA, ulA);
    EXPECT_EQ(ulActualB, ulB);
  }
}

TEST(DestructionDistributionTest, TheDefaultLineSpreadsFivePiecesEvenlyOverTenUnits) {
  CRandomState rs(0x2545F491u, 0x9E3779B9u);
  CDFXDistributionLine ddl;
  ASSERT_EQ(ddl.GetPlacementCount(), 5);
  const FLOAT afExpected[] = {-5.0f, -2.5f, 0.0f, 2.5f, 5.0f};
  for (INDEX i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    QuatVect qv;
    ddl.GetPlacement(qv, i);
    ExpectNear(qv.v, Vector3f{afExpected[i], 0.0f, 0.0f});
    ExpectNear(qv.q, Quaternion4f::Identity());
  }
}

TEST(DestructionDistributionTest, ALinePieceMovesByItsOffsetAndSitsAroundTheAxisAtItsAngle) {
  CRandomState rs(0, 1);
  mthRndF(); // the line's draws are then 1/4 (offset), 1/8 (angle), 1/16 (radius)
  CDFXDistributionLine ddl;
  ddl.dfxdl_fRndOffsetRatio = 1.0f;
  ddl.dfxdl_fRadius = 16.0f;
  ddl.dfxdl_bResetOrientation = FALSE;
  QuatVect qv;
  ddl.GetPlacement(qv, 0);
  // x = (0/4 - 0.5) * 10 + (1/4 - 0.5) * 1 * 2.5 = -5.625; angle 45 degrees, distance 1 from the axis.
  ExpectNear(qv.v, Vector3f{-5.625f, HALF_SQRT2, -HALF_SQRT2});
  // A pitch of 45 degrees: (sin 22.5, 0, 0, cos 22.5).
  ExpectNear(qv.q, Quaternion4f{0.38268343f, 0.0f, 0.0f, 0.92387953f});
}

TEST(DestructionDistributionTest, ALineOfOnePieceOrNoneHasNoSpacingToDivide) {
  CRandomState rs(0, 1);
  CDFXDistributionLine ddl;
  ddl.dfxdl_ctPlacements = 1;
  ddl.dfxdl_fRndOffsetRatio = 1.0f;
  ddl.dfxdl_fRadius = 4.0f;
  QuatVect qv;
  ddl.GetPlacement(qv, 0);
  // No offset draw: the angle takes 1/2 (180 degrees), the radius 1/4 (a distance of 1).
  ExpectNear(qv.v, Vector3f{0.0f, 0.0f, 1.0f});
  EXPECT_TRUE(std::isfinite(qv.v.x));

  struct Case {
    INDEX ctPlacements;
    INDEX ctExpected;
  } const cases[] = {{0, 0}, {-3, 0}, {1, 1}, {2, 2}};
  for (const Case &c : cases) {
    ddl.dfxdl_ctPlacements = c.ctPlacements;
    EXPECT_EQ(ddl.GetPlacementCount(), c.ctExpected) << c.ctPlacements;
  }
}

TEST(DestructionDistributionTest, ALineDirectionIsAFreshAngleAcrossTheLine) {
  CRandomState rs(0, 1);
  CDFXDistributionLine ddl;
  ddl.dfxdl_fAngleMax = 180.0f;
  Vector3f v;
  // The draw 1/2 gives 90 degrees whatever the placement and origin.
  ddl.GetDirection(v, Vector3f{100.0f, 0.0f, 0.0f}, QuatVect{{0, 0, 0, 1}, {-3.0f, 4.0f, 5.0f}});
  ExpectNear(v, Vector3f{0.0f, 1.0f, 0.0f});
}

TEST(DestructionDistributionTest, ASphereOfRadiusZeroFacesOutwardsAndPointsAlongItsFacing) {
  CRandomState rs(0, 1);
  CDFXDistributionSphere dds;
  dds.dfxds_fRMax = 0.0f;
  dds.dfxds_bResetOrientation = FALSE;
  QuatVect qv;
  dds.GetPlacement(qv, 0);
  // Heading 0 + 1/2 * 360 = 180, pitch -90 + 1/4 * 180 = -45: facing (-sin h cos p, sin p, -cos h cos p).
  ExpectNear(qv.v, Vector3f{0.0f, 0.0f, 0.0f});
  ExpectNear(Facing(qv.q), Vector3f{0.0f, -HALF_SQRT2, HALF_SQRT2});
  Vector3f v;
  dds.GetDirection(v, Vector3f{0.0f, 0.0f, 0.0f}, qv);
  ExpectNear(v, Vector3f{0.0f, -HALF_SQRT2, HALF_SQRT2});
}

TEST(DestructionDistributionTest, ASpherePlacesPiecesAtTheirRadiusAndDirectionsPointAwayFromTheOrigin) {
  CRandomState rs(0, 1);
  CDFXDistributionSphere dds;
  dds.dfxds_fRMin = 2.0f;
  dds.dfxds_fRMax = 2.0f;
  QuatVect qv;
  dds.GetPlacement(qv, 0);
  ExpectNear(qv.v, Vector3f{0.0f, -2.0f * HALF_SQRT2, 2.0f * HALF_SQRT2});
  ExpectNear(qv.q, Quaternion4f::Identity());
  struct Case {
    Vector3f vOrigin;
    Vector3f vExpected;
  } const cases[] = {
      {{0.0f, 0.0f, 0.0f}, {0.0f, -HALF_SQRT2, HALF_SQRT2}},
      {{0.0f, -2.0f * HALF_SQRT2, 0.0f}, {0.0f, 0.0f, 1.0f}},
      {{3.0f, -2.0f * HALF_SQRT2, 2.0f * HALF_SQRT2 + 4.0f}, {-0.6f, 0.0f, -0.8f}},
  };
  for (const Case &c : cases) {
    Vector3f v;
    dds.GetDirection(v, c.vOrigin, qv);
    ExpectNear(v, c.vExpected);
  }
}

TEST(DestructionDistributionTest, TheDisturbanceTurnsByItsDrawnAnglesAfterTheKindsOwnRotation) {
  CRandomState rs(0, 1);
  CDisturbOrientation dor;
  dor.do_fHMax = 180.0f;  // 1/2 -> 90
  dor.do_fPMin = -90.0f;  // -90 + 1/4 * 360 -> 0
  dor.do_fPMax = 270.0f;
  dor.do_fBMax = 720.0f;  // 1/8 -> 90
  Quaternion4f q;
  dor.GetRandomRotation(q);
  // q_y(90) * q_z(90), each (axis * sqrt(1/2), sqrt(1/2)).
  ExpectNear(q, Quaternion4f{0.5f, 0.5f, 0.5f, 0.5f});

  // A sphere piece facing heading 90 and banked 90 by its disturbance: the kind's rotation comes first.
  CDFXDistributionSphere dds;
  dds.dfxds_fRMin = dds.dfxds_fRMax = 1.0f;
  dds.dfxds_fHMin = dds.dfxds_fHMax = 90.0f;
  dds.dfxds_fPMin = dds.dfxds_fPMax = 0.0f;
  dds.dfxds_bResetOrientation = FALSE;
  dds.dfxd_doDisturbOrientation.do_fBMin = dds.dfxd_doDisturbOrientation.do_fBMax = 90.0f;
  QuatVect qv;
  dds.GetPlacement(qv, 0);
  ExpectNear(qv.v, Vector3f{-1.0f, 0.0f, 0.0f});
  ExpectNear(qv.q, Quaternion4f{0.5f, 0.5f, 0.5f, 0.5f});
}

TEST(DestructionDistributionTest, ABoxPieceStraightAboveGetsHeadingZero) {
  // This state draws 0.5625, 0.78125, 0.390625.
  CRandomState rs(0, 0x20000003u);
  CDFXDistributionBox ddb;
  ddb.dfxdb_vSize = Vector3f{2.0f, 4.0f, 0.5f};
  ddb.dfxdl_bResetOrientation = FALSE;
  QuatVect qv;
  ddb.GetPlacement(qv, 0);
  const Vector3f vExpected{0.125f, 1.125f, -0.0546875f};
  ExpectNear(qv.v, vExpected);
  // u.y = 1.125 / |p| = 0.9927 > 0.99: no heading (its x and z alone would give about -66 degrees).
  const FLOAT fPitch = std::asin(1.125f / std::sqrt(0.125f * 0.125f + 1.125f * 1.125f + 0.0546875f * 0.0546875f));
  EXPECT_GT(fPitch, 82.0f * 0.017453292f);
  ExpectNear(qv.q, Quaternion4f{std::sin(fPitch / 2.0f), 0.0f, 0.0f, std::cos(fPitch / 2.0f)});
}

TEST(DestructionDistributionTest, ABoxPieceFacesAwayFromTheCentreUnlessReset) {
  struct Case {
    const char *strName;
    Vector3f vSize;
    BOOL bReset;
    Vector3f vPosition;
    Vector3f vFacing;
  } const cases[] = {
      // Draws 1/4, 1/8, 1/16 (one skipped): (2 - 4, 1 - 4, 1 - 8).
      {"outwards", {8.0f, 8.0f, 16.0f}, FALSE, {-2.0f, -3.0f, -7.0f},
       Vector3f{-2.0f, -3.0f, -7.0f} * (1.0f / std::sqrt(62.0f))},
      {"reset", {8.0f, 8.0f, 16.0f}, TRUE, {-2.0f, -3.0f, -7.0f}, {0.0f, 0.0f, -1.0f}},
      // At the centre there is no outwards: the identity.
      {"at the centre", {0.0f, 0.0f, 0.0f}, FALSE, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CRandomState rs(0, 1);
    mthRndF();
    CDFXDistributionBox ddb;
    ddb.dfxdb_vSize = c.vSize;
    ddb.dfxdl_bResetOrientation = c.bReset;
    QuatVect qv;
    ddb.GetPlacement(qv, 0);
    ExpectNear(qv.v, c.vPosition);
    ExpectNear(Facing(qv.q), c.vFacing);
  }
}

TEST(DestructionDistributionTest, TheKindsAreCreatedByNameWithTheirDefaults) {
  phytRegisterMetadata();
  struct Case {
    const char *strClass;
    const char *strDisplayName;
    INDEX ctPlacements;
  } const cases[] = {
      {"CDFXDistribution", "Normal distribution", 1},
      {"CDFXDistributionSphere", "Sphere distribution", 5},
      {"CDFXDistributionLine", "Line distribution", 5},
      {"CDFXDistributionBox", "Box distribution", 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strClass);
    CDataType *pdt = mdtFindTypeByName(c.strClass);
    ASSERT_NE(pdt, nullptr);
    EXPECT_STREQ(static_cast<CDataType_Struct *>(pdt)->dst_idDisplayName.ConstData(), c.strDisplayName);
    const CMetaPointer mp = mdtNewObject(c.strClass);
    ASSERT_NE(mp.mp_pObject, nullptr);
    const CDFXDistribution *pdd = static_cast<const CDFXDistribution *>(static_cast<CObject *>(mp.mp_pObject));
    EXPECT_EQ(pdd->GetPlacementCount(), c.ctPlacements);
    EXPECT_EQ(pdd->dfxd_qvRelPlacement, QuatVect::Identity());
    EXPECT_EQ(pdd->dfxd_doDisturbOrientation.do_fBMax, 0.0f);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
  EXPECT_EQ(memStatsOf<CDFXDistributionBox>()->as_ctObjects, 0u);
}
