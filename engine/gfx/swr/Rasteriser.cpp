#include "engine/gfx/swr/Rasteriser.h"

#include "core/base/CodeGuard.h"
#include "engine/gfx/swr/RasterInternal.h"

#include <algorithm>

CRasterState ras_rsState;

namespace {

BOOL ProcessorHasAvx2() {
#if defined(RAS_AVX2)
  // Also called while static objects are built, before the processor's features would otherwise be read.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return FALSE;
#endif
}

// What a null texture binds: one opaque white texel.
const COLOR s_colWhiteTexel = 0xFFFFFFFF;

BOOL IsSlot(INDEX iSlot, INDEX ctSlots) {
  if (iSlot >= 0 && iSlot < ctSlots) return TRUE;
  DBG_CODEGUARD_ONCE();
  return FALSE;
}

} // namespace

BOOL ras_bUseAvx2 = ProcessorHasAvx2();

void rasAllowAvx2(BOOL bAllow) {
  ras_bUseAvx2 = bAllow && ProcessorHasAvx2();
}

namespace {

// Every frame starts with a clear of the whole picture, so the words go four to a store; rows that span the
// whole pitch are one run.
void FillRows(ULONG *pulBuffer, SLONG slPitch, SLONG slX0, SLONG slY0, SLONG slX1, SLONG slY1,
              ULONG ulValue) {
  const CRasterFill fill = rasPrepareFill(COLOR(ulValue));
  if (slX0 == 0 && slX1 == slPitch && SQUAD(slPitch) * (slY1 - slY0) <= SQUAD(0x7FFFFFFF)) {
    rasFillWords(pulBuffer + size_t(slY0) * size_t(slPitch), slPitch * (slY1 - slY0), fill);
    return;
  }
  for (SLONG slY = slY0; slY < slY1; slY++) {
    ULONG *pulRow = pulBuffer + size_t(slY) * size_t(slPitch);
    rasFillWords(pulRow + slX0, slX1 - slX0, fill);
  }
}

// The scissor rectangle of a draw, viewport-relative. The clip rectangle (when valid) replaces the unbounded
// default; either is then cut to the buffer, so that a viewport or clip rectangle reaching past the buffer
// never lets a pixel be written outside it.
void SetupScissor() {
  CRasterState &rs = ras_rsState;
  const CGfxRenderState &grs = gfx_grsRenderState;
  SLONG slX0 = -1000000, slY0 = -1000000, slX1 = 1000000, slY1 = 1000000;
  if (grs.grs_slClipX0 <= grs.grs_slClipX1 && grs.grs_slClipY0 <= grs.grs_slClipY1) {
    slX0 = grs.grs_slClipX0 - rs.rs_slViewX0;
    slY0 = grs.grs_slClipY0 - rs.rs_slViewY0;
    slX1 = grs.grs_slClipX1 - rs.rs_slViewX0;
    slY1 = grs.grs_slClipY1 - rs.rs_slViewY0;
  }
  rs.rs_slScissorX0 = std::max(slX0, -rs.rs_slViewX0);
  rs.rs_slScissorY0 = std::max(slY0, -rs.rs_slViewY0);
  rs.rs_slScissorX1 = std::min(slX1, rs.rs_slBufferWidth - rs.rs_slViewX0);
  rs.rs_slScissorY1 = std::min(slY1, rs.rs_slBufferHeight - rs.rs_slViewY0);
}

} // namespace

void rasSetBuffers(COLOR *pcolColor, ULONG *pulDepth, SLONG slWidth, SLONG slHeight) {
  CRasterState &rs = ras_rsState;
  rs.rs_pcolColorBuffer = pcolColor;
  rs.rs_pulDepthBuffer = pulDepth;
  rs.rs_slBufferWidth = slWidth;
  rs.rs_slBufferHeight = slHeight;
}

void rasSetViewport(SLONG slX0, SLONG slY0, SLONG slX1, SLONG slY1) {
  CRasterState &rs = ras_rsState;
  rs.rs_slViewX0 = slX0;
  rs.rs_slViewY0 = slY0;
  rs.rs_slViewWidth = slX1 - slX0;
  rs.rs_slViewHeight = slY1 - slY0;
  rs.rs_slOriginOffset = slY0 * rs.rs_slBufferWidth + slX0;
}

void rasSetArray(INDEX iSlot, SLONG slSize, GfxUsageType eType, SLONG slStride, const void *pData) {
  if (!IsSlot(iSlot, RAS_ARRAY_SLOTS)) return;
  CRasterArray &ra = ras_rsState.rs_araArrays[iSlot];
  ra.ra_pData = pData;
  ra.ra_slSize = slSize;
  ra.ra_slStride = slStride;
  ra.ra_eType = eType;
}

void rasClearArray(INDEX iSlot) {
  if (!IsSlot(iSlot, RAS_ARRAY_SLOTS)) return;
  ras_rsState.rs_araArrays[iSlot] = CRasterArray();
}

void rasSetConstants(INDEX iFirst, INDEX ctRegisters, const FLOAT *pfSource) {
  if (ctRegisters <= 0) return;
  if (pfSource == nullptr || iFirst < 0 || iFirst > RAS_CONSTANT_REGISTERS - ctRegisters) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (INDEX i = 0; i < ctRegisters; i++) {
    const FLOAT *pf = pfSource + 4 * i;
    ras_rsState.rs_avConstants[iFirst + i] = {pf[0], pf[1], pf[2], pf[3]};
  }
}

void rasSetTexture(INDEX iSlot, const COLOR *pcolTexels, SLONG slWidth, SLONG slHeight) {
  if (!IsSlot(iSlot, RAS_TEXTURE_SLOTS)) return;
  CRasterTexture &rt = ras_rsState.rs_artTextures[iSlot];
  // Pixel functions wrap texel coordinates into 0 .. size − 1, which needs sizes of at least 1; an empty
  // texture therefore binds the white texel as a null one does.
  if (pcolTexels == nullptr || slWidth < 1 || slHeight < 1) {
    if (pcolTexels != nullptr) DBG_CODEGUARD_ONCE();
    pcolTexels = &s_colWhiteTexel;
    slWidth = slHeight = 1;
  }
  rt.rt_pcolTexels = pcolTexels;
  rt.rt_slWidth = slWidth;
  rt.rt_slHeight = slHeight;
}

void rasSetTextureAddressing(INDEX iSlot, GfxTexWrap eWrapU, GfxTexWrap eWrapV, COLOR colBorder) {
  if (!IsSlot(iSlot, RAS_TEXTURE_SLOTS)) return;
  CRasterTexture &rt = ras_rsState.rs_artTextures[iSlot];
  // An unknown mode wraps, as the unit does before anything is set.
  const auto Known = [](GfxTexWrap e) { return e == GFX_CLAMP || e == GFX_BORDER ? e : GFX_REPEAT; };
  rt.rt_eWrapU = Known(eWrapU);
  rt.rt_eWrapV = Known(eWrapV);
  rt.rt_colBorder = colBorder;
}

void rasSetPixelFunction(FRasterPixelFunction pfFunction, FRasterSpanChooser pfSpanChooser) {
  ras_rsState.rs_pfPixelFunction = pfFunction;
  ras_rsState.rs_pfSpanChooser = pfSpanChooser;
}

void rasClear(ULONG ulFlags, const SLONG *pslRect, ULONG ulColor, ULONG ulDepth) {
  const CRasterState &rs = ras_rsState;
  const SLONG slWidth = rs.rs_slBufferWidth, slHeight = rs.rs_slBufferHeight;
  SLONG slX0 = 0, slY0 = 0, slX1 = slWidth, slY1 = slHeight;
  // A rectangle is cut to the buffer: parts outside it have no pixels to fill.
  if (pslRect != nullptr) {
    slX0 = std::max(pslRect[0], SLONG(0));
    slY0 = std::max(pslRect[1], SLONG(0));
    slX1 = std::min(pslRect[2], slWidth);
    slY1 = std::min(pslRect[3], slHeight);
  }
  if (slX0 >= slX1 || slY0 >= slY1) return;
  if ((ulFlags & RAS_CLEAR_COLOR) && rs.rs_pcolColorBuffer != nullptr) {
    FillRows(rs.rs_pcolColorBuffer, slWidth, slX0, slY0, slX1, slY1, ulColor);
  }
  if ((ulFlags & RAS_CLEAR_DEPTH) && rs.rs_pulDepthBuffer != nullptr) {
    FillRows(rs.rs_pulDepthBuffer, slWidth, slX0, slY0, slX1, slY1, ulDepth);
  }
}

BOOL rasBeginDraw() {
  CRasterState &rs = ras_rsState;
  if (rs.rs_araArrays[GFU_SSI_POS].ra_pData == nullptr) return FALSE;
  if (rs.rs_slViewWidth <= 0 || rs.rs_slViewHeight <= 0) return FALSE;
  if (rs.rs_pcolColorBuffer == nullptr && rs.rs_pulDepthBuffer == nullptr) return FALSE;

  SetupScissor();
  rs.rs_mCombined =
      rs.rs_mProjection * Matrix44f::FromMatrix34(rs.rs_mView) * Matrix44f::FromMatrix34(rs.rs_mModel);

  const CGfxRenderState &grs = gfx_grsRenderState;
  rs.rs_fDepthOffset = grs.grs_fDepthNear;
  rs.rs_fDepthScale = grs.grs_fDepthFar - grs.grs_fDepthNear;
  // The origin offset follows the current buffer width even if the buffers changed after the viewport was
  // set; a stale pitch would misplace every pixel and could write past the buffer.
  rs.rs_slOriginOffset = rs.rs_slViewY0 * rs.rs_slBufferWidth + rs.rs_slViewX0;
  rs.rs_pcolViewColor =
      rs.rs_pcolColorBuffer != nullptr ? rs.rs_pcolColorBuffer + rs.rs_slOriginOffset : nullptr;
  rs.rs_pulViewDepth =
      rs.rs_pulDepthBuffer != nullptr ? rs.rs_pulDepthBuffer + rs.rs_slOriginOffset : nullptr;

  rs.rs_vCurrentColor = rasUnpackColor(grs.grs_colColor);
  return TRUE;
}

const COLOR *rasGetWhiteTexel() { return &s_colWhiteTexel; }
