/*
 * Checks free functions on zero-terminated text, from single characters up to file paths. Nearly
 * every test is a table of inputs and expected results, walked by a loop that names the failing
 * input. Three conventions run through the results: searches give -1 for no match, comparisons
 * give exactly -1, 0 or 1, and bytes from 0x80 up count as negative. Functions that extract a
 * piece shorten the CString they are given, while the others used on paths and pieces return a new
 * one.
 */
#include "core/base/CharTables.h"
#include "core/base/TextPrimitives.h"

#include <gtest/gtest.h>

// CString's own == ignores case, so results are compared byte for byte with EXPECT_STREQ.

namespace {

// ---- character tests

TEST(TextPrimitives, CharacterTests) {
  EXPECT_TRUE(strIsEmpty(""));
  EXPECT_FALSE(strIsEmpty(" "));
  // Classes are bits, and a character passes if it belongs to one or more of those in the mask.
  EXPECT_TRUE(strIsOfClass('a', CHC_ALPHA | CHC_DIGIT));
  EXPECT_TRUE(strIsOfClass('5', CHC_ALPHA | CHC_DIGIT));
  EXPECT_FALSE(strIsOfClass('-', CHC_ALPHA | CHC_DIGIT));
  // The terminator counts as valid, whereas a tab does not.
  EXPECT_TRUE(strIsValidChar('\0'));
  EXPECT_FALSE(strIsValidChar('\t'));
  EXPECT_TRUE(strIsAlpha('q'));
  EXPECT_FALSE(strIsAlpha('\xC3'));
  EXPECT_TRUE(strIsDigit('0'));
  EXPECT_FALSE(strIsDigit('a'));
  EXPECT_TRUE(strIsSpace('\n'));
  // Only space and line feed are covered here as space; tab and carriage return are not.
  EXPECT_FALSE(strIsSpace('\t'));
  EXPECT_FALSE(strIsSpace('\r'));
}

TEST(TextPrimitives, HexDigitValues) {
  // The rejected characters sit right beside the accepted ranges: '/' and ':' enclose the digits,
  // '@' and 'G' adjoin the upper-case letters, and '`' and 'g' the lower-case ones.
  const struct {
    char ch;
    INDEX iExpected;
  } cases[] = {
      {'0', 0},   {'9', 9},   {'a', 10},  {'f', 15},  {'A', 10},  {'F', 15},     {'g', -1},
      {'G', -1},  {'/', -1},  {':', -1},  {'@', -1},  {'`', -1},  {'\0', -1},    {'\xC3', -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(strHexDigitValue(c.ch), c.iExpected) << int(UBYTE(c.ch));
}

TEST(TextPrimitives, ByteCleanUp) {
  // A tab becomes a space, and line feed and terminator stay. Other control bytes and bytes from
  // 0x80 up become 0x1F, so a two-byte UTF-8 character ends as two replacement bytes, not one.
  const struct {
    char ch, chExpected;
  } cases[] = {
      {'\t', ' '},      {'\x7F', '\x1F'}, {'\r', '\x1F'}, {'\x01', '\x1F'}, {'\x80', '\x1F'},
      {'\xC3', '\x1F'}, {'a', 'a'},       {'\n', '\n'},   {'\0', '\0'},     {' ', ' '},
  };
  for (const auto &c : cases)
    EXPECT_EQ(strCleanUpChar(c.ch), c.chExpected) << int(UBYTE(c.ch));
}

TEST(TextPrimitives, WideCleanUpAndPrintable) {
  // Clean-up and printability are separate answers: a line feed is kept and a tab turns into a
  // space, yet neither is printable. Unlike the byte version, codes such as 0xE9 survive. The
  // table changes between 1295, which is kept, and 1296, which is replaced, and 0x378 shows a gap
  // below that.
  const struct {
    ULONG ulCode;
    WCHAR wchClean;
    bool bPrintable;
  } cases[] = {
      {'A', 'A', true},     {0x7F, 0x1F, false}, {0x09, ' ', false},  {0x0D, 0x1F, false},
      {0x0A, 0x0A, false},  {0x85, 0x1F, false}, {0xA0, 0xA0, true},  {0xE9, 0xE9, true},
      {0x378, 0x1F, false}, {1295, 1295, true},  {1296, 0x1F, false}, {0x4E00, 0x1F, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(strCleanUpWideChar(c.ulCode), c.wchClean) << std::hex << c.ulCode;
    // Comparing with FALSE turns the result into a bool, so any nonzero value counts as true.
    EXPECT_EQ(strIsPrintableW(c.ulCode) != FALSE, c.bPrintable) << std::hex << c.ulCode;
  }
}

TEST(TextPrimitives, FileNameCharacters) {
  for (const char *pch = "!#$%&'()+,-.;=@[]^_`{}~ aZ09"; *pch != 0; pch++) {
    EXPECT_TRUE(strIsValidFileNameChar(*pch)) << *pch;
  }
  for (const char *pch = "/\\:*?\"<>|\t\n\x7F\x80\xC3"; *pch != 0; pch++) {
    EXPECT_FALSE(strIsValidFileNameChar(*pch)) << int(UBYTE(*pch));
  }
  // The loops above stop at the terminator, so it needs a check of its own.
  EXPECT_FALSE(strIsValidFileNameChar('\0'));
  // With no character to reject, an empty name passes; callers that need a name must test for that
  // themselves.
  EXPECT_TRUE(strIsValidFileName(""));
  EXPECT_TRUE(strIsValidFileName("Readme (1).txt"));
  EXPECT_FALSE(strIsValidFileName("a/b"));
  EXPECT_FALSE(strIsValidFileName("caf\xC3\xA9"));
}

// ---- comparison and hashing

TEST(TextPrimitives, Comparisons) {
  // Case can reverse an order: 'a' 0x61 is greater than 'B' 0x42, but once folded 'a' comes before
  // 'b'.
  const struct {
    const char *str1, *str2;
    INDEX iCase, iNoCase;
  } cases[] = {
      {"Texture.tga", "TEXTURE.TGA", 1, 0}, // 'e' 0x65 against 'E' 0x45
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1}, // a prefix is less
      {"abc", "ab", 1, 1},
      {"ab\x80", "ab", -1, -1}, // bytes from 0x80 up are negative, so less than the end
      {"ab", "ab\xC3", 1, 1},
      {"", "", 0, 0},
      {"a", "B", 1, -1},
      {"_", "A", 1, -1}, // ignoring case folds to lower case: '_' 0x5F < 'a' 0x61
  };
  for (const auto &c : cases) {
    EXPECT_EQ(strCompare(c.str1, c.str2), c.iCase) << c.str1 << " / " << c.str2;
    EXPECT_EQ(strCompareNoCase(c.str1, c.str2), c.iNoCase) << c.str1 << " / " << c.str2;
  }
}

TEST(TextPrimitives, Hashes) {
  // For each byte the hash is rotated left by four bits and the signed byte is added; strHash
  // folds letters to upper case first. "ab" thus gives (0x41 << 4) + 0x42 = 0x452. In the last
  // row, 'P' and six bytes of 1 reach 0x50111111, which rotates to 0x01111115, and the seventh 1
  // makes 0x01111116.
  const struct {
    const char *str;
    ULONG ulHash, ulHashCase;
    INDEX ctLength;
  } cases[] = {
      {"", 0, 0, 0},
      {"a", 0x41, 0x61, 1},
      {"ab", 0x452, 0x672, 2}, // (0x61 << 4) + 0x62
      {"AB", 0x452, 0x452, 2},
      // 0xF0 is -16: 0xFFFFFFF0 rotated gives 0xFFFFFF0F, plus 0x41
      {"\xF0"
       "A",
       0xFFFFFF50, 0xFFFFFF50, 2},
      // -61 gives 0xFFFFFFC3, rotated 0xFFFFFC3F, plus -87
      {"\xC3\xA9", 0xFFFFFBE8, 0xFFFFFBE8, 2},
      // the top nibble (5 of 'P', 7 of 'p') is rotated out at the top and back in at the bottom by the eighth
      // byte
      {"p\x01\x01\x01\x01\x01\x01\x01", 0x01111116, 0x01111118, 8},
  };
  for (const auto &c : cases) {
    // Starts at a value no length can have, so a function that fails to write it is noticed. It is
    // set again before the second call for the same reason.
    INDEX ctLength = -1;
    EXPECT_EQ(strHash(c.str, &ctLength), c.ulHash) << c.str;
    EXPECT_EQ(ctLength, c.ctLength) << c.str;
    ctLength = -1;
    EXPECT_EQ(strHashCase(c.str, &ctLength), c.ulHashCase) << c.str;
    EXPECT_EQ(ctLength, c.ctLength) << c.str;
  }
  EXPECT_EQ(strHash("x"), 0x58u); // the length is optional
}

TEST(TextPrimitives, PrefixComparisons) {
  // Comparison ends with the prefix, so an empty prefix matches any text. Bytes are signed here
  // too: 'b' against 0xC3, which is -61, gives 1.
  const struct {
    const char *str, *strPrefix;
    INDEX iNoCase, iCase;
  } cases[] = {
      {"Texture.tga", "tex", 0, -1},                        // 'T' 0x54 against 't' 0x74
      {"Texture.tga", "", 0, 0},     {"ab", "abc", -1, -1}, // the text's end (0) against 'c'
      {"abd", "abc", 1, 1},          {"", "a", -1, -1},     {"ab", "a\xC3", 1, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(strHasPrefixCompare(c.str, c.strPrefix), c.iNoCase) << c.str << " / " << c.strPrefix;
    EXPECT_EQ(strHasPrefixCompareCase(c.str, c.strPrefix), c.iCase) << c.str << " / " << c.strPrefix;
    // The yes-or-no forms must agree with a comparison result of 0.
    EXPECT_EQ(strHasPrefix(c.str, c.strPrefix), c.iNoCase == 0);
    EXPECT_EQ(strHasPrefixCase(c.str, c.strPrefix), c.iCase == 0);
  }
}

TEST(TextPrimitives, SuffixComparisons) {
  // Case is ignored. When the text is shorter than the suffix, 0 takes the place of the missing
  // byte: against '.' that is less, but against 0xC3, a negative value, it is greater.
  const struct {
    const char *str, *strSuffix;
    INDEX iExpected;
  } cases[] = {
      {"Texture.TGA", ".tga", 0}, {"a.tga", "", 0},      {"tga", ".tga", -1}, // the text runs out: 0 against
                                                                              // '.'
      {"a.tgb", ".tga", 1},       {"a.tga", ".tgb", -1}, {"x", "\xC3x", 1},   {"", "", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(strHasSuffixCompare(c.str, c.strSuffix), c.iExpected) << c.str << " / " << c.strSuffix;
    EXPECT_EQ(strHasSuffix(c.str, c.strSuffix), c.iExpected == 0);
  }
}

// ---- searches

TEST(TextPrimitives, CharacterSearches) {
  using FFind = INDEX (*)(const char *, char);
  // The function is part of the row, so one loop covers three searches. Only strFindChar ignores
  // case: it finds 'a' in "xAbA" at 1. Searching for the terminator gives -1, not the length.
  const struct {
    FFind pfFind;
    const char *str;
    char ch;
    INDEX iExpected;
  } cases[] = {
      {strFindCharCase, "aAbA", 'A', 1},    {strFindCharCase, "aAbA", 'a', 0},
      {strFindCharCase, "abc", 'x', -1},    {strFindCharCase, "", 'a', -1},
      {strFindCharCase, "abc", '\0', -1},   {strFindChar, "xAbA", 'a', 1},
      {strFindChar, "xAbA", 'B', 2},        {strFindChar, "", 'a', -1},
      {strFindCharReverse, "aAbA", 'a', 3}, {strFindCharReverse, "abc", 'x', -1},
      {strFindCharReverse, "", 'a', -1},    {strFindCharReverse, "a/b/c", '/', 3},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.pfFind(c.str, c.ch), c.iExpected) << c.str << " / " << c.ch;
}

TEST(TextPrimitives, SubstringAndSetSearches) {
  using FFind = INDEX (*)(const char *, const char *);
  // An empty search text is not found, but an empty set excludes nothing, so
  // strFindFirstNotOf("abc", "") gives 0. Searching in reverse yields the last possible start,
  // even an overlapping one: "aa" in "aaa" is at 1. The set searches ignore case, so every letter
  // of "AaA" belongs to the set "a".
  const struct {
    FFind pfFind;
    const char *str, *strArg;
    INDEX iExpected;
  } cases[] = {
      {strFind, "Content/content", "content", 8},
      {strFindNoCase, "Content/content", "content", 0},
      {strFindReverseNoCase, "Content/content", "CONTENT", 8},
      {strFind, "abc", "", -1},
      {strFind, "", "a", -1},
      {strFind, "ab", "abc", -1},
      {strFindNoCase, "aaa", "AA", 0},
      {strFindReverseNoCase, "aaa", "aa", 1},
      {strFindReverseNoCase, "abc", "ABC", 0},
      {strFindReverseNoCase, "ab", "abc", -1},
      {strFindReverseNoCase, "abc", "", -1},
      {strFindFirstOf, "path/to\\file", "/\\", 4},
      {strFindFirstOf, "abC", "c", 2},
      {strFindFirstOf, "abc", "XYZ", -1},
      {strFindFirstOf, "abc", "", -1},
      {strFindFirstNotOf, "  \nab ", " \n", 3},
      {strFindFirstNotOf, "AaA", "a", -1},
      {strFindFirstNotOf, "abc", "", 0},
      {strFindFirstNotOf, "", "a", -1},
      {strFindLastNotOf, "ab  \n", " \n", 1},
      {strFindLastNotOf, "xXx", "X", -1},
      {strFindLastNotOf, "", "", -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.pfFind(c.str, c.strArg), c.iExpected) << c.str << " / " << c.strArg;
}

TEST(TextPrimitives, ByteAccessByIndex) {
  const char *str = "abc";
  EXPECT_EQ(strGetChar(str, 0), 'a');
  EXPECT_EQ(strGetChar(str, 2), 'c');
  EXPECT_EQ(strGetChar(str, 3), 0);
  // An index past the end must be caught before the byte is read; 100 lies far outside the
  // literal.
  EXPECT_EQ(strGetChar(str, 100), 0);
  EXPECT_EQ(strGetChar(str, -1), 0);
  EXPECT_EQ(strGetPointerAt(str, 0), str);
  EXPECT_EQ(strGetPointerAt(str, 3), str + 3); // the terminator may be addressed
  // One past the terminator is already outside the text.
  EXPECT_EQ(strGetPointerAt(str, 4), nullptr);
  EXPECT_EQ(strGetPointerAt(str, -1), nullptr);
}

// ---- editing

TEST(TextPrimitives, Append) {
  CString str("ab");
  strAppend(str, "cd");
  EXPECT_STREQ(str.ConstData(), "abcd");
  strAppend(str, "");
  EXPECT_STREQ(str.ConstData(), "abcd");
  // Starts from a string without a buffer of its own, so appending has to allocate one.
  CString strEmpty;
  strAppend(strEmpty, "x");
  EXPECT_STREQ(strEmpty.ConstData(), "x");
}

TEST(TextPrimitives, PiecesAreClampedToTheText) {
  // The count is cut to what remains, so (4, 10) gives the two bytes "ef". A negative start is not
  // moved to 0: (-1, 3) gives nothing.
  const struct {
    INDEX iStart, ctBytes;
    const char *strExpected;
  } cases[] = {
      {1, 3, "bcd"}, {4, 10, "ef"}, {6, 1, ""},  {7, 1, ""},
      {-1, 3, ""},   {2, 0, ""},    {2, -1, ""}, {0, 6, "abcdef"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(strMid("abcdef", c.iStart, c.ctBytes).ConstData(), c.strExpected)
        << c.iStart << "," << c.ctBytes;
  }
  EXPECT_STREQ(strLeft("abc", 2).ConstData(), "ab");
  EXPECT_STREQ(strLeft("abc", 5).ConstData(), "abc");
  EXPECT_STREQ(strLeft("abc", -1).ConstData(), "");
  EXPECT_STREQ(strRight("abc", 2).ConstData(), "bc");
  EXPECT_STREQ(strRight("abc", 5).ConstData(), "abc");
  EXPECT_STREQ(strRight("abc", 0).ConstData(), "");
  EXPECT_STREQ(strRight("abc", -2).ConstData(), "");
}

TEST(TextPrimitives, ExtractRemovesThePiece) {
  CString str("abcdef");
  EXPECT_STREQ(strExtractLeft(str, 2).ConstData(), "ab");
  EXPECT_STREQ(str.ConstData(), "cdef");
  EXPECT_STREQ(strExtractRight(str, 2).ConstData(), "ef");
  EXPECT_STREQ(str.ConstData(), "cd");
  // Asking for more than is left takes everything and leaves the string empty.
  EXPECT_STREQ(strExtractLeft(str, 10).ConstData(), "cd");
  EXPECT_STREQ(str.ConstData(), "");

  str = "abcdef";
  EXPECT_STREQ(strExtractMid(str, 1, 2).ConstData(), "bc");
  EXPECT_STREQ(str.ConstData(), "adef");
  // A start outside the text takes nothing and leaves the string whole, as the last check
  // confirms.
  EXPECT_STREQ(strExtractMid(str, 9, 2).ConstData(), "");
  EXPECT_STREQ(strExtractMid(str, -1, 2).ConstData(), "");
  EXPECT_STREQ(str.ConstData(), "adef");
}

TEST(TextPrimitives, ExtractLineTakesTheLineFeedAlong) {
  CString str("one\ntwo\n\nlast");
  // The third and fifth results are both empty, but one is a blank line and the other the end of
  // the text. A caller can tell them apart only by looking at what remains before the call.
  const char *astrExpected[] = {"one", "two", "", "last", ""};
  const char *astrRest[] = {"two\n\nlast", "\nlast", "last", "", ""};
  for (INDEX i = 0; i < ARRAYCOUNT(astrExpected); i++) {
    EXPECT_STREQ(strExtractLine(str).ConstData(), astrExpected[i]) << i;
    EXPECT_STREQ(str.ConstData(), astrRest[i]) << i;
  }
}

TEST(TextPrimitives, CaseConversionKeepsMultiByteCharacters) {
  // The literal is split because 'B' is a hex digit and would otherwise be read as part of the
  // escape. The two bytes of the multi-byte character pass through unchanged; only ASCII letters
  // around them are converted.
  EXPECT_STREQ(strToLower("Content/\xC3\x80"
                          "B.TGA")
                   .ConstData(),
               "content/\xC3\x80"
               "b.tga");
  EXPECT_STREQ(strToUpper("caf\xC3\xA9 d_1").ConstData(), "CAF\xC3\xA9 D_1");
  EXPECT_STREQ(strToUpper("").ConstData(), "");
}

// ---- path pieces

TEST(TextPrimitives, PathPieces) {
  // Directory, name and extension joined together give the path back: "a/" + "b.tar" + ".gz". The
  // directory keeps its slash and the extension its dot, which is the last one in the name, so
  // ".hidden" is all extension. strDirName names the last folder only if the path ends in a slash:
  // "x/y/" gives "y", but "a/b/c.txt" gives nothing.
  const struct {
    const char *strPath, *strDir, *strName, *strExt, *strNameWithExt, *strNoExt, *strDirName;
  } cases[] = {
      {"a/b/c.txt", "a/b/", "c", ".txt", "c.txt", "a/b/c", ""},
      {"a/", "a/", "", "", "", "a/", "a"},
      {"", "", "", "", "", "", ""},
      {"noext", "", "noext", "", "noext", "noext", ""},
      {".hidden", "", "", ".hidden", ".hidden", "", ""},
      {"file.", "", "file", ".", "file.", "file", ""},
      {"a/b.tar.gz", "a/", "b.tar", ".gz", "b.tar.gz", "a/b.tar", ""},
      // A dot in a folder's name is not an extension.
      {"Game 1.0/readme", "Game 1.0/", "readme", "", "readme", "Game 1.0/readme", ""},
      {"/", "/", "", "", "", "/", ""},
      {"x/y/", "x/y/", "", "", "", "x/y/", "y"},
  };
  for (const auto &c : cases) {
    // Adds the path to any failure below, since the six checks carry no message of their own.
    SCOPED_TRACE(c.strPath);
    EXPECT_STREQ(strFileDir(c.strPath).ConstData(), c.strDir);
    EXPECT_STREQ(strFileName(c.strPath).ConstData(), c.strName);
    EXPECT_STREQ(strFileExt(c.strPath).ConstData(), c.strExt);
    EXPECT_STREQ(strFileNameWithExt(c.strPath).ConstData(), c.strNameWithExt);
    EXPECT_STREQ(strNoExt(c.strPath).ConstData(), c.strNoExt);
    EXPECT_STREQ(strDirName(c.strPath).ConstData(), c.strDirName);
  }
}

TEST(TextPrimitives, Lengths) {
  EXPECT_EQ(strLen(""), 0);
  // The length is in bytes: three letters and two bytes for the accented one. The wide form below
  // counts 16-bit units, so the same word has length 4.
  EXPECT_EQ(strLen("caf\xC3\xA9"), 5);
  EXPECT_EQ(strLenW(u""), 0);
  EXPECT_EQ(strLenW(u"caf\u00E9"), 4);
  EXPECT_EQ(strLenW(u"\U0001F600"), 2); // a surrogate pair is two code units
}

} // namespace
