/*
 * Checks looking up error codes in a caller's table, which gives a name and a text, and the fixed
 * English texts of Win32 codes.
 */
#include "core/platform/ErrorTexts.h"

#include <gtest/gtest.h>

namespace {

// Code 7 appears twice so that a lookup must choose; the lookups get no length, so the entry with
// null texts marks the end.
const CErrorCode TEST_CODES[] = {
    {-1, "NEG", "Negative code"},
    {7, "SEVEN", "The first seven"},
    {7, "SEVEN_AGAIN", "The second seven"},
    {0, nullptr, nullptr},
};

} // namespace

TEST(ErrorTexts, CodeTablesGiveTheFirstEntryOrTheUnknownTexts) {
  struct Case {
    const CErrorCode *pecTable;
    SLONG slCode;
    const char *strName;
    const char *strText;
  };
  // Code 3 is not in the table and the last case has no table: the names differ, the text is the
  // same.
  const Case cases[] = {
      {TEST_CODES, 7, "SEVEN", "The first seven"},
      {TEST_CODES, -1, "NEG", "Negative code"},
      {TEST_CODES, 3, "VOSTREL_UNKNOWN", "Unknown error"},
      {nullptr, 7, "?", "Unknown error"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(errGetCodeName(c.pecTable, c.slCode), c.strName) << c.slCode;
    EXPECT_STREQ(errGetErrorText(c.pecTable, c.slCode), c.strText) << c.slCode;
  }
}

TEST(ErrorTexts, Win32CodesHaveTheirSystemTexts) {
  EXPECT_STREQ(errGetWin32ErrorText(2), "The system cannot find the file specified.");
  EXPECT_STREQ(errGetWin32ErrorText(5), "Access is denied.");
  // Unlike the table lookup, the fallback text here carries the number.
  EXPECT_STREQ(errGetWin32ErrorText(99999), "Unknown error 99999");
}
