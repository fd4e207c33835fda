/*
 * Keeps the main window's timers, from the host timer that ticks to the SWE_TIMER event that the
 * window's handler gets. A tick is first noted as a pending id, and sysFireTimers later delivers
 * the pending ids of one phase. Handlers may start and kill timers, so the code looks a timer up
 * again by id after each of them.
 */
#include "core/platform/WindowTimers.h"

#include "core/base/CodeGuard.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowLayer.h"

#include <algorithm>

namespace {

// The pointer is good only until the table grows or shrinks.
CWindowTimer *FindTimer(ULONG ulID) {
  for (CWindowTimer &wt : wndLayer().wl_awtTimers) {
    if (wt.wt_ulID == ulID) return &wt;
  }
  return nullptr;
}

// The period in whole milliseconds. A period that truncates to 0 would make the host timer fire as fast as
// the queue empties, so the shortest period is one millisecond.
ULONG PeriodInMilliseconds(FLOAT fSeconds) {
  const FLOAT fMilliseconds = fSeconds * 1000.0f;
  // Negated so that NaN gets 1 as well, like 0.0004 seconds (0.4 ms).
  if (!(fMilliseconds >= 1.0f)) return 1;
  // As a float this limit is 2 to the 32nd, so anything below it fits the cast.
  if (fMilliseconds >= 4294967295.0f) return 0xFFFFFFFF;
  return ULONG(fMilliseconds);
}

} // namespace

INDEX sysSetTimer(FLOAT fSeconds, INDEX iPhase) {
  CWindowLayer &wl = wndLayer();
  if (wl.wl_pswMain == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  const ULONG ulID = wl.wl_ulNextTimerID++;
  CWindowTimer wt;
  wt.wt_ulID = ulID;
  wt.wt_iPhase = iPhase;
  wl.wl_awtTimers.push_back(wt);
  sysGetWindowBackend().SetHostTimer(wl.wl_pswMain->sw_hwHandle, ulID, PeriodInMilliseconds(fSeconds));
  return INDEX(ulID);
}

void sysKillTimer(INDEX iTimerID) {
  CWindowLayer &wl = wndLayer();
  if (wl.wl_pswMain == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const ULONG ulID = ULONG(iTimerID);
  sysGetWindowBackend().KillHostTimer(wl.wl_pswMain->sw_hwHandle, ulID);
  auto &awt = wl.wl_awtTimers;
  awt.erase(
      std::remove_if(awt.begin(), awt.end(), [ulID](const CWindowTimer &wt) { return wt.wt_ulID == ulID; }),
      awt.end());
  // A tick noted before the kill would otherwise stay in the list for good, as its id no longer
  // finds a timer.
  wndForgetTimerFirings(ulID);
}

BOOL sysFireTimers(INDEX iPhase) {
  CWindowLayer &wl = wndLayer();
  if (wl.wl_pswMain == nullptr || wl.wl_aulFiredTimers.empty()) return FALSE;
  std::vector<ULONG> aulTaken;
  auto &aulFired = wl.wl_aulFiredTimers;
  // Backwards, so that erasing shifts only entries already visited; pending 3, 5, 7 are delivered
  // as 7, 5, 3.
  for (INDEX i = INDEX(aulFired.size()) - 1; i >= 0; i--) {
    const CWindowTimer *pwt = FindTimer(aulFired[i]);
    if (pwt == nullptr || pwt->wt_bBusy || pwt->wt_iPhase != iPhase) continue;
    aulTaken.push_back(aulFired[i]);
    aulFired.erase(aulFired.begin() + i);
  }
  for (ULONG ulID : aulTaken) {
    CWindowTimer *pwt = FindTimer(ulID);
    // An earlier handler may have killed it.
    if (pwt == nullptr || wl.wl_pswMain == nullptr) continue;
    // Makes a sysFireTimers call from inside the handler leave this timer's new firing pending.
    pwt->wt_bBusy = TRUE;
    SystemWindowEvent swe;
    swe.swe_eType = SWE_TIMER;
    swe.swe_ulTimerID = ulID;
    wndSendEvent(wl.wl_pswMain, swe, TRUE);
    // The handler may have killed it, and the table may have moved.
    pwt = FindTimer(ulID);
    if (pwt != nullptr) pwt->wt_bBusy = FALSE;
  }
  return !aulTaken.empty();
}

void wndNoteTimerFired(ULONG ulTimerID) {
  auto &aul = wndLayer().wl_aulFiredTimers;
  if (std::find(aul.begin(), aul.end(), ulTimerID) == aul.end()) aul.push_back(ulTimerID);
}

void wndForgetTimerFirings(ULONG ulTimerID) {
  auto &aul = wndLayer().wl_aulFiredTimers;
  aul.erase(std::remove(aul.begin(), aul.end(), ulTimerID), aul.end());
}
