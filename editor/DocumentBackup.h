#pragma once
// Document backups and auto-recovery around every resource-file save of the editor. Before a save the file
// on disk is copied into "Temp" as a numbered backup ("Temp/DocumentBackup_0007.bak") with an info file
// beside it holding the file's path ("Temp/DocumentBackup_0007.nfo"); while the save runs,
// "Temp/AutoRecovery.txt" holds two lines, the backup's path and the file's. A good save deletes the record
// and keeps the backup; a save that throws puts the backup's bytes back and leaves the record. A record that
// a crash left behind is offered to the user at the next start of the GUI. The folder keeps the newest ten
// backups.
//
// The original is never moved away: the backup is written under a temporary name and then renamed, and
// putting a backup back writes a stand-in beside the file that then takes its place, so at no moment is the
// file missing or partly written. GUI thread only.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

// One backup found in the folder.
struct CDocumentBackupInfo {
  INDEX dbi_iNumber = -1;     // every character between the prefix and the extension read as a number; -1
                              // when they are not all digits (or too many)
  CString dbi_strBackupFile;  // the ".bak" path
  CString dbi_strInfoFile;    // the matching ".nfo" path
};

// Copies the file into the next numbered backup (the out argument gets its path) after deleting the oldest
// backups beyond nine, and writes the info file. FALSE without a backup: the file is not on disk (silently),
// it is read-only, or the copy or the info file failed (each reported; a backup without its info file is
// removed again). The file itself is never touched.
BOOL guiCreateDocumentBackup(const CString &strFile, CString &strBackup);
// Writes "Temp/AutoRecovery.txt" (replacing an older one in one step): the backup's path, then the file's,
// each line ending in CR LF. FALSE, reported, when it could not be written or a path holds a line break.
BOOL guiWriteAutoRecovery(const CString &strBackup, const CString &strFile);
// Deletes the record when there is one; never throws (a failure is logged).
void guiDeleteAutoRecovery();
// Puts the backup that the record names back in place of the file; the record stays. A damaged record (see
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
// Copies the file to the backup path through a temporary file renamed into place; an existing file at the
// backup path is never replaced. FALSE, reported, for a missing or read-only file or a failed copy.
BOOL guiMoveFileToBackup(const CString &strFile, const CString &strBackup);

// Asks the user (when bAsk) whether a save that a crash left unfinished should be undone from its backup:
// Yes puts the backup back and deletes the record, No deletes the record, no answer keeps it for the next
// start. Without bAsk the backup is put back at once. Nothing to do without a record; a damaged record is
// reported and deleted. TRUE when the backup was put back.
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
