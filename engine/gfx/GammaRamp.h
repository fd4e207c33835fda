#pragma once
// The display's gamma ramp: 3 x 256 levels (red, then green, then blue) built from the gamma, brightness,
// contrast, colour-bias and level-count settings (the gfx_ variables beside gfxSwapBuffers), handed to the
// API only when the settings change and only when the API reports gamma support (GFX_GAMMA_RAMP). The front
// end installs gfxBuildGammaRamp as the swap's ramp builder before the entry point.

#include "core/base/Types.h"

inline constexpr INDEX GFX_GAMMA_LEVELS = 256;

// Fills 3 x 256 UWORDs. The level count is held to 2..256: with fewer levels neighbouring entries share a
// value.
void gfxBuildGammaRamp(FLOAT fGamma, FLOAT fBrightness, FLOAT fContrast, FLOAT fRedBias, FLOAT fGreenBias,
                       FLOAT fBlueBias, INDEX iLevels, UWORD *puwRamps);
// Builds the ramp and passes it to gfxSetGammaTable when the settings differ from those it was last built
// from (the key is forgotten whenever the graphics state is reset); nothing without gamma support.
void gfxApplyGammaRamp(FLOAT fGamma, FLOAT fBrightness, FLOAT fContrast, FLOAT fRedBias, FLOAT fGreenBias,
                       FLOAT fBlueBias, INDEX iLevels);
