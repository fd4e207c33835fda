// The envelope provider of model instances: bones as targets, rest values from the last LOD that has the
// bone, boxes and glyph colours, and the answers without a skeleton, bone or configuration.

#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/model/render/ModelEnvelopeProvider.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Asks the envelope provider of a model instance for its targets, channel defaults, boxes and
// matrices, and compares them with a skeleton of two LODs built by hand. The LODs place Spine
// differently and only the finer one has Head, so each answer shows which LOD it came from. The
// provider is bound to the instance and looks up configuration and skeleton at each query, which
// lets tests swap them afterwards. The glyph test replaces two entries of the graphics function
// table to count lines and record colours.
SkeletonBone Bone(const char *strName, const char *strParent, FLOAT fLength, Vector3f vPos = {0, 0, 0}) {
  SkeletonBone sb;
  sb.sb_idName = IDENT(strName);
  sb.sb_idParent = IDENT(strParent);
  sb.sb_fLength = fLength;
  sb.sb_qvRelPlacement.v = vPos;
  return sb;
}

// LOD 0 (finest, up to 10): Hips, Spine (length 18), Head; LOD 1 (up to 50): Hips and Spine, moved and turned.
CSkeleton *NewSkeleton() {
  CSkeleton *pskl = memNew<CSkeleton>();
  pskl->skl_aslodSkeletonLODs.New(2);
  CSkeletonLOD &slod0 = pskl->skl_aslodSkeletonLODs[0];
  slod0.slod_fMaxDistance = 10.0f;
  slod0.slod_asbBones.Push(Bone("Hips", "", 2.0f));
  slod0.slod_asbBones.Push(Bone("Spine", "Hips", 18.0f, {1, 2, 3}));
  slod0.slod_asbBones.Push(Bone("Head", "Spine", 4.0f));
  CSkeletonLOD &slod1 = pskl->skl_aslodSkeletonLODs[1];
  slod1.slod_fMaxDistance = 50.0f;
  slod1.slod_asbBones.Push(Bone("Hips", "", 2.0f));
  SkeletonBone sbSpine = Bone("Spine", "Hips", 18.0f, {4, 5, 6});
  // A quarter turn about +Y: heading π/2.
  sbSpine.sb_qvRelPlacement.q = Quaternion4f{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
  slod1.slod_asbBones.Push(sbSpine);
  // The tables are built from the bones of each LOD, so this has to follow the last push.
  sklBuildBoneLookupTables(pskl);
  return pskl;
}

class ModelEnvelopeProviderTest : public ::testing::Test {
protected:
  void SetUp() override {
    msht_RegisterMetadata();
    mep_pmc = memNew<CModelConfiguration>();
    mep_pmc->mc_psklSkeletion = NewSkeleton();
    mep_mi.mi_pmcConfiguration = mep_pmc;
    // The provider is tied to the address of mep_mi, so the instance must stay in place for as
    // long as the provider is used.
    mep_pmep = CModelInstance::GetEnvelopeProvider(&mep_mi);
  }
  // This reference of the test's own keeps the configuration alive when a test takes it away from
  // the instance.
  Ptr<CModelConfiguration> mep_pmc;
  CModelInstance mep_mi;
  CModelEnvelopeProvider *mep_pmep = nullptr;
};

// Targets come in the bone order of LOD 0, and an empty parent name marks a root. Head proves the
// choice of LOD, since LOD 1 lacks it. The animation host is the one of the configuration, while
// the queue belongs to the instance.
TEST_F(ModelEnvelopeProviderTest, TheFinestLODsBonesAreTheTargets) {
  CStaticStackArray<CEnvelopeTarget> aet;
  mep_pmep->GetEnvelopeTargets(aet);
  ASSERT_EQ(aet.Count(), 3);
  const char *astr[3][2] = {{"Hips", ""}, {"Spine", "Hips"}, {"Head", "Spine"}};
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(aet[i].et_idTargetName, IDENT(astr[i][0]));
    EXPECT_EQ(aet[i].et_idParentTargetName, IDENT(astr[i][1]));
  }
  EXPECT_EQ(mep_pmep->GetAnimHost(), mep_pmc->mc_pmahAnimHost);
  EXPECT_EQ(mep_pmep->GetAnimQueue(), &mep_mi.mi_aqAnimQueue);
}

// A configuration without a skeleton is a normal state: the answers are empty and nothing is
// reported. That differs from an instance without a configuration, where the queries do report.
TEST_F(ModelEnvelopeProviderTest, WithoutASkeletonOrLODsThereAreNoTargets) {
  CStaticStackArray<CEnvelopeTarget> aet;
  mep_pmc->mc_psklSkeletion->skl_aslodSkeletonLODs.Clear();
  mep_pmep->GetEnvelopeTargets(aet);
  EXPECT_EQ(aet.Count(), 0);
  mep_pmc->mc_psklSkeletion = nullptr;
  CCodeGuardCounter cgc;
  mep_pmep->GetEnvelopeTargets(aet);
  EXPECT_EQ(aet.Count(), 0);
  EXPECT_EQ(mep_pmep->GetEnvelopeBox(IDENT("Spine")).IsEmpty(), TRUE);
  EXPECT_EQ(cgc.Count(), 0);
}

// The six channels are appended behind what the array already holds, so the count is 1 + 6 = 7.
// They come in a fixed order, position before rotation, and even an unknown bone gets all six, so
// a caller can rely on their number.
TEST_F(ModelEnvelopeProviderTest, ChannelDefaultsComeFromTheLastLODThatHasTheBone) {
  struct Case {
    const char *strBone;
    FLOAT afValues[6];
  } cases[] = {
      {"Spine", {4, 5, 6, 1.5707964f, 0, 0}}, // LOD 1 wins over LOD 0's (1, 2, 3)
      {"Head", {0, 0, 0, 0, 0, 0}},            // only in LOD 0
      {"Tail", {0, 0, 0, 0, 0, 0}},            // in no LOD: zeros
  };
  const char *astrNames[6] = {"Pos.X", "Pos.Y", "Pos.Z", "Rot.H", "Rot.P", "Rot.B"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strBone);
    CStaticStackArray<CChannelDefault> acd;
    CChannelDefault cdBefore;
    cdBefore.cd_fValue = 99.0f;
    acd.Push(cdBefore); // what the caller had stays first
    mep_pmep->GetChannelDefaults(IDENT(c.strBone), acd);
    ASSERT_EQ(acd.Count(), 7);
    EXPECT_EQ(acd[0].cd_fValue, 99.0f);
    for (INDEX i = 0; i < 6; i++) {
      EXPECT_EQ(acd[i + 1].cd_idName, IDENT(astrNames[i]));
      EXPECT_NEAR(acd[i + 1].cd_fValue, c.afValues[i], 1e-6f) << astrNames[i];
    }
  }
}

// The box reaches from the bone's origin along -Z for the full bone length, and an eighteenth of
// the length to each side: for 18 that is 2 wide, 2 high and 18 deep.
TEST_F(ModelEnvelopeProviderTest, BoxesFollowTheBoneLength) {
  const Box3f box = mep_pmep->GetEnvelopeBox(IDENT("Spine"));
  // 18 × 0.0555556 in single precision.
  const FLOAT fW = 18.0f * 0.0555556f;
  EXPECT_EQ(box.x0, -fW);
  EXPECT_EQ(box.y0, -fW);
  EXPECT_EQ(box.z0, -18.0f);
  EXPECT_EQ(box.x1, fW);
  EXPECT_EQ(box.y1, fW);
  EXPECT_EQ(box.z1, 0.0f);
  EXPECT_NEAR(fW, 1.0f, 1e-5f);
  EXPECT_TRUE(mep_pmep->GetEnvelopeBox(IDENT("Tail")).IsEmpty());
}

// The expected placements use the finest LOD, with Spine at (1, 2, 3), unlike the channel
// defaults, which take (4, 5, 6) from the last LOD.
TEST_F(ModelEnvelopeProviderTest, MatricesAreTheBonesPosedPlacementsAndConversionsAreRelativeToTheParent) {
  const Matrix34f mZero;
  const Matrix34f m = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7};
  // At rest the hips stand at the origin, the spine and the head at (1, 2, 3); an unknown bone is all zeros.
  struct Case {
    const char *strBone;
    Matrix34f mPlaced;
    Matrix34f mConverted;
  } cases[] = {
      {"Hips", Matrix34f::Identity(), m},                // a root: the placement unchanged
      {"Spine", {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}, m}, // relative to the hips at the origin
      {"Head", {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}, {0, -1, 0, 4, 1, 0, 0, 4, 0, 0, 1, 4}},
      {"Tail", mZero, m},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strBone);
    const Matrix34f mGot = mep_pmep->GetEnvelopeMatrix(IDENT(c.strBone));
    EXPECT_EQ(mGot, c.mPlaced);
    EXPECT_EQ(mep_pmep->ConvertEnvelopeMatrix(IDENT(c.strBone), m), c.mConverted);
  }
}

// Each query still returns something usable: untouched arrays, an empty box or a null host. Counts
// cannot be negative, so a sum of zero means that both arrays are empty.
TEST_F(ModelEnvelopeProviderTest, WithoutAConfigurationEveryQueryReportsAndGivesItsFallback) {
  mep_mi.mi_pmcConfiguration = nullptr;
  CCodeGuardCounter cgc;
  CStaticStackArray<CEnvelopeTarget> aet;
  mep_pmep->GetEnvelopeTargets(aet);
  CStaticStackArray<CChannelDefault> acd;
  mep_pmep->GetChannelDefaults(IDENT("Spine"), acd);
  EXPECT_EQ(aet.Count() + acd.Count(), 0);
  EXPECT_TRUE(mep_pmep->GetEnvelopeBox(IDENT("Spine")).IsEmpty());
  EXPECT_EQ(mep_pmep->GetAnimHost(), nullptr);
  EXPECT_GE(cgc.Count(), 1);
}

// The colours set for the lines drawn, recorded from the function table.
struct CColourRecord {
  // The replacement functions capture nothing, so what they record has to live in static members.
  static inline std::vector<std::vector<FLOAT>> cr_aColors;
  static inline INDEX cr_ctLines = 0;
  static void Install() {
    cr_aColors.clear();
    cr_ctLines = 0;
    // Only calls that draw a single line are counted, so a box drawn edge by edge gives 12.
    gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive ePrimitive, INDEX ct, INDEX) {
      if (ePrimitive == GFX_LINES && ct == 1) cr_ctLines++;
    };
    gfxFunctionTable.gfxSetPixelProgramConstants = [](INDEX, INDEX, const FLOAT *pf) {
      // The four floats are copied at once, because the pointer belongs to the caller and need not
      // stay valid after the call.
      cr_aColors.push_back({pf[0], pf[1], pf[2], pf[3]});
    };
  }
};

class ModelEnvelopeGlyphTest : public GfxRecorderFixture {};

// Both flags take part in the colour, so all four combinations are tried. The last colour recorded
// is the one compared, with an alpha of 1 in each case.
TEST_F(ModelEnvelopeGlyphTest, TheGlyphsColourFollowsTheFlagsAndTheModelMatrixIsReset) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  pmc->mc_psklSkeletion = NewSkeleton();
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  CModelEnvelopeProvider *pmep = CModelInstance::GetEnvelopeProvider(&mi);
  struct Case {
    BOOL bRender, bSelected;
    FLOAT afRGB[3];
  } cases[] = {
      {FALSE, FALSE, {0, 0, 0}},
      {FALSE, TRUE, {0, 48 / 255.0f, 128 / 255.0f}},
      {TRUE, FALSE, {1, 0, 0}},
      {TRUE, TRUE, {1, 1, 192 / 255.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bRender * 2 + c.bSelected);
    CColourRecord::Install();
    // A model matrix shifted by 9 is put in place first. Without it, the zeros checked below could
    // simply be left over from an earlier state.
    gfxSetModelMatrix(Matrix34f{1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9});
    pmep->RenderEnvelopeBox(Matrix34f::Identity(), IDENT("Spine"), c.bRender, c.bSelected);
    EXPECT_EQ(CColourRecord::cr_ctLines, 12);
    ASSERT_FALSE(CColourRecord::cr_aColors.empty());
    EXPECT_EQ(CColourRecord::cr_aColors.back(), std::vector<FLOAT>({c.afRGB[0], c.afRGB[1], c.afRGB[2], 1.0f}));
    EXPECT_EQ(gfx_scState.sc_mModel.m03, 0.0f);
    EXPECT_EQ(gfx_scState.sc_vModelPosition.x, 0.0f);
  }
  // An unknown bone draws nothing.
  CColourRecord::Install();
  pmep->RenderEnvelopeBox(Matrix34f::Identity(), IDENT("Tail"), TRUE, TRUE);
  EXPECT_EQ(CColourRecord::cr_ctLines, 0);
}

} // namespace
