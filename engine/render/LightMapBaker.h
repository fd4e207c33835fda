#pragma once
// The light-map baker bakes the static light of one model instance into a texture through the model's
// light-map UV map: every light of the current world whose reach meets the model renders its light, with
// shadows, into the texels (CLightSource::BakeLightMap); the baker then fills the texels no triangle covered,
// blurs, applies the contrast and warns when too little of the texture was covered. Directional lights also
// darken the texels by an ambient-occlusion mask that the baker computes from views of the model all round it
// and keeps in a cache resource until the mask's size or the occlusion settings change.
//
//   CTextureBakerLightMap *ptb = memNew<CTextureBakerLightMap>();
//   ptb->tb_bAntiAliasing = FALSE;
//   ptosm->sm_ptbBaker = ptb;   // the oven owns it and runs it when the model is baked
//
// Main thread only: baking draws with the software rasteriser's and the depth renderer's global state.

#include "core/base/StaticArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/render/TextureBaker.h"

// The directional ambient-occlusion mask of a light map: one byte per texel, row after row, 0 fully occluded
// to 255 fully open.
class CAmbientMaskCache : public CResource {
  MD_DECLARE_CLASS(CAmbientMaskCache)
public:
  CAmbientMaskCache() = default;
  CAmbientMaskCache(const CAmbientMaskCache &) = delete;
  CAmbientMaskCache &operator=(const CAmbientMaskCache &) = delete;
  ~CAmbientMaskCache() override;

  // The mask's bytes, or null when it holds none or its byte count is not width × height (a damaged file
  // counts as empty, so nobody reads past its end).
  const UBYTE *GetMask() const;
  // Whether it holds a mask of that size; an empty 0 × 0 cache is the mask of a 0 × 0 size.
  BOOL IsCurrentFor(INDEX pixSizeX, INDEX pixSizeY) const;

  INDEX amc_pixSizeX = 0;             // "1"
  INDEX amc_pixSizeY = 0;             // "2"
  CStaticArray<UBYTE> amc_aubMask;    // "3"
};

// Fraction of uncovered texels above which a bake warns; kept within 0..1 by every bake.
extern FLOAT bkr_fLowLightMapCoverageReportThreshold;
// The largest side of a shadow buffer.
extern INDEX bkr_iMaxOcclusionMapSize;

// The most texels a light map is super-sampled at (1024 × 1024); larger ones bake at their own size.
inline constexpr INDEX BKR_MAX_SUPERSAMPLED_TEXELS = 0x100000;

class CTextureBakerLightMap : public CTextureBaker {
  MD_DECLARE_CLASS(CTextureBakerLightMap)
public:
  CTextureBakerLightMap() = default;
  CTextureBakerLightMap(const CTextureBakerLightMap &) = delete;
  CTextureBakerLightMap &operator=(const CTextureBakerLightMap &) = delete;
  ~CTextureBakerLightMap() override;

  // Every member; the mask cache is shared by counted reference.
  void Copy(const CTextureBaker &tbOther) override;
  CTextureBaker *Clone() const override;
  // Bakes the lights of the current world that reach the model; nothing without a current world.
  void Bake(CTextureBakeTarget *ptbt) override;

  // Makes the cache hold the occlusion mask for the target (computed only when its size changed or the
  // cache was emptied). A misuse with the occlusion off is reported once and does nothing.
  void UpdateAmbientMask(CTextureBakeTarget *ptbt);
  // After a member was changed through a data path: clamps the members to their ranges, drops the cache
  // when an occlusion setting changed or the occlusion is off, and makes an empty one otherwise. Returns 0.
  INDEX OnPostChange(const void *pMember);
  // After loading: the same ranges; the cache is made for an occlusion that is on, and a baker written
  // before the ambient brightness was saved gets its default 0.4.
  void OnLoaded();
  // The members kept within their ranges (a value that is no number takes the lower limit).
  void ClampMembers();
  // Whether the bake running now works on a super-sampled target (the target then has twice the light
  // map's size); FALSE outside a bake.
  BOOL IsSuperSampling() const { return tb_bSuperSampling; }

  FLOAT tb_fBlurStrength = 0.5f;      // "2"
  BOOL tb_bAntiAliasing = TRUE;       // "6"
  FLOAT tb_fDepthPrecision = 0.5f;    // "7"
  FLOAT tb_fAmbientBrightness = 0.0f; // "20"
  BOOL tb_bAmbientOcclusion = TRUE;   // "8"
  FLOAT tb_fOcclusionRadius = 25.0f;  // "10"; whole metres
  INDEX tb_iOcclusionBlurRadius = 12; // "11"
  INDEX tb_ctNumSamples = 36;         // "12"
  FLOAT tb_fFillBrightness = 0.3f;    // "13"
  FLOAT tb_fMaskPrecision = 0.5f;     // "14"
  FLOAT tb_fContrast = 1.0f;          // "16"
  Ptr<CAmbientMaskCache> tb_pamcDirectionalAmbientMask; // "9"

private:
  BOOL tb_bSuperSampling = FALSE; // not saved
};
