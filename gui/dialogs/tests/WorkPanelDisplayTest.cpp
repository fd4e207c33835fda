// The work panel in a real window of the display backend, on a virtual X server (Xvfb, one of the build's
// dependencies) unless a display is at hand: it paints, its pixels are read back, and an input script drives
// it as it drives the offscreen backend.

#include "core/platform/InputScript.h"
#include "core/platform/MessagePump.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/VirtualDisplay.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/RootNode.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/dialogs/tests/DialogTestSupport.h"
#include "gui/testing/GuiDisplayTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The system's D-Bus library, which the video start-up opens, keeps one block until the process ends; the
// leak check of the sanitiser build would otherwise fail this test whenever a display is present.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace {

INDEX FillGreenAlways(void *, CGuiObject *, CDrawPort *pdp) {
  gfuBeginDrawPort(pdp, TRUE);
  gfuFillDrawPort(COL_GREEN);
  gfuPopDrawPort();
  return 1;
}

void CountKeys(const CHostMessage &msg, void *pData) {
  if (msg.hm_eType == HM_KEYDOWN) (*static_cast<INDEX *>(pData))++;
}

class WorkPanelDisplayTest : public CGuiDisplayTestFixture {
protected:
  void TearDown() override {
    sysStopInputScript();
    CGuiDisplayTestFixture::TearDown();
  }
};

COLOR SurfacePixel(CSystemWindow *psw, INDEX x, INDEX y) {
  CWindowSurface ws;
  if (!sysGetWindowBackend().GetSurface(psw->sw_hwHandle, ws) || x >= ws.ws_iWidth || y >= ws.ws_iHeight) return 0;
  return ws.Row(y)[x];
}

TEST_F(WorkPanelDisplayTest, PaintsIntoARealWindowAndFollowsAnInputScript) {
  ASSERT_TRUE(UseDisplay());
  StartEngineGui(64, 64);
  ASSERT_STREQ(sysGetWindowBackend().GetName(), "sdl");

  IWorkPanel *piwp = guiCreateWorkPanel({40, 40, 240, 160}, "Setup", 0xA);
  ASSERT_NE(piwp, nullptr);
  IPlainNode *pi = guiCreatePlainNode(piwp->GetNode(), CGNodeRect(Box2l{10, 10, 50, 30}), IDENT("Child"));
  guiSubscribePaint(pi->GetNode(), IDENT("Event.Paint"), nullptr, &FillGreenAlways);
  ASSERT_TRUE(StepUntilIdle());
  CSystemWindow *psw = IWindowAugment::Find(piwp->GetNode())->GetWindow();
  EXPECT_EQ(psw, sysGetMainWindow());
  EXPECT_EQ(SurfacePixel(psw, 5, 5), COL_WORKPANEL_BACK);
  EXPECT_EQ(SurfacePixel(psw, 20, 20), COL_GREEN);
  EXPECT_EQ(SurfacePixel(psw, 49, 29), COL_GREEN);
  EXPECT_EQ(SurfacePixel(psw, 50, 29), COL_WORKPANEL_BACK);

  const std::string strScript = gtf_tdPrefix.File("drive.script");
  std::ofstream(strScript) << "move 20 20\nkey Escape\nidle\nsave shot.tga\n";
  INDEX ctKeys = 0;
  sysAddMessageObserver(&CountKeys, &ctKeys);
  sysStartInputScript(strScript.c_str());
  // The X server's own events (exposure, focus, the pointer's crossing) wake the loop too, as many as a loaded
  // machine makes of them: the bound only keeps a script that stalls from hanging the test.
  for (INDEX i = 0; i < 2000 && sysIsInputScriptRunning(); i++) {
    PumpMessages();
    sysWaitForEvents(TRUE);
  }
  PumpMessages();
  sysRemoveMessageObserver(&CountKeys, &ctKeys);
  EXPECT_FALSE(sysIsInputScriptRunning());
  EXPECT_EQ(ctKeys, 1);
  const Vector2l vCursor = sysGetWindowBackend().GetCursorPos();
  const Box2l boxClient = sysGetWindowBackend().GetClientScreenBox(psw->sw_hwHandle);
  EXPECT_EQ(vCursor.x - boxClient.x0, 20);
  EXPECT_EQ(vCursor.y - boxClient.y0, 20);

  // The picture: an 18-byte header, then rows from the top, four bytes a pixel (blue, green, red, alpha).
  std::ifstream ifs(gtf_tdPrefix.File("shot.tga"), std::ios::binary);
  ASSERT_TRUE(ifs);
  const std::vector<unsigned char> aub((std::istreambuf_iterator<char>(ifs)), std::istreambuf_iterator<char>());
  ASSERT_GT(aub.size(), 18u);
  const INDEX iWidth = aub[12] | (aub[13] << 8);
  const size_t iPixel = 18 + size_t(20 * iWidth + 20) * 4;
  ASSERT_GE(aub.size(), iPixel + 4);
  EXPECT_EQ(aub[iPixel + 0], 0x00);
  EXPECT_EQ(aub[iPixel + 1], 0xFF) << "green where the child painted";
  EXPECT_EQ(aub[iPixel + 2], 0x00);
}

// Answers a box from the GUI's idle pass once its window is there: records where the backend has the box's
// window and which window lies at its middle, then closes it.
struct CBoxProbe {
  Box2l bp_boxWindow = {0, 0, 0, 0};
  HostWindow bp_hwBox = 0;
  HostWindow bp_hwAtMiddle = 0;
  INDEX bp_ctPasses = 0;
};

void ProbeBox(void *pArgument) {
  CBoxProbe &bp = *static_cast<CBoxProbe *>(pArgument);
  CMessageBoxDlg *pmbd = guiGetRunningMessageBox();
  if (pmbd == nullptr || pmbd->GetHost() == nullptr) return;
  CSystemWindow *psw = guiFindNodeWindow(pmbd->GetHost());
  // A few passes first, so that the box is placed and shown as the user would see it.
  if (psw == nullptr || ++bp.bp_ctPasses < 5) {
    sysWakeMessageLoop();
    return;
  }
  CWindowBackend &wb = sysGetWindowBackend();
  bp.bp_hwBox = psw->sw_hwHandle;
  bp.bp_boxWindow = wb.GetWindowBox(psw->sw_hwHandle);
  bp.bp_hwAtMiddle = wb.WindowFromPoint(
      Vector2l{(bp.bp_boxWindow.x0 + bp.bp_boxWindow.x1) / 2, (bp.bp_boxWindow.y0 + bp.bp_boxWindow.y1) / 2});
  pmbd->Reject();
}

TEST_F(WorkPanelDisplayTest, AMessageBoxIsCentredOnTheInstallersWindowAndOnTop) {
  ASSERT_TRUE(UseDisplay());
  StartEngineGui(64, 64);
  IWorkPanel *piwp = guiCreateWorkPanel({120, 90, 620, 465}, "Setup", 0xA);
  ASSERT_NE(piwp, nullptr);
  ASSERT_TRUE(StepUntilIdle());
  CSystemWindow *pswMain = IWindowAugment::Find(piwp->GetNode())->GetWindow();
  ASSERT_NE(pswMain, nullptr);
  // The owner is the work panel: the window's client area, below the caption the display gives it.
  const Box2l boxMain = sysGetWindowBackend().GetClientScreenBox(pswMain->sw_hwHandle);

  CBoxProbe bp;
  guiAddIdleCallback(&ProbeBox, &bp);
  CStaticStackArray<CString> astrButtons;
  astrButtons.Push(CString("&Retry"));
  astrButtons.Push(CString("&Ignore"));
  astrButtons.Push(CString("&Abort"));
  guiShowMessageBox("", "Error while writing to file.\nNo space left on device", IDENT("Icon.Warning"), astrButtons, 0, 2);
  guiRemoveIdleCallback(&ProbeBox, &bp);

  ASSERT_NE(bp.bp_hwBox, HostWindow(0)) << "the box never showed";
  EXPECT_NE(bp.bp_hwBox, pswMain->sw_hwHandle);
  // Its middle is the installer window's middle (a pixel of rounding either way), far from the corner where a
  // window waits to be placed.
  EXPECT_LE(std::abs((bp.bp_boxWindow.x0 + bp.bp_boxWindow.x1) - (boxMain.x0 + boxMain.x1)), 2);
  EXPECT_LE(std::abs((bp.bp_boxWindow.y0 + bp.bp_boxWindow.y1) - (boxMain.y0 + boxMain.y1)), 2);
  EXPECT_GT(bp.bp_boxWindow.x0, boxMain.x0);
  EXPECT_GT(bp.bp_boxWindow.y0, boxMain.y0);
  // Over the installer's window: its middle shows the box.
  EXPECT_EQ(bp.bp_hwAtMiddle, bp.bp_hwBox);
}

} // namespace
