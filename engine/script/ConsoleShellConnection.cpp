/*
 * Puts the virtual machine behind the console's command line. Each callback forwards to the
 * machine, fetched anew through vmGetVM on every call, except the one for the trailing identifier,
 * which uses a free function. Installing gives the console a table of these callbacks, and
 * removing gives it null.
 */
#include "engine/script/ConsoleShellConnection.h"

#include "core/startup/ConsoleShell.h"
#include "engine/script/VirtualMachine.h"

namespace {

void Execute(const CString &strLine) { vmGetVM()->vmExecuteCommand(strLine, TRUE); }
CString CompleteNext(const CString &strLine, INDEX iCursor, INDEX &iNewCursor) {
  return vmGetVM()->vmCompleteNext(strLine, iCursor, iNewCursor);
}
CString CompletePrev(const CString &strLine, INDEX iCursor, INDEX &iNewCursor) {
  return vmGetVM()->vmCompletePrevious(strLine, iCursor, iNewCursor);
}
void ResetCompletionCycle() { vmGetVM()->vmResetCompletion(); }
void ResetMemberCompletion() { vmGetVM()->vmResetMemberCompletion(); }
CString TrailingIdentifierPath(const CString &strText) { return vmGetTrailingIdentifier(strText); }
void ListMembers(const CString &strPath) { vmGetVM()->vmListMembers(strPath); }

} // namespace

void vmInstallConsoleShell() {
  // Static because the console receives the table's address. The entries are positional, and
  // neighbours share signatures, so a swapped pair would still compile.
  static const CConsoleShell s_cs = {&Execute,           &CompleteNext,           &CompletePrev,
                                     &ResetCompletionCycle, &ResetMemberCompletion, &TrailingIdentifierPath,
                                     &ListMembers};
  conSetConsoleShell(&s_cs);
}

void vmRemoveConsoleShell() { conSetConsoleShell(nullptr); }
