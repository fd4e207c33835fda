// The light-map baker: the lights of the current world that reach the model bake into a (possibly
// super-sampled) buffer, which is then dilated, reduced, blurred and given its contrast; and the directional
// ambient-occlusion mask, rendered from a spiral of views round the model and cached.

#include "engine/render/LightMapBaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/MathFunctions.h"
#include "core/base/Projection.h"
#include "core/base/Quaternion.h"
#include "core/base/Rotation.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/BakePixels.h"
#include "engine/render/BitmapFilters.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/LightSource.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderMath.h"
#include "engine/render/RenderingDomain.h"
#include "engine/world/World.h"

MD_MODULE("Engine");

FLOAT bkr_fLowLightMapCoverageReportThreshold = 0.2f;
INDEX bkr_iMaxOcclusionMapSize = 2048;

namespace {

// Bakers of earlier formats saved no ambient brightness; they get this one instead of 0.
constexpr INDEX FORMAT_WITH_AMBIENT_BRIGHTNESS = 13;
constexpr FLOAT OLD_AMBIENT_BRIGHTNESS = 0.4f;
constexpr COLOR UNCOVERED_TEXEL = 0x007F7F7F;
constexpr INDEX MIN_MASK_DEPTH_SIZE = 64;
constexpr INDEX MAX_MASK_DEPTH_SIZE = 4096;
constexpr INDEX MAX_SAMPLES = 256;
constexpr FLOAT FULL_CIRCLE = 6.2831855f;

INDEX ClampIndex(INDEX i, INDEX iLow, INDEX iHigh) { return std::clamp(i, iLow, iHigh); }

// Each axis of one reaches the other's.
BOOL BoxesOverlap(const Box3f &boxA, const Box3f &boxB) {
  return boxA.x1 >= boxB.x0 && boxA.x0 <= boxB.x1 && boxA.y1 >= boxB.y0 && boxA.y0 <= boxB.y1 &&
         boxA.z1 >= boxB.z0 && boxA.z0 <= boxB.z1;
}

// What the model instance tells of itself; the model box stays empty when nobody can answer.
struct CModelFacts {
  BOOL mf_bConfigured = FALSE;
  CRenderModelInfo mf_rmi;
};

CModelFacts ModelFacts(CModelInstance *pmi) {
  CModelFacts mf;
  const CRenderCallOuts &rco = renGetCallOuts();
  if (pmi != nullptr && rco.rco_pfGetModelInfo != nullptr) {
    mf.mf_bConfigured = rco.rco_pfGetModelInfo(pmi, mf.mf_rmi);
  }
  return mf;
}

// The target's own buffer and size, given back when the super-sampled bake ends.
struct CTargetRestore {
  CTextureBakeTarget *tr_ptbt;
  ULONG *tr_pulTexels;
  INDEX tr_pixWidth, tr_pixHeight;
  BOOL &tr_bSuperSampling;
  ~CTargetRestore() {
    tr_ptbt->tbt_pulTexels = tr_pulTexels;
    tr_ptbt->tbt_pixWidth = tr_pixWidth;
    tr_ptbt->tbt_pixHeight = tr_pixHeight;
    tr_bSuperSampling = FALSE;
  }
};

void BakeLights(CTextureBakeTarget *ptbt, CTextureBakerLightMap *ptb, const Box3f &boxModel) {
  CRenderingDomain *prd = renGetCurrentDomain();
  if (prd == nullptr || !renIsFiniteBox(boxModel) || boxModel.IsEmpty()) return;
  Box3f boxWorld;
  mthTransformBox(boxWorld, ptbt->tbt_mModelPlacement, boxModel);
  if (!renIsFiniteBox(boxWorld) || boxWorld.IsEmpty()) return;
  CDynamicContainer<CLightSource> cliLights;
  prd->GetLightsInBox(cliLights, boxWorld);
  // Dark lights take light away from what the others brought, so they come after all of them.
  std::vector<CLightSource *> aplsDark;
  for (INDEX i = 0; i < cliLights.Count(); i++) {
    CLightSource *pls = cliLights[i];
    if (pls == nullptr) continue;
    Box3f boxLight;
    pls->GetBoundingBox(boxLight);
    Matrix34f mLight;
    mthMatrixFromPlacement(mLight, pls->as_qvAbsPlacement);
    Box3f boxReach;
    mthTransformBox(boxReach, mLight, boxLight);
    if (!BoxesOverlap(boxReach, boxWorld)) continue;
    if (pls->ls_bDarkLight) {
      aplsDark.push_back(pls);
    } else {
      pls->BakeLightMap(ptbt, ptb);
    }
  }
  for (CLightSource *pls : aplsDark) pls->BakeLightMap(ptbt, ptb);
}

// Pushes covered texels into uncovered ones and gives the rest the neutral grey; answers how many were
// still uncovered.
SQUAD FillUncovered(ULONG *pulTexels, INDEX pixWidth, INDEX pixHeight) {
  texDilateBitmap(reinterpret_cast<COLOR *>(pulTexels), pixWidth, pixHeight);
  SQUAD ctUncovered = 0;
  const SQUAD ct = SQUAD(pixWidth) * pixHeight;
  for (SQUAD i = 0; i < ct; i++) {
    if ((pulTexels[i] & 0xFF000000u) != 0) continue;
    pulTexels[i] = UNCOVERED_TEXEL;
    ctUncovered++;
  }
  return ctUncovered;
}

// Red, green and blue moved away from (or towards) the middle by k / 1024; alpha becomes 0.
void ApplyContrast(ULONG *pulTexels, SQUAD ct, SLONG slK) {
  for (SQUAD i = 0; i < ct; i++) {
    ULONG ulResult = 0;
    for (INDEX iShift = 0; iShift < 24; iShift += 8) {
      const SLONG slChannel = SLONG((pulTexels[i] >> iShift) & 0xFF);
      const SLONG slNew = std::clamp(((slChannel - 128) * slK >> 10) + 128, SLONG(0), SLONG(255));
      ulResult |= ULONG(slNew) << iShift;
    }
    pulTexels[i] = ulResult;
  }
}

} // namespace

// --------------------------------------------------------------------------------------------------------
// The mask cache.

CAmbientMaskCache::~CAmbientMaskCache() = default;

const UBYTE *CAmbientMaskCache::GetMask() const {
  if (amc_pixSizeX <= 0 || amc_pixSizeY <= 0) return nullptr;
  if (SQUAD(amc_aubMask.Count()) != SQUAD(amc_pixSizeX) * amc_pixSizeY) return nullptr;
  return &amc_aubMask[0];
}

BOOL CAmbientMaskCache::IsCurrentFor(INDEX pixSizeX, INDEX pixSizeY) const {
  if (amc_pixSizeX != pixSizeX || amc_pixSizeY != pixSizeY) return FALSE;
  // A mask of the right size that lost its bytes (a damaged file) is made again.
  return SQUAD(pixSizeX) * pixSizeY == 0 || GetMask() != nullptr;
}

// --------------------------------------------------------------------------------------------------------
// The baker.

CTextureBakerLightMap::~CTextureBakerLightMap() = default;

void CTextureBakerLightMap::Copy(const CTextureBaker &tbOther) {
  const auto *ptbOther = dynamic_cast<const CTextureBakerLightMap *>(&tbOther);
  if (ptbOther == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ptbOther == this) return;
  tb_fBlurStrength = ptbOther->tb_fBlurStrength;
  tb_bAntiAliasing = ptbOther->tb_bAntiAliasing;
  tb_fDepthPrecision = ptbOther->tb_fDepthPrecision;
  tb_fAmbientBrightness = ptbOther->tb_fAmbientBrightness;
  tb_bAmbientOcclusion = ptbOther->tb_bAmbientOcclusion;
  tb_fOcclusionRadius = ptbOther->tb_fOcclusionRadius;
  tb_iOcclusionBlurRadius = ptbOther->tb_iOcclusionBlurRadius;
  tb_ctNumSamples = ptbOther->tb_ctNumSamples;
  tb_fFillBrightness = ptbOther->tb_fFillBrightness;
  tb_fMaskPrecision = ptbOther->tb_fMaskPrecision;
  tb_fContrast = ptbOther->tb_fContrast;
  tb_pamcDirectionalAmbientMask = ptbOther->tb_pamcDirectionalAmbientMask;
}

CTextureBaker *CTextureBakerLightMap::Clone() const {
  CTextureBakerLightMap *ptb = memNew<CTextureBakerLightMap>();
  ptb->Copy(*this);
  return ptb;
}

void CTextureBakerLightMap::ClampMembers() {
  tb_fBlurStrength = mthClampF(tb_fBlurStrength, 0.0f, 1.0f);
  tb_fDepthPrecision = mthClampF(tb_fDepthPrecision, 0.1f, 2.0f);
  tb_fAmbientBrightness = mthClampF(tb_fAmbientBrightness, -1.0f, 1.0f);
  // Whole metres; no upper limit is set, but the spiral needs a finite radius.
  tb_fOcclusionRadius = mthClampF(std::trunc(tb_fOcclusionRadius), 0.0f, 3.0e38f);
  tb_iOcclusionBlurRadius = ClampIndex(tb_iOcclusionBlurRadius, 0, 16);
  tb_ctNumSamples = ClampIndex(tb_ctNumSamples, 6, MAX_SAMPLES);
  tb_fFillBrightness = mthClampF(tb_fFillBrightness, 0.0f, 1.0f);
  tb_fMaskPrecision = mthClampF(tb_fMaskPrecision, 0.1f, 1.0f);
  tb_fContrast = mthClampF(tb_fContrast, 0.1f, 10.0f);
}

INDEX CTextureBakerLightMap::OnPostChange(const void *pMember) {
  ClampMembers();
  if (pMember == &tb_iOcclusionBlurRadius || pMember == &tb_fOcclusionRadius || pMember == &tb_ctNumSamples ||
      pMember == &tb_fFillBrightness) {
    tb_pamcDirectionalAmbientMask = nullptr;
  }
  if (!tb_bAmbientOcclusion) {
    tb_pamcDirectionalAmbientMask = nullptr;
  } else if (tb_pamcDirectionalAmbientMask == nullptr) {
    tb_pamcDirectionalAmbientMask = memNew<CAmbientMaskCache>();
  }
  return 0;
}

void CTextureBakerLightMap::OnLoaded() {
  // A file may hold any numbers; one sample would divide the spiral by zero.
  ClampMembers();
  if (!tb_bAmbientOcclusion) return;
  if (tb_pamcDirectionalAmbientMask == nullptr) tb_pamcDirectionalAmbientMask = memNew<CAmbientMaskCache>();
  // While a file is read, the registered description points at the file's description of the class, which
  // carries the format the baker was written in; outside a read it points at itself.
  const CDataType *pdtRead = CTextureBakerLightMap::mdGetStaticType()->dt_pdtCounterpart;
  const INDEX iFormat = pdtRead != nullptr ? pdtRead->dt_iFormat : FORMAT_WITH_AMBIENT_BRIGHTNESS;
  if (iFormat < FORMAT_WITH_AMBIENT_BRIGHTNESS && tb_fAmbientBrightness == 0.0f) {
    tb_fAmbientBrightness = OLD_AMBIENT_BRIGHTNESS;
  }
}

void CTextureBakerLightMap::Bake(CTextureBakeTarget *ptbt) {
  if (ptbt == nullptr || wldGetCurrentWorld() == nullptr) return;
  const INDEX pixW = ptbt->tbt_pixWidth, pixH = ptbt->tbt_pixHeight;
  if (ptbt->tbt_pulTexels == nullptr || pixW <= 0 || pixH <= 0) return;
  const SQUAD ctTexels = SQUAD(pixW) * pixH;

  // Super-sampling quadruples time and memory: a map above the limit turns anti-aliasing off in the baker for
  // good, so that its later bakes (and the occlusion mask's size, which follows the setting) agree.
  if (tb_bAntiAliasing && ctTexels > BKR_MAX_SUPERSAMPLED_TEXELS) {
    tb_bAntiAliasing = FALSE;
    conInfo("Light map of %1 x %2 texels baked without anti-aliasing.\n", pixW, pixH);
  }
  const BOOL bSuperSample = tb_bAntiAliasing;

  const CModelFacts mf = ModelFacts(ptbt->tbt_pmiModel);
  SQUAD ctUncovered = 0;
  SQUAD ctWorked = ctTexels;
  {
    std::vector<ULONG> aulLarge;
    CTargetRestore tr{ptbt, ptbt->tbt_pulTexels, pixW, pixH, tb_bSuperSampling};
    if (bSuperSample) {
      aulLarge.assign(size_t(ctTexels) * 4, 0);
      ptbt->tbt_pulTexels = aulLarge.data();
      ptbt->tbt_pixWidth = pixW * 2;
      ptbt->tbt_pixHeight = pixH * 2;
      ctWorked = ctTexels * 4;
      tb_bSuperSampling = TRUE;
    }
    std::memset(ptbt->tbt_pulTexels, 0, size_t(ctWorked) * sizeof(ULONG));

    BakeLights(ptbt, this, mf.mf_rmi.rmi_boxBounds);

    renFreeDepthBuffer();
    ctUncovered = FillUncovered(ptbt->tbt_pulTexels, ptbt->tbt_pixWidth, ptbt->tbt_pixHeight);

    const FLOAT fThreshold = mthClampF(bkr_fLowLightMapCoverageReportThreshold, 0.0f, 1.0f);
    bkr_fLowLightMapCoverageReportThreshold = fThreshold;
    if (FLOAT(ctUncovered) / FLOAT(ctWorked) > fThreshold && mf.mf_bConfigured) {
      conWarning("\"%1\" UV-map has too low lightmap texture coverage in model \"%2\".\n",
                 ptbt->tbt_idUVMap.ConstData(), mf.mf_rmi.rmi_strFileName);
    }
    if (bSuperSample) {
      texShrinkBitmap(reinterpret_cast<const COLOR *>(aulLarge.data()), reinterpret_cast<COLOR *>(tr.tr_pulTexels),
                      pixW * 2, pixH * 2, 2);
    }
  }

  ULONG *pulTexels = ptbt->tbt_pulTexels;
  if (tb_fBlurStrength > 0.0f) {
    const INDEX iStrength = std::min(INDEX(1 + std::trunc(5.0f * std::min(tb_fBlurStrength, 1.0f))), INDEX(6));
    texFilterBitmap(iStrength, reinterpret_cast<const COLOR *>(pulTexels), reinterpret_cast<COLOR *>(pulTexels),
                    pixW, pixH);
  }
  const SLONG slK = SLONG(std::trunc(mthClampF(tb_fContrast, 0.1f, 10.0f) * 1024.0f));
  if (slK != 1024) ApplyContrast(pulTexels, ctTexels, slK);

  if (ptbt->tbt_ptexTexture != nullptr) ptbt->tbt_ptexTexture->tx_ulFlags |= TXF_LIGHTMAP;
}

void CTextureBakerLightMap::UpdateAmbientMask(CTextureBakeTarget *ptbt) {
  if (!tb_bAmbientOcclusion) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ptbt == nullptr) return;
  if (tb_pamcDirectionalAmbientMask == nullptr) tb_pamcDirectionalAmbientMask = memNew<CAmbientMaskCache>();
  CAmbientMaskCache &amc = *tb_pamcDirectionalAmbientMask;

  const FLOAT fPrecision = mthClampF(tb_fMaskPrecision, 0.1f, 1.0f);
  INDEX pixSX = renClampedSize(FLOAT(std::max(ptbt->tbt_pixWidth, INDEX(0))) * fPrecision, 0, 0x7FFFFFFF);
  INDEX pixSY = renClampedSize(FLOAT(std::max(ptbt->tbt_pixHeight, INDEX(0))) * fPrecision, 0, 0x7FFFFFFF);
  // The mask follows the light map, not the super-sampled target it is asked for during a bake.
  if (tb_bSuperSampling) {
    pixSX /= 2;
    pixSY /= 2;
  }
  if (amc.IsCurrentFor(pixSX, pixSY)) return;

  amc.amc_aubMask.Clear();
  const SQUAD ctMask = SQUAD(pixSX) * pixSY;
  std::vector<ULONG> aulA(size_t(ctMask), 0);

  const CModelFacts mf = ModelFacts(ptbt->tbt_pmiModel);
  const Box3f &boxModel = mf.mf_rmi.rmi_boxBounds;
  const Matrix34f &mPlacement = ptbt->tbt_mModelPlacement;
  const CRenderCallOuts &rco = renGetCallOuts();
  const INDEX ctSamples = std::min(tb_ctNumSamples, MAX_SAMPLES);
  const BOOL bCanDraw = ctMask > 0 && renIsFiniteBox(boxModel) && !boxModel.IsEmpty() &&
                        rco.rco_pfRenderModel != nullptr && renInverseShader.Get() != nullptr &&
                        renInverseShaderArgs != nullptr;
  if (bCanDraw) {
    const Vector3f vCentre = mPlacement * boxModel.GetCenter();
    const Vector3f vDiagonal = boxModel.GetSize();
    const FLOAT fRadius = std::sqrt(mthDot(vDiagonal, vDiagonal)) * 0.5f + tb_fOcclusionRadius;
    const FLOAT fPrecisionDepth = mthClampF(tb_fDepthPrecision, 0.1f, 2.0f);
    tb_fDepthPrecision = fPrecisionDepth;
    FLOAT fPhi = 0.0f;
    for (INDEX k = 1; k <= ctSamples && std::isfinite(fRadius); k++) {
      // The views stand on a spiral from one pole of the sphere to the other.
      const FLOAT fZ = ctSamples > 1 ? 2.0f * FLOAT(k - 1) / FLOAT(ctSamples - 1) - 1.0f : -1.0f;
      const FLOAT fTheta = std::acos(std::clamp(fZ, -1.0f, 1.0f));
      if (k == 1 || k == ctSamples) {
        fPhi = 0.0f;
      } else {
        fPhi = std::fmod(fPhi + 3.6f / std::sqrt((1.0f - fZ * fZ) * FLOAT(ctSamples)), FULL_CIRCLE);
      }
      const Vector3f vD{std::cos(fPhi) * std::sin(fTheta), std::sin(fPhi) * std::sin(fTheta), std::cos(fTheta)};
      Matrix33f mRotation;
      mthMatrixFromDirection(mRotation, mthSafeNormalize(vD));
      const Matrix34f mCamera = Matrix34f::FromRotation(mRotation, vCentre + vD * fRadius);
      Matrix34f mView;
      mthInvertPlacement(mView, mCamera);
      const Matrix34f mModelToView = mView * mPlacement;
      Box3f boxView;
      mthTransformBox(boxView, mModelToView, boxModel);
      const FLOAT fWidth = boxView.x1 - boxView.x0, fHeight = boxView.y1 - boxView.y0;
      // A model seen edge-on has no picture from here; the view adds nothing.
      if (!renIsFiniteBox(boxView) || boxView.IsEmpty() || !(fWidth > 0.0f) || !(fHeight > 0.0f) ||
          !(-boxView.z0 > 0.0f))
        continue;

      renPassViewMatrix = mView;
      mthOrthoProjection(renPassProjectionMatrix, boxView.x0, boxView.x1, boxView.y0, boxView.y1, 0.0f,
                         -boxView.z0);
      const FLOAT fSide = std::trunc(std::ceil(std::sqrt(FLOAT(ctMask))));
      const INDEX pixDW = renClampedSize(fSide * fPrecisionDepth, MIN_MASK_DEPTH_SIZE, MAX_MASK_DEPTH_SIZE);
      const INDEX pixDH =
          renClampedSize(fHeight * FLOAT(pixDW) / fWidth, MIN_MASK_DEPTH_SIZE, MAX_MASK_DEPTH_SIZE);
      if (!renSetDepthBufferSize(pixDW, pixDH, 1)) continue;
      renClearDepthBuffer();
      rasSetBuffers(nullptr, reinterpret_cast<ULONG *>(ren_pfDepthBuffer), pixDW, pixDH);
      rasSetViewport(0, 0, pixDW, pixDH);
      renRenderShadowCasters();

      // The model in its light-map space, each texel adding its visibility from this view. The rows run
      // with v as the light map's do, so mask and light map line up texel for texel.
      renSetUVSquareTarget(reinterpret_cast<COLOR *>(aulA.data()), pixSX, pixSY);
      rasSetPixelFunction(&renBakeVisibilityPixel);
      rasSetTexture(0, reinterpret_cast<const COLOR *>(ren_pfDepthBuffer), pixDW, pixDH);

      Vector3f vL{mModelToView.m20, mModelToView.m21, mModelToView.m22};
      const Vector3f &vStretch = mf.mf_rmi.rmi_vStretch;
      if (std::signbit(vStretch.x)) vL.x = -vL.x;
      if (std::signbit(vStretch.y)) vL.y = -vL.y;
      if (std::signbit(vStretch.z)) vL.z = -vL.z;
      vL = mthSafeNormalize(vL);
      const FLOAT afL[4] = {vL.x, vL.y, vL.z, 1.0f};
      rasSetConstants(11, 1, afL);

      CLightMapPassRestore restore;
      gfx_grsRenderState.grs_eCullFace = GFX_NONE;
      renInverseShaderArgs->sp_idUVMap.value = ptbt->tbt_idUVMap;
      shaSetForcedShader(renInverseShader, renInverseShaderArgs);
      rco.rco_pfRenderModel(ptbt->tbt_pmiModel, mModelToView, 0.0f, FALSE);
    }
    rasSetBuffers(nullptr, nullptr, 0, 0);
    rasSetTexture(0, nullptr, 0, 0);
  }
  renFreeDepthBuffer();

  // The visibility summed over the views, brightened and lifted by the fill.
  const FLOAT fFill = mthClampF(tb_fFillBrightness, 0.0f, 1.0f);
  const FLOAT fSamples = FLOAT(std::max(ctSamples, INDEX(1)));
  for (ULONG &ul : aulA) {
    const FLOAT fValue = fFill * 255.0f + (1.0f - fFill) * (FLOAT(ul & 0x00FFFFFFu) / fSamples) * 4.0f;
    const ULONG ulV = ULONG(std::min(255.0f, std::nearbyint(fValue))) & 0xFF;
    ul = (ul & 0xFF000000u) | ulV << 16 | ulV << 8 | ulV;
  }
  if (ctMask > 0) {
    FillUncovered(aulA.data(), pixSX, pixSY);
    const INDEX ctBlur = ClampIndex(tb_iOcclusionBlurRadius, 0, 16);
    for (INDEX i = 0; i < ctBlur; i++) {
      texFilterBitmap(6, reinterpret_cast<const COLOR *>(aulA.data()), reinterpret_cast<COLOR *>(aulA.data()),
                      pixSX, pixSY);
    }
  }
  amc.amc_pixSizeX = pixSX;
  amc.amc_pixSizeY = pixSY;
  if (ctMask > 0) {
    amc.amc_aubMask.New(INDEX(ctMask));
    for (SQUAD i = 0; i < ctMask; i++) amc.amc_aubMask[INDEX(i)] = UBYTE(aulA[size_t(i)] & 0xFF);
  }
}

// --------------------------------------------------------------------------------------------------------
// Metadata.

namespace {

INDEX BakerChanged(CDataType *, void *pObject, CDataType *, void *pMember) {
  return static_cast<CTextureBakerLightMap *>(pObject)->OnPostChange(pMember);
}

} // namespace

MD_BEGIN_CLASS(CAmbientMaskCache, CResource, 2, MDO_CREATABLE)
  MD_MEMBER(amc_pixSizeX, "1")
  MD_MEMBER(amc_pixSizeY, "2")
  MD_MEMBER(amc_aubMask, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CTextureBakerLightMap, CTextureBaker, 13, MDO_CREATABLE)
  MD_MEMBER(tb_fBlurStrength, "2").Label("blur amount")
  MD_MEMBER(tb_bAntiAliasing, "6").Type("BOOL").Label("anti-aliasing")
  MD_MEMBER(tb_fDepthPrecision, "7").Label("shadow precision")
  MD_MEMBER(tb_fAmbientBrightness, "20").Label("ambient brightness")
  MD_MEMBER(tb_bAmbientOcclusion, "8").Type("BOOL").Label("directional ambient occlusion")
  MD_MEMBER(tb_fOcclusionRadius, "10").Label("occlusion radius [m]")
  MD_MEMBER(tb_iOcclusionBlurRadius, "11").Label("occlusion blur radius [pix]")
  MD_MEMBER(tb_ctNumSamples, "12").Label("occlusion samples")
  MD_MEMBER(tb_fFillBrightness, "13").Label("occlusion fill brightness")
  MD_MEMBER(tb_fMaskPrecision, "14").Label("occlusion mask precision")
  MD_MEMBER(tb_fContrast, "16").Label("contrast")
  MD_MEMBER(tb_pamcDirectionalAmbientMask, "9").Flags(SMF_EDIT)
  MD_OPERATION(DTFN_POSTCHANGE, &BakerChanged)
  MD_HOOK(DTFN_POSTLOAD, OnLoaded)
  MD_DISPLAY_NAME("Light map")
MD_END_CLASS();

MD_VARIABLE(bkr_fLowLightMapCoverageReportThreshold, 2);
MD_VARIABLE(bkr_iMaxOcclusionMapSize, 2);
