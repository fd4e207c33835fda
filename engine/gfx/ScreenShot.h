#pragma once
// Screenshots: asked for at any time (gfuTakeScreenShot, also a console and script function) and taken at the
// end of the next paint of a view, which hands its draw port to gfuSaveScreenShot. The picture is read back
// from the canvas through the graphics API and saved as an uncompressed TGA file under the next free numbered
// name in "Temp/ScreenShots/". An API that cannot read pixels back (the software renderer) gives a warning
// instead. Main thread only.

#include "core/base/String.h"
#include "core/base/Types.h"

class CDrawPort;

// Sets the request.
void gfuTakeScreenShot();
// Takes the requested screenshot of the draw port, if there is a request, and clears the request.
void gfuSaveScreenShot(CDrawPort *pdp);
// The first free name "Temp/ScreenShots/<base>_NNNN.tga" (at least four digits); "" when the folder cannot be
// made.
CString gfuMakeScreenShotName();

// The base of the names: the current simulation's name, or else the path of the current world's saved file;
// "" when there is neither. The world code installs it; without it the base is "SShot".
using FScreenShotBaseName = CString (*)();
// Installs it (null for none); returns the previous one.
FScreenShotBaseName gfuSetScreenShotBaseHook(FScreenShotBaseName pfHook);
