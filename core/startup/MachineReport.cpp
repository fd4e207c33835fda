/*
 * Logs the operating system and the processor, then fills the memory and drive variables without
 * logging them. A query that fails ends its own step, and the later steps still run. Variables
 * whose query fails keep their previous values, which are 0 at first.
 */
#include "core/startup/MachineReport.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Timer.h"
#include "core/base/Translate.h"
#include "core/meta/Registration.h"
#include "core/platform/DriveTable.h"
#include "core/platform/FatalError.h"
#include "core/platform/MachineInfo.h"
#include "core/platform/ProgramInfo.h"

MD_MODULE("Engine");

INDEX sys_iRAMPhys = 0;
INDEX sys_iRAMSwap = 0;
INDEX sys_iHDDSize = 0;
INDEX sys_iHDDFree = 0;
INDEX sys_iHDDMisc = 0;

MD_VARIABLE(sys_iRAMPhys, 2);
MD_VARIABLE(sys_iRAMSwap, 2);
MD_VARIABLE(sys_iHDDSize, 2);
MD_VARIABLE(sys_iHDDFree, 2);
MD_VARIABLE(sys_iHDDMisc, 2);

namespace {

constexpr INDEX DRIVE_FIXED = 3;

// Divides before narrowing, so only the MiB count has to fit an INDEX. A part of a MiB is dropped:
// 1572864 bytes give 1.
INDEX Megabytes(UQUAD uqBytes) { return INDEX(uqBytes / 1048576); }

void ReportOS() {
  conLog(strTranslate("VODOEngine.ExamineOS=Examining underlying OS...\n"));
  CHostOSVersion hov;
  CString strError;
  if (!sysGetOSVersion(hov, strError)) {
    conError(strTranslate("VODOEngine.OSInfo=Error getting OS info: %1\n"), strError);
    return;
  }
  conLog(strTranslate("VODOEngine.Type=  Type: %1\n"), hov.hov_strName);
  // Only the low 16 bits of the build are printed: 67109975 (0x04000457) shows as 1111.
  conLog(strTranslate("VODOEngine.Version=  Version: %1.%2, build %3\n"), hov.hov_iMajor, hov.hov_iMinor,
         hov.hov_iBuild & 0xFFFF);
  conLog(strTranslate("VODOEngine.Misc=  Misc: %1\n"), hov.hov_strMisc);
}

const char *YesNo(BOOL b) { return b ? strTranslate("VODOEngine.CPUYes=Yes") : strTranslate("VODOEngine.CPUNO=No"); }

void ReportProcessor() {
  CProcessorInfo pi;
  // This exception ends in corReportMachine's catch, which logs that the CPU cannot be detected
  // and goes on.
  if (!sysGetProcessorInfo(pi)) errThrowF("The system does not describe its processor.");
  conLog(strTranslate("VODOEngine.CPUVendor=Vendor: %1\n"), pi.pi_strVendor);
  conLog(strTranslate("VODOEngine.CPUDescription=  Type: %1, Family: %2, Model: %3, Stepping: %4\n"), pi.pi_iType,
         pi.pi_iFamily, pi.pi_iModel, pi.pi_iStepping);
  conLog("   MMX: %1\n", YesNo(pi.pi_bMMX));
  conLog("   SSE: %1\n", YesNo(pi.pi_bSSE));
  conLog("  CMOV: %1\n", YesNo(pi.pi_bCMOV));
  // Whole MHz, rounded down: 2999999999 Hz prints as 2999.
  conLog(" Clock: %1 MHz\n", timGetCPUFrequency() / 1000000);
  if (!pi.pi_bMMX) sysFatalErrorF(strTranslate("VODOEngine.NoMMX=MMX support required but not present!"));
}

void ReadMemory() {
  UQUAD uqPhysical = 0;
  UQUAD uqSwap = 0;
  if (!sysGetMemoryStatus(uqPhysical, uqSwap)) return;
  // A shift by 20 bits divides by 1048576, the same unit as Megabytes.
  sys_iRAMPhys = INDEX(uqPhysical >> 20);
  sys_iRAMSwap = INDEX(uqSwap >> 20);
}

// The drive of the program's file, else C:, when the system reports it as a fixed drive; else a space, which
// names no drive.
char ProgramDrive() {
  // The first character of the drive path serves as the drive letter.
  const char chProgram = sysHostPathToDrivePath(sysGetProgramPath()).GetChar(0);
  if (sysGetDriveType(chProgram) == DRIVE_FIXED) return chProgram;
  if (sysGetDriveType('C') == DRIVE_FIXED) return 'C';
  return ' ';
}

void ReadDrive() {
  CString strRoot;
  CVolumeInfo vi;
  // The order matters: sysGetDriveRoot fills strRoot, which sysGetVolumeInfo then reads. The space
  // that ProgramDrive returns for no fixed drive is not filtered out before this call.
  if (!sysGetDriveRoot(ProgramDrive(), strRoot) || !sysGetVolumeInfo(strRoot, vi)) return;
  sys_iHDDMisc = INDEX(vi.vi_ulSerial);
  sys_iHDDSize = Megabytes(vi.vi_uqTotalBytes);
  sys_iHDDFree = Megabytes(vi.vi_uqFreeBytes);
}

} // namespace

void corReportMachine() {
  ReportOS();
  conLog("\n");
  conLog(strTranslate("VODOEngine.CPUDetect=Detecting CPU...\n"));
  // The catch takes exceptions of every type, so a failed detection does not keep the memory and
  // drive from being read.
  try {
    ReportProcessor();
  } catch (...) {
    conError(strTranslate("VODOEngine.NoCPU=Cannot detect CPU: exception raised.\n"));
  }
  conLog("\n");
  ReadMemory();
  ReadDrive();
}
