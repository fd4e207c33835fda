#pragma once
// Asks the X server itself where a window is. Kept apart from the engine's headers, whose names Xlib's
// clash with.

struct XServerBox {
  int x = 0, y = 0, w = 0, h = 0;
};

// The top-left corner and size of the top-level window of the title on the display that DISPLAY names;
// all zero when there is no such window.
XServerBox tstXServerBoxOf(const char *strTitle);
