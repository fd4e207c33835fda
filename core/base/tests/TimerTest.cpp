// The clock: the tick rule, start-up measurement, clock time and recalibration, driven by fake counters so
// that nothing depends on how fast the machine runs.

#include "core/base/Console.h"
#include "core/base/Date.h"
#include "core/base/Timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace {

constexpr SQUAD ONE_SECOND = SQUAD(1) << 32;

// Counters under the test's control. In the automatic mode every performance-counter read advances it by
// one and the time-stamp counter runs at three times its rate; otherwise both read what the test set, or
// the time stamps come from a script.
struct FakeClock {
  static inline bool s_bAutomatic = false;
  static inline SQUAD s_sqPerformance = 0;
  static inline SQUAD s_sqTimeStamp = 0;
  static inline std::deque<SQUAD> s_asqScriptedTimeStamps;
  static inline SQUAD s_sqPerformanceFrequency = 16000000;
  static inline BOOL s_bHasPerformanceCounter = TRUE;
  static inline BOOL s_bHasMHz = TRUE;
  static inline ULONG s_ulMHz = 48;
  static inline UQUAD s_uqFileTime = 0;
  static inline INDEX s_ctPerformanceReads = 0;
  static inline INDEX s_ctTimeStampReads = 0;

  static void Reset() {
    s_bAutomatic = false;
    s_sqPerformance = 0;
    s_sqTimeStamp = 0;
    s_asqScriptedTimeStamps.clear();
    s_sqPerformanceFrequency = 16000000;
    s_bHasPerformanceCounter = TRUE;
    s_bHasMHz = TRUE;
    s_ulMHz = 48;
    s_uqFileTime = timGetEpochFileTime();
    s_ctPerformanceReads = 0;
    s_ctTimeStampReads = 0;
  }
  static SQUAD ReadTimeStamp() {
    s_ctTimeStampReads++;
    if (!s_asqScriptedTimeStamps.empty()) {
      const SQUAD sq = s_asqScriptedTimeStamps.front();
      s_asqScriptedTimeStamps.pop_front();
      return sq;
    }
    return s_bAutomatic ? 3 * s_sqPerformance : s_sqTimeStamp;
  }
  static BOOL PerformanceFrequency(SQUAD &sqFrequency) {
    sqFrequency = s_sqPerformanceFrequency;
    return s_bHasPerformanceCounter;
  }
  static SQUAD ReadPerformanceCounter() {
    s_ctPerformanceReads++;
    if (s_bAutomatic) s_sqPerformance++;
    return s_sqPerformance;
  }
  static UQUAD ReadSystemFileTime() { return s_uqFileTime; }
  static BOOL ReadProcessorMHz(ULONG &ulMHz) {
    ulMHz = s_ulMHz;
    return s_bHasMHz;
  }
};

struct FrameCallbackRecorder {
  static inline INDEX s_ctCalls = 0;
  static inline FFrameCallback s_pfLast = nullptr;
  static inline ULONG s_ulLastArgument = 99;
  static void Add(FFrameCallback pfCallback, ULONG ulArgument) {
    s_ctCalls++;
    s_pfLast = pfCallback;
    s_ulLastArgument = ulArgument;
  }
};

class TimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    FakeClock::Reset();
    FrameCallbackRecorder::s_ctCalls = 0;
    tt_tsOld = timSetSources({FakeClock::ReadTimeStamp, FakeClock::PerformanceFrequency,
                              FakeClock::ReadPerformanceCounter, FakeClock::ReadSystemFileTime,
                              FakeClock::ReadProcessorMHz});
    tt_pfOldHook = timSetFrameCallbackHook(nullptr);
  }
  void TearDown() override {
    // Back to the host's clocks, and to the state that start-up with "notimer" leaves.
    timSetSources(tt_tsOld);
    timSetFrameCallbackHook(tt_pfOldHook);
    timEnableHardwareTimer(FALSE);
    timInitialize();
  }
  // Start-up with the hardware timer on, the counters in the automatic mode.
  void InitializeMeasured() {
    FakeClock::s_bAutomatic = true;
    timEnableHardwareTimer(TRUE);
    timInitialize();
    FakeClock::s_bAutomatic = false;
  }

  CConsoleMute tt_mute;
  CTimerSources tt_tsOld = {};
  FAddFrameCallback tt_pfOldHook = nullptr;
};

} // namespace

TEST(TickRuleTest, ScalesTheFrequencyAndKeepsTheFraction) {
  struct Case {
    SQUAD sqTicks, sqFrequency;
    SQUAD sqExpected;
  };
  const Case cases[] = {
      {1, 10000000, 429}, // 2^32 / 10^7, truncated
      {10000000, 10000000, ONE_SECOND},
      {15000000, 10000000, ONE_SECOND + ONE_SECOND / 2},
      {SQUAD(100) * 1000000000, 1000000000, 100 * ONE_SECOND},
      // 2^30: x = 1, shift 0, so a single tick still counts (4 units).
      {1, SQUAD(1) << 30, 4},
      // 2^31: x = 2, shift 1; one tick is shifted away, two ticks are 4 units.
      {1, SQUAD(1) << 31, 0},
      {2, SQUAD(1) << 31, 4},
      {SQUAD(3) << 30, SQUAD(1) << 31, ONE_SECOND + ONE_SECOND / 2},
      // 3·2^30: x = 3, shift 2; four ticks are 16/3 units, truncated to 5.
      {3, SQUAD(3) << 30, 0},
      {4, SQUAD(3) << 30, 5},
      // Before the reference: the exact time rounded down, never a negative fraction.
      {-1, 10000000, -430},
      {-10000000, 10000000, -ONE_SECOND},
      {-15000000, 10000000, -ONE_SECOND - ONE_SECOND / 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.sqExpected, timTicksToTime(c.sqTicks, c.sqFrequency).value)
        << c.sqTicks << " ticks at " << c.sqFrequency;
  }
}

TEST(TickRuleTest, FileTimes) {
  const UQUAD uqEpoch = timGetEpochFileTime();
  EXPECT_EQ(116444736000000000ULL, uqEpoch);
  EXPECT_EQ(0, timFileTimeToTime(uqEpoch).value);
  EXPECT_EQ(429, timFileTimeToTime(uqEpoch + 1).value);
  EXPECT_EQ(86400 * ONE_SECOND, timFileTimeToTime(uqEpoch + 864000000000ULL).value);
  // A file from before 1970 gets the exact time, rounded down.
  EXPECT_EQ(-ONE_SECOND, timFileTimeToTime(uqEpoch - 10000000).value);
  EXPECT_EQ(-430, timFileTimeToTime(uqEpoch - 1).value);
}

TEST(TickRuleTest, TimeValues) {
  EXPECT_EQ(ONE_SECOND + ONE_SECOND / 2, Time::FromSeconds(1.5f).value);
  EXPECT_EQ(-ONE_SECOND, Time::FromSeconds(-1.0f).value);
  const Time tmJustBefore = {-1};
  EXPECT_EQ(-1, tmJustBefore.GetWholeSeconds());
  EXPECT_EQ(0xFFFFFFFFu, tmJustBefore.GetFraction());
  EXPECT_EQ(2.5, (Time{5 * ONE_SECOND} - Time{ONE_SECOND * 5 / 2}).GetSeconds());
  EXPECT_LT(Time{1}, Time{2});
}

TEST_F(TimerTest, NoTimerMeasuresNothingAndCountsAtOneGigahertz) {
  timEnableHardwareTimer(FALSE);
  FakeClock::s_sqTimeStamp = 0;
  timInitialize();
  EXPECT_EQ(0, FakeClock::s_ctPerformanceReads);
  EXPECT_EQ(1000000000, timGetCPUFrequency());
  EXPECT_EQ(0, timGetPerformanceFrequency());
  // The time stamp read 0 mod 65536 at start-up: the clock starts at exactly 10^8 seconds.
  EXPECT_EQ(100000000 * ONE_SECOND, timGetTime().value);
  FakeClock::s_sqTimeStamp = 2500000000LL;
  EXPECT_EQ(100000000 * ONE_SECOND + 5 * ONE_SECOND / 2, timGetTime().value);
  EXPECT_DOUBLE_EQ(0.5, timTicksToSeconds(500000000));
  Time tm;
  timGetTime(tm);
  EXPECT_EQ(timGetTime(), tm);
}

TEST_F(TimerTest, ClockOffsetComesFromTheTimeStampAtStartUp) {
  timEnableHardwareTimer(FALSE);
  FakeClock::s_sqTimeStamp = 65536 * 7 + 32768; // r = 32768: 1.5·10^8 seconds
  timInitialize();
  FakeClock::s_sqTimeStamp = 0;
  EXPECT_EQ(150000000 * ONE_SECOND, timGetTime().value);
}

TEST_F(TimerTest, MeasurementAgreeingWithTheRegistryTakesOneAttempt) {
  timEnableHardwareTimer(TRUE);
  FakeClock::s_bAutomatic = true;
  EXPECT_EQ(48000000, timMeasureCPUFrequency());
  EXPECT_EQ(2, FakeClock::s_ctTimeStampReads);
  EXPECT_EQ(16000000, timGetPerformanceFrequency());
}

TEST_F(TimerTest, MeasurementWithoutTheRegistryTakesTwoAttempts) {
  timEnableHardwareTimer(TRUE);
  FakeClock::s_bAutomatic = true;
  FakeClock::s_bHasMHz = FALSE;
  EXPECT_EQ(48000000, timMeasureCPUFrequency());
  EXPECT_EQ(4, FakeClock::s_ctTimeStampReads);
}

TEST_F(TimerTest, MeasurementThatNeverSettlesReturnsTheFifth) {
  timEnableHardwareTimer(TRUE);
  FakeClock::s_bAutomatic = true;
  // Each attempt spans 10^6 performance ticks (1/16 s), so a time-stamp difference d measures 16·d.
  for (SQUAD sq = 1; sq <= 5; sq++) {
    FakeClock::s_asqScriptedTimeStamps.push_back(0);
    FakeClock::s_asqScriptedTimeStamps.push_back(sq * 1000000);
  }
  EXPECT_EQ(80000000, timMeasureCPUFrequency());
  EXPECT_EQ(10, FakeClock::s_ctTimeStampReads);
}

TEST_F(TimerTest, NoPerformanceCounter) {
  timEnableHardwareTimer(TRUE);
  FakeClock::s_bHasPerformanceCounter = FALSE;
  FakeClock::s_ulMHz = 2000;
  EXPECT_EQ(2000000000, timMeasureCPUFrequency());
  EXPECT_EQ(0, timGetPerformanceFrequency());
  EXPECT_EQ(0, FakeClock::s_ctPerformanceReads);
  // Without the registry either, the assumed 1 GHz rather than one tick a second.
  FakeClock::s_bHasMHz = FALSE;
  EXPECT_EQ(1000000000, timMeasureCPUFrequency());
}

TEST_F(TimerTest, ClockTimeFollowsThePerformanceCounter) {
  InitializeMeasured();
  EXPECT_EQ(48000000, timGetCPUFrequency());
  FakeClock::s_sqPerformance = 16000000;
  const Time tm1 = timGetTime();
  FakeClock::s_sqPerformance = 48000000;
  const Time tm2 = timGetTime();
  EXPECT_EQ(2 * ONE_SECOND, (tm2 - tm1).value);
  const SQUAD sqWholeSeconds = tm1.GetWholeSeconds();
  EXPECT_GE(sqWholeSeconds, 100000000);
  EXPECT_LE(sqWholeSeconds, 200000001);
}

TEST_F(TimerTest, SystemTimeAndStartUpTime) {
  FakeClock::s_uqFileTime = timGetEpochFileTime() + 864000000000ULL + 5000000; // a day and half a second
  EXPECT_EQ(86400 * ONE_SECOND + ONE_SECOND / 2, timGetSystemTime().value);
  timEnableHardwareTimer(FALSE);
  timInitialize();
  EXPECT_EQ(86400 * ONE_SECOND + ONE_SECOND / 2, timGetStartupTime().value);
}

TEST_F(TimerTest, RecalibrationFollowsAProcessorThatChangedSpeed) {
  InitializeMeasured();
  // The first call only takes readings: more than a second has passed since start-up.
  FakeClock::s_sqPerformance = 1000000000;
  FakeClock::s_sqTimeStamp = 1000000000;
  timRecalibrate(0);
  // Now the time stamp runs at 96 MHz: 0.2 s by the processor frequency for each 0.1 s of the counter.
  auto Step = [](SQUAD sqTimeStampTicks) {
    FakeClock::s_sqPerformance += 1600000;
    FakeClock::s_sqTimeStamp += sqTimeStampTicks;
    timRecalibrate(0);
  };
  for (INDEX i = 0; i < 9; i++)
    Step(9600000);
  EXPECT_EQ(48000000, timGetCPUFrequency());
  // A call within the same tick compares nothing and takes no slot of the ring.
  timRecalibrate(0);
  EXPECT_EQ(48000000, timGetCPUFrequency());
  Step(9600000);
  EXPECT_EQ(96000000, timGetCPUFrequency());
}

TEST_F(TimerTest, RecalibrationKeepsAnAgreeingFrequency) {
  InitializeMeasured();
  FakeClock::s_sqPerformance = 1000000000;
  FakeClock::s_sqTimeStamp = 1000000000;
  timRecalibrate(0);
  for (INDEX i = 0; i < 20; i++) {
    FakeClock::s_sqPerformance += 1600000;
    FakeClock::s_sqTimeStamp += 4800000;
    timRecalibrate(0);
  }
  EXPECT_EQ(48000000, timGetCPUFrequency());
}

TEST_F(TimerTest, RecalibrationIsOffWithoutAPerformanceCounter) {
  timEnableHardwareTimer(FALSE);
  timInitialize();
  FakeClock::s_ctPerformanceReads = 0;
  timRecalibrate(0);
  EXPECT_EQ(0, FakeClock::s_ctPerformanceReads);
}

TEST_F(TimerTest, RecalibrationIsRegisteredAsAFrameCallback) {
  timSetFrameCallbackHook(FrameCallbackRecorder::Add);
  timEnableHardwareTimer(FALSE);
  timInitialize();
  EXPECT_EQ(1, FrameCallbackRecorder::s_ctCalls);
  EXPECT_EQ(&timRecalibrate, FrameCallbackRecorder::s_pfLast);
  EXPECT_EQ(0u, FrameCallbackRecorder::s_ulLastArgument);
}

TEST_F(TimerTest, AHookInstalledAfterStartUpGetsTheStepAtOnce) {
  timEnableHardwareTimer(FALSE);
  timInitialize();
  EXPECT_EQ(0, FrameCallbackRecorder::s_ctCalls);
  timSetFrameCallbackHook(FrameCallbackRecorder::Add);
  EXPECT_EQ(1, FrameCallbackRecorder::s_ctCalls);
  EXPECT_EQ(&timRecalibrate, FrameCallbackRecorder::s_pfLast);
}

TEST(TimerSleepTest, NegativeAndInvalidTimesReturnAtOnce) {
  timSleep(-1.0f);
  timSleep(-1e30f);
  timSleep(NAN);
  timSleep(0.0f);
  SUCCEED();
}

TEST(HostClockTest, ReadsTheHostsClocks) {
  // The host's clocks as installed by default: the monotonic clock never runs back, and the wall clock is
  // past 2020-01-01 (1577836800 s) and below the end of what a Time holds.
  const Time tm1 = timGetTime();
  const Time tm2 = timGetTime();
  EXPECT_LE(tm1, tm2);
  const SQUAD sqNow = timGetSystemTime().GetWholeSeconds();
  EXPECT_GT(sqNow, 1577836800);
  EXPECT_LT(sqNow, 2147483647);
  EXPECT_NE(timReadTimeStamp(), 0);
}
