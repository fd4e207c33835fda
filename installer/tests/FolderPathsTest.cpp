// The destination folder's reckoning apart from its page: the required space of the configuration, the
// megabyte figures, the check of a typed folder, and the folders the chooser opens at and gives back.

#include "core/platform/FaultHook.h"
#include "core/io/FileSystem.h"
#include "installer/pages/FolderPaths.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class FolderPathsTest : public CInstallerTest {
protected:
  ~FolderPathsTest() override { sysSetFaultRules(nullptr); }
  // The prefix, which is drive C:, as the user would type it.
  std::string Prefix() const { return it_fs.Folder().Path(); }
};

} // namespace

TEST_F(FolderPathsTest, RequiredSpaceTakesItsSuffixInAnyCase) {
  struct Case {
    const char *strValue;
    SQUAD sqExpected;
  };
  const Case aCases[] = {
      {"1500MB", SQUAD(1500) * 1048576},
      {"1500mb", SQUAD(1500) * 1048576},
      {"2048kB", SQUAD(2048) * 1024},
      {"2048KB", SQUAD(2048) * 1024},
      {"123", 123},
      {" 1500 MB ", SQUAD(1500) * 1048576},
      // Nothing, or nothing that scans, requires nothing.
      {"", 0},
      {"MB", 0},
      {"lots", 0},
      // "MB" is taken before "kB", and the number ends at its last digit: "1kMB" is one megabyte.
      {"1kMB", 1048576},
      // A figure whose bytes do not fit in 64 bits asks for the most there is, not for a wrapped one.
      {"9000000000000MB", INT64_MAX},
      {"9223372036854775807", INT64_MAX},
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(insParseRequiredSpace(c.strValue), c.sqExpected) << "'" << c.strValue << "'";
  }
}

TEST_F(FolderPathsTest, MegabytesHaveTwoDecimals) {
  struct Case {
    SQUAD sqBytes;
    const char *strExpected;
  };
  const Case aCases[] = {
      {SQUAD(1500) * 1048576, "1500.00"},
      {0, "0.00"},
      {1572864, "1.50"},    // 1.5 x 1048576
      {1048575, "1.00"},    // one byte short of a megabyte rounds up
      {10485, "0.01"},      // 0.0099993...
      {SQUAD(2048) * 1024, "2.00"},
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(std::string(insFormatMegabytes(c.sqBytes).ConstData()), c.strExpected) << c.sqBytes;
  }
}

TEST_F(FolderPathsTest, ATypedFolderIsAnAbsolutePathOfAFolderOnAKnownDrive) {
  struct Case {
    std::string strTyped;
    const char *strFolder; // null: refused
    const char *strError;
  };
  const char *strEmpty = "Please enter the folder to install to.";
  const char *strBar = "A folder name cannot contain the character \"|\".";
  const char *strRelative = "Please enter the full path of the folder, from its drive on.";
  const char *strNoDrive = "The folder lies on no drive of this computer.";
  const char *strRoot = "Please choose a folder on the drive, not the drive itself.";
  const char *strLeaves = "The folder lies outside its drive: \"..\" climbs above the drive's root.";
  const Case aCases[] = {
      // "." and ".." are taken out by the text; none may climb above its drive's root.
      {"C:\\Games\\..\\Game", "$C:/Game/", nullptr},
      {"C:/Games/./Sub/../Game/", "$C:/Games/Game/", nullptr},
      {"$C:/Games/../Game", "$C:/Game/", nullptr},
      {"/opt/../opt/Game", "$Z:/opt/Game/", nullptr},
      {Prefix() + "/Games/../Game", "$C:/Game/", nullptr},
      {"C:\\Games\\..\\..\\Escape\\", nullptr, strLeaves},
      {"C:/..", nullptr, strLeaves},
      {"$C:/Games/../../Escape/", nullptr, strLeaves},
      {"/opt/../../Escape", nullptr, strLeaves},
      {"C:/Games/..", nullptr, strRoot},
      {Prefix() + "/Games/Game", "$C:/Games/Game/", nullptr},
      {Prefix() + "/Games/Game/", "$C:/Games/Game/", nullptr},
      {"C:\\Games\\Game", "$C:/Games/Game/", nullptr},
      {"c:/Games//Game\\\\", "$c:/Games/Game/", nullptr},
      {"/opt/Game", "$Z:/opt/Game/", nullptr},
      {"  /opt/Game  ", "$Z:/opt/Game/", nullptr},
      // Below the installer's own root directory the folder is still absolute.
      {Prefix() + "/Game/Sub", "$C:/Game/Sub/", nullptr},
      {"/opt//Game", "$Z:/opt/Game/", nullptr},
      {"", nullptr, strEmpty},
      {"   ", nullptr, strEmpty},
      {"/opt/Ga|me", nullptr, strBar},
      {"|", nullptr, strBar},
      {"Games/Game", nullptr, strRelative},
      {"Game", nullptr, strRelative},
      {"C:Game", nullptr, strRelative},
      {"D:/Games", nullptr, strNoDrive},
      {"/", nullptr, strRoot},
      {"//", nullptr, strNoDrive},
      {"C:", nullptr, strRoot},
      {"C:\\", nullptr, strRoot},
      {Prefix(), nullptr, strRoot},
      {Prefix() + "/", nullptr, strRoot},
  };
  for (const Case &c : aCases) {
    CString strFolder = "untouched";
    CString strError;
    const BOOL bTaken = insCheckDestinationFolder(c.strTyped.c_str(), strFolder, strError);
    if (c.strFolder != nullptr) {
      EXPECT_TRUE(bTaken) << c.strTyped << ": " << strError.ConstData();
      EXPECT_EQ(std::string(strFolder.ConstData()), c.strFolder) << c.strTyped;
    } else {
      EXPECT_FALSE(bTaken) << c.strTyped;
      EXPECT_EQ(std::string(strFolder.ConstData()), "untouched") << c.strTyped;
      EXPECT_EQ(std::string(strError.ConstData()), c.strError) << c.strTyped;
    }
  }
}

// What the emulated system cannot hold, typed in the folder box or given by a tag file: a network path, a
// character that no folder name may hold, a name that ends in dots or spaces (dropped, as that system drops
// them) or is made of them only (refused: dropping it would install into the folder above).
TEST_F(FolderPathsTest, AFolderIsOneThatTheEmulatedSystemCanHold) {
  struct Case {
    std::string strValue;
    const char *strFolder; // null: refused
    const char *strError;  // the reason, after "Cannot install into <value>: " for a tag file's value
  };
  const char *strNoDrive = "The folder lies on no drive of this computer.";
  const char *strDots = "A folder name cannot consist of dots and spaces only.";
  const Case aCases[] = {
      {"\\\\server\\share\\Game\\", nullptr, strNoDrive},
      {"//server/share/Game", nullptr, strNoDrive},
      {"\\/server\\share", nullptr, strNoDrive},
      {"\\\\?\\C:\\Games\\Game", nullptr, strNoDrive},
      {"\\\\.\\pipe\\x", nullptr, strNoDrive},
      {"C:\\Games\\a<b", nullptr, "A folder name cannot contain the character \"<\"."},
      {"C:\\Games\\a>b\\", nullptr, "A folder name cannot contain the character \">\"."},
      {"C:\\Games\\a:b", nullptr, "A folder name cannot contain the character \":\"."},
      {"C::\\Games", nullptr, "A folder name cannot contain the character \":\"."},
      {"$C:/Games/a:b/", nullptr, "A folder name cannot contain the character \":\"."},
      {"/opt/a:b", nullptr, "A folder name cannot contain the character \":\"."},
      {"C:\\Games\\What?", nullptr, "A folder name cannot contain the character \"?\"."},
      {"C:\\Games\\*", nullptr, "A folder name cannot contain the character \"*\"."},
      {"C:\\Games\\\"Game\"", nullptr, "A folder name cannot contain the character \"\"\"."},
      {"C:\\Games\\Tab\there", nullptr, "A folder name cannot contain the character U+0009."},
      {"C:\\Games\\New\nLine\\", nullptr, "A folder name cannot contain the character U+000A."},
      {"C:\\Games\\\x1F\\", nullptr, "A folder name cannot contain the character U+001F."},
      {"C:\\Games\\X.\\", "$C:/Games/X/", nullptr},
      {"C:\\Games\\X \\", "$C:/Games/X/", nullptr},
      {"C:\\Games\\X. .", "$C:/Games/X/", nullptr},
      {"C:\\Games..\\Sub. \\Game", "$C:/Games/Sub/Game/", nullptr},
      {"C:\\Games\\X.\\..\\Y", "$C:/Games/Y/", nullptr},
      {"/opt/Game./", "$Z:/opt/Game/", nullptr},
      // Dots and spaces inside or at the start of a name stay.
      {"C:\\Games\\.hidden\\a. b\\", "$C:/Games/.hidden/a. b/", nullptr},
      {"C:\\Games\\...\\", nullptr, strDots},
      {"C:\\Games\\. .\\Game", nullptr, strDots},
      {"C:\\Games\\.. \\", nullptr, strDots},
      {"C:\\ \\Game", nullptr, strDots},
  };
  for (const Case &c : aCases) {
    CString strFolder = "untouched";
    CString strError;
    const BOOL bTaken = insCheckDestinationFolder(c.strValue.c_str(), strFolder, strError);
    CString strVariableError;
    const BOOL bVariableTaken = insCheckDestinationVariable(c.strValue.c_str(), strVariableError);
    const std::string strNormal = insNormaliseDestinationFolder(c.strValue.c_str()).ConstData();
    if (c.strFolder != nullptr) {
      EXPECT_TRUE(bTaken) << c.strValue << ": " << strError.ConstData();
      EXPECT_EQ(std::string(strFolder.ConstData()), c.strFolder) << c.strValue;
      EXPECT_TRUE(bVariableTaken) << c.strValue << ": " << strVariableError.ConstData();
      EXPECT_EQ(strNormal, c.strFolder) << c.strValue;
    } else {
      EXPECT_FALSE(bTaken) << c.strValue;
      EXPECT_EQ(std::string(strFolder.ConstData()), "untouched") << c.strValue;
      EXPECT_EQ(std::string(strError.ConstData()), c.strError) << c.strValue;
      EXPECT_FALSE(bVariableTaken) << c.strValue;
      EXPECT_EQ(std::string(strVariableError.ConstData()), "Cannot install into " + c.strValue + ": " + c.strError);
      EXPECT_EQ(strNormal, c.strValue) << "a refused value is left for the installing page to refuse";
    }
  }
}

TEST_F(FolderPathsTest, ADestinationFromATagFileBecomesAnEnginePathEndingInASlash) {
  const struct {
    std::string strValue;
    std::string strExpected;
  } aCases[] = {
      {"C:\\Games\\Telmora\\", "$C:/Games/Telmora/"},
      {"C:/Games/Telmora/", "$C:/Games/Telmora/"},
      {"C:/Games/Telmora", "$C:/Games/Telmora/"},
      {Prefix() + "/Games/Telmora", "$C:/Games/Telmora/"},
      {"/opt/Games/Telmora/", "$Z:/opt/Games/Telmora/"},
      {"$C:/Games/Telmora", "$C:/Games/Telmora/"},
      {"$C:/Games/Telmora/", "$C:/Games/Telmora/"},
      {"C:\\Games\\..\\Telmora\\", "$C:/Telmora/"},
      {"$C:/Games/./Telmora", "$C:/Games/Telmora/"},
      // A value that climbs out of its drive is no folder; the installing page refuses it as it is.
      {"$C:/Games/../../Escape/", "$C:/Games/../../Escape/"},
      // Left to the page or the pre-actions that expand it, and what cannot be a folder, as it is.
      {"<ProgramFiles>/<ProductName>", "<ProgramFiles>/<ProductName>"},
      {"Games/Telmora", "Games/Telmora"},
      {"", ""},
  };
  for (const auto &c : aCases) {
    EXPECT_EQ(std::string(insNormaliseDestinationFolder(c.strValue.c_str()).ConstData()), c.strExpected) << c.strValue;
  }
}

TEST_F(FolderPathsTest, TheChooserOpensAtTheParentAndTheLeafSurvivesTheChoice) {
  struct Case {
    const char *strFolder;
    const char *strStart;
    const char *strLeaf;
    const char *strChosen;
    const char *strResult;
  };
  const Case aCases[] = {
      {"$C:/Program Files/Game/", "$C:/Program Files/", "Game", "$D:/Games", "$D:/Games/Game/"},
      {"$C:/Program Files/Game/", "$C:/Program Files/", "Game", "$D:/Games/", "$D:/Games/Game/"},
      // A drive root chosen: one slash between the drive and the leaf.
      {"$C:/Program Files/Game/", "$C:/Program Files/", "Game", "$D:/", "$D:/Game/"},
      {"$C:/Game/", "$C:/", "Game", "$Z:/", "$Z:/Game/"},
      // Roots have no leaf and open at themselves; a choice then is the chosen folder alone.
      {"$C:/", "$C:/", "", "$Z:/opt/", "$Z:/opt/"},
      {"/", "/", "", "$D:/", "$D:/"},
  };
  for (const Case &c : aCases) {
    CString strStart = "x";
    CString strLeaf = "x";
    insSplitFolderLeaf(c.strFolder, strStart, strLeaf);
    EXPECT_EQ(std::string(strStart.ConstData()), c.strStart) << c.strFolder;
    EXPECT_EQ(std::string(strLeaf.ConstData()), c.strLeaf) << c.strFolder;
    EXPECT_EQ(std::string(insJoinChosenFolder(c.strChosen, strLeaf).ConstData()), c.strResult)
        << c.strFolder << " " << c.strChosen;
  }
}

TEST_F(FolderPathsTest, FreeSpaceOfANewFolderIsThatOfItsNearestExistingAncestor) {
  WritePrefix("Games/Existing.txt", "x");
  sysSetFaultRules((std::string("space:5000:") + Prefix() + "/Games*").c_str());
  // The folder and its parent "Deeper" do not exist; the volume of "Games" answers, as the rule caps it.
  EXPECT_EQ(filGetDiskFreeSpace("$C:/Games/Deeper/Game/"), 5000);
  // A folder on no drive has no free space.
  EXPECT_EQ(filGetDiskFreeSpace("$D:/Games/"), 0);
}
