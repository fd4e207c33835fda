#pragma once
// CKeyedHashTable: a chained hash table of pointers to objects that carry an IDENT name; the key is that
// name. Identifiers are unique pointers, so the hash is one rotation of the pointer and equality is a
// pointer comparison; a successful Find moves the element to the head of its chain.
//
// The entries are one stack array: the first bucket-count entries are the chain heads (bucket b's head is
// entry b), the rest is an overflow pool whose released entries are reused first. The table refers to the
// objects and never deletes them.
//
// KeyOf tells where the name sits: CKeyMember<&CClass::member> for a name field, CKeyGetName for objects
// with a GetName() method.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"

#include <cstdint>

template <auto pmName> struct CKeyMember {
  template <class T> static IDENT Get(const T *pObject) { return pObject->*pmName; }
};
struct CKeyGetName {
  template <class T> static IDENT Get(const T *pObject) { return pObject->GetName(); }
};

// Entry next values: an empty head, and the end of a chain.
enum : INDEX {
  KHE_EMPTY = -2,
  KHE_END = -1,
};

template <class T> struct CKeyedHashEntry {
  INDEX khe_iNext = KHE_EMPTY; // KHE_EMPTY, KHE_END or the index of the next entry of the chain
  T *khe_pValue = nullptr;
  ULONG khe_ulHash = 0;
};
// The entries are records of the table, not a type of their own.
template <class T> struct CElementStats<CKeyedHashEntry<T>> {
  static CAllocationStats *Get() { return nullptr; }
};

// The hash of a name: its pointer's low 32 bits rotated right by 3 (the low bits of an address carry
// little information).
inline ULONG khtHash(IDENT id) {
  const ULONG ul = ULONG(reinterpret_cast<std::uintptr_t>(id.ConstData()));
  return (ul >> 3) | (ul << 29);
}

template <class T, class KeyOf = CKeyGetName> class CKeyedHashTable {
public:
  using Entry = CKeyedHashEntry<T>;

  INDEX kht_ctBuckets; // at least 1 once the table is set up
  INDEX kht_ctElements;
  CStaticStackArray<Entry> kht_aEntries;      // chain heads, then the overflow pool
  CStaticStackArray<INDEX> kht_aiFreeEntries; // released overflow entries, reused first

  CKeyedHashTable() : kht_ctBuckets(0), kht_ctElements(0) {}
  ~CKeyedHashTable() { Clear(); }

  // Sets up an empty table of ctBuckets chains: the heads take ctBuckets × ctInitialFactor entries of
  // storage, and the overflow pool grows by ctBuckets × ctGrowFactor entries.
  void SetAllocationParameters(INDEX ctBuckets, INDEX ctInitialFactor, INDEX ctGrowFactor) {
    if (kht_aEntries.ssa_ctUsed != 0) {
      if (kht_ctElements != 0) DBG_CODEGUARD_ONCE();
      Clear();
    }
    if (ctBuckets < 1) ctBuckets = 1;
    kht_ctBuckets = ctBuckets;
    kht_ctElements = 0;
    kht_aEntries.ssa_ctUsed += ctBuckets;
    if (kht_aEntries.ssa_ctUsed > kht_aEntries.ssa_ctAllocated) {
      const INDEX ctChunk = ctBuckets * (ctInitialFactor > 1 ? ctInitialFactor : 1);
      const INDEX ctChunks = (kht_aEntries.ssa_ctUsed + ctChunk - 1) / ctChunk;
      kht_aEntries.Resize(ctChunks * ctChunk);
    }
    for (INDEX i = 0; i < ctBuckets; i++) {
      kht_aEntries[i].khe_iNext = KHE_EMPTY;
    }
    kht_aEntries.ssa_ctGrowStep = ctBuckets * (ctGrowFactor > 1 ? ctGrowFactor : 1);
  }

  // Adds an object at the head of its chain; an earlier object of the same name stays, hidden behind it.
  void Add(T *pObject) {
    if (!HasHeads()) SetUpAgain();
    const ULONG ulHash = khtHash(KeyOf::Get(pObject));
    const INDEX iHead = INDEX(ulHash % ULONG(kht_ctBuckets));
    if (kht_aEntries[iHead].khe_iNext != KHE_EMPTY) {
      // The head moves to an overflow entry so that the newest element always sits in the head.
      const INDEX iOverflow = TakeOverflowEntry();
      kht_aEntries[iOverflow] = kht_aEntries[iHead];
      kht_aEntries[iHead] = Entry{iOverflow, pObject, ulHash};
    } else {
      kht_aEntries[iHead] = Entry{KHE_END, pObject, ulHash};
    }
    kht_ctElements++;
  }

  // Looks an object up by name; a found object moves to the head of its chain.
  BOOL Find(IDENT idKey, T *&pFound) {
    if (!HasHeads()) return FALSE;
    const ULONG ulHash = khtHash(idKey);
    const INDEX iHead = INDEX(ulHash % ULONG(kht_ctBuckets));
    INDEX iPrevious = -1;
    INDEX i = iHead;
    for (;;) {
      const Entry &en = kht_aEntries[i];
      if (en.khe_iNext != KHE_EMPTY && en.khe_ulHash == ulHash && KeyOf::Get(en.khe_pValue) == idKey) break;
      if (en.khe_iNext < 0) return FALSE;
      iPrevious = i;
      i = en.khe_iNext;
    }
    pFound = kht_aEntries[i].khe_pValue;
    MoveToHead(iHead, iPrevious, i);
    return TRUE;
  }

  // Removes an object, matched by its pointer in the chain of its name; nothing when it is not there.
  void Remove(T *pObject) {
    if (!HasHeads()) return;
    const ULONG ulHash = khtHash(KeyOf::Get(pObject));
    const INDEX iHead = INDEX(ulHash % ULONG(kht_ctBuckets));
    INDEX iPrevious = -1;
    INDEX i = iHead;
    for (;;) {
      const Entry &en = kht_aEntries[i];
      if (en.khe_iNext != KHE_EMPTY && en.khe_pValue == pObject) break;
      if (en.khe_iNext < 0) return;
      iPrevious = i;
      i = en.khe_iNext;
    }
    if (i == iHead) {
      RemoveHead(iHead);
    } else {
      kht_aEntries[iPrevious].khe_iNext = kht_aEntries[i].khe_iNext;
      ReleaseOverflowEntry(i);
    }
    kht_ctElements--;
  }

  // Frees the entries and the free indices; the objects stay. The bucket count and the grow step stay
  // too, so a later Add sets the same chains up again.
  void Clear() {
    kht_aEntries.Clear();
    kht_aiFreeEntries.Clear();
    kht_ctElements = 0;
  }

  INDEX Count() const { return kht_ctElements; }

private:
  bool HasHeads() const { return kht_ctBuckets > 0 && kht_aEntries.ssa_ctUsed >= kht_ctBuckets; }

  // An Add on a table that was never set up, or was cleared, makes the chains it needs.
  void SetUpAgain() {
    const INDEX ctBuckets = kht_ctBuckets > 0 ? kht_ctBuckets : 1;
    SetAllocationParameters(ctBuckets, 1, kht_aEntries.ssa_ctGrowStep / ctBuckets);
  }

  INDEX TakeOverflowEntry() {
    if (kht_aiFreeEntries.ssa_ctUsed > 0) {
      kht_aiFreeEntries.ssa_ctUsed--;
      return kht_aiFreeEntries.ssa_pElements[kht_aiFreeEntries.ssa_ctUsed];
    }
    kht_aEntries.Push(Entry());
    return kht_aEntries.ssa_ctUsed - 1;
  }

  void ReleaseOverflowEntry(INDEX i) {
    kht_aEntries[i] = Entry();
    kht_aiFreeEntries.Push(i);
  }

  void RemoveHead(INDEX iHead) {
    const INDEX iNext = kht_aEntries[iHead].khe_iNext;
    if (iNext == KHE_END) {
      kht_aEntries[iHead] = Entry();
      return;
    }
    kht_aEntries[iHead] = kht_aEntries[iNext];
    ReleaseOverflowEntry(iNext);
  }

  // After this the found element is in the head and the one that was in the head is second.
  void MoveToHead(INDEX iHead, INDEX iPrevious, INDEX iFound) {
    if (iFound == iHead) return;
    Entry &enHead = kht_aEntries[iHead];
    Entry &enFound = kht_aEntries[iFound];
    if (iPrevious != iHead) {
      kht_aEntries[iPrevious].khe_iNext = enFound.khe_iNext;
      enFound.khe_iNext = enHead.khe_iNext;
      enHead.khe_iNext = iFound;
    }
    std::swap(enHead.khe_pValue, enFound.khe_pValue);
    std::swap(enHead.khe_ulHash, enFound.khe_ulHash);
  }
};
