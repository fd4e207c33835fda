#pragma once
// What happens to a shaded colour before it is stored, shared by triangles and lines: the comparisons of the
// depth and alpha tests, blending by the source and destination factors, and the write through the colour
// mask. All integer, so that every build writes the same bytes.
//
// Blending works on bytes. A factor is a weight of 0..256 for each channel: a byte f weighs
// (f · 257 + 1) >> 8, which stretches 255 to 256 so that a full factor keeps a channel exactly; an inverse
// factor weighs 256 minus that. A channel becomes (source · source weight + stored · destination weight) >> 8,
// at most 255. With the source alpha and its inverse this is exactly colLerp(stored, source, alpha).

#include "engine/gfx/swr/GfxRenderState.h"

#include <algorithm>

// "value FUNCTION reference": the fragment's depth against the stored one, or the colour's alpha against the
// alpha-test reference.
template <class T> inline BOOL rasComparePasses(GfxComp eFunction, T tValue, T tReference) {
  switch (eFunction) {
  case GFX_NEVER:
    return FALSE;
  case GFX_LESS:
    return tValue < tReference;
  case GFX_LESS_EQUAL:
    return tValue <= tReference;
  case GFX_EQUAL:
    return tValue == tReference;
  case GFX_NOT_EQUAL:
    return tValue != tReference;
  case GFX_GREATER_EQUAL:
    return tValue >= tReference;
  case GFX_GREATER:
    return tValue > tReference;
  default:
    return TRUE;
  }
}

// A byte 0..255 as a blend weight 0..256.
inline ULONG rasBlendWeight(ULONG ulByte) {
  return (ulByte * 257 + 1) >> 8;
}

// The weight of a blend factor for one channel: the source's and the stored channel, and the source's alpha.
inline ULONG rasFactorWeight(GfxBlend eFactor, ULONG ulSource, ULONG ulStored, ULONG ulSourceAlpha) {
  switch (eFactor) {
  case GFX_ZERO:
    return 0;
  case GFX_SRC_COLOR:
    return rasBlendWeight(ulSource);
  case GFX_INV_SRC_COLOR:
    return 256 - rasBlendWeight(ulSource);
  case GFX_DST_COLOR:
    return rasBlendWeight(ulStored);
  case GFX_INV_DST_COLOR:
    return 256 - rasBlendWeight(ulStored);
  case GFX_SRC_ALPHA:
    return rasBlendWeight(ulSourceAlpha);
  case GFX_INV_SRC_ALPHA:
    return 256 - rasBlendWeight(ulSourceAlpha);
  default:
    return 256; // GFX_ONE
  }
}

// The source blended over the stored colour, channel by channel (alpha included).
inline COLOR rasBlend(COLOR colSource, COLOR colStored, GfxBlend eSource, GfxBlend eDestination) {
  const ULONG ulSourceAlpha = colSource >> 24;
  COLOR colResult = 0;
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    const ULONG ulS = (colSource >> iShift) & 0xFF, ulD = (colStored >> iShift) & 0xFF;
    const ULONG ulSum = ulS * rasFactorWeight(eSource, ulS, ulD, ulSourceAlpha) +
                        ulD * rasFactorWeight(eDestination, ulS, ulD, ulSourceAlpha);
    colResult |= std::min<ULONG>(ulSum >> 8, 255) << iShift;
  }
  return colResult;
}

// The colour that a pixel which passed its tests stores: blended when blending is on, then written only in
// the bits of the colour mask.
inline COLOR rasOutputColor(const CGfxRenderState &grs, COLOR colSource, COLOR colStored) {
  const COLOR colNew =
      grs.grs_bBlend ? rasBlend(colSource, colStored, grs.grs_eBlendSource, grs.grs_eBlendDestination)
                     : colSource;
  return (colNew & grs.grs_colWriteMask) | (colStored & ~grs.grs_colWriteMask);
}
