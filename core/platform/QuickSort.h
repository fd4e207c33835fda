#pragma once
// The C runtime's quick sort, for callers that sort raw arrays of records.

#include "core/base/Types.h"

#include <cstddef>

using FQuickSortCompare = int (*)(const void *p1, const void *p2);
void sysQuickSort(void *pArray, INDEX ctElements, size_t sizeElement, FQuickSortCompare pfCompare);
