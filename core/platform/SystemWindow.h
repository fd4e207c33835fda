#pragma once
// The engine's windows: one CSystemWindow for every host window that the engine creates. Each window's events
// reach the handler that the GUI installs; the message pump (MessagePump.h) delivers them.
//
// Windows belong to the main thread.

#include "core/base/Box.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/platform/WindowBackend.h"

// Creation flags (sysCreateWindow). Bit 0 of a window's flags also tracks whether it is shown and bit 2
// whether it is maximised.
inline constexpr ULONG SWF_SHOW = 0x01;      // shown at once
inline constexpr ULONG SWF_NOCAPTION = 0x02; // no title bar, no border
inline constexpr ULONG SWF_MAXIMIZED = 0x04;
inline constexpr ULONG SWF_MINIMIZED = 0x08;
// Painted with the background brush, never by the engine's paint pass.
inline constexpr ULONG SWF_SYSTEMPAINTED = 0x10;
// A top-level application window (no parent allowed), shown with activation.
inline constexpr ULONG SWF_APPWINDOW = 0x20;
inline constexpr ULONG SWF_FIXEDSIZE = 0x40; // no sizing border, no maximise box

// Placements (sysCreateWindow).
enum : INDEX {
  SWP_WINDOW = 0, // the rectangle is the window's
  SWP_CLIENT = 1, // the rectangle is the client area: the borders go around it
  SWP_GROW = 2,   // the top-left corner stays and the size grows by the borders
};

enum SystemWindowEventType : INDEX {
  SWE_FOCUS_GAINED = 0,
  SWE_FOCUS_LOST = 1,   // swe_pswOther: the engine window that gets the focus, or null
  SWE_RECT_CHANGED = 2, // the size pass, for a window that was moved or resized
  SWE_CLOSE = 3,
  SWE_PAINT = 4, // the paint pass, for an engine-painted window that needs painting
  SWE_APP_ACTIVATED = 5,
  SWE_APP_DEACTIVATED = 6,
  SWE_MOUSE = 7, // swe_iMouseAction
  SWE_KEY = 8,   // swe_iKey, swe_bRepeat, swe_iKeyAction
  // Types 9 to 15 go to the main window only.
  SWE_UPDATE = 9,       // a paint pass begins, or windows were only invalidated
  SWE_PRE_IDLE = 10,    // idle, before the timers of phase 1
  SWE_IDLE = 11,        // idle, before the timers of phase 0
  SWE_TIMER = 12,       // swe_ulTimerID
  SWE_FRAME_BEGIN = 13, // the paint list has been taken
  SWE_FRAME_END = 14,   // the paint pass has ended
  SWE_DISPLAY_MODE_CHANGED = 15,
};

// Mouse actions (swe_iMouseAction).
enum : INDEX {
  SWM_MOVE = 1,
  SWM_HOVER = 2, // the cursor rests
  SWM_LEFT_UP = 3,
  SWM_LEFT_DOWN = 4,
  SWM_LEFT_DOUBLE = 5,
  SWM_RIGHT_UP = 6,
  SWM_RIGHT_DOWN = 7,
  SWM_RIGHT_DOUBLE = 8,
  SWM_MIDDLE_UP = 9,
  SWM_MIDDLE_DOWN = 10,
  SWM_MIDDLE_DOUBLE = 11,
  SWM_WHEEL_FORWARD = 12,
  SWM_WHEEL_BACK = 13,
};

// Key actions (swe_iKeyAction).
enum : INDEX {
  SWK_RELEASE = 14,
  SWK_PRESS = 15,
};

class CSystemWindow;

// A window event. Fields that the type does not use are 0 or null.
struct SystemWindowEvent {
  SystemWindowEventType swe_eType = SWE_FOCUS_GAINED;
  ULONG swe_ulTimerID = 0;
  INDEX swe_iKey = 0;       // the key code (KeyTable.h), -1 for a key without one
  BOOL swe_bRepeat = FALSE; // the key was down before this message
  INDEX swe_iKeyAction = 0;
  INDEX swe_iMouseAction = 0;
  CSystemWindow *swe_pswOther = nullptr;
};

// Nonzero when the event was used.
using FSystemWindowHandler = BOOL (*)(CSystemWindow *psw, SystemWindowEvent *pswe, void *pData);

class CSystemWindow {
public:
  ULONG sw_ulFlags = 0;
  Box2l sw_boxClient;  // the window box minus the border extents
  Box2l sw_boxWindow;  // relative to the parent's client area when there is a parent, else on the screen
  Box2l sw_boxBorders; // window box minus client box for this window's style (x0, y0 <= 0)
  CString sw_strTitle;
  CSystemWindow *sw_pswParent = nullptr;
  HostWindow sw_hwHandle = 0;
  BOOL sw_bDCTaken = FALSE;
  CWindowSurface sw_surDC; // the surface while the device context is taken
  void *sw_pHandlerData = nullptr;
  FSystemWindowHandler sw_pfHandler = nullptr;
  // Wheel units not yet delivered as a whole step (fine-grained wheels send less than a step at a time).
  SLONG sw_slWheelRest = 0;

  // Shows without activation, or with it for SWF_APPWINDOW; sets bit 0 of the flags.
  void Show();
  // Clears bit 0.
  void Hide();
  // Sets bit 2.
  void Maximize();
  // Marks the whole client area for the next paint pass (without erasing) and raises the invalidation
  // counter.
  void Invalidate();
  void SetTitle(const CString &strTitle);
  CString GetTitle() const;
  // Moves and sizes the window (no z-order change, no activation) and refreshes the stored rectangles. With
  // bAddBorders the box is a client box and grows by the border extents; with bShiftByBorders the result
  // moves right by the left extent and down by the top extent.
  void SetRect(const Box2l &box, BOOL bAddBorders, BOOL bShiftByBorders);
  Box2l GetRect() const { return sw_boxWindow; }
  Box2l GetClientRect() const { return sw_boxClient; }
  // At the bottom (SWZ_BOTTOM), at the top (SWZ_TOP), or behind the given window; no move, no size, no
  // activation.
  void SetZOrder(INDEX iPlace);
  void SetZOrder(CSystemWindow *pswAfter);
  void SetParent(CSystemWindow *pswParent);
  // The host's state; a null window gives FALSE after a code guard.
  static BOOL IsMaximized(const CSystemWindow *psw);
  static BOOL IsMinimized(const CSystemWindow *psw);
  // Takes the window's surface for drawing (null when it has none) and gives it back; giving it back shows
  // what was drawn.
  CWindowSurface *GetDC();
  void ReleaseDC();
  // Shows what was drawn into the surface.
  void Present();
  void SetCapture();
};

// The colour of the background brush (0xRRGGBB): the fill of system-painted windows and of laid-bare
// backgrounds.
inline constexpr ULONG SYS_BACKGROUND_COLOR = 0x404040;

enum : INDEX {
  SWZ_BOTTOM = 1,
  SWZ_TOP = 2,
};

// Creates a window (flags SWF_*, placement SWP_*). An application window with a parent is refused (null after
// a code guard). A window that the host cannot create is a fatal error.
CSystemWindow *sysCreateWindow(CSystemWindow *pswParent, const CString &strTitle, const Box2l &boxRect,
                               ULONG ulFlags, INDEX iPlacement);
// Destroys the window and its host children. The main window is destroyed only while the window system
// service stops; any other time the call leaves it alone.
void sysDestroyWindow(CSystemWindow *psw);
// Makes the window the main window with a handler that posts the quit message for a close request.
void sysSetMainWindow(CSystemWindow *psw);
CSystemWindow *sysGetMainWindow();
void sysSetWindowHandler(CSystemWindow *psw, FSystemWindowHandler pfHandler, void *pData);
void sysReleaseCapture();
// The engine window of a host window, or null.
CSystemWindow *sysFindWindow(HostWindow hw);
// The engine window under a screen point whose client area holds it, or null.
CSystemWindow *sysWindowFromPoint(const Vector2l &vScreen);
// Appends the engine windows among the window's direct host children.
void sysEnumChildWindows(CSystemWindow *psw, CStaticStackArray<CSystemWindow *> &apsw);
// Builds the key tables (KeyTable.h); called once when the GUI starts. The background brush needs nothing
// made.
void sysCreateBackgroundBrush();

// Start and stop of "Service.Window" (both empty) and "Service.Window_System" (empty start; the stop destroys
// the main window with its host children).
void sysStartWindow();
void sysStopWindow();
void sysStartWindowSystem();
void sysStopWindowSystem();
