#pragma once
// Document backups and auto-recovery around every resource-file save of the editor and the toolkit
// (guiSaveFileWithBackup). Before a save the file on disk gets a numbered backup in "Temp"
// ("Temp/DocumentBackup_0007.bak") with an info file beside it holding the file's path
// ("Temp/DocumentBackup_0007.nfo"); while the save runs, "Temp/AutoRecovery.txt" holds two lines, the backup's
// path and the file's. The record goes just before the new file takes the old one's place, and after every
// good save, so that no record outlives a save whose new file landed; a save that throws puts the backup's
// bytes back where the file changed, leaves the record and drops the backup it made (the file is as it was). A record that a crash left behind is offered to the
// user at the next start of the GUI. The folder keeps the newest ten backups.
//
// The original is never moved away: the backup is a second name of the file on the disk (a hard link, which
// needs no free space) or, where the disk has no links, a copy written under a temporary name and then
// renamed; putting a backup back puts a stand-in beside the file that then takes its place, so at no moment is
// the file missing or partly written. The second name lasts only while the save runs: a good save puts a new
// file in place of the old name, and a failed one removes the backup, so that no program writing into the file
// where it lies can change a backup with it. GUI thread only.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

// One backup found in the folder.
struct CDocumentBackupInfo {
  INDEX dbi_iNumber = -1;     // every character between the prefix and the extension read as a number; -1
                              // when they are not all digits; a number beyond an INDEX reads as the largest
  CString dbi_strBackupFile;  // the ".bak" path
  CString dbi_strInfoFile;    // the matching ".nfo" path
  CString dbi_strNumber;      // the number's digits without leading zeros ("0" for zero), empty for -1: numbers
                              // of any length are ordered and followed by these
};

// Keeps the file as the next numbered backup (the out argument gets its path: one more than the highest
// number there, however many digits it has) after deleting the oldest backups beyond nine, and writes the info
// file. FALSE without a backup: the file is not on disk (silently), it is read-only, or the backup or the info
// file failed (each reported; a backup without its info file is removed again). The file itself is never
// touched.
BOOL guiCreateDocumentBackup(const CString &strFile, CString &strBackup);
// Writes "Temp/AutoRecovery.txt" (replacing an older one in one step): the backup's path, then the file's,
// each line ending in CR LF. FALSE, reported, when it could not be written or a path holds a line break.
BOOL guiWriteAutoRecovery(const CString &strBackup, const CString &strFile);
// Deletes the record when there is one; never throws (a failure is logged).
void guiDeleteAutoRecovery();
// Puts the backup that the record names back in place of the file (a file that holds the backup's bytes
// already is left as it is) and removes the backup with its info file; the record stays. A damaged record (see
// below) or a missing backup is reported, the record deleted and no file touched. FALSE when nothing was put
// back.
BOOL guiAutoRecover();

// Fills the array (emptied first) with the folder's entries that begin with the prefix and end with the
// backup extension (both without regard to case).
void guiListDocumentBackups(const CString &strFolder, const CString &strPrefix, const CString &strBackupExt,
                            const CString &strInfoExt, CStaticStackArray<CDocumentBackupInfo> &adbi);
// Sorts the array by number, highest first, and deletes the backup and info files of the lowest ones so that
// ctKeep - 1 remain, leaving room for one more; they leave the array. A failed deletion is reported and the
// rest go on.
void guiDeleteOldDocumentBackups(CStaticStackArray<CDocumentBackupInfo> &adbi, INDEX ctKeep);
// Gives the file the backup path as a second name on the disk, or where the disk can't, copies it there
// through a temporary file renamed into place; an existing file at the backup path is never replaced. FALSE,
// reported, for a missing or read-only file or a failed copy.
BOOL guiMoveFileToBackup(const CString &strFile, const CString &strBackup);

// Asks the user (when bAsk) whether a save that a crash left unfinished should be undone from its backup:
// Yes puts the backup back (as a copy: the backup stays a file of its own) and deletes the record, No deletes
// the record, no answer keeps it for the next start. Without bAsk the backup is put back at once. A backup
// whose bytes the file holds already is a save that never reached the file: once the record goes, the backup
// goes too. Nothing to do without a record; a damaged record is reported and deleted. TRUE when the backup was
// put back.
//
// The record is outside data: it must hold exactly two lines, each ending in CR LF; the first a backup of
// this folder ("Temp/DocumentBackup_" + digits + ".bak") that exists on disk, the second a file path with no
// ".." part that names a file of the disk.
BOOL arcOfferRecovery(BOOL bAsk);

// The names other parts of the editor know these by.
inline BOOL arcMakeBackup(const CString &strFile, CString &strBackup) {
  return guiCreateDocumentBackup(strFile, strBackup);
}
inline BOOL arcRecordSave(const CString &strFile, const CString &strBackup) {
  return guiWriteAutoRecovery(strBackup, strFile);
}
inline void arcClearRecord() { guiDeleteAutoRecovery(); }
