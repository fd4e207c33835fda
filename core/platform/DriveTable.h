#pragma once
// The drive table: which Windows drive letters stand for which host folders. "Z:" is the host's "/" and "C:"
// is the emulated Windows prefix (Prefix.h); no other letter has a drive. Windows-shaped paths here use "/"
// separators ("C:/Program Files/Game/").

#include "core/base/String.h"

// The host folder of a drive's root, without a trailing "/": "" for Z:, the prefix for C:. False for a letter
// without a drive (and, with a logged warning, when the prefix cannot be made). Letters compare without case.
BOOL sysGetDriveRoot(char chDrive, CString &strHostRoot);
// The Win32 drive type of a letter: 3 (a fixed disk) for a mapped drive, 1 (no root folder) for any other.
INDEX sysGetDriveType(char chDrive);
// A host path in Windows shape: below the prefix "C:/...", any other absolute path "Z:/...". A relative path
// is returned as it is.
CString sysHostPathToDrivePath(const CString &strHostPath);
