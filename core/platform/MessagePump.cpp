/*
 * Takes messages from the window backend, shows each to the observers and turns it into events for
 * the handler of its window. Size changes and paints are only collected while messages are read;
 * sysProcessMessages works them off once the queue is empty, sizes first, and repeats while
 * messages or redraws remain. sysWaitForEvents runs the idle events and timers and then sleeps,
 * and sysWakeMessageLoop ends that sleep. Counters and flags in the window layer hold back
 * painting and mouse moves during blocking, and prevent nested passes.
 */
#include "core/platform/MessagePump.h"

#include "core/base/CodeGuard.h"
#include "core/platform/InputScript.h"
#include "core/platform/KeyTable.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowLayer.h"
#include "core/platform/WindowTimers.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

const SLONG WHEEL_STEP = 120;

struct CObserver {
  FMessageObserver o_pfObserver;
  void *o_pData;
  bool operator==(const CObserver &) const = default;
};

std::vector<CObserver> &Observers() {
  static std::vector<CObserver> s_ao;
  return s_ao;
}

void NotifyObservers(const CHostMessage &msg) {
  // A copy, so that an observer may remove itself.
  const std::vector<CObserver> ao = Observers();
  for (const CObserver &o : ao)
    o.o_pfObserver(msg, o.o_pData);
}

// Decides whether a handler may see an event. It also has effects of its own: it remembers the
// last cursor position and may post a hover, so it should run once per event.
BOOL PassesFilter(CSystemWindow *psw, const SystemWindowEvent &swe) {
  CWindowLayer &wl = wndLayer();
  if (swe.swe_eType == SWE_PAINT) return wl.wl_ctBlocking <= 0 && (psw->sw_ulFlags & SWF_SHOW);
  if (swe.swe_eType != SWE_MOUSE) return TRUE;
  if (!(psw->sw_ulFlags & SWF_SHOW) || wl.wl_bMouseTaken) return FALSE;
  if (swe.swe_iMouseAction != SWM_MOVE) return TRUE;
  // Returns before the position is stored, so the first move after the blocking ends is compared
  // with the last one that got through.
  if (wl.wl_ctBlocking > 0) return FALSE;
  const Vector2l vCursor = sysGetWindowBackend().GetCursorPos();
  if (wl.wl_bHasLastMove && vCursor == wl.wl_vLastMove) {
    // The host reports moves that are none (a window moved under a resting cursor): they become a hover.
    sysWakeWindowAt(vCursor);
    return FALSE;
  }
  wl.wl_bHasLastMove = TRUE;
  wl.wl_vLastMove = vCursor;
  return TRUE;
}

// Sends the event ctTimes times (while the window lives); TRUE when some handler used it.
BOOL Deliver(CSystemWindow *psw, const SystemWindowEvent &swe, INDEX ctTimes = 1) {
  BOOL bUsed = FALSE;
  // A handler may destroy its own window, so this is checked before every round. The fresh copy
  // keeps a handler's changes to the event out of the next round.
  for (INDEX i = 0; i < ctTimes && wndIsAlive(psw); i++) {
    SystemWindowEvent sweCopy = swe;
    if (wndSendEvent(psw, sweCopy, TRUE)) bUsed = TRUE;
  }
  return bUsed;
}

void SendToMain(SystemWindowEventType eType) {
  CSystemWindow *pswMain = wndLayer().wl_pswMain;
  if (pswMain == nullptr) return;
  SystemWindowEvent swe;
  swe.swe_eType = eType;
  wndSendEvent(pswMain, swe, FALSE);
}

INDEX MouseAction(const CHostMessage &msg) {
  static const INDEX aiDown[3] = {SWM_LEFT_DOWN, SWM_RIGHT_DOWN, SWM_MIDDLE_DOWN};
  static const INDEX aiUp[3] = {SWM_LEFT_UP, SWM_RIGHT_UP, SWM_MIDDLE_UP};
  static const INDEX aiDouble[3] = {SWM_LEFT_DOUBLE, SWM_RIGHT_DOUBLE, SWM_MIDDLE_DOUBLE};
  if (msg.hm_eType == HM_MOUSEMOVE) return SWM_MOVE;
  // A result of 0 tells HandleMouse that there is nothing to send.
  if (msg.hm_eType == HM_MOUSEHOVER) return SWM_HOVER;
  // The extra buttons make no window events; the keyboard and mouse device reads them.
  if (msg.hm_iButton < HMB_LEFT || msg.hm_iButton > HMB_MIDDLE) return 0;
  if (msg.hm_eType == HM_BUTTONDOWN) return aiDown[msg.hm_iButton];
  if (msg.hm_eType == HM_BUTTONUP) return aiUp[msg.hm_iButton];
  return aiDouble[msg.hm_iButton];
}

BOOL HandleMouse(CSystemWindow *psw, const CHostMessage &msg) {
  const INDEX iAction = MouseAction(msg);
  if (iAction == 0) return FALSE;
  // Done before the filter, so the cursor shape is set even when the move event itself is held
  // back.
  if (iAction == SWM_MOVE) wndApplyCurrentCursor();
  SystemWindowEvent swe;
  swe.swe_eType = SWE_MOUSE;
  swe.swe_iMouseAction = iAction;
  return Deliver(psw, swe);
}

// One event for every whole step of 120 units. A finer wheel sends less than a step at a time; what is left
// over is kept with the window until the steps add up.
BOOL HandleWheel(CSystemWindow *psw, SLONG slDelta) {
  const SQUAD sqTotal = SQUAD(psw->sw_slWheelRest) + slDelta;
  const SQUAD ctSteps = sqTotal / WHEEL_STEP;
  // Three messages of 50 units add up to 150: the third sends one event and leaves 30. A delta of
  // -250 with no rest sends two backward events and leaves -10.
  psw->sw_slWheelRest = SLONG(sqTotal - ctSteps * WHEEL_STEP);
  if (ctSteps == 0) return FALSE;
  SystemWindowEvent swe;
  swe.swe_eType = SWE_MOUSE;
  swe.swe_iMouseAction = ctSteps > 0 ? SWM_WHEEL_FORWARD : SWM_WHEEL_BACK;
  return Deliver(psw, swe, INDEX(std::abs(ctSteps)));
}

BOOL HandleKey(CSystemWindow *psw, const CHostMessage &msg) {
  SystemWindowEvent swe;
  swe.swe_eType = SWE_KEY;
  // A text message has no scan code to translate, so its event keeps the default key fields; the
  // handler gets the text from sysGetTypedCharacters.
  if (msg.hm_eType != HM_CHAR) {
    swe.swe_iKey = kbdScanToKey(msg.hm_iScanCode);
    swe.swe_bRepeat = msg.hm_bWasDown;
    swe.swe_iKeyAction = msg.hm_eType == HM_KEYDOWN ? SWK_PRESS : SWK_RELEASE;
  }
  return Deliver(psw, swe);
}

void FillBackground(CSystemWindow *psw) {
  CWindowSurface surface;
  if (!sysGetWindowBackend().GetSurface(psw->sw_hwHandle, surface)) return;
  for (INDEX y = 0; y < surface.ws_iHeight; y++) {
    std::fill_n(surface.Row(y), surface.ws_iWidth, ULONG(0xFF000000 | SYS_BACKGROUND_COLOR));
  }
}

void HandlePaint(CSystemWindow *psw, BOOL bErase) {
  CWindowLayer &wl = wndLayer();
  // Such a window is filled and presented at once and never enters the paint list, so its handler
  // gets no paint event.
  if (psw->sw_ulFlags & SWF_SYSTEMPAINTED) {
    FillBackground(psw);
    psw->Present();
    return;
  }
  if (bErase && !wl.wl_bEraseOff) FillBackground(psw);
  auto &apsw = wl.wl_apswPaint;
  // A window is listed once however many paint messages arrive before the pass.
  if (std::find(apsw.begin(), apsw.end(), psw) == apsw.end()) apsw.push_back(psw);
}

void HandleRectChanged(CSystemWindow *psw) {
  // The rectangles are brought up to date at once, but the handler hears of it only in SizePass,
  // once for several changes.
  wndRefreshRects(psw);
  auto &apsw = wndLayer().wl_apswSize;
  if (std::find(apsw.begin(), apsw.end(), psw) == apsw.end()) apsw.push_back(psw);
}

void SizePass() {
  CWindowLayer &wl = wndLayer();
  // A handler may pump messages itself; a nested pass would overwrite the list that is being
  // walked.
  if (wl.wl_bSizing) return;
  wl.wl_bSizing = TRUE;
  // Taking the list away lets changes made by the handlers collect for the next pass. The clear is
  // needed because a moved-from vector has no guaranteed content.
  wl.wl_apswSizeTaken = std::move(wl.wl_apswSize);
  wl.wl_apswSize.clear();
  for (size_t i = 0; i < wl.wl_apswSizeTaken.size(); i++) {
    CSystemWindow *psw = wl.wl_apswSizeTaken[i];
    // An entry can be empty by the time its turn comes, and is passed over.
    if (psw == nullptr) continue;
    SystemWindowEvent swe;
    swe.swe_eType = SWE_RECT_CHANGED;
    wndSendEvent(psw, swe, TRUE);
  }
  wl.wl_apswSizeTaken.clear();
  wl.wl_bSizing = FALSE;
}

void PaintPass() {
  CWindowLayer &wl = wndLayer();
  if (wl.wl_ctBlocking > 0 || wl.wl_bPainting) return;
  if (wl.wl_apswPaint.empty()) {
    // With no window to paint, a changed invalidation count still gives the main window its update
    // event, but no frame.
    if (wl.wl_ulPainted == wl.wl_ulInvalidations) return;
    wl.wl_ulPainted = wl.wl_ulInvalidations;
    SendToMain(SWE_UPDATE);
    return;
  }
  wl.wl_bPainting = TRUE;
  wl.wl_bEraseOff = TRUE;
  // The count is taken before any handler runs, so an invalidation made during the pass remains
  // due afterwards.
  wl.wl_ulPainted = wl.wl_ulInvalidations;
  SendToMain(SWE_UPDATE);
  // Taken only after the update event, so windows that were queued while it was handled are
  // painted in this same frame.
  wl.wl_apswPaintTaken = std::move(wl.wl_apswPaint);
  wl.wl_apswPaint.clear();
  SendToMain(SWE_FRAME_BEGIN);
  for (size_t i = 0; i < wl.wl_apswPaintTaken.size(); i++) {
    CSystemWindow *psw = wl.wl_apswPaintTaken[i];
    if (psw == nullptr) continue;
    SystemWindowEvent swe;
    swe.swe_eType = SWE_PAINT;
    // The filter is asked again here, because a window may have been hidden since it was queued.
    wndSendEvent(psw, swe, TRUE);
  }
  SendToMain(SWE_FRAME_END);
  wl.wl_apswPaintTaken.clear();
  wl.wl_bPainting = FALSE;
}

// Whether the idle step should give way: a message waits, or a redraw is due that a pump pass would do.
BOOL WorkIsDue() {
  CWindowLayer &wl = wndLayer();
  CHostMessage msg;
  if (sysGetWindowBackend().PeekHostMessage(msg, FALSE)) return TRUE;
  return wl.wl_ctBlocking <= 0 && !wl.wl_bPainting && wl.wl_ulPainted != wl.wl_ulInvalidations;
}

} // namespace

BOOL wndSendEvent(CSystemWindow *psw, SystemWindowEvent &swe, BOOL bFilter) {
  if (bFilter && !PassesFilter(psw, swe)) return FALSE;
  if (psw->sw_pfHandler == nullptr) return FALSE;
  return psw->sw_pfHandler(psw, &swe, psw->sw_pHandlerData) != FALSE;
}

BOOL sysWindowProc(const CHostMessage &msg) {
  CWindowLayer &wl = wndLayer();
  // Text that came without a key is what was typed last as well: the GUI asks for it while handling it.
  if (msg.hm_eType == HM_KEYDOWN || msg.hm_eType == HM_CHAR) {
    // Stored before the window is looked up and before its handler runs, so the handler can
    // already ask for the text.
    wl.wl_msgLastKey = msg;
    wl.wl_bHasLastKey = TRUE;
  }
  CSystemWindow *psw = sysFindWindow(msg.hm_hwWindow);
  if (psw == nullptr) return FALSE;

  SystemWindowEvent swe;
  switch (msg.hm_eType) {
  case HM_SETFOCUS:
    swe.swe_eType = SWE_FOCUS_GAINED;
    return Deliver(psw, swe);
  case HM_KILLFOCUS:
    swe.swe_eType = SWE_FOCUS_LOST;
    swe.swe_pswOther = sysFindWindow(msg.hm_hwOther);
    return Deliver(psw, swe);
  case HM_CLOSE:
    swe.swe_eType = SWE_CLOSE;
    return Deliver(psw, swe);
  case HM_ACTIVATEAPP:
    swe.swe_eType = msg.hm_bActive ? SWE_APP_ACTIVATED : SWE_APP_DEACTIVATED;
    return Deliver(psw, swe);
  case HM_KEYDOWN:
  case HM_KEYUP:
  case HM_CHAR:
    return HandleKey(psw, msg);
  case HM_MOUSEMOVE:
  case HM_MOUSEHOVER:
  case HM_BUTTONDOWN:
  case HM_BUTTONUP:
  case HM_BUTTONDOUBLE:
    return HandleMouse(psw, msg);
  case HM_WHEEL:
    return HandleWheel(psw, msg.hm_slWheelDelta);
  case HM_DISPLAYCHANGE:
    if (psw != wl.wl_pswMain) return FALSE;
    swe.swe_eType = SWE_DISPLAY_MODE_CHANGED;
    return Deliver(psw, swe);
  case HM_PAINT:
    HandlePaint(psw, msg.hm_bErase);
    return FALSE;
  case HM_RECTCHANGED:
    HandleRectChanged(psw);
    return FALSE;
  case HM_TIMER:
    // Only notes the timer; due timers are run by sysFireTimers between the message batches.
    wndNoteTimerFired(msg.hm_ulTimerID);
    return FALSE;
  default:
    return FALSE;
  }
}

INDEX sysProcessMessages() {
  CWindowBackend &wb = sysGetWindowBackend();
  CWindowLayer &wl = wndLayer();
  for (;;) {
    CHostMessage msg;
    while (wb.PeekHostMessage(msg, TRUE)) {
      NotifyObservers(msg);
      // Observers have seen the quit message by now, but no window does. The 0 tells the caller to
      // stop, and later messages stay in the queue.
      if (msg.hm_eType == HM_QUIT) return 0;
      sysWindowProc(msg);
    }
    // Sizes go first, so that timers and painting work with windows that already know their new
    // rectangles.
    SizePass();
    sysFireTimers(2);
    PaintPass();
    if (wb.PeekHostMessage(msg, FALSE)) continue;
    // The loop goes round again for a redraw still due. While blocked or already painting,
    // PaintPass would do nothing and the loop would never end, so it returns.
    if (wl.wl_ctBlocking > 0 || wl.wl_bPainting || wl.wl_ulPainted == wl.wl_ulInvalidations) return 1;
  }
}

void sysWaitForEvents(BOOL bWait) {
  CWindowLayer &wl = wndLayer();
  if (wl.wl_pswMain != nullptr) {
    SendToMain(SWE_PRE_IDLE);
    sysFireTimers(1);
    if (WorkIsDue()) return;
    // Cleared before the idle event, so that a wake-up requested by an idle handler or timer is
    // noticed below.
    wl.wl_bUpdateRequested = false;
    SendToMain(SWE_IDLE);
    sysFireTimers(0);
    if (WorkIsDue() || wl.wl_bUpdateRequested) return;
  }
  if (!bWait) return;
  // A replayed input script stands in for the user: its next input comes instead of the wait.
  if (sysRunInputScriptStep()) return;
  {
    CScopedLock sl(wl.wl_mxWaiting);
    // A wake-up that came after the check above but before the waiting flag went up would post nothing and be
    // lost; it is seen here instead, under the same lock that sysWakeMessageLoop reads the flag with.
    if (wl.wl_bUpdateRequested.exchange(false)) return;
    wl.wl_bWaiting = TRUE;
  }
  // The lock is released during the wait; otherwise sysWakeMessageLoop could not get in to post
  // its message.
  sysGetWindowBackend().WaitHostMessage();
  CScopedLock sl(wl.wl_mxWaiting);
  wl.wl_bWaiting = FALSE;
}

void sysWakeMessageLoop() {
  CWindowLayer &wl = wndLayer();
  // Set before the lock is taken, so a loop that is not waiting yet finds it and skips the wait. A
  // message is posted only when the loop already waits.
  wl.wl_bUpdateRequested = true;
  CScopedLock sl(wl.wl_mxWaiting);
  if (!wl.wl_bWaiting) return;
  CHostMessage msg;
  msg.hm_eType = HM_WAKE;
  msg.hm_hwWindow = wl.wl_hwMain;
  sysGetWindowBackend().PostHostMessage(msg);
}

void sysPostQuit() {
  CHostMessage msg;
  msg.hm_eType = HM_QUIT;
  sysGetWindowBackend().PostHostMessage(msg);
}

void sysWakeWindowAt(const Vector2l &vScreen) {
  CSystemWindow *psw = sysWindowFromPoint(vScreen);
  if (psw == nullptr) return;
  CHostMessage msg;
  msg.hm_eType = HM_MOUSEHOVER;
  msg.hm_hwWindow = psw->sw_hwHandle;
  // Posted rather than sent, so it is handled in its own turn. As a hover is not a move,
  // PassesFilter does not turn it into another one.
  sysGetWindowBackend().PostHostMessage(msg);
}

void sysAddMessageObserver(FMessageObserver pfObserver, void *pData) {
  Observers().push_back({pfObserver, pData});
}

void sysRemoveMessageObserver(FMessageObserver pfObserver, void *pData) {
  auto &ao = Observers();
  // Removes every entry with this function and pointer; an unknown pair changes nothing.
  ao.erase(std::remove(ao.begin(), ao.end(), CObserver{pfObserver, pData}), ao.end());
}

void sysBeginBlocking() {
  // Calls nest: painting and mouse moves resume only when each begin has had its end.
  wndLayer().wl_ctBlocking++;
}

void sysEndBlocking() {
  CWindowLayer &wl = wndLayer();
  // An end without a begin must not push the count below zero, where it would cancel a later
  // begin.
  if (wl.wl_ctBlocking <= 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  wl.wl_ctBlocking--;
}

void sysSetMouseTaken(BOOL bTaken) {
  wndLayer().wl_bMouseTaken = bTaken;
}
BOOL sysIsMouseGrabbed() {
  return wndLayer().wl_bMouseTaken;
}
