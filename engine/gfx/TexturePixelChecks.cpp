/*
 * Scans arrays of 32-bit pixels for yes-or-no answers. The colour tests share EveryPixel, which
 * reduces each pixel to its smallest and largest channel and applies the caller's limit to them.
 * The alpha test compares the pixels with the first one instead. Both ways ask HasPixels before
 * touching the array.
 */
#include "engine/gfx/TexturePixelChecks.h"

#include "core/base/CodeGuard.h"

#include <algorithm>
#include <cstdlib>

namespace {

SLONG Alpha(COLOR col) {
  return SLONG(col >> 24);
}

// Red, green and blue, largest and smallest.
struct RGBRange {
  SLONG rr_slMin;
  SLONG rr_slMax;
};

RGBRange ColorRange(COLOR col) {
  const SLONG r = SLONG((col >> 16) & 0xFF);
  const SLONG g = SLONG((col >> 8) & 0xFF);
  const SLONG b = SLONG(col & 0xFF);
  return {std::min({r, g, b}), std::max({r, g, b})};
}

// A null array with pixels in it is the caller's fault; it is treated as empty.
BOOL HasPixels(const COLOR *pcolPixels, INDEX ctPixels) {
  if (ctPixels < 1) return FALSE;
  if (pcolPixels == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return TRUE;
}

template <class Test> BOOL EveryPixel(const COLOR *pcolPixels, INDEX ctPixels, Test test) {
  if (!HasPixels(pcolPixels, ctPixels)) return TRUE;
  return std::all_of(pcolPixels, pcolPixels + ctPixels, [&](COLOR col) { return test(ColorRange(col)); });
}

} // namespace

BOOL texUsesAlpha(const COLOR *pcolPixels, INDEX ctPixels) {
  if (!HasPixels(pcolPixels, ctPixels)) return FALSE;
  const SLONG slFirst = Alpha(pcolPixels[0]);
  // A uniform alpha of 128 already counts as used here.
  if (slFirst > 2 && slFirst < 254) return TRUE;
  // The first alpha is now 0..2 or 254..255. After a first value of 255, 254 passes as noise,
  // while 253 differs by 2 and gives TRUE.
  return std::any_of(pcolPixels, pcolPixels + ctPixels,
                     [slFirst](COLOR col) { return std::abs(Alpha(col) - slFirst) > 1; });
}

BOOL texIsGreyscale(const COLOR *pcolPixels, INDEX ctPixels) {
  // (100, 101, 102) has a spread of 2 and is still grey; (100, 100, 103) is not.
  return EveryPixel(pcolPixels, ctPixels, [](const RGBRange &rr) { return rr.rr_slMax - rr.rr_slMin <= 2; });
}

BOOL texIsAllBlack(const COLOR *pcolPixels, INDEX ctPixels) {
  return EveryPixel(pcolPixels, ctPixels, [](const RGBRange &rr) { return rr.rr_slMax <= 2; });
}

BOOL texIsAllWhite(const COLOR *pcolPixels, INDEX ctPixels) {
  return EveryPixel(pcolPixels, ctPixels, [](const RGBRange &rr) { return rr.rr_slMin >= 254; });
}
