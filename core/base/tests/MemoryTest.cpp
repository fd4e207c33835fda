#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/base/tests/CodeGuardCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Each test charges a statistics record of its own, so that counters start at zero.
template <int N> struct CTestType {};

struct CCounters {
  ULONG ctObjects, ctArrays, ctOperations, slBytes;
  bool operator==(const CCounters &) const = default;
};

CCounters CountersOf(const CAllocationStats *pStats) {
  return {pStats->as_ctObjects, pStats->as_ctArrays, pStats->as_ctOperations, pStats->as_slBytes};
}

void PrintTo(const CCounters &c, std::ostream *pos) {
  *pos << "{objects " << c.ctObjects << ", arrays " << c.ctArrays << ", operations " << c.ctOperations
       << ", bytes " << c.slBytes << "}";
}

ULONG WordBefore(const void *p) {
  ULONG ul;
  std::memcpy(&ul, static_cast<const char *>(p) - 4, 4);
  return ul;
}

bool IsAligned16(const void *p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

ULONG TotalAllocated() {
  CHeapInfo hi;
  memGetHeapInfo(hi);
  return hi.hi_slTotalAllocated;
}

// Sets the thread's CRT-heap flag for the test's duration.
class CCRTHeapScope {
public:
  CCRTHeapScope() { memCRTHeapFlag() = 1; }
  ~CCRTHeapScope() { memCRTHeapFlag() = 0; }
};

} // namespace

TEST(Memory, ArrayHeaderHoldsCountWithBit31AndChargesElements) {
  CAllocationStats *pStats = memStatsOf<CTestType<1>>();
  // 3 elements of 8 bytes.
  void *p = memAllocateArray(24, 3, pStats);
  EXPECT_TRUE(IsAligned16(p));
  EXPECT_EQ(WordBefore(p), 0x80000003UL);
  // The block holds the elements and the 16 bytes reserved in front of them.
  EXPECT_EQ(CountersOf(pStats), (CCounters{3, 1, 1, 40}));

  memReportFreeArray(p, pStats);
  EXPECT_EQ(CountersOf(pStats), (CCounters{0, 0, 2, 0}));
  memFreeArray(p);
}

TEST(Memory, ArrayWithCallersOwnCountFirstIsRecognisedAndFreedWhole) {
  CAllocationStats *pStats = memStatsOf<CTestType<2>>();
  char *p = static_cast<char *>(memAllocateArray(4 + 3 * 8, 3, pStats));
  const ULONG ctOwn = 3;
  std::memcpy(p, &ctOwn, 4);
  char *pElements = p + 4;
  EXPECT_EQ(WordBefore(p), 0x80000003UL);

  memReportFreeArray(pElements, pStats);
  EXPECT_EQ(CountersOf(pStats), (CCounters{0, 0, 2, 0}));
  // AddressSanitizer reports a leak or a bad free unless this frees the whole block.
  memFreeArray(pElements - 4);
}

namespace {
// Objects that note the order in which they are destroyed.
struct CNoted {
  static inline std::vector<INDEX> s_aiDestroyed;
  INDEX no_i = 0;
  ~CNoted() { s_aiDestroyed.push_back(no_i); }
};
CNoted *NewNotedArray(INDEX ct, CAllocationStats *pStats) {
  CNoted *p = static_cast<CNoted *>(memAllocateArray(sizeof(CNoted) * size_t(ct), ct, pStats));
  for (INDEX i = 0; i < ct; i++) new (p + i) CNoted{i};
  return p;
}
} // namespace

TEST(Memory, DeletingAnObjectArrayDestroysItsElementsLastToFirstAndDischargesIt) {
  CAllocationStats *pStats = memStatsOf<CTestType<9>>();
  CNoted *p = NewNotedArray(3, pStats);
  EXPECT_EQ(memGetArrayCount(p), 3);
  EXPECT_EQ(CountersOf(pStats).ctObjects, 3u);
  CNoted::s_aiDestroyed.clear();
  memDeleteObjectArray(p, pStats);
  EXPECT_EQ(CNoted::s_aiDestroyed, (std::vector<INDEX>{2, 1, 0}));
  EXPECT_EQ(CountersOf(pStats), (CCounters{0, 0, 2, 0}));

  memDeleteObjectArray<CNoted>(nullptr, pStats);
  EXPECT_EQ(memGetArrayCount(nullptr), 0);
  EXPECT_EQ(CountersOf(pStats), (CCounters{0, 0, 2, 0}));
}

TEST(Memory, AnObjectArrayWithoutHeaderIsLeftAloneAfterACodeGuard) {
  CAllocationStats *pStats = memStatsOf<CTestType<10>>();
  CCRTHeapScope crt;
  CNoted *p = NewNotedArray(2, pStats);
  CNoted::s_aiDestroyed.clear();
  {
    CCodeGuardCounter cgc;
    memDeleteObjectArray(p, pStats);
    EXPECT_EQ(cgc.Count(), 1);
  }
  EXPECT_TRUE(CNoted::s_aiDestroyed.empty());
  // Still the caller's to free; AddressSanitizer reports a leak or a bad free otherwise.
  memFreeArray(p);
}

TEST(Memory, NullStatisticsChargeTheUnknownType) {
  CAllocationStats *pUnknown = memStatsOf<void>();
  const CCounters before = CountersOf(pUnknown);
  void *p = memAllocate(48, nullptr);
  EXPECT_EQ(CountersOf(pUnknown),
            (CCounters{before.ctObjects + 1, before.ctArrays, before.ctOperations + 1, before.slBytes + 48}));
  memReportFree(p, nullptr);
  memFree(p);
  EXPECT_EQ(CountersOf(pUnknown),
            (CCounters{before.ctObjects, before.ctArrays, before.ctOperations + 2, before.slBytes}));
}

TEST(Memory, CRTHeapFlagSkipsHeaderAndStatistics) {
  CAllocationStats *pStats = memStatsOf<CTestType<3>>();
  CCRTHeapScope crt;
  void *pArray = memAllocateArray(24, 3, pStats);
  void *pBlock = memAllocate(16, pStats);
  EXPECT_EQ(CountersOf(pStats), (CCounters{0, 0, 0, 0}));
  memReportFreeArray(pArray, pStats);
  memReportFree(pBlock, pStats);
  EXPECT_EQ(CountersOf(pStats), (CCounters{0, 0, 0, 0}));
  // These are the C library's blocks with nothing in front: freeing them there must be clean.
  memFreeArray(pArray);
  memFree(pBlock);
  void *pUncounted = memAllocateUncounted(10);
  memFree(pUncounted);
}

TEST(Memory, EngineHeapPathsIgnoreTheCRTHeapFlag) {
  CAllocationStats *pStats = memStatsOf<CTestType<4>>();
  CCRTHeapScope crt;
  void *p = memAllocateFromHeap(20, pStats);
  EXPECT_EQ(CountersOf(pStats), (CCounters{1, 0, 1, 20}));
  EXPECT_EQ(memGetUsableSize(p), 20u);
  memFreeCounted(p, pStats);
  EXPECT_EQ(CountersOf(pStats), (CCounters{0, 0, 2, 0}));
}

TEST(Memory, ReallocateToOwnUsableSizeReturnsSameBlock) {
  void *p = memAllocateRaw(40);
  ASSERT_EQ(memGetUsableSize(p), 40u);
  EXPECT_EQ(memReallocate(p, 40), p);
  memHeapFree(p);
}

TEST(Memory, ReallocateKeepsContentsAndNullAllocates) {
  char *p = static_cast<char *>(memReallocate(nullptr, 8));
  EXPECT_EQ(memGetUsableSize(p), 8u);
  std::memcpy(p, "abcdefg", 8);
  p = static_cast<char *>(memReallocate(p, 4000));
  EXPECT_TRUE(IsAligned16(p));
  EXPECT_STREQ(p, "abcdefg");
  EXPECT_EQ(memGetUsableSize(p), 4000u);
  memHeapFree(p);
}

// The string heap's pattern: allocate, grow, shrink, free counted. The byte counter must come back to
// where it started, which it does only if reallocation moves the size change onto the block's record.
TEST(Memory, ReallocationKeepsTypeBytesExact) {
  CAllocationStats *pStats = memStatsOf<CTestType<5>>();
  void *p = memAllocateFromHeap(16, pStats);
  p = memReallocate(p, 64);
  EXPECT_EQ(CountersOf(pStats), (CCounters{1, 0, 1, 64}));
  p = memReallocate(p, 8);
  EXPECT_EQ(CountersOf(pStats), (CCounters{1, 0, 1, 8}));
  memFreeCounted(p, pStats);
  EXPECT_EQ(CountersOf(pStats), (CCounters{0, 0, 2, 0}));
}

// A run of operations on a few blocks, with every counter worked out after each step.
TEST(Memory, StatisticsStayExactThroughMixedOperations) {
  enum EOp { ALLOCATE, ALLOCATE_FROM_HEAP, ALLOCATE_ARRAY, ALLOCATE_ARRAY_FROM_HEAP, REALLOCATE, REPORT_FREE,
             REPORT_FREE_ARRAY, FREE_COUNTED, FREE_ARRAY_COUNTED };
  struct Case {
    EOp op;
    int iSlot;
    size_t size;
    INDEX ctElements;
    CCounters expected;
  };
  const Case cases[] = {
      {ALLOCATE_FROM_HEAP, 0, 10, 0, {1, 0, 1, 10}},
      {ALLOCATE, 1, 32, 0, {2, 0, 2, 42}},
      {REALLOCATE, 0, 100, 0, {2, 0, 2, 132}},
      {ALLOCATE_ARRAY, 2, 24, 3, {5, 1, 3, 172}},  // 24 bytes and the 16-byte header reserve
      {REALLOCATE, 0, 4, 0, {5, 1, 3, 76}},
      {ALLOCATE_ARRAY_FROM_HEAP, 3, 50, 5, {10, 2, 4, 126}},
      {REALLOCATE, 3, 70, 0, {10, 2, 4, 146}},
      {FREE_COUNTED, 0, 0, 0, {9, 2, 5, 142}},
      {REPORT_FREE_ARRAY, 2, 0, 0, {6, 1, 6, 102}},
      // A block without a header carries no count: its objects stay, its bytes go.
      {FREE_ARRAY_COUNTED, 3, 0, 0, {6, 0, 7, 32}},
      {REPORT_FREE, 1, 0, 0, {5, 0, 8, 0}},
  };
  CAllocationStats *pStats = memStatsOf<CTestType<6>>();
  void *apSlots[4] = {};
  for (const Case &c : cases) {
    void *&p = apSlots[c.iSlot];
    switch (c.op) {
    case ALLOCATE: p = memAllocate(c.size, pStats); break;
    case ALLOCATE_FROM_HEAP: p = memAllocateFromHeap(c.size, pStats); break;
    case ALLOCATE_ARRAY: p = memAllocateArray(c.size, c.ctElements, pStats); break;
    case ALLOCATE_ARRAY_FROM_HEAP: p = memAllocateArrayFromHeap(c.size, c.ctElements, pStats); break;
    case REALLOCATE: p = memReallocate(p, c.size); break;
    case REPORT_FREE: memReportFree(p, pStats); memFree(p); break;
    case REPORT_FREE_ARRAY: memReportFreeArray(p, pStats); memFreeArray(p); break;
    case FREE_COUNTED: memFreeCounted(p, pStats); break;
    case FREE_ARRAY_COUNTED: memFreeArrayCounted(p, pStats); break;
    }
    EXPECT_EQ(CountersOf(pStats), c.expected) << "after step " << (&c - cases);
  }
}

TEST(Memory, TotalAllocatedFollowsUsableSizes) {
  const ULONG slStart = TotalAllocated();
  void *p = memHeapAllocate(1000);
  EXPECT_EQ(TotalAllocated(), slStart + 1000);
  p = memReallocate(p, 3000);
  EXPECT_EQ(TotalAllocated(), slStart + 3000);
  void *pArray = memAllocateArray(100, 10, memStatsOf<CTestType<7>>());
  EXPECT_EQ(TotalAllocated(), slStart + 3000 + 116);
  memReportFreeArray(pArray, memStatsOf<CTestType<7>>());
  memFreeArray(pArray);
  memHeapFree(p);
  EXPECT_EQ(TotalAllocated(), slStart);
}

TEST(Memory, EveryPathReturns16ByteAlignedBlocks) {
  for (size_t size : {size_t(0), size_t(1), size_t(15), size_t(17), size_t(4096), size_t(100000)}) {
    void *p = memAllocate(size, nullptr);
    void *pArray = memAllocateArray(size, 1, nullptr);
    void *pRaw = memAllocateRaw(size);
    EXPECT_TRUE(IsAligned16(p) && IsAligned16(pArray) && IsAligned16(pRaw)) << "size " << size;
    memReportFree(p, nullptr);
    memFree(p);
    memReportFreeArray(pArray, nullptr);
    memFreeArray(pArray);
    memHeapFree(pRaw);
  }
}

TEST(Memory, UsableSizeOfNullIsZero) { EXPECT_EQ(memGetUsableSize(nullptr), 0u); }

namespace {

std::vector<void *> g_apReleased;
void RecordRelease(void *pBlock) { g_apReleased.push_back(pBlock); }

class MemoryHandles : public ::testing::Test {
protected:
  void SetUp() override {
    g_apReleased.clear();
    memSetReleaseHandlesHook(&RecordRelease);
  }
  void TearDown() override { memSetReleaseHandlesHook(nullptr); }
};

} // namespace

TEST_F(MemoryHandles, FreeingAFlaggedBlockReleasesItsHandlesFirst) {
  void *p = memAllocateRaw(64);
  EXPECT_FALSE(memIsHandleBlock(p));
  memMarkHandleBlock(p);
  EXPECT_TRUE(memIsHandleBlock(p));
  memHeapFree(p);
  EXPECT_EQ(g_apReleased, std::vector<void *>{p});
}

TEST_F(MemoryHandles, ClearedOrUnflaggedBlocksReleaseNothing) {
  void *p = memAllocateRaw(64);
  memMarkHandleBlock(p);
  memClearHandleBlock(p);
  EXPECT_FALSE(memIsHandleBlock(p));
  memHeapFree(p);
  EXPECT_TRUE(g_apReleased.empty());
}

TEST_F(MemoryHandles, ReallocationReleasesHandlesAndClearsTheFlag) {
  void *p = memAllocateRaw(64);
  memMarkHandleBlock(p);
  void *pOld = p;
  p = memReallocate(p, 128);
  EXPECT_EQ(g_apReleased, std::vector<void *>{pOld});
  EXPECT_FALSE(memIsHandleBlock(p));
  memHeapFree(p);
  EXPECT_EQ(g_apReleased.size(), 1u);
}

TEST_F(MemoryHandles, ReallocationToTheSameSizeLeavesTheBlockAlone) {
  void *p = memAllocateRaw(64);
  memMarkHandleBlock(p);
  EXPECT_EQ(memReallocate(p, 64), p);
  EXPECT_TRUE(g_apReleased.empty());
  EXPECT_TRUE(memIsHandleBlock(p));
  memClearHandleBlock(p);
  memHeapFree(p);
}

TEST(Memory, ExternalBytesAreRoundedUpToTheirGranularity) {
  struct Case {
    SQUAD slBytes;
    ULONG ulGranularity;
    SQUAD slExpectedChange;
  };
  const Case cases[] = {
      {1000, 256, 1024}, {1024, 256, 1024}, {1, 4096, 4096}, {0, 256, 0}, {7, 0, 7},
  };
  for (const Case &c : cases) {
    CHeapInfo hiBefore, hiAfter;
    memGetHeapInfo(hiBefore);
    memReportExternal(c.slBytes, c.ulGranularity);
    memGetHeapInfo(hiAfter);
    EXPECT_EQ(SQUAD(hiAfter.hi_slExternalBytes) - SQUAD(hiBefore.hi_slExternalBytes), c.slExpectedChange)
        << c.slBytes << " by " << c.ulGranularity;
    // The same report with a negative size takes the block back out.
    memReportExternal(-c.slBytes, c.ulGranularity);
    memGetHeapInfo(hiAfter);
    EXPECT_EQ(hiAfter.hi_slExternalBytes, hiBefore.hi_slExternalBytes);
  }
}

TEST(Memory, AvailablePhysicalMemoryIsReported) { EXPECT_GT(memGetAvailablePhysical(), 0u); }

TEST(Memory, HeapLockIsRecursive) {
  void *p = memAllocate(8, nullptr);
  {
    CScopedLock slOuter(memGetHeapLock());
    // Marking and asking about a handle block take the heap lock again: this thread holding it does not wait.
    memMarkHandleBlock(p);
    EXPECT_TRUE(memIsHandleBlock(p));
    memClearHandleBlock(p);
    EXPECT_TRUE(memGetHeapLock().IsLockedByThisThread());
  }
  memReportFree(p, nullptr);
  memFree(p);
}

TEST(Memory, PeakOfTakenBytesFollowsTheLargestTotal) {
  CHeapInfo hiBefore, hiHeld, hiAfter;
  memGetHeapInfo(hiBefore);
  // A block larger than the whole heap so far raises the peak to the total with it: its bytes and header.
  constexpr ULONG ulSize = 16 << 20;
  void *p = memHeapAllocate(ulSize);
  memGetHeapInfo(hiHeld);
  memHeapFree(p);
  memGetHeapInfo(hiAfter);
  const ULONG ulExpectedPeak = std::max(hiBefore.hi_slPeakSystemBytes, hiBefore.hi_slSystemBytes + ulSize + 16);
  EXPECT_EQ(hiHeld.hi_slSystemBytes, hiBefore.hi_slSystemBytes + ulSize + 16);
  EXPECT_EQ(hiHeld.hi_slPeakSystemBytes, ulExpectedPeak);
  EXPECT_EQ(hiAfter.hi_slSystemBytes, hiBefore.hi_slSystemBytes);
  EXPECT_EQ(hiAfter.hi_slPeakSystemBytes, ulExpectedPeak);
}

TEST(Memory, CountersStayExactUnderConcurrentThreads) {
  CAllocationStats *pStats = memStatsOf<CTestType<8>>();
  constexpr int ctThreads = 4;
  constexpr int ctRounds = 2000;
  CHeapInfo hiBefore, hiAfter;
  memGetHeapInfo(hiBefore);
  std::vector<std::thread> aThreads;
  for (int iThread = 0; iThread < ctThreads; iThread++) {
    aThreads.emplace_back([pStats] {
      for (int i = 0; i < ctRounds; i++) {
        void *p = memAllocateFromHeap(24, pStats);
        p = memReallocate(p, 40);
        memFreeCounted(p, pStats);
      }
    });
  }
  for (std::thread &th : aThreads) th.join();
  EXPECT_EQ(CountersOf(pStats), (CCounters{0, 0, 2 * ctThreads * ctRounds, 0}));
  // The heap's totals are back where they were; at most every thread's 40-byte block and its 16-byte header
  // were live at once.
  memGetHeapInfo(hiAfter);
  EXPECT_EQ(hiAfter.hi_slTotalAllocated, hiBefore.hi_slTotalAllocated);
  EXPECT_EQ(hiAfter.hi_slSystemBytes, hiBefore.hi_slSystemBytes);
  EXPECT_LE(hiAfter.hi_slPeakSystemBytes,
            std::max(hiBefore.hi_slPeakSystemBytes, hiBefore.hi_slSystemBytes + ctThreads * (40 + 16)));
}

TEST(MemoryDeathTest, ExhaustionIsAFatalError) {
  // A request the heap's 32-bit sizes cannot hold fails at once, without asking the system.
  EXPECT_EXIT(memAllocate(size_t(1) << 32, nullptr), ::testing::ExitedWithCode(1), "Not enough memory");
}

namespace {

int g_ctCodeGuards = 0;
void CountCodeGuard(const char *, int) { g_ctCodeGuards++; }

class StackAllocator : public ::testing::Test {
protected:
  void SetUp() override {
    g_ctCodeGuards = 0;
    m_pfOldHook = dbgSetCodeGuardHook(&CountCodeGuard);
  }
  void TearDown() override { dbgSetCodeGuardHook(m_pfOldHook); }
  FCodeGuardHook m_pfOldHook = nullptr;
};

} // namespace

TEST_F(StackAllocator, AllocationsFollowEachOtherIn16ByteSteps) {
  CStackAllocator sa;
  char *p1 = static_cast<char *>(sa.Allocate(10));
  char *p2 = static_cast<char *>(sa.Allocate(16));
  char *p3 = static_cast<char *>(sa.Allocate(1));
  EXPECT_TRUE(IsAligned16(p1));
  EXPECT_EQ(p2, p1 + 16);
  EXPECT_EQ(p3, p2 + 16);
}

TEST_F(StackAllocator, ANewBlockHoldsSixteenTimesTheRequest) {
  CStackAllocator sa;
  // The first request of 32 bytes makes a block of 512: sixteen of them fit, the seventeenth does not.
  char *pFirst = static_cast<char *>(sa.Allocate(32));
  char *pLast = pFirst;
  for (int i = 1; i < 16; i++) pLast = static_cast<char *>(sa.Allocate(32));
  EXPECT_EQ(pLast, pFirst + 15 * 32);
  char *pNext = static_cast<char *>(sa.Allocate(32));
  EXPECT_FALSE(pNext >= pFirst && pNext < pFirst + 512);
  // A big request after a small block gets its own block of sixteen times its size.
  char *pBig = static_cast<char *>(sa.Allocate(1024));
  std::memset(pBig, 0x5A, 1024);
}

TEST_F(StackAllocator, OnlyTheLastAllocationCanBeGivenBack) {
  CStackAllocator sa;
  char *p1 = static_cast<char *>(sa.Allocate(16));
  char *p2 = static_cast<char *>(sa.Allocate(16));
  sa.Free(p2);
  // The fill rolled back: the next allocation takes the same place.
  EXPECT_EQ(sa.Allocate(16), p2);
  sa.Free(p2);
  EXPECT_EQ(g_ctCodeGuards, 0);

  // A second free in a row and a free of an older allocation are refused and change nothing.
  sa.Free(p2);
  sa.Free(p1);
  EXPECT_EQ(sa.Allocate(16), p2);
  // The code guard reports these once for the whole run.
  EXPECT_LE(g_ctCodeGuards, 1);
}

TEST_F(StackAllocator, ClearGivesEveryBlockBack) {
  CStackAllocator sa;
  for (int i = 0; i < 40; i++) sa.Allocate(size_t(64 * (i + 1)));
  sa.Clear();
  // The allocator is usable again after a clear; AddressSanitizer checks that the old blocks are gone.
  void *p = sa.Allocate(8);
  sa.Free(p);
  EXPECT_EQ(g_ctCodeGuards, 0);
}
