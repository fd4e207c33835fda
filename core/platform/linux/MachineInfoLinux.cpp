/*
 * Answers queries about the host: system name and release, usable processors, processor and memory
 * details, volume size. The processor and memory queries load a /proc text whole and hand it to a
 * parser, whose result they return; the others ask the system directly.
 */
#include "core/platform/MachineInfo.h"

#include <cerrno>
#include <sched.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace {

bool ReadWholeFile(const char *strPath, std::string &strText) {
  std::ifstream ifs(strPath);
  if (!ifs) return false;
  std::ostringstream oss;
  // Read to the end of the stream, since files under /proc commonly report a size of 0.
  oss << ifs.rdbuf();
  strText = oss.str();
  return true;
}

} // namespace

BOOL sysGetOSVersion(CHostOSVersion &hov, CString &strError) {
  utsname uts;
  if (uname(&uts) != 0) {
    strError = std::strerror(errno);
    return FALSE;
  }
  hov.hov_strName = uts.sysname;
  sysParseOSRelease(uts.release, hov);
  hov.hov_strMisc = uts.version;
  return TRUE;
}

INDEX sysGetUsableProcessorCount() {
  cpu_set_t cs;
  CPU_ZERO(&cs);
  // Counts the processors this thread may run on: pinned to 2 of 8, it gets 2. If the mask can't
  // be read, the hardware count serves, and at least 1 is returned.
  if (sched_getaffinity(0, sizeof(cs), &cs) == 0 && CPU_COUNT(&cs) > 0) return INDEX(CPU_COUNT(&cs));
  const unsigned ctHardware = std::thread::hardware_concurrency();
  return ctHardware > 0 ? INDEX(ctHardware) : 1;
}

BOOL sysGetProcessorInfo(CProcessorInfo &pi) {
  std::string strText;
  if (!ReadWholeFile("/proc/cpuinfo", strText)) return FALSE;
  return sysParseProcessorInfo(strText.c_str(), pi);
}

BOOL sysGetMemoryStatus(UQUAD &uqPhysical, UQUAD &uqSwap) {
  std::string strText;
  if (!ReadWholeFile("/proc/meminfo", strText)) return FALSE;
  return sysParseMemoryStatus(strText.c_str(), uqPhysical, uqSwap);
}

BOOL sysGetVolumeInfo(const CString &strHostPath, CVolumeInfo &vi) {
  struct statvfs svfs;
  const char *strPath = strHostPath.IsEmpty() ? "/" : strHostPath.ConstData();
  if (statvfs(strPath, &svfs) != 0) return FALSE;
  vi.vi_ulSerial = ULONG(svfs.f_fsid);
  // Block counts are in units of f_frsize, and widened before multiplying: 1000 blocks of 4096
  // give 4096000 bytes.
  vi.vi_uqTotalBytes = UQUAD(svfs.f_blocks) * UQUAD(svfs.f_frsize);
  vi.vi_uqFreeBytes = UQUAD(svfs.f_bfree) * UQUAD(svfs.f_frsize);
  return TRUE;
}
