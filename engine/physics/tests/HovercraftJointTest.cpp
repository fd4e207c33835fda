// The hovercraft over a ground of one box hull, probed by the real ray check: its jet, propulsion and side
// rows, the airborne and steep cases that write nothing, the angles its limits see, the hulls its rays skip,
// the wake-up its drive causes, its debug drawing and its template.

#include "core/base/CodeGuard.h"
#include "core/base/Rotation.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/HovercraftJoint.h"
#include "engine/physics/HullKinds.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"
#include "engine/physics/tests/TemplateDrawRecorder.h"
#include "engine/world/Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The default jets at the harness' step of 0.01: cfm = 1 / (0.01 * 60000 + 5000), erp = cfm * 60000.
constexpr FLOAT JET_CFM = 1.0f / 5600.0f;
constexpr FLOAT ERP = 60000.0f / 5600.0f;

// A current world whose ground is the top of a box hull at Y = 0, 40 wide.
class HovercraftTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    dbgRearmCodeGuards();
    cldResetRay();
    ht_phuGround = Box({0, -1, 0}, {40, 2, 40});
  }
  void TearDown() override {
    cldResetRay();
    for (CHull *phu : ht_aphu) memDeleteObject(phu);
    PhysicsWorldFixture::TearDown();
  }
  // A registered box hull centred at a position, its sizes full extents.
  CPrimitiveHull *Box(const Vector3f &vPos, const Vector3f &vSize, CAspect *pasParent = nullptr) {
    CPrimitiveHull *phu = memNew<CPrimitiveHull>();
    ht_aphu.push_back(phu);
    phu->hu_pdPrimitive.pd_prtType = PRT_BOX;
    phu->hu_pdPrimitive.pd_fSizeX = vSize.x;
    phu->hu_pdPrimitive.pd_fSizeY = vSize.y;
    phu->hu_pdPrimitive.pd_fSizeZ = vSize.z;
    phu->as_qvRelPlacement = {Quaternion4f::Identity(), vPos};
    if (pasParent != nullptr) phu->SetParent(pasParent);
    phu->Initialize();
    return phu;
  }
  // Deletes the hulls made so far (before the bodies they hang below go).
  void DeleteHulls() {
    for (CHull *phu : ht_aphu) memDeleteObject(phu);
    ht_aphu.clear();
  }

  CPrimitiveHull *ht_phuGround = nullptr;
  std::vector<CHull *> ht_aphu;
};

TEST_F(HovercraftTest, JetsThatReachTheGroundPushUpAndTheDrivesAreWrittenWhateverTheirForces) {
  struct Case {
    const char *strWhat;
    Quaternion4f q; // the craft's rotation; its frame is the body's
    FLOAT fY;       // the craft's height
    FLOAT fFrontReach, fRearReach;
    FLOAT fPropulsionForce, fSideForce;
    INDEX ctRows;
    FLOAT fFrontDist, fRearDist; // what the build leaves in the members
    BOOL bTouching;
    FLOAT fFrontRhs, fRearRhs; // -1: no row
    Vector3f vFrontAngular, vRearAngular;
    Vector3f vBack, vSide; // the frame's -Z and X
  };
  const Vector3f vBack{0, 0, -1}, vSide{1, 0, 0};
  // Tilted 50 degrees about Z (within the 60 degrees allowed), the rays run down the frame's Y axis
  // (sin 50, -cos 50, 0) and meet the ground at 0.3 / cos 50 = 0.4667171. The lever of the front jet is
  // (0, 0, 1): Y x (0, 0, 1) = (cos 50, sin 50, 0).
  const FLOAT c50 = 0.64278761f, s50 = 0.76604444f;
  const FLOAT fTiltDepth = 1.0f - 0.3f / c50;
  const Case aCases[] = {
      {"upright, both jets on the ground", Quaternion4f::Identity(), 0.5f, 1, 1, 100, 50, 4, 0.5f, 0.5f, TRUE,
       0.5f * ERP, 0.5f * ERP, {1, 0, 0}, {-1, 0, 0}, vBack, vSide},
      {"zero forces still write their bounds", Quaternion4f::Identity(), 0.5f, 1, 1, 0, 0, 4, 0.5f, 0.5f, TRUE,
       0.5f * ERP, 0.5f * ERP, {1, 0, 0}, {-1, 0, 0}, vBack, vSide},
      {"the front ray falls short: the rear jet only", Quaternion4f::Identity(), 1.0f, 0.5f, 2, 100, 50, 3, 0.5f,
       1.0f, TRUE, -1, 1.0f * ERP, {}, {-1, 0, 0}, vBack, vSide},
      {"the front ray ends exactly on the ground: a miss", Quaternion4f::Identity(), 1.0f, 1, 2, 100, 50, 3, 1.0f,
       1.0f, TRUE, -1, 1.0f * ERP, {}, {-1, 0, 0}, vBack, vSide},
      {"the rear ray falls short: the front jet only", Quaternion4f::Identity(), 1.0f, 1.5f, 0.75f, 100, 50, 3,
       1.0f, 0.75f, TRUE, 0.5f * ERP, -1, {1, 0, 0}, {}, vBack, vSide},
      {"tilted within the slope", Turn(50, 0, 0, 1), 0.3f, 1, 1, 100, 50, 4, 0.3f / c50, 0.3f / c50, TRUE,
       fTiltDepth * ERP, fTiltDepth * ERP, {c50, s50, 0}, {-c50, -s50, 0}, vBack, {c50, s50, 0}},
      {"both rays fall short: airborne", Quaternion4f::Identity(), 3.0f, 1, 1, 100, 50, 0, 1, 1, FALSE, -1, -1, {},
       {}, {}, {}},
      {"both rays end exactly on the ground", Quaternion4f::Identity(), 1.0f, 1, 1, 100, 50, 0, 1, 1, FALSE, -1,
       -1, {}, {}, {}, {}},
      // The ground lies 0.3 / cos 70 = 0.877 down the frame's Y axis, within reach, but the jets are off.
      {"tilted past the slope", Turn(70, 0, 0, 1), 0.3f, 1, 1, 100, 50, 0, 1, 1, FALSE, -1, -1, {}, {}, {},
       {}},
      {"upside down", Turn(180, 1, 0, 0), 0.5f, 1, 1, 100, 50, 0, 1, 1, FALSE, -1, -1, {}, {}, {}, {}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    // Building from row 1; the destination body takes no part in any of these rows.
    CJointHarness jh(12, 0.01f, 1);
    CHovercraftJoint jo;
    jo.jo_pboSrc = jh.AddBody(0, {c.q, {0, c.fY, 0}});
    jo.jo_pboDst = jh.AddBody(1, {Turn(30, 1, 0, 0), {0, 5, 0}});
    jo.jo_fMaxFrontHeight = c.fFrontReach;
    jo.jo_fMaxRearHeight = c.fRearReach;
    jo.jo_fMaxPropulsionJetForce = c.fPropulsionForce;
    jo.jo_fPropulsionJetVel = 3.0f;
    jo.jo_fMaxSideJetForce = c.fSideForce;
    jo.jo_fSideJetVel = -2.0f;
    jo.jo_uwActiveEquation = 0x4000; // a bit no build touches

    INDEX r = 1;
    for (const auto &[fRhs, vAngular] : {std::pair{c.fFrontRhs, c.vFrontAngular}, std::pair{c.fRearRhs, c.vRearAngular}}) {
      if (fRhs < 0.0f) continue;
      jh.ExpectColumns3(JHF_JSRC, r, 0, {0, 1, 0});
      jh.ExpectColumns3(JHF_JSRC, r, 3, vAngular);
      jh.Expect(JHF_RHS, r, 0, fRhs);
      jh.Expect(JHF_CFM, r, 0, JET_CFM);
      // The lower bound only: the upper one stays what the system held.
      jh.Expect(JHF_LOW, r, 0, 0.0f);
      r++;
    }
    if (c.ctRows > 0) {
      jh.ExpectColumns3(JHF_JSRC, r, 0, c.vBack);
      jh.ExpectBounds(r, -c.fPropulsionForce, c.fPropulsionForce);
      jh.Expect(JHF_RHS, r, 0, 3.0f);
      jh.Expect(JHF_CSP, r, 0, 0.0f);
      r++;
      jh.ExpectColumns3(JHF_JSRC, r, 0, c.vSide);
      jh.ExpectBounds(r, -c.fSideForce, c.fSideForce);
      jh.Expect(JHF_RHS, r, 0, -2.0f);
      jh.Expect(JHF_CSP, r, 0, 0.0f);
      r++;
    }
    ASSERT_EQ(r - 1, c.ctRows);
    EXPECT_EQ(jh.Build(jo), c.ctRows);
    jh.Check();
    EXPECT_NEAR(jo.jo_fFrontJetHitDist, c.fFrontDist, 1e-5f);
    EXPECT_NEAR(jo.jo_fRearJetHitDist, c.fRearDist, 1e-5f);
    EXPECT_EQ(jo.jo_bTouchingGround, c.bTouching);
    // Bit 8 marks the propulsion row; no other row of these cases sets one.
    EXPECT_EQ(jo.jo_uwActiveEquation, c.ctRows > 0 ? 0x4100 : 0x4000);
    // Every build rewrites the axes, even one that writes no row: the frame's Y and Z in the world.
    Matrix33f m;
    mthMatrixFromQuaternion(m, c.q);
    EXPECT_LT(mthLength(jo.jo_vHeadingAxis - m.GetColumn(1)), 1e-5f);
    EXPECT_LT(mthLength(jo.jo_vBankingAxis - m.GetColumn(2)), 1e-5f);
    jo.jo_pboDst = nullptr;
  }
}

TEST_F(HovercraftTest, TheLimitsSeeTheHeadingInOneTurnAndTheBanking) {
  struct Case {
    const char *strWhat;
    Quaternion4f q;
    FLOAT fHeading, fBanking;
  };
  const Case aCases[] = {
      {"straight", Quaternion4f::Identity(), 0.0f, 0.0f},
      {"turned 60 degrees left", Turn(60, 0, 1, 0), MTH_PI / 3.0f, 0.0f},
      {"turned 60 degrees right: a heading past pi", Turn(-60, 0, 1, 0), 2.0f * MTH_PI - MTH_PI / 3.0f, 0.0f},
      {"banked 30 degrees", Turn(30, 0, 0, 1), 0.0f, MTH_PI / 6.0f},
      {"banked 30 degrees the other way", Turn(-30, 0, 0, 1), 0.0f, -MTH_PI / 6.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(12);
    CHovercraftJoint jo;
    jo.jo_pboSrc = jh.AddBody(0, {c.q, {0, 0.5f, 0}});
    // Stops at 0 make every angle but 0 a stop row whose right-hand side shows it: the nearer stop is the
    // upper one below pi (error -angle), else the lower one (error 2 pi - angle); 0.2 / h = 20.
    for (CJointLimit *pjol : {&jo.jo_jolHeadingLimit, &jo.jo_jolBankingLimit}) pjol->jol_fLoStop = pjol->jol_fHiStop = 0.0f;
    const INDEX ct = jh.Build(jo);
    const CEquationSystem &eqs = jh.System();
    INDEX r = 0;
    const auto ExpectStop = [&](FLOAT fAngle, INDEX iBit, const Vector3f &vAxis) {
      const FLOAT fWrapped = fAngle < 0.0f ? fAngle + 2.0f * MTH_PI : fAngle;
      const bool bRow = ((jo.jo_uwActiveEquation >> iBit) & 1) != 0;
      if (std::fabs(fAngle) > 1e-3f) {
        EXPECT_TRUE(bRow);
      }
      if (!bRow) return;
      const FLOAT fError = fWrapped < MTH_PI ? -fWrapped : 2.0f * MTH_PI - fWrapped;
      EXPECT_NEAR(eqs.eqs_vRhs[r], 20.0f * fError, 1e-3f);
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(r, 3), vAxis.x, 1e-6f);
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(r, 4), vAxis.y, 1e-6f);
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(r, 5), vAxis.z, 1e-6f);
      r++;
    };
    ExpectStop(c.fHeading, 1, jo.jo_vHeadingAxis);
    ExpectStop(c.fBanking, 4, jo.jo_vBankingAxis);
    // Both jets, the propulsion and the side rows follow.
    EXPECT_EQ(ct, r + 4);
  }
}

TEST_F(HovercraftTest, TheConstructorsStopsAddRowsOnlyForAMotorOrJointFriction) {
  struct Case {
    const char *strWhat;
    FLOAT fFriction, fFmax;
    INDEX ctLimitRows;
    UWORD uwBits; // of the limits
  };
  const Case aCases[] = {
      {"neither", 0, 0, 0, 0},
      {"joint friction", 0.5f, 0, 2, 0x09},
      {"both motors", 0, 10, 2, 0x24},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(12);
    phy_fJointFriction = c.fFriction;
    CHovercraftJoint jo;
    // Turned nearly half a turn: still within stops a little wider than a full turn.
    jo.jo_pboSrc = jh.AddBody(0, {Turn(179, 0, 1, 0), {0, 0.5f, 0}});
    for (CJointLimit *pjol : {&jo.jo_jolHeadingLimit, &jo.jo_jolBankingLimit}) {
      pjol->jol_fFmax = c.fFmax;
      pjol->jol_fVelocity = 1.0f;
    }
    EXPECT_EQ(jh.Build(jo), c.ctLimitRows + 4);
    EXPECT_EQ(jo.jo_uwActiveEquation, UWORD(c.uwBits | 0x100));
  }
}

TEST_F(HovercraftTest, TheRaysSkipTheCraftsOwnHullsAndTheirMechanismButNotOthers) {
  // Only their addresses are compared.
  int aiStandIns[3] = {};
  CEntity *penCraft = reinterpret_cast<CEntity *>(&aiStandIns[0]);
  CMechanism *pmchCraft = reinterpret_cast<CMechanism *>(&aiStandIns[1]);
  CMechanism *pmchOther = reinterpret_cast<CMechanism *>(&aiStandIns[2]);
  struct Case {
    const char *strWhat;
    bool bBelowBody;    // the slab hangs below the craft's body
    CEntity *penOwner;  // the slab's owner
    CMechanism *pmch;   // the slab's mechanism
    FLOAT fDist;        // where both rays stop
  };
  // The craft stands at 0.8; a slab from 0.3 to 0.5 lies under its jets, the ground 0.8 below them.
  const Case aCases[] = {
      {"a hull of the craft's mechanism", true, nullptr, pmchCraft, 0.8f},
      {"a hull of the craft's owner", false, penCraft, nullptr, 0.8f},
      {"a hull of another mechanism", false, nullptr, pmchOther, 0.3f},
      {"a hull below the craft's body that names no mechanism", true, nullptr, nullptr, 0.3f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(12);
    CHovercraftJoint jo;
    jo.jo_penOwner = penCraft;
    // The body's own placement stays the identity, so that the hulls below it stand where they are put.
    CBody *pboCraft = jh.AddBody(0, {Quaternion4f::Identity(), {0, 0.8f, 0}});
    jo.jo_pboSrc = pboCraft;
    // The craft's own hull, whose mechanism the rays learn from.
    if (c.pmch == pmchCraft) Box({0, 0.8f, 0}, {1, 0.2f, 1}, pboCraft)->hu_pmchMechanism = pmchCraft;
    CPrimitiveHull *phuSlab = Box({0, 0.4f, 0}, {4, 0.2f, 4}, c.bBelowBody ? pboCraft : nullptr);
    phuSlab->as_penOwner = c.penOwner;
    phuSlab->hu_pmchMechanism = c.pmch;
    jh.Build(jo);
    EXPECT_NEAR(jo.jo_fFrontJetHitDist, c.fDist, 1e-5f);
    EXPECT_NEAR(jo.jo_fRearJetHitDist, c.fDist, 1e-5f);
    for (CHull *phu : ht_aphu) phu->hu_pmchMechanism = nullptr;
    for (CHull *phu : ht_aphu) phu->as_penOwner = nullptr;
    std::erase(ht_aphu, ht_phuGround);
    DeleteHulls();
    ht_aphu.push_back(ht_phuGround);
    jo.jo_pboSrc = nullptr;
  }
}

TEST_F(HovercraftTest, TheRearProbeLeavesItsRayAndFiltersInTheQuery) {
  int iStandIn = 0;
  CEntity *penCraft = reinterpret_cast<CEntity *>(&iStandIn);
  CJointHarness jh(12);
  CHovercraftJoint jo;
  jo.jo_idCategory = IDENT("Jets");
  jo.jo_penOwner = penCraft;
  jo.jo_fMaxRearHeight = 2.0f;
  // Turned a quarter about Y: the frame's Z axis is world +X, so the rear jet (offset 1) is 1 along X.
  jo.jo_pboSrc = jh.AddBody(0, {Turn(90, 0, 1, 0), {3, 0.5f, 4}});
  jh.Build(jo);
  const Ray3f ray = cldGetRay3f();
  EXPECT_LT(mthLength(ray.pos - Vector3f{4, 0.5f, 4}), 1e-5f);
  EXPECT_LT(mthLength(ray.dir - Vector3f{0, -1, 0}), 1e-5f);
  EXPECT_NEAR(cldGetRayHitDistance(), 0.5f, 1e-5f);
  EXPECT_EQ(cldRayQueryState().rcs_idCategory, IDENT("Jets"));
  EXPECT_EQ(cldRayQueryState().rcs_penIgnored, penCraft);
  EXPECT_EQ(cldRayQueryState().rcs_pmchIgnored, nullptr);
}

TEST_F(HovercraftTest, WithoutASourceBodyItBuildsNothing) {
  CJointHarness jh(12);
  CHovercraftJoint jo;
  EXPECT_EQ(jh.Build(jo), 0);
  jo.jo_pboDst = jh.AddBody(0, {Quaternion4f::Identity(), {0, 0.5f, 0}});
  EXPECT_EQ(jh.Build(jo), 0);
  jh.Check();
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);
  jo.jo_pboDst = nullptr;
}

TEST_F(HovercraftTest, HostileFramesAndReachesOverRealGroundStayWithinTheRows) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  for (const FLOAT f : {fNaN, fInf, -fInf, 1e30f, -1e30f, 0.0f}) {
    SCOPED_TRACE(f);
    // Two rows before the joint's and two after.
    CJointHarness jh(14, 0.01f, 2);
    CHovercraftJoint jo;
    jo.jo_pboSrc = jh.AddBody(0, {{0, 0, 0, 1}, {0, 0.5f, 0}});
    for (const QuatVect &qv : {QuatVect{{f, 0, 0, 1}, {0, 0.5f, 0}}, QuatVect{{0, 0, 0, 1}, {f, f, f}}}) {
      jo.SetPlacements(qv, qv);
      jo.jo_fMaxFrontHeight = jo.jo_fMaxRearHeight = f;
      jo.jo_fJetFrontOffset = -f;
      jo.jo_fMaxSlopeAngle = f;
      const INDEX ct = jh.Build(jo);
      EXPECT_GE(ct, 0);
      EXPECT_LE(ct, jo.GetMaxEquations());
      const CEquationSystem &eqs = jh.System();
      for (INDEX r : {0, 1, 12, 13}) {
        EXPECT_EQ(eqs.eqs_vRhs[r], 0.0f);
        EXPECT_EQ(eqs.eqs_vLow[r], -PHY_UNBOUNDED);
        EXPECT_EQ(eqs.eqs_mJacobianSrc.At(r, 1), 0.0f);
      }
    }
  }
}

// Wake-ups need the physics domain of the current world and a simulation clock.
class HovercraftWakeTest : public PhysicsWorldFixture {};

TEST_F(HovercraftWakeTest, ADriveOrAnUpdatedJetWakesTheBodiesAndTheFlagsStay) {
  struct Case {
    const char *strWhat;
    bool bPropulsion, bSide, bHeadingVelocity, bBankingPosition;
    bool bWakes;
  };
  const Case aCases[] = {
      {"nothing changed", false, false, false, false, false},
      {"the propulsion changed", true, false, false, false, true},
      {"the side jet changed", false, true, false, false, true},
      {"the heading motor's velocity changed", false, false, true, false, true},
      {"the banking motor's position changed", false, false, false, true, true},
  };
  CSimulation sim;
  sim.sim_tmCurrent = Time::FromWholeSeconds(5);
  simSetCurrentSimulation(&sim);
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CWakeCountingBody boCraft, boOther;
    CHovercraftJoint jo;
    jo.jo_pboSrc = &boCraft;
    jo.jo_pboDst = &boOther;
    jo.jo_bPropulsionVelUpdated = c.bPropulsion ? TRUE : FALSE;
    jo.jo_bSideJetVelUpdated = c.bSide ? TRUE : FALSE;
    if (c.bHeadingVelocity) jo.jo_jolHeadingLimit.SetVelocity(1.0f);
    if (c.bBankingPosition) jo.jo_jolBankingLimit.SetDesiredPosition(0.5f);
    jo.WakeIfDriven();
    EXPECT_EQ(boCraft.wcb_ctWakeUps, c.bWakes ? 1 : 0);
    EXPECT_EQ(boOther.wcb_ctWakeUps, c.bWakes ? 1 : 0);
    const Time tmExpected = c.bWakes ? Time::FromWholeSeconds(5) : Time{0};
    EXPECT_EQ(boCraft.bo_tmLastMove, tmExpected);
    EXPECT_EQ(boOther.bo_tmLastMove, tmExpected);
    // The controller lowers the flags, not the joint.
    EXPECT_EQ(jo.jo_bPropulsionVelUpdated, c.bPropulsion ? TRUE : FALSE);
    EXPECT_EQ(jo.jo_bSideJetVelUpdated, c.bSide ? TRUE : FALSE);
    jo.jo_pboSrc = jo.jo_pboDst = nullptr;
  }
  simSetCurrentSimulation(nullptr);
}

TEST(HovercraftJointTest, TheTemplateGivesItsJetsAndTheSlopeInRadians) {
  phytRegisterMetadata();
  struct Case {
    const char *strWhat;
    FLOAT fSlopeDegrees, fSlopeRadians;
  };
  const Case aCases[] = {{"the default 60 degrees", 60.0f, 1.0471976f}, {"45 degrees", 45.0f, 0.7853982f}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CHovercraftJointTemplate jt;
    EXPECT_EQ(jt.jt_fMaxSlopeAngle, 60.0f);
    jt.jt_fMaxSlopeAngle = c.fSlopeDegrees;
    jt.jt_fMaxHeightFront = 1.5f;
    jt.jt_fJetFrontOffset = -2.0f;
    jt.jt_fMaxHeightRear = 0.75f;
    jt.jt_fJetRearOffset = 3.0f;
    CJoint *pjo = jt.CreateJoint();
    ASSERT_NE(pjo, nullptr);
    ASSERT_EQ(pjo->mdGetDataType(), CHovercraftJoint::mdGetStaticType());
    const CHovercraftJoint &jo = *static_cast<CHovercraftJoint *>(pjo);
    EXPECT_NEAR(jo.jo_fMaxSlopeAngle, c.fSlopeRadians, 1e-6f);
    EXPECT_EQ(jo.jo_fMaxFrontHeight, 1.5f);
    EXPECT_EQ(jo.jo_fJetFrontOffset, -2.0f);
    EXPECT_EQ(jo.jo_fMaxRearHeight, 0.75f);
    EXPECT_EQ(jo.jo_fJetRearOffset, 3.0f);
    memDeleteObject(pjo);
  }
  CDataType_Struct *pdts = static_cast<CDataType_Struct *>(CHovercraftJointTemplate::mdGetStaticType());
  EXPECT_EQ(pdts->dst_idDisplayName, IDENT("Hovercraft joint"));
  CHovercraftJointTemplate jt;
  Box3f box;
  jt.GetBox(box);
  EXPECT_EQ(box, Box3f::FromCorners({-0.0125f, -0.0125f, -0.0125f}, {0.0125f, 0.0125f, 0.0125f}));
}

TEST(HovercraftJointTest, AJointMadeByClassNameHasTheConstructorsValues) {
  phytRegisterMetadata();
  const CMetaPointer mp = mdtNewObject(CTypePtr("CHovercraftJoint"));
  ASSERT_TRUE(mp.IsValid());
  ASSERT_EQ(mp.mp_pdtDataType, CHovercraftJoint::mdGetStaticType());
  CHovercraftJoint &jo = *static_cast<CHovercraftJoint *>(mp.mp_pObject);
  EXPECT_EQ(jo.GetMaxEquations(), 10);
  EXPECT_EQ(jo.GetFixedEquations(), 0);
  for (const CJointLimit *pjol : {&jo.jo_jolHeadingLimit, &jo.jo_jolBankingLimit}) {
    EXPECT_NEAR(pjol->jol_fLoStop, -3.2288592f, 1e-6f);
    EXPECT_NEAR(pjol->jol_fHiStop, 3.2288592f, 1e-6f);
    EXPECT_EQ(pjol->jol_fFmax, 0.0f);
  }
  EXPECT_EQ(jo.jo_vHeadingAxis, (Vector3f{0, 1, 0}));
  EXPECT_EQ(jo.jo_vBankingAxis, (Vector3f{1, 0, 0}));
  EXPECT_EQ(jo.jo_fMaxFrontHeight, 1.0f);
  EXPECT_EQ(jo.jo_fJetFrontOffset, -1.0f);
  EXPECT_EQ(jo.jo_fMaxRearHeight, 1.0f);
  EXPECT_EQ(jo.jo_fJetRearOffset, 1.0f);
  EXPECT_EQ(jo.jo_fc, 60000.0f);
  EXPECT_EQ(jo.jo_fk, 5000.0f);
  EXPECT_NEAR(jo.jo_fMaxSlopeAngle, 1.0471976f, 1e-7f);
  EXPECT_EQ(jo.jo_idCategory, IDENT(""));
  // What the constructor leaves open starts as identities and FALSE.
  EXPECT_EQ(jo.jo_qvPosInSrc, QuatVect::Identity());
  EXPECT_EQ(jo.jo_qvPosInDst, QuatVect::Identity());
  EXPECT_EQ(jo.jo_bTouchingGround, FALSE);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

class HovercraftDrawingTest : public CTemplateDrawFixture {
protected:
  void SetUp() override {
    CTemplateDrawFixture::SetUp();
    gfxFunctionTable.gfxDisableAlphaTest = [] { CGfxRecorder::Record("DisableAlphaTest"); };
  }
  // The names of the render-state calls recorded so far, in order.
  static std::vector<std::string> StateCalls() {
    std::vector<std::string> astr;
    for (const CGfxCall &gc : CGfxRecorder::gr_aCalls) {
      const std::string str = gc.gc_strName;
      if (str.rfind("Disable", 0) == 0 || str.rfind("Enable", 0) == 0) astr.push_back(str);
    }
    return astr;
  }
  // A cone's apex and the centre of its base in the world.
  static void ExpectCone(const CTemplateDraw &td, const Vector3f &vApex, const Vector3f &vBase, COLOR col) {
    EXPECT_EQ(td.td_ePrimitive, GFX_TRIANGLES);
    ExpectShadesOf(td, col);
    ASSERT_GE(td.td_avWorld.size(), 6u);
    // Each slice is the side triangle from the apex, then the base triangle ending at the base's centre.
    ExpectNear(td.td_avWorld[0], vApex);
    ExpectNear(td.td_avWorld[5], vBase);
  }
  static void ExpectLine(const CTemplateDraw &td, const Vector3f &v0, const Vector3f &v1, COLOR col) {
    EXPECT_EQ(td.td_ePrimitive, GFX_LINES);
    EXPECT_EQ(td.td_col, col);
    ASSERT_EQ(td.td_avWorld.size(), 2u);
    ExpectNear(td.td_avWorld[0], v0);
    ExpectNear(td.td_avWorld[1], v1);
  }
};

TEST_F(HovercraftDrawingTest, TheJointDrawsEachJetsConeAndItsRayAsTheLastBuildSawIt) {
  // The body at (1, 2, 3) turned a quarter about Y (its Z axis along world +X), the joint frame 0.5 up.
  CDynamicBody boCraft;
  boCraft.as_qvRelPlacement = {Turn(90, 0, 1, 0), {1, 2, 3}};
  CHovercraftJoint jo;
  jo.SetPlacements({Quaternion4f::Identity(), {0, 0.5f, 0}}, QuatVect::Identity());
  // The front ray hit at 0.25; the rear one found nothing within its reach of 0.75.
  jo.jo_fFrontJetHitDist = 0.25f;
  jo.jo_fMaxRearHeight = 0.75f;
  jo.jo_fRearJetHitDist = 0.75f;
  jo.jo_pboSrc = &boCraft;
  CGfxRecorder::gr_aCalls.clear();
  jo.RenderDebug();
  jo.jo_pboSrc = nullptr;
  EXPECT_EQ(StateCalls(), (std::vector<std::string>{"DisableBlend", "DisableAlphaTest", "DisableDepthTest",
                                                    "DisableDepthWrite"}));
  const std::vector<CTemplateDraw> atd = Draws();
  ASSERT_EQ(atd.size(), 4u);
  // The front jet at offset -1 along the frame's Z (world +X) stands at (0, 2.5, 3); its cone is 0.3 tall
  // along Y; its hit line starts 0.05 along the frame's Z.
  ExpectCone(atd[0], {0, 2.65f, 3}, {0, 2.35f, 3}, 0xFFFF0000u);
  ExpectLine(atd[1], {0.05f, 2.5f, 3}, {0.05f, 2.25f, 3}, 0xFFFF00FFu);
  ExpectCone(atd[2], {2, 2.65f, 3}, {2, 2.35f, 3}, 0xFF0000FFu);
  ExpectLine(atd[3], {2, 2.5f, 3}, {2, 1.75f, 3}, 0xFFFFFF00u);
  EXPECT_EQ(gfx_scState.sc_mModel, Matrix34f::Identity());
}

TEST_F(HovercraftDrawingTest, WithoutASourceBodyTheJointDrawsNothing) {
  CDynamicBody boOther;
  CHovercraftJoint jo;
  jo.jo_pboDst = &boOther;
  CGfxRecorder::gr_aCalls.clear();
  jo.RenderDebug();
  jo.jo_pboDst = nullptr;
  EXPECT_TRUE(CGfxRecorder::gr_aCalls.empty());
  EXPECT_TRUE(Draws().empty());
}

TEST_F(HovercraftDrawingTest, TheTemplateDrawsBothJetsAndTheirReachesWhateverTheColour) {
  CHovercraftJointTemplate jt;
  jt.jt_qvRelPlacement = {Quaternion4f::Identity(), {0, 1, 0}};
  jt.jt_fMaxHeightRear = 2.0f;
  CGfxRecorder::gr_aCalls.clear();
  jt.Render({Quaternion4f::Identity(), {10, 0, 0}}, 0xFF123456u);
  EXPECT_EQ(StateCalls(), (std::vector<std::string>{"DisableDepthWrite", "DisableDepthTest"}));
  const std::vector<CTemplateDraw> atd = Draws();
  ASSERT_EQ(atd.size(), 4u);
  ExpectCone(atd[0], {10, 1.15f, -1}, {10, 0.85f, -1}, 0xFFFF0000u);
  ExpectLine(atd[1], {10, 1, -1}, {10, 0, -1}, 0xFFFFFF00u);
  ExpectCone(atd[2], {10, 1.15f, 1}, {10, 0.85f, 1}, 0xFF0000FFu);
  ExpectLine(atd[3], {10, 1, 1}, {10, -1, 1}, 0xFFFFFF00u);
  // The model matrix stays at the rear jet.
  EXPECT_EQ(gfx_scState.sc_mModel.GetTranslation(), (Vector3f{10, 1, 1}));
}

} // namespace
