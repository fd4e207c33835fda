// The wizard pages in the installer's main window: the Next target and the finish and install variants
// chosen from the page keys, the custom actions of Next, the cancel question and its answers, Enter and
// Escape reaching a page held in the work panel, and the dialog base's images, fonts and colours.

#include "core/base/CodeGuard.h"
#include "core/testing/LogWatch.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/WorkPanel.h"
#include "installer/InstallerMessageBox.h"
#include "installer/pages/Wizard.h"
#include "installer/tests/InstallerPageFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WizardTest : public CInstallerPageTest {
protected:
  void SetUp() override {
    CInstallerPageTest::SetUp();
    StartInstallerGui();
  }
  // An action section that always runs and appends its name and ";" to the variable "Ran".
  void Action(const std::string &strSection) {
    Set((strSection + ".ConditionVar").c_str(), "Never");
    Set((strSection + ".ConditionTerm").c_str(), "!=");
    Set((strSection + ".ConditionValue").c_str(), "x");
    Set((strSection + ".SetVar").c_str(), "Ran");
    Set((strSection + ".SetValue").c_str(), ("<Ran>" + strSection + ";").c_str());
  }
  CInsDlgWizard *Wizard(const char *strPage) {
    CInstallerDialog *pid = MakePage(strPage);
    EXPECT_NE(pid, nullptr);
    return dynamic_cast<CInsDlgWizard *>(pid);
  }
  // A wizard page of that name with the keys.
  void Page(const std::string &strPage, const std::vector<std::pair<std::string, std::string>> &akeys) {
    Set((strPage + ".Class").c_str(), "CInsDlgWizard");
    for (const auto &key : akeys) Set((strPage + "." + key.first).c_str(), key.second.c_str());
  }
};

// The questions the installer asks, answered from a list; -1 when the list is used up.
struct Asked {
  std::vector<std::string> a_astrTexts;
  std::vector<std::string> a_astrButtons;
  std::string a_strCaption;
  IDENT a_idIcon;
  INDEX a_iEnter = -2;
  INDEX a_iEscape = -2;
  std::vector<INDEX> a_aiAnswers;
};
Asked g_asked;

INDEX AnswerWizardQuestion(const CString &strCaption, const CString &strText, IDENT idIcon, const CStaticStackArray<CString> &astrButtons,
             INDEX iEnter, INDEX iEscape) {
  g_asked.a_astrTexts.push_back(strText.ConstData());
  g_asked.a_strCaption = strCaption.ConstData();
  g_asked.a_idIcon = idIcon;
  g_asked.a_astrButtons.clear();
  for (const CString &str : astrButtons) g_asked.a_astrButtons.push_back(str.ConstData());
  g_asked.a_iEnter = iEnter;
  g_asked.a_iEscape = iEscape;
  const size_t i = g_asked.a_astrTexts.size() - 1;
  return i < g_asked.a_aiAnswers.size() ? g_asked.a_aiAnswers[i] : -1;
}

// Installs the answering box for one test.
class CAnsweredQuestions {
public:
  explicit CAnsweredQuestions(std::vector<INDEX> aiAnswers) {
    g_asked = Asked();
    g_asked.a_aiAnswers = std::move(aiAnswers);
    aq_pfOld = insSetMessageBox(&AnswerWizardQuestion);
  }
  ~CAnsweredQuestions() { insSetMessageBox(aq_pfOld); }
  CAnsweredQuestions(const CAnsweredQuestions &) = delete;
  CAnsweredQuestions &operator=(const CAnsweredQuestions &) = delete;

private:
  FInstallerMessageBox aq_pfOld;
};

const char *const CANCEL_QUESTION = "Are you sure you want to cancel the installation?";

} // namespace

TEST_F(WizardTest, TheNextTargetAndItsKindComeFromThePageKeys) {
  struct Case {
    const char *strWhat;
    std::vector<std::pair<std::string, std::string>> akeys;
    const char *strNext;
    BOOL bFinish;
    BOOL bInstall;
    const char *strBack;
  };
  const Case cases[] = {
      {"a plain Next", {{"Next", "B"}, {"Back", "Z"}}, "B", FALSE, FALSE, "Z"},
      {"no target at all", {}, "", FALSE, FALSE, ""},
      {"NextAsInstall wins over Next", {{"Next", "B"}, {"NextAsInstall", "Inst"}}, "Inst", FALSE, TRUE, ""},
      {"NextAsFinish wins over both", {{"Next", "B"}, {"NextAsInstall", "Inst"}, {"NextAsFinish", "FINISH"}}, "FINISH",
       TRUE, FALSE, ""},
      {"any value marks a finish", {{"NextAsFinish", "done"}, {"Back", "A"}}, "done", TRUE, FALSE, "A"},
  };
  INDEX iPage = 0;
  for (const Case &c : cases) {
    const std::string strPage = "P" + std::to_string(iPage++);
    Page(strPage, c.akeys);
    CInsDlgWizard *pw = Wizard(strPage.c_str());
    ASSERT_NE(pw, nullptr) << c.strWhat;
    EXPECT_STREQ(pw->dlg_strNext, c.strNext) << c.strWhat;
    EXPECT_EQ(pw->dlg_bNextAsFinish, c.bFinish) << c.strWhat;
    EXPECT_EQ(pw->dlg_bNextAsInstall, c.bInstall) << c.strWhat;
    EXPECT_STREQ(pw->dlg_strBack, c.strBack) << c.strWhat;
    EXPECT_FALSE(pw->dlg_bNextLocked) << c.strWhat;
  }
}

TEST_F(WizardTest, NextRunsTheCustomActionsUpToTheFirstEmptyOneAndGoesOn) {
  for (const char *strAction : {"Act0", "Act1", "Act3"}) Action(strAction);
  Set("Ran", "");
  Page("A", {{"Next", "B"}, {"CustomAction00", "Act0"}, {"CustomAction01", "Act1"}, {"CustomAction03", "Act3"}});
  CInsDlgWizard *pw = Wizard("A");
  ASSERT_NE(pw, nullptr);
  pw->OnNext(nullptr);
  EXPECT_EQ(pw->dlg_iResult, IDR_NEXT);
  EXPECT_STREQ(pw->dlg_strNextDialog, "B");
  // CustomAction02 is empty: the list ends there.
  EXPECT_EQ(Get("Ran"), "Act0;Act1;");

  // An empty first entry runs nothing; a finishing page ends with Finish and holds no next page.
  Set("Ran", "");
  Page("F", {{"NextAsFinish", "FINISH"}, {"CustomAction01", "Act1"}});
  pw = Wizard("F");
  ASSERT_NE(pw, nullptr);
  pw->OnNext(nullptr);
  EXPECT_EQ(pw->dlg_iResult, IDR_FINISH);
  EXPECT_STREQ(pw->dlg_strNextDialog, "");
  EXPECT_EQ(Get("Ran"), "");
}

TEST_F(WizardTest, BackGoesToItsPageWithoutCustomActions) {
  Action("Act0");
  Page("A", {{"Back", "Z"}, {"Next", "B"}, {"CustomAction00", "Act0"}});
  CInsDlgWizard *pw = Wizard("A");
  ASSERT_NE(pw, nullptr);
  pw->OnBack(nullptr);
  EXPECT_EQ(pw->dlg_iResult, IDR_BACK);
  EXPECT_STREQ(pw->dlg_strNextDialog, "Z");
  EXPECT_EQ(Get("Ran"), "");
}

TEST_F(WizardTest, TheCancelQuestionDecidesWhetherThePageEnds) {
  struct Case {
    const char *strWhat;
    std::vector<std::pair<std::string, std::string>> akeys;
    std::vector<INDEX> aiAnswers;
    size_t ctQuestions;
    INDEX iResult;
  };
  const Case cases[] = {
      {"Yes cancels", {{"Next", "B"}}, {0}, 1, IDR_CANCELLED},
      {"No keeps the page", {{"Next", "B"}}, {1}, 1, IDR_NONE},
      {"no answer keeps the page", {{"Next", "B"}}, {-1}, 1, IDR_NONE},
      {"DontConfirmCancel=1 in any case cancels at once", {{"DontConfirmCancel", "1"}}, {}, 0, IDR_CANCELLED},
      {"another DontConfirmCancel asks", {{"DontConfirmCancel", "yes"}}, {1}, 1, IDR_NONE},
      {"a finishing page cancels without asking", {{"NextAsFinish", "FINISH"}}, {}, 0, IDR_CANCELLED},
  };
  INDEX iPage = 0;
  for (const Case &c : cases) {
    CAnsweredQuestions aq(c.aiAnswers);
    const std::string strPage = "C" + std::to_string(iPage++);
    Page(strPage, c.akeys);
    CInsDlgWizard *pw = Wizard(strPage.c_str());
    ASSERT_NE(pw, nullptr) << c.strWhat;
    EXPECT_EQ(pw->ConfirmCancel(), c.iResult == IDR_CANCELLED) << c.strWhat;
    EXPECT_EQ(pw->dlg_iResult, c.iResult) << c.strWhat;
    ASSERT_EQ(g_asked.a_astrTexts.size(), c.ctQuestions) << c.strWhat;
    if (c.ctQuestions == 0) continue;
    EXPECT_EQ(g_asked.a_astrTexts[0], CANCEL_QUESTION);
    // The caption is left empty for the application's name.
    EXPECT_EQ(g_asked.a_strCaption, "");
    EXPECT_STREQ(g_asked.a_idIcon.ConstData(), "Icon.Warning");
    EXPECT_EQ(g_asked.a_astrButtons, (std::vector<std::string>{"&Yes", "&No"}));
    // Enter and Escape both answer No.
    EXPECT_EQ(g_asked.a_iEnter, 1);
    EXPECT_EQ(g_asked.a_iEscape, 1);
  }
}

// The question names what a Yes cancels: the text of the run's mode when its section gives one.
TEST_F(WizardTest, TheCancelQuestionNamesTheRunsMode) {
  const char *const strUninstallQuestion = "Are you sure you want to cancel the uninstallation?";
  struct Case {
    const char *strWhat;
    BOOL bUninstall;
    const char *strInstallQuestion;
    const char *strUninstallQuestion;
    const char *strAsked;
  };
  const Case cases[] = {
      {"an uninstaller asks its own", TRUE, "", strUninstallQuestion, strUninstallQuestion},
      {"an installer keeps its own", FALSE, "", strUninstallQuestion, CANCEL_QUESTION},
      {"an uninstaller without a question of its own", TRUE, "Stop <Product>?", "", CANCEL_QUESTION},
      {"references are expanded", FALSE, "Stop <Product>?", "", "Stop Game?"},
  };
  Set("Product", "Game");
  INDEX iPage = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    Set("InstallMode.CancelConfirm", c.strInstallQuestion);
    Set("UninstallMode.CancelConfirm", c.strUninstallQuestion);
    ipt_inst.SetUninstallMode(c.bUninstall);
    CAnsweredQuestions aq({1});
    const std::string strPage = "M" + std::to_string(iPage++);
    Page(strPage, {{"Next", "B"}});
    CInsDlgWizard *pw = Wizard(strPage.c_str());
    ASSERT_NE(pw, nullptr);
    EXPECT_FALSE(pw->ConfirmCancel());
    EXPECT_EQ(g_asked.a_astrTexts, std::vector<std::string>{c.strAsked});
  }
}

TEST_F(WizardTest, EscapeReachesAPageHeldInTheWorkPanel) {
  Page("A", {{"Next", "B"}, {"DontConfirmCancel", "1"}});
  CInstallerDialog *pid = RunPage("A", "key Escape\n");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->dlg_iResult, IDR_CANCELLED);
  EXPECT_EQ(ipt_ctWatchdogEnds, 0);
  // The run took the host away; the page object stays for the loop to read.
  EXPECT_FALSE(pid->HasHost());
}

TEST_F(WizardTest, ClosingTheWindowAsksTheCancelQuestion) {
  CAnsweredQuestions aq({1, 0});
  Page("A", {{"Next", "B"}});
  CInstallerDialog *pid = MakePage("A");
  ASSERT_NE(pid, nullptr);
  // The close of the page's host is refused: the answer No leaves the page, Yes cancels it, and the host
  // stays until the page's run takes it away.
  EXPECT_FALSE(guiRequestClose(pid->GetHost(), FALSE));
  EXPECT_EQ(pid->dlg_iResult, IDR_NONE);
  EXPECT_FALSE(guiRequestClose(pid->GetHost(), FALSE));
  EXPECT_EQ(pid->dlg_iResult, IDR_CANCELLED);
  EXPECT_TRUE(pid->HasHost());
  EXPECT_EQ(g_asked.a_astrTexts.size(), 2u);
}

TEST_F(WizardTest, TheCancelQuestionRunsInTheGuiAndEnterOrEscapeAnswerNo) {
  // The real message box: Escape asks, Enter answers No, Escape asks again, Escape answers No. The page is
  // still running then, and the test's own hand answers the third question with Yes.
  Page("A", {{"Next", "B"}});
  ASSERT_NE(MakePage("A"), nullptr);
  struct Step {
    INDEX s_ctQuestions = 0;
    BOOL s_bAnsweredYes = FALSE;
  } step;
  // Counts the boxes as they open; the third one is answered Yes from outside the input.
  static Step *s_pstep;
  s_pstep = &step;
  CMessageBoxDlg *pmbdSeen = nullptr;
  static CMessageBoxDlg **s_ppmbdSeen;
  s_ppmbdSeen = &pmbdSeen;
  auto fWatch = [](void *) {
    CMessageBoxDlg *pmbd = guiGetRunningMessageBox();
    if (pmbd == nullptr || pmbd == *s_ppmbdSeen) return;
    *s_ppmbdSeen = pmbd;
    s_pstep->s_ctQuestions++;
    EXPECT_STREQ(pmbd->mbd_strText, CANCEL_QUESTION);
    if (s_pstep->s_ctQuestions == 3) {
      s_pstep->s_bAnsweredYes = TRUE;
      pmbd->mbd_iResult = 0;
      pmbd->EndModal();
    }
  };
  guiAddIdleCallback(fWatch, nullptr);
  CInstallerDialog *pid = RunCurrentPage("key Escape\nidle\nkey Enter\nidle\nkey Escape\nidle\nkey Escape\nidle\nkey Escape\n");
  guiRemoveIdleCallback(fWatch, nullptr);
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(step.s_ctQuestions, 3);
  EXPECT_TRUE(step.s_bAnsweredYes);
  EXPECT_EQ(pid->dlg_iResult, IDR_CANCELLED);
  EXPECT_EQ(ipt_ctWatchdogEnds, 0);
}

TEST_F(WizardTest, ImagesAreRegisteredUnderTheNameTheKeyWasFoundUnder) {
  Set("SmallLogo", "Content/Logo.tga,100x60");
  Set("Own.SmallLogo", " Content/Own.tga , 7x3");
  Page("A", {});
  Page("Own", {});
  CInsDlgWizard *pw = Wizard("A");
  ASSERT_NE(pw, nullptr);
  EXPECT_STREQ(pw->GetImage("SmallLogo").ConstData(), "SmallLogo");
  const CRegisteredIcon *pri = guiFindIcon(IDENT("SmallLogo"));
  ASSERT_NE(pri, nullptr);
  EXPECT_EQ(guiGetIconWidth(IDENT("SmallLogo")), 100);
  EXPECT_EQ(guiGetIconHeight(IDENT("SmallLogo")), 60);
  // A second page with the same global key reuses the registration.
  EXPECT_EQ(pw->GetImage("SmallLogo"), IDENT("SmallLogo"));
  EXPECT_EQ(guiFindIcon(IDENT("SmallLogo")), pri);

  pw = Wizard("Own");
  ASSERT_NE(pw, nullptr);
  EXPECT_STREQ(pw->GetImage("SmallLogo").ConstData(), "Own.SmallLogo");
  EXPECT_EQ(guiGetIconWidth(IDENT("Own.SmallLogo")), 7);
  EXPECT_EQ(guiGetIconHeight(IDENT("Own.SmallLogo")), 3);
  EXPECT_NE(guiFindIcon(IDENT("Own.SmallLogo")), pri);
  // A key set nowhere names no image.
  EXPECT_TRUE(pw->GetImage("LargeLogo").IsEmpty());
}

// A picture or a font that a key names and that cannot be loaded is said in one error line that names the
// key, the file and why; the page still shows, without it.
TEST_F(WizardTest, APictureOrFontThatCannotBeLoadedIsLoggedWithItsFileAndWhy) {
  gtf_tdPrefix.Write("Content/Damaged.tga", "no picture");
  gtf_tdPrefix.Write("Content/Damaged.fnt", "no font");
  struct Case {
    const char *strKey;
    const char *strValue;
    BOOL bFont;
    const char *strLine;
  };
  const Case cases[] = {
      {"SmallLogo", "Content/Missing.tga,100x60", FALSE,
       "The picture \"Content/Missing.tga\" that \"L0.SmallLogo\" names cannot be loaded: there is no such file.\n"},
      {"LargeLogo", "Content/Damaged.tga,163x312", FALSE,
       "The picture \"Content/Damaged.tga\" that \"L1.LargeLogo\" names cannot be loaded: Unrecognized file type. "
       "(Content/Damaged.tga)\n"},
      {"TitleFont", "Content/Missing.fnt", TRUE,
       "The font \"Content/Missing.fnt\" that \"L2.TitleFont\" names cannot be loaded: there is no such file.\n"},
      {"TitleFont", "Content/Damaged.fnt", TRUE,
       "The font \"Content/Damaged.fnt\" that \"L3.TitleFont\" names cannot be loaded: Unrecognized file type. "
       "(Content/Damaged.fnt)\n"},
  };
  INDEX iPage = 0;
  for (const Case &c : cases) {
    const std::string strPage = "L" + std::to_string(iPage++);
    Set((strPage + "." + c.strKey).c_str(), c.strValue);
    Page(strPage, {});
    CInsDlgWizard *pw = Wizard(strPage.c_str());
    ASSERT_NE(pw, nullptr);
    CLogWatch lw;
    if (c.bFont) {
      pw->GetFont(c.strKey);
    } else {
      pw->GetImage(c.strKey);
    }
    EXPECT_EQ(lw.Texts(), std::vector<std::string>{c.strLine}) << c.strValue;
  }
}

TEST_F(WizardTest, ColoursAreIdentifiersOrRegisteredHexadecimalValues) {
  struct Case {
    const char *strValue;
    const char *strIdent; // for a value that is no number; the others are named after the key
    COLOR colRegistered;  // 0: nothing registered under the key's name
  };
  const Case cases[] = {
      {"Color.White", "Color.White", 0},
      {"0x80FF8000", "", 0x80FF8000},
      // Six digits and fewer: an opaque colour.
      {"0xff8000", "", 0xFFFF8000},
      {"0X12", "", 0xFF000012},
      // No hexadecimal number: black.
      {"0xZZ", "", 0xFF000000},
      {"0x", "", 0xFF000000},
  };
  // A registered colour keeps its value: each case has a page of its own.
  INDEX iPage = 0;
  for (const Case &c : cases) {
    const std::string strPage = "P" + std::to_string(iPage++);
    Page(strPage, {{"Back", c.strValue}});
    CInsDlgWizard *pw = Wizard(strPage.c_str());
    ASSERT_NE(pw, nullptr);
    const std::string strIdent = c.colRegistered != 0 ? strPage + ".Back" : c.strIdent;
    EXPECT_EQ(std::string(pw->GetColor("Back").ConstData()), strIdent) << c.strValue;
    if (c.colRegistered != 0) {
      EXPECT_EQ(guiGetColor(IDENT(strIdent.c_str())), c.colRegistered) << c.strValue;
    }
  }
  // Set nowhere: no colour.
  CInsDlgWizard *pw = Wizard("P0");
  ASSERT_NE(pw, nullptr);
  EXPECT_TRUE(pw->GetColor("Front").IsEmpty());
}

namespace {

struct ButtonState {
  std::string bs_strCaption;
  BOOL bs_bEnabled;
};
ButtonState StateOf(IBaseControl *pibc) {
  if (pibc == nullptr) return {"<none>", FALSE};
  return {guiControlGetCaption(pibc).ConstData(), guiIsNodeEnabled(pibc->GetNode())};
}

} // namespace

TEST_F(WizardTest, TheButtonsFollowThePageKeys) {
  struct Case {
    const char *strWhat;
    std::vector<std::pair<std::string, std::string>> akeys;
    const char *strNext;
    BOOL bNext, bBack, bCancel;
  };
  const Case cases[] = {
      {"Next and Back", {{"Next", "B"}, {"Back", "Z"}}, "&Next >", TRUE, TRUE, TRUE},
      {"no target: Next and Back disabled", {}, "&Next >", FALSE, FALSE, TRUE},
      {"install", {{"NextAsInstall", "I"}}, "&Install", TRUE, FALSE, TRUE},
      {"uninstall", {{"NextAsInstall", "I"}, {"Uninstalling", "1"}}, "&Uninstall", TRUE, FALSE, TRUE},
      {"finish: no Cancel", {{"NextAsFinish", "FINISH"}, {"Back", "Z"}}, "&Finish", TRUE, TRUE, FALSE},
  };
  INDEX iPage = 0;
  for (const Case &c : cases) {
    const std::string strPage = "S" + std::to_string(iPage++);
    Page(strPage, c.akeys);
    CInsDlgWizard *pw = Wizard(strPage.c_str());
    ASSERT_NE(pw, nullptr) << c.strWhat;
    EXPECT_EQ(StateOf(pw->dlg_pibcNext).bs_strCaption, c.strNext) << c.strWhat;
    EXPECT_EQ(StateOf(pw->dlg_pibcNext).bs_bEnabled, c.bNext) << c.strWhat;
    EXPECT_EQ(StateOf(pw->dlg_pibcBack).bs_strCaption, "< &Back") << c.strWhat;
    EXPECT_EQ(StateOf(pw->dlg_pibcBack).bs_bEnabled, c.bBack) << c.strWhat;
    EXPECT_EQ(StateOf(pw->dlg_pibcCancel).bs_strCaption, "Cancel") << c.strWhat;
    EXPECT_EQ(StateOf(pw->dlg_pibcCancel).bs_bEnabled, c.bCancel) << c.strWhat;
    // An enabled Next takes the focus.
    if (c.bNext) {
      EXPECT_EQ(guiGetFocusedControl(), pw->dlg_pibcNext->GetNode()) << c.strWhat;
    }
  }
}

TEST_F(WizardTest, ALockedNextHandsTheFocusToCancel) {
  Page("L", {{"Next", "B"}});
  CInsDlgWizard *pw = Wizard("L");
  ASSERT_NE(pw, nullptr);
  ASSERT_NE(pw->dlg_pibcNext, nullptr);
  EXPECT_EQ(guiGetFocusedControl(), pw->dlg_pibcNext->GetNode());
  pw->LockNext();
  Settle();
  EXPECT_FALSE(guiIsNodeEnabled(pw->dlg_pibcNext->GetNode()));
  EXPECT_EQ(guiGetFocusedControl(), pw->dlg_pibcCancel->GetNode());
  pw->UnlockNext();
  Settle();
  EXPECT_TRUE(guiIsNodeEnabled(pw->dlg_pibcNext->GetNode()));
  EXPECT_EQ(guiGetFocusedControl(), pw->dlg_pibcNext->GetNode());
}

TEST_F(WizardTest, EnterAndTheAcceleratorsDriveThePage) {
  struct Case {
    const char *strWhat;
    const char *strScript;
    BOOL bFocusBack;
    INDEX iResult;
    const char *strNextPage;
  };
  const Case cases[] = {
      {"Enter presses the focused Next", "key Enter\n", FALSE, IDR_NEXT, "B"},
      {"Enter presses a focused Back", "key Enter\n", TRUE, IDR_BACK, "Z"},
      {"Alt and the underlined letter of Back", "key Left Alt + B\n", FALSE, IDR_BACK, "Z"},
      {"Alt and the underlined letter of Next", "key Left Alt + N\n", FALSE, IDR_NEXT, "B"},
  };
  INDEX iPage = 0;
  for (const Case &c : cases) {
    const std::string strPage = "D" + std::to_string(iPage++);
    Page(strPage, {{"Next", "B"}, {"Back", "Z"}});
    CInsDlgWizard *pw = Wizard(strPage.c_str());
    ASSERT_NE(pw, nullptr) << c.strWhat;
    if (iPage == 1) SaveScreen("WizardTest.WizardPage");
    if (c.bFocusBack) guiSetFocusedControl(pw->dlg_pibcBack->GetNode());
    Settle();
    RunCurrentPage(c.strScript);
    EXPECT_EQ(pw->dlg_iResult, c.iResult) << c.strWhat;
    EXPECT_STREQ(pw->dlg_strNextDialog, c.strNextPage) << c.strWhat;
  }
  EXPECT_EQ(ipt_ctWatchdogEnds, 0);
}

TEST_F(WizardTest, TheCancelQuestionIsAnsweredYesByItsUnderlinedLetter) {
  Page("Q", {{"Next", "B"}});
  ASSERT_NE(MakePage("Q"), nullptr);
  CInstallerDialog *pid = RunCurrentPage("key Escape\nidle\nkey Y\n");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->dlg_iResult, IDR_CANCELLED);
  EXPECT_EQ(ipt_ctWatchdogEnds, 0);
}
