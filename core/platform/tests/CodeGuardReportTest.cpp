/*
 * Trips code guards on purpose and checks the report they leave: a stack dump appended to a file
 * named after the program, or sent to the log when that file cannot be made. The fixture installs
 * the report writer as the guard hook and points the program path into a temporary directory. Each
 * test then trips a guard through GuardedSite and reads the file back, counts the messages
 * CLogWatch saw, or both. Hook, program path, version and stealth flag outlive a single test, so
 * they are set before each one and put back or cleared after it.
 */
#include "core/platform/CodeGuardReport.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/platform/CrashReport.h"
#include "core/platform/ProgramInfo.h"
#include "core/platform/tests/ExecutablePath.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"

#include <climits>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Goes into a regular expression unescaped, which works because a dash is special only inside
// brackets.
const std::string RULE = "-----------------------------------------------------------";

// Each instantiation is a call site of its own with its own "reported" flag, so no test depends on another
// having reported first.
template <int N> __attribute__((noinline)) void GuardedSite() {
  DBG_CODEGUARD_ONCE();
}

// The report as lines: the log file's UTF-8 signature is dropped and its CR LF line ends become LF.
std::string ReadReport(const CTempDir &dir, const char *strName) {
  std::string strText = dir.Read(strName);
  if (strText.rfind("\xEF\xBB\xBF", 0) == 0) strText.erase(0, 3);
  std::string strLines;
  for (size_t i = 0; i < strText.size(); i++) {
    // Only a CR directly before an LF is dropped; a stray one stays in the text and makes the
    // comparison fail.
    if (strText[i] == '\r' && i + 1 < strText.size() && strText[i + 1] == '\n') continue;
    strLines += strText[i];
  }
  return strLines;
}

std::vector<std::string> LocalTimesBetween(time_t tFirst, time_t tLast) {
  std::vector<std::string> astrTimes;
  // Both ends count, since a dump may fall in any second the calls spanned: from 10 to 12 gives
  // three strings.
  for (time_t t = tFirst; t <= tLast; t++) {
    struct tm tmLocal = {};
    localtime_r(&t, &tmLocal);
    char strText[32];
    std::strftime(strText, sizeof(strText), "%m/%d/%y %H:%M:%S", &tmLocal);
    astrTimes.push_back(strText);
  }
  return astrTimes;
}

class CodeGuardReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The test's own sites report again, whatever ran before.
    dbgRearmCodeGuards();
    cgt_pfOldHook = dbgSetCodeGuardHook(&dbgWriteCodeGuardReport);
    sysSetProgramPath(cgt_dir.File("Game.exe").c_str());
    sysSetCoreVersion("4.5.6");
    dbg_bStealthMode = FALSE;
  }
  void TearDown() override {
    dbgSetCodeGuardHook(cgt_pfOldHook);
    sysSetProgramPath(nullptr);
    sysSetCoreVersion("");
    dbg_bStealthMode = FALSE;
  }

  // GoogleTest builds a new fixture object for each test, so this directory object is new each
  // time too.
  CTempDir cgt_dir;
  FCodeGuardHook cgt_pfOldHook = nullptr;
};

TEST_F(CodeGuardReportTest, EachCallSiteAppendsOneDump) {
  CLogWatch watch;
  ULONG aulMasks[6];
  for (INDEX i = 0; i < 6; i++)
    aulMasks[i] = conGetChannelMask(i);
  const time_t tBefore = std::time(nullptr);
  GuardedSite<1>();
  // The repeat must add nothing: three calls, two sites, two dumps.
  GuardedSite<1>();
  GuardedSite<2>();
  const time_t tAfter = std::time(nullptr);

  const std::string strReport = ReadReport(cgt_dir, "Game_CodeGuard.rpt");
  // Group 1 is the time, group 2 the frame lines. A frame line is a lone space or a space followed
  // by the quoted module, eight hex digits of section and at least eight of offset; an empty line
  // ends the dump.
  const std::regex reDump("\n" + RULE +
                          R"(\nDumping stack at: (\d\d/\d\d/\d\d \d\d:\d\d:\d\d)\nVersion: 4\.5\.6\n)" +
                          RULE + R"(\n((?: (?:\$adr: ".*" [0-9A-F]{8}:[0-9A-F]{8,})?\n)+)\n)");
  std::vector<std::string> astrFrames;
  size_t iPos = 0;
  const std::vector<std::string> astrTimes = LocalTimesBetween(tBefore, tAfter);
  // Each match must start exactly where the last one ended, so foreign text between dumps stops
  // the loop early and leaves iPos short of the report's size.
  for (std::smatch match; std::regex_search(strReport.cbegin() + long(iPos), strReport.cend(), match, reDump,
                                            std::regex_constants::match_continuous);) {
    EXPECT_NE(std::find(astrTimes.begin(), astrTimes.end(), match[1].str()), astrTimes.end()) << match[1];
    astrFrames.push_back(match[2].str());
    iPos += size_t(match.length(0));
  }
  EXPECT_EQ(iPos, strReport.size()) << strReport;
  ASSERT_EQ(astrFrames.size(), 2u) << strReport;
  // The call sites lie in this program, so each dump names it.
  for (const std::string &strFrames : astrFrames) {
    EXPECT_NE(strFrames.find(" $adr: \"" + ExecutablePath() + "\" "), std::string::npos) << strFrames;
  }

  EXPECT_EQ(
      watch.Count(CMT_ERROR, "Code guard was activated due to application malfunction. Please report.\n"), 2);
  const std::string strDumping = "Dumping stack to '" + cgt_dir.File("Game_CodeGuard.rpt") + "'.\n";
  EXPECT_EQ(watch.Count(CMT_TRACE, strDumping.c_str()), 2);
  // The dump goes to the report alone, and every channel is back as it was afterwards.
  EXPECT_EQ(watch.Count(CMT_TRACE, "Dumping stack at:"), 0);
  for (INDEX i = 0; i < 6; i++)
    EXPECT_EQ(conGetChannelMask(i), aulMasks[i]) << i;
  conTrace("after the dump\n");
  EXPECT_EQ(watch.Count(CMT_TRACE, "after the dump"), 1);
}

TEST_F(CodeGuardReportTest, ProgramWithoutExtensionGetsItsNameWithSuffix) {
  // The program file really exists here, so a report written over it would show as changed content
  // in the last check.
  cgt_dir.Write("Game", "program");
  sysSetProgramPath(cgt_dir.File("Game").c_str());
  GuardedSite<3>();
  EXPECT_NE(ReadReport(cgt_dir, "Game_CodeGuard.rpt").find("Dumping stack at: "), std::string::npos);
  EXPECT_EQ(cgt_dir.Read("Game"), "program");
}

TEST_F(CodeGuardReportTest, AReportThatCannotBeWrittenNamesNoFileAndGoesToTheLog) {
  // The program's folder lies below a plain file: no report can be made there, not even by the superuser.
  cgt_dir.Write("NotAFolder", "x");
  sysSetProgramPath(cgt_dir.File("NotAFolder/Game.exe").c_str());
  CLogWatch watch;
  GuardedSite<5>();
  const std::string strReport = cgt_dir.File("NotAFolder/Game_CodeGuard.rpt");
  EXPECT_EQ(watch.Count(CMT_TRACE, ("Dumping stack to '" + strReport + "'").c_str()), 0);
  EXPECT_EQ(watch.Count(CMT_TRACE, ("Cannot write the stack dump to '" + strReport + "'; it follows here.\n").c_str()), 1);
  // The dump's heading reaches the log here, whereas a dump written to its file leaves none there.
  EXPECT_EQ(watch.Count(CMT_TRACE, "Dumping stack at: "), 1);
  EXPECT_EQ(cgt_dir.Read("NotAFolder"), "x");
}

TEST_F(CodeGuardReportTest, StealthModeWritesNoFile) {
  dbg_bStealthMode = TRUE;
  CLogWatch watch;
  GuardedSite<4>();
  EXPECT_FALSE(std::ifstream(cgt_dir.File("Game_CodeGuard.rpt")).good());
  // Shows that the guard did fire, so the missing file is not merely a site that stayed silent.
  EXPECT_EQ(
      watch.Count(CMT_ERROR, "Code guard was activated due to application malfunction. Please report.\n"), 1);
  EXPECT_EQ(watch.Count(CMT_TRACE, "Dumping stack to"), 0);
}

} // namespace
