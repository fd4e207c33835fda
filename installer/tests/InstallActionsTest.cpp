// The install actions run on a real self-contained installer: a payload archive installs into a destination
// in the prefix byte for byte, failures at each kind of action are answered with Retry, Ignore or Abort, an
// Abort puts the destination, the shell folders and the registry files back as they were, pretend mode
// touches nothing, and an uninstallation from the stored record removes what the installation made.

#include "installer/tests/InstallActionsFixture.h"

#include "core/base/Timer.h"
#include "core/io/FileSystem.h"
#include "core/io/LocaleTables.h"
#include "core/platform/FaultHook.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Registry.h"
#include "core/platform/ShellLink.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// An action whose Do runs out of memory.
class CIatThrowingAction : public CInstallAction {
  MD_DECLARE_CLASS(CIatThrowingAction)
public:
  void Do() override { throw std::bad_alloc(); }
  void Undo() override {}
};

MD_MODULE("InstallActionsTest");
MD_BEGIN_CLASS(CIatThrowingAction, CInstallAction, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

using ActionsPayload = CIatPayload;

const char *const g_strMediaList = "; the shipped list\n"
                                   "# comment\n"
                                   "MEDIA = CD1 ; what the packer wrote\n"
                                   "   Bin/Game.exe\n"
                                   "   Data/One.txt\r\n"
                                   "   Data/Deep/Big.bin\n"
                                   "   ReadMe_ENU.txt\n"
                                   "   ReadMe_DEU.txt\n"
                                   ";\n";

const char *const g_strActionsInstallDir = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\InstallDir";
const char *const g_strVersion = "HKEY_CURRENT_USER\\Software\\Maker\\Game\\Version";

class InstallRunTest : public CInstallActionsTest {
protected:
  InstallRunTest() {
    irt_aPayload = {
        {"Bin/Game.exe", iatNoiseBytes(5000, 1)},
        {"Data/One.txt", "one\r\ntwo\r\n"},
        {"Data/Deep/Big.bin", iatNoiseBytes(300000, 7)},
        {"ReadMe_ENU.txt", "English"},
        {"ReadMe_DEU.txt", "Deutsch"},
    };
    MakeSetup(irt_aPayload, g_strMediaList);
    str_strCurrentLocale = "ENU";
    const std::pair<const char *, const char *> aVariables[] = {
        {"ProductNameShort", "Game"},
        {"Shortcut00.LinkFile", "$C:/Users/tester/Start Menu/Programs/Game/Play.lnk"},
        {"Shortcut00.TargetFile", "<DestinationFolder>Bin/Game.exe"},
        {"Shortcut00.CmdOptions", "+map One"},
        {"Shortcut00.Description", "Play the game"},
        {"Shortcut07.LinkFile", "$C:/Users/tester/Desktop/Site.url"},
        {"Shortcut07.TargetFile", "https://example.org/game"},
        {"Shortcut07.IconFile", "<DestinationFolder>Bin/Game.exe"},
        {"Shortcut07.IconIndex", "1"},
        {"RegKey00.Name", g_strActionsInstallDir},
        {"RegKey00.PathValue", "<DestinationFolder>"},
        {"RegKey03.Name", g_strVersion},
        {"RegKey03.Value", "1.0"},
    };
    for (const auto &[strName, strValue] : aVariables) it_inst.SetVariable(strName, strValue);
    // Both registry files exist before, with a value of their own in the keys the installation writes to.
    regWriteString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Other", "theirs");
    regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Game\\Other", "theirs");
  }

  // The payload file of a name.
  const std::string &PayloadOf(const std::string &strName) const { return iatPayloadOf(irt_aPayload, strName); }
  static std::string RegString(const char *strPath) {
    CString str;
    return regReadString(strPath, str) ? std::string(str.ConstData()) : std::string("<missing>");
  }
  void ResetRecord() { it_inst.SetInstallationData(nullptr); }

  ActionsPayload irt_aPayload;
};

} // namespace

TEST_F(InstallRunTest, EveryPayloadFileInstallsByteForByteWithItsShortcutsAndRegistryStrings) {
  ASSERT_EQ(Install(), IRR_INSTALLED);
  CInstallationData &id = Record();
  EXPECT_EQ(id.id_istStatus, IST_INSTALLED);
  // Log, uninstaller, four payload files (the German read-me is for another locale), two shortcuts, two
  // registry strings, record.
  EXPECT_EQ(id.id_ciaInstalledActions.Count(), 11);
  EXPECT_EQ(id.id_ciaPendingActions.Count(), 0);
  EXPECT_FLOAT_EQ(id.id_fDoneActionsLength, id.id_fTotalActionsLength);

  for (const char *strName : {"Bin/Game.exe", "Data/One.txt", "Data/Deep/Big.bin", "ReadMe_ENU.txt"}) {
    EXPECT_EQ(Read(std::string("Program Files/Game/") + strName), PayloadOf(strName)) << strName;
  }
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/ReadMe_DEU.txt")));
  // The uninstaller is the program with its configuration archive, without the payload.
  EXPECT_EQ(Read("Program Files/Game/Bin/Uninstall.exe"), iat_strProgram + iat_strConfig);
  // It runs: the program's run permission came with it, and the payload's files have none.
  EXPECT_EQ(access(Host("Program Files/Game/Bin/Uninstall.exe").c_str(), X_OK), 0);
  EXPECT_NE(access(Host("Program Files/Game/Data/One.txt").c_str(), X_OK), 0);
  EXPECT_NE(Read("Program Files/Game/Installation.log").find("Copying file"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(Host("Program Files/Game/Installation.dat")));
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.kept")));

  CShellLinkData sld;
  ASSERT_TRUE(sysReadShellLink(Host("Users/tester/Start Menu/Programs/Game/Play.lnk").c_str(), sld));
  EXPECT_EQ(std::string(sld.sld_strTarget.ConstData()), "C:\\Program Files\\Game\\Bin\\Game.exe");
  EXPECT_EQ(std::string(sld.sld_strArguments.ConstData()), "+map One");
  EXPECT_EQ(std::string(sld.sld_strDescription.ConstData()), "Play the game");
  EXPECT_TRUE(std::filesystem::exists(Host("Users/tester/Start Menu/Programs/Game/Play.desktop")));
  EXPECT_EQ(Read("Users/tester/Desktop/Site.url"), "[InternetShortcut]\r\n"
                                                   "URL=https://example.org/game\r\n"
                                                   "IconFile=" + Host("Program Files/Game/Bin/Game.exe") + "\r\n"
                                                   "IconIndex=1\r\n");
  EXPECT_EQ(RegString(g_strActionsInstallDir), "C:\\Program Files\\Game\\");
  EXPECT_EQ(RegString(g_strVersion), "1.0");
}

TEST_F(InstallRunTest, AbortAfterAFailureAtEachKindOfActionPutsEverythingBack) {
  // What was there before: a payload file of an older version, a shortcut of the same name, a registry string.
  it_fs.Folder().Write("Program Files/Game/Data/One.txt", "old one");
  it_fs.Folder().Write("Users/tester/Desktop/Site.url", "old url");
  regWriteString(g_strActionsInstallDir, "D:\\Old\\");
  const CTreeSnapshot tsBefore = Snapshot();

  struct Case {
    const char *strRule;
    const char *strKind;
  };
  const Case aCases[] = {
      {"write:1:diskfull:*/Program Files/Game/Data/Deep/Big.bin", "payload copy"},
      {"write:1:io:*/Program Files/Game/Bin/Uninstall.exe*", "uninstaller copy"},
      {"rename:1:denied:*/Program Files/Game/Data/One.txt", "keeping the replaced file"},
      {"write:1:denied:*/Start Menu/Programs/Game/Play.lnk", "shell link"},
      {"write:1:denied:*/Start Menu/Programs/Game/Play.desktop", "desktop entry"},
      {"write:1:diskfull:*/Desktop/Site.url", "internet shortcut"},
      {"write:1:diskfull:*/HKEY_CURRENT_USER.reg", "registry string"},
      {"rename:1:io:*/HKEY_LOCAL_MACHINE.reg", "registry string over an old one"},
      {"write:1:diskfull:*/Program Files/Game/Installation.dat*", "record"},
      {"write:1:diskfull:*/Program Files/Game/Installation.log", "log"},
  };
  for (const Case &c : aCases) {
    ResetRecord();
    iat_host = CTestRunHost();
    sysSetFaultRules(c.strRule);
    EXPECT_EQ(Install(), IRR_ROLLEDBACK) << c.strKind;
    sysSetFaultRules(nullptr);
    EXPECT_EQ(iat_host.trh_astrErrors.size(), 1u) << c.strKind;
    EXPECT_EQ(Record().id_istStatus, IST_ERROR) << c.strKind;
    EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 0) << c.strKind;
    EXPECT_EQ(Record().id_ciaPendingActions.Count(), 11) << c.strKind;
    EXPECT_EQ(iat_host.trh_astrCaptions.back(), "Rolling back changes...") << c.strKind;
    EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "") << c.strKind;
  }
}

// A journal that cannot be written (the disk full at one of its notes) would leave what follows without a way
// back after an interruption: the installation stops there, says why with the system's reason, and is rolled
// back, whichever note it was.
TEST_F(InstallRunTest, AJournalThatCannotBeWrittenStopsTheInstallationAndRollsItBack) {
  const CTreeSnapshot tsBefore = Snapshot();
  for (const char *strRule : {"write:1:diskfull:*/Program Files/Game/Installation.journal",
                              "write:2:diskfull:*/Program Files/Game/Installation.journal",
                              "write:4:diskfull:*/Program Files/Game/Installation.journal"}) {
    SCOPED_TRACE(strRule);
    ResetRecord();
    iat_host = CTestRunHost();
    sysSetFaultRules(strRule);
    EXPECT_EQ(Install(), IRR_ROLLEDBACK);
    sysSetFaultRules(nullptr);
    conCloseChannelFile(INS_LOG_CHANNEL);
    EXPECT_EQ(Record().id_istStatus, IST_ERROR);
    EXPECT_TRUE(iat_host.trh_astrErrors.empty()) << "nobody is asked: nothing can be retried";
    EXPECT_EQ(iat_host.trh_astrStops,
              std::vector<std::string>{"Cannot write the installation journal C:\\Program Files\\Game\\"
                                       "Installation.journal: No space left on device."});
    EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
  }
}

// The log's and the record's writes go through the disk layer like every other file's, so a failure there is
// answered like any other: Abort leaves the destination as it was (an earlier installation's log included),
// Retry after the fault completes, and Ignore completes without that file.
TEST_F(InstallRunTest, AFailureAtTheLogOrTheRecordIsAnsweredLikeAnyOther) {
  const std::string strOldLog = "LOG:  an earlier installation\r\n";
  struct Case {
    const char *strWhat;
    const char *strRule;
    InstallFailureAnswer ifa;
    InstallRunResult irr;
    bool bRecord; // whether "Installation.dat" is there after the run
  };
  const Case aCases[] = {
      {"log, abort", "write:1:diskfull:*/Program Files/Game/Installation.log", IFA_ABORT, IRR_ROLLEDBACK, false},
      {"log, retry", "write:1:diskfull:*/Program Files/Game/Installation.log", IFA_RETRY, IRR_INSTALLED, true},
      {"log, ignore", "write:1:io:*/Program Files/Game/Installation.log", IFA_IGNORE, IRR_INSTALLED, true},
      {"record, abort", "write:1:diskfull:*/Program Files/Game/Installation.dat*", IFA_ABORT, IRR_ROLLEDBACK, false},
      {"record, retry", "write:1:diskfull:*/Program Files/Game/Installation.dat*", IFA_RETRY, IRR_INSTALLED, true},
      {"record, ignore", "write:1:io:*/Program Files/Game/Installation.dat*", IFA_IGNORE, IRR_INSTALLED, false},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    std::filesystem::remove_all(Host("Program Files/Game"));
    it_fs.Folder().Write("Program Files/Game/Installation.log", strOldLog);
    const CTreeSnapshot tsBefore = Snapshot();
    ResetRecord();
    iat_host = CTestRunHost();
    iat_host.trh_aifaAnswers = {c.ifa};
    sysSetFaultRules(c.strRule);
    EXPECT_EQ(Install(), c.irr);
    sysSetFaultRules(nullptr);
    conCloseChannelFile(INS_LOG_CHANNEL);
    EXPECT_EQ(iat_host.trh_astrErrors.size(), 1u);
    if (c.irr == IRR_ROLLEDBACK) {
      EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
      continue;
    }
    EXPECT_EQ(Read("Program Files/Game/Data/Deep/Big.bin"), PayloadOf("Data/Deep/Big.bin"));
    const std::string strLog = Read("Program Files/Game/Installation.log");
    EXPECT_EQ(strLog.substr(0, strOldLog.size()), strOldLog);
    // An ignored log stays the earlier installation's; else this installation's lines follow it.
    const bool bLogIgnored = c.ifa == IFA_IGNORE && std::string(c.strRule).find(".log") != std::string::npos;
    EXPECT_EQ(strLog == strOldLog, bLogIgnored) << strLog;
    if (!bLogIgnored) {
      EXPECT_NE(strLog.find("Copying file"), std::string::npos);
    }
    EXPECT_EQ(std::filesystem::exists(Host("Program Files/Game/Installation.dat")), c.bRecord);
    EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.dat.tmp")));
    EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.kept")));
  }
}

TEST_F(InstallRunTest, RetryDoesTheActionAgainAndCountsItOnce) {
  it_fs.Folder().Write("Program Files/Game/Data/Deep/Big.bin", "old big");
  sysSetFaultRules("write:2:io:*/Program Files/Game/Data/Deep/Big.bin");
  iat_host.trh_aifaAnswers = {IFA_RETRY};
  ASSERT_EQ(Install(), IRR_INSTALLED);
  EXPECT_EQ(iat_host.trh_astrErrors.size(), 1u);
  EXPECT_EQ(Read("Program Files/Game/Data/Deep/Big.bin"), PayloadOf("Data/Deep/Big.bin"));
  EXPECT_FLOAT_EQ(Record().id_fDoneActionsLength, Record().id_fTotalActionsLength);
  // The caption of the action was shown again for the second attempt.
  int ctBig = 0;
  for (const std::string &str : iat_host.trh_astrCaptions) ctBig += str == "Copying Big.bin..." ? 1 : 0;
  EXPECT_EQ(ctBig, 2);
  // The replaced file was kept for a rollback and is gone after the success.
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.kept")));
}

TEST_F(InstallRunTest, AnIgnoredFailureLeavesThatFileAsItWasAndUninstallSkipsIt) {
  it_fs.Folder().Write("Users/tester/Desktop/Site.url", "old url");
  sysSetFaultRules("write:1:diskfull:*/Desktop/Site.url");
  iat_host.trh_aifaAnswers = {IFA_IGNORE};
  ASSERT_EQ(Install(), IRR_INSTALLED);
  EXPECT_EQ(Read("Users/tester/Desktop/Site.url"), "old url");

  // The record marks the ignored action as not done: the uninstallation leaves the user's file alone.
  conCloseChannelFile(INS_LOG_CHANNEL);
  ResetRecord();
  it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
  ASSERT_NE(it_inst.GetInstallationData(), nullptr);
  CTestRunHost host;
  EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALLED);
  EXPECT_EQ(Read("Users/tester/Desktop/Site.url"), "old url");
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game")));
}

TEST_F(InstallRunTest, ACancelDuringACopyStopsItAndRollsBackWhatWasWritten) {
  // The copies on the installer's own thread, where each block reports to the page (CopyPoolTest.cpp cancels
  // copies on the pool).
  insSetCopyThreads(1);
  it_fs.Folder().Write("Program Files/Game/Data/Deep/Big.bin", "old big");
  const CTreeSnapshot tsBefore = Snapshot();
  it_inst.BuildActionList();
  // A cancel confirmed at the second refresh of Big.bin's copy (after its first block): each block of it moves
  // the bar by more than a hundredth, so every block refreshes, and the copy stops after the second block.
  class CCancelOnBig : public CTestRunHost {
  public:
    void ShowCaption(const CString &strCaption) override {
      CTestRunHost::ShowCaption(strCaption);
      cb_bInBig = strCaption == "Copying Big.bin...";
    }
    void ShowProgress(FLOAT fProgress, const CString &strCaption) override {
      CTestRunHost::ShowProgress(fProgress, strCaption);
      if (cb_bInBig && ++cb_ctInBig == 2) trh_bCancelled = TRUE;
      rh_tmLastProgress = timGetTime() + Time::FromWholeSeconds(3600); // only the steps refresh here
    }
    bool cb_bInBig = false;
    INDEX cb_ctInBig = 0;
  } host;
  EXPECT_EQ(insRunInstallation(Record(), host, FALSE, FALSE), IRR_ROLLEDBACK);
  EXPECT_EQ(host.cb_ctInBig, 2);
  EXPECT_EQ(host.trh_astrErrors.size(), 0u);
  EXPECT_EQ(Record().id_istStatus, IST_ERROR);
  // The actions after the cancelled one never ran; the cancelled copy and those before it were undone.
  EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 0);
  EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
}

TEST_F(InstallRunTest, PretendModeTouchesNothing) {
  const CTreeSnapshot tsBefore = Snapshot();
  ASSERT_EQ(Install(TRUE), IRR_INSTALLED);
  EXPECT_EQ(Record().id_istStatus, IST_INSTALLED);
  EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 11);
  // Every caption was shown.
  EXPECT_EQ(iat_host.trh_astrCaptions.size(), 11u);
  EXPECT_EQ(iat_host.trh_astrCaptions[0], "Creating log file...");
  EXPECT_EQ(iat_host.trh_astrCaptions[1], "Copying Uninstall.exe...");
  EXPECT_EQ(iat_host.trh_astrCaptions[6], "Creating shortcut Play...");
  EXPECT_EQ(iat_host.trh_astrCaptions[8], "Updating registry...");
  EXPECT_EQ(iat_host.trh_astrCaptions[10], "Storing installation data...");
  EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
}

TEST_F(InstallRunTest, UninstallRemovesWhatTheInstallationMadeAndNothingElse) {
  const CTreeSnapshot tsBefore = Snapshot();
  ASSERT_EQ(Install(), IRR_INSTALLED);
  it_fs.Folder().Write("Program Files/Game/Saves/Mine.sav", "the user's");
  // The process ends; the uninstaller's start-up opens the log again.
  conCloseChannelFile(INS_LOG_CHANNEL);
  ResetRecord();
  it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
  ASSERT_NE(it_inst.GetInstallationData(), nullptr);
  EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 11);
  conOpenChannelFile(INS_LOG_CHANNEL, "$C:/Program Files/Game/Installation.log", 'a');

  CLogWatch lw;
  CTestRunHost host;
  // The installation folder still holds the user's folder: both stay, the log says why, and the
  // uninstallation has done all it should.
  EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALLED);
  EXPECT_EQ(Record().id_istStatus, IST_UNINSTALLED);
  EXPECT_EQ(lw.Count(CMT_LOG, "Keeping directory \"$C:/Program Files/Game/\": it holds files that the "
                              "installation did not make.\n"),
            1);
  EXPECT_EQ(lw.Count(CMT_ERROR, ""), 0);

  CTreeSnapshot tsExpected = tsBefore;
  tsExpected["Program Files/Game"] = "<dir>";
  tsExpected["Program Files/Game/Saves"] = "<dir>";
  tsExpected["Program Files/Game/Saves/Mine.sav"] = "the user's";
  EXPECT_EQ(iatDiff(tsExpected, Snapshot()), "");
}

// The uninstaller speaks the language that the installation ran in, whatever the language of the session
// that runs it, and names the product as the installation did; a record that names no language (as every
// record did before the installation's was kept) leaves the session's.
TEST_F(InstallRunTest, TheUninstallerSpeaksTheLanguageThatTheInstallationRanIn) {
  const CString strOldLocaleDir = str_strLocaleDir;
  str_strLocaleDir = "Content/TelmoraKel2/Locales/";
  MakeSetup(irt_aPayload, g_strMediaList, "[[Test]]\nProductNameLong$=Game\n",
            {{"Content/TelmoraKel2/Locales/DEU/Installer.tbl", "1\nTest.ProductNameLong=Spiel\n"}});
  struct Case {
    const char *strInstalled;   // the language of the installation's session
    const char *strUninstalled; // the language of the uninstallation's session
    const char *strLocale;      // the language the uninstaller speaks
    const char *strProduct;
  };
  const Case aCases[] = {
      {"DEU", "ENU", "DEU", "Spiel"},
      {"DEU", "DEU", "DEU", "Spiel"},
      {"ENU", "DEU", "ENU", "Game"},
      {"", "DEU", "DEU", "Spiel"},
      {"", "ENU", "ENU", "Game"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(std::string(c.strInstalled) + "/" + c.strUninstalled);
    // Each session selects its language and reads the configuration in it, as start-up does.
    strReloadTransTables(c.strInstalled);
    it_inst.LoadIniFiles(FALSE);
    ResetRecord();
    ASSERT_EQ(Install(), IRR_INSTALLED);
    conCloseChannelFile(INS_LOG_CHANNEL);

    strReloadTransTables(c.strUninstalled);
    it_inst.LoadIniFiles(FALSE);
    ResetRecord();
    it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
    ASSERT_NE(it_inst.GetInstallationData(), nullptr);
    EXPECT_EQ(std::string(str_strCurrentLocale.ConstData()), c.strLocale);
    EXPECT_EQ(Get("ProductNameLong"), c.strProduct);
    CTestRunHost host;
    EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALLED);
  }
  str_strLocaleDir = strOldLocaleDir;
  strReloadTransTables(CString());
}

// A second installation into the same folder finds the first one's folders, registry keys and registry
// files in place; the uninstallation, from the second record alone, removes them all the same, and what the
// first made that the second did not make again, and keeps what the user had before the first: the registry
// files with the user's strings, a folder with a saved game.
TEST_F(InstallRunTest, AnUninstallAfterAReinstallRemovesWhatBothInstallationsMade) {
  const struct Case {
    const char *strName;
    bool bUsersRegistryFiles; // both registry files, with a string of the user's in the game's keys
    bool bSecondLeavesOut;    // the second installation makes neither the internet shortcut nor the version
  } cases[] = {
      {"the user's registry files", true, false},
      {"no registry files before", false, false},
      {"no registry files before, the second leaves a shortcut and a string out", false, true},
      {"the user's registry files, the second leaves a shortcut and a string out", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    if (!c.bUsersRegistryFiles) {
      std::filesystem::remove(Host("HKEY_LOCAL_MACHINE.reg"));
      std::filesystem::remove(Host("HKEY_CURRENT_USER.reg"));
    }
    const CTreeSnapshot tsBefore = Snapshot();
    ASSERT_EQ(Install(), IRR_INSTALLED);
    conCloseChannelFile(INS_LOG_CHANNEL);
    ResetRecord();
    it_fs.Folder().Write("Program Files/Game/Saves/Mine.sav", "the user's");
    if (c.bSecondLeavesOut) {
      it_inst.SetVariable("Shortcut07.LinkFile", "");
      it_inst.SetVariable("RegKey03.Name", "");
    }
    ASSERT_EQ(Install(), IRR_INSTALLED);
    EXPECT_EQ(RegString(g_strVersion), "1.0");
    if (c.bSecondLeavesOut) {
      it_inst.SetVariable("Shortcut07.LinkFile", "$C:/Users/tester/Desktop/Site.url");
      it_inst.SetVariable("RegKey03.Name", g_strVersion);
    }

    conCloseChannelFile(INS_LOG_CHANNEL);
    ResetRecord();
    it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
    ASSERT_NE(it_inst.GetInstallationData(), nullptr);
    conOpenChannelFile(INS_LOG_CHANNEL, "$C:/Program Files/Game/Installation.log", 'a');
    CLogWatch lw;
    CTestRunHost host;
    EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALLED);
    EXPECT_EQ(lw.Count(CMT_ERROR, ""), 0);
    conCloseChannelFile(INS_LOG_CHANNEL);

    CTreeSnapshot tsExpected = tsBefore;
    tsExpected["Program Files/Game"] = "<dir>";
    tsExpected["Program Files/Game/Saves"] = "<dir>";
    tsExpected["Program Files/Game/Saves/Mine.sav"] = "the user's";
    EXPECT_EQ(iatDiff(tsExpected, Snapshot()), "");
    std::filesystem::remove_all(Host("Program Files/Game"));
    ResetRecord();
  }
}

// A reinstallation that leaves a shortcut and a string out and fails at its record, answered with Abort, puts
// the first installation back as it was: what the stored record took over from the first is not the
// rollback's to undo, and the first record is back in place.
TEST_F(InstallRunTest, AnAbortedReinstallationLeavesTheFirstInstallationAsItWas) {
  ASSERT_EQ(Install(), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);
  ResetRecord();
  const CTreeSnapshot tsFirst = Snapshot();
  ASSERT_EQ(tsFirst.count("Users/tester/Desktop/Site.url"), 1u);
  it_inst.SetVariable("Shortcut07.LinkFile", "");
  it_inst.SetVariable("RegKey03.Name", "");
  iat_host = CTestRunHost();
  iat_host.trh_aifaAnswers = {IFA_ABORT};
  sysSetFaultRules("write:1:diskfull:*/Program Files/Game/Installation.dat*");
  EXPECT_EQ(Install(), IRR_ROLLEDBACK);
  sysSetFaultRules(nullptr);
  conCloseChannelFile(INS_LOG_CHANNEL);
  EXPECT_EQ(iat_host.trh_astrErrors.size(), 1u);
  // The live record holds this run's actions alone.
  EXPECT_EQ(Record().id_ciaInstalledActions.Count() + Record().id_ciaPendingActions.Count(), 9);
  EXPECT_EQ(iatDiff(tsFirst, Snapshot()), "");
}

// A record changed after the installation names files outside the installation folder and one below a folder
// of it that was replaced by a link: each is refused, said once, and stays; everything else of the
// installation goes.
TEST_F(InstallRunTest, UninstallRefusesRecordedPathsOutsideItsFolderItemByItem) {
  ASSERT_EQ(Install(), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);
  it_fs.Folder().Write("Windows/System32/Important.dll", "system");
  it_fs.Folder().Write("Program Files/Victim.txt", "victim");
  it_fs.Folder().Write("Users/tester/Victim.lnk", "victim link");
  ResetRecord();
  it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
  ASSERT_NE(it_inst.GetInstallationData(), nullptr);

  // A record changed after the installation: actions that would delete outside.
  const char *const astrOutside[] = {"$C:/Windows/System32/Important.dll", "$C:/Program Files/Game/../Victim.txt"};
  for (const char *strDst : astrOutside) {
    CInstallActionCopyFile *piac = memNew<CInstallActionCopyFile>();
    piac->SetFiles("Bin/Game.exe", strDst, -1);
    Record().id_ciaInstalledActions.Insert(1, piac);
  }
  CInstallActionCreateShortcut *pias = memNew<CInstallActionCreateShortcut>();
  pias->SetLinkFile("$C:/Users/tester/Start Menu/Programs/../../Victim.lnk");
  Record().id_ciaInstalledActions.Insert(1, pias);
  // A folder of the installation replaced by a link to another tree.
  std::filesystem::create_directory_symlink(Host("Windows"), Host("Program Files/Game/Linked"));
  CInstallActionCopyFile *piacLinked = memNew<CInstallActionCopyFile>();
  piacLinked->SetFiles("Bin/Game.exe", "$C:/Program Files/Game/Linked/System32/Important.dll", -1);
  Record().id_ciaInstalledActions.Insert(1, piacLinked);

  CLogWatch lw;
  CTestRunHost host;
  EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALL_FAILED);
  EXPECT_EQ(lw.CountContaining("Refusing to remove"), 4); // each refusal is logged once
  // Each says what is wrong with its path: the one below the installation folder passes a link.
  EXPECT_EQ(lw.CountContaining("Linked\\System32\\Important.dll: a folder on its way is a symbolic link"), 1);
  EXPECT_EQ(lw.CountContaining("it lies outside the installation folder, where the installation copies no file."), 2);
  EXPECT_EQ(lw.CountContaining("Victim.lnk: its path climbs with \"..\""), 1);
  EXPECT_EQ(Read("Windows/System32/Important.dll"), "system");
  EXPECT_EQ(Read("Program Files/Victim.txt"), "victim");
  EXPECT_EQ(Read("Users/tester/Victim.lnk"), "victim link");
  // Item by item: what the installation made goes, its registry strings with its files.
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Bin/Game.exe")));
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.dat")));
  EXPECT_FALSE(std::filesystem::exists(Host("Users/tester/Start Menu/Programs/Game")));
  EXPECT_FALSE(std::filesystem::exists(Host("Users/tester/Desktop/Site.url")));
  EXPECT_EQ(RegString(g_strVersion), "<missing>");
  EXPECT_EQ(RegString(g_strActionsInstallDir), "<missing>");
  EXPECT_EQ(Record().id_istStatus, IST_UNINSTALLED);
  // Each refusal is what the page lists.
  EXPECT_EQ(host.trh_astrUndoFailures.size(), 4u);
}

// A record changed after the installation names what lies below the shell folders but is not the
// installation's (a user's note on the desktop, another product's link in the start menu) and a registry value
// of the system, claiming to have made its key: each is refused and logged, for real as in pretend mode, and
// the installation's own link and registry strings go (for real; pretend mode touches nothing).
TEST_F(InstallRunTest, UninstallRemovesOutsideItsFolderOnlyWhatIsAsTheInstallationWroteIt) {
  ASSERT_EQ(Install(), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);
  it_fs.Folder().Write("Users/tester/Desktop/my notes.txt", "the user's notes");
  it_fs.Folder().Write("Users/tester/Start Menu/Programs/Other/Other.lnk", "another product's link");
  const char *const strSystem =
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Common Desktop";
  const std::string strSystemBefore = RegString(strSystem);
  ASSERT_NE(strSystemBefore, "<missing>");

  for (const BOOL bPretend : {TRUE, FALSE}) {
    SCOPED_TRACE(bPretend ? "pretend" : "for real");
    ResetRecord();
    it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
    ASSERT_NE(it_inst.GetInstallationData(), nullptr);
    CInstallActionCopyFile *piac = memNew<CInstallActionCopyFile>();
    piac->SetFiles("Bin/Game.exe", "$C:/Users/tester/Desktop/my notes.txt", -1);
    piac->ia_iaCreateDir.ia_strPathFound = "$C:/Users/tester/Desktop/";
    Record().id_ciaInstalledActions.Insert(1, piac);
    CInstallActionCreateShortcut *pias = memNew<CInstallActionCreateShortcut>();
    pias->SetLinkFile("$C:/Users/tester/Start Menu/Programs/Other/Other.lnk");
    pias->ia_iaCreateDir.ia_strPathFound = "$C:/Users/tester/Start Menu/Programs/";
    Record().id_ciaInstalledActions.Insert(1, pias);
    CInstallActionSetRegKey *piar = memNew<CInstallActionSetRegKey>();
    piar->SetKey(strSystem, "C:\\");
    piar->ia_bCreatedKey = TRUE;
    Record().id_ciaInstalledActions.Insert(1, piar);

    CLogWatch lw;
    CTestRunHost host;
    EXPECT_EQ(insRunInstallation(Record(), host, TRUE, bPretend), IRR_UNINSTALL_FAILED);
    // A copy outside the installation folder is a record that cannot be right: a failure. The link and the value
    // are not what the installation wrote: they stay, which is a result.
    EXPECT_EQ(lw.Count(CMT_ERROR, "Refusing to remove C:\\Users\\tester\\Desktop\\my notes.txt"), 1);
    EXPECT_EQ(lw.Count(CMT_WARNING, "Refusing to remove C:\\Users\\tester\\Start Menu\\Programs\\Other\\Other.lnk"),
              1);
    EXPECT_EQ(lw.Count(CMT_WARNING, "Refusing to change registry value " + std::string(strSystem)), 1);
    // The link is judged by what it holds: no digest of it in the record, and it is no shortcut to the
    // installation.
    EXPECT_EQ(lw.CountContaining("Other.lnk: the installation record, written by an earlier version, keeps no digest "
                                 "of it"),
              1);
    EXPECT_EQ(host.trh_astrUndoFailures.size(), 1u);
    EXPECT_EQ(host.trh_astrKept.size(), 2u);
    EXPECT_EQ(Read("Users/tester/Desktop/my notes.txt"), "the user's notes");
    EXPECT_EQ(Read("Users/tester/Start Menu/Programs/Other/Other.lnk"), "another product's link");
    EXPECT_EQ(RegString(strSystem), strSystemBefore);
    // What the installation made goes, for real: its own link and registry string.
    EXPECT_EQ(std::filesystem::exists(Host("Users/tester/Start Menu/Programs/Game/Play.lnk")), bPretend);
    EXPECT_EQ(RegString(g_strActionsInstallDir) != "<missing>", bPretend);
  }
}

namespace {

// A shortcut action of a record as a changed record names it: the stored fields of one that the installation
// did, with another link file.
CInstallActionCreateShortcut *iatShortcutNaming(const CInstallActionCreateShortcut &iasDone, const char *strLink) {
  CInstallActionCreateShortcut *pias = memNew<CInstallActionCreateShortcut>();
  pias->SetLinkFile(strLink);
  pias->ia_strTargetFile = iasDone.ia_strTargetFile;
  pias->ia_strDescription = iasDone.ia_strDescription;
  pias->ia_strLinkDigest = iasDone.ia_strLinkDigest;
  pias->ia_strEntryDigest = iasDone.ia_strEntryDigest;
  pias->ia_iaCreateDir.ia_strPathFound = iasDone.ia_iaCreateDir.ia_strPathFound;
  pias->ia_iaCreateDir.ia_bNotDone = FALSE;
  pias->ia_bNotDone = FALSE;
  return pias;
}

template <class T> T *iatFirstOf(CInstallationData &id, const char *strPlace) {
  for (CInstallAction *pia : id.id_ciaInstalledActions) {
    T *p = dynamic_cast<T *>(pia);
    if (p == nullptr) continue;
    if constexpr (std::is_same_v<T, CInstallActionSetRegKey>) {
      if (p->ia_strKey.EqualsNoCase(strPlace)) return p;
    } else {
      if (p->ia_strLinkFile.EqualsNoCase(strPlace)) return p;
    }
  }
  return nullptr;
}

} // namespace

// A record edited to name, with the stored fields of the installation's own shortcuts and registry strings,
// what the installation never made: a user's note, other products' links (with their desktop entries) and
// registry values, and files of other folders. Not one of them goes, each is said once, and the installation
// itself is uninstalled.
TEST_F(InstallRunTest, AnEditedRecordRemovesNothingThatTheInstallationDidNotMake) {
  // The machine's key of the product is the installation's to make here.
  ASSERT_TRUE(regDeleteValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Other"));
  ASSERT_TRUE(regDeleteKeyIfEmpty("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Other"));
  ASSERT_EQ(Install(), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);
  // What others have: another product's shell links with their desktop entries, its registry strings and files.
  CShellLinkData sld;
  sld.sld_strTarget = filGetSystemPath("$C:/Games/Other/other.exe");
  sld.sld_strDescription = "Play the other game";
  for (const char *strLink : {"Users/tester/Start Menu/Programs/Other/Other.lnk", "Users/tester/Desktop/Other.lnk"}) {
    std::filesystem::create_directories(std::filesystem::path(Host(strLink)).parent_path());
    ASSERT_EQ(std::string(sysWriteShellLink(Host(strLink).c_str(), sld).ConstData()), "");
  }
  it_fs.Folder().Write("Users/tester/Desktop/my notes.txt", "the user's notes");
  it_fs.Folder().Write("Games/Other/other.exe", "another program");
  it_fs.Folder().Write("Games/mine.txt", "the user's");
  regWriteString("HKEY_CURRENT_USER\\Software\\Other\\Keep", "kept");
  regWriteString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Path", "C:\\Games\\Other\\");
  const CTreeSnapshot tsOthers = Snapshot();

  ResetRecord();
  it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
  ASSERT_NE(it_inst.GetInstallationData(), nullptr);
  const auto *piasPlay = iatFirstOf<CInstallActionCreateShortcut>(Record(), "$C:/Users/tester/Start Menu/Programs/Game/Play.lnk");
  const auto *piasSite = iatFirstOf<CInstallActionCreateShortcut>(Record(), "$C:/Users/tester/Desktop/Site.url");
  const auto *piarDir = iatFirstOf<CInstallActionSetRegKey>(Record(), g_strActionsInstallDir);
  const auto *piarVersion = iatFirstOf<CInstallActionSetRegKey>(Record(), g_strVersion);
  ASSERT_TRUE(piasPlay != nullptr && piasSite != nullptr && piarDir != nullptr && piarVersion != nullptr);
  ASSERT_FALSE(piasPlay->ia_strLinkDigest.IsEmpty());
  // The installation made the machine's key: the edit keeps that claim on an action that names another value.
  ASSERT_TRUE(piarDir->ia_bCreatedKey);
  struct Case {
    const char *strPlace;
    const CInstallAction *piaFrom; // whose stored fields the edited action has
  };
  const Case aCases[] = {
      {"$C:/Users/tester/Desktop/my notes.txt", piasSite},
      {"$C:/Users/tester/Start Menu/Programs/Other/Other.lnk", piasPlay},
      {"$C:/Users/tester/Desktop/Other.lnk", piasPlay},
      {"HKEY_CURRENT_USER\\Software\\Other\\Keep", piarVersion},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Path", piarDir},
      {"$C:/Games/Other/other.exe", piasPlay},
      {"$C:/Games/mine.txt", piasSite},
  };
  for (const Case &c : aCases) {
    CInstallAction *pia = nullptr;
    if (auto *pias = dynamic_cast<const CInstallActionCreateShortcut *>(c.piaFrom)) {
      pia = iatShortcutNaming(*pias, c.strPlace);
    } else {
      auto *piarFrom = static_cast<const CInstallActionSetRegKey *>(c.piaFrom);
      CInstallActionSetRegKey *piar = memNew<CInstallActionSetRegKey>();
      piar->SetKey(c.strPlace, piarFrom->ia_strValue);
      piar->ia_bCreatedKey = piarFrom->ia_bCreatedKey;
      piar->ia_strCreatedKey = piarFrom->ia_strCreatedKey;
      pia = piar;
    }
    Record().id_ciaInstalledActions.Insert(1, pia);
  }

  CLogWatch lw;
  CTestRunHost host;
  // What stays is what is not the installation's: a result of the uninstallation, which is complete.
  EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALLED);
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strPlace);
    const std::string strUser = c.strPlace[0] == '$' ? std::string(insUserPath(c.strPlace).ConstData()) : c.strPlace;
    EXPECT_EQ(lw.CountContaining(strUser + ":"), 1);
  }
  // Each place, and the desktop entries beside the other product's two links.
  EXPECT_EQ(host.trh_astrKept.size(), std::size(aCases) + 2);
  EXPECT_EQ(host.trh_astrUndoFailures.size(), 0u);
  // The log went on outside the installation folder, which went: what it held, and what came after it.
  const std::string strOutside = Read("Temp/Uninstallation.log");
  EXPECT_NE(strOutside.find("Creating shortcut"), std::string::npos) << strOutside;
  EXPECT_NE(strOutside.find("Deleting log file"), std::string::npos) << strOutside;
  std::filesystem::remove(Host("Temp/Uninstallation.log"));
  // Every item of others is as it was; of the installation nothing is left.
  CTreeSnapshot tsExpected = tsOthers;
  for (auto it = tsExpected.begin(); it != tsExpected.end();) {
    const bool bInstallation = it->first.rfind("Program Files/Game", 0) == 0 ||
                               it->first.rfind("Users/tester/Start Menu/Programs/Game", 0) == 0 ||
                               it->first == "Users/tester/Desktop/Site.url" || it->first.rfind("HKEY_", 0) == 0;
    it = bInstallation ? tsExpected.erase(it) : std::next(it);
  }
  CTreeSnapshot tsAfter = Snapshot();
  for (auto it = tsAfter.begin(); it != tsAfter.end();) {
    it = it->first.rfind("Program Files/Game", 0) == 0 || it->first.rfind("HKEY_", 0) == 0 ? tsAfter.erase(it)
                                                                                            : std::next(it);
  }
  EXPECT_EQ(iatDiff(tsExpected, tsAfter), "");
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Bin/Game.exe")));
  EXPECT_EQ(RegString("HKEY_CURRENT_USER\\Software\\Other\\Keep"), "kept");
  EXPECT_EQ(RegString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Path"), "C:\\Games\\Other\\");
  EXPECT_EQ(RegString(g_strVersion), "<missing>");
  EXPECT_EQ(RegString(g_strActionsInstallDir), "<missing>");
}

// Outside the installation folder a shortcut goes while it is what the installation wrote: by the digest that
// the record keeps, or, for a record written before the digests were, by what the file holds. A file changed
// since, a desktop entry changed since, or a symbolic link in the link's place stays, alone: its twin goes. What
// stays is a result of the uninstallation, not a failure: it is handed to the host with its reason, and the
// uninstallation is complete.
TEST_F(InstallRunTest, UninstallJudgesAShortcutOutsideTheFolderByWhatItHolds) {
  const char *const strPlay = "Users/tester/Start Menu/Programs/Game/Play.lnk";
  const char *const strEntry = "Users/tester/Start Menu/Programs/Game/Play.desktop";
  const char *const strSite = "Users/tester/Desktop/Site.url";
  struct Case {
    const char *strWhat;
    bool bBefore;   // the record was written before the digests were
    int iChange;    // 0 none, 1 the link rewritten as another's, 2 the entry edited, 3 a symbolic link in its place,
                    // 4 the internet shortcut edited
    const char *strStays;  // the one file that stays, null when all go
    const char *strReason; // of what stays
  };
  const Case aCases[] = {
      {"as the installation wrote them", false, 0, nullptr, ""},
      {"the link changed since", false, 1, strPlay, "Play.lnk: its bytes are not those that the installation wrote"},
      {"the desktop entry changed since", false, 2, strEntry, "Play.desktop: its bytes are not those"},
      {"a symbolic link in the link's place", false, 3, strPlay, "Play.lnk: it is a symbolic link"},
      {"the internet shortcut changed since", false, 4, strSite, "Site.url: its bytes are not those"},
      {"a record written before the digests, as written", true, 0, nullptr, ""},
      {"a record written before the digests, another product's link", true, 1, strPlay,
       "Play.lnk: the installation record, written by an earlier version, keeps no digest of it"},
      {"a record written before the digests, the internet shortcut edited", true, 4, strSite,
       "Site.url: the installation record, written by an earlier version, keeps no digest"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    ASSERT_EQ(Install(), IRR_INSTALLED);
    conCloseChannelFile(INS_LOG_CHANNEL);
    ASSERT_TRUE(std::filesystem::exists(Host(strEntry)));
    if (c.iChange == 1) {
      CShellLinkData sld;
      sld.sld_strTarget = filGetSystemPath("$C:/Games/Other/other.exe");
      std::string strLink, strEntryBytes;
      sysGetShellLinkBytes(Host(strPlay).c_str(), sld, strLink, strEntryBytes);
      it_fs.Folder().Write(strPlay, strLink);
    } else if (c.iChange == 2) {
      it_fs.Folder().Write(strEntry, Read(strEntry) + "NoDisplay=true\n");
    } else if (c.iChange == 3) {
      it_fs.Folder().Write("Users/tester/Documents/Play.lnk", Read(strPlay));
      std::filesystem::remove(Host(strPlay));
      std::filesystem::create_symlink(Host("Users/tester/Documents/Play.lnk"), Host(strPlay));
    } else if (c.iChange == 4) {
      it_fs.Folder().Write(strSite, "[InternetShortcut]\r\nURL=https://example.org/elsewhere\r\n");
    }
    const CTreeSnapshot tsChanged = Snapshot();
    ResetRecord();
    it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
    ASSERT_NE(it_inst.GetInstallationData(), nullptr);
    if (c.bBefore) {
      for (CInstallAction *pia : Record().id_ciaInstalledActions) {
        if (auto *pias = dynamic_cast<CInstallActionCreateShortcut *>(pia)) {
          pias->ia_strLinkDigest = CString();
          pias->ia_strEntryDigest = CString();
        }
      }
    }
    CLogWatch lw;
    CTestRunHost host;
    EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALLED);
    EXPECT_EQ(host.trh_astrUndoFailures.size(), 0u);
    ASSERT_EQ(host.trh_astrKept.size(), c.strStays == nullptr ? 0u : 1u);
    if (c.strStays != nullptr) {
      EXPECT_NE(host.trh_astrKept[0].find(c.strReason), std::string::npos) << host.trh_astrKept[0];
      EXPECT_EQ(lw.Count(CMT_WARNING, host.trh_astrKept[0]), 1);
    }
    EXPECT_EQ(lw.Count(CMT_ERROR, ""), 0);
    for (const char *strFile : {strPlay, strEntry, strSite}) {
      const bool bStays = c.strStays != nullptr && std::string(strFile) == c.strStays;
      EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(Host(strFile))), bStays) << strFile;
      if (bStays && c.iChange != 3) {
        EXPECT_EQ(Read(strFile), tsChanged.at(strFile)) << strFile;
      }
    }
    // The folder that the installation made for its links stays only for what stays in it.
    EXPECT_EQ(std::filesystem::exists(Host("Users/tester/Start Menu/Programs/Game")),
              c.strStays != nullptr && c.strStays != strSite);
    EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game")));
    std::filesystem::remove_all(Host("Users/tester/Start Menu/Programs/Game"));
    std::filesystem::remove(std::filesystem::path(Host(strSite)));
    std::filesystem::remove_all(Host("Users/tester/Documents"));
    ResetRecord();
  }
}

namespace {

// What the hold between a shortcut's judgement and its delete does: puts a file of the user's in the judged
// file's place, or a symbolic link to it, as another program of the user's session could at that moment.
struct CSwapAtDelete {
  std::string sad_strPlace; // host path of the judged file
  std::string sad_strUsers; // host path of the user's file
  bool sad_bLink = false;
  int sad_ctHeld = 0;
};
CSwapAtDelete g_sad;

void SwapWhileHeld(const char *strStep) {
  (void)strStep;
  g_sad.sad_ctHeld++;
  if (g_sad.sad_bLink) {
    std::filesystem::remove(g_sad.sad_strPlace);
    std::filesystem::create_symlink(g_sad.sad_strUsers, g_sad.sad_strPlace);
  } else {
    std::filesystem::rename(g_sad.sad_strUsers, g_sad.sad_strPlace);
  }
}

} // namespace

// The uninstallation judges a shortcut outside the installation folder and deletes that very file: a file of the
// user's, or a link to one, put in its place between the judgement and the delete stays untouched, and is named
// as what stays. The desktop entry beside it goes as it should.
TEST_F(InstallRunTest, AShortcutSwappedBetweenItsJudgementAndItsDeleteStays) {
  const char *const strPlay = "Users/tester/Start Menu/Programs/Game/Play.lnk";
  const char *const strMine = "Users/tester/Documents/mine.txt";
  for (const bool bLink : {false, true}) {
    SCOPED_TRACE(bLink ? "a link to the user's file" : "the user's file");
    ASSERT_EQ(Install(), IRR_INSTALLED);
    conCloseChannelFile(INS_LOG_CHANNEL);
    it_fs.Folder().Write(strMine, "the user's own");
    ResetRecord();
    it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
    ASSERT_NE(it_inst.GetInstallationData(), nullptr);
    g_sad = CSwapAtDelete{Host(strPlay), Host(strMine), bLink, 0};
    sysSetFaultRules("hold:1:judged:*/Programs/Game/Play.lnk");
    const FFaultHoldHandler pfOld = sysSetFaultHoldHandler(&SwapWhileHeld);
    CTestRunHost host;
    EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALLED);
    sysSetFaultHoldHandler(pfOld);
    sysSetFaultRules(nullptr);
    EXPECT_EQ(g_sad.sad_ctHeld, 1);
    ASSERT_EQ(host.trh_astrKept.size(), 1u);
    EXPECT_NE(host.trh_astrKept[0].find("Play.lnk: another file took its place while it was being removed"),
              std::string::npos)
        << host.trh_astrKept[0];
    EXPECT_EQ(host.trh_astrUndoFailures.size(), 0u);
    // The user's bytes are where the swap put them, and, behind the link, where they were.
    EXPECT_EQ(Read(strPlay), "the user's own");
    EXPECT_EQ(std::filesystem::is_symlink(Host(strPlay)), bLink);
    if (bLink) {
      EXPECT_EQ(Read(strMine), "the user's own");
    }
    EXPECT_FALSE(std::filesystem::exists(Host("Users/tester/Start Menu/Programs/Game/Play.desktop")));
    // Nothing is left beside it from the delete's rename.
    INDEX ctInFolder = 0;
    for ([[maybe_unused]] const auto &de : std::filesystem::directory_iterator(Host("Users/tester/Start Menu/Programs/Game"))) {
      ctInFolder++;
    }
    EXPECT_EQ(ctInFolder, 1);
    std::filesystem::remove_all(Host("Users/tester/Start Menu/Programs/Game"));
    std::filesystem::remove_all(Host("Users/tester/Documents"));
    ResetRecord();
  }
}

// A registry value goes while it holds the string that the installation wrote, or, whatever it holds (a setting
// the game changed), while it lies in a key that the installation made, which the record names by its path. A
// value that someone else changed in a key that was there before stays, and so does a changed one of a record
// written before the key's path was kept.
TEST_F(InstallRunTest, UninstallChangesARegistryValueOnlyWhileItIsTheInstallations) {
  ASSERT_TRUE(regDeleteValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Other"));
  ASSERT_TRUE(regDeleteKeyIfEmpty("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Other"));
  struct Case {
    const char *strWhat;
    const char *strValue;  // the value that is changed
    bool bBefore;          // the record was written before the key's path was kept
    bool bGoes;
  };
  const Case aCases[] = {
      {"a setting changed in the key the installation made", g_strActionsInstallDir, false, true},
      {"a string changed in a key that was there before", g_strVersion, false, false},
      {"a setting changed, a record written before", g_strActionsInstallDir, true, false},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    ASSERT_EQ(Install(), IRR_INSTALLED);
    conCloseChannelFile(INS_LOG_CHANNEL);
    ASSERT_TRUE(regWriteString(c.strValue, "changed by the game"));
    ResetRecord();
    it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
    ASSERT_NE(it_inst.GetInstallationData(), nullptr);
    if (c.bBefore) {
      for (CInstallAction *pia : Record().id_ciaInstalledActions) {
        if (auto *piar = dynamic_cast<CInstallActionSetRegKey *>(pia)) piar->ia_strCreatedKey = CString();
      }
    }
    CLogWatch lw;
    CTestRunHost host;
    // A value that stays is a result of the uninstallation, not a failure.
    EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALLED);
    EXPECT_EQ(RegString(c.strValue), c.bGoes ? "<missing>" : "changed by the game");
    EXPECT_EQ(lw.Count(CMT_WARNING, "Refusing to change registry value " + std::string(c.strValue) +
                                        ": it no longer holds the string that the installation wrote"),
              c.bGoes ? 0 : 1);
    EXPECT_EQ(host.trh_astrKept.size(), c.bGoes ? 0u : 1u);
    EXPECT_EQ(host.trh_astrUndoFailures.size(), 0u);
    // The other string held what the installation wrote, and went.
    const char *strOther = c.strValue == g_strVersion ? g_strActionsInstallDir : g_strVersion;
    EXPECT_EQ(RegString(strOther), "<missing>");
    if (c.bGoes) {
      EXPECT_FALSE(regHasKey(c.strValue));
    }
    regDeleteValue(c.strValue);
    std::filesystem::remove_all(Host("Program Files/Game"));
    ResetRecord();
  }
}

// A record whose own file and log name another folder than the one it was loaded from (a record copied from
// another installation) is refused whole: nothing of it is removed, here or there, and the message says what
// to do.
TEST_F(InstallRunTest, ARecordOfAnotherFolderIsRefusedWhole) {
  ASSERT_EQ(Install(), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);
  it_fs.Folder().Write("Program Files/Copy/Installation.dat", Read("Program Files/Game/Installation.dat"));
  const CTreeSnapshot tsBefore = Snapshot();
  ResetRecord();
  it_inst.LoadInstallationData("$C:/Program Files/Copy/Installation.dat");
  ASSERT_NE(it_inst.GetInstallationData(), nullptr);
  CLogWatch lw;
  CTestRunHost host;
  EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_UNINSTALL_FAILED);
  EXPECT_EQ(Record().id_istStatus, IST_ERROR);
  ASSERT_EQ(host.trh_astrUndoFailures.size(), 1u);
  EXPECT_EQ(host.trh_astrUndoFailures[0],
            "The installation record C:\\Program Files\\Copy\\Installation.dat was written for an installation in "
            "C:\\Program Files\\Game\\, not for this folder: run the uninstaller of that installation, or install the "
            "product again here to replace the record.");
  EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
}

// A folder of the destination swapped for a link to a user's folder while a rollback deletes its files: every
// delete below it meets the link and fails, and the link is said once, with how many it refused, however many
// folders lie below it.
TEST_F(InstallRunTest, AFolderSwappedForALinkDuringARollbackIsSaidOnceForAllBelowIt) {
  ActionsPayload aPayload;
  std::string strList;
  for (int i = 0; i < 3000; i++) {
    char achName[64];
    std::snprintf(achName, sizeof(achName), "Data/Many/F%04d/x.txt", i);
    aPayload.push_back({achName, "x"});
    strList += std::string(achName) + "\n";
  }
  // Undone first of the copies: the swap comes before any file of the folders below.
  aPayload.push_back({"Data/Many/a.txt", "a"});
  strList += "Data/Many/a.txt\n";
  MakeSetup(aPayload, strList);
  it_fs.Folder().Write("Users/tester/Mine/Notes.txt", "the user's");
  const std::string strRules = "swap:delete:1:" + Host("Users/tester/Mine") +
                               ":*/Program Files/Game/Data/Many/a.txt;write:1:diskfull:*/Program Files/Game/Installation.dat*";
  iat_host.trh_aifaAnswers = {IFA_ABORT};
  sysSetFaultRules(strRules.c_str());
  CLogWatch lw;
  EXPECT_EQ(Install(), IRR_ROLLEDBACK);
  sysSetFaultRules(nullptr);
  conCloseChannelFile(INS_LOG_CHANNEL);
  EXPECT_TRUE(std::filesystem::is_symlink(Host("Program Files/Game/Data/Many"))) << "the swap was made";
  // The folders whose handles the run still held are reached as they were, in the folder renamed aside, and
  // their files go; the others' deletes meet the link. How many are held depends on the files the process may
  // open; thousands are not.
  EXPECT_EQ(lw.Count(CMT_ERROR, " files and folders below C:\\Program Files\\Game\\Data\\Many: a folder on their way "
                                "is a symbolic link, which could lead anywhere."),
            1);
  EXPECT_EQ(lw.Count(CMT_ERROR, "x.txt"), 0);
  ASSERT_EQ(iat_host.trh_astrUndoFailures.size(), 1u);
  EXPECT_EQ(iat_host.trh_astrUndoFailures[0].rfind("Refusing to remove ", 0), 0u);
  // Nothing went where the link leads.
  EXPECT_EQ(iatSnapshot(Host("Users/tester/Mine")), (CTreeSnapshot{{"Notes.txt", "the user's"}}));
}

TEST_F(InstallRunTest, AnExceptionThatIsNotTheEnginesRollsBack) {
  const CTreeSnapshot tsBefore = Snapshot();
  it_inst.BuildActionList();
  // Out of memory in the middle of the list: no question is asked, everything done so far is undone.
  Record().id_ciaPendingActions.Insert(5, memNew<CIatThrowingAction>());
  EXPECT_EQ(insRunInstallation(Record(), iat_host, FALSE, FALSE), IRR_ROLLEDBACK);
  EXPECT_EQ(iat_host.trh_astrErrors.size(), 0u);
  EXPECT_EQ(Record().id_istStatus, IST_ERROR);
  EXPECT_EQ(Record().id_ciaPendingActions.Count(), 12);
  EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
}

// Files kept aside are numbered on: a keep folder that holds ten thousand files already (left there by an
// installation whose kept copies could not be deleted) takes the next as number 10000 and does not refuse it,
// and a rollback puts the replaced file back and leaves the others alone.
TEST_F(InstallRunTest, KeptFilesAreNumberedPastTenThousand) {
  it_fs.Folder().Write("Program Files/Game/Data/One.txt", "old one");
  const std::string strKeep = Host("Program Files/Game/Installation.kept");
  std::filesystem::create_directories(strKeep);
  for (int i = 0; i < 10000; i++) {
    char achName[32];
    std::snprintf(achName, sizeof(achName), "/File_%04d.kept", i);
    std::FILE *pFile = std::fopen((strKeep + achName).c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fclose(pFile);
  }
  iat_host.trh_aifaAnswers = {IFA_ABORT};
  // The record is the last action: every file has been copied over when it fails.
  sysSetFaultRules("write:1:diskfull:*/Program Files/Game/Installation.dat*");
  CLogWatch lw;
  EXPECT_EQ(Install(), IRR_ROLLEDBACK);
  sysSetFaultRules(nullptr);
  conCloseChannelFile(INS_LOG_CHANNEL);
  ASSERT_EQ(iat_host.trh_astrErrors.size(), 1u);
  EXPECT_NE(iat_host.trh_astrErrors[0].find("Installation.dat"), std::string::npos) << iat_host.trh_astrErrors[0];
  EXPECT_EQ(lw.Count(CMT_LOG, "Keeping \"$C:/Program Files/Game/Data/One.txt\" as \"$C:/Program "
                              "Files/Game/Installation.kept/File_10000.kept\".\n"),
            1);
  // The old file is back; the keep folder holds what it held, and the folder holds nothing else.
  EXPECT_EQ(Read("Program Files/Game/Data/One.txt"), "old one");
  INDEX ctKept = 0;
  for (const auto &de : std::filesystem::directory_iterator(strKeep)) ctKept += de.path().filename() != "File_10000.kept";
  EXPECT_EQ(ctKept, 10000);
  EXPECT_FALSE(std::filesystem::exists(strKeep + "/File_10000.kept"));
  std::vector<std::string> astrLeft;
  for (const auto &de : std::filesystem::recursive_directory_iterator(Host("Program Files/Game"))) {
    if (!de.path().parent_path().string().ends_with("Installation.kept")) astrLeft.push_back(de.path().filename());
  }
  std::sort(astrLeft.begin(), astrLeft.end());
  EXPECT_EQ(astrLeft, (std::vector<std::string>{"Data", "Installation.kept", "One.txt"}));
}

// A record action that is not the last one stores the actions after it as still pending, as they are when it
// runs.
TEST_F(InstallRunTest, ARecordStoredBeforeTheEndListsTheActionsAfterItAsPending) {
  it_inst.BuildActionList();
  CDynamicContainer<CInstallAction> &ciaPending = Record().id_ciaPendingActions;
  // The record action (the last) goes before the two registry actions.
  const INDEX ct = ciaPending.Count();
  ASSERT_GE(ct, 3);
  CInstallAction *piaRecord = ciaPending[ct - 1];
  ASSERT_EQ(piaRecord->mdGetDataType(), CInstallActionStoreDatFile::md_pdtClassType);
  ciaPending.Delete(ct - 1);
  ciaPending.Insert(ct - 3, piaRecord);
  ASSERT_EQ(insRunInstallation(Record(), iat_host, FALSE, FALSE), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);

  ResetRecord();
  it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
  ASSERT_NE(it_inst.GetInstallationData(), nullptr);
  EXPECT_EQ(Record().id_ciaInstalledActions.Count(), ct - 2);
  EXPECT_EQ(Record().id_ciaInstalledActions[ct - 3]->mdGetDataType(), CInstallActionStoreDatFile::md_pdtClassType);
  ASSERT_EQ(Record().id_ciaPendingActions.Count(), 2);
  EXPECT_EQ(Record().id_ciaPendingActions[0]->mdGetDataType(), CInstallActionSetRegKey::md_pdtClassType);
  EXPECT_EQ(static_cast<CInstallActionSetRegKey *>(Record().id_ciaPendingActions[1])->ia_strKey,
            CString(g_strVersion));
}

// While another run holds the installation folder (here the test holds its lock, as that run's process would),
// an installation, an uninstallation and the recovery of the journal there stop at once and change nothing;
// a completed installation leaves no lock file behind.
TEST_F(InstallRunTest, AFolderThatAnotherRunHoldsIsLeftAlone) {
  ASSERT_EQ(Install(), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);
  const std::string strLock = Host("Program Files/Game/Installation.lock");
  EXPECT_FALSE(std::filesystem::exists(strLock));
  // A journal that the holder is writing.
  it_fs.Folder().Write("Program Files/Game/Installation.journal", "Telmora installation journal 1\nlive\n");
  BOOL bElsewhere = FALSE;
  const SLONG slLock = sysLockFile(strLock.c_str(), bElsewhere);
  ASSERT_GE(slLock, 0);
  const CTreeSnapshot tsHeld = Snapshot();
  const std::string strInUse = "The folder C:\\Program Files\\Game\\ is in use by another installation or "
                               "uninstallation. Please wait until it has ended, then try again.";

  ResetRecord();
  EXPECT_EQ(Install(), IRR_ROLLEDBACK);
  ASSERT_EQ(iat_host.trh_astrStops.size(), 1u);
  EXPECT_EQ(iat_host.trh_astrStops[0], strInUse);
  EXPECT_EQ(iatDiff(tsHeld, Snapshot()), "");

  ResetRecord();
  it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat");
  ASSERT_NE(it_inst.GetInstallationData(), nullptr);
  CTestRunHost host;
  EXPECT_EQ(insRunInstallation(Record(), host, TRUE, FALSE), IRR_ROLLEDBACK);
  ASSERT_EQ(host.trh_astrStops.size(), 1u);
  EXPECT_EQ(host.trh_astrStops[0], strInUse);
  EXPECT_EQ(RegString(g_strVersion), "1.0");
  EXPECT_EQ(insRecoverInterruptedRun("$C:/Program Files/Game/", host), RCR_IN_USE);
  EXPECT_EQ(iatDiff(tsHeld, Snapshot()), "");
  sysUnlockFile(slLock, strLock.c_str(), TRUE);
}

// Before anything is made or written below the destination, the folders on the way are checked once each: a
// symbolic link among them that leads outside the destination stops the installation, naming the link, and
// the rollback leaves everything as it was; one that leads to a folder inside the destination is followed.
TEST_F(InstallRunTest, ALinkOnTheWayOutOfTheDestinationStopsTheInstallation) {
  struct Case {
    const char *strLink;   // below the destination
    const char *strTarget; // relative to the prefix
    const char *strStop;   // the message; null: installed through the link
  };
  const Case aCases[] = {
      {"Data", "Users/tester/Notes",
       "The installation stops: C:\\Program Files\\Game\\Data in the destination folder is a symbolic link to "
       "C:\\Users\\tester\\Notes, outside the destination folder. Nothing is written through it."},
      {"Data/Deep", "Users/tester/Notes",
       "The installation stops: C:\\Program Files\\Game\\Data\\Deep in the destination folder is a symbolic link "
       "to C:\\Users\\tester\\Notes, outside the destination folder. Nothing is written through it."},
      {"Data", "Program Files/Game/Real", nullptr},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strLink);
    std::filesystem::remove_all(Host("Program Files/Game"));
    std::filesystem::remove_all(Host("Users/tester/Notes"));
    it_fs.Folder().Write("Users/tester/Notes/One.txt", "the user's note");
    std::filesystem::create_directories(Host("Program Files/Game/Real"));
    std::filesystem::create_directories(std::filesystem::path(Host(std::string("Program Files/Game/") + c.strLink)).parent_path());
    std::filesystem::create_directory_symlink(Host(c.strTarget), Host(std::string("Program Files/Game/") + c.strLink));
    const CTreeSnapshot tsBefore = Snapshot();
    ResetRecord();
    CTestRunHost host;
    it_inst.BuildActionList();
    const InstallRunResult irr = insRunInstallation(Record(), host, FALSE, FALSE);
    conCloseChannelFile(INS_LOG_CHANNEL);
    if (c.strStop == nullptr) {
      EXPECT_EQ(irr, IRR_INSTALLED);
      EXPECT_EQ(Read("Program Files/Game/Real/Deep/Big.bin"), PayloadOf("Data/Deep/Big.bin"));
      continue;
    }
    EXPECT_EQ(irr, IRR_ROLLEDBACK);
    ASSERT_EQ(host.trh_astrStops.size(), 1u);
    EXPECT_EQ(host.trh_astrStops[0], c.strStop);
    EXPECT_TRUE(host.trh_astrErrors.empty()) << "nothing to retry or ignore";
    EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
  }
}

// What a failure says names the system's reason and the path as the user knows it. A folder that cannot be
// made is a failure of its own, not a file that later cannot be opened.
TEST_F(InstallRunTest, FailuresNameTheSystemsReasonAndThePathAsTheUserKnowsIt) {
  struct Case {
    const char *strRule;
    const char *strError;
  };
  const Case aCases[] = {
      {"mkdir:1:denied:*/Program Files/Game/Data*",
       "Cannot create the folder C:\\Program Files\\Game\\Data\\: Permission denied."},
      {"write:1:diskfull:*/Program Files/Game/Data/One.txt",
       "Cannot write the file C:\\Program Files\\Game\\Data\\One.txt: No space left on device."},
      {"rename:1:denied:*HKEY_CURRENT_USER.reg",
       "Cannot set the registry string \"HKEY_CURRENT_USER\\Software\\Maker\\Game\\Version\" to the value \"1.0\": "
       "Permission denied."},
  };
  const CTreeSnapshot tsBefore = Snapshot();
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strRule);
    ResetRecord();
    CTestRunHost host;
    sysSetFaultRules(c.strRule);
    it_inst.BuildActionList();
    EXPECT_EQ(insRunInstallation(Record(), host, FALSE, FALSE), IRR_ROLLEDBACK);
    sysSetFaultRules(nullptr);
    conCloseChannelFile(INS_LOG_CHANNEL);
    ASSERT_EQ(host.trh_astrErrors.size(), 1u);
    EXPECT_EQ(host.trh_astrErrors[0], c.strError);
    EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
  }
}

// A record that cannot be read ends the uninstaller with the path as the user knows it and the system's reason.
TEST_F(InstallRunTest, ARecordThatCannotBeOpenedIsNamedWithTheSystemsReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(it_inst.LoadInstallationData("$C:/Program Files/Game/Installation.dat"), testing::ExitedWithCode(1),
              "Cannot read the installation data file C:\\\\Program Files\\\\Game\\\\Installation\\.dat: No such "
              "file or directory\\.");
}
