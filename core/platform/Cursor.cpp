/*
 * Passes cursor requests to the window backend and keeps two things in the shared window layer:
 * whether the cursor was last shown and which cursor is current. Setting a cursor stores it first
 * and then applies it, so one that cannot show yet is still there for a later apply.
 */
#include "core/platform/Cursor.h"

#include "core/base/CodeGuard.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowLayer.h"

namespace {

const INDEX CURSOR_SIZE = 32;
const INDEX MAX_COUNT_STEPS = 1000;

} // namespace

void sysShowCursor() {
  CWindowBackend &wb = sysGetWindowBackend();
  for (INDEX i = 0; i < MAX_COUNT_STEPS; i++) {
    // From a count of -3 this takes three steps to reach 0; a count already at 0 or above still
    // goes up by one. The step limit ends the loop on a host whose count never gets there.
    if (wb.ChangeCursorCount(+1) >= 0) break;
  }
  wndLayer().wl_bCursorShown = TRUE;
}

void sysHideCursor() {
  CWindowBackend &wb = sysGetWindowBackend();
  // The host hides the cursor only below 0; stopping at 0 would leave a count that was above 0 showing it.
  for (INDEX i = 0; i < MAX_COUNT_STEPS; i++) {
    if (wb.ChangeCursorCount(-1) < 0) break;
  }
  wndLayer().wl_bCursorShown = FALSE;
}

BOOL sysIsCursorShown() {
  return wndLayer().wl_bCursorShown;
}

Vector2l sysGetCursorPos() {
  return sysGetWindowBackend().GetCursorPos();
}
void sysSetCursorPos(const Vector2l &vScreen) {
  sysGetWindowBackend().SetCursorPos(vScreen);
}
void sysClipCursor(const Box2l &boxScreen) {
  sysGetWindowBackend().ClipCursor(&boxScreen);
}
void sysUnclipCursor() {
  sysGetWindowBackend().ClipCursor(nullptr);
}

ULONG sysCreateCursor(const ULONG *pulPixels, const Vector2l &vHotSpot) {
  if (pulPixels == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // One bit per pixel, 128 bytes in all, where a set bit marks a transparent pixel.
  UBYTE aubMask[CURSOR_SIZE * CURSOR_SIZE / 8] = {};
  for (INDEX i = 0; i < CURSOR_SIZE * CURSOR_SIZE; i++) {
    // The leftmost pixel of each eight takes the highest bit: pixel 10 goes to byte 1 as 0x80 >> 2
    // = 0x20.
    if ((pulPixels[i] >> 24) < 128) aubMask[i / 8] |= UBYTE(0x80 >> (i % 8));
  }
  const ULONG ulCursor = sysGetWindowBackend().CreateCursor(pulPixels, aubMask, vHotSpot);
  if (ulCursor == 0) DBG_CODEGUARD_ONCE();
  return ulCursor;
}

void sysSetCursor(ULONG ulCursor) {
  wndLayer().wl_ulCursor = ulCursor;
  wndApplyCurrentCursor();
}

void wndApplyCurrentCursor() {
  const ULONG ulCursor = wndLayer().wl_ulCursor;
  if (ulCursor == 0) return;
  // Over anything but an engine window the host's cursor is left alone.
  if (sysWindowFromPoint(sysGetCursorPos()) == nullptr) return;
  sysGetWindowBackend().SetCursor(ulCursor);
}
