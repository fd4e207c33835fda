// Source control: the statuses read from the client's "fstat" output (also from damaged output), the
// predicates, the argument vector that reaches the client, the shown result, the sub-menu's items per status
// and the actions on directories.

#include "editor/SourceControl.h"

#include "core/testing/LogWatch.h"
#include "editor/tests/SourceControlFake.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the source-control code from the parsing of the client's output up to the menu and the
// actions built on it. The parser tests hand bytes straight to the parser through this helper.
// Tests that run a command mostly put a CSourceControlFake in front of the search path, set what
// it prints and read back the arguments it recorded. Questions go to AnswerSourceBox, which takes
// its answers from a global list that the test fills. The statuses are 1 for not in the depot, 2
// in the depot, 3 opened, 4 locked elsewhere, and 0 when the answer did not fit the files.
std::vector<INDEX> Statuses(const std::string &strOutput, INDEX ctFiles, BOOL *pbMatched = nullptr) {
  CStaticStackArray<INDEX> ai;
  const BOOL bMatched = guiParsePerforceFileStatus(reinterpret_cast<const UBYTE *>(strOutput.data()),
                                                   SLONG(strOutput.size()), ctFiles, ai);
  if (pbMatched != nullptr) *pbMatched = bMatched;
  return std::vector<INDEX>(ai.begin(), ai.end());
}

CStaticStackArray<INDEX> Array(std::initializer_list<INDEX> ai) {
  CStaticStackArray<INDEX> a;
  for (INDEX i : ai) a.Push(i);
  return a;
}

CStaticStackArray<CString> SourcePaths(std::initializer_list<const char *> astr) {
  CStaticStackArray<CString> a;
  for (const char *str : astr) a.Push(str);
  return a;
}

// Writes a menu as "caption=command" pairs joined by "|", so one comparison covers captions,
// commands and their order. A menu without items gives an empty string.
std::string Items(const CStaticStackArray<CSourceControlMenuItem> &aItems) {
  std::string str;
  for (INDEX i = 0; i < aItems.Count(); i++) {
    if (i > 0) str += "|";
    str += std::string(aItems[i].scmi_strCaption.ConstData()) + "=" + aItems[i].scmi_idCommand.ConstData();
  }
  return str;
}

// The box's answers, in order, and what it was asked.
std::vector<ULONG> g_aulAnswers;
std::vector<std::string> g_astrAsked;
// Notes the question as "caption:text:flags" before it answers. With no answers left it cancels,
// so a question that the test did not foresee is refused and still shows up in g_astrAsked.
ULONG AnswerSourceBox(const char *strCaption, const CString &strText, ULONG ulFlags, ULONG) {
  g_astrAsked.push_back(std::string(strCaption) + ":" + strText.ConstData() + ":" + std::to_string(ulFlags));
  if (g_aulAnswers.empty()) return MBF_CANCEL;
  const ULONG ul = g_aulAnswers.front();
  g_aulAnswers.erase(g_aulAnswers.begin());
  return ul;
}

class SourceControlTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // The commands run under the GUI, which shows the wait cursor meanwhile.
    WriteBlankCursorSheet();
    StartEngineGui(64, 64);
    // Both lists are globals and would otherwise carry answers and questions over from the test
    // before.
    g_aulAnswers.clear();
    g_astrAsked.clear();
    sct_pfOldBox = guiSetMessageBoxRunner(&AnswerSourceBox);
  }
  void TearDown() override {
    guiSetMessageBoxRunner(sct_pfOldBox);
    CGuiTestFixture::TearDown();
  }
  FMessageBoxRunner sct_pfOldBox = nullptr;
};

} // namespace

TEST_F(SourceControlTest, FstatWordsGiveOneStatusPerFile) {
  struct Case {
    const char *strWhat;
    std::string strOutput;
    INDEX ctFiles;
    std::vector<INDEX> aiExpected;
  };
  // A "depotFile" word opens a record with status 2, an "error:" word one with status 1. Inside a
  // depot record "action" makes it 3, and "otherOpen0" makes it 4 if the record also has
  // "binary+l". Three files in order: "error:" gives 1, the next record starts at 2 and its action
  // makes it 3, the last one stays 2, so {1, 3, 2}.
  const Case cases[] = {
      {"not in the depot", "error: //a.txt - no such file(s).\nexit: 0\n", 1, {1}},
      {"in the depot", "info1: depotFile //depot/a.txt\ninfo1: headRev 3\nexit: 0\n", 1, {2}},
      {"opened", "info1: depotFile //depot/a.txt\ninfo1: action edit\n", 1, {3}},
      {"locked elsewhere", "info1: depotFile //d/a\ninfo1: headType binary+l\ninfo1: otherOpen0 bob@ws\n", 1, {4}},
      {"other open without the lock type", "info1: depotFile //d/a\ninfo1: otherOpen0 bob@ws\n", 1, {2}},
      {"the lock type ends with its record",
       "info1: depotFile //d/a\ninfo1: headType binary+l\ninfo1: depotFile //d/b\ninfo1: otherOpen0 x\n", 2, {2, 2}},
      {"words in any case", "INFO1: DEPOTFILE //d/a\nInfo1: Action add\n", 1, {3}},
      {"three files in order",
       "error: a - no such file\ninfo1: depotFile //d/b\ninfo1: action edit\ninfo1: depotFile //d/c\n", 3, {1, 3, 2}},
      {"words before the first record change nothing", "action binary+l otherOpen0\ninfo1: depotFile //d/a\n", 1, {2}},
      {"an error's own words change nothing",
       "info1: depotFile //d/a\nerror: unknown action binary+l otherOpen0\n", 2, {2, 1}},
      {"words are matched whole", "info1: depotFiles x depotFile2 y actions\ninfo1: depotFile //d/a\n", 1, {2}},
      {"tabs and carriage returns separate words", "info1:\tdepotFile\t//d/a\r\ninfo1:\taction\tedit\r\n", 1, {3}},
      {"no files, no output", "", 0, {}},
  };
  for (const Case &c : cases) {
    // Starts as the opposite of what is expected, so the check fails if the parser leaves it
    // unset.
    BOOL bMatched = FALSE;
    EXPECT_EQ(Statuses(c.strOutput, c.ctFiles, &bMatched), c.aiExpected) << c.strWhat;
    EXPECT_TRUE(bMatched) << c.strWhat;
  }
}

// Records are matched to files by position alone. With too few or too many, no record can be
// assigned with certainty, so even the files that had one get 0.
TEST_F(SourceControlTest, AWrongCountGivesEveryFileZeroAndAnError) {
  struct Case {
    std::string strOutput;
    INDEX ctFiles;
  };
  // The last case needs its explicit length because its first byte is a NUL. Its 20 bytes end
  // right after "action", which makes one record for two files.
  const Case cases[] = {
      {"info1: depotFile //d/a\n", 2},
      {"error: a\nerror: b\nerror: c\n", 2},
      {"", 3},
      {std::string("\0\xff\x01 depotFile\0action\0\0", 20), 2},
  };
  for (const Case &c : cases) {
    CLogWatch lw;
    BOOL bMatched = TRUE;
    EXPECT_EQ(Statuses(c.strOutput, c.ctFiles, &bMatched), std::vector<INDEX>(size_t(c.ctFiles), 0)) << c.ctFiles;
    EXPECT_FALSE(bMatched);
    EXPECT_TRUE(lw.Has(CMT_ERROR, "Error while parsing perforce results.\n"));
  }
}

TEST_F(SourceControlTest, BinaryOutputIsReadWithoutOverrun) {
  // A NUL or control byte ends a word as a blank does; a word running up to the last byte is still read.
  const std::string strOutput("depotFile\x01" "action\0error:", 23);
  // The 23 bytes are "depotFile", 0x01, "action", a NUL and "error:", so 9 + 1 + 6 + 1 + 6. The
  // first record is opened by its action, and the last word counts although nothing follows it.
  // The literal is split after \x01 because the "ac" of "action" would otherwise be read as
  // further hex digits.
  EXPECT_EQ(Statuses(strOutput, 2), (std::vector<INDEX>{3, 1}));
  // One word of a mebibyte, longer than any fixed word buffer of modest size, must not hide the
  // action after it. The output also ends without a line end.
  const std::string strHuge = "info1: depotFile " + std::string(1 << 20, 'x') + "\ninfo1: action edit";
  EXPECT_EQ(Statuses(strHuge, 1), std::vector<INDEX>{3});
}

TEST_F(SourceControlTest, PredicatesHoldForEveryStatusAndForNone) {
  struct Case {
    CStaticStackArray<INDEX> aiStatus;
    BOOL bControlled, bNotInDepot, bInDepot, bOpened;
  };
  // All four predicates hold for an empty list, so a caller must handle "no files" itself. Status
  // 4 counts as controlled but neither as in the depot nor as opened, and 0 satisfies none of
  // them. One file that does not fit is enough to make a predicate false, as in {2, 1}.
  const Case cases[] = {
      {Array({}), TRUE, TRUE, TRUE, TRUE},
      {Array({1, 1}), FALSE, TRUE, FALSE, FALSE},
      {Array({2, 2}), TRUE, FALSE, TRUE, FALSE},
      {Array({3, 3}), TRUE, FALSE, FALSE, TRUE},
      {Array({2, 3, 4}), TRUE, FALSE, FALSE, FALSE},
      {Array({4}), TRUE, FALSE, FALSE, FALSE},
      {Array({2, 1}), FALSE, FALSE, FALSE, FALSE},
      {Array({0, 0}), FALSE, FALSE, FALSE, FALSE},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case &c = cases[i];
    EXPECT_EQ(guiPerforceAllControlled(c.aiStatus), c.bControlled) << i;
    EXPECT_EQ(guiPerforceAllNotInDepot(c.aiStatus), c.bNotInDepot) << i;
    EXPECT_EQ(guiPerforceAllInDepot(c.aiStatus), c.bInDepot) << i;
    EXPECT_EQ(guiPerforceAllOpened(c.aiStatus), c.bOpened) << i;
  }
}

// The paths hold blanks, quotes, a line break and shell commands. If a shell read them, one of the
// "touch" commands could create the marker file, so the marker must be absent at the end. The fake
// ends each recorded argument with a NUL, which lets the path with the line break come back whole.
TEST_F(SourceControlTest, EveryPathReachesTheClientAsOneArgument) {
  CSourceControlFake scf;
  const std::string strMarker = scf.Folder() + "/injected";
  const std::vector<std::string> astrPaths = {
      "C:/Game Data/a b.txt",     "say \"hi\" 'there'.txt",      "a.txt; touch " + strMarker,
      "$HOME/$(touch " + strMarker + ")", "`touch " + strMarker + "`", "first\nsecond.txt",
  };
  CStaticStackArray<CString> astrFiles;
  for (const std::string &str : astrPaths) astrFiles.Push(str.c_str());

  guiRunPerforceCommand("edit", astrFiles, FALSE);

  // The "-s" ahead of the command makes the client put a tag such as "info:", "error:" or "exit:"
  // before its lines, and the parser relies on those words.
  std::vector<std::string> astrExpected = {"-s", "edit"};
  astrExpected.insert(astrExpected.end(), astrPaths.begin(), astrPaths.end());
  EXPECT_EQ(scf.Arguments(), astrExpected);
  EXPECT_FALSE(std::filesystem::exists(strMarker));
}

TEST_F(SourceControlTest, TheResultFileHoldsWhatTheClientPrinted) {
  CSourceControlFake scf;
  std::filesystem::remove_all(gtf_tdPrefix.File("Temp"));
  scf.SetOutput("info: done\n");
  guiRunPerforceCommand("sync", SourcePaths({"/x/a.txt"}), FALSE);
  // The missing folder was made for it.
  EXPECT_EQ(gtf_tdPrefix.Read("Temp/PerforceLastInfo.txt"), "info: done\n");
}

TEST_F(SourceControlTest, TheResultIsShownWithoutTheClosingStatus) {
  struct Case {
    const char *strWhat;
    std::string strOutput;
    std::vector<std::string> astrShown; // the lines after "Results of perforce command:"
    bool bFailure;
  };
  // Failure here means that nothing is left to show, not that the client reported an error: "exit:
  // 1" after an error line adds no failure line. The closing status is cut out where it stands, so
  // "exit: 0 info: b" leaves " info: b" with its leading blank.
  const Case cases[] = {
      {"a result", "info: //d/a.txt - opened for edit\nexit: 0\n", {"info: //d/a.txt - opened for edit"}, false},
      {"an error", "error: a.txt - file(s) not on client.\nexit: 1\n", {"error: a.txt - file(s) not on client."}, false},
      {"only the closing line", "exit: 0\n", {}, true},
      {"blank lines are dropped", "\n\ninfo: a\r\n\nexit: 0 info: b\n", {"info: a", " info: b"}, false},
      {"nothing at all", "", {}, true},
      {"no line end at the end", "info: last", {"info: last"}, false},
  };
  for (const Case &c : cases) {
    CSourceControlFake scf;
    scf.SetOutput(c.strOutput);
    CLogWatch lw;
    guiRunPerforceCommand("edit", SourcePaths({"/x/a.txt"}), TRUE);
    // The heading is preceded by an empty line, which the watch reports as a text of its own.
    std::vector<std::string> astrExpected = {"", "Results of perforce command:"};
    astrExpected.insert(astrExpected.end(), c.astrShown.begin(), c.astrShown.end());
    if (c.bFailure) astrExpected.push_back("Operation is not successfull!");
    EXPECT_EQ(lw.TextsWithoutLineEnds(), astrExpected) << c.strWhat;
    EXPECT_EQ(lw.Has(CMT_ERROR, "Operation is not successfull!\n"), c.bFailure) << c.strWhat;
  }
}

TEST_F(SourceControlTest, AMissingClientIsAnErrorWithAnEmptyResult) {
  // A leftover that would parse well: one depotFile record for one file would give status 2 if it
  // were taken for this run's answer.
  gtf_tdPrefix.Write("Temp/PerforceLastInfo.txt", "info1: depotFile //d/old\nexit: 0\n");
  // The search path is replaced as a whole, so that a client installed on the machine is not found
  // either.
  const CScopedVariable svPath("PATH", gtf_tdPrefix.File("no-programs-here").c_str());
  CLogWatch lw;
  CStaticStackArray<INDEX> aiStatus;
  guiGetPerforceFileStatus(SourcePaths({"/x/a.txt"}), aiStatus);
  // The previous run's answer is gone: the file is not read as this run's.
  EXPECT_EQ(gtf_tdPrefix.Read("Temp/PerforceLastInfo.txt"), "");
  // One status per file is given even when the client could not be started. The count is asserted
  // first because the next line reads element 0.
  ASSERT_EQ(aiStatus.Count(), 1);
  EXPECT_EQ(aiStatus[0], PFS_UNMATCHED);
  EXPECT_EQ(lw.Count(CMT_ERROR, "sysRunProgram(\"p4\")"), 1);

  // The client is still missing, so the result is empty and showing it reports the failure.
  guiRunPerforceCommand("sync", SourcePaths({"/x/a.txt"}), TRUE);
  EXPECT_TRUE(lw.Has(CMT_ERROR, "Operation is not successfull!\n"));
}

TEST_F(SourceControlTest, ANonZeroExitStatusIsLogged) {
  CSourceControlFake scf;
  scf.SetExitCode(1);
  scf.SetOutput("error: no connection\n");
  CLogWatch lw;
  guiRunPerforceCommand("sync", SourcePaths({"/x/a.txt"}), FALSE);
  EXPECT_TRUE(lw.Has(CMT_WARNING, "Perforce command 'sync' ended with exit status 1.\n"));
  scf.SetExitCode(0);
  // A watch of its own for the second run, so that the warning of the first run is not counted.
  CLogWatch lwAfter;
  guiRunPerforceCommand("sync", SourcePaths({"/x/a.txt"}), FALSE);
  EXPECT_EQ(lwAfter.CountContaining("exit status"), 0);
}

TEST_F(SourceControlTest, FileStatusAsksFstatForTheFiles) {
  CSourceControlFake scf;
  // The "clientFile" and "exit:" lines open no record: the error gives 1 for the new file, and the
  // depot record with its action gives 3 for the old one.
  scf.SetOutput("error: /x/new.txt - no such file(s).\n"
                "info1: depotFile //depot/old.txt\ninfo1: clientFile /x/old.txt\ninfo1: action edit\nexit: 0\n");
  CStaticStackArray<INDEX> aiStatus;
  guiGetPerforceFileStatus(SourcePaths({"/x/new.txt", "/x/old.txt"}), aiStatus);
  EXPECT_EQ(scf.Arguments(), (std::vector<std::string>{"-s", "fstat", "/x/new.txt", "/x/old.txt"}));
  EXPECT_EQ(std::vector<INDEX>(aiStatus.begin(), aiStatus.end()), (std::vector<INDEX>{1, 3}));
}

TEST_F(SourceControlTest, TheSubMenuFollowsTheStatuses) {
  const std::string strInDepot = "info1: depotFile //d/x\n";
  const std::string strOpened = "info1: depotFile //d/x\ninfo1: action edit\n";
  struct Case {
    const char *strWhat;
    CStaticStackArray<CString> astrPaths;
    BOOL bHasDirectory;
    std::string strOutput;
    std::string strItems;
  };
  // Properties appears only for a single file, and Diff only for a single opened one. Sync needs
  // every file to be controlled, which is why a locked file has it but neither edit nor revert.
  // Files of mixed status, one in the depot and one not, get no items. A single directory gets
  // sync and edit without any status, and two directories get nothing.
  const Case cases[] = {
      {"a file not in the depot", SourcePaths({"/x/a"}), FALSE, "error: /x/a - no such file(s).\n",
       "Properties...=ResourceBrowser.FileInfo|Open for add=ResourceBrowser.OpenForAdd"},
      {"a file in the depot", SourcePaths({"/x/a"}), FALSE, strInDepot,
       "Properties...=ResourceBrowser.FileInfo|Sync to head revision=ResourceBrowser.SyncToHeadRevision|"
       "Open for edit=ResourceBrowser.OpenForEdit|Open for delete=ResourceBrowser.OpenForDelete"},
      {"an opened file", SourcePaths({"/x/a"}), FALSE, strOpened,
       "Properties...=ResourceBrowser.FileInfo|Sync to head revision=ResourceBrowser.SyncToHeadRevision|"
       "Revert=ResourceBrowser.Revert|Submit=ResourceBrowser.Submit|Diff file against "
       "depot=ResourceBrowser.Diff"},
      {"two opened files", SourcePaths({"/x/a", "/x/b"}), FALSE, strOpened + strOpened,
       "Sync to head revision=ResourceBrowser.SyncToHeadRevision|Revert=ResourceBrowser.Revert|"
       "Submit=ResourceBrowser.Submit"},
      {"one in the depot, one not", SourcePaths({"/x/a", "/x/b"}), FALSE, strInDepot + "error: b\n", ""},
      {"a locked file", SourcePaths({"/x/a"}), FALSE, "info1: depotFile //d/a binary+l otherOpen0 bob\n",
       "Properties...=ResourceBrowser.FileInfo|Sync to head revision=ResourceBrowser.SyncToHeadRevision"},
      {"an unreadable answer", SourcePaths({"/x/a"}), FALSE, "garbage",
       "Properties...=ResourceBrowser.FileInfo"},
      {"one directory", SourcePaths({"/x/d/"}), TRUE, "",
       "Sync to head revision=ResourceBrowser.SyncToHeadRevision|Open for edit=ResourceBrowser.OpenForEdit"},
      {"two directories", SourcePaths({"/x/d/", "/x/e/"}), TRUE, "", ""},
      {"a resource inside a file", SourcePaths({"/x/a.mdl|Bark"}), FALSE, strInDepot, ""},
      {"no rows", SourcePaths({}), FALSE, "error: Missing/wrong number of arguments.\n", ""},
  };
  for (const Case &c : cases) {
    // A new fake for each case has a folder of its own, so Ran() cannot see the arguments recorded
    // for the case before.
    CSourceControlFake scf;
    scf.SetOutput(c.strOutput);
    CStaticStackArray<CSourceControlMenuItem> aItems;
    guiListSourceControlItems(c.astrPaths, c.bHasDirectory, aItems);
    EXPECT_EQ(Items(aItems), c.strItems) << c.strWhat;
    // Directories and resources inside files are not asked about.
    const bool bAsks = c.astrPaths.Count() > 0 && std::string(c.astrPaths[0].ConstData()).find('|') == std::string::npos;
    EXPECT_EQ(scf.Ran(), !c.bHasDirectory && bAsks) << c.strWhat;
  }
}

TEST_F(SourceControlTest, EditingADirectoryAsksFirstAndCancelStopsEverything) {
  const CString strQuestion = "You are attempting to open all files in the selected directory!\n\nProceed with edit?";
  CStaticStackArray<CSourceControlPath> ascp;
  CSourceControlPath scp;
  scp.scp_strPath = "/x/a.txt";
  ascp.Push(scp);
  // The same object is changed and pushed again, so the directory flag set here also holds for the
  // third path.
  scp.scp_strPath = "/x/dir one/";
  scp.scp_bDirectory = TRUE;
  ascp.Push(scp);
  scp.scp_strPath = "/x/dir two/";
  ascp.Push(scp);
  CSourceControlFake scf;

  // The plain file asks nothing, so the two answers belong to the two directories. Cancelling the
  // second one stops the whole action: neither the file nor the directory already agreed to
  // reaches the client.
  g_aulAnswers = {MBF_OK, MBF_CANCEL};
  EXPECT_FALSE(guiRunSourceControlAction("edit", ascp));
  EXPECT_FALSE(scf.Ran());
  const std::string strAsked = "Warning:" + std::string(strQuestion.ConstData()) + ":" +
                               std::to_string(MBF_OKCANCEL | MBF_WARNING_IMG);
  EXPECT_EQ(g_astrAsked, (std::vector<std::string>{strAsked, strAsked}));

  g_astrAsked.clear();
  g_aulAnswers = {MBF_OK, MBF_OK};
  EXPECT_TRUE(guiRunSourceControlAction("edit", ascp));
  EXPECT_EQ(g_astrAsked.size(), 2u);
  // All three paths go out in one run, since the fake keeps only the arguments of its last one. A
  // directory gets "..." appended, Perforce's wildcard for everything below it, so "/x/dir one/"
  // becomes "/x/dir one/...".
  EXPECT_EQ(scf.Arguments(),
            (std::vector<std::string>{"-s", "edit", "/x/a.txt", "/x/dir one/...", "/x/dir two/..."}));

  // Only editing asks.
  g_astrAsked.clear();
  EXPECT_TRUE(guiRunSourceControlAction("sync", ascp));
  EXPECT_TRUE(g_astrAsked.empty());
  EXPECT_EQ(scf.Arguments()[1], "sync");

  // The sync above left its arguments behind, and without this Ran() would be true whatever the
  // next call does. An empty list of paths answers FALSE and starts no client.
  scf.ForgetRun();
  EXPECT_FALSE(guiRunSourceControlAction("sync", CStaticStackArray<CSourceControlPath>()));
  EXPECT_FALSE(scf.Ran());
}
