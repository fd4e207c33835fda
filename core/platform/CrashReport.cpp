/*
 * Holds the stealth switch and wraps the buffer-filling report path maker in a call that returns a
 * string.
 */
#include "core/platform/CrashReport.h"

#include "core/platform/ReportPaths.h"

#include <cstring>
#include <string>

BOOL dbg_bStealthMode = FALSE;

CString sysGetCrashReportPath(const char *strProgramPath) {
  const size_t ctPath = strProgramPath != nullptr ? std::strlen(strProgramPath) : 0;
  // An empty path still needs room for "Crash.rpt" and its terminator.
  std::string strBuffer(ctPath + 16, '\0');
  sysMakeCrashReportPath(strProgramPath, strBuffer.data(), strBuffer.size());
  return strBuffer.c_str();
}
