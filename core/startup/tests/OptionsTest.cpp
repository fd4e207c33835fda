/*
 * Checks the option lookup over a table of option texts and words: a substring search that ignores
 * case, in which an empty word counts as off.
 */
#include "core/startup/Options.h"

#include <gtest/gtest.h>

TEST(Options, AWordIsOnWhenItOccursAnywhereWithoutCase) {
  struct Case {
    const char *strOptions;
    const char *strWord;
    BOOL bExpected;
  };
  const Case cases[] = {
      {"nozips attachedzip norootdir", "attachedzip", TRUE},
      {"nozips attachedzip norootdir", "NoRootDir", TRUE},
      // A substring search: "nozips" holds "zips".
      {"nozips attachedzip norootdir", "zips", TRUE},
      {"nozips attachedzip norootdir", "notimer", FALSE},
      {"nozips NOTIMER", "notimer", TRUE},
      {"nozips", "", FALSE},
      {"", "nozips", FALSE},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(std::string(cs.strOptions) + " / " + cs.strWord);
    corSetOptions(cs.strOptions);
    EXPECT_EQ(corHasOption(cs.strWord), cs.bExpected);
  }
  // The options are global, so they are emptied for whatever test runs next.
  corSetOptions("");
}
