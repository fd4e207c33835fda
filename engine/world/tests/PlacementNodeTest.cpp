/*
 * Builds small trees of placed nodes and checks that relative and absolute placements, child lists
 * and calls down the tree stay right through reparenting, deletion, sweeps, copying and loading.
 * Damaged trees, with loops or too great a depth, must end every tested walk with a code guard
 * report. Results are read from the nodes, from the journal of calls and from the set of live
 * nodes. Journal and set are static, so SetUp clears the one and TearDown empties the other; tests
 * that loop over cases call TearDown between them.
 */
#include "engine/world/PlacementNode.h"

#include "core/base/CodeGuard.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/ObjectCollection.h"
#include "core/testing/LogWatch.h"
#include "engine/world/tests/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The part of the log message by which the tests count fired guards.
const char *const CODE_GUARD_TEXT = "Code guard was activated";

class PlacementNodeTest : public ::testing::Test {
protected:
  void SetUp() override {
    wldtRegisterMetadata();
    // Rearmed for each test, so that a guard fired by an earlier one can report again.
    dbgRearmCodeGuards();
    CTestAspect::s_astrJournal.clear();
  }
  // Takes the first live node anew each time, since a deletion changes the set. Order does not
  // matter, because a deleted parent leaves its children behind as roots. Tests may call this
  // between cases; a second run on an empty set does nothing.
  void TearDown() override {
    // Whatever a test left alive goes, roots and children alike.
    while (!CTestAspect::s_setLive.empty()) memDeleteObject(*CTestAspect::s_setLive.begin());
  }
  static std::vector<std::string> Journal() { return CTestAspect::s_astrJournal; }
};

// 90 degrees about Z at (1, 2, 3): its rotation takes X to Y and Y to -X.
const QuatVect QV_TURNED = wldtPlacement(wldtRotation(90, 0, 0, 1), 1, 2, 3);

TEST_F(PlacementNodeTest, ReparentingUnderATurnedParentKeepsTheWorldPlacement) {
  CTestAspect *pasParent = wldtNewAspect("P", QV_TURNED);
  CTestAspect *pasChild = wldtNewAspect("C", wldtPlacement(Quaternion4f::Identity(), 4, 0, 0));
  pasChild->SetParent(pasParent);
  // The inverse of the parent is -90 degrees about Z at (-2, 1, -3); (4, 0, 0) turned by it is (0, -4, 0).
  EXPECT_TRUE(wldtSamePlacement(pasChild->as_qvRelPlacement, wldtPlacement(wldtRotation(-90, 0, 0, 1), -2, -3, -3)));
  EXPECT_EQ(pasChild->as_pasParent, pasParent);
  EXPECT_EQ(pasParent->as_pasFirstChild, pasChild);
  // SetParent leaves the cached placement as it was.
  EXPECT_EQ(pasChild->as_qvAbsPlacement, wldtPlacement(Quaternion4f::Identity(), 4, 0, 0));
  // The chain gives the old place again: the parent's turn takes (-2, -3, -3) to (3, -2, -3), and
  // adding (1, 2, 3) makes (4, 0, 0).
  EXPECT_TRUE(wldtSamePlacement(pasChild->GetAbsolutePlacementFromChain(), pasChild->as_qvAbsPlacement));
}

TEST_F(PlacementNodeTest, MovingBetweenParentsAndDetachingKeepsTheWorldPlacement) {
  struct Case {
    QuatVect qvFrom; // the first parent
    QuatVect qvTo;   // the second parent
    QuatVect qvRel;  // the child under the first
  };
  const Case acs[] = {
      {QV_TURNED, wldtPlacement(wldtRotation(180, 1, 0, 0), 0, 5, 0),
       wldtPlacement(wldtRotation(30, 0, 1, 0), 1, 1, 1)},
      {wldtPlacement(wldtRotation(45, 0, 1, 0), -3, 0, 2), QV_TURNED,
       wldtPlacement(Quaternion4f::Identity(), 0, 0, -7)},
      {QuatVect::Identity(), wldtPlacement(wldtRotation(-120, 0.6f, 0.8f, 0), 9, 9, 9), QuatVect::Identity()},
  };
  for (const Case &cs : acs) {
    CTestAspect *pasFrom = wldtNewAspect("F", cs.qvFrom);
    CTestAspect *pasTo = wldtNewAspect("T", cs.qvTo);
    CTestAspect *pasChild = wldtNewAspect("C", cs.qvRel, pasFrom);
    // Placements compose with the parent on the left. In the second case (0, 0, -7) turned 45
    // degrees about Y is about (-4.95, 0, -4.95), so the child stands near (-7.95, 0, -2.95).
    const QuatVect qvWorld = cs.qvFrom * cs.qvRel;
    ASSERT_TRUE(wldtSamePlacement(pasChild->as_qvAbsPlacement, qvWorld));

    pasChild->SetParent(pasTo);
    EXPECT_EQ(pasFrom->as_pasFirstChild, nullptr);
    // SetParent does not refresh the cached absolute placement, so the cache would prove nothing
    // here. The world placement is built again from the new parent and the relative placement.
    EXPECT_TRUE(wldtSamePlacement(cs.qvTo * pasChild->as_qvRelPlacement, qvWorld));

    pasChild->SetParent(nullptr);
    EXPECT_EQ(pasTo->as_pasFirstChild, nullptr);
    EXPECT_EQ(pasChild->as_pasParent, nullptr);
    EXPECT_EQ(pasChild->as_pasNextSibling, nullptr);
    // Compared exactly, not within a tolerance: a root's relative placement must be the very value
    // of its absolute one.
    EXPECT_EQ(pasChild->as_qvRelPlacement, pasChild->as_qvAbsPlacement);
    // Deletes this case's nodes before the next case builds its own.
    TearDown();
  }
}

TEST_F(PlacementNodeTest, TheNewestChildIsVisitedFirstAndAnyChildLeavesTheListCleanly) {
  CTestAspect *pasParent = wldtNewAspect("P");
  CTestAspect *pasA = wldtNewAspect("A");
  CTestAspect *pasB = wldtNewAspect("B");
  CTestAspect *pasC = wldtNewAspect("C");
  // Each new child goes to the head of the list, which ends up as C, B, A. Calls go to the parent
  // first and then along that list.
  for (CAspect *pas : {pasA, pasB, pasC}) pas->SetParent(pasParent);
  CTestAspect::s_astrJournal.clear();
  pasParent->WakeUp();
  pasParent->Deactivate();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"P.WakeUp", "C.WakeUp", "B.WakeUp", "A.WakeUp", "P.Deactivate",
                                                 "C.Deactivate", "B.Deactivate", "A.Deactivate"}));
  // The middle, then the last, then the only one.
  pasB->SetParent(nullptr);
  EXPECT_EQ(pasParent->as_pasFirstChild, pasC);
  // With B gone from the middle, C's link must skip to A. Taking A away then clears that link, and
  // taking C away clears the parent's head pointer.
  EXPECT_EQ(pasC->as_pasNextSibling, pasA);
  pasA->SetParent(nullptr);
  EXPECT_EQ(pasC->as_pasNextSibling, nullptr);
  pasC->SetParent(nullptr);
  EXPECT_EQ(pasParent->as_pasFirstChild, nullptr);
}

TEST_F(PlacementNodeTest, AnUninitialisedChildStopsThePropagationBelowIt) {
  CTestAspect *pasRoot = wldtNewAspect("R");
  CTestAspect *pasA = wldtNewAspect("A", wldtPlacement(Quaternion4f::Identity(), 1, 0, 0), pasRoot);
  CTestAspect *pasA1 = wldtNewAspect("A1", wldtPlacement(Quaternion4f::Identity(), 0, 1, 0), pasA);
  // The last argument leaves U uninitialised, while U1 below it is initialised; U1 is therefore
  // missed only because the walk stops at U.
  CTestAspect *pasU = wldtNewAspect("U", wldtPlacement(Quaternion4f::Identity(), 0, 0, 1), pasRoot, false);
  CTestAspect *pasU1 = wldtNewAspect("U1", wldtPlacement(Quaternion4f::Identity(), 0, 0, 2), pasU);
  const QuatVect qvU1Before = pasU1->as_qvAbsPlacement; // (0, 0, 3) from the chain
  CTestAspect::s_astrJournal.clear();

  // A copy, because the line below overwrites the placement and OnPlacementChanged wants both the
  // old and the new one. The root's own placement is written by hand; the call carries the change
  // to those below.
  const QuatVect qvOld = pasRoot->as_qvAbsPlacement;
  pasRoot->as_qvAbsPlacement = QV_TURNED;
  pasRoot->OnPlacementChanged(&qvOld, &pasRoot->as_qvAbsPlacement);

  // (1, 0, 0) turned is (0, 1, 0); (0, 1, 0) more under A, turned, is (-1, 0, 0).
  EXPECT_TRUE(wldtSamePlacement(pasA->as_qvAbsPlacement, wldtPlacement(QV_TURNED.q, 1, 3, 3)));
  EXPECT_TRUE(wldtSamePlacement(pasA1->as_qvAbsPlacement, wldtPlacement(QV_TURNED.q, 0, 3, 3)));
  // The uninitialised child is placed but not told; its own child keeps its old placement.
  EXPECT_TRUE(wldtSamePlacement(pasU->as_qvAbsPlacement, wldtPlacement(QV_TURNED.q, 1, 2, 4)));
  EXPECT_EQ(pasU1->as_qvAbsPlacement, qvU1Before);
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"R.OnPlacementChanged", "A.OnPlacementChanged", "A1.OnPlacementChanged"}));
}

TEST_F(PlacementNodeTest, DestroyingAParentLeavesItsChildrenAsRootsInPlace) {
  CTestAspect *pasParent = wldtNewAspect("P", QV_TURNED);
  CTestAspect *pasA = wldtNewAspect("A", wldtPlacement(Quaternion4f::Identity(), 2, 0, 0), pasParent);
  CTestAspect *pasB = wldtNewAspect("B", wldtPlacement(wldtRotation(90, 1, 0, 0), 0, 0, 5), pasParent);
  CTestAspect *pasGrand = wldtNewAspect("G", QuatVect::Identity(), pasB);
  memDeleteObject(pasParent);
  // A, B and the grandchild are left; only the parent itself goes.
  EXPECT_EQ(CTestAspect::s_setLive.size(), 3u);
  for (CTestAspect *pas : {pasA, pasB}) {
    EXPECT_EQ(pas->as_pasParent, nullptr);
    EXPECT_EQ(pas->as_pasNextSibling, nullptr);
  }
  // (2, 0, 0) turned by the parent is (0, 2, 0), and adding (1, 2, 3) gives (1, 4, 3). B's offset
  // (0, 0, 5) lies on the turning axis, so it just adds up to (1, 2, 8), and its rotation is the
  // parent's times its own.
  EXPECT_TRUE(wldtSamePlacement(pasA->as_qvRelPlacement, wldtPlacement(QV_TURNED.q, 1, 4, 3)));
  EXPECT_TRUE(
      wldtSamePlacement(pasB->as_qvRelPlacement, wldtPlacement(QV_TURNED.q * wldtRotation(90, 1, 0, 0), 1, 2, 8)));
  // The grandchild stays under its parent.
  EXPECT_EQ(pasGrand->as_pasParent, pasB);
  EXPECT_EQ(pasB->as_pasFirstChild, pasGrand);
}

TEST_F(PlacementNodeTest, DeletingATreeKeepsAForeignOwnedGrandchildAsARootInPlace) {
  int iEntityA = 0;
  int iEntityB = 0;
  // The addresses of two integers stand in as two different owners. There is no entity behind
  // them, so they may be compared but never followed.
  CEntity *penA = reinterpret_cast<CEntity *>(&iEntityA);
  CEntity *penB = reinterpret_cast<CEntity *>(&iEntityB);
  CTestAspect *pasRoot = wldtNewAspect("R", QV_TURNED);
  CTestAspect *pasA = wldtNewAspect("A", wldtPlacement(Quaternion4f::Identity(), 1, 0, 0), pasRoot);
  CTestAspect *pasB = wldtNewAspect("B", QuatVect::Identity(), pasRoot);
  CTestAspect *pasA1 = wldtNewAspect("A1", QuatVect::Identity(), pasA);
  CTestAspect *pasForeign = wldtNewAspect("X", wldtPlacement(Quaternion4f::Identity(), 0, 0, 1), pasA);
  CTestAspect *pasUnderForeign = wldtNewAspect("X1", QuatVect::Identity(), pasForeign);
  for (CAspect *pas : {(CAspect *)pasRoot, (CAspect *)pasA, (CAspect *)pasB, (CAspect *)pasA1}) pas->as_penOwner = penA;
  pasForeign->as_penOwner = penB;
  // This one has the same owner as the deleted tree and still survives, because it hangs below the
  // foreign node, where the deletion stops.
  pasUnderForeign->as_penOwner = penA;

  aspDeleteAspectTree(pasRoot);
  // The foreign one and its own subtree are all that is left; it stands where it stood: (1, 0, 1) under R.
  EXPECT_EQ(CTestAspect::s_setLive, (std::set<CTestAspect *>{pasForeign, pasUnderForeign}));
  EXPECT_EQ(pasForeign->as_pasParent, nullptr);
  EXPECT_EQ(pasForeign->as_pasNextSibling, nullptr);
  // Under R the node is at (1, 0, 0) + (0, 0, 1) = (1, 0, 1); turned that is (0, 1, 1), and adding
  // (1, 2, 3) gives (1, 3, 4).
  EXPECT_TRUE(wldtSamePlacement(pasForeign->as_qvRelPlacement, wldtPlacement(QV_TURNED.q, 1, 3, 4)));
  EXPECT_EQ(pasUnderForeign->as_pasParent, pasForeign);
  (void)pasB;
  (void)pasA1;
}

TEST_F(PlacementNodeTest, ReparentingUnderAnActiveParentWakesTheSubtree) {
  for (const bool bActive : {true, false}) {
    CTestAspect *pasParent = wldtNewAspect("P");
    // The flag is set directly, so the parent counts as active without a WakeUp of its own in the
    // journal.
    if (bActive) pasParent->as_ulFlags |= ASF_ACTIVE;
    CTestAspect *pasChild = wldtNewAspect("C");
    wldtNewAspect("C1", QuatVect::Identity(), pasChild);
    CTestAspect::s_astrJournal.clear();
    pasChild->SetParent(pasParent);
    const std::vector<std::string> astrWoken = {"C.WakeUp", "C1.WakeUp"};
    // Under an active parent the moved node wakes first and then its child; under an inactive one
    // nothing is called.
    EXPECT_EQ(Journal(), bActive ? astrWoken : std::vector<std::string>());
    TearDown();
  }
}

TEST_F(PlacementNodeTest, SetParentRefusesTheAspectItselfAndItsDescendants) {
  // R gets a parent of its own so that a refusal can be told from a detachment: after each one R
  // must still hang under T, with its own subtree whole.
  CTestAspect *pasTop = wldtNewAspect("T");
  CTestAspect *pasRoot = wldtNewAspect("R", QuatVect::Identity(), pasTop);
  CTestAspect *pasChild = wldtNewAspect("C", QuatVect::Identity(), pasRoot);
  CTestAspect *pasGrand = wldtNewAspect("G", QuatVect::Identity(), pasChild);
  for (CAspect *pasTarget : {(CAspect *)pasRoot, (CAspect *)pasChild, (CAspect *)pasGrand}) {
    // Every refusal must report, so the guards are rearmed and a new watch is started in each
    // round.
    dbgRearmCodeGuards();
    CLogWatch lw;
    pasRoot->SetParent(pasTarget);
    EXPECT_EQ(lw.CountContaining(CODE_GUARD_TEXT), 1);
    EXPECT_EQ(pasRoot->as_pasParent, pasTop);
    EXPECT_EQ(pasTop->as_pasFirstChild, pasRoot);
    EXPECT_EQ(pasRoot->as_pasFirstChild, pasChild);
    EXPECT_EQ(pasChild->as_pasFirstChild, pasGrand);
    EXPECT_EQ(pasRoot->as_pasNextSibling, nullptr);
  }
}

TEST_F(PlacementNodeTest, ALoopingOrDeepParentChainEndsAndIsReported) {
  // A deep chain, each link one unit along X: no stack is used up, and the sum is exact in floats.
  const INDEX ctDeep = 100000;
  CTestAspect *pasDeep = wldtNewAspect("D0", wldtPlacement(Quaternion4f::Identity(), 1, 0, 0));
  for (INDEX i = 1; i < ctDeep; i++) {
    pasDeep = wldtNewAspect("D", wldtPlacement(Quaternion4f::Identity(), 1, 0, 0), pasDeep, false);
  }
  // A float holds every whole number up to 16777216, so adding 1 a hundred thousand times loses
  // nothing and the comparison can be exact.
  EXPECT_EQ(pasDeep->GetAbsolutePlacementFromChain().v.x, FLOAT(ctDeep));

  // A loop of three, as a damaged file may hold it: each is counted once round.
  CTestAspect *pasA = wldtNewAspect("A", wldtPlacement(Quaternion4f::Identity(), 1, 0, 0), nullptr, false);
  CTestAspect *pasB = wldtNewAspect("B", wldtPlacement(Quaternion4f::Identity(), 10, 0, 0), nullptr, false);
  CTestAspect *pasC = wldtNewAspect("C", wldtPlacement(Quaternion4f::Identity(), 100, 0, 0), nullptr, false);
  pasA->as_pasParent = pasB;
  pasB->as_pasParent = pasC;
  pasC->as_pasParent = pasA;
  CLogWatch lw;
  // The three offsets differ by powers of ten, so the sum shows which links were counted: 1 + 10 +
  // 100 = 111 is once each, and going on round the loop would give more.
  EXPECT_EQ(pasA->GetAbsolutePlacementFromChain().v.x, 111.0f);
  EXPECT_EQ(lw.CountContaining(CODE_GUARD_TEXT), 1);
  EXPECT_TRUE(pasA->IsDescendantOf(pasC));
  // The node asked about is not in the loop, so the walk can answer only if it ends by itself.
  EXPECT_FALSE(pasA->IsDescendantOf(pasDeep));
  // The loop was made of parent pointers alone, with no child lists behind them, so it is cut by
  // hand before the nodes are deleted.
  for (CTestAspect *pas : {pasA, pasB, pasC}) pas->as_pasParent = nullptr;
  // The deep chain goes from the bottom, each leaving a parent that still exists.
  while (pasDeep != nullptr) {
    // Read before the deletion, since the node's link goes with it.
    CAspect *pasUp = pasDeep->as_pasParent;
    memDeleteObject(pasDeep);
    pasDeep = static_cast<CTestAspect *>(pasUp);
  }
}

TEST_F(PlacementNodeTest, ALoopingOrTooDeepChildTreeStopsTheWalksWithAReport) {
  // A sibling list that loops back to its first child.
  CTestAspect *pasParent = wldtNewAspect("P");
  CTestAspect *pasA = wldtNewAspect("A", QuatVect::Identity(), pasParent);
  CTestAspect *pasB = wldtNewAspect("B", QuatVect::Identity(), pasParent);
  // B was attached last, so the list runs B, A; pointing A back at B closes it. Each child must
  // still be woken just once.
  pasA->as_pasNextSibling = pasB;
  CTestAspect::s_astrJournal.clear();
  CLogWatch lw;
  pasParent->WakeUp();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"P.WakeUp", "B.WakeUp", "A.WakeUp"}));
  EXPECT_EQ(lw.CountContaining(CODE_GUARD_TEXT), 1);
  // The loop is opened again so that the nodes can be deleted later.
  pasA->as_pasNextSibling = nullptr;

  // A child that is its own parent's parent: the walk goes round until its depth bound.
  CTestAspect *pasX = wldtNewAspect("X");
  CTestAspect *pasY = wldtNewAspect("Y", QuatVect::Identity(), pasX);
  pasY->as_pasFirstChild = pasX;
  dbgRearmCodeGuards();
  CTestAspect::s_astrJournal.clear();
  pasX->Deactivate();
  // X and Y take turns, one call for each depth from 0 up to and including ASP_MAX_TREE_DEPTH,
  // which makes one call more than the bound.
  EXPECT_EQ(Journal().size(), size_t(ASP_MAX_TREE_DEPTH + 1));
  // The watch is still the one from the sibling loop, so its count includes that first report.
  EXPECT_GE(lw.CountContaining(CODE_GUARD_TEXT), 2);
  pasY->as_pasFirstChild = nullptr;
}

TEST_F(PlacementNodeTest, VelocitiesComeFromTheNearestMovingAncestor) {
  CTestMover *pasMover = memNew<CTestMover>();
  pasMover->tm_vVelocity = Vector3f{1, 2, 3};
  pasMover->tm_vAngularVelocity = Vector3f{0, 0, 4};
  CTestAspect *pasChild = wldtNewAspect("C", QuatVect::Identity(), pasMover);
  CTestAspect *pasGrand = wldtNewAspect("G", QuatVect::Identity(), pasChild);
  CTestAspect *pasRoot = wldtNewAspect("R");
  // Filled with nines, so the zeros expected for a node without a moving ancestor must really have
  // been written.
  Vector3f v{9, 9, 9};
  EXPECT_EQ(*pasRoot->GetVelocity(&v), (Vector3f{0, 0, 0}));
  EXPECT_EQ(*pasGrand->GetVelocity(&v), (Vector3f{1, 2, 3}));
  // The answer is the caller's own vector, filled in. Neither G nor C moves by itself, so the
  // values come from the mover two levels up.
  EXPECT_EQ(pasGrand->GetAngularVelocity(&v), &v);
  EXPECT_EQ(v, (Vector3f{0, 0, 4}));
}

TEST_F(PlacementNodeTest, ASweepReachesTheInitialisedChildrenComposedWithTheirPlacements) {
  CTestAspect *pasRoot = wldtNewAspect("R");
  CTestSweeper *pswHit = memNew<CTestSweeper>();
  pswHit->as_qvRelPlacement = wldtPlacement(Quaternion4f::Identity(), 1, 0, 0);
  pswHit->SetParent(pasRoot);
  // Set once more, because SetParent works the relative placement out from the cached absolute
  // one, which the plain write above did not change.
  pswHit->as_qvRelPlacement = wldtPlacement(Quaternion4f::Identity(), 1, 0, 0);
  // The sweep goes only to initialised children, so without this call the sweeper would not be
  // reached.
  pswHit->Initialize();
  FLOAT fFraction = 1.0f;
  void *pHit = nullptr;
  const QuatVect qvTo = wldtPlacement(Quaternion4f::Identity(), 0, 5, 0);
  pasRoot->OnPlacementSet(&QV_TURNED, &qvTo, &fFraction, &pHit);
  // Both ends are composed with the child's offset (1, 0, 0): at the turned start it becomes (0,
  // 1, 0), giving (1, 3, 3); at the unturned end it gives (1, 5, 0).
  EXPECT_TRUE(wldtSamePlacement(pswHit->sw_qvFrom, wldtPlacement(QV_TURNED.q, 1, 3, 3)));
  EXPECT_TRUE(wldtSamePlacement(pswHit->sw_qvTo, wldtPlacement(Quaternion4f::Identity(), 1, 5, 0)));
  // Fraction and hit come back through the pointers passed down to the child: 1 becomes 0.25, and
  // null becomes the sweeper.
  EXPECT_EQ(fFraction, 0.25f);
  EXPECT_EQ(pHit, pswHit);
}

TEST_F(PlacementNodeTest, ACopyOfAChildNeverCopiesItsParentAndStandsWhereTheOriginalStood) {
  CTestAspect *pasParent = wldtNewAspect("P", QV_TURNED);
  CTestAspect *pasChild = wldtNewAspect("C", wldtPlacement(Quaternion4f::Identity(), 1, 0, 0), pasParent);
  wldtNewAspect("C1", QuatVect::Identity(), pasChild);
  CTestAspect::s_astrJournal.clear();

  CMetaPointer mpTarget;
  const CMetaPointer mp = objCloneObject(mpTarget, pasChild->mdGetDataType(), pasChild);
  ASSERT_NE(mp.mp_pObject, nullptr);
  CTestAspect *pasCopy = static_cast<CTestAspect *>(mp.mp_pObject);
  // The child and its own child are copied; the parent is not.
  EXPECT_EQ(CTestAspect::s_setLive.size(), 5u);
  EXPECT_EQ(pasCopy->as_pasParent, nullptr);
  ASSERT_NE(pasCopy->as_pasFirstChild, nullptr);
  EXPECT_EQ(pasCopy->as_pasFirstChild->as_pasParent, pasCopy);
  // Without a parent to add its part, the copy must carry the whole placement itself: (1, 0, 0)
  // turned is (0, 1, 0), and adding (1, 2, 3) gives (1, 3, 3).
  EXPECT_TRUE(wldtSamePlacement(pasCopy->as_qvAbsPlacement, wldtPlacement(QV_TURNED.q, 1, 3, 3)));
  EXPECT_EQ(Journal(), (std::vector<std::string>{"C.Activate", "C1.Activate"}));
  aspDeleteAspectTree(pasCopy);
  EXPECT_EQ(CTestAspect::s_setLive.size(), 3u);

  // Collecting a child as a root reaches its own child but reaches the parent only as a reference.
  CStaticStackArray<CMetaPointer> ampRoots, ampInternal, ampExternal;
  ampRoots.Push(CMetaPointer(pasChild->mdGetDataType(), pasChild));
  objCollectGraph(ampRoots, ampInternal, ampExternal, FALSE);
  bool bParentInside = false;
  for (INDEX i = 0; i < ampInternal.Count(); i++) bParentInside |= ampInternal[i].mp_pObject == pasParent;
  EXPECT_FALSE(bParentInside);
  // The child and its own child; the parent is no part of what is collected.
  EXPECT_EQ(ampInternal.Count(), 2);
}

} // namespace

namespace {

// Writes an aspect with what it owns to a metadata file in memory and reads it back.
CTestAspect *SaveAndLoad(CTestAspect *pas, BOOL bText) {
  // The format switch is global, so it is put back right after the write. The read then runs under
  // the old setting and has to tell text from binary by the stream itself.
  const BOOL bOldText = md_bSaveAsText;
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, pas->mdGetDataType(), pas);
  md_bSaveAsText = bOldText;
  // After the write the stream stands at its end, so it is wound back before reading.
  strm.SetPos(0);
  const CMetaPointer mp = mdReadMetaStream(strm);
  return static_cast<CTestAspect *>(mp.mp_pObject);
}

TEST_F(PlacementNodeTest, ALoadedTreeComputesItsPlacementsAndALoadedLoopEnds) {
  for (const BOOL bText : {FALSE, TRUE}) {
    CTestAspect *pasRoot = wldtNewAspect("R", QV_TURNED, nullptr, false);
    wldtNewAspect("C", wldtPlacement(Quaternion4f::Identity(), 1, 0, 0), pasRoot, false);
    CTestAspect *pasLoaded = SaveAndLoad(pasRoot, bText);
    ASSERT_NE(pasLoaded, nullptr);
    CAspect *pasChild = pasLoaded->as_pasFirstChild;
    ASSERT_NE(pasChild, nullptr);
    EXPECT_EQ(pasChild->as_pasParent, pasLoaded);
    EXPECT_TRUE(wldtSamePlacement(pasLoaded->as_qvAbsPlacement, QV_TURNED));
    // The loaded child's placement is composed with its loaded parent's: (0, 1, 0) + (1, 2, 3) =
    // (1, 3, 3).
    EXPECT_TRUE(wldtSamePlacement(pasChild->as_qvAbsPlacement, wldtPlacement(QV_TURNED.q, 1, 3, 3)));
    TearDown();

    // A root whose child is also its parent, as a damaged file may hold it.
    CTestAspect *pasA = wldtNewAspect("A", wldtPlacement(Quaternion4f::Identity(), 1, 0, 0), nullptr, false);
    CTestAspect *pasB = wldtNewAspect("B", wldtPlacement(Quaternion4f::Identity(), 10, 0, 0), pasA, false);
    // A now has B both as its child and as its parent, so the chain upwards never reaches a root.
    pasA->as_pasParent = pasB;
    CLogWatch lw;
    dbgRearmCodeGuards();
    CTestAspect *pasLoop = SaveAndLoad(pasA, bText);
    // The original's loop is cut before the ASSERT below can leave the test, so TearDown does not
    // meet it.
    pasA->as_pasParent = nullptr;
    ASSERT_NE(pasLoop, nullptr);
    // Each node of the loop counts once: 1 + 10 = 11.
    EXPECT_EQ(pasLoop->as_qvAbsPlacement.v.x, 11.0f);
    EXPECT_GE(lw.CountContaining(CODE_GUARD_TEXT), 1);
    // Reparenting under its own child is refused; cutting the loop lets the tree go.
    pasLoop->SetParent(pasLoop->as_pasFirstChild);
    // The refused call must leave the child list as it was, with B still the only child.
    EXPECT_EQ(pasLoop->as_pasFirstChild->as_pasNextSibling, nullptr);
    pasLoop->as_pasParent = nullptr;
    aspDeleteAspectTree(pasLoop);
    TearDown();
  }
}

} // namespace
