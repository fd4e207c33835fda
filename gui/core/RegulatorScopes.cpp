/*
 * Manages a controller's stack of regulator scopes, in which only the top scope takes additions
 * and removals. Pushing a scope carries the global regulators up into it and deactivates the
 * others below; popping carries the globals back down and activates the others again. A scope has
 * to be pushed before the first regulator is added. Activate and Deactivate may change the stack
 * themselves, so the code finishes its own moves first or looks the scope up again afterwards.
 */
#include "gui/core/EventController.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CEventController, CGuiObject, 1, MDO_CREATABLE)
  MD_MEMBER(ec_arhRegulatorStack, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(IEventController, IGuiObject, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Highest priority first; holders of equal priority keep no promised order.
void SortScope(CRegulatorScope &rs) {
  // The comparison below must stay strict: with >= two equal priorities would each come before the
  // other, which std::stable_sort does not allow. Priorities 1, 5, 3 end as 5, 3, 1.
  CStaticStackArray<CRegulatorHolder> &arh = rs.rs_arhRegulators;
  if (arh.Count() < 2) return;
  std::stable_sort(arh.begin(), arh.end(), [](const CRegulatorHolder &rh1, const CRegulatorHolder &rh2) {
    return rh1.rh_iPriority > rh2.rh_iPriority;
  });
}

// Empties a scope's holders, keeping the storage.
void EmptyScope(CRegulatorScope &rs) {
  CStaticStackArray<CRegulatorHolder> &arh = rs.rs_arhRegulators;
  // Lowering the count alone would leave the old regulator handles in the kept slots, so each
  // holder is overwritten first.
  for (CRegulatorHolder &rh : arh) rh = CRegulatorHolder();
  arh.ssa_ctUsed = 0;
}

} // namespace

// The result points into the stack's own storage, so it must be fetched again after any call that
// can push or pop a scope.
CRegulatorScope *CEventController::GetCurrentScope() {
  const INDEX ct = ec_arhRegulatorStack.Count();
  return ct > 0 ? &ec_arhRegulatorStack[ct - 1] : nullptr;
}

CEventController *IEventController::GetController(IEventController *piec) {
  if (piec == nullptr) return nullptr;
  CGuiObject *pgo = piec->goi_pgo;
  // The class is checked first because the static_cast below checks nothing itself.
  if (!guiIsOfClass(pgo, CEventController::mdGetStaticType())) return nullptr;
  return static_cast<CEventController *>(pgo);
}

void IEventController::AddRegulator(IEventController *piec, CEventRegulator *per, INDEX iPriority, BOOL bGlobal) {
  CEventController *pec = GetController(piec);
  if (pec == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CRegulatorScope *prs = pec->GetCurrentScope();
  if (per == nullptr || prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CRegulatorHolder rh;
  rh.rh_bGlobal = bGlobal;
  rh.rh_iPriority = iPriority;
  rh.rh_herRegulator = per;
  // The holder is in the scope before Activate runs, so a regulator that removes itself there can
  // be found. Until the sort it stands last, whatever its priority.
  prs->rs_arhRegulators.Push(rh);
  per->Activate();
  // Activate may have changed the stack.
  prs = pec->GetCurrentScope();
  if (prs != nullptr) SortScope(*prs);
}

void IEventController::RemoveRegulator(IEventController *piec, CEventRegulator *per) {
  CEventController *pec = GetController(piec);
  if (pec == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CRegulatorScope *prs = pec->GetCurrentScope();
  if (per == nullptr || prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CRegulatorHolder> &arh = prs->rs_arhRegulators;
  INDEX iFound = -1;
  // Only the top scope is searched: a regulator waiting in a lower scope cannot be removed until
  // that scope is on top again. One call takes out one holder, even if the regulator was added
  // twice.
  for (INDEX i = 0; i < arh.Count(); i++) {
    if (arh[i].rh_herRegulator.Get() == per) {
      iFound = i;
      break;
    }
  }
  if (iFound < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  per->Deactivate();
  // Deactivate may have changed the scope: the holder is sought again.
  prs = pec->GetCurrentScope();
  if (prs == nullptr) return;
  CStaticStackArray<CRegulatorHolder> &arhNow = prs->rs_arhRegulators;
  // Finding nothing is fine here, since Deactivate may already have removed the holder.
  for (INDEX i = 0; i < arhNow.Count(); i++) {
    if (arhNow[i].rh_herRegulator.Get() != per) continue;
    arhNow.Delete(i);
    break;
  }
  SortScope(*prs);
}

void IEventController::PushRegulatorScope(IEventController *piec) {
  CEventController *pec = GetController(piec);
  if (pec == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CRegulatorScope> &ars = pec->ec_arhRegulatorStack;
  // A slot left by an earlier pop is reused, but never with what its owners forgot in it: those regulators
  // would come back to life in a scope that never added them.
  if (ars.ssa_ctUsed < ars.ssa_ctAllocated) {
    // The count is raised first so that the reused slot lies within the used range when it is
    // indexed.
    ars.ssa_ctUsed++;
    EmptyScope(ars[ars.Count() - 1]);
  } else {
    ars.Push(CRegulatorScope());
  }
  const INDEX iNew = ars.Count() - 1;
  if (iNew > 0) {
    // The globals are moved first and the others silenced after, so that a Deactivate that changes the
    // stack cannot disturb the move.
    CStaticStackArray<CRegulatorHolder> &arhPrevious = ars[iNew - 1].rs_arhRegulators;
    CStaticStackArray<Handle<CEventRegulator>> ahSilenced;
    // Walking from the end keeps the indices still to be visited valid after a Delete. With global
    // A (priority 2) and local B (priority 5) below, A moves to the new scope while B stays and is
    // noted for silencing.
    for (INDEX i = arhPrevious.Count() - 1; i >= 0; i--) {
      const CRegulatorHolder rh = arhPrevious[i];
      if (rh.rh_bGlobal) {
        ars[iNew].rs_arhRegulators.Push(rh);
        arhPrevious.Delete(i);
      } else if (rh.rh_herRegulator.Get() != nullptr) {
        ahSilenced.Push(rh.rh_herRegulator);
      }
    }
    SortScope(ars[iNew]);
    for (const Handle<CEventRegulator> &her : ahSilenced) {
      // Read from the handle only now, because an earlier Deactivate in this loop may have
      // destroyed this regulator.
      CEventRegulator *per = her.Get();
      if (per != nullptr) per->Deactivate();
    }
    return;
  }
  SortScope(ars[iNew]);
}

void IEventController::PopRegulatorScope(IEventController *piec) {
  CEventController *pec = GetController(piec);
  if (pec == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CRegulatorScope> &ars = pec->ec_arhRegulatorStack;
  const INDEX iCurrent = ars.Count() - 1;
  if (iCurrent < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A global therefore outlives the scope it was added in. The bottom scope has nothing beneath
  // it, so its globals are dropped with the rest.
  if (iCurrent > 0) {
    CStaticStackArray<CRegulatorHolder> &arhCurrent = ars[iCurrent].rs_arhRegulators;
    for (INDEX i = arhCurrent.Count() - 1; i >= 0; i--) {
      if (!arhCurrent[i].rh_bGlobal) continue;
      ars[iCurrent - 1].rs_arhRegulators.Push(arhCurrent[i]);
      arhCurrent.Delete(i);
    }
    SortScope(ars[iCurrent - 1]);
  }
  // Holders still here are dropped without a Deactivate; an owner that needs one calls
  // RemoveRegulator before the pop. Emptying comes before the count drops, while the index is
  // still in range.
  EmptyScope(ars[iCurrent]);
  ars.ssa_ctUsed--;
  if (iCurrent == 0) return;
  CStaticStackArray<Handle<CEventRegulator>> ahWoken;
  for (const CRegulatorHolder &rh : ars[iCurrent - 1].rs_arhRegulators) {
    // Globals were not deactivated by the push, so waking them would activate them a second time.
    // The handles are collected first because Activate may change the scope being walked.
    if (!rh.rh_bGlobal) ahWoken.Push(rh.rh_herRegulator);
  }
  for (const Handle<CEventRegulator> &her : ahWoken) {
    CEventRegulator *per = her.Get();
    if (per != nullptr) per->Activate();
  }
}
