// The buffer and voice tables and their life through the sound API module.

#include "engine/sound/SoundLibrary.h"

#include "core/base/StaticStackArray.h"
#include "core/meta/Registration.h"
#include "engine/sound/AdpcmDecoder.h"

#include <cstring>

// Keeps two tables, buffers and voices, and forwards every change to the loaded sound module
// through sfxFunctionTable. A buffer is created first and named by a handle, its table index plus
// one, so 0 means failure; a voice is then attached to it and named by its plain index, with -1
// for failure. A static voice plays one finished block, while a stream voice owns a ring of
// packets that the caller refills by polling and submitting. An entry is free when its key field
// is zero: the module object for a buffer, the buffer handle for a voice. The tables have no lock,
// so calls must come from one thread.
MD_MODULE("Engine");

// The ring for new streams: a packet count (2 to 16) and a packet size in units of 1024 bytes (1
// to 32). The defaults give 8 packets of 8192 bytes, 65536 bytes in all. Changing either one
// restarts a running stream at its next poll.
INDEX sfx_ctStreamingPackets = 8;
INDEX sfx_iStreamingPacketSize = 8;

MD_VARIABLE(sfx_ctStreamingPackets, 6);
MD_VARIABLE(sfx_iStreamingPacketSize, 6);

namespace {

CStaticStackArray<SfxBuffer> _asbBuffers;
CStaticStackArray<SfxVoice> _asvVoices;

// Null for handle 0, for a handle past the end and for an entry whose module object is gone.
// Entries are reused, so an old handle can come to name a newer buffer.
SfxBuffer *LiveBuffer(SFXHANDLE hBuffer) {
  if (hBuffer < 1 || hBuffer > _asbBuffers.Count()) return nullptr;
  SfxBuffer &sb = _asbBuffers[hBuffer - 1];
  return sb.sb_pModuleBuffer != nullptr ? &sb : nullptr;
}

SfxVoice *VoiceAt(INDEX iVoice) {
  if (iVoice < 0 || iVoice >= _asvVoices.Count()) return nullptr;
  return &_asvVoices[iVoice];
}

// The buffer of a voice when it is a stream (a ring of at least two packets).
SfxBuffer *StreamBufferOf(const SfxVoice &sv) {
  SfxBuffer *psb = LiveBuffer(sv.sv_hBuffer);
  return psb != nullptr && psb->sb_ctPackets >= 2 ? psb : nullptr;
}

// Zeroing the handle is what frees the entry. The module voice pointer is lost too, so release it
// with DeleteModuleVoice first.
void ClearVoice(SfxVoice &sv) {
  std::memset(&sv, 0, sizeof(sv));
}

// The first free buffer entry, else a new one at the end; cleared.
INDEX TakeBufferEntry() {
  INDEX i = 0;
  for (; i < _asbBuffers.Count(); i++) {
    if (_asbBuffers[i].sb_pModuleBuffer == nullptr) break;
  }
  if (i == _asbBuffers.Count()) _asbBuffers.Push(SfxBuffer());
  std::memset(&_asbBuffers[i], 0, sizeof(SfxBuffer));
  return i;
}

// Whether a voice index may be used: -1 (any free entry) or an index the table may grow to.
bool VoiceIndexAllowed(INDEX iVoice) {
  return iVoice == -1 || (iVoice >= 0 && iVoice <= SFX_MAX_VOICE_INDEX);
}

// The voice entry for an attachment: with -1 the first one without a buffer (cleared) or a new cleared one;
// an index past the end grows the table to it. -1 when the index is refused or the table is full.
INDEX PickVoice(INDEX iVoice) {
  if (!VoiceIndexAllowed(iVoice)) return -1;
  if (iVoice == -1) {
    for (INDEX i = 0; i < _asvVoices.Count(); i++) {
      if (_asvVoices[i].sv_hBuffer == 0) {
        ClearVoice(_asvVoices[i]);
        return i;
      }
    }
    // The highest index is itself usable, so the table is full only at SFX_MAX_VOICE_INDEX + 1
    // entries.
    if (_asvVoices.Count() > SFX_MAX_VOICE_INDEX) return -1;
    iVoice = _asvVoices.Count();
  }
  if (iVoice >= _asvVoices.Count()) {
    const INDEX ctOld = _asvVoices.Count();
    const INDEX ctStep = _asvVoices.ssa_ctGrowStep;
    const INDEX ctNew = iVoice + 1;
    // Rounds the allocation up to whole grow steps: with a step of 16, index 20 needs 21 entries
    // and allocates 32. Resizing may move the entries, so take voice references after this call.
    if (ctNew > _asvVoices.ssa_ctAllocated) _asvVoices.Resize((ctNew + ctStep - 1) / ctStep * ctStep);
    _asvVoices.ssa_ctUsed = ctNew;
    // The used count was raised directly, so the entries skipped over must be zeroed here to count
    // as free.
    for (INDEX i = ctOld; i < ctNew; i++)
      ClearVoice(_asvVoices[i]);
  }
  return iVoice;
}

// Copies the module's voice context (two words) into a voice being attached.
void CopyContext(SfxVoice &sv) {
  sv.sv_pulContext = sfxFunctionTable.pVoiceContext;
  sv.sv_aulContext[0] = sv.sv_pulContext != nullptr ? sv.sv_pulContext[0] : 0;
  sv.sv_aulContext[1] = sv.sv_pulContext != nullptr ? sv.sv_pulContext[1] : 0;
}

// Writes the limits back into the settings themselves. The minimum of 2 matters beyond playback: a
// packet count below 2 marks a buffer as static.
void ClampStreamingSettings() {
  if (sfx_ctStreamingPackets < 2) sfx_ctStreamingPackets = 2;
  if (sfx_ctStreamingPackets > 16) sfx_ctStreamingPackets = 16;
  if (sfx_iStreamingPacketSize < 1) sfx_iStreamingPacketSize = 1;
  if (sfx_iStreamingPacketSize > 32) sfx_iStreamingPacketSize = 32;
}

// The null test covers modules that create no voice object, such as the dummy. Calling it twice is
// harmless.
void DeleteModuleVoice(SfxVoice &sv) {
  if (sv.sv_pModuleVoice != nullptr) sfxFunctionTable.pDeleteVoice(&sv);
  sv.sv_pModuleVoice = nullptr;
}

} // namespace

SFXHANDLE sfxCreateStaticBuffer(const void *pvData, SLONG slSize, INDEX iFrequency, INDEX ctChannels,
                                SfxFormat eFormat) {
  // A module would read a negative size or a channel-less buffer as garbage.
  if (slSize < 0 || ctChannels < 1) return 0;
  // The module object comes first, so a failure leaves the table untouched.
  void *pvObject = sfxFunctionTable.pCreateStaticBuffer(pvData, slSize, iFrequency, ctChannels, eFormat);
  if (pvObject == nullptr) return 0;
  const INDEX i = TakeBufferEntry();
  SfxBuffer &sb = _asbBuffers[i];
  sb.sb_pModuleBuffer = pvObject;
  sb.sb_iFrequency = iFrequency;
  sb.sb_slSize = slSize;
  // One packet marks the buffer as static; StreamBufferOf will refuse it.
  sb.sb_ctPackets = 1;
  sb.sb_ulFormat = (ctChannels > 1 ? SFXBF_STEREO : 0) | (eFormat == SFX_ADPCM64 ? SFXBF_ADPCM : 0);
  DOUBLE dBytesPerSecond = 0;
  // Two bytes per 16-bit sample: 44100 Hz stereo is 176400 bytes per second, so 88200 bytes last
  // 0.5 seconds. A format other than the two handled here gets a duration of 0.
  if (eFormat == SFX_PCM) dBytesPerSecond = DOUBLE(iFrequency) * ctChannels * 2;
  if (eFormat == SFX_ADPCM64) {
    dBytesPerSecond = DOUBLE(iFrequency) * sndAdpcmBlockSize(ctChannels) / SND_ADPCM_BLOCK_SAMPLES;
  }
  sb.sb_fDuration = dBytesPerSecond > 0 ? FLOAT(slSize / dBytesPerSecond) : 0.0f;
  return i + 1;
}

SFXHANDLE sfxCreateStreamBuffer(INDEX iFrequency, INDEX ctChannels) {
  ClampStreamingSettings();
  if (ctChannels < 1) return 0;
  const SLONG slPacket = sfx_iStreamingPacketSize * 1024;
  const INDEX ctPackets = sfx_ctStreamingPackets;
  void *pvObject = sfxFunctionTable.pCreateStreamBuffer(slPacket, ctPackets, iFrequency, ctChannels);
  if (pvObject == nullptr) return 0;
  const INDEX i = TakeBufferEntry();
  SfxBuffer &sb = _asbBuffers[i];
  sb.sb_pModuleBuffer = pvObject;
  sb.sb_iFrequency = iFrequency;
  sb.sb_slSize = slPacket;
  sb.sb_ctPackets = ctPackets;
  sb.sb_ulFormat = ctChannels > 1 ? SFXBF_STEREO : 0;
  const DOUBLE dRate = DOUBLE(iFrequency) * ctChannels;
  sb.sb_fDuration = dRate > 0 ? FLOAT(slPacket / dRate) : 0.0f;
  return i + 1;
}

void sfxDeleteBuffer(SFXHANDLE hBuffer) {
  if (hBuffer < 1 || hBuffer > _asbBuffers.Count()) return;
  if (_asbBuffers[hBuffer - 1].sb_pModuleBuffer != nullptr) {
    // Voices go before their buffer, so no voice is left pointing at a released module object.
    for (SfxVoice &sv : _asvVoices) {
      if (sv.sv_hBuffer != hBuffer) continue;
      DeleteModuleVoice(sv);
      ClearVoice(sv);
    }
    sfxFunctionTable.pDeleteBuffer(&_asbBuffers[hBuffer - 1]);
  }
  // Only free entries at the tail are dropped, so handles of live buffers stay valid. This relies
  // on the module clearing the entry's object field. One entry is always kept once the table has
  // any.
  while (_asbBuffers.Count() > 1 && _asbBuffers[_asbBuffers.Count() - 1].sb_pModuleBuffer == nullptr) {
    _asbBuffers.ssa_ctUsed--;
  }
}

FLOAT sfxGetBufferLength(SFXHANDLE hBuffer) {
  const SfxBuffer *psb = LiveBuffer(hBuffer);
  return psb != nullptr ? psb->sb_fDuration : 0.0f;
}

// Checks the buffer before picking a voice, so a dead handle neither grows the table nor disturbs
// a voice. No module voice is created here: SFXVF_MODULE marks the attachment as new for the
// module to take over. Stereo buffers lose the 3D flag even when the caller asks for it.
INDEX sfxAttachStaticVoice(SFXHANDLE hBuffer, ULONG ulFlags, INDEX iVoice) {
  if (LiveBuffer(hBuffer) == nullptr) return -1;
  iVoice = PickVoice(iVoice);
  if (iVoice < 0) return -1;
  SfxVoice &sv = _asvVoices[iVoice];
  if (SfxBuffer *psbOld = LiveBuffer(sv.sv_hBuffer)) psbOld->sb_bPlaying = 0;
  const SfxBuffer &sb = _asbBuffers[hBuffer - 1];
  sv.sv_afGain[0] = sv.sv_afGain[1] = 1.0f;
  sv.sv_ulFlags = ulFlags | SFXVF_ACTIVE | SFXVF_MODULE;
  if (sb.sb_ulFormat & SFXBF_STEREO) sv.sv_ulFlags &= ~SFXVF_3D;
  CopyContext(sv);
  sv.sv_hBuffer = hBuffer;
  return iVoice;
}

INDEX sfxAttachStreamVoice(INDEX iFrequency, INDEX ctChannels, ULONG ulFlags, INDEX iVoice) {
  // A refused index must not leave a buffer behind.
  if (!VoiceIndexAllowed(iVoice)) return -1;
  const SFXHANDLE hBuffer = sfxCreateStreamBuffer(iFrequency, ctChannels);
  if (hBuffer == 0) return -1;
  iVoice = PickVoice(iVoice);
  if (iVoice < 0) {
    sfxDeleteBuffer(hBuffer);
    return -1;
  }
  // The new buffer was created while the old one was still live, so the two handles always differ,
  // and deleting the old one cannot trim the new entry away.
  const SFXHANDLE hOld = _asvVoices[iVoice].sv_hBuffer;
  if (SfxBuffer *psbOld = LiveBuffer(hOld)) {
    psbOld->sb_bPlaying = 0;
    // Deleting the old stream also releases this voice's module voice and clears the entry.
    if (psbOld->sb_ctPackets >= 2) sfxDeleteBuffer(hOld);
  }
  SfxVoice &sv = _asvVoices[iVoice];
  // Still needed when the voice held a static buffer, which stays in the table while its module
  // voice must go.
  DeleteModuleVoice(sv);
  SfxBuffer &sb = _asbBuffers[hBuffer - 1];
  // May be null, as with the dummy; the voice is attached all the same, and polling it then
  // reports that no packet is wanted.
  sv.sv_pModuleVoice = sfxFunctionTable.pCreateVoice(&sb, 0);
  sv.sv_ulFlags = ulFlags | SFXVF_LOOPING | SFXVF_STARTED | SFXVF_ACTIVE | SFXVF_MODULE;
  if (sb.sb_ulFormat & SFXBF_STEREO) sv.sv_ulFlags &= ~SFXVF_3D;
  sv.sv_afGain[0] = sv.sv_afGain[1] = 1.0f;
  CopyContext(sv);
  sv.sv_aulModuleA[0] = sv.sv_aulModuleA[1] = 0;
  sv.sv_aulModuleC[0] = sv.sv_aulModuleC[1] = 0;
  sv.sv_hBuffer = hBuffer;
  return iVoice;
}

// A static voice stays attached for reuse only if the module agrees; without a module voice bKeep
// stays 0 and the entry is freed. A stream voice is always freed together with its ring.
void sfxStopVoice(INDEX iVoice) {
  SfxVoice *psv = VoiceAt(iVoice);
  if (psv == nullptr) return;
  BOOL bKeep = 0;
  if (psv->sv_pModuleVoice != nullptr) {
    bKeep = sfxFunctionTable.pStopVoice(psv, 0);
    psv->sv_ulFlags &= ~SFXVF_STARTED;
  }
  psv->sv_ulFlags &= ~(SFXVF_ACTIVE | SFXVF_BIT9);
  SfxBuffer *psb = LiveBuffer(psv->sv_hBuffer);
  if (psb == nullptr) return;
  psb->sb_bPlaying = 0;
  const bool bStatic = psb->sb_ctPackets < 2;
  if (!(bKeep && bStatic)) {
    DeleteModuleVoice(*psv);
    ClearVoice(*psv);
  }
  // The stream's ring goes with its voice; its entry is reused by the next creation.
  if (!bStatic) sfxFunctionTable.pDeleteBuffer(psb);
  psv->sv_aulModuleC[0] = psv->sv_aulModuleC[1] = 0;
}

// Non-zero means that a packet may be submitted now. A restart returns 0, so the caller learns of
// the new ring's free slots at the next poll and must ask for the packet size again.
BOOL sfxPollStreamVoice(INDEX iVoice) {
  SfxVoice *psv = VoiceAt(iVoice);
  if (psv == nullptr) return 0;
  SfxBuffer *psb = StreamBufferOf(*psv);
  if (psb == nullptr) return 0;
  // Must precede the comparison: an out-of-range setting would never match the ring, and every
  // poll would restart the stream.
  ClampStreamingSettings();
  if (psb->sb_slSize == sfx_iStreamingPacketSize * 1024 && psb->sb_ctPackets == sfx_ctStreamingPackets) {
    return psv->sv_pModuleVoice != nullptr ? sfxFunctionTable.pVoiceWantsPacket(psv) : 0;
  }
  // The settings changed: the stream starts again on a ring of the new shape.
  const INDEX iFrequency = psb->sb_iFrequency;
  const INDEX ctChannels = (psb->sb_ulFormat & SFXBF_STEREO) ? 2 : 1;
  const SFXHANDLE hOld = psv->sv_hBuffer;
  DeleteModuleVoice(*psv);
  // Detaches the voice first, because sfxDeleteBuffer clears each voice that still holds the
  // handle, and the flags and gains have to survive the restart.
  psv->sv_hBuffer = 0;
  sfxDeleteBuffer(hOld);
  const SFXHANDLE hNew = sfxCreateStreamBuffer(iFrequency, ctChannels);
  // The voice now has no buffer, so its entry counts as free and later polls return 0.
  if (hNew == 0) return 0;
  SfxVoice &sv = _asvVoices[iVoice];
  sv.sv_pModuleVoice = sfxFunctionTable.pCreateVoice(&_asbBuffers[hNew - 1], 0);
  sv.sv_ulFlags |= SFXVF_MODULE;
  sv.sv_hBuffer = hNew;
  return 0;
}

// The caller must supply a full packet of sfxGetStreamPacketSize bytes, since no length is passed.
BOOL sfxSubmitPacket(INDEX iVoice, const void *pvPacket) {
  SfxVoice *psv = VoiceAt(iVoice);
  if (psv == nullptr || pvPacket == nullptr) return 0;
  SfxBuffer *psb = StreamBufferOf(*psv);
  if (psb == nullptr) return 0;
  const BOOL bTaken = sfxFunctionTable.pSubmitPacket(psv, pvPacket);
  if (bTaken) {
    // Position and byte total advance only for accepted packets, so a refused one can be sent
    // again. With 8 packets, slot 7 is followed by slot 0.
    psb->sb_iNextPacket = (psb->sb_iNextPacket + 1) % psb->sb_ctPackets;
    psv->sv_uqSubmitted += UQUAD(psb->sb_slSize);
  }
  return bTaken;
}

// For a static voice this is the size of the whole buffer, and the packet count below is 1.
INDEX sfxGetStreamPacketSize(INDEX iVoice) {
  const SfxVoice *psv = VoiceAt(iVoice);
  const SfxBuffer *psb = psv != nullptr ? LiveBuffer(psv->sv_hBuffer) : nullptr;
  return psb != nullptr ? psb->sb_slSize : 0;
}

INDEX sfxGetStreamPacketCount(INDEX iVoice) {
  const SfxVoice *psv = VoiceAt(iVoice);
  const SfxBuffer *psb = psv != nullptr ? LiveBuffer(psv->sv_hBuffer) : nullptr;
  return psb != nullptr ? psb->sb_ctPackets : 0;
}

// Unlike LiveBuffer, this also returns free entries, so a caller walking the table must check
// sb_pModuleBuffer.
SfxBuffer *sfxGetBuffer(SFXHANDLE hBuffer) {
  if (hBuffer < 1 || hBuffer > _asbBuffers.Count()) return nullptr;
  return &_asbBuffers[hBuffer - 1];
}

SfxVoice *sfxGetVoice(INDEX iVoice) {
  return VoiceAt(iVoice);
}

INDEX sfxGetBufferTableSize() {
  return _asbBuffers.Count();
}

INDEX sfxGetVoiceTableSize() {
  return _asvVoices.Count();
}

// Voices are released before the buffers they play. The module's delete functions must still be in
// the function table at this point; an empty slot is skipped. Every handle and voice index is
// invalid afterwards.
void sfxClearTables() {
  for (SfxVoice &sv : _asvVoices) {
    if (sv.sv_pModuleVoice != nullptr && sfxFunctionTable.pDeleteVoice != nullptr)
      sfxFunctionTable.pDeleteVoice(&sv);
  }
  for (SfxBuffer &sb : _asbBuffers) {
    if (sb.sb_pModuleBuffer != nullptr && sfxFunctionTable.pDeleteBuffer != nullptr)
      sfxFunctionTable.pDeleteBuffer(&sb);
  }
  _asvVoices.Clear();
  _asbBuffers.Clear();
}
