// Manipulators, motion joints and contacts arrive in mechanism data, whose members may hold anything: zeros,
// huge values, numbers that are not numbers, counts far out of range, bodies outside the system. Building
// their rows must neither crash nor write outside the rows the joint reports through GetMaxEquations.

#include "core/meta/TypeTable.h"
#include "engine/physics/AngularMotionJoint.h"
#include "engine/physics/ContactJoint.h"
#include "engine/physics/LinearMotionJoint.h"
#include "engine/physics/ManipulatorJoint.h"
#include "engine/physics/tests/JointHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>

namespace {

// The joint starts at row 1 of 8, which leaves row 0 in front of it to show stray writes and seven
// rows, 1 to 7, for the joint itself.
constexpr INDEX BAD_FIRST_ROW = 1;
constexpr INDEX ROWS = 8;

TEST(MotorAndContactBadMembersTest, HostileMembersStayWithinTheReportedRows) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const FLOAT fMax = std::numeric_limits<FLOAT>::max();
  // Eight values, six counts and three solver indices give 144 builds for each kind of joint. Only
  // the linear motion joint uses the count; for the others the six counts are repeats.
  const FLOAT afValues[] = {0.0f, 1e30f, -1e30f, fMax, -fMax, fInf, -fInf, fNaN};
  const INDEX aiCounts[] = {0, 3, -1, 1000000, INT_MIN, INT_MAX};

  struct Kind {
    const char *strName;
    std::function<CJoint *(FLOAT, INDEX)> pfJoint; // a joint whose own members hold the value
  };
  const Kind aKinds[] = {
      {"manipulator",
       [](FLOAT f, INDEX) {
         CManipulatorJoint *pjo = memNew<CManipulatorJoint>();
         // With f = 0 the first frame is the identity, but the second has an all-zero quaternion,
         // so even the mildest value brings a rotation that cannot be normalised.
         pjo->SetPlacements({{f, 0, f, 1}, {f, -f, 0}}, {{0, f, 0, f}, {0, f, f}});
         pjo->jo_fMaxLinVel = f;
         pjo->jo_fMaxAngVel = f;
         pjo->jo_fMaxForce = f;
         pjo->jo_fMaxTorque = f;
         return pjo;
       }},
      {"linear motion",
       [](FLOAT f, INDEX i) {
         CLinearMotionJoint *pjo = memNew<CLinearMotionJoint>();
         pjo->jo_vOffset = {f, f, f};
         pjo->jo_vDirectionAxis = {f, 0, -f};
         pjo->jo_vSideAxis = {0, f, 0};
         pjo->jo_vUpAxis = {f, f, f};
         pjo->jo_fBreakForce = f;
         pjo->jo_fAccelForce = f;
         pjo->jo_fVelocity = f;
         pjo->jo_im = i;
         return pjo;
       }},
      {"angular motion",
       [](FLOAT f, INDEX) {
         CAngularMotionJoint *pjo = memNew<CAngularMotionJoint>();
         pjo->jo_fAngVelocity = f;
         pjo->jo_fTorque = f;
         pjo->jo_vRotAxis = {f, 0, f};
         return pjo;
       }},
      {"contact",
       [](FLOAT f, INDEX) {
         CContactJoint *pjo = memNew<CContactJoint>();
         pjo->jo_vPosition = {f, f, f};
         pjo->jo_vNormal = {f, -f, 0};
         pjo->jo_fDepth = f;
         pjo->jo_vInSrc = {f, 0, f};
         pjo->jo_vInDst = {0, f, -f};
         pjo->jo_bUseRollingFriction = TRUE;
         return pjo;
       }},
  };
  for (const Kind &k : aKinds) {
    for (FLOAT f : afValues) {
      for (INDEX iCount : aiCounts) {
        // Index 0 is usable, while -7 and INT_MAX lie outside the system: a joint has to check the
        // index before reading the body's entries with it.
        for (INDEX iSolverIndex : {INDEX(0), INDEX(-7), INDEX(INT_MAX)}) {
          SCOPED_TRACE(testing::Message() << k.strName << " " << f << " " << iCount << " " << iSolverIndex);
          CJointHarness jh(ROWS, 0.01f, BAD_FIRST_ROW);
          CJoint *pjo = k.pfJoint(f, iCount);
          pjo->jo_pboSrc = jh.AddBody(iSolverIndex, {{f, f, 0, 1}, {f, 0, -f}}, {f, f, f}, {-f, 0, f});
          pjo->jo_pboDst = jh.AddBody(1, {{0, 0, 0, 0}, {0, f, 0}}, {0, -f, 0}, {f, 0, 0});
          pjo->jo_pboSrc->bo_fFrictionMultiplier = f;
          pjo->jo_pboSrc->bo_fBounceMultiplier = f;
          pjo->jo_pboSrc->as_ulFlags |= ASF_RANDOMFRICTION;
          pjo->jo_pboDst->as_ulFlags |= ASF_RANDOMFRICTION;
          // Read before Build, as a solver must to size its rows, and limited to the seven rows
          // available here.
          const INDEX ctMax = pjo->GetMaxEquations();
          EXPECT_GE(ctMax, 0);
          EXPECT_LE(ctMax, ROWS - BAD_FIRST_ROW);
          const INDEX ct = jh.Build(*pjo);
          EXPECT_GE(ct, 0);
          EXPECT_LE(ct, ctMax);
          // The range is taken from the returned count, not from the maximum, so a joint that
          // writes three rows and reports two fails.
          jhExpectRowsOutsideUntouched(jh.System(), BAD_FIRST_ROW, BAD_FIRST_ROW + ct, ROWS);
          // Neither call has a result to check: getting through them with the same values, while
          // the bodies are still attached, is the test.
          pjo->WakeIfDriven();
          pjo->RenderDebug();
          pjo->jo_pboSrc = pjo->jo_pboDst = nullptr;
          memDeleteObject(pjo);
        }
      }
    }
  }
}

TEST(MotorAndContactBadMembersTest, ASystemTooSmallForTheRowsGetsNone) {
  // A solver that sized its rows wrongly (or started a joint too late) gets nothing written past its end.
  phytRegisterMetadata();
  CManipulatorJoint joManipulator;
  CLinearMotionJoint joLinear;
  CAngularMotionJoint joAngular;
  CContactJoint joContact;
  joLinear.jo_im = 3;
  joManipulator.jo_fMaxTorque = 1.0f;
  joContact.jo_bUseRollingFriction = TRUE;
  for (CJoint *pjo : {static_cast<CJoint *>(&joManipulator), static_cast<CJoint *>(&joLinear),
                      static_cast<CJoint *>(&joAngular), static_cast<CJoint *>(&joContact)}) {
    SCOPED_TRACE(pjo->mdGetDataType()->GetName().ConstData());
    // The system has as many rows as the joint's maximum, but the joint starts at row 1 and so is
    // one short: the linear joint would need rows 1 to 3 and the last is 2. Build must return 0
    // rather than write the rows that would fit.
    CJointHarness jh(pjo->GetMaxEquations(), 0.01f, 1);
    pjo->jo_pboSrc = jh.AddBody(0);
    EXPECT_EQ(jh.Build(*pjo), 0);
    jh.Check();
    // The joint outlives this pass's harness, so it lets go of the body that the harness made.
    pjo->jo_pboSrc = nullptr;
  }
}

} // namespace
