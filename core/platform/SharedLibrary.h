#pragma once
// Shared libraries of the host: the module loader's way to code that is not linked into the program. A
// library is known by an opaque handle; a symbol is looked up by its exact exported name.
//
// The process error mode is the Win32 word that decides whether a failed load shows a message box. Nothing on
// this host shows one, but the loader still sets and restores the word around a load, so the emulated value
// is kept here and behaves as it would there.

#include "core/base/String.h"
#include "core/base/Types.h"

// Error-mode bits, numbered as Win32 numbers them.
inline constexpr ULONG SEM_FAILCRITICALERRORS = 0x0001;
inline constexpr ULONG SEM_NOOPENFILEERRORBOX = 0x8000;

using HLIBRARY = void *;

// Loads the library at a host path and runs its initialisers; null on failure, with the host's reason in
// strError.
HLIBRARY sysLoadLibrary(const CString &strHostPath, CString &strError);
// Runs the library's finalisers and unloads it when nothing else holds it. Null does nothing.
void sysFreeLibrary(HLIBRARY hLibrary);
// The address of an exported symbol; null when the library has none of that name.
void *sysGetLibrarySymbol(HLIBRARY hLibrary, const char *strName);

// Sets the process error mode and returns the previous one. 0 at start.
ULONG sysSetErrorMode(ULONG ulMode);
ULONG sysGetErrorMode();
