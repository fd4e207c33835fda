// The memory report: the heap's totals appended, in megabytes, to a log file.

#include "ResourceTestSupport.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/resources/MemoryDump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *MEMORY_DASHES = "------------------------------";

std::string Megabytes(UQUAD uqBytes) {
  char ach[64];
  std::snprintf(ach, sizeof(ach), "%.2f", double(uqBytes) / 1048576.0);
  return ach;
}

// The number of a "<label>: <n> MB" line.
double NumberOf(const std::string &strLine, const std::string &strLabel) {
  EXPECT_EQ(strLine.substr(0, strLabel.size() + 2), strLabel + ": ");
  EXPECT_EQ(strLine.substr(strLine.size() - 3), " MB");
  return std::strtod(strLine.c_str() + strLabel.size() + 2, nullptr);
}

class MemoryDumpTest : public ::testing::Test {
protected:
  void SetUp() override { rtRegisterTestClasses(); }
  CRtFileSystem m_fs;
};

TEST_F(MemoryDumpTest, AppendsABlockOfTheHeapsTotalsUnderTheTitle) {
  // Bytes held outside the heap are the one figure that nothing else here moves.
  const UQUAD uqExternal = UQUAD(3) << 20;
  memReportExternal(SQUAD(uqExternal), 1);
  CHeapInfo hi;
  memGetHeapInfo(hi);
  dbgDumpMemoryInfo("Temp/Memory.log", "After loading");
  memReportExternal(-SQUAD(uqExternal), 1);

  const std::vector<std::string> astr = rtLogLines(m_fs.Read("Temp/Memory.log"));
  ASSERT_EQ(astr.size(), 12u);
  EXPECT_EQ(astr[0], MEMORY_DASHES);
  EXPECT_EQ(astr[1], "After loading");
  EXPECT_EQ(astr[2], MEMORY_DASHES);
  const double dFree = NumberOf(astr[3], "Free");
  const double dPeak = NumberOf(astr[4], "Peak");
  const double dUsed = NumberOf(astr[5], "Used");
  const double dAlloc = NumberOf(astr[6], "Alloc");
  EXPECT_EQ(astr[7], "Extern: " + Megabytes(hi.hi_slExternalBytes) + " MB");
  const double dTotal = NumberOf(astr[8], "Total");
  EXPECT_EQ(astr[9], MEMORY_DASHES);
  EXPECT_EQ(astr[10], "");
  EXPECT_EQ(astr[11], "");

  EXPECT_GT(dFree, 0.0);
  // The peak is the most the heap ever took, never less than what it takes now.
  EXPECT_GE(dPeak, dUsed);
  EXPECT_NE(astr[4], "Peak: 2048.00 MB");
  EXPECT_GT(dAlloc, 0.0);
  EXPECT_NEAR(dTotal, dAlloc + double(hi.hi_slExternalBytes) / 1048576.0, 0.011);
}

TEST_F(MemoryDumpTest, ASecondReportIsAppendedAndTheFileIsClosedAfterEach) {
  dbgDumpMemoryInfo("Temp/Memory.log", "First");
  conInfo("a line after the report\n");
  dbgDumpMemoryInfo("Temp/Memory.log", "Second");
  conInfo("another line after the report\n");

  const std::string strFile = m_fs.Read("Temp/Memory.log");
  EXPECT_EQ(strFile.find("after the report"), std::string::npos);
  const std::vector<std::string> astr = rtLogLines(strFile);
  ASSERT_EQ(astr.size(), 24u);
  EXPECT_EQ(astr[1], "First");
  EXPECT_EQ(astr[13], "Second");
  // Neither the file's mark nor a level prefix is written again.
  EXPECT_EQ(strFile.find("\xef\xbb\xbf", 3), std::string::npos);
  EXPECT_EQ(astr[15].substr(0, 6), "Free: ");
}

} // namespace
