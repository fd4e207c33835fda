// The light-map baker with lights that paint known texels: which lights bake and in what order, the
// super-sampling and its limit, the grey of uncovered texels and the coverage warning, blur and contrast,
// the settings' ranges, the mask cache's life through edits, loads and copies; and the occlusion mask of a
// quad drawn by a stand-in model renderer, open and under a shadow caster.

#include "engine/render/LightMapBaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/Exception.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/BitmapFilters.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/LightSource.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/tests/LightBakeTestSupport.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

namespace {

// What the lights were asked to bake, in order.
struct CBakeCall {
  std::string bc_strName;
  INDEX bc_pixWidth, bc_pixHeight;
  BOOL bc_bSuperSampling;
};
std::vector<CBakeCall> _abcCalls;

// A light whose bake paints a rectangle of the target (given in fractions of its size) with a colour and
// notes the call; with bAskMask it asks the baker for the occlusion mask first, as a directional light does.
class CPaintLight : public CPointLightSource {
public:
  CPaintLight(const char *strName, BOOL bDark, const Vector3f &vAt = {0, 0, 0}) : pl_strName(strName) {
    ls_bDarkLight = bDark;
    ls_fFallOff = 10.0f;
    as_qvRelPlacement = as_qvAbsPlacement = {Quaternion4f::Identity(), vAt};
  }
  void BakeLightMap(CTextureBakeTarget *ptbt, CTextureBakerLightMap *ptb) override {
    _abcCalls.push_back({pl_strName, ptbt->tbt_pixWidth, ptbt->tbt_pixHeight, ptb->IsSuperSampling()});
    if (pl_bAskMask) ptb->UpdateAmbientMask(ptbt);
    const INDEX pixW = ptbt->tbt_pixWidth, pixH = ptbt->tbt_pixHeight;
    for (INDEX y = INDEX(std::lround(pl_fY0 * pixH)); y < INDEX(std::lround(pl_fY1 * pixH)); y++) {
      for (INDEX x = INDEX(std::lround(pl_fX0 * pixW)); x < INDEX(std::lround(pl_fX1 * pixW)); x++) {
        ptbt->tbt_pulTexels[y * pixW + x] = pl_pfPaint != nullptr ? pl_pfPaint(x, y) : pl_colPaint;
      }
    }
  }
  std::string pl_strName;
  FLOAT pl_fX0 = 0, pl_fY0 = 0, pl_fX1 = 0, pl_fY1 = 0;
  COLOR pl_colPaint = 0xFF808080;
  COLOR (*pl_pfPaint)(INDEX x, INDEX y) = nullptr;
  BOOL pl_bAskMask = FALSE;
};

// The stand-in model: a box for the lights' reach, and a quad from −4 to 4 in x and y at z 0 facing +z,
// drawn over the whole UV square.
BOOL _bConfigured = TRUE;
INDEX _ctModelDraws = 0;
const CBakeQuad _q = {{{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};

BOOL LightMapModelInfo(CModelInstance *, CRenderModelInfo &rmi) {
  rmi.rmi_boxBounds = {-4, -4, 0, 4, 4, 0};
  rmi.rmi_strFileName = "Models/Crate.mdl";
  return _bConfigured;
}

void LightMapRenderModel(CModelInstance *, const Matrix34f &mPlacement, FLOAT, BOOL) {
  _ctModelDraws++;
  rtDrawBakeQuad(_q, mPlacement);
}

// A shadow caster: a square of half size 40 at a height above the quad, drawn through the depth shader.
class CRoof : public CTestRenderable {
public:
  explicit CRoof(FLOAT fZ) {
    tr_box = {-40, -40, fZ - 0.1f, 40, 40, fZ + 0.1f};
    as_qvRelPlacement = as_qvAbsPlacement = {Quaternion4f::Identity(), Vector3f{0, 0, 0}};
    const Vector3f av[4] = {{-40, -40, fZ}, {40, -40, fZ}, {40, 40, fZ}, {-40, 40, fZ}};
    std::memcpy(r_av, av, sizeof(av));
  }
  void RenderShadowCaster() override { rtDrawCasterSquare(r_av, Matrix34f::Identity()); }
  Vector3f r_av[4];
};

class LightMapBakerTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    lb_pwo = memNew<CWorld>();
    wldSetCurrentWorld(lb_pwo);
    renStartDepthRendering();
    renStartInverseRendering();
    lb_rcoSaved = renGetCallOuts();
    renGetCallOuts().rco_pfGetModelInfo = &LightMapModelInfo;
    renGetCallOuts().rco_pfRenderModel = &LightMapRenderModel;
    _abcCalls.clear();
    _bConfigured = TRUE;
    _ctModelDraws = 0;
    lb_fSavedThreshold = bkr_fLowLightMapCoverageReportThreshold;
    lb_ptex = memNew<CStaticTexture>();
    SetSize(16, 16);
    lb_tbt.tbt_ptexTexture = lb_ptex.Get();
    lb_tbt.tbt_pmiModel = reinterpret_cast<CModelInstance *>(&lb_aulTexels); // read by the stand-ins only
    lb_tbt.tbt_idUVMap = idtFromString("LightMap");
  }
  void TearDown() override {
    bkr_fLowLightMapCoverageReportThreshold = lb_fSavedThreshold;
    renGetCallOuts() = lb_rcoSaved;
    rtResetBakeState();
    wldSetCurrentWorld(nullptr);
    lb_pwo = nullptr;
    lb_ptex = nullptr;
    CRenderRecorderFixture::TearDown();
  }
  void SetSize(INDEX pixW, INDEX pixH, ULONG ulFill = 0x12345678) {
    lb_aulTexels.assign(size_t(pixW) * pixH, ulFill);
    lb_tbt.tbt_pixWidth = pixW;
    lb_tbt.tbt_pixHeight = pixH;
    lb_tbt.tbt_pulTexels = lb_aulTexels.data();
  }
  // A baker with no blur, no super-sampling and no occlusion: the texels are what the lights painted.
  static void MakePlain(CTextureBakerLightMap &tb) {
    tb.tb_fBlurStrength = 0.0f;
    tb.tb_bAntiAliasing = FALSE;
    tb.tb_bAmbientOcclusion = FALSE;
  }
  static void Change(CTextureBakerLightMap &tb, void *pMember) {
    mdtCallPostChange(CTextureBakerLightMap::md_pdtClassType, &tb, nullptr, pMember);
  }

  Ptr<CWorld> lb_pwo;
  Ptr<CStaticTexture> lb_ptex;
  CRenderCallOuts lb_rcoSaved;
  FLOAT lb_fSavedThreshold = 0.2f;
  std::vector<ULONG> lb_aulTexels;
  CTextureBakeTarget lb_tbt;
};

TEST_F(LightMapBakerTest, WithoutACurrentWorldNothingIsBaked) {
  CPaintLight pl("a", FALSE);
  pl.Initialize();
  wldSetCurrentWorld(nullptr);
  CTextureBakerLightMap tb;
  tb.Bake(&lb_tbt);
  EXPECT_TRUE(_abcCalls.empty());
  EXPECT_TRUE(std::all_of(lb_aulTexels.begin(), lb_aulTexels.end(), [](ULONG ul) { return ul == 0x12345678; }));
  EXPECT_EQ(lb_ptex->tx_ulFlags & TXF_LIGHTMAP, 0u);
  wldSetCurrentWorld(lb_pwo);
}

TEST_F(LightMapBakerTest, WithoutLightEveryTexelIsGreyAndAConfiguredModelWarns) {
  const std::string strWarning =
      "\"LightMap\" UV-map has too low lightmap texture coverage in model \"Models/Crate.mdl\".\n";
  for (const BOOL bConfigured : {TRUE, FALSE}) {
    _bConfigured = bConfigured;
    SetSize(16, 16);
    lb_ptex->tx_ulFlags = 0;
    CLogWatch lw;
    CTextureBakerLightMap tb; // the defaults: super-sampled and blurred
    tb.Bake(&lb_tbt);
    EXPECT_TRUE(std::all_of(lb_aulTexels.begin(), lb_aulTexels.end(), [](ULONG ul) { return ul == 0x007F7F7Fu; }))
        << std::hex << lb_aulTexels[0];
    EXPECT_EQ(lw.Count(CMT_WARNING, strWarning), bConfigured ? 1 : 0) << bConfigured;
    EXPECT_EQ(lb_ptex->tx_ulFlags & TXF_LIGHTMAP, ULONG(TXF_LIGHTMAP));
  }
}

TEST_F(LightMapBakerTest, TheCoverageWarningComesAboveTheThreshold) {
  // 100 x 10 texels; a light paints the first columns. The dilation's three passes cover three more
  // columns, so painting c columns leaves (100 − c − 3) × 10 uncovered.
  struct Case {
    FLOAT fThreshold;
    FLOAT fPaintedTo; // fraction of the width
    FLOAT fStored;    // the threshold after the bake
    INDEX ctWarnings;
  };
  const Case acase[] = {
      {0.2f, 0.77f, 0.2f, 0}, // 200 of 1000: exactly 20 %
      {0.2f, 0.76f, 0.2f, 1}, // 210 of 1000
      {1.5f, 0.0f, 1.0f, 0},  // nothing covered, but a fraction is never above 1
      {-0.5f, 0.96f, 0.0f, 1}, // 10 uncovered: above 0
      {-0.5f, 1.0f, 0.0f, 0},
  };
  for (const Case &c : acase) {
    SetSize(100, 10);
    bkr_fLowLightMapCoverageReportThreshold = c.fThreshold;
    CPaintLight pl("a", FALSE);
    pl.pl_fX1 = c.fPaintedTo;
    pl.pl_fY1 = 1.0f;
    pl.Initialize();
    CTextureBakerLightMap tb;
    MakePlain(tb);
    CLogWatch lw;
    tb.Bake(&lb_tbt);
    EXPECT_EQ(lw.Count(CMT_WARNING, "lightmap texture coverage"), c.ctWarnings) << c.fThreshold << " " << c.fPaintedTo;
    EXPECT_EQ(bkr_fLowLightMapCoverageReportThreshold, c.fStored);
  }
}

TEST_F(LightMapBakerTest, DarkLightsBakeAfterTheOthersAndLightsOutOfReachNot) {
  CPaintLight plA("dark a", TRUE), plB("b", FALSE), plC("dark c", TRUE), plD("d", FALSE);
  // The model spans −4..4 in x and y at z 0; a light at x 20 with a reach of 10 ends at 10.
  CPaintLight plFar("far", FALSE, {20, 0, 0});
  for (CPaintLight *ppl : {&plA, &plB, &plC, &plFar, &plD}) ppl->Initialize();
  // The order the domain lists them in, which the bake keeps within the bright and the dark ones.
  CDynamicContainer<CLightSource> cli;
  renGetCurrentDomain()->GetLightsInBox(cli, Box3f{-4, -4, 0, 4, 4, 0});
  std::vector<std::string> astrBright, astrDark;
  for (INDEX i = 0; i < cli.Count(); i++) {
    const std::string &str = static_cast<CPaintLight *>(cli[i])->pl_strName;
    if (str == "far") continue;
    (cli[i]->ls_bDarkLight ? astrDark : astrBright).push_back(str);
  }
  ASSERT_EQ(astrBright.size(), 2u);
  ASSERT_EQ(astrDark.size(), 2u);
  CTextureBakerLightMap tb;
  MakePlain(tb);
  tb.Bake(&lb_tbt);
  std::vector<std::string> astrBaked;
  for (const CBakeCall &bc : _abcCalls) astrBaked.push_back(bc.bc_strName);
  const std::vector<std::string> astrExpected = {astrBright[0], astrBright[1], astrDark[0], astrDark[1]};
  EXPECT_EQ(astrBaked, astrExpected);
}

TEST_F(LightMapBakerTest, SuperSamplingAveragesFourTexelsUpToItsLimit) {
  // Even columns of the doubled target 0x20, odd ones 0x60: every light-map texel gets their mean.
  CPaintLight pl("a", FALSE);
  pl.pl_fX1 = pl.pl_fY1 = 1.0f;
  pl.pl_pfPaint = [](INDEX x, INDEX) -> COLOR { return x % 2 == 0 ? 0xFF202020u : 0xFF606060u; };
  pl.Initialize();
  CTextureBakerLightMap tb;
  MakePlain(tb);
  tb.tb_bAntiAliasing = TRUE;
  SetSize(8, 4);
  tb.Bake(&lb_tbt);
  ASSERT_EQ(_abcCalls.size(), 1u);
  EXPECT_EQ(_abcCalls[0].bc_pixWidth, 16);
  EXPECT_EQ(_abcCalls[0].bc_pixHeight, 8);
  EXPECT_TRUE(_abcCalls[0].bc_bSuperSampling);
  EXPECT_TRUE(std::all_of(lb_aulTexels.begin(), lb_aulTexels.end(), [](ULONG ul) { return ul == 0xFF404040u; }))
      << std::hex << lb_aulTexels[0];
  EXPECT_EQ(lb_tbt.tbt_pulTexels, lb_aulTexels.data());
  EXPECT_EQ(lb_tbt.tbt_pixWidth, 8);
  EXPECT_FALSE(tb.IsSuperSampling());

  // 1024 x 1024 texels is the most that is super-sampled; one column more turns anti-aliasing off in the
  // baker for good, so a small map baked after it keeps its own size too. The light paints nothing here,
  // which keeps the large bakes short.
  pl.pl_fX1 = pl.pl_fY1 = 0.0f;
  struct Case {
    INDEX pixW, pixH;
    INDEX pixSeenW;
    INDEX ctNotes;
    BOOL bAntiAliasingAfter;
  };
  for (const Case &c : {Case{1024, 1024, 2048, 0, TRUE}, Case{1025, 1024, 1025, 1, FALSE}, Case{8, 4, 8, 0, FALSE}}) {
    _abcCalls.clear();
    SetSize(c.pixW, c.pixH);
    CLogWatch lw;
    tb.Bake(&lb_tbt);
    ASSERT_EQ(_abcCalls.size(), 1u);
    EXPECT_EQ(_abcCalls[0].bc_pixWidth, c.pixSeenW);
    EXPECT_EQ(lb_aulTexels[0], 0x007F7F7Fu);
    EXPECT_EQ(lw.Count(CMT_INFO, "without anti-aliasing"), c.ctNotes);
    EXPECT_EQ(tb.tb_bAntiAliasing, c.bAntiAliasingAfter) << c.pixW;
  }
}

TEST_F(LightMapBakerTest, TheBlurStrengthGrowsWithTheSetting) {
  // The left half lit: the blur spreads it over the edge by the strength 1 + trunc(5 × setting).
  CPaintLight pl("a", FALSE);
  pl.pl_fX1 = 0.5f;
  pl.pl_fY1 = 1.0f;
  pl.pl_colPaint = 0xFFF0F0F0;
  pl.Initialize();
  CTextureBakerLightMap tb;
  MakePlain(tb);
  SetSize(16, 16);
  tb.Bake(&lb_tbt);
  const std::vector<ULONG> aulSharp = lb_aulTexels;
  struct Case {
    FLOAT fBlur;
    INDEX iStrength;
  };
  for (const Case &c : {Case{0.5f, 3}, Case{1.0f, 6}, Case{0.39f, 2}}) {
    std::vector<ULONG> aulExpected(aulSharp.size());
    texFilterBitmap(c.iStrength, reinterpret_cast<const COLOR *>(aulSharp.data()),
                    reinterpret_cast<COLOR *>(aulExpected.data()), 16, 16);
    ASSERT_NE(aulExpected, aulSharp);
    tb.tb_fBlurStrength = c.fBlur;
    SetSize(16, 16);
    tb.Bake(&lb_tbt);
    EXPECT_EQ(lb_aulTexels, aulExpected) << c.fBlur;
  }
}

TEST_F(LightMapBakerTest, TheContrastSpreadsTheChannelsFromTheMiddle) {
  CPaintLight pl("a", FALSE);
  pl.pl_fX1 = pl.pl_fY1 = 1.0f;
  pl.pl_colPaint = 0xFFC04080; // 192, 64, 128
  pl.Initialize();
  struct Case {
    FLOAT fContrast;
    ULONG ulExpected;
  };
  const Case acase[] = {
      {1.0f, 0xFFC04080}, // untouched, alpha kept
      {2.0f, 0x00FF0080}, // 128 ± 64 × 2, clamped
      {0.5f, 0x00A06080}, // 128 ± 32
  };
  for (const Case &c : acase) {
    CTextureBakerLightMap tb;
    MakePlain(tb);
    tb.tb_fContrast = c.fContrast;
    SetSize(8, 8);
    tb.Bake(&lb_tbt);
    EXPECT_EQ(lb_aulTexels[27], c.ulExpected) << c.fContrast;
    EXPECT_TRUE(std::all_of(lb_aulTexels.begin(), lb_aulTexels.end(), [&](ULONG ul) { return ul == c.ulExpected; }));
  }
}

TEST_F(LightMapBakerTest, ChangedSettingsAreKeptInTheirRanges) {
  struct Case {
    const char *strMember;
    std::function<void(CTextureBakerLightMap &, void *&)> pfSet;
    std::function<bool(const CTextureBakerLightMap &)> pfCheck;
  };
  const std::vector<Case> acase = {
      {"samples 1000", [](auto &tb, void *&p) { tb.tb_ctNumSamples = 1000; p = &tb.tb_ctNumSamples; },
       [](const auto &tb) { return tb.tb_ctNumSamples == 256; }},
      {"samples 1", [](auto &tb, void *&p) { tb.tb_ctNumSamples = 1; p = &tb.tb_ctNumSamples; },
       [](const auto &tb) { return tb.tb_ctNumSamples == 6; }},
      {"radius 12.7", [](auto &tb, void *&p) { tb.tb_fOcclusionRadius = 12.7f; p = &tb.tb_fOcclusionRadius; },
       [](const auto &tb) { return tb.tb_fOcclusionRadius == 12.0f; }},
      {"radius -4.5", [](auto &tb, void *&p) { tb.tb_fOcclusionRadius = -4.5f; p = &tb.tb_fOcclusionRadius; },
       [](const auto &tb) { return tb.tb_fOcclusionRadius == 0.0f; }},
      {"blur 2", [](auto &tb, void *&p) { tb.tb_fBlurStrength = 2.0f; p = &tb.tb_fBlurStrength; },
       [](const auto &tb) { return tb.tb_fBlurStrength == 1.0f; }},
      {"precision 0.05", [](auto &tb, void *&p) { tb.tb_fDepthPrecision = 0.05f; p = &tb.tb_fDepthPrecision; },
       [](const auto &tb) { return tb.tb_fDepthPrecision == 0.1f; }},
      {"ambient -3", [](auto &tb, void *&p) { tb.tb_fAmbientBrightness = -3.0f; p = &tb.tb_fAmbientBrightness; },
       [](const auto &tb) { return tb.tb_fAmbientBrightness == -1.0f; }},
      {"blur radius 20", [](auto &tb, void *&p) { tb.tb_iOcclusionBlurRadius = 20; p = &tb.tb_iOcclusionBlurRadius; },
       [](const auto &tb) { return tb.tb_iOcclusionBlurRadius == 16; }},
      {"fill NaN", [](auto &tb, void *&p) { tb.tb_fFillBrightness = std::nanf(""); p = &tb.tb_fFillBrightness; },
       [](const auto &tb) { return tb.tb_fFillBrightness == 0.0f; }},
      {"mask precision 2", [](auto &tb, void *&p) { tb.tb_fMaskPrecision = 2.0f; p = &tb.tb_fMaskPrecision; },
       [](const auto &tb) { return tb.tb_fMaskPrecision == 1.0f; }},
      {"contrast 0", [](auto &tb, void *&p) { tb.tb_fContrast = 0.0f; p = &tb.tb_fContrast; },
       [](const auto &tb) { return tb.tb_fContrast == 0.1f; }},
      {"contrast 11", [](auto &tb, void *&p) { tb.tb_fContrast = 11.0f; p = &tb.tb_fContrast; },
       [](const auto &tb) { return tb.tb_fContrast == 10.0f; }},
  };
  for (const Case &c : acase) {
    CTextureBakerLightMap tb;
    void *pMember = nullptr;
    c.pfSet(tb, pMember);
    EXPECT_EQ(mdtCallPostChange(CTextureBakerLightMap::md_pdtClassType, &tb, nullptr, pMember), 0);
    EXPECT_TRUE(c.pfCheck(tb)) << c.strMember;
  }
}

TEST_F(LightMapBakerTest, OcclusionEditsKeepOrDropTheMaskCache) {
  struct Case {
    const char *strMember;
    void *(*pfMember)(CTextureBakerLightMap &tb);
    BOOL bKept;
  };
  const Case acase[] = {
      {"contrast", [](CTextureBakerLightMap &tb) -> void * { return &tb.tb_fContrast; }, TRUE},
      {"mask precision", [](CTextureBakerLightMap &tb) -> void * { return &tb.tb_fMaskPrecision; }, TRUE},
      {"samples", [](CTextureBakerLightMap &tb) -> void * { return &tb.tb_ctNumSamples; }, FALSE},
      {"radius", [](CTextureBakerLightMap &tb) -> void * { return &tb.tb_fOcclusionRadius; }, FALSE},
      {"blur radius", [](CTextureBakerLightMap &tb) -> void * { return &tb.tb_iOcclusionBlurRadius; }, FALSE},
      {"fill", [](CTextureBakerLightMap &tb) -> void * { return &tb.tb_fFillBrightness; }, FALSE},
  };
  for (const Case &c : acase) {
    CTextureBakerLightMap tb;
    Ptr<CAmbientMaskCache> pamc = memNew<CAmbientMaskCache>();
    pamc->amc_pixSizeX = pamc->amc_pixSizeY = 1;
    pamc->amc_aubMask.New(1);
    tb.tb_pamcDirectionalAmbientMask = pamc;
    Change(tb, c.pfMember(tb));
    // A dropped cache is replaced by an empty one, so the next bake computes the mask anew.
    ASSERT_NE(tb.tb_pamcDirectionalAmbientMask, nullptr) << c.strMember;
    EXPECT_EQ(tb.tb_pamcDirectionalAmbientMask.Get() == pamc.Get(), bool(c.bKept)) << c.strMember;
    if (!c.bKept) {
      EXPECT_EQ(tb.tb_pamcDirectionalAmbientMask->amc_pixSizeX, 0) << c.strMember;
    }
  }
  CTextureBakerLightMap tb;
  tb.tb_bAmbientOcclusion = FALSE;
  tb.tb_pamcDirectionalAmbientMask = memNew<CAmbientMaskCache>();
  Change(tb, &tb.tb_bAmbientOcclusion);
  EXPECT_EQ(tb.tb_pamcDirectionalAmbientMask, nullptr);
  tb.tb_bAmbientOcclusion = TRUE;
  Change(tb, &tb.tb_bAmbientOcclusion);
  EXPECT_NE(tb.tb_pamcDirectionalAmbientMask, nullptr);
}

// The baker written in the text form with its class's format replaced, and read back.
CTextureBakerLightMap *ReadAsFormat(CTextureBakerLightMap &tb, INDEX iFormat, std::string &strText) {
  md_bSaveAsText = TRUE;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, CTextureBakerLightMap::mdGetStaticType(), &tb);
  md_bSaveAsText = FALSE;
  const SLONG slSize = strm.GetPos();
  strm.SetPos(0);
  std::string str(size_t(slSize), '\0');
  strm.Read(str.data(), slSize);
  const size_t iName = str.find("\"CTextureBakerLightMap\"");
  const size_t iFormatLine = iName == std::string::npos ? iName : str.find("Format: 13", iName);
  if (iFormatLine == std::string::npos) {
    ADD_FAILURE() << str;
    return nullptr;
  }
  strText = str.replace(iFormatLine, 10, "Format: " + std::to_string(iFormat));
  CStream strmRead;
  strmRead.OpenMemory();
  strmRead.Write(strText.data(), SLONG(strText.size()));
  strmRead.SetPos(0);
  try {
    return static_cast<CTextureBakerLightMap *>(static_cast<CObject *>(mdReadMetaStream(strmRead).mp_pObject));
  } catch (const CException &ex) {
    ADD_FAILURE() << ex.GetMessage();
    return nullptr;
  }
}

TEST_F(LightMapBakerTest, LoadingClampsAndGivesOldBakersTheirAmbientBrightness) {
  struct Case {
    INDEX iFormat;
    BOOL bOcclusion;
    FLOAT fAmbient;
    FLOAT fExpected;
  };
  const Case acase[] = {
      {12, TRUE, 0.0f, 0.4f},
      {12, TRUE, 0.25f, 0.25f},
      {12, FALSE, 0.0f, 0.0f},
      {13, TRUE, 0.0f, 0.0f},
  };
  for (const Case &c : acase) {
    CTextureBakerLightMap tb;
    tb.tb_bAmbientOcclusion = c.bOcclusion;
    tb.tb_fAmbientBrightness = c.fAmbient;
    tb.tb_ctNumSamples = 1; // as a file may hold it: the spiral would divide by zero
    tb.tb_fBlurStrength = 0.75f;
    std::string strText;
    CTextureBakerLightMap *ptbRead = ReadAsFormat(tb, c.iFormat, strText);
    ASSERT_NE(ptbRead, nullptr) << strText;
    EXPECT_EQ(ptbRead->tb_fAmbientBrightness, c.fExpected) << c.iFormat << " " << c.fAmbient;
    EXPECT_EQ(ptbRead->tb_ctNumSamples, 6);
    EXPECT_EQ(ptbRead->tb_fBlurStrength, 0.75f);
    EXPECT_EQ(ptbRead->tb_pamcDirectionalAmbientMask != nullptr, bool(c.bOcclusion)) << strText;
    memDeleteObject(ptbRead);
  }
}

TEST_F(LightMapBakerTest, ACopySharesTheMaskCache) {
  CTextureBakerLightMap tb;
  tb.tb_fBlurStrength = 0.25f;
  tb.tb_bAntiAliasing = FALSE;
  tb.tb_fDepthPrecision = 1.5f;
  tb.tb_fAmbientBrightness = -0.5f;
  tb.tb_bAmbientOcclusion = FALSE;
  tb.tb_fOcclusionRadius = 7.0f;
  tb.tb_iOcclusionBlurRadius = 3;
  tb.tb_ctNumSamples = 100;
  tb.tb_fFillBrightness = 0.6f;
  tb.tb_fMaskPrecision = 0.8f;
  tb.tb_fContrast = 4.0f;
  tb.tb_pamcDirectionalAmbientMask = memNew<CAmbientMaskCache>();
  CTextureBaker *ptbClone = tb.Clone();
  auto *ptb = dynamic_cast<CTextureBakerLightMap *>(ptbClone);
  ASSERT_NE(ptb, nullptr);
  EXPECT_EQ(ptb->tb_fBlurStrength, 0.25f);
  EXPECT_FALSE(ptb->tb_bAntiAliasing);
  EXPECT_EQ(ptb->tb_fDepthPrecision, 1.5f);
  EXPECT_EQ(ptb->tb_fAmbientBrightness, -0.5f);
  EXPECT_FALSE(ptb->tb_bAmbientOcclusion);
  EXPECT_EQ(ptb->tb_fOcclusionRadius, 7.0f);
  EXPECT_EQ(ptb->tb_iOcclusionBlurRadius, 3);
  EXPECT_EQ(ptb->tb_ctNumSamples, 100);
  EXPECT_EQ(ptb->tb_fFillBrightness, 0.6f);
  EXPECT_EQ(ptb->tb_fMaskPrecision, 0.8f);
  EXPECT_EQ(ptb->tb_fContrast, 4.0f);
  EXPECT_EQ(ptb->tb_pamcDirectionalAmbientMask.Get(), tb.tb_pamcDirectionalAmbientMask.Get());
  memDeleteObject(ptbClone);
}

TEST_F(LightMapBakerTest, AMaskCacheOfTheWrongByteCountHoldsNoMask) {
  struct Case {
    INDEX pixX, pixY, ctBytes;
    BOOL bMask;
    BOOL bCurrentForItsSize;
  };
  const Case acase[] = {
      {4, 2, 8, TRUE, TRUE}, {4, 2, 7, FALSE, FALSE}, {4, 2, 9, FALSE, FALSE},
      {0, 0, 0, FALSE, TRUE}, {-3, 2, 0, FALSE, FALSE}, {0, 0, 5, FALSE, TRUE},
  };
  for (const Case &c : acase) {
    Ptr<CAmbientMaskCache> pamc = memNew<CAmbientMaskCache>();
    pamc->amc_pixSizeX = c.pixX;
    pamc->amc_pixSizeY = c.pixY;
    if (c.ctBytes > 0) pamc->amc_aubMask.New(c.ctBytes);
    EXPECT_EQ(pamc->GetMask() != nullptr, bool(c.bMask)) << c.pixX << "x" << c.pixY << " " << c.ctBytes;
    EXPECT_EQ(pamc->IsCurrentFor(c.pixX, c.pixY), c.bCurrentForItsSize) << c.pixX << "x" << c.pixY;
  }
}

TEST_F(LightMapBakerTest, TheMaskIsMadeOnceForItsSizeAndOnlyWithOcclusionOn) {
  CTextureBakerLightMap tb;
  tb.tb_ctNumSamples = 6;
  tb.tb_iOcclusionBlurRadius = 0;
  // 16 x 16 at precision 0.5: an 8 x 8 mask, one model draw per view.
  tb.UpdateAmbientMask(&lb_tbt);
  ASSERT_NE(tb.tb_pamcDirectionalAmbientMask, nullptr);
  EXPECT_EQ(tb.tb_pamcDirectionalAmbientMask->amc_pixSizeX, 8);
  EXPECT_EQ(tb.tb_pamcDirectionalAmbientMask->amc_aubMask.Count(), 64);
  EXPECT_EQ(_ctModelDraws, 6);
  EXPECT_EQ(ren_pfDepthBuffer, nullptr);
  EXPECT_EQ(shaGetForcedShader(), nullptr);
  tb.UpdateAmbientMask(&lb_tbt);
  EXPECT_EQ(_ctModelDraws, 6);
  // A contrast change keeps it; a new sample count makes it anew.
  tb.tb_fContrast = 2.0f;
  Change(tb, &tb.tb_fContrast);
  tb.UpdateAmbientMask(&lb_tbt);
  EXPECT_EQ(_ctModelDraws, 6);
  tb.tb_ctNumSamples = 7;
  Change(tb, &tb.tb_ctNumSamples);
  tb.UpdateAmbientMask(&lb_tbt);
  EXPECT_EQ(_ctModelDraws, 13);

  // 9 x 9 at precision 0.1 truncates to 0 x 0: an empty cache is already that mask.
  CTextureBakerLightMap tbSmall;
  tbSmall.tb_fMaskPrecision = 0.1f;
  SetSize(9, 9);
  _ctModelDraws = 0;
  tbSmall.UpdateAmbientMask(&lb_tbt);
  ASSERT_NE(tbSmall.tb_pamcDirectionalAmbientMask, nullptr);
  EXPECT_EQ(tbSmall.tb_pamcDirectionalAmbientMask->amc_pixSizeX, 0);
  EXPECT_EQ(tbSmall.tb_pamcDirectionalAmbientMask->amc_aubMask.Count(), 0);
  EXPECT_EQ(_ctModelDraws, 0);

  // With the occlusion off the call is a misuse: reported once, no cache made.
  CCodeGuardCounter cgc;
  CTextureBakerLightMap tbOff;
  tbOff.tb_bAmbientOcclusion = FALSE;
  tbOff.UpdateAmbientMask(&lb_tbt);
  tbOff.UpdateAmbientMask(&lb_tbt);
  EXPECT_EQ(cgc.Count(), 1);
  EXPECT_EQ(tbOff.tb_pamcDirectionalAmbientMask, nullptr);
}

TEST_F(LightMapBakerTest, TheMaskAskedForDuringASuperSampledBakeHasTheLightMapsSize) {
  CPaintLight pl("directional", FALSE);
  pl.pl_bAskMask = TRUE;
  pl.Initialize();
  CTextureBakerLightMap tb;
  tb.tb_ctNumSamples = 6;
  tb.tb_iOcclusionBlurRadius = 0;
  tb.tb_fBlurStrength = 0.0f;
  tb.Bake(&lb_tbt);
  ASSERT_EQ(_abcCalls.size(), 1u);
  EXPECT_EQ(_abcCalls[0].bc_pixWidth, 32);
  // The target is 32 x 32 then; the mask is half the light map's 16 x 16, not of the target.
  ASSERT_NE(tb.tb_pamcDirectionalAmbientMask, nullptr);
  EXPECT_EQ(tb.tb_pamcDirectionalAmbientMask->amc_pixSizeX, 8);
  EXPECT_EQ(tb.tb_pamcDirectionalAmbientMask->amc_pixSizeY, 8);
}

TEST_F(LightMapBakerTest, TheMaskOfAnOpenQuadIsFullAndOfACoveredOneTheFill) {
  // Six views on the spiral: z = −1, −0.6, −0.2, 0.2, 0.6, 1. The quad faces +z, so the last three see
  // it at cosines 0.2, 0.6 and 1: 51 + 153 + 255 = 459 summed, × 4 / 6 = 306, at most 255. Under a roof
  // at z 1 every view that sees the quad's face sees the roof first: nothing is summed and the texel
  // gets the fill alone, 0.2 × 255 = 51.
  struct Case {
    BOOL bRoof;
    FLOAT fFill;
    UBYTE ubExpected;
  };
  for (const Case &c : {Case{FALSE, 0.0f, 255}, Case{TRUE, 0.2f, 51}}) {
    CRoof roof(1.0f);
    if (c.bRoof) roof.Initialize();
    CTextureBakerLightMap tb;
    tb.tb_ctNumSamples = 6;
    tb.tb_fFillBrightness = c.fFill;
    tb.tb_fOcclusionRadius = 5.0f;
    tb.UpdateAmbientMask(&lb_tbt);
    ASSERT_NE(tb.tb_pamcDirectionalAmbientMask, nullptr);
    const CAmbientMaskCache &amc = *tb.tb_pamcDirectionalAmbientMask;
    ASSERT_NE(amc.GetMask(), nullptr);
    for (INDEX i = 0; i < amc.amc_aubMask.Count(); i++) {
      ASSERT_EQ(amc.amc_aubMask[i], c.ubExpected) << "texel " << i << (c.bRoof ? " roofed" : " open");
    }
  }
}

TEST_F(LightMapBakerTest, ASingleSampleLooksFromBelowInsteadOfDividingByZero) {
  // Set in code, past the ranges a change or a load would enforce: the one view stands at the lower pole,
  // from where the quad facing +z shows its back. Every texel is covered and gets nothing: with no fill
  // the mask is 0 (a view lost to a division by zero would leave the texels uncovered, at 127).
  CTextureBakerLightMap tb;
  tb.tb_ctNumSamples = 1;
  tb.tb_fFillBrightness = 0.0f;
  tb.tb_iOcclusionBlurRadius = 0;
  tb.UpdateAmbientMask(&lb_tbt);
  EXPECT_EQ(_ctModelDraws, 1);
  ASSERT_NE(tb.tb_pamcDirectionalAmbientMask, nullptr);
  const CAmbientMaskCache &amc = *tb.tb_pamcDirectionalAmbientMask;
  ASSERT_NE(amc.GetMask(), nullptr);
  for (INDEX i = 0; i < amc.amc_aubMask.Count(); i++) ASSERT_EQ(amc.amc_aubMask[i], 0) << "texel " << i;
}

} // namespace
