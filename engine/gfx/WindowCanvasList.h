#pragma once
// The window canvases alive: those that gfxCreateWindowCanvas made and gfxDestroyCanvas has not destroyed yet,
// in the order they were made (the main canvas of a full-screen display is not among them). Tests read the
// pictures of every window through it. Main thread only.

#include "core/base/Types.h"

class CWindowCanvas;

INDEX gfxGetWindowCanvasCount();
// Null for an index outside the list.
CWindowCanvas *gfxGetWindowCanvas(INDEX i);

// Kept by the canvas functions.
void gfxAddWindowCanvas(CWindowCanvas *pwc);
void gfxRemoveWindowCanvas(const CWindowCanvas *pwc);
