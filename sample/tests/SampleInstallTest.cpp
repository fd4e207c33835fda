// The sample game installed and uninstalled by the real programs, run as child processes in a fresh prefix:
// Setup.exe with the unattended file, then the Bin/Uninstall.exe that the installation left. The package
// under test is the sample's configuration with one more tag file that makes the uninstall wizard its
// uninstalling page alone, so that no input is needed.

#include "core/platform/Process.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/HostFiles.h"
#include "core/testing/TempDir.h"
#include "sample/tests/SampleEnvironment.h"
#include "sample/tests/SampleTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The restarted uninstaller outlives the program that started it; the test adopts it to wait for its end.
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

const char *const g_strMenu = "Users/tester/Start Menu/Programs/Telmora Sample Game";

class SampleInstallTest : public testing::Test {
protected:
  // The package, packed once for all tests: the sample's configuration and payload, and the test's file.
  static void SetUpTestSuite() {
    s_ptdPackage = new CTempDir();
    fs::copy(TELMORA_SAMPLE_CONFIG, s_ptdPackage->File("Config"), fs::copy_options::recursive);
    s_ptdPackage->Write("Config/90_Test.ini", "[[Test]]\n"
                                              "UninstallMode.FirstDialog=DlgUninstalling\n"
                                              "DlgUninstalling.NextAsFinish=FINISH\n"
                                              "DlgUninstalling.DontConfirmCancel=1\n");
    const std::string strUnattended = tstReadHostFile(fs::path(TELMORA_SAMPLE_SOURCE) / "unattended/Unattended.ini");
    s_ptdPackage->Write("Unattended.ini", strUnattended);
    // The same with a page before the installing page, so that somebody attends the run and the error box
    // is asked (an unattended run aborts at an error without asking).
    std::string strAttended = strUnattended;
    const std::string strFirst = "InstallMode.FirstDialog=DlgInstalling\n";
    ASSERT_NE(strAttended.find(strFirst), std::string::npos);
    strAttended.replace(strAttended.find(strFirst), strFirst.size(), "InstallMode.FirstDialog=DlgAttended\n");
    strAttended += "[DlgAttended]\nClass=CInsDlgWizard\nNextAsInstall=DlgInstalling\n";
    s_ptdPackage->Write("Attended.ini", strAttended);
    ASSERT_EQ(tstRunProgram(TELMORA_INSTALLER_PACKER, {TELMORA_INSTALLER_PROGRAM, s_ptdPackage->File("Config"),
                                             TELMORA_SAMPLE_PAYLOAD, s_ptdPackage->File("Setup.exe")}),
              0);
  }
  static void TearDownTestSuite() {
    delete s_ptdPackage;
    s_ptdPackage = nullptr;
  }

  std::string Prefix(const std::string &strRelative) const { return sit_tdPrefix.File(strRelative); }
  std::map<std::string, std::string> PrefixTree() const { return sampleTree(sit_tdPrefix.Path()); }

  void Install() const {
    ASSERT_EQ(tstRunProgram(s_ptdPackage->File("Setup.exe"), {s_ptdPackage->File("Unattended.ini")}), 0);
  }

  // Installs with a fault rule of the disk layer; returns the set-up's exit code. Without an answer the run
  // is unattended; with one, Enter on the page before the installing page starts the installation and the
  // error box is answered with a key of its buttons' "&Retry", "&Ignore" and "&Abort".
  INDEX InstallWithFault(const std::string &strRule, const char *strAnswer = nullptr) const {
    if (strAnswer == nullptr) {
      CScopedVariable faults("TELMORA_FAULTS", strRule.c_str());
      return tstRunProgram(s_ptdPackage->File("Setup.exe"), {s_ptdPackage->File("Unattended.ini")});
    }
    const std::string strScript = sit_tdPrefix.Path() + "/../" + fs::path(sit_tdPrefix.Path()).filename().string() +
                                  ".script";
    {
      std::ofstream ofs(strScript);
      ofs << "key Enter\nkey " << strAnswer << "\n";
    }
    CScopedVariable faults("TELMORA_FAULTS", strRule.c_str());
    CScopedVariable script("TELMORA_INPUT_SCRIPT", strScript.c_str());
    const INDEX iExit = tstRunProgram(s_ptdPackage->File("Setup.exe"), {s_ptdPackage->File("Attended.ini")});
    fs::remove(strScript);
    return iExit;
  }

  // Runs the uninstaller, which waits for its copy in the temporary folder (the copy does the work) and ends
  // with the copy's exit status: 0 when everything recorded went (folders kept for the user's files
  // included), 1 when something could not be removed.
  void Uninstall(int iExpectedStatus = 0) const {
    EXPECT_EQ(tstRunProgram(Prefix(g_strGame) + "/Bin/Uninstall.exe", {}), iExpectedStatus);
  }

  // A first run settles what any run makes in the prefix (its folders); the registry files that its
  // installation made go with its uninstallation. Then the user's registry file is there, with the platform's
  // shell folders and a string of the user's: an installation adds to it, and an uninstallation leaves it as it
  // was. The machine's file is the installation's to make. Returns the prefix as it is then.
  std::map<std::string, std::string> SettleWithTheUsersRegistryFile() {
    Install();
    const std::string strSeeded = tstReadHostFile(Prefix("HKEY_CURRENT_USER.reg"));
    Uninstall();
    fs::remove_all(Prefix(g_strGame));
    EXPECT_FALSE(fs::exists(Prefix("HKEY_LOCAL_MACHINE.reg")));
    EXPECT_FALSE(fs::exists(Prefix("HKEY_CURRENT_USER.reg")));
    const std::string strFolders =
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]";
    const size_t iFolders = strSeeded.find(strFolders);
    EXPECT_NE(iFolders, std::string::npos) << strSeeded;
    if (iFolders == std::string::npos) return {};
    sit_tdPrefix.Write("HKEY_CURRENT_USER.reg",
                       "Windows Registry Editor Version 5.00\n\n" +
                           strSeeded.substr(iFolders, strSeeded.find("\n\n", iFolders) + 2 - iFolders) +
                           "[HKEY_CURRENT_USER\\Software\\Telmora\\Mine]\n\"Keep\"=\"the user's\"\n\n");
    return PrefixTree();
  }

  // Runs the uninstaller with what it prints going to a file; returns its exit status and the text.
  INDEX UninstallPrinting(std::string &strPrinted, const std::string &strGame = g_strGame) const {
    const std::string strOutput = sit_tdPrefix.Path() + "/../" + fs::path(sit_tdPrefix.Path()).filename().string() +
                                  ".out";
    const std::string strProgram = Prefix(strGame) + "/Bin/Uninstall.exe";
    const char *const astrArgs[] = {nullptr};
    const INDEX iExit = sysRunProgram(strProgram.c_str(), astrArgs, strOutput.c_str());
    strPrinted = tstReadHostFile(strOutput);
    fs::remove(strOutput);
    return iExit;
  }

  static CTempDir *s_ptdPackage;
  CSampleRunEnvironment sit_env;
  CTempDir sit_tdPrefix{true};
};

CTempDir *SampleInstallTest::s_ptdPackage = nullptr;

} // namespace

TEST_F(SampleInstallTest, InstallPutsEverythingInPlaceAndUninstallTakesItAway) {
  const std::map<std::string, std::string> mapBefore = SettleWithTheUsersRegistryFile();

  Install();
  // Every file of the payload, byte for byte, but the read-me of the other language.
  const std::map<std::string, std::string> mapPayload = sampleTree(TELMORA_SAMPLE_PAYLOAD);
  const std::map<std::string, std::string> mapGame = sampleTree(Prefix(g_strGame));
  for (const auto &[strName, strBytes] : mapPayload) {
    if (strName == "ReadMe_DEU.txt") {
      EXPECT_EQ(mapGame.count(strName), 0u);
      continue;
    }
    ASSERT_EQ(mapGame.count(strName), 1u) << strName;
    EXPECT_TRUE(mapGame.at(strName) == strBytes) << strName;
  }
  // Besides them: the uninstaller (the program and its configuration, without the payload) with the unattended
  // file that it reads last as the installation did, the record and the log, and nothing else.
  EXPECT_EQ(mapGame.size(), mapPayload.size() - 1 + 4);
  EXPECT_EQ(mapGame.count("Bin/Uninstall.ini"), 1u);
  const std::string strSetup = tstReadHostFile(s_ptdPackage->File("Setup.exe"));
  const std::string &strUninstaller = mapGame.at("Bin/Uninstall.exe");
  EXPECT_LT(strUninstaller.size() + mapPayload.at("Data/Pack00.gro").size() / 4, strSetup.size());
  EXPECT_TRUE(strSetup.compare(0, strUninstaller.size(), strUninstaller) == 0);
  EXPECT_EQ(mapGame.count("Installation.dat"), 1u);

  // The log: every copy (the payload's files but one, the uninstaller and the unattended file), shortcut and
  // registry string.
  const std::string &strLog = mapGame.at("Installation.log");
  auto Count = [&](const std::string &strWhat) {
    size_t ct = 0;
    for (size_t i = strLog.find(strWhat); i != std::string::npos; i = strLog.find(strWhat, i + 1)) ct++;
    return ct;
  };
  EXPECT_EQ(Count("Copying file"), mapPayload.size() + 1);
  EXPECT_EQ(Count("Creating shortcut"), 5u);
  EXPECT_EQ(Count("Setting registry string"), 3u);
  // No error but the code guard's report of the GUI's start and its report file, which has no place here.
  EXPECT_EQ(Count("ERR:"), Count("ERR:  Code guard") + Count("_CodeGuard.rpt)")) << strLog;

  // The shortcuts: shell links with their desktop entries beside them, and the internet shortcut.
  for (const char *strLink : {"Telmora Sample Game", "Read Me", "Uninstall Telmora Sample Game"}) {
    EXPECT_TRUE(fs::exists(Prefix(g_strMenu) + "/" + strLink + ".lnk")) << strLink;
    EXPECT_TRUE(fs::exists(Prefix(g_strMenu) + "/" + strLink + ".desktop")) << strLink;
  }
  EXPECT_TRUE(fs::exists(Prefix("Users/tester/Desktop/Telmora Sample Game.lnk")));
  EXPECT_TRUE(fs::exists(Prefix("Users/tester/Desktop/Telmora Sample Game.desktop")));
  const std::string strUrl = tstReadHostFile(Prefix(g_strMenu) + "/Telmora on the Web.url");
  EXPECT_NE(strUrl.find("[InternetShortcut]"), std::string::npos) << strUrl;
  EXPECT_NE(strUrl.find("URL=https://telmora.example/"), std::string::npos) << strUrl;
  EXPECT_NE(strUrl.find("IconIndex=0"), std::string::npos) << strUrl;

  // The registry strings, the folder as a Windows path.
  const std::string strMachine = tstReadHostFile(Prefix("HKEY_LOCAL_MACHINE.reg"));
  EXPECT_NE(strMachine.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Telmora\\TelmoraSample]"), std::string::npos);
  EXPECT_NE(strMachine.find("\"InstallPath\"=\"C:\\\\Program Files\\\\Telmora Sample Game\\\\\""), std::string::npos)
      << strMachine;
  EXPECT_NE(strMachine.find("\"Version\"=\"1.0\""), std::string::npos) << strMachine;
  EXPECT_NE(tstReadHostFile(Prefix("HKEY_CURRENT_USER.reg")).find("\"DetailedTextures\"=\"1\""), std::string::npos);

  // A file of the user's in the game's folder.
  sit_tdPrefix.Write(std::string(g_strGame) + "/Saves/Slot1.sav", "the user's game");
  // The game's folder, which holds the user's folder, stays with it; the uninstallation succeeds all the same.
  Uninstall();
  std::map<std::string, std::string> mapAfter = PrefixTree();
  // The user's file stays with its folder, and with the folders above it; nothing else of the game is left.
  const std::string strSave = std::string(g_strGame) + "/Saves/Slot1.sav";
  ASSERT_EQ(mapAfter.count(strSave), 1u);
  EXPECT_EQ(mapAfter.at(strSave), "the user's game");
  mapAfter.erase(strSave);
  // Nothing else: the registry files byte for byte as they were.
  std::map<std::string, std::string> mapExpected = mapBefore;
  mapExpected.erase("Program Files/"); // it holds the game's folder now
  EXPECT_EQ(mapAfter, mapExpected);
}

// The unattended installation under a German language installs the product by its German name: its folder, its
// menu folder and its links. Its uninstaller removes it whole under either language, the links by what they
// hold and not by the names that its configuration would give them now.
TEST_F(SampleInstallTest, AnInstallationInGermanIsUninstalledWholeInEitherLanguage) {
  const std::map<std::string, std::string> mapBefore = SettleWithTheUsersRegistryFile();
  const std::string strGame = "Program Files/Telmora Beispielspiel";
  struct Case {
    const char *strWhat; // the languages of the installation and of the uninstallation
    const char *strUninstallLanguage;
  };
  const Case aCases[] = {{"DEU/DEU", "de_DE.UTF-8"}, {"DEU/ENU", "en_US.UTF-8"}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    {
      CScopedVariable language("LANG", "de_DE.UTF-8");
      Install();
    }
    ASSERT_TRUE(fs::exists(Prefix(strGame + "/Bin/Uninstall.exe")));
    EXPECT_TRUE(fs::exists(Prefix("Users/tester/Start Menu/Programs/Telmora Beispielspiel/Telmora on the Web.url")));
    EXPECT_TRUE(fs::exists(Prefix("Users/tester/Desktop/Telmora Beispielspiel.lnk")));
    CScopedVariable language("LANG", c.strUninstallLanguage);
    EXPECT_EQ(tstRunProgram(Prefix(strGame + "/Bin/Uninstall.exe"), {}), 0);
    EXPECT_EQ(PrefixTree(), mapBefore);
  }
}

// Installing over an installation, then uninstalling: the user's files survive both, and what either
// installation made goes: the second record knows what the first made of what it found in place (the
// folders, the machine's registry file and its keys).
TEST_F(SampleInstallTest, ASecondInstallOverTheFirstKeepsTheUsersFiles) {
  const std::map<std::string, std::string> mapBefore = SettleWithTheUsersRegistryFile();

  Install();
  sit_tdPrefix.Write(std::string(g_strGame) + "/Saves/Slot1.sav", "the user's game");
  sit_tdPrefix.Write(std::string(g_strGame) + "/Bin/Game.cfg", "the user's settings");
  Install();
  EXPECT_EQ(tstReadHostFile(Prefix(g_strGame) + "/Saves/Slot1.sav"), "the user's game");
  EXPECT_EQ(tstReadHostFile(Prefix(g_strGame) + "/Bin/Game.cfg"), "the user's settings");
  EXPECT_TRUE(tstReadHostFile(Prefix(g_strGame) + "/Bin/Game.exe") ==
              tstReadHostFile(fs::path(TELMORA_SAMPLE_PAYLOAD) / "Bin/Game.exe"));
  // The second installation's log follows the first's in the one file.
  const std::string strLog = tstReadHostFile(Prefix(g_strGame) + "/Installation.log");
  EXPECT_NE(strLog.find("Storing log file"), strLog.rfind("Storing log file")) << strLog;

  Uninstall();
  // Of the game's files only the user's stay, with the folders that hold them; the menu's folder, the machine's
  // registry file and the game's keys in the user's file go; the user's registry file is as it was.
  std::map<std::string, std::string> mapExpected = mapBefore;
  mapExpected.erase("Program Files/"); // it holds the game's folder now
  mapExpected[std::string(g_strGame) + "/Saves/Slot1.sav"] = "the user's game";
  mapExpected[std::string(g_strGame) + "/Bin/Game.cfg"] = "the user's settings";
  EXPECT_EQ(PrefixTree(), mapExpected);
}

// A failure at an action of the list in an unattended run, which aborts without asking, and once answered
// with Abort: everything done is undone, and the prefix is as it was before, byte for byte.
TEST_F(SampleInstallTest, AbortAtAFailingActionPutsEverythingBack) {
  // A first run settles what any run makes in the prefix.
  Install();
  Uninstall();
  fs::remove_all(Prefix("Program Files/Telmora Sample Game"));
  const std::map<std::string, std::string> mapBefore = PrefixTree();
  const struct {
    const char *strAction;
    const char *strRule;
  } cases[] = {
      // The log goes first, written through a disk stream.
      {"the log", "write:1:diskfull:*/Telmora Sample Game/Installation.log"},
      {"the first copy, the uninstaller", "write:1:diskfull:*/Bin/Uninstall.exe*"},
      {"a middle copy", "write:1:io:*/Levels/Level03/Level.wld"},
      {"the last copy", "write:2:diskfull:*/Data/Pack02.gro"},
      {"a shortcut", "write:1:denied:*/Read Me.lnk"},
      {"a registry string", "rename:1:denied:*/HKEY_LOCAL_MACHINE.reg"},
      // The record is written beside its place first, then renamed.
      {"the record", "write:1:diskfull:*/Installation.dat.tmp"},
      // A folder that the disk refuses: the folder action's try and the copy's own when it opens the file. The
      // first copy's: the game's folder is made, its Bin folder is not.
      {"the first folder", "mkdir:1:denied:*/Telmora Sample Game/Bin;mkdir:2:denied:*/Telmora Sample Game/Bin"},
      {"a middle folder", "mkdir:1:diskfull:*/Levels/Level03;mkdir:2:diskfull:*/Levels/Level03"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(InstallWithFault(c.strRule), 1) << c.strAction;
    EXPECT_EQ(PrefixTree(), mapBefore) << c.strAction;
  }
  EXPECT_EQ(InstallWithFault("write:1:io:*/Levels/Level03/Level.wld", "A"), 1) << "answered";
  EXPECT_EQ(PrefixTree(), mapBefore) << "answered";
}

// A copy of a level file that fails, and its folder refused: the faults that the Retry and Ignore answers are
// tried with. A refused folder fails the copy before it begins (and logs it), not at its first file.
const struct {
  const char *strAction;
  const char *strRule;
  size_t ctCopiesTried; // of the failing try: 1 for the copy, 0 when its folder failed first
} g_acaseCopyOrFolder[] = {
    {"the copy", "write:1:io:*/Levels/Level03/Level.wld", 1},
    {"its folder", "mkdir:1:denied:*/Levels/Level03", 0},
};

// How often the log says that the file was copied.
size_t CountOf(const std::string &strText, const std::string &strPart) {
  size_t ct = 0;
  for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1)) ct++;
  return ct;
}

// Retry after the fault (which fires once): the copy, with its folder, runs again and the installation
// completes; the uninstallation takes everything away, also the folders that the failed try made.
TEST_F(SampleInstallTest, RetryAtAFailingCopyOrFolderCompletesTheInstallation) {
  const auto &cases = g_acaseCopyOrFolder;
  const std::string strGame = Prefix(g_strGame);
  for (const auto &c : cases) {
    ASSERT_EQ(InstallWithFault(c.strRule, "R"), 0) << c.strAction;
    EXPECT_TRUE(tstReadHostFile(strGame + "/Levels/Level03/Level.wld") ==
                tstReadHostFile(fs::path(TELMORA_SAMPLE_PAYLOAD) / "Levels/Level03/Level.wld"))
        << c.strAction;
    const std::string strLog = tstReadHostFile(strGame + "/Installation.log");
    const std::string strCopy = "Copying file \"Levels/Level03/Level.wld\"";
    EXPECT_EQ(CountOf(strLog, strCopy), c.ctCopiesTried + 1) << c.strAction << ": the failed try, then the copy";
    EXPECT_TRUE(fs::exists(strGame + "/Installation.dat")) << c.strAction;
    Uninstall();
    EXPECT_FALSE(fs::exists(strGame)) << c.strAction;
  }
}

// Ignore: the installation completes without that copy, of which the failure leaves nothing; the record holds
// it, and the uninstallation takes the rest away. A refused folder fails its copy, which is ignored the same
// way; the next file of the folder makes it.
TEST_F(SampleInstallTest, IgnoreAtAFailingCopyOrFolderCompletesWithoutIt) {
  const auto &cases = g_acaseCopyOrFolder;
  const std::string strGame = Prefix(g_strGame);
  for (const auto &c : cases) {
    ASSERT_EQ(InstallWithFault(c.strRule, "I"), 0) << c.strAction;
    const std::string strFile = strGame + "/Levels/Level03/Level.wld";
    EXPECT_FALSE(fs::exists(strFile)) << c.strAction;
    for (const char *strOther : {"Levels/Level03/Script.txt", "Levels/Level04/Level.wld"}) {
      EXPECT_TRUE(tstReadHostFile(strGame + "/" + strOther) ==
                  tstReadHostFile(fs::path(TELMORA_SAMPLE_PAYLOAD) / strOther))
          << c.strAction << ": " << strOther;
    }
    const std::string strLog = tstReadHostFile(strGame + "/Installation.log");
    const std::string strCopy = "Copying file \"Levels/Level03/Level.wld\"";
    EXPECT_EQ(CountOf(strLog, strCopy), c.ctCopiesTried) << c.strAction << ": the failed try alone";
    EXPECT_NE(tstReadHostFile(strGame + "/Installation.dat").find("Levels/Level03/Level.wld"), std::string::npos)
        << c.strAction;
    Uninstall();
    EXPECT_FALSE(fs::exists(strGame)) << c.strAction;
  }
}

// The log, the first action of the list, whose file cannot be written at the first try (the fault fires
// once). Retry: the second try starts it, and the installation completes with the whole run in its log.
// Ignore: the installation completes without a log, of which the failure leaves nothing. Either way the
// uninstallation takes everything away.
TEST_F(SampleInstallTest, RetryOrIgnoreAtAFailingLogCompletesTheInstallation) {
  const struct {
    const char *strAnswer;
    bool bLog;
  } cases[] = {{"R", true}, {"I", false}};
  const std::string strGame = Prefix(g_strGame);
  const std::map<std::string, std::string> mapPayload = sampleTree(TELMORA_SAMPLE_PAYLOAD);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.strAnswer);
    ASSERT_EQ(InstallWithFault("write:1:diskfull:*/Telmora Sample Game/Installation.log", c.strAnswer), 0);
    for (const char *strFile : {"Bin/Game.exe", "Data/Pack02.gro"}) {
      EXPECT_TRUE(tstReadHostFile(strGame + "/" + strFile) == mapPayload.at(strFile)) << strFile;
    }
    EXPECT_TRUE(fs::exists(strGame + "/Installation.dat"));
    ASSERT_EQ(fs::exists(strGame + "/Installation.log"), c.bLog);
    if (c.bLog) {
      // One header, of the second try; every copy (the payload's files but one, the uninstaller and the
      // unattended file) and the record after it.
      const std::string strLog = tstReadHostFile(strGame + "/Installation.log");
      size_t ctCopies = 0;
      for (size_t i = strLog.find("Copying file"); i != std::string::npos; i = strLog.find("Copying file", i + 1)) {
        ctCopies++;
      }
      EXPECT_EQ(ctCopies, mapPayload.size() + 1);
      EXPECT_NE(strLog.find("Storing installation data file at"), std::string::npos);
    }
    Uninstall();
    EXPECT_FALSE(fs::exists(strGame)) << testing::PrintToString(sampleTree(strGame));
  }
}

namespace {

const char *const g_strDesktop = "Users/tester/Desktop/Telmora Sample Game";
// The log that an uninstallation which leaves items for the user goes on writing in the temporary folder.
const char *const g_strOutsideLog = "Temp/Telmora Sample Game uninstallation.log";

// A text with the first line that starts with strStart taken out (with its line break).
std::string WithoutLine(const std::string &strText, const std::string &strStart) {
  const size_t i = strText.find(strStart);
  if (i == std::string::npos) return strText;
  const size_t iEnd = strText.find('\n', i);
  return strText.substr(0, i) + (iEnd == std::string::npos ? std::string() : strText.substr(iEnd + 1));
}

// A registry file's text with one key's section (its header to the blank line after it) taken out.
std::string WithoutKey(const std::string &strText, const std::string &strKey) {
  const size_t i = strText.find("[" + strKey + "]");
  if (i == std::string::npos) return strText;
  const size_t iEnd = strText.find("\n\n", i);
  return strText.substr(0, i) + (iEnd == std::string::npos ? std::string() : strText.substr(iEnd + 2));
}

void WriteFile(const std::string &strFile, const std::string &strBytes) {
  std::ofstream ofs(strFile, std::ios::binary | std::ios::trunc);
  ofs << strBytes;
}

// A tree with one more entry: the folders that hold it are no longer empty ones.
void AddToTree(std::map<std::string, std::string> &map, const std::string &strName, const std::string &strBytes) {
  for (size_t i = strName.find('/'); i != std::string::npos && i + 1 < strName.size(); i = strName.find('/', i + 1)) {
    map.erase(strName.substr(0, i + 1));
  }
  map[strName] = strBytes;
}

// What a tree holds at a name; a failure of the test when it holds nothing there.
std::string At(const std::map<std::string, std::string> &map, const std::string &strName) {
  const auto it = map.find(strName);
  if (it != map.end()) return it->second;
  ADD_FAILURE() << strName << " is not in the tree";
  return std::string();
}

// The prefix's tree without the temporary folder, which every run of the programs changes on its own.
std::map<std::string, std::string> WithoutTemp(std::map<std::string, std::string> map) {
  for (auto it = map.begin(); it != map.end();) it = it->first.rfind("Temp", 0) == 0 ? map.erase(it) : std::next(it);
  return map;
}

// A change that the user makes after the installation, and what the uninstallation then leaves.
struct CUserChange {
  const char *strWhat;
  // Before the installation (null: nothing), and the user's change after it.
  void (*pfBefore)(const std::string &strPrefix);
  void (*pfChange)(const std::string &strPrefix);
  std::vector<std::string> astrKept; // files that stay as the user left them
  std::vector<std::string> astrOwn;  // files of the user's own that the change made elsewhere
  const char *strKeptLine;           // what the output says of what stays; null: nothing stays
  bool bFolderInTheWay = false;      // what stays is a folder where the installation puts a link
};

const CUserChange g_aUserChanges[] = {
    {"the desktop entry beside the Desktop link edited", nullptr,
     [](const std::string &p) {
       const std::string f = p + "/" + g_strDesktop + ".desktop";
       WriteFile(f, tstReadHostFile(f) + "Comment=mine\n");
     },
     {std::string(g_strDesktop) + ".desktop"}, {},
     "Refusing to remove C:\\Users\\tester\\Desktop\\Telmora Sample Game.desktop: its bytes are not those that the "
     "installation wrote"},
    {"the Desktop link edited", nullptr,
     [](const std::string &p) {
       const std::string f = p + "/" + g_strDesktop + ".lnk";
       WriteFile(f, tstReadHostFile(f) + "x");
     },
     {std::string(g_strDesktop) + ".lnk"}, {},
     "Refusing to remove C:\\Users\\tester\\Desktop\\Telmora Sample Game.lnk: its bytes are not those"},
    {"the menu's Read Me entry edited", nullptr,
     [](const std::string &p) {
       const std::string f = p + "/" + g_strMenu + "/Read Me.desktop";
       WriteFile(f, tstReadHostFile(f) + "Comment=mine\n");
     },
     {std::string(g_strMenu) + "/Read Me.desktop"}, {},
     "Read Me.desktop: its bytes are not those that the installation wrote"},
    {"the Desktop link replaced by a symbolic link to a file of the user's", nullptr,
     [](const std::string &p) {
       fs::create_directories(p + "/Users/tester/Documents");
       WriteFile(p + "/Users/tester/Documents/note.txt", "the user's note");
       fs::remove(p + "/" + g_strDesktop + ".lnk");
       fs::create_symlink(p + "/Users/tester/Documents/note.txt", p + "/" + g_strDesktop + ".lnk");
     },
     {std::string(g_strDesktop) + ".lnk"}, {"Users/tester/Documents/note.txt"},
     "Telmora Sample Game.lnk: it is a symbolic link, not the file that the installation wrote there"},
    {"the Desktop link replaced by a folder", nullptr,
     [](const std::string &p) {
       fs::remove(p + "/" + g_strDesktop + ".lnk");
       fs::create_directories(p + "/" + g_strDesktop + ".lnk");
     },
     {std::string(g_strDesktop) + ".lnk/"}, {},
     "Telmora Sample Game.lnk: it is not the file that the installation wrote there", true},
    {"the internet shortcut given another address", nullptr,
     [](const std::string &p) {
       WriteFile(p + "/" + g_strMenu + "/Telmora on the Web.url", "[InternetShortcut]\r\nURL=https://mine.example/\r\n");
     },
     {std::string(g_strMenu) + "/Telmora on the Web.url"}, {},
     "Telmora on the Web.url: its bytes are not those that the installation wrote"},
    {"a string written into a key that was there before, changed",
     [](const std::string &p) {
       const std::string f = p + "/HKEY_CURRENT_USER.reg";
       WriteFile(f, tstReadHostFile(f) + "[HKEY_CURRENT_USER\\Software\\Telmora\\TelmoraSample]\n\"Mine\"=\"1\"\n\n");
     },
     [](const std::string &p) {
       const std::string f = p + "/HKEY_CURRENT_USER.reg";
       std::string str = tstReadHostFile(f);
       const size_t i = str.find("\"DetailedTextures\"=\"1\"");
       if (i != std::string::npos) str.replace(i, 22, "\"DetailedTextures\"=\"0\"");
       WriteFile(f, str);
     },
     {"HKEY_CURRENT_USER.reg"}, {},
     "Refusing to change registry value HKEY_CURRENT_USER\\Software\\Telmora\\TelmoraSample\\DetailedTextures: it no "
     "longer holds the string that the installation wrote"},
    // What the user removed is removed.
    {"the Desktop link and its entry deleted", nullptr,
     [](const std::string &p) {
       fs::remove(p + "/" + g_strDesktop + ".lnk");
       fs::remove(p + "/" + g_strDesktop + ".desktop");
     },
     {}, {}, nullptr},
    {"the Desktop link renamed", nullptr,
     [](const std::string &p) { fs::rename(p + "/" + g_strDesktop + ".lnk", p + "/Users/tester/Desktop/Mine.lnk"); },
     {}, {"Users/tester/Desktop/Mine.lnk"}, nullptr},
    {"a registry string removed", nullptr,
     [](const std::string &p) {
       const std::string f = p + "/HKEY_CURRENT_USER.reg";
       WriteFile(f, WithoutLine(tstReadHostFile(f), "\"DetailedTextures\""));
     },
     {}, {}, nullptr},
    {"the key that the installation made removed whole", nullptr,
     [](const std::string &p) {
       const std::string f = p + "/HKEY_LOCAL_MACHINE.reg";
       WriteFile(f, WithoutKey(tstReadHostFile(f), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Telmora\\TelmoraSample"));
     },
     {}, {}, nullptr},
};

class SampleUserChangeTest : public SampleInstallTest {
protected:
  // Installs, makes the user's change, uninstalls and checks what stays; then installs and uninstalls again.
  void TryUserChange(const CUserChange &c, const std::string &strClean) {
    SCOPED_TRACE(c.strWhat);
    WriteFile(Prefix("HKEY_CURRENT_USER.reg"), strClean);
    fs::remove(Prefix(g_strOutsideLog));
    if (c.pfBefore != nullptr) c.pfBefore(sit_tdPrefix.Path());
    const std::map<std::string, std::string> mapStart = WithoutTemp(PrefixTree());
    Install();
    c.pfChange(sit_tdPrefix.Path());
    // What stays is what the user left at the items' places, and what the user made elsewhere. A symbolic link
    // is no entry of the tree: it is looked at by itself.
    std::map<std::string, std::string> mapExpected = mapStart;
    const std::map<std::string, std::string> mapChanged = PrefixTree();
    for (const std::string &str : c.astrKept) {
      if (fs::is_symlink(Prefix(str))) {
        AddToTree(mapExpected, str, "");
        mapExpected.erase(str);
      } else {
        AddToTree(mapExpected, str, At(mapChanged, str));
      }
    }
    for (const std::string &str : c.astrOwn) AddToTree(mapExpected, str, At(mapChanged, str));

    std::string strPrinted;
    EXPECT_EQ(UninstallPrinting(strPrinted), 0) << strPrinted;
    EXPECT_EQ(WithoutTemp(PrefixTree()), mapExpected) << strPrinted;
    for (const std::string &str : c.astrKept) EXPECT_TRUE(fs::exists(fs::symlink_status(Prefix(str)))) << str;
    EXPECT_FALSE(fs::exists(Prefix(g_strGame)));
    EXPECT_EQ(strPrinted.find("ERR:"), std::string::npos) << strPrinted;
    if (c.strKeptLine != nullptr) {
      EXPECT_NE(strPrinted.find(c.strKeptLine), std::string::npos) << strPrinted;
      EXPECT_NE(strPrinted.find("The log C:\\Temp\\Telmora Sample Game uninstallation.log lists them."),
                std::string::npos)
          << strPrinted;
      const std::string strOutside = tstReadHostFile(Prefix(g_strOutsideLog));
      EXPECT_NE(strOutside.find(c.strKeptLine), std::string::npos) << strOutside;
      EXPECT_NE(strOutside.find("Deleting log file"), std::string::npos) << strOutside;
    } else {
      EXPECT_FALSE(fs::exists(Prefix(g_strOutsideLog))) << strPrinted;
      EXPECT_EQ(strPrinted.find("Refusing"), std::string::npos) << strPrinted;
    }

    // Nothing that stays trips a later run: the game installs and uninstalls again, over what the user kept; a
    // folder of the user's where a link would go is refused before anything is written, and stays.
    if (c.bFolderInTheWay) {
      const std::map<std::string, std::string> mapKept = PrefixTree();
      CScopedVariable faults("TELMORA_FAULTS", nullptr);
      EXPECT_EQ(tstRunProgram(s_ptdPackage->File("Setup.exe"), {s_ptdPackage->File("Unattended.ini")}), 1);
      EXPECT_EQ(WithoutTemp(PrefixTree()), WithoutTemp(mapKept));
      for (const std::string &str : c.astrKept) fs::remove_all(Prefix(str));
    }
    Install();
    EXPECT_EQ(UninstallPrinting(strPrinted), 0) << strPrinted;
    std::map<std::string, std::string> mapAgain = mapStart;
    for (const std::string &str : c.astrOwn) AddToTree(mapAgain, str, At(mapChanged, str));
    // A menu folder that held what stayed was found in place by the new installation, which leaves it.
    for (const std::string &str : c.astrKept) {
      if (str.rfind(g_strMenu, 0) == 0) AddToTree(mapAgain, std::string(g_strMenu) + "/", "");
    }
    EXPECT_EQ(WithoutTemp(PrefixTree()), mapAgain) << strPrinted;
    // The next case starts from the same tree.
    for (const std::string &str : c.astrOwn) fs::remove(Prefix(str));
    fs::remove_all(Prefix("Users/tester/Documents"));
    fs::remove_all(Prefix(g_strMenu));
  }
};

} // namespace

// What a user can do to each kind of item that the installation made outside its folder, and what the
// uninstallation then does: an item the user changed or replaced stays, exactly it (the untouched twin of a
// shortcut goes), and is listed with its reason on the way out and in a log outside the game's folder; an item
// the user removed counts as removed. Either way the uninstallation is complete (status 0), nothing of the game
// stays in its folder (no uninstaller, journal, lock or log), and a new installation and its uninstallation go
// as on a clean machine.
TEST_F(SampleUserChangeTest, WhatTheUserChangedStaysListedAndTheRestGoes) {
  SettleWithTheUsersRegistryFile();
  const std::string strClean = tstReadHostFile(Prefix("HKEY_CURRENT_USER.reg"));
  for (const CUserChange &c : g_aUserChanges) {
    if (c.strKeptLine != nullptr) TryUserChange(c, strClean);
  }
}

TEST_F(SampleUserChangeTest, WhatTheUserRemovedCountsAsRemoved) {
  SettleWithTheUsersRegistryFile();
  const std::string strClean = tstReadHostFile(Prefix("HKEY_CURRENT_USER.reg"));
  for (const CUserChange &c : g_aUserChanges) {
    if (c.strKeptLine == nullptr) TryUserChange(c, strClean);
  }
}

// An uninstallation that could not remove a file (the disk refused it) is incomplete: its uninstaller, journal
// and log stay, and it says so. Run again, it finishes from its journal, and the prefix is as before either
// installation; a new installation then goes as on a clean machine.
TEST_F(SampleInstallTest, APartialUninstallationIsFinishedByTheNextRun) {
  const std::map<std::string, std::string> mapBefore = WithoutTemp(SettleWithTheUsersRegistryFile());
  Install();
  std::string strPrinted;
  {
    CScopedVariable faults("TELMORA_FAULTS", "delete:1:denied:*/Data/Pack00.gro");
    EXPECT_EQ(UninstallPrinting(strPrinted), 1) << strPrinted;
  }
  EXPECT_NE(strPrinted.find("Cannot delete the file C:\\Program Files\\Telmora Sample Game\\Data\\Pack00.gro: "
                            "Permission denied."),
            std::string::npos)
      << strPrinted;
  for (const char *strLeft : {"Bin/Uninstall.exe", "Installation.journal", "Installation.log", "Data/Pack00.gro"}) {
    EXPECT_TRUE(fs::exists(Prefix(g_strGame) + "/" + strLeft)) << strLeft;
  }
  EXPECT_EQ(UninstallPrinting(strPrinted), 0) << strPrinted;
  EXPECT_EQ(strPrinted.find("ERR:"), std::string::npos) << strPrinted;
  EXPECT_EQ(strPrinted.find("FTL:"), std::string::npos) << strPrinted;
  EXPECT_EQ(WithoutTemp(PrefixTree()), mapBefore) << strPrinted;
  Install();
  EXPECT_EQ(UninstallPrinting(strPrinted), 0) << strPrinted;
  EXPECT_EQ(WithoutTemp(PrefixTree()), mapBefore) << strPrinted;
}

// Two installations of the game into two folders share its menu folder, its Desktop link and its registry key.
// The first one's uninstallation leaves the links that the second wrote over its own (listed: they are not
// what it wrote) and removes the strings of the key it made, the second's too; the second's then removes its
// links and finds its strings gone already. Both end as complete; what stays is the menu folder that the first
// made and the second found in place.
TEST_F(SampleInstallTest, TwoInstallationsIntoTwoFoldersEndCleanly) {
  const std::map<std::string, std::string> mapBefore = WithoutTemp(SettleWithTheUsersRegistryFile());
  Install();
  std::string strSecond = tstReadHostFile(s_ptdPackage->File("Unattended.ini"));
  strSecond.insert(strSecond.find('\n') + 1, "DestinationFolder=C:\\Games\\Second\\\n");
  const std::string strSecondIni = sit_tdPrefix.Write("Second.ini", strSecond);
  ASSERT_EQ(tstRunProgram(s_ptdPackage->File("Setup.exe"), {strSecondIni}), 0);
  ASSERT_TRUE(fs::exists(Prefix("Games/Second/Bin/Uninstall.exe")));

  std::string strPrinted;
  EXPECT_EQ(UninstallPrinting(strPrinted), 0) << strPrinted;
  EXPECT_FALSE(fs::exists(Prefix(g_strGame)));
  EXPECT_NE(strPrinted.find("Telmora Sample Game.lnk: its bytes are not those"), std::string::npos) << strPrinted;
  EXPECT_EQ(strPrinted.find("ERR:"), std::string::npos) << strPrinted;
  EXPECT_EQ(UninstallPrinting(strPrinted, "Games/Second"), 0) << strPrinted;
  EXPECT_EQ(strPrinted.find("ERR:"), std::string::npos) << strPrinted;
  fs::remove(Prefix("Second.ini"));
  std::map<std::string, std::string> mapExpected = mapBefore;
  AddToTree(mapExpected, "Users/tester/Start Menu/Programs/Telmora Sample Game/", "");
  EXPECT_EQ(WithoutTemp(PrefixTree()), mapExpected) << strPrinted;
}
