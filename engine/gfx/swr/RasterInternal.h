#pragma once
// What the rasteriser's own files share: the per-draw set-up, projection to the viewport, the line drawer and
// the number conversions that must stay safe for any float (NaN and infinities included).

#include "engine/gfx/swr/Rasteriser.h"

#include "core/base/MathFunctions.h"

#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Functions that use AVX2 are compiled for it one by one, whatever the build's own target, and run only where
// the processor has it (ras_bUseAvx2).
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define RAS_AVX2 1
#endif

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

// A colour made ready for rasFillWords once for many spans: with SSE2, in all four lanes of a register.
#if defined(__SSE2__)
using CRasterFill = __m128i;
inline CRasterFill rasPrepareFill(COLOR col) {
  return _mm_set1_epi32(SLONG(col));
}
#else
using CRasterFill = COLOR;
inline CRasterFill rasPrepareFill(COLOR col) {
  return col;
}
#endif

// ct words of one colour from pcol on. Spans are short (a few pixels to a few dozen), so with SSE2 four
// pixels a store: the first and the last four first, then those between, rather than finishing one by one.
inline void rasFillWords(COLOR *pcol, SLONG ct, CRasterFill fill) {
#if defined(__SSE2__)
  if (ct >= 4) {
    COLOR *pcolLast = pcol + ct - 4;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pcol), fill);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pcolLast), fill);
    for (pcol += 4; pcol < pcolLast; pcol += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(pcol), fill);
    return;
  }
  const COLOR col = COLOR(_mm_cvtsi128_si32(fill));
#else
  const COLOR col = fill;
#endif
  for (SLONG i = 0; i < ct; i++)
    pcol[i] = col;
}

// One line between clip-space end points with colours (r, g, b, a), clipped, projected and written directly.
void rasDrawLine(const Vector4f &vP0, const Vector4f &vP1, const Vector4f &vC0, const Vector4f &vC1);

// The bits of a float, as depth words hold them.
inline ULONG rasFloatBits(FLOAT f) {
  return std::bit_cast<ULONG>(f);
}

// f clamped to lo..hi; NaN gives lo.
inline FLOAT rasClampF(FLOAT f, FLOAT fLow, FLOAT fHigh) { return mthClampF(f, fLow, fHigh); }

// The largest integer not above f, for f within ±1e9 (so that it converts safely); the same value as
// std::floor gives there, without a library call in the per-pixel loops.
inline SLONG rasFloorToInt(FLOAT f) {
  SLONG sl = SLONG(f);
  if (FLOAT(sl) > f) sl--;
  return sl;
}

// The smallest integer not below f, for f within ±1e9.
inline SLONG rasCeilToInt(FLOAT f) {
  SLONG sl = SLONG(f);
  if (FLOAT(sl) < f) sl++;
  return sl;
}

// A column or row wrapped into 0 .. size − 1. Masking is exact only for powers of two, so other sizes wrap by
// the remainder, taken upwards for negative coordinates.
inline SLONG rasWrapTexel(SLONG sl, SLONG slSize) {
  if ((slSize & (slSize - 1)) == 0) return sl & (slSize - 1);
  const SLONG slRest = sl % slSize;
  return slRest < 0 ? slRest + slSize : slRest;
}

// A column or row brought into the texture by the addressing of its axis; FALSE when it names the border.
inline BOOL rasAddressTexel(SLONG &sl, SLONG slSize, GfxTexWrap eWrap) {
  if (eWrap == GFX_REPEAT) {
    sl = rasWrapTexel(sl, slSize);
    return TRUE;
  }
  if (eWrap == GFX_CLAMP) {
    sl = sl < 0 ? 0 : (sl >= slSize ? slSize - 1 : sl);
    return TRUE;
  }
  return sl >= 0 && sl < slSize;
}

// The texel at a column and a row, addressed as the texture's unit says.
inline COLOR rasTexel(const CRasterTexture &rt, SLONG slX, SLONG slY) {
  if (!rasAddressTexel(slX, rt.rt_slWidth, rt.rt_eWrapU) ||
      !rasAddressTexel(slY, rt.rt_slHeight, rt.rt_eWrapV)) {
    return rt.rt_colBorder;
  }
  return rt.rt_pcolTexels[slY * rt.rt_slWidth + slX];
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
