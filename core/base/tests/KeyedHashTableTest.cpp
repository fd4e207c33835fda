/*
 * Fills tables that chain elements with equal buckets, and checks both the results and the exact
 * layout of the entries. The first entries are the bucket heads, one for each bucket, and further
 * elements of a chain take entries after them or ones freed earlier. The table holds pointers to
 * objects owned by the tests, and a successful Find reorders its chain, so checks of the layout
 * have to come before further lookups.
 */
#include "core/base/KeyedHashTable.h"

#include "core/base/String.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Keyed by a name field that comes after other data.
struct SType {
  INDEX ty_iSize = 0;
  INDEX ty_iFlags = 0;
  IDENT ty_idName;
};
using CTypeTable = CKeyedHashTable<SType, CKeyMember<&SType::ty_idName>>;

// Keyed through a method.
class CGlobal {
public:
  explicit CGlobal(IDENT id) : gl_idName(id) {}
  IDENT GetName() const { return gl_idName; }

private:
  IDENT gl_idName;
};

// Objects with unique names of this test file.
class KeyedHashTable : public testing::Test {
protected:
  SType &MakeType(const std::string &strName) {
    SType &ty = m_aTypes.emplace_back();
    // The prefix keeps these names apart from other texts in the shared identifier table.
    ty.ty_idName = idtFromString(("KeyedHashTableTest." + strName).c_str());
    return ty;
  }
  // The values of a chain from its head.
  std::vector<const SType *> Chain(const CTypeTable &kht, INDEX iHead) {
    std::vector<const SType *> apChain;
    // A head entry exists even for a bucket without elements, so emptiness is read from its mark
    // and not from the chain's length. In a filled chain a negative next marks the end.
    if (kht.kht_aEntries[iHead].khe_iNext == KHE_EMPTY) return apChain;
    for (INDEX i = iHead; i >= 0; i = kht.kht_aEntries[i].khe_iNext) {
      apChain.push_back(kht.kht_aEntries[i].khe_pValue);
    }
    return apChain;
  }
  // A deque, because emplace_back leaves the existing elements where they are. The tables and the
  // tests hold pointers and references to them, which a growing vector would invalidate.
  std::deque<SType> m_aTypes;
};

} // namespace

TEST_F(KeyedHashTable, SetAllocationParametersSizesTheEntries) {
  struct Case {
    INDEX ctBuckets, ctInitial, ctGrow;
    INDEX ctBucketsSet, ctAllocated, ctGrowStep;
  };
  // The initial and grow counts are per bucket: 4 buckets with 2 and 3 give 8 entries allocated
  // and a step of 12. Zeros are raised to 1, so 4, 0, 0 gives 4 and 4, and no buckets become one.
  const Case cases[] = {
      {4, 2, 3, 4, 8, 12},
      {4, 0, 0, 4, 4, 4},
      {0, 1, 1, 1, 1, 1},
      {7, 1, 16, 7, 7, 112},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ctBuckets * 100 + c.ctInitial * 10 + c.ctGrow);
    CTypeTable kht;
    kht.SetAllocationParameters(c.ctBuckets, c.ctInitial, c.ctGrow);
    EXPECT_EQ(kht.kht_ctBuckets, c.ctBucketsSet);
    EXPECT_EQ(kht.kht_ctElements, 0);
    // The heads count as used from the start, so bucket i always has its head at entry i.
    EXPECT_EQ(kht.kht_aEntries.ssa_ctUsed, c.ctBucketsSet);
    EXPECT_EQ(kht.kht_aEntries.ssa_ctAllocated, c.ctAllocated);
    EXPECT_EQ(kht.kht_aEntries.ssa_ctGrowStep, c.ctGrowStep);
    for (INDEX i = 0; i < c.ctBucketsSet; i++)
      EXPECT_EQ(kht.kht_aEntries[i].khe_iNext, KHE_EMPTY);
    EXPECT_EQ(kht.kht_aiFreeEntries.ssa_ctGrowStep, 16);
  }
}

TEST_F(KeyedHashTable, OneBucketChainsEveryElementNewestFirst) {
  SType &a = MakeType("a"), &b = MakeType("b"), &c = MakeType("c");
  CTypeTable kht;
  kht.SetAllocationParameters(1, 1, 1);
  kht.Add(&a);
  kht.Add(&b);
  kht.Add(&c);
  EXPECT_EQ(kht.Count(), 3);
  // A new element goes into the head and the old head's contents move to another entry: b sends a
  // to entry 1, then c sends b to entry 2.
  EXPECT_EQ(Chain(kht, 0), (std::vector<const SType *>{&c, &b, &a}));
}

TEST_F(KeyedHashTable, FindMovesTheFoundElementToTheHead) {
  struct Case {
    const char *strFind;
    std::vector<std::string> astrChainAfter;
  };
  // Added a, b, c: the chain is c, b, a.
  const Case cases[] = {
      {"c", {"c", "b", "a"}},
      {"b", {"b", "c", "a"}},
      {"a", {"a", "c", "b"}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strFind);
    m_aTypes.clear();
    SType &a = MakeType("a"), &b = MakeType("b"), &c = MakeType("c");
    CTypeTable kht;
    kht.SetAllocationParameters(1, 1, 1);
    kht.Add(&a);
    kht.Add(&b);
    kht.Add(&c);
    SType *pFound = nullptr;
    ASSERT_TRUE(kht.Find(idtFromString((std::string("KeyedHashTableTest.") + cs.strFind).c_str()), pFound));
    EXPECT_EQ(idtGetText(pFound->ty_idName), "KeyedHashTableTest." + std::string(cs.strFind));
    std::vector<const SType *> apExpected;
    for (const std::string &str : cs.astrChainAfter) {
      apExpected.push_back(str == "a" ? &a : str == "b" ? &b : &c);
    }
    // Checked before the loop below, whose lookups reorder the chain again.
    EXPECT_EQ(Chain(kht, 0), apExpected);
    // Every element is still found afterwards.
    for (SType *p : {&a, &b, &c}) {
      SType *pAgain = nullptr;
      EXPECT_TRUE(kht.Find(p->ty_idName, pAgain));
      EXPECT_EQ(pAgain, p);
    }
  }
}

TEST_F(KeyedHashTable, FindOnAnEmptyHeadLooksNoFurther) {
  const INDEX ctBuckets = 64;
  SType &tyStored = MakeType("stored");
  const INDEX iStored = INDEX(khtHash(tyStored.ty_idName) % ULONG(ctBuckets));
  SType *ptyMissing = nullptr;
  // The hash comes from the address of the interned text, which can differ between runs, so names
  // are tried until one falls outside the stored element's bucket.
  for (INDEX i = 0; ptyMissing == nullptr; i++) {
    SType &ty = MakeType("missing" + std::to_string(i));
    if (INDEX(khtHash(ty.ty_idName) % ULONG(ctBuckets)) != iStored) ptyMissing = &ty;
  }
  const INDEX iMissing = INDEX(khtHash(ptyMissing->ty_idName) % ULONG(ctBuckets));

  CTypeTable kht;
  kht.SetAllocationParameters(ctBuckets, 1, 1);
  kht.Add(&tyStored);
  // A stale element left in the empty head must not be found: the empty mark ends the search.
  kht.kht_aEntries[iMissing].khe_pValue = ptyMissing;
  kht.kht_aEntries[iMissing].khe_ulHash = khtHash(ptyMissing->ty_idName);
  // Set to a known object first, to show that a failed Find leaves the caller's pointer as it was.
  SType *pFound = &tyStored;
  EXPECT_FALSE(kht.Find(ptyMissing->ty_idName, pFound));
  EXPECT_EQ(pFound, &tyStored);
}

TEST_F(KeyedHashTable, RemoveUnlinksTheObjectAndFreesItsEntry) {
  // Added a, b, c into one bucket: head {next 2, c}, entry 1 {end, a}, entry 2 {next 1, b}.
  struct Case {
    const char *strRemove;
    std::vector<std::string> astrChainAfter;
    INDEX iFreed;
  };
  const Case cases[] = {
      {"c", {"b", "a"}, 2}, // from the head: entry 2 is copied into it
      {"b", {"c", "a"}, 2}, // from the middle
      {"a", {"c", "b"}, 1}, // from the tail
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strRemove);
    m_aTypes.clear();
    SType &a = MakeType("a"), &b = MakeType("b"), &c = MakeType("c");
    auto Named = [&](const std::string &str) { return str == "a" ? &a : str == "b" ? &b : &c; };
    CTypeTable kht;
    kht.SetAllocationParameters(1, 1, 1);
    kht.Add(&a);
    kht.Add(&b);
    kht.Add(&c);
    // Removing b links the head past entry 2 to entry 1; removing a makes entry 2 the end of the
    // chain. In both cases the entry that held the object is the one freed, unlike removal from
    // the head.
    kht.Remove(Named(cs.strRemove));
    EXPECT_EQ(kht.Count(), 2);
    std::vector<const SType *> apExpected;
    for (const std::string &str : cs.astrChainAfter)
      apExpected.push_back(Named(str));
    EXPECT_EQ(Chain(kht, 0), apExpected);
    ASSERT_EQ(kht.kht_aiFreeEntries.Count(), 1);
    EXPECT_EQ(kht.kht_aiFreeEntries[0], cs.iFreed);
    SType *pFound = nullptr;
    // A failed lookup moves nothing, so the chain is still the expected one when d is added.
    EXPECT_FALSE(kht.Find(Named(cs.strRemove)->ty_idName, pFound));

    // The next element takes the freed entry instead of a new one.
    SType &d = MakeType("d");
    kht.Add(&d);
    // The old head's contents move into the freed entry, so the entries stay at 3 and d leads the
    // chain.
    EXPECT_EQ(kht.kht_aEntries.Count(), 3);
    EXPECT_EQ(kht.kht_aiFreeEntries.Count(), 0);
    apExpected.insert(apExpected.begin(), &d);
    EXPECT_EQ(Chain(kht, 0), apExpected);
  }
}

TEST_F(KeyedHashTable, RemovingTheOnlyElementEmptiesTheHead) {
  SType &a = MakeType("a");
  CTypeTable kht;
  kht.SetAllocationParameters(1, 1, 1);
  kht.Add(&a);
  kht.Remove(&a);
  EXPECT_EQ(kht.Count(), 0);
  EXPECT_EQ(kht.kht_aEntries[0].khe_iNext, KHE_EMPTY);
  // With no second entry to copy into it, the head is only marked empty. It must not join the free
  // entries: it belongs to its bucket, and another chain could otherwise take it.
  EXPECT_EQ(kht.kht_aiFreeEntries.Count(), 0);
  SType *pFound = nullptr;
  EXPECT_FALSE(kht.Find(a.ty_idName, pFound));
}

TEST_F(KeyedHashTable, RemoveMatchesByPointerNotByName) {
  SType &a = MakeType("same");
  SType &aTwin = MakeType("same");
  SType &b = MakeType("other");
  CTypeTable kht;
  kht.SetAllocationParameters(1, 1, 1);
  kht.Add(&a);
  // The twin has the same name and hash, so the search meets a's entry and only the pointer tells
  // them apart. The object b shares just the bucket. Removing an object that is not in the table
  // does nothing.
  kht.Remove(&aTwin);
  kht.Remove(&b);
  EXPECT_EQ(kht.Count(), 1);
  SType *pFound = nullptr;
  EXPECT_TRUE(kht.Find(a.ty_idName, pFound));
  EXPECT_EQ(pFound, &a);
}

TEST_F(KeyedHashTable, ALaterAddOfAnEqualNameHidesTheEarlierOne) {
  SType &aOld = MakeType("same");
  SType &aNew = MakeType("same");
  CTypeTable kht;
  kht.SetAllocationParameters(8, 1, 1);
  kht.Add(&aOld);
  // Equal names share a bucket at any bucket count, and the newer one enters at the head, where
  // Find meets it first. Nothing is replaced, so removing it uncovers the older one.
  kht.Add(&aNew);
  SType *pFound = nullptr;
  EXPECT_TRUE(kht.Find(aOld.ty_idName, pFound));
  EXPECT_EQ(pFound, &aNew);
  kht.Remove(&aNew);
  EXPECT_TRUE(kht.Find(aOld.ty_idName, pFound));
  EXPECT_EQ(pFound, &aOld);
}

TEST_F(KeyedHashTable, ManyElementsInFewBucketsAreAllFoundAndRemoved) {
  std::vector<SType *> apTypes;
  for (INDEX i = 0; i < 100; i++)
    apTypes.push_back(&MakeType("many" + std::to_string(i)));
  CTypeTable kht;
  // Eight entries are allocated at first, but 100 elements need at least 100, so the array has to
  // grow several times while chains are in use.
  kht.SetAllocationParameters(8, 1, 2);
  for (SType *p : apTypes)
    kht.Add(p);
  EXPECT_EQ(kht.Count(), 100);
  for (SType *p : apTypes) {
    SType *pFound = nullptr;
    EXPECT_TRUE(kht.Find(p->ty_idName, pFound));
    EXPECT_EQ(pFound, p);
  }
  // The lookups above have already reordered the chains, so these removals hit heads, middles and
  // ends in no planned order.
  for (INDEX i = 0; i < 100; i += 2)
    kht.Remove(apTypes[i]);
  EXPECT_EQ(kht.Count(), 50);
  for (INDEX i = 0; i < 100; i++) {
    SType *pFound = nullptr;
    EXPECT_EQ(kht.Find(apTypes[i]->ty_idName, pFound), i % 2 == 0 ? FALSE : TRUE);
  }
}

TEST_F(KeyedHashTable, ClearFreesTheEntriesAndTheTableCanBeFilledAgain) {
  SType &a = MakeType("a");
  CTypeTable kht;
  kht.SetAllocationParameters(4, 1, 2);
  kht.Add(&a);
  kht.Clear();
  EXPECT_EQ(kht.Count(), 0);
  EXPECT_EQ(kht.kht_aEntries.ssa_pElements, nullptr);
  SType *pFound = nullptr;
  EXPECT_FALSE(kht.Find(a.ty_idName, pFound));
  // Clear gives up the entries but keeps the parameters, so this Add sets up the heads again: 4
  // buckets and a step of 4 * 2 = 8.
  kht.Add(&a);
  EXPECT_TRUE(kht.Find(a.ty_idName, pFound));
  EXPECT_EQ(kht.kht_ctBuckets, 4);
  EXPECT_EQ(kht.kht_aEntries.ssa_ctGrowStep, 8);
}

TEST(KeyedHashTableByMethod, FindsObjectsThroughGetName) {
  CGlobal glA(idtFromString("KeyedHashTableTest.global.a"));
  CGlobal glB(idtFromString("KeyedHashTableTest.global.b"));
  // Without a second template argument the key is read through GetName, so the name field can stay
  // private.
  CKeyedHashTable<CGlobal> kht;
  kht.SetAllocationParameters(2, 1, 1);
  kht.Add(&glA);
  kht.Add(&glB);
  CGlobal *pFound = nullptr;
  EXPECT_TRUE(kht.Find(idtFromString("KeyedHashTableTest.global.b"), pFound));
  EXPECT_EQ(pFound, &glB);
  EXPECT_FALSE(kht.Find(idtFromString("KeyedHashTableTest.global.c"), pFound));
}

TEST(KeyedHashTableHash, IsTheNamePointerRotatedRightByThree) {
  const IDENT id = idtFromString("KeyedHashTableTest.hash");
  const ULONG ulLow = ULONG(reinterpret_cast<std::uintptr_t>(idtGetText(id)));
  // The low three bits move to the top of the 32-bit value: 0x1005 gives 0x200 from the shift and
  // 0xA0000000 from the low bits, together 0xA0000200.
  EXPECT_EQ(khtHash(id), (ulLow >> 3) | ((ulLow & 7u) << 29));
}
