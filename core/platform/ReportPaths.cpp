#include "core/platform/ReportPaths.h"

#include <cstring>

namespace {

// Where the extension's dot is in the path, or the path's length when its file name has none. The dot must be
// in the file name, not in a folder's name, and a name's leading dot (a hidden file) starts no extension.
size_t FindExtensionDot(const char *strPath) {
  const size_t ctPath = std::strlen(strPath);
  size_t iName = 0;
  for (size_t i = 0; i < ctPath; i++) {
    if (strPath[i] == '/' || strPath[i] == '\\') iName = i + 1;
  }
  for (size_t i = ctPath; i > iName + 1; i--) {
    if (strPath[i - 1] == '.') return i - 1;
  }
  return ctPath;
}

// Writes the first ctHead bytes of the path and then the tail; false when that does not fit.
bool Compose(const char *strPath, size_t ctHead, const char *strTail, char *strBuffer, size_t ctBuffer) {
  const size_t ctTail = std::strlen(strTail);
  if (ctHead + ctTail + 1 > ctBuffer) return false;
  std::memmove(strBuffer, strPath, ctHead);
  std::memcpy(strBuffer + ctHead, strTail, ctTail + 1);
  return true;
}

void UseFallback(char *strBuffer, size_t ctBuffer) {
  static const char strFallback[] = "Crash.rpt";
  if (ctBuffer == 0) return;
  const size_t ctCopy = sizeof(strFallback) <= ctBuffer ? sizeof(strFallback) : ctBuffer;
  std::memcpy(strBuffer, strFallback, ctCopy);
  strBuffer[ctCopy - 1] = 0;
}

} // namespace

void sysMakeCrashReportPath(const char *strProgramPath, char *strBuffer, size_t ctBuffer) {
  if (strProgramPath == nullptr || strProgramPath[0] == 0) return UseFallback(strBuffer, ctBuffer);
  const size_t ctPath = std::strlen(strProgramPath);
  const size_t iDot = FindExtensionDot(strProgramPath);
  // Every extension becomes "rpt" (a longer one is cut to it); a name without one gets ".rpt" appended. A
  // program whose extension already is "rpt" would otherwise get its report appended to its own file.
  const bool bReplace = iDot < ctPath && std::strcmp(strProgramPath + iDot, ".rpt") != 0;
  const bool bFits = bReplace ? Compose(strProgramPath, iDot, ".rpt", strBuffer, ctBuffer)
                              : Compose(strProgramPath, ctPath, ".rpt", strBuffer, ctBuffer);
  if (!bFits) UseFallback(strBuffer, ctBuffer);
}

bool sysMakeCodeGuardReportPath(const char *strProgramPath, char *strBuffer, size_t ctBuffer) {
  if (strProgramPath == nullptr) strProgramPath = "";
  if (Compose(strProgramPath, FindExtensionDot(strProgramPath), "_CodeGuard.rpt", strBuffer, ctBuffer))
    return true;
  if (ctBuffer > 0) strBuffer[0] = 0;
  return false;
}
