// The sound API module over the host's audio output: buffers decoded to 16-bit frames, stream rings, and a
// mixer that adds every playing voice at its gains, resampled to the mixer frequency.

#include "engine/sound/SdlSoundModule.h"

#include "core/base/Console.h"
#include "core/base/StaticSymbol.h"
#include "core/io/FrameCallbacks.h"
#include "core/platform/AudioOutput.h"
#include "core/resources/DynamicModuleFile.h"
#include "core/resources/Module.h"
#include "engine/sound/AdpcmDecoder.h"
#include "engine/sound/SoundLibrary.h"
#include "engine/sound/SoundSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The attachment bit that the module clears once it has taken a new attachment over.
constexpr ULONG SWMVF_NEW_ATTACHMENT = 1UL << 20;
constexpr INDEX SWM_OUTPUT_CHANNELS = 2;
// Frames the device asks for at once: about 23 ms, short enough for effects and long enough not to starve.
constexpr INDEX SWM_DEVICE_FRAMES = 1024;
// Frames mixed in one pass over the voices; the accumulator lives on the mixing thread's stack.
constexpr INDEX SWM_CHUNK_FRAMES = 256;
constexpr UQUAD SWM_ONE = UQUAD(1) << 32;

// Decodes the whole blocks of the data into interleaved frames; a trailing partial block is dropped.
std::vector<SWORD> DecodeAdpcm(const UBYTE *pubData, SLONG slSize, INDEX ctChannels) {
  const SLONG slBlock = sndAdpcmBlockSize(ctChannels);
  const SLONG ctBlocks = slSize / slBlock;
  std::vector<SWORD> asw(size_t(ctBlocks) * SND_ADPCM_BLOCK_SAMPLES * ctChannels);
  for (SLONG iBlock = 0; iBlock < ctBlocks; iBlock++) {
    sndDecodeAdpcmBlock(pubData + iBlock * slBlock, ctChannels,
                        asw.data() + size_t(iBlock) * SND_ADPCM_BLOCK_SAMPLES * ctChannels);
  }
  return asw;
}

// A buffer: the whole sound, or the packet ring of a stream.
struct CSwmBuffer {
  INDEX swb_ctChannels = 1;
  UQUAD swb_uqStep = SWM_ONE; // source frames per output frame, 32.32 fixed point
  std::vector<SWORD> swb_aswFrames;
  INDEX swb_ctFrames = 0;     // of the whole sound, or of one packet
  // Streams only; the ring is written by the main thread and read by the mixer, both under the lock.
  BOOL swb_bStream = FALSE;
  INDEX swb_ctPackets = 0;
  INDEX swb_iReadPacket = 0;
  INDEX swb_ctQueued = 0;

  const SWORD *Packet(INDEX iPacket) const {
    return swb_aswFrames.data() + size_t(iPacket % swb_ctPackets) * swb_ctFrames * swb_ctChannels;
  }
  SWORD *Packet(INDEX iPacket) {
    return swb_aswFrames.data() + size_t(iPacket % swb_ctPackets) * swb_ctFrames * swb_ctChannels;
  }
};

// A voice of the mixer.
struct CSwmVoice {
  CSwmBuffer *swv_pswb = nullptr; // null once its buffer went
  FLOAT swv_afGain[2] = {1.0f, 1.0f};
  BOOL swv_bLooping = FALSE;
  BOOL swv_bPlaying = FALSE;
  BOOL swv_bEnded = FALSE; // a static sound that played to its end
  UQUAD swv_uqPosition = 0; // in frames of the buffer (of the current packet for a stream), 32.32
};

// A run of source frames that the mixer may read at once.
struct CSegment {
  const SWORD *seg_psw = nullptr;
  INDEX seg_ctFrames = 0;
};

struct CSwmState {
  HAUDIOOUTPUT sws_hOutput = nullptr;
  // Serves as the lock while there is no device, so that a caller of swmMix is still safe.
  std::recursive_mutex sws_mxNoDevice;
  std::vector<CSwmVoice *> sws_apswvVoices; // every voice object, playing or not
  // Whether the voice update is in the engine's per-frame list (once, however often the module starts).
  BOOL sws_bUpdatedEachFrame = FALSE;
};

CSwmState &State() {
  static CSwmState sws;
  return sws;
}

// The two words that every attached voice copies.
const ULONG _aulVoiceContext[2] = {ULONG(SWM_MIXER_FREQUENCY), ULONG(SWM_OUTPUT_CHANNELS)};

class CSwmLock {
public:
  CSwmLock() {
    CSwmState &sws = State();
    if (sws.sws_hOutput != nullptr) sysLockAudioOutput(sws.sws_hOutput);
    else sws.sws_mxNoDevice.lock();
    sl_hLocked = sws.sws_hOutput;
  }
  ~CSwmLock() {
    if (sl_hLocked != nullptr) sysUnlockAudioOutput(sl_hLocked);
    else State().sws_mxNoDevice.unlock();
  }
  CSwmLock(const CSwmLock &) = delete;
  CSwmLock &operator=(const CSwmLock &) = delete;

private:
  HAUDIOOUTPUT sl_hLocked;
};

// --- Mixing (device thread, locked) ---

CSegment CurrentSegment(const CSwmVoice &swv) {
  const CSwmBuffer &swb = *swv.swv_pswb;
  if (!swb.swb_bStream) return {swb.swb_aswFrames.data(), swb.swb_ctFrames};
  if (swb.swb_ctQueued == 0) return {};
  return {swb.Packet(swb.swb_iReadPacket), swb.swb_ctFrames};
}

// The first frame after the current segment, for the interpolation across its end; null when none is known
// yet (the last frame is then held).
const SWORD *FrameAfterSegment(const CSwmVoice &swv) {
  const CSwmBuffer &swb = *swv.swv_pswb;
  if (!swb.swb_bStream) return swv.swv_bLooping ? swb.swb_aswFrames.data() : nullptr;
  return swb.swb_ctQueued >= 2 ? swb.Packet(swb.swb_iReadPacket + 1) : nullptr;
}

// Moves a voice whose position passed its segment's end to the next one: the loop's start, the next packet,
// or the end. FALSE when nothing can be played now.
BOOL AdvanceSegment(CSwmVoice &swv, INDEX ctSegmentFrames) {
  CSwmBuffer &swb = *swv.swv_pswb;
  const UQUAD uqLength = UQUAD(ctSegmentFrames) << 32;
  if (swb.swb_bStream) {
    swv.swv_uqPosition -= uqLength;
    swb.swb_iReadPacket = (swb.swb_iReadPacket + 1) % swb.swb_ctPackets;
    swb.swb_ctQueued--;
    return swb.swb_ctQueued > 0;
  }
  if (swv.swv_bLooping && uqLength > 0) {
    swv.swv_uqPosition %= uqLength;
    return TRUE;
  }
  swv.swv_bPlaying = FALSE;
  swv.swv_bEnded = TRUE;
  return FALSE;
}

template <INDEX ctChannels>
void MixFrame(FLOAT *pfOut, const SWORD *ps0, const SWORD *ps1, FLOAT fFraction, FLOAT fGainL, FLOAT fGainR) {
  const FLOAT fLeft = ps0[0] + (ps1[0] - ps0[0]) * fFraction;
  const FLOAT fRight = ctChannels == 2 ? ps0[1] + (ps1[1] - ps0[1]) * fFraction : fLeft;
  pfOut[0] += fLeft * fGainL;
  pfOut[1] += fRight * fGainR;
}

// Mixes frames that lie wholly inside the segment; the loops are kept free of checks so that the compiler
// may vectorise the plain case.
template <INDEX ctChannels>
void MixRun(FLOAT *pfOut, INDEX ctFrames, const SWORD *psw, UQUAD &uqPosition, UQUAD uqStep, FLOAT fGainL,
            FLOAT fGainR) {
  if (uqStep == SWM_ONE && (uqPosition & 0xFFFFFFFFu) == 0) {
    const SWORD *ps = psw + (uqPosition >> 32) * ctChannels;
    for (INDEX i = 0; i < ctFrames; i++) {
      const FLOAT fLeft = ps[i * ctChannels];
      const FLOAT fRight = ps[i * ctChannels + ctChannels - 1];
      pfOut[2 * i] += fLeft * fGainL;
      pfOut[2 * i + 1] += fRight * fGainR;
    }
    uqPosition += UQUAD(ctFrames) << 32;
    return;
  }
  constexpr FLOAT fFractionScale = 1.0f / 4294967296.0f;
  for (INDEX i = 0; i < ctFrames; i++) {
    const SWORD *ps0 = psw + (uqPosition >> 32) * ctChannels;
    const FLOAT fFraction = FLOAT(uqPosition & 0xFFFFFFFFu) * fFractionScale;
    MixFrame<ctChannels>(pfOut + 2 * i, ps0, ps0 + ctChannels, fFraction, fGainL, fGainR);
    uqPosition += uqStep;
  }
}

template <INDEX ctChannels> void MixVoice(CSwmVoice &swv, FLOAT *pfOut, INDEX ctFrames) {
  const UQUAD uqStep = swv.swv_pswb->swb_uqStep;
  const FLOAT fGainL = swv.swv_afGain[0];
  const FLOAT fGainR = swv.swv_afGain[1];
  INDEX iFrame = 0;
  while (iFrame < ctFrames && swv.swv_bPlaying) {
    const CSegment seg = CurrentSegment(swv);
    if (seg.seg_psw == nullptr) return; // a stream that waits for its next packet: silence meanwhile
    const UQUAD uqEnd = UQUAD(seg.seg_ctFrames) << 32;
    if (swv.swv_uqPosition >= uqEnd) {
      if (!AdvanceSegment(swv, seg.seg_ctFrames)) return;
      continue;
    }
    // Frames whose right neighbour lies in the segment too.
    const UQUAD uqLastInner = uqEnd - SWM_ONE;
    INDEX ctInner = 0;
    if (swv.swv_uqPosition < uqLastInner) {
      const UQUAD uqCount = (uqLastInner - swv.swv_uqPosition + uqStep - 1) / uqStep;
      ctInner = INDEX(std::min<UQUAD>(uqCount, UQUAD(ctFrames - iFrame)));
    }
    if (uqStep == SWM_ONE && (swv.swv_uqPosition & 0xFFFFFFFFu) == 0) {
      // Without interpolation the last frame needs no neighbour.
      ctInner = INDEX(std::min<UQUAD>((uqEnd - swv.swv_uqPosition) >> 32, UQUAD(ctFrames - iFrame)));
    }
    if (ctInner > 0) {
      MixRun<ctChannels>(pfOut + 2 * iFrame, ctInner, seg.seg_psw, swv.swv_uqPosition, uqStep, fGainL, fGainR);
      iFrame += ctInner;
      continue;
    }
    // The segment's last frame, interpolated towards the next segment's first (or held).
    const SWORD *ps0 = seg.seg_psw + (swv.swv_uqPosition >> 32) * ctChannels;
    const SWORD *psNext = FrameAfterSegment(swv);
    const FLOAT fFraction = FLOAT(swv.swv_uqPosition & 0xFFFFFFFFu) / 4294967296.0f;
    MixFrame<ctChannels>(pfOut + 2 * iFrame, ps0, psNext != nullptr ? psNext : ps0, fFraction, fGainL, fGainR);
    swv.swv_uqPosition += uqStep;
    iFrame++;
  }
}

// Past full scale the sum clips; a gain gone to NaN gives the lowest sample rather than an undefined one.
SWORD ToSample(FLOAT f) {
  if (!(f > -32768.0f)) return -32768;
  if (!(f < 32767.0f)) return 32767;
  return SWORD(std::lrintf(f));
}

void MixLocked(SWORD *pswFrames, INDEX ctFrames) {
  CSwmState &sws = State();
  FLOAT afAccumulator[2 * SWM_CHUNK_FRAMES];
  for (INDEX iDone = 0; iDone < ctFrames; iDone += SWM_CHUNK_FRAMES) {
    const INDEX ctChunk = std::min(SWM_CHUNK_FRAMES, ctFrames - iDone);
    std::fill_n(afAccumulator, 2 * ctChunk, 0.0f);
    for (CSwmVoice *pswv : sws.sws_apswvVoices) {
      if (!pswv->swv_bPlaying || pswv->swv_pswb == nullptr) continue;
      if (pswv->swv_pswb->swb_ctChannels == 2) MixVoice<2>(*pswv, afAccumulator, ctChunk);
      else MixVoice<1>(*pswv, afAccumulator, ctChunk);
    }
    SWORD *pswOut = pswFrames + 2 * iDone;
    for (INDEX i = 0; i < 2 * ctChunk; i++)
      pswOut[i] = ToSample(afAccumulator[i]);
  }
}

void DeviceMixer(void *, SWORD *pswFrames, INDEX ctFrames) {
  MixLocked(pswFrames, ctFrames);
}

// --- The function table (main thread) ---

CSwmBuffer *BufferOf(const SfxBuffer *psb) {
  return psb != nullptr ? static_cast<CSwmBuffer *>(psb->sb_pModuleBuffer) : nullptr;
}

CSwmVoice *VoiceOf(const SfxVoice *psv) {
  return psv != nullptr ? static_cast<CSwmVoice *>(psv->sv_pModuleVoice) : nullptr;
}

UQUAD StepFor(INDEX iFrequency) {
  return (UQUAD(iFrequency) << 32) / UQUAD(SWM_MIXER_FREQUENCY);
}

void Nothing() {}

void *CreateStaticBuffer(const void *pvData, SLONG slSize, INDEX iFrequency, INDEX ctChannels, SfxFormat eFormat) {
  if (iFrequency <= 0 || ctChannels < 1 || ctChannels > 2 || slSize < 0 || (pvData == nullptr && slSize > 0)) {
    conWarning("SDL sound: refused a buffer of %1 bytes at %2 Hz with %3 channels\n", slSize, iFrequency,
               ctChannels);
    return nullptr;
  }
  if (eFormat != SFX_PCM && eFormat != SFX_ADPCM64) {
    conWarning("SDL sound: refused a buffer of unknown format %1\n", INDEX(eFormat));
    return nullptr;
  }
  try {
    auto *pswb = new CSwmBuffer;
    pswb->swb_ctChannels = ctChannels;
    pswb->swb_uqStep = StepFor(iFrequency);
    const auto *pubData = static_cast<const UBYTE *>(pvData);
    if (eFormat == SFX_ADPCM64) {
      pswb->swb_aswFrames = DecodeAdpcm(pubData, slSize, ctChannels);
    } else {
      pswb->swb_aswFrames.resize(size_t(slSize / (2 * ctChannels)) * ctChannels);
      if (!pswb->swb_aswFrames.empty())
        std::memcpy(pswb->swb_aswFrames.data(), pubData, pswb->swb_aswFrames.size() * sizeof(SWORD));
    }
    pswb->swb_ctFrames = INDEX(pswb->swb_aswFrames.size() / ctChannels);
    return pswb;
  } catch (const std::bad_alloc &) {
    conWarning("SDL sound: out of memory for a buffer of %1 bytes\n", slSize);
    return nullptr;
  }
}

void *CreateStreamBuffer(SLONG slPacketSize, INDEX ctPackets, INDEX iFrequency, INDEX ctChannels) {
  const INDEX ctPacketFrames = ctChannels >= 1 ? slPacketSize / (2 * ctChannels) : 0;
  if (iFrequency <= 0 || ctChannels < 1 || ctChannels > 2 || ctPackets < 1 || ctPacketFrames < 1) {
    conWarning("SDL sound: refused a stream of %1 packets of %2 bytes at %3 Hz with %4 channels\n", ctPackets,
               slPacketSize, iFrequency, ctChannels);
    return nullptr;
  }
  try {
    auto *pswb = new CSwmBuffer;
    pswb->swb_ctChannels = ctChannels;
    pswb->swb_uqStep = StepFor(iFrequency);
    pswb->swb_bStream = TRUE;
    pswb->swb_ctPackets = ctPackets;
    pswb->swb_ctFrames = ctPacketFrames;
    pswb->swb_aswFrames.resize(size_t(ctPackets) * ctPacketFrames * ctChannels);
    return pswb;
  } catch (const std::bad_alloc &) {
    conWarning("SDL sound: out of memory for a stream of %1 packets of %2 bytes\n", ctPackets, slPacketSize);
    return nullptr;
  }
}

void DeleteBuffer(SfxBuffer *psb) {
  CSwmBuffer *pswb = BufferOf(psb);
  if (pswb == nullptr) return;
  {
    // A voice may outlive its buffer in the module (a kept voice whose entry now names another buffer): it
    // falls silent instead of reading freed frames.
    CSwmLock sl;
    for (CSwmVoice *pswv : State().sws_apswvVoices) {
      if (pswv->swv_pswb != pswb) continue;
      pswv->swv_pswb = nullptr;
      pswv->swv_bPlaying = FALSE;
    }
  }
  delete pswb;
  psb->sb_pModuleBuffer = nullptr;
}

BOOL VoiceWantsPacket(SfxVoice *psv) {
  const CSwmVoice *pswv = VoiceOf(psv);
  if (pswv == nullptr) return FALSE;
  CSwmLock sl;
  const CSwmBuffer *pswb = pswv->swv_pswb;
  return pswb != nullptr && pswb->swb_bStream && pswb->swb_ctQueued < pswb->swb_ctPackets;
}

BOOL SubmitPacket(SfxVoice *psv, const void *pvPacket) {
  const CSwmVoice *pswv = VoiceOf(psv);
  if (pswv == nullptr || pvPacket == nullptr) return FALSE;
  CSwmLock sl;
  CSwmBuffer *pswb = pswv->swv_pswb;
  if (pswb == nullptr || !pswb->swb_bStream || pswb->swb_ctQueued >= pswb->swb_ctPackets) return FALSE;
  const INDEX iSlot = (pswb->swb_iReadPacket + pswb->swb_ctQueued) % pswb->swb_ctPackets;
  std::memcpy(pswb->Packet(iSlot), pvPacket,
              size_t(pswb->swb_ctFrames) * pswb->swb_ctChannels * sizeof(SWORD));
  pswb->swb_ctQueued++;
  return TRUE;
}

BOOL StopVoice(SfxVoice *psv, INDEX) {
  CSwmVoice *pswv = VoiceOf(psv);
  if (pswv == nullptr) return FALSE;
  CSwmLock sl;
  pswv->swv_bPlaying = FALSE;
  // A static voice may stay, to be attached again; a stream goes with its ring.
  return pswv->swv_pswb != nullptr && !pswv->swv_pswb->swb_bStream;
}

CSwmVoice *NewVoice(CSwmBuffer *pswb, BOOL bPlaying) {
  auto *pswv = new CSwmVoice;
  pswv->swv_pswb = pswb;
  pswv->swv_bPlaying = bPlaying;
  CSwmLock sl;
  State().sws_apswvVoices.push_back(pswv);
  return pswv;
}

// A stream voice plays from its creation on: it is silent until its first packet arrives.
void *CreateVoice(SfxBuffer *psb, INDEX) {
  CSwmBuffer *pswb = BufferOf(psb);
  if (pswb == nullptr) return nullptr;
  try {
    return NewVoice(pswb, pswb->swb_bStream);
  } catch (const std::bad_alloc &) {
    conWarning("SDL sound: out of memory for a voice\n");
    return nullptr;
  }
}

void DeleteVoice(SfxVoice *psv) {
  CSwmVoice *pswv = VoiceOf(psv);
  if (pswv == nullptr) return;
  {
    CSwmLock sl;
    auto &apswv = State().sws_apswvVoices;
    apswv.erase(std::remove(apswv.begin(), apswv.end(), pswv), apswv.end());
  }
  delete pswv;
  psv->sv_pModuleVoice = nullptr;
}

SfxFunctionTable ModuleTable() {
  SfxFunctionTable ft = {};
  ft.pReserved0 = Nothing;
  ft.pReserved1 = Nothing;
  ft.pCreateStaticBuffer = CreateStaticBuffer;
  ft.pCreateStreamBuffer = CreateStreamBuffer;
  ft.pDeleteBuffer = DeleteBuffer;
  ft.pVoiceWantsPacket = VoiceWantsPacket;
  ft.pSubmitPacket = SubmitPacket;
  ft.pStopVoice = StopVoice;
  ft.pReserved8 = Nothing;
  ft.pCreateVoice = CreateVoice;
  ft.pDeleteVoice = DeleteVoice;
  ft.pReserved11 = Nothing;
  ft.pReserved12 = Nothing;
  ft.pVoiceContext = _aulVoiceContext;
  return ft;
}

BOOL IsModuleTable() {
  return sfxFunctionTable.pCreateStaticBuffer == CreateStaticBuffer;
}

void CloseOutput() {
  CSwmState &sws = State();
  if (sws.sws_hOutput == nullptr) return;
  sysCloseAudioOutput(sws.sws_hOutput);
  sws.sws_hOutput = nullptr;
}

void OpenOutput() {
  CSwmState &sws = State();
  if (sws.sws_hOutput != nullptr) return;
  AudioOutputInfo aoi;
  CString strError;
  HAUDIOOUTPUT hOutput = sysOpenAudioOutput(SWM_MIXER_FREQUENCY, SWM_DEVICE_FRAMES, DeviceMixer, nullptr, aoi, strError);
  if (hOutput == nullptr) {
    conWarning("SDL sound: no audio output (%1); sounds play silently\n", strError);
    return;
  }
  {
    // Swapping the lock from the module's own to the device's is safe only while nothing mixes.
    std::lock_guard<std::recursive_mutex> lg(sws.sws_mxNoDevice);
    sws.sws_hOutput = hOutput;
  }
  // A program that ends without the module's clean-up must not leave the device's thread mixing voices whose
  // statics are going: arranged after the state exists, this runs before it is destroyed.
  static const bool s_bClosedAtExit = [] {
    std::atexit(&CloseOutput);
    return true;
  }();
  (void)s_bClosedAtExit;
  sfxAPIInfo.ai_astrDevices[0] = aoi.aoi_strDriver;
  sfxAPIInfo.ai_iDevice = 0;
  conLog("SDL sound: output through driver \"%1\" at %2 Hz\n", aoi.aoi_strDriver, aoi.aoi_iFrequency);
  sysPauseAudioOutput(hOutput, FALSE);
}


void UpdateVoicesEachFrame(ULONG) { swmUpdateVoices(); }

void StartFrameUpdates() {
  CSwmState &sws = State();
  if (sws.sws_bUpdatedEachFrame) return;
  sysAddPerFrameCallback(&UpdateVoicesEachFrame, 0);
  sws.sws_bUpdatedEachFrame = TRUE;
}

void StopFrameUpdates() {
  CSwmState &sws = State();
  if (!sws.sws_bUpdatedEachFrame) return;
  sysRemovePerFrameCallback(&UpdateVoicesEachFrame, 0);
  sws.sws_bUpdatedEachFrame = FALSE;
}

void StartupAPIEntry() {
  swmStartupAPI();
}

void StartModuleEntry(CDynamicModuleFile *pdmf) {
  swmStartModule(pdmf);
}

void CleanupModuleEntry(CDynamicModuleFile *pdmf) {
  swmCleanupModule(pdmf);
}

const CStaticSymbol swm_ssStartupAPI("sfxStartupAPI", &StartupAPIEntry);
// The module file calls its entry points with itself.
const CStaticSymbol swm_ssStartup("SfxSWM_Startup_t", reinterpret_cast<FStaticFunction>(&StartModuleEntry));
const CStaticSymbol swm_ssCleanup("SfxSWM_Cleanup", reinterpret_cast<FStaticFunction>(&CleanupModuleEntry));

} // namespace

void swmStartupAPI() {
  // Entries made by another module hold objects this one cannot read: they go through their own module first.
  if (!IsModuleTable() && (sfxGetBufferTableSize() > 0 || sfxGetVoiceTableSize() > 0)) {
    conWarning("SDL sound: the buffers and voices of the previous sound output are released\n");
    sfxClearTables();
  }
  sfxFunctionTable = ModuleTable();
  sfxAPIInfo = SfxAPIInfo();
  sfxAPIInfo.ai_iAPI = SFX_API_SWM;
  sfxAPIInfo.ai_iMixerFrequency = SWM_MIXER_FREQUENCY;
  OpenOutput();
  // Attachments and gains that the library writes into its tables reach the mix only through the update.
  StartFrameUpdates();
}

void swmStartModule(CDynamicModuleFile *pdmf) {
  modAddModuleBeacon(pdmf);
}

void swmCleanupModule(CDynamicModuleFile *) {
  // The library's entries hold the module's objects: they go through the module while it still serves.
  if (IsModuleTable()) {
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  StopFrameUpdates();
  CloseOutput();
}

void swmUpdateVoices() {
  if (!IsModuleTable()) return;
  const INDEX ctVoices = sfxGetVoiceTableSize();
  // New static attachments get their voice objects before the lock: creating one takes it too.
  for (INDEX iVoice = 0; iVoice < ctVoices; iVoice++) {
    SfxVoice &sv = *sfxGetVoice(iVoice);
    if (sv.sv_hBuffer == 0 || sv.sv_pModuleVoice != nullptr) continue;
    CSwmBuffer *pswb = BufferOf(sfxGetBuffer(sv.sv_hBuffer));
    if (pswb == nullptr || pswb->swb_bStream) continue;
    try {
      sv.sv_pModuleVoice = NewVoice(pswb, FALSE);
    } catch (const std::bad_alloc &) {
      conWarning("SDL sound: out of memory for a voice\n");
    }
  }
  for (INDEX hBuffer = 1; hBuffer <= sfxGetBufferTableSize(); hBuffer++) {
    SfxBuffer &sb = *sfxGetBuffer(hBuffer);
    if (sb.sb_pModuleBuffer != nullptr) sb.sb_bPlaying = FALSE;
  }
  // The master volume scales every voice; a value outside 0..1 (or none at all) is not let through to the mix.
  const FLOAT fMaster = sfx_fMasterVolume >= 0.0f ? std::min(sfx_fMasterVolume, 1.0f) : 0.0f;
  CSwmLock sl;
  for (INDEX iVoice = 0; iVoice < ctVoices; iVoice++) {
    SfxVoice &sv = *sfxGetVoice(iVoice);
    CSwmVoice *pswv = VoiceOf(&sv);
    if (pswv == nullptr) continue;
    SfxBuffer *psb = sfxGetBuffer(sv.sv_hBuffer);
    CSwmBuffer *pswb = BufferOf(psb);
    if (sv.sv_ulFlags & SWMVF_NEW_ATTACHMENT) {
      // Attached (again) since the last update: the voice starts over on the entry's buffer.
      sv.sv_ulFlags &= ~SWMVF_NEW_ATTACHMENT;
      if (pswv->swv_pswb != pswb || pswb == nullptr || !pswb->swb_bStream) {
        pswv->swv_pswb = pswb;
        pswv->swv_uqPosition = 0;
        pswv->swv_bEnded = FALSE;
      }
    }
    pswv->swv_afGain[0] = sv.sv_afGain[0] * fMaster;
    pswv->swv_afGain[1] = sv.sv_afGain[1] * fMaster;
    pswv->swv_bLooping = (sv.sv_ulFlags & SFXVF_LOOPING) != 0;
    const ULONG ulPlay = SFXVF_ACTIVE | SFXVF_STARTED;
    pswv->swv_bPlaying = pswb != nullptr && (sv.sv_ulFlags & ulPlay) == ulPlay && !pswv->swv_bEnded;
    if (pswv->swv_bPlaying) psb->sb_bPlaying = TRUE;
  }
}

void swmMix(SWORD *pswFrames, INDEX ctFrames) {
  if (pswFrames == nullptr || ctFrames <= 0) return;
  CSwmLock sl;
  MixLocked(pswFrames, ctFrames);
}

void swmPauseOutput(BOOL bPause) {
  sysPauseAudioOutput(State().sws_hOutput, bPause);
}

BOOL swmHasOutput() {
  return State().sws_hOutput != nullptr;
}
