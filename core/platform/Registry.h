#pragma once
// The registry of the emulated Windows. A value is addressed by one text path: the root key, "\", the key
// path, "\", the value name ("HKEY_LOCAL_MACHINE\SOFTWARE\Maker\Game\InstallDir"). The roots are
// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE" and "HKEY_USERS"
// (compared without case); a path that begins with none of them lies under HKEY_CURRENT_USER. A path that
// ends in "\" names the key's default value. Key and value names compare without case.
//
// Each root is a text file in the prefix ("HKEY_CURRENT_USER.reg", ...) in the format of "Windows Registry
// Editor Version 5.00" exports, rewritten atomically on every change. A file that cannot be parsed is an
// error: every function throws a CSimpleException that names the file and the line, and the file is left as
// it is. Otherwise failures are reported by the result only.

#include "core/base/String.h"

// Splits a path into the root key's name ("HKEY_CURRENT_USER"), the key path below the root and the value
// name. The value name is the whole last component, dots included ("Version.Major").
void regSplitPath(const char *strPath, CString &strRoot, CString &strKey, CString &strValue);

// Reads a string value (at most 1,023 UTF-16 characters); false when the key or value is missing, the value
// is not a string or it is longer.
BOOL regReadString(const char *strPath, CString &strValue);
// The string value as the installer reads it: the whole text however long it is, the value name being the
// whole last component with its dots. The empty text when the key or value is missing or holds no string.
CString sysReadRegistryString(const char *strPath);
// Reads a DWORD value; false when the key or value is missing or the value is not a DWORD.
BOOL regReadDword(const char *strPath, ULONG &ulValue);
// Creates the key when needed and writes a string value; false when the registry file cannot be written.
BOOL regWriteString(const char *strPath, const char *strValue);
// Creates the key when needed and writes a DWORD value; false when the registry file cannot be written.
BOOL regWriteDword(const char *strPath, ULONG ulValue);
// Deletes a value (never its key); false when there is no such value or the file cannot be written.
BOOL regDeleteValue(const char *strPath);
// Why the last write or deletion of this thread that returned false failed: the system's reason when the
// registry file could not be written ("Read-only file system").
CString regGetLastError();

// For taking a change back so that the registry files are as they were. A key that did not exist before a
// write, and a root file that the first write made, are known only beforehand: regHasHiveFile and regHasKey
// tell them for the value's path.
BOOL regHasHiveFile(const char *strPath);
BOOL regHasKey(const char *strPath);
// Deletes the key that holds the path's value when it holds no values; true when it is gone or was not
// empty, false when the file cannot be written.
BOOL regDeleteKeyIfEmpty(const char *strPath);
// Deletes the file of the path's root when it holds no more than the root holds without a file (the
// seeded values), so that a file made by a write that was then taken back goes as well; true when it is
// gone or holds more, false when it cannot be deleted.
BOOL regDeleteHiveFileIfSeeded(const char *strPath);
// Deletes what a rewrite of the path's root file left beside it when its process was killed before the
// rename (a process that still runs is left to finish its own).
void regRemoveStandIns(const char *strPath);
