// The limit and motor of one joint axis: the equations it adds about an angular and along a linear axis, and
// the flags its drive setters keep. Rows are checked through the joint harness.

#include "engine/physics/Joint.h"
#include "engine/physics/tests/JointHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr FLOAT U = PHY_UNBOUNDED;
constexpr FLOAT NONE = -3e38f; // no desired position
constexpr INDEX LIMIT_FIRST_ROW = 1;
constexpr INDEX BASE_BIT = 5;

enum DstKind { DST_NONE, DST_DYNAMIC, DST_HYBRID };

// One equation the limit is expected to add, in order.
struct ExpectedRow {
  INDEX iBit; // offset from the base bit
  FLOAT fRhs, fLow, fHigh;
  bool bCsp;
  FLOAT fCsp;
};

struct LimitCase {
  const char *strWhat;
  FLOAT fLo, fHi, fFmax, fVelocity, fDesired, fFriction, fStopCsp;
  FLOAT fAt; // angle or position
  DstKind eDst;
  std::vector<ExpectedRow> aRows;
};

// Runs a case through the harness: h = 0.01 and phy_fLimitSp = 0.2 (so an error e gives 20 e), rows from 1,
// a mask whose bits outside the limit's stay as they were.
void RunCase(const LimitCase &c, bool bAngular) {
  SCOPED_TRACE(c.strWhat);
  CJointHarness jh(6, 0.01f, LIMIT_FIRST_ROW);
  phy_fJointFriction = c.fFriction;
  CBody *pboDst = nullptr;
  if (c.eDst == DST_DYNAMIC) pboDst = jh.AddBody<CDynamicBody>(1);
  if (c.eDst == DST_HYBRID) pboDst = jh.AddBody<CHybridBody>(1);
  CJointLimit jol;
  jol.jol_fLoStop = c.fLo;
  jol.jol_fHiStop = c.fHi;
  jol.jol_fFmax = c.fFmax;
  jol.jol_fVelocity = c.fVelocity;
  jol.jol_fDesiredPosition = c.fDesired;
  jol.jol_fStopCsp = c.fStopCsp;
  // A unit axis off the coordinate axes, so that every Jacobian entry shows.
  const Vector3f vAxis{0.6f, 0.0f, 0.8f};
  const INDEX iColumn = bAngular ? 3 : 0;
  // The angular builder gives a 3-degree destination no entries; the linear one gives every destination.
  const bool bDstEntries = pboDst != nullptr && (!bAngular || c.eDst == DST_DYNAMIC);

  UWORD uwMask = 0xFFFF;
  // The angular builder owns three bits from the base, the linear one two.
  UWORD uwExpected = UWORD(0xFFFF & ~((bAngular ? 0x7u : 0x3u) << BASE_BIT));
  for (size_t i = 0; i < c.aRows.size(); i++) {
    const ExpectedRow &er = c.aRows[i];
    const INDEX iRow = LIMIT_FIRST_ROW + INDEX(i);
    jh.ExpectColumns3(JHF_JSRC, iRow, iColumn, vAxis);
    if (bDstEntries) jh.ExpectColumns3(JHF_JDST, iRow, iColumn, -vAxis);
    jh.Expect(JHF_RHS, iRow, 0, er.fRhs);
    jh.ExpectBounds(iRow, er.fLow, er.fHigh);
    if (er.bCsp) jh.Expect(JHF_CSP, iRow, 0, er.fCsp);
    uwExpected = UWORD(uwExpected | (1u << (BASE_BIT + er.iBit)));
  }
  const INDEX ct = jh.BuildBy([&](CEquationSystem &eqs) {
    INDEX iRow = eqs.eqs_iEquation;
    uwMask = 0xFFFF;
    if (bAngular) {
      jol.AddAngularEquations(eqs, vAxis, c.fAt, 0xDEADBEEF, pboDst, iRow, uwMask, BASE_BIT);
    } else {
      jol.AddLinearEquations(eqs, vAxis, c.fAt, 0xDEADBEEF, pboDst, iRow, uwMask, BASE_BIT);
    }
    return iRow - eqs.eqs_iEquation;
  });
  EXPECT_EQ(ct, INDEX(c.aRows.size()));
  EXPECT_EQ(uwMask, uwExpected);
  jh.Check();
}

// Angular bits: 0 friction, 1 stop, 2 motor.
TEST(JointLimitTest, AngularEquationsFollowTheStopsTheMotorAndTheFriction) {
  const FLOAT fTwoPi = 6.2831855f;
  const LimitCase aCases[] = {
      {"unbounded, no motor, no friction", -U, U, 0, 0, NONE, 0, 1e-5f, 1.0f, DST_DYNAMIC, {}},
      // a = 0.3 - 0.5 + 2 pi, range 0: 0.2 below the stop beats 6.08 above; equal stops push both ways.
      {"equal stops, angle below", 0.5f, 0.5f, 0, 0, NONE, 0, 1e-5f, 0.3f, DST_DYNAMIC,
       {{1, 4.0f, -U, U, true, 1e-5f}}},
      {"equal stops, angle above", 0.5f, 0.5f, 0, 0, NONE, 0, 1e-5f, 0.7f, DST_DYNAMIC,
       {{1, -4.0f, -U, U, true, 1e-5f}}},
      {"inside the stops", 0.0f, 1.0f, 0, 0, NONE, 0, 1e-5f, 0.5f, DST_DYNAMIC, {}},
      // 0.5 beyond the upper stop (the lower one is 2 pi - 1.5 away): pushed down by 20 * 0.5.
      {"outside above", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, 1.5f, DST_DYNAMIC, {{1, -10.0f, -U, 0, true, 2e-5f}}},
      // -0.25 wraps to 2 pi - 0.25: 0.25 below the lower stop, pushed up.
      {"outside below, wrapped", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, -0.25f, DST_DYNAMIC, {{1, 5.0f, 0, U, true, 2e-5f}}},
      {"outside below, one turn on", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, fTwoPi - 0.25f, DST_DYNAMIC,
       {{1, 5.0f, 0, U, true, 2e-5f}}},
      {"friction only", -U, U, 0, 0, NONE, 0.3f, 1e-5f, 0.5f, DST_DYNAMIC, {{0, 0.0f, -0.3f, 0.3f, false, 0}}},
      {"free motor", -U, U, 7.0f, 2.0f, NONE, 0, 1e-5f, 0.5f, DST_DYNAMIC, {{2, 2.0f, -7.0f, 7.0f, true, 0.01f}}},
      // 0.05 before the upper stop at 10 per second: slowed to 0.05 / 0.01.
      {"motor slowed before the upper stop", 0.0f, 1.0f, 7.0f, 10.0f, NONE, 0, 1e-5f, 0.95f, DST_DYNAMIC,
       {{2, 5.0f, -7.0f, 7.0f, true, 0.01f}}},
      {"motor slowed before the lower stop", 0.0f, 1.0f, 7.0f, -10.0f, NONE, 0, 1e-5f, 0.03f, DST_DYNAMIC,
       {{2, -3.0f, -7.0f, 7.0f, true, 0.01f}}},
      {"motor far from the stops", 0.0f, 1.0f, 7.0f, 10.0f, NONE, 0, 1e-5f, 0.5f, DST_DYNAMIC,
       {{2, 10.0f, -7.0f, 7.0f, true, 0.01f}}},
      // 0.1 short of the desired angle: 20 * 0.1, within the velocity of 10.
      {"desired position", -U, U, 7.0f, 10.0f, 0.5f, 0, 1e-5f, 0.4f, DST_DYNAMIC,
       {{2, 2.0f, -7.0f, 7.0f, true, 0.01f}}},
      {"desired position, speed-limited", -U, U, 7.0f, 1.0f, 0.5f, 0, 1e-5f, 0.4f, DST_DYNAMIC,
       {{2, 1.0f, -7.0f, 7.0f, true, 0.01f}}},
      {"desired position, negative velocity", -U, U, 7.0f, -1.0f, 0.3f, 0, 1e-5f, 0.4f, DST_DYNAMIC,
       {{2, -1.0f, -7.0f, 7.0f, true, 0.01f}}},
      // From 6.2 the short way to 0.1 is forward by 0.1 + 2 pi - 6.2 = 0.18319: 20 times that.
      {"desired position across zero", -U, U, 7.0f, 10.0f, 0.1f, 0, 1e-5f, 6.2f, DST_DYNAMIC,
       {{2, 3.66371f, -7.0f, 7.0f, true, 0.01f}}},
      {"desired position reached", -U, U, 7.0f, 10.0f, 0.40001f, 0, 1e-5f, 0.4f, DST_DYNAMIC, {}},
      {"stop against a 3-degree destination", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, 1.5f, DST_HYBRID,
       {{1, -10.0f, -U, 0, true, 2e-5f}}},
      {"stop against the world", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, 1.5f, DST_NONE, {{1, -10.0f, -U, 0, true, 2e-5f}}},
      {"friction, stop and motor", 0.0f, 1.0f, 7.0f, 10.0f, NONE, 0.3f, 2e-5f, 1.5f, DST_DYNAMIC,
       {{0, 0.0f, -0.3f, 0.3f, false, 0}, {1, -10.0f, -U, 0, true, 2e-5f}, {2, 10.0f, -7.0f, 7.0f, true, 0.01f}}},
  };
  for (const LimitCase &c : aCases) RunCase(c, true);
}

// Linear bits: 0 stop, 1 motor.
TEST(JointLimitTest, LinearEquationsFollowTheStopsAndTheMotor) {
  const LimitCase aCases[] = {
      {"unbounded, no motor", -U, U, 0, 0, NONE, 0.3f, 1e-5f, 0.5f, DST_DYNAMIC, {}},
      {"below the lower stop", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, -0.1f, DST_DYNAMIC, {{0, 2.0f, 0, U, true, 2e-5f}}},
      {"above the upper stop", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, 1.2f, DST_DYNAMIC, {{0, -4.0f, -U, 0, true, 2e-5f}}},
      // At a single allowed position the upper stop wins: it pushes one way only.
      {"at equal stops", 0.5f, 0.5f, 0, 0, NONE, 0, 2e-5f, 0.5f, DST_DYNAMIC, {{0, 0.0f, -U, 0, true, 2e-5f}}},
      {"stops given the wrong way round", 1.0f, 0.0f, 0, 0, NONE, 0, 2e-5f, 0.5f, DST_DYNAMIC, {}},
      {"inside the stops", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, 0.5f, DST_DYNAMIC, {}},
      {"free motor", -U, U, 7.0f, 2.0f, NONE, 0, 2e-5f, 0.5f, DST_DYNAMIC, {{1, 2.0f, -7.0f, 7.0f, true, 2e-5f}}},
      // Below the stop the motor drives back to it within one step: 0.1 / 0.01.
      {"motor below the lower stop", 0.0f, 1.0f, 7.0f, 2.0f, NONE, 0, 2e-5f, -0.1f, DST_DYNAMIC,
       {{0, 2.0f, 0, U, true, 2e-5f}, {1, 10.0f, -7.0f, 7.0f, true, 2e-5f}}},
      {"motor above the upper stop", 0.0f, 1.0f, 7.0f, 2.0f, NONE, 0, 2e-5f, 1.2f, DST_DYNAMIC,
       {{0, -4.0f, -U, 0, true, 2e-5f}, {1, -20.0f, -7.0f, 7.0f, true, 2e-5f}}},
      {"desired position", -U, U, 7.0f, 10.0f, 0.5f, 0, 2e-5f, 0.4f, DST_DYNAMIC,
       {{1, 2.0f, -7.0f, 7.0f, true, 2e-5f}}},
      {"desired position, speed-limited", -U, U, 7.0f, 1.0f, 0.5f, 0, 2e-5f, 0.4f, DST_DYNAMIC,
       {{1, 1.0f, -7.0f, 7.0f, true, 2e-5f}}},
      // A negative velocity limits the speed as a positive one does: towards the target, not away.
      {"desired position ahead, negative velocity", -U, U, 7.0f, -1.0f, 0.5f, 0, 2e-5f, 0.4f, DST_DYNAMIC,
       {{1, 1.0f, -7.0f, 7.0f, true, 2e-5f}}},
      {"desired position behind, negative velocity", -U, U, 7.0f, -1.0f, 0.3f, 0, 2e-5f, 0.4f, DST_DYNAMIC,
       {{1, -1.0f, -7.0f, 7.0f, true, 2e-5f}}},
      {"desired position nearly reached, negative velocity", -U, U, 7.0f, -1.0f, 0.41f, 0, 2e-5f, 0.4f,
       DST_DYNAMIC, {{1, 0.2f, -7.0f, 7.0f, true, 2e-5f}}},
      {"desired position reached", -U, U, 7.0f, 10.0f, 0.40001f, 0, 2e-5f, 0.4f, DST_DYNAMIC, {}},
      {"stop against a 3-degree destination", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, 1.2f, DST_HYBRID,
       {{0, -4.0f, -U, 0, true, 2e-5f}}},
      {"stop against the world", 0.0f, 1.0f, 0, 0, NONE, 0, 2e-5f, 1.2f, DST_NONE, {{0, -4.0f, -U, 0, true, 2e-5f}}},
  };
  for (const LimitCase &c : aCases) RunCase(c, false);
}

TEST(JointLimitTest, ConstructionGivesTheUnboundedDefaults) {
  const CJointLimit jol;
  EXPECT_TRUE(CJointHarness::SameBits(jol.jol_fLoStop, -3e38f));
  EXPECT_TRUE(CJointHarness::SameBits(jol.jol_fHiStop, 3e38f));
  EXPECT_TRUE(CJointHarness::SameBits(jol.jol_fDesiredPosition, -3e38f));
  ULONG ul;
  std::memcpy(&ul, &jol.jol_fDesiredPosition, sizeof(ul));
  EXPECT_EQ(ul, 0xFF61B1E6u);
  EXPECT_FLOAT_EQ(jol.jol_fStopCsp, 1e-5f);
  EXPECT_EQ(jol.jol_fBounce, 0.0f);
  EXPECT_EQ(jol.jol_fFmax, 0.0f);
  EXPECT_EQ(jol.jol_fVelocity, 0.0f);
  EXPECT_EQ(jol.jol_bSameAngPosition, TRUE);
  EXPECT_EQ(jol.jol_bAngVelocityUpdated, FALSE);
}

TEST(JointLimitTest, TheDriveSettersFlagSignificantChanges) {
  struct Step {
    const char *strWhat;
    bool bPosition; // SetDesiredPosition, else SetVelocity
    FLOAT f;
    BOOL bSame, bUpdated;
  };
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  // One limit through the steps in order; each row is the state after its step.
  const Step aSteps[] = {
      {"first position (from none)", true, 0.5f, FALSE, TRUE},
      {"within a degree", true, 0.51f, TRUE, FALSE},
      {"a significant velocity", false, 0.02f, TRUE, TRUE},
      {"a small velocity", false, 0.01f, TRUE, FALSE},
      {"a significant negative velocity", false, -0.02f, TRUE, TRUE},
      {"more than a degree on", true, 0.53f, FALSE, TRUE},
      {"the same again", true, 0.53f, TRUE, FALSE},
      {"not a number", true, fNaN, FALSE, TRUE},
      {"a number after not a number", true, 0.53f, FALSE, TRUE},
  };
  CJointLimit jol;
  for (const Step &s : aSteps) {
    SCOPED_TRACE(s.strWhat);
    if (s.bPosition) {
      jol.SetDesiredPosition(s.f);
    } else {
      jol.SetVelocity(s.f);
      EXPECT_EQ(jol.jol_fVelocity, s.f);
    }
    EXPECT_EQ(jol.IsSamePosition(), s.bSame);
    EXPECT_EQ(jol.jol_bAngVelocityUpdated, s.bUpdated);
  }
  jol.SetFmax(12.0f);
  EXPECT_EQ(jol.jol_fFmax, 12.0f);
}

} // namespace
