// The installer program installing and uninstalling for real, unattended: the program packed with a
// configuration and a payload, run as a child process with a fresh prefix, the offscreen backend and a custom
// ini that puts the installing page first with "NextAsFinish". The prefix's tree and registry files are
// compared byte for byte before and after.

#include "core/platform/HostFiles.h"
#include "core/platform/Process.h"
#include "core/platform/ShellLink.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/HostFiles.h"
#include "core/testing/TempDir.h"
#include "installer/tests/ChildRunFixture.h"
#include "installer/tests/InstallActionsFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

namespace fs = std::filesystem;

// The payload: a program, text, a larger binary below two folders.
const CIatPayload &UnattendedPayload() {
  static const CIatPayload s_aPayload = {
      {"Bin/Game.exe", iatNoiseBytes(70000, 1)},
      {"Data/One.txt", "one\r\ntwo\r\n"},
      {"Data/Deep/Big.bin", iatNoiseBytes(300000, 2)},
      {"ReadMe.txt", "read me\n"},
  };
  return s_aPayload;
}

const char *const g_strUnattendedInstallDir = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\InstallDir";

// The shipped configuration: what the installation makes (files, a shortcut in the start menu, an internet
// shortcut on the desktop, a registry string) and an uninstall mode whose installing page finishes.
const char *const g_strSetupIni = "[[Setup]]\n"
                                  "ProductNameShort=Game\n"
                                  "[Shortcut00]\n"
                                  "LinkFile=<StartPrograms>/Game/Game.lnk\n"
                                  "TargetFile=<DestinationFolder>Bin/Game.exe\n"
                                  "Description=The game\n"
                                  "[Shortcut01]\n"
                                  "LinkFile=<Desktop>/Game Site.url\n"
                                  "TargetFile=http://www.example.com/game\n"
                                  "[RegKey00]\n"
                                  "Name=HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\InstallDir\n"
                                  "PathValue=<DestinationFolder>\n"
                                  "[InstallMode]\n"
                                  "FirstDialog=DlgWelcome\n"
                                  "[DlgWelcome]\n"
                                  "Class=CInsDlgWizard\n"
                                  "Next=DlgInstalling\n"
                                  "[DlgInstalling]\n"
                                  "Class=CInsDlgInstalling\n"
                                  "Next=DlgDone\n"
                                  "[UninstallMode]\n"
                                  "FirstDialog=DlgUninstalling\n"
                                  "[DlgUninstalling]\n"
                                  "Class=CInsDlgInstalling\n"
                                  "Uninstalling=1\n"
                                  "NextAsFinish=FINISH\n";

// The unattended run: the destination, and the installing page first, finishing the wizard.
const char *const g_strUnattendedIni = "[[Unattended]]\n"
                                       "DestinationFolder=$C:/Program Files/Maker/Game/\n"
                                       "[InstallMode]\n"
                                       "FirstDialog=DlgInstalling\n"
                                       "[DlgInstalling]\n"
                                       "NextAsFinish=FINISH\n";

// Runs a program and gives its exit status; what it printed is in the file.
INDEX RunPrinting(const std::string &strProgram, const std::string &strArgument, const std::string &strOutput) {
  const char *const astrArgs[] = {strArgument.c_str(), nullptr};
  return sysRunProgram(strProgram.c_str(), strArgument.empty() ? nullptr : astrArgs, strOutput.c_str());
}

// How many times the text stands in the output.
size_t CountOf(const std::string &strOutput, const std::string &strText) {
  size_t ct = 0;
  for (size_t i = strOutput.find(strText); i != std::string::npos; i = strOutput.find(strText, i + strText.size())) ct++;
  return ct;
}

class UnattendedInstallTest : public testing::Test {
protected:
  void SetUp() override {
    ut_tdWork.Write("Config/Setup.ini", g_strSetupIni);
    std::string strList;
    for (const auto &[strName, strBytes] : UnattendedPayload()) {
      ut_tdWork.Write("Payload/" + strName, strBytes);
      strList += strName + "\n";
    }
    ut_tdWork.Write("Config/MediaList.lst", strList);
    Pack();
    ut_strUnattended = ut_tdPrefix.Write("Media/Unattended.ini", g_strUnattendedIni);
  }

  // Packs the setup from the configuration folder and the payload.
  void Pack() {
    const std::string strOut = ut_tdPrefix.File("Media/Setup.exe");
    iatPackSetup(ut_tdWork.File("Config"), ut_tdWork.File("Payload"), strOut);
    ut_strSetup = strOut;
  }

  // Runs the setup with the unattended ini, with more global keys when given; the exit status.
  INDEX Install(const std::string &strMoreKeys = std::string()) {
    std::string strIni = ut_strUnattended;
    if (!strMoreKeys.empty()) {
      strIni = ut_tdPrefix.Write("Media/More.ini", "[[More]]\n" + strMoreKeys + std::string(g_strUnattendedIni).substr(std::string("[[Unattended]]\n").size()));
    }
    const char *const astrArgs[] = {strIni.c_str(), nullptr};
    return sysWaitForProcess(sysStartProcess(ut_strSetup.c_str(), astrArgs));
  }

  // Runs the uninstaller that the installation left, which starts its copy from the temporary folder, waits
  // for it and ends with its exit status: the copy does the work.
  INDEX Uninstall() {
    const std::string strUninstall = ut_tdPrefix.File("Program Files/Maker/Game/Bin/Uninstall.exe");
    EXPECT_TRUE(fs::exists(strUninstall));
    const char *const astrNone[] = {nullptr};
    return sysWaitForProcess(sysStartProcess(strUninstall.c_str(), astrNone));
  }

  // The prefix without what every run of a program leaves on its own (the temporary folder, the media).
  CTreeSnapshot Snapshot() const { return iatSnapshotOfPrefix(ut_tdPrefix.Path()); }
  std::string Read(const std::string &strRelative) const { return ut_tdPrefix.Read(strRelative); }

  CTempDir ut_tdPrefix{true};
  CTempDir ut_tdWork;
  CChildRunEnvironment ut_environment;
  const std::string ut_strUser = "tester";
  std::string ut_strSetup;
  std::string ut_strUnattended;
};

} // namespace

TEST_F(UnattendedInstallTest, InstallsEverythingAndTheUninstallerTakesItAllBack) {
  // A pretended run first: it settles what any run of the program makes in the prefix (the seeded shell
  // folders); a second one then changes nothing at all.
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Program Files/Maker/Game")));

  ASSERT_EQ(Install(), 0);
  const std::string strDest = "Program Files/Maker/Game/";
  for (const auto &[strName, strBytes] : UnattendedPayload()) {
    EXPECT_TRUE(Read(strDest + strName) == strBytes) << strName;
  }
  // The uninstaller is the program with its configuration archive, without the payload.
  const std::string strUninstaller = Read(strDest + "Bin/Uninstall.exe");
  const std::string strSetup = Read("Media/Setup.exe");
  EXPECT_GT(strUninstaller.size(), 0u);
  EXPECT_LT(strUninstaller.size(), strSetup.size());
  EXPECT_EQ(strSetup.compare(0, strUninstaller.size(), strUninstaller), 0);
  EXPECT_NE(Read(strDest + "Installation.log").find("Copying file"), std::string::npos);
  EXPECT_FALSE(Read(strDest + "Installation.dat").empty());
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File(strDest + "Installation.kept"))) << "kept copies go after success";
  // The shortcuts: a shell link with its desktop entry in the start menu, an internet shortcut.
  const std::string strLink = Read("Users/" + ut_strUser + "/Start Menu/Programs/Game/Game.lnk");
  ASSERT_GE(strLink.size(), 4u);
  EXPECT_EQ(strLink.substr(0, 4), std::string("\x4C\x00\x00\x00", 4)) << "a shell link's header size";
  EXPECT_NE(Read("Users/" + ut_strUser + "/Desktop/Game Site.url").find("URL=http://www.example.com/game"), std::string::npos);
  EXPECT_NE(Read("HKEY_LOCAL_MACHINE.reg").find("\"InstallDir\"="), std::string::npos);

  // The user's own file in the installation folder, and the folder that holds it, outlive the uninstall.
  ut_tdPrefix.Write(strDest + "Saves/slot1.sav", "mine");
  // The installation folder holds the user's folder, so both stay; that is a complete uninstallation, with
  // the kept folder in the log. Everything else went, the folder made above the installation folder too.
  EXPECT_EQ(Uninstall(), 0);
  CTreeSnapshot tsExpected = tsBefore;
  tsExpected["Program Files/Maker"] = "<dir>";
  tsExpected["Program Files/Maker/Game"] = "<dir>";
  tsExpected["Program Files/Maker/Game/Saves"] = "<dir>";
  tsExpected["Program Files/Maker/Game/Saves/slot1.sav"] = "mine";
  // The registry file of the machine keys was first written by the installation, the platform's seeded
  // shell folders with the string: the record knows that, and the uninstallation deletes the file again.
  ASSERT_EQ(tsBefore.count("HKEY_LOCAL_MACHINE.reg"), 0u);
  const CTreeSnapshot tsAfter = Snapshot();
  EXPECT_TRUE(tsAfter == tsExpected) << iatDiff(tsExpected, tsAfter);
}

// This test's configuration has none of the GUI's files (fonts, cursors, icons), as a product's own
// configuration may lack them: the setup and the uninstaller each name what is missing as an error and run on
// without it, and no code guard fires, so that no report is left beside either program.
TEST_F(UnattendedInstallTest, AConfigurationWithoutTheGuisFilesNamesThemAndLeavesNoCodeGuardReport) {
  const std::string strInstalled = ut_tdPrefix.File("Media/install.txt");
  ASSERT_EQ(RunPrinting(ut_strSetup, ut_strUnattended, strInstalled), 0);
  const std::string strUninstalled = ut_tdPrefix.File("Media/uninstall.txt");
  ASSERT_EQ(RunPrinting(ut_tdPrefix.File("Program Files/Maker/Game/Bin/Uninstall.exe"), std::string(), strUninstalled),
            0);
  for (const std::string &strOutput : {strInstalled, strUninstalled}) {
    const std::string strPrinted = tstReadHostFile(strOutput);
    EXPECT_NE(strPrinted.find("ERR:  Missing cursor image 'Content/TelmoraEditor2/Gui/Default/Cursors/Cursors.tga'"),
              std::string::npos)
        << strPrinted;
    EXPECT_NE(strPrinted.find("ERR:  Could not open file! (Content/TelmoraEditor2/Gui/Default/Fonts/Tahoma8.fnt)"),
              std::string::npos)
        << strPrinted;
    EXPECT_EQ(strPrinted.find("Code guard"), std::string::npos) << strPrinted;
  }
  for (const fs::directory_entry &de : fs::recursive_directory_iterator(ut_tdPrefix.Path())) {
    EXPECT_EQ(de.path().filename().string().find("_CodeGuard.rpt"), std::string::npos) << de.path();
  }
}

TEST_F(UnattendedInstallTest, AbortAfterAFailureAtEachKindOfActionLeavesThePrefixAsItWas) {
  struct Case {
    const char *strWhat;
    const char *strFault;
  };
  // Each fails the first write (or rename) of what one kind of action makes; the order of the actions is
  // the log, the uninstaller, the payload, the shortcuts, the registry string and the record. The machine's
  // registry file is first made by the installation: a rollback after the string was set deletes it again.
  const Case acase[] = {
      {"the log", "write:1:diskfull:*/Maker/Game/Installation.log"},
      {"the uninstaller", "write:1:diskfull:*/Maker/Game/Bin/Uninstall.exe*"},
      {"a payload file after others", "write:1:diskfull:*/Maker/Game/Data/Deep/Big.bin"},
      {"a payload file that its worker could not make",
       "create:1:denied:*/Maker/Game/Data/One.txt;write:1:diskfull:*/Maker/Game/Data/One.txt"},
      {"the shell link", "write:1:denied:*/Game/Game.lnk"},
      {"the internet shortcut", "write:1:denied:*/Game Site.url"},
      {"the registry string", "rename:1:denied:*HKEY_LOCAL_MACHINE.reg"},
      {"the record", "write:1:diskfull:*/Maker/Game/Installation.dat.tmp"},
  };
  // An unattended run asks nothing: it aborts by itself. Were the error box shown, this script would answer
  // it with "&Retry", and the installation would end well instead.
  const std::string strScript = ut_tdPrefix.Write("Media/retry.txt", "key R\n");
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  // A file of an earlier installation that the copy overwrites: the rollback puts it back.
  ut_tdPrefix.Write("Program Files/Maker/Game/ReadMe.txt", "an older read me\n");
  const CTreeSnapshot tsBefore = Snapshot();
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    CScopedVariable faults("TELMORA_FAULTS", c.strFault);
    CScopedVariable script("TELMORA_INPUT_SCRIPT", strScript.c_str());
    EXPECT_EQ(Install(), 1) << "a rolled back installation fails";
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
  }
}

TEST_F(UnattendedInstallTest, TheDestinationOfACustomIniMayBeWrittenAsTheUserWouldTypeIt) {
  const std::string strElsewhere = ut_tdWork.File("Elsewhere/Game");
  struct Case {
    std::string strIniLine; // bytes of the ini, UTF-8 without a byte-order mark
    std::string strHostFolder;
    bool bRegistered; // the registry string holds the installation folder (a host path, as the system's paths are)
  };
  const Case aCases[] = {
      {"DestinationFolder=C:\\Games\\Telmora\\", ut_tdPrefix.File("Games/Telmora"), true},
      {"DestinationFolder=C:/Games/Forward/", ut_tdPrefix.File("Games/Forward"), false},
      // A host path outside the prefix, without its trailing slash: the log still lands inside.
      {"DestinationFolder=" + strElsewhere, strElsewhere, true},
      {"DestinationFolder=$C:/Games/NoSlash", ut_tdPrefix.File("Games/NoSlash"), false},
      // Letters outside ASCII in an ini saved as UTF-8 without a byte-order mark.
      {"DestinationFolder=C:\\Jeux \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\\",
       ut_tdPrefix.File("Jeux \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"), true},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strIniLine);
    const std::string strIni = ut_tdPrefix.Write("Media/Custom.ini", "[[Custom]]\n" + c.strIniLine +
                                                                         "\n[InstallMode]\nFirstDialog=DlgInstalling\n"
                                                                         "[DlgInstalling]\nNextAsFinish=FINISH\n");
    const char *const astrArgs[] = {strIni.c_str(), nullptr};
    ASSERT_EQ(sysWaitForProcess(sysStartProcess(ut_strSetup.c_str(), astrArgs)), 0);
    for (const auto &[strName, strBytes] : UnattendedPayload()) {
      EXPECT_TRUE(tstReadHostFile(c.strHostFolder + "/" + strName) == strBytes) << strName;
    }
    EXPECT_NE(tstReadHostFile(c.strHostFolder + "/Installation.log").find("Copying file"), std::string::npos);
    EXPECT_TRUE(fs::exists(c.strHostFolder + "/Installation.dat"));
    if (c.bRegistered) {
      // Windows-shaped, as the registry holds paths ("C:\Games\Telmora\", "Z:\tmp\...\"), each backslash
      // doubled in the file.
      std::string strWindows = c.strHostFolder.rfind(ut_tdPrefix.Path() + "/", 0) == 0
                                   ? "C:" + c.strHostFolder.substr(ut_tdPrefix.Path().size())
                                   : "Z:" + c.strHostFolder;
      strWindows += "/";
      std::string strInFile;
      for (char ch : strWindows) strInFile += ch == '/' ? std::string("\\\\") : std::string(1, ch);
      EXPECT_NE(Read("HKEY_LOCAL_MACHINE.reg").find("\"InstallDir\"=\"" + strInFile + "\""),
                std::string::npos)
          << Read("HKEY_LOCAL_MACHINE.reg");
    }
  }
}

// A custom ini that moves a shortcut, renames a registry string and chooses the destination (as a user types a
// drive path, and a host path outside the prefix): the installation keeps it beside the uninstaller, and
// everything of the product goes, the kept file with it.
TEST_F(UnattendedInstallTest, AnInstallationThatACustomIniChangedIsUninstalledWhole) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  struct Case {
    std::string strDestinationLine;
    std::string strHostFolder;
  };
  const Case aCases[] = {
      {"DestinationFolder=C:\\Games\\New\\", ut_tdPrefix.File("Games/New")},
      {"DestinationFolder=" + ut_tdWork.File("Elsewhere/Game"), ut_tdWork.File("Elsewhere/Game")},
  };
  const std::string strLink = ut_tdPrefix.File("Users/" + ut_strUser + "/Start Menu/Programs/Other/x.lnk");
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strDestinationLine);
    const std::string strIniText = "[[Custom]]\n" + c.strDestinationLine +
                                   "\n[Shortcut00]\nLinkFile=<StartPrograms>/Other/x.lnk\n"
                                   "[RegKey00]\nName=HKEY_CURRENT_USER\\Software\\Telmora\\Other\\X\n"
                                   "[InstallMode]\nFirstDialog=DlgInstalling\n[DlgInstalling]\nNextAsFinish=FINISH\n";
    const std::string strIni = ut_tdPrefix.Write("Media/Custom.ini", strIniText);
    const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
    ASSERT_EQ(RunPrinting(ut_strSetup, strIni, strOutput), 0) << tstReadHostFile(strOutput);
    EXPECT_TRUE(fs::exists(strLink));
    EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Users/" + ut_strUser + "/Start Menu/Programs/Game/Game.lnk")));
    EXPECT_NE(Read("HKEY_CURRENT_USER.reg").find("[HKEY_CURRENT_USER\\Software\\Telmora\\Other]\n\"X\"="),
              std::string::npos)
        << Read("HKEY_CURRENT_USER.reg");
    EXPECT_EQ(tstReadHostFile(c.strHostFolder + "/Bin/Uninstall.ini"), strIniText);

    EXPECT_EQ(RunPrinting(c.strHostFolder + "/Bin/Uninstall.exe", "", strOutput), 0) << tstReadHostFile(strOutput);
    EXPECT_EQ(tstReadHostFile(strOutput).find("Refusing"), std::string::npos) << tstReadHostFile(strOutput);
    EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
    EXPECT_FALSE(fs::exists(c.strHostFolder));
  }
}

// Two installations into one folder, each with a custom ini of its own that moves the shortcut and renames the
// registry string: the folder keeps the second ini alone, and the record carries the first installation's link
// and string too. The uninstaller removes both installations' whole, on its first run.
TEST_F(UnattendedInstallTest, TwoInstallationsIntoOneFolderWithTwoCustomInisAreUninstalledWhole) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
  for (const char *strWhich : {"First", "Second"}) {
    const std::string strIni = ut_tdPrefix.Write(
        "Media/Custom.ini", std::string("[[Custom]]\nDestinationFolder=C:\\Games\\Twice\\\n[Shortcut00]\nLinkFile="
                                        "<StartPrograms>/") +
                                strWhich + "/x.lnk\n[RegKey00]\nName=HKEY_CURRENT_USER\\Software\\Telmora\\" + strWhich +
                                "\\X\n[InstallMode]\nFirstDialog=DlgInstalling\n[DlgInstalling]\nNextAsFinish=FINISH\n");
    ASSERT_EQ(RunPrinting(ut_strSetup, strIni, strOutput), 0) << tstReadHostFile(strOutput);
  }
  for (const char *strWhich : {"First", "Second"}) {
    EXPECT_TRUE(fs::exists(ut_tdPrefix.File("Users/tester/Start Menu/Programs/" + std::string(strWhich) + "/x.lnk")));
    EXPECT_NE(Read("HKEY_CURRENT_USER.reg").find("[HKEY_CURRENT_USER\\Software\\Telmora\\" + std::string(strWhich) + "]"),
              std::string::npos);
  }
  EXPECT_EQ(RunPrinting(ut_tdPrefix.File("Games/Twice/Bin/Uninstall.exe"), "", strOutput), 0)
      << tstReadHostFile(strOutput);
  EXPECT_EQ(tstReadHostFile(strOutput).find("Refusing"), std::string::npos) << tstReadHostFile(strOutput);
  EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Games/Twice")));
}

// A shortcut whose link file a custom ini puts at a host path outside every shell folder: the uninstaller
// removes the link and the folders that its installation made for it.
TEST_F(UnattendedInstallTest, AShortcutAtAHostPathIsUninstalledWithItsFolders) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strLink = ut_tdWork.File("Links/Game/x.lnk");
  const std::string strIni = ut_tdPrefix.Write("Media/Custom.ini", "[[Custom]]\nDestinationFolder=$C:/Program Files/Maker/"
                                                                     "Game/\n[Shortcut00]\nLinkFile=" + strLink +
                                                                     "\n[InstallMode]\nFirstDialog=DlgInstalling\n"
                                                                     "[DlgInstalling]\nNextAsFinish=FINISH\n");
  const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
  ASSERT_EQ(RunPrinting(ut_strSetup, strIni, strOutput), 0) << tstReadHostFile(strOutput);
  CShellLinkData sld;
  ASSERT_TRUE(sysReadShellLink(strLink.c_str(), sld));
  EXPECT_EQ(Uninstall(), 0);
  EXPECT_FALSE(fs::exists(ut_tdWork.File("Links")));
  EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
}

// The kept custom ini deleted after the installation: the uninstaller says so, and removes the installation
// whole all the same, a shortcut that the custom ini moved too: what may go is judged by what is there, not by
// any ini. A kept file that is no ini file any more stops the uninstaller before it removes anything, with the
// file and the line.
TEST_F(UnattendedInstallTest, AMissingKeptCustomIniIsSaidAndTheInstallationStillGoesWhole) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  struct Case {
    const char *strWhat;
    const char *strMoreKeys;
    const char *strKeptText; // what the kept file becomes; null: it is deleted
    INDEX iStatus;           // the uninstaller's
    const char *strPrinted;  // what the uninstaller says
  };
  const Case aCases[] = {
      {"the destination alone", "", nullptr, 0,
       "C:\\Games\\Kept\\Bin\\Uninstall.ini, the custom ini file that the installation was made with, is missing "
       "already."},
      {"a broken file", "", "no ini file\n", 1,
       "C:\\Games\\Kept\\Bin\\Uninstall.ini(1): missing installer tag file identifier."},
      {"a moved shortcut", "[Shortcut00]\nLinkFile=<StartPrograms>/Other/x.lnk\n", nullptr, 0,
       "C:\\Games\\Kept\\Bin\\Uninstall.ini, the custom ini file that the installation was made with, is missing "
       "already."},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    const std::string strIni =
        ut_tdPrefix.Write("Media/Custom.ini", std::string("[[Custom]]\nDestinationFolder=C:\\Games\\Kept\\\n") +
                                                  c.strMoreKeys +
                                                  "[InstallMode]\nFirstDialog=DlgInstalling\n"
                                                  "[DlgInstalling]\nNextAsFinish=FINISH\n");
    const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
    ASSERT_EQ(RunPrinting(ut_strSetup, strIni, strOutput), 0) << tstReadHostFile(strOutput);
    if (c.strKeptText == nullptr) {
      ASSERT_TRUE(fs::remove(ut_tdPrefix.File("Games/Kept/Bin/Uninstall.ini")));
    } else {
      ut_tdPrefix.Write("Games/Kept/Bin/Uninstall.ini", c.strKeptText);
    }

    EXPECT_EQ(RunPrinting(ut_tdPrefix.File("Games/Kept/Bin/Uninstall.exe"), "", strOutput), c.iStatus)
        << tstReadHostFile(strOutput);
    const std::string strPrinted = tstReadHostFile(strOutput);
    EXPECT_NE(strPrinted.find(c.strPrinted), std::string::npos) << strPrinted;
    if (c.iStatus == 0) {
      EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
      continue;
    }
    for (const auto &[strName, strBytes] : UnattendedPayload()) {
      EXPECT_TRUE(Read("Games/Kept/" + strName) == strBytes) << strName;
    }
    EXPECT_TRUE(fs::exists(ut_tdPrefix.File("Games/Kept/Installation.dat")));
  }
}

// An installation killed at several points (as kill -9 ends it: nothing flushed, nothing undone) leaves its
// journal, and the next run in that folder rolls it back first: an installation, which then completes, or
// the uninstaller that the killed run had copied already. The file of an earlier installation that the
// killed run had moved aside comes back, and no kept copy is left behind.
TEST_F(UnattendedInstallTest, AnInstallationKilledAtAnyPointIsRolledBackByTheNextRun) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const std::string strDest = "Program Files/Maker/Game/";
  ut_tdPrefix.Write(strDest + "ReadMe.txt", "an older read me\n");
  const CTreeSnapshot tsBefore = Snapshot();
  CTreeSnapshot tsWithoutOlder = tsBefore;
  tsWithoutOlder.erase(strDest + "ReadMe.txt");
  struct Case {
    const char *strWhere;
    const char *strRule; // the fault rule that kills the run
    bool bUninstall;     // the next run is the uninstaller (else the installation again)
  };
  const Case acase[] = {
      {"the journal being written", "write:1:kill:*/Maker/Game/*", false},
      {"the journal's first note", "write:2:kill:*/Maker/Game/*", false},
      {"the log", "write:1:kill:*/Maker/Game/Installation.log", false},
      {"the uninstaller's copy", "write:3:kill:*/Maker/Game/Bin/Uninstall.exe.tmp", false},
      // The custom ini that the uninstaller reads, kept beside it.
      {"the kept custom ini being made", "create:1:kill:*/Maker/Game/Bin/Uninstall.ini", true},
      {"the kept custom ini being written", "write:1:kill:*/Maker/Game/Bin/Uninstall.ini", false},
      {"a payload file", "write:2:kill:*/Maker/Game/Data/Deep/Big.bin", true},
      // Files made new in folders that the run made: the journal names each before it is made.
      {"the uninstaller being made", "create:1:kill:*/Maker/Game/Bin/Uninstall.exe.tmp", false},
      {"a payload file being made", "create:1:kill:*/Maker/Game/Data/One.txt", true},
      {"a payload file being made deeper", "create:1:kill:*/Maker/Game/Data/Deep/Big.bin", false},
      // Made by the copies' workers once the journal names the batch: the first of it, and one being written.
      {"the first payload file being made", "create:1:kill:*/Maker/Game/Bin/Game.exe", true},
      {"a payload file being written", "write:1:kill:*/Maker/Game/Bin/Game.exe", false},
      // A file that its worker could not make, copied again on the installer's thread.
      {"a payload file copied again", "create:1:denied:*/Maker/Game/Data/One.txt;write:1:kill:*/Maker/Game/Data/One.txt",
       true},
      {"the older file moving aside", "rename:1:kill:*/Maker/Game/ReadMe.txt", true},
      {"the older file moved aside", "write:1:kill:*/Maker/Game/ReadMe.txt", false},
      {"the record", "write:1:kill:*/Maker/Game/Installation.dat*", true},
  };
  INDEX ctUninstalled = 0;
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhere);
    {
      CScopedVariable faults("TELMORA_FAULTS", c.strRule);
      ASSERT_EQ(Install(), 137);
    }
    // The journal, or at the first write the journal being written, which no action had followed yet.
    EXPECT_TRUE(fs::exists(ut_tdPrefix.File(strDest + "Installation.journal")) ||
                fs::exists(ut_tdPrefix.File(strDest + "Installation.journal.tmp")));
    // The uninstaller is there to run once its copy is whole: the copy gives it its run bit last.
    const std::string strUninstaller = ut_tdPrefix.File(strDest + "Bin/Uninstall.exe");
    const bool bUninstall = c.bUninstall && fs::exists(strUninstaller) &&
                            (fs::status(strUninstaller).permissions() & fs::perms::owner_exec) != fs::perms::none;
    if (bUninstall) {
      ctUninstalled++;
      EXPECT_EQ(Uninstall(), 0);
      const CTreeSnapshot tsAfter = Snapshot();
      EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
      continue;
    }
    ASSERT_EQ(Install(), 0);
    for (const auto &[strName, strBytes] : UnattendedPayload()) EXPECT_TRUE(Read(strDest + strName) == strBytes) << strName;
    EXPECT_FALSE(fs::exists(ut_tdPrefix.File(strDest + "Installation.journal")));
    EXPECT_FALSE(fs::exists(ut_tdPrefix.File(strDest + "Installation.kept")));
    EXPECT_EQ(Uninstall(), 0);
    // The completed installation replaced the older file for good; the rest is as it was.
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsWithoutOlder) << iatDiff(tsWithoutOlder, tsAfter);
    ut_tdPrefix.Write(strDest + "ReadMe.txt", "an older read me\n");
  }
  EXPECT_GT(ctUninstalled, 0) << "no kill point left a whole uninstaller";
}

// The uninstaller's copy is written beside its place and renamed into it when whole, with its run bit and
// flushed to the disk: an installation killed while it is made leaves a whole uninstaller that runs, or none,
// and its log says what puts the folder right. Running Setup.exe again does: the stand-in goes, and the
// installation completes with an uninstaller that takes everything back.
TEST_F(UnattendedInstallTest, AnInstallationKilledWhileItWritesTheUninstallerLeavesAWholeOneOrNone) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strDest = "Program Files/Maker/Game/";
  const std::string strSetup = Read("Media/Setup.exe");
  struct Case {
    const char *strWhere;
    const char *strRule; // the fault rule that kills the installation
  };
  const Case acase[] = {
      {"its first bytes", "write:1:kill:*/Maker/Game/Bin/Uninstall.exe*"},
      {"its middle", "write:40:kill:*/Maker/Game/Bin/Uninstall.exe*"},
      {"its flush to the disk", "sync:1:kill:*/Maker/Game/Bin/Uninstall.exe*"},
      {"its rename into place", "rename:1:kill:*/Maker/Game/Bin/Uninstall.exe*"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhere);
    {
      CScopedVariable faults("TELMORA_FAULTS", c.strRule);
      ASSERT_EQ(Install(), 137);
    }
    const std::string strUninstaller = ut_tdPrefix.File(strDest + "Bin/Uninstall.exe");
    const bool bLeft = fs::exists(strUninstaller);
    const std::string strLeft = bLeft ? Read(strDest + "Bin/Uninstall.exe") : std::string();
    EXPECT_TRUE(!bLeft || access(strUninstaller.c_str(), X_OK) == 0);
    EXPECT_NE(Read(strDest + "Installation.log").find("running Setup.exe again puts the folder right"),
              std::string::npos);
    ASSERT_EQ(Install(), 0);
    EXPECT_FALSE(fs::exists(ut_tdPrefix.File(strDest + "Bin/Uninstall.exe.tmp")));
    EXPECT_EQ(access(strUninstaller.c_str(), X_OK), 0);
    // The program with its configuration archive, without the payload: what a kill left, when it left one.
    const std::string strWhole = Read(strDest + "Bin/Uninstall.exe");
    EXPECT_TRUE(!strWhole.empty() && strWhole.size() < strSetup.size() &&
                strSetup.compare(0, strWhole.size(), strWhole) == 0);
    EXPECT_TRUE(!bLeft || strLeft == strWhole) << strLeft.size() << " of " << strWhole.size() << " bytes";
    EXPECT_EQ(Uninstall(), 0);
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
  }
}

// A run killed between making a stand-in and renaming it into place leaves the stand-in: at the rename of
// the registry file's rewrite and of the shell link's, and at the rename of the journal itself, the first
// rename of a run (before it, the run had made the installation folder and nothing else). Either way of
// recovering removes it with the rest of what the run did: running Setup.exe again (whose installation
// completes, or fails and is rolled back), or the uninstaller that the killed run had made. Afterwards the tree
// holds no stand-in.
TEST_F(UnattendedInstallTest, TheRecoveryRemovesTheStandInsThatAKilledRunLeft) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strDest = "Program Files/Maker/Game/";
  enum Way { W_SETUP, W_FAILING_SETUP, W_UNINSTALLER };
  struct Case {
    const char *strWhere;
    const char *strRule;      // the fault rule that kills the installation
    const char *strStandIn;   // the start of the stand-in's name, in the prefix
    Way eWay;
  };
  const Case acase[] = {
      {"the registry's rewrite, Setup.exe again", "rename:1:kill:*/HKEY_LOCAL_MACHINE.reg", "HKEY_LOCAL_MACHINE.reg.",
       W_SETUP},
      {"the registry's rewrite, the uninstaller", "rename:1:kill:*/HKEY_LOCAL_MACHINE.reg", "HKEY_LOCAL_MACHINE.reg.",
       W_UNINSTALLER},
      {"the shell link's rename, Setup.exe again", "rename:1:kill:*/Game/Game.lnk",
       "Users/tester/Start Menu/Programs/Game/Game.lnk.", W_SETUP},
      {"the shell link's rename, the uninstaller", "rename:1:kill:*/Game/Game.lnk",
       "Users/tester/Start Menu/Programs/Game/Game.lnk.", W_UNINSTALLER},
      {"the journal's rename, Setup.exe again", "rename:1:kill:*/Maker/Game/Installation.journal*",
       "Program Files/Maker/Game/Installation.journal.tmp", W_SETUP},
      {"the journal's rename, Setup.exe again failing", "rename:1:kill:*/Maker/Game/Installation.journal*",
       "Program Files/Maker/Game/Installation.journal.tmp", W_FAILING_SETUP},
  };
  const auto StandIns = [&](const std::string &strStart) {
    INDEX ct = 0;
    for (const auto &[strPath, strBytes] : Snapshot()) ct += strPath.rfind(strStart, 0) == 0 ? 1 : 0;
    return ct;
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhere);
    {
      CScopedVariable faults("TELMORA_FAULTS", c.strRule);
      ASSERT_EQ(Install(), 137);
    }
    ASSERT_EQ(StandIns(c.strStandIn), 1);
    if (c.eWay == W_UNINSTALLER) {
      EXPECT_EQ(Uninstall(), 0);
    } else if (c.eWay == W_FAILING_SETUP) {
      CScopedVariable faults("TELMORA_FAULTS", "write:1:diskfull:*/Maker/Game/Data/One.txt");
      EXPECT_EQ(Install(), 1);
    } else {
      EXPECT_EQ(Install(), 0);
      EXPECT_EQ(StandIns(c.strStandIn), 0);
      EXPECT_EQ(Uninstall(), 0);
    }
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
  }
}

// An installation killed while it writes a shortcut, at any of its writes: the shell link, its desktop entry and
// the internet shortcut are each written beside their place and renamed in, and the journal knows their bytes
// before the first of them. Either way of recovering takes back what the killed run was writing, whatever of it
// was written, without refusing any of it; afterwards the tree is as it was.
TEST_F(UnattendedInstallTest, AnInstallationKilledAtAnyShortcutWriteIsRolledBack) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  struct Case {
    const char *strWhere;
    const char *strRule; // the fault rule that kills the installation
  };
  const Case acase[] = {
      {"the internet shortcut's write", "write:1:kill:*/Game Site.url"},
      {"the internet shortcut's rename", "rename:1:kill:*/Game Site.url"},
      {"the shell link's write", "write:1:kill:*/Game/Game.lnk"},
      {"the desktop entry's write", "write:1:kill:*/Game/Game.desktop"},
      {"the desktop entry's rename", "rename:1:kill:*/Game/Game.desktop"},
  };
  const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
  for (const Case &c : acase) {
    for (const bool bUninstaller : {false, true}) {
      SCOPED_TRACE(std::string(c.strWhere) + (bUninstaller ? ", the uninstaller" : ", Setup.exe again"));
      {
        CScopedVariable faults("TELMORA_FAULTS", c.strRule);
        ASSERT_EQ(Install(), 137);
      }
      if (bUninstaller) {
        EXPECT_EQ(RunPrinting(ut_tdPrefix.File("Program Files/Maker/Game/Bin/Uninstall.exe"), "", strOutput), 0);
      } else {
        EXPECT_EQ(RunPrinting(ut_strSetup, ut_strUnattended, strOutput), 0);
        EXPECT_EQ(Uninstall(), 0);
      }
      const std::string strPrinted = tstReadHostFile(strOutput);
      EXPECT_EQ(strPrinted.find("Refusing"), std::string::npos) << strPrinted;
      EXPECT_EQ(strPrinted.find("Cannot"), std::string::npos) << strPrinted;
      const CTreeSnapshot tsAfter = Snapshot();
      EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
    }
  }
}

// An uninstallation killed at a delete (as kill -9 ends it) is finished by running the uninstaller again:
// at its first delete (the record), at an early and a middle one, and at the last file of the product, the
// uninstaller itself. The rerun takes what is gone as gone and leaves what an uninterrupted uninstallation
// leaves: nothing of the product, no empty folder of it, the user's own file where it was.
TEST_F(UnattendedInstallTest, AnUninstallationKilledAtAnyDeleteIsFinishedByTheNextRun) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  ut_tdPrefix.Write("Users/" + ut_strUser + "/Desktop/mine.txt", "the user's own");
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strDest = "Program Files/Maker/Game/";
  struct Case {
    const char *strWhere;
    const char *strRule;      // the fault rule that kills the uninstallation
    const char *strRerunRule; // the one that kills the rerun that finishes it as well, or null
  };
  const Case acase[] = {
      {"the first delete", "delete:1:kill:*/Maker/Game/*", nullptr},
      {"an early delete", "delete:2:kill:*/Maker/Game/*", nullptr},
      {"a middle delete", "delete:5:kill:*/Maker/Game/*", nullptr},
      {"the last file", "delete:1:kill:*/Maker/Game/Bin/Uninstall.exe", nullptr},
      {"a middle delete, then the rerun at the last file", "delete:5:kill:*/Maker/Game/*",
       "delete:1:kill:*/Maker/Game/Bin/Uninstall.exe"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhere);
    ASSERT_EQ(Install(), 0);
    {
      CScopedVariable faults("TELMORA_FAULTS", c.strRule);
      ASSERT_EQ(Uninstall(), 137);
    }
    ASSERT_TRUE(fs::exists(ut_tdPrefix.File(strDest + "Bin/Uninstall.exe")));
    if (c.strRerunRule != nullptr) {
      CScopedVariable faults("TELMORA_FAULTS", c.strRerunRule);
      ASSERT_EQ(Uninstall(), 137);
      ASSERT_TRUE(fs::exists(ut_tdPrefix.File(strDest + "Bin/Uninstall.exe")));
    }
    EXPECT_EQ(Uninstall(), 0);
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
  }
}

// A full disk is a common reason to uninstall: when the uninstallation's journal cannot be written, the
// uninstallation says that an interruption of it could not be finished by a rerun, and removes everything.
TEST_F(UnattendedInstallTest, AnUninstallationWhoseJournalCannotBeWrittenStillRemovesEverything) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  ASSERT_EQ(Install(), 0);
  const std::string strDest = "Program Files/Maker/Game/";
  const std::string strOutput = ut_tdPrefix.File("Media/uninstall.txt");
  {
    // Full as a disk is: every write fails, the write-out of the stream's cache at its close and any after it.
    CScopedVariable faults("TELMORA_FAULTS", "write:1:diskfull:*/Maker/Game/Installation.journal*;"
                                             "write:2:diskfull:*/Maker/Game/Installation.journal*;"
                                             "write:3:diskfull:*/Maker/Game/Installation.journal*");
    EXPECT_EQ(RunPrinting(ut_tdPrefix.File(strDest + "Bin/Uninstall.exe"), std::string(), strOutput), 0);
  }
  const std::string strPrinted = tstReadHostFile(strOutput);
  EXPECT_NE(strPrinted.find("an interruption of this uninstallation cannot be finished by running it again"),
            std::string::npos)
      << strPrinted;
  // Said once, as what it is: a warning, the journal named as the user knows it.
  EXPECT_EQ(CountOf(strPrinted, "No space left on device"), 1u) << strPrinted;
  EXPECT_EQ(CountOf(strPrinted, "C:\\Program Files\\Maker\\Game\\Installation.journal"), 1u) << strPrinted;
  EXPECT_EQ(strPrinted.find("$C:/"), std::string::npos) << strPrinted;
  const CTreeSnapshot tsAfter = Snapshot();
  EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
}

// An uninstallation that could not delete a file keeps its journal and the uninstaller, though the record is
// gone: running the uninstaller again, once the file can go, removes what the first run left.
TEST_F(UnattendedInstallTest, APartialUninstallationIsFinishedByTheNextRun) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  ASSERT_EQ(Install(), 0);
  const std::string strDest = "Program Files/Maker/Game/";
  {
    CScopedVariable faults("TELMORA_FAULTS", "delete:1:denied:*/Maker/Game/Data/One.txt");
    ASSERT_EQ(Uninstall(), 1);
  }
  EXPECT_EQ(Read(strDest + "Data/One.txt"), "one\r\ntwo\r\n");
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File(strDest + "Installation.dat")));
  EXPECT_TRUE(fs::exists(ut_tdPrefix.File(strDest + "Installation.journal")));
  ASSERT_TRUE(fs::exists(ut_tdPrefix.File(strDest + "Bin/Uninstall.exe")));
  EXPECT_EQ(Uninstall(), 0);
  const CTreeSnapshot tsAfter = Snapshot();
  EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
}

// The folder page refuses a volume with less free space than "RequiredSpace"; an unattended run, which has
// no folder page, refuses it the same way before it changes anything.
TEST_F(UnattendedInstallTest, AnUnattendedRunHonoursTheRequiredSpace) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  {
    CScopedVariable faults("TELMORA_FAULTS", "space:1048575:*");
    const std::string strIni =
        ut_tdPrefix.Write("Media/Space.ini", std::string("[[Space]]\nRequiredSpace=1MB\n") +
                                                 (g_strUnattendedIni + std::string("[[Unattended]]\n").size()));
    const std::string strOutput = ut_tdPrefix.File("Media/space.txt");
    EXPECT_EQ(RunPrinting(ut_strSetup, strIni, strOutput), 1);
    // The folder as the user knows it.
    EXPECT_NE(tstReadHostFile(strOutput).find("There is not enough space to install into C:\\Program Files\\Maker\\"
                                              "Game\\: 1048576 bytes are required, 1048575 are free."),
              std::string::npos)
        << tstReadHostFile(strOutput);
  }
  const CTreeSnapshot tsAfter = Snapshot();
  EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
  // Exactly the space required is enough.
  CScopedVariable faults("TELMORA_FAULTS", "space:1048576:*");
  EXPECT_EQ(Install("RequiredSpace=1MB\n"), 0);
  EXPECT_TRUE(fs::exists(ut_tdPrefix.File("Program Files/Maker/Game/Installation.dat")));
}

// A failure before the first page (here a custom ini that cannot be read) ends the run with a failure. A user
// who is there reads it in a box in the program's window, which waits for an answer; an unattended run, which
// nobody answers, logs it and ends at once.
TEST_F(UnattendedInstallTest, AFailureBeforeTheFirstPageIsShownInABoxWhenSomebodyIsThere) {
  const std::string strShot = ut_tdPrefix.File("Media/box.tga");
  const std::string strScript = ut_tdPrefix.Write("Media/box.txt", "idle\nsave box.tga\nkey Enter\n");
  CScopedVariable script("TELMORA_INPUT_SCRIPT", strScript.c_str());
  {
    SCOPED_TRACE("attended: the ini named on the command line is missing");
    const std::string strMissing = ut_tdPrefix.File("Media/Missing.ini");
    const char *const astrArgs[] = {strMissing.c_str(), nullptr};
    EXPECT_EQ(sysWaitForProcess(sysStartProcess(ut_strSetup.c_str(), astrArgs)), 1);
    EXPECT_TRUE(fs::exists(strShot)) << "the window with the box waited for the script";
  }
  fs::remove(strShot);
  {
    SCOPED_TRACE("unattended: the unattended ini is malformed after its first page was read");
    const std::string strBroken =
        ut_tdPrefix.Write("Media/Broken.ini", std::string(g_strUnattendedIni) + "[[Again]]\n");
    const char *const astrArgs[] = {strBroken.c_str(), nullptr};
    EXPECT_EQ(sysWaitForProcess(sysStartProcess(ut_strSetup.c_str(), astrArgs)), 1);
    EXPECT_FALSE(fs::exists(strShot)) << "nobody was asked";
  }
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Program Files/Maker/Game"))) << "nothing was installed";
}

// An attended uninstallation that cannot remove a file ends on the wizard's last page, which says what stayed
// and where the log is, and waits for the user; the log is kept and the uninstaller ends with a failure.
TEST_F(UnattendedInstallTest, APartialUninstallationEndsOnAPageThatWaitsAndKeepsTheLog) {
  std::string strIni = g_strSetupIni;
  const std::string strFinishing = "Uninstalling=1\nNextAsFinish=FINISH\n";
  ASSERT_NE(strIni.find(strFinishing), std::string::npos);
  strIni.replace(strIni.find(strFinishing), strFinishing.size(),
                 "Uninstalling=1\nNext=DlgUninstallDone\n"
                 "[DlgUninstallDone]\nClass=CInsDlgWizard\nExplanation=Everything is removed.\nNextAsFinish=FINISH\n");
  ut_tdWork.Write("Config/Setup.ini", strIni);
  const std::string strConfig = ut_tdWork.File("Config");
  const std::string strPayload = ut_tdWork.File("Payload");
  const char *const astrPack[] = {TELMORA_INSTALLER_PROGRAM, strConfig.c_str(), strPayload.c_str(),
                                  ut_strSetup.c_str(), nullptr};
  ASSERT_EQ(sysWaitForProcess(sysStartProcess(TELMORA_INSTALLER_PACKER, astrPack)), 0);
  ASSERT_EQ(Install(), 0);

  const std::string strShot = ut_tdPrefix.File("Media/end.tga");
  const std::string strScript = ut_tdPrefix.Write("Media/end.txt", "idle\nsave end.tga\nkey Enter\n");
  {
    CScopedVariable script("TELMORA_INPUT_SCRIPT", strScript.c_str());
    CScopedVariable faults("TELMORA_FAULTS", "delete:1:denied:*/Maker/Game/ReadMe.txt");
    EXPECT_EQ(Uninstall(), 1);
  }
  EXPECT_TRUE(fs::exists(strShot)) << "the last page waited for the user";
  EXPECT_TRUE(fs::exists(ut_tdPrefix.File("Program Files/Maker/Game/ReadMe.txt")));
  const std::string strLog = Read("Program Files/Maker/Game/Installation.log");
  EXPECT_NE(strLog.find("ReadMe.txt"), std::string::npos) << strLog;
}

// Two runs in one folder: while one holds the folder (here the test holds its lock, as a run that is still
// working does), a second installation or uninstallation says so and changes nothing, not even the live
// journal that it would otherwise take for an interrupted run's. Once the holder is gone, the next run rolls
// the interrupted one back and installs, and no lock file stays behind.
TEST_F(UnattendedInstallTest, ASecondRunInAFolderThatAnotherRunHoldsTouchesNothing) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const std::string strDest = "Program Files/Maker/Game/";
  ut_tdPrefix.Write(strDest + "ReadMe.txt", "an older read me\n");
  CTreeSnapshot tsBefore = Snapshot();
  tsBefore.erase(strDest + "ReadMe.txt");
  {
    CScopedVariable faults("TELMORA_FAULTS", "write:2:kill:*/Maker/Game/Data/Deep/Big.bin");
    ASSERT_EQ(Install(), 137);
  }
  const std::string strLock = ut_tdPrefix.File(strDest + "Installation.lock");
  BOOL bElsewhere = FALSE;
  const SLONG slLock = sysLockFile(strLock.c_str(), bElsewhere);
  ASSERT_GE(slLock, 0);
  const CTreeSnapshot tsHeld = Snapshot();
  ASSERT_EQ(tsHeld.count(strDest + "Installation.journal"), 1u);
  ASSERT_EQ(tsHeld.count(strDest + "Bin/Uninstall.exe"), 1u);

  // Each refusal is said once.
  const std::string strInUse =
      "The folder C:\\Program Files\\Maker\\Game\\ is in use by another installation or uninstallation.";
  const std::string strOutput = ut_tdPrefix.File("Media/second.txt");
  EXPECT_EQ(RunPrinting(ut_strSetup, ut_strUnattended, strOutput), 1);
  EXPECT_EQ(CountOf(tstReadHostFile(strOutput), strInUse), 1u) << tstReadHostFile(strOutput);
  EXPECT_TRUE(Snapshot() == tsHeld) << iatDiff(tsHeld, Snapshot());
  // The uninstaller refused speaks of itself.
  const std::string strUninstallOutput = ut_tdPrefix.File("Media/second-uninstall.txt");
  EXPECT_EQ(RunPrinting(ut_tdPrefix.File(strDest + "Bin/Uninstall.exe"), std::string(), strUninstallOutput), 1);
  const std::string strRefusal = tstReadHostFile(strUninstallOutput);
  EXPECT_NE(strRefusal.find("The uninstaller cannot go on: The folder C:\\Program Files\\Maker\\Game\\ is in use"),
            std::string::npos)
      << strRefusal;
  EXPECT_EQ(strRefusal.find("The installer cannot go on"), std::string::npos) << strRefusal;
  EXPECT_EQ(CountOf(strRefusal, strInUse), 1u) << strRefusal;
  EXPECT_TRUE(Snapshot() == tsHeld) << iatDiff(tsHeld, Snapshot());

  sysUnlockFile(slLock, strLock.c_str(), TRUE);
  ASSERT_EQ(Install(), 0);
  for (const auto &[strName, strBytes] : UnattendedPayload()) EXPECT_TRUE(Read(strDest + strName) == strBytes) << strName;
  EXPECT_FALSE(fs::exists(strLock));
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File(strDest + "Installation.journal")));
  EXPECT_EQ(Uninstall(), 0);
  EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
}

// A destination is used without its "." and ".." folders; one that climbs out of its drive, a relative one and
// one on a drive that does not exist are refused with what is wrong, before anything is made.
TEST_F(UnattendedInstallTest, ADestinationIsTakenWithoutItsDotsAndNeverOutsideItsDrive) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const fs::path pathEscape = fs::path(ut_tdPrefix.Path()).parent_path() / "Escape";
  struct Case {
    const char *strDestination;
    const char *strFolder;  // where it installs, relative to the prefix; null: refused
    const char *strMessage; // what a refused run says
  };
  const Case aCases[] = {
      {"C:\\Games\\..\\..\\Escape\\", nullptr, "lies outside its drive"},
      {"C:/Games/../../../Escape", nullptr, "lies outside its drive"},
      {"Games\\Telmora\\", nullptr, "full path of the folder, from its drive on"},
      {"Q:\\Games\\Telmora\\", nullptr, "on no drive of this computer"},
      // A network share, which would be a folder at the host's root, and what no folder name can hold.
      {"\\\\telmora-no-server\\share\\Game\\", nullptr, "on no drive of this computer"},
      {"C:\\Games\\a<b\\", nullptr, "A folder name cannot contain the character \"<\"."},
      {"C:\\Games\\What?\\", nullptr, "A folder name cannot contain the character \"?\"."},
      {"C:\\Games\\...\\", nullptr, "A folder name cannot consist of dots and spaces only."},
      // A tab is no space: no folder name can hold it.
      {"C:\\Games\\a\tb\\", nullptr, "A folder name cannot contain the character U+0009."},
      {"C:\\Games\\.\\Sub\\..\\Telmora\\", "Games/Telmora", nullptr},
      // The dots and spaces that end a name are dropped, as the emulated system drops them.
      {"C:\\Games\\Dotted. .\\", "Games/Dotted", nullptr},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strDestination);
    const std::string strIni = ut_tdPrefix.Write("Media/Custom.ini", std::string("[[Custom]]\nDestinationFolder=") +
                                                                         c.strDestination +
                                                                         "\n[InstallMode]\nFirstDialog=DlgInstalling\n"
                                                                         "[DlgInstalling]\nNextAsFinish=FINISH\n");
    const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
    const INDEX iStatus = RunPrinting(ut_strSetup, strIni, strOutput);
    EXPECT_FALSE(fs::exists(pathEscape));
    // Taken as a host path, the share would have been made at the host's root.
    EXPECT_FALSE(fs::exists("/telmora-no-server"));
    if (c.strFolder == nullptr) {
      EXPECT_EQ(iStatus, 1);
      EXPECT_NE(tstReadHostFile(strOutput).find(c.strMessage), std::string::npos) << tstReadHostFile(strOutput);
      EXPECT_EQ(tstReadHostFile(strOutput).find("not enough space"), std::string::npos);
      EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
      continue;
    }
    EXPECT_EQ(iStatus, 0);
    for (const auto &[strName, strBytes] : UnattendedPayload()) {
      EXPECT_TRUE(Read(std::string(c.strFolder) + "/" + strName) == strBytes) << strName;
    }
  }
}

// A symbolic link planted in the destination, in a folder's place, leads to a user's folder: the installation
// stops at it with a message that names it, writes nothing through it, and the rollback leaves everything as
// it was, the link and the user's files included.
TEST_F(UnattendedInstallTest, ALinkPlantedInTheDestinationStopsTheInstallation) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  ut_tdPrefix.Write("Users/tester/Documents/One.txt", "the user's note\n");
  ut_tdPrefix.Write("Program Files/Maker/Game/ReadMe.txt", "an older read me\n");
  fs::create_directory_symlink(ut_tdPrefix.File("Users/tester/Documents"), ut_tdPrefix.File("Program Files/Maker/Game/Data"));
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
  EXPECT_EQ(RunPrinting(ut_strSetup, ut_strUnattended, strOutput), 1);
  EXPECT_NE(tstReadHostFile(strOutput).find("C:\\Program Files\\Maker\\Game\\Data in the destination folder is a "
                                             "symbolic link to C:\\Users\\tester\\Documents"),
            std::string::npos)
      << tstReadHostFile(strOutput);
  EXPECT_EQ(Read("Users/tester/Documents/One.txt"), "the user's note\n");
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Users/tester/Documents/Deep")));
  EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
  EXPECT_TRUE(fs::is_symlink(ut_tdPrefix.File("Program Files/Maker/Game/Data")));
}

// "\N" and "\n" in a custom ini's destination are folders' first letters, not line breaks: the run installs
// there, with its shortcuts and its registry string naming the folder.
TEST_F(UnattendedInstallTest, ABackslashNInTheDestinationOfACustomIniIsAFolderNotALineBreak) {
  struct Case {
    const char *strDestination;
    const char *strFolder; // relative to the prefix
    const char *strTarget;     // the start menu link's target
    const char *strInRegistry; // the registry file's text of the string, each backslash doubled
  };
  const Case aCases[] = {
      {"C:\\Games\\New\\", "Games/New", "C:\\Games\\New\\Bin\\Game.exe", "C:\\\\Games\\\\New\\\\"},
      {"C:\\NN\\nested\\", "NN/nested", "C:\\NN\\nested\\Bin\\Game.exe", "C:\\\\NN\\\\nested\\\\"},
  };
  const std::string strLink = ut_tdPrefix.File("Users/" + ut_strUser + "/Start Menu/Programs/Game/Game.lnk");
  const std::string strSite = ut_tdPrefix.File("Users/" + ut_strUser + "/Desktop/Game Site.url");
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strDestination);
    fs::remove(strLink);
    fs::remove(strSite);
    const std::string strIni = ut_tdPrefix.Write("Media/Custom.ini", std::string("[[Custom]]\nDestinationFolder=") +
                                                                         c.strDestination +
                                                                         "\n[InstallMode]\nFirstDialog=DlgInstalling\n"
                                                                         "[DlgInstalling]\nNextAsFinish=FINISH\n");
    const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
    ASSERT_EQ(RunPrinting(ut_strSetup, strIni, strOutput), 0) << tstReadHostFile(strOutput);
    for (const auto &[strName, strBytes] : UnattendedPayload()) {
      EXPECT_TRUE(Read(std::string(c.strFolder) + "/" + strName) == strBytes) << strName;
    }
    CShellLinkData sld;
    ASSERT_TRUE(sysReadShellLink(strLink.c_str(), sld));
    EXPECT_EQ(std::string(sld.sld_strTarget.ConstData()), c.strTarget);
    EXPECT_NE(tstReadHostFile(strSite).find("URL=http://www.example.com/game"), std::string::npos);
    EXPECT_NE(Read("HKEY_LOCAL_MACHINE.reg").find(std::string("\"InstallDir\"=\"") + c.strInRegistry + "\""),
              std::string::npos)
        << Read("HKEY_LOCAL_MACHINE.reg");
  }
}

// The keys of a shortcut are paths as the user writes them: "\" between folders and a drive path give a link
// in the folder they name whose stored target and icon are those paths, and the uninstaller takes it back.
TEST_F(UnattendedInstallTest, AShortcutsPathsWrittenWithBackslashesAndADriveMakeALiveLink) {
  ut_tdWork.Write("Config/Paths.ini", "[[Paths]]\n"
                                      "[Shortcut02]\n"
                                      "LinkFile=<StartPrograms>\\Ax\\x.lnk\n"
                                      "TargetFile=C:\\Games\\X\\Bin\\Game.exe\n"
                                      "IconFile=C:\\Games\\X\\Game.ico\n");
  Pack();
  const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
  ASSERT_EQ(RunPrinting(ut_strSetup, ut_strUnattended, strOutput), 0) << tstReadHostFile(strOutput);
  const std::string strLink = ut_tdPrefix.File("Users/" + ut_strUser + "/Start Menu/Programs/Ax/x.lnk");
  CShellLinkData sld;
  ASSERT_TRUE(sysReadShellLink(strLink.c_str(), sld));
  EXPECT_EQ(std::string(sld.sld_strTarget.ConstData()), "C:\\Games\\X\\Bin\\Game.exe");
  EXPECT_EQ(std::string(sld.sld_strIconFile.ConstData()), "C:\\Games\\X\\Game.ico");
  EXPECT_EQ(Uninstall(), 0);
  EXPECT_FALSE(fs::exists(strLink));
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Users/" + ut_strUser + "/Start Menu/Programs/Ax")));
}

// A path key whose value names no place stops the run before anything is made, with a message that names the
// key and the value as written; the engine's words for a path without a root or its process call never show.
TEST_F(UnattendedInstallTest, APathKeyThatNamesNoPlaceStopsTheRunAndNamesTheKey) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  struct Case {
    const char *strKeys;
    const char *strMessage;
  };
  const Case aCases[] = {
      {"Shortcut02.LinkFile=<StartPrograms>\\Ax\\x.lnk\nShortcut02.TargetFile=Q:\\Games\\Game.exe\n",
       "Cannot use Shortcut02.TargetFile = Q:\\Games\\Game.exe: it lies on no drive of this computer."},
      {"Shortcut02.LinkFile=Menu\\x.lnk\nShortcut02.TargetFile=C:\\Games\\Game.exe\n",
       "Cannot use Shortcut02.LinkFile = Menu\\x.lnk: it is no full path from a drive on."},
      {"PreAction00=Pre\nPre.ConditionVar=ProductNameShort\nPre.ConditionValue=Game\nPre.Run=Z:\\bin\\..\\..\\sh\n",
       "Cannot use Pre.Run = Z:\\bin\\..\\..\\sh: its \"..\" climbs above the drive's root."},
      // An exit action runs after the copy: its value is checked before it, with the others.
      {"ExitAction01.ShellExec=Q:\\x.txt\n",
       "Cannot use ExitAction01.ShellExec = Q:\\x.txt: it lies on no drive of this computer."},
      {"ExitAction01.ShellExecLoc=Q:\\x.txt\n",
       "Cannot use ExitAction01.ShellExecLoc = Q:\\x.txt: it lies on no drive of this computer."},
      // So is a reference to a variable that nothing sets, and an address where a program is meant.
      {"ExitAction01.ShellExec=Q:\\<NoSuchVar>\\x.txt\n",
       "Cannot use ExitAction01.ShellExec = Q:\\<NoSuchVar>\\x.txt: it names no variable <NoSuchVar>."},
      {"ExitAction01.ShellExec=<NoSuchVar>\\x.txt\n",
       "Cannot use ExitAction01.ShellExec = <NoSuchVar>\\x.txt: it names no variable <NoSuchVar>."},
      {"ExitAction01.Run=https://www.example.com/setup.exe\n",
       "Cannot use ExitAction01.Run = https://www.example.com/setup.exe: an address is no file."},
      {"Shortcut02.LinkFile=<StartPrograms>\\Trail\\\nShortcut02.TargetFile=C:\\Games\\Game.exe\n",
       "Cannot use Shortcut02.LinkFile = C:\\Users\\tester\\Start Menu\\Programs\\Trail\\: a link needs a file name."},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strKeys);
    const std::string strIni = ut_tdPrefix.Write("Media/Custom.ini", std::string("[[Custom]]\n") + c.strKeys +
                                                                         "DestinationFolder=$C:/Program Files/Maker/Game/\n"
                                                                         "[InstallMode]\nFirstDialog=DlgInstalling\n"
                                                                         "[DlgInstalling]\nNextAsFinish=FINISH\n");
    const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
    EXPECT_EQ(RunPrinting(ut_strSetup, strIni, strOutput), 1);
    const std::string strPrinted = tstReadHostFile(strOutput);
    EXPECT_NE(strPrinted.find(c.strMessage), std::string::npos) << strPrinted;
    EXPECT_EQ(strPrinted.find("<forbidden>"), std::string::npos) << strPrinted;
    EXPECT_EQ(strPrinted.find("sysStartProcess"), std::string::npos) << strPrinted;
    EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
  }
}

// The custom ini file that an installation was made with is kept for its uninstaller, which reads it for the
// places it moved; the pre-action that it added ran for the installation and does not run again when the
// product is removed.
TEST_F(UnattendedInstallTest, TheUninstallerRunsNoActionThatTheKeptCustomIniAdded) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strMarker = ut_tdWork.File("ran.txt");
  const std::string strScript = ut_tdWork.Write("mark.sh", "#!/bin/sh\necho ran >> '" + strMarker + "'\n");
  fs::permissions(strScript, fs::perms::owner_exec, fs::perm_options::add);
  ASSERT_EQ(Install("PreAction00=Mark\nMark.ConditionVar=ProductNameShort\nMark.ConditionValue=Game\nMark.Wait=1\n"
                    "Mark.Run=" + strScript + "\n"),
            0);
  EXPECT_EQ(tstReadHostFile(strMarker), "ran\n");

  const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
  EXPECT_EQ(RunPrinting(ut_tdPrefix.File("Program Files/Maker/Game/Bin/Uninstall.exe"), "", strOutput), 0)
      << tstReadHostFile(strOutput);
  EXPECT_EQ(tstReadHostFile(strMarker), "ran\n");
  EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
}

// A destination that the user reaches through a symbolic link is a normal choice: the installation folder
// itself a link to a folder elsewhere, a folder outside the prefix whose parent is a link, and a prefix below a
// linked folder (as systems that link their home folders have it). Each installs, and its uninstaller, started
// as the user finds it, takes it all back: nothing of the product stays where the link leads, and what was
// there before stays.
TEST_F(UnattendedInstallTest, ADestinationReachedThroughALinkIsUninstalledWhole) {
  const std::string strDest = "Program Files/Maker/Game";
  const std::string strPrefixParent = fs::path(ut_tdPrefix.Path()).parent_path().string();
  const std::string strPrefixName = fs::path(ut_tdPrefix.Path()).filename().string();
  struct Case {
    const char *strWhat;
    std::string strLink;       // made as a symbolic link to strTarget
    std::string strTarget;     // a folder of the user's (made with a file of the user's unless it exists)
    std::string strIniLine;    // the destination of the run; empty: the unattended ini's
    std::string strPrefix;     // the prefix as the runs are told it; empty: the test's own
    std::string strInstalled;  // the installation folder as the user finds it
  };
  const std::string strHome = ut_tdWork.File("LinkedHome");
  const Case aCases[] = {
      {"the installation folder is a link", ut_tdPrefix.File(strDest), ut_tdWork.File("Elsewhere/Game"), "", "",
       ut_tdPrefix.File(strDest)},
      {"the parent of a host-path destination is a link", ut_tdWork.File("Linked"), ut_tdWork.File("Real"),
       "DestinationFolder=" + ut_tdWork.File("Linked/Game/"), "", ut_tdWork.File("Linked/Game")},
      {"the prefix lies below a linked folder", strHome, strPrefixParent, "", strHome + "/" + strPrefixName,
       strHome + "/" + strPrefixName + "/" + strDest},
  };
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    const bool bUsersFolder = !fs::exists(c.strTarget);
    if (bUsersFolder) {
      fs::create_directories(c.strTarget);
      std::ofstream(c.strTarget + "/Mine.txt", std::ios::binary) << "mine\n";
    }
    fs::create_directories(fs::path(c.strLink).parent_path());
    fs::create_directory_symlink(c.strTarget, c.strLink);
    CScopedVariable prefix("TELMORA_PREFIX", c.strPrefix.empty() ? ut_tdPrefix.Path().c_str() : c.strPrefix.c_str());
    const CTreeSnapshot tsBefore = Snapshot();
    const CTreeSnapshot tsTargetBefore = bUsersFolder ? iatSnapshot(c.strTarget) : CTreeSnapshot();
    std::string strIni = ut_strUnattended;
    if (!c.strIniLine.empty()) {
      strIni = ut_tdPrefix.Write("Media/Custom.ini", "[[Custom]]\n" + c.strIniLine +
                                                         "\n[InstallMode]\nFirstDialog=DlgInstalling\n"
                                                         "[DlgInstalling]\nNextAsFinish=FINISH\n");
    }
    const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
    ASSERT_EQ(RunPrinting(ut_strSetup, strIni, strOutput), 0) << tstReadHostFile(strOutput);
    for (const auto &[strName, strBytes] : UnattendedPayload()) {
      EXPECT_TRUE(tstReadHostFile(c.strInstalled + "/" + strName) == strBytes) << strName;
    }
    EXPECT_EQ(RunPrinting(c.strInstalled + "/Bin/Uninstall.exe", "", strOutput), 0) << tstReadHostFile(strOutput);
    EXPECT_EQ(tstReadHostFile(strOutput).find("Refusing"), std::string::npos) << tstReadHostFile(strOutput);
    EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
    if (bUsersFolder) {
      EXPECT_TRUE(iatSnapshot(c.strTarget) == tsTargetBefore) << iatDiff(tsTargetBefore, iatSnapshot(c.strTarget));
    }
    fs::remove(c.strLink);
  }
}

// A folder of the destination that someone swaps for a link to a user's folder just after the run made it (the
// fault hook makes the swap at that step): the run meets the link on its way and stops as at a link planted
// before it, naming it; nothing of the payload reaches the user's folder, whose own file of a payload file's
// name stays as it was.
TEST_F(UnattendedInstallTest, AFolderSwappedForALinkAfterTheRunMadeItIsNeverWrittenThrough) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const std::string strMine = ut_tdPrefix.File("Users/tester/Documents/Deep");
  ut_tdPrefix.Write("Users/tester/Documents/Deep/Big.bin", "the user's own\n");
  ut_tdPrefix.Write("Users/tester/Documents/Deep/Notes.txt", "notes\n");
  const CTreeSnapshot tsMine = iatSnapshot(strMine);
  const std::string strRule = "swap:mkdir:1:" + strMine + ":*/Maker/Game/Data/Deep";
  CScopedVariable faults("TELMORA_FAULTS", strRule.c_str());
  const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
  EXPECT_EQ(RunPrinting(ut_strSetup, ut_strUnattended, strOutput), 1);
  EXPECT_TRUE(fs::is_symlink(ut_tdPrefix.File("Program Files/Maker/Game/Data/Deep"))) << "the swap was made";
  EXPECT_NE(tstReadHostFile(strOutput).find("C:\\Program Files\\Maker\\Game\\Data\\Deep in the destination folder is a "
                                             "symbolic link to C:\\Users\\tester\\Documents\\Deep"),
            std::string::npos)
      << tstReadHostFile(strOutput);
  EXPECT_TRUE(iatSnapshot(strMine) == tsMine) << iatDiff(tsMine, iatSnapshot(strMine));
}

// The destination folder, which the run makes (and the folder above it that it makes too), swapped for a link
// to a user's folder that holds files of the payload's and the run's names: at its creation, once the lock
// file is made in it, and at the journal's first write. The run holds the folders that it made from their
// creation: it stops, naming the link, and nothing reaches the user's folder. With the folder put back, the
// next installation installs over what the stopped run left, and its uninstallation leaves the user's folder
// as it was and the prefix as before but for the folders that the stopped run made and could not remove (their
// names led to the link then), which the next one found in place.
TEST_F(UnattendedInstallTest, TheDestinationSwappedForALinkAtItsCreationIsNeverWrittenThrough) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const std::string strMine = ut_tdPrefix.File("Users/tester/Documents/Mine");
  ut_tdPrefix.Write("Users/tester/Documents/Mine/ReadMe.txt", "the user's own\n");
  ut_tdPrefix.Write("Users/tester/Documents/Mine/Installation.lock", "the user's lock\n");
  ut_tdPrefix.Write("Users/tester/Documents/Mine/Installation.journal", "the user's journal\n");
  const CTreeSnapshot tsMine = iatSnapshot(strMine);
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strGame = ut_tdPrefix.File("Program Files/Maker/Game");
  const std::string strMaker = ut_tdPrefix.File("Program Files/Maker");
  struct Case {
    const char *strWhat;
    std::string strRule;
    std::string strSwapped;            // the folder swapped, as the message names it
    std::vector<std::string> astrLeft; // the stopped run's folders that stay
  };
  const std::vector<std::string> astrBoth = {"Program Files/Maker", "Program Files/Maker/Game"};
  const Case aCases[] = {
      {"the destination's creation", "swap:mkdir:1:" + strMine + ":*/Maker/Game", "C:\\Program Files\\Maker\\Game",
       astrBoth},
      {"the creation of the folder above it", "swap:mkdir:1:" + strMine + ":*/Program Files/Maker",
       "C:\\Program Files\\Maker", {"Program Files/Maker"}},
      {"the lock's creation", "swap:create:1:" + strMine + ":*/Maker/Game/Installation.lock",
       "C:\\Program Files\\Maker\\Game", astrBoth},
      {"the journal's first write", "swap:write:1:" + strMine + ":*/Maker/Game/Installation.journal.tmp",
       "C:\\Program Files\\Maker\\Game", astrBoth},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
    {
      CScopedVariable faults("TELMORA_FAULTS", c.strRule.c_str());
      EXPECT_EQ(RunPrinting(ut_strSetup, ut_strUnattended, strOutput), 1);
    }
    const std::string strPrinted = tstReadHostFile(strOutput);
    EXPECT_NE(strPrinted.find(c.strSwapped + " in the destination folder is a symbolic link to "
                                             "C:\\Users\\tester\\Documents\\Mine, outside the destination folder."),
              std::string::npos)
        << strPrinted;
    EXPECT_TRUE(iatSnapshot(strMine) == tsMine) << iatDiff(tsMine, iatSnapshot(strMine));
    // The swapped folder back in its place, as the user would put it.
    const std::string strSwapped = c.strSwapped == "C:\\Program Files\\Maker" ? strMaker : strGame;
    ASSERT_TRUE(fs::is_symlink(strSwapped)) << "the swap was made";
    fs::remove(strSwapped);
    fs::rename(strSwapped + ".swapped", strSwapped);
    ASSERT_EQ(Install(), 0);
    EXPECT_EQ(Read("Program Files/Maker/Game/ReadMe.txt"), "read me\n");
    EXPECT_EQ(Uninstall(), 0);
    EXPECT_TRUE(iatSnapshot(strMine) == tsMine) << iatDiff(tsMine, iatSnapshot(strMine));
    CTreeSnapshot tsExpected = tsBefore;
    for (const std::string &strLeft : c.astrLeft) tsExpected[strLeft] = "<dir>";
    EXPECT_TRUE(Snapshot() == tsExpected) << iatDiff(tsExpected, Snapshot());
    fs::remove_all(strMaker);
  }
}

// The same swap made by another process, racing the run: it waits for the destination folder to appear, then
// exchanges it in one step for a link to the user's folder that it made beforehand, so that the name never
// leads nowhere (a run that finds its folder gone makes it again, and a link made after that would find the
// name taken). However the race falls (before the run opened the folder it made, or after), the run stops and
// the user's folder is as it was.
TEST_F(UnattendedInstallTest, ADestinationSwappedForALinkByARacingProcessIsNeverWrittenThrough) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const std::string strMine = ut_tdPrefix.File("Users/tester/Documents/Mine");
  ut_tdPrefix.Write("Users/tester/Documents/Mine/ReadMe.txt", "the user's own\n");
  ut_tdPrefix.Write("Users/tester/Documents/Mine/Data/One.txt", "the user's one\n");
  const CTreeSnapshot tsMine = iatSnapshot(strMine);
  const std::string strGame = ut_tdPrefix.File("Program Files/Maker/Game");
  const std::string strRaced = strGame + ".raced";
  // The racer's link waits beside the folder to come.
  fs::create_directories(ut_tdPrefix.File("Program Files/Maker"));
  constexpr int CT_RACES = 20;
  for (int iRace = 0; iRace < CT_RACES; iRace++) {
    SCOPED_TRACE("race " + std::to_string(iRace));
    std::atomic<bool> bStop{false};
    std::atomic<bool> bSwapped{false};
    std::atomic<int> iExchangeError{0};
    ASSERT_EQ(symlink(strMine.c_str(), strRaced.c_str()), 0) << std::strerror(errno);
    std::thread thRacer([&] {
      while (!bStop.load()) {
        struct stat st;
        if (lstat(strGame.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        // The link takes the folder's name, and the folder the link's.
        if (renameat2(AT_FDCWD, strRaced.c_str(), AT_FDCWD, strGame.c_str(), RENAME_EXCHANGE) != 0) {
          iExchangeError = errno;
          continue;
        }
        bSwapped = true;
        return;
      }
    });
    const std::string strOutput = ut_tdPrefix.File("Media/output.txt");
    const INDEX iExit = RunPrinting(ut_strSetup, ut_strUnattended, strOutput);
    bStop = true;
    thRacer.join();
    ASSERT_TRUE(bSwapped) << "the exchange failed: " << std::strerror(iExchangeError.load());
    EXPECT_EQ(iExit, 1) << tstReadHostFile(strOutput);
    EXPECT_TRUE(iatSnapshot(strMine) == tsMine) << iatDiff(tsMine, iatSnapshot(strMine));
    fs::remove(strGame);
    fs::remove_all(strRaced);
  }
}

// The deletes of an uninstallation and of a rollback: a folder of the installation swapped for a link to a
// user's folder just before a file in it is deleted. The delete never reaches the user's folder, which holds a
// file of the same name.
TEST_F(UnattendedInstallTest, AFolderSwappedForALinkBeforeItsFilesAreDeletedLeadsNoDeleteOut) {
  const std::string strMine = ut_tdPrefix.File("Users/tester/Documents/Deep");
  const std::string strSwap = "swap:delete:1:" + strMine + ":*/Maker/Game/Data/Deep/Big.bin";
  struct Case {
    const char *strWhat;
    bool bUninstall;      // the uninstaller deletes (else the rollback of an installation that fails at its record)
  };
  const Case aCases[] = {{"the uninstallation", true}, {"the rollback", false}};
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    fs::remove_all(ut_tdPrefix.File("Program Files/Maker"));
    fs::remove_all(strMine);
    ut_tdPrefix.Write("Users/tester/Documents/Deep/Big.bin", "the user's own\n");
    ut_tdPrefix.Write("Users/tester/Documents/Deep/Notes.txt", "notes\n");
    const CTreeSnapshot tsMine = iatSnapshot(strMine);
    if (c.bUninstall) {
      ASSERT_EQ(Install(), 0);
      CScopedVariable faults("TELMORA_FAULTS", strSwap.c_str());
      // The swapped folder's name now leads to a folder that holds files: it stays, as a folder with the
      // user's files in it would.
      Uninstall();
    } else {
      const std::string strRules = strSwap + ";write:1:diskfull:*/Maker/Game/Installation.dat.tmp";
      CScopedVariable faults("TELMORA_FAULTS", strRules.c_str());
      EXPECT_EQ(Install(), 1);
    }
    EXPECT_TRUE(fs::is_symlink(ut_tdPrefix.File("Program Files/Maker/Game/Data/Deep"))) << "the swap was made";
    EXPECT_TRUE(iatSnapshot(strMine) == tsMine) << iatDiff(tsMine, iatSnapshot(strMine));
    // The delete acted in the folder the run had reached: the payload file is gone from it.
    EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Program Files/Maker/Game/Data/Deep.swapped/Big.bin")));
  }
}

// An uninstaller that cannot copy itself to the temporary folder (the disk is full) says so once, in the
// user's spelling, and stops there: it looks for no record where there is none, and changes nothing.
TEST_F(UnattendedInstallTest, AnUninstallerThatCannotCopyItselfToTheTemporaryFolderSaysWhyOnce) {
  ASSERT_EQ(Install(), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strOutput = ut_tdPrefix.File("Media/uninstall.txt");
  {
    CScopedVariable faults("TELMORA_FAULTS", "write:1:diskfull:*/Temp/Tmp*");
    EXPECT_EQ(RunPrinting(ut_tdPrefix.File("Program Files/Maker/Game/Bin/Uninstall.exe"), std::string(), strOutput), 1);
  }
  const std::string strPrinted = tstReadHostFile(strOutput);
  EXPECT_EQ(CountOf(strPrinted, "Cannot copy the program to the temporary folder as C:\\Temp\\Tmp0000.Uninstall.exe: "
                                "No space left on device."),
            1u)
      << strPrinted;
  EXPECT_EQ(CountOf(strPrinted, "No space left on device"), 1u) << strPrinted;
  EXPECT_EQ(strPrinted.find("installation data file"), std::string::npos) << strPrinted;
  EXPECT_EQ(strPrinted.find("$C:/"), std::string::npos) << strPrinted;
  EXPECT_EQ(strPrinted.find(ut_tdPrefix.Path()), std::string::npos) << strPrinted;
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Temp/Tmp0000.Uninstall.exe")));
  const CTreeSnapshot tsAfter = Snapshot();
  EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
}

// A symbolic link in a folder's place in the installation folder refuses the uninstallation of every file
// below it; the refusal is said once for the link, with how many it refused, in the user's spelling, and the rest
// of the installation goes.
TEST_F(UnattendedInstallTest, ALinkOnTheWayIsRefusedOnceForAllThatLiesBelowIt) {
  ASSERT_EQ(Install(), 0);
  const std::string strData = ut_tdPrefix.File("Program Files/Maker/Game/Data");
  const std::string strMoved = ut_tdWork.File("Moved/Data");
  fs::create_directories(fs::path(strMoved).parent_path());
  fs::rename(strData, strMoved);
  fs::create_directory_symlink(strMoved, strData);
  const std::string strOutput = ut_tdPrefix.File("Media/uninstall.txt");
  EXPECT_EQ(RunPrinting(ut_tdPrefix.File("Program Files/Maker/Game/Bin/Uninstall.exe"), std::string(), strOutput), 1);
  const std::string strPrinted = tstReadHostFile(strOutput);
  // Data/One.txt and Data/Deep/Big.bin.
  EXPECT_EQ(CountOf(strPrinted, "Refusing to remove"), 1u) << strPrinted;
  EXPECT_EQ(CountOf(strPrinted, "Refusing to remove 2 files and folders below C:\\Program Files\\Maker\\Game\\Data: a "
                                "folder on their way is a symbolic link, which could lead anywhere."),
            1u)
      << strPrinted;
  // Nothing below the link was removed; the rest of the installation was.
  EXPECT_EQ(tstReadHostFile(strMoved + "/One.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(tstReadHostFile(strMoved + "/Deep/Big.bin").size(), 300000u);
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Program Files/Maker/Game/Bin/Game.exe")));
  EXPECT_FALSE(fs::exists(ut_tdPrefix.File("Users/tester/Start Menu/Programs/Game/Game.lnk")));
}

// The files that a run rewrites through a stand-in beside them (the shell link and its desktop entry, the
// registry's file) may have a stand-in that a killed writer left, whether the run that finds it recovers an
// interrupted installation or uninstalls a complete one: every such stand-in goes with the product, and the
// start menu folder with them.
TEST_F(UnattendedInstallTest, TheStandInsOfEveryFileThatARunRewritesGoWithTheProduct) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  // A process number that no process has (above the largest the system gives).
  const std::string strGone = ".4999999.tmp";
  const std::string astrBeside[] = {"Users/tester/Start Menu/Programs/Game/Game.lnk",
                                    "Users/tester/Start Menu/Programs/Game/Game.desktop", "HKEY_LOCAL_MACHINE.reg"};
  struct Case {
    const char *strWhat;
    bool bSetupAgain; // Setup.exe completes the installation before the stand-ins are left and it is uninstalled
  };
  const Case aCases[] = {{"recovered by the uninstaller", false}, {"uninstalled after Setup.exe again", true}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    {
      CScopedVariable faults("TELMORA_FAULTS", "rename:1:kill:*/HKEY_LOCAL_MACHINE.reg");
      ASSERT_EQ(Install(), 137);
    }
    if (c.bSetupAgain) {
      ASSERT_EQ(Install(), 0);
    }
    for (const std::string &strFile : astrBeside) ut_tdPrefix.Write(strFile + strGone, "left by a killed writer");
    EXPECT_EQ(Uninstall(), 0);
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
  }
}

// Two kills in a row: an installation killed, then the run that rolls it back killed at a step of that
// rollback, the last ones too (the log's delete, the journal's). Whatever the second kill leaves, the journal
// still tells what is the installation's: a third run (the installation again, which completes) finishes the
// rollback, and once the product is uninstalled nothing of it is left, its folders neither.
TEST_F(UnattendedInstallTest, ARollbackKilledInTurnIsFinishedByTheThirdRun) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strDest = "Program Files/Maker/Game/";
  struct Case {
    const char *strWhere;
    const char *strInstallRule;  // kills the installation
    const char *strRollbackRule; // kills the run that rolls it back
    bool bUninstallerRollsBack;  // that run is the uninstaller the first left (else the installation again)
  };
  const Case acase[] = {
      {"the journal's delete", "write:2:kill:*/Maker/Game/*", "delete:1:kill:*/Maker/Game/Installation.journal",
       false},
      {"a payload file's delete", "write:2:kill:*/Maker/Game/Data/Deep/Big.bin", "delete:2:kill:*/Maker/Game/*", false},
      {"the log's delete", "write:2:kill:*/Maker/Game/Data/Deep/Big.bin", "delete:1:kill:*/Maker/Game/Installation.log",
       false},
      {"the journal's delete after a payload file", "write:2:kill:*/Maker/Game/Data/Deep/Big.bin",
       "delete:1:kill:*/Maker/Game/Installation.journal", false},
      {"the uninstaller's own delete", "write:1:kill:*/Maker/Game/Installation.dat*",
       "delete:1:kill:*/Maker/Game/Bin/Uninstall.exe", true},
      {"the log's delete, by the uninstaller", "write:1:kill:*/Maker/Game/Installation.dat*",
       "delete:1:kill:*/Maker/Game/Installation.log", true},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhere);
    {
      CScopedVariable faults("TELMORA_FAULTS", c.strInstallRule);
      ASSERT_EQ(Install(), 137);
    }
    {
      CScopedVariable faults("TELMORA_FAULTS", c.strRollbackRule);
      ASSERT_EQ(c.bUninstallerRollsBack ? Uninstall() : Install(), 137);
    }
    ASSERT_EQ(Install(), 0);
    for (const auto &[strName, strBytes] : UnattendedPayload()) EXPECT_TRUE(Read(strDest + strName) == strBytes) << strName;
    EXPECT_FALSE(fs::exists(ut_tdPrefix.File(strDest + "Installation.journal")));
    EXPECT_FALSE(fs::exists(ut_tdPrefix.File(strDest + "Installation.lock")));
    EXPECT_EQ(Uninstall(), 0);
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
  }
}

// A lock file whose run is gone and that guards no journal (a run killed after its journal went, before its
// lock did) is taken over by the next installation there: the folders that its note names as that run's go
// with the product when they hold nothing else, the folders that were there before it stay, and so does a
// folder with the user's file in it. The lock file itself is gone after the run.
TEST_F(UnattendedInstallTest, ALockLeftWithoutItsJournalIsTakenOverAndItsFoldersGoWithTheProduct) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strDest = "Program Files/Maker/Game/";
  struct Case {
    const char *strWhat;
    const char *strNote;     // what the lock file holds
    const char *strUserFile; // a file of the user's in the prefix, or null
    std::vector<std::string> astrLeft; // what is left beyond the state before, once uninstalled
  };
  const Case acase[] = {
      {"both folders the run's", "$C:/Program Files/", nullptr, {}},
      {"the game's folder the run's", "$C:/Program Files/Maker/", nullptr, {"Program Files/Maker"}},
      {"nothing the run's", "$C:/Program Files/Maker/Game/", nullptr, {"Program Files/Maker", "Program Files/Maker/Game"}},
      {"a note that names no folder above", "$C:/Games/", nullptr, {"Program Files/Maker", "Program Files/Maker/Game"}},
      {"no note", "", nullptr, {"Program Files/Maker", "Program Files/Maker/Game"}},
      {"the user's file beside the lock", "$C:/Program Files/", "Program Files/Maker/Game/mine.txt",
       {"Program Files/Maker", "Program Files/Maker/Game", "Program Files/Maker/Game/mine.txt"}},
      {"the user's file above", "$C:/Program Files/", "Program Files/Maker/mine.txt",
       {"Program Files/Maker", "Program Files/Maker/mine.txt"}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    ut_tdPrefix.Write(strDest + "Installation.lock", c.strNote);
    if (c.strUserFile != nullptr) ut_tdPrefix.Write(c.strUserFile, "the user's own");
    ASSERT_EQ(Install(), 0);
    EXPECT_FALSE(fs::exists(ut_tdPrefix.File(strDest + "Installation.lock")));
    EXPECT_EQ(Uninstall(), 0);
    CTreeSnapshot tsExpected = tsBefore;
    for (const std::string &strLeft : c.astrLeft) {
      tsExpected[strLeft] = c.strUserFile != nullptr && strLeft == c.strUserFile ? "the user's own" : "<dir>";
    }
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsExpected) << iatDiff(tsExpected, tsAfter);
    fs::remove_all(ut_tdPrefix.File("Program Files/Maker"));
  }
}

// An uninstaller killed just after it copied itself to the temporary folder (its copy killed as it starts, or
// the uninstaller while it writes the copy) leaves the copy there; the next uninstaller removes it, and its own
// copy removes itself: the temporary folder holds no copy afterwards.
TEST_F(UnattendedInstallTest, ACopyThatAKilledUninstallerLeftGoesWithTheNextRun) {
  ASSERT_EQ(Install("PretendMode=1\n"), 0);
  const CTreeSnapshot tsBefore = Snapshot();
  const auto Copies = [this] {
    std::vector<std::string> astr;
    for (const fs::directory_entry &de : fs::directory_iterator(ut_tdPrefix.File("Temp"))) {
      const std::string strName = de.path().filename().string();
      if (strName.rfind("Tmp", 0) == 0 && strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".exe") == 0) {
        astr.push_back(strName);
      }
    }
    return astr;
  };
  struct Case {
    const char *strWhere;
    const char *strRule;
  };
  const Case acase[] = {
      {"the copy as it starts", "delete:1:kill:*/Temp/Tmp*"},
      {"the uninstaller writing its copy", "write:2:kill:*/Temp/Tmp*"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhere);
    ASSERT_EQ(Install(), 0);
    {
      CScopedVariable faults("TELMORA_FAULTS", c.strRule);
      ASSERT_EQ(Uninstall(), 137);
    }
    EXPECT_EQ(Copies(), (std::vector<std::string>{"Tmp0000.Uninstall.exe"}));
    EXPECT_EQ(Uninstall(), 0);
    EXPECT_EQ(Copies(), std::vector<std::string>{});
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
  }
}
