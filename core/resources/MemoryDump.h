#pragma once
// The memory report: appends the heap's totals, in megabytes, to a log file (console channel 5).

#include "core/base/String.h"

// Appends a block headed by the title: the available physical memory ("Free"), the peak of the bytes the
// heap took from the system ("Peak"), the bytes it takes now ("Used"), the allocated bytes ("Alloc"), the
// bytes held outside the heap ("Extern") and the sum of the last two ("Total").
void dbgDumpMemoryInfo(const CString &strFileName, const CString &strTitle);
