#pragma once
// The message pump: it takes the host's messages, turns them into window events (the window procedure), and
// when the queue is empty runs the size pass, the timers of phase 2 and the paint pass. The idle wait fires
// the timers of phases 1 and 0 and waits for the next message.
//
// Everything here belongs to the main thread, except sysWakeMessageLoop.

#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/platform/WindowBackend.h"

// Handles waiting messages and the empty-queue passes until nothing is left to do: 0 when the quit message
// was taken, 1 otherwise.
INDEX sysProcessMessages();
// The idle step: SWE_PRE_IDLE and the timers of phase 1, then SWE_IDLE and the timers of phase 0, each
// time returning early when a message waits or a redraw is due; then, with bWait, waits for the next message.
void sysWaitForEvents(BOOL bWait);
// Makes a waiting sysWaitForEvents return. Any thread.
void sysWakeMessageLoop();
// Posts the quit message (exit code 0).
void sysPostQuit();
// Posts the hover message to the engine window under a screen point, so that it looks at the mouse again.
void sysWakeWindowAt(const Vector2l &vScreen);

// The window procedure: turns one host message into events for its window's handler. TRUE when a handler
// used an event.
BOOL sysWindowProc(const CHostMessage &msg);

// Observers see every message that the pump takes from the queue, before it is handled (the keyboard and
// mouse device reads its input this way).
using FMessageObserver = void (*)(const CHostMessage &msg, void *pData);
void sysAddMessageObserver(FMessageObserver pfObserver, void *pData);
void sysRemoveMessageObserver(FMessageObserver pfObserver, void *pData);

// The blocking counter: while a host message box is up (the counter is above 0) mouse moves and paints of
// engine windows pause and the pump returns after one empty-queue pass.
void sysBeginBlocking();
void sysEndBlocking();
// The mouse-taken flag: while the keyboard and mouse device owns the mouse, mouse events are not delivered.
void sysSetMouseTaken(BOOL bTaken);
// TRUE while the keyboard and mouse device holds the mouse (grabbed, hidden and centred).
BOOL sysIsMouseGrabbed();
