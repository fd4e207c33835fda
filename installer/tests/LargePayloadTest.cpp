// A payload file over 4 GiB goes through the install actions whole: the payload archive holds it stored, with
// ZIP64 sizes and offsets, after a small file whose offset is below 4 GiB and before one whose offset is past
// it. The archive is written sparse where the file system allows (the big file is a run of zeros and a
// tail), so only the installed copy takes its size on the disk; without room for it the test is skipped.

#include "installer/tests/InstallActionsFixture.h"

#include "core/io/tests/SparseFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class LargePayloadTest : public CInstallActionsTest {};

} // namespace

TEST_F(LargePayloadTest, AFileOverFourGiBInstallsWhole) {
  // Just past the 32-bit sizes, so that a size or an offset cut to 32 bits lands on the wrong bytes.
  const uint64_t ctZeros = SPARSE_FOUR_GIB + (uint64_t(1) << 20);
  const std::string strTail = "the last bytes of the large pack\n";
  const uint64_t ctHuge = ctZeros + strTail.size();
  const std::string strFolder = it_fs.Folder().Path();
  const bool bSparse = tstSparseFilesWork(strFolder);
  const uint64_t ctNeeded = ctHuge * (bSparse ? 1 : 2) + (uint64_t(512) << 20);
  std::error_code ec;
  const std::filesystem::space_info si = std::filesystem::space(strFolder, ec);
  if (ec || si.available < ctNeeded) {
    GTEST_SKIP() << "A payload file over 4 GiB needs " << (ctNeeded >> 20) << " MiB free beside " << strFolder
                 << "; there are " << (ec ? 0 : si.available >> 20) << " MiB.";
  }

  CZipWriter zwConfig;
  zwConfig.AddFile("MediaList.lst", "Data/First.txt\nData/Huge.pak\nData/Last.txt\n");
  CZipWriter zwPayload;
  zwPayload.AddFile("Data/First.txt", "first\n");
  CZipWriterEntry &zweHuge = zwPayload.AddFile("Data/Huge.pak", strTail, 0);
  zweHuge.zwe_ctLeadingZeros = ctZeros;
  zwPayload.AddFile("Data/Last.txt", "the file after the large one\n");
  {
    const std::string strSetup = it_fs.Folder().File("Game/Bin/Setup");
    std::filesystem::create_directories(std::filesystem::path(strSetup).parent_path());
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> pFile(std::fopen(strSetup.c_str(), "wb"), &std::fclose);
    ASSERT_NE(pFile, nullptr);
    const std::string strHead = "program image" + zwConfig.Build();
    ASSERT_EQ(std::fwrite(strHead.data(), 1, strHead.size(), pFile.get()), strHead.size());
    zwPayload.Write(pFile.get(), bSparse);
  }
  it_fs.Start("Game/Bin/Setup", "nozips attachedzip norootdir");
  it_inst.SetVariable("SFXInstaller", "1");
  it_inst.SetVariable("DestinationFolder", "$C:/Program Files/Game/");
  it_inst.SetVariable("DontCreateUninstaller", "1");

  ASSERT_EQ(Install(), IRR_INSTALLED) << (iat_host.trh_astrErrors.empty() ? "" : iat_host.trh_astrErrors[0]);
  // The large copy weighs its size in whole MiB: 4097, beside the log's 0.01 and the small files' 1 each.
  EXPECT_FLOAT_EQ(Record().id_fTotalActionsLength, 4097.0f + 2.0f + 0.01f);
  EXPECT_EQ(Read("Program Files/Game/Data/First.txt"), "first\n");
  EXPECT_EQ(Read("Program Files/Game/Data/Last.txt"), "the file after the large one\n");

  const std::string strHuge = it_fs.Folder().File("Program Files/Game/Data/Huge.pak");
  ASSERT_EQ(std::filesystem::file_size(strHuge), ctHuge);
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> pHuge(std::fopen(strHuge.c_str(), "rb"), &std::fclose);
  ASSERT_NE(pHuge, nullptr);
  const std::vector<char> achZeros(size_t(1) << 20, '\0');
  std::vector<char> ach(achZeros.size());
  uint64_t ctChecked = 0;
  while (ctChecked < ctZeros) {
    const size_t ct = size_t(std::min<uint64_t>(ach.size(), ctZeros - ctChecked));
    ASSERT_EQ(std::fread(ach.data(), 1, ct, pHuge.get()), ct) << "at " << ctChecked;
    ASSERT_EQ(std::memcmp(ach.data(), achZeros.data(), ct), 0) << "a non-zero byte in the block at " << ctChecked;
    ctChecked += ct;
  }
  std::string strRead(strTail.size() + 1, '\0');
  strRead.resize(std::fread(strRead.data(), 1, strRead.size(), pHuge.get()));
  EXPECT_EQ(strRead, strTail);
}
