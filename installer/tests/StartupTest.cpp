// The installer's start-up decisions that need no second process: the temporary folder of the restart, the
// folder a restarted copy is given, the restart's refusal when every copy name is taken, and which copies
// in the temporary folder a restart removes as left by killed runs.

#include "core/base/Exception.h"
#include "installer/InstallerStartup.h"
#include "core/platform/HostFiles.h"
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
  // Taken by what the removal of stale copies leaves alone: a file that a killed run left would go.
  for (int i = 0; i <= 1001; i++) {
    char achName[64];
    std::snprintf(achName, sizeof(achName), "Temp/Tmp%04d.Setup.exe/", i);
    WritePrefix(std::string(achName) + "x", "");
  }
  try {
    CTempCopy tc;
    insRestartFromTemp("Setup", "$C:/Games/Kel/", tc);
    ADD_FAILURE() << "no exception";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Cannot find free filename in temp directory.");
  }
  // Nothing was added beside the names that were taken.
  int ctFiles = 0;
  for ([[maybe_unused]] const auto &de : std::filesystem::directory_iterator(it_fs.Folder().File("Temp"))) ctFiles++;
  EXPECT_EQ(ctFiles, 1002);
}

// A copy of the program in the temporary folder that no live run holds was left by a killed run, and goes;
// one that a live run holds (it is being written, or waits for its run to end) stays, and so does everything
// that is no copy of this program: another program's copies, other names, folders, links.
TEST_F(StartupTest, ACopyThatNoLiveRunHoldsIsRemovedAndNothingElse) {
  namespace fs = std::filesystem;
  const std::string strTemp = it_fs.Folder().File("Temp");
  struct Case {
    const char *strName;
    bool bGoes;
  };
  const Case cases[] = {
      {"Tmp0000.Setup.exe", true},
      {"tmp1001.SETUP.EXE", true},
      {"Tmp0001.Setup.exe", false}, // held by a live run below
      {"Tmp0002.Uninstall.exe", false},
      {"Tmp12.Setup.exe", false},
      {"Tmp00x1.Setup.exe", false},
      {"Tmp0003.Setup.exe.part", false},
      {"Tmp0004.MySetup.exe", false},
      {"Setup.exe", false},
  };
  const std::string strHeld = "Tmp0001.Setup.exe";
  for (const Case &c : cases) {
    if (c.strName != strHeld) WritePrefix(std::string("Temp/") + c.strName, "a copy");
  }
  WritePrefix("Temp/Tmp0005.Setup.exe/inside.txt", "a folder");
  const std::string strProgram = it_fs.Folder().Write("Elsewhere.exe", "not in the temporary folder");
  fs::create_symlink(strProgram, strTemp + "/Tmp0006.Setup.exe");

  // Made as a live run makes its copy; a name that is taken is said to be.
  BOOL bTaken = TRUE;
  const CString strHeldFile = (strTemp + "/" + strHeld).c_str();
  const SLONG slHeld = sysCopyFileLocked(strProgram.c_str(), strHeldFile, bTaken);
  ASSERT_GE(slHeld, 0);
  EXPECT_FALSE(bTaken);
  EXPECT_EQ(sysCopyFileLocked(strProgram.c_str(), (strTemp + "/Tmp0000.Setup.exe").c_str(), bTaken), -1);
  EXPECT_TRUE(bTaken);
  insRemoveStaleCopies("$C:/Temp/", "Setup");
  sysUnlockFile(slHeld, strHeldFile, FALSE);

  for (const Case &c : cases) EXPECT_EQ(!fs::exists(strTemp + "/" + c.strName), c.bGoes) << c.strName;
  EXPECT_TRUE(fs::is_directory(strTemp + "/Tmp0005.Setup.exe"));
  EXPECT_TRUE(fs::is_symlink(strTemp + "/Tmp0006.Setup.exe"));
  EXPECT_TRUE(fs::exists(it_fs.Folder().File("Elsewhere.exe")));
  // Once its run has let go of it, the held copy goes too.
  insRemoveStaleCopies("$C:/Temp/", "Setup");
  EXPECT_FALSE(fs::exists(strTemp + "/Tmp0001.Setup.exe"));
}
