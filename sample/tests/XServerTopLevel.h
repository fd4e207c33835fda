#pragma once
// The top-level window of a title, for the tests that speak to the X server. It includes Xlib, whose names
// clash with the engine's: only files apart from the engine's headers include it.

#include <X11/Xlib.h>

// The top-level window of the title that the screen shows; 0 when there is none.
Window tstShownTopLevel(Display *pDisplay, const char *strTitle);
