#include "core/io/DiskFile.h"

#include "core/base/Console.h"
#include "core/io/Stream.h"
#include "core/platform/HostFiles.h"
#include "core/testing/TempDir.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// A byte pattern that differs from block to block, so that a block read from the wrong offset shows.
std::string Pattern(size_t ctBytes) {
  std::string strBytes(ctBytes, '\0');
  for (size_t i = 0; i < ctBytes; i++)
    strBytes[i] = char((i * 7 + i / 32768 * 13) & 0xFF);
  return strBytes;
}

// Whether one of the newest console lines is an error containing the text.
bool LoggedError(const std::string &strPart) {
  for (INDEX iLine = 0; iLine < 8; iLine++) {
    ULONG ulLevel = CMT_NONE;
    CString strText;
    conGetLine(iLine, &ulLevel, &strText);
    if (ulLevel == CMT_ERROR && std::string(strText.ConstData()).find(strPart) != std::string::npos)
      return true;
  }
  return false;
}

// Sets the console's open hook while it lives.
struct CConsoleOpenHookScope {
  explicit CConsoleOpenHookScope(FConsoleOpenHook pfHook) : ohs_pfBefore(conSetOpenHook(pfHook)) {}
  ~CConsoleOpenHookScope() { conSetOpenHook(ohs_pfBefore); }
  CConsoleOpenHookScope(const CConsoleOpenHookScope &) = delete;
  CConsoleOpenHookScope &operator=(const CConsoleOpenHookScope &) = delete;
  FConsoleOpenHook ohs_pfBefore;
};

std::vector<std::string> g_astrReadErrors;
void RecordReadError(const CString &strFileName) {
  g_astrReadErrors.push_back(strFileName.ConstData());
}

class DiskFileTest : public testing::Test {
protected:
  void SetUp() override {
    g_astrReadErrors.clear();
    fil_iWriteCacheSize = 32;
  }
  void TearDown() override { fil_iWriteCacheSize = 32; }

  // Opens a file of the temporary folder; the engine name shown in messages is "Data/" + the file's name.
  void Open(CStream &strm, const std::string &strFile, const char *strMode) {
    strm.OpenFromHostPath(EngineName(strFile), td.File(strFile).c_str(), strMode);
  }
  static CString EngineName(const std::string &strFile) { return ("Data/" + strFile).c_str(); }
  std::string ReadRange(CStream &strm, SLONG slPos, SLONG slSize) {
    std::string strBytes(size_t(slSize), '\0');
    strm.SetPos(slPos);
    strm.Read(strBytes.data(), slSize);
    return strBytes;
  }
  SLONG SizeOnDisk(const std::string &strFile) { return SLONG(std::filesystem::file_size(td.File(strFile))); }

  CTempDir td;
};

} // namespace

// ---- opening --------------------------------------------------------------------------------------------

TEST_F(DiskFileTest, OpeningFailuresCarryTheNameAndAWin32Code) {
  td.Write("Sub/present.bin", "x");
  struct Case {
    const char *strFile;
    const char *strMode;
    const char *strExpected;
  };
  const Case cases[] = {
      {"missing.bin", "r", "Data/missing.bin: Cannot open file (error code: 2)"},
      {"NoSuchFolder/a.bin", "r", "Data/NoSuchFolder/a.bin: Cannot open file (error code: 3)"},
      {"NoSuchFolder/a.bin", "w", "Data/NoSuchFolder/a.bin: Cannot open file (error code: 3)"},
      {"Sub", "r", "Data/Sub: Cannot open file (error code: 5)"},
      {"Sub/present.bin", "x", "Data/Sub/present.bin: Cannot open file (error code: 87)"},
  };
  for (const Case &c : cases) {
    CStream strm;
    EXPECT_EQ(tstMessageOf<CSimpleException>([&] { Open(strm, c.strFile, c.strMode); }), c.strExpected);
    // A failed open leaves the stream as it was.
    EXPECT_STREQ(strm.GetName(), "<dummy stream>");
  }
}

TEST_F(DiskFileTest, AModuleNameOpensADummyNamedAfterIt) {
  for (const char *strMode : {"r", "w", "a"}) {
    CStream strm;
    strm.OpenFromHostPath("Bin/Engine.module", td.File("Engine.so").c_str(), strMode);
    EXPECT_STREQ(strm.GetName(), "Bin/Engine.module");
    char ch;
    EXPECT_EQ(tstMessageOf<CSimpleException>([&] { strm.Read(&ch, 1); }), "Cannot read from dummy stream!");
    EXPECT_FALSE(std::filesystem::exists(td.File("Engine.so")));
  }
}

TEST_F(DiskFileTest, ANeverOpenedStreamHasAPlaceholderName) {
  CFileStreamWin32 fs;
  EXPECT_STREQ(fs.GetName(), "<no file stream>");
}

// ---- reading through the block cache --------------------------------------------------------------------

TEST_F(DiskFileTest, ReadsAcrossBlockBoundariesGiveTheFileBytes) {
  const std::string strFile = Pattern(100000);
  td.Write("big.bin", strFile);
  CStream strm;
  Open(strm, "big.bin", "r");
  EXPECT_EQ(strm.GetSize(), 100000);
  struct Case {
    SLONG slPos;
    SLONG slSize;
  };
  const Case cases[] = {
      {0, 10},     {32760, 20}, {32768, 1},     {65530, 34470},
      {99990, 10}, {0, 100000}, {32767, 32770}, {98303, 1697},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ReadRange(strm, c.slPos, c.slSize), strFile.substr(size_t(c.slPos), size_t(c.slSize)))
        << c.slPos << "+" << c.slSize;
    EXPECT_EQ(strm.GetPos(), c.slPos + c.slSize);
  }
}

TEST_F(DiskFileTest, PeekAndSeeksMoveAsTheyShould) {
  const std::string strFile = Pattern(40000);
  td.Write("a.bin", strFile);
  CStream strm;
  Open(strm, "a.bin", "r");
  char ach[8];
  strm.SetPos(32764);
  strm.Peek(ach, 8);
  EXPECT_EQ(std::string(ach, 8), strFile.substr(32764, 8));
  EXPECT_EQ(strm.GetPos(), 32764);
  strm.SeekRelative(-4);
  EXPECT_EQ(strm.GetPos(), 32760);
  strm.SeekFromEnd(-8);
  EXPECT_EQ(strm.GetPos(), 39992);
  strm.Read(ach, 8);
  EXPECT_EQ(std::string(ach, 8), strFile.substr(39992, 8));
  EXPECT_TRUE(strm.IsAtEOF());
  EXPECT_THROW(strm.SetPos(-1), CFileException);
  EXPECT_THROW(strm.SeekRelative(-40001), CFileException);
}

TEST_F(DiskFileTest, TheLastBytesTouchOnlyTheLastBlock) {
  td.Write("a.bin", Pattern(40000));
  auto pfs = std::make_unique<CFileStreamWin32>();
  pfs->Open("Data/a.bin", td.File("a.bin").c_str(), "rb");
  pfs->SetPos(39990);
  char ach[10];
  pfs->Read(ach, 10);
  SQUAD asqOffsets[FIL_BLOCK_COUNT];
  ASSERT_EQ(pfs->GetCachedBlocks(asqOffsets), 1);
  EXPECT_EQ(asqOffsets[0], 32768);
}

// The cache keeps the blocks used last: a file read a byte at a time keeps its last two blocks when another
// file's reads take all the other slots and one more. (Ten slots: a first file that fills them all and is
// closed leaves them free, least recently used first.)
TEST_F(DiskFileTest, ReadingAByteAtATimeKeepsTheBlocksInTheirUseOrder) {
  td.Write("c.bin", Pattern(size_t(FIL_BLOCK_COUNT) * 32768));
  td.Write("a.bin", Pattern(3 * 32768));
  td.Write("b.bin", Pattern(8 * 32768));
  {
    auto pfsFill = std::make_unique<CFileStreamWin32>();
    pfsFill->Open("Data/c.bin", td.File("c.bin").c_str(), "rb");
    pfsFill->Prefetch(FIL_BLOCK_COUNT * 32768);
  }
  auto pfsA = std::make_unique<CFileStreamWin32>();
  pfsA->Open("Data/a.bin", td.File("a.bin").c_str(), "rb");
  const std::string strA = Pattern(3 * 32768);
  for (size_t i = 0; i < strA.size(); i++) {
    char ch;
    pfsA->Read(&ch, 1);
    ASSERT_EQ(ch, strA[i]) << i;
  }
  // A's blocks 0, 1 and 2 are in three slots, 0 the least recently used; B's eight blocks take the seven free
  // slots and then block 0's.
  auto pfsB = std::make_unique<CFileStreamWin32>();
  pfsB->Open("Data/b.bin", td.File("b.bin").c_str(), "rb");
  pfsB->Prefetch(8 * 32768);
  SQUAD asqOffsets[FIL_BLOCK_COUNT];
  const INDEX ct = pfsA->GetCachedBlocks(asqOffsets);
  std::vector<SQUAD> asqCached(asqOffsets, asqOffsets + ct);
  std::sort(asqCached.begin(), asqCached.end());
  EXPECT_EQ(asqCached, (std::vector<SQUAD>{32768, 65536}));
}

TEST_F(DiskFileTest, ReadingPastTheSizeThrowsAndLeavesThePosition) {
  td.Write("a.bin", Pattern(100));
  CStream strm;
  Open(strm, "a.bin", "r");
  strm.SetPos(95);
  char ach[6];
  EXPECT_EQ(tstMessageOf<CFileException>([&] { strm.Read(ach, 6); }),
            "Reading past the end of file. (Data/a.bin)");
  EXPECT_EQ(strm.GetPos(), 95);
  EXPECT_NO_THROW(strm.Read(ach, 5));
}

TEST_F(DiskFileTest, ManyStreamsShareTheTenBlocksAndEachGetsItsOwnBytes) {
  // Two files of six blocks each, read in turns: twelve blocks compete for ten slots.
  const std::string strA = Pattern(6 * 32768);
  std::string strB = strA;
  std::reverse(strB.begin(), strB.end());
  td.Write("a.bin", strA);
  td.Write("b.bin", strB);
  CStream strmA, strmB;
  Open(strmA, "a.bin", "r");
  Open(strmB, "b.bin", "r");
  for (int iPass = 0; iPass < 2; iPass++) {
    for (SLONG slBlock = 0; slBlock < 6; slBlock++) {
      const SLONG slPos = slBlock * 32768 + 100;
      EXPECT_EQ(ReadRange(strmA, slPos, 1000), strA.substr(size_t(slPos), 1000));
      EXPECT_EQ(ReadRange(strmB, slPos, 1000), strB.substr(size_t(slPos), 1000));
    }
  }
}

TEST_F(DiskFileTest, PrefetchBringsTheBlocksInAndReadingThenAgrees) {
  const std::string strFile = Pattern(3 * 32768 + 5);
  td.Write("a.bin", strFile);
  auto pfs = std::make_unique<CFileStreamWin32>();
  pfs->Open("Data/a.bin", td.File("a.bin").c_str(), "rb");
  pfs->SetPos(100);
  pfs->Prefetch(1000000); // cut to the bytes left
  SQUAD asqOffsets[FIL_BLOCK_COUNT];
  const INDEX ct = pfs->GetCachedBlocks(asqOffsets);
  std::vector<SQUAD> asqCached(asqOffsets, asqOffsets + ct);
  std::sort(asqCached.begin(), asqCached.end());
  EXPECT_EQ(asqCached, (std::vector<SQUAD>{0, 32768, 65536, 98304}));
  std::string strRead(strFile.size() - 100, '\0');
  pfs->Read(strRead.data(), SLONG(strRead.size()));
  EXPECT_EQ(strRead, strFile.substr(100));
}

TEST_F(DiskFileTest, AClosedStreamGivesItsBlocksBack) {
  td.Write("a.bin", Pattern(70000));
  td.Write("b.bin", Pattern(10));
  auto pfs = std::make_unique<CFileStreamWin32>();
  pfs->Open("Data/a.bin", td.File("a.bin").c_str(), "rb");
  char ach[70000];
  pfs->Read(ach, 70000);
  const CFileStreamWin32 *pOld = pfs.get();
  pfs.reset();
  // A new stream may live at the same address: it must not find the old stream's blocks.
  auto pfsNew = std::make_unique<CFileStreamWin32>();
  pfsNew->Open("Data/b.bin", td.File("b.bin").c_str(), "rb");
  SQUAD asqOffsets[FIL_BLOCK_COUNT];
  EXPECT_EQ(pfsNew->GetCachedBlocks(asqOffsets), 0) << (pOld == pfsNew.get() ? "same address" : "");
  pfsNew->Read(ach, 10);
  EXPECT_EQ(std::string(ach, 10), Pattern(10));
}

// ---- writing --------------------------------------------------------------------------------------------

TEST_F(DiskFileTest, WrittenBytesReadBackAcrossBlocks) {
  const std::string strFile = Pattern(90000);
  {
    CStream strm;
    Open(strm, "w.bin", "w");
    // Pieces of many sizes: some go through the cache, some are larger than it.
    SLONG slAt = 0;
    for (SLONG slPiece : {1, 100, 40000, 7, 32767, 17125}) {
      strm.Write(strFile.data() + slAt, slPiece);
      slAt += slPiece;
    }
    ASSERT_EQ(slAt, 90000);
    EXPECT_EQ(strm.GetPos(), 90000);
    EXPECT_EQ(strm.GetSize(), 90000);
    strm.Close();
  }
  EXPECT_EQ(td.Read("w.bin"), strFile);
  CStream strm;
  Open(strm, "w.bin", "r");
  EXPECT_EQ(ReadRange(strm, 0, 90000), strFile);
}

TEST_F(DiskFileTest, WriteCacheHoldsSmallWritesUntilFlushed) {
  CStream strm;
  Open(strm, "w.bin", "w");
  EXPECT_EQ(static_cast<CFileStreamWin32 &>(strm.GetImplementation()).GetWriteCacheCapacity(), 32768);
  strm.Write("0123456789", 10);
  EXPECT_EQ(SizeOnDisk("w.bin"), 0);
  EXPECT_EQ(strm.GetPos(), 10);
  strm.Flush();
  EXPECT_EQ(td.Read("w.bin"), "0123456789");
}

TEST_F(DiskFileTest, WriteCacheSizeIsClampedAndZeroWritesStraightThrough) {
  struct Case {
    SLONG slSetting;
    SLONG slClamped;
    SLONG slCapacity;
  };
  const Case cases[] = {{100, 64, 65536}, {-5, 0, 0}, {0, 0, 0}, {1, 1, 1024}};
  for (const Case &c : cases) {
    fil_iWriteCacheSize = c.slSetting;
    CStream strm;
    Open(strm, "w.bin", "w");
    EXPECT_EQ(fil_iWriteCacheSize, c.slClamped);
    EXPECT_EQ(static_cast<CFileStreamWin32 &>(strm.GetImplementation()).GetWriteCacheCapacity(),
              c.slCapacity);
    strm.Write("abc", 3);
    EXPECT_EQ(SizeOnDisk("w.bin"), c.slCapacity == 0 ? 3 : 0) << c.slSetting;
  }
}

TEST_F(DiskFileTest, SeekingInAWrittenFileOverwritesInPlace) {
  CStream strm;
  Open(strm, "w.bin", "w");
  strm.Write("abcdef", 6);
  strm.SetPos(2);
  strm.Write("XY", 2);
  strm.SeekFromEnd(0);
  strm.Write("!", 1);
  strm.Close();
  EXPECT_EQ(td.Read("w.bin"), "abXYef!");
}

TEST_F(DiskFileTest, AppendingStartsAtTheEndOfTheFile) {
  td.Write("a.bin", std::string(100, 'o'));
  CStream strm;
  Open(strm, "a.bin", "a");
  EXPECT_EQ(strm.GetPos(), 100);
  strm.Write("N", 1);
  strm.Close();
  EXPECT_EQ(td.Read("a.bin"), std::string(100, 'o') + "N");

  // "a" on a missing file creates it.
  Open(strm, "new.bin", "a");
  strm.Write("n", 1);
  strm.Close();
  EXPECT_EQ(td.Read("new.bin"), "n");
}

TEST_F(DiskFileTest, WritingReplacesAnOldFile) {
  td.Write("a.bin", "old contents");
  CStream strm;
  Open(strm, "a.bin", "w");
  strm.Write("new", 3);
  strm.Close();
  EXPECT_EQ(td.Read("a.bin"), "new");
}

TEST_F(DiskFileTest, WriteStreamCopiesTheWholeSource) {
  CStream strmSource;
  strmSource.OpenMemory();
  strmSource.Write("payload", 7);
  CStream strm;
  Open(strm, "w.bin", "w");
  strm.Write("<", 1);
  strm.WriteStream(strmSource);
  strm.Write(">", 1);
  EXPECT_EQ(strmSource.GetPos(), 7);
  strm.Close();
  EXPECT_EQ(td.Read("w.bin"), "<payload>");
}

TEST_F(DiskFileTest, WriteStreamCopiesASourceLargerThanOneCopyBlock) {
  // Copied a piece at a time (a payload may be larger than any buffer): 2.5 MiB and 3 bytes span three
  // pieces.
  const std::string strBytes = Pattern((5u << 19) + 3);
  td.Write("source.bin", strBytes);
  CStream strmSource;
  Open(strmSource, "source.bin", "r");
  strmSource.SetPos(100);
  CStream strm;
  Open(strm, "copy.bin", "w");
  strm.WriteStream(strmSource);
  EXPECT_EQ(strm.GetPos(), SQUAD(strBytes.size()));
  EXPECT_EQ(strmSource.GetPos(), 100);
  strm.Close();
  EXPECT_EQ(td.Read("copy.bin"), strBytes);
}

TEST_F(DiskFileTest, SetSizeLengthensAndShortens) {
  td.Write("a.bin", "0123456789");
  CStream strm;
  Open(strm, "a.bin", "a");
  strm.SetSize(50);
  EXPECT_EQ(SizeOnDisk("a.bin"), 50);
  EXPECT_EQ(strm.GetSize(), 50);
  EXPECT_EQ(strm.GetPos(), 10);
  strm.SetSize(4);
  EXPECT_EQ(SizeOnDisk("a.bin"), 4);
  EXPECT_EQ(strm.GetSize(), 4);
  strm.SeekFromEnd(0);
  strm.Write("Z", 1);
  strm.Close();
  EXPECT_EQ(td.Read("a.bin"), "0123Z");
}

TEST_F(DiskFileTest, SetSizeBelowOneIsReportedAndLeavesTheFile) {
  td.Write("a.bin", "0123456789");
  CStream strm;
  Open(strm, "a.bin", "a");
  strm.SetSize(0);
  EXPECT_TRUE(LoggedError("Trying to set the file Data/a.bin to size: 0."));
  EXPECT_EQ(SizeOnDisk("a.bin"), 10);
}

TEST_F(DiskFileTest, SetSizeOnAReadStreamIsRefused) {
  td.Write("a.bin", "0123456789");
  CStream strm;
  Open(strm, "a.bin", "r");
  EXPECT_THROW(strm.SetSize(4), CFileException);
  EXPECT_EQ(SizeOnDisk("a.bin"), 10);
}

// ---- several streams on one file ------------------------------------------------------------------------

TEST_F(DiskFileTest, ReadersShareAFileAndWritersHaveItAlone) {
  td.Write("a.bin", "abc");
  CStream strmReader1, strmReader2;
  Open(strmReader1, "a.bin", "r");
  EXPECT_NO_THROW(Open(strmReader2, "a.bin", "r"));
  CStream strmWriter;
  for (const char *strMode : {"w", "a"}) {
    EXPECT_EQ(tstMessageOf<CSimpleException>([&] { Open(strmWriter, "a.bin", strMode); }),
              "Data/a.bin: Cannot open file (error code: 32)");
  }
  // The refused "w" must not have emptied the file under the readers.
  EXPECT_EQ(ReadRange(strmReader2, 0, 3), "abc");
  strmReader1.Close();
  strmReader2.Close();

  Open(strmWriter, "a.bin", "w");
  CStream strmOther;
  EXPECT_EQ(tstMessageOf<CSimpleException>([&] { Open(strmOther, "a.bin", "r"); }),
            "Data/a.bin: Cannot open file (error code: 32)");
  // The same file reached by another spelling of its path is the same file.
  EXPECT_THROW(strmOther.OpenFromHostPath("Other", (td.Path() + "/./a.bin").c_str(), "r"), CSimpleException);
  strmWriter.Write("xyz", 3);
  strmWriter.Close();

  // A stream opened after the writer closed sees everything it wrote.
  Open(strmOther, "a.bin", "r");
  EXPECT_EQ(ReadRange(strmOther, 0, 3), "xyz");
}

TEST_F(DiskFileTest, AnAppenderSeesThePreviousWritersBytes) {
  CStream strm;
  Open(strm, "log.txt", "w");
  strm.PutLine("first");
  strm.Close();
  Open(strm, "log.txt", "a");
  strm.PutLine("second");
  strm.Close();
  Open(strm, "log.txt", "r");
  strm.DetectTextEncoding();
  EXPECT_STREQ(strm.GetLine(), "first");
  EXPECT_STREQ(strm.GetLine(), "second");
  EXPECT_TRUE(strm.IsAtEOF());
}

// ---- failures -------------------------------------------------------------------------------------------

TEST_F(DiskFileTest, AFailedCachedWriteIsThrownByFlushAndClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CStream strm;
  strm.OpenFromHostPath("Data/closed.bin", "/dev/full", "w");
  EXPECT_NO_THROW(strm.Write("0123456789", 10)); // still in the cache
  EXPECT_EQ(tstMessageOf<CFileException>([&] { strm.Flush(); }), "Error while writing to file. No space left on device. (Data/closed.bin)");
  EXPECT_EQ(tstMessageOf<CFileException>([&] { strm.Close(); }), "Error while writing to file. No space left on device. (Data/closed.bin)");
  // The stream is closed all the same, and the failure that Close threw is not logged once more as it goes.
  EXPECT_STREQ(strm.GetName(), "<dummy stream>");
  EXPECT_FALSE(LoggedError("(Data/closed.bin)"));
}

TEST_F(DiskFileTest, AFailedWriteAtDestructionIsLoggedNotLost) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  {
    CStream strm;
    strm.OpenFromHostPath("Data/full.bin", "/dev/full", "w");
    strm.Write("0123456789", 10);
  } // must not throw
  EXPECT_TRUE(LoggedError("Error while writing to file. No space left on device. (Data/full.bin) (10 bytes not written)"));
}

// A writer that gives up on a file after a failed write closes it without its unwritten bytes: nothing is
// written out or logged as lost, since the writer has the failure already.
TEST_F(DiskFileTest, ClosingWithoutTheUnwrittenBytesLogsNothing) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CStream strm;
  strm.OpenFromHostPath("Data/given-up.bin", "/dev/full", "w");
  strm.Write("0123456789", 10);
  // Larger than the cache: the cache is written out first, and that fails.
  const std::string strLarge(65536, 'x');
  EXPECT_EQ(tstMessageOf<CFileException>([&] { strm.Write(strLarge.data(), SLONG(strLarge.size())); }),
            "Error while writing to file. No space left on device. (Data/given-up.bin)");
  EXPECT_NO_THROW(strm.CloseDiscarding());
  EXPECT_STREQ(strm.GetName(), "<dummy stream>");
  EXPECT_FALSE(LoggedError("(Data/given-up.bin)"));
}

TEST_F(DiskFileTest, AnUncachedWriteFailureThrowsAtOnce) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fil_iWriteCacheSize = 0;
  CStream strm;
  strm.OpenFromHostPath("Data/full.bin", "/dev/full", "w");
  EXPECT_EQ(tstMessageOf<CFileException>([&] { strm.Write("0123456789", 10); }),
            "Error while writing to file. No space left on device. (Data/full.bin)");
}

TEST_F(DiskFileTest, ReadingAWriteStreamIsAReadErrorThroughTheHook) {
  FStreamReadErrorHook pfOld = strmSetReadErrorHook(RecordReadError);
  CStream strm;
  Open(strm, "w.bin", "w");
  strm.Write("abc", 3);
  strm.SetPos(0);
  char ach[3];
  EXPECT_EQ(tstMessageOf<CSimpleException>([&] { strm.Read(ach, 3); }), "Error reading from file.");
  strmSetReadErrorHook(pfOld);
  EXPECT_EQ(g_astrReadErrors, std::vector<std::string>{"Data/w.bin"});
}

TEST_F(DiskFileTest, TheDefaultReadErrorHookLogsTheQuotedName) {
  strmReportReadError("Data/x.bin");
  EXPECT_TRUE(LoggedError("Error reading from file \"Data/x.bin\"."));
}

TEST_F(DiskFileTest, AFileThatShrankUnderAReaderIsAnErrorNotStaleBytes) {
  td.Write("a.bin", Pattern(1000));
  CStream strm;
  Open(strm, "a.bin", "r");
  std::filesystem::resize_file(td.File("a.bin"), 10);
  char ach[100];
  strm.SetPos(500);
  EXPECT_THROW(strm.Read(ach, 100), CException);
}

TEST_F(DiskFileTest, StreamsOnTwoThreadsShareTheBlockCacheSafely) {
  // Each thread reads its own file through the shared cache; the twelve blocks compete for ten slots.
  const std::string strA = Pattern(6 * 32768);
  std::string strB = strA;
  std::reverse(strB.begin(), strB.end());
  td.Write("a.bin", strA);
  td.Write("b.bin", strB);
  auto fnReadAll = [this](const std::string &strFile, const std::string &strExpected, bool &bSame) {
    bSame = true;
    for (int iPass = 0; iPass < 10; iPass++) {
      CStream strm;
      Open(strm, strFile, "r");
      std::string strRead(strExpected.size(), '\0');
      for (size_t iAt = 0; iAt < strRead.size(); iAt += 5000) {
        const SLONG slPiece = SLONG(std::min<size_t>(5000, strRead.size() - iAt));
        strm.Read(strRead.data() + iAt, slPiece);
      }
      bSame = bSame && strRead == strExpected;
    }
  };
  bool bSameA = false, bSameB = false;
  std::thread thA(fnReadAll, "a.bin", std::cref(strA), std::ref(bSameA));
  std::thread thB(fnReadAll, "b.bin", std::cref(strB), std::ref(bSameB));
  thA.join();
  thB.join();
  EXPECT_TRUE(bSameA);
  EXPECT_TRUE(bSameB);
}

// A log file that the console opens below a folder that a run guards is reached as a disk stream's file is:
// appended to or emptied as asked, and never opened through a symbolic link, neither one in the file's own
// place nor a folder on its way swapped for one (as a racing process would swap it once the guard stood): a
// folder that an open reached is held, and the log goes on in it; one that none reached fails the open. The
// user's files that the links lead to stay as they were.
TEST_F(DiskFileTest, ALogFileBelowAGuardedFolderIsNeverOpenedThroughALink) {
  namespace fs = std::filesystem;
  const std::string strRoot = td.File("Root");
  td.Write("Root/Logs/Log.txt", "earlier\n");
  td.Write("Mine/Log.txt", "the user's own\n");
  td.Write("Mine/Notes.txt", "notes\n");
  const CConsoleOpenHookScope hook(&filOpenLogFile);
  CStaticStackArray<CString> astrGuarded;
  astrGuarded.Push(strRoot.c_str());
  sysSetGuardedFolders(astrGuarded);
  const std::string strLog = strRoot + "/Logs/Log.txt";
  const struct {
    char chMode;
    const char *strExpected;
  } aModes[] = {{'a', "earlier\nmore\n"}, {'w', "more\n"}};
  for (const auto &m : aModes) {
    td.Write("Root/Logs/Log.txt", "earlier\n");
    std::FILE *pFile = filOpenLogFile(strLog.c_str(), m.chMode);
    ASSERT_NE(pFile, nullptr) << m.chMode;
    std::fputs("more\n", pFile);
    std::fclose(pFile);
    EXPECT_EQ(td.Read("Root/Logs/Log.txt"), m.strExpected) << m.chMode;
  }

  fs::create_symlink(td.File("Mine/Notes.txt"), strRoot + "/Logs/Link.txt");
  for (const char chMode : {'a', 'w'}) {
    EXPECT_EQ(filOpenLogFile((strRoot + "/Logs/Link.txt").c_str(), chMode), nullptr) << chMode;
    EXPECT_EQ(errno, ELOOP) << chMode;
  }

  // The folder that the opens reached is held: swapped now, the log goes on in it, under its new name.
  constexpr INDEX LOG_CHANNEL = 5; // the last log file channel, which nothing else here opens
  fs::rename(strRoot + "/Logs", strRoot + "/Logs.real");
  fs::create_directory_symlink(td.File("Mine"), strRoot + "/Logs");
  conOpenChannelFile(LOG_CHANNEL, strLog.c_str(), 'a');
  conLog("a line for the log\n");
  conCloseChannelFile(LOG_CHANNEL);
  EXPECT_EQ(td.Read("Root/Logs.real/Log.txt"), "more\nLOG:  a line for the log\r\n");

  // A folder that no open reached yet, swapped before the first: the open fails and names the link.
  td.Write("Root/Other/Keep.txt", "");
  fs::rename(strRoot + "/Other", strRoot + "/Other.real");
  fs::create_directory_symlink(td.File("Mine"), strRoot + "/Other");
  EXPECT_EQ(filOpenLogFile((strRoot + "/Other/Log.txt").c_str(), 'a'), nullptr);
  conOpenChannelFile(LOG_CHANNEL, (strRoot + "/Other/Log.txt").c_str(), 'a');
  conLog("a line for no log\n");
  conCloseChannelFile(LOG_CHANNEL);
  CString strLink;
  EXPECT_TRUE(sysTakeLinkMetOnTheWay(strLink));
  EXPECT_EQ(std::string(strLink.ConstData()), strRoot + "/Other");
  sysSetGuardedFolders(CStaticStackArray<CString>());
  EXPECT_EQ(td.Read("Mine/Log.txt"), "the user's own\n");
  EXPECT_EQ(td.Read("Mine/Notes.txt"), "notes\n");
  EXPECT_FALSE(fs::exists(td.File("Root/Other.real/Log.txt")));
}
