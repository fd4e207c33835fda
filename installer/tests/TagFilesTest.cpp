// The installer's ini tag files: the line forms, the errors with their file and line, the order in which the
// files of the root (on disk or in the program's appended archive) and the custom file are read, and the
// reload of translatable keys after the locale changed.

#include "core/io/LocaleTables.h"
#include "core/io/tests/StreamBytes.h"
#include "core/io/zipwriter/ZipWriter.h"
#include "core/testing/LogWatch.h"
#include "core/testing/ThrownMessage.h"
#include "installer/InstallerStartup.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Variables = std::vector<std::pair<const char *, std::string>>;

class TagFilesTest : public CInstallerTest {
protected:
  void ExpectVariables(const Variables &aExpected) const {
    for (const auto &[strName, strValue] : aExpected) {
      EXPECT_TRUE(it_inst.IsVariablePresent(strName)) << strName;
      EXPECT_EQ(Get(strName), strValue) << strName;
    }
  }
};

} // namespace

TEST_F(TagFilesTest, LinesBecomeVariables) {
  // Signature, CR LF, CR alone and LF CR line ends; comments, blanks, keys before and inside sections.
  WriteRoot("Setup.ini", "\xEF\xBB\xBF"
                         "# a comment before the header\r\n"
                         "   # indented with spaces: still a comment\r\n"
                         "\r\n"
                         "[[DefaultInstaller]]\r"
                         "InstallMode.FirstDialog = DlgWelcome \n\r"
                         "ProductName=Game # not a comment\n"
                         "[DlgWelcome]\n"
                         "Class=CInsDlgRadioChoice\n"
                         "Text=one\\ntwo\\Nthree\n"
                         "Formula =  a=b=c  \n"
                         "Empty=\n"
                         "apps=Game.exe|Editor.exe|\n"
                         "[dlg.folder_2]\n"
                         "back=DlgWelcome\n");
  it_inst.LoadIniFiles(FALSE);
  ExpectVariables({
      {"InstallMode.FirstDialog", "DlgWelcome"},
      {"ProductName", "Game # not a comment"},
      {"DlgWelcome.Class", "CInsDlgRadioChoice"},
      {"DlgWelcome.Text", "one\ntwo\nthree"},
      {"DlgWelcome.Formula", "a=b=c"},
      {"DlgWelcome.Empty", ""},
      {"DLGWELCOME.APPS", "Game.exe|Editor.exe|"},
      {"Dlg.Folder_2.Back", "DlgWelcome"},
  });
  EXPECT_FALSE(it_inst.IsVariablePresent("Class"));
}

// A value read as a path keeps its backslashes: "C:\Games\New\" names a folder "New", with no line break in
// it. Texts still take backslash-n as their line break.
TEST_F(TagFilesTest, PathsKeepTheirBackslashNWhileTextsBreakTheLine) {
  WriteRoot("Setup.ini", "[[Custom]]\n"
                         "DestinationFolder=C:\\Games\\New\\\n"
                         "SourceFolder=D:\\NN\\\n"
                         "SmallLogo=Content\\Nice\\Logo.tga,100x60\n"
                         "Message=First\\nSecond\\NThird\n"
                         "[Shortcut00]\n"
                         "LinkFile=<StartPrograms>\\New Game\\Play.lnk\n"
                         "TargetFile=C:\\Games\\New\\Bin\\Game.exe\n"
                         "IconFile=C:\\Games\\New\\Bin\\Game.exe\n"
                         "CmdOptions=+config C:\\Games\\New\\my.cfg\n"
                         "Description$=Play\\nnow\n"
                         "[RegKey00]\n"
                         "Name=HKEY_LOCAL_MACHINE\\SOFTWARE\\Nova\\Game\\Path\n"
                         "PathValue=C:\\Games\\New\\\n"
                         "Value=one\\ntwo\n"
                         "[RegRead00]\n"
                         "Name=HKEY_CURRENT_USER\\Software\\Nova\\Folder\n"
                         "[ExitAction00]\n"
                         "Run=C:\\Games\\New\\Setup.exe\n"
                         "ShellExec=C:\\Games\\New\\ReadMe.txt\n"
                         "ShellExecLoc=C:\\Games\\New\\ReadMe_ENU.txt\n"
                         "[DlgLicense]\n"
                         "LicenseFile=Texts\\New\\License.txt\n"
                         "Name=First\\nSecond\n"
                         "[DlgSplash]\n"
                         "BackgroundImage=Content\\New\\Back.tga\n"
                         "Buttons.Font=Fonts\\Normal.fnt\n");
  it_inst.LoadIniFiles(FALSE);
  ExpectVariables({
      {"DestinationFolder", "C:\\Games\\New\\"},
      {"SourceFolder", "D:\\NN\\"},
      {"SmallLogo", "Content\\Nice\\Logo.tga,100x60"},
      {"Message", "First\nSecond\nThird"},
      {"Shortcut00.LinkFile", "<StartPrograms>\\New Game\\Play.lnk"},
      {"Shortcut00.TargetFile", "C:\\Games\\New\\Bin\\Game.exe"},
      {"Shortcut00.IconFile", "C:\\Games\\New\\Bin\\Game.exe"},
      {"Shortcut00.CmdOptions", "+config C:\\Games\\New\\my.cfg"},
      {"Shortcut00.Description", "Play\nnow"},
      {"RegKey00.Name", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nova\\Game\\Path"},
      {"RegKey00.PathValue", "C:\\Games\\New\\"},
      {"RegKey00.Value", "one\ntwo"},
      {"RegRead00.Name", "HKEY_CURRENT_USER\\Software\\Nova\\Folder"},
      {"ExitAction00.Run", "C:\\Games\\New\\Setup.exe"},
      {"ExitAction00.ShellExec", "C:\\Games\\New\\ReadMe.txt"},
      {"ExitAction00.ShellExecLoc", "C:\\Games\\New\\ReadMe_ENU.txt"},
      {"DlgLicense.LicenseFile", "Texts\\New\\License.txt"},
      // Only the registry sections' "Name" is a path.
      {"DlgLicense.Name", "First\nSecond"},
      {"DlgSplash.BackgroundImage", "Content\\New\\Back.tga"},
      {"DlgSplash.Buttons.Font", "Fonts\\Normal.fnt"},
  });
}

TEST_F(TagFilesTest, ErrorsNameTheFileAndTheLine) {
  struct Case {
    const char *strText;
    const char *strMessage;
    const char *strStoredBefore; // a variable that the lines before the error set, or null
  };
  const Case cases[] = {
      {"# comments\n\n# only\n", "", nullptr},
      {"\nKey=1\n", "Bad.ini(2): missing installer tag file identifier.", nullptr},
      {"[Section]\n", "Bad.ini(1): missing installer tag file identifier.", nullptr},
      {"[[A]]\nKey=1\n[[A]]\n", "Bad.ini(3): duplicate tag file header.", "Key"},
      {"[[]]\n", "Bad.ini(1): invalid tag file header identifier ''.", nullptr},
      {"[[My Installer]]\n", "Bad.ini(1): invalid tag file header identifier 'My Installer'.", nullptr},
      {"[[A]]\n[Dlg Welcome]\n", "Bad.ini(2): invalid tag file section identifier 'Dlg Welcome'.", nullptr},
      {"[[A]]\n\n[]\n", "Bad.ini(3): invalid tag file section identifier ''.", nullptr},
      {"[[A]]\n[[x]\n", "Bad.ini(2): invalid tag file section identifier '[x'.", nullptr},
      {"[[A]]\nKey=1\nNoEquals\n", "Bad.ini(3): invalid tag name ''.", "Key"},
      {"[[A]]\n=value\n", "Bad.ini(2): invalid tag name ''.", nullptr},
      {"[[A]]\nTitle $ =x\n", "Bad.ini(2): invalid tag name 'Title $'.", nullptr},
      {"[[A]]\nKey-1=x\n", "Bad.ini(2): invalid tag name 'Key-1'.", nullptr},
      {"\xEF\xBB\xBF[[A]]\r\n\r\nKey=1\r\nK\xC3\xA9y=2\r\n", "Bad.ini(4): invalid tag name 'K\xC3\xA9y'.", "Key"},
  };
  for (const Case &c : cases) {
    CInstallerInstance inst;
    WriteRoot("Bad.ini", c.strText);
    EXPECT_EQ(tstMessageOf([&] { inst.LoadTagFile("Bad.ini", FALSE); }), c.strMessage) << c.strText;
    if (c.strStoredBefore != nullptr) {
      EXPECT_EQ(std::string(inst.GetVariable(c.strStoredBefore)), "1") << c.strText;
    }
  }
}

// Tabs are not trimmed, in any encoding: a tab before a key spoils its name, a tab after "[[A]]" spoils the
// header, and a value keeps the tabs inside it and after it, so that a folder with a tab in its name reaches
// the check that refuses it rather than becoming a folder with a space.
TEST_F(TagFilesTest, TabsStayInTheLinesOfEveryEncoding) {
  struct Case {
    const char *strText;
    const char *strMessage;
    const char *strValue; // the value of "Key" when the file reads without error
  };
  const Case cases[] = {
      {"[[A]]\n\tKey=1\n", "Bad.ini(2): invalid tag name '\tKey'.", nullptr},
      {"[[A]]\t\n", "Bad.ini(1): missing installer tag file identifier.", nullptr},
      {"[[A]]\nKey=1\t\n", "", "1\t"},
      {"[[A]]\nKey=C:\\Games\\a\tb\\\n", "", "C:\\Games\\a\tb\\"},
  };
  // 8-bit text, UTF-8 with its mark, and UTF-16 with its mark.
  const std::function<std::string(const char *)> afnEncodings[] = {
      [](const char *str) { return std::string(str); },
      [](const char *str) { return "\xEF\xBB\xBF" + std::string(str); },
      [](const char *str) {
        std::string strUTF16 = "\xFF\xFE";
        for (const char *pch = str; *pch != 0; pch++) strUTF16 += std::string{*pch, '\0'};
        return strUTF16;
      },
  };
  for (const auto &fnEncode : afnEncodings) {
    for (const Case &c : cases) {
      WriteRoot("Bad.ini", fnEncode(c.strText));
      CInstallerInstance inst;
      EXPECT_EQ(tstMessageOf([&] { inst.LoadTagFile("Bad.ini", FALSE); }), c.strMessage) << fnEncode(c.strText);
      if (c.strValue != nullptr) {
        EXPECT_EQ(std::string(inst.GetVariable("Key")), c.strValue) << fnEncode(c.strText);
      }
    }
  }
}

TEST_F(TagFilesTest, AMissingFileThrowsTheStreamError) {
  EXPECT_NE(tstMessageOf([&] { it_inst.LoadTagFile("Missing.ini", FALSE); }).find("Missing.ini"), std::string::npos);
}

// Files of the root in name order without regard to case, then the custom file; the last line read wins, so
// a later file changes single keys of a section that an earlier file defines.
TEST_F(TagFilesTest, RootFilesLoadInNameOrderThenTheCustomFile) {
  WriteRoot("00_FullInstaller.ini", "[[Full]]\n[DlgFolder]\nBack=DlgLicense\nNext=DlgInstall\nWho=base\n");
  WriteRoot("b.ini", "[[Patch]]\nWho=b\n");
  WriteRoot("A.ini", "[[Product]]\nDlgFolder.Back=DlgWelcome\nWho=A\n");
  WriteRoot("C.INI", "[[Upper]]\nLast=C\n");
  WriteRoot("Notes.txt", "not an ini file");
  WritePrefix("Custom/Unattended.ini", "[[Custom]]\nLast=custom\n");
  it_inst.SetVariable("CustomIniFile", "$C:/Custom/Unattended.ini");

  it_inst.LoadIniFiles(FALSE);
  ExpectVariables({
      {"DlgFolder.Back", "DlgWelcome"},
      {"DlgFolder.Next", "DlgInstall"},
      {"DlgFolder.Who", "base"},
      {"Who", "b"},
      {"Last", "custom"},
  });
}

// An error in one file stops the reading: no later file is read, not even the custom one.
TEST_F(TagFilesTest, AnErrorStopsTheLaterFiles) {
  WriteRoot("1.ini", "[[One]]\nFirst=1\n");
  WriteRoot("2.ini", "[[Two]]\nSecond=2\n[[Two]]\n");
  WriteRoot("3.ini", "[[Three]]\nThird=3\n");
  WritePrefix("Custom.ini", "[[Custom]]\nCustom=1\n");
  it_inst.SetVariable("CustomIniFile", "$C:/Custom.ini");

  EXPECT_EQ(tstMessageOf([&] { it_inst.LoadIniFiles(FALSE); }), "2.ini(3): duplicate tag file header.");
  EXPECT_EQ(Get("First"), "1");
  EXPECT_EQ(Get("Second"), "2");
  EXPECT_FALSE(it_inst.IsVariablePresent("Third"));
  EXPECT_FALSE(it_inst.IsVariablePresent("Custom"));
}

TEST_F(TagFilesTest, WithoutIniFilesInTheRootTheCustomFileIsIgnored) {
  WritePrefix("Custom.ini", "[[Custom]]\nCustom=1\n");
  it_inst.SetVariable("CustomIniFile", "$C:/Custom.ini");
  it_inst.LoadIniFiles(FALSE);
  EXPECT_FALSE(it_inst.IsVariablePresent("Custom"));
}

// The installer's own set-up: the configuration archive appended to the program is the only root, and the
// custom file lies on a drive.
TEST_F(TagFilesTest, IniFilesComeFromTheAppendedArchive) {
  CZipWriter zw;
  zw.AddFile("10_Product.ini", "[[Product]]\r\n[DlgWelcome]\r\nTitle=Product\r\n");
  zw.AddFile("00_FullInstaller.ini", "[[Full]]\r\n[DlgWelcome]\r\nTitle=Base\r\nClass=CInsDlgSplash\r\n", 0);
  zw.AddFile("Broken/Deep.ini", "not read: only the root's files are");
  zw.AddFile("Images/Logo.tga", "pixels");
  it_fs.Folder().Write("Game/Bin/Setup", "program image" + zw.Build());
  it_fs.Start("Game/Bin/Setup", "nozips attachedzip norootdir");
  WriteRoot("20_OnDisk.ini", "[[Disk]]\nDisk=1\n"); // the disk root is not a root now
  WritePrefix("Custom.ini", "[[Custom]]\n[DlgWelcome]\nClass=CInsDlgInstalling\n");
  it_inst.SetVariable("CustomIniFile", "$C:/Custom.ini");

  it_inst.LoadIniFiles(FALSE);
  ExpectVariables({{"DlgWelcome.Title", "Product"}, {"DlgWelcome.Class", "CInsDlgInstalling"}});
  EXPECT_FALSE(it_inst.IsVariablePresent("Disk"));
}

// The run that a tag file stops says so in one error line: the message is the line's text, not a line of its
// own with an empty one after it. Without a user there (the first page finishes) no box is shown.
TEST_F(TagFilesTest, AnErrorThatStopsTheRunIsOneLineOfTheLog) {
  WriteRoot("00_Base.ini", "[[Base]]\n[InstallMode]\nFirstDialog=DlgI\n[DlgI]\nNextAsFinish=FINISH\n");
  WriteRoot("50_Product.ini", "[[Product]]\n\nbad line\n");
  CLogWatch lw;
  it_inst.Run();
  std::vector<std::string> astrErrors;
  for (const auto &[ulLevel, strLine] : lw.Find("")) {
    if (ulLevel == CMT_ERROR) astrErrors.push_back(strLine);
  }
  EXPECT_EQ(astrErrors, std::vector<std::string>{"The installer cannot go on: 50_Product.ini(3): invalid tag name ''.\n"});
  EXPECT_EQ(insGetExitStatus(), 1);
  insSetExitStatus(0);
}

TEST_F(TagFilesTest, AnErrorInsideTheArchiveNamesTheEntry) {
  CZipWriter zw;
  zw.AddFile("00_FullInstaller.ini", "[[Full]]\n# fine so far\nKey=1\n[Bad Section]\n");
  it_fs.Folder().Write("Game/Bin/Setup", "program image" + zw.Build());
  it_fs.Start("Game/Bin/Setup", "nozips attachedzip norootdir");
  EXPECT_EQ(tstMessageOf([&] { it_inst.LoadIniFiles(FALSE); }),
            "00_FullInstaller.ini(4): invalid tag file section identifier 'Bad Section'.");
}

TEST_F(TagFilesTest, TheCustomFileIsAnIniArgument) {
  struct Case {
    const char *strArgument;
    const char *strExpected;
  };
  const Case cases[] = {
      {"C:\\Setup\\Unattended.ini", "$C:/Setup/Unattended.ini"},
      {"C:/Setup/UNATTENDED.INI", "$C:/Setup/UNATTENDED.INI"},
      {"C:\\Setup\\Unattended.ini.txt", ""},
      {"C:\\Setup\\ini", ""},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(std::string(insGetCustomIniFileName(c.strArgument)), c.strExpected) << c.strArgument;
}

// Translatable keys ("$=") look the header, the variable and the written value up in the locale's tables.
class TranslatableTagFilesTest : public TagFilesTest {
protected:
  void SetUp() override {
    str_strLocaleDir = "Locales/";
    str_strCurrentLocale.Clear();
    str_strTransPrefix.Clear();
    WriteRoot("Locales/Deu/Installer.tbl", "2\n"
                                           "DefaultInstaller.DlgWelcome.Title=Willkommen\\nim Spiel\n"
                                           "DefaultInstaller.ProductName=Das Spiel\n");
  }
  void TearDown() override {
    strUnloadTransTable("Locales/Deu/Installer.tbl");
    str_strLocaleDir.Clear();
    str_strCurrentLocale.Clear();
  }
};

TEST_F(TranslatableTagFilesTest, TranslatedKeysAreReloadedAfterALocaleChange) {
  WriteRoot("Setup.ini", "[[DefaultInstaller]]\n"
                         "ProductName$=The Game\n"
                         "[DlgWelcome]\n"
                         "Title $= Welcome\\nto the game\n"
                         "Next=DlgLicense\n"
                         "Back$=None\n");
  it_inst.LoadIniFiles(FALSE);
  ExpectVariables({
      {"ProductName", "The Game"},
      {"DlgWelcome.Title", "Welcome\nto the game"},
      {"DlgWelcome.Next", "DlgLicense"},
      {"DlgWelcome.Back", "None"},
  });

  // A page changed a plain key meanwhile; the reload leaves it alone.
  it_inst.SetVariable("DlgWelcome.Next", "DlgFolder");
  strReloadTransTables("Deu");
  it_inst.LoadIniFiles(TRUE);
  ExpectVariables({
      {"ProductName", "Das Spiel"},
      {"DlgWelcome.Title", "Willkommen\nim Spiel"},
      {"DlgWelcome.Next", "DlgFolder"},
      {"DlgWelcome.Back", "None"},
  });
}

// Text from a stream in memory, as a fuzzer gives it: the stream's encodings apply and the messages carry the
// given name. Hostile text ends in the error it deserves or in stored keys, never in anything else.
TEST_F(TagFilesTest, StreamsInMemoryReadLikeFiles) {
  struct Case {
    std::string strBytes;
    const char *strMessage;
  };
  const std::string strLongName(100000, 'K');
  const Case cases[] = {
      // UTF-16 BE: "[[A]]" LF "[S]" LF "Key=1" LF "x y=2"
      {std::string("\xFE\xFF\0[\0[\0A\0]\0]\0\n\0[\0S\0]\0\n\0K\0e\0y\0=\0001\0\n\0x\0 \0y\0=\0002", 44),
       "Memory.ini(4): invalid tag name 'x y'."},
      // A line is a NUL-terminated text, so a line of NULs reads as an empty line.
      {std::string("\0\0\0\n[[A]]\nKey\0=1\n", 16), "Memory.ini(3): invalid tag name ''."},
      {"[", "Memory.ini(1): missing installer tag file identifier."},
      {"[[A]]\n$=x\n", "Memory.ini(2): invalid tag name ''."},
      {"[[A]]\n[[\n", "Memory.ini(2): invalid tag name ''."},
      {"[[A]]\n]\n", "Memory.ini(2): invalid tag name ''."},
      {"[[A]]\n" + strLongName + "=v\n", ""},
  };
  for (const Case &c : cases) {
    CStream strm;
    tstFillMemory(strm, c.strBytes);
    CInstallerInstance inst;
    EXPECT_EQ(tstMessageOf([&] { inst.LoadTagStream(strm, "Memory.ini", FALSE); }), c.strMessage)
        << c.strBytes.substr(0, 20);
  }

  CStream strm;
  tstFillMemory(strm, cases[0].strBytes);
  CInstallerInstance inst;
  EXPECT_NE(tstMessageOf([&] { inst.LoadTagStream(strm, "Memory.ini", FALSE); }), "");
  EXPECT_EQ(std::string(inst.GetVariable("S.Key")), "1");

  tstFillMemory(strm, cases[6].strBytes);
  inst.LoadTagStream(strm, "Memory.ini", FALSE);
  EXPECT_EQ(std::string(inst.GetVariable(strLongName.c_str())), "v");
}
