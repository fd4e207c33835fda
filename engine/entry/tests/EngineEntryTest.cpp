// The whole start-up and shutdown, run in a child process: a copy of a small program on the engine entry with
// two ZIP archives appended to it, started with a fresh Windows prefix, writes its log to a file that the test
// reads back.

#include "core/io/zipwriter/ZipWriter.h"
#include "core/platform/Process.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadHostFile(const std::string &strPath) {
  std::ifstream ifs(strPath, std::ios::binary);
  std::ostringstream oss;
  oss << ifs.rdbuf();
  return oss.str();
}

std::vector<std::string> SplitLines(const std::string &strText) {
  std::vector<std::string> astrLines;
  std::istringstream iss(strText);
  std::string strLine;
  // Log files end their lines with CR LF.
  while (std::getline(iss, strLine)) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    astrLines.push_back(strLine);
  }
  return astrLines;
}

class EngineEntryTest : public testing::Test {
protected:
  void SetUp() override {
    std::string strProgram = ReadHostFile(TELMORA_ENTRY_TEST_APP);
    ASSERT_FALSE(strProgram.empty());
    CZipWriter zwFirst;
    zwFirst.AddFile("First.txt", "alpha");
    CZipWriter zwSecond;
    zwSecond.AddFile("Second.txt", "beta", 0);
    eet_strProgram = eet_tdWork.Write("EntryApp", strProgram + zwFirst.Build() + zwSecond.Build());
    std::filesystem::permissions(eet_strProgram, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    eet_strLog = eet_tdWork.File("Entry.log");
  }

  // Runs the program with the log file as its first argument and the given words after it; returns its exit
  // code and keeps the log's lines.
  INDEX Run(const std::vector<std::string> &astrWords) {
    // The program's path is argument 0 by itself.
    std::vector<const char *> astrArgs = {eet_strLog.c_str()};
    for (const std::string &str : astrWords) astrArgs.push_back(str.c_str());
    astrArgs.push_back(nullptr);
    const INDEX iExitCode = sysWaitForProcess(sysStartProcess(eet_strProgram.c_str(), astrArgs.data()));
    eet_astrLog = SplitLines(ReadHostFile(eet_strLog));
    return iExitCode;
  }

  // The index of the first line at or after iFrom that begins with the text; -1 when there is none.
  INDEX FindLine(const std::string &strStart, INDEX iFrom = 0) const {
    for (INDEX i = iFrom; i < INDEX(eet_astrLog.size()); i++) {
      if (eet_astrLog[i].compare(0, strStart.size(), strStart) == 0) return i;
    }
    return -1;
  }

  // Each line found after the one before it; the first line missing or out of order fails.
  void ExpectInOrder(const std::vector<std::string> &astrStarts) const {
    INDEX iFrom = 0;
    for (const std::string &strStart : astrStarts) {
      const INDEX iLine = FindLine(strStart, iFrom);
      ASSERT_GE(iLine, 0) << "missing or out of order: " << strStart << "\n" << LogText();
      iFrom = iLine + 1;
    }
  }

  std::string LogText() const {
    std::string str;
    for (const std::string &strLine : eet_astrLog) str += strLine + "\n";
    return str;
  }

  CTempDir eet_tdPrefix{true};
  CTempDir eet_tdWork;
  std::string eet_strProgram;
  std::string eet_strLog;
  std::vector<std::string> eet_astrLog;
};

} // namespace

TEST_F(EngineEntryTest, StartsRunsTheUserMainAndShutsDownInOrder) {
  ASSERT_EQ(Run({"two words", "plain"}), 0) << LogText();
  ExpectInOrder({
      "\xEF\xBB\xBFLOG:  Core version: $Version: Telmora Kel 2; 2.064.00:57831; 2005-PATCH-2-064-inc$",
      // Argument 0 is empty here: the file system has not recorded the program's path yet.
      "LOG:  Command:   " + eet_strLog + " two words plain",
      "LOG:  Application directory: <forbidden>",
      "LOG:  Loading group files...",
      // Raising "Group.Application" to 20 starts the level-5 service before the level-15 one.
      "LOG:  Entry test: early service started",
      "LOG:  Entry test: late service started",
      "LOG:  --- Telmora Engine Startup ---",
      "LOG:  Examining underlying OS...",
      "LOG:  Detecting CPU...",
      "LOG:  Entry test: user main runs",
      // One file from each archive, read through the archives as the only root.
      "LOG:  Entry test: First.txt holds 'alpha'",
      "LOG:  Entry test: Second.txt holds 'beta'",
      "LOG:  Entry test: First.txt is read by CTextFileType",
      // The engine lowers the group to 10, the core to -1.
      "LOG:  Entry test: late service stopped",
      "LOG:  Number of handles used: ",
      "LOG:  Entry test: early service stopped",
      "LOG:  Timestamp: ",
      "LOG:  Core is shutting down",
  });
  ASSERT_FALSE(eet_astrLog.empty());
  EXPECT_EQ(eet_astrLog.back(), "LOG:  Core is shutting down");
}

TEST_F(EngineEntryTest, NotimerInCapitalsLeavesOutTheShutdownTimestamp) {
  ASSERT_EQ(Run({"notimer"}), 0) << LogText();
  const INDEX iStopped = FindLine("LOG:  Entry test: early service stopped");
  ASSERT_GE(iStopped, 0) << LogText();
  EXPECT_EQ(FindLine("LOG:  Timestamp: ", iStopped), -1) << LogText();
  EXPECT_EQ(FindLine("LOG:  Core is shutting down", iStopped), iStopped + 1) << LogText();
}

TEST_F(EngineEntryTest, AnExceptionFromTheUserMainIsAFatalErrorWithExitCode1) {
  struct Case {
    const char *strWord;
    const char *strLine;
  };
  const Case cases[] = {
      {"throw", "FTL:  Unhandled exception: Entry test failure 42"},
      // Not only the engine's own exceptions: nothing may escape to the C++ runtime's abort.
      {"throwstd", "FTL:  Unhandled exception: standard failure"},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strWord);
    EXPECT_EQ(Run({cs.strWord}), 1) << LogText();
    ExpectInOrder({"LOG:  Entry test: user main runs", cs.strLine});
    // Nothing after it runs: neither the engine's nor the core's shutdown.
    EXPECT_EQ(FindLine("LOG:  Entry test: late service stopped"), -1) << LogText();
    EXPECT_EQ(FindLine("LOG:  Core is shutting down"), -1) << LogText();
  }
}
