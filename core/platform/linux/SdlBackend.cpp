// The display backend: real windows through SDL2. It keeps the offscreen model beneath them: every window of
// the screen gets an SDL window, child windows live only in the model and are drawn into their window of the
// screen when it is presented. SDL's events enter the model as injected input, so both backends deliver the
// same messages.

#include "core/base/Console.h"
#include "core/platform/OffscreenBackend.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace {

// SDL's scan codes (the USB usage codes) to the 9-bit scan codes of the key messages.
struct CScanPair {
  SDL_Scancode sp_eSdl;
  INDEX sp_iScan;
};

const CScanPair aScanPairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_PAUSE, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x11C},
    {SDL_SCANCODE_RCTRL, 0x11D},
    {SDL_SCANCODE_KP_DIVIDE, 0x135},
    {SDL_SCANCODE_PRINTSCREEN, 0x137},
    {SDL_SCANCODE_RALT, 0x138},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x145},
    {SDL_SCANCODE_HOME, 0x147},
    {SDL_SCANCODE_UP, 0x148},
    {SDL_SCANCODE_PAGEUP, 0x149},
    {SDL_SCANCODE_LEFT, 0x14B},
    {SDL_SCANCODE_RIGHT, 0x14D},
    {SDL_SCANCODE_END, 0x14F},
    {SDL_SCANCODE_DOWN, 0x150},
    {SDL_SCANCODE_PAGEDOWN, 0x151},
    {SDL_SCANCODE_INSERT, 0x152},
    {SDL_SCANCODE_DELETE, 0x153},
    {SDL_SCANCODE_LGUI, 0x15B},
    {SDL_SCANCODE_RGUI, 0x15C},
    {SDL_SCANCODE_APPLICATION, 0x15D},
};

INDEX ScanCodeOf(SDL_Scancode eSdl) {
  for (const CScanPair &sp : aScanPairs) {
    if (sp.sp_eSdl == eSdl) return sp.sp_iScan;
  }
  return -1;
}

INDEX ButtonOf(Uint8 ubSdlButton) {
  switch (ubSdlButton) {
  case SDL_BUTTON_LEFT:
    return HMB_LEFT;
  case SDL_BUTTON_RIGHT:
    return HMB_RIGHT;
  case SDL_BUTTON_MIDDLE:
    return HMB_MIDDLE;
  case SDL_BUTTON_X1:
    return HMB_EXTRA1;
  case SDL_BUTTON_X2:
    return HMB_EXTRA2;
  default:
    return -1;
  }
}

Box2l BoxOf(const SDL_Rect &rc) {
  return {rc.x, rc.y, rc.x + rc.w, rc.y + rc.h};
}

class CSdlBackend : public COffscreenBackend {
public:
  CSdlBackend() = default;
  ~CSdlBackend() override {
    for (auto &[ulCursor, pCursor] : sb_mapCursors)
      SDL_FreeCursor(pCursor);
    for (auto &[hw, pWindow] : sb_mapWindows)
      SDL_DestroyWindow(pWindow);
    if (!sb_bStarted) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last SDL user also ends what SDL started for itself (its D-Bus connection among others).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  BOOL Start() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A window's surface is the display's own picture of it, not a texture that a GL renderer draws: the engine
    // draws in software, so the renderer would only copy. Worse, its drawable kept the size at which the
    // surface was first taken (when the window was made), so the first picture after the window was sized
    // showed only its bottom rows, at the top; and its driver started worker threads of its own. Not left
    // to the environment, which would bring both back.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      conWarning("SDL video: %1\n", SDL_GetError());
      return FALSE;
    }
    sb_bStarted = TRUE;
    sb_ulWakeEvent = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    CStaticStackArray<CMonitorInfo> ami;
    GetMonitors(ami);
    if (ami.Count() > 0) COffscreenBackend::InjectDisplayChange(ami);
    return TRUE;
  }

  const char *GetName() const override { return "sdl"; }

  HostWindow CreateHostWindow(HostWindow hwParent, ULONG ulStyle, const char *strTitle,
                              const Box2l &boxWindow) override {
    const HostWindow hw = COffscreenBackend::CreateHostWindow(hwParent, ulStyle, strTitle, boxWindow);
    SyncWindows();
    return hw;
  }

  void DestroyHostWindow(HostWindow hw) override {
    const HostWindow hwFocusTop = GetTopLevelOf(GetFocus());
    COffscreenBackend::DestroyHostWindow(hw);
    SyncWindows();
    GiveDisplayFocus(hwFocusTop);
  }

  void SetWindowBox(HostWindow hw, const Box2l &boxWindow) override {
    COffscreenBackend::SetWindowBox(hw, boxWindow);
    PlaceSdlWindow(hw);
  }

  void SetTitle(HostWindow hw, const char *strTitle) override {
    COffscreenBackend::SetTitle(hw, strTitle);
    SDL_Window *pWindow = FindSdlWindow(hw);
    if (pWindow != nullptr) SDL_SetWindowTitle(pWindow, strTitle);
  }

  void ShowHostWindow(HostWindow hw, HostShow eShow) override {
    const HostWindow hwFocusTop = GetTopLevelOf(GetFocus());
    COffscreenBackend::ShowHostWindow(hw, eShow);
    SDL_Window *pWindow = FindSdlWindow(hw);
    if (pWindow == nullptr) {
      Present(hw);
      return;
    }
    switch (eShow) {
    case HSW_HIDE:
      SDL_HideWindow(pWindow);
      GiveDisplayFocus(hwFocusTop);
      break;
    case HSW_SHOW:
      SDL_ShowWindow(pWindow);
      break;
    case HSW_SHOWACTIVATE:
      SDL_ShowWindow(pWindow);
      SDL_RaiseWindow(pWindow);
      break;
    case HSW_MAXIMIZE:
      SDL_MaximizeWindow(pWindow);
      break;
    case HSW_MINIMIZE:
      SDL_MinimizeWindow(pWindow);
      break;
    }
  }

  void SetZOrder(HostWindow hw, HostWindow hwAfter) override {
    COffscreenBackend::SetZOrder(hw, hwAfter);
    // The display stacks its own windows: one put at the top is raised there too, so that a box asked to be
    // on top is seen over the program's other windows.
    SDL_Window *pWindow = FindSdlWindow(hw);
    if (pWindow != nullptr && hwAfter == HZ_TOP) SDL_RaiseWindow(pWindow);
  }

  void SetParent(HostWindow hw, HostWindow hwParent) override {
    COffscreenBackend::SetParent(hw, hwParent);
    SyncWindows();
  }

  void SetCapture(HostWindow hw) override {
    COffscreenBackend::SetCapture(hw);
    SDL_CaptureMouse(hw != 0 ? SDL_TRUE : SDL_FALSE);
  }

  BOOL PeekHostMessage(CHostMessage &msg, BOOL bRemove) override {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      Translate(event);
    return COffscreenBackend::PeekHostMessage(msg, bRemove);
  }

  void WaitHostMessage() override {
    {
      std::lock_guard<std::mutex> lock(sb_mxWake);
      sb_bWaiting = true;
    }
    // A message posted before the flag went up is in the queue already; one posted after it wakes the wait.
    CHostMessage msg;
    if (!PeekHostMessage(msg, FALSE)) {
      const SQUAD sqTimeout = GetTimeToNextTimer();
      SDL_Event event;
      const int bGot = sqTimeout < 0 ? SDL_WaitEvent(&event)
                                     : SDL_WaitEventTimeout(&event, int(std::min(sqTimeout, SQUAD(INT_MAX))));
      if (bGot) Translate(event);
    }
    // Taken after any wake-up in progress has been sent: only then may this thread close the window that
    // it went to.
    std::lock_guard<std::mutex> lock(sb_mxWake);
    sb_bWaiting = false;
  }

  void PostHostMessage(const CHostMessage &msg) override {
    COffscreenBackend::PostHostMessage(msg);
    // Wakes a wait in SDL_WaitEvent; SDL_PushEvent may be called from any thread. SDL wakes a wait by an event
    // sent to one of the display's windows, which the waiting thread may close as soon as its wait is over:
    // sent while nobody waits, or after the wait, it would reach a closed window and the display would report
    // an error. A message posted while nobody waits is found by the next wait in the queue instead.
    std::lock_guard<std::mutex> lock(sb_mxWake);
    if (!sb_bWaiting) return;
    SDL_Event event = {};
    event.type = sb_ulWakeEvent;
    SDL_PushEvent(&event);
  }

  void SetCursorPos(const Vector2l &vScreen) override {
    COffscreenBackend::SetCursorPos(vScreen);
    const Vector2l v = GetCursorPos();
    SDL_WarpMouseGlobal(v.x, v.y);
  }

  void ClipCursor(const Box2l *pboxScreen) override {
    COffscreenBackend::ClipCursor(pboxScreen);
    for (auto &[hw, pWindow] : sb_mapWindows) {
      const Box2l boxClient = GetClientScreenBox(hw);
      const BOOL bHere = pboxScreen != nullptr && pboxScreen->x0 >= boxClient.x0 &&
                         pboxScreen->y0 >= boxClient.y0 && pboxScreen->x1 <= boxClient.x1 &&
                         pboxScreen->y1 <= boxClient.y1;
      if (!bHere) {
        SDL_SetWindowMouseRect(pWindow, nullptr);
        continue;
      }
      const SDL_Rect rc = {pboxScreen->x0 - boxClient.x0, pboxScreen->y0 - boxClient.y0,
                           pboxScreen->GetWidth(), pboxScreen->GetHeight()};
      SDL_SetWindowMouseRect(pWindow, &rc);
    }
  }

  INDEX ChangeCursorCount(INDEX iDelta) override {
    const INDEX ct = COffscreenBackend::ChangeCursorCount(iDelta);
    SDL_ShowCursor(ct >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return ct;
  }

  ULONG CreateCursor(const ULONG *pulPixels, const UBYTE *pubMask, const Vector2l &vHotSpot) override {
    // The mask decides what shows: transparent pixels get alpha 0, the others full alpha.
    std::vector<ULONG> aulPixels(pulPixels, pulPixels + 32 * 32);
    for (INDEX i = 0; i < 32 * 32; i++) {
      const BOOL bTransparent = (pubMask[i / 8] & (0x80 >> (i % 8))) != 0;
      aulPixels[i] = bTransparent ? 0 : (aulPixels[i] | 0xFF000000);
    }
    SDL_Surface *pSurface =
        SDL_CreateRGBSurfaceWithFormatFrom(aulPixels.data(), 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_ARGB8888);
    if (pSurface == nullptr) return 0;
    SDL_Cursor *pCursor = SDL_CreateColorCursor(pSurface, vHotSpot.x, vHotSpot.y);
    SDL_FreeSurface(pSurface);
    if (pCursor == nullptr) return 0;
    const ULONG ulCursor = COffscreenBackend::CreateCursor(pulPixels, pubMask, vHotSpot);
    sb_mapCursors[ulCursor] = pCursor;
    return ulCursor;
  }

  void SetCursor(ULONG ulCursor) override {
    COffscreenBackend::SetCursor(ulCursor);
    auto it = sb_mapCursors.find(ulCursor);
    if (it != sb_mapCursors.end()) SDL_SetCursor(it->second);
  }

  void GetMonitors(CStaticStackArray<CMonitorInfo> &ami) const override {
    const int ctDisplays = SDL_GetNumVideoDisplays();
    if (ctDisplays <= 0) {
      COffscreenBackend::GetMonitors(ami);
      return;
    }
    for (int i = 0; i < ctDisplays; i++) {
      SDL_Rect rcBounds = {}, rcUsable = {};
      SDL_GetDisplayBounds(i, &rcBounds);
      if (SDL_GetDisplayUsableBounds(i, &rcUsable) != 0) rcUsable = rcBounds;
      CMonitorInfo mi;
      // SDL lists the primary display first.
      mi.mi_bPrimary = i == 0;
      mi.mi_boxMonitor = BoxOf(rcBounds);
      mi.mi_boxWorkArea = BoxOf(rcUsable);
      ami.Push(mi);
    }
  }

  void Present(HostWindow hw) override {
    COffscreenBackend::Present(hw);
    const HostWindow hwTop = GetTopLevelOf(hw);
    SDL_Window *pWindow = FindSdlWindow(hwTop);
    if (pWindow == nullptr) return;
    SDL_Surface *pSurface = SDL_GetWindowSurface(pWindow);
    if (pSurface == nullptr) return;
    const Uint32 ulFormat = pSurface->format->format;
    if (ulFormat == SDL_PIXELFORMAT_ARGB8888 || ulFormat == SDL_PIXELFORMAT_RGB888) {
      if (SDL_MUSTLOCK(pSurface)) SDL_LockSurface(pSurface);
      ComposeWindow(hwTop,
                    {static_cast<UBYTE *>(pSurface->pixels), pSurface->w, pSurface->h, pSurface->pitch});
      if (SDL_MUSTLOCK(pSurface)) SDL_UnlockSurface(pSurface);
    } else {
      std::vector<ULONG> aulPixels(size_t(pSurface->w) * size_t(pSurface->h), 0);
      ComposeWindow(hwTop,
                    {reinterpret_cast<UBYTE *>(aulPixels.data()), pSurface->w, pSurface->h, pSurface->w * 4});
      SDL_ConvertPixels(pSurface->w, pSurface->h, SDL_PIXELFORMAT_ARGB8888, aulPixels.data(), pSurface->w * 4,
                        ulFormat, pSurface->pixels, pSurface->pitch);
    }
    SDL_UpdateWindowSurface(pWindow);
  }

private:
  SDL_Window *FindSdlWindow(HostWindow hw) const {
    auto it = sb_mapWindows.find(hw);
    return it == sb_mapWindows.end() ? nullptr : it->second;
  }

  HostWindow FindHostWindow(Uint32 ulWindowID) const {
    for (const auto &[hw, pWindow] : sb_mapWindows) {
      if (SDL_GetWindowID(pWindow) == ulWindowID) return hw;
    }
    return 0;
  }

  // The keyboard focus left a window of the screen that went away or was hidden, for the window it came from
  // (a closed dialog's owner): the display's focus follows it there. Without a window manager nobody else
  // would move it: SDL gives a window it shows the focus with no window to fall back to, so the display sent
  // the keys to nowhere once that window went, while the program took its owner for focused.
  void GiveDisplayFocus(HostWindow hwFocusTopBefore) {
    const HostWindow hwFocusTop = GetTopLevelOf(GetFocus());
    if (hwFocusTop == 0 || hwFocusTop == hwFocusTopBefore) return;
    SDL_Window *pWindow = FindSdlWindow(hwFocusTop);
    if (pWindow == nullptr) return;
    // The display refuses the focus to a window it does not show.
    if (SDL_GetWindowFlags(pWindow) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return;
    SDL_RaiseWindow(pWindow);
    SDL_SetWindowInputFocus(pWindow);
  }

  // Every window of the screen has an SDL window, and no other window has one.
  void SyncWindows() {
    CStaticStackArray<HostWindow> ahwTop;
    GetTopLevelWindows(ahwTop);
    std::vector<HostWindow> ahwWanted(ahwTop.begin(), ahwTop.begin() + ahwTop.Count());
    for (auto it = sb_mapWindows.begin(); it != sb_mapWindows.end();) {
      if (std::find(ahwWanted.begin(), ahwWanted.end(), it->first) != ahwWanted.end()) {
        ++it;
        continue;
      }
      SDL_DestroyWindow(it->second);
      it = sb_mapWindows.erase(it);
    }
    for (HostWindow hw : ahwWanted) {
      if (sb_mapWindows.count(hw) == 0) OpenSdlWindow(hw);
    }
  }

  void OpenSdlWindow(HostWindow hw) {
    const ULONG ulStyle = GetStyle(hw);
    Uint32 ulFlags = SDL_WINDOW_HIDDEN;
    if (!(ulStyle & HWS_CAPTION)) ulFlags |= SDL_WINDOW_BORDERLESS;
    if (ulStyle & HWS_SIZEBORDER) ulFlags |= SDL_WINDOW_RESIZABLE;
    if (!(ulStyle & HWS_APPWINDOW)) ulFlags |= SDL_WINDOW_SKIP_TASKBAR;
    const Box2l box = GetClientScreenBox(hw);
    SDL_Window *pWindow = SDL_CreateWindow(GetTitle(hw), box.x0, box.y0, std::max(box.GetWidth(), 1),
                                           std::max(box.GetHeight(), 1), ulFlags);
    if (pWindow == nullptr) {
      conWarning("SDL window: %1\n", SDL_GetError());
      return;
    }
    // Were the first surface to make SDL build its display window anew (its GL path does), the window would be
    // built where it was when SDL last heard from the display: a window moved just before its first picture (a
    // message box, placed as it opens) would go back to where it was created, off-screen. Taking the surface
    // now does any such building before the first move.
    SDL_GetWindowSurface(pWindow);
    sb_mapWindows[hw] = pWindow;
    if (GetWindowState(hw) & HWST_VISIBLE) SDL_ShowWindow(pWindow);
  }

  void PlaceSdlWindow(HostWindow hw) {
    SDL_Window *pWindow = FindSdlWindow(hw);
    if (pWindow == nullptr) {
      Present(hw);
      return;
    }
    const Box2l box = GetClientScreenBox(hw);
    SDL_SetWindowPosition(pWindow, box.x0, box.y0);
    SDL_SetWindowSize(pWindow, std::max(box.GetWidth(), 1), std::max(box.GetHeight(), 1));
  }

  // The host moved or resized the client area of a window of the screen.
  void HostPlacedClient(HostWindow hw, const Box2l &boxClient) {
    const Box2l b = GetBorderExtents(GetStyle(hw));
    HostMovedWindow(hw, {boxClient.x0 + b.x0, boxClient.y0 + b.y0, boxClient.x1 + b.x1, boxClient.y1 + b.y1});
  }

  // Keys go to the focus window when it lies in the SDL window, else to the SDL window's own.
  HostWindow KeyTarget(HostWindow hwTop) const {
    const HostWindow hwFocus = GetFocus();
    return hwFocus != 0 && GetTopLevelOf(hwFocus) == hwTop ? hwFocus : hwTop;
  }

  void TranslateWindowEvent(const SDL_WindowEvent &we) {
    const HostWindow hw = FindHostWindow(we.windowID);
    if (hw == 0) return;
    const Box2l boxClient = GetClientScreenBox(hw);
    const ULONG ulState = GetWindowState(hw) & HWST_VISIBLE;
    switch (we.event) {
    case SDL_WINDOWEVENT_MOVED:
      HostPlacedClient(
          hw, {we.data1, we.data2, we.data1 + boxClient.GetWidth(), we.data2 + boxClient.GetHeight()});
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      HostPlacedClient(hw, {boxClient.x0, boxClient.y0, boxClient.x0 + we.data1, boxClient.y0 + we.data2});
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      Present(hw);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      HostChangedState(hw, ulState | HWST_MINIMIZED);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      HostChangedState(hw, ulState | HWST_MAXIMIZED);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      HostChangedState(hw, ulState);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      InjectClose(hw);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      InjectFocus(KeyTarget(hw));
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (GetTopLevelOf(GetFocus()) == hw) InjectFocus(0);
      break;
    default:
      break;
    }
  }

  void TranslateKey(const SDL_KeyboardEvent &ke) {
    const HostWindow hw = FindHostWindow(ke.windowID);
    const INDEX iScan = ScanCodeOf(ke.keysym.scancode);
    if (iScan < 0) return;
    char achText[SDL_TEXTINPUTEVENT_TEXT_SIZE] = {};
    // The text a key press types follows it at once.
    SDL_Event eventNext;
    if (ke.type == SDL_KEYDOWN &&
        SDL_PeepEvents(&eventNext, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        eventNext.type == SDL_TEXTINPUT) {
      SDL_PeepEvents(&eventNext, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
      std::copy_n(eventNext.text.text, sizeof(achText), achText);
    }
    InjectKey(hw != 0 ? KeyTarget(hw) : 0, iScan, ke.type == SDL_KEYDOWN, achText);
  }

  void Translate(const SDL_Event &event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key);
      break;
    case SDL_TEXTINPUT:
      InjectText(0, event.text.text);
      break;
    case SDL_MOUSEMOTION: {
      const HostWindow hw = FindHostWindow(event.motion.windowID);
      if (hw != 0) InjectMouseMove(hw, {event.motion.x, event.motion.y});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent &be = event.button;
      const HostWindow hw = FindHostWindow(be.windowID);
      const INDEX iButton = ButtonOf(be.button);
      if (hw == 0 || iButton < 0) break;
      const BOOL bDown = be.type == SDL_MOUSEBUTTONDOWN;
      const BOOL bDouble = bDown && be.clicks >= 2 && be.clicks % 2 == 0;
      InjectMouseButton(hw, {be.x, be.y}, iButton, bDown, bDouble);
      break;
    }
    case SDL_MOUSEWHEEL: {
      const SDL_MouseWheelEvent &we = event.wheel;
      const HostWindow hw = FindHostWindow(we.windowID);
      if (hw == 0) break;
      const FLOAT fTurned = we.direction == SDL_MOUSEWHEEL_FLIPPED ? -we.preciseY : we.preciseY;
      const FLOAT fSteps = std::clamp(fTurned, -10000.0f, 10000.0f);
      InjectWheel(hw, {we.mouseX, we.mouseY}, SLONG(std::lround(fSteps * 120.0f)));
      break;
    }
    case SDL_DISPLAYEVENT: {
      CStaticStackArray<CMonitorInfo> ami;
      GetMonitors(ami);
      InjectDisplayChange(ami);
      break;
    }
    default:
      break;
    }
  }

  BOOL sb_bStarted = FALSE;
  Uint32 sb_ulWakeEvent = 0;
  // Whether the main thread waits in SDL for an event (WaitHostMessage), under its lock.
  std::mutex sb_mxWake;
  bool sb_bWaiting = false;
  std::map<HostWindow, SDL_Window *> sb_mapWindows;
  std::map<ULONG, SDL_Cursor *> sb_mapCursors;
};

} // namespace

CWindowBackend *sysCreateDisplayBackend() {
  CSdlBackend *psb = new CSdlBackend;
  if (psb->Start()) return psb;
  delete psb;
  return nullptr;
}
