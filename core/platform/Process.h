#pragma once
// Ending the process, the error message box, running commands and programs, and opening documents and web
// addresses through the desktop.

#include "core/base/String.h"

// Ends the process through the C runtime's exit, so the exit handlers and static destructors run.
[[noreturn]] void sysExit(INDEX iExitCode);

// The task-modal error box captioned "Message". Here it is a line in the log and the text on standard error;
// the box is also what the console's fatal error shows.
void sysMessageBox(const char *strText);
// Replaces what the box shows on standard error (tests record the text and the caption); null restores it.
// Returns the previous hook.
using FMessageBoxDisplayHook = void (*)(const char *strText, const char *strCaption);
FMessageBoxDisplayHook sysSetMessageBoxDisplayHook(FMessageBoxDisplayHook pfHook);

// Runs a command through the command interpreter (running a shell command is its job) and returns the
// interpreter's exit code, or -1 when the command could not run to its end.
INDEX sysSystem(const char *strCommand);

// Starts a program (a host path) with an argument vector and does not wait for it: the program gets the
// arguments exactly as given, with no quoting and no splitting by a shell. astrArguments is a list of texts
// ended by a null pointer (null for none). Returns the process handle, or -1 after logging
// "sysStartProcess("%1") - '%2'" at the error level with the program and the system's error text.
INDEX sysStartProcess(const char *strProgram, const char *const *astrArguments = nullptr);
// Runs a program with an argument vector and waits for it to end. A name without "/" is looked up on the search
// path (PATH). The arguments reach the program exactly as given (no shell, no quoting, no splitting);
// astrArguments is a list of texts ended by a null pointer (null for none). The program's standard output and
// standard error both go to the host file strOutputFile, which is created or emptied before the program starts
// (null discards them); its standard input is empty, so it never waits for a reader. Returns the exit code (128
// plus the signal number when a signal ended it), or -1 after logging "sysRunProgram("%1") - '%2'" at the error
// level with the program and the system's error text when it cannot be run (not found, the file cannot be
// opened).
INDEX sysRunProgram(const char *strProgram, const char *const *astrArguments, const char *strOutputFile);
// Waits until a started process ends and returns its exit code (128 plus the signal number when a signal
// ended it), or -1 when waiting fails; -1 as the handle returns -1 at once.
INDEX sysWaitForProcess(INDEX hProcess);

// Whether a text is an address for the desktop to open rather than a path: it begins with a scheme, an ASCII
// letter followed by ASCII letters, digits, "+", "-" or ".", and then ":" ("https://...", "mailto:...",
// "steam:..."). A single letter before the ":" is a drive ("C:\..."), no scheme.
BOOL sysIsAddress(const char *strText);
// Opens each double-quoted item of a text through the desktop (text outside quotes and an item without its
// closing quote are ignored). An address (sysIsAddress) is opened as it is, maximised; any other item is an
// engine path, opened at its host path, shown normally. Failures are silent.
void sysShellOpen(const char *strText);
// Replaces the opening of one item (tests record instead); null restores xdg-open. Returns the previous hook.
using FShellOpenHook = void (*)(const char *strTarget, bool bMaximised);
FShellOpenHook sysSetShellOpenHook(FShellOpenHook pfHook);
// Turns an engine path into the host path to open; the file system installs it at start-up (without it the
// path is opened as it is). Returns the previous hook.
using FShellPathHook = CString (*)(const char *strEnginePath);
FShellPathHook sysSetShellPathHook(FShellPathHook pfHook);
