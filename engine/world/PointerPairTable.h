#pragma once
// A table of unordered many-to-many relations between objects, kept as (first, second) pointer pairs with a
// hash index on each side, so that the pairs of one first pointer or of one second pointer are found by a
// chain walk instead of a scan. A world keeps one as the table of which property record refers to which.
//
// Pairs live in a store that grows 256 at a time; freed pairs are (null, null) and their indices are reused,
// lowest first. Each index is an open hash table of 1000 buckets whose overflow entries are appended 10,000
// at a time and reused once freed; the newest pair heads its bucket's chain.

#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"

struct CPointerPair {
  void *pp_pFirst = nullptr;
  void *pp_pSecond = nullptr;
};

class CPointerPairTable;

// One side's index: entries of (next entry, pair index, hash); the first PPI_BUCKETS entries are the
// buckets. A next of -1 ends a chain, -2 marks an empty bucket.
class CPointerPairIndex {
public:
  static constexpr INDEX PPI_BUCKETS = 1000;
  static constexpr INDEX PPI_ENTRIES_PER_BUCKET = 10;
  static constexpr INDEX PPI_END = -1;
  static constexpr INDEX PPI_EMPTY = -2;

  struct CEntry {
    INDEX e_iNext;
    INDEX e_iPair;
    ULONG e_ulHash;
  };

  CPointerPairIndex(CPointerPairTable *pptTable, BOOL bSecondSide);
  CPointerPairIndex(const CPointerPairIndex &) = delete;
  CPointerPairIndex &operator=(const CPointerPairIndex &) = delete;

  void Insert(INDEX iPair);
  // Appends the index of every pair holding the pointer on this side, in chain order.
  void Find(const void *pKey, CStaticStackArray<INDEX> &aiPairs) const;
  void Remove(INDEX iPair);

  // The pointer hash: the pointer folded to 32 bits, rotated right by 3 (objects are 8-byte aligned).
  static ULONG HashOf(const void *pKey);
  static INDEX BucketOf(ULONG ulHash) { return INDEX(ulHash % ULONG(PPI_BUCKETS)); }

  INDEX ppi_ctEntries = 0;                 // pairs in the index
  CStaticStackArray<CEntry> ppi_aeEntries; // buckets, then overflow entries
  CStaticStackArray<INDEX> ppi_aiFreeEntries;

private:
  const void *KeyOf(INDEX iPair) const;
  INDEX TakeSpareEntry();

  CPointerPairTable *ppi_pptTable;
  BOOL ppi_bSecondSide;
};

class CPointerPairTable {
public:
  static constexpr INDEX PPT_PAIR_STEP = 256;

  CPointerPairTable();
  CPointerPairTable(const CPointerPairTable &) = delete;
  CPointerPairTable &operator=(const CPointerPairTable &) = delete;

  // Records a pair; a pair of two equal pointers is ignored. The same pair may be recorded more than once.
  void Add(void *pFirst, void *pSecond);
  // Remove every pair with that first (or second) pointer; a pointer in no pair changes nothing.
  void RemoveByFirst(const void *pFirst);
  void RemoveBySecond(const void *pSecond);
  // Appends the first pointer of every pair whose second pointer is the given one.
  void GetFirstsBySecond(const void *pSecond, CStaticStackArray<void *> &apFirsts) const;

  CStaticArray<CPointerPair> ppt_aPairs;
  CStaticStackArray<INDEX> ppt_aiFreePairs;
  CPointerPairIndex ppt_ppiFirst;
  CPointerPairIndex ppt_ppiSecond;

private:
  void RemoveFound(const CStaticStackArray<INDEX> &aiPairs);
};
