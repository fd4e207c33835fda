#include "XServerInput.h"
#include "XServerTopLevel.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <dlfcn.h>

// The input extension's client library is loaded when the test runs: the build's packages bring the library
// (scripts/install-deps.sh), not its headers, which are a development package of their own. Its four calls are
// declared here as it exports them.
struct XServerInput::Library {
  void *l_pHandle = nullptr;
  Bool (*l_pfQuery)(Display *, int *, int *, int *, int *) = nullptr;
  int (*l_pfKey)(Display *, unsigned int, Bool, unsigned long) = nullptr;
  int (*l_pfButton)(Display *, unsigned int, Bool, unsigned long) = nullptr;
  int (*l_pfMotion)(Display *, int, int, int, unsigned long) = nullptr;
};

namespace {

// Milliseconds that the server waits before it takes each key: a release with the same time stamp as the
// next key's press is taken by the program's toolkit for part of a key's repetition and dropped, which no
// hand typing does.
constexpr unsigned long KEY_PACE = 3;

Display *DisplayOf(void *p) { return static_cast<Display *>(p); }

template <class F> bool Load(void *pHandle, const char *strName, F &pf) {
  pf = reinterpret_cast<F>(dlsym(pHandle, strName));
  return pf != nullptr;
}

} // namespace

XServerInput::XServerInput() {
  xsi_pDisplay = XOpenDisplay(nullptr);
  Library *pl = new Library;
  xsi_pLibrary = pl;
  pl->l_pHandle = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  if (pl->l_pHandle == nullptr) return;
  const bool bAll = Load(pl->l_pHandle, "XTestQueryExtension", pl->l_pfQuery) &&
                    Load(pl->l_pHandle, "XTestFakeKeyEvent", pl->l_pfKey) &&
                    Load(pl->l_pHandle, "XTestFakeButtonEvent", pl->l_pfButton) &&
                    Load(pl->l_pHandle, "XTestFakeMotionEvent", pl->l_pfMotion);
  int iEvent = 0, iError = 0, iMajor = 0, iMinor = 0;
  if (!bAll || xsi_pDisplay == nullptr || !pl->l_pfQuery(DisplayOf(xsi_pDisplay), &iEvent, &iError, &iMajor, &iMinor)) {
    pl->l_pfQuery = nullptr;
  }
}

XServerInput::~XServerInput() {
  if (xsi_pDisplay != nullptr) XCloseDisplay(DisplayOf(xsi_pDisplay));
  // The library stays loaded: the display connection's extension record may still name its code.
  delete xsi_pLibrary;
}

bool XServerInput::Usable() const { return xsi_pDisplay != nullptr && xsi_pLibrary->l_pfQuery != nullptr; }

bool XServerInput::WindowBox(const char *strTitle, int &x, int &y, int &iWidth, int &iHeight) const {
  if (xsi_pDisplay == nullptr) return false;
  Display *pDisplay = DisplayOf(xsi_pDisplay);
  XSync(pDisplay, False);
  const Window w = tstShownTopLevel(pDisplay, strTitle);
  XWindowAttributes xwa;
  if (w == 0 || !XGetWindowAttributes(pDisplay, w, &xwa)) return false;
  Window wChild = 0;
  if (!XTranslateCoordinates(pDisplay, w, DefaultRootWindow(pDisplay), 0, 0, &x, &y, &wChild)) return false;
  iWidth = xwa.width;
  iHeight = xwa.height;
  return true;
}

void XServerInput::Click(int x, int y) {
  if (!Usable()) return;
  Display *pDisplay = DisplayOf(xsi_pDisplay);
  xsi_pLibrary->l_pfMotion(pDisplay, -1, x, y, CurrentTime);
  xsi_pLibrary->l_pfButton(pDisplay, Button1, True, CurrentTime);
  xsi_pLibrary->l_pfButton(pDisplay, Button1, False, CurrentTime);
  XFlush(pDisplay);
}

void XServerInput::Key(const char *strKeyName, bool bControl) {
  if (!Usable()) return;
  Display *pDisplay = DisplayOf(xsi_pDisplay);
  const KeyCode kc = XKeysymToKeycode(pDisplay, XStringToKeysym(strKeyName));
  const KeyCode kcControl = XKeysymToKeycode(pDisplay, XK_Control_L);
  if (kc == 0) return;
  if (bControl) xsi_pLibrary->l_pfKey(pDisplay, kcControl, True, KEY_PACE);
  xsi_pLibrary->l_pfKey(pDisplay, kc, True, KEY_PACE);
  xsi_pLibrary->l_pfKey(pDisplay, kc, False, KEY_PACE);
  if (bControl) xsi_pLibrary->l_pfKey(pDisplay, kcControl, False, KEY_PACE);
  XFlush(pDisplay);
}

void XServerInput::Type(const std::string &strText) {
  if (!Usable()) return;
  Display *pDisplay = DisplayOf(xsi_pDisplay);
  const KeyCode kcShift = XKeysymToKeycode(pDisplay, XK_Shift_L);
  // Shift is held across a run of characters that need it: a release that the same key's press follows at
  // once is taken for the key's repetition, and the release would be lost.
  bool bShiftDown = false;
  for (const char ch : strText) {
    // Printable ASCII characters are their own key symbols.
    const KeySym ks = KeySym(static_cast<unsigned char>(ch));
    const KeyCode kc = XKeysymToKeycode(pDisplay, ks);
    if (kc == 0) continue;
    const bool bShift = XkbKeycodeToKeysym(pDisplay, kc, 0, 0) != ks;
    if (bShift != bShiftDown) xsi_pLibrary->l_pfKey(pDisplay, kcShift, bShift ? True : False, KEY_PACE);
    bShiftDown = bShift;
    xsi_pLibrary->l_pfKey(pDisplay, kc, True, KEY_PACE);
    xsi_pLibrary->l_pfKey(pDisplay, kc, False, KEY_PACE);
  }
  if (bShiftDown) xsi_pLibrary->l_pfKey(pDisplay, kcShift, False, KEY_PACE);
  XFlush(pDisplay);
}

void XServerInput::Sync() {
  if (xsi_pDisplay != nullptr) XSync(DisplayOf(xsi_pDisplay), False);
}
