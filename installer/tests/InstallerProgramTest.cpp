// The installer program as a user runs it: a test build of the program (with pages that keep a journal)
// packed with a configuration and a payload by the packer, run as a child process with a fresh prefix and
// the offscreen window backend. The journal file shows which pages ran with which results, and the scripts
// that the actions start add their own lines, in the order things happened.

#include "core/io/zipwriter/ZipWriter.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Process.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/HostFiles.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A restarted uninstaller outlives the program that started it; the test adopts it to wait for its end.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void MakeExecutable(const std::string &strPath) {
  fs::permissions(strPath, fs::perms::owner_exec, fs::perm_options::add);
}

// The settings every configuration of these tests shares, in a tag file of their own: the journal, and a
// pre-action and an exit action whose scripts write to it.
const char *const g_strCommonIni = "[[Common]]\n"
                                   "TestJournal=$C:/journal.txt\n"
                                   "PreAction00=PreA\n"
                                   "[PreA]\n"
                                   "ConditionVar=Never\n"
                                   "ConditionTerm=!=\n"
                                   "ConditionValue=x\n"
                                   "Run=$C:/Scripts/pre.sh\n"
                                   "Wait=1\n"
                                   "[ExitAction00]\n"
                                   "Run=$C:/Scripts/exit.sh\n"
                                   "Wait=1\n"
                                   "[Custom]\n"
                                   "ConditionVar=Never\n"
                                   "ConditionTerm=!=\n"
                                   "ConditionValue=x\n"
                                   "Run=$C:/Scripts/custom.sh\n"
                                   "Wait=1\n";

class InstallerProgramTest : public testing::Test {
protected:
  void SetUp() override {
    for (const char *strName : {"pre", "custom", "exit"}) {
      MakeExecutable(ipt_tdPrefix.Write(std::string("Scripts/") + strName + ".sh",
                                        std::string("#!/bin/sh\necho ") + strName + " >> \"" +
                                            ipt_tdPrefix.File("journal.txt") + "\"\n"));
    }
  }

  // Packs the test program with a configuration folder holding the ini text and a small payload; returns
  // the host path of the package, written into the prefix under the given name.
  std::string Pack(const std::string &strIni, const std::string &strName) const {
    ipt_tdWork.Write("Config/00_Common.ini", g_strCommonIni);
    ipt_tdWork.Write("Config/Setup.ini", "[[Setup]]\n" + strIni);
    ipt_tdWork.Write("Payload/Bin/Game.txt", "the game");
    const std::string strOut = ipt_tdPrefix.File(strName);
    fs::create_directories(fs::path(strOut).parent_path());
    const std::string strConfig = ipt_tdWork.File("Config");
    const std::string strPayload = ipt_tdWork.File("Payload");
    const char *const astrArgs[] = {TELMORA_INSTALLER_TEST_APP, strConfig.c_str(), strPayload.c_str(), strOut.c_str(),
                                    nullptr};
    EXPECT_EQ(sysWaitForProcess(sysStartProcess(TELMORA_INSTALLER_PACKER, astrArgs)), 0);
    return strOut;
  }

  // Runs a program with the arguments and returns its exit code.
  static INDEX Run(const std::string &strProgram, const std::vector<std::string> &astrArgs = {}) {
    std::vector<const char *> apch;
    for (const std::string &str : astrArgs) apch.push_back(str.c_str());
    apch.push_back(nullptr);
    return sysWaitForProcess(sysStartProcess(strProgram.c_str(), apch.data()));
  }

  std::vector<std::string> Journal() const { return tstLines(ipt_tdPrefix.Read("journal.txt")); }

  CTempDir ipt_tdPrefix{true};
  CTempDir ipt_tdWork;
  CScopedVariable ipt_video{"TELMORA_VIDEO", "offscreen"};
  CScopedVariable ipt_display{"DISPLAY", nullptr};
  CScopedVariable ipt_temp{"TEMP", nullptr};
};

} // namespace

TEST_F(InstallerProgramTest, ASelfContainedSetupRunsItsPagesAndActionsInOrder) {
  const std::string strSetup = Pack("[InstallMode]\n"
                                    "FirstDialog=DlgA\n"
                                    "[DlgA]\n"
                                    "Class=CJournalTestPage\n"
                                    "Results=1,1\n"
                                    "Next=DlgB\n"
                                    "CustomAction00=Custom\n"
                                    "Record=SourceFolder,SFXInstaller,CustomIniFile\n"
                                    "[DlgB]\n"
                                    "Class=CJournalTestPage\n"
                                    "Results=0,2,3\n"
                                    "Back=DlgA\n",
                                    "Game/Setup.exe");
  ASSERT_EQ(Run(strSetup), 0);
  const std::vector<std::string> astrExpected = {
      "pre",
      // The program's own folder, and both archives attached.
      "SourceFolder=$C:/Game/",
      "SFXInstaller=1",
      "CustomIniFile=",
      "Window=500x375",
      "DlgA=1",
      "custom",
      "Window=500x375",
      "DlgB=0",
      "DlgB=2",
      // Back creates the page anew: its run count lives in its key, its journal of the first run does not
      // repeat.
      "DlgA=1",
      "custom",
      "DlgB=3",
      "exit",
  };
  EXPECT_EQ(Journal(), astrExpected);
}

TEST_F(InstallerProgramTest, OnlyAFinishRunsTheExitActions) {
  struct Case {
    const char *strResult;
    bool bExit;
    INDEX iStatus; // the program's exit status: a failed or cancelled wizard is no success
  };
  const Case cases[] = {{"3", true, 0}, {"4", false, 1}, {"5", false, 2}};
  for (const Case &c : cases) {
    fs::remove(ipt_tdPrefix.File("journal.txt"));
    const std::string strSetup = Pack(std::string("[InstallMode]\nFirstDialog=DlgA\n[DlgA]\nClass=CJournalTestPage\n"
                                                  "OnErrorDialog=None\nResults=") +
                                          c.strResult + "\n",
                                      "Game/Setup.exe");
    ASSERT_EQ(Run(strSetup), c.iStatus) << c.strResult;
    std::vector<std::string> astrExpected = {"pre", "Window=500x375", std::string("DlgA=") + c.strResult};
    if (c.bExit) astrExpected.push_back("exit");
    EXPECT_EQ(Journal(), astrExpected) << c.strResult;
  }
}

TEST_F(InstallerProgramTest, PanelSizeAndACustomIniFileOnTheCommandLine) {
  const std::string strSetup = Pack("PanelSize=640x480\n"
                                    "[InstallMode]\nFirstDialog=DlgA\n"
                                    "[DlgA]\nClass=CJournalTestPage\nResults=3\nRecord=CustomIniFile,Extra\n",
                                    "Game/Setup.exe");
  const std::string strCustom = ipt_tdPrefix.Write("My Files/Unattended.INI", "[[Custom]]\nExtra=from custom\n");
  ASSERT_EQ(Run(strSetup, {strCustom}), 0);
  const std::vector<std::string> astrExpected = {
      "pre", "CustomIniFile=$C:/My Files/Unattended.INI", "Extra=from custom", "Window=640x480", "DlgA=3", "exit",
  };
  EXPECT_EQ(Journal(), astrExpected);
}

TEST_F(InstallerProgramTest, ARunningListedProgramEndsTheRunBeforeAnyPage) {
  // A name of this process's own: the same test running elsewhere on the machine must not count.
  const std::string strAppName = "FakeKel2_" + std::to_string(getpid()) + ".exe";
  const std::string strApp = ipt_tdPrefix.File("Apps/" + strAppName);
  fs::create_directories(fs::path(strApp).parent_path());
  fs::copy_file("/bin/sleep", strApp);
  const char *const astrSleep[] = {"600", nullptr};
  const INDEX hApp = sysStartProcess(strApp.c_str(), astrSleep);
  ASSERT_GT(hApp, 0);
  const std::string strSetup = Pack("ApplicationsThatMustBeClosed=*Telmora.exe:*\\n*" + strAppName + ":*\n"
                                    "AskUserToCloseApplications=0\n"
                                    "[InstallMode]\nFirstDialog=DlgA\n"
                                    "[DlgA]\nClass=CJournalTestPage\nResults=3\n",
                                    "Game/Setup.exe");
  // Pre-actions run first; then the check ends the run: no page, no exit action, and nothing installed.
  EXPECT_EQ(Run(strSetup), 1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"pre"}));

  kill(pid_t(hApp), SIGKILL);
  sysWaitForProcess(hApp);
  fs::remove(ipt_tdPrefix.File("journal.txt"));
  EXPECT_EQ(Run(strSetup), 0);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"pre", "Window=500x375", "DlgA=3", "exit"}));
}

TEST_F(InstallerProgramTest, AnUninstallerRestartsFromTheTemporaryFolderAndItsCopyGoes) {
  // What an installation leaves in "Bin/": the program with its configuration archive alone.
  CZipWriter zw;
  zw.AddFile("00_Common.ini", g_strCommonIni);
  zw.AddFile("Setup.ini", "[[Setup]]\n[UninstallMode]\nFirstDialog=DlgU\n[DlgU]\nClass=CJournalTestPage\nResults=3\n");
  const std::string strUninstall =
      ipt_tdPrefix.Write("Game Folder/Bin/Uninstall.exe", tstReadHostFile(TELMORA_INSTALLER_TEST_APP) + zw.Build());
  MakeExecutable(strUninstall);
  // A copy name that a live run holds, and a copy that a killed run left.
  const std::string strHeld = ipt_tdPrefix.Write("Temp/Tmp0000.Uninstall.exe", "taken");
  BOOL bElsewhere = FALSE;
  const SLONG slHeld = sysLockFile(strHeld.c_str(), bElsewhere);
  ASSERT_GE(slHeld, 0);
  ipt_tdPrefix.Write("Temp/Tmp0001.Uninstall.exe", "left by a killed run");

  // The copy ends in a fatal error (below), which leaves the run's objects behind on purpose. The program
  // waits for its copy and ends with the copy's status, so that its caller learns how the uninstallation
  // ended.
  CScopedVariable asan("ASAN_OPTIONS", "detect_leaks=0");
  EXPECT_EQ(Run(strUninstall), 1);

  // The copy ran as an uninstaller: it opened the log in the folder above "Bin/", which it was given as
  // one argument in spite of the space, and took it as its source.
  const std::string strLog = ipt_tdPrefix.Read("Game Folder/Installation.log");
  EXPECT_NE(strLog.find("setting SourceFolder = C:\\Game Folder\\\r\n"), std::string::npos) << strLog;
  EXPECT_EQ(strLog.find("setting SFXInstaller"), std::string::npos) << strLog;
  // No earlier installation left its record here, which ends an uninstallation.
  EXPECT_NE(strLog.find("Installation.dat"), std::string::npos) << strLog;
  // The pre-actions ran before the mode was chosen; no page did.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"pre"}));

  sysUnlockFile(slHeld, strHeld.c_str(), FALSE);
  // The copy that was left went, and the new copy removed itself; the name that a live run holds stays as it was.
  std::vector<std::string> astrTemp;
  for (const fs::directory_entry &de : fs::directory_iterator(ipt_tdPrefix.File("Temp"))) {
    astrTemp.push_back(de.path().filename().string());
  }
  EXPECT_EQ(astrTemp, (std::vector<std::string>{"Tmp0000.Uninstall.exe"}));
  EXPECT_EQ(ipt_tdPrefix.Read("Temp/Tmp0000.Uninstall.exe"), "taken");
}
