#pragma once
// The formatted, once-only fatal error, and the console functions that provoke each kind of failure so that
// the reports can be tried out.

#include "core/base/FormatArgs.h"
#include "core/base/Types.h"

// Formats the message with the engine's formatter and hands it to sysFatalError, which logs it, shows it and
// ends the process with exit code 1. A second call on the thread that is already in a fatal error (a failure
// inside the first one) returns at once; a call from another thread meanwhile waits for the process to end.
void sysFatalErrorFV(const char *strFormat, const CFormatArgs &args);
template <class... Args> void sysFatalErrorF(const char *strFormat, const Args &...args) {
  sysFatalErrorFV(strFormat, fmtPack(args...));
}

// With 0 they raise an access violation, raise a stack overflow, or end the program with the fatal error
// "dbgMakeFatalError()"; with any other value they only warn that 0 would crash the program. Plain functions
// until the console functions are registered with the metadata.
void dbgMakeAccessViolation(INDEX iDummy);
void dbgMakeStackOverflow(INDEX iDummy);
void dbgMakeFatalError(INDEX iDummy);
