#pragma once
// What the portable report code asks of the host operating system. The Linux backend in linux/ implements it;
// nothing outside core/platform/ includes this header.

#include "core/base/Types.h"

#include <cstddef>

// Writes the running executable's path, terminated, into the buffer; returns false (and an empty text) when
// the system cannot tell it or it does not fit. Allocates nothing.
bool hostReadExecutablePath(char *strBuffer, size_t ctBuffer);
// The system's message text for an exception code outside the named table ("" when it has none). Allocates
// nothing.
const char *hostGetSystemMessage(ULONG ulCode);

// Gives the calling thread, a worker created through the thread registry, a signal stack of its own while the
// crash filter is installed, so that a stack overflow on it is reported too; hostLeaveThread gives it back.
void hostEnterThread();
void hostLeaveThread();
