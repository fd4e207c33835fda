// A 3D view flies in a real window of the display backend, on a virtual X server (Xvfb) unless a display is at
// hand: Escape takes off, the pointer moved by the X server turns the camera, a pointer near the edge of the
// work panel is put back in its middle, and Escape lands.

#include "core/base/Memory.h"
#include "core/platform/Cursor.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "editor/View3DControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/Captures.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/testing/GuiDisplayTestFixture.h"

#include <gtest/gtest.h>

// The system's D-Bus library, which the video start-up opens, keeps one block until the process ends; the
// leak check of the sanitiser build would otherwise fail this test whenever a display is present.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace {

constexpr INDEX SCAN_ESCAPE = 0x01;

class View3DDisplayTest : public CGuiDisplayTestFixture {};

TEST_F(View3DDisplayTest, EscapeFliesThePointerTurnsTheCameraAndIsRecentredNearTheEdge) {
  ASSERT_TRUE(UseDisplay());
  StartEngineGui(64, 64);
  IWorkPanel *piwp = guiCreateWorkPanel({40, 40, 320, 240}, "Fly", 0xA);
  ASSERT_NE(piwp, nullptr);
  CView3DControl *pv = edGetView3DControl(guiCreateControl(piwp->GetNode(), IDENT("Control.View3D"),
                                                           CGNodeRect(Box2l{0, 0, 280, 200}), IDENT("View")));
  ASSERT_NE(pv, nullptr);
  CView3DSettings vs;
  pv->SetSettings(vs);
  ASSERT_TRUE(StepUntilIdle());
  CSystemWindow *psw = IWindowAugment::Find(piwp->GetNode())->GetWindow();
  ASSERT_NE(psw, nullptr);
  CWindowBackend &wb = sysGetWindowBackend();
  wb.InjectFocus(psw->sw_hwHandle);
  guiSetFocusedControl(pv);
  const Box2l boxPanel = guiGetAbsoluteBox(piwp->GetNode());
  const Vector2l vCentre{boxPanel.x0 + (boxPanel.x1 - boxPanel.x0) / 2, boxPanel.y0 + (boxPanel.y1 - boxPanel.y0) / 2};
  sysSetCursorPos(vCentre);
  ASSERT_TRUE(PumpUntil([&] { return guiGetFocusedControl() == pv; }));

  wb.InjectKey(psw->sw_hwHandle, SCAN_ESCAPE, TRUE);
  wb.InjectKey(psw->sw_hwHandle, SCAN_ESCAPE, FALSE);
  ASSERT_TRUE(PumpUntil([&] { return pv->IsFlying() == TRUE; }));
  EXPECT_EQ(guiGetMouseCapture(), pv);
  EXPECT_EQ(guiGetKeyboardCapture(), pv);

  // The X server moves the pointer 20 pixels right: the camera turns left.
  const FLOAT fHeading = pv->vc_vfpFlyPlacement.vfp_vViewOrient.x;
  sysSetCursorPos(Vector2l{vCentre.x + 20, vCentre.y});
  EXPECT_TRUE(PumpUntil([&] { return pv->vc_vfpFlyPlacement.vfp_vViewOrient.x < fHeading; }));
  // Near the left edge: the camera turns right and the pointer goes back to the middle of the work panel.
  const FLOAT fTurned = pv->vc_vfpFlyPlacement.vfp_vViewOrient.x;
  sysSetCursorPos(Vector2l{boxPanel.x0 + 10, vCentre.y});
  EXPECT_TRUE(PumpUntil([&] {
    return pv->vc_vfpFlyPlacement.vfp_vViewOrient.x > fTurned && wb.GetCursorPos() == vCentre;
  })) << wb.GetCursorPos().x << "," << wb.GetCursorPos().y;

  wb.InjectKey(psw->sw_hwHandle, SCAN_ESCAPE, TRUE);
  wb.InjectKey(psw->sw_hwHandle, SCAN_ESCAPE, FALSE);
  EXPECT_TRUE(PumpUntil([&] { return !pv->IsFlying() && !guiIsMouseCaptured() && !guiIsKeyboardCaptured(); }));
}

} // namespace
