#pragma once
// The input script: a small text file of keys, text, mouse moves and clicks at window coordinates, idle
// rounds and window pictures that the window layer replays into the main window of the program, so that a
// test can click through the pages of a program it runs as a child process, on the offscreen backend or on
// a real display. The format is described in InputScript.md beside this file.
//
// Each command runs when the program waits for input with nothing else to do (sysWaitForEvents): an input
// command is injected through the window backend and the program handles it before the next command runs.
//
// Main thread only.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

#include <vector>

// The environment variable that names the script (a host path).
inline constexpr const char *SYS_INPUT_SCRIPT_VARIABLE = "TELMORA_INPUT_SCRIPT";

enum InputScriptOp : INDEX {
  ISO_KEY = 0,   // isc_aiScanCodes go down in order and up in reverse order
  ISO_TEXT = 1,  // isc_strText typed as characters no key press carried
  ISO_MOVE = 2,  // the mouse to isc_vPoint
  ISO_CLICK = 3, // isc_iButton down and up at isc_vPoint (isc_bDouble: the down is a double click)
  ISO_IDLE = 4,  // one more idle round before the next command
  ISO_SAVE = 5,  // the main window's picture as a TGA file at isc_strText
};

struct CInputScriptCommand {
  InputScriptOp isc_eOp = ISO_IDLE;
  INDEX isc_iLine = 0; // 1-based, for messages
  std::vector<INDEX> isc_aiScanCodes;
  CString isc_strText;
  Vector2l isc_vPoint = {0, 0};
  INDEX isc_iButton = 0; // HMB_*
  BOOL isc_bDouble = FALSE;
};

// Parses a script's text; a malformed line throws a CSimpleException "<name>(<line>): <what is wrong>".
// Relative picture paths are resolved against strBaseFolder (a host folder with a trailing '/', or "").
std::vector<CInputScriptCommand> sysParseInputScript(const char *strText, const char *strName,
                                                     const char *strBaseFolder);

// Loads a script file and starts replaying it (replacing one that runs); throws a CSimpleException when
// the file cannot be read or is malformed, and then leaves no script running.
void sysStartInputScript(const CString &strHostPath);
// Starts the script that SYS_INPUT_SCRIPT_VARIABLE names, if any; a script that cannot be loaded is reported
// on the console and not run. TRUE when a script runs.
BOOL sysStartInputScriptFromEnvironment();
void sysStopInputScript();
// TRUE while commands are left.
BOOL sysIsInputScriptRunning();
// Runs the script up to and including the next input command or idle round (pictures are taken on the way);
// TRUE when it ran any command (the caller then goes round once more instead of waiting), FALSE when no
// command was left.
BOOL sysRunInputScriptStep();
