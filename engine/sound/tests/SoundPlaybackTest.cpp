// Sound from files to the mix: the start-up chooses the SDL module (on SDL's dummy driver, paused so that
// only the test mixes), a wave file loaded through the resource stock streams through its feeder, a static
// sound plays through its own, and both tones are in the mix at their gains.

#include "SoundTestSupport.h"

#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTasks.h"
#include "core/resources/ResourceTypes.h"
#include "core/resources/WAVFileType.h"
#include "engine/sound/SdlSoundModule.h"
#include "engine/sound/SoundResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

// One second of a tone at 44.1 kHz in mono, as wave samples.
std::string PlaybackTone(DOUBLE dHz, DOUBLE dAmplitude) {
  std::string str;
  for (INDEX i = 0; i < 44100; i++) {
    str += sndtWord(UWORD(SWORD(std::lround(dAmplitude * std::sin(2 * std::numbers::pi * dHz * i / 44100)))));
  }
  return str;
}

// The amplitude of one frequency in one channel of stereo frames (exact for whole cycles in the window).
DOUBLE PlaybackAmplitude(const std::vector<SWORD> &aswStereo, INDEX iChannel, DOUBLE dHz) {
  const size_t ctFrames = aswStereo.size() / 2;
  DOUBLE dRe = 0, dIm = 0;
  for (size_t i = 0; i < ctFrames; i++) {
    const DOUBLE dAngle = 2 * std::numbers::pi * dHz * DOUBLE(i) / 44100;
    dRe += aswStereo[2 * i + size_t(iChannel)] * std::cos(dAngle);
    dIm += aswStereo[2 * i + size_t(iChannel)] * std::sin(dAngle);
  }
  return 2 * std::hypot(dRe, dIm) / DOUBLE(ctFrames);
}

// The step sizes of 4-bit ADPCM, for the encoder below.
constexpr INDEX _aiSteps[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Mono samples (whole blocks of 64) as ADPCM blocks: each code is chosen against the state a decoder reaches,
// so the error does not build up. Every block's header carries that state.
std::string EncodeAdpcm(const std::vector<SWORD> &asw) {
  std::string str;
  INDEX iPredictor = asw.empty() ? 0 : asw[0];
  INDEX iIndex = 40;
  for (size_t iBlock = 0; iBlock + 64 <= asw.size(); iBlock += 64) {
    str += sndtWord(UWORD(SWORD(iPredictor)));
    str += char(iIndex);
    str += '\0';
    UBYTE aubCodes[32] = {};
    for (size_t i = 0; i < 64; i++) {
      const INDEX iStep = _aiSteps[iIndex];
      INDEX iDelta = asw[iBlock + i] - iPredictor;
      UBYTE ubCode = 0;
      if (iDelta < 0) {
        ubCode = 8;
        iDelta = -iDelta;
      }
      if (iDelta >= iStep) {
        ubCode |= 4;
        iDelta -= iStep;
      }
      if (iDelta >= iStep / 2) {
        ubCode |= 2;
        iDelta -= iStep / 2;
      }
      if (iDelta >= iStep / 4) ubCode |= 1;
      // What the decoder makes of the code.
      INDEX iDiff = iStep >> 3;
      if (ubCode & 4) iDiff += iStep;
      if (ubCode & 2) iDiff += iStep >> 1;
      if (ubCode & 1) iDiff += iStep >> 2;
      iPredictor = std::clamp<INDEX>(iPredictor + ((ubCode & 8) ? -iDiff : iDiff), -32768, 32767);
      const INDEX aiIndexSteps[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
      iIndex = std::clamp<INDEX>(iIndex + aiIndexSteps[ubCode & 7], 0, 88);
      aubCodes[i / 2] |= UBYTE((i & 1) ? ubCode << 4 : ubCode);
    }
    str.append(reinterpret_cast<const char *>(aubCodes), 32);
  }
  return str;
}

// Sign changes of one channel of stereo frames.
INDEX ZeroCrossings(const std::vector<SWORD> &aswStereo, INDEX iChannel) {
  INDEX ct = 0;
  for (size_t i = 2 + size_t(iChannel); i < aswStereo.size(); i += 2) {
    if ((aswStereo[i - 2] < 0) != (aswStereo[i] < 0)) ct++;
  }
  return ct;
}

class SoundPlaybackTest : public ::testing::Test {
protected:
  void SetUp() override {
    sndtRegisterMetadata();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  void TearDown() override {
    for (CResourceFile *prf : resGetFiles()) {
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    swmCleanupModule(nullptr);
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  CSndtRoot m_root;
  CSndtStreamingSettings m_settings{4, 2};
};

TEST_F(SoundPlaybackTest, AStreamedWaveAndAStaticSoundAreBothHeardAtTheirGains) {
  sfxStartup(SFX_API_SWM);
  swmPauseOutput(TRUE);
  EXPECT_EQ(sfxAPIInfo.ai_iAPI, SFX_API_SWM);

  m_root.Write("Data/a440.wav", sndtWave({1, 1, 44100, 16, ""}, PlaybackTone(440, 8000)));
  m_root.Write("Data/a660.wav", sndtWave({1, 1, 44100, 16, ""}, PlaybackTone(660, 8000)));
  resCreateResourceTypeRegistry();
  resCreateWaveFileType();
  sndRegisterSoundType();
  CWAVStreamingSound *pssStream =
      dynamic_cast<CWAVStreamingSound *>(resObtainFile("Data/a440.wav")->GetDefaultResource().Get());
  ASSERT_NE(pssStream, nullptr);
  CStaticSound *pssStatic = memNew<CStaticSound>();
  pssStatic->LoadFromFile("Data/a660.wav");
  resRunPendingTasks();
  ASSERT_GT(pssStatic->ss_hBuffer, 0);

  CSoundFeeder *psfStream = pssStream->CreateFeeder();
  CSoundFeeder *psfStatic = pssStatic->CreateFeeder();
  const INDEX iStream = psfStream->Start(-1, SCF_LOOPING);
  const INDEX iStatic = psfStatic->Start(-1, SCF_LOOPING);
  ASSERT_GE(iStream, 0);
  ASSERT_GE(iStatic, 0);
  sfxGetVoice(iStream)->sv_afGain[0] = sfxGetVoice(iStream)->sv_afGain[1] = 0.5f;
  sfxGetVoice(iStatic)->sv_afGain[0] = 0.25f;
  sfxGetVoice(iStatic)->sv_afGain[1] = 0.75f;

  // Two seconds in blocks of 441 frames with a frame's updates between them; the second one is measured.
  std::vector<SWORD> aswMix;
  std::vector<SWORD> aswBlock(2 * 441);
  for (INDEX iBlock = 0; iBlock < 200; iBlock++) {
    ASSERT_TRUE(psfStream->Update());
    ASSERT_TRUE(psfStatic->Update());
    swmUpdateVoices();
    swmMix(aswBlock.data(), 441);
    if (iBlock >= 100) aswMix.insert(aswMix.end(), aswBlock.begin(), aswBlock.end());
  }
  struct Expectation {
    INDEX iChannel;
    DOUBLE dHz, dAmplitude;
  } aExpected[] = {
      {0, 440, 4000}, {0, 660, 2000}, {0, 550, 0}, {1, 440, 4000}, {1, 660, 6000}, {1, 550, 0},
  };
  for (const Expectation &e : aExpected) {
    EXPECT_NEAR(PlaybackAmplitude(aswMix, e.iChannel, e.dHz), e.dAmplitude, 60.0)
        << "channel " << e.iChannel << " at " << e.dHz << " Hz";
  }
  memDeleteObject(psfStream);
  memDeleteObject(psfStatic);
  sfxStopVoice(iStream);
  sfxStopVoice(iStatic);
  memDeleteObject(pssStatic);
  sndUnregisterSoundType();
  resDeleteResourceTypeRegistry();
}

// An ADPCM wave streams as its decoded samples: a tone, not the noise its bytes would make as 16-bit samples.
TEST_F(SoundPlaybackTest, AStreamedAdpcmWaveIsHeardAsItsTone) {
  sfxStartup(SFX_API_SWM);
  swmPauseOutput(TRUE);
  // 1024 samples (16 blocks) making 10 whole cycles: 430.66 Hz at 44.1 kHz, played in a loop.
  const DOUBLE dHz = 10 * 44100.0 / 1024;
  std::vector<SWORD> aswTone;
  for (INDEX i = 0; i < 1024; i++)
    aswTone.push_back(SWORD(std::lround(8000 * std::sin(2 * std::numbers::pi * 10 * i / 1024))));
  const std::string strBlocks = EncodeAdpcm(aswTone);
  ASSERT_EQ(strBlocks.size(), 16u * 36u);
  m_root.Write("Data/adpcm.wav", sndtWave({0x69, 1, 44100, 4, ""}, strBlocks));
  resCreateResourceTypeRegistry();
  resCreateWaveFileType();
  sndRegisterSoundType();
  CWAVStreamingSound *pss =
      dynamic_cast<CWAVStreamingSound *>(resObtainFile("Data/adpcm.wav")->GetDefaultResource().Get());
  ASSERT_NE(pss, nullptr);
  EXPECT_EQ(pss->bs_eFormat, SFX_ADPCM64);
  // 16 blocks of 64 samples at 44100 Hz, not 576 bytes taken as 288 16-bit samples.
  EXPECT_FLOAT_EQ(pss->bs_tmLength, 1024.0f / 44100.0f);

  CSoundFeeder *psf = pss->CreateFeeder();
  const INDEX iVoice = psf->Start(-1, SCF_LOOPING);
  ASSERT_GE(iVoice, 0);
  // After a settling kilo-frame, ten loops of the sound (100 cycles) in blocks of 512 frames.
  std::vector<SWORD> aswMix;
  std::vector<SWORD> aswBlock(2 * 512);
  for (INDEX iBlock = 0; iBlock < 22; iBlock++) {
    ASSERT_TRUE(psf->Update());
    swmUpdateVoices();
    swmMix(aswBlock.data(), 512);
    if (iBlock >= 2) aswMix.insert(aswMix.end(), aswBlock.begin(), aswBlock.end());
  }
  for (INDEX iChannel = 0; iChannel < 2; iChannel++) {
    SCOPED_TRACE(iChannel);
    EXPECT_NEAR(PlaybackAmplitude(aswMix, iChannel, dHz), 8000, 200);
    EXPECT_NEAR(PlaybackAmplitude(aswMix, iChannel, 2 * dHz), 0, 200);
    EXPECT_NEAR(ZeroCrossings(aswMix, iChannel), 200, 4);
  }
  memDeleteObject(psf);
  sfxStopVoice(iVoice);
  sndUnregisterSoundType();
  resDeleteResourceTypeRegistry();
}

} // namespace
