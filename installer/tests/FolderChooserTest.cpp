// The destination folder's chooser: the folders it lists and walks through, and (in the running GUI) a
// choice made and one left without a choice by clicks.

#include "core/io/FileSystem.h"
#include "installer/pages/FolderChooser.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FolderChooserTest : public CInstallerTest {};

std::vector<std::string> Strings(const CStaticStackArray<CString> &astr) {
  std::vector<std::string> astrOut;
  for (const CString &str : astr) astrOut.emplace_back(str.ConstData());
  return astrOut;
}

} // namespace

TEST_F(FolderChooserTest, SubfoldersAreListedByNameWithoutCaseAndFilesAreLeftOut) {
  WritePrefix("Games/beta/x.txt", "x");
  WritePrefix("Games/Alpha/x.txt", "x");
  WritePrefix("Games/Gamma/Deeper/x.txt", "x");
  WritePrefix("Games/readme.txt", "x");
  EXPECT_EQ(Strings(insListSubfolders("$C:/Games/")),
            (std::vector<std::string>{"$C:/Games/Alpha/", "$C:/Games/beta/", "$C:/Games/Gamma/"}));
  EXPECT_EQ(Strings(insListSubfolders("$C:/Games/Alpha/")), std::vector<std::string>{});
  // The top lists the drives: C: (the prefix) and Z: (the host's root).
  EXPECT_EQ(Strings(insListSubfolders("$/")), (std::vector<std::string>{"$C:/", "$Z:/"}));
}

TEST_F(FolderChooserTest, UpLeadsToTheDrivesAndAStartThatIsNotThereOpensAtItsAncestor) {
  WritePrefix("Games/Alpha/x.txt", "x");
  struct Case {
    const char *strFolder;
    const char *strParent;
    const char *strExisting;
  };
  const Case aCases[] = {
      {"$C:/Games/Alpha/", "$C:/Games/", "$C:/Games/Alpha/"},
      {"$C:/Games/", "$C:/", "$C:/Games/"},
      {"$C:/", "$/", "$C:/"},
      {"$/", "$/", "$/"},
      {"$C:/Games/New/Deeper/", "$C:/Games/New/", "$C:/Games/"},
      {"$C:/Games/Alpha", "$C:/Games/", "$C:/Games/Alpha/"},
      // A drive that is not there: nothing of it exists, the chooser opens at the drives.
      {"$D:/Games/", "$D:/", "$/"},
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(std::string(insParentFolder(c.strFolder).ConstData()), c.strParent) << c.strFolder;
    EXPECT_EQ(std::string(insExistingFolder(c.strFolder).ConstData()), c.strExisting) << c.strFolder;
  }
  // No folder at all opens at the drives.
  EXPECT_EQ(std::string(insExistingFolder("").ConstData()), "$/");
}
