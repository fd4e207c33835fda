// The installer's dialog loop: pages created by class name, run, closed and followed by their results; the
// refusal of classes that are no pages; the mode chosen from the program's name; the main window's box; and
// the check that listed programs are closed.

#include "core/base/TextPrimitives.h"
#include "core/platform/ProgramWindows.h"
#include "core/testing/LogWatch.h"
#include "core/platform/SystemWindow.h"
#include "gui/core/EngineGui.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"
#include "installer/InstallerDialog.h"
#include "installer/InstallerMessageBox.h"
#include "installer/tests/InstallerFixture.h"
#include "installer/tests/InstallerMetadata.h"
#include "installer/tests/InstallerPageFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

// A page that plays a script: its key "Results" lists the result of each run ("1,0,3"); after Next it goes
// to its key "Next", after Back to "Back", and after a failure or a cancel it keeps the name its key "Keep"
// gives (a page holds a name only after Next or Back; "Keep" stands for one that still held one). Each
// creation, run and close is written to the variable "Journal": "+A", "A=1", "-A".
class CScriptedTestPage : public CInstallerDialog {
  MD_DECLARE_CLASS(CScriptedTestPage)
public:
  void Run() override {
    dlg_iResult = IDR_NONE;
    const INDEX iRun = std::atoi(GetKey("Runs"));
    SetKey("Runs", std::to_string(iRun + 1).c_str());
    const std::string strResults = GetKey("Results").ConstData();
    INDEX iResult = IDR_FINISH;
    size_t iStart = 0;
    for (INDEX i = 0; iStart <= strResults.size(); i++) {
      const size_t iComma = strResults.find(',', iStart);
      const std::string strItem = strResults.substr(iStart, iComma == std::string::npos ? iComma : iComma - iStart);
      if (i == iRun) {
        iResult = std::atoi(strItem.c_str());
        break;
      }
      if (iComma == std::string::npos) break;
      iStart = iComma + 1;
    }
    if (iResult == IDR_NEXT) dlg_strNextDialog = GetKey("Next");
    if (iResult == IDR_BACK) dlg_strNextDialog = GetKey("Back");
    if (iResult == IDR_FAILED || iResult == IDR_CANCELLED) dlg_strNextDialog = GetKey("Keep");
    dlg_iResult = iResult;
    Journal(dlg_strName + "=" + CString(std::to_string(iResult).c_str()));
  }
  void OnHostCreated() override { Journal("+" + dlg_strName); }
  void OnHostDestroying() override { Journal("-" + dlg_strName); }

private:
  void Journal(const CString &strEntry) {
    const CString strOld = dlg_pinInstance->GetVariable("Journal");
    dlg_pinInstance->SetVariable("Journal", strOld.IsEmpty() ? strEntry : strOld + " " + strEntry);
  }
};

MD_MODULE("InstallerTests");
MD_BEGIN_CLASS(CScriptedTestPage, CInstallerDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

class DialogLoopTest : public CInstallerTest {
protected:
  void SetUp() override { itRegisterMetadata(); }
  void Set(const char *strName, const char *strValue) { it_inst.SetVariable(strName, strValue); }
};

// Pages live in the installer's main window.
class PageLoopTest : public CInstallerPageTest {
protected:
  void SetUp() override {
    CInstallerPageTest::SetUp();
    StartInstallerGui();
  }
  // Pages of the scripted class.
  void Page(const char *strName) { Set((std::string(strName) + ".Class").c_str(), "CScriptedTestPage"); }
};

} // namespace

// The window and the boxes' captions (the application's name) name the run's mode when its section names it,
// so that an uninstaller that runs on the installer's configuration does not call itself the installer.
struct WindowNameCase {
  const char *strWhat;
  BOOL bUninstall;
  const char *strInstallName;
  const char *strUninstallName;
  const char *strTitle;
};

class WindowNameTest : public CInstallerPageTest, public testing::WithParamInterface<WindowNameCase> {};

TEST_P(WindowNameTest, TheWindowIsNamedAfterTheRunsMode) {
  const WindowNameCase &c = GetParam();
  Set("Product", "Game");
  Set("InstallMode.ApplicationName", c.strInstallName);
  Set("UninstallMode.ApplicationName", c.strUninstallName);
  ipt_inst.SetUninstallMode(c.bUninstall);
  StartInstallerGui();
  ASSERT_NE(ipt_inst.GetMainWindow(), nullptr);
  EXPECT_EQ(std::string(ipt_inst.GetMainWindow()->GetTitle().ConstData()), c.strTitle);
  EXPECT_EQ(std::string(guiGetApplicationName().ConstData()), c.strTitle);
}

const WindowNameCase g_awnc[] = {
    {"uninstaller", TRUE, "", "<Product> Uninstaller", "Game Uninstaller"},
    {"installer beside an uninstaller's name", FALSE, "", "<Product> Uninstaller", "Telmora Installer"},
    {"installer", FALSE, "<Product> Setup", "", "Game Setup"},
    {"uninstaller without a name of its own", TRUE, "<Product> Setup", "", "Telmora Installer"},
};
INSTANTIATE_TEST_SUITE_P(Modes, WindowNameTest, testing::ValuesIn(g_awnc),
                         [](const testing::TestParamInfo<WindowNameCase> &info) {
                           std::string strName;
                           for (const char *pch = info.param.strWhat; *pch != 0; pch++) {
                             if (std::isalnum(static_cast<unsigned char>(*pch))) strName += *pch;
                           }
                           return strName;
                         });

// The installer draws disabled captions flat, whatever look the toolkit had before, and underlines the
// letter after "&".
TEST_F(CInstallerPageTest, TheInstallersGuiDrawsDisabledTextFlatAndUnderlinesAccelerators) {
  guiSetDisabledTextLook(TRUE);
  guiSetUnderlineAccelerators(FALSE);
  StartInstallerGui();
  EXPECT_FALSE(guiGetDisabledTextLook());
  EXPECT_TRUE(guiGetUnderlineAccelerators());
}

TEST_F(PageLoopTest, PagesFollowTheirResults) {
  struct Case {
    const char *strWhat;
    std::vector<std::pair<const char *, const char *>> aVariables;
    INDEX iLastResult;
    const char *strJournal;
  };
  const Case cases[] = {
      {"Next, Back, Next, Finish",
       {{"A.Results", "1,1"}, {"A.Next", "B"}, {"B.Results", "2,3"}, {"B.Back", "A"}},
       IDR_FINISH,
       "+A A=1 -A +B B=2 -B +A A=1 -A +B B=3"},
      {"a page without a result runs again, the same page object",
       {{"A.Results", "0,0,3"}},
       IDR_FINISH,
       "+A A=0 A=0 A=3"},
      {"a cancel holds no next page: the error page is not shown",
       {{"A.Results", "5"}, {"A.OnErrorDialog", "E"}, {"OnErrorDialog", "E"}},
       IDR_CANCELLED,
       "+A A=5"},
      {"a failure that still holds a name goes to the page's own error page",
       {{"A.Results", "4"}, {"A.Keep", "B"}, {"A.OnErrorDialog", "E"}, {"OnErrorDialog", "B"}},
       IDR_FINISH,
       "+A A=4 -A +E E=3"},
      {"without the page's key the global error page",
       {{"A.Results", "5"}, {"A.Keep", "B"}, {"OnErrorDialog", "E"}},
       IDR_FINISH,
       "+A A=5 -A +E E=3"},
      {"\"None\" in any case ends the wizard",
       {{"A.Results", "4"}, {"A.Keep", "B"}, {"OnErrorDialog", "nONe"}},
       IDR_FAILED,
       "+A A=4"},
      {"an empty error page ends the wizard",
       {{"A.Results", "4"}, {"A.Keep", "B"}, {"A.OnErrorDialog", ""}},
       IDR_FAILED,
       "+A A=4"},
  };
  for (const Case &c : cases) {
    CInstallerInstance inst;
    for (const char *strPage : {"A", "B", "E"}) inst.SetVariable(CString(strPage) + ".Class", "CScriptedTestPage");
    // The error page finishes at once.
    inst.SetVariable("E.Results", "3");
    for (const auto &var : c.aVariables) inst.SetVariable(var.first, var.second);
    inst.CreateDialog("A");
    EXPECT_EQ(inst.RunPages(), c.iLastResult) << c.strWhat;
    EXPECT_STREQ(inst.GetVariable("Journal"), c.strJournal) << c.strWhat;
    // The last page stays current until the shutdown closes it.
    ASSERT_NE(inst.GetCurrentDialog(), nullptr) << c.strWhat;
    EXPECT_TRUE(inst.GetCurrentDialog()->HasHost()) << c.strWhat;
  }
}

TEST_F(PageLoopTest, TheFactoryGivesThePageItsNameAndTheInstance) {
  Page("DlgWelcome");
  ipt_inst.CreateDialog("DlgWelcome");
  CInstallerDialog *pid = ipt_inst.GetCurrentDialog();
  ASSERT_NE(pid, nullptr);
  EXPECT_STREQ(pid->dlg_strName, "DlgWelcome");
  EXPECT_EQ(pid->dlg_pinInstance, &ipt_inst);
  EXPECT_EQ(pid->dlg_iResult, IDR_NONE);
  EXPECT_TRUE(pid->dlg_strNextDialog.IsEmpty());
  EXPECT_TRUE(pid->HasHost());
}

TEST_F(PageLoopTest, PageKeysAndTheirGlobalFallback) {
  Page("P");
  Set("P.Title", "Own");
  Set("SmallLogo", "Logo.tga,100x60");
  Set("P.Empty", "");
  Set("Empty", "");
  ipt_inst.CreateDialog("P");
  CInstallerDialog *pid = ipt_inst.GetCurrentDialog();
  ASSERT_NE(pid, nullptr);
  EXPECT_STREQ(pid->GetKey("Title"), "Own");
  // Page keys have no global fallback.
  EXPECT_STREQ(pid->GetKey("SmallLogo"), "");

  struct Case {
    const char *strKey;
    BOOL bFound;
    const char *strValue;
    const char *strName;
  };
  const Case cases[] = {
      {"Title", TRUE, "Own", "P.Title"},
      {"SmallLogo", TRUE, "Logo.tga,100x60", "SmallLogo"},
      {"Empty", FALSE, "untouched", "untouched"},
      {"Missing", FALSE, "untouched", "untouched"},
  };
  for (const Case &c : cases) {
    CString strValue = "untouched", strName = "untouched";
    EXPECT_EQ(pid->LookUpKey(c.strKey, strValue, strName), c.bFound) << c.strKey;
    EXPECT_STREQ(strValue, c.strValue) << c.strKey;
    EXPECT_STREQ(strName, c.strName) << c.strKey;
  }
  pid->SetKey("Title", "New");
  EXPECT_EQ(Get("P.Title"), "New");
}

TEST_F(PageLoopTest, ClassesThatAreNoPagesAreFatal) {
  struct Case {
    const char *strPage;
    const char *strClass;
    const char *strMessage;
  };
  const Case cases[] = {
      // A class of the metadata that is no page.
      {"DlgOdd", "CInstallerInstance", "CInstallerInstance is not a class derived from CInstallerDialog \\(DlgOdd\\)"},
      {"DlgGone", "CNoSuchPage", "CNoSuchPage is not a class derived from CInstallerDialog \\(DlgGone\\)"},
      // An empty first-page name reads the variable ".Class".
      {"", "", " is not a class derived from CInstallerDialog \\(\\)"},
  };
  for (const Case &c : cases) {
    Set((std::string(c.strPage) + ".Class").c_str(), c.strClass);
    EXPECT_EXIT(ipt_inst.CreateDialog(c.strPage), testing::ExitedWithCode(1), c.strMessage) << c.strPage;
  }
}

TEST_F(PageLoopTest, TheBaseClassItselfMakesNoPage) {
  Page("A");
  ipt_inst.CreateDialog("A");
  ASSERT_NE(ipt_inst.GetCurrentDialog(), nullptr);
  // The base is a page class but cannot be created: the current page goes and none takes its place.
  Set("Base.Class", "CInstallerDialog");
  ipt_inst.CreateDialog("Base");
  EXPECT_EQ(ipt_inst.GetCurrentDialog(), nullptr);
  EXPECT_EQ(Get("Journal"), "+A -A");
  EXPECT_EQ(ipt_inst.RunPages(), IDR_NONE);
}

TEST(InstallerModeTest, UninstallModeComesFromTheProgramsFileNameOnly) {
  struct Case {
    const char *strPath;
    BOOL bUninstall;
  };
  const Case cases[] = {
      {"$C:/Games/Kel/Bin/Uninstall.exe", TRUE},
      {"$C:/Temp/Tmp0003.Uninstall.exe", TRUE},
      {"$C:/Games/Kel/Bin/uninstall.EXE", TRUE},
      {"$C:/Games/Kel/Bin/GameUninstall.bin", TRUE},
      {"$C:/Games/Kel/Setup.exe", FALSE},
      // A folder of that name plays no part.
      {"$C:/Uninstall.old/Setup.exe", FALSE},
      {"$C:/Games/Uninstall.Backup/Bin/Setup.exe", FALSE},
      // The name needs its dot.
      {"$C:/Games/Kel/Bin/Uninstall", FALSE},
      {"$C:/Games/Kel/Bin/Uninstaller.exe", FALSE},
  };
  for (const Case &c : cases) EXPECT_EQ(insIsUninstallProgram(c.strPath), c.bUninstall) << c.strPath;
}

TEST(InstallerModeTest, ApplicationPatternsMatchProgramAndTitle) {
  struct Case {
    const char *strPattern;
    const char *strProgram;
    const char *strTitle;
    BOOL bMatch;
  };
  const Case cases[] = {
      {"*Kel2.exe:*", "/games/kel/Bin/Kel2.exe", "Kel 2", TRUE},
      {"*kel2.EXE:*", "/games/kel/Bin/Kel2.exe", "", TRUE},
      {"*Kel2.exe:*", "/games/kel/Bin/Kel2.exe.bak", "Kel 2", FALSE},
      {"*Editor*:Telmora Editor - ?", "/opt/Editor.bin", "Telmora Editor - 3", TRUE},
      {"*Editor*:Telmora Editor - ?", "/opt/Editor.bin", "Telmora Editor - 12", FALSE},
      // Split at the first colon: the title pattern may hold more.
      {"*:a:b", "/x", "a:b", TRUE},
      {"*Kel2.exe", "/games/kel/Bin/Kel2.exe", "Kel 2", FALSE},
      {"", "/x", "", FALSE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(insMatchApplicationWindow(c.strPattern, c.strProgram, c.strTitle), c.bMatch) << c.strPattern;
  }
}

TEST_F(DialogLoopTest, TheMainWindowIsCentredInThePanelSize) {
  struct Case {
    const char *strPanelSize;
    Box2l boxDesktop;
    Box2l boxWindow;
  };
  const Case cases[] = {
      // Centre (512, 384): 500 by 375 gives 262..762 and 384-187=197..384+188=572.
      {"", {0, 0, 1024, 768}, {262, 197, 762, 572}},
      {"640x480", {0, 0, 1024, 768}, {192, 144, 832, 624}},
      {"640", {0, 0, 1024, 768}, {192, 197, 832, 572}},
      // Centre (5, 5) of an odd box, halves truncated: 7 by 3 gives 5-3..5+4 and 5-1..5+2.
      {"7x3", {0, 0, 11, 11}, {2, 4, 9, 7}},
      // A desktop left of the origin: centre (-100, 0).
      {"200x100", {-300, -50, 100, 50}, {-200, -50, 0, 50}},
  };
  for (const Case &c : cases) {
    Set("PanelSize", c.strPanelSize);
    EXPECT_EQ(it_inst.WindowBox(c.boxDesktop), c.boxWindow) << c.strPanelSize;
  }
}

namespace {

std::vector<CProgramWindow> &FakeWindows() {
  static std::vector<CProgramWindow> s_apw;
  return s_apw;
}

void ListFakeWindows(CStaticStackArray<CProgramWindow> &apw) {
  for (const CProgramWindow &pw : FakeWindows()) apw.Push(pw);
}

CProgramWindow Window(const char *strTitle, const char *strProgram, ULONG ulProcess) {
  CProgramWindow pw;
  pw.pw_strTitle = strTitle;
  pw.pw_strProgramPath = strProgram;
  pw.pw_ulProcessID = ulProcess;
  return pw;
}

// The questions asked, and the answers given in turn; after each answer the windows the user closed go.
struct LoopQuestions {
  std::vector<std::string> q_astrTexts;
  std::vector<INDEX> q_aiAnswers;
  std::vector<INDEX> q_aiEnter;
  std::vector<INDEX> q_aiEscape;
  std::vector<std::string> q_astrButtons;
  size_t q_ctCloseAfterAnswer = 0;
};
LoopQuestions g_loopQuestions;

INDEX AnswerLoopQuestion(const CString &, const CString &strText, IDENT, const CStaticStackArray<CString> &astrButtons,
                     INDEX iEnter, INDEX iEscape) {
  g_loopQuestions.q_astrTexts.push_back(strText.ConstData());
  g_loopQuestions.q_aiEnter.push_back(iEnter);
  g_loopQuestions.q_aiEscape.push_back(iEscape);
  for (const CString &str : astrButtons) g_loopQuestions.q_astrButtons.push_back(str.ConstData());
  const size_t iAsked = g_loopQuestions.q_astrTexts.size() - 1;
  FakeWindows().resize(FakeWindows().size() - std::min(FakeWindows().size(), g_loopQuestions.q_ctCloseAfterAnswer));
  return iAsked < g_loopQuestions.q_aiAnswers.size() ? g_loopQuestions.q_aiAnswers[iAsked] : -1;
}

class CloseApplicationsTest : public DialogLoopTest {
protected:
  void SetUp() override {
    DialogLoopTest::SetUp();
    cat_pfOldWindows = sysSetProgramWindowsHook(&ListFakeWindows);
    cat_pfOldBox = insSetMessageBox(&AnswerLoopQuestion);
    g_loopQuestions = LoopQuestions();
    FakeWindows().clear();
  }
  void TearDown() override {
    sysSetProgramWindowsHook(cat_pfOldWindows);
    insSetMessageBox(cat_pfOldBox);
  }
  static CStaticStackArray<CString> Patterns(std::initializer_list<const char *> astr) {
    CStaticStackArray<CString> astrOut;
    for (const char *str : astr) astrOut.Push(str);
    return astrOut;
  }

  FProgramWindowsHook cat_pfOldWindows = nullptr;
  FInstallerMessageBox cat_pfOldBox = nullptr;
};

} // namespace

TEST_F(CloseApplicationsTest, NothingRunningPassesWithoutAQuestion) {
  FakeWindows() = {Window("Editor", "/opt/Editor", 40),
                   // The installer's own windows never count.
                   Window("Kel 2", "/games/Kel2.exe", sysGetCurrentProcessID())};
  EXPECT_EQ(it_inst.CloseApplications(Patterns({"*Kel2.exe:*", "no colon"})), 1);
  EXPECT_TRUE(g_loopQuestions.q_astrTexts.empty());
}

TEST_F(CloseApplicationsTest, TheReportListsEachMatchingWindowOnce) {
  FakeWindows() = {Window("Kel 2", "/games/Kel2.exe", 41), Window("Editor", "/opt/Editor", 42),
                   Window("Kel 2 Server", "/games/Kel2.exe", 43)};
  g_loopQuestions.q_aiAnswers = {1};
  // Both patterns match the first window; it is reported once.
  EXPECT_EQ(it_inst.CloseApplications(Patterns({"*Kel2.exe:*", "*:Kel 2*"})), 0);
  ASSERT_EQ(g_loopQuestions.q_astrTexts.size(), 1u);
  EXPECT_EQ(g_loopQuestions.q_astrTexts[0],
            "Setup has detected that following applications are running:\nKel 2\nKel 2 Server\nPlease close the "
            "applications and press Retry to retry. Press Cancel if you wish to cancel the setup.");
  EXPECT_EQ(g_loopQuestions.q_astrButtons, (std::vector<std::string>{"&Retry", "&Cancel"}));
  // Enter and Escape both give Retry.
  EXPECT_EQ(g_loopQuestions.q_aiEnter[0], 0);
  EXPECT_EQ(g_loopQuestions.q_aiEscape[0], 0);
}

TEST_F(CloseApplicationsTest, RetryLooksAgainUntilTheProgramsAreGone) {
  FakeWindows() = {Window("Kel 2", "/games/Kel2.exe", 41), Window("Kel 2 Server", "/games/Kel2.exe", 43)};
  g_loopQuestions.q_aiAnswers = {0, 0};
  g_loopQuestions.q_ctCloseAfterAnswer = 1;
  EXPECT_EQ(it_inst.CloseApplications(Patterns({"*Kel2.exe:*"})), 1);
  ASSERT_EQ(g_loopQuestions.q_astrTexts.size(), 2u);
  // The second question names only the window that was still open.
  EXPECT_NE(g_loopQuestions.q_astrTexts[1].find("running:\nKel 2\nPlease"), std::string::npos);
}

TEST_F(CloseApplicationsTest, NotAskingOrNoAnswerGivesUp) {
  FakeWindows() = {Window("Kel 2", "/games/Kel2.exe", 41)};
  Set("AskUserToCloseApplications", "0");
  EXPECT_EQ(it_inst.CloseApplications(Patterns({"*Kel2.exe:*"})), 0);
  EXPECT_TRUE(g_loopQuestions.q_astrTexts.empty());

  // Without a message box nothing can answer Retry, and the check gives up instead of asking for ever.
  Set("AskUserToCloseApplications", "1");
  insSetMessageBox(nullptr);
  EXPECT_EQ(it_inst.CloseApplications(Patterns({"*Kel2.exe:*"})), 0);
}

TEST(ProgramWindowsTest, TheHostListHoldsThisProcessWithItsProgram) {
  CStaticStackArray<CProgramWindow> apw;
  sysEnumProgramWindows(apw);
  const CProgramWindow *ppwOwn = nullptr;
  for (const CProgramWindow &pw : apw) {
    if (pw.pw_ulProcessID == sysGetCurrentProcessID()) ppwOwn = &pw;
  }
  ASSERT_NE(ppwOwn, nullptr);
  EXPECT_TRUE(strHasSuffix(ppwOwn->pw_strProgramPath, "/installer_tests"));
  EXPECT_STREQ(ppwOwn->pw_strTitle, "installer_tests");
}
