#pragma once
// Texture formats and flags, and the size arithmetic of texture content.
//
// The content of a texture is, for each face (one, or six for a cube map, in face order), its complete mip
// chain in the content format of its TexFormat: level 0, then each level with both sides halved (never below
// 1) down to 1 x 1, the next face directly behind. The 16-bit and 8-bit formats keep 32-bit content and are
// converted only when uploaded. A 32-bit pixel is a COLOR (bytes blue, green, red, alpha in memory).

#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

enum TexFormat : INDEX {
  TXF_RGB8 = 0,  // "opaque (32-bit)"
  TXF_RGBA8 = 1, // "translucent (32-bit)"
  TXF_RGB5 = 2,  // "opaque (16-bit)"
  TXF_RGB5A1 = 3,
  TXF_RGBA4 = 4, // "translucent (16-bit)"
  TXF_LA8 = 5,   // "grayscale translucent (16-bit)"
  TXF_L8 = 6,    // "grayscale opaque (8-bit)"
  TXF_RGBc = 7,  // "compressed opaque (4-bit)"
  TXF_RGBcA = 8, // "compressed translucent (8-bit)"
  TXF_RGBAc = 9, // "compressed alpha (8-bit)"
  TXF_NONE = 10,
  TXF_A8 = 11,   // "alpha only (8-bit)"
  TXF_YV12 = 12, // movie frames; no content of its own
};
inline constexpr INDEX TEX_TXF_MIN = 0;
inline constexpr INDEX TEX_TXF_MAX = 12;

// The TexFlags bit set of a texture.
enum TexFlags : ULONG {
  TXF_MIPMAPS = 0x1,   // "mipmaps": the API texture gets mip maps
  TXF_CUBEMAP = 0x2,   // six faces; height = width
  TXF_CONSTANT = 0x4,  // "constant": never reduced by the quality settings nor tinted
  TXF_RESIDENT = 0x8,  // "resident": keeps a 32-bit copy in system memory
  TXF_LIGHTMAP = 0x10, // uses the lightmap settings
  TXF_PACKED = 0x20,   // the content is packed (TextureContent.h)
  TXF_FASTDXTC = 0x40, // "fastDXTc": fast block compression asked for
  TXF_DONTPACK = 0x10000000,
  TXF_ACQUIRED = 0x20000000, // the API texture is borrowed
  TXF_MODIFIED = 0x40000000, // the resident copy is newer than the content
  TXF_RELEASE = 0x80000000,  // free the content after the next upload
};

// The format in which the content holds the pixels: GFX_RGB8, GFX_RGBA8 or one of the block-compressed
// formats; GFX_TEXFORMAT_NONE for TXF_NONE, TXF_YV12 and unknown values.
GfxColorFormat texGetContentFormat(TexFormat txf);
BOOL texFormatHasAlpha(TexFormat txf);
// TXF_RGBc, TXF_RGBcA and TXF_RGBAc.
BOOL texIsCompressedFormat(TexFormat txf);
// The API format of a stored format at a quality 0..3 (0 keeps the format, 1 prefers 16-bit, 2 prefers
// 32-bit, 3 prefers block compression); the quality is clamped. GFX_TEXFORMAT_NONE for TXF_YV12 and unknown
// formats.
GfxColorFormat texGetFormatForQuality(TexFormat txf, INDEX iQuality);
// The TexFormat of an API texture's format; TXF_NONE for formats without one.
TexFormat texGetFormatFromColorFormat(GfxColorFormat eFormat);

// Bytes of at most ctMaxLevels levels from the given size down (each side halved, never below 1, stopping
// after the 1 x 1 x 1 level). 0 for a maximum below 1, for width + height + depth below 1, and for a total
// beyond the 32-bit range.
SLONG texCalcImageSize(INDEX ctMaxLevels, PIX pixWidth, PIX pixHeight, PIX pixDepth, GfxColorFormat eFormat);
// Every level with mip maps, else level 0; six times that for a cube map. 0 beyond the 32-bit range.
SLONG texCalcTextureSize(PIX pixWidth, PIX pixHeight, PIX pixDepth, BOOL bMipMaps, BOOL bCubeMap,
                         GfxColorFormat eFormat);
// How many times the size must be halved until the area fits and no side is above the maximum side.
INDEX texCalcMipsToFit(SQUAD sqMaxArea, PIX pixMaxSide, PIX pixWidth, PIX pixHeight, PIX pixDepth);
