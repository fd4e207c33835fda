#include "core/startup/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The arguments after argument 0.
std::vector<std::string> SplitArguments(const std::string &strLine) {
  corSplitCommandLine(strLine.c_str());
  std::vector<std::string> astr;
  for (INDEX i = 1; i < corGetArgumentCount(); i++) astr.emplace_back(corGetArgument(i).ConstData());
  return astr;
}

std::string NumberedWords(int ct) {
  std::string str;
  for (int i = 1; i <= ct; i++) str += "w" + std::to_string(i) + " ";
  return str;
}

} // namespace

TEST(CommandLine, SplitsAtSpacesAndLineFeedsAndQuotes) {
  struct Case {
    const char *strLine;
    std::vector<std::string> astrExpected;
  };
  const Case cases[] = {
      {"", {}},
      {"   \n  ", {}},
      {"one two", {"one", "two"}},
      {"  one   two  ", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      // A tab is an ordinary character.
      {"one\ttwo three", {"one\ttwo", "three"}},
      // A quote ends an unquoted argument and opens the next; a quoted one runs to the next quote.
      {"a\"b c\"d", {"a", "b c", "d"}},
      {"\"a\"b", {"a", "b"}},
      {"a\"", {"a", ""}},
      {"\"\" x", {"", "x"}},
      {"\"open to the end", {"open to the end"}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strLine);
    EXPECT_EQ(SplitArguments(cs.strLine), cs.astrExpected);
  }
}

TEST(CommandLine, BackslashesEscapeDoubleQuotes) {
  struct Case {
    const char *strLine;
    std::vector<std::string> astrExpected;
  };
  // Written as raw strings: each character is what the command line holds.
  const Case cases[] = {
      {R"(-command "conLog(\"hi\");")", {"-command", R"(conLog("hi");)"}},
      // An escaped quote is text in an unquoted argument too, and may begin one.
      {R"(a\"b c)", {R"(a"b)", "c"}},
      {R"(\"x\")", {R"("x")"}},
      // Backslashes not before a quote are kept, however many.
      {R"(c:\dir\file \\server\share x\)", {R"(c:\dir\file)", R"(\\server\share)", R"(x\)"}},
      // Before a quote a pair gives one backslash: a folder path ends in one backslash when it is doubled...
      {R"("c:\my dir\\" next)", {R"(c:\my dir\)", "next"}},
      // ...and a single one escapes the quote, so the argument runs on to the end of the line.
      {R"("c:\dir\" next)", {R"(c:\dir" next)"}},
      // Three: one backslash and a quote of text; four: two backslashes and a quote that ends the argument.
      {R"("a\\\"b")", {R"(a\"b)"}},
      {R"(a\\\\"b c")", {R"(a\\)", "b c"}},
      {R"("\\\\")", {R"(\\)"}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strLine);
    EXPECT_EQ(SplitArguments(cs.strLine), cs.astrExpected);
  }
}

TEST(CommandLine, KeepsAtMost99ArgumentsAfterTheProgram) {
  const std::vector<std::string> astr = SplitArguments(NumberedWords(150));
  EXPECT_EQ(corGetArgumentCount(), 100);
  ASSERT_EQ(astr.size(), 99u);
  EXPECT_EQ(astr.front(), "w1");
  EXPECT_EQ(astr.back(), "w99");
}

TEST(CommandLine, LooksAtTheFirst1023BytesOnly) {
  // 1,020 bytes, a space, then 9 more: only the first two of those 9 are within the 1,023 bytes.
  const std::string strLong(1020, 'x');
  EXPECT_EQ(SplitArguments(strLong + " yyyyyyyyy"), (std::vector<std::string>{strLong, "yy"}));
  // One argument that fills the whole buffer with its terminator.
  const std::string strFull(1023, 'z');
  EXPECT_EQ(SplitArguments(strFull + "tail"), std::vector<std::string>{strFull});
  // The fullest buffer: an argument ended by a quote that opens an empty last argument at the cut.
  const std::string strNearlyFull(1022, 'q');
  EXPECT_EQ(SplitArguments(strNearlyFull + "\"cut off"), (std::vector<std::string>{strNearlyFull, ""}));
  // An escape that the cut splits keeps its backslash, which no quote follows any longer.
  EXPECT_EQ(SplitArguments(strNearlyFull + "\\\"tail\""), std::vector<std::string>{strNearlyFull + "\\"});
  // Arguments that are cut into pieces by quotes still fit.
  std::string strPieces;
  while (strPieces.size() < 1100) strPieces += "ab\"";
  const std::vector<std::string> astr = SplitArguments(strPieces);
  EXPECT_EQ(astr.size(), 99u);
  for (const std::string &str : astr) EXPECT_EQ(str, "ab");
}

TEST(CommandLine, OutOfRangeArgumentsAreEmpty) {
  SplitArguments("first second");
  ASSERT_EQ(corGetArgumentCount(), 3);
  EXPECT_STREQ(corGetArgument(-1), "");
  EXPECT_STREQ(corGetArgument(3), "");
  EXPECT_STREQ(corGetArgument(2), "second");
}

TEST(CommandLine, SplittingAgainReplacesTheArguments) {
  SplitArguments("a b c d");
  EXPECT_EQ(SplitArguments("e"), std::vector<std::string>{"e"});
  EXPECT_EQ(corGetArgumentCount(), 2);
}

TEST(CommandLine, KeepsTheRawLineAndShowFlag) {
  corSetCommandLine("  \"raw\"  line ", 5);
  EXPECT_STREQ(corGetCommandLine(), "  \"raw\"  line ");
  EXPECT_EQ(corGetShowFlag(), 5);
}
