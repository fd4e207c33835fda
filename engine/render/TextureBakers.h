#pragma once
// The texture bakers of the oven: three sources (a plain colour, a tiled texture, a vertical gradient), two
// that measure the baked model from above (a terrain surface's layer distribution and a gradient over
// height), and two that combine other bakers (a mix of two, and a list run in order).
//
//   CTextureBakerMixTextures *ptbMix = memNew<CTextureBakerMixTextures>();
//   ptbMix->tb_ptbTextureBaker1 = ptbGrass;   // owned from now on
//   ptbMix->tb_ptbTextureBaker2 = ptbRock;
//   ptbMix->tb_mtmMixMode = MTM_MULTIPLY;
//
// Missing inputs give defaults, never errors: no texture bakes the colour, no surface leaves the texels
// unchanged, a missing sub-baker of a mix gives opaque red. Combining bakers nest at most
// TB_MAX_NESTED_BAKES deep while they bake; deeper bakers are left out with a warning. Main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/Texture.h"
#include "engine/model/Gradient.h"
#include "engine/render/TerrainSurface.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/render/TextureBaker.h"

inline constexpr INDEX TB_MAX_NESTED_BAKES = 32;

enum MixTexturesMode : INDEX {
  MTM_BLEND = 0,
  MTM_SHADE = 1,
  MTM_ADD = 2,
  MTM_MULTIPLY = 3,
  MTM_GRAYFADE = 4,
  MTM_TEXTURE_1 = 5,
  MTM_TEXTURE_2 = 6,
};
MD_DECLARE_ENUM(MixTexturesMode);

// Every texel the colour.
class CTextureBakerSimpleColor : public CTextureBaker {
  MD_DECLARE_CLASS(CTextureBakerSimpleColor)
public:
  void Copy(const CTextureBaker &tbOther) override;
  CTextureBaker *Clone() const override;
  void Bake(CTextureBakeTarget *ptbt) override;

  COLOR tb_colColor = 0xFF7F7F7F;
};

// A texture tiled over the target and modulated by the colour (0x80 in a channel keeps it).
class CTextureBakerSimpleTexture : public CTextureBaker {
  MD_DECLARE_CLASS(CTextureBakerSimpleTexture)
public:
  void Copy(const CTextureBaker &tbOther) override;
  CTextureBaker *Clone() const override;
  void Bake(CTextureBakeTarget *ptbt) override;

  COLOR tb_colColor = 0xFF7F7F7F;
  Ptr<CTexture> tb_ptxTexture;
  FLOAT tb_fStretchU = 1.0f;
  FLOAT tb_fStretchV = 1.0f;
};

// A gradient down the rows, its rows displaced by noise.
class CGradientBaker : public CTextureBaker {
  MD_DECLARE_CLASS(CGradientBaker)
public:
  void Copy(const CTextureBaker &tbOther) override;
  CTextureBaker *Clone() const override;
  void Bake(CTextureBakeTarget *ptbt) override;

  CGradient tb_grGradient;
  FLOAT tb_fDisplace = 0.0f;
  FLOAT tb_fDisplaceStretch = 0.25f;
  Ptr<CTexture> tb_ptxNoiseTexture; // null: the shared random-noise texture
};

// A gradient over the model's height seen from above, displaced by noise.
class CHeightGradientBaker : public CTextureBaker {
  MD_DECLARE_CLASS(CHeightGradientBaker)
public:
  void Copy(const CTextureBaker &tbOther) override;
  CTextureBaker *Clone() const override;
  void Bake(CTextureBakeTarget *ptbt) override;

  CGradient tb_grGradient;
  FLOAT tb_fDisplace = 0.0f;
  FLOAT tb_fDisplaceStretch = 0.25f;
  Ptr<CTexture> tb_ptxNoiseTexture;
};

// A terrain surface's layer distribution over the model's height and slope seen from above.
class CTextureBakerTerrainTexture : public CTextureBaker {
  MD_DECLARE_CLASS(CTextureBakerTerrainTexture)
public:
  void Copy(const CTextureBaker &tbOther) override;
  CTextureBaker *Clone() const override;
  void Bake(CTextureBakeTarget *ptbt) override;
  // "RGB distribution", "'R' distribution", ... by the destination channel.
  CString Describe() const;

  BakeDestinationChannel tb_bdcDestination = BDC_RGB;
  Ptr<CTerrainSurface> tb_ptsTerrainSurface;
};

// Two bakers combined texel by texel; owns both.
class CTextureBakerMixTextures : public CTextureBaker {
  MD_DECLARE_CLASS(CTextureBakerMixTextures)
public:
  CTextureBakerMixTextures() = default;
  CTextureBakerMixTextures(const CTextureBakerMixTextures &) = delete;
  CTextureBakerMixTextures &operator=(const CTextureBakerMixTextures &) = delete;
  ~CTextureBakerMixTextures() override;

  void Copy(const CTextureBaker &tbOther) override;
  CTextureBaker *Clone() const override;
  void Bake(CTextureBakeTarget *ptbt) override;

  MixTexturesMode tb_mtmMixMode = MTM_BLEND;
  FLOAT tb_fOpacity = 0.5f;
  CString tb_strSwizzle1 = "RGBA";
  CString tb_strSwizzle2 = "RGBA";
  CString tb_strMask = "1111";
  CTextureBaker *tb_ptbTextureBaker1 = nullptr;
  CTextureBaker *tb_ptbTextureBaker2 = nullptr;
};

// Bakers run in list order into the same target; owns them.
class CArrayBaker : public CTextureBaker {
  MD_DECLARE_CLASS(CArrayBaker)
public:
  CArrayBaker() = default;
  CArrayBaker(const CArrayBaker &) = delete;
  CArrayBaker &operator=(const CArrayBaker &) = delete;
  ~CArrayBaker() override;

  void Copy(const CTextureBaker &tbOther) override;
  CTextureBaker *Clone() const override;
  void Bake(CTextureBakeTarget *ptbt) override;

  CDynamicContainer<CTextureBaker> tb_ctbBakers;
};
