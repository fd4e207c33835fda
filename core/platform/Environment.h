#pragma once
// The environment as the emulated Windows shows it, and the user's language.

#include "core/base/String.h"

// The variable's value, the empty text when it is not set. "ProgramFiles", "SystemDrive", "SystemRoot",
// "USERNAME", "TEMP" and "COMSPEC" fall back to the prefix's Windows values when the host does not set them.
CString sysGetEnvironment(const char *strName);

// The user's three-letter language abbreviation ("ENU", "DEU", "FRA", ...), from the first of LC_ALL,
// LC_MESSAGES and LANG that is set. An unknown or neutral locale ("C", "POSIX") gives "ENU", the default
// locale of the emulated Windows.
CString sysGetLanguageAbbreviation();
