// The sample game's configuration as the installer reads it: its pages form the install and uninstall
// wizards, its references expand to the prefix's folders, its German tables translate every translatable
// key, the unattended file turns the wizard into one installing page, and the pictures, fonts and licence
// texts that the keys name are there.

#include "core/base/Memory.h"
#include "core/base/Translate.h"
#include "core/io/LocaleTables.h"
#include "engine/gfx/TgaFile.h"
#include "core/testing/HostFiles.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The table keys that the translatable lines of a tag file ask for: header, ".", variable name.
std::set<std::string> TranslatableKeys(const std::string &strIni) {
  std::set<std::string> setKeys;
  std::string strHeader, strSection;
  for (const std::string &strLine : tstLines(strIni)) {
    if (strLine.rfind("[[", 0) == 0) {
      strHeader = strLine.substr(2, strLine.size() - 4);
    } else if (strLine.rfind("[", 0) == 0) {
      strSection = strLine.substr(1, strLine.size() - 2);
    } else if (const size_t iMark = strLine.find("$="); iMark != std::string::npos && strLine[0] != '#') {
      const std::string strKey = strLine.substr(0, iMark);
      setKeys.insert(strHeader + "." + (strSection.empty() ? strKey : strSection + "." + strKey));
    }
  }
  return setKeys;
}

// The keys of a locale table (the lines after the count).
std::set<std::string> TableKeys(const std::string &strTable) {
  std::set<std::string> setKeys;
  const std::vector<std::string> astrLines = tstLines(strTable);
  for (size_t i = 1; i < astrLines.size(); i++) {
    const size_t iEquals = astrLines[i].find('=');
    if (iEquals != std::string::npos) setKeys.insert(astrLines[i].substr(0, iEquals));
  }
  return setKeys;
}

class SampleConfigTest : public CInstallerTest {
protected:
  void SetUp() override {
    // The configuration folder is the game root, as the mounted configuration archive is for the installer.
    fs::copy(TELMORA_SAMPLE_CONFIG, it_fs.Folder().File("Game"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    str_strLocaleDir = "Content/TelmoraKel2/Locales/";
    str_strCurrentLocale.Clear();
    str_strTransPrefix.Clear();
  }
  void TearDown() override {
    strReloadTransTables("");
    str_strLocaleDir.Clear();
  }
  void Load() {
    it_inst.SetBuiltInVariables();
    it_inst.LoadIniFiles(FALSE);
  }
  std::string Expand(const char *strText) const { return it_inst.ExpandVariables(strText).ConstData(); }
  static std::string Config(const std::string &strName) {
    return tstReadHostFile(fs::path(TELMORA_SAMPLE_CONFIG) / strName);
  }
};

// The page that a page's Next leads to: its "NextAsFinish" marker ends the wizard, else "NextAsInstall",
// else "Next".
std::string NextOf(const CInstallerInstance &inst, const std::string &strPage) {
  if (!inst.GetVariable((strPage + ".NextAsFinish").c_str()).IsEmpty()) return "(finish)";
  const CString strInstall = inst.GetVariable((strPage + ".NextAsInstall").c_str());
  if (!strInstall.IsEmpty()) return strInstall.ConstData();
  return inst.GetVariable((strPage + ".Next").c_str()).ConstData();
}

} // namespace

TEST_F(SampleConfigTest, ThePagesFormTheInstallAndUninstallWizards) {
  Load();
  struct Page {
    const char *strName;
    const char *strClass;
    const char *strBack;
  };
  const struct {
    const char *strMode;
    std::vector<Page> aPages;
  } wizards[] = {
      {"InstallMode",
       {{"DlgWelcome", "CInsDlgLogo", ""},
        {"DlgLicense", "CInsDlgLicense", "DlgWelcome"},
        {"DlgFolder", "CInsDlgFolder", "DlgLicense"},
        {"DlgChoices", "CInsDlgCheckBoxes", "DlgFolder"},
        {"DlgInstalling", "CInsDlgInstalling", ""},
        {"DlgFinish", "CInsDlgLogo", ""}}},
      {"UninstallMode",
       {{"DlgUninstallWelcome", "CInsDlgLogo", ""},
        {"DlgUninstalling", "CInsDlgInstalling", ""},
        {"DlgUninstallFinish", "CInsDlgLogo", ""}}},
  };
  for (const auto &w : wizards) {
    std::string strPage = Get((std::string(w.strMode) + ".FirstDialog").c_str());
    for (const Page &p : w.aPages) {
      ASSERT_EQ(strPage, p.strName) << w.strMode;
      EXPECT_EQ(Get((strPage + ".Class").c_str()), p.strClass) << strPage;
      EXPECT_EQ(Get((strPage + ".Back").c_str()), p.strBack) << strPage;
      strPage = NextOf(it_inst, strPage);
    }
    EXPECT_EQ(strPage, "(finish)") << w.strMode;
  }
  // The installing pages: the choices page's Next starts the installation, the uninstall welcome page's the
  // uninstallation, which the uninstalling page performs.
  EXPECT_EQ(Get("DlgUninstallWelcome.Uninstalling"), "1");
  EXPECT_EQ(Get("DlgUninstalling.Uninstalling"), "1");
  EXPECT_FALSE(it_inst.IsVariablePresent("DlgInstalling.Uninstalling"));
  // The licence must be accepted before Next.
  EXPECT_EQ(Get("DlgLicense.Accepted"), "0");
  // The generated payload's size, with room for the uninstaller and the record.
  EXPECT_EQ(Get("RequiredSpace"), "66MB");
}

TEST_F(SampleConfigTest, ReferencesExpandToThePrefixFolders) {
  Load();
  const struct {
    const char *strText;
    const char *strExpected;
  } cases[] = {
      {"<DestinationFolder>", "$C:/Program Files/Telmora Sample Game/"},
      {"<Shortcut00.LinkFile>", "$C:/Users/tester/Start Menu/Programs/Telmora Sample Game/Telmora Sample Game.lnk"},
      {"<Shortcut00.TargetFile>", "$C:/Program Files/Telmora Sample Game/Bin/Game.exe"},
      {"<Shortcut02.LinkFile>",
       "$C:/Users/tester/Start Menu/Programs/Telmora Sample Game/Uninstall Telmora Sample Game.lnk"},
      {"<Shortcut03.LinkFile>", "$C:/Users/tester/Desktop/Telmora Sample Game.lnk"},
      {"<Shortcut04.LinkFile>", "$C:/Users/tester/Start Menu/Programs/Telmora Sample Game/Telmora on the Web.url"},
      {"<RegKey00.Name>", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Telmora\\TelmoraSample\\InstallPath"},
      {"<DlgWelcome.Title>", "Welcome to the Telmora Sample Game Setup"},
      {"<ExitAction00.ShellExecLoc>", "$C:/Program Files/Telmora Sample Game/ReadMe_ENU.txt"},
  };
  for (const auto &c : cases) EXPECT_EQ(Expand(c.strText), c.strExpected) << c.strText;
  // The extras are conditions on the choices page's boxes, all checked at first.
  const struct {
    const char *strSection;
    const char *strBox;
  } conditions[] = {{"Shortcut00", "DlgChoices.Value0"}, {"Shortcut01", "DlgChoices.Value0"},
                    {"Shortcut02", "DlgChoices.Value0"}, {"Shortcut03", "DlgChoices.Value1"},
                    {"RegKey02", "DlgChoices.Value2"}};
  for (const auto &c : conditions) {
    EXPECT_EQ(Get((std::string(c.strSection) + ".ConditionVar").c_str()), c.strBox) << c.strSection;
    EXPECT_EQ(it_inst.EvaluateCondition(c.strSection), 1) << c.strSection;
  }
  it_inst.SetVariable("DlgChoices.Value1", "0");
  EXPECT_EQ(it_inst.EvaluateCondition("Shortcut03"), 0);
  // The read-me is shown only when its box on the finish page is checked.
  EXPECT_EQ(it_inst.EvaluateCondition("ExitAction00"), 0);
}

// Every translatable line has its German text, and the German table has no key that nothing asks for.
TEST_F(SampleConfigTest, TheGermanTableTranslatesEveryTranslatableKey) {
  std::set<std::string> setAsked;
  for (const char *strIni : {"00_FullInstaller.ini", "50_SampleGame.ini"}) {
    const std::set<std::string> setKeys = TranslatableKeys(Config(strIni));
    setAsked.insert(setKeys.begin(), setKeys.end());
  }
  ASSERT_EQ(setAsked.count("DefaultInstaller.DlgWelcome.Title"), 1u);
  ASSERT_EQ(setAsked.count("SampleGame.ProductNameLong"), 1u);
  const std::string strGerman = Config("Content/TelmoraKel2/Locales/DEU/Installer.tbl");
  // The signature keeps the umlauts: without it every byte from 128 up would read as a stand-in.
  EXPECT_EQ(strGerman.substr(0, 3), "\xEF\xBB\xBF");
  std::set<std::string> setTranslated;
  for (const std::string &strKey : TableKeys(strGerman)) {
    // The installer's own texts: their literals' keys without the leading "VODO".
    if (strKey.rfind("Installer.", 0) == 0) continue;
    setTranslated.insert(strKey);
  }
  EXPECT_EQ(setTranslated, setAsked);
  // The count line sizes the table: it is the number of pairs.
  EXPECT_EQ(std::to_string(TableKeys(strGerman).size()), tstLines(strGerman)[0].substr(3));
}

TEST_F(SampleConfigTest, InGermanThePagesSpeakGerman) {
  strReloadTransTables("DEU");
  Load();
  const struct {
    const char *strText;
    const char *strExpected;
  } cases[] = {
      {"<ProductNameLong>", "Telmora Beispielspiel"},
      {"<DlgWelcome.Title>", "Willkommen beim Setup von Telmora Beispielspiel"},
      {"<DlgChoices.Choice1>", "Verkn\xC3\xBCpfung auf dem Desktop"},
      {"<DestinationFolder>", "$C:/Program Files/Telmora Beispielspiel/"},
      {"<Shortcut03.Description>", "Telmora Beispielspiel spielen"},
      // Plain keys stay as written.
      {"<DlgWelcome.Next>", "DlgLicense"},
  };
  for (const auto &c : cases) EXPECT_EQ(Expand(c.strText), c.strExpected) << c.strText;
  EXPECT_STREQ(strTranslate("VODOInstaller.ButtonNext=&Next >"), "&Weiter >");
}

// The uninstaller's window, its boxes' captions and its cancel question name the uninstallation; the
// installer's stay the program's own, in either language.
TEST_F(SampleConfigTest, TheUninstallersWindowAndCancelQuestionNameTheUninstallation) {
  struct Case {
    const char *strLanguage;
    BOOL bUninstall;
    const char *strName;
    const char *strQuestion;
  };
  const Case cases[] = {
      {"", TRUE, "Telmora Uninstaller", "Are you sure you want to cancel the uninstallation?"},
      {"", FALSE, "(the program's)", "(the program's)"},
      {"DEU", TRUE, "Telmora Deinstallation", "M\xC3\xB6""chten Sie die Deinstallation wirklich abbrechen?"},
      {"DEU", FALSE, "(the program's)", "(the program's)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.strLanguage) + (c.bUninstall ? " uninstaller" : " installer"));
    strReloadTransTables(c.strLanguage);
    Load();
    it_inst.SetUninstallMode(c.bUninstall);
    EXPECT_EQ(std::string(it_inst.GetModeText("ApplicationName", "(the program's)").ConstData()), c.strName);
    EXPECT_EQ(std::string(it_inst.GetModeText("CancelConfirm", "(the program's)").ConstData()), c.strQuestion);
  }
}

// The unattended file, read last as the custom file: the installing page first and last, and the destination
// folder expanded by its pre-action, since no folder page runs.
TEST_F(SampleConfigTest, TheUnattendedFileMakesOneInstallingPage) {
  WritePrefix("Unattended.ini", tstReadHostFile(fs::path(TELMORA_SAMPLE_SOURCE) / "unattended/Unattended.ini"));
  it_inst.SetVariable("CustomIniFile", "$C:/Unattended.ini");
  Load();
  EXPECT_EQ(Get("InstallMode.FirstDialog"), "DlgInstalling");
  EXPECT_EQ(Get("DlgInstalling.Class"), "CInsDlgInstalling");
  EXPECT_EQ(NextOf(it_inst, "DlgInstalling"), "(finish)");
  EXPECT_EQ(Get("DlgInstalling.DontConfirmCancel"), "1");
  EXPECT_EQ(Get("DestinationFolder"), "<ProgramFiles>/<ProductNameLong>/");
  it_inst.RunPreActions();
  EXPECT_EQ(Get("DestinationFolder"), "$C:/Program Files/Telmora Sample Game/");
}

TEST_F(SampleConfigTest, ThePicturesFontsAndLicencesThatTheKeysNameAreThere) {
  Load();
  // The logo keys: file name, comma, width x height; the picture has that size.
  const struct {
    const char *strKey;
    const char *strFile;
    PIX pixWidth, pixHeight;
  } pictures[] = {
      {"SmallLogo", "Content/Installer/Default/InstallerImage_Small.tga", 100, 60},
      {"LargeLogo", "Content/Installer/Default/InstallerImage_Large.tga", 163, 312},
      {nullptr, "Content/TelmoraEditor2/Gui/Default/DirectoryPreview.tga", 32, 32},
  };
  for (const auto &p : pictures) {
    if (p.strKey != nullptr) {
      EXPECT_EQ(Get(p.strKey), std::string(p.strFile) + "," + std::to_string(p.pixWidth) + "x" +
                                   std::to_string(p.pixHeight));
    }
    PIX pixWidth = 0, pixHeight = 0;
    BOOL bAlpha = FALSE;
    COLOR *pcol = texLoadTGA(p.strFile, pixWidth, pixHeight, bAlpha);
    EXPECT_EQ(pixWidth, p.pixWidth) << p.strFile;
    EXPECT_EQ(pixHeight, p.pixHeight) << p.strFile;
    // Drawn, not empty: the centre is opaque.
    EXPECT_EQ(pcol[(pixHeight / 2) * pixWidth + pixWidth / 2] >> 24, 0xFFu) << p.strFile;
    memHeapFree(pcol);
  }
  // The GUI's style loads its cursors and icons from the package too.
  EXPECT_TRUE(filFileExists("Content/TelmoraEditor2/Gui/Default/Cursors/Cursors.tga"));
  // The installer registers its fonts under these names.
  for (const char *strFont : {"Tahoma8.fnt", "Tahoma8B.fnt", "Large/Tahoma8B.fnt", "CourierNew10.fnt"}) {
    EXPECT_TRUE(filFileExists(CString("Content/TelmoraEditor2/Gui/Default/Fonts/") + strFont)) << strFont;
  }
  // The licence of each language, the German one with its signature.
  EXPECT_EQ(Get("DlgLicense.LicenseFile"), "License_ENU.txt");
  EXPECT_TRUE(filFileExists("License_ENU.txt"));
  EXPECT_EQ(Config("License_DEU.txt").substr(0, 3), "\xEF\xBB\xBF");
}
