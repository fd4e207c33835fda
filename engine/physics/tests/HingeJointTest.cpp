// The hinge: its five fixed equations, the angle its limit sees, the drive to a target placement, its
// template and the template's stops.

#include "core/meta/TypeTable.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsDomain.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A turn of an angle in degrees about a unit axis.
TEST(HingeJointTest, WithoutBodiesItBuildsNothing) {
  CJointHarness jh(8);
  CHingeJoint jo;
  EXPECT_EQ(jo.GetMaxEquations(), 8);
  EXPECT_EQ(jo.GetFixedEquations(), 5);
  EXPECT_EQ(jh.Build(jo), 0);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);
  jh.Check();
}

TEST(HingeJointTest, ADestinationWithoutASourceBuildsNothing) {
  CJointHarness jh(8);
  CHingeJoint jo;
  jo.jo_pboDst = jh.AddBody(0);
  EXPECT_EQ(jh.Build(jo), 0);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);
  jh.Check();
  jo.jo_pboDst = nullptr;
}

TEST(HingeJointTest, AgainstTheWorldWithMatchingFramesAllFiveRightHandSidesAreZero) {
  CJointHarness jh(8);
  phy_fBallCsp = 0.05f;
  // The source body is turned 90 degrees about Z and stands at (1, 2, 3): its anchor (0, 1, 0) lies at
  // (1, 2, 3) + (-1, 0, 0) and its hinge axis Y points along -X in the world. The world frame of the
  // destination matches both.
  const Quaternion4f qTurn = Turn(90, 0, 0, 1);
  CHingeJoint jo;
  jo.jo_pboSrc = jh.AddBody(2, {qTurn, {1, 2, 3}});
  jo.SetPlacements({Quaternion4f::Identity(), {0, 1, 0}}, {qTurn, {0, 2, 3}});

  jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
  // -[a0]x for a0 = (-1, 0, 0).
  jh.ExpectBlock33(JHF_JSRC, 0, 3, {0, 0, 0, 0, 0, -1, 0, 1, 0});
  jh.ExpectRows3(JHF_RHS, 0, {0, 0, 0});
  jh.ExpectRows3(JHF_CSP, 0, {0.05f, 0.05f, 0.05f});
  // The plane of A = (-1, 0, 0): p = (0, -1, 0), q = A x p = (0, 0, 1).
  jh.ExpectColumns3(JHF_JSRC, 3, 3, {0, -1, 0});
  jh.ExpectColumns3(JHF_JSRC, 4, 3, {0, 0, 1});
  jh.Expect(JHF_RHS, 3, 0, 0.0f);
  jh.Expect(JHF_RHS, 4, 0, 0.0f);
  EXPECT_EQ(jh.Build(jo), 5);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x1F);
  jh.Check();
}

TEST(HingeJointTest, TheAnchorAndAxisRowsOfTwoBodies) {
  CJointHarness jh(8);
  CHingeJoint jo;
  // The destination's anchor (0, 0.1, 0.5) stands 0.1 above the source's at (0, 0, 0.5): k = 0.2 / 0.01.
  jo.jo_pboSrc = jh.AddBody(0, {Quaternion4f::Identity(), {0, 0, 0.5f}});
  jo.jo_pboDst = jh.AddBody(1);
  jo.SetPlacements(QuatVect::Identity(), {Quaternion4f::Identity(), {0, 0.1f, 0.5f}});
  jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
  jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f());
  jh.ExpectBlock33(JHF_JDST, 0, 0, Matrix33f::Identity() * -1.0f);
  // [a1]x for a1 = (0, 0.1, 0.5).
  jh.ExpectBlock33(JHF_JDST, 0, 3, {0, -0.5f, 0.1f, 0.5f, 0, 0, -0.1f, 0, 0});
  jh.ExpectRows3(JHF_RHS, 0, {0, 2.0f, 0});
  jh.ExpectRows3(JHF_CSP, 0, {0, 0, 0});
  // A = B = Y: p = (-1, 0, 0), q = (0, 0, 1), and the destination takes the negatives.
  jh.ExpectColumns3(JHF_JSRC, 3, 3, {-1, 0, 0});
  jh.ExpectColumns3(JHF_JDST, 3, 3, {1, 0, 0});
  jh.ExpectColumns3(JHF_JSRC, 4, 3, {0, 0, 1});
  jh.ExpectColumns3(JHF_JDST, 4, 3, {0, 0, -1});
  jh.Expect(JHF_RHS, 3, 0, 0.0f);
  jh.Expect(JHF_RHS, 4, 0, 0.0f);
  EXPECT_EQ(jh.Build(jo), 5);
  jh.Check();
}

TEST(HingeJointTest, TiltedAxesAreCorrectedAboutTheAxesAcross) {
  CJointHarness jh(8);
  CHingeJoint jo;
  jo.jo_pboSrc = jh.AddBody(0);
  // The destination's axis is tilted 90 degrees about X: B = (0, 0, 1), A x B = (1, 0, 0); with p = (-1, 0,
  // 0) and q = (0, 0, 1) the right-hand sides are 20 * -1 and 0.
  jo.SetPlacements(QuatVect::Identity(), {Turn(90, 1, 0, 0), {0, 0, 0}});
  EXPECT_EQ(jh.Build(jo), 5);
  EXPECT_NEAR(jh.System().eqs_vRhs[3], -20.0f, 1e-4f);
  EXPECT_NEAR(jh.System().eqs_vRhs[4], 0.0f, 1e-4f);
}

TEST(HingeJointTest, TheLimitSeesTheAngleTurnedBackwardsIntoOneTurn) {
  struct Case {
    const char *strWhat;
    FLOAT fDegrees; // the destination's turn about the hinge axis
    FLOAT fAngle;   // what the limit receives
    FLOAT fStopRhs; // with stops 0 and 1 radian: the stop row's right-hand side
    FLOAT fLow, fHigh;
  };
  const Case aCases[] = {
      // 3 pi / 2 is pi / 2 below the lower stop (3.71 above the upper): pushed up by 20 * pi / 2.
      {"+90 degrees", 90.0f, 3.0f * MTH_PI / 2.0f, 10.0f * MTH_PI, 0, PHY_UNBOUNDED},
      // pi / 2 is 0.5708 above the upper stop: pushed down.
      {"-90 degrees", -90.0f, MTH_PI / 2.0f, -20.0f * (MTH_PI / 2.0f - 1.0f), -PHY_UNBOUNDED, 0},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(8);
    CHingeJoint jo;
    jo.jo_pboSrc = jh.AddBody(0);
    jo.jo_pboDst = jh.AddBody(1, {Turn(c.fDegrees, 0, 1, 0), {0, 0, 0}});
    EXPECT_NEAR(jo.GetHingeAngle(Turn(c.fDegrees, 0, 1, 0)), c.fAngle, 1e-5f);
    jo.jo_jolAxisLimit.jol_fLoStop = 0.0f;
    jo.jo_jolAxisLimit.jol_fHiStop = 1.0f;
    EXPECT_EQ(jh.Build(jo), 6);
    EXPECT_EQ(jo.jo_uwActiveEquation, 0x1F | 0x40);
    const CEquationSystem &eqs = jh.System();
    EXPECT_NEAR(eqs.eqs_vRhs[5], c.fStopRhs, 1e-3f);
    EXPECT_TRUE(CJointHarness::SameBits(eqs.eqs_vLow[5], c.fLow));
    EXPECT_TRUE(CJointHarness::SameBits(eqs.eqs_vHigh[5], c.fHigh));
    // The stop turns about the world's hinge axis, the destination the other way.
    EXPECT_EQ(eqs.eqs_mJacobianSrc.At(5, 4), 1.0f);
    EXPECT_EQ(eqs.eqs_mJacobianDst.At(5, 4), -1.0f);
  }
}

TEST(HingeJointTest, AnIdentityTargetDrivesToZero) {
  phytRegisterMetadata();
  Ptr<CWorld> pwo = memNew<CWorld>();
  wldSetCurrentWorld(pwo);
  CHingeJoint jo;
  CDynamicBody boSrc, boDst;
  jo.jo_pboSrc = &boSrc;
  jo.jo_pboDst = &boDst;
  jo.SetTargetPlacement(QuatVect::Identity());
  EXPECT_EQ(jo.jo_jolAxisLimit.jol_fDesiredPosition, 0.0f);
  EXPECT_EQ(jo.jo_jolAxisLimit.jol_fVelocity, 300.0f);
  EXPECT_EQ(jo.jo_jolAxisLimit.jol_fFmax, 100000.0f);
  EXPECT_FALSE(jo.jo_jolAxisLimit.IsSamePosition());
  EXPECT_TRUE(pwo->wo_ppdPhysics->IsActiveBody(&boSrc));
  EXPECT_TRUE(pwo->wo_ppdPhysics->IsActiveBody(&boDst));
  // A target turned -90 degrees about the axis: pi / 2.
  jo.SetTargetPlacement({Turn(-90, 0, 1, 0), {0, 0, 0}});
  EXPECT_NEAR(jo.jo_jolAxisLimit.jol_fDesiredPosition, MTH_PI / 2.0f, 1e-5f);
  jo.jo_pboSrc = jo.jo_pboDst = nullptr;
  boSrc.Deactivate();
  boDst.Deactivate();
  wldSetCurrentWorld(nullptr);
}

TEST(HingeJointTest, NonFiniteInputBuildsRowsWithoutTrouble) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  CJointHarness jh(8);
  CHingeJoint jo;
  jo.jo_pboSrc = jh.AddBody(0, {{fNaN, 0, 0, 1}, {fInf, 0, 0}});
  jo.jo_pboDst = jh.AddBody(1, {{0, 0, 0, 0}, {0, fNaN, 0}});
  jo.jo_jolAxisLimit.jol_fLoStop = 0.0f;
  jo.jo_jolAxisLimit.jol_fHiStop = 1.0f;
  jo.jo_jolAxisLimit.jol_fFmax = 1.0f;
  jo.jo_jolAxisLimit.jol_fDesiredPosition = fNaN;
  const INDEX ct = jh.Build(jo);
  EXPECT_GE(ct, 5);
  EXPECT_LE(ct, 8);
}

TEST(HingeJointTest, TheTemplateCreatesHingesWithItsStopsInRadians) {
  phytRegisterMetadata();
  CHingeJointTemplate jt;
  EXPECT_EQ(jt.jt_fLoLimit, -185.0f);
  EXPECT_EQ(jt.jt_fHiLimit, 185.0f);
  EXPECT_EQ(jt.jt_qvRelPlacement, QuatVect::Identity());
  CJoint *pjo = jt.CreateJoint();
  ASSERT_NE(pjo, nullptr);
  ASSERT_EQ(pjo->mdGetDataType(), CHingeJoint::mdGetStaticType());
  const CJointLimit &jol = static_cast<CHingeJoint *>(pjo)->jo_jolAxisLimit;
  EXPECT_NEAR(jol.jol_fLoStop, -3.2288592f, 1e-6f);
  EXPECT_NEAR(jol.jol_fHiStop, 3.2288592f, 1e-6f);
  EXPECT_EQ(pjo->jo_pboSrc, nullptr);
  EXPECT_EQ(pjo->jo_pboDst, nullptr);
  memDeleteObject(pjo);
  CDataType_Struct *pdts = static_cast<CDataType_Struct *>(CHingeJointTemplate::mdGetStaticType());
  EXPECT_EQ(pdts->dst_idDisplayName, IDENT("Hinge joint"));
  // The base's box and picking sphere.
  Box3f box;
  jt.GetBox(box);
  EXPECT_EQ(box, Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}));
}

} // namespace
