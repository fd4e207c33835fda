// The bone-matrix cache of model instances: the pool's limit and trims by frame, the scratch entry, reuse
// without allocation, and the service stopping while instances hold entries.

#include "engine/gfx/Canvas.h"
#include "engine/model/AnimClock.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Takes the cache pool through acquire, touch, trim, delete and stop, and checks what each step
// leaves in the instance, in its entry and in the used and free counts. The pool is steered by
// globals: the caching switch, the limit, the frame number and the animation clock. The fixture
// saves all four and puts them back, and the tests move frame and clock by hand. The usual order
// is to start the service, acquire an entry for an instance, then touch it to mark its content as
// current.
class InstanceCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    msht_RegisterMetadata();
    ict_bCacheSaved = mdl_bCacheAnimations;
    ict_ctMaxSaved = mdl_ctMaxCachedModels;
    ict_iFrameSaved = gfx_iGlobalFrame;
    ict_tmSaved = aniCurrentTime;
    gfx_iGlobalFrame = 100;
    mdlStartModelCache();
  }
  void TearDown() override {
    // Instances go while the service still runs, so the entries they hold can return to its free
    // list; a release after the stop takes another path, shown in the last test.
    for (CModelInstance *pmi : ict_apmi) mdlDeleteModelInstance(pmi);
    mdlEndModelCache();
    mdl_bCacheAnimations = ict_bCacheSaved;
    mdl_ctMaxCachedModels = ict_ctMaxSaved;
    gfx_iGlobalFrame = ict_iFrameSaved;
    aniSetAnimationTime(ict_tmSaved);
  }
  // The list owns the instance until TearDown, so a test that wants it gone earlier must call
  // DeleteInstance, or it would be deleted twice.
  CModelInstance *NewInstance() {
    ict_apmi.push_back(mdlNewModelInstance());
    return ict_apmi.back();
  }
  // The pointer must come from NewInstance and still be in the list, because erasing the end
  // iterator is undefined.
  void DeleteInstance(CModelInstance *pmi) {
    ict_apmi.erase(std::find(ict_apmi.begin(), ict_apmi.end(), pmi));
    mdlDeleteModelInstance(pmi);
  }
  std::vector<CModelInstance *> ict_apmi;
  INDEX ict_bCacheSaved = 0, ict_ctMaxSaved = 0, ict_iFrameSaved = 0;
  Time ict_tmSaved;
};

TEST_F(InstanceCacheTest, WithCachingOffEveryInstanceSharesTheScratchEntryWhichIsNeverValid) {
  mdl_bCacheAnimations = FALSE;
  const ULONG ctOperations = memStatsOf<CModelInstanceCache>()->as_ctOperations;
  for (INDEX i = 0; i < 3; i++) {
    CModelInstance *pmi = NewInstance();
    CModelInstanceCache *pmic = mdlAcquireCache(pmi);
    EXPECT_EQ(pmic, mdlGetScratchCache());
    EXPECT_EQ(pmi->mi_pmicCache, nullptr);
    // A touch makes a pooled entry valid at the current clock. Here it must not, since three
    // instances share the entry and one's matrices would pass for another's.
    mdlTouchCache(pmic);
    EXPECT_FALSE(mdlIsCacheValid(pmic));
  }
  EXPECT_EQ(mdlGetUsedCacheCount() + mdlGetFreeCacheCount(), 0);
  EXPECT_EQ(memStatsOf<CModelInstanceCache>()->as_ctOperations, ctOperations);
}

TEST_F(InstanceCacheTest, AFullPoolGivesTheScratchEntry) {
  mdl_ctMaxCachedModels = 2;
  CModelInstance *apmi[3] = {NewInstance(), NewInstance(), NewInstance()};
  CModelInstanceCache *pmic0 = mdlAcquireCache(apmi[0]);
  CModelInstanceCache *pmic1 = mdlAcquireCache(apmi[1]);
  EXPECT_NE(pmic0, mdlGetScratchCache());
  EXPECT_NE(pmic1, mdlGetScratchCache());
  EXPECT_NE(pmic0, pmic1);
  EXPECT_EQ(apmi[0]->mi_pmicCache, pmic0);
  EXPECT_EQ(pmic0->mic_pmiOwner, apmi[0]);
  EXPECT_TRUE(pmic0->mic_bCacheUsed);
  // Nobody is evicted for the third instance: both earlier entries stay with their owners.
  EXPECT_EQ(mdlAcquireCache(apmi[2]), mdlGetScratchCache());
  // An instance that holds an entry gets it again.
  EXPECT_EQ(mdlAcquireCache(apmi[1]), pmic1);
  EXPECT_EQ(mdlGetUsedCacheCount(), 2);
}

TEST_F(InstanceCacheTest, TheLimitIsClampedAndALimitBelowThePoolDeletesEveryEntry) {
  CModelInstance *apmi[2] = {NewInstance(), NewInstance()};
  mdlAcquireCache(apmi[0]);
  mdlAcquireCache(apmi[1]);
  mdl_ctMaxCachedModels = 5000;
  // The trim writes the clamped limit back into the global. Age 1000 keeps both entries, so here
  // only the limit could remove them.
  mdlTrimCache(1000);
  EXPECT_EQ(mdl_ctMaxCachedModels, 2048);
  EXPECT_EQ(mdlGetUsedCacheCount(), 2);

  mdl_ctMaxCachedModels = -3;
  // -3 becomes 0, which is below the two entries in the pool, so both are deleted although neither
  // is old, and their owners' pointers are cleared.
  mdlTrimCache(1000);
  EXPECT_EQ(mdl_ctMaxCachedModels, 0);
  EXPECT_EQ(mdlGetUsedCacheCount() + mdlGetFreeCacheCount(), 0);
  EXPECT_EQ(apmi[0]->mi_pmicCache, nullptr);
  EXPECT_EQ(apmi[1]->mi_pmicCache, nullptr);
  gfx_iGlobalFrame++;
  EXPECT_EQ(mdlAcquireCache(apmi[0]), mdlGetScratchCache());
}

TEST_F(InstanceCacheTest, AnEntryIdleForLongerThanTheAgeIsReleasedByTheTrim) {
  CModelInstance *pmi = NewInstance();
  gfx_iGlobalFrame = 10;
  // Started again after the frame number goes back from 100 to 10 and before anything is acquired.
  mdlStartModelCache();
  CModelInstanceCache *pmic = mdlAcquireCache(pmi);
  mdlTouchCache(pmic);
  EXPECT_EQ(pmic->mic_iLastAccess, 10);
  gfx_iGlobalFrame = 20;
  // Idle for exactly the age: kept.
  mdlTrimCache(10);
  EXPECT_EQ(pmi->mi_pmicCache, pmic);
  // Idle for 20 - 10 = 10 frames, more than 9. The entry moves to the free list and is not
  // deleted, which is why it can still be read below.
  mdlTrimCache(9);
  EXPECT_EQ(pmi->mi_pmicCache, nullptr);
  EXPECT_FALSE(pmic->mic_bCacheUsed);
  EXPECT_EQ(pmic->mic_pmiOwner, nullptr);
  EXPECT_EQ(pmic->mic_iLastAccess, -1);
  EXPECT_EQ(mdlGetUsedCacheCount(), 0);
  EXPECT_EQ(mdlGetFreeCacheCount(), 1);
}

TEST_F(InstanceCacheTest, AcquiringRunsOneTrimPerFrameWithTheFramesSinceTheLast) {
  CModelInstance *pmiIdle = NewInstance();
  CModelInstance *pmiOther = NewInstance();
  CModelInstanceCache *pmic = mdlAcquireCache(pmiIdle); // the frame's trim: frame 100
  mdlTouchCache(pmic);
  // Frames 101 to 103 without an acquire; the acquire in frame 104 trims with age 104 - 100 + 1 = 5, which
  // keeps an entry idle for 4 frames.
  gfx_iGlobalFrame = 104;
  mdlAcquireCache(pmiOther);
  EXPECT_EQ(pmiIdle->mi_pmicCache, pmic);
  // In frame 105 the age is 2: the entry idle for 5 frames goes.
  gfx_iGlobalFrame = 105;
  // This instance already holds an entry, yet the call still trims, because the frame has changed
  // since the last trim.
  mdlAcquireCache(pmiOther);
  EXPECT_EQ(pmiIdle->mi_pmicCache, nullptr);
}

TEST_F(InstanceCacheTest, AnEntryIsValidOnlyAtTheClockItWasTouchedAt) {
  CModelInstance *pmi = NewInstance();
  CModelInstanceCache *pmic = mdlAcquireCache(pmi);
  aniSetAnimationTime(Time::FromWholeSeconds(7));
  EXPECT_FALSE(mdlIsCacheValid(pmic));
  mdlTouchCache(pmic);
  EXPECT_TRUE(mdlIsCacheValid(pmic));
  // One unit of the clock is enough: the comparison is exact, without tolerance.
  aniSetAnimationTime(Time{Time::FromWholeSeconds(7).value + 1});
  EXPECT_FALSE(mdlIsCacheValid(pmic));
  mdl_bCacheAnimations = FALSE;
  // Back at the time of the touch, so only the switch can make the entry invalid.
  aniSetAnimationTime(Time::FromWholeSeconds(7));
  EXPECT_FALSE(mdlIsCacheValid(pmic));
}

TEST_F(InstanceCacheTest, AReleasedEntryComesBackEmptyAndASteadySceneAllocatesNothing) {
  CModelInstance *pmiA = NewInstance();
  CModelInstanceCache *pmic = mdlAcquireCache(pmiA);
  // Leftovers of the first owner, which the next owner must not see.
  for (INDEX i = 0; i < 5; i++) pmic->mic_amBoneTransform.Push(Matrix34f::Identity());
  pmic->mic_amcrRecords.Push(CModelCacheRecord{TRUE, 3});
  pmic->mic_ulQueueAge = 9;
  DeleteInstance(pmiA);
  EXPECT_EQ(mdlGetFreeCacheCount(), 1);
  EXPECT_EQ(mdlGetUsedCacheCount(), 0);

  // Read after the first release, when the matrix array has already grown to five. The loop pushes
  // five again, so unchanged counters mean that emptying the array kept its storage.
  const ULONG ctEntryOperations = memStatsOf<CModelInstanceCache>()->as_ctOperations;
  const ULONG ctMatrixOperations = CElementStats<Matrix34f>::Get()->as_ctOperations;
  for (INDEX iFrame = 0; iFrame < 3; iFrame++) {
    gfx_iGlobalFrame++;
    CModelInstance *pmiB = NewInstance();
    CModelInstanceCache *pmicB = mdlAcquireCache(pmiB);
    ASSERT_EQ(pmicB, pmic);
    EXPECT_EQ(pmicB->mic_amBoneTransform.Count(), 0);
    EXPECT_EQ(pmicB->mic_amcrRecords.Count(), 0);
    for (INDEX i = 0; i < 5; i++) pmicB->mic_amBoneTransform.Push(Matrix34f::Identity());
    mdlTouchCache(pmicB);
    // Puts the entry back on the free list, where the next frame's instance finds it.
    DeleteInstance(pmiB);
  }
  EXPECT_EQ(memStatsOf<CModelInstanceCache>()->as_ctOperations, ctEntryOperations);
  EXPECT_EQ(CElementStats<Matrix34f>::Get()->as_ctOperations, ctMatrixOperations);
}

TEST_F(InstanceCacheTest, StoppingTheServiceLeavesHeldEntriesToTheirInstances) {
  CModelInstance *pmiHeld = NewInstance();
  CModelInstance *pmiGone = NewInstance();
  CModelInstanceCache *pmicHeld = mdlAcquireCache(pmiHeld);
  mdlAcquireCache(pmiGone);
  // Leaves the pool with one free and one held entry when the service stops.
  DeleteInstance(pmiGone);
  mdlEndModelCache();
  EXPECT_EQ(pmiHeld->mi_pmicCache, pmicHeld);
  // Its release frees it: no list to go back to (the sanitiser sees any write into the freed heads).
  const ULONG ctObjects = memStatsOf<CModelInstanceCache>()->as_ctObjects;
  DeleteInstance(pmiHeld);
  EXPECT_EQ(memStatsOf<CModelInstanceCache>()->as_ctObjects, ctObjects - 1);
  // A new pool starts empty.
  mdlStartModelCache();
  EXPECT_EQ(mdlGetUsedCacheCount() + mdlGetFreeCacheCount(), 0);
}

} // namespace
