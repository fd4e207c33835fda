/*
 * Each query opens its own connection to the X server and closes it before returning, so nothing
 * is shared between calls. The position is found by going down from the root window to its direct
 * children and comparing titles; the focus title by climbing from the focused window towards the
 * root. Without a display both return their empty result.
 */
#include "XServerWindows.h"

#include <X11/Xlib.h>

#include <cstring>

XServerBox tstXServerBoxOf(const char *strTitle) {
  XServerBox xsb;
  Display *pDisplay = XOpenDisplay(nullptr);
  if (pDisplay == nullptr) return xsb;
  const Window wRoot = DefaultRootWindow(pDisplay);
  Window wRootOut = 0, wParent = 0, *awChildren = nullptr;
  unsigned int ctChildren = 0;
  XSync(pDisplay, False);
  if (XQueryTree(pDisplay, wRoot, &wRootOut, &wParent, &awChildren, &ctChildren)) {
    // The loop does not stop at a match: children come in stacking order from the bottom, so of
    // two windows with one title the upper one wins.
    for (unsigned int i = 0; i < ctChildren; i++) {
      char *strName = nullptr;
      if (!XFetchName(pDisplay, awChildren[i], &strName) || strName == nullptr) continue;
      const bool bMatch = std::strcmp(strName, strTitle) == 0;
      XFree(strName);
      XWindowAttributes xwa;
      if (!bMatch || !XGetWindowAttributes(pDisplay, awChildren[i], &xwa)) continue;
      Window wChild = 0;
      XTranslateCoordinates(pDisplay, awChildren[i], wRoot, 0, 0, &xsb.x, &xsb.y, &wChild);
      xsb.w = xwa.width;
      xsb.h = xwa.height;
    }
    if (awChildren != nullptr) XFree(awChildren);
  }
  XCloseDisplay(pDisplay);
  return xsb;
}

std::string tstXServerFocusTitle() {
  Display *pDisplay = XOpenDisplay(nullptr);
  if (pDisplay == nullptr) return std::string();
  XSync(pDisplay, False);
  Window wFocus = 0;
  int iRevert = 0;
  XGetInputFocus(pDisplay, &wFocus, &iRevert);
  std::string strTitle;
  // PointerRoot and None are no windows; a window inside a top-level one has no title of its own.
  const Window wRoot = DefaultRootWindow(pDisplay);
  for (Window w = wFocus; w != None && w != PointerRoot && w != wRoot;) {
    char *strName = nullptr;
    if (XFetchName(pDisplay, w, &strName) && strName != nullptr) {
      strTitle = strName;
      XFree(strName);
      break;
    }
    Window wRootOut = 0, wParent = 0, *awChildren = nullptr;
    unsigned int ctChildren = 0;
    if (!XQueryTree(pDisplay, w, &wRootOut, &wParent, &awChildren, &ctChildren)) break;
    if (awChildren != nullptr) XFree(awChildren);
    // An untitled window hands the search to its parent, until a title or the root ends it.
    w = wParent;
  }
  XCloseDisplay(pDisplay);
  return strTitle;
}
