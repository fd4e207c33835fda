// The model renderer on a recording shader: what stops a call before it draws, the mirrored placement and
// front face of a negative stretch, the lit object's box, the overrides after a call, a nested call refused,
// and the skeletons shown twice.

#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/model/render/ModelRenderer.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"
#include "engine/model/render/tests/ModelDrawTestSupport.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/ShaderModifiers.h"

#include <gtest/gtest.h>

#include "core/base/Profiler.h"

#include <cstring>
#include <vector>

namespace {

// Draws models with RenderModel while a counting shader is the default one, and checks what a call
// draws, refuses, restores and sends to the graphics function table. A drawn surface ends in
// CountDraw, which raises _ctDraws and, if _pmiNested is set, calls RenderModel again from inside
// the draw. These globals, the overrides and the render flags outlive a test, so the fixture
// resets them on the way in or out. Tests that need the order of graphics calls swap entries of
// the function table for small recording functions.
INDEX _ctDraws = 0;
CModelInstance *_pmiNested = nullptr;

INDEX CountDraw(CShaderArgs *) {
  // Counted before the nested call, so a nested draw would show as a second count. Were that call
  // not refused, it would arrive here again with _pmiNested still set and recurse without end.
  _ctDraws++;
  // A shader that draws another model from inside a model's draw.
  if (_pmiNested != nullptr) RenderModel(_pmiNested, Matrix34f::Identity(), 0.0f, FALSE);
  return 1;
}

// Runs as the shader's setup function. It has to fill sh_psaDefault, which the fixture passes on
// as the default arguments.
void SetupCounter(CShader *psh) {
  psh->sh_pfnRender = &CountDraw;
  psh->sh_psaDefault = memNew<CDefaultShaderArgs>();
  psh->sh_psaScratch = memNew<CDefaultShaderArgs>();
}

// A modifier that notes its tag and the placement's y translation when it hears the placement.
class CPlacementNote : public CShaderModifier {
public:
  explicit CPlacementNote(INDEX iTag) : pn_iTag(iTag) {}
  void Copy(const CShaderModifier &) override {}
  CShaderModifier *Clone() const override { return nullptr; }
  void Apply() override {}
  // The placement is three rows of four floats, so element 7 is the end of the second row, the y
  // translation.
  void Bake(CModelInstance *, const FLOAT afPlacement[12]) override { s_aNotes.push_back({pn_iTag, afPlacement[7]}); }
  INDEX pn_iTag;
  // Shared by the instances so that the order between two modifiers can be seen; a test clears it
  // before use.
  static inline std::vector<std::pair<INDEX, FLOAT>> s_aNotes;
};

class ModelRendererTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    msht_RegisterMetadata();
    _ctDraws = 0;
    _pmiNested = nullptr;
    mrt_pshCounter = memNew<CShader>(&SetupCounter);
    // The previous default shader and its arguments are read before the counter takes their place,
    // since TearDown has to put both back.
    mrt_pshPrevious = shaGetDefaultShader();
    mrt_psaPrevious = shaGetDefaultShaderArgs();
    shaSetDefaultShader(mrt_pshCounter, mrt_pshCounter->sh_psaDefault);
    mrt_ulSavedFlags = ren_rs.rs_ulFlags;
    // A configuration of one mesh, the quad, and an instance of it.
    CMesh *pmsh = memNew<CMesh>();
    pmsh->msh_prmRender = mdt_NewQuadMesh(mdt_DefaultQuad());
    mrt_pmc = mct_NewConfiguration({pmsh});
    mdlComputeFadeDistances(mrt_pmc);
    mrt_mi.mi_pmcConfiguration = mrt_pmc.Get();
  }
  void TearDown() override {
    ren_rs.rs_ulFlags = mrt_ulSavedFlags;
    mdlSetFadeLengthOverride(-1.0f);
    mdlSetCullDistanceOverride(-1.0f);
    mdl_bAllowRendering = TRUE;
    // The old default goes back before mrt_pshCounter is released below, so the default never
    // points at a shader that is gone.
    shaSetDefaultShader(mrt_pshPrevious, mrt_psaPrevious);
    shaClearInputArrays();
    mrt_mi.mi_pmcConfiguration = nullptr;
    mrt_pmc = nullptr;
    mrt_pshCounter = nullptr;
    GfxRecorderFixture::TearDown();
  }

  Ptr<CShader> mrt_pshCounter;
  CShader *mrt_pshPrevious = nullptr;
  CShaderArgs *mrt_psaPrevious = nullptr;
  Ptr<CModelConfiguration> mrt_pmc;
  CModelInstance mrt_mi;
  ULONG mrt_ulSavedFlags = 0;
};

TEST_F(ModelRendererTest, ACallThatCannotDrawLeavesTheOverridesAsTheCallerSetThem) {
  struct Case {
    bool bConfiguration;
    BOOL bAllowRendering;
    INDEX ctReports;
  } cases[] = {
      {false, TRUE, 1},
      {true, FALSE, 0},
  };
  for (const Case &c : cases) {
    CModelInstance mi;
    if (c.bConfiguration) mi.mi_pmcConfiguration = mrt_pmc.Get();
    mdl_bAllowRendering = c.bAllowRendering;
    mdlSetFadeLengthOverride(5.0f);
    mdlSetCullDistanceOverride(7.0f);
    // A new counter for each case; the two calls that follow must together give the expected
    // number of reports, so a lacking configuration is reported once and not per call.
    CCodeGuardCounter cgc;
    RenderModel(&mi, Matrix34f::Identity(), 0.0f, FALSE);
    RenderModel(&mi, Matrix34f::Identity(), 0.0f, FALSE);
    EXPECT_EQ(cgc.Count(), c.ctReports);
    EXPECT_EQ(_ctDraws, 0);
    // A refused call keeps the overrides, in contrast to a call that draws, which resets them to
    // -1.
    EXPECT_EQ(mdlGetFadeLengthOverride(), 5.0f);
    EXPECT_EQ(mdlGetCullDistanceOverride(), 7.0f);
    EXPECT_FALSE(mdlIsRenderStateInUse());
  }
  CCodeGuardCounter cgc;
  RenderModel(nullptr, Matrix34f::Identity(), 0.0f, FALSE);
  // A null instance has a report of its own, which still comes although the one for the
  // configuration was already given.
  EXPECT_EQ(cgc.Count(), 1);
}

// How often a section of that name under the current one was entered (0 before the first time).
INDEX SectionEntries(const char *strID) {
  // Looks only at the direct children of the current node and compares names by content, so the
  // caller's literal need not be the same pointer.
  for (CProfileNode *pprn = prfGetCurrentNode()->prn_pprnFirstChild; pprn != nullptr;
       pprn = pprn->prn_pprnNextSibling) {
    if (std::strcmp(pprn->prn_strID, strID) == 0) return pprn->prn_ctEntries;
  }
  return 0;
}

TEST_F(ModelRendererTest, OnlyACallThatMayDrawOpensItsProfilingSection) {
  const BOOL bSavedProfiler = prf_bShowProfiler;
  prf_bShowProfiler = TRUE;
  // Earlier tests may already have entered the section, so the checks compare with this count and
  // not with zero.
  const INDEX ctBefore = SectionEntries("RenderModel()");
  mdl_bAllowRendering = FALSE;
  RenderModel(&mrt_mi, Matrix34f::Identity(), 0.0f, FALSE);
  EXPECT_EQ(SectionEntries("RenderModel()"), ctBefore);
  mdl_bAllowRendering = TRUE;
  RenderModel(&mrt_mi, Matrix34f::Identity(), 0.0f, FALSE);
  EXPECT_EQ(SectionEntries("RenderModel()"), ctBefore + 1);
  prf_bShowProfiler = bSavedProfiler;
}

TEST_F(ModelRendererTest, ADrawnModelLeavesTheOverridesUnsetAndTheStateFree) {
  mdlSetFadeLengthOverride(5.0f);
  mdlSetCullDistanceOverride(70.0f);
  RenderModel(&mrt_mi, Matrix34f::Identity(), 0.0f, TRUE);
  // The quad is one surface, so one call to the shader is expected.
  EXPECT_EQ(_ctDraws, 1);
  EXPECT_EQ(mdlGetFadeLengthOverride(), -1.0f);
  EXPECT_EQ(mdlGetCullDistanceOverride(), -1.0f);
  EXPECT_FALSE(mdlIsRenderStateInUse());
  EXPECT_EQ(mdlGetModelEntryCount(), 0);
  // The per-call settings are back as they were.
  EXPECT_EQ(mdlGetRenderSettings().mrss_ctMaxWeights, ModelRenderSettings().mrss_ctMaxWeights);
}

TEST_F(ModelRendererTest, ANegativeStretchMirrorsThePlacementAndFlipsTheFrontFaceForTheDraw) {
  static std::vector<INDEX> s_aiFaces;
  static INDEX s_ctDrawsAtFlip = -1;
  // The table holds plain function pointers, so the lambda cannot capture, and what it records has
  // to be static.
  gfxFunctionTable.gfxFrontFace = [](GfxPolyFace e) {
    s_aiFaces.push_back(e);
    // Notes how many draws had happened at the first flip; 0 proves that the flip came before the
    // surface was drawn.
    if (s_aiFaces.size() == 1) s_ctDrawsAtFlip = _ctDraws;
  };
  // Different bounds on the three axes, so that a side mirrored on the wrong axis or left
  // unswapped shows up. A stretch of -1 in z turns 2..4 into -4..-2, with the lower bound still
  // first.
  mrt_pmc->mc_boxBoundingBox = Box3f{0, 0, 2, 1, 3, 4};
  struct Case {
    Vector3f vStretch;
    INDEX ctFlips;
    Box3f boxLit;
    FLOAT afColumns[3];
  } cases[] = {
      {{-1, 1, 1}, 2, {-1, 0, 2, 0, 3, 4}, {-1, 1, 1}},
      {{-1, -1, 1}, 0, {-1, -3, 2, 0, 0, 4}, {-1, -1, 1}},
      {{-2, 1, 1}, 2, {-2, 0, 2, 0, 3, 4}, {-1, 1, 1}},
      {{1, 1, -1}, 2, {0, 0, -4, 1, 3, -2}, {1, 1, -1}},
  };
  for (const Case &c : cases) {
    s_aiFaces.clear();
    _ctDraws = 0;
    s_ctDrawsAtFlip = -1;
    mrt_mi.mi_vStretch = c.vStretch;
    const Matrix34f mPlacement{1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6};
    RenderModel(&mrt_mi, mPlacement, 0.0f, FALSE);
    // An odd number of negative axes gives two flips, one before the draw and one to undo it. Two
    // negative axes cancel out, and the front face is left alone.
    ASSERT_EQ(INDEX(s_aiFaces.size()), c.ctFlips) << c.vStretch.x << " " << c.vStretch.y;
    for (INDEX e : s_aiFaces) EXPECT_EQ(e, GFX_FLIP);
    // Flipped before the surface is drawn, back after it.
    if (c.ctFlips > 0) {
      EXPECT_EQ(s_ctDrawsAtFlip, 0);
    }
    Matrix34f mLit;
    Box3f boxLit;
    renGetLitObject(mLit, boxLit);
    EXPECT_EQ(boxLit.x0, c.boxLit.x0);
    EXPECT_EQ(boxLit.y0, c.boxLit.y0);
    EXPECT_EQ(boxLit.z0, c.boxLit.z0);
    EXPECT_EQ(boxLit.x1, c.boxLit.x1);
    EXPECT_EQ(boxLit.y1, c.boxLit.y1);
    EXPECT_EQ(boxLit.z1, c.boxLit.z1);
    // The matrix takes only the sign of the stretch and the box takes its size as well: for -2 in
    // x, m00 is -1 while the box reaches from -2 to 0.
    EXPECT_EQ(mLit.m00, c.afColumns[0]);
    EXPECT_EQ(mLit.m11, c.afColumns[1]);
    EXPECT_EQ(mLit.m22, c.afColumns[2]);
    // Mirroring leaves the translation of the placement as the caller gave it.
    EXPECT_EQ(mLit.m03, 4.0f);
    EXPECT_EQ(mLit.m23, 6.0f);
  }
  mrt_mi.mi_vStretch = {1, 1, 1};
}

TEST_F(ModelRendererTest, ANestedCallIsRefusedWhileTheOuterOneDraws) {
  CModelInstance miInner;
  miInner.mi_pmcConfiguration = mrt_pmc.Get();
  _pmiNested = &miInner;
  RenderModel(&mrt_mi, Matrix34f::Identity(), 0.0f, FALSE);
  _pmiNested = nullptr;
  // The outer surface was drawn once; the inner call drew nothing and left the outer state alone.
  EXPECT_EQ(_ctDraws, 1);
  EXPECT_FALSE(mdlIsRenderStateInUse());
  // The same instance draws when called by itself, so the refusal above was due to the nesting and
  // not to the model.
  RenderModel(&miInner, Matrix34f::Identity(), 0.0f, FALSE);
  EXPECT_EQ(_ctDraws, 2);
}

TEST_F(ModelRendererTest, TheSkeletonsAreShownOnceOverEverythingAndOnceDepthTested) {
  // Two bones: "Hip" at the origin and "Knee" one unit up, lengths 1 and 2.
  Ptr<CSkeleton> pskl = memNew<CSkeleton>();
  pskl->skl_aslodSkeletonLODs.New(1);
  CSkeletonLOD &slod = pskl->skl_aslodSkeletonLODs[0];
  SkeletonBone sbHip, sbKnee;
  sbHip.sb_idName = IDENT("Hip");
  sbKnee.sb_idName = IDENT("Knee");
  sbKnee.sb_idParent = IDENT("Hip");
  sbKnee.sb_fLength = 2.0f;
  sbKnee.sb_qvRelPlacement.v = {0, 1, 0};
  // The inverse of the knee's absolute rest placement: the bone sits at y = 1, so its inverse
  // moves by -1. It is set by hand and has to agree with the relative placement above.
  sbKnee.sb_mInvAbsPlacement.m13 = -1.0f;
  slod.slod_asbBones.Push(sbHip);
  slod.slod_asbBones.Push(sbKnee);
  // Built only after both bones are in the list, since the tables are made from it.
  sklBuildBoneLookupTables(pskl);
  mrt_pmc->mc_psklSkeletion = pskl.Get();
  // TearDown puts the saved flags back.
  ren_rs.rs_ulFlags |= RSF_SKELETON;
  static BOOL s_bDepthTest = TRUE;
  static std::vector<BOOL> s_abDepthAtLine;
  s_abDepthAtLine.clear();
  // These replacements keep the depth test's current state in a static, which the draw function
  // below reads for each line.
  gfxFunctionTable.gfxEnableDepthTest = [] { s_bDepthTest = TRUE; };
  gfxFunctionTable.gfxDisableDepthTest = [] { s_bDepthTest = FALSE; };
  gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive e, INDEX, INDEX) {
    // Triangles of the model itself pass through here too and are left out by the primitive type.
    if (e == GFX_LINES) s_abDepthAtLine.push_back(s_bDepthTest);
  };
  RenderModel(&mrt_mi, Matrix34f::Identity(), 0.0f, FALSE);
  // Twelve lines a bone glyph, two bones, two passes: the first without the depth test, the second with.
  ASSERT_EQ(s_abDepthAtLine.size(), 48u);
  for (size_t i = 0; i < 48; i++) EXPECT_EQ(s_abDepthAtLine[i], i >= 24 ? TRUE : FALSE) << i;
  mrt_pmc->mc_psklSkeletion = nullptr;
}

TEST_F(ModelRendererTest, TheModifiersHearThePlacementInListOrder) {
  CPlacementNote pnFirst(1), pnSecond(2);
  CPlacementNote::s_aNotes.clear();
  const Matrix34f mPlacement{1, 0, 0, 0, 0, 1, 0, 8, 0, 0, 1, 0};
  // Without a modifier list the call does nothing and must not fail.
  mdlUpdateModifiersPlacement(&mrt_mi, &mPlacement);
  EXPECT_TRUE(CPlacementNote::s_aNotes.empty());
  mrt_mi.mi_psmlModifiers = memNew<CShaderModifierList>();
  mrt_mi.mi_psmlModifiers->sml_csmModifiers.Add(&pnFirst);
  mrt_mi.mi_psmlModifiers->sml_csmModifiers.Add(&pnSecond);
  mdlUpdateModifiersPlacement(&mrt_mi, &mPlacement);
  const std::vector<std::pair<INDEX, FLOAT>> aExpected = {{1, 8.0f}, {2, 8.0f}};
  EXPECT_EQ(CPlacementNote::s_aNotes, aExpected);
  // The list hangs on the fixture's instance and outlives the two modifiers on the stack, so they
  // are taken out before the test returns.
  mrt_mi.mi_psmlModifiers->sml_csmModifiers.Clear();
}

} // namespace
