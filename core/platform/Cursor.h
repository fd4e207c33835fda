#pragma once
// The mouse cursor: its image, whether it shows, where it is and where it may go. Positions are screen
// coordinates. Main thread.

#include "core/base/Box.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

// Shows the cursor: raises the host's display count until it is 0 or more (at most 1000 steps).
void sysShowCursor();
// Hides it: lowers the count until it is below 0 (at most 1000 steps).
void sysHideCursor();
// Whether the last of the two calls showed it.
BOOL sysIsCursorShown();

Vector2l sysGetCursorPos();
void sysSetCursorPos(const Vector2l &vScreen);
void sysClipCursor(const Box2l &boxScreen);
void sysUnclipCursor();

// A cursor from 32 by 32 pixels (0xAARRGGBB, rows from the top) with its hot spot: a pixel whose alpha is
// below 128 is transparent. 0 on failure (after a code guard).
ULONG sysCreateCursor(const ULONG *pulPixels, const Vector2l &vHotSpot);
// Makes the cursor current; it shows at once when the cursor is over an engine window, else when it next
// moves over one.
void sysSetCursor(ULONG ulCursor);
