// Channels, sync lists, the sound aspects, the choice of the sound API module and the information print.

#include "engine/sound/SoundSystem.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/Translate.h"
#include "core/meta/CallStub.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/DynamicLoader.h"
#include "engine/entry/EngineHooks.h"
#include "engine/world/World.h"

#include <algorithm>
#include <cmath>

// Gives a world its list of sound channels and sound environments, and loads the module that does
// the output. Static set-up hands the world a maker for the list and the engine a start function
// that ends in sfxStartup. A looping sound source or an environment enters the current world's
// list in Initialize and keeps a handle to it, through which its teardown leaves again, because
// the list holds plain pointers. A channel owns its feeder and must go through Stop before Clear,
// since Clear neither ends the voice nor leaves the list. sfxInfo prints the state and clamps
// volumes and limits on the way.
MD_MODULE("Engine");

MD_BEGIN_ENUM(SfxAPI)
  MD_VALUE(SFX_API_CURRENT)
  MD_VALUE(SFX_API_OAL, "OpenAL")
  MD_VALUE(SFX_API_DSD, "DirectSound")
  MD_VALUE(SFX_API_SWM)
  MD_VALUE(SFX_API_NULL, "none")
  MD_VALUE(SFX_MAX_APIs)
MD_END_ENUM();

MD_BEGIN_FLAGS(SndFlags)
  MD_VALUE(SCF_LOOPING, "looping")
  MD_VALUE(SCF_3D, "3D")
  MD_VALUE(SCF_VOLUMETRIC, "volumetric")
  MD_VALUE(SCF_MUSIC, "music")
  MD_VALUE(SCF_LOCAL)
  MD_VALUE(SCF_VOICE)
  MD_VALUE(SCF_MOVIE)
MD_END_ENUM();

// EnvironmentLabel finds this table by the name "SfxEnvironment" and prints the display names, so
// a renamed enum or a dropped text shows up as "undefined" in sfxInfo. SFX_MIN_ENVFX and
// SFX_MAX_ENVFX are range marks that share the values 0 and 19 with the padded cell and the
// parking lot.
MD_BEGIN_ENUM(SfxEnvironment)
  MD_VALUE(SFX_ENV_PADDEDCELL, "Padded cell")
  MD_VALUE(SFX_ENV_GENERIC, "Generic")
  MD_VALUE(SFX_ENV_LIVINGROOM, "Living room")
  MD_VALUE(SFX_ENV_STONEROOM, "Stone room")
  MD_VALUE(SFX_ENV_BATHROOM, "Bathroom")
  MD_VALUE(SFX_ENV_AUDITORIUM, "Auditorium")
  MD_VALUE(SFX_ENV_HALLWAY, "Hallway")
  MD_VALUE(SFX_ENV_ARENA, "Arena")
  MD_VALUE(SFX_ENV_STONEHALL, "Stone hall")
  MD_VALUE(SFX_ENV_QUARRY, "Quarry")
  MD_VALUE(SFX_ENV_MOUNTAINS, "Mountains")
  MD_VALUE(SFX_ENV_PLAIN, "Plain")
  MD_VALUE(SFX_ENV_CAVE, "Cave")
  MD_VALUE(SFX_ENV_SEWERPIPE, "Sewer pipe")
  MD_VALUE(SFX_ENV_HANGAR, "Hangar")
  MD_VALUE(SFX_ENV_FOREST, "Forest")
  MD_VALUE(SFX_ENV_CITY, "City")
  MD_VALUE(SFX_ENV_CONCERTHALL, "Concert hall")
  MD_VALUE(SFX_ENV_PARKINGLOT, "Parking lot")
  MD_VALUE(SFX_ENV_UNDERWATER, "Underwater")
  MD_VALUE(SFX_ENV_UNDEFINED)
  MD_VALUE(SFX_MIN_ENVFX)
  MD_VALUE(SFX_MAX_ENVFX)
MD_END_ENUM();

// The default 2 is SFX_API_DSD. sfxStartup does not read this variable; it goes by the number
// passed to it.
INDEX sfx_iAPI = 2;
INDEX dsd_bAllowEmulation = 1;
INDEX dsd_iDefaultAdapter = 0;
INDEX sfx_bAllowEAX = 1;
// The ranges of the two limits are enforced only when sfxInfo runs past its dummy check, so a
// value set on the console can lie outside them until then.
INDEX sfx_iMaxActiveSounds = 25;
INDEX sfx_iMaxActiveSameSounds = 5;
FLOAT sfx_fMasterVolume = 1.0f;
FLOAT sfx_fAttenuationByVoice = 0.8f;
FLOAT snd_fEffectsVolume = 0.85f;
FLOAT snd_fMusicVolume = 0.8f;
FLOAT snd_fMovieVolume = 0.9f;

MD_VARIABLE(sfx_iAPI, 6);
MD_VARIABLE_AS(dsd_bAllowEmulation, "BOOL", 6);
MD_VARIABLE(dsd_iDefaultAdapter, 6);
MD_VARIABLE_AS(sfx_bAllowEAX, "BOOL", 6);
MD_VARIABLE(sfx_iMaxActiveSounds, 6);
MD_VARIABLE(sfx_iMaxActiveSameSounds, 6);
MD_VARIABLE(sfx_fMasterVolume, 6);
MD_VARIABLE(sfx_fAttenuationByVoice, 6);
MD_VARIABLE(snd_fEffectsVolume, 6);
MD_VARIABLE(snd_fMusicVolume, 6);
MD_VARIABLE(snd_fMovieVolume, 6);

MD_FUNCTION(sfxInfo, 2);

// bs_slDataSize and bs_ctPlayed have no entry here; they only feed the row that GetStatistics
// builds.
MD_BEGIN_CLASS(CBaseSound, CResource, 1, MDO_ABSTRACT)
  MD_MEMBER(bs_iFrequency, "1")
  MD_MEMBER(bs_ctChannels, "2")
  MD_MEMBER(bs_eFormat, "3")
  MD_MEMBER(bs_tmLength, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CSoundFeeder, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(SoundListener, void, 1, MDO_CREATABLE)
MD_END_CLASS();

// sc_ulFlags is a plain ULONG, so its entry names SndFlags to tie the bits to their names.
// sc_iVoice is not described: it is an index into the sound library's voice table and means
// nothing outside the current run.
MD_BEGIN_CLASS(CSoundChannel, void, 6, MDO_CREATABLE)
  MD_MEMBER(sc_ulFlags, "1").Type("SndFlags")
  MD_MEMBER(sc_pbsPlaying, "3")
  MD_MEMBER(sc_psfFeeder, "2").Flags(SMF_OWNED | SMF_DONTCOPY)
  MD_MEMBER(sc_hsslList, "4").Flags(SMF_DONTCOPY)
  MD_MEMBER(sc_fVolume, "10")
  MD_MEMBER(sc_fPitch, "11")
  MD_MEMBER(sc_fHotSpot, "20")
  MD_MEMBER(sc_fFallOff, "21")
  MD_MEMBER(sc_fConeVolume, "22")
  MD_MEMBER(sc_slInnerConeAngle, "33").Type("SLONG")
  MD_MEMBER(sc_slOuterConeAngle, "34").Type("SLONG")
  MD_MEMBER(sc_qvPlacement, "25")
  MD_MEMBER(sc_vVelocity, "26")
MD_END_CLASS();

// The post-load hook sets ssl_bMustInitialize, which tells a list that came from a file from one
// that was made fresh.
MD_BEGIN_CLASS(CSoundSyncList, void, 7, MDO_CREATABLE)
  MD_MEMBER(ssl_tmListTime, "5")
  MD_MEMBER(ssl_bSuspended, "6").Type("BOOL")
  MD_MEMBER(ssl_bMustInitialize, "8").Type("BOOL")
  MD_MEMBER(ssl_cscChannels, "3").Flags(SMF_DONTCOPY)
  MD_MEMBER(ssl_aslListeners, "4").Flags(SMF_DONTCOPY)
  MD_MEMBER(ssl_aseEnvironments, "7").Flags(SMF_DONTCOPY)
  MD_HOOK(DTFN_POSTLOAD, OnAfterRead)
MD_END_CLASS();

MD_BEGIN_CLASS(CSoundSource, CAspect, 1, MDO_CREATABLE)
  MD_MEMBER(ss_pscChannel, "1").Flags(SMF_OWNED)
MD_END_CLASS();

// The list handle is marked SMF_DONTCOPY because it records where this very object is registered;
// another object gets its own in Initialize.
MD_BEGIN_CLASS(CSoundEnvironment, CAspect, 1, MDO_CREATABLE)
  MD_MEMBER(se_boxInfluence, "1")
  MD_MEMBER(se_eEnvType, "2")
  MD_MEMBER(se_hsslList, "3").Flags(SMF_DONTCOPY)
MD_END_CLASS();

namespace {

// Indexed by SfxAPI, so the order must follow the enum: 1 is OAL, 2 is DSD, 3 is SWM. Entry 0 only
// keeps the numbers aligned, as sfxStartup answers SFX_API_NULL before it reads the table.
constexpr const char *SFX_MODULE_FILES[] = {"", "Bin/SfxOAL.module", "Bin/SfxDSD.module", "Bin/SfxSWM.module"};
constexpr const char *SFX_STARTUP_SYMBOL = "sfxStartupAPI";

// The module that serves now; it stays loaded for the rest of the run (its table is in use).
CDynamicLoader *&ModuleLoader() {
  // Stays null until a module has started successfully. The function returns a reference so that
  // sfxStartup can put a new loader in its place.
  static CDynamicLoader *s_pdl = nullptr;
  return s_pdl;
}

CSoundSyncList *CreateSoundSyncList() { return memNew<CSoundSyncList>(); }
void DeleteSoundSyncList(CSoundSyncList *pssl) { memDelete(pssl); }

void StartSound(INDEX iAPI) { sfxStartup(iAPI); }

// The world makes its sound list through these, and the engine starts sound through the hook.
const bool g_bHooksFilled = [] {
  // This runs during static initialisation, so the makers and the hook are filled without a call
  // from elsewhere; the constant serves only to run the lambda.
  CWorldDomainMakers &wdm = wldGetDomainMakers();
  wdm.wdm_SoundList.dm_pfCreate = &CreateSoundSyncList;
  wdm.wdm_SoundList.dm_pfDelete = &DeleteSoundSyncList;
  engGetHooks().eh_pfStartSound = &StartSound;
  return true;
}();

CSoundSyncList *ListOf(const Handle<CSoundSyncList> &hssl) { return hssl.Get(); }

// The lower bound is applied last and wins if the bounds cross: Clamped(5, 10, 3) first gives 3,
// then 10.
template <class T> T Clamped(T value, T minValue, T maxValue) {
  return std::max(minValue, std::min(value, maxValue));
}

// A volume as the information print shows it: the slight excess keeps 0.85 from printing as 84.
INDEX VolumePercent(FLOAT fVolume) { return INDEX(fVolume * 100.9f); }

CString EnvironmentLabel(INDEX iEnvironment) {
  // The cast gives null both for a type that is not registered and for one of another kind, and
  // either ends in the "undefined" answer below.
  const auto *pdt = dynamic_cast<const CDataType_ValueField *>(mdtFindTypeByName("SfxEnvironment"));
  const CDataType_ValueFieldEntry *pe = pdt != nullptr ? pdt->FindValue(iEnvironment) : nullptr;
  if (pe == nullptr || pe->vfe_strDisplayName.IsEmpty()) return "undefined";
  return pe->vfe_strDisplayName;
}

void PrintBufferStatistics() {
  INDEX ctPCM = 0, ctADPCM = 0, ctMono = 0, ctStereo = 0, ctStatic = 0, ctStream = 0;
  DOUBLE dPCMBytes = 0, dADPCMBytes = 0;
  // Buffer handles count from 1 up to and including the table size; 0 stands for no buffer, as the
  // voice count below also assumes.
  for (SFXHANDLE h = 1; h <= sfxGetBufferTableSize(); h++) {
    const SfxBuffer *psb = sfxGetBuffer(h);
    // A slot can be empty, or hold a buffer for which the module has made nothing; neither is
    // counted.
    if (psb == nullptr || psb->sb_pModuleBuffer == nullptr) continue;
    (psb->sb_ctPackets < 2 ? ctStatic : ctStream)++;
    // sb_slSize is the size of one packet, so a stream of 4 packets of 65536 bytes counts as
    // 262144 bytes, printed as 0.25 MB. The product is formed in DOUBLE so that large buffers do
    // not overflow an integer.
    const DOUBLE dBytes = DOUBLE(psb->sb_slSize) * psb->sb_ctPackets;
    if (psb->sb_ulFormat & SFXBF_ADPCM) {
      ctADPCM++;
      dADPCMBytes += dBytes;
    } else {
      ctPCM++;
      dPCMBytes += dBytes;
    }
    (psb->sb_ulFormat & SFXBF_STEREO ? ctStereo : ctMono)++;
  }
  conInfo("Sound buffers:\n");
  conInfo("     PCM: %1 (%2 MB)\n", ctPCM, fmtSpec(FLOAT(dPCMBytes / 1048576.0), ".2"));
  conInfo("   ADPCM: %1 (%2 MB)\n", ctADPCM, fmtSpec(FLOAT(dADPCMBytes / 1048576.0), ".2"));
  conInfo("    Mono: %1\n", ctMono);
  conInfo("  Stereo: %1\n", ctStereo);
  conInfo("  Static: %1\n", ctStatic);
  conInfo("  Stream: %1\n", ctStream);
  conInfo("\n");
}

void PrintVoiceStatistics() {
  INDEX ctPending = 0, ctActive = 0, ctPlaying = 0;
  // Voices count from 0, unlike buffer handles. The three tests are independent, so one voice can
  // add to all three numbers and they need not sum to the table size.
  for (INDEX i = 0; i < sfxGetVoiceTableSize(); i++) {
    const SfxVoice *psv = sfxGetVoice(i);
    if (psv->sv_hBuffer != 0) ctPending++;
    if (psv->sv_ulFlags & SFXVF_ACTIVE) ctActive++;
    if (psv->sv_pModuleVoice != nullptr) ctPlaying++;
  }
  conInfo("Sound sources:\n");
  conInfo(" Pending: %1\n", ctPending);
  conInfo("  Active: %1\n", ctActive);
  conInfo(" Playing: %1\n", ctPlaying);
  conInfo("\n");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Channels.

CSoundChannel::CSoundChannel() = default;

CSoundChannel::~CSoundChannel() {
  // Stop has to come first: Clear forgets the voice index and the list handle, after which the
  // voice would play on and the list would keep a pointer to a dead channel.
  Stop();
  Clear();
}

// Resets the members only. It does not stop a voice or leave the sync list, so a channel that
// plays or is listed must be stopped beforehand.
void CSoundChannel::Clear() {
  if (sc_psfFeeder != nullptr) memDeleteObject(sc_psfFeeder);
  sc_psfFeeder = nullptr;
  sc_ulFlags = 0;
  sc_pbsPlaying = nullptr;
  sc_hsslList = Handle<CSoundSyncList>();
  sc_fVolume = 1.0f;
  sc_fPitch = 1.0f;
  sc_fHotSpot = 0.0f;
  sc_fFallOff = 0.0f;
  sc_fConeVolume = 1.0f;
  sc_slInnerConeAngle = 360;
  sc_slOuterConeAngle = 360;
  sc_qvPlacement = QuatVect();
  sc_vVelocity = Vector3f{0.0f, 0.0f, 0.0f};
  sc_iVoice = -1;
}

void CSoundChannel::Stop() {
  // The voice ends while its feeder and sound still exist; both are let go only afterwards.
  if (sc_iVoice != -1) sfxStopVoice(sc_iVoice);
  sc_iVoice = -1;
  if (sc_psfFeeder != nullptr) memDeleteObject(sc_psfFeeder);
  sc_psfFeeder = nullptr;
  sc_pbsPlaying = nullptr;
  sc_vVelocity = Vector3f{0.0f, 0.0f, 0.0f};
  // The handle itself is kept, along with flags, volume and placement, so a stopped channel still
  // knows its world and can be set playing again. A second Stop finds no voice, no feeder and no
  // membership, and changes nothing of these.
  CSoundSyncList *pssl = ListOf(sc_hsslList);
  // Only some channels are ever listed, and RemoveChannel raises a code guard for a stranger,
  // hence the test.
  if (pssl != nullptr && pssl->ContainsChannel(this)) pssl->RemoveChannel(this);
}

// ---------------------------------------------------------------------------------------------------------
// Sync lists.

BOOL CSoundSyncList::ContainsChannel(const CSoundChannel *psc) const { return ssl_cscChannels.GetIndex(psc) >= 0; }

// Does not look for duplicates; the callers here ask ContainsChannel first, so that one removal is
// enough to take the channel out.
void CSoundSyncList::AddChannel(CSoundChannel *psc) { ssl_cscChannels.Add(psc); }

void CSoundSyncList::RemoveChannel(CSoundChannel *psc) {
  if (!ContainsChannel(psc)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ssl_cscChannels.RemoveOrdered(psc);
}

BOOL CSoundSyncList::ContainsEnvironment(const CSoundEnvironment *pse) const {
  return ssl_aseEnvironments.GetIndex(pse) >= 0;
}

void CSoundSyncList::AddEnvironment(CSoundEnvironment *pse) { ssl_aseEnvironments.Add(pse); }

void CSoundSyncList::RemoveEnvironment(CSoundEnvironment *pse) {
  if (!ContainsEnvironment(pse)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ssl_aseEnvironments.RemoveOrdered(pse);
}

// ---------------------------------------------------------------------------------------------------------
// Aspects.

CSoundSource::CSoundSource() : ss_pscChannel(memNew<CSoundChannel>()) {}

CSoundSource::~CSoundSource() {
  // The channel's destructor stops the voice and takes the channel off its list, so nothing more
  // is needed here.
  if (ss_pscChannel != nullptr) memDeleteObject(ss_pscChannel);
  ss_pscChannel = nullptr;
}

void CSoundSource::Initialize() {
  if (ss_pscChannel == nullptr) ss_pscChannel = memNew<CSoundChannel>();
  CSoundChannel &sc = *ss_pscChannel;
  CSoundSyncList *pssl = wldGetSoundSyncList();
  // A source initialised again in another world leaves the old world's list, which would keep a dangling
  // pointer to the channel otherwise.
  CSoundSyncList *psslOld = ListOf(sc.sc_hsslList);
  if (psslOld != nullptr && psslOld != pssl && psslOld->ContainsChannel(&sc)) psslOld->RemoveChannel(&sc);
  // The handle is the only record of the old list, so it may be overwritten only after the channel
  // has left that list.
  sc.sc_hsslList = pssl;
  // The cached placement is set by the base's initialisation below; the chain already knows it.
  sc.sc_qvPlacement = GetAbsolutePlacementFromChain();
  Vector3f vVelocity;
  sc.sc_vVelocity = *GetVelocity(&vVelocity);
  // Reading through the counted pointer replaces a stale resource by the one that stands for it now.
  CBaseSound *pbs = sc.sc_pbsPlaying.Get();
  // Only a looping sound is registered again by initialisation; a one-shot sound or a channel
  // without a sound stays off the list. The last test lets Initialize run twice in the same world
  // without a double entry.
  if (pbs != nullptr && (sc.sc_ulFlags & SCF_LOOPING) && pssl != nullptr && !pssl->ContainsChannel(&sc)) {
    pssl->AddChannel(&sc);
  }
  CAspect::Initialize();
}

void CSoundSource::OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) {
  if (ss_pscChannel != nullptr) {
    // The channel takes the aspect's cached absolute placement; the two arguments are merely
    // passed on to the base.
    ss_pscChannel->sc_qvPlacement = as_qvAbsPlacement;
    Vector3f vVelocity;
    ss_pscChannel->sc_vVelocity = *GetVelocity(&vVelocity);
  }
  CAspect::OnPlacementChanged(pqvOld, pqvNew);
}

CSoundEnvironment::~CSoundEnvironment() {
  CSoundSyncList *pssl = ListOf(se_hsslList);
  // The list does not own its environments, so it would be left with a dangling pointer if this
  // one did not sign off.
  if (pssl != nullptr && pssl->ContainsEnvironment(this)) pssl->RemoveEnvironment(this);
}

void CSoundEnvironment::Initialize() {
  CSoundSyncList *pssl = wldGetSoundSyncList();
  CSoundSyncList *psslOld = ListOf(se_hsslList);
  // Moving to another world, or to none, means leaving the old list first, while the handle still
  // names it. If the list is the same one, the environment keeps its position in it.
  if (psslOld != nullptr && psslOld != pssl && psslOld->ContainsEnvironment(this)) psslOld->RemoveEnvironment(this);
  se_hsslList = pssl;
  // Unlike a sound source, an environment joins without further conditions as soon as the world
  // has a list.
  if (pssl != nullptr && !pssl->ContainsEnvironment(this)) pssl->AddEnvironment(this);
  CAspect::Initialize();
}

// ---------------------------------------------------------------------------------------------------------
// The module and the information print.

void sfxStartup(INDEX iAPI) {
  // The test also guards the table index below, which runs to 3. SFX_API_CURRENT (-1), 0, 4 and
  // other numbers all end in the dummy. A module loaded earlier stays loaded on this path.
  if (iAPI < SFX_API_OAL || iAPI > SFX_API_SWM) {
    sfxInstallDummyAPI();
    return;
  }
  // The new module gets its own loader, so the one in service is untouched until the new one has
  // started.
  CDynamicLoader *pdl = CDynamicLoader::Create();
  try {
    pdl->Load(SFX_MODULE_FILES[iAPI]);
    const FStaticFunction pfStartup = pdl->GetSymbol(SFX_STARTUP_SYMBOL);
    // A module linked into the program answers null for a missing entry point where a library throws.
    if (pfStartup == nullptr) {
      throw CSimpleException(strPrintF(strTranslate("VODODynamicLoader.SymbolNotFound=Symbol %1 not found!"),
                                       fmtSpec(CString(SFX_STARTUP_SYMBOL), "q")));
    }
    pfStartup();
  } catch (...) {
    // Reached when the file does not load, the symbol is missing or the entry point itself throws.
    // The new loader goes, ModuleLoader() keeps its former value, and the caller receives the
    // original exception.
    memDelete(pdl);
    throw;
  }
  // The former module is released only now, after the new entry point has returned; released
  // sooner, it would take away code that the function table still pointed to.
  if (ModuleLoader() != nullptr) memDelete(ModuleLoader());
  ModuleLoader() = pdl;
}

void sfxInfo() {
  const SfxAPIInfo &ai = sfxAPIInfo;
  // With the dummy there is no device to describe, so the function ends here and the clamping
  // below does not happen either.
  if (ai.ai_iAPI == 0) {
    if (!ai.ai_bQuiet) conInfo("%1", strTranslate("VODOSfxLibrary.UsingDummyWrapper=\nUsing dummy SfxWrapper.\n\n"));
    return;
  }
  conInfo("\n");
  if (ai.ai_iAPI == SFX_API_OAL) {
    conInfo("      Sound API: OpenAL\n");
  } else {
    // The mixer over the host's audio output is no DirectSound; kinds nobody knows keep the old answer.
    const char *strAPI = ai.ai_iAPI == SFX_API_SWM ? "Software mixer" : "DirectSound";
    conInfo("      Sound API: %1%2\n", strAPI, (ai.ai_ulFlags & SFXAF_EMULATED) ? " (emulated)" : "");
  }
  // An index outside the device array, such as -1, prints an empty name instead of reading past
  // the array.
  const bool bDevice = ai.ai_iDevice >= 0 && ai.ai_iDevice < SFX_MAX_DEVICES;
  conInfo("         Device: %1\n", bDevice ? ai.ai_astrDevices[ai.ai_iDevice] : CString());

  // These assignments change the console variables themselves, not just the printed values, and
  // they also happen in quiet mode, which returns further down.
  sfx_fMasterVolume = Clamped(sfx_fMasterVolume, 0.0f, 1.0f);
  snd_fEffectsVolume = Clamped(snd_fEffectsVolume, 0.0f, 1.0f);
  snd_fMusicVolume = Clamped(snd_fMusicVolume, 0.0f, 1.0f);
  snd_fMovieVolume = Clamped(snd_fMovieVolume, 0.0f, 1.0f);
  sfx_iMaxActiveSounds = Clamped<INDEX>(sfx_iMaxActiveSounds, 10, 50);
  // The total must be clamped first because it is the upper bound here: a total of 5 with 20 same
  // sounds becomes 10 and then 10. As the total is at least 10 by now, the range from 2 upward
  // cannot be empty.
  sfx_iMaxActiveSameSounds = Clamped<INDEX>(sfx_iMaxActiveSameSounds, 2, sfx_iMaxActiveSounds);
  conInfo("Mixer frequency: %1 Hz\n", ai.ai_iMixerFrequency);
  conInfo("Hardware voices: %1\n", ai.ai_ctHardwareVoices);
  conInfo("     Max sounds: %1 (%2 same)\n", sfx_iMaxActiveSounds, sfx_iMaxActiveSameSounds);

  // The first match decides: the support and on/off flags are looked at only once the environment
  // effects are known to be initialised.
  if (ai.ai_ulFlags & SFXAF_ENVIRONMENT_NOINIT) {
    conInfo(" Environment FX: not initialized\n");
  } else if (!(ai.ai_ulFlags & SFXAF_ENVIRONMENT)) {
    conInfo(" Environment FX: not supported\n");
  } else if (!(ai.ai_ulFlags & SFXAF_ENVIRONMENT_ON)) {
    conInfo(" Environment FX: disabled\n");
  } else {
    conInfo(" Environment FX: enabled\n");
    conInfo("Current environment: %1\n", EnvironmentLabel(ai.ai_iEnvironment));
  }
  // Quiet mode still prints the device, limits and environment; it leaves out the volumes and the
  // buffer and voice counts.
  if (ai.ai_bQuiet) return;

  conInfo("\n");
  conInfo("Volume:\n");
  conInfo("  Master: %1%%\n", VolumePercent(sfx_fMasterVolume));
  conInfo(" Effects: %1%%\n", VolumePercent(snd_fEffectsVolume));
  conInfo("   Music: %1%%\n", VolumePercent(snd_fMusicVolume));
  conInfo("\n");
  PrintBufferStatistics();
  PrintVoiceStatistics();
}
