#pragma once
// The text that the user of a program reads of the console (see Console.h).

#include "core/base/String.h"

// Turns a message into the text that the user reads: what standard output, the log files and the fatal
// error's box show (one spelling of a path in all of them), while the line buffer keeps the message as it was
// printed. It must keep the line breaks where they are. A program whose users know paths in another spelling than the engine's installs it;
// without it the user reads the message as printed. Returns the previous hook.
using FConsoleUserTextHook = CString (*)(const CString &strText);
FConsoleUserTextHook conSetUserTextHook(FConsoleUserTextHook pfHook);
