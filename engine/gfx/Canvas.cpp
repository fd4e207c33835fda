/*
 * Creates, resizes, presents and destroys the canvases, and keeps the state cache's pointers to
 * them in step. The cache reaches canvases and draw ports through the hooks installed here. A
 * finished frame enters through gfxSwapBuffers, which either presents it at once or, while swaps
 * are deferred, queues it until gfxDeferSwaps(FALSE) presents the queue in screen order. Both ways
 * end in PresentCanvas, where the frame counters, the frame-rate clock, the texture settings and
 * the occlusion queries are brought forward. The waiting list and the frame hooks live in one
 * shared swap state, which the canvas destructor also edits.
 */
#include "engine/gfx/Canvas.h"

#include <algorithm>
#include <bit>

#include "core/base/CodeGuard.h"
#include "core/base/Profiler.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Timer.h"
#include "core/platform/SystemWindow.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/gfx/WindowCanvasList.h"

CWindowCanvas *gfx_pwcMainCanvas = nullptr;
INDEX gfx_iGlobalFrame = 0;

INDEX gfx_iFinish = 0;
FLOAT gfx_fBrightness = 0.0f;
FLOAT gfx_fContrast = 1.0f;
FLOAT gfx_fGamma = 1.0f;
FLOAT gfx_fRedBias = 1.0f;
FLOAT gfx_fGreenBias = 1.0f;
FLOAT gfx_fBlueBias = 1.0f;
INDEX gfx_iLevels = 256;

namespace {

constexpr const char *PRF_SWAP_BUFFERS = "gfxSwapBuffers()";

// Shared by the swap functions, the frame hooks and the canvas destructor. The waiting list holds
// plain pointers and owns none of the canvases.
struct CSwapState {
  BOOL ss_bDefer = FALSE;
  // Canvases waiting for presentation; a deleted canvas leaves a null behind.
  CStaticStackArray<CCanvas *> ss_apcvWaiting;
  GfxFrameHooks ss_fhHooks;
};

// A function-local static is built at its first use, so the state is ready even for a call made
// while other globals are still being constructed.
CSwapState &SwapState() {
  static CSwapState s_ss;
  return s_ss;
}

BOOL IsFullScreen() {
  return (gfx_ulAPIFlags & GFX_FULLSCREEN) != 0;
}

Box2l CanvasBounds(const CCanvas *pcv) {
  return {0, 0, pcv->cv_pixWidth, pcv->cv_pixHeight};
}

// Both boxes are half-open, so touching the outer right or bottom edge is still inside. An empty
// or inverted box is refused: x 10..10 fails even in the middle of the canvas.
BOOL IsInside(const Box2l &box, const Box2l &boxOuter) {
  return box.x0 >= boxOuter.x0 && box.y0 >= boxOuter.y0 && box.x1 <= boxOuter.x1 && box.y1 <= boxOuter.y1 &&
         box.x0 < box.x1 && box.y0 < box.y1;
}

void MakeDrawPort(CCanvas *pcv) {
  pcv->cv_pdpDrawPort = new CDrawPort(pcv);
}

// A last-measure stamp of 0 means that no measurement has been made; MeasureFrameRate then starts
// the clock without reporting a rate.
void ZeroFrameClock(CWindowCanvas *pwc) {
  pwc->wc_ctFrames = 0;
  pwc->wc_sqLastMeasure = 0;
  pwc->wc_fFPS = 0.0f;
  pwc->wc_ctMeasuredFrames = 0;
}

BOOL CurrentDrawPortIsOn(const CCanvas *pcv) {
  const CDrawPort *pdp = gfx_scState.sc_pCurrentDrawPort;
  return pdp != nullptr && pdp->dp_pCanvas == pcv;
}

// The state cache reads canvases and draw ports through these.
BOOL HookGetCanvasInfo(const CCanvas *pcv, GfxCanvasInfo &ci) {
  ci.ci_pgsSurface = pcv->cv_pgsSurface;
  ci.ci_pixWidth = pcv->cv_pixWidth;
  ci.ci_pixHeight = pcv->cv_pixHeight;
  return TRUE;
}

// The visible box is the clip box held inside the canvas, so that no draw port, however it was filled, lets
// the API draw outside the canvas's buffers.
BOOL HookGetDrawPortInfo(const CDrawPort *pdp, GfxDrawPortInfo &dpi) {
  dpi.dpi_pCanvas = pdp->dp_pCanvas;
  dpi.dpi_boxRect = pdp->dp_boxRect;
  dpi.dpi_boxVisible = pdp->dp_boxClip;
  if (pdp->dp_pCanvas != nullptr) {
    const Box2l boxCanvas = CanvasBounds(pdp->dp_pCanvas);
    Box2l &box = dpi.dpi_boxVisible;
    // The low corner is clamped first because the high corner is then held at or above it. On a
    // canvas 640 wide, a clip of x 700..800 becomes 640..640, and an inverted 300..100 becomes
    // 300..300: both are empty, never negative in width.
    box.x0 = std::clamp(box.x0, boxCanvas.x0, boxCanvas.x1);
    box.y0 = std::clamp(box.y0, boxCanvas.y0, boxCanvas.y1);
    box.x1 = std::max(std::clamp(box.x1, boxCanvas.x0, boxCanvas.x1), box.x0);
    box.y1 = std::max(std::clamp(box.y1, boxCanvas.y0, boxCanvas.y1), box.y0);
  }
  dpi.dpi_iKey = INDEX(pdp->GetKey());
  return TRUE;
}

void HookActivateCanvas(CCanvas *pcv) {
  pcv->Activate();
}

// The constructor of this global installs the hooks during static initialisation, so no start-up
// code has to run first.
struct CCanvasHooksInstaller {
  CCanvasHooksInstaller() { gfxInstallCanvasHooks(); }
} g_chiInstaller;

// The gamma settings held to their ranges; the ramp is loaded when they changed since it was last loaded.
void ApplyGammaSettings() {
  // The clamped values are written back to the console variables, and this happens even when no
  // ramp can be loaded, since the returns come later.
  gfx_fBrightness = std::clamp(gfx_fBrightness, -0.9f, 0.9f);
  gfx_fContrast = std::clamp(gfx_fContrast, 0.1f, 10.0f);
  gfx_fGamma = std::clamp(gfx_fGamma, 0.1f, 10.0f);
  gfx_fRedBias = std::clamp(gfx_fRedBias, 0.0f, 10.0f);
  gfx_fGreenBias = std::clamp(gfx_fGreenBias, 0.0f, 10.0f);
  gfx_fBlueBias = std::clamp(gfx_fBlueBias, 0.0f, 10.0f);
  gfx_iLevels = std::clamp<INDEX>(gfx_iLevels, 2, 256);
  // Leaving here or at the missing builder keeps the old key, so the ramp is still loaded once
  // both the API flag and the builder are present.
  if ((gfx_ulAPIFlags & GFX_GAMMA_RAMP) == 0) return;
  const GfxFrameHooks &fh = SwapState().ss_fhHooks;
  if (fh.fh_pBuildGammaRamp == nullptr) return;
  // The key mixes the raw bit patterns of the settings in wrapping unsigned arithmetic; it is only
  // compared, never turned back. With the default settings the two sums are 0x3F800000 and
  // 0x7F000000, and with 256 levels the key is 0x40800100.
  auto bits = [](FLOAT f) { return std::bit_cast<ULONG>(f); };
  const ULONG ulKey = (bits(gfx_fBlueBias) - bits(gfx_fGreenBias) + bits(gfx_fRedBias)) ^
                      (bits(gfx_fContrast) - bits(gfx_fBrightness) + bits(gfx_fGamma)) ^ ULONG(gfx_iLevels);
  if (INDEX(ulKey) == gfx_scState.sc_iGammaKey) return;
  gfx_scState.sc_iGammaKey = INDEX(ulKey);
  UWORD auwRamps[3 * 256];
  fh.fh_pBuildGammaRamp(gfx_fGamma, gfx_fBrightness, gfx_fContrast, gfx_fRedBias, gfx_fGreenBias,
                        gfx_fBlueBias, gfx_iLevels, auwRamps);
  gfxSetGammaTable(auwRamps);
}

// The rate is an average over at least one second: 61 frames in 1.02 seconds give about 59.8.
// Until a second has passed only the counter moves, so the reported rate stays as it was.
void MeasureFrameRate(CWindowCanvas *pwc) {
  const SQUAD sqNow = timReadTimeStamp();
  pwc->wc_ctMeasuredFrames++;
  const DOUBLE dElapsed = timTicksToSeconds(sqNow - pwc->wc_sqLastMeasure);
  if (dElapsed < 1.0) return;
  // With no earlier measurement the elapsed time counts from stamp 0 and says nothing about
  // frames, so the rate is left alone and only the clock is started.
  if (pwc->wc_sqLastMeasure != 0) pwc->wc_fFPS = FLOAT(pwc->wc_ctMeasuredFrames / dElapsed);
  pwc->wc_sqLastMeasure = sqNow;
  pwc->wc_ctMeasuredFrames = 0;
}

// Presents a canvas and does the per-frame upkeep.
void PresentCanvas(CCanvas *pcv, BOOL bNotFirst) {
  CWindowCanvas *pwc = dynamic_cast<CWindowCanvas *>(pcv);
  if (pwc == nullptr) {
    // Only a window's back buffer can be shown.
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The flag is read once, so the section is ended exactly when it was begun, even if the profiler
  // is switched during the swap.
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection(PRF_SWAP_BUFFERS, 0);
  // After clamping, 0 and 1 both mean no waiting at all.
  gfx_iFinish = std::clamp<INDEX>(gfx_iFinish, 0, 3);
  if (gfx_iFinish == 3) gfxFinish(0);
  gfxPresent(pwc, bNotFirst);
  if (gfx_iFinish == 2) gfxFinish(0);
  MeasureFrameRate(pwc);
  // The remembered draw port key is dropped with the finished frame, as the canvas destructor does
  // for a draw port that goes away.
  gfx_scState.sc_iDrawPortKey = 0;
  pwc->wc_ctFrames++;
  gfx_iGlobalFrame++;
  const GfxFrameHooks &fh = SwapState().ss_fhHooks;
  if (fh.fh_pApplyTextureSettings != nullptr) fh.fh_pApplyTextureSettings();
  gfxUpdateOcclusionQueries();
  if (bProfile) prfEndSection();
}

// Where the window's top-left corner is on the screen.
Vector2l WindowScreenCorner(const CCanvas *pcv) {
  // A canvas without a window counts as being at 0, 0 and so sorts with the topmost, leftmost
  // windows.
  const CSystemWindow *psw = gfxGetCanvasWindow(pcv);
  if (psw == nullptr) return {0, 0};
  const Box2l boxClient = sysGetWindowBackend().GetClientScreenBox(psw->sw_hwHandle);
  return {boxClient.x0 + psw->sw_boxBorders.x0, boxClient.y0 + psw->sw_boxBorders.y0};
}

// The waiting canvas highest on the screen, leftmost among equal tops; -1 when none is left.
INDEX NextWaitingCanvas(const CStaticStackArray<CCanvas *> &apcv) {
  // The positions are read anew on each call rather than sorted once, so a canvas deleted between
  // two presentations is simply skipped as a null. For corners (0, 300), (500, 0) and (20, 0)
  // successive calls pick (20, 0), (500, 0), then (0, 300).
  INDEX iBest = -1;
  Vector2l vBest;
  for (INDEX i = 0; i < apcv.Count(); i++) {
    if (apcv[i] == nullptr) continue;
    const Vector2l v = WindowScreenCorner(apcv[i]);
    if (iBest < 0 || v.y < vBest.y || (v.y == vBest.y && v.x < vBest.x)) {
      iBest = i;
      vBest = v;
    }
  }
  return iBest;
}

} // namespace

void gfxInstallCanvasHooks() {
  GfxTargetHooks th;
  th.th_pGetCanvasInfo = &HookGetCanvasInfo;
  th.th_pGetDrawPortInfo = &HookGetDrawPortInfo;
  th.th_pActivateCanvas = &HookActivateCanvas;
  gfxSetTargetHooks(th);
}

GfxFrameHooks gfxSetFrameHooks(const GfxFrameHooks &fh) {
  const GfxFrameHooks fhOld = SwapState().ss_fhHooks;
  SwapState().ss_fhHooks = fh;
  return fhOld;
}

CCanvas::CCanvas(GfxSurface *pgsSurface, PIX pixWidth, PIX pixHeight)
    : cv_pgsSurface(pgsSurface), cv_pixWidth(pixWidth), cv_pixHeight(pixHeight) {
  // Made in the body, after the surface and size members are set, because the draw port is built
  // from the canvas itself.
  MakeDrawPort(this);
}

CCanvas::~CCanvas() {
  if (cv_pgsSurface != nullptr) {
    // The API gets the canvas, not the record, so the surface pointer must still be in place here;
    // the record is deleted only afterwards.
    gfxDestroySurface(this);
    delete cv_pgsSurface;
    cv_pgsSurface = nullptr;
  }
  delete cv_pdpDrawPort;
  cv_pdpDrawPort = nullptr;
  if (gfx_scState.sc_pCurrentCanvas == this) gfx_scState.sc_pCurrentCanvas = nullptr;
  if (CurrentDrawPortIsOn(this)) {
    gfx_scState.sc_pCurrentDrawPort = nullptr;
    gfx_scState.sc_iDrawPortKey = 0;
  }
  // Entries are nulled rather than removed, so indices into the list stay valid. The loop does not
  // stop at the first match, because each deferred swap adds an entry and one canvas may have
  // several.
  for (CCanvas *&pcv : SwapState().ss_apcvWaiting) {
    if (pcv == this) pcv = nullptr;
  }
}

void CCanvas::Activate() {
  if (gfx_scState.sc_pCurrentCanvas == this) return;
  gfxActivateSurface(this, -1);
}

ULONG *CCanvas::ReadPixels(const Box2l &boxRect) {
  // An empty rectangle is refused here too, so the API is asked only for at least one pixel.
  if (!IsInside(boxRect, CanvasBounds(this))) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CCanvas *pcvPrevious = gfx_scState.sc_pCurrentCanvas;
  if (pcvPrevious != this) gfxActivateSurface(this, -1);
  const SLONG aslRect[4] = {boxRect.x0, boxRect.y0, boxRect.x1, boxRect.y1};
  ULONG *pulPixels = gfxReadPixels(aslRect, GetFace());
  // Straight to the API: the previous canvas is still the current one in the state cache, so its own
  // Activate would do nothing and leave this canvas as the render target.
  if (pcvPrevious != nullptr && pcvPrevious != this) gfxActivateSurface(pcvPrevious, -1);
  return pulPixels;
}

CWindowCanvas::CWindowCanvas(GfxSurface *pgsSurface, CSystemWindow *pswWindow, PIX pixWidth, PIX pixHeight)
    : CCanvas(pgsSurface, pixWidth, pixHeight), wc_pswWindow(pswWindow) {}

CTextureCanvas::CTextureCanvas(GfxSurface *pgsSurface, PIX pixWidth, PIX pixHeight, ULONG ulTexture)
    : CCanvas(pgsSurface, pixWidth, pixHeight), tc_ulTexture(ulTexture) {}

CWindowCanvas *gfxCreateWindowCanvas(CSystemWindow *pswWindow, GfxColorFormat eDepthFormat) {
  if (pswWindow == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (IsFullScreen()) {
    if (gfx_pwcMainCanvas == nullptr) {
      DBG_CODEGUARD_ONCE();
      return nullptr;
    }
    // The shared canvas is pointed at the latest window asked for, which gfxGetCanvasWindow then
    // returns. Its frame count and rate start again from zero.
    gfx_pwcMainCanvas->wc_pswWindow = pswWindow;
    ZeroFrameClock(gfx_pwcMainCanvas);
    return gfx_pwcMainCanvas;
  }
  GfxSurface *pgs = gfxCreateWindowSurface(pswWindow, eDepthFormat);
  if (pgs == nullptr) return nullptr;
  const Box2l boxClient = pswWindow->GetClientRect();
  CWindowCanvas *pwc = new CWindowCanvas(pgs, pswWindow, boxClient.GetWidth(), boxClient.GetHeight());
  // gfxDestroyCanvas takes the canvas out of this list again before deleting it.
  gfxAddWindowCanvas(pwc);
  return pwc;
}

CTextureCanvas *gfxCreateTextureCanvas(PIX pixWidth, PIX pixHeight, INDEX iReserved,
                                       GfxColorFormat eColorFormat, GfxColorFormat eDepthFormat) {
  ULONG ulTexture = 0;
  GfxSurface *pgs =
      gfxCreateRenderTargetSurface(pixWidth, pixHeight, iReserved, eColorFormat, eDepthFormat, &ulTexture);
  if (pgs == nullptr) return nullptr;
  return new CTextureCanvas(pgs, pixWidth, pixHeight, ulTexture);
}

BOOL gfxResizeWindowCanvas(CWindowCanvas *pwc) {
  // Full-screen mode and a null canvas have no window size to follow, which counts as success.
  if (IsFullScreen() || pwc == nullptr) return TRUE;
  if (pwc->wc_pswWindow == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const Box2l boxClient = pwc->wc_pswWindow->GetClientRect();
  if (boxClient.GetWidth() == pwc->cv_pixWidth && boxClient.GetHeight() == pwc->cv_pixHeight) return TRUE;
  // A canvas that is being drawn into keeps its size.
  if (CurrentDrawPortIsOn(pwc)) return FALSE;
  // The canvas is forgotten as current and loses its draw port before the surface changes. The
  // size members are updated only on success: if going from 640 x 480 to 800 x 600 fails, the
  // canvas still says 640 x 480, so the next call sees a difference and tries again.
  if (gfx_scState.sc_pCurrentCanvas == pwc) gfx_scState.sc_pCurrentCanvas = nullptr;
  delete pwc->cv_pdpDrawPort;
  pwc->cv_pdpDrawPort = nullptr;
  if (!gfxResizeWindowSurface(pwc)) return FALSE;
  pwc->cv_pixWidth = boxClient.GetWidth();
  pwc->cv_pixHeight = boxClient.GetHeight();
  MakeDrawPort(pwc);
  return TRUE;
}

void gfxDestroyCanvas(CCanvas *pcv) {
  if (pcv == nullptr) return;
  if (pcv == gfx_pwcMainCanvas && IsFullScreen()) return;
  // Must come before the delete, while the object can still be cast and found. For a texture
  // canvas the cast gives null.
  gfxRemoveWindowCanvas(dynamic_cast<const CWindowCanvas *>(pcv));
  delete pcv;
}

void gfxSwapBuffers(CCanvas *pcv, BOOL bNotFirst) {
  CCanvas *pcvSwap = pcv;
  if (IsFullScreen()) {
    ApplyGammaSettings();
    // Whatever canvas the caller passed, full-screen mode shows the main one.
    pcvSwap = gfx_pwcMainCanvas;
  } else if (pcvSwap == nullptr) {
    pcvSwap = gfx_scState.sc_pCurrentCanvas;
  }
  if (pcvSwap == nullptr) return;
  CSwapState &ss = SwapState();
  if (ss.ss_bDefer) {
    // The caller's bNotFirst is not kept; gfxDeferSwaps works out its own from the order of
    // presentation.
    ss.ss_apcvWaiting.Push(pcvSwap);
    return;
  }
  PresentCanvas(pcvSwap, bNotFirst);
}

void gfxDeferSwaps(BOOL bDefer) {
  CSwapState &ss = SwapState();
  if (bDefer) {
    ss.ss_bDefer = TRUE;
    return;
  }
  // Cleared before the loop, so a swap requested from now on is presented directly instead of
  // joining the list.
  ss.ss_bDefer = FALSE;
  BOOL bNotFirst = FALSE;
  for (INDEX i = NextWaitingCanvas(ss.ss_apcvWaiting); i >= 0; i = NextWaitingCanvas(ss.ss_apcvWaiting)) {
    CCanvas *pcv = ss.ss_apcvWaiting[i];
    // The slot is emptied before presenting, which is what brings the loop to its end: each round
    // leaves one entry fewer to find.
    ss.ss_apcvWaiting[i] = nullptr;
    PresentCanvas(pcv, bNotFirst);
    bNotFirst = TRUE;
  }
  ss.ss_apcvWaiting.Clear();
}

ULONG *gfxGrabDrawPort(PIX *ppixWidth, PIX *ppixHeight) {
  PIX pixWidth = 0;
  PIX pixHeight = 0;
  ULONG *pulPixels = nullptr;
  const CDrawPort *pdp = gfxGetCurrentDrawPort();
  if (pdp != nullptr && pdp->dp_pCanvas != nullptr) {
    pulPixels = pdp->dp_pCanvas->ReadPixels(pdp->dp_boxRect);
    if (pulPixels != nullptr) {
      pixWidth = pdp->GetWidth();
      pixHeight = pdp->GetHeight();
    }
  }
  // The sizes are written on every path, so a caller never reads stale values after a failure;
  // either pointer may be null.
  if (ppixWidth != nullptr) *ppixWidth = pixWidth;
  if (ppixHeight != nullptr) *ppixHeight = pixHeight;
  return pulPixels;
}

void gfxGetCanvasDrawPort(CDrawPort &dp, const CCanvas *pcv) {
  if (pcv == nullptr || pcv->cv_pdpDrawPort == nullptr) {
    dp = CDrawPort();
    return;
  }
  // The caller gets a copy, so changing it leaves the canvas's own draw port as it was.
  dp = *pcv->cv_pdpDrawPort;
}

CSystemWindow *gfxGetCanvasWindow(const CCanvas *pcv) {
  const CWindowCanvas *pwc = dynamic_cast<const CWindowCanvas *>(pcv);
  return pwc != nullptr ? pwc->wc_pswWindow : nullptr;
}

ULONG gfxGetCanvasTexture(const CCanvas *pcv) {
  const CTextureCanvas *ptc = dynamic_cast<const CTextureCanvas *>(pcv);
  return ptc != nullptr ? ptc->tc_ulTexture : 0;
}
