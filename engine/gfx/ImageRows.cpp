#include "engine/gfx/ImageRows.h"

#include <cstring>

namespace {

// The position that pixel i (in row order) takes in the flipped image.
SQUAD MirroredIndex(SQUAD i, PIX pixWidth, PIX pixHeight, INDEX iMode) {
  const SQUAD x = i % pixWidth;
  const SQUAD y = i / pixWidth;
  const SQUAD xNew = (iMode & TEX_FLIP_LEFTRIGHT) ? pixWidth - 1 - x : x;
  const SQUAD yNew = (iMode & TEX_FLIP_TOPBOTTOM) ? pixHeight - 1 - y : y;
  return yNew * pixWidth + xNew;
}

} // namespace

void texConvertRows24To32(const UBYTE *pubSource, COLOR *pcolDestination, INDEX ctPixels) {
  // Backwards: pixel i's source bytes end at 3i + 3, at or before its destination at 4i, so nothing that is
  // still to be read gets overwritten when both are the same buffer.
  for (INDEX i = ctPixels - 1; i >= 0; i--) {
    const UBYTE *pub = pubSource + SQUAD(i) * 3;
    const COLOR col = 0xFF000000 | (COLOR(pub[2]) << 16) | (COLOR(pub[1]) << 8) | COLOR(pub[0]);
    std::memcpy(pcolDestination + i, &col, sizeof(col));
  }
}

void texConvertRows32To24(const COLOR *pcolSource, UBYTE *pubDestination, INDEX ctPixels) {
  for (INDEX i = 0; i < ctPixels; i++) {
    COLOR col;
    std::memcpy(&col, pcolSource + i, sizeof(col));
    UBYTE *pub = pubDestination + SQUAD(i) * 3;
    pub[0] = UBYTE(col);
    pub[1] = UBYTE(col >> 8);
    pub[2] = UBYTE(col >> 16);
  }
}

void texFlipImage(const COLOR *pcolSource, COLOR *pcolDestination, PIX pixWidth, PIX pixHeight, INDEX iMode) {
  if (pixWidth < 1 || pixHeight < 1) return;
  const SQUAD ctPixels = SQUAD(pixWidth) * pixHeight;
  iMode &= TEX_FLIP_BOTH;
  if (iMode == TEX_FLIP_NONE) {
    if (pcolSource != pcolDestination)
      std::memmove(pcolDestination, pcolSource, size_t(ctPixels) * sizeof(COLOR));
    return;
  }
  // Each pair is visited once, from its first pixel; a pixel on the mirror axis is its own pair.
  for (SQUAD i = 0; i < ctPixels; i++) {
    const SQUAD j = MirroredIndex(i, pixWidth, pixHeight, iMode);
    if (j < i) continue;
    const COLOR colFirst = pcolSource[i];
    const COLOR colSecond = pcolSource[j];
    pcolDestination[i] = colSecond;
    pcolDestination[j] = colFirst;
  }
}
