/*
 * Drives the canvas functions through an API table whose entries log their calls, then checks that
 * log together with the state left in the canvases, the current draw port and the globals. A test
 * opens windows on an offscreen backend, wraps them in canvases and swaps, resizes, reads or
 * destroys those. The log in CGfxRecorder is shared static state, so tests that compare a whole
 * sequence clear it first, and gr_gaAnswers makes chosen entries fail. Canvases are destroyed by
 * the test that makes them, windows by the fixture afterwards. The last test puts working entries
 * in the table and follows real pixels from a back buffer to a window.
 */
#include "engine/gfx/tests/GfxRecorder.h"

#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"

#include <cstring>
#include <vector>

namespace {

// Gives each test a fresh offscreen backend and restores the main canvas and finish setting, which
// are globals that would otherwise carry over into the next test.
class CanvasTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    ct_pob = new COffscreenBackend;
    sysSetWindowBackend(ct_pob);
    ct_pwcSavedMain = gfx_pwcMainCanvas;
    ct_iSavedFinish = gfx_iFinish;
    // With finishing off, a swap logs Present alone; tests that want Finish calls set the value
    // themselves.
    gfx_iFinish = 0;
  }

  void TearDown() override {
    // A test that stops at a failed ASSERT can leave full-screen flags set, so they are cleared
    // before anything is torn down.
    gfx_ulAPIFlags = 0;
    // Windows go in the reverse order of their creation.
    for (auto it = ct_apsw.rbegin(); it != ct_apsw.rend(); ++it)
      sysDestroyWindow(*it);
    gfx_pwcMainCanvas = ct_pwcSavedMain;
    gfx_iFinish = ct_iSavedFinish;
    GfxRecorderFixture::TearDown();
  }

  // A window without caption or border: its client area is its box.
  CSystemWindow *Window(const Box2l &box) {
    // Without a frame, {10, 20, 330, 260} gives a client area of exactly 320 x 240, so tests can
    // derive canvas sizes from the box. The fixture keeps the pointer and destroys the window in
    // TearDown; tests must not do so.
    CSystemWindow *psw = sysCreateWindow(nullptr, "Canvas", box, SWF_NOCAPTION, SWP_WINDOW);
    ct_apsw.push_back(psw);
    return psw;
  }

  CWindowCanvas *Canvas(const Box2l &box) {
    CWindowCanvas *pwc = gfxCreateWindowCanvas(Window(box), GFX_DMAIN);
    // EXPECT, because ASSERT returns without a value and would not compile in a function that
    // returns a pointer. The caller has to destroy the canvas.
    EXPECT_NE(pwc, nullptr);
    return pwc;
  }

  // The canvases presented, in order, with their not-first flags.
  static std::vector<std::pair<const void *, SQUAD>> Presented() {
    std::vector<std::pair<const void *, SQUAD>> a;
    // The recorder keeps the canvas as the call's object and the flag as its first argument; other
    // logged calls are filtered out.
    for (const CGfxCall &gc : CGfxRecorder::Calls("Present"))
      a.emplace_back(gc.gc_pObject, gc.gc_asqArgs[0]);
    return a;
  }

  COffscreenBackend *ct_pob = nullptr;
  std::vector<CSystemWindow *> ct_apsw;
  CWindowCanvas *ct_pwcSavedMain = nullptr;
  INDEX ct_iSavedFinish = 0;
};

TEST_F(CanvasTest, WindowCanvasTakesTheWindowsClientSize) {
  CSystemWindow *psw = Window({10, 20, 330, 260});
  CWindowCanvas *pwc = gfxCreateWindowCanvas(psw, GFX_DMAIN);
  ASSERT_NE(pwc, nullptr);
  EXPECT_EQ(pwc->cv_pixWidth, 320);
  EXPECT_EQ(pwc->cv_pixHeight, 240);
  EXPECT_EQ(pwc->wc_ctFrames, 0);
  EXPECT_EQ(pwc->GetFace(), -1);
  EXPECT_EQ(gfxGetCanvasWindow(pwc), psw);
  // A window canvas has no texture, which reads as 0; a texture canvas in turn has no window,
  // which reads as null.
  EXPECT_EQ(gfxGetCanvasTexture(pwc), 0u);
  const std::vector<CGfxCall> aCalls = CGfxRecorder::Calls("CreateWindowSurface");
  ASSERT_EQ(aCalls.size(), 1u);
  EXPECT_EQ(aCalls[0].gc_pObject, psw);
  EXPECT_EQ(aCalls[0].gc_asqArgs[0], GFX_DMAIN);

  CDrawPort dp;
  gfxGetCanvasDrawPort(dp, pwc);
  EXPECT_EQ(dp.dp_pCanvas, pwc);
  EXPECT_EQ(dp.dp_boxRect, (Box2l{0, 0, 320, 240}));
  EXPECT_EQ(dp.dp_boxClip, (Box2l{0, 0, 320, 240}));
  gfxDestroyCanvas(pwc);
}

TEST_F(CanvasTest, NoSurfaceMeansNoCanvas) {
  // Both kinds of canvas depend on the API's surface, so one answer makes both creators return
  // null.
  CGfxRecorder::gr_gaAnswers.ga_bMakeSurfaces = FALSE;
  EXPECT_EQ(gfxCreateWindowCanvas(Window({0, 0, 100, 100}), GFX_DMAIN), nullptr);
  EXPECT_EQ(gfxCreateTextureCanvas(64, 64, 0, GFX_RGBA8, GFX_D16), nullptr);
  CDrawPort dp;
  // A null canvas is valid input to the getters: the draw port comes back without a canvas, the
  // window as null and the texture as 0.
  gfxGetCanvasDrawPort(dp, nullptr);
  EXPECT_EQ(dp.dp_pCanvas, nullptr);
  EXPECT_EQ(gfxGetCanvasWindow(nullptr), nullptr);
  EXPECT_EQ(gfxGetCanvasTexture(nullptr), 0u);
}

TEST_F(CanvasTest, TextureCanvasKeepsItsTexture) {
  // The recorder hands out 12 as the render texture, and the canvas has to keep that number.
  CGfxRecorder::gr_gaAnswers.ga_ulRenderTexture = 12;
  CTextureCanvas *ptc = gfxCreateTextureCanvas(128, 64, 0, GFX_RGBA8, GFX_D16);
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->tc_ulTexture, 12u);
  // The out value is cleared before the API sees it.
  EXPECT_EQ(CGfxRecorder::Calls("CreateRenderTargetSurface")[0].gc_asqArgs, (std::vector<SQUAD>{128, 64, 0}));
  EXPECT_EQ(ptc->cv_pdpDrawPort->dp_boxRect, (Box2l{0, 0, 128, 64}));
  EXPECT_EQ(gfxGetCanvasWindow(ptc), nullptr);
  EXPECT_EQ(gfxGetCanvasTexture(ptc), 12u);
  gfxDestroyCanvas(ptc);
  EXPECT_EQ(CGfxRecorder::Count("DestroySurface"), 1);
}

TEST_F(CanvasTest, DestroyingACanvasForgetsItEverywhere) {
  CWindowCanvas *pwc = Canvas({0, 0, 200, 100});
  // The selected port is a copy on the stack and not the canvas's own, so destruction has to
  // deselect by canvas: comparing draw port pointers would leave dpSub current with a dead canvas.
  CDrawPort dpSub = pwc->cv_pdpDrawPort->GetSubDrawPort({10, 10, 50, 50});
  gfxSelectDrawPort(&dpSub);
  ASSERT_EQ(gfx_scState.sc_pCurrentCanvas, pwc);
  gfxDestroyCanvas(pwc);
  EXPECT_EQ(CGfxRecorder::Calls("DestroySurface")[0].gc_pObject, pwc);
  EXPECT_EQ(gfx_scState.sc_pCurrentCanvas, nullptr);
  EXPECT_EQ(gfxGetCurrentDrawPort(), nullptr);
  EXPECT_EQ(gfx_scState.sc_iDrawPortKey, 0);
  gfxDestroyCanvas(nullptr);
}

TEST_F(CanvasTest, SwappingWithoutACanvasDoesNothing) {
  const INDEX iFrame = gfx_iGlobalFrame;
  // Null stands for the current canvas, and none is selected here, so even the global frame
  // counter stays put.
  gfxSwapBuffers(nullptr, FALSE);
  EXPECT_EQ(CGfxRecorder::Count("Present"), 0);
  EXPECT_EQ(gfx_iGlobalFrame, iFrame);
}

TEST_F(CanvasTest, SwapPresentsCountsAndForgetsTheViewport) {
  CWindowCanvas *pwc = Canvas({0, 0, 200, 100});
  gfxSelectDrawPort(pwc->cv_pdpDrawPort);
  const INDEX iFrame = gfx_iGlobalFrame;
  gfxSwapBuffers(pwc, TRUE);
  gfxSwapBuffers(nullptr, FALSE); // the current canvas
  EXPECT_EQ(Presented(), (std::vector<std::pair<const void *, SQUAD>>{{pwc, 1}, {pwc, 0}}));
  EXPECT_EQ(pwc->wc_ctFrames, 2);
  EXPECT_EQ(gfx_iGlobalFrame, iFrame + 2);
  EXPECT_EQ(gfx_scState.sc_iDrawPortKey, 0);
  // The next selection of the same draw port sets the viewport again.
  gfxSelectDrawPort(pwc->cv_pdpDrawPort);
  // One call comes from the first selection and one from this one. Had the swap kept the draw port
  // key, the second selection would have been taken as unchanged and skipped.
  EXPECT_EQ(CGfxRecorder::Count("SetViewport"), 2);
  gfxDestroyCanvas(pwc);
}

TEST_F(CanvasTest, FinishSettingWaitsBeforeOrAfterPresenting) {
  struct Case {
    INDEX iFinish;
    std::vector<std::string> astrCalls;
    INDEX iClamped;
  };
  // Each row holds the setting, the expected calls in order and the setting afterwards. 2 finishes
  // after presenting and 3 before it; 9 is clamped to 3 and behaves like it, and -4 is clamped to
  // 0.
  const Case cases[] = {
      {0, {"Present"}, 0},           {1, {"Present"}, 1},           {2, {"Present", "Finish"}, 2},
      {3, {"Finish", "Present"}, 3}, {9, {"Finish", "Present"}, 3}, {-4, {"Present"}, 0},
  };
  CWindowCanvas *pwc = Canvas({0, 0, 64, 64});
  for (const Case &c : cases) {
    // The log grows across cases and also holds the canvas's creation, so it is emptied before
    // each swap.
    CGfxRecorder::gr_aCalls.clear();
    gfx_iFinish = c.iFinish;
    gfxSwapBuffers(pwc, FALSE);
    std::vector<std::string> astrCalls;
    for (const CGfxCall &gc : CGfxRecorder::gr_aCalls)
      astrCalls.push_back(gc.gc_strName);
    EXPECT_EQ(astrCalls, c.astrCalls) << c.iFinish;
    EXPECT_EQ(gfx_iFinish, c.iClamped);
  }
  gfxDestroyCanvas(pwc);
}

// The swaps are queued in the order low, right, left. Left and right share top edge 10 and are
// ordered by x, 10 before 50; low has top edge 100 and comes last.
TEST_F(CanvasTest, DeferredSwapsArePresentedTopDownThenLeftToRight) {
  CWindowCanvas *pwcLow = Canvas({0, 100, 40, 140});
  CWindowCanvas *pwcRight = Canvas({50, 10, 90, 50});
  CWindowCanvas *pwcLeft = Canvas({10, 10, 40, 50});
  gfxDeferSwaps(TRUE);
  gfxSwapBuffers(pwcLow, FALSE);
  gfxSwapBuffers(pwcRight, FALSE);
  gfxSwapBuffers(pwcLeft, FALSE);
  EXPECT_EQ(CGfxRecorder::Count("Present"), 0);
  // Ending the deferral presents the queue. Only the first canvas gets flag 0 and the later ones
  // 1, although each swap was queued with FALSE.
  gfxDeferSwaps(FALSE);
  EXPECT_EQ(Presented(),
            (std::vector<std::pair<const void *, SQUAD>>{{pwcLeft, 0}, {pwcRight, 1}, {pwcLow, 1}}));
  // The list is empty afterwards.
  gfxDeferSwaps(FALSE);
  EXPECT_EQ(CGfxRecorder::Count("Present"), 3);
  for (CCanvas *pcv : {pwcLow, pwcRight, pwcLeft})
    gfxDestroyCanvas(pcv);
}

TEST_F(CanvasTest, ACanvasDeletedWhileWaitingIsNotPresented) {
  CWindowCanvas *pwcKept = Canvas({0, 50, 40, 90});
  // This canvas lies higher and would be presented first. Once it is destroyed the queue must not
  // hold its pointer, and the remaining canvas becomes the first, with flag 0.
  CWindowCanvas *pwcGone = Canvas({0, 0, 40, 40});
  gfxDeferSwaps(TRUE);
  gfxSwapBuffers(pwcGone, FALSE);
  gfxSwapBuffers(pwcKept, FALSE);
  gfxDestroyCanvas(pwcGone);
  gfxDeferSwaps(FALSE);
  EXPECT_EQ(Presented(), (std::vector<std::pair<const void *, SQUAD>>{{pwcKept, 0}}));
  gfxDestroyCanvas(pwcKept);
}

TEST_F(CanvasTest, ResizeFollowsTheWindowUnlessTheCanvasIsBeingDrawnInto) {
  CWindowCanvas *pwc = Canvas({0, 0, 200, 100});
  EXPECT_TRUE(gfxResizeWindowCanvas(pwc)); // unchanged
  EXPECT_EQ(CGfxRecorder::Count("ResizeWindowSurface"), 0);

  // Moving the window's edges does not touch the canvas; its size follows only when
  // gfxResizeWindowCanvas is called.
  pwc->wc_pswWindow->SetRect({0, 0, 300, 150}, FALSE, FALSE);
  gfxSelectDrawPort(pwc->cv_pdpDrawPort);
  // The canvas is current, so the resize is refused before the API is asked and the old width
  // stays.
  EXPECT_FALSE(gfxResizeWindowCanvas(pwc));
  EXPECT_EQ(pwc->cv_pixWidth, 200);
  EXPECT_EQ(CGfxRecorder::Count("ResizeWindowSurface"), 0);

  gfxSelectDrawPort(nullptr);
  EXPECT_TRUE(gfxResizeWindowCanvas(pwc));
  EXPECT_EQ(pwc->cv_pixWidth, 300);
  EXPECT_EQ(pwc->cv_pixHeight, 150);
  EXPECT_EQ(pwc->cv_pdpDrawPort->dp_boxClip, (Box2l{0, 0, 300, 150}));
  EXPECT_EQ(gfx_scState.sc_pCurrentCanvas, nullptr); // the next selection activates it again
  EXPECT_TRUE(gfxResizeWindowCanvas(nullptr));
  gfxDestroyCanvas(pwc);
}

TEST_F(CanvasTest, AFailedResizeLeavesTheCanvasWithoutADrawPort) {
  CWindowCanvas *pwc = Canvas({0, 0, 200, 100});
  pwc->wc_pswWindow->SetRect({0, 0, 250, 100}, FALSE, FALSE);
  // The API is asked this time but fails. The canvas keeps its old width of 200 and loses its draw
  // port, so code that uses cv_pdpDrawPort after a failed resize must check for null.
  CGfxRecorder::gr_gaAnswers.ga_bResizeSucceeds = FALSE;
  EXPECT_FALSE(gfxResizeWindowCanvas(pwc));
  EXPECT_EQ(pwc->cv_pdpDrawPort, nullptr);
  EXPECT_EQ(pwc->cv_pixWidth, 200);
  CDrawPort dp;
  gfxGetCanvasDrawPort(dp, pwc);
  EXPECT_EQ(dp.dp_pCanvas, nullptr);
  gfxDestroyCanvas(pwc);
}

TEST_F(CanvasTest, FullScreenHasOnlyTheMainCanvas) {
  CSystemWindow *pswMain = Window({0, 0, 640, 480});
  // Built directly instead of through gfxCreateWindowCanvas, so the count of CreateWindowSurface
  // calls stays 0 and shows that full screen creates no further surface.
  CWindowCanvas *pwcMain = new CWindowCanvas(new GfxSurface, pswMain, 640, 480);
  gfx_pwcMainCanvas = pwcMain;
  gfx_ulAPIFlags = GFX_FULLSCREEN;
  pwcMain->wc_ctFrames = 5;

  CSystemWindow *psw = Window({10, 10, 100, 100});
  // Asking for a canvas in full screen returns the main one, bound to the new window and with its
  // frame count restarted from 5 to 0.
  EXPECT_EQ(gfxCreateWindowCanvas(psw, GFX_DMAIN), pwcMain);
  EXPECT_EQ(pwcMain->wc_pswWindow, psw);
  EXPECT_EQ(pwcMain->wc_ctFrames, 0);
  EXPECT_EQ(CGfxRecorder::Count("CreateWindowSurface"), 0);
  // While the full-screen flag is set this leaves the main canvas alive, which is why the lines
  // below may still use it. After the flag is cleared the same call destroys it.
  gfxDestroyCanvas(pwcMain);
  EXPECT_EQ(CGfxRecorder::Count("DestroySurface"), 0);
  // Reports success although the window is now 90 x 90 and the canvas 640 x 480: in full screen
  // the size does not follow the window.
  EXPECT_TRUE(gfxResizeWindowCanvas(pwcMain));

  // Whatever is swapped, the main canvas is presented.
  CTextureCanvas cvOther(nullptr, 8, 8, 0);
  gfxSwapBuffers(&cvOther, FALSE);
  EXPECT_EQ(Presented(), (std::vector<std::pair<const void *, SQUAD>>{{pwcMain, 0}}));

  gfx_ulAPIFlags = 0;
  gfxDestroyCanvas(pwcMain);
  EXPECT_EQ(CGfxRecorder::Count("DestroySurface"), 1);
}

// Stands in for the hook that builds gamma ramps and keeps the arguments of each call. The hook is
// a plain function pointer, so the record has to be static, and the test clears it before use.
class GammaRecorder {
public:
  static inline std::vector<std::vector<FLOAT>> gr_aCalls;
  static void Build(FLOAT fGamma, FLOAT fBrightness, FLOAT fContrast, FLOAT fRed, FLOAT fGreen, FLOAT fBlue,
                    INDEX iLevels, UWORD *puwRamps) {
    gr_aCalls.push_back({fGamma, fBrightness, fContrast, fRed, fGreen, fBlue, FLOAT(iLevels)});
    // The three ramps of 256 entries are filled so that the caller never passes on uninitialised
    // values.
    std::memset(puwRamps, 0, 3 * 256 * sizeof(UWORD));
  }
};

TEST_F(CanvasTest, FullScreenSwapsClampAndLoadTheGammaRampWhenItChanges) {
  // Copies the gamma settings when constructed and puts them back in its destructor, so they are
  // restored even when a failed ASSERT leaves the test early.
  struct SavedGamma {
    FLOAT afValues[6] = {gfx_fBrightness, gfx_fContrast,  gfx_fGamma,
                         gfx_fRedBias,    gfx_fGreenBias, gfx_fBlueBias};
    INDEX iLevels = gfx_iLevels;
    ~SavedGamma() {
      gfx_fBrightness = afValues[0];
      gfx_fContrast = afValues[1];
      gfx_fGamma = afValues[2];
      gfx_fRedBias = afValues[3];
      gfx_fGreenBias = afValues[4];
      gfx_fBlueBias = afValues[5];
      gfx_iLevels = iLevels;
    }
  } sgSaved;
  GfxFrameHooks fh;
  fh.fh_pBuildGammaRamp = &GammaRecorder::Build;
  const GfxFrameHooks fhSaved = gfxSetFrameHooks(fh);
  GammaRecorder::gr_aCalls.clear();

  CWindowCanvas *pwcMain = new CWindowCanvas(nullptr, Window({0, 0, 64, 64}), 64, 64);
  gfx_pwcMainCanvas = pwcMain;
  gfx_ulAPIFlags = GFX_FULLSCREEN | GFX_GAMMA_RAMP;
  gfx_fBrightness = 5.0f;
  gfx_fContrast = 0.0f;
  gfx_fGamma = 20.0f;
  gfx_fRedBias = -1.0f;
  gfx_fGreenBias = 11.0f;
  gfx_fBlueBias = 1.0f;
  gfx_iLevels = 1;
  gfxSwapBuffers(nullptr, FALSE);
  gfxSwapBuffers(nullptr, FALSE); // unchanged: no new ramp
  ASSERT_EQ(GammaRecorder::gr_aCalls.size(), 1u);
  // The order is that of Build, gamma first: 20 becomes 10, brightness 5 becomes 0.9, contrast 0
  // becomes 0.1, red -1 becomes 0, green 11 becomes 10, blue 1 is kept and levels 1 becomes 2.
  EXPECT_EQ(GammaRecorder::gr_aCalls[0], (std::vector<FLOAT>{10.0f, 0.9f, 0.1f, 0.0f, 10.0f, 1.0f, 2.0f}));
  EXPECT_EQ(CGfxRecorder::Count("SetGammaTable"), 1);
  EXPECT_EQ(CGfxRecorder::Count("Present"), 2);

  gfx_fGamma = 2.0f;
  gfxSwapBuffers(nullptr, FALSE);
  EXPECT_EQ(CGfxRecorder::Count("SetGammaTable"), 2);

  // Without gamma support the values are still held to their ranges, but nothing is loaded.
  gfx_ulAPIFlags = GFX_FULLSCREEN;
  // This differs from the 2 loaded last, so an unchanged count of 2 shows that the missing flag,
  // not an unchanged value, held the load back.
  gfx_fGamma = 0.0f;
  gfxSwapBuffers(nullptr, FALSE);
  EXPECT_FLOAT_EQ(gfx_fGamma, 0.1f);
  EXPECT_EQ(CGfxRecorder::Count("SetGammaTable"), 2);

  gfx_ulAPIFlags = 0;
  gfxDestroyCanvas(pwcMain);
  gfxSetFrameHooks(fhSaved);
}

TEST_F(CanvasTest, ReadingPixelsActivatesTheCanvasAndGivesTheTargetBack) {
  CWindowCanvas *pwcCurrent = Canvas({0, 0, 100, 100});
  CWindowCanvas *pwcRead = Canvas({0, 0, 80, 60});
  gfxSelectDrawPort(pwcCurrent->cv_pdpDrawPort);
  CGfxRecorder::gr_aCalls.clear();

  // The bottom edge 60 equals the canvas height and is accepted, since right and bottom edges are
  // exclusive. The caller owns the returned pixels and frees them with memHeapFree.
  ULONG *pul = pwcRead->ReadPixels({10, 20, 30, 60});
  ASSERT_NE(pul, nullptr);
  memHeapFree(pul);
  const std::vector<CGfxCall> &aCalls = CGfxRecorder::gr_aCalls;
  // Activate the canvas to read, read, then activate the former one again; without the last step
  // later drawing would land in the wrong canvas.
  ASSERT_EQ(aCalls.size(), 3u);
  EXPECT_EQ(aCalls[0].gc_strName, "ActivateSurface");
  EXPECT_EQ(aCalls[0].gc_pObject, pwcRead);
  EXPECT_EQ(aCalls[1].gc_asqArgs, (std::vector<SQUAD>{10, 20, 30, 60, -1}));
  EXPECT_EQ(aCalls[2].gc_strName, "ActivateSurface");
  EXPECT_EQ(aCalls[2].gc_pObject, pwcCurrent);

  // The current canvas reads without switching.
  CGfxRecorder::gr_aCalls.clear();
  pul = pwcCurrent->ReadPixels({0, 0, 100, 100});
  memHeapFree(pul);
  EXPECT_EQ(CGfxRecorder::Count("ActivateSurface"), 0);
  EXPECT_EQ(CGfxRecorder::Count("ReadPixels"), 1);

  // Rectangles that do not lie inside the canvas are refused before the API sees them.
  for (const Box2l &box :
       {Box2l{-1, 0, 10, 10}, Box2l{0, 0, 81, 10}, Box2l{0, 0, 10, 61}, Box2l{5, 5, 5, 10}}) {
    // The canvas is 80 x 60: the boxes start left of it, end one pixel past its right edge, end
    // one past its bottom edge, and have no width (5 to 5).
    EXPECT_EQ(pwcRead->ReadPixels(box), nullptr);
  }
  EXPECT_EQ(CGfxRecorder::Count("ReadPixels"), 1);
  gfxDestroyCanvas(pwcRead);
  gfxDestroyCanvas(pwcCurrent);
}

TEST_F(CanvasTest, GrabbingReadsTheCurrentDrawPort) {
  PIX w = -1, h = -1;
  // With no draw port selected there is nothing to read, and the sizes are set to 0 rather than
  // left at -1.
  EXPECT_EQ(gfxGrabDrawPort(&w, &h), nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  CWindowCanvas *pwc = Canvas({0, 0, 100, 100});
  // The port is 60 - 10 = 50 wide and 40 - 10 = 30 high; the API gets the box in canvas
  // coordinates, not relative to the port.
  CDrawPort dp = pwc->cv_pdpDrawPort->GetSubDrawPort({10, 10, 60, 40});
  gfxSelectDrawPort(&dp);
  ULONG *pul = gfxGrabDrawPort(&w, &h);
  ASSERT_NE(pul, nullptr);
  memHeapFree(pul);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 30);
  EXPECT_EQ(CGfxRecorder::Calls("ReadPixels")[0].gc_asqArgs, (std::vector<SQUAD>{10, 10, 60, 40, -1}));

  CGfxRecorder::gr_gaAnswers.ga_bReadPixels = FALSE;
  EXPECT_EQ(gfxGrabDrawPort(&w, &h), nullptr);
  EXPECT_EQ(w, 0);
  gfxSelectDrawPort(nullptr);
  gfxDestroyCanvas(pwc);
}

// A minimal API over the offscreen windows: each window surface is a back buffer of its own, and presenting
// copies it into the window's pixels.
struct CBackBuffer {
  static GfxSurface *Create(CSystemWindow *psw, GfxColorFormat) {
    const Box2l box = psw->GetClientRect();
    GfxSurface *pgs = new GfxSurface;
    // The trailing parentheses zero the pixels, which the last test relies on when it expects 0
    // outside the filled box.
    pgs->gs_pColorBits = new ULONG[size_t(box.GetWidth()) * size_t(box.GetHeight())]();
    pgs->gs_ctBuffers = 2;
    return pgs;
  }
  // The cast matters: the pixels are held as an untyped pointer, and delete[] needs the type they
  // were allocated with.
  static void Destroy(CCanvas *pcv) { delete[] static_cast<ULONG *>(pcv->cv_pgsSurface->gs_pColorBits); }
  static BOOL Present(CCanvas *pcv, BOOL) {
    CSystemWindow *psw = gfxGetCanvasWindow(pcv);
    CWindowSurface *pws = psw->GetDC();
    if (pws == nullptr) return FALSE;
    const ULONG *pulBits = static_cast<const ULONG *>(pcv->cv_pgsSurface->gs_pColorBits);
    // Rows and columns are limited to the smaller of canvas and window, so a copy stays within
    // both when their sizes differ.
    const INDEX ctRows = std::min<INDEX>(pcv->cv_pixHeight, pws->ws_iHeight);
    const INDEX ctColumns = std::min<INDEX>(pcv->cv_pixWidth, pws->ws_iWidth);
    for (INDEX y = 0; y < ctRows; y++) {
      // Source rows are a canvas width apart, whatever the number of columns copied; the window
      // finds its own rows through Row. A pixel takes 4 bytes.
      std::memcpy(pws->Row(y), pulBits + size_t(y) * size_t(pcv->cv_pixWidth), size_t(ctColumns) * 4);
    }
    psw->ReleaseDC();
    return TRUE;
  }
};

TEST_F(CanvasTest, SwappingShowsTheBackBufferInTheOffscreenWindow) {
  // The entries are replaced before the canvas is created, so that Present and Destroy get the
  // pixel array that Create allocated.
  gfxFunctionTable.gfxCreateWindowSurface = &CBackBuffer::Create;
  gfxFunctionTable.gfxDestroySurface = &CBackBuffer::Destroy;
  gfxFunctionTable.gfxPresent = &CBackBuffer::Present;
  CSystemWindow *psw = Window({30, 40, 70, 60});
  CWindowCanvas *pwc = gfxCreateWindowCanvas(psw, GFX_DMAIN);
  ASSERT_NE(pwc, nullptr);

  // Fill the visible part of a draw port that reaches past the canvas's right edge.
  const CDrawPort dp = pwc->cv_pdpDrawPort->GetSubDrawPort({30, 5, 50, 15});
  // The port spans x 30 to 50 on a canvas 40 wide, so its clip box ends at 40. Filling by
  // dp_boxRect would run on into the next row.
  ASSERT_EQ(dp.dp_boxClip, (Box2l{30, 5, 40, 15}));
  ULONG *pulBits = static_cast<ULONG *>(pwc->cv_pgsSurface->gs_pColorBits);
  for (SLONG y = dp.dp_boxClip.y0; y < dp.dp_boxClip.y1; y++) {
    for (SLONG x = dp.dp_boxClip.x0; x < dp.dp_boxClip.x1; x++)
      pulBits[y * pwc->cv_pixWidth + x] = 0xFF00FF00;
  }
  gfxSwapBuffers(pwc, FALSE);

  CWindowSurface ws;
  // Reads the window's pixels from the backend by handle, so the check does not go through the
  // canvas that wrote them.
  ASSERT_TRUE(ct_pob->GetSurface(psw->sw_hwHandle, ws));
  ASSERT_EQ(ws.ws_iWidth, 40);
  ASSERT_EQ(ws.ws_iHeight, 20);
  for (INDEX y = 0; y < 20; y++) {
    for (INDEX x = 0; x < 40; x++) {
      const BOOL bFilled = x >= 30 && y >= 5 && y < 15;
      ASSERT_EQ(ws.Row(y)[x], bFilled ? 0xFF00FF00u : 0u) << x << ", " << y;
    }
  }
  EXPECT_EQ(pwc->wc_ctFrames, 1);
  gfxDestroyCanvas(pwc);
}

} // namespace
