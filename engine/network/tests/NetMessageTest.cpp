// Messages on the wire: the string encoding's bounds, the disconnect message's bytes in both forms, and dumps.

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/testing/LogWatch.h"
#include "core/testing/ThrownMessage.h"
#include "engine/network/NetMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Compares messages with their exact bytes and checks what is left behind after a failure. A
// string is a 16-bit length, low byte first, then its characters without a terminator; a
// disconnect message puts its type byte in front. The buffer functions move the caller's pointer
// and report failure by returning false, while the stream functions throw. This helper rewinds a
// stream and returns all its bytes, leaving the position at the end, so a test must rewind before
// it reads the stream again.
std::vector<UBYTE> StreamBytes(CStream &strm) {
  std::vector<UBYTE> aub(size_t(strm.GetSize()));
  strm.SetPos(0);
  // An empty vector may have a null data pointer, so nothing is read into it.
  if (!aub.empty()) strm.Read(aub.data(), SLONG(aub.size()));
  return aub;
}

TEST(NetStrings, WriteFitsOnlyWithRoomForLengthAndText) {
  struct Case {
    const char *strText;
    INDEX ctAvailable;
    bool bOK;
    INDEX ctAdvance;
  };
  // The room needed is 2 + length: "hello" takes 7 bytes and fails with 6, and even the empty text
  // needs its 2 length bytes.
  const Case acases[] = {{"", 2, true, 2}, {"", 1, false, 0}, {"hello", 6, false, 0}, {"hello", 7, true, 7}};
  for (const Case &c : acases) {
    // The 0xEE filling shows up any byte written by a call that fails.
    UBYTE aub[16] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    UBYTE *pub = aub;
    CLogWatch lw;
    EXPECT_EQ(netWriteStringToBuffer(pub, c.ctAvailable, c.strText) != 0, c.bOK) << c.strText << c.ctAvailable;
    // On failure the advance is 0: the caller's pointer stays where it was and can be used again.
    EXPECT_EQ(pub - aub, c.ctAdvance);
    if (!c.bOK) {
      EXPECT_EQ(lw.Count(CMT_ERROR, "Not enough space in the buffer to store the string."), 1);
      EXPECT_EQ(aub[0], 0xEE) << "nothing written on failure";
    }
  }
  UBYTE aub[8];
  UBYTE *pub = aub;
  ASSERT_TRUE(netWriteStringToBuffer(pub, 8, "hello"));
  EXPECT_EQ(std::vector<UBYTE>(aub, aub + 7), (std::vector<UBYTE>{5, 0, 'h', 'e', 'l', 'l', 'o'}));
}

TEST(NetStrings, ReadRefusesLengthsPastTheEnd) {
  // Length 10, then only 8 bytes: the read fails without touching them.
  const UBYTE aubShort[10] = {10, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  const UBYTE *pub = aubShort;
  CString str = "kept";
  CLogWatch lw;
  EXPECT_FALSE(netReadStringFromBuffer(pub, 10, str));
  EXPECT_EQ(lw.Count(CMT_ERROR, "Corrupted data buffer - invalid string."), 1);
  // A failed read leaves the destination with its old text.
  EXPECT_STREQ(str, "kept");

  // One byte is not even a length.
  pub = aubShort;
  EXPECT_FALSE(netReadStringFromBuffer(pub, 1, str));
  EXPECT_EQ(pub, aubShort);

  const UBYTE aubOK[5] = {3, 0, 'x', 'y', 'z'};
  pub = aubOK;
  ASSERT_TRUE(netReadStringFromBuffer(pub, 5, str));
  EXPECT_STREQ(str, "xyz");
  EXPECT_EQ(pub, aubOK + 5);
}

TEST(NetStrings, ATextWithANulInsideIsRefusedInBothForms) {
  // "a", NUL, "c": a text cannot hold the NUL, and a shorter text would no longer measure the 5 bytes read.
  for (const std::vector<UBYTE> &aub : {std::vector<UBYTE>{3, 0, 'a', 0, 'c'}, std::vector<UBYTE>{3, 0, 0, 'b', 'c'},
                                        std::vector<UBYTE>{3, 0, 'a', 'b', 0}}) {
    const UBYTE *pub = aub.data();
    CString str = "kept";
    CLogWatch lw;
    // The length 3 matches the bytes present in all three cases, so nothing but the NUL (in the
    // middle, first or last) can cause the refusal.
    EXPECT_FALSE(netReadStringFromBuffer(pub, INDEX(aub.size()), str));
    EXPECT_EQ(lw.Count(CMT_ERROR, "Corrupted data buffer - invalid string."), 1);
    EXPECT_STREQ(str, "kept");

    CStream strm;
    strm.OpenMemory();
    strm.Write(aub.data(), INDEX(aub.size()));
    strm.SetPos(0);
    EXPECT_NE(tstMessageOf([&] { netReadStringFromStream(strm, str); }), "");
    EXPECT_STREQ(str, "kept");
  }
}

TEST(NetStrings, TextsTooLongForTheLengthWordAreRefused) {
  // 65536 is one more than a 16-bit length can hold; cut to 16 bits it would be written as 0. The
  // buffer of 70000 bytes has room enough, so the refusal comes from the length alone.
  const CString strLong(65536, 'x');
  std::vector<UBYTE> aub(70000);
  UBYTE *pub = aub.data();
  CLogWatch lw;
  EXPECT_FALSE(netWriteStringToBuffer(pub, INDEX(aub.size()), strLong));
  EXPECT_EQ(pub, aub.data());
  CStream strm;
  strm.OpenMemory();
  EXPECT_NE(tstMessageOf([&] { netWriteStringToStream(strm, strLong); }), "");
  // The length is checked before anything is written, so the stream holds no half message.
  EXPECT_EQ(strm.GetSize(), 0);

  // The longest that fits still goes through and comes back.
  const CString strMax(65535, 'y');
  pub = aub.data();
  ASSERT_TRUE(netWriteStringToBuffer(pub, INDEX(aub.size()), strMax));
  const UBYTE *pubRead = aub.data();
  CString strBack;
  // The reader is offered all 70000 bytes but takes the text's size from the length word, not from
  // the room.
  ASSERT_TRUE(netReadStringFromBuffer(pubRead, INDEX(aub.size()), strBack));
  EXPECT_EQ(strBack.Length(), 65535);
}

TEST(NetDisconnect, AbcIsSixBytesInBothForms) {
  CDisconnectMessage dm;
  dm.dm_strExplanation = "abc";
  // 1 type byte + 2 length bytes + 3 characters.
  EXPECT_EQ(dm.GetSize(), 6);
  const std::vector<UBYTE> aubExpected = {0x05, 0x03, 0x00, 0x61, 0x62, 0x63};

  UBYTE aub[6];
  UBYTE *pub = aub;
  ASSERT_TRUE(dm.WriteToBuffer(pub, 6));
  EXPECT_EQ(std::vector<UBYTE>(aub, aub + 6), aubExpected);
  EXPECT_EQ(pub, aub + 6);

  CStream strm;
  strm.OpenMemory();
  dm.WriteToStream(strm);
  EXPECT_EQ(StreamBytes(strm), aubExpected);

  CDisconnectMessage dmBuffer, dmStream;
  const UBYTE *pubRead = aub;
  ASSERT_TRUE(dmBuffer.ReadFromBuffer(pubRead, 6));
  EXPECT_STREQ(dmBuffer.dm_strExplanation, "abc");
  // StreamBytes has left the position at the end.
  strm.SetPos(0);
  dmStream.ReadFromStream(strm);
  EXPECT_STREQ(dmStream.dm_strExplanation, "abc");

  // One byte short of room: refused.
  pub = aub;
  EXPECT_FALSE(dm.WriteToBuffer(pub, 5));
}

TEST(NetDisconnect, WrongOrTruncatedBuffersFail) {
  dbgRearmCodeGuards();
  CDisconnectMessage dm;
  // 14 is the type byte of a reliable RPC. A disconnect message asked to read it trips the code
  // guard as well as failing.
  const UBYTE aubRPC[3] = {14, 0, 0};
  const UBYTE *pub = aubRPC;
  CLogWatch lw;
  EXPECT_FALSE(dm.ReadFromBuffer(pub, 3));
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
  // The pointer is set again within the call, so this case starts at the first byte whatever the
  // previous read did to it. With 0 bytes there is not even a type to look at.
  EXPECT_FALSE(dm.ReadFromBuffer(pub = aubRPC, 0));
  // The length says 9 but one character follows.
  const UBYTE aubCut[4] = {5, 9, 0, 'a'};
  EXPECT_FALSE(dm.ReadFromBuffer(pub = aubCut, 4));

  CStream strm;
  strm.OpenMemory();
  const UBYTE aubStreamCut[3] = {5, 4, 0};
  strm.Write(aubStreamCut, 3);
  strm.SetPos(0);
  // The stream promises 4 characters and ends after the length, which the stream form reports by
  // throwing.
  EXPECT_NE(tstMessageOf([&] { dm.ReadFromStream(strm); }), "");
}

TEST(NetDisconnect, CloneCopiesHeaderAndExplanation) {
  CDisconnectMessage dm;
  dm.dm_strExplanation = "VODOServer.Kicked=Kicked by the server.";
  dm.nm_iBatchGeneralSequence = 7;
  dm.nm_iBatchReliableSequence = 3;
  CNetworkMessage *pnm = dm.Clone();
  ASSERT_NE(pnm, nullptr);
  EXPECT_EQ(pnm->nm_iType, NMT_DISCONNECT);
  // A disconnect message's clone keeps both sequence numbers, whereas a clone of an RPC message
  // starts again at -1.
  EXPECT_EQ(pnm->nm_iBatchGeneralSequence, 7);
  EXPECT_EQ(pnm->nm_iBatchReliableSequence, 3);
  EXPECT_STREQ(static_cast<CDisconnectMessage *>(pnm)->dm_strExplanation, dm.dm_strExplanation);
  EXPECT_TRUE(pnm->IsReliable());
  EXPECT_EQ(pnm->GetTargetHandle(), 0u);
  // The clone belongs to the caller.
  memDeleteObject(pnm);

  dm.Reset();
  EXPECT_EQ(dm.nm_iType, NMT_DISCONNECT);
  EXPECT_EQ(dm.nm_iBatchGeneralSequence, -1);
  // An empty explanation still has its length word: 1 + 2 + 0 = 3.
  EXPECT_EQ(dm.GetSize(), 3);
}

TEST(NetDump, NamesTypesAndUnknownOnes) {
  CDisconnectMessage dm;
  dm.dm_strExplanation = "bye";
  dm.nm_iBatchGeneralSequence = 4;
  {
    // The watch has its own scope so that the exact list below holds the lines of this dump and no
    // others.
    CLogWatch lw;
    dm.Dump();
    EXPECT_EQ(lw.TextsWithoutLineEnds(),
              (std::vector<std::string>{"Network message type: NMT_DISCONNECT",
                                        "  Batch general sequence: 4     Batch reliable sequence: -1",
                                        "  Explanation: \"bye\""}));
  }
  // Overwrites the type with a value that has no name; the dump must print a substitute instead of
  // failing.
  dm.nm_iType = 0;
  CLogWatch lw;
  dm.Dump();
  EXPECT_EQ(lw.CountContaining("Network message type: Unknown error"), 1);
  EXPECT_STREQ(netGetMessageTypeName(200), "Unknown error");
  EXPECT_STREQ(netGetMessageTypeName(NMT_POST_WORLD_CHANGE), "NMT_POST_WORLD_CHANGE");
}

} // namespace
