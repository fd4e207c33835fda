/*
 * Builds a small pattern pixel by pixel on the stack and gives it to a new static texture. Create
 * has to run before SetPixels, which takes the pixel count from the size set there.
 */
#include "engine/gfx/PlaceholderTexture.h"

#include "core/base/Memory.h"
#include "engine/gfx/Texture.h"

namespace {

constexpr PIX PLACEHOLDER_SIZE = 32;
constexpr PIX PLACEHOLDER_HALF = 16;

COLOR PlaceholderPixel(PIX pixRow, PIX pixColumn) {
  if (pixRow % PLACEHOLDER_HALF == 0 || pixColumn % PLACEHOLDER_HALF == 0) return 0xFF000000;
  // Row and column 16 have returned black by now, so the lower half is rows 17 to 31.
  const BOOL bBottom = pixRow > PLACEHOLDER_HALF;
  const BOOL bRight = pixColumn > PLACEHOLDER_HALF;
  if (!bBottom) return bRight ? 0xFF00FFFF : 0xFF00FF00;
  return bRight ? 0xFFFFFF00 : 0xFFFF00FF;
}

} // namespace

CTexture *texCreatePlaceholderTexture() {
  COLOR acolPixels[PLACEHOLDER_SIZE * PLACEHOLDER_SIZE];
  for (PIX pixRow = 0; pixRow < PLACEHOLDER_SIZE; pixRow++) {
    for (PIX pixColumn = 0; pixColumn < PLACEHOLDER_SIZE; pixColumn++) {
      acolPixels[pixRow * PLACEHOLDER_SIZE + pixColumn] = PlaceholderPixel(pixRow, pixColumn);
    }
  }
  CStaticTexture *ptx = memNew<CStaticTexture>();
  ptx->Create(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE, TXF_RGBA8, TXF_MIPMAPS);
  ptx->SetPixels(acolPixels);
  return ptx;
}
