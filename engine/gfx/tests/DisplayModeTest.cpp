/*
 * Checks which display-settings calls a requested size, depth and refresh rate lead to, and which
 * console lines report the outcome. The fixture puts Answer in place of the system call and
 * listens to the console with OnLine. Both are plain functions without an object, so they share
 * static vectors, which SetUp empties for each test. A test scripts the answers, calls
 * gfxSetDisplayMode or gfxResetDisplayMode, then reads back the recorded requests and counts the
 * lines. The last test takes the hook out and asks for sizes based on the primary monitor.
 */
#include "engine/gfx/DisplayMode.h"

#include "core/base/Console.h"
#include "core/base/String.h"
#include "core/platform/DisplaySettings.h"
#include "core/platform/Monitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One recorded call. The request is a copy, so it can be read after the call has returned; with
// dc_bMode FALSE it holds only its defaults.
struct CDisplayCall {
  BOOL dc_bMode = FALSE; // FALSE: back to the desktop mode
  CDisplayModeRequest dc_dmr;
  ULONG dc_ulFlags = 0;
};

// The display-settings call of the tests: records each request and answers from a script (success when it
// runs out).
class DisplayModeTest : public ::testing::Test {
protected:
  static inline std::vector<CDisplayCall> dmt_aCalls;
  static inline std::vector<SLONG> dmt_aslAnswers;
  static inline std::vector<std::pair<ULONG, std::string>> dmt_aLines;

  static SLONG Answer(const CDisplayModeRequest *pdmr, ULONG ulFlags) {
    CDisplayCall dc;
    dc.dc_bMode = pdmr != nullptr;
    if (pdmr != nullptr) dc.dc_dmr = *pdmr;
    dc.dc_ulFlags = ulFlags;
    dmt_aCalls.push_back(dc);
    // The call has already been added, so its own index is the size less one. With the script
    // {SDC_BADMODE}, call 0 is refused and call 1, past the end, succeeds.
    const size_t iCall = dmt_aCalls.size() - 1;
    return iCall < dmt_aslAnswers.size() ? dmt_aslAnswers[iCall] : SDC_SUCCESSFUL;
  }

  static void OnLine(ULONG) {
    ULONG ulLevel = CMT_NONE;
    CString strLine;
    conGetLine(0, &ulLevel, &strLine);
    dmt_aLines.emplace_back(ulLevel, strLine.ConstData());
  }

  void SetUp() override {
    dmt_aCalls.clear();
    dmt_aslAnswers.clear();
    dmt_aLines.clear();
    // The previous hook is kept so that TearDown can put it back for other tests in the same
    // process.
    dmt_pfSaved = sysSetDisplaySettingsHook(&Answer);
    conAddListener(&OnLine, 0);
  }

  void TearDown() override {
    conRemoveListener(&OnLine, 0);
    sysSetDisplaySettingsHook(dmt_pfSaved);
  }

  // The level must match exactly, but the text may stand anywhere in the line, so a part such as
  // "mode set to" is enough.
  static INDEX CountLines(ULONG ulLevel, const char *strText) {
    INDEX ct = 0;
    for (const auto &line : dmt_aLines) {
      if (line.first == ulLevel && line.second.find(strText) != std::string::npos) ct++;
    }
    return ct;
  }

  FChangeDisplaySettings dmt_pfSaved = nullptr;
};

// The fields expected in a mode request whatever the depth and rate; those two add their own bits.
constexpr ULONG SIZE_FIELDS = SDM_PELSWIDTH | SDM_PELSHEIGHT | SDM_DISPLAYFLAGS;

TEST_F(DisplayModeTest, UnsupportedRefreshRateFallsBackToTheDefaultRate) {
  dmt_aslAnswers = {SDC_BADMODE};
  EXPECT_TRUE(gfxSetDisplayMode(800, 600, 32, 85));
  ASSERT_EQ(dmt_aCalls.size(), 2u);
  const CDisplayModeRequest &dmrFirst = dmt_aCalls[0].dc_dmr;
  EXPECT_EQ(dmrFirst.dmr_ulSize, 156u);
  EXPECT_EQ(dmrFirst.dmr_ulWidth, 800u);
  EXPECT_EQ(dmrFirst.dmr_ulHeight, 600u);
  EXPECT_EQ(dmrFirst.dmr_ulDisplayFlags, 4u);
  EXPECT_EQ(dmrFirst.dmr_ulFrequency, 85u);
  EXPECT_EQ(dmrFirst.dmr_ulBitsPerPixel, 32u);
  EXPECT_EQ(dmrFirst.dmr_ulFields, SIZE_FIELDS | SDM_DISPLAYFREQUENCY | SDM_BITSPERPEL);
  EXPECT_EQ(dmt_aCalls[0].dc_ulFlags, ULONG(SDS_FULLSCREEN));
  // The frequency field stays selected with 0: the display's default rate.
  const CDisplayModeRequest &dmrSecond = dmt_aCalls[1].dc_dmr;
  EXPECT_EQ(dmrSecond.dmr_ulFrequency, 0u);
  EXPECT_EQ(dmrSecond.dmr_ulFields, SIZE_FIELDS | SDM_DISPLAYFREQUENCY | SDM_BITSPERPEL);
  EXPECT_EQ(dmrSecond.dmr_ulBitsPerPixel, 32u);
  EXPECT_EQ(CountLines(CMT_WARNING, "CDS: 85 Hz refresh rate is not supported."), 1);
  EXPECT_EQ(CountLines(CMT_LOG, "  CDS: mode set to 800x600x32"), 1);
}

TEST_F(DisplayModeTest, TriesInOrderUntilOneSucceeds) {
  struct Case {
    INDEX iBits;
    INDEX iRate;
    std::vector<SLONG> aslAnswers;
    // Per try: bits per pixel requested (0: field not given) and frequency (-1: field not given).
    std::vector<std::pair<INDEX, INDEX>> aTries;
    BOOL bResult;
  };
  const Case cases[] = {
      // A depth other than 16 or 32 is not asked for and not retried.
      {8, 0, {SDC_BADMODE}, {{0, -1}}, FALSE},
      {24, 0, {SDC_SUCCESSFUL}, {{0, -1}}, TRUE},
      // A refused 16-bit mode: as asked, without the rate, at 15 bits.
      {16, 60, {SDC_BADMODE, SDC_BADMODE, SDC_BADMODE}, {{16, 60}, {16, 0}, {15, 0}}, FALSE},
      {16, 0, {SDC_BADMODE, SDC_BADMODE}, {{16, -1}, {15, -1}}, FALSE},
      {32, 0, {SDC_FAILED, SDC_SUCCESSFUL}, {{32, -1}, {24, -1}}, TRUE},
      {32, 75, {SDC_FAILED, SDC_FAILED, SDC_SUCCESSFUL}, {{32, 75}, {32, 0}, {24, 0}}, TRUE},
  };
  for (const Case &c : cases) {
    // Restarts the script at its first answer. The console lines are kept on purpose, as the
    // counts after the loop cover all cases together.
    dmt_aCalls.clear();
    dmt_aslAnswers = c.aslAnswers;
    EXPECT_EQ(gfxSetDisplayMode(1024, 768, c.iBits, c.iRate), c.bResult) << c.iBits << " bits at " << c.iRate;
    ASSERT_EQ(dmt_aCalls.size(), c.aTries.size()) << c.iBits << " bits at " << c.iRate;
    for (size_t i = 0; i < c.aTries.size(); i++) {
      const CDisplayModeRequest &dmr = dmt_aCalls[i].dc_dmr;
      // A field that was not selected becomes 0 for the depth and -1 for the rate. The rate needs
      // -1 because 0 is a real request there, for the default rate.
      const INDEX iBits = (dmr.dmr_ulFields & SDM_BITSPERPEL) != 0 ? INDEX(dmr.dmr_ulBitsPerPixel) : 0;
      const INDEX iRate = (dmr.dmr_ulFields & SDM_DISPLAYFREQUENCY) != 0 ? INDEX(dmr.dmr_ulFrequency) : -1;
      EXPECT_EQ(iBits, c.aTries[i].first) << "try " << i;
      EXPECT_EQ(iRate, c.aTries[i].second) << "try " << i;
    }
  }
  // Both 32-bit cases that end in success do so at the 24-bit retry, hence two lines.
  EXPECT_EQ(CountLines(CMT_LOG, "  CDS: mode set to 1024x768x24"), 2);
  // From the 24-bit case: its depth was not requested, so the line reports 0.
  EXPECT_EQ(CountLines(CMT_LOG, "  CDS: mode set to 1024x768x0"), 1);
}

TEST_F(DisplayModeTest, ARefusedModeIsNamedInTheError) {
  struct Case {
    SLONG slResult;
    const char *strName;
  };
  const Case cases[] = {
      {SDC_RESTART, "DISP_CHANGE_RESTART"},
      {SDC_FAILED, "DISP_CHANGE_FAILED"},
      {SDC_BADMODE, "DISP_CHANGE_BADMODE"},
      {SDC_NOTUPDATED, "DISP_CHANGE_NOTUPDATED"},
      {SDC_BADFLAGS, "DISP_CHANGE_BADFLAGS"},
      {SDC_BADPARAM, "DISP_CHANGE_BADPARAM"},
      {-7, "-7"},
  };
  for (const Case &c : cases) {
    dmt_aCalls.clear();
    // Cleared here, unlike in the test above, so that each case must produce its own single error
    // line.
    dmt_aLines.clear();
    dmt_aslAnswers = {c.slResult};
    // Depth 0 and rate 0 leave nothing to retry without, so one scripted answer settles the whole
    // request.
    EXPECT_FALSE(gfxSetDisplayMode(640, 480, 0, 0));
    // A code without a known name, such as -7, is printed as its number.
    EXPECT_EQ(CountLines(CMT_ERROR, (std::string("CDS error: ") + c.strName).c_str()), 1) << c.strName;
    EXPECT_EQ(CountLines(CMT_LOG, "mode set to"), 0);
  }
}

TEST_F(DisplayModeTest, ResetGoesBackToTheDesktopMode) {
  gfxResetDisplayMode();
  ASSERT_EQ(dmt_aCalls.size(), 1u);
  // A null request, recorded as dc_bMode FALSE, is what asks for the desktop mode; the full-screen
  // flag is not passed with it.
  EXPECT_FALSE(dmt_aCalls[0].dc_bMode);
  EXPECT_EQ(dmt_aCalls[0].dc_ulFlags, 0u);
  EXPECT_EQ(CountLines(CMT_LOG, "  CDS: mode reset to original desktop settings"), 1);
}

TEST_F(DisplayModeTest, TheHostGrantsOnlyTheDesktopSize) {
  // From here on requests no longer reach Answer; TearDown still puts the saved hook back.
  sysSetDisplaySettingsHook(nullptr);
  CStaticStackArray<CMonitorInfo> ami;
  sysEnumMonitors(ami);
  Box2l boxPrimary;
  for (const CMonitorInfo &mi : ami) {
    if (mi.mi_bPrimary) boxPrimary = mi.mi_boxMonitor;
  }
  // Stops the test if no primary monitor with a width was found, as the sizes below are derived
  // from it.
  ASSERT_GT(boxPrimary.GetWidth(), 0);
  EXPECT_TRUE(gfxSetDisplayMode(boxPrimary.GetWidth(), boxPrimary.GetHeight(), 32, 60));
  // One pixel wider is enough to be refused, and the retry at a lower depth does not help because
  // the size stays the same.
  EXPECT_FALSE(gfxSetDisplayMode(boxPrimary.GetWidth() + 1, boxPrimary.GetHeight(), 32, 0));
  // The error is reported once for the whole request, not once per try.
  EXPECT_EQ(CountLines(CMT_ERROR, "CDS error: DISP_CHANGE_BADMODE"), 1);
  EXPECT_EQ(sysChangeDisplaySettings(nullptr, 0), SDC_SUCCESSFUL);
}

} // namespace
