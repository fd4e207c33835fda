// The rotation arithmetic of the orientation-driven joints: swing and twist of a rotation, the outward
// direction of the swing ellipse, and the drive velocity towards a desired rotation.

#include "engine/physics/JointRotation.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(JointRotationTest, SwingAndTwistOfARotation) {
  struct Case {
    const char *strWhat;
    Quaternion4f q;
    FLOAT fTwist, fSwingX, fSwingY;
  };
  const Case aCases[] = {
      {"none", Quaternion4f::Identity(), 0.0f, 0.0f, 0.0f},
      {"a pure twist", TurnRadians(MTH_PI / 3.0f, 0, 0, 1), MTH_PI / 3.0f, 0.0f, 0.0f},
      {"a pure twist backwards", TurnRadians(-1.0f, 0, 0, 1), -1.0f, 0.0f, 0.0f},
      {"a pure swing about X", TurnRadians(0.4f, 1, 0, 0), 0.0f, 0.4f, 0.0f},
      {"a pure swing about Y", TurnRadians(-0.3f, 0, 1, 0), 0.0f, 0.0f, -0.3f},
      // About (0.6, 0.8, 0) by 1.5: the rotation vector (0.9, 1.2).
      {"a pure swing about a slanted axis", TurnRadians(1.5f, 0.6f, 0.8f, 0), 0.0f, 0.9f, 1.2f},
      // The swing first, then the twist about the swung Z: (swing) (twist).
      {"a swing then a twist", TurnRadians(0.4f, 1, 0, 0) * TurnRadians(MTH_PI / 2.0f, 0, 0, 1),
       MTH_PI / 2.0f, 0.4f, 0.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    FLOAT fTwist = -9.0f, fSwingX = -9.0f, fSwingY = -9.0f;
    phySwingTwistFromQuaternion(c.q, fTwist, fSwingX, fSwingY);
    EXPECT_NEAR(fTwist, c.fTwist, 1e-5f);
    EXPECT_NEAR(fSwingX, c.fSwingX, 1e-5f);
    EXPECT_NEAR(fSwingY, c.fSwingY, 1e-5f);
  }
}

TEST(JointRotationTest, TheEllipsesOutwardDirection) {
  struct Case {
    FLOAT fX, fY, fA, fB;
    Vector2f vExpected;
  };
  const Case aCases[] = {
      // (x / 2, y a² / (2 b²)) = (0.05, 0.2 * 0.25 / 0.125).
      {0.1f, 0.2f, 0.5f, 0.25f, {0.05f, 0.4f}},
      {-0.5f, 0.0f, 0.5f, 0.25f, {-0.25f, 0.0f}},
      // On the y axis: straight up or down.
      {0.0f, 0.25f, 0.5f, 0.25f, {0.0f, 1.0f}},
      {0.0f, -0.25f, 0.5f, 0.25f, {0.0f, -1.0f}},
      {5e-7f, 0.3f, 0.5f, 0.25f, {0.0f, 1.0f}},
      // The centre has no direction.
      {0.0f, 0.0f, 0.5f, 0.25f, {0.0f, 0.0f}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(testing::Message() << c.fX << ", " << c.fY);
    const Vector2f v = phyEllipseOutwardDirection(c.fX, c.fY, c.fA, c.fB);
    EXPECT_NEAR(v.x, c.vExpected.x, 1e-6f);
    EXPECT_NEAR(v.y, c.vExpected.y, 1e-6f);
  }
}

TEST(JointRotationTest, TheDriveVelocityTurnsTheShortWayAtBoundedSpeed) {
  const Quaternion4f qI = Quaternion4f::Identity();
  struct Case {
    const char *strWhat;
    Quaternion4f qSrc, qDst, qDesired;
    FLOAT fMaxSpeed;
    Vector3f vExpected;
  };
  const Case aCases[] = {
      {"reached", TurnRadians(0.3f, 0, 1, 0), TurnRadians(0.3f, 0, 1, 0), qI, 100.0f, {0, 0, 0}},
      // A quarter turn about X at h = 0.01: 0.8 * (pi / 2) / 0.01.
      {"a quarter turn", qI, qI, TurnRadians(MTH_PI / 2.0f, 1, 0, 0), 1000.0f, {125.66371f, 0, 0}},
      {"a quarter turn, slowly", qI, qI, TurnRadians(MTH_PI / 2.0f, 1, 0, 0), 2.0f, {2.0f, 0, 0}},
      // Three quarters ahead is a quarter back.
      {"the short way", qI, qI, TurnRadians(1.5f * MTH_PI, 1, 0, 0), 1000.0f, {-125.66371f, 0, 0}},
      // The error is taken in the source's frame: the current rotation is a quarter past the desired one.
      {"past it", TurnRadians(0.7f, 0, 0, 1), TurnRadians(0.7f + MTH_PI / 2.0f, 0, 0, 1), qI, 1000.0f,
       {0, 0, -125.66371f}},
      // A desired rotation that is not unit is taken as its direction; an all-zero one as the identity.
      {"unnormalised", qI, qI, {0, 0, 2, 2}, 1000.0f, {0, 0, 125.66371f}},
      {"all zero", qI, qI, {0, 0, 0, 0}, 1000.0f, {0, 0, 0}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    const Vector3f v = phyOrientationDriveVelocity(c.qSrc, c.qDst, c.qDesired, 0.01f, c.fMaxSpeed);
    EXPECT_NEAR(v.x, c.vExpected.x, 1e-3f);
    EXPECT_NEAR(v.y, c.vExpected.y, 1e-3f);
    EXPECT_NEAR(v.z, c.vExpected.z, 1e-3f);
  }
}

} // namespace
