#pragma once
// Conversion of planar YV12 video frames into packed YUV or 32-bit pixels for the software renderer's
// textures.

#include "engine/gfx/GfxFunctionTable.h"

// A planar frame: chroma at half resolution in both directions (row r of the picture uses chroma row r / 2).
struct GfxYUVFrame {
  const UBYTE *yf_pubY = nullptr;
  const UBYTE *yf_pubU = nullptr;
  const UBYTE *yf_pubV = nullptr;
  SLONG yf_slPitchY = 0;      // bytes from one luma row to the next
  SLONG yf_slPitchChroma = 0; // bytes from one chroma row to the next
};

// Converts a width x height frame given in eSourceFormat (GFX_YV12) into the destination:
// - GFX_YV12: the planes copied one after the other, Y (width x height), then U and V (each half the width
//   and half the height, rounded up), without padding;
// - GFX_YUV: two bytes a pixel, Y0, U, Y1, V for each pixel pair;
// - any other format: 32-bit pixels, alpha 255, with c = 298 (Y - 16) + 128, R = (c + 409 (V - 128)) >> 8,
//   G = (c - 100 (U - 128) - 208 (V - 128)) >> 8, B = (c + 516 (U - 128)) >> 8, each clamped to 0..255.
void sfwConvertYUVToRGB(const GfxYUVFrame *pFrame, void *pDestination, PIX pixWidth, PIX pixHeight,
                        GfxColorFormat eSourceFormat, GfxColorFormat eDestinationFormat);
