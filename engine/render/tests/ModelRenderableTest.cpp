// The model renderable, its editor variant and its envelope provider, against recording model call-outs:
// the distances and keys it queues with, what it tells the model renderer, and what it passes on.

#include "engine/render/ModelRenderable.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// What the recording models know of the one instance they hand out.
struct CFakeModel {
  // While this is FALSE the model info call-out reports failure, so a test that never calls
  // Configure runs the renderable's no-configuration path.
  BOOL fm_bConfigured = FALSE;
  CRenderModelInfo fm_rmi;
  // TRUE by default, so a test that expects a miss without changing this proves that the
  // renderable itself refused the ray.
  BOOL fm_bRayResult = TRUE;
  // Borrowed, never deleted here: the envelope test points it at a provider on its own stack.
  CEnvelopeProvider *fm_pepInstance = nullptr;
};
// The recording lambdas capture nothing, so whatever they read or write has to live at namespace
// scope. SetUp resets it, and tests that loop over differing configurations reset it again for
// each case.
CFakeModel g_fm;
// The instance is never looked into: any distinct address will do.
alignas(16) char g_aubRenderableInstance[16];
CModelInstance *FakeInstance() { return reinterpret_cast<CModelInstance *>(g_aubRenderableInstance); }

// The calls the renderable made into the models, with their numbers, in order.
struct CModelCall {
  std::string mc_strName;
  std::vector<FLOAT> mc_afArgs;
};
std::vector<CModelCall> g_amc;
void Note(const char *strName, std::vector<FLOAT> afArgs = {}) { g_amc.push_back({strName, std::move(afArgs)}); }
std::vector<FLOAT> Translation(const Matrix34f &m) { return {m.m03, m.m13, m.m23}; }

// Replaces entries of the global call-out table in place, so the fixture must have saved the table
// beforehand. Entries not assigned here keep the value they had.
void InstallRecordingModels() {
  CRenderCallOuts &rco = renGetCallOuts();
  rco.rco_pfNewModelInstance = [] {
    Note("New");
    return FakeInstance();
  };
  // A pointer other than the one handed out is noted under another name, so a wrong deletion shows
  // up in the Names() comparison.
  rco.rco_pfDeleteModelInstance = [](CModelInstance *pmi) { Note(pmi == FakeInstance() ? "Delete" : "DeleteOther"); };
  // Notes nothing, so an empty call list does not prove that the configuration went unread. The
  // info is copied out even when the result is FALSE.
  rco.rco_pfGetModelInfo = [](CModelInstance *, CRenderModelInfo &rmi) {
    rmi = g_fm.fm_rmi;
    return g_fm.fm_bConfigured;
  };
  // The noted numbers are, by index, 0 to 2 the placement's translation, 3 the distance and 4 the
  // shadow flag.
  rco.rco_pfRenderModel = [](CModelInstance *, const Matrix34f &m, FLOAT fDistance, BOOL bShadow) {
    std::vector<FLOAT> af = Translation(m);
    af.push_back(fDistance);
    af.push_back(FLOAT(bShadow));
    Note("RenderModel", af);
  };
  rco.rco_pfTestModelRay = [](CModelInstance *, const Matrix34f &m, BOOL bEditMode) {
    std::vector<FLOAT> af = Translation(m);
    af.push_back(FLOAT(bEditMode));
    Note("TestRay", af);
    return g_fm.fm_bRayResult;
  };
  rco.rco_pfSetFadeLengthOverride = [](FLOAT f) { Note("FadeLength", {f}); };
  rco.rco_pfSetCullDistanceOverride = [](FLOAT f) { Note("CullDistance", {f}); };
  rco.rco_pfSetCurrentFadeDistance = [](FLOAT f) { Note("FadeDistance", {f}); };
  rco.rco_pfBakeModifiers = [](CModelInstance *, const Matrix34f &m) { Note("Bake", Translation(m)); };
  // Only whether a handler was given is noted: 0 for null, 1 otherwise.
  rco.rco_pfRemoveMotionHandler = [](CModelInstance *, CMotionHandler *pmh) {
    Note("RemoveMotionHandler", {FLOAT(pmh != nullptr)});
  };
  rco.rco_pfGetEnvelopeProvider = [](CModelInstance *) { return g_fm.fm_pepInstance; };
}

// An instance provider with one bone at (1, 2, 3) in the instance's space; notes the matrices given to it.
class CFakeInstanceProvider : public CEnvelopeProvider {
  MD_DECLARE_CLASS(CFakeInstanceProvider)
public:
  // Noting the destruction lets a test compare its order with the instance's "Delete".
  ~CFakeInstanceProvider() override { Note("DeleteProvider"); }
  CAnimHost *GetAnimHost() override { return nullptr; }
  CAnimQueue *GetAnimQueue() override { return nullptr; }
  void GetEnvelopeTargets(CStaticStackArray<CEnvelopeTarget> &aet) override {
    CEnvelopeTarget et;
    et.et_idTargetName = IDENT("Bone");
    aet.Push(et);
  }
  Matrix34f GetEnvelopeMatrix(IDENT) override {
    // With no rotation, placing the bone under an owner simply adds the two translations, which
    // keeps expected values easy to work out.
    return Matrix34f::FromRotation(Matrix33f::Identity(), {1, 2, 3});
  }
  Matrix34f ConvertEnvelopeMatrix(IDENT, const Matrix34f &m) override {
    Note("Convert", Translation(m));
    // Handed back unchanged; the test reads what arrived from the noted translation, not from this
    // result.
    return m;
  }
  Box3f GetEnvelopeBox(IDENT) override { return {-1, -1, -1, 1, 1, 1}; }
};

class ModelRenderableTest : public CRenderRecorderFixture {
protected:
  // Every global is saved before anything changes it. The call-out table in particular must be
  // copied before the recorders go in, or TearDown would put the recorders back.
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    mr_rsSaved = ren_rs;
    mr_ulSavedAPIFlags = gfx_ulAPIFlags;
    mr_bSavedInverse = ren_bInverseDepthSort;
    // Starts without any graphics capability, so the occlusion bit stays out of the sort keys and
    // they can be compared exactly with plain values such as RCK_OPAQUE.
    gfx_ulAPIFlags = 0;
    mr_rcoSaved = renGetCallOuts();
    mr_pwo = memNew<CWorld>();
    wldSetCurrentWorld(mr_pwo);
    g_fm = {};
    g_amc.clear();
    InstallRecordingModels();
  }
  // Undoes SetUp: the world stops being the current one before the fixture lets go of its pointer,
  // and the base fixture is torn down last, as it was set up first.
  void TearDown() override {
    renGetCallOuts() = mr_rcoSaved;
    wldSetCurrentWorld(nullptr);
    mr_pwo = nullptr;
    ren_rs = mr_rsSaved;
    gfx_ulAPIFlags = mr_ulSavedAPIFlags;
    ren_bInverseDepthSort = mr_bSavedInverse;
    CRenderRecorderFixture::TearDown();
  }
  // A configuration whose box is ±1 and whose distances are given.
  static void Configure(FLOAT fMaxDistance, FLOAT fFadeOutStart, const Vector3f &vStretch = {1, 1, 1}) {
    // Tests pass 3e38 as the fade-out start to put it beyond any distance they use, which leaves
    // only the renderable's own fade length to cause fading.
    g_fm.fm_bConfigured = TRUE;
    g_fm.fm_rmi.rmi_vStretch = vStretch;
    g_fm.fm_rmi.rmi_fMaxDistance = fMaxDistance;
    g_fm.fm_rmi.rmi_fFadeOutStart = fFadeOutStart;
    g_fm.fm_rmi.rmi_boxBounds = {-1, -1, -1, 1, 1, 1};
    g_fm.fm_rmi.rmi_strFileName = "Models/Crate.mdl";
  }
  static void PlaceAt(CRenderable &re, const Vector3f &v) {
    // Both placements are written directly, because no test here runs a step that would derive the
    // absolute one from the relative one.
    re.as_qvRelPlacement = {Quaternion4f::Identity(), v};
    re.as_qvAbsPlacement = re.as_qvRelPlacement;
  }
  struct CQueued {
    // Stays FALSE when Prepare queued nothing; the key and depth are then zero and mean nothing.
    BOOL q_bAny = FALSE;
    ULONG q_ulKey = 0;
    FLOAT q_fDepth = 0.0f;
  };
  // One Prepare in a view at the origin looking down -Z with a field of view of 90 degrees, so that a
  // command's view distance is its plain distance.
  static CQueued PrepareOnce(CRenderable &re, BOOL bExecute = FALSE) {
    // The order is fixed: open the view, let Prepare queue into it, copy out the first command's
    // key and depth, then close the view. The result holds copies, so it does not depend on the
    // view's commands afterwards.
    CViewRenCmd *pvw = BeginView();
    re.Prepare();
    CQueued q;
    if (pvw->vw_pacmdCommands->ssa_ctUsed > 0) {
      q.q_bAny = TRUE;
      q.q_ulKey = (*pvw->vw_pacmdCommands)[0]->rc_ulKey;
      q.q_fDepth = (*pvw->vw_pacmdCommands)[0]->rc_fDepth;
    }
    // With bExecute the queued command is also carried out, which is how a test gets Render's
    // calls into the record.
    EndView(pvw, bExecute);
    return q;
  }
  // Joins the noted names with commas, so a single string comparison checks which calls were made,
  // how often and in what order, and that there were no others.
  static std::string Names() {
    std::string str;
    for (const CModelCall &mc : g_amc) str += (str.empty() ? "" : ",") + mc.mc_strName;
    return str;
  }
  // Returns the first call of that name, or null. The pointer leads into g_amc, so it must not be
  // used after another call is noted or the list is cleared.
  static const CModelCall *Find(const char *strName) {
    for (const CModelCall &mc : g_amc) {
      if (mc.mc_strName == strName) return &mc;
    }
    return nullptr;
  }

  CRenderingSettings mr_rsSaved;
  CRenderCallOuts mr_rcoSaved;
  ULONG mr_ulSavedAPIFlags = 0;
  BOOL mr_bSavedInverse = FALSE;
  Ptr<CWorld> mr_pwo;
};

TEST_F(ModelRenderableTest, ANewModelOwnsAnInstanceAndDeletesItBeforeItsEnvelopeProvider) {
  {
    // The inner scope makes the destructor run before the call list is checked.
    CModelRenderable mr;
    EXPECT_EQ(mr.mr_pmiModelInstance, FakeInstance());
    EXPECT_EQ(mr.mr_fCullDistance, -1.0f);
    EXPECT_EQ(mr.mr_fFadeLength, -1.0f);
    EXPECT_TRUE(mr.mr_bBoxDistance);
    EXPECT_EQ(mr.mr_pepEnvelopeProvider, nullptr);
    // The renderable takes over this provider: leaving the scope has to destroy it, after the
    // instance has gone.
    mr.mr_pepEnvelopeProvider = new CFakeInstanceProvider;
  }
  EXPECT_EQ(Names(), "New,Delete,DeleteProvider");

  // Without the models linked there is no instance, and nothing to delete.
  renGetCallOuts() = mr_rcoSaved;
  g_amc.clear();
  {
    CModelRenderable mr;
    EXPECT_EQ(mr.mr_pmiModelInstance, nullptr);
    EXPECT_FALSE(mr.TestRay());
  }
  EXPECT_EQ(Names(), "");
}

// A file may hold a model renderable whose instance is null: it is drawn as the stand-in box would be
// culled, and asks nothing of the models.
TEST_F(ModelRenderableTest, AModelWithoutAnInstanceAsksNothingOfTheModels) {
  Configure(100.0f, 80.0f);
  CModelRenderable mr;
  mr.mr_pmiModelInstance = nullptr; // the recorded instance needs no deletion
  PlaceAt(mr, {0, 0, -10});
  // Without this flag RenderShadowCaster would draw nothing anyway, and the check would say
  // nothing about the missing instance.
  mr.as_ulFlags |= ASF_STATICSHADOW;
  // Drops the "New" noted by the constructor, so that only later calls count.
  g_amc.clear();
  const CQueued q = PrepareOnce(mr, TRUE);
  EXPECT_TRUE(q.q_bAny);
  EXPECT_EQ(q.q_ulKey, RCK_OPAQUE);
  EXPECT_FALSE(mr.TestRay());
  mr.RenderShadowCaster();
  mr.Bake();
  mr.RemoveMotionHandler(nullptr);
  Box3f box;
  // Configure set a box of ±1, so getting ±0.55 shows that the configuration is not used without
  // an instance. The call list could not show it, as reading the model info is not noted.
  EXPECT_EQ(mr.GetBoundingBox(box), (Box3f{-0.55f, -0.55f, -0.55f, 0.55f, 0.55f, 0.55f}));
  EXPECT_EQ(Names(), "");
}

TEST_F(ModelRenderableTest, BoxAndDescriptionComeFromTheConfigurationOrTheirDefaults) {
  CModelRenderable mr;
  Box3f box;
  CString str;
  EXPECT_EQ(mr.GetBoundingBox(box), (Box3f{-0.55f, -0.55f, -0.55f, 0.55f, 0.55f, 0.55f}));
  EXPECT_EQ(mr.GetDescription(str), "None");
  Configure(100.0f, 80.0f);
  // Each side differs from its neighbours, so swapped axes or corners would fail. The same
  // renderable is asked before and after the change, so its answers must follow the current
  // configuration.
  g_fm.fm_rmi.rmi_boxBounds = {-2, 0, -3, 2, 5, 3};
  EXPECT_EQ(mr.GetBoundingBox(box), (Box3f{-2, 0, -3, 2, 5, 3}));
  EXPECT_EQ(mr.GetDescription(str), "Models/Crate.mdl");
}

TEST_F(ModelRenderableTest, CullDistanceScalesByTheLargestAbsoluteStretchAndIsOnlyShortenedByItsOwn) {
  struct CCase {
    const char *strName;
    BOOL bConfigured;
    Vector3f vStretch;
    FLOAT fOwn;
    FLOAT fExpected;
  };
  // The result is the configured 100 times the largest absolute stretch: (2, -3, 1) gives 3 and so
  // 300. An own distance of -1 means none; otherwise the smaller one wins, so 500 leaves 100 while
  // 0 is a real distance and gives 0.
  const CCase acs[] = {
      {"no configuration", FALSE, {1, 1, 1}, -1.0f, -1.0f},
      {"no configuration, own", FALSE, {1, 1, 1}, 50.0f, 50.0f},
      {"plain", TRUE, {1, 1, 1}, -1.0f, 100.0f},
      {"mirrored and stretched", TRUE, {2, -3, 1}, -1.0f, 300.0f},
      {"shrunk", TRUE, {0.5f, 0.25f, 0.5f}, -1.0f, 50.0f},
      {"own is shorter", TRUE, {1, 1, 1}, 40.0f, 40.0f},
      {"own is longer", TRUE, {1, 1, 1}, 500.0f, 100.0f},
      {"own is zero", TRUE, {1, 1, 1}, 0.0f, 0.0f},
  };
  for (const CCase &cs : acs) {
    SCOPED_TRACE(cs.strName);
    g_fm = {};
    if (cs.bConfigured) Configure(100.0f, 3e38f, cs.vStretch);
    CModelRenderable mr;
    mr.mr_fCullDistance = cs.fOwn;
    EXPECT_EQ(mr.GetCullDistance(), cs.fExpected);
  }
}

// The viewer at the origin looks down -Z; the model's box (±1) is placed so that its near face is the
// given distance away. Maximum distance 100, fade-out start 80 unless the case says otherwise.
TEST_F(ModelRenderableTest, PrepareQueuesByDistanceFadeBandShadowAndSortSettings) {
  struct CCase {
    const char *strName;
    FLOAT fDistance;
    FLOAT fFadeOutStart;
    FLOAT fFadeLength;
    ULONG ulFlags;
    BOOL bInverse;
    BOOL bQueued;
    ULONG ulKey;
    // Only the depth's sign is checked: positive for opaque and shadow-casting draws, negative for
    // translucent ones, and flipped for opaque ones by the inverse sort.
    FLOAT fDepthSign;
  };
  // Fading starts at the smaller of the configured start and the cull distance less the fade
  // length. A length of 30 gives min(80, 100 - 30) = 70, so a model at 75 is already translucent.
  // The translucent key wins over the shadow caster's.
  const CCase acs[] = {
      {"near", 50.0f, 80.0f, -1.0f, 0, FALSE, TRUE, RCK_OPAQUE, 1.0f},
      {"in the fade band", 85.0f, 80.0f, -1.0f, 0, FALSE, TRUE, RCK_TRANSLUCENT, -1.0f},
      {"beyond the cull distance", 101.0f, 80.0f, -1.0f, 0, FALSE, FALSE, 0, 0.0f},
      // Fade length 10 at cull distance 100: the fade starts at 90 at the latest.
      {"before a fade length", 89.0f, 3e38f, 10.0f, 0, FALSE, TRUE, RCK_OPAQUE, 1.0f},
      {"within a fade length", 91.0f, 3e38f, 10.0f, 0, FALSE, TRUE, RCK_TRANSLUCENT, -1.0f},
      {"fade length longer than the band", 75.0f, 80.0f, 30.0f, 0, FALSE, TRUE, RCK_TRANSLUCENT, -1.0f},
      {"dynamic shadow", 50.0f, 80.0f, -1.0f, ASF_DYNAMICSHADOW, FALSE, TRUE, RCK_SHADOWCASTER, 1.0f},
      {"fading with a dynamic shadow", 85.0f, 80.0f, -1.0f, ASF_DYNAMICSHADOW, FALSE, TRUE, RCK_TRANSLUCENT, -1.0f},
      {"inverse depth sort", 50.0f, 80.0f, -1.0f, 0, TRUE, TRUE, RCK_OPAQUE, -1.0f},
  };
  for (const CCase &cs : acs) {
    SCOPED_TRACE(cs.strName);
    g_fm = {};
    Configure(100.0f, cs.fFadeOutStart);
    ren_bInverseDepthSort = cs.bInverse;
    CModelRenderable mr;
    mr.mr_fFadeLength = cs.fFadeLength;
    mr.as_ulFlags |= cs.ulFlags;
    // The extra 1 is the box's half size: for a distance of 50 the origin goes to -51, which puts
    // the near face at -50.
    PlaceAt(mr, {0, 0, -(cs.fDistance + 1.0f)});
    const CQueued q = PrepareOnce(mr);
    ASSERT_EQ(q.q_bAny, cs.bQueued);
    if (!cs.bQueued) continue;
    EXPECT_EQ(q.q_ulKey, cs.ulKey);
    EXPECT_GT(q.q_fDepth * cs.fDepthSign, 0.0f);
  }
}

TEST_F(ModelRenderableTest, DistanceIsToTheBoxOrToTheOriginAsAsked) {
  Configure(100.0f, 3e38f);
  CModelRenderable mr;
  PlaceAt(mr, {0, 0, -100.5f}); // box 99.5 away, origin 100.5
  EXPECT_TRUE(PrepareOnce(mr).q_bAny);
  mr.mr_bBoxDistance = FALSE;
  // Measured to the origin, 100.5 exceeds the maximum of 100, so the same placement is now culled.
  EXPECT_FALSE(PrepareOnce(mr).q_bAny);
}

TEST_F(ModelRenderableTest, AModelWithoutConfigurationIsCulledOnlyByTheFrustum) {
  CModelRenderable mr;
  mr.mr_fCullDistance = 10.0f; // not used without a configuration's distances
  // Far beyond the own distance of 10, yet still queued.
  PlaceAt(mr, {0, 0, -900});
  const CQueued q = PrepareOnce(mr);
  ASSERT_TRUE(q.q_bAny);
  EXPECT_EQ(q.q_ulKey, RCK_OPAQUE);
  PlaceAt(mr, {0, 0, 900}); // behind the viewer
  EXPECT_FALSE(PrepareOnce(mr).q_bAny);
}

TEST_F(ModelRenderableTest, AModelWhoseScaleIsZeroOrNotANumberIsNotDrawn) {
  for (const Vector3f &v : {Vector3f{0, 0, 0}, Vector3f{NAN, 1, 1}, Vector3f{1, INFINITY, 1}}) {
    SCOPED_TRACE(testing::Message() << v.x << "," << v.y << "," << v.z);
    g_fm = {};
    Configure(100.0f, 80.0f, v);
    CModelRenderable mr;
    PlaceAt(mr, {0, 0, -10});
    EXPECT_FALSE(PrepareOnce(mr).q_bAny);
    g_amc.clear();
    CRenderableRenCmd cmd;
    // Prepare queued nothing, so Render is called directly to show that it refuses such a scale by
    // itself.
    mr.Render(&cmd);
    EXPECT_EQ(Find("RenderModel"), nullptr);
  }
}

TEST_F(ModelRenderableTest, TheOcclusionBitNeedsTheQueriesAndTheSetting) {
  struct CCase {
    ULONG ulAPIFlags;
    BOOL bSetting;
    BOOL bBit;
  };
  const CCase acs[] = {
      {GFX_OCCLUSION_QUERIES, TRUE, TRUE},
      {GFX_OCCLUSION_QUERIES, FALSE, FALSE},
      {0, TRUE, FALSE},
  };
  Configure(100.0f, 80.0f);
  for (const CCase &cs : acs) {
    SCOPED_TRACE(testing::Message() << cs.ulAPIFlags << "," << cs.bSetting);
    gfx_ulAPIFlags = cs.ulAPIFlags;
    ren_bOcclusionCulling = cs.bSetting;
    CModelRenderable mr;
    PlaceAt(mr, {0, 0, -10});
    const CQueued q = PrepareOnce(mr);
    ASSERT_TRUE(q.q_bAny);
    EXPECT_EQ(q.q_ulKey, RCK_OPAQUE | (cs.bBit ? RCF_OCCLUSION_TEST : 0));
  }
}

// Stretch (2, 1, -1): the renderer gets the renderable's lengths halved; the distances come from the view.
TEST_F(ModelRenderableTest, RenderTellsTheRendererItsSettingsAroundTheDraw) {
  // The largest absolute stretch is 2, so that is the divisor for the lengths passed on. The
  // configured maximum becomes 200, which leaves the own cull distance of 60 in force.
  Configure(100.0f, 3e38f, {2, 1, -1});
  ren_fLODBias = 2.0f;
  CModelRenderable mr;
  mr.mr_fFadeLength = 10.0f;
  mr.mr_fCullDistance = 60.0f;
  // This flag is what the renderer later receives as a shadow argument of 1.
  mr.as_ulFlags |= ASF_DYNAMICSHADOW;
  PlaceAt(mr, {0, 0, -41}); // the stretched box reaches 1 towards the viewer: 40 away
  g_amc.clear();
  PrepareOnce(mr, TRUE);
  // The overrides and the current fade distance have to be set before the draw that uses them. The
  // last call sets the fade distance back to -1, so that this model's value is not left behind for
  // the next draw.
  ASSERT_EQ(Names(), "FadeLength,CullDistance,FadeDistance,RenderModel,FadeDistance");
  // The own fade length of 10 divided by 2; the cull distance likewise goes from 60 to 30.
  EXPECT_EQ(g_amc[0].mc_afArgs, std::vector<FLOAT>{5.0f});
  EXPECT_EQ(g_amc[1].mc_afArgs, std::vector<FLOAT>{30.0f});
  ASSERT_EQ(g_amc[2].mc_afArgs.size(), 1u);
  EXPECT_NEAR(g_amc[2].mc_afArgs[0], 40.0f, 1e-3f);
  const CModelCall *pmc = Find("RenderModel");
  ASSERT_NE(pmc, nullptr);
  ASSERT_EQ(pmc->mc_afArgs.size(), 5u);
  EXPECT_EQ(pmc->mc_afArgs[2], -41.0f); // the placement's translation
  EXPECT_NEAR(pmc->mc_afArgs[3], 80.0f, 1e-3f); // level-of-detail bias 2 times 40
  EXPECT_EQ(pmc->mc_afArgs[4], 1.0f);
  EXPECT_EQ(g_amc.back().mc_afArgs, std::vector<FLOAT>{-1.0f});
}

TEST_F(ModelRenderableTest, RaysShadowCastingBakingAndMotionHandlersGoToTheInstance) {
  CModelRenderable mr;
  PlaceAt(mr, {3, 4, 5});
  g_amc.clear();
  g_fm.fm_bRayResult = TRUE;
  EXPECT_TRUE(mr.TestRay());
  g_fm.fm_bRayResult = FALSE;
  // Edit mode reaches the model as the last ray argument, which changes from 0 to 1 between the
  // two tests.
  mr.as_ulFlags |= ASF_INEDITMODE;
  EXPECT_FALSE(mr.TestRay());
  ASSERT_EQ(Names(), "TestRay,TestRay");
  EXPECT_EQ(g_amc[0].mc_afArgs, (std::vector<FLOAT>{3, 4, 5, 0}));
  EXPECT_EQ(g_amc[1].mc_afArgs, (std::vector<FLOAT>{3, 4, 5, 1}));

  g_amc.clear();
  mr.Bake();
  mr.RemoveMotionHandler(nullptr);
  EXPECT_EQ(Names(), "Bake,RemoveMotionHandler");
  EXPECT_EQ(g_amc[0].mc_afArgs, (std::vector<FLOAT>{3, 4, 5}));

  // Only a model with a static shadow and no dynamic one is drawn into the depth pass, at distance 0.
  struct CCase {
    ULONG ulFlags;
    BOOL bDrawn;
  };
  const CCase acs[] = {
      {ASF_STATICSHADOW, TRUE},
      {ASF_STATICSHADOW | ASF_DYNAMICSHADOW, FALSE},
      {ASF_DYNAMICSHADOW, FALSE},
      {0, FALSE},
  };
  for (const CCase &cs : acs) {
    SCOPED_TRACE(cs.ulFlags);
    g_amc.clear();
    // One renderable serves all the cases, so the flags of the previous case must be cleared
    // first. The edit mode bit set earlier stays on.
    mr.as_ulFlags &= ~ULONG(ASF_STATICSHADOW | ASF_DYNAMICSHADOW);
    mr.as_ulFlags |= cs.ulFlags;
    mr.RenderShadowCaster();
    if (cs.bDrawn) {
      ASSERT_EQ(Names(), "RenderModel");
      EXPECT_EQ(g_amc[0].mc_afArgs, (std::vector<FLOAT>{3, 4, 5, 0, 0}));
    } else {
      EXPECT_EQ(Names(), "");
    }
  }
}

TEST_F(ModelRenderableTest, TheEditorModelIsQueuedAndHitOnlyWhileEditorModelsAreShown) {
  Configure(100.0f, 80.0f);
  for (BOOL bShown : {FALSE, TRUE}) {
    SCOPED_TRACE(bShown ? "shown" : "hidden");
    if (bShown) {
      ren_rs.rs_ulFlags |= RSF_EDITORMODELS;
    } else {
      // Cleared explicitly, so the hidden case does not depend on the settings the test started
      // with.
      ren_rs.rs_ulFlags &= ~ULONG(RSF_EDITORMODELS);
    }
    CEditorModelRenderable em;
    PlaceAt(em, {0, 0, -10});
    EXPECT_EQ(PrepareOnce(em).q_bAny, bShown);
    g_amc.clear();
    EXPECT_EQ(em.TestRay(), bShown);
    // While hidden, the miss must come from the editor model itself: the recorder would have
    // answered TRUE, and it must not even be asked.
    EXPECT_EQ(Find("TestRay") != nullptr, bShown);
  }
}

// The owner stands at (10, 0, 0); the instance's bone is at (1, 2, 3) in the instance's space.
TEST_F(ModelRenderableTest, TheEnvelopeProviderAnswersInWorldSpaceForItsOwner) {
  // Declared first and therefore destroyed last, so it outlives the renderable and the envelope
  // provider that reach it through the call-out.
  CFakeInstanceProvider fip;
  g_fm.fm_pepInstance = &fip;
  CModelRenderable mr;
  PlaceAt(mr, {10, 0, 0});
  CModelRenderableEnvelopeProvider mrep;
  mrep.mrep_pmrOwner = &mr;

  // The bone's (1, 2, 3) is moved by the owner's (10, 0, 0) to give (11, 2, 3).
  EXPECT_EQ(Translation(mrep.GetEnvelopeMatrix(IDENT("Bone"))), (std::vector<FLOAT>{11, 2, 3}));
  EXPECT_EQ(Translation(mrep.GetPlacementMatrix()), (std::vector<FLOAT>{10, 0, 0}));
  g_amc.clear();
  // The opposite direction: the world matrix at (11, 2, 3) must have the owner's placement taken
  // off, so the instance's provider receives (1, 2, 3).
  mrep.ConvertEnvelopeMatrix(IDENT("Bone"), Matrix34f::FromRotation(Matrix33f::Identity(), {11, 2, 3}));
  ASSERT_EQ(Names(), "Convert");
  EXPECT_EQ(g_amc[0].mc_afArgs, (std::vector<FLOAT>{1, 2, 3}));
  CStaticStackArray<CEnvelopeTarget> aet;
  mrep.GetEnvelopeTargets(aet);
  ASSERT_EQ(aet.Count(), 1);
  EXPECT_EQ(aet[0].et_idTargetName, IDENT("Bone"));
  // The box is passed on as it is, without the owner's offset of 10.
  EXPECT_EQ(mrep.GetEnvelopeBox(IDENT("Bone")), (Box3f{-1, -1, -1, 1, 1, 1}));

  mrep.SetEnvelopesActive(TRUE);
  // Activating envelopes acts on the owner, by switching its edit mode flag on and off.
  EXPECT_TRUE(mr.as_ulFlags & ASF_INEDITMODE);
  mrep.SetEnvelopesActive(FALSE);
  EXPECT_FALSE(mr.as_ulFlags & ASF_INEDITMODE);

  // Without an owner every answer is the base's.
  CModelRenderableEnvelopeProvider mrepAlone;
  // The two matrix answers are written differently on purpose of comparison: a default-constructed
  // matrix for an envelope, the identity for the placement.
  EXPECT_EQ(mrepAlone.GetEnvelopeMatrix(IDENT("Bone")), Matrix34f());
  EXPECT_EQ(mrepAlone.GetPlacementMatrix(), Matrix34f::Identity());
  EXPECT_TRUE(mrepAlone.GetEnvelopeBox(IDENT("Bone")).IsEmpty());
  mrepAlone.SetEnvelopesActive(TRUE); // nothing to switch
}

} // namespace
