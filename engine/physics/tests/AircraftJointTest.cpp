// The aircraft: the heading, banking and pitch its limits see (straight up and down included), the three
// drive rows written in every build, the rows its limits add only for a motor or joint friction, the wake-up
// its drive causes and its template.

#include "core/base/CodeGuard.h"
#include "core/base/Rotation.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/AircraftJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"
#include "engine/world/Simulation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(AircraftJointTest, TheLimitsSeeHeadingInOneTurnAndBankingAndPitchWithinAQuarter) {
  struct Case {
    const char *strWhat;
    Quaternion4f qBody, qFrame;
    FLOAT fHeading, fBanking, fPitch;
  };
  // A quarter turn about X whose quaternion is 0.0002 too long: |m12| = 2 * 0.7072^2 = 1.00026.
  const FLOAT fLong = 0.7072f;
  const Case aCases[] = {
      {"level", Quaternion4f::Identity(), Quaternion4f::Identity(), 0, 0, 0},
      {"heading 60 degrees", Turn(60, 0, 1, 0), Quaternion4f::Identity(), MTH_PI / 3.0f, 0, 0},
      {"heading -60 degrees: past pi", Turn(-60, 0, 1, 0), Quaternion4f::Identity(), 2.0f * MTH_PI - MTH_PI / 3.0f,
       0, 0},
      {"the body and the frame each turn 30 degrees", Turn(30, 0, 1, 0), Turn(30, 0, 1, 0),
       MTH_PI / 3.0f, 0, 0},
      {"banked 30 degrees", Turn(30, 0, 0, 1), Quaternion4f::Identity(), 0, MTH_PI / 6.0f, 0},
      {"pitched 30 degrees", Turn(30, 1, 0, 0), Quaternion4f::Identity(), 0, 0, MTH_PI / 6.0f},
      {"nose straight up", Turn(90, 1, 0, 0), Quaternion4f::Identity(), 0, 0, MTH_PI / 2.0f},
      {"nose straight down", Turn(-90, 1, 0, 0), Quaternion4f::Identity(), 0, 0, -MTH_PI / 2.0f},
      {"straight up, a hair past 1", {fLong, 0, 0, fLong}, Quaternion4f::Identity(), 0, 0, MTH_PI / 2.0f},
      {"straight down, a hair past 1", {-fLong, 0, 0, fLong}, Quaternion4f::Identity(), 0, 0, -MTH_PI / 2.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(14);
    CAircraftJoint jo;
    jo.jo_pboSrc = jh.AddBody(0, {c.qBody, {0, 0, 0}});
    jo.SetPlacements({c.qFrame, {0, 0, 0}}, QuatVect::Identity());
    // Stops at 0 make every angle but 0 a stop row whose right-hand side shows it: the nearer stop is the
    // upper one below pi (error -angle), else the lower one (error 2 pi - angle); 0.2 / h = 20.
    for (CJointLimit *pjol : {&jo.jo_jolHeadingLimit, &jo.jo_jolBankingLimit, &jo.jo_jolPitchLimit}) {
      pjol->jol_fLoStop = pjol->jol_fHiStop = 0.0f;
    }
    const INDEX ct = jh.Build(jo);
    const CEquationSystem &eqs = jh.System();
    INDEX r = 0;
    for (const auto &[fAngle, iBit] : {std::pair{c.fHeading, 1}, std::pair{c.fBanking, 4}, std::pair{c.fPitch, 7}}) {
      const bool bRow = ((jo.jo_uwActiveEquation >> iBit) & 1) != 0;
      if (std::fabs(fAngle) > 1e-3f) {
        EXPECT_TRUE(bRow) << iBit;
      }
      if (!bRow) continue;
      const FLOAT fWrapped = fAngle < 0.0f ? fAngle + 2.0f * MTH_PI : fAngle;
      const FLOAT fError = fWrapped < MTH_PI ? -fWrapped : 2.0f * MTH_PI - fWrapped;
      // Near a quarter turn asin magnifies the rounding of a unit quaternion's matrix: allow 5e-4 radians.
      EXPECT_NEAR(eqs.eqs_vRhs[r], 20.0f * fError, 1e-2f) << iBit;
      r++;
    }
    EXPECT_EQ(ct, r + 3);
  }
}

TEST(AircraftJointTest, TheAxesAreWorldUpAndTheFramesZAndX) {
  CJointHarness jh(14);
  CAircraftJoint jo;
  EXPECT_EQ(jo.jo_vHeadingAxis, Vector3f{});
  EXPECT_EQ(jo.jo_vBankingAxis, Vector3f{});
  EXPECT_EQ(jo.jo_vPitchAxis, Vector3f{});
  // The body turned a quarter about Y, the frame a quarter about X: Z goes to (0, -1, 0), which the body's
  // turn keeps; X stays X under the frame's turn, then goes to (0, 0, -1).
  jo.jo_pboSrc = jh.AddBody(0, {Turn(90, 0, 1, 0), {5, 6, 7}});
  jo.SetPlacements({Turn(90, 1, 0, 0), {1, 1, 1}}, QuatVect::Identity());
  jh.Build(jo);
  EXPECT_LT(mthLength(jo.jo_vHeadingAxis - Vector3f{0, 1, 0}), 1e-6f);
  EXPECT_LT(mthLength(jo.jo_vBankingAxis - Vector3f{0, -1, 0}), 1e-6f);
  EXPECT_LT(mthLength(jo.jo_vPitchAxis - Vector3f{0, 0, -1}), 1e-6f);
}

TEST(AircraftJointTest, TheDriveRowsAreWrittenInEveryBuildAfterWhatTheLimitsAdd) {
  struct Case {
    const char *strWhat;
    FLOAT fFriction, fFmax;
    INDEX ctLimitRows;
    UWORD uwLimitBits;
  };
  // The constructor's stops are wider than a full turn: no limit ever adds a stop row.
  const Case aCases[] = {
      {"the constructor's limits", 0, 0, 0, 0},
      {"joint friction", 0.25f, 0, 3, 0x049},
      {"three motors", 0, 40, 3, 0x124},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(14, 0.01f, 1);
    phy_fJointFriction = c.fFriction;
    CAircraftJoint jo;
    // Turned nearly half a turn about Y: the stops still see nothing.
    jo.jo_pboSrc = jh.AddBody(0, {Turn(179, 0, 1, 0), {0, 0, 0}});
    jo.jo_pboDst = jh.AddBody(1);
    jo.jo_uwActiveEquation = 0x8000; // a bit no build touches
    for (CJointLimit *pjol : {&jo.jo_jolHeadingLimit, &jo.jo_jolBankingLimit, &jo.jo_jolPitchLimit}) {
      pjol->jol_fFmax = c.fFmax;
      pjol->jol_fVelocity = 0.5f;
    }
    const FLOAT c179 = std::cos(179.0f * MTH_PI / 180.0f), s179 = std::sin(179.0f * MTH_PI / 180.0f);
    // Heading about world up, banking about the frame's Z, pitch about its X; the destination takes the
    // negated axis.
    const Vector3f avAxes[3] = {{0, 1, 0}, {s179, 0, c179}, {c179, 0, -s179}};
    INDEX r = 1;
    for (const Vector3f &vAxis : avAxes) {
      if (c.ctLimitRows == 0) break;
      jh.ExpectColumns3(JHF_JSRC, r, 3, vAxis);
      jh.ExpectColumns3(JHF_JDST, r, 3, vAxis * -1.0f);
      if (c.fFriction > 0.0f) {
        jh.Expect(JHF_RHS, r, 0, 0.0f);
        jh.ExpectBounds(r, -0.25f, 0.25f);
      } else {
        jh.Expect(JHF_RHS, r, 0, 0.5f);
        jh.ExpectBounds(r, -40.0f, 40.0f);
        jh.Expect(JHF_CSP, r, 0, 0.01f);
      }
      r++;
    }
    // The directions are the stored world ones, not turned with the body; only the source body's linear
    // columns are written.
    jo.jo_vRightAxis = {0, 0, -1};
    jo.jo_vUpAxis = {0.6f, 0.8f, 0};
    jo.jo_vFrontAxis = {2, 0, 0};
    jo.jo_fRightAxisDeccelForce = 1;
    jo.jo_fRightAxisAccelForce = 2;
    jo.jo_fRightAxisVel = 3;
    jo.jo_fUpAxisDeccelForce = 4;
    jo.jo_fUpAxisAccelForce = 5;
    jo.jo_fUpAxisVel = -6;
    jo.jo_fFrontAxisDeccelForce = 7;
    jo.jo_fFrontAxisAccelForce = 8;
    jo.jo_fFrontAxisVel = 9;
    const struct {
      Vector3f vAxis;
      FLOAT fLow, fHigh, fRhs;
    } aDrives[3] = {{{0, 0, -1}, -1, 2, 3}, {{0.6f, 0.8f, 0}, -4, 5, -6}, {{2, 0, 0}, -7, 8, 9}};
    for (const auto &d : aDrives) {
      jh.ExpectColumns3(JHF_JSRC, r, 0, d.vAxis);
      jh.ExpectBounds(r, d.fLow, d.fHigh);
      jh.Expect(JHF_RHS, r, 0, d.fRhs);
      jh.Expect(JHF_CSP, r, 0, 0.0f);
      r++;
    }
    EXPECT_EQ(jh.Build(jo), c.ctLimitRows + 3);
    jh.Check();
    EXPECT_EQ(jo.jo_uwActiveEquation, UWORD(0x8000 | 0xE00 | c.uwLimitBits));
    jo.jo_pboDst = nullptr;
  }
}

TEST(AircraftJointTest, ZeroForcesAndVelocitiesStillWriteTheDriveRows) {
  CJointHarness jh(14);
  CAircraftJoint jo;
  jo.jo_pboSrc = jh.AddBody(0);
  const Vector3f avAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (INDEX r = 0; r < 3; r++) {
    jh.ExpectColumns3(JHF_JSRC, r, 0, avAxes[r]);
    jh.ExpectBounds(r, 0.0f, 0.0f);
    jh.Expect(JHF_RHS, r, 0, 0.0f);
    jh.Expect(JHF_CSP, r, 0, 0.0f);
  }
  EXPECT_EQ(jh.Build(jo), 3);
  jh.Check();
  EXPECT_EQ(jo.jo_uwActiveEquation, 0xE00);
}

TEST(AircraftJointTest, WithoutASourceBodyItBuildsNothing) {
  CJointHarness jh(14);
  CAircraftJoint jo;
  EXPECT_EQ(jh.Build(jo), 0);
  jo.jo_pboDst = jh.AddBody(0);
  EXPECT_EQ(jh.Build(jo), 0);
  jh.Check();
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);
  jo.jo_pboDst = nullptr;
}

TEST(AircraftJointTest, AWantedVelocityAboveATenThousandthOrADrivenLimitWakesTheBodies) {
  phytRegisterMetadata();
  struct Case {
    const char *strWhat;
    FLOAT fUp, fFront, fRight;
    INDEX iLimit; // -1: none; else the limit whose velocity is set
    bool bWakes;
  };
  const Case aCases[] = {
      {"at rest", 0, 0, 0, -1, false},
      {"a ten-thousandth is idle", 0.0001f, -0.0001f, 0.0001f, -1, false},
      {"up", 0.0002f, 0, 0, -1, true},
      {"front, backwards", 0, -0.5f, 0, -1, true},
      {"right", 0, 0, 3, -1, true},
      {"the pitch motor", 0, 0, 0, 2, true},
  };
  CSimulation sim;
  sim.sim_tmCurrent = Time::FromWholeSeconds(3);
  simSetCurrentSimulation(&sim);
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CWakeCountingBody boSrc, boDst;
    CAircraftJoint jo;
    jo.jo_pboSrc = &boSrc;
    jo.jo_pboDst = &boDst;
    jo.jo_fUpAxisVel = c.fUp;
    jo.jo_fFrontAxisVel = c.fFront;
    jo.jo_fRightAxisVel = c.fRight;
    CJointLimit *apjol[3] = {&jo.jo_jolHeadingLimit, &jo.jo_jolBankingLimit, &jo.jo_jolPitchLimit};
    if (c.iLimit >= 0) apjol[c.iLimit]->SetVelocity(1.0f);
    jo.WakeIfDriven();
    EXPECT_EQ(boSrc.wcb_ctWakeUps, c.bWakes ? 1 : 0);
    EXPECT_EQ(boDst.wcb_ctWakeUps, c.bWakes ? 1 : 0);
    EXPECT_EQ(boSrc.bo_tmLastMove, c.bWakes ? Time::FromWholeSeconds(3) : Time{0});
    jo.jo_pboSrc = jo.jo_pboDst = nullptr;
  }
  simSetCurrentSimulation(nullptr);
}

TEST(AircraftJointTest, TheTemplateMakesAnAircraftWithTheConstructorsValues) {
  phytRegisterMetadata();
  CAircraftJointTemplate jt;
  CJoint *pjo = jt.CreateJoint();
  ASSERT_NE(pjo, nullptr);
  ASSERT_EQ(pjo->mdGetDataType(), CAircraftJoint::mdGetStaticType());
  const CAircraftJoint &jo = *static_cast<CAircraftJoint *>(pjo);
  for (const CJointLimit *pjol : {&jo.jo_jolHeadingLimit, &jo.jo_jolBankingLimit, &jo.jo_jolPitchLimit}) {
    EXPECT_NEAR(pjol->jol_fLoStop, -3.2288592f, 1e-6f);
    EXPECT_NEAR(pjol->jol_fHiStop, 3.2288592f, 1e-6f);
  }
  EXPECT_EQ(jo.jo_vFrontAxis, (Vector3f{0, 0, 1}));
  EXPECT_EQ(jo.jo_vRightAxis, (Vector3f{1, 0, 0}));
  EXPECT_EQ(jo.jo_vUpAxis, (Vector3f{0, 1, 0}));
  // What the constructor leaves open starts at zero and the identity.
  for (FLOAT f : {jo.jo_fUpAxisDeccelForce, jo.jo_fUpAxisAccelForce, jo.jo_fUpAxisVel, jo.jo_fFrontAxisDeccelForce,
                  jo.jo_fFrontAxisAccelForce, jo.jo_fFrontAxisVel, jo.jo_fRightAxisDeccelForce,
                  jo.jo_fRightAxisAccelForce, jo.jo_fRightAxisVel}) {
    EXPECT_EQ(f, 0.0f);
  }
  EXPECT_EQ(jo.jo_qvPosInSrc, QuatVect::Identity());
  EXPECT_EQ(jo.jo_qvPosInDst, QuatVect::Identity());
  EXPECT_EQ(pjo->GetMaxEquations(), 12);
  EXPECT_EQ(pjo->GetFixedEquations(), 0);
  memDeleteObject(pjo);

  CDataType_Struct *pdts = static_cast<CDataType_Struct *>(CAircraftJointTemplate::mdGetStaticType());
  EXPECT_EQ(pdts->dst_idDisplayName, IDENT("Aircraft joint"));
  Box3f box;
  jt.GetBox(box);
  EXPECT_EQ(box, Box3f::FromCorners({-0.0125f, -0.0125f, -0.0125f}, {0.0125f, 0.0125f, 0.0125f}));
}

} // namespace
