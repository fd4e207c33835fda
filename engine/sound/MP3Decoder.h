#pragma once
// The outside MP3 decoder library ("$amp11lib.dll") as the sound layer calls it: its entry points by name
// and the signatures they are called with. Input and decoder handles are plain numbers, 0 for failure.
// Linux builds link a shim over the system's MP3 decoder that publishes these names in the static symbol
// table (with "amp11lib_Startup_t"), so the loader finds it without a library file.

#include "core/base/Types.h"

using FALInitLibrary = void (*)();
using FALEndLibrary = void (*)();
// The operating-system path of the file; an input handle.
using FALOpenInputFile = INDEX (*)(const char *strSystemPath);
// An input handle; a decoder handle of 16-bit samples.
using FALOpenDecoder = INDEX (*)(INDEX hInput);
using FALOpenSubFile = INDEX (*)(INDEX hInput, INDEX iOffset, INDEX ctBytes);
// Non-zero when the stream's header is supported; the third word is the sampling frequency, the fourth is
// non-zero for stereo (the other three are the library's).
using FALGetMPXHeader = INDEX (*)(INDEX hInput, INDEX *piLayer, INDEX *piBitRate, INDEX *piFrequency,
                                  INDEX *piStereo, INDEX *piFlags);
// Closes an input or a decoder.
using FALClose = void (*)(INDEX hHandle);
// Bytes of 16-bit samples written, at most ctBytes; fewer at the end of the stream.
using FALRead = INDEX (*)(INDEX hDecoder, void *pvBuffer, INDEX ctBytes);
// Moves the decoder to a time in seconds (0: the start).
using FALDecSeekAbs = void (*)(INDEX hDecoder, FLOAT fSeconds);
// The duration in seconds.
using FALDecGetLen = DOUBLE (*)(INDEX hDecoder);

inline constexpr const char *MP3_LIBRARY_FILE = "$amp11lib.dll";
inline constexpr const char *MP3_ENTRY_INIT = "_alInitLibrary@0";
inline constexpr const char *MP3_ENTRY_END = "_alEndLibrary@0";
inline constexpr const char *MP3_ENTRY_OPENINPUT = "_alOpenInputFile@4";
inline constexpr const char *MP3_ENTRY_OPENDECODER = "_alOpenDecoder@4";
inline constexpr const char *MP3_ENTRY_OPENSUBFILE = "_alOpenSubFile@12";
inline constexpr const char *MP3_ENTRY_GETHEADER = "_alGetMPXHeader@24";
inline constexpr const char *MP3_ENTRY_CLOSE = "_alClose@4";
inline constexpr const char *MP3_ENTRY_READ = "_alRead@12";
inline constexpr const char *MP3_ENTRY_SEEK = "_alDecSeekAbs@8";
inline constexpr const char *MP3_ENTRY_GETLENGTH = "_alDecGetLen@4";
