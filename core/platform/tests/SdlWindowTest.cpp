// The display backend with a real window: on the display at hand, or on a virtual X server when one can be
// started. Without either the test skips itself.

#include "WindowFixture.h"
#include "core/testing/VirtualDisplay.h"

#include "XServerWindows.h"

#include <SDL.h>

#include <thread>
#include <vector>

// The system's D-Bus library, which the video start-up opens, keeps one block until the process ends; the
// leak check of the sanitiser build would otherwise fail this test whenever a display is present.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

// Each test gets the display backend on a display (or skips itself without one) and leaves windows in memory
// again for the tests after it, however it ends.
class SdlWindow : public ::testing::Test {
protected:
  void SetUp() override {
    if (!sw_vd.Use()) GTEST_SKIP() << "No display, and no virtual X server (Xvfb) to start.";
    CWindowBackend *pwb = sysCreateDisplayBackend();
    ASSERT_NE(pwb, nullptr) << "A display is present, but the display backend did not start.";
    sysSetWindowBackend(pwb);
    sw_bStarted = TRUE;
  }
  void TearDown() override {
    if (!sw_bStarted) return;
    sysStopWindowSystem();
    sysSetWindowBackend(new COffscreenBackend);
  }
  // The program's main window, shown.
  static CSystemWindow *MakeMainWindow(const char *strTitle, const Box2l &box) {
    CSystemWindow *psw = sysCreateWindow(nullptr, strTitle, box, SWF_APPWINDOW | SWF_SHOW, SWP_CLIENT);
    if (psw != nullptr) sysSetMainWindow(psw);
    return psw;
  }

  CVirtualDisplay sw_vd;
  BOOL sw_bStarted = FALSE;
};

TEST_F(SdlWindow, RealWindowShowsAndReadsBackItsPixels) {
  EXPECT_STREQ(sysGetWindowBackend().GetName(), "sdl");

  std::vector<SystemWindowEvent> aswe;
  auto record = [](CSystemWindow *, SystemWindowEvent *pswe, void *pData) -> BOOL {
    static_cast<std::vector<SystemWindowEvent> *>(pData)->push_back(*pswe);
    return FALSE;
  };
  CSystemWindow *pswMain = MakeMainWindow("Telmora window test", {40, 40, 360, 280});
  ASSERT_NE(pswMain, nullptr);
  sysSetWindowHandler(pswMain, record, &aswe);
  EXPECT_EQ(sysProcessMessages(), 1);
  EXPECT_EQ(pswMain->GetClientRect().GetWidth(), 320);
  EXPECT_EQ(pswMain->GetClientRect().GetHeight(), 240);

  CWindowSurface *psur = pswMain->GetDC();
  ASSERT_NE(psur, nullptr);
  ASSERT_EQ(psur->ws_iWidth, 320);
  ASSERT_EQ(psur->ws_iHeight, 240);
  for (INDEX y = 0; y < psur->ws_iHeight; y++) {
    for (INDEX x = 0; x < psur->ws_iWidth; x++)
      psur->Row(y)[x] = 0xFF000000 | ULONG(x << 16) | ULONG(y);
  }
  pswMain->ReleaseDC();
  CWindowSurface surface;
  ASSERT_TRUE(sysGetWindowBackend().GetSurface(pswMain->sw_hwHandle, surface));
  EXPECT_EQ(surface.Row(100)[200], 0xFF000000u | (200u << 16) | 100u);

  // Input injected into the display backend comes out as from the offscreen one.
  aswe.clear();
  sysGetWindowBackend().InjectKey(pswMain->sw_hwHandle, 0x1E, TRUE);
  sysProcessMessages();
  bool bKey = false;
  for (const SystemWindowEvent &swe : aswe)
    bKey = bKey || swe == KeyEvent(48, FALSE, SWK_PRESS);
  EXPECT_TRUE(bKey);

  pswMain->SetTitle("Renamed");
  EXPECT_STREQ(pswMain->GetTitle(), "Renamed");
  sysStopWindowSystem();
  EXPECT_EQ(sysGetMainWindow(), nullptr);
}


// A message box's window is made out of sight, shown as it opens and placed by its first layout, just before
// its first picture: on the display it is where it was placed, not where it was made.
TEST_F(SdlWindow, AWindowPlacedJustBeforeItsFirstPictureStaysWhereItWasPlaced) {
  CSystemWindow *pswMain = MakeMainWindow("Telmora owner", {100, 100, 600, 475});
  ASSERT_NE(pswMain, nullptr);
  EXPECT_EQ(sysProcessMessages(), 1);

  CSystemWindow *pswBox = sysCreateWindow(nullptr, "Telmora box", {-128, -128, -96, -96}, SWF_NOCAPTION, SWP_CLIENT);
  ASSERT_NE(pswBox, nullptr);
  pswBox->Show();
  const Box2l boxPlaced = {240, 230, 460, 345};
  pswBox->SetRect(boxPlaced, TRUE, FALSE);
  ASSERT_NE(pswBox->GetDC(), nullptr);
  pswBox->ReleaseDC();
  sysProcessMessages();

  const XServerBox xsb = tstXServerBoxOf("Telmora box");
  const Box2l boxShown = {xsb.x, xsb.y, xsb.x + xsb.w, xsb.y + xsb.h};
  EXPECT_EQ(boxShown.x0, 240);
  EXPECT_EQ(boxShown.y0, 230);
  EXPECT_EQ(boxShown.GetWidth(), 220);
  EXPECT_EQ(boxShown.GetHeight(), 115);
  // What the backend reads back agrees with the display.
  EXPECT_EQ(sysGetWindowBackend().GetClientScreenBox(pswBox->sw_hwHandle), boxShown);

  sysDestroyWindow(pswBox);
}

// A question box is closed as soon as the wait that its click ended is over. The wake-up of a waiting pump
// reaches the display as an event sent to one of the program's windows: a message posted while nobody waits
// sends none (it would go to whatever window that wait had, closed by now), and is found in the queue by the
// next wait instead, which returns at once.
TEST_F(SdlWindow, AMessagePostedWhileNobodyWaitsSendsNothingToTheDisplayAndIsFoundByTheNextWait) {
  CSystemWindow *pswMain = MakeMainWindow("Telmora owner", {100, 100, 600, 475});
  ASSERT_NE(pswMain, nullptr);
  CSystemWindow *pswBox = sysCreateWindow(nullptr, "Telmora box", {240, 230, 460, 345}, SWF_NOCAPTION | SWF_SHOW,
                                          SWP_CLIENT);
  ASSERT_NE(pswBox, nullptr);
  EXPECT_EQ(sysProcessMessages(), 1);
  const HostWindow hwBox = pswBox->sw_hwHandle;
  sysDestroyWindow(pswBox);
  EXPECT_EQ(sysProcessMessages(), 1);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  // From this thread and from another one, to the closed box and to the live window.
  CHostMessage msgToClosed;
  msgToClosed.hm_eType = HM_MOUSEHOVER;
  msgToClosed.hm_hwWindow = hwBox;
  sysGetWindowBackend().PostHostMessage(msgToClosed);
  std::thread thPoster([&] {
    CHostMessage msg;
    msg.hm_eType = HM_WAKE;
    msg.hm_hwWindow = pswMain->sw_hwHandle;
    sysGetWindowBackend().PostHostMessage(msg);
  });
  thPoster.join();
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT), 0)
      << "a wake-up went to the display while nobody waited";

  // Both are in the queue: the wait does not block, and the message to the closed box comes out first.
  sysGetWindowBackend().WaitHostMessage();
  CHostMessage msg;
  ASSERT_TRUE(sysGetWindowBackend().PeekHostMessage(msg, TRUE));
  EXPECT_EQ(msg.hm_eType, HM_MOUSEHOVER);
  EXPECT_EQ(msg.hm_hwWindow, hwBox);
  ASSERT_TRUE(sysGetWindowBackend().PeekHostMessage(msg, TRUE));
  EXPECT_EQ(msg.hm_eType, HM_WAKE);

}

// A box of the program's own over its main window (a question, a folder chooser) takes the display's keyboard
// focus as it is shown; when it goes, or is hidden, the focus comes back to the main window, as the program
// takes it to be. Without a window manager, as here, nobody else would bring it back, and the display would
// send the keys that the user types next to no window.
TEST_F(SdlWindow, TheKeyboardFocusOfTheDisplayComesBackToTheOwnerWhenItsBoxGoes) {
  struct Case {
    const char *strWhat;
    bool bDestroy;
  };
  const Case aCases[] = {{"destroyed", true}, {"hidden", false}};
  CSystemWindow *pswMain = MakeMainWindow("Telmora owner", {100, 100, 600, 475});
  ASSERT_NE(pswMain, nullptr);
  sysProcessMessages();
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CSystemWindow *pswBox = sysCreateWindow(nullptr, "Telmora box", {240, 230, 460, 345},
                                            SWF_NOCAPTION | SWF_SHOW, SWP_CLIENT);
    ASSERT_NE(pswBox, nullptr);
    sysProcessMessages();
    ASSERT_EQ(tstXServerFocusTitle(), "Telmora box");
    if (c.bDestroy) {
      sysDestroyWindow(pswBox);
    } else {
      pswBox->Hide();
    }
    sysProcessMessages();
    EXPECT_EQ(tstXServerFocusTitle(), "Telmora owner");
    EXPECT_EQ(sysGetWindowBackend().GetFocus(), pswMain->sw_hwHandle);
    if (!c.bDestroy) sysDestroyWindow(pswBox);
  }
}
