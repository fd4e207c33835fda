#include "engine/gfx/Benchmark.h"

#include "core/base/Timer.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/TextOutput.h"
#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/gfx/tests/GfxTestSupport.h"

#include <string>
#include <vector>

namespace {

constexpr SQUAD BMK_MS = 1000000; // time-stamp ticks of a millisecond at 1 GHz

// The benchmark reads a time-stamp counter that the test moves. The timer is not initialised in these tests,
// so the counter counts at 1 GHz and clock time is the counter's time.
class BenchmarkTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(timGetCPUFrequency(), 0) << "the timer was initialised: the counter's rate is not known";
    ASSERT_EQ(timGetPerformanceFrequency(), 0);
    bt_tsSaved = timGetSources();
    CTimerSources ts = bt_tsSaved;
    ts.ts_pfReadTimeStamp = [] { return Clock(); };
    timSetSources(ts);
    Clock() = 1000000 * BMK_MS;
    bt_bSavedOnScreen = bmk_bOnScreenReport;
    bmk_bOnScreenReport = TRUE;
  }

  void TearDown() override {
    // Whatever the test left, waiting or running, comes to its end.
    {
      CConsoleMute cm;
      Clock() += 1000000 * BMK_MS;
      bmkStopBenchmarking();
      Clock() += 1000 * BMK_MS;
      bmkStopBenchmarking();
    }
    bmk_bOnScreenReport = bt_bSavedOnScreen;
    timSetSources(bt_tsSaved);
  }

  static SQUAD &Clock() {
    static SQUAD s_sqTicks = 0;
    return s_sqTicks;
  }
  // A frame of that many ticks, all in the current section.
  static void Frame(SQUAD sqTicks) {
    Clock() += sqTicks;
    bmkBenchmarkFrame();
  }
  // The lines of a report.
  static std::vector<std::string> Lines(const CString &str) {
    std::vector<std::string> astr;
    std::string strLine;
    for (const char *pch = str.ConstData(); *pch != 0; pch++) {
      if (*pch != '\n') {
        strLine += *pch;
        continue;
      }
      astr.push_back(strLine);
      strLine.clear();
    }
    if (!strLine.empty()) astr.push_back(strLine);
    return astr;
  }

  CTimerSources bt_tsSaved = {};
  BOOL bt_bSavedOnScreen = TRUE;
};

// 34 frames of 30 ms, 10 ms misc and 20 ms graphics each: the run of 1 second ends at the first tick at or
// after it (1.02 s) and prints the report. FPS = 1 / 0.03 = 33.3; graphics 100 x 33.3 x 0.02 = 67%, misc 33%.
TEST_F(BenchmarkTest, ARunEndsByItselfAndReportsWhereTheTimeWent) {
  CGfxLogWatch lw;
  bmkStartBenchmarking(0.0f, 1.0f);
  bmkBenchmarkFrame(); // the start time is reached: the run begins
  for (INDEX i = 0; i < 34; i++) {
    Clock() += 10 * BMK_MS;
    bmkSetSection(BMS_GRAPHICS);
    // Not sections: ignored.
    bmkSetSection(BMS_COUNT);
    bmkSetSection(-1);
    Clock() += 20 * BMK_MS;
    bmkSetSection(BMS_MISC);
    if (i == 2) {
      bmkBenchmarkFrame();
      // Live figures while running; the full report must wait.
      EXPECT_EQ(Lines(bmkReportResults()), (std::vector<std::string>{"FPS: 33", " AI:  0%", "Phy:  0%",
                                                                     "Sfx:  0%", "Gfx: 67%", "msc: 33%"}));
      bmkResults();
      EXPECT_EQ(lw.Count(CMT_WARNING, "Cannot report results while benchmark is still running."), 1);
      continue;
    }
    bmkBenchmarkFrame();
  }
  const std::vector<std::string> astrExpected = {
      "",
      "- benchmark results -",
      "",
      " Duration: 1.0 seconds (34 frames)",
      "  Average: 33.3 FPS (33.3 w/o peaks)",
      "   Spikes: 33.3 max, 33.3 min",
      " Sections: AI=0%, phy=0%, sfx=0%, gfx=67%, msc=33%",
      "30-60 FPS: 100%",
  };
  EXPECT_EQ(Lines(bmkReportResults()), astrExpected);
  // Printed once, at the end of the run.
  EXPECT_EQ(lw.Count(CMT_INFO, "- benchmark results -"), 1);
  // More ticks after the run change nothing.
  Frame(30 * BMK_MS);
  EXPECT_EQ(Lines(bmkReportResults()), astrExpected);
}

// Frames of 20 (8 of them), 5 and 70 ms: mean 23.5 ms, sigma 16.13 ms. The 5 ms frame is high (below 7.4 ms),
// the 70 ms one low (above 39.6 ms), the 20 ms frames normal: 8 / 0.16 s = 50 FPS. Buckets: 70 ms < 15 FPS,
// 20 ms 30-60 FPS, 5 ms > 60 FPS; none in 15-30.
TEST_F(BenchmarkTest, PeaksAndBucketsAreCountedByTheFrameTimes) {
  bmkStartBenchmarking(0.0f, 100.0f);
  bmkBenchmarkFrame();
  const SQUAD asqFrames[] = {20 * BMK_MS, 20 * BMK_MS, 5 * BMK_MS, 20 * BMK_MS, 20 * BMK_MS, 70 * BMK_MS, 20 * BMK_MS, 20 * BMK_MS, 20 * BMK_MS};
  for (SQUAD sq : asqFrames)
    Frame(sq);
  // The last frame is closed by the stop.
  Clock() += 20 * BMK_MS;
  bmkStopBenchmarking();
  const std::vector<std::string> astrExpected = {
      "",
      "- benchmark results -",
      "",
      " Duration: 0.2 seconds (10 frames)",
      "  Average: 42.6 FPS (50.0 w/o peaks)",
      "   Spikes: 200.0 max, 14.3 min",
      " Sections: AI=0%, phy=0%, sfx=0%, gfx=0%, msc=100%",
      "    Highs: 1 in 0.0 seconds (200.0 FPS)",
      "     Lows: 1 in 0.1 seconds (14.3 FPS)",
      " < 15 FPS: 10%",
      "30-60 FPS: 80%",
      " > 60 FPS: 10%",
  };
  EXPECT_EQ(Lines(bmkReportResults()), astrExpected);
}

TEST_F(BenchmarkTest, AFrameOfOneFifteenthOfASecondIsBelow15FPS) {
  bmkStartBenchmarking(0.0f, 100.0f);
  bmkBenchmarkFrame();
  Clock() += 66666667; // 1/15 s
  bmkStopBenchmarking();
  const std::vector<std::string> astr = Lines(bmkReportResults());
  ASSERT_FALSE(astr.empty());
  EXPECT_EQ(astr.back(), " < 15 FPS: 100%");
}

TEST_F(BenchmarkTest, StartingTwiceWarnsAndChangesNothing) {
  CGfxLogWatch lw;
  bmkStartBenchmarking(0.0f, 100.0f);
  bmkBenchmarkFrame();
  Frame(20 * BMK_MS);
  Frame(20 * BMK_MS);
  bmkStartBenchmarking(0.0f, 1.0f);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Benchmark is already running."), 1);
  Frame(20 * BMK_MS);
  // Still the first run: 1 second has passed, but its duration is 100.
  Clock() += 1000 * BMK_MS;
  bmkBenchmarkFrame();
  EXPECT_EQ(lw.Count(CMT_INFO, "- benchmark results -"), 0);
  Clock() += 20 * BMK_MS;
  bmkStopBenchmarking();
  const std::vector<std::string> astr = Lines(bmkReportResults());
  ASSERT_GE(astr.size(), 4u);
  EXPECT_EQ(astr[3], " Duration: 1.1 seconds (5 frames)");
}

TEST_F(BenchmarkTest, NothingToReportBeforeTheRunBegins) {
  CGfxLogWatch lw;
  // Waiting for its start: the frames of any earlier run are gone.
  bmkStartBenchmarking(10.0f, 1.0f);
  Frame(20 * BMK_MS);
  EXPECT_TRUE(bmkReportResults().IsEmpty());
  bmkResults();
  EXPECT_EQ(lw.Count(CMT_WARNING, "Benchmark hasn't been run yet."), 1);
  // The start is reached: the run begins at this tick.
  Clock() += 10000 * BMK_MS;
  bmkBenchmarkFrame();
  Frame(20 * BMK_MS);
  EXPECT_EQ(Lines(bmkReportResults()).front(), "FPS: 50");
}

class BenchmarkDrawTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    bdt_tsSaved = timGetSources();
    CTimerSources ts = bdt_tsSaved;
    ts.ts_pfReadTimeStamp = [] { return Clock(); };
    timSetSources(ts);
    Clock() = 5000000 * BMK_MS;
    bdt_bSavedOnScreen = bmk_bOnScreenReport;
    Texts().clear();
    bdt_pfSavedOutput = bmkSetTextOutput([](const char *str, FLOAT fX, FLOAT fY, COLOR col) {
      Texts().push_back({str, fX, fY, col, gfuGetDrawPortStackDepth()});
    });
    gfxFunctionTable.gfxDisableAlphaTest = [] { CGfxRecorder::Record("DisableAlphaTest"); };
    gfxFunctionTable.gfxDisableDepthTest = [] { CGfxRecorder::Record("DisableDepthTest"); };
    gfxFunctionTable.gfxBlendFunc = [](GfxBlend eSource, GfxBlend eDestination) {
      CGfxRecorder::Record("BlendFunc", nullptr, {eSource, eDestination});
    };
    bdt_pcv = new CWindowCanvas(nullptr, nullptr, 200, 100);
    bmkStartBenchmarking(0.0f, 100.0f);
    bmkBenchmarkFrame();
    Clock() += 25 * BMK_MS;
    bmkBenchmarkFrame();
    CGfxRecorder::gr_aCalls.clear();
  }

  void TearDown() override {
    {
      CConsoleMute cm;
      Clock() += 1000 * BMK_MS;
      bmkStopBenchmarking();
    }
    delete bdt_pcv;
    bmkSetTextOutput(bdt_pfSavedOutput);
    bmk_bOnScreenReport = bdt_bSavedOnScreen;
    timSetSources(bdt_tsSaved);
    GfxRecorderFixture::TearDown();
  }

  struct Text {
    std::string strText;
    FLOAT fX, fY;
    COLOR col;
    INDEX iDepth;
  };
  static std::vector<Text> &Texts() {
    static std::vector<Text> s_at;
    return s_at;
  }
  static SQUAD &Clock() {
    static SQUAD s_sqTicks = 0;
    return s_sqTicks;
  }

  CTimerSources bdt_tsSaved = {};
  BOOL bdt_bSavedOnScreen = TRUE;
  FBenchmarkTextOutput bdt_pfSavedOutput = nullptr;
  CCanvas *bdt_pcv = nullptr;
};

TEST_F(BenchmarkDrawTest, TheLiveFiguresAreWrittenIntoTheDrawPort) {
  bmk_bOnScreenReport = TRUE;
  CDrawPort dp(bdt_pcv);
  bmkDrawOnScreenReport(&dp);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0].strText, "FPS: 40\n AI:  0%\nPhy:  0%\nSfx:  0%\nGfx:  0%\nmsc: 100%\n");
  EXPECT_EQ(Texts()[0].fX, 64.0f);
  EXPECT_EQ(Texts()[0].fY, 8.0f);
  EXPECT_EQ(Texts()[0].col, 0xFF7FFF7FUL);
  // Written inside the draw port begun for it, which is ended again.
  EXPECT_EQ(Texts()[0].iDepth, 1);
  EXPECT_EQ(gfuGetDrawPortStackDepth(), 0);
  EXPECT_EQ(CGfxRecorder::Count("DisableAlphaTest"), 1);
  EXPECT_EQ(CGfxRecorder::Count("DisableDepthTest"), 1);
  EXPECT_EQ(CGfxRecorder::Count("SetProjectionMatrix"), 1);
  const std::vector<CGfxCall> aBlends = CGfxRecorder::Calls("BlendFunc");
  ASSERT_EQ(aBlends.size(), 1u);
  EXPECT_EQ(aBlends[0].gc_asqArgs, (std::vector<SQUAD>{GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA}));
}

// Without an output of its own the benchmark writes through the text output, in the current font: one quad
// for every character of the figures but the line feeds (7 + 8 + 8 + 8 + 8 + 9 = 48).
TEST_F(BenchmarkDrawTest, ByDefaultTheLiveFiguresAreWrittenInTheCurrentFont) {
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  bmkSetTextOutput(bdt_pfSavedOutput);
  gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX iFirst) {
    CGfxRecorder::Record("DrawPrimitives", nullptr, {e, ct, iFirst});
  };
  bmk_bOnScreenReport = TRUE;
  {
    Ptr<CFont> pf = fntCreateDefaultFont();
    CFontInstance fi;
    fi.SetFont(pf);
    gfuSetFont(&fi);
    CDrawPort dp(bdt_pcv);
    bmkDrawOnScreenReport(&dp);
    gfuSetFont(nullptr);
  }
  const std::vector<CGfxCall> aDraws = CGfxRecorder::Calls("DrawPrimitives");
  ASSERT_EQ(aDraws.size(), 1u);
  EXPECT_EQ(aDraws[0].gc_asqArgs, (std::vector<SQUAD>{GFX_QUADS, 48, 0}));
}

TEST_F(BenchmarkDrawTest, NothingIsDrawnWithoutTheOnScreenReportOrACanvas) {
  bmk_bOnScreenReport = FALSE;
  CDrawPort dp(bdt_pcv);
  bmkDrawOnScreenReport(&dp);
  bmk_bOnScreenReport = TRUE;
  CDrawPort dpNoCanvas;
  bmkDrawOnScreenReport(&dpNoCanvas);
  bmkDrawOnScreenReport(nullptr);
  EXPECT_TRUE(Texts().empty());
  EXPECT_TRUE(CGfxRecorder::gr_aCalls.empty());
}

} // namespace
