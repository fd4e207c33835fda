#pragma once
// The interface between the sound library and the sound API module that plays its buffers and voices.
//
// A module fills sfxFunctionTable and sfxAPIInfo when it starts. The buffer and voice arguments are entries
// of the library's own tables (engine/sound/SoundLibrary.h), which the module reads and writes. When no
// module is loaded the built-in dummy fills the table: it accepts everything and plays nothing.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

struct SfxBuffer;
struct SfxVoice;

// The sample format of a buffer.
enum SfxFormat : SLONG {
  SFX_NONE = 0,
  SFX_PCM = 1,     // 16-bit samples
  SFX_ADPCM64 = 2, // 4-bit ADPCM in blocks of 64 samples
};
MD_DECLARE_ENUM(SfxFormat);

// The module's entry points, in their slot order. Slots the library never calls are kept as placeholders so
// that a module fills the table by position.
struct SfxFunctionTable {
  void (*pReserved0)();
  void (*pReserved1)();
  // Sample data, its size in bytes, frequency, channels, format: the module's buffer object, null on failure.
  void *(*pCreateStaticBuffer)(const void *pvData, SLONG slSize, INDEX iFrequency, INDEX ctChannels,
                               SfxFormat eFormat);
  // Packet size in bytes, packet count, frequency, channels: a buffer object or null.
  void *(*pCreateStreamBuffer)(SLONG slPacketSize, INDEX ctPackets, INDEX iFrequency, INDEX ctChannels);
  // Frees the entry's buffer object and clears the entry's object field.
  void (*pDeleteBuffer)(SfxBuffer *psb);
  // Non-zero while a packet slot of the voice is free.
  BOOL (*pVoiceWantsPacket)(SfxVoice *psv);
  // Queues one packet (its size is the buffer entry's); non-zero when taken.
  BOOL (*pSubmitPacket)(SfxVoice *psv, const void *pvPacket);
  // Stops the voice; non-zero when the voice may be kept for its static buffer.
  BOOL (*pStopVoice)(SfxVoice *psv, INDEX iReserved);
  void (*pReserved8)();
  // Creates the module's voice object for a buffer entry.
  void *(*pCreateVoice)(SfxBuffer *psb, INDEX iReserved);
  void (*pDeleteVoice)(SfxVoice *psv);
  void (*pReserved11)();
  void (*pReserved12)();
  // Two words that every voice copies when it is attached (and keeps the pointer to).
  const ULONG *pVoiceContext;
};

// Capability flags of SfxAPIInfo::ai_ulFlags.
constexpr ULONG SFXAF_ENVIRONMENT = 1UL << 0;         // environment effects supported
constexpr ULONG SFXAF_ENVIRONMENT_ON = 1UL << 1;      // environment effects enabled
constexpr ULONG SFXAF_EMULATED = 1UL << 2;            // the device is emulated
constexpr ULONG SFXAF_ENVIRONMENT_NOINIT = 1UL << 29; // environment effects not initialised

constexpr INDEX SFX_MAX_DEVICES = 8;

// What the module tells about itself, for the sound information print.
struct SfxAPIInfo {
  INDEX ai_iAPI = 0;            // 0 none, 1 OpenAL, 3 the software mixer, any other DirectSound
  ULONG ai_ulFlags = 0;         // SFXAF_*
  BOOL ai_bQuiet = 0;           // no dummy message and no statistics in the information print
  INDEX ai_iEnvironment = 0;    // the current environment
  INDEX ai_iMixerFrequency = 0; // Hz
  INDEX ai_ctHardwareVoices = 0;
  INDEX ai_iDevice = -1; // into ai_astrDevices, -1 before one is chosen
  CString ai_astrDevices[SFX_MAX_DEVICES];
};

extern SfxFunctionTable sfxFunctionTable;
extern SfxAPIInfo sfxAPIInfo;

// Fills the function table with the dummy's entries (and resets the information to "no module").
void sfxInstallDummyAPI();
