// Static and streaming sounds, the wave reader, the upload task, the replacement noise and the "Sound"
// service.

#include "engine/sound/SoundResources.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Ident.h"
#include "core/base/MathFunctions.h"
#include "core/base/Memory.h"
#include "core/base/Translate.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "core/resources/WAVFileType.h"
#include "core/resources/WaveSound.h"

#include <algorithm>
#include <cstring>

// Turns wave files into playable sounds and keeps their voices supplied. A header is parsed and
// checked first; then either all samples go to the heap, with a posted task that makes a buffer
// from them, or only the layout is kept and a feeder reads the file during playback. A feeder is
// opened on its sound, then started on a voice, then updated repeatedly until it answers FALSE.
// The sample pointer links a static sound to its upload task, and the silence count carries a
// stream's ending from one update to the next. The service functions plug the sound type, the
// noise replacement and the wave maker into the resource system.
MD_MODULE("Engine");

// The sample pointer is not listed among the members: it is set only between SetSamples and the
// upload task or Clear.
MD_BEGIN_CLASS(CStaticSound, CBaseSound, 1, MDO_CREATABLE)
  MD_MEMBER(ss_hBuffer, "1")
  MD_MEMBER(ss_bAcquired, "2").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CStreamingSound, CBaseSound, 2, MDO_ABSTRACT)
  MD_MEMBER(sm_strFileName, "1")
  MD_MEMBER(sm_slHeaderSize, "2").Type("SLONG")
  MD_MEMBER(sm_slDataSize, "3").Type("SLONG")
MD_END_CLASS();

MD_BEGIN_CLASS(CWAVStreamingSound, CStreamingSound, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CSoundUploadTask, CResourceTask, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CStaticSoundFeeder, CSoundFeeder, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CStreamingSoundFeeder, CSoundFeeder, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CWAVSoundFeeder, CStreamingSoundFeeder, 1, MDO_CREATABLE)
MD_END_CLASS();

SVC_DECLARE_SERVICE(Sound, Application, 11, 100, SST_AUTOMATIC, sndRegisterSoundType, sndUnregisterSoundType);

namespace {

// The two format tags sndParseWave lets through; the first goes with 16-bit samples, the second
// with 4-bit ones.
constexpr INDEX WAVE_TAG_PCM = 1;
constexpr INDEX WAVE_TAG_ADPCM64 = 0x69;

// 11025 samples played at 44100 per second last 0.25 seconds.
constexpr INDEX DEFAULT_SOUND_SAMPLES = 11025;
constexpr INDEX DEFAULT_SOUND_FREQUENCY = 44100;

constexpr const char *SOUND_TYPE_CLASS = "CBaseSound";
constexpr const char *SOUND_TYPE_GROUP = "Sound";
constexpr const char *SOUND_TYPE_MASK = "*.wav;*.mp3;*.ogg";
constexpr const char *SOUND_TYPE_CLASSES = "CBaseSound";
constexpr const char *SOUND_TYPE_NAME = "Sound";
// Registration and unregistration both loop over this list, so a class added here is covered by
// both.
constexpr const char *REPLACED_SOUND_CLASSES[] = {"CBaseSound", "CStaticSound"};

[[noreturn]] void Refuse(const char *strTranslatable, CStream &strm) {
  throw CFileException(strTranslate(strTranslatable), strm.GetName());
}

// Bytes from the current position to the end of the stream.
SQUAD BytesLeft(CStream &strm) { return strm.GetSize() - strm.GetPos(); }

// The sound layer's wording of a failed chunk walk: the texts its translations know.
CString ChunkMessage(const CWaveChunkError &wce) {
  // Passed to wavReadChunks, which reports its errors through these texts. A chunk past the end of
  // the file is worded by its name: the data and format chunks have their own messages, and
  // another chunk falls through to the "no data" text at the bottom.
  switch (wce.wce_eError) {
  case WCE_FORMAT_TOO_SHORT:
    return strTranslate("VODOSfxLibrary.UnsupportedWaveFormat=Unsupported wave format.");
  case WCE_CHUNK_PAST_END:
    if (wce.wce_strChunk.EqualsNoCase("data")) {
      return strTranslate("VODOSfxLibrary.FileSizeExceeded=Samples data size exceeds file size.");
    }
    // The trailing space belongs to the four-character chunk name; without it the comparison would
    // not match.
    if (wce.wce_strChunk.EqualsNoCase("fmt ")) {
      return strTranslate("VODOSfxLibrary.WaveHeaderIncomplete=Wave header is incomplete.");
    }
    break;
  case WCE_NO_FORMAT:
    return strTranslate("VODOSfxLibrary.WaveHeaderIncomplete=Wave header is incomplete.");
  case WCE_DATA_TOO_LARGE:
    return strTranslate("VODOSfxLibrary.DataTooLarge=Samples data is too large.");
  case WCE_NO_DATA:
    break;
  }
  return strTranslate("VODOSfxLibrary.NoWaveData=Wave file has no data.");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The wave reader.

SLONG sndParseWave(CStream &strm, SLONG &slDataSize, INDEX &iFrequency, INDEX &ctChannels, SfxFormat &eFormat) {
  strm.ExpectID("RIFF");
  UBYTE aubRiffSize[4];
  if (BytesLeft(strm) < 4) Refuse("VODOSfxLibrary.WaveHeaderIncomplete=Wave header is incomplete.", strm);
  strm.Read(aubRiffSize, 4); // the RIFF size is not relied on
  strm.ExpectID("WAVE");
  // The core walks the chunks; which formats a sound can play is decided here, with the sound's own texts.
  CWaveFormat wf;
  // Fills in the format and the place and size of the data. The checks that follow rely on these
  // values and run before an output parameter is written.
  wavReadChunks(strm, wf, &ChunkMessage);
  if (wf.wf_iFormatTag != WAVE_TAG_PCM && wf.wf_iFormatTag != WAVE_TAG_ADPCM64) {
    Refuse("VODOSfxLibrary.UnsupportedWaveFormat=Unsupported wave format.", strm);
  }
  // One or two channels also keeps the divisor in the streaming length calculation from being
  // zero.
  if (wf.wf_ctChannels != 1 && wf.wf_ctChannels != 2)
    Refuse("VODOSfxLibrary.NoMonoNoStereo=Not in mono or stereo.", strm);
  // Each format has one sample size the sound layer can play.
  const INDEX ctExpectedBits = wf.wf_iFormatTag == WAVE_TAG_PCM ? 16 : 4;
  if (wf.wf_ctBitsPerSample != ctExpectedBits) {
    Refuse("VODOSfxLibrary.UnsupportedBitsNumber=Unsupported number of bits.", strm);
  }
  // The decoder reads blocks of the one size it knows; blocks of another size would be decoded out of step.
  if (wf.wf_iFormatTag == WAVE_TAG_ADPCM64 && wf.wf_ctBlockAlign != sndAdpcmBlockSize(wf.wf_ctChannels)) {
    Refuse("VODOSfxLibrary.UnsupportedBlockAlign=Unsupported ADPCM block alignment.", strm);
  }
  // The lower limit matters beyond playback: CWAVStreamingSound::Open divides by this frequency.
  if (wf.wf_iSamplesPerSecond < 1 || wf.wf_iSamplesPerSecond > WAV_MAX_SAMPLES_PER_SECOND) {
    Refuse("VODOSfxLibrary.UnsupportedFrequency=Unsupported sampling frequency.", strm);
  }
  // The chunk walk may have ended elsewhere, and sndLoadWaveSamples reads and measures the
  // remaining bytes from the current position.
  strm.SetPos(wf.wf_iDataOffset);
  slDataSize = wf.wf_ctDataBytes;
  ctChannels = wf.wf_ctChannels;
  iFrequency = wf.wf_iSamplesPerSecond;
  eFormat = wf.wf_iFormatTag == WAVE_TAG_PCM ? SFX_PCM : SFX_ADPCM64;
  return wf.wf_iDataOffset;
}

void *sndLoadWaveSamples(const CString &strFileName, SLONG &slDataSize, INDEX &iFrequency, INDEX &ctChannels,
                         SfxFormat &eFormat) {
  CStream strm;
  strm.Open(strFileName, "r");
  SLONG slSize = 0;
  const SLONG slHeader = sndParseWave(strm, slSize, iFrequency, ctChannels, eFormat);
  // The stream stands at the first sample here, so the bytes left are the most the data can
  // occupy. The comparison is made in 64 bits.
  if (slHeader <= 0 || slSize < 0 || SQUAD(slSize) > BytesLeft(strm)) {
    Refuse("VODOSfxLibrary.FileSizeExceeded=Samples data size exceeds file size.", strm);
  }
  // A data size of 0 still asks for one byte, so the result can be told from the null that means
  // "no samples" to the upload task.
  void *pvSamples = memAllocate(size_t(std::max<SLONG>(slSize, 1)), memStatsOf<void>());
  // The caller owns the block only once it is returned, so a failed read has to free it here.
  try {
    strm.Read(pvSamples, slSize);
  } catch (...) {
    memFree(pvSamples);
    throw;
  }
  slDataSize = slSize;
  return pvSamples;
}

// ---------------------------------------------------------------------------------------------------------
// Static sounds.

CStaticSound::~CStaticSound() { Clear(); }

// Leaves the sound as if nothing had been loaded, and can be called repeatedly. An upload task
// still waiting then finds no samples and does nothing. The acquired flag is reset last because it
// decides whether the buffer is deleted.
void CStaticSound::Clear() {
  if (ss_hBuffer > 0 && !ss_bAcquired) sfxDeleteBuffer(ss_hBuffer);
  if (ss_pvSamples != nullptr) memFree(ss_pvSamples);
  ss_pvSamples = nullptr;
  ss_hBuffer = 0;
  bs_iFrequency = 0;
  bs_eFormat = SFX_NONE;
  bs_tmLength = 0.0f;
  ss_bAcquired = FALSE;
}

// Ownership of the samples passes to the sound: the upload task or Clear frees them, and the
// caller must not.
void CStaticSound::SetSamples(void *pvSamples, SLONG slSize, INDEX iFrequency, INDEX ctChannels,
                              SfxFormat eFormat) {
  ss_pvSamples = pvSamples;
  bs_slDataSize = slSize;
  bs_iFrequency = iFrequency;
  bs_ctChannels = ctChannels;
  bs_eFormat = eFormat;
  // The true length is the buffer's, known once it exists.
  bs_tmLength = 1.0f;
  ss_bAcquired = FALSE;
  // Posted after the fields are set, since the task reads the samples, size, frequency, channels
  // and format from the sound.
  resPostResourceTask(this, memNew<CSoundUploadTask>());
}

// Clears first and loads into locals, so an exception from the reader leaves the sound empty and
// not half filled.
void CStaticSound::LoadFromFile(const CString &strFileName) {
  Clear();
  SLONG slSize = 0;
  INDEX iFrequency = 0, ctChannels = 0;
  SfxFormat eFormat = SFX_NONE;
  void *pvSamples = sndLoadWaveSamples(strFileName, slSize, iFrequency, ctChannels, eFormat);
  SetSamples(pvSamples, slSize, iFrequency, ctChannels, eFormat);
}

CSoundFeeder *CStaticSound::CreateFeeder() {
  CStaticSoundFeeder *psf = memNew<CStaticSoundFeeder>();
  psf->sf_pbsSound = this;
  return psf;
}

void CSoundUploadTask::Execute(CResource *prs) {
  CStaticSound *pss = dynamic_cast<CStaticSound *>(prs);
  // A sound loaded twice before its tasks ran has its samples uploaded by the first task; the later ones
  // find nothing left to upload.
  if (pss == nullptr || pss->ss_pvSamples == nullptr) return;
  pss->ss_hBuffer =
      sfxCreateStaticBuffer(pss->ss_pvSamples, pss->bs_slDataSize, pss->bs_iFrequency, pss->bs_ctChannels,
                            pss->bs_eFormat);
  // Replaces the provisional 1.0 with the real length; when no buffer could be made the handle is
  // 0 and so is the length.
  pss->bs_tmLength = sfxGetBufferLength(pss->ss_hBuffer);
  if (pss->ss_pvSamples != nullptr) memFree(pss->ss_pvSamples);
  // The null pointer marks the upload as done for later tasks on the same sound.
  pss->ss_pvSamples = nullptr;
}

CResource *sndCreateDefaultSound() {
  CStaticSound *pss = memNew<CStaticSound>();
  const SLONG slSize = DEFAULT_SOUND_SAMPLES * 2;
  UBYTE *pubSamples = static_cast<UBYTE *>(memAllocate(size_t(slSize), memStatsOf<void>()));
  for (INDEX i = 0; i < DEFAULT_SOUND_SAMPLES; i++) {
    // One random number gives one 16-bit sample: its low byte is stored first, then the next byte.
    const ULONG ulRandom = ULONG(mthRndL());
    pubSamples[2 * i] = UBYTE(ulRandom & 0xFF);
    pubSamples[2 * i + 1] = UBYTE((ulRandom >> 8) & 0xFF);
  }
  // The sound now owns the samples, and its buffer is made by the upload task like that of a
  // loaded file.
  pss->SetSamples(pubSamples, slSize, DEFAULT_SOUND_FREQUENCY, 1, SFX_PCM);
  return pss;
}

// ---------------------------------------------------------------------------------------------------------
// Streaming wave sounds.

void CWAVStreamingSound::Open(const CString &strFileName) {
  CStream strm;
  strm.Open(strFileName, "r");
  // The name is emptied before parsing and set again only after it succeeds. If parsing throws,
  // the empty name makes CWAVSoundFeeder::Open turn the sound away.
  sm_strFileName = "";
  SLONG slDataSize = 0;
  sm_slHeaderSize = sndParseWave(strm, slDataSize, bs_iFrequency, bs_ctChannels, bs_eFormat);
  sm_slDataSize = slDataSize;
  strm.Close();
  sm_strFileName = strFileName;
  // ADPCM plays 64 samples for every whole block; PCM has 16-bit samples.
  const DOUBLE dSamples = bs_eFormat == SFX_ADPCM64
                              ? DOUBLE(sndAdpcmSampleCount(sm_slDataSize, bs_ctChannels))
                              : DOUBLE(sm_slDataSize) / (DOUBLE(bs_ctChannels) * 2);
  // For example, 176400 bytes of stereo PCM are 176400 / (2 * 2) = 44100 samples, which at 44100
  // per second last 1.0 second.
  bs_tmLength = FLOAT(dSamples / DOUBLE(bs_iFrequency));
}

CSoundFeeder *CWAVStreamingSound::CreateFeeder() {
  CWAVSoundFeeder *psf = memNew<CWAVSoundFeeder>();
  psf->Open(this);
  return psf;
}

CResource *sndMakeWaveStreamingSound(CWaveSound *pws) {
  // The name is copied out because the wave object holding it is deleted on the next line. That
  // object is consumed even if opening the file then fails.
  const CString strFileName = pws->ws_strFileName;
  memDeleteObject(pws);
  CWAVStreamingSound *pss = memNew<CWAVStreamingSound>();
  try {
    pss->Open(strFileName);
  } catch (...) {
    memDeleteObject(pss);
    throw;
  }
  return pss;
}

// ---------------------------------------------------------------------------------------------------------
// Feeders.

ULONG sndStaticVoiceFlags(ULONG ulSndFlags) {
  ULONG ulFlags = SFXVF_STARTED;
  // A static voice is looped by the sound library, so the flag is passed on to it.
  if (ulSndFlags & SCF_LOOPING) ulFlags |= SFXVF_LOOPING;
  if (ulSndFlags & SCF_3D) ulFlags |= SFXVF_3D;
  if (ulSndFlags & SCF_VOICE) ulFlags |= SFXVF_SPEECH;
  return ulFlags;
}

ULONG sndStreamVoiceFlags(ULONG ulSndFlags, INDEX ctChannels) {
  // No looping flag is set for a stream: the feeder loops by going back to the start of the
  // samples, and the voice just sees more packets.
  ULONG ulFlags = SFXVF_STARTED;
  // A stream with two channels that asks for 3D is attached without it.
  if ((ulSndFlags & SCF_3D) && ctChannels == 1) ulFlags |= SFXVF_3D;
  if (ulSndFlags & SCF_VOICE) ulFlags |= SFXVF_SPEECH;
  return ulFlags;
}

INDEX CStaticSoundFeeder::Start(INDEX iVoice, ULONG ulFlags) {
  CStaticSound *pss = dynamic_cast<CStaticSound *>(sf_pbsSound);
  if (pss == nullptr) return -1;
  // Uses the handle the sound holds at this moment, which is still 0 if the upload task has not
  // run. The given index may be -1 to let the library choose, so the answer replaces it.
  iVoice = sfxAttachStaticVoice(pss->ss_hBuffer, sndStaticVoiceFlags(ulFlags), iVoice);
  Update();
  return iVoice;
}

CStreamingSoundFeeder::~CStreamingSoundFeeder() { Clear(); }

// Forgets the voice index without stopping the voice. The block counters of CWAVSoundFeeder are
// not touched here; its Open resets them.
void CStreamingSoundFeeder::Clear() {
  if (ssf_pstrm != nullptr) {
    ssf_pstrm->Close();
    memDelete(ssf_pstrm);
  }
  ssf_pstrm = nullptr;
  if (ssf_pubPacket != nullptr) memFree(ssf_pubPacket);
  ssf_pubPacket = nullptr;
  sf_pbsSound = nullptr;
  ssf_iVoice = -1;
  ssf_slPacketSize = 0;
  ssf_ctSilence = 0;
  ssf_bLooping = FALSE;
}

INDEX CStreamingSoundFeeder::Start(INDEX iVoice, ULONG ulFlags) {
  // A feeder whose Open failed has no sound and ends here with -1.
  if (sf_pbsSound == nullptr) return -1;
  const CBaseSound &bs = *sf_pbsSound;
  ssf_iVoice = sfxAttachStreamVoice(bs.bs_iFrequency, bs.bs_ctChannels, sndStreamVoiceFlags(ulFlags, bs.bs_ctChannels),
                                    iVoice);
  ssf_slPacketSize = sfxGetStreamPacketSize(ssf_iVoice);
  ssf_ctSilence = 0;
  ssf_bLooping = (ulFlags & SCF_LOOPING) ? TRUE : FALSE;
  // Fills the ring at once, so the voice has packets before the next regular update.
  Update();
  return ssf_iVoice;
}

// Submits packets while the voice wants them, at most one ring's worth per call. FALSE means the
// sound has ended; TRUE also covers the cases where nothing could be or needed to be submitted.
BOOL CStreamingSoundFeeder::Update() {
  const SLONG slPacketSize = sfxGetStreamPacketSize(ssf_iVoice);
  // A change of the streaming settings re-creates the voice's buffer inside the poll, which then
  // answers FALSE. The next update arrives here with the new size and replaces the packet before
  // anything is read into it.
  if (ssf_pubPacket == nullptr || slPacketSize != ssf_slPacketSize) {
    if (ssf_pubPacket != nullptr) memFree(ssf_pubPacket);
    ssf_pubPacket = nullptr;
    ssf_slPacketSize = slPacketSize;
    if (slPacketSize > 0) ssf_pubPacket = static_cast<UBYTE *>(memAllocate(size_t(slPacketSize), memStatsOf<UBYTE>()));
  }
  // The poll stands first so that it runs even without a packet, as it is also what applies
  // changed streaming settings.
  if (!sfxPollStreamVoice(ssf_iVoice) || ssf_pubPacket == nullptr) return TRUE;
  const INDEX ctPackets = sfxGetStreamPacketCount(ssf_iVoice);
  for (INDEX i = 0; i < ctPackets; i++) {
    // The whole ring holds silence: the sound has ended.
    if (ssf_ctSilence == ctPackets) return FALSE;
    // Once the end is reached ReadPacket is not called again. With a ring of 4, the packet in
    // which the sound ends counts as 1 and three silent ones bring the count to 4; when the voice
    // wants yet another, the update answers FALSE.
    if (ssf_ctSilence > 0) {
      std::memset(ssf_pubPacket, 0, size_t(ssf_slPacketSize));
      ssf_ctSilence++;
    } else if (!ReadPacket()) {
      ssf_ctSilence = 1;
    }
    sfxSubmitPacket(ssf_iVoice, ssf_pubPacket);
    // Asked again after each submission, because the ring may be full or its buffer just
    // re-created; in both cases no further packet may be written now.
    if (!sfxPollStreamVoice(ssf_iVoice)) return TRUE;
  }
  return TRUE;
}

void CWAVSoundFeeder::Open(CBaseSound *pbs) {
  Clear();
  wf_slBlockBytes = 0;
  wf_slBlockRead = 0;
  CStreamingSound *pss = dynamic_cast<CStreamingSound *>(pbs);
  // A data size of 0 must not get through: a looping PCM read would go back to the start forever
  // without filling its packet.
  if (pss == nullptr || pss->sm_strFileName.IsEmpty() || pss->sm_slHeaderSize < 0 || pss->sm_slDataSize <= 0) return;
  const bool bChannelsKnown = pss->bs_ctChannels == 1 || pss->bs_ctChannels == 2;
  if ((pss->bs_eFormat != SFX_PCM && pss->bs_eFormat != SFX_ADPCM64) || !bChannelsKnown) {
    conWarning("Cannot create WAV streaming feeder. (%1)\n",
               strPrintF("Unknown sample format: %1", pss->sm_strFileName));
    return;
  }
  sf_pbsSound = pss;
  // Failure to open the file becomes a warning and not an exception. The feeder drops the sound,
  // and Start then answers -1.
  try {
    ssf_pstrm = memNew<CStream>();
    ssf_pstrm->Open(pss->sm_strFileName, "r");
    ssf_pstrm->SetPos(pss->sm_slHeaderSize);
  } catch (const CException &ex) {
    conWarning("Cannot create WAV streaming feeder. (%1)\n", ex.GetMessage());
    if (ssf_pstrm != nullptr) memDelete(ssf_pstrm);
    ssf_pstrm = nullptr;
    sf_pbsSound = nullptr;
  }
}

BOOL CWAVSoundFeeder::ReadPacket() {
  const CStreamingSound *pss = static_cast<CStreamingSound *>(sf_pbsSound);
  if (pss == nullptr || ssf_pstrm == nullptr) {
    // The caller submits the packet even after FALSE, so it has to be filled on this path too.
    std::memset(ssf_pubPacket, 0, size_t(ssf_slPacketSize));
    return FALSE;
  }
  try {
    return pss->bs_eFormat == SFX_ADPCM64 ? ReadAdpcmPacket(*pss) : ReadPcmPacket(*pss);
  } catch (const CException &ex) {
    // A read error ends the sound: the packet is silenced whole, including what was already read,
    // and FALSE makes Update go on with silence.
    conWarning("Cannot stream WAV file. (%1)\n", ex.GetMessage());
    std::memset(ssf_pubPacket, 0, size_t(ssf_slPacketSize));
    return FALSE;
  }
}

BOOL CWAVSoundFeeder::ReadPcmPacket(const CStreamingSound &ss) {
  // The end of the samples, not of the file, so chunks stored after the data are never played. The
  // sum is made in 64 bits to avoid overflow.
  const SQUAD sqEnd = SQUAD(ss.sm_slHeaderSize) + ss.sm_slDataSize;
  SLONG slFilled = 0;
  // A looping sound shorter than a packet wraps as often as the packet needs.
  while (slFilled < ssf_slPacketSize) {
    const SQUAD sqLeft = std::max<SQUAD>(0, sqEnd - ssf_pstrm->GetPos());
    // With 1000 bytes of looping data and a packet of 4096, four passes read 1000 bytes each and a
    // fifth reads the last 96; the next packet continues from byte 96.
    const SLONG slRead = SLONG(std::min<SQUAD>(ssf_slPacketSize - slFilled, sqLeft));
    ssf_pstrm->Read(ssf_pubPacket + slFilled, slRead);
    slFilled += slRead;
    // Data that ends exactly with the packet still counts as a full packet. Without looping, the
    // next call finds nothing left, returns only zeros and reports the end.
    if (slFilled == ssf_slPacketSize) break;
    if (!ssf_bLooping) {
      std::memset(ssf_pubPacket + slFilled, 0, size_t(ssf_slPacketSize - slFilled));
      return FALSE;
    }
    ssf_pstrm->SetPos(ss.sm_slHeaderSize);
  }
  return TRUE;
}

BOOL CWAVSoundFeeder::ReadAdpcmPacket(const CStreamingSound &ss) {
  // Packets and blocks need not line up. A block is decoded whole into the feeder, and what does
  // not fit in this packet is handed out first by the next call.
  const INDEX ctChannels = ss.bs_ctChannels;
  const SLONG slBlock = sndAdpcmBlockSize(ctChannels);
  // A trailing part of a block is not played, as with static buffers.
  const SQUAD sqEnd = SQUAD(ss.sm_slHeaderSize) + SQUAD(ss.sm_slDataSize) / slBlock * slBlock;
  SLONG slFilled = 0;
  while (slFilled < ssf_slPacketSize) {
    // Everything decoded so far has been used, so another block is needed; this also holds for the
    // first call, where both counters are 0.
    if (wf_slBlockRead == wf_slBlockBytes) {
      // Without one whole block a loop would never get anywhere: such a sound is only silence.
      const bool bAtEnd = ssf_pstrm->GetPos() + slBlock > sqEnd;
      if (bAtEnd && (!ssf_bLooping || sqEnd == ss.sm_slHeaderSize)) {
        std::memset(ssf_pubPacket + slFilled, 0, size_t(ssf_slPacketSize - slFilled));
        return FALSE;
      }
      // A looping sound goes back to its first block, and the rest of the packet is filled without
      // a gap.
      if (bAtEnd) ssf_pstrm->SetPos(ss.sm_slHeaderSize);
      // Sized for two channels, the larger case; a mono block fills only part of it.
      UBYTE aubBlock[sndAdpcmBlockSize(2)];
      ssf_pstrm->Read(aubBlock, slBlock);
      sndDecodeAdpcmBlock(aubBlock, ctChannels, wf_aswBlock);
      // 64 samples of 2 bytes make 128 bytes for mono and 256 for stereo.
      wf_slBlockBytes = SLONG(SND_ADPCM_BLOCK_SAMPLES * ctChannels * sizeof(SWORD));
      wf_slBlockRead = 0;
    }
    // Takes the smaller of the room left in the packet and the bytes left in the block, so neither
    // is overrun.
    const SLONG slCopy = std::min(ssf_slPacketSize - slFilled, wf_slBlockBytes - wf_slBlockRead);
    std::memcpy(ssf_pubPacket + slFilled, reinterpret_cast<const UBYTE *>(wf_aswBlock) + wf_slBlockRead,
                size_t(slCopy));
    slFilled += slCopy;
    wf_slBlockRead += slCopy;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// The service.

void sndRegisterSoundType() {
  resRegisterResourceType(SOUND_TYPE_CLASS, SOUND_TYPE_GROUP, SOUND_TYPE_MASK, SOUND_TYPE_CLASSES, SOUND_TYPE_NAME);
  for (const char *strClass : REPLACED_SOUND_CLASSES) {
    resRegisterReplacementCreator(IDENT(strClass), &sndCreateDefaultSound);
  }
  // From here on a wave file loads as a streaming sound; static sounds are filled through
  // LoadFromFile or SetSamples.
  resSetWaveResourceMaker(&sndMakeWaveStreamingSound);
}

void sndUnregisterSoundType() {
  // Undoes the registration with the same arguments and class list, then removes the wave maker.
  resUnregisterResourceType(SOUND_TYPE_CLASS, SOUND_TYPE_GROUP, SOUND_TYPE_MASK, SOUND_TYPE_CLASSES, SOUND_TYPE_NAME);
  for (const char *strClass : REPLACED_SOUND_CLASSES) {
    resUnregisterReplacementCreator(IDENT(strClass), &sndCreateDefaultSound);
  }
  resSetWaveResourceMaker(nullptr);
}
