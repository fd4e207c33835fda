// The model renderable over real model instances, through the call-outs the models fill: its instance's
// life, the configuration's box and distances, its file, the motion handlers and the envelope provider.

#include "core/meta/ObjectCloning.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/tests/MeshTestSupport.h"
#include "engine/render/ModelRenderable.h"

#include <gtest/gtest.h>

namespace {

class CNoteHandler : public CMotionHandler {
public:
  void Prepare() override {}
  void Finish() override {}
};

TEST(ModelRenderCallOutsTest, AModelRenderableReadsItsInstanceAndConfiguration) {
  msht_RegisterMetadata();
  CModelRenderable mr;
  ASSERT_NE(mr.mr_pmiModelInstance, nullptr);
  Box3f box;
  CString str;
  EXPECT_EQ(mr.GetBoundingBox(box), (Box3f{-0.55f, -0.55f, -0.55f, 0.55f, 0.55f, 0.55f}));
  EXPECT_EQ(mr.GetDescription(str), "None");
  EXPECT_EQ(mr.GetCullDistance(), -1.0f);

  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  pmc->mc_boxBoundingBox = {-1, -1, -1, 1, 2, 3};
  pmc->mc_fMaxDistance = 50.0f;
  mr.mr_pmiModelInstance->mi_pmcConfiguration = pmc;
  mr.mr_pmiModelInstance->mi_vStretch = {2, 1, -3};
  EXPECT_EQ(mr.GetBoundingBox(box), (Box3f{-2, -1, -9, 2, 2, 3}));
  EXPECT_EQ(mr.GetCullDistance(), 150.0f);
  // A configuration made in memory belongs to no file.
  EXPECT_EQ(mr.GetDescription(str), "");
}

TEST(ModelRenderCallOutsTest, MotionHandlersAndTheEnvelopeProviderReachTheInstance) {
  msht_RegisterMetadata();
  CModelRenderable mr;
  CModelAnimQueue *paq = CModelInstance::GetAnimQueue(mr.mr_pmiModelInstance);
  CNoteHandler mhA, mhB, mhC;
  paq->AddMotionHandler(&mhA);
  paq->AddMotionHandler(&mhB);
  paq->AddMotionHandler(&mhC);
  mr.RemoveMotionHandler(&mhB);
  ASSERT_EQ(paq->aq_paqi->aq_amhMotionHandlers.Count(), 2);
  EXPECT_EQ(paq->aq_paqi->aq_amhMotionHandlers[0], &mhA);
  EXPECT_EQ(paq->aq_paqi->aq_amhMotionHandlers[1], &mhC);

  CModelRenderableEnvelopeProvider mrep;
  mrep.mrep_pmrOwner = &mr;
  EXPECT_EQ(mrep.GetAnimQueue(), paq);
}

// Saved and read back, the renderable brings its own instance with it; the instance made by the reading
// renderable's constructor gives way (the sanitizer finds a leak or a double deletion).
TEST(ModelRenderCallOutsTest, TheInstanceTravelsWithTheRenderableThroughItsFile) {
  msht_RegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CModelRenderable mr;
    mr.mr_pmiModelInstance->mi_vStretch = {2, 3, 4};
    mr.mr_fCullDistance = 70.0f;
    mr.mr_fFadeLength = 5.0f;
    mr.mr_bBoxDistance = FALSE;
    std::string strError;
    const CMetaPointer mp = msht_Read(msht_Write(mr.mdGetDataType(), &mr, bText), strError);
    ASSERT_NE(mp.mp_pObject, nullptr) << strError;
    const CMetaPointer mpMost = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    ASSERT_EQ(mpMost.mp_pdtDataType, CModelRenderable::mdGetStaticType());
    auto *pmr = static_cast<CModelRenderable *>(mpMost.mp_pObject);
    ASSERT_NE(pmr->mr_pmiModelInstance, nullptr);
    EXPECT_NE(pmr->mr_pmiModelInstance, mr.mr_pmiModelInstance);
    EXPECT_EQ(pmr->mr_pmiModelInstance->mi_vStretch, (Vector3f{2, 3, 4}));
    EXPECT_EQ(pmr->mr_fCullDistance, 70.0f);
    EXPECT_EQ(pmr->mr_fFadeLength, 5.0f);
    EXPECT_FALSE(pmr->mr_bBoxDistance);
    mdtDeleteValue(mpMost.mp_pdtDataType, mpMost.mp_pObject);
  }
}

// A clone gets an instance of its own, the one its constructor made given way.
TEST(ModelRenderCallOutsTest, AClonedRenderableOwnsACopyOfTheInstance) {
  msht_RegisterMetadata();
  CModelRenderable mr;
  mr.mr_pmiModelInstance->mi_vStretch = {1, 5, 1};
  CMetaPointer mpTarget;
  const CMetaPointer mp = objCloneObject(mpTarget, mr.mdGetDataType(), &mr);
  ASSERT_NE(mp.mp_pObject, nullptr);
  auto *pmr = static_cast<CModelRenderable *>(mp.mp_pObject);
  ASSERT_NE(pmr->mr_pmiModelInstance, nullptr);
  EXPECT_NE(pmr->mr_pmiModelInstance, mr.mr_pmiModelInstance);
  EXPECT_EQ(pmr->mr_pmiModelInstance->mi_vStretch, (Vector3f{1, 5, 1}));
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

} // namespace
