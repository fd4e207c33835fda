#include "core/platform/CrashReport.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Date.h"
#include "core/platform/CodeGuardReport.h"
#include "core/platform/ExceptionCodes.h"
#include "core/platform/HostCrash.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramInfo.h"
#include "core/platform/ReportPaths.h"
#include "core/platform/StackWalk.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <ucontext.h>
#include <unistd.h>

// The handler runs after anything may have gone wrong, on a stack of its own. The report is written first and
// with the least help: fixed buffers filled before the crash or by hand, write(2) to a file descriptor, the
// unwinder loaded in advance. Only then come the log line and the message box, which go through the console
// and the heap and so may not finish when the crash happened inside them; the report is already on disk by
// then.

namespace {

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr INDEX CT_CRASH_SIGNALS = ARRAYCOUNT(CRASH_SIGNALS);
constexpr size_t ALT_STACK_SIZE = 256 * 1024;
constexpr INDEX MAX_WALK_FRAMES = 100;
// Frames of the handler itself that come before the faulting one in the captured stack.
constexpr INDEX HANDLER_FRAMES = 32;
constexpr size_t PRINT_LIMIT = 1024;
// A fault this close to the stack pointer is the stack running out, not a stray pointer.
constexpr UQUAD STACK_OVERFLOW_REACH = 64 * 1024;

struct CrashFilterState {
  bool cfs_bInstalled = false;
  struct sigaction cfs_aPrevious[CT_CRASH_SIGNALS] = {};
  stack_t cfs_stackPrevious = {};
  FCodeGuardHook cfs_pfPreviousCodeGuard = nullptr;
  // Seconds east of UTC when the filter was installed: the handler cannot ask the time zone safely.
  long cfs_slLocalOffset = 0;
};

CrashFilterState g_cfs;
void *g_pvAltStack = nullptr;
std::atomic<FCrashCallback> g_pfCrashCallback{nullptr};
std::atomic<ULONG> g_ulRaisedCode{0};
std::atomic<bool> g_bCrashing{false};

// The report being written and its buffers; only one thread ever writes a crash report.
int g_fdReport = -1;
char g_strReportPath[4200];
char g_strLine[PRINT_LIMIT + 1];
char g_strPrint[PRINT_LIMIT + 1];
char g_strMemInfo[8192];
CLogicalAddress g_la;
void *g_apFrames[MAX_WALK_FRAMES + HANDLER_FRAMES];

// ---- writing without the C library's buffers
// ----------------------------------------------------------------

void WriteAll(int fd, const char *pch, size_t ctBytes) {
  while (ctBytes > 0) {
    const ssize_t ctWritten = write(fd, pch, ctBytes);
    if (ctWritten < 0 && errno == EINTR) continue;
    if (ctWritten <= 0) return;
    pch += ctWritten;
    ctBytes -= size_t(ctWritten);
  }
}

// One line of the report, built in g_strLine and cut at the print limit.
class CReportLine {
public:
  CReportLine &Text(const char *str) {
    while (*str != 0 && rl_ct < PRINT_LIMIT)
      g_strLine[rl_ct++] = *str++;
    return *this;
  }
  // Upper-case hexadecimal with at least ctMinDigits digits.
  CReportLine &Hex(UQUAD uqValue, INDEX ctMinDigits) {
    char achDigits[16];
    INDEX ctDigits = 0;
    do {
      achDigits[ctDigits++] = "0123456789ABCDEF"[uqValue & 0xF];
      uqValue >>= 4;
    } while (uqValue != 0);
    for (INDEX i = ctDigits; i < ctMinDigits; i++)
      Char('0');
    while (ctDigits > 0)
      Char(achDigits[--ctDigits]);
    return *this;
  }
  CReportLine &TwoDigits(INDEX iValue) {
    Char(char('0' + (iValue / 10) % 10));
    return Char(char('0' + iValue % 10));
  }
  void Write() const {
    if (g_fdReport >= 0) WriteAll(g_fdReport, g_strLine, rl_ct);
  }

private:
  CReportLine &Char(char ch) {
    if (rl_ct < PRINT_LIMIT) g_strLine[rl_ct++] = ch;
    return *this;
  }
  size_t rl_ct = 0;
};

void WriteText(const char *str) {
  CReportLine().Text(str).Write();
}

// The print function that the crash callback gets.
void PrintToReport(const char *strFormat, ...) {
  if (g_fdReport < 0 || strFormat == nullptr) return;
  va_list args;
  va_start(args, strFormat);
  const int ctText = std::vsnprintf(g_strPrint, sizeof(g_strPrint), strFormat, args);
  va_end(args);
  if (ctText <= 0) return;
  WriteAll(g_fdReport, g_strPrint, size_t(ctText) < PRINT_LIMIT ? size_t(ctText) : PRINT_LIMIT);
}

// ---- what the report says
// ------------------------------------------------------------------------------------

// The local date as MM/DD/YY and time as HH:MM:SS, from the clock and the offset kept at installation.
void AppendLocalDateAndTime(CReportLine &line) {
  timespec tsNow = {};
  clock_gettime(CLOCK_REALTIME, &tsNow);
  const SQUAD sqLocal = SQUAD(tsNow.tv_sec) + g_cfs.cfs_slLocalOffset;
  const SQUAD sqDays = sqLocal >= 0 ? sqLocal / 86400 : (sqLocal - 86399) / 86400;
  const SQUAD sqSecondOfDay = sqLocal - sqDays * 86400;
  // The civil date of a day count since 1970-01-01, by 400-year eras that start on March 1st.
  const SQUAD sqShifted = sqDays + 719468;
  const SQUAD sqEra = (sqShifted >= 0 ? sqShifted : sqShifted - 146096) / 146097;
  const SQUAD sqDayOfEra = sqShifted - sqEra * 146097;
  const SQUAD sqYearOfEra = (sqDayOfEra - sqDayOfEra / 1460 + sqDayOfEra / 36524 - sqDayOfEra / 146096) / 365;
  const SQUAD sqDayOfYear = sqDayOfEra - (365 * sqYearOfEra + sqYearOfEra / 4 - sqYearOfEra / 100);
  const SQUAD sqMonthIndex = (5 * sqDayOfYear + 2) / 153;
  const INDEX iDay = INDEX(sqDayOfYear - (153 * sqMonthIndex + 2) / 5 + 1);
  const INDEX iMonth = INDEX(sqMonthIndex < 10 ? sqMonthIndex + 3 : sqMonthIndex - 9);
  const SQUAD sqYear = sqYearOfEra + sqEra * 400 + (iMonth <= 2 ? 1 : 0);
  line.TwoDigits(iMonth).Text("/").TwoDigits(iDay).Text("/").TwoDigits(INDEX(((sqYear % 100) + 100) % 100));
  line.Text(" ").TwoDigits(INDEX(sqSecondOfDay / 3600)).Text(":").TwoDigits(INDEX(sqSecondOfDay / 60 % 60));
  line.Text(":").TwoDigits(INDEX(sqSecondOfDay % 60));
}

UQUAD InstructionPointer(const ucontext_t *puc) {
#if defined(__x86_64__)
  return UQUAD(puc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return UQUAD(puc->uc_mcontext.pc);
#else
  (void)puc;
  return 0;
#endif
}

UQUAD StackPointer(const ucontext_t *puc) {
#if defined(__x86_64__)
  return UQUAD(puc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return UQUAD(puc->uc_mcontext.sp);
#else
  (void)puc;
  return 0;
#endif
}

ULONG RaisedSignalCode(int iSignal) {
  switch (iSignal) {
  case SIGSEGV:
    return EXCEPTION_ACCESS_VIOLATION;
  case SIGBUS:
    return EXCEPTION_IN_PAGE_ERROR;
  case SIGILL:
    return EXCEPTION_ILLEGAL_INSTRUCTION;
  // A SIGFPE sent by a process carries no cause; integer division is the one that traps by default.
  case SIGFPE:
    return EXCEPTION_INT_DIVIDE_BY_ZERO;
  default:
    return EXCEPTION_FATAL_APP_EXIT;
  }
}

ULONG ArithmeticCode(int iCode) {
  switch (iCode) {
  case FPE_INTDIV:
    return EXCEPTION_INT_DIVIDE_BY_ZERO;
  case FPE_INTOVF:
    return EXCEPTION_INT_OVERFLOW;
  case FPE_FLTDIV:
    return EXCEPTION_FLT_DIVIDE_BY_ZERO;
  case FPE_FLTOVF:
    return EXCEPTION_FLT_OVERFLOW;
  case FPE_FLTUND:
    return EXCEPTION_FLT_UNDERFLOW;
  case FPE_FLTRES:
    return EXCEPTION_FLT_INEXACT_RESULT;
  case FPE_FLTINV:
    return EXCEPTION_FLT_INVALID_OPERATION;
  case FPE_FLTSUB:
    return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
  default:
    return EXCEPTION_INT_DIVIDE_BY_ZERO;
  }
}

bool IsStackOverflow(const siginfo_t *psi, const ucontext_t *puc) {
  const UQUAD uqFault = UQUAD(reinterpret_cast<uintptr_t>(psi->si_addr));
  const UQUAD uqStack = StackPointer(puc);
  if (uqStack == 0) return false;
  const UQUAD uqDistance = uqFault > uqStack ? uqFault - uqStack : uqStack - uqFault;
  return uqDistance < STACK_OVERFLOW_REACH;
}

// The exception code of a signal: the code that sysRaiseException raised, or the kind of fault the kernel
// reports, or for a signal that a process sent, the code of the signal's usual fault.
ULONG ExceptionCodeOf(int iSignal, const siginfo_t *psi, const ucontext_t *puc) {
  if (psi->si_code <= 0) {
    const ULONG ulRaised = g_ulRaisedCode.exchange(0);
    if (ulRaised != 0 && psi->si_pid == getpid()) return ulRaised;
    return RaisedSignalCode(iSignal);
  }
  switch (iSignal) {
  case SIGSEGV:
    return IsStackOverflow(psi, puc) ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
  case SIGBUS:
    return psi->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
  case SIGILL:
    return psi->si_code == ILL_PRVOPC || psi->si_code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                    : EXCEPTION_ILLEGAL_INSTRUCTION;
  case SIGFPE:
    return ArithmeticCode(psi->si_code);
  default:
    return RaisedSignalCode(iSignal);
  }
}

void WriteFaultAddress(UQUAD uqAddress) {
  const bool bFound = sysGetLogicalAddress(reinterpret_cast<const void *>(uintptr_t(uqAddress)), g_la);
  CReportLine line;
  line.Text("Fault address:  ").Hex(uqAddress, 16).Text(" ").Hex(g_la.la_ulSection, 2).Text(":");
  line.Hex(g_la.la_uqOffset, 8).Text(" \"").Text(bFound ? g_la.la_strModule : "").Text("\"\n").Write();
}

void WriteRegister(const char *strName, UQUAD uqValue) {
  CReportLine().Text(strName).Text(":").Hex(uqValue, 16).Text("\n").Write();
}

void WriteRegisters(const ucontext_t *puc) {
  WriteText("\nRegisters:\n");
#if defined(__x86_64__)
  const greg_t *aRegs = puc->uc_mcontext.gregs;
  static const struct {
    const char *strName;
    int iReg;
  } aGeneral[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
                  {"RDI", REG_RDI}, {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
                  {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15}};
  for (const auto &reg : aGeneral)
    WriteRegister(reg.strName, UQUAD(aRegs[reg.iReg]));
  // The kernel keeps CS, GS, FS and (since Linux 4.8) SS in one word; DS and ES are not saved in 64-bit mode.
  const UQUAD uqSegments = UQUAD(aRegs[REG_CSGSFS]);
  const UQUAD uqCS = uqSegments & 0xFFFF, uqGS = (uqSegments >> 16) & 0xFFFF;
  const UQUAD uqFS = (uqSegments >> 32) & 0xFFFF, uqSS = (uqSegments >> 48) & 0xFFFF;
  CReportLine().Text("CS:RIP:").Hex(uqCS, 4).Text(":").Hex(UQUAD(aRegs[REG_RIP]), 16).Text("\n").Write();
  CReportLine line;
  line.Text("SS:RSP:").Hex(uqSS, 4).Text(":").Hex(UQUAD(aRegs[REG_RSP]), 16);
  line.Text("  RBP:").Hex(UQUAD(aRegs[REG_RBP]), 16).Text("\n").Write();
  CReportLine lineData;
  lineData.Text("DS:").Hex(0, 4).Text("  ES:").Hex(0, 4);
  lineData.Text("  FS:").Hex(uqFS, 4).Text("  GS:").Hex(uqGS, 4).Text("\n").Write();
  CReportLine().Text("Flags:").Hex(UQUAD(aRegs[REG_EFL]), 16).Text("\n").Write();
#elif defined(__aarch64__)
  char strName[4] = {'X', '0', '0', 0};
  for (INDEX i = 0; i < 31; i++) {
    strName[1] = char('0' + i / 10);
    strName[2] = char('0' + i % 10);
    WriteRegister(strName, UQUAD(puc->uc_mcontext.regs[i]));
  }
  WriteRegister("SP", UQUAD(puc->uc_mcontext.sp));
  WriteRegister("PC", UQUAD(puc->uc_mcontext.pc));
  WriteRegister("Flags", UQUAD(puc->uc_mcontext.pstate));
#else
  (void)puc;
  WriteText("(not available on this processor)\n");
#endif
}

void WriteFrame(void *pAddress) {
  const bool bFound = sysGetLogicalAddress(pAddress, g_la);
  CReportLine line;
  line.Hex(UQUAD(reinterpret_cast<uintptr_t>(pAddress)), 16)
      .Text(" $adr: \"")
      .Text(bFound ? g_la.la_strModule : "");
  line.Text("\" ").Hex(g_la.la_ulSection, 4).Text(":").Hex(g_la.la_uqOffset, 8).Text("\n").Write();
}

// The stack as the unwinder sees it from the faulting instruction on. The unwinder follows the unwind tables
// through the signal frame instead of chaining frame pointers, so a corrupt frame pointer is never followed.
void WriteStack(UQUAD uqFault) {
  WriteText("\nmanual stack frame walk begin:\n");
  WriteText("\n");
  const INDEX ctFrames = backtrace(g_apFrames, ARRAYCOUNT(g_apFrames));
  INDEX iFirst = -1;
  for (INDEX i = 0; i < ctFrames && i < HANDLER_FRAMES; i++) {
    if (UQUAD(reinterpret_cast<uintptr_t>(g_apFrames[i])) == uqFault) {
      iFirst = i;
      break;
    }
  }
  // When the unwinder lost the faulting frame, the faulting instruction still comes first.
  if (iFirst < 0 && uqFault != 0) WriteFrame(reinterpret_cast<void *>(uintptr_t(uqFault)));
  const INDEX iStart = iFirst < 0 ? 0 : iFirst;
  for (INDEX i = iStart; i < ctFrames && i - iStart < MAX_WALK_FRAMES; i++)
    WriteFrame(g_apFrames[i]);
  WriteText("\nmanual stack frame walk end:\n");
}

void WriteReport(ULONG ulCode, const ucontext_t *puc) {
  WriteText("//=====================================================\n");
  CReportLine lineTime;
  lineTime.Text("Crashed at: ");
  AppendLocalDateAndTime(lineTime);
  lineTime.Text("\n").Write();
  CReportLine().Text("Version: ").Text(sysGetCoreVersion()).Text("\n").Write();
  CReportLine()
      .Text("Exception code: ")
      .Hex(ulCode, 8)
      .Text(" ")
      .Text(errGetExceptionName(ulCode))
      .Text("\n")
      .Write();
  const UQUAD uqFault = InstructionPointer(puc);
  WriteFaultAddress(uqFault);
  WriteRegisters(puc);
  WriteStack(uqFault);
  const FCrashCallback pfCallback = g_pfCrashCallback.load();
  if (pfCallback != nullptr) {
    WriteText("\n");
    pfCallback(&PrintToReport);
  }
  WriteText("\n");
}

// Appends the report to the file beside the program. A file that is missing is created; one that cannot be
// opened, or that another crashing process is writing, is skipped.
void AppendReport(ULONG ulCode, const ucontext_t *puc) {
  sysMakeCrashReportPath(sysGetProgramPath(), g_strReportPath, sizeof(g_strReportPath));
  g_fdReport = open(g_strReportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (g_fdReport < 0) return;
  if (flock(g_fdReport, LOCK_EX | LOCK_NB) == 0) {
    WriteReport(ulCode, puc);
    fsync(g_fdReport);
  }
  close(g_fdReport);
  g_fdReport = -1;
}

// Available physical memory in bytes: the kernel's estimate of what can be had without swapping.
UQUAD AvailableMemory() {
  const int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const ssize_t ctRead = read(fd, g_strMemInfo, sizeof(g_strMemInfo) - 1);
    close(fd);
    g_strMemInfo[ctRead > 0 ? ctRead : 0] = 0;
    const char *strField = std::strstr(g_strMemInfo, "MemAvailable:");
    if (strField != nullptr) {
      UQUAD uqKiB = 0;
      for (strField += 13; *strField == ' '; strField++) {
      }
      for (; *strField >= '0' && *strField <= '9'; strField++)
        uqKiB = uqKiB * 10 + UQUAD(*strField - '0');
      return uqKiB * 1024;
    }
  }
  struct sysinfo si = {};
  if (sysinfo(&si) != 0) return 0;
  return UQUAD(si.freeram) * si.mem_unit;
}

void LogAndTellUser() {
  const FLOAT fFreeMB = FLOAT(DOUBLE(AvailableMemory()) / 1048576.0);
  conLog("%1: Crashed. (free memory: %2 MB)\n", timTimeToString(timUTCToLocal(timGetSystemTime())), fFreeMB);
  sysMessageBox(
      "The application has malfunctioned and it will now close.\nWe apologize for the inconvenience.\n"
      "Please send error log to the technical support.");
}

INDEX IndexOfSignal(int iSignal) {
  for (INDEX i = 0; i < CT_CRASH_SIGNALS; i++) {
    if (CRASH_SIGNALS[i] == iSignal) return i;
  }
  return -1;
}

void ResetToDefaultHandling() {
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int iSignal : CRASH_SIGNALS)
    sigaction(iSignal, &sa, nullptr);
}

// Gives the fault to the handling that was in place before the filter (ignoring a fatal signal is not kept).
// A fault of the processor happens again when the handler returns; a signal that a process sent is sent again
// and stays pending until then.
void HandOn(int iSignal, const siginfo_t *psi) {
  const INDEX iIndex = IndexOfSignal(iSignal);
  struct sigaction saPrevious = g_cfs.cfs_aPrevious[iIndex >= 0 ? iIndex : 0];
  if (iIndex < 0 || (!(saPrevious.sa_flags & SA_SIGINFO) && saPrevious.sa_handler == SIG_IGN)) {
    saPrevious = {};
    saPrevious.sa_handler = SIG_DFL;
    sigemptyset(&saPrevious.sa_mask);
  }
  sigaction(iSignal, &saPrevious, nullptr);
  if (psi->si_code <= 0) raise(iSignal);
}

void OnCrashSignal(int iSignal, siginfo_t *psi, void *pvContext) {
  // First of all, so that a fault inside the report ends the process instead of entering the handler again.
  ResetToDefaultHandling();
  if (g_bCrashing.exchange(true)) {
    // Another thread is reporting its crash and will end the process.
    for (;;)
      pause();
  }
  const auto *puc = static_cast<const ucontext_t *>(pvContext);
  const ULONG ulCode = ExceptionCodeOf(iSignal, psi, puc);
  if (!dbg_bStealthMode) AppendReport(ulCode, puc);
  LogAndTellUser();
  HandOn(iSignal, psi);
}

int SignalOfCode(ULONG ulCode) {
  switch (ulCode) {
  case EXCEPTION_ACCESS_VIOLATION:
  case EXCEPTION_STACK_OVERFLOW:
  case EXCEPTION_GUARD_PAGE:
    return SIGSEGV;
  case EXCEPTION_DATATYPE_MISALIGNMENT:
  case EXCEPTION_IN_PAGE_ERROR:
    return SIGBUS;
  case EXCEPTION_ILLEGAL_INSTRUCTION:
  case EXCEPTION_PRIV_INSTRUCTION:
    return SIGILL;
  case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
  case EXCEPTION_FLT_DENORMAL_OPERAND:
  case EXCEPTION_FLT_DIVIDE_BY_ZERO:
  case EXCEPTION_FLT_INEXACT_RESULT:
  case EXCEPTION_FLT_INVALID_OPERATION:
  case EXCEPTION_FLT_OVERFLOW:
  case EXCEPTION_FLT_STACK_CHECK:
  case EXCEPTION_FLT_UNDERFLOW:
  case EXCEPTION_INT_DIVIDE_BY_ZERO:
  case EXCEPTION_INT_OVERFLOW:
    return SIGFPE;
  default:
    return SIGABRT;
  }
}

bool SetUpAlternateStack() {
  if (g_pvAltStack == nullptr) {
    void *pv = mmap(nullptr, ALT_STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pv == MAP_FAILED) return false;
    g_pvAltStack = pv;
  }
  stack_t ss = {};
  ss.ss_sp = g_pvAltStack;
  ss.ss_size = ALT_STACK_SIZE;
  return sigaltstack(&ss, &g_cfs.cfs_stackPrevious) == 0;
}

// What the handler needs that is unsafe to do inside it: the unwinder's library is loaded by its first use,
// the time zone is read, the program path is resolved.
void PrepareForCrash() {
  void *apFrames[2];
  backtrace(apFrames, 2);
  const time_t tNow = std::time(nullptr);
  struct tm tmLocal = {};
  g_cfs.cfs_slLocalOffset = localtime_r(&tNow, &tmLocal) != nullptr ? tmLocal.tm_gmtoff : 0;
  (void)sysGetProgramPath();
}

} // namespace

void sysInstallCrashFilter() {
  if (g_cfs.cfs_bInstalled) return;
  PrepareForCrash();
  if (!SetUpAlternateStack())
    conError("The crash handler runs without a stack of its own: %1\n", strerror(errno));
  struct sigaction sa = {};
  sa.sa_sigaction = &OnCrashSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int iSignal : CRASH_SIGNALS)
    sigaddset(&sa.sa_mask, iSignal);
  for (INDEX i = 0; i < CT_CRASH_SIGNALS; i++)
    sigaction(CRASH_SIGNALS[i], &sa, &g_cfs.cfs_aPrevious[i]);
  g_cfs.cfs_pfPreviousCodeGuard = dbgSetCodeGuardHook(&dbgWriteCodeGuardReport);
  g_cfs.cfs_bInstalled = true;
}

void sysRestoreCrashFilter() {
  if (!g_cfs.cfs_bInstalled) return;
  for (INDEX i = 0; i < CT_CRASH_SIGNALS; i++)
    sigaction(CRASH_SIGNALS[i], &g_cfs.cfs_aPrevious[i], nullptr);
  sigaltstack(&g_cfs.cfs_stackPrevious, nullptr);
  dbgSetCodeGuardHook(g_cfs.cfs_pfPreviousCodeGuard);
  g_cfs.cfs_bInstalled = false;
}

namespace {
thread_local void *t_pvThreadAltStack = nullptr;
} // namespace

void hostEnterThread() {
  if (!g_cfs.cfs_bInstalled || t_pvThreadAltStack != nullptr) return;
  void *pv = mmap(nullptr, ALT_STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pv == MAP_FAILED) return;
  stack_t ss = {};
  ss.ss_sp = pv;
  ss.ss_size = ALT_STACK_SIZE;
  if (sigaltstack(&ss, nullptr) != 0) {
    munmap(pv, ALT_STACK_SIZE);
    return;
  }
  t_pvThreadAltStack = pv;
}

void hostLeaveThread() {
  if (t_pvThreadAltStack == nullptr) return;
  stack_t ss = {};
  ss.ss_flags = SS_DISABLE;
  sigaltstack(&ss, nullptr);
  munmap(t_pvThreadAltStack, ALT_STACK_SIZE);
  t_pvThreadAltStack = nullptr;
}

void sysSetCrashCallback(FCrashCallback pfCallback) {
  g_pfCrashCallback.store(pfCallback);
}

void sysRaiseException(ULONG ulCode) {
  g_ulRaisedCode.store(ulCode);
  raise(SignalOfCode(ulCode));
  g_ulRaisedCode.store(0);
}

bool hostReadExecutablePath(char *strBuffer, size_t ctBuffer) {
  if (strBuffer == nullptr || ctBuffer == 0) return false;
  const ssize_t ctRead = readlink("/proc/self/exe", strBuffer, ctBuffer);
  if (ctRead <= 0 || size_t(ctRead) >= ctBuffer) {
    strBuffer[0] = 0;
    return false;
  }
  strBuffer[ctRead] = 0;
  return true;
}

const char *hostGetSystemMessage(ULONG ulCode) {
  // There is no system message table here; only the codes that the crash handler itself produces outside the
  // named table have a text.
  if (ulCode == EXCEPTION_FATAL_APP_EXIT) return "{Fatal Application Exit}";
  return "";
}
