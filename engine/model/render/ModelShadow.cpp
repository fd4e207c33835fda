#include "engine/model/render/ModelShadow.h"

#include "core/base/MathFunctions.h"
#include "core/base/ProfileScope.h"
#include "core/base/Rotation.h"
#include "core/base/Projection.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/ModelRenderer.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/ShadowImage.h"
#include "engine/render/Culling.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Renderable.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLOR LIGHTBOX_FILL = 0x55FFFF00;
constexpr COLOR LIGHTBOX_WIRE = 0xAAFF0000;
constexpr COLOR LIGHTBOX_ORIGIN = 0xFFFF0000;

// The hull list is emptied on every way out, so that no hull pointer outlives the shadow that found it.
class CShadowHullsUse {
public:
  CShadowHullsUse() = default;
  ~CShadowHullsUse() { mdlGetShadowHulls().ssa_ctUsed = 0; }
  CShadowHullsUse(const CShadowHullsUse &) = delete;
  CShadowHullsUse &operator=(const CShadowHullsUse &) = delete;
};

// A mirrored model's image is drawn with the front face flipped, and the face is flipped back on every way
// out.
class CFrontFaceFlip {
public:
  explicit CFrontFaceFlip(BOOL bFlip) : fff_bFlip(bFlip) {
    if (fff_bFlip) gfxFrontFace(GFX_FLIP);
  }
  ~CFrontFaceFlip() {
    if (fff_bFlip) gfxFrontFace(GFX_FLIP);
  }
  CFrontFaceFlip(const CFrontFaceFlip &) = delete;
  CFrontFaceFlip &operator=(const CFrontFaceFlip &) = delete;

private:
  BOOL fff_bFlip;
};

INDEX GreyOf(COLOR col) {
  return INDEX((72 * ((col >> 16) & 0xFF) + 152 * ((col >> 8) & 0xFF) + 32 * (col & 0xFF)) >> 8);
}

// A factor of 0..1 as the 0..255 weight of colLerp; outside values are held at the ends.
INDEX ColorWeight(FLOAT f) {
  if (!(f > 0.0f)) return 0;
  if (!(f < 1.0f)) return 255;
  return INDEX(std::lround(f * 255.0f));
}

// The size of the model on screen: the half difference of the projected x of two view-space points a box
// radius to either side at the distance. A projection that gives no finite size counts as a large one.
FLOAT ProjectedSize(const Box3f &box, FLOAT fDistance) {
  const FLOAT r = mthLength(box.GetSize()) / 2.0f;
  const Matrix44f &P = gfx_scState.sc_mProjection;
  const auto Projected = [&](FLOAT fX) {
    const FLOAT fClipX = P.m00 * fX + P.m02 * -fDistance + P.m03;
    const FLOAT fClipW = P.m30 * fX + P.m32 * -fDistance + P.m33;
    return fClipX / fClipW;
  };
  return std::fabs(Projected(r) - Projected(-r)) / 2.0f;
}

// The strength of the shadow from its size on screen, 0 when it is culled.
FLOAT FadeForSize(FLOAT fSize) {
  if (!std::isfinite(fSize)) return 1.0f;
  if (fSize < ren_fDynamicShadowCullSize) return 0.0f;
  if (fSize >= ren_fDynamicShadowFadeSize) return 1.0f;
  return (fSize - ren_fDynamicShadowCullSize) / (ren_fDynamicShadowFadeSize - ren_fDynamicShadowCullSize);
}

// The way towards the light that the shadow falls from, in world space.
Vector3f ShadowDirection(const Matrix34f &mPlacement, const Vector3f &vLight) {
  if (ren_iDynamicShadowQuality < 3) return Vector3f{0.0f, 1.0f, 0.0f};
  const Vector3f vW = mthRotateVector(mPlacement, vLight);
  // Up or down by the light's own side of the model, before the placement turns it.
  const FLOAT fSide = mthSgnNZF(vLight.y);
  const FLOAT k = ren_fDynamicShadowSlanting;
  const Vector3f vSlanted{k * vW.x, k * (vW.y - fSide) + fSide, k * vW.z};
  return mthSafeNormalize(vSlanted);
}

void DrawLightbox(const Matrix34f &mLight, const Box3f &boxVolume) {
  gfxEnableDepthTest();
  gfxDisableDepthWrite();
  gfxDisableAlphaTest();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  gfxSetModelMatrix(mLight);
  renDrawAlignedBox(boxVolume, LIGHTBOX_FILL, LIGHTBOX_WIRE);
  gfuDrawPoint(Vector3f{0.0f, 0.0f, 0.0f}, LIGHTBOX_ORIGIN, 8.0f);
}

void FindShadowHulls(const Matrix34f &mLight, const Box3f &boxVolume) {
  const CProfileScope sps("FindShadowHulls");
  Box3f boxWorld;
  mthTransformBox(boxWorld, mLight, boxVolume);
  CStaticStackArray<CHull *> &aphu = mdlGetShadowHulls();
  const auto pfFind = renGetCallOuts().rco_pfGetHullsNearBox;
  // A placement that is not finite gives no box to search the grid with.
  if (pfFind != nullptr && renIsFiniteBox(boxWorld) && !boxWorld.IsEmpty()) pfFind(aphu, boxWorld);
  sps.AddSample(FLOAT(aphu.Count()), 1);
}

const IDENT &ShadowCategory() {
  static const IDENT s_idShadow("shadow");
  return s_idShadow;
}

} // namespace

CStaticStackArray<CHull *> &mdlGetShadowHulls() {
  static CStaticStackArray<CHull *> s_aphuHulls;
  return s_aphuHulls;
}

void RenderModelShadow(CModelInstance *pmi, const Matrix34f &mPlacement, FLOAT fDistance) {
  if (pmi == nullptr) return;
  const CProfileScope sps("RenderModelShadow()");
  const CShadowHullsUse shu;
  shd_fClipOffset = shd_fClipOffset > 0.0f ? std::min(shd_fClipOffset, 1.0f) : 0.0f;

  const Vector3f &vStretch = pmi->mi_vStretch;
  const FLOAT s = std::max({std::fabs(vStretch.x), std::fabs(vStretch.y), std::fabs(vStretch.z)});
  if (!(s > 0.0f) || !std::isfinite(s)) return;
  const FLOAT d = fDistance / s * ren_fLODBias;
  const Box3f box = CModelInstance::GetBoundingBox(pmi);
  if (!renIsFiniteBox(box) || box.IsEmpty()) return;

  const FLOAT fFade = FadeForSize(ProjectedSize(box, d));
  if (!(fFade > 0.0f)) return;
  renComputeObjectLighting();
  Vector3f vLight;
  const COLOR colLight = renGetMainLight(vLight);
  const COLOR colFaded = colLerp(0, colLight, ColorWeight(fFade));
  if (GreyOf(colFaded) < 2) return;

  if (ren_iDynamicShadowQuality < 2) {
    RenderBlobShadow(mPlacement, box, colFaded);
    return;
  }
  const COLOR colShadow = ren_iDynamicShadowQuality == 2 ? colModulate2x(colFaded, 0x00FFFFFF) : colFaded;
  const Vector3f vDirection = ShadowDirection(mPlacement, vLight);

  // The light frame: its z axis towards the light, its origin at the model.
  Matrix33f mRotation;
  mthMatrixFromDirection(mRotation, vDirection);
  const Matrix34f mLight0 = Matrix34f::FromRotation(mRotation, mPlacement.GetTranslation());
  Matrix34f mToLight;
  mthInvertPlacement(mToLight, mLight0);
  Box3f boxLight;
  mthTransformBox(boxLight, mToLight * mPlacement, box);
  // Lengthened away from the light, so that the shadow reaches the ground below the model.
  boxLight.z0 -= mthLength(boxLight.GetSize());
  const FLOAT cx = (boxLight.x0 + boxLight.x1) / 2.0f;
  const FLOAT cy = (boxLight.y0 + boxLight.y1) / 2.0f;
  const Matrix34f mLight = Matrix34f::FromRotation(mRotation, mLight0 * Vector3f{cx, cy, boxLight.z1});
  const Box3f boxVolume{boxLight.x0 - cx, boxLight.y0 - cy, boxLight.z0 - boxLight.z1,
                        boxLight.x1 - cx, boxLight.y1 - cy, 0.0f};

  // A model without width, height or depth as the light sees it has no shadow to project.
  if (!(boxVolume.x1 > boxVolume.x0) || !(boxVolume.y1 > boxVolume.y0) || !(boxVolume.z0 < 0.0f)) return;

  if (shd_bShowLightbox) DrawLightbox(mLight, boxVolume);
  FindShadowHulls(mLight, boxVolume);
  if (mdlGetShadowHulls().Count() == 0) return;

  // One texel more on each side, so that the image's black frame falls outside the volume.
  const FLOAT e = 1.0f + 1.0f / FLOAT(std::max(ren_pixDynamicShadowSize, INDEX(1)));
  Matrix44f mProjection;
  mthOrthoProjection(mProjection, boxVolume.x0 * e, boxVolume.x1 * e, boxVolume.y1 * e, boxVolume.y0 * e,
                     0.0f, -boxVolume.z0);
  const CFrontFaceFlip fff(mthSgnNZF(vStretch.x) * mthSgnNZF(vStretch.y) * mthSgnNZF(vStretch.z) < 0.0f);
  CreateShadowImage(boxVolume, mLight, mProjection, colShadow);
}

void RenderBlobShadow(const Matrix34f &mPlacement, const Box3f &boxModel, COLOR colShadow) {
  const FLOAT h = boxModel.y1 - boxModel.y0;
  if (!(h > 0.0f) || !std::isfinite(h)) return;
  Vector3f vOrigin = mPlacement * boxModel.GetCenter();
  vOrigin.y += h / 2.0f;
  if (!std::isfinite(vOrigin.x) || !std::isfinite(vOrigin.y) || !std::isfinite(vOrigin.z)) return;

  const auto pfCast = renGetCallOuts().rco_pfCastShadowRay;
  if (pfCast == nullptr) return;
  CRenderable *pre = renGetCurrentRenderable();
  CEntity *penOwner = pre != nullptr ? pre->as_penOwner : nullptr;
  Vector3f vHit, vNormal;
  if (!pfCast(vOrigin, Vector3f{0.0f, -1.0f, 0.0f}, 4.0f * h, penOwner, ShadowCategory(), vHit, vNormal))
    return;

  const FLOAT fHeight = vOrigin.y - vHit.y;
  const FLOAT fFade = fHeight < 0.75f * h ? fHeight / (0.75f * h) : 1.0f - fHeight / (4.0f * h);
  const COLOR colSpot = colLerp(0, colShadow, ColorWeight(vNormal.y * fFade));
  if (((colSpot >> 16) & 0xFF) < 2) return;

  const FLOAT fSize = ((boxModel.z1 - boxModel.z0) + (boxModel.x1 - boxModel.x0)) / 2.0f;
  Matrix33f mNormal;
  mthMatrixFromDirectionY(mNormal, vNormal);
  gfxSetModelMatrix(Matrix34f::FromRotation(mNormal * fSize, Vector3f{vHit.x, vHit.y + 0.01f, vHit.z}));

  static const Vector3f s_avQuad[4] = {
      {-0.5f, 0.0f, -0.5f}, {-0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, -0.5f}};
  static const Vector2f s_avTexCoords[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  gfxBindTexture(0, gfx_ulSpotTexture);
  gfxSetTextureWrapping(0, GFX_CLAMP, GFX_CLAMP, GFX_CLAMP);
  gfxSetTextureFiltering(0, GFX_BILINEAR, 1, 0.0f);
  gfuSetBlendType(GFU_BT_INVMULTIPLY);
  gfxEnableDepthTest();
  gfxDisableDepthWrite();
  gfxDisableAlphaTest();
  gfxPolygonOffset(-2.0f, -1.0f);
  gfxFogColor(0);
  gfxResetStreams();
  gfuSetSimpleShader(GFU_SHD_POS_TEX);
  gfuSetSimpleShaderColor(colSpot & 0x00FFFFFF);
  gfxSetStream(GFU_SSI_POS, s_avQuad, GFX_FLOAT3, 48, 12);
  gfxSetStream(GFU_SSI_TEX, s_avTexCoords, GFX_FLOAT2, 32, 8);
  gfxDrawPrimitives(GFX_QUADS, 1, 0);
  gfxPolygonOffset(0.0f, 0.0f);
}
