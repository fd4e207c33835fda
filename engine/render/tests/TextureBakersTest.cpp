// The texture bakers: colour, texture and gradient sources, the height-gradient and terrain-distribution
// bakers over a world drawn from above, the mix of two bakers channel by channel and the array of bakers;
// copies that own their sub-bakers, files, nesting, and a picture of a terrain distribution over hills.

#include "engine/gfx/tests/TestPictures.h"
#include "engine/render/TextureBakers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/BitmapFilters.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/tests/LightBakeTestSupport.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

namespace {

// A height-field mesh standing for a model: a grid of heights over the box's x and z, drawn from above
// whichever way the pass culls.
class CHeightFieldModel : public CTestRenderable {
public:
  template <class FHeight> CHeightFieldModel(INDEX ctCells, FLOAT fHalf, FHeight fHeight) {
    const INDEX ct = ctCells + 1;
    for (INDEX j = 0; j < ct; j++) {
      for (INDEX i = 0; i < ct; i++) {
        const FLOAT x = -fHalf + 2.0f * fHalf * FLOAT(i) / FLOAT(ctCells);
        const FLOAT z = -fHalf + 2.0f * fHalf * FLOAT(j) / FLOAT(ctCells);
        hm_av.push_back({x, fHeight(x, z), z});
      }
    }
    for (INDEX j = 0; j < ctCells; j++) {
      for (INDEX i = 0; i < ctCells; i++) {
        const UWORD a = UWORD(j * ct + i), b = UWORD(a + 1), c = UWORD(a + ct), d = UWORD(c + 1);
        for (UWORD uw : {a, b, d, a, d, c, a, d, b, a, c, d})
          hm_auw.push_back(uw);
      }
    }
    tr_box = Box3f::Empty();
    for (const Vector3f &v : hm_av) {
      tr_box.x0 = std::min(tr_box.x0, v.x), tr_box.y0 = std::min(tr_box.y0, v.y);
      tr_box.z0 = std::min(tr_box.z0, v.z), tr_box.x1 = std::max(tr_box.x1, v.x);
      tr_box.y1 = std::max(tr_box.y1, v.y), tr_box.z1 = std::max(tr_box.z1, v.z);
    }
    PlaceAt({0, 0, 0});
  }
  void RenderShadowCaster() override {
    gfxSetModelMatrix(Matrix34f::Identity());
    shaClearInputArrays();
    shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, hm_av.data(), SLONG(hm_av.size() * 12), 12, IDENT());
    shaSetInputArray(SHA_INDEX, 0, GFX_UWORD, hm_auw.data(), SLONG(hm_auw.size() * 2), 2, IDENT());
    shaSetPrimitives(GFX_TRIANGLES, INDEX(hm_auw.size() / 3));
    ExecShader(nullptr, nullptr);
  }
  std::vector<Vector3f> hm_av;
  std::vector<UWORD> hm_auw;
};

// The box the model-information stand-in answers.
Box3f _boxBakerModel;

class TextureBakersTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    tb_pwo = memNew<CWorld>();
    wldSetCurrentWorld(tb_pwo);
    renStartDepthRendering();
    tb_rcoSaved = renGetCallOuts();
    renGetCallOuts().rco_pfGetModelInfo = [](CModelInstance *, CRenderModelInfo &rmi) -> BOOL {
      rmi.rmi_boxBounds = _boxBakerModel;
      return TRUE;
    };
    // A noise texture that reads 0.5 everywhere, so that noise displaces nothing unless a test says so.
    tb_ptxHalfNoise = Texture({0x80000000}, 1, 1);
    rasSetNoiseTexture(tb_ptxHalfNoise.Get());
  }
  void TearDown() override {
    rasSetNoiseTexture(nullptr);
    renGetCallOuts() = tb_rcoSaved;
    rtResetBakeState();
    wldSetCurrentWorld(nullptr);
    tb_pwo = nullptr;
    CRenderRecorderFixture::TearDown();
  }

  static Ptr<CStaticTexture> Texture(const std::vector<COLOR> &acol, PIX pixWidth, PIX pixHeight) {
    Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
    ptx->Create(pixWidth, pixHeight, TXF_RGBA8, 0);
    if (!acol.empty()) ptx->SetPixels(acol.data());
    return ptx;
  }
  // A target of W × H texels all holding a value, over the stand-in model.
  CTextureBakeTarget Target(INDEX w, INDEX h, ULONG ulFill) {
    tb_aulTexels.assign(size_t(w * h), ulFill);
    CTextureBakeTarget tbt;
    tbt.tbt_pixWidth = w;
    tbt.tbt_pixHeight = h;
    tbt.tbt_pulTexels = tb_aulTexels.data();
    tbt.tbt_pmiModel = reinterpret_cast<CModelInstance *>(&tb_aulTexels); // read only by the stand-in
    return tbt;
  }
  // Saves texels, named after the test, for a look.
  static void SavePicture(const std::vector<ULONG> &aul, INDEX w, INDEX h) {
    gfxtSaveTestPicture(gfxtCurrentTestName(), aul.data(), w, h);
  }

  Ptr<CWorld> tb_pwo;
  CRenderCallOuts tb_rcoSaved;
  Ptr<CStaticTexture> tb_ptxHalfNoise;
  std::vector<ULONG> tb_aulTexels;
};

CTextureBakerSimpleColor *ColorBaker(COLOR col) {
  auto *ptb = memNew<CTextureBakerSimpleColor>();
  ptb->tb_colColor = col;
  return ptb;
}

// A surface whose main layer gives its base colour everywhere.
Ptr<CTerrainSurface> PlainSurface(COLOR col) {
  Ptr<CTerrainSurface> pts = memNew<CTerrainSurface>();
  pts->ts_colColor = col;
  pts->OnPostChange();
  return pts;
}

// A layer of coverage 1 and noise 0, limited by one hard-edged constraint.
CTerrainLayer LimitedLayer(COLOR col, CTerrainLayerConstraint CTerrainLayer::*ptlc, FLOAT fValue) {
  CTerrainLayer tl;
  tl.tl_fCoverage = 1.0f;
  tl.tl_fNoise = 0.0f;
  tl.tl_colColor = col;
  CTerrainLayerConstraint &tlc = tl.*ptlc;
  tlc.tlc_bApply = TRUE;
  tlc.tlc_fValue = fValue;
  tlc.tlc_fFade = 0.0f;
  tlc.tlc_fNoise = 0.0f;
  return tl;
}

// ---- sources --------------------------------------------------------------------------------------------

TEST_F(TextureBakersTest, AColourFillsEveryTexelOfEveryLayer) {
  CTextureBakeTarget tbt = Target(2, 2, 0);
  CTextureBakerSimpleColor tb;
  EXPECT_EQ(tb.tb_colColor, 0xFF7F7F7Fu);
  tb.tb_colColor = 0x12345678;
  tb.Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(4, 0x12345678));
  // Depth and layers multiply the texels filled.
  std::vector<ULONG> aul(2 * 2 * 3 * 2, 0);
  tbt.tbt_pulTexels = aul.data();
  tbt.tbt_ctDepth = 3;
  tbt.tbt_ctLayers = 2;
  tb.Bake(&tbt);
  EXPECT_EQ(aul, std::vector<ULONG>(aul.size(), 0x12345678));
}

TEST_F(TextureBakersTest, ATextureIsModulatedByTheColourAndMissingTexturesGiveTheColour) {
  CTextureBakerSimpleTexture tb;
  tb.tb_colColor = 0xFF7F7F7F;
  // No texture, and an empty one: the colour.
  CTextureBakeTarget tbt = Target(2, 2, 0);
  tb.Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(4, 0xFF7F7F7F));
  tb.tb_ptxTexture = Texture({}, 0, 0).Get();
  tbt = Target(2, 2, 0);
  tb.Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(4, 0xFF7F7F7F));
  // Same size, no stretch: each texel (p × c) >> 7 per channel, clamped. 0x80 × 0xFF >> 7 = 255,
  // 0x40 × 0x7F >> 7 = 63, 0x20 × 0x7F >> 7 = 31, 0x10 × 0x7F >> 7 = 15, 0xFF × 0x7F >> 7 = 253.
  tb.tb_ptxTexture = Texture({0x80402010, 0x00000000, 0xFFFFFFFF, 0x02020202}, 2, 2).Get();
  tbt = Target(2, 2, 0);
  tb.Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, (std::vector<ULONG>{0xFF3F1F0F, 0x00000000, 0xFFFDFDFD, 0x03010101}));
  // A colour of 0x80 keeps the texels; a stretched uniform texture stays uniform.
  tb.tb_colColor = 0x80808080;
  tb.tb_ptxTexture = Texture(std::vector<COLOR>(4, 0x80402010), 2, 2).Get();
  tb.tb_fStretchU = 3.0f;
  tb.tb_fStretchV = 0.5f;
  tbt = Target(5, 3, 0);
  tb.Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(15, 0x80402010));
}

TEST_F(TextureBakersTest, AGradientRunsDownTheRowsAndNoiseDisplacesThem) {
  CGradientBaker tb;
  tb.tb_grGradient = CGradient(0xFF000000);
  tb.tb_grGradient.AddKey(1.0f, 0xFFFFFFFF);
  // Rows at t = 0, 1/4, 2/4, 3/4: the last row is (H − 1) / H.
  const FLOAT afT[4] = {0.0f, 0.25f, 0.5f, 0.75f};
  // A displace that is no number counts as 0, as 0 does.
  for (FLOAT fDisplace : {0.0f, std::numeric_limits<FLOAT>::quiet_NaN()}) {
    tb.tb_fDisplace = fDisplace;
    CTextureBakeTarget tbt = Target(3, 4, 0);
    tb.Bake(&tbt);
    for (INDEX y = 0; y < 4; y++) {
      for (INDEX x = 0; x < 3; x++)
        EXPECT_EQ(tb_aulTexels[size_t(y * 3 + x)], tb.tb_grGradient.GetColor(afT[y]));
    }
  }
  // Noise reading 1 with displace 1 shifts every row by 0.5, up to the end of the gradient.
  const Ptr<CStaticTexture> ptxFull = Texture({0xFF000000}, 1, 1);
  tb.tb_ptxNoiseTexture = ptxFull.Get();
  tb.tb_fDisplace = 1.0f;
  CTextureBakeTarget tbt = Target(1, 4, 0);
  tb.Bake(&tbt);
  const FLOAT afShifted[4] = {0.5f, 0.75f, 1.0f, 1.0f};
  for (INDEX y = 0; y < 4; y++)
    EXPECT_EQ(tb_aulTexels[size_t(y)], tb.tb_grGradient.GetColor(afShifted[y]));
}

TEST_F(TextureBakersTest, AHeightGradientFollowsTheWorldSeenFromAbove) {
  // A plateau at 1.5 in a box 0..2 high over x and z −4..4: height 0.75 on it, 0 where nothing is drawn.
  CHeightFieldModel hm(2, 2.0f, [](FLOAT, FLOAT) { return 1.5f; });
  hm.Initialize();
  _boxBakerModel = {-4, 0, -4, 4, 2, 4};
  CHeightGradientBaker tb;
  tb.tb_grGradient = CGradient(0xFF000000);
  tb.tb_grGradient.AddKey(1.0f, 0xFFFFFFFF);
  CTextureBakeTarget tbt = Target(8, 8, 0);
  tb.Bake(&tbt);
  const COLOR colPlateau = tb.tb_grGradient.GetColor(0.75f), colFloor = tb.tb_grGradient.GetColor(0.0f);
  ASSERT_NE(colPlateau, colFloor);
  // Texels 2..5 on each side lie over the plateau (x and z −2..2).
  for (INDEX y = 0; y < 8; y++) {
    for (INDEX x = 0; x < 8; x++) {
      const BOOL bOn = x >= 2 && x <= 5 && y >= 2 && y <= 5;
      EXPECT_EQ(tb_aulTexels[size_t(y * 8 + x)], bOn ? colPlateau : colFloor) << x << "," << y;
    }
  }
}

// ---- terrain distribution -------------------------------------------------------------------------------

TEST_F(TextureBakersTest, ADistributionWritesItsDestinationChannel) {
  CHeightFieldModel hm(2, 4.0f, [](FLOAT, FLOAT) { return 1.0f; });
  hm.Initialize();
  _boxBakerModel = {-4, 0, -4, 4, 2, 4};
  struct Case {
    BakeDestinationChannel eChannel;
    ULONG ulExpected;
  } const cases[] = {
      {BDC_RGB, 0xFF336699}, {BDC_R, 0x1133BBCC}, {BDC_G, 0x11AA33CC},
      {BDC_B, 0x11AABB33},   {BDC_A, 0x33AABBCC}, {BakeDestinationChannel(7), 0x11AABBCC},
  };
  CTextureBakerTerrainTexture tb;
  // The base colour's own alpha does not reach the texel: the whole colour is written opaque.
  tb.tb_ptsTerrainSurface = PlainSurface(0x00336699);
  for (const Case &c : cases) {
    tb.tb_bdcDestination = c.eChannel;
    CTextureBakeTarget tbt = Target(4, 4, 0x11AABBCC);
    tb.Bake(&tbt);
    EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(16, c.ulExpected)) << INDEX(c.eChannel);
  }
  // Without a surface the texels stay.
  tb.tb_ptsTerrainSurface = nullptr;
  CTextureBakeTarget tbt = Target(4, 4, 0x11AABBCC);
  tb.Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(16, 0x11AABBCC));
}

TEST_F(TextureBakersTest, TheDistributionMeasuresHeightAndSlope) {
  // Over x −4..4: level at 0 left of −2, a 45-degree ramp up to 4 at x = 2, level at 4 to the right.
  CHeightFieldModel hm(16, 4.0f, [](FLOAT x, FLOAT) { return std::clamp(x + 2.0f, 0.0f, 4.0f); });
  hm.Initialize();
  _boxBakerModel = {-4, 0, -4, 4, 4, 4};
  Ptr<CTerrainSurface> pts = memNew<CTerrainSurface>();
  pts->ts_colColor = 0xFF808080;
  // High ground white, and a slope of 1 − cos 45° (0.29) over 0.2 red; the red layer comes later and wins.
  pts->ts_atlRootTerrainLayers.Push(LimitedLayer(0xFFFFFFFF, &CTerrainLayer::tl_tlcMinHeight, 0.9f));
  pts->ts_atlRootTerrainLayers.Push(LimitedLayer(0xFFFF0000, &CTerrainLayer::tl_tlcMinSlope, 0.2f));
  pts->OnPostChange();
  CTextureBakerTerrainTexture tb;
  tb.tb_ptsTerrainSurface = pts;
  CTextureBakeTarget tbt = Target(16, 16, 0);
  tb.Bake(&tbt);
  // Columns 0..3 low, 5..10 on the ramp, 13..15 high; rows all alike, the first and last too.
  for (INDEX y = 0; y < 16; y++) {
    for (INDEX x : {0, 1, 3})
      EXPECT_EQ(tb_aulTexels[size_t(y * 16 + x)], 0xFF808080u) << x << "," << y;
    for (INDEX x : {5, 7, 10})
      EXPECT_EQ(tb_aulTexels[size_t(y * 16 + x)], 0xFFFF0000u) << x << "," << y;
    for (INDEX x : {13, 15})
      EXPECT_EQ(tb_aulTexels[size_t(y * 16 + x)], 0xFFFFFFFFu) << x << "," << y;
  }
}

TEST_F(TextureBakersTest, DescriptionsNameTheChannel) {
  struct Case {
    INDEX iChannel;
    const char *strDescription;
  } const cases[] = {{BDC_RGB, "RGB distribution"}, {BDC_R, "'R' distribution"}, {BDC_G, "'G' distribution"},
                     {BDC_B, "'B' distribution"},   {BDC_A, "'A' distribution"}, {9, "Distribution"}};
  for (const Case &c : cases) {
    CTextureBakerTerrainTexture tb;
    tb.tb_bdcDestination = BakeDestinationChannel(c.iChannel);
    EXPECT_EQ(mdtGetObjectDescription(tb.mdGetDataType(), &tb), c.strDescription);
  }
  EXPECT_EQ(mdtGetValueDisplayName(IDENT("MixTexturesMode"), MTM_GRAYFADE), "GrayFade");
}

// ---- mix and array --------------------------------------------------------------------------------------

TEST_F(TextureBakersTest, AMixCombinesTwoBakersChannelByChannel) {
  struct Case {
    const char *strName;
    MixTexturesMode eMode;
    FLOAT fOpacity;
    const char *strSwizzle1, *strSwizzle2, *strMask;
    COLOR col1, col2; // 0: no baker
    COLOR colExpected;
  } const cases[] = {
      {"BGRA swaps red and blue", MTM_TEXTURE_1, 0.5f, "BGRA", "RGBA", "1111", 0x80112233, 1, 0x80332211},
      {"lower-case letters", MTM_TEXTURE_1, 0.5f, "bgra", "RGBA", "1111", 0x80112233, 1, 0x80332211},
      {"mask 1001 takes alpha and red", MTM_TEXTURE_1, 0.5f, "BGRA", "RGBA", "1001", 0x80112233, 1,
       0x80332233},
      {"'+' masks as '1' does", MTM_TEXTURE_1, 0.5f, "BGRA", "RGBA", "+00+", 0x80112233, 1, 0x80332233},
      {"three letters act as RGBA", MTM_TEXTURE_1, 0.5f, "RGB", "RGBA", "1111", 0x80112233, 1, 0x80112233},
      {"a short mask acts as 1111", MTM_TEXTURE_1, 0.5f, "BGRA", "RGBA", "10", 0x80112233, 1, 0x80332211},
      {"RRR0: grey without alpha", MTM_TEXTURE_1, 0.5f, "RRR0", "RGBA", "1111", 0x80112233, 1, 0x00111111},
      {"second swizzled", MTM_TEXTURE_2, 0.5f, "RGBA", "AAAA", "1111", 1, 0x80112233, 0x80808080},
      {"blend at 0.5", MTM_BLEND, 0.5f, "RGBA", "RGBA", "1111", 0xFF000000, 0xFFFFFFFF, 0xFF7F7F7F},
      {"shade at 0 scales by 127/128", MTM_SHADE, 0.0f, "RGBA", "RGBA", "1111", 0x80112233, 0x12345678,
       0xFF102132},
      {"add at 0 gives alpha 255", MTM_ADD, 0.0f, "RGBA", "RGBA", "1111", 0x80112233, 0x12345678, 0xFF112233},
      {"add at 1 sums and clamps", MTM_ADD, 1.0f, "RGBA", "RGBA", "1111", 0x80F02233, 0x10201010, 0x90FF3243},
      {"multiply at 1", MTM_MULTIPLY, 1.0f, "RGBA", "RGBA", "1111", 0xFF204060, 0x80808080, 0x7F102030},
      {"gray-fade of white at 1", MTM_GRAYFADE, 1.0f, "RGBA", "RGBA", "1111", 0x80112233, 0xFFFFFFFF,
       0x807F7F7F},
      {"opacity no number is 0", MTM_BLEND, std::numeric_limits<FLOAT>::quiet_NaN(), "RGBA", "RGBA", "1111",
       0xFF000000, 0xFFFFFFFF, 0xFF000000},
      {"unknown mode keeps the first", MixTexturesMode(40), 0.5f, "RGBA", "RGBA", "1111", 0x80112233, 1,
       0x80112233},
      {"no first baker: red", MTM_TEXTURE_1, 0.5f, "RGBA", "RGBA", "1111", 0, 1, 0xFFFF0000},
      {"no second baker: red", MTM_TEXTURE_2, 0.5f, "RGBA", "RGBA", "1111", 1, 0, 0xFFFF0000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CTextureBakerMixTextures tb;
    tb.tb_mtmMixMode = c.eMode;
    tb.tb_fOpacity = c.fOpacity;
    tb.tb_strSwizzle1 = c.strSwizzle1;
    tb.tb_strSwizzle2 = c.strSwizzle2;
    tb.tb_strMask = c.strMask;
    if (c.col1 != 0) tb.tb_ptbTextureBaker1 = ColorBaker(c.col1);
    if (c.col2 != 0) tb.tb_ptbTextureBaker2 = ColorBaker(c.col2);
    CTextureBakeTarget tbt = Target(2, 3, 0x55555555);
    tb.Bake(&tbt);
    EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(6, c.colExpected));
  }
}

TEST_F(TextureBakersTest, TheSecondBufferOfAMixStartsCleared) {
  // The second baker writes only green; the other channels of its buffer read 0.
  CHeightFieldModel hm(2, 4.0f, [](FLOAT, FLOAT) { return 1.0f; });
  hm.Initialize();
  _boxBakerModel = {-4, 0, -4, 4, 2, 4};
  auto *ptbGreen = memNew<CTextureBakerTerrainTexture>();
  ptbGreen->tb_bdcDestination = BDC_G;
  ptbGreen->tb_ptsTerrainSurface = PlainSurface(0xFF400000);
  CTextureBakerMixTextures tb;
  tb.tb_mtmMixMode = MTM_TEXTURE_2;
  tb.tb_ptbTextureBaker1 = ColorBaker(0xFFFFFFFF);
  tb.tb_ptbTextureBaker2 = ptbGreen;
  CTextureBakeTarget tbt = Target(4, 4, 0);
  tb.Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(16, 0x00004000));
}

TEST_F(TextureBakersTest, AnArrayBakesInOrderIntoOneTarget) {
  CHeightFieldModel hm(2, 4.0f, [](FLOAT, FLOAT) { return 1.0f; });
  hm.Initialize();
  _boxBakerModel = {-4, 0, -4, 4, 2, 4};
  CArrayBaker tb;
  CTextureBakeTarget tbt = Target(2, 2, 0x12345678);
  tb.Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(4, 0x12345678));
  // A colour, then a distribution into blue only.
  auto *ptbBlue = memNew<CTextureBakerTerrainTexture>();
  ptbBlue->tb_bdcDestination = BDC_B;
  ptbBlue->tb_ptsTerrainSurface = PlainSurface(0xFF990000);
  tb.tb_ctbBakers.Add(ColorBaker(0xFF112233));
  tb.tb_ctbBakers.Add(ptbBlue);
  tb.Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(4, 0xFF112299));
}

TEST_F(TextureBakersTest, CopiesOwnClonesOfTheirSubBakers) {
  auto *ptbMix = memNew<CTextureBakerMixTextures>();
  ptbMix->tb_mtmMixMode = MTM_TEXTURE_2;
  ptbMix->tb_strMask = "0110";
  ptbMix->tb_ptbTextureBaker1 = ColorBaker(0xFF000000);
  auto *ptbArray = memNew<CArrayBaker>();
  ptbArray->tb_ctbBakers.Add(ColorBaker(0xFF00FF00));
  ptbMix->tb_ptbTextureBaker2 = ptbArray;

  CTextureBaker *ptbClone = ptbMix->Clone();
  auto *ptbMixClone = dynamic_cast<CTextureBakerMixTextures *>(ptbClone);
  ASSERT_NE(ptbMixClone, nullptr);
  EXPECT_EQ(ptbMixClone->tb_strMask, "0110");
  EXPECT_NE(ptbMixClone->tb_ptbTextureBaker1, ptbMix->tb_ptbTextureBaker1);
  auto *ptbArrayClone = dynamic_cast<CArrayBaker *>(ptbMixClone->tb_ptbTextureBaker2);
  ASSERT_NE(ptbArrayClone, nullptr);
  ASSERT_EQ(ptbArrayClone->tb_ctbBakers.Count(), 1);
  EXPECT_NE(ptbArrayClone->tb_ctbBakers[0], ptbArray->tb_ctbBakers[0]);
  // The original goes; the clone still bakes from its own tree. Mask 0110 takes red and green of the mix.
  renDeleteTextureBaker(ptbMix);
  CTextureBakeTarget tbt = Target(2, 2, 0);
  ptbClone->Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(4, 0xFF00FF00));

  // Copy replaces the bakers it had; a surface is shared.
  CTextureBakerTerrainTexture tbTerrain;
  tbTerrain.tb_ptsTerrainSurface = PlainSurface(0xFF000000);
  CTextureBakerTerrainTexture tbTerrainCopy;
  tbTerrainCopy.Copy(tbTerrain);
  EXPECT_EQ(tbTerrainCopy.tb_ptsTerrainSurface.Get(), tbTerrain.tb_ptsTerrainSurface.Get());
  CArrayBaker tbEmpty;
  ptbArrayClone->Copy(tbEmpty);
  EXPECT_EQ(ptbArrayClone->tb_ctbBakers.Count(), 0);
  renDeleteTextureBaker(ptbClone);
}

TEST_F(TextureBakersTest, BakersNestedTooDeeplyAreLeftOut) {
  // 40 arrays, one in the other, round a colour.
  auto Chain = [](INDEX ct) {
    CTextureBaker *ptb = ColorBaker(0xFF00FF00);
    for (INDEX i = 0; i < ct; i++) {
      auto *ptbArray = memNew<CArrayBaker>();
      ptbArray->tb_ctbBakers.Add(ptb);
      ptb = ptbArray;
    }
    return ptb;
  };
  CWarnings w;
  CTextureBaker *ptbDeep = Chain(40);
  CTextureBakeTarget tbt = Target(2, 2, 0x12345678);
  ptbDeep->Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(4, 0x12345678));
  EXPECT_EQ(CWarnings::Lines().size(), 1u);
  renDeleteTextureBaker(ptbDeep);
  // 32 levels bake.
  CTextureBaker *ptbLimit = Chain(32);
  ptbLimit->Bake(&tbt);
  EXPECT_EQ(tb_aulTexels, std::vector<ULONG>(4, 0xFF00FF00));
  EXPECT_EQ(CWarnings::Lines().size(), 1u);
  renDeleteTextureBaker(ptbLimit);
}

TEST_F(TextureBakersTest, AMixTreeSurvivesItsFile) {
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CTextureBakerMixTextures tb;
    tb.tb_mtmMixMode = MTM_GRAYFADE;
    tb.tb_fOpacity = 0.25f;
    tb.tb_strSwizzle1 = "BGRA";
    tb.tb_ptbTextureBaker1 = ColorBaker(0x12345678);
    auto *ptbArray = memNew<CArrayBaker>();
    ptbArray->tb_ctbBakers.Add(ColorBaker(0x87654321));
    auto *ptbTerrain = memNew<CTextureBakerTerrainTexture>();
    ptbTerrain->tb_bdcDestination = BDC_A;
    ptbTerrain->tb_ptsTerrainSurface = PlainSurface(0xFF224466);
    ptbArray->tb_ctbBakers.Add(ptbTerrain);
    tb.tb_ptbTextureBaker2 = ptbArray;

    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    CMetaPointer mp;
    try {
      mdWriteMetaFile(strm, tb.mdGetDataType(), &tb);
      md_bSaveAsText = FALSE;
      strm.SetPos(0);
      mp = mdReadMetaStream(strm);
    } catch (const CException &ex) {
      md_bSaveAsText = FALSE;
      FAIL() << ex.GetMessage();
    }
    ASSERT_NE(mp.mp_pObject, nullptr);
    const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    auto *ptbRead = dynamic_cast<CTextureBakerMixTextures *>(static_cast<CObject *>(mpActual.mp_pObject));
    ASSERT_NE(ptbRead, nullptr);
    EXPECT_EQ(ptbRead->tb_mtmMixMode, MTM_GRAYFADE);
    EXPECT_EQ(ptbRead->tb_fOpacity, 0.25f);
    EXPECT_EQ(ptbRead->tb_strSwizzle1, "BGRA");
    auto *ptbColor = dynamic_cast<CTextureBakerSimpleColor *>(ptbRead->tb_ptbTextureBaker1);
    ASSERT_NE(ptbColor, nullptr);
    EXPECT_EQ(ptbColor->tb_colColor, 0x12345678u);
    auto *ptbArrayRead = dynamic_cast<CArrayBaker *>(ptbRead->tb_ptbTextureBaker2);
    ASSERT_NE(ptbArrayRead, nullptr);
    ASSERT_EQ(ptbArrayRead->tb_ctbBakers.Count(), 2);
    auto *ptbTerrainRead = dynamic_cast<CTextureBakerTerrainTexture *>(ptbArrayRead->tb_ctbBakers[1]);
    ASSERT_NE(ptbTerrainRead, nullptr);
    EXPECT_EQ(ptbTerrainRead->tb_bdcDestination, BDC_A);
    ASSERT_NE(ptbTerrainRead->tb_ptsTerrainSurface.Get(), nullptr);
    EXPECT_EQ(ptbTerrainRead->tb_ptsTerrainSurface->ts_colColor, 0xFF224466u);
    renDeleteTextureBaker(ptbRead);
  }
}

// ---- picture --------------------------------------------------------------------------------------------

TEST_F(TextureBakersTest, PictureOfGrassRockAndSnowOverHills) {
  // Hills 0..4 high over x and z −4..4: peaks at (−2, −2) and (2, 2), valley floors at (2, −2) and (−2, 2),
  // and the steepest ground (a gradient of π/2, 58 degrees) half-way up between them.
  auto Height = [](FLOAT x, FLOAT z) {
    return 2.0f + 2.0f * std::sin(x * 0.785398f) * std::sin(z * 0.785398f);
  };
  CHeightFieldModel hm(32, 4.0f, Height);
  hm.Initialize();
  _boxBakerModel = hm.tr_box;
  constexpr COLOR COL_EARTH = 0xFF806040, COL_GRASS = 0xFF30A030, COL_ROCK = 0xFF707070,
                  COL_SNOW = 0xFFF8F8FF;
  Ptr<CTerrainSurface> pts = memNew<CTerrainSurface>();
  pts->ts_colColor = COL_EARTH;
  CTerrainLayer tlGrass = LimitedLayer(COL_GRASS, &CTerrainLayer::tl_tlcMaxHeight, 0.3f);
  tlGrass.tl_tlcMaxHeight.tlc_fFade = 0.05f;
  CTerrainLayer tlRock = LimitedLayer(COL_ROCK, &CTerrainLayer::tl_tlcMinSlope, 0.25f);
  tlRock.tl_tlcMinSlope.tlc_fFade = 0.05f;
  CTerrainLayer tlSnow = LimitedLayer(COL_SNOW, &CTerrainLayer::tl_tlcMinHeight, 0.7f);
  tlSnow.tl_tlcMinHeight.tlc_fFade = 0.05f;
  pts->ts_atlRootTerrainLayers.Push(tlGrass);
  pts->ts_atlRootTerrainLayers.Push(tlRock);
  pts->ts_atlRootTerrainLayers.Push(tlSnow);
  pts->OnPostChange();

  CTextureBakerTerrainTexture tb;
  tb.tb_ptsTerrainSurface = pts;
  constexpr INDEX W = 64;
  CTextureBakeTarget tbt = Target(W, W, 0);
  tb.Bake(&tbt);
  SavePicture(tb_aulTexels, W, W);

  // Texel (i, j) lies over x = −4 + 8 i / W and, the view's up being −z, z = 4 − 8 j / W.
  auto At = [&](FLOAT x, FLOAT z) {
    const INDEX i = INDEX((x + 4.0f) / 8.0f * W), j = INDEX((4.0f - z) / 8.0f * W);
    return tb_aulTexels[size_t(j * W + i)];
  };
  EXPECT_EQ(At(-2.0f, -2.0f), COL_SNOW); // the peak
  EXPECT_EQ(At(2.0f, -2.0f), COL_GRASS); // a valley floor
  EXPECT_EQ(At(-2.0f, 2.0f), COL_GRASS); // the other one
  EXPECT_EQ(At(0.0f, -2.0f), COL_ROCK);  // the steepest flank between the peak and a valley
  EXPECT_EQ(At(-2.0f, 0.05f), COL_ROCK);
  // Every band shows over a fair share of the texture.
  INDEX ctGrass = 0, ctRock = 0, ctSnow = 0;
  for (ULONG ul : tb_aulTexels) {
    ctGrass += ul == COL_GRASS;
    ctRock += ul == COL_ROCK;
    ctSnow += ul == COL_SNOW;
  }
  EXPECT_GT(ctGrass, W * W / 20);
  EXPECT_GT(ctRock, W * W / 20);
  EXPECT_GT(ctSnow, W * W / 20);
}

} // namespace
