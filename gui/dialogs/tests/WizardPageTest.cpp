// A wizard page as the installer builds it: a modal dialog held in a holder inside the work panel, its
// controls bound to the page's own data.

#include "core/base/Memory.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/DataSource.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/dialogs/Dialog.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/dialogs/tests/DialogTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A control that counts its refreshes from the data.
class CCountingControl : public CBaseControl {
public:
  INDEX cc_ctUpdates = 0;
  BOOL UpdateFromData() override {
    cc_ctUpdates++;
    return FALSE;
  }
};

CGuiObject *CreateCounting() { return memNew<CCountingControl>(); }
IGuiObject *CreateCountingInterface() { return memNew<IBaseControl>(); }
void InitNothing(IDENT, IGuiObject *) {}

class CPage : public CDialog, public CDataSource {
public:
  std::vector<std::string> p_astrCalls;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX) override { return CMetaPointer(); }
  BOOL OnAccept() override {
    p_astrCalls.push_back("accept");
    return TRUE;
  }
  BOOL OnReject() override {
    p_astrCalls.push_back("reject");
    return TRUE;
  }
};

class WizardPageTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(160, 120);
    guiRegisterObjectKind(IDENT("Control.TestCounting"), IDENT("Control.Base"), &CreateCounting,
                          &CreateCountingInterface, &InitNothing, nullptr, &ClassInitNothing);
    IWorkPanel *piwp = guiCreateWorkPanel({0, 0, 160, 120}, "Setup", WPF_CANVAS);
    ASSERT_NE(piwp, nullptr);
    piwp->Activate();
    IHolderControl *pihc = guiCreateHolderControl(piwp->GetNode(), CGNodeRect(Box2l{0, 0, 160, 100}), IDENT("Pages"));
    ASSERT_NE(pihc, nullptr);
    wpt_pgnPages = pihc->GetNode();
  }
  CPage *NewPage(CCountingControl *&pcc) {
    CPage *pp = memNew<CPage>();
    CSmartObject::AddRef(pp);
    EXPECT_NE(pp->Create(CGNodeRect(Box2l{0, 0, 160, 100}), "", IDENT("Page"), 0x44, IDENT("Control.Holder"),
                         wpt_pgnPages),
              nullptr);
    const SLONG aslRect[4] = {10, 10, 60, 30};
    IBaseControl *pibc = pp->CreateControl(IDENT("Control.TestCounting"), aslRect, IDENT("Value"));
    pcc = static_cast<CCountingControl *>(guiGetControl(pibc));
    EXPECT_NE(pcc, nullptr);
    pcc->SetDataPath(CDataPath(pp), "");
    IActivationAugment::Attach(pcc)->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    return pp;
  }
  CGuiNode *wpt_pgnPages = nullptr;
};

TEST_F(WizardPageTest, ABoundControlRefreshesInIdleOnlyWhileUnfocused) {
  CCountingControl *pcc = nullptr;
  CPage *pp = NewPage(pcc);
  ASSERT_NE(pcc, nullptr);
  StepUntilIdle();
  const INDEX ctUnfocused = pcc->cc_ctUpdates;
  EXPECT_GT(ctUnfocused, 0);
  guiSetFocusedControl(pcc);
  StepUntilIdle();
  const INDEX ctAtFocus = pcc->cc_ctUpdates;
  guiWakeMessageLoop();
  StepUntilIdle();
  EXPECT_EQ(pcc->cc_ctUpdates, ctAtFocus);
  pp->Destroy();
  StepUntilIdle();
  CSmartObject::Release(pp);
}

TEST_F(WizardPageTest, ControlsOfADyingSourceAreUnbound) {
  CCountingControl *pcc = nullptr;
  CPage *pp = NewPage(pcc);
  ASSERT_NE(pcc, nullptr);
  const Handle<CGuiNode> hgnControl(pcc);
  pp->DisableAutoDestruct();
  CGuiNode *pgnHost = pp->GetHost();
  ASSERT_NE(pgnHost, nullptr);
  // The host holds the page: without the test's reference it lives on, and its control stays bound.
  CSmartObject::Release(pp);
  ASSERT_NE(hgnControl.Get(), nullptr);
  EXPECT_TRUE(pcc->GetDataPath()->HasRoot());
  // The control moves out and the host goes, taking the page with it: the control must not keep a dangling
  // source.
  guiSetParent(pcc, wpt_pgnPages);
  guiDestroyNode(pgnHost);
  StepUntilIdle();
  ASSERT_NE(hgnControl.Get(), nullptr);
  EXPECT_FALSE(pcc->GetDataPath()->HasRoot());
}

} // namespace
