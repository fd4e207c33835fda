#pragma once
// CStaticStackArray: a growable array used as a stack or a list. Its storage grows by a fixed step (16
// unless set otherwise), not geometrically; callers that fill large arrays set a larger step or resize once.
// The metadata reads, clones and writes it through its fields, so the four fields stay the first members,
// in this order.

#include "core/base/ElementBlock.h"

#include <algorithm>
#include <utility>

template <class T> class CStaticStackArray {
public:
  INDEX ssa_ctAllocated; // elements in the storage
  T *ssa_pElements;      // the storage, null when nothing is allocated
  INDEX ssa_ctUsed;      // elements in use, at most the allocated count
  INDEX ssa_ctGrowStep;  // how many elements a full storage grows by

  CStaticStackArray() : ssa_ctAllocated(0), ssa_pElements(nullptr), ssa_ctUsed(0), ssa_ctGrowStep(16) {}
  // A copy holds copies of the used elements in storage of the same size, with the same step.
  CStaticStackArray(const CStaticStackArray &other) : CStaticStackArray() { CopyFrom(other); }
  CStaticStackArray(CStaticStackArray &&other) noexcept : CStaticStackArray() { Swap(other); }
  ~CStaticStackArray() { Clear(); }

  CStaticStackArray &operator=(const CStaticStackArray &other) {
    if (&other == this) return *this;
    Clear();
    CopyFrom(other);
    return *this;
  }
  CStaticStackArray &operator=(CStaticStackArray &&other) noexcept {
    if (&other == this) return *this;
    Clear();
    Swap(other);
    return *this;
  }

  // Appends a value, growing the storage by the grow step when it is full.
  void Push(const T &value) {
    if (ssa_ctUsed < ssa_ctAllocated) {
      ssa_pElements[ssa_ctUsed++] = value;
      return;
    }
    // The value may be one of our own elements, which the resize moves away.
    T tCopy(value);
    Resize(ssa_ctAllocated + (ssa_ctGrowStep > 0 ? ssa_ctGrowStep : 1));
    ssa_pElements[ssa_ctUsed++] = std::move(tCopy);
  }

  // Appends ct default values and returns the first of them; the storage grows once, to exactly what is
  // needed when the grow step is too small, so that a large block read in place is not moved again.
  T *PushBlock(INDEX ct) {
    if (ct < 0) {
      DBG_CODEGUARD_ONCE();
      return nullptr;
    }
    if (ssa_ctUsed + ct > ssa_ctAllocated) {
      const INDEX ctStep = ssa_ctAllocated + (ssa_ctGrowStep > 0 ? ssa_ctGrowStep : 1);
      Resize(ssa_ctUsed + ct > ctStep ? ssa_ctUsed + ct : ctStep);
    }
    T *pFirst = ssa_pElements + ssa_ctUsed;
    std::fill_n(pFirst, ct, T());
    ssa_ctUsed += ct;
    return pFirst;
  }

  // Reallocates the storage to exactly ct elements, keeping those that fit; 0 frees. A used count beyond
  // the new storage is cut down to it.
  void Resize(INDEX ct) {
    if (ct == ssa_ctAllocated) return;
    if (ct < 0) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    if (ct == 0) {
      Clear();
      return;
    }
    T *pNew = ctrAllocateBlock<T>(ct);
    const INDEX ctKept = ct < ssa_ctAllocated ? ct : ssa_ctAllocated;
    for (INDEX i = 0; i < ctKept; i++) {
      pNew[i] = std::move(ssa_pElements[i]);
    }
    ctrFreeBlock(ssa_pElements, ssa_ctAllocated);
    ssa_pElements = pNew;
    ssa_ctAllocated = ct;
    if (ssa_ctUsed > ct) ssa_ctUsed = ct;
  }

  // Inserts a value before element i (i = the count appends); every later element moves up one place.
  void Insert(INDEX i, const T &value) {
    if (i < 0 || i > ssa_ctUsed) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    // Appending first grows the storage and keeps a value that is one of our own elements.
    Push(value);
    for (INDEX j = ssa_ctUsed - 1; j > i; j--) {
      std::swap(ssa_pElements[j], ssa_pElements[j - 1]);
    }
  }

  // Removes element i; every later element moves down one place.
  void Delete(INDEX i) {
    if (i < 0 || i >= ssa_ctUsed) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    for (INDEX j = i; j < ssa_ctUsed - 1; j++) {
      ssa_pElements[j] = std::move(ssa_pElements[j + 1]);
    }
    ssa_ctUsed--;
    // The place left behind holds no copy of a live element (a Ptr<T> would keep its object alive).
    ssa_pElements[ssa_ctUsed] = T();
  }

  // Frees the storage; the grow step stays.
  void Clear() {
    ssa_ctUsed = 0;
    if (ssa_ctAllocated == 0) return;
    ctrFreeBlock(ssa_pElements, ssa_ctAllocated);
    ssa_pElements = nullptr;
    ssa_ctAllocated = 0;
  }

  INDEX Count() const { return ssa_ctUsed; }
  // Only the used elements are in range.
  T &operator[](INDEX i) { CTR_CHECKED_ELEMENT(ssa_pElements, i, ssa_ctUsed); }
  const T &operator[](INDEX i) const { CTR_CHECKED_ELEMENT(ssa_pElements, i, ssa_ctUsed); }

  T *begin() { return ssa_pElements; }
  T *end() { return ssa_pElements + ssa_ctUsed; }
  const T *begin() const { return ssa_pElements; }
  const T *end() const { return ssa_pElements + ssa_ctUsed; }

private:
  void CopyFrom(const CStaticStackArray &other) {
    ssa_ctGrowStep = other.ssa_ctGrowStep;
    Resize(other.ssa_ctAllocated);
    for (INDEX i = 0; i < other.ssa_ctUsed; i++) {
      ssa_pElements[i] = other.ssa_pElements[i];
    }
    ssa_ctUsed = other.ssa_ctUsed;
  }
  void Swap(CStaticStackArray &other) {
    std::swap(ssa_ctAllocated, other.ssa_ctAllocated);
    std::swap(ssa_pElements, other.ssa_pElements);
    std::swap(ssa_ctUsed, other.ssa_ctUsed);
    std::swap(ssa_ctGrowStep, other.ssa_ctGrowStep);
  }
};
