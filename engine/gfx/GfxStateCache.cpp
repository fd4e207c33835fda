/*
 * Keeps one shared copy of the render state, gfx_scState, and works from it. Selecting a draw port
 * compares canvas and key with that copy before it calls into the API. The matrix setters store
 * their input and clear validity bits, and gfxSetMatrixConstants rebuilds a product when its bit
 * is clear, then uploads it. gfxGetStatus and gfxClipToDrawPort answer from the stored values, so
 * these are right only while each state change also reaches the copy.
 */
#include "engine/gfx/GfxStateCache.h"

#include <algorithm>
#include <cstring>

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"

GfxStateCache gfx_scState;

namespace {

// Each value goes out as 4 bytes, so a type passed here must be 32 bits wide. The byte copy asks
// no alignment of pOutput.
void WriteWords(void *pOutput, const void *pWords, size_t ctWords) {
  std::memcpy(pOutput, pWords, ctWords * 4);
}

void WriteWord(void *pOutput, ULONG ulWord) {
  WriteWords(pOutput, &ulWord, 1);
}

void WriteFloat(void *pOutput, FLOAT f) {
  WriteWords(pOutput, &f, 1);
}

// The point that a view matrix maps to the origin: -Rt x t.
Vector3f ViewerPosition(const Matrix34f &mView) {
  Matrix33f mTransposed;
  mthTransposeMatrix33(mTransposed, mView.GetRotation());
  return -(mTransposed * mView.GetTranslation());
}

const char *APIName(GfxAPI eAPI) {
  if (eAPI == GFX_API_OGL) return "OpenGL";
  if (eAPI == GFX_API_D3D) return "Direct3D";
  return "SoftwareRenderer";
}

} // namespace

BOOL gfxSelectDrawPort(CDrawPort *pdp) {
  GfxDrawPortInfo dpi;
  if (!gfxGetDrawPortInfo(pdp, dpi) || dpi.dpi_pCanvas == nullptr) {
    // Forgetting the key as well makes the next selection set the viewport again, even for the
    // draw port that was current before. The canvas is kept, so going back to it needs no
    // activation.
    gfx_scState.sc_pCurrentDrawPort = nullptr;
    gfx_scState.sc_iDrawPortKey = 0;
    gfx_scState.sc_boxClip = GFX_EMPTY_CLIP;
    return FALSE;
  }
  if (dpi.dpi_pCanvas != gfx_scState.sc_pCurrentCanvas) {
    gfxActivateCanvas(dpi.dpi_pCanvas);
    gfx_scState.sc_pCurrentCanvas = dpi.dpi_pCanvas;
    // Keys are compared within one canvas only: clearing the key makes the test below set the
    // viewport on the new canvas.
    gfx_scState.sc_iDrawPortKey = 0;
  }
  // A different draw port with the same key keeps the current one: its viewport would be the same.
  if (dpi.dpi_iKey != gfx_scState.sc_iDrawPortKey) {
    gfxSetViewport(pdp);
    gfx_scState.sc_pCurrentDrawPort = pdp;
    gfx_scState.sc_iDrawPortKey = dpi.dpi_iKey;
  }
  // Runs even when canvas and viewport were both kept, so a clip rectangle left by earlier drawing
  // does not carry over.
  return gfxSetClipRect(0, 0, -1, -1);
}

CDrawPort *gfxGetCurrentDrawPort() {
  return gfx_scState.sc_pCurrentDrawPort;
}

void gfuSetBlendType(GfuBlendType eType) {
  struct BlendPair {
    GfxBlend eSource;
    GfxBlend eDestination;
  };
  // By type from GFU_BT_TRANSLUCENT on.
  static const BlendPair abpPairs[] = {
      {GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA}, {GFX_DST_COLOR, GFX_SRC_COLOR}, {GFX_ONE, GFX_ONE},
      {GFX_SRC_ALPHA, GFX_ONE},           {GFX_DST_COLOR, GFX_ZERO},      {GFX_ZERO, GFX_INV_SRC_COLOR},
  };
  // The clamp keeps the table index below in bounds. Opaque has no entry of its own, so it must
  // leave before the subtraction, and GFU_BT_TRANSLUCENT then picks entry 0.
  const INDEX iType = std::clamp<INDEX>(eType, GFU_BLENDTYPE_MIN, GFU_BLENDTYPE_MAX);
  if (iType == GFU_BT_OPAQUE) {
    gfxDisableBlend();
    return;
  }
  const BlendPair &bp = abpPairs[iType - GFU_BT_TRANSLUCENT];
  gfxEnableBlend();
  gfxBlendFunc(bp.eSource, bp.eDestination);
}

void gfxSetModelMatrix(const Matrix34f &m) {
  gfx_scState.sc_mModel = m;
  gfx_scState.sc_vModelPosition = m.GetTranslation();
  // PV does not contain M and stays valid, so drawing many models under one view costs one product
  // each for PVM instead of two.
  gfx_scState.sc_ulValidProducts &= ~(GFX_MV_VALID | GFX_PVM_VALID | GFX_MODEL_DEPENDENT_VALID);
}

void gfxSetViewMatrix(const Matrix34f &m) {
  gfx_scState.sc_mView = m;
  gfx_scState.sc_vViewerPosition = ViewerPosition(m);
  // V is part of MV, PV and PVM, and the model-dependent value is dropped with them.
  gfx_scState.sc_ulValidProducts = 0;
}

void gfxStoreProjection(const Matrix44f &mProjection, const Matrix44f &mAdjusted) {
  gfx_scState.sc_mProjection = mProjection;
  gfx_scState.sc_mAdjustedProjection = mAdjusted;
  // MV contains no projection and keeps its bit.
  gfx_scState.sc_ulValidProducts &= ~(GFX_PV_VALID | GFX_PVM_VALID);
}

void gfxSetMatrixConstants(GfxMatrixType eType, INDEX iFirstRegister) {
  GfxStateCache &sc = gfx_scState;
  switch (eType) {
  case GFX_MODELVIEW:
    if (!(sc.sc_ulValidProducts & GFX_MV_VALID)) {
      sc.sc_mModelView = sc.sc_mView * sc.sc_mModel;
      sc.sc_ulValidProducts |= GFX_MV_VALID;
    }
    // A 3 x 4 matrix fills three registers of four floats; the 4 x 4 matrices below fill four.
    gfxSetVertexProgramConstants(iFirstRegister, 3, &sc.sc_mModelView.m00);
    return;
  case GFX_MODEL:
    gfxSetVertexProgramConstants(iFirstRegister, 3, &sc.sc_mModel.m00);
    return;
  case GFX_VIEW:
    gfxSetVertexProgramConstants(iFirstRegister, 3, &sc.sc_mView.m00);
    return;
  case GFX_PROJECTION:
    gfxSetVertexProgramConstants(iFirstRegister, 4, &sc.sc_mAdjustedProjection.m00);
    return;
  default:
    break;
  }
  // Types without a case of their own get PVM. PV must be brought up to date first because PVM is
  // built from it; after a change of M alone this step is skipped.
  if (!(sc.sc_ulValidProducts & GFX_PV_VALID)) {
    sc.sc_mProjView = sc.sc_mAdjustedProjection * Matrix44f::FromMatrix34(sc.sc_mView);
    sc.sc_ulValidProducts |= GFX_PV_VALID;
  }
  if (!(sc.sc_ulValidProducts & GFX_PVM_VALID)) {
    sc.sc_mProjViewModel = sc.sc_mProjView * Matrix44f::FromMatrix34(sc.sc_mModel);
    sc.sc_ulValidProducts |= GFX_PVM_VALID;
  }
  gfxSetVertexProgramConstants(iFirstRegister, 4, &sc.sc_mProjViewModel.m00);
}

void gfxGetStatus(GfxStatus eStatus, void *pOutput) {
  if (pOutput == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const GfxStateCache &sc = gfx_scState;
  switch (eStatus) {
  case GFX_DEPTH_WRITE:
    WriteWord(pOutput, sc.sc_bDepthWrite);
    return;
  case GFX_DEPTH_TEST:
    WriteWord(pOutput, sc.sc_bDepthTest);
    return;
  case GFX_ALPHA_TEST:
    WriteWord(pOutput, sc.sc_bAlphaTest);
    return;
  case GFX_ALPHA_BLEND:
    WriteWord(pOutput, sc.sc_bBlend);
    return;
  case GFX_CLIP_PLANE_TEST:
    WriteWord(pOutput, sc.sc_bClipPlaneTest);
    return;
  case GFX_BLEND_FUNC: {
    // The casts give each enum value exactly one word. The caller's buffer must hold two words,
    // source first.
    const ULONG aulPair[2] = {ULONG(sc.sc_eBlendSource), ULONG(sc.sc_eBlendDestination)};
    WriteWords(pOutput, aulPair, 2);
    return;
  }
  case GFX_DEPTH_FUNC:
    WriteWord(pOutput, sc.sc_eDepthFunc);
    return;
  case GFX_ALPHA_FUNC:
    WriteWord(pOutput, sc.sc_eAlphaFunc);
    return;
  case GFX_ALPHA_REF:
    WriteFloat(pOutput, sc.sc_fAlphaRef);
    return;
  case GFX_COLOR_MASK:
    WriteWord(pOutput, sc.sc_colColorMask);
    return;
  case GFX_CULL_FACE:
    WriteWord(pOutput, sc.sc_eCullFace);
    return;
  case GFX_FRONT_FACE:
    WriteWord(pOutput, sc.sc_bFrontFaceCCW ? GFX_CCW : GFX_CW);
    return;
  case GFX_DEPTH_RANGE: {
    const FLOAT afRange[2] = {sc.sc_fDepthNear, sc.sc_fDepthFar};
    WriteWords(pOutput, afRange, 2);
    return;
  }
  case GFX_POINT_SIZE:
    WriteFloat(pOutput, sc.sc_fPointSize);
    return;
  case GFX_LINE_WIDTH:
    WriteFloat(pOutput, sc.sc_fLineWidth);
    return;
  case GFX_MODEL_MATRIX:
    WriteWords(pOutput, &sc.sc_mModel.m00, 12);
    return;
  case GFX_VIEW_MATRIX:
    WriteWords(pOutput, &sc.sc_mView.m00, 12);
    return;
  case GFX_PROJECTION_MATRIX:
    // This is P as the caller gave it, while gfxSetMatrixConstants loads the adjusted P'. The
    // buffer must hold 16 floats, against 12 for the model and view matrices.
    WriteWords(pOutput, &sc.sc_mProjection.m00, 16);
    return;
  default:
    return;
  }
}

BOOL gfxClipToDrawPort(const CDrawPort *pdp, PIX *ppixX, PIX *ppixY, PIX *ppixWidth, PIX *ppixHeight) {
  if (ppixX == nullptr || ppixY == nullptr || ppixWidth == nullptr || ppixHeight == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  GfxDrawPortInfo dpi;
  if (!gfxGetDrawPortInfo(pdp, dpi)) return FALSE;
  // The marker is an inside-out box, its low edges above its high ones, so no ordinary clip
  // rectangle compares equal to it.
  const Box2l boxClip =
      gfx_scState.sc_boxClip == GFX_EMPTY_CLIP ? dpi.dpi_boxVisible : gfx_scState.sc_boxClip;
  // In 64 bits: a rectangle near the ends of the 32-bit range must not wrap around.
  const SQUAD x0 = SQUAD(*ppixX) + dpi.dpi_boxRect.x0;
  const SQUAD y0 = SQUAD(*ppixY) + dpi.dpi_boxRect.y0;
  const SQUAD x1 = x0 + *ppixWidth;
  const SQUAD y1 = y0 + *ppixHeight;
  if (x0 >= boxClip.x1 || y0 >= boxClip.y1 || x1 <= boxClip.x0 || y1 <= boxClip.y0) return FALSE;
  const SQUAD cx0 = std::max<SQUAD>(x0, boxClip.x0);
  const SQUAD cy0 = std::max<SQUAD>(y0, boxClip.y0);
  const SQUAD cx1 = std::min<SQUAD>(x1, boxClip.x1);
  const SQUAD cy1 = std::min<SQUAD>(y1, boxClip.y1);
  // A rectangle of zero or negative size can pass the overlap test above and is refused here. On
  // each FALSE return the caller's four values are unchanged.
  if (cx1 - cx0 < 1 || cy1 - cy0 < 1) return FALSE;
  *ppixX = PIX(cx0 - dpi.dpi_boxRect.x0);
  *ppixY = PIX(cy0 - dpi.dpi_boxRect.y0);
  *ppixWidth = PIX(cx1 - cx0);
  *ppixHeight = PIX(cy1 - cy0);
  return TRUE;
}

void gfxSetOutOfMemoryReaction(INDEX iReaction) {
  gfx_scState.sc_iOutOfMemoryReaction = std::clamp<INDEX>(iReaction, 0, 2);
}

void gfxReportOutOfMemory(const char *strWhat) {
  if (gfx_scState.sc_iOutOfMemoryReaction == 0 || gfx_iCurrentAPI == GFX_API_NULL) return;
  const char *strAPI = APIName(gfx_iCurrentAPI);
  const char *strOperation = strWhat != nullptr ? strWhat : "";
  if (gfx_scState.sc_iOutOfMemoryReaction == 1) {
    conError("%1: Out of memory! (%2)\n", strAPI, strOperation);
    return;
  }
  sysFatalError("%1: Out of memory! (%2)\n", strAPI, strOperation);
}

void gfxResetState() {
  GfxStateCache &sc = gfx_scState;
  sc.sc_mModel = Matrix34f::Identity();
  sc.sc_mView = Matrix34f::Identity();
  sc.sc_vModelPosition = {0, 0, 0};
  sc.sc_vViewerPosition = {0, 0, 0};
  sc.sc_mProjection = Matrix44f::Identity();
  sc.sc_mAdjustedProjection = Matrix44f::Identity();
  // Clearing the bits is enough to retire the old products: each is computed again before its next
  // upload.
  sc.sc_ulValidProducts = 0;
  sc.sc_ulVertexProgram = 0;
  sc.sc_ulPixelProgram = 0;
  gfxResetStreams();
  sc.sc_iOutOfMemoryReaction = 2;
  sc.sc_iGammaKey = -1;
}
