#pragma once
// The core's list of per-frame callbacks: (function, argument) pairs that the GUI's main window runs once a
// frame as it handles its window events. The timer's recalibration step is one of them.

#include "core/base/Timer.h"

// Appends a pair.
void sysAddPerFrameCallback(FFrameCallback pfCallback, ULONG ulArgument);
// Removes the first pair equal in both parts (the later ones move up); nothing happens when there is none.
void sysRemovePerFrameCallback(FFrameCallback pfCallback, ULONG ulArgument);
// Calls every function with its argument in list order. The count is taken once before the first call, so
// a callback that adds another does not run the new one in the same pass.
void sysRunPerFrameCallbacks();
// How many pairs the list holds.
INDEX sysGetPerFrameCallbackCount();
