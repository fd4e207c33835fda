// Animation queues: lists and animations started and stopped, identities, age and inverses; sampling against
// the clock (list fade weights, lists not yet started, frames of looping, held, reversed, stepped and
// removed animations); missing animations; a queue without a host; queues read back from files.

#include "core/meta/tests/MetaFileBytes.h"
#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/model/AnimSampling.h"
#include "engine/model/tests/AnimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A queue over a host with one set of two animations: "AqtTen", frames 0-9 at 10 frames per second, and
// "AqtOther", frames 0-4.
class AnimQueueTest : public ::testing::Test {
protected:
  // Sets the clock to zero before a test starts anything, so a list or animation started without
  // moving the clock begins at 0 s and the clock times in the tests read as play times.
  void SetUp() override {
    mdltRegisterMetadata();
    atSetClock(0.0);
    aqt_pas = atNewSet({atNewAnimation("AqtTen", 0, 9, 10.0f), atNewAnimation("AqtOther", 0, 4, 10.0f)});
    atSetHostSets(aqt_ah, {aqt_pas.Get()});
    aqt_aq.taq_pah = &aqt_ah;
  }
  // A failed ASSERT leaves the test body at once and can skip its aniEndEvaluation. Ending here
  // closes a sampling left open that way, and the clock goes back to zero for the next test.
  void TearDown() override {
    aniEndEvaluation();
    atSetClock(0.0);
  }
  // The samples at a clock time, as (fractional frame, whole frame, weight) per played animation.
  struct Sample {
    FLOAT fFrame;
    INDEX iFrame;
    FLOAT fWeight;
  };
  // Samples aqt_aq in one complete begin and end pair. The clock stays at dSeconds afterwards, so
  // whatever a test starts next begins at that time.
  std::vector<Sample> SamplesAt(DOUBLE dSeconds) {
    atSetClock(dSeconds);
    aniBeginEvaluation(&aqt_aq);
    std::vector<Sample> as;
    // The values are copied while the sampling is still open, so the tests compare plain numbers
    // after it has ended.
    for (const CAnimSample &s : aniGetSampling().asg_aasSamples) as.push_back({s.as_fFrame, s.as_iFrame, s.as_fWeight});
    aniEndEvaluation();
    return as;
  }
  // The counterpart of SamplesAt for the lists: the fade weight of each list that was sampled, in
  // the order of the sampling. Lists that are hidden or not yet started have no entry, so the size
  // of the result is checked too.
  std::vector<FLOAT> ListWeightsAt(DOUBLE dSeconds) {
    atSetClock(dSeconds);
    aniBeginEvaluation(&aqt_aq);
    std::vector<FLOAT> af;
    for (const CListSample &ls : aniGetSampling().asg_alsLists) af.push_back(ls.ls_fFadeWeight);
    aniEndEvaluation();
    return af;
  }
  Ptr<CAnimSet> aqt_pas;
  CTestAnimHost aqt_ah;
  CTestAnimQueue aqt_aq;
};

// The older list starts at 0 s and the newer one at 0.9 s with a fade of 0.4 s. At 1.0 s the newer
// has weight 0.1 / 0.4 = 0.25 and both are sampled; at 1.3001 s it has passed 1 and is the only
// one left.
TEST_F(AnimQueueTest, ANewerListFadesInOverAnOlderOneUntilItHidesIt) {
  const PlayedList plOld = aqt_aq.NewPlayedList(0.0f);
  aqt_aq.PlayAnimation(plOld, "AqtTen", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
  atSetClock(0.9);
  const PlayedList plNew = aqt_aq.NewPlayedList(0.4f);
  aqt_aq.PlayAnimation(plNew, "AqtOther", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
  // Newest first: 0.1 s of 0.4 s faded in, then the older list in full.
  const std::vector<FLOAT> afAt1 = ListWeightsAt(1.0);
  ASSERT_EQ(afAt1.size(), 2u);
  EXPECT_NEAR(afAt1[0], 0.25f, 1e-5f);
  EXPECT_EQ(afAt1[1], 1.0f);
  // The older list's animation comes first among the animation samples.
  atSetClock(1.0);
  // Sampled by hand and not through SamplesAt, because the check needs as_pan, which Sample does
  // not carry.
  ASSERT_TRUE(aniBeginEvaluation(&aqt_aq));
  ASSERT_EQ(aniGetSampling().asg_aasSamples.Count(), 2);
  EXPECT_EQ(aniGetSampling().asg_aasSamples[0].as_pan->an_idAnimationName, IDENT("AqtTen"));
  aniEndEvaluation();
  // Fully faded in at 0.4 s (a little later than 0.4 exactly, as 0.4 is not exact in either form): the older
  // list is no longer sampled.
  const std::vector<FLOAT> afAt13 = ListWeightsAt(1.3001);
  ASSERT_EQ(afAt13.size(), 1u);
  // Only a lower bound is checked: the elapsed time is slightly more than the fade time, so the
  // ratio may come out a little above 1.
  EXPECT_GE(afAt13[0], 1.0f);
}

TEST_F(AnimQueueTest, AListThatHasNotStartedContributesNothingAndHidesNothing) {
  const PlayedList plOld = aqt_aq.NewPlayedList(0.0f);
  aqt_aq.PlayAnimation(plOld, "AqtTen", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
  // The clock runs ahead to 5 s only to give the second list a start time there; the sampling
  // below goes back to 1 s, where that list lies in the future.
  atSetClock(5.0);
  // Without a fade this list would hide the older one from its first moment, so the older list's
  // full weight at 1 s shows that the future list was passed over and not taken as faded in.
  const PlayedList plFuture = aqt_aq.NewPlayedList(0.0f);
  aqt_aq.PlayAnimation(plFuture, "AqtOther", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
  const std::vector<Sample> as = SamplesAt(1.0);
  ASSERT_EQ(as.size(), 1u);
  EXPECT_EQ(ListWeightsAt(1.0), std::vector<FLOAT>({1.0f}));
}

// Plays "AqtTen" once per case on a queue of its own, moves the clock and compares the single
// sample, or its absence, with the table.
TEST_F(AnimQueueTest, FramesFollowTheFlagsSpeedAndClock) {
  struct Case {
    const char *strWhat;
    ULONG ulFlags;
    FLOAT fSpeed;
    FLOAT fOffset;
    // Does two jobs: the list fades in over this time, and an animation with PAF_REMOVEONEND fades
    // out over it once it has ended.
    FLOAT fListFade;
    DOUBLE dClock;
    // When false, no sample may exist and the expected frame and weight after it are not looked
    // at.
    bool bSampled;
    FLOAT fFrame;
    INDEX iFrame;
    FLOAT fWeight;
  };
  // At 10 frames per second and speed 1, 0.25 s is frame 2.5. A loop is 10 frames long, so 1.0 s
  // is frame 10, which wraps to 0; a held play is 9 long and stops at frame 9 after 0.9 s. Reverse
  // counts down from 9, so 0.5 s gives 9 - 5 = 4. An offset of 0.5 s at clock 0.25 s gives 0.75 s,
  // frame 7.5, while -0.5 s gives a negative time and no sample.
  const Case cases[] = {
      {"looping, back at the start after a whole loop", PAF_LOOPING, 1, 0, 0, 1.0, true, 0.0f, 0, 1},
      {"looping, between frames", PAF_LOOPING, 1, 0, 0, 0.25, true, 2.5f, 2, 1},
      {"held, between frames", 0, 1, 0, 0, 0.85, true, 8.5f, 8, 1},
      {"held, just past the last frame", 0, 1, 0, 0, 0.9001, true, 9.0f, 9, 1},
      {"held, stays on the last frame", 0, 1, 0, 0, 1.5, true, 9.0f, 9, 1},
      {"reverse at the start", PAF_REVERSE, 1, 0, 0, 0.0, true, 9.0f, 9, 1},
      {"reverse halfway", PAF_REVERSE, 1, 0, 0, 0.5, true, 4.0f, 4, 1},
      {"reverse, held on the first frame", PAF_REVERSE, 1, 0, 0, 2.0, true, 0.0f, 0, 1},
      {"reverse looping at the start", PAF_REVERSE | PAF_LOOPING, 1, 0, 0, 0.0, true, 9.0f, 9, 1},
      {"twice the speed", PAF_LOOPING, 2, 0, 0, 0.25, true, 5.0f, 5, 1},
      {"stepped by hand, the clock ignored", PAF_MANUAL_STEP, 1, 0.25f, 0, 3.0, true, 2.5f, 2, 1},
      {"offset into the play", 0, 1, 0.5f, 0, 0.25, true, 7.5f, 7, 1},
      {"not yet at its start", 0, 1, -0.5f, 0, 0.25, false, 0, 0, 0},
      {"removed on its end, before it", PAF_REMOVEONEND, 1, 0, 0, 0.85, true, 8.5f, 8, 1},
      {"removed on its end without fading", PAF_REMOVEONEND, 1, 0, 0, 1.0, false, 0, 0, 0},
      // Ends at 0.45 s at twice the speed, then fades out over the list's 0.5 s: halfway at 0.7 s.
      {"removed on its end, fading out", PAF_REMOVEONEND, 2, 0, 0.5f, 0.7, true, 9.0f, 9, 0.5f},
      {"removed on its end, faded out", PAF_REMOVEONEND, 2, 0, 0.5f, 1.0, false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // Back to zero in each round, since the previous case left the clock at its own time and the
    // new play would otherwise start there.
    atSetClock(0.0);
    CTestAnimQueue aq;
    aq.taq_pah = &aqt_ah;
    const PlayedList pl = aq.NewPlayedList(c.fListFade);
    ASSERT_NE(aq.PlayAnimation(pl, "AqtTen", c.fSpeed, 1.0f, c.fOffset, c.ulFlags, 0).pa_paq, nullptr);
    // Past the list's own fade, so that only the animation's weight is seen.
    atSetClock(c.dClock);
    aniBeginEvaluation(&aq);
    const CStaticStackArray<CAnimSample> &aas = aniGetSampling().asg_aasSamples;
    // An ASSERT and not an EXPECT, because the checks below index the first sample.
    ASSERT_EQ(aas.Count(), c.bSampled ? 1 : 0) << c.strWhat;
    if (c.bSampled) {
      EXPECT_NEAR(aas[0].as_fFrame, c.fFrame, 1e-4f) << c.strWhat;
      EXPECT_EQ(aas[0].as_iFrame, c.iFrame) << c.strWhat;
      EXPECT_NEAR(aas[0].as_fWeight, c.fWeight, 1e-4f) << c.strWhat;
      // A looping play has one step more than a held one, the step from the last frame back to the
      // first: 10 against 9 for frames 0 to 9.
      EXPECT_EQ(aas[0].as_iLoopLength, (c.ulFlags & PAF_LOOPING) ? 10 : 9) << c.strWhat;
    }
    aniEndEvaluation();
  }
}

// Both animations are played without complaint from the calls' results; the missing name shows
// itself at sampling, where it is skipped while the one beside it is still sampled.
TEST_F(AnimQueueTest, AMissingAnimationIsReportedOnceAndSkippedButKept) {
  const PlayedList pl = aqt_aq.NewPlayedList(0.0f);
  aqt_aq.PlayAnimation(pl, "AqtNowhereToBeFound", 1.0f, 1.0f, 0.0f, 0, 0);
  aqt_aq.PlayAnimation(pl, "AqtTen", 1.0f, 1.0f, 0.0f, 0, 0);
  // Installed after the two plays, so the messages counted below come from the evaluations.
  CLogWatch lw;
  // The second round must give the same single sample but add no second message.
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_TRUE(aniBeginEvaluation(&aqt_aq));
    EXPECT_EQ(aniGetSampling().asg_aasSamples.Count(), 1);
    aniEndEvaluation();
  }
  const std::vector<std::string> astr = lw.Texts();
  EXPECT_EQ(std::count(astr.begin(), astr.end(), "Can't find animation 'AqtNowhereToBeFound' in anim host .\n"), 1);
  // Skipping happens in the sampling alone: the list still holds the missing animation next to the
  // found one.
  EXPECT_EQ(aqt_aq.aq_paqi->aq_aplLists[0].pli_apaPlayedAnims.Count(), 2);
}

// Counts its calls.
class CCountingHandler : public CMotionHandler {
public:
  // aniBeginEvaluation calls Prepare and aniEndEvaluation calls Finish, so comparing the two
  // counts tells which half of an evaluation a handler has been through.
  void Prepare() override { ch_ctPrepared++; }
  void Finish() override { ch_ctFinished++; }
  INDEX ch_ctPrepared = 0;
  INDEX ch_ctFinished = 0;
};

TEST_F(AnimQueueTest, AQueueWithoutAHostSamplesNothingButItsHandlersTakePart) {
  aqt_aq.PlayAnimation(aqt_aq.NewPlayedList(0.0f), "AqtTen", 1.0f, 1.0f, 0.0f, 0, 0);
  // The host is taken away after the play, so the queue still has a list and an animation and only
  // the missing host can keep them from being sampled.
  aqt_aq.taq_pah = nullptr;
  EXPECT_FALSE(aniBeginEvaluation(&aqt_aq));
  EXPECT_EQ(aniGetSampling().asg_alsLists.Count(), 0);
  EXPECT_EQ(aniGetSampling().asg_aasSamples.Count(), 0);
  // The end call is made even though the begin returned false; the two are paired whatever the
  // result.
  aniEndEvaluation();
  CCountingHandler ch;
  aqt_aq.AddMotionHandler(&ch);
  // The same queue, still without a host, now returns true: a motion handler alone is enough to
  // make an evaluation worthwhile.
  EXPECT_TRUE(aniBeginEvaluation(&aqt_aq));
  EXPECT_EQ(ch.ch_ctPrepared, 1);
  EXPECT_EQ(ch.ch_ctFinished, 0);
  aniEndEvaluation();
  EXPECT_EQ(ch.ch_ctFinished, 1);
  // The queue holds the address of this local handler and outlives it, being a member of the
  // fixture, so the handler is taken out before the test body ends.
  aqt_aq.RemoveMotionHandler(&ch);
  // An empty queue with a host has nothing to look at.
  CTestAnimQueue aqEmpty;
  aqEmpty.taq_pah = &aqt_ah;
  EXPECT_FALSE(aniBeginEvaluation(&aqEmpty));
  aniEndEvaluation();
}

// Follows two lists with one animation each through their whole life. The age is checked only to
// rise with a change, not by how much.
TEST_F(AnimQueueTest, StartingAndStoppingHandsOutIdentitiesKeepsInversesAndAgesTheQueue) {
  ULONG ulAge = aqt_aq.GetAge();
  // Compares with the last age seen and then moves that mark forward, so each call covers just the
  // changes made since the previous call.
  const auto ExpectAged = [&](const char *strWhat) {
    EXPECT_GT(aqt_aq.GetAge(), ulAge) << strWhat;
    ulAge = aqt_aq.GetAge();
  };
  const PlayedList pl0 = aqt_aq.NewPlayedList(0.5f);
  ExpectAged("new list");
  const PlayedList pl1 = aqt_aq.NewPlayedList(0.25f);
  EXPECT_EQ(pl0.pl_ulList, 0u);
  EXPECT_EQ(pl1.pl_ulList, 1u);
  EXPECT_EQ(pl1.pl_paq, &aqt_aq);
  // The inverse is kept beside the fade time: 1 / 0.25 = 4.
  EXPECT_EQ(aqt_aq.FindPlayedList(pl1)->pli_fOoFadeTime, 4.0f);
  const PlayedAnim pa0 = aqt_aq.PlayAnimation(pl0, "AqtTen", 4.0f, 0.5f, 0.125f, PAF_LOOPING, 7);
  ExpectAged("play");
  const PlayedAnim pa1 = aqt_aq.PlayAnimation(pl1, "AqtOther", 0.5f, 1.0f, 0.0f, 0, 3);
  EXPECT_EQ(pa0.pa_ulAnim, 0u);
  EXPECT_EQ(pa0.pa_ulList, 0u);
  // Animation identities run through the whole queue and not per list: this is the first animation
  // of its list, yet it has number 1.
  EXPECT_EQ(pa1.pa_ulAnim, 1u);
  EXPECT_EQ(pa1.pa_ulList, 1u);
  const PlayedAnimImp *ppai = aqt_aq.FindPlayedAnim(pa0);
  ASSERT_NE(ppai, nullptr);
  EXPECT_EQ(ppai->pai_fSpeedMul, 4.0f);
  EXPECT_EQ(ppai->pai_fOoSpeedMul, 0.25f);
  EXPECT_EQ(ppai->pai_fAnimStrength, 0.5f);
  EXPECT_EQ(ppai->pai_fTimeOffset, 0.125f);
  EXPECT_EQ(ppai->pai_ulFlags, ULONG(PAF_LOOPING));
  EXPECT_EQ(ppai->pai_iAnimationGroup, 7);
  EXPECT_EQ(ppai->pai_idAnimation, IDENT("AqtTen"));

  EXPECT_TRUE(aqt_aq.StopAnimation(pa0));
  ExpectAged("stop animation");
  // A handle kept after the stop finds nothing, and stopping it a second time returns false
  // without harm to the rest of the queue.
  EXPECT_EQ(aqt_aq.FindPlayedAnim(pa0), nullptr);
  EXPECT_FALSE(aqt_aq.StopAnimation(pa0));
  EXPECT_TRUE(aqt_aq.StopList(pl1));
  ExpectAged("stop list");
  // Stopping a list takes its animations along, so the handle of an animation that was never
  // stopped itself is dead too.
  EXPECT_EQ(aqt_aq.FindPlayedAnim(pa1), nullptr);
  EXPECT_FALSE(aqt_aq.StopList(pl1));
  // A handle of another queue names nothing here.
  CTestAnimQueue aqOther;
  EXPECT_FALSE(aqOther.StopList(pl0));
  // A refused play is recognised by the null queue in the handle it returns.
  EXPECT_EQ(aqOther.PlayAnimation(pl0, "AqtTen", 1.0f, 1.0f, 0.0f, 0, 0).pa_paq, nullptr);

  CCountingHandler ch1, ch2, ch3;
  for (CMotionHandler *pmh : {&ch1, &ch2, &ch3}) aqt_aq.AddMotionHandler(pmh);
  // Takes a new mark after the handlers were added, so that the check below sees the removal and
  // not the additions.
  ulAge = aqt_aq.GetAge();
  aqt_aq.RemoveMotionHandler(&ch1);
  ExpectAged("handler removed");
  // A reference to the queue's own container, so its count follows the later removal. Removing the
  // first of three must keep the order of the others, and removing a handler that is not there
  // changes nothing.
  const CDynamicContainer<CMotionHandler> &amh = aqt_aq.aq_paqi->aq_amhMotionHandlers;
  ASSERT_EQ(amh.Count(), 2);
  EXPECT_EQ(amh[0], &ch2);
  EXPECT_EQ(amh[1], &ch3);
  aqt_aq.RemoveMotionHandler(&ch1);
  EXPECT_EQ(amh.Count(), 2);
}

// Two kinds of refusal: a negative or NaN fade time still gives a list, with a fade of zero,
// whereas a bad speed or strength gives no animation at all. Speed 0 is among the bad ones, as it
// has no finite inverse.
TEST_F(AnimQueueTest, UnusableArgumentsAreRefusedWithAWarning) {
  CLogWatch lw;
  const PlayedList pl = aqt_aq.NewPlayedList(-1.0f);
  EXPECT_EQ(aqt_aq.FindPlayedList(pl)->pli_fFadeTime, 0.0f);
  const PlayedList plNaN = aqt_aq.NewPlayedList(std::nanf(""));
  EXPECT_EQ(aqt_aq.FindPlayedList(plNaN)->pli_fFadeTime, 0.0f);
  // Read after both lists exist, so the comparison at the end shows that the refused plays left
  // the queue unchanged.
  const ULONG ulAge = aqt_aq.GetAge();
  for (FLOAT fSpeed : {0.0f, INFINITY, std::nanf("")}) {
    const PlayedAnim pa = aqt_aq.PlayAnimation(plNaN, "AqtTen", fSpeed, 1.0f, 0.0f, 0, 0);
    EXPECT_EQ(pa.pa_paq, nullptr);
    EXPECT_EQ(pa.pa_ulAnim, 0xFFFFFFFFu);
  }
  EXPECT_EQ(aqt_aq.PlayAnimation(plNaN, "AqtTen", 1.0f, INFINITY, 0.0f, 0, 0).pa_paq, nullptr);
  EXPECT_EQ(aqt_aq.GetAge(), ulAge);
  // One warning at least for each refusal: two fade times, three speeds and one strength.
  EXPECT_GE(lw.Texts().size(), 6u);
}

// The second list starts at 1.0 s and is fully faded in at 1.5 s. Its "AqtOther" has frames 0 to
// 4, which at 10 frames per second last 0.4 s, and the fade-out takes the list's 0.5 s more.
TEST_F(AnimQueueTest, FadedOverListsAndEndedAnimationsGo) {
  const PlayedList plOld = aqt_aq.NewPlayedList(0.0f);
  aqt_aq.PlayAnimation(plOld, "AqtTen", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
  atSetClock(1.0);
  const PlayedList plMid = aqt_aq.NewPlayedList(0.5f);
  const PlayedAnim paEnding = aqt_aq.PlayAnimation(plMid, "AqtOther", 1.0f, 1.0f, 0.0f, PAF_REMOVEONEND, 0);
  const PlayedAnim paHeld = aqt_aq.PlayAnimation(plMid, "AqtOther", 1.0f, 1.0f, 0.0f, 0, 0);
  // Half faded in: nothing goes.
  atSetClock(1.25);
  // At 1.25 s the newer list has weight 0.5, so the older one still shows through, and the result
  // is false because nothing was removed.
  EXPECT_FALSE(aqt_aq.RemoveExpired());
  EXPECT_EQ(aqt_aq.aq_paqi->aq_aplLists.Count(), 2);
  // Faded in over the oldest list; the ending animation has ended at 1.4 s and faded out by 1.9 s.
  atSetClock(2.0);
  const ULONG ulAge = aqt_aq.GetAge();
  EXPECT_TRUE(aqt_aq.RemoveExpired());
  EXPECT_GT(aqt_aq.GetAge(), ulAge);
  ASSERT_EQ(aqt_aq.aq_paqi->aq_aplLists.Count(), 1);
  EXPECT_EQ(aqt_aq.FindPlayedList(plOld), nullptr);
  EXPECT_EQ(aqt_aq.FindPlayedAnim(paEnding), nullptr);
  // It ended at the same time as the other one but has no PAF_REMOVEONEND, so it is held on its
  // last frame and stays.
  EXPECT_NE(aqt_aq.FindPlayedAnim(paHeld), nullptr);
  // A new list clears what has been faded over before it is added.
  atSetClock(3.0);
  aqt_aq.NewPlayedList(0.0f);
  atSetClock(3.5);
  // The list started at 3.0 s now hides the one from 1.0 s, which is cleared before this list is
  // added. The count is therefore 2 and not 3, and the list from 3.0 s stays until the next
  // clearing.
  aqt_aq.NewPlayedList(0.0f);
  EXPECT_EQ(aqt_aq.aq_paqi->aq_aplLists.Count(), 2);
}

// The implementation written as a file and read back; null with the message when reading threw.
CAnimQueueImp *ReadBack(CAnimQueueImp &aqi, std::string &strError) {
  // The object returned belongs to the caller, who deletes it with mdtDeleteValue.
  return static_cast<CAnimQueueImp *>(mdtestReadBack(CAnimQueueImp::mdGetStaticType(), &aqi, strError).mp_pObject);
}

TEST_F(AnimQueueTest, AQueueReadBackHasFreshInversesAndUnusableTimesAreRefused) {
  const PlayedList pl = aqt_aq.NewPlayedList(0.5f);
  aqt_aq.PlayAnimation(pl, "AqtTen", 2.0f, 1.0f, 0.0f, 0, 0);
  CAnimQueueImp &aqi = *aqt_aq.aq_paqi;
  // Wrong inverses are put in on purpose before writing. Coming back as 1 / 0.5 = 2 and 1 / 2 =
  // 0.5, they must have been computed again from the times and speeds, not taken from the file.
  aqi.aq_aplLists[0].pli_fOoFadeTime = 17.0f;
  aqi.aq_aplLists[0].pli_apaPlayedAnims[0].pai_fOoSpeedMul = 17.0f;
  std::string strError;
  CAnimQueueImp *paqiRead = ReadBack(aqi, strError);
  ASSERT_NE(paqiRead, nullptr) << strError;
  EXPECT_EQ(paqiRead->aq_aplLists[0].pli_fOoFadeTime, 2.0f);
  EXPECT_EQ(paqiRead->aq_aplLists[0].pli_apaPlayedAnims[0].pai_fOoSpeedMul, 0.5f);
  EXPECT_EQ(paqiRead->aq_ulPlayedLists, 1u);
  EXPECT_EQ(paqiRead->aq_ulPlayedAnims, 1u);
  mdtDeleteValue(CAnimQueueImp::mdGetStaticType(), paqiRead);

  // Spoils the fade time first and then the speed, putting each back afterwards so that only one
  // value is bad at a time.
  for (FLOAT *pf : {&aqi.aq_aplLists[0].pli_fFadeTime, &aqi.aq_aplLists[0].pli_apaPlayedAnims[0].pai_fSpeedMul}) {
    const FLOAT fKept = *pf;
    *pf = std::nanf("");
    // Cleared in each round, or the message of the first refusal could satisfy the search in the
    // second.
    strError.clear();
    EXPECT_EQ(ReadBack(aqi, strError), nullptr);
    EXPECT_NE(strError.find("not a finite number"), std::string::npos) << strError;
    *pf = fKept;
  }
}

// The handlers a queue read are its own: they go with it, unless one is taken out of the queue, which hands
// it to whoever took it. A metadata clone owns the copies it made; a handler an owner adds stays the owner's.
TEST_F(AnimQueueTest, AQueueDeletesTheMotionHandlersItReadWithItself) {
  CMotionHandler mhOwners;
  aqt_aq.AddMotionHandler(&mhOwners);
  // The baseline is taken after the owner's handler exists, so the differences below count only
  // handlers made by reading and cloning.
  const ULONG ctBefore = memStatsOf<CMotionHandler>()->as_ctObjects;
  std::string strError;

  CAnimQueueImp *paqiRead = ReadBack(*aqt_aq.aq_paqi, strError);
  ASSERT_NE(paqiRead, nullptr) << strError;
  ASSERT_EQ(paqiRead->aq_amhMotionHandlers.Count(), 1);
  // Reading makes a new handler; the owner's object is not shared with the queue that was read.
  EXPECT_NE(paqiRead->aq_amhMotionHandlers[0], &mhOwners);
  EXPECT_EQ(memStatsOf<CMotionHandler>()->as_ctObjects, ctBefore + 1);
  CMetaPointer mpClone;
  objCloneObject(mpClone, CAnimQueueImp::mdGetStaticType(), paqiRead);
  ASSERT_NE(mpClone.mp_pObject, nullptr);
  EXPECT_EQ(memStatsOf<CMotionHandler>()->as_ctObjects, ctBefore + 2);
  // The clone goes first and takes only its own copy: the count falls by one and the handler that
  // was read is still there.
  mdtDeleteValue(CAnimQueueImp::mdGetStaticType(), mpClone.mp_pObject);
  EXPECT_EQ(memStatsOf<CMotionHandler>()->as_ctObjects, ctBefore + 1);
  mdtDeleteValue(CAnimQueueImp::mdGetStaticType(), paqiRead);
  EXPECT_EQ(memStatsOf<CMotionHandler>()->as_ctObjects, ctBefore);

  // Read into a queue, then taken out of it: the queue goes without it.
  auto paq = std::make_unique<CTestAnimQueue>();
  CAnimQueueImp *paqiReadAgain = ReadBack(*aqt_aq.aq_paqi, strError);
  ASSERT_NE(paqiReadAgain, nullptr) << strError;
  // The queue already has an implementation of its own, which has to be deleted before its pointer
  // is replaced, or it would leak.
  mdtDeleteValue(CAnimQueueImp::mdGetStaticType(), paq->aq_paqi);
  paq->aq_paqi = paqiReadAgain;
  CMotionHandler *pmhRead = paqiReadAgain->aq_amhMotionHandlers[0];
  // From here on the handler belongs to the test: the count is still one above the baseline after
  // the queue has gone, until memDeleteObject below.
  paq->RemoveMotionHandler(pmhRead);
  paq.reset();
  EXPECT_EQ(memStatsOf<CMotionHandler>()->as_ctObjects, ctBefore + 1);
  memDeleteObject(pmhRead);
  EXPECT_EQ(memStatsOf<CMotionHandler>()->as_ctObjects, ctBefore);
  aqt_aq.RemoveMotionHandler(&mhOwners);
}

} // namespace

namespace {

// A lambda without captures cannot reach a test's locals, so the release callback leaves the host
// it was given here.
CAnimHost *_pahReleased = nullptr;

TEST_F(AnimQueueTest, AHostSearchesItsSetsInOrderPassingOverEmptyEntries) {
  // Holds "AqtTen" a second time, with other frames, and "AqtLast" only here, so one lookup shows
  // which set wins and the other that the search goes on past the first set.
  Ptr<CAnimSet> pasSecond = atNewSet({atNewAnimation("AqtTen", 0, 3, 5.0f), atNewAnimation("AqtLast", 0, 1, 5.0f)});
  CTestAnimHost ah;
  atSetHostSets(ah, {nullptr, aqt_pas.Get(), pasSecond.Get()});
  // The first set that has the name wins.
  EXPECT_EQ(ah.FindAnimation("AqtTen"), aqt_pas->as_canAnimations[0]);
  EXPECT_EQ(ah.FindAnimation("AqtLast"), pasSecond->as_canAnimations[1]);
  EXPECT_EQ(ah.FindAnimation("AqtNone"), nullptr);
  CStaticStackArray<CAnimSet *> apas;
  ah.GetAnimSets(apas);
  // Three entries were set but the null one is not handed out, so callers of GetAnimSets get no
  // empty entries here.
  ASSERT_EQ(apas.Count(), 2);
  EXPECT_EQ(apas[0], aqt_pas.Get());
  EXPECT_EQ(apas[1], pasSecond.Get());
}

TEST_F(AnimQueueTest, AHostAsksTheEditorToReleaseItsDataBeforeDeletingIt) {
  // The callback is global to the program; the previous one is kept and put back at the end so
  // that later tests are not affected.
  const FAnimHostEditRelease pfOld = aniSetAnimHostEditRelease([](CAnimHost *pah) { _pahReleased = pah; });
  CAnimHost *pah = memNew<CAnimHost>();
  pah->ah_peahEdit = memNew<CEditAnimHost>();
  memDelete(pah);
  // Only the address is compared, as the host itself is already deleted.
  EXPECT_EQ(_pahReleased, pah);
  aniSetAnimHostEditRelease(pfOld);
}

} // namespace

namespace {

TEST_F(AnimQueueTest, ASamplingLeftOpenIsClosedWhenTheNextBegins) {
  CCountingHandler ch;
  aqt_aq.AddMotionHandler(&ch);
  CTestAnimQueue aqOther;
  aqOther.taq_pah = &aqt_ah;
  // A guard reports once and then keeps quiet, so it is armed again in case an earlier test has
  // set it off.
  dbgRearmCodeGuards();
  CLogWatch lw;
  aniBeginEvaluation(&aqt_aq);
  // Begins without ending the first sampling: that one is finished on the way, which runs its
  // handler's Finish, and the guard reports it.
  aniBeginEvaluation(&aqOther);
  EXPECT_EQ(ch.ch_ctFinished, 1);
  EXPECT_EQ(aniGetSampling().asg_paq, &aqOther);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
  aniEndEvaluation();
  // The end closes only the second queue's sampling; the first queue's handler is not finished
  // twice.
  EXPECT_EQ(ch.ch_ctFinished, 1);
  aqt_aq.RemoveMotionHandler(&ch);
}

// Pairs the smallest and largest start times with the smallest, zero and largest clock times. The
// distance between the two extremes does not fit a signed 64-bit value, so a plain subtraction
// would overflow.
TEST_F(AnimQueueTest, StartTimesFromAnywhereOnTheClockAreSampledWithoutOverflow) {
  const PlayedList pl = aqt_aq.NewPlayedList(0.5f);
  aqt_aq.PlayAnimation(pl, "AqtTen", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
  // The start times are written straight into the implementation, for the list and its animation
  // alike, as raw values and not as seconds.
  PlayedListImp &pli = aqt_aq.aq_paqi->aq_aplLists[0];
  for (SQUAD sqStart : {SQUAD(INT64_MIN), SQUAD(INT64_MAX)}) {
    pli.pli_tmStartTime.value = sqStart;
    pli.pli_apaPlayedAnims[0].pai_tmStartTime.value = sqStart;
    for (SQUAD sqClock : {SQUAD(INT64_MIN), SQUAD(0), SQUAD(INT64_MAX)}) {
      aniSetAnimationTime(Time{sqClock});
      aniBeginEvaluation(&aqt_aq);
      // May run no rounds at all, since a list whose start lies ahead of the clock gives no
      // samples; when there is a sample, its frame must be one of the animation's 0 to 9.
      for (const CAnimSample &as : aniGetSampling().asg_aasSamples) {
        EXPECT_GE(as.as_iFrame, 0);
        EXPECT_LE(as.as_iFrame, 9);
      }
      aniEndEvaluation();
      aqt_aq.RemoveExpired();
    }
  }
}

} // namespace
