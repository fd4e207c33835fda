// The directional light's light-map bake with the model renderer stood in for: the depth pass it frames over
// the model, the buffer sizes, the registers it hands the span routine, the GI cube projected only after it
// changed, boxes and numbers that bake nothing, and a box's shadow baked into a floor's light map.

#include "engine/gfx/tests/TestPictures.h"
#include "engine/render/DirectionalLight.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

#include "core/base/Projection.h"
#include "core/base/Rotation.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/LightMapBaker.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/render/tests/LightBakeTestSupport.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

namespace {

std::vector<CModelDraw> _amdDraws;
Box3f _boxModel;
Vector3f _vStretch{1, 1, 1};
// The floor the stand-in draws: x and z from −4 to 4 at y 0, facing up, its UVs over the square.
BOOL _bDrawFloor = FALSE;
const CBakeQuad _floor = rtGroundQuad();

BOOL StandInModelInfo(CModelInstance *, CRenderModelInfo &rmi) {
  rmi.rmi_boxBounds = _boxModel;
  rmi.rmi_vStretch = _vStretch;
  return TRUE;
}

void StandInRenderModel(CModelInstance *, const Matrix34f &mPlacement, FLOAT, BOOL) {
  _amdDraws.push_back(rtModelDrawNow(mPlacement));
  if (!_bDrawFloor) return;
  rtDrawBakeQuad(_floor, mPlacement);
}

// A box of a half size at a place that draws its top face into the depth pass, and notes each pass.
class CBoxCaster : public CTestRenderable {
public:
  CBoxCaster(FLOAT fHalf, const Vector3f &v) {
    tr_box = {-fHalf, -fHalf, -fHalf, fHalf, fHalf, fHalf};
    PlaceAt(v);
    rtBoxTopFace(fHalf, bc_av);
  }
  void RenderShadowCaster() override {
    bc_ctDrawn++;
    Matrix34f m;
    mthMatrixFromPlacement(m, as_qvAbsPlacement);
    rtDrawCasterSquare(bc_av, m);
  }
  Vector3f bc_av[4];
  INDEX bc_ctDrawn = 0;
};

ULONG Bits(FLOAT f) { return std::bit_cast<ULONG>(f); }

// The placement of a light shining straight down from a height.
QuatVect DownFrom(FLOAT fHeight) {
  Quaternion4f q;
  mthQuaternionFromAxisAngle(q, 1, 0, 0, -0.5f * std::numbers::pi_v<FLOAT>);
  return {q, {0, fHeight, 0}};
}

class DirectionalLightBakeTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    db_pwo = memNew<CWorld>();
    wldSetCurrentWorld(db_pwo);
    renStartDepthRendering();
    renStartInverseRendering();
    db_rcoSaved = renGetCallOuts();
    renGetCallOuts().rco_pfGetModelInfo = &StandInModelInfo;
    renGetCallOuts().rco_pfRenderModel = &StandInRenderModel;
    _amdDraws.clear();
    _bDrawFloor = FALSE;
    _boxModel = {-1, -1, -5, 1, 1, -4};
    _vStretch = {1, 1, 1};
    SizeMap(16, 16);
    db_tbt.tbt_pmiModel = reinterpret_cast<CModelInstance *>(&db_aulTexels); // read by the stand-ins only
    db_tbt.tbt_idUVMap = idtFromString("LightMap");
    db_dl.ls_boxInfluence = {-10, -10, -20, 10, 10, 0};
    // The occlusion mask draws the model from many sides; the tests that want it turn it on.
    db_tb.tb_bAmbientOcclusion = FALSE;
  }
  void TearDown() override {
    renGetCallOuts() = db_rcoSaved;
    rtResetBakeState();
    wldSetCurrentWorld(nullptr);
    db_pwo = nullptr;
    CRenderRecorderFixture::TearDown();
  }
  void SizeMap(INDEX pixW, INDEX pixH) {
    db_aulTexels.assign(size_t(pixW) * pixH, 0);
    db_tbt.tbt_pixWidth = pixW;
    db_tbt.tbt_pixHeight = pixH;
    db_tbt.tbt_pulTexels = db_aulTexels.data();
  }
  // Saves the light map, named after the test, for a look.
  void SavePicture() const {
    gfxtSaveTestPicture(gfxtCurrentTestName(), db_aulTexels.data(), db_tbt.tbt_pixWidth,
                        db_tbt.tbt_pixHeight);
  }
  void Bake() { db_dl.BakeLightMap(&db_tbt, &db_tb); }

  Ptr<CWorld> db_pwo;
  CRenderCallOuts db_rcoSaved;
  std::vector<ULONG> db_aulTexels;
  CTextureBakeTarget db_tbt;
  CTextureBakerLightMap db_tb;
  CDirectionalLightSource db_dl;
};

// The light at the origin shines down −Z; the model's box {−1, −1, −5} .. {1, 1, −4} lies before it.
TEST_F(DirectionalLightBakeTest, TheDepthPassIsFramedOverTheModelInsideTheBox) {
  Bake();
  // x and y from −1.001 to 1.001 about the centre 0, depth from 0 to 5.001.
  EXPECT_EQ(renPassViewMatrix, Matrix34f::Identity());
  EXPECT_NEAR(renPassProjectionMatrix.m00, 2.0f / 2.002f, 1e-5f);
  EXPECT_NEAR(renPassProjectionMatrix.m11, 2.0f / 2.002f, 1e-5f);
  EXPECT_NEAR(renPassProjectionMatrix.m03, 0.0f, 1e-6f);
  EXPECT_NEAR(mthGetNearDistance(renPassProjectionMatrix), 0.0f, 1e-4f);
  EXPECT_NEAR(mthGetFarDistance(renPassProjectionMatrix), 5.001f, 1e-3f);
  ASSERT_EQ(_amdDraws.size(), 1u);
  EXPECT_EQ(_amdDraws[0].md_mPlacement, Matrix34f::Identity());

  // A model off the axis: the frame moves over its centre (3, 4) within the light's plane, and the model is
  // drawn relative to it; the influence box cuts x off at 3.
  _amdDraws.clear();
  _boxModel = {2, 3, -5, 4, 5, -4};
  db_dl.ls_boxInfluence = {-10, -10, -20, 3, 10, 0};
  Bake();
  // x from 1.999 to 3.001 (centre 2.5), y from 2.999 to 5.001 (centre 4).
  EXPECT_NEAR(renPassViewMatrix.m03, -2.5f, 1e-5f);
  EXPECT_NEAR(renPassViewMatrix.m13, -4.0f, 1e-5f);
  EXPECT_NEAR(renPassProjectionMatrix.m00, 2.0f / 1.002f, 1e-3f);
  EXPECT_NEAR(renPassProjectionMatrix.m11, 2.0f / 2.002f, 1e-4f);
  ASSERT_EQ(_amdDraws.size(), 1u);
  EXPECT_NEAR(_amdDraws[0].md_mPlacement.m03, -2.5f, 1e-5f);
  EXPECT_NEAR(_amdDraws[0].md_mPlacement.m13, -4.0f, 1e-5f);
}

// s0 = trunc(ceil(√(W × H))); Wd = trunc(s0 × precision); Hd = trunc(box height × Wd / box width); both kept
// to 64 .. 4096.
TEST_F(DirectionalLightBakeTest, TheDepthBufferFollowsTheMapAndTheBox) {
  struct Case {
    const char *strName;
    INDEX pixW, pixH;
    FLOAT fPrecision;
    Box3f boxModel;
    FLOAT fPrecisionAfter;
    INDEX pixWd, pixHd;
  };
  const Case acases[] = {
      {"small map", 16, 16, 0.5f, {-1, -1, -5, 1, 1, -4}, 0.5f, 64, 64},
      // s0 = 256 at the highest precision 2: 512; the box is half as high as wide: trunc(2.002 × 512 / 4.002).
      {"precision raised", 256, 256, 5.0f, {-2, -1, -5, 2, 1, -4}, 2.0f, 512, 256},
      // s0 = ceil(√(300 × 100)) = 174; a box three times as high: trunc(6.002 × 174 / 2.002) = 521.
      {"tall box", 300, 100, 1.0f, {-1, -3, -5, 1, 3, -4}, 1.0f, 174, 521},
      {"precision lowered", 256, 256, 0.0f, {-1, -1, -5, 1, 1, -4}, 0.1f, 64, 64},
      // A model flat in y gives a buffer of the least height, never a division by zero.
      {"flat model", 256, 256, 1.0f, {-1, 0, -5, 1, 0, -4}, 1.0f, 256, 64},
  };
  for (const Case &c : acases) {
    SizeMap(c.pixW, c.pixH);
    db_tb.tb_fDepthPrecision = c.fPrecision;
    _boxModel = c.boxModel;
    Bake();
    EXPECT_EQ(db_tb.tb_fDepthPrecision, c.fPrecisionAfter) << c.strName;
    EXPECT_EQ(ren_pixDepthBufferWidth, c.pixWd) << c.strName;
    EXPECT_EQ(ren_pixDepthBufferHeight, c.pixHd) << c.strName;
    EXPECT_EQ(ren_ctDepthBufferViews, 1) << c.strName;
  }
}

TEST_F(DirectionalLightBakeTest, TheLightsRegistersAndTheRestoredState) {
  db_dl.ls_colDiffuse = 0x00FF8040;
  db_dl.ls_colAmbient = 0x7F3F3F3F;
  db_dl.ls_bDarkLight = TRUE;
  db_dl.ls_fDiffuseBias = 2.5f;
  db_dl.ls_fGINormalSkew = 0.75f;
  db_tb.tb_fAmbientBrightness = 1.0f;
  db_tbt.tbt_mModelPlacement = {1, 0, 0, 0.5f, 0, 1, 0, 0.25f, 0, 0, 1, -1};
  Bake();
  const Vector4f *av = ras_rsState.rs_avConstants;
  // The light's Z axis in the model's space, the way towards the light.
  EXPECT_EQ(av[11], (Vector4f{0, 0, 1, 2.5f}));
  EXPECT_EQ(Bits(av[12].x), 0x00FF8040u);
  // A grey of value 63 at brightness 1 + 1: value 126, alpha kept.
  EXPECT_EQ(Bits(av[12].y), 0x7F7E7E7Eu);
  EXPECT_EQ(Bits(av[12].z), 1u);
  EXPECT_EQ(av[12].w, 0.75f);
  // Without coefficients all 36 words of the set are 0, the enabling word included.
  for (INDEX k = 14; k <= 22; k++) EXPECT_EQ(av[k], (Vector4f{0, 0, 0, 0})) << k;
  EXPECT_EQ(av[23], (Vector4f{1, 0, 0, 0.5f}));
  EXPECT_EQ(av[24], (Vector4f{0, 1, 0, 0.25f}));
  EXPECT_EQ(av[25], (Vector4f{0, 0, 1, -1}));

  ASSERT_EQ(_amdDraws.size(), 1u);
  EXPECT_EQ(_amdDraws[0].md_pshForced, renInverseShader.Get());
  EXPECT_EQ(_amdDraws[0].md_idUVMap, idtFromString("LightMap"));
  EXPECT_EQ(_amdDraws[0].md_eCull, GFX_NONE);
  EXPECT_EQ(shaGetForcedShader(), nullptr);
  EXPECT_TRUE(renInverseShaderArgs->sp_idUVMap.value.IsEmpty());
  EXPECT_EQ(gfx_grsRenderState.grs_eCullFace, GFX_BACK);

  // The coefficients, brightened, with the set enabled in register 14's fourth word.
  db_dl.ls_pcgiSHC = memNew<CCubeGISHC>();
  for (INDEX k = 0; k < 9; k++) db_dl.ls_pcgiSHC->gi_avSHC[k] = {0.25f * FLOAT(k), 0.5f, -1.0f, 0.0f};
  Bake();
  EXPECT_EQ(av[14], (Vector4f{0, 1, -2, 1}));
  EXPECT_EQ(av[15], (Vector4f{0.5f, 1, -2, 0}));
  EXPECT_EQ(av[22], (Vector4f{4, 1, -2, 0}));
}

TEST_F(DirectionalLightBakeTest, AMirroredModelAxisTurnsTheDirectionRound) {
  struct Case {
    const char *strName;
    Vector3f vStretch;
    QuatVect qvLight;
    Vector3f vExpected;
  };
  // Light turned a quarter about X: its Z axis is the world's (0, 1, 0) (the model lies below it).
  Quaternion4f q;
  mthQuaternionFromAxisAngle(q, 1, 0, 0, -0.5f * std::numbers::pi_v<FLOAT>);
  const Case acases[] = {
      {"plain", {1, 1, 1}, QuatVect::Identity(), {0, 0, 1}},
      {"mirrored in z", {2, 1, -3}, QuatVect::Identity(), {0, 0, -1}},
      {"turned light", {1, 1, 1}, {q, {0, 10, 0}}, {0, 1, 0}},
      {"turned light, mirrored in y", {1, -1, 1}, {q, {0, 10, 0}}, {0, -1, 0}},
  };
  for (const Case &c : acases) {
    _vStretch = c.vStretch;
    db_dl.as_qvAbsPlacement = c.qvLight;
    _boxModel = {-1, -1, -1, 1, 1, 1};
    db_dl.ls_boxInfluence = {-20, -20, -30, 20, 20, 30};
    Bake();
    const Vector4f &v = ras_rsState.rs_avConstants[11];
    EXPECT_NEAR(v.x, c.vExpected.x, 1e-6f) << c.strName;
    EXPECT_NEAR(v.y, c.vExpected.y, 1e-6f) << c.strName;
    EXPECT_NEAR(v.z, c.vExpected.z, 1e-6f) << c.strName;
  }
}

TEST_F(DirectionalLightBakeTest, TheGICubeIsProjectedOnlyWhenItsStampChanged) {
  const PIX pixSide = 4;
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(pixSide, pixSide, TXF_RGBA8, TXF_CUBEMAP | TXF_MIPMAPS);
  const std::vector<COLOR> acol(pixSide * pixSide * 6, 0xFF336699);
  ptx->SetPixels(acol.data());
  db_dl.ls_ptxGICube = ptx.Get();
  db_dl.ls_fGIScale = 2.0f;
  const SQUAD sqStamp = ptx->GetModification();
  // No coefficients object yet: the light makes one rather than projecting into nothing.
  Bake();
  ASSERT_NE(db_dl.ls_pcgiSHC.Get(), nullptr);
  EXPECT_EQ(db_dl.ls_sqCubeChanges, sqStamp);
  // A uniform cube gives its colour, times the scale, in the first coefficient (about, on a coarse face).
  EXPECT_NEAR(db_dl.ls_pcgiSHC->gi_avSHC[0].x, 2.0f * 0x33 / 255.0f, 0.05f);
  EXPECT_NEAR(db_dl.ls_pcgiSHC->gi_avSHC[0].z, 2.0f * 0x99 / 255.0f, 0.05f);
  // Unchanged cube: the coefficients are left as they are.
  db_dl.ls_pcgiSHC->gi_avSHC[0] = {7, 7, 7, 0};
  Bake();
  EXPECT_EQ(db_dl.ls_pcgiSHC->gi_avSHC[0], (Vector4f{7, 7, 7, 0}));
  ptx->AddModification(1);
  Bake();
  EXPECT_NEAR(db_dl.ls_pcgiSHC->gi_avSHC[0].x, 2.0f * 0x33 / 255.0f, 0.05f);
  EXPECT_EQ(db_dl.ls_sqCubeChanges, sqStamp + 1);
  // A light left out of light maps refreshes nothing.
  db_dl.ls_bLightMap = FALSE;
  ptx->AddModification(1);
  Bake();
  EXPECT_EQ(db_dl.ls_sqCubeChanges, sqStamp + 1);
}

TEST_F(DirectionalLightBakeTest, BoxesAndNumbersThatGiveNoFrameBakeNothing) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    const char *strName;
    Box3f boxInfluence;
    Box3f boxModel;
    FLOAT fPrecision = 0.5f;
  };
  const Case acases[] = {
      {"default influence box", Box3f::Empty(), {-1, -1, -5, 1, 1, -4}},
      {"flat influence box", {-10, -10, -20, 10, -10, 0}, {-1, -1, -5, 1, 1, -4}},
      {"influence box NaN", {-10, fNaN, -20, 10, 10, 0}, {-1, -1, -5, 1, 1, -4}},
      {"model outside the box", {-10, -10, -20, 10, 10, 0}, {20, -1, -5, 22, 1, -4}},
      {"model behind the light", {-10, -10, -20, 10, 10, 10}, {-1, -1, 1, 1, 1, 2}},
      {"model box NaN", {-10, -10, -20, 10, 10, 0}, {-1, -1, fNaN, 1, 1, -4}},
      {"model box infinite", {-10, -10, -20, 10, 10, 0}, {-fInf, -1, -5, 1, 1, -4}},
      {"model box empty", {-10, -10, -20, 10, 10, 0}, Box3f::Empty()},
      {"precision NaN", {-10, -10, -20, 10, 10, 0}, {-1, -1, -5, 1, 1, -4}, fNaN},
  };
  for (const Case &c : acases) {
    db_dl.ls_boxInfluence = c.boxInfluence;
    _boxModel = c.boxModel;
    db_tb.tb_fDepthPrecision = c.fPrecision;
    Bake();
    EXPECT_TRUE(_amdDraws.empty()) << c.strName;
    EXPECT_EQ(ren_pfDepthBuffer, nullptr) << c.strName;
    EXPECT_EQ(db_aulTexels[0], 0u) << c.strName;
  }
  db_dl.ls_boxInfluence = {-10, -10, -20, 10, 10, 0};
  _boxModel = {-1, -1, -5, 1, 1, -4};
  db_tb.tb_fDepthPrecision = 0.5f;
  db_dl.ls_bLightMap = FALSE;
  Bake();
  EXPECT_TRUE(_amdDraws.empty());
}

// Texel (x, y) of the 16 × 16 map lies at world x = (x + 0.5) / 2 − 4 and z = (y + 0.5) / 2 − 4 on the floor.
TEST_F(DirectionalLightBakeTest, ABoxOnAFloorBakesItsShadowIntoTheFloorsLightMap) {
  _bDrawFloor = TRUE;
  _boxModel = {-4, -0.01f, -4, 4, 0.01f, 4};
  db_dl.as_qvRelPlacement = db_dl.as_qvAbsPlacement = DownFrom(10.0f);
  db_dl.ls_colDiffuse = 0x7F7F7F;
  db_dl.ls_colAmbient = 0x3F3F3F;
  // The box of half size 1 stands on the floor: its top at y 2 hides the light from x and z within ±1.
  CBoxCaster caster(1.0f, {0, 1, 0});
  caster.Initialize();
  Bake();
  SavePicture();
  EXPECT_EQ(caster.bc_ctDrawn, 1);
  auto Red = [&](INDEX x, INDEX y) { return INDEX((db_aulTexels[y * 16 + x] >> 16) & 0xFF); };
  for (ULONG ul : db_aulTexels) ASSERT_EQ(ul >> 24, 0xFFu);
  // Lit texels face the light head-on: the ambient 63 plus the diffuse 127 × 256 >> 8; the shadowed ones
  // keep the ambient alone.
  EXPECT_EQ(Red(1, 1), 63 + 127);
  EXPECT_EQ(Red(14, 8), 63 + 127);
  EXPECT_EQ(Red(8, 8), 63);
  EXPECT_EQ(Red(7, 7), 63);
  EXPECT_EQ(Red(6, 9), 63);
  // Just outside the box's edge (x = ±1.25) the light reaches again.
  EXPECT_EQ(Red(10, 8), 63 + 127);
  EXPECT_EQ(Red(5, 8), 63 + 127);
  // A light that casts no shadows lights the whole floor.
  db_aulTexels.assign(16 * 16, 0);
  db_dl.ls_bDontCastShadows = TRUE;
  Bake();
  EXPECT_EQ(Red(8, 8), 63 + 127);
}

TEST_F(DirectionalLightBakeTest, TheOcclusionMaskDimsTheAmbientLight) {
  _bDrawFloor = TRUE;
  _boxModel = {-4, -0.01f, -4, 4, 0.01f, 4};
  db_dl.as_qvRelPlacement = db_dl.as_qvAbsPlacement = DownFrom(10.0f);
  // A cached 8 × 8 mask (a 16 × 16 map at mask precision 0.5) that lets half of the ambient light through
  // on its left half and all of it on its right half.
  db_tb.tb_bAmbientOcclusion = TRUE;
  db_tb.tb_fMaskPrecision = 0.5f;
  db_tb.tb_pamcDirectionalAmbientMask = memNew<CAmbientMaskCache>();
  CAmbientMaskCache &amc = *db_tb.tb_pamcDirectionalAmbientMask;
  amc.amc_pixSizeX = 8;
  amc.amc_pixSizeY = 8;
  amc.amc_aubMask.New(64);
  for (INDEX i = 0; i < 64; i++) amc.amc_aubMask[i] = i % 8 < 4 ? 128 : 255;
  Bake();
  SavePicture();
  // The cached mask was current: the floor was drawn once, for the light.
  EXPECT_EQ(_amdDraws.size(), 1u);
  const Vector4f &vMask = ras_rsState.rs_avConstants[13];
  EXPECT_EQ(vMask.x, 0.5f);
  EXPECT_EQ(vMask.y, 0.5f);
  EXPECT_EQ(Bits(vMask.z), 8u);
  EXPECT_EQ(Bits(vMask.w), 8u);
  auto Red = [&](INDEX x, INDEX y) { return INDEX((db_aulTexels[y * 16 + x] >> 16) & 0xFF); };
  // Left: 63 × 128 >> 8 = 31 of the ambient, then the diffuse 127; right: 63 × 255 >> 8 = 62 of it.
  EXPECT_EQ(Red(1, 8), 31 + 127);
  EXPECT_EQ(Red(14, 8), 62 + 127);

  // With the occlusion off no mask is bound: the ambient light goes in undimmed.
  db_tb.tb_bAmbientOcclusion = FALSE;
  db_aulTexels.assign(16 * 16, 0);
  Bake();
  EXPECT_EQ(ras_rsState.rs_artTextures[1].rt_pcolTexels, rasGetWhiteTexel());
  EXPECT_EQ(Red(1, 8), 63 + 127);
}

// The light-map baker finds the light in the world's domain and bakes it into the floor's map with the
// shadow of the box standing on it, the occlusion mask made from the floor itself.
TEST_F(DirectionalLightBakeTest, TheLightMapBakerBakesTheBoxsShadowIntoTheFloor) {
  _bDrawFloor = TRUE;
  _boxModel = {-4, -0.01f, -4, 4, 0.01f, 4};
  db_dl.as_qvRelPlacement = db_dl.as_qvAbsPlacement = DownFrom(10.0f);
  db_dl.Initialize();
  CBoxCaster caster(1.0f, {0, 1, 0});
  caster.Initialize();
  CTextureBakerLightMap tb;
  tb.tb_bAntiAliasing = FALSE;
  tb.tb_fBlurStrength = 0.0f;
  tb.tb_bAmbientOcclusion = TRUE;
  tb.Bake(&db_tbt);
  SavePicture();
  auto Red = [&](INDEX x, INDEX y) { return INDEX((db_aulTexels[y * 16 + x] >> 16) & 0xFF); };
  ASSERT_NE(tb.tb_pamcDirectionalAmbientMask.Get(), nullptr);
  EXPECT_EQ(tb.tb_pamcDirectionalAmbientMask->amc_pixSizeX, 8);
  // Under the box only the (masked) ambient light remains; beside it the diffuse light comes on top.
  EXPECT_LE(Red(8, 8), 63);
  EXPECT_LE(Red(7, 7), 63);
  EXPECT_GE(Red(1, 1), 127);
  EXPECT_GE(Red(14, 8), 127);
  EXPECT_GE(Red(10, 8), 127);
}

} // namespace
