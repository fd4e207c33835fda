#pragma once
// The one fault hook for tests of what happens when the disk fails: the disk streams, the file changes
// (delete, rename, a hard link, a new folder, a flush to the disk) and the registry files ask it before each
// write, rename, link, delete, folder creation or flush, the folder listings before each reading of a folder,
// and fail as told. It is built into every program and does nothing unless rules are set, so a test
// can make the real program, run as a child process, fail at a chosen point.
//
// Rules come from the environment variable TELMORA_FAULTS (read at the first question) or from
// sysSetFaultRules. Rules are separated by ";"; each is "<operation>:<n>:<error>:<pattern>":
//   operation  "write", "rename", "delete", "mkdir" (the creation of a folder), "list" (the reading of a
//              folder's entries), "link" (a second name for a file), "sync" (a file's bytes flushed to the
//              disk) or "create" (a new file made by a disk stream opened to make one, mode "n", or a lock
//              file that sysLockFile makes: asked once the file is made, so that an error takes it back and
//              fails the open, and "kill" leaves it)
//   n          the rule fails the n-th operation of its kind (counted from 1) on a host path that matches
//   error      "diskfull", "denied" or "io"; or "kill": the process ends there at once, as a kill -9 ends it
//              (exit status 137, nothing flushed), to test what an interrupted run leaves
//   pattern    a wildcard over the whole host path ("*" and "?", with case); it may hold ":" itself
// Example: TELMORA_FAULTS="write:1:diskfull:*/Game/Data/*;delete:2:denied:*.dat"
// A rule "space:<bytes>:<pattern>" makes a volume look small: the free space asked for a host path that
// matches is at most that many bytes, at every question (it does not fire once like the others).
// A rule "hold:<n>:<step>" holds a run at the n-th time it reaches a step whose name matches (a wildcard, as
// the pattern above): the program names its steps (sysReachStep), and the hold handler that a test set in
// its process (sysSetFaultHoldHandler) runs there, as a user who acts while that step takes its time (a click
// that waits for the window until the run looks at its input again); the run goes on when the handler
// returns. Without a handler a hold is reported on standard error and the run goes on. The installer names
// the step before each action's Do "do:<class of the action>" (as "do:CInstallActionStoreDatFile") and the
// step once an installation is past what a rollback can undo "installed".
// A rule "swap:<operation>:<n>:<folder>:<pattern>" puts a symbolic link to another folder in a folder's place
// at the n-th operation of that kind on a host path that matches, as someone who changes the tree under a
// running program would: the folder is the path itself when it is a folder (for "mkdir": the folder just
// made), else the folder that holds it; it is renamed aside to "<its name>.swapped" and a link named as it was
// is made, leading to <folder> (a host path without ":"). A "mkdir" swaps once the folder is made (a "create"
// once the file is, as it is asked), every other kind just before the operation acts, so that what the
// operation was about to do goes wherever the name leads now.
// Each rule fires once. A write is one write of bytes to the file (a disk stream writes out its cache in one);
// renames include the final rename of the registry's atomic rewrite. A rule that cannot be read is reported
// on standard error once and ignored.

#include "core/base/Types.h"

enum FaultOperation : INDEX {
  FOP_WRITE = 0,
  FOP_RENAME = 1,
  FOP_DELETE = 2,
  FOP_SPACE = 3,
  FOP_MKDIR = 4,
  FOP_LIST = 5,
  FOP_LINK = 6,
  FOP_SYNC = 7,
  FOP_CREATE = 8,
  FOP_HOLD = 9,
};

// The errno value (ENOSPC, EACCES or EIO) to fail this operation with, or 0 to go on.
int sysCheckFault(FaultOperation eOperation, const char *strHostPath);

// Told after an operation has been done (so far: a folder made), for the rules that act once it is ("swap").
void sysCheckFaultDone(FaultOperation eOperation, const char *strHostPath);

// Replaces the rules (and their counts) by those of the text; null or "" clears them. Tests use it in-process.
void sysSetFaultRules(const char *strRules);

// With bTrial, rules are read, counted and answered as ever, but nothing acts beyond the answer: a "kill" rule
// ends no process (its operation goes on, as without a rule), a "swap" rule changes nothing on the disk, a hold
// runs no handler, and a rule that cannot be read is not reported. For a caller that runs rules of any text
// (the fuzz target of the rules), which must survive every one of them and stay quiet about the many it
// refuses. Off by default; the setting before is returned.
BOOL sysSetFaultRulesTrial(BOOL bTrial);

// The most free space that a "space" rule allows for the host path: TRUE and the bytes of the first rule
// that matches, FALSE when none does.
BOOL sysCheckFreeSpaceFault(const char *strHostPath, SQUAD &sqFree);

// A named step of a run: a "hold" rule that matches it fires here.
void sysReachStep(const char *strStep);

// What a test does at a held step; the step's name is given.
using FFaultHoldHandler = void (*)(const char *strStep);
// Sets the handler of held steps (null: none); the one set before.
FFaultHoldHandler sysSetFaultHoldHandler(FFaultHoldHandler pfHandler);
