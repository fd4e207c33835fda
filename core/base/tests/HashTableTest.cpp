#include "core/base/HashTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The keys live outside the table, as the identifier texts do: element i's key is g_astrKeys[i].
std::vector<std::string> g_astrKeys;
CHashTable *g_pht = nullptr;
INDEX g_ctRehashes = 0;
bool g_bOneHash = false;

BOOL CompareKey(INDEX iElement, const void *pKey) {
  return g_astrKeys[iElement] == static_cast<const char *>(pKey);
}

ULONG HashKey(const void *pKey) {
  // One hash value for every key puts them all in consecutive buckets from the same start.
  if (g_bOneHash) return 7;
  ULONG ul = 0;
  for (const char *pch = static_cast<const char *>(pKey); *pch != 0; pch++)
    ul = ul * 31 + UBYTE(*pch);
  return ul;
}

void RehashKeys() {
  g_ctRehashes++;
  for (size_t i = 0; i < g_astrKeys.size(); i++)
    g_pht->Insert(g_astrKeys[i].c_str(), INDEX(i));
}

class HashTable : public testing::Test {
protected:
  void SetUp() override {
    g_astrKeys.clear();
    g_ctRehashes = 0;
    g_bOneHash = false;
  }
  void TearDown() override { g_pht = nullptr; }

  // A table of two buckets that grows by two.
  CHashTable &Make() {
    m_pht = std::make_unique<CHashTable>(CompareKey, HashKey, RehashKeys, 2);
    g_pht = m_pht.get();
    return *m_pht;
  }
  // Inserted with the next index, then kept: the owner's order.
  void Add(const std::string &strKey) {
    g_pht->Insert(strKey.c_str(), INDEX(g_astrKeys.size()));
    g_astrKeys.push_back(strKey);
  }
  void ExpectAllFound() {
    for (size_t i = 0; i < g_astrKeys.size(); i++)
      EXPECT_EQ(g_pht->Find(g_astrKeys[i].c_str()), INDEX(i));
  }

  std::unique_ptr<CHashTable> m_pht;
};

} // namespace

TEST_F(HashTable, FindsInsertedElementsAndMissesOthers) {
  CHashTable &ht = Make();
  EXPECT_EQ(ht.Find("a"), -1);
  Add("a");
  Add("b");
  ExpectAllFound();
  EXPECT_EQ(ht.Find("c"), -1);
  EXPECT_EQ(ht.Count(), 2);
}

// Two buckets hold 5 slots each; an insert is made while elements / 10 is at most 0.85, so the ninth fits
// and the tenth grows the table to four buckets (then 17 / 20 lets the eighteenth in, and the nineteenth
// grows it to six).
TEST_F(HashTable, GrowsByTheStepBeyondTheLoadAndKeepsEveryElement) {
  struct Case {
    INDEX ctElements;
    INDEX ctBuckets;
    INDEX ctRehashes;
  };
  const Case cases[] = {
      {9, 2, 0},
      {10, 4, 1},
      {18, 4, 1},
      {19, 6, 2},
  };
  for (bool bOneHash : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.ctElements << (bOneHash ? " one hash" : ""));
      SetUp();
      g_bOneHash = bOneHash;
      CHashTable &ht = Make();
      for (INDEX i = 0; i < c.ctElements; i++)
        Add("key" + std::to_string(i));
      EXPECT_EQ(ht.BucketCount(), c.ctBuckets);
      EXPECT_EQ(g_ctRehashes, c.ctRehashes);
      EXPECT_EQ(ht.Count(), c.ctElements);
      ExpectAllFound();
      EXPECT_EQ(ht.Find("absent"), -1);
    }
  }
}

TEST_F(HashTable, ClearForgetsEveryElementAndKeepsTheBuckets) {
  CHashTable &ht = Make();
  for (INDEX i = 0; i < 12; i++) Add("key" + std::to_string(i));
  const INDEX ctBuckets = ht.BucketCount();
  ht.Clear();
  EXPECT_EQ(ht.Count(), 0);
  EXPECT_EQ(ht.BucketCount(), ctBuckets);
  EXPECT_EQ(ht.Find("key0"), -1);
  EXPECT_EQ(ht.Find("key11"), -1);
  // Filled again from nothing, without a rehash of the old owner's keys.
  g_astrKeys.clear();
  const INDEX ctRehashes = g_ctRehashes;
  Add("again");
  EXPECT_EQ(ht.Find("again"), 0);
  EXPECT_EQ(g_ctRehashes, ctRehashes);
}
