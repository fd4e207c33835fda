#pragma once
// The sound system of a world: sound resources and the feeders that play them, the channels that hold a
// playing sound, the per-world sync list of channels and environments, and the two aspects that give an
// entity a sound emitter or a sound environment. Output goes through the sound library (SoundLibrary.h),
// which calls the sound API module chosen by sfxStartup. Main thread only.
//
// What makes a channel play is the player's business: it sets the channel's sound, creates a feeder with the
// sound's CreateFeeder, starts it with the channel's voice (-1 for a new one) and flags, keeps the returned
// voice in the channel, updates the feeder once per frame until it answers FALSE, then stops the channel.

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/base/Quaternion.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "engine/sound/SoundLibrary.h"
#include "engine/world/PlacementNode.h"

// The sound API modules; start-up passes SFX_API_NULL, which installs the built-in dummy.
enum SfxAPI : SLONG {
  SFX_API_CURRENT = -1,
  SFX_API_NULL = 0,
  SFX_API_OAL = 1,
  SFX_API_DSD = 2,
  SFX_API_SWM = 3,
  SFX_MAX_APIs = 5,
};
MD_DECLARE_ENUM(SfxAPI);

// How a channel plays its sound (bit flags).
enum SndFlags : ULONG {
  SCF_LOOPING = 0x1,
  SCF_3D = 0x2,
  SCF_VOLUMETRIC = 0x4,
  SCF_MUSIC = 0x8,
  SCF_LOCAL = 0x10,
  SCF_VOICE = 0x20,
  SCF_MOVIE = 0x40,
};
MD_DECLARE_ENUM(SndFlags);

// Environment presets; the values are the module's, not the order of declaration.
enum SfxEnvironment : SLONG {
  SFX_ENV_UNDEFINED = -1,
  SFX_ENV_PADDEDCELL = 0,
  SFX_ENV_GENERIC = 1,
  SFX_ENV_LIVINGROOM = 2,
  SFX_ENV_STONEROOM = 3,
  SFX_ENV_AUDITORIUM = 4,
  SFX_ENV_HALLWAY = 5,
  SFX_ENV_ARENA = 6,
  SFX_ENV_STONEHALL = 7,
  SFX_ENV_QUARRY = 8,
  SFX_ENV_MOUNTAINS = 9,
  SFX_ENV_PLAIN = 10,
  SFX_ENV_CAVE = 11,
  SFX_ENV_SEWERPIPE = 12,
  SFX_ENV_HANGAR = 13,
  SFX_ENV_FOREST = 14,
  SFX_ENV_CONCERTHALL = 15,
  SFX_ENV_UNDERWATER = 16,
  SFX_ENV_BATHROOM = 17,
  SFX_ENV_CITY = 18,
  SFX_ENV_PARKINGLOT = 19,
  SFX_MIN_ENVFX = 0,
  SFX_MAX_ENVFX = 19,
};
MD_DECLARE_ENUM(SfxEnvironment);

// Console variables. The module reads most of them; sfxInfo clamps the volumes and the two limits.
extern INDEX sfx_iAPI;
extern INDEX dsd_bAllowEmulation;
extern INDEX dsd_iDefaultAdapter;
extern INDEX sfx_bAllowEAX;
extern INDEX sfx_iMaxActiveSounds;     // 10..50
extern INDEX sfx_iMaxActiveSameSounds; // 2..sfx_iMaxActiveSounds
extern FLOAT sfx_fMasterVolume;
extern FLOAT sfx_fAttenuationByVoice;
extern FLOAT snd_fEffectsVolume;
extern FLOAT snd_fMusicVolume;
extern FLOAT snd_fMovieVolume;

class CSoundFeeder;

// A sound resource: its samples' rate, channels and format, and the feeders that play it.
class CBaseSound : public CResource {
  MD_DECLARE_CLASS(CBaseSound)
public:
  INDEX bs_iFrequency = 0;       // samples per second
  INDEX bs_ctChannels = 0;       // 1 or 2
  SfxFormat bs_eFormat = SFX_NONE;
  FLOAT bs_tmLength = 0.0f;      // seconds
  SLONG bs_slDataSize = 0;       // bytes of samples for the statistics; -1 when unknown (streams)
  INDEX bs_ctPlayed = 0;         // shown in the statistics; nothing here advances it

  // The "SoundRelated.csv" row.
  CResourceStatistics GetStatistics() override;
  // A new feeder for this sound, already opened on it; the caller owns it.
  virtual CSoundFeeder *CreateFeeder() = 0;
};

// Connects one playing channel to its sound: attaches a voice of the sound library and keeps it fed.
class CSoundFeeder : public CObject {
  MD_DECLARE_CLASS(CSoundFeeder)
public:
  CBaseSound *sf_pbsSound = nullptr; // not counted

  // Attaches a voice (iVoice, or a free one for -1) with the channel's SndFlags; the voice index or -1.
  virtual INDEX Start(INDEX iVoice, ULONG ulFlags) = 0;
  // FALSE once the sound has ended.
  virtual BOOL Update() = 0;
};

// One per listener of the world; what it carries is left to the player.
struct SoundListener {
  MD_DECLARE_STRUCT(SoundListener)
};

class CSoundSyncList;
class CSoundEnvironment;

// A sound being played (or ready to be) with its place and settings.
class CSoundChannel : public CObject {
  MD_DECLARE_CLASS(CSoundChannel)
public:
  ULONG sc_ulFlags = 0; // SndFlags
  Ptr<CBaseSound> sc_pbsPlaying;
  CSoundFeeder *sc_psfFeeder = nullptr; // owned
  Handle<CSoundSyncList> sc_hsslList;
  FLOAT sc_fVolume = 1.0f;
  FLOAT sc_fPitch = 1.0f;
  FLOAT sc_fHotSpot = 0.0f;
  FLOAT sc_fFallOff = 0.0f;
  FLOAT sc_fConeVolume = 1.0f;
  SLONG sc_slInnerConeAngle = 360;
  SLONG sc_slOuterConeAngle = 360;
  QuatVect sc_qvPlacement = QuatVect();
  Vector3f sc_vVelocity = Vector3f{0.0f, 0.0f, 0.0f};
  INDEX sc_iVoice = -1; // the sound library's voice, -1 for none

  CSoundChannel();
  CSoundChannel(const CSoundChannel &) = delete;
  CSoundChannel &operator=(const CSoundChannel &) = delete;
  // Stops and clears.
  ~CSoundChannel() override;

  // Every member back to its default (the feeder is deleted, the sound released).
  void Clear();
  // Stops the voice, deletes the feeder, releases the sound, zeroes the velocity and leaves the sync list.
  void Stop();
};

// Per world: the channels, listeners and environments that the player works on (none of them owned).
class CSoundSyncList : public CObject {
  MD_DECLARE_CLASS(CSoundSyncList)
public:
  Time ssl_tmListTime = {0};
  BOOL ssl_bSuspended = TRUE;
  BOOL ssl_bMustInitialize = FALSE;
  CDynamicContainer<CSoundChannel> ssl_cscChannels;
  CStaticStackArray<SoundListener> ssl_aslListeners;
  CDynamicContainer<CSoundEnvironment> ssl_aseEnvironments;

  CSoundSyncList() = default;
  CSoundSyncList(const CSoundSyncList &) = delete;
  CSoundSyncList &operator=(const CSoundSyncList &) = delete;

  BOOL ContainsChannel(const CSoundChannel *psc) const;
  void AddChannel(CSoundChannel *psc);
  // Keeps the order of the others; a channel that is not held is a code guard (the list is unchanged).
  void RemoveChannel(CSoundChannel *psc);
  BOOL ContainsEnvironment(const CSoundEnvironment *pse) const;
  void AddEnvironment(CSoundEnvironment *pse);
  void RemoveEnvironment(CSoundEnvironment *pse);
  // Set after the list was read from a file.
  void OnAfterRead() { ssl_bMustInitialize = TRUE; }
};

// An entity's sound emitter: owns one channel that follows the aspect's placement.
class CSoundSource : public CAspect {
  MD_DECLARE_CLASS(CSoundSource)
public:
  CSoundChannel *ss_pscChannel = nullptr; // owned

  CSoundSource();
  ~CSoundSource() override;

  // Joins the current world's sync list; a looping channel with a sound registers there.
  void Initialize() override;
  void OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) override;
};

// A box of the world in which an environment preset applies.
class CSoundEnvironment : public CAspect {
  MD_DECLARE_CLASS(CSoundEnvironment)
public:
  Box3f se_boxInfluence;
  SfxEnvironment se_eEnvType = SFX_ENV_GENERIC;
  Handle<CSoundSyncList> se_hsslList;

  ~CSoundEnvironment() override;
  void Initialize() override;
};

// Chooses the sound API module (an SfxAPI): 1, 2 or 3 load "Bin/SfxOAL.module", "Bin/SfxDSD.module" or
// "Bin/SfxSWM.module" and call its "sfxStartupAPI" (the loader's exceptions pass through and leave the
// function table as it was); anything else installs the dummy.
void sfxStartup(INDEX iAPI);
// Prints the state of the whole sound system at the info level (a script function).
void sfxInfo();
