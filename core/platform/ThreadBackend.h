#pragma once
// What the thread registry needs from the host system. Internal to the platform layer.

#include "core/base/Types.h"

// The host's id of the calling thread (never -1).
INDEX thrHostGetCurrentThreadId();
// Applies a priority code (0 below normal, 1 normal, 2 above normal, 3 time critical, 4 idle; any other value
// is normal) to a running thread given by its host id. False when the host refuses it.
bool thrHostSetPriority(INDEX iThreadId, INDEX iPriority);
