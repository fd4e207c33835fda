#pragma once
// The state that the window layer's sources share: windows, the message pump, timers and the cursor. Nothing
// outside core/platform/ includes this header.

#include "core/base/Mutex.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"

#include <atomic>
#include <vector>

struct CWindowTimer {
  ULONG wt_ulID = 0;
  BOOL wt_bBusy = FALSE;
  INDEX wt_iPhase = 0;
};

struct CWindowLayer {
  // Engine windows in creation order, and the main window.
  std::vector<CSystemWindow *> wl_apswWindows;
  CSystemWindow *wl_pswMain = nullptr;
  // The main window's host window, for sysWakeMessageLoop on other threads.
  std::atomic<HostWindow> wl_hwMain{0};
  BOOL wl_bStoppingWindowSystem = FALSE;

  std::vector<CWindowTimer> wl_awtTimers;
  ULONG wl_ulNextTimerID = 1;
  std::vector<ULONG> wl_aulFiredTimers;

  // Windows waiting for the paint pass and the size pass, and the lists a running pass has taken over (an
  // entry becomes null when its window is destroyed meanwhile).
  std::vector<CSystemWindow *> wl_apswPaint;
  std::vector<CSystemWindow *> wl_apswPaintTaken;
  std::vector<CSystemWindow *> wl_apswSize;
  std::vector<CSystemWindow *> wl_apswSizeTaken;
  ULONG wl_ulInvalidations = 0;
  ULONG wl_ulPainted = 0;

  std::atomic<bool> wl_bUpdateRequested{false};
  CMutex wl_mxWaiting;
  BOOL wl_bWaiting = FALSE;

  INDEX wl_ctBlocking = 0;
  BOOL wl_bMouseTaken = FALSE;
  BOOL wl_bPainting = FALSE;
  BOOL wl_bSizing = FALSE;
  BOOL wl_bEraseOff = FALSE;

  // The cursor position of the last mouse move that went through; none at first.
  BOOL wl_bHasLastMove = FALSE;
  Vector2l wl_vLastMove;
  // The last key-down message, for the typed characters.
  BOOL wl_bHasLastKey = FALSE;
  CHostMessage wl_msgLastKey;

  ULONG wl_ulCursor = 0;
  BOOL wl_bCursorShown = TRUE;
};

CWindowLayer &wndLayer();
// Forgets everything but the windows (there must be none): a fresh layer for a new backend.
void wndResetLayer();
// Sends an event to a window's handler, through the event filter when asked; the handler's answer.
BOOL wndSendEvent(CSystemWindow *psw, SystemWindowEvent &swe, BOOL bFilter);
// Reads the window's box back from the backend and derives the client box.
void wndRefreshRects(CSystemWindow *psw);
// Whether the window still exists (a handler may have destroyed it).
BOOL wndIsAlive(const CSystemWindow *psw);
// Forgets a destroyed window in the paint and size lists.
void wndForgetWindow(CSystemWindow *psw);
// Forgets the pending firings of a timer.
void wndForgetTimerFirings(ULONG ulTimerID);
// Gives the host the current cursor when the cursor is over an engine window.
void wndApplyCurrentCursor();
// Notes a timer firing (once until it is taken).
void wndNoteTimerFired(ULONG ulTimerID);
