// The manipulator: its capped pull towards the target, the vertical bounds, the optional angular rows, the
// template's caps and the metadata that mechanism files rely on.

#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/ManipulatorJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The cross-product matrix [v]x.
Matrix33f Cross(const Vector3f &v) { return {0, -v.z, v.y, v.z, 0, -v.x, -v.y, v.x, 0}; }

TEST(ManipulatorJointTest, WithoutASourceBodyNothingIsBuilt) {
  CManipulatorJoint jo;
  EXPECT_EQ(jo.GetMaxEquations(), 6);
  EXPECT_EQ(jo.GetFixedEquations(), 6);
  {
    CJointHarness jh(6);
    EXPECT_EQ(jh.Build(jo), 0);
    jh.Check();
  }
  CJointHarness jh(6);
  jo.jo_pboDst = jh.AddBody(0);
  jo.jo_fMaxTorque = 1.0f;
  EXPECT_EQ(jh.Build(jo), 0);
  jh.Check();
  jo.jo_pboDst = nullptr;
}

TEST(ManipulatorJointTest, WithoutTorqueOnlyTheLinearRowsAreWritten) {
  // The grip (0, 0, 1) on a source at (1, 0, 0) turned 90 degrees about Y lies at rs = (1, 0, 0), so A is
  // (2, 0, 0); without a destination the target frame is the world placement (2, 0.5, 0). With step 0.01 and
  // phy_fGlobalSp 0.2, k = 20: the pull is 20 (0, 0.5, 0) = (0, 10, 0), under the cap of 100.
  // A torque of at most 1e-5 in size counts as none, whatever GetFixedEquations says.
  for (FLOAT fTorque : {0.0f, 1e-5f, -1e-5f}) {
    SCOPED_TRACE(fTorque);
    CJointHarness jh(8, 0.01f, 1);
    CManipulatorJoint jo;
    jo.jo_pboSrc = jh.AddBody(2, {Turn(90, 0, 1, 0), {1, 0, 0}});
    jo.SetPlacements({Turn(30, 1, 0, 0), {0, 0, 1}}, {Turn(45, 0, 0, 1), {2, 0.5f, 0}});
    jo.jo_fMaxLinVel = 100.0f;
    jo.jo_fMaxAngVel = 100.0f;
    jo.jo_fMaxForce = 5.0f;
    jo.jo_fMaxTorque = fTorque;
    jh.ExpectBlock33(JHF_JSRC, 1, 0, Matrix33f::Identity());
    jh.ExpectBlock33(JHF_JSRC, 1, 3, Cross({1, 0, 0}) * -1.0f);
    jh.ExpectRows3(JHF_RHS, 1, {0, 10.0f, 0});
    // Sideways 100 F, downwards F, upwards only 0.1 F.
    jh.ExpectRows3(JHF_LOW, 1, {-500.0f, -5.0f, -500.0f});
    jh.ExpectRows3(JHF_HIGH, 1, {500.0f, 0.5f, 500.0f});
    EXPECT_EQ(jh.Build(jo), 3);
    jh.Check();
  }
}

TEST(ManipulatorJointTest, ALongCorrectionIsCappedAlongItsDirection) {
  // The destination body at (0, 1, 0) turned 90 degrees about Y carries the target (-0.4, -1, 0.3), which
  // lies at rd = (0.3, -1, 0.4) from it, so B = (0.3, 0, 0.4) against the grip at the origin. The pull
  // 20 (0.3, 0, 0.4) = (6, 0, 8) is 10 long; capped at 5 it is (3, 0, 4).
  struct Case {
    FLOAT fCap;
    Vector3f vRhs;
  };
  const Case aCases[] = {
      {5.0f, {3.0f, 0, 4.0f}},
      {10.5f, {6.0f, 0, 8.0f}},
      {0.0f, {0, 0, 0}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.fCap);
    CJointHarness jh(6);
    CManipulatorJoint jo;
    jo.jo_pboSrc = jh.AddBody(0);
    jo.jo_pboDst = jh.AddBody(1, {Turn(90, 0, 1, 0), {0, 1, 0}});
    jo.SetPlacements(QuatVect::Identity(), {Quaternion4f::Identity(), {-0.4f, -1.0f, 0.3f}});
    jo.jo_fMaxLinVel = c.fCap;
    jo.jo_fMaxForce = 2.0f;
    jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
    jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f());
    jh.ExpectBlock33(JHF_JDST, 0, 0, Matrix33f::Identity() * -1.0f);
    jh.ExpectBlock33(JHF_JDST, 0, 3, Cross({0.3f, -1.0f, 0.4f}));
    jh.ExpectRows3(JHF_RHS, 0, c.vRhs);
    jh.ExpectRows3(JHF_LOW, 0, {-200.0f, -2.0f, -200.0f});
    jh.ExpectRows3(JHF_HIGH, 0, {200.0f, 0.2f, 200.0f});
    EXPECT_EQ(jh.Build(jo), 3);
    jh.Check();
  }
}

TEST(ManipulatorJointTest, TheAngularRowsTurnTheErrorByTheSourceBodyAlone) {
  // The grip frame is the source body (turned 90 degrees about X) turned 90 degrees about Y; the target
  // frame is the grip frame turned a further 60 degrees about Z. The error turn is 60 degrees about Z:
  // (0, 0, 0.5, 0.866), so 2k (0, 0, 0.5) = (0, 0, 20). The source body's rotation alone takes it into the
  // world as (0, -20, 0); the grip frame's rotation would have given (20, 0, 0).
  struct Case {
    FLOAT fCap;
    Vector3f vOmega;
  };
  const Case aCases[] = {
      {100.0f, {0, -20.0f, 0}},
      {2.0f * MTH_PI, {0, -2.0f * MTH_PI, 0}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.fCap);
    CJointHarness jh(6);
    CManipulatorJoint jo;
    const Quaternion4f qS = Turn(90, 1, 0, 0);
    const Quaternion4f qGrip = Turn(90, 0, 1, 0);
    jo.jo_pboSrc = jh.AddBody(0, {qS, {0, 0, 0}});
    jo.jo_pboDst = jh.AddBody(1);
    jo.SetPlacements({qGrip, {0, 0, 0}}, {qS * qGrip * Turn(60, 0, 0, 1), {0, 0, 0}});
    jo.jo_fMaxLinVel = 1.0f;
    jo.jo_fMaxAngVel = c.fCap;
    jo.jo_fMaxForce = 1.0f;
    jo.jo_fMaxTorque = 7.0f;
    jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
    jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f());
    jh.ExpectBlock33(JHF_JDST, 0, 0, Matrix33f::Identity() * -1.0f);
    jh.ExpectBlock33(JHF_JDST, 0, 3, Matrix33f());
    jh.ExpectRows3(JHF_RHS, 0, {0, 0, 0});
    jh.ExpectRows3(JHF_LOW, 0, {-100.0f, -1.0f, -100.0f});
    jh.ExpectRows3(JHF_HIGH, 0, {100.0f, 0.1f, 100.0f});
    jh.ExpectBlock33(JHF_JSRC, 3, 3, Matrix33f::Identity());
    jh.ExpectBlock33(JHF_JDST, 3, 3, Matrix33f::Identity() * -1.0f);
    jh.ExpectRows3(JHF_RHS, 3, c.vOmega);
    jh.ExpectRows3(JHF_LOW, 3, {-7.0f, -7.0f, -7.0f});
    jh.ExpectRows3(JHF_HIGH, 3, {7.0f, 7.0f, 7.0f});
    EXPECT_EQ(jh.Build(jo), 6);
    jh.Check(2e-4f);
  }
}

TEST(ManipulatorJointTest, TheShortWayRoundAndADegenerateTarget) {
  // A target turned 270 degrees about Y is turned -90 degrees: 2k (0, -sin 45, 0) = (0, -28.28427, 0).
  // A zero quaternion as the target asks for no turn at all.
  struct Case {
    const char *strWhat;
    Quaternion4f qTarget;
    Vector3f vOmega;
  };
  const Case aCases[] = {
      {"270 degrees", Turn(270, 0, 1, 0), {0, -28.28427f, 0}},
      {"zero quaternion", {0, 0, 0, 0}, {0, 0, 0}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(6);
    CManipulatorJoint jo;
    jo.jo_pboSrc = jh.AddBody(0);
    jo.SetPlacements(QuatVect::Identity(), {c.qTarget, {0, 0, 0}});
    jo.jo_fMaxAngVel = 100.0f;
    jo.jo_fMaxTorque = 1.0f;
    EXPECT_EQ(jh.Build(jo), 6);
    const CEquationSystem &eqs = jh.System();
    for (INDEX i = 0; i < 3; i++) EXPECT_NEAR(eqs.eqs_vRhs[3 + i], (&c.vOmega.x)[i], 1e-3f) << i;
  }
}

TEST(ManipulatorJointTest, ABareJointHoldsIdentityFramesAndAsksForNothing) {
  // Made neither by its template nor from a file: identity frames and all four caps 0, so even a grip far
  // from its target asks for no velocity and may push with no force.
  CJointHarness jh(6);
  CManipulatorJoint jo;
  QuatVect qvSrc, qvDst;
  jo.GetPlacements(qvSrc, qvDst);
  EXPECT_EQ(qvSrc, QuatVect::Identity());
  EXPECT_EQ(qvDst, QuatVect::Identity());
  jo.jo_pboSrc = jh.AddBody(0, {Quaternion4f::Identity(), {5, 5, 5}});
  jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
  jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f());
  jh.ExpectRows3(JHF_RHS, 0, {0, 0, 0});
  jh.ExpectRows3(JHF_LOW, 0, {0, 0, 0});
  jh.ExpectRows3(JHF_HIGH, 0, {0, 0, 0});
  EXPECT_EQ(jh.Build(jo), 3);
  jh.Check();
}

TEST(ManipulatorJointTest, TheTemplateGivesItsCapsToTheJoint) {
  phytRegisterMetadata();
  CManipulatorJointTemplate jt;
  EXPECT_EQ(jt.jt_fMaxLinVel, 10.0f);
  EXPECT_EQ(jt.jt_fMaxAngVel, 6.2831855f);
  EXPECT_EQ(jt.jt_fMaxForce, 3e38f);
  EXPECT_EQ(jt.jt_fMaxTorque, 3e38f);

  // With the defaults the bounds are as good as none: 100 x 3e38 overflows to infinity, the Y row still
  // stops upwards at 0.1 F.
  {
    CJoint *pjo = jt.CreateJoint();
    ASSERT_NE(pjo, nullptr);
    ASSERT_EQ(pjo->mdGetDataType(), CManipulatorJoint::mdGetStaticType());
    CJointHarness jh(6);
    pjo->jo_pboSrc = jh.AddBody(0);
    EXPECT_EQ(jh.Build(*pjo), 6);
    const CEquationSystem &eqs = jh.System();
    const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
    EXPECT_EQ(eqs.eqs_vLow[0], -fInf);
    EXPECT_EQ(eqs.eqs_vHigh[2], fInf);
    EXPECT_EQ(eqs.eqs_vLow[1], -3e38f);
    EXPECT_EQ(eqs.eqs_vHigh[1], 3e37f);
    EXPECT_EQ(eqs.eqs_vLow[4], -3e38f);
    EXPECT_EQ(eqs.eqs_vHigh[5], 3e38f);
    pjo->jo_pboSrc = nullptr;
    memDeleteObject(pjo);
  }

  jt.jt_fMaxLinVel = 1.5f;
  jt.jt_fMaxAngVel = 2.5f;
  jt.jt_fMaxForce = 3.5f;
  jt.jt_fMaxTorque = 4.5f;
  CJoint *pjo = jt.CreateJoint();
  const CManipulatorJoint &jo = *static_cast<CManipulatorJoint *>(pjo);
  EXPECT_EQ(jo.jo_fMaxLinVel, 1.5f);
  EXPECT_EQ(jo.jo_fMaxAngVel, 2.5f);
  EXPECT_EQ(jo.jo_fMaxForce, 3.5f);
  EXPECT_EQ(jo.jo_fMaxTorque, 4.5f);
  EXPECT_EQ(jo.jo_pboSrc, nullptr);
  EXPECT_EQ(jo.jo_qvPosInSrc, QuatVect::Identity());
  memDeleteObject(pjo);

  Box3f box;
  EXPECT_EQ(&jt.GetBox(box), &box);
  EXPECT_EQ(box, Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}));
}

TEST(ManipulatorJointTest, MechanismFilesFindTheMembersByTheirIDs) {
  phytRegisterMetadata();
  struct Case {
    CDataType *pdt;
    const char *strMember, *strID, *strLabel;
  };
  const Case aCases[] = {
      {CManipulatorJoint::mdGetStaticType(), "jo_qvPosInSrc", "1", ""},
      {CManipulatorJoint::mdGetStaticType(), "jo_qvPosInDst", "2", ""},
      {CManipulatorJoint::mdGetStaticType(), "jo_fMaxLinVel", "3", ""},
      {CManipulatorJoint::mdGetStaticType(), "jo_fMaxAngVel", "4", ""},
      {CManipulatorJoint::mdGetStaticType(), "jo_fMaxForce", "5", ""},
      {CManipulatorJoint::mdGetStaticType(), "jo_fMaxTorque", "6", ""},
      {CManipulatorJointTemplate::mdGetStaticType(), "jt_fMaxLinVel", "1", "Max linear vel"},
      {CManipulatorJointTemplate::mdGetStaticType(), "jt_fMaxAngVel", "2", "Max angular vel"},
      {CManipulatorJointTemplate::mdGetStaticType(), "jt_fMaxForce", "3", "Max force"},
      {CManipulatorJointTemplate::mdGetStaticType(), "jt_fMaxTorque", "4", "Max torque"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strMember);
    const CDataType_StructMember *psm = static_cast<CDataType_Struct *>(c.pdt)->FindMember(c.strMember);
    ASSERT_NE(psm, nullptr);
    EXPECT_STREQ(psm->sm_idID.ConstData(), c.strID);
    EXPECT_STREQ(psm->GetLabel(), c.strLabel);
  }
  EXPECT_EQ(CManipulatorJoint::mdGetStaticType()->dt_iFormat, 1);
  EXPECT_EQ(CManipulatorJointTemplate::mdGetStaticType()->dt_iFormat, 2);
  EXPECT_EQ(static_cast<CDataType_Struct *>(CManipulatorJointTemplate::mdGetStaticType())->dst_idDisplayName,
            IDENT("Manipulator joint"));
  // Mechanisms create both by class name.
  for (const char *strClass : {"CManipulatorJoint", "CManipulatorJointTemplate"}) {
    const CMetaPointer mp = mdtNewObject(CTypePtr(strClass));
    ASSERT_NE(mp.mp_pObject, nullptr) << strClass;
    EXPECT_EQ(mp.mp_pdtDataType, mdtFindTypeByName(strClass));
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

} // namespace
