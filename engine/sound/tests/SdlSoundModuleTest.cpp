// The SDL sound module on SDL's dummy audio driver: its published entry points, the mix of static and
// streamed voices at their gains, ADPCM decoding, and the life of its voices through the library's calls.
// The device is paused, so only the test's own calls mix.

#include "engine/sound/SdlSoundModule.h"
#include "engine/sound/SoundLibrary.h"
#include "engine/sound/SoundSystem.h"

#include "core/base/StaticSymbol.h"
#include "core/io/FrameCallbacks.h"
#include "core/resources/DynamicLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using Bytes = std::vector<UBYTE>;
using Samples = std::vector<SWORD>;

Bytes BytesOf(const Samples &asw) {
  Bytes aub(asw.size() * sizeof(SWORD));
  std::memcpy(aub.data(), asw.data(), aub.size());
  return aub;
}

// A sine of whole 16-bit samples.
Samples Tone(DOUBLE dHz, INDEX iFrequency, INDEX ctFrames, INDEX ctChannels, DOUBLE dAmplitude, INDEX iFirst = 0) {
  Samples asw;
  for (INDEX i = iFirst; i < iFirst + ctFrames; i++) {
    const SWORD sw = SWORD(std::lround(dAmplitude * std::sin(2 * std::numbers::pi * dHz * i / iFrequency)));
    for (INDEX iChannel = 0; iChannel < ctChannels; iChannel++)
      asw.push_back(sw);
  }
  return asw;
}

// The amplitude of one frequency in one channel of stereo frames (a single bin of the Fourier transform; exact
// for a sine that makes whole cycles in the window).
DOUBLE ModuleAmplitude(const Samples &aswStereo, INDEX iChannel, DOUBLE dHz) {
  const size_t ctFrames = aswStereo.size() / 2;
  DOUBLE dRe = 0, dIm = 0;
  for (size_t i = 0; i < ctFrames; i++) {
    const DOUBLE dAngle = 2 * std::numbers::pi * dHz * DOUBLE(i) / SWM_MIXER_FREQUENCY;
    dRe += aswStereo[2 * i + iChannel] * std::cos(dAngle);
    dIm += aswStereo[2 * i + iChannel] * std::sin(dAngle);
  }
  return 2 * std::hypot(dRe, dIm) / DOUBLE(ctFrames);
}

class SdlSoundModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sfxInstallDummyAPI();
    sfxClearTables();
    sfx_ctStreamingPackets = 8;
    sfx_iStreamingPacketSize = 8;
    swmStartupAPI();
    // The device's own thread would take stream packets away from under the test's calls.
    swmPauseOutput(TRUE);
  }
  void TearDown() override {
    sfx_fMasterVolume = 1.0f;
    swmCleanupModule(nullptr);
    sfx_ctStreamingPackets = 8;
    sfx_iStreamingPacketSize = 8;
  }

  static SFXHANDLE Buffer(const Bytes &aub, INDEX iFrequency, INDEX ctChannels, SfxFormat eFormat = SFX_PCM) {
    return sfxCreateStaticBuffer(aub.data(), SLONG(aub.size()), iFrequency, ctChannels, eFormat);
  }
  static INDEX Play(SFXHANDLE hBuffer, FLOAT fGainL, FLOAT fGainR, ULONG ulFlags = 0, INDEX iVoice = -1) {
    iVoice = sfxAttachStaticVoice(hBuffer, ulFlags | SFXVF_STARTED, iVoice);
    if (iVoice >= 0) SetGains(iVoice, fGainL, fGainR);
    return iVoice;
  }
  static void SetGains(INDEX iVoice, FLOAT fGainL, FLOAT fGainR) {
    sfxGetVoice(iVoice)->sv_afGain[0] = fGainL;
    sfxGetVoice(iVoice)->sv_afGain[1] = fGainR;
  }
  static Samples Mix(INDEX ctFrames) {
    Samples asw(2 * size_t(ctFrames), SWORD(0x5555));
    swmMix(asw.data(), ctFrames);
    return asw;
  }
  static Samples Channel(const Samples &aswStereo, INDEX iChannel) {
    Samples asw;
    for (size_t i = iChannel; i < aswStereo.size(); i += 2)
      asw.push_back(aswStereo[i]);
    return asw;
  }
};

TEST_F(SdlSoundModuleTest, EntryPointsArePublishedForTheLoadersStaticPath) {
  EXPECT_EQ(modGetEntryPointName("Bin/SfxSWM.module", "_Startup_t"), CString("SfxSWM_Startup_t"));
  EXPECT_NE(sysFindStaticSymbol("SfxSWM_Startup_t"), nullptr);
  CDynamicLoader dl;
  dl.Load("Bin/SfxSWM.module");
  // Linked into the program: nothing is loaded, and the API entry comes from the static table.
  EXPECT_FALSE(dl.IsLoaded());
  FStaticFunction pfStartupAPI = dl.GetSymbol("sfxStartupAPI");
  ASSERT_NE(pfStartupAPI, nullptr);

  swmCleanupModule(nullptr);
  EXPECT_EQ(sfxAPIInfo.ai_iAPI, 0);
  pfStartupAPI();
  swmPauseOutput(TRUE);
  EXPECT_EQ(sfxAPIInfo.ai_iAPI, 3);
  EXPECT_EQ(sfxAPIInfo.ai_iMixerFrequency, 44100);
  EXPECT_TRUE(swmHasOutput());
  ASSERT_EQ(sfxAPIInfo.ai_iDevice, 0);
  EXPECT_EQ(sfxAPIInfo.ai_astrDevices[0], CString("dummy"));
}

TEST_F(SdlSoundModuleTest, TheSoundStartUpLoadsTheModuleThroughTheStaticPath) {
  swmCleanupModule(nullptr);
  sfxStartup(SFX_API_SWM);
  swmPauseOutput(TRUE);
  EXPECT_EQ(sfxAPIInfo.ai_iAPI, 3);
  EXPECT_TRUE(swmHasOutput());
  // The module's own table serves: a buffer without data is refused, where the dummy would take it.
  EXPECT_EQ(sfxCreateStaticBuffer(nullptr, 100, 44100, 1, SFX_PCM), 0);
}

TEST_F(SdlSoundModuleTest, EntriesOfThePreviousOutputAreReleasedBeforeTheModuleServes) {
  swmCleanupModule(nullptr);
  // The dummy's buffer object is no buffer of this module's.
  ASSERT_EQ(sfxCreateStaticBuffer(nullptr, 100, 44100, 1, SFX_PCM), 1);
  ASSERT_GE(sfxAttachStaticVoice(1, SFXVF_STARTED, -1), 0);
  swmStartupAPI();
  swmPauseOutput(TRUE);
  EXPECT_EQ(sfxGetBufferTableSize(), 0);
  EXPECT_EQ(sfxGetVoiceTableSize(), 0);
  const SFXHANDLE h = Buffer(BytesOf({300}), 44100, 1);
  ASSERT_EQ(h, 1);
  Play(h, 1, 1);
  swmUpdateVoices();
  EXPECT_EQ(Channel(Mix(2), 0), (Samples{300, 0}));
}

TEST_F(SdlSoundModuleTest, AttachedVoicesCopyTheMixerFrequencyAndChannelsAsContext) {
  const SFXHANDLE h = Buffer(BytesOf({1, 2}), 44100, 1);
  const INDEX iVoice = Play(h, 1, 1);
  ASSERT_GE(iVoice, 0);
  EXPECT_EQ(sfxGetVoice(iVoice)->sv_aulContext[0], 44100u);
  EXPECT_EQ(sfxGetVoice(iVoice)->sv_aulContext[1], 2u);
}

TEST_F(SdlSoundModuleTest, StaticVoicesMixAtTheirGains) {
  struct Case {
    const char *strName;
    Bytes aubData;
    INDEX iFrequency, ctChannels;
    SfxFormat eFormat;
    ULONG ulFlags;
    FLOAT fGainL, fGainR;
    Samples aswLeft, aswRight;
  };
  // ADPCM blocks: one header of predictor, step index and a reserved byte per channel, then codes.
  Bytes aubAdpcmMono(36, 0);
  aubAdpcmMono[4] = 0x77; // +7, +7
  aubAdpcmMono[5] = 0x0F; // -7, 0
  Bytes aubAdpcmCorrupt(36, 0);
  aubAdpcmCorrupt[2] = 200; // past the step table: the largest step
  aubAdpcmCorrupt[4] = 0x01;
  Bytes aubAdpcmStereo(72, 0);
  aubAdpcmStereo[0] = 100;              // left predictor 100
  aubAdpcmStereo[4] = 0x9C;             // right predictor -100 (0xFF9C)
  aubAdpcmStereo[5] = 0xFF;
  aubAdpcmStereo[8] = 0x07;             // left's first run: +7, 0
  aubAdpcmStereo[12] = 0x0F;            // right's first run: -7, 0
  const Case aCases[] = {
      {"mono, then silence at the end", BytesOf({1000, -2000, 3000}), 44100, 1, SFX_PCM, 0, 0.5f, 0.25f,
       {500, -1000, 1500, 0, 0}, {250, -500, 750, 0, 0}},
      {"stereo, looping", BytesOf({1000, -1000, 400, 800}), 44100, 2, SFX_PCM, SFXVF_LOOPING, 1.0f, 0.5f,
       {1000, 400, 1000, 400, 1000}, {-500, 400, -500, 400, -500}},
      // Half the mixer rate: every other frame lies halfway; the last one is held before the end.
      {"half rate, interpolated", BytesOf({0, 1000, 2000}), 22050, 1, SFX_PCM, 0, 1.0f, 1.0f,
       {0, 500, 1000, 1500, 2000, 2000, 0, 0}, {0, 500, 1000, 1500, 2000, 2000, 0, 0}},
      {"half rate, looping across the end", BytesOf({0, 1000}), 22050, 1, SFX_PCM, SFXVF_LOOPING, 1.0f, 1.0f,
       {0, 500, 1000, 500, 0, 500}, {0, 500, 1000, 500, 0, 500}},
      // Steps 7, 16, 34, 73, 66, 60: 0+11=11, +30=41, -63=-22, +9=-13, +8=-5, +7=2.
      {"ADPCM mono", aubAdpcmMono, 44100, 1, SFX_ADPCM64, 0, 1.0f, 1.0f, {11, 41, -22, -13, -5, 2},
       {11, 41, -22, -13, -5, 2}},
      // Step index 88 (32767): 4095 + 8191.
      {"ADPCM with a corrupt step index", aubAdpcmCorrupt, 44100, 1, SFX_ADPCM64, 0, 1.0f, 0.0f, {12286},
       {0}},
      // Left 100+11=111, then +2; right -100-11=-111, then +2.
      {"ADPCM stereo", aubAdpcmStereo, 44100, 2, SFX_ADPCM64, 0, 1.0f, 1.0f, {111, 113}, {-111, -109}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    const SFXHANDLE h = Buffer(c.aubData, c.iFrequency, c.ctChannels, c.eFormat);
    ASSERT_NE(h, 0);
    const INDEX iVoice = Play(h, c.fGainL, c.fGainR, c.ulFlags);
    ASSERT_GE(iVoice, 0);
    swmUpdateVoices();
    const Samples asw = Mix(INDEX(c.aswLeft.size()));
    EXPECT_EQ(Channel(asw, 0), c.aswLeft);
    EXPECT_EQ(Channel(asw, 1), c.aswRight);
    sfxDeleteBuffer(h);
  }
}

// A program never calls the voice update itself: the engine's per-frame list does, while the module serves.
TEST_F(SdlSoundModuleTest, TheVoiceUpdateRunsOnceAFrameWhileTheModuleServes) {
  const SFXHANDLE h = Buffer(BytesOf({1000, -2000, 3000}), 44100, 1);
  ASSERT_NE(h, 0);
  ASSERT_GE(Play(h, 0.5f, 0.25f), 0);
  // Not taken over yet: nothing in the mix.
  EXPECT_EQ(Channel(Mix(3), 0), Samples({0, 0, 0}));
  sysRunPerFrameCallbacks();
  const Samples asw = Mix(3);
  EXPECT_EQ(Channel(asw, 0), Samples({500, -1000, 1500}));
  EXPECT_EQ(Channel(asw, 1), Samples({250, -500, 750}));
  sfxDeleteBuffer(h);

  // In the list once however often the module starts, and out of it after the clean-up.
  const INDEX ctServing = sysGetPerFrameCallbackCount();
  swmStartupAPI();
  EXPECT_EQ(sysGetPerFrameCallbackCount(), ctServing);
  swmCleanupModule(nullptr);
  EXPECT_EQ(sysGetPerFrameCallbackCount(), ctServing - 1);
  swmCleanupModule(nullptr);
  EXPECT_EQ(sysGetPerFrameCallbackCount(), ctServing - 1);
  swmStartupAPI();
  swmPauseOutput(TRUE);
  EXPECT_EQ(sysGetPerFrameCallbackCount(), ctServing);
}

TEST_F(SdlSoundModuleTest, TheMasterVolumeScalesEveryVoiceFromTheNextUpdate) {
  const SFXHANDLE h = Buffer(BytesOf({1000, 1000, 1000, 1000}), 44100, 1);
  Play(h, 1.0f, 0.5f);
  swmUpdateVoices();
  EXPECT_EQ(Channel(Mix(1), 1), (Samples{500}));
  struct Case {
    FLOAT fMaster;
    SWORD swLeft, swRight;
  } aCases[] = {{0.5f, 500, 250}, {2.0f, 1000, 500}, {-1.0f, 0, 0}, {NAN, 0, 0}};
  for (const Case &c : aCases) {
    sfx_fMasterVolume = c.fMaster;
    swmUpdateVoices();
    const Samples asw = Mix(1);
    EXPECT_EQ(asw[0], c.swLeft) << c.fMaster;
    EXPECT_EQ(asw[1], c.swRight) << c.fMaster;
  }
}

TEST_F(SdlSoundModuleTest, TheSumClipsAtFullScale) {
  const SFXHANDLE h = Buffer(BytesOf({30000, -30000, 100}), 44100, 1);
  Play(h, 1, 1);
  Play(h, 1, 1);
  swmUpdateVoices();
  EXPECT_EQ(Channel(Mix(3), 0), (Samples{32767, -32768, 200}));
}

TEST_F(SdlSoundModuleTest, StreamedAndStaticTonesAreBothInTheMixAtTheirGains) {
  // A ring of two packets of 512 mono frames: the test refills it between short mixes, as a feeder does once
  // a frame, so a packet played twice or skipped would smear the tone over other frequencies.
  sfx_ctStreamingPackets = 2;
  sfx_iStreamingPacketSize = 1;
  const INDEX iStream = sfxAttachStreamVoice(44100, 1, SFXVF_STARTED, -1);
  ASSERT_GE(iStream, 0);
  ASSERT_EQ(sfxGetStreamPacketSize(iStream), 1024);
  SetGains(iStream, 0.5f, 0.5f);
  const Samples asw440 = Tone(440, 44100, 16 * 512, 1, 8000);

  // 660 Hz at 22050 Hz in stereo, one second of whole cycles, looping.
  const SFXHANDLE hStatic = Buffer(BytesOf(Tone(660, 22050, 22050, 2, 8000)), 22050, 2);
  Play(hStatic, 0.25f, 0.75f, SFXVF_LOOPING);

  INDEX iNextPacket = 0;
  Samples aswMix;
  for (INDEX iPass = 0; iPass < 10; iPass++) {
    while (sfxPollStreamVoice(iStream)) {
      ASSERT_TRUE(sfxSubmitPacket(iStream, asw440.data() + 512 * iNextPacket));
      iNextPacket++;
    }
    swmUpdateVoices();
    const Samples asw = Mix(441);
    aswMix.insert(aswMix.end(), asw.begin(), asw.end());
  }
  // 4410 frames: 44 cycles of 440 Hz and 66 of 660 Hz.
  struct Expectation {
    INDEX iChannel;
    DOUBLE dHz, dAmplitude;
  } aExpected[] = {
      {0, 440, 4000}, {0, 660, 2000}, {0, 550, 0}, {1, 440, 4000}, {1, 660, 6000}, {1, 550, 0},
  };
  for (const Expectation &e : aExpected) {
    EXPECT_NEAR(ModuleAmplitude(aswMix, e.iChannel, e.dHz), e.dAmplitude, 60.0)
        << "channel " << e.iChannel << " at " << e.dHz << " Hz";
  }
}

TEST_F(SdlSoundModuleTest, AStreamThatRunsDryIsSilentUntilItsNextPacket) {
  sfx_ctStreamingPackets = 2;
  sfx_iStreamingPacketSize = 1;
  const INDEX iStream = sfxAttachStreamVoice(44100, 1, SFXVF_STARTED, -1);
  ASSERT_GE(iStream, 0);
  const Samples aswOnes(512, 1000);
  const Samples aswTwos(512, 2000);
  ASSERT_TRUE(sfxPollStreamVoice(iStream));
  ASSERT_TRUE(sfxSubmitPacket(iStream, aswOnes.data()));
  swmUpdateVoices();
  const Samples aswFirst = Channel(Mix(600), 0);
  EXPECT_EQ(aswFirst[0], 1000);
  EXPECT_EQ(aswFirst[511], 1000);
  EXPECT_EQ(aswFirst[512], 0);
  EXPECT_EQ(aswFirst[599], 0);
  // Both slots are free again; the stream goes on where it stopped.
  ASSERT_TRUE(sfxPollStreamVoice(iStream));
  ASSERT_TRUE(sfxSubmitPacket(iStream, aswTwos.data()));
  ASSERT_TRUE(sfxSubmitPacket(iStream, aswOnes.data()));
  EXPECT_FALSE(sfxPollStreamVoice(iStream));
  EXPECT_FALSE(sfxSubmitPacket(iStream, aswOnes.data()));
  const Samples aswSecond = Channel(Mix(1030), 0);
  EXPECT_EQ(aswSecond[0], 2000);
  EXPECT_EQ(aswSecond[511], 2000);
  EXPECT_EQ(aswSecond[512], 1000);
  EXPECT_EQ(aswSecond[1023], 1000);
  EXPECT_EQ(aswSecond[1024], 0);
}

TEST_F(SdlSoundModuleTest, AStoppedStaticVoiceIsKeptAndStartsOverWhenAttachedAgain) {
  const SFXHANDLE h = Buffer(BytesOf({100, 200, 300, 400}), 44100, 1);
  const INDEX iVoice = Play(h, 1, 1);
  swmUpdateVoices();
  EXPECT_TRUE(sfxGetBuffer(h)->sb_bPlaying);
  EXPECT_EQ(Channel(Mix(2), 0), (Samples{100, 200}));

  sfxStopVoice(iVoice);
  // The module let the voice stay with its buffer.
  EXPECT_EQ(sfxGetVoice(iVoice)->sv_hBuffer, h);
  EXPECT_NE(sfxGetVoice(iVoice)->sv_pModuleVoice, nullptr);
  swmUpdateVoices();
  EXPECT_EQ(Channel(Mix(2), 0), (Samples{0, 0}));

  ASSERT_EQ(Play(h, 1, 1, 0, iVoice), iVoice);
  swmUpdateVoices();
  EXPECT_EQ(Channel(Mix(3), 0), (Samples{100, 200, 300}));
  EXPECT_EQ(Channel(Mix(3), 0), (Samples{400, 0, 0}));
  // Played to its end: no longer playing, and it does not start again by itself.
  swmUpdateVoices();
  EXPECT_FALSE(sfxGetBuffer(h)->sb_bPlaying);
  EXPECT_EQ(Channel(Mix(2), 0), (Samples{0, 0}));
}

TEST_F(SdlSoundModuleTest, AKeptVoiceMovedToAnotherBufferPlaysTheNewOneAfterTheOldIsDeleted) {
  const SFXHANDLE hOld = Buffer(BytesOf({100, 200}), 44100, 1);
  const SFXHANDLE hNew = Buffer(BytesOf({-7, -8, -9}), 44100, 1);
  const INDEX iVoice = Play(hOld, 1, 1);
  swmUpdateVoices();
  sfxStopVoice(iVoice);
  ASSERT_EQ(Play(hNew, 1, 1, 0, iVoice), iVoice);
  // The voice now names the new buffer, so deleting the old one leaves it to the module.
  sfxDeleteBuffer(hOld);
  swmUpdateVoices();
  EXPECT_EQ(Channel(Mix(4), 0), (Samples{-7, -8, -9, 0}));
}

TEST_F(SdlSoundModuleTest, BuffersItCannotPlayAreRefused) {
  const Bytes aub = BytesOf({1, 2, 3, 4});
  struct Case {
    const char *strName;
    const void *pvData;
    INDEX iFrequency, ctChannels;
    SfxFormat eFormat;
  } aCases[] = {
      {"no frequency", aub.data(), 0, 1, SFX_PCM},
      {"three channels", aub.data(), 44100, 3, SFX_PCM},
      {"no format", aub.data(), 44100, 1, SFX_NONE},
      {"no data", nullptr, 44100, 1, SFX_PCM},
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(sfxCreateStaticBuffer(c.pvData, SLONG(aub.size()), c.iFrequency, c.ctChannels, c.eFormat), 0)
        << c.strName;
  }
  EXPECT_EQ(sfxAttachStreamVoice(0, 1, SFXVF_STARTED, -1), -1);
  EXPECT_EQ(sfxAttachStreamVoice(44100, 3, SFXVF_STARTED, -1), -1);
}

TEST_F(SdlSoundModuleTest, CleanUpReleasesEverythingAndHandsTheTableBackToTheDummy) {
  const SFXHANDLE h = Buffer(BytesOf({1, 2}), 44100, 1);
  Play(h, 1, 1);
  ASSERT_GE(sfxAttachStreamVoice(22050, 2, SFXVF_STARTED, -1), 0);
  swmUpdateVoices();
  swmCleanupModule(nullptr);
  EXPECT_FALSE(swmHasOutput());
  EXPECT_EQ(sfxGetBufferTableSize(), 0);
  EXPECT_EQ(sfxGetVoiceTableSize(), 0);
  EXPECT_EQ(sfxAPIInfo.ai_iAPI, 0);
  // The dummy serves again: a buffer gets a handle without any data to play.
  EXPECT_EQ(sfxCreateStaticBuffer(nullptr, 100, 44100, 1, SFX_PCM), 1);
}

} // namespace
