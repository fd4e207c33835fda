// A GUI program's engine start-up (every GUI program has sound linked in), run in a child process: the
// start-up asks for the default sound API, which here is the dummy, registers the MP3 file type after the
// built-in ones, and wave files become streaming sounds.

#include "core/platform/Process.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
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

TEST(SoundStartupTest, TheEngineStartsTheDummySoundAndRegistersTheMP3TypeAndTheWaveMaker) {
  CTempDir tdPrefix(true);
  CTempDir tdWork;
  const std::string strLog = tdWork.File("Sound.log");
  // The MP3 handler takes its files by name alone.
  const std::string strMP3 = tdWork.Write("Song.mp3", "not really sound");
  std::vector<const char *> astrArgs = {strLog.c_str(), strMP3.c_str(), nullptr};
  ASSERT_EQ(sysWaitForProcess(sysStartProcess(TELMORA_GUI_SOUND_TEST_APP, astrArgs.data())), 0);
  const std::vector<std::string> astrLog = ReadLines(strLog);
  std::string strText;
  for (const std::string &str : astrLog)
    strText += str + "\n";

  // Each expected line after the one before it.
  const std::vector<std::string> astrExpected = {
      "Sound test: API 0",
      "Using dummy SfxWrapper.",
      "Sound test: the MP3 file is taken by the MP3 handler",
      "Sound test: waves are made as streaming sounds",
  };
  size_t iFrom = 0;
  for (const std::string &strExpected : astrExpected) {
    size_t i = iFrom;
    while (i < astrLog.size() && astrLog[i].find(strExpected) == std::string::npos)
      i++;
    ASSERT_LT(i, astrLog.size()) << "missing or out of order: " << strExpected << "\n" << strText;
    iFrom = i + 1;
  }
  // Everything the sound start-up brings along describes its types completely.
  EXPECT_EQ(strText.find("Undeclared type"), std::string::npos) << strText;
}

} // namespace
