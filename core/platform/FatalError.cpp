/*
 * Claims the fatal error for the first thread that arrives before reporting it, and offers three
 * functions that provoke failures when given 0.
 */
#include "core/platform/FatalError.h"

#include "core/base/Console.h"
#include "core/platform/CrashReport.h"
#include "core/platform/ExceptionCodes.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The default id stands for no thread; nothing resets it after a claim.
std::atomic<std::thread::id> g_idFatalThread{};

} // namespace

void sysFatalErrorFV(const char *strFormat, const CFormatArgs &args) {
  const std::thread::id idThis = std::this_thread::get_id();
  std::thread::id idNone{};
  // A failed exchange puts the owner's id in idNone, which tells a repeat on this thread from
  // another thread's call.
  if (!g_idFatalThread.compare_exchange_strong(idNone, idThis)) {
    if (idNone == idThis) return;
    // Another thread is ending the process; going on here would run past a fatal error.
    for (;;)
      std::this_thread::sleep_for(std::chrono::hours(1));
  }
  sysFatalErrorV(strFormat, args);
}

void dbgMakeAccessViolation(INDEX iDummy) {
  if (iDummy != 0) {
    conWarning("dbgMakeAccessViolation(0) will crash the application!\n");
    return;
  }
  sysRaiseException(EXCEPTION_ACCESS_VIOLATION);
}

void dbgMakeStackOverflow(INDEX iDummy) {
  if (iDummy != 0) {
    conWarning("dbgMakeStackOverflow(0) will crash the application!\n");
    return;
  }
  sysRaiseException(EXCEPTION_STACK_OVERFLOW);
}

void dbgMakeFatalError(INDEX iDummy) {
  if (iDummy != 0) {
    conWarning("dbgMakeFatalError(0) will crash the application!\n");
    return;
  }
  // Calls sysFatalError directly, so g_idFatalThread is not claimed on this path.
  sysFatalError("dbgMakeFatalError()\n");
}
