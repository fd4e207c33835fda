// The turret: its anchor rows and the pitch axis held across the heading axis with its own fixed correction,
// the heading and pitch angles its limits see, the stops of a joint no template configured, what it leaves to
// the base, and its template.

#include "core/base/Rotation.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/TurretJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// k = 0.2 / h for the harness's step of 0.01.
constexpr FLOAT TURRET_K = 20.0f;

TEST(TurretJointTest, WithoutASourceBodyItBuildsNothing) {
  for (const bool bDst : {false, true}) {
    SCOPED_TRACE(bDst ? "a destination only" : "no bodies");
    CJointHarness jh(10);
    CTurretJoint jo;
    if (bDst) jo.jo_pboDst = jh.AddBody(0);
    EXPECT_EQ(jh.Build(jo), 0);
    EXPECT_EQ(jo.jo_uwActiveEquation, 0);
    jh.Check();
    jo.jo_pboDst = nullptr;
  }
}

TEST(TurretJointTest, AgainstTheWorldItCorrectsByAFixedFactorWithoutSoftness) {
  CJointHarness jh(10);
  // Neither setting changes the turret's rows.
  phy_fGlobalSp = 0.5f;
  phy_fBallCsp = 0.05f;
  CTurretJoint jo;
  EXPECT_EQ(jo.GetMaxEquations(), 10);
  EXPECT_EQ(jo.GetFixedEquations(), 4);
  // The turret's anchor (0, 0, 0.5) at (1, 0, 0.5); the world anchor (1.1, 0.2, 0.2).
  jo.jo_pboSrc = jh.AddBody(3, {Quaternion4f::Identity(), {1, 0, 0}});
  jo.SetPlacements({Quaternion4f::Identity(), {0, 0, 0.5f}}, {Quaternion4f::Identity(), {1.1f, 0.2f, 0.2f}});
  jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
  jh.ExpectBlock33(JHF_JSRC, 0, 3, {0, 0.5f, 0, -0.5f, 0, 0, 0, 0, 0}); // -S(0, 0, 0.5)
  jh.ExpectRows3(JHF_RHS, 0, {TURRET_K * 0.1f, TURRET_K * 0.2f, TURRET_K * -0.3f});
  // Pitch axis X, heading axis Y: n = X x Y = Z.
  jh.ExpectColumns3(JHF_JSRC, 3, 3, {0, 0, 1});
  jh.Expect(JHF_RHS, 3, 0, 0.0f);
  // Both angles are 0, on the unconfigured stops at 0: no limit rows.
  EXPECT_EQ(jh.Build(jo), 4);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0xF);
  jh.Check();
}

TEST(TurretJointTest, APitchAxisAlongTheHeadingAxisLeavesNoDirectionToTurnAbout) {
  CJointHarness jh(10);
  CTurretJoint jo;
  jo.jo_pboSrc = jh.AddBody(0);
  jo.jo_pboDst = jh.AddBody(1);
  // A third of a turn about (1, 1, 1) takes the turret frame's X exactly onto Y.
  jo.SetPlacements({{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0}}, QuatVect::Identity());
  jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
  jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f());
  jh.ExpectBlock33(JHF_JDST, 0, 0, Matrix33f::Identity() * -1.0f);
  jh.ExpectBlock33(JHF_JDST, 0, 3, Matrix33f());
  jh.ExpectRows3(JHF_RHS, 0, {0, 0, 0});
  jh.ExpectColumns3(JHF_JSRC, 3, 3, {0, 0, 0});
  jh.ExpectColumns3(JHF_JDST, 3, 3, {0, 0, 0});
  jh.Expect(JHF_RHS, 3, 0, -TURRET_K);
  EXPECT_EQ(jh.Build(jo), 4);
  jh.Check();
}

TEST(TurretJointTest, TheUnconfiguredStopsAtZeroShowTheHeadingAndPitch) {
  struct Case {
    const char *strWhat;
    Quaternion4f qTurret; // relative to the carrying body, which stands turned 90 degrees about Z
    FLOAT fHeading, fPitch;
  };
  const Case aCases[] = {
      {"straight", Quaternion4f::Identity(), 0.0f, 0.0f},
      {"pitch axis turned towards -Z", Turn(90, 0, 1, 0), MTH_PI / 2.0f, 0.0f},
      {"pitch axis turned towards +Z", Turn(-90, 0, 1, 0), 3.0f * MTH_PI / 2.0f, 0.0f},
      {"pitched up a quarter", Turn(90, 1, 0, 0), 0.0f, MTH_PI / 2.0f},
  };
  const Quaternion4f qCarrier = Turn(90, 0, 0, 1);
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(10);
    CTurretJoint jo;
    jo.jo_pboSrc = jh.AddBody(0, {qCarrier * c.qTurret, {0, 0, 0}});
    jo.jo_pboDst = jh.AddBody(1, {qCarrier, {0, 0, 0}});
    const INDEX ct = jh.Build(jo);
    const CEquationSystem &eqs = jh.System();
    // With the stops equal, the stop row pushes either way to the nearer one: -angle below pi, else
    // 2 pi - angle, corrected by phy_fLimitSp / h = 20.
    INDEX iRow = 4;
    for (const auto &[fAngle, iBit] : {std::pair{c.fHeading, 5}, std::pair{c.fPitch, 8}}) {
      // An angle of 0 may come out a hair below a full turn: then its row corrects by about nothing.
      const bool bRow = ((jo.jo_uwActiveEquation >> iBit) & 1) != 0;
      if (fAngle != 0.0f) {
        EXPECT_TRUE(bRow);
      }
      if (!bRow) continue;
      const FLOAT fError = fAngle < MTH_PI ? -fAngle : 2.0f * MTH_PI - fAngle;
      EXPECT_NEAR(eqs.eqs_vRhs[iRow], 20.0f * fError, 1e-3f);
      EXPECT_TRUE(CJointHarness::SameBits(eqs.eqs_vLow[iRow], -PHY_UNBOUNDED));
      EXPECT_TRUE(CJointHarness::SameBits(eqs.eqs_vHigh[iRow], PHY_UNBOUNDED));
      iRow++;
    }
    EXPECT_EQ(ct, iRow);
    // The heading axis is the carrier's Y, turned to -X.
    if (c.fHeading != 0.0f) {
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(4, 3), -1.0f, 1e-6f);
      EXPECT_NEAR(eqs.eqs_mJacobianDst.At(4, 3), 1.0f, 1e-6f);
    }
  }
}

TEST(TurretJointTest, ItKeepsNoImpulsesTakesNoTargetAndDrawsNothing) {
  CJointHarness jh(10);
  CTurretJoint jo;
  jo.jo_pboSrc = jh.AddBody(0);
  jh.Build(jo);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0xF);
  VectorXf vSolution(4);
  for (INDEX i = 0; i < 4; i++) vSolution[i] = 5.0f;
  jo.ReadSolution(vSolution, 0);
  jo.WriteSolution(vSolution, 0);
  jo.SetTargetPlacement({Turn(45, 0, 1, 0), {0, 0, 0}});
  jo.RenderDebug();
  EXPECT_EQ(jo.jo_uwActiveEquation, 0xF);
  for (const FLOAT f : jo.jo_afSolution) EXPECT_EQ(f, 0.0f);
  for (INDEX i = 0; i < 4; i++) EXPECT_EQ(vSolution[i], 5.0f);
  for (const CJointLimit &jol : jo.jo_jolAxisLimit) {
    EXPECT_EQ(jol.jol_fFmax, 0.0f);
    EXPECT_EQ(jol.jol_fDesiredPosition, -3e38f);
  }
  jo.jo_pboSrc = nullptr;
}

TEST(TurretJointTest, TheTemplateGivesItsLimitsInRadians) {
  phytRegisterMetadata();
  CTurretJointTemplate jt;
  EXPECT_EQ(jt.jt_fLimitLo_H, -185.0f);
  EXPECT_EQ(jt.jt_fLimitHi_H, 185.0f);
  EXPECT_EQ(jt.jt_fLimitLo_P, -10.0f);
  EXPECT_EQ(jt.jt_fLimitHi_P, 10.0f);
  CJoint *pjo = jt.CreateJoint();
  ASSERT_NE(pjo, nullptr);
  ASSERT_EQ(pjo->mdGetDataType(), CTurretJoint::mdGetStaticType());
  const CTurretJoint &jo = *static_cast<CTurretJoint *>(pjo);
  EXPECT_NEAR(jo.jo_jolAxisLimit[0].jol_fLoStop, -3.2288592f, 1e-6f);
  EXPECT_NEAR(jo.jo_jolAxisLimit[0].jol_fHiStop, 3.2288592f, 1e-6f);
  EXPECT_NEAR(jo.jo_jolAxisLimit[1].jol_fLoStop, -0.17453292f, 1e-7f);
  EXPECT_NEAR(jo.jo_jolAxisLimit[1].jol_fHiStop, 0.17453292f, 1e-7f);
  memDeleteObject(pjo);
  CDataType_Struct *pdts = static_cast<CDataType_Struct *>(CTurretJointTemplate::mdGetStaticType());
  EXPECT_EQ(pdts->dst_idDisplayName, IDENT("Turret joint"));
  Box3f box;
  jt.GetBox(box);
  EXPECT_EQ(box, Box3f::FromCorners({-0.0125f, -0.0125f, -0.0125f}, {0.0125f, 0.0125f, 0.0125f}));
}

TEST(TurretJointTest, AJointMadeByClassNameStopsAtZeroOnBothAxes) {
  phytRegisterMetadata();
  for (const char *strClass : {"CTurretJoint", "CTurretJointTemplate"}) {
    SCOPED_TRACE(strClass);
    const CMetaPointer mp = mdtNewObject(CTypePtr(strClass));
    ASSERT_TRUE(mp.IsValid());
    if (mp.mp_pdtDataType == CTurretJoint::mdGetStaticType()) {
      const CTurretJoint &jo = *static_cast<const CTurretJoint *>(mp.mp_pObject);
      for (const CJointLimit &jol : jo.jo_jolAxisLimit) {
        EXPECT_EQ(jol.jol_fLoStop, 0.0f);
        EXPECT_EQ(jol.jol_fHiStop, 0.0f);
        EXPECT_EQ(jol.jol_fStopCsp, 1e-5f);
      }
      EXPECT_EQ(jo.jo_qvPosInSrc, QuatVect::Identity());
      EXPECT_EQ(jo.jo_qvPosInDst, QuatVect::Identity());
    }
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

} // namespace
