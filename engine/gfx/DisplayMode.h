#pragma once
// Full-screen display modes: an API that runs full screen sets the mode it needs and returns to the desktop
// mode when it stops. Each call reports what happened in the log; the caller decides what a refused mode
// means. The display-mode record (GfxDisplayMode) is declared with the function table.

#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

// Sets a full-screen mode. A refresh rate above 0 is asked for, and given up when the display refuses it; a
// depth of 16 or 32 bits is asked for, and lowered to 15 or 24 bits when still refused; any other depth keeps
// the current one. FALSE (after an error in the log) when no try succeeds.
BOOL gfxSetDisplayMode(PIX pixWidth, PIX pixHeight, INDEX iBitsPerPixel, INDEX iRefreshRate);
// Back to the desktop mode.
void gfxResetDisplayMode();
