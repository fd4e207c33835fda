#include "core/base/Timer.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Date.h"
#include "core/base/String.h"
#include "core/base/Translate.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <ctime>
#include <thread>

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

constexpr SQUAD ASSUMED_CPU_FREQUENCY = 1000000000; // the time-stamp counter's rate when nothing is measured
constexpr INDEX RATIO_COUNT = 10;

SQUAD ReadClock(clockid_t idClock) {
  timespec ts;
  clock_gettime(idClock, &ts);
  return SQUAD(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

SQUAD DefaultReadTimeStamp() {
#if defined(__i386__) || defined(__x86_64__)
  return SQUAD(__rdtsc());
#else
  // Without a time-stamp instruction the raw monotonic clock stands in for it, a counter at 1 GHz.
  return ReadClock(CLOCK_MONOTONIC_RAW);
#endif
}

// The performance counter is the monotonic clock in nanoseconds.
BOOL DefaultPerformanceFrequency(SQUAD &sqFrequency) {
  sqFrequency = 1000000000;
  return TRUE;
}

SQUAD DefaultReadPerformanceCounter() {
  return ReadClock(CLOCK_MONOTONIC);
}

UQUAD DefaultReadSystemFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return timGetEpochFileTime() + UQUAD(ts.tv_sec) * 10000000 + UQUAD(ts.tv_nsec) / 100;
}

CTimerSources WithDefaults(CTimerSources ts) {
  if (ts.ts_pfReadTimeStamp == nullptr) ts.ts_pfReadTimeStamp = DefaultReadTimeStamp;
  if (ts.ts_pfPerformanceFrequency == nullptr) ts.ts_pfPerformanceFrequency = DefaultPerformanceFrequency;
  if (ts.ts_pfReadPerformanceCounter == nullptr)
    ts.ts_pfReadPerformanceCounter = DefaultReadPerformanceCounter;
  if (ts.ts_pfReadSystemFileTime == nullptr) ts.ts_pfReadSystemFileTime = DefaultReadSystemFileTime;
  return ts;
}

// Constant-initialised, so that a static initialiser elsewhere may already read the clock.
constinit CTimerSources _tsSources = {DefaultReadTimeStamp, DefaultPerformanceFrequency,
                                      DefaultReadPerformanceCounter, DefaultReadSystemFileTime, nullptr};

// Written on the main thread (start-up and recalibration), read by any thread.
std::atomic<BOOL> _bHardwareTimer{0};
std::atomic<SQUAD> _sqPerformanceFrequency{0};
std::atomic<SQUAD> _sqCPUFrequency{0};
std::atomic<SQUAD> _sqClockOffset{0};
Time _tmStartup;

// Recalibration state, main thread only.
SQUAD _sqLastPerformance = 0;
SQUAD _sqLastTimeStamp = 0;
FLOAT _afRatios[RATIO_COUNT] = {};
INDEX _iNextRatio = 0;

FAddFrameCallback _pfAddFrameCallback = nullptr;
bool _bInitialized = false;
bool _bRecalibrationRegistered = false;

// a × b / c without overflowing the product (a performance counter at 1 GHz times a second of a fast
// time-stamp counter comes close to 2^63).
SQUAD MulDiv(SQUAD a, SQUAD b, SQUAD c) {
  return SQUAD(static_cast<__int128>(a) * b / c);
}

DOUBLE TicksToSeconds(SQUAD sqTicks, SQUAD sqFrequency) {
  return DOUBLE(timTicksToTime(sqTicks, sqFrequency).value) / 4294967296.0;
}

SQUAD EffectiveCPUFrequency() {
  const SQUAD sqFrequency = _sqCPUFrequency.load(std::memory_order_relaxed);
  return sqFrequency > 0 ? sqFrequency : ASSUMED_CPU_FREQUENCY;
}

void RegisterRecalibration() {
  if (_bRecalibrationRegistered || !_bInitialized || _pfAddFrameCallback == nullptr) return;
  _pfAddFrameCallback(timRecalibrate, 0);
  _bRecalibrationRegistered = true;
}

// Reads the performance counter until it moves on, so that a measurement starts on a tick edge.
SQUAD WaitForPerformanceEdge() {
  const SQUAD sqStart = _tsSources.ts_pfReadPerformanceCounter();
  SQUAD sqNow = sqStart;
  while (sqNow == sqStart)
    sqNow = _tsSources.ts_pfReadPerformanceCounter();
  return sqNow;
}

// Time-stamp ticks per second over 1/16 s of the performance counter.
SQUAD MeasureOnce(SQUAD sqPerformanceFrequency) {
  const SQUAD sqEdge = WaitForPerformanceEdge();
  const SQUAD sqTimeStamp0 = _tsSources.ts_pfReadTimeStamp();
  const SQUAD sqTarget = sqEdge + std::max<SQUAD>(sqPerformanceFrequency >> 4, 1);
  SQUAD sqPerformance = _tsSources.ts_pfReadPerformanceCounter();
  while (sqPerformance < sqTarget)
    sqPerformance = _tsSources.ts_pfReadPerformanceCounter();
  const SQUAD sqTimeStamp1 = _tsSources.ts_pfReadTimeStamp();
  return MulDiv(sqTimeStamp1 - sqTimeStamp0, sqPerformanceFrequency, sqPerformance - sqEdge);
}

SQUAD EstimateFromRegistry() {
  ULONG ulMHz = 0;
  if (_tsSources.ts_pfReadProcessorMHz == nullptr || !_tsSources.ts_pfReadProcessorMHz(ulMHz)) return 1;
  return SQUAD(ulMHz) * 1000000;
}

} // namespace

void timEnableHardwareTimer(BOOL bEnable) {
  _bHardwareTimer.store(bEnable, std::memory_order_relaxed);
}

SQUAD timMeasureCPUFrequency() {
  if (!_bHardwareTimer.load(std::memory_order_relaxed)) {
    _sqPerformanceFrequency.store(0, std::memory_order_relaxed);
    return ASSUMED_CPU_FREQUENCY;
  }
  SQUAD sqEstimate = EstimateFromRegistry();
  SQUAD sqPerformanceFrequency = 0;
  if (!_tsSources.ts_pfPerformanceFrequency(sqPerformanceFrequency) || sqPerformanceFrequency <= 0) {
    _sqPerformanceFrequency.store(0, std::memory_order_relaxed);
    // Without the registry's figure the estimate is 1 tick a second; the assumed rate is far closer.
    return sqEstimate > 1 ? sqEstimate : ASSUMED_CPU_FREQUENCY;
  }
  _sqPerformanceFrequency.store(sqPerformanceFrequency, std::memory_order_relaxed);

  SQUAD sqMeasured = 0;
  for (INDEX iAttempt = 0; iAttempt < 5; iAttempt++) {
    sqMeasured = MeasureOnce(sqPerformanceFrequency);
    const SQUAD sqEstimateHigh = sqEstimate >> 16;
    const FLOAT fRatio =
        sqEstimateHigh != 0 ? FLOAT(DOUBLE(sqMeasured >> 16) / DOUBLE(sqEstimateHigh)) : 0.0f;
    if (fRatio > 0.995f && fRatio < 1.005f) return sqMeasured;
    sqEstimate = sqMeasured;
  }
  return sqMeasured;
}

void timInitialize() {
  conLog(strTranslate("VODOTimer.Initialize=Initializing timer.\n"));
  _sqCPUFrequency.store(timMeasureCPUFrequency(), std::memory_order_relaxed);

  // A random start between 10^8 and 2·10^8 seconds, so that clock times differ from run to run.
  const UQUAD uqRandom = UQUAD(_tsSources.ts_pfReadTimeStamp()) % 65536;
  const FLOAT fOffset = FLOAT(4294967296.0 * 1e8 * (1.0 + DOUBLE(uqRandom) / 65536.0));
  _sqClockOffset.store(std::llrint(fOffset), std::memory_order_relaxed);

  _tmStartup = timGetSystemTime();
  conLog(strTranslate("VODOTimer.TimeStamp=Timestamp: %1\n"), timTimeToString(timUTCToLocal(_tmStartup)));

  _sqLastPerformance = 0;
  _sqLastTimeStamp = 0;
  std::fill(std::begin(_afRatios), std::end(_afRatios), 0.0f);
  _iNextRatio = 0;
  _bInitialized = true;
  RegisterRecalibration();
}

Time timGetTime() {
  const Time tmOffset = {_sqClockOffset.load(std::memory_order_relaxed)};
  const SQUAD sqPerformanceFrequency = _sqPerformanceFrequency.load(std::memory_order_relaxed);
  if (sqPerformanceFrequency != 0) {
    return tmOffset + timTicksToTime(_tsSources.ts_pfReadPerformanceCounter(), sqPerformanceFrequency);
  }
  return tmOffset + timTicksToTime(_tsSources.ts_pfReadTimeStamp(), EffectiveCPUFrequency());
}

void timGetTime(Time &tmNow) {
  tmNow = timGetTime();
}

DOUBLE timTicksToSeconds(const SQUAD &sqTicks) {
  return TicksToSeconds(sqTicks, EffectiveCPUFrequency());
}

void timSleep(FLOAT fSeconds) {
  const FLOAT fMilliseconds = fSeconds * 1000.0f;
  // A negative (or NaN) time would be a near-endless wait once taken as an unsigned count.
  const SQUAD sqMilliseconds = fMilliseconds > 0.0f ? std::llrint(fMilliseconds) : 0;
  if (sqMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(sqMilliseconds));
}

SQUAD timReadTimeStamp() {
  return _tsSources.ts_pfReadTimeStamp();
}
SQUAD timGetCPUFrequency() {
  return _sqCPUFrequency.load(std::memory_order_relaxed);
}
SQUAD timGetPerformanceFrequency() {
  return _sqPerformanceFrequency.load(std::memory_order_relaxed);
}
Time timGetStartupTime() {
  return _tmStartup;
}

Time timTicksToTime(SQUAD sqTicks, SQUAD sqFrequency) {
  if (sqFrequency <= 0) {
    DBG_CODEGUARD_ONCE();
    return {0};
  }
  const ULONG ulHigh = ULONG(sqFrequency >> 30);
  INDEX iShift = 0;
  if (ulHigh != 0) {
    iShift = 31 - std::countl_zero(ulHigh);
    if ((ulHigh & (ulHigh - 1)) != 0) iShift++;
  }
  const SLONG slFrequency = SLONG(ULONG(sqFrequency >> iShift));
  const SQUAD sqShifted = sqTicks >> iShift;
  SQUAD sqWhole = sqShifted / slFrequency;
  SQUAD sqRest = sqShifted % slFrequency;
  // Rounded toward minus infinity, so that the fraction is never negative and a time before the reference
  // (a file older than 1970) comes out exact.
  if (sqRest < 0) {
    sqWhole -= 1;
    sqRest += slFrequency;
  }
  const UQUAD uqFraction = (UQUAD(ULONG(sqRest)) << 32) / UQUAD(slFrequency);
  return {SQUAD(UQUAD(sqWhole) << 32) + SQUAD(uqFraction)};
}

void timRecalibrate(ULONG /*ulArgument*/) {
  const SQUAD sqPerformanceFrequency = _sqPerformanceFrequency.load(std::memory_order_relaxed);
  if (sqPerformanceFrequency == 0) return;
  const SQUAD sqPerformance = _tsSources.ts_pfReadPerformanceCounter();
  const SQUAD sqTimeStamp = _tsSources.ts_pfReadTimeStamp();
  const SQUAD sqDeltaPerformance = sqPerformance - _sqLastPerformance;
  const SQUAD sqDeltaTimeStamp = sqTimeStamp - _sqLastTimeStamp;
  _sqLastPerformance = sqPerformance;
  _sqLastTimeStamp = sqTimeStamp;
  // Two calls within one tick of either counter compare nothing (and the new frequency would divide by 0).
  if (sqDeltaPerformance <= 0 || sqDeltaTimeStamp <= 0) return;

  const DOUBLE dPerformanceSeconds = TicksToSeconds(sqDeltaPerformance, sqPerformanceFrequency);
  const DOUBLE dTimeStampSeconds = TicksToSeconds(sqDeltaTimeStamp, EffectiveCPUFrequency());
  if (dPerformanceSeconds > 1.0) return;

  const DOUBLE dSmaller = std::min(dPerformanceSeconds, dTimeStampSeconds);
  const DOUBLE dLarger = std::max(dPerformanceSeconds, dTimeStampSeconds);
  _afRatios[_iNextRatio++] = FLOAT(dSmaller / dLarger);
  if (_iNextRatio < RATIO_COUNT) return;
  _iNextRatio = 0;

  FLOAT fSum = 0.0f;
  for (FLOAT fRatio : _afRatios)
    fSum += fRatio;
  if (0.1f * fSum < 0.99f) {
    _sqCPUFrequency.store(MulDiv(sqPerformanceFrequency, sqDeltaTimeStamp, sqDeltaPerformance),
                          std::memory_order_relaxed);
  }
}

FAddFrameCallback timSetFrameCallbackHook(FAddFrameCallback pfHook) {
  const FAddFrameCallback pfOld = _pfAddFrameCallback;
  _pfAddFrameCallback = pfHook;
  _bRecalibrationRegistered = false;
  RegisterRecalibration();
  return pfOld;
}

CTimerSources timGetSources() {
  return _tsSources;
}

CTimerSources timSetSources(const CTimerSources &ts) {
  const CTimerSources tsOld = _tsSources;
  _tsSources = WithDefaults(ts);
  return tsOld;
}
