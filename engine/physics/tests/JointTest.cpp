// The joint base: the two body lists a joint is linked into, detaching, waking its bodies, and the
// warm-start exchange of solutions with sparse bits.

#include "core/base/CodeGuard.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/Body.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsDomain.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestSupport.h"
#include "engine/world/Simulation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises the joint base on two dynamic bodies made afresh for each test. A joint sits in up to
// two singly linked lists, one per body, and carries a separate next link for its source and its
// destination, so walking a list means picking the right link at each step. The tests set the
// pointers by hand: NewJoint fills in the bodies, MakeList threads the lists, and ListOf reads
// them back after the call under test. Later tests leave the lists and cover the packing of
// solution values by active bits, and waking by a drive.
class JointTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    dbgRearmCodeGuards();
    jt_pboA = memNew<CDynamicBody>();
    jt_pboB = memNew<CDynamicBody>();
  }
  // Joints go before the bodies, because a joint that a test left attached still points at them.
  void TearDown() override {
    for (CJoint *pjo : jt_apjo) memDeleteObject(pjo);
    memDeleteObject(jt_pboA);
    memDeleteObject(jt_pboB);
    PhysicsWorldFixture::TearDown();
  }
  // Sets only the joint's own pointers; the bodies do not know of it until MakeList runs. Both
  // flags are set so that a test can tell that unlinking clears JOF_ENABLED and keeps JOF_CLOSED.
  // The fixture deletes the joint, so tests must not.
  CJoint *NewJoint(CBody *pboSrc, CBody *pboDst) {
    CJoint *pjo = memNew<CBallJoint>();
    pjo->jo_pboSrc = pboSrc;
    pjo->jo_pboDst = pboDst;
    pjo->jo_ulFlags = JOF_ENABLED | JOF_CLOSED;
    jt_apjo.push_back(pjo);
    return pjo;
  }
  // Links the joints into a body's list in the order given, each through its link for that body.
  static void MakeList(CBody *pbo, const std::vector<CJoint *> &apjo) {
    pbo->bo_pjoFirst = apjo.empty() ? nullptr : apjo[0];
    for (size_t i = 0; i < apjo.size(); i++) {
      CJoint *pjoNext = i + 1 < apjo.size() ? apjo[i + 1] : nullptr;
      // A joint that does not have the body as its source is taken to have it as its destination,
      // so pass only joints attached to this body.
      if (apjo[i]->jo_pboSrc == pbo) {
        apjo[i]->jo_pjoNextInSrc = pjoNext;
      } else {
        apjo[i]->jo_pjoNextInDst = pjoNext;
      }
    }
  }
  // Stops after ten joints, so a list that was wrongly closed into a ring fails the comparison
  // instead of hanging the test.
  static std::vector<CJoint *> ListOf(const CBody *pbo) {
    std::vector<CJoint *> apjo;
    for (CJoint *pjo = pbo->bo_pjoFirst; pjo != nullptr && apjo.size() < 10; pjo = pjo->GetNextJointOf(pbo))
      apjo.push_back(pjo);
    return apjo;
  }

  CBody *jt_pboA = nullptr;
  CBody *jt_pboB = nullptr;
  // Owns the joints of the running test, whether or not they are linked into a list.
  std::vector<CJoint *> jt_apjo;
};

TEST_F(JointTest, ConstructionClearsEverythingButTheBreakForce) {
  CBallJoint jo;
  EXPECT_EQ(jo.jo_penOwner, nullptr);
  EXPECT_EQ(jo.jo_ulFlags, 0u);
  EXPECT_EQ(jo.jo_pboSrc, nullptr);
  EXPECT_EQ(jo.jo_pjoNextInSrc, nullptr);
  EXPECT_EQ(jo.jo_pboDst, nullptr);
  EXPECT_EQ(jo.jo_pjoNextInDst, nullptr);
  // A break force of -1 is the one default here that is not zero or null.
  EXPECT_EQ(jo.jo_fBreakForce, -1.0f);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);
}

// Unlinking the middle joint is the telling case. In A's list the first joint's source link must
// take over the middle one's destination link; in B's list the first joint's destination link must
// take over the middle one's source link.
TEST_F(JointTest, UnlinkingKeepsBothListsConsistent) {
  // Three joints between A and B; the middle one has its source in B and its destination in A, so each list
  // continues through a different link at each joint.
  struct Case {
    const char *strWhat;
    INDEX iUnlinked;
  };
  const Case aCases[] = {{"first", 0}, {"middle", 1}, {"last", 2}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJoint *apjo[3] = {NewJoint(jt_pboA, jt_pboB), NewJoint(jt_pboB, jt_pboA), NewJoint(jt_pboA, jt_pboB)};
    MakeList(jt_pboA, {apjo[0], apjo[1], apjo[2]});
    MakeList(jt_pboB, {apjo[0], apjo[1], apjo[2]});
    CJoint *pjo = apjo[c.iUnlinked];
    pjo->Unlink();
    // The survivors must keep their order, so the expected list is built by skipping the unlinked
    // index.
    std::vector<CJoint *> apjoLeft;
    for (INDEX i = 0; i < 3; i++) {
      if (i != c.iUnlinked) apjoLeft.push_back(apjo[i]);
    }
    EXPECT_EQ(ListOf(jt_pboA), apjoLeft);
    EXPECT_EQ(ListOf(jt_pboB), apjoLeft);
    EXPECT_EQ(pjo->jo_pboSrc, nullptr);
    EXPECT_EQ(pjo->jo_pboDst, nullptr);
    EXPECT_EQ(pjo->jo_pjoNextInSrc, nullptr);
    EXPECT_EQ(pjo->jo_pjoNextInDst, nullptr);
    EXPECT_EQ(pjo->jo_ulFlags, ULONG(JOF_CLOSED));
    // Empty the lists for the next case.
    for (CJoint *pjoLeft : apjoLeft) pjoLeft->Unlink();
    EXPECT_EQ(jt_pboA->bo_pjoFirst, nullptr);
    EXPECT_EQ(jt_pboB->bo_pjoFirst, nullptr);
  }
}

// The joint names A as its source, but A's list holds only another joint. Unlinking must cope with
// not finding itself there and still take itself out of B's list.
TEST_F(JointTest, AJointMissingFromAListLeavesThatListAlone) {
  CJoint *pjoListed = NewJoint(jt_pboA, nullptr);
  CJoint *pjoMissing = NewJoint(jt_pboA, jt_pboB);
  MakeList(jt_pboA, {pjoListed});
  MakeList(jt_pboB, {pjoMissing});
  pjoMissing->Unlink();
  EXPECT_EQ(ListOf(jt_pboA), std::vector<CJoint *>{pjoListed});
  EXPECT_EQ(jt_pboB->bo_pjoFirst, nullptr);
}

TEST_F(JointTest, NeighboursInAListAreFoundThroughEachBodysLink) {
  CJoint *apjo[3] = {NewJoint(jt_pboA, jt_pboB), NewJoint(jt_pboB, jt_pboA), NewJoint(jt_pboA, nullptr)};
  MakeList(jt_pboA, {apjo[0], apjo[1], apjo[2]});
  // B's list runs opposite to A's, so the same pair of joints has different neighbours depending
  // on the body asked about.
  MakeList(jt_pboB, {apjo[1], apjo[0]});
  EXPECT_EQ(apjo[0]->GetNextJointOf(jt_pboA), apjo[1]);
  EXPECT_EQ(apjo[1]->GetNextJointOf(jt_pboA), apjo[2]);
  EXPECT_EQ(apjo[1]->GetNextJointOf(jt_pboB), apjo[0]);
  EXPECT_EQ(apjo[2]->GetNextJointOf(jt_pboB), nullptr);
  EXPECT_EQ(apjo[0]->GetNextJointOf(nullptr), nullptr);
  // The head of a list has no predecessor, and a joint not attached to the body gives the same
  // null answer.
  EXPECT_EQ(apjo[0]->FindPreviousInList(jt_pboA), nullptr);
  EXPECT_EQ(apjo[2]->FindPreviousInList(jt_pboA), apjo[1]);
  EXPECT_EQ(apjo[0]->FindPreviousInList(jt_pboB), apjo[1]);
  EXPECT_EQ(apjo[2]->FindPreviousInList(jt_pboB), nullptr);
  // This joint's destination is null, so a null body equals one of its ends; the answer must still
  // be null.
  EXPECT_EQ(apjo[2]->FindPreviousInList(nullptr), nullptr);
}

// Unlinking clears both body pointers, so the bodies have to be woken while the joint still knows
// them.
TEST_F(JointTest, DetachingWakesBothBodiesThenUnlinks) {
  CJoint *pjo = NewJoint(jt_pboA, jt_pboB);
  MakeList(jt_pboA, {pjo});
  MakeList(jt_pboB, {pjo});
  pjo->Detach();
  EXPECT_TRUE(Domain()->IsActiveBody(jt_pboA));
  EXPECT_TRUE(Domain()->IsActiveBody(jt_pboB));
  EXPECT_EQ(jt_pboA->bo_pjoFirst, nullptr);
  EXPECT_EQ(jt_pboB->bo_pjoFirst, nullptr);
  EXPECT_EQ(pjo->jo_ulFlags, ULONG(JOF_CLOSED));
}

TEST_F(JointTest, AJointWithoutBodiesDoesNothing) {
  CJoint *pjo = NewJoint(nullptr, nullptr);
  pjo->Detach();
  // With no body to leave, JOF_ENABLED stays set, unlike after detaching an attached joint.
  EXPECT_EQ(pjo->jo_ulFlags, ULONG(JOF_ENABLED | JOF_CLOSED));
  CJointHarness jh(3);
  EXPECT_EQ(jh.Build(*pjo), 0);
  jh.Check();
  // Destruction does the same: nothing (TearDown deletes it).
}

TEST_F(JointTest, TheBaseOperationsAreIdentitiesAndNoOps) {
  // The base behaviour, seen through a kind that keeps it (the world-less placements of a plain joint).
  struct CPlainJoint : CJoint {
    CDataType *mdGetDataType() const override { return CBallJoint::mdGetStaticType(); }
    INDEX GetMaxEquations() override { return 0; }
    INDEX GetFixedEquations() override { return 0; }
    INDEX BuildEquations(CEquationSystem &) override { return 0; }
  } jo;
  const QuatVect qvSome{{0, 0.6f, 0, 0.8f}, {1, 2, 3}};
  // The outputs start away from identity, so a getter that wrote nothing would be caught.
  QuatVect qvSrc = qvSome, qvDst = qvSome, qvOut = qvSome;
  jo.SetPlacements(qvSome, qvSome);
  jo.GetPlacements(qvSrc, qvDst);
  EXPECT_EQ(qvSrc, QuatVect::Identity());
  EXPECT_EQ(qvDst, QuatVect::Identity());
  EXPECT_EQ(&jo.GetPlacementInSrc(qvOut), &qvOut);
  EXPECT_EQ(qvOut, QuatVect::Identity());
  VectorXf v(2);
  v[0] = 5.0f;
  jo.ReadSolution(v, 0);
  jo.WriteSolution(v, 0);
  EXPECT_EQ(v[0], 5.0f);
}

TEST_F(JointTest, SolutionsGoThroughTheActiveBitsOnly) {
  CHingeJoint jo;
  for (INDEX i = 0; i < 8; i++) jo.jo_afSolution[i] = 100.0f + FLOAT(i);
  // Bits 0, 2 and 6: the two fixed equations take two values; bit 6 (a limit equation) is not cached.
  jo.jo_uwActiveEquation = 0x45;
  VectorXf vSolution(6);
  for (INDEX i = 0; i < 6; i++) vSolution[i] = FLOAT(i + 1);
  // Reading starts at index 3, where the vector holds 4 and 5; these go to slots 0 and 2. Slots 1,
  // 3 and 4 have clear bits and become 0, while slots 5 to 7 keep their old values. The bits of
  // the first five slots are then cleared, so 0x45 becomes 0x40.
  jo.ReadSolution(vSolution, 3);
  const FLOAT afExpected[8] = {4.0f, 0.0f, 5.0f, 0.0f, 0.0f, 105.0f, 106.0f, 107.0f};
  for (INDEX i = 0; i < 8; i++) EXPECT_EQ(jo.jo_afSolution[i], afExpected[i]) << i;
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x40);

  // Writing goes the other way for the set bits only, packed from the first index.
  jo.jo_uwActiveEquation = 0x0A | 0x40;
  jo.jo_afSolution[1] = 11.0f;
  jo.jo_afSolution[3] = 13.0f;
  VectorXf vOut(4);
  // Bits 1 and 3 land side by side at indices 1 and 2. Bit 6 writes nothing, so index 3 stays 0,
  // and unlike reading, writing leaves the bits as they were.
  jo.WriteSolution(vOut, 1);
  const FLOAT afOut[4] = {0.0f, 11.0f, 13.0f, 0.0f};
  for (INDEX i = 0; i < 4; i++) EXPECT_EQ(vOut[i], afOut[i]) << i;
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x4A);
}

TEST_F(JointTest, ASolutionVectorTooShortGivesZerosNotACrash) {
  CBallJoint jo;
  jo.jo_afSolution[0] = jo.jo_afSolution[1] = jo.jo_afSolution[2] = 9.0f;
  jo.jo_uwActiveEquation = 0x7;
  VectorXf vSolution(2);
  vSolution[0] = 1.0f;
  vSolution[1] = 2.0f;
  // Only index 1 is left for three set bits: slot 0 gets 2, and the other two get 0 rather than
  // keeping the stale 9.
  jo.ReadSolution(vSolution, 1);
  EXPECT_EQ(jo.jo_afSolution[0], 2.0f);
  EXPECT_EQ(jo.jo_afSolution[1], 0.0f);
  EXPECT_EQ(jo.jo_afSolution[2], 0.0f);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0);
  // Reading cleared the bits, so they are set again; slot 0 then fits at index 1 and the other two
  // have no room.
  jo.jo_uwActiveEquation = 0x7;
  jo.WriteSolution(vSolution, 1);
  EXPECT_EQ(vSolution[1], 2.0f);
}

TEST_F(JointTest, ADriveWithinADegreeWakesNothing) {
  CSimulation sim;
  // A clock away from zero lets the bodies' last-move time show whether they were woken.
  sim.sim_tmCurrent = Time::FromWholeSeconds(7);
  simSetCurrentSimulation(&sim);
  CHingeJoint *pjo = memNew<CHingeJoint>();
  jt_apjo.push_back(pjo);
  pjo->jo_pboSrc = jt_pboA;
  pjo->jo_pboDst = jt_pboB;
  pjo->jo_jolAxisLimit.SetDesiredPosition(1.0f);
  // A change of 0.01 radians is about 0.57 degrees, under the one-degree threshold; the later move
  // to 1.5 is far over it.
  pjo->jo_jolAxisLimit.SetDesiredPosition(1.01f);
  pjo->WakeIfDriven();
  EXPECT_FALSE(Domain()->IsActiveBody(jt_pboA));
  EXPECT_EQ(jt_pboA->bo_tmLastMove, Time{0});

  pjo->jo_jolAxisLimit.SetDesiredPosition(1.5f);
  pjo->WakeIfDriven();
  EXPECT_TRUE(Domain()->IsActiveBody(jt_pboA));
  EXPECT_TRUE(Domain()->IsActiveBody(jt_pboB));
  EXPECT_EQ(jt_pboA->bo_tmLastMove, Time::FromWholeSeconds(7));
  EXPECT_EQ(jt_pboB->bo_tmLastMove, Time::FromWholeSeconds(7));
  // The joint lets go of the bodies before TearDown deletes it, and the current simulation is
  // reset because sim is a local that ends with this test.
  pjo->jo_pboSrc = pjo->jo_pboDst = nullptr;
  simSetCurrentSimulation(nullptr);
}

} // namespace
