#include "core/base/CharTables.h"

#include <gtest/gtest.h>

namespace {

constexpr UBYTE UB_LETTERUPPER = CHC_VALID | CHC_ALPHA | CHC_UPPER | CHC_PRINT;
constexpr UBYTE UB_LETTERLOWER = CHC_VALID | CHC_ALPHA | CHC_LOWER | CHC_PRINT;
constexpr UBYTE UB_LETTERTITLE = CHC_VALID | CHC_ALPHA | CHC_UPPER | CHC_LOWER | CHC_PRINT;
constexpr UBYTE UB_DIGIT = CHC_VALID | CHC_DIGIT | CHC_PRINT;
constexpr UBYTE UB_PUNCT = CHC_VALID | CHC_PUNCT | CHC_PRINT;
constexpr UBYTE UB_SPACE = CHC_VALID | CHC_SPACE | CHC_PRINT;

struct CodeCase {
  ULONG ulCode;
  ULONG ulExpected;
};

TEST(CharTables, ByteClasses) {
  const CodeCase cases[] = {
      {0x00, CHC_VALID},             // the terminator is allowed, nothing else
      {0x1F, CHC_VALID},             // the replacement for invalid bytes
      {0x0A, CHC_VALID | CHC_SPACE}, // line feed: a space, not printable
      {0x09, 0},                     // tab has no class
      {0x0D, 0},
      {0x7F, 0},
      {' ', UB_SPACE},
      {'A', UB_LETTERUPPER},
      {'Z', UB_LETTERUPPER},
      {'a', UB_LETTERLOWER},
      {'z', UB_LETTERLOWER},
      {'0', UB_DIGIT},
      {'9', UB_DIGIT},
      {'!', UB_PUNCT},
      {'$', UB_PUNCT},
      {'@', UB_PUNCT},
      {'_', UB_PUNCT},
      {'~', UB_PUNCT},
      {0x80, 0},
      {0xA0, 0}, // a no-break space only has a class as a code point, not as a byte
      {0xC3, 0},
      {0xFF, 0},
  };
  for (const CodeCase &c : cases) {
    EXPECT_EQ(strGetCharClass(char(c.ulCode)), c.ulExpected) << std::hex << c.ulCode;
  }
}

TEST(CharTables, OnlyAsciiHasClassesAndThirtyTwoBytesArePunctuation) {
  INDEX ctPunct = 0;
  for (INDEX i = 0; i < 0x80; i++) {
    if (strGetCharClass(char(i)) & CHC_PUNCT) ctPunct++;
  }
  EXPECT_EQ(ctPunct, 32);
  for (INDEX i = 0x80; i < 256; i++) {
    EXPECT_EQ(strGetCharClass(char(i)), 0) << i;
  }
}

TEST(CharTables, ByteCaseMapsChangeOnlyAsciiLetters) {
  const struct {
    char ch, chLower, chUpper;
  } cases[] = {
      {'A', 'a', 'A'}, {'Z', 'z', 'Z'},    {'a', 'a', 'A'},          {'z', 'z', 'Z'},
      {'@', '@', '@'}, {'[', '[', '['},    {'`', '`', '`'},          {'{', '{', '{'},
      {'5', '5', '5'}, {'\0', '\0', '\0'}, {'\xC0', '\xC0', '\xC0'}, {'\xE9', '\xE9', '\xE9'},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(strLowerChar(c.ch), c.chLower) << int(UBYTE(c.ch));
    EXPECT_EQ(strUpperChar(c.ch), c.chUpper) << int(UBYTE(c.ch));
  }
}

TEST(CharTables, WideClasses) {
  const CodeCase cases[] = {
      {'A', UB_LETTERUPPER},
      {0x0A, CHC_VALID | CHC_SPACE},
      {0x1F, CHC_VALID},
      {0x09, 0},
      {0x85, 0}, // C1 control
      {0x9F, 0},
      {0xA0, UB_SPACE}, // no-break space
      {0xA1, UB_PUNCT}, // inverted exclamation mark
      {0xD7, UB_PUNCT}, // multiplication sign
      {0xB2, UB_DIGIT}, // superscripts and vulgar fractions count as digits
      {0xB3, UB_DIGIT},
      {0xB9, UB_DIGIT},
      {0xBC, UB_DIGIT},
      {0xBD, UB_DIGIT},
      {0xBE, UB_DIGIT},
      {0xC9, UB_LETTERUPPER}, // E acute
      {0xE9, UB_LETTERLOWER},
      {0xDF, UB_LETTERLOWER},  // sharp s
      {0x1C5, UB_LETTERTITLE}, // D with small z caron: title case carries both case bits
      {0x1F2, UB_LETTERTITLE},
      {0x2B0, CHC_VALID | CHC_ALPHA | CHC_PRINT}, // modifier letter small h: a letter without case
      {0x300, CHC_VALID | CHC_PRINT},             // combining grave accent
      {0x391, UB_LETTERUPPER},                    // Greek capital alpha
      {0x3B1, UB_LETTERLOWER},
      {0x378, 0},              // unassigned
      {0x416, UB_LETTERUPPER}, // Cyrillic capital zhe
      {0x436, UB_LETTERLOWER},
      {0x50F, UB_LETTERLOWER}, // the last code point of the table
      {0x243, 0},              // assigned after the version the tables are fixed at
      {1296, 0},
      {0x4E00, 0},
      {0x1F600, 0},
  };
  for (const CodeCase &c : cases) {
    EXPECT_EQ(strGetWideCharClass(c.ulCode), c.ulExpected) << std::hex << c.ulCode;
  }
}

TEST(CharTables, WideAsciiClassesAreTheByteClasses) {
  for (INDEX i = 0; i < 0x80; i++) {
    EXPECT_EQ(strGetWideCharClass(ULONG(i)), strGetCharClass(char(i))) << i;
  }
}

TEST(CharTables, WideLowerCase) {
  const CodeCase cases[] = {
      {'A', 'a'},     {'a', 'a'},
      {'@', '@'},     {0xC0, 0xE0},   // A grave
      {0xD7, 0xD7},                   // multiplication sign
      {0xDE, 0xFE},                   // thorn
      {0xDF, 0xDF},                   // sharp s has no single upper-case form
      {0x130, 0x69},                  // capital I with dot: the simple mapping is a plain i
      {0x131, 0x131},                 // dotless i is lower case already
      {0x178, 0xFF},                  // Y with diaeresis maps back into Latin-1
      {0x1C4, 0x1C6}, {0x1C5, 0x1C6}, // title case to lower case
      {0x386, 0x3AC},                 // Greek alpha with tonos
      {0x3A3, 0x3C3},                 // sigma
      {0x3C2, 0x3C2},                 // final sigma
      {0x3F4, 0x3B8},                 // theta symbol
      {0x400, 0x450}, {0x410, 0x430},
      {0x50E, 0x50F}, {0x243, 0x243}, // assigned after the version the tables are fixed at
      {1296, 1296},   {0x1F600, 0x1F600},
  };
  for (const CodeCase &c : cases) {
    EXPECT_EQ(strLowerWideChar(c.ulCode), c.ulExpected) << std::hex << c.ulCode;
  }
}

TEST(CharTables, WideLowerCaseMovesThreeHundredEightySixCodePoints) {
  INDEX ctMoved = 0;
  for (ULONG ul = 0; ul < STR_CTWIDECHARS; ul++) {
    if (strLowerWideChar(ul) != ul) ctMoved++;
  }
  EXPECT_EQ(ctMoved, 386);
}

} // namespace
