#pragma once
// What the rasteriser's own files share: the per-draw set-up, projection to the viewport, the line drawer and
// the number conversions that must stay safe for any float (NaN and infinities included).

#include "engine/gfx/swr/Rasteriser.h"

#include <bit>
#include <cmath>
#include <cstring>

// The set-up shared by line and triangle draws. FALSE when the draw has nothing to do (no position array, an
// empty viewport or no buffer).
BOOL rasBeginDraw();

// A clip-space point projected to the viewport: screen x, screen y (rows grow downwards), depth and 1/w.
inline Vector4f rasProjectPoint(const Vector4f &vClip) {
  const CRasterState &rs = ras_rsState;
  const FLOAT fS = 0.5f / vClip.w;
  return {(vClip.x * fS + 0.5f) * FLOAT(rs.rs_slViewWidth),
          (1.0f - (vClip.y * fS + 0.5f)) * FLOAT(rs.rs_slViewHeight),
          (vClip.z * fS + 0.5f) * rs.rs_fDepthScale + rs.rs_fDepthOffset, 2.0f * fS};
}

// Element iVertex of a position array as (x, y, z, 1): two floats and z = 0 for GFX_FLOAT2, else three. Read
// byte-wise, so that any stride is safe.
inline Vector4f rasReadPosition(const CRasterArray &ra, INDEX iVertex) {
  const UBYTE *pub = static_cast<const UBYTE *>(ra.ra_pData) + ptrdiff_t(iVertex) * ra.ra_slStride;
  FLOAT af[3] = {0.0f, 0.0f, 0.0f};
  std::memcpy(af, pub, (ra.ra_eType == GFX_FLOAT2 ? 2 : 3) * sizeof(FLOAT));
  return {af[0], af[1], af[2], 1.0f};
}

// One line between clip-space end points with colours (r, g, b, a), clipped, projected and written directly.
void rasDrawLine(const Vector4f &vP0, const Vector4f &vP1, const Vector4f &vC0, const Vector4f &vC1);

// The bits of a float, as depth words hold them.
inline ULONG rasFloatBits(FLOAT f) {
  return std::bit_cast<ULONG>(f);
}

// f clamped to lo..hi; NaN gives lo.
inline FLOAT rasClampF(FLOAT f, FLOAT fLow, FLOAT fHigh) {
  if (!(f > fLow)) return fLow;
  return f < fHigh ? f : fHigh;
}

// A float channel 0..1 as a byte, rounded to the nearest; out-of-range values and NaN are clamped so that a
// channel never spills into its neighbour.
inline ULONG rasChannelToByte(FLOAT f) {
  const FLOAT f255 = rasClampF(f * 255.0f, 0.0f, 255.0f);
  return ULONG(f255 + 0.5f);
}

// Four float channels (r, g, b, a) packed as a COLOR.
inline COLOR rasPackColor(const Vector4f &v) {
  return (rasChannelToByte(v.w) << 24) | (rasChannelToByte(v.x) << 16) | (rasChannelToByte(v.y) << 8) |
         rasChannelToByte(v.z);
}

// A COLOR unpacked to four float channels (r, g, b, a), each byte · 1/255.
inline Vector4f rasUnpackColor(COLOR col) {
  constexpr FLOAT fInv = 1.0f / 255.0f;
  return {FLOAT((col >> 16) & 0xFF) * fInv, FLOAT((col >> 8) & 0xFF) * fInv, FLOAT(col & 0xFF) * fInv,
          FLOAT((col >> 24) & 0xFF) * fInv};
}
