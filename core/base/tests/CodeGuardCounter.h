#pragma once
// Counts the code-guard reports made while it lives (tests of the checks that report once and go on); every
// site may report again from its start.

#include "core/base/CodeGuard.h"
#include "core/base/Types.h"

#include <atomic>

class CCodeGuardCounter {
public:
  CCodeGuardCounter() {
    s_ctReports = 0;
    // A site that reported in an earlier test reports again here.
    dbgRearmCodeGuards();
    cgc_pfOld = dbgSetCodeGuardHook(&OnReport);
  }
  ~CCodeGuardCounter() { dbgSetCodeGuardHook(cgc_pfOld); }
  CCodeGuardCounter(const CCodeGuardCounter &) = delete;
  CCodeGuardCounter &operator=(const CCodeGuardCounter &) = delete;

  INDEX Count() const { return s_ctReports; }

private:
  static void OnReport(const char *, int) { s_ctReports++; }
  static inline std::atomic<INDEX> s_ctReports{0};
  FCodeGuardHook cgc_pfOld;
};
