/*
 * Answers from two sources: held keys and buttons are asked of the window backend at the moment of
 * the call, while typed text comes from the last key message that sysWindowProc stored in the
 * window layer. Reading the text does not use it up, so a second call appends it again.
 */
#include "core/platform/KeyboardState.h"

#include "core/platform/WindowLayer.h"

namespace {

const INDEX MAX_TYPED_UNITS = 16;

BOOL EitherDown(const CWindowBackend &wb, INDEX iScanLeft, INDEX iScanRight) {
  return wb.IsKeyDown(iScanLeft) || wb.IsKeyDown(iScanRight);
}

// The bytes of one UTF-8 sequence starting with this byte, and the UTF-16 units its character takes.
INDEX SequenceLength(UBYTE ub, INDEX &ctUnits) {
  // Only characters of four UTF-8 bytes need two UTF-16 units.
  ctUnits = 1;
  if (ub < 0xC0) return 1;
  if (ub < 0xE0) return 2;
  if (ub < 0xF0) return 3;
  ctUnits = 2;
  return 4;
}

} // namespace

ULONG sysGetModifierKeys() {
  const CWindowBackend &wb = sysGetWindowBackend();
  ULONG ul = 0;
  if (EitherDown(wb, 0x1D, 0x11D)) ul |= KEY_MOD_CTRL;
  if (EitherDown(wb, 0x38, 0x138)) ul |= KEY_MOD_ALT;
  if (EitherDown(wb, 0x2A, 0x36)) ul |= KEY_MOD_SHIFT;
  if (wb.IsKeyDown(0x39)) ul |= MOD_SPACE;
  if (wb.IsButtonDown(HMB_LEFT)) ul |= MOD_LEFT_BUTTON;
  if (wb.IsButtonDown(HMB_RIGHT)) ul |= MOD_RIGHT_BUTTON;
  if (wb.IsButtonDown(HMB_MIDDLE)) ul |= MOD_MIDDLE_BUTTON;
  return ul;
}

BOOL sysGetTypedCharacters(CStaticStackArray<UBYTE> &aubText) {
  if (sysGetModifierKeys() & (KEY_MOD_CTRL | KEY_MOD_ALT)) return FALSE;
  const CWindowLayer &wl = wndLayer();
  if (!wl.wl_bHasLastKey) return FALSE;
  const char *pch = wl.wl_msgLastKey.hm_achText;
  BOOL bAny = FALSE;
  INDEX ctUnits = 0;
  while (*pch != 0) {
    INDEX ctCharUnits = 0;
    const INDEX ctBytes = SequenceLength(UBYTE(*pch), ctCharUnits);
    // A character is taken whole or not at all: after 15 units, one that needs two is left out.
    if (ctUnits + ctCharUnits > MAX_TYPED_UNITS) break;
    // The check for zero keeps a cut-off sequence from running past the end of the text.
    for (INDEX i = 0; i < ctBytes && *pch != 0; i++)
      aubText.Push(UBYTE(*pch++));
    ctUnits += ctCharUnits;
    bAny = TRUE;
  }
  return bAny;
}
