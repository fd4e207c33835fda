#pragma once
// Crash reports. The crash filter catches the faults that nothing handles (on Linux the fatal signals
// SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, handled on an alternate stack so that a stack overflow is
// caught too), appends a report to the file beside the program, logs the crash, tells the user and hands the
// fault on to the handling that was in place before, which ends the process.

#include "core/base/String.h"
#include "core/base/Types.h"

// When set, neither the crash report nor the code-guard report is written (the crash is still logged and
// shown). A console variable, which the core declares through the metadata.
extern BOOL dbg_bStealthMode;

// The core start-up installs the filter (for every thread of the process) and the code-guard report hook; the
// core shutdown restores what was there before. The alternate stack is set up for the calling thread.
void sysInstallCrashFilter();
void sysRestoreCrashFilter();

// The report's print function: printf conventions (no floating point), at most 1,024 characters a call.
using FCrashPrint = void (*)(const char *strFormat, ...);
// Called while the crash report is written, to print the caller's own state into it. The script virtual
// machine sets it; null removes it.
using FCrashCallback = void (*)(FCrashPrint pfPrint);
void sysSetCrashCallback(FCrashCallback pfCallback);

// Raises an exception with a code as a fault of the processor would: the crash filter reports it under that
// code. Returns only when the fault's signal is ignored and no filter is installed.
void sysRaiseException(ULONG ulCode);

// The crash report's file for a program's host path: everything after the last "." of the file name replaced
// by "rpt", or ".rpt" appended when the file name has no extension (or when the result would be the program's
// own file), so that a report is never appended to the program itself; "Crash.rpt" for an empty path.
CString sysGetCrashReportPath(const char *strProgramPath);
