/*
 * Turns the service manager's events into lines of text, and keeps and optionally logs them. The
 * manager calls ReceiveEvent on the installed listener at each step; it stores the record first
 * and, with printing on, has svcGetEventText build the line for the console. Names, module and
 * priority are read through the record's pointers when the text is built, so a stored record can
 * be turned into text later only while its service still exists.
 */
#include "core/meta/ServiceListener.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/meta/Globals.h"
#include "core/meta/Service.h"

namespace {

IDENT ServiceName(const CServiceEvent &se) {
  return se.se_psvcService != nullptr ? se.se_psvcService->svc_idName : IDENT();
}

// The name of the service's module, or "" when it has none.
IDENT ServiceModuleName(const CServiceEvent &se) {
  if (se.se_psvcService == nullptr) return IDENT();
  // Taken from the descriptor, as service events leave se_pmodModule null. A service started by
  // name before any collection still has the null module of its declaration.
  return mdGetModuleName(se.se_psvcService->svc_pmodModule);
}

INDEX ServicePriority(const CServiceEvent &se) {
  return se.se_psvcService != nullptr ? se.se_psvcService->svc_iPriority : 0;
}

IDENT ModuleName(const CServiceEvent &se) {
  return mdGetModuleName(se.se_pmodModule);
}

// Relies on the level and module kinds being the unbroken range 4 to 11; a new kind placed inside
// it becomes subject to sl_bHideEmptyLevels.
bool IsLevelOrModuleEvent(INDEX iKind) { return iKind >= SEK_LEVEL_STARTING && iKind <= SEK_MODULE_STOPPED; }

} // namespace

CString svcGetEventText(const CServiceEvent *pse) {
  if (pse == nullptr) {
    DBG_CODEGUARD_ONCE();
    return "<Error>";
  }
  const CServiceEvent &se = *pse;
  switch (se.se_iKind) {
  case SEK_SERVICE_STARTING:
    return strPrintF("Service: '%1' starting [Module: '%2', Priority: '%3'].", ServiceName(se),
                     ServiceModuleName(se), ServicePriority(se));
  case SEK_SERVICE_STARTED: return strPrintF("Service: '%1' started.", ServiceName(se));
  case SEK_SERVICE_STOPPING:
    return strPrintF("Service: '%1' stopping [Module: '%2', Priority: '%3'].", ServiceName(se),
                     ServiceModuleName(se), ServicePriority(se));
  case SEK_SERVICE_STOPPED: return strPrintF("Service: '%1' stopped.", ServiceName(se));
  case SEK_LEVEL_STARTING:
    return strPrintF("Starting services in '%1' runlevel '%2'.", se.se_idGroup, se.se_iRunLevel);
  case SEK_LEVEL_STARTED:
    return strPrintF("Services in '%1' runlevel '%2' started.", se.se_idGroup, se.se_iRunLevel);
  case SEK_MODULE_STARTING:
    return strPrintF("Starting '%1' module services in group '%2' runlevel '%3'.", ModuleName(se), se.se_idGroup,
                     se.se_iRunLevel);
  case SEK_MODULE_STARTED:
    return strPrintF("'%1' module services in group '%2' runlevel '%3' started.", ModuleName(se), se.se_idGroup,
                     se.se_iRunLevel);
  case SEK_LEVEL_STOPPING:
    return strPrintF("Stopping services in '%1' runlevel '%2'.", se.se_idGroup, se.se_iRunLevel);
  case SEK_LEVEL_STOPPED:
    return strPrintF("Services in '%1' runlevel '%2' stopped.", se.se_idGroup, se.se_iRunLevel);
  case SEK_MODULE_STOPPING:
    return strPrintF("Stopping '%1' module services in group '%2' runlevel '%3'.", ModuleName(se), se.se_idGroup,
                     se.se_iRunLevel);
  case SEK_MODULE_STOPPED:
    return strPrintF("'%1' module services in group '%2' runlevel '%3' stopped.", ModuleName(se), se.se_idGroup,
                     se.se_iRunLevel);
  case SEK_TEXT: return se.se_strText;
  default: return "<Error>";
  }
}

void CServiceListener::ReceiveEvent(const CServiceEvent &se) {
  sl_aseEvents.Push(se);
  sl_ctEvents++;
  if (!sl_bPrint) return;
  // Hidden events are already stored and counted above. The kind test matters because a SEK_TEXT
  // record has a service count of 0 by default and would otherwise be dropped too.
  if (sl_bHideEmptyLevels && IsLevelOrModuleEvent(se.se_iKind) && se.se_ctServices == 0) return;
  const ULONG ulLevel = se.se_iKind == SEK_TEXT ? se.se_ulLogLevel : ULONG(CMT_INFO);
  conPrint(ulLevel, "%1\n", svcGetEventText(&se));
}
