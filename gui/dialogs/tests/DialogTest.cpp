#include "gui/dialogs/Dialog.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/LogWatch.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/ModalAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr INDEX SC_ENTER = 0x1C;
constexpr INDEX SC_ESCAPE = 0x01;

class CTestDialog : public CDialog {
public:
  std::vector<std::string> td_astrCalls;
  BOOL td_bAgreeReject = TRUE;
  BOOL OnAccept() override {
    td_astrCalls.push_back("accept");
    return TRUE;
  }
  BOOL OnReject() override {
    td_astrCalls.push_back("reject");
    return td_bAgreeReject;
  }
  BOOL OnClose() override {
    td_astrCalls.push_back("close");
    return TRUE;
  }
  void OnData() { td_astrCalls.push_back("data"); }
};

using Calls = std::vector<std::string>;

class DialogTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(128, 128);
  }
  void TearDown() override {
    for (CTestDialog *ptd : dt_aptd) CSmartObject::Release(ptd);
    dt_aptd.clear();
    CGuiTestFixture::TearDown();
  }
  // A wizard-page style dialog: modal, held in a holder under the root.
  CTestDialog *NewPage(const char *strIdent) {
    CTestDialog *ptd = memNew<CTestDialog>();
    CSmartObject::AddRef(ptd);
    dt_aptd.push_back(ptd);
    IGuiNode *pin = ptd->Create(CGNodeRect(Box2l{0, 0, 100, 80}), "", IDENT(strIdent), DCF_MODAL | 0x4,
                                IDENT("Control.Holder"), nullptr);
    EXPECT_NE(pin, nullptr);
    // Keys reach the routers along the focus: the page takes it, as a control on it would.
    IActivationAugment::Attach(ptd->GetHost())->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    guiSetFocusedControl(ptd->GetHost());
    StepUntilIdle();
    return ptd;
  }
  static INDEX RootChildren() {
    CStaticStackArray<CGuiNode *> agn;
    guiGetChildren(guiGetRootNode(), agn);
    return agn.Count();
  }

  // Steps that the idle passes of a modal run take, one a pass; past the last one the run is ended so that
  // a wrong test fails instead of hanging.
  void Script(CTestDialog *ptd, std::vector<std::function<void()>> afSteps) {
    dt_afSteps = std::move(afSteps);
    dt_iStep = 0;
    dt_ptdRun = ptd;
    guiAddIdleCallback(&RunStep, this);
  }
  static void RunStep(void *pArgument) {
    DialogTest *pt = static_cast<DialogTest *>(pArgument);
    if (pt->dt_iStep < pt->dt_afSteps.size()) {
      pt->dt_afSteps[pt->dt_iStep++]();
    } else if (pt->dt_ptdRun->GetHost() != nullptr && IModalAugment::Find(pt->dt_ptdRun->GetHost())->IsModal()) {
      ADD_FAILURE() << "the script ended before the run";
      pt->dt_ptdRun->EndModal();
    }
    sysWakeMessageLoop();
  }
public:
  void Press(INDEX iScanCode) { PressKeys({iScanCode}); }

protected:
  void PostKey(INDEX iScanCode) {
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScanCode, TRUE);
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScanCode, FALSE);
  }

  std::vector<CTestDialog *> dt_aptd;
  std::vector<std::function<void()>> dt_afSteps;
  size_t dt_iStep = 0;
  CTestDialog *dt_ptdRun = nullptr;
};

TEST_F(DialogTest, EveryWayOfEndingAPageAnswersItOnce) {
  struct Case {
    const char *strName;
    std::function<void(DialogTest &, CTestDialog *)> fEnd;
    Calls astrCalls;
  };
  const Case acase[] = {
      {"Accept", [](DialogTest &, CTestDialog *ptd) { EXPECT_TRUE(ptd->Accept()); }, {"accept", "close"}},
      {"Reject", [](DialogTest &, CTestDialog *ptd) { EXPECT_TRUE(ptd->Reject()); }, {"reject", "close"}},
      {"Enter", [](DialogTest &t, CTestDialog *) { t.Press(SC_ENTER); }, {"accept", "close"}},
      {"Escape", [](DialogTest &t, CTestDialog *) { t.Press(SC_ESCAPE); }, {"reject", "close"}},
      // The OS closing the window is a forced request: it must still run the reject path.
      {"forced close", [](DialogTest &, CTestDialog *ptd) { EXPECT_TRUE(guiRequestClose(ptd->GetHost(), TRUE)); },
       {"reject"}},
      {"close from elsewhere",
       [](DialogTest &, CTestDialog *ptd) { EXPECT_TRUE(guiRequestClose(ptd->GetHost(), FALSE)); },
       {"reject", "close"}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CTestDialog *ptd = NewPage("Page");
    c.fEnd(*this, ptd);
    StepUntilIdle();
    EXPECT_EQ(ptd->td_astrCalls, c.astrCalls);
    EXPECT_EQ(ptd->GetHost(), nullptr);
    EXPECT_TRUE(ptd->dlg_pdi->di_ulFlags & DIF_ENDED);
  }
}

TEST_F(DialogTest, ARefusedRejectKeepsThePageWhileCloseEndsItQuietly) {
  CTestDialog *ptd = NewPage("Page");
  ptd->td_bAgreeReject = FALSE;
  EXPECT_FALSE(guiRequestClose(ptd->GetHost(), FALSE));
  EXPECT_NE(ptd->GetHost(), nullptr);
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"reject"}));
  ptd->td_astrCalls.clear();
  EXPECT_TRUE(ptd->Close());
  StepUntilIdle();
  EXPECT_EQ(ptd->GetHost(), nullptr);
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"close"}));
}

TEST_F(DialogTest, WithoutAutoDestructAcceptAsksButKeepsThePage) {
  CTestDialog *ptd = NewPage("Page");
  ptd->DisableAutoDestruct();
  EXPECT_FALSE(ptd->Accept());
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"accept"}));
  EXPECT_NE(ptd->GetHost(), nullptr);
}

TEST_F(DialogTest, ASniffedAcceptIsIgnoredWhenDisabledAndAfterTheEnd) {
  CTestDialog *ptd = NewPage("Page");
  ptd->DisableAccept();
  EXPECT_EQ(ptd->AcceptDelayed(), 0);
  EXPECT_FALSE(ptd->dlg_pdi->di_ulFlags & DIF_HANDLE_DELAYS);
  ptd->EnableAccept();
  EXPECT_EQ(ptd->AcceptDelayed(), 0);
  EXPECT_TRUE(ptd->dlg_pdi->di_ulFlags & DIF_HANDLE_DELAYS);
  // The delayed accept runs on the next step.
  StepUntilIdle();
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"accept", "close"}));
  EXPECT_EQ(ptd->GetHost(), nullptr);
}

TEST_F(DialogTest, ASecondCreateIsRefusedAndTheFirstHostStays) {
  CTestDialog *ptd = NewPage("Page");
  CGuiNode *pgnHost = ptd->GetHost();
  const INDEX ctBefore = RootChildren();
  CLogWatch lw;
  dbgRearmCodeGuards();
  EXPECT_EQ(ptd->Create(CGNodeRect(Box2l{0, 0, 10, 10}), "", IDENT("Again"), 0x44, IDENT("Control.Holder"), nullptr),
            nullptr);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
  EXPECT_EQ(ptd->GetHost(), pgnHost);
  EXPECT_EQ(RootChildren(), ctBefore);
}

TEST_F(DialogTest, AHostStyleThatMakesNoNodeLeavesNothingBehind) {
  CTestDialog *ptd = memNew<CTestDialog>();
  CSmartObject::AddRef(ptd);
  dt_aptd.push_back(ptd);
  const INDEX ctBefore = RootChildren();
  EXPECT_EQ(ptd->Create(CGNodeRect(Box2l{0, 0, 10, 10}), "", IDENT("X"), 0x44, IDENT("Augment.Hover"), nullptr),
            nullptr);
  StepUntilIdle();
  EXPECT_EQ(ptd->GetHost(), nullptr);
  EXPECT_EQ(RootChildren(), ctBefore);
}

TEST_F(DialogTest, AModalPageRunsUntilEnterOrEscapeAnswersIt) {
  struct Case {
    INDEX iScanCode;
    const char *strCall;
  };
  const Case acase[] = {{SC_ENTER, "accept"}, {SC_ESCAPE, "reject"}};
  for (const Case &c : acase) {
    CTestDialog *ptd = NewPage("Page");
    Script(ptd, {[&] { PostKey(c.iScanCode); }});
    ptd->DoModal();
    guiRemoveIdleCallback(&RunStep, this);
    EXPECT_EQ(ptd->td_astrCalls, (Calls{c.strCall, "close"}));
    EXPECT_EQ(ptd->GetHost(), nullptr);
  }
}

TEST_F(DialogTest, DoModalWithoutTheModalFlagReportsAndReturns) {
  CTestDialog *ptd = memNew<CTestDialog>();
  CSmartObject::AddRef(ptd);
  dt_aptd.push_back(ptd);
  ASSERT_NE(ptd->Create(CGNodeRect(Box2l{0, 0, 10, 10}), "", IDENT("P"), 0, IDENT("Control.Holder"), nullptr), nullptr);
  CLogWatch lw;
  dbgRearmCodeGuards();
  ptd->DoModal();
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
  EXPECT_NE(ptd->GetHost(), nullptr);
}

TEST_F(DialogTest, CallbackRecordsGoWithTheDialogAndEventsReachItsMethods) {
  CTestDialog *ptd = NewPage("Page");
  CDialogDataCallback *pddc = ptd->CreateDataCallback(static_cast<FDialogDataMethod>(&CTestDialog::OnData));
  ASSERT_NE(pddc, nullptr);
  (pddc->ddc_pdlg->*pddc->ddc_pfMethod)();
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"data"}));
  EXPECT_EQ(guiFindDialog(IDENT("Page"), TRUE, TRUE), ptd);
  // Freed with the dialog (the leak checker watches the records).
}

} // namespace
