#pragma once
// The colour helpers: small integer functions on COLOR words (0xAARRGGBB; in memory the bytes blue, green,
// red, alpha). "Channel-wise" means the same formula for alpha, red, green and blue separately. Hue,
// saturation and value are bytes; the hue circle is 256 steps long in six sectors (red at 0, green near 85,
// blue near 170). All are pure functions without tables, fit for per-pixel loops; the two that the
// rasteriser calls for every drawn pixel are inline.

#include "core/base/Types.h"

// a blended toward b channel-wise; the factor 0..255 is stretched so that 0 gives a and 255 gives b exactly.
inline COLOR colLerp(COLOR colA, COLOR colB, INDEX iFactor) {
  const SLONG slWeight = (iFactor * 257 + 1) >> 8;
  COLOR colResult = 0;
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    const SLONG slA = SLONG((colA >> iShift) & 0xFF);
    const SLONG slB = SLONG((colB >> iShift) & 0xFF);
    // The shift of a negative difference rounds down, which keeps the result inside a..b.
    const SLONG slChannel = slA + (((slB - slA) * slWeight) >> 8);
    colResult |= COLOR(slChannel & 0xFF) << iShift;
  }
  return colResult;
}

// Channel-wise product, a · b / 255 rounded down; white is neutral and 0 gives 0.
inline COLOR colMultiply(COLOR colA, COLOR colB) {
  COLOR colResult = 0;
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    const ULONG ulA = ((colA >> iShift) & 0xFF) * 257;
    const ULONG ulB = ((colB >> iShift) & 0xFF) * 257;
    colResult |= ((ulA * ulB) >> 24) << iShift;
  }
  return colResult;
}

// A colour of alpha 0 from hue (low 8 bits used), saturation 0..255 and value 0..255.
COLOR colHSVToRGB(INDEX iHue, INDEX iSaturation, INDEX iValue);
void colRGBToHSV(COLOR col, UBYTE &ubHue, UBYTE &ubSaturation, UBYTE &ubValue);
// The grey of the colour in red, green and blue; alpha kept.
COLOR colToGray(COLOR col);
// Channel-wise a · (b + 1) / 128, at most 255: b = 127 leaves a unchanged.
COLOR colModulate2x(COLOR colA, COLOR colB);
// Channel-wise sum, at most 255.
COLOR colAddSaturate(COLOR colA, COLOR colB);
// Saturation in 1/256 (0 grey, 256 unchanged, more exaggerates), then the hue turned by the shift (modulo
// 256); alpha kept.
COLOR colAdjustSaturationHue(COLOR col, INDEX iHueShift, INDEX iSaturation);
// The value multiplied by 1 + factor (clamped to 0..255); alpha kept.
COLOR colScaleValue(COLOR col, FLOAT fFactor);
