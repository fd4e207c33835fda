/*
 * Exercises a growable array that keeps two counts apart: the elements in use and the places
 * allocated for them. The tests drive it through Push, PushBlock, Insert, Delete, Resize, Clear
 * and copying, then read its public ssa_ fields directly, so the growth arithmetic is pinned down
 * along with the contents. Tests that pass bad arguments create a CCodeGuardCounter before the
 * calls and compare its count afterwards. Element types are chosen for what they reveal: plain
 * numbers for order, records for whole-element moves, and strings or shared pointers for
 * ownership.
 */
#include "core/base/StaticStackArray.h"

#include "core/base/String.h"
#include "core/base/tests/CodeGuardCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Three fields let a test see that whole elements move: after inserting {9, 90, 900}, rc_iA shows
// the order and rc_iC must still be 900.
struct SRecord {
  INDEX rc_iA;
  INDEX rc_iB;
  INDEX rc_iC;
};

// Reduces an array to one comparable vector, so a single check covers both the number and the
// order of the elements. Iteration stops at the used count: one pushed record gives {1}, although
// 16 places are allocated.
std::vector<INDEX> FirstFieldsOf(const CStaticStackArray<SRecord> &a) {
  std::vector<INDEX> ai;
  for (const SRecord &rc : a)
    ai.push_back(rc.rc_iA);
  return ai;
}

} // namespace

TEST(StaticStackArray, StartsEmptyWithAStepOf16) {
  const CStaticStackArray<INDEX> a;
  EXPECT_EQ(a.ssa_ctAllocated, 0);
  EXPECT_EQ(a.ssa_pElements, nullptr);
  EXPECT_EQ(a.ssa_ctUsed, 0);
  EXPECT_EQ(a.ssa_ctGrowStep, 16);
}

TEST(StaticStackArray, TheSeventeenthPushGrowsTheStorageFrom16To32) {
  CStaticStackArray<INDEX> a;
  for (INDEX i = 0; i < 16; i++)
    a.Push(i * 10);
  EXPECT_EQ(a.ssa_ctAllocated, 16);
  a.Push(160);
  EXPECT_EQ(a.ssa_ctAllocated, 32);
  EXPECT_EQ(a.Count(), 17);
  // Reading back the first sixteen values after the growth shows that they were carried over into
  // the larger storage.
  for (INDEX i = 0; i < 17; i++)
    EXPECT_EQ(a[i], i * 10);
}

TEST(StaticStackArray, PushGrowsByTheStepThatWasSet) {
  CStaticStackArray<INDEX> a;
  // The step is set while nothing is allocated, so it governs the first allocation too: four
  // places at the first push, eight at the fifth.
  a.ssa_ctGrowStep = 4;
  for (INDEX i = 0; i < 5; i++)
    a.Push(i);
  EXPECT_EQ(a.ssa_ctAllocated, 8);
  EXPECT_EQ(a.Count(), 5);
}

// A block of 1,000 pushed onto 3 takes storage of exactly 1,003 at once; a block within the step takes a step.
// Places left by a deletion are pushed again as default values.
TEST(StaticStackArray, PushBlockAppendsDefaultValuesAndGrowsOnce) {
  CStaticStackArray<SRecord> a;
  for (INDEX i = 1; i <= 3; i++)
    a.Push({i, i, i});
  SRecord *prc = a.PushBlock(1000);
  EXPECT_EQ(a.ssa_ctAllocated, 1003);
  // Stops the test on a wrong count, because the lines below index up to 1002.
  ASSERT_EQ(a.Count(), 1003);
  EXPECT_EQ(prc, &a[3]);
  EXPECT_EQ(a[2].rc_iC, 3);
  EXPECT_EQ(a[1002].rc_iA, 0);
  // The returned pointer addresses the first new element, so prc[999] and a[3 + 999] are the same
  // place.
  prc[999].rc_iB = 7;
  EXPECT_EQ(a[1002].rc_iB, 7);

  CStaticStackArray<CString> astr;
  astr.Push("kept");
  astr.Push("deleted");
  // One string stays in use while 16 places remain allocated. The block of two then makes three
  // and fits without growing, which puts its first element in the place that held "deleted".
  astr.Delete(1);
  CString *pstr = astr.PushBlock(2);
  EXPECT_EQ(astr.ssa_ctAllocated, 16);
  ASSERT_EQ(astr.Count(), 3);
  EXPECT_STREQ(astr[0].ConstData(), "kept");
  EXPECT_TRUE(pstr[0].IsEmpty());
  EXPECT_TRUE(pstr[1].IsEmpty());
}

TEST(StaticStackArray, PushBlockOfANegativeCountReportsAndChangesNothing) {
  CCodeGuardCounter cgc;
  CStaticStackArray<INDEX> a;
  a.Push(5);
  EXPECT_EQ(a.PushBlock(-1), nullptr);
  EXPECT_EQ(cgc.Count(), 1);
  EXPECT_EQ(a.Count(), 1);
}

TEST(StaticStackArray, PushingOwnElementIntoFullStorageCopiesItFirst) {
  CStaticStackArray<CString> a;
  // A step of 1 leaves the storage full after each push. The second push must therefore grow while
  // its argument still refers into the old storage; freeing that before copying would leave a
  // dangling reference.
  a.ssa_ctGrowStep = 1;
  a.Push("first");
  a.Push(a[0]);
  ASSERT_EQ(a.Count(), 2);
  EXPECT_STREQ(a[1].ConstData(), "first");
}

TEST(StaticStackArray, DeleteMovesTheLaterElementsDown) {
  struct Case {
    INDEX iDelete;
    std::vector<INDEX> aiAfter;
  };
  const Case cases[] = {
      {0, {2, 3}},
      {1, {1, 3}},
      {2, {1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.iDelete);
    CStaticStackArray<SRecord> a;
    a.Push({1, 10, 100});
    a.Push({2, 20, 200});
    a.Push({3, 30, 300});
    a.Delete(c.iDelete);
    EXPECT_EQ(FirstFieldsOf(a), c.aiAfter);
    // Deleting lowers the used count but gives no storage back.
    EXPECT_EQ(a.ssa_ctAllocated, 16);
  }
}

TEST(StaticStackArray, InsertMovesTheLaterElementsUp) {
  struct Case {
    INDEX iInsert;
    std::vector<INDEX> aiAfter;
  };
  // Index 3 equals the count and is still valid: it appends. Larger indices are out of range.
  const Case cases[] = {
      {0, {9, 1, 2, 3}},
      {1, {1, 9, 2, 3}},
      {2, {1, 2, 9, 3}},
      {3, {1, 2, 3, 9}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.iInsert);
    CStaticStackArray<SRecord> a;
    a.Push({1, 10, 100});
    a.Push({2, 20, 200});
    a.Push({3, 30, 300});
    a.Insert(c.iInsert, {9, 90, 900});
    EXPECT_EQ(FirstFieldsOf(a), c.aiAfter);
    EXPECT_EQ(a[c.iInsert].rc_iC, 900);
  }
}

TEST(StaticStackArray, InsertingOwnElementIntoFullStorageCopiesItFirst) {
  CStaticStackArray<CString> a;
  a.ssa_ctGrowStep = 1;
  a.Push("first");
  a.Push("second");
  // Both hazards meet here: the two places are full, so the storage is replaced, and the elements
  // shift up, so a[1] would come to hold "first". The argument has to be copied before either
  // happens.
  a.Insert(0, a[1]);
  ASSERT_EQ(a.Count(), 3);
  EXPECT_EQ(a.ssa_ctAllocated, 3);
  EXPECT_STREQ(a[0].ConstData(), "second");
  EXPECT_STREQ(a[1].ConstData(), "first");
  EXPECT_STREQ(a[2].ConstData(), "second");
}

TEST(StaticStackArray, InsertOutOfRangeReportsAndChangesNothing) {
  CCodeGuardCounter cgc;
  CStaticStackArray<SRecord> a;
  a.Push({1, 0, 0});
  // With one element the valid positions are 0 and 1, so 2 and -1 both fall outside. The two
  // refused calls together are expected to count as one report.
  a.Insert(2, {9, 0, 0});
  a.Insert(-1, {9, 0, 0});
  EXPECT_EQ(cgc.Count(), 1);
  EXPECT_EQ(FirstFieldsOf(a), (std::vector<INDEX>{1}));
}

TEST(StaticStackArray, DeleteLeavesNoCopyOfAnElementBehind) {
  // A reference-holding element that can only be copied, as the engine's resource pointers are.
  struct SHolder {
    std::shared_ptr<INDEX> ho_p;
    SHolder() = default;
    explicit SHolder(std::shared_ptr<INDEX> p) : ho_p(std::move(p)) {}
    // Declaring the copy operations suppresses the implicit move ones, so shifting an element down
    // copies it and leaves the source holding its reference until it is reset.
    SHolder(const SHolder &) = default;
    SHolder &operator=(const SHolder &) = default;
  };
  const auto pFirst = std::make_shared<INDEX>(1);
  const auto pSecond = std::make_shared<INDEX>(2);
  CStaticStackArray<SHolder> a;
  a.Push(SHolder(pFirst));
  a.Push(SHolder(pSecond));
  a.Delete(0);
  EXPECT_EQ(pFirst.use_count(), 1);
  // One reference is pSecond itself and one is a[0]. A copy left behind in the vacated place 1
  // would make it three.
  EXPECT_EQ(pSecond.use_count(), 2);
  EXPECT_EQ(a[0].ho_p, pSecond);
}

TEST(StaticStackArray, DeleteOutOfRangeReportsAndChangesNothing) {
  CCodeGuardCounter cgc;
  CStaticStackArray<SRecord> a;
  a.Push({1, 0, 0});
  a.Delete(1);
  a.Delete(-1);
  EXPECT_EQ(cgc.Count(), 1);
  EXPECT_EQ(FirstFieldsOf(a), (std::vector<INDEX>{1}));
}

TEST(StaticStackArray, ClearFreesTheStorageAndKeepsTheStep) {
  CStaticStackArray<CString> a;
  a.ssa_ctGrowStep = 5;
  a.Push("a");
  a.Clear();
  EXPECT_EQ(a.ssa_ctAllocated, 0);
  EXPECT_EQ(a.ssa_pElements, nullptr);
  EXPECT_EQ(a.ssa_ctUsed, 0);
  EXPECT_EQ(a.ssa_ctGrowStep, 5);
}

TEST(StaticStackArray, ResizeOfTheStorageKeepsTheElementsThatFit) {
  CStaticStackArray<INDEX> a;
  for (INDEX i = 0; i < 5; i++)
    a.Push(i);
  // Resize sets the storage to exactly the given count, regardless of the growth step.
  a.Resize(40);
  EXPECT_EQ(a.ssa_ctAllocated, 40);
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(a[4], 4);
  // The used count never exceeds the storage.
  a.Resize(3);
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a[2], 2);
  a.Resize(0);
  EXPECT_EQ(a.ssa_pElements, nullptr);
  EXPECT_EQ(a.Count(), 0);
}

TEST(StaticStackArray, CopyHoldsItsOwnElements) {
  CStaticStackArray<CString> a;
  a.ssa_ctGrowStep = 3;
  a.Push("a");
  a.Push("b");
  CStaticStackArray<CString> aCopy(a);
  // Changing the source after the copy shows that the two arrays share no elements.
  a[0] = "changed";
  ASSERT_EQ(aCopy.Count(), 2);
  EXPECT_STREQ(aCopy[0].ConstData(), "a");
  EXPECT_STREQ(aCopy[1].ConstData(), "b");
  EXPECT_EQ(aCopy.ssa_ctGrowStep, 3);

  CStaticStackArray<CString> aAssigned;
  // The existing element must be replaced, not added to: the count after the assignment is 2.
  aAssigned.Push("old");
  aAssigned = aCopy;
  ASSERT_EQ(aAssigned.Count(), 2);
  EXPECT_STREQ(aAssigned[1].ConstData(), "b");
}

TEST(StaticStackArray, StorageIsChargedToTheElementType) {
  // A type local to this test has statistics of its own, which is why as_ctArrays can be compared
  // with the absolute values 1 and 0.
  struct SCounted {
    INDEX ct_i = 0;
  };
  CAllocationStats &as = *memStatsOf<SCounted>();
  const ULONG ctObjectsBefore = as.as_ctObjects;
  {
    CStaticStackArray<SCounted> a;
    a.Push({});
    // The charge follows the allocated places, not the used ones: one push accounts for 16
    // objects.
    EXPECT_EQ(as.as_ctObjects, ctObjectsBefore + 16);
    EXPECT_EQ(as.as_ctArrays, 1u);
  }
  EXPECT_EQ(as.as_ctObjects, ctObjectsBefore);
  EXPECT_EQ(as.as_ctArrays, 0u);
}

TEST(StaticStackArray, IndexBeyondTheUsedCountReportsOnce) {
#ifdef NDEBUG
  GTEST_SKIP() << "indices are checked in debug builds only";
#else
  struct SProbe {
    // A default other than zero tells a default-constructed element from zeroed memory.
    INDEX pr_i = 5;
  };
  CCodeGuardCounter cgc;
  CStaticStackArray<SProbe> a;
  a.Push({1});
  // Index 1 is allocated but unused, and 16 lies beyond the storage. Both reads yield an element
  // with the default value, and the two together count as one report.
  EXPECT_EQ(a[1].pr_i, 5);
  EXPECT_EQ(a[16].pr_i, 5);
  EXPECT_EQ(cgc.Count(), 1);
  EXPECT_EQ(a[0].pr_i, 1);
#endif
}
