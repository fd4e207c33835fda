#pragma once
// Timers of the main window. Each timer has a phase that says when its firings are delivered: phase 2 in the
// message pump's empty-queue pass, phase 1 and phase 0 in the two halves of the idle step. A firing reaches
// the main window as SWE_TIMER with the timer's id.

#include "core/base/Types.h"

// Starts a timer with a period in seconds (whole milliseconds, rounded down; at least one millisecond) and
// returns its id (1, 2, ...), or -1 without a main window (after a code guard).
INDEX sysSetTimer(FLOAT fSeconds, INDEX iPhase);
// Stops the timer and drops its pending firings; without a main window a code guard.
void sysKillTimer(INDEX iTimerID);
// Delivers the pending firings of the timers of a phase; whether any fired. A timer whose handler is running
// is not delivered again meanwhile: its new firing waits for the next pass.
BOOL sysFireTimers(INDEX iPhase);
