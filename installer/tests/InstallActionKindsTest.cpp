// The kinds of install action one by one: the media list and the copy actions it makes, their weights, the
// folder action's undo, shortcuts and internet shortcuts, registry strings, the record and the log, the
// progress report, the disk question, and the action list that a configuration gives.

#include "installer/tests/InstallActionsFixture.h"

#include "core/io/FileSystem.h"
#include "core/platform/FaultHook.h"
#include "core/platform/Registry.h"
#include "core/meta/Globals.h"
#include "core/meta/MetaFileWriter.h"
#include "core/resources/ObjectFiles.h"
#include "core/testing/LogWatch.h"
#include "core/testing/ThrownMessage.h"
#include "core/base/Timer.h"
#include "core/platform/ShellLink.h"
#include "installer/CopyPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// A path with "/" for every "\\".
std::string Slashed(std::string str) {
  for (char &ch : str) {
    if (ch == '\\') ch = '/';
  }
  return str;
}

} // namespace

// An action of a given weight that does nothing.
class CIatWeighted : public CInstallAction {
  MD_DECLARE_CLASS(CIatWeighted)
public:
  CIatWeighted() = default;
  explicit CIatWeighted(FLOAT fWeight) : iw_fWeight(fWeight) {}
  FLOAT GetApproximatedLength() override { return iw_fWeight; }
  void Do() override {}
  void Undo() override {}
  FLOAT iw_fWeight = 1.0f;
};

// An action of weight 1 whose Do reports a table of fractions and records the answers.
class CIatReporter : public CInstallAction {
  MD_DECLARE_CLASS(CIatReporter)
public:
  FLOAT GetApproximatedLength() override { return 1.0f; }
  void Do() override {
    CInstallRunHost *prh = insGetRunHost();
    // The last refresh lies in the future, so only a step of a hundredth refreshes, until the time is made up.
    const Time tmFuture = timGetTime() + Time::FromWholeSeconds(3600);
    const Time tmPast = timGetTime() - Time::FromWholeSeconds(1);
    const struct {
      FLOAT fDone;
      bool bTimeUp;
    } aReports[] = {{0.0f, false}, {0.05f, false}, {0.61f, false}, {0.62f, false}, {0.62f, true}, {10.0f, false}};
    s_abResults.clear();
    for (const auto &r : aReports) {
      prh->rh_tmLastProgress = r.bTimeUp ? tmPast : tmFuture;
      if (r.fDone > 1.0f) static_cast<CTestRunHost *>(prh)->trh_bCancelled = TRUE;
      s_abResults.push_back(ReportProgress(r.fDone));
    }
    static_cast<CTestRunHost *>(prh)->trh_bCancelled = FALSE;
  }
  void Undo() override {}
  static inline std::vector<BOOL> s_abResults;
};

MD_MODULE("InstallActionsTest");
MD_BEGIN_CLASS(CIatWeighted, CInstallAction, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CIatReporter, CInstallAction, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

class ActionKindsTest : public CInstallActionsTest {
protected:
  ActionKindsTest() {
    MakeSetup({{"Data/File.txt", "payload"}}, "Data/File.txt\n");
    WritePrefix("Source/Data/File.txt", "source file");
  }
  // The copy actions of a media list text with source "$C:/Source/" and destination "$C:/Dest/".
  std::vector<CInstallActionCopyFile *> CopyActions(const std::string &strList) {
    WritePrefix("List.lst", strList);
    it_inst.SetInstallationData(nullptr);
    insCreateCopyActionsFromFileList(&Record(), "$C:/List.lst", "$C:/Source/", "$C:/Dest/");
    std::vector<CInstallActionCopyFile *> apiac;
    for (CInstallAction *pia : Record().id_ciaPendingActions) apiac.push_back(static_cast<CInstallActionCopyFile *>(pia));
    return apiac;
  }
  // Runs one action alone as a run would.
  InstallRunResult RunAlone(CInstallAction *pia) {
    it_inst.SetInstallationData(nullptr);
    Record().AddPendingAction(pia);
    return insRunInstallation(Record(), ak_host, FALSE, FALSE);
  }
  // Runs the pending actions, the record action storing "$C:/Dest/Installation.dat" among them, then
  // uninstalls from that file as the uninstaller does: the record loaded afresh, the log opened again. With
  // pfEdit the record is stored in the text form and changed before it is loaded.
  InstallRunResult UninstallFromTheStoredRecord(const std::function<void(std::string &)> &pfEdit = {}) {
    md_bSaveAsText = pfEdit ? TRUE : FALSE;
    const InstallRunResult irr = insRunInstallation(Record(), ak_host, FALSE, FALSE);
    md_bSaveAsText = FALSE;
    EXPECT_EQ(irr, IRR_INSTALLED);
    conCloseChannelFile(INS_LOG_CHANNEL);
    if (pfEdit) {
      std::string strRecord = Read("Dest/Installation.dat");
      pfEdit(strRecord);
      WritePrefix("Dest/Installation.dat", strRecord);
    }
    it_inst.SetInstallationData(nullptr);
    it_inst.LoadInstallationData("$C:/Dest/Installation.dat");
    if (it_inst.GetInstallationData() == nullptr) {
      ADD_FAILURE() << "the record did not load";
      return IRR_UNINSTALL_FAILED;
    }
    if (std::filesystem::exists(Host("Dest/Installation.log"))) {
      conOpenChannelFile(INS_LOG_CHANNEL, "$C:/Dest/Installation.log", 'a');
    }
    CTestRunHost host;
    const InstallRunResult irrUninstall = insRunInstallation(Record(), host, TRUE, FALSE);
    conCloseChannelFile(INS_LOG_CHANNEL);
    return irrUninstall;
  }

  CTestRunHost ak_host;
};

// Cuts a text of the form "<from>...<to>" out of a stored record's text: the part from the first strFrom
// after strAfter up to and with the first strTo after it.
void iatCut(std::string &str, const std::string &strAfter, const std::string &strFrom, const std::string &strTo) {
  const size_t iAfter = str.find(strAfter);
  ASSERT_NE(iAfter, std::string::npos) << strAfter;
  const size_t iFrom = str.find(strFrom, iAfter);
  ASSERT_NE(iFrom, std::string::npos) << strFrom;
  const size_t iTo = str.find(strTo, iFrom);
  ASSERT_NE(iTo, std::string::npos) << strTo;
  str.erase(iFrom, iTo + strTo.size() - iFrom);
}

// A stored record's text as the registry action stored it before it kept the two flags of what its write
// made: the action's type, of format 1, has two members, and its data neither flag.
void iatAsStoredWithoutTheRegistryFlags(std::string &str) {
  const std::string strEol = str.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string strType = "Name: \"CInstallActionSetRegKey\"";
  const struct {
    const char *strNow;
    const char *strThen;
  } aChanges[] = {{"Format: 3", "Format: 1"}, {"StructMembers 5 {", "StructMembers 2 {"}};
  for (const auto &change : aChanges) {
    const size_t i = str.find(change.strNow, str.find(strType));
    ASSERT_NE(i, std::string::npos) << change.strNow;
    str.replace(i, std::string(change.strNow).size(), change.strThen);
  }
  for (const char *strMember : {"3", "4", "5"}) {
    iatCut(str, strType, "Member {" + strEol + "          Name: \"" + strMember + "\"", "}" + strEol);
  }
  for (const char *strFlag : {"ia_bCreatedKey {", "ia_bCreatedHiveFile {", "ia_strCreatedKey {"}) {
    iatCut(str, "ia_strValue {", strFlag, "}" + strEol);
  }
}

} // namespace

TEST_F(ActionKindsTest, MediaListEntriesBecomeCopyActions) {
  struct Expected {
    const char *strSource;
    const char *strDestination;
    INDEX iDiskNo;
    SQUAD sqApproxSize;
  };
  struct Case {
    const char *strLocale;
    const char *strList;
    std::vector<Expected> aExpected;
  };
  const Case aCases[] = {
      {"", "  # comment\n;x\nmedia = CD\n\n  Data/A.txt  \n", {{"$C:/Source/Data/A.txt", "$C:/Dest/Data/A.txt", -1, 0}}},
      // The disk and the size: "M" and "k" in either case, a size without a number, a missing ">".
      {"",
       "<2,150M>Data/Pack.gro\n<3,2k>B\n<4,7m>C\n<5,x>D\n<6>E\n",
       {{"$C:/Source/Disk2/Data/Pack.gro", "$C:/Dest/Data/Pack.gro", 2, 150 * 1048576},
        {"$C:/Source/Disk3/B", "$C:/Dest/B", 3, 2048},
        {"$C:/Source/Disk4/C", "$C:/Dest/C", 4, 7 * 1048576},
        {"$C:/Source/Disk5/D", "$C:/Dest/D", 5, 0},
        {"$C:/Source/Disk6/E", "$C:/Dest/E", 6, 0}}},
      // One character is the disk: "<12>File" is disk 1 and the path "2>File"; a letter is no disk number.
      // The largest MiB count that fits: 2^63 bytes less one MiB.
      {"", "<1,8796093022207M>Z\n", {{"$C:/Source/Disk1/Z", "$C:/Dest/Z", 1, 8796093022207LL * 1048576}}},
      {"", "<12>File\n<x>Y\n", {{"$C:/Source/Disk1/2>File", "$C:/Dest/2>File", 1, 0}, {"$C:/Source/Diskx/Y", "$C:/Dest/Y", -1, 0}}},
      // "MEDIA=" without the space is a file path.
      {"", "MEDIA=x\n", {{"$C:/Source/MEDIA=x", "$C:/Dest/MEDIA=x", -1, 0}}},
      // Localized files: only the current locale's; none at all without a locale, not even a look-alike.
      {"DEU", "ReadMe_DEU.html\nReadMe_ENU.html\nreadme_deu.TXT\n", {{"$C:/Source/ReadMe_DEU.html", "$C:/Dest/ReadMe_DEU.html", -1, 0}, {"$C:/Source/readme_deu.TXT", "$C:/Dest/readme_deu.TXT", -1, 0}}},
      {"", "ReadMe_DEU.html\nLevel_One.dat\nlevel_abc.x\nPlain.txt\n", {{"$C:/Source/Plain.txt", "$C:/Dest/Plain.txt", -1, 0}}},
  };
  for (const Case &c : aCases) {
    str_strCurrentLocale = c.strLocale;
    const std::vector<CInstallActionCopyFile *> apiac = CopyActions(c.strList);
    ASSERT_EQ(apiac.size(), c.aExpected.size()) << c.strList;
    for (size_t i = 0; i < apiac.size(); i++) {
      EXPECT_EQ(std::string(apiac[i]->ia_strSrcFile.ConstData()), c.aExpected[i].strSource);
      EXPECT_EQ(std::string(apiac[i]->ia_strDstFile.ConstData()), c.aExpected[i].strDestination);
      EXPECT_EQ(apiac[i]->ia_iDiskNo, c.aExpected[i].iDiskNo) << c.aExpected[i].strSource;
      EXPECT_EQ(apiac[i]->ia_sqApproxSize, c.aExpected[i].sqApproxSize) << c.aExpected[i].strSource;
      EXPECT_EQ(apiac[i]->ia_sqMaxSize, std::numeric_limits<SQUAD>::max()) << "no limit";
    }
  }
}

TEST_F(ActionKindsTest, EntriesThatLeaveTheFoldersAreRefusedWithTheirLine) {
  const struct {
    const char *strList;
    const char *strMessage;
  } aCases[] = {
      {"Good.txt\n../Evil.txt\n", "$C:/List.lst(2): the media entry \"../Evil.txt\" names no file inside the installation."},
      {"# c\nData/../../Evil\n", "$C:/List.lst(2): the media entry \"Data/../../Evil\" names no file inside the installation."},
      {"\n\n/etc/passwd\n", "$C:/List.lst(3): the media entry \"/etc/passwd\" names no file inside the installation."},
      {"<2,1k>..\\Evil\n", "$C:/List.lst(1): the media entry \"<2,1k>..\\Evil\" names no file inside the installation."},
      {"Data\\..\\Evil\n", "$C:/List.lst(1): the media entry \"Data\\..\\Evil\" names no file inside the installation."},
      {"A\nData/..\n", "$C:/List.lst(2): the media entry \"Data/..\" names no file inside the installation."},
      {"$C:/Windows/x\n", "$C:/List.lst(1): the media entry \"$C:/Windows/x\" names no file inside the installation."},
      {"C:/Windows/x\n", "$C:/List.lst(1): the media entry \"C:/Windows/x\" names no file inside the installation."},
      // A size without its ">" leaves no file name.
      {"A\n<7,10\n", "$C:/List.lst(2): the media entry \"<7,10\" names no file inside the installation."},
      // Sizes whose bytes do not fit 64 bits: in MiB, in KiB and as a number too long by itself.
      {"<1,9999999999999M>Big.pak\n", "$C:/List.lst(1): the media entry \"<1,9999999999999M>Big.pak\" gives a size that does not fit."},
      {"A\n<1,9007199254740992k>B\n", "$C:/List.lst(2): the media entry \"<1,9007199254740992k>B\" gives a size that does not fit."},
      {"<1,99999999999999999999>C\n", "$C:/List.lst(1): the media entry \"<1,99999999999999999999>C\" gives a size that does not fit."},
  };
  for (const auto &c : aCases) {
    WritePrefix("List.lst", c.strList);
    it_inst.SetInstallationData(nullptr);
    EXPECT_EQ(tstMessageOf([&] { insCreateCopyActionsFromFileList(&Record(), "$C:/List.lst", "$C:/S/", "$C:/D/"); }),
              c.strMessage);
    EXPECT_EQ(Record().id_ciaPendingActions.Count(), 0) << c.strList;
  }
  // Names that only begin or end with two dots stay inside.
  WritePrefix("List.lst", "..a/x\na/...\nb\\..c\nd../e..\n");
  it_inst.SetInstallationData(nullptr);
  insCreateCopyActionsFromFileList(&Record(), "$C:/List.lst", "$C:/S/", "$C:/D/");
  EXPECT_EQ(Record().id_ciaPendingActions.Count(), 4);
}

TEST_F(ActionKindsTest, CopyWeightsComeFromTheSourceTheListOrTheKind) {
  WritePrefix("Source/Three.bin", std::string(3 * 1048576 + 5, 'x'));
  struct Case {
    const char *strSource;
    SQUAD sqApprox;
    SQUAD sqMax;
    FLOAT fExpected;
  };
  const Case aCases[] = {
      {"$C:/Source/Three.bin", 0, 2147483647, 3.0f},           // the file's size, whole MiB
      {"$C:/Source/Three.bin", 100 * 1048576LL, 2147483647, 3.0f}, // a reachable file wins over the list
      {"$C:/Source/Three.bin", 0, 1048575, 1.0f},                 // the limit, at least 1
      {"$C:/Missing/Pack.gro", 150 * 1048576LL, 2147483647, 150.0f},
      {"$C:/Missing/Pack.GRO", 0, 2147483647, 100.0f},
      {"$C:/Missing/Other.bin", 0, 2147483647, 1.0f},
      // Sizes are 64-bit: 5 GiB from the list and a limit above 4 GiB weigh what they are.
      {"$C:/Missing/Huge.bin", 5LL << 30, 6LL << 30, 5120.0f},
      {"$C:/Missing/Huge.bin", 5LL << 30, (4LL << 30) + (1LL << 20), 4097.0f},
  };
  for (const Case &c : aCases) {
    CInstallActionCopyFile iac;
    iac.SetFiles(c.strSource, "$C:/Dest/x", -1);
    iac.ia_sqApproxSize = c.sqApprox;
    iac.SetMaxSize(c.sqMax);
    EXPECT_EQ(iac.GetApproximatedLength(), c.fExpected) << c.strSource << " " << c.sqMax;
  }
}

TEST_F(ActionKindsTest, ACopyLimitTakesTheFirstBytesAndZeroMakesAnEmptyFile) {
  WritePrefix("Source/Empty.bin", "");
  const struct {
    const char *strSource;
    SQUAD sqMax;
    const char *strExpected;
  } aCases[] = {
      {"$C:/Source/Data/File.txt", 6, "source"},
      {"$C:/Source/Data/File.txt", 0, ""},
      {"$C:/Source/Empty.bin", 2147483647, ""},
      {"$C:/Source/Data/File.txt", 6LL << 30, "source file"},
  };
  for (const auto &c : aCases) {
    CInstallActionCopyFile *piac = memNew<CInstallActionCopyFile>();
    piac->SetFiles(c.strSource, "$C:/Dest/Out/Copy.bin", -1);
    piac->SetMaxSize(c.sqMax);
    ASSERT_EQ(RunAlone(piac), IRR_INSTALLED);
    EXPECT_EQ(it_fs.Folder().Read("Dest/Out/Copy.bin"), c.strExpected) << c.sqMax;
    EXPECT_TRUE(std::filesystem::exists(Host("Dest/Out/Copy.bin")));
    std::filesystem::remove_all(Host("Dest"));
  }
}

TEST_F(ActionKindsTest, FolderActionsRemoveExactlyWhatTheyMade) {
  CInstallActionCreateDirectory iad;
  iad.ia_strPath = "$C:/Program Files/A/B/C/";
  iad.Do();
  EXPECT_TRUE(std::filesystem::is_directory(Host("Program Files/A/B/C")));
  EXPECT_EQ(std::string(iad.ia_strPathFound.ConstData()), "$C:/Program Files/");
  iad.Undo();
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/A")));
  EXPECT_TRUE(std::filesystem::is_directory(Host("Program Files")));

  // A file the user added: its folder and the folders above it stay, which is no failure; the log says why.
  CInstallActionCreateDirectory iadMine;
  iadMine.ia_strPath = "$C:/Program Files/A/B/C/";
  iadMine.Do();
  WritePrefix("Program Files/A/B/Mine.txt", "mine");
  CLogWatch lw;
  iadMine.Undo();
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/A/B/C")));
  EXPECT_EQ(it_fs.Folder().Read("Program Files/A/B/Mine.txt"), "mine");
  EXPECT_EQ(lw.Count(CMT_LOG, "Keeping directory \"$C:/Program Files/A/B/\": it holds files that the "
                              "installation did not make.\n"),
            1);
  EXPECT_EQ(lw.CountContaining("$C:/Program Files/A/\""), 0) << "nothing is tried above the kept folder";

  // A folder action that never ran removes nothing.
  WritePrefix("Kept/Sub/x", "x");
  CInstallActionCreateDirectory iadNever;
  iadNever.ia_strPath = "$C:/Kept/Sub/";
  iadNever.ia_bNotDone = TRUE;
  iadNever.Undo();
  EXPECT_TRUE(std::filesystem::exists(Host("Kept/Sub/x")));
}

// An empty folder that the user had before the installation is never one of the installation's: the undo of
// a folder, a copy or a shortcut action stops below it, also when the action's Do never reached its folder
// action (a shortcut that found the page cancelled, an action that an interrupted run had only begun).
TEST_F(ActionKindsTest, AUsersEmptyFolderOnThePathOutlivesEveryUndo) {
  enum Kind { FOLDER, COPY, SHORTCUT };
  struct Case {
    Kind kind;
    BOOL bDo;          // the action's Do runs in a run, which the test then rolls back
    BOOL bCancelFirst; // the page is cancelled before the action starts
  };
  const Case cases[] = {
      {FOLDER, FALSE, FALSE}, {FOLDER, TRUE, FALSE},   {COPY, FALSE, FALSE},
      {COPY, TRUE, FALSE},    {SHORTCUT, TRUE, TRUE}, {SHORTCUT, TRUE, FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " do " << c.bDo << " cancelled " << c.bCancelFirst);
    std::filesystem::create_directories(Host("Mine/Empty"));
    CInstallAction *pia = nullptr;
    if (c.kind == FOLDER) {
      auto *piad = memNew<CInstallActionCreateDirectory>();
      piad->ia_strPath = "$C:/Mine/Empty/Game/Data/";
      pia = piad;
    } else if (c.kind == COPY) {
      auto *piac = memNew<CInstallActionCopyFile>();
      piac->SetFiles("$C:/Source/Data/File.txt", "$C:/Mine/Empty/Game/Data/File.txt", -1);
      // Begun and stopped before it wrote anything, as an interrupted run leaves it.
      piac->ia_bNotDone = !c.bDo;
      pia = piac;
    } else {
      auto *pias = memNew<CInstallActionCreateShortcut>();
      pias->SetLinkFile("$C:/Mine/Empty/Game/Data/Play.lnk");
      pias->SetTargetFile("$C:/Game/Play.exe");
      pia = pias;
    }
    if (c.bDo) {
      CTestRunHost host;
      host.trh_bCancelled = c.bCancelFirst;
      // Every run here ends in a rollback: a cancel, or an abort of the failing action after it.
      auto *piaFail = memNew<CInstallActionCopyFile>();
      piaFail->SetFiles("$C:/Source/Missing.txt", "$C:/Elsewhere/Missing.txt", -1);
      it_inst.SetInstallationData(nullptr);
      Record().AddPendingAction(pia);
      Record().AddPendingAction(piaFail);
      EXPECT_EQ(insRunInstallation(Record(), host, FALSE, FALSE), IRR_ROLLEDBACK);
    } else {
      pia->Undo();
      memDeleteObject(pia);
    }
    EXPECT_TRUE(std::filesystem::is_directory(Host("Mine/Empty")));
    EXPECT_FALSE(std::filesystem::exists(Host("Mine/Empty/Game")));
    EXPECT_FALSE(std::filesystem::exists(Host("Elsewhere")));
    it_inst.SetInstallationData(nullptr);
  }
}

// Under an uninstallation's confinement a folder above the installation folder goes only when the folder
// action's own record says that it made it; an empty folder that was there before stays.
TEST_F(ActionKindsTest, FoldersAboveTheInstallationGoOnlyWhenTheirActionMadeThem) {
  struct Case {
    const char *strWhat;
    const char *strFound; // the deepest folder that the action found in place, as the record says
    bool bMakerGoes;
    const char *strRefusal; // empty: the undo succeeds
  };
  const Case aCases[] = {
      {"made from Program Files", "$C:/Program Files/", true, ""},
      {"found Maker in place", "$C:/Program Files/Maker/", false, ""},
      {"a record claiming the whole path", "", false, "Refusing to remove C:\\Program Files\\Maker\\: it lies outside "
                                                      "the installation folder, and no shortcut that the uninstallation "
                                                      "removed lies in it."},
      {"a found folder off the path", "$C:/Elsewhere/", false, "Refusing to remove C:\\Program Files\\Maker\\: it lies "
                                                               "outside the installation folder, and no shortcut that the "
                                                               "uninstallation removed lies in it."},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    std::filesystem::create_directories(Host("Program Files/Maker/Game/Bin"));
    CInstallActionCreateDirectory iad;
    iad.ia_strPath = "$C:/Program Files/Maker/Game/Bin/";
    iad.ia_strPathFound = c.strFound;
    insSetUndoConfinement("$C:/Program Files/Maker/Game/");
    EXPECT_EQ(tstMessageOf([&] { iad.Undo(); }), c.strRefusal);
    insSetUndoConfinement(CString());
    // The installation folder itself lies inside the confinement whatever the record says.
    EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Maker/Game")));
    EXPECT_EQ(std::filesystem::exists(Host("Program Files/Maker")), !c.bMakerGoes);
    EXPECT_TRUE(std::filesystem::is_directory(Host("Program Files")));
    std::filesystem::remove_all(Host("Program Files/Maker"));
  }
}

// A retry of a failed copy does its folder action again, which then finds the folders of the first try in
// place: they are still the action's own, and its undo removes them.
TEST_F(ActionKindsTest, ARetriedFolderActionStillRemovesTheFoldersOfItsFirstTry) {
  CInstallActionCreateDirectory iad;
  iad.ia_strPath = "$C:/Program Files/A/B/";
  iad.Do();
  iad.Do();
  EXPECT_EQ(std::string(iad.ia_strPathFound.ConstData()), "$C:/Program Files/");
  iad.Undo();
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/A")));
  EXPECT_TRUE(std::filesystem::is_directory(Host("Program Files")));

  // Folders that went between the tries (none of them this action's doing) are made again and removed.
  CInstallActionCreateDirectory iadGone;
  WritePrefix("Games/Old/x", "x");
  iadGone.ia_strPath = "$C:/Games/Old/New/";
  iadGone.Do();
  EXPECT_EQ(std::string(iadGone.ia_strPathFound.ConstData()), "$C:/Games/Old/");
  std::filesystem::remove_all(Host("Games/Old"));
  iadGone.Do();
  EXPECT_EQ(std::string(iadGone.ia_strPathFound.ConstData()), "$C:/Games/");
  iadGone.Undo();
  EXPECT_FALSE(std::filesystem::exists(Host("Games/Old")));
  EXPECT_TRUE(std::filesystem::is_directory(Host("Games")));
}

TEST_F(ActionKindsTest, InternetShortcutsHoldTheirLinesAndRefuseLineBreaks) {
  struct Case {
    const char *strLink;
    const char *strTarget;
    const char *strIcon;
    std::string strExpected; // empty: refused
  };
  const Case aCases[] = {
      {"$C:/Links/Site.URL", "http://example.org/a b", "", "[InternetShortcut]\r\nURL=http://example.org/a b\r\n"},
      {"$C:/Links/Site.url", "http://example.org/", "$C:/Icons/Game.ico",
       "[InternetShortcut]\r\nURL=http://example.org/\r\nIconFile=" + Host("Icons/Game.ico") + "\r\nIconIndex=3\r\n"},
      {"$C:/Links/Site.url", "http://example.org/\r\nIconFile=evil", "", ""},
      {"$C:/Links/Site.url", "http://example.org/\nX=1", "", ""},
  };
  for (const Case &c : aCases) {
    CInstallActionCreateShortcut *pias = memNew<CInstallActionCreateShortcut>();
    pias->SetLinkFile(c.strLink);
    pias->SetTargetFile(c.strTarget);
    pias->SetIcon(c.strIcon, 3);
    ak_host = CTestRunHost();
    const InstallRunResult irr = RunAlone(pias);
    if (c.strExpected.empty()) {
      EXPECT_EQ(irr, IRR_ROLLEDBACK) << c.strTarget;
      ASSERT_EQ(ak_host.trh_astrErrors.size(), 1u);
      // The path as the user knows it, and why.
      EXPECT_EQ(ak_host.trh_astrErrors[0], "Cannot save shortcut as C:\\Links\\Site.url. Its target or its icon file "
                                           "holds a line break, which the file cannot hold.");
      EXPECT_FALSE(std::filesystem::exists(Host("Links")));
    } else {
      EXPECT_EQ(irr, IRR_INSTALLED);
      EXPECT_EQ(it_fs.Folder().Read(std::string("Links/") + (c.strLink + 9)), c.strExpected);
      std::filesystem::remove_all(Host("Links"));
    }
  }
}

TEST_F(ActionKindsTest, ShortcutsMakeTheirFoldersAndTakeTheLocalizedTarget) {
  WritePrefix("Game/ReadMe_ENU.html", "en");
  WritePrefix("Game/ReadMe_DEU.html", "de");
  str_strCurrentLocale = "DEU";
  CInstallActionCreateShortcut *pias = memNew<CInstallActionCreateShortcut>();
  pias->SetLinkFile("$C:/Users/tester/Start Menu/Programs/A/B/C/Read Me.lnk");
  pias->SetTargetFile("$C:/Game/ReadMe_ENU.html");
  pias->SetLocalizedTarget(TRUE);
  EXPECT_EQ(std::string(pias->GetProgressCaption().ConstData()), "Creating shortcut Read Me...");
  ASSERT_EQ(RunAlone(pias), IRR_INSTALLED);
  CShellLinkData sld;
  ASSERT_TRUE(sysReadShellLink(Host("Users/tester/Start Menu/Programs/A/B/C/Read Me.lnk").c_str(), sld));
  EXPECT_EQ(std::string(sld.sld_strTarget.ConstData()), "C:\\Game\\ReadMe_DEU.html");
  EXPECT_TRUE(std::filesystem::exists(Host("Users/tester/Start Menu/Programs/A/B/C/Read Me.desktop")));

  // Undo removes the link, its entry and the three folders, and stops at the one that was there.
  pias->Undo();
  EXPECT_FALSE(std::filesystem::exists(Host("Users/tester/Start Menu/Programs/A")));
  EXPECT_TRUE(std::filesystem::is_directory(Host("Users/tester/Start Menu/Programs")));
}

TEST_F(ActionKindsTest, RegistryStringsAreSetAndUndoPutsBackOrDeletes) {
  const char *strNew = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\New";
  const char *strOld = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Old";
  const char *strNoRoot = "Software\\Maker\\NoRoot";
  ASSERT_TRUE(regWriteString(strOld, "before"));
  CInstallActionSetRegKey *piarNew = memNew<CInstallActionSetRegKey>();
  piarNew->SetKey(strNew, "1");
  CInstallActionSetRegKey *piarOld = memNew<CInstallActionSetRegKey>();
  piarOld->SetKey(strOld, "after");
  CInstallActionSetRegKey *piarNoRoot = memNew<CInstallActionSetRegKey>();
  piarNoRoot->SetKey(strNoRoot, "cu");
  it_inst.SetInstallationData(nullptr);
  Record().AddPendingAction(piarNew);
  Record().AddPendingAction(piarOld);
  Record().AddPendingAction(piarNoRoot);
  ASSERT_EQ(insRunInstallation(Record(), ak_host, FALSE, FALSE), IRR_INSTALLED);
  CString str;
  EXPECT_TRUE(regReadString(strNew, str) && str == "1");
  EXPECT_TRUE(regReadString(strOld, str) && str == "after");
  // Without a root key name the string lies below HKEY_CURRENT_USER.
  EXPECT_TRUE(regReadString("HKEY_CURRENT_USER\\Software\\Maker\\NoRoot", str) && str == "cu");

  for (CInstallAction *pia : Record().id_ciaInstalledActions) pia->Undo();
  EXPECT_FALSE(regReadString(strNew, str));
  EXPECT_TRUE(regReadString(strOld, str) && str == "before");
  EXPECT_FALSE(regReadString("HKEY_CURRENT_USER\\Software\\Maker\\NoRoot", str));

  // As an uninstallation knows it (no earlier value): a value that is gone already (the user removed it, or
  // its key) counts as removed; the log notes it, and nothing fails.
  CInstallActionSetRegKey iarGone;
  iarGone.SetKey(strNew, "1");
  iarGone.ia_bNotDone = FALSE;
  const CLogWatch lw;
  EXPECT_EQ(tstMessageOf([&] { iarGone.Undo(); }), "");
  EXPECT_EQ(lw.Count(CMT_LOG, "Registry string \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\New\" is gone already: it "
                              "counts as removed."),
            1);
  EXPECT_FALSE(regReadString(strNew, str));
}

TEST_F(ActionKindsTest, RegistryUndoLeavesTheRegistryFilesByteForByteAsTheyWere) {
  struct Case {
    const char *strWhat;
    const char *strBefore; // "HKEY_LOCAL_MACHINE.reg" before the run, null when there is none
    const char *strKey;
  };
  const std::string strOtherKey = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"X\"=\"1\"\n\n";
  const std::string strSameKey = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker]\n\"Y\"=\"2\"\n\n";
  const std::string strOldValue = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker]\n\"Dir\"=\"old\"\n\n";
  const Case cases[] = {
      {"the file made by the write", nullptr, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Dir"},
      {"a seeded value overwritten in a file made by the write", nullptr,
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Common Desktop"},
      {"a key made in a file that was there", strOtherKey.c_str(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Dir"},
      {"a value beside another in its key", strSameKey.c_str(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Dir"},
      {"a value that was there", strOldValue.c_str(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Dir"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    std::filesystem::remove(Host("HKEY_LOCAL_MACHINE.reg"));
    if (c.strBefore != nullptr) WritePrefix("HKEY_LOCAL_MACHINE.reg", c.strBefore);
    CInstallActionSetRegKey *piar = memNew<CInstallActionSetRegKey>();
    piar->SetKey(c.strKey, "new");
    it_inst.SetInstallationData(nullptr);
    Record().AddPendingAction(piar);
    ASSERT_EQ(insRunInstallation(Record(), ak_host, FALSE, FALSE), IRR_INSTALLED);
    CString str;
    EXPECT_TRUE(regReadString(c.strKey, str) && str == "new");
    piar->Undo();
    if (c.strBefore == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(Host("HKEY_LOCAL_MACHINE.reg")));
    } else {
      EXPECT_EQ(Read("HKEY_LOCAL_MACHINE.reg"), c.strBefore);
    }
  }
}

TEST_F(ActionKindsTest, ProgressRefreshesOnTimeOrOnAStepOfAHundredth) {
  // Weights 5, 1 and 4: while the middle action runs, the overall progress is (f + 5) / 10.
  it_inst.SetInstallationData(nullptr);
  Record().AddPendingAction(memNew<CIatWeighted>(5.0f));
  Record().AddPendingAction(memNew<CIatReporter>());
  Record().AddPendingAction(memNew<CIatWeighted>(4.0f));
  ASSERT_EQ(insRunInstallation(Record(), ak_host, FALSE, FALSE), IRR_INSTALLED);
  // 0.5 shows first; 0.505 moves less than a hundredth; 0.561 shows as 57%; 0.562 not, until the time is up;
  // beyond the end the caption stops at 99%: 100% shows only when the run's last action has ended.
  EXPECT_EQ(ak_host.trh_astrPercent, (std::vector<std::string>{"50%", "57%", "57%", "99%", "100%"}));
  EXPECT_EQ(CIatReporter::s_abResults, (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE, TRUE, FALSE}));

  // Outside a run there is no page to report to.
  CIatReporter iar;
  EXPECT_FALSE(iar.ReportProgress(0.5f));
}

TEST_F(ActionKindsTest, ACancelledDiskWaitCopiesNothingAndItsUndoDeletesNothing) {
  it_inst.SetVariable("SourceFolder", "$C:/Media/");
  it_inst.SetVariable("ProductNameShort", "Game");
  WritePrefix("Media/Disk1/Disk1.txt", "Game-Disk1\r\n");
  WritePrefix("Media/Disk1/One.txt", "on disk one");
  WritePrefix("Dest/Two.txt", "the user's");
  WritePrefix("List.lst", "<1>One.txt\n<2>Two.txt\n");
  it_inst.SetInstallationData(nullptr);
  insCreateCopyActionsFromFileList(&Record(), "$C:/List.lst", "$C:/Media/", "$C:/Dest/");
  CLogWatch lw;
  // Disk 2 is asked for twice, then the user gives up: the page is cancelled and the run rolls back.
  INDEX ctAsked = 0;
  ak_host.trh_pfInsertDisk = [&](INDEX) -> BOOL {
    if (++ctAsked < 2) return TRUE;
    ak_host.trh_bCancelled = TRUE;
    return FALSE;
  };
  EXPECT_EQ(insRunInstallation(Record(), ak_host, FALSE, FALSE), IRR_ROLLEDBACK);
  EXPECT_EQ(ak_host.trh_aiDisks, (std::vector<INDEX>{2, 2}));
  EXPECT_EQ(ak_host.trh_astrErrors.size(), 0u);
  EXPECT_EQ(lw.CountContaining("Cannot delete"), 0);
  EXPECT_EQ(it_fs.Folder().Read("Dest/Two.txt"), "the user's");
  EXPECT_FALSE(std::filesystem::exists(Host("Dest/One.txt")));

  // The right marker: the disk counts as present at once.
  WritePrefix("Media/Disk2/Disk2.txt", "  game-disk2  ");
  EXPECT_EQ(it_inst.WaitForDisk(2), 1);
}

TEST_F(ActionKindsTest, TheNextDiskIsAskedForOnlyOnceNoCopyReadsThePreviousOne) {
  // Copies run on several threads; the copy from disk 1 takes a while to end. The question for disk 2 must
  // wait for it: the user takes disk 1 out when asked.
  insSetCopyThreads(4);
  std::atomic<bool> bOneEnded{false};
  insSetCopyJobEndHook([&](const CString &strDestination) {
    if (std::string(strDestination.ConstData()).find("One.txt") == std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    bOneEnded = true;
  });
  it_inst.SetVariable("SourceFolder", "$C:/Media/");
  it_inst.SetVariable("ProductNameShort", "Game");
  WritePrefix("Media/Disk1/Disk1.txt", "Game-Disk1\r\n");
  WritePrefix("Media/Disk1/One.txt", "on disk one");
  WritePrefix("List.lst", "<1>One.txt\n<2>Two.txt\n");
  it_inst.SetInstallationData(nullptr);
  insCreateCopyActionsFromFileList(&Record(), "$C:/List.lst", "$C:/Media/", "$C:/Dest/");
  std::vector<bool> abOneEndedWhenAsked;
  ak_host.trh_pfInsertDisk = [&](INDEX) -> BOOL {
    abOneEndedWhenAsked.push_back(bOneEnded);
    ak_host.trh_bCancelled = TRUE;
    return FALSE;
  };
  EXPECT_EQ(insRunInstallation(Record(), ak_host, FALSE, FALSE), IRR_ROLLEDBACK);
  insSetCopyJobEndHook(nullptr);
  insSetCopyThreads(0);
  EXPECT_EQ(abOneEndedWhenAsked, (std::vector<bool>{true}));
  EXPECT_FALSE(std::filesystem::exists(Host("Dest/One.txt")));
}

TEST_F(ActionKindsTest, TheRecordFileHoldsEveryActionAsInstalledAndLoadsBack) {
  it_inst.SetVariable("DestinationFolder", "$C:/Dest/");
  it_inst.SetInstallationData(nullptr);
  Record().id_strLocale = "DEU";
  CInstallActionStoreLogFile *pial = memNew<CInstallActionStoreLogFile>();
  pial->SetFile("$C:/Dest/Installation.log");
  CInstallActionSetRegKey *piar = memNew<CInstallActionSetRegKey>();
  piar->SetKey("HKEY_CURRENT_USER\\Software\\Maker\\Key", "v");
  CInstallActionStoreDatFile *piad = memNew<CInstallActionStoreDatFile>();
  piad->SetFile("$C:/Dest/Installation.dat");
  Record().AddPendingAction(pial);
  Record().AddPendingAction(piar);
  Record().AddPendingAction(piad);
  ASSERT_EQ(insRunInstallation(Record(), ak_host, FALSE, FALSE), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);
  // The log starts with the byte-order mark and holds the lines after its own action.
  const std::string strLog = it_fs.Folder().Read("Dest/Installation.log");
  EXPECT_EQ(strLog.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(strLog.find("Storing installation data file at \"$C:/Dest/Installation.dat\"."), std::string::npos);

  const CMetaPointer mp = mdLoadObject("$C:/Dest/Installation.dat");
  ASSERT_EQ(mp.mp_pdtDataType, CInstallationData::md_pdtClassType);
  CInstallationData *pid = static_cast<CInstallationData *>(static_cast<CObject *>(mp.mp_pObject));
  EXPECT_EQ(pid->id_istStatus, IST_INPROGRESS);
  EXPECT_EQ(pid->id_ciaPendingActions.Count(), 0);
  ASSERT_EQ(pid->id_ciaInstalledActions.Count(), 3);
  EXPECT_EQ(pid->id_ciaInstalledActions[0]->mdGetDataType(), CInstallActionStoreLogFile::md_pdtClassType);
  EXPECT_EQ(pid->id_ciaInstalledActions[2]->mdGetDataType(), CInstallActionStoreDatFile::md_pdtClassType);
  EXPECT_FALSE(pid->id_ciaInstalledActions[2]->ia_bNotDone);
  const CInstallActionSetRegKey *piarLoaded = static_cast<CInstallActionSetRegKey *>(pid->id_ciaInstalledActions[1]);
  EXPECT_EQ(std::string(piarLoaded->ia_strValue.ConstData()), "v");
  // The done length of all actions but the last: weights 0.01 each.
  EXPECT_FLOAT_EQ(pid->id_fTotalActionsLength, 0.03f);
  EXPECT_FLOAT_EQ(pid->id_fDoneActionsLength, 0.02f);
  EXPECT_EQ(std::string(pid->id_strLocale.ConstData()), "DEU");
  memDeleteObject(pid);

  // Installing again into the same folder appends to the log.
  it_inst.SetInstallationData(nullptr);
  CInstallActionStoreLogFile *pial2 = memNew<CInstallActionStoreLogFile>();
  pial2->SetFile("$C:/Dest/Installation.log");
  ASSERT_EQ(RunAlone(pial2), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);
  const std::string strLog2 = it_fs.Folder().Read("Dest/Installation.log");
  EXPECT_EQ(strLog2.substr(0, strLog.size()), strLog);
  EXPECT_GT(strLog2.size(), strLog.size());
}

TEST_F(ActionKindsTest, ALogFileThatCannotBeOpenedIsAFailure) {
  // A folder holds the log's name.
  WritePrefix("Dest/Installation.log/Keep.txt", "kept");
  CInstallActionStoreLogFile *pial = memNew<CInstallActionStoreLogFile>();
  pial->SetFile("$C:/Dest/Installation.log");
  EXPECT_EQ(RunAlone(pial), IRR_ROLLEDBACK);
  ASSERT_EQ(ak_host.trh_astrErrors.size(), 1u);
  // The path as the user knows it, and the system's reason.
  EXPECT_EQ(ak_host.trh_astrErrors[0], "Cannot open the log file C:\\Dest\\Installation.log: Is a directory.");
  EXPECT_EQ(it_fs.Folder().Read("Dest/Installation.log/Keep.txt"), "kept");
}

TEST_F(ActionKindsTest, TheActionListFollowsTheConfiguration) {
  const std::pair<const char *, const char *> aVariables[] = {
      {"Shortcut99.LinkFile", "$C:/Links/Last.lnk"},
      {"Shortcut99.TargetFile", "<DestinationFolder>Game.exe"},
      {"Shortcut99.IconFile", "<DestinationFolder>Game.ico"},
      {"Shortcut99.IconIndex", "x"},
      {"Shortcut05.LinkFile", ""}, // emptied by a later tag file
      {"Shortcut05.TargetFile", "x"},
      {"Shortcut06.LinkFile", "$C:/Links/Hidden.lnk"},
      {"Shortcut06.ConditionVar", "Never"},
      {"Shortcut06.ConditionValue", "1"},
      {"Shortcut06.ConditionTerm", "=="},
      {"RegKey40.Name", "HKEY_CURRENT_USER\\A\\Both"},
      {"RegKey40.Value", "value"},
      {"RegKey40.PathValue", "$C:/Ignored/"},
      {"RegKey41.Name", "HKEY_CURRENT_USER\\A\\Path"},
      {"RegKey41.PathValue", "<DestinationFolder>Bin/"},
  };
  for (const auto &[strName, strValue] : aVariables) it_inst.SetVariable(strName, strValue);
  it_inst.SetInstallationData(nullptr);
  it_inst.BuildActionList();
  const CDynamicContainer<CInstallAction> &cia = Record().id_ciaPendingActions;
  // Log, uninstaller, one payload file, the one shortcut, two registry strings, record.
  ASSERT_EQ(cia.Count(), 7);
  EXPECT_EQ(cia[0]->mdGetDataType(), CInstallActionStoreLogFile::md_pdtClassType);
  const CInstallActionCopyFile *piacUninstaller = static_cast<CInstallActionCopyFile *>(cia[1]);
  EXPECT_EQ(std::string(piacUninstaller->ia_strDstFile.ConstData()), "$C:/Program Files/Game/Bin/Uninstall.exe");
  EXPECT_EQ(piacUninstaller->ia_sqMaxSize, SQUAD(iat_strProgram.size() + iat_strConfig.size()));
  // The self-contained installer reads the payload from its archive: no source folder.
  EXPECT_EQ(std::string(static_cast<CInstallActionCopyFile *>(cia[2])->ia_strSrcFile.ConstData()), "Data/File.txt");
  const CInstallActionCreateShortcut *pias = static_cast<CInstallActionCreateShortcut *>(cia[3]);
  EXPECT_EQ(std::string(pias->ia_strLinkFile.ConstData()), "$C:/Links/Last.lnk");
  EXPECT_EQ(std::string(pias->ia_strTargetFile.ConstData()), "$C:/Program Files/Game/Game.exe");
  EXPECT_EQ(std::string(pias->ia_strIconFile.ConstData()), "$C:/Program Files/Game/Game.ico");
  EXPECT_EQ(pias->ia_iIcon, 0);
  EXPECT_EQ(std::string(static_cast<CInstallActionSetRegKey *>(cia[4])->ia_strValue.ConstData()), "value");
  EXPECT_EQ(std::string(static_cast<CInstallActionSetRegKey *>(cia[5])->ia_strValue.ConstData()),
            "C:\\Program Files\\Game\\Bin\\");
  EXPECT_EQ(cia[6]->mdGetDataType(), CInstallActionStoreDatFile::md_pdtClassType);

  // A patch: neither an uninstaller nor a record.
  it_inst.SetVariable("DontCreateUninstaller", "1");
  it_inst.SetInstallationData(nullptr);
  it_inst.BuildActionList();
  ASSERT_EQ(Record().id_ciaPendingActions.Count(), 5);
  EXPECT_EQ(Record().id_ciaPendingActions[0]->mdGetDataType(), CInstallActionStoreLogFile::md_pdtClassType);
  EXPECT_EQ(Record().id_ciaPendingActions[1]->mdGetDataType(), CInstallActionCopyFile::md_pdtClassType);
  EXPECT_EQ(Record().id_ciaPendingActions[4]->mdGetDataType(), CInstallActionSetRegKey::md_pdtClassType);
}

// Every key that names a file or a folder takes the spellings that "DestinationFolder" takes: "\" or "/"
// between folders, a drive path, a host path, and an engine path that a variable gives followed by either.
TEST_F(ActionKindsTest, PathKeysTakeEverySpellingOfAPath) {
  it_inst.SetVariable("Drive", "$C:/");
  const std::string strPrefix = it_fs.Folder().Path();
  // Each spelling of "C:\<folders>" for the folders with "\" between them.
  const std::function<std::string(const std::string &)> afnSpellings[] = {
      [](const std::string &str) { return "C:\\" + str; },
      [](const std::string &str) { return "C:/" + Slashed(str); },
      [](const std::string &str) { return "<Drive>\\" + str; },
      [](const std::string &str) { return "<Drive>" + Slashed(str); },
      [&](const std::string &str) { return strPrefix + "/" + Slashed(str); },
  };
  for (const auto &fnSpell : afnSpellings) {
    const std::pair<const char *, std::string> aVariables[] = {
        {"Shortcut00.LinkFile", fnSpell("Menu\\Ax\\x.lnk")},
        {"Shortcut00.TargetFile", fnSpell("Games\\X\\Bin\\Game.exe")},
        {"Shortcut00.IconFile", fnSpell("Games\\X\\Game.ico")},
        {"RegKey00.Name", "HKEY_CURRENT_USER\\A\\Path"},
        {"RegKey00.PathValue", fnSpell("Games\\X\\")},
    };
    for (const auto &[strName, strValue] : aVariables) it_inst.SetVariable(strName, strValue.c_str());
    it_inst.SetInstallationData(nullptr);
    it_inst.BuildActionList();
    const CDynamicContainer<CInstallAction> &cia = Record().id_ciaPendingActions;
    // Log, uninstaller, one payload file, the shortcut, the registry string, record.
    ASSERT_EQ(cia.Count(), 6);
    const CInstallActionCreateShortcut *pias = static_cast<CInstallActionCreateShortcut *>(cia[3]);
    const std::string strSpelled = fnSpell("Games\\X\\");
    EXPECT_EQ(std::string(pias->ia_strLinkFile.ConstData()), "$C:/Menu/Ax/x.lnk") << strSpelled;
    EXPECT_EQ(std::string(pias->ia_iaCreateDir.ia_strPath.ConstData()), "$C:/Menu/Ax/") << strSpelled;
    EXPECT_EQ(std::string(pias->ia_strTargetFile.ConstData()), "$C:/Games/X/Bin/Game.exe") << strSpelled;
    EXPECT_EQ(std::string(pias->ia_strIconFile.ConstData()), "$C:/Games/X/Game.ico") << strSpelled;
    EXPECT_EQ(std::string(static_cast<CInstallActionSetRegKey *>(cia[4])->ia_strValue.ConstData()), "C:\\Games\\X\\")
        << strSpelled;
  }
}

// A value that still names no place stops the list with a message that names the key, in the notation the
// user writes; the engine's placeholder for a path without a root never shows. The exit actions, which run
// only after the copy, and the pre-actions are checked with the shortcuts and registry strings, whatever
// their conditions, and the list gets nothing: no record is made.
TEST_F(ActionKindsTest, APathKeyThatNamesNoPlaceStopsTheListWithItsKey) {
  struct Case {
    const char *strName;
    const char *strValue;
    const char *strMessage;
  };
  const Case aCases[] = {
      {"Shortcut00.LinkFile", "Q:\\Menu\\x.lnk",
       "Cannot use Shortcut00.LinkFile = Q:\\Menu\\x.lnk: it lies on no drive of this computer."},
      {"Shortcut00.TargetFile", "Games\\X\\Game.exe",
       "Cannot use Shortcut00.TargetFile = Games\\X\\Game.exe: it is no full path from a drive on."},
      {"Shortcut00.IconFile", "<Drive>Games\\a|b.ico",
       "Cannot use Shortcut00.IconFile = C:\\Games\\a|b.ico: a name in it cannot contain the character \"|\"."},
      {"Shortcut00.TargetFile", "C:\\Games\\a\tb\\Game.exe",
       "Cannot use Shortcut00.TargetFile = C:\\Games\\a\tb\\Game.exe: a name in it cannot contain the character "
       "U+0009."},
      {"RegKey00.PathValue", "C:\\Games\\..\\..\\Up",
       "Cannot use RegKey00.PathValue = C:\\Games\\..\\..\\Up: its \"..\" climbs above the drive's root."},
      {"Shortcut00.LinkFile", "C:\\Menu\\Trail\\",
       "Cannot use Shortcut00.LinkFile = C:\\Menu\\Trail\\: a link needs a file name."},
      {"Shortcut00.LinkFile", "<Drive>Menu/Trail/.",
       "Cannot use Shortcut00.LinkFile = C:\\Menu\\Trail\\.: a link needs a file name."},
      // A folder that is there (C:\Menu), written without its closing backslash.
      {"Shortcut00.LinkFile", "<Drive>Menu",
       "Cannot use Shortcut00.LinkFile = C:\\Menu: a folder is there, where the link would go; move it away and "
       "install again."},
      {"ExitAction01.ShellExec", "Q:\\x.txt",
       "Cannot use ExitAction01.ShellExec = Q:\\x.txt: it lies on no drive of this computer."},
      {"ExitAction99.ShellExecLoc", "Q:\\x.txt",
       "Cannot use ExitAction99.ShellExecLoc = Q:\\x.txt: it lies on no drive of this computer."},
      // The finish page's choice that would run it is not made yet.
      {"ExitAction02.Run", "<Drive>Tools\\..\\..\\x.exe",
       "Cannot use ExitAction02.Run = C:\\Tools\\..\\..\\x.exe: its \"..\" climbs above the drive's root."},
      // The finish page's custom action runs after the copy too.
      {"ShowNotes.ShellExecLoc", "Q:\\x.txt",
       "Cannot use ShowNotes.ShellExecLoc = Q:\\x.txt: it lies on no drive of this computer."},
      {"Pre.ShellExec", "\\\\server\\share\\x.txt",
       "Cannot use Pre.ShellExec = \\\\server\\share\\x.txt: it lies on no drive of this computer."},
      // A variable that nothing sets, in any spelling of the path, and whatever the action's condition.
      {"ExitAction01.ShellExec", "Q:\\<NoSuchVar>\\x.txt",
       "Cannot use ExitAction01.ShellExec = Q:\\<NoSuchVar>\\x.txt: it names no variable <NoSuchVar>."},
      {"ExitAction01.ShellExec", "<NoSuchVar>\\x.txt",
       "Cannot use ExitAction01.ShellExec = <NoSuchVar>\\x.txt: it names no variable <NoSuchVar>."},
      {"ExitAction01.ShellExecLoc", "<Drive>Docs/< NoSuchVar >.txt",
       "Cannot use ExitAction01.ShellExecLoc = C:\\Docs\\< NoSuchVar >.txt: it names no variable <NoSuchVar>."},
      {"ExitAction02.Run", "<NoSuchVar>", "Cannot use ExitAction02.Run = <NoSuchVar>: it names no variable <NoSuchVar>."},
      {"Shortcut00.IconFile", "<Drive><NoSuchVar>.ico",
       "Cannot use Shortcut00.IconFile = C:\\<NoSuchVar>.ico: it names no variable <NoSuchVar>."},
      // Where a file is meant, an address is none.
      {"ExitAction02.Run", "https://other.example/setup.exe",
       "Cannot use ExitAction02.Run = https://other.example/setup.exe: an address is no file."},
      {"Shortcut00.TargetFile", "steam:run/1",
       "Cannot use Shortcut00.TargetFile = steam:run/1: an address is no file."},
      {"RegKey00.PathValue", "file://C:/Games/", "Cannot use RegKey00.PathValue = file://C:/Games/: an address is no file."},
      // Addresses where a document may be one, a value whose variable an action or a page of the wizard sets
      // later, and a place on a drive are no fault.
      {"ExitAction01.ShellExec", "https://other.example/", ""},
      {"ExitAction01.ShellExecLoc", "mailto:user@other.example", ""},
      {"ExitAction01.ShellExec", "<ReadMeLater>", ""},
      {"ExitAction01.ShellExec", "C:\\Docs\\<DlgFinish.Language>.txt", ""},
      {"ExitAction01.ShellExec", "C:\\Docs\\x.txt", ""},
  };
  WritePrefix("Menu/Other.lnk", "another link");
  for (const Case &c : aCases) {
    CInstallerInstance inst;
    inst.SetVariable("SFXInstaller", "1");
    inst.SetVariable("DestinationFolder", "$C:/Program Files/Game/");
    inst.SetVariable("Drive", "$C:/");
    inst.SetVariable("Shortcut00.LinkFile", "$C:/Menu/x.lnk");
    inst.SetVariable("Shortcut00.TargetFile", "$C:/Games/X/Game.exe");
    inst.SetVariable("RegKey00.Name", "HKEY_CURRENT_USER\\A\\Path");
    inst.SetVariable("RegKey00.PathValue", "$C:/Games/");
    inst.SetVariable("PreAction00", "Pre");
    // Two pages that name each other; the second has a custom action.
    inst.SetVariable("InstallMode.FirstDialog", "DlgWelcome");
    inst.SetVariable("DlgWelcome.Class", "CInsDlgWizard");
    inst.SetVariable("DlgWelcome.Next", "DlgFinish");
    inst.SetVariable("DlgFinish.Class", "CInsDlgLogo");
    inst.SetVariable("DlgFinish.Back", "DlgWelcome");
    inst.SetVariable("DlgFinish.NextAsFinish", "FINISH");
    inst.SetVariable("DlgFinish.CustomAction00", "ShowNotes");
    inst.SetVariable("ShowNotes.SetVar", "ReadMe<Later>");
    inst.SetVariable("Later", "Later");
    for (const char *strSection : {"ExitAction02", "Pre"}) {
      inst.SetVariable(CString(strSection) + ".ConditionVar", "Never");
      inst.SetVariable(CString(strSection) + ".ConditionValue", "1");
    }
    inst.SetVariable(c.strName, c.strValue);
    EXPECT_EQ(tstMessageOf([&] { inst.BuildActionList(); }), c.strMessage) << c.strValue;
    if (*c.strMessage != 0) {
      EXPECT_EQ(inst.GetInstallationData(), nullptr) << c.strValue;
    } else {
      ASSERT_NE(inst.GetInstallationData(), nullptr) << c.strValue;
      EXPECT_EQ(inst.GetInstallationData()->id_ciaPendingActions.Count(), 6) << c.strValue;
    }
  }
}

// A shortcut whose target is empty would start nothing: it makes no link, as an empty link file does, and the
// log says why; the other shortcuts are made.
TEST_F(ActionKindsTest, AShortcutWithAnEmptyTargetMakesNoLinkAndTheLogSaysWhy) {
  struct Case {
    const char *strLink;
    const char *strTarget; // null: no such key
  };
  const Case aCases[] = {
      {"$C:/Desktop/Game.lnk", nullptr},
      {"$C:/Desktop/Game.lnk", ""},
      {"$C:/Desktop/Game.lnk", "<Nothing>"},
      {"$C:/Desktop/Site.url", "<Nothing>"},
  };
  for (const Case &c : aCases) {
    CInstallerInstance inst;
    inst.SetVariable("SFXInstaller", "1");
    inst.SetVariable("DestinationFolder", "$C:/Program Files/Game/");
    inst.SetVariable("Nothing", "");
    inst.SetVariable("Shortcut00.LinkFile", c.strLink);
    if (c.strTarget != nullptr) inst.SetVariable("Shortcut00.TargetFile", c.strTarget);
    inst.SetVariable("Shortcut01.LinkFile", "$C:/Menu/Game.lnk");
    inst.SetVariable("Shortcut01.TargetFile", "$C:/Program Files/Game/Game.exe");
    const CLogWatch lw;
    inst.BuildActionList();
    const CDynamicContainer<CInstallAction> &cia = inst.GetInstallationData()->id_ciaPendingActions;
    // Log, uninstaller, one payload file, the other shortcut, record.
    ASSERT_EQ(cia.Count(), 5) << c.strLink;
    const CInstallActionCreateShortcut *pias = dynamic_cast<CInstallActionCreateShortcut *>(cia[3]);
    ASSERT_NE(pias, nullptr);
    EXPECT_EQ(std::string(pias->ia_strLinkFile.ConstData()), "$C:/Menu/Game.lnk");
    EXPECT_TRUE(lw.Has(CMT_WARNING, "Shortcut00 makes no link: its TargetFile is empty.\n")) << c.strLink;
  }
}

// An internet shortcut's target is an address, not a path.
TEST_F(ActionKindsTest, AnInternetShortcutKeepsItsAddress) {
  it_inst.SetVariable("Shortcut00.LinkFile", "C:\\Menu\\Site.url");
  it_inst.SetVariable("Shortcut00.TargetFile", "https://www.example.com/a\\b");
  it_inst.SetInstallationData(nullptr);
  it_inst.BuildActionList();
  const CInstallActionCreateShortcut *pias = static_cast<CInstallActionCreateShortcut *>(Record().id_ciaPendingActions[3]);
  EXPECT_EQ(std::string(pias->ia_strLinkFile.ConstData()), "$C:/Menu/Site.url");
  EXPECT_EQ(std::string(pias->ia_strTargetFile.ConstData()), "https://www.example.com/a\\b");
}

TEST_F(ActionKindsTest, TheMediaListReaderIsCallableFromScripts) {
  const CMetaGlobal *pmg = mdFindGlobal("insCreateCopyActionsFromFileList");
  ASSERT_NE(pmg, nullptr);
  const CDataType_Function *pdtf = dynamic_cast<const CDataType_Function *>(pmg->mg_tpType.GetType());
  ASSERT_NE(pdtf, nullptr);
  EXPECT_EQ(pdtf->df_ctArguments, 4);
  EXPECT_NE(pmg->mg_pAddress, nullptr);
}

TEST_F(ActionKindsTest, WithoutAKeepFolderAnEarlierLogOutlivesAFailureAndARollback) {
  // No destination folder: no keep folder, so no copy of the earlier log can be kept.
  it_inst.SetVariable("DestinationFolder", "");

  // A later action fails and the run rolls back: the earlier log is still there, with its text first.
  WritePrefix("Dest/Installation.log", "earlier log\n");
  CInstallActionStoreLogFile *pial = memNew<CInstallActionStoreLogFile>();
  pial->SetFile("$C:/Dest/Installation.log");
  CInstallActionCopyFile *piac = memNew<CInstallActionCopyFile>();
  piac->ia_strSrcFile = "$C:/Source/Missing.txt";
  piac->ia_strDstFile = "$C:/Dest/Missing.txt";
  it_inst.SetInstallationData(nullptr);
  Record().AddPendingAction(pial);
  Record().AddPendingAction(piac);
  EXPECT_EQ(insRunInstallation(Record(), ak_host, FALSE, FALSE), IRR_ROLLEDBACK);
  conCloseChannelFile(INS_LOG_CHANNEL);
  ASSERT_TRUE(std::filesystem::exists(Host("Dest/Installation.log")));
  EXPECT_EQ(it_fs.Folder().Read("Dest/Installation.log").substr(0, 12), "earlier log\n");

  // The header cannot be written: the earlier log is not deleted.
  ak_host.trh_astrErrors.clear();
  CInstallActionStoreLogFile *pial2 = memNew<CInstallActionStoreLogFile>();
  pial2->SetFile("$C:/Dest/Installation.log");
  sysSetFaultRules("write:1:diskfull:*/Dest/Installation.log");
  EXPECT_EQ(RunAlone(pial2), IRR_ROLLEDBACK);
  sysSetFaultRules(nullptr);
  conCloseChannelFile(INS_LOG_CHANNEL);
  EXPECT_EQ(ak_host.trh_astrErrors.size(), 1u);
  ASSERT_TRUE(std::filesystem::exists(Host("Dest/Installation.log")));
  EXPECT_EQ(it_fs.Folder().Read("Dest/Installation.log").substr(0, 12), "earlier log\n");
}

// When the string is gone again but the key or the registry file that the write made cannot be removed, the
// message names the key or the file, not the string that was dealt with.
TEST_F(ActionKindsTest, AFailedRegistryUndoNamesTheKeyOrTheFileLeftOver) {
  struct Case {
    const char *strWhat;
    const char *strRule;
    const char *strMessage;
  };
  const Case cases[] = {
      // The value's delete is the first rewrite of the file, the key's the second.
      {"the key", "rename:2:io:*/HKEY_LOCAL_MACHINE.reg",
       "Cannot delete the registry key \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\": Input/output error."},
      {"the file", "delete:1:io:*/HKEY_LOCAL_MACHINE.reg",
       "Cannot delete the registry file of \"HKEY_LOCAL_MACHINE\": Input/output error."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    std::filesystem::remove(Host("HKEY_LOCAL_MACHINE.reg"));
    CInstallActionSetRegKey *piar = memNew<CInstallActionSetRegKey>();
    piar->SetKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Dir", "new");
    ASSERT_EQ(RunAlone(piar), IRR_INSTALLED);
    ASSERT_TRUE(std::filesystem::exists(Host("HKEY_LOCAL_MACHINE.reg")));
    sysSetFaultRules(c.strRule);
    EXPECT_EQ(tstMessageOf([&] { piar->Undo(); }), c.strMessage);
    sysSetFaultRules(nullptr);
    CString str;
    EXPECT_FALSE(regReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Dir", str)) << "the string itself is gone";
  }
}

// The uninstallation takes back the key and the registry file that the installation's write made, as the
// record keeps them, so that the file is byte for byte as it was; what was there before stays. A record
// stored before it kept them still uninstalls: the string goes, the key and the file stay.
TEST_F(ActionKindsTest, UninstallingFromTheRecordPutsTheRegistryFileBackAsItWas) {
  const char *const strPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Dir";
  struct Case {
    const char *strWhat;
    const char *strTheirs; // a string that is there before, none when null
    bool bOldRecord;
    bool bKeyAfter;        // the key of the installation's string is there after the uninstallation
  };
  const Case cases[] = {
      {"no registry file before", nullptr, false, false},
      {"a key of theirs in the file", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Value", false, false},
      {"a string of theirs in the key", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Other", false, true},
      {"a record stored without the flags", nullptr, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    std::filesystem::remove(Host("HKEY_LOCAL_MACHINE.reg"));
    if (c.strTheirs != nullptr) {
      ASSERT_TRUE(regWriteString(c.strTheirs, "theirs"));
    }
    const bool bFileBefore = std::filesystem::exists(Host("HKEY_LOCAL_MACHINE.reg"));
    const std::string strBefore = bFileBefore ? Read("HKEY_LOCAL_MACHINE.reg") : std::string();

    it_inst.SetInstallationData(nullptr);
    CInstallActionSetRegKey *piar = memNew<CInstallActionSetRegKey>();
    piar->SetKey(strPath, "C:\\Game\\");
    CInstallActionStoreDatFile *piad = memNew<CInstallActionStoreDatFile>();
    piad->SetFile("$C:/Dest/Installation.dat");
    Record().AddPendingAction(piar);
    Record().AddPendingAction(piad);
    std::function<void(std::string &)> pfEdit;
    if (c.bOldRecord) pfEdit = iatAsStoredWithoutTheRegistryFlags;
    EXPECT_EQ(UninstallFromTheStoredRecord(pfEdit), IRR_UNINSTALLED);

    CString str;
    EXPECT_FALSE(regReadString(strPath, str));
    EXPECT_EQ(regHasKey(strPath), c.bKeyAfter);
    if (c.bOldRecord) {
      // The file that the installation made, with the key that held its string.
      EXPECT_TRUE(std::filesystem::exists(Host("HKEY_LOCAL_MACHINE.reg")));
      continue;
    }
    const bool bFileAfter = std::filesystem::exists(Host("HKEY_LOCAL_MACHINE.reg"));
    EXPECT_EQ(bFileAfter, bFileBefore);
    if (bFileBefore && bFileAfter) {
      EXPECT_EQ(Read("HKEY_LOCAL_MACHINE.reg"), strBefore);
    }
  }
}

// A second installation into a folder that holds an earlier log appends its own to it. With a keep folder it
// keeps a copy for a rollback, and its uninstallation deletes the log as every file it wrote; without one it
// has no copy, and neither a rollback nor its uninstallation may delete the earlier installation's text.
TEST_F(ActionKindsTest, AnUninstallationDeletesAnEarlierLogOnlyWhenItKeptACopy) {
  struct Case {
    const char *strDestination; // "DestinationFolder": empty, no keep folder
    bool bLogAfter;
  };
  const Case cases[] = {{"$C:/Dest/", false}, {"", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strDestination);
    std::filesystem::remove_all(Host("Dest"));
    it_inst.SetVariable("DestinationFolder", c.strDestination);
    WritePrefix("Dest/Installation.log", "earlier log\n");
    it_inst.SetInstallationData(nullptr);
    CInstallActionStoreLogFile *pial = memNew<CInstallActionStoreLogFile>();
    pial->SetFile("$C:/Dest/Installation.log");
    CInstallActionStoreDatFile *piad = memNew<CInstallActionStoreDatFile>();
    piad->SetFile("$C:/Dest/Installation.dat");
    Record().AddPendingAction(pial);
    Record().AddPendingAction(piad);
    EXPECT_EQ(UninstallFromTheStoredRecord(), IRR_UNINSTALLED);

    EXPECT_FALSE(std::filesystem::exists(Host("Dest/Installation.dat")));
    ASSERT_EQ(std::filesystem::exists(Host("Dest/Installation.log")), c.bLogAfter);
    if (c.bLogAfter) {
      EXPECT_EQ(Read("Dest/Installation.log").substr(0, 12), "earlier log\n");
    }
  }
}

// A failed action is one error line, whether its message ends in a line break (the registry's) or not: no
// empty error line follows it.
TEST_F(ActionKindsTest, AFailureIsLoggedAsOneLine) {
  CInstallActionSetRegKey *piar = memNew<CInstallActionSetRegKey>();
  piar->SetKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Dir", "C:\\Game\\");
  sysSetFaultRules("rename:1:denied:*HKEY_LOCAL_MACHINE.reg");
  const CLogWatch lw;
  EXPECT_EQ(RunAlone(piar), IRR_ROLLEDBACK);
  sysSetFaultRules(nullptr);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Cannot set the registry string"), 1);
  for (const auto &line : lw.Find("")) {
    if (line.first == CMT_ERROR) {
      EXPECT_NE(line.second, "\n") << "an empty error line";
    }
  }
}

// A journal that cannot be read is named as the user knows the path, never by the engine's spelling of it.
TEST_F(ActionKindsTest, AJournalThatCannotBeReadIsNamedAsTheUserKnowsIt) {
  struct Case {
    const char *strBytes;
    const char *strExpected;
  };
  const Case aCases[] = {
      {"not a journal\n", "C:\\Dest\\Installation.journal is no installation journal."},
      {"Telmora installation journal 1\n\x01\n",
       "The journal C:\\Dest\\Installation.journal is damaged: its header cannot be read."},
  };
  for (const Case &c : aCases) {
    WritePrefix("Dest/Installation.journal", c.strBytes);
    EXPECT_EQ(tstMessageOf([] { insResumeJournal("$C:/Dest/Installation.journal"); }), c.strExpected) << c.strBytes;
  }
}
