/*
 * Turns the system's text reports into numbers and flags without reading any file itself. The
 * processor and memory parsers share one line search, FindField, on which the number and kilobyte
 * readers are built. The release text is read digit by digit instead.
 */
#include "core/platform/MachineInfo.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

std::string Trimmed(const std::string &str) {
  const size_t iFirst = str.find_first_not_of(" \t\r");
  if (iFirst == std::string::npos) return "";
  const size_t iLast = str.find_last_not_of(" \t\r");
  return str.substr(iFirst, iLast - iFirst + 1);
}

// The value of the first "key : value" line of a report whose key is exactly the given one; false when none.
// A blank line ends the first record (the processor list has one record per processor).
bool FindField(const char *strText, const char *strKey, std::string &strValue) {
  std::istringstream iss(strText);
  std::string strLine;
  while (std::getline(iss, strLine)) {
    if (Trimmed(strLine).empty()) return false;
    const size_t iColon = strLine.find(':');
    if (iColon == std::string::npos) continue;
    // The whole key is compared, so "model" does not stop at a "model name" line.
    if (Trimmed(strLine.substr(0, iColon)) != strKey) continue;
    strValue = Trimmed(strLine.substr(iColon + 1));
    return true;
  }
  return false;
}

// A missing field and one that does not start with a number both give 0.
INDEX NumberField(const char *strText, const char *strKey) {
  std::string strValue;
  if (!FindField(strText, strKey, strValue)) return 0;
  return INDEX(std::strtol(strValue.c_str(), nullptr, 10));
}

bool HasWord(const std::string &strWords, const char *strWord) {
  std::istringstream iss(strWords);
  std::string str;
  while (iss >> str) {
    if (str == strWord) return true;
  }
  return false;
}

// "MemTotal:       16318412 kB" in bytes.
bool KilobyteField(const char *strText, const char *strKey, UQUAD &uqBytes) {
  std::string strValue;
  if (!FindField(strText, strKey, strValue)) return false;
  char *pchEnd = nullptr;
  const unsigned long long ullKB = std::strtoull(strValue.c_str(), &pchEnd, 10);
  // No digits were read, so this is a failure and the output stays unchanged.
  if (pchEnd == strValue.c_str()) return false;
  // 16318412 kB become 16710053888 bytes.
  uqBytes = UQUAD(ullKB) * 1024;
  return true;
}

} // namespace

void sysParseOSRelease(const char *strRelease, CHostOSVersion &hov) {
  INDEX aiNumbers[3] = {0, 0, 0};
  const char *pch = strRelease;
  for (INDEX i = 0; i < 3; i++) {
    // Stops before anything that is not a digit, as strtol would also accept blanks and signs.
    // "6.8.0-45-generic" gives 6, 8 and 0; "6.8" leaves the third number at 0.
    if (*pch < '0' || *pch > '9') break;
    char *pchEnd = nullptr;
    aiNumbers[i] = INDEX(std::strtol(pch, &pchEnd, 10));
    pch = pchEnd;
    if (*pch != '.') break;
    pch++;
  }
  hov.hov_iMajor = aiNumbers[0];
  hov.hov_iMinor = aiNumbers[1];
  hov.hov_iBuild = aiNumbers[2];
}

BOOL sysParseProcessorInfo(const char *strCpuInfo, CProcessorInfo &pi) {
  std::string strVendor;
  // Nothing is written to the result before a vendor is found.
  if (!FindField(strCpuInfo, "vendor_id", strVendor) || strVendor.empty()) return FALSE;
  std::string strFlags;
  // Without this line the flags stay empty and all three features read as FALSE.
  FindField(strCpuInfo, "flags", strFlags);
  pi.pi_strVendor = strVendor.c_str();
  pi.pi_iType = 0;
  pi.pi_iFamily = NumberField(strCpuInfo, "cpu family");
  pi.pi_iModel = NumberField(strCpuInfo, "model");
  pi.pi_iStepping = NumberField(strCpuInfo, "stepping");
  pi.pi_bMMX = HasWord(strFlags, "mmx");
  pi.pi_bSSE = HasWord(strFlags, "sse");
  pi.pi_bCMOV = HasWord(strFlags, "cmov");
  return TRUE;
}

BOOL sysParseMemoryStatus(const char *strMemInfo, UQUAD &uqPhysical, UQUAD &uqSwap) {
  if (!KilobyteField(strMemInfo, "MemTotal", uqPhysical)) return FALSE;
  // A system without swap may leave the line out.
  if (!KilobyteField(strMemInfo, "SwapTotal", uqSwap)) uqSwap = 0;
  return TRUE;
}
