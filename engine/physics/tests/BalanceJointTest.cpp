// The balance joint: the three angular rows that turn the destination towards the desired relative
// rotation, their speed and torque bounds, its target and its template.

#include "core/meta/TypeTable.h"
#include "engine/physics/BalanceJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(BalanceJointTest, ANewJointIsAtRestAndBuildsNothingWithoutForce) {
  CJointHarness jh(3);
  CBalanceJoint jo;
  EXPECT_EQ(jo.jo_qDesiredDstInSrc, Quaternion4f::Identity());
  EXPECT_EQ(jo.jo_fMotorForce, 0.0f);
  EXPECT_EQ(jo.jo_fMotorVelocity, 0.0f);
  EXPECT_EQ(mthLength(jo.jo_vOffset), 0.0f);
  EXPECT_EQ(jo.jo_qvPosInSrc, QuatVect::Identity());
  EXPECT_EQ(jo.jo_qvPosInDst, QuatVect::Identity());
  EXPECT_EQ(jo.GetMaxEquations(), 3);
  EXPECT_EQ(jo.GetFixedEquations(), 3);

  jo.jo_pboSrc = jh.AddBody(0);
  jo.jo_pboDst = jh.AddBody(1, {Turn(90, 0, 0, 1), {}});
  EXPECT_EQ(jh.Build(jo), 0);
  // A force that is not a number builds nothing either.
  jo.jo_fMotorForce = std::nanf("");
  EXPECT_EQ(jh.Build(jo), 0);
  jh.Check();
}

TEST(BalanceJointTest, WithoutASourceNothingIsBuilt) {
  CJointHarness jh(3);
  CBalanceJoint jo;
  jo.jo_fMotorForce = 10.0f;
  EXPECT_EQ(jh.Build(jo), 0);
  jo.jo_pboDst = jh.AddBody(0);
  EXPECT_EQ(jh.Build(jo), 0);
  jh.Check();
}

TEST(BalanceJointTest, AtTheDesiredRotationTheRowsHoldWithinTheForce) {
  CJointHarness jh(4, 0.01f, 1);
  phy_fBallCsp = 0.25f;
  CBalanceJoint jo;
  jo.jo_fMotorForce = 40.0f;
  jo.jo_fMotorVelocity = 1000.0f;
  jo.jo_qDesiredDstInSrc = Turn(30, 1, 0, 0);
  // Both turned about Z, the destination 30 degrees further about the source's X.
  jo.jo_pboSrc = jh.AddBody(0, {Turn(50, 0, 0, 1), {1, 2, 3}});
  jo.jo_pboDst = jh.AddBody(1, {Turn(50, 0, 0, 1) * Turn(30, 1, 0, 0), {4, 5, 6}});
  jh.ExpectBlock33(JHF_JSRC, 1, 3, Matrix33f::Identity());
  jh.ExpectBlock33(JHF_JDST, 1, 3, Matrix33f::Identity() * -1.0f);
  jh.ExpectRows3(JHF_RHS, 1, {0, 0, 0});
  jh.ExpectRows3(JHF_LOW, 1, {-40, -40, -40});
  jh.ExpectRows3(JHF_HIGH, 1, {40, 40, 40});
  jh.ExpectRows3(JHF_CSP, 1, {0.25f, 0.25f, 0.25f});
  EXPECT_EQ(jh.Build(jo), 3);
  jh.Check();
}

TEST(BalanceJointTest, AQuarterTurnAwayIsTurnedAtTheBoundedSpeed) {
  // The desired rotation a quarter turn about Z from the current one: 0.8 * (pi / 2) / 0.01 = 125.66, or
  // twice the motor velocity when that is less. The source is turned a quarter about X, so its Z axis is
  // world -Y: the right-hand sides are -(R(qS) (0, 0, w)) = (0, w, 0).
  struct Case {
    FLOAT fVelocity;
    FLOAT fSpeed;
  };
  for (const Case &c : {Case{1000.0f, 125.66371f}, Case{1.0f, 2.0f}, Case{62.0f, 124.0f}}) {
    SCOPED_TRACE(c.fVelocity);
    CJointHarness jh(3);
    CBalanceJoint jo;
    jo.jo_fMotorForce = 5.0f;
    jo.jo_fMotorVelocity = c.fVelocity;
    jo.SetTargetPlacement({Turn(90, 0, 0, 1), {7, 7, 7}});
    jo.jo_pboSrc = jh.AddBody(0, {Turn(90, 1, 0, 0), {}});
    jo.jo_pboDst = jh.AddBody(1, {Turn(90, 1, 0, 0), {}});
    jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f::Identity());
    jh.ExpectBlock33(JHF_JDST, 0, 3, Matrix33f::Identity() * -1.0f);
    jh.ExpectRows3(JHF_RHS, 0, {0, c.fSpeed, 0});
    jh.ExpectRows3(JHF_LOW, 0, {-5, -5, -5});
    jh.ExpectRows3(JHF_HIGH, 0, {5, 5, 5});
    jh.ExpectRows3(JHF_CSP, 0, {0, 0, 0});
    EXPECT_EQ(jh.Build(jo), 3);
    jh.Check();
  }
}

TEST(BalanceJointTest, AgainstTheWorldOnlyTheSourceIsWritten) {
  // The source turned -90 degrees about Z, the world (the identity) desired relative to it: the error is
  // a quarter turn back about Z, and the rows ask the source to turn the other way at 125.66.
  CJointHarness jh(3);
  CBalanceJoint jo;
  jo.jo_fMotorForce = 1.0f;
  jo.jo_fMotorVelocity = 1000.0f;
  jo.jo_pboSrc = jh.AddBody(0, {Turn(-90, 0, 0, 1), {}});
  jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f::Identity());
  jh.ExpectRows3(JHF_RHS, 0, {0, 0, 125.66371f});
  jh.ExpectRows3(JHF_LOW, 0, {-1, -1, -1});
  jh.ExpectRows3(JHF_HIGH, 0, {1, 1, 1});
  jh.ExpectRows3(JHF_CSP, 0, {0, 0, 0});
  EXPECT_EQ(jh.Build(jo), 3);
  jh.Check();
}

TEST(BalanceJointTest, TheTargetIsTheDesiredRotationAndWakesTheBodies) {
  CWakeCountingBody boS, boD;
  CBalanceJoint jo;
  jo.jo_pboSrc = &boS;
  jo.jo_pboDst = &boD;
  jo.WakeIfDriven();
  EXPECT_EQ(boS.wcb_ctWakeUps, 0);
  const Quaternion4f q = Turn(20, 0, 1, 0);
  jo.SetTargetPlacement({q, {1, 2, 3}});
  EXPECT_EQ(jo.jo_qDesiredDstInSrc, q);
  EXPECT_EQ(boS.wcb_ctWakeUps, 1);
  EXPECT_EQ(boD.wcb_ctWakeUps, 1);
  jo.jo_pboSrc = nullptr;
  jo.jo_pboDst = nullptr;
}

TEST(BalanceJointTest, TheTemplateGivesItsMotorToNewJoints) {
  phytRegisterMetadata();
  CBalanceJointTemplate jt;
  EXPECT_EQ(static_cast<CDataType_Struct *>(jt.mdGetDataType())->dst_idDisplayName, IDENT("Balance joint"));
  // The base's box.
  Box3f box;
  jt.GetBox(box);
  EXPECT_EQ(box, Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}));
  EXPECT_EQ(jt.jt_fMotorForce, 10000.0f);
  EXPECT_EQ(jt.jt_fMotorVelocity, 1000.0f);
  jt.jt_fMotorVelocity = 3.5f;
  CJoint *pjo = jt.CreateJoint();
  ASSERT_EQ(pjo->mdGetDataType(), CBalanceJoint::mdGetStaticType());
  const auto *pbj = static_cast<const CBalanceJoint *>(pjo);
  EXPECT_EQ(pbj->jo_fMotorForce, 10000.0f);
  EXPECT_EQ(pbj->jo_fMotorVelocity, 3.5f);
  EXPECT_EQ(pbj->jo_qDesiredDstInSrc, Quaternion4f::Identity());
  memDeleteObject(pjo);
}

} // namespace
