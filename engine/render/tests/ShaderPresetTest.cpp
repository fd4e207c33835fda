// Material presets: the configurations a platform keeps, editing a configuration's shader, drawing a
// surface pass by pass with the pink fallback, the debug rendering modes and the wire overlay, the preset
// that stands in for one that cannot be loaded, and the bone limit that loading sets.

#include "engine/render/tests/DefaultShaderTestSupport.h"

#include "core/meta/tests/MetaFileBytes.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/tests/GfxLibraryFixture.h"
#include "engine/render/MaterialAttributes.h"
#include "engine/render/ShaderPreset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

MD_MODULE("RenderPresetTest");

// A test shader's set: a tag naming the configuration, the render result it asks for and the state it
// reports.
class CPresetTestArgs : public CShaderArgs {
  MD_DECLARE_CLASS(CPresetTestArgs)
public:
  INDEX pta_iTag = 0;
  INDEX pta_iResult = 1;
  BOOL pta_bOpaque = TRUE;
  BOOL pta_bSingleSided = FALSE;
  BOOL pta_bThrow = FALSE;
  void Copy(const CShaderArgs &sa) override {
    const auto &pta = dynamic_cast<const CPresetTestArgs &>(sa);
    pta_iTag = pta.pta_iTag;
    pta_iResult = pta.pta_iResult;
    pta_bOpaque = pta.pta_bOpaque;
    pta_bSingleSided = pta.pta_bSingleSided;
    pta_bThrow = pta.pta_bThrow;
  }
  CShaderArgs *Clone() const override {
    auto *p = memNew<CPresetTestArgs>();
    p->Copy(*this);
    return p;
  }
};

MD_BEGIN_CLASS(CPresetTestArgs, CShaderArgs, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// What a test shader saw: the tag of its set, the set, and the preset current meanwhile.
struct CTestDraw {
  INDEX td_iTag;
  CShaderArgs *td_psa;
  CShaderPreset *td_pspCurrent;
};
std::vector<CTestDraw> _atdTest;

// What the default shader was asked to draw: its four colours, unlit, and the depth bias at the time.
struct CDefaultDraw {
  COLOR dd_colFrontFill, dd_colFrontWire, dd_colBackFill, dd_colBackWire;
  BOOL dd_bUnlit;
  FLOAT dd_fBias;
  CShaderPreset *dd_pspCurrent;
  bool operator==(const CDefaultDraw &dd) const {
    return dd_colFrontFill == dd.dd_colFrontFill && dd_colFrontWire == dd.dd_colFrontWire &&
           dd_colBackFill == dd.dd_colBackFill && dd_colBackWire == dd.dd_colBackWire && dd_bUnlit == dd.dd_bUnlit;
  }
};
std::vector<CDefaultDraw> _addDefault;

void PrintTo(const CDefaultDraw &dd, std::ostream *pos) {
  *pos << std::hex << "{fill " << dd.dd_colFrontFill << " wire " << dd.dd_colFrontWire << " back fill "
       << dd.dd_colBackFill << " back wire " << dd.dd_colBackWire << " unlit " << dd.dd_bUnlit << "}";
}

CDefaultDraw Colors(COLOR colFrontFill, COLOR colFrontWire, COLOR colBackFill = 0, COLOR colBackWire = 0,
                    BOOL bUnlit = TRUE) {
  return {colFrontFill, colFrontWire, colBackFill, colBackWire, bUnlit, 0.0f, nullptr};
}

INDEX TestRender(CShaderArgs *psa) {
  auto *ppta = dynamic_cast<CPresetTestArgs *>(psa);
  _atdTest.push_back({ppta != nullptr ? ppta->pta_iTag : -1, psa, shaGetCurrentShaderPreset()});
  if (ppta != nullptr && ppta->pta_bThrow) throw std::runtime_error("render failed");
  return ppta != nullptr ? ppta->pta_iResult : 1;
}

void TestState(CShaderArgs *psa, CShaderState &ss) {
  auto *ppta = dynamic_cast<CPresetTestArgs *>(psa);
  if (ppta == nullptr) return;
  ss.ss_bOpaque = ppta->pta_bOpaque;
  ss.ss_bSingleSided = ppta->pta_bSingleSided;
  ss.ss_ctMaxBoneMatrices = 40;
}

void TestInit(CShader *psh) { psh->sh_pfnRender = &TestRender; }

void SetupPresetTestShader(CShader *psh) {
  psh->sh_pfnInit = &TestInit;
  psh->sh_pfnGetState = &TestState;
  auto *pptaDefault = memNew<CPresetTestArgs>();
  pptaDefault->pta_iTag = 99;
  psh->sh_psaDefault = pptaDefault;
  psh->sh_psaScratch = memNew<CPresetTestArgs>();
}

INDEX SpyRender(CShaderArgs *psa) {
  auto *pdsa = dynamic_cast<CDefaultShaderArgs *>(psa);
  if (pdsa != nullptr) {
    _addDefault.push_back({pdsa->dsa_colFrontFill.value, pdsa->dsa_colFrontWire.value, pdsa->dsa_colBackFill.value,
                           pdsa->dsa_colBackWire.value, pdsa->dsa_bUnlit.value, dstState().rs_fBias,
                           shaGetCurrentShaderPreset()});
  }
  return shaDefaultShaderRender(psa);
}

// A set of a class the metadata does not know.
class CUnregisteredArgs : public CShaderArgs {
public:
  INDEX usa_iValue = 0;
  void Copy(const CShaderArgs &sa) override { usa_iValue = dynamic_cast<const CUnregisteredArgs &>(sa).usa_iValue; }
  CShaderArgs *Clone() const override {
    auto *p = memNew<CUnregisteredArgs>();
    p->usa_iValue = usa_iValue;
    return p;
  }
};

// A configuration's tag, or -1 without a test set.
INDEX TagOf(const CShaderConfig &sc) {
  auto *ppta = dynamic_cast<CPresetTestArgs *>(sc.sc_pspParams);
  return ppta != nullptr ? ppta->pta_iTag : -1;
}

class ShaderPresetTest : public CDefaultShaderFixture {
protected:
  void SetUp() override {
    CDefaultShaderFixture::SetUp();
    mdRunRegistrations("RenderPresetTest");
    spt_pshTest = memNew<CShader>(&SetupPresetTestShader);
    spt_pshTest->sh_pfnInit(spt_pshTest);
    _atdTest.clear();
    _addDefault.clear();
  }
  void TearDown() override {
    sha_iRenderingMode = -1;
    sha_bWireOverlay = FALSE;
    shaSetForcedShader(nullptr, nullptr);
    spt_pshTest = nullptr;
    CDefaultShaderFixture::TearDown();
  }

  // The default shader running, spied on, and a quad to draw.
  void StartDefaultShader() {
    shaStartDefaultShader();
    shaDefaultShader->sh_pfnRender = &SpyRender;
    SetQuad();
  }

  // A configuration of the test shader with its own set.
  static void SetConfig(CShaderConfig &sc, CShader *psh, INDEX iTag, INDEX iResult = 1, BOOL bOpaque = TRUE,
                        BOOL bSingleSided = FALSE) {
    sc.sc_pshShader = psh;
    auto *ppta = memNew<CPresetTestArgs>();
    ppta->pta_iTag = iTag;
    ppta->pta_iResult = iResult;
    ppta->pta_bOpaque = bOpaque;
    ppta->pta_bSingleSided = bSingleSided;
    memDeleteObject(sc.sc_pspParams);
    sc.sc_pspParams = ppta;
  }
  // A preset of n configurations of the test shader, tagged 1 to n.
  void Fill(CShaderPreset &sp, INDEX ct) {
    sp.sc_ascShaderConfigs.New(ct);
    for (INDEX i = 0; i < ct; i++) SetConfig(sp.sc_ascShaderConfigs[i], spt_pshTest, i + 1);
  }
  static std::vector<INDEX> TagsDrawn() {
    std::vector<INDEX> ai;
    for (const CTestDraw &td : _atdTest) ai.push_back(td.td_iTag);
    return ai;
  }

  Ptr<CShader> spt_pshTest;
};

TEST_F(ShaderPresetTest, FinalizingKeepsTheConfigurationsOfThePlatformInTheirOrder) {
  struct Case {
    EPlatform ePlatform;
    std::vector<INDEX> aiKept;
  };
  const Case cases[] = {{PLA_XBOX, {2, 3}}, {PLA_PC, {1, 2, 3}}, {EPlatform(4), {3}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(INDEX(c.ePlatform));
    CShaderPreset sp;
    Fill(sp, 3);
    sp.sc_ascShaderConfigs[0].sc_plaPlatform = PLA_PC;
    sp.sc_ascShaderConfigs[1].sc_plaPlatform = EPlatform(PLA_PC | PLA_XBOX);
    EXPECT_EQ(sp.sc_ascShaderConfigs[2].sc_plaPlatform, PLA_ALL);
    sp.Finalize(c.ePlatform, FALSE);
    std::vector<INDEX> aiTags;
    for (const CShaderConfig &sc : sp.sc_ascShaderConfigs) aiTags.push_back(TagOf(sc));
    EXPECT_EQ(aiTags, c.aiKept);
  }
  // Removing a configuration that does not exist changes nothing.
  CShaderPreset sp;
  Fill(sp, 2);
  sp.RemoveConfig(2);
  sp.RemoveConfig(-1);
  ASSERT_EQ(sp.sc_ascShaderConfigs.Count(), 2);
  sp.RemoveConfig(0);
  ASSERT_EQ(sp.sc_ascShaderConfigs.Count(), 1);
  EXPECT_EQ(TagOf(sp.sc_ascShaderConfigs[0]), 2);
}

TEST_F(ShaderPresetTest, EditingTheShaderGivesTheConfigurationAFreshSetOfItsClass) {
  CShaderConfig sc;
  SetConfig(sc, spt_pshTest, 5);
  CShaderArgs *psaOld = sc.sc_pspParams;
  CDataType *pdtConfig = CShaderConfig::md_pdtClassType;
  ASSERT_NE(pdtConfig, nullptr);
  // Another member changed: the set stays.
  mdtCallPostChange(pdtConfig, &sc, nullptr, &sc.sc_plaPlatform);
  EXPECT_EQ(sc.sc_pspParams, psaOld);

  // A shader set: a new set of the class of its default set, holding the defaults.
  shaStartDefaultShader();
  sc.sc_pshShader = shaDefaultShader;
  mdtCallPostChange(pdtConfig, &sc, nullptr, &sc.sc_pshShader);
  auto *pdsa = dynamic_cast<CDefaultShaderArgs *>(sc.sc_pspParams);
  ASSERT_NE(pdsa, nullptr);
  EXPECT_NE(static_cast<CShaderArgs *>(pdsa), shaDefaultShader->sh_psaDefault);
  EXPECT_EQ(pdsa->dsa_colFrontFill.value, 0xFFAAAAAAu);

  sc.sc_pshShader = spt_pshTest;
  sc.OnShaderChanged(&sc.sc_pshShader);
  auto *ppta = dynamic_cast<CPresetTestArgs *>(sc.sc_pspParams);
  ASSERT_NE(ppta, nullptr);
  EXPECT_EQ(ppta->pta_iTag, 99);

  // A shader whose set the metadata cannot make: the configuration gets a copy of its default set.
  Ptr<CShader> pshPlain = memNew<CShader>();
  auto *pusa = memNew<CUnregisteredArgs>();
  pusa->usa_iValue = 12;
  pshPlain->sh_psaDefault = pusa;
  sc.sc_pshShader = pshPlain;
  sc.OnShaderChanged(&sc.sc_pshShader);
  auto *pusaCopy = dynamic_cast<CUnregisteredArgs *>(sc.sc_pspParams);
  ASSERT_NE(pusaCopy, nullptr);
  EXPECT_NE(pusaCopy, pusa);
  EXPECT_EQ(pusaCopy->usa_iValue, 12);

  // No shader: no set.
  sc.sc_pshShader = nullptr;
  mdtCallPostChange(pdtConfig, &sc, nullptr, &sc.sc_pshShader);
  EXPECT_EQ(sc.sc_pspParams, nullptr);
}

TEST_F(ShaderPresetTest, ConfigurationsDrawInOrderAndFailuresShowInPink) {
  StartDefaultShader();
  CShaderPreset sp;
  Fill(sp, 4);
  SetConfig(sp.sc_ascShaderConfigs[1], spt_pshTest, 2, 0, TRUE);
  SetConfig(sp.sc_ascShaderConfigs[2], spt_pshTest, 3, 0, FALSE);
  // A configuration read with a shader and no set draws with the shader's default set.
  memDeleteObject(sp.sc_ascShaderConfigs[3].sc_pspParams);
  sp.sc_ascShaderConfigs[3].sc_pspParams = nullptr;

  EXPECT_EQ(PrepareShaderParams(&sp), 4);
  EXPECT_EQ(TagsDrawn(), (std::vector<INDEX>{1, 2, 3, 99}));
  EXPECT_EQ(_atdTest[3].td_psa, spt_pshTest->sh_psaDefault);
  EXPECT_EQ(_addDefault, (std::vector<CDefaultDraw>{Colors(0xFFFF7FFF, 0), Colors(0x80FF7FFF, 0)}));
  EXPECT_EQ(shaGetCurrentShaderPreset(), nullptr);

  // Without the default shader (its group is down) a failure draws nothing more.
  shaEndDefaultShader();
  _atdTest.clear();
  _addDefault.clear();
  ForgetCalls();
  EXPECT_EQ(PrepareShaderParams(&sp), 4);
  EXPECT_EQ(TagsDrawn(), (std::vector<INDEX>{1, 2, 3, 99}));
  EXPECT_TRUE(_addDefault.empty());
}

TEST_F(ShaderPresetTest, AForcedShaderOrNothingToDrawLetsOneShaderDrawOnce) {
  StartDefaultShader();
  CShaderPreset spEmpty;
  CShaderPreset sp;
  Fill(sp, 3);
  // No preset and a preset without configurations: the default shader with its own set.
  for (CShaderPreset *psp : {static_cast<CShaderPreset *>(nullptr), &spEmpty}) {
    _addDefault.clear();
    EXPECT_EQ(PrepareShaderParams(psp), 1);
    ASSERT_EQ(_addDefault.size(), 1u);
    EXPECT_EQ(_addDefault[0], Colors(0xFFAAAAAA, 0xFFEEEEEE));
    EXPECT_EQ(_addDefault[0].dd_pspCurrent, psp);
  }
  // A forced shader draws in place of every configuration, once, with the preset current meanwhile.
  auto *pptaForced = memNew<CPresetTestArgs>();
  pptaForced->pta_iTag = 7;
  shaSetForcedShader(spt_pshTest, pptaForced);
  _atdTest.clear();
  EXPECT_EQ(PrepareShaderParams(&sp), 1);
  ASSERT_EQ(_atdTest.size(), 1u);
  EXPECT_EQ(_atdTest[0].td_iTag, 7);
  EXPECT_EQ(_atdTest[0].td_pspCurrent, &sp);
  EXPECT_EQ(shaGetCurrentShaderPreset(), nullptr);
  shaSetForcedShader(nullptr, nullptr);
  memDeleteObject(pptaForced);
}

TEST_F(ShaderPresetTest, DebugModesDrawWithTheDefaultShader) {
  StartDefaultShader();
  CSavedValue<INDEX> svSurfaces(sha_ctMeshSurfaces);
  struct Case {
    const char *strName;
    INDEX iMode;
    BOOL bOverlay;
    std::vector<BOOL> abSingleSided; // one configuration each
    INDEX ctPrimitives;
    INDEX ctSurfaces;
    INDEX iResult;
    std::vector<CDefaultDraw> addExpected;
    std::vector<INDEX> aiTagsDrawn;
  };
  const Case cases[] = {
      {"0: nothing", 0, FALSE, {FALSE}, 1, 1, 0, {}, {}},
      {"0 with the overlay: the wire alone", 0, TRUE, {FALSE}, 1, 1, 1, {Colors(0, 0xFFDFDFDF)}, {}},
      {"1: wire front and back", 1, FALSE, {FALSE}, 1, 1, 1, {Colors(0, 0xFFFFFFFF, 0, 0xFF9F9F9F)}, {}},
      {"1 takes no overlay", 1, TRUE, {FALSE}, 1, 1, 1, {Colors(0, 0xFFFFFFFF, 0, 0xFF9F9F9F)}, {}},
      {"2: grey", 2, FALSE, {FALSE}, 1, 1, 1, {Colors(0xFF9F9F9F, 0)}, {}},
      {"2 with the overlay, which keeps nothing of it", 2, TRUE, {FALSE}, 1, 1, 2,
       {Colors(0xFF9F9F9F, 0), Colors(0, 0xFFDFDFDF)}, {}},
      {"3: white and lit", 3, FALSE, {FALSE}, 1, 1, 1, {Colors(0xFFFFFFFF, 0, 0, 0, FALSE)}, {}},
      {"4: overdraw, yellow backs for single-sided passes", 4, FALSE, {TRUE, FALSE}, 1, 1, 2,
       {Colors(0x10FFFFFF, 0, 0x10FFFF7F), Colors(0x10FFFFFF, 0, 0)}, {}},
      {"5: few primitives are red", 5, FALSE, {FALSE}, 128, 1, 1, {Colors(0xFFBF0000, 0xFFFF4040)}, {}},
      {"5: many primitives are cyan, on both sides when single-sided", 5, FALSE, {TRUE}, 1024, 1, 1,
       {Colors(0xFF00BFBF, 0xFF40FFFF, 0xFF00BFBF, 0xFF40FFFF)}, {}},
      {"5: no primitives", 5, FALSE, {FALSE}, 0, 1, 1, {Colors(0xFFBF0000, 0xFFFF4040)}, {}},
      {"6: one pass is dark green", 6, FALSE, {FALSE}, 1, 1, 1, {Colors(0xFF007F00, 0xFF803F80)}, {}},
      {"6: five passes are red", 6, FALSE, {FALSE, FALSE, FALSE, FALSE, FALSE}, 1, 1, 1,
       {Colors(0xFFFF0000, 0xFFFF8000)}, {}},
      {"7: one surface and one pass", 7, FALSE, {FALSE}, 1, 1, 1, {Colors(0xFF00FFFF, 0)}, {}},
      {"7: three surfaces and one pass", 7, FALSE, {FALSE}, 1, 3, 1, {Colors(0xFFFFFF00, 0)}, {}},
      {"7: many surfaces", 7, FALSE, {FALSE, FALSE}, 1, 40, 1, {Colors(0xFFFF0000, 0)}, {}},
      {"another mode draws the configurations", 9, FALSE, {FALSE, FALSE}, 1, 1, 2, {}, {1, 2}},
      {"the overlay over normal drawing", -1, TRUE, {FALSE, FALSE, FALSE}, 1, 1, 4, {Colors(0, 0xFFDFDFDF)},
       {1, 2, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CShaderPreset sp;
    sp.sc_ascShaderConfigs.New(INDEX(c.abSingleSided.size()));
    for (size_t i = 0; i < c.abSingleSided.size(); i++) {
      SetConfig(sp.sc_ascShaderConfigs[INDEX(i)], spt_pshTest, INDEX(i) + 1, 1, TRUE, c.abSingleSided[i]);
    }
    shaSetPrimitives(GFX_QUADS, c.ctPrimitives);
    sha_ctMeshSurfaces = c.ctSurfaces;
    sha_iRenderingMode = c.iMode;
    sha_bWireOverlay = c.bOverlay;
    _addDefault.clear();
    _atdTest.clear();
    ForgetCalls();
    EXPECT_EQ(PrepareShaderParams(&sp), c.iResult);
    EXPECT_EQ(_addDefault, c.addExpected);
    EXPECT_EQ(TagsDrawn(), c.aiTagsDrawn);
    // Under the overlay everything else is pushed back; the overlay itself and what follows are not.
    const BOOL bOverlay = c.bOverlay && c.iMode != 1;
    for (size_t i = 0; i < _addDefault.size(); i++) {
      const BOOL bIsOverlay = bOverlay && i + 1 == _addDefault.size();
      EXPECT_EQ(_addDefault[i].dd_fBias, bOverlay && !bIsOverlay ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(dstState().rs_fBias, 0.0f);
  }
}

TEST_F(ShaderPresetTest, TemporarySetsAndTheBiasAreUndoneWhenAPassThrows) {
  StartDefaultShader();
  CShaderPreset sp;
  Fill(sp, 2);
  static_cast<CPresetTestArgs *>(sp.sc_ascShaderConfigs[1].sc_pspParams)->pta_bThrow = TRUE;
  const ULONG ctSets = memStatsOf<CDefaultShaderArgs>()->as_ctObjects;
  sha_iRenderingMode = 9;
  sha_bWireOverlay = TRUE;
  EXPECT_THROW(PrepareShaderParams(&sp), std::runtime_error);
  EXPECT_EQ(dstState().rs_fBias, 0.0f);
  EXPECT_EQ(memStatsOf<CDefaultShaderArgs>()->as_ctObjects, ctSets);
  // The same preset in every mode leaves no set behind.
  static_cast<CPresetTestArgs *>(sp.sc_ascShaderConfigs[1].sc_pspParams)->pta_bThrow = FALSE;
  for (INDEX iMode = -1; iMode <= 8; iMode++) {
    for (BOOL bOverlay : {FALSE, TRUE}) {
      sha_iRenderingMode = iMode;
      sha_bWireOverlay = bOverlay;
      PrepareShaderParams(&sp);
      EXPECT_EQ(dstState().rs_fBias, 0.0f);
    }
  }
  EXPECT_EQ(memStatsOf<CDefaultShaderArgs>()->as_ctObjects, ctSets);
}

TEST_F(ShaderPresetTest, TheSurfaceCountStartsAtOne) { EXPECT_EQ(sha_ctMeshSurfaces, 1); }

} // namespace

namespace {

Ptr<CTexture> _ptxReplacement;
CResource *ReplacementTexture() { return _ptxReplacement.Get(); }

TEST_F(ShaderPresetTest, TheReplacementPresetDrawsTheDefaultShaderInWhiteWithTheReplacementTexture) {
  shaStartDefaultShader();
  const BOOL bOwnRegistry = resGetResourceClassList() == nullptr;
  if (bOwnRegistry) resCreateResourceTypeRegistry();
  mtrRegisterMaterialTypes();
  _ptxReplacement = memNew<CStaticTexture>();
  resRegisterReplacementCreator(IDENT("CTexture"), &ReplacementTexture);
  {
    const Ptr<CResource> prs(resCreateReplacement(IDENT("CShaderPreset")));
    auto *psp = dynamic_cast<CShaderPreset *>(prs.Get());
    ASSERT_NE(psp, nullptr);
    EXPECT_TRUE(psp->IsReplacement());
    ASSERT_EQ(psp->sc_ascShaderConfigs.Count(), 1);
    const CShaderConfig &sc = psp->sc_ascShaderConfigs[0];
    EXPECT_EQ(sc.sc_pshShader.Get(), shaDefaultShader.Get());
    EXPECT_EQ(sc.sc_plaPlatform, PLA_ALL);
    auto *pdsa = dynamic_cast<CDefaultShaderArgs *>(sc.sc_pspParams);
    ASSERT_NE(pdsa, nullptr);
    EXPECT_NE(static_cast<CShaderArgs *>(pdsa), shaDefaultShader->sh_psaDefault);
    EXPECT_EQ(pdsa->dsa_colFrontFill.value, 0xFFFFFFFFu);
    EXPECT_EQ(pdsa->dsa_colFrontWire.value, 0u);
    EXPECT_EQ(pdsa->dsa_colBackFill.value, 0u);
    EXPECT_EQ(pdsa->dsa_colBackWire.value, 0u);
    EXPECT_EQ(pdsa->dsa_bUnlit.value, FALSE);
    EXPECT_EQ(pdsa->dsa_idUVMap.value, IDENT("Default"));
    EXPECT_EQ(pdsa->dsa_ptexTexture.value.Get(), _ptxReplacement.Get());
    EXPECT_EQ(pdsa->dsa_fScaleU.value, 10.0f);
    EXPECT_EQ(pdsa->dsa_fScaleV.value, 10.0f);
    EXPECT_EQ(pdsa->dsa_fOffsetU.value, 0.0f);
    EXPECT_EQ(pdsa->dsa_fOffsetV.value, 0.0f);
    EXPECT_EQ(psp->mtr_iMaxBoneMatrices, 26);
  }
  resUnregisterReplacementCreator(IDENT("CTexture"), &ReplacementTexture);
  _ptxReplacement = nullptr;

  // Without the default shader the configuration keeps the plain shader that stands in, and no set.
  shaEndDefaultShader();
  {
    const Ptr<CResource> prs(resCreateReplacement(IDENT("CShaderPreset")));
    auto *psp = dynamic_cast<CShaderPreset *>(prs.Get());
    ASSERT_NE(psp, nullptr);
    ASSERT_EQ(psp->sc_ascShaderConfigs.Count(), 1);
    EXPECT_NE(psp->sc_ascShaderConfigs[0].sc_pshShader.Get(), nullptr);
    EXPECT_EQ(psp->sc_ascShaderConfigs[0].sc_pspParams, nullptr);
  }
  // Stopped, the service takes its creator away: a plain preset stands in.
  mtrUnregisterMaterialTypes();
  {
    const Ptr<CResource> prs(resCreateReplacement(IDENT("CShaderPreset")));
    auto *psp = dynamic_cast<CShaderPreset *>(prs.Get());
    ASSERT_NE(psp, nullptr);
    EXPECT_EQ(psp->sc_ascShaderConfigs.Count(), 0);
  }
  if (bOwnRegistry) resDeleteResourceTypeRegistry();
}

TEST_F(ShaderPresetTest, LoadingAndEditingLimitTheBonesToWhatTheShadersSkin) {
  shaStartDefaultShader();
  struct Case {
    const char *strName;
    INDEX ctRegisters;
    BOOL bWithTestShader; // the test shader skins 40
    INDEX ctExpected;
  };
  const Case cases[] = {
      {"the default shader with 96 registers", 96, FALSE, 26},
      {"the default shader with many registers", 1024, FALSE, 255},
      {"the fewest of two shaders", 1024, TRUE, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    gfx_ctVertexProgramConstants = c.ctRegisters;
    CShaderPreset sp;
    sp.sc_ascShaderConfigs.New(c.bWithTestShader ? 2 : 1);
    sp.sc_ascShaderConfigs[0].sc_pshShader = shaDefaultShader;
    sp.sc_ascShaderConfigs[0].OnShaderChanged(&sp.sc_ascShaderConfigs[0].sc_pshShader);
    if (c.bWithTestShader) SetConfig(sp.sc_ascShaderConfigs[1], spt_pshTest, 1);
    sp.mtr_iMaxBoneMatrices = 7;
    mdtNotifyPostLoad(CShaderPreset::md_pdtClassType, &sp);
    EXPECT_EQ(sp.mtr_iMaxBoneMatrices, c.ctExpected);
    sp.mtr_iMaxBoneMatrices = 7;
    mdtCallPostChange(CShaderPreset::md_pdtClassType, &sp, nullptr, &sp.sc_ascShaderConfigs);
    EXPECT_EQ(sp.mtr_iMaxBoneMatrices, c.ctExpected);
  }
  // A shader still waiting for its load is not asked while the file is read: the limit waits for the first
  // draw, which loads it.
  {
    StartDefaultShader();
    CShaderPreset sp;
    Fill(sp, 1);
    spt_pshTest->so_ulFlags |= SOF_RESOLVE;
    mdtNotifyPostLoad(CShaderPreset::md_pdtClassType, &sp);
    EXPECT_EQ(sp.mtr_iMaxBoneMatrices, 255);
    EXPECT_TRUE(sp.mtr_bBoneLimitPending);
    EXPECT_EQ(PrepareShaderParams(&sp), 1);
    EXPECT_EQ(sp.mtr_iMaxBoneMatrices, 40);
    EXPECT_FALSE(sp.mtr_bBoneLimitPending);
  }
  // No configurations: the renderer may pass as many as it likes.
  CShaderPreset sp;
  mdtNotifyPostLoad(CShaderPreset::md_pdtClassType, &sp);
  EXPECT_EQ(sp.mtr_iMaxBoneMatrices, 255);
}

} // namespace

namespace {

std::vector<UBYTE> WrittenPreset(CShaderPreset &sp, BOOL bText) { return mdtestWrite(sp.mdGetDataType(), &sp, bText); }

CMetaPointer ReadPreset(const std::vector<UBYTE> &aub, std::string &strError) { return mdtestRead(aub, strError); }

TEST_F(ShaderPresetTest, APresetFileComesBackWithItsConfigurationsAndANewBoneLimit) {
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    Ptr<CShaderPreset> psp = memNew<CShaderPreset>();
    psp->sc_ascShaderConfigs.New(3);
    // The default shader's values are not saved: its set comes back as a new one is.
    auto *pdsa = memNew<CDefaultShaderArgs>();
    pdsa->dsa_colFrontFill.value = 0xFF123456;
    psp->sc_ascShaderConfigs[0].sc_pspParams = pdsa;
    psp->sc_ascShaderConfigs[0].sc_plaPlatform = PLA_PC;
    SetConfig(psp->sc_ascShaderConfigs[1], nullptr, 4);
    psp->sc_ascShaderConfigs[1].sc_plaPlatform = PLA_XBOX;
    psp->mtr_iMaxBoneMatrices = 7;

    const std::vector<UBYTE> aub = WrittenPreset(*psp, bText);
    std::string strError;
    const CMetaPointer mp = ReadPreset(aub, strError);
    ASSERT_TRUE(mp.IsValid()) << strError;
    Ptr<CShaderPreset> pspRead = dynamic_cast<CShaderPreset *>(static_cast<CObject *>(mp.mp_pObject));
    ASSERT_NE(pspRead.Get(), nullptr);
    ASSERT_EQ(pspRead->sc_ascShaderConfigs.Count(), 3);
    const CShaderConfig &scRead0 = pspRead->sc_ascShaderConfigs[0];
    EXPECT_EQ(scRead0.sc_plaPlatform, PLA_PC);
    EXPECT_EQ(scRead0.sc_pshShader.Get(), nullptr);
    auto *pdsaRead = dynamic_cast<CDefaultShaderArgs *>(scRead0.sc_pspParams);
    ASSERT_NE(pdsaRead, nullptr);
    EXPECT_EQ(pdsaRead->dsa_colFrontFill.value, 0xFFAAAAAAu);
    const CShaderConfig &scRead1 = pspRead->sc_ascShaderConfigs[1];
    EXPECT_EQ(scRead1.sc_plaPlatform, PLA_XBOX);
    EXPECT_NE(dynamic_cast<CPresetTestArgs *>(scRead1.sc_pspParams), nullptr);
    EXPECT_EQ(pspRead->sc_ascShaderConfigs[2].sc_plaPlatform, PLA_ALL);
    EXPECT_EQ(pspRead->sc_ascShaderConfigs[2].sc_pspParams, nullptr);
    // A stored limit never survives loading; shaders that report none leave the most.
    EXPECT_EQ(pspRead->mtr_iMaxBoneMatrices, 255);
  }
}

TEST_F(ShaderPresetTest, DamagedPresetFilesFailWithAnError) {
  Ptr<CShaderPreset> psp = memNew<CShaderPreset>();
  Fill(*psp, 2);
  const std::vector<UBYTE> aub = WrittenPreset(*psp, FALSE);
  // Cut short at every length, and with single bytes changed: an error or a preset, never a crash.
  std::vector<std::vector<UBYTE>> aaubDamaged;
  // Cut short (the trailing bytes a reader does not need may go) ...
  for (size_t ct = 0; ct < aub.size(); ct += 7) aaubDamaged.emplace_back(aub.begin(), aub.begin() + ptrdiff_t(ct));
  // ... and single bytes changed.
  for (size_t i = 0; i < aub.size(); i += 5) {
    aaubDamaged.push_back(aub);
    aaubDamaged.back()[i] ^= 0xA5;
  }
  INDEX ctRefused = 0;
  for (const std::vector<UBYTE> &aubDamaged : aaubDamaged) {
    std::string strError;
    const CMetaPointer mp = ReadPreset(aubDamaged, strError);
    if (!mp.IsValid()) {
      EXPECT_FALSE(strError.empty());
      ctRefused++;
      continue;
    }
    // What was read is still a sound preset: drawing it in any mode works.
    auto *pspRead = dynamic_cast<CShaderPreset *>(static_cast<CObject *>(mp.mp_pObject));
    if (pspRead == nullptr) {
      mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
      continue;
    }
    const Ptr<CShaderPreset> pspHeld(pspRead);
    for (INDEX iMode = -1; iMode <= 8; iMode++) {
      sha_iRenderingMode = iMode;
      PrepareShaderParams(pspRead);
    }
    sha_iRenderingMode = -1;
  }
  // The header alone is enough to refuse most of them.
  EXPECT_GT(ctRefused, INDEX(aaubDamaged.size() / 2));
}

} // namespace
