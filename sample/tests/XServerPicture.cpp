/*
 * Finds a mapped window by its exact title among the root window's direct children and copies its
 * pixels into a plain array. The picture function opens a display connection of its own, passes it
 * to the title search, and closes it before returning. Failure at any step, from connecting to
 * fetching the image, yields a picture of size 0 by 0 with no pixels.
 */
#include "XServerPicture.h"
#include "XServerTopLevel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

Window tstShownTopLevel(Display *pDisplay, const char *strTitle) {
  Window wRootOut = 0, wParent = 0, *awChildren = nullptr;
  unsigned int ctChildren = 0;
  Window wFound = 0;
  if (!XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &wRootOut, &wParent, &awChildren, &ctChildren)) return 0;
  // XQueryTree lists children from the bottom of the stack up, so of two shown windows with the
  // same title the lower one wins.
  for (unsigned int i = 0; i < ctChildren && wFound == 0; i++) {
    char *strName = nullptr;
    if (!XFetchName(pDisplay, awChildren[i], &strName) || strName == nullptr) continue;
    XWindowAttributes xwa;
    if (std::strcmp(strName, strTitle) == 0 && XGetWindowAttributes(pDisplay, awChildren[i], &xwa) &&
        xwa.map_state == IsViewable) {
      wFound = awChildren[i];
    }
    XFree(strName);
  }
  if (awChildren != nullptr) XFree(awChildren);
  return wFound;
}

XServerPicture tstXServerPictureOf(const char *strTitle) {
  XServerPicture xsp;
  Display *pDisplay = XOpenDisplay(nullptr);
  if (pDisplay == nullptr) return xsp;
  XSync(pDisplay, False);
  XWindowAttributes xwa;
  const Window w = tstShownTopLevel(pDisplay, strTitle);
  if (w != 0 && XGetWindowAttributes(pDisplay, w, &xwa)) {
    XImage *pImage = XGetImage(pDisplay, w, 0, 0, unsigned(xwa.width), unsigned(xwa.height), AllPlanes, ZPixmap);
    // Other visuals (a palette, a real display of fewer colours) are not read.
    if (pImage != nullptr && (pImage->red_mask == 0 || pImage->green_mask == 0 || pImage->blue_mask == 0)) {
      // A zero mask must not reach the loop below, since __builtin_ctzl is undefined for 0.
      XDestroyImage(pImage);
      pImage = nullptr;
    }
    if (pImage != nullptr) {
      xsp.iWidth = xwa.width;
      xsp.iHeight = xwa.height;
      xsp.aulPixels.resize(size_t(xwa.width) * size_t(xwa.height));
      for (int y = 0; y < xwa.height; y++) {
        for (int x = 0; x < xwa.width; x++) {
          const unsigned long ul = XGetPixel(pImage, x, y);
          // The mask's trailing zeros give the shift: with mask 0xFF0000 it is 16, so pixel
          // 0x123456 gives red 0x12.
          const uint32_t ulRed = uint32_t((ul & pImage->red_mask) >> __builtin_ctzl(pImage->red_mask)) & 0xFF;
          const uint32_t ulGreen = uint32_t((ul & pImage->green_mask) >> __builtin_ctzl(pImage->green_mask)) & 0xFF;
          const uint32_t ulBlue = uint32_t((ul & pImage->blue_mask) >> __builtin_ctzl(pImage->blue_mask)) & 0xFF;
          xsp.aulPixels[size_t(y) * size_t(xwa.width) + size_t(x)] = 0xFF000000u | ulRed << 16 | ulGreen << 8 | ulBlue;
        }
      }
      XDestroyImage(pImage);
    }
  }
  XCloseDisplay(pDisplay);
  return xsp;
}
