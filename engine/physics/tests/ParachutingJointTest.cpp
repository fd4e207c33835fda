// The parachute: its one braking row along the frame's Y axis, bounded by the coefficient times the square of
// the body's whole speed, the body it needs, and its template.

#include "core/base/CodeGuard.h"
#include "core/base/Rotation.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/ParachutingJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

namespace {

TEST(ParachutingJointTest, OneRowBrakesAlongTheFramesYOneWayByTheSquareOfTheSpeed) {
  struct Case {
    const char *strWhat;
    Quaternion4f qBody, qFrame;
    Vector3f vVelocity;
    Vector3f vDirection; // the frame's Y in the world
    FLOAT fHigh;
  };
  const Case aCases[] = {
      {"at rest: no braking", Quaternion4f::Identity(), Quaternion4f::Identity(), {0, 0, 0}, {0, 1, 0}, 0.0f},
      // 2 * 3^2.
      {"falling", Quaternion4f::Identity(), Quaternion4f::Identity(), {0, -3, 0}, {0, 1, 0}, 18.0f},
      // The speed counts the whole velocity, 5, although only 4 of it lies along the braking direction.
      {"moving sideways as well", Quaternion4f::Identity(), Quaternion4f::Identity(), {3, -4, 0}, {0, 1, 0}, 50.0f},
      // The body turned a quarter about Z takes the frame's Y to -X; the frame's own quarter about X first
      // takes Y to Z.
      {"a turned body", Turn(90, 0, 0, 1), Quaternion4f::Identity(), {0, 0, 1}, {-1, 0, 0}, 2.0f},
      {"a turned body and frame", Turn(90, 0, 0, 1), Turn(90, 1, 0, 0), {0, 0, 1}, {0, 0, 1},
       2.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(4, 0.01f, 2);
    CParachutingJoint jo;
    jo.jo_fParachuteCoefficient = 2.0f;
    // The body's entries at solver index 1, with an angular velocity that plays no part.
    jh.AddBody(0, QuatVect::Identity(), {9, 9, 9}, {9, 9, 9});
    jo.jo_pboSrc = jh.AddBody(1, {c.qBody, {4, 5, 6}}, c.vVelocity, {7, 8, 9});
    jo.jo_pboDst = jh.AddBody(2);
    jo.SetPlacements({c.qFrame, {1, 1, 1}}, {Quaternion4f::Identity(), {3, 3, 3}});
    jh.ExpectColumns3(JHF_JSRC, 2, 0, c.vDirection);
    jh.ExpectBounds(2, 0.0f, c.fHigh);
    jh.Expect(JHF_RHS, 2, 0, 0.0f);
    jh.Expect(JHF_CSP, 2, 0, 0.0f);
    EXPECT_EQ(jh.Build(jo), 1);
    jh.Check();
    jo.jo_pboDst = nullptr;
  }
}

TEST(ParachutingJointTest, AShortFrameAxisIsStretchedAndAZeroOneStaysZero) {
  struct Case {
    const char *strWhat;
    Quaternion4f qFrame;
    Vector3f vDirection;
  };
  // Quaternions from damaged data: R(q)'s Y column is (2 (xy - zw), 1 - 2 (xx + zz), 2 (yz + xw)).
  const Case aCases[] = {
      {"(0.5, 0, 0, 0.5): (0, 0.5, 0.5) stretched to unit length", {0.5f, 0, 0, 0.5f}, {0, 0.70710678f, 0.70710678f}},
      {"(0.5, 0, 0.5, 0): a zero axis stays zero", {0.5f, 0, 0.5f, 0}, {0, 0, 0}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(2);
    CParachutingJoint jo;
    jo.jo_fParachuteCoefficient = 1.0f;
    jo.jo_pboSrc = jh.AddBody(0, QuatVect::Identity(), {0, 1, 0});
    jo.SetPlacements({c.qFrame, {0, 0, 0}}, QuatVect::Identity());
    jh.ExpectColumns3(JHF_JSRC, 0, 0, c.vDirection);
    jh.ExpectBounds(0, 0.0f, 1.0f);
    jh.Expect(JHF_RHS, 0, 0, 0.0f);
    jh.Expect(JHF_CSP, 0, 0, 0.0f);
    EXPECT_EQ(jh.Build(jo), 1);
    jh.Check();
  }
}

TEST(ParachutingJointTest, WithoutASourceBodyOrItsVelocityItBrakesByNothingItCannotSee) {
  static int s_ctGuards;
  s_ctGuards = 0;
  dbgRearmCodeGuards();
  const FCodeGuardHook pfOld = dbgSetCodeGuardHook([](const char *, int) { s_ctGuards++; });
  {
    CJointHarness jh(2);
    CParachutingJoint jo;
    jo.jo_fParachuteCoefficient = 1.0f;
    EXPECT_EQ(jh.Build(jo), 0);
    jo.jo_pboDst = jh.AddBody(0);
    EXPECT_EQ(jh.Build(jo), 0);
    jh.Check();
    jo.jo_pboDst = nullptr;
  }
  {
    // A solver index beyond the velocities the system holds: the body counts as at rest, with a report.
    CJointHarness jh(2, 0.01f, 0, 2);
    CParachutingJoint jo;
    jo.jo_fParachuteCoefficient = 1.0f;
    jo.jo_pboSrc = jh.AddBody(7);
    jh.ExpectColumns3(JHF_JSRC, 0, 0, {0, 1, 0});
    jh.ExpectBounds(0, 0.0f, 0.0f);
    jh.Expect(JHF_RHS, 0, 0, 0.0f);
    jh.Expect(JHF_CSP, 0, 0, 0.0f);
    EXPECT_EQ(jh.Build(jo), 1);
    jh.Check();
  }
  EXPECT_GE(s_ctGuards, 1);
  dbgSetCodeGuardHook(pfOld);
}

TEST(ParachutingJointTest, TheTemplateGivesItsCoefficient) {
  phytRegisterMetadata();
  CParachutingJointTemplate jt;
  EXPECT_EQ(jt.jt_fParachuteCoefficient, 13.3f);
  CJoint *pjo = jt.CreateJoint();
  ASSERT_NE(pjo, nullptr);
  ASSERT_EQ(pjo->mdGetDataType(), CParachutingJoint::mdGetStaticType());
  EXPECT_EQ(static_cast<CParachutingJoint *>(pjo)->jo_fParachuteCoefficient, 13.3f);
  EXPECT_EQ(pjo->GetMaxEquations(), 1);
  EXPECT_EQ(pjo->GetFixedEquations(), 1);
  memDeleteObject(pjo);
  jt.jt_fParachuteCoefficient = 2.5f;
  pjo = jt.CreateJoint();
  EXPECT_EQ(static_cast<CParachutingJoint *>(pjo)->jo_fParachuteCoefficient, 2.5f);
  memDeleteObject(pjo);

  CDataType_Struct *pdts = static_cast<CDataType_Struct *>(CParachutingJointTemplate::mdGetStaticType());
  EXPECT_EQ(pdts->dst_idDisplayName, IDENT("Parachuting joint"));
  // The shared box of the base.
  Box3f box;
  jt.GetBox(box);
  EXPECT_EQ(box, Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}));

  // Made by class name, the joint has no coefficient until it is given one.
  const CMetaPointer mp = mdtNewObject(CTypePtr("CParachutingJoint"));
  ASSERT_TRUE(mp.IsValid());
  const CParachutingJoint &jo = *static_cast<const CParachutingJoint *>(mp.mp_pObject);
  EXPECT_EQ(jo.jo_fParachuteCoefficient, 0.0f);
  EXPECT_EQ(jo.jo_qvPosInSrc, QuatVect::Identity());
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

} // namespace
