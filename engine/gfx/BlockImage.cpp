#include "engine/gfx/BlockImage.h"

#include "core/base/Memory.h"
#include "engine/gfx/MipMaps.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr INDEX BLOCK_SIDE = 4;
constexpr INDEX BLOCK_TEXELS = 16;

// The three-colour palette's fourth entry is yellow with alpha 0, not transparent black: content decoded for
// read-back must come out as it always has.
constexpr COLOR THREE_COLOR_FILL = 0x00FFFF00;

UWORD ReadWord(const UBYTE *pub) {
  return UWORD(pub[0] | (pub[1] << 8));
}

// 5:6:5 to 8 bits a channel, the top bits repeated into the low ones; alpha 255.
void Expand565(UWORD uw, SLONG aslRGB[3]) {
  const SLONG r = (uw >> 11) & 0x1F;
  const SLONG g = (uw >> 5) & 0x3F;
  const SLONG b = uw & 0x1F;
  aslRGB[0] = (r << 3) | (r >> 2);
  aslRGB[1] = (g << 2) | (g >> 4);
  aslRGB[2] = (b << 3) | (b >> 2);
}

COLOR Opaque(const SLONG aslRGB[3]) {
  return 0xFF000000 | (COLOR(aslRGB[0]) << 16) | (COLOR(aslRGB[1]) << 8) | COLOR(aslRGB[2]);
}

// The sixteen texels of a colour block, in row order.
void DecodeColorBlock(const UBYTE *pub, COLOR acolTexels[BLOCK_TEXELS]) {
  const UWORD uw0 = ReadWord(pub);
  const UWORD uw1 = ReadWord(pub + 2);
  SLONG asl0[3], asl1[3], asl2[3], asl3[3];
  Expand565(uw0, asl0);
  Expand565(uw1, asl1);
  COLOR acolPalette[4];
  acolPalette[0] = Opaque(asl0);
  acolPalette[1] = Opaque(asl1);
  if (uw0 > uw1) {
    // Thirds through · 85 >> 8, which rounds a little below the exact third (white and black give 169, 84).
    for (INDEX i = 0; i < 3; i++) {
      asl2[i] = ((2 * asl0[i] + asl1[i]) * 85) >> 8;
      asl3[i] = ((asl0[i] + 2 * asl1[i]) * 85) >> 8;
    }
    acolPalette[2] = Opaque(asl2);
    acolPalette[3] = Opaque(asl3);
  } else {
    for (INDEX i = 0; i < 3; i++)
      asl2[i] = (asl0[i] + asl1[i]) >> 1;
    acolPalette[2] = Opaque(asl2);
    acolPalette[3] = THREE_COLOR_FILL;
  }
  for (INDEX iRow = 0; iRow < BLOCK_SIDE; iRow++) {
    const UBYTE ubIndices = pub[4 + iRow];
    for (INDEX iCol = 0; iCol < BLOCK_SIDE; iCol++) {
      acolTexels[iRow * BLOCK_SIDE + iCol] = acolPalette[(ubIndices >> (2 * iCol)) & 3];
    }
  }
}

void SetAlpha(COLOR &col, ULONG ulAlpha) {
  col = (col & 0x00FFFFFF) | (ulAlpha << 24);
}

// Four little-endian rows of four 4-bit alphas, the leftmost pixel in the low bits.
void DecodeExplicitAlpha(const UBYTE *pub, COLOR acolTexels[BLOCK_TEXELS]) {
  for (INDEX iRow = 0; iRow < BLOCK_SIDE; iRow++) {
    const UWORD uwRow = ReadWord(pub + 2 * iRow);
    for (INDEX iCol = 0; iCol < BLOCK_SIDE; iCol++) {
      const ULONG n = (uwRow >> (4 * iCol)) & 0xF;
      SetAlpha(acolTexels[iRow * BLOCK_SIDE + iCol], (n << 4) | n);
    }
  }
}

// Two end points and an eight-entry table, indexed by 3 bits a pixel.
void DecodeInterpolatedAlpha(const UBYTE *pub, COLOR acolTexels[BLOCK_TEXELS]) {
  const ULONG a0 = pub[0];
  const ULONG a1 = pub[1];
  ULONG aulTable[8] = {a0, a1};
  if (a0 > a1) {
    for (ULONG i = 1; i <= 6; i++)
      aulTable[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (ULONG i = 1; i <= 4; i++)
      aulTable[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
    aulTable[6] = 0;
    aulTable[7] = 255;
  }
  for (INDEX iHalf = 0; iHalf < 2; iHalf++) {
    const UBYTE *pubBits = pub + 2 + 3 * iHalf;
    const ULONG ulBits = ULONG(pubBits[0]) | (ULONG(pubBits[1]) << 8) | (ULONG(pubBits[2]) << 16);
    for (INDEX i = 0; i < 8; i++) {
      SetAlpha(acolTexels[iHalf * 8 + i], aulTable[(ulBits >> (3 * i)) & 7]);
    }
  }
}

INDEX BlockBytes(GfxColorFormat eFormat) {
  return eFormat == GFX_RGBc ? 8 : 16;
}

void DecodeBlock(const UBYTE *pub, GfxColorFormat eFormat, COLOR acolTexels[BLOCK_TEXELS]) {
  if (eFormat == GFX_RGBc) {
    DecodeColorBlock(pub, acolTexels);
    return;
  }
  DecodeColorBlock(pub + 8, acolTexels);
  if (eFormat == GFX_RGBcA) {
    DecodeExplicitAlpha(pub, acolTexels);
  } else {
    DecodeInterpolatedAlpha(pub, acolTexels);
  }
}

// The whole blocks of an image at least 4 x 4 pixels large.
void DecodeBlocks(const UBYTE *pubData, COLOR *pcolDestination, PIX pixWidth, PIX pixHeight,
                  GfxColorFormat eFormat) {
  const PIX ctBlocksX = pixWidth / BLOCK_SIDE;
  const PIX ctBlocksY = pixHeight / BLOCK_SIDE;
  const INDEX ctBlockBytes = BlockBytes(eFormat);
  COLOR acolTexels[BLOCK_TEXELS];
  for (PIX iBlockY = 0; iBlockY < ctBlocksY; iBlockY++) {
    for (PIX iBlockX = 0; iBlockX < ctBlocksX; iBlockX++) {
      DecodeBlock(pubData + (SQUAD(iBlockY) * ctBlocksX + iBlockX) * ctBlockBytes, eFormat, acolTexels);
      for (INDEX iRow = 0; iRow < BLOCK_SIDE; iRow++) {
        COLOR *pcolRow =
            pcolDestination + (SQUAD(iBlockY) * BLOCK_SIDE + iRow) * pixWidth + iBlockX * BLOCK_SIDE;
        std::memcpy(pcolRow, acolTexels + iRow * BLOCK_SIDE, BLOCK_SIDE * sizeof(COLOR));
      }
    }
  }
}

} // namespace

void texDecodeBlockCompressed(const void *pvData, COLOR *pcolDestination, PIX pixWidth, PIX pixHeight,
                              GfxColorFormat eFormat) {
  if (eFormat != GFX_RGBc && eFormat != GFX_RGBcA && eFormat != GFX_RGBAc) return;
  if (pixWidth < 1 || pixHeight < 1) return;
  const UBYTE *pubData = static_cast<const UBYTE *>(pvData);
  if (pixWidth >= BLOCK_SIDE && pixHeight >= BLOCK_SIDE) {
    DecodeBlocks(pubData, pcolDestination, pixWidth, pixHeight, eFormat);
    return;
  }
  // Too small for a whole block: decode the blocks into a temporary that holds them, then copy the corner.
  const PIX pixTempWidth = std::max<PIX>(pixWidth, BLOCK_SIDE);
  const PIX pixTempHeight = std::max<PIX>(pixHeight, BLOCK_SIDE);
  const size_t ctTempPixels = size_t(pixTempWidth) * size_t(pixTempHeight);
  COLOR *pcolTemp = static_cast<COLOR *>(memAllocateRaw(ctTempPixels * sizeof(COLOR)));
  std::memset(pcolTemp, 0, ctTempPixels * sizeof(COLOR));
  DecodeBlocks(pubData, pcolTemp, pixTempWidth, pixTempHeight, eFormat);
  for (PIX y = 0; y < pixHeight; y++) {
    std::memcpy(pcolDestination + SQUAD(y) * pixWidth, pcolTemp + SQUAD(y) * pixTempWidth,
                size_t(pixWidth) * sizeof(COLOR));
  }
  memHeapFree(pcolTemp);
}

BOOL texCompressImage(const COLOR *pcolLevel0, void *pvDestination, PIX pixWidth, PIX pixHeight,
                      GfxColorFormat eFormat) {
  if (pixWidth < BLOCK_SIDE || pixHeight < BLOCK_SIDE) return FALSE;
  return gfxEncodeTexture(pcolLevel0, pvDestination, pixWidth, pixHeight, eFormat);
}

BOOL gfxEncodeTexture(const COLOR *pcolPixels, void *pvDestination, PIX pixWidth, PIX pixHeight,
                      GfxColorFormat eFormat) {
  if (pixWidth < 1 || pixHeight < 1) return FALSE;
  // An API without block compression leaves the destination as it was: nothing may pass for compressed.
  if (!(gfx_ulAPIFlags & GFX_TEXTURE_COMPRESSION)) return FALSE;
  const size_t ctChain = size_t(texCountChainPixels(pixWidth, pixHeight));
  COLOR *pcolChain = static_cast<COLOR *>(memAllocateRaw(ctChain * sizeof(COLOR)));
  std::memcpy(pcolChain, pcolPixels, size_t(pixWidth) * size_t(pixHeight) * sizeof(COLOR));
  texMakeMipMaps(pcolChain, pixWidth, pixHeight, FALSE);
  gfxCompressTexture(pcolChain, pvDestination, pixWidth, pixHeight, 1, eFormat);
  memHeapFree(pcolChain);
  return TRUE;
}
