#pragma once
// The directional light: it lights what lies in its influence box from one direction (the negative Z axis of
// its absolute orientation). At run time it darkens objects that lie in the shadow of its shadow buffer, a
// 16-bit depth image of the world seen along the light that a shadow-buffer baker (a child renderable of the
// light) renders at bake time; it adds the coefficients projected from its GI cube to the ambient light of
// what it lights. When a light map is baked it renders its own shadow depth for the model at hand.
//
// Shadow buffer content: width × height words, row after row; column 0 at clip x = −1, row 0 at clip y = +1.
// A word is the depth of the nearest caster (0 near, 1 far) × 65535, truncated; 65535 where nothing was drawn.
// A buffer whose content is not exactly width × height words counts as empty: nothing reads it.

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "core/base/StaticArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "engine/gfx/Texture.h"
#include "engine/render/LightSource.h"
#include "engine/render/Renderable.h"

// The largest side of a shadow buffer after loading (a console variable of the bakers, LightMapBaker.h);
// kept to 128 .. 2048 by every reader, which writes the clamped value back.
extern INDEX bkr_iMaxOcclusionMapSize;
// The variable clamped to its range and written back.
INDEX renClampMaxOcclusionMapSize();

class CShadowBuffer : public CResource {
  MD_DECLARE_CLASS(CShadowBuffer)
public:
  CShadowBuffer() { Clear(); }
  ~CShadowBuffer() override = default;

  // For a platform other than the PC, shrinks the buffer to at most 256 texels a side.
  void Finalize(EPlatform ePlatform, BOOL bFlag) override;
  // Shrinks the buffer to at most bkr_iMaxOcclusionMapSize texels a side; run after every load.
  virtual void LimitSize();

  // No size, a zero projection and no content.
  void Clear();
  // Scales both sides by the same factor so that neither exceeds the maximum, keeping the nearest texel.
  void Downsample(INDEX iMaximum);
  // Whether the content is usable: both sides positive and exactly width × height words.
  BOOL HasContent() const;
  void OnPostLoad() { LimitSize(); }

  INDEX sb_pixWidth = 0;
  INDEX sb_pixHeight = 0;
  // World to clip of the image: the light's orthographic projection times its world-to-light matrix.
  Matrix44f sb_mLightProjection;
  CStaticArray<UWORD> sb_auwContent;
};

// The nine spherical-harmonic coefficient vectors (red, green, blue; fourth component 0) projected from a
// light's GI cube.
class CCubeGISHC : public CResource {
  MD_DECLARE_CLASS(CCubeGISHC)
public:
  CCubeGISHC() = default;
  ~CCubeGISHC() override;

  Vector4f gi_avSHC[9] = {};
};

class CDirectionalLightSource : public CLightSource {
  MD_DECLARE_CLASS(CDirectionalLightSource)
public:
  CDirectionalLightSource() {
    ls_colDiffuse = 0x7F7F7F;
    ls_colAmbient = 0x3F3F3F;
  }
  // Lets go of the coefficients, the shadow buffer and the cube, in that order.
  ~CDirectionalLightSource() override;

  // The influence box as it is.
  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void BakeLightMap(CTextureBakeTarget *ptbt, CTextureBakerLightMap *ptb) override;
  void ApplyLighting() override;

  // The run-time shadow factor of a world point: 1 lit, 0.1 fully shadowed; 1 without usable content or
  // outside the buffer.
  static FLOAT ShadowFactor(const CShadowBuffer &sb, const Vector3f &vPoint);

  Box3f ls_boxInfluence = Box3f::Empty(); // "1"; in the light's own space
  FLOAT ls_fDiffuseBias = 1.0f;           // "16"
  Ptr<CTexture> ls_ptxGICube;             // "7"
  FLOAT ls_fGIScale = 1.0f;               // "9"
  SQUAD ls_sqCubeChanges = -1;            // "8"; the cube's stamp at its last projection
  FLOAT ls_fGINormalSkew = 1.0f;          // "10"
  Ptr<CShadowBuffer> ls_psbDepth;         // "15"
  Ptr<CCubeGISHC> ls_pcgiSHC;             // "19"
};

// A renderable child of a directional light whose bake renders the light's shadow buffer; never drawn.
class CShadowBufferBaker : public CRenderable {
  MD_DECLARE_CLASS(CShadowBufferBaker)
public:
  Box3f &GetBoundingBox(Box3f &boxOut) override;
  BOOL TestRay() override { return FALSE; }
  void Bake() override;
};

// The smallest and largest sides of a baked shadow buffer.
inline constexpr INDEX REN_MIN_SHADOW_BUFFER_SIZE = 64;
inline constexpr INDEX REN_MAX_SHADOW_BUFFER_SIZE = 2048;

// A colour with its HSV value multiplied by 1 + brightness (kept to 0..255), hue, saturation and alpha kept:
// the ambient colour a directional light bakes with.
COLOR renBrightenAmbient(COLOR col, FLOAT fBrightness);
