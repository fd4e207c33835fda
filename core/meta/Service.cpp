#include "core/meta/Service.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/StaticStackArray.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/Globals.h"
#include "core/meta/ServiceListener.h"

#include <algorithm>
#include <cstdlib>
#include <new>

MD_MODULE("Core");

MD_BEGIN_ENUM(SvcStartType)
  MD_VALUE(SST_AUTOMATIC)
  MD_VALUE(SST_MANUAL)
MD_END_ENUM();

MD_BEGIN_CLASS(CService, void, 1, 0)
  MD_MEMBER(svc_idName, "1")
  MD_MEMBER(svc_idGroup, "2")
  MD_MEMBER(svc_ulFlags, "3")
  MD_MEMBER(svc_iRunLevel, "4")
  MD_MEMBER(svc_iPriority, "5")
  MD_MEMBER(svc_pmodModule, "6")
  MD_MEMBER(svc_sstType, "7")
MD_END_CLASS();

namespace {

constexpr INDEX HISTORY_INITIAL = 64;
constexpr INDEX HISTORY_GROW_STEP = 32;

// One record per group name, created on first use and never freed.
struct CServiceGroup {
  IDENT sg_idName;
  INDEX sg_iRunLevel = -1;
  INDEX sg_iHighestLevel = -1;
};

struct CServiceLevel {
  IDENT slv_idGroup;
  INDEX slv_iRunLevel = -1;
};

struct CServiceManager {
  CStaticStackArray<CServiceGroup> sm_asgGroups;   // in creation order
  CStaticStackArray<CServiceLevel> sm_aslvHistory; // each (group, level) once, in the order reached
  // The running services in the order they were started: lowering stops them in exactly the reverse.
  CStaticStackArray<CService *> sm_apsvcStarted;
  CServiceListener *sm_pslListener = nullptr;
};

// Prepared on first use and never destroyed: services may still be looked at while statics are destroyed.
CServiceManager &Manager() {
  alignas(CServiceManager) static unsigned char s_aubStorage[sizeof(CServiceManager)];
  static CServiceManager *s_psm = [] {
    CServiceManager *psm = new (s_aubStorage) CServiceManager();
    psm->sm_aslvHistory.Resize(HISTORY_INITIAL);
    psm->sm_aslvHistory.ssa_ctGrowStep = HISTORY_GROW_STEP;
    return psm;
  }();
  return *s_psm;
}

// Groups are referred to by index: a service's start may create another group and move the records.
INDEX FindOrCreateGroup(IDENT idGroup) {
  CStaticStackArray<CServiceGroup> &asg = Manager().sm_asgGroups;
  for (INDEX i = 0; i < asg.Count(); i++) {
    if (asg[i].sg_idName == idGroup) return i;
  }
  CServiceGroup sg;
  sg.sg_idName = idGroup;
  asg.Push(sg);
  return asg.Count() - 1;
}

CServiceGroup &Group(INDEX iGroup) { return Manager().sm_asgGroups[iGroup]; }

void SendEvent(INDEX iKind, CService *psvc, CModule *pmod, IDENT idGroup, INDEX iRunLevel, INDEX ctServices) {
  CServiceListener *psl = Manager().sm_pslListener;
  if (psl == nullptr) return;
  CServiceEvent se;
  se.se_iKind = iKind;
  se.se_psvcService = psvc;
  se.se_pmodModule = pmod;
  se.se_idGroup = idGroup;
  se.se_iRunLevel = iRunLevel;
  se.se_ctServices = ctServices;
  psl->ReceiveEvent(se);
}

// A collected service with its place in the registry, the last key of the order: the C runtime's quick
// sort is not stable, and services whose names are equal without regard to case would otherwise start in an
// order that may differ from one walk to the next.
struct CCollectedService {
  CService *cs_psvc;
  INDEX cs_iRegistryOrder;
};

const char *ModuleNameOf(const CService *psvc) { return mdGetModuleName(psvc->svc_pmodModule).ConstData(); }

int CompareServices(const void *p1, const void *p2) {
  const CCollectedService &cs1 = *static_cast<const CCollectedService *>(p1);
  const CCollectedService &cs2 = *static_cast<const CCollectedService *>(p2);
  const CService *psvc1 = cs1.cs_psvc;
  const CService *psvc2 = cs2.cs_psvc;
  if (psvc1->svc_iRunLevel != psvc2->svc_iRunLevel) return psvc1->svc_iRunLevel < psvc2->svc_iRunLevel ? -1 : 1;
  if (psvc1->svc_iPriority != psvc2->svc_iPriority) return psvc1->svc_iPriority < psvc2->svc_iPriority ? -1 : 1;
  const INDEX iModules = strCompareNoCase(ModuleNameOf(psvc1), ModuleNameOf(psvc2));
  if (iModules != 0) return iModules;
  const INDEX iNames = strCompareNoCase(psvc1->svc_idName.ConstData(), psvc2->svc_idName.ConstData());
  if (iNames != 0) return iNames;
  return cs1.cs_iRegistryOrder - cs2.cs_iRegistryOrder;
}

bool IsServiceGlobal(const CMetaGlobal *pmg) {
  static const IDENT s_idService("CService");
  return pmg != nullptr && pmg->mg_pAddress != nullptr && pmg->mg_tpType.GetName() == s_idService;
}

// The services of a group, of one module (null for all) and of one level (-1 for all), sorted. Each
// service's module is set from its registry entry on the way.
void CollectServices(IDENT idGroup, CModule *pmod, INDEX iRunLevel, CStaticStackArray<CService *> &apsvc) {
  apsvc.Clear();
  CStaticStackArray<CCollectedService> acs;
  const CStaticStackArray<CMetaGlobal *> &apmg = mdGetGlobals();
  for (INDEX i = 0; i < apmg.Count(); i++) {
    const CMetaGlobal *pmg = apmg[i];
    if (!IsServiceGlobal(pmg)) continue;
    CService *psvc = static_cast<CService *>(pmg->mg_pAddress);
    psvc->svc_pmodModule = pmg->mg_pmodModule;
    if (psvc->svc_idGroup != idGroup) continue;
    if (pmod != nullptr && psvc->svc_pmodModule != pmod) continue;
    if (iRunLevel != -1 && psvc->svc_iRunLevel != iRunLevel) continue;
    acs.Push(CCollectedService{psvc, i});
  }
  if (acs.Count() >= 2) std::qsort(acs.begin(), size_t(acs.Count()), sizeof(CCollectedService), &CompareServices);
  for (const CCollectedService &cs : acs) apsvc.Push(cs.cs_psvc);
}

void StartAutomatic(const CStaticStackArray<CService *> &apsvc) {
  for (INDEX i = 0; i < apsvc.Count(); i++) {
    if (apsvc[i]->svc_sstType != SST_MANUAL) svcStart(apsvc[i]);
  }
}

INDEX StartPosition(const CService *psvc) {
  const CStaticStackArray<CService *> &apsvcStarted = Manager().sm_apsvcStarted;
  for (INDEX i = apsvcStarted.Count() - 1; i >= 0; i--) {
    if (apsvcStarted[i] == psvc) return i;
  }
  return -1;
}

// Stops the running services of a sorted collection, the last started first. A service that runs without
// having been started here (its flag set by hand) goes after them, in reverse sorted order.
void StopRunning(const CStaticStackArray<CService *> &apsvc) {
  struct CToStop {
    CService *ts_psvc;
    INDEX ts_iStarted;
  };
  CStaticStackArray<CToStop> ats;
  for (INDEX i = apsvc.Count() - 1; i >= 0; i--) {
    if ((apsvc[i]->svc_ulFlags & SVCF_RUNNING) == 0) continue;
    ats.Push(CToStop{apsvc[i], StartPosition(apsvc[i])});
  }
  std::stable_sort(ats.begin(), ats.end(),
                   [](const CToStop &ts1, const CToStop &ts2) { return ts1.ts_iStarted > ts2.ts_iStarted; });
  // A stop function may have stopped another service of the list already.
  for (const CToStop &ts : ats) {
    if ((ts.ts_psvc->svc_ulFlags & SVCF_RUNNING) != 0) svcStop(ts.ts_psvc);
  }
}

void RaiseGroup(INDEX iGroup, INDEX iTarget) {
  const IDENT idGroup = Group(iGroup).sg_idName;
  CStaticStackArray<CService *> apsvc;
  for (INDEX n = Group(iGroup).sg_iRunLevel + 1; n <= iTarget; n++) {
    // Only a level that the group has never reached enters the history: after lowering and raising again
    // each pair stays there once, so a module loaded later starts its services there once.
    if (n > Group(iGroup).sg_iHighestLevel) Manager().sm_aslvHistory.Push(CServiceLevel{idGroup, n});
    CollectServices(idGroup, nullptr, n, apsvc);
    SendEvent(SEK_LEVEL_STARTING, nullptr, nullptr, idGroup, n, apsvc.Count());
    // The level is set before its services start: a start that throws leaves the group at this level.
    CServiceGroup &sg = Group(iGroup);
    sg.sg_iRunLevel = n;
    sg.sg_iHighestLevel = std::max(sg.sg_iHighestLevel, n);
    StartAutomatic(apsvc);
    SendEvent(SEK_LEVEL_STARTED, nullptr, nullptr, idGroup, n, apsvc.Count());
  }
}

void LowerGroup(INDEX iGroup, INDEX iTarget) {
  const IDENT idGroup = Group(iGroup).sg_idName;
  CStaticStackArray<CService *> apsvc;
  for (INDEX n = Group(iGroup).sg_iRunLevel; n > iTarget; n--) {
    CollectServices(idGroup, nullptr, n, apsvc);
    SendEvent(SEK_LEVEL_STOPPING, nullptr, nullptr, idGroup, n, apsvc.Count());
    StopRunning(apsvc);
    // Set after the services stopped: a stop that throws leaves the group at this level.
    Group(iGroup).sg_iRunLevel = n - 1;
    SendEvent(SEK_LEVEL_STOPPED, nullptr, nullptr, idGroup, n, apsvc.Count());
  }
}

} // namespace

void svcSetGroupRunLevel(IDENT idGroup, INDEX iRunLevel) {
  const INDEX iTarget = std::max(iRunLevel, INDEX(-1));
  const INDEX iGroup = FindOrCreateGroup(idGroup);
  const INDEX iCurrent = Group(iGroup).sg_iRunLevel;
  if (iCurrent == iTarget) return;
  if (iCurrent < iTarget) {
    RaiseGroup(iGroup, iTarget);
  } else {
    LowerGroup(iGroup, iTarget);
  }
}

void svcStartModuleServices(CModule *pmod) {
  if (pmod == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CService *> apsvc;
  // By index: a service's start may raise another group and lengthen the history.
  for (INDEX i = 0; i < Manager().sm_aslvHistory.Count(); i++) {
    const CServiceLevel slv = Manager().sm_aslvHistory[i];
    if (Group(FindOrCreateGroup(slv.slv_idGroup)).sg_iRunLevel < slv.slv_iRunLevel) continue;
    CollectServices(slv.slv_idGroup, pmod, slv.slv_iRunLevel, apsvc);
    SendEvent(SEK_MODULE_STARTING, nullptr, pmod, slv.slv_idGroup, slv.slv_iRunLevel, apsvc.Count());
    StartAutomatic(apsvc);
    SendEvent(SEK_MODULE_STARTED, nullptr, pmod, slv.slv_idGroup, slv.slv_iRunLevel, apsvc.Count());
  }
}

void svcStopModuleServices(CModule *pmod) {
  if (pmod == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CService *> apsvc;
  // The reverse of the start: the last level reached first. By index, as a stop may lower another group.
  for (INDEX i = Manager().sm_aslvHistory.Count() - 1; i >= 0; i--) {
    if (i >= Manager().sm_aslvHistory.Count()) continue;
    const CServiceLevel slv = Manager().sm_aslvHistory[i];
    if (Group(FindOrCreateGroup(slv.slv_idGroup)).sg_iRunLevel < slv.slv_iRunLevel) continue;
    CollectServices(slv.slv_idGroup, pmod, slv.slv_iRunLevel, apsvc);
    SendEvent(SEK_MODULE_STOPPING, nullptr, pmod, slv.slv_idGroup, slv.slv_iRunLevel, apsvc.Count());
    StopRunning(apsvc);
    SendEvent(SEK_MODULE_STOPPED, nullptr, pmod, slv.slv_idGroup, slv.slv_iRunLevel, apsvc.Count());
  }
  // Whatever of the module still runs (started by hand outside its group's levels), the last started first:
  // nothing of a module may run once its code is gone.
  const CStaticStackArray<CService *> &apsvcStarted = Manager().sm_apsvcStarted;
  for (INDEX i = apsvcStarted.Count() - 1; i >= 0; i--) {
    if (i >= apsvcStarted.Count()) continue;
    CService *psvc = apsvcStarted[i];
    if (psvc->svc_pmodModule == pmod && (psvc->svc_ulFlags & SVCF_RUNNING) != 0) svcStop(psvc);
  }
}

CService *svcFindService(IDENT idName) {
  const CStaticStackArray<CMetaGlobal *> &apmg = mdGetGlobals();
  for (INDEX i = 0; i < apmg.Count(); i++) {
    if (!IsServiceGlobal(apmg[i])) continue;
    CService *psvc = static_cast<CService *>(apmg[i]->mg_pAddress);
    if (psvc->svc_idName == idName) return psvc;
  }
  return nullptr;
}

void svcStartService(IDENT idName) {
  CService *psvc = svcFindService(idName);
  if (psvc == nullptr) {
    conError("Can't start service '%1' because it isn't registered properly.\n", idName);
    return;
  }
  svcStart(psvc);
}

void svcStart(CService *psvc) {
  if (psvc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if ((psvc->svc_ulFlags & SVCF_RUNNING) != 0) {
    conError("Can't start service '%1' because it is already started.\n", psvc->svc_idName);
    return;
  }
  SendEvent(SEK_SERVICE_STARTING, psvc, nullptr, psvc->svc_idGroup, psvc->svc_iRunLevel, 1);
  if (psvc->svc_pfStart != nullptr) psvc->svc_pfStart();
  psvc->svc_ulFlags |= SVCF_RUNNING;
  Manager().sm_apsvcStarted.Push(psvc);
  SendEvent(SEK_SERVICE_STARTED, psvc, nullptr, psvc->svc_idGroup, psvc->svc_iRunLevel, 1);
}

void svcStop(CService *psvc) {
  if (psvc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if ((psvc->svc_ulFlags & SVCF_RUNNING) == 0) {
    conError("Can't stop service '%1' because it isn't running.\n", psvc->svc_idName);
    return;
  }
  SendEvent(SEK_SERVICE_STOPPING, psvc, nullptr, psvc->svc_idGroup, psvc->svc_iRunLevel, 1);
  if (psvc->svc_pfStop != nullptr) psvc->svc_pfStop();
  psvc->svc_ulFlags &= ~SVCF_RUNNING;
  const INDEX iStarted = StartPosition(psvc);
  if (iStarted >= 0) Manager().sm_apsvcStarted.Delete(iStarted);
  SendEvent(SEK_SERVICE_STOPPED, psvc, nullptr, psvc->svc_idGroup, psvc->svc_iRunLevel, 1);
}

CServiceListener *svcGetListener() { return Manager().sm_pslListener; }

CServiceListener *svcSetListener(CServiceListener *psl) {
  CServiceListener *pslOld = Manager().sm_pslListener;
  Manager().sm_pslListener = psl;
  return pslOld;
}

INDEX svcGetHistoryCount() { return Manager().sm_aslvHistory.Count(); }

IDENT svcGetHistoryGroup(INDEX i) {
  const CStaticStackArray<CServiceLevel> &aslv = Manager().sm_aslvHistory;
  if (i < 0 || i >= aslv.Count()) {
    DBG_CODEGUARD_ONCE();
    return IDENT();
  }
  return aslv[i].slv_idGroup;
}

INDEX svcGetHistoryLevel(INDEX i) {
  const CStaticStackArray<CServiceLevel> &aslv = Manager().sm_aslvHistory;
  if (i < 0 || i >= aslv.Count()) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return aslv[i].slv_iRunLevel;
}
