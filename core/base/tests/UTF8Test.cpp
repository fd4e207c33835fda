/*
 * Checks the UTF-8 primitives: sequence length from a lead byte, decoding, encoding, and a round
 * trip through both. Decoder and encoder work at an index that the caller owns and that they move
 * forward. Input that stands for no code point comes out as 0x1F instead of stopping the caller.
 */
#include "core/base/TextPrimitives.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The length goes by the lead byte alone, so 0xC0 and 0xFF get one although no valid sequence
// starts with them; a continuation byte gets 0.
TEST(UTF8, SequenceLengthFromTheLeadByte) {
  const struct {
    UBYTE ubLead;
    INDEX ctExpected;
  } cases[] = {
      {0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xC3, 2},
      {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xFF, 4},
  };
  // The cast to int makes a failure print the byte as a number rather than as a character.
  for (const auto &c : cases)
    EXPECT_EQ(strUTF8SequenceLength(char(c.ubLead)), c.ctExpected) << int(c.ubLead);
}

// A valid case by its bits: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC. An overlong or too large
// sequence is consumed as a unit, but a broken one ends before the offending byte: after "\xC3("
// the index is 1, so the "(" is still read as text.
TEST(UTF8, DecodeOneSequence) {
  const struct {
    const char *str;
    ULONG ulExpected;
    INDEX iNext; // where the index stands afterwards
  } cases[] = {
      {"A", 0x41, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xED\xA0\x80", 0xD800, 3}, // surrogates pass, as wide text is encoded one code unit at a time
      // invalid
      {"\x80", 0x1F, 1}, // stray continuation
      {"\xBF"
       "A",
       0x1F, 1},
      {"\xC0\x80", 0x1F, 2},         // overlong NUL
      {"\xC1\xBF", 0x1F, 2},         // overlong 0x7F
      {"\xE0\x80\xAF", 0x1F, 3},     // overlong "/"
      {"\xF0\x8F\xBF\xBF", 0x1F, 4}, // overlong 0xFFFF
      {"\xF4\x90\x80\x80", 0x1F, 4}, // above 0x10FFFF
      {"\xF5\x80\x80\x80", 0x1F, 4}, // lead beyond the last code point
      {"\xF8\x88\x80\x80\x80", 0x1F, 4},
      // cut short: the index stops at the byte that broke the sequence
      {"\xC3", 0x1F, 1},
      {"\xE2\x82", 0x1F, 2},
      {"\xF0\x9F\x98", 0x1F, 3},
      {"\xC3(", 0x1F, 1},
      {"\xE2\x82\"", 0x1F, 2},
      {"", 0, 0},
  };
  for (const auto &c : cases) {
    INDEX i = 0;
    EXPECT_EQ(strDecodeUTF8(c.str, i), c.ulExpected) << testing::PrintToString(c.str);
    EXPECT_EQ(i, c.iNext) << testing::PrintToString(c.str);
  }
}

// The index must stay on the terminator however often it is read, or a decoding loop would run
// past the end of the text.
TEST(UTF8, TruncatedSequenceThenTheTerminator) {
  const char *str = "\xC3";
  INDEX i = 0;
  EXPECT_EQ(strDecodeUTF8(str, i), 0x1Fu);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(strDecodeUTF8(str, i), 0u);
  EXPECT_EQ(i, 1);
}

TEST(UTF8, DecodeAText) {
  const char *str = "a\xC3\xA9\xF0\x9F\x98\x80\xC3(z";
  // The second 0 reads the terminator again. The index ends at 1 + 2 + 4 + 1 + 1 + 1 = 10, the
  // length of the text in bytes.
  const ULONG aulExpected[] = {'a', 0xE9, 0x1F600, 0x1F, '(', 'z', 0, 0};
  INDEX i = 0;
  for (ULONG ulExpected : aulExpected)
    EXPECT_EQ(strDecodeUTF8(str, i), ulExpected);
  EXPECT_EQ(i, 10);
}

// The pairs 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000 are the borders where a sequence grows by a
// byte. 0x110000 is one past the last code point and becomes the single byte 0x1F.
TEST(UTF8, Encode) {
  const struct {
    ULONG ulCode;
    const char *strBytes;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\x1F"},
  };
  for (const auto &c : cases) {
    // Written at an offset into a marked buffer: the bytes land there and nothing around them changes.
    char achBuffer[12];
    std::memset(achBuffer, '#', sizeof(achBuffer));
    INDEX i = 2;
    strEncodeUTF8(c.ulCode, achBuffer, i);
    const INDEX ctBytes = strLen(c.strBytes);
    EXPECT_EQ(i, 2 + ctBytes) << std::hex << c.ulCode;
    EXPECT_EQ(std::memcmp(achBuffer + 2, c.strBytes, size_t(ctBytes)), 0) << std::hex << c.ulCode;
    EXPECT_EQ(achBuffer[1], '#');
    // The mark right after the sequence also shows that the encoder writes no terminator.
    EXPECT_EQ(achBuffer[2 + ctBytes], '#');
  }
}

TEST(UTF8, EncodedCodePointsDecodeToThemselves) {
  // 0xD7FF and 0xE000 are the neighbours of the surrogate range on either side.
  const ULONG aulCodes[] = {0x01, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0x10000, 0x10FFFF};
  for (ULONG ulCode : aulCodes) {
    // Four bytes for the longest sequence and one zero, which ends the text for the decoder.
    char achBuffer[5] = {};
    INDEX i = 0;
    strEncodeUTF8(ulCode, achBuffer, i);
    INDEX iRead = 0;
    EXPECT_EQ(strDecodeUTF8(achBuffer, iRead), ulCode) << std::hex << ulCode;
    EXPECT_EQ(iRead, i);
  }
}

} // namespace
