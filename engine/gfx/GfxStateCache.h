#pragma once
// The front end's mirror of the render state set through the function table, the current canvas and draw
// port, and the transformation matrices with their cached products. Callers ask the mirror for a state value
// instead of the API (gfxGetStatus); gfxSelectDrawPort skips canvas and viewport changes that would change
// nothing; gfxSetMatrixConstants hands matrix products to vertex programs without recomputing them.
//
// The API's state entries write the mirror (the software renderer does so directly). Main thread only.

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "engine/gfx/GfxTargetHooks.h"
#include "engine/gfx/GfxFunctionTable.h"

// Validity bits of the cached matrix products.
enum : ULONG {
  GFX_MV_VALID = 1UL << 0,
  GFX_PV_VALID = 1UL << 1,
  GFX_PVM_VALID = 1UL << 2,
  GFX_MODEL_DEPENDENT_VALID = 1UL << 3, // a model-dependent value owned by the rendering code
};

// The clip rectangle that means "the draw port's own visible box".
inline constexpr Box2l GFX_EMPTY_CLIP = {0x7FFFFFFF, 0x7FFFFFFF, SLONG(0x80000000), SLONG(0x80000000)};

struct GfxStateCache {
  BOOL sc_bDepthTest = FALSE;
  BOOL sc_bDepthWrite = FALSE;
  BOOL sc_bAlphaTest = FALSE;
  BOOL sc_bBlend = FALSE;
  BOOL sc_bClipPlaneTest = FALSE;
  GfxBlend sc_eBlendSource = GFX_ONE;
  GfxBlend sc_eBlendDestination = GFX_ZERO;
  GfxComp sc_eDepthFunc = GFX_LESS_EQUAL;
  GfxComp sc_eAlphaFunc = GFX_GREATER;
  FLOAT sc_fAlphaRef = 0.5f;
  COLOR sc_colColorMask = 0xFFFFFFFF;
  GfxPolyFace sc_eCullFace = GFX_BACK;
  BOOL sc_bFrontFaceCCW = TRUE;
  FLOAT sc_fDepthNear = 0.0f;
  FLOAT sc_fDepthFar = 1.0f;
  FLOAT sc_fPointSize = 1.0f;
  FLOAT sc_fLineWidth = 1.0f;
  GfxPolyMode sc_ePolygonMode = GFX_FILL;
  FLOAT sc_fPolygonOffsetFactor = 0.0f;
  FLOAT sc_fPolygonOffsetUnits = 0.0f;
  BOOL sc_bFog = FALSE;
  COLOR sc_colFog = 0;
  FLOAT sc_fFogStart = 0.0f;
  FLOAT sc_fFogEnd = 0.0f;
  ULONG sc_ulVertexProgram = 0;
  ULONG sc_ulPixelProgram = 0;

  // The canvas of the draw port selected last (a canvas's own activation does not change it), the current
  // draw port and its key (0 = none).
  CCanvas *sc_pCurrentCanvas = nullptr;
  CDrawPort *sc_pCurrentDrawPort = nullptr;
  INDEX sc_iDrawPortKey = 0;
  // In canvas pixels; GFX_EMPTY_CLIP means the current draw port's visible box.
  Box2l sc_boxClip = GFX_EMPTY_CLIP;
  // 0 ignore, 1 log an error, 2 fatal error.
  INDEX sc_iOutOfMemoryReaction = 2;
  // -1 makes the next frame load the gamma ramp.
  INDEX sc_iGammaKey = -1;

  // Model M and view V; the projection P as given to gfxSetProjectionMatrix and P' as the API adjusted it to
  // the current draw port's place in its canvas. Products: MV = V x M, PV = P' x V, PVM = PV x M.
  Matrix34f sc_mModel = Matrix34f::Identity();
  Matrix34f sc_mView = Matrix34f::Identity();
  // Kept beside M and V for the rendering code: the model position (M's translation) and the viewer position
  // in world space (-Rt x t for V's rotation R and translation t).
  Vector3f sc_vModelPosition = {0, 0, 0};
  Vector3f sc_vViewerPosition = {0, 0, 0};
  Matrix44f sc_mProjection = Matrix44f::Identity();
  Matrix44f sc_mAdjustedProjection = Matrix44f::Identity();
  Matrix34f sc_mModelView = Matrix34f::Identity();
  Matrix44f sc_mProjView = Matrix44f::Identity();
  Matrix44f sc_mProjViewModel = Matrix44f::Identity();
  ULONG sc_ulValidProducts = 0;
};

extern GfxStateCache gfx_scState;

// Selects a draw port (null for none): activates its canvas when that changes, sets the viewport when the
// draw port's key changes, and always resets the clip rectangle to the whole draw port; returns what
// gfxSetClipRect returns (FALSE and no call at all for none).
BOOL gfxSelectDrawPort(CDrawPort *pdp);
CDrawPort *gfxGetCurrentDrawPort();

// Blending for a blend type; values out of range are clamped into GFU_BT_OPAQUE..GFU_BT_INVMULTIPLY.
void gfuSetBlendType(GfuBlendType eType);

// Loads a matrix or product into the vertex-program constants from register iFirstRegister on.
void gfxSetMatrixConstants(GfxMatrixType eType, INDEX iFirstRegister);

// Replacing M or V drops the products that depend on it and refreshes the position kept beside it (the model
// position for M, the viewer position for V). The API stores P and P' through gfxStoreProjection.
void gfxSetModelMatrix(const Matrix34f &m);
void gfxSetViewMatrix(const Matrix34f &m);
void gfxStoreProjection(const Matrix44f &mProjection, const Matrix44f &mAdjusted);

// Writes the cached value(s) as 32-bit words; a status that is not cached writes nothing.
void gfxGetStatus(GfxStatus eStatus, void *pOutput);

// Clips a rectangle of draw-port pixels to the clip rectangle (or the draw port's visible box); FALSE when
// nothing of it is left, else the clipped rectangle, still relative to the draw port.
BOOL gfxClipToDrawPort(const CDrawPort *pdp, PIX *ppixX, PIX *ppixY, PIX *ppixWidth, PIX *ppixHeight);

// The reaction to an API object that cannot be made for lack of memory (clamped to 0..2).
void gfxSetOutOfMemoryReaction(INDEX iReaction);
void gfxReportOutOfMemory(const char *strWhat);

// Called before an API starts.
void gfxResetState();
