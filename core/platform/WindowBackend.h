#pragma once
// The window backend: what the window layer asks of the host's windowing system. Two backends implement it:
// the offscreen backend keeps every window as a surface in memory, and the display backend opens real windows
// (linux/SdlBackend.cpp) and keeps the same in-memory model beneath them. Both turn host input into the same
// host messages, which the window layer turns into engine window events, so code above the layer cannot tell
// them apart.
//
// Tests and unattended runs inject input through the Inject* operations and read back what was drawn through
// GetSurface (and sysSaveSurfaceTGA for a look).
//
// Everything here belongs to the main thread, except PostHostMessage, which any thread may call.

#include "core/base/Box.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

// A host window; 0 is no window.
using HostWindow = ULONG;

// Window styles of the host window (the layer derives them from the engine's creation flags).
inline constexpr ULONG HWS_CHILD = 0x0001;   // inside its parent's client area; the box is relative to it
inline constexpr ULONG HWS_POPUP = 0x0002;   // a window of its own on the screen, owned by its parent window
inline constexpr ULONG HWS_CAPTION = 0x0004; // a title bar
inline constexpr ULONG HWS_SYSMENU = 0x0008; // a window menu on the title bar
inline constexpr ULONG HWS_SIZEBORDER = 0x0010;   // a sizing border
inline constexpr ULONG HWS_MINIMIZEBOX = 0x0020;  // a minimise box
inline constexpr ULONG HWS_MAXIMIZEBOX = 0x0040;  // a maximise box
inline constexpr ULONG HWS_APPWINDOW = 0x0080;    // an application window with a task-bar button
inline constexpr ULONG HWS_CLIPCHILDREN = 0x0100; // drawing leaves the children out
inline constexpr ULONG HWS_CLIPSIBLINGS = 0x0200; // drawing leaves overlapping siblings out

// How a window is shown (ShowHostWindow).
enum HostShow : INDEX {
  HSW_HIDE = 0,
  HSW_SHOW = 1,         // shown, no activation
  HSW_SHOWACTIVATE = 2, // shown and activated: it takes the keyboard focus
  HSW_MAXIMIZE = 3,
  HSW_MINIMIZE = 4,
};

// The state of a window (GetWindowState).
inline constexpr ULONG HWST_VISIBLE = 1;
inline constexpr ULONG HWST_MAXIMIZED = 2;
inline constexpr ULONG HWST_MINIMIZED = 4;

// Z-order places (SetZOrder), besides a window to go behind.
enum : HostWindow {
  HZ_BOTTOM = 0xFFFFFFFE,
  HZ_TOP = 0xFFFFFFFF,
};

// Mouse buttons of the host messages.
enum HostButton : INDEX {
  HMB_LEFT = 0,
  HMB_RIGHT = 1,
  HMB_MIDDLE = 2,
  HMB_EXTRA1 = 3,
  HMB_EXTRA2 = 4,
  HMB_COUNT = 5,
};

enum HostMessageType : ULONG {
  HM_NONE = 0,
  HM_SETFOCUS,    // the window gets the keyboard focus
  HM_KILLFOCUS,   // the window loses it; hm_hwOther gets it (or 0)
  HM_CLOSE,       // the window is asked to close
  HM_ACTIVATEAPP, // the program is activated (hm_bActive) or deactivated
  HM_KEYDOWN,     // hm_iScanCode, hm_bWasDown, hm_achText (what the key typed)
  HM_KEYUP,       // hm_iScanCode, hm_bWasDown
  HM_CHAR,        // text that no key press carried (hm_achText)
  HM_MOUSEMOVE,
  HM_MOUSEHOVER, // the window layer's own "the cursor rests" message
  HM_BUTTONDOWN, // hm_iButton
  HM_BUTTONUP,
  HM_BUTTONDOUBLE,
  HM_WHEEL,         // hm_slWheelDelta: 120 units a notch, forward positive; finer wheels send less
  HM_PAINT,         // the window needs painting; hm_bErase: its background was laid bare
  HM_RECTCHANGED,   // the window was moved or resized
  HM_TIMER,         // hm_ulTimerID
  HM_DISPLAYCHANGE, // the monitors changed
  HM_WAKE,          // the window layer's own wake-up of a waiting pump
  HM_QUIT,          // the program is asked to end (no window)
};

// One message of the host's queue. Every field has a value; the ones a type does not use stay 0.
struct CHostMessage {
  HostMessageType hm_eType = HM_NONE;
  HostWindow hm_hwWindow = 0;
  HostWindow hm_hwOther = 0;
  INDEX hm_iScanCode = 0; // 9 bits: the key's scan code, 0x100 for an extended key
  BOOL hm_bWasDown = FALSE;
  INDEX hm_iButton = 0;
  SLONG hm_slWheelDelta = 0;
  ULONG hm_ulTimerID = 0;
  BOOL hm_bActive = FALSE;
  BOOL hm_bErase = FALSE;
  char hm_achText[32] = {}; // UTF-8, NUL-terminated
};

// A window's pixels: the client area, 32 bits a pixel in the byte order blue, green, red, alpha (a ULONG
// 0xAARRGGBB in memory), rows from the top, iPitch bytes apart. Valid until the window is resized or
// destroyed.
struct CWindowSurface {
  UBYTE *ws_pubPixels = nullptr;
  INDEX ws_iWidth = 0;
  INDEX ws_iHeight = 0;
  INDEX ws_iPitch = 0;

  ULONG *Row(INDEX y) const { return reinterpret_cast<ULONG *>(ws_pubPixels + SQUAD(y) * ws_iPitch); }
};

// A display monitor: its rectangle and the part of it that windows may use (without the task bar).
struct CMonitorInfo {
  BOOL mi_bPrimary = FALSE;
  Box2l mi_boxMonitor;
  Box2l mi_boxWorkArea;
};

class CWindowBackend {
public:
  virtual ~CWindowBackend() = default;
  // "offscreen" or "sdl".
  virtual const char *GetName() const = 0;

  // Windows. A child's box is relative to its parent's client area, any other window's box is on the screen.
  // hwParent is the parent of a child and the owner of any other window.
  virtual HostWindow CreateHostWindow(HostWindow hwParent, ULONG ulStyle, const char *strTitle,
                                      const Box2l &boxWindow) = 0;
  // Destroys the window with its children and the windows it owns. Unknown windows are ignored.
  virtual void DestroyHostWindow(HostWindow hw) = 0;
  virtual BOOL IsHostWindow(HostWindow hw) const = 0;
  // What a window of that style adds around its client area: x0 and y0 are 0 or negative, x1 and y1 0 or
  // positive (the window box minus the client box).
  virtual Box2l GetBorderExtents(ULONG ulStyle) const = 0;
  virtual void SetWindowBox(HostWindow hw, const Box2l &boxWindow) = 0;
  virtual Box2l GetWindowBox(HostWindow hw) const = 0;
  // The client area in screen coordinates.
  virtual Box2l GetClientScreenBox(HostWindow hw) const = 0;
  virtual void SetTitle(HostWindow hw, const char *strTitle) = 0;
  virtual void ShowHostWindow(HostWindow hw, HostShow eShow) = 0;
  virtual ULONG GetWindowState(HostWindow hw) const = 0;
  // Puts the window behind hwAfter among its siblings, or at HZ_BOTTOM or HZ_TOP.
  virtual void SetZOrder(HostWindow hw, HostWindow hwAfter) = 0;
  // Makes a child the child of hwParent, or a window of its own on the screen for 0; its box keeps its
  // numbers, now relative to the new parent. Any other window gets hwParent as its owner.
  virtual void SetParent(HostWindow hw, HostWindow hwParent) = 0;
  // The direct children, front first.
  virtual void GetChildren(HostWindow hw, CStaticStackArray<HostWindow> &ahwChildren) const = 0;
  // The deepest visible window whose box holds the screen point, or 0.
  virtual HostWindow WindowFromPoint(const Vector2l &vScreen) const = 0;
  // Marks the whole client area for painting; with bErase the background is laid bare as well.
  virtual void Invalidate(HostWindow hw, BOOL bErase) = 0;
  virtual HostWindow GetFocus() const = 0;
  // Mouse messages go to the capturing window wherever the cursor is. 0 releases.
  virtual void SetCapture(HostWindow hw) = 0;

  // The message queue. Peek reports the next message: posted messages first, then the quit request, then the
  // painting of invalid visible windows, then due timers; with bRemove it takes it.
  virtual BOOL PeekHostMessage(CHostMessage &msg, BOOL bRemove) = 0;
  // Returns when a message waits (or may wait): something was posted, a window needs painting or a timer is
  // due. It may return early; callers peek again.
  virtual void WaitHostMessage() = 0;
  // Appends a message to the queue. Any thread.
  virtual void PostHostMessage(const CHostMessage &msg) = 0;
  // A timer of the window: HM_TIMER at most once per period (in milliseconds, 1 or more), by the window
  // layer's clock. Setting an existing id again restarts it.
  virtual void SetHostTimer(HostWindow hw, ULONG ulTimerID, ULONG ulMilliseconds) = 0;
  virtual void KillHostTimer(HostWindow hw, ULONG ulTimerID) = 0;

  // The keyboard and mouse as they are now. A key is down as of the key message taken last from the queue (its
  // press taken, its release not yet), so the handler of a key sees the modifiers that were held with it even
  // when the releases wait in the queue behind it.
  virtual BOOL IsKeyDown(INDEX iScanCode) const = 0;
  virtual BOOL IsButtonDown(INDEX iButton) const = 0;
  virtual Vector2l GetCursorPos() const = 0;
  virtual void SetCursorPos(const Vector2l &vScreen) = 0;
  // Confines the cursor to a screen box; null frees it.
  virtual void ClipCursor(const Box2l *pboxScreen) = 0;
  // Adds iDelta to the cursor's display count and returns the new count; the cursor shows while the count is
  // 0 or more.
  virtual INDEX ChangeCursorCount(INDEX iDelta) = 0;
  // A cursor from 32 by 32 pixels (0xAARRGGBB, rows from the top) and a mask of 32 rows of 4 bytes, most
  // significant bit first, 1 where the cursor is transparent. Returns 0 on failure.
  virtual ULONG CreateCursor(const ULONG *pulPixels, const UBYTE *pubMask, const Vector2l &vHotSpot) = 0;
  virtual void SetCursor(ULONG ulCursor) = 0;

  virtual void GetMonitors(CStaticStackArray<CMonitorInfo> &ami) const = 0;

  // Drawing: the window's surface, and the call that shows what was drawn into it.
  virtual BOOL GetSurface(HostWindow hw, CWindowSurface &surface) = 0;
  virtual void Present(HostWindow hw) = 0;

  // Input as the host would deliver it. Mouse positions are in the window's client coordinates; the message
  // goes to the capturing window, else to the window under that point. Key input goes to hw, or to the focus
  // window for 0. A key that is down already is reported as a repeat.
  virtual void InjectKey(HostWindow hw, INDEX iScanCode, BOOL bDown, const char *strText = "") = 0;
  virtual void InjectText(HostWindow hw, const char *strText) = 0;
  virtual void InjectMouseMove(HostWindow hw, const Vector2l &vClient) = 0;
  virtual void InjectMouseButton(HostWindow hw, const Vector2l &vClient, INDEX iButton, BOOL bDown,
                                 BOOL bDouble = FALSE) = 0;
  virtual void InjectWheel(HostWindow hw, const Vector2l &vClient, SLONG slDelta) = 0;
  // The focus moves to hw (0: to no window of this program).
  virtual void InjectFocus(HostWindow hw) = 0;
  virtual void InjectAppActivation(BOOL bActive) = 0;
  // The user resized or moved a window: its client area gets the size, its box the place.
  virtual void InjectResize(HostWindow hw, SLONG slClientWidth, SLONG slClientHeight) = 0;
  virtual void InjectMove(HostWindow hw, const Vector2l &vWindowTopLeft) = 0;
  virtual void InjectClose(HostWindow hw) = 0;
  virtual void InjectDisplayChange(const CStaticStackArray<CMonitorInfo> &ami) = 0;
};

// The backend of the window layer. The first call chooses it: TELMORA_VIDEO "offscreen" or "sdl" when set,
// else the display backend when a display is present (DISPLAY or WAYLAND_DISPLAY) and it starts, else the
// offscreen backend.
CWindowBackend &sysGetWindowBackend();
// Installs a backend (the layer owns it from now on) and starts a fresh window layer on it. Only while no
// engine window exists.
void sysSetWindowBackend(CWindowBackend *pwb);
// The display backend, or null when it cannot start (no display, or video fails to start).
CWindowBackend *sysCreateDisplayBackend();

// The clock of the window layer: timers, and the keyboard and mouse device, read it. The default is
// timGetTime; tests install a clock of their own. Returns the previous one.
using FWindowClock = Time (*)();
FWindowClock sysSetWindowClock(FWindowClock pfClock);
Time sysGetWindowTime();
// Whole milliseconds of a time (rounded down).
SQUAD sysTimeToMilliseconds(const Time &tm);

// Writes the surface as an uncompressed 32-bit TGA file at a host path; throws CFileException on failure.
void sysSaveSurfaceTGA(const CWindowSurface &surface, const CString &strHostPath);
