#include "engine/gfx/GammaRamp.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"

namespace {

constexpr FLOAT GAMMA_MAX_LEVEL = 65535.0f;

// The nearest integer, clamped to a ramp entry; NaN gives 0.
UWORD ToRampEntry(FLOAT f) {
  if (!(f > 0.0f)) return 0;
  if (f >= GAMMA_MAX_LEVEL) return UWORD(GAMMA_MAX_LEVEL);
  return UWORD(std::lrint(f));
}

// The settings by their bit patterns, so that any change of any of them changes the key.
ULONG GammaKey(FLOAT fGamma, FLOAT fBrightness, FLOAT fContrast, FLOAT fRedBias, FLOAT fGreenBias,
               FLOAT fBlueBias, INDEX iLevels) {
  auto bits = [](FLOAT f) { return std::bit_cast<ULONG>(f); };
  return (bits(fBlueBias) - bits(fGreenBias) + bits(fRedBias)) ^
         (bits(fContrast) - bits(fBrightness) + bits(fGamma)) ^ ULONG(iLevels);
}

// The swap builds the ramp through its frame hooks; this leaves the swap's other hooks as they are.
struct CGammaBuilderInstaller {
  CGammaBuilderInstaller() {
    GfxFrameHooks fh = gfxSetFrameHooks(GfxFrameHooks());
    fh.fh_pBuildGammaRamp = &gfxBuildGammaRamp;
    gfxSetFrameHooks(fh);
  }
} g_gbiInstaller;

} // namespace

void gfxBuildGammaRamp(FLOAT fGamma, FLOAT fBrightness, FLOAT fContrast, FLOAT fRedBias, FLOAT fGreenBias,
                       FLOAT fBlueBias, INDEX iLevels, UWORD *puwRamps) {
  // Callers other than the swap may pass any count; 0 would divide by zero.
  iLevels = std::clamp<INDEX>(iLevels, 2, GFX_GAMMA_LEVELS);
  const FLOAT fStep = 65536.0f / FLOAT(iLevels);
  const FLOAT fTop = GAMMA_MAX_LEVEL / fStep;
  const FLOAT fUnit = fStep / GAMMA_MAX_LEVEL;
  UWORD *puwRed = puwRamps;
  UWORD *puwGreen = puwRamps + GFX_GAMMA_LEVELS;
  UWORD *puwBlue = puwRamps + 2 * GFX_GAMMA_LEVELS;
  for (INDEX i = 0; i < GFX_GAMMA_LEVELS; i++) {
    FLOAT fX = FLOAT(i) * (1.0f / 255.0f);
    if (fGamma != 1.0f) fX = std::pow(fX, 1.0f / fGamma);
    // Halves go to the even neighbour (the default rounding mode).
    const FLOAT fY = std::nearbyint(((fX - 0.5f) * fContrast + 0.5f + fBrightness) * fTop);
    const FLOAT fV = fY * fUnit;
    puwRed[i] = ToRampEntry(fV * fRedBias * GAMMA_MAX_LEVEL);
    puwGreen[i] = ToRampEntry(fV * fGreenBias * GAMMA_MAX_LEVEL);
    puwBlue[i] = ToRampEntry(fV * fBlueBias * GAMMA_MAX_LEVEL);
  }
}

void gfxApplyGammaRamp(FLOAT fGamma, FLOAT fBrightness, FLOAT fContrast, FLOAT fRedBias, FLOAT fGreenBias,
                       FLOAT fBlueBias, INDEX iLevels) {
  if ((gfx_ulAPIFlags & GFX_GAMMA_RAMP) == 0) return;
  const INDEX iKey =
      INDEX(GammaKey(fGamma, fBrightness, fContrast, fRedBias, fGreenBias, fBlueBias, iLevels));
  if (iKey == gfx_scState.sc_iGammaKey) return;
  gfx_scState.sc_iGammaKey = iKey;
  UWORD auwRamps[3 * GFX_GAMMA_LEVELS];
  gfxBuildGammaRamp(fGamma, fBrightness, fContrast, fRedBias, fGreenBias, fBlueBias, iLevels, auwRamps);
  gfxSetGammaTable(auwRamps);
}
