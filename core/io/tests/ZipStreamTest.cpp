#include "core/io/ZipArchive.h"

#include "core/io/DiskFile.h"
#include "core/io/tests/ZipMountFixture.h"
#include "core/io/zipwriter/ZipWriter.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class ZipStreamTest : public CZipMountTest {
protected:
  // Mounts one archive, Data.gro, with the entries the writer holds.
  void MountArchive(const CZipWriter &zw) {
    WriteFile("Data.gro", zw.Build());
    ASSERT_EQ(Mount({"Data.gro"}), "");
  }
};

std::string ReadBytes(CStream &strm, SLONG slSize) {
  std::string str(size_t(slSize), '\0');
  strm.Read(str.data(), slSize);
  return str;
}

std::string ErrorOf(void (*pfAction)(CStream &), CStream &strm) {
  return tstMessageOf([&] { pfAction(strm); });
}

std::string ErrorOfReadingAll(const char *strName) {
  return tstMessageOf([&] { CZipMountTest::ReadEntry(strName); });
}

TEST_F(ZipStreamTest, StoredAndDeflatedEntriesReadBackWhole) {
  struct Case {
    const char *strName;
    uint16_t uwMethod;
    size_t ctBytes;
  };
  const Case cases[] = {
      {"Stored.txt", 0, 3000}, {"Deflated.txt", 8, 200000}, {"Empty.txt", 8, 0}, {"EmptyStored.txt", 0, 0},
      {"Tiny.txt", 8, 1},
  };
  CZipWriter zw;
  for (const Case &c : cases) zw.AddFile(c.strName, zwMakeText(c.ctBytes, c.ctBytes), c.uwMethod);
  MountArchive(zw);

  for (const Case &c : cases) {
    CStream strm;
    strm.OpenFromZip(c.strName);
    EXPECT_EQ(strm.GetSize(), SLONG(c.ctBytes)) << c.strName;
    EXPECT_EQ(ReadBytes(strm, strm.GetSize()), zwMakeText(c.ctBytes, c.ctBytes)) << c.strName;
    EXPECT_TRUE(strm.IsAtEOF()) << c.strName;
    EXPECT_EQ(strm.GetName(), c.strName);
  }
}

TEST_F(ZipStreamTest, ADeflatedEntryReadsTheSameAfterSeekingBackAndForth) {
  const std::string strText = zwMakeText(150000, 5);
  CZipWriter zw;
  zw.AddFile("Big.txt", strText);
  MountArchive(zw);
  CStream strm;
  strm.OpenFromZip("Big.txt");

  // Odd chunk sizes, so that reads end in the middle of the inflater's input and output.
  std::string strFirst;
  while (!strm.IsAtEOF()) strFirst += ReadBytes(strm, std::min<SLONG>(777, strm.GetSize() - strm.GetPos()));
  EXPECT_EQ(strFirst, strText);

  struct Step {
    SLONG slPosition;
    SLONG slSize;
  };
  const Step steps[] = {
      {0, 150000},     // back to the start: a restart from the entry's beginning
      {100000, 1000},  // forward: skipped by inflating
      {100900, 500},   // a short step back, within the bytes just inflated
      {50000, 10},     // far back again
      {149990, 10},    // the last bytes
      {20, 40000},     // a long read from near the start
  };
  for (const Step &s : steps) {
    strm.SetPos(s.slPosition);
    EXPECT_EQ(ReadBytes(strm, s.slSize), strText.substr(size_t(s.slPosition), size_t(s.slSize))) << s.slPosition;
    EXPECT_EQ(strm.GetPos(), s.slPosition + s.slSize);
  }
}

TEST_F(ZipStreamTest, PeekLeavesThePositionAndTheNextReadGetsTheSameBytes) {
  const std::string strText = zwMakeText(60000, 9);
  CZipWriter zw;
  zw.AddFile("Deflated.txt", strText);
  zw.AddFile("Stored.txt", strText, 0);
  MountArchive(zw);
  for (const char *strName : {"Deflated.txt", "Stored.txt"}) {
    CStream strm;
    strm.OpenFromZip(strName);
    strm.SetPos(41234);
    std::string strPeeked(16, '\0');
    strm.Peek(strPeeked.data(), 16);
    EXPECT_EQ(strm.GetPos(), 41234) << strName;
    EXPECT_EQ(strPeeked, strText.substr(41234, 16)) << strName;
    EXPECT_EQ(ReadBytes(strm, 16), strPeeked) << strName;
  }
}

TEST_F(ZipStreamTest, SeekingFromTheEndAndTheReadLimits) {
  CZipWriter zw;
  zw.AddFile("Ten.txt", "0123456789");
  MountArchive(zw);
  CStream strm;
  strm.OpenFromZip("Ten.txt");

  strm.SeekFromEnd(-4);
  EXPECT_EQ(ReadBytes(strm, 4), "6789");
  EXPECT_TRUE(strm.IsAtEOF());
  // A read that would run past the end gets the bytes that are left.
  strm.SetPos(8);
  char ach[4] = {'x', 'x', 'x', 'x'};
  strm.Read(ach, 4);
  EXPECT_EQ(std::string(ach, 4), "89xx");

  struct Case {
    SLONG slPosition;
    const char *strMessage;
  };
  const Case cases[] = {
      {10, "Trying to read behind the end of file.\n (Ten.txt)"},
      {25, "Trying to read behind the end of file.\n (Ten.txt)"},
      {-1, "Trying to read ahead of the file start.\n (Ten.txt)"},
  };
  for (const Case &c : cases) {
    strm.SetPos(c.slPosition);
    EXPECT_EQ(ErrorOf([](CStream &s) { ReadBytes(s, 1); }, strm), c.strMessage) << c.slPosition;
  }
  EXPECT_EQ(ErrorOf([](CStream &s) { s.Write("a", 1); }, strm), "Cannot write to zip stream!");
  EXPECT_EQ(ErrorOf([](CStream &s) { s.SetSize(3); }, strm), "Cannot set size to zip stream!");
}

TEST_F(ZipStreamTest, OpeningAMissingEntryOrADirectoryFails) {
  CZipWriter zw;
  zw.AddFile("Dir/File.txt", "x");
  zw.AddFile("Other.txt", "y");
  MountArchive(zw);
  for (const char *strName : {"Missing.txt", "Dir/", ""}) {
    CStream strm;
    try {
      strm.OpenFromZip(strName);
      ADD_FAILURE() << strName;
    } catch (const CException &ex) {
      EXPECT_EQ(std::string(ex.GetMessage()), std::string("File not found: ") + strName);
    }
  }
}

TEST_F(ZipStreamTest, AWrongCRCIsReportedWhenTheEntryIsReadToItsEnd) {
  const std::string strText = zwMakeText(30000, 4);
  CZipWriter zw;
  zw.AddFile("Deflated.txt", strText).zwe_bWrongCRC = true;
  zw.AddFile("Stored.txt", strText, 0).zwe_bWrongCRC = true;
  MountArchive(zw);
  for (const char *strName : {"Deflated.txt", "Stored.txt"}) {
    const std::string strError = std::string("Data.gro/") + strName + ": CRC-32 mismatch, the file in the archive is corrupt";
    CStream strm;
    strm.OpenFromZip(strName);
    // Reading part of the entry cannot tell yet.
    EXPECT_EQ(ReadBytes(strm, 20000), strText.substr(0, 20000)) << strName;
    EXPECT_EQ(ErrorOf([](CStream &s) { ReadBytes(s, 10000); }, strm), strError);
    // Reading it again from the start reports it again.
    strm.SetPos(0);
    EXPECT_EQ(ErrorOf([](CStream &s) { ReadBytes(s, 30000); }, strm), strError);
  }
}

TEST_F(ZipStreamTest, DeflateDataThatEndsEarlyIsAnErrorNotAHang) {
  const std::string strText = zwMakeText(40000, 8);
  CZipWriter zw;
  zw.AddFile("Cut.txt", strText).zwe_ctCutBytes = 200;
  zw.AddFile("Longer.txt", strText).zwe_slDeclaredSize = 40100;
  // 0xFF begins a deflate block of the reserved type.
  zw.AddFile("Garbage.txt", std::string(500, '\xFF')).zwe_bDataAsIs = true;
  zw.AddFile("Fine.txt", strText);
  MountArchive(zw);

  struct Case {
    const char *strName;
    const char *strMessage;
  };
  const Case cases[] = {
      {"Cut.txt", "Data.gro/Cut.txt: The compressed data ends before the file's size"},
      {"Longer.txt", "Data.gro/Longer.txt: The compressed data ends before the file's size"},
      {"Garbage.txt", "Data.gro/Garbage.txt: Error reading from zip"},
  };
  for (const Case &c : cases) EXPECT_EQ(ErrorOfReadingAll(c.strName), c.strMessage) << c.strName;
  EXPECT_EQ(ReadEntry("Fine.txt"), strText);
}

TEST_F(ZipStreamTest, AFailedReadOfTheArchivesFileNamesTheArchiveAndTheEntry) {
  // Bytes that deflate cannot shrink, more than the blocks that mounting leaves in the disk cache, so that
  // reading either entry goes to the file.
  std::string strNoise(1 << 20, '\0');
  ULONG ulSeed = 12345;
  for (char &ch : strNoise) {
    ulSeed = ulSeed * 1664525u + 1013904223u;
    ch = char(ulSeed >> 24);
  }
  CZipWriter zw;
  zw.AddFile("Deflated.txt", strNoise);
  zw.AddFile("Stored.bin", strNoise, 0);
  MountArchive(zw);
  // The file loses its bytes under the mounted archive.
  std::filesystem::resize_file(zmt_td.File("Data.gro"), 0);
  for (const char *strName : {"Stored.bin", "Deflated.txt"}) {
    EXPECT_EQ(ErrorOfReadingAll(strName),
              "Data.gro/" + std::string(strName) + ": Error while determining sector extents!");
  }
}

TEST_F(ZipStreamTest, ALocalHeaderWithAWrongSignatureIsAnError) {
  CZipWriter zw;
  zw.AddFile("First.txt", "first");
  zw.AddFile("Second.txt", "second");
  std::string strArchive = zw.Build();
  zwSetULONG(strArchive, 0, 0x11223344);
  WriteFile("Data.gro", strArchive);
  ASSERT_EQ(Mount({"Data.gro"}), "");
  EXPECT_EQ(ErrorOfReadingAll("First.txt"), "Data.gro/First.txt: Wrong signature for 'local file header'");
  EXPECT_EQ(ReadEntry("Second.txt"), "second");
}

TEST_F(ZipStreamTest, SeveralThreadsReadEntriesOfOneArchiveAtOnce) {
  constexpr int ctThreads = 4;
  CZipWriter zw;
  for (int i = 0; i < ctThreads; i++) {
    zw.AddFile("Thread" + std::to_string(i) + ".txt", zwMakeText(120000, uint32_t(i)), i % 2 == 0 ? 8 : 0);
  }
  MountArchive(zw);

  std::vector<std::string> astrRead(ctThreads);
  std::vector<std::thread> athr;
  for (int i = 0; i < ctThreads; i++) {
    athr.emplace_back([i, &astrRead] {
      CStream strm;
      strm.OpenFromZip(("Thread" + std::to_string(i) + ".txt").c_str());
      // Small reads and a seek back, so that the threads' reads of the one archive file interleave.
      std::string str;
      for (int iPass = 0; iPass < 2; iPass++) {
        strm.SetPos(0);
        str.clear();
        while (!strm.IsAtEOF()) str += ReadBytes(strm, std::min<SLONG>(1000, strm.GetSize() - strm.GetPos()));
      }
      astrRead[size_t(i)] = str;
    });
  }
  for (std::thread &thr : athr) thr.join();
  for (int i = 0; i < ctThreads; i++) EXPECT_EQ(astrRead[size_t(i)], zwMakeText(120000, uint32_t(i))) << i;
}

TEST_F(ZipStreamTest, AnEmptyEntryOpensToMemory) {
  CZipWriter zw;
  zw.AddFile("Empty.txt", "");
  zw.AddFile("Full.txt", "full");
  MountArchive(zw);
  for (const char *strName : {"Empty.txt", "Full.txt"}) {
    CStream strm;
    strm.OpenToMemory(strName);
    EXPECT_EQ(ReadBytes(strm, strm.GetSize()), ReadEntry(strName)) << strName;
  }
}


// The bytes of an archive on the disk are read at their positions, past the shared block cache of the disk
// streams: bringing an entry in ahead would only push out the blocks of a disk stream that reads through it.
TEST_F(ZipStreamTest, PrefetchingAnEntryLeavesTheSharedBlocksToTheDiskStreams) {
  const std::string strEntry = zwMakeText(size_t(FIL_BLOCK_COUNT) * 32768, 3);
  CZipWriter zw;
  zw.AddFile("Stored.bin", strEntry, 0);
  MountArchive(zw);
  WriteFile("Other.txt", zwMakeText(2 * 32768, 4));
  auto pfsOther = std::make_unique<CFileStreamWin32>();
  pfsOther->Open("Other.txt", (zmt_td.Path() + "/Other.txt").c_str(), "rb");
  char ch = 0;
  // The block read and the one after it.
  pfsOther->Read(&ch, 1);
  SQUAD asqOffsets[FIL_BLOCK_COUNT];
  ASSERT_EQ(pfsOther->GetCachedBlocks(asqOffsets), 2);

  CStream strm;
  strm.OpenFromZip("Stored.bin");
  strm.Prefetch(FIL_BLOCK_COUNT * 32768);
  EXPECT_EQ(ReadBytes(strm, 1000), strEntry.substr(0, 1000));
  EXPECT_EQ(pfsOther->GetCachedBlocks(asqOffsets), 2);
}

} // namespace
