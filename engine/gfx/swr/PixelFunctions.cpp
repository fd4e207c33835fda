#include "engine/gfx/swr/PixelFunctions.h"

#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/swr/RasterInternal.h"

#include <cmath>

namespace {

// Texel coordinates far outside any texture are brought into a range that converts to an integer safely; the
// wrap makes the exact value there irrelevant.
constexpr FLOAT TEXEL_LIMIT = 1e9f;

// A column or row wrapped into 0 .. size − 1. Masking is exact only for powers of two, so other sizes wrap by
// the remainder, taken upwards for negative coordinates.
SLONG WrapTexel(SLONG sl, SLONG slSize) {
  if ((slSize & (slSize - 1)) == 0) return sl & (slSize - 1);
  const SLONG slRest = sl % slSize;
  return slRest < 0 ? slRest + slSize : slRest;
}

// The texel at a column and a row, both wrapped to the texture.
COLOR Texel(const CRasterTexture &rt, SLONG slX, SLONG slY) {
  return rt.rt_pcolTexels[WrapTexel(slY, rt.rt_slHeight) * rt.rt_slWidth + WrapTexel(slX, rt.rt_slWidth)];
}

COLOR SampleBilinear(const CRasterTexture &rt, FLOAT fU, FLOAT fV) {
  const FLOAT fX = rasClampF(FLOAT(rt.rt_slWidth) * fU - 0.5f, -TEXEL_LIMIT, TEXEL_LIMIT);
  const FLOAT fY = rasClampF(FLOAT(rt.rt_slHeight) * fV - 0.5f, -TEXEL_LIMIT, TEXEL_LIMIT);
  const FLOAT fFloorX = std::floor(fX), fFloorY = std::floor(fY);
  const SLONG slX = SLONG(fFloorX), slY = SLONG(fFloorY);
  const SLONG slFracX = SLONG((fX - fFloorX) * 255.0f + 0.5f);
  const SLONG slFracY = SLONG((fY - fFloorY) * 255.0f + 0.5f);
  const COLOR colTop = colLerp(Texel(rt, slX, slY), Texel(rt, slX + 1, slY), slFracX);
  const COLOR colBottom = colLerp(Texel(rt, slX, slY + 1), Texel(rt, slX + 1, slY + 1), slFracX);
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
  const ULONG ulZ = rasFloatBits(rs.rs_rfFragment.rf_z);
  // A target without a depth buffer has nothing to test or write.
  ULONG *pulDepth = rs.rs_pulViewDepth != nullptr ? rs.rs_pulViewDepth + slIndex : nullptr;
  if (grs.grs_bDepthTest && pulDepth != nullptr && *pulDepth < ulZ) return;

  COLOR col = ShadeColor();
  const SLONG slAlpha = SLONG(col >> 24);
  if (grs.grs_bAlphaTest && slAlpha < grs.grs_slAlphaRef) return;
  if (rs.rs_pcolViewColor != nullptr) {
    COLOR &colStored = rs.rs_pcolViewColor[slIndex];
    if (grs.grs_bBlend) col = colLerp(colStored, col, slAlpha);
    colStored = col;
  }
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
  if (ulStored <= ulZ) return;
  // Without a bound texture nothing is cut out, as with the white texel that binding none gives.
  const CRasterTexture &rt = rs.rs_artTextures[0];
  if (rt.rt_pcolTexels != nullptr) {
    const Vector4f &vTex = rs.rs_rfFragment.rf_avAttribute[GFU_SSI_NOR];
    const FLOAT fX = rasClampF(std::floor(vTex.x * FLOAT(rt.rt_slWidth)), -TEXEL_LIMIT, TEXEL_LIMIT);
    const FLOAT fY = rasClampF(std::floor(vTex.y * FLOAT(rt.rt_slHeight)), -TEXEL_LIMIT, TEXEL_LIMIT);
    if (!(Texel(rt, SLONG(fX), SLONG(fY)) & 0x80000000)) return;
  }
  ulStored = ulZ;
}
