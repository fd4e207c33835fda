// The command line's start-up commands in a real start-up: a program on the engine entry with the script
// machine linked in runs in a child process with "-command" arguments; its log shows what each command did,
// in the order given, before the user main.

#include "core/platform/Process.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadLines(const std::string &strPath) {
  std::ifstream ifs(strPath, std::ios::binary);
  std::vector<std::string> astrLines;
  std::string strLine;
  // Log files end their lines with CR LF.
  while (std::getline(ifs, strLine)) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    astrLines.push_back(strLine);
  }
  return astrLines;
}

class CommandLineStartupTest : public testing::Test {
protected:
  // Runs the program with the log file and the given arguments; returns its exit code and keeps the log.
  INDEX Run(const std::vector<std::string> &astrWords) {
    const std::string strLog = clt_tdWork.File("Shell.log");
    std::vector<const char *> astrArgs = {strLog.c_str()};
    for (const std::string &str : astrWords) astrArgs.push_back(str.c_str());
    astrArgs.push_back(nullptr);
    const INDEX iExitCode = sysWaitForProcess(sysStartProcess(TELMORA_SCRIPT_SHELL_APP, astrArgs.data()));
    clt_astrLog = ReadLines(strLog);
    return iExitCode;
  }
  // The index of the first line at or after iFrom that holds the text; -1 when none does.
  INDEX FindLine(const std::string &strPart, INDEX iFrom = 0) const {
    for (INDEX i = iFrom; i < INDEX(clt_astrLog.size()); i++) {
      if (clt_astrLog[i].find(strPart) != std::string::npos) return i;
    }
    return -1;
  }
  std::string LogText() const {
    std::string str;
    for (const std::string &strLine : clt_astrLog) str += strLine + "\n";
    return str;
  }

  CTempDir clt_tdPrefix{true};
  CTempDir clt_tdWork;
  std::vector<std::string> clt_astrLog;
};

TEST_F(CommandLineStartupTest, EachCommandRunsInOrderBeforeTheUserMain) {
  // A command of several statements runs them all; one that does not compile is reported and the next still
  // runs. (A start-up command runs as a block of statements, so each statement ends with ';'.)
  ASSERT_EQ(Run({"-command", "conLog(6 * 7);", "-command", "var SLONG x = 6; x = x * 2; conLog(x + 1);", "-command",
                 "1 +", "-command", "conLog(2 + 3);"}),
            0)
      << LogText();
  struct Case {
    const char *strPart; // a part of the line, in the log's order
  };
  const Case aCases[] = {
      {" 42 "},
      {" 13 "},
      {"Syntax error in command."},
      {" 5 "},
      {"Shell test: user main runs"},
  };
  INDEX iFrom = 0;
  for (const Case &c : aCases) {
    const INDEX iLine = FindLine(c.strPart, iFrom);
    ASSERT_GE(iLine, 0) << "missing or out of order: " << c.strPart << "\n" << LogText();
    iFrom = iLine + 1;
  }
}

TEST_F(CommandLineStartupTest, CommandsCarryStringsInDoubleQuotes) {
  // The host's arguments hold the quotes of the script's strings, the second also a space and the script's own
  // escaped quotes (a backslash before a quote); they reach the command shell as they were given.
  ASSERT_EQ(Run({"-command", R"(conLog("hi");)", "-command", R"(conLog("two \"words\"");)"}), 0) << LogText();
  const INDEX iHi = FindLine(" hi ");
  ASSERT_GE(iHi, 0) << LogText();
  const INDEX iTwo = FindLine(R"( two "words" )", iHi + 1);
  ASSERT_GE(iTwo, 0) << LogText();
  EXPECT_EQ(FindLine("Syntax error in command."), -1) << LogText();
  EXPECT_GT(FindLine("Shell test: user main runs", iTwo + 1), iTwo) << LogText();
}

} // namespace
