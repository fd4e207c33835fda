/*
 * A CStream passes its calls to an implementation: the dummy stream when new or closed, an empty
 * memory stream after OpenMemory. The tests drive both through CStream and compare sizes,
 * positions, error texts and the exact bytes of binary values. Reading and writing share one
 * position, so a test rewinds between the two, by hand or through tstStreamBytes, which also
 * leaves the stream at its end. tstMessageOf runs an action and gives the text of what it threw,
 * or an empty string.
 */
#include "core/io/MemoryStream.h"
#include "core/io/Stream.h"
#include "core/io/tests/StreamBytes.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Use it only after OpenMemory. The cast is not checked at run time, so another implementation
// behind the stream would make the result undefined.
CMemoryStream &MemoryOf(CStream &strm) {
  return static_cast<CMemoryStream &>(strm.GetImplementation());
}

} // namespace

// ---- the dummy stream -----------------------------------------------------------------------------------

TEST(DummyStream, ANewStreamRefusesEverythingWithItsMessage) {
  CStream strm;
  char ach[4] = {};
  struct Case {
    const char *strWhat;
    std::function<void()> fnAction;
    const char *strMessage;
  };
  // Even requests that would change nothing are refused, such as seeking to 0 or writing an empty
  // source. ReadULONG and ExpectID fail with the message of a plain read.
  const Case cases[] = {
      {"read", [&] { strm.Read(ach, 4); }, "Cannot read from dummy stream!"},
      {"peek", [&] { strm.Peek(ach, 4); }, "Cannot peek into dummy stream!"},
      {"write", [&] { strm.Write(ach, 4); }, "Cannot write to dummy stream!"},
      {"write stream",
       [&] {
         CStream strmOther;
         strm.WriteStream(strmOther);
       },
       "Cannot write to dummy stream!"},
      {"set pos", [&] { strm.SetPos(0); }, "Cannot seek in dummy stream!"},
      {"seek from end", [&] { strm.SeekFromEnd(0); }, "Cannot seek in dummy stream!"},
      {"seek relative", [&] { strm.SeekRelative(1); }, "Cannot seek in dummy stream!"},
      {"set size", [&] { strm.SetSize(10); }, "Cannot set size to dummy stream!"},
      {"read word", [&] { strm.ReadULONG(); }, "Cannot read from dummy stream!"},
      {"expect id", [&] { strm.ExpectID("INFO"); }, "Cannot read from dummy stream!"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(tstMessageOf<CSimpleException>(c.fnAction), c.strMessage) << c.strWhat;
  }
  // Questions about the state do not throw: the dummy is an empty stream standing at its end.
  // Prefetch is accepted as well.
  EXPECT_EQ(strm.GetSize(), 0);
  EXPECT_EQ(strm.GetPos(), 0);
  EXPECT_TRUE(strm.IsAtEOF());
  EXPECT_STREQ(strm.GetName(), "<dummy stream>");
  EXPECT_NO_THROW(strm.Prefetch(100));
}

TEST(DummyStream, ReadingAClosedStreamThrowsInsteadOfReturningOldData) {
  CStream strm;
  strm.OpenMemory();
  strm.WriteULONG(0x12345678);
  strm.SetPos(0);
  // Closing puts the dummy back, so the four bytes just written are out of reach.
  strm.Close();
  EXPECT_THROW(strm.ReadULONG(), CSimpleException);
  EXPECT_STREQ(strm.GetName(), "<dummy stream>");
}

TEST(DummyStream, ANamedDummyShowsItsName) {
  CDummyStream ds("Bin/Engine.module");
  EXPECT_STREQ(ds.GetName(), "Bin/Engine.module");
}

// ---- the memory stream ----------------------------------------------------------------------------------

TEST(MemoryStream, OneByteGivesAPageOfCapacity) {
  CStream strm;
  strm.OpenMemory();
  const UBYTE ub = 7;
  strm.Write(&ub, 1);
  // Capacity is counted in whole pages of 4096 bytes, while the size counts only what was written.
  EXPECT_EQ(MemoryOf(strm).GetCapacity(), 4096);
  EXPECT_EQ(strm.GetSize(), 1);
  EXPECT_EQ(strm.GetPos(), 1);
  EXPECT_STREQ(strm.GetName(), "<memory stream>");
  // The position may equal the size, here 1, so 2 is the first one refused.
  EXPECT_EQ(tstMessageOf<CFileException>([&] { strm.SetPos(2); }),
            "Trying to seek beyond stream EOF! (<memory stream>)");
}

TEST(MemoryStream, CapacityGrowsToSizePlusWriteInWholePages) {
  CStream strm;
  strm.OpenMemory();
  std::string strBytes(4000, 'a');
  strm.Write(strBytes.data(), 4000);
  // 96 bytes of the page are still free, too few for the 200 that follow.
  EXPECT_EQ(MemoryOf(strm).GetCapacity(), 4096);
  strm.Write(strBytes.data(), 200); // 4200 needed: two pages
  EXPECT_EQ(MemoryOf(strm).GetCapacity(), 8192);
  EXPECT_EQ(strm.GetSize(), 4200);
}

TEST(MemoryStream, ReadingPastTheEndCopiesWhatRemainsThenThrows) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("abcd", 4);
  strm.SetPos(0);
  char ach[10];
  std::memset(ach, '-', sizeof(ach));
  // Four of the ten bytes exist. They are copied before the exception, and the dash in fifth place
  // shows that nothing was written past them.
  EXPECT_EQ(tstMessageOf<CFileException>([&] { strm.Read(ach, 10); }), "EOF reached! (<memory stream>)");
  EXPECT_EQ(std::string(ach, 5), "abcd-");
  // A failed read leaves the position at the end, unlike a failed peek.
  EXPECT_EQ(strm.GetPos(), 4);
  EXPECT_TRUE(strm.IsAtEOF());
  EXPECT_THROW(strm.Read(ach, 1), CFileException);
}

TEST(MemoryStream, PeekDoesNotMove) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("xyz", 3);
  strm.SetPos(1);
  char ach[2];
  strm.Peek(ach, 2);
  EXPECT_EQ(std::string(ach, 2), "yz");
  EXPECT_EQ(strm.GetPos(), 1);
}

TEST(MemoryStream, AShortPeekThrowsAndLeavesThePositionWhereItWas) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("KRKV", 4);
  strm.SetPos(1);
  char ach[8];
  std::memset(ach, '-', sizeof(ach));
  // Only three bytes remain after position 1, so a peek for eight throws, but the position is
  // kept.
  EXPECT_EQ(tstMessageOf<CFileException>([&] { strm.Peek(ach, 8); }), "EOF reached! (<memory stream>)");
  EXPECT_EQ(strm.GetPos(), 1);
  EXPECT_FALSE(strm.IsAtEOF());
  // What the peek could not take is still there to read.
  strm.Read(ach, 3);
  EXPECT_EQ(std::string(ach, 3), "RKV");
}

TEST(MemoryStream, SeeksAreCheckedAgainstBothEnds) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("0123456789", 10);
  struct Case {
    const char *strWhat;
    std::function<void()> fnSeek;
    // Not looked at when strError is set.
    SLONG slPosition;     // expected position after a seek that succeeds
    const char *strError; // or the error's text
  };
  // Each seek starts at 10, the end of the ten bytes. Offsets from the end are added to the size,
  // so -4 gives 6 and a positive one is too far. Going back 10 would reach the start, so -11 is
  // the first offset refused.
  const Case cases[] = {
      {"relative back", [&] { strm.SeekRelative(-3); }, 7, nullptr},
      {"relative to the end", [&] { strm.SeekRelative(0); }, 10, nullptr},
      {"relative before start", [&] { strm.SeekRelative(-11); }, 0, "Trying to seek before stream SOF!"},
      {"relative past end", [&] { strm.SeekRelative(1); }, 0, "Trying to seek beyond stream EOF!"},
      {"from end -4", [&] { strm.SeekFromEnd(-4); }, 6, nullptr},
      {"from end 0", [&] { strm.SeekFromEnd(0); }, 10, nullptr},
      {"from end before start", [&] { strm.SeekFromEnd(-11); }, 0, "Trying to seek before stream SOF!"},
      {"from end past end", [&] { strm.SeekFromEnd(1); }, 0, "Trying to seek beyond stream EOF!"},
      {"set pos negative", [&] { strm.SetPos(-1); }, 0, "Trying to seek before stream SOF!"},
  };
  for (const Case &c : cases) {
    strm.SetPos(10);
    const std::string strMessage = tstMessageOf<CFileException>(c.fnSeek);
    if (c.strError == nullptr) {
      EXPECT_EQ(strMessage, "") << c.strWhat;
      EXPECT_EQ(strm.GetPos(), c.slPosition) << c.strWhat;
    } else {
      EXPECT_EQ(strMessage, std::string(c.strError) + " (<memory stream>)") << c.strWhat;
      // A refused seek must not move the stream.
      EXPECT_EQ(strm.GetPos(), 10) << c.strWhat;
    }
  }
}

TEST(MemoryStream, WritingInTheMiddleOverwritesWithoutGrowing) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("abcdef", 6);
  strm.SetPos(2);
  strm.Write("XY", 2);
  EXPECT_EQ(strm.GetPos(), 4);
  // tstStreamBytes reads as many bytes as the stream's size, so this also shows that the size is
  // still 6.
  EXPECT_EQ(tstStreamBytes(strm), "abXYef");
}

TEST(MemoryStream, SetSizeGrowsWithZerosAndShrinkPullsThePositionBack) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("abc", 3);
  strm.SetSize(6);
  // The length is given because a plain literal would end at its first zero.
  EXPECT_EQ(tstStreamBytes(strm), std::string("abc\0\0\0", 6));
  strm.SetPos(6);
  // Position 6 lies beyond the new size and is pulled back to 2. The cut-off bytes include the
  // "c", which must not reappear when the stream grows to 3.
  strm.SetSize(2);
  EXPECT_EQ(strm.GetSize(), 2);
  EXPECT_EQ(strm.GetPos(), 2);
  EXPECT_TRUE(strm.IsAtEOF());
  char ch;
  EXPECT_THROW(strm.Read(&ch, 1), CFileException);
  // Growing again brings zeros back, not the old bytes.
  strm.SetSize(3);
  EXPECT_EQ(tstStreamBytes(strm), std::string("ab\0", 3));
}

TEST(MemoryStream, WriteStreamAppendsTheSourceAndKeepsItsPosition) {
  CStream strmSource;
  strmSource.OpenMemory();
  strmSource.Write("source", 6);
  strmSource.SetPos(2);
  CStream strm;
  strm.OpenMemory();
  strm.Write(">", 1);
  // The whole source is taken although it stands at 2, and it lands at the target's own position,
  // behind the ">".
  strm.WriteStream(strmSource);
  EXPECT_EQ(tstStreamBytes(strm), ">source");
  EXPECT_EQ(strmSource.GetPos(), 2);
}

TEST(MemoryStream, OpenMemoryStartsEmptyAndReadOfNothingDoesNothing) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("abc", 3);
  // Opening again drops the three bytes written before.
  strm.OpenMemory();
  EXPECT_EQ(strm.GetSize(), 0);
  EXPECT_TRUE(strm.IsAtEOF());
  // A count of 0 succeeds even at the end and with a null buffer, since nothing is copied.
  EXPECT_NO_THROW(strm.Read(nullptr, 0));
}

// ---- binary values --------------------------------------------------------------------------------------

TEST(StreamBinary, WordsAreLittleEndianFieldByField) {
  CStream strm;
  strm.OpenMemory();
  strm.WriteULONG(0x11223344);
  strm.WriteSLONG(-2);
  strm.WriteUWORD(0xA1B2);
  strm.WriteFLOAT(1.0f);
  // The lowest byte comes first: -2 is FFFFFFFE and 1.0f is 3F800000. The fields follow each other
  // without padding, 4 + 4 + 2 + 4 = 14 bytes.
  EXPECT_EQ(tstStreamBytes(strm), std::string("\x44\x33\x22\x11"
                                       "\xFE\xFF\xFF\xFF"
                                       "\xB2\xA1"
                                       "\x00\x00\x80\x3F",
                                       14));
  strm.SetPos(0);
  EXPECT_EQ(strm.ReadULONG(), 0x11223344u);
  EXPECT_EQ(strm.ReadSLONG(), -2);
  EXPECT_EQ(strm.ReadUWORD(), 0xA1B2);
  EXPECT_EQ(strm.ReadFLOAT(), 1.0f);
  EXPECT_TRUE(strm.IsAtEOF());
}

TEST(StreamBinary, StringsAreALengthThenTheBytes) {
  CStream strm;
  strm.OpenMemory();
  CString("Hello").Write(strm);
  CString().Write(strm);
  CString("\xC3\xA9t\xC3\xA9").Write(strm);
  // The length is a 32-bit count of bytes, not characters: the last string has three characters in
  // five bytes. In all 9 + 4 + 9 = 22 bytes.
  EXPECT_EQ(tstStreamBytes(strm), std::string("\x05\0\0\0Hello"
                                       "\0\0\0\0"
                                       "\x05\0\0\0\xC3\xA9t\xC3\xA9",
                                       22));
  strm.SetPos(0);
  // The old texts show that reading replaces the content, also when the stored string is empty.
  CString str1 = "old", str2 = "old", str3;
  str1.Read(strm);
  str2.Read(strm);
  str3.Read(strm);
  EXPECT_STREQ(str1, "Hello");
  EXPECT_STREQ(str2, "");
  EXPECT_STREQ(str3, "\xC3\xA9t\xC3\xA9");
}

TEST(StreamBinary, AStringLengthBeyondTheDataIsAnError) {
  struct Case {
    const char *strWhat;
    std::string strBytes;
  };
  // The first claims 16 bytes where three follow; the second is -1 as a signed length.
  const Case cases[] = {
      {"longer than the rest", std::string("\x10\0\0\0abc", 7)},
      {"negative", std::string("\xFF\xFF\xFF\xFF", 4)},
  };
  for (const Case &c : cases) {
    CStream strm;
    strm.OpenMemory();
    strm.Write(c.strBytes.data(), SLONG(c.strBytes.size()));
    strm.SetPos(0);
    CString str = "kept";
    EXPECT_THROW(str.Read(strm), CFileException) << c.strWhat;
    // The string is changed only after its length has been accepted.
    EXPECT_STREQ(str, "kept") << c.strWhat;
  }
}

TEST(StreamBinary, ReadAllReadsFromTheStartUpToTheLimit) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("abcdef", 6);
  strm.SetPos(3);
  CStaticArray<UBYTE> aub;
  // ReadAll goes back to the start by itself, so all six bytes arrive although the stream stood at
  // 3.
  strm.ReadAll(aub);
  ASSERT_EQ(aub.Count(), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(aub.sa_pElements), 6), "abcdef");
  // With a limit the array shrinks from six elements to four, and the stream stops right behind
  // the last byte taken.
  strm.ReadAll(aub, 4);
  ASSERT_EQ(aub.Count(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(aub.sa_pElements), 4), "abcd");
  EXPECT_EQ(strm.GetPos(), 4);

  CStream strmCopy;
  strmCopy.OpenMemory();
  // Unlike a CString, the array is written without a length in front.
  strmCopy.WriteBytes(aub);
  EXPECT_EQ(tstStreamBytes(strmCopy), "abcd");
}

TEST(StreamBinary, ThrowCarriesTheStreamName) {
  CStream strm;
  strm.OpenMemory();
  // %1 and %2 take the arguments in order, and the stream's name is added in parentheses.
  EXPECT_EQ(tstMessageOf<CFileException>([&] { strm.Throw("Bad value %1 in %2", 7, "header"); }),
            "Bad value 7 in header (<memory stream>)");
}

TEST(StreamBinary, ANegativeCountIsAnErrorNotAnUncheckedCopy) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("abc", 3);
  strm.SetPos(0);
  char ach[4];
  // As an unsigned size, -1 would be a huge number, so it must be refused before any copying; the
  // position stays 0.
  EXPECT_THROW(strm.Read(ach, -1), CFileException);
  EXPECT_THROW(strm.Write(ach, -1), CFileException);
  EXPECT_EQ(strm.GetPos(), 0);
}
