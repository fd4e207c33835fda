#pragma once
// The display monitors and the desktop rectangle that the GUI centres its windows in.

#include "core/base/Box.h"
#include "core/base/StaticStackArray.h"
#include "core/platform/WindowBackend.h"

// Appends one record for each monitor, in the host's order.
void sysEnumMonitors(CStaticStackArray<CMonitorInfo> &ami);
// The part of the desktop that windows may use: the bounding box of the monitors, narrowed by the task bars
// that sit on the edges facing away from the primary monitor's centre. An empty list, or one without a
// primary monitor, gives 0, 0, 640, 480 after a code guard.
Box2l sysGetDesktopRect(const CStaticStackArray<CMonitorInfo> &ami);
