#pragma once
// The service listener: an optional receiver of the manager's events (svcSetListener), which keeps them in
// arrival order, and prints them when asked to. The editor's service log reads it.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

class CModule;
struct CService;

enum ServiceEventKind : INDEX {
  SEK_SERVICE_STARTING = 0, // the service
  SEK_SERVICE_STARTED = 1,
  SEK_SERVICE_STOPPING = 2,
  SEK_SERVICE_STOPPED = 3,
  SEK_LEVEL_STARTING = 4,   // group, level, number of services
  SEK_LEVEL_STARTED = 5,
  SEK_MODULE_STARTING = 6,  // module, group, level, number of services
  SEK_MODULE_STARTED = 7,
  SEK_LEVEL_STOPPING = 8,
  SEK_LEVEL_STOPPED = 9,
  SEK_MODULE_STOPPING = 10,
  SEK_MODULE_STOPPED = 11,
  SEK_TEXT = 12,            // a text of its own, printed at its own log level
};

struct CServiceEvent {
  INDEX se_iKind = SEK_TEXT;
  CService *se_psvcService = nullptr; // kinds 0 to 3
  CModule *se_pmodModule = nullptr;   // kinds 6, 7, 10, 11
  IDENT se_idGroup;
  INDEX se_iRunLevel = -1;
  INDEX se_ctServices = 0;            // the number of services concerned
  ULONG se_ulLogLevel = 0;            // kind 12
  CString se_strText;                 // kind 12
};

// The text of an event: "Service: 'Service.Window' started.", ... "<Error>" for an unknown kind, and for a
// null record after a code guard.
CString svcGetEventText(const CServiceEvent *pse);

class CServiceListener {
public:
  BOOL sl_bHideEmptyLevels = FALSE; // level and module events that concern no service are not printed
  BOOL sl_bPrint = FALSE;           // each event's text is logged as it arrives
  INDEX sl_ctEvents = 0;
  CStaticStackArray<CServiceEvent> sl_aseEvents; // in arrival order

  // Records the event, then prints it when printing is on.
  void ReceiveEvent(const CServiceEvent &se);
};
