// The installing page in the installer's main window: its controls, the install and uninstall runs with
// their results and statuses, the error box's answers, a cancel confirmed while an action runs, the progress
// bar and its percentage, and how the run's end becomes the program's exit status.

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/platform/FaultHook.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ProgressControl.h"
#include "gui/core/NodeInterface.h"
#include "installer/InstallActions.h"
#include "installer/InstallerMessageBox.h"
#include "installer/pages/InstallingPage.h"
#include "installer/tests/InstallerPageFixture.h"
#include "installer/InstallerInstance.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// What the journaling actions did, in order: "do A", "undo B".
std::vector<std::string> g_astrPageJournal;

// An action that writes its steps into the journal. Its Do fails (an engine exception) as many times as
// it is told, and may confirm a cancel of the page while it runs, as a click on Cancel answered with Yes.
class CPageJournalAction : public CInstallAction {
  MD_DECLARE_CLASS(CPageJournalAction)
public:
  CString pja_strName;
  INDEX pja_ctFailures = 0;
  BOOL pja_bCancelPage = FALSE;
  FLOAT pja_fWeight = 1.0f;
  BOOL pja_bUndoFails = FALSE;

  CString GetProgressCaption() override { return "Doing " + pja_strName; }
  FLOAT GetApproximatedLength() override { return pja_fWeight; }
  void Do() override {
    g_astrPageJournal.push_back(std::string("do ") + pja_strName.ConstData());
    if (pja_ctFailures > 0) {
      pja_ctFailures--;
      errThrowF("%1 went wrong", pja_strName);
    }
    if (pja_bCancelPage) insGetInstallerInstance()->GetCurrentDialog()->OnReject();
    ReportProgress(0.5f);
    ReportProgress(1.0f);
  }
  void Undo() override {
    g_astrPageJournal.push_back(std::string("undo ") + pja_strName.ConstData());
    if (pja_bUndoFails) errThrowF("%1 cannot be undone", pja_strName);
  }
};

MD_MODULE("InstallerTests");
MD_BEGIN_CLASS(CPageJournalAction, CInstallAction, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The questions asked, answered from a list; -1 (no box) once the list is used up.
struct InstallingQuestions {
  std::vector<std::string> q_astrTexts;
  std::vector<INDEX> q_aiAnswers;
  std::vector<INDEX> q_aiEnter;
  std::vector<INDEX> q_aiEscape;
};
InstallingQuestions g_installingQuestions;

INDEX AnswerInstallingQuestion(const CString &, const CString &strText, IDENT, const CStaticStackArray<CString> &, INDEX iEnter,
                     INDEX iEscape) {
  g_installingQuestions.q_astrTexts.push_back(strText.ConstData());
  g_installingQuestions.q_aiEnter.push_back(iEnter);
  g_installingQuestions.q_aiEscape.push_back(iEscape);
  const size_t i = g_installingQuestions.q_astrTexts.size() - 1;
  return i < g_installingQuestions.q_aiAnswers.size() ? g_installingQuestions.q_aiAnswers[i] : -1;
}

class InstallingPageTest : public CInstallerPageTest {
protected:
  void SetUp() override {
    CInstallerPageTest::SetUp();
    g_astrPageJournal.clear();
    g_installingQuestions = InstallingQuestions();
    ipt_pfOldBox = insSetMessageBox(&AnswerInstallingQuestion);
    StartInstallerGui();
    // A one-file media list; the log goes to the destination, no uninstaller and no record are written.
    gtf_tdPrefix.Write("MediaList.lst", "Data/One.txt\n");
    gtf_tdPrefix.Write("Source/Data/One.txt", "one\n");
    Set("SourceFolder", "Source/");
    Set("DestinationFolder", "Dest/");
    // The log file is opened by the console, which maps engine paths as the started file system does.
    ipt_pfOldHook = conSetPathHook([](const CString &strPath) { return filGetSystemPath(strPath); });
    Set("DontCreateUninstaller", "1");
    Set("DlgInstalling.Class", "CInsDlgInstalling");
  }
  void TearDown() override {
    insSetMessageBox(ipt_pfOldBox);
    conCloseChannelFile(INS_LOG_CHANNEL);
    conSetPathHook(ipt_pfOldHook);
    CInstallerPageTest::TearDown();
  }
  CPageJournalAction *Action(const char *strName) {
    CPageJournalAction *pja = memNew<CPageJournalAction>();
    pja->pja_strName = strName;
    return pja;
  }
  CInstallationData &Record() {
    if (ipt_inst.GetInstallationData() == nullptr) ipt_inst.SetInstallationData(memNew<CInstallationData>());
    return *ipt_inst.GetInstallationData();
  }
  // A fresh record and journal with the pending actions A, B and C, where B fails once; the message boxes
  // get the answers in turn.
  void QueueWithBFailingOnce(const std::vector<INDEX> &aiAnswers) {
    g_astrPageJournal.clear();
    g_installingQuestions = InstallingQuestions();
    g_installingQuestions.q_aiAnswers = aiAnswers;
    ipt_inst.SetInstallationData(nullptr);
    std::filesystem::remove_all(gtf_tdPrefix.File("Dest"));
    CPageJournalAction *pjaB = Action("B");
    pjaB->pja_ctFailures = 1;
    Record().AddPendingAction(Action("A"));
    Record().AddPendingAction(pjaB);
    Record().AddPendingAction(Action("C"));
  }
  CInsDlgInstalling *RunInstalling() {
    CInsDlgInstalling *pdi = dynamic_cast<CInsDlgInstalling *>(MakePage("DlgInstalling"));
    EXPECT_NE(pdi, nullptr);
    if (pdi != nullptr) pdi->Run();
    return pdi;
  }
  static std::string Caption(IBaseControl *pibc) { return guiControlGetCaption(pibc).ConstData(); }

  FInstallerMessageBox ipt_pfOldBox = nullptr;
  FConsolePathHook ipt_pfOldHook = nullptr;
};

const char *const ERROR_TEXT = "An error occured while installing:\nB went wrong\nDo you want to retry the action, "
                               "ignore it, or abort the installation?";

} // namespace

TEST_F(InstallingPageTest, TheCaptionAndTheCentredBarSitUnderTheFrame) {
  CInsDlgInstalling *pdi = dynamic_cast<CInsDlgInstalling *>(MakePage("DlgInstalling"));
  ASSERT_NE(pdi, nullptr);
  CBaseControl *pbcProgress = guiGetControl(pdi->dlg_pibcProgress);
  ASSERT_NE(pbcProgress, nullptr);
  EXPECT_NE(dynamic_cast<CProgressControl *>(pbcProgress), nullptr);
  // The host fills the 500 x 375 panel: the bar spans x 20 to 480 at y 100 to 120.
  const Box2l boxHost = guiGetAbsoluteBox(pdi->GetHost());
  const Box2l boxBar = guiGetAbsoluteBox(pbcProgress);
  EXPECT_EQ(boxBar.x0 - boxHost.x0, 20);
  EXPECT_EQ(boxBar.y0, 100);
  EXPECT_EQ(boxBar.y1, 120);
  EXPECT_EQ(boxBar.x1, guiGetClientBox(pdi->GetHost()).GetWidth() - 20);
  EXPECT_FALSE(pdi->dlg_bUninstalling);
  SaveScreen("InstallingPage");
}

TEST_F(InstallingPageTest, AnInstallationEndsWithTheResultItsKeysAsk) {
  struct Case {
    const char *strWhat;
    const char *strKey;
    const char *strValue;
    INDEX iResult;
    const char *strNextDialog;
  };
  const Case acase[] = {
      {"a finishing page ends the wizard", "NextAsFinish", "FINISH", IDR_FINISH, ""},
      {"a plain page goes on to its Next target", "Next", "DlgDone", IDR_NEXT, "DlgDone"},
      {"or to its install target", "NextAsInstall", "DlgAfter", IDR_NEXT, "DlgAfter"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    Set("DlgInstalling.NextAsFinish", "");
    Set("DlgInstalling.Next", "");
    Set("DlgInstalling.NextAsInstall", "");
    Set((std::string("DlgInstalling.") + c.strKey).c_str(), c.strValue);
    ipt_inst.SetInstallationData(nullptr);
    std::filesystem::remove_all(gtf_tdPrefix.File("Dest"));
    Record().AddPendingAction(Action("A"));
    CInsDlgInstalling *pdi = RunInstalling();
    ASSERT_NE(pdi, nullptr);
    EXPECT_EQ(pdi->dlg_iResult, c.iResult);
    EXPECT_STREQ(pdi->dlg_strNextDialog.ConstData(), c.strNextDialog);
    EXPECT_EQ(Record().id_istStatus, IST_INSTALLED);
    // The journal action, the log, the copy: all installed, none pending.
    EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 3);
    EXPECT_EQ(Record().id_ciaPendingActions.Count(), 0);
    EXPECT_EQ(gtf_tdPrefix.Read("Dest/Data/One.txt"), "one\n");
    EXPECT_TRUE(pdi->dlg_bNextLocked) << "Next stays locked after the run";
    // The bar reaches its end when the last action has ended, and only then.
    const FLOAT fShown = static_cast<CProgressControl *>(guiGetControl(pdi->dlg_pibcProgress))->pc_fProgress;
    EXPECT_EQ(Caption(pdi->dlg_pibcProgress), "100%");
    EXPECT_FLOAT_EQ(fShown, 1.0f);
  }
  EXPECT_TRUE(g_installingQuestions.q_astrTexts.empty());
}

TEST_F(InstallingPageTest, TheErrorBoxRetriesIgnoresAndAborts) {
  struct Case {
    const char *strWhat;
    std::vector<INDEX> aiAnswers;
    std::vector<std::string> astrJournal;
    INDEX iResult;
    InstallationStatus ist;
  };
  const Case acase[] = {
      {"retry, then it works: done twice, counted once", {0}, {"do A", "do B", "do B", "do C"}, IDR_FINISH,
       IST_INSTALLED},
      {"ignore: the run goes on", {1}, {"do A", "do B", "do C"}, IDR_FINISH, IST_INSTALLED},
      // The copy and the log come after C: the rollback undoes B and A (C was never reached).
      {"abort: undone from the failing action back", {2}, {"do A", "do B", "undo B", "undo A"}, IDR_FAILED, IST_ERROR},
      {"no box to ask with: nothing more is risked", {}, {"do A", "do B", "undo B", "undo A"}, IDR_FAILED, IST_ERROR},
  };
  Set("DlgInstalling.NextAsFinish", "FINISH");
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    QueueWithBFailingOnce(c.aiAnswers);
    CInsDlgInstalling *pdi = RunInstalling();
    ASSERT_NE(pdi, nullptr);
    EXPECT_EQ(g_astrPageJournal, c.astrJournal);
    EXPECT_EQ(pdi->dlg_iResult, c.iResult);
    EXPECT_EQ(Record().id_istStatus, c.ist);
    ASSERT_EQ(g_installingQuestions.q_astrTexts.size(), 1u);
    EXPECT_EQ(g_installingQuestions.q_astrTexts[0], ERROR_TEXT);
    EXPECT_EQ(g_installingQuestions.q_aiEnter[0], 0) << "Enter retries";
    EXPECT_EQ(g_installingQuestions.q_aiEscape[0], 0) << "Escape retries";
    // What was skipped after Ignore, for the finish page to say.
    const std::string strSkipped = ipt_inst.GetVariable("SkippedItems").ConstData();
    if (c.aiAnswers == std::vector<INDEX>{1}) {
      EXPECT_EQ(strSkipped, "\n\nThese items were skipped:\nB went wrong");
    } else if (c.ist == IST_INSTALLED) {
      EXPECT_EQ(strSkipped, "");
    }
    if (c.ist == IST_INSTALLED) {
      // Every weight counted once: A, B and C weigh 1 each, the log and the copy theirs.
      EXPECT_FLOAT_EQ(Record().id_fDoneActionsLength, Record().id_fTotalActionsLength);
      // In its place in the installed order.
      EXPECT_EQ(static_cast<CPageJournalAction *>(Record().id_ciaInstalledActions[1])->pja_strName, CString("B"));
    } else {
      EXPECT_STREQ(pdi->dlg_strCaption.ConstData(), "Rolling back changes...");
      EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File("Dest/Data/One.txt")));
      // Everything back in the pending list: what was never reached (C, the log, the copy), then the undone
      // ones in the reverse of their installed order.
      ASSERT_EQ(Record().id_ciaPendingActions.Count(), 5);
      EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 0);
      EXPECT_EQ(static_cast<CPageJournalAction *>(Record().id_ciaPendingActions[0])->pja_strName, CString("C"));
      EXPECT_EQ(static_cast<CPageJournalAction *>(Record().id_ciaPendingActions[3])->pja_strName, CString("B"));
      EXPECT_EQ(static_cast<CPageJournalAction *>(Record().id_ciaPendingActions[4])->pja_strName, CString("A"));
      CBaseControl *pbcCancel = guiGetControl(pdi->dlg_pibcCancel);
      if (pbcCancel != nullptr) {
        EXPECT_FALSE(guiIsNodeEnabled(pbcCancel)) << "no cancel while rolling back";
      }
    }
  }
}

// Unattended: the installing page goes first and finishes the wizard. A failure is not asked about (nobody
// would answer, and the box's default, Retry, would wait for ever): the installation is aborted and rolled
// back. A page that is not first, or that leads on to another page, asks as always.
TEST_F(InstallingPageTest, AnUnattendedInstallationAbortsAtAFailureWithoutAsking) {
  struct Case {
    const char *strWhat;
    const char *strFirstPage;
    const char *strNextAsFinish;
    size_t ctQuestions;
    std::vector<std::string> astrJournal;
    INDEX iResult;
  };
  const Case acase[] = {
      {"first and finishing: unattended", "DlgInstalling", "FINISH", 0, {"do A", "do B", "undo B", "undo A"}, IDR_FAILED},
      {"the first page's name in another case", "dlginstalling", "FINISH", 0, {"do A", "do B", "undo B", "undo A"},
       IDR_FAILED},
      {"another page first", "DlgWelcome", "FINISH", 1, {"do A", "do B", "do B", "do C"}, IDR_FINISH},
      {"first, but a page follows", "DlgInstalling", "", 1, {"do A", "do B", "do B", "do C"}, IDR_NEXT},
  };
  Set("DlgInstalling.Next", "DlgDone");
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    Set("InstallMode.FirstDialog", c.strFirstPage);
    Set("DlgInstalling.NextAsFinish", c.strNextAsFinish);
    QueueWithBFailingOnce({0});
    CLogWatch lw;
    CInsDlgInstalling *pdi = RunInstalling();
    ASSERT_NE(pdi, nullptr);
    EXPECT_EQ(g_installingQuestions.q_astrTexts.size(), c.ctQuestions);
    EXPECT_EQ(g_astrPageJournal, c.astrJournal);
    EXPECT_EQ(pdi->dlg_iResult, c.iResult);
    EXPECT_EQ(lw.Count(CMT_ERROR, "The installation is unattended: it is aborted after this error, without asking."),
              c.ctQuestions == 0 ? 1 : 0);
    EXPECT_EQ(insExitStatusFor(pdi->dlg_iResult, Record().id_istStatus), c.ctQuestions == 0 ? 1 : 0);
    // A finishing page has its Cancel disabled from the start; the rollback leaves it so without a report.
    EXPECT_EQ(lw.CountContaining("Code guard was activated"), 0);
    conCloseChannelFile(INS_LOG_CHANNEL);
  }
}

TEST_F(InstallingPageTest, ACancelConfirmedDuringAnActionLetsItFinishThenRollsBack) {
  Set("DlgInstalling.Next", "DlgDone");
  g_installingQuestions.q_aiAnswers = {0}; // Yes, cancel
  CPageJournalAction *pjaB = Action("B");
  pjaB->pja_bCancelPage = TRUE;
  Record().AddPendingAction(Action("A"));
  Record().AddPendingAction(pjaB);
  Record().AddPendingAction(Action("C"));
  CLogWatch lw;
  CInsDlgInstalling *pdi = RunInstalling();
  ASSERT_NE(pdi, nullptr);
  EXPECT_EQ(g_astrPageJournal, (std::vector<std::string>{"do A", "do B", "undo B", "undo A"}));
  // The rollback disables Cancel once, whether or not the cancel disabled it before.
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 0);
  EXPECT_FALSE(guiIsNodeEnabled(guiGetControl(pdi->dlg_pibcCancel)));
  EXPECT_EQ(pdi->dlg_iResult, IDR_FAILED) << "a cancel during the run ends as a failure, not as a cancel";
  EXPECT_EQ(Record().id_istStatus, IST_ERROR);
  ASSERT_EQ(g_installingQuestions.q_astrTexts.size(), 1u);
  EXPECT_EQ(g_installingQuestions.q_astrTexts[0], "Are you sure you want to cancel the installation?");
}

namespace {

// The window that a held step presses Escape in: the key waits for the page's next look at its input, as a
// click on Cancel waits while an action runs without reporting progress.
HostWindow g_hwHeldInput = HostWindow();
INDEX g_ctHeldSteps = 0;

void PressEscapeWhileHeld(const char *) {
  g_ctHeldSteps++;
  sysGetWindowBackend().InjectKey(g_hwHeldInput, 0x01, TRUE);
  sysGetWindowBackend().InjectKey(g_hwHeldInput, 0x01, FALSE);
}

} // namespace

// Escape (the Cancel question) pressed while the installation data is stored, the last action: a Yes to the
// question is honoured, everything is rolled back and the run fails. Pressed once the run is past what it can
// undo, it asks nothing and the installation stands.
TEST_F(InstallingPageTest, AYesToTheCancelQuestionIsHonouredUpToTheEndAndNotOfferedPastIt) {
  struct Case {
    const char *strHold;
    size_t ctQuestions;
    INDEX iResult;
    InstallationStatus istStatus;
    bool bRecordStays;
  };
  const Case aCases[] = {
      {"hold:1:do:CInstallActionStoreDatFile", 1, IDR_FAILED, IST_ERROR, false},
      {"hold:1:installed", 0, IDR_NEXT, IST_INSTALLED, true},
  };
  Set("DlgInstalling.Next", "DlgDone");
  // Nothing to copy: no copy looks at the input between the record and the end of the run.
  gtf_tdPrefix.Write("MediaList.lst", "");
  ASSERT_NE(ipt_inst.GetMainWindow(), nullptr);
  g_hwHeldInput = ipt_inst.GetMainWindow()->sw_hwHandle;
  const FFaultHoldHandler pfOld = sysSetFaultHoldHandler(&PressEscapeWhileHeld);
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strHold);
    g_installingQuestions = InstallingQuestions();
    g_installingQuestions.q_aiAnswers = {0}; // Yes, cancel
    g_ctHeldSteps = 0;
    ipt_inst.SetInstallationData(nullptr);
    std::filesystem::remove_all(gtf_tdPrefix.File("Dest"));
    CInstallActionStoreDatFile *piad = memNew<CInstallActionStoreDatFile>();
    piad->SetFile("Dest/Installation.dat");
    Record().AddPendingAction(piad);
    sysSetFaultRules(c.strHold);
    CInsDlgInstalling *pdi = RunInstalling();
    sysSetFaultRules(nullptr);
    ASSERT_NE(pdi, nullptr);
    // Whatever input is left is the page's to answer while it is still there.
    Settle();
    EXPECT_EQ(g_ctHeldSteps, 1);
    ASSERT_EQ(g_installingQuestions.q_astrTexts.size(), c.ctQuestions);
    if (c.ctQuestions > 0) {
      EXPECT_EQ(g_installingQuestions.q_astrTexts[0], "Are you sure you want to cancel the installation?");
    }
    EXPECT_EQ(pdi->dlg_iResult, c.iResult);
    EXPECT_EQ(Record().id_istStatus, c.istStatus);
    EXPECT_EQ(insExitStatusFor(pdi->dlg_iResult, Record().id_istStatus), c.bRecordStays ? 0 : 1);
    EXPECT_EQ(std::filesystem::exists(gtf_tdPrefix.File("Dest/Installation.dat")), c.bRecordStays);
    EXPECT_EQ(std::filesystem::exists(gtf_tdPrefix.File("Dest/Installation.log")), c.bRecordStays);
    EXPECT_FALSE(guiIsNodeEnabled(guiGetControl(pdi->dlg_pibcCancel)));
    if (c.bRecordStays) SaveScreen("InstallingPagePastUndo");
    conCloseChannelFile(INS_LOG_CHANNEL);
  }
  sysSetFaultHoldHandler(pfOld);
}

TEST_F(InstallingPageTest, PretendModeShowsEverythingAndTouchesNothing) {
  Set("PretendMode", "1");
  Set("DlgInstalling.Next", "DlgDone");
  Record().AddPendingAction(Action("A"));
  CInsDlgInstalling *pdi = RunInstalling();
  ASSERT_NE(pdi, nullptr);
  EXPECT_TRUE(g_astrPageJournal.empty());
  EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File("Dest")));
  EXPECT_EQ(pdi->dlg_iResult, IDR_NEXT);
  EXPECT_EQ(Record().id_istStatus, IST_INSTALLED);
  EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 3);
  // The last caption shown was the last action's: the copy's.
  EXPECT_NE(std::string(pdi->dlg_strCaption.ConstData()).find("One.txt"), std::string::npos) << pdi->dlg_strCaption.ConstData();
}

TEST_F(InstallingPageTest, AnUninstallationUndoesTheRecordAndAFinishingPageEndsTheWizard) {
  struct Case {
    const char *strWhat;
    const char *strNextAsFinish;
    INDEX iResult;
    const char *strNextDialog;
  };
  const Case acase[] = {
      {"a finishing uninstall page ends the wizard", "FINISH", IDR_FINISH, ""},
      {"a plain one goes on", "", IDR_NEXT, "DlgBye"},
  };
  Set("DlgInstalling.Uninstalling", "1");
  Set("DlgInstalling.Next", "DlgBye");
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    Set("DlgInstalling.NextAsFinish", c.strNextAsFinish);
    g_astrPageJournal.clear();
    ipt_inst.SetInstallationData(nullptr);
    for (const char *str : {"A", "B", "C"}) Record().id_ciaInstalledActions.Add(Action(str));
    CInsDlgInstalling *pdi = RunInstalling();
    ASSERT_NE(pdi, nullptr);
    EXPECT_TRUE(pdi->dlg_bUninstalling);
    EXPECT_EQ(g_astrPageJournal, (std::vector<std::string>{"undo C", "undo B", "undo A"}));
    EXPECT_EQ(pdi->dlg_iResult, c.iResult);
    EXPECT_STREQ(pdi->dlg_strNextDialog.ConstData(), c.strNextDialog);
    EXPECT_EQ(Record().id_istStatus, IST_UNINSTALLED);
    EXPECT_STREQ(pdi->dlg_strCaption.ConstData(), "Rolling back changes...");
    EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File("Dest"))) << "no action list is built";
  }
}

// An uninstallation set up as an unattended one (its page first, finishing the wizard) never waits for an
// answer: an undo that fails is logged, the others still run, and the program ends with a failure.
TEST_F(InstallingPageTest, AnUnattendedUninstallationWithAFailedUndoAsksNothingAndFails) {
  Set("UninstallMode.FirstDialog", "DlgInstalling");
  Set("DlgInstalling.Uninstalling", "1");
  Set("DlgInstalling.NextAsFinish", "FINISH");
  g_astrPageJournal.clear();
  g_installingQuestions = InstallingQuestions();
  ipt_inst.SetInstallationData(nullptr);
  CPageJournalAction *pjaB = Action("B");
  pjaB->pja_bUndoFails = TRUE;
  Record().id_ciaInstalledActions.Add(Action("A"));
  Record().id_ciaInstalledActions.Add(pjaB);
  Record().id_ciaInstalledActions.Add(Action("C"));
  CLogWatch lw;
  CInsDlgInstalling *pdi = RunInstalling();
  ASSERT_NE(pdi, nullptr);
  EXPECT_TRUE(g_installingQuestions.q_astrTexts.empty());
  EXPECT_EQ(g_astrPageJournal, (std::vector<std::string>{"undo C", "undo B", "undo A"}));
  EXPECT_EQ(lw.Count(CMT_ERROR, "B cannot be undone"), 1);
  EXPECT_EQ(pdi->dlg_iResult, IDR_FAILED);
  // The page says what could not be removed.
  EXPECT_STREQ(pdi->dlg_strCaption.ConstData(), "Some of the installed items could not be removed.\nB cannot be undone");
  EXPECT_EQ(insExitStatusFor(pdi->dlg_iResult, Record().id_istStatus), 1);
}

// An attended uninstallation that could not remove everything ends on the wizard's end page, which says what
// stayed in place of its usual text and waits for the user; the program still ends with a failure.
TEST_F(InstallingPageTest, AnAttendedUninstallationWithAFailedUndoEndsOnAPageThatSaysWhatStayed) {
  struct Case {
    const char *strWhat;
    const char *strErrorPage;
    const char *strEndPage;
  };
  const Case acase[] = {
      {"the next page", "", "DlgBye"},
      {"the page the ini gives for an error here", "DlgSorry", "DlgSorry"},
  };
  Set("DlgInstalling.Uninstalling", "1");
  Set("DlgInstalling.Next", "DlgBye");
  Set("DlgBye.Explanation", "Everything is removed.");
  EXPECT_FALSE(ipt_inst.HasRunFailed());
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    Set("DlgInstalling.OnErrorDialog", c.strErrorPage);
    g_installingQuestions = InstallingQuestions();
    ipt_inst.SetInstallationData(nullptr);
    CPageJournalAction *pjaB = Action("B");
    pjaB->pja_bUndoFails = TRUE;
    Record().id_ciaInstalledActions.Add(Action("A"));
    Record().id_ciaInstalledActions.Add(pjaB);
    CInsDlgInstalling *pdi = RunInstalling();
    ASSERT_NE(pdi, nullptr);
    EXPECT_TRUE(g_installingQuestions.q_astrTexts.empty());
    EXPECT_EQ(pdi->dlg_iResult, IDR_NEXT);
    EXPECT_STREQ(pdi->dlg_strNextDialog.ConstData(), c.strEndPage);
    const CString strPage = c.strEndPage;
    EXPECT_STREQ(ipt_inst.GetVariable(strPage + ".Explanation").ConstData(),
                 "Some of the installed items could not be removed.\nB cannot be undone");
    EXPECT_STREQ(ipt_inst.GetVariable(strPage + ".Title").ConstData(), "The uninstallation is incomplete");
    EXPECT_TRUE(ipt_inst.HasRunFailed());
  }
}

// The end page lists every item that stayed, however many, each once, and where the log that tells more lies,
// as the user knows the path; the log itself has each item once, as it was met.
TEST_F(InstallingPageTest, AnUninstallationThatLeftManyItemsListsEveryOneAndTheLogAsTheUserKnowsIt) {
  Set("DlgInstalling.Uninstalling", "1");
  Set("DlgInstalling.Next", "DlgBye");
  Set("SourceFolder", "$C:/Source/");
  gtf_tdPrefix.Write("Source/Installation.log", "the log\n");
  g_installingQuestions = InstallingQuestions();
  ipt_inst.SetInstallationData(nullptr);
  std::string strExpected = "Some of the installed items could not be removed.";
  for (int i = 0; i < 12; i++) {
    CPageJournalAction *pja = Action(("Item" + std::to_string(i)).c_str());
    pja->pja_bUndoFails = TRUE;
    Record().id_ciaInstalledActions.Add(pja);
  }
  // Undone from the last to the first.
  for (int i = 11; i >= 0; i--) strExpected += "\nItem" + std::to_string(i) + " cannot be undone";
  strExpected += "\nThe log C:\\Source\\Installation.log tells more.";
  CLogWatch lw;
  CInsDlgInstalling *pdi = RunInstalling();
  ASSERT_NE(pdi, nullptr);
  EXPECT_EQ(pdi->dlg_iResult, IDR_NEXT);
  EXPECT_EQ(std::string(ipt_inst.GetVariable("DlgBye.Explanation").ConstData()), strExpected);
  EXPECT_EQ(lw.CountContaining("Item7 cannot be undone"), 1);
}

TEST_F(InstallingPageTest, ARefusedMediaListFailsTheInstallationBeforeAnyAction) {
  gtf_tdPrefix.Write("MediaList.lst", "Data/One.txt\n../Outside.txt\n");
  Set("DlgInstalling.NextAsFinish", "FINISH");
  Record().AddPendingAction(Action("A"));
  CInsDlgInstalling *pdi = RunInstalling();
  ASSERT_NE(pdi, nullptr);
  EXPECT_EQ(pdi->dlg_iResult, IDR_FAILED);
  EXPECT_EQ(Record().id_istStatus, IST_ERROR);
  EXPECT_TRUE(g_astrPageJournal.empty());
  EXPECT_NE(std::string(pdi->dlg_strCaption.ConstData()).find("MediaList.lst(2)"), std::string::npos)
      << pdi->dlg_strCaption.ConstData();
  // Somebody attends this run: a box says why before the window goes.
  ASSERT_EQ(g_installingQuestions.q_astrTexts.size(), 1u);
  EXPECT_NE(g_installingQuestions.q_astrTexts[0].find("MediaList.lst(2)"), std::string::npos) << g_installingQuestions.q_astrTexts[0];
}

TEST(InstallerExitStatus, FollowsTheLastPageAndTheRecord) {
  struct Case {
    INDEX iResult;
    INDEX iStatus;
    INDEX iExit;
  };
  const Case acase[] = {
      {IDR_FINISH, IST_INSTALLED, 0}, {IDR_FINISH, IST_NONE, 0},     {IDR_NONE, IST_NONE, 0},
      {IDR_FAILED, IST_ERROR, 1},     {IDR_FAILED, IST_UNINSTALLED, 1}, {IDR_CANCELLED, IST_NONE, 2},
      {IDR_CANCELLED, IST_ERROR, 2},  // a finish on an error page after a rolled back installation still fails
      {IDR_FINISH, IST_ERROR, 1},
  };
  for (const Case &c : acase) {
    EXPECT_EQ(insExitStatusFor(c.iResult, c.iStatus), c.iExit) << c.iResult << " " << c.iStatus;
  }
}
