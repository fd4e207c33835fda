// The packed sample: Setup.exe is the installer program with the configuration archive and then the payload
// archive appended; mounted as the installer mounts itself, its files are the configuration folder's and the
// payload folder's, byte for byte. The program cut before the payload archive (what the installation copies
// as Bin/Uninstall.exe) carries the configuration alone.

#include "core/io/ZipArchive.h"
#include "core/testing/HostFiles.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::set<std::string> RelativeFiles(const fs::path &pathFolder) {
  std::set<std::string> setFiles;
  for (const fs::directory_entry &de : fs::recursive_directory_iterator(pathFolder)) {
    if (de.is_regular_file()) setFiles.insert(fs::relative(de.path(), pathFolder).generic_string());
  }
  return setFiles;
}

// Every file of the mounted root, by engine name (the listing's folders, which end in "/", left out).
std::set<std::string> MountedFiles() {
  CStaticStackArray<CString> astrFiles;
  filFindFilesRecursive("", "*", astrFiles);
  std::set<std::string> setFiles;
  for (const CString &str : astrFiles) {
    if (!str.IsEmpty() && str.ConstData()[str.Length() - 1] != '/') setFiles.insert(str.ConstData());
  }
  return setFiles;
}

std::string ReadByName(const std::string &strName) {
  CStream strm;
  strm.Open(strName.c_str(), "r");
  std::string str(size_t(strm.GetSize()), '\0');
  if (!str.empty()) strm.Read(str.data(), SLONG(str.size()));
  return str;
}

class SampleSetupTest : public CInstallerTest {};

} // namespace

TEST_F(SampleSetupTest, SetupCarriesTheConfigurationAndThenThePayload) {
  fs::copy_file(TELMORA_SAMPLE_SETUP, it_fs.Folder().File("Game/Setup.exe"));
  it_fs.Start("Game/Setup.exe", "nozips attachedzip norootdir");

  const std::set<std::string> setConfig = RelativeFiles(TELMORA_SAMPLE_CONFIG);
  const std::set<std::string> setPayload = RelativeFiles(TELMORA_SAMPLE_PAYLOAD);
  std::set<std::string> setExpected = setConfig;
  setExpected.insert(setPayload.begin(), setPayload.end());
  ASSERT_EQ(setExpected.size(), setConfig.size() + setPayload.size()) << "a name in both folders";
  EXPECT_EQ(MountedFiles(), setExpected);
  for (const std::string &strName : setConfig) {
    EXPECT_TRUE(ReadByName(strName) == tstReadHostFile(fs::path(TELMORA_SAMPLE_CONFIG) / strName)) << strName;
  }
  for (const std::string &strName : setPayload) {
    EXPECT_TRUE(ReadByName(strName) == tstReadHostFile(fs::path(TELMORA_SAMPLE_PAYLOAD) / strName)) << strName;
  }

  // The payload archive is the last one; the configuration's lies before it, right after the program.
  const SQUAD sqPayload = zipGetGroupFileStart(1);
  const SQUAD sqConfig = zipGetGroupFileStart(2);
  EXPECT_GT(sqConfig, 0);
  EXPECT_GT(sqPayload, sqConfig);
  const std::string strSetup = tstReadHostFile(TELMORA_SAMPLE_SETUP);
  ASSERT_GT(SQUAD(strSetup.size()), sqPayload);

  // The uninstaller: the same program cut before the payload, mounting the configuration alone.
  it_fs.Folder().Write("Game/Bin/Uninstall.exe", strSetup.substr(0, size_t(sqPayload)));
  it_fs.Start("Game/Bin/Uninstall.exe", "nozips attachedzip norootdir");
  EXPECT_EQ(MountedFiles(), setConfig);
  EXPECT_EQ(zipGetGroupFileStart(1), sqConfig);
  EXPECT_EQ(zipGetGroupFileStart(2), -1);
  EXPECT_EQ(ReadByName("MediaList.lst"), tstReadHostFile(fs::path(TELMORA_SAMPLE_CONFIG) / "MediaList.lst"));
}
