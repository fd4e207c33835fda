#pragma once
// The host's file system as the engine's file system asks it: attributes, folders, deleting, moving, listing,
// free space, file times and the case-insensitive lookup of names.
//
// Paths are host paths: UTF-8 with "/" separators (absolute, or relative to the current folder). A call that
// fails returns false and keeps the host's error text for sysGetLastFileError, per thread.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"

// Attribute bits, numbered as Win32 numbers them.
constexpr ULONG SFA_READONLY = 0x01;  // nobody may write the file
constexpr ULONG SFA_DIRECTORY = 0x10; // a folder (for a symbolic link: the link leads to a folder)
constexpr ULONG SFA_LINK = 0x400;     // the name itself is a symbolic link (Win32: a reparse point)

// One entry of a listed folder.
struct CHostDirEntry {
  CString hde_strName;       // the name within the folder
  ULONG hde_ulAttributes = 0; // of what the name leads to, plus SFA_LINK when the name is a symbolic link; a
                             // link that leads nowhere has SFA_LINK alone
  UQUAD hde_uqDevice = 0;    // the identity of what the name leads to (for cycle checks of recursive walks)
  UQUAD hde_uqNode = 0;
};

// The attributes of what a path leads to (symbolic links followed), plus SFA_LINK when the name itself is a
// link. False when nothing is there.
BOOL sysGetFileAttributes(const CString &strPath, ULONG &ulAttributes);
// Creates one folder (its parent must exist).
BOOL sysCreateDirectory(const CString &strPath);
// Removes a file or a symbolic link (never what the link leads to); refuses a folder.
BOOL sysDeleteFile(const CString &strPath);
// Removes an empty folder; refuses a symbolic link.
BOOL sysRemoveDirectory(const CString &strPath);
// Renames or moves a file or folder; fails when the target exists. A file moves across volumes by a copy.
BOOL sysMoveFile(const CString &strFrom, const CString &strTo);
// Renames a file over the target in one step, replacing a file that is there: the target is the old file or
// the new one at every moment. Refuses to move a folder.
BOOL sysReplaceFile(const CString &strFrom, const CString &strTo);
// Gives the file a second name, a hard link: both names lead to the same bytes, and no space is needed for
// them. Fails when the target exists, when the two are on different volumes, and where the file system has no
// links; nothing is changed then.
BOOL sysLinkFile(const CString &strFrom, const CString &strTo);
// Flushes the bytes of a file that were written to it out to the disk, so that they outlive a crash of the
// machine (a failing disk says so here too).
BOOL sysSyncFile(const CString &strPath);
// Gives a copied file the run permission of the file it was copied from (a program stays runnable); the other
// permissions stay. False when either file is missing.
BOOL sysCopyRunPermission(const CString &strFrom, const CString &strTo);
// Copies a regular file byte for byte to a new file with the same permissions (a program keeps its run bit);
// fails when the target exists, and leaves no target behind when the copy fails.
BOOL sysCopyFile(const CString &strFrom, const CString &strTo);
// The same copy, with the host's lock of the new file (as sysLockFile's) held from before its first byte until
// sysUnlockFile: a file that its maker still uses, which sysDeleteFileUnlessLocked leaves alone. The lock is
// held through a handle that only reads, so the copy can be run while it is held. Returns the lock's handle,
// or -1 and sysGetLastFileError says why; bNameTaken then tells a name that is taken (also by another holder
// that found the new file unlocked for an instant and is deleting it) from a copy that failed and is gone.
SLONG sysCopyFileLocked(const CString &strFrom, const CString &strTo, BOOL &bNameTaken);
// Deletes a file when no holder has its lock (sysLockFile, sysCopyFileLocked), holding the lock itself while the
// name goes. A file whose lock is held stays (bHeld set); so does anything that is no plain file.
BOOL sysDeleteFileUnlessLocked(const CString &strPath, BOOL &bHeld);
// The entries of a folder except "." and "..", in the order the host gives them; symbolic links are reported,
// never entered.
BOOL sysListDirectory(const CString &strPath, CStaticStackArray<CHostDirEntry> &aEntries);
// The same entries with less said of each, for listings that only tell files from folders: the attributes
// hold SFA_DIRECTORY and SFA_LINK alone, and the identity is that of folders (0 for anything else). The host
// is asked about a folder (for its identity) and about an entry whose kind the listing does not tell (a link,
// or a file system that lists no kinds), so a folder of many thousand files is read without a question per file.
BOOL sysListDirectoryKinds(const CString &strPath, CStaticStackArray<CHostDirEntry> &aEntries);
// Bytes available to the caller on the volume that holds the path.
BOOL sysGetDiskFreeSpace(const CString &strPath, SQUAD &sqFree);
// What one question tells of a file that can be opened for reading (symbolic links followed).
struct CHostFileFacts {
  ULONG hff_ulAttributes = 0; // SFA_DIRECTORY and SFA_READONLY of what the path leads to
  SQUAD hff_sqSize = 0;
  UQUAD hff_uqWriteTime = 0;  // the last-write time as a Win32 file time
};
// The facts of a file (or folder) that can be opened for reading. Where the permission bits already say that
// it can, the host is asked once and nothing is opened; a name that leads to a pipe never waits for a writer.
BOOL sysGetFileFacts(const CString &strPath, CHostFileFacts &hff);
// The size of a regular file that can be opened for reading.
BOOL sysGetFileSize(const CString &strPath, SQUAD &sqSize);
// The last-write time of a file that can be opened for reading, as a Win32 file time (100-ns ticks since
// 1601-01-01 UTC).
BOOL sysGetFileWriteTime(const CString &strPath, UQUAD &uqFileTime);

// The path itself when it exists; otherwise each component that is missing under its exact name is replaced
// by an entry of its folder whose name equals it without regard to the case of A-Z (the first such name in
// byte order). From the first component that has no such entry on, the rest is kept as given. A trailing "/"
// is kept.
// The folders that the lookup reads are kept as tables of their names, current with every change of them by
// anyone (the host reports each), so that a lookup costs the same however many names a folder holds; safe to
// call from several threads at once.
CString sysResolvePathCase(const CString &strPath);

// What those tables hold now and the most they may hold: folders, and names in all (a folder with more than
// half the names is not kept, but searched at each lookup).
struct CFolderListingUse {
  INDEX flu_ctFolders = 0;
  INDEX flu_ctNames = 0;
  INDEX flu_ctMaxFolders = 0;
  INDEX flu_ctMaxNames = 0;
};
CFolderListingUse sysGetFolderListingUse();
// Drops every table and sets the bounds (0 for the default of either); for tests.
void sysSetFolderListingBounds(INDEX ctMaxFolders, INDEX ctMaxNames);

// The most files this process may hold open at once (the host's soft limit; a large number for none). Those
// who hold many open at once (the guarded folders, an installation's copies) keep to a share of it.
INDEX sysGetOpenFilesLimit();

// The error text of the last failed call of this header on this thread.
CString sysGetLastFileError();
// Sets that text from a host error number, for the layers above that call the host themselves (the disk
// streams), so that their callers can name the system's reason too; 0 clears it.
void sysSetLastFileError(int iHostError);

// ---- guarded trees ----------------------------------------------------------------------------------------

// Folders (host paths) below which every change this process makes goes through handles of folders: each
// guarded folder is opened when the guard is set (the links in its own path followed, once: they are the
// choice of whoever named it), or, when it is not there yet, the deepest folder of its path that is; every
// folder below that one is reached from its parent's handle without following a link, the guarded folder's
// own creation and that of the folders above it included, and the last name is made, written, renamed or
// deleted relative to its folder's handle. A symbolic link met in a folder's place below a guarded folder
// stops the change ("Too many levels of symbolic links"; a file there: "Not a directory"), however late it was
// put there, unless the folder it leads to lies inside the guarded folder.
// A folder made below one of those handles (sysCreateDirectory) is opened as it is made, without following a
// link, and must be this process's: a link in its place already fails the creation as a link met, another's
// folder with "File exists" (Win32: CreateDirectory, then CreateFile of the folder with
// FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, its owner read from the handle). The handles of
// the guarded folders that this process made, and of those it made above them, are held while the guard
// stands, whatever their names lead to later; so are those of the folders opened when the guard was set.
// Handles of other folders below the guarded folders are kept while the guard stands, a quarter of the files
// the process may hold open (sysGetOpenFilesLimit) and at most 256 of them (dropped for a folder this process
// removes or renames, and all at once past that count or when the process runs out of descriptors, to be
// walked down to again), so that a folder swapped for a link after it was reached is not followed either. A
// held folder that this process removes or renames is reached from the folder that held it from then on.
// This covers the calls of this header that make, write, move, delete, link, flush or change the mode of a
// file or folder, the lock file calls (made and deleted through the handles: sysUnlockFile deletes only the
// file it locked), the disk streams' opens for writing and the platform's own atomic rewrites (shell links,
// registry files). An empty list lifts the guard. (Win32: the same walk is CreateFile relative to a folder's
// handle through NtCreateFile's root directory, with FILE_FLAG_OPEN_REPARSE_POINT.)
void sysSetGuardedFolders(const CStaticStackArray<CString> &astrFolders);
// Whether a guard stands.
BOOL sysHasGuardedFolders();
// The host path of the last symbolic link that a guarded change met on its way, once (the record is cleared);
// else the first guarded folder (or folder above one) that this process made whose name is a symbolic link now,
// once for each (its name is read without following it: Win32 GetFileAttributes' reparse point bit); false when
// none was met since.
BOOL sysTakeLinkMetOnTheWay(CString &strLink);
// Opens a file for writing (open flags and mode as the host has them), below a guarded folder through its
// handles; the descriptor, or -1 with errno telling why.
int sysOpenFileForWriting(const CString &strPath, int iFlags, int iMode);
// Takes back a file that an open for writing has just made (its open failed after it): deleted as the guard
// says, without asking the fault hook. errno is kept.
void sysTakeBackNewFile(const CString &strPath);

// The path with every symbolic link on it followed and every "." and ".." taken out; false when the path, or
// a folder on it, does not exist.
BOOL sysGetRealPath(const CString &strPath, CString &strReal);

// An exclusive lock of the host (flock) on a lock file, made when missing; the host lets go of it when the
// holder ends, however it ends, so a killed holder leaves no lock behind. Returns the lock's handle (0 or
// more), or -1: then bHeldElsewhere says whether another holder has it (another process, or another handle
// of this one), and otherwise sysGetLastFileError says why it could not be taken. A lock file that its holder
// deleted while this one waited for it is never taken: the name is opened again.
SLONG sysLockFile(const CString &strPath, BOOL &bHeldElsewhere);
// Lets go of a lock; with bDelete the lock file is deleted first, while it is still held, so that nobody
// takes a lock on a file that is about to go.
void sysUnlockFile(SLONG slHandle, const CString &strPath, BOOL bDelete);
// A short text in a held lock file, for the next holder to read when this one is gone: written whole in place
// of what the file held, and read back (at most 4096 bytes). False when the host refuses (sysGetLastFileError).
BOOL sysWriteLockNote(SLONG slHandle, const CString &strNote);
BOOL sysReadLockNote(SLONG slHandle, CString &strNote);


// ---- deleting a file that was judged first -----------------------------------------------------------------

// What lies at a name, as sysDeleteJudgedFile shows it to its judge.
enum JudgedFileKind : INDEX {
  JFK_FILE = 0,  // a plain file, its bytes given
  JFK_LINK = 1,  // a symbolic link (never followed, never deleted)
  JFK_OTHER = 2, // a folder, a device, or a file larger than the judge asked to see
};
// How sysDeleteJudgedFile ended.
enum JudgedDeleteResult : INDEX {
  JDR_DELETED = 0, // the file that the judge saw is gone
  JDR_MISSING = 1, // nothing was there
  JDR_KEPT = 2,    // the judge kept it (or another file took its place meanwhile): strWhy says why
  JDR_FAILED = 3,  // it could not be deleted: strWhy is the system's reason
};
// The judge's verdict: the empty text to delete the file, else why it stays.
using FJudgeFile = CString (*)(void *pContext, JudgedFileKind jfk, const char *pchBytes, size_t ctBytes);
// Deletes a file only when a judge, shown its bytes, lets it go, and deletes the very file that was judged:
// its folder is opened without following a link (below a guarded folder through the guard's handles), the file
// in it opened the same way and read through that handle (at most ctMaxBytes), and once the judge lets it go it
// is renamed aside within the folder's handle (never replacing anything), checked to be the file opened, and
// only then deleted; a file swapped in meanwhile is renamed back and kept. So a file put in its place between
// the judgement and the delete is never deleted unseen. The step "judged:<host path>" is reached between the
// two (FaultHook.h), and a "delete" fault rule is asked before the rename.
// Win32: the file is opened with DELETE access and FILE_FLAG_OPEN_REPARSE_POINT, read and judged through that
// handle, and deleted through it (FileDispositionInfo), which needs no rename.
JudgedDeleteResult sysDeleteJudgedFile(const CString &strPath, size_t ctMaxBytes, FJudgeFile pfJudge, void *pContext,
                                       CString &strWhy);
