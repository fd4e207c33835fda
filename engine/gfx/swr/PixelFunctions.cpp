/*
 * Decides what one covered pixel stores, for shaded and for depth-only drawing. The rasteriser
 * sets the fragment and the pixel index in ras_rsState before each call, so the functions take no
 * arguments. sfwShadePixel runs the depth test, ShadeColor, the alpha test and then the writes,
 * while the two depth functions keep the smaller depth word and ignore gfx_grsRenderState.
 */
#include "engine/gfx/swr/PixelFunctions.h"

#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/swr/FragmentOps.h"
#include "engine/gfx/swr/RasterInternal.h"

#include <cmath>

namespace {

// Texel coordinates far outside any texture are brought into a range that converts to an integer safely; the
// addressing makes the exact value there irrelevant.
constexpr FLOAT TEXEL_LIMIT = 1e9f;

COLOR SampleBilinear(const CRasterTexture &rt, FLOAT fU, FLOAT fV) {
  // The half-texel shift puts texel centres at whole numbers: width 4 and u = 0.5 give 1.5, so
  // columns 1 and 2 mix with fraction 128 of 255. Column slX + 1 may lie past the edge; rasTexel
  // wraps, clamps or takes the border.
  const FLOAT fX = rasClampF(FLOAT(rt.rt_slWidth) * fU - 0.5f, -TEXEL_LIMIT, TEXEL_LIMIT);
  const FLOAT fY = rasClampF(FLOAT(rt.rt_slHeight) * fV - 0.5f, -TEXEL_LIMIT, TEXEL_LIMIT);
  const SLONG slX = rasFloorToInt(fX), slY = rasFloorToInt(fY);
  const SLONG slFracX = SLONG((fX - FLOAT(slX)) * 255.0f + 0.5f);
  const SLONG slFracY = SLONG((fY - FLOAT(slY)) * 255.0f + 0.5f);
  const COLOR colTop = colLerp(rasTexel(rt, slX, slY), rasTexel(rt, slX + 1, slY), slFracX);
  const COLOR colBottom = colLerp(rasTexel(rt, slX, slY + 1), rasTexel(rt, slX + 1, slY + 1), slFracX);
  return colLerp(colTop, colBottom, slFracY);
}

COLOR ShadeColor() {
  const CRasterState &rs = ras_rsState;
  const CGfxRenderState &grs = gfx_grsRenderState;
  const CRasterFragment &rf = rs.rs_rfFragment;
  const GfuSimpleShader eShader = grs.grs_eSimpleShader;
  const CRasterTexture &rt = rs.rs_artTextures[0];
  const BOOL bTextured = eShader == GFU_SHD_POS_TEX || eShader == GFU_SHD_POS_TEX_COL;
  if (bTextured && rt.rt_pcolTexels != nullptr) {
    const Vector4f &vTex = rf.rf_avAttribute[GFU_SSI_TEX];
    const COLOR colTexel = SampleBilinear(rt, vTex.x, vTex.y);
    const COLOR colBase =
        eShader == GFU_SHD_POS_TEX_COL ? rasPackColor(rf.rf_avAttribute[GFU_SSI_COL]) : grs.grs_colColor;
    return colMultiply(colBase, colTexel);
  }
  if (eShader == GFU_SHD_POS_COL) return rasPackColor(rf.rf_avAttribute[GFU_SSI_COL]);
  return grs.grs_colColor;
}

} // namespace

void sfwShadePixel() {
  const CRasterState &rs = ras_rsState;
  const CGfxRenderState &grs = gfx_grsRenderState;
  const SLONG slIndex = rs.rs_slPixelIndex;
  // Bits of non-negative floats order like their values (0.5 is 0x3F000000, 1.0 is 0x3F800000), so
  // depths compare as integers.
  const ULONG ulZ = rasFloatBits(rs.rs_rfFragment.rf_z);
  // A target without a depth buffer has nothing to test or write.
  ULONG *pulDepth = rs.rs_pulViewDepth != nullptr ? rs.rs_pulViewDepth + slIndex : nullptr;
  if (grs.grs_bDepthTest && pulDepth != nullptr && !rasComparePasses(grs.grs_eDepthFunc, ulZ, *pulDepth)) return;

  const COLOR col = ShadeColor();
  // Must precede the count and both writes, so that a rejected fragment leaves no trace.
  if (grs.grs_bAlphaTest && !rasComparePasses(grs.grs_eAlphaFunc, SLONG(col >> 24), grs.grs_slAlphaRef)) return;
  if (rs.rs_pulPassedPixels != nullptr) ++*rs.rs_pulPassedPixels;
  if (rs.rs_pcolViewColor != nullptr) {
    COLOR &colStored = rs.rs_pcolViewColor[slIndex];
    colStored = rasOutputColor(grs, col, colStored);
  }
  // With the depth test off, depth stays unchanged even when depth writing is on.
  if (grs.grs_bDepthTest && grs.grs_bDepthWrite && pulDepth != nullptr) *pulDepth = ulZ;
}

void renDepthPixelMin() {
  const CRasterState &rs = ras_rsState;
  if (rs.rs_pulViewDepth == nullptr) return;
  ULONG &ulStored = rs.rs_pulViewDepth[rs.rs_slPixelIndex];
  const ULONG ulZ = rasFloatBits(rs.rs_rfFragment.rf_z);
  if (ulZ < ulStored) ulStored = ulZ;
}

void renDepthPixelAlphaTested() {
  const CRasterState &rs = ras_rsState;
  if (rs.rs_pulViewDepth == nullptr) return;
  ULONG &ulStored = rs.rs_pulViewDepth[rs.rs_slPixelIndex];
  const ULONG ulZ = rasFloatBits(rs.rs_rfFragment.rf_z);
  // An equal depth also stops here, before the cost of the texel lookup.
  if (ulStored <= ulZ) return;
  // Without a bound texture nothing is cut out, as with the white texel that binding none gives.
  const CRasterTexture &rt = rs.rs_artTextures[0];
  if (rt.rt_pcolTexels != nullptr) {
    const Vector4f &vTex = rs.rs_rfFragment.rf_avAttribute[GFU_SSI_NOR];
    // Takes the nearest texel, so no half-texel shift. Floor matters below zero: u = -0.1 at width
    // 4 gives column -1, where truncation would give 0.
    const FLOAT fX = rasClampF(std::floor(vTex.x * FLOAT(rt.rt_slWidth)), -TEXEL_LIMIT, TEXEL_LIMIT);
    const FLOAT fY = rasClampF(std::floor(vTex.y * FLOAT(rt.rt_slHeight)), -TEXEL_LIMIT, TEXEL_LIMIT);
    // The top bit of the colour is the top bit of alpha: 127 is cut out, 128 is kept.
    if (!(rasTexel(rt, SLONG(fX), SLONG(fY)) & 0x80000000)) return;
  }
  ulStored = ulZ;
}
