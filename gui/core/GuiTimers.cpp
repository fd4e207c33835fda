/*
 * Keeps the table of running GUI timers and routes platform firings to timer objects. Starting a
 * timer obtains a platform timer and adds a record; a firing finds the record by its platform id
 * and calls the object's OnTimer; stopping kills the platform timer and drops the record. Owner
 * and key together identify at most one record. Records only point at their timer objects, while a
 * second list holds the callback timers created here, which the stop functions must delete.
 */
#include "gui/core/GuiTimers.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/platform/WindowTimers.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CBaseTimer, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CCallbackTimer, CBaseTimer, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CTimerRecord, void, 1, MDO_CREATABLE)
  MD_MEMBER(tr_fInterval, "1")
  MD_MEMBER(tr_idOwnerID, "2")
  MD_MEMBER(tr_ulSystemID, "3")
  MD_MEMBER(tr_pbtOwner, "4")
MD_END_CLASS();

#include <utility>

namespace {

// Unordered: a stopped record takes the last one's place.
CStaticStackArray<CTimerRecord> &Timers() {
  static CStaticStackArray<CTimerRecord> s_atr;
  return s_atr;
}

CStaticStackArray<CCallbackTimer *> &CallbackTimers() {
  static CStaticStackArray<CCallbackTimer *> s_apct;
  return s_apct;
}

INDEX FindRecord(IDENT idOwner, ULONG ulKey) {
  CStaticStackArray<CTimerRecord> &atr = Timers();
  for (INDEX i = 0; i < atr.Count(); i++) {
    if (atr[i].tr_idOwnerID == idOwner && atr[i].tr_ulOwnerKey == ulKey) return i;
  }
  return -1;
}

// The platform timer is killed first because the next line overwrites its id. The last record then
// fills the gap: removing index 0 from A, B, C leaves C, B, so indices held across this call may
// name another record.
void RemoveRecord(INDEX i) {
  CStaticStackArray<CTimerRecord> &atr = Timers();
  sysKillTimer(INDEX(atr[i].tr_ulSystemID));
  atr[i] = atr[atr.Count() - 1];
  atr.ssa_ctUsed--;
}

// Only takes the timer off the list; deleting it is left to the caller.
void ForgetCallbackTimer(CCallbackTimer *pct) {
  CStaticStackArray<CCallbackTimer *> &apct = CallbackTimers();
  for (INDEX i = 0; i < apct.Count(); i++) {
    if (apct[i] == pct) {
      apct.Delete(i);
      return;
    }
  }
}

} // namespace

CBaseTimer::~CBaseTimer() {
  // An owner that deletes a running timer without stopping it would leave a record pointing at freed memory
  // for the next firing; the timer takes its records with it instead.
  CStaticStackArray<CTimerRecord> &atr = Timers();
  // Counting down matters: RemoveRecord moves the last record into the gap, and in this direction
  // that record has been checked already.
  for (INDEX i = atr.Count() - 1; i >= 0; i--) {
    if (atr[i].tr_pbtOwner == this) RemoveRecord(i);
  }
}

INDEX CCallbackTimer::OnTimer(IDENT idOwner) {
  if (ct_pfFunction == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // No member is read after this call, so the function may stop its own timer, which deletes this
  // object.
  ct_pfFunction(idOwner, ct_pArgument);
  return 1;
}

void guiStartTimer(CBaseTimer *pbt, FLOAT fSeconds, IDENT idOwner, ULONG ulKey) {
  if (guiIsWindowless()) return;
  if (pbt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Written as a negation so that NaN is refused too; a test for "<= 0" would let it through.
  if (!(fSeconds > 0.0f)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (idOwner.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (FindRecord(idOwner, ulKey) >= 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const INDEX iSystemID = sysSetTimer(fSeconds, 0);
  // Without a platform timer no record is made, and the caller is not told.
  if (iSystemID < 0) return;
  CTimerRecord tr;
  tr.tr_fInterval = fSeconds;
  tr.tr_idOwnerID = idOwner;
  tr.tr_ulSystemID = ULONG(iSystemID);
  tr.tr_pbtOwner = pbt;
  tr.tr_ulOwnerKey = ulKey;
  Timers().Push(tr);
}

// No key is given, so an object running under several keys for one owner loses just one record per
// call.
void guiStopTimer(CBaseTimer *pbt, IDENT idOwner) {
  if (guiIsWindowless()) return;
  if (idOwner.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CTimerRecord> &atr = Timers();
  for (INDEX i = 0; i < atr.Count(); i++) {
    if (atr[i].tr_pbtOwner == pbt && atr[i].tr_idOwnerID == idOwner) {
      RemoveRecord(i);
      return;
    }
  }
  DBG_CODEGUARD_ONCE();
}

CBaseTimer *guiFindTimer(IDENT idOwner, ULONG ulKey) {
  if (idOwner.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  const INDEX i = FindRecord(idOwner, ulKey);
  return i >= 0 ? Timers()[i].tr_pbtOwner : nullptr;
}

INDEX guiFireTimer(ULONG ulSystemID) {
  CStaticStackArray<CTimerRecord> &atr = Timers();
  for (INDEX i = 0; i < atr.Count(); i++) {
    // Returns straight from the call, since OnTimer may start or stop timers and so rearrange the
    // array being walked.
    if (atr[i].tr_ulSystemID == ulSystemID) return atr[i].tr_pbtOwner->OnTimer(atr[i].tr_idOwnerID);
  }
  return 0;
}

void guiStartCallbackTimer(IDENT idOwner, FTimerCallback pfFunction, void *pArgument, FLOAT fSeconds, ULONG ulKey) {
  if (guiIsWindowless()) return;
  // Repeats the checks of guiStartTimer before anything is allocated: a refusal there is not
  // passed back, and the new object would stay listed without running.
  if (pfFunction == nullptr || idOwner.IsEmpty() || !(fSeconds > 0.0f) || FindRecord(idOwner, ulKey) >= 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCallbackTimer *pct = memNew<CCallbackTimer>();
  pct->ct_pfFunction = pfFunction;
  pct->ct_pArgument = pArgument;
  CallbackTimers().Push(pct);
  guiStartTimer(pct, fSeconds, idOwner, ulKey);
}

void guiStopCallbackTimer(IDENT idOwner, FTimerCallback pfFunction, ULONG ulKey) {
  const INDEX i = idOwner.IsEmpty() ? -1 : FindRecord(idOwner, ulKey);
  CBaseTimer *pbt = i >= 0 ? Timers()[i].tr_pbtOwner : nullptr;
  // The owner and key may belong to a timer started directly with guiStartTimer, so the class is
  // checked before the cast, and the function after it.
  if (!guiIsOfClass(pbt, CCallbackTimer::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCallbackTimer *pct = static_cast<CCallbackTimer *>(pbt);
  if (pct->ct_pfFunction != pfFunction) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Unlisting prevents guiStopAllTimers from deleting the object a second time. The deletion comes
  // last, as the calls before it still need the pointer.
  ForgetCallbackTimer(pct);
  guiStopTimer(pct, idOwner);
  memDeleteObject(pct);
}

INDEX guiCountTimers() { return Timers().Count(); }

// All records go first, so the destructors run below find none left to remove. Timer objects
// started directly with guiStartTimer are stopped but not deleted.
void guiStopAllTimers() {
  CStaticStackArray<CTimerRecord> &atr = Timers();
  while (atr.Count() > 0) RemoveRecord(atr.Count() - 1);
  CStaticStackArray<CCallbackTimer *> apct;
  apct = std::move(CallbackTimers());
  for (INDEX i = 0; i < apct.Count(); i++) memDeleteObject(apct[i]);
}
