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

// A constant colour without depth test and blending, written whole: a plain fill.
void FillSpan(const CRasterSpan &rsp) {
  const CRasterState &rs = ras_rsState;
  COLOR *pcolRow = rs.rs_pcolViewColor + rsp.rsp_slRow * rs.rs_slBufferWidth;
  std::fill(pcolRow + rsp.rsp_slFirst, pcolRow + rsp.rsp_slEnd, s_sd.sd_colColor);
}

// For a constant colour that the alpha test always refuses.
void SkipSpan(const CRasterSpan &) {}

constexpr INDEX SpanIndex(INDEX iShade, BOOL bDepth, BOOL bAlphaTest, INDEX iBlend) {
  return ((iShade * 2 + (bDepth ? 1 : 0)) * 2 + (bAlphaTest ? 1 : 0)) * BLEND_COUNT + iBlend;
}

constexpr INDEX SPAN_FUNCTIONS = SHADE_COUNT * 2 * 2 * BLEND_COUNT;

template <INDEX... aiIndex> constexpr std::array<FRasterSpanFunction, SPAN_FUNCTIONS> MakeSpanTable(
    std::integer_sequence<INDEX, aiIndex...>) {
  return {&ShadeSpan<aiIndex / (BLEND_COUNT * 4), BOOL((aiIndex / (BLEND_COUNT * 2)) % 2),
                     BOOL((aiIndex / BLEND_COUNT) % 2), aiIndex % BLEND_COUNT>...};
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
  const BOOL bTextured = (eShader == GFU_SHD_POS_TEX || eShader == GFU_SHD_POS_TEX_COL) && rt.rt_pcolTexels != nullptr;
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
    const BOOL bAlphaMix = grs.grs_eBlendSource == GFX_SRC_ALPHA && grs.grs_eBlendDestination == GFX_INV_SRC_ALPHA;
    const BOOL bReplace = grs.grs_eBlendSource == GFX_ONE && grs.grs_eBlendDestination == GFX_ZERO;
    iBlend = bAlphaMix ? BLEND_ALPHA : (bReplace ? BLEND_NONE : BLEND_GENERAL);
  }
  if (iShade == SHADE_CONSTANT && bAlphaTest) {
    // A constant colour passes the alpha test everywhere or nowhere.
    if (!rasComparePasses(grs.grs_eAlphaFunc, SLONG(grs.grs_colColor >> 24), grs.grs_slAlphaRef)) return SkipSpan;
    bAlphaTest = FALSE;
  }
  if (iShade == SHADE_CONSTANT && !bDepth && iBlend == BLEND_NONE && sd.sd_bFullMask) return FillSpan;
  return SPAN_TABLE[size_t(SpanIndex(iShade, bDepth, bAlphaTest, iBlend))];
}
