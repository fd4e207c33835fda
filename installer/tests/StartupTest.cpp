// The installer's start-up decisions that need no second process: the temporary folder of the restart, the
// folder a restarted copy is given, and the restart's refusal when every copy name is taken.

#include "core/base/Exception.h"
#include "installer/InstallerStartup.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class StartupTest : public CInstallerTest {};

} // namespace

TEST_F(StartupTest, TheTemporaryFolderIsNeverADriveRoot) {
  const std::string strOwn = it_fs.Folder().File("MyTemp");
  const std::string strOwnSlash = strOwn + "/";
  struct Case {
    const char *strWhat;
    const char *strTemp; // null: unset
    const char *strFolder;
  };
  const Case cases[] = {
      {"unset", nullptr, "$C:/Temp/"},
      {"empty", "", "$C:/Temp/"},
      {"a folder of the prefix", strOwn.c_str(), "$C:/MyTemp/"},
      {"with its slash", strOwnSlash.c_str(), "$C:/MyTemp/"},
  };
  for (const Case &c : cases) {
    CScopedVariable temp("TEMP", c.strTemp);
    EXPECT_STREQ(insGetTempFolder(), c.strFolder) << c.strWhat;
  }
}

TEST_F(StartupTest, TheRestartedCopyIsGivenTheFolderAboveBin) {
  struct Case {
    const char *strHome;
    const char *strFolder;
  };
  const Case cases[] = {
      {"$C:/Games/Kel/Bin/", "$C:/Games/Kel/"},
      {"$C:/Games/Kel/bIN/", "$C:/Games/Kel/"},
      {"$C:/Games/Kel/", "$C:/Games/Kel/"},
      {"$C:/Bin/", "$C:/"},
      // Only a whole folder named Bin.
      {"$C:/Games/Cabin/", "$C:/Games/Cabin/"},
      {"$C:/Games/Bin/Tools/", "$C:/Games/Bin/Tools/"},
  };
  for (const Case &c : cases) EXPECT_STREQ(insGetRestartFolder(c.strHome), c.strFolder) << c.strHome;
}

TEST_F(StartupTest, TheRestartFailsWhenEveryCopyNameIsTaken) {
  CScopedVariable temp("TEMP", nullptr);
  for (int i = 0; i <= 1001; i++) {
    char achName[64];
    std::snprintf(achName, sizeof(achName), "Temp/Tmp%04d.Setup.exe", i);
    WritePrefix(achName, "");
  }
  try {
    insRestartFromTemp("Setup", "$C:/Games/Kel/");
    ADD_FAILURE() << "no exception";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Cannot find free filename in temp directory.");
  }
  // Nothing was added beside the names that were taken.
  int ctFiles = 0;
  for ([[maybe_unused]] const auto &de : std::filesystem::directory_iterator(it_fs.Folder().File("Temp"))) ctFiles++;
  EXPECT_EQ(ctFiles, 1002);
}
