/*
 * Keeps the current fog and fade factor, and turns the fog into API state or shader factors for
 * the layer about to be drawn. shaPrepareFog reads the blending from the graphics state, so that
 * must be set before the call. It lets the API do the fog where one colour suits the blending, and
 * otherwise returns factors for the layer's program.
 */
#include "engine/render/ShaderFog.h"

#include "core/base/Console.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxSettings.h"
#include "engine/gfx/GfxStateCache.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr FLOAT MIN_FOG_DEPTH = 0.01f;

struct CFog {
  BOOL fo_bActive = FALSE;
  COLOR fo_col = 0;
  FLOAT fo_fStart = 0.0f;
  FLOAT fo_fEnd = 0.0f;
};
CFog _foFog;
FLOAT _fFadeFactor = 1.0f;

// The colour the API fogs towards under a blending, so that fogged layers blend to what fog alone gives;
// FALSE where no colour does (the layer's fog must then be applied by its program).
BOOL FogColorForBlending(COLOR &col) {
  ULONG ulBlend = 0;
  gfxGetStatus(GFX_ALPHA_BLEND, &ulBlend);
  if (!ulBlend) {
    col = _foFog.fo_col;
    return TRUE;
  }
  ULONG aulPair[2] = {0, 0};
  gfxGetStatus(GFX_BLEND_FUNC, aulPair);
  const ULONG ulSource = aulPair[0], ulDestination = aulPair[1];
  struct Row {
    ULONG r_ulSource;
    ULONG r_ulDestination;
    COLOR r_col;
  };
  // Each colour leaves the destination as it is under its blending, so a fully fogged layer
  // vanishes: white when multiplying, black when adding, and about a half where source times
  // destination is counted twice.
  static const Row arRows[] = {
      {GFX_DST_COLOR, GFX_SRC_COLOR, 0x7F7F7F},
      {GFX_DST_COLOR, GFX_ZERO, 0xFFFFFF},
      {GFX_ZERO, GFX_SRC_COLOR, 0xFFFFFF},
      {GFX_ONE, GFX_ONE, 0},
      {GFX_SRC_ALPHA, GFX_ONE, 0},
      {GFX_ZERO, GFX_INV_SRC_COLOR, 0},
  };
  for (const Row &r : arRows) {
    if (r.r_ulSource == ulSource && r.r_ulDestination == ulDestination) {
      col = r.r_col;
      return TRUE;
    }
  }
  return FALSE;
}

} // namespace

void shaSetFog(COLOR col, FLOAT fStart, FLOAT fEnd) {
  // All zeros means "resume": the stored colour and range are kept and only the active flag is set
  // again.
  if (col == 0 && fStart == 0.0f && fEnd == 0.0f) {
    _foFog.fo_bActive = efx_bFog;
    return;
  }
  if (!std::isfinite(fStart) || !std::isfinite(fEnd)) {
    conPrintOnce(CMT_WARNING, "Fog from %1 to %2 ignored: its distances must be finite.\n", fStart, fEnd);
    return;
  }
  _foFog.fo_col = col;
  _foFog.fo_fStart = fStart;
  // An end before the start is moved just past it: 10 to 5 becomes 10 to 10.01.
  _foFog.fo_fEnd = std::max(fEnd, fStart + MIN_FOG_DEPTH);
  _foFog.fo_bActive = efx_bFog;
}

void shaDisableFog() {
  gfxDisableFog();
  _foFog.fo_bActive = FALSE;
}

BOOL shaIsFogActive() {
  return _foFog.fo_bActive;
}
COLOR shaGetFogColor() {
  return _foFog.fo_col;
}
FLOAT shaGetFogStart() {
  return _foFog.fo_fStart;
}
FLOAT shaGetFogEnd() {
  return _foFog.fo_fEnd;
}

void shaPrepareFog(FLOAT afFactors[4]) {
  afFactors[0] = 0.0f;
  afFactors[1] = 0.0f;
  afFactors[2] = 0.0f;
  afFactors[3] = 1.0f;
  if (!_foFog.fo_bActive) {
    gfxDisableFog();
    return;
  }
  gfxFogRange(_foFog.fo_fStart, _foFog.fo_fEnd);
  COLOR col = 0;
  if (FogColorForBlending(col)) {
    gfxEnableFog();
    gfxFogColor(col);
    afFactors[0] = 1.0f;
    return;
  }
  gfxDisableFog();
  const FLOAT fDepth = _foFog.fo_fEnd - _foFog.fo_fStart;
  // A distance d times the second factor plus the fourth gives (end - d) / depth. Fog from 10 to
  // 60 yields -0.02 and 1.2, so 1 at 10, 0.5 at 35 and 0 at 60.
  afFactors[1] = -1.0f / fDepth;
  afFactors[3] = _foFog.fo_fEnd / fDepth;
}

void shaSetFadeFactor(FLOAT fFactor) {
  // NaN is tested first because clamp would let it through.
  _fFadeFactor = std::isnan(fFactor) ? 1.0f : std::clamp(fFactor, 0.0f, 1.0f);
}

FLOAT shaGetFadeFactor() {
  return _fFadeFactor;
}
