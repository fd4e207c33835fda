// The engine's start-up with input linked in, run in a child process: the start-up itself registers the
// devices (the null device first) and tries the force-feedback mouse, whose wrapper is absent here.

#include "core/platform/Process.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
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

TEST(InputStartupTest, TheEngineStartsInputWithTheNullDeviceFirstAndTriesForceFeedback) {
  CTempDir tdPrefix(true);
  CTempDir tdWork;
  const std::string strLog = tdWork.File("Input.log");
  std::vector<const char *> astrArgs = {strLog.c_str(), nullptr};
  ASSERT_EQ(sysWaitForProcess(sysStartProcess(TELMORA_INPUT_TEST_APP, astrArgs.data())), 0);
  const std::vector<std::string> astrLog = ReadLines(strLog);
  std::string strText;
  for (const std::string &str : astrLog) strText += str + "\n";

  // Each expected line after the one before it.
  const std::vector<std::string> astrExpected = {
      "LOG:  The force-feedback module Bin/ImmWrapper.module is not there on this system: force feedback is off.",
      "LOG:  Input test: 2 devices, control blocks made",
      "LOG:  Input test: device 0 is None",
      "LOG:  Input test: device 1 is Keyboard+Mouse",
  };
  size_t iFrom = 0;
  for (const std::string &strExpected : astrExpected) {
    size_t i = iFrom;
    while (i < astrLog.size() && astrLog[i].find(strExpected) == std::string::npos) i++;
    ASSERT_LT(i, astrLog.size()) << "missing or out of order: " << strExpected << "\n" << strText;
    iFrom = i + 1;
  }
}

// Without the engine nobody stops input: the devices go at exit, before the message pump's observers that the
// keyboard device joined when it was made (the sanitizer fails the child otherwise).
TEST(InputStartupTest, DevicesStartedWithoutTheEngineAreFreedCleanlyAtExit) {
  CTempDir tdPrefix(true);
  std::vector<const char *> astrArgs = {"unused.log", "plain", nullptr};
  EXPECT_EQ(sysWaitForProcess(sysStartProcess(TELMORA_INPUT_TEST_APP, astrArgs.data())), 0);
}

} // namespace
