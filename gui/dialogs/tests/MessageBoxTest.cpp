#include "gui/dialogs/MessageBox.h"

#include "core/base/CodeGuard.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/augments/ModalAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/controls/ButtonControl.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ScheduledActions.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/dialogs/tests/DialogTestSupport.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

TEST(MessageBoxButtons, FlagsGiveCaptionsDefaultAndCancel) {
  struct Case {
    ULONG ulFlags, ulDefault;
    std::vector<std::string> astrCaptions;
    INDEX iDefault, iCancel;
    const char *strIcon;
  };
  const Case acase[] = {
      {MBF_YESNOCANCEL, MBF_NO, {"&Yes", "&No", "&Cancel"}, 1, 2, ""},
      {MBF_YESNOCANCEL, MBF_CANCEL, {"&Yes", "&No", "&Cancel"}, 2, 2, ""},
      {MBF_YESNOCANCEL, 0, {"&Yes", "&No", "&Cancel"}, 0, 2, ""},
      {MBF_YESNO | MBF_QUESTION_IMG, MBF_NO, {"&Yes", "&No"}, 1, 1, "Icon.Question"},
      {MBF_OKCANCEL | MBF_STOP_IMG | MBF_WARNING_IMG, MBF_CANCEL, {"&Ok", "&Cancel"}, 1, 1, "Icon.Stop"},
      {MBF_OK | MBF_INFO_IMG, MBF_CANCEL, {"&Ok"}, 0, 0, "Icon.Info"},
      {5, MBF_OK, {}, -1, -1, ""},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.ulFlags);
    CMessageBoxButtons mbb;
    guiGetMessageBoxButtons(c.ulFlags, c.ulDefault, mbb);
    std::vector<std::string> astr;
    for (INDEX i = 0; i < mbb.mbb_astrCaptions.Count(); i++) astr.push_back(mbb.mbb_astrCaptions[i].ConstData());
    EXPECT_EQ(astr, c.astrCaptions);
    EXPECT_EQ(mbb.mbb_iDefault, c.iDefault);
    EXPECT_EQ(mbb.mbb_iCancel, c.iCancel);
    EXPECT_EQ(std::string(mbb.mbb_idIcon.ConstData()), c.strIcon);
  }
}

TEST(MessageBoxButtons, IndicesMapBackToFlags) {
  struct Case {
    ULONG ulFlags;
    INDEX iButton;
    ULONG ulResult;
  };
  const Case acase[] = {
      {MBF_YESNOCANCEL, 0, MBF_YES}, {MBF_YESNOCANCEL, 1, MBF_NO}, {MBF_YESNOCANCEL, 2, MBF_CANCEL},
      {MBF_YESNO, 1, MBF_NO},        {MBF_YESNO, -1, MBF_CANCEL},  {MBF_OKCANCEL, 0, MBF_OK},
      {MBF_OKCANCEL, 1, MBF_CANCEL}, {MBF_OK, 0, MBF_OK},          {0, 0, MBF_CANCEL},
  };
  for (const Case &c : acase) EXPECT_EQ(guiMessageBoxResultFlag(c.ulFlags, c.iButton), c.ulResult) << c.ulFlags;
}

class MessageBoxTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(512, 384);
  }
public:
  // What the nested loop does once the box runs: one step a pass; past the last one the box is ended so that
  // a wrong test fails instead of hanging.
  void Script(std::vector<std::function<void(CMessageBoxDlg *)>> afSteps) {
    mbt_afSteps = std::move(afSteps);
    mbt_iStep = 0;
    guiAddIdleCallback(&RunStep, this);
  }
  static void RunStep(void *pArgument) {
    MessageBoxTest *pt = static_cast<MessageBoxTest *>(pArgument);
    CMessageBoxDlg *pmbd = guiGetRunningMessageBox();
    if (pmbd != nullptr && pmbd->GetHost() != nullptr) {
      if (pt->mbt_iStep < pt->mbt_afSteps.size()) {
        pt->mbt_afSteps[pt->mbt_iStep++](pmbd);
      } else if (pt->mbt_iStep++ > pt->mbt_afSteps.size() + 20) {
        ADD_FAILURE() << "the box did not end";
        pmbd->EndModal();
        pmbd->Destroy();
      }
    }
    sysWakeMessageLoop();
  }
  void EndScript() { guiRemoveIdleCallback(&RunStep, this); }
  using CGuiTestFixture::StepUntilIdle;
  void PostKey(INDEX iScanCode) {
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScanCode, TRUE);
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScanCode, FALSE);
  }

protected:
  void TearDown() override {
    guiRemoveIdleCallback(&RunStep, this);
    CGuiTestFixture::TearDown();
  }

  std::vector<std::function<void(CMessageBoxDlg *)>> mbt_afSteps;
  size_t mbt_iStep = 0;
};

// A press of button i, as a button sends it to its box.
void PressButton(CMessageBoxDlg *pmbd, INDEX i) {
  guiPushCmdArgs();
  guiAddCmdArgINDEX(i);
  guiSendMessage(pmbd->GetHost(), IDENT("Message.MBButtonExecuted"));
  guiPopCmdArgs();
}

TEST_F(MessageBoxTest, TheYesNoQuestionIsAnsweredByEveryWayOfEndingIt) {
  struct Case {
    const char *strName;
    std::function<void(MessageBoxTest &, CMessageBoxDlg *)> fAnswer;
    ULONG ulResult;
  };
  const Case acase[] = {
      {"Enter gives the default", [](MessageBoxTest &t, CMessageBoxDlg *) { t.PostKey(SC_ENTER); }, MBF_NO},
      {"Escape gives the cancel choice", [](MessageBoxTest &t, CMessageBoxDlg *) { t.PostKey(SC_ESCAPE); }, MBF_NO},
      {"Yes pressed", [](MessageBoxTest &, CMessageBoxDlg *pmbd) { PressButton(pmbd, 0); }, MBF_YES},
      {"No pressed", [](MessageBoxTest &, CMessageBoxDlg *pmbd) { PressButton(pmbd, 1); }, MBF_NO},
      // The OS closing the box's window must not confirm the question.
      {"window closed", [](MessageBoxTest &, CMessageBoxDlg *pmbd) { guiRequestClose(pmbd->GetHost(), TRUE); },
       MBF_NO},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    Script({[&](CMessageBoxDlg *pmbd) { c.fAnswer(*this, pmbd); }});
    EXPECT_EQ(guiShowMessageBoxFlags("Setup", "Cancel the installation?", MBF_YESNO | MBF_QUESTION_IMG, MBF_NO),
              ULONG(c.ulResult));
    EXPECT_EQ(guiGetRunningMessageBox(), nullptr);
    EXPECT_EQ(guiGetModalDepth(), 0);
    guiRemoveIdleCallback(&RunStep, this);
  }
}

TEST_F(MessageBoxTest, ClosingAYesNoCancelBoxAnswersCancel) {
  Script({[](CMessageBoxDlg *pmbd) { guiRequestClose(pmbd->GetHost(), TRUE); }});
  EXPECT_EQ(guiShowMessageBoxFlags("", "Save?", MBF_YESNOCANCEL, MBF_YES), ULONG(MBF_CANCEL));
}

TEST_F(MessageBoxTest, ABoxWithoutButtonsStillEnds) {
  struct Case {
    const char *strName;
    std::function<void(MessageBoxTest &, CMessageBoxDlg *)> fAnswer;
  };
  const Case acase[] = {
      {"Enter", [](MessageBoxTest &t, CMessageBoxDlg *) { t.PostKey(SC_ENTER); }},
      {"Escape", [](MessageBoxTest &t, CMessageBoxDlg *) { t.PostKey(SC_ESCAPE); }},
      {"close", [](MessageBoxTest &, CMessageBoxDlg *pmbd) { guiRequestClose(pmbd->GetHost(), TRUE); }},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    Script({[&](CMessageBoxDlg *pmbd) { c.fAnswer(*this, pmbd); }});
    EXPECT_EQ(guiShowMessageBoxFlags("Setup", "odd", 5, MBF_OK), ULONG(MBF_CANCEL));
    guiRemoveIdleCallback(&RunStep, this);
  }
}

// The client size of a box with the text and the buttons, rejected once it has settled; the answer goes to
// piResult when given.
Vector2l ClientSizeOf(MessageBoxTest &mbt, const CString &strText, const std::vector<const char *> &astrButtons,
                      INDEX *piResult = nullptr) {
  Box2l boxClient = {};
  mbt.Script({[&](CMessageBoxDlg *pmbd) {
    mbt.StepUntilIdle();
    boxClient = guiGetClientBox(pmbd->GetHost());
    pmbd->Reject();
  }});
  CStaticStackArray<CString> astr;
  for (const char *str : astrButtons) astr.Push(CString(str));
  const INDEX iResult = guiShowMessageBox("T", strText, IDENT(), astr, 0, INDEX(astrButtons.size()) - 1);
  if (piResult != nullptr) *piResult = iResult;
  mbt.EndScript();
  return Vector2l{boxClient.GetWidth(), boxClient.GetHeight()};
}

TEST_F(MessageBoxTest, ThreeButtonsWithoutTextGiveA344By85ClientArea) {
  // 78 * 3 + 90 + 20 = 344 wide; max(0 + 52, 85) = 85 high.
  INDEX iResult = -1;
  const Vector2l vClient = ClientSizeOf(*this, "", {"A", "B", "C"}, &iResult);
  EXPECT_EQ(iResult, 2);
  EXPECT_EQ(vClient.x, 344);
  EXPECT_EQ(vClient.y, 85);
}

// The client area a text gives its box, in the test font (letters 7 pixels wide, spaces 3, lines 12 high): the
// width that fits the text and the row, the height of its lines.
TEST_F(MessageBoxTest, TheTextBreaksItsLinesAtLineFeedsAndWrapsALongLine) {
  const CTestFont tf("Font.Default_Normal");
  const auto ClientOf = [this](const std::string &strText) { return ClientSizeOf(*this, strText.c_str(), {"&Ok"}); };
  const std::string strWord = "abcdefghij"; // 70 pixels
  std::string strThree = strWord, strFive = strWord;
  for (INDEX i = 0; i < 2; i++) strThree += "\n" + strWord;
  for (INDEX i = 0; i < 4; i++) strFive += "\n" + strWord;
  const Vector2l vThree = ClientOf(strThree);
  const Vector2l vFive = ClientOf(strFive);
  // Two more line feeds, two more lines of 12 pixels; the box keeps its least width of 260.
  EXPECT_EQ(vFive.y - vThree.y, 2 * TESTFONT_CELL_HEIGHT);
  EXPECT_EQ(vThree.x, 260);
  EXPECT_EQ(vFive.x, 260);
  // Forty words in one line (2,917 pixels) wrap at spaces within the widest text of 440 pixels: six words a
  // line (435 pixels), seven lines.
  std::string strLong = strWord;
  for (INDEX i = 1; i < 40; i++) strLong += " " + strWord;
  const Vector2l vLong = ClientOf(strLong);
  EXPECT_LE(vLong.x, 440 + 20);
  EXPECT_GT(vLong.x, 400);
  EXPECT_EQ(vLong.y - vFive.y, 2 * TESTFONT_CELL_HEIGHT);
}

// The buttons of a box in their order in the tree: those of its client area, or (bTitleBar) the stock buttons
// that its title bar, a non-client decorator, carries.
void CollectButtons(CGuiNode *pgn, std::vector<CButtonControl *> &apbtc, BOOL bTitleBar = FALSE,
                    BOOL bBelowNonClient = FALSE) {
  CStaticStackArray<CGuiNode *> apgn;
  guiGetChildren(pgn, apgn);
  for (INDEX i = 0; i < apgn.Count(); i++) {
    const BOOL bNonClient = bBelowNonClient || apgn[i]->IsNonClient();
    if (bNonClient && !bTitleBar) continue;
    CButtonControl *pbtc = guiGetButtonControl(CGuiObject::GetInterface(apgn[i]));
    if (pbtc != nullptr && bNonClient == bTitleBar) apbtc.push_back(pbtc);
    CollectButtons(apgn[i], apbtc, bTitleBar, bNonClient);
  }
}

// The installer's case: the box over a captioned main window, whose client area lies below its caption.
class MessageBoxOverWorkPanelTest : public MessageBoxTest {
protected:
  void SetUp() override {
    MessageBoxTest::SetUp();
    ASSERT_NE(guiCreateWorkPanel({40, 30, 560, 430}, "Setup", 0xA), nullptr);
    StepUntilIdle();
  }
  void TearDown() override {
    if (guiGetWorkPanel() != nullptr) guiDestroyNode(guiGetWorkPanel()->GetNode());
    guiDeleteDestroyedObjects();
    MessageBoxTest::TearDown();
  }

public:
  // A left click in the middle of the box's button, where the box's window shows it.
  static void ClickButton(CMessageBoxDlg *pmbd, INDEX iButton) {
    std::vector<CButtonControl *> apbtc;
    CollectButtons(pmbd->GetHost(), apbtc);
    ASSERT_GT(apbtc.size(), size_t(iButton));
    EXPECT_STREQ(apbtc[size_t(iButton)]->GetCaption().ConstData(), pmbd->mbd_astrButtons[iButton].ConstData());
    ClickMiddle(pmbd, apbtc[size_t(iButton)]);
  }
  // A left click on the close button that the box's title bar carries for its stock.
  static void ClickTitleBarClose(CMessageBoxDlg *pmbd) {
    std::vector<CButtonControl *> apbtc;
    CollectButtons(pmbd->GetHost(), apbtc, TRUE);
    ASSERT_EQ(apbtc.size(), size_t(1)) << "the close action is the box's only stock action";
    ClickMiddle(pmbd, apbtc[0]);
  }
  static void ClickMiddle(CMessageBoxDlg *pmbd, CButtonControl *pbtc) {
    CSystemWindow *psw = guiFindNodeWindow(pmbd->GetHost());
    ASSERT_NE(psw, nullptr);
    ASSERT_NE(psw, sysGetMainWindow()) << "the box has a window of its own";
    const Box2l box = guiGetNodeWindowBox(pbtc);
    const Vector2l v = {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    CWindowBackend &wb = sysGetWindowBackend();
    wb.InjectMouseMove(psw->sw_hwHandle, v);
    wb.InjectMouseButton(psw->sw_hwHandle, v, HMB_LEFT, TRUE);
    wb.InjectMouseButton(psw->sw_hwHandle, v, HMB_LEFT, FALSE);
  }
  static void PostMainWindowKey(INDEX iScanCode) {
    sysGetWindowBackend().InjectKey(sysGetMainWindow()->sw_hwHandle, iScanCode, TRUE);
    sysGetWindowBackend().InjectKey(sysGetMainWindow()->sw_hwHandle, iScanCode, FALSE);
  }
};

TEST_F(MessageBoxOverWorkPanelTest, TheYesNoQuestionIsAnsweredByClicksKeysAndTheOsClose) {
  struct Case {
    const char *strName;
    std::function<void(CMessageBoxDlg *)> fAnswer;
    ULONG ulResult;
  };
  const Case acase[] = {
      {"Yes clicked", [](CMessageBoxDlg *pmbd) { ClickButton(pmbd, 0); }, MBF_YES},
      {"No clicked", [](CMessageBoxDlg *pmbd) { ClickButton(pmbd, 1); }, MBF_NO},
      {"Enter gives the default", [](CMessageBoxDlg *) { PostMainWindowKey(SC_ENTER); }, MBF_NO},
      {"Escape gives the cancel choice", [](CMessageBoxDlg *) { PostMainWindowKey(SC_ESCAPE); }, MBF_NO},
      {"the OS closes its window",
       [](CMessageBoxDlg *pmbd) { sysGetWindowBackend().InjectClose(guiFindNodeWindow(pmbd->GetHost())->sw_hwHandle); },
       MBF_NO},
      // Closing the box by its title bar must not confirm the question either.
      {"its title bar's close button clicked", [](CMessageBoxDlg *pmbd) { ClickTitleBarClose(pmbd); }, MBF_NO},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    Script({[](CMessageBoxDlg *) {}, [&](CMessageBoxDlg *pmbd) { c.fAnswer(pmbd); }});
    EXPECT_EQ(guiShowMessageBoxFlags("Setup", "Cancel the installation?", MBF_YESNO | MBF_QUESTION_IMG, MBF_NO),
              ULONG(c.ulResult));
    EXPECT_EQ(guiGetRunningMessageBox(), nullptr);
    EXPECT_EQ(guiGetModalDepth(), 0);
    guiRemoveIdleCallback(&RunStep, this);
  }
}

// The layers below the dialogs ask through the runner that this layer installs: a real box, here ended by
// a click on its only button.
TEST_F(MessageBoxOverWorkPanelTest, TheRunnerForTheLayersBelowShowsARealBox) {
  std::string strTitle;
  Script({[](CMessageBoxDlg *) {},
          [&](CMessageBoxDlg *pmbd) {
            strTitle = guiFindNodeWindow(pmbd->GetHost())->GetTitle().ConstData();
            EXPECT_EQ(pmbd->mbd_idIcon, IDENT("Icon.Warning"));
            ClickButton(pmbd, 0);
          }});
  EXPECT_EQ(guiRunMessageBox("Telmora", "Restart later.", MBF_OK | MBF_WARNING_IMG, MBF_OK), ULONG(MBF_OK));
  EXPECT_EQ(strTitle, "Telmora");
}

} // namespace
