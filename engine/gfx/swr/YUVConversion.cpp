/*
 * Turns a planar video frame into one of three layouts, chosen by the destination format. The
 * entry point checks the frame and the size, then hands over to one converter, which walks the
 * picture row by row. Source rows are found through the frame's pitches, while output is written
 * without gaps, so the destination must hold the whole result. Nothing is kept between calls.
 */
#include "engine/gfx/swr/YUVConversion.h"

#include <algorithm>
#include <cstring>

#include "core/base/CodeGuard.h"

namespace {

ULONG Clamp255(SLONG sl) {
  return ULONG(std::clamp<SLONG>(sl, 0, 255));
}

// Fixed-point arithmetic scaled by 256: the 128 in slC rounds the later shift by 8. With Y = 235
// and U = V = 128, slC is 65390 and each channel becomes 255.
COLOR PixelFromYUV(SLONG slY, SLONG slU, SLONG slV) {
  const SLONG slC = 298 * (slY - 16) + 128;
  const SLONG slD = slU - 128, slE = slV - 128;
  // Clamping comes before packing because a channel can leave the byte range: Y = 16, V = 0 gives
  // -204 for red, which unclamped would spill into the other channels.
  const ULONG ulR = Clamp255((slC + 409 * slE) >> 8);
  const ULONG ulG = Clamp255((slC - 100 * slD - 208 * slE) >> 8);
  const ULONG ulB = Clamp255((slC + 516 * slD) >> 8);
  return 0xFF000000 | (ulR << 16) | (ulG << 8) | ulB;
}

// Advances the caller's pointer, so consecutive calls append their planes.
void CopyPlane(UBYTE *&pubDestination, const UBYTE *pubSource, SLONG slPitch, PIX pixWidth, PIX pixHeight) {
  for (PIX y = 0; y < pixHeight; y++) {
    std::memcpy(pubDestination, pubSource + SQUAD(y) * slPitch, size_t(pixWidth));
    pubDestination += pixWidth;
  }
}

void CopyPlanar(const GfxYUVFrame &yf, UBYTE *pubDestination, PIX pixWidth, PIX pixHeight) {
  // Rounding up keeps the last odd column and row: a 5 x 3 picture has 3 x 2 chroma planes and
  // takes 15 + 6 + 6 = 27 bytes.
  const PIX pixChromaWidth = (pixWidth + 1) / 2, pixChromaHeight = (pixHeight + 1) / 2;
  CopyPlane(pubDestination, yf.yf_pubY, yf.yf_slPitchY, pixWidth, pixHeight);
  CopyPlane(pubDestination, yf.yf_pubU, yf.yf_slPitchChroma, pixChromaWidth, pixChromaHeight);
  CopyPlane(pubDestination, yf.yf_pubV, yf.yf_slPitchChroma, pixChromaWidth, pixChromaHeight);
}

// Each chroma pair serves two luma columns and, through r / 2, two luma rows.
void ConvertToPacked(const GfxYUVFrame &yf, UBYTE *pubDestination, PIX pixWidth, PIX pixHeight) {
  for (PIX y = 0; y < pixHeight; y++) {
    const UBYTE *pubY = yf.yf_pubY + SQUAD(y) * yf.yf_slPitchY;
    const UBYTE *pubU = yf.yf_pubU + SQUAD(y / 2) * yf.yf_slPitchChroma;
    const UBYTE *pubV = yf.yf_pubV + SQUAD(y / 2) * yf.yf_slPitchChroma;
    for (PIX x = 0; x < pixWidth; x += 2) {
      *pubDestination++ = pubY[x];
      *pubDestination++ = pubU[x / 2];
      // An odd width leaves half a pair: its pixel carries U only.
      if (x + 1 == pixWidth) break;
      *pubDestination++ = pubY[x + 1];
      *pubDestination++ = pubV[x / 2];
    }
  }
}

void ConvertToPixels(const GfxYUVFrame &yf, COLOR *pcolDestination, PIX pixWidth, PIX pixHeight) {
  for (PIX y = 0; y < pixHeight; y++) {
    const UBYTE *pubY = yf.yf_pubY + SQUAD(y) * yf.yf_slPitchY;
    const UBYTE *pubU = yf.yf_pubU + SQUAD(y / 2) * yf.yf_slPitchChroma;
    const UBYTE *pubV = yf.yf_pubV + SQUAD(y / 2) * yf.yf_slPitchChroma;
    for (PIX x = 0; x < pixWidth; x += 2) {
      const SLONG slU = pubU[x / 2], slV = pubV[x / 2];
      *pcolDestination++ = PixelFromYUV(pubY[x], slU, slV);
      // At an odd width the last pair has one pixel; writing a second would shift all later rows.
      if (x + 1 == pixWidth) break;
      *pcolDestination++ = PixelFromYUV(pubY[x + 1], slU, slV);
    }
  }
}

} // namespace

void sfwConvertYUVToRGB(const GfxYUVFrame *pFrame, void *pDestination, PIX pixWidth, PIX pixHeight,
                        GfxColorFormat eSourceFormat, GfxColorFormat eDestinationFormat) {
  if (pFrame == nullptr || pDestination == nullptr || eSourceFormat != GFX_YV12 ||
      pFrame->yf_pubY == nullptr || pFrame->yf_pubU == nullptr || pFrame->yf_pubV == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pixWidth <= 0 || pixHeight <= 0) return;
  UBYTE *pubDestination = static_cast<UBYTE *>(pDestination);
  if (eDestinationFormat == GFX_YV12) {
    CopyPlanar(*pFrame, pubDestination, pixWidth, pixHeight);
  } else if (eDestinationFormat == GFX_YUV) {
    ConvertToPacked(*pFrame, pubDestination, pixWidth, pixHeight);
  } else {
    // GFX_RGB8 also lands here and takes four bytes a pixel.
    ConvertToPixels(*pFrame, static_cast<COLOR *>(pDestination), pixWidth, pixHeight);
  }
}
