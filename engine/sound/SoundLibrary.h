#pragma once
// The sound library: the engine's tables of sound buffers and voices, and their life through the sound API
// module (engine/sound/SoundAPI.h). Buffers are addressed by a 1-based SFXHANDLE (0 = none), voices by a
// 0-based index. Streaming buffers are fed packet by packet. Main thread only: nothing here takes a lock.
//
// The module receives pointers to the entries and keeps its own state in the words marked "module's"; the
// library clears those words only where noted, or together with the whole entry.

#include "engine/sound/SoundAPI.h"

using SFXHANDLE = INDEX;

// Format bits of SfxBuffer::sb_ulFormat.
constexpr ULONG SFXBF_STEREO = 1UL << 0;
constexpr ULONG SFXBF_ADPCM = 1UL << 1;

// One buffer: a whole sound, or the packet ring of a stream. A null module object marks a free entry.
struct SfxBuffer {
  void *sb_pModuleBuffer;
  INDEX sb_iFrequency;
  SLONG sb_slSize;      // the whole data, or one packet of a stream
  INDEX sb_ctPackets;   // 1 for a static buffer
  INDEX sb_iNextPacket; // the next packet to fill, modulo the count
  BOOL sb_bPlaying;     // set by the module; cleared when a voice stops or leaves the buffer
  FLOAT sb_fDuration;   // seconds
  ULONG sb_ulFormat;    // SFXBF_*
};

// Voice flags of SfxVoice::sv_ulFlags.
constexpr ULONG SFXVF_LOOPING = 1UL << 0;
constexpr ULONG SFXVF_3D = 1UL << 1;
constexpr ULONG SFXVF_SPEECH = 1UL << 2;
constexpr ULONG SFXVF_STARTED = 1UL << 3;
constexpr ULONG SFXVF_ACTIVE = 1UL << 8;
constexpr ULONG SFXVF_BIT9 = 1UL << 9;
// Set on every attachment; their meaning is the module's.
constexpr ULONG SFXVF_MODULE = (1UL << 20) | 0xF8000000UL;

// One voice. A zero buffer handle marks a free entry.
struct SfxVoice {
  void *sv_pModuleVoice;
  ULONG sv_aulModuleA[2]; // module's; zeroed when a stream voice is attached
  ULONG sv_ulModuleB;     // module's
  ULONG sv_aulModuleC[2]; // module's; zeroed when a stream voice is attached and when a voice stops
  SFXHANDLE sv_hBuffer;
  FLOAT sv_afGain[2];         // 1.0 at attachment
  ULONG sv_aulModuleD[15];    // module's
  const ULONG *sv_pulContext; // the module's voice context, copied at attachment
  ULONG sv_ulModuleE;         // module's
  ULONG sv_aulContext[2];     // the two context words at attachment
  UQUAD sv_uqSubmitted;       // bytes submitted
  ULONG sv_ulModuleF;         // module's
  ULONG sv_ulFlags;           // SFXVF_*
};

// The highest voice index the library accepts: the table never grows past it.
constexpr INDEX SFX_MAX_VOICE_INDEX = 4096;

// Console variables: packets per streaming buffer (2..16) and the packet size in KiB (1..32).
extern INDEX sfx_ctStreamingPackets;
extern INDEX sfx_iStreamingPacketSize;

// Buffers. A negative size or fewer than one channel gives no buffer (handle 0).
SFXHANDLE sfxCreateStaticBuffer(const void *pvData, SLONG slSize, INDEX iFrequency, INDEX ctChannels,
                                SfxFormat eFormat);
SFXHANDLE sfxCreateStreamBuffer(INDEX iFrequency, INDEX ctChannels);
void sfxDeleteBuffer(SFXHANDLE hBuffer);
// Seconds; 0 for an invalid handle.
FLOAT sfxGetBufferLength(SFXHANDLE hBuffer);

// Voices. An index of -1 picks a free entry; the attachments answer the index or -1.
INDEX sfxAttachStaticVoice(SFXHANDLE hBuffer, ULONG ulFlags, INDEX iVoice);
INDEX sfxAttachStreamVoice(INDEX iFrequency, INDEX ctChannels, ULONG ulFlags, INDEX iVoice);
void sfxStopVoice(INDEX iVoice);
// Whether the voice's stream wants its next packet. A change of the streaming settings re-creates the
// voice's buffer instead (and answers FALSE).
BOOL sfxPollStreamVoice(INDEX iVoice);
BOOL sfxSubmitPacket(INDEX iVoice, const void *pvPacket);
// The attached buffer's packet size in bytes and packet count; 0 without a buffer.
INDEX sfxGetStreamPacketSize(INDEX iVoice);
INDEX sfxGetStreamPacketCount(INDEX iVoice);

// The entries, for the module and the sound system (free ones too); null outside the tables. A pointer
// stays valid until the next call that creates or deletes a buffer or voice.
SfxBuffer *sfxGetBuffer(SFXHANDLE hBuffer);
SfxVoice *sfxGetVoice(INDEX iVoice);
INDEX sfxGetBufferTableSize();
INDEX sfxGetVoiceTableSize();
// Deletes every voice and buffer through the module and empties both tables (at shutdown, before the
// module goes away).
void sfxClearTables();
