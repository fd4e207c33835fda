/*
 * Maps keys to element indices by linear probing over buckets; the keys stay with the owner, whose
 * callbacks hash and compare them. Lookup and insertion walk the same bucket sequence from the
 * key's hash. Growing discards the buckets and calls the owner, which re-enters insertion.
 */
#include "core/base/HashTable.h"

CHashTable::CHashTable(FCompare pfCompare, FHash pfHash, FRehash pfRehash, INDEX ctGrowStep)
    : ht_pfCompare(pfCompare), ht_pfHash(pfHash), ht_pfRehash(pfRehash),
      ht_ctGrowStep(ctGrowStep > 0 ? ctGrowStep : 1) {
  ht_ctBuckets = ht_ctGrowStep;
  ht_aBuckets.New(ht_ctBuckets);
}

CHashTable::~CHashTable() = default;

INDEX CHashTable::Find(const void *pKey) const {
  if (ht_ctBuckets == 0) return -1;
  const ULONG ulFirst = ht_pfHash(pKey) % ULONG(ht_ctBuckets);
  for (INDEX i = 0; i < ht_ctBuckets; i++) {
    const CHashBucket &hb = ht_aBuckets[INDEX((ulFirst + ULONG(i)) % ULONG(ht_ctBuckets))];
    for (INDEX iSlot = 0; iSlot < HT_SLOTS; iSlot++) {
      const INDEX iElement = hb.hb_aiSlots[iSlot];
      // Slots fill in probe order and empty only all together, so a stored key would come before
      // the first gap.
      if (iElement == -1) return -1;
      if (ht_pfCompare(iElement, pKey)) return iElement;
    }
  }
  return -1;
}

void CHashTable::Insert(const void *pKey, INDEX iElement) {
  // Duplicate keys are not looked for; callers use Find first.
  while (!(IsBelowGrowLoad() && TryInsert(pKey, iElement))) {
    Grow();
  }
}

void CHashTable::Clear() {
  for (CHashBucket &hb : ht_aBuckets) hb = CHashBucket();
  ht_ctElements = 0;
}

// Elements / (5 × buckets) at most 0.85, in integers: 4 × elements at most 17 × buckets.
bool CHashTable::IsBelowGrowLoad() const {
  // Counts elements before the insert: one bucket accepts a fifth (16 ≤ 17), but a sixth forces
  // growth (20 > 17).
  return SQUAD(ht_ctElements) * 4 <= SQUAD(ht_ctBuckets) * 17;
}

bool CHashTable::TryInsert(const void *pKey, INDEX iElement) {
  if (ht_ctBuckets == 0) return false;
  const ULONG ulFirst = ht_pfHash(pKey) % ULONG(ht_ctBuckets);
  for (INDEX i = 0; i < ht_ctBuckets; i++) {
    CHashBucket &hb = ht_aBuckets[INDEX((ulFirst + ULONG(i)) % ULONG(ht_ctBuckets))];
    for (INDEX iSlot = 0; iSlot < HT_SLOTS; iSlot++) {
      if (hb.hb_aiSlots[iSlot] != -1) continue;
      hb.hb_aiSlots[iSlot] = iElement;
      ht_ctElements++;
      return true;
    }
  }
  return false;
}

void CHashTable::Grow() {
  const INDEX ctBuckets = ht_ctBuckets + ht_ctGrowStep;
  ht_aBuckets.Clear();
  ht_aBuckets.New(ctBuckets);
  ht_ctBuckets = ctBuckets;
  ht_ctElements = 0;
  // The callback must leave out the pending element, which Insert's loop adds afterwards.
  if (ht_pfRehash != nullptr) ht_pfRehash();
}
