#pragma once
// The code guard: the report of a broken internal expectation. Execution goes on after it.
//
// The base library logs the report; the platform layer installs the hook that appends the stack dump to the
// program's code-guard report. A call site reports once: use DBG_CODEGUARD_ONCE() at the site.

#include <atomic>

using FCodeGuardHook = void (*)(const char *strFile, int iLine);

// Reports a failed check. Logs "Code guard was activated due to application malfunction. Please report."
// at the error level and calls the installed hook.
void dbgCodeGuard(const char *strFile = "", int iLine = 0);
// Installs the hook that writes the report (null for none); returns the previous one.
FCodeGuardHook dbgSetCodeGuardHook(FCodeGuardHook pfHook);

// Lets every call site of DBG_CODEGUARD_ONCE report once more: a test that expects a site's report starts
// with it, whatever ran in the process before.
void dbgRearmCodeGuards();
// The number of rearmings so far; a site remembers the one at which it reported.
int dbgGetCodeGuardRound();

// Reports once for this call site (once per rearming).
#define DBG_CODEGUARD_ONCE()                                                                                   \
  do {                                                                                                         \
    static std::atomic<int> _iReportedRound{-1};                                                               \
    const int _iRound = dbgGetCodeGuardRound();                                                                \
    if (_iReportedRound.exchange(_iRound) != _iRound) dbgCodeGuard(__FILE__, __LINE__);                        \
  } while (0)

// Checks an index in debug builds: a code-guard report (once per site) instead of undefined behaviour.
#ifndef NDEBUG
#define DBG_CHECK_INDEX(i, ct)                                                                                 \
  do {                                                                                                         \
    if ((i) < 0 || (i) >= (ct)) DBG_CODEGUARD_ONCE();                                                          \
  } while (0)
#else
#define DBG_CHECK_INDEX(i, ct) ((void)0)
#endif
