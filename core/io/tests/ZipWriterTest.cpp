// The shared ZIP writer's host-file entries: streamed in blocks, stored or deflated, with the plain headers of
// a shipped archive and appended to other bytes, they read back through the archive reader as the files are.

#include "core/io/tests/ZipMountFixture.h"
#include "core/io/zipwriter/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

class ZipWriterTest : public CZipMountTest {};

} // namespace

TEST_F(ZipWriterTest, HostFileEntriesReadBackAsTheFilesAre) {
  struct Case {
    const char *strName;
    std::string strBytes;
    uint16_t uwMethod;
  };
  // The writer streams in blocks of 1 MiB: sizes on both sides of a block, and a file of no bytes.
  const Case aCases[] = {
      {"Data/Empty.bin", "", 8},
      {"Data/Text.txt", zwMakeText(1000, 1), 8},
      {"Data/Block.txt", zwMakeText(size_t(1) << 20, 2), 8},
      {"Data/Longer.txt", zwMakeText((size_t(5) << 19) + 7, 3), 8},
      {"Data/Stored.bin", zwMakeText((size_t(3) << 19) + 1, 4), 0},
  };
  CZipWriter zw;
  zw.PlainHeaders();
  zw.SetDeflateLevel(9);
  for (const Case &c : aCases) {
    WriteFile(std::string("Source/") + c.strName, c.strBytes);
    zw.AddHostFile(c.strName, zmt_td.File(std::string("Source/") + c.strName), c.uwMethod);
  }
  // Behind a program's bytes, as the packer writes its archives.
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> pFile(std::fopen(zmt_td.File("Setup.bin").c_str(), "wb"),
                                                           &std::fclose);
    ASSERT_NE(pFile, nullptr);
    ASSERT_EQ(std::fwrite("program", 1, 7, pFile.get()), 7u);
    zw.Write(pFile.get());
  }
  // The same entries from memory make the same archive.
  CZipWriter zwMemory;
  zwMemory.PlainHeaders();
  zwMemory.SetDeflateLevel(9);
  for (const Case &c : aCases) zwMemory.AddFile(c.strName, c.strBytes, c.uwMethod);
  EXPECT_TRUE(zmt_td.Read("Setup.bin") == "program" + zwMemory.Build());

  ASSERT_EQ(Mount({"Setup.bin"}), "");
  for (const Case &c : aCases) EXPECT_TRUE(ReadEntry(c.strName) == c.strBytes) << c.strName;
}

TEST_F(ZipWriterTest, AHostFileThatCannotBeReadIsAnErrorThatNamesIt) {
  CZipWriter zw;
  zw.AddHostFile("Missing.bin", zmt_td.File("Missing.bin"));
  std::string strError;
  try {
    zw.Build();
  } catch (const std::runtime_error &ex) {
    strError = ex.what();
  }
  EXPECT_EQ(strError, "Cannot read '" + zmt_td.File("Missing.bin") + "'");
}
