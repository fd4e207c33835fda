/*
 * Forwards canvas and draw-port calls to one shared table of function pointers, all null at first.
 * The two queries reset their output record before any check, so an early FALSE leaves defaults in
 * it; activation without a hook does nothing.
 */
#include "engine/gfx/GfxTargetHooks.h"

#include "core/base/CodeGuard.h"

namespace {

// Built on first use, so it is ready even for a call from another static object's constructor.
GfxTargetHooks &Hooks() {
  static GfxTargetHooks th;
  return th;
}

} // namespace

GfxTargetHooks gfxSetTargetHooks(const GfxTargetHooks &th) {
  const GfxTargetHooks thOld = Hooks();
  Hooks() = th;
  return thOld;
}

BOOL gfxGetCanvasInfo(const CCanvas *pCanvas, GfxCanvasInfo &ci) {
  ci = GfxCanvasInfo();
  if (pCanvas == nullptr) return FALSE;
  // A canvas exists, so the canvas code runs: its hooks missing is a start-up fault.
  if (Hooks().th_pGetCanvasInfo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return Hooks().th_pGetCanvasInfo(pCanvas, ci);
}

BOOL gfxGetDrawPortInfo(const CDrawPort *pdp, GfxDrawPortInfo &dpi) {
  dpi = GfxDrawPortInfo();
  if (pdp == nullptr) return FALSE;
  if (Hooks().th_pGetDrawPortInfo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return Hooks().th_pGetDrawPortInfo(pdp, dpi);
}

void gfxActivateCanvas(CCanvas *pCanvas) {
  if (pCanvas == nullptr || Hooks().th_pActivateCanvas == nullptr) return;
  Hooks().th_pActivateCanvas(pCanvas);
}
