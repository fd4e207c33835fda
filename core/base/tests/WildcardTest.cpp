#include "core/base/TextPrimitives.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WildcardCase {
  const char *str, *strPattern;
  bool bNoCase, bCase;
};

const WildcardCase g_aCases[] = {
    {"Content/A.tga", "content/*.TGA", true, false},
    {"Content/A.tga", "Content/*.tga", true, true},
    {"ABC", "a*C", true, false},
    // A backslash makes a star or question mark literal, and is itself before anything else.
    {"a*b", "a\\*b", true, true},
    {"axb", "a\\*b", false, false},
    {"a\\xb", "a\\*b", false, false},
    {"a?b", "a\\?b", true, true},
    {"axb", "a\\?b", false, false},
    {"*", "\\*", true, true},
    {"a\\b", "a\\b", true, true},
    {"a\\", "a\\", true, true},
    // A backslash before a backslash is itself, so the second one escapes the star.
    {"a\\*", "a\\\\*", true, true},
    {"a\\x", "a\\\\*", false, false},
    {"a\\\\*", "a\\\\*", false, false},
    // "?" takes exactly one byte; stars take any run.
    {"abc", "a?c", true, true},
    {"ac", "a?c", false, false},
    {"ab", "a*?", true, true},
    {"abcd", "a*?", true, true},
    {"a", "a*?", false, false},
    {"ab", "a*??", false, false},
    {"abc", "*?", true, true},
    {"", "", true, true},
    {"", "*", true, true},
    {"", "***", true, true},
    {"", "?", false, false},
    {"a", "", false, false},
    {"abc", "ab", false, false},
    {"ab", "abc", false, false},
    {"mississippi", "*sip*", true, true},
    {"mississippi", "m*iss*ppi", true, true},
    {"mississippi", "m*x*", false, false},
    // The last star has to give back bytes that an earlier attempt used.
    {"aaa", "*aa", true, true},
    {"abab", "*ab", true, true},
    {"aab", "*ab", true, true},
};

TEST(Wildcard, Cases) {
  for (const WildcardCase &c : g_aCases) {
    EXPECT_EQ(strMatchesWildcard(c.str, c.strPattern), c.bNoCase) << c.str << " / " << c.strPattern;
    EXPECT_EQ(strMatchesWildcardCase(c.str, c.strPattern), c.bCase) << c.str << " / " << c.strPattern;
  }
}

TEST(Wildcard, LongTextsMatch) {
  const std::string str300(300, 'x');
  EXPECT_TRUE(strMatchesWildcard(str300.c_str(), "*"));
  EXPECT_TRUE(strMatchesWildcard(str300.c_str(), "x*"));
  EXPECT_TRUE(strMatchesWildcard(str300.c_str(), "*x"));
  EXPECT_TRUE(strMatchesWildcard(str300.c_str(), "*x*x*x"));
  const std::string strLongName = std::string(5000, 'a') + ".tga";
  EXPECT_TRUE(strMatchesWildcard(strLongName.c_str(), "*.TGA"));
  EXPECT_FALSE(strMatchesWildcard(strLongName.c_str(), "*.png"));
}

TEST(Wildcard, ManyStarsAgainstANearMissEnd) {
  // Backtracking into every star would take longer than the universe; the matcher gives the answer at once.
  const std::string str(20000, 'a');
  std::string strPattern;
  for (INDEX i = 0; i < 40; i++)
    strPattern += "*a";
  EXPECT_FALSE(strMatchesWildcard(str.c_str(), (strPattern + "b").c_str()));
  EXPECT_TRUE(strMatchesWildcard((str + "b").c_str(), (strPattern + "b").c_str()));
  EXPECT_FALSE(strMatchesWildcard(str.c_str(), (strPattern + "?*b*").c_str()));
}

} // namespace
