#pragma once
// Movies ("*.ogv", resource type "Movie"): the channel that binds a movie to the texture that shows its frames
// and to the sound that carries its audio, the world's list of playing channels, and the movie sound.
//
// A movie sound is not read from a file: the movie's decoder writes 16-bit audio of the sound's frequency and
// channel count into a ring at absolute byte offsets of the audio stream (offset o at ring index o modulo the
// ring's size), moves the start forward as it overwrites old bytes, and sets the end once the stream ends.
// One feeder per playing sound channel copies packets from the ring into a streaming voice of the sound
// library; a feeder that falls behind the decoder skips ahead. Main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/StaticArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "engine/sound/SoundSystem.h"

class CMovieChannel;
class CMovieSoundFeeder;
class CMovieTexture;

enum MovieChannelFlags : ULONG {
  MCF_PLAYING = 1,
  MCF_PAUSED = 2,
  MCF_STREAMING = 4,
};
MD_DECLARE_ENUM(MovieChannelFlags);

// The movie resource; the decoders derive from it.
class CBaseMovie : public CResource {
  MD_DECLARE_CLASS(CBaseMovie)
};

// The decoder of one playing channel.
class CMovieFeeder : public CObject {
  MD_DECLARE_CLASS(CMovieFeeder)
public:
  // After the channel that owns this feeder was read from a file.
  virtual void OnChannelRead(CMovieChannel *pmc) = 0;
};

// Per world: the channels that play (not owned).
class CMovieSyncList : public CObject {
  MD_DECLARE_CLASS(CMovieSyncList)
public:
  CDynamicContainer<CMovieChannel> msl_cmcMovies;

  CMovieSyncList() = default;
  CMovieSyncList(const CMovieSyncList &) = delete;
  CMovieSyncList &operator=(const CMovieSyncList &) = delete;
};

class CMovieSound;

class CMovieChannelImp : public CObject {
  MD_DECLARE_CLASS(CMovieChannelImp)
public:
  ULONG mci_ulFlags = 0; // MovieChannelFlags
  Ptr<CBaseMovie> mci_pbmSource;
  Ptr<CMovieTexture> mci_ptxTarget;
  Ptr<CMovieSound> mci_pmsTarget;
  Handle<CMovieSyncList> mci_hmslList;
  CMovieFeeder *mci_pmfFeeder = nullptr; // owned

  CMovieChannelImp() = default;
  CMovieChannelImp(const CMovieChannelImp &) = delete;
  CMovieChannelImp &operator=(const CMovieChannelImp &) = delete;
  // Deletes the feeder, clears the target texture's frames and lets go of the sound, texture and movie.
  ~CMovieChannelImp() override;
};

class CMovieChannel : public CObject {
  MD_DECLARE_CLASS(CMovieChannel)
public:
  CMovieChannelImp *mc_pmcImp; // owned

  CMovieChannel();
  CMovieChannel(const CMovieChannel &) = delete;
  CMovieChannel &operator=(const CMovieChannel &) = delete;
  // Stops, then deletes the implementation.
  ~CMovieChannel() override;

  // A playing channel leaves its list (keeping the order of the others) and stops playing. A list that is gone
  // or does not hold the channel is a code guard.
  void Stop();
  // Hands the channel to its feeder after reading.
  void OnAfterRead();
};

// The sound that carries a movie's audio.
class CMovieSound : public CBaseSound {
  MD_DECLARE_CLASS(CMovieSound)
public:
  INDEX ms_iBufferStart = 0;           // absolute offset of the oldest byte held
  INDEX ms_iBufferEnd = 2147483647;    // where the stream ends; the largest INDEX while unknown
  SLONG ms_slBufferFilled = 0;         // bytes held from the start on
  CStaticArray<UBYTE> ms_aubDataBuffer;  // the ring; its size is the capacity
  CStaticArray<UBYTE> ms_aubTransBuffer; // what one read hands out; its size limits a read
  CDynamicContainer<CMovieSoundFeeder> ms_cmsfFeeders; // not owned

  CMovieSound() = default;
  CMovieSound(const CMovieSound &) = delete;
  CMovieSound &operator=(const CMovieSound &) = delete;
  ~CMovieSound() override;

  // Bytes held from the offset on; an offset outside what is held is a code guard and gives 0.
  INDEX GetAvailable(INDEX iOffset);
  // The transfer buffer holding ctBytes from the offset on: what is held, then zeros. Null (with a code guard)
  // for an offset outside what is held, at its end included, and for more bytes than the transfer buffer.
  const UBYTE *ReadRing(INDEX iOffset, INDEX ctBytes);
  // A feeder on this sound, listed with it; the caller owns it.
  CSoundFeeder *CreateFeeder() override;
  // A null feeder is a code guard.
  void AddFeeder(CMovieSoundFeeder *pmsf);
  void RemoveFeeder(CMovieSoundFeeder *pmsf);
};

class CMovieSoundFeeder : public CSoundFeeder {
  MD_DECLARE_CLASS(CMovieSoundFeeder)
public:
  Ptr<CMovieSound> msf_pms;
  SLONG msf_slReadOffset = 0;   // absolute offset of the next byte to play
  INDEX msf_iSoundSource = -1;  // the voice
  SLONG msf_slPacketSize = 0;   // of the voice's streaming buffer

  CMovieSoundFeeder() = default;
  CMovieSoundFeeder(const CMovieSoundFeeder &) = delete;
  CMovieSoundFeeder &operator=(const CMovieSoundFeeder &) = delete;
  // Leaves the sound's list and lets go of the sound.
  ~CMovieSoundFeeder() override;

  // Attaches a streaming voice and starts reading at the oldest byte held; the voice or -1.
  INDEX Start(INDEX iVoice, ULONG ulFlags) override;
  // Copies what the voice takes; FALSE once the movie's audio has ended.
  BOOL Update() override;
};

// The "Movie" service's start and stop: the resource type.
void movRegisterMovieType();
void movUnregisterMovieType();
