// The point light's light-map bake with the model renderer stood in for: which views, depths and buffer
// sizes a bake chooses, the registers it hands the span routine, what it restores, bad numbers that bake
// nothing, the texels of a ground quad lit round the light and shadowed by a box above it, and the whole map
// against the lighting worked out texel by texel.

#include "engine/render/LightSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "core/base/Projection.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/tests/TestPictures.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/render/tests/LightBakeTestSupport.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

namespace {

// What the model renderer was asked to draw, and the state it found.
std::vector<CModelDraw> _amdPointDraws;
Box3f _boxPointModel;
// The ground quad the stand-in draws: x and z from −4 to 4 at y 0, facing up, its UVs over the square.
BOOL _bDrawQuad = FALSE;
const CBakeQuad _gq = rtGroundQuad();

BOOL PointModelInfo(CModelInstance *, CRenderModelInfo &rmi) {
  rmi.rmi_boxBounds = _boxPointModel;
  return TRUE;
}

void PointRenderModel(CModelInstance *, const Matrix34f &mPlacement, FLOAT, BOOL) {
  _amdPointDraws.push_back(rtModelDrawNow(mPlacement));
  if (!_bDrawQuad) return;
  rtDrawBakeQuad(_gq, mPlacement);
}

// A shadow caster: notes the view of each depth pass; with a size, also draws its top face (a square of
// that half size) through the forced depth shader.
class CCaster : public CTestRenderable {
public:
  CCaster(FLOAT fHalf, const Vector3f &v, BOOL bDraw) : c_bDraw(bDraw) {
    tr_box = {-fHalf, -fHalf, -fHalf, fHalf, fHalf, fHalf};
    as_qvRelPlacement = as_qvAbsPlacement = {Quaternion4f::Identity(), v};
    rtBoxTopFace(fHalf, c_av);
  }
  void RenderShadowCaster() override {
    c_amViews.push_back(renPassViewMatrix);
    if (!c_bDraw) return;
    Matrix34f m;
    mthMatrixFromPlacement(m, as_qvAbsPlacement);
    rtDrawCasterSquare(c_av, m);
  }
  BOOL c_bDraw;
  Vector3f c_av[4];
  std::vector<Matrix34f> c_amViews;
};

class PointLightBakeTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    pb_pwo = memNew<CWorld>();
    wldSetCurrentWorld(pb_pwo);
    renStartDepthRendering();
    renStartInverseRendering();
    pb_rcoSaved = renGetCallOuts();
    renGetCallOuts().rco_pfGetModelInfo = &PointModelInfo;
    renGetCallOuts().rco_pfRenderModel = &PointRenderModel;
    _amdPointDraws.clear();
    _bDrawQuad = FALSE;
    _boxPointModel = {-1, -1, -5, 1, 1, -4};
    pb_aulTexels.assign(16 * 16, 0);
    pb_tbt.tbt_pixWidth = 16;
    pb_tbt.tbt_pixHeight = 16;
    pb_tbt.tbt_pulTexels = pb_aulTexels.data();
    pb_tbt.tbt_pmiModel = reinterpret_cast<CModelInstance *>(&pb_aulTexels); // never read but by the stand-in
    pb_tbt.tbt_idUVMap = idtFromString("LightMap");
  }
  void TearDown() override {
    renGetCallOuts() = pb_rcoSaved;
    rtResetBakeState();
    wldSetCurrentWorld(nullptr);
    pb_pwo = nullptr;
    CRenderRecorderFixture::TearDown();
  }
  // A spot light at the origin shining down −Z.
  static void MakeSpot(CPointLightSource &pl, FLOAT fCone, FLOAT fSoft) {
    pl.ls_fConeAngle = fCone;
    pl.ls_fSoftAngle = fSoft;
  }

  // Saves the 16 × 16 light map, named after the test and a suffix, for a look.
  void SavePicture(const char *strSuffix) const {
    gfxtSaveTestPicture(gfxtCurrentTestName(strSuffix), pb_aulTexels.data(), 16, 16);
  }

  Ptr<CWorld> pb_pwo;
  CRenderCallOuts pb_rcoSaved;
  std::vector<ULONG> pb_aulTexels;
  CTextureBakeTarget pb_tbt;
  CTextureBakerLightMap pb_tb;
};

TEST_F(PointLightBakeTest, AModelBehindTheLightBakesNothing) {
  CPointLightSource pl;
  MakeSpot(pl, 1.0f, 1.5f);
  _boxPointModel = {-1, -1, 4, 1, 1, 5};
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  EXPECT_TRUE(_amdPointDraws.empty());
  EXPECT_EQ(ren_pfDepthBuffer, nullptr);
  EXPECT_EQ(pb_aulTexels[0], 0u);
}

TEST_F(PointLightBakeTest, ASurroundingModelBakesSixViewsToTheFallOff) {
  CPointLightSource pl;
  _boxPointModel = {-2, -2, -2, 2, 2, 2};
  CCaster caster(3.0f, {0, 0, 0}, FALSE);
  caster.Initialize();
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  EXPECT_EQ(ren_ctDepthBufferViews, 6);
  // far = fall-off 10; near = max(min(5, 0.01), log10(10) − 1) = 0.01.
  EXPECT_NEAR(mthGetFarDistance(renPassProjectionMatrix), 10.0f, 1e-2f);
  EXPECT_NEAR(mthGetNearDistance(renPassProjectionMatrix), 0.01f, 1e-4f);
  // A 16 × 16 map: s0 = 16, × precision 0.5 = 8, raised to 32.
  EXPECT_EQ(ren_pixDepthBufferWidth, 32);
  EXPECT_EQ(ren_pixDepthBufferHeight, 32);
  // The light is unturned at the model's centre, so each view is the table's rotation alone.
  const Matrix34f amExpected[6] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},  {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0},
                                   {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0}, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0},
                                   {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0}};
  ASSERT_EQ(caster.c_amViews.size(), 6u);
  for (INDEX k = 0; k < 6; k++) EXPECT_EQ(caster.c_amViews[k], amExpected[k]) << k;
  EXPECT_EQ(renPassViewMatrix, Matrix34f::Identity());
  ASSERT_EQ(_amdPointDraws.size(), 1u);
}

TEST_F(PointLightBakeTest, ASpotLightsSoftAngleIsCappedBelowAHalfTurn) {
  // e = tan(½ min(soft, 3.1101768)) × near, frustum (−e, e, e, −e): m00 = 2 near / 2e = 1 / tan(½ min(...)).
  // A quarter turn gives 1; a half turn and a full turn are both capped at 3.1101768, tan(1.5550884) = 63.66,
  // a frustum just under a half turn wide (never a mirrored one).
  struct Case {
    FLOAT fSoft;
    FLOAT fM00;
  };
  const FLOAT fPi = std::numbers::pi_v<FLOAT>;
  for (const Case &c : {Case{0.5f * fPi, 1.0f}, Case{fPi, 0.015708f}, Case{2 * fPi, 0.015708f}}) {
    SCOPED_TRACE(c.fSoft);
    CPointLightSource pl;
    MakeSpot(pl, 1.0f, c.fSoft);
    pl.BakeLightMap(&pb_tbt, &pb_tb);
    EXPECT_NEAR(renPassProjectionMatrix.m00, c.fM00, 1e-4f);
  }
  CPointLightSource pl;
  MakeSpot(pl, 1.0f, 2 * fPi);
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  EXPECT_NEAR(mthGetFarDistance(renPassProjectionMatrix), 5.0f, 1e-2f);
  EXPECT_NEAR(mthGetNearDistance(renPassProjectionMatrix), 0.01f, 1e-4f);
  EXPECT_EQ(ren_ctDepthBufferViews, 1);
}

TEST_F(PointLightBakeTest, PrecisionIsClampedAndStoredBack) {
  CPointLightSource pl;
  MakeSpot(pl, 1.0f, 1.5f);
  pb_tb.tb_fDepthPrecision = 5.0f;
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  EXPECT_EQ(pb_tb.tb_fDepthPrecision, 2.0f);
  // s0 16 × 2 × a ratio of at most 1: at most 32, and never below 32.
  EXPECT_EQ(ren_pixDepthBufferWidth, 32);
  pb_tb.tb_fDepthPrecision = 0.0f;
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  EXPECT_EQ(pb_tb.tb_fDepthPrecision, 0.1f);
}

TEST_F(PointLightBakeTest, TheLightsRegistersAndTheRestoredState) {
  CPointLightSource pl;
  pl.ls_colDiffuse = 0x00FF8040;
  pl.ls_colAmbient = 0x00102030;
  pl.ls_bDarkLight = TRUE;
  pl.ls_fHotSpot = 2.0f;
  pl.ls_fFallOff = 6.0f;
  MakeSpot(pl, std::numbers::pi_v<FLOAT>, 1.5f * std::numbers::pi_v<FLOAT>);
  pb_tbt.tbt_mModelPlacement = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1};
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  const Vector4f *av = ras_rsState.rs_avConstants;
  ULONG aul[3];
  std::memcpy(aul, &av[11], sizeof(aul));
  EXPECT_EQ(aul[0], 0x00FF8040u);
  EXPECT_EQ(aul[1], 0x00102030u);
  EXPECT_EQ(aul[2], 1u);
  EXPECT_EQ(av[11].w, 0.0f);
  EXPECT_FLOAT_EQ(av[12].x, 2.0f);
  EXPECT_FLOAT_EQ(av[12].y, 6.0f);
  EXPECT_FLOAT_EQ(av[12].z, 0.25f);
  EXPECT_FLOAT_EQ(av[12].w, 4.0f);
  // cos(π/2) = 0 and cos(3π/4) = −√½.
  EXPECT_NEAR(av[13].x, 0.0f, 1e-6f);
  EXPECT_NEAR(av[13].y, -0.70710678f, 1e-6f);
  EXPECT_NEAR(av[13].z, -1.41421356f, 1e-4f);
  EXPECT_FLOAT_EQ(av[13].w, 36.0f);

  // The model was drawn in light space through the inverse shader, on its UV map, without culling.
  ASSERT_EQ(_amdPointDraws.size(), 1u);
  EXPECT_EQ(_amdPointDraws[0].md_mPlacement, pb_tbt.tbt_mModelPlacement);
  EXPECT_EQ(_amdPointDraws[0].md_pshForced, renInverseShader.Get());
  EXPECT_EQ(_amdPointDraws[0].md_idUVMap, idtFromString("LightMap"));
  EXPECT_EQ(_amdPointDraws[0].md_eCull, GFX_NONE);
  EXPECT_EQ(shaGetForcedShader(), nullptr);
  EXPECT_TRUE(renInverseShaderArgs->sp_idUVMap.value.IsEmpty());
  EXPECT_EQ(gfx_grsRenderState.grs_eCullFace, GFX_BACK);
}

TEST_F(PointLightBakeTest, LightsThatCastNoShadowsSkipTheDepthPass) {
  CPointLightSource pl;
  MakeSpot(pl, 1.0f, 1.5f);
  CCaster caster(3.0f, {0, 0, -4}, FALSE);
  caster.Initialize();
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  EXPECT_EQ(caster.c_amViews.size(), 1u);
  pl.ls_bDontCastShadows = TRUE;
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  EXPECT_EQ(caster.c_amViews.size(), 1u);
  EXPECT_EQ(_amdPointDraws.size(), 2u);
}

TEST_F(PointLightBakeTest, BadNumbersBakeNothing) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    const char *strName;
    FLOAT fFallOff;
    FLOAT fPrecision;
    Box3f box;
    BOOL bLightMap;
    FLOAT fSoftAngle = 1.5f;
  };
  const Case acases[] = {
      {"fall-off NaN", fNaN, 0.5f, {-1, -1, -5, 1, 1, -4}, TRUE},
      {"fall-off negative", -3.0f, 0.5f, {-1, -1, -5, 1, 1, -4}, TRUE},
      {"fall-off infinite", fInf, 0.5f, {-1, -1, -5, 1, 1, -4}, TRUE},
      {"precision NaN", 10.0f, fNaN, {-1, -1, -5, 1, 1, -4}, TRUE},
      {"box NaN", 10.0f, 0.5f, {-1, fNaN, -5, 1, 1, -4}, TRUE},
      {"box huge", 10.0f, 0.5f, {-1, -1, -fInf, 1, 1, -4}, TRUE},
      {"not in light maps", 10.0f, 0.5f, {-1, -1, -5, 1, 1, -4}, FALSE},
      {"soft angle NaN", 10.0f, 0.5f, {-1, -1, -5, 1, 1, -4}, TRUE, fNaN},
  };
  for (const Case &c : acases) {
    CPointLightSource pl;
    MakeSpot(pl, 1.0f, c.fSoftAngle);
    pl.ls_fFallOff = c.fFallOff;
    pl.ls_bLightMap = c.bLightMap;
    pb_tb.tb_fDepthPrecision = c.fPrecision;
    _boxPointModel = c.box;
    pl.BakeLightMap(&pb_tbt, &pb_tb);
    EXPECT_TRUE(_amdPointDraws.empty()) << c.strName;
    EXPECT_EQ(ren_pfDepthBuffer, nullptr) << c.strName;
  }
}

// Texel (x, y) of the 16 × 16 map lies at world (x + 0.5) / 2 − 4 along X and (y + 0.5) / 2 − 4 along Z.
TEST_F(PointLightBakeTest, APointLightOverAQuadBakesItsRoundFallOffAndABoxCastsAShadow) {
  _bDrawQuad = TRUE;
  _boxPointModel = {-4, -0.01f, -4, 4, 0.01f, 4};
  CPointLightSource pl;
  pl.ls_colDiffuse = 0x00FFFFFF;
  pl.ls_fFallOff = 5.0f;
  pl.as_qvRelPlacement = pl.as_qvAbsPlacement = {Quaternion4f::Identity(), {0, 3, 0}};
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  SavePicture("");
  auto Red = [&](INDEX x, INDEX y) { return INDEX((pb_aulTexels[y * 16 + x] >> 16) & 0xFF); };
  for (ULONG ul : pb_aulTexels) ASSERT_EQ(ul >> 24, 0xFFu);
  // Under the light (distance 3 of 5) it is lit; a corner (distance √(3.75² × 2 + 9) ≈ 6.1) is beyond the
  // fall-off; at the same distance the light is as strong every way round.
  EXPECT_GT(Red(8, 8), 0);
  EXPECT_EQ(Red(0, 0), 0);
  EXPECT_EQ(Red(15, 15), 0);
  EXPECT_GT(Red(8, 8), Red(12, 8));
  EXPECT_EQ(Red(12, 8), Red(8, 12));
  EXPECT_EQ(Red(12, 8), Red(3, 8));
  const INDEX iLitCentre = Red(8, 8), iLitSide = Red(12, 8);

  // A small square 1.5 above the quad hides the light from the texels under it only.
  CCaster caster(0.25f, {0, 1.5f, 0}, TRUE);
  caster.Initialize();
  pb_aulTexels.assign(16 * 16, 0);
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  SavePicture(".Shadowed");
  EXPECT_LT(Red(8, 8), iLitCentre);
  EXPECT_EQ(Red(12, 8), iLitSide);
}

TEST_F(PointLightBakeTest, ALightThatSeesTheWholeQuadInOneViewShadowsItThere) {
  // From 10 above, the quad's light-space box spans ±4 at depth 10: it fits one view (k = 1/10).
  _bDrawQuad = TRUE;
  _boxPointModel = {-4, -0.01f, -4, 4, 0.01f, 4};
  CPointLightSource pl;
  pl.ls_colDiffuse = 0x00FFFFFF;
  pl.ls_fFallOff = 14.0f;
  pl.as_qvRelPlacement = pl.as_qvAbsPlacement = {Quaternion4f::Identity(), {0, 10, 0}};
  CCaster caster(0.25f, {0, 5.0f, 0}, TRUE);
  caster.Initialize();
  pl.BakeLightMap(&pb_tbt, &pb_tb);
  SavePicture("");
  EXPECT_EQ(ren_ctDepthBufferViews, 1);
  ASSERT_EQ(caster.c_amViews.size(), 1u);
  auto Red = [&](INDEX x, INDEX y) { return INDEX((pb_aulTexels[y * 16 + x] >> 16) & 0xFF); };
  // The square's shadow reaches about 0.5 from the centre on the quad: texel 8 lies in it, texel 12 (2
  // away) and 3 do not.
  EXPECT_EQ(Red(8, 8), 0);
  EXPECT_GT(Red(12, 8), 0);
  EXPECT_GT(Red(3, 8), 0);
  EXPECT_EQ(Red(12, 8), Red(8, 12));
}

// The baked light map against the lighting worked out texel by texel in the plainest way: the ground quad's
// texel centres and normal put into the light's view, the fall-off, cone and cosine, and the four-texel
// shadow lookup in the depth image the bake left behind. A spot light, an omnidirectional light that sees
// the quad in one view and one that needs six, each with an ambient colour and a small square casting a
// shadow. Rounding may differ by one where the bake interpolates what is worked out here exactly.
TEST_F(PointLightBakeTest, TheBakedMapMatchesALightingWorkedOutTexelByTexel) {
  struct Case {
    const char *strName;
    Vector3f vLight;
    FLOAT fCone, fSoft; // 2π for an omnidirectional light
    FLOAT fHotSpot, fFallOff;
    Vector3f vCaster;
    INDEX ctViews;
  };
  constexpr FLOAT TURN = 6.2831855f;
  const Case cases[] = {
      {"spot from the side", {0, 2, 6}, 1.0f, 1.6f, 1.0f, 12.0f, {0, 0.6f, 3}, 1},
      {"omnidirectional, one view", {0, 10, 0}, TURN, TURN, 2.0f, 14.0f, {0, 5, 0}, 1},
      {"omnidirectional, six views", {0, 3, 0}, TURN, TURN, 1.0f, 5.0f, {0, 1.5f, 0}, 6},
  };
  const COLOR colStart = 0x00203040, colLight = 0x00C0A080, colAmbient = 0x00081018;
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    _bDrawQuad = TRUE;
    _boxPointModel = {-4, -0.01f, -4, 4, 0.01f, 4};
    CPointLightSource pl;
    pl.ls_colDiffuse = colLight;
    pl.ls_colAmbient = colAmbient;
    pl.ls_fHotSpot = c.fHotSpot;
    pl.ls_fFallOff = c.fFallOff;
    pl.ls_fConeAngle = c.fCone;
    pl.ls_fSoftAngle = c.fSoft;
    pl.as_qvRelPlacement = pl.as_qvAbsPlacement = {Quaternion4f::Identity(), c.vLight};
    CCaster caster(0.5f, c.vCaster, TRUE);
    caster.Initialize();
    pb_aulTexels.assign(16 * 16, colStart);
    pl.BakeLightMap(&pb_tbt, &pb_tb);
    ASSERT_EQ(ren_ctDepthBufferViews, c.ctViews) << c.strName;

    const Matrix34f mView = renPassViewMatrix;
    const Matrix44f &mP = renPassProjectionMatrix;
    const INDEX pixSide = ren_pixDepthBufferWidth;
    const BOOL bOmni = c.fCone >= TURN;
    const FLOAT fH = c.fHotSpot, fF = c.fFallOff;
    const FLOAT fCosCone = std::cos(0.5f * c.fCone), fCosSoft = std::cos(0.5f * c.fSoft);
    // The depth image's visibility of a point in the light's view, on one of its faces.
    auto Visibility = [&](const Vector3f &p, INDEX iFace) {
      const FLOAT cx = mP.m00 * p.x + mP.m01 * p.y + mP.m02 * p.z + mP.m03;
      const FLOAT cy = mP.m10 * p.x + mP.m11 * p.y + mP.m12 * p.z + mP.m13;
      const FLOAT cz = mP.m20 * p.x + mP.m21 * p.y + mP.m22 * p.z + mP.m23;
      const FLOAT cw = mP.m30 * p.x + mP.m31 * p.y + mP.m32 * p.z + mP.m33;
      const FLOAT u = std::clamp(cx / cw * 0.5f + 0.5f, 0.0f, 1.0f);
      const FLOAT v = std::clamp(1.0f - (cy / cw * 0.5f + 0.5f), 0.0f, 1.0f);
      const FLOAT d = std::clamp(cz / cw * 0.5f + 0.5f, 0.0f, 1.0f);
      const FLOAT fx = u * FLOAT(pixSide), fy = v * FLOAT(pixSide);
      const INDEX i0 = std::min(INDEX(fx), pixSide - 1), j0 = std::min(INDEX(fy), pixSide - 1);
      const INDEX i1 = std::min(i0 + 1, pixSide - 1), j1 = std::min(j0 + 1, pixSide - 1);
      const FLOAT a = fx - FLOAT(i0), b = fy - FLOAT(j0);
      const FLOAT *pf = ren_pfDepthBuffer + iFace * pixSide * pixSide;
      return (d <= pf[j0 * pixSide + i0] ? (1 - a) * (1 - b) : 0.0f) + (d <= pf[j0 * pixSide + i1] ? a * (1 - b) : 0.0f) +
             (d <= pf[j1 * pixSide + i0] ? (1 - a) * b : 0.0f) + (d <= pf[j1 * pixSide + i1] ? a * b : 0.0f);
    };
    auto Add = [](COLOR col, COLOR colAdd, INDEX n) {
      COLOR colResult = 0xFF000000u;
      for (INDEX iShift = 0; iShift < 24; iShift += 8) {
        const INDEX iSum = INDEX((col >> iShift) & 0xFF) + ((INDEX((colAdd >> iShift) & 0xFF) * (n + 1)) >> 8);
        colResult |= COLOR(std::min(iSum, INDEX(255))) << iShift;
      }
      return colResult;
    };
    INDEX ctLit = 0, ctShadowed = 0;
    for (INDEX y = 0; y < 16; y++) {
      for (INDEX x = 0; x < 16; x++) {
        const Vector3f vWorld{(FLOAT(x) + 0.5f) / 2.0f - 4.0f, 0.0f, (FLOAT(y) + 0.5f) / 2.0f - 4.0f};
        const Vector3f l = mView * vWorld;
        const Vector3f vNormal{mView.m01, mView.m11, mView.m21}; // the view's turn of (0, 1, 0)
        COLOR colExpected = colStart | 0xFF000000u;
        const FLOAT fD = std::sqrt(mthDot(l, l));
        FLOAT fA = fD > fH ? 1.0f - (fD - fH) / (fF - fH) : 1.0f;
        const FLOAT fCosA = -l.z / fD;
        const BOOL bReached = fD * fD >= 0.001f && fD < fF && (bOmni || fCosA >= fCosSoft);
        if (bReached) {
          if (!bOmni && fCosA < fCosCone) fA *= 1.0f - (fCosA - fCosCone) / (fCosSoft - fCosCone);
          colExpected = Add(colExpected, colAmbient, INDEX(std::nearbyint(fA * 255.0f)));
          const FLOAT fK = mthDot(l * (-1.0f / fD), vNormal * (1.0f / std::sqrt(mthDot(vNormal, vNormal)))) * fA;
          if (fK >= 0.001f) {
            Vector3f p = l;
            INDEX iFace = 0;
            if (c.ctViews == 6) {
              const FLOAT ax = std::fabs(l.x), ay = std::fabs(l.y), az = std::fabs(l.z);
              if (az >= ay && az >= ax) {
                iFace = l.z < 0 ? 0 : 1;
                p = iFace == 0 ? l : Vector3f{-l.x, l.y, -l.z};
              } else if (ay >= ax) {
                iFace = l.y < 0 ? 5 : 4;
                p = iFace == 4 ? Vector3f{l.x, l.z, -l.y} : Vector3f{l.x, -l.z, l.y};
              } else {
                iFace = l.x < 0 ? 3 : 2;
                p = iFace == 2 ? Vector3f{l.z, l.y, -l.x} : Vector3f{-l.z, l.y, l.x};
              }
            }
            const FLOAT fVisibility = Visibility(p, iFace);
            if (fVisibility < 0.999f) ctShadowed++;
            if (fVisibility >= 0.001f) {
              colExpected = Add(colExpected, colLight, INDEX(std::nearbyint(fVisibility * fK * 255.0f)));
              ctLit++;
            }
          }
        }
        const COLOR colBaked = pb_aulTexels[size_t(y * 16 + x)];
        EXPECT_EQ(colBaked >> 24, 0xFFu) << c.strName << " at " << x << ", " << y;
        for (INDEX iShift = 0; iShift < 24; iShift += 8) {
          const INDEX iBaked = INDEX((colBaked >> iShift) & 0xFF), iExpected = INDEX((colExpected >> iShift) & 0xFF);
          EXPECT_LE(std::abs(iBaked - iExpected), 1)
              << c.strName << " at " << x << ", " << y << ", bits " << iShift << ": baked " << std::hex << colBaked
              << ", worked out " << colExpected;
        }
      }
    }
    // Each scene has texels in the light and texels in the square's shadow.
    EXPECT_GT(ctLit, 0) << c.strName;
    EXPECT_GT(ctShadowed, 0) << c.strName;
  }
}

} // namespace
