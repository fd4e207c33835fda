// The audio output through SDL2's audio devices.

#include "core/platform/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <new>

namespace {

struct CSdlAudioOutput {
  SDL_AudioDeviceID sao_idDevice = 0;
  FAudioMixer sao_pfMixer = nullptr;
  void *sao_pvUser = nullptr;
};

// SDL calls this with the device locked; the mixer writes 16-bit stereo, which is the format asked for.
void SDLCALL AudioCallback(void *pvUser, Uint8 *pubStream, int slBytes) {
  const CSdlAudioOutput &sao = *static_cast<const CSdlAudioOutput *>(pvUser);
  const INDEX ctFrames = slBytes / INDEX(2 * sizeof(SWORD));
  sao.sao_pfMixer(sao.sao_pvUser, reinterpret_cast<SWORD *>(pubStream), ctFrames);
}

// Every open device holds one reference to SDL's audio subsystem; the last SDL user also ends SDL itself.
BOOL StartAudioSubsystem(CString &strError) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return TRUE;
  strError = SDL_GetError();
  return FALSE;
}

void StopAudioSubsystem() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

CSdlAudioOutput *OutputOf(HAUDIOOUTPUT hOutput) {
  return static_cast<CSdlAudioOutput *>(hOutput);
}

} // namespace

HAUDIOOUTPUT sysOpenAudioOutput(INDEX iFrequency, INDEX ctFrames, FAudioMixer pfMixer, void *pvUser,
                                AudioOutputInfo &aoi, CString &strError) {
  strError.Clear();
  aoi = AudioOutputInfo();
  if (pfMixer == nullptr || iFrequency <= 0 || ctFrames <= 0 || ctFrames > 65536) {
    strError = "invalid audio output parameters";
    return nullptr;
  }
  if (!StartAudioSubsystem(strError)) return nullptr;
  auto *psao = new (std::nothrow) CSdlAudioOutput;
  if (psao == nullptr) {
    strError = "out of memory";
    StopAudioSubsystem();
    return nullptr;
  }
  psao->sao_pfMixer = pfMixer;
  psao->sao_pvUser = pvUser;
  SDL_AudioSpec asWanted = {};
  asWanted.freq = iFrequency;
  asWanted.format = AUDIO_S16SYS;
  asWanted.channels = 2;
  asWanted.samples = Uint16(std::min<INDEX>(ctFrames, 32768));
  asWanted.callback = AudioCallback;
  asWanted.userdata = psao;
  SDL_AudioSpec asHave = {};
  // No changes allowed: SDL converts to what the hardware wants, so the mixer always sees the asked format.
  psao->sao_idDevice = SDL_OpenAudioDevice(nullptr, 0, &asWanted, &asHave, 0);
  if (psao->sao_idDevice == 0) {
    strError = SDL_GetError();
    delete psao;
    StopAudioSubsystem();
    return nullptr;
  }
  aoi.aoi_iFrequency = asHave.freq;
  aoi.aoi_ctFrames = asHave.samples;
  const char *strDriver = SDL_GetCurrentAudioDriver();
  aoi.aoi_strDriver = strDriver != nullptr ? strDriver : "";
  return psao;
}

void sysCloseAudioOutput(HAUDIOOUTPUT hOutput) {
  CSdlAudioOutput *psao = OutputOf(hOutput);
  if (psao == nullptr) return;
  // SDL waits for a running callback before the device goes.
  SDL_CloseAudioDevice(psao->sao_idDevice);
  delete psao;
  StopAudioSubsystem();
}

void sysPauseAudioOutput(HAUDIOOUTPUT hOutput, BOOL bPause) {
  CSdlAudioOutput *psao = OutputOf(hOutput);
  if (psao == nullptr) return;
  SDL_PauseAudioDevice(psao->sao_idDevice, bPause ? 1 : 0);
}

void sysLockAudioOutput(HAUDIOOUTPUT hOutput) {
  CSdlAudioOutput *psao = OutputOf(hOutput);
  if (psao != nullptr) SDL_LockAudioDevice(psao->sao_idDevice);
}

void sysUnlockAudioOutput(HAUDIOOUTPUT hOutput) {
  CSdlAudioOutput *psao = OutputOf(hOutput);
  if (psao != nullptr) SDL_UnlockAudioDevice(psao->sao_idDevice);
}

INDEX sysGetAudioOutputNames(CString *astrNames, INDEX ctMax) {
  if (astrNames == nullptr || ctMax <= 0) return 0;
  CString strError;
  if (!StartAudioSubsystem(strError)) return 0;
  const INDEX ctDevices = std::max(0, SDL_GetNumAudioDevices(0));
  INDEX ctWritten = 0;
  for (INDEX i = 0; i < ctDevices && ctWritten < ctMax; i++) {
    const char *strName = SDL_GetAudioDeviceName(i, 0);
    if (strName != nullptr) astrNames[ctWritten++] = strName;
  }
  StopAudioSubsystem();
  return ctWritten;
}
