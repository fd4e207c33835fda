/*
 * Each console command here ends in one of two message helpers, one for the tracker and one for
 * the profiler. No function reads the settings defined above them or its age argument, so setting
 * them changes nothing in this code.
 */
#include "core/base/MemoryTracker.h"

#include "core/base/Console.h"
#include "core/base/Translate.h"

CString mmt_strTrackString;
BOOL mmt_bSortOnlyBySize = FALSE;
SLONG mmt_slMinBlockSize = 0;

SLONG mmp_slMinBlockSize = 0;
BOOL mmp_bIgnoreBlocksWithDesc = FALSE;
CString mmp_strAcceptedDescs;
CString mmp_strIgnoredDescs;
CString mmp_strAcceptedTypes;

namespace {

void ReportTrackerDisabled() {
  conPrint(CMT_INFO, strTranslate("VODOMemoryTracker.Disabled=Memory tracking is not enabled.\n"));
}

void ReportProfilerDisabled() { conPrint(CMT_ERROR, "Memory profiler isn't enabled.\n"); }

} // namespace

void mmtDumpDescriptions() { ReportTrackerDisabled(); }
void mmtDumpStackTrace() { ReportTrackerDisabled(); }
void mmtDumpDataType() { ReportTrackerDisabled(); }
void mmtSetTraceBeginAge() { ReportTrackerDisabled(); }
void mmtSetTraceEndAge() { ReportTrackerDisabled(); }
void mmtSetSpecificTraceBeginAge(INDEX) { ReportTrackerDisabled(); }
void mmtSetSpecificTraceEndAge(INDEX) { ReportTrackerDisabled(); }

// The message comes first, then 0, so a caller that uses the age as a number still gets a value.
INDEX mmtGetAllocationAge() {
  ReportTrackerDisabled();
  return 0;
}

void mmpSetBeginTraceAge() { ReportProfilerDisabled(); }
void mmpSetEndTraceAge() { ReportProfilerDisabled(); }
void mmpDumpDescriptors() { ReportProfilerDisabled(); }
void mmpDumpStackTrace() { ReportProfilerDisabled(); }
void mmpDumpTracedDataTypes() { ReportProfilerDisabled(); }

// Unlike the functions above, it prints nothing and answers TRUE without looking at a block.
BOOL memCheckMemory() { return TRUE; }
