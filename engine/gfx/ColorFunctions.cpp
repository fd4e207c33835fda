/*
 * Converts and adjusts packed colours with integer arithmetic, one pixel at a time and without
 * shared state. Hue and brightness changes go through hue, saturation and value and back, while
 * saturation is changed directly as a distance from grey. The adjusting functions work on the
 * colour channels and put the original alpha back at the end, because the conversion from HSV
 * returns alpha 0.
 */
#include "engine/gfx/ColorFunctions.h"

#include <algorithm>

namespace {

constexpr COLOR ALPHA_MASK = 0xFF000000;

SLONG Red(COLOR col) {
  return SLONG((col >> 16) & 0xFF);
}
SLONG Green(COLOR col) {
  return SLONG((col >> 8) & 0xFF);
}
SLONG Blue(COLOR col) {
  return SLONG(col & 0xFF);
}
COLOR PackRGB(SLONG slRed, SLONG slGreen, SLONG slBlue) {
  return (COLOR(slRed & 0xFF) << 16) | (COLOR(slGreen & 0xFF) << 8) | COLOR(slBlue & 0xFF);
}
// The weights add up to 256, so a grey keeps its value: 255 in all three channels gives 255 * 256
// >> 8 = 255.
SLONG Gray(COLOR col) {
  return (72 * Red(col) + 152 * Green(col) + 32 * Blue(col)) >> 8;
}

} // namespace

COLOR colHSVToRGB(INDEX iHue, INDEX iSaturation, INDEX iValue) {
  const SLONG v = iValue;
  if (iSaturation <= 0) return PackRGB(v, v, v);
  const SLONG s = iSaturation;
  // Multiplying by 6 * 256 puts the sector, 0 to 5, in the upper 16 bits and the position within
  // it in the lower 16.
  const SLONG t = (iHue & 0xFF) * 1536;
  const SLONG slSector = t >> 16;
  const SQUAD f = t & 0xFFFF;
  // p is the lowest channel, q falls and r rises across the sector. Hue 64, saturation 128, value
  // 200 lands halfway through sector 1: p = 100, q = 150, so the result is red 150, green 200,
  // blue 100.
  const SLONG p = ((256 - s) * v) >> 8;
  const SLONG q = ((256 - SLONG((f * s) >> 16)) * v) >> 8;
  const SLONG r = ((256 - SLONG(((65536 - f) * s) >> 16)) * v) >> 8;
  switch (slSector) {
  case 0:
    return PackRGB(v, r, p);
  case 1:
    return PackRGB(q, v, p);
  case 2:
    return PackRGB(p, v, r);
  case 3:
    return PackRGB(p, q, v);
  case 4:
    return PackRGB(r, p, v);
  default:
    return PackRGB(v, p, q);
  }
}

void colRGBToHSV(COLOR col, UBYTE &ubHue, UBYTE &ubSaturation, UBYTE &ubValue) {
  const SLONG r = Red(col), g = Green(col), b = Blue(col);
  const SLONG slMax = std::max({r, g, b});
  const SLONG d = slMax - std::min({r, g, b});
  ubValue = UBYTE(slMax);
  if (d == 0) {
    ubHue = 0;
    ubSaturation = 0;
    return;
  }
  // The maximum cannot be 0 here, since the channels differ.
  ubSaturation = UBYTE(d * 255 / slMax);
  SLONG slHue;
  // Each channel's hue is centred on its third of the circle, 85 steps apart. Red is tested first,
  // so pure yellow takes this branch and gives 42. Red 255, green 0, blue 128 gives -21, which
  // wraps to 235.
  if (r == slMax) {
    slHue = (g - b) * 85 / (2 * d);
  } else if (g == slMax) {
    slHue = (b - r) * 85 / (2 * d) + 85;
  } else {
    slHue = (r - g) * 85 / (2 * d) + 170;
  }
  // A negative hue wraps around the circle.
  ubHue = UBYTE(slHue & 0xFF);
}

COLOR colToGray(COLOR col) {
  const SLONG y = Gray(col);
  return (col & ALPHA_MASK) | PackRGB(y, y, y);
}

COLOR colModulate2x(COLOR colA, COLOR colB) {
  COLOR colResult = 0;
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    const ULONG ulA = (colA >> iShift) & 0xFF;
    const ULONG ulB = (colB >> iShift) & 0xFF;
    colResult |= std::min<ULONG>(255, (ulA * (ulB + 1)) >> 7) << iShift;
  }
  return colResult;
}

COLOR colAddSaturate(COLOR colA, COLOR colB) {
  COLOR colResult = 0;
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    const ULONG ulSum = ((colA >> iShift) & 0xFF) + ((colB >> iShift) & 0xFF);
    colResult |= std::min<ULONG>(255, ulSum) << iShift;
  }
  return colResult;
}

COLOR colAdjustSaturationHue(COLOR col, INDEX iHueShift, INDEX iSaturation) {
  const INDEX iShift = iHueShift & 0xFF;
  COLOR colResult = col & ~ALPHA_MASK;
  if (iSaturation != 256) {
    const SLONG y = Gray(col);
    // Moves the channel away from or toward the grey: with grey 100 and saturation 512, a channel
    // of 150 becomes 200.
    const auto saturate = [&](SLONG slChannel) {
      return std::clamp(y + (((slChannel - y) * iSaturation) >> 8), 0, 255);
    };
    colResult = PackRGB(saturate(Red(col)), saturate(Green(col)), saturate(Blue(col)));
  }
  // A zero shift skips the HSV round trip, whose rounding could alter the colour.
  if (iShift != 0) {
    UBYTE ubHue, ubSaturation, ubValue;
    colRGBToHSV(colResult, ubHue, ubSaturation, ubValue);
    // The sum can pass 255; colHSVToRGB uses its low 8 bits, which turns it around the circle.
    colResult = colHSVToRGB(ubHue + iShift, ubSaturation, ubValue);
  }
  return (col & ALPHA_MASK) | colResult;
}

COLOR colScaleValue(COLOR col, FLOAT fFactor) {
  UBYTE ubHue, ubSaturation, ubValue;
  colRGBToHSV(col, ubHue, ubSaturation, ubValue);
  const DOUBLE dScaled = (DOUBLE(fFactor) + 1.0) * ubValue;
  // Clamped before the conversion, so a huge factor cannot overflow the integer.
  const INDEX iValue = INDEX(std::clamp(dScaled, 0.0, 255.0));
  return (col & ALPHA_MASK) | colHSVToRGB(ubHue, ubSaturation, iValue);
}
