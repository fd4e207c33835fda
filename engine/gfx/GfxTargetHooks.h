#pragma once
// What the front end's state cache and the graphics APIs need of the objects that the canvas code keeps:
// canvases and draw ports. The canvas code installs the hooks at start-up (gfxSetTargetHooks); until then no
// canvas or draw port is known. Main thread only.

#include "core/base/Box.h"
#include "engine/gfx/GfxFunctionTable.h"

struct GfxCanvasInfo {
  GfxSurface *ci_pgsSurface = nullptr;
  PIX ci_pixWidth = 0;
  PIX ci_pixHeight = 0;
};

struct GfxDrawPortInfo {
  CCanvas *dpi_pCanvas = nullptr; // null for a draw port without a canvas
  Box2l dpi_boxRect;              // the draw port's rectangle in its canvas's pixels (may reach outside it)
  Box2l dpi_boxVisible;           // the part of it inside the canvas
  INDEX dpi_iKey = 0;             // the draw port's key; equal keys mean the same viewport
};

struct GfxTargetHooks {
  // FALSE when nothing is known of the object.
  BOOL (*th_pGetCanvasInfo)(const CCanvas *pCanvas, GfxCanvasInfo &ci) = nullptr;
  BOOL (*th_pGetDrawPortInfo)(const CDrawPort *pdp, GfxDrawPortInfo &dpi) = nullptr;
  // The canvas's own activation: makes it the render target.
  void (*th_pActivateCanvas)(CCanvas *pCanvas) = nullptr;
};

// Installs the hooks (a copy is kept); returns the previous ones.
GfxTargetHooks gfxSetTargetHooks(const GfxTargetHooks &th);

// Through the hooks. FALSE, with the record left at its defaults, for a null or unknown object.
BOOL gfxGetCanvasInfo(const CCanvas *pCanvas, GfxCanvasInfo &ci);
BOOL gfxGetDrawPortInfo(const CDrawPort *pdp, GfxDrawPortInfo &dpi);
void gfxActivateCanvas(CCanvas *pCanvas);
