// Objects saved as metadata files of their own and loaded back, by path and from an open stream.

#include "LoaderTestSupport.h"

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileWriter.h"
#include "core/resources/ObjectFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace {

class ObjectFilesTest : public CLoaderFixture {
protected:
  static CLtPart *PartOf(const CMetaPointer &mp) {
    EXPECT_EQ(mp.mp_pdtDataType, CLtPart::md_pdtClassType);
    return static_cast<CLtPart *>(static_cast<CObject *>(mp.mp_pObject));
  }
};

TEST_F(ObjectFilesTest, ASavedObjectLoadsBackByPathAndFromAStream) {
  CLtPart paSaved;
  paSaved.pa_iValue = 42;
  mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &paSaved));

  CLtPart *ppa = PartOf(mdLoadObject("Data/Part.meta"));
  ASSERT_NE(ppa, nullptr);
  EXPECT_EQ(ppa->pa_iValue, 42);
  memDeleteObject(ppa);

  CStream strm;
  strm.Open("Data/Part.meta", "r");
  ppa = PartOf(mdLoadObjectFromStream(strm));
  ASSERT_NE(ppa, nullptr);
  EXPECT_EQ(ppa->pa_iValue, 42);
  memDeleteObject(ppa);
}

TEST_F(ObjectFilesTest, AFileThatCannotBeReadThrows) {
  EXPECT_THROW(mdLoadObject("Data/Missing.meta"), CException);
  m_fs.Write("Data/Garbage.meta", "this is not a metadata file");
  EXPECT_THROW(mdLoadObject("Data/Garbage.meta"), CException);
}

// A full disk for the files of this process: while it lives no file grows past a few bytes, and a write
// beyond that fails (the signal the system sends for it is ignored meanwhile).
class CFullDisk {
public:
  CFullDisk() {
    getrlimit(RLIMIT_FSIZE, &fd_rlOld);
    fd_pfOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl = fd_rlOld;
    rl.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &rl);
  }
  ~CFullDisk() {
    setrlimit(RLIMIT_FSIZE, &fd_rlOld);
    std::signal(SIGXFSZ, fd_pfOldHandler);
  }
  CFullDisk(const CFullDisk &) = delete;
  CFullDisk &operator=(const CFullDisk &) = delete;

private:
  rlimit fd_rlOld{};
  void (*fd_pfOldHandler)(int) = SIG_DFL;
};

class SaveOnFullDiskTest : public ObjectFilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveOnFullDiskTest, AFailedSaveThrowsAndLeavesTheOldFileWhole) {
  const BOOL bOldText = md_bSaveAsText;
  md_bSaveAsText = GetParam();
  CLtPart paOld;
  paOld.pa_iValue = 1;
  mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &paOld));
  const std::string strOldBytes = m_fs.Read("Data/Part.meta");
  ASSERT_GT(strOldBytes.size(), 16u);

  CLtPart paNew;
  paNew.pa_iValue = 2;
  {
    CFullDisk fd;
    EXPECT_THROW(mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &paNew)), CException);
  }
  md_bSaveAsText = bOldText;

  EXPECT_EQ(m_fs.Read("Data/Part.meta"), strOldBytes);
  INDEX ctEntries = 0;
  for (const auto &de : std::filesystem::directory_iterator(m_fs.Host("Data"))) {
    EXPECT_EQ(de.path().filename(), "Part.meta");
    ctEntries++;
  }
  EXPECT_EQ(ctEntries, 1);
  CLtPart *ppa = PartOf(mdLoadObject("Data/Part.meta"));
  ASSERT_NE(ppa, nullptr);
  EXPECT_EQ(ppa->pa_iValue, 1);
  memDeleteObject(ppa);
}

INSTANTIATE_TEST_SUITE_P(BinaryAndText, SaveOnFullDiskTest, ::testing::Values(false, true));

TEST_F(ObjectFilesTest, ASaveReplacesTheOldFileAndLeavesNoTemporaryFile) {
  CLtPart pa;
  pa.pa_iValue = 1;
  mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &pa));
  pa.pa_iValue = 7;
  mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &pa));

  EXPECT_FALSE(std::filesystem::exists(m_fs.Host("Data/Part.meta.tmp")));
  CLtPart *ppa = PartOf(mdLoadObject("Data/Part.meta"));
  ASSERT_NE(ppa, nullptr);
  EXPECT_EQ(ppa->pa_iValue, 7);
  memDeleteObject(ppa);
}

} // namespace
