// A host main's arguments become the one command line that the engine's entry splits again.

#include "engine/entry/EngineEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<std::string> astrArgs; // argument 0 is the program
  const char *strExpected;
};

TEST(JoinArgumentsTest, ArgumentsAfterTheProgramAreJoinedAndQuotedWhenTheyHoldASpace) {
  const Case acases[] = {
      {{"prog"}, ""},
      {{"prog", "one"}, "one"},
      {{"prog", "one", "two"}, "one two"},
      {{"prog", "C:\\Program Files\\Game", "/S"}, "\"C:\\Program Files\\Game\" /S"},
      {{"prog", "tab\there"}, "tab\there"},
  };
  for (const Case &c : acases) {
    std::vector<char *> apch;
    std::vector<std::string> astrCopy = c.astrArgs;
    for (std::string &str : astrCopy) apch.push_back(str.data());
    EXPECT_EQ(engJoinArguments(static_cast<int>(apch.size()), apch.data()), c.strExpected) << c.astrArgs.size();
  }
}

} // namespace
