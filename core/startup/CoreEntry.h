#pragma once
// The core's entry: the layer through which the application enters the engine, and the core main that
// brings the core up, runs the application main and brings the core down again.
//
// The process passes through these states in order: entered, core started, application main running, core
// stopped ("Group.Application" lowered to -1, the crash filter restored), exited with code 0. An exception
// that escapes the application main ends the process as a fatal error with exit code 1.

#include "core/base/Types.h"

// An application's main function.
using FApplicationMain = void (*)();

// Stores the command line and the show flag, splits the command line, fetches the program's path and runs the
// core main. Returns what the core main returns (0).
INDEX corEntry(FApplicationMain pfApplicationMain, const char *strCommandLine, INDEX iShowFlag,
               const char *strOptions);
// Core start-up, the application main, core shutdown; always returns 0 (a failure does not return).
INDEX corMain(FApplicationMain pfApplicationMain, const char *strOptions);
