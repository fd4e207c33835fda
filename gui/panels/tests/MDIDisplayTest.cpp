// The document area in real windows of the display backend, on a virtual X server (Xvfb) unless a display is
// at hand: three documents browsed by real keys, Tab pressed twice while Ctrl is held down, leave the third one
// in front and active once Ctrl goes up.

#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/VirtualDisplay.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/Captures.h"
#include "gui/core/NodeInterface.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/panels/MDIPanel.h"
#include "gui/panels/tests/MDITestSupport.h"
#include "gui/testing/GuiDisplayTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

constexpr INDEX MDID_SCAN_LCTRL = 0x1D, MDID_SCAN_TAB = 0x0F;

class MDIDisplayTest : public CGuiDisplayTestFixture {};

TEST_F(MDIDisplayTest, TwoTabsWithCtrlHeldBringTheThirdDocumentToTheFront) {
  ASSERT_TRUE(UseDisplay());
  StartEngineGui(64, 64);

  IWorkPanel *piwp = guiCreateWorkPanel({40, 40, 280, 200}, "Documents", 0xA);
  ASSERT_NE(piwp, nullptr);
  IMDIPanel *pimdi = guiCreateMDIPanel(guiGetNodeInterface(piwp->GetNode()), CGNodeRect(Box2l{0, 0, 200, 120}),
                                       IDENT("MDI"));
  ASSERT_NE(pimdi, nullptr);
  for (const char *str : {"A", "B", "C"}) mdtMakeDocument(pimdi, str);
  ASSERT_TRUE(StepUntilIdle());
  CGuiNode *pgnA = guiFindChild(pimdi->GetNode(), IDENT("A"), GFC_HIDDEN);
  IActivationAugment::Find(pgnA)->Activate(IDENT());
  pimdi->Activate();
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(mdtChildOrder(pimdi->GetNode()), "A B C");

  CSystemWindow *psw = IWindowAugment::Find(piwp->GetNode())->GetWindow();
  ASSERT_NE(psw, nullptr);
  CWindowBackend &wb = sysGetWindowBackend();
  wb.InjectFocus(psw->sw_hwHandle);
  wb.InjectKey(psw->sw_hwHandle, MDID_SCAN_LCTRL, TRUE);
  for (INDEX iTab = 0; iTab < 2; iTab++) {
    wb.InjectKey(psw->sw_hwHandle, MDID_SCAN_TAB, TRUE);
    wb.InjectKey(psw->sw_hwHandle, MDID_SCAN_TAB, FALSE);
  }
  EXPECT_TRUE(PumpUntil([&] { return mdtChildOrder(pimdi->GetNode()) == "C A B"; }))
      << mdtChildOrder(pimdi->GetNode());
  EXPECT_EQ(guiGetKeyboardCapture(), pimdi->GetNode()) << "Ctrl is still down";
  wb.InjectKey(psw->sw_hwHandle, MDID_SCAN_LCTRL, FALSE);
  EXPECT_TRUE(PumpUntil([&] { return !guiIsKeyboardCaptured() && !guiIsMouseCaptured(); }));
  EXPECT_EQ(mdtChildOrder(pimdi->GetNode()), "C A B");
  CGuiNode *pgnActive = guiGetActiveNode(IDENT("ActivationGroup.ActiveDocument"));
  ASSERT_NE(pgnActive, nullptr);
  EXPECT_EQ(guiGetNodeIdent(pgnActive), IDENT("C"));
}

} // namespace
