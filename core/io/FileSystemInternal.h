#pragma once
// What the file system's own sources share and nobody else calls.

#include "core/base/String.h"

// Why a system path that filIsHostPath refuses names nothing on the disk (translated text).
CString filGetNotOnDiskText(const CString &strSystemPath);
// The system path of an engine path as it is spelled, its case not resolved: a question to the host about it
// that succeeds is the one filGetSystemPath's path would get (that path is this one whenever this one exists),
// and only one that fails needs the resolved path.
CString filGetSystemPathAsSpelled(const CString &strEnginePath);
// A system path without its trailing "/" ("/" itself stays).
CString filStripTrailingSlash(const CString &strSystemPath);
// Whether a system path is the root folder of a drive ("/", the prefix's folder, "D:/").
BOOL filIsDriveRoot(const CString &strSystemPath);
// Installs the console's, the shell's and the timer's hooks into the file system.
void filInstallHooks();
// Raises the disk counter of the read statistics (Stream.h).
void strmCountDiskBytesRead(ULONG ulBytes);
