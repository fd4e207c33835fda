#include "core/platform/CodeGuardReport.h"

#include "core/base/Console.h"
#include "core/platform/CrashReport.h"
#include "core/platform/ProgramInfo.h"
#include "core/platform/ReportPaths.h"
#include "core/platform/StackWalk.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr INDEX CODEGUARD_CHANNEL = 5;
constexpr INDEX CODEGUARD_FRAMES = 64;

// The local date as MM/DD/YY and the time as HH:MM:SS.
CString LocalDateAndTime() {
  const time_t tNow = std::time(nullptr);
  struct tm tmLocal = {};
  if (localtime_r(&tNow, &tmLocal) == nullptr) return "00/00/00 00:00:00";
  char strText[32];
  std::snprintf(strText, sizeof(strText), "%02d/%02d/%02d %02d:%02d:%02d", tmLocal.tm_mon + 1,
                tmLocal.tm_mday, tmLocal.tm_year % 100, tmLocal.tm_hour, tmLocal.tm_min, tmLocal.tm_sec);
  return strText;
}

// "$adr: "module" section:offset", or empty when the address lies in no module.
CString DescribeAddress(const void *pAddress) {
  CLogicalAddress la;
  if (!sysGetLogicalAddress(pAddress, la)) return "";
  const std::string strItem = std::string("$adr: \"") + la.la_strModule + "\" ";
  char strNumbers[48];
  std::snprintf(strNumbers, sizeof(strNumbers), "%08lX:%08llX", (unsigned long)la.la_ulSection,
                (unsigned long long)la.la_uqOffset);
  return CString((strItem + strNumbers).c_str());
}

void WriteDump(void *const *apFrames) {
  conTrace("\n");
  conTrace("-----------------------------------------------------------\n");
  conTrace("Dumping stack at: %1\n", LocalDateAndTime());
  conTrace("Version: %1\n", sysGetCoreVersion());
  conTrace("-----------------------------------------------------------\n");
  for (INDEX i = 0; i < CODEGUARD_FRAMES; i++) {
    if (apFrames[i] == nullptr) continue;
    conTrace(" %1\n", DescribeAddress(apFrames[i]));
  }
  conTrace("\n");
}

// The channel gives no word of a failed open; the same open of the file tells.
bool CanAppendTo(const CString &strPath) {
  std::FILE *pFile = std::fopen(strPath.ConstData(), "a");
  if (pFile == nullptr) return false;
  std::fclose(pFile);
  return true;
}

} // namespace

CString sysGetCodeGuardReportPath(const char *strProgramPath) {
  const size_t ctPath = strProgramPath != nullptr ? std::strlen(strProgramPath) : 0;
  std::string strBuffer(ctPath + 32, '\0');
  sysMakeCodeGuardReportPath(strProgramPath, strBuffer.data(), strBuffer.size());
  return strBuffer.c_str();
}

void dbgWriteCodeGuardReport(const char * /*strFile*/, int /*iLine*/) {
  void *apFrames[CODEGUARD_FRAMES];
  sysCaptureStack(apFrames, CODEGUARD_FRAMES, 0);
  if (dbg_bStealthMode) return;

  const CString strReport = sysGetCodeGuardReportPath(sysGetProgramPath());
  // A report that cannot be written (a read-only program folder) names no file: the dump goes to the log.
  if (!CanAppendTo(strReport)) {
    conTrace("Cannot write the stack dump to '%1'; it follows here.\n", strReport);
    WriteDump(apFrames);
    return;
  }
  conTrace("Dumping stack to '%1'.\n", strReport);
  conTryOpenChannelFile(CODEGUARD_CHANNEL, strReport, 'a');
  conDisablePrefix(CODEGUARD_CHANNEL);
  {
    CConsoleMute mute;
    mute.RestoreChannel(CODEGUARD_CHANNEL);
    WriteDump(apFrames);
    conCloseChannelFile(CODEGUARD_CHANNEL);
  }
}
