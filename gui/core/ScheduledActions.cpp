#include "gui/core/ScheduledActions.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/meta/Registration.h"
#include "gui/core/EngineGui.h"

#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ScheduledActionOccurrence)
  MD_VALUE(SAO_AFTER)
  MD_VALUE(SAO_BEFORE)
  MD_VALUE(SAO_ONIDLE)
MD_END_ENUM();

MD_BEGIN_CLASS(CScheduledAction, void, 1, MDO_CREATABLE)
  MD_MEMBER(sa_iLockCount, "1")
  MD_MEMBER(sa_patAction, "2").Flags(SMF_OWNED)
  MD_MEMBER(sa_sao, "3")
MD_END_CLASS();

#include <utility>

namespace {

CMutex &ScheduleLock() {
  static CMutex s_mx;
  return s_mx;
}

// Only touched under the lock: another thread may append at any time and so move the storage.
CStaticStackArray<CScheduledAction> &Schedule() {
  static CStaticStackArray<CScheduledAction> s_asa;
  return s_asa;
}

void Append(CActionTarget *pat, ScheduledActionOccurrence sao) {
  {
    CScopedLock sl(ScheduleLock());
    CScheduledAction sa;
    sa.sa_patAction = pat;
    sa.sa_sao = sao;
    Schedule().Push(sa);
  }
  if (sao != SAO_AFTER) guiWakeMessageLoop();
}

// What a run needs of one record, read under the lock when the run begins.
struct CHeldAction {
  CActionTarget *ha_pat;
  BOOL ha_bRuns;
};

} // namespace

void guiScheduleCommand(IDENT idCommand, const CCmdArgList *pcalArgs, ScheduledActionOccurrence sao) {
  if (idCommand.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCommandTarget *pct = memNew<CCommandTarget>();
  pct->Set(idCommand, pcalArgs);
  Append(pct, sao);
}

void guiScheduleMessage(CGuiObject *pgoReceiver, IDENT idMessage, const CCmdArgList *pcalArgs,
                        ScheduledActionOccurrence sao) {
  if (pgoReceiver == nullptr || idMessage.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CMessageTarget *pmt = memNew<CMessageTarget>();
  pmt->Set(idMessage, pgoReceiver, pcalArgs);
  Append(pmt, sao);
}

void guiScheduleCallback(FCallbackTargetFunction pfFunction, void *pArgument, const CCmdArgList *pcalArgs,
                         ScheduledActionOccurrence sao) {
  if (pfFunction == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCallbackTarget *pcbt = memNew<CCallbackTarget>();
  pcbt->Set(pfFunction, pArgument, pcalArgs);
  Append(pcbt, sao);
}

void guiRunScheduledActions(ScheduledActionOccurrence sao) {
  // The run works on a snapshot of the records it holds: their targets cannot go away while it holds them
  // (only records nobody holds are removed), and the list itself may grow on another thread meanwhile.
  std::vector<CHeldAction> aha;
  {
    CScopedLock sl(ScheduleLock());
    CStaticStackArray<CScheduledAction> &asa = Schedule();
    const INDEX ct = asa.Count();
    if (ct == 0) return;
    aha.reserve(size_t(ct));
    for (INDEX i = 0; i < ct; i++) {
      CScheduledAction &sa = asa[i];
      sa.sa_iLockCount++;
      // A count of 2 or more: an outer run holds the record and runs it.
      aha.push_back({sa.sa_patAction, sa.sa_iLockCount < 2 && sa.sa_sao == sao});
    }
  }
  for (const CHeldAction &ha : aha) {
    if (ha.ha_bRuns) ha.ha_pat->Execute(TRUE);
  }
  const INDEX ct = INDEX(aha.size());
  std::vector<CActionTarget *> apatDone;
  {
    CScopedLock sl(ScheduleLock());
    CStaticStackArray<CScheduledAction> &asa = Schedule();
    // Nested runs removed only records beyond the ones this run holds, so the first ct are still these.
    for (INDEX i = 0; i < ct; i++) asa[i].sa_iLockCount--;
    for (INDEX i = ct - 1; i >= 0; i--) {
      if (asa[i].sa_iLockCount != 0 || asa[i].sa_sao != sao) continue;
      apatDone.push_back(asa[i].sa_patAction);
      asa.Delete(i);
    }
  }
  // Deleting a target runs no code of the GUI, but it need not happen under the lock either.
  for (CActionTarget *pat : apatDone) memDeleteObject(pat);
}

INDEX guiCountScheduledActions() {
  CScopedLock sl(ScheduleLock());
  return Schedule().Count();
}

void guiClearScheduledActions() {
  CStaticStackArray<CScheduledAction> asa;
  {
    CScopedLock sl(ScheduleLock());
    asa = std::move(Schedule());
  }
  for (INDEX i = 0; i < asa.Count(); i++) memDeleteObject(asa[i].sa_patAction);
}
