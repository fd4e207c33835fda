// The profiler tree: nesting, recursion, samples and the rate meter, timed by a time-stamp counter that the
// test sets.

#include "core/base/Console.h"
#include "core/base/Profiler.h"
#include "core/base/Timer.h"
#include "core/base/tests/CodeGuardCounter.h"

#include <gtest/gtest.h>

namespace {

// The fake time in ticks. It stands still until a test moves it, so elapsed times come out as
// exact whole numbers.
SQUAD _sqTimeStamp = 0;
SQUAD ReadFakeTimeStamp() {
  return _sqTimeStamp;
}

// Sections are known by the address of their name, so each test uses names of its own.
class ProfilerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The tree is global and outlives each test, so a section left open earlier would become the
    // parent of the sections opened here. A fatal failure in SetUp keeps the test body from
    // running.
    ASSERT_EQ(&prf_prnRoot, prfGetCurrentNode());
    _sqTimeStamp = 0;
    // The whole set is saved and only the time-stamp reader is replaced; the other sources stay as
    // they were.
    CTimerSources ts = timGetSources();
    pt_tsOld = ts;
    ts.ts_pfReadTimeStamp = ReadFakeTimeStamp;
    timSetSources(ts);
    // The time stamp counts at 1 GHz.
    timEnableHardwareTimer(FALSE);
    // Comes after the change of sources, as in TearDown, so that the timer starts from the sources
    // now in place.
    timInitialize();
  }
  void TearDown() override {
    timSetSources(pt_tsOld);
    timInitialize();
    prf_bShowProfiler = FALSE;
    prf_bDumpRequested = FALSE;
    prf_tmRefreshInterval = 1.0f;
    // Catches a section left open in the test that left it, instead of in the next one.
    EXPECT_EQ(&prf_prnRoot, prfGetCurrentNode());
  }

  // A member, so it lasts from before SetUp until after TearDown; gtest makes a new fixture object
  // for each test.
  CConsoleMute pt_mute;
  CTimerSources pt_tsOld = {};
};

} // namespace

TEST(ProfilerTreeTest, RootAndGlobalAreLinkedBeforeStartUp) {
  EXPECT_STREQ("Root", prf_prnRoot.prn_strID);
  EXPECT_EQ(nullptr, prf_prnRoot.prn_pprnParent);
  EXPECT_STREQ("global", prf_prnGlobal.prn_strID);
  EXPECT_EQ(&prf_prnRoot, prf_prnGlobal.prn_pprnParent);
  bool bGlobalIsChild = false;
  // Searches the whole list, because GetChild puts new nodes at the head and the global node need
  // not be first.
  for (CProfileNode *pprn = prf_prnRoot.prn_pprnFirstChild; pprn != nullptr; pprn = pprn->prn_pprnNextSibling)
    bGlobalIsChild = bGlobalIsChild || pprn == &prf_prnGlobal;
  EXPECT_TRUE(bGlobalIsChild);
}

TEST(ProfilerTreeTest, RegisteringTheGlobalNodeAgainKeepsEveryChildOfRoot) {
  // Gives the root a second child, so that a registration which dropped the rest of the list would
  // show.
  CProfileNode *pprnOther = prf_prnRoot.GetChild("ProfilerTreeTest.Other");
  INDEX ctBefore = 0;
  for (CProfileNode *pprn = prf_prnRoot.prn_pprnFirstChild; pprn != nullptr; pprn = pprn->prn_pprnNextSibling)
    ctBefore++;
  prfRegisterGlobalNode();
  // The second call meets the node already at the head. Pushing it there again without unlinking
  // it first would make it its own next sibling, and the loop below would not end.
  prfRegisterGlobalNode();
  EXPECT_EQ(&prf_prnGlobal, prf_prnRoot.prn_pprnFirstChild);
  EXPECT_EQ(&prf_prnRoot, prf_prnGlobal.prn_pprnParent);
  INDEX ctAfter = 0;
  bool bOtherFound = false;
  for (CProfileNode *pprn = prf_prnRoot.prn_pprnFirstChild; pprn != nullptr; pprn = pprn->prn_pprnNextSibling) {
    ctAfter++;
    bOtherFound = bOtherFound || pprn == pprnOther;
  }
  EXPECT_EQ(ctBefore, ctAfter);
  EXPECT_TRUE(bOtherFound);
}

TEST(ProfilerTreeTest, GetChildFindsOrMakesAtTheHead) {
  // Static, because the nodes stay in the tree after the test and are known by this address; the
  // address of a local array could be used again for another name.
  static const char strFirst[] = "GetChild first";
  static const char strSecond[] = "GetChild second";
  CProfileNode *pprnFirst = prf_prnGlobal.GetChild(strFirst);
  EXPECT_EQ(pprnFirst, prf_prnGlobal.GetChild(strFirst));
  EXPECT_EQ(&prf_prnGlobal, pprnFirst->prn_pprnParent);
  EXPECT_EQ(0, pprnFirst->prn_ctEntries);
  EXPECT_EQ(0, pprnFirst->prn_sqTicks);
  CProfileNode *pprnSecond = prf_prnGlobal.GetChild(strSecond);
  EXPECT_EQ(pprnSecond, prf_prnGlobal.prn_pprnFirstChild);
  EXPECT_EQ(pprnFirst, pprnSecond->prn_pprnNextSibling);
  // Identity is the address: equal text elsewhere is another section.
  static const char strFirstCopy[] = "GetChild first";
  // Two named arrays have different addresses, whereas two equal string literals may share one.
  EXPECT_NE(pprnFirst, prf_prnGlobal.GetChild(strFirstCopy));
}

TEST_F(ProfilerTest, RecursionRaisesTheDepthAndTimesTheOutermostLevelOnly) {
  static const char strSection[] = "recursion";
  _sqTimeStamp = 100;
  EXPECT_EQ(1, prfBeginSection(strSection, 0));
  CProfileNode *pprn = prfGetCurrentNode();
  EXPECT_EQ(&prf_prnRoot, pprn->prn_pprnParent);
  _sqTimeStamp = 150;
  EXPECT_EQ(2, prfBeginSection(strSection, 0));
  EXPECT_EQ(pprn, prfGetCurrentNode());
  _sqTimeStamp = 170;
  prfEndSection();
  EXPECT_EQ(1, pprn->prn_ctNesting);
  EXPECT_EQ(pprn, prfGetCurrentNode());
  _sqTimeStamp = 200;
  prfEndSection();
  EXPECT_EQ(0, pprn->prn_ctNesting);
  EXPECT_EQ(2, pprn->prn_ctEntries);
  // 200 − 100. The inner level's 170 − 150 = 20 is not added on top, although both levels count as
  // entries.
  EXPECT_EQ(100, pprn->prn_sqTicks);
  EXPECT_EQ(&prf_prnRoot, prfGetCurrentNode());
}

TEST_F(ProfilerTest, NestedSectionsFormATree) {
  static const char strOuter[] = "outer";
  static const char strInner[] = "inner";
  _sqTimeStamp = 1000;
  prfBeginSection(strOuter, 0);
  CProfileNode *pprnOuter = prfGetCurrentNode();
  _sqTimeStamp = 1010;
  prfBeginSection(strInner, 3);
  CProfileNode *pprnInner = prfGetCurrentNode();
  EXPECT_EQ(pprnOuter, pprnInner->prn_pprnParent);
  EXPECT_EQ(3.0f, pprnInner->prn_fValue);
  _sqTimeStamp = 1040;
  prfEndSection();
  EXPECT_EQ(pprnOuter, prfGetCurrentNode());
  _sqTimeStamp = 1100;
  prfEndSection();
  EXPECT_EQ(30, pprnInner->prn_sqTicks);
  // 1100 − 1000, which includes the 30 ticks spent in the inner section: a node's time covers its
  // children.
  EXPECT_EQ(100, pprnOuter->prn_sqTicks);
  // The same section again finds the same node.
  prfBeginSection(strOuter, 0);
  EXPECT_EQ(pprnOuter, prfGetCurrentNode());
  prfEndSection();
  EXPECT_EQ(2, pprnOuter->prn_ctEntries);
}

TEST_F(ProfilerTest, UncountedEntry) {
  static const char strSection[] = "uncounted";
  prfBeginSection(strSection, 0);
  CProfileNode *pprn = prfGetCurrentNode();
  // Without a name the sample goes to the current section. Its begin has already counted one
  // entry, so the count given is added less one: 1 + 0 − 1 = 0 here, then 0 + 3 − 1 = 2 below.
  prfAddSample(0.0f, nullptr, 0);
  EXPECT_EQ(0, pprn->prn_ctEntries);
  prfAddSample(2.5f, nullptr, 3);
  EXPECT_EQ(2, pprn->prn_ctEntries);
  EXPECT_EQ(2.5f, pprn->prn_fValue);
  prfEndSection();
}

TEST_F(ProfilerTest, NamedSamples) {
  static const char strSection[] = "sampled section";
  static const char strCounter[] = "sampled counter";
  prfBeginSection(strSection, 0);
  CProfileNode *pprnSection = prfGetCurrentNode();
  // A sample naming a child goes to the child; the current section stays.
  prfAddSample(10.0f, strCounter, 4);
  CProfileNode *pprnCounter = pprnSection->GetChild(strCounter);
  EXPECT_EQ(4, pprnCounter->prn_ctEntries);
  EXPECT_EQ(10.0f, pprnCounter->prn_fValue);
  EXPECT_EQ(0, pprnCounter->prn_ctNesting);
  EXPECT_EQ(pprnSection, prfGetCurrentNode());
  // A sample naming the current section leaves it, without changing its depth.
  prfAddSample(1.0f, strSection, 1);
  // A named sample adds its count in full, 1 + 1 = 2, unlike the unnamed one.
  EXPECT_EQ(2, pprnSection->prn_ctEntries);
  EXPECT_EQ(&prf_prnRoot, prfGetCurrentNode());
  EXPECT_EQ(1, pprnSection->prn_ctNesting);
  // The node stays in the tree, so a repeated run of this test would otherwise begin it at depth
  // 1, as if it were recursion.
  pprnSection->prn_ctNesting = 0; // the section was left without an end
}

TEST_F(ProfilerTest, AnEndWithoutABeginIsReportedAndIgnored) {
  CCodeGuardCounter cgc;
  prfEndSection();
  EXPECT_EQ(1, cgc.Count());
  EXPECT_EQ(&prf_prnRoot, prfGetCurrentNode());
  // The depth stays at 0 and does not fall to -1.
  EXPECT_EQ(0, prf_prnRoot.prn_ctNesting);
}

TEST_F(ProfilerTest, SampleManualEndsTheSectionWhenProfiling) {
  static const char strSection[] = "manual";
  prf_bShowProfiler = TRUE;
  prfBeginSection(strSection, 0);
  {
    CProfileSampleManual psm;
    EXPECT_EQ(0u, psm.psm_ulValue);
  }
  // No prfEndSection was called: the section ended within the lifetime of the sample object. In
  // the second half it is still open after the block, so the test ends it itself.
  EXPECT_EQ(&prf_prnRoot, prfGetCurrentNode());
  // Without profiling it leaves the sections alone.
  prf_bShowProfiler = FALSE;
  prfBeginSection(strSection, 0);
  { CProfileSampleManual psm; }
  EXPECT_NE(&prf_prnRoot, prfGetCurrentNode());
  prfEndSection();
}

TEST_F(ProfilerTest, RateMeterReportsOnceAnInterval) {
  FLOAT fRate = -1.0f;
  SQUAD sqLast = 0;
  INDEX ctEvents = 0;
  // The first call only starts the meter.
  _sqTimeStamp = 1000000000;
  // The clock is already a full second past the 0 in sqLast, yet no rate comes out and the call is
  // not counted as an event; it only stores the time.
  prfMeasureRate(fRate, sqLast, ctEvents);
  EXPECT_EQ(-1.0f, fRate);
  EXPECT_EQ(1000000000, sqLast);
  EXPECT_EQ(0, ctEvents);
  // Four frames a quarter of a second apart: the fourth closes the second.
  for (INDEX i = 1; i <= 3; i++) {
    _sqTimeStamp += 250000000;
    prfMeasureRate(fRate, sqLast, ctEvents);
    EXPECT_EQ(-1.0f, fRate);
    EXPECT_EQ(i, ctEvents);
  }
  _sqTimeStamp += 250000000;
  prfMeasureRate(fRate, sqLast, ctEvents);
  // Four events in 1000000000 ticks at 1 GHz are 4 a second. An elapsed time exactly equal to the
  // interval is enough to report, and the same call starts the next interval by storing the time
  // and clearing the count.
  EXPECT_EQ(4.0f, fRate);
  EXPECT_EQ(2000000000, sqLast);
  EXPECT_EQ(0, ctEvents);
}

TEST_F(ProfilerTest, DumpRequestNeedsTheProfiler) {
  // While prf_bShowProfiler is off the request is dropped, not kept for later.
  prfDumpProfile();
  EXPECT_FALSE(prf_bDumpRequested);
  prf_bShowProfiler = TRUE;
  prfDumpProfile();
  EXPECT_TRUE(prf_bDumpRequested);
  prfFreezeProfiler();
  EXPECT_TRUE(prf_bFrozenProfiler);
  // Must be undone here, because TearDown does not reset prf_bFrozenProfiler.
  prfUnfreezeProfiler();
  EXPECT_FALSE(prf_bFrozenProfiler);
}
