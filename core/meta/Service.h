#pragma once
// Services and run levels. Every subsystem that has something to set up or tear down declares a service: a
// static descriptor with a start and a stop function, placed in a group ("Group.Application",
// "Group.EngineGUI", "Group.GFX") at a run level. Nothing starts a service directly: the owner of a group
// raises or lowers the group's run level, and the manager starts or stops the services of every level it
// passes, in a fixed order (run level, priority, module name, service name; names without regard to case).
//
// A service is declared in a source file of its module, once, with SVC_DECLARE_SERVICE:
//
//   MD_MODULE("Core");
//   SVC_DECLARE_SERVICE(MultiThreading, Application, 0, 0, SST_AUTOMATIC, thrStartMultiThreading,
//                       thrStopMultiThreading);
//
// which defines the descriptor "Service.MultiThreading" in "Group.Application" and registers it as the
// global "_svc_MultiThreading" of type "CService" when its module's metadata is registered.
//
// The manager has no lock: services are started and stopped on the main thread only.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Registration.h"

class CModule;
class CServiceListener;

enum SvcStartType : INDEX {
  SST_AUTOMATIC = 0, // started by the walks up
  SST_MANUAL = 1,    // started only by hand (svcStart, svcStartService)
};
MD_DECLARE_ENUM(SvcStartType);

// svc_ulFlags: the service runs.
inline constexpr ULONG SVCF_RUNNING = 0x1;

using FServiceFunction = void (*)();

// The descriptor. The start and stop functions follow the reflected members and are not reflected; either
// may be null.
struct CService {
  MD_DECLARE_STRUCT(CService)
public:
  IDENT svc_idName;          // "Service.Window"
  IDENT svc_idGroup;         // "Group.Application"
  ULONG svc_ulFlags;         // SVCF_RUNNING
  INDEX svc_iRunLevel;       // the level at which the service starts
  INDEX svc_iPriority;       // order within the level: lower starts first
  CModule *svc_pmodModule;   // set from the registry entry each time the manager collects services
  SvcStartType svc_sstType;
  FServiceFunction svc_pfStart;
  FServiceFunction svc_pfStop;
};

// Raises or lowers a group to a run level, one level at a time; a level below -1 counts as -1.
void svcSetGroupRunLevel(IDENT idGroup, INDEX iRunLevel);
// Starts the automatic services of a module loaded later, at every (group, level) of the level history
// that its group has reached, in history order.
void svcStartModuleServices(CModule *pmod);
// Stops the running services of a module before its code goes away (a module library being unloaded): at
// every (group, level) of the history that its group still holds, the last reached first, each level's
// services the last started first; then any other running service of the module.
void svcStopModuleServices(CModule *pmod);
// The console function: starts the registered service of that name, or logs that there is none.
void svcStartService(IDENT idName);
// The first registered service of that name; null when none.
CService *svcFindService(IDENT idName);
// Start or stop one service; starting a running one or stopping a stopped one is logged and ignored.
void svcStart(CService *psvc);
void svcStop(CService *psvc);

// The listener that receives the manager's events, or null. Nothing in the engine installs one by itself.
CServiceListener *svcGetListener();
// Installs a listener (null removes it) and returns the previous one; the caller keeps ownership.
CServiceListener *svcSetListener(CServiceListener *psl);

// The level history: every (group, level) that a group has been raised to, once each, in the order reached.
INDEX svcGetHistoryCount();
IDENT svcGetHistoryGroup(INDEX i);
INDEX svcGetHistoryLevel(INDEX i);

// Declares a service of this file's module (see MD_MODULE). Name and Group are bare words: the descriptor is
// named "Service.<Name>" in "Group.<Group>".
#define SVC_DECLARE_SERVICE(Name, Group, iRunLevel, iPriority, sstType, pfStart, pfStop)                    \
  CService g_svc##Name = {IDENT("Service." #Name), IDENT("Group." #Group), 0, (iRunLevel), (iPriority), nullptr, \
                          (sstType), (pfStart), (pfStop)};                                                   \
  MD_GLOBAL("_svc_" #Name, &g_svc##Name, "CService", 0)
