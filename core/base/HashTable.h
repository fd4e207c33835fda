#pragma once
// CHashTable: an open hash table of element indices whose keys live elsewhere (the identifier table keeps
// its texts in an array and hashes their indices here). Each bucket holds five slots; an insert that would
// load the table beyond 0.85 grows it by the grow step and has the owner re-insert every element.

#include "core/base/StaticArray.h"

constexpr INDEX HT_SLOTS = 5;

struct CHashBucket {
  INDEX hb_aiSlots[HT_SLOTS] = {-1, -1, -1, -1, -1}; // element indices, -1 for an empty slot
};
template <> struct CElementStats<CHashBucket> {
  static CAllocationStats *Get() { return nullptr; }
};

class CHashTable {
public:
  // Non-zero when element iElement's key equals the key.
  using FCompare = BOOL (*)(INDEX iElement, const void *pKey);
  using FHash = ULONG (*)(const void *pKey);
  // Re-inserts every element after the table has grown (and been emptied).
  using FRehash = void (*)();

  // Starts with ctGrowStep buckets.
  CHashTable(FCompare pfCompare, FHash pfHash, FRehash pfRehash, INDEX ctGrowStep);
  ~CHashTable();
  CHashTable(const CHashTable &) = delete;
  CHashTable &operator=(const CHashTable &) = delete;

  // The element index of a key, -1 when missing.
  INDEX Find(const void *pKey) const;
  void Insert(const void *pKey, INDEX iElement);
  // Forgets every element; the buckets stay allocated.
  void Clear();

  INDEX Count() const { return ht_ctElements; }
  INDEX BucketCount() const { return ht_ctBuckets; }

private:
  bool IsBelowGrowLoad() const;
  bool TryInsert(const void *pKey, INDEX iElement);
  void Grow();

  FCompare ht_pfCompare;
  FHash ht_pfHash;
  FRehash ht_pfRehash;
  INDEX ht_ctElements = 0;
  INDEX ht_ctGrowStep;
  INDEX ht_ctBuckets = 0;
  CStaticArray<CHashBucket> ht_aBuckets;
};
