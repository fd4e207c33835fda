/*
 * Checks CWideString, a string of 16-bit units: conversion from and to UTF-8, comparison, cutting
 * and editing, and the buffer that empty strings share. Code points above 0xFFFF must cross as
 * surrogate pairs and come back as the same four bytes. Bytes that are not valid UTF-8 become
 * 0x1F.
 */
#include "core/base/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Copies the text up to its terminator, so that the checks compare contents; two raw pointers
// would be compared by address.
std::u16string Units(const CWideString &wstr) { return std::u16string(wstr.ConstData()); }

struct RoundTripCase {
  const char *strName;
  const char *strUTF8;
  const char16_t *wstrUnits;
};

const RoundTripCase roundTripCases[] = {
    {"ASCII", "plain", u"plain"},
    {"two bytes", "\xC3\xA9", u"\u00e9"},
    {"three bytes", "\xE2\x82\xAC", u"\u20ac"},
    {"four bytes", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", u"a\u00e9\u20ac\xD83D\xDE00z"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"first above the 16-bit plane", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
    {"empty", "", u""},
};

TEST(WideString, UTF8RoundTripIsLossless) {
  for (const RoundTripCase &c : roundTripCases) {
    const CWideString wstr{CString(c.strUTF8)};
    EXPECT_EQ(Units(wstr), std::u16string(c.wstrUnits)) << c.strName;
    const CString strBack(wstr.ConstData());
    EXPECT_STREQ(strBack.ConstData(), c.strUTF8) << c.strName;
    // The free function must agree with the CString constructor used above.
    EXPECT_STREQ(strFromWide(c.wstrUnits).ConstData(), c.strUTF8) << c.strName;
  }
}

TEST(WideString, UTF8SurvivesPrintF) {
  const char *strText = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_STREQ(strPrintF("<%1>", CString(strText)).ConstData(), "<\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80>");
  const CWideString wstr{strPrintF("%1%2", CString(strText), "!")};
  EXPECT_EQ(Units(wstr), u"\u00e9\u20ac\xD83D\xDE00!");
}

TEST(WideString, InvalidUTF8BecomesPlaceholders) {
  // A stray continuation byte and a sequence cut short by the terminator.
  EXPECT_EQ(Units(CWideString(CString("a\x80" "b"))), u"a\x1F" u"b");
  // Both bytes of the cut sequence together give one placeholder, not one each.
  EXPECT_EQ(Units(CWideString(CString("a\xF0\x9F"))), u"a\x1F");
}

TEST(WideString, LoneSurrogateDoesNotSwallowTheNextUnit) {
  // The literal is split because "a" is a hex digit and would join the escape. The lone unit takes
  // three bytes of UTF-8 and the "a" one, hence the length of 4.
  const CString str(u"\xD83D" u"a");
  EXPECT_EQ(str.ConstData()[str.Length() - 1], 'a');
  EXPECT_EQ(str.Length(), 4);
}

TEST(WideString, FromBytesCleansEachByte) {
  // A tab becomes a space; the other control characters, 0x7F included, become 0x1F.
  EXPECT_EQ(Units(CWideString::FromBytes("a\tb\x7F\x01")), u"a b\x1F\x1F");
  // Without decoding: each byte is a code point of its own.
  EXPECT_EQ(Units(CWideString::FromBytes("\xE9")), u"\u00e9");
}

TEST(WideString, EqualityAndOrderIgnoreCase) {
  EXPECT_TRUE(CWideString(u"\u00c9COLE") == CWideString(u"\u00e9cole"));
  EXPECT_TRUE(CWideString(u"abc") != CWideString(u"abd"));
  // By raw units "a" (0x61) would come after "A" (0x41); the order holds only because case is
  // folded first.
  EXPECT_TRUE(CWideString(u"abc") < CWideString(u"ABD"));
  EXPECT_FALSE(CWideString(u"ABD") < CWideString(u"abc"));
  EXPECT_TRUE(CWideString(u"ab") < CWideString(u"abc"));
  // Unsigned 16-bit values: a unit from 0x8000 up orders after ASCII.
  EXPECT_TRUE(CWideString(u"a") < CWideString(u"\xD83D"));
}

TEST(WideString, PiecesAndEditing) {
  const CWideString wstr(u"abcdef");
  EXPECT_EQ(Units(wstr.Mid(1, 3)), u"bcd");
  EXPECT_EQ(Units(wstr.Mid(4, 10)), u"ef");
  // A negative start moves to 0 and the count stays 3; it is not reduced by the two missing
  // positions.
  EXPECT_EQ(Units(wstr.Mid(-2, 3)), u"abc");
  EXPECT_EQ(Units(wstr.Left(2)), u"ab");
  EXPECT_EQ(Units(wstr.Left(10)), u"abcdef");
  EXPECT_EQ(Units(wstr.Right(2)), u"ef");
  EXPECT_EQ(Units(wstr.Right(-1)), u"");
  EXPECT_EQ(wstr.GetChar(0), u'a');
  EXPECT_EQ(wstr.GetChar(6), 0);
  EXPECT_EQ(wstr.GetChar(-1), 0);
  EXPECT_EQ(wstr.Length(), 6);

  CWideString wstrLeft, wstrRight;
  wstr.Split(2, wstrLeft, wstrRight);
  EXPECT_EQ(Units(wstrLeft), u"ab");
  EXPECT_EQ(Units(wstrRight), u"cdef");

  CWideString wstrEdit(u"abcdef");
  wstrEdit.Delete(1, 2);
  EXPECT_EQ(Units(wstrEdit), u"adef");
  // Unlike Mid, Delete does not move a negative start to 0: it leaves the text alone.
  wstrEdit.Delete(-1, 2);
  EXPECT_EQ(Units(wstrEdit), u"adef");
  wstrEdit.Insert(1, u"XY");
  EXPECT_EQ(Units(wstrEdit), u"aXYdef");
  wstrEdit += CWideString(u'!');
  EXPECT_EQ(Units(wstrEdit), u"aXYdef!");
  EXPECT_EQ(Units(CWideString(u"ab") + CWideString(u"cd")), u"abcd");
}

TEST(WideString, ToLowerUsesTheWideMap) {
  EXPECT_EQ(Units(CWideString(u"\u00c0B\u0416z").ToLower()), u"\u00e0b\u0436z");
}

TEST(WideString, AssignmentToItselfKeepsTheText) {
  CWideString wstr(u"abc");
  CWideString &wstrSame = wstr;
  wstr = wstrSame;
  EXPECT_EQ(Units(wstr), u"abc");
  // The source is the string's own buffer, so an assignment that released it before copying would
  // read freed memory.
  wstr = wstr.ConstData();
  EXPECT_EQ(Units(wstr), u"abc");
}

TEST(WideString, EmptyStringsShareOneBuffer) {
  // Other empty strings may be alive already, so only the change in the count is checked.
  const ULONG ctBefore = strGetSharedEmptyWideUses();
  {
    CWideString wstr1;
    CWideString wstr2(u"");
    EXPECT_EQ(wstr1.ConstData(), wstr2.ConstData());
    EXPECT_EQ(strGetSharedEmptyWideUses(), ctBefore + 2);
  }
  // Both strings are gone, and each must have given back its use of the buffer.
  EXPECT_EQ(strGetSharedEmptyWideUses(), ctBefore);
}

} // namespace
