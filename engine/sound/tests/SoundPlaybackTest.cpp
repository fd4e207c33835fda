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

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

// One second of a tone at 44.1 kHz in mono, as wave samples.
std::string Tone(DOUBLE dHz, DOUBLE dAmplitude) {
  std::string str;
  for (INDEX i = 0; i < 44100; i++) {
    str += sndtWord(UWORD(SWORD(std::lround(dAmplitude * std::sin(2 * std::numbers::pi * dHz * i / 44100)))));
  }
  return str;
}

// The amplitude of one frequency in one channel of stereo frames (exact for whole cycles in the window).
DOUBLE Amplitude(const std::vector<SWORD> &aswStereo, INDEX iChannel, DOUBLE dHz) {
  const size_t ctFrames = aswStereo.size() / 2;
  DOUBLE dRe = 0, dIm = 0;
  for (size_t i = 0; i < ctFrames; i++) {
    const DOUBLE dAngle = 2 * std::numbers::pi * dHz * DOUBLE(i) / 44100;
    dRe += aswStereo[2 * i + size_t(iChannel)] * std::cos(dAngle);
    dIm += aswStereo[2 * i + size_t(iChannel)] * std::sin(dAngle);
  }
  return 2 * std::hypot(dRe, dIm) / DOUBLE(ctFrames);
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

  m_root.Write("Data/a440.wav", sndtWave({1, 1, 44100, 16, ""}, Tone(440, 8000)));
  m_root.Write("Data/a660.wav", sndtWave({1, 1, 44100, 16, ""}, Tone(660, 8000)));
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
    EXPECT_NEAR(Amplitude(aswMix, e.iChannel, e.dHz), e.dAmplitude, 60.0)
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

} // namespace
