#include "engine/render/TextureBaker.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/MathFunctions.h"
#include "core/base/Memory.h"
#include "core/base/Projection.h"
#include "core/base/Rotation.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Renderable.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/TextureBakeTarget.h"

#include <algorithm>
#include <cmath>
#include <vector>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CTextureBaker, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CTextureOvenShaderModifier, CShaderModifier, 3, MDO_CREATABLE)
  MD_MEMBER(sm_valTex, "4").Label("Texture").Flags(SMF_AUTOROUTED)
  MD_MEMBER(sm_idDstTex, "1").Label("Texture dst")
  MD_MEMBER(sm_valMap, "3").Label("UVmap").Flags(SMF_AUTOROUTED)
  MD_MEMBER(sm_idDstMap, "2").Label("UVmap dst")
  MD_MEMBER(sm_ptbBaker, "6").Label("Baker").Flags(SMF_NEW | SMF_DELETE | SMF_EDIT | SMF_OWNED)
  MD_DISPLAY_NAME("Texture Oven")
  MD_DESCRIBE(Describe)
MD_END_CLASS();

namespace {

// The side of a texture that an oven finds without a size.
constexpr PIX DEFAULT_BAKE_SIZE = 256;
// The most texels a bake allocates: a texture read from a file may claim any size.
constexpr SQUAD MAX_BAKE_TEXELS = SQUAD(8192) * 8192;

} // namespace

void renDeleteTextureBaker(CTextureBaker *ptb) {
  if (ptb != nullptr) memDeleteObject(ptb);
}

CTextureBaker *renCloneTextureBaker(const CTextureBaker *ptb) { return ptb != nullptr ? ptb->Clone() : nullptr; }

CTextureOvenShaderModifier::~CTextureOvenShaderModifier() {
  renDeleteTextureBaker(sm_ptbBaker);
  sm_ptbBaker = nullptr;
}

CString CTextureOvenShaderModifier::Describe() const { return "Texture Oven"; }

void CTextureOvenShaderModifier::Copy(const CShaderModifier &smOther) {
  const auto *p = dynamic_cast<const CTextureOvenShaderModifier *>(&smOther);
  if (p == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (p == this) return;
  sm_idDstTex = p->sm_idDstTex;
  sm_idDstMap = p->sm_idDstMap;
  sm_valMap.value = p->sm_valMap.value;
  sm_valTex.value = p->sm_valTex.value;
  // The clone is made before the own tree goes, so that copying from a tree this one holds stays sound.
  CTextureBaker *ptbNew = renCloneTextureBaker(p->sm_ptbBaker);
  renDeleteTextureBaker(sm_ptbBaker);
  sm_ptbBaker = ptbNew;
}

CShaderModifier *CTextureOvenShaderModifier::Clone() const {
  CTextureOvenShaderModifier *p = memNew<CTextureOvenShaderModifier>();
  p->Copy(*this);
  return p;
}

void CTextureOvenShaderModifier::Apply() {
  shaSetInput(IDENT(), sm_idDstMap, &sm_valMap);
  shaSetInput(IDENT(), sm_idDstTex, &sm_valTex);
}

void CTextureOvenShaderModifier::Bake(CModelInstance *pmi, const FLOAT afPlacement[12]) {
  // 1: a baker and a static texture, or nothing.
  if (sm_ptbBaker == nullptr) return;
  CTexture *ptexAny = sm_valTex.value.Get();
  if (ptexAny == nullptr || ptexAny->mdGetDataType() != CStaticTexture::mdGetStaticType()) return;
  auto *ptex = static_cast<CStaticTexture *>(ptexAny);

  // 2: a texture without a size gets the default one.
  if (ptex->GetWidth() < 1 || ptex->GetHeight() < 1) {
    ptex->Create(DEFAULT_BAKE_SIZE, DEFAULT_BAKE_SIZE, TXF_RGBA8, 0);
    ptex->SetWrapU(GFX_CLAMP);
    ptex->SetWrapV(GFX_CLAMP);
  }
  const PIX pixW = ptex->GetWidth();
  const PIX pixH = ptex->GetHeight();
  // Bakers fill one face; the texture takes every face of a cube map from the buffer, which would be read
  // past its end.
  if (ptex->IsCubeMap()) {
    conWarning("Texture oven: \"%1\" is a cube map; only flat textures are baked.\n", ptex->GetOwnerFileName());
    return;
  }
  if (pixW < 1 || pixH < 1 || SQUAD(pixW) * pixH > MAX_BAKE_TEXELS) {
    conError("Texture oven: \"%1\" has a size (%2 x %3) that cannot be baked.\n", ptex->GetOwnerFileName(), pixW,
             pixH);
    return;
  }

  // 3: the target.
  CTextureBakeTarget tbt;
  tbt.tbt_pixWidth = pixW;
  tbt.tbt_pixHeight = pixH;
  tbt.tbt_ctDepth = 1;
  tbt.tbt_ctLayers = 1;
  tbt.tbt_ptexTexture = ptex;
  tbt.tbt_pmiModel = pmi;
  if (afPlacement != nullptr) {
    Matrix34f &m = tbt.tbt_mModelPlacement;
    FLOAT *pf = &m.m00;
    for (INDEX i = 0; i < 12; i++) pf[i] = afPlacement[i];
  }
  tbt.tbt_idUVMap = sm_valMap.value;

  // 4: pending edits of the pixel copy are baked over in place; otherwise a fresh buffer. The fresh buffer
  // starts at 0, so that a baker writing only some channels leaves defined values in the others.
  std::vector<ULONG> aulOwn;
  if ((ptex->tx_ulFlags & TXF_MODIFIED) && ptex->tx_pcolResident != nullptr) {
    tbt.tbt_pulTexels = reinterpret_cast<ULONG *>(ptex->tx_pcolResident);
  } else {
    aulOwn.assign(size_t(pixW) * size_t(pixH), 0);
    tbt.tbt_pulTexels = aulOwn.data();
    ptex->tx_ulFlags &= ~ULONG(TXF_MODIFIED);
  }

  // 5: the baker tree.
  sm_ptbBaker->Bake(&tbt);

  // 6, 7: the pixels into the texture, its graphics copy and its stamp.
  if (!aulOwn.empty()) ptex->SetPixels(reinterpret_cast<const COLOR *>(aulOwn.data()));
  ptex->Upload();
  ptex->AddModification(1);
}

namespace {

BOOL IsFiniteMatrix(const Matrix34f &m) {
  const FLOAT *pf = &m.m00;
  for (INDEX i = 0; i < 12; i++) {
    if (!std::isfinite(pf[i])) return FALSE;
  }
  return TRUE;
}

} // namespace

void terRenderHeightField(const Matrix34f &mPlacement, INDEX pixWidth, INDEX pixHeight, const Box3f &boxModel,
                          FLOAT *afOut) {
  if (afOut == nullptr || pixWidth < 1 || pixHeight < 1) {
    conError("Height field: no buffer or no size (%1 x %2) to render into.\n", pixWidth, pixHeight);
    return;
  }
  const size_t ctTexels = size_t(pixWidth) * size_t(pixHeight);
  std::fill(afOut, afOut + ctTexels, 1.0f);
  if (!renIsFiniteBox(boxModel)) {
    conError("Height field: the model box is not finite; nothing is drawn.\n");
    return;
  }

  // 1-2: a camera above the box's centre looking straight down the model's y axis.
  const FLOAT fCX = (boxModel.x0 + boxModel.x1) * 0.5f;
  const FLOAT fCZ = (boxModel.z0 + boxModel.z1) * 0.5f;
  Matrix33f mRotation;
  mthMatrixFromEuler(mRotation, 0.0f, -MTH_PI * 0.5f, 0.0f);
  const Matrix34f mCamera = mPlacement * Matrix34f::FromRotation(mRotation, Vector3f{fCX, boxModel.y1, fCZ});

  // 3: the box's extent, orthographically. A flat box has no depth to draw into.
  const FLOAT fLeft = boxModel.x0 - fCX;
  const FLOAT fRight = boxModel.x1 - fCX;
  const FLOAT fBottom = fCZ - boxModel.z0;
  const FLOAT fTop = fCZ - boxModel.z1;
  const FLOAT fFar = boxModel.y1 - boxModel.y0;
  if (!(fRight > fLeft) || fTop == fBottom || !(fFar > 0.0f)) {
    conWarning("Height field: the model box is empty or flat; nothing is drawn.\n");
    return;
  }
  Matrix34f mView;
  mthInvertPlacement(mView, mCamera);
  if (!IsFiniteMatrix(mView)) {
    conError("Height field: the model placement is not finite; nothing is drawn.\n");
    return;
  }
  mthOrthoProjection(renPassProjectionMatrix, fLeft, fRight, fTop, fBottom, 0.0f, fFar);
  renPassViewMatrix = mView;

  // 4-5: everything of the current world inside the box, into the depth buffer.
  if (!renSetDepthBufferSize(pixWidth, pixHeight, 1)) return;
  renClearDepthBuffer();
  rasSetBuffers(nullptr, reinterpret_cast<ULONG *>(ren_pfDepthBuffer), pixWidth, pixHeight);
  rasSetViewport(0, 0, pixWidth, pixHeight);
  renRenderShadowCasters();

  // 6: the depths out, the buffer freed.
  std::copy(ren_pfDepthBuffer, ren_pfDepthBuffer + ctTexels, afOut);
  rasSetBuffers(nullptr, nullptr, 0, 0);
  renFreeDepthBuffer();
}

void renBakeWorld() {
  CRenderingDomain *prd = renGetCurrentDomain();
  if (prd == nullptr) return;
  // A bake may make or drop renderables: the walk goes over the ones present when it began, each while it
  // is still in the domain.
  std::vector<CRenderable *> apre;
  for (INDEX i = 0; i < prd->rd_creRenderables.Count(); i++) apre.push_back(prd->rd_creRenderables[i]);
  for (CRenderable *pre : apre) {
    if (pre != nullptr && prd->rd_creRenderables.GetIndex(pre) >= 0) pre->Bake();
  }
}
