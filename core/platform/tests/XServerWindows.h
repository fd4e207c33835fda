#pragma once
// Asks the X server itself where a window is and which has the keyboard focus. Kept apart from the engine's
// headers, whose names Xlib's clash with.

#include <string>

struct XServerBox {
  int x = 0, y = 0, w = 0, h = 0;
};

// The top-left corner and size of the top-level window of the title on the display that DISPLAY names;
// all zero when there is no such window.
XServerBox tstXServerBoxOf(const char *strTitle);
// The title of the window that has the display's keyboard focus (of its top-level window when the focus is
// on a window inside one); empty when the keys go to no window of a title.
std::string tstXServerFocusTitle();
