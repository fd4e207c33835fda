#pragma once
// Sound resources and their feeders: static sounds held whole in one buffer of the sound library, sounds
// streamed packet by packet from a wave file, and the wave file's reader. MP3 streams are in MP3Sound.h.
//
// Loading (parsing, reading samples) may run on a resource-loader thread; everything that touches the sound
// library (buffer creation through an upload task, the feeders) runs on the main thread.

#include "core/base/String.h"
#include "core/resources/ResourceTasks.h"
#include "engine/sound/AdpcmDecoder.h"
#include "engine/sound/SoundSystem.h"

class CStream;
class CWaveSound;

// A sound whose samples live in one static buffer of the sound library.
class CStaticSound : public CBaseSound {
  MD_DECLARE_CLASS(CStaticSound)
public:
  SFXHANDLE ss_hBuffer = 0;        // 0: none
  BOOL ss_bAcquired = FALSE;       // the buffer is not the sound's own and is not deleted with it
  void *ss_pvSamples = nullptr;    // engine heap; held until the upload task has made the buffer

  CStaticSound() = default;
  CStaticSound(const CStaticSound &) = delete;
  CStaticSound &operator=(const CStaticSound &) = delete;
  ~CStaticSound() override;

  // Reads the whole wave file and posts the buffer's creation to the main thread. Errors are thrown (the
  // sound is then empty).
  void LoadFromFile(const CString &strFileName);
  // Takes over samples on the engine heap and posts the buffer's creation.
  void SetSamples(void *pvSamples, SLONG slSize, INDEX iFrequency, INDEX ctChannels, SfxFormat eFormat);
  // Deletes the buffer (unless acquired) and the samples; the sound is empty afterwards.
  void Clear();
  CSoundFeeder *CreateFeeder() override;
};

// A sound that reads its samples from its file while it plays; every feeder opens the file on its own.
class CStreamingSound : public CBaseSound {
  MD_DECLARE_CLASS(CStreamingSound)
public:
  CString sm_strFileName;    // empty: not open
  SLONG sm_slHeaderSize = 0; // where the samples begin
  SLONG sm_slDataSize = 0;   // bytes of samples

  CStreamingSound() { bs_slDataSize = -1; }
  virtual void Open(const CString &strFileName) = 0;
};

class CWAVStreamingSound : public CStreamingSound {
  MD_DECLARE_CLASS(CWAVStreamingSound)
public:
  // Parses the file's header; errors are thrown and leave the file name empty.
  void Open(const CString &strFileName) override;
  CSoundFeeder *CreateFeeder() override;
};

// Creates a static sound's buffer on the main thread and frees the samples.
class CSoundUploadTask : public CResourceTask {
  MD_DECLARE_CLASS(CSoundUploadTask)
public:
  void Execute(CResource *prs) override;
};

class CStaticSoundFeeder : public CSoundFeeder {
  MD_DECLARE_CLASS(CStaticSoundFeeder)
public:
  INDEX Start(INDEX iVoice, ULONG ulFlags) override;
  // A static buffer plays by itself.
  BOOL Update() override { return TRUE; }
};

// Keeps a streaming voice fed: reads packets while the voice wants them, and after the sound's end submits
// silence until the whole ring holds it.
class CStreamingSoundFeeder : public CSoundFeeder {
  MD_DECLARE_CLASS(CStreamingSoundFeeder)
public:
  CStream *ssf_pstrm = nullptr;   // owned
  INDEX ssf_iVoice = -1;
  SLONG ssf_slPacketSize = 0;
  UBYTE *ssf_pubPacket = nullptr; // engine heap, owned
  INDEX ssf_ctSilence = 0;        // silent packets submitted since the end
  BOOL ssf_bLooping = FALSE;

  CStreamingSoundFeeder() = default;
  CStreamingSoundFeeder(const CStreamingSoundFeeder &) = delete;
  CStreamingSoundFeeder &operator=(const CStreamingSoundFeeder &) = delete;
  ~CStreamingSoundFeeder() override;

  INDEX Start(INDEX iVoice, ULONG ulFlags) override;
  BOOL Update() override;
  // Clears the feeder and prepares it to read the sound (which it then keeps, or drops when it cannot).
  virtual void Open(CBaseSound *pbs) = 0;
  // Fills the whole packet; FALSE when the sound ended inside it (its rest is then zeros).
  virtual BOOL ReadPacket() = 0;
  // Closes the stream, frees the packet and forgets the sound.
  void Clear();
};

// Streams a wave file's samples; ADPCM is decoded block by block, as the stream buffers take 16-bit samples.
class CWAVSoundFeeder : public CStreamingSoundFeeder {
  MD_DECLARE_CLASS(CWAVSoundFeeder)
public:
  SWORD wf_aswBlock[2 * SND_ADPCM_BLOCK_SAMPLES]; // the decoded ADPCM block being handed out
  SLONG wf_slBlockBytes = 0;                      // bytes of decoded samples in it
  SLONG wf_slBlockRead = 0;                       // of them already put into packets

  void Open(CBaseSound *pbs) override;
  BOOL ReadPacket() override;

private:
  BOOL ReadPcmPacket(const CStreamingSound &ss);
  BOOL ReadAdpcmPacket(const CStreamingSound &ss);
};

// The voice flags of the sound library for a channel's SndFlags.
ULONG sndStaticVoiceFlags(ULONG ulSndFlags);
ULONG sndStreamVoiceFlags(ULONG ulSndFlags, INDEX ctChannels);

// Reads a RIFF/WAVE header ("RIFF", a size, "WAVE", then the chunks as the core's wave reader walks them):
// the data size, frequency, channels and format; returns where the samples begin and leaves the stream there.
// Only 16-bit PCM and 4-bit ADPCM of 64-sample blocks in one or two channels are taken; every refusal is a
// CFileException naming the stream, in the sound layer's own words.
SLONG sndParseWave(CStream &strm, SLONG &slDataSize, INDEX &iFrequency, INDEX &ctChannels, SfxFormat &eFormat);
// The samples of a wave file on the engine heap (the caller frees them with memFree).
void *sndLoadWaveSamples(const CString &strFileName, SLONG &slDataSize, INDEX &iFrequency, INDEX &ctChannels,
                         SfxFormat &eFormat);
// The stand-in for a sound that cannot be loaded: a quarter of a second of noise.
CResource *sndCreateDefaultSound();
// The resource that a wave file loads as: a streaming sound opened on the file.
CResource *sndMakeWaveStreamingSound(CWaveSound *pws);

// The "Sound" service's start and stop: the resource type, the replacement sound and the wave maker.
void sndRegisterSoundType();
void sndUnregisterSoundType();
