/*
 * Logs a failed check, hands it to an optional hook, and counts the rounds that let call sites
 * report again.
 */
#include "core/base/CodeGuard.h"

#include "core/base/Console.h"

#include <atomic>

namespace {

std::atomic<FCodeGuardHook> g_pfCodeGuardHook{nullptr};
// Sites start at -1, so round 0 reports once; after a rearm to 1, the stored 0 differs again.
std::atomic<int> g_iCodeGuardRound{0};

// A check that fails inside the report (in the log or in the hook) must not start another report.
thread_local bool t_bReporting = false;

struct CReportingScope {
  CReportingScope() { t_bReporting = true; }
  ~CReportingScope() { t_bReporting = false; }
  CReportingScope(const CReportingScope &) = delete;
  CReportingScope &operator=(const CReportingScope &) = delete;
};

} // namespace

void dbgCodeGuard(const char *strFile, int iLine) {
  if (t_bReporting) return;
  const CReportingScope scope;
  conError("Code guard was activated due to application malfunction. Please report.\n");
  // Loaded once, so the null test and the call use the same pointer.
  const FCodeGuardHook pfHook = g_pfCodeGuardHook.load();
  if (pfHook != nullptr) pfHook(strFile != nullptr ? strFile : "", iLine);
}

FCodeGuardHook dbgSetCodeGuardHook(FCodeGuardHook pfHook) { return g_pfCodeGuardHook.exchange(pfHook); }

void dbgRearmCodeGuards() { g_iCodeGuardRound++; }

int dbgGetCodeGuardRound() { return g_iCodeGuardRound.load(); }
