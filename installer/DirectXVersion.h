#pragma once
// The DirectX version of the machine, for the variables "DXVersionName" and "DXVersionNum" that let a
// configuration skip offering a DirectX set-up the machine does not need.
//
// A version is a major and a minor number and a letter (a space for none, else a lower-case letter). Its
// number is ((major * 256) + minor) * 256 + letter value, the letter value being 1 for "a" up to 26 for "z"
// and 0 for anything else: 9.0c gives 589827 (0x00090003). Its text is "9.0" or "9.0c".
//
// There is no DirectX here: the emulated Windows keeps the version where Windows keeps it, in the registry
// string HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\DirectX\Version ("4.09.00.0904" for 9.0c), and without that
// value the version is unknown.

#include "core/base/Types.h"

// Result codes of the probes.
inline constexpr ULONG INS_S_OK = 0;
inline constexpr ULONG INS_E_FAIL = 0x80004005;

// A version in the form of a file version: the high word holds the major part in its top 16 bits and the
// minor part in its low 16, the low word the build and the revision.
struct CFileVersion {
  ULONG fv_ulHigh = 0;
  ULONG fv_ulLow = 0;
};

// -1, 0 or 1: high words first, then low words, both unsigned.
INDEX insCompareFileVersions(const CFileVersion &fvA, const CFileVersion &fvB);

// Reads the installed DirectX release from the registry value; INS_E_FAIL when the value is missing or is
// not four dot-separated numbers of at most 65535. A release older than the first listed one gives 0.0.
ULONG insGetDXVersionFromRegistry(INDEX &iMajor, INDEX &iMinor, char &chLetter);

// Fills the number (0 first) and the text: at most ctCapacity - 1 characters and a terminating zero; with a
// capacity of 0 the buffer is not touched. INS_E_FAIL when the version cannot be found.
ULONG insGetDirectXVersion(ULONG &ulVersion, char *strVersion, INDEX ctCapacity);
