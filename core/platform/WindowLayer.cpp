/*
 * Holds the one shared window layer state, returns it to its starting values for a new backend,
 * and takes destroyed windows out of the paint and size lists so that no pass meets a dangling
 * pointer.
 */
#include "core/platform/WindowLayer.h"

#include "core/base/CodeGuard.h"
#include "core/platform/KeyTable.h"

#include <algorithm>

CWindowLayer &wndLayer() {
  static CWindowLayer s_wl;
  return s_wl;
}

void wndResetLayer() {
  CWindowLayer &wl = wndLayer();
  if (!wl.wl_apswWindows.empty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  wl.wl_pswMain = nullptr;
  wl.wl_hwMain = 0;
  wl.wl_awtTimers.clear();
  wl.wl_ulNextTimerID = 1;
  wl.wl_aulFiredTimers.clear();
  wl.wl_apswPaint.clear();
  wl.wl_apswSize.clear();
  // The invalidation count runs on; levelling the painted count with it leaves no difference
  // between them.
  wl.wl_ulPainted = wl.wl_ulInvalidations;
  wl.wl_bUpdateRequested = false;
  wl.wl_ctBlocking = 0;
  wl.wl_bMouseTaken = FALSE;
  wl.wl_bEraseOff = FALSE;
  wl.wl_bHasLastMove = FALSE;
  wl.wl_bHasLastKey = FALSE;
  wl.wl_msgLastKey = CHostMessage();
  wl.wl_ulCursor = 0;
  wl.wl_bCursorShown = TRUE;
}

void wndForgetWindow(CSystemWindow *psw) {
  CWindowLayer &wl = wndLayer();
  auto erase = [psw](std::vector<CSystemWindow *> &apsw) {
    apsw.erase(std::remove(apsw.begin(), apsw.end(), psw), apsw.end());
  };
  // A running pass walks its taken list by index, so entries there are cleared, not removed.
  auto clear = [psw](std::vector<CSystemWindow *> &apsw) {
    std::replace(apsw.begin(), apsw.end(), psw, static_cast<CSystemWindow *>(nullptr));
  };
  erase(wl.wl_apswPaint);
  erase(wl.wl_apswSize);
  clear(wl.wl_apswPaintTaken);
  clear(wl.wl_apswSizeTaken);
}

// Creates no brush: all it does is have the key tables set up.
void sysCreateBackgroundBrush() {
  kbdInitKeyTables();
}
