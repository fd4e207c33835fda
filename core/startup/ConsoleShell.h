#pragma once
// The console's command shell as the console's command line sees it: running a typed line, completing the
// identifier before the cursor, and listing an object's members. The shell is the script subsystem's, which
// sits above the GUI's command line in no include order the GUI could use: it installs these entry points
// when its compiler starts and removes them when it stops. Until then the command line runs nothing.

#include "core/base/String.h"
#include "core/base/Types.h"

struct CConsoleShell {
  // Compiles and runs a typed line, keeping it in the shell's history; a line that does not compile throws a
  // CException (the details are in the log already).
  void (*cs_pfExecute)(const CString &strLine);
  // The whole new line with the next (previous) candidate completed at the cursor, and the cursor just after
  // it; the empty text when there is nothing to complete.
  CString (*cs_pfCompleteNext)(const CString &strLine, INDEX iCursor, INDEX &iNewCursor);
  CString (*cs_pfCompletePrev)(const CString &strLine, INDEX iCursor, INDEX &iNewCursor);
  // Forget the current completion cycle (after every edit), and the member completion (after a ".").
  void (*cs_pfResetCompletionCycle)();
  void (*cs_pfResetMemberCompletion)();
  // The longest tail of the text made of "_", ".", letters and digits.
  CString (*cs_pfGetTrailingIdentifierPath)(const CString &strText);
  // Prints the members of the object that the dotted path ending with "." names.
  void (*cs_pfListMembers)(const CString &strPath);
};

// Installs the shell (null removes it); the entries are copied. Every entry is required.
void conSetConsoleShell(const CConsoleShell *pcs);
// The installed shell, or null.
const CConsoleShell *conGetConsoleShell();
