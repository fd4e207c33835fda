// The messages that the user reads name paths as the emulated system spells them ("C:\Temp\..."), whatever
// spelling the message was built with: the engine's ("$C:/Temp/..."), the host's, or a drive that this
// computer does not have.

#include "installer/InstallActions.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class UserTextTest : public CInstallerTest {
protected:
  // The prefix, which is drive C:, as the host names it.
  std::string Prefix() const { return it_fs.Folder().Path(); }
};

} // namespace

TEST_F(UserTextTest, EveryPathInAMessageIsSpelledAsTheUserKnowsIt) {
  struct Case {
    std::string strText;
    std::string strUser;
  };
  const Case aCases[] = {
      // An engine path in brackets, as a file exception names it.
      {"No space left on device ($C:/Temp/Tmp0000.Uninstall.exe)",
       "No space left on device (C:\\Temp\\Tmp0000.Uninstall.exe)"},
      // Followed by the rest of its sentence, and a colon that ends it.
      {"The folder $C:/Program Files/Maker/Game/ is in use.", "The folder C:\\Program Files\\Maker\\Game\\ is in use."},
      {"Cannot delete $C:/Games/a b.txt: Permission denied", "Cannot delete C:\\Games\\a b.txt: Permission denied"},
      // Quoted, with a bracket of its own inside.
      {"Deleting \"$C:/Program Files (x86)/Game/x.txt\".\n", "Deleting \"C:\\Program Files (x86)\\Game\\x.txt\".\n"},
      {"($C:/Program Files (x86)/Game)", "(C:\\Program Files (x86)\\Game)"},
      // Two paths on a line; one on each of two lines.
      {"Cannot copy $C:/A/x.txt to $C:/B/y.txt.", "Cannot copy C:\\A\\x.txt to C:\\B\\y.txt."},
      {"$C:/A/\n$C:/B/\n", "C:\\A\\\nC:\\B\\\n"},
      // The host's root through Z:, and a host path: inside the prefix they lie on C:.
      {"Cannot read $Z:" + Prefix() + "/Temp/x.dat: gone", "Cannot read C:\\Temp\\x.dat: gone"},
      {"Cannot delete the temporary copy '" + Prefix() + "/Temp/Tmp0001.Setup.exe': busy",
       "Cannot delete the temporary copy 'C:\\Temp\\Tmp0001.Setup.exe': busy"},
      {"The folder " + Prefix() + "/Games is full.", "The folder C:\\Games is full."},
      // A drive alone, as the system drive's variable holds it; a sum of money is no drive.
      {"setting SystemDrive = $C:\n", "setting SystemDrive = C:\n"},
      {"Drive \"$D:\" is empty.", "Drive \"D:\" is empty."},
      // A drive that this computer does not have keeps its letter.
      {"Cannot install into $Q:/Games/Telmora/.", "Cannot install into Q:\\Games\\Telmora\\."},
      // What is no path stays as it was: the user's spelling, an address, a relative path, a slash in words.
      {"The folder C:\\Program Files\\Game\\ is in use.", "The folder C:\\Program Files\\Game\\ is in use."},
      {"Opening https://telmora.example/news/ now", "Opening https://telmora.example/news/ now"},
      {"Reading Content/Locales/Installer.tbl and/or the rest", "Reading Content/Locales/Installer.tbl and/or the rest"},
      {"Costs $5: 1/2 of it", "Costs $5: 1/2 of it"},
      {"", ""},
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(std::string(insUserText(c.strText.c_str()).ConstData()), c.strUser) << c.strText;
  }
}

TEST_F(UserTextTest, APathOnADriveThatThisComputerDoesNotHaveKeepsItsLetter) {
  EXPECT_EQ(std::string(insUserPath("$Q:/Games/Telmora/").ConstData()), "Q:\\Games\\Telmora\\");
  EXPECT_EQ(std::string(insUserPath("$C:/Games/Telmora/").ConstData()), "C:\\Games\\Telmora\\");
}
