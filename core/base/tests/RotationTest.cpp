// Rotation conversions: Euler angles, matrices and quaternions at hand-checked angles, and placements.

#include "core/base/MathFunctions.h"
#include "core/base/Rotation.h"
#include "core/base/tests/ExpectNear.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr FLOAT HALF_PI = MTH_PI / 2;
const FLOAT fRootHalf = std::sqrt(0.5f);

// Quarter turns; positive angles turn counter-clockwise seen from the positive end of the axis.
const Matrix33f mRotY90 = {0, 0, 1, 0, 1, 0, -1, 0, 0}; // X to −Z, Z to X
const Matrix33f mRotX90 = {1, 0, 0, 0, 0, -1, 0, 1, 0}; // Y to Z, Z to −Y
const Matrix33f mRotZ90 = {0, -1, 0, 1, 0, 0, 0, 0, 1}; // X to Y, Y to −X

} // namespace

TEST(RotationTest, QuarterTurnsAboutEachAxis) {
  struct Case {
    Vector3f vAngles; // heading, pitch, banking
    Matrix33f mExpected;
    Quaternion4f qExpected;
  };
  const Case cases[] = {
      {{HALF_PI, 0, 0}, mRotY90, {0, fRootHalf, 0, fRootHalf}},
      {{0, HALF_PI, 0}, mRotX90, {fRootHalf, 0, 0, fRootHalf}},
      {{0, 0, HALF_PI}, mRotZ90, {0, 0, fRootHalf, fRootHalf}},
      // Heading then pitch: R_Y · R_X, and q_H · q_P = (½, ½, −½, ½).
      {{HALF_PI, HALF_PI, 0}, {0, 1, 0, 0, 0, -1, -1, 0, 0}, {0.5f, 0.5f, -0.5f, 0.5f}},
      {{0, 0, 0}, Matrix33f::Identity(), Quaternion4f::Identity()},
  };
  for (const Case &c : cases) {
    Matrix33f m;
    mthMatrixFromEuler(m, c.vAngles);
    ExpectNear(c.mExpected, m);
    Quaternion4f q;
    mthQuaternionFromEuler(q, c.vAngles);
    ExpectNear(c.qExpected, q);
    Matrix33f mFromQ;
    mthMatrixFromQuaternion(mFromQ, q);
    ExpectNear(c.mExpected, mFromQ);
  }
}

TEST(RotationTest, HeadingTurnsXToMinusZ) {
  Matrix33f m;
  mthMatrixFromEuler(m, HALF_PI, 0, 0);
  ExpectNear(Vector3f{0, 0, -1}, m.GetColumn(0));
  ExpectNear(Vector3f{1, 0, 0}, m.GetColumn(2));
  Quaternion4f q;
  mthQuaternionFromEuler(q, HALF_PI, 0, 0);
  ExpectNear(Vector3f{HALF_PI, 0, 0}, mthEulerFromQuaternion(q));
}

TEST(RotationTest, EulerRoundTripsThroughQuaternionAndMatrix) {
  const Vector3f aAngles[] = {
      {0.3f, -0.4f, 1.1f}, {-2.5f, 1.2f, -3.0f}, {3.0f, -1.5f, 0.1f}, {0.0f, 0.7f, 0.0f}, {1.0f, 0.0f, -1.0f},
  };
  for (const Vector3f &vAngles : aAngles) {
    Matrix33f m;
    mthMatrixFromEuler(m, vAngles);
    Quaternion4f q;
    mthQuaternionFromEuler(q, vAngles);
    Matrix33f mFromQ;
    mthMatrixFromQuaternion(mFromQ, q);
    ExpectNear(m, mFromQ, 1e-5f);
    ExpectNear(vAngles, mthEulerFromQuaternion(q), 1e-4f);
  }
}

TEST(RotationTest, PitchAtNinetyDegreesPutsTheTurnIntoTheHeading) {
  struct Case {
    Vector3f vAngles;
    Vector3f vExpected;
  };
  const Case cases[] = {
      // Looking straight up heading and banking turn about the same axis, in opposite senses.
      {{0.3f, HALF_PI, 0.2f}, {0.1f, HALF_PI, 0}},
      // Looking straight down they add up.
      {{0.3f, -HALF_PI, 0.2f}, {0.5f, -HALF_PI, 0}},
      {{0, HALF_PI, 0}, {0, HALF_PI, 0}},
  };
  for (const Case &c : cases) {
    Quaternion4f q;
    mthQuaternionFromEuler(q, c.vAngles);
    FLOAT fHeading = 9, fPitch = 9, fBanking = 9;
    mthEulerFromQuaternion(fHeading, fPitch, fBanking, q);
    EXPECT_EQ(0.0f, fBanking);
    EXPECT_NEAR(c.vExpected.x, fHeading, 1e-3f);
    EXPECT_NEAR(c.vExpected.y, fPitch, 1e-3f);
  }
}

TEST(RotationTest, AxisAngle) {
  Quaternion4f q;
  mthQuaternionFromAxisAngle(q, 0, 0, 1, HALF_PI);
  ExpectNear(Quaternion4f{0, 0, fRootHalf, fRootHalf}, q);
  Matrix33f m;
  mthMatrixFromAxisAngle(m, 0, 0, 1, HALF_PI);
  ExpectNear(mRotZ90, m);
  mthMatrixFromAxisAngle(m, 1, 0, 0, HALF_PI);
  ExpectNear(mRotX90, m);
}

TEST(RotationTest, QuaternionProductComposesRotations) {
  Quaternion4f qY, qX;
  mthQuaternionFromAxisAngle(qY, 0, 1, 0, HALF_PI);
  mthQuaternionFromAxisAngle(qX, 1, 0, 0, HALF_PI);
  // qY · qX turns by X first: Y goes to Z, then Z to X.
  ExpectNear(Vector3f{1, 0, 0}, mthRotateVector(qY * qX, Vector3f{0, 1, 0}));
  ExpectNear(Quaternion4f::Identity(), qY * mthConjugate(qY));
}

TEST(RotationTest, FramesFromADirection) {
  struct Case {
    Vector3f vDirection;
    bool bYAxis; // the direction becomes the Y column instead of the Z column
    Vector3f vX, vY, vZ;
  };
  const Case cases[] = {
      {{0, 0, 2}, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}}, // kept unnormalised
      {{0, 3, 0}, false, {0, 0, 1}, {1, 0, 0}, {0, 3, 0}}, // |d.y| ≥ 0.5: X is the auxiliary axis
      {{0, 0, 0}, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, // no direction: zeros, no NaNs
      {{0, 1, 0}, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{1, 0, 0}, true, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, // |d.x| ≥ 0.5: Z is the auxiliary axis
  };
  for (const Case &c : cases) {
    Matrix33f m;
    if (c.bYAxis) {
      mthMatrixFromDirectionY(m, c.vDirection);
    } else {
      mthMatrixFromDirection(m, c.vDirection);
    }
    ExpectNear(c.vX, m.GetColumn(0));
    ExpectNear(c.vY, m.GetColumn(1));
    ExpectNear(c.vZ, m.GetColumn(2));
  }
}

TEST(RotationTest, PlaneSpace) {
  struct Case {
    Vector3f vNormal, vU, vW;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, // a zero normal spans nothing
  };
  for (const Case &c : cases) {
    Vector3f vU, vW;
    mthPlaneSpace(c.vNormal, vU, vW);
    ExpectNear(c.vU, vU);
    ExpectNear(c.vW, vW);
  }
}

TEST(RotationTest, Placements) {
  Quaternion4f qTurn;
  mthQuaternionFromAxisAngle(qTurn, 0, 0, 1, HALF_PI);
  const QuatVect qvTurnAndMove = {qTurn, {1, 0, 0}};
  const QuatVect qvMove = {Quaternion4f::Identity(), {1, 0, 0}};
  // Composition applies the right one first: move to (1, 0, 0), turn to (0, 1, 0), move to (1, 1, 0).
  const QuatVect qv = qvTurnAndMove * qvMove;
  ExpectNear(Vector3f{1, 1, 0}, qv * Vector3f{});
  ExpectNear(Vector3f{1, 2, 0}, qv * Vector3f{1, 0, 0});

  const QuatVect qvBack = mthInvertPlacement(qv) * qv;
  ExpectNear(Quaternion4f::Identity(), qvBack.q);
  ExpectNear(Vector3f{}, qvBack.v);

  Matrix34f m;
  mthMatrixFromPlacement(m, QuatVect{qTurn, {1, 2, 3}});
  ExpectNear(mRotZ90, m.GetRotation());
  EXPECT_EQ((Vector3f{1, 2, 3}), m.GetTranslation());
}
