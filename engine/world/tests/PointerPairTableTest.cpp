#include "engine/world/PointerPairTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Stand-in objects: addresses that are only compared, never followed.
void *At(uintptr_t ulAddress) { return reinterpret_cast<void *>(ulAddress); }

// Addresses 8,000 bytes apart hash into one bucket: 0x10000 >> 3 = 8192, bucket 192, and each step adds 1000.
void *Crowded(INDEX i) { return At(0x10000 + uintptr_t(i) * 8000); }

std::vector<void *> FirstsBySecond(const CPointerPairTable &ppt, const void *pSecond) {
  CStaticStackArray<void *> ap;
  ppt.GetFirstsBySecond(pSecond, ap);
  return std::vector<void *>(ap.begin(), ap.end());
}

TEST(PointerPairTableTest, HashFoldsTheWholePointerAndRotates) {
  EXPECT_EQ(CPointerPairIndex::HashOf(At(0x10000)), 0x2000u);
  EXPECT_EQ(CPointerPairIndex::BucketOf(CPointerPairIndex::HashOf(Crowded(0))), 192);
  EXPECT_EQ(CPointerPairIndex::BucketOf(CPointerPairIndex::HashOf(Crowded(5))), 192);
  // The low three bits come round to the top; the high half is folded in.
  EXPECT_EQ(CPointerPairIndex::HashOf(At(0x5)), 0xA0000000u);
  if (sizeof(void *) == 8) {
    EXPECT_EQ(CPointerPairIndex::HashOf(At(uintptr_t(0x8) << 32 | 0x10)), 0x3u);
  }
}

TEST(PointerPairTableTest, ASelfPairIsIgnoredAndADoublePairIsFoundAndRemovedTwice) {
  CPointerPairTable ppt;
  ppt.Add(At(0x100), At(0x100));
  EXPECT_EQ(ppt.ppt_aPairs.Count(), 0);
  EXPECT_EQ(ppt.ppt_ppiFirst.ppi_ctEntries, 0);

  ppt.Add(At(0x100), At(0x200));
  ppt.Add(At(0x100), At(0x200));
  EXPECT_EQ(FirstsBySecond(ppt, At(0x200)), (std::vector<void *>{At(0x100), At(0x100)}));
  ppt.RemoveByFirst(At(0x100));
  EXPECT_TRUE(FirstsBySecond(ppt, At(0x200)).empty());
  EXPECT_EQ(ppt.ppt_ppiFirst.ppi_ctEntries, 0);
  EXPECT_EQ(ppt.ppt_ppiSecond.ppi_ctEntries, 0);
  EXPECT_EQ(ppt.ppt_aPairs[0].pp_pFirst, nullptr);
}

TEST(PointerPairTableTest, TheStoreGrowsBy256AndReusesTheLastFreedIndexFirst) {
  CPointerPairTable ppt;
  for (INDEX i = 0; i < 300; i++) ppt.Add(At(0x1000 + uintptr_t(i) * 16), At(0x8));
  EXPECT_EQ(ppt.ppt_aPairs.Count(), 512);
  EXPECT_EQ(ppt.ppt_aPairs[256].pp_pFirst, At(0x1000 + 256 * 16));
  EXPECT_EQ(ppt.ppt_aPairs[300].pp_pFirst, nullptr);

  ppt.RemoveByFirst(At(0x1000 + 7 * 16));
  ppt.Add(At(0x99990), At(0x8));
  EXPECT_EQ(ppt.ppt_aPairs[7].pp_pFirst, At(0x99990));
  EXPECT_EQ(ppt.ppt_aPairs[300].pp_pFirst, nullptr);
  EXPECT_EQ(INDEX(FirstsBySecond(ppt, At(0x8)).size()), 300);
}

TEST(PointerPairTableTest, RemovingAnUnknownPointerChangesNothing) {
  CPointerPairTable ppt;
  ppt.Add(At(0x100), At(0x200));
  ppt.RemoveByFirst(At(0x200));
  ppt.RemoveBySecond(At(0x100));
  ppt.RemoveBySecond(Crowded(3));
  EXPECT_EQ(FirstsBySecond(ppt, At(0x200)), (std::vector<void *>{At(0x100)}));
  EXPECT_EQ(ppt.ppt_ppiFirst.ppi_ctEntries, 1);
}

TEST(PointerPairTableTest, EveryEntryOfACrowdedChainIsFoundTheLastToo) {
  CPointerPairTable ppt;
  // Three different seconds in one bucket: each, even the one at the chain's end, finds its own first.
  for (INDEX i = 0; i < 3; i++) ppt.Add(At(0x500 + uintptr_t(i) * 8), Crowded(i));
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(FirstsBySecond(ppt, Crowded(i)), (std::vector<void *>{At(0x500 + uintptr_t(i) * 8)}));
  }
  EXPECT_EQ(ppt.ppt_ppiSecond.ppi_aeEntries.Count(), 1002);
}

TEST(PointerPairTableTest, ACrowdedBucketLosesItsHeadMiddleOrTail) {
  struct Case {
    INDEX iRemoved;                 // which first goes (0 was added first: the tail of the chain)
    std::vector<INDEX> aiRemaining; // the firsts found afterwards, newest first
  };
  const Case acs[] = {
      {2, {1, 0}}, // the head, held in the bucket itself
      {1, {2, 0}}, // the middle
      {0, {2, 1}}, // the tail
  };
  for (const Case &cs : acs) {
    CPointerPairTable ppt;
    void *pShared = At(0x40);
    for (INDEX i = 0; i < 3; i++) ppt.Add(Crowded(i), pShared);
    ppt.RemoveByFirst(Crowded(cs.iRemoved));
    std::vector<void *> apExpected;
    for (INDEX i : cs.aiRemaining) apExpected.push_back(Crowded(i));
    EXPECT_EQ(FirstsBySecond(ppt, pShared), apExpected);
    EXPECT_EQ(ppt.ppt_ppiFirst.ppi_ctEntries, 2);
    // The entry freed in the crowded first index is the next one taken.
    EXPECT_EQ(ppt.ppt_ppiFirst.ppi_aiFreeEntries.Count(), 1);
    // The survivors are still found from their own side.
    for (INDEX i : cs.aiRemaining) {
      ppt.RemoveByFirst(Crowded(i));
    }
    EXPECT_TRUE(FirstsBySecond(ppt, pShared).empty());
    EXPECT_EQ(ppt.ppt_ppiFirst.ppi_ctEntries, 0);
    EXPECT_EQ(ppt.ppt_ppiFirst.ppi_aeEntries[192].e_iNext, CPointerPairIndex::PPI_EMPTY);
    // A new pair reuses the spare entries instead of appending.
    for (INDEX i = 0; i < 3; i++) ppt.Add(Crowded(i), pShared);
    EXPECT_EQ(ppt.ppt_ppiFirst.ppi_aeEntries.Count(), 1002);
  }
}

TEST(PointerPairTableTest, RemovingBySecondDropsThePairsFromBothSides) {
  CPointerPairTable ppt;
  ppt.Add(At(0x100), At(0x200));
  ppt.Add(At(0x300), At(0x200));
  ppt.Add(At(0x100), At(0x400));
  ppt.RemoveBySecond(At(0x200));
  EXPECT_TRUE(FirstsBySecond(ppt, At(0x200)).empty());
  EXPECT_EQ(FirstsBySecond(ppt, At(0x400)), (std::vector<void *>{At(0x100)}));
  EXPECT_EQ(ppt.ppt_ppiFirst.ppi_ctEntries, 1);
  ppt.RemoveByFirst(At(0x100));
  EXPECT_TRUE(FirstsBySecond(ppt, At(0x400)).empty());
}

TEST(PointerPairTableTest, SteadyUseReusesEveryFreedSlotInsteadOfGrowing) {
  CPointerPairTable ppt;
  // 1,000 pairs fill four steps of the store; all share one second, and their firsts crowd two buckets.
  auto Fill = [&ppt] {
    for (INDEX i = 0; i < 1000; i++) ppt.Add(i % 2 == 0 ? Crowded(i) : At(0x20000 + uintptr_t(i) * 8000), At(0x40));
  };
  Fill();
  const INDEX ctPairs = ppt.ppt_aPairs.Count();
  const INDEX ctFirstEntries = ppt.ppt_ppiFirst.ppi_aeEntries.Count();
  const INDEX ctSecondEntries = ppt.ppt_ppiSecond.ppi_aeEntries.Count();
  EXPECT_EQ(ctPairs, 1024);
  // Each crowded bucket holds 500 pairs: the bucket and 499 appended entries each, on both sides alike.
  EXPECT_EQ(ctFirstEntries, 1000 + 2 * 499);
  EXPECT_EQ(ctSecondEntries, 1000 + 999);
  for (INDEX iRound = 0; iRound < 3; iRound++) {
    ppt.RemoveBySecond(At(0x40));
    EXPECT_TRUE(FirstsBySecond(ppt, At(0x40)).empty());
    Fill();
    EXPECT_EQ(ppt.ppt_aPairs.Count(), ctPairs);
    EXPECT_EQ(ppt.ppt_ppiFirst.ppi_aeEntries.Count(), ctFirstEntries);
    EXPECT_EQ(ppt.ppt_ppiSecond.ppi_aeEntries.Count(), ctSecondEntries);
    EXPECT_EQ(INDEX(FirstsBySecond(ppt, At(0x40)).size()), 1000);
  }
}

} // namespace
