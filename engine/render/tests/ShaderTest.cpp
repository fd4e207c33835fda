// Shaders: the shader list and its init and release passes, which shader and which set ExecShader runs,
// the input frame and the scratch set around a render, the merged state of a material's configurations
// and the "Shader" service.

#include "engine/render/Shader.h"
#include "engine/render/ShaderArgs.h"
#include "engine/render/ShaderModifiers.h"
#include "engine/render/ShaderPreset.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/GfxStartup.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/tests/GfxRecorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

MD_MODULE("RenderShaderTest");

// A set whose "Scale" modifiers and inputs can supply; the state function reads its row from it.
class CShaderTestArgs : public CShaderArgs {
  MD_DECLARE_CLASS(CShaderTestArgs)
public:
  CShaderArgValFLOAT sta_valScale;
  void Copy(const CShaderArgs &sa) override {
    sta_valScale.Copy(dynamic_cast<const CShaderTestArgs &>(sa).sta_valScale);
  }
  CShaderArgs *Clone() const override {
    auto *p = memNew<CShaderTestArgs>();
    p->Copy(*this);
    return p;
  }
};

class CShaderOtherArgs : public CShaderArgs {
  MD_DECLARE_CLASS(CShaderOtherArgs)
public:
  void Copy(const CShaderArgs &) override {}
  CShaderArgs *Clone() const override { return memNew<CShaderOtherArgs>(); }
};

MD_BEGIN_CLASS(CShaderTestArgs, CShaderArgs, 1, MDO_CREATABLE)
  MD_MEMBER(sta_valScale, "1").Label("Scale")
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderOtherArgs, CShaderArgs, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// What each render saw: the shader's tag, the set, its scale and the frames pushed at the time.
struct CRenderSeen {
  char rs_chShader;
  CShaderArgs *rs_psa;
  FLOAT rs_fScale;
  INDEX rs_ctFrames;
};
std::vector<CRenderSeen> _arsSeen;
std::string _strTrace;
BOOL _bShaderThrow = FALSE;
// The state each configuration reports, chosen by its set's scale.
std::vector<CShaderState> _assStates;

FLOAT ScaleOf(CShaderArgs *psa) {
  auto *psta = dynamic_cast<CShaderTestArgs *>(psa);
  return psta != nullptr ? psta->sta_valScale.value : -1.0f;
}

template <char chTag> INDEX Render(CShaderArgs *psa) {
  _arsSeen.push_back({chTag, psa, ScaleOf(psa), shaGetInputFrameCount()});
  if (_bShaderThrow) throw std::runtime_error("render failed");
  return 1;
}
template <char chTag> void Init(CShader *psh) {
  _strTrace += std::string("I") + chTag;
  psh->sh_pfnRender = &Render<chTag>;
}
template <char chTag> void Release() { _strTrace += std::string("R") + chTag; }

void DescribeByScale(CShaderArgs *psa, CShaderState &ss) {
  const INDEX iRow = INDEX(ScaleOf(psa));
  if (iRow >= 0 && iRow < INDEX(_assStates.size())) ss = _assStates[size_t(iRow)];
}

template <char chTag> void SetupTestShader(CShader *psh) {
  psh->sh_pfnInit = &Init<chTag>;
  psh->sh_pfnRelease = &Release<chTag>;
  psh->sh_pfnGetState = &DescribeByScale;
  auto *pstaDefault = memNew<CShaderTestArgs>();
  pstaDefault->sta_valScale.value = 1.0f;
  psh->sh_psaDefault = pstaDefault;
  psh->sh_psaScratch = memNew<CShaderTestArgs>();
  psh->sh_psaScratch->Copy(*pstaDefault);
}

CShader *NewShader(FShaderSetup pfSetup) {
  CShader *psh = memNew<CShader>(pfSetup);
  psh->sh_pfnInit(psh);
  return psh;
}

CShaderTestArgs *NewArgs(FLOAT fScale) {
  auto *psta = memNew<CShaderTestArgs>();
  psta->sta_valScale.value = fScale;
  return psta;
}

// A constant modifier publishing a scale under "Scale".
CShaderModifier *NewScaleModifier(FLOAT fScale) {
  auto *pcsm = memNew<CConstantShaderModifier>();
  pcsm->csm_idDst = IDENT("Scale");
  auto *psavf = memNew<CShaderArgValFLOAT>();
  psavf->value = fScale;
  pcsm->csm_psav = psavf;
  return pcsm;
}

class ShaderTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("RenderShaderTest");
    Reset();
  }
  void TearDown() override {
    Reset();
    GfxRecorderFixture::TearDown();
  }
  static void Reset() {
    while (shaGetInputFrameCount() > 0) shaPopInputs();
    shaSetForcedShader(nullptr, nullptr);
    shaSetDefaultShader(nullptr, nullptr);
    _arsSeen.clear();
    _strTrace.clear();
    _bShaderThrow = FALSE;
    _assStates.clear();
  }
};

// The two argument sets are what the metadata knows of a shader, by their persistent IDs, as its own.
TEST_F(ShaderTest, TheArgumentSetsAreTheShadersDescribedMembers) {
  const auto *pdts = static_cast<CDataType_Struct *>(CShader::mdGetStaticType());
  struct Case {
    const char *c_strMember;
    const char *c_strID;
  };
  const Case acases[] = {{"sh_psaDefault", "1"}, {"sh_psaScratch", "2"}};
  for (const Case &c : acases) {
    const CDataType_StructMember *psm = pdts->FindMember(c.c_strMember);
    ASSERT_NE(psm, nullptr) << c.c_strMember;
    EXPECT_STREQ(psm->sm_idID.ConstData(), c.c_strID);
    EXPECT_EQ(psm->sm_ulFlags & SMF_OWNED, SMF_OWNED) << c.c_strMember;
  }
  EXPECT_EQ(pdts->FindMember("sh_pfnRender"), nullptr);
}

TEST_F(ShaderTest, TheListHoldsShadersBuiltWithSetupAndLosesThemOnDeletion) {
  const INDEX ctBefore = shaGetShaderCount();
  CShader *pshA = memNew<CShader>(&SetupTestShader<'A'>);
  CShader *pshB = memNew<CShader>(&SetupTestShader<'B'>);
  CShader *pshC = memNew<CShader>(&SetupTestShader<'C'>);
  CShader *pshMeta = memNew<CShader>(); // as a file read makes one: never listed
  ASSERT_EQ(shaGetShaderCount(), ctBefore + 3);
  EXPECT_EQ(shaGetShader(ctBefore), pshA);
  EXPECT_EQ(shaGetShader(ctBefore + 2), pshC);
  EXPECT_EQ(shaGetShader(-1), nullptr);
  EXPECT_EQ(shaGetShader(ctBefore + 3), nullptr);
  // The last shader takes the place of the one that leaves.
  memDeleteObject(pshA);
  ASSERT_EQ(shaGetShaderCount(), ctBefore + 2);
  EXPECT_EQ(shaGetShader(ctBefore), pshC);
  EXPECT_EQ(shaGetShader(ctBefore + 1), pshB);
  // Leaving a list it was never in changes nothing; the owned sets go with every shader (the leak check
  // of the build sees any left).
  memDeleteObject(pshMeta);
  EXPECT_EQ(shaGetShaderCount(), ctBefore + 2);
  memDeleteObject(pshB);
  memDeleteObject(pshC);
  EXPECT_EQ(shaGetShaderCount(), ctBefore);
}

TEST_F(ShaderTest, AReloadReleasesEveryShaderBeforeAnyInit) {
  CShader *pshA = memNew<CShader>(&SetupTestShader<'A'>);
  CShader *pshB = memNew<CShader>(&SetupTestShader<'B'>);
  _strTrace.clear();
  shaReloadShaders();
  EXPECT_EQ(_strTrace, "RARBIAIB");
  _strTrace.clear();
  shaEndShaders();
  shaInitShaders();
  EXPECT_EQ(_strTrace, "RARBIAIB");
  EXPECT_EQ(gfx_iPixelProgramVersionInUse, gfxGetPixelProgramVersion());
  memDeleteObject(pshA);
  memDeleteObject(pshB);
}

TEST_F(ShaderTest, ExecShaderChoosesTheShaderAndTheSet) {
  CShader *pshA = NewShader(&SetupTestShader<'A'>);
  CShader *pshDefault = NewShader(&SetupTestShader<'D'>);
  CShader *pshForced = NewShader(&SetupTestShader<'F'>);
  CShaderTestArgs *pstaMine = NewArgs(7.0f);
  CShaderTestArgs *pstaDefault = NewArgs(8.0f);
  CShaderTestArgs *pstaForced = NewArgs(9.0f);
  CShaderOtherArgs soa;

  struct Case {
    CShader *pshGiven;
    CShaderArgs *psaGiven;
    BOOL bForced;
    char chShader;     // the shader that runs
    CShaderArgs *psa;  // and the set it reads
  };
  const Case cases[] = {
      {pshA, pstaMine, FALSE, 'A', pstaMine},
      // A set of a foreign class, or none, is replaced by the shader's own default set.
      {pshA, &soa, FALSE, 'A', pshA->sh_psaDefault},
      {pshA, nullptr, FALSE, 'A', pshA->sh_psaDefault},
      // No shader: the default shader with its global set.
      {nullptr, nullptr, FALSE, 'D', pstaDefault},
      {nullptr, pstaMine, FALSE, 'D', pstaDefault},
      // A forced shader ignores what it was given.
      {pshA, pstaMine, TRUE, 'F', pstaForced},
      {nullptr, nullptr, TRUE, 'F', pstaForced},
  };
  shaSetDefaultShader(pshDefault, pstaDefault);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.chShader) + (c.bForced ? " forced" : ""));
    _arsSeen.clear();
    if (c.bForced) shaSetForcedShader(pshForced, pstaForced);
    EXPECT_EQ(ExecShader(c.pshGiven, c.psaGiven), 1);
    shaSetForcedShader(nullptr, nullptr);
    ASSERT_EQ(_arsSeen.size(), 1u);
    EXPECT_EQ(_arsSeen[0].rs_chShader, c.chShader);
    EXPECT_EQ(_arsSeen[0].rs_psa, c.psa);
    // The render ran inside a frame of its own, popped afterwards.
    EXPECT_EQ(_arsSeen[0].rs_ctFrames, 1);
    EXPECT_EQ(shaGetInputFrameCount(), 0);
  }
  EXPECT_EQ(gfx_grsRenderState.grs_eSimpleShader, GFU_SHD_POS_TEX);
  EXPECT_EQ(gfx_grsRenderState.grs_colColor, 0xFFFFFFFFUL);

  // Half a pair clears the forced shader rather than run one without arguments.
  shaSetForcedShader(pshForced, nullptr);
  EXPECT_EQ(shaGetForcedShader(), nullptr);
  EXPECT_EQ(shaGetForcedShaderArgs(), nullptr);
  // Without a default shader a null shader draws nothing.
  shaSetDefaultShader(nullptr, nullptr);
  _arsSeen.clear();
  EXPECT_EQ(ExecShader(nullptr, pstaMine), 0);
  EXPECT_TRUE(_arsSeen.empty());

  memDeleteObject(pstaMine);
  memDeleteObject(pstaDefault);
  memDeleteObject(pstaForced);
  memDeleteObject(pshA);
  memDeleteObject(pshDefault);
  memDeleteObject(pshForced);
}

TEST_F(ShaderTest, InputsFillTheScratchSetWhichIsRestoredOnEveryWayOut) {
  CShader *psh = NewShader(&SetupTestShader<'A'>);
  CShaderTestArgs *psta = NewArgs(7.0f);
  psta->sa_smlModifiers.sml_csmModifiers.Add(NewScaleModifier(5.0f));

  for (const BOOL bThrow : {FALSE, TRUE}) {
    SCOPED_TRACE(bThrow ? "throwing" : "returning");
    _arsSeen.clear();
    _bShaderThrow = bThrow;
    if (bThrow) {
      EXPECT_THROW(ExecShader(psh, psta), std::runtime_error);
    } else {
      EXPECT_EQ(ExecShader(psh, psta), 1);
    }
    // The modifier's input reached the working copy, never the caller's set.
    ASSERT_EQ(_arsSeen.size(), 1u);
    EXPECT_EQ(_arsSeen[0].rs_psa, psh->sh_psaScratch);
    EXPECT_EQ(_arsSeen[0].rs_fScale, 5.0f);
    EXPECT_EQ(psta->sta_valScale.value, 7.0f);
    EXPECT_EQ(ScaleOf(psh->sh_psaScratch), 1.0f);
    EXPECT_EQ(shaGetInputFrameCount(), 0);
  }
  _bShaderThrow = FALSE;

  // The state query sees only inputs already on the stack, and restores the scratch set too.
  _assStates.assign(6, CShaderState());
  _assStates[5].ss_ctMaxBoneMatrices = 55;
  CShaderState ss;
  GetShaderState(psh, psta, ss);
  EXPECT_EQ(ss.ss_ctMaxBoneMatrices, 0); // scale 7: no row, the defaults stay
  shaPushInputs(&psta->sa_smlModifiers);
  GetShaderState(psh, psta, ss);
  shaPopInputs();
  EXPECT_EQ(ss.ss_ctMaxBoneMatrices, 55);
  EXPECT_EQ(ScaleOf(psh->sh_psaScratch), 1.0f);

  memDeleteObject(psta);
  memDeleteObject(psh);
}

// A state row: opaque, blend type, alpha reference, depth comparison, bone limit, single-sided, unlit.
CShaderState Row(BOOL bOpaque, GfuBlendType bt, FLOAT fAlphaRef, GfxComp dc, INDEX ctBones, BOOL bSingle = FALSE,
                 BOOL bUnlit = FALSE) {
  CShaderState ss;
  ss.ss_bOpaque = bOpaque;
  ss.ss_btBlendType = bt;
  ss.ss_fAlphaReference = fAlphaRef;
  ss.ss_dcDepthCompare = dc;
  ss.ss_ctMaxBoneMatrices = ctBones;
  ss.ss_bSingleSided = bSingle;
  ss.ss_bUnlit = bUnlit;
  // Alpha-tested rows name their map, so that the test sees whose alpha fields were taken.
  if (fAlphaRef > 0.0f || !bOpaque) ss.ss_fAlphaScaleU = fAlphaRef > 0.0f ? 2.0f : 3.0f;
  return ss;
}

TEST_F(ShaderTest, APresetsStateMergesItsConfigurations) {
  CShader *psh = NewShader(&SetupTestShader<'A'>);
  struct Case {
    const char *strName;
    std::vector<CShaderState> assRows; // configuration i draws with row i
    BOOL bOpaque;
    GfuBlendType bt;
    FLOAT fAlphaRef;
    FLOAT fAlphaScaleU;
    INDEX ctBones;
    BOOL bSingleSided;
    BOOL bUnlit;
  };
  const Case cases[] = {
      {"only blended", {Row(FALSE, GFU_BT_TRANSLUCENT, 0, GFX_LESS_EQUAL, 40)},
       FALSE, GFU_BT_TRANSLUCENT, 0, 3.0f, 40, FALSE, FALSE},
      {"opaque first wins over what follows",
       {Row(TRUE, GFU_BT_OPAQUE, 0, GFX_LESS_EQUAL, 26, FALSE, TRUE),
        Row(FALSE, GFU_BT_ADD, 0, GFX_LESS_EQUAL, 40, TRUE, TRUE)},
       TRUE, GFU_BT_OPAQUE, 0, 1.0f, 26, TRUE, TRUE},
      {"every configuration without a bone limit",
       {Row(TRUE, GFU_BT_OPAQUE, 0, GFX_LESS_EQUAL, 999), Row(TRUE, GFU_BT_OPAQUE, 0, GFX_LESS_EQUAL, 1200)},
       TRUE, GFU_BT_OPAQUE, 0, 1.0f, 0, FALSE, FALSE},
      // An alpha-tested base keeps its alpha fields; a blended pass on equal depth over it is skipped, so
      // nothing blended was seen and the merge is opaque.
      {"alpha-tested with an equal-depth decal",
       {Row(TRUE, GFU_BT_OPAQUE, 0.5f, GFX_LESS_EQUAL, 30), Row(FALSE, GFU_BT_ADD, 0, GFX_EQUAL, 999)},
       TRUE, GFU_BT_OPAQUE, 0.5f, 2.0f, 30, FALSE, FALSE},
      // The same over a blended pass that does not sit on it: the pass decides the blend.
      {"alpha-tested with a blended pass",
       {Row(TRUE, GFU_BT_OPAQUE, 0.5f, GFX_LESS_EQUAL, 30), Row(FALSE, GFU_BT_ADD, 0, GFX_LESS_EQUAL, 999)},
       FALSE, GFU_BT_ADD, 0.5f, 3.0f, 30, FALSE, FALSE},
      // An opaque pass on equal depth covers nothing new.
      {"opaque on equal depth after blended",
       {Row(FALSE, GFU_BT_TRANSLUCENT, 0, GFX_LESS_EQUAL, 10), Row(TRUE, GFU_BT_OPAQUE, 0, GFX_EQUAL, 10)},
       FALSE, GFU_BT_OPAQUE, 0, 3.0f, 10, FALSE, FALSE},
  };
  // The presets share the shader: the test's own reference keeps it.
  const Ptr<CShader> pshHeld(psh);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    _assStates = c.assRows;
    CShaderPreset sp;
    sp.sc_ascShaderConfigs.New(INDEX(c.assRows.size()));
    for (size_t i = 0; i < c.assRows.size(); i++) {
      sp.sc_ascShaderConfigs[INDEX(i)].sc_pshShader = psh;
      sp.sc_ascShaderConfigs[INDEX(i)].sc_pspParams = NewArgs(FLOAT(i));
    }
    CShaderState ss;
    shaGetShaderPresetState(&sp, ss);
    EXPECT_EQ(ss.ss_bOpaque, c.bOpaque);
    EXPECT_EQ(ss.ss_btBlendType, c.bt);
    EXPECT_EQ(ss.ss_fAlphaReference, c.fAlphaRef);
    EXPECT_EQ(ss.ss_fAlphaScaleU, c.fAlphaScaleU);
    EXPECT_EQ(ss.ss_ctMaxBoneMatrices, c.ctBones);
    EXPECT_EQ(ss.ss_bSingleSided, c.bSingleSided);
    EXPECT_EQ(ss.ss_bUnlit, c.bUnlit);
    EXPECT_EQ(ss.ss_dcDepthCompare, GFX_LESS_EQUAL);
  }
  // No preset, or no configurations: the caller's record stays as it was.
  CShaderState ss;
  ss.ss_ctMaxBoneMatrices = 12;
  shaGetShaderPresetState(nullptr, ss);
  EXPECT_EQ(ss.ss_ctMaxBoneMatrices, 12);
  EXPECT_EQ(ss.ss_bOpaque, TRUE);
  CShaderPreset spEmpty;
  shaGetShaderPresetState(&spEmpty, ss);
  EXPECT_EQ(ss.ss_ctMaxBoneMatrices, 12);
  EXPECT_EQ(ss.ss_bOpaque, TRUE);
}

TEST_F(ShaderTest, TheServiceRegistersTheTypeAndTheGraphicsHooks) {
  CService *psvc = svcFindService(IDENT("Service.Shader"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
  EXPECT_EQ(psvc->svc_iRunLevel, 11);
  EXPECT_EQ(psvc->svc_iPriority, 100);
  EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);

  resCreateResourceTypeRegistry();
  CResourceTypeInfo rti;
  EXPECT_FALSE(resGetResourceTypeInfo("CShader", rti, FALSE));
  svcStart(psvc);
  ASSERT_TRUE(resGetResourceTypeInfo("CShader", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Shaders");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CShader");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "Shader");
  // The hooks installed are this code's init and release passes.
  const GfxShaderHooks shInstalled = gfxSetShaderHooks(GfxShaderHooks());
  gfxSetShaderHooks(shInstalled);
  EXPECT_EQ(shInstalled.sh_pfInitShaders, &shaInitShaders);
  EXPECT_EQ(shInstalled.sh_pfEndShaders, &shaEndShaders);
  svcStop(psvc);
  EXPECT_FALSE(resGetResourceTypeInfo("CShader", rti, FALSE));
  const GfxShaderHooks shAfter = gfxSetShaderHooks(GfxShaderHooks());
  EXPECT_EQ(shAfter.sh_pfInitShaders, nullptr);
  resDeleteResourceTypeRegistry();
}

} // namespace
