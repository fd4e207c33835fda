/*
 * Exercises CDynamicContainer, which holds pointers, through the order that removal leaves,
 * lookup, growth, deletion and copying. Where no test calls DeleteAll, the items live on the
 * stack, as the container leaves its objects alone when it ends. The DeleteAll tests fill it with
 * heap objects and watch the destructors through static counters and a global list. These outlive
 * a test, so each user resets them first.
 */
#include "core/base/DynamicContainer.h"

#include "core/base/tests/CodeGuardCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SItem {
  INDEX it_i = 0;
};

// Objects whose area declares how they are deleted; DeleteAll must find the overload for the base class.
struct CShape {
  // Virtual because memDeleteObject deletes circles through this base; without it the count in
  // CCircle could not be relied on.
  virtual ~CShape() = default;
};
struct CCircle : CShape {
  static inline INDEX s_ctDestroyed = 0;
  ~CCircle() override { s_ctDestroyed++; }
};
std::vector<const CShape *> g_apDeletedShapes;
// The address is noted before the delete; afterwards it serves only for comparison.
void memDeleteObject(CShape *pShape) {
  g_apDeletedShapes.push_back(pShape);
  delete pShape;
}

// Objects without an overload: DeleteAll deletes them with memDelete.
struct CPlainObject {
  static inline INDEX s_ctDestroyed = 0;
  virtual ~CPlainObject() { s_ctDestroyed++; }
  INDEX po_i = 0;
};

// Compares addresses, not contents: the items are all alike, so only identity tells them apart.
std::vector<const SItem *> PointersOf(const CDynamicContainer<SItem> &dc) {
  return std::vector<const SItem *>(dc.begin(), dc.end());
}

} // namespace

TEST(DynamicContainer, RemoveReplacesThePointerWithTheLastOne) {
  SItem a, b, c;
  struct Case {
    const char *strName;
    std::vector<SItem *> apBefore;
    SItem *pRemove;
    std::vector<const SItem *> apAfter;
  };
  const Case cases[] = {
      {"the first of three takes the third in its place", {&a, &b, &c}, &a, {&c, &b}},
      {"the middle one", {&a, &b, &c}, &b, {&a, &c}},
      {"the last one only lowers the count", {&a, &b, &c}, &c, {&a, &b}},
      {"the only one", {&a}, &a, {}},
      {"the first of two equal pointers", {&a, &b, &a}, &a, {&a, &b}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CDynamicContainer<SItem> dc;
    for (SItem *p : cs.apBefore)
      dc.Add(p);
    // Remove returns the count that is left, for example 2 after taking one of three.
    EXPECT_EQ(dc.Remove(cs.pRemove), INDEX(cs.apAfter.size()));
    EXPECT_EQ(PointersOf(dc), cs.apAfter);
  }
}

TEST(DynamicContainer, GetIndexFindsTheFirstEqualPointer) {
  SItem a, b, cMissing;
  CDynamicContainer<SItem> dc;
  EXPECT_EQ(dc.GetIndex(&a), -1);
  dc.Add(&a);
  dc.Add(&b);
  dc.Add(&a);
  EXPECT_EQ(dc.GetIndex(&a), 0);
  EXPECT_EQ(dc.GetIndex(&b), 1);
  EXPECT_EQ(dc.GetIndex(&cMissing), -1);
  EXPECT_EQ(dc.GetIndex(nullptr), -1);
}

TEST(DynamicContainer, RemoveOrderedKeepsTheOrder) {
  SItem a, b, c;
  CDynamicContainer<SItem> dc;
  dc.Add(&a);
  dc.Add(&b);
  dc.Add(&c);
  // The later pointers move down by one and give b, c; Remove would have given c, b.
  dc.RemoveOrdered(&a);
  EXPECT_EQ(PointersOf(dc), (std::vector<const SItem *>{&b, &c}));
}

TEST(DynamicContainer, RemovingAPointerThatIsNotThereReportsAndChangesNothing) {
  SItem a, b, cMissing;
  CCodeGuardCounter cgc;
  CDynamicContainer<SItem> dc;
  dc.Add(&a);
  dc.Add(&b);
  // A failed Remove still returns the count, here the unchanged 2.
  EXPECT_EQ(dc.Remove(&cMissing), 2);
  dc.RemoveOrdered(&cMissing);
  EXPECT_EQ(cgc.Count(), 2);
  EXPECT_EQ(PointersOf(dc), (std::vector<const SItem *>{&a, &b}));
}

TEST(DynamicContainer, TheStorageGrowsLikeAStackArrayAndIsChargedNowhere) {
  // Sized once, so the addresses added below stay valid. 17 is one more than 16, which pushes the
  // capacity to 32.
  std::vector<SItem> aItems(17);
  CAllocationStats &asItems = *memStatsOf<SItem>();
  const ULONG ctObjectsBefore = asItems.as_ctObjects;
  CDynamicContainer<SItem> dc;
  for (SItem &it : aItems)
    dc.Add(&it);
  EXPECT_EQ(dc.ssa_ctAllocated, 32);
  EXPECT_EQ(dc.Count(), 17);
  EXPECT_EQ(dc[16], &aItems[16]);
  EXPECT_EQ(asItems.as_ctObjects, ctObjectsBefore);
}

TEST(DynamicContainer, DeleteAllUsesTheDeleterOfTheObjectsClass) {
  g_apDeletedShapes.clear();
  CCircle::s_ctDestroyed = 0;
  CCircle *pFirst = new CCircle;
  CCircle *pSecond = new CCircle;
  CDynamicContainer<CCircle> dc;
  dc.Add(pFirst);
  // The null between the two circles must not reach the deleter, so the list below has two
  // entries.
  dc.Add(nullptr);
  dc.Add(pSecond);
  dc.DeleteAll();
  EXPECT_EQ(g_apDeletedShapes, (std::vector<const CShape *>{pFirst, pSecond}));
  EXPECT_EQ(CCircle::s_ctDestroyed, 2);
  EXPECT_EQ(dc.ssa_ctAllocated, 0);
  EXPECT_EQ(dc.ssa_pElements, nullptr);
  EXPECT_EQ(dc.ssa_ctUsed, 0);
}

TEST(DynamicContainer, DeleteAllWithoutADeleterTakesTheObjectsOffTheirStatistics) {
  CAllocationStats &as = *memStatsOf<CPlainObject>();
  const ULONG ctObjectsBefore = as.as_ctObjects;
  CPlainObject::s_ctDestroyed = 0;
  CDynamicContainer<CPlainObject> dc;
  // Made with memNew so that creation is counted and memDelete can take it back.
  dc.Add(memNew<CPlainObject>());
  dc.Add(memNew<CPlainObject>());
  EXPECT_EQ(as.as_ctObjects, ctObjectsBefore + 2);
  dc.DeleteAll();
  EXPECT_EQ(CPlainObject::s_ctDestroyed, 2);
  EXPECT_EQ(as.as_ctObjects, ctObjectsBefore);
  EXPECT_EQ(dc.Count(), 0);
}

TEST(DynamicContainer, CopyRefersToTheSameObjects) {
  SItem a, b;
  CDynamicContainer<SItem> dc;
  dc.Add(&a);
  dc.Add(&b);
  const CDynamicContainer<SItem> dcCopy(dc);
  // Removing from the source after the copy shows that the two have separate pointer lists.
  dc.Remove(&a);
  EXPECT_EQ(PointersOf(dcCopy), (std::vector<const SItem *>{&a, &b}));
}
