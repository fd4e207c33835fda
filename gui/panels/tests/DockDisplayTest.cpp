// Docking in real windows of the display backend, on a virtual X server (Xvfb) unless a display is at hand:
// a carrier panel's own window, dragged by its title bar into the left band of a dock target's window, docks
// there in a strip and carries its cargo on.

#include "core/platform/MessagePump.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/VirtualDisplay.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/core/SkinRegistries.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/panels/CarrierAugment.h"
#include "gui/panels/CarrierPanel.h"
#include "gui/panels/DockPanel.h"
#include "gui/panels/DockSourceAugment.h"
#include "gui/panels/DockTargetAugment.h"
#include "gui/testing/GuiDisplayTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

class DockDisplayTest : public CGuiDisplayTestFixture {
protected:
  static HostWindow WindowOf(CGuiNode *pgn) {
    IWindowAugment *piwa = pgn == nullptr ? nullptr : IWindowAugment::Find(pgn);
    CSystemWindow *psw = piwa == nullptr ? nullptr : piwa->GetWindow();
    return psw == nullptr ? HostWindow(0) : psw->sw_hwHandle;
  }
  // A point of a node in the window of another node, in that window's coordinates.
  static Vector2l InWindowOf(CGuiNode *pgnWindow, const Vector2l &vRoot) {
    const Box2l box = guiGetNodeScreenBox(pgnWindow);
    return {vRoot.x - box.x0, vRoot.y - box.y0};
  }

};

TEST_F(DockDisplayTest, ACarrierPanelDraggedByItsTitleBarIntoATargetsBandDocksThere) {
  ASSERT_TRUE(UseDisplay());
  WriteBlankCursorSheet();
  StartEngineGui(64, 64);
  UseTestFont();
  guiRegisterFont(IDENT("Font.Default_Bold"), "Font.Default_Normal.fnt");

  IWorkPanel *piwp = guiCreateWorkPanel({40, 40, 340, 240}, "Frame", 0xA);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgnFrame = piwp->GetNode();
  ASSERT_NE(guiAttachDockTargetAugment(pgnFrame), nullptr);
  IPlainNode *piTool = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{400, 60, 520, 200}), IDENT("Tool"));
  CGuiNode *pgnTool = piTool->GetNode();
  ICarrierAugment *pica = guiAttachCarrierAugment(pgnTool);
  ASSERT_NE(pica, nullptr);
  ASSERT_NE(pica->Carry(nullptr, nullptr, GNO_EXACT, nullptr, GNO_NEXT, FALSE), nullptr);
  ICarrierPanel *picp = pica->GetCarrier();
  ASSERT_NE(picp, nullptr);
  CGuiNode *pgnPanel = picp->GetNode();
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_NE(WindowOf(pgnPanel), HostWindow(0));
  ASSERT_NE(WindowOf(pgnFrame), HostWindow(0));
  EXPECT_NE(WindowOf(pgnPanel), WindowOf(pgnFrame)) << "the panel floats in a window of its own";

  ITitleBarDecorator *pitb = ITitleBarDecorator::Find(guiGetNodeInterface(pgnPanel), IDENT("Ident.CarrierTitleBar"));
  ASSERT_NE(pitb, nullptr);
  const Box2l boxTitle = guiGetNodeScreenBox(pitb->GetNode());
  const Vector2l vGrip = InWindowOf(pgnPanel, {boxTitle.x0 + 20, (boxTitle.y0 + boxTitle.y1) / 2});
  const Box2l boxFrame = guiGetNodeScreenClientBox(pgnFrame);
  // Inside the frame's left band (its first 10 pixels), half way down.
  const Vector2l vBand = InWindowOf(pgnFrame, {boxFrame.x0 + 4, (boxFrame.y0 + boxFrame.y1) / 2});

  CWindowBackend &wb = sysGetWindowBackend();
  wb.InjectMouseMove(WindowOf(pgnPanel), vGrip);
  wb.InjectMouseButton(WindowOf(pgnPanel), vGrip, HMB_LEFT, TRUE);
  ASSERT_TRUE(PumpUntil([&] { return guiGetDockSourceCapture()->dsamc_pgnCapturer.Get() == pgnPanel; }));
  wb.InjectMouseMove(WindowOf(pgnFrame), vBand);
  EXPECT_TRUE(PumpUntil([&] { return guiGetNodeDockSide(pgnPanel) == GNS_LEFT; }));
  wb.InjectMouseButton(WindowOf(pgnFrame), vBand, HMB_LEFT, FALSE);
  EXPECT_TRUE(PumpUntil([&] { return !guiIsMouseCaptured(); }));

  EXPECT_EQ(guiFindDockSourceAugment(pgnPanel)->GetTarget(), pgnFrame);
  EXPECT_EQ(picp->GetAlignment(), GND_VERTICAL);
  EXPECT_EQ(pica->GetCarrier(), picp);
  IDockPanel *pidp = guiGetNodeDockPanel(pgnPanel);
  ASSERT_NE(pidp, nullptr);
  // As wide as the panel was (120), which is less than half the frame.
  EXPECT_EQ(pidp->GetSize(), 120);
}

} // namespace
