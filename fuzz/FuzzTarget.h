#pragma once
// Fuzz targets: each reader of outside input has an entry function that takes any bytes and must end in the
// reader's result or in one of the engine's exceptions, never in a crash, a hang, undefined behaviour or a
// leak. A target is one source file in fuzz/targets/ and one line in fuzz/CMakeLists.txt:
//
//   TELMORA_FUZZ_TARGET(wave) {
//     CStream strm;
//     fuzOpenMemoryStream(strm, pubData, slSize);
//     CWaveFormat wf;
//     wavReadFormat(strm, wf);
//   }
//
// The same entry runs under libFuzzer (its own program, fuzz_<name>) and, in every test build, over the
// target's checked-in corpus (fuzz/corpus/<name>/: valid seeds and every input that ever found a fault).

#include "core/base/String.h"
#include "core/base/Types.h"

#include <string>
#include <vector>

class CStream;

// The bytes of one input; an exception of the engine (CException) is the reader refusing them.
using FFuzzEntry = void (*)(const UBYTE *pubData, SLONG slSize);

struct CFuzzTarget {
  const char *ft_strName;
  FFuzzEntry ft_pfEntry;
};

// Every target linked into the program, in registration order.
const std::vector<CFuzzTarget> &fuzGetTargets();
// Runs one input through a target; false when the reader refused it with an engine exception, whose message
// goes to pstrError when given.
bool fuzRunInput(const CFuzzTarget &ft, const UBYTE *pubData, size_t ctBytes, std::string *pstrError = nullptr);

class CFuzzRegistration {
public:
  CFuzzRegistration(const char *strName, FFuzzEntry pfEntry);
};

#define TELMORA_FUZZ_TARGET(name)                                                                            \
  static void FuzzEntry_##name(const UBYTE *pubData, SLONG slSize);                                          \
  static const CFuzzRegistration g_fr_##name(#name, &FuzzEntry_##name);                                      \
  static void FuzzEntry_##name(const UBYTE *pubData, SLONG slSize)

// A folder of this process's own under the system's temporary folder, made on first use and removed at exit
// (host path, no trailing slash).
const std::string &fuzGetFolder();
// Writes the bytes to a host file inside that folder (folders made as needed); returns its host path.
std::string fuzWriteFile(const std::string &strRelative, const UBYTE *pubData, SLONG slSize);
// The whole input as a memory stream positioned at 0 (FuzzFiles.cpp).
void fuzOpenMemoryStream(CStream &strm, const UBYTE *pubData, SLONG slSize);
// Starts the file system on "<folder>/Game/" (the program in "Game/Bin/") with the prefix in
// "<folder>/Prefix"; once per process (FuzzFiles.cpp, for targets that stand on core/io).
void fuzStartGameRoot();
// The core's types and the "Core" and "Engine" modules' registrations; once per process (FuzzMetadata.cpp,
// for targets that stand on core/meta).
void fuzRegisterMetadata();
// The input as text (a NUL inside ends it where C strings are concerned).
std::string fuzText(const UBYTE *pubData, SLONG slSize);
