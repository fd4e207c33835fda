/*
 * These tests hold the text side of CStream to exact characters and bytes. The reading half fills
 * a memory stream with raw bytes, lets DetectTextEncoding pick a codec from the leading mark, and
 * compares what GetLine, GetChar and ScanF return. The writing half opens an empty memory stream,
 * picks a codec with one of the Use...Encoding calls, and compares the raw bytes left by PutLine,
 * FPrintF and WriteSignature. The codec is state of the stream, so it has to be chosen before the
 * first character is read or written.
 */
#include "core/io/Stream.h"
#include "core/io/TextCodec.h"
#include "core/io/tests/StreamBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every line of a text stream, read with GetLine after detecting the encoding.
std::vector<std::string> LinesOf(const std::string &strBytes) {
  CStream strm;
  tstFillMemory(strm, strBytes);
  strm.DetectTextEncoding();
  std::vector<std::string> astrLines;
  // The end is tested before each read because GetLine throws when nothing is left. An empty text
  // therefore gives an empty list, and a final line end adds no extra line.
  while (!strm.IsAtEOF())
    astrLines.push_back(strm.GetLine().ConstData());
  return astrLines;
}

// UTF-16 units, little- or big-endian.
std::string UTF16(const std::u16string &wstr, bool bBigEndian) {
  std::string strBytes;
  for (char16_t wch : wstr) {
    // Bytes are appended one at a time because ASCII units contain a zero byte, which would end a
    // C string. For example 0x20AC becomes AC 20 in little-endian and 20 AC in big-endian. No mark
    // is added; callers put it in front where they want one.
    const char chLow = char(wch & 0xFF), chHigh = char(wch >> 8);
    strBytes += bBigEndian ? chHigh : chLow;
    strBytes += bBigEndian ? chLow : chHigh;
  }
  return strBytes;
}

const std::string MARK_UTF8 = "\xEF\xBB\xBF";
const std::string MARK_UTF16LE = "\xFF\xFE";
const std::string MARK_UTF16BE = "\xFE\xFF";

} // namespace

// ---- reading --------------------------------------------------------------------------------------------

TEST(TextCodec, EveryMarkAndLineEndGivesTheSameLines) {
  struct Case {
    const char *strWhat;
    std::string strBytes;
  };
  const Case cases[] = {
      {"no mark, CR LF", "A\r\nB"},
      {"no mark, LF", "A\nB"},
      {"no mark, CR", "A\rB"},
      {"no mark, LF CR", "A\n\rB"},
      {"UTF-8, CR LF", MARK_UTF8 + "A\r\nB"},
      {"UTF-8, LF CR", MARK_UTF8 + "A\n\rB"},
      {"UTF-16 LE, CR LF", MARK_UTF16LE + UTF16(u"A\r\nB", false)},
      {"UTF-16 LE, CR", MARK_UTF16LE + UTF16(u"A\rB", false)},
      {"UTF-16 BE, CR LF", MARK_UTF16BE + UTF16(u"A\r\nB", true)},
      {"UTF-16 BE, LF CR", MARK_UTF16BE + UTF16(u"A\n\rB", true)},
      {"trailing line end", "A\r\nB\r\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(LinesOf(c.strBytes), (std::vector<std::string>{"A", "B"})) << c.strWhat;
  }
}

TEST(TextCodec, TwoLineEndsInARowMakeAnEmptyLine) {
  EXPECT_EQ(LinesOf("A\r\n\r\nB"), (std::vector<std::string>{"A", "", "B"}));
  // LF LF is two line ends; CR LF CR is one pair and then one more.
  EXPECT_EQ(LinesOf("A\n\nB"), (std::vector<std::string>{"A", "", "B"}));
  // After CR LF is taken as a pair, the lone CR ends a second, empty line. A reader that swallowed
  // the whole run of line-end characters would return only A and B.
  EXPECT_EQ(LinesOf("A\r\n\rB"), (std::vector<std::string>{"A", "", "B"}));
}

TEST(TextCodec, DetectionMovesPastTheMarkOnly) {
  struct Case {
    std::string strBytes;
    SLONG slPosition;
  };
  const Case cases[] = {
      {MARK_UTF16LE + "x", 2},
      {MARK_UTF16BE + "x", 2},
      {MARK_UTF8 + "x", 3},
      {"\xEF\xBB", 0}, // too short for the UTF-8 mark
      {"plain", 0},
      {"", 0},
  };
  for (const Case &c : cases) {
    CStream strm;
    tstFillMemory(strm, c.strBytes);
    strm.DetectTextEncoding();
    // Position 0 in the last three cases means that bytes looked at during detection were given
    // back, so text without a full mark loses nothing.
    EXPECT_EQ(strm.GetPos(), c.slPosition);
  }
}

TEST(TextCodec, TheLastLineNeedsNoLineEndAndThenEOFIsReached) {
  CStream strm;
  tstFillMemory(strm, "first\nlast");
  strm.DetectTextEncoding();
  EXPECT_STREQ(strm.GetLine(), "first");
  EXPECT_STREQ(strm.GetLine(), "last");
  // The exception is caught by hand because its message is checked as well as its type; a memory
  // stream has no file name, so a placeholder stands in the message.
  try {
    strm.GetLine();
    FAIL() << "no exception";
  } catch (const CFileException &e) {
    EXPECT_STREQ(e.GetMessage(), "EOF reached! (<memory stream>)");
  }
  EXPECT_THROW(strm.GetChar(), CFileException);
}

TEST(TextCodec, DefaultCodecCleansBytesUp) {
  struct Case {
    UBYTE ub;
    UWORD wchRead;
  };
  const Case cases[] = {
      {'A', 'A'}, {'~', '~'}, {' ', ' '}, {'\t', ' '}, {13, 10},   {0x1F, 0x1F},
      {0x01, 31}, {0x7F, 31}, {0x80, 31}, {0xE9, 31},  {0xFF, 31},
  };
  // A new stream already has the default codec, so no detection is needed. Printable ASCII passes,
  // a tab becomes a space, a lone CR reads as a line feed (10), and the other control bytes and
  // those from 0x7F up become 31.
  for (const Case &c : cases) {
    CStream strm;
    tstFillMemory(strm, std::string(1, char(c.ub)));
    EXPECT_EQ(strm.GetChar(), c.wchRead) << int(c.ub);
  }
}

TEST(TextCodec, UTF8DecodesSequencesIntoCharacters) {
  // é (C3 A9), € (E2 82 AC), a stray continuation byte, a four-byte character that does not fit 16 bits.
  CStream strm;
  tstFillMemory(strm, MARK_UTF8 + "\xC3\xA9\xE2\x82\xAC\x80\xF0\x9F\x98\x80Z\t");
  strm.DetectTextEncoding();
  // Bad input gives one 31 per unit of damage: one for the stray 80, and one, not four, for the
  // whole of F0 9F 98 80.
  const UWORD awchExpected[] = {0xE9, 0x20AC, 31, 31, 'Z', ' '};
  for (UWORD wch : awchExpected) {
    // Peeking first proves that it does not consume; otherwise GetChar would already return the
    // next character.
    EXPECT_EQ(strm.GetCodec().PeekChar(), wch);
    EXPECT_EQ(strm.GetChar(), wch);
  }
  EXPECT_TRUE(strm.IsAtEOF());
}

// A reader that asks for tabs gets them from the 8-bit codecs, through every way of reading; writing still
// gives a space.
TEST(TextCodec, KeptTabsReadAsTabs) {
  for (const std::string &strMark : {std::string(), MARK_UTF8}) {
    CStream strm;
    tstFillMemory(strm, strMark + "a\tb\t\n\t");
    strm.DetectTextEncoding();
    // The setting is made on the codec that detection has just chosen, so it comes after
    // DetectTextEncoding.
    strm.GetCodec().KeepTabs(TRUE);
    EXPECT_EQ(strm.GetCodec().PeekChar(), 'a');
    EXPECT_EQ(std::string(strm.GetLine().ConstData()), "a\tb\t") << strMark.size();
    EXPECT_EQ(strm.GetCodec().PeekChar(), '\t');
    UWORD awch[4] = {};
    // Four characters are asked for but one tab is left after the line feed, so the result is the
    // number read, not the number wanted.
    EXPECT_EQ(strm.GetCodec().ReadChars(awch, 4), 1);
    EXPECT_EQ(awch[0], '\t');
    char ch = 0;
    strm.GetCodec().ToByte(ch, '\t');
    EXPECT_EQ(ch, ' ');
  }
}

TEST(TextCodec, UTF8EndingInsideASequenceEndsTheText) {
  CStream strm;
  tstFillMemory(strm, MARK_UTF8 + "ab\xE2\x82");
  strm.DetectTextEncoding();
  // E2 82 lacks its third byte. A sequence cut off by the end of the stream gives no character at
  // all, not even a 31, and its bytes count as consumed.
  EXPECT_STREQ(strm.GetLine(), "ab");
  EXPECT_TRUE(strm.IsAtEOF());
}

TEST(TextCodec, UTF8CutShortKeepsTheNextCharacter) {
  CStream strm;
  tstFillMemory(strm, MARK_UTF8 + "\xC3Z");
  strm.DetectTextEncoding();
  // Here another byte does follow, but Z cannot continue C3. The broken lead byte becomes 31 and Z
  // must stay in the stream.
  EXPECT_EQ(strm.GetChar(), 31);
  EXPECT_EQ(strm.GetChar(), 'Z');
}

TEST(TextCodec, LinesComeBackAsUTF8InEveryEncoding) {
  const std::string strExpected = "\xC3\xA9\xE2\x82\xAC"; // é€
  EXPECT_EQ(LinesOf(MARK_UTF8 + strExpected), std::vector<std::string>{strExpected});
  EXPECT_EQ(LinesOf(MARK_UTF16LE + UTF16(u"\u00E9\u20AC", false)), std::vector<std::string>{strExpected});
  EXPECT_EQ(LinesOf(MARK_UTF16BE + UTF16(u"\u00E9\u20AC", true)), std::vector<std::string>{strExpected});
}

TEST(TextCodec, UTF16WithAnOddLastByteIsAnError) {
  CStream strm;
  tstFillMemory(strm, MARK_UTF16LE + "A");
  strm.DetectTextEncoding();
  // One byte is left after the mark, which is half a unit, so the read throws instead of reporting
  // a character.
  EXPECT_THROW(strm.GetChar(), CFileException);
}

// ---- writing --------------------------------------------------------------------------------------------

TEST(TextCodec, PutLineWritesCRLFInPlaceOfLFAndAtTheEnd) {
  CStream strm;
  strm.OpenMemory();
  // The inner LF becomes CR LF and PutLine adds its own line end, so an empty string still writes
  // two bytes.
  strm.PutLine("one\ntwo");
  strm.PutLine("");
  EXPECT_EQ(tstStreamBytes(strm), "one\r\ntwo\r\n\r\n");
}

TEST(TextCodec, EachCodecWritesItsMarkAndItsUnits) {
  struct Case {
    const char *strWhat;
    void (CStream::*pfUse)();
    std::string strExpected;
  };
  const Case cases[] = {
      {"default", &CStream::UseDefaultEncoding, "A b\r\n"},
      {"UTF-8", &CStream::UseUTF8Encoding, MARK_UTF8 + "A b\r\n"},
      {"UTF-16 LE", &CStream::UseUTF16LEEncoding, MARK_UTF16LE + UTF16(u"A\tb\r\n", false)},
      {"UTF-16 BE", &CStream::UseUTF16BEEncoding, MARK_UTF16BE + UTF16(u"A\tb\r\n", true)},
  };
  for (const Case &c : cases) {
    CStream strm;
    strm.OpenMemory();
    (strm.*c.pfUse)();
    // The mark has to go out before any text, as detection looks for it at the start. The default
    // codec has none and writes nothing here.
    strm.GetCodec().WriteSignature();
    strm.PutLine("A\tb");
    // The 8-bit codecs write a tab as a space; UTF-16 keeps the unit.
    EXPECT_EQ(tstStreamBytes(strm), c.strExpected) << c.strWhat;
  }
}

TEST(TextCodec, NonASCIILinesRoundTripThroughEveryUnicodeCodec) {
  const std::string strLine = "caf\xC3\xA9 \xE2\x82\xAC";
  void (CStream::*apfUse[])() = {&CStream::UseUTF8Encoding, &CStream::UseUTF16LEEncoding,
                                 &CStream::UseUTF16BEEncoding};
  for (auto pfUse : apfUse) {
    CStream strm;
    strm.OpenMemory();
    (strm.*pfUse)();
    strm.GetCodec().WriteSignature();
    strm.PutLine(strLine.c_str());
    // Rewinding lets detection find the mark just written, so the line is read with a codec chosen
    // from the bytes themselves.
    strm.SetPos(0);
    strm.DetectTextEncoding();
    EXPECT_STREQ(strm.GetLine(), strLine.c_str());
    EXPECT_TRUE(strm.IsAtEOF());
  }
  // The UTF-16 little-endian bytes are the characters, not the UTF-8 bytes.
  CStream strm;
  strm.OpenMemory();
  strm.UseUTF16LEEncoding();
  strm.PutLine("\xC3\xA9");
  EXPECT_EQ(tstStreamBytes(strm), UTF16(u"\u00E9\r\n", false));
}

TEST(TextCodec, DefaultCodecWritesCharactersBeyondASCIIAs31) {
  CStream strm;
  strm.OpenMemory();
  strm.PutLine("a\xC3\xA9z");
  // PutLine takes its text as UTF-8, so C3 A9 is one character and leaves one 0x1F.
  EXPECT_EQ(tstStreamBytes(strm), "a\x1Fz\r\n");
}

TEST(TextCodec, FPrintFWritesThroughTheFormatterWithCRLFAndCleanBytes) {
  CStream strm;
  strm.OpenMemory();
  FPrintF(strm, "%1=%2\n", "caf\xC3\xA9", 42);
  // FPrintF differs from PutLine: each of the two bytes of the accented letter becomes its own
  // 0x1F. It adds no line end either; CR LF comes from the \n in the format.
  EXPECT_EQ(tstStreamBytes(strm), "caf\x1F\x1F=42\r\n");

  CStream strm16;
  strm16.OpenMemory();
  strm16.UseUTF16BEEncoding();
  FPrintF(strm16, "x%1\n", 5);
  EXPECT_EQ(tstStreamBytes(strm16), UTF16(u"x5\r\n", true));
}

TEST(TextCodec, ScanFReadsValuesAndGivesBackTheLookAhead) {
  CStream strm;
  tstFillMemory(strm, "12 abc\r\nrest");
  INDEX i = 0;
  CString str;
  // "12 abc" is six bytes; the scanner stops at the line end and leaves it for the next read.
  EXPECT_EQ(ScanF(strm, "%1 %2", &i, &str), 6);
  EXPECT_EQ(i, 12);
  EXPECT_STREQ(str, "abc");
  EXPECT_EQ(strm.GetPos(), 6);
  EXPECT_EQ(strm.GetChar(), 10);
  EXPECT_STREQ(strm.GetLine(), "rest");
}

TEST(TextCodec, ScanFInUTF16StepsBackAWholeCharacter) {
  CStream strm;
  tstFillMemory(strm, UTF16(u"7 x", false));
  strm.UseUTF16LEEncoding();
  INDEX i = 0;
  // The scanner must read the space to know that the number is over, then give it back. The result
  // counts bytes, so one UTF-16 digit is 2; stepping back a single byte would leave the next read
  // halfway through a unit.
  EXPECT_EQ(ScanF(strm, "%1", &i), 2);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(strm.GetChar(), ' ');
}

TEST(TextCodec, ScanFFailureGivesMinusOne) {
  CStream strm;
  tstFillMemory(strm, "abc");
  INDEX i = 0;
  EXPECT_EQ(ScanF(strm, "%1", &i), -1);
}

TEST(TextCodec, ToByteGivesTheEightBitStandIn) {
  struct Case {
    void (CStream::*pfUse)();
    UWORD wch;
    char chExpected;
  };
  const Case cases[] = {
      {&CStream::UseDefaultEncoding, 'a', 'a'}, {&CStream::UseDefaultEncoding, '\t', ' '},
      {&CStream::UseDefaultEncoding, 0xE9, 31}, {&CStream::UseUTF8Encoding, 0xE9, char(0xE9)},
      {&CStream::UseUTF8Encoding, '\t', ' '},   {&CStream::UseUTF16LEEncoding, 0x20AC, 31},
      {&CStream::UseUTF16BEEncoding, 'Q', 'Q'},
  };
  // The streams are never opened, since ToByte only converts a value. 0xE9 fits eight bits and
  // passes under UTF-8, while the default codec stops at ASCII; 0x20AC does not fit and becomes
  // 31.
  for (const Case &c : cases) {
    CStream strm;
    (strm.*c.pfUse)();
    char ch = 0;
    strm.GetCodec().ToByte(ch, c.wch);
    EXPECT_EQ(ch, c.chExpected) << c.wch;
  }
}

TEST(TextCodec, CloseResetsTheCodecToTheDefault) {
  CStream strm;
  strm.OpenMemory();
  strm.UseUTF16LEEncoding();
  strm.Close();
  strm.OpenMemory();
  strm.PutLine("a");
  // The same object is reused, so a codec surviving Close would show as six bytes here instead of
  // three.
  EXPECT_EQ(tstStreamBytes(strm), "a\r\n");
}
