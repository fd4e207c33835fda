/*
 * Checks how four-byte chunk IDs pass through a CStream: written, read, peeked and matched against
 * an expected ID in memory streams, and compared directly with one another.
 */
#include "core/io/Stream.h"
#include "core/io/tests/StreamBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

} // namespace

TEST(ChunkID, WrittenAsTheFourCharactersInOrder) {
  CStream strm;
  strm.OpenMemory();
  strm.WriteID("INFO");
  strm.WriteID(CChunkID("OBJS"));
  strm.WriteID("LONGER"); // only the first four count
  // Three IDs of four bytes each make 12; a terminator written after any of them would shift the
  // text compared below.
  std::string strBytes(12, '\0');
  strm.SetPos(0);
  strm.Read(strBytes.data(), 12);
  EXPECT_EQ(strBytes, "INFOOBJSLONG");
}

TEST(ChunkID, ReadAndPeekGiveAFiveByteText) {
  CStream strm;
  tstFillMemory(strm, "OBJSDATA");
  CChunkID cid;
  // Peeking leaves the position at 0, so the ReadID that follows gets the same four bytes again.
  strm.PeekID(cid);
  EXPECT_STREQ(cid, "OBJS");
  EXPECT_EQ(strm.GetPos(), 0);
  strm.ReadID(cid);
  EXPECT_STREQ(cid, "OBJS");
  // A plain array needs a fifth byte for the terminator that EXPECT_STREQ relies on.
  char achID[5];
  strm.ReadID(achID);
  EXPECT_STREQ(achID, "DATA");
  EXPECT_EQ(strm.GetPos(), 8);
}

TEST(ChunkID, ExpectAcceptsTheExactID) {
  CStream strm;
  tstFillMemory(strm, "OBJS");
  EXPECT_NO_THROW(strm.ExpectID("OBJS"));
  EXPECT_TRUE(strm.IsAtEOF());
}

TEST(ChunkID, ExpectRejectsAnyOtherIDWithBothQuoted) {
  struct Case {
    const char *strBytes;
    const char *strExpected;
  };
  // IDs are compared exactly: case counts, and so does every one of the four bytes.
  const Case cases[] = {
      {"objs", "OBJS"},
      {"OBJT", "OBJS"},
      {"XBJS", "OBJS"},
  };
  for (const Case &c : cases) {
    CStream strm;
    tstFillMemory(strm, c.strBytes);
    std::string strMessage;
    // If ExpectID does not throw, strMessage stays empty and the comparison below fails, so a
    // missing exception is caught too.
    try {
      strm.ExpectID(c.strExpected);
    } catch (const CSimpleException &e) {
      strMessage = e.GetMessage();
    }
    EXPECT_EQ(strMessage, std::string("Chunk ID validation failed.\nExpected ID \"") + c.strExpected +
                              "\" but found \"" + c.strBytes + "\"\n")
        << c.strBytes;
  }
}

TEST(ChunkID, ReadingAnIDPastTheEndThrows) {
  CStream strm;
  tstFillMemory(strm, "AB");
  CChunkID cid;
  EXPECT_THROW(strm.ReadID(cid), CFileException);
}

TEST(ChunkID, IDsCompareAsFourBytes) {
  EXPECT_EQ(CChunkID("INFO"), CChunkID("INFO"));
  EXPECT_NE(CChunkID("INFO"), CChunkID("info"));
  // A default ID is four spaces, not an empty string.
  EXPECT_STREQ(CChunkID(), "    ");
}
