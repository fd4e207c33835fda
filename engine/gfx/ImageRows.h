#pragma once
// Pixel rows and whole-image copies on plain memory. A 24-bit pixel is three bytes blue, green, red; a
// 32-bit pixel is a COLOR (bytes blue, green, red, alpha in memory). Images are rows after rows, top row
// first, without gaps.

#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

// Each 24-bit pixel becomes an opaque COLOR. Works from the last pixel back, so the destination may be the
// source buffer itself when it has room for the 32-bit result.
void texConvertRows24To32(const UBYTE *pubSource, COLOR *pcolDestination, INDEX ctPixels);
// Each COLOR becomes its blue, green and red bytes; alpha is dropped. Works from the first pixel on, so it
// may convert in place.
void texConvertRows32To24(const COLOR *pcolSource, UBYTE *pubDestination, INDEX ctPixels);

// Flip modes of texFlipImage.
enum : INDEX {
  TEX_FLIP_NONE = 0,
  TEX_FLIP_LEFTRIGHT = 1,
  TEX_FLIP_TOPBOTTOM = 2,
  TEX_FLIP_BOTH = 3, // turned by 180 degrees
};
// Copies a 32-bit image, mirrored by the mode. Pixels are exchanged in pairs, so the source and the
// destination may be the same buffer.
void texFlipImage(const COLOR *pcolSource, COLOR *pcolDestination, PIX pixWidth, PIX pixHeight, INDEX iMode);
