#pragma once
// What the file system's own sources share and nobody else calls.

#include "core/base/String.h"

// Why a system path that filIsHostPath refuses names nothing on the disk (translated text).
CString filGetNotOnDiskText(const CString &strSystemPath);
// A system path without its trailing "/" ("/" itself stays).
CString filStripTrailingSlash(const CString &strSystemPath);
// Whether a system path is the root folder of a drive ("/", the prefix's folder, "D:/").
BOOL filIsDriveRoot(const CString &strSystemPath);
// Installs the console's, the shell's and the timer's hooks into the file system.
void filInstallHooks();
// Raises the disk counter of the read statistics (Stream.h).
void strmCountDiskBytesRead(ULONG ulBytes);
