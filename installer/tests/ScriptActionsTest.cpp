// Script actions: the condition of an action section, its keys in their fixed order, the locale keys, and
// the pre-action and exit-action lists.

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/io/LocaleTables.h"
#include "core/platform/Process.h"
#include "core/testing/LogWatch.h"
#include "core/testing/ThrownMessage.h"
#include "installer/InstallActions.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drives script actions through an installer instance: the tests write an action's keys as
// "Section.Key" variables or into ini files, run the action alone or through the pre-action or
// exit-action list, and read the outcome from variables, the log, a file left by a shell script,
// or the targets recorded here. The fixture swaps the shell-open hook for a recorder, so an opened
// item lands in this static list and not on the desktop. The list, the hook and the current locale
// are shared by the whole process: the fixture saves and restores the last two, and a table test
// clears the list before each row.
std::vector<std::string> &OpenedTargets() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

// Copies the text, so the list stays valid after the caller's pointer is gone. The flag is
// ignored, so no expectation here depends on it.
void RecordShellOpen(const char *strTarget, bool) { OpenedTargets().push_back(strTarget); }

class ScriptActionsTest : public CInstallerTest {
protected:
  void SetUp() override {
    // Setting a hook hands back the one it replaces, which TearDown needs to put things back for
    // the tests that follow.
    sat_pfOldOpen = sysSetShellOpenHook(&RecordShellOpen);
    OpenedTargets().clear();
    // Kept before a test body runs, since several of them assign the current locale directly and
    // one moves the locale folder.
    sat_strOldLocaleDir = str_strLocaleDir;
    sat_strOldLocale = str_strCurrentLocale;
  }
  void TearDown() override {
    sysSetShellOpenHook(sat_pfOldOpen);
    // The folder goes back first, so that the reload for the old locale runs with the old folder
    // in place.
    str_strLocaleDir = sat_strOldLocaleDir;
    strReloadTransTables(sat_strOldLocale);
  }
  void Set(const char *strName, const char *strValue) { it_inst.SetVariable(strName, strValue); }
  // A condition that always holds: "Never" is never set to "x".
  void Always(const char *strSection) {
    // An unset variable reads as the empty text, so the comparison is "" against "x" and != holds.
    // Tests that pass TRUE to ExecuteAction need such a condition, because that mode refuses an
    // action without a ConditionVar.
    Set((std::string(strSection) + ".ConditionVar").c_str(), "Never");
    Set((std::string(strSection) + ".ConditionTerm").c_str(), "!=");
    Set((std::string(strSection) + ".ConditionValue").c_str(), "x");
  }
  // An executable shell script in the prefix; its engine path.
  std::string Script(const std::string &strName, const std::string &strBody) const {
    WritePrefix(strName, "#!/bin/sh\n" + strBody + "\n");
    // Adds the owner's execute bit and leaves the other permissions alone; the action starts the
    // script directly, which needs that bit.
    std::filesystem::permissions(it_fs.Folder().File(strName), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    // The prefix folder is drive C to the engine: "Tools/mark.sh" was written below that folder
    // and is returned as "$C:/Tools/mark.sh".
    return "$C:/" + strName;
  }

  FShellOpenHook sat_pfOldOpen = nullptr;
  CString sat_strOldLocaleDir;
  CString sat_strOldLocale;
  // Watches for the whole test, so counts add up over the rows of a table; a test that needs the
  // count of one row takes the difference before and after it.
  CLogWatch sat_log;
};

} // namespace

// The flag given to ExecuteAction decides how an incomplete condition is treated: with TRUE a
// missing ConditionVar or an unknown term is logged as an error and stops the action, with FALSE
// the action runs all the same.
TEST_F(ScriptActionsTest, TheConditionDecidesAndReportsMissingActions) {
  struct Case {
    const char *strWhat;
    const char *strConditionVar; // null: none
    const char *strTerm;
    BOOL bReport;
    bool bRuns;
    // The first four characters name the log level and the rest is the exact text, line break
    // included.
    const char *strLine;
  };
  const Case cases[] = {
      // The section is there: what it lacks is said.
      {"no condition, reported", nullptr, "", TRUE, false,
       "ERR:Action Act is not run: it has no ConditionVar, which every action of this list needs (a condition that "
       "always holds will do).\n"},
      {"no condition, unreported", nullptr, "", FALSE, true, "LOG:Executing action Act.\n"},
      {"an unknown term, reported", "Flag", "=<", TRUE, false,
       "ERR:Action Act is not run: its ConditionTerm \"=<\" is none of ==, !=, <, <=, > and >=.\n"},
      {"an unknown term, unreported", "Flag", "=<", FALSE, true, "LOG:Executing action Act.\n"},
      {"a condition that fails", "Flag", "!=", TRUE, false, "LOG:Skipping action Act, condition not satisfied.\n"},
      {"a condition that holds", "Flag", "==", TRUE, true, "LOG:Executing action Act.\n"},
  };
  for (const Case &c : cases) {
    CInstallerInstance inst;
    // Each row has its own watch: three rows expect the same "Executing action Act." line, and
    // with a shared watch an earlier row could satisfy a later one.
    CLogWatch log;
    inst.SetVariable("Flag", "on");
    // The row without a variable leaves all three condition keys unset, not empty.
    if (c.strConditionVar != nullptr) {
      inst.SetVariable("Act.ConditionVar", c.strConditionVar);
      inst.SetVariable("Act.ConditionValue", "on");
      inst.SetVariable("Act.ConditionTerm", c.strTerm);
    }
    // These keys do two jobs: they make the section exist even when it has no condition, and
    // "Done" shows afterwards whether the action ran.
    inst.SetVariable("Act.SetVar", "Done");
    inst.SetVariable("Act.SetValue", "yes");
    inst.ExecuteAction("Act", c.bReport);
    EXPECT_EQ(inst.GetVariable("Done") == "yes", c.bRuns) << c.strWhat;
    const std::string strLine = c.strLine;
    // "ERR:Action Act is not run..." is looked for as an error with the text from "Action" on; a
    // "LOG:" line is looked for at the log level.
    const ULONG ulLevel = strLine.compare(0, 4, "ERR:") == 0 ? CMT_ERROR : CMT_LOG;
    EXPECT_TRUE(log.Has(ulLevel, strLine.substr(4))) << c.strWhat;
  }
}

TEST_F(ScriptActionsTest, SetVarExpandsNameAndValue) {
  Always("Act");
  Set("Target", "Out");
  Set("Product", "Kel");
  // Placeholders are replaced on both sides before the assignment: "<Target>Dir" becomes OutDir
  // and the value becomes "$C:/Games/Kel/". The log line shows the expanded forms too.
  Set("Act.SetVar", "<Target>Dir");
  Set("Act.SetValue", "$C:/Games/<Product>/");
  it_inst.ExecuteAction("Act", TRUE);
  EXPECT_EQ(Get("OutDir"), "$C:/Games/Kel/");
  EXPECT_TRUE(sat_log.Has(CMT_LOG, "setting OutDir = $C:/Games/Kel/\n"));

  // An empty value is stored as the empty text.
  Set("Act.SetValue", "");
  it_inst.ExecuteAction("Act", TRUE);
  // An unset variable also reads as "", so only the presence check tells a stored empty text from
  // no assignment at all.
  EXPECT_TRUE(it_inst.IsVariablePresent("OutDir"));
  EXPECT_EQ(Get("OutDir"), "");
}

// A tag file keeps "SetValue" as written; it becomes a text (backslash-n a line break) unless the variable
// it sets holds a path, which keeps its backslashes ("C:\Games\New\").
TEST_F(ScriptActionsTest, SetValueBreaksTheLineOfATextButNotOfAPath) {
  // The doubled backslashes are C++ escapes: the file holds a single backslash before "n" and "N".
  // Neither section has a ConditionTerm, and the actions still run because Product equals New.
  WriteRoot("Setup.ini", "[[Custom]]\n"
                         "Product=New\n"
                         "[SetPath]\n"
                         "ConditionVar=Product\n"
                         "ConditionValue=New\n"
                         "SetVar=DestinationFolder\n"
                         "SetValue=C:\\Games\\<Product>\\Nothing\\\n"
                         "[SetText]\n"
                         "ConditionVar=Product\n"
                         "ConditionValue=New\n"
                         "SetVar=Greeting\n"
                         "SetValue=Hello\\n<Product>\\Nworld\n");
  it_inst.LoadIniFiles(FALSE);
  it_inst.ExecuteAction("SetPath", TRUE);
  it_inst.ExecuteAction("SetText", TRUE);
  // The path holds "\N" right after the expanded product, at the start of "\Nothing", and it must
  // survive. In the greeting both "\n" and "\N" turn into line breaks.
  EXPECT_EQ(Get("DestinationFolder"), "C:\\Games\\New\\Nothing\\");
  EXPECT_EQ(Get("Greeting"), "Hello\nNew\nworld");
}

TEST_F(ScriptActionsTest, RunStartsTheProgramBeforeSetVarAndWaitsWhenAsked) {
  Always("Act");
  // The script finds its own folder through $0, so ran.txt lands beside it whatever the working
  // directory is.
  const std::string strScript = Script("Tools/mark.sh", "echo ran > \"$(dirname \"$0\")/ran.txt\"");
  Set("Tools", "$C:/Tools");
  Set("Act.Run", "<Tools>/mark.sh");
  // Without the wait, the file could be read before the script has written it.
  Set("Act.Wait", "1");
  Set("Act.SetVar", "After");
  Set("Act.SetValue", "set");
  it_inst.ExecuteAction("Act", TRUE);
  // Waiting means the program has run to its end.
  EXPECT_EQ(it_fs.Folder().Read("Tools/ran.txt"), "ran\n");

  const std::vector<std::string> astrLines = sat_log.Texts();
  // The size of the list stands for "not found". The two assertions below rule that value out
  // before the positions are compared, so a missing line cannot pass as an order.
  size_t iRun = astrLines.size(), iSet = astrLines.size();
  for (size_t i = 0; i < astrLines.size(); i++) {
    // The log names the program by its expanded engine path, "$C:/Tools/mark.sh", not by the
    // "<Tools>/mark.sh" of the key.
    if (astrLines[i] == "Running program " + strScript + ".\n") iRun = i;
    if (astrLines[i] == "setting After = set\n") iSet = i;
  }
  ASSERT_LT(iRun, astrLines.size());
  ASSERT_LT(iSet, astrLines.size());
  EXPECT_LT(iRun, iSet);
}

// The path is well formed and lies on a known drive, but no file is there. That is a failed start,
// which is logged once and lets SetVar follow, even with Wait set; a path that names no place
// throws instead.
TEST_F(ScriptActionsTest, AProgramThatCannotStartIsLoggedAndTheActionGoesOn) {
  Always("Act");
  Set("Act.Run", "$C:/Tools/missing.exe");
  Set("Act.Wait", "1");
  Set("Act.SetVar", "After");
  Set("Act.SetValue", "set");
  it_inst.ExecuteAction("Act", TRUE);
  EXPECT_EQ(sat_log.CountContaining("sysStartProcess("), 1);
  EXPECT_EQ(Get("After"), "set");
}

TEST_F(ScriptActionsTest, ShellExecOpensOneItemAndRefusesTextsThatWouldSplitIt) {
  // Both variants exist, so the name that reaches the hook shows whether the key looked for a
  // localized one: ShellExec keeps ReadMe.txt, ShellExecLoc picks ReadMe_DEU.txt.
  WritePrefix("Docs/ReadMe.txt", "en");
  WritePrefix("Docs/ReadMe_DEU.txt", "de");
  str_strCurrentLocale = "DEU";
  struct Case {
    const char *strKey;
    const char *strValue;
    // What the hook must have received. An empty list together with an empty error means the item
    // is dropped without a throw, as for the mail address with a line break in it.
    std::vector<std::string> astrOpened;
    const char *strError; // what the action throws, "" when nothing
  };
  // The hook gets real disk paths, so "$C:/Docs/ReadMe.txt" and "C:\Docs\ReadMe.txt" both arrive
  // as the file in the prefix folder.
  const std::string strDocs = it_fs.Folder().File("Docs/");
  const Case cases[] = {
      {"ShellExec", "http://www.example.com/kel?a=1 b", {"http://www.example.com/kel?a=1 b"}, ""},
      // Every scheme is an address, kept as written; a drive's letter is no scheme.
      {"ShellExec", "https://other.example/", {"https://other.example/"}, ""},
      {"ShellExec", "mailto:user@other.example", {"mailto:user@other.example"}, ""},
      {"ShellExecLoc", "https://other.example/ReadMe.txt", {"https://other.example/ReadMe.txt"}, ""},
      {"ShellExec", "$C:/Docs/ReadMe.txt", {strDocs + "ReadMe.txt"}, ""},
      {"ShellExec", "C:\\Docs\\ReadMe.txt", {strDocs + "ReadMe.txt"}, ""},
      {"ShellExecLoc", "$C:/Docs/ReadMe.txt", {strDocs + "ReadMe_DEU.txt"}, ""},
      {"ShellExecLoc", "C:\\Docs\\ReadMe.txt", {strDocs + "ReadMe_DEU.txt"}, ""},
      // A quote would close the item early and open what follows it as a second one.
      {"ShellExec", "a.txt\" \"$C:/Windows/evil.exe", {},
       "Cannot use Act.ShellExec = a.txt\" \"$C:/Windows/evil.exe: a name in it cannot contain the character "
       "\"\"\"."},
      {"ShellExec", "a.txt\nb.txt", {}, "Cannot use Act.ShellExec = a.txt\nb.txt: a name in it cannot contain the "
                                       "character U+000A."},
      {"ShellExec", "mailto:kel@example.com\nb", {}, ""},
      {"ShellExec", "Q:\\Docs\\ReadMe.txt", {},
       "Cannot use Act.ShellExec = Q:\\Docs\\ReadMe.txt: it lies on no drive of this computer."},
      // A variable that nothing set is named as such, not as a character that no name may hold.
      {"ShellExec", "<Docs>\\ReadMe.txt", {}, "Cannot use Act.ShellExec = <Docs>\\ReadMe.txt: it names no variable <Docs>."},
      {"ShellExecLoc", "C:\\< Docs >\\ReadMe.txt", {},
       "Cannot use Act.ShellExecLoc = C:\\< Docs >\\ReadMe.txt: it names no variable <Docs>."},
  };
  for (const Case &c : cases) {
    // A new instance for each row, so that a ShellExec key of one row is not still set when the
    // next row sets ShellExecLoc.
    CInstallerInstance inst;
    OpenedTargets().clear();
    inst.SetVariable("Act.ConditionVar", "Never");
    inst.SetVariable("Act.ConditionTerm", "!=");
    inst.SetVariable("Act.ConditionValue", "x");
    inst.SetVariable(CString("Act.") + c.strKey, c.strValue);
    EXPECT_EQ(tstMessageOf([&] { inst.ExecuteAction("Act", TRUE); }), c.strError) << c.strValue;
    // Checked for the refused rows as well: the refusal has to come before anything is opened.
    EXPECT_EQ(OpenedTargets(), c.astrOpened) << c.strValue;
  }
}

// "Run" takes every spelling of a path; one that names no place is refused with its key before anything
// starts, and the keys after it are not done.
TEST_F(ScriptActionsTest, RunTakesEverySpellingOfAPathAndRefusesOneThatNamesNoPlace) {
  Always("Act");
  // Appends a line for each start, so the file counts the runs. Wait keeps the runs one after
  // another and finished before the file is read.
  Script("Tools/mark.sh", "echo ran >> \"$(dirname \"$0\")/ran.txt\"");
  Set("Tools", "$C:/Tools");
  Set("Act.Wait", "1");
  // A drive path with backslashes, one with slashes, a variable mixed with a backslash, and the
  // plain disk path of the same file.
  const std::string astrSpellings[] = {"C:\\Tools\\mark.sh", "C:/Tools/mark.sh", "<Tools>\\mark.sh",
                                       it_fs.Folder().File("Tools/mark.sh")};
  for (const std::string &strRun : astrSpellings) {
    Set("Act.Run", strRun.c_str());
    it_inst.ExecuteAction("Act", TRUE);
  }
  EXPECT_EQ(it_fs.Folder().Read("Tools/ran.txt"), "ran\nran\nran\nran\n");
  EXPECT_TRUE(sat_log.Has(CMT_LOG, "Running program $C:/Tools/mark.sh.\n"));

  Set("Act.Run", "Q:\\Tools\\mark.sh");
  // Added only now, so that the absence of "After" further down shows that a refused Run ends the
  // action before SetVar.
  Set("Act.SetVar", "After");
  Set("Act.SetValue", "set");
  EXPECT_EQ(tstMessageOf([&] { it_inst.ExecuteAction("Act", TRUE); }),
            "Cannot use Act.Run = Q:\\Tools\\mark.sh: it lies on no drive of this computer.");
  // A program is a file: an address is refused as one.
  Set("Act.Run", "https://www.example.com/setup.exe");
  EXPECT_EQ(tstMessageOf([&] { it_inst.ExecuteAction("Act", TRUE); }),
            "Cannot use Act.Run = https://www.example.com/setup.exe: an address is no file.");
  EXPECT_FALSE(it_inst.IsVariablePresent("After"));
  // The refusals come before a start is attempted; an attempt that failed would have left a
  // sysStartProcess line, as the missing program does in the test above.
  EXPECT_EQ(sat_log.CountContaining("sysStartProcess("), 0);
  EXPECT_EQ(sat_log.CountContaining("<forbidden>"), 0);
}

// The custom ini file that the uninstaller reads was written for the installation: an uninstallation skips
// the actions that it added or changed, and judges a condition by the configuration's own value of what the
// file set (the finish page's read-me choice); the installation runs them all.
TEST_F(ScriptActionsTest, AnUninstallationRunsNoActionThatTheCustomIniAddedOrChanged) {
  const char *const strAlways = "ConditionVar=Never\nConditionTerm=!=\nConditionValue=x\n";
  // The configuration has its own pre-action, an action "Changed" outside both lists, and an exit
  // action that opens the read-me only while DlgFinish.Value0 is 1, which it sets to 0 itself.
  WriteRoot("00_Setup.ini", std::string("[[Setup]]\nPreAction00=Own\n[Own]\n") + strAlways +
                                "SetVar=OwnRan\nSetValue=yes\n[Changed]\n" + strAlways +
                                "SetVar=ChangedRan\nSetValue=configuration\n[DlgFinish]\nValue0=0\n"
                                "[ExitAction00]\nConditionVar=DlgFinish.Value0\nConditionValue=1\n"
                                "ShellExec=$C:/Docs/ReadMe.txt\n");
  // The custom file adds a pre-action and an exit action, replaces one key of "Changed", and turns
  // the read-me choice to 1.
  WritePrefix("Custom.ini", std::string("[[Custom]]\nPreAction01=Added\n[Added]\n") + strAlways +
                                "SetVar=AddedRan\nSetValue=yes\n[Changed]\nSetValue=custom\n[DlgFinish]\nValue0=1\n"
                                "[ExitAction01]\nShellExec=$C:/Docs/Note01.txt\n");
  WritePrefix("Docs/ReadMe.txt", "read me");
  WritePrefix("Docs/Note01.txt", "note");
  const std::string strDocs = it_fs.Folder().File("Docs/");
  struct Case {
    BOOL bUninstall;
    const char *strAddedRan;
    const char *strChangedRan;
    std::vector<std::string> astrOpened;
    // Full log lines that the row must add exactly once each. Added actions name the key of the
    // custom file that caused the skip, while ExitAction00 simply fails its condition, since the
    // value 0 of the configuration counts.
    std::vector<const char *> astrSkipped;
  };
  const Case cases[] = {
      {FALSE, "yes", "custom", {strDocs + "ReadMe.txt", strDocs + "Note01.txt"}, {}},
      {TRUE,
       "",
       "",
       {},
       {"Skipping action Added: the custom ini file sets PreAction01, and an uninstallation runs only its "
        "configuration's own actions.\n",
        "Skipping action Changed: the custom ini file sets Changed.SetValue, and an uninstallation runs only its "
        "configuration's own actions.\n",
        "Skipping action ExitAction00, condition not satisfied.\n",
        "Skipping action ExitAction01: the custom ini file sets ExitAction01.ShellExec, and an uninstallation runs "
        "only its configuration's own actions.\n"}},
  };
  for (const Case &c : cases) {
    CInstallerInstance inst;
    // Has to be set before the load, which is what reads the file it names.
    inst.SetVariable("CustomIniFile", "$C:/Custom.ini");
    inst.LoadIniFiles(FALSE);
    // The mode is set after the load, so both rows read the same files and differ only in how the
    // actions are then judged.
    inst.SetUninstallMode(c.bUninstall);
    OpenedTargets().clear();
    // The fixture's log carries over from the first row to the second, so counts are taken before
    // the run and compared as differences.
    std::vector<int> actBefore;
    for (const char *strLine : c.astrSkipped) actBefore.push_back(sat_log.CountContaining(strLine));
    const int ctSkippedBefore = sat_log.CountContaining("Skipping action");
    inst.RunPreActions();
    // In neither list, so it is run by name between them.
    inst.ExecuteAction("Changed", TRUE);
    inst.RunExitActions();
    EXPECT_EQ(std::string(inst.GetVariable("OwnRan")), "yes") << c.bUninstall;
    EXPECT_EQ(std::string(inst.GetVariable("AddedRan")), c.strAddedRan) << c.bUninstall;
    // An uninstallation skips a changed action as a whole: the result is empty, not the
    // "configuration" value that the custom file replaced.
    EXPECT_EQ(std::string(inst.GetVariable("ChangedRan")), c.strChangedRan) << c.bUninstall;
    EXPECT_EQ(OpenedTargets(), c.astrOpened) << c.bUninstall;
    for (size_t i = 0; i < c.astrSkipped.size(); i++) {
      EXPECT_EQ(sat_log.CountContaining(c.astrSkipped[i]), actBefore[i] + 1) << c.astrSkipped[i];
    }
    // The total rules out skips beyond the listed ones: none for the installation, four for the
    // uninstallation.
    EXPECT_EQ(sat_log.CountContaining("Skipping action") - ctSkippedBefore, int(c.astrSkipped.size())) << c.bUninstall;
  }
}

// An uninstallation has removed the files of the installation: a document that is not on the disk (the
// read-me it removed, or a localized variant that never was) is not handed to the desktop. An installation
// hands it on as it is.
TEST_F(ScriptActionsTest, AnUninstallationOpensNoDocumentThatIsNotOnTheDisk) {
  WritePrefix("Docs/ReadMe.txt", "read me");
  str_strCurrentLocale = "DEU";
  const std::string strDocs = it_fs.Folder().File("Docs/");
  struct Case {
    BOOL bUninstall;
    const char *strKey;
    const char *strValue;
    std::vector<std::string> astrOpened;
  };
  // A folder counts as being on the disk, and an address is opened without such a check. With no
  // DEU variant of Gone_ENU.txt, ShellExecLoc keeps the name as given.
  const Case cases[] = {
      {TRUE, "ShellExec", "C:\\Docs\\Gone.txt", {}},
      {TRUE, "ShellExecLoc", "$C:/Docs/Gone_ENU.txt", {}},
      {TRUE, "ShellExec", "$C:/Docs/ReadMe.txt", {strDocs + "ReadMe.txt"}},
      {TRUE, "ShellExec", "$C:/Docs/", {strDocs}},
      {TRUE, "ShellExec", "https://other.example/", {"https://other.example/"}},
      {FALSE, "ShellExec", "C:\\Docs\\Gone.txt", {strDocs + "Gone.txt"}},
      {FALSE, "ShellExecLoc", "$C:/Docs/Gone_ENU.txt", {strDocs + "Gone_ENU.txt"}},
  };
  for (const Case &c : cases) {
    CInstallerInstance inst;
    inst.SetUninstallMode(c.bUninstall);
    inst.SetVariable(CString("Act.") + c.strKey, c.strValue);
    OpenedTargets().clear();
    const int ctBefore = sat_log.CountContaining("Not opening ");
    // FALSE lets the action run without the condition keys, which are left out here.
    inst.ExecuteAction("Act", FALSE);
    EXPECT_EQ(OpenedTargets(), c.astrOpened) << c.strValue;
    // An item is either opened or reported once as not opened, never both and never neither.
    EXPECT_EQ(sat_log.CountContaining("Not opening ") - ctBefore, c.astrOpened.empty() ? 1 : 0) << c.strValue;
  }
}

TEST_F(ScriptActionsTest, LocaleToVarFindsTheCurrentLocaleInTheList) {
  struct Case {
    const char *strLocale;
    const char *strPosition;
  };
  // Positions count from zero and case does not matter. ITA has no line of its own and takes ITL
  // at 4; a locale that matches nothing, or an empty one, gives 0, the same as the first line.
  const Case cases[] = {
      {"DEU", "2"},
      {"deu", "2"},
      // No exact line: the first with the same two letters.
      {"ENA", "0"},
      {"ITA", "4"},
      {"XXX", "0"},
      {"", "0"},
  };
  Always("Act");
  // One locale a line; the same order is what LocaleFromVar counts in.
  Set("Act.LocalesList", "ENU\nENG\nDEU\nFRA\nITL");
  Set("Act.LocaleToVar", "LocaleIndex");
  for (const Case &c : cases) {
    str_strCurrentLocale = c.strLocale;
    it_inst.ExecuteAction("Act", TRUE);
    EXPECT_EQ(Get("LocaleIndex"), c.strPosition) << c.strLocale;
  }
}

TEST_F(ScriptActionsTest, LocaleFromVarSelectsALocaleWithoutARecord) {
  struct Case {
    const char *strValue;
    const char *strLocale;
  };
  // A number outside the list, 5 or -1, selects the empty locale, while a text that is no number
  // acts as 0 and selects ENU.
  const Case cases[] = {
      {"3", "FRA"}, {"0", "ENU"}, {"4", "ITL"}, {"5", ""}, {"-1", ""}, {"none", "ENU"},
  };
  Always("Act");
  Set("Act.LocalesList", "ENU\nENG\nDEU\nFRA\nITL");
  Set("Act.LocaleFromVar", "Choice");
  // A pre-action runs before the mode is chosen: there is no record to keep the choice in.
  ASSERT_EQ(it_inst.GetInstallationData(), nullptr);
  for (const Case &c : cases) {
    Set("Choice", c.strValue);
    it_inst.ExecuteAction("Act", TRUE);
    EXPECT_STREQ(str_strCurrentLocale, c.strLocale) << c.strValue;
  }

  // Once the mode has made a record, the choice is kept in it for the uninstaller.
  it_inst.SetInstallationData(memNew<CInstallationData>());
  Set("Choice", "2");
  it_inst.ExecuteAction("Act", TRUE);
  // Position 2 is DEU, and it has to arrive both in the record and in the current locale.
  EXPECT_STREQ(it_inst.GetInstallationData()->id_strLocale, "DEU");
  EXPECT_STREQ(str_strCurrentLocale, "DEU");
}

TEST_F(ScriptActionsTest, LocaleFromVarTranslatesTheTagFilesAgain) {
  str_strLocaleDir = "Content/TelmoraKel2/Locales/";
  str_strTransPrefix.Clear();
  // The table names the text as Setup, then section, then key, without the "$" that marks the key
  // as translatable in the ini file.
  WriteRoot("Content/TelmoraKel2/Locales/FRA/Installer.tbl", "1\nSetup.DlgWelcome.Title=Bienvenue\n");
  WriteRoot("Setup.ini", "[[Setup]]\n[DlgWelcome]\nTitle$=Welcome\nPlain=Kept\n");
  it_inst.LoadIniFiles(FALSE);
  // The text has to start out untranslated, or the French title at the end would prove nothing.
  ASSERT_EQ(Get("DlgWelcome.Title"), "Welcome");
  // Differs from the file's "Kept", so a second reading of this key would show.
  Set("DlgWelcome.Plain", "changed");

  Always("Act");
  Set("Act.LocalesList", "ENU\nFRA");
  Set("Act.LocaleFromVar", "Choice");
  Set("Choice", "1");
  it_inst.ExecuteAction("Act", TRUE);
  EXPECT_EQ(Get("DlgWelcome.Title"), "Bienvenue");
  // Only translatable keys are read again.
  EXPECT_EQ(Get("DlgWelcome.Plain"), "changed");
}

TEST_F(ScriptActionsTest, PreActionsStopAtTheFirstEmptyName) {
  // B gets no section on purpose: it is listed below as an action that does not exist.
  for (const char *strSection : {"A", "C"}) Always(strSection);
  Set("A.SetVar", "RanA");
  Set("A.SetValue", "1");
  Set("C.SetVar", "RanC");
  Set("C.SetValue", "1");
  // A runs, B is logged as missing without a throw, and the empty name at 02 ends the list, so C
  // at 03 is not reached.
  Set("PreAction00", "A");
  Set("PreAction01", "B");
  Set("PreAction02", "");
  Set("PreAction03", "C");
  it_inst.RunPreActions();
  EXPECT_EQ(Get("RanA"), "1");
  EXPECT_TRUE(sat_log.Has(CMT_ERROR, "Action B does not exist!\n"));
  EXPECT_EQ(Get("RanC"), "");

  // An empty first name runs nothing, whatever follows.
  Set("PreAction00", "");
  Set("PreAction01", "C");
  // C is a valid action and now stands right after the empty first name, so only the stop at 00
  // keeps RanC empty.
  it_inst.RunPreActions();
  EXPECT_EQ(Get("RanC"), "");
}

TEST_F(ScriptActionsTest, ExitActionsVisitAllHundredSectionsWithoutConditions) {
  Set("ExitAction07.SetVar", "Seven");
  Set("ExitAction07.SetValue", "ran");
  // "Flag" is never set and reads as "", which is not "off", so the last section is skipped.
  Set("ExitAction99.ConditionVar", "Flag");
  Set("ExitAction99.ConditionValue", "off");
  Set("ExitAction99.SetVar", "Last");
  Set("ExitAction99.SetValue", "ran");
  it_inst.RunExitActions();
  // Sections 00 to 99 make a hundred visits: 99 are logged as executed, though only 07 among them
  // has keys, and 99 is skipped. Unlike pre-actions, the gaps do not end the list.
  EXPECT_EQ(sat_log.CountContaining("Executing action ExitAction"), 99);
  EXPECT_TRUE(sat_log.Has(CMT_LOG, "Executing action ExitAction00.\n"));
  EXPECT_TRUE(sat_log.Has(CMT_LOG, "Skipping action ExitAction99, condition not satisfied.\n"));
  EXPECT_EQ(Get("Seven"), "ran");
  EXPECT_EQ(Get("Last"), "");
}
