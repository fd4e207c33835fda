// The directional light at run time and its shadow buffer: the defaults, the shadow factor sampled from the
// buffer at an object's reference point (lit, shadowed, equal depths, edges, points outside or behind), the
// colours it hands the object lighting, the size limits and platform finalisation of a buffer, the file round
// trip that limits a loaded buffer, and the baker that renders a buffer from the world's shadow casters.

#include "engine/gfx/tests/TestPictures.h"
#include "engine/render/DirectionalLight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

#include "core/base/Rotation.h"
#include "core/io/tests/StreamBytes.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureBaker.h"
#include "engine/render/tests/LightBakeTestSupport.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

namespace {

// The old value of the size limit, put back when the test ends.
struct CMaxSizeRestore {
  INDEX msr_iSaved = bkr_iMaxOcclusionMapSize;
  ~CMaxSizeRestore() { bkr_iMaxOcclusionMapSize = msr_iSaved; }
};

// A buffer whose projection is the identity (clip space is world space, w = 1), all words set to one value.
void FillBuffer(CShadowBuffer &sb, INDEX pixW, INDEX pixH, UWORD uw) {
  sb.Clear();
  sb.sb_pixWidth = pixW;
  sb.sb_pixHeight = pixH;
  sb.sb_mLightProjection = Matrix44f::Identity();
  sb.sb_auwContent.New(pixW * pixH);
  for (INDEX i = 0; i < pixW * pixH; i++) sb.sb_auwContent.sa_pElements[i] = uw;
}

void SetWord(CShadowBuffer &sb, INDEX c, INDEX r, UWORD uw) { sb.sb_auwContent[r * sb.sb_pixWidth + c] = uw; }

class DirectionalLightTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    renSetLitObject(Matrix34f::Identity(), Box3f{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f});
    renResetObjectLights();
  }
  void TearDown() override {
    renResetObjectLights();
    CRenderRecorderFixture::TearDown();
  }
};

TEST_F(DirectionalLightTest, ANewLightHasItsDefaults) {
  CDirectionalLightSource dl;
  EXPECT_EQ(dl.ls_colDiffuse, 0x7F7F7Fu);
  EXPECT_EQ(dl.ls_colAmbient, 0x3F3F3Fu);
  EXPECT_TRUE(dl.ls_boxInfluence.IsEmpty());
  EXPECT_FLOAT_EQ(dl.ls_boxInfluence.x0, 3e38f);
  EXPECT_FLOAT_EQ(dl.ls_boxInfluence.z1, -3e38f);
  EXPECT_EQ(dl.ls_fDiffuseBias, 1.0f);
  EXPECT_EQ(dl.ls_fGIScale, 1.0f);
  EXPECT_EQ(dl.ls_fGINormalSkew, 1.0f);
  EXPECT_EQ(dl.ls_sqCubeChanges, -1);
  EXPECT_EQ(dl.ls_ptxGICube.Get(), nullptr);
  EXPECT_EQ(dl.ls_psbDepth.Get(), nullptr);
  EXPECT_EQ(dl.ls_pcgiSHC.Get(), nullptr);
  // The other light defaults hold.
  EXPECT_EQ(dl.ls_fDynamic, 1.0f);
  EXPECT_TRUE(dl.ls_bLightMap);
  Box3f box;
  dl.ls_boxInfluence = {-1, -2, -3, 4, 5, 6};
  EXPECT_EQ(dl.GetBoundingBox(box), dl.ls_boxInfluence);

  CShadowBuffer sb;
  EXPECT_EQ(sb.sb_pixWidth, 0);
  EXPECT_EQ(sb.sb_pixHeight, 0);
  EXPECT_EQ(sb.sb_mLightProjection, Matrix44f{});
  EXPECT_EQ(sb.sb_auwContent.Count(), 0);
  EXPECT_FALSE(sb.HasContent());
  CCubeGISHC gi;
  for (const Vector4f &v : gi.gi_avSHC) EXPECT_EQ(v, (Vector4f{0, 0, 0, 0}));
}

// With the identity projection a point (x, y, z) lands at u = (x / 2 + 0.5) × W, v = (0.5 − y / 2) × H and
// depth word trunc((z / 2 + 0.5) × 65535); texels are lit where their word is greater.
TEST_F(DirectionalLightTest, TheShadowFactorComesFromFourTexelsAroundThePoint) {
  struct Case {
    const char *strName;
    UWORD uwFill;
    INDEX iLitC = -1, iLitR = -1; // one texel set to 65535, when given
    Vector3f v;
    FLOAT fExpected;
  };
  const Case acases[] = {
      {"all far: lit", 65535, -1, -1, {0, 0, 0}, 1.0f},
      {"all near: shadowed", 0, -1, -1, {0, 0, 0}, 0.1f},
      // z = 0 gives trunc(32767.5) = 32767: an equal stored word shadows.
      {"equal depth shadows", 32767, -1, -1, {0, 0, 0}, 0.1f},
      {"one more lights", 32768, -1, -1, {0, 0, 0}, 1.0f},
      // u = 1.25, v = 0.5: x0 = 1, y0 = 0, fx = 0.25, fy = 0.5; texel (1, 0) weighs 0.75 × 0.5.
      {"upper left of four", 0, 1, 0, {-0.375f, 0.75f, 0}, 0.375f * 0.9f + 0.1f},
      // texel (2, 1) weighs 0.25 × 0.5.
      {"lower right of four", 0, 2, 1, {-0.375f, 0.75f, 0}, 0.125f * 0.9f + 0.1f},
      // The last column and row: u = 4, v = 4 give x0 = x1 = 3 and y0 = y1 = 3 with the whole weight there.
      {"corner takes itself", 0, 3, 3, {1.0f, -1.0f, 0}, 1.0f},
      {"outside to the right", 0, -1, -1, {1.5f, 0, 0}, 1.0f},
      {"outside in depth", 0, -1, -1, {0, 0, -1.01f}, 1.0f},
  };
  for (const Case &c : acases) {
    CShadowBuffer sb;
    FillBuffer(sb, 4, 4, c.uwFill);
    if (c.iLitC >= 0) SetWord(sb, c.iLitC, c.iLitR, 65535);
    EXPECT_NEAR(CDirectionalLightSource::ShadowFactor(sb, c.v), c.fExpected, 1e-6f) << c.strName;
  }
}

TEST_F(DirectionalLightTest, ABufferThatCannotBeReadShadowsNothing) {
  CShadowBuffer sb;
  FillBuffer(sb, 4, 4, 0);
  // A projection whose w is negative at the point: a point behind the eye plane lies outside the buffer.
  sb.sb_mLightProjection.m33 = -1.0f;
  EXPECT_EQ(CDirectionalLightSource::ShadowFactor(sb, {0, 0, 0}), 1.0f);
  sb.sb_mLightProjection.m33 = 0.0f;
  EXPECT_EQ(CDirectionalLightSource::ShadowFactor(sb, {0, 0, 0}), 1.0f);
  // Content that is not width × height words, as a damaged file may give it.
  FillBuffer(sb, 4, 4, 0);
  sb.sb_pixHeight = 5;
  EXPECT_FALSE(sb.HasContent());
  EXPECT_EQ(CDirectionalLightSource::ShadowFactor(sb, {0, 0, 0}), 1.0f);
  FillBuffer(sb, 4, 4, 0);
  sb.sb_auwContent.Clear();
  EXPECT_EQ(CDirectionalLightSource::ShadowFactor(sb, {0, 0, 0}), 1.0f);
  FillBuffer(sb, 4, 4, 0);
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  EXPECT_EQ(CDirectionalLightSource::ShadowFactor(sb, {fNaN, 0, 0}), 1.0f);
}

// Colour scaling keeps trunc(factor × 256): 0.1 → 25, 0.9 → 230, 0.05 → 12, 0.4 → 102.
TEST_F(DirectionalLightTest, AShadowedObjectGetsATenthOfTheDiffuseLight) {
  struct Case {
    const char *strName;
    FLOAT fDynamic;
    UWORD uwFill;
    COLOR colDiffuse, colAmbient;
  };
  const Case acases[] = {
      {"lit", 1.0f, 65535, 0x7F7F7F, 0x3F3F3F},
      // fd = 0.1: 127 × 25 >> 8 = 12; fa = 1 + 0.1 − 0.2 = 0.9: 63 × 230 >> 8 = 56.
      {"shadowed", 1.0f, 0, 0x0C0C0C, 0x383838},
      // fd = 0.05: 127 × 12 >> 8 = 5; fa = 0.5 + 0.1 − 0.2 = 0.4: 63 × 102 >> 8 = 25.
      {"shadowed, half dynamic", 0.5f, 0, 0x050505, 0x191919},
      // fa = 0.05 + 0.1 − 0.2 < 0 becomes 0.
      {"shadowed, faint", 0.05f, 0, 0x000000, 0x000000},
  };
  for (const Case &c : acases) {
    CDirectionalLightSource dl;
    dl.ls_boxInfluence = {-10, -10, -10, 10, 10, 10};
    dl.ls_fDynamic = c.fDynamic;
    dl.ls_psbDepth = memNew<CShadowBuffer>();
    FillBuffer(*dl.ls_psbDepth, 4, 4, c.uwFill);
    renResetObjectLights();
    dl.ApplyLighting();
    ASSERT_EQ(renCountObjectLights(), 1) << c.strName;
    Vector3f vDir;
    BOOL bDark;
    EXPECT_EQ(renGetObjectLight(0, vDir, bDark) & 0xFFFFFF, c.colDiffuse) << c.strName;
    EXPECT_EQ(renGetObjectAmbient() & 0xFFFFFF, c.colAmbient) << c.strName;
  }
}

TEST_F(DirectionalLightTest, TheLightShinesAlongItsNegativeZAxisWithinItsBox) {
  CDirectionalLightSource dl;
  dl.ls_boxInfluence = {-10, -10, -10, 10, 10, 10};
  // A quarter turn about X takes −Z to −Y: the light shines down, and the object sees it from above.
  Quaternion4f q;
  mthQuaternionFromAxisAngle(q, 1, 0, 0, -0.5f * std::numbers::pi_v<FLOAT>);
  ASSERT_NEAR(mthRotateVector(q, {0, 0, -1}).y, -1.0f, 1e-6f);
  dl.as_qvAbsPlacement = {q, {0, 0, 0}};
  dl.ApplyLighting();
  ASSERT_EQ(renCountObjectLights(), 1);
  Vector3f vDir;
  BOOL bDark;
  renGetObjectLight(0, vDir, bDark);
  // The object lighting normalises with its fast inverse square root.
  EXPECT_NEAR(vDir.x, 0.0f, 5e-3f);
  EXPECT_NEAR(vDir.y, 1.0f, 5e-3f);
  EXPECT_NEAR(vDir.z, 0.0f, 5e-3f);
  // Far outside the influence box (and its fade distance) the light does not reach.
  renResetObjectLights();
  dl.as_qvAbsPlacement.v = {0, 0, 1000};
  dl.ApplyLighting();
  EXPECT_EQ(renCountObjectLights(), 0);
}

TEST_F(DirectionalLightTest, TheGICoefficientsJoinTheObjectsAmbientSet) {
  static CDirectionalLightSource *s_pdl = nullptr;
  CDirectionalLightSource dl;
  dl.ls_boxInfluence = {-10, -10, -10, 10, 10, 10};
  dl.ls_colDiffuse = 0;
  dl.ls_colAmbient = 0;
  dl.ls_pcgiSHC = memNew<CCubeGISHC>();
  dl.ls_pcgiSHC->gi_avSHC[0] = {0.5f, 0.25f, 0.125f, 0};
  dl.ls_pcgiSHC->gi_avSHC[3] = {0.1f, 0.2f, 0.3f, 0};
  s_pdl = &dl;
  const FObjectLightsHook pfOld = renSetObjectLightsHook([] { s_pdl->ApplyLighting(); });
  renComputeObjectLighting();
  renSetObjectLightsHook(pfOld);
  Vector4f av[9];
  renGetObjectSH(av, FALSE);
  EXPECT_NEAR(av[0].x, 0.5f, 1e-6f);
  EXPECT_NEAR(av[0].y, 0.25f, 1e-6f);
  EXPECT_NEAR(av[0].z, 0.125f, 1e-6f);
  EXPECT_NEAR(av[3].z, 0.3f, 1e-6f);
}

// ------------------------------------------------------------------------------------------ sizes

TEST_F(DirectionalLightTest, LimitingTheSizeScalesBothSidesByOneTruncatedFactor) {
  struct Case {
    const char *strName;
    INDEX iLimit, pixW, pixH;
    INDEX iLimitAfter, pixWAfter, pixHAfter;
  };
  const Case acases[] = {
      {"halved", 2048, 4096, 2048, 2048, 2048, 1024},
      // 50 is raised to 128 first: factor 128 / 4096.
      {"limit raised", 50, 4096, 2048, 128, 128, 64},
      {"limit lowered", 5000, 4096, 2048, 2048, 2048, 1024},
      // The factor 2048 / 3000 is just below its real value in floating point: 2047.99.. and 1023.99..
      {"truncated products", 2048, 3000, 1500, 2048, 2047, 1023},
      {"within the limit", 2048, 2048, 100, 2048, 2048, 100},
      {"tall", 1024, 10, 4096, 1024, 2, 1024},
  };
  for (const Case &c : acases) {
    const CMaxSizeRestore msr;
    bkr_iMaxOcclusionMapSize = c.iLimit;
    CShadowBuffer sb;
    sb.sb_pixWidth = c.pixW;
    sb.sb_pixHeight = c.pixH;
    sb.LimitSize();
    EXPECT_EQ(bkr_iMaxOcclusionMapSize, c.iLimitAfter) << c.strName;
    EXPECT_EQ(sb.sb_pixWidth, c.pixWAfter) << c.strName;
    EXPECT_EQ(sb.sb_pixHeight, c.pixHAfter) << c.strName;
  }
}

TEST_F(DirectionalLightTest, DownsamplingKeepsTheNearestTexel) {
  CShadowBuffer sb;
  FillBuffer(sb, 4, 2, 0);
  for (INDEX i = 0; i < 8; i++) sb.sb_auwContent[i] = UWORD(100 + i);
  // Factor min(2 / 2, 2 / 4) = 0.5: 2 × 1, stepping 2 columns and 2 rows.
  sb.Downsample(2);
  ASSERT_EQ(sb.sb_pixWidth, 2);
  ASSERT_EQ(sb.sb_pixHeight, 1);
  ASSERT_EQ(sb.sb_auwContent.Count(), 2);
  EXPECT_EQ(sb.sb_auwContent[0], 100);
  EXPECT_EQ(sb.sb_auwContent[1], 102);
  // 6 × 3 to 4 × 2 (factor 2 / 3): columns 0, 1, 3, 4 (steps of 1.5) and rows 0, 1.
  FillBuffer(sb, 6, 3, 0);
  for (INDEX i = 0; i < 18; i++) sb.sb_auwContent[i] = UWORD(i);
  sb.Downsample(4);
  ASSERT_EQ(sb.sb_pixWidth, 4);
  ASSERT_EQ(sb.sb_pixHeight, 2);
  const UWORD auwExpected[8] = {0, 1, 3, 4, 6, 7, 9, 10};
  for (INDEX i = 0; i < 8; i++) EXPECT_EQ(sb.sb_auwContent[i], auwExpected[i]) << i;
  // A maximum the buffer already fits changes nothing.
  sb.Downsample(4);
  EXPECT_EQ(sb.sb_pixWidth, 4);
  // Content that does not match the size is dropped rather than read.
  FillBuffer(sb, 8, 8, 7);
  sb.sb_auwContent.Resize(10);
  sb.Downsample(4);
  EXPECT_EQ(sb.sb_pixWidth, 4);
  EXPECT_EQ(sb.sb_pixHeight, 4);
  EXPECT_EQ(sb.sb_auwContent.Count(), 0);
}

TEST_F(DirectionalLightTest, FinalisingForAnotherPlatformShrinksToTwoHundredFiftySix) {
  struct Case {
    const char *strName;
    EPlatform ePlatform;
    INDEX pixW, pixH, pixWAfter, pixHAfter;
  };
  const Case acases[] = {
      {"second platform, 512 square", PLA_XBOX, 512, 512, 256, 256},
      {"second platform, 256 x 128", PLA_XBOX, 256, 128, 256, 128},
      {"second platform, 1024 x 256", PLA_XBOX, 1024, 256, 256, 64},
      {"PC", PLA_PC, 512, 512, 512, 512},
  };
  for (const Case &c : acases) {
    const CMaxSizeRestore msr;
    bkr_iMaxOcclusionMapSize = 10;
    CShadowBuffer sb;
    FillBuffer(sb, c.pixW, c.pixH, 9);
    sb.Finalize(c.ePlatform, FALSE);
    EXPECT_EQ(sb.sb_pixWidth, c.pixWAfter) << c.strName;
    EXPECT_EQ(sb.sb_pixHeight, c.pixHAfter) << c.strName;
    EXPECT_EQ(sb.sb_auwContent.Count(), c.pixWAfter * c.pixHAfter) << c.strName;
    EXPECT_EQ(bkr_iMaxOcclusionMapSize, 128) << c.strName;
  }
}

TEST_F(DirectionalLightTest, ALoadedLightKeepsItsMembersAndItsBufferIsLimited) {
  const CMaxSizeRestore msr;
  CDirectionalLightSource dl;
  dl.ls_boxInfluence = {-1, -2, -3, 4, 5, 6};
  dl.ls_fDiffuseBias = 2.0f;
  dl.ls_fGIScale = 0.5f;
  dl.ls_fGINormalSkew = 0.25f;
  dl.ls_sqCubeChanges = 77;
  dl.ls_psbDepth = memNew<CShadowBuffer>();
  FillBuffer(*dl.ls_psbDepth, 256, 4, 0);
  for (INDEX i = 0; i < 1024; i++) dl.ls_psbDepth->sb_auwContent[i] = UWORD(i);
  dl.ls_psbDepth->sb_mLightProjection.m12 = 3.0f;
  dl.ls_pcgiSHC = memNew<CCubeGISHC>();
  dl.ls_pcgiSHC->gi_avSHC[8] = {1, 2, 3, 0};

  const BOOL bOldText = md_bSaveAsText;
  md_bSaveAsText = TRUE;
  CStream strmOut;
  strmOut.OpenMemory();
  mdWriteMetaFile(strmOut, CDirectionalLightSource::md_pdtClassType, &dl);
  md_bSaveAsText = bOldText;
  // Read back under a limit of 128: the 256 × 4 buffer is halved after loading.
  bkr_iMaxOcclusionMapSize = 128;
  CStream strmIn;
  tstFillMemory(strmIn, tstMemoryBytes(strmOut));
  const CMetaPointer mp = mdReadMetaStream(strmIn);
  ASSERT_EQ(mp.mp_pdtDataType, CDirectionalLightSource::md_pdtClassType);
  auto *pdl = static_cast<CDirectionalLightSource *>(mp.mp_pObject);
  EXPECT_EQ(pdl->ls_boxInfluence, dl.ls_boxInfluence);
  EXPECT_EQ(pdl->ls_fDiffuseBias, 2.0f);
  EXPECT_EQ(pdl->ls_fGIScale, 0.5f);
  EXPECT_EQ(pdl->ls_fGINormalSkew, 0.25f);
  // The cube's stamp is temporary: a loaded light projects its cube again.
  EXPECT_EQ(pdl->ls_sqCubeChanges, -1);
  ASSERT_NE(pdl->ls_psbDepth.Get(), nullptr);
  EXPECT_EQ(pdl->ls_psbDepth->sb_pixWidth, 128);
  EXPECT_EQ(pdl->ls_psbDepth->sb_pixHeight, 2);
  ASSERT_EQ(pdl->ls_psbDepth->sb_auwContent.Count(), 256);
  // Row 1 of the new buffer is row 2 of the old one, column 1 its column 2.
  EXPECT_EQ(pdl->ls_psbDepth->sb_auwContent[128 + 1], 2 * 256 + 2);
  EXPECT_EQ(pdl->ls_psbDepth->sb_mLightProjection.m12, 3.0f);
  ASSERT_NE(pdl->ls_pcgiSHC.Get(), nullptr);
  EXPECT_EQ(pdl->ls_pcgiSHC->gi_avSHC[8], (Vector4f{1, 2, 3, 0}));
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

// ------------------------------------------------------------------------------------------ baker

// A square in the light's XY plane at a depth, drawn through the forced depth shader.
class CSquareCaster : public CTestRenderable {
public:
  CSquareCaster(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, FLOAT fZ) {
    tr_box = {fX0, fY0, fZ - 0.01f, fX1, fY1, fZ + 0.01f};
    const Vector3f av[4] = {{fX0, fY0, fZ}, {fX1, fY0, fZ}, {fX1, fY1, fZ}, {fX0, fY1, fZ}};
    for (INDEX i = 0; i < 4; i++) sc_av[i] = av[i];
  }
  void RenderShadowCaster() override {
    sc_ctDrawn++;
    rtDrawCasterSquare(sc_av, Matrix34f::Identity());
  }
  Vector3f sc_av[4];
  INDEX sc_ctDrawn = 0;
};

class ShadowBufferBakerTest : public DirectionalLightTest {
protected:
  void SetUp() override {
    DirectionalLightTest::SetUp();
    sbb_pwo = memNew<CWorld>();
    wldSetCurrentWorld(sbb_pwo);
    renStartDepthRendering();
    sbb_dl.ls_boxInfluence = {-4, -4, -10, 4, 4, 0};
    sbb_dl.ls_psbDepth = memNew<CShadowBuffer>();
    sbb_baker.SetParent(&sbb_dl);
  }
  void TearDown() override {
    rtResetBakeState();
    sbb_baker.SetParent(nullptr);
    wldSetCurrentWorld(nullptr);
    sbb_pwo = nullptr;
    DirectionalLightTest::TearDown();
  }
  // Saves the buffer's depth as a grey picture (near dark, far light), named after the test, for a look.
  void SavePicture(const CShadowBuffer &sb) const {
    std::vector<COLOR> acol(size_t(sb.sb_pixWidth) * sb.sb_pixHeight, 0xFF000000u);
    for (INDEX i = 0; i < std::min(sb.sb_auwContent.Count(), INDEX(acol.size())); i++) {
      acol[size_t(i)] = 0xFF000000u | COLOR(sb.sb_auwContent[i] >> 8) * 0x010101u;
    }
    gfxtSaveTestPicture(gfxtCurrentTestName(), acol.data(), sb.sb_pixWidth, sb.sb_pixHeight);
  }
  UWORD Word(INDEX c, INDEX r) const { return sbb_dl.ls_psbDepth->sb_auwContent[r * 64 + c]; }

  Ptr<CWorld> sbb_pwo;
  CDirectionalLightSource sbb_dl;
  CShadowBufferBaker sbb_baker;
};

TEST_F(ShadowBufferBakerTest, ABakerWithoutALightAndBufferDoesNothing) {
  CShadowBufferBaker bakerAlone;
  bakerAlone.Bake();
  EXPECT_EQ(ren_pfDepthBuffer, nullptr);
  // A parent that is another kind of light.
  CPointLightSource pl;
  CShadowBufferBaker bakerOfPoint;
  bakerOfPoint.SetParent(&pl);
  bakerOfPoint.Bake();
  EXPECT_EQ(ren_pfDepthBuffer, nullptr);
  bakerOfPoint.SetParent(nullptr);
  // A directional light without a buffer.
  sbb_dl.ls_psbDepth = nullptr;
  sbb_baker.Bake();
  EXPECT_EQ(ren_pfDepthBuffer, nullptr);
  Box3f box;
  EXPECT_EQ(sbb_baker.GetBoundingBox(box), (Box3f{-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f}));
  EXPECT_FALSE(sbb_baker.TestRay());
}

TEST_F(ShadowBufferBakerTest, ALightThatCastsNoShadowEmptiesItsBuffer) {
  struct Case {
    const char *strName;
    BOOL bDontCast;
    FLOAT fDynamic;
  };
  const Case acases[] = {{"casts no shadows", TRUE, 1.0f}, {"dynamic 0", FALSE, 0.0f}, {"dynamic below", FALSE, -1}};
  for (const Case &c : acases) {
    FillBuffer(*sbb_dl.ls_psbDepth, 4, 4, 5);
    sbb_dl.ls_bDontCastShadows = c.bDontCast;
    sbb_dl.ls_fDynamic = c.fDynamic;
    sbb_baker.Bake();
    EXPECT_EQ(sbb_dl.ls_psbDepth->sb_auwContent.Count(), 0) << c.strName;
    EXPECT_EQ(ren_pfDepthBuffer, nullptr) << c.strName;
  }
}

TEST_F(ShadowBufferBakerTest, AnEmptyOrFlatInfluenceBoxBakesNoBuffer) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const Box3f aboxes[] = {Box3f::Empty(), {-4, -4, -10, 4, -4, 0}, {-4, -4, 0, 4, 4, 0}, {-4, fNaN, -10, 4, 4, 0}};
  for (const Box3f &box : aboxes) {
    FillBuffer(*sbb_dl.ls_psbDepth, 4, 4, 5);
    sbb_dl.ls_boxInfluence = box;
    sbb_baker.Bake();
    EXPECT_EQ(sbb_dl.ls_psbDepth->sb_pixWidth, 4);
    EXPECT_EQ(sbb_dl.ls_psbDepth->sb_auwContent.Count(), 16);
    EXPECT_EQ(sbb_dl.ls_psbDepth->sb_auwContent[0], 5);
    EXPECT_EQ(ren_pfDepthBuffer, nullptr);
  }
}

TEST_F(ShadowBufferBakerTest, TheBufferSizeFollowsTheBoxAndItsLimits) {
  struct Case {
    const char *strName;
    Box3f box;
    INDEX pixWidth, pixWAfter, pixHAfter;
  };
  const Case acases[] = {
      {"width 0", {-4, -4, -10, 4, 4, 0}, 0, 64, 64},
      {"half as high", {-4, -2, -10, 4, 2, 0}, 256, 256, 128},
      {"too wide", {-4, -4, -10, 4, 4, 0}, 5000, 2048, 2048},
      // trunc(2 × 100 / 8) = 25 is raised to 64.
      {"too flat", {-4, -1, -10, 4, 1, 0}, 100, 100, 64},
  };
  for (const Case &c : acases) {
    sbb_dl.ls_boxInfluence = c.box;
    sbb_dl.ls_psbDepth->Clear();
    sbb_dl.ls_psbDepth->sb_pixWidth = c.pixWidth;
    sbb_baker.Bake();
    const CShadowBuffer &sb = *sbb_dl.ls_psbDepth;
    EXPECT_EQ(sb.sb_pixWidth, c.pixWAfter) << c.strName;
    EXPECT_EQ(sb.sb_pixHeight, c.pixHAfter) << c.strName;
    ASSERT_EQ(sb.sb_auwContent.Count(), c.pixWAfter * c.pixHAfter) << c.strName;
    // Nothing casts a shadow: every texel is as far as can be.
    EXPECT_EQ(sb.sb_auwContent[0], 65535) << c.strName;
    EXPECT_EQ(sb.sb_auwContent[c.pixWAfter * c.pixHAfter - 1], 65535) << c.strName;
    EXPECT_EQ(ren_pfDepthBuffer, nullptr) << c.strName;
  }
}

// The light sits at the origin shining down −Z over x and y from −4 to 4 and depths 0 to 10; a 64 × 64
// buffer has 8 texels a unit, column 0 at x = −4 and row 0 at y = +4.
TEST_F(ShadowBufferBakerTest, ACasterIsRenderedWhereItLiesAndObjectsBehindItAreShadowed) {
  CSquareCaster caster(0.0f, 0.0f, 4.0f, 4.0f, -5.0f);
  caster.Initialize();
  sbb_dl.ls_psbDepth->sb_pixWidth = 64;
  sbb_baker.Bake();
  const CShadowBuffer &sb = *sbb_dl.ls_psbDepth;
  SavePicture(sb);
  EXPECT_EQ(caster.sc_ctDrawn, 1);
  ASSERT_EQ(sb.sb_pixWidth, 64);
  ASSERT_EQ(sb.sb_pixHeight, 64);
  ASSERT_TRUE(sb.HasContent());
  // The square covers columns 32 to 63 and rows 0 to 31, at half depth (32767, give or take the depth bias).
  EXPECT_NEAR(Word(48, 16), 32767, 64);
  EXPECT_NEAR(Word(33, 1), 32767, 64);
  EXPECT_EQ(Word(16, 16), 65535);
  EXPECT_EQ(Word(48, 48), 65535);
  EXPECT_EQ(Word(16, 48), 65535);
  // The projection takes the box's corners to the clip cube's.
  const Vector4f vCorner = sb.sb_mLightProjection * Vector4f{4, 4, -10, 1};
  EXPECT_NEAR(vCorner.x, 1.0f, 1e-6f);
  EXPECT_NEAR(vCorner.y, 1.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(vCorner.z), 1.0f, 1e-6f);
  EXPECT_NEAR(vCorner.w, 1.0f, 1e-6f);

  // Objects behind the square get a tenth of the diffuse light, those before it or beside it all of it.
  sbb_dl.ls_colDiffuse = 0xC8C8C8;
  struct Case {
    const char *strName;
    Vector3f v;
    COLOR colDiffuse;
  };
  const Case acases[] = {
      // 200 × trunc(0.1 × 256) = 200 × 25 >> 8 = 19.
      {"behind the square", {2, 2, -8}, 0x131313},
      {"before the square", {2, 2, -3}, 0xC8C8C8},
      {"beside the square", {-2, 2, -8}, 0xC8C8C8},
  };
  for (const Case &c : acases) {
    renSetLitObject(Matrix34f::FromRotation(Matrix33f::Identity(), c.v), Box3f{-0.1f, -0.1f, -0.1f, 0.1f, 0.1f, 0.1f});
    renResetObjectLights();
    sbb_dl.ApplyLighting();
    ASSERT_EQ(renCountObjectLights(), 1) << c.strName;
    Vector3f vDir;
    BOOL bDark;
    EXPECT_EQ(renGetObjectLight(0, vDir, bDark) & 0xFFFFFF, c.colDiffuse) << c.strName;
  }
}

TEST_F(ShadowBufferBakerTest, TheBufferLooksAlongTheLightsPlacement) {
  // The light 20 up the Y axis shining down: the square at y = 15 over x from 0 to 4 and z from −4 to 0
  // lies in the light's x > 0, y > 0 quarter (the light's Y is the world's −Z).
  Quaternion4f q;
  mthQuaternionFromAxisAngle(q, 1, 0, 0, -0.5f * std::numbers::pi_v<FLOAT>);
  sbb_dl.as_qvRelPlacement = sbb_dl.as_qvAbsPlacement = {q, {0, 20, 0}};
  sbb_dl.ls_boxInfluence = {-4, -4, -30, 4, 4, 0};
  class CFloorSquare : public CSquareCaster {
  public:
    CFloorSquare() : CSquareCaster(0, 0, 0, 0, 0) {
      const Vector3f av[4] = {{0, 15, -4}, {4, 15, -4}, {4, 15, 0}, {0, 15, 0}};
      for (INDEX i = 0; i < 4; i++) sc_av[i] = av[i];
      tr_box = {0, 14.9f, -4, 4, 15.1f, 0};
    }
  } caster;
  caster.Initialize();
  sbb_dl.ls_psbDepth->sb_pixWidth = 64;
  sbb_baker.Bake();
  SavePicture(*sbb_dl.ls_psbDepth);
  ASSERT_TRUE(sbb_dl.ls_psbDepth->HasContent());
  // World z = −2 is the light's y = 2 (above the middle row), x = 2 its x = 2; the depth is 5 of 30.
  EXPECT_NEAR(Word(48, 16), UWORD(5.0f / 30.0f * 65535.0f), 64);
  EXPECT_EQ(Word(48, 48), 65535);
  EXPECT_EQ(Word(16, 16), 65535);
}

TEST_F(ShadowBufferBakerTest, BakingTheWorldRendersTheBufferOfALightWithABaker) {
  CSquareCaster caster(-4.0f, -4.0f, 0.0f, 0.0f, -2.5f);
  caster.Initialize();
  sbb_baker.Initialize();
  sbb_dl.ls_psbDepth->sb_pixWidth = 64;
  renBakeWorld();
  const CShadowBuffer &sb = *sbb_dl.ls_psbDepth;
  ASSERT_TRUE(sb.HasContent());
  // The square covers the lower left quarter at a quarter of the depth.
  EXPECT_NEAR(Word(16, 48), 16383, 64);
  EXPECT_EQ(Word(48, 16), 65535);
  EXPECT_EQ(CDirectionalLightSource::ShadowFactor(sb, {-2, -2, -5}), 0.1f);
  EXPECT_EQ(CDirectionalLightSource::ShadowFactor(sb, {2, 2, -5}), 1.0f);
}

} // namespace
