// A host main's arguments become the one command line that the engine's entry splits again.

#include "engine/entry/EngineEntry.h"

#include "core/startup/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<std::string> astrArgs; // argument 0 is the program
  const char *strExpected;
};

TEST(JoinArgumentsTest, ArgumentsAfterTheProgramAreJoinedQuotedAndEscaped) {
  const Case acases[] = {
      {{"prog"}, ""},
      {{"prog", "one"}, "one"},
      {{"prog", "one", "two"}, "one two"},
      {{"prog", "C:\\Program Files\\Game", "/S"}, "\"C:\\Program Files\\Game\" /S"},
      {{"prog", "tab\there"}, "tab\there"},
      // Written as raw strings from here: each character is what the argument and the line hold.
      {{"prog", "-command", R"(conLog("hi");)"}, R"(-command conLog(\"hi\");)"},
      {{"prog", R"(say "a b")"}, R"("say \"a b\"")"},
      // Backslashes are doubled only before a quote: the argument's own or the closing one.
      {{"prog", R"(C:\Games\)", R"(C:\My Games\)"}, R"(C:\Games\ "C:\My Games\\")"},
      {{"prog", R"(a\"b)"}, R"(a\\\"b)"},
      {{"prog", "", "x"}, R"("" x)"},
      {{"prog", "line\nfeed"}, "\"line\nfeed\""},
  };
  for (const Case &c : acases) {
    std::vector<char *> apch;
    std::vector<std::string> astrCopy = c.astrArgs;
    for (std::string &str : astrCopy) apch.push_back(str.data());
    EXPECT_EQ(engJoinArguments(static_cast<int>(apch.size()), apch.data()), c.strExpected) << c.astrArgs.size();
  }
}

TEST(JoinArgumentsTest, TheSplitterGivesBackEveryArgument) {
  const std::vector<std::string> astrArgs = {
      "prog", R"(conLog("hi");)", R"(C:\My Games\)", R"(\\server\share)", "", R"(a\\"b)", R"(")", R"(\)",
      "two words", "line\nfeed", R"(x"y z"w)", "tab\there"};
  std::vector<std::string> astrCopy = astrArgs;
  std::vector<char *> apch;
  for (std::string &str : astrCopy) apch.push_back(str.data());
  corSplitCommandLine(engJoinArguments(static_cast<int>(apch.size()), apch.data()).c_str());
  ASSERT_EQ(corGetArgumentCount(), INDEX(astrArgs.size()));
  for (INDEX i = 1; i < corGetArgumentCount(); i++) {
    EXPECT_STREQ(corGetArgument(i), astrArgs[size_t(i)].c_str()) << i;
  }
  corSplitCommandLine("");
}

} // namespace
