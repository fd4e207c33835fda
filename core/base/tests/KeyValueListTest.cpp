#include "core/base/TextPrimitives.h"

#include <gtest/gtest.h>

// Expected lists are spelled byte by byte; "\x1B" "d" is the escape byte and the code letter (split so that
// the letter is not read as a hex digit).

namespace {

TEST(KeyValueList, SetAndGet) {
  CString strList;
  strSetListValue(strList, "Desktop", "C:/x", "|");
  EXPECT_STREQ(strList.ConstData(), "Desktop|=C:/x|");
  EXPECT_STREQ(strGetListValue(strList, "desktop", "|").ConstData(), "C:/x");

  strSetListValue(strList, "Programs", "C:/p", "|");
  EXPECT_STREQ(strList.ConstData(), "Desktop|=C:/x|Programs|=C:/p|");
  EXPECT_EQ(strFindListKey(strList, "Desktop", "|"), 0);
  EXPECT_EQ(strFindListKey(strList, "PROGRAMS", "|"), 14);
  EXPECT_EQ(strFindListKey(strList, "Desk", "|"), -1);
  EXPECT_EQ(strFindListKey(strList, "C:/x", "|"), -1); // a value is never taken for a name
  EXPECT_STREQ(strGetListValue(strList, "Missing", "|").ConstData(), "");

  // Setting again moves the record to the end with its new value.
  strSetListValue(strList, "DESKTOP", "D:/y", "|");
  EXPECT_STREQ(strList.ConstData(), "Programs|=C:/p|DESKTOP|=D:/y|");
}

TEST(KeyValueList, Remove) {
  CString strList("A|=1|B|=2|C|=3|");
  strRemoveListKey(strList, "b", "|");
  EXPECT_STREQ(strList.ConstData(), "A|=1|C|=3|");
  strRemoveListKey(strList, "Missing", "|");
  EXPECT_STREQ(strList.ConstData(), "A|=1|C|=3|");
  strRemoveListKey(strList, "A", "|");
  strRemoveListKey(strList, "C", "|");
  EXPECT_STREQ(strList.ConstData(), "");
}

TEST(KeyValueList, EmptyValuesAndEqualsSignsInValues) {
  const struct {
    const char *strValue, *strList;
  } cases[] = {
      {"", "A|=|"},
      {"x=y", "A|=x=y|"},
      {"=x", "A|==x|"},
  };
  for (const auto &c : cases) {
    CString strList;
    strSetListValue(strList, "A", c.strValue, "|");
    EXPECT_STREQ(strList.ConstData(), c.strList);
    EXPECT_EQ(strFindListKey(strList, "a", "|"), 0);
    EXPECT_STREQ(strGetListValue(strList, "a", "|").ConstData(), c.strValue);
  }
}

TEST(KeyValueList, AValueWithTheDelimiterInjectsNoRecord) {
  CString strList;
  strSetListValue(strList, "Name", "a|Evil|=x", "|");
  EXPECT_STREQ(strList.ConstData(), "Name|=a\x1B"
                                    "dEvil\x1B"
                                    "d=x|");
  EXPECT_STREQ(strGetListValue(strList, "Name", "|").ConstData(), "a|Evil|=x");
  EXPECT_EQ(strFindListKey(strList, "Evil", "|"), -1);
  EXPECT_STREQ(strGetListValue(strList, "Evil", "|").ConstData(), "");

  // The next record still begins where it should.
  strSetListValue(strList, "Next", "n", "|");
  EXPECT_STREQ(strGetListValue(strList, "Next", "|").ConstData(), "n");
  strRemoveListKey(strList, "Name", "|");
  EXPECT_STREQ(strList.ConstData(), "Next|=n|");
}

TEST(KeyValueList, NamesWithTheDelimiterOrEqualsSigns) {
  CString strList("A|=x|");
  // Unescaped, "|=x|" would be found as the name "=x" inside A's record.
  EXPECT_EQ(strFindListKey(strList, "=x", "|"), -1);
  strSetListValue(strList, "=x", "v", "|");
  EXPECT_STREQ(strList.ConstData(), "A|=x|\x1B"
                                    "qx|=v|");
  EXPECT_STREQ(strGetListValue(strList, "=x", "|").ConstData(), "v");
  EXPECT_STREQ(strGetListValue(strList, "A", "|").ConstData(), "x");

  strSetListValue(strList, "b|c", "1", "|");
  EXPECT_STREQ(strGetListValue(strList, "B|C", "|").ConstData(), "1");
  EXPECT_EQ(strFindListKey(strList, "c", "|"), -1);
  strRemoveListKey(strList, "=X", "|");
  strRemoveListKey(strList, "b|c", "|");
  EXPECT_STREQ(strList.ConstData(), "A|=x|");
}

TEST(KeyValueList, TheEscapeByteItselfRoundTrips) {
  const char *strValue = "\x1B"
                         "d\x1B"
                         "e\x1B";
  CString strList;
  strSetListValue(strList, "E", strValue, "|");
  EXPECT_STREQ(strGetListValue(strList, "E", "|").ConstData(), strValue);
}

TEST(KeyValueList, LongerDelimiters) {
  // Without escaping, "=-" followed by "--" would end the value one byte early.
  CString strList;
  strSetListValue(strList, "A", "-", "--");
  strSetListValue(strList, "B", "x-y", "--");
  EXPECT_STREQ(strGetListValue(strList, "A", "--").ConstData(), "-");
  EXPECT_STREQ(strGetListValue(strList, "B", "--").ConstData(), "x-y");
  strRemoveListKey(strList, "A", "--");
  EXPECT_STREQ(strList.ConstData(), "B--=x\x1B"
                                    "dy--");
}

TEST(KeyValueList, ExpandValues) {
  CString strList;
  strSetListValue(strList, "Desktop", "C:/x", "|");
  strSetListValue(strList, "Name", "Game", "|");
  strSetListValue(strList, "Outer", "<Name>", "|");
  strSetListValue(strList, "Piped", "a|b", "|");
  // A list made elsewhere may hold a name twice: the first record counts. Names may hold "=" and the
  // delimiter (escaped in the list).
  strList += "Name|=Second|";
  strSetListValue(strList, "Eq=", "=", "|");
  const struct {
    const char *strText, *strExpected;
  } cases[] = {
      {"<Desktop>/<name>.lnk", "C:/x/Game.lnk"},
      {"< Desktop >", "C:/x"},
      {"<>", "<>"},
      {"< >", "< >"},
      {"<Missing>", "<Missing>"},
      {"a < b <Name>", "a < b Game"},
      {"<Name", "<Name"},
      {"Name>", "Name>"},
      {"<Outer>", "<Name>"}, // one pass: a value is not expanded again
      {"<Piped>", "a|b"},
      {"", ""},
      // Every mark is tried in turn; the ones before a name stay.
      {"<<<Name>", "<<Game"},
      {"<a<  Name >", "<aGame"},
      {"<<  >", "<<  >"},
      {"<NAME><name>", "GameGame"},
      {"<a|b>", "<a|b>"},
      {"<Eq=>", "="},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(strExpandListValues(c.strText, "<", ">", strList, "|").ConstData(), c.strExpected)
        << c.strText;
  }
  EXPECT_STREQ(strExpandListValues("$(Name)", "$(", ")", strList, "|").ConstData(), "Game");
}

TEST(KeyValueList, ABoundedExpansionRefusesALongerResult) {
  CString strList;
  strSetListValue(strList, "Four", "1234", "|");
  const struct {
    const char *strText;
    INDEX ctMax;
    BOOL bExpanded;
    const char *strResult;
  } cases[] = {
      {"<Four><Four>", 8, TRUE, "12341234"},
      {"<Four><Four>", 7, FALSE, "kept"},
      {"ab<Four>", 5, FALSE, "kept"},
      {"abcdef", 5, FALSE, "kept"},
      {"abcde", 5, TRUE, "abcde"},
  };
  for (const auto &c : cases) {
    CString strResult = "kept";
    EXPECT_EQ(strExpandListValuesBounded(c.strText, "<", ">", strList, "|", c.ctMax, strResult), c.bExpanded)
        << c.strText << " " << c.ctMax;
    EXPECT_STREQ(strResult.ConstData(), c.strResult) << c.strText << " " << c.ctMax;
  }
}

} // namespace
