#include "engine/render/DepthRendering.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/PixelFunctions.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/Culling.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/Renderable.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/ShaderPreset.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CInverseShaderArgsSWR, CShaderArgs, 1, MDO_CREATABLE)
  MD_MEMBER(sp_idUVMap, "1")
MD_END_CLASS();

SVC_DECLARE_SERVICE(InverseRendering, GFX, 2, 100, SST_AUTOMATIC, renStartInverseRendering,
                    renStopInverseRendering);
SVC_DECLARE_SERVICE(DepthRendering, GFX, 2, 100, SST_AUTOMATIC, renStartDepthRendering, renStopDepthRendering);

CInverseShaderArgsSWR *renInverseShaderArgs = nullptr;

FLOAT *ren_pfDepthBuffer = nullptr;
INDEX ren_pixDepthBufferWidth = 0;
INDEX ren_pixDepthBufferHeight = 0;
INDEX ren_ctDepthBufferViews = 0;
INDEX ren_ctDepthBufferElements = 0;

namespace {

// The elements the current depth buffer's block holds, and a freed block kept for reuse with its size.
SQUAD s_sqDepthBufferCapacity = 0;
FLOAT *s_pfSpareDepthBuffer = nullptr;
SQUAD s_sqSpareDepthBufferCapacity = 0;
// Blocks above this many elements (32 MB) go back to the system rather than stay held.
constexpr SQUAD MAX_SPARE_DEPTH_ELEMENTS = SQUAD(8) << 20;

// One UV of the unit square may lie this far outside it before the map counts as reaching past the edges.
constexpr FLOAT UV_EDGE_TOLERANCE = 1.0f / 2048.0f;

// An input array's elements in memory while they are read on the CPU; a vertex buffer's are locked for
// reading meanwhile. The count is of whole elements of the expected format that lie inside the array's
// bytes; an array of another format, whose stride is shorter than its element, or whose start or stride
// would place an element's numbers off their natural alignment (an element of 4 bytes or more is read as
// 4-byte numbers), counts none.
class CLockedInput {
public:
  CLockedInput(INDEX iChannel, GfxUsageType eFormat, SLONG slElement) : li_sia(shaGetInputArray(iChannel)) {
    if (li_sia.sia_eFormat != eFormat || li_sia.sia_slSize <= 0) return;
    if (li_sia.sia_ulVertexBuffer != 0) {
      li_sia.sia_pData =
          gfxLockVertexBuffer(li_sia.sia_ulVertexBuffer, GFX_READONLY, li_sia.sia_slSize, li_sia.sia_slOffset);
      li_bLocked = li_sia.sia_pData != nullptr;
    }
    if (li_sia.sia_pData == nullptr) return;
    li_slStride = li_sia.sia_slStride > 0 ? li_sia.sia_slStride : slElement;
    if (li_slStride < slElement) return;
    const SLONG slAlign = slElement >= 4 ? 4 : slElement;
    if (li_slStride % slAlign != 0 || reinterpret_cast<uintptr_t>(li_sia.sia_pData) % uintptr_t(slAlign) != 0) return;
    li_ctElements = INDEX(li_sia.sia_slSize / li_slStride);
  }
  CLockedInput(const CLockedInput &) = delete;
  CLockedInput &operator=(const CLockedInput &) = delete;
  ~CLockedInput() {
    if (li_bLocked) gfxUnlockVertexBuffer(li_sia.sia_ulVertexBuffer);
  }
  INDEX Count() const { return li_ctElements; }
  SLONG Stride() const { return li_slStride; }
  const void *Data() const { return li_sia.sia_pData; }
  const FLOAT *Element(INDEX i) const {
    return reinterpret_cast<const FLOAT *>(static_cast<const UBYTE *>(li_sia.sia_pData) + SQUAD(i) * li_slStride);
  }

private:
  CShaderInputArray li_sia;
  BOOL li_bLocked = FALSE;
  SLONG li_slStride = 0;
  INDEX li_ctElements = 0;
};

// The index array as 16-bit (GFX_UWORD) or 32-bit (GFX_ULONG) indices; no triangles for another format.
struct CIndexInput {
  CIndexInput()
      : ii_li16(SHA_INDEX, GFX_UWORD, 2), ii_li32(SHA_INDEX, GFX_ULONG, 4) {}
  // Tightly packed indices only: the rasteriser reads them one after the other.
  INDEX CountTriangles() const {
    if (ii_li16.Count() > 0 && ii_li16.Stride() == 2) return ii_li16.Count() / 3;
    if (ii_li32.Count() > 0 && ii_li32.Stride() == 4) return ii_li32.Count() / 3;
    return 0;
  }
  BOOL Is16Bit() const { return ii_li16.Count() > 0; }
  const void *Data() const { return Is16Bit() ? ii_li16.Data() : ii_li32.Data(); }
  CLockedInput ii_li16;
  CLockedInput ii_li32;
};

ULONG ReadIndex(const void *pIndices, BOOL b16Bit, INDEX i) {
  if (b16Bit) return static_cast<const UWORD *>(pIndices)[i];
  return static_cast<const ULONG *>(pIndices)[i];
}

// The triangles whose three indices name one of the vertices, as 32-bit indices: a broken mesh loses its
// bad triangles, never reads past its vertices.
std::vector<ULONG> ValidTriangles(const void *pIndices, BOOL b16Bit, INDEX ctTriangles, INDEX ctVertices) {
  std::vector<ULONG> aulOut;
  aulOut.reserve(size_t(ctTriangles) * 3);
  for (INDEX iTriangle = 0; iTriangle < ctTriangles; iTriangle++) {
    const ULONG aul[3] = {ReadIndex(pIndices, b16Bit, 3 * iTriangle), ReadIndex(pIndices, b16Bit, 3 * iTriangle + 1),
                          ReadIndex(pIndices, b16Bit, 3 * iTriangle + 2)};
    if (aul[0] >= ULONG(ctVertices) || aul[1] >= ULONG(ctVertices) || aul[2] >= ULONG(ctVertices)) continue;
    aulOut.insert(aulOut.end(), aul, aul + 3);
  }
  return aulOut;
}

void DrawValidTriangles(const void *pIndices, BOOL b16Bit, INDEX ctTriangles, INDEX ctVertices) {
  if (pIndices == nullptr || ctTriangles <= 0 || ctVertices <= 0) return;
  const std::vector<ULONG> aulIndices = ValidTriangles(pIndices, b16Bit, ctTriangles, ctVertices);
  if (aulIndices.empty()) return;
  rasDrawTriangles(INDEX(aulIndices.size() / 3), aulIndices.data(), 0, ctVertices, 0);
}

void ResetStreams() {
  for (INDEX i = 0; i < 4; i++) rasClearArray(i);
}

// The renderable being drawn, for messages.
CString CurrentDescription() {
  CString str = "Unknown";
  if (CRenderable *pre = renGetCurrentRenderable()) pre->GetDescription(str);
  return str;
}

void SetDepthOffsets(FLOAT fFactor, FLOAT fUnits, FLOAT fFrontFactor, FLOAT fFrontUnits) {
  CGfxRenderState &grs = gfx_grsRenderState;
  grs.grs_fOffsetFactor = fFactor;
  grs.grs_fOffsetUnits = fUnits;
  grs.grs_fFrontOffsetFactor = fFrontFactor;
  grs.grs_fFrontOffsetUnits = fFrontUnits;
}

// Elements of ctComponents FLOATs, one after the other; a copy only when the array is not packed so.
const FLOAT *Packed(const CLockedInput &li, INDEX ctComponents, INDEX ctElements, std::vector<FLOAT> &afCopy) {
  if (li.Stride() == SLONG(ctComponents * sizeof(FLOAT))) return li.Element(0);
  afCopy.resize(size_t(ctElements) * ctComponents);
  for (INDEX i = 0; i < ctElements; i++) {
    std::memcpy(&afCopy[size_t(i) * ctComponents], li.Element(i), sizeof(FLOAT) * ctComponents);
  }
  return afCopy.data();
}

void DescribeOffscreenShader(CShaderState &ss, FLOAT fAlphaReference) {
  ss.ss_bOpaque = TRUE;
  ss.ss_bSingleSided = FALSE;
  ss.ss_bUnlit = TRUE;
  ss.ss_fAlphaReference = fAlphaReference;
  ss.ss_btBlendType = GFU_BT_OPAQUE;
  ss.ss_dcDepthCompare = GFX_LESS_EQUAL;
  ss.ss_ctMaxBoneMatrices = 0;
}

void ReleaseNothing() {}

} // namespace

void CInverseShaderArgsSWR::Copy(const CShaderArgs &sa) {
  const CInverseShaderArgsSWR *pisa = dynamic_cast<const CInverseShaderArgsSWR *>(&sa);
  if (pisa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  sp_idUVMap.Copy(pisa->sp_idUVMap);
}

CShaderArgs *CInverseShaderArgsSWR::Clone() const {
  CInverseShaderArgsSWR *pisa = memNew<CInverseShaderArgsSWR>();
  pisa->Copy(*this);
  return pisa;
}

// ------------------------------------------------------------------------------------------ depth buffer

BOOL renSetDepthBufferSize(INDEX pixWidth, INDEX pixHeight, INDEX ctViews) {
  // Multiplied step by step, each factor already bounded, so that no product overflows.
  const BOOL bPositive = pixWidth > 0 && pixHeight > 0 && ctViews > 0;
  const SQUAD sqLayer = bPositive ? SQUAD(pixWidth) * pixHeight : 0;
  const SQUAD sqNeeded = sqLayer <= REN_MAX_DEPTH_BUFFER_ELEMENTS ? sqLayer * ctViews : sqLayer;
  if (!bPositive || sqNeeded > REN_MAX_DEPTH_BUFFER_ELEMENTS) {
    conPrint(CMT_ERROR, "Depth buffer of %1 x %2 x %3 refused: each size must be positive and the whole "
                        "at most %4 elements.\n",
             pixWidth, pixHeight, ctViews, SQUAD(REN_MAX_DEPTH_BUFFER_ELEMENTS));
    renFreeDepthBuffer();
    return FALSE;
  }
  if (ren_pfDepthBuffer == nullptr && s_pfSpareDepthBuffer != nullptr) {
    ren_pfDepthBuffer = s_pfSpareDepthBuffer;
    s_sqDepthBufferCapacity = s_sqSpareDepthBufferCapacity;
    s_pfSpareDepthBuffer = nullptr;
    s_sqSpareDepthBufferCapacity = 0;
  }
  if (ren_pfDepthBuffer == nullptr || s_sqDepthBufferCapacity < sqNeeded) {
    ren_pfDepthBuffer =
        static_cast<FLOAT *>(memReallocate(ren_pfDepthBuffer, size_t(sqNeeded) * sizeof(FLOAT)));
    s_sqDepthBufferCapacity = sqNeeded;
  }
  ren_pixDepthBufferWidth = pixWidth;
  ren_pixDepthBufferHeight = pixHeight;
  ren_ctDepthBufferViews = ctViews;
  ren_ctDepthBufferElements = INDEX(sqNeeded);
  return TRUE;
}

void renClearDepthBuffer() {
  if (ren_pfDepthBuffer == nullptr) return;
  for (INDEX i = 0; i < ren_ctDepthBufferElements; i++) ren_pfDepthBuffer[i] = 1.0f;
}

void renFreeDepthBuffer() {
  if (ren_pfDepthBuffer != nullptr) {
    // The block is kept aside for the next pass instead of going back to the system: a light-map bake frees
    // its depth buffer at the end, and a fresh block for every bake costs more in page faults than the
    // rendering itself. Only one block of moderate size is kept; a larger one replaces it.
    if (s_sqDepthBufferCapacity <= MAX_SPARE_DEPTH_ELEMENTS &&
        (s_pfSpareDepthBuffer == nullptr || s_sqSpareDepthBufferCapacity < s_sqDepthBufferCapacity)) {
      if (s_pfSpareDepthBuffer != nullptr) memFree(s_pfSpareDepthBuffer);
      s_pfSpareDepthBuffer = ren_pfDepthBuffer;
      s_sqSpareDepthBufferCapacity = s_sqDepthBufferCapacity;
    } else {
      memFree(ren_pfDepthBuffer);
    }
  }
  s_sqDepthBufferCapacity = 0;
  ren_pfDepthBuffer = nullptr;
  ren_pixDepthBufferWidth = 0;
  ren_pixDepthBufferHeight = 0;
  ren_ctDepthBufferViews = 0;
  ren_ctDepthBufferElements = 0;
}

// ------------------------------------------------------------------------------------------ depth pass

void renRasteriseDepth(const Matrix34f &mModel, INDEX ctTriangles, INDEX ctVertices, const void *pIndices,
                       BOOL b16BitIndices, BOOL bSingleSided, const Vector3f *pvPositions, CTexture *ptexAlpha,
                       const FLOAT *pfUVs) {
  ResetStreams();
  rasSetArray(0, SLONG(ctVertices * 12), GFX_FLOAT3, 12, pvPositions);
  CRasterState &rs = ras_rsState;
  rs.rs_mModel = mModel;
  rs.rs_mView = renPassViewMatrix;
  rs.rs_mProjection = renPassProjectionMatrix;
  CGfxRenderState &grs = gfx_grsRenderState;
  grs.grs_fDepthNear = 0.0f;
  grs.grs_fDepthFar = 1.0f;
  grs.grs_eCullFace = GFX_NONE;
  if (bSingleSided) {
    SetDepthOffsets(3.0f, 2.0f, 0.0f, 0.0f);
  } else {
    SetDepthOffsets(0.0f, 0.0f, 3.0f, 4.0f);
  }
  const COLOR *pcolAlpha = ptexAlpha != nullptr && pfUVs != nullptr ? ptexAlpha->LockPixels(TRUE) : nullptr;
  if (pcolAlpha != nullptr) {
    rasSetTexture(0, pcolAlpha, ptexAlpha->GetWidth(), ptexAlpha->GetHeight());
    rasSetArray(1, SLONG(ctVertices * 8), GFX_FLOAT2, 8, pfUVs);
    rasSetPixelFunction(&renDepthPixelAlphaTested);
  } else {
    rasSetPixelFunction(&renDepthPixelMin);
  }
  if (pvPositions != nullptr) DrawValidTriangles(pIndices, b16BitIndices, ctTriangles, ctVertices);
  SetDepthOffsets(0.0f, 0.0f, 0.0f, 0.0f);
  grs.grs_eCullFace = GFX_BACK;
}

void renDepthShaderGetState(CShaderArgs *psa, CShaderState &ss) {
  (void)psa;
  DescribeOffscreenShader(ss, 0.5f);
}

INDEX renDepthShaderRender(CShaderArgs *psa) {
  (void)psa;
  CShaderState ss;
  shaGetShaderPresetState(shaGetCurrentShaderPreset(), ss);
  BOOL bAlphaTest = ss.ss_ptexAlpha != nullptr && !ss.ss_idAlphaUVMap.IsEmpty();
  if (!ss.ss_bOpaque && ss.ss_fAlphaReference == 0.0f && !(ss.ss_btBlendType == GFU_BT_TRANSLUCENT && bAlphaTest)) {
    return -1;
  }
  INDEX iUVChannel = -1;
  if (bAlphaTest) {
    iUVChannel = shaFindInputArray(ss.ss_idAlphaUVMap);
    if (iUVChannel < SHA_TEXCOORD0 || iUVChannel > SHA_TEXCOORD7) return -1;
    const CShaderInputArray &sia = shaGetInputArray(iUVChannel);
    const BOOL bUsable = (sia.sia_ulVertexBuffer != 0 || sia.sia_pData != nullptr) && sia.sia_eFormat == GFX_FLOAT2 &&
                         sia.sia_slSize > 0 && (sia.sia_slStride == 8 || sia.sia_slStride == 0);
    if (!bUsable) {
      if (!ss.ss_bOpaque) return -1;
      bAlphaTest = FALSE;
    }
  }
  CIndexInput ii;
  CLockedInput liPositions(SHA_POSITION, GFX_FLOAT3, 12);
  INDEX ctVertices = liPositions.Count();
  std::vector<FLOAT> afPositions, afUVs;
  const FLOAT *pfPositions = ctVertices > 0 ? Packed(liPositions, 3, ctVertices, afPositions) : nullptr;
  const FLOAT *pfUVs = nullptr;
  if (bAlphaTest) {
    CLockedInput liUVs(iUVChannel, GFX_FLOAT2, 8);
    ctVertices = std::min(ctVertices, liUVs.Count());
    // The UVs are copied in any case: the copy outlives the lock, and carries the material's transform.
    afUVs.resize(size_t(ctVertices) * 2);
    for (INDEX i = 0; i < ctVertices; i++) {
      const FLOAT *pf = liUVs.Element(i);
      afUVs[2 * size_t(i)] = pf[0] * ss.ss_fAlphaScaleU + ss.ss_fAlphaOffsetU;
      afUVs[2 * size_t(i) + 1] = pf[1] * ss.ss_fAlphaScaleV + ss.ss_fAlphaOffsetV;
    }
    pfUVs = afUVs.data();
  }
  renRasteriseDepth(gfx_scState.sc_mModel, ii.CountTriangles(), ctVertices, ii.Data(), ii.Is16Bit(),
                    ss.ss_bSingleSided, reinterpret_cast<const Vector3f *>(pfPositions),
                    bAlphaTest ? ss.ss_ptexAlpha : nullptr, pfUVs);
  return 1;
}

void renDepthShaderInit(CShader *psh) {
  psh->sh_pfnRender = &renDepthShaderRender;
  psh->sh_pfnRelease = &ReleaseNothing;
}

void renDepthShaderSetup(CShader *psh) {
  psh->sh_pfnInit = &renDepthShaderInit;
  psh->sh_pfnGetState = &renDepthShaderGetState;
  psh->sh_psaDefault = memNew<CDefaultShaderArgs>();
  psh->sh_psaScratch = memNew<CDefaultShaderArgs>();
}

void renStartDepthRendering() {
  if (renDepthShader.Get() == nullptr) renDepthShader = memNew<CShader>(&renDepthShaderSetup);
  CShader *psh = renDepthShader.Get();
  if (psh->sh_pfnInit != nullptr) psh->sh_pfnInit(psh);
}

void renStopDepthRendering() {
  CShader *psh = renDepthShader.Get();
  if (psh != nullptr && psh->sh_pfnRelease != nullptr) psh->sh_pfnRelease();
  renDepthShader = nullptr;
}

// ------------------------------------------------------------------------------------------ inverse pass

void renInverseShaderGetState(CShaderArgs *psa, CShaderState &ss) {
  (void)psa;
  DescribeOffscreenShader(ss, 0.0f);
}

INDEX renInverseShaderRender(CShaderArgs *psa) {
  const CInverseShaderArgsSWR *pisa = dynamic_cast<const CInverseShaderArgsSWR *>(psa);
  if (pisa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  const IDENT idMap = pisa->sp_idUVMap.value;
  const INDEX iChannel = shaFindInputArray(idMap);
  // The UVs are read as pairs of FLOATs: a map of another format is as good as missing.
  if (iChannel < SHA_TEXCOORD0 || iChannel > SHA_TEXCOORD7 || shaGetInputArray(iChannel).sia_eFormat != GFX_FLOAT2) {
    conWarning("Warning! \"%1\" UV-map doesn't exist.(%2)\n", idMap.ConstData(), CurrentDescription());
    return -1;
  }
  CIndexInput ii;
  CLockedInput liPositions(SHA_POSITION, GFX_FLOAT3, 12);
  CLockedInput liNormals(SHA_NORMAL, GFX_FLOAT3, 12);
  CLockedInput liUVs(iChannel, GFX_FLOAT2, 8);
  for (INDEX i = 0; i < liUVs.Count(); i++) {
    const FLOAT *pf = liUVs.Element(i);
    const BOOL bInside = pf[0] >= -UV_EDGE_TOLERANCE && pf[0] <= 1.0f + UV_EDGE_TOLERANCE &&
                         pf[1] >= -UV_EDGE_TOLERANCE && pf[1] <= 1.0f + UV_EDGE_TOLERANCE;
    if (bInside) continue;
    conWarning("Warning! \"%1\" UV-map has some vertices outside lightmap texture edges.(%2)\n", idMap.ConstData(),
               CurrentDescription());
    break;
  }
  const INDEX ctVertices = std::min(liPositions.Count(), std::min(liNormals.Count(), liUVs.Count()));
  if (ctVertices <= 0) return 1;

  // The pixel routine finds the model's placement in the registers; the rasteriser itself draws the UVs
  // as they are.
  const Matrix34f &mModel = gfx_scState.sc_mModel;
  const Matrix44f mProjectedModel = renPassProjectionMatrix * Matrix44f::FromMatrix34(mModel);
  rasSetConstants(0, 4, &mProjectedModel.m00);
  rasSetConstants(4, 4, &renPassProjectionMatrix.m00);
  rasSetConstants(8, 3, &mModel.m00);
  ResetStreams();
  rasSetArray(0, SLONG(SQUAD(ctVertices) * liUVs.Stride()), GFX_FLOAT2, liUVs.Stride(), liUVs.Data());
  rasSetArray(1, SLONG(SQUAD(ctVertices) * liNormals.Stride()), GFX_FLOAT3, liNormals.Stride(), liNormals.Data());
  rasSetArray(2, SLONG(SQUAD(ctVertices) * liPositions.Stride()), GFX_FLOAT3, liPositions.Stride(),
              liPositions.Data());
  ras_rsState.rs_mModel = Matrix34f::Identity();
  ras_rsState.rs_mView = Matrix34f::Identity();
  DrawValidTriangles(ii.Data(), ii.Is16Bit(), ii.CountTriangles(), ctVertices);
  return 1;
}

void renInverseShaderInit(CShader *psh) {
  psh->sh_pfnRender = &renInverseShaderRender;
  psh->sh_pfnRelease = &ReleaseNothing;
}

void renInverseShaderSetup(CShader *psh) {
  psh->sh_pfnInit = &renInverseShaderInit;
  psh->sh_pfnGetState = &renInverseShaderGetState;
  psh->sh_psaDefault = memNew<CInverseShaderArgsSWR>();
  psh->sh_psaScratch = memNew<CInverseShaderArgsSWR>();
}

void renStartInverseRendering() {
  if (renInverseShader.Get() == nullptr) {
    renInverseShader = memNew<CShader>(&renInverseShaderSetup);
    CShader *psh = renInverseShader.Get();
    if (psh->sh_pfnInit != nullptr) psh->sh_pfnInit(psh);
  }
  if (renInverseShaderArgs == nullptr) renInverseShaderArgs = memNew<CInverseShaderArgsSWR>();
}

CLightMapPassRestore::~CLightMapPassRestore() {
  if (renInverseShaderArgs != nullptr) renInverseShaderArgs->sp_idUVMap.value = IDENT();
  shaSetForcedShader(nullptr, nullptr);
  gfx_grsRenderState.grs_eCullFace = GFX_BACK;
}

void renStopInverseRendering() {
  CShader *psh = renInverseShader.Get();
  if (psh != nullptr && psh->sh_pfnRelease != nullptr) psh->sh_pfnRelease();
  memDeleteObject(renInverseShaderArgs);
  renInverseShaderArgs = nullptr;
  renInverseShader = nullptr;
}
