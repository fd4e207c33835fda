// Model shadows on a recording function table: the size on screen culls and fades the shadow, a dark light
// casts none, the clip offset is held in 0..1, level 2 doubles the colour, the slanting turns the direction,
// a mirrored model flips the front face around the image, and the blob shadow's ray, fade and quad.

#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/model/render/ModelRenderer.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/ModelShadow.h"
#include "engine/model/render/tests/MeshTestSupport.h"
#include "engine/model/render/tests/ShadowTestSupport.h"
#include "engine/render/Culling.h"
#include "engine/render/RenderSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The model: 2 wide, 4 high, 4 deep, standing on its origin; its half diagonal is 3.
const Box3f MODEL_BOX{-1, 0, -2, 1, 4, 2};

class ModelShadowTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    msht_RegisterMetadata();
    CShadowRecorder::Install();
    CFakeCollision::Install();
    mst_pfHook = renSetObjectLightsHook(&CShadowLight::Gather);
    CShadowLight::sl_col = 0x606060;
    CShadowLight::sl_vTravel = Vector3f{0.0f, -1.0f, 0.0f};
    renSetLitObject(Matrix34f::Identity(), MODEL_BOX);
    mst_iQuality = ren_iDynamicShadowQuality;
    mst_fSlanting = ren_fDynamicShadowSlanting;
    mst_fClip = shd_fClipOffset;
    // The projection makes the size on screen the half diagonal over the distance.
    SetProjection(1.0f);
    mdlStartModelShadow();
    // A ground below the model and a ceiling above it, each receiving.
    mst_pmiGround = sht_NewInstance(sht_NewGroundMesh(8.0f, -1.0f), Box3f{-8, -1, -8, 8, -1, 8});
    mst_pmiCeiling = sht_NewInstance(sht_NewGroundMesh(8.0f, 10.0f), Box3f{-8, 10, -8, 8, 10, 8});
    mst_fhGround.fh_pmi = mst_pmiGround;
    mst_fhCeiling.fh_pmi = mst_pmiCeiling;
    CFakeCollision::fc_apfh = {&mst_fhGround, &mst_fhCeiling};
    mst_pmi = sht_NewInstance(nullptr, MODEL_BOX);
  }
  void TearDown() override {
    mdlStopModelShadow();
    mdlDeleteModelInstance(mst_pmi);
    mdlDeleteModelInstance(mst_pmiGround);
    mdlDeleteModelInstance(mst_pmiCeiling);
    CFakeCollision::Uninstall();
    renSetObjectLightsHook(mst_pfHook);
    ren_iDynamicShadowQuality = mst_iQuality;
    ren_fDynamicShadowSlanting = mst_fSlanting;
    shd_fClipOffset = mst_fClip;
    GfxRecorderFixture::TearDown();
  }

  // x' = x, w = -z (scaled by f: 0 makes every size infinite).
  static void SetProjection(FLOAT fW) {
    Matrix44f m{};
    m.m00 = 1.0f;
    m.m32 = -fW;
    gfxStoreProjection(m, m);
  }

  // The colour constant of the last draw (the programs' or the simple shader's), as bytes.
  static std::vector<double> LastColor() {
    const std::vector<CShadowCall> asc = CShadowRecorder::Calls("SetPixelProgramConstants");
    if (asc.empty()) return {};
    std::vector<double> ad;
    for (INDEX i = 1; i <= 4; i++)
      ad.push_back(asc.back().sc_adArgs[size_t(i)] * 255.0);
    return ad;
  }
  static INDEX Draws() {
    return CShadowRecorder::Count("DrawPrimitives") + CShadowRecorder::Count("DrawIndexedPrimitives");
  }

  FObjectLightsHook mst_pfHook = nullptr;
  INDEX mst_iQuality = 3;
  FLOAT mst_fSlanting = 0.75f;
  FLOAT mst_fClip = 0.1f;
  CFakeHull mst_fhGround, mst_fhCeiling;
  CModelInstance *mst_pmiGround = nullptr;
  CModelInstance *mst_pmiCeiling = nullptr;
  CModelInstance *mst_pmi = nullptr;
};

TEST_F(ModelShadowTest, TheSizeOnScreenCullsAndFadesAndLevelTwoDoublesTheColour) {
  // Size = 3 / distance: cull size 0.02 at 150, fade size 0.1 at 30.
  struct Case {
    COLOR colLight;
    FLOAT fDistance;
    FLOAT fW;
    bool bDrawn;
    double dRed; // of the shadow colour after level 2 doubled it
    double dTolerance;
  } cases[] = {
      {0x606060, 150.5f, 1.0f, false, 0, 0},
      {0x606060, 75.0f, 1.0f, true, 48, 0.01},  // a quarter: 96 -> 24, doubled
      {0x606060, 50.0f, 1.0f, true, 96, 2.01},  // halfway, rounding on either side of half
      {0x606060, 30.0f, 1.0f, true, 192, 0.01}, // full from the fade size on
      {0x606060, 10.0f, 1.0f, true, 192, 0.01},
      {0xA0A0A0, 10.0f, 1.0f, true, 255, 0.01}, // 160 doubled is held at 255
      {0x606060, 10.0f, 0.0f, true, 192, 0.01}, // no finite size counts as full
  };
  ren_iDynamicShadowQuality = 2;
  for (const Case &c : cases) {
    CShadowRecorder::sr_aCalls.clear();
    CShadowLight::sl_col = c.colLight;
    SetProjection(c.fW);
    RenderModelShadow(mst_pmi, Matrix34f::Identity(), c.fDistance);
    EXPECT_EQ(Draws() > 0, c.bDrawn) << c.fDistance;
    if (!c.bDrawn) continue;
    const std::vector<double> ad = LastColor();
    ASSERT_EQ(ad.size(), 4u);
    EXPECT_NEAR(ad[0], c.dRed, c.dTolerance) << c.fDistance;
    EXPECT_NEAR(ad[1], c.dRed, c.dTolerance) << c.fDistance;
    EXPECT_NEAR(ad[2], c.dRed, c.dTolerance) << c.fDistance;
    EXPECT_EQ(mdlGetShadowHulls().Count(), 0);
  }
}

TEST_F(ModelShadowTest, ADarkOrAbsentLightCastsNoShadowAtAnyLevel) {
  for (COLOR col : {COLOR(0), COLOR(0x010101)}) {
    for (INDEX iQuality : {1, 2, 3}) {
      CShadowRecorder::sr_aCalls.clear();
      CFakeCollision::fc_aboxSearched.clear();
      CFakeCollision::fc_afrCast.clear();
      CShadowLight::sl_col = col;
      ren_iDynamicShadowQuality = iQuality;
      gfx_iCurrentAPI = GFX_API_D3D;
      RenderModelShadow(mst_pmi, Matrix34f::Identity(), 1.0f);
      EXPECT_EQ(Draws(), 0) << iQuality;
      EXPECT_TRUE(CFakeCollision::fc_aboxSearched.empty());
      EXPECT_TRUE(CFakeCollision::fc_afrCast.empty());
    }
  }
}

TEST_F(ModelShadowTest, TheClipOffsetIsHeldInsideZeroToOneAndSetsTheThreshold) {
  struct Case {
    FLOAT fSet, fKept;
  } cases[] = {{-1.0f, 0.0f}, {5.0f, 1.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
  ren_iDynamicShadowQuality = 2;
  for (const Case &c : cases) {
    CShadowRecorder::sr_aCalls.clear();
    shd_fClipOffset = c.fSet;
    RenderModelShadow(mst_pmi, Matrix34f::Identity(), 1.0f);
    EXPECT_EQ(shd_fClipOffset, c.fKept) << c.fSet;
    const std::vector<double> ad = LastColor();
    ASSERT_EQ(ad.size(), 4u);
    EXPECT_NEAR(ad[3] / 255.0, 0.49 - c.fKept, 1e-6) << c.fSet;
  }
}

TEST_F(ModelShadowTest, TheSlantingMixesTheLightDirectionWithTheVertical) {
  const FLOAT r = std::sqrt(0.5f);
  struct Case {
    Vector3f vTravel;
    FLOAT fSlanting;
    Vector3f vExpected; // towards the light side of the shadow volume
  } cases[] = {
      // The object lighting normalises the light's direction quickly, to about four digits.
      {{-r, -r, 0}, 1.0f, {r, r, 0}},                 // exactly along the light
      {{-r, -r, 0}, 0.0f, {0, 1, 0}},                 // straight, the light above
      {{-r, r, 0}, 0.0f, {0, -1, 0}},                 // straight, the light below
      {{-r, -r, 0}, 0.5f, {0.382683f, 0.923880f, 0}}, // (0.354, 0.854) normalised: 22.5 degrees off
  };
  ren_iDynamicShadowQuality = 3;
  gfx_iCurrentAPI = GFX_API_D3D;
  for (const Case &c : cases) {
    CShadowRecorder::sr_aCalls.clear();
    CShadowLight::sl_vTravel = c.vTravel;
    ren_fDynamicShadowSlanting = c.fSlanting;
    RenderModelShadow(mst_pmi, Matrix34f::Identity(), 1.0f);
    // Row 2 of the texture matrix (constant 7) is the depth row: the light's axis times a negative scale.
    std::vector<double> adRow;
    for (const CShadowCall &sc : CShadowRecorder::Calls("SetVertexProgramConstants")) {
      if (sc.sc_adArgs[0] == 5) adRow = {sc.sc_adArgs[9], sc.sc_adArgs[10], sc.sc_adArgs[11]};
    }
    ASSERT_EQ(adRow.size(), 3u) << c.fSlanting;
    const double dLength = std::sqrt(adRow[0] * adRow[0] + adRow[1] * adRow[1] + adRow[2] * adRow[2]);
    EXPECT_NEAR(-adRow[0] / dLength, c.vExpected.x, 1e-3) << c.fSlanting << " " << c.vTravel.y;
    EXPECT_NEAR(-adRow[1] / dLength, c.vExpected.y, 1e-3) << c.fSlanting << " " << c.vTravel.y;
    EXPECT_NEAR(-adRow[2] / dLength, c.vExpected.z, 1e-3) << c.fSlanting << " " << c.vTravel.y;
  }
}

TEST_F(ModelShadowTest, AModelMirroredInAnOddNumberOfAxesFlipsTheFrontFaceAroundTheProjection) {
  struct Case {
    Vector3f vStretch;
    INDEX ctFlips;
  } cases[] = {{{-1, 1, 1}, 2}, {{-1, -1, 1}, 0}, {{-1, -1, -1}, 2}, {{1, 1, 1}, 0}};
  ren_iDynamicShadowQuality = 2;
  for (const Case &c : cases) {
    CShadowRecorder::sr_aCalls.clear();
    mst_pmi->mi_vStretch = c.vStretch;
    RenderModelShadow(mst_pmi, Matrix34f::Identity(), 1.0f);
    std::vector<size_t> aiFlips, aiDraws;
    for (size_t i = 0; i < CShadowRecorder::sr_aCalls.size(); i++) {
      const CShadowCall &sc = CShadowRecorder::sr_aCalls[i];
      if (sc.sc_strName == "FrontFace" && sc.sc_adArgs[0] == double(GFX_FLIP)) aiFlips.push_back(i);
      if (sc.sc_strName == "DrawPrimitives") aiDraws.push_back(i);
    }
    ASSERT_EQ(INDEX(aiFlips.size()), c.ctFlips) << c.vStretch.x << c.vStretch.y << c.vStretch.z;
    ASSERT_FALSE(aiDraws.empty());
    if (c.ctFlips == 2) {
      EXPECT_LT(aiFlips[0], aiDraws.front());
      EXPECT_GT(aiFlips[1], aiDraws.back());
    }
  }
}

TEST_F(ModelShadowTest, TheBlobFadesWithTheHeightAndTheSlopeAndLiesOnTheHit) {
  // The model stands at (5, 1, -3): the ray starts at the top of its box, 4 above its foot, and reaches 16.
  const Matrix34f mPlacement{1, 0, 0, 5, 0, 1, 0, 1, 0, 0, 1, -3};
  struct Case {
    const char *strName;
    BOOL bHit;
    FLOAT fHitY;
    Vector3f vNormal;
    bool bDrawn;
    INDEX iRed; // of the light 96 faded by round(strength x 255)
  } cases[] = {
      {"standing", TRUE, 1.0f, {0, 1, 0}, true, 71},    // fade 0.75: weight 191
      {"low", TRUE, 3.5f, {0, 1, 0}, true, 48},         // 1.5 of 3: weight 128
      {"slope", TRUE, 1.0f, {0.8f, 0.6f, 0}, true, 43}, // 0.75 x 0.6: weight 115
      {"high", TRUE, -11.0f, {0, 1, 0}, false, 0},      // at four heights: nothing
      {"missed", FALSE, 0.0f, {0, 1, 0}, false, 0},
  };
  ren_iDynamicShadowQuality = 1;
  for (const Case &c : cases) {
    CShadowRecorder::sr_aCalls.clear();
    CFakeCollision::fc_afrCast.clear();
    CFakeCollision::fc_bRayHits = c.bHit;
    CFakeCollision::fc_vHit = Vector3f{5.5f, c.fHitY, -3.0f};
    CFakeCollision::fc_vHitNormal = c.vNormal;
    RenderModelShadow(mst_pmi, mPlacement, 1.0f);
    ASSERT_EQ(CFakeCollision::fc_afrCast.size(), 1u) << c.strName;
    const CFakeRay &fr = CFakeCollision::fc_afrCast[0];
    EXPECT_EQ(fr.fr_vOrigin, (Vector3f{5, 5, -3})) << c.strName;
    EXPECT_EQ(fr.fr_vDirection, (Vector3f{0, -1, 0})) << c.strName;
    EXPECT_EQ(fr.fr_fLength, 16.0f) << c.strName;
    EXPECT_EQ(fr.fr_idCategory, IDENT("shadow")) << c.strName;
    // Nothing is being rendered, so no owner is skipped.
    EXPECT_EQ(fr.fr_penIgnored, nullptr) << c.strName;
    EXPECT_TRUE(CFakeCollision::fc_aboxSearched.empty());
    EXPECT_EQ(Draws(), c.bDrawn ? 1 : 0) << c.strName;
    if (!c.bDrawn) continue;
    const std::vector<CShadowCall> ascDraws = CShadowRecorder::Calls("DrawPrimitives");
    EXPECT_EQ(ascDraws[0].sc_adArgs[0], GFX_QUADS);
    const std::vector<double> ad = LastColor();
    EXPECT_NEAR(ad[0], c.iRed, 1e-3) << c.strName;
    EXPECT_EQ(ad[3], 0.0) << c.strName;
    // The quad is as wide as the box's mean of width and depth (3), a hundredth above the hit.
    const Matrix34f &m = gfx_scState.sc_mModel;
    EXPECT_NEAR(m.m03, 5.5f, 1e-5) << c.strName;
    EXPECT_NEAR(m.m13, c.fHitY + 0.01f, 1e-5) << c.strName;
    EXPECT_NEAR(m.m23, -3.0f, 1e-5) << c.strName;
    EXPECT_NEAR(m.m01 * c.vNormal.x + m.m11 * c.vNormal.y + m.m21 * c.vNormal.z, 3.0f, 1e-4) << c.strName;
    const std::vector<CShadowCall> ascOffsets = CShadowRecorder::Calls("PolygonOffset");
    ASSERT_EQ(ascOffsets.size(), 2u);
    EXPECT_EQ(ascOffsets[0].sc_adArgs, (std::vector<double>{-2.0, -1.0}));
    EXPECT_EQ(ascOffsets[1].sc_adArgs, (std::vector<double>{0.0, 0.0}));
  }
}

TEST_F(ModelShadowTest, TheLightboxShowsTheVolumeTranslucentAndItsOriginAsAPoint) {
  const INDEX bSaved = shd_bShowLightbox;
  ren_iDynamicShadowQuality = 2;
  shd_bShowLightbox = TRUE;
  RenderModelShadow(mst_pmi, Matrix34f::Identity(), 1.0f);
  shd_bShowLightbox = bSaved;
  const std::vector<CShadowCall> ascDraws = CShadowRecorder::Calls("DrawPrimitives");
  std::vector<double> adPoint{GFX_POINTS, 1};
  bool bPoint = false;
  for (const CShadowCall &sc : ascDraws)
    bPoint = bPoint || sc.sc_adArgs == adPoint;
  EXPECT_TRUE(bPoint);
  const std::vector<CShadowCall> ascBlends = CShadowRecorder::Calls("BlendFunc");
  ASSERT_FALSE(ascBlends.empty());
  EXPECT_EQ(ascBlends.front().sc_adArgs, (std::vector<double>{GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA}));
  // The projection still follows.
  EXPECT_EQ(ascBlends.back().sc_adArgs, (std::vector<double>{GFX_ZERO, GFX_INV_SRC_COLOR}));
}

TEST_F(ModelShadowTest, TheRendererCastsTheShadowOnlyWhenAskedAndAboveLevelZero) {
  mdlComputeFadeDistances(mst_pmi->mi_pmcConfiguration);
  const Matrix34f mPlacement{1, 0, 0, 5, 0, 1, 0, 1, 0, 0, 1, -3};
  struct Case {
    BOOL bShadow;
    INDEX iQuality;
    size_t ctRays;
  } cases[] = {{TRUE, 1, 1}, {FALSE, 1, 0}, {TRUE, 0, 0}};
  for (const Case &c : cases) {
    CFakeCollision::fc_afrCast.clear();
    ren_iDynamicShadowQuality = c.iQuality;
    RenderModel(mst_pmi, mPlacement, 1.0f, c.bShadow);
    ASSERT_EQ(CFakeCollision::fc_afrCast.size(), c.ctRays) << c.bShadow << c.iQuality;
    if (c.ctRays == 1) {
      EXPECT_EQ(CFakeCollision::fc_afrCast[0].fr_vOrigin, (Vector3f{5, 5, -3}));
    }
  }
}

TEST_F(ModelShadowTest, AModelWithoutWidthAsTheLightSeesItProjectsNothing) {
  // Straight down, the light's y axis is the world's x: the model is a wall of no thickness along it.
  CModelInstance *pmiWall = sht_NewInstance(nullptr, Box3f{0, 0, -2, 0, 4, 2});
  ren_iDynamicShadowQuality = 2;
  RenderModelShadow(pmiWall, Matrix34f::Identity(), 1.0f);
  EXPECT_EQ(Draws(), 0);
  EXPECT_TRUE(CFakeCollision::fc_aboxSearched.empty());
  mdlDeleteModelInstance(pmiWall);
}

TEST_F(ModelShadowTest, APlacementThatIsNotFiniteCastsNoRayAndSearchesNoHulls) {
  const FLOAT fNaN = std::nanf("");
  for (INDEX iQuality : {1, 2}) {
    CShadowRecorder::sr_aCalls.clear();
    CFakeCollision::fc_aboxSearched.clear();
    CFakeCollision::fc_afrCast.clear();
    ren_iDynamicShadowQuality = iQuality;
    RenderModelShadow(mst_pmi, Matrix34f{1, 0, 0, fNaN, 0, 1, 0, 0, 0, 0, 1, 0}, 1.0f);
    EXPECT_TRUE(CFakeCollision::fc_afrCast.empty()) << iQuality;
    EXPECT_TRUE(CFakeCollision::fc_aboxSearched.empty()) << iQuality;
    EXPECT_EQ(Draws(), 0) << iQuality;
  }
}

TEST_F(ModelShadowTest, AnImageSizeBelowOnePixelStillProjectsTheSpotAtLevelTwo) {
  const INDEX iSaved = ren_pixDynamicShadowSize;
  ren_iDynamicShadowQuality = 2;
  ren_pixDynamicShadowSize = 0;
  RenderModelShadow(mst_pmi, Matrix34f::Identity(), 1.0f);
  ren_pixDynamicShadowSize = iSaved;
  EXPECT_GT(Draws(), 0);
  for (const CShadowCall &sc : CShadowRecorder::Calls("SetVertexProgramConstants")) {
    for (double d : sc.sc_adArgs)
      EXPECT_TRUE(std::isfinite(d));
  }
}

} // namespace
