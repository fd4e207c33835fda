#include "engine/model/render/ShadowImage.h"

#include "core/base/ProfileScope.h"
#include "core/base/Quaternion.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/model/render/CollisionMesh.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/ModelShadow.h"
#include "engine/model/render/RenderMesh.h"
#include "engine/model/render/SurfaceDrawing.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"

#include <algorithm>
#include <cmath>

namespace {

// The projection in the engine's program dialect. The vertex program puts the receiver into the shadow
// projection: texture coordinate 0 the place in the image, texture coordinate 1 the depth q (1 at the light
// side of the volume, 0 at its far end) where the receiver faces the light, else 0. The pixel program keeps
// the shadow off where q exceeds the threshold by more than a half, and else gives shadow colour × image × q.
const char SHADOW_VERTEX_PROGRAM[] = "KRvs.1.1 \n"
                                     "def   c0,  0.5, -0.5, 1.0, 0.0 \n"
                                     "m4x4  r1, v0, c1 \n"
                                     "mov  oPos, r1 \n"
                                     "mov  oFog, r1.x \n"
                                     "m4x4  r0, v0, c5 \n"
                                     "rcp   r1.w, r0.w \n"
                                     "mul   r0, r0, r1.w \n"
                                     "mad   r0.xyz, r0, c0.xyy, c0.xxx \n"
                                     "mov  oT0.xy, r0 \n"
                                     "dp3   r1.z, v1, -c7 \n"
                                     "sge   r1.z, r1.z, c0.w \n"
                                     "mul  oT1, r0.z, r1.z \n";

const char SHADOW_PIXEL_PROGRAM[] = "KRps.1.1 \n"
                                    "PP1: def   c1, 1, 1, 1, 0 \n"
                                    "PP2: def   c1, 1, 1, 0.4999, 0 \n"
                                    "tex       t0 \n"
                                    "texcoord  t1 \n"
                                    "sub        r0.a,   t1.b, c0.a \n"
                                    "PP1: cnd   r0.rgb, r0.a, c1.a, c1 \n"
                                    "PP2: sub   r0.a,   r0.a, c1.b \n"
                                    "PP2: cmp   r0.rgb, r0.a, c1.a, c1.r \n"
                                    "mul     t0.rgb, t0, t1 \n"
                                    "mul     r0.rgb, r0, c0 \n"
                                    "mul_sat r0.rgb, r0, t0 \n"
                                    "+mov    r0.a, c1.a \n";

// An API that keeps the edge texels of a render target clear by itself reports this capability; the others
// get the image clipped one pixel inside its edge, so that the projection's border stays unshadowed.
constexpr ULONG GFX_KEEPS_TARGET_EDGE = 0x20;
// The lock channels an image needs: positions, bone weights and bone indices.
constexpr ULONG SHADOW_IMAGE_LOCK_MASK = MLC_POSITIONS | MLC_BONEWEIGHTS | MLC_BONEINDICES;

CTextureCanvas *_ptcShadowImage = nullptr;
ULONG _ulVertexProgram = 0;
ULONG _ulPixelProgram = 0;

struct CShadowScratch {
  CStaticStackArray<INDEX> ss_aiTriangles;
  CStaticStackArray<UWORD> ss_auwCorners;
  CStaticStackArray<Vector3f> ss_avFloats;
  // The per-vertex projection where the programs cannot run.
  CStaticStackArray<Vector2f> ss_avTexCoords;
  CStaticStackArray<COLOR> ss_acolColors;

  void Empty() {
    ss_aiTriangles.ssa_ctUsed = 0;
    ss_auwCorners.ssa_ctUsed = 0;
    ss_avFloats.ssa_ctUsed = 0;
    ss_avTexCoords.ssa_ctUsed = 0;
    ss_acolColors.ssa_ctUsed = 0;
  }
};

CShadowScratch &Scratch() {
  static CShadowScratch s_ss;
  return s_ss;
}

const IDENT &SolidCategory() {
  static const IDENT s_idSolid("solid");
  return s_idSolid;
}

// What the projection needs of one receiving hull.
struct CShadowReceiver {
  CCollisionMesh *sr_pcm = nullptr;
  CRenderMesh *sr_prm = nullptr;
  ULONG sr_ulVertexBuffer = 0; // 0: the collision mesh's own positions
  Matrix34f sr_mHull;          // mesh space to world, stretched
};

// The image canvas for the current size, made again when the size changed; null when it cannot be made.
CTextureCanvas *ImageCanvas() {
  const PIX pixSize = ren_pixDynamicShadowSize;
  if (pixSize < 1) return nullptr;
  if (_ptcShadowImage != nullptr && _ptcShadowImage->cv_pixWidth != pixSize) {
    gfxDestroyCanvas(_ptcShadowImage);
    _ptcShadowImage = nullptr;
  }
  if (_ptcShadowImage == nullptr)
    _ptcShadowImage = gfxCreateTextureCanvas(pixSize, pixSize, 0, GFX_RGB5, GFX_DEPFORMAT_NONE);
  return _ptcShadowImage;
}

// The model of the render state drawn white on black from the light into the image canvas.
void RenderImage(CTextureCanvas *ptc, const Matrix34f &mView, const Matrix44f &mProjection) {
  const CProfileScope ips("CreateShadowImage");
  CDrawPort *pdpRemembered = gfxGetCurrentDrawPort();
  CDrawPort dpImage(ptc);
  gfxSelectDrawPort(&dpImage);
  gfxClearDrawPort(GFX_COLOR_BUFFER, 0, 1.0f, 0);
  const PIX pixSize = ptc->cv_pixWidth;
  if (!(gfx_ulAPIFlags & GFX_KEEPS_TARGET_EDGE)) gfxSetClipRect(1, 1, pixSize - 2, pixSize - 2);
  gfxSetProjectionMatrix(&mProjection.m00);
  gfxSetViewMatrix(mView);

  ModelRenderSettings mrssSaved;
  mdlSaveRenderSettings(mrssSaved);
  ModelRenderSettings &mrss = mdlGetRenderSettings();
  mrss.mrss_ctMaxWeights = 1;
  mrss.mrss_ulLockMask = SHADOW_IMAGE_LOCK_MASK;
  CDefaultShaderArgs *pdsa = memNew<CDefaultShaderArgs>();
  pdsa->dsa_colFrontWire.value = 0;
  pdsa->dsa_colFrontFill.value = 0xFFFFFFFF;
  shaSetForcedShader(shaDefaultShader.Get(), pdsa);
  // Whatever a shader throws, the forced shader, the draw port and the settings are given back.
  struct CRestore {
    CDrawPort *r_pdp;
    CDefaultShaderArgs *r_pdsa;
    const ModelRenderSettings &r_mrss;
    ~CRestore() {
      shaSetForcedShader(nullptr, nullptr);
      if (r_pdp != nullptr) gfxSelectDrawPort(r_pdp);
      memDeleteObject(r_pdsa);
      mdlRestoreRenderSettings(r_mrss);
    }
  } r{pdpRemembered, pdsa, mrssSaved};
  mdlRenderModelEntries();
}

// Whether a hull takes the shadow, and what it takes it on.
BOOL GetReceiver(CHull *phu, CShadowReceiver &sr) {
  const auto pfInfo = renGetCallOuts().rco_pfGetModelHullInfo;
  IDENT idCategory;
  CModelInstance *pmi = nullptr;
  QuatVect qvPlacement = QuatVect::Identity();
  if (phu == nullptr || pfInfo == nullptr || !pfInfo(phu, idCategory, pmi, qvPlacement)) return FALSE;
  if (idCategory != SolidCategory() || pmi == nullptr) return FALSE;
  CModelConfiguration *pmc = pmi->mi_pmcConfiguration.Get();
  if (pmc == nullptr || pmc->mc_amshMeshes.Count() < 1) return FALSE;
  CMesh *pmsh = pmc->mc_amshMeshes[0].mshi_spMesh.Get();
  if (pmsh == nullptr || pmsh->msh_pcmCollision == nullptr) return FALSE;
  CCollisionMesh &cm = *pmsh->msh_pcmCollision;
  if (cm.cm_aNodes.Count() == 0 || cm.cm_aiTriangles.Count() == 0) return FALSE;
  sr = CShadowReceiver();
  if (cm.cm_bUseRenderingGeometry) {
    CRenderMesh *prm = pmsh->msh_prmRender;
    const INDEX iBuffer = cm.cm_ubVtxBufferIndex;
    if (cm.cm_ctVertices < 0 || iBuffer == 255 || prm == nullptr ||
        iBuffer >= prm->rm_avbVertexBuffers.Count()) {
      return FALSE;
    }
    const CVertexBuffer *pvb = prm->rm_avbVertexBuffers[iBuffer].vbh_vb.Get();
    if (pvb == nullptr) return FALSE;
    sr.sr_ulVertexBuffer = pvb->vb_ulBuffer;
    sr.sr_prm = prm;
  }
  // Meshes of 32-bit indices receive no shadow.
  if (cm.cm_aulIndices.Count() != 0) return FALSE;
  sr.sr_pcm = &cm;
  Matrix33f mRotation;
  mthMatrixFromQuaternion(mRotation, qvPlacement.q);
  const Vector3f &vStretch = pmi->mi_vStretch;
  mRotation.m00 *= vStretch.x;
  mRotation.m10 *= vStretch.x;
  mRotation.m20 *= vStretch.x;
  mRotation.m01 *= vStretch.y;
  mRotation.m11 *= vStretch.y;
  mRotation.m21 *= vStretch.y;
  mRotation.m02 *= vStretch.z;
  mRotation.m12 *= vStretch.z;
  mRotation.m22 *= vStretch.z;
  sr.sr_mHull = Matrix34f::FromRotation(mRotation, qvPlacement.v);
  return TRUE;
}

// The three corner indices of a triangle; FALSE when one lies outside the vertices.
BOOL TriangleCorners(const CCollisionMesh &cm, INDEX iTriangle, INDEX ctVertices, UWORD auw[3]) {
  if (iTriangle < 0 || 3 * iTriangle + 2 >= cm.cm_auwIndices.Count()) return FALSE;
  for (INDEX i = 0; i < 3; i++) {
    auw[i] = cm.cm_auwIndices[3 * iTriangle + i];
    if (INDEX(auw[i]) >= ctVertices) return FALSE;
  }
  return TRUE;
}

void UnmarkTriangle(CCollisionMesh &cm, INDEX iTriangle) {
  if (iTriangle >= 0 && iTriangle < cm.cm_aubSurfaceIndices.Count()) {
    cm.cm_aubSurfaceIndices[iTriangle] &= CM_SURFACE_MASK;
  }
}

// The receiver's triangles of the render geometry, drawn indexed from its own vertex buffer.
void DrawFromVertexBuffer(const CShadowReceiver &sr) {
  CShadowScratch &ss = Scratch();
  CCollisionMesh &cm = *sr.sr_pcm;
  INDEX ctTriangles = 0;
  for (INDEX iTriangle : ss.ss_aiTriangles) {
    UnmarkTriangle(cm, iTriangle);
    UWORD auw[3];
    if (!TriangleCorners(cm, iTriangle, cm.cm_ctVertices, auw)) continue;
    for (UWORD uw : auw)
      ss.ss_auwCorners.Push(uw);
    ctTriangles++;
  }
  if (ctTriangles == 0) return;
  const SLONG slSize = SLONG(cm.cm_ctVertices) * 12;
  gfxSetStreamBuffer(0, sr.sr_ulVertexBuffer, GFX_FLOAT3, SLONG(cm.cm_ulPositionsOffset), slSize, 12);
  gfxSetStreamBuffer(1, sr.sr_ulVertexBuffer, GFX_FLOAT3, SLONG(cm.cm_ulNormalsOffset), slSize, 12);
  gfxSetIndices(ss.ss_auwCorners.begin(), 3 * ctTriangles, GFX_UWORD);
  gfxDrawIndexedPrimitives(GFX_TRIANGLES, ctTriangles, cm.cm_ctVertices, 0);
}

// The receiver's triangles copied out: 3·n corner positions, then each triangle's face normal three times.
// Returns n.
INDEX CopyTriangles(const CShadowReceiver &sr, const Vector3f *avVertices, INDEX ctVertices) {
  CShadowScratch &ss = Scratch();
  CCollisionMesh &cm = *sr.sr_pcm;
  INDEX ctTriangles = 0;
  for (INDEX iTriangle : ss.ss_aiTriangles) {
    UnmarkTriangle(cm, iTriangle);
    UWORD auw[3];
    if (!TriangleCorners(cm, iTriangle, ctVertices, auw)) continue;
    const Vector3f &p0 = avVertices[auw[0]], &p1 = avVertices[auw[1]], &p2 = avVertices[auw[2]];
    ss.ss_avFloats.Push(p0);
    ss.ss_avFloats.Push(p1);
    ss.ss_avFloats.Push(p2);
    ctTriangles++;
  }
  // The normals follow the positions in the same array, so they are worked out from the copied corners.
  for (INDEX i = 0; i < ctTriangles; i++) {
    const Vector3f p0 = ss.ss_avFloats[3 * i], p1 = ss.ss_avFloats[3 * i + 1], p2 = ss.ss_avFloats[3 * i + 2];
    const Vector3f vNormal = mthCross(p2 - p1, p0 - p1);
    for (INDEX j = 0; j < 3; j++)
      ss.ss_avFloats.Push(vNormal);
  }
  return ctTriangles;
}

// What the two programs compute, for one receiver vertex: the place in the image and the vertex colour
// m × shadow colour × q·f (each channel held in 0..1), alpha 0.
void ProjectVertex(const Matrix44f &mT, const Vector3f &vPosition, const Vector3f &vNormal,
                   const FLOAT afShadow[4], Vector2f &vTexCoord, COLOR &col) {
  const Vector4f v = mT * Vector4f{vPosition.x, vPosition.y, vPosition.z, 1.0f};
  const FLOAT fInvW = 1.0f / v.w;
  vTexCoord = Vector2f{0.5f * v.x * fInvW + 0.5f, 0.5f - 0.5f * v.y * fInvW};
  const FLOAT q = 0.5f - 0.5f * v.z * fInvW;
  const FLOAT fFacing = -(mT.m20 * vNormal.x + mT.m21 * vNormal.y + mT.m22 * vNormal.z) >= 0.0f ? 1.0f : 0.0f;
  const FLOAT fDepth = q * fFacing;
  const FLOAT m = fDepth - afShadow[3] > 0.5f ? 0.0f : 1.0f;
  col = 0;
  for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
    const FLOAT f = std::clamp(m * afShadow[iChannel] * fDepth, 0.0f, 1.0f);
    col |= COLOR(std::lround(f * 255.0f)) << (16 - 8 * iChannel);
  }
}

// Without programs the simple shader draws the copied triangles with the projection done per vertex.
void DrawProjectedOnProcessor(INDEX ctTriangles, const Matrix44f &mT, const FLOAT afShadow[4]) {
  CShadowScratch &ss = Scratch();
  for (INDEX i = 0; i < 3 * ctTriangles; i++) {
    Vector2f vTexCoord;
    COLOR col;
    ProjectVertex(mT, ss.ss_avFloats[i], ss.ss_avFloats[3 * ctTriangles + i], afShadow, vTexCoord, col);
    ss.ss_avTexCoords.Push(vTexCoord);
    ss.ss_acolColors.Push(col);
  }
  gfuSetSimpleShader(GFU_SHD_POS_TEX_COL);
  gfxSetStream(GFU_SSI_POS, ss.ss_avFloats.begin(), GFX_FLOAT3, SLONG(36 * ctTriangles), 12);
  gfxSetStream(GFU_SSI_TEX, ss.ss_avTexCoords.begin(), GFX_FLOAT2, SLONG(24 * ctTriangles), 8);
  gfxSetStream(GFU_SSI_COL, ss.ss_acolColors.begin(), GFX_UBYTE4N, SLONG(12 * ctTriangles), 4);
  gfxDrawPrimitives(GFX_TRIANGLES, ctTriangles, 0);
}

void ProjectOntoReceiver(const CShadowReceiver &sr, const Box3f &boxVolume, const Matrix34f &mLight,
                         const Matrix34f &mView, const Matrix44f &mProjection, const FLOAT afShadow[4]) {
  CShadowScratch &ss = Scratch();
  CCollisionMesh &cm = *sr.sr_pcm;
  Matrix34f mToMesh;
  mthMatrix34Inverse(mToMesh, sr.sr_mHull);
  Box3f boxMesh;
  mthTransformBox(boxMesh, mToMesh * mLight, boxVolume);
  GetCollisionTriangles(&cm, FALSE, boxMesh, ss.ss_aiTriangles);
  if (ss.ss_aiTriangles.Count() == 0) return;

  gfxSetModelMatrix(sr.sr_mHull);
  gfxSetMatrixConstants(GFX_MODELVIEWPROJ, 1);
  const Matrix44f mT = mProjection * Matrix44f::FromMatrix34(mView * sr.sr_mHull);
  gfxSetVertexProgramConstants(5, 4, &mT.m00);
  gfxResetStreams();
  const BOOL bPrograms = _ulVertexProgram != 0 && _ulPixelProgram != 0;
  if (bPrograms && sr.sr_ulVertexBuffer != 0) {
    DrawFromVertexBuffer(sr);
    return;
  }
  INDEX ctVertices = 0;
  const Vector3f *avVertices = cldLockVertices(&cm, sr.sr_prm, ctVertices);
  if (avVertices == nullptr) {
    for (INDEX iTriangle : ss.ss_aiTriangles)
      UnmarkTriangle(cm, iTriangle);
    return;
  }
  const INDEX ctTriangles = CopyTriangles(sr, avVertices, ctVertices);
  cldUnlockVertices(&cm, sr.sr_prm);
  if (ctTriangles == 0) return;
  if (!bPrograms) {
    DrawProjectedOnProcessor(ctTriangles, mT, afShadow);
    return;
  }
  gfxSetStream(0, ss.ss_avFloats.begin(), GFX_FLOAT3, SLONG(36 * ctTriangles), 12);
  gfxSetStream(1, ss.ss_avFloats.begin() + 3 * ctTriangles, GFX_FLOAT3, SLONG(36 * ctTriangles), 12);
  gfxDrawPrimitives(GFX_TRIANGLES, ctTriangles, 0);
}

void SetProjectionState(ULONG ulTexture, const FLOAT afShadow[4]) {
  gfxEnableDepthTest();
  gfxDisableDepthWrite();
  gfxDisableAlphaTest();
  gfxPolygonOffset(-2.0f, -1.0f);
  if (shd_bShowPolys) {
    gfxBindTexture(0, gfx_ulGreyTexture);
    gfxSetTextureWrapping(0, GFX_REPEAT, GFX_REPEAT, GFX_REPEAT);
    gfuSetBlendType(GFU_BT_MULTIPLY);
  } else {
    gfxBindTexture(0, ulTexture);
    gfxSetTextureWrapping(0, GFX_BORDER, GFX_BORDER, GFX_BORDER);
    gfxSetTextureFiltering(0, GFX_BILINEAR, 1, 0.0f);
    gfxSetTextureBorderColor(0, 0);
    gfuSetBlendType(GFU_BT_INVMULTIPLY);
  }
  gfxSetVertexProgram(_ulVertexProgram);
  gfxSetPixelProgram(_ulPixelProgram);
  gfxSetPixelProgramConstants(0, 1, afShadow);
  gfxFogColor(0);
}

} // namespace

void CreateShadowImage(const Box3f &boxVolume, const Matrix34f &mLight, const Matrix44f &mProjection,
                       COLOR colShadow) {
  Matrix34f mView;
  mthInvertPlacement(mView, mLight);
  ULONG ulTexture = gfx_ulSpotTexture;
  if (ren_iDynamicShadowQuality > 2) {
    if (gfx_iCurrentAPI != GFX_API_D3D) return;
    CTextureCanvas *ptc = ImageCanvas();
    if (ptc == nullptr) return;
    ulTexture = ptc->tc_ulTexture;
    const Matrix44f mSavedProjection = gfx_scState.sc_mProjection;
    const Matrix34f mSavedView = gfx_scState.sc_mView;
    if (!shd_bShowPolys) RenderImage(ptc, mView, mProjection);
    gfxSetViewMatrix(mSavedView);
    gfxSetProjectionMatrix(&mSavedProjection.m00);
  }

  const CProfileScope ips("ProjectShadowImage");
  const FLOAT afShadow[4] = {FLOAT((colShadow >> 16) & 0xFF) / 255.0f,
                             FLOAT((colShadow >> 8) & 0xFF) / 255.0f, FLOAT(colShadow & 0xFF) / 255.0f,
                             0.49f - shd_fClipOffset};
  SetProjectionState(ulTexture, afShadow);
  CShadowScratch &ss = Scratch();
  for (CHull *phu : mdlGetShadowHulls()) {
    CShadowReceiver sr;
    if (!GetReceiver(phu, sr)) continue;
    ProjectOntoReceiver(sr, boxVolume, mLight, mView, mProjection, afShadow);
    ss.Empty();
  }
  gfxPolygonOffset(0.0f, 0.0f);
}

void mdlStartModelShadow() {
  _ulVertexProgram = gfxCreateProgram(SHADOW_VERTEX_PROGRAM, TRUE);
  _ulPixelProgram = gfxCreateProgram(SHADOW_PIXEL_PROGRAM, FALSE);
}

void mdlStopModelShadow() {
  if (_ptcShadowImage != nullptr) {
    gfxDestroyCanvas(_ptcShadowImage);
    _ptcShadowImage = nullptr;
  }
  gfxDeleteVertexProgram(_ulVertexProgram);
  gfxDeletePixelProgram(_ulPixelProgram);
  _ulVertexProgram = 0;
  _ulPixelProgram = 0;
}
