// The cone joint: the anchor rows with their slack and speed cap, the orientation drive or stiffness, the
// twist limit, the swing limit inside, on and outside the cone with its friction, the warm start of the
// anchors, the target and the template.

#include "core/meta/TypeTable.h"
#include "engine/physics/ConeJoint.h"
#include "engine/physics/JointRotation.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The three anchor rows of two bodies whose anchors both lie at their origins: unit linear blocks, no
// angular entries, softness phy_fBallCsp.
void ExpectBallRows(CJointHarness &jh, INDEX r, const Vector3f &vRhs, bool bDst = true) {
  jh.ExpectBlock33(JHF_JSRC, r, 0, Matrix33f::Identity());
  jh.ExpectBlock33(JHF_JSRC, r, 3, Matrix33f());
  if (bDst) {
    jh.ExpectBlock33(JHF_JDST, r, 0, Matrix33f::Identity() * -1.0f);
    jh.ExpectBlock33(JHF_JDST, r, 3, Matrix33f());
  }
  jh.ExpectRows3(JHF_RHS, r, vRhs);
  jh.ExpectRows3(JHF_CSP, r, {phy_fBallCsp, phy_fBallCsp, phy_fBallCsp});
}

TEST(ConeJointTest, ANewJointHasNoConeNoDriveAndBuildsNothingWithoutASource) {
  CJointHarness jh(11);
  CConeJoint jo;
  EXPECT_EQ(jo.GetMaxEquations(), 11);
  EXPECT_EQ(jo.GetFixedEquations(), 3);
  EXPECT_EQ(jo.jo_fSwingX, 0.0f);
  EXPECT_EQ(jo.jo_fSwingY, 0.0f);
  const Quaternion4f qNone{0, 0, 0, 0};
  EXPECT_EQ(jo.jo_qDesiredDstInSrc, qNone);
  EXPECT_EQ(mthLength(jo.jo_avAxes[2]), 0.0f);
  EXPECT_EQ(jh.Build(jo), 0);
  jo.jo_pboDst = jh.AddBody(0);
  EXPECT_EQ(jh.Build(jo), 0);
  jh.Check();
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);
}

TEST(ConeJointTest, TheAnchorsAreCorrectedBeyondTheSlackAndAtMostAtOnePerSecond) {
  // The destination's anchor a distance L above the source's; k = 0.8 / 0.01 = 80: the correction is
  // min((L - 0.015) * 80, 1) along d.
  struct Case {
    FLOAT fL;
    FLOAT fRhs;
  };
  for (const Case &c : {Case{0.0f, 0.0f}, Case{0.01f, 0.0f}, Case{0.02f, 0.4f}, Case{0.1f, 1.0f}, Case{5.0f, 1.0f}}) {
    SCOPED_TRACE(c.fL);
    CJointHarness jh(11);
    phy_fBallCsp = 0.125f;
    CConeJoint jo;
    jo.jo_pboSrc = jh.AddBody(0, {Quaternion4f::Identity(), {1, 1, 1}});
    jo.jo_pboDst = jh.AddBody(1, {Quaternion4f::Identity(), {1, 1 + c.fL, 1}});
    ExpectBallRows(jh, 0, {0, c.fRhs, 0});
    EXPECT_EQ(jh.Build(jo), 3);
    jh.Check();
    EXPECT_EQ(jo.jo_uwActiveEquation, 0x7);
  }
}

TEST(ConeJointTest, TheAnchorRowsTurnWithTheBodies) {
  CJointHarness jh(11);
  CConeJoint jo;
  // The source turned a quarter about Y: its anchor (1, 0, 0) lies at (0, 0, -1); the destination's anchor
  // (0, 0.5, 0) at the source body's origin, 1 from the source anchor along +Z: capped at 1.
  jo.jo_pboSrc = jh.AddBody(0, {Turn(90, 0, 1, 0), {0, 0, 1}});
  jo.jo_pboDst = jh.AddBody(1, {Quaternion4f::Identity(), {0, -0.5f, 1}});
  jo.SetPlacements({Quaternion4f::Identity(), {1, 0, 0}}, {Quaternion4f::Identity(), {0, 0.5f, 0}});
  jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
  // -[w0]x for w0 = (0, 0, -1); [w1]x for w1 = (0, 0.5, 0).
  jh.ExpectBlock33(JHF_JSRC, 0, 3, {0, -1, 0, 1, 0, 0, 0, 0, 0});
  jh.ExpectBlock33(JHF_JDST, 0, 0, Matrix33f::Identity() * -1.0f);
  jh.ExpectBlock33(JHF_JDST, 0, 3, {0, 0, 0.5f, 0, 0, 0, -0.5f, 0, 0});
  jh.ExpectRows3(JHF_RHS, 0, {0, 0, 1});
  jh.ExpectRows3(JHF_CSP, 0, {0, 0, 0});
  EXPECT_EQ(jh.Build(jo), 3);
  jh.Check();
}

TEST(ConeJointTest, TheOrientationRowsFollowStiffnessOrTheDesiredRotation) {
  struct Case {
    const char *strWhat;
    FLOAT fStiffness;
    Quaternion4f qDesired;
    FLOAT fVelocity;
    Quaternion4f qDst; // the source is not turned
    INDEX ctRows;
    Vector3f vRhs;
    FLOAT fBound;
  };
  const Quaternion4f qNone{0, 0, 0, 0};
  const Quaternion4f qI = Quaternion4f::Identity();
  const Case aCases[] = {
      {"stiffness before a desired rotation", 50.0f, Turn(90, 0, 0, 1), 1000.0f, qI, 6, {0, 0, 0}, 50.0f},
      {"stiffness without a desired rotation", 50.0f, qNone, 0.0f, qI, 6, {0, 0, 0}, 50.0f},
      // 0.8 * (pi / 2) / 0.01, about +Z, negated.
      {"a quarter turn to go", 0.0f, Turn(90, 0, 0, 1), 1000.0f, qI, 6, {0, 0, -125.66371f}, 9.0f},
      // The motor velocity bounds the speed itself (not twice it).
      {"a quarter turn to go slowly", 0.0f, Turn(90, 0, 0, 1), 3.0f, qI, 6, {0, 0, -3.0f}, 9.0f},
      {"the desired rotation reached", 0.0f, Turn(20, 1, 0, 0), 1000.0f, Turn(20, 1, 0, 0), 6, {0, 0, 0}, 9.0f},
      {"neither", 0.0f, qNone, 1000.0f, Turn(20, 1, 0, 0), 3, {}, 0.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(11);
    CConeJoint jo;
    jo.jo_fStiffnessTorque = c.fStiffness;
    jo.jo_qDesiredDstInSrc = c.qDesired;
    jo.jo_fMotorForce = 9.0f;
    jo.jo_fMotorVelocity = c.fVelocity;
    jo.jo_pboSrc = jh.AddBody(0);
    jo.jo_pboDst = jh.AddBody(1, {c.qDst, {}});
    ExpectBallRows(jh, 0, {0, 0, 0});
    if (c.ctRows == 6) {
      jh.ExpectBlock33(JHF_JSRC, 3, 3, Matrix33f::Identity());
      jh.ExpectBlock33(JHF_JDST, 3, 3, Matrix33f::Identity() * -1.0f);
      jh.ExpectRows3(JHF_RHS, 3, c.vRhs);
      jh.ExpectRows3(JHF_LOW, 3, {-c.fBound, -c.fBound, -c.fBound});
      jh.ExpectRows3(JHF_HIGH, 3, {c.fBound, c.fBound, c.fBound});
    }
    EXPECT_EQ(jh.Build(jo), c.ctRows);
    jh.Check();
    EXPECT_EQ(jo.jo_uwActiveEquation, c.ctRows == 6 ? 0x3F : 0x7);
  }
}

TEST(ConeJointTest, TheTwistLimitSeesTheTwistAboutTheSourceFramesZ) {
  // The source body twisted 60 degrees about Z against stops of +-30: the twist limit's stop pushes back
  // the 30 degrees beyond the high stop. The source frame is turned a quarter about X, which changes the
  // axis the stop acts about but not the twist: that is the source body's own, seen from the destination.
  CJointHarness jh(11);
  CConeJoint jo;
  jo.jo_jolTwistLimit.jol_fLoStop = -0.5235988f;
  jo.jo_jolTwistLimit.jol_fHiStop = 0.5235988f;
  jo.jo_pboSrc = jh.AddBody(0, {Turn(60, 0, 0, 1), {}});
  jo.jo_pboDst = jh.AddBody(1);
  jo.SetPlacements({Turn(-90, 1, 0, 0), {}}, QuatVect::Identity());
  ExpectBallRows(jh, 0, {0, 0, 0});
  // The frame's Z: R(60 about Z) R(-90 about X) (0, 0, 1) = R(60 about Z) (0, 1, 0) = (-sin 60, cos 60, 0).
  const Vector3f vAxis{-0.8660254f, 0.5f, 0.0f};
  jh.ExpectColumns3(JHF_JSRC, 3, 3, vAxis);
  jh.ExpectColumns3(JHF_JDST, 3, 3, -vAxis);
  // 0.2 / 0.01 * -(pi/3 - pi/6).
  jh.Expect(JHF_RHS, 3, 0, -20.0f * 0.5235988f);
  jh.ExpectBounds(3, -PHY_UNBOUNDED, 0.0f);
  jh.Expect(JHF_CSP, 3, 0, 1e-5f);
  EXPECT_EQ(jh.Build(jo), 4);
  jh.Check();
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x7 | 0x80);
  EXPECT_NEAR(jo.jo_avAxes[0].x, vAxis.x, 1e-5f);
  EXPECT_NEAR(jo.jo_avAxes[0].y, vAxis.y, 1e-5f);
}

TEST(ConeJointTest, TheSwingLimitActsOnTheEllipseAndBeyondIt) {
  // The source body swung about X by an angle against a cone of half-angles a (x part) and b = 0.05; the
  // destination and both frames are not turned, so the swing is (angle, 0).
  //  - inside: no swing row;
  //  - on the ellipse (a equal to the swing itself): a row at distance 0, its axis from the far point;
  //  - outside (0.3 against 0.1): 0.2 beyond, -0.2 * 80 = -16.
  // The row's axis n = z_cur x z_near (or z_far x z_near on the ellipse) is -X in both cases: the source
  // takes +X, the destination -X.
  struct Case {
    const char *strWhat;
    FLOAT fAngle;
    FLOAT fSwingX; // 0 for: the swing itself
    FLOAT fFriction;
    INDEX ctRows;
    FLOAT fRhs;
  };
  const Case aCases[] = {
      {"inside", 0.05f, 0.1f, 0.0f, 3, 0.0f},
      {"on the ellipse", 0.1f, 0.0f, 0.0f, 4, 0.0f},
      {"outside", 0.3f, 0.1f, 0.0f, 4, -16.0f},
      {"inside, with joint friction", 0.05f, 0.1f, 0.5f, 4, 0.0f},
      {"outside, with joint friction", 0.3f, 0.1f, 0.5f, 6, -16.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(11);
    phy_fJointFriction = c.fFriction;
    CConeJoint jo;
    const Quaternion4f qSwing = TurnRadians(c.fAngle, 1, 0, 0);
    FLOAT fTwist, fSwingX, fSwingY;
    phySwingTwistFromQuaternion(qSwing, fTwist, fSwingX, fSwingY);
    jo.jo_fSwingX = c.fSwingX > 0.0f ? c.fSwingX : fSwingX;
    jo.jo_fSwingY = 0.05f;
    jo.jo_pboSrc = jh.AddBody(0, {qSwing, {}});
    jo.jo_pboDst = jh.AddBody(1);
    ExpectBallRows(jh, 0, {0, 0, 0});
    INDEX r = 3;
    if (c.fFriction > 0.0f) {
      // The twist limit's joint friction about the source frame's Z.
      const Vector3f vZ{0, -std::sin(c.fAngle), std::cos(c.fAngle)};
      jh.ExpectColumns3(JHF_JSRC, r, 3, vZ);
      jh.ExpectColumns3(JHF_JDST, r, 3, -vZ);
      jh.Expect(JHF_RHS, r, 0, 0.0f);
      jh.ExpectBounds(r, -c.fFriction, c.fFriction);
      r++;
    }
    if (c.ctRows > r) {
      jh.ExpectColumns3(JHF_JSRC, r, 3, {1, 0, 0});
      jh.ExpectColumns3(JHF_JDST, r, 3, {-1, 0, 0});
      jh.Expect(JHF_RHS, r, 0, c.fRhs);
      jh.ExpectBounds(r, -PHY_UNBOUNDED, 0.0f);
      r++;
    }
    if (c.ctRows > r) {
      jh.ExpectColumns3(JHF_JSRC, r, 3, {1, 0, 0});
      jh.ExpectColumns3(JHF_JDST, r, 3, {-1, 0, 0});
      jh.Expect(JHF_RHS, r, 0, 0.0f);
      jh.ExpectBounds(r, -c.fFriction, c.fFriction);
      jh.Expect(JHF_CSP, r, 0, 1e-4f);
      r++;
    }
    EXPECT_EQ(r, c.ctRows);
    EXPECT_EQ(jh.Build(jo), c.ctRows);
    jh.Check(2e-4f);
    const bool bSwing = c.fRhs != 0.0f || std::string(c.strWhat) == "on the ellipse";
    EXPECT_EQ((jo.jo_uwActiveEquation & 0x200) != 0, bSwing);
    EXPECT_EQ((jo.jo_uwActiveEquation & 0x400) != 0, bSwing && c.fFriction > 0.0f);
    if (bSwing) {
      EXPECT_NEAR(jo.jo_avAxes[1].x, -1.0f, 1e-5f);
    }
  }
}

TEST(ConeJointTest, WithoutAnOpeningOrWithBrokenValuesNoSwingRowsAreAdded) {
  // A joint made by class name has half-angles 0: no ellipse to test, whatever the swing.
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    const char *strWhat;
    FLOAT fSwingX, fSwingY;
    QuatVect qvSrc;
  };
  const Case aCases[] = {
      {"no opening", 0.0f, 0.0f, {Turn(40, 1, 0, 0), {}}},
      {"a negative opening", -0.1f, 0.2f, {Turn(40, 1, 0, 0), {}}},
      {"an opening that is not a number", fNaN, 0.2f, {Turn(40, 1, 0, 0), {}}},
      {"a placement that is not a number", 0.1f, 0.1f, {{fNaN, 0, 0, 1}, {fNaN, 0, 0}}},
      {"an infinite placement", 0.1f, 0.1f, {{fInf, 0, 0, 1}, {0, fInf, 0}}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(11);
    CConeJoint jo;
    jo.jo_fSwingX = c.fSwingX;
    jo.jo_fSwingY = c.fSwingY;
    jo.jo_pboSrc = jh.AddBody(0, c.qvSrc);
    jo.jo_pboDst = jh.AddBody(1);
    const INDEX ct = jh.Build(jo);
    EXPECT_GE(ct, 3);
    EXPECT_LE(ct, 4); // the ball rows and at most a twist stop
    EXPECT_EQ(jo.jo_uwActiveEquation & 0x600, 0);
  }
}

TEST(ConeJointTest, OnlyTheAnchorImpulsesAreKept) {
  CConeJoint jo;
  for (INDEX i = 0; i < 11; i++) jo.jo_afSolution[i] = FLOAT(100 + i);
  // Bits 0 and 2 of the anchors active, all the others too.
  jo.jo_uwActiveEquation = 0x7FD;
  VectorXf vSolution;
  vSolution.Resize(6);
  for (INDEX i = 0; i < 6; i++) vSolution[i] = FLOAT(i + 1);
  // Written from index 2: anchors 0 and 2 only.
  VectorXf vOut;
  vOut.Resize(6);
  for (INDEX i = 0; i < 6; i++) vOut[i] = -1.0f;
  jo.WriteSolution(vOut, 2);
  const FLOAT afOut[6] = {-1, -1, 100, 102, -1, -1};
  for (INDEX i = 0; i < 6; i++) EXPECT_EQ(vOut[i], afOut[i]) << i;
  // Read from index 3: anchor 0 takes 4, anchor 1 (clear) 0, anchor 2 takes 5; the rest stay.
  jo.ReadSolution(vSolution, 3);
  EXPECT_EQ(jo.jo_afSolution[0], 4.0f);
  EXPECT_EQ(jo.jo_afSolution[1], 0.0f);
  EXPECT_EQ(jo.jo_afSolution[2], 5.0f);
  for (INDEX i = 3; i < 11; i++) EXPECT_EQ(jo.jo_afSolution[i], FLOAT(100 + i)) << i;
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x7F8);
}

TEST(ConeJointTest, TheTargetIsTheDesiredRotationAndWakesTheBodies) {
  CWakeCountingBody boS, boD;
  CConeJoint jo;
  jo.jo_pboSrc = &boS;
  jo.jo_pboDst = &boD;
  jo.WakeIfDriven();
  EXPECT_EQ(boS.wcb_ctWakeUps, 0);
  const Quaternion4f q = Turn(-35, 0, 1, 0);
  jo.SetTargetPlacement({q, {1, 2, 3}});
  EXPECT_EQ(jo.jo_qDesiredDstInSrc, q);
  EXPECT_EQ(boS.wcb_ctWakeUps, 1);
  EXPECT_EQ(boD.wcb_ctWakeUps, 1);
  jo.jo_pboSrc = nullptr;
  jo.jo_pboDst = nullptr;
}

TEST(ConeJointTest, TheTemplateGivesAnglesInRadiansAndTheRestUnchanged) {
  phytRegisterMetadata();
  CConeJointTemplate jt;
  EXPECT_EQ(static_cast<CDataType_Struct *>(jt.mdGetDataType())->dst_idDisplayName, IDENT("Cone joint"));
  EXPECT_EQ(jt.jt_fSwingX, 30.0f);
  EXPECT_EQ(jt.jt_fSwingY, 30.0f);
  EXPECT_EQ(jt.jt_fTwistLimit_Lo, -30.0f);
  EXPECT_EQ(jt.jt_fTwistLimit_Hi, 30.0f);
  EXPECT_EQ(jt.jt_fStiffnessTorque, 0.0f);
  EXPECT_EQ(jt.jt_fMotorForce, 0.0f);
  EXPECT_EQ(jt.jt_fMotorVelocity, 0.0f);
  jt.jt_fSwingY = 45.0f;
  jt.jt_fStiffnessTorque = 12.0f;
  jt.jt_fMotorForce = 30.0f;
  jt.jt_fMotorVelocity = 2.5f;
  CJoint *pjo = jt.CreateJoint();
  ASSERT_EQ(pjo->mdGetDataType(), CConeJoint::mdGetStaticType());
  const auto *pcj = static_cast<const CConeJoint *>(pjo);
  EXPECT_NEAR(pcj->jo_jolTwistLimit.jol_fLoStop, -0.5235988f, 1e-6f);
  EXPECT_NEAR(pcj->jo_jolTwistLimit.jol_fHiStop, 0.5235988f, 1e-6f);
  EXPECT_EQ(pcj->jo_jolTwistLimit.jol_fFmax, 0.0f);
  EXPECT_NEAR(pcj->jo_fSwingX, 0.5235988f, 1e-6f);
  EXPECT_NEAR(pcj->jo_fSwingY, 0.7853982f, 1e-6f);
  EXPECT_EQ(pcj->jo_fStiffnessTorque, 12.0f);
  EXPECT_EQ(pcj->jo_fMotorForce, 30.0f);
  EXPECT_EQ(pcj->jo_fMotorVelocity, 2.5f);
  memDeleteObject(pjo);
  Box3f box;
  jt.GetBox(box);
  EXPECT_NEAR(box.GetMax().x, 0.0125f, 1e-6f);
  EXPECT_NEAR(box.GetMin().z, -0.0125f, 1e-6f);
}

} // namespace
