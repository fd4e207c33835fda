/*
 * Puts a menu test on a 200 by 200 window and drives menus through the same window messages a user
 * would cause. Click goes to the main window, while MoveIn, ButtonIn and ClickIn find a panel's
 * own window first, since a menu has a separate one. Each injected event is pumped before the call
 * returns, but layout settles only when the test calls StepUntilIdle.
 */
#include "gui/panels/tests/PanelTestSupport.h"

#include "core/base/CodeGuard.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/panels/MenuPanel.h"

#include <filesystem>
#include <fstream>

void CPanelTest::SetUp() {
  CGuiTestFixture::SetUp();
  // The sheet has to be on disk before the GUI starts, and the font is made only once the GUI
  // runs; TearDown drops the font first for the same reason.
  WriteBlankCursorSheet();
  StartEngineGui(200, 200);
  pt_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
}

void CPanelTest::TearDown() {
  pt_ptf.reset();
  CGuiTestFixture::TearDown();
}

CGuiNode *CPanelTest::Node(const char *strName, CGuiNode *pgnParent, Box2l box) {
  if (pgnParent == nullptr) pgnParent = guiGetRootNode();
  IPlainNode *pi = guiCreatePlainNode(pgnParent, CGNodeRect(box), IDENT(strName));
  return pi != nullptr ? pi->GetNode() : nullptr;
}

void CPanelTest::Click(PIX x, PIX y, INDEX iButton) {
  InjectMouseMove(x, y);
  InjectMouseButton(x, y, iButton, TRUE);
  InjectMouseButton(x, y, iButton, FALSE);
}

namespace {

HostWindow WindowOf(CGuiNode *pgnPanel) {
  IWindowAugment *piwa = pgnPanel == nullptr ? nullptr : IWindowAugment::Find(pgnPanel);
  CSystemWindow *psw = piwa == nullptr ? nullptr : piwa->GetWindow();
  // A missing panel, augment or window fails the test without stopping it: the caller goes on with
  // a default handle.
  EXPECT_NE(psw, nullptr) << "the panel has no window";
  return psw == nullptr ? HostWindow() : psw->sw_hwHandle;
}

} // namespace

void CPanelTest::MoveIn(CGuiNode *pgnPanel, PIX x, PIX y) {
  sysGetWindowBackend().InjectMouseMove(WindowOf(pgnPanel), {x, y});
  PumpMessages();
}

void CPanelTest::ButtonIn(CGuiNode *pgnPanel, PIX x, PIX y, INDEX iButton, BOOL bDown) {
  sysGetWindowBackend().InjectMouseButton(WindowOf(pgnPanel), {x, y}, iButton, bDown);
  PumpMessages();
}

void CPanelTest::ClickIn(CGuiNode *pgnPanel, PIX x, PIX y, INDEX iButton) {
  MoveIn(pgnPanel, x, y);
  ButtonIn(pgnPanel, x, y, iButton, TRUE);
  ButtonIn(pgnPanel, x, y, iButton, FALSE);
}

Box2l CPanelTest::BoxOf(IMenuPanel *pimp) { return pimp == nullptr ? Box2l{} : guiGetAbsoluteBox(pimp->GetNode()); }

CMenuPanel2 *CPanelTest::PanelOf(IMenuPanel *pimp) {
  return pimp == nullptr ? nullptr : guiGetMenuPanel(pimp->GetNode());
}

INDEX CPanelTest::MenuCount() {
  CStaticStackArray<CGuiNode *> apgn;
  guiGetChildren(guiGetRootNode(), apgn);
  INDEX ct = 0;
  for (INDEX i = 0; i < apgn.Count(); i++) {
    // A destroyed menu can still be among the root's children until the GUI has stepped, so
    // terminating ones are left out.
    if (guiGetMenuPanel(apgn[i]) != nullptr && !CGuiObject::IsTerminating(apgn[i])) ct++;
  }
  return ct;
}

CGuardWatch::CGuardWatch() { dbgRearmCodeGuards(); }
int CGuardWatch::Count() const { return gw_lw.CountContaining("Code guard was activated"); }
