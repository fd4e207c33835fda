/*
 * Prints one titled block of memory figures between opening and closing the log channel. The heap
 * totals and the free physical memory are read before the first line is printed, so the printing
 * cannot change the figures.
 */
#include "core/resources/MemoryDump.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"

MD_MODULE("Engine");

MD_FUNCTION(dbgDumpMemoryInfo, MGF_COMPLETION);

namespace {

constexpr INDEX DBG_DUMP_CHANNEL = 5;

// The division runs in DOUBLE and is narrowed only afterwards, so large byte counts keep their
// precision; 1572864 bytes print as 1.50.
CFormatArg Megabytes(UQUAD uqBytes) { return fmtSpec(FLOAT(DOUBLE(uqBytes) / 1048576.0), ".2f"); }

} // namespace

void dbgDumpMemoryInfo(const CString &strFileName, const CString &strTitle) {
  conTryOpenChannelFile(DBG_DUMP_CHANNEL, strFileName, 'a');
  conDisablePrefix(DBG_DUMP_CHANNEL);
  CHeapInfo hi;
  memGetHeapInfo(hi);
  const UQUAD uqFree = memGetAvailablePhysical();

  conInfo("------------------------------\n");
  conInfo("%1\n", strTitle);
  conInfo("------------------------------\n");
  conInfo("Free: %1 MB\n", Megabytes(uqFree));
  // The peak of what the heap took from the system: the figure that a peak of the memory in use stands for.
  conInfo("Peak: %1 MB\n", Megabytes(hi.hi_slPeakSystemBytes));
  // The cast precedes the addition, so the sum is formed in UQUAD and not in the fields' own type.
  conInfo("Used: %1 MB\n", Megabytes(UQUAD(hi.hi_slSystemBytes) + hi.hi_slMappedBytes));
  conInfo("Alloc: %1 MB\n", Megabytes(hi.hi_slTotalAllocated));
  conInfo("Extern: %1 MB\n", Megabytes(hi.hi_slExternalBytes));
  conInfo("Total: %1 MB\n", Megabytes(UQUAD(hi.hi_slTotalAllocated) + hi.hi_slExternalBytes));
  conInfo("------------------------------\n\n\n");
  conCloseChannelFile(DBG_DUMP_CHANNEL);
}
