#pragma once
// The rollback bookkeeping of the install actions, in one place. Three things let an action be undone:
//
// - The not-done flag (ia_bNotDone, stored): set while a Do has not (yet) changed anything, cleared once it
//   has. An action that did nothing (a cancelled disk wait, a shortcut or registry action that found the page
//   cancelled, a Do that failed before it changed anything and was ignored) keeps it, in the record too, and
//   its Undo does nothing of its own. Undo sets it again, so that an undo is never done twice.
// - The kept copies (ia_strKeptFile, ia_strKeptEntry; not stored): a file that a copy, a shortcut, the record
//   or the log would overwrite is first moved (or, for the appended log, copied) aside into the keep folder,
//   "DestinationFolder" + "Installation.kept/", and Undo puts it back (insRestoreKept). A Do that fails puts
//   it back at once (insDiscardFailedWrite). After a successful installation the kept copies are deleted
//   (insRemoveKeptFiles); an uninstallation therefore removes what the installation wrote, it cannot restore
//   what was there before.
// - What the registry action made (CInstallActionSetRegKey): the string that the value held before (not
//   stored; the run's rollback puts it back), and whether its write made the key and the root's registry file
//   (stored; rollback and uninstallation delete them again once they hold nothing else). The folder action's
//   deepest folder found in place (ia_strPathFound, stored) is where its Undo stops.

#include "core/base/String.h"
#include "core/base/Types.h"

// The folder where this run keeps replaced files: "DestinationFolder" + "Installation.kept/".
CString insGetKeepFolder();

// Moves (or, with bCopy, copies) an existing file into the keep folder and returns where it lies now; the
// empty text when there is no such file or no keep folder. Logged.
CString insKeepAside(const CString &strFile, BOOL bCopy);
// After a Do failed while writing strFile: deletes what it wrote (when anything) and puts the kept file back.
// Never throws: a failure here is logged, the Do's own failure is what the user sees.
void insDiscardFailedWrite(const CString &strFile, CString &strKept);
// Puts a kept file back in place of strFile and removes the keep folder once it is empty.
void insRestoreKept(CString &strKept, const CString &strFile);
// After a successful installation the copies kept for a rollback are no longer needed: deletes the keep
// folder. Failures are logged.
void insRemoveKeptFiles();
