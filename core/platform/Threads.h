#pragma once
// The process-wide thread registry: every thread of the engine is created here, and the registry keeps the
// number of active threads (threads that may be touching shared data right now). A thread that waits for
// work marks itself inactive, so that thrWaitAllInactive can hand the caller a moment when no other thread
// runs engine code.

#include "core/base/Types.h"

// One record per thread created through the registry. It is freed when the thread's function returns, so a
// caller may use it only while it knows the thread still runs.
struct CThreadRecord;

// A thread's function; its result is not used.
using FThreadFunction = INDEX (*)(void *pArgument);

// Start and stop of "Service.MultiThreading": the registry's events. The stop does nothing.
void thrStartMultiThreading();
void thrStopMultiThreading();
// Start and stop of "Service.MultiThreading_System" (starts after "Service.MultiThreading", stops before it):
// records the main thread. The stop forgets it only when no thread created here still exists, else it logs an
// error and the registry stays started.
void thrStartMultiThreadingSystem();
void thrStopMultiThreadingSystem();

// The calling thread's id, or -1 while the registry is not started (on every thread).
INDEX thrGetCurrentThreadId();
// The main thread's id, or -1 while the registry is not started.
INDEX thrGetMainThreadId();

// Creates a thread that runs pfFunction(pArgument) at once, counted active. The only way the engine creates
// threads.
CThreadRecord *thrCreateThread(FThreadFunction pfFunction, void *pArgument);
// Counts the thread as active or not; nothing happens when it already is.
void thrSetActive(CThreadRecord *ptr);
void thrSetInactive(CThreadRecord *ptr);
// Priority codes: 0 below normal, 1 normal, 2 above normal, 3 time critical, 4 idle; any other value is
// normal.
void thrSetPriority(CThreadRecord *ptr, INDEX iPriority);
// The host id of a thread that still runs.
INDEX thrGetThreadId(const CThreadRecord *ptr);

// Returns at a moment when no thread is active, holding the count lock: until thrReleaseAllInactive no thread
// can become active or inactive, so the caller may work on data that the workers touch. Always used in pairs;
// the caller must not be an active thread itself.
void thrWaitAllInactive();
void thrReleaseAllInactive();

// The number of threads counted active.
SLONG thrGetActiveThreadCount();
