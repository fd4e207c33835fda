#pragma once
// What the engine's start-up reports about the machine: the operating system's version, the processor, the
// memory and the size of a drive. On Linux they come from the system's own sources: uname, /proc/cpuinfo,
// /proc/meminfo and statvfs.

#include "core/base/String.h"
#include "core/base/Types.h"

struct CHostOSVersion {
  CString hov_strName; // the system's name ("Linux")
  INDEX hov_iMajor = 0;
  INDEX hov_iMinor = 0;
  INDEX hov_iBuild = 0;
  CString hov_strMisc; // the system's build text
};

struct CProcessorInfo {
  CString pi_strVendor; // "GenuineIntel"
  INDEX pi_iType = 0;   // the processor type of the signature; the system does not report it, so 0
  INDEX pi_iFamily = 0;
  INDEX pi_iModel = 0;
  INDEX pi_iStepping = 0;
  BOOL pi_bMMX = FALSE;
  BOOL pi_bSSE = FALSE;
  BOOL pi_bCMOV = FALSE;
};

struct CVolumeInfo {
  ULONG vi_ulSerial = 0; // the volume's serial number (the file system's identity)
  UQUAD vi_uqTotalBytes = 0;
  UQUAD vi_uqFreeBytes = 0;
};

// The version of the running system; false with the system's error text.
BOOL sysGetOSVersion(CHostOSVersion &hov, CString &strError);
// A release text "6.8.0-45-generic" as major, minor and build (the third number); missing numbers are 0.
void sysParseOSRelease(const char *strRelease, CHostOSVersion &hov);

// The first processor of the system's processor list; false when it cannot be read or names no vendor.
BOOL sysGetProcessorInfo(CProcessorInfo &pi);
// The same from the text of the list ("vendor_id", "cpu family", "model", "stepping" and "flags" of the first
// processor; the feature words "mmx", "sse" and "cmov" are matched whole).
BOOL sysParseProcessorInfo(const char *strCpuInfo, CProcessorInfo &pi);

// The number of processors that this process may run on (its affinity, which taskset and the like narrow),
// at least 1.
INDEX sysGetUsableProcessorCount();

// Physical memory and the total size of the swap space in bytes; false when unknown.
BOOL sysGetMemoryStatus(UQUAD &uqPhysical, UQUAD &uqSwap);
// The same from the text of the memory report ("MemTotal:" and "SwapTotal:" in kB).
BOOL sysParseMemoryStatus(const char *strMemInfo, UQUAD &uqPhysical, UQUAD &uqSwap);

// The volume that holds a host path (an empty path is "/"); false when the system cannot tell.
BOOL sysGetVolumeInfo(const CString &strHostPath, CVolumeInfo &vi);
