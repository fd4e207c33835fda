#pragma once
// The engine heap. Every allocation is charged to the allocation statistics of a data type so that memory
// dumps can tell how much each type holds; allocation never returns null (exhaustion is a fatal error).
//
// The statistics of a type live in a CAllocationStats record. The metadata's CDataType points at the record
// of its C++ type, memStatsOf<T>(), so the base library can charge core types (CString, IDENT, SLONG, ...)
// before the metadata exists. A null record charges the placeholder type "Unknown" (memStatsOf<void>()).
//
// The heap sits on the C library's allocator (which keeps AddressSanitizer useful); blocks are 16-byte
// aligned. An array from memAllocateArray carries its element count, with bit 31 set, in the 32-bit word just
// before the returned address; the returned address stays 16-byte aligned.

#include "core/base/Types.h"

#include <new>

class CMutex;

// Four counters per type, kept exact by atomic changes; counting takes no lock.
struct CAllocationStats {
  ULONG as_ctObjects = 0;    // live instances (an array adds its element count)
  ULONG as_ctArrays = 0;     // live array blocks
  ULONG as_ctOperations = 0; // allocations plus frees ever made
  ULONG as_slBytes = 0;      // usable bytes of the live blocks
};

// The statistics record of a C++ type (one per type for the whole run). memStatsOf<void>() is the record of
// the placeholder type that untyped allocations are charged to.
template <class T> CAllocationStats *memStatsOf() {
  static CAllocationStats s_stats;
  return &s_stats;
}

// Typed allocation.
void *memAllocate(size_t size, CAllocationStats *pStats);
void *memAllocateArray(size_t size, INDEX ctElements, CAllocationStats *pStats);
void memReportFree(void *pBlock, CAllocationStats *pStats);
void memReportFreeArray(void *pArray, CAllocationStats *pStats);
void memFree(void *pBlock);
void memFreeArray(void *pArray);
void *memAllocateFromHeap(size_t size, CAllocationStats *pStats);
void *memAllocateArrayFromHeap(size_t size, INDEX ctElements, CAllocationStats *pStats);
void memFreeCounted(void *pBlock, CAllocationStats *pStats);
void memFreeArrayCounted(void *pBlock, CAllocationStats *pStats);

// Untyped allocation.
void *memAllocateUncounted(size_t size);
void *memAllocateRaw(size_t size);
void *memReallocate(void *pBlock, size_t size);
void *memHeapAllocate(size_t size);
void memHeapFree(void *pBlock);
CMutex &memGetHeapLock();

// Information.
struct CHeapInfo {
  ULONG hi_slSystemBytes;     // bytes taken from the system
  ULONG hi_ctFreeChunks;      // free chunks (the top chunk counted)
  ULONG hi_ctFastChunks;      // chunks in fast bins
  ULONG hi_ctMappings;        // direct mappings
  ULONG hi_slMappedBytes;     // bytes in direct mappings
  ULONG hi_slPeakSystemBytes; // peak bytes taken from the system
  ULONG hi_slFastBytes;       // bytes in fast-bin chunks
  ULONG hi_slUsedBytes;       // bytes in use in the contiguous space
  ULONG hi_slFreeBytes;       // free bytes
  ULONG hi_slTopBytes;        // size of the top chunk
  ULONG hi_slTotalAllocated;  // total allocated bytes
  ULONG hi_slExternalBytes;   // bytes held outside the heap (graphics buffers)
};
void memGetHeapInfo(CHeapInfo &hi);
UQUAD memGetAvailablePhysical();
size_t memGetUsableSize(const void *pBlock);
bool memIsHandleBlock(const void *pBlock);
void memMarkHandleBlock(void *pBlock);
void memClearHandleBlock(void *pBlock);
// Bytes that graphics buffers hold outside the heap, each report taken up to a multiple of its granularity.
void memReportExternal(SQUAD slBytes, ULONG ulGranularity);

// The thread's CRT-heap flag: while it is non-zero this thread's allocations use the C runtime's heap,
// arrays get no header and the report functions do nothing.
ULONG &memCRTHeapFlag();

// Called when a block with the handle flag is freed or reallocated; the handle table fills it in.
using FReleaseHandlesHook = void (*)(void *pBlock);
void memSetReleaseHandlesHook(FReleaseHandlesHook pfHook);

// Typed construction helpers: allocate and charge to T's statistics, construct; and the reverse.
template <class T, class... Args> T *memNew(Args &&...args) {
  void *p = memAllocate(sizeof(T), memStatsOf<T>());
  return new (p) T(static_cast<Args &&>(args)...);
}
template <class T> void memDelete(T *p) {
  if (p == nullptr) return;
  p->~T();
  memReportFree(p, memStatsOf<T>());
  memFree(p);
}

// The element count in the header of an array from memAllocateArray; 0 for null, and -1 after a code guard
// when the word before the elements is no array header (an array made under the CRT-heap flag has none).
INDEX memGetArrayCount(const void *pArray);

// Deletes a counted object array from memAllocateArray: destroys its elements from the last to the first
// (the count taken from the array's header), reports the array free to the statistics and frees it. Null
// does nothing; an array without a header is left alone after the code guard, since its elements cannot be
// counted.
template <class T> void memDeleteObjectArray(T *pArray, CAllocationStats *pStats = memStatsOf<T>()) {
  if (pArray == nullptr) return;
  const INDEX ct = memGetArrayCount(pArray);
  if (ct < 0) return;
  for (INDEX i = ct - 1; i >= 0; i--) pArray[i].~T();
  memReportFreeArray(pArray, pStats);
  memFreeArray(pArray);
}

// A bump allocator for short-lived objects of one thread; only the last allocation can be given back.
class CStackAllocator {
public:
  CStackAllocator();
  ~CStackAllocator();
  CStackAllocator(const CStackAllocator &) = delete;
  CStackAllocator &operator=(const CStackAllocator &) = delete;

  void *Allocate(size_t size);
  void Free(void *p);
  void Clear();

private:
  struct Record;
  Record *sa_pRecord;
};

