// The point light's light-map bake: a shadow depth pass from the light (one view, or six round it when the
// model does not fit in front of it), then the model drawn in its light-map space with the light's span
// routine, which adds the light into the texels it covers.

#include "engine/render/LightSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/Projection.h"
#include "core/base/Quaternion.h"
#include "core/base/Rotation.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/BakePixels.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderMath.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/TextureBakeTarget.h"

namespace {

constexpr FLOAT FULL_CIRCLE = 6.2831855f;
// The widest soft angle a spot light's frustum is built with, a little under a half turn. It caps the whole
// angle: capping the half angle there would pass angles beyond a quarter turn to the tangent, whose negative
// values mirror the frustum into a sliver, so every spot wider than a half turn would shadow almost nothing.
constexpr FLOAT MAX_SPOT_SOFT_ANGLE = 3.1101768f;
constexpr INDEX MIN_DEPTH_SIZE = 32;
constexpr INDEX MAX_DEPTH_SIZE = 2048;

// The rotations of the six views round an omnidirectional light, rows top to bottom.
constexpr Matrix33f VIEW_ROTATIONS[6] = {
    {1, 0, 0, 0, 1, 0, 0, 0, 1},  {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 1, 0, 1, 0, -1, 0, 0},
    {0, 0, -1, 0, 1, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, -1, 0},  {1, 0, 0, 0, 0, -1, 0, 1, 0},
};

FLOAT NearFor(FLOAT fFar) { return std::max(std::min(0.5f * fFar, 0.01f), std::log10(fFar) - 1.0f); }

} // namespace

void CPointLightSource::BakeLightMap(CTextureBakeTarget *ptbt, CTextureBakerLightMap *ptb) {
  if (!ls_bLightMap || ptbt == nullptr || ptb == nullptr || ptbt->tbt_pmiModel == nullptr) return;
  const INDEX pixW = ptbt->tbt_pixWidth, pixH = ptbt->tbt_pixHeight;
  if (ptbt->tbt_pulTexels == nullptr || pixW <= 0 || pixH <= 0) return;
  const CRenderCallOuts &rco = renGetCallOuts();
  if (rco.rco_pfGetModelInfo == nullptr || rco.rco_pfRenderModel == nullptr) return;
  if (renInverseShader.Get() == nullptr || renInverseShaderArgs == nullptr) return;
  // A reach or precision that is no number, or negative, must reach no size or integer conversion.
  if (!std::isfinite(ls_fFallOff) || ls_fFallOff < 0.0f || !std::isfinite(ptb->tb_fDepthPrecision)) return;
  CRenderModelInfo rmi;
  rco.rco_pfGetModelInfo(ptbt->tbt_pmiModel, rmi);
  const Box3f boxModel = rmi.rmi_boxBounds;
  if (!renIsFiniteBox(boxModel) || boxModel.IsEmpty()) return;

  // 1-3: the light's frame, turned towards the model when it shines every way.
  const Matrix34f &mModel = ptbt->tbt_mModelPlacement;
  Matrix34f mLight;
  mthMatrixFromPlacement(mLight, as_qvAbsPlacement);
  Box3f boxWorld;
  mthTransformBox(boxWorld, mModel, boxModel);
  const BOOL bOmni = ls_fConeAngle >= FULL_CIRCLE;
  if (bOmni) {
    const Vector3f vD = boxWorld.GetCenter() - mLight.GetTranslation();
    const FLOAT fD = std::sqrt(mthDot(vD, vD));
    if (fD > 0.01f) {
      Matrix33f mRotation;
      mthMatrixFromDirection(mRotation, vD * (-1.0f / fD));
      mLight.SetRotation(mRotation);
    }
  }
  Matrix34f mView;
  mthInvertPlacement(mView, mLight);
  const Matrix34f mModelToLight = mView * mModel;
  Box3f boxLight;
  mthTransformBox(boxLight, mModelToLight, boxModel);
  if (!renIsFiniteBox(boxLight) || boxLight.IsEmpty()) return;

  // 4-6: depth range and frustum.
  FLOAT fFar = std::min(-boxLight.z0, ls_fFallOff);
  if (!(fFar >= 0.001f)) return;
  FLOAT fNear = NearFor(fFar);
  FLOAT fLeft, fRight, fTop, fBottom;
  INDEX ctViews = 1;
  if (!bOmni) {
    const FLOAT fE = std::tan(0.5f * std::min(ls_fSoftAngle, MAX_SPOT_SOFT_ANGLE)) * fNear;
    fLeft = -fE;
    fRight = fE;
    fTop = fE;
    fBottom = -fE;
  } else {
    const FLOAT fK = -1.0f / boxLight.z1;
    const BOOL bFits = fFar > fNear && boxLight.z1 < 0.0f && std::fabs(boxLight.x0 * fK) < 1.0f &&
                       std::fabs(boxLight.x1 * fK) < 1.0f && std::fabs(boxLight.y1 * fK) < 1.0f &&
                       std::fabs(boxLight.y0 * fK) < 1.0f;
    if (bFits) {
      fLeft = boxLight.x0 * fNear * fK;
      fRight = boxLight.x1 * fNear * fK;
      fTop = boxLight.y1 * fNear * fK;
      fBottom = boxLight.y0 * fNear * fK;
    } else {
      fFar = ls_fFallOff;
      if (!(fFar >= 0.001f)) return;
      fNear = NearFor(fFar);
      fLeft = -fNear;
      fRight = fNear;
      fTop = fNear;
      fBottom = -fNear;
      ctViews = 6;
    }
  }
  // Angles that are no number give a frustum that is none: nothing is drawn through it.
  if (!std::isfinite(fLeft) || !std::isfinite(fRight) || !std::isfinite(fTop) || !std::isfinite(fBottom) ||
      !std::isfinite(fNear) || fRight == fLeft || fTop == fBottom) {
    return;
  }
  // 7: the pass matrices.
  renPassViewMatrix = mView;
  mthFrustumProjection(renPassProjectionMatrix, fLeft, fRight, fTop, fBottom, fNear, fFar);

  // 8: the depth buffer follows the light map's resolution.
  const Vector3f vExtent = boxLight.GetSize();
  const FLOAT fLargest = std::max(vExtent.x, std::max(vExtent.y, vExtent.z));
  const FLOAT fRatio =
      std::min(1.0f, std::max(fRight - fLeft, fTop - fBottom) * fFar / fNear / fLargest);
  ptb->tb_fDepthPrecision = std::clamp(ptb->tb_fDepthPrecision, 0.1f, 2.0f);
  const FLOAT fS0 = std::trunc(std::ceil(std::sqrt(FLOAT(SQUAD(pixW) * pixH))));
  const FLOAT fSize = fS0 * ptb->tb_fDepthPrecision * fRatio;
  if (std::isnan(fSize)) return;
  const INDEX pixSize = INDEX(std::clamp(std::trunc(fSize), FLOAT(MIN_DEPTH_SIZE), FLOAT(MAX_DEPTH_SIZE)));
  if (!renSetDepthBufferSize(pixSize, pixSize, ctViews)) return;
  renClearDepthBuffer();

  // 9: the shadow casters, view after view.
  if (!ls_bDontCastShadows) {
    for (INDEX iView = 0; iView < ctViews; iView++) {
      renPassViewMatrix = Matrix34f::FromRotation(VIEW_ROTATIONS[iView], Vector3f{0, 0, 0}) * mView;
      FLOAT *pfBlock = ren_pfDepthBuffer + SQUAD(iView) * pixSize * pixSize;
      rasSetBuffers(nullptr, reinterpret_cast<ULONG *>(pfBlock), pixSize, pixSize);
      rasSetViewport(0, 0, pixSize, pixSize);
      renRenderShadowCasters();
    }
    renPassViewMatrix = mView;
  }

  // 10: the light-map pass draws in the unit square of the UVs. The texels get no depth buffer: the span
  // routine keeps none, and the shadow block is smaller than the light map in general.
  renSetUVSquareTarget(reinterpret_cast<COLOR *>(ptbt->tbt_pulTexels), pixW, pixH);
  rasSetPixelFunction(&renBakePointLightPixel, &renChoosePointLightSpan);
  rasSetTexture(0, reinterpret_cast<const COLOR *>(ren_pfDepthBuffer), pixSize, pixSize * ctViews);

  // 11: the light's registers.
  // Written so that a hot spot that is no number counts as 0.
  const FLOAT fH = ls_fHotSpot > 0.0f ? ls_fHotSpot : 0.0f;
  const FLOAT fF = std::max(ls_fFallOff, fH + 0.01f);
  FLOAT fCosCone = std::cos(0.5f * ls_fConeAngle);
  const FLOAT fCosSoft = std::cos(0.5f * ls_fSoftAngle);
  // The span routine takes a cone cosine of −1 for six shadow faces; a light that shines every way but
  // needed only one view is told apart by a cosine a hair above.
  if (ctViews == 1 && fCosCone <= -1.0f) fCosCone = std::nextafter(-1.0f, 0.0f);
  const FLOAT fDiffuse = renRegisterWord(ls_colDiffuse), fAmbient = renRegisterWord(ls_colAmbient);
  const FLOAT fDark = renRegisterWord(ULONG(ls_bDarkLight));
  const FLOAT afRegisters[12] = {fDiffuse, fAmbient, fDark, 0.0f,
                                 fH, fF, 1.0f / (fF - fH), fH * fH,
                                 fCosCone, fCosSoft, 1.0f / (fCosSoft - fCosCone), fF * fF};
  rasSetConstants(11, 3, afRegisters);

  // 12: the model in its light-map space.
  CLightMapPassRestore restore;
  gfx_grsRenderState.grs_eCullFace = GFX_NONE;
  renInverseShaderArgs->sp_idUVMap.value = ptbt->tbt_idUVMap;
  shaSetForcedShader(renInverseShader, renInverseShaderArgs);
  rco.rco_pfRenderModel(ptbt->tbt_pmiModel, mModelToLight, 0.0f, FALSE);
}
