// The message pump: the paint pass and its order of events, the size pass, the blocking counter, the idle
// step and waking a waiting pump from another thread.

#include "WindowFixture.h"

#include "core/platform/SyncEvent.h"

#include <atomic>
#include <thread>

namespace {

std::vector<std::pair<CSystemWindow *, SystemWindowEventType>>
Sequence(const std::vector<CRecordedEvent> &aEvents) {
  std::vector<std::pair<CSystemWindow *, SystemWindowEventType>> a;
  for (const CRecordedEvent &re : aEvents)
    a.push_back({re.re_psw, re.re_swe.swe_eType});
  return a;
}

ULONG PixelAt(COffscreenBackend &ob, const CSystemWindow *psw, INDEX x, INDEX y) {
  CWindowSurface surface;
  ob.GetSurface(psw->sw_hwHandle, surface);
  return surface.Row(y)[x];
}

const ULONG BACKGROUND = 0xFF404040;

} // namespace

class MessagePumpTest : public WindowFixture {};

TEST_F(MessagePumpTest, PaintPassFramesThePaintsOfEachWindowOnce) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *pswA = Create(pswMain, {0, 0, 50, 50}, SWF_NOCAPTION | SWF_SHOW);
  CSystemWindow *pswB = Create(pswMain, {60, 0, 110, 50}, SWF_NOCAPTION | SWF_SHOW);
  Settle();
  pswB->Invalidate();
  pswA->Invalidate();
  pswB->Invalidate();
  pswMain->Invalidate();
  pswA->Invalidate();
  EXPECT_EQ(sysProcessMessages(), 1);
  using Seq = std::vector<std::pair<CSystemWindow *, SystemWindowEventType>>;
  EXPECT_EQ(Sequence(wf_aEvents), (Seq{{pswMain, SWE_UPDATE},
                                       {pswMain, SWE_FRAME_BEGIN},
                                       {pswMain, SWE_PAINT},
                                       {pswA, SWE_PAINT},
                                       {pswB, SWE_PAINT},
                                       {pswMain, SWE_FRAME_END}}));
  // Nothing is left for the next pass.
  wf_aEvents.clear();
  sysProcessMessages();
  EXPECT_TRUE(wf_aEvents.empty());
}

TEST_F(MessagePumpTest, InvalidatingOnlyHiddenWindowsSendsOnlyTheUpdate) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *pswHidden = Create(pswMain, {0, 0, 50, 50}, SWF_NOCAPTION);
  Settle();
  pswHidden->Invalidate();
  sysProcessMessages();
  EXPECT_EQ(TypesOf(pswMain), (std::vector<SystemWindowEventType>{SWE_UPDATE}));
  EXPECT_TRUE(TypesOf(pswHidden).empty());
}

TEST_F(MessagePumpTest, SystemPaintedWindowsGetTheBrushInsteadOfPaintEvents) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *psw = Create(pswMain, {0, 0, 50, 50}, SWF_NOCAPTION | SWF_SYSTEMPAINTED | SWF_SHOW);
  Settle();
  CWindowSurface *psur = psw->GetDC();
  psur->Row(7)[9] = 0xFF123456;
  psw->ReleaseDC();
  psw->Invalidate();
  sysProcessMessages();
  EXPECT_TRUE(TypesOf(psw).empty());
  EXPECT_EQ(PixelAt(*wf_pob, psw, 9, 7), BACKGROUND);
}

TEST_F(MessagePumpTest, BackgroundIsErasedOnlyUntilTheFirstPaintPass) {
  CSystemWindow *pswMain = CreateMain();
  sysProcessMessages();
  EXPECT_EQ(PixelAt(*wf_pob, pswMain, 0, 0), BACKGROUND);
  EXPECT_EQ(PixelAt(*wf_pob, pswMain, 391, 267), BACKGROUND);

  CWindowSurface *psur = pswMain->GetDC();
  psur->Row(0)[0] = 0xFF0000FF;
  pswMain->ReleaseDC();
  // A resize lays the background bare, but after the first paint pass it is left to the engine.
  wf_pob->InjectResize(pswMain->sw_hwHandle, 500, 300);
  sysProcessMessages();
  EXPECT_EQ(PixelAt(*wf_pob, pswMain, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(*wf_pob, pswMain, 450, 10), 0u);
}

TEST_F(MessagePumpTest, SizePassSendsOneEventPerMovedWindow) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *psw = Create(pswMain, {0, 0, 50, 50}, SWF_NOCAPTION | SWF_SHOW);
  Settle();
  psw->SetRect({10, 10, 60, 60}, FALSE, FALSE);
  psw->SetRect({20, 20, 80, 80}, FALSE, FALSE);
  wf_pob->InjectMove(pswMain->sw_hwHandle, {200, 150});
  sysProcessMessages();
  // The resized child is painted again; the moved main window only hears of the move.
  EXPECT_EQ(TypesOf(psw), (std::vector<SystemWindowEventType>{SWE_RECT_CHANGED, SWE_PAINT}));
  EXPECT_EQ(TypesOf(pswMain)[0], SWE_RECT_CHANGED);
  EXPECT_EQ(pswMain->GetRect(), (Box2l{200, 150, 600, 450}));
  EXPECT_EQ(pswMain->GetClientRect(), (Box2l{204, 178, 596, 446}));
}

TEST_F(MessagePumpTest, ResizeByTheUserReachesTheStoredRectangles) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  wf_pob->InjectResize(pswMain->sw_hwHandle, 640, 480);
  sysProcessMessages();
  EXPECT_EQ(pswMain->GetClientRect(), (Box2l{104, 128, 744, 608}));
  EXPECT_EQ(pswMain->GetRect(), (Box2l{100, 100, 748, 612}));
  CWindowSurface surface;
  wf_pob->GetSurface(pswMain->sw_hwHandle, surface);
  EXPECT_EQ(surface.ws_iWidth, 640);
  EXPECT_EQ(surface.ws_iHeight, 480);
}

TEST_F(MessagePumpTest, BlockingHoldsPaintsBackAndEndsThePumpAfterOnePass) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  sysBeginBlocking();
  pswMain->Invalidate();
  EXPECT_EQ(sysProcessMessages(), 1);
  EXPECT_TRUE(wf_aEvents.empty());
  sysEndBlocking();
  sysProcessMessages();
  EXPECT_EQ(TypesOf(pswMain),
            (std::vector<SystemWindowEventType>{SWE_UPDATE, SWE_FRAME_BEGIN, SWE_PAINT, SWE_FRAME_END}));
}

namespace {

BOOL g_bInvalidated = FALSE;

BOOL InvalidateAgainOnFirstPaint(CSystemWindow *psw, SystemWindowEvent *pswe, void *pData) {
  WindowFixture::Record(psw, pswe, pData);
  if (pswe->swe_eType == SWE_PAINT && !g_bInvalidated) {
    g_bInvalidated = TRUE;
    psw->Invalidate();
  }
  return FALSE;
}

} // namespace

TEST_F(MessagePumpTest, InvalidationDuringThePaintPassGetsAnotherPass) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  g_bInvalidated = FALSE;
  sysSetWindowHandler(pswMain, &InvalidateAgainOnFirstPaint, this);
  pswMain->Invalidate();
  sysProcessMessages();
  const std::vector<SystemWindowEventType> aePass = {SWE_UPDATE, SWE_FRAME_BEGIN, SWE_PAINT, SWE_FRAME_END};
  std::vector<SystemWindowEventType> aeTwice = aePass;
  aeTwice.insert(aeTwice.end(), aePass.begin(), aePass.end());
  EXPECT_EQ(TypesOf(pswMain), aeTwice);
}

TEST_F(MessagePumpTest, IdleStepSendsPreIdleThenIdle) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  sysWaitForEvents(FALSE);
  EXPECT_EQ(TypesOf(pswMain), (std::vector<SystemWindowEventType>{SWE_PRE_IDLE, SWE_IDLE}));
}

TEST_F(MessagePumpTest, IdleStepGivesWayToAWaitingMessage) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  wf_pob->InjectKey(pswMain->sw_hwHandle, 0x1E, TRUE);
  sysWaitForEvents(TRUE);
  EXPECT_EQ(TypesOf(pswMain), (std::vector<SystemWindowEventType>{SWE_PRE_IDLE}));
  wf_aEvents.clear();
  // And to a redraw that is due.
  sysProcessMessages();
  wf_aEvents.clear();
  pswMain->Invalidate();
  CHostMessage msg;
  while (wf_pob->PeekHostMessage(msg, TRUE))
    sysWindowProc(msg);
  sysWaitForEvents(TRUE);
  EXPECT_EQ(TypesOf(pswMain), (std::vector<SystemWindowEventType>{SWE_PRE_IDLE}));
}

namespace {

// Generous: a wait only runs this long when the code under test is broken, and then it fails instead of
// hanging the run.
const ULONG PUMP_WAIT_LIMIT_MS = 20000;

// Signals when the pump starts to wait for the host.
class CWaitSignallingBackend : public COffscreenBackend {
public:
  explicit CWaitSignallingBackend(CSyncEvent &evWaiting) : wsb_pevWaiting(&evWaiting) {}
  void WaitHostMessage() override {
    wsb_pevWaiting->Set();
    COffscreenBackend::WaitHostMessage();
  }

private:
  CSyncEvent *wsb_pevWaiting;
};

} // namespace

TEST_F(MessagePumpTest, WakeFromAnotherThreadEndsTheWait) {
  CSyncEvent evWaiting;
  evWaiting.Create(0);
  wf_pob = new CWaitSignallingBackend(evWaiting);
  sysSetWindowBackend(wf_pob);
  CSystemWindow *pswMain = CreateMain();
  Settle();
  std::thread th([&] {
    if (evWaiting.Wait(PUMP_WAIT_LIMIT_MS)) sysWakeMessageLoop();
  });
  sysWaitForEvents(TRUE);
  th.join();
  // The wait ended on the wake-up message to the main window.
  CHostMessage msg;
  ASSERT_TRUE(wf_pob->PeekHostMessage(msg, TRUE));
  EXPECT_EQ(msg.hm_eType, HM_WAKE);
  EXPECT_EQ(msg.hm_hwWindow, pswMain->sw_hwHandle);
}

TEST_F(MessagePumpTest, WakeJustBeforeTheWaitIsNotLost) {
  // Without a main window the idle step goes straight to the wait: a wake that came first must end it. The
  // watchdog only rescues a wait that would never end.
  CSyncEvent evDone;
  evDone.Create(SEF_MANUALRESET);
  std::atomic<bool> bRescued{false};
  std::thread thWatchdog([&] {
    if (evDone.Wait(PUMP_WAIT_LIMIT_MS)) return;
    bRescued = true;
    CHostMessage msg;
    msg.hm_eType = HM_WAKE;
    sysGetWindowBackend().PostHostMessage(msg);
  });
  sysWakeMessageLoop();
  sysWaitForEvents(TRUE);
  evDone.Set();
  thWatchdog.join();
  EXPECT_FALSE(bRescued);
}
