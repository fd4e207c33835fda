// The console variables and console functions of the core runtime, declared by the "Core" module. The
// variables live with the code that reads them; they are declared here by address. The math functions are
// the ones that scripts call.

#include "core/base/Ident.h"
#include "core/base/MathFunctions.h"
#include "core/base/MemoryTracker.h"
#include "core/base/Profiler.h"
#include "core/base/String.h"
#include "core/io/DiskFile.h"
#include "core/io/FileSystem.h"
#include "core/io/LocaleTables.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/CrashReport.h"
#include "core/platform/FatalError.h"

MD_MODULE("Core");

namespace {
// A user's setting, and a debugging or diagnostic variable or function; both are offered by name completion.
constexpr ULONG ulSetting = 6;
constexpr ULONG ulDiagnostic = MGF_COMPLETION;
} // namespace

// The memory tracker and the memory profiler (neither is part of this build).
MD_VARIABLE_AS(mmt_bTrackStrings, "BOOL", ulDiagnostic);
MD_VARIABLE(mmt_strTrackString, ulDiagnostic);
MD_VARIABLE_AS(mmt_bSortOnlyBySize, "BOOL", ulDiagnostic);
MD_VARIABLE_AS(mmt_slMinBlockSize, "SLONG", ulDiagnostic);
MD_FUNCTION(mmtDumpDescriptions, ulDiagnostic);
MD_FUNCTION(mmtDumpStackTrace, ulDiagnostic);
MD_FUNCTION(mmtDumpDataType, ulDiagnostic);
MD_FUNCTION(mmtSetTraceBeginAge, ulDiagnostic);
MD_FUNCTION(mmtSetTraceEndAge, ulDiagnostic);
MD_FUNCTION(mmtSetSpecificTraceBeginAge, ulDiagnostic);
MD_FUNCTION(mmtSetSpecificTraceEndAge, ulDiagnostic);
MD_FUNCTION(mmtGetAllocationAge, ulDiagnostic);
MD_VARIABLE_AS(mmp_slMinBlockSize, "SLONG", ulDiagnostic);
MD_VARIABLE_AS(mmp_bIgnoreBlocksWithDesc, "BOOL", ulDiagnostic);
MD_VARIABLE(mmp_strAcceptedDescs, ulDiagnostic);
MD_VARIABLE(mmp_strIgnoredDescs, ulDiagnostic);
MD_VARIABLE(mmp_strAcceptedTypes, ulDiagnostic);
MD_FUNCTION(mmpSetBeginTraceAge, ulDiagnostic);
MD_FUNCTION(mmpSetEndTraceAge, ulDiagnostic);
MD_FUNCTION(mmpDumpDescriptors, ulDiagnostic);
MD_FUNCTION(mmpDumpStackTrace, ulDiagnostic);
MD_FUNCTION(mmpDumpTracedDataTypes, ulDiagnostic);
MD_FUNCTION_AS(memCheckMemory, "BOOL", ulDiagnostic);

// Identifiers, crash reports and the failures that try the reports out.
MD_FUNCTION(dbgDumpIDENTs, ulDiagnostic);
MD_VARIABLE_AS(dbg_bStealthMode, "BOOL", ulDiagnostic);
MD_FUNCTION(dbgMakeAccessViolation, ulDiagnostic);
MD_FUNCTION(dbgMakeStackOverflow, ulDiagnostic);
MD_FUNCTION(dbgMakeFatalError, ulDiagnostic);

// The profiler.
MD_VARIABLE_AS(prf_bShowProfiler, "BOOL", ulDiagnostic);
MD_VARIABLE(prf_tmRefreshInterval, ulDiagnostic);
MD_VARIABLE_AS(prf_bFrozenProfiler, "BOOL", ulDiagnostic);
MD_VARIABLE_AS(prf_bAutoFreezeProfiler, "BOOL", ulDiagnostic);
MD_VARIABLE(prf_strOutputFilter, ulDiagnostic);
MD_VARIABLE(prf_iMaxNodeDepth, ulDiagnostic);
MD_FUNCTION(prfDumpProfile, ulDiagnostic);
MD_FUNCTION(prfFreezeProfiler, ulDiagnostic);
MD_FUNCTION(prfUnfreezeProfiler, ulDiagnostic);

// The file system and the disk streams.
MD_VARIABLE_AS(fil_bPreferZips, "BOOL", ulSetting);
MD_VARIABLE(fil_iReportStats, ulDiagnostic);
MD_VARIABLE_AS(fil_bReportFileOpen, "BOOL", ulDiagnostic);
MD_VARIABLE_AS(fil_iWriteCacheSize, "SLONG", ulSetting);
MD_VARIABLE(fil_iReadFailRange, ulDiagnostic);
MD_VARIABLE_AS(md_bAllowRawLoading, "BOOL", ulDiagnostic);

// Services.
MD_FUNCTION(svcStartService, ulDiagnostic);

// The locale.
MD_VARIABLE(str_strLocaleDir, ulDiagnostic);
MD_VARIABLE(str_strCurrentLocale, ulSetting);
MD_VARIABLE(str_strTransPrefix, ulDiagnostic);
MD_FUNCTION(strReloadTransTables, ulDiagnostic);

// The math functions of scripts: FLOAT for the F forms, SLONG for the L forms.
MD_FUNCTION(mthAbsF, ulDiagnostic);
MD_FUNCTION_AS(mthAbsL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthSgnF, ulDiagnostic);
MD_FUNCTION_AS(mthSgnL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthSgnNZF, ulDiagnostic);
MD_FUNCTION_AS(mthSgnNZL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthStepF, ulDiagnostic);
MD_FUNCTION_AS(mthStepL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthStepUpF, ulDiagnostic);
MD_FUNCTION(mthStepDownF, ulDiagnostic);
MD_FUNCTION(mthFloorF, ulDiagnostic);
MD_FUNCTION(mthCeilF, ulDiagnostic);
MD_FUNCTION(mthTruncF, ulDiagnostic);
MD_FUNCTION(mthRoundF, ulDiagnostic);
MD_FUNCTION(mthMinF, ulDiagnostic);
MD_FUNCTION_AS(mthMinL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthMaxF, ulDiagnostic);
MD_FUNCTION_AS(mthMaxL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthClampUpF, ulDiagnostic);
MD_FUNCTION_AS(mthClampUpL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthClampDnF, ulDiagnostic);
MD_FUNCTION_AS(mthClampDnL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthClampF, ulDiagnostic);
MD_FUNCTION_AS(mthClampL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthFmodF, ulDiagnostic);
MD_FUNCTION(mthWrapAngle, ulDiagnostic);
MD_FUNCTION(mthSinF, ulDiagnostic);
MD_FUNCTION(mthCosF, ulDiagnostic);
MD_FUNCTION(mthTanF, ulDiagnostic);
MD_FUNCTION(mthASinF, ulDiagnostic);
MD_FUNCTION(mthACosF, ulDiagnostic);
MD_FUNCTION(mthATanF, ulDiagnostic);
MD_FUNCTION(mthATan2F, ulDiagnostic);
MD_FUNCTION(mthSinCosF, ulDiagnostic);
MD_FUNCTION(mthSqrtF, ulDiagnostic);
MD_FUNCTION(mthSafeSqrtF, ulDiagnostic);
MD_FUNCTION(mthLogEF, ulDiagnostic);
MD_FUNCTION(mthLog10F, ulDiagnostic);
MD_FUNCTION(mthLog2F, ulDiagnostic);
MD_FUNCTION(mthLogAF, ulDiagnostic);
MD_FUNCTION(mthPow2F, ulDiagnostic);
MD_FUNCTION(mthPow10F, ulDiagnostic);
MD_FUNCTION(mthPowEF, ulDiagnostic);
MD_FUNCTION(mthPowAF, ulDiagnostic);
MD_FUNCTION(mthDegToRad, ulDiagnostic);
MD_FUNCTION(mthRadToDeg, ulDiagnostic);
MD_FUNCTION_AS(mthRndL, "SLONG", ulDiagnostic);
MD_FUNCTION(mthRndF, ulDiagnostic);
MD_FUNCTION(mthCalcRatio, ulDiagnostic);
