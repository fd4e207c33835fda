#pragma once
// Canvases: the surfaces that drawing goes to. A window canvas is the back buffer of a system window (the GUI
// makes one for every window it paints and ends each painted frame with gfxSwapBuffers); a texture canvas
// renders into a texture. Each canvas owns a draw port over its whole area. The API makes and frees the
// surfaces through the function table; a surface record is allocated with new by the API, and the canvas
// deletes the record after gfxDestroySurface has released what the API made inside it.
//
// In full-screen mode there is one canvas only: every window gets the main canvas, and destroying it keeps
// it. Main thread only.

#include "core/base/Box.h"
#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

class CDrawPort;
class CSystemWindow;

class CCanvas {
public:
  // Takes the surface (null for none) and makes the whole-canvas draw port.
  CCanvas(GfxSurface *pgsSurface, PIX pixWidth, PIX pixHeight);
  CCanvas(const CCanvas &) = delete;
  CCanvas &operator=(const CCanvas &) = delete;
  // Releases the surface through the API, deletes the draw port, and is forgotten as the current canvas, as
  // the canvas of the current draw port and in the list of deferred swaps.
  virtual ~CCanvas();

  // Makes the canvas the API's render target, unless it is the current canvas already.
  virtual void Activate();
  // The cube face for gfxReadPixels: -1, not a face.
  virtual INDEX GetFace() const { return -1; }
  virtual FLOAT GetFPS() const { return 0.0f; }

  // The rectangle (in canvas pixels, inside the canvas) as width x height 32-bit pixels in a new engine-heap
  // block that the caller frees with memHeapFree; null when the API cannot read or the rectangle does not lie
  // inside the canvas.
  ULONG *ReadPixels(const Box2l &boxRect);

  CDrawPort *cv_pdpDrawPort = nullptr; // owned; null after a failed resize
  GfxSurface *cv_pgsSurface = nullptr; // owned; null when none
  PIX cv_pixWidth = 0;
  PIX cv_pixHeight = 0;
};

class CWindowCanvas : public CCanvas {
public:
  CWindowCanvas(GfxSurface *pgsSurface, CSystemWindow *pswWindow, PIX pixWidth, PIX pixHeight);
  FLOAT GetFPS() const override { return wc_fFPS; }

  CSystemWindow *wc_pswWindow = nullptr;
  INDEX wc_ctFrames = 0; // raised by every swap
  ULONG wc_ulSpare = 0;
  // The frame-rate clock: the time stamp of the last measurement, the rate then, and the frames since.
  SQUAD wc_sqLastMeasure = 0;
  FLOAT wc_fFPS = 0.0f;
  INDEX wc_ctMeasuredFrames = 0;
};

class CTextureCanvas : public CCanvas {
public:
  CTextureCanvas(GfxSurface *pgsSurface, PIX pixWidth, PIX pixHeight, ULONG ulTexture);

  ULONG tc_ulTexture = 0; // the texture the canvas renders into
};

// The main canvas, made by the graphics start-up over the main window's surface.
extern CWindowCanvas *gfx_pwcMainCanvas;
// Raised by every swap.
extern INDEX gfx_iGlobalFrame;

// Console variables read by the swap. gfx_iFinish: 2 waits for the device after presenting, 3 before.
extern INDEX gfx_iFinish;
extern FLOAT gfx_fBrightness;
extern FLOAT gfx_fContrast;
extern FLOAT gfx_fGamma;
extern FLOAT gfx_fRedBias;
extern FLOAT gfx_fGreenBias;
extern FLOAT gfx_fBlueBias;
extern INDEX gfx_iLevels;

// What the swap runs of the code above it: the gamma ramp builder (gamma, brightness, contrast, red, green
// and blue bias, levels; 3 x 256 values out) and the per-frame texture settings. Either may be null.
struct GfxFrameHooks {
  void (*fh_pBuildGammaRamp)(FLOAT fGamma, FLOAT fBrightness, FLOAT fContrast, FLOAT fRedBias,
                             FLOAT fGreenBias, FLOAT fBlueBias, INDEX iLevels, UWORD *puwRamps) = nullptr;
  void (*fh_pApplyTextureSettings)() = nullptr;
};
// Installs the hooks (a copy is kept); returns the previous ones.
GfxFrameHooks gfxSetFrameHooks(const GfxFrameHooks &fh);

// Tells the state cache how to read canvases and draw ports and how to activate a canvas. Runs before the
// entry point as well; the start-up may run it again.
void gfxInstallCanvasHooks();

// A canvas for a window (the GUI passes GFX_DMAIN), or null when the API gives no surface.
CWindowCanvas *gfxCreateWindowCanvas(CSystemWindow *pswWindow, GfxColorFormat eDepthFormat);
// A canvas that renders into a texture, or null.
CTextureCanvas *gfxCreateTextureCanvas(PIX pixWidth, PIX pixHeight, INDEX iReserved,
                                       GfxColorFormat eColorFormat, GfxColorFormat eDepthFormat);
// Follows the window's client size. FALSE while the canvas is being drawn into, or when the API cannot make
// the new surface.
BOOL gfxResizeWindowCanvas(CWindowCanvas *pwc);
void gfxDestroyCanvas(CCanvas *pcv);
// Presents a window canvas (the current canvas for null) and does the per-frame upkeep; while swaps are
// deferred the canvas only waits in the list.
void gfxSwapBuffers(CCanvas *pcv, BOOL bNotFirst);
// TRUE collects swaps; FALSE presents the collected canvases from the top of the screen down, left to right.
void gfxDeferSwaps(BOOL bDefer);
// The current draw port's rectangle read through its canvas, with its width and height; null (and 0, 0) when
// there is no such draw port or it cannot be read.
ULONG *gfxGrabDrawPort(PIX *ppixWidth, PIX *ppixHeight);
// A copy of the canvas's whole-canvas draw port, or an empty draw port.
void gfxGetCanvasDrawPort(CDrawPort &dp, const CCanvas *pcv);
// The window of a window canvas; null for null or another kind of canvas.
CSystemWindow *gfxGetCanvasWindow(const CCanvas *pcv);
// The texture that a texture canvas renders into; 0 for null or another kind of canvas.
ULONG gfxGetCanvasTexture(const CCanvas *pcv);
