#pragma once
// The engine's file system: one name space of engine paths over the disk below the root directory and the ZIP
// archives mounted at start-up (ZipArchive.h).
//
// Engine paths are UTF-8 with "/" separators; a directory path ends with "/". A path that does not begin with
// "$" is relative to the root directory (the empty path is the root). "$" before a Windows-shaped path is an
// absolute path ("$C:/Windows/"); "$/" stands for the list of drives. Drives come from the platform's drive
// table: "$Z:/" is the host's "/", "$C:/" the emulated Windows prefix. "Bin/Name.module" stands for the module
// of that name beside the program. Names compare without regard to the case of A-Z, and on the disk a name
// that is missing under its exact spelling is looked up without case, one component at a time.
//
// A system path is the host path of an engine path ("/" separators here). When relative paths must not reach
// the disk (the start-up option "norootdir") the root directory is the text "<forbidden>"; a system path that
// begins with "<", or one on a drive without a mapping, names nothing on the disk (filIsHostPath), and the
// file system refuses to create, open or delete it.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Time.h"

// Console variables of the file system (the metadata declares them as such).
// When set, reading opens, filGetFileTime_t and filGetFileSize ask the archives before the disk.
extern BOOL fil_bPreferZips;
// At 2 or more every CStream::Open logs "open: <name>".
extern INDEX fil_iReportStats;
// Declared for the console only; nothing reads it.
extern INDEX fil_iReadFailRange;

// The raw-loading flag (bit 0: a ".wld" name maps to ".tex" in filApplyReplaceHistory); 1 until the engine's
// start-up sets it to 2. The metadata declares it as a console variable.
extern BOOL md_bAllowRawLoading;

// ---- start-up and paths ---------------------------------------------------------------------------------

// Finds the root directory and the program's paths, mounts the archives, loads the rename history and
// installs the console's and the shell's path hooks. strProgramPath is the path that the core main passes (the
// program's file is asked of the platform again); strOptions holds the core main's option words ("attachedzip",
// "nozips", "norootdir"), each present when it occurs anywhere in the text, without case. Archive mounting
// errors propagate after the index has been finished.
void filStartup(const CString &strProgramPath, const char *strOptions);

CString filGetRootDirectory();
void filSetRootDirectory(const CString &strRoot);
// The host folder of the program with a trailing "/", its engine path relative to the root candidate
// (normally "Bin/") and the program's file name with extension.
CString filGetBinaryHardPath();
CString filGetBinarySoftPath();
CString filGetBinaryName();
// The engine path of the running program's file.
CString filGetApplicationPath();

// Engine path to system path and back.
CString filGetSystemPath(const CString &strEnginePath);
CString filGetEnginePath(const CString &strSystemPath);
// Whether a system path names something on the disk (neither below the forbidden root nor on an unknown
// drive).
BOOL filIsHostPath(const CString &strSystemPath);
// The engine path of the directory that holds a file or a directory; "$/" for a drive root.
CString filGetParentDir(const CString &strPath);

// ---- questions (none throws except filGetFileTime_t) -------------------------------------------------------

BOOL filFileExists(const CString &strName);
// Any ".module" name counts as present.
BOOL filFileExistsOnDisk(const CString &strName);
BOOL filFileExistsInArchives(const CString &strName);
BOOL filIsDirectory(const CString &strPath);
BOOL filIsReadOnly(const CString &strName);
// Bytes; -1 when the file is found nowhere.
SQUAD filGetFileSize(const CString &strName);
// The time of the last change; throws a CFileException when the file is found nowhere.
Time filGetFileTime_t(const CString &strName);
// The last-write time of a file or folder on the disk (never the archives); false when the disk holds nothing
// there that can be opened for reading. One question to the host when the path is spelled as on the disk.
BOOL filGetDiskTime(const CString &strName, Time &tmChanged);
// The size, read-only mark and last-write time of a file on the disk (never the archives) that can be opened
// for reading, in one question to the host when the path is spelled as on the disk; false for a folder or when
// the disk holds no such file. A listing asks this of each of its files.
BOOL filGetDiskFileFacts(const CString &strName, SQUAD &sqSize, BOOL &bReadOnly, Time &tmChanged);
// Bytes free for the caller on the volume of a path (its nearest existing parent); 0 on failure.
SQUAD filGetDiskFreeSpace(const CString &strPath);

// ---- listing ----------------------------------------------------------------------------------------------

// The disk entries of a directory whose engine paths match the pattern ("*" and "?", without case;
// directories end with "/"), then for "Bin/" the modules, then the archive's directories and files that the
// disk does not hold. "$/" lists the drives ("$C:/", "$Z:/").
CStaticStackArray<CString> filFindFiles(const CString &strDir, const CString &strPattern);
// The same listing into the list; FALSE when the folder is on the disk but could not be read (a missing
// folder too), so that a caller that remembers the listing can tell an empty folder from a failed one.
BOOL filTryFindFiles(const CString &strDir, const CString &strPattern, CStaticStackArray<CString> &astrResult);
// Replaces the list's contents with the fixed drives, "$C:/" and so on (what filFindFiles lists for "$/").
void filGetDrives(CStaticStackArray<CString> &astrDrives);
// Appends every file below a directory, on the disk and in the archives, whose name with extension matches.
void filFindFilesRecursive(const CString &strDir, const CString &strPattern, CStaticStackArray<CString> &astrOut);

// ---- changes on the disk (each throws a CSimpleException, except filCreateDirectory) -----------------------

// Creates a directory and its missing parents; false when that fails.
BOOL filCreateDirectory(const CString &strDirPath);
void filDeleteFile(const CString &strName);
// Fails when the target exists; creates the target's directory first.
void filRenameFile(const CString &strFrom, const CString &strTo);
// Puts a file in the target's place in one step, replacing a file that is there (never a folder): whoever
// looks finds the old target or the new one, whole. Both paths are in the same folder or volume.
void filReplaceFile(const CString &strFrom, const CString &strTo);
// Gives a file a second name on the disk (a hard link), which needs no free space. FALSE, with nothing
// changed, where the disk can't: another volume, a file system without links, a target that exists, a refusal.
BOOL filLinkFile(const CString &strFrom, const CString &strTo);
// Flushes what was written to a file out to the disk; throws "Cannot flush file %1 to the disk. %2".
void filSyncFile(const CString &strName);
void filDeleteDirectory(const CString &strDir);
// Deletes a directory with everything in it. Symbolic links are removed as links and never followed, so the
// walk never leaves the tree; a drive root is refused.
void filDeleteDirectoryTree(const CString &strDir);

// ---- a save that leaves its target whole ------------------------------------------------------------------

// While set, this thread's opening of the target for writing ("w") writes the stand-in instead; the stream
// keeps the target's name, so that its messages name the target. The saver then puts the finished stand-in
// in the target's place (filReplaceFile), and a save cut short leaves the target as it was. Empty texts clear
// it; other threads and every other path are never redirected.
void filSetWriteRedirect(const CString &strTarget, const CString &strStandIn);
// While set (per thread), a disk file opened for writing whose name is a symbolic link is refused instead of
// written through ("Too many levels of symbolic links"): a program that writes into a tree that others can
// change (an installer) opens only what it means to.
void filSetWriteNoFollow(BOOL bNoFollow);
BOOL filIsWriteNoFollow();
// The stand-in that this thread's writes of the target go to; empty when they are not redirected. A writer
// that would put a file of its own in the target's place writes the target directly instead, so that the
// saver's stand-in gets the bytes.
CString filGetWriteRedirect(const CString &strTarget);

// ---- rename history and numbered names --------------------------------------------------------------------

// Reads the rename rules from "ReplaceHistory.txt" of the root (disk or archives); filStartup calls it.
void filLoadReplaceHistory();
// The current name of a resource file that may have been renamed.
CString filApplyReplaceHistory(const CString &strName);
// The first free name of a numbered series: for "Temp/Dump_0000.log" and 4 digits "Temp/Dump_0000.log",
// "Temp/Dump_0001.log", ... whichever is the first that does not exist on the disk.
CString filGetFreeNumberedFileName(const CString &strBase, INDEX ctDigits);
