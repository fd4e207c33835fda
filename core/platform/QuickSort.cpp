/*
 * Sorts through qsort, which gives equal elements no fixed order.
 */
#include "core/platform/QuickSort.h"

#include <cstdlib>

void sysQuickSort(void *pArray, INDEX ctElements, size_t sizeElement, FQuickSortCompare pfCompare) {
  // A negative count would become a huge size_t below.
  if (pArray == nullptr || ctElements <= 1) return;
  std::qsort(pArray, size_t(ctElements), sizeElement, pfCompare);
}
