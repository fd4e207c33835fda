#pragma once
// The code-guard report: the dump of the call stack that a failed internal check appends to the file beside
// the program ("<program without extension>_CodeGuard.rpt"). sysInstallCrashFilter installs it as the code
// guard's hook (dbgSetCodeGuardHook); execution goes on after it.

#include "core/base/String.h"

// The hook: unless dbg_bStealthMode is set, logs where the dump goes and appends the dump (a header with the
// local date and time and the core version, then one line for each return address of the stack) through log
// channel 5, with every other channel silenced meanwhile. The file and line of the check are not used.
void dbgWriteCodeGuardReport(const char *strFile, int iLine);

// The code-guard report's file for a program's path.
CString sysGetCodeGuardReportPath(const char *strProgramPath);
