/*
 * Runs the print and scan engines over tables of cases. For printing, Print gathers the characters
 * in a string and keeps the engine's result, and both are compared, since a failed placeholder
 * does not stop the rest of the text. For scanning, strScanF returns the number of characters
 * consumed or -1, and the tests look at the variables as well, because a failure may come after
 * some were filled. The last test calls the scan engine directly to count its reads.
 */
#include "core/base/Formatter.h"

#include "core/base/String.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Receives the output one character at a time. The engine passes pArgument through untyped, so it
// has to be the std::string pointer that Print hands over together with this function.
void Collect(char ch, void *pArgument) { static_cast<std::string *>(pArgument)->push_back(ch); }

struct CPrinted {
  std::string strText;
  bool bResult;
};

// The argument list only points into aArgs, which therefore has to live until the engine returns.
// An empty vector gives a count of 0, the case of a format without arguments.
CPrinted Print(const char *strFormat, const std::vector<CFormatArg> &aArgs) {
  CPrinted printed;
  const CFormatArgs args{aArgs.data(), INDEX(aArgs.size())};
  printed.bResult = strPrintEngine(Collect, &printed.strText, strFormat, args);
  return printed;
}

// Lets a case name an exact bit pattern, which is the only dependable way to write a particular
// NaN, and a clear one for infinities and denormals.
FLOAT FloatOfBits(ULONG ulBits) { return std::bit_cast<FLOAT>(ulBits); }

// An argument with a tag that the engine refuses. It also hides what follows it: with 7, this one
// and "z", the format "%1 %3." gives "7 ." and false, because the third argument is no longer
// reached.
CFormatArg BadTag() {
  CFormatArg arg;
  arg.fa_ulTag = 0x12340003;
  return arg;
}

// Sets the tag alone; it serves the cases that print nothing whatever the value.
CFormatArg OfType(ULONG ulTag) {
  CFormatArg arg;
  arg.fa_ulTag = ulTag;
  return arg;
}

// The expected text and the expected result are independent: "a%3b" with two arguments still
// prints "ab" but returns false, while a type that prints nothing can return true.
struct PrintCase {
  const char *strName;
  const char *strFormat;
  std::vector<CFormatArg> aArgs;
  const char *strExpected;
  bool bResult;
};

// Fits into 32 bits, so the expected text is the same for either pointer size. The digits are
// upper case by default, the 0x in front is not.
const void *const pSample = reinterpret_cast<const void *>(uintptr_t(0x1234abcdU));

// fmtArg prints with the default spec, fmtSpec with the given one; a bar or bracket in the format
// makes trailing spaces or missing output visible. Width counts everything printed: 255 with
// "#08x" has two places taken by 0x, so the digits fill six, 0000ff. A sign counts too, as in -005
// for width 4. Floats change from fixed to exponential form between 12345 and 100000 unless "f" or
// "e" decides. Rounding at a 5 depends on the sign: 2.375 to two places gives 2.38, -2.375 gives
// -2.37. A carry may add a digit, as 9.96 becomes 10.0.
const PrintCase printCases[] = {
    // Placeholders and the argument list.
    {"reordered", "%2 %1", {fmtArg("a"), fmtArg(7)}, "7 a", true},
    {"repeated", "%1-%1", {fmtArg("x")}, "x-x", true},
    {"percent", "100%%", {}, "100%", true},
    {"unnamed arguments ignored", "%2", {fmtArg(1), fmtArg(2), fmtArg(3)}, "2", true},
    {"beyond the last argument", "a%3b", {fmtArg("x"), fmtArg(1)}, "ab", false},
    {"bad tag ends the list", "%1 %3.", {fmtArg(7), BadTag(), fmtArg("z")}, "7 .", false},
    {"the bad-tagged argument itself", "[%2]", {fmtArg(7), BadTag()}, "[]", false},
    {"percent without digits", "%x", {fmtArg(1)}, "x", false},
    {"placeholder zero", "a%0b", {fmtArg(1)}, "ab", false},
    {"no list at all", "a%1b", {}, "ab", false},
    {"pointer-tagged argument", "<%1>", {fmtMakePointerArg(FMT_POINTER | FAT_SLONG, nullptr)}, "<>", false},
    {"type 0 prints nothing", "<%1>", {OfType(FMT_TAG | 0)}, "<>", true},
    {"double prints nothing", "<%1>", {fmtArg(1.5)}, "<>", true},
    {"unknown type", "<%1>", {OfType(FMT_TAG | 12)}, "<>", false},

    // Integers.
    {"index", "%1", {fmtArg(INDEX(-12))}, "-12", true},
    {"zero", "%1", {fmtArg(0)}, "0", true},
    {"zero padded", "%1", {fmtSpec(5, "04")}, "0005", true},
    {"zero padded negative", "%1", {fmtSpec(-5, "04")}, "-005", true},
    {"hex prefix", "%1", {fmtSpec(255, "#x")}, "0xff", true},
    {"hex prefix upper", "%1", {fmtSpec(255, "#X")}, "0xFF", true},
    {"hex prefix counts in width", "%1", {fmtSpec(255, "#08x")}, "0x0000ff", true},
    {"hex prefix with spaces", "%1", {fmtSpec(255, "#8x")}, "    0xff", true},
    {"hex without prefix", "%1", {fmtSpec(255, "x")}, "ff", true},
    {"hex of a negative SLONG", "%1", {fmtSpec(-1, "x")}, "ffffffff", true},
    {"hex of a negative SQUAD", "%1", {fmtSpec(SQUAD(-2), "X")}, "FFFFFFFFFFFFFFFE", true},
    {"plus sign", "%1", {fmtSpec(42, "+")}, "+42", true},
    {"space sign", "%1", {fmtSpec(42, " ")}, " 42", true},
    {"plus sign zero padded", "%1", {fmtSpec(42, "+05")}, "+0042", true},
    {"right aligned", "%1", {fmtSpec(42, "5")}, "   42", true},
    {"left aligned", "%1|", {fmtSpec(42, "-5")}, "42   |", true},
    {"width below length", "%1", {fmtSpec(12345, "3")}, "12345", true},
    {"unsigned has no sign", "%1", {fmtSpec(ULONG(4000000000U), "+")}, "4000000000", true},
    {"largest UQUAD", "%1", {fmtArg(UQUAD(18446744073709551615ULL))}, "18446744073709551615", true},
    {"smallest SQUAD", "%1", {fmtArg(SQUAD(-9223372036854775807LL - 1))}, "-9223372036854775808", true},
    {"bool", "%1", {fmtArg(true)}, "1", true},

    // Pointers.
    {"pointer", "%1", {fmtArg(pSample)}, "0x1234ABCD", true},
    {"pointer lower case", "%1", {fmtSpec(pSample, "x")}, "0x1234abcd", true},
    {"null pointer", "%1", {fmtArg(static_cast<const void *>(nullptr))}, "0x0", true},

    // Texts and characters.
    {"quoted", "%1", {fmtSpec("abc", "q")}, "\"abc\"", true},
    {"quotes count in width", "%1", {fmtSpec("abc", "7q")}, "  \"abc\"", true},
    {"null text", "%1", {fmtArg(nullptr)}, "(null)", true},
    {"null wide text", "%1", {fmtArg(static_cast<const WCHAR *>(nullptr))}, "(null)", true},
    {"text right aligned", "%1", {fmtSpec("abc", "6")}, "   abc", true},
    {"text left aligned", "%1|", {fmtSpec("abc", "-6")}, "abc   |", true},
    {"zero flag has no effect on text", "%1", {fmtSpec("abc", "06")}, "   abc", true},
    {"precision cuts a text", "%1", {fmtSpec("abcdef", ".2")}, "ab", true},
    {"precision beyond the text", "%1|", {fmtSpec("abc", ".10")}, "abc|", true},
    {"precision beyond the text with width", "%1|", {fmtSpec("abc", "5.10")}, "  abc|", true},
    {"character", "%1", {fmtArg('z')}, "z", true},
    {"character with width", "%1", {fmtSpec('z', "3")}, "  z", true},
    {"wide text", "%1", {fmtArg(u"wide")}, "wide", true},
    {"wide text narrowed", "%1", {fmtArg(u"a\u00e9\tb")}, "a\x1F b", true},
    {"wide character", "%1", {fmtArg(u'A')}, "A", true},
    {"wide character outside ASCII", "%1", {fmtArg(u'\u20ac')}, "\x1F", true},
    {"UTF-8 text passes unchanged", "%1", {fmtArg("h\xC3\xA9 \xF0\x9F\x98\x80")}, "h\xC3\xA9 \xF0\x9F\x98\x80", true},
    {"high byte character passes unchanged", "%1", {fmtArg('\xC3')}, "\xC3", true},

    // Invalid format specs print nothing.
    {"hash alone", "<%1>", {fmtSpec(255, "#")}, "<>", false},
    {"flag after width", "<%1>", {fmtSpec(5, "4-")}, "<>", false},
    {"unknown conversion", "<%1>", {fmtSpec(5, "d")}, "<>", false},
    {"text after conversion", "<%1>", {fmtSpec(5, "x4")}, "<>", false},
    {"two conversions", "<%1>", {fmtSpec("a", "qx")}, "<>", false},
    {"precision after conversion", "<%1>", {fmtSpec(1.5f, "e.2")}, "<>", false},
    {"invalid does not stop the rest", "%1 %2", {fmtSpec(5, "#"), fmtArg(6)}, " 6", false},

    // FLOAT.
    {"float with fraction", "%1", {fmtArg(1.5f)}, "1.5", true},
    {"float integer", "%1", {fmtArg(100.0f)}, "100", true},
    {"float large in exponential", "%1", {fmtArg(100000.0f)}, "1E+005", true},
    // 0.001f is 0.00100000005; scaled by 1e8 it is stored as the float 100000.0078125, and by 1e2 more as
    // 10000001: the eighth digit shows the 32-bit steps.
    {"float small in fixed", "%1", {fmtArg(0.001f)}, "0.0010000001", true},
    {"float small exactly representable", "%1", {fmtArg(0.125f)}, "0.125", true},
    {"float round up at 5", "%1", {fmtSpec(2.375f, ".2")}, "2.38", true},
    {"negative float keeps 5", "%1", {fmtSpec(-2.375f, ".2")}, "-2.37", true},
    {"negative float rounds at 6", "%1", {fmtSpec(-2.376f, ".2")}, "-2.38", true},
    {"float zero", "%1", {fmtArg(0.0f)}, "0", true},
    {"float zero ignores precision", "%1", {fmtSpec(0.0f, ".2")}, "0", true},
    {"negative float", "%1", {fmtArg(-1.5f)}, "-1.5", true},
    {"float plus sign", "%1", {fmtSpec(1.5f, "+")}, "+1.5", true},
    {"float precision appends zeros", "%1", {fmtSpec(1.5f, ".3")}, "1.500", true},
    {"float precision zero", "%1", {fmtSpec(2.5f, ".0")}, "3", true},
    {"negative float precision zero", "%1", {fmtSpec(-2.5f, ".0")}, "-2", true},
    {"float zero padded", "%1", {fmtSpec(-1.5f, "08.2")}, "-0001.50", true},
    {"float right aligned", "%1", {fmtSpec(1.5f, "6")}, "   1.5", true},
    {"float carry through nines", "%1", {fmtSpec(9.96f, ".1")}, "10.0", true},
    {"float carry below one", "%1", {fmtSpec(0.25f, ".1")}, "0.3", true},
    {"float precision drops small digits", "%1", {fmtSpec(0.001f, ".2")}, "0.00", true},
    {"float at the fixed limit", "%1", {fmtArg(12345.0f)}, "12345", true},
    {"float exponential lower case", "%1", {fmtSpec(0.5f, "e")}, "5e-001", true},
    {"float exponential carry", "%1", {fmtSpec(999999.0f, ".2e")}, "1.00e+006", true},
    {"float exponential digits", "%1", {fmtArg(123456.7f)}, "1.234567E+005", true},
    {"float forced fixed", "%1", {fmtSpec(100000.0f, "f")}, "100000", true},
    {"denormal", "%1", {fmtArg(FloatOfBits(0x00000001))}, "0", true},
    {"positive infinity", "%1", {fmtArg(FloatOfBits(0x7F800000))}, "+1.#INF", true},
    {"negative infinity", "%1", {fmtArg(FloatOfBits(0xFF800000))}, "-1.#INF", true},
    {"infinity padded", "%1", {fmtSpec(FloatOfBits(0x7F800000), "9")}, "  +1.#INF", true},
    {"infinity ignores precision", "%1|", {fmtSpec(FloatOfBits(0xFF800000), "-8.2")}, "-1.#INF |", true},
    {"NaN with the lowest bit", "%1", {fmtArg(FloatOfBits(0x7FC00001))}, "#NAN", true},
    {"indefinite", "%1", {fmtArg(FloatOfBits(0xFFC00000))}, "-1.#IND", true},
    {"quiet NaN", "%1", {fmtArg(FloatOfBits(0x7FC00000))}, "1.#QNAN", true},
};

TEST(Formatter, PrintsByTheRules) {
  for (const PrintCase &c : printCases) {
    const CPrinted printed = Print(c.strFormat, c.aArgs);
    // Neither check stops the loop, so one run lists all failing cases by name.
    EXPECT_EQ(printed.strText, c.strExpected) << c.strName;
    EXPECT_EQ(printed.bResult, c.bResult) << c.strName;
  }
}

// The last of the eight digits carries the rounding of the scaling steps, so only the first seven are fixed.
TEST(Formatter, PrintsTheExtremesOfFloat) {
  // The smallest normal value, the largest finite one and its negative, each with the digits that
  // must come first and the exponent that must come last.
  const struct {
    ULONG ulBits;
    const char *strDigits;
    const char *strExponent;
  } cases[] = {{0x00800000, "1.175494", "E-038"}, {0x7F7FFFFF, "3.402823", "E+038"}, {0xFF7FFFFF, "-3.402823", "E+038"}};
  for (const auto &c : cases) {
    const std::string str = Print("%1", {fmtArg(FloatOfBits(c.ulBits))}).strText;
    EXPECT_EQ(str.substr(0, strlen(c.strDigits)), c.strDigits) << str;
    // The exponent takes five characters, a letter, a sign and three digits, so the text must be
    // at least that long for substr.
    EXPECT_EQ(str.substr(str.size() - 5), c.strExponent) << str;
  }
  // Fixed notation: the first significant digit is the 38th after the point.
  const std::string strFixed = std::string("0.") + std::string(37, '0') + "1175494";
  // Only the start is compared: "0.", 37 zeros and seven digits. The digit after them may vary.
  EXPECT_EQ(Print("%1", {fmtSpec(FloatOfBits(0x00800000), "f")}).strText.substr(0, strFixed.size()), strFixed);
}

TEST(Formatter, PrintFReplacesTheString) {
  CString str("old text");
  str.PrintF("%1 of %2", 3, 10);
  EXPECT_STREQ(str.ConstData(), "3 of 10");
  // An empty format is still a print: the text becomes empty instead of staying "3 of 10".
  str.PrintF("");
  EXPECT_TRUE(str.IsEmpty());
}

TEST(Formatter, PrintFMayUseTheStringItself) {
  CString str("ab");
  // The string is both target and argument, and is used twice, so the old "ab" has to stay
  // readable until the whole format is done.
  str.PrintF("%1-%1", str);
  EXPECT_STREQ(str.ConstData(), "ab-ab");
}

TEST(Formatter, ConvenienceConversions) {
  EXPECT_STREQ(strFromIndex(-305).ConstData(), "-305");
  EXPECT_STREQ(CString(2.375f).ConstData(), "2.375");
  // The spec "03" pads 7 with zeros to width 3. The temporary CString lives until the end of the
  // statement, long enough for the comparison.
  EXPECT_STREQ(strPrintF("%1=%2", CString("key"), fmtSpec(7, "03")).ConstData(), "key=007");
}

// ---- scanning ----------------------------------------------------------------------------------------------

TEST(Scanner, FillsAnIndexAndAText) {
  INDEX i = 0;
  CString str;
  // The 6 is two digits, one space and three letters.
  EXPECT_EQ(strScanF("12 abc", "%1 %2", &i, &str), 6);
  EXPECT_EQ(i, 12);
  EXPECT_STREQ(str.ConstData(), "abc");
}

// Where iConsumed is -1, slExpected is the 99 that the test stores beforehand: the variable was
// left alone.
struct ScanIntegerCase {
  const char *strName;
  const char *strInput;
  const char *strSpec;
  INDEX iConsumed;
  SLONG slExpected;
};

// Covers signs, the forms of hexadecimal and the limits of 32 bits. The value decides about
// overflow, not the number of digits: 000000000000042 is read in full as 42, while 2147483648
// fails. Hexadecimal fills the bits instead, so FFFFFFFF gives -1 with 8 characters consumed. With
// "#" the 0x is required, and counts among the characters consumed.
const ScanIntegerCase scanIntegerCases[] = {
    {"leading spaces", "  -42", "", 5, -42},
    {"plus sign", "+7", "", 2, 7},
    {"stops at a non-digit", "31x", "", 2, 31},
    {"hexadecimal", "ff", "x", 2, 255},
    {"hexadecimal upper case digits", "1F", "X", 2, 31},
    {"hexadecimal with prefix", "0x1f", "#x", 4, 31},
    {"hexadecimal prefix missing", "1f", "#x", -1, 99},
    {"not a number", "x1", "", -1, 99},
    {"sign without digits", "-", "", -1, 99},
    {"empty input", "", "", -1, 99},
    // A number too long for its place is an error, never a wrapped value.
    {"largest", "2147483647", "", 10, 2147483647},
    {"smallest", "-2147483648", "", 11, -2147483647 - 1},
    {"leading zeros are no overflow", "000000000000042", "", 15, 42},
    {"one past the largest", "2147483648", "", -1, 99},
    {"one below the smallest", "-2147483649", "", -1, 99},
    {"beyond 32 bits", "4294967297", "", -1, 99},
    {"fourteen digits", "88888888888888", "", -1, 99},
    {"beyond 64 bits", "99999999999999999999999", "", -1, 99},
    {"hexadecimal gives the bits", "FFFFFFFF", "X", 8, -1},
    {"hexadecimal beyond 32 bits", "100000000", "X", -1, 99},
};

TEST(Scanner, ReadsIntegers) {
  for (const ScanIntegerCase &c : scanIntegerCases) {
    // No successful case expects 99, so it shows whether the scanner wrote anything.
    SLONG sl = 99;
    EXPECT_EQ(strScanF(c.strInput, "%1", fmtSpec(&sl, c.strSpec)), c.iConsumed) << c.strName;
    EXPECT_EQ(sl, c.slExpected) << c.strName;
  }
}

TEST(Scanner, UnsignedTakesDigitsOnly) {
  ULONG ul = 5;
  // The minus sign is refused for an unsigned place; it is not read as a wrapped value.
  EXPECT_EQ(strScanF("-5", "%1", &ul), -1);
  EXPECT_EQ(ul, 5U);
  UQUAD uq = 0;
  EXPECT_EQ(strScanF("18446744073709551615", "%1", &uq), 20);
  EXPECT_EQ(uq, 18446744073709551615ULL);
  SQUAD sq = 0;
  EXPECT_EQ(strScanF("-9000000000", "%1", &sq), 11);
  EXPECT_EQ(sq, -9000000000LL);
  // The sign and 19 digits make 20 characters. The magnitude is one more than the largest positive
  // SQUAD, so it is valid only with the minus; the same digits without it fail further down.
  EXPECT_EQ(strScanF("-9223372036854775808", "%1", &sq), 20);
  EXPECT_EQ(sq, INT64_MIN);
  // One past each type's range is an error that leaves the place alone.
  ul = 5;
  EXPECT_EQ(strScanF("4294967295", "%1", &ul), 10);
  EXPECT_EQ(ul, 4294967295U);
  EXPECT_EQ(strScanF("4294967296", "%1", &ul), -1);
  // Still the value from the successful scan before, not the 5 it started with.
  EXPECT_EQ(ul, 4294967295U);
  EXPECT_EQ(strScanF("18446744073709551616", "%1", &uq), -1);
  EXPECT_EQ(uq, 18446744073709551615ULL);
  EXPECT_EQ(strScanF("9223372036854775808", "%1", &sq), -1);
  EXPECT_EQ(sq, INT64_MIN);
}

struct ScanFloatCase {
  const char *strInput;
  FLOAT fExpected;
  INDEX iConsumed;
};

// The point may stand first or last, and "7." consumes it. Forms that the printer writes, with
// three exponent digits, are read back too: "-3.402823E+038" takes all 14 characters.
const ScanFloatCase scanFloatCases[] = {
    {"2.5e3", 2500.0f, 5}, {"-0.125", -0.125f, 6}, {" +4", 4.0f, 3},
    {"1.5E-2", 0.015f, 6}, {"7.", 7.0f, 2},        {".5", 0.5f, 2},
    {"1E+005", 100000.0f, 6}, {"-3.402823E+038", -3.402823e38f, 14},
};

TEST(Scanner, ReadsFloats) {
  for (const ScanFloatCase &c : scanFloatCases) {
    FLOAT f = -1;
    EXPECT_EQ(strScanF(c.strInput, "%1", &f), c.iConsumed) << c.strInput;
    // Allows a few float steps, as turning decimal digits into a FLOAT may round.
    EXPECT_FLOAT_EQ(f, c.fExpected) << c.strInput;
  }
  FLOAT f = -1;
  EXPECT_EQ(strScanF("abc", "%1", &f), -1);
  EXPECT_EQ(f, -1);
}

TEST(Scanner, ReadsQuotedTexts) {
  CString str;
  INDEX i = 0;
  // Eleven letters and spaces plus two quotes, a space and the digit make 15. The quotes are
  // consumed but not stored, and the space between them does not end the text.
  EXPECT_EQ(strScanF("\"hello world\" 5", "%1 %2", fmtSpec(&str, "q"), &i), 15);
  EXPECT_STREQ(str.ConstData(), "hello world");
  EXPECT_EQ(i, 5);
  // With "q" both quotes are required: neither a bare word nor an unclosed text is accepted.
  EXPECT_EQ(strScanF("hello", "%1", fmtSpec(&str, "q")), -1);
  EXPECT_EQ(strScanF("\"unclosed", "%1", fmtSpec(&str, "q")), -1);
}

TEST(Scanner, CleansUpControlCharactersButKeepsUTF8) {
  CString str;
  // Counted in bytes, not characters: the two accented or special characters take two and three
  // bytes, the four plain letters one each, 9 in all.
  EXPECT_EQ(strScanF("h\xC3\xA9llo\xE2\x82\xAC", "%1", &str), 9);
  EXPECT_STREQ(str.ConstData(), "h\xC3\xA9llo\xE2\x82\xAC");
  // Each control character is replaced by one character, so the length stays 5: the tab becomes a
  // space and the other two become 0x1F. The tab does not end the text.
  EXPECT_EQ(strScanF("a\x01\tb\x7F", "%1", &str), 5);
  EXPECT_STREQ(str.ConstData(), "a\x1F b\x1F");
}

TEST(Scanner, ReadsWideTextsAsUTF8) {
  CWideString wstr;
  // The literal is split because the digit 5 would otherwise be read as part of the hexadecimal
  // escape before it. Three, one and four bytes are consumed, 8 in all, and the space ends the
  // text.
  EXPECT_EQ(strScanF("\xE2\x82\xAC" "5\xF0\x9F\x98\x80 rest", "%1", &wstr), 8);
  EXPECT_EQ(std::u16string(wstr.ConstData()), u"\u20ac5\U0001F600");
}

TEST(Scanner, ReadsCharactersWithoutSkippingSpaces) {
  char ch = 0;
  WCHAR wch = 0;
  // The first space is taken as the character itself, the x matches the format, and the tab
  // arrives as a space.
  EXPECT_EQ(strScanF(" x\t", "%1x%2", fmtScanChar(&ch), &wch), 3);
  EXPECT_EQ(ch, ' ');
  EXPECT_EQ(wch, u' ');
}

struct ScanFormatCase {
  const char *strName;
  const char *strInput;
  const char *strFormat;
  INDEX iConsumed;
  INDEX iFirst;
  INDEX iSecond;
};

// A 0 in the last columns means that the variable was not filled. In "50%7" against "%1%%%2" the
// doubled percent matches the one in the input, between 50 and 7. Input that runs out counts as
// success, so "12" with "%1 %2" returns 2; wrong input gives -1, yet in "12 x" the 12 already
// stored remains.
const ScanFormatCase scanFormatCases[] = {
    {"literal text", "x=5", "x=%1", 3, 5, 0},
    {"literal mismatch", "y=5", "x=%1", -1, 0, 0},
    {"exhausted input ends with success", "12", "%1 %2", 2, 12, 0},
    {"exhausted before a literal", "12", "%1,%2", 2, 12, 0},
    {"stops before the rest", "12 34 56", "%1 %2", 5, 12, 34},
    {"format spaces match none", "12,34", "%1 , %2", 5, 12, 34},
    {"line feeds are spaces", "12\n \n34", "%1 %2", 7, 12, 34},
    {"percent in the input", "50%7", "%1%%%2", 4, 50, 7},
    {"percent missing", "50 7", "%1%%%2", -1, 50, 0},
    {"failure keeps what was filled", "12 x", "%1 %2", -1, 12, 0},
    {"missing argument", "12 34", "%1 %3", -1, 12, 0},
};

TEST(Scanner, WalksTheFormat) {
  for (const ScanFormatCase &c : scanFormatCases) {
    // Reset for each case, so that a value from the one before cannot pass for a filled variable.
    INDEX i1 = 0, i2 = 0;
    EXPECT_EQ(strScanF(c.strInput, c.strFormat, &i1, &i2), c.iConsumed) << c.strName;
    EXPECT_EQ(i1, c.iFirst) << c.strName;
    EXPECT_EQ(i2, c.iSecond) << c.strName;
  }
}

TEST(Scanner, RefusesArgumentsThatAreNotVariables) {
  INDEX i = 3;
  // The value is passed here, not its address, so the scanner has nowhere to store a number.
  EXPECT_EQ(strScanF("12", "%1", i), -1);
  const void *p = nullptr;
  // Even a real address is refused when its type is one that cannot be scanned, here a pointer and
  // below a DOUBLE.
  EXPECT_EQ(strScanF("12", "%1", fmtMakePointerArg(FMT_POINTER | FAT_POINTER, &p)), -1);
  DOUBLE d = 0;
  EXPECT_EQ(strScanF("12", "%1", fmtMakePointerArg(FMT_POINTER | FAT_DOUBLE, &d)), -1);
}

// A reader that hands out characters one by one, as a stream would.
struct CCountingReader {
  const char *cr_pch;
  INDEX cr_ctCalls = 0;
};

// Returns false at the terminating zero and does not advance, so further calls would quietly give
// the same answer. Only the call counter can reveal that the engine asked again.
bool ReadNext(char *pch, void *pArgument) {
  auto &reader = *static_cast<CCountingReader *>(pArgument);
  reader.cr_ctCalls++;
  *pch = *reader.cr_pch;
  if (*pch == 0) return false;
  reader.cr_pch++;
  return true;
}

TEST(Scanner, EngineStopsReadingAtTheEndOfInput) {
  INDEX i = 0;
  CCountingReader reader{"7"};
  const CFormatPack<1> args{fmtArg(&i)};
  // The format still wants x, y and z when the input ends after the 7, which is a success, as with
  // strScanF.
  EXPECT_TRUE(strScanEngine(ReadNext, &reader, "%1 x y z", args));
  EXPECT_EQ(i, 7);
  // '7', then the end once: never asked again after it said there was no more.
  EXPECT_EQ(reader.cr_ctCalls, 2);
}

} // namespace
