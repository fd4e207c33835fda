#pragma once
// The console surface of the memory tracker and the memory profiler. Neither component is part of this
// build: the settings are kept so that scripts and configuration files that set them still work, and the
// functions only say that the component is off. The metadata of the core module declares them to the console.

#include "core/base/String.h"
#include "core/base/Types.h"

// Memory tracker settings (strDuplicate reads mmt_bTrackStrings, String.h).
extern CString mmt_strTrackString;
extern BOOL mmt_bSortOnlyBySize;
extern SLONG mmt_slMinBlockSize;

// Memory profiler settings.
extern SLONG mmp_slMinBlockSize;
extern BOOL mmp_bIgnoreBlocksWithDesc;
extern CString mmp_strAcceptedDescs;
extern CString mmp_strIgnoredDescs;
extern CString mmp_strAcceptedTypes;

// Memory tracker functions: each prints at the info level that memory tracking is not enabled.
void mmtDumpDescriptions();
void mmtDumpStackTrace();
void mmtDumpDataType();
void mmtSetTraceBeginAge();
void mmtSetTraceEndAge();
void mmtSetSpecificTraceBeginAge(INDEX iAge);
void mmtSetSpecificTraceEndAge(INDEX iAge);
// The same message; 0.
INDEX mmtGetAllocationAge();

// Memory profiler functions: each prints at the error level that the profiler isn't enabled.
void mmpSetBeginTraceAge();
void mmpSetEndTraceAge();
void mmpDumpDescriptors();
void mmpDumpStackTrace();
void mmpDumpTracedDataTypes();

// The heap check: there is nothing to check in this build; 1.
BOOL memCheckMemory();
