// The ball and the fixed joint: the anchor rows, the fixed joint's orientation rows, their solutions and
// their templates.

#include "core/meta/TypeTable.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the equations that a ball joint and a fixed joint hand to the solver. A typical test
// makes a CJointHarness with a number of rows, takes bodies from it by solver index, gives the
// joint its two frames, states the blocks and rows it expects, then calls Build and lastly Check.
// Build returns the number of rows, and jo_uwActiveEquation shows which equations they are. The
// last two tests need no harness: one moves solutions between a joint and a packed vector, the
// other creates joints from templates.
TEST(BallJointTest, WithoutBodiesNeitherKindBuilds) {
  CBallJoint joBall;
  CFixedJoint joFixed;
  for (CJoint *pjo : {static_cast<CJoint *>(&joBall), static_cast<CJoint *>(&joFixed)}) {
    CJointHarness jh(6);
    EXPECT_EQ(jh.Build(*pjo), 0);
    jh.Check();
  }
  EXPECT_EQ(joBall.jo_uwActiveEquation, 0);
  EXPECT_EQ(joFixed.jo_uwActiveEquation, 0);
  EXPECT_EQ(joBall.GetMaxEquations(), 3);
  EXPECT_EQ(joBall.GetFixedEquations(), 3);
  EXPECT_EQ(joFixed.GetMaxEquations(), 6);
  EXPECT_EQ(joFixed.GetFixedEquations(), 6);
}

TEST(BallJointTest, AnAnchorAboveTheOtherIsPulledDownByTheErrorFactor) {
  // The destination's anchor 0.1 above the source's, step 0.01, phy_fGlobalSp 0.2: 0.1 * 0.2 / 0.01 on Y.
  CJointHarness jh(5, 0.01f, 2);
  phy_fBallCsp = 0.25f;
  CBallJoint jo;
  // The source is turned 90 degrees about Y: its anchor (1, 0, 0) lies at (0, 0, -1) from its origin.
  jo.jo_pboSrc = jh.AddBody(0, {Turn(90, 0, 1, 0), {0, 1, 1}});
  jo.jo_pboDst = jh.AddBody(3, {Quaternion4f::Identity(), {0, 1, 0}});
  // In the world the source's anchor is (0, 1, 1) + (0, 0, -1) = (0, 1, 0) and the destination's
  // (0, 1, 0) + (0, 0.1, 0) = (0, 1.1, 0). Destination less source is the 0.1 on Y that the right
  // side corrects.
  jo.SetPlacements({Quaternion4f::Identity(), {1, 0, 0}}, {Quaternion4f::Identity(), {0, 0.1f, 0}});
  jh.ExpectBlock33(JHF_JSRC, 2, 0, Matrix33f::Identity());
  // -[a0]x for a0 = (0, 0, -1); [a1]x for a1 = (0, 0.1, 0).
  jh.ExpectBlock33(JHF_JSRC, 2, 3, {0, -1, 0, 1, 0, 0, 0, 0, 0});
  // The sign is opposite to the source's block, so a velocity shared by both bodies cancels and
  // the rows see just the relative motion of the anchors.
  jh.ExpectBlock33(JHF_JDST, 2, 0, Matrix33f::Identity() * -1.0f);
  jh.ExpectBlock33(JHF_JDST, 2, 3, {0, 0, 0.1f, 0, 0, 0, -0.1f, 0, 0});
  jh.ExpectRows3(JHF_RHS, 2, {0, 2.0f, 0});
  jh.ExpectRows3(JHF_CSP, 2, {0.25f, 0.25f, 0.25f});
  EXPECT_EQ(jh.Build(jo), 3);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x7);
  jh.Check();
}

TEST(BallJointTest, AgainstTheWorldOnlyTheSourceIsWritten) {
  CJointHarness jh(3);
  CBallJoint jo;
  jo.jo_pboSrc = jh.AddBody(0, {Quaternion4f::Identity(), {1, 2, 3}});
  // With no destination body its frame is a placement in the world, here (1, 2, 3), where the
  // source already stands. The error and the lever arm are both zero.
  jo.SetPlacements(QuatVect::Identity(), {Quaternion4f::Identity(), {1, 2, 3}});
  jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
  jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f());
  jh.ExpectRows3(JHF_RHS, 0, {0, 0, 0});
  jh.ExpectRows3(JHF_CSP, 0, {0, 0, 0});
  EXPECT_EQ(jh.Build(jo), 3);
  jh.Check();
}

TEST(BallJointTest, ABodyOutsideTheSystemCountsFromTheOrigin) {
  CJointHarness jh(3);
  CBallJoint jo;
  // Solver index -1: the identity placement, so the anchor is where the joint frame puts it.
  jo.jo_pboSrc = jh.AddBody(-1, {Quaternion4f::Identity(), {5, 5, 5}});
  jo.SetPlacements({Quaternion4f::Identity(), {0, 0.5f, 0}}, QuatVect::Identity());
  EXPECT_EQ(jh.Build(jo), 3);
  // -0.5 * 0.2 / 0.01 = -10. Had the body's own (5, 5, 5) counted, the anchor would be at 5.5 on Y
  // and the value -110.
  EXPECT_NEAR(jh.System().eqs_vRhs[1], -10.0f, 1e-4f);
}

TEST(BallJointTest, AFixedJointLocksTheTurnBetweenItsFrames) {
  struct Case {
    const char *strWhat;
    FLOAT fDegrees; // the destination frame's turn about the source frame's Z axis
    FLOAT fCorrection; // 2 k sin(a / 2) along that axis, the short way round
  };
  const FLOAT k = 20.0f;
  const Case aCases[] = {
      {"equal frames", 0.0f, 0.0f},
      {"60 degrees", 60.0f, 2.0f * k * 0.5f},
      {"-90 degrees", -90.0f, -2.0f * k * FLOAT(std::sin(3.14159265 / 4.0))},
      // 270 degrees one way is 90 the other: the error quaternion's w is negative and is turned round.
      {"270 degrees", 270.0f, -2.0f * k * FLOAT(std::sin(3.14159265 / 4.0))},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(6);
    CFixedJoint jo;
    // The source frame is the source body turned 90 degrees about X, so the frame's Z axis is -Y in the world.
    const Quaternion4f qFrame = Turn(90, 1, 0, 0);
    jo.jo_pboSrc = jh.AddBody(0);
    jo.jo_pboDst = jh.AddBody(1);
    // The extra turn is multiplied on the right, so it runs about the frame's own Z axis and not
    // the world's.
    jo.SetPlacements({qFrame, {0, 0, 0}}, {qFrame * Turn(c.fDegrees, 0, 0, 1), {0, 0, 0}});
    jh.ExpectBlock33(JHF_JSRC, 0, 0, Matrix33f::Identity());
    jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f());
    jh.ExpectBlock33(JHF_JDST, 0, 0, Matrix33f::Identity() * -1.0f);
    jh.ExpectBlock33(JHF_JDST, 0, 3, Matrix33f());
    jh.ExpectRows3(JHF_RHS, 0, {0, 0, 0});
    jh.ExpectBlock33(JHF_JSRC, 3, 3, Matrix33f::Identity());
    jh.ExpectBlock33(JHF_JDST, 3, 3, Matrix33f::Identity() * -1.0f);
    // For 60 degrees the rows are (0, -20, 0), for -90 and 270 degrees both (0, 28.28, 0).
    jh.ExpectRows3(JHF_RHS, 3, Vector3f{0, -1, 0} * c.fCorrection);
    EXPECT_EQ(jh.Build(jo), 6);
    EXPECT_EQ(jo.jo_uwActiveEquation, 0x3F);
    jh.Check(2e-4f);
  }
}

TEST(BallJointTest, ADegenerateErrorRotationCountsAsNoTurn) {
  CJointHarness jh(6);
  CFixedJoint jo;
  jo.jo_pboSrc = jh.AddBody(0);
  // The destination's quaternion is all zeros, and so is its product with the source's. The three
  // orientation rows must then hold exactly 0, and no NaN from dividing by a zero length.
  jo.SetPlacements(QuatVect::Identity(), {{0, 0, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(jh.Build(jo), 6);
  for (INDEX i = 3; i < 6; i++) EXPECT_EQ(jh.System().eqs_vRhs[i], 0.0f) << i;
}

TEST(BallJointTest, NonFinitePlacementsBuildRowsWithoutTrouble) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  CBallJoint joBall;
  CFixedJoint joFixed;
  for (CJoint *pjo : {static_cast<CJoint *>(&joBall), static_cast<CJoint *>(&joFixed)}) {
    CJointHarness jh(6);
    pjo->jo_pboSrc = jh.AddBody(0, {{fNaN, 0, 0, fInf}, {fInf, 0, -fInf}});
    pjo->jo_pboDst = jh.AddBody(1, {{0, 0, 0, 0}, {0, fNaN, 0}});
    pjo->SetPlacements({{fInf, fInf, 0, 0}, {fNaN, 0, 0}}, QuatVect::Identity());
    // Just the row count is compared: a NaN equals nothing, itself included, so the values have no
    // expectation to meet.
    EXPECT_EQ(jh.Build(*pjo), pjo->GetMaxEquations());
    // The joints outlive jh, so they must not keep pointers to bodies taken from it.
    pjo->jo_pboSrc = pjo->jo_pboDst = nullptr;
  }
}

TEST(BallJointTest, ReadingASolutionTakesTheSetBitsAndClearsAll) {
  CFixedJoint jo;
  for (INDEX i = 0; i < 6; i++) jo.jo_afSolution[i] = 50.0f;
  // Solutions are packed: reading from index 2, element 2 goes to the lowest set bit, equation 1,
  // and element 3 to the next, equation 4. The 50s in the other four must turn to 0.
  jo.jo_uwActiveEquation = (1 << 1) | (1 << 4);
  VectorXf vSolution(4);
  vSolution[2] = 7.0f;
  vSolution[3] = 8.0f;
  jo.ReadSolution(vSolution, 2);
  const FLOAT afExpected[6] = {0, 7.0f, 0, 0, 8.0f, 0};
  for (INDEX i = 0; i < 6; i++) EXPECT_EQ(jo.jo_afSolution[i], afExpected[i]) << i;
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);

  CBallJoint joBall;
  joBall.jo_afSolution[0] = 1.0f;
  joBall.jo_afSolution[2] = 3.0f;
  // Bits 0 and 2 are set, so 1 and 3 are written side by side and the unset equation 1 leaves no
  // gap.
  joBall.jo_uwActiveEquation = 0x5;
  VectorXf vOut(3);
  joBall.WriteSolution(vOut, 0);
  EXPECT_EQ(vOut[0], 1.0f);
  EXPECT_EQ(vOut[1], 3.0f);
  EXPECT_EQ(vOut[2], 0.0f);
}

TEST(BallJointTest, TheTemplatesCreateBareJoints) {
  phytRegisterMetadata();
  CBallJointTemplate jtBall;
  CFixedJointTemplate jtFixed;
  struct Case {
    CJointTemplate *pjt;
    CDataType *pdtJoint;
    const char *strDisplayName;
    Box3f box;
  };
  const Case aCases[] = {
      {&jtBall, CBallJoint::mdGetStaticType(), "Ball joint",
       Box3f::FromCorners({-0.0125f, -0.0125f, -0.0125f}, {0.0125f, 0.0125f, 0.0125f})},
      {&jtFixed, CFixedJoint::mdGetStaticType(), "Fixed joint",
       Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f})},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strDisplayName);
    CJoint *pjo = c.pjt->CreateJoint();
    ASSERT_NE(pjo, nullptr);
    EXPECT_EQ(pjo->mdGetDataType(), c.pdtJoint);
    EXPECT_EQ(pjo->jo_pboSrc, nullptr);
    QuatVect qvSrc, qvDst;
    pjo->GetPlacements(qvSrc, qvDst);
    EXPECT_EQ(qvSrc, QuatVect::Identity());
    memDeleteObject(pjo);
    EXPECT_EQ(static_cast<CDataType_Struct *>(c.pjt->mdGetDataType())->dst_idDisplayName,
              IDENT(c.strDisplayName));
    Box3f box;
    EXPECT_EQ(&c.pjt->GetBox(box), &box);
    EXPECT_EQ(box, c.box);
  }
}

} // namespace
