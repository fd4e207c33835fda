// The generic motor: which limits write rows, the heading and pitch they see, the positions along the
// destination frame's axes, waking when driven, and the template's stops and picking.

#include "core/meta/TypeTable.h"
#include "engine/physics/GenericMotorJoint.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNearMotor(const Vector3f &v, const Vector3f &vExpected) {
  EXPECT_NEAR(v.x, vExpected.x, 1e-5f);
  EXPECT_NEAR(v.y, vExpected.y, 1e-5f);
  EXPECT_NEAR(v.z, vExpected.z, 1e-5f);
}

TEST(GenericMotorJointTest, WithoutForceBoundsNothingIsBuiltButTheAxesFollow) {
  CJointHarness jh(12);
  CGenericMotorJoint jo;
  EXPECT_EQ(jo.GetMaxEquations(), 12);
  EXPECT_EQ(jo.GetFixedEquations(), 0);
  EXPECT_EQ(jh.Build(jo), 0); // no bodies
  // The destination frame turned a quarter about X: its Y axis is world Z. The source turned a quarter
  // about Z: its X axis is world Y.
  jo.jo_pboSrc = jh.AddBody(0, {Turn(90, 0, 0, 1), {}});
  jo.jo_pboDst = jh.AddBody(1, {Turn(90, 1, 0, 0), {1, 0, 0}});
  EXPECT_EQ(jh.Build(jo), 0);
  jh.Check();
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);
  ExpectNearMotor(jo.jo_avAxes[0], {0, 0, 1});
  ExpectNearMotor(jo.jo_avAxes[1], {0, 1, 0});
}

TEST(GenericMotorJointTest, ADestinationWithoutASourceBuildsNothing) {
  CJointHarness jh(12);
  CGenericMotorJoint jo;
  jo.jo_jolZAxisLimit.jol_fFmax = 1.0f;
  jo.jo_pboDst = jh.AddBody(0);
  EXPECT_EQ(jh.Build(jo), 0);
  jh.Check();
}

TEST(GenericMotorJointTest, OnlyTheZLimitWritesItsStopAndMotor) {
  CJointHarness jh(13, 0.01f, 1);
  CGenericMotorJoint jo;
  jo.jo_jolZAxisLimit.jol_fFmax = 5.0f;
  jo.jo_jolZAxisLimit.jol_fLoStop = -0.5f;
  jo.jo_jolZAxisLimit.jol_fHiStop = 0.5f;
  jo.jo_jolZAxisLimit.jol_fVelocity = 3.0f;
  jo.jo_pboSrc = jh.AddBody(0);
  jo.jo_pboDst = jh.AddBody(2);
  // The destination frame is turned a quarter about X (its Z axis is world -Y) and sits 1 up: the source
  // frame lies at d = (0, -1, 0) from it, at 1 along Z, beyond the high stop 0.5.
  jo.SetPlacements(QuatVect::Identity(), {Turn(90, 1, 0, 0), {0, 1, 0}});
  // The stop: 0.5 back at phy_fLimitSp 0.2 over the step 0.01, pushing down only.
  jh.ExpectColumns3(JHF_JSRC, 1, 0, {0, -1, 0});
  jh.ExpectColumns3(JHF_JDST, 1, 0, {0, 1, 0});
  jh.Expect(JHF_RHS, 1, 0, -10.0f);
  jh.ExpectBounds(1, -PHY_UNBOUNDED, 0.0f);
  jh.Expect(JHF_CSP, 1, 0, 1e-5f);
  // The motor: back to the stop within the step, (0.5 - 1) / 0.01.
  jh.ExpectColumns3(JHF_JSRC, 2, 0, {0, -1, 0});
  jh.ExpectColumns3(JHF_JDST, 2, 0, {0, 1, 0});
  jh.Expect(JHF_RHS, 2, 0, -50.0f);
  jh.ExpectBounds(2, -5.0f, 5.0f);
  jh.Expect(JHF_CSP, 2, 0, 1e-5f);
  EXPECT_EQ(jh.Build(jo), 2);
  jh.Check();
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x0C00);
}

TEST(GenericMotorJointTest, TheHeadingIsTakenBackwardsIntoOneTurn) {
  // The destination frame turned a quarter about its Y axis, either way; the heading stop range 0 .. 0.1.
  struct Case {
    FLOAT fDegrees;
    FLOAT fHeading;
    FLOAT fRhs;         // phy_fLimitSp / h times the way back to the nearer stop
    FLOAT fLow, fHigh;
  };
  const Case aCases[] = {
      // 3 pi / 2: a quarter turn below the low stop.
      {90.0f, 1.5f * MTH_PI, 20.0f * (0.5f * MTH_PI), 0.0f, PHY_UNBOUNDED},
      // pi / 2: pi / 2 - 0.1 above the high stop.
      {-90.0f, 0.5f * MTH_PI, -20.0f * (0.5f * MTH_PI - 0.1f), -PHY_UNBOUNDED, 0.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.fDegrees);
    EXPECT_NEAR(CGenericMotorJoint::GetHeading(Quaternion4f::Identity(), Turn(c.fDegrees, 0, 1, 0)), c.fHeading,
                1e-5f);
    CJointHarness jh(12);
    CGenericMotorJoint jo;
    jo.jo_jolHeadingLimit.jol_fFmax = 7.0f;
    jo.jo_jolHeadingLimit.jol_fLoStop = 0.0f;
    jo.jo_jolHeadingLimit.jol_fHiStop = 0.1f;
    jo.jo_pboSrc = jh.AddBody(0);
    jo.jo_pboDst = jh.AddBody(1);
    jo.SetPlacements(QuatVect::Identity(), {Turn(c.fDegrees, 0, 1, 0), {}});
    for (INDEX iRow : {0, 1}) {
      jh.ExpectColumns3(JHF_JSRC, iRow, 3, {0, 1, 0});
      jh.ExpectColumns3(JHF_JDST, iRow, 3, {0, -1, 0});
    }
    jh.Expect(JHF_RHS, 0, 0, c.fRhs);
    jh.ExpectBounds(0, c.fLow, c.fHigh);
    jh.Expect(JHF_CSP, 0, 0, 1e-5f);
    // The motor at velocity 0 holds the heading.
    jh.Expect(JHF_RHS, 1, 0, 0.0f);
    jh.ExpectBounds(1, -7.0f, 7.0f);
    jh.Expect(JHF_CSP, 1, 0, 0.01f);
    EXPECT_EQ(jh.Build(jo), 2);
    jh.Check();
    EXPECT_EQ(jo.jo_uwActiveEquation, 0x6);
  }
}

TEST(GenericMotorJointTest, EqualFramesGiveZeroAnglesAndPositions) {
  // The source at (1, 2, 3) turned a quarter about Z with its frame 1 along its X: the frame stands at
  // (1, 3, 3), turned as the body. The destination frame is the same, from a body there.
  const Quaternion4f qTurn = Turn(90, 0, 0, 1);
  EXPECT_NEAR(CGenericMotorJoint::GetHeading(qTurn, qTurn), 0.0f, 1e-6f);
  EXPECT_NEAR(CGenericMotorJoint::GetPitch(qTurn, qTurn), 0.0f, 1e-6f);
  CJointHarness jh(12);
  CGenericMotorJoint jo;
  // Position 0 against a desired 0.3: 0.3 * 0.2 / 0.01 = 6, within the velocity 100.
  jo.jo_jolXAxisLimit.jol_fFmax = 1.0f;
  jo.jo_jolXAxisLimit.jol_fVelocity = 100.0f;
  jo.jo_jolXAxisLimit.jol_fDesiredPosition = 0.3f;
  jo.jo_pboSrc = jh.AddBody(0, {qTurn, {1, 2, 3}});
  jo.jo_pboDst = jh.AddBody(1, {Quaternion4f::Identity(), {1, 3, 3}});
  jo.SetPlacements({Quaternion4f::Identity(), {1, 0, 0}}, {qTurn, {}});
  // The destination frame's X axis is world Y.
  jh.ExpectColumns3(JHF_JSRC, 0, 0, {0, 1, 0});
  jh.ExpectColumns3(JHF_JDST, 0, 0, {0, -1, 0});
  jh.Expect(JHF_RHS, 0, 0, 6.0f);
  jh.ExpectBounds(0, -1.0f, 1.0f);
  jh.Expect(JHF_CSP, 0, 0, 1e-5f);
  EXPECT_EQ(jh.Build(jo), 1);
  jh.Check();
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x80);
}

TEST(GenericMotorJointTest, ThePitchIsAboutTheSourceFramesX) {
  // The destination turned a quarter about X: its Y axis is world Z, seen from the source (0, 0, 1), so
  // -atan2(1, 0) becomes 3 pi / 2.
  EXPECT_NEAR(CGenericMotorJoint::GetPitch(Quaternion4f::Identity(), Turn(90, 1, 0, 0)), 1.5f * MTH_PI, 1e-5f);
  EXPECT_NEAR(CGenericMotorJoint::GetPitch(Quaternion4f::Identity(), Turn(-30, 1, 0, 0)), MTH_PI / 6.0f, 1e-5f);
  // A heading turn leaves the pitch alone.
  EXPECT_NEAR(CGenericMotorJoint::GetPitch(Quaternion4f::Identity(), Turn(40, 0, 1, 0)), 0.0f, 1e-5f);
}

TEST(GenericMotorJointTest, ItWakesItsBodiesOnlyWhenDriven) {
  struct Case {
    const char *strWhat;
    FLOAT fNewHeading; // a desired heading set after the first, or -1 for none
    FLOAT fPitchVelocity;
    INDEX ctWakeUps;
  };
  const Case aCases[] = {
      {"at rest", -1.0f, 0.0f, 0},
      {"a pitch creeping at 1e-5", -1.0f, 1e-5f, 0},
      {"a pitch driven at 2e-5", -1.0f, 2e-5f, 1},
      {"a pitch driven backwards", -1.0f, -0.5f, 1},
      {"a heading target moved by half a degree", 0.5f + 0.0087f, 0.0f, 0},
      {"a heading target moved by two degrees", 0.5f + 0.035f, 0.0f, 1},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CWakeCountingBody boS, boD;
    boS.bo_tmLastMove = Time{-5};
    CGenericMotorJoint jo;
    jo.jo_pboSrc = &boS;
    jo.jo_pboDst = &boD;
    jo.jo_jolHeadingLimit.SetDesiredPosition(0.5f);
    jo.jo_jolHeadingLimit.SetDesiredPosition(0.5f);
    if (c.fNewHeading >= 0.0f) jo.jo_jolHeadingLimit.SetDesiredPosition(c.fNewHeading);
    jo.jo_jolPitchLimit.jol_fVelocity = c.fPitchVelocity;
    jo.WakeIfDriven();
    EXPECT_EQ(boS.wcb_ctWakeUps, c.ctWakeUps);
    EXPECT_EQ(boD.wcb_ctWakeUps, c.ctWakeUps);
    EXPECT_EQ(boS.bo_tmLastMove == Time{-5}, c.ctWakeUps == 0);
    jo.jo_pboSrc = nullptr;
    jo.jo_pboDst = nullptr;
  }
}

TEST(GenericMotorJointTest, TheTemplateGivesItsStopsHeadingAndPitchInRadians) {
  phytRegisterMetadata();
  CGenericMotorJointTemplate jt;
  EXPECT_EQ(static_cast<CDataType_Struct *>(jt.mdGetDataType())->dst_idDisplayName, IDENT("Generic motor joint"));
  // The defaults are unlimited on every axis.
  CJoint *pjoDefault = jt.CreateJoint();
  auto *pgmDefault = static_cast<CGenericMotorJoint *>(pjoDefault);
  EXPECT_NEAR(pgmDefault->jo_jolHeadingLimit.jol_fLoStop, -5.2359876e36f, 1e31f);
  EXPECT_NEAR(pgmDefault->jo_jolPitchLimit.jol_fHiStop, 5.2359876e36f, 1e31f);
  EXPECT_EQ(pgmDefault->jo_jolXAxisLimit.jol_fLoStop, -3e38f);
  EXPECT_EQ(pgmDefault->jo_jolZAxisLimit.jol_fHiStop, 3e38f);
  memDeleteObject(pjoDefault);

  jt.jt_fLo_H = -90.0f;
  jt.jt_fHi_H = 45.0f;
  jt.jt_fLo_P = -10.0f;
  jt.jt_fHi_P = 180.0f;
  jt.jt_fLo_X = -0.5f;
  jt.jt_fHi_X = 0.25f;
  jt.jt_fLo_Y = -2.0f;
  jt.jt_fHi_Y = 3.0f;
  jt.jt_fLo_Z = 0.0f;
  jt.jt_fHi_Z = 0.125f;
  CJoint *pjo = jt.CreateJoint();
  ASSERT_EQ(pjo->mdGetDataType(), CGenericMotorJoint::mdGetStaticType());
  auto *pgm = static_cast<CGenericMotorJoint *>(pjo);
  const struct {
    const CJointLimit &limit;
    FLOAT fLo, fHi;
  } aLimits[] = {
      {pgm->jo_jolHeadingLimit, -1.5707963f, 0.7853982f}, {pgm->jo_jolPitchLimit, -0.17453292f, MTH_PI},
      {pgm->jo_jolXAxisLimit, -0.5f, 0.25f},               {pgm->jo_jolYAxisLimit, -2.0f, 3.0f},
      {pgm->jo_jolZAxisLimit, 0.0f, 0.125f},
  };
  for (const auto &l : aLimits) {
    EXPECT_NEAR(l.limit.jol_fLoStop, l.fLo, 1e-6f);
    EXPECT_NEAR(l.limit.jol_fHiStop, l.fHi, 1e-6f);
    EXPECT_EQ(l.limit.jol_fFmax, 0.0f);
  }
  EXPECT_EQ(pgm->jo_pboSrc, nullptr);
  EXPECT_EQ(pgm->jo_pboDst, nullptr);
  memDeleteObject(pjo);
}

TEST(GenericMotorJointTest, TheTemplateIsPickedByItsBox) {
  CGenericMotorJointTemplate jt;
  cldResetRay();
  // Along -Z, 0.04 beside the placement: inside the box of 0.1 but outside the base's sphere.
  cldSetRay(0.04f, 0, 5, 0, 0, -1);
  EXPECT_TRUE(jt.HitTest(QuatVect::Identity(), cldGetRay3f()));
  EXPECT_NEAR(cldGetRayHitDistance(), 4.95f, 1e-5f);
  // 0.06 beside it: a miss.
  cldResetRay();
  cldSetRay(0.06f, 0, 5, 0, 0, -1);
  EXPECT_FALSE(jt.HitTest(QuatVect::Identity(), cldGetRay3f()));
  Box3f box;
  jt.GetBox(box);
  EXPECT_NEAR(box.GetMax().x, 0.0125f, 1e-6f);
}

} // namespace
