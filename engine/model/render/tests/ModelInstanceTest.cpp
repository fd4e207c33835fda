// Model instances: the stretched box, the queue's host, the envelope provider's life, the destruction of
// what an instance owns, and the bone glyph.

#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelEnvelopeProvider.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"
#include "engine/render/ShaderModifiers.h"

#include <gtest/gtest.h>

namespace {

// Each bound is multiplied by the stretch of its axis, and a negative stretch swaps the two so
// that the lower bound stays lower. With z from -1 to 3, a stretch of -1 gives 1 and -3, returned
// as -3 to 1. With y from -1 to 2, a stretch of -2 gives 2 and -4, returned as -4 to 2. A stretch
// of 0 flattens the axis to 0..0; a negative zero from the product still passes, since it compares
// equal to 0.
TEST(ModelInstanceTest, TheBoxIsStretchedPerAxisAndMirroredByANegativeStretch) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  pmc->mc_boxBoundingBox = Box3f{-1, -1, -1, 1, 2, 3};
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  struct Case {
    Vector3f vStretch;
    Box3f boxExpected;
  } cases[] = {
      {{1, 1, 1}, {-1, -1, -1, 1, 2, 3}},
      {{2, 1, -1}, {-2, -1, -3, 2, 2, 1}},
      {{0.5f, -2, 0}, {-0.5f, -4, 0, 0.5f, 2, 0}},
  };
  for (const Case &c : cases) {
    mi.mi_vStretch = c.vStretch;
    const Box3f box = CModelInstance::GetBoundingBox(&mi);
    EXPECT_EQ(box.x0, c.boxExpected.x0);
    EXPECT_EQ(box.y0, c.boxExpected.y0);
    EXPECT_EQ(box.z0, c.boxExpected.z0);
    EXPECT_EQ(box.x1, c.boxExpected.x1);
    EXPECT_EQ(box.y1, c.boxExpected.y1);
    EXPECT_EQ(box.z1, c.boxExpected.z1);
  }
}

TEST(ModelInstanceTest, WithoutAConfigurationTheBoxIsEmptyWithOneReport) {
  msht_RegisterMetadata();
  CModelInstance mi;
  CCodeGuardCounter cgc;
  const Box3f box = CModelInstance::GetBoundingBox(&mi);
  EXPECT_TRUE(box.IsEmpty());
  // Empty means inverted: the lower bound lies far above the upper one, so growing such a box by a
  // point would leave just that point.
  EXPECT_EQ(box.x0, 3e38f);
  EXPECT_EQ(box.x1, -3e38f);
  EXPECT_EQ(cgc.Count(), 1);
  EXPECT_EQ(CModelInstance::GetConfiguration(nullptr), nullptr);
  // The counter runs on from the box's report, so 2 means that asking a null instance for its
  // configuration added exactly one more.
  EXPECT_EQ(cgc.Count(), 2);
}

TEST(ModelInstanceTest, TheQueueSamplesInTheConfigurationsHost) {
  msht_RegisterMetadata();
  CModelInstance *pmi = mdlNewModelInstance();
  CModelAnimQueue *paq = CModelInstance::GetAnimQueue(pmi);
  EXPECT_EQ(paq, &pmi->mi_aqAnimQueue);
  EXPECT_EQ(paq->maq_pmiModel, pmi);
  EXPECT_EQ(paq->GetAnimHost(), nullptr);
  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  pmi->mi_pmcConfiguration = pmc;
  // The same queue pointer gave null before the configuration was set, so the host is looked up at
  // each call and not fixed when the queue is made.
  EXPECT_EQ(paq->GetAnimHost(), pmc->mc_pmahAnimHost);
  EXPECT_EQ(paq->GetSamplingHost(), pmc->mc_pmahAnimHost);
  // The instance holds a reference: the configuration outlives the test's until the instance goes.
  mdlDeleteModelInstance(pmi);
  mdlDeleteModelInstance(nullptr);
}

TEST(ModelInstanceTest, TheInstanceDeletesItsProviderMutatorAndReturnsItsCacheEntry) {
  msht_RegisterMetadata();
  // The cache has to be running before an entry is acquired, and it is ended only after the counts
  // below are read.
  mdlStartModelCache();
  CModelInstance *pmi = mdlNewModelInstance();
  CModelEnvelopeProvider *pmep = CModelInstance::GetEnvelopeProvider(pmi);
  ASSERT_NE(pmep, nullptr);
  EXPECT_EQ(pmep->maq_pmiModel, pmi);
  // A second request must give the same provider; a fresh one each time would upset the object
  // counts compared below.
  EXPECT_EQ(CModelInstance::GetEnvelopeProvider(pmi), pmep);
  pmi->mi_pmmMutator = memNew<CModelMutator>();
  pmi->mi_pmmMutator->mm_cmiChildren.Add(memNew<CModelConfigChild>());
  pmi->mi_psmlModifiers = memNew<CShaderModifierList>();
  CModelInstanceCache *pmic = mdlAcquireCache(pmi);
  // The scratch cache would make the free and used counts at the end meaningless, so the test
  // stops here if that is what it got.
  ASSERT_NE(pmic, mdlGetScratchCache());
  // Counts are taken just before the deletion and compared by difference, so objects alive
  // elsewhere don't disturb the result.
  const ULONG ctProviders = memStatsOf<CModelEnvelopeProvider>()->as_ctObjects;
  const ULONG ctMutators = memStatsOf<CModelMutator>()->as_ctObjects;
  mdlDeleteModelInstance(pmi);
  EXPECT_EQ(memStatsOf<CModelEnvelopeProvider>()->as_ctObjects, ctProviders - 1);
  EXPECT_EQ(memStatsOf<CModelMutator>()->as_ctObjects, ctMutators - 1);
  // The entry is kept for reuse: deleting the instance moves it from the used entries to the free
  // ones.
  EXPECT_EQ(mdlGetFreeCacheCount(), 1);
  EXPECT_EQ(mdlGetUsedCacheCount(), 0);
  mdlEndModelCache();
}

// A modifier that notes each bake: its tag, the instance and the placement's translation along x.
class CBakeNote : public CShaderModifier {
public:
  explicit CBakeNote(INDEX iTag) : bn_iTag(iTag) {}
  void Copy(const CShaderModifier &) override {}
  CShaderModifier *Clone() const override { return nullptr; }
  void Apply() override {}
  void Bake(CModelInstance *pmi, const FLOAT afPlacement[12]) override {
    // The placement is three rows of four, so index 3 ends the first row and holds the x
    // translation.
    bn_aNotes.push_back({bn_iTag, pmi, afPlacement[3]});
  }
  struct Note {
    INDEX iTag;
    CModelInstance *pmi;
    FLOAT fX;
  };
  // Shared by all notes, so bakes of different modifiers land in one list in the order they ran.
  // It outlives a test and has to be cleared before use.
  static inline std::vector<Note> bn_aNotes;
  INDEX bn_iTag;
};

TEST(ModelInstanceTest, ModifiersBakeInListOrderAndNothingRunsWithoutAList) {
  msht_RegisterMetadata();
  CBakeNote::bn_aNotes.clear();
  CModelInstance mi;
  const FLOAT afPlacement[12] = {1, 0, 0, 4.5f, 0, 1, 0, 0, 0, 0, 1, 0};
  CModelInstance::BakeModifiers(&mi, afPlacement);
  EXPECT_TRUE(CBakeNote::bn_aNotes.empty());
  mi.mi_psmlModifiers = memNew<CShaderModifierList>();
  // Declared after the instance, these are destroyed before it, while the list holds only their
  // addresses. The list must therefore be emptied before the scope ends.
  CBakeNote bnFirst(1), bnSecond(2);
  mi.mi_psmlModifiers->sml_csmModifiers.Add(&bnFirst);
  mi.mi_psmlModifiers->sml_csmModifiers.Add(&bnSecond);
  CModelInstance::BakeModifiers(&mi, afPlacement);
  ASSERT_EQ(CBakeNote::bn_aNotes.size(), 2u);
  EXPECT_EQ(CBakeNote::bn_aNotes[0].iTag, 1);
  EXPECT_EQ(CBakeNote::bn_aNotes[1].iTag, 2);
  EXPECT_EQ(CBakeNote::bn_aNotes[1].pmi, &mi);
  EXPECT_EQ(CBakeNote::bn_aNotes[1].fX, 4.5f);
  // The notes live on the stack: the list lets them go before the instance deletes it.
  mi.mi_psmlModifiers->sml_csmModifiers.Clear();
}

// The two ends of each line drawn, recorded from the function table.
struct CLineRecord {
  static inline std::vector<std::pair<Vector3f, Vector3f>> lr_aLines;
  // Only the address of the stream is kept, so the points are read when the draw call comes and
  // copied into the record then.
  static inline const Vector3f *lr_pvPositions = nullptr;
  static void Install() {
    lr_aLines.clear();
    // The lambdas capture nothing, which is why what they record sits in static members.
    gfxFunctionTable.gfxSetStream = [](INDEX iChannel, const void *pData, GfxUsageType, SLONG, SLONG) {
      if (iChannel == GFU_SSI_POS) lr_pvPositions = static_cast<const Vector3f *>(pData);
    };
    gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive ePrimitive, INDEX ct, INDEX) {
      // Only single-line draws are recorded. A glyph sent as one batch of 12 lines would leave the
      // record empty and fail the count.
      if (ePrimitive == GFX_LINES && ct == 1) lr_aLines.push_back({lr_pvPositions[0], lr_pvPositions[1]});
    };
  }
};

class BoneGlyphTest : public GfxRecorderFixture {};

TEST_F(BoneGlyphTest, TheGlyphIsTwelveLinesUnderThePlacement) {
  msht_RegisterMetadata();
  CLineRecord::Install();
  // A quarter turn about z and a move to (5, 6, 7): (x, y, z) goes to (5 - y, 6 + x, 7 + z).
  const Matrix34f m = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7};
  mdlDrawBoneGlyph(m, 20.0f, 0xFF0000FF);
  // Length 20: s = 1, base (0, 0, 0), tip (0, 0, -20), ring (-1, -1, -2), (1, -1, -2), (1, 1, -2), (-1, 1, -2).
  const Vector3f vB{5, 6, 7}, vT{5, 6, -13}, vR1{6, 5, 5}, vR2{6, 7, 5}, vR3{4, 7, 5}, vR4{4, 5, 5};
  // Four lines from the base to the ring, four from the tip, then the ring closed back to its
  // first corner. Lines are compared by index and end by end, so a change of drawing order or
  // direction fails too.
  const std::pair<Vector3f, Vector3f> aExpected[12] = {{vB, vR1}, {vB, vR2}, {vB, vR3}, {vB, vR4},
                                                        {vT, vR1}, {vT, vR2}, {vT, vR3}, {vT, vR4},
                                                        {vR1, vR2}, {vR2, vR3}, {vR3, vR4}, {vR4, vR1}};
  ASSERT_EQ(CLineRecord::lr_aLines.size(), 12u);
  for (INDEX i = 0; i < 12; i++) {
    SCOPED_TRACE(i);
    const auto &line = CLineRecord::lr_aLines[size_t(i)];
    // Exact comparison works because the turn, the move and the glyph's points are all small whole
    // numbers.
    EXPECT_EQ(line.first.x, aExpected[i].first.x);
    EXPECT_EQ(line.first.y, aExpected[i].first.y);
    EXPECT_EQ(line.first.z, aExpected[i].first.z);
    EXPECT_EQ(line.second.x, aExpected[i].second.x);
    EXPECT_EQ(line.second.y, aExpected[i].second.y);
    EXPECT_EQ(line.second.z, aExpected[i].second.z);
  }
}

} // namespace
