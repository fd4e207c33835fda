#pragma once
// Block-compressed images: the three formats of 4 x 4 pixel blocks (GFX_RGBc, GFX_RGBcA, GFX_RGBAc), stored
// row of blocks after row of blocks, each row left to right.
//
//   GFX_RGBc   8 bytes  a colour block
//   GFX_RGBcA 16 bytes  4-bit explicit alpha (four little-endian 16-bit rows), then a colour block
//   GFX_RGBAc 16 bytes  two alpha end points, sixteen 3-bit alpha indices, then a colour block
//
// A colour block is two little-endian RGB 5:6:5 end points and four bytes of 2-bit indices, one byte per row
// from the top, the leftmost pixel in the low bits. Decoding gives 32-bit COLORs; encoding is the graphics
// API's (the gfxCompressTexture entry).

#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

// Decodes a whole image of one of the three formats into width x height COLORs; any other format leaves the
// destination untouched. Only whole blocks are decoded ((width / 4) x (height / 4) of them), so pixels beyond
// the last whole block column or row keep what they held; an image narrower or lower than 4 pixels is decoded
// through a 4 x 4-sized temporary and its top-left pixels copied out.
void texDecodeBlockCompressed(const void *pvData, COLOR *pcolDestination, PIX pixWidth, PIX pixHeight,
                              GfxColorFormat eFormat);
// Compresses level 0 into the whole mip chain of the format through gfxEncodeTexture. Refuses (FALSE,
// destination untouched) an image narrower or lower than 4 pixels, and fails as gfxEncodeTexture does.
BOOL texCompressImage(const COLOR *pcolLevel0, void *pvDestination, PIX pixWidth, PIX pixHeight,
                      GfxColorFormat eFormat);
// Builds the image's mip chain in a buffer of its own and hands it to the API's gfxCompressTexture. FALSE,
// destination untouched, when the running API cannot compress (no GFX_TEXTURE_COMPRESSION) or the image
// has no size.
BOOL gfxEncodeTexture(const COLOR *pcolPixels, void *pvDestination, PIX pixWidth, PIX pixHeight,
                      GfxColorFormat eFormat);
