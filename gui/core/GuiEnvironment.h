#pragma once
// Process-wide helpers that controls, dialogs and pages call without holding an object: hiding and showing
// the mouse, the render state for GUI drawing, and the wait cursor.

#include "core/base/Types.h"
#include "core/base/Vector.h"

// Moves the cursor to a point on the desktop.
void guiSetMousePosition(const Vector2l &vScreen);
// While the cursor shows: remembers where it is and hides it. Otherwise nothing.
void guiHideMouse();
// While it is hidden: puts it back where guiHideMouse found it and shows it. Otherwise nothing.
void guiShowMouse();
// The position guiHideMouse remembered last ((0, 0) before the first hide).
Vector2l guiGetSavedMousePosition();

// The graphics state GUI drawing expects: blending set up for alpha but off, no alpha test, no depth test or
// writes, back faces culled with counter-clockwise fronts. The window layer calls it before it paints.
void guiSetGuiRenderState();

// Shows the wait cursor for as long as it lives (on the program-wide cursor stack). End and Begin let a long
// task show the normal cursor in between; ending an ended guard or beginning a running one is reported.
class CWaitCursorGuard {
public:
  CWaitCursorGuard();
  ~CWaitCursorGuard();
  CWaitCursorGuard(const CWaitCursorGuard &) = delete;
  CWaitCursorGuard &operator=(const CWaitCursorGuard &) = delete;

  void End();
  void Begin();
  BOOL IsActive() const { return wcg_bActive; }

private:
  BOOL wcg_bActive;
};
