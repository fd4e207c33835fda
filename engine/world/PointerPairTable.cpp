/*
 * Stores each pair once and finds it from either side through two hash indexes, which hold pair
 * indices and read the pointers back from the store. Adding writes the pair first and then links
 * it into both indexes. Removing collects the matching indices on one side, then unlinks each pair
 * from both sides. Emptied slots of the store and of the indexes go onto free lists, which are
 * used before anything grows.
 */
#include "engine/world/PointerPairTable.h"

#include "core/base/CodeGuard.h"

#include <cstdint>

CPointerPairIndex::CPointerPairIndex(CPointerPairTable *pptTable, BOOL bSecondSide)
    : ppi_pptTable(pptTable), ppi_bSecondSide(bSecondSide) {
  ppi_aeEntries.ssa_ctGrowStep = PPI_BUCKETS * PPI_ENTRIES_PER_BUCKET;
  ppi_aeEntries.Resize(PPI_BUCKETS);
  // The buckets must fill indices 0 to 999 before any overflow entry is pushed, because BucketOf's
  // result is used directly as an entry index.
  for (INDEX i = 0; i < PPI_BUCKETS; i++) ppi_aeEntries.Push(CEntry{PPI_EMPTY, -1, 0});
}

ULONG CPointerPairIndex::HashOf(const void *pKey) {
  const uint64_t uqValue = uint64_t(reinterpret_cast<uintptr_t>(pKey));
  const ULONG ulFolded = ULONG(uqValue) ^ ULONG(uqValue >> 32);
  // The rotation keeps aligned pointers from crowding: 0x1000 gives 512 and 0x1008 gives 513,
  // whereas the unrotated values would reach only every eighth of the 1000 buckets.
  return (ulFolded >> 3) | (ulFolded << 29);
}

const void *CPointerPairIndex::KeyOf(INDEX iPair) const {
  const CPointerPair &pp = ppi_pptTable->ppt_aPairs[iPair];
  return ppi_bSecondSide ? pp.pp_pSecond : pp.pp_pFirst;
}

INDEX CPointerPairIndex::TakeSpareEntry() {
  const INDEX ctFree = ppi_aiFreeEntries.Count();
  if (ctFree > 0) {
    const INDEX iEntry = ppi_aiFreeEntries[ctFree - 1];
    ppi_aiFreeEntries.Delete(ctFree - 1);
    return iEntry;
  }
  ppi_aeEntries.Push(CEntry{PPI_END, -1, 0});
  return ppi_aeEntries.Count() - 1;
}

void CPointerPairIndex::Insert(INDEX iPair) {
  const ULONG ulHash = HashOf(KeyOf(iPair));
  const INDEX iBucket = BucketOf(ulHash);
  if (ppi_aeEntries[iBucket].e_iNext == PPI_EMPTY) {
    ppi_aeEntries[iBucket] = CEntry{PPI_END, iPair, ulHash};
  } else {
    const INDEX iSpare = TakeSpareEntry();
    // The bucket's own index is fixed by the hash, so the old head moves out to the spare entry.
    // If bucket 5 holds pair 7 and the spare is 1000, adding pair 9 leaves 7 in entry 1000 and
    // {1000, 9} in bucket 5.
    ppi_aeEntries[iSpare] = ppi_aeEntries[iBucket];
    ppi_aeEntries[iBucket] = CEntry{iSpare, iPair, ulHash};
  }
  ppi_ctEntries++;
}

void CPointerPairIndex::Find(const void *pKey, CStaticStackArray<INDEX> &aiPairs) const {
  const ULONG ulHash = HashOf(pKey);
  INDEX iEntry = BucketOf(ulHash);
  if (ppi_aeEntries[iEntry].e_iNext == PPI_EMPTY) return;
  // Every entry of the chain is looked at, the last one too.
  while (iEntry >= 0) {
    const CEntry &e = ppi_aeEntries[iEntry];
    // Different pointers can share a 32-bit hash, so a match needs the pointer comparison too.
    if (e.e_ulHash == ulHash && KeyOf(e.e_iPair) == pKey) aiPairs.Push(e.e_iPair);
    iEntry = e.e_iNext;
  }
}

void CPointerPairIndex::Remove(INDEX iPair) {
  const INDEX iBucket = BucketOf(HashOf(KeyOf(iPair)));
  if (ppi_aeEntries[iBucket].e_iNext == PPI_EMPTY) return;
  INDEX iPrev = -1;
  INDEX iEntry = iBucket;
  while (iEntry >= 0 && ppi_aeEntries[iEntry].e_iPair != iPair) {
    iPrev = iEntry;
    iEntry = ppi_aeEntries[iEntry].e_iNext;
  }
  if (iEntry < 0) return;
  const INDEX iNext = ppi_aeEntries[iEntry].e_iNext;
  if (iPrev < 0) {
    // A bucket entry cannot be given up, so its successor is copied into it and the successor's
    // entry is freed instead.
    if (iNext >= 0) {
      ppi_aeEntries[iBucket] = ppi_aeEntries[iNext];
      ppi_aiFreeEntries.Push(iNext);
    } else {
      ppi_aeEntries[iBucket] = CEntry{PPI_EMPTY, -1, 0};
    }
  } else {
    ppi_aeEntries[iPrev].e_iNext = iNext;
    ppi_aiFreeEntries.Push(iEntry);
  }
  ppi_ctEntries--;
}

CPointerPairTable::CPointerPairTable() : ppt_ppiFirst(this, FALSE), ppt_ppiSecond(this, TRUE) {}

void CPointerPairTable::Add(void *pFirst, void *pSecond) {
  if (pFirst == pSecond) return;
  if (ppt_aiFreePairs.Count() == 0) {
    const INDEX ctOld = ppt_aPairs.Count();
    ppt_aPairs.Resize(ctOld + PPT_PAIR_STEP);
    // From the highest down, so that the lowest new index is taken first.
    for (INDEX i = ctOld + PPT_PAIR_STEP - 1; i >= ctOld; i--) ppt_aiFreePairs.Push(i);
  }
  const INDEX ctFree = ppt_aiFreePairs.Count();
  const INDEX iPair = ppt_aiFreePairs[ctFree - 1];
  ppt_aiFreePairs.Delete(ctFree - 1);
  ppt_aPairs[iPair] = CPointerPair{pFirst, pSecond};
  ppt_ppiFirst.Insert(iPair);
  ppt_ppiSecond.Insert(iPair);
}

void CPointerPairTable::RemoveFound(const CStaticStackArray<INDEX> &aiPairs) {
  for (INDEX iPair : aiPairs) {
    // Both indexes must drop the pair before it is cleared, since Remove finds the bucket by
    // hashing the pointer still in the store.
    ppt_ppiFirst.Remove(iPair);
    ppt_ppiSecond.Remove(iPair);
    ppt_aPairs[iPair] = CPointerPair{};
    ppt_aiFreePairs.Push(iPair);
  }
}

void CPointerPairTable::RemoveByFirst(const void *pFirst) {
  // The matches are all collected before any is unlinked, so the walk never runs over a changing chain.
  CStaticStackArray<INDEX> aiPairs;
  ppt_ppiFirst.Find(pFirst, aiPairs);
  RemoveFound(aiPairs);
}

void CPointerPairTable::RemoveBySecond(const void *pSecond) {
  CStaticStackArray<INDEX> aiPairs;
  ppt_ppiSecond.Find(pSecond, aiPairs);
  RemoveFound(aiPairs);
}

// A pair recorded twice yields its first pointer twice.
void CPointerPairTable::GetFirstsBySecond(const void *pSecond, CStaticStackArray<void *> &apFirsts) const {
  CStaticStackArray<INDEX> aiPairs;
  ppt_ppiSecond.Find(pSecond, aiPairs);
  for (INDEX iPair : aiPairs) apFirsts.Push(ppt_aPairs[iPair].pp_pFirst);
}
