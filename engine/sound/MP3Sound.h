#pragma once
// MP3 sounds: streamed through the outside decoder library (MP3Decoder.h), which is loaded on first use.
// While it cannot be loaded MP3 playing is disabled: sounds stay empty and their feeders play silence.

#include "core/resources/ResourceFileType.h"
#include "engine/sound/SoundResources.h"

class CMP3StreamingSound : public CStreamingSound {
  MD_DECLARE_CLASS(CMP3StreamingSound)
public:
  // Takes the file's size and the decoder's duration, frequency and channels; nothing while MP3 playing is
  // disabled. A file that cannot be opened is thrown.
  void Open(const CString &strFileName) override;
  CSoundFeeder *CreateFeeder() override;
};

class CMP3SoundFeeder : public CStreamingSoundFeeder {
  MD_DECLARE_CLASS(CMP3SoundFeeder)
public:
  INDEX mf_hInput = 0;   // the library's input handle, 0 for none
  INDEX mf_hDecoder = 0; // the library's decoder handle, 0 for none
  INDEX mf_iGeneration = -1; // the library load the handles came from; a later load leaves them dead

  CMP3SoundFeeder() = default;
  CMP3SoundFeeder(const CMP3SoundFeeder &) = delete;
  CMP3SoundFeeder &operator=(const CMP3SoundFeeder &) = delete;
  ~CMP3SoundFeeder() override;

  // Opens the decoder and writes the true duration, frequency and channel count into the sound; a file the
  // decoder refuses leaves the feeder without a sound.
  void Open(CBaseSound *pbs) override;
  BOOL ReadPacket() override;
  // Closes the decoder and the input.
  void CloseDecoder();
};

// The handler of "*.mp3" and "*.mp2" files: one MP3 streaming sound per file.
class CMP3ResourceFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CMP3ResourceFileType)
public:
  BOOL CanSave(CResourceFile *) override { return FALSE; }
  void Save(CResourceFile *prf) override;
  BOOL MatchesFileName(const CString &strFileName) override;
  BOOL RecognizeStream(CStream &) override { return TRUE; }
  CResourceFile *LoadFile(CStream &strm) override;
};

// Loads the decoder library once (until that succeeds); whether it is loaded. A failure is logged as
// "MP3 playing disabled: ..." and tried again at the next MP3 open.
BOOL sndLoadMP3Library();
BOOL sndIsMP3LibraryLoaded();
// Creates the MP3 file-type handler once (at engine start-up).
void sndRegisterMP3FileType();
// The library file to load; tests point it elsewhere. Returns the previous one. Unloads a loaded library.
CString sndSetMP3LibraryFile(const CString &strFile);
