#include "core/base/Memory.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Mutex.h"
#include "core/base/Translate.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>

// Every engine-heap block is a C library block with a 16-byte header of our own in front of it:
//
//   [CBlockHeader: charged record, usable size, flags][the caller's bytes ...]
//
// The header keeps the usable size (the size requested, so that memGetUsableSize and the statistics agree
// with what the caller asked for), the handle flag, and the statistics record that the block's bytes are
// charged to. Recording the record lets a reallocation move the change of size onto the right counter, so
// a type's byte counter stays exact through allocate, reallocate and free.
//
// The header's last word is the flags word and never has bit 31 set: memFreeArray tells an array header
// (count | 0x80000000 in the word before the elements) from a plain block by that bit.

namespace {

struct CBlockHeader {
  CAllocationStats *bh_pCharged; // record the block's bytes are charged to; null when charged nowhere
  ULONG bh_ulSize;               // usable size
  ULONG bh_ulFlags;              // BHF_* bits; bit 31 stays clear
};
static_assert(sizeof(CBlockHeader) == 16, "the header keeps the caller's bytes 16-byte aligned");
static_assert(alignof(std::max_align_t) >= 16, "the C library's blocks must be 16-byte aligned");

enum : ULONG {
  BHF_HANDLE = 0x1, // a weak handle points at an object in this block
};

// The array header reserves 16 bytes in front of the elements so that they stay 16-byte aligned; the
// count word is the last 4 of them.
constexpr size_t ARRAY_RESERVE = 16;
constexpr ULONG ARRAY_BIT = 0x80000000UL;

// Requests this large or larger fail, as they would on the 32-bit heap the sizes are recorded for.
constexpr size_t MAX_REQUEST = size_t(0xFFFFFFFFUL) - 31;

// Global accounting. Every counter here and in the statistics records is changed by one atomic
// read-modify-write, without the heap lock: the threads that allocate and free at once (the copies of an
// installation and the thread that feeds them) do not wait for each other to count. Each counter stays
// exact; relaxed order suffices because no other memory is published through them. A reader on another
// thread sees every counter as it was at some moment, not necessarily all at the same one.
struct CHeapTotals {
  std::atomic<UQUAD> ht_uqAllocated{0};     // usable bytes of live engine-heap blocks
  std::atomic<UQUAD> ht_uqTaken{0};         // bytes asked of the C library (usable bytes and headers)
  std::atomic<UQUAD> ht_uqPeakTaken{0};     // the largest ht_uqTaken so far
  std::atomic<SQUAD> ht_sqExternal{0};      // bytes held outside the heap
  std::atomic<SQUAD> ht_sqExternalWaste{0}; // the part of ht_sqExternal that granularity rounding added
};
CHeapTotals g_totals;

constexpr std::memory_order COUNT_ORDER = std::memory_order_relaxed;

// A statistics record's counter is a plain ULONG for its readers; the heap changes it atomically.
void AddToCounter(ULONG &ulCounter, ULONG ulDelta) {
  static_assert(std::atomic_ref<ULONG>::is_always_lock_free);
  static_assert(alignof(ULONG) >= std::atomic_ref<ULONG>::required_alignment);
  if (ulDelta != 0) std::atomic_ref<ULONG>(ulCounter).fetch_add(ulDelta, COUNT_ORDER);
}

void SubtractFromCounter(ULONG &ulCounter, ULONG ulDelta) {
  if (ulDelta != 0) std::atomic_ref<ULONG>(ulCounter).fetch_sub(ulDelta, COUNT_ORDER);
}

std::atomic<FReleaseHandlesHook> g_pfReleaseHandles{nullptr};

thread_local ULONG t_ulCRTHeapFlag = 0;

[[noreturn]] void OutOfMemory(size_t size) {
  // The size is reported as a 32-bit number; anything larger reads as the largest one.
  const ULONG ulSize = size > 0xFFFFFFFFULL ? 0xFFFFFFFFUL : ULONG(size);
  sysFatalError(strTranslate("VODOMemory.NotEnough01=Not enough memory (%1 bytes needed)!"), ulSize);
}

CAllocationStats *StatsOrUnknown(CAllocationStats *pStats) {
  return pStats != nullptr ? pStats : memStatsOf<void>();
}

CBlockHeader *HeaderOf(const void *pBlock) {
  return reinterpret_cast<CBlockHeader *>(const_cast<char *>(static_cast<const char *>(pBlock))) - 1;
}

void *BlockOf(CBlockHeader *pHeader) { return pHeader + 1; }

ULONG ClampToULONG(UQUAD uq) { return uq > 0xFFFFFFFFULL ? 0xFFFFFFFFUL : ULONG(uq); }

// The peak follows every value that the taken total passes through, so it is exact however the threads'
// changes interleave.
void NoteTaken(SQUAD sqDelta) {
  const UQUAD uqTaken = g_totals.ht_uqTaken.fetch_add(UQUAD(sqDelta), COUNT_ORDER) + UQUAD(sqDelta);
  UQUAD uqPeak = g_totals.ht_uqPeakTaken.load(COUNT_ORDER);
  while (uqTaken > uqPeak && !g_totals.ht_uqPeakTaken.compare_exchange_weak(uqPeak, uqTaken, COUNT_ORDER)) {
  }
}

// A fresh block from the C library with its header filled in. Exhaustion ends the program here, before
// anything is counted.
CBlockHeader *NewBlock(size_t size) {
  if (size >= MAX_REQUEST) OutOfMemory(size);
  auto *pHeader = static_cast<CBlockHeader *>(std::malloc(sizeof(CBlockHeader) + size));
  if (pHeader == nullptr) OutOfMemory(size);
  pHeader->bh_pCharged = nullptr;
  pHeader->bh_ulSize = ULONG(size);
  pHeader->bh_ulFlags = 0;
  return pHeader;
}

// Adds a fresh block to the heap totals.
void CountNewBlock(const CBlockHeader *pHeader) {
  g_totals.ht_uqAllocated.fetch_add(pHeader->bh_ulSize, COUNT_ORDER);
  NoteTaken(SQUAD(sizeof(CBlockHeader) + pHeader->bh_ulSize));
}

void ReleaseHandlesIfFlagged(void *pBlock) {
  if ((HeaderOf(pBlock)->bh_ulFlags & BHF_HANDLE) == 0) return;
  const FReleaseHandlesHook pfHook = g_pfReleaseHandles.load();
  if (pfHook != nullptr) pfHook(pBlock);
}

// Charges a fresh block to a record.
void *AllocateCharged(size_t size, CAllocationStats *pStats, ULONG ctObjects, ULONG ctArrays) {
  CAllocationStats *pRecord = StatsOrUnknown(pStats);
  CBlockHeader *pHeader = NewBlock(size);
  pHeader->bh_pCharged = pRecord;
  CountNewBlock(pHeader);
  AddToCounter(pRecord->as_ctObjects, ctObjects);
  AddToCounter(pRecord->as_ctArrays, ctArrays);
  AddToCounter(pRecord->as_ctOperations, 1);
  AddToCounter(pRecord->as_slBytes, pHeader->bh_ulSize);
  return BlockOf(pHeader);
}

// Removes a block from a record's statistics; the code guard reports a block charged to another record.
void Discharge(void *pBlock, CAllocationStats *pStats, ULONG ctObjects, ULONG ctArrays) {
  CAllocationStats *pRecord = StatsOrUnknown(pStats);
  CBlockHeader *pHeader = HeaderOf(pBlock);
  const bool bSameRecord = pHeader->bh_pCharged == pRecord;
  SubtractFromCounter(pRecord->as_ctObjects, ctObjects);
  SubtractFromCounter(pRecord->as_ctArrays, ctArrays);
  AddToCounter(pRecord->as_ctOperations, 1);
  SubtractFromCounter(pRecord->as_slBytes, pHeader->bh_ulSize);
  pHeader->bh_pCharged = nullptr;
  if (!bSameRecord) DBG_CODEGUARD_ONCE();
}

ULONG ArrayCount(INDEX ctElements) {
  if (ctElements >= 0) return ULONG(ctElements);
  DBG_CODEGUARD_ONCE();
  return 0;
}

ULONG ReadWord(const void *p) {
  ULONG ul;
  std::memcpy(&ul, p, sizeof(ul));
  return ul;
}

void WriteWord(void *p, ULONG ul) { std::memcpy(p, &ul, sizeof(ul)); }

// The block that holds an array header word.
void *ArrayBlockOfHeaderWord(const void *pHeaderWord) {
  return const_cast<char *>(static_cast<const char *>(pHeaderWord)) + sizeof(ULONG) - ARRAY_RESERVE;
}

void *CRTAllocate(size_t size) {
  void *p = std::malloc(size > 0 ? size : 1);
  if (p == nullptr) OutOfMemory(size);
  return p;
}

} // namespace

CMutex &memGetHeapLock() {
  // Built on first use and never destroyed: blocks are still freed by static destructors at exit.
  alignas(CMutex) static unsigned char s_aubStorage[sizeof(CMutex)];
  static CMutex *s_pmx = new (s_aubStorage) CMutex();
  return *s_pmx;
}

ULONG &memCRTHeapFlag() { return t_ulCRTHeapFlag; }

void memSetReleaseHandlesHook(FReleaseHandlesHook pfHook) { g_pfReleaseHandles.store(pfHook); }

// Typed allocation.

void *memAllocate(size_t size, CAllocationStats *pStats) {
  if (t_ulCRTHeapFlag != 0) return CRTAllocate(size);
  return AllocateCharged(size, pStats, 1, 0);
}

void *memAllocateArray(size_t size, INDEX ctElements, CAllocationStats *pStats) {
  if (t_ulCRTHeapFlag != 0) return CRTAllocate(size);
  const ULONG ctCount = ArrayCount(ctElements);
  if (size >= MAX_REQUEST - ARRAY_RESERVE) OutOfMemory(size);
  char *pBlock = static_cast<char *>(AllocateCharged(size + ARRAY_RESERVE, pStats, ctCount, 1));
  WriteWord(pBlock + ARRAY_RESERVE - sizeof(ULONG), ctCount | ARRAY_BIT);
  return pBlock + ARRAY_RESERVE;
}

void memReportFree(void *pBlock, CAllocationStats *pStats) {
  if (t_ulCRTHeapFlag != 0 || pBlock == nullptr) return;
  Discharge(pBlock, pStats, 1, 0);
}

void memReportFreeArray(void *pArray, CAllocationStats *pStats) {
  if (t_ulCRTHeapFlag != 0 || pArray == nullptr) return;
  // A caller whose layout puts its own (positive) count just before the elements has the engine's header
  // one word further back.
  const char *pWord = static_cast<const char *>(pArray) - sizeof(ULONG);
  if ((ReadWord(pWord) & ARRAY_BIT) == 0) pWord -= sizeof(ULONG);
  const ULONG ctCount = ReadWord(pWord) & ~ARRAY_BIT;
  Discharge(ArrayBlockOfHeaderWord(pWord), pStats, ctCount, 1);
}

void memFree(void *pBlock) {
  if (pBlock == nullptr) return;
  if (t_ulCRTHeapFlag != 0) {
    std::free(pBlock);
    return;
  }
  memHeapFree(pBlock);
}

INDEX memGetArrayCount(const void *pArray) {
  if (pArray == nullptr) return 0;
  // Under the CRT-heap flag arrays have no header, and the word before one belongs to the C runtime.
  const ULONG ulWord =
      t_ulCRTHeapFlag != 0 ? 0 : ReadWord(static_cast<const char *>(pArray) - sizeof(ULONG));
  if ((ulWord & ARRAY_BIT) == 0) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return INDEX(ulWord & ~ARRAY_BIT);
}

void memFreeArray(void *pArray) {
  if (pArray == nullptr) return;
  if (t_ulCRTHeapFlag != 0) {
    std::free(pArray);
    return;
  }
  const char *pWord = static_cast<const char *>(pArray) - sizeof(ULONG);
  if ((ReadWord(pWord) & ARRAY_BIT) != 0) {
    memHeapFree(ArrayBlockOfHeaderWord(pWord));
    return;
  }
  memHeapFree(pArray);
}

void *memAllocateFromHeap(size_t size, CAllocationStats *pStats) { return AllocateCharged(size, pStats, 1, 0); }

void *memAllocateArrayFromHeap(size_t size, INDEX ctElements, CAllocationStats *pStats) {
  return AllocateCharged(size, pStats, ArrayCount(ctElements), 1);
}

void memFreeCounted(void *pBlock, CAllocationStats *pStats) {
  if (pBlock == nullptr) return;
  Discharge(pBlock, pStats, 1, 0);
  memHeapFree(pBlock);
}

void memFreeArrayCounted(void *pBlock, CAllocationStats *pStats) {
  if (pBlock == nullptr) return;
  // The block carries no element count, so the objects that its allocation added stay counted; its bytes
  // are removed, which keeps the byte counter exact.
  Discharge(pBlock, pStats, 0, 1);
  memHeapFree(pBlock);
}

// Untyped allocation.

void *memAllocateUncounted(size_t size) {
  if (t_ulCRTHeapFlag != 0) return CRTAllocate(size);
  return memHeapAllocate(size);
}

void *memAllocateRaw(size_t size) { return memHeapAllocate(size); }

void *memHeapAllocate(size_t size) {
  CBlockHeader *pHeader = NewBlock(size);
  CountNewBlock(pHeader);
  return BlockOf(pHeader);
}

void memHeapFree(void *pBlock) {
  if (pBlock == nullptr) return;
  // The handle table takes its own lock in its hook; the block is still the caller's until it is freed below.
  ReleaseHandlesIfFlagged(pBlock);
  CBlockHeader *pHeader = HeaderOf(pBlock);
  g_totals.ht_uqAllocated.fetch_sub(pHeader->bh_ulSize, COUNT_ORDER);
  NoteTaken(-SQUAD(sizeof(CBlockHeader) + pHeader->bh_ulSize));
  std::free(pHeader);
}

void *memReallocate(void *pBlock, size_t size) {
  if (pBlock == nullptr) return memHeapAllocate(size);
  if (memGetUsableSize(pBlock) == size) return pBlock;
  if (size >= MAX_REQUEST) OutOfMemory(size);
  ReleaseHandlesIfFlagged(pBlock);

  // The block is the caller's, so the C library moves it without any lock.
  const ULONG ulOldSize = HeaderOf(pBlock)->bh_ulSize;
  auto *pHeader = static_cast<CBlockHeader *>(std::realloc(HeaderOf(pBlock), sizeof(CBlockHeader) + size));
  if (pHeader == nullptr) OutOfMemory(size);
  pHeader->bh_ulSize = ULONG(size);
  pHeader->bh_ulFlags &= ~BHF_HANDLE;
  const SQUAD sqDelta = SQUAD(size) - SQUAD(ulOldSize);
  g_totals.ht_uqAllocated.fetch_add(UQUAD(sqDelta), COUNT_ORDER);
  NoteTaken(sqDelta);
  // The block stays charged to the same record, so that record's bytes follow its size; a later free
  // then removes exactly what is counted.
  if (pHeader->bh_pCharged != nullptr) AddToCounter(pHeader->bh_pCharged->as_slBytes, ULONG(sqDelta));
  return BlockOf(pHeader);
}

// Information.

void memGetHeapInfo(CHeapInfo &hi) {
  // The heap sits on the C library's allocator, whose chunks, bins and mappings are its own business: the
  // figures about them (free, fast-bin and top chunks, direct mappings) are 0. What this heap asked of the
  // C library (usable bytes plus headers) stands for the bytes taken from the system, all of it in use.
  // While other threads allocate, each figure is one the heap had at some moment of the call, not all at
  // the same one. The taken total is read once for both figures, and after the allocated bytes (a block is
  // counted as allocated before it is counted as taken), which are shown as no more than it. Another thread
  // raises the peak just after its change of the total, so a peak read in between may be older; it is shown as
  // no less than the total read.
  hi = CHeapInfo{};
  const UQUAD uqAllocated = g_totals.ht_uqAllocated.load(COUNT_ORDER);
  const UQUAD uqTaken = g_totals.ht_uqTaken.load(COUNT_ORDER);
  const UQUAD uqPeak = std::max(uqTaken, g_totals.ht_uqPeakTaken.load(COUNT_ORDER));
  const SQUAD sqExternal = g_totals.ht_sqExternal.load(COUNT_ORDER);
  hi.hi_slSystemBytes = ClampToULONG(uqTaken);
  hi.hi_slPeakSystemBytes = ClampToULONG(uqPeak);
  hi.hi_slUsedBytes = ClampToULONG(uqTaken);
  hi.hi_slTotalAllocated = ClampToULONG(std::min(uqAllocated, uqTaken));
  hi.hi_slExternalBytes = sqExternal > 0 ? ClampToULONG(UQUAD(sqExternal)) : 0;
}

UQUAD memGetAvailablePhysical() {
  std::ifstream fileInfo("/proc/meminfo");
  std::string strKey;
  UQUAD uqKiB = 0;
  while (fileInfo >> strKey >> uqKiB) {
    if (strKey == "MemAvailable:") return uqKiB * 1024;
    fileInfo.ignore(256, '\n');
  }
  // Without /proc, the free pages are the nearest figure.
  const long slPages = sysconf(_SC_AVPHYS_PAGES);
  const long slPageSize = sysconf(_SC_PAGESIZE);
  if (slPages <= 0 || slPageSize <= 0) return 0;
  return UQUAD(slPages) * UQUAD(slPageSize);
}

// A freed block cannot be told from a live one without the C library's help; callers ask only about
// live blocks.
size_t memGetUsableSize(const void *pBlock) {
  if (pBlock == nullptr) return 0;
  return HeaderOf(pBlock)->bh_ulSize;
}

bool memIsHandleBlock(const void *pBlock) {
  if (pBlock == nullptr) return false;
  CScopedLock slHeap(memGetHeapLock());
  return (HeaderOf(pBlock)->bh_ulFlags & BHF_HANDLE) != 0;
}

void memMarkHandleBlock(void *pBlock) {
  if (pBlock == nullptr) return;
  CScopedLock slHeap(memGetHeapLock());
  HeaderOf(pBlock)->bh_ulFlags |= BHF_HANDLE;
}

void memClearHandleBlock(void *pBlock) {
  if (pBlock == nullptr) return;
  CScopedLock slHeap(memGetHeapLock());
  HeaderOf(pBlock)->bh_ulFlags &= ~BHF_HANDLE;
}

void memReportExternal(SQUAD slBytes, ULONG ulGranularity) {
  if (slBytes == 0) return;
  const UQUAD uqAbs = slBytes < 0 ? UQUAD(-slBytes) : UQUAD(slBytes);
  const UQUAD uqStep = ulGranularity > 0 ? ulGranularity : 1;
  const UQUAD uqRounded = (uqAbs + uqStep - 1) / uqStep * uqStep;
  const SQUAD sqSign = slBytes < 0 ? -1 : 1;
  g_totals.ht_sqExternal.fetch_add(sqSign * SQUAD(uqRounded), COUNT_ORDER);
  g_totals.ht_sqExternalWaste.fetch_add(sqSign * SQUAD(uqRounded - uqAbs), COUNT_ORDER);
}

// The stack allocator.

namespace {

struct CStackRecord {
  UBYTE **sar_apubBlocks;     // every block allocated since the last Clear; the last one is current
  INDEX sar_ctBlocks;
  INDEX sar_ctAllocatedBlocks; // capacity of sar_apubBlocks
  INDEX sar_ctGrowStep;
  size_t sar_slCurrentSize;   // capacity of the current block
  size_t sar_slCurrentFill;   // bytes used in the current block
  size_t sar_slMultiplier;    // a new block holds this many times the request that needed it
  UBYTE *sar_pubLast;         // the last allocation, null once it was given back
};

// Every allocation keeps the next one 16-byte aligned, as heap blocks are.
constexpr size_t STACK_ALIGNMENT = 16;

size_t AlignStackSize(size_t size) { return (size + STACK_ALIGNMENT - 1) & ~(STACK_ALIGNMENT - 1); }

void AppendStackBlock(CStackRecord &rec, UBYTE *pubBlock) {
  if (rec.sar_ctBlocks == rec.sar_ctAllocatedBlocks) {
    rec.sar_ctAllocatedBlocks += rec.sar_ctGrowStep;
    rec.sar_apubBlocks = static_cast<UBYTE **>(
        memReallocate(rec.sar_apubBlocks, sizeof(UBYTE *) * size_t(rec.sar_ctAllocatedBlocks)));
  }
  rec.sar_apubBlocks[rec.sar_ctBlocks++] = pubBlock;
}

} // namespace

struct CStackAllocator::Record : CStackRecord {};

CStackAllocator::CStackAllocator() {
  sa_pRecord = static_cast<Record *>(memAllocateRaw(sizeof(Record)));
  std::memset(sa_pRecord, 0, sizeof(Record));
  sa_pRecord->sar_ctGrowStep = 16;
  sa_pRecord->sar_slMultiplier = 16;
}

CStackAllocator::~CStackAllocator() {
  Clear();
  memHeapFree(sa_pRecord);
}

void *CStackAllocator::Allocate(size_t size) {
  Record &rec = *sa_pRecord;
  const size_t slAligned = AlignStackSize(size);
  if (rec.sar_ctBlocks == 0 || rec.sar_slCurrentSize - rec.sar_slCurrentFill < slAligned) {
    const size_t slBlock = rec.sar_slMultiplier * (slAligned > 0 ? slAligned : STACK_ALIGNMENT);
    AppendStackBlock(rec, static_cast<UBYTE *>(memAllocateRaw(slBlock)));
    rec.sar_slCurrentSize = slBlock;
    rec.sar_slCurrentFill = 0;
  }
  UBYTE *pub = rec.sar_apubBlocks[rec.sar_ctBlocks - 1] + rec.sar_slCurrentFill;
  rec.sar_slCurrentFill += slAligned;
  rec.sar_pubLast = pub;
  return pub;
}

void CStackAllocator::Free(void *p) {
  Record &rec = *sa_pRecord;
  // Giving back nothing is not an error.
  if (p == nullptr) return;
  if (p != rec.sar_pubLast) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  rec.sar_slCurrentFill = size_t(rec.sar_pubLast - rec.sar_apubBlocks[rec.sar_ctBlocks - 1]);
  rec.sar_pubLast = nullptr;
}

void CStackAllocator::Clear() {
  Record &rec = *sa_pRecord;
  for (INDEX iBlock = 0; iBlock < rec.sar_ctBlocks; iBlock++) memHeapFree(rec.sar_apubBlocks[iBlock]);
  memHeapFree(rec.sar_apubBlocks);
  rec.sar_apubBlocks = nullptr;
  rec.sar_ctBlocks = 0;
  rec.sar_ctAllocatedBlocks = 0;
  rec.sar_slCurrentSize = 0;
  rec.sar_slCurrentFill = 0;
  rec.sar_pubLast = nullptr;
}
