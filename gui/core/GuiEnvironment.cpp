#include "gui/core/GuiEnvironment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Ident.h"
#include "core/platform/Cursor.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "gui/core/CursorAugment.h"

namespace {

Vector2l &SavedMousePosition() {
  static Vector2l v{0, 0};
  return v;
}

const char *const WAIT_CURSOR = "Cursor.Wait";

} // namespace

void guiSetMousePosition(const Vector2l &vScreen) { sysSetCursorPos(vScreen); }

void guiHideMouse() {
  if (!sysIsCursorShown()) return;
  SavedMousePosition() = sysGetCursorPos();
  sysHideCursor();
}

void guiShowMouse() {
  if (sysIsCursorShown()) return;
  // Relative mouse drags move the hidden cursor about; it comes back where the user last saw it.
  sysSetCursorPos(SavedMousePosition());
  sysShowCursor();
}

Vector2l guiGetSavedMousePosition() { return SavedMousePosition(); }

void guiSetGuiRenderState() {
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA);
  gfxDisableBlend();
  gfxDisableAlphaTest();
  gfxDisableDepthWrite();
  gfxDisableDepthTest();
  gfxCullFace(GFX_BACK);
  gfxFrontFace(GFX_CCW);
}

CWaitCursorGuard::CWaitCursorGuard() : wcg_bActive(TRUE) {
  guiPushGlobalCursor(IDENT(WAIT_CURSOR));
}

CWaitCursorGuard::~CWaitCursorGuard() {
  // The pop updates the cursor: a regulator's cursor first, then the stack's new top, then the node's.
  if (wcg_bActive) guiPopGlobalCursor();
}

void CWaitCursorGuard::End() {
  if (!wcg_bActive) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiPopGlobalCursor();
  wcg_bActive = FALSE;
}

void CWaitCursorGuard::Begin() {
  if (wcg_bActive) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiPushGlobalCursor(IDENT(WAIT_CURSOR));
  wcg_bActive = TRUE;
}
