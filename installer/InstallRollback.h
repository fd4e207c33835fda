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
//
// Every action names its bookkeeping in one function, CInstallAction::ExchangeRollbackNotes, which both
// writes it into and reads it back from a line of notes. The journal of an installation in progress uses it:
// before the first action, "Installation.journal" in the destination holds the whole list of actions; each
// change of an action's bookkeeping is appended as a line before the change it allows to undo (the file kept
// aside before the move, the not-done flag cleared before the first write) and after an undo step. When the
// run is killed, the next installation or uninstallation in that folder reads the journal and rolls the
// interrupted run back first (insRecoverInterruptedRun), the kept originals put back. The journal goes when
// the run ends: after a rollback, or, for a completed installation, before its kept copies are deleted, so
// that no kept original is deleted while a journal could still ask for it.
//
// What the journal survives is the end of the process at any moment (a kill, a crash, the session ending):
// each note is written to the file before the change it allows to undo, which is all the next run needs.
// It is not flushed to the disk itself: a power cut may lose its last notes together with the copies'
// bytes, which are not flushed either, and a sync for every batch of notes would cost the installation of
// many small files more than the files themselves. A file kept aside is moved within the destination in one
// step, so such a loss can leave an original in the keep folder but never lose it. The installation record,
// which the uninstallation depends on for good, is written through the disk (its temporary file synced
// before it takes the record's place).

#include "core/base/String.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"

#include <string>

class CInstallAction;
class CInstallationData;
class CInstallRunHost;

// The folder where this run keeps replaced files: "DestinationFolder" + "Installation.kept/".
CString insGetKeepFolder();

// Moves (or, with bCopy, copies) an existing file into the keep folder; strKept becomes where it lies now, the
// empty text when there is no such file or no keep folder. The name is in the journal before the file moves.
// Logged.
void insKeepAside(const CString &strFile, BOOL bCopy, CString &strKept);
// After a Do failed while writing strFile: deletes what it wrote (when anything) and puts the kept file back.
// Never throws: a failure here is logged, the Do's own failure is what the user sees.
void insDiscardFailedWrite(const CString &strFile, CString &strKept);
// Puts a kept file back in place of strFile and removes the keep folder once it is empty.
void insRestoreKept(CString &strKept, const CString &strFile);
// After a successful installation the copies kept for a rollback are no longer needed: deletes those that the
// record's actions kept, and the keep folder once it is empty. Failures are logged.
void insRemoveKeptFiles(CInstallationData &id);
// The keep folder is looked at only when the kept files that the run's actions name are all back: a rollback
// that resumes from a journal counts those of its record first.
void insCountKeptFiles(CInstallationData &id);
// Removes the keep folder when it holds nothing, and sets the count to 0. At the end of a rollback
// (bOnlyWhenMiscounted), only when the count did not come down to 0: a file put back with the count at 0 has
// looked already. Failures are logged.
void insRemoveKeepFolderWhenEmpty(BOOL bOnlyWhenMiscounted);

// The files that a run rewrites whole (the shortcuts' links and desktop entries, the registry's files) are
// written beside them under a stand-in's name that carries the writer's process number, and renamed into
// place; a writer that was killed leaves its stand-in. A recovery and an uninstallation remove those of
// every such file that the record names, whether its action had begun or not, and wherever the file lies,
// as far as the run may change it; a stand-in that a live writer holds stays. A copy's own stand-in and the
// record's temporary file are in the notes of their actions, whose undo removes them.
void insRemoveLeftoverStandIns(CInstallationData &id);

// ---- the notes of one action -----------------------------------------------------------------------------

// One action's bookkeeping as named values: written into a line (the journal) or read back from one.
class CRollbackNotes {
public:
  enum Mode : INDEX { RNM_WRITE, RNM_READ, RNM_NOTHINGDONE };
  explicit CRollbackNotes(Mode eMode) : rn_eMode(eMode) {}
  // The notes of a journal line, to be read.
  static BOOL FromLine(const CString &strLine, CRollbackNotes &rn);

  void Note(const char *strName, CString &strValue);
  void Note(const char *strName, BOOL &bValue);
  // The notes of an action held by this one (a folder action), under the name as a prefix.
  void Nest(const char *strName, CInstallAction &ia);

  // Written notes as one line, without a line end.
  CString GetLine() const { return CString(rn_strLine.c_str()); }
  const std::string &GetLineText() const { return rn_strLine; }
  // The kept files that written notes name.
  CStaticStackArray<CString> GetKeptFiles() const;

private:
  const CString *Find(const CString &strName) const;

  Mode rn_eMode;
  std::string rn_strPrefix;
  // Read notes by name; written notes go straight into their line.
  CStaticStackArray<CString> rn_astrNames;
  CStaticStackArray<CString> rn_astrValues;
  std::string rn_strLine;
};

// ---- the lock of an installation folder --------------------------------------------------------------------
//
// An installation or an uninstallation holds the lock of its folder from before its first change to after its
// last: "Installation.lock" beside the journal, held with the host's file lock, which the host lets go of
// when the holder ends however it ends. A second run finds it held and changes nothing; a journal is rolled
// back only by the holder of its folder's lock, so a live run's journal is never taken for an interrupted one.
// The file goes when the lock is let go, and before that when the folder is to be removed and holds nothing
// else (the last undo of an uninstallation or a rollback). It holds a note: the deepest folder of its folder's
// path that the run found in place (insNoteLockFolders). A next run that finds the file with a note, no journal
// beside it and nothing else in the folder takes over the folders below that one as its own (the run that made
// them was killed after its journal went), so that they go as they would have gone with that run.

enum FolderLockResult : INDEX {
  FLR_LOCKED = 0, // this run holds the lock now
  FLR_IN_USE = 1, // another run holds it
  FLR_FAILED = 2, // the lock file cannot be made (the text says why)
};
// The lock file of a folder: strFolder + "Installation.lock".
CString insGetLockFile(const CString &strFolder);
// Takes the lock of a folder (an engine path ending in "/"); taking the folder that this run holds already
// only counts. With bMakeFolders the missing folders of the path are made first (an installation into a new
// folder) and removed again when the lock goes and they are empty, unless the journal took them over
// (insTakeLockFolders). strError names the folder and the reason for FLR_IN_USE and FLR_FAILED; nothing is logged
// here: a caller that stops for it says so.
FolderLockResult insLockFolder(const CString &strFolder, BOOL bMakeFolders, CString &strError);
// Lets go of one take; the last one deletes the lock file and lets go of the lock.
void insUnlockFolder();
// Lets go of the lock whatever the count (the end of the program's run).
void insUnlockAllFolders();
// Whether this run holds the lock of that folder now.
BOOL insIsFolderLocked(const CString &strFolder);
// The deepest folder of the locked folder's path that was there before the lock made the rest, the empty
// text when it made none; the folders become the caller's (the journal's) to remove.
CString insTakeLockFolders(const CString &strFolder);
// Before a folder is removed: when it is the locked folder and holds nothing but the lock file, the lock goes
// now (the file deleted, the lock let go), so that the folder can be removed. True when it did.
BOOL insReleaseLockOfEmptyFolder(const CString &strFolder);
// The deepest folder of the locked folder's path that was there before the run whose journal lies in it made the
// rest, written into the lock file: a run killed between the end of its journal and the end of its lock leaves
// the lock alone, and the next run removes the folders that it names as that run's (when they hold nothing).
// Nothing when strFolder is not the locked folder.
void insNoteLockFolders(const CString &strFolder, const CString &strFound);
// Whether two engine paths name one file or folder: spelled alike (without case), or leading to the same place
// on the disk once their links are followed (a folder the user reaches through a link, and the same folder as
// a program started in it finds itself).
BOOL insIsSamePlace(const CString &strA, const CString &strB);

// ---- the journal -----------------------------------------------------------------------------------------

// The journal file of a folder: strFolder + "Installation.journal".
CString insGetJournalFile(const CString &strFolder);
// Starts the journal of an installation that is to do the record's pending actions into "DestinationFolder":
// makes the missing folders of the destination and writes the file. Nothing without a destination (and so in
// pretend mode, which the caller leaves out). Throws when the file cannot be written.
void insBeginJournal(CInstallationData &id);
// Appends the bookkeeping of the action that the run does or undoes now (the last installed one, or the one a
// CJournalNotedAction names); nothing when no journal is open or the open one is an uninstallation's, begun or
// resumed, whose undo steps are not noted. A failure is logged and kept (insGetJournalFailure): the action goes
// on; an installation stops after it and is rolled back, since an interruption from then on could not be
// undone, and a rollback goes on to its end.
void insNoteRollback();
// Why the journal could not be written (its path and the system's reason), empty while it can be.
CString insGetJournalFailure();
// Starts the journal of an uninstallation of the record in strFolder: the whole record, every action noted
// as it is now, so that a run interrupted after any of its deletes is finished by the next run in that folder
// (insRecoverInterruptedRun). strFound is the deepest folder of strFolder's path that the installation found in
// place. Nothing more is noted while the uninstallation runs. Throws when the file cannot be written; the
// uninstallation then goes on without it.
void insBeginUninstallJournal(CInstallationData &id, const CString &strFolder, const CString &strFound);
// Before a folder is removed: when it is the folder of an uninstallation's journal (or of one that goes with its
// folder, insLetJournalGoWithItsFolder) and holds nothing else (but for the lock), the journal goes now, with
// the last change of the run. True when it did.
BOOL insDropJournalOfEmptyFolder(const CString &strFolder);
// While it lives, insNoteRollback writes the notes of this action, wherever it stands in the installed list: a
// pooled copy taken back or done again once copies after it are begun (nothing when it is not in the list).
class CJournalNotedAction {
public:
  explicit CJournalNotedAction(CInstallAction *pia);
  ~CJournalNotedAction();
  CJournalNotedAction(const CJournalNotedAction &) = delete;
  CJournalNotedAction &operator=(const CJournalNotedAction &) = delete;

private:
  CInstallAction *jna_piaBefore;
};
// Notes held: while a caller holds them, insNoteRollback keeps its notes, and they are written, in one write,
// by insFlushJournal or when the last hold is let go. A holder flushes before every change on the disk that a
// held note allows to undo (a folder made, a file moved aside, made or deleted), so that each note is still in
// the file before its change, as without the hold.
void insHoldJournalNotes(BOOL bHold);
void insFlushJournal();
// Holds the notes while it lives.
class CJournalNotesHold {
public:
  CJournalNotesHold() { insHoldJournalNotes(TRUE); }
  ~CJournalNotesHold() { insHoldJournalNotes(FALSE); }
  CJournalNotesHold(const CJournalNotesHold &) = delete;
  CJournalNotesHold &operator=(const CJournalNotesHold &) = delete;
};
// Ends the journal: deletes its file and, with bRemoveFolders, the folders that it made when they are empty.
void insEndJournal(BOOL bRemoveFolders);
// Before the last undo step of an installation's rollback: the journal goes with the removal of its folder,
// when that holds nothing else (insDropJournalOfEmptyFolder), or after the step; until then a run killed in
// that step leaves it, for the next run to finish the rollback.
void insLetJournalGoWithItsFolder();
// Closes the journal and leaves its file for the next run to recover from (a rollback that failed).
void insCloseJournalKeepingFile();
// Reads the journal of an interrupted run: the record with the actions that the run had begun in the
// installed list, their bookkeeping as the journal last noted it. The journal stays open for the notes of
// its rollback. Throws when the file is no journal or is damaged.
CInstallationData *insResumeJournal(const CString &strFile);
void insSetRecovering(BOOL bRecovering);
// The destination and the deepest folder of it found in place, from the header of a journal (or of one that
// an interruption left under its temporary name); false when the file holds no whole header.
BOOL insReadJournalFolders(const CString &strFile, CString &strDestination, CString &strFound);
// Whether the journal that insResumeJournal read last is an uninstallation's, which its recovery finishes.
BOOL insIsResumedUninstallation();
// Whether the open journal is an uninstallation's (begun or resumed): it goes with its folder, not before the
// last undo step.
BOOL insIsUninstallJournal();
// Whether a journal is kept now.
BOOL insIsJournalOpen();
// Whether an interrupted run is being rolled back: its undo steps find some of their files already gone or
// not yet made, which is no failure then.
BOOL insIsRecovering();
// The keep folder while a recovery runs (the interrupted run's), the empty text after it.
void insSetRecoveryKeepFolder(const CString &strKeepFolder);

enum RecoveryResult : INDEX {
  RCR_NONE = 0,      // no interrupted run in that folder
  RCR_ROLLEDBACK = 1, // an interrupted run was found and rolled back
  RCR_FAILED = 2,    // the journal cannot be read or an undo step failed: the journal stays for another try
  RCR_IN_USE = 3,    // another run holds the folder's lock: its journal is alive, and nothing was touched
};
// Finds the journal of an interrupted run in the folder and rolls that run back, from its last action to its
// first, the kept originals put back; then deletes the journal and the keep folder when empty.
// With pbUninstallation, whether the journal it found told of an uninstallation (FALSE when none was read).
RecoveryResult insRecoverInterruptedRun(const CString &strFolder, CInstallRunHost &host,
                                        BOOL *pbUninstallation = nullptr);
