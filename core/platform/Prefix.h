#pragma once
// The emulated Windows prefix: the host folder that stands for drive C: and holds the Windows tree the
// installer expects ("Program Files/", "Windows/System32/", "Users/<name>/Desktop/",
// "Users/<name>/Start Menu/Programs/", "Temp/") and the registry files.

#include "core/base/String.h"

// The host path of the prefix, without a trailing slash: $TELMORA_PREFIX when set, else
// $XDG_DATA_HOME/telmora/prefix, else ~/.local/share/telmora/prefix. The variables are read at every call, so
// a test that points TELMORA_PREFIX elsewhere gets the new prefix. The first call for a prefix creates its
// folder tree; throws a CSimpleException when it cannot. A relative TELMORA_PREFIX is taken from the working
// folder at its first use and stored back into the variable as an absolute path.
CString sysGetPrefixPath();

// The Windows user name: the host's USERNAME when it is set and usable as a folder name, else the login name.
CString sysGetPrefixUserName();

// The value an emulated Windows environment variable has when the host does not set it: "ProgramFiles",
// "SystemDrive", "SystemRoot", "USERNAME", "TEMP" and "COMSPEC" (names compared without case) give the
// prefix's Windows-shaped value ("C:\Program Files", "C:", ...); any other name gives the empty text.
CString sysGetPrefixEnvironment(const char *strName);

// The Windows-shaped paths of the user's shell folders in the prefix.
CString sysGetPrefixDesktop();  // "C:\Users\<name>\Desktop"
CString sysGetPrefixPrograms(); // "C:\Users\<name>\Start Menu\Programs"

// Forgets which prefixes already have their tree, so that the next call creates it again (for a test that
// removes a prefix folder and reuses its path).
void sysResetPrefix();
