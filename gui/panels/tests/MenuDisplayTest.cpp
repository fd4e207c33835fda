// Menus in real windows of the display backend, on a virtual X server (Xvfb) unless a display is at hand: a
// menu opened from a real window opens its sub-menu on hover, a click on an item in the sub-menu's own popup
// runs the command and closes every menu, and a click outside closes them too.

#include "core/platform/MessagePump.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/VirtualDisplay.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/testing/GuiDisplayTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// The system's D-Bus library, which the video start-up opens, keeps one block until the process ends.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace {

int g_ctRuns = 0;
INDEX CountRun(void *) {
  g_ctRuns++;
  return 1;
}

void FillSub(ULONG, IMenuPanel *pimp) { pimp->AddItem("Run", IDENT("Command.Test.Run"), nullptr, IDENT()); }
void FillTop(ULONG, IMenuPanel *pimp) {
  CCustomMenuFiller cmf(0, &FillSub);
  pimp->AddSubMenu("Sub", &cmf);
  pimp->AddItem("Other", IDENT("Command.Test.Run"), nullptr, IDENT());
}

class MenuDisplayTest : public CGuiDisplayTestFixture {
protected:
  static HostWindow WindowOf(IMenuPanel *pimp) {
    CSystemWindow *psw = pimp == nullptr ? nullptr : IWindowAugment::Find(pimp->GetNode())->GetWindow();
    return psw == nullptr ? HostWindow(0) : psw->sw_hwHandle;
  }

};

TEST_F(MenuDisplayTest, HoverOpensTheSubMenuAClickInItsPopupRunsTheItemAndAClickOutsideClosesAll) {
  ASSERT_TRUE(UseDisplay());
  StartEngineGui(64, 64);
  UseTestFont();
  g_ctRuns = 0;
  CCommandHandler::RegisterCommand(guiGetSuperCommandHandler(), "Command.Test.Run", "", &CountRun, nullptr);

  IWorkPanel *piwp = guiCreateWorkPanel({40, 40, 240, 160}, "Setup", 0xA);
  ASSERT_NE(piwp, nullptr);
  IPlainNode *piButton = guiCreatePlainNode(piwp->GetNode(), CGNodeRect(Box2l{10, 10, 60, 30}), IDENT("Button"));
  ASSERT_TRUE(StepUntilIdle());
  CWindowBackend &wb = sysGetWindowBackend();
  IGuiNode *pinRoot = guiGetNodeInterface(guiGetRootNode());
  auto fOpen = [&]() {
    CCustomMenuFiller cmf(0, &FillTop);
    return guiSpawnMenu(pinRoot, &cmf, piButton->GetNode(), guiGetNodeScreenBox(piButton->GetNode()), GNS_BOTTOM,
                        FALSE);
  };

  IMenuPanel *pimpTop = fOpen();
  ASSERT_NE(pimpTop, nullptr);
  ASSERT_TRUE(StepUntilIdle());
  // Onto the spawner, the first row below the menu's frame: its sub-menu opens beside it.
  wb.InjectMouseMove(WindowOf(pimpTop), Vector2l{10, 8});
  ASSERT_TRUE(PumpUntil([&] { return guiGetTopMenu() != nullptr && guiGetTopMenu()->GetSubMenu() != nullptr; }));
  IMenuPanel *pimpSub = guiGetTopMenu()->GetSubMenu();
  const HostWindow hwSub = WindowOf(pimpSub);
  ASSERT_NE(hwSub, HostWindow(0));
  EXPECT_NE(hwSub, WindowOf(pimpTop)) << "each menu in a popup of its own";
  wb.InjectMouseMove(hwSub, Vector2l{10, 8});
  wb.InjectMouseButton(hwSub, Vector2l{10, 8}, HMB_LEFT, TRUE);
  wb.InjectMouseButton(hwSub, Vector2l{10, 8}, HMB_LEFT, FALSE);
  EXPECT_TRUE(PumpUntil([&] { return guiGetTopMenu() == nullptr && g_ctRuns == 1; }));
  EXPECT_EQ(g_ctRuns, 1);
  EXPECT_EQ(guiGetTopMenu(), nullptr);

  // Opened again, a press on the window outside the menus closes them.
  ASSERT_NE(fOpen(), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  CSystemWindow *pswMain = IWindowAugment::Find(piwp->GetNode())->GetWindow();
  // A point of the window's client area, right of the button and clear of the menu below it.
  wb.InjectMouseMove(pswMain->sw_hwHandle, Vector2l{150, 40});
  wb.InjectMouseButton(pswMain->sw_hwHandle, Vector2l{150, 40}, HMB_LEFT, TRUE);
  wb.InjectMouseButton(pswMain->sw_hwHandle, Vector2l{150, 40}, HMB_LEFT, FALSE);
  EXPECT_TRUE(PumpUntil([&] { return guiGetTopMenu() == nullptr; }));
  EXPECT_EQ(g_ctRuns, 1);
}

} // namespace
