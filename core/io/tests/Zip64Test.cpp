// Archives in their ZIP64 form, archives of many entries, and archives and entries beyond 4 GiB.

#include "core/io/ZipArchive.h"

#include "core/io/FileSystem.h"
#include "core/io/tests/SparseFile.h"
#include "core/io/tests/ZipMountFixture.h"
#include "core/io/zipwriter/ZipWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Zip64Test = CZipMountTest;

TEST_F(Zip64Test, EveryFormOfTheEndRecordsLeadsToTheSameDirectory) {
  struct Case {
    const char *strWhat;
    bool bZip64;
    bool bEscapeEndRecord; // the classic end record holds 0xFFFF and 0xFFFFFFFF
    size_t ctStub;         // bytes before the archive
  };
  const Case cases[] = {
      {"classic", false, false, 0},
      {"ZIP64 with escaped end record", true, true, 0},
      {"ZIP64 records with the true values left in the end record", true, false, 0},
      {"ZIP64 after a stub", true, true, 777},
      {"ZIP64 with the true values after a stub", true, false, 777},
  };
  for (const Case &c : cases) {
    zipUnmountAll();
    CZipWriter zw;
    zw.AddFile("Stored.bin", "stored and plain", 0);
    zw.AddFile("Text/Deflated.txt", zwMakeText(20000, 11));
    zw.AddFile("Text/Empty.txt", "", 0);
    if (c.bZip64) zw.ForceZip64(c.bEscapeEndRecord);
    WriteFile("Data.gro", zwMakeText(c.ctStub, 3) + zw.Build());

    ASSERT_EQ(Mount({"Data.gro"}), "") << c.strWhat;
    EXPECT_EQ(ReadEntry("Stored.bin"), "stored and plain") << c.strWhat;
    EXPECT_EQ(ReadEntry("Text/Deflated.txt"), zwMakeText(20000, 11)) << c.strWhat;
    EXPECT_EQ(ReadEntry("Text/Empty.txt"), "") << c.strWhat;
    EXPECT_EQ(zipGetEntrySize(zipFindEntry("Text/Deflated.txt")), 20000) << c.strWhat;
    // The root, three files and one directory.
    EXPECT_EQ(zipGetEntryCount(), 5) << c.strWhat;
    EXPECT_EQ(zipGetGroupFileStart(c.ctStub == 0 ? 0 : 1), SQUAD(c.ctStub)) << c.strWhat;
  }
}

TEST_F(Zip64Test, CountsBeyondTheSigned16BitRangeMountEveryEntry) {
  // 40000 fits the end record's 16 bits but not as a signed number; 70000 needs the ZIP64 count, and the
  // writer puts 0xFFFF in the end record for it.
  for (const INDEX ctFiles : {40000, 70000}) {
    zipUnmountAll();
    CZipWriter zw;
    for (INDEX i = 0; i < ctFiles; i++)
      zw.AddFile("N" + std::to_string(100000 + i), std::to_string(i), 0);
    WriteFile("Many.gro", zw.Build());
    ASSERT_EQ(Mount({"Many.gro"}), "") << ctFiles;
    EXPECT_EQ(zipGetEntryCount(), 1 + ctFiles) << ctFiles;
    EXPECT_EQ(ReadEntry("N100000"), "0") << ctFiles;
    EXPECT_EQ(ReadEntry(("N" + std::to_string(100000 + ctFiles - 1)).c_str()), std::to_string(ctFiles - 1));
  }
}

// Runs a program with an argument vector, its standard input and output taken from and given to files;
// false when it cannot be started or does not succeed.
bool RunWithFiles(const std::vector<std::string> &astrArgs, const std::string &strIn,
                  const std::string &strOut) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, strIn.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char *> apchArgs;
  for (const std::string &str : astrArgs)
    apchArgs.push_back(const_cast<char *>(str.c_str()));
  apchArgs.push_back(nullptr);
  pid_t pid = 0;
  const int iSpawn = posix_spawnp(&pid, apchArgs[0], &fa, nullptr, apchArgs.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int iStatus = 0;
  return iSpawn == 0 && waitpid(pid, &iStatus, 0) == pid && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
}

TEST_F(Zip64Test, ArchivesOfTheZipToolMountFromAPipeAndForcedToZip64) {
  if (!std::filesystem::exists("/usr/bin/zip")) GTEST_SKIP() << "the zip tool is not installed";
  const std::string strText = zwMakeText(3000, 21);
  WriteFile("In.txt", strText);
  // From a pipe the tool cannot seek back, so it writes the ZIP64 records and names the entry "-".
  ASSERT_TRUE(RunWithFiles({"zip", "-q", "-", "-"}, zmt_td.File("In.txt"), zmt_td.File("Piped.gro")));
  ASSERT_TRUE(RunWithFiles({"zip", "-q", "-j", "-fz", zmt_td.File("Forced.gro"), zmt_td.File("In.txt")},
                           "/dev/null", "/dev/null"));

  ASSERT_EQ(Mount({"Piped.gro", "Forced.gro"}), "");
  EXPECT_EQ(ReadEntry("-"), strText);
  EXPECT_EQ(ReadEntry("In.txt"), strText);
}

// ---- beyond 4 GiB ---------------------------------------------------------------------------------------

class Zip64LargeTest : public CZipMountTest {
protected:
  void SetUp() override {
    CZipMountTest::SetUp();
    if (!tstSparseFilesWork(zmt_td.Path())) GTEST_SKIP() << "the file system here has no sparse files";
  }
};

constexpr uint64_t BIG_ZEROS = SPARSE_FOUR_GIB + 1000;
const std::string BIG_TAIL = "TAIL-OF-BIG";

TEST_F(Zip64LargeTest, AnEntryAndAnArchiveOverFourGiBAreReadAtTheirFarEnd) {
  // Big.bin: more than 4 GiB of zeros, then a tail; After.txt lies beyond 4 GiB, so its offset needs ZIP64.
  CZipWriter zw;
  zw.AddFile("Small.txt", "before the big one", 0);
  CZipWriterEntry &zweBig = zw.AddFile("Payload/Big.bin", BIG_TAIL, 0);
  zweBig.zwe_ctLeadingZeros = BIG_ZEROS;
  zw.AddFile("After.txt", zwMakeText(3000, 31));
  zw.ForceZip64();
  ASSERT_TRUE(zw.WriteSparse(zmt_td.File("Large.gro")));

  ASSERT_EQ(Mount({"Large.gro"}), "");
  const SQUAD sqBig = SQUAD(BIG_ZEROS + BIG_TAIL.size());
  EXPECT_EQ(zipGetEntrySize(zipFindEntry("Payload/Big.bin")), sqBig);
  EXPECT_EQ(filGetFileSize("Payload/Big.bin"), sqBig);
  EXPECT_EQ(ReadEntry("Small.txt"), "before the big one");
  EXPECT_EQ(ReadEntry("After.txt"), zwMakeText(3000, 31));

  CStream strm;
  strm.Open("Payload/Big.bin", "r");
  EXPECT_EQ(strm.GetSize(), sqBig);
  // Across the 4 GiB line: zeros, then the tail.
  struct Case {
    SQUAD sqPosition;
    std::string strBytes;
  };
  const Case cases[] = {
      {SQUAD(SPARSE_FOUR_GIB) - 2, std::string(4, '\0')},
      {SQUAD(BIG_ZEROS) - 1, '\0' + BIG_TAIL.substr(0, 3)},
      {sqBig - 4, BIG_TAIL.substr(BIG_TAIL.size() - 4)},
  };
  for (const Case &c : cases) {
    std::string strRead(c.strBytes.size(), 'x');
    strm.SetPos(c.sqPosition);
    strm.Read(strRead.data(), SLONG(strRead.size()));
    EXPECT_EQ(strRead, c.strBytes) << c.sqPosition;
    EXPECT_EQ(strm.GetPos(), c.sqPosition + SQUAD(c.strBytes.size()));
  }
  strm.SeekFromEnd(-SQUAD(BIG_TAIL.size()));
  std::string strTail(BIG_TAIL.size(), 'x');
  strm.Read(strTail.data(), SLONG(strTail.size()));
  EXPECT_EQ(strTail, BIG_TAIL);
  EXPECT_TRUE(strm.IsAtEOF());
}

TEST_F(Zip64LargeTest, ADiskStreamSeeksAndReadsBeyondFourGiB) {
  // A file of 4 GiB + 6 bytes: a hole, then six bytes written at the far end.
  const std::string strFile = zmt_td.File("Huge.bin");
  std::filesystem::resize_file(zmt_td.Write("Huge.bin", ""), SPARSE_FOUR_GIB);
  {
    CStream strm;
    strm.Open("Huge.bin", "a");
    strm.Write("FAREND", 6);
    EXPECT_EQ(strm.GetPos(), SQUAD(SPARSE_FOUR_GIB) + 6);
  }
  CStream strm;
  strm.Open("Huge.bin", "r");
  ASSERT_EQ(strm.GetSize(), SQUAD(SPARSE_FOUR_GIB) + 6);
  EXPECT_EQ(filGetFileSize("Huge.bin"), SQUAD(SPARSE_FOUR_GIB) + 6);
  strm.SeekFromEnd(-7);
  std::string str(7, 'x');
  strm.Read(str.data(), 7);
  EXPECT_EQ(str, std::string(1, '\0') + "FAREND");
  strm.SetPos(0);
  strm.SeekRelative(SQUAD(SPARSE_FOUR_GIB) + 2);
  strm.Read(str.data(), 4);
  EXPECT_EQ(str.substr(0, 4), "REND");
  EXPECT_TRUE(strm.IsAtEOF());
  EXPECT_EQ(tstMessageOf([&] { strm.Read(str.data(), 1); }), "Reading past the end of file. (Huge.bin)");
}

} // namespace
