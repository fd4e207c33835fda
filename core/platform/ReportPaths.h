#pragma once
// The file names of the reports, in fixed buffers so that the crash handler can compute them. Private to the
// platform layer; other areas call sysGetCrashReportPath and sysGetCodeGuardReportPath.

#include <cstddef>

// The crash report's file for the program (see sysGetCrashReportPath); "Crash.rpt" when the name does not
// fit.
void sysMakeCrashReportPath(const char *strProgramPath, char *strBuffer, size_t ctBuffer);
// The code-guard report's file: the program's path without the extension of its file name, then
// "_CodeGuard.rpt". False (and an empty text) when it does not fit.
bool sysMakeCodeGuardReportPath(const char *strProgramPath, char *strBuffer, size_t ctBuffer);
