#pragma once
// The front end's colour functions that the rasteriser and its pixel functions use, working channel by
// channel on all four channels of a COLOR (alpha included). Inline: they run once or more for every drawn
// pixel.

#include "core/base/Types.h"

// a + (b − a) · factor / 256 with the factor 0-255 stretched so that 0 gives a and 255 gives b exactly.
inline COLOR colLerp(COLOR colA, COLOR colB, SLONG slFactor) {
  const SLONG slWeight = (slFactor * 257 + 1) >> 8;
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

// a · b / 255 rounded down; white is neutral.
inline COLOR colMultiply(COLOR colA, COLOR colB) {
  COLOR colResult = 0;
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    const ULONG ulA = ((colA >> iShift) & 0xFF) * 257;
    const ULONG ulB = ((colB >> iShift) & 0xFF) * 257;
    colResult |= ((ulA * ulB) >> 24) << iShift;
  }
  return colResult;
}
