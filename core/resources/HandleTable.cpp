#include "core/resources/Handle.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/Object.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace {

constexpr ULONG HANDLE_INDEX_MASK = 0x00FFFFFFUL;
constexpr INDEX HANDLE_GENERATION_SHIFT = 24;
// A slot whose generation reaches this is never reused.
constexpr ULONG GENERATION_RETIRED = 255;

constexpr INDEX SLOT_GROW_STEP = 340;
constexpr INDEX FREE_SLOT_GROW_STEP = 256;
constexpr INDEX REPORT_STEP = 10000;

constexpr INDEX OBJECT_BUCKETS = 5000;
constexpr INDEX OBJECT_INITIAL_ENTRIES = 25000;
constexpr INDEX OBJECT_GROW_ENTRIES = 10000;

struct CHandleSlot {
  ULONG hs_ulGeneration = 0; // 8 bits used
  CObject *hs_pObject = nullptr; // null when the slot is free, released or reserved
};

// Entry links of the object-to-slot table: an empty chain head, and the end of a chain.
constexpr INDEX ENTRY_EMPTY = -2;
constexpr INDEX ENTRY_END = -1;

// One entry of the object-to-slot table. The key is the object's heap block: that is what the heap hands
// back when it frees the block, after the object's destructor has run.
struct CSlotEntry {
  INDEX se_iNext = ENTRY_EMPTY;
  ULONG se_ulHash = 0;
  INDEX se_iSlot = -1;
  const void *se_pBlock = nullptr;
};

// The object's address rotated right by 3 bits (the low bits of an address carry little information).
ULONG HashOf(const void *pBlock) {
  const ULONG ul = ULONG(reinterpret_cast<std::uintptr_t>(pBlock));
  return (ul >> 3) | (ul << 29);
}

// A chained hash table from heap block to slot index. The first OBJECT_BUCKETS entries are the chain heads,
// the rest a pool of overflow entries whose released ones are reused first. A successful lookup moves the
// found entry to the head of its chain by exchanging contents, so the links stay as they are.
class CObjectSlotTable {
public:
  void Initialise() {
    ost_aEntries.Resize(OBJECT_INITIAL_ENTRIES);
    ost_aEntries.ssa_ctGrowStep = OBJECT_GROW_ENTRIES;
    for (INDEX i = 0; i < OBJECT_BUCKETS; i++) ost_aEntries.Push(CSlotEntry());
  }

  // The slot of a block, or -1.
  INDEX Find(const void *pBlock) {
    const ULONG ulHash = HashOf(pBlock);
    const INDEX iHead = BucketOf(ulHash);
    if (ost_aEntries[iHead].se_iNext == ENTRY_EMPTY) return -1;
    for (INDEX i = iHead; i >= 0; i = ost_aEntries[i].se_iNext) {
      const CSlotEntry &se = ost_aEntries[i];
      if (se.se_ulHash != ulHash || se.se_pBlock != pBlock) continue;
      if (i != iHead) ExchangeContents(ost_aEntries[i], ost_aEntries[iHead]);
      return ost_aEntries[iHead].se_iSlot;
    }
    return -1;
  }

  void Insert(const void *pBlock, INDEX iSlot) {
    const ULONG ulHash = HashOf(pBlock);
    const INDEX iHead = BucketOf(ulHash);
    if (ost_aEntries[iHead].se_iNext == ENTRY_EMPTY) {
      ost_aEntries[iHead] = CSlotEntry{ENTRY_END, ulHash, iSlot, pBlock};
      return;
    }
    // The spare takes the old head's contents and link; the new key becomes the head.
    const INDEX iSpare = TakeSpareEntry();
    ost_aEntries[iSpare] = ost_aEntries[iHead];
    ost_aEntries[iHead] = CSlotEntry{iSpare, ulHash, iSlot, pBlock};
  }

  void Remove(const void *pBlock, INDEX iSlot) {
    const INDEX iHead = BucketOf(HashOf(pBlock));
    if (ost_aEntries[iHead].se_iNext == ENTRY_EMPTY) return;
    INDEX iPrevious = -1;
    INDEX i = iHead;
    while (i >= 0 && ost_aEntries[i].se_iSlot != iSlot) {
      iPrevious = i;
      i = ost_aEntries[i].se_iNext;
    }
    if (i < 0) return;
    if (i != iHead) {
      ost_aEntries[iPrevious].se_iNext = ost_aEntries[i].se_iNext;
      ReleaseEntry(i);
      return;
    }
    // A removed head is refilled from its successor, whose entry is released.
    const INDEX iNext = ost_aEntries[iHead].se_iNext;
    if (iNext == ENTRY_END) {
      ost_aEntries[iHead] = CSlotEntry();
      return;
    }
    ost_aEntries[iHead] = ost_aEntries[iNext];
    ReleaseEntry(iNext);
  }

private:
  static INDEX BucketOf(ULONG ulHash) { return INDEX(ulHash % ULONG(OBJECT_BUCKETS)); }

  static void ExchangeContents(CSlotEntry &se1, CSlotEntry &se2) {
    std::swap(se1.se_ulHash, se2.se_ulHash);
    std::swap(se1.se_iSlot, se2.se_iSlot);
    std::swap(se1.se_pBlock, se2.se_pBlock);
  }

  INDEX TakeSpareEntry() {
    if (ost_aiFreeEntries.Count() > 0) {
      const INDEX i = ost_aiFreeEntries[ost_aiFreeEntries.Count() - 1];
      ost_aiFreeEntries.ssa_ctUsed--;
      return i;
    }
    ost_aEntries.Push(CSlotEntry());
    return ost_aEntries.Count() - 1;
  }

  void ReleaseEntry(INDEX i) {
    ost_aEntries[i] = CSlotEntry();
    ost_aiFreeEntries.Push(i);
  }

  CStaticStackArray<CSlotEntry> ost_aEntries;
  CStaticStackArray<INDEX> ost_aiFreeEntries;
};

struct CHandleTable {
  CMutex ht_mx;
  CStaticStackArray<CHandleSlot> ht_aSlots; // its used count is the number of slots ever taken
  CStaticStackArray<INDEX> ht_aiFreeSlots;  // released slots, the most recently released on top
  CObjectSlotTable ht_ostObjects;
  INDEX ht_ctReportThreshold = REPORT_STEP;
  // Set while the slot array is resized, so that a free of the table's own storage is not taken for an
  // object's.
  bool ht_bGrowing = false;
  // The used count as the report reads it, without the lock.
  std::atomic<INDEX> ht_ctUsedForReport{0};
};

// Built on first use and never destroyed: objects are still freed by static destructors.
CHandleTable &Table() {
  alignas(CHandleTable) static unsigned char s_aubStorage[sizeof(CHandleTable)];
  static CHandleTable *s_pht = [] {
    CHandleTable *pht = new (s_aubStorage) CHandleTable();
    pht->ht_ostObjects.Initialise();
    pht->ht_aSlots.ssa_ctGrowStep = SLOT_GROW_STEP;
    pht->ht_aiFreeSlots.ssa_ctGrowStep = FREE_SLOT_GROW_STEP;
    memSetReleaseHandlesHook(&hdlReleaseObject);
    return pht;
  }();
  return *s_pht;
}

ULONG MakeHandle(const CHandleTable &ht, INDEX iSlot) {
  return (ht.ht_aSlots[iSlot].hs_ulGeneration << HANDLE_GENERATION_SHIFT) | ULONG(iSlot);
}

void AppendSlot(CHandleTable &ht) {
  CStaticStackArray<CHandleSlot> &aSlots = ht.ht_aSlots;
  if (aSlots.Count() == aSlots.ssa_ctAllocated) {
    ht.ht_bGrowing = true;
    aSlots.Resize(aSlots.ssa_ctAllocated + SLOT_GROW_STEP);
    ht.ht_bGrowing = false;
  }
  aSlots.Push(CHandleSlot());
  ht.ht_ctUsedForReport.store(aSlots.Count());
}

// A slot for a new handle; the caller holds the table lock.
INDEX TakeSlot(CHandleTable &ht) {
  // Slot 0 is taken once and never issued, so that handle 0 stays null.
  if (ht.ht_aSlots.Count() == 0) AppendSlot(ht);
  CStaticStackArray<INDEX> &aiFree = ht.ht_aiFreeSlots;
  if (aiFree.Count() > 0) {
    const INDEX iSlot = aiFree[aiFree.Count() - 1];
    aiFree.ssa_ctUsed--;
    return iSlot;
  }
  const INDEX ctBefore = ht.ht_aSlots.Count();
  AppendSlot(ht);
  if (ctBefore > ht.ht_ctReportThreshold) {
    conLog("Number of handles used: %1\n", ht.ht_aSlots.Count());
    ht.ht_ctReportThreshold += REPORT_STEP;
  }
  return ctBefore;
}

} // namespace

void hdlStartup() { Table(); }

ULONG hdlGetHandle(CObject *pObject) {
  if (pObject == nullptr) return 0;
  void *pBlock = dynamic_cast<void *>(pObject);
  CHandleTable &ht = Table();
  CScopedLock sl(ht.ht_mx);
  const INDEX iExisting = ht.ht_ostObjects.Find(pBlock);
  if (iExisting >= 0) return MakeHandle(ht, iExisting);
  memMarkHandleBlock(pBlock);
  const INDEX iSlot = TakeSlot(ht);
  ht.ht_aSlots[iSlot].hs_pObject = pObject;
  ht.ht_ostObjects.Insert(pBlock, iSlot);
  return MakeHandle(ht, iSlot);
}

CObject *hdlGetObject(ULONG ulHandle) {
  if (ulHandle == 0) return nullptr;
  const INDEX iSlot = INDEX(ulHandle & HANDLE_INDEX_MASK);
  const ULONG ulGeneration = ulHandle >> HANDLE_GENERATION_SHIFT;
  CHandleTable &ht = Table();
  CScopedLock sl(ht.ht_mx);
  if (iSlot >= ht.ht_aSlots.Count()) return nullptr;
  const CHandleSlot &hs = ht.ht_aSlots[iSlot];
  if (hs.hs_ulGeneration != ulGeneration) return nullptr;
  return hs.hs_pObject;
}

void hdlReleaseObject(void *pBlock) {
  if (pBlock == nullptr) return;
  CHandleTable &ht = Table();
  CScopedLock sl(ht.ht_mx);
  // Read under the lock: only this thread can be inside a resize while it holds it.
  if (ht.ht_bGrowing) return;
  const INDEX iSlot = ht.ht_ostObjects.Find(pBlock);
  if (iSlot < 0) return;
  ht.ht_ostObjects.Remove(pBlock, iSlot);
  CHandleSlot &hs = ht.ht_aSlots[iSlot];
  hs.hs_pObject = nullptr;
  if (hs.hs_ulGeneration >= GENERATION_RETIRED) return;
  hs.hs_ulGeneration++;
  if (hs.hs_ulGeneration < GENERATION_RETIRED) ht.ht_aiFreeSlots.Push(iSlot);
}

ULONG hdlReserveHandle() {
  CHandleTable &ht = Table();
  CScopedLock sl(ht.ht_mx);
  return MakeHandle(ht, TakeSlot(ht));
}

void hdlReportHandles() { conLog("Number of handles used: %1\n", Table().ht_ctUsedForReport.load()); }

ULONG hdlHash(ULONG ulHandle) {
  const ULONG ulIndex = ulHandle & HANDLE_INDEX_MASK;
  const ULONG ulGeneration = ulHandle >> HANDLE_GENERATION_SHIFT;
  return ((ulIndex * 33UL) ^ (ulGeneration * 107UL)) * 137UL;
}
