#pragma once
// Source control of the resources' files through the Perforce command-line client. Each operation runs the
// client once, as a program found on the search path ("p4") with an argument vector: "-s" (its tagged,
// script-friendly output), the command word and one argument per file. What the client prints, errors
// included, lands in the result file "Temp/PerforceLastInfo.txt", which is emptied before every run and read
// afterwards: shown to the user, or parsed into one status per file for "fstat".
//
// The result file is outside input: whatever bytes it holds give statuses or the mismatch error, never a read
// out of bounds. GUI thread only; a command blocks the GUI (under the wait cursor) until the client ends.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

// The status of one file as "fstat" reports it.
enum EPerforceFileStatus : INDEX {
  PFS_UNMATCHED = 0,        // the statuses read do not match the file list in number
  PFS_ERROR = 1,            // the client reported an error for the file (not in the depot, for one)
  PFS_IN_DEPOT = 2,         // a record of the file was read
  PFS_OPENED = 3,           // the record says the file is opened in this workspace
  PFS_LOCKED_ELSEWHERE = 4, // an exclusive-lock file that another workspace has opened
};

// The engine path of the result file.
const char *guiGetPerforceResultFile();

// Runs the client with the command word on the files (operating-system paths, each passed whole as one
// argument, whatever characters it holds) and waits for it. A missing "Temp/" directory is created first; a
// client that cannot be started is reported and leaves the result file empty; a non-zero exit status is
// logged. With bShowResult the result is shown (guiShowPerforceResult).
void guiRunPerforceCommand(const CString &strCommand, const CStaticStackArray<CString> &astrFiles,
                           BOOL bShowResult);

// Prints "\nResults of perforce command:\n" with every line of the result file (operating-system path) that is
// not empty once a leading "exit: 0" or "exit: 1" is taken off, each followed by "\n", at the information level;
// when no line is kept (an empty or missing file as well), "Operation is not successfull!\n" at the error level.
void guiShowPerforceResult(const CString &strResultFile);

// Runs "fstat" on the files and reads one status per file from the result (guiParsePerforceFileStatus). No
// files: no statuses, and the client is not run.
void guiGetPerforceFileStatus(const CStaticStackArray<CString> &astrFiles, CStaticStackArray<INDEX> &aiStatus);

// Reads statuses from the client's output: its blank-separated words, compared whole and without case.
// "error:" appends PFS_ERROR and ends the current record; "depotFile" begins a record with PFS_IN_DEPOT; in a
// record "action" makes it PFS_OPENED, and "otherOpen0" after "binary+l" makes it PFS_LOCKED_ELSEWHERE; every
// other word (and every word outside a record) changes nothing. When the count differs from ctFiles,
// "Error while parsing perforce results.\n" is printed at the error level and every status is PFS_UNMATCHED;
// FALSE then. The array is emptied first.
BOOL guiParsePerforceFileStatus(const UBYTE *pubOutput, SLONG slSize, INDEX ctFiles,
                                CStaticStackArray<INDEX> &aiStatus);

// Predicates over a status array; each is TRUE for an empty array.
BOOL guiPerforceAllControlled(const CStaticStackArray<INDEX> &aiStatus); // none is 0 or 1
BOOL guiPerforceAllNotInDepot(const CStaticStackArray<INDEX> &aiStatus); // every one is 1
BOOL guiPerforceAllInDepot(const CStaticStackArray<INDEX> &aiStatus);    // every one is 2
BOOL guiPerforceAllOpened(const CStaticStackArray<INDEX> &aiStatus);     // every one is 3

// One source-control item of the browser's "Perforce" sub-menu: its caption and its command.
struct CSourceControlMenuItem {
  CString scmi_strCaption;
  IDENT scmi_idCommand;
};

// The items of the "Perforce" sub-menu for the rows' operating-system paths, bHasDirectory when one of them is
// a directory. No paths, or a path holding "|" (a resource inside a file), give no items. With a directory: exactly one path
// gives "Sync to head revision" and "Open for edit", more give none. Otherwise the files' statuses decide:
// "Properties..." for exactly one path; "Sync to head revision" when all are controlled; "Open for add" when
// none is in the depot; "Open for edit" and "Open for delete" when all are in the depot; "Revert" and "Submit"
// when all are opened, then "Diff file against depot" for exactly one path.
void guiListSourceControlItems(const CStaticStackArray<CString> &astrPaths, BOOL bHasDirectory,
                               CStaticStackArray<CSourceControlMenuItem> &aItems);

// A source-control action on the rows: each operating-system path with whether it is a directory. A
// directory's path is followed by "..." (all files below it). For "edit" each directory asks first in a box
// titled "Warning" ("You are attempting to open all files in the selected directory!\n\nProceed with edit?",
// OK and Cancel); anything but OK cancels the whole action (FALSE). Otherwise the command runs with its
// result shown (TRUE). No rows: nothing happens (FALSE).
struct CSourceControlPath {
  CString scp_strPath;
  BOOL scp_bDirectory = FALSE;
};
BOOL guiRunSourceControlAction(const CString &strCommand, const CStaticStackArray<CSourceControlPath> &ascp);
