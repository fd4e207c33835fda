/*
 * Translates a stored TexFormat into the formats used for its content and for the API, and does
 * the size arithmetic for mip chains. The functions keep no state and report trouble through the
 * result: GFX_TEXFORMAT_NONE or TXF_NONE for a format without a match, 0 for a size that is empty
 * or too large. texCalcTextureSize relies on texCalcImageSize for one face and passes its 0 on.
 */
#include "engine/gfx/TextureFormat.h"

#include "engine/gfx/GfxTables.h"

#include <algorithm>

namespace {

// The TexFormat value is the column index, so the enum's numbers and the table's columns must
// change together.
constexpr INDEX CT_TABLE_FORMATS = 12; // TexFormat 0..11; TXF_YV12 has no column

// The API format by quality (rows) and stored format (columns).
constexpr GfxColorFormat FORMAT_BY_QUALITY[4][CT_TABLE_FORMATS] = {
    {GFX_RGB8, GFX_RGBA8, GFX_RGB5, GFX_RGB5A1, GFX_RGBA4, GFX_LA8, GFX_L8, GFX_RGBc, GFX_RGBcA, GFX_RGBAc,
     GFX_YUV, GFX_A8},
    {GFX_RGB5, GFX_RGBA4, GFX_RGB5, GFX_RGB5A1, GFX_RGBA4, GFX_LA8, GFX_L8, GFX_RGB5, GFX_RGBA4, GFX_RGBA4,
     GFX_YUV, GFX_A8},
    {GFX_RGB8, GFX_RGBA8, GFX_RGB8, GFX_RGBA8, GFX_RGBA8, GFX_LA8, GFX_L8, GFX_RGB8, GFX_RGBA8, GFX_RGBA8,
     GFX_YUV, GFX_A8},
    {GFX_RGBc, GFX_RGBAc, GFX_RGBc, GFX_RGBcA, GFX_RGBAc, GFX_RGBAc, GFX_RGBc, GFX_RGBc, GFX_RGBcA, GFX_RGBAc,
     GFX_YUV, GFX_RGBAc},
};

// Held in 64 bits so that sums and products are compared with the SLONG limit before they are
// narrowed.
constexpr SQUAD MAX_BYTES = 0x7FFFFFFF;

} // namespace

GfxColorFormat texGetContentFormat(TexFormat txf) {
  switch (txf) {
  case TXF_RGB8:
  case TXF_RGB5:
  case TXF_L8:
    return GFX_RGB8;
  case TXF_RGBA8:
  case TXF_RGB5A1:
  case TXF_RGBA4:
  case TXF_LA8:
  case TXF_A8:
    return GFX_RGBA8;
  case TXF_RGBc:
    return GFX_RGBc;
  case TXF_RGBcA:
    return GFX_RGBcA;
  case TXF_RGBAc:
    return GFX_RGBAc;
  default:
    return GFX_TEXFORMAT_NONE;
  }
}

BOOL texFormatHasAlpha(TexFormat txf) {
  switch (txf) {
  case TXF_RGBA8:
  case TXF_RGB5A1:
  case TXF_RGBA4:
  case TXF_LA8:
  case TXF_A8:
  case TXF_RGBcA:
  case TXF_RGBAc:
    return TRUE;
  default:
    return FALSE;
  }
}

BOOL texIsCompressedFormat(TexFormat txf) {
  return txf == TXF_RGBc || txf == TXF_RGBcA || txf == TXF_RGBAc;
}

GfxColorFormat texGetFormatForQuality(TexFormat txf, INDEX iQuality) {
  // Must come before the lookup, since txf indexes the table directly; TXF_YV12 (12) is turned
  // away here.
  if (txf < 0 || txf >= CT_TABLE_FORMATS) return GFX_TEXFORMAT_NONE;
  return FORMAT_BY_QUALITY[std::clamp(iQuality, 0, 3)][txf];
}

TexFormat texGetFormatFromColorFormat(GfxColorFormat eFormat) {
  switch (eFormat) {
  case GFX_RGB8:
    return TXF_RGB8;
  case GFX_RGBA8:
    return TXF_RGBA8;
  case GFX_RGB5:
    return TXF_RGB5;
  case GFX_RGB5A1:
    return TXF_RGB5A1;
  case GFX_RGBA4:
    return TXF_RGBA4;
  case GFX_LA8:
    return TXF_LA8;
  case GFX_L8:
    return TXF_L8;
  case GFX_A8:
    return TXF_A8;
  case GFX_RGBc:
    return TXF_RGBc;
  case GFX_RGBcA:
    return TXF_RGBcA;
  case GFX_RGBAc:
    return TXF_RGBAc;
  default: // GFX_RGBA16F and GFX_YUV among them
    return TXF_NONE;
  }
}

SLONG texCalcImageSize(INDEX ctMaxLevels, PIX pixWidth, PIX pixHeight, PIX pixDepth, GfxColorFormat eFormat) {
  // Only the sum is tested, so 0 x 0 x 1 still counts as a size.
  if (ctMaxLevels < 1 || SQUAD(pixWidth) + pixHeight + pixDepth < 1) return 0;
  if (SQUAD(std::max(pixWidth, 1)) * std::max(pixHeight, 1) * std::max(pixDepth, 1) > MAX_BYTES) return 0;
  SQUAD sqBytes = 0;
  PIX w = pixWidth, h = pixHeight, d = pixDepth;
  for (INDEX iLevel = 0; iLevel < ctMaxLevels; iLevel++) {
    sqBytes += gfxGetTextureFormatSize(w, h, d, eFormat);
    if (sqBytes > MAX_BYTES) return 0;
    // Tested after the level is added, so 1 x 1 x 1 is counted once. With ctMaxLevels 16, a 4 x 2
    // x 1 image ends after three levels: 4 x 2, 2 x 1 and 1 x 1.
    if (w <= 1 && h <= 1 && d <= 1) break;
    w = std::max(w / 2, 1);
    h = std::max(h / 2, 1);
    d = std::max(d / 2, 1);
  }
  return SLONG(sqBytes);
}

SLONG texCalcTextureSize(PIX pixWidth, PIX pixHeight, PIX pixDepth, BOOL bMipMaps, BOOL bCubeMap,
                         GfxColorFormat eFormat) {
  const SQUAD sqFace = texCalcImageSize(bMipMaps ? 16 : 1, pixWidth, pixHeight, pixDepth, eFormat);
  // A single face fits in 32 bits but six may not, hence the 64-bit product.
  const SQUAD sqBytes = bCubeMap ? sqFace * 6 : sqFace;
  return sqBytes > MAX_BYTES ? 0 : SLONG(sqBytes);
}

// Depth counts towards the side limit but not the area. For 1024 x 512 with an area limit of
// 65536, the areas run 524288, 131072, 32768, so the result is 2.
INDEX texCalcMipsToFit(SQUAD sqMaxArea, PIX pixMaxSide, PIX pixWidth, PIX pixHeight, PIX pixDepth) {
  INDEX ctHalvings = 0;
  PIX w = pixWidth, h = pixHeight, d = pixDepth;
  while (SQUAD(w) * h > sqMaxArea || std::max({w, h, d}) > pixMaxSide) {
    // A limit that even 1 x 1 x 1 misses cannot be met; stop there instead of halving forever.
    if (w <= 1 && h <= 1 && d <= 1) break;
    w = std::max(w / 2, 1);
    h = std::max(h / 2, 1);
    d = std::max(d / 2, 1);
    ctHalvings++;
  }
  return ctHalvings;
}
