/*
 * Measures where frame time goes by adding time-stamp differences to per-section counters, and
 * derives the reports from those sums and a list of frame times. The functions share one state. A
 * start clears the old results and only schedules a run; a later tick opens it, each further tick
 * closes one frame into the totals, and the tick that finds the stop time reached ends the run and
 * prints the report. Section switches between ticks decide which counter is charged. Two clocks
 * are used: timGetTime decides when a run begins and ends, the time-stamp counter measures it.
 */
#include "engine/gfx/Benchmark.h"

#include <algorithm>
#include <cmath>

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Time.h"
#include "core/base/Timer.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/TextOutput.h"

BOOL bmk_bOnScreenReport = TRUE;
BOOL bmk_bBenchmarkDemos = FALSE;

MD_MODULE("Engine");
MD_VARIABLE_AS(bmk_bOnScreenReport, "BOOL", 6);
MD_VARIABLE_AS(bmk_bBenchmarkDemos, "BOOL", 6);
MD_FUNCTION(bmkStartBenchmarking, 2);
MD_FUNCTION(bmkStopBenchmarking, 2);
MD_FUNCTION(bmkResults, 2);

namespace {

// Initial size and growth step of the list of frame times; at 60 FPS, 4096 frames last about 68
// seconds.
constexpr INDEX BMK_INITIAL_FRAMES = 4096;
constexpr INDEX BMK_FRAME_GROW_STEP = 2048;
// Must stay above 0: the tick ends a run only if its stop time lies after its start time.
constexpr FLOAT BMK_STOP_DELAY = 0.001f;
constexpr FLOAT BMK_TEXT_X = 64.0f;
constexpr FLOAT BMK_TEXT_Y = 8.0f;
constexpr COLOR BMK_TEXT_COLOR = 0xFF7FFF7F;

// A start or stop time of 0 is not set.
constexpr Time BMK_NOT_SET = {0};

// The live figures are written in the current font, like any other text over a draw port.
void PutText(const char *strText, FLOAT fX, FLOAT fY, COLOR colText) {
  gfuPutText(strText, Vector3f{fX, fY, 0.0f}, colText);
}

struct CBenchmarkState {
  BOOL bs_bRunning = FALSE;
  INDEX bs_iSection = BMS_MISC;
  // Time-stamp counter time of the frame under way and of the whole run, per section. A section that is open
  // holds minus the counter at its opening, so that adding the counter at its closing leaves the time spent.
  SQUAD bs_asqFrame[BMS_COUNT] = {};
  SQUAD bs_asqTotal[BMS_COUNT] = {};
  // Uses the same scheme as the sections: minus the counter at the opening tick until the closing
  // tick adds its own, so it is a duration only once the run has ended.
  SQUAD bs_sqRunTime = 0;
  Time bs_tmStart = BMK_NOT_SET;
  Time bs_tmStop = BMK_NOT_SET;
  CStaticStackArray<FLOAT> bs_afFrameTimes; // seconds
  FBenchmarkTextOutput bs_pfTextOutput = &PutText;
};

CBenchmarkState &State() {
  static CBenchmarkState s_bs;
  return s_bs;
}

FLOAT Seconds(SQUAD sqTicks) {
  return FLOAT(timTicksToSeconds(sqTicks));
}

// The figures of the run so far.
struct CBenchmarkFigures {
  INDEX bf_ctFrames = 0;
  FLOAT bf_fAverage = 0.0f; // the average frame time
  FLOAT bf_fFPS = 0.0f;
  INDEX bf_aiPercent[BMS_COUNT] = {};
};

// Uses the totals of closed frames only, so a call in mid-frame never sees a half-counted section.
// With 2 ms of graphics and 8 ms of misc a frame, the average is 10 ms, the rate 100 FPS and the
// shares 20% and 80%. With no frames, all figures stay 0.
CBenchmarkFigures ComputeFigures(const CBenchmarkState &bs) {
  CBenchmarkFigures bf;
  bf.bf_ctFrames = bs.bs_afFrameTimes.Count();
  if (bf.bf_ctFrames == 0) return bf;
  FLOAT afSection[BMS_COUNT];
  for (INDEX i = 0; i < BMS_COUNT; i++) {
    afSection[i] = Seconds(bs.bs_asqTotal[i]) / FLOAT(bf.bf_ctFrames);
    bf.bf_fAverage += afSection[i];
  }
  // A run whose clock never moved has no rate to speak of.
  if (!(bf.bf_fAverage > 0.0f)) return bf;
  bf.bf_fFPS = 1.0f / bf.bf_fAverage;
  for (INDEX i = 0; i < BMS_COUNT; i++) {
    // Adding 0.5 before the floor rounds to the nearest percent. Each share is rounded by itself,
    // so the five need not add up to 100.
    bf.bf_aiPercent[i] = INDEX(std::floor(100.0f * bf.bf_fFPS * afSection[i] + 0.5f));
  }
  return bf;
}

CString LiveReport(const CBenchmarkFigures &bf) {
  if (!bmk_bOnScreenReport) return "";
  const INDEX *pi = bf.bf_aiPercent;
  // A whole number; a clock that hardly moved cannot make it overflow.
  const INDEX iFPS = INDEX(std::min(bf.bf_fFPS, 1.0e9f));
  return strPrintF("FPS: %1\n AI: %2%%\nPhy: %3%%\nSfx: %4%%\nGfx: %5%%\nmsc: %6%%\n", iFPS,
                   fmtSpec(pi[BMS_AI], "2"), fmtSpec(pi[BMS_PHYSICS], "2"), fmtSpec(pi[BMS_SOUND], "2"),
                   fmtSpec(pi[BMS_GRAPHICS], "2"), fmtSpec(pi[BMS_MISC], "2"));
}

// Frames by their distance from the average.
struct CFrameGroup {
  INDEX fg_ct = 0;
  DOUBLE fg_dSum = 0.0;

  void Add(FLOAT f) {
    fg_ct++;
    fg_dSum += f;
  }
  // Frames divided by their total time, not the mean of their rates: 10 ms and 30 ms give 2 / 0.04
  // = 50 FPS. The group must hold a frame, which the callers check first.
  FLOAT Rate() const { return FLOAT(DOUBLE(fg_ct) / fg_dSum); }
};

// Needs at least one recorded frame, since it divides by the count and reads af[0];
// bmkReportResults returns before this call when there is none.
CString FullReport(const CBenchmarkState &bs, const CBenchmarkFigures &bf) {
  const CStaticStackArray<FLOAT> &af = bs.bs_afFrameTimes;
  const INDEX ct = bf.bf_ctFrames;
  // The spread is measured around the mean of the recorded frame times: the same average as the sections'
  // totals give, but from the very values it is compared with, so that equal frames have no spread at all.
  DOUBLE dSum = 0.0;
  for (FLOAT f : af)
    dSum += f;
  const DOUBLE dMean = dSum / ct;
  DOUBLE dSquares = 0.0;
  for (FLOAT f : af)
    dSquares += (f - dMean) * (f - dMean);
  const DOUBLE dSigma = std::sqrt(dSquares / ct);

  // Named by rate, not by time: a short frame is a high. For frames of 10, 10, 10 and 30 ms the
  // mean is 15 and sigma about 8.7, so the 30 ms frame is a low and the others are normal, giving
  // 100 FPS without peaks against 66.7 overall.
  CFrameGroup fgHigh, fgLow, fgNormal;
  INDEX actBuckets[4] = {};
  FLOAT fShortest = af[0];
  FLOAT fLongest = af[0];
  for (FLOAT f : af) {
    if (f < dMean - dSigma) {
      fgHigh.Add(f);
    } else if (f > dMean + dSigma) {
      fgLow.Add(f);
    } else if (f > dMean - 2 * dSigma && f < dMean + 2 * dSigma) {
      fgNormal.Add(f);
    }
    fShortest = std::min(fShortest, f);
    fLongest = std::max(fLongest, f);
    // The limits are frame times for 15, 30 and 60 FPS, tested from the slowest down: 0.020 s (50
    // FPS) passes the first two and lands in bucket 2.
    const INDEX iBucket = f > 0.06666f ? 0 : f > 0.03333f ? 1 : f > 0.01666f ? 2 : 3;
    actBuckets[iBucket]++;
  }
  // With no frame near the average (all frames equal) the rate without peaks is the average rate.
  const FLOAT fWithoutPeaks = fgNormal.fg_ct > 0 ? fgNormal.Rate() : bf.bf_fFPS;
  const INDEX *pi = bf.bf_aiPercent;

  CString strReport = "\n- benchmark results -\n\n";
  strReport += strPrintF(" Duration: %1 seconds (%2 frames)\n", fmtSpec(Seconds(bs.bs_sqRunTime), ".1"), ct);
  strReport += strPrintF("  Average: %1 FPS (%2 w/o peaks)\n", fmtSpec(bf.bf_fFPS, ".1"),
                         fmtSpec(fWithoutPeaks, ".1"));
  strReport += strPrintF("   Spikes: %1 max, %2 min\n", fmtSpec(1.0f / fShortest, ".1"),
                         fmtSpec(1.0f / fLongest, ".1"));
  strReport += strPrintF(" Sections: AI=%1%%, phy=%2%%, sfx=%3%%, gfx=%4%%, msc=%5%%\n", pi[BMS_AI],
                         pi[BMS_PHYSICS], pi[BMS_SOUND], pi[BMS_GRAPHICS], pi[BMS_MISC]);
  if (fgHigh.fg_ct > 0) {
    strReport += strPrintF("    Highs: %1 in %2 seconds (%3 FPS)\n", fgHigh.fg_ct,
                           fmtSpec(FLOAT(fgHigh.fg_dSum), ".1"), fmtSpec(fgHigh.Rate(), ".1"));
  }
  if (fgLow.fg_ct > 0) {
    strReport += strPrintF("     Lows: %1 in %2 seconds (%3 FPS)\n", fgLow.fg_ct,
                           fmtSpec(FLOAT(fgLow.fg_dSum), ".1"), fmtSpec(fgLow.Rate(), ".1"));
  }
  const char *const astrBuckets[4] = {" < 15 FPS: %1%%\n", "15-30 FPS: %1%%\n", "30-60 FPS: %1%%\n",
                                      " > 60 FPS: %1%%\n"};
  for (INDEX i = 0; i < 4; i++) {
    const INDEX iShare = INDEX(std::floor(100.0 * actBuckets[i] / ct + 0.5));
    // A bucket that rounds to 0% is left out, so 1 frame in 300 leaves no line.
    if (iShare > 0) strReport += strPrintF(astrBuckets[i], fmtSpec(iShare, "2"));
  }
  return strReport;
}

} // namespace

void bmkStartBenchmarking(FLOAT fSecondsUntilStart, FLOAT fSecondsOfDuration) {
  CBenchmarkState &bs = State();
  if (bs.bs_bRunning) {
    conWarning("Benchmark is already running.\n");
    return;
  }
  // While a run is only scheduled, another start replaces its times. A duration of 0 makes both
  // times equal, and such a run goes on until bmkStopBenchmarking.
  bs.bs_tmStart = timGetTime() + Time::FromSeconds(fSecondsUntilStart);
  bs.bs_tmStop = bs.bs_tmStart + Time::FromSeconds(fSecondsOfDuration);
  std::fill(std::begin(bs.bs_asqFrame), std::end(bs.bs_asqFrame), 0);
  std::fill(std::begin(bs.bs_asqTotal), std::end(bs.bs_asqTotal), 0);
  bs.bs_afFrameTimes.Clear();
  bs.bs_afFrameTimes.Resize(BMK_INITIAL_FRAMES);
  bs.bs_afFrameTimes.ssa_ctGrowStep = BMK_FRAME_GROW_STEP;
  bs.bs_iSection = BMS_MISC;
  bs.bs_sqRunTime = 0;
  bs.bs_bRunning = FALSE;
}

void bmkStopBenchmarking() {
  CBenchmarkState &bs = State();
  // Moves the stop to just after the start, so that the tick below finds it already past and takes
  // the normal ending path, report included. With nothing scheduled, that tick returns at once.
  bs.bs_tmStop = bs.bs_tmStart + Time::FromSeconds(BMK_STOP_DELAY);
  bmkBenchmarkFrame();
}

void bmkSetSection(INDEX iSection) {
  CBenchmarkState &bs = State();
  if (iSection < 0 || iSection >= BMS_COUNT) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!bs.bs_bRunning || iSection == bs.bs_iSection) return;
  // One reading closes the old section and opens the new one, so no time is lost or counted twice.
  // Opened at 1000, switched at 1300 and ticked at 2000, the sections get 300 and 700.
  const SQUAD sqNow = timReadTimeStamp();
  bs.bs_asqFrame[bs.bs_iSection] += sqNow;
  bs.bs_asqFrame[iSection] -= sqNow;
  bs.bs_iSection = iSection;
}

void bmkBenchmarkFrame() {
  CBenchmarkState &bs = State();
  const Time tmNow = timGetTime();
  const SQUAD sqNow = timReadTimeStamp();
  if (!bs.bs_bRunning) {
    // The opening tick only starts the counters and records no frame, so a run of N + 1 ticks
    // holds N frames.
    if (bs.bs_tmStart == BMK_NOT_SET || bs.bs_tmStart > tmNow) return;
    bs.bs_bRunning = TRUE;
    bs.bs_sqRunTime -= sqNow;
    bs.bs_asqFrame[bs.bs_iSection] -= sqNow;
    return;
  }
  bs.bs_asqFrame[bs.bs_iSection] += sqNow;
  SQUAD sqFrame = 0;
  for (INDEX i = 0; i < BMS_COUNT; i++) {
    sqFrame += bs.bs_asqFrame[i];
    bs.bs_asqTotal[i] += bs.bs_asqFrame[i];
    bs.bs_asqFrame[i] = 0;
  }
  bs.bs_afFrameTimes.Push(Seconds(sqFrame));
  // Tested after the frame has been stored, so the frame that crosses the stop time still counts.
  if (bs.bs_tmStop > bs.bs_tmStart && bs.bs_tmStop <= tmNow) {
    bs.bs_sqRunTime += sqNow;
    // Has to be cleared before bmkResults, which only warns while a run is going.
    bs.bs_bRunning = FALSE;
    bs.bs_tmStart = BMK_NOT_SET;
    bs.bs_tmStop = BMK_NOT_SET;
    bmkResults();
    return;
  }
  // Reopens the current section from the same reading that closed the frame, so frames join
  // without a gap and the section carries over the tick.
  bs.bs_asqFrame[bs.bs_iSection] -= sqNow;
}

CString bmkReportResults() {
  const CBenchmarkState &bs = State();
  const CBenchmarkFigures bf = ComputeFigures(bs);
  if (bf.bf_ctFrames == 0) return "";
  if (bs.bs_bRunning) return LiveReport(bf);
  return FullReport(bs, bf);
}

void bmkResults() {
  if (State().bs_bRunning) {
    conWarning("Cannot report results while benchmark is still running.\n");
    return;
  }
  const CString strReport = bmkReportResults();
  if (strReport.IsEmpty()) {
    conWarning("Benchmark hasn't been run yet.\n");
    return;
  }
  conInfo("%1\n", strReport);
}

void bmkDrawOnScreenReport(CDrawPort *pdp) {
  const CBenchmarkState &bs = State();
  if (!bs.bs_bRunning || pdp == nullptr || pdp->dp_pCanvas == nullptr) return;
  const CString strText = bmkReportResults();
  // Empty until the first frame is closed, or when the on-screen report is switched off; leaving
  // here keeps the render state untouched.
  if (strText.IsEmpty()) return;
  gfxDisableAlphaTest();
  gfxDisableDepthTest();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  gfuBeginDrawPort(pdp, TRUE);
  if (bs.bs_pfTextOutput != nullptr)
    bs.bs_pfTextOutput(strText.ConstData(), BMK_TEXT_X, BMK_TEXT_Y, BMK_TEXT_COLOR);
  gfuPopDrawPort();
}

FBenchmarkTextOutput bmkSetTextOutput(FBenchmarkTextOutput pfOutput) {
  // The previous output is returned so that a caller can put it back later.
  const FBenchmarkTextOutput pfOld = State().bs_pfTextOutput;
  State().bs_pfTextOutput = pfOutput;
  return pfOld;
}
