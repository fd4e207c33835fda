// The wheel: its anchor and suspension rows, the axle held across the steering axis, the two angles its
// limits see, the drive to a target placement and the wake-up it causes, the warm-start exchange of its four
// fixed equations, its debug lines and its template.

#include "core/base/CodeGuard.h"
#include "core/base/Rotation.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/PhysicsDomain.h"
#include "engine/physics/WheelJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"
#include "engine/physics/tests/TemplateDrawRecorder.h"
#include "engine/world/Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// k = 0.98 / h for the step of 0.01 the harness uses.
constexpr FLOAT WHEEL_K = 98.0f;
// The default suspension: c = 1 / (0.01 * 10000 + 5000), and the share of the height error it corrects.
constexpr FLOAT C = 1.0f / 5100.0f;
constexpr FLOAT KS = 10000.0f / 5100.0f;

// A turn of an angle in degrees about a unit axis.
TEST(WheelJointTest, WithoutASourceBodyItBuildsNothing) {
  struct Case {
    const char *strWhat;
    bool bDst;
    int ctGuards; // code-guard reports
  };
  const Case aCases[] = {{"no bodies", false, 0}, {"a destination only", true, 1}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    static int s_ctGuards;
    s_ctGuards = 0;
    dbgRearmCodeGuards();
    const FCodeGuardHook pfOld = dbgSetCodeGuardHook([](const char *, int) { s_ctGuards++; });
    CJointHarness jh(10);
    CWheelJoint jo;
    if (c.bDst) jo.jo_pboDst = jh.AddBody(0);
    EXPECT_EQ(jh.Build(jo), 0);
    EXPECT_EQ(jo.jo_uwActiveEquation, 0);
    jh.Check();
    EXPECT_EQ(s_ctGuards, c.ctGuards);
    dbgSetCodeGuardHook(pfOld);
    jo.jo_pboDst = nullptr;
  }
}

TEST(WheelJointTest, AgainstTheWorldTheDestinationFrameIsAWorldPlacement) {
  CJointHarness jh(10);
  phy_fBallCsp = 0.05f;
  CWheelJoint jo;
  EXPECT_EQ(jo.GetMaxEquations(), 10);
  EXPECT_EQ(jo.GetFixedEquations(), 4);
  // The wheel's anchor (0, 0, 0.5) lies at (1, 0, 0.5); the world anchor 0.3 above it, 0.1 higher than the
  // suspension's rest.
  jo.jo_pboSrc = jh.AddBody(0, {Quaternion4f::Identity(), {1, 0, 0}});
  jo.SetPlacements({Quaternion4f::Identity(), {0, 0, 0.5f}}, {Quaternion4f::Identity(), {1, 0.3f, 0.5f}});

  jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
  // -S(as) for as = (0, 0, 0.5).
  jh.ExpectBlock33(JHF_JSRC, 0, 3, {0, 0.5f, 0, -0.5f, 0, 0, 0, 0, 0});
  jh.ExpectRows3(JHF_RHS, 0, {0, 0.1f * KS, 0});
  jh.ExpectRows3(JHF_CSP, 0, {0.05f, 0.05f, 0.05f});
  jh.Expect(JHF_CFM, 1, 0, C);
  // Axle X and steering axis Y: turned about Z to stay across, no error.
  jh.ExpectColumns3(JHF_JSRC, 3, 3, {0, 0, 1});
  jh.Expect(JHF_RHS, 3, 0, 0.0f);
  EXPECT_EQ(jh.Build(jo), 4);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0xF);
  jh.Check();
  EXPECT_EQ(jo.jo_avAxes[0], (Vector3f{0, 1, 0}));
  EXPECT_EQ(jo.jo_avAxes[1], (Vector3f{1, 0, 0}));
}

TEST(WheelJointTest, TwoTurnedBodiesWithASprungOrAFixedSuspension) {
  struct Case {
    const char *strWhat;
    BOOL bFixed;
    FLOAT fRhsY; // the anchor row along Y
  };
  // The destination's anchor stands exactly at the rest height above the source's: the spring holds it
  // without correction, a fixed suspension pulls it down by k * 0.2.
  const Case aCases[] = {{"sprung", FALSE, 0.0f}, {"fixed", TRUE, WHEEL_K * 0.2f}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(10);
    CWheelJoint jo;
    jo.jo_bFixedSuspension = c.bFixed;
    // The wheel turned 90 degrees about Z: its anchor (0, 1, 0) lies at (-1, 0, 0), its axle X along +Y. The
    // chassis turned 90 degrees about X: its anchor (-1, 0, -0.2) at (-1, 0.2, 0), its steering Y along +Z.
    jo.jo_pboSrc = jh.AddBody(0, {Turn(90, 0, 0, 1), {0, 0, 0}});
    jo.jo_pboDst = jh.AddBody(1, {Turn(90, 1, 0, 0), {0, 0, 0}});
    jo.SetPlacements({Quaternion4f::Identity(), {0, 1, 0}}, {Quaternion4f::Identity(), {-1, 0, -0.2f}});

    jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
    jh.ExpectBlock33(JHF_JSRC, 0, 3, {0, 0, 0, 0, 0, -1, 0, 1, 0});   // -S(-1, 0, 0)
    jh.ExpectBlock33(JHF_JDST, 0, 0, Matrix33f::Identity() * -1.0f);
    jh.ExpectBlock33(JHF_JDST, 0, 3, {0, 0, 0.2f, 0, 0, 1, -0.2f, -1, 0}); // S(-1, 0.2, 0)
    jh.ExpectRows3(JHF_RHS, 0, {0, c.fRhsY, 0});
    jh.ExpectRows3(JHF_CSP, 0, {0, 0, 0});
    if (!c.bFixed) jh.Expect(JHF_CFM, 1, 0, C);
    // u = (0, 1, 0), s = (0, 0, 1): n = u x s = (1, 0, 0).
    jh.ExpectColumns3(JHF_JSRC, 3, 3, {1, 0, 0});
    jh.ExpectColumns3(JHF_JDST, 3, 3, {-1, 0, 0});
    jh.Expect(JHF_RHS, 3, 0, 0.0f);
    EXPECT_EQ(jh.Build(jo), 4);
    jh.Check();
  }
}

TEST(WheelJointTest, TheSuspensionRestsAtTheOffsetWhateverTheOrientation) {
  struct Case {
    const char *strWhat;
    Quaternion4f qSrc, qDst;
    FLOAT fHeight; // of the destination's anchor above the source's along world Y
    FLOAT fRhsY;
  };
  const Case aCases[] = {
      {"upright, at rest", Quaternion4f::Identity(), Quaternion4f::Identity(), 0.2f, 0.0f},
      {"both tilted, at rest", Turn(40, 1, 0, 0), Turn(-70, 0, 0, 1), 0.2f, 0.0f},
      {"chassis upside down, at rest", Quaternion4f::Identity(), Turn(180, 1, 0, 0), 0.2f, 0.0f},
      // (0.5 - 0.2) * 10000 / 5100 and (-0.1 - 0.2) * 10000 / 5100.
      {"tilted, pressed apart", Turn(30, 0, 1, 0), Turn(15, 1, 0, 0), 0.5f, 0.3f * KS},
      {"tilted, pressed together", Turn(30, 0, 1, 0), Turn(15, 1, 0, 0), -0.1f, -0.3f * KS},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(10);
    CWheelJoint jo;
    const Vector3f vSrcPos{0.3f, 1.0f, -0.4f}, vDstPos{-1.0f, 2.0f, 0.5f};
    jo.jo_pboSrc = jh.AddBody(0, {c.qSrc, vSrcPos});
    jo.jo_pboDst = jh.AddBody(1, {c.qDst, vDstPos});
    // Anchors given in the bodies' frames so that they stand the height apart in the world.
    const Vector3f vInSrc{0.1f, -0.2f, 0.3f};
    const Vector3f vA = vSrcPos + mthRotateVector(c.qSrc, vInSrc);
    const Vector3f vInDst = mthRotateVector(mthConjugate(c.qDst), vA + Vector3f{0, c.fHeight, 0} - vDstPos);
    jo.SetPlacements({Quaternion4f::Identity(), vInSrc}, {Quaternion4f::Identity(), vInDst});
    jh.Build(jo);
    EXPECT_NEAR(jh.System().eqs_vRhs[0], 0.0f, 1e-3f);
    EXPECT_NEAR(jh.System().eqs_vRhs[1], c.fRhsY, 1e-3f);
    EXPECT_NEAR(jh.System().eqs_vRhs[2], 0.0f, 1e-3f);
  }
}

TEST(WheelJointTest, AnAxleAlongTheSteeringAxisLeavesNoDirectionToTurnAbout) {
  CJointHarness jh(10);
  CWheelJoint jo;
  jo.jo_pboSrc = jh.AddBody(0);
  // The wheel's frame turned a third about (1, 1, 1), which takes X exactly onto Y: the axle lies on the
  // steering axis.
  jo.SetPlacements({{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0}}, QuatVect::Identity());
  jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
  jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f());
  jh.ExpectRows3(JHF_RHS, 0, {0, -0.2f * KS, 0});
  jh.ExpectRows3(JHF_CSP, 0, {0, 0, 0});
  jh.Expect(JHF_CFM, 1, 0, C);
  jh.ExpectColumns3(JHF_JSRC, 3, 3, {0, 0, 0});
  jh.Expect(JHF_RHS, 3, 0, -WHEEL_K);
  EXPECT_EQ(jh.Build(jo), 4);
  jh.Check();
}

TEST(WheelJointTest, TheLimitsSeeTheSteeringAndRollingAnglesInOneTurn) {
  struct Case {
    const char *strWhat;
    Quaternion4f qWheel; // the wheel body's rotation; the chassis is the world
    FLOAT fSteer, fDrive;
  };
  const Case aCases[] = {
      {"straight", Quaternion4f::Identity(), 0.0f, 0.0f},
      {"axle turned towards -Z", Turn(90, 0, 1, 0), MTH_PI / 2.0f, 0.0f},
      {"axle turned towards +Z", Turn(-90, 0, 1, 0), 3.0f * MTH_PI / 2.0f, 0.0f},
      {"rolled forward a quarter", Turn(90, 1, 0, 0), 0.0f, MTH_PI / 2.0f},
      {"rolled back a quarter", Turn(-90, 1, 0, 0), 0.0f, 3.0f * MTH_PI / 2.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(10);
    CWheelJoint jo;
    jo.jo_pboSrc = jh.AddBody(0, {c.qWheel, {0, 0, 0}});
    // With both stops at 0 every angle but 0 is outside, and the stop row shows the angle: the nearer stop
    // is the upper one when the angle is below pi, and the error is -angle, else 2 pi - angle.
    for (CJointLimit *pjol : {&jo.jo_jolSteerLimit, &jo.jo_jolDriveLimit}) pjol->jol_fLoStop = pjol->jol_fHiStop = 0.0f;
    const INDEX ct = jh.Build(jo);
    const CEquationSystem &eqs = jh.System();
    INDEX iRow = 4;
    for (const auto &[fAngle, iBit, vAxis] : {std::tuple{c.fSteer, 5, jo.jo_avAxes[0]}, std::tuple{c.fDrive, 8, jo.jo_avAxes[1]}}) {
      // An angle of 0 may come out a hair below a full turn: then its row corrects by about nothing.
      const bool bRow = ((jo.jo_uwActiveEquation >> iBit) & 1) != 0;
      if (fAngle != 0.0f) {
        EXPECT_TRUE(bRow);
      }
      if (!bRow) continue;
      const FLOAT fError = fAngle < MTH_PI ? -fAngle : 2.0f * MTH_PI - fAngle;
      EXPECT_NEAR(eqs.eqs_vRhs[iRow], 20.0f * fError, 1e-3f);
      // The stop turns the wheel about the world axis of its angle.
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(iRow, 3), vAxis.x, 1e-6f);
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(iRow, 4), vAxis.y, 1e-6f);
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(iRow, 5), vAxis.z, 1e-6f);
      iRow++;
    }
    EXPECT_EQ(ct, iRow);
  }
}

TEST(WheelJointTest, AnglesWrapIntoOneTurn) {
  struct Case {
    FLOAT fIn, fOut;
  };
  const Case aCases[] = {
      {0.0f, 0.0f},
      {1.0f, 1.0f},
      {-MTH_PI / 2.0f, 3.0f * MTH_PI / 2.0f},
      {7.0f, 7.0f - 6.2831855f},
      {-7.0f, 2.0f * 6.2831855f - 7.0f},
      // So little below 0 that adding a full turn rounds to the full turn itself: taken as 0.
      {-1e-8f, 0.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.fIn);
    const FLOAT f = phyWrapAngle(c.fIn);
    EXPECT_NEAR(f, c.fOut, 1e-6f);
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 6.2831855f);
  }
}

// Drives and wake-ups need a current world with its physics domain and a simulation clock.
class WheelDriveTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    wdt_sim.sim_tmCurrent = Time::FromWholeSeconds(7);
    simSetCurrentSimulation(&wdt_sim);
    wdt_pboWheel = memNew<CDynamicBody>();
    wdt_pboChassis = memNew<CDynamicBody>();
    wdt_jo.jo_pboSrc = wdt_pboWheel;
    wdt_jo.jo_pboDst = wdt_pboChassis;
  }
  void TearDown() override {
    wdt_jo.jo_pboSrc = wdt_jo.jo_pboDst = nullptr;
    memDeleteObject(wdt_pboWheel);
    memDeleteObject(wdt_pboChassis);
    simSetCurrentSimulation(nullptr);
    PhysicsWorldFixture::TearDown();
  }
  // Puts both bodies to sleep and moves the clock on.
  void SleepUntil(SLONG slSeconds) {
    wdt_pboWheel->Deactivate();
    wdt_pboChassis->Deactivate();
    wdt_sim.sim_tmCurrent = Time::FromWholeSeconds(slSeconds);
  }
  bool BothAwakeSince(SLONG slSeconds) {
    const Time tm = Time::FromWholeSeconds(slSeconds);
    return Domain()->IsActiveBody(wdt_pboWheel) && Domain()->IsActiveBody(wdt_pboChassis) &&
           wdt_pboWheel->bo_tmLastMove == tm && wdt_pboChassis->bo_tmLastMove == tm;
  }

  CSimulation wdt_sim;
  CBody *wdt_pboWheel = nullptr;
  CBody *wdt_pboChassis = nullptr;
  CWheelJoint wdt_jo;
};

TEST_F(WheelDriveTest, ATargetDrivesTheSteeringToItsHeadingAndTheRollingToItsInversePitch) {
  struct Case {
    const char *strWhat;
    Quaternion4f qTarget;
    FLOAT fSteer, fDrive;
  };
  const Case aCases[] = {
      {"30 degrees about Y", Turn(30, 0, 1, 0), 0.5235988f, 0.0f},
      // The inverse is -20 degrees about X: its pitch.
      {"20 degrees about X", Turn(20, 1, 0, 0), 0.0f, -0.34906585f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    wdt_jo.SetTargetPlacement({c.qTarget, {5, 5, 5}});
    for (const auto &[pjol, fDesired] : {std::pair{&wdt_jo.jo_jolSteerLimit, c.fSteer},
                                         std::pair{&wdt_jo.jo_jolDriveLimit, c.fDrive}}) {
      EXPECT_NEAR(pjol->jol_fDesiredPosition, fDesired, 1e-5f);
      EXPECT_EQ(pjol->jol_fVelocity, 1.5707964f);
      EXPECT_EQ(pjol->jol_fFmax, 2000.0f);
      EXPECT_TRUE(pjol->jol_bAngVelocityUpdated);
    }
    EXPECT_TRUE(Domain()->IsActiveBody(wdt_pboWheel));
    EXPECT_TRUE(Domain()->IsActiveBody(wdt_pboChassis));
    SleepUntil(8);
  }
}

TEST_F(WheelDriveTest, OnceDrivenItWakesTheBodiesOnEveryCall) {
  // The constructor's limits ask for nothing.
  wdt_jo.WakeIfDriven();
  EXPECT_FALSE(Domain()->IsActiveBody(wdt_pboWheel));
  EXPECT_FALSE(Domain()->IsActiveBody(wdt_pboChassis));
  EXPECT_EQ(wdt_pboWheel->bo_tmLastMove, Time{0});

  const QuatVect qvTarget{Turn(10, 0, 1, 0), {0, 0, 0}};
  wdt_jo.SetTargetPlacement(qvTarget);
  SleepUntil(7);
  wdt_jo.WakeIfDriven();
  EXPECT_TRUE(BothAwakeSince(7));
  // The same target again: the position is the same, but setting the velocity marks the drive as changed.
  SleepUntil(9);
  wdt_jo.SetTargetPlacement(qvTarget);
  EXPECT_TRUE(wdt_jo.jo_jolSteerLimit.IsSamePosition());
  SleepUntil(11);
  wdt_jo.WakeIfDriven();
  EXPECT_TRUE(BothAwakeSince(11));
  SleepUntil(12);
  wdt_jo.WakeIfDriven();
  EXPECT_TRUE(BothAwakeSince(12));
  SleepUntil(12);
}

TEST(WheelJointTest, OnlyTheFourFixedEquationsExchangeTheirImpulses) {
  CWheelJoint jo;
  for (FLOAT &f : jo.jo_afSolution) f = 9.0f;
  // Bits 0, 1 and 3 of the fixed equations and two limit rows (5 and 8).
  jo.jo_uwActiveEquation = 0x12B;
  VectorXf vSolution(6);
  for (INDEX i = 0; i < 6; i++) vSolution[i] = FLOAT(i);
  jo.ReadSolution(vSolution, 1);
  const FLOAT afRead[10] = {1, 2, 0, 3, 9, 9, 9, 9, 9, 9};
  for (INDEX i = 0; i < 10; i++) EXPECT_EQ(jo.jo_afSolution[i], afRead[i]) << i;
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x120);

  // Bits 0, 2 and 3 written from index 2 on; a limit bit writes nothing.
  for (INDEX i = 0; i < 10; i++) jo.jo_afSolution[i] = FLOAT(10 + i);
  jo.jo_uwActiveEquation = 0x01D;
  for (INDEX i = 0; i < 6; i++) vSolution[i] = -1.0f;
  jo.WriteSolution(vSolution, 2);
  const FLOAT afWritten[6] = {-1, -1, 10, 12, 13, -1};
  for (INDEX i = 0; i < 6; i++) EXPECT_EQ(vSolution[i], afWritten[i]) << i;
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x01D);
}

TEST(WheelJointTest, TheTemplateGivesItsLimitsInRadiansAndItsSuspension) {
  phytRegisterMetadata();
  struct Case {
    const char *strWhat;
    FLOAT fSteerLo, fSteerHi, fDriveLo, fDriveHi; // degrees
    FLOAT fRadSteerLo, fRadSteerHi, fRadDriveLo, fRadDriveHi;
  };
  const Case aCases[] = {
      {"defaults", -185, 185, -185, 185, -3.2288592f, 3.2288592f, -3.2288592f, 3.2288592f},
      {"steering within 30 degrees", -30, 30, -90, 45, -0.5235988f, 0.5235988f, -1.5707964f, 0.7853982f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CWheelJointTemplate jt;
    EXPECT_EQ(jt.jt_fLimitLo_Steer, -185.0f);
    EXPECT_EQ(jt.jt_fLimitHi_Drive, 185.0f);
    jt.jt_fLimitLo_Steer = c.fSteerLo;
    jt.jt_fLimitHi_Steer = c.fSteerHi;
    jt.jt_fLimitLo_Drive = c.fDriveLo;
    jt.jt_fLimitHi_Drive = c.fDriveHi;
    jt.jt_fc = 300.0f;
    jt.jt_fk = 40.0f;
    jt.jt_fSpringOffset = 0.5f;
    jt.jt_bFixedSuspension = TRUE;
    CJoint *pjo = jt.CreateJoint();
    ASSERT_NE(pjo, nullptr);
    ASSERT_EQ(pjo->mdGetDataType(), CWheelJoint::mdGetStaticType());
    const CWheelJoint &jo = *static_cast<CWheelJoint *>(pjo);
    EXPECT_NEAR(jo.jo_jolSteerLimit.jol_fLoStop, c.fRadSteerLo, 1e-6f);
    EXPECT_NEAR(jo.jo_jolSteerLimit.jol_fHiStop, c.fRadSteerHi, 1e-6f);
    EXPECT_NEAR(jo.jo_jolDriveLimit.jol_fLoStop, c.fRadDriveLo, 1e-6f);
    EXPECT_NEAR(jo.jo_jolDriveLimit.jol_fHiStop, c.fRadDriveHi, 1e-6f);
    for (const CJointLimit *pjol : {&jo.jo_jolSteerLimit, &jo.jo_jolDriveLimit}) {
      EXPECT_EQ(pjol->jol_fFmax, 0.0f);
      EXPECT_EQ(pjol->jol_fVelocity, 0.0f);
    }
    EXPECT_EQ(jo.jo_fc, 300.0f);
    EXPECT_EQ(jo.jo_fk, 40.0f);
    EXPECT_EQ(jo.jo_fSpringOffset, 0.5f);
    EXPECT_EQ(jo.jo_bFixedSuspension, TRUE);
    EXPECT_EQ(pjo->jo_pboSrc, nullptr);
    memDeleteObject(pjo);
  }
  CDataType_Struct *pdts = static_cast<CDataType_Struct *>(CWheelJointTemplate::mdGetStaticType());
  EXPECT_EQ(pdts->dst_idDisplayName, IDENT("Wheel joint"));
  CWheelJointTemplate jt;
  Box3f box;
  jt.GetBox(box);
  EXPECT_EQ(box, Box3f::FromCorners({-0.0125f, -0.0125f, -0.0125f}, {0.0125f, 0.0125f, 0.0125f}));
}

TEST(WheelJointTest, AJointMadeByClassNameHasTheWheelDefaults) {
  phytRegisterMetadata();
  for (const char *strClass : {"CWheelJoint", "CWheelJointTemplate"}) {
    SCOPED_TRACE(strClass);
    const CMetaPointer mp = mdtNewObject(CTypePtr(strClass));
    ASSERT_TRUE(mp.IsValid());
    if (mp.mp_pdtDataType == CWheelJoint::mdGetStaticType()) {
      const CWheelJoint &jo = *static_cast<const CWheelJoint *>(mp.mp_pObject);
      EXPECT_NEAR(jo.jo_jolSteerLimit.jol_fLoStop, -3.2288592f, 1e-6f);
      EXPECT_NEAR(jo.jo_jolDriveLimit.jol_fHiStop, 3.2288592f, 1e-6f);
      EXPECT_EQ(jo.jo_jolSteerLimit.jol_fDesiredPosition, -3e38f);
      EXPECT_EQ(jo.jo_fc, 10000.0f);
      EXPECT_EQ(jo.jo_fk, 5000.0f);
      EXPECT_EQ(jo.jo_fSpringOffset, 0.2f);
      EXPECT_EQ(jo.jo_bFixedSuspension, FALSE);
      EXPECT_EQ(jo.jo_uwActiveEquation, 0);
      // What the constructor leaves open starts as identities and zero axes.
      EXPECT_EQ(jo.jo_qvPosInSrc, QuatVect::Identity());
      EXPECT_EQ(jo.jo_qvPosInDst, QuatVect::Identity());
      EXPECT_EQ(jo.jo_avAxes[0], Vector3f{});
      EXPECT_EQ(jo.jo_avAxes[1], Vector3f{});
    }
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

class WheelDebugDrawingTest : public CTemplateDrawFixture {};

TEST_F(WheelDebugDrawingTest, TheAxesOfTheLastBuildAreDrawnFromTheAnchors) {
  struct Case {
    const char *strWhat;
    bool bSrc, bDst;
    std::vector<Vector3f> avEnds; // the lines' ends, two by two
  };
  // The wheel at (1, 2, 3) with its anchor (0, 0, 0.5); the chassis turned a quarter about Y at (0, 1, 0)
  // with its anchor (1, 0, 0), which the turn takes to (0, 0, -1).
  const Case aCases[] = {
      {"two bodies", true, true, {{0, 1, -1}, {0, 2, -1}, {1, 2, 3.5f}, {2, 2, 3.5f}}},
      {"against the world: the destination frame is a world placement", true, false,
       {{1, 0, 0}, {1, 1, 0}, {1, 2, 3.5f}, {2, 2, 3.5f}}},
      {"no source", false, true, {}},
      {"no bodies", false, false, {}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    s_ardDraws.clear();
    s_amModels.clear();
    CGfxRecorder::gr_aCalls.clear();
    CDynamicBody boWheel, boChassis;
    boWheel.as_qvRelPlacement = {Quaternion4f::Identity(), {1, 2, 3}};
    boChassis.as_qvRelPlacement = {Turn(90, 0, 1, 0), {0, 1, 0}};
    CWheelJoint jo;
    jo.SetPlacements({Quaternion4f::Identity(), {0, 0, 0.5f}}, {Quaternion4f::Identity(), {1, 0, 0}});
    jo.jo_avAxes[0] = {0, 1, 0};
    jo.jo_avAxes[1] = {1, 0, 0};
    jo.jo_pboSrc = c.bSrc ? &boWheel : nullptr;
    jo.jo_pboDst = c.bDst ? &boChassis : nullptr;
    // The caller's model matrix applies.
    const Matrix34f mCaller = Matrix34f::Identity();
    gfxSetModelMatrix(mCaller);
    jo.RenderDebug();
    jo.jo_pboSrc = jo.jo_pboDst = nullptr;
    const std::vector<CTemplateDraw> atd = Draws();
    ASSERT_EQ(atd.size() * 2, c.avEnds.size());
    const COLOR acol[2] = {0xFFFFFF00u, 0xFF00FFFFu};
    for (size_t i = 0; i < atd.size(); i++) {
      EXPECT_EQ(atd[i].td_ePrimitive, GFX_LINES);
      EXPECT_EQ(atd[i].td_col, acol[i]);
      ASSERT_EQ(atd[i].td_avWorld.size(), 2u);
      ExpectNear(atd[i].td_avWorld[0], c.avEnds[2 * i]);
      ExpectNear(atd[i].td_avWorld[1], c.avEnds[2 * i + 1]);
      EXPECT_EQ(s_amModels[i], mCaller);
    }
    EXPECT_EQ(CGfxRecorder::Count("DisableDepthTest"), 0);
    EXPECT_EQ(CGfxRecorder::Count("EnableBlend"), 0);
  }
}

} // namespace
