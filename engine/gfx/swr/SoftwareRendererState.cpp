// The software renderer's state entries: each stores its value in the front end's mirror and in the
// rasteriser's render state, with the clamps that the function table fixes.

#include "engine/gfx/swr/SoftwareRendererInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/CodeGuard.h"

namespace {

BOOL IsBlend(GfxBlend e) {
  // The test counts on the enum's values running without a gap from MIN to MAX, so a new blend
  // factor must lie between them.
  return e >= GFX_BLEND_MIN && e <= GFX_BLEND_MAX;
}

BOOL IsComp(GfxComp e) {
  return e >= GFX_COMP_MIN && e <= GFX_COMP_MAX;
}

// The rasteriser takes the alpha reference as a byte.
SLONG AlphaRefByte(FLOAT fReference) {
  // Callers clamp to 0..1 first, so the result stays within 0..255. It is rounded to the nearest
  // byte, halves going up: 0.5 gives 127.5 and so 128.
  return SLONG(std::lround(fReference * 255.0f));
}

// Clears the rectangle of canvas pixels, or the whole target when it covers the whole canvas.
void ClearCanvasRect(ULONG ulTargets, const Box2l &box, COLOR colColor, FLOAT fDepth) {
  ULONG ulFlags = 0;
  if (ulTargets & GFX_COLOR_BUFFER) ulFlags |= RAS_CLEAR_COLOR;
  if (ulTargets & GFX_DEPTH_BUFFER) ulFlags |= RAS_CLEAR_DEPTH;
  // Only the colour and depth bits are translated, so a call that names just the stencil ends here
  // without clearing anything.
  if (ulFlags == 0) return;
  // Depth words are non-negative FLOATs; a depth outside 0..1 could not be told from stored depths.
  const FLOAT fClamped = sfwClampF(fDepth, 0.0f, 1.0f);
  ULONG ulDepth;
  // The bits of the FLOAT are copied, not its value converted, because the depth buffer holds
  // FLOATs in ULONG words: 1.0 becomes 0x3F800000.
  std::memcpy(&ulDepth, &fClamped, 4);
  GfxCanvasInfo ci;
  gfxGetCanvasInfo(gfx_scState.sc_pCurrentCanvas, ci);
  if (box.x0 == 0 && box.y0 == 0 && box.x1 == ci.ci_pixWidth && box.y1 == ci.ci_pixHeight) {
    rasClear(ulFlags, nullptr, colColor, ulDepth);
    return;
  }
  const SLONG aslRect[4] = {box.x0, box.y0, box.x1, box.y1};
  rasClear(ulFlags, aslRect, colColor, ulDepth);
}

} // namespace

void sfwEnableDepthWrite() {
  gfx_scState.sc_bDepthWrite = TRUE;
  gfx_grsRenderState.grs_bDepthWrite = TRUE;
}

void sfwEnableDepthTest() {
  gfx_scState.sc_bDepthTest = TRUE;
  gfx_grsRenderState.grs_bDepthTest = TRUE;
}

void sfwEnableAlphaTest() {
  // The global switch wins over the call: while it is set, enabling leaves the test off. Mirror
  // and rasteriser get the same result, so the mirror shows what is in effect, not what was asked
  // for.
  const BOOL bOn = !gfx_bNoAlphaTesting;
  gfx_scState.sc_bAlphaTest = bOn;
  gfx_grsRenderState.grs_bAlphaTest = bOn;
}

void sfwEnableBlend() {
  const BOOL bOn = !gfx_bNoAlphaBlending;
  gfx_scState.sc_bBlend = bOn;
  gfx_grsRenderState.grs_bBlend = bOn;
}

void sfwEnableClipPlane() {
  // Only the mirror changes here; no rasteriser field is written.
  gfx_scState.sc_bClipPlaneTest = TRUE;
}

void sfwDisableDepthWrite() {
  gfx_scState.sc_bDepthWrite = FALSE;
  gfx_grsRenderState.grs_bDepthWrite = FALSE;
}

void sfwDisableDepthTest() {
  gfx_scState.sc_bDepthTest = FALSE;
  gfx_grsRenderState.grs_bDepthTest = FALSE;
}

void sfwDisableAlphaTest() {
  gfx_scState.sc_bAlphaTest = FALSE;
  gfx_grsRenderState.grs_bAlphaTest = FALSE;
}

void sfwDisableBlend() {
  gfx_scState.sc_bBlend = FALSE;
  gfx_grsRenderState.grs_bBlend = FALSE;
}

void sfwDisableClipPlane() {
  gfx_scState.sc_bClipPlaneTest = FALSE;
}

void sfwBlendFunc(GfxBlend eSource, GfxBlend eDestination) {
  // Both factors are checked before either is stored, so one bad argument leaves the previous pair
  // whole.
  if (!IsBlend(eSource) || !IsBlend(eDestination)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  gfx_scState.sc_eBlendSource = eSource;
  gfx_scState.sc_eBlendDestination = eDestination;
  gfx_grsRenderState.grs_eBlendSource = eSource;
  gfx_grsRenderState.grs_eBlendDestination = eDestination;
}

void sfwAlphaFunc(GfxComp eFunction, FLOAT fReference) {
  if (!IsComp(eFunction)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const FLOAT fClamped = sfwClampF(fReference, 0.0f, 1.0f);
  gfx_scState.sc_eAlphaFunc = eFunction;
  // The mirror keeps the clamped FLOAT, while the rasteriser gets it rounded to a byte, so the two
  // can differ slightly.
  gfx_scState.sc_fAlphaRef = fClamped;
  gfx_grsRenderState.grs_eAlphaFunc = eFunction;
  gfx_grsRenderState.grs_slAlphaRef = AlphaRefByte(fClamped);
}

void sfwDepthFunc(GfxComp eFunction) {
  if (!IsComp(eFunction)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  gfx_scState.sc_eDepthFunc = eFunction;
  gfx_grsRenderState.grs_eDepthFunc = eFunction;
}

void sfwDepthRange(FLOAT fNear, FLOAT fFar) {
  const FLOAT fN = sfwClampF(fNear, 0.0f, 0.999f);
  FLOAT fF = sfwClampF(fFar, 0.001f, 1.0f);
  // Far must lie at least 0.001 beyond near, so a reversed range is not kept: near 0.8 with far
  // 0.3 becomes 0.8 and 0.801. Near stops at 0.999 to leave room for that gap.
  if (!(fF - fN >= 0.001f)) fF = fN + 0.001f;
  gfx_scState.sc_fDepthNear = fN;
  gfx_scState.sc_fDepthFar = fF;
  gfx_grsRenderState.grs_fDepthNear = fN;
  gfx_grsRenderState.grs_fDepthFar = fF;
}

void sfwCullFace(GfxPolyFace eFace) {
  if (eFace != GFX_NONE && eFace != GFX_FRONT && eFace != GFX_BACK) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  gfx_scState.sc_eCullFace = eFace;
  gfx_grsRenderState.grs_eCullFace = eFace;
}

void sfwFrontFace(GfxPolyFace eWinding) {
  BOOL bCCW;
  if (eWinding == GFX_CCW) {
    bCCW = TRUE;
  } else if (eWinding == GFX_CW) {
    bCCW = FALSE;
  } else if (eWinding == GFX_FLIP) {
    // A flip is relative to the winding in the mirror, so two flips cancel out. The rasteriser is
    // only ever given GFX_CCW or GFX_CW.
    bCCW = !gfx_scState.sc_bFrontFaceCCW;
  } else {
    DBG_CODEGUARD_ONCE();
    return;
  }
  gfx_scState.sc_bFrontFaceCCW = bCCW;
  gfx_grsRenderState.grs_eFrontFace = bCCW ? GFX_CCW : GFX_CW;
}

void sfwColorMask(BOOL bRed, BOOL bGreen, BOOL bBlue, BOOL bAlpha) {
  COLOR colMask = 0;
  if (bRed) colMask |= 0xFF000000;
  if (bGreen) colMask |= 0x00FF0000;
  if (bBlue) colMask |= 0x0000FF00;
  if (bAlpha) colMask |= 0x000000FF;
  gfx_scState.sc_colColorMask = colMask;
  // The mirror holds the arguments in their order from the top bits down; the rasteriser masks the channels
  // they name in its own pixels (0xAARRGGBB).
  COLOR colWriteMask = 0;
  // With red alone, the mirror holds 0xFF000000 and the rasteriser 0x00FF0000, so the two masks
  // cannot be exchanged.
  if (bRed) colWriteMask |= 0x00FF0000;
  if (bGreen) colWriteMask |= 0x0000FF00;
  if (bBlue) colWriteMask |= 0x000000FF;
  if (bAlpha) colWriteMask |= 0xFF000000;
  gfx_grsRenderState.grs_colWriteMask = colWriteMask;
}

BOOL sfwEnableFog() {
  // The previous state is returned so that a caller can put it back afterwards.
  const BOOL bWasOn = gfx_scState.sc_bFog;
  gfx_scState.sc_bFog = TRUE;
  return bWasOn;
}

BOOL sfwDisableFog() {
  const BOOL bWasOn = gfx_scState.sc_bFog;
  gfx_scState.sc_bFog = FALSE;
  return bWasOn;
}

void sfwFogColor(COLOR colFog) {
  gfx_scState.sc_colFog = colFog;
}

void sfwFogRange(FLOAT fStart, FLOAT fEnd) {
  // Both distances are stored as given, without a clamp or a check of their order.
  gfx_scState.sc_fFogStart = fStart;
  gfx_scState.sc_fFogEnd = fEnd;
}

void sfwSetProjectionMatrix(const FLOAT *pfMatrix) {
  if (pfMatrix == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Matrix44f mP;
  // The sixteen values are copied in memory order with no transpose, so the caller's layout must
  // match that of Matrix44f, beginning at m00.
  std::memcpy(&mP.m00, pfMatrix, 16 * sizeof(FLOAT));
  Matrix44f mAdjusted = mP;
  GfxDrawPortInfo dpi;
  // The projection covers the draw port's whole rectangle; the viewport is only its visible part, so the
  // projection is scaled and moved onto that part. An empty visible box shows nothing either way.
  if (gfxGetDrawPortInfo(gfx_scState.sc_pCurrentDrawPort, dpi) &&
      dpi.dpi_boxVisible.x1 != dpi.dpi_boxVisible.x0 && dpi.dpi_boxVisible.y1 != dpi.dpi_boxVisible.y0) {
    const Box2l &r = dpi.dpi_boxRect;
    const Box2l &v = dpi.dpi_boxVisible;
    // Height is taken as y0 - y1, which is negative, because pixel rows count downwards while clip
    // space y points up. The sign cancels in m11 and turns the shift in m13 the right way.
    const FLOAT fW = FLOAT(v.x1 - v.x0), fH = FLOAT(v.y0 - v.y1);
    Matrix44f mS = Matrix44f::Identity();
    // For a port spanning x 0..200 with 100..200 visible, the scale is 200 / 100 = 2 and the shift
    // (200 - 300) / 100 = -1. The port's centre, x = 0, then lands on -1, the left edge of the
    // visible part, and x = 1 stays at 1.
    mS.m00 = FLOAT(r.x1 - r.x0) / fW;
    mS.m03 = FLOAT((r.x0 + r.x1) - (v.x0 + v.x1)) / fW;
    mS.m11 = FLOAT(r.y0 - r.y1) / fH;
    mS.m13 = FLOAT((r.y0 + r.y1) - (v.y0 + v.y1)) / fH;
    // The fit is applied after the projection. Its shifts multiply w, so they still hold after the
    // perspective divide.
    mAdjusted = mS * mP;
  }
  // The fit uses the draw port current at this call, so after a change of port or visible box the
  // projection has to be set again.
  gfxStoreProjection(mP, mAdjusted);
  ras_rsState.rs_mProjection = mAdjusted;
}

void sfwPointSize(FLOAT fSize) {
  // The lower limit keeps the size above zero, and NaN also ends up there.
  gfx_scState.sc_fPointSize = sfwClampF(fSize, 0.01f, gfx_fMaxPointSize);
}

void sfwLineWidth(FLOAT fWidth) {
  gfx_scState.sc_fLineWidth = sfwClampF(fWidth, 0.01f, gfx_fMaxLineWidth);
}

void sfwPolygonMode(GfxPolyMode eMode) {
  if (eMode != GFX_FILL && eMode != GFX_LINE && eMode != GFX_POINT) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  gfx_scState.sc_ePolygonMode = eMode;
  gfx_grsRenderState.grs_ePolyMode = eMode;
}

void sfwPolygonOffset(FLOAT fFactor, FLOAT fUnits) {
  gfx_scState.sc_fPolygonOffsetFactor = fFactor;
  gfx_scState.sc_fPolygonOffsetUnits = fUnits;
  // The rasteriser takes one whole number of depth units.
  const FLOAT fCombined = sfwClampF(fFactor * 4.0f + fUnits, -1e9f, 1e9f);
  // The factor is folded into the units at 4 units each and then zeroed, so that it is not counted
  // twice. Factor 1 with units 1 gives 5; the mirror keeps the two original values.
  gfx_grsRenderState.grs_fOffsetFactor = 0.0f;
  gfx_grsRenderState.grs_fOffsetUnits = std::round(fCombined);
}

void sfwClearRectangle(ULONG ulTargets, PIX pixX, PIX pixY, PIX pixWidth, PIX pixHeight, COLOR colColor,
                       FLOAT fDepth, ULONG) {
  CDrawPort *pdp = gfx_scState.sc_pCurrentDrawPort;
  // The clip works on the arguments in place, so the lines below use what it leaves, still
  // measured from the port's corner.
  if (!gfxClipToDrawPort(pdp, &pixX, &pixY, &pixWidth, &pixHeight)) return;
  GfxDrawPortInfo dpi;
  gfxGetDrawPortInfo(pdp, dpi);
  // From port to canvas coordinates: a port at x = 100 with pixX = 10 and a width of 50 clears
  // columns 110 to 159, the right edge being exclusive.
  const SLONG slX0 = dpi.dpi_boxRect.x0 + pixX;
  const SLONG slY0 = dpi.dpi_boxRect.y0 + pixY;
  ClearCanvasRect(ulTargets, {slX0, slY0, slX0 + pixWidth, slY0 + pixHeight}, colColor, fDepth);
}

void sfwClearDrawPort(ULONG ulTargets, COLOR colColor, FLOAT fDepth, ULONG ulStencil) {
  GfxDrawPortInfo dpi;
  if (!gfxGetDrawPortInfo(gfx_scState.sc_pCurrentDrawPort, dpi)) return;
  sfwClearRectangle(ulTargets, 0, 0, dpi.dpi_boxRect.GetWidth(), dpi.dpi_boxRect.GetHeight(), colColor,
                    fDepth, ulStencil);
}

BOOL sfwSetClipRect(PIX pixX, PIX pixY, PIX pixWidth, PIX pixHeight) {
  CGfxRenderState &grs = gfx_grsRenderState;
  // Clipping is switched off first, so each early return below leaves no old rectangle in force.
  gfx_scState.sc_boxClip = GFX_EMPTY_CLIP;
  // The rasteriser's clip rectangle is off while its corners are the wrong way round.
  grs.grs_slClipX0 = 0;
  grs.grs_slClipY0 = 0;
  grs.grs_slClipX1 = -1;
  grs.grs_slClipY1 = -1;
  GfxDrawPortInfo dpi;
  if (!gfxGetDrawPortInfo(gfx_scState.sc_pCurrentDrawPort, dpi)) return FALSE;
  const Box2l &v = dpi.dpi_boxVisible;
  // A negative size asks for no clipping. The result still tells whether the port has a visible
  // part.
  if (pixWidth < 0 || pixHeight < 0) return v.x1 > v.x0 && v.y1 > v.y0;
  // In 64 bits, so that a rectangle near the ends of the 32-bit range cannot wrap around.
  const SQUAD x0 = SQUAD(dpi.dpi_boxRect.x0) + pixX;
  const SQUAD y0 = SQUAD(dpi.dpi_boxRect.y0) + pixY;
  Box2l box;
  // With 0..100 visible, a rectangle from 90 to 140 becomes 90..100. One from 150 to 170 becomes
  // 100..100: its corners are equal, not reversed, so it is stored as an empty clip and not as
  // clipping switched off.
  box.x0 = SLONG(std::clamp<SQUAD>(x0, v.x0, v.x1));
  box.y0 = SLONG(std::clamp<SQUAD>(y0, v.y0, v.y1));
  box.x1 = SLONG(std::clamp<SQUAD>(x0 + pixWidth, v.x0, v.x1));
  box.y1 = SLONG(std::clamp<SQUAD>(y0 + pixHeight, v.y0, v.y1));
  gfx_scState.sc_boxClip = box;
  grs.grs_slClipX0 = box.x0;
  grs.grs_slClipY0 = box.y0;
  grs.grs_slClipX1 = box.x1;
  grs.grs_slClipY1 = box.y1;
  // FALSE tells the caller that nothing of the rectangle is visible.
  return box.x1 > box.x0 && box.y1 > box.y0;
}
