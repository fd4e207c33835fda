// Span functions of the standard pixel function: the same bytes as calling sfwShadePixel for each pixel of a
// span, with the draw's state looked at once. Each combination of shader, depth test, alpha test and blending
// has a loop of its own; the values that change per pixel are computed with the same float operations in the
// same order as the scan converter and sfwShadePixel use, and the integer colour arithmetic works on all four
// channels at once where that gives the same results as the channel-by-channel functions.

#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/swr/FragmentOps.h"
#include "engine/gfx/swr/PixelFunctions.h"
#include "engine/gfx/swr/RasterInternal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// As in sfwShadePixel's sampling.
constexpr FLOAT TEXEL_LIMIT = 1e9f;

enum EShade : INDEX {
  SHADE_CONSTANT = 0,
  SHADE_VERTEX = 1,         // the interpolated vertex colour
  SHADE_TEXTURE = 2,        // the texel times the current colour
  SHADE_TEXTURE_VERTEX = 3, // the texel times the vertex colour
  SHADE_COUNT = 4,
};

enum EBlend : INDEX {
  BLEND_NONE = 0,
  BLEND_ALPHA = 1, // source alpha and its inverse: a plain mix of stored and source
  BLEND_GENERAL = 2,
  BLEND_COUNT = 3,
};

// What a draw's spans read, set by the chooser.
struct CShadeDraw {
  COLOR sd_colColor = 0;
  COLOR sd_colWriteMask = 0xFFFFFFFF;
  BOOL sd_bFullMask = TRUE;
  GfxComp sd_eDepthFunc = GFX_LESS_EQUAL;
  BOOL sd_bDepthWrite = FALSE;
  GfxComp sd_eAlphaFunc = GFX_ALWAYS;
  SLONG sd_slAlphaRef = 0;
  GfxBlend sd_eBlendSource = GFX_ONE;
  GfxBlend sd_eBlendDestination = GFX_ZERO;
  // Texture slot 0, and whether its addressing is plain masking (repeated, sides powers of two).
  const CRasterTexture *sd_prt = nullptr;
  const COLOR *sd_pcolTexels = nullptr;
  SLONG sd_slTexelPitch = 0;
  BOOL sd_bMaskAddressing = FALSE;
  SLONG sd_slMaskX = 0;
  SLONG sd_slMaskY = 0;
  FLOAT sd_fWidth = 0.0f;
  FLOAT sd_fHeight = 0.0f;
  // The end of the colour buffer: words before it may be read and stored back unchanged.
  const COLOR *sd_pcolBufferEnd = nullptr;
};

CShadeDraw s_sd;

// The products of each channel of the current colour with every byte, for textures shaded by a constant
// colour; rebuilt only when that colour changes.
struct CModulateTable {
  BOOL mt_bValid = FALSE;
  COLOR mt_colColor = 0;
  ULONG mt_aaulChannel[4][256]; // already shifted into place: blue, green, red, alpha
};

CModulateTable s_mt;

void PrepareModulateTable(COLOR colColor) {
  if (s_mt.mt_bValid && s_mt.mt_colColor == colColor) return;
  for (INDEX iChannel = 0; iChannel < 4; iChannel++) {
    const INDEX iShift = 8 * iChannel;
    for (ULONG ul = 0; ul < 256; ul++) {
      s_mt.mt_aaulChannel[iChannel][ul] = colMultiply(colColor, ul << iShift) & (ULONG(0xFF) << iShift);
    }
  }
  s_mt.mt_colColor = colColor;
  s_mt.mt_bValid = TRUE;
}

inline COLOR Modulate(COLOR colTexel) {
  const ULONG(&aaul)[4][256] = s_mt.mt_aaulChannel;
  return aaul[0][colTexel & 0xFF] | aaul[1][(colTexel >> 8) & 0xFF] | aaul[2][(colTexel >> 16) & 0xFF] |
         aaul[3][colTexel >> 24];
}

// The four channels of a colour spread into 16-bit lanes (blue, red, green, alpha from the low lane up), so
// that one multiplication weighs all of them: a lane holds a channel times a weight of up to 256.
constexpr UQUAD LANE_MASK = 0x00FF00FF00FF00FFull;

inline UQUAD Spread(COLOR col) {
  return (UQUAD(col) | (UQUAD(col) << 24)) & LANE_MASK;
}

inline COLOR Pack(UQUAD uq) {
  return COLOR(uq | (uq >> 24));
}

// (a · (256 − w) + b · w) >> 8 in every lane: exactly colLerp(a, b, f) for the weight w of f.
inline UQUAD LerpLanes(UQUAD uqA, UQUAD uqB, ULONG ulWeight) {
  return ((uqA * (256 - ulWeight) + uqB * ulWeight) >> 8) & LANE_MASK;
}

[[gnu::always_inline]] inline COLOR SampleBilinear(const CShadeDraw &sd, FLOAT fU, FLOAT fV) {
  const FLOAT fX = rasClampF(sd.sd_fWidth * fU - 0.5f, -TEXEL_LIMIT, TEXEL_LIMIT);
  const FLOAT fY = rasClampF(sd.sd_fHeight * fV - 0.5f, -TEXEL_LIMIT, TEXEL_LIMIT);
  const SLONG slX = rasFloorToInt(fX), slY = rasFloorToInt(fY);
  const ULONG ulWeightX = rasBlendWeight(ULONG(SLONG((fX - FLOAT(slX)) * 255.0f + 0.5f)));
  const ULONG ulWeightY = rasBlendWeight(ULONG(SLONG((fY - FLOAT(slY)) * 255.0f + 0.5f)));
  COLOR col00, col10, col01, col11;
  if (sd.sd_bMaskAddressing) {
    const COLOR *pcolRow0 = sd.sd_pcolTexels + (slY & sd.sd_slMaskY) * sd.sd_slTexelPitch;
    const COLOR *pcolRow1 = sd.sd_pcolTexels + ((slY + 1) & sd.sd_slMaskY) * sd.sd_slTexelPitch;
    const SLONG slX0 = slX & sd.sd_slMaskX, slX1 = (slX + 1) & sd.sd_slMaskX;
    col00 = pcolRow0[slX0];
    col10 = pcolRow0[slX1];
    col01 = pcolRow1[slX0];
    col11 = pcolRow1[slX1];
  } else {
    const CRasterTexture &rt = *sd.sd_prt;
    col00 = rasTexel(rt, slX, slY);
    col10 = rasTexel(rt, slX + 1, slY);
    col01 = rasTexel(rt, slX, slY + 1);
    col11 = rasTexel(rt, slX + 1, slY + 1);
  }
  const UQUAD uqTop = LerpLanes(Spread(col00), Spread(col10), ulWeightX);
  const UQUAD uqBottom = LerpLanes(Spread(col01), Spread(col11), ulWeightX);
  return Pack(LerpLanes(uqTop, uqBottom, ulWeightY));
}

template <INDEX iShade, BOOL bDepth, BOOL bAlphaTest, INDEX iBlend> void ShadeSpan(const CRasterSpan &rsp) {
  constexpr BOOL bTexture = iShade == SHADE_TEXTURE || iShade == SHADE_TEXTURE_VERTEX;
  constexpr BOOL bVertexColor = iShade == SHADE_VERTEX || iShade == SHADE_TEXTURE_VERTEX;
  const CRasterState &rs = ras_rsState;
  // A copy of its own, which the colour and depth words written below cannot alias, so that the compiler may
  // keep it in registers.
  const CShadeDraw sd = s_sd;
  const SLONG slRowStart = rsp.rsp_slRow * rs.rs_slBufferWidth;
  COLOR *pcolRow = rs.rs_pcolViewColor + slRowStart;
  ULONG *pulDepthRow = bDepth ? rs.rs_pulViewDepth + slRowStart : nullptr;

  FLOAT fDepth = rsp.rsp_fDepth;
  const FLOAT fDepthDX = rsp.rsp_fDepthDX;
  FLOAT fOneOverW = rsp.rsp_fOneOverW;
  const FLOAT fOneOverWDX = rsp.rsp_fOneOverWDX;
  // Across a span of a triangle with the same w at every corner 1/w does not change, nor does w.
  const BOOL bConstantW = fOneOverWDX == 0.0f;
  const FLOAT fConstantW = 1.0f / fOneOverW;
  const Vector4f &vTexDX = rsp.rsp_avAttributeDX[GFU_SSI_TEX];
  const Vector4f &vColDX = rsp.rsp_avAttributeDX[GFU_SSI_COL];
  FLOAT fTexU = rsp.rsp_avAttribute[GFU_SSI_TEX].x, fTexV = rsp.rsp_avAttribute[GFU_SSI_TEX].y;
  Vector4f vCol = rsp.rsp_avAttribute[GFU_SSI_COL];

  for (SLONG slX = rsp.rsp_slFirst; slX < rsp.rsp_slEnd; slX++) {
    ULONG ulZ = 0;
    BOOL bPasses = TRUE;
    if constexpr (bDepth) {
      ulZ = rasFloatBits(rasClampF(fDepth, 0.0f, 1.0f));
      fDepth += fDepthDX;
      bPasses = rasComparePasses(sd.sd_eDepthFunc, ulZ, pulDepthRow[slX]);
    }
    FLOAT fW = 0.0f;
    if constexpr (bTexture || bVertexColor) {
      if (bPasses) fW = bConstantW ? fConstantW : 1.0f / fOneOverW;
      fOneOverW += fOneOverWDX;
    }
    FLOAT fU = 0.0f, fV = 0.0f;
    if constexpr (bTexture) {
      fU = fTexU * fW;
      fV = fTexV * fW;
      fTexU += vTexDX.x;
      fTexV += vTexDX.y;
    }
    Vector4f vColor;
    if constexpr (bVertexColor) {
      vColor = vCol * fW;
      vCol = vCol + vColDX;
    }
    if (!bPasses) continue;

    COLOR col;
    if constexpr (iShade == SHADE_CONSTANT) {
      col = sd.sd_colColor;
    } else if constexpr (iShade == SHADE_VERTEX) {
      col = rasPackColor(vColor);
    } else if constexpr (iShade == SHADE_TEXTURE) {
      col = Modulate(SampleBilinear(sd, fU, fV));
    } else {
      col = colMultiply(rasPackColor(vColor), SampleBilinear(sd, fU, fV));
    }
    if constexpr (bAlphaTest) {
      if (!rasComparePasses(sd.sd_eAlphaFunc, SLONG(col >> 24), sd.sd_slAlphaRef)) continue;
    }
    COLOR &colStored = pcolRow[slX];
    COLOR colNew = col;
    if constexpr (iBlend == BLEND_ALPHA) {
      colNew = Pack(LerpLanes(Spread(colStored), Spread(col), rasBlendWeight(col >> 24)));
    } else if constexpr (iBlend == BLEND_GENERAL) {
      colNew = rasBlend(col, colStored, sd.sd_eBlendSource, sd.sd_eBlendDestination);
    }
    if (!sd.sd_bFullMask) colNew = (colNew & sd.sd_colWriteMask) | (colStored & ~sd.sd_colWriteMask);
    colStored = colNew;
    if constexpr (bDepth) {
      if (sd.sd_bDepthWrite) pulDepthRow[slX] = ulZ;
    }
  }
}

// The colour that ShadeSpan gives every pixel of a span shaded by its vertex colour, when that is one colour:
// w does not change along the span and neither does the colour (premultiplied by 1/w). Adding a zero step
// leaves a channel as it was (−0 may become +0, which packs the same), so each pixel's colour is the first
// pixel's, packed once. FALSE when the span's colour may change from pixel to pixel.
// The spans of one triangle, and of all the glyphs of one text, mostly start with the same colour and 1/w, so
// the last packing is kept and reused for the same bits.
struct CSpanColorCache {
  FLOAT scc_afKey[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // the colour's four channels (premultiplied), then 1/w
  COLOR scc_col = 0;
  BOOL scc_bValid = FALSE;
};

CSpanColorCache s_scc;

inline BOOL ConstantSpanColor(const CRasterSpan &rsp, COLOR &col) {
  const Vector4f &vDX = rsp.rsp_avAttributeDX[GFU_SSI_COL];
  if (rsp.rsp_fOneOverWDX != 0.0f || vDX.x != 0.0f || vDX.y != 0.0f || vDX.z != 0.0f || vDX.w != 0.0f) {
    return FALSE;
  }
  const Vector4f &v = rsp.rsp_avAttribute[GFU_SSI_COL];
  const FLOAT afKey[5] = {v.x, v.y, v.z, v.w, rsp.rsp_fOneOverW};
  if (!s_scc.scc_bValid || std::memcmp(afKey, s_scc.scc_afKey, sizeof(afKey)) != 0) {
    std::memcpy(s_scc.scc_afKey, afKey, sizeof(afKey));
    s_scc.scc_col = rasPackColor(v * (1.0f / rsp.rsp_fOneOverW));
    s_scc.scc_bValid = TRUE;
  }
  col = s_scc.scc_col;
  return TRUE;
}

// A vertex colour that is one colour over the span shades as the current colour would: filled where nothing
// but the colour is stored, otherwise through ShadeSpan's constant colour loop with the span's colour in place
// of the current one. Flat rectangles take this way.
template <BOOL bDepth, BOOL bAlphaTest, INDEX iBlend> void ShadeVertexSpan(const CRasterSpan &rsp) {
  COLOR col;
  if (!ConstantSpanColor(rsp, col)) {
    ShadeSpan<SHADE_VERTEX, bDepth, bAlphaTest, iBlend>(rsp);
    return;
  }
  if constexpr (!bDepth && !bAlphaTest && iBlend == BLEND_NONE) {
    if (s_sd.sd_bFullMask) {
      const CRasterState &rs = ras_rsState;
      rasFillWords(rs.rs_pcolViewColor + rsp.rsp_slRow * rs.rs_slBufferWidth + rsp.rsp_slFirst,
                   rsp.rsp_slEnd - rsp.rsp_slFirst, rasPrepareFill(col));
      return;
    }
  }
  const COLOR colCurrent = s_sd.sd_colColor;
  s_sd.sd_colColor = col;
  ShadeSpan<SHADE_CONSTANT, bDepth, bAlphaTest, iBlend>(rsp);
  s_sd.sd_colColor = colCurrent;
}

#if defined(__SSE2__)
// Four 32-bit colours widened to 16-bit lanes: the first two in the low register, the last two in the high.
struct CWideColors {
  __m128i wc_lo, wc_hi;
};

inline CWideColors Widen(__m128i xColors) {
  const __m128i xZero = _mm_setzero_si128();
  return {_mm_unpacklo_epi8(xColors, xZero), _mm_unpackhi_epi8(xColors, xZero)};
}

inline __m128i Narrow(const CWideColors &wc) {
  return _mm_packus_epi16(wc.wc_lo, wc.wc_hi);
}

// Four per-pixel weights (32-bit lanes, at most 256) spread over the four channel lanes of each pixel.
inline CWideColors SpreadWeights(__m128i xWeights) {
  const __m128i x16 = _mm_packs_epi32(xWeights, xWeights);
  const __m128i xPairs = _mm_unpacklo_epi16(x16, x16);
  return {_mm_unpacklo_epi32(xPairs, xPairs), _mm_unpackhi_epi32(xPairs, xPairs)};
}

// (a · (256 − w) + b · w) >> 8 in every lane, as LerpLanes; no lane exceeds 255 · 256, so 16 bits hold it.
inline __m128i LerpWide(__m128i xA, __m128i xB, __m128i xWeight) {
  const __m128i xInverse = _mm_sub_epi16(_mm_set1_epi16(256), xWeight);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(xA, xInverse), _mm_mullo_epi16(xB, xWeight)), 8);
}

inline CWideColors LerpWide(const CWideColors &wcA, const CWideColors &wcB, const CWideColors &wcWeight) {
  return {LerpWide(wcA.wc_lo, wcB.wc_lo, wcWeight.wc_lo), LerpWide(wcA.wc_hi, wcB.wc_hi, wcWeight.wc_hi)};
}

// colMultiply in every lane: (a · 257 · b · 257) >> 24 is (p + ((p · 513) >> 16)) >> 8 for p = a · b, as
// the dropped fraction of p · 513 / 65536 cannot carry p across a multiple of 256.
inline __m128i MultiplyWide(__m128i xA, __m128i xB) {
  const __m128i xProduct = _mm_mullo_epi16(xA, xB);
  return _mm_srli_epi16(_mm_add_epi16(xProduct, _mm_mulhi_epu16(xProduct, _mm_set1_epi16(513))), 8);
}

// rasBlendWeight of each pixel's alpha, in all four of its lanes: a + 1 when a is 255, else a.
inline __m128i AlphaWeightWide(__m128i x) {
  const __m128i xAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
  return _mm_add_epi16(xAlpha, _mm_srli_epi16(_mm_add_epi16(xAlpha, _mm_set1_epi16(1)), 8));
}

// rasFloorToInt of four floats.
inline __m128i FloorWide(__m128 xf) {
  const __m128i xi = _mm_cvttps_epi32(xf);
  // The comparison's all-ones lanes are −1.
  return _mm_add_epi32(xi, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(xi), xf)));
}

// The texel coordinate along one axis (clamped as rasClampF does, NaN to the low end), its column or row and
// the blend weight of its fraction.
inline void AxisWide(__m128 xCoord, FLOAT fSize, __m128i &xTexel, __m128i &xWeight) {
  __m128 xf = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(fSize), xCoord), _mm_set1_ps(0.5f));
  xf = _mm_min_ps(_mm_max_ps(xf, _mm_set1_ps(-TEXEL_LIMIT)), _mm_set1_ps(TEXEL_LIMIT));
  xTexel = FloorWide(xf);
  const __m128 xFraction = _mm_sub_ps(xf, _mm_cvtepi32_ps(xTexel));
  const __m128i xByte =
      _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(xFraction, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
  xWeight = _mm_add_epi32(xByte, _mm_srli_epi32(_mm_add_epi32(xByte, _mm_set1_epi32(1)), 8));
}

// The lerp of LerpWide with the inverse weights (256 − w) given, for weights that serve several lerps.
inline __m128i LerpWide(__m128i xA, __m128i xB, __m128i xWeight, __m128i xInverse) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(xA, xInverse), _mm_mullo_epi16(xB, xWeight)), 8);
}

// Four floats taken one after another from a chain of additions, so that each has the bits that adding the
// step pixel by pixel gives; the chain is left at the fifth.
inline __m128 ChainWide(FLOAT &f, FLOAT fStep) {
  const FLOAT f0 = f;
  const FLOAT f1 = f0 + fStep;
  const FLOAT f2 = f1 + fStep;
  const FLOAT f3 = f2 + fStep;
  f = f3 + fStep;
  return _mm_setr_ps(f0, f1, f2, f3);
}

// A texture repeated over sides that are powers of two, modulated by the current colour, without depth and
// alpha tests, stored whole, either replacing the pixel or mixed over it by the source alpha: the common
// case of sprites and interface quads. Four pixels at a time: the per-pixel float steps are chained one by
// one as in ShadeSpan, so that every coordinate has the same bits, and everything after them (w, texel
// addresses, sampling, modulation and blending) works on the four pixels together. The values stay in
// registers from the coordinates to the store: going through memory between scalar and vector stores would
// stall every group.
template <BOOL bAlphaMix> void ShadeTextureSpanWideBy(const CRasterSpan &rsp, COLOR colColor) {
  const CRasterState &rs = ras_rsState;
  const CShadeDraw sd = s_sd;
  COLOR *pcolRow = rs.rs_pcolViewColor + rsp.rsp_slRow * rs.rs_slBufferWidth;
  FLOAT fOneOverW = rsp.rsp_fOneOverW;
  const FLOAT fOneOverWDX = rsp.rsp_fOneOverWDX;
  const BOOL bConstantW = fOneOverWDX == 0.0f;
  const __m128 xConstantW = _mm_set1_ps(1.0f / fOneOverW);
  const FLOAT fTexUDX = rsp.rsp_avAttributeDX[GFU_SSI_TEX].x, fTexVDX = rsp.rsp_avAttributeDX[GFU_SSI_TEX].y;
  FLOAT fTexU = rsp.rsp_avAttribute[GFU_SSI_TEX].x, fTexV = rsp.rsp_avAttribute[GFU_SSI_TEX].y;
  const __m128i xColor = _mm_unpacklo_epi8(_mm_set1_epi32(SLONG(colColor)), _mm_setzero_si128());
  const __m128i xMaskX = _mm_set1_epi32(sd.sd_slMaskX), xMaskY = _mm_set1_epi32(sd.sd_slMaskY);
  const __m128i xOne = _mm_set1_epi32(1);
  // The pitch is the width, a power of two: a row's first texel is the row shifted by its logarithm.
  const __m128i xRowShift = _mm_cvtsi32_si128(std::countr_zero(ULONG(sd.sd_slTexelPitch)));
  const COLOR *pcolTexels = sd.sd_pcolTexels;

  for (SLONG slX = rsp.rsp_slFirst; slX < rsp.rsp_slEnd; slX += 4) {
    const SLONG ctPixels = std::min<SLONG>(4, rsp.rsp_slEnd - slX);
    // Lanes past the span's end carry values that are sampled but never stored; they stay inside the
    // texture because every address is masked.
    __m128 xW = xConstantW;
    if (!bConstantW) xW = _mm_div_ps(_mm_set1_ps(1.0f), ChainWide(fOneOverW, fOneOverWDX));
    const __m128 xU = _mm_mul_ps(ChainWide(fTexU, fTexUDX), xW);
    const __m128 xV = _mm_mul_ps(ChainWide(fTexV, fTexVDX), xW);
    __m128i xColumn, xWeightX, xRow, xWeightY;
    AxisWide(xU, sd.sd_fWidth, xColumn, xWeightX);
    AxisWide(xV, sd.sd_fHeight, xRow, xWeightY);
    const __m128i xX0 = _mm_and_si128(xColumn, xMaskX);
    const __m128i xRow0 = _mm_sll_epi32(_mm_and_si128(xRow, xMaskY), xRowShift);
    const __m128i xRow1 = _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(xRow, xOne), xMaskY), xRowShift);
    alignas(16) SLONG aslTop[4], aslBottom[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(aslTop), _mm_add_epi32(xRow0, xX0));
    _mm_store_si128(reinterpret_cast<__m128i *>(aslBottom), _mm_add_epi32(xRow1, xX0));
    // Each pixel's left and right texels of a row, as two neighbouring words, except where the left one is
    // the last of its row and the right one wraps to the row's start.
    __m128i xTop0, xTop1, xTop2, xTop3, xBottom0, xBottom1, xBottom2, xBottom3;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(xX0, xMaskX)) == 0) [[likely]] {
      const auto pair = [pcolTexels](SLONG slIndex) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pcolTexels + slIndex));
      };
      xTop0 = pair(aslTop[0]);
      xTop1 = pair(aslTop[1]);
      xTop2 = pair(aslTop[2]);
      xTop3 = pair(aslTop[3]);
      xBottom0 = pair(aslBottom[0]);
      xBottom1 = pair(aslBottom[1]);
      xBottom2 = pair(aslBottom[2]);
      xBottom3 = pair(aslBottom[3]);
    } else {
      alignas(16) SLONG aslStep[4];
      // 1 to the next texel, or back to the row's start from its last.
      _mm_store_si128(reinterpret_cast<__m128i *>(aslStep),
                      _mm_sub_epi32(_mm_and_si128(_mm_add_epi32(xColumn, xOne), xMaskX), xX0));
      const auto pair = [pcolTexels](SLONG slIndex, SLONG slStep) {
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(SLONG(pcolTexels[slIndex])),
                                  _mm_cvtsi32_si128(SLONG(pcolTexels[slIndex + slStep])));
      };
      xTop0 = pair(aslTop[0], aslStep[0]);
      xTop1 = pair(aslTop[1], aslStep[1]);
      xTop2 = pair(aslTop[2], aslStep[2]);
      xTop3 = pair(aslTop[3], aslStep[3]);
      xBottom0 = pair(aslBottom[0], aslStep[0]);
      xBottom1 = pair(aslBottom[1], aslStep[1]);
      xBottom2 = pair(aslBottom[2], aslStep[2]);
      xBottom3 = pair(aslBottom[3], aslStep[3]);
    }
    // Pixels 0 and 1, and 2 and 3: their left texels, then their right ones.
    const __m128i xTop01 = _mm_unpacklo_epi32(xTop0, xTop1);
    const __m128i xTop23 = _mm_unpacklo_epi32(xTop2, xTop3);
    const __m128i xBottom01 = _mm_unpacklo_epi32(xBottom0, xBottom1);
    const __m128i xBottom23 = _mm_unpacklo_epi32(xBottom2, xBottom3);
    const CWideColors wcWeightX = SpreadWeights(xWeightX), wcWeightY = SpreadWeights(xWeightY);
    const __m128i x256 = _mm_set1_epi16(256);
    const CWideColors wcInverseX = {_mm_sub_epi16(x256, wcWeightX.wc_lo),
                                    _mm_sub_epi16(x256, wcWeightX.wc_hi)};
    const CWideColors wcInverseY = {_mm_sub_epi16(x256, wcWeightY.wc_lo),
                                    _mm_sub_epi16(x256, wcWeightY.wc_hi)};
    const __m128i xZero = _mm_setzero_si128();
    const auto sample = [&](__m128i xTop, __m128i xBottom, __m128i xWX, __m128i xIX, __m128i xWY,
                            __m128i xIY) {
      const __m128i xUpper =
          LerpWide(_mm_unpacklo_epi8(xTop, xZero), _mm_unpackhi_epi8(xTop, xZero), xWX, xIX);
      const __m128i xLower =
          LerpWide(_mm_unpacklo_epi8(xBottom, xZero), _mm_unpackhi_epi8(xBottom, xZero), xWX, xIX);
      return MultiplyWide(LerpWide(xUpper, xLower, xWY, xIY), xColor);
    };
    CWideColors wcNew = {
        sample(xTop01, xBottom01, wcWeightX.wc_lo, wcInverseX.wc_lo, wcWeightY.wc_lo, wcInverseY.wc_lo),
        sample(xTop23, xBottom23, wcWeightX.wc_hi, wcInverseX.wc_hi, wcWeightY.wc_hi, wcInverseY.wc_hi)};
    COLOR *pcol = pcolRow + slX;
    if (ctPixels == 4 || pcol + 4 <= sd.sd_pcolBufferEnd) [[likely]] {
      // A group that reaches past the span's end stores the words beyond it as they were, as long as they
      // lie within the buffer.
      const __m128i xStored = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pcol));
      if constexpr (bAlphaMix) {
        wcNew = LerpWide(Widen(xStored), wcNew, {AlphaWeightWide(wcNew.wc_lo), AlphaWeightWide(wcNew.wc_hi)});
      }
      __m128i xResult = Narrow(wcNew);
      if (ctPixels < 4) {
        const __m128i xKeep = _mm_cmpgt_epi32(_mm_set1_epi32(ctPixels), _mm_setr_epi32(0, 1, 2, 3));
        xResult = _mm_or_si128(_mm_and_si128(xKeep, xResult), _mm_andnot_si128(xKeep, xStored));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i *>(pcol), xResult);
    } else {
      alignas(16) COLOR acol[4] = {0, 0, 0, 0};
      std::copy(pcol, pcol + ctPixels, acol);
      if constexpr (bAlphaMix) {
        const CWideColors wcStored = Widen(_mm_load_si128(reinterpret_cast<const __m128i *>(acol)));
        wcNew = LerpWide(wcStored, wcNew, {AlphaWeightWide(wcNew.wc_lo), AlphaWeightWide(wcNew.wc_hi)});
      }
      _mm_store_si128(reinterpret_cast<__m128i *>(acol), Narrow(wcNew));
      std::copy(acol, acol + ctPixels, pcol);
    }
  }
}
#endif

#if defined(RAS_AVX2)
// The same textured span eight pixels at a time with 256-bit vectors, for processors that have AVX2 (chosen
// at run time; the build itself assumes only SSE2). Every value is computed by the same operations as in
// ShadeTextureSpanWide, so the bytes are the same. A register of 16-bit lanes holds four pixels: pixels 0, 1,
// 4 and 5 of the group in one, pixels 2, 3, 6 and 7 in the other, which is the order in which bytes widen and
// narrow within the two 128-bit halves.
#define SWR_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

// (a · (256 − w) + b · w) >> 8 as (a · 256 + (b − a) · w) >> 8: the same sum, which lies within 0 .. 65280, so
// the 16-bit lanes' wrap-around on the way cannot change it; one multiplication instead of two.
SWR_AVX2 __m256i Lerp8(__m256i yA, __m256i yB, __m256i yWeight) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_slli_epi16(yA, 8), _mm256_mullo_epi16(_mm256_sub_epi16(yB, yA), yWeight)), 8);
}

SWR_AVX2 __m256i Multiply8(__m256i yA, __m256i yB) {
  const __m256i yProduct = _mm256_mullo_epi16(yA, yB);
  return _mm256_srli_epi16(_mm256_add_epi16(yProduct, _mm256_mulhi_epu16(yProduct, _mm256_set1_epi16(513))),
                           8);
}

SWR_AVX2 __m256i AlphaWeight8(__m256i y) {
  const __m256i yAlpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(y, 0xFF), 0xFF);
  return _mm256_add_epi16(yAlpha, _mm256_srli_epi16(_mm256_add_epi16(yAlpha, _mm256_set1_epi16(1)), 8));
}

SWR_AVX2 void Axis8(__m256 yCoord, FLOAT fSize, __m256i &yTexel, __m256i &yWeight) {
  __m256 yf = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(fSize), yCoord), _mm256_set1_ps(0.5f));
  yf = _mm256_min_ps(_mm256_max_ps(yf, _mm256_set1_ps(-TEXEL_LIMIT)), _mm256_set1_ps(TEXEL_LIMIT));
  // Rounding down gives the integral float of rasFloorToInt exactly; the fraction is taken from it.
  const __m256 yFloor = _mm256_floor_ps(yf);
  yTexel = _mm256_cvttps_epi32(yFloor);
  const __m256 yFraction = _mm256_sub_ps(yf, yFloor);
  const __m256i yByte = _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(yFraction, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
  yWeight = _mm256_add_epi32(yByte, _mm256_srli_epi32(_mm256_add_epi32(yByte, _mm256_set1_epi32(1)), 8));
}

// Eight weights (32-bit lanes) over the channel lanes of their pixels, in the two registers' pixel order.
SWR_AVX2 void SpreadWeights8(__m256i yWeights, __m256i &yA, __m256i &yB) {
  const __m256i y16 = _mm256_packs_epi32(yWeights, yWeights);
  const __m256i yPairs = _mm256_unpacklo_epi16(y16, y16);
  yA = _mm256_unpacklo_epi32(yPairs, yPairs);
  yB = _mm256_unpackhi_epi32(yPairs, yPairs);
}

// The texture coordinates and 1/w of eight pixels, taken one after another from a chain of additions as in
// ChainWide, all three in one register per pixel; the chain is left at the ninth.
SWR_AVX2 void Chain8(__m128 &xValues, __m128 xStep, __m256 &yU, __m256 &yV, __m256 &yOneOverW) {
  const __m128 x0 = xValues, x1 = _mm_add_ps(x0, xStep), x2 = _mm_add_ps(x1, xStep),
               x3 = _mm_add_ps(x2, xStep), x4 = _mm_add_ps(x3, xStep), x5 = _mm_add_ps(x4, xStep),
               x6 = _mm_add_ps(x5, xStep), x7 = _mm_add_ps(x6, xStep);
  xValues = _mm_add_ps(x7, xStep);
  const __m256 y04 = _mm256_insertf128_ps(_mm256_castps128_ps256(x0), x4, 1);
  const __m256 y15 = _mm256_insertf128_ps(_mm256_castps128_ps256(x1), x5, 1);
  const __m256 y26 = _mm256_insertf128_ps(_mm256_castps128_ps256(x2), x6, 1);
  const __m256 y37 = _mm256_insertf128_ps(_mm256_castps128_ps256(x3), x7, 1);
  // u0 u1 v0 v1 and q0 q1 . . in each half, and the same for the next two pixels.
  const __m256 yLow01 = _mm256_unpacklo_ps(y04, y15), yLow23 = _mm256_unpacklo_ps(y26, y37);
  const __m256 yHigh01 = _mm256_unpackhi_ps(y04, y15), yHigh23 = _mm256_unpackhi_ps(y26, y37);
  yU = _mm256_shuffle_ps(yLow01, yLow23, 0x44);
  yV = _mm256_shuffle_ps(yLow01, yLow23, 0xEE);
  yOneOverW = _mm256_shuffle_ps(yHigh01, yHigh23, 0x44);
}

SWR_AVX2 __m256i Join8(__m128i xLow, __m128i xHigh) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(xLow), xHigh, 1);
}

// The upper and lower texel pairs of eight pixels at the upper pairs' indices, for pixels 0, 1, 4 and 5 (A)
// and 2, 3, 6 and 7 (B): in each half the two left texels, then the two right ones. Each right texel is its
// left one's neighbour in memory, and each lower pair lies a row below the upper one.
SWR_AVX2 void Pairs8(const COLOR *pcolTexels, const SLONG *aslIndex, SLONG slPitch, __m256i &yTopA,
                     __m256i &yTopB, __m256i &yBottomA, __m256i &yBottomB) {
  const COLOR *apcol[8];
  for (INDEX i = 0; i < 8; i++)
    apcol[i] = pcolTexels + aslIndex[i];
  const auto pair = [](const COLOR *pcol) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pcol));
  };
  yTopA = Join8(_mm_unpacklo_epi32(pair(apcol[0]), pair(apcol[1])),
                _mm_unpacklo_epi32(pair(apcol[4]), pair(apcol[5])));
  yTopB = Join8(_mm_unpacklo_epi32(pair(apcol[2]), pair(apcol[3])),
                _mm_unpacklo_epi32(pair(apcol[6]), pair(apcol[7])));
  yBottomA = Join8(_mm_unpacklo_epi32(pair(apcol[0] + slPitch), pair(apcol[1] + slPitch)),
                   _mm_unpacklo_epi32(pair(apcol[4] + slPitch), pair(apcol[5] + slPitch)));
  yBottomB = Join8(_mm_unpacklo_epi32(pair(apcol[2] + slPitch), pair(apcol[3] + slPitch)),
                   _mm_unpacklo_epi32(pair(apcol[6] + slPitch), pair(apcol[7] + slPitch)));
}

// Bilinear sampling of four pixels' texel pairs, modulated by the current colour.
SWR_AVX2 __m256i Sample8(__m256i yTop, __m256i yBottom, __m256i yWeightX, __m256i yWeightY, __m256i yColor) {
  const __m256i yZero = _mm256_setzero_si256();
  const __m256i yUpper = Lerp8(_mm256_unpacklo_epi8(yTop, yZero), _mm256_unpackhi_epi8(yTop, yZero), yWeightX);
  const __m256i yLower =
      Lerp8(_mm256_unpacklo_epi8(yBottom, yZero), _mm256_unpackhi_epi8(yBottom, yZero), yWeightX);
  return Multiply8(Lerp8(yUpper, yLower, yWeightY), yColor);
}

// The source mixed over the stored pixels by its alpha.
SWR_AVX2 __m256i MixOver8(__m256i yStored, __m256i yNew) {
  return Lerp8(yStored, yNew, AlphaWeight8(yNew));
}

// What the second pass needs of a group of eight pixels: their texel pairs and their weights.
struct CTexelGroup {
  __m256i tg_yTopA, tg_yTopB, tg_yBottomA, tg_yBottomB;
  __m256i tg_yWeightX, tg_yWeightY;
};

// The span goes in runs of up to eight groups, each in two passes: first the coordinates, weights and texels
// of every group, then their sampling, blending and stores. The groups of a pass don't wait for each other
// (only the coordinates' chain runs from one to the next), so the processor overlaps them, where one long
// pass per group would stall on each group's chain of coordinates, addresses and loads.
constexpr SLONG GROUPS_PER_RUN = 8;

template <BOOL bAlphaMix> [[gnu::target("avx2")]] void ShadeTextureSpan8By(const CRasterSpan &rsp, COLOR colColor) {
  const CRasterState &rs = ras_rsState;
  const CShadeDraw sd = s_sd;
  COLOR *pcolRow = rs.rs_pcolViewColor + rsp.rsp_slRow * rs.rs_slBufferWidth;
  const BOOL bConstantW = rsp.rsp_fOneOverWDX == 0.0f;
  const __m256 yConstantW = _mm256_set1_ps(1.0f / rsp.rsp_fOneOverW);
  const Vector4f &vTex = rsp.rsp_avAttribute[GFU_SSI_TEX], &vTexDX = rsp.rsp_avAttributeDX[GFU_SSI_TEX];
  __m128 xChain = _mm_setr_ps(vTex.x, vTex.y, rsp.rsp_fOneOverW, 0.0f);
  const __m128 xStep = _mm_setr_ps(vTexDX.x, vTexDX.y, rsp.rsp_fOneOverWDX, 0.0f);
  const __m128i xRowShift = _mm_cvtsi32_si128(std::countr_zero(ULONG(sd.sd_slTexelPitch)));
  const COLOR *pcolTexels = sd.sd_pcolTexels;
  const SLONG slPitch = sd.sd_slTexelPitch;
  alignas(32) CTexelGroup atg[GROUPS_PER_RUN];
  // The next row's span most likely covers about the same columns; its words are asked for while this one is
  // drawn, when they lie within the buffer.
  if (rs.rs_slBufferWidth + rsp.rsp_slEnd - 1 < sd.sd_pcolBufferEnd - pcolRow) {
    const COLOR *pcolNextEnd = pcolRow + rs.rs_slBufferWidth + rsp.rsp_slEnd - 1;
    for (const COLOR *pcol = pcolRow + rs.rs_slBufferWidth + rsp.rsp_slFirst; pcol < pcolNextEnd; pcol += 16)
      _mm_prefetch(reinterpret_cast<const char *>(pcol), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(pcolNextEnd), _MM_HINT_T0);
  }

  for (SLONG slRun = rsp.rsp_slFirst; slRun < rsp.rsp_slEnd; slRun += 8 * GROUPS_PER_RUN) {
    const SLONG ctGroups = std::min<SLONG>(GROUPS_PER_RUN, (rsp.rsp_slEnd - slRun + 7) / 8);
    {
      const __m256i yMaskX = _mm256_set1_epi32(sd.sd_slMaskX), yMaskY = _mm256_set1_epi32(sd.sd_slMaskY);
      const __m256i yOne = _mm256_set1_epi32(1);
      for (SLONG iGroup = 0; iGroup < ctGroups; iGroup++) {
        CTexelGroup &tg = atg[iGroup];
        __m256 yTexU, yTexV, yOneOverW;
        Chain8(xChain, xStep, yTexU, yTexV, yOneOverW);
        const __m256 yW = bConstantW ? yConstantW : _mm256_div_ps(_mm256_set1_ps(1.0f), yOneOverW);
        __m256i yColumn, yRow;
        Axis8(_mm256_mul_ps(yTexU, yW), sd.sd_fWidth, yColumn, tg.tg_yWeightX);
        Axis8(_mm256_mul_ps(yTexV, yW), sd.sd_fHeight, yRow, tg.tg_yWeightY);
        const __m256i yX0 = _mm256_and_si256(yColumn, yMaskX), yY0 = _mm256_and_si256(yRow, yMaskY);
        alignas(32) SLONG aslTop[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(aslTop),
                           _mm256_add_epi32(_mm256_sll_epi32(yY0, xRowShift), yX0));
        // Most pixels' right texels are their left ones' neighbours, and their lower texels lie a row below.
        if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi32(yX0, yMaskX),
                                                 _mm256_cmpeq_epi32(yY0, yMaskY))) == 0) [[likely]] {
          Pairs8(pcolTexels, aslTop, slPitch, tg.tg_yTopA, tg.tg_yTopB, tg.tg_yBottomA, tg.tg_yBottomB);
        } else {
          // Where a pair wraps, each of the four texels is fetched on its own.
          const __m256i yX1 = _mm256_and_si256(_mm256_add_epi32(yColumn, yOne), yMaskX);
          const __m256i yRow0 = _mm256_sll_epi32(yY0, xRowShift);
          const __m256i yRow1 =
              _mm256_sll_epi32(_mm256_and_si256(_mm256_add_epi32(yRow, yOne), yMaskY), xRowShift);
          const int *piTexels = reinterpret_cast<const int *>(pcolTexels);
          const __m256i yTopLeft = _mm256_i32gather_epi32(piTexels, _mm256_add_epi32(yRow0, yX0), 4);
          const __m256i yTopRight = _mm256_i32gather_epi32(piTexels, _mm256_add_epi32(yRow0, yX1), 4);
          const __m256i yBottomLeft = _mm256_i32gather_epi32(piTexels, _mm256_add_epi32(yRow1, yX0), 4);
          const __m256i yBottomRight = _mm256_i32gather_epi32(piTexels, _mm256_add_epi32(yRow1, yX1), 4);
          tg.tg_yTopA = _mm256_unpacklo_epi64(yTopLeft, yTopRight);
          tg.tg_yTopB = _mm256_unpackhi_epi64(yTopLeft, yTopRight);
          tg.tg_yBottomA = _mm256_unpacklo_epi64(yBottomLeft, yBottomRight);
          tg.tg_yBottomB = _mm256_unpackhi_epi64(yBottomLeft, yBottomRight);
        }
      }
    }
    const __m256i yColor = _mm256_cvtepu8_epi16(_mm_set1_epi32(SLONG(colColor)));
    const __m256i yZero = _mm256_setzero_si256();
    for (SLONG iGroup = 0; iGroup < ctGroups; iGroup++) {
      const CTexelGroup &tg = atg[iGroup];
      const SLONG slX = slRun + 8 * iGroup;
      const SLONG ctPixels = std::min<SLONG>(8, rsp.rsp_slEnd - slX);
      __m256i yWeightXA, yWeightXB, yWeightYA, yWeightYB;
      SpreadWeights8(tg.tg_yWeightX, yWeightXA, yWeightXB);
      SpreadWeights8(tg.tg_yWeightY, yWeightYA, yWeightYB);
      __m256i yNewA = Sample8(tg.tg_yTopA, tg.tg_yBottomA, yWeightXA, yWeightYA, yColor);
      __m256i yNewB = Sample8(tg.tg_yTopB, tg.tg_yBottomB, yWeightXB, yWeightYB, yColor);
      COLOR *pcol = pcolRow + slX;
      if (ctPixels == 8 || pcol + 8 <= sd.sd_pcolBufferEnd) [[likely]] {
        // A group that reaches past the span's end stores the words beyond it as they were.
        const __m256i yStored = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pcol));
        if constexpr (bAlphaMix) {
          yNewA = MixOver8(_mm256_unpacklo_epi8(yStored, yZero), yNewA);
          yNewB = MixOver8(_mm256_unpackhi_epi8(yStored, yZero), yNewB);
        }
        __m256i yResult = _mm256_packus_epi16(yNewA, yNewB);
        if (ctPixels < 8) {
          const __m256i yKeep =
              _mm256_cmpgt_epi32(_mm256_set1_epi32(ctPixels), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
          yResult = _mm256_blendv_epi8(yStored, yResult, yKeep);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pcol), yResult);
      } else {
        alignas(32) COLOR acol[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        std::copy(pcol, pcol + ctPixels, acol);
        if constexpr (bAlphaMix) {
          const __m256i yStored = _mm256_load_si256(reinterpret_cast<const __m256i *>(acol));
          yNewA = MixOver8(_mm256_unpacklo_epi8(yStored, yZero), yNewA);
          yNewB = MixOver8(_mm256_unpackhi_epi8(yStored, yZero), yNewB);
        }
        _mm256_store_si256(reinterpret_cast<__m256i *>(acol), _mm256_packus_epi16(yNewA, yNewB));
        std::copy(acol, acol + ctPixels, pcol);
      }
    }
  }
}
#undef SWR_AVX2
#endif

#if defined(__SSE2__)
// A textured span modulated by a colour. Spans of up to four pixels (the short rows of glyphs) go four at a
// time even with AVX2: both give the same bytes, and the shorter form has less to set up.
template <BOOL bAlphaMix> void ShadeTextureSpanBy(const CRasterSpan &rsp, COLOR colColor) {
#if defined(RAS_AVX2)
  if (ras_bUseAvx2 && rsp.rsp_slEnd - rsp.rsp_slFirst > 4) {
    ShadeTextureSpan8By<bAlphaMix>(rsp, colColor);
    return;
  }
#endif
  ShadeTextureSpanWideBy<bAlphaMix>(rsp, colColor);
}

// The textured spans modulated by the current colour.
template <BOOL bAlphaMix> void ShadeTextureSpan(const CRasterSpan &rsp) {
  ShadeTextureSpanBy<bAlphaMix>(rsp, s_sd.sd_colColor);
}

// A texture times the vertex colour, otherwise as ShadeTextureSpan: the glyphs of text, whose corners all
// carry the text's colour. A span whose colour is one colour goes through the textured span with that colour,
// which multiplies texel and colour as colMultiply does; any other goes pixel by pixel as ShadeSpan.
template <BOOL bAlphaMix> void ShadeTextureVertexSpan(const CRasterSpan &rsp) {
  COLOR col;
  if (!ConstantSpanColor(rsp, col)) {
    ShadeSpan<SHADE_TEXTURE_VERTEX, FALSE, FALSE, bAlphaMix ? BLEND_ALPHA : BLEND_NONE>(rsp);
    return;
  }
  ShadeTextureSpanBy<bAlphaMix>(rsp, col);
}
#endif

// A constant colour without depth test and blending, written whole: a plain fill.
void FillSpan(const CRasterSpan &rsp) {
  const CRasterState &rs = ras_rsState;
  rasFillWords(rs.rs_pcolViewColor + rsp.rsp_slRow * rs.rs_slBufferWidth + rsp.rsp_slFirst,
               rsp.rsp_slEnd - rsp.rsp_slFirst, rasPrepareFill(s_sd.sd_colColor));
}

// For a constant colour that the alpha test always refuses.
void SkipSpan(const CRasterSpan &) {}

constexpr INDEX SpanIndex(INDEX iShade, BOOL bDepth, BOOL bAlphaTest, INDEX iBlend) {
  return ((iShade * 2 + (bDepth ? 1 : 0)) * 2 + (bAlphaTest ? 1 : 0)) * BLEND_COUNT + iBlend;
}

constexpr INDEX SPAN_FUNCTIONS = SHADE_COUNT * 2 * 2 * BLEND_COUNT;

template <INDEX iShade, BOOL bDepth, BOOL bAlphaTest, INDEX iBlend> constexpr FRasterSpanFunction SpanFunction() {
  if constexpr (iShade == SHADE_VERTEX) {
    return &ShadeVertexSpan<bDepth, bAlphaTest, iBlend>;
  } else {
    return &ShadeSpan<iShade, bDepth, bAlphaTest, iBlend>;
  }
}

template <INDEX... aiIndex>
constexpr std::array<FRasterSpanFunction, SPAN_FUNCTIONS>
MakeSpanTable(std::integer_sequence<INDEX, aiIndex...>) {
  return {SpanFunction<aiIndex / (BLEND_COUNT * 4), BOOL((aiIndex / (BLEND_COUNT * 2)) % 2),
                       BOOL((aiIndex / BLEND_COUNT) % 2), aiIndex % BLEND_COUNT>()...};
}

constexpr std::array<FRasterSpanFunction, SPAN_FUNCTIONS> SPAN_TABLE =
    MakeSpanTable(std::make_integer_sequence<INDEX, SPAN_FUNCTIONS>());

BOOL IsCarried(INDEX iSlot) {
  return (ras_rsState.rs_ulAttributeMask & (ULONG(1) << iSlot)) != 0;
}

} // namespace

FRasterSpanFunction sfwChooseShadeSpan() {
  const CRasterState &rs = ras_rsState;
  const CGfxRenderState &grs = gfx_grsRenderState;
  // Depth without colour is rare enough to go pixel by pixel.
  if (rs.rs_pcolViewColor == nullptr) return nullptr;
  CShadeDraw &sd = s_sd;
  const CRasterTexture &rt = rs.rs_artTextures[0];
  const GfuSimpleShader eShader = grs.grs_eSimpleShader;
  const BOOL bTextured =
      (eShader == GFU_SHD_POS_TEX || eShader == GFU_SHD_POS_TEX_COL) && rt.rt_pcolTexels != nullptr;
  INDEX iShade = SHADE_CONSTANT;
  if (bTextured) {
    iShade = eShader == GFU_SHD_POS_TEX_COL ? SHADE_TEXTURE_VERTEX : SHADE_TEXTURE;
  } else if (eShader == GFU_SHD_POS_COL) {
    iShade = SHADE_VERTEX;
  }
  // The pixel function reads whatever the fragment last held for an attribute the draw does not carry; that
  // is left to it.
  if ((iShade == SHADE_TEXTURE || iShade == SHADE_TEXTURE_VERTEX) && !IsCarried(GFU_SSI_TEX)) return nullptr;
  if ((iShade == SHADE_VERTEX || iShade == SHADE_TEXTURE_VERTEX) && !IsCarried(GFU_SSI_COL)) return nullptr;

  sd.sd_colColor = grs.grs_colColor;
  sd.sd_pcolBufferEnd = rs.rs_pcolColorBuffer + SQUAD(rs.rs_slBufferWidth) * rs.rs_slBufferHeight;
  sd.sd_colWriteMask = grs.grs_colWriteMask;
  sd.sd_bFullMask = grs.grs_colWriteMask == 0xFFFFFFFF;
  sd.sd_eDepthFunc = grs.grs_eDepthFunc;
  sd.sd_bDepthWrite = grs.grs_bDepthWrite;
  sd.sd_eAlphaFunc = grs.grs_eAlphaFunc;
  sd.sd_slAlphaRef = grs.grs_slAlphaRef;
  sd.sd_eBlendSource = grs.grs_eBlendSource;
  sd.sd_eBlendDestination = grs.grs_eBlendDestination;
  if (bTextured) {
    sd.sd_prt = &rt;
    sd.sd_pcolTexels = rt.rt_pcolTexels;
    sd.sd_slTexelPitch = rt.rt_slWidth;
    const BOOL bPowersOfTwo =
        (rt.rt_slWidth & (rt.rt_slWidth - 1)) == 0 && (rt.rt_slHeight & (rt.rt_slHeight - 1)) == 0;
    sd.sd_bMaskAddressing = bPowersOfTwo && rt.rt_eWrapU == GFX_REPEAT && rt.rt_eWrapV == GFX_REPEAT;
    sd.sd_slMaskX = rt.rt_slWidth - 1;
    sd.sd_slMaskY = rt.rt_slHeight - 1;
    sd.sd_fWidth = FLOAT(rt.rt_slWidth);
    sd.sd_fHeight = FLOAT(rt.rt_slHeight);
    if (iShade == SHADE_TEXTURE) PrepareModulateTable(grs.grs_colColor);
  }

  const BOOL bDepth = grs.grs_bDepthTest && rs.rs_pulViewDepth != nullptr;
  BOOL bAlphaTest = grs.grs_bAlphaTest;
  INDEX iBlend = BLEND_NONE;
  if (grs.grs_bBlend) {
    const BOOL bAlphaMix =
        grs.grs_eBlendSource == GFX_SRC_ALPHA && grs.grs_eBlendDestination == GFX_INV_SRC_ALPHA;
    const BOOL bReplace = grs.grs_eBlendSource == GFX_ONE && grs.grs_eBlendDestination == GFX_ZERO;
    iBlend = bAlphaMix ? BLEND_ALPHA : (bReplace ? BLEND_NONE : BLEND_GENERAL);
  }
  if (iShade == SHADE_CONSTANT && bAlphaTest) {
    // A constant colour passes the alpha test everywhere or nowhere.
    if (!rasComparePasses(grs.grs_eAlphaFunc, SLONG(grs.grs_colColor >> 24), grs.grs_slAlphaRef)) {
      ras_rsState.rs_bSpanExtentOnly = TRUE;
      return SkipSpan;
    }
    bAlphaTest = FALSE;
  }
  if (iShade == SHADE_CONSTANT && !bDepth && iBlend == BLEND_NONE && sd.sd_bFullMask) {
    ras_rsState.rs_bSpanExtentOnly = TRUE;
    ras_rsState.rs_bSpanFill = TRUE;
    ras_rsState.rs_colSpanFill = sd.sd_colColor;
    return FillSpan;
  }
#if defined(__SSE2__)
  if ((iShade == SHADE_TEXTURE || iShade == SHADE_TEXTURE_VERTEX) && sd.sd_bMaskAddressing && !bDepth &&
      !bAlphaTest && iBlend != BLEND_GENERAL && sd.sd_bFullMask) {
    if (iShade == SHADE_TEXTURE_VERTEX) {
      return iBlend == BLEND_ALPHA ? ShadeTextureVertexSpan<TRUE> : ShadeTextureVertexSpan<FALSE>;
    }
    return iBlend == BLEND_ALPHA ? ShadeTextureSpan<TRUE> : ShadeTextureSpan<FALSE>;
  }
#endif
  return SPAN_TABLE[size_t(SpanIndex(iShade, bDepth, bAlphaTest, iBlend))];
}
