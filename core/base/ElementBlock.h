#pragma once
// The element blocks of the container templates: one engine-heap array per container, charged to the
// statistics of its element type, with every element constructed in place and destroyed last to first.
//
// Elements are value-initialised: types with a constructor get it, and plain numbers and records start as
// zero rather than as whatever the heap held. Callers only rely on the former; the latter keeps reads of a
// fresh block deterministic.

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Types.h"

#include <cstring>
#include <new>
#include <type_traits>

// The statistics an element block is charged to. Pointer blocks belong to no type and use none; a record
// that is not a type of its own specialises this to return null as well.
template <class T> struct CElementStats {
  static CAllocationStats *Get() {
    if constexpr (std::is_pointer_v<T>) {
      return nullptr;
    } else {
      return memStatsOf<T>();
    }
  }
};

// A block of ct value-initialised elements; ct must be positive.
template <class T> T *ctrAllocateBlock(INDEX ct) {
  static_assert(alignof(T) <= 16, "engine arrays are 16-byte aligned");
  void *pBlock = memAllocateArray(sizeof(T) * size_t(ct), ct, CElementStats<T>::Get());
  T *pElements = static_cast<T *>(pBlock);
  if constexpr (std::is_trivially_default_constructible_v<T>) {
    // Value-initialised is zero for these; a block of megabytes is not walked element by element.
    std::memset(pBlock, 0, sizeof(T) * size_t(ct));
  } else {
    for (INDEX i = 0; i < ct; i++) {
      new (pElements + i) T();
    }
  }
  return pElements;
}

// Destroys the ct elements of a block from the last to the first, then returns the block to the heap.
template <class T> void ctrFreeBlock(T *pElements, INDEX ct) {
  if (pElements == nullptr) return;
  if constexpr (!std::is_trivially_destructible_v<T>) {
    for (INDEX i = ct - 1; i >= 0; i--) {
      pElements[i].~T();
    }
  }
  memReportFreeArray(pElements, CElementStats<T>::Get());
  memFreeArray(pElements);
}

// What an out-of-range index reads and writes in debug builds instead of memory outside the block: a
// fresh element of the type, so the caller goes on with a harmless value after the code guard.
template <class T> T &ctrOutOfRangeElement() {
  static T s_tDummy{};
  s_tDummy = T();
  return s_tDummy;
}

// Element access with the debug-build bounds check; reports once per element type and access kind.
#ifndef NDEBUG
#define CTR_CHECKED_ELEMENT(pElements, i, ct)                                                                \
  do {                                                                                                       \
    if ((i) < 0 || (i) >= (ct)) {                                                                            \
      DBG_CODEGUARD_ONCE();                                                                                  \
      return ctrOutOfRangeElement<T>();                                                                      \
    }                                                                                                        \
    return (pElements)[i];                                                                                   \
  } while (0)
#else
#define CTR_CHECKED_ELEMENT(pElements, i, ct) return (pElements)[i]
#endif
