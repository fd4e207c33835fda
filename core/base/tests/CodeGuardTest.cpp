/*
 * Exercises guard reporting: a failed check reaches the installed hook with its file and line, a
 * check that fails inside the hook stays silent, and a once-only site reports a single time. The
 * hooks append to one global list, cleared before a test starts, and the fixture puts back the
 * hook it found.
 */
#include "core/base/CodeGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CReport {
  std::string strFile;
  int iLine;
};
std::vector<CReport> g_aReports;

void RecordReport(const char *strFile, int iLine) { g_aReports.push_back({strFile, iLine}); }

// A hook that fails a check of its own while reporting.
void ReportAgain(const char *strFile, int iLine) {
  RecordReport(strFile, iLine);
  dbgCodeGuard("inner.cpp", 2);
}

class CodeGuard : public ::testing::Test {
protected:
  void SetUp() override { g_aReports.clear(); }
  void TearDown() override { dbgSetCodeGuardHook(m_pfOldHook); }
  // Swapping in null is how the old hook is read; this runs before the test body installs its own.
  FCodeGuardHook m_pfOldHook = dbgSetCodeGuardHook(nullptr);
};

} // namespace

TEST_F(CodeGuard, TheHookReceivesTheSite) {
  dbgSetCodeGuardHook(&RecordReport);
  dbgCodeGuard("Thing.cpp", 42);
  ASSERT_EQ(g_aReports.size(), 1u);
  EXPECT_EQ(g_aReports[0].strFile, "Thing.cpp");
  EXPECT_EQ(g_aReports[0].iLine, 42);
}

TEST_F(CodeGuard, ACheckFailingInsideTheReportDoesNotReportAgain) {
  dbgSetCodeGuardHook(&ReportAgain);
  dbgCodeGuard("outer.cpp", 1);
  ASSERT_EQ(g_aReports.size(), 1u);
  EXPECT_EQ(g_aReports[0].strFile, "outer.cpp");
  // The next failure, after the first report ended, is reported again.
  dbgCodeGuard("outer.cpp", 3);
  EXPECT_EQ(g_aReports.size(), 2u);
}

TEST_F(CodeGuard, ASiteReportsOnce) {
  dbgSetCodeGuardHook(&RecordReport);
  // The loop passes one expansion of the macro three times, so it counts as one site.
  for (int i = 0; i < 3; i++) DBG_CODEGUARD_ONCE();
  EXPECT_EQ(g_aReports.size(), 1u);
}

TEST_F(CodeGuard, SetReturnsThePreviousHook) {
  dbgSetCodeGuardHook(&RecordReport);
  EXPECT_EQ(dbgSetCodeGuardHook(&ReportAgain), &RecordReport);
}
