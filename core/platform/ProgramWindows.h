#pragma once
// The top-level windows of the programs that run on the machine, for the checks that ask whether a program
// must be closed first. Each window comes with its title, the identifier of its process and the host path of
// that process's program file.
//
// Without a window system to ask, every process whose program file can be read is listed as one window
// titled with the program's file name (what a task list would show); the process's own windows are not
// listed apart from it. Tests put a fixed list in place with the hook.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

struct CProgramWindow {
  CString pw_strTitle;
  ULONG pw_ulProcessID = 0;
  // The host path of the process's program file; empty when it cannot be read.
  CString pw_strProgramPath;
};

// Appends the windows, in the host's order.
void sysEnumProgramWindows(CStaticStackArray<CProgramWindow> &apw);
// Replaces the listing (tests give a fixed list); null restores the host's. Returns the previous hook.
using FProgramWindowsHook = void (*)(CStaticStackArray<CProgramWindow> &apw);
FProgramWindowsHook sysSetProgramWindowsHook(FProgramWindowsHook pfHook);
// The identifier of the running process.
ULONG sysGetCurrentProcessID();
