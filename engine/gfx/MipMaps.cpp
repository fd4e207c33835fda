#include "engine/gfx/MipMaps.h"

#include <algorithm>

namespace {

constexpr COLOR EVEN_BYTES = 0x00FF00FF;

// (a + b + c + d + 2) / 4 in each byte: two channels at a time in 16-bit lanes, which hold up to 1022.
COLOR Average4(COLOR a, COLOR b, COLOR c, COLOR d) {
  const COLOR colLow =
      ((a & EVEN_BYTES) + (b & EVEN_BYTES) + (c & EVEN_BYTES) + (d & EVEN_BYTES) + 0x00020002) >> 2;
  const COLOR colHigh = (((a >> 8) & EVEN_BYTES) + ((b >> 8) & EVEN_BYTES) + ((c >> 8) & EVEN_BYTES) +
                         ((d >> 8) & EVEN_BYTES) + 0x00020002) >>
                        2;
  return (colLow & EVEN_BYTES) | ((colHigh & EVEN_BYTES) << 8);
}

// a / 2 + b / 2 in each byte, each half truncated (two 255s give 254), so no byte carries into the next.
COLOR Average2(COLOR a, COLOR b) {
  return ((a >> 1) & 0x7F7F7F7F) + ((b >> 1) & 0x7F7F7F7F);
}

} // namespace

void texMakeMipMap(const COLOR *pcolSource, COLOR *pcolDestination, PIX pixWidth, PIX pixHeight) {
  if (pixWidth >= 2 && pixHeight >= 2) {
    const PIX pixNewWidth = pixWidth / 2;
    const PIX pixNewHeight = pixHeight / 2;
    for (PIX y = 0; y < pixNewHeight; y++) {
      const COLOR *pcolTop = pcolSource + SQUAD(2 * y) * pixWidth;
      const COLOR *pcolBottom = pcolTop + pixWidth;
      COLOR *pcolOut = pcolDestination + SQUAD(y) * pixNewWidth;
      for (PIX x = 0; x < pixNewWidth; x++) {
        pcolOut[x] = Average4(pcolTop[2 * x], pcolTop[2 * x + 1], pcolBottom[2 * x], pcolBottom[2 * x + 1]);
      }
    }
    return;
  }
  // A single row or column: its pixels lie one after the other either way.
  const PIX ctNew = std::max(pixWidth, pixHeight) / 2;
  for (PIX i = 0; i < ctNew; i++) {
    pcolDestination[i] = Average2(pcolSource[2 * i], pcolSource[2 * i + 1]);
  }
}

void texMakeMipMaps(COLOR *pcolChain, PIX pixWidth, PIX pixHeight, BOOL bCubeMap) {
  if (pixWidth < 1 || pixHeight < 1) return;
  const INDEX ctFaces = bCubeMap ? 6 : 1;
  COLOR *pcolLevel = pcolChain;
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    PIX w = pixWidth;
    PIX h = pixHeight;
    while (w > 1 || h > 1) {
      COLOR *pcolNext = pcolLevel + SQUAD(w) * h;
      texMakeMipMap(pcolLevel, pcolNext, w, h);
      pcolLevel = pcolNext;
      w = std::max(w / 2, 1);
      h = std::max(h / 2, 1);
    }
    // The next face's level 0 follows the 1 x 1 level.
    pcolLevel++;
  }
}

SQUAD texCountChainPixels(PIX pixWidth, PIX pixHeight) {
  if (pixWidth < 1 || pixHeight < 1) return 0;
  SQUAD ctPixels = 0;
  PIX w = pixWidth;
  PIX h = pixHeight;
  for (;;) {
    ctPixels += SQUAD(w) * h;
    if (w == 1 && h == 1) return ctPixels;
    w = std::max(w / 2, 1);
    h = std::max(h / 2, 1);
  }
}
