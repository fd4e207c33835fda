/*
 * Drives the occlusion query pool against recorded graphics API calls and checks both the answers
 * it returns and the calls it makes. A begun test or an added known answer takes a record under
 * the caller's key; fetching the result hands back pixels and tag and frees the record. The
 * per-frame update ages records, lowers the high mark and applies capacity changes. The fixture
 * starts at frame 1000 with 64 records and an empty call log, so record indices and call counts in
 * the tests run from zero.
 */
#include "engine/gfx/tests/GfxRecorder.h"

#include <vector>

namespace {

// Pixel count read back for an answer added as visible, where no API query has counted anything.
constexpr ULONG VISIBLE_PIXELS = 0x7FFFFFFF;

// Keeps the pool's global settings in members for the length of a test, since tests change the
// capacity, the relaxed switch and the frame number.
class OcclusionQueryTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    oqt_ctSavedCapacity = gfx_ctMaxOcclusionQueries;
    oqt_bSavedRelaxed = gfx_bRelaxedOcclusionTest;
    oqt_iSavedFrame = gfx_iGlobalFrame;
    // Must be set before StartPool: initialising without this flag leaves a pool of capacity 0.
    gfx_ulAPIFlags = GFX_OCCLUSION_QUERIES;
    gfx_bRelaxedOcclusionTest = FALSE;
    gfx_iGlobalFrame = 1000;
    StartPool(64);
  }

  void TearDown() override {
    GfxRecorderFixture::TearDown();
    gfx_ctMaxOcclusionQueries = oqt_ctSavedCapacity;
    gfx_bRelaxedOcclusionTest = oqt_bSavedRelaxed;
    gfx_iGlobalFrame = oqt_iSavedFrame;
  }

  // The capacity is set first because initialising builds the pool from it. The log is cleared
  // last, so calls made during start-up don't count in a test.
  static void StartPool(INDEX ctCapacity) {
    gfx_ctMaxOcclusionQueries = ctCapacity;
    gfxInitOcclusionQueries();
    CGfxRecorder::gr_aCalls.clear();
  }

  // The record indices the API was asked to begin queries at.
  static std::vector<SQUAD> BegunIndices() {
    // The first argument of a begin call is the record index, so this list shows which records the
    // pool handed out, in order.
    std::vector<SQUAD> asq;
    for (const CGfxCall &gc : CGfxRecorder::Calls("BeginOcclusionQuery"))
      asq.push_back(gc.gc_asqArgs[0]);
    return asq;
  }

  INDEX oqt_ctSavedCapacity = 0;
  BOOL oqt_bSavedRelaxed = FALSE;
  INDEX oqt_iSavedFrame = 0;
};

TEST_F(OcclusionQueryTest, WithoutApiSupportNothingHappens) {
  // SetUp has already built a pool, so it is released before initialising again without the flag.
  gfxReleaseOcclusionQueries();
  gfx_ulAPIFlags = 0;
  gfxInitOcclusionQueries();
  EXPECT_EQ(gfxGetOcclusionQueryCapacity(), 0);
  EXPECT_FALSE(gfxBeginOcclusionTest(5, 0.5f, 1));
  EXPECT_FALSE(gfxAddOcclusionResult(6, TRUE, 0.5f, 1));
  ULONG ulPixels = 123;
  // TRUE with the value untouched means there is nothing to wait for, so a caller polling for an
  // answer doesn't hang.
  EXPECT_TRUE(gfxGetOcclusionResult(5, &ulPixels, nullptr, FALSE));
  EXPECT_EQ(ulPixels, 123u);
  gfxUpdateOcclusionQueries();
  EXPECT_TRUE(CGfxRecorder::gr_aCalls.empty());
}

TEST_F(OcclusionQueryTest, ApiQueryResultIsReadOnceWhenReady) {
  ASSERT_TRUE(gfxBeginOcclusionTest(5, 0.5f, 9));
  gfxEndOcclusionTest();
  gfxEndOcclusionTest(); // nothing runs any more
  EXPECT_EQ(BegunIndices(), (std::vector<SQUAD>{0}));
  EXPECT_EQ(CGfxRecorder::Count("EndOcclusionQuery"), 1);

  CGfxRecorder::gr_gaAnswers.ga_bQueryReady = FALSE;
  ULONG ulPixels = 0;
  UBYTE ubTag = 0;
  // A result that isn't ready keeps its record in use, so the same key can be asked for again.
  EXPECT_FALSE(gfxGetOcclusionResult(5, &ulPixels, &ubTag, TRUE));
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 1);

  CGfxRecorder::gr_gaAnswers.ga_bQueryReady = TRUE;
  CGfxRecorder::gr_gaAnswers.ga_ulQueryPixels = 321;
  EXPECT_TRUE(gfxGetOcclusionResult(5, &ulPixels, &ubTag, TRUE));
  EXPECT_EQ(ulPixels, 321u);
  EXPECT_EQ(ubTag, 9);
  // Entry 1 is the second read, the one that succeeded: record 0, with the caller's TRUE passed
  // on.
  EXPECT_EQ(CGfxRecorder::Calls("GetOcclusionQueryResult")[1].gc_asqArgs, (std::vector<SQUAD>{0, TRUE}));
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 0);

  // Gone now: an unknown key is available and leaves the caller's values alone.
  ulPixels = 77;
  ubTag = 78;
  EXPECT_TRUE(gfxGetOcclusionResult(5, &ulPixels, &ubTag, TRUE));
  EXPECT_EQ(ulPixels, 77u);
  EXPECT_EQ(ubTag, 78);
  EXPECT_EQ(CGfxRecorder::Count("GetOcclusionQueryResult"), 2);
}

TEST_F(OcclusionQueryTest, KnownAnswersNeedNoApiQuery) {
  struct Case {
    BOOL bVisible;
    ULONG ulPixels;
  };
  const Case cases[] = {{TRUE, VISIBLE_PIXELS}, {FALSE, 0}};
  for (const Case &c : cases) {
    // Key 11 can be added again in the second round because fetching its result freed the record.
    ASSERT_TRUE(gfxAddOcclusionResult(11, c.bVisible, 0.0f, 4));
    ULONG ulPixels = 55;
    UBYTE ubTag = 0;
    EXPECT_TRUE(gfxGetOcclusionResult(11, &ulPixels, &ubTag, FALSE));
    EXPECT_EQ(ulPixels, c.ulPixels);
    EXPECT_EQ(ubTag, 4);
  }
  EXPECT_TRUE(CGfxRecorder::gr_aCalls.empty());
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 0);
}

TEST_F(OcclusionQueryTest, FreedRecordsAreReusedLowestFirst) {
  for (ULONG ulKey : {1u, 2u, 3u})
    gfxAddOcclusionResult(ulKey, TRUE, 0.5f, 0);
  // Keys 1 to 3 hold records 0 to 2, so this frees record 1. Key 4 then takes 1, and key 5 takes
  // 3, the next one never used.
  gfxGetOcclusionResult(2, nullptr, nullptr, FALSE);
  ASSERT_TRUE(gfxBeginOcclusionTest(4, 0.5f, 0));
  ASSERT_TRUE(gfxBeginOcclusionTest(5, 0.5f, 0));
  EXPECT_EQ(BegunIndices(), (std::vector<SQUAD>{1, 3}));
}

TEST_F(OcclusionQueryTest, AFullPoolGivesWayOnlyToFullThreshold) {
  for (ULONG ulKey = 1; ulKey <= 64; ulKey++) {
    ASSERT_TRUE(gfxAddOcclusionResult(ulKey, TRUE, ulKey == 1 ? 1.0f : 0.5f, 0));
  }
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 64);
  // With no record free, a threshold below 1 is refused, even 0.99.
  EXPECT_FALSE(gfxBeginOcclusionTest(100, 0.5f, 0));
  EXPECT_FALSE(gfxAddOcclusionResult(100, TRUE, 0.99f, 0));
  // Record 0 has a full threshold: the first one below it (record 1, key 2) is taken over.
  ASSERT_TRUE(gfxBeginOcclusionTest(100, 1.0f, 0));
  EXPECT_EQ(BegunIndices(), (std::vector<SQUAD>{1}));
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 64);
  ULONG ulPixels = 5;
  EXPECT_TRUE(gfxGetOcclusionResult(2, &ulPixels, nullptr, FALSE));
  EXPECT_EQ(ulPixels, 5u); // key 2 is unknown now
  // Key 1 survived the takeover because its threshold was full.
  EXPECT_TRUE(gfxGetOcclusionResult(1, &ulPixels, nullptr, FALSE));
  EXPECT_EQ(ulPixels, VISIBLE_PIXELS);
}

TEST_F(OcclusionQueryTest, AFullPoolOfFullThresholdsRefusesEverything) {
  for (ULONG ulKey = 1; ulKey <= 64; ulKey++)
    gfxAddOcclusionResult(ulKey, FALSE, 1.0f, 0);
  // No record lies below the full threshold, so even a full-threshold request finds nothing to
  // replace and no API query is begun.
  EXPECT_FALSE(gfxBeginOcclusionTest(100, 1.0f, 0));
  EXPECT_TRUE(BegunIndices().empty());
}

TEST_F(OcclusionQueryTest, KeysAreMadeUniquePerDrawPort) {
  gfx_scState.sc_iDrawPortKey = 0x1000;
  ASSERT_TRUE(gfxAddOcclusionResult(7, TRUE, 0.5f, 0));
  gfx_scState.sc_iDrawPortKey = 0x2000;
  ULONG ulPixels = 1;
  // The same key under another draw port is unknown. The miss must not free the first port's
  // record, which is read below.
  EXPECT_TRUE(gfxGetOcclusionResult(7, &ulPixels, nullptr, FALSE));
  EXPECT_EQ(ulPixels, 1u);
  gfx_scState.sc_iDrawPortKey = 0x1000;
  EXPECT_TRUE(gfxGetOcclusionResult(7, &ulPixels, nullptr, FALSE));
  EXPECT_EQ(ulPixels, VISIBLE_PIXELS);
}

TEST_F(OcclusionQueryTest, AKeyThatMixesToZeroIsRefused) {
  gfx_scState.sc_iDrawPortKey = 5;
  // Key 5 under draw port key 5 mixes to 0; both ways of adding a record must refuse it.
  EXPECT_FALSE(gfxBeginOcclusionTest(5, 0.5f, 0));
  EXPECT_FALSE(gfxAddOcclusionResult(5, TRUE, 0.5f, 0));
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 0);
}

TEST_F(OcclusionQueryTest, RelaxedTestLooksResultsUpTwoFramesLater) {
  gfx_bRelaxedOcclusionTest = TRUE;
  ASSERT_TRUE(gfxAddOcclusionResult(8, TRUE, 0.5f, 0));
  ULONG ulPixels = 2;
  // The answer was added at frame 1000: a lookup at 1001 misses and leaves 2 in place, one at 1002
  // finds it.
  gfx_iGlobalFrame++;
  EXPECT_TRUE(gfxGetOcclusionResult(8, &ulPixels, nullptr, FALSE));
  EXPECT_EQ(ulPixels, 2u);
  gfx_iGlobalFrame++;
  EXPECT_TRUE(gfxGetOcclusionResult(8, &ulPixels, nullptr, FALSE));
  EXPECT_EQ(ulPixels, VISIBLE_PIXELS);
}

// 1023 of 1024 records in use at frame 1000, record 0 free with its API query: the limits are
// round(255 x log2(1024)) = 2550 shifted by 5 (79 frames) and by 3 (318 frames).
class OcclusionAgingTest : public OcclusionQueryTest {
protected:
  // Restarts from frame 1000 with a new pool, so a test can call it twice with different ages. A
  // single update follows the jump in time, so the effects of one scan window are seen.
  void FillAndAge(INDEX iAge) {
    gfx_iGlobalFrame = 1000;
    StartPool(1024);
    for (ULONG ulKey = 1; ulKey <= 1024; ulKey++)
      ASSERT_TRUE(gfxBeginOcclusionTest(ulKey, 0.5f, 0));
    gfxEndOcclusionTest();
    ASSERT_TRUE(gfxGetOcclusionResult(1, nullptr, nullptr, FALSE));
    ASSERT_EQ(gfxCountOcclusionQueriesInUse(), 1023);
    CGfxRecorder::gr_aCalls.clear();
    gfx_iGlobalFrame = 1000 + iAge;
    gfxUpdateOcclusionQueries();
  }
};

TEST_F(OcclusionAgingTest, RecordsInUseExpireAfter79Frames) {
  // An age equal to the limit still passes; expiry starts one frame later.
  FillAndAge(79);
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 1023);
  // The first window holds records 0 to 31; record 0 is free already.
  FillAndAge(80);
  // One update scans 32 records, so 31 expire and 992 stay in use.
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 1023 - 31);
  // Records above the window are still in use, so the high mark can't drop.
  EXPECT_EQ(gfxGetOcclusionQueryHighMark(), 1024);
}

TEST_F(OcclusionAgingTest, IdleApiQueriesAreReleasedAfter318Frames) {
  FillAndAge(318);
  EXPECT_EQ(CGfxRecorder::Count("DeleteOcclusionQuery"), 0);
  FillAndAge(319);
  const std::vector<CGfxCall> aDeletes = CGfxRecorder::Calls("DeleteOcclusionQuery");
  // Records 1 to 31 expire in this same update but keep their API queries; record 0 alone was
  // already idle for 319 frames.
  ASSERT_EQ(aDeletes.size(), 1u);
  EXPECT_EQ(aDeletes[0].gc_asqArgs[0], 0);
}

TEST_F(OcclusionQueryTest, RecordsFromTheFutureExpire) {
  gfxAddOcclusionResult(1, TRUE, 0.5f, 0);
  // The record is now stamped 1000 while the frame is 999. It expires at once instead of staying
  // until the counter catches up.
  gfx_iGlobalFrame--;
  gfxUpdateOcclusionQueries();
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 0);
  EXPECT_EQ(gfxGetOcclusionQueryHighMark(), 0);
}

TEST_F(OcclusionQueryTest, HighMarkDropsAndTheFreeListIsSortedWhenTheScanWraps) {
  for (ULONG ulKey : {1u, 2u, 3u})
    gfxAddOcclusionResult(ulKey, TRUE, 0.5f, 0);
  EXPECT_EQ(gfxGetOcclusionQueryHighMark(), 3);
  // Records 1 and then 2 freed: record 2 would be taken next.
  gfxGetOcclusionResult(2, nullptr, nullptr, FALSE);
  gfxGetOcclusionResult(3, nullptr, nullptr, FALSE);
  gfxUpdateOcclusionQueries(); // one window of 3 records: clipped, so the scan wraps
  // Records 1 and 2 at the top are free, so the mark falls to just above record 0.
  EXPECT_EQ(gfxGetOcclusionQueryHighMark(), 1);
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 1);
  gfxBeginOcclusionTest(4, 0.5f, 0);
  gfxBeginOcclusionTest(5, 0.5f, 0);
  // Without the sort the order would be 2, 1.
  EXPECT_EQ(BegunIndices(), (std::vector<SQUAD>{1, 2}));
}

TEST_F(OcclusionQueryTest, ACapacityChangeRebuildsThePoolAtTheNextFrame) {
  StartPool(1024);
  gfxBeginOcclusionTest(1, 0.5f, 0);
  gfxEndOcclusionTest();
  CGfxRecorder::gr_aCalls.clear();
  // Below the minimum: the update raises it to 64 and writes that back to the setting.
  gfx_ctMaxOcclusionQueries = 10;
  gfxUpdateOcclusionQueries();
  EXPECT_EQ(gfx_ctMaxOcclusionQueries, 64);
  EXPECT_EQ(gfxGetOcclusionQueryCapacity(), 64);
  EXPECT_EQ(gfxCountOcclusionQueriesInUse(), 0);
  // Every record of the old pool (one growth step) gave its API query back.
  EXPECT_EQ(CGfxRecorder::Count("DeleteOcclusionQuery"), 16);

  // Above the maximum, so the rebuilt pool stops at 4096.
  gfx_ctMaxOcclusionQueries = 100000;
  gfxUpdateOcclusionQueries();
  EXPECT_EQ(gfxGetOcclusionQueryCapacity(), 4096);
}

} // namespace
