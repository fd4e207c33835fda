#pragma once
// The start-up command queues. Commands that must wait until a metadata module is registered (and the
// assignments of console variables that must wait until the variable is declared) are queued here; each
// registration of a metadata module runs the ones that have become due (modRunStartupCommands).
//
// The commands run through the script subsystem's command shell, which sits above the core: it installs its
// entry points here when it starts. Until it does, nothing can run and everything stays queued.

#include "core/base/String.h"
#include "core/base/Types.h"

// What the queues ask of the command shell. Every entry is required.
struct CStartupCommandShell {
  // Compiles and runs script text; a failure throws a CException.
  void (*scs_pfExecute)(const char *strScript);
  // Switches the compiler's echo of errors (each error logged before it is thrown) on or off.
  void (*scs_pfSetErrorEcho)(BOOL bEcho);
  // Lets go of the module that the shell compiled its last command into.
  void (*scs_pfResetCommandModule)();
};
// Installs the shell (null removes it); the queues copy the entries.
void modSetStartupCommandShell(const CStartupCommandShell *pscs);

// Queues a command of a module ("Global" for one that is due at once). Batched commands are joined and run as
// one block; the others run one by one, each after the batch.
void modQueueStartupCommand(const char *strModule, const char *strCommand, BOOL bBatched);
// Queues the assignment of a value to a global (by name or alias) for when the global is declared. The value
// is the text of the value: for a string global the text itself, which is quoted when it is assigned.
void modQueueDeferredAssignment(const char *strGlobal, const char *strValue);
INDEX modGetStartupCommandCount();
INDEX modGetDeferredAssignmentCount();
// Frees every queued command and assignment without running it.
void modClearStartupCommands();

// Runs the queued commands whose module is registered (or "Global") and the deferred assignments whose global
// is declared, each in the order queued, and takes them off the queues. An error of a command is logged; the
// others still run.
void modRunStartupCommands();

