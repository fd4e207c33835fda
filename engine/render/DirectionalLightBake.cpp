// The directional light's light-map bake: the GI cube's coefficients brought up to date, an orthographic
// shadow depth pass along the light over the part of the model inside the influence box, then the model drawn
// in its light-map space with the light's span routine.

#include "engine/render/DirectionalLight.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/base/Console.h"
#include "core/base/MathFunctions.h"
#include "core/base/Projection.h"
#include "core/base/Quaternion.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/BakePixels.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/LightMapBaker.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderMath.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShLighting.h"
#include "engine/render/TextureBakeTarget.h"

namespace {

constexpr INDEX MIN_DEPTH_SIZE = 64;
constexpr INDEX MAX_DEPTH_SIZE = 4096;
// How far the baked box reaches past the model and the influence box on each side.
constexpr FLOAT BOX_MARGIN = 0.001f;

} // namespace

// The light's ambient colour with its brightness (HSV value) raised by the baker's ambient brightness.
COLOR renBrightenAmbient(COLOR col, FLOAT fBrightness) {
  UBYTE ubHue, ubSaturation, ubValue;
  colRGBToHSV(col, ubHue, ubSaturation, ubValue);
  const FLOAT fValue = FLOAT(ubValue) * (1.0f + fBrightness);
  const INDEX iValue = !(fValue > 0.0f) ? 0 : fValue >= 255.0f ? 255 : INDEX(fValue);
  return (colHSVToRGB(ubHue, ubSaturation, iValue) & 0x00FFFFFFu) | (col & 0xFF000000u);
}

void CDirectionalLightSource::BakeLightMap(CTextureBakeTarget *ptbt, CTextureBakerLightMap *ptb) {
  if (!ls_bLightMap || ptbt == nullptr || ptb == nullptr) return;

  // 1: the GI cube's coefficients, projected again only after the cube changed. A light with a cube but no
  // coefficients object gets one: the projection would otherwise have nowhere to go, and every bake would
  // find the cube changed.
  if (CTexture *ptxCube = ls_ptxGICube.Get()) {
    const SQUAD sqStamp = ptxCube->GetModification();
    if (sqStamp > ls_sqCubeChanges) {
      if (ls_pcgiSHC.Get() == nullptr) ls_pcgiSHC = memNew<CCubeGISHC>();
      shcClear();
      shcAddCubeMap(ptxCube, ls_fGIScale);
      shcGet(ls_pcgiSHC->gi_avSHC);
      ls_sqCubeChanges = sqStamp;
    }
  }

  const INDEX pixW = ptbt->tbt_pixWidth, pixH = ptbt->tbt_pixHeight;
  if (ptbt->tbt_pmiModel == nullptr || ptbt->tbt_pulTexels == nullptr || pixW <= 0 || pixH <= 0) return;
  const CRenderCallOuts &rco = renGetCallOuts();
  if (rco.rco_pfGetModelInfo == nullptr || rco.rco_pfRenderModel == nullptr) return;
  if (renInverseShader.Get() == nullptr || renInverseShaderArgs == nullptr) return;
  const Box3f &boxInfluence = ls_boxInfluence;
  if (!renIsFiniteBox(boxInfluence) || !(boxInfluence.x1 > boxInfluence.x0) ||
      !(boxInfluence.y1 > boxInfluence.y0) || !(boxInfluence.z1 > boxInfluence.z0)) {
    conWarning("Warning! A directional light's influence box is empty or flat: it bakes nothing into the light "
               "map.\n");
    return;
  }
  if (!std::isfinite(ptb->tb_fDepthPrecision) || !std::isfinite(ptb->tb_fAmbientBrightness)) return;
  CRenderModelInfo rmi;
  rco.rco_pfGetModelInfo(ptbt->tbt_pmiModel, rmi);
  if (!renIsFiniteBox(rmi.rmi_boxBounds) || rmi.rmi_boxBounds.IsEmpty()) return;

  // 2: the baker's directional ambient-occlusion mask for this target. A mask whose bytes do not match its
  // size is not used.
  const UBYTE *pubMask = nullptr;
  INDEX pixMaskX = 0, pixMaskY = 0;
  if (ptb->tb_bAmbientOcclusion) {
    ptb->UpdateAmbientMask(ptbt);
    if (const CAmbientMaskCache *pamc = ptb->tb_pamcDirectionalAmbientMask.Get()) {
      pubMask = pamc->GetMask();
      pixMaskX = pamc->amc_pixSizeX;
      pixMaskY = pamc->amc_pixSizeY;
    }
    if (pixMaskX <= 0 || pixMaskY <= 0) pubMask = nullptr;
  }

  // 3: the model in the light's frame.
  Matrix34f mLight, mView;
  mthMatrixFromPlacement(mLight, as_qvAbsPlacement);
  mthMatrix34Inverse(mView, mLight);
  const Matrix34f &mModel = ptbt->tbt_mModelPlacement;
  Box3f boxLight;
  mthTransformBox(boxLight, mView * mModel, rmi.rmi_boxBounds);
  if (!renIsFiniteBox(boxLight)) return;

  // 4: the part of the model the light reaches, with a margin.
  const FLOAT fMinX = std::max(boxLight.x0, boxInfluence.x0) - BOX_MARGIN;
  const FLOAT fMinY = std::max(boxLight.y0, boxInfluence.y0) - BOX_MARGIN;
  const FLOAT fMinZ = std::max(boxLight.z0, boxInfluence.z0) - BOX_MARGIN;
  const FLOAT fMaxX = std::min(boxLight.x1, boxInfluence.x1) + BOX_MARGIN;
  const FLOAT fMaxY = std::min(boxLight.y1, boxInfluence.y1) + BOX_MARGIN;
  // A model outside the light's reach, or wholly behind it, has nothing to bake.
  if (!(fMaxX > fMinX) || !(fMaxY > fMinY) || !(fMinZ < 0.0f)) return;
  const FLOAT fCX = (fMinX + fMaxX) * 0.5f, fCY = (fMinY + fMaxY) * 0.5f;

  // 5-6: the light frame moved over the box's centre, and the depth pass through it.
  Matrix34f mLightMoved = mLight;
  mLightMoved.SetTranslation(mLight * Vector3f{fCX, fCY, 0.0f});
  Matrix34f mViewMoved;
  mthMatrix34Inverse(mViewMoved, mLightMoved);
  const Matrix34f mModelToLight = mViewMoved * mModel;
  mthOrthoProjection(renPassProjectionMatrix, fMinX - fCX, fMaxX - fCX, fMaxY - fCY, fMinY - fCY, 0.0f, -fMinZ);
  renPassViewMatrix = mViewMoved;

  // 7: the depth buffer follows the light map's resolution and the box's shape.
  ptb->tb_fDepthPrecision = std::clamp(ptb->tb_fDepthPrecision, 0.1f, 2.0f);
  const FLOAT fS0 = std::trunc(std::ceil(std::sqrt(FLOAT(SQUAD(pixW) * pixH))));
  const FLOAT fWd = std::trunc(fS0 * ptb->tb_fDepthPrecision);
  const FLOAT fHd = std::trunc((fMaxY - fMinY) * fWd / (fMaxX - fMinX));
  const INDEX pixWd = renClampedSize(fWd, MIN_DEPTH_SIZE, MAX_DEPTH_SIZE);
  const INDEX pixHd = renClampedSize(fHd, MIN_DEPTH_SIZE, MAX_DEPTH_SIZE);
  if (!renSetDepthBufferSize(pixWd, pixHd, 1)) return;
  renClearDepthBuffer();

  // 8: the shadow casters.
  if (!ls_bDontCastShadows) {
    rasSetBuffers(nullptr, reinterpret_cast<ULONG *>(ren_pfDepthBuffer), pixWd, pixHd);
    rasSetViewport(0, 0, pixWd, pixHd);
    renRenderShadowCasters();
  }

  // 9: the light-map pass draws in the unit square of the UVs. The texels get no depth buffer: the span
  // routine keeps none, and the shadow depth is smaller than the light map in general.
  renSetUVSquareTarget(reinterpret_cast<COLOR *>(ptbt->tbt_pulTexels), pixW, pixH);
  rasSetPixelFunction(&renBakeDirectionalLightPixel);
  rasSetTexture(0, reinterpret_cast<const COLOR *>(ren_pfDepthBuffer), pixWd, pixHd);
  // The span routine reads the mask as bytes, mask width to a row, within the size register 13 gives.
  if (pubMask != nullptr) {
    rasSetTexture(1, reinterpret_cast<const COLOR *>(pubMask), pixMaskX, pixMaskY);
    const FLOAT afMask[4] = {FLOAT(pixMaskX) / FLOAT(pixW), FLOAT(pixMaskY) / FLOAT(pixH),
                             renRegisterWord(ULONG(pixMaskX)), renRegisterWord(ULONG(pixMaskY))};
    rasSetConstants(13, 1, afMask);
  } else {
    rasSetTexture(1, nullptr, 0, 0);
  }

  // 10: the direction towards the light in model space; a mirrored axis of the model turns it round.
  const Vector3f vStretchSigns{mthSgnNZF(rmi.rmi_vStretch.x), mthSgnNZF(rmi.rmi_vStretch.y),
                               mthSgnNZF(rmi.rmi_vStretch.z)};
  const Vector3f vDirection =
      mthSafeNormalize(Vector3f{mModelToLight.m20 * vStretchSigns.x, mModelToLight.m21 * vStretchSigns.y,
                                mModelToLight.m22 * vStretchSigns.z});

  // 11-12: the light's registers.
  const FLOAT fBrightness = 1.0f + ptb->tb_fAmbientBrightness;
  const COLOR colAmbient = renBrightenAmbient(ls_colAmbient, ptb->tb_fAmbientBrightness);
  const FLOAT fDiffuse = renRegisterWord(ls_colDiffuse), fAmbient = renRegisterWord(colAmbient);
  const FLOAT fDark = renRegisterWord(ULONG(ls_bDarkLight));
  const FLOAT afLight[8] = {vDirection.x, vDirection.y, vDirection.z, ls_fDiffuseBias,
                            fDiffuse,     fAmbient,     fDark,        ls_fGINormalSkew};
  rasSetConstants(11, 2, afLight);
  FLOAT afSet[36] = {};
  if (CCubeGISHC *pgi = ls_pcgiSHC.Get()) {
    for (INDEX k = 0; k < 9; k++) {
      afSet[4 * k + 0] = pgi->gi_avSHC[k].x * fBrightness;
      afSet[4 * k + 1] = pgi->gi_avSHC[k].y * fBrightness;
      afSet[4 * k + 2] = pgi->gi_avSHC[k].z * fBrightness;
      afSet[4 * k + 3] = pgi->gi_avSHC[k].w * fBrightness;
    }
    afSet[3] = 1.0f;
  }
  rasSetConstants(14, 9, afSet);
  rasSetConstants(23, 3, &mModel.m00);

  // 13: the model in its light-map space.
  CLightMapPassRestore restore;
  gfx_grsRenderState.grs_eCullFace = GFX_NONE;
  renInverseShaderArgs->sp_idUVMap.value = ptbt->tbt_idUVMap;
  shaSetForcedShader(renInverseShader, renInverseShaderArgs);
  rco.rco_pfRenderModel(ptbt->tbt_pmiModel, mModelToLight, 0.0f, FALSE);
}
