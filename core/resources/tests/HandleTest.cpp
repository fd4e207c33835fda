/*
 * Drives the handle table through hdlGetHandle, hdlGetObject, hdlReserveHandle and hdlHash,
 * reading a handle as a slot index in the low 24 bits and a generation in the high 8. The table
 * outlives a single test, so the tests compare handles with one another rather than expect fixed
 * values, and the two that depend on how many slots were taken before them skip themselves when it
 * is too late. The number of slots taken is learned from the console line that hdlReportHandles
 * writes, caught by a CLogWatch.
 */
#include "ResourceTestSupport.h"
#include "SmartObjectTestClasses.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// For 0x02000005 this gives slot 5, and GenerationOf gives 2.
ULONG IndexOf(ULONG ulHandle) { return ulHandle & 0x00FFFFFFUL; }
ULONG GenerationOf(ULONG ulHandle) { return ulHandle >> 24; }

// The reports of hdlReportHandles and the table among the lines a watch has seen, as their numbers.
std::vector<INDEX> Reports(const CLogWatch &lw) {
  std::vector<INDEX> actUsed;
  for (const auto &line : lw.Find("Number of handles used: ")) {
    // A line whose number does not parse is left out of the result.
    INDEX ctUsed = -1;
    if (std::sscanf(line.second.c_str(), "Number of handles used: %d", &ctUsed) == 1) actUsed.push_back(ctUsed);
  }
  return actUsed;
}

// The number of slots ever taken, as the report gives it.
INDEX UsedSlots() {
  // The watch is made before the report so that it sees the line. No line found gives -1, which
  // cannot be mistaken for an untouched table's 0.
  CLogWatch lw;
  hdlReportHandles();
  const std::vector<INDEX> actUsed = Reports(lw);
  return actUsed.empty() ? -1 : actUsed.back();
}

class HandleTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterTestClasses();
    hdlStartup();
  }

  CSoCounted *NewCounted() { return memNew<CSoCounted>(&m_ctDestroyed); }

  // The objects from NewCounted count their destruction through this address, so a test must
  // delete them before its fixture goes away.
  std::atomic<INDEX> m_ctDestroyed{0};
};

TEST_F(HandleTest, NullGivesTheNullHandleAndBack) {
  EXPECT_EQ(hdlGetHandle(nullptr), 0UL);
  EXPECT_EQ(hdlGetObject(0), nullptr);
  Handle<CSoCounted> hco;
  EXPECT_TRUE(hco.IsNull());
  EXPECT_EQ(hco.Get(), nullptr);
}

TEST_F(HandleTest, TheFirstHandleOfTheProcessIsSlotOneGenerationZero) {
  if (UsedSlots() != 0) GTEST_SKIP() << "another test of this process took handles first";
  CSoCounted *pco = NewCounted();
  EXPECT_EQ(hdlGetHandle(pco), 1UL);
  // One handle brings the count from 0 to 2, because slot 0, which names no object, is counted
  // along with slot 1.
  EXPECT_EQ(UsedSlots(), 2);
  memDeleteObject(pco);
}

TEST_F(HandleTest, AnObjectKeepsOneHandleWhileItLives) {
  CSoCounted *pco = NewCounted();
  const ULONG ulHandle = hdlGetHandle(pco);
  EXPECT_NE(IndexOf(ulHandle), 0UL);
  EXPECT_EQ(hdlGetHandle(pco), ulHandle);
  EXPECT_EQ(hdlGetObject(ulHandle), pco);
  const Handle<CSoCounted> hco(pco);
  EXPECT_EQ(hco.GetHandle(), ulHandle);
  EXPECT_EQ(hco.Get(), pco);
  EXPECT_EQ(&hco->co_iValue, &pco->co_iValue);
  memDeleteObject(pco);
}

TEST_F(HandleTest, AFreedObjectsHandleResolvesToNullAndItsSlotIsReusedOneGenerationUp) {
  CSoCounted *pco1 = NewCounted();
  Ptr<CSoCounted> pcoOwner(pco1);
  const Handle<CSoCounted> hco1(pco1);
  pcoOwner = nullptr; // the last release deletes, and the heap retires the handle
  EXPECT_EQ(m_ctDestroyed, 1);
  EXPECT_EQ(hco1.Get(), nullptr);

  // The new object takes the slot just freed, so the two handles share an index and only the
  // generation keeps hco1 from resolving to pco2.
  CSoCounted *pco2 = NewCounted();
  const Handle<CSoCounted> hco2(pco2);
  EXPECT_EQ(IndexOf(hco2.GetHandle()), IndexOf(hco1.GetHandle()));
  EXPECT_EQ(GenerationOf(hco2.GetHandle()), GenerationOf(hco1.GetHandle()) + 1);
  EXPECT_EQ(hco1.Get(), nullptr);
  EXPECT_EQ(hco2.Get(), pco2);
  EXPECT_TRUE(hco1 != hco2);
  memDeleteObject(pco2);
}

TEST_F(HandleTest, ResizingTheObjectsBlockRetiresItsHandle) {
  // An object placed in a raw heap block, as code that manages its own storage does.
  void *pBlock = memAllocateUncounted(sizeof(CSoCounted));
  CSoCounted *pco = new (pBlock) CSoCounted(&m_ctDestroyed);
  const ULONG ulHandle = hdlGetHandle(pco);
  ASSERT_EQ(hdlGetObject(ulHandle), pco);
  // The resize may move the block and leave pco stale. The object was placed by hand, so its
  // destructor is also called by hand, through the address returned here.
  pBlock = memReallocate(pBlock, sizeof(CSoCounted) + 4096);
  EXPECT_EQ(hdlGetObject(ulHandle), nullptr);
  static_cast<CSoCounted *>(pBlock)->~CSoCounted();
  memFree(pBlock);
}

TEST_F(HandleTest, HandlesThatNameNoObjectResolveToNull) {
  CSoCounted *pco = NewCounted();
  const ULONG ulHandle = hdlGetHandle(pco);
  struct Case {
    const char *strWhat;
    ULONG ulHandle;
  };
  // The XOR flips the lowest bit of the generation and leaves the slot alone: generation 0 becomes
  // 1, and 1 becomes 0. The reserved handle has a slot of its own but no object in it.
  const Case cases[] = {
      {"another generation", ULONG(ulHandle ^ 0x01000000U)},
      {"slot 0", 0x01000000UL},
      {"beyond the slots ever taken", 0x00FFFFFFUL},
      {"reserved", hdlReserveHandle()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    EXPECT_EQ(hdlGetObject(c.ulHandle), nullptr);
  }
  // The real handle must still resolve after the failed lookups, one of which went to its own
  // slot.
  EXPECT_EQ(hdlGetObject(ulHandle), pco);
  memDeleteObject(pco);
}

TEST_F(HandleTest, ReservedHandlesAreDistinctSlots) {
  const ULONG ulHandle1 = hdlReserveHandle();
  const ULONG ulHandle2 = hdlReserveHandle();
  EXPECT_NE(IndexOf(ulHandle1), 0UL);
  EXPECT_NE(IndexOf(ulHandle2), 0UL);
  EXPECT_NE(IndexOf(ulHandle1), IndexOf(ulHandle2));
}

// A slot serves generations 0 to 254 and is then retired: the generation never wraps around, so no old
// handle can come to name a later object.
TEST_F(HandleTest, ASlotIsRetiredInsteadOfWrappingItsGeneration) {
  CSoCounted *pco = NewCounted();
  // Earlier tests may have used this slot already, so the loop starts from its present generation.
  // From generation 0 it runs 254 times and ends with a live object at generation 254.
  const ULONG ulFirst = hdlGetHandle(pco);
  const ULONG ulSlot = IndexOf(ulFirst);
  std::vector<ULONG> aulOld;
  // The most recently released slot is reused first, so each new object gets this slot again.
  for (ULONG ulGeneration = GenerationOf(ulFirst); ulGeneration < 254; ulGeneration++) {
    // The handle is kept before the object is deleted, so that every generation can be tried again
    // at the end.
    aulOld.push_back(hdlGetHandle(pco));
    memDeleteObject(pco);
    pco = NewCounted();
    const ULONG ulHandle = hdlGetHandle(pco);
    ASSERT_EQ(IndexOf(ulHandle), ulSlot);
    ASSERT_EQ(GenerationOf(ulHandle), ulGeneration + 1);
  }
  EXPECT_EQ(GenerationOf(hdlGetHandle(pco)), 254UL);
  aulOld.push_back(hdlGetHandle(pco));
  // Releasing generation 254 retires the slot, so the next object must get a different one.
  memDeleteObject(pco);

  CSoCounted *pcoNext = NewCounted();
  EXPECT_NE(IndexOf(hdlGetHandle(pcoNext)), ulSlot);
  for (ULONG ulOld : aulOld) EXPECT_EQ(hdlGetObject(ulOld), nullptr);
  EXPECT_EQ(hdlGetObject((255UL << 24) | ulSlot), nullptr);
  memDeleteObject(pcoNext);
}

// Far more objects than the object table has chains: lookups walk and reorder chains, removals take
// heads and middles out of them.
TEST_F(HandleTest, ManyObjectsKeepTheirHandlesUntilEachIsFreed) {
  constexpr INDEX ctObjects = 12000;
  std::vector<CSoCounted *> apco;
  std::vector<ULONG> aulHandles;
  for (INDEX i = 0; i < ctObjects; i++) {
    apco.push_back(NewCounted());
    aulHandles.push_back(hdlGetHandle(apco.back()));
  }
  // Asking in the reverse of the order of creation makes the lookups reach for objects entered
  // long before the latest ones.
  for (INDEX i = ctObjects - 1; i >= 0; i--) ASSERT_EQ(hdlGetHandle(apco[i]), aulHandles[i]);
  // Every third object first, then the rest from the end.
  for (INDEX i = 0; i < ctObjects; i += 3) {
    memDeleteObject(apco[i]);
    apco[i] = nullptr;
  }
  // Survivors are checked in both directions, handle to object and object to handle, since
  // removing a neighbour from a chain could break either.
  for (INDEX i = 0; i < ctObjects; i++) {
    if (apco[i] == nullptr) {
      ASSERT_EQ(hdlGetObject(aulHandles[i]), nullptr);
    } else {
      ASSERT_EQ(hdlGetObject(aulHandles[i]), apco[i]);
      ASSERT_EQ(hdlGetHandle(apco[i]), aulHandles[i]);
    }
  }
  for (INDEX i = ctObjects - 1; i >= 0; i--) memDeleteObject(apco[i]);
  for (INDEX i = 0; i < ctObjects; i++) ASSERT_EQ(hdlGetObject(aulHandles[i]), nullptr);
}

// The table reports when the 10002nd slot is taken, and again every further 10000 slots.
TEST_F(HandleTest, TheNumberOfHandlesIsReportedEveryTenThousandSlots) {
  // The first report comes when slot 10001 is taken, which makes the count 10002. With up to 10001
  // slots taken it is still to come.
  if (UsedSlots() > 10001) GTEST_SKIP() << "another test of this process passed the first report";
  // Made after the call to UsedSlots, whose own report would otherwise stand among the lines
  // compared below.
  CLogWatch lw;
  std::vector<INDEX> actExpected;
  // Reserved slots are never released, so each reservation past the free ones appends a slot.
  while (actExpected.size() < 2) {
    const size_t ctBefore = Reports(lw).size();
    const ULONG ulSlot = IndexOf(hdlReserveHandle());
    const std::vector<INDEX> actReports = Reports(lw);
    if (ulSlot == 10001 || ulSlot == 20001) {
      // Slot numbers start at 0, so taking slot 10001 reports 10002 and taking slot 20001 reports
      // 20002. The watch keeps earlier lines, so the whole list is compared, not just the newest
      // number.
      actExpected.push_back(INDEX(ulSlot) + 1);
      ASSERT_EQ(actReports, actExpected);
    } else {
      ASSERT_EQ(actReports.size(), ctBefore) << "slot " << ulSlot;
    }
  }
}

TEST_F(HandleTest, HashOfAHandle) {
  struct Case {
    ULONG ulHandle;
    ULONG ulHash;
  };
  // ((index × 33) XOR (generation × 107)) × 137, modulo 2^32.
  const Case cases[] = {
      {0x00000000UL, 0UL},
      {0x00000001UL, 4521UL},        // 33 × 137
      {0x02000005UL, 15755UL},       // (165 XOR 214) = 115; × 137
      {0xFF000001UL, 3742292UL},     // (33 XOR 27285) = 27316; × 137
      {0x00FFFFFFUL, 2835344983UL},  // 553648095 × 137 = 75849789015, less 17 × 2^32
  };
  for (const Case &c : cases) EXPECT_EQ(hdlHash(c.ulHandle), c.ulHash) << std::hex << c.ulHandle;
}

TEST_F(HandleTest, ThreadsIssueResolveAndRetireHandlesTogether) {
  constexpr INDEX ctThreads = 6;
  constexpr INDEX ctObjects = 2000;
  CSoCounted *pcoShared = NewCounted();
  const ULONG ulShared = hdlGetHandle(pcoShared);
  // Sized before the threads start, so each thread appends to its own list without a lock and the
  // outer vector never moves.
  std::vector<std::vector<ULONG>> aaulRetired(ctThreads);
  // The threads only count their failures here; the assertion is made on the main thread after
  // they have been joined.
  std::atomic<INDEX> ctWrong{0};
  std::vector<std::thread> athr;
  for (INDEX iThread = 0; iThread < ctThreads; iThread++) {
    athr.emplace_back([&, iThread] {
      std::vector<CSoCounted *> apco;
      for (INDEX i = 0; i < ctObjects; i++) {
        apco.push_back(memNew<CSoCounted>());
        const ULONG ulHandle = hdlGetHandle(apco.back());
        if (hdlGetObject(ulHandle) != apco.back()) ctWrong++;
        if (hdlGetObject(ulShared) != pcoShared) ctWrong++;
        aaulRetired[iThread].push_back(ulHandle);
        // Each odd step frees the object of the step before, so slots are released and reused
        // while other threads take new ones. With 2000 objects, 1000 are left for the loop below.
        if (i % 2 == 1) {
          memDeleteObject(apco[i - 1]);
          apco[i - 1] = nullptr;
        }
      }
      for (CSoCounted *pco : apco) memDeleteObject(pco);
    });
  }
  for (std::thread &thr : athr) thr.join();
  EXPECT_EQ(ctWrong, 0);
  // Checked only after the joins, when every object of the threads is gone. A slot may have passed
  // from one thread to another, and its old handles must still resolve to null.
  for (const std::vector<ULONG> &aul : aaulRetired) {
    for (ULONG ul : aul) ASSERT_EQ(hdlGetObject(ul), nullptr);
  }
  EXPECT_EQ(hdlGetObject(ulShared), pcoShared);
  memDeleteObject(pcoShared);
}

} // namespace
