/*
 * Holds one process-wide copy of the shell's entry points, so that a caller gets either a table
 * with every entry set or null.
 */
#include "core/startup/ConsoleShell.h"

#include "core/base/CodeGuard.h"

namespace {

struct CInstalledShell {
  CConsoleShell is_cs = {};
  BOOL is_bInstalled = FALSE;
};

CInstalledShell &Installed() {
  static CInstalledShell s_is;
  return s_is;
}

} // namespace

void conSetConsoleShell(const CConsoleShell *pcs) {
  CInstalledShell &is = Installed();
  if (pcs == nullptr) {
    is = CInstalledShell();
    return;
  }
  const BOOL bComplete = pcs->cs_pfExecute != nullptr && pcs->cs_pfCompleteNext != nullptr &&
                         pcs->cs_pfCompletePrev != nullptr && pcs->cs_pfResetCompletionCycle != nullptr &&
                         pcs->cs_pfResetMemberCompletion != nullptr &&
                         pcs->cs_pfGetTrailingIdentifierPath != nullptr && pcs->cs_pfListMembers != nullptr;
  // An incomplete table is refused whole, and a shell installed earlier stays in use.
  if (!bComplete) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  is.is_cs = *pcs;
  is.is_bInstalled = TRUE;
}

// The pointer leads into the static copy, so a later install or removal changes what its holder
// sees.
const CConsoleShell *conGetConsoleShell() {
  const CInstalledShell &is = Installed();
  return is.is_bInstalled ? &is.is_cs : nullptr;
}
