#pragma once
// CStaticArray: an array whose size is set explicitly; the count is always the block's exact size.
// The metadata reads, clones and writes it through its fields, so sa_ctCount and sa_pElements stay the
// first members, in this order.

#include "core/base/ElementBlock.h"

#include <utility>

template <class T> class CStaticArray {
public:
  INDEX sa_ctCount; // number of elements
  T *sa_pElements;  // the element block, null when the count is 0

  CStaticArray() : sa_ctCount(0), sa_pElements(nullptr) {}
  CStaticArray(const CStaticArray &other) : CStaticArray() { CopyFrom(other); }
  CStaticArray(CStaticArray &&other) noexcept
      : sa_ctCount(other.sa_ctCount), sa_pElements(other.sa_pElements) {
    other.sa_ctCount = 0;
    other.sa_pElements = nullptr;
  }
  ~CStaticArray() { Clear(); }

  CStaticArray &operator=(const CStaticArray &other) {
    // Clearing first would lose the elements of a self-assignment.
    if (&other == this) return *this;
    Clear();
    CopyFrom(other);
    return *this;
  }
  CStaticArray &operator=(CStaticArray &&other) noexcept {
    if (&other == this) return *this;
    Clear();
    std::swap(sa_ctCount, other.sa_ctCount);
    std::swap(sa_pElements, other.sa_pElements);
    return *this;
  }

  // Makes ct value-initialised elements; expects an empty array (a filled one is cleared first).
  void New(INDEX ct) {
    if (ct < 0) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    if (sa_ctCount != 0) {
      DBG_CODEGUARD_ONCE();
      Clear();
    }
    if (ct == 0) return;
    sa_pElements = ctrAllocateBlock<T>(ct);
    sa_ctCount = ct;
  }

  // Reallocates to exactly ct elements, keeping the first min(count, ct) of them; 0 frees.
  void Resize(INDEX ct) {
    if (ct == sa_ctCount) return;
    if (ct < 0) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    if (sa_ctCount == 0) {
      New(ct);
      return;
    }
    if (ct == 0) {
      Clear();
      return;
    }
    T *pNew = ctrAllocateBlock<T>(ct);
    const INDEX ctKept = ct < sa_ctCount ? ct : sa_ctCount;
    for (INDEX i = 0; i < ctKept; i++) {
      pNew[i] = std::move(sa_pElements[i]);
    }
    ctrFreeBlock(sa_pElements, sa_ctCount);
    sa_pElements = pNew;
    sa_ctCount = ct;
  }

  void Clear() {
    if (sa_ctCount == 0) return;
    ctrFreeBlock(sa_pElements, sa_ctCount);
    sa_ctCount = 0;
    sa_pElements = nullptr;
  }

  INDEX Count() const { return sa_ctCount; }
  T &operator[](INDEX i) { CTR_CHECKED_ELEMENT(sa_pElements, i, sa_ctCount); }
  const T &operator[](INDEX i) const { CTR_CHECKED_ELEMENT(sa_pElements, i, sa_ctCount); }

  T *begin() { return sa_pElements; }
  T *end() { return sa_pElements + sa_ctCount; }
  const T *begin() const { return sa_pElements; }
  const T *end() const { return sa_pElements + sa_ctCount; }

private:
  void CopyFrom(const CStaticArray &other) {
    New(other.sa_ctCount);
    for (INDEX i = 0; i < sa_ctCount; i++) {
      sa_pElements[i] = other.sa_pElements[i];
    }
  }
};
