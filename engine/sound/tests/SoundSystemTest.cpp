// The sound system: the module choice at start-up, the information print, channels, the per-world sync
// list and the two sound aspects.

#include "SoundTestSupport.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/DataType.h"
#include "core/meta/Globals.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/entry/EngineHooks.h"
#include "engine/sound/SoundResources.h"
#include "engine/sound/SoundSystem.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The console variables that the information print clamps, restored after each test.
class SoundSystemTest : public ::testing::Test {
protected:
  // Saves the five settings before a test can change them. Clearing the tables then makes buffer
  // handles and voice indices start afresh, which tests that expect handle 1 or voice 0 depend on,
  // and the dummy gives the library a working function table.
  void SetUp() override {
    sndtRegisterMetadata();
    m_fMaster = sfx_fMasterVolume;
    m_fEffects = snd_fEffectsVolume;
    m_fMusic = snd_fMusicVolume;
    m_ctMax = sfx_iMaxActiveSounds;
    m_ctSame = sfx_iMaxActiveSameSounds;
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  // Puts the settings back because the information print writes its clamped values into the
  // globals themselves. The tables are cleared here too, so buffers and voices of one test don't
  // show up in the counts of the next.
  void TearDown() override {
    sfx_fMasterVolume = m_fMaster;
    snd_fEffectsVolume = m_fEffects;
    snd_fMusicVolume = m_fMusic;
    sfx_iMaxActiveSounds = m_ctMax;
    sfx_iMaxActiveSameSounds = m_ctSame;
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  // Runs the print under a log watch that lives just for this call, so log output from the rest of
  // the test stays out of the result. Entries keep their trailing newline, and blank lines count
  // as entries of their own.
  static Lines PrintInfo() {
    CLogWatch lw;
    sfxInfo();
    return lw.Texts();
  }

  // Holds the values that SetUp read and TearDown writes back. The zeros are overwritten before a
  // test body runs.
  FLOAT m_fMaster = 0, m_fEffects = 0, m_fMusic = 0;
  INDEX m_ctMax = 0, m_ctSame = 0;
};

// Starts sound through the engine's hook table instead of calling the sound library directly, so
// the test also proves that the hook was filled in.
TEST_F(SoundSystemTest, TheEngineStartsTheDummyWhichGivesHandleOneAndPrintsOnlyItsMessage) {
  ASSERT_NE(engGetHooks().eh_pfStartSound, nullptr);
  // Any value other than 0 would do here: it makes the check below show that the hook really reset
  // the API number.
  sfxAPIInfo.ai_iAPI = 2;
  engGetHooks().eh_pfStartSound(SFX_API_NULL);
  EXPECT_EQ(sfxAPIInfo.ai_iAPI, 0);
  // The size argument counts bytes, not samples: four 16-bit samples make the 8 passed below.
  const SWORD aswSamples[4] = {1, 2, 3, 4};
  EXPECT_EQ(sfxCreateStaticBuffer(aswSamples, 8, 22050, 1, SFX_PCM), 1);
  EXPECT_EQ(sfxCreateStaticBuffer(aswSamples, 8, 22050, 1, SFX_PCM), 2);
  // The dummy never gives a module voice, but attaching reads its context.
  const INDEX iVoice = sfxAttachStreamVoice(22050, 1, 0, -1);
  // Voice index 0 is valid and -1 stands for no voice, so the test is for zero or more. It must be
  // fatal, because the index is used for lookups right after.
  ASSERT_GE(iVoice, 0);
  EXPECT_EQ(sfxGetVoice(iVoice)->sv_pModuleVoice, nullptr);
  EXPECT_EQ(sfxGetVoice(iVoice)->sv_aulContext[0], 0u);
  EXPECT_EQ(PrintInfo(), (Lines{"\n", "Using dummy SfxWrapper.\n", "\n"}));
  // With the quiet flag set even the dummy's message goes, blank lines included, and the list is
  // empty.
  sfxAPIInfo.ai_bQuiet = TRUE;
  EXPECT_EQ(PrintInfo(), Lines{});
}

// Sets up a full API description by hand, with three settings out of range, then compares the
// whole print. The buffers and voices are made through the recording module, since the dummy gives
// no module voices.
TEST_F(SoundSystemTest, TheInformationPrintClampsTheSettingsAndCountsBuffersAndVoices) {
  // Its constructor clears the tables, so the statistics below count just what this test makes.
  // Its destructor brings the dummy back at the end of the scope.
  CSndtRecordingModule rm;
  sfxAPIInfo.ai_iAPI = 2;
  sfxAPIInfo.ai_ulFlags = SFXAF_EMULATED | SFXAF_ENVIRONMENT | SFXAF_ENVIRONMENT_ON;
  sfxAPIInfo.ai_iEnvironment = SFX_ENV_BATHROOM;
  sfxAPIInfo.ai_iMixerFrequency = 44100;
  sfxAPIInfo.ai_ctHardwareVoices = 32;
  sfxAPIInfo.ai_iDevice = 1;
  // The name goes into slot 1 to match the device index set above; the print looks the name up by
  // that index.
  sfxAPIInfo.ai_astrDevices[1] = "Speakers";
  sfx_fMasterVolume = 1.0f;
  // Out of range on purpose, like the 60 and the 1 below: 1.5 is cut to 1.0, 60 to 50, and 1 is
  // raised to 2.
  snd_fEffectsVolume = 1.5f;
  snd_fMusicVolume = 0.8f;
  sfx_iMaxActiveSounds = 60;
  sfx_iMaxActiveSameSounds = 1;

  // A static PCM mono megabyte, a static ADPCM stereo half megabyte, and a stereo stream of 8 packets of 8 KB.
  const SFXHANDLE hPCM = sfxCreateStaticBuffer(nullptr, 1048576, 22050, 1, SFX_PCM);
  // The second buffer made, hence handle 2. Its 524288 bytes are half of 1048576 and print as 0.50
  // MB.
  ASSERT_EQ(sfxCreateStaticBuffer(nullptr, 524288, 22050, 2, SFX_ADPCM64), 2);
  ASSERT_GE(sfxAttachStaticVoice(hPCM, 0, -1), 0);
  // Attaching a stream voice makes the stream's buffer as well. That is why the print counts two
  // PCM buffers (static mono and this one) and two stereo ones (ADPCM and this one), though just
  // two buffers were created by hand.
  ASSERT_GE(sfxAttachStreamVoice(44100, 2, 0, -1), 0);

  // PCM: 1048576 + 65536 bytes = 1.0625 MB. Volumes: x 100.9, truncated.
  const Lines astrExpected = {
      "\n",
      "      Sound API: DirectSound (emulated)\n",
      "         Device: Speakers\n",
      "Mixer frequency: 44100 Hz\n",
      "Hardware voices: 32\n",
      "     Max sounds: 50 (2 same)\n",
      " Environment FX: enabled\n",
      "Current environment: Bathroom\n",
      "\n",
      "Volume:\n",
      "  Master: 100%\n",
      " Effects: 100%\n",
      "   Music: 80%\n",
      "\n",
      "Sound buffers:\n",
      "     PCM: 2 (1.06 MB)\n",
      "   ADPCM: 1 (0.50 MB)\n",
      "    Mono: 1\n",
      "  Stereo: 2\n",
      "  Static: 2\n",
      "  Stream: 1\n",
      "\n",
      "Sound sources:\n",
      " Pending: 2\n",
      "  Active: 2\n",
      " Playing: 1\n",
      "\n",
  };
  // Comparing the complete list also catches an extra, missing or misplaced line. The volumes show
  // that clamping comes before printing: effects at 1.5 becomes 1.0 and prints 100%, while music
  // gives 0.8 x 100.9 = 80.72, cut to 80%.
  EXPECT_EQ(PrintInfo(), astrExpected);
  // The print doesn't clamp copies: after the call the settings themselves hold the limited
  // values.
  EXPECT_EQ(snd_fEffectsVolume, 1.0f);
  EXPECT_EQ(sfx_iMaxActiveSounds, 50);
  EXPECT_EQ(sfx_iMaxActiveSameSounds, 2);
}

// Walks through the API names and the environment states with one row per case. The rows show that
// the not-initialised flag wins over the supported flag, that support without the "on" flag reads
// as disabled, and that numbers 2 and 7 both print as DirectSound.
TEST_F(SoundSystemTest, TheInformationPrintNamesTheApiAndTheStateOfEnvironmentEffects) {
  struct Case {
    const char *strWhat;
    INDEX iAPI;
    ULONG ulFlags;
    INDEX iEnvironment;
    INDEX iDevice;
    Lines astrHead; // the lines from the API's name to the environment's
  } cases[] = {
      {"OpenAL, not initialised", 1, SFXAF_ENVIRONMENT_NOINIT | SFXAF_ENVIRONMENT, 0, 0,
       {"      Sound API: OpenAL\n", "         Device: Card\n", " Environment FX: not initialized\n"}},
      {"not supported", 2, 0, 0, 0,
       {"      Sound API: DirectSound\n", "         Device: Card\n", " Environment FX: not supported\n"}},
      {"disabled", 7, SFXAF_ENVIRONMENT, 0, 0,
       {"      Sound API: DirectSound\n", "         Device: Card\n", " Environment FX: disabled\n"}},
      {"no device chosen, an unknown environment", 2, SFXAF_ENVIRONMENT | SFXAF_ENVIRONMENT_ON, 99, -1,
       {"      Sound API: DirectSound\n", "         Device: \n", " Environment FX: enabled\n",
        "Current environment: undefined\n"}},
      {"the first environment", 2, SFXAF_ENVIRONMENT | SFXAF_ENVIRONMENT_ON, 0, 0,
       {"      Sound API: DirectSound\n", "         Device: Card\n", " Environment FX: enabled\n",
        "Current environment: Padded cell\n"}},
      {"the software mixer", 3, 0, 0, 0,
       {"      Sound API: Software mixer\n", "         Device: Card\n", " Environment FX: not supported\n"}},
      {"an emulated software mixer", 3, SFXAF_EMULATED, 0, 0,
       {"      Sound API: Software mixer (emulated)\n", "         Device: Card\n",
        " Environment FX: not supported\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    // Starts from a default description, so that no flag, device name or environment is carried
    // over from the row before.
    sfxAPIInfo = SfxAPIInfo();
    sfxAPIInfo.ai_iAPI = c.iAPI;
    sfxAPIInfo.ai_ulFlags = c.ulFlags;
    sfxAPIInfo.ai_iEnvironment = c.iEnvironment;
    sfxAPIInfo.ai_iDevice = c.iDevice;
    // Fills slot 0 alone. The row with device -1 must print an empty name and not this one.
    sfxAPIInfo.ai_astrDevices[0] = "Card";
    sfxAPIInfo.ai_bQuiet = TRUE;
    Lines astr = PrintInfo();
    // Quiet: no volumes and no statistics after the environment.
    ASSERT_EQ(astr.size(), c.astrHead.size() + 4);
    EXPECT_EQ(astr[0], "\n");
    // Index 0 is the blank line, 1 and 2 are the API and the device, and 3 to 5 are the frequency,
    // voice and sound limits, which this test skips. Those four uncompared or separately checked
    // lines are the 4 in the size check, which also keeps these iterator ranges inside the list.
    EXPECT_EQ(Lines(astr.begin() + 1, astr.begin() + 3), Lines(c.astrHead.begin(), c.astrHead.begin() + 2));
    EXPECT_EQ(Lines(astr.begin() + 6, astr.end()), Lines(c.astrHead.begin() + 2, c.astrHead.end()));
  }
}

// Relies on the DSD module being absent where the tests run. A failed start must throw before it
// replaces the function table, so that the sound calls still have the earlier functions to go to.
TEST_F(SoundSystemTest, AMissingModuleIsThrownAndLeavesTheFunctionTableAsItWas) {
  const SfxFunctionTable ftBefore = sfxFunctionTable;
  try {
    sfxStartup(SFX_API_DSD);
    // Without this line a start that didn't throw would pass the test unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const CException &ex) {
    const std::string strMessage = ex.GetMessage();
    // Searching backwards from position 0 can match at the very start alone, so this is a "begins
    // with" test. The text between the three checked parts is left open.
    EXPECT_EQ(strMessage.rfind("Dynamic module ", 0), 0u) << strMessage;
    EXPECT_NE(strMessage.find("SfxDSD"), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find(" not found!"), std::string::npos) << strMessage;
  }
  EXPECT_EQ(sfxFunctionTable.pCreateStaticBuffer, ftBefore.pCreateStaticBuffer);
  EXPECT_EQ(sfxFunctionTable.pVoiceContext, ftBefore.pVoiceContext);
}

// Compares addresses and not just names: a console variable bound to some other storage would be
// found, yet changing it would have no effect on the sound code.
TEST_F(SoundSystemTest, TheSettingsAndTheInformationPrintAreKnownToTheConsole) {
  struct Case {
    const char *strName;
    const void *pAddress;
    DOUBLE dDefault;
  } cases[] = {
      {"sfx_iAPI", &sfx_iAPI, 2},
      {"dsd_bAllowEmulation", &dsd_bAllowEmulation, 1},
      {"dsd_iDefaultAdapter", &dsd_iDefaultAdapter, 0},
      {"sfx_bAllowEAX", &sfx_bAllowEAX, 1},
      {"sfx_iMaxActiveSounds", &sfx_iMaxActiveSounds, 25},
      {"sfx_iMaxActiveSameSounds", &sfx_iMaxActiveSameSounds, 5},
      {"sfx_fMasterVolume", &sfx_fMasterVolume, 1.0},
      {"sfx_fAttenuationByVoice", &sfx_fAttenuationByVoice, 0.8},
      {"snd_fEffectsVolume", &snd_fEffectsVolume, 0.85},
      {"snd_fMusicVolume", &snd_fMusicVolume, 0.8},
      {"snd_fMovieVolume", &snd_fMovieVolume, 0.9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const CMetaGlobal *pmg = mdFindGlobal(c.strName);
    // Fatal, because the entry is dereferenced on the next line.
    ASSERT_NE(pmg, nullptr);
    EXPECT_EQ(pmg->mg_pAddress, c.pAddress);
  }
  // The defaults of the ones no other test changes.
  EXPECT_EQ(sfx_iAPI, 2);
  EXPECT_EQ(dsd_bAllowEmulation, 1);
  EXPECT_FLOAT_EQ(sfx_fAttenuationByVoice, 0.8f);
  EXPECT_FLOAT_EQ(snd_fMovieVolume, 0.9f);
  // The print is a function and not a setting, so its presence by name is all that is checked.
  EXPECT_NE(mdFindGlobal("sfxInfo"), nullptr);
}

TEST_F(SoundSystemTest, EnvironmentsKeepTheirValuesAndLabelsInDeclarationOrder) {
  // A cast of null gives null, so the check below covers both a type that isn't registered and one
  // of another kind.
  auto *pdt = dynamic_cast<CDataType_ValueField *>(mdtFindTypeByName("SfxEnvironment"));
  ASSERT_NE(pdt, nullptr);
  // The order is that of declaration and not of value: Bathroom is 17 but stands fifth, between 3
  // and 4. The values 0 to 19 appear once each, so sorting the enumeration by number would break
  // this test.
  struct Entry {
    INDEX iValue;
    const char *strLabel;
  } aEntries[] = {{0, "Padded cell"}, {1, "Generic"},     {2, "Living room"}, {3, "Stone room"},
                  {17, "Bathroom"},   {4, "Auditorium"},  {5, "Hallway"},     {6, "Arena"},
                  {7, "Stone hall"},  {8, "Quarry"},      {9, "Mountains"},   {10, "Plain"},
                  {11, "Cave"},       {12, "Sewer pipe"}, {13, "Hangar"},     {14, "Forest"},
                  {18, "City"},       {15, "Concert hall"}, {19, "Parking lot"}, {16, "Underwater"}};
  // Further entries may follow the listed ones. The check also keeps the loop from reading past
  // the end of the type's table.
  ASSERT_GE(pdt->dvf_ctEntries, INDEX(std::size(aEntries)));
  for (INDEX i = 0; i < INDEX(std::size(aEntries)); i++) {
    SCOPED_TRACE(aEntries[i].strLabel);
    EXPECT_EQ(pdt->dvf_pEntries[i].vfe_iValue, aEntries[i].iValue);
    EXPECT_STREQ(pdt->dvf_pEntries[i].vfe_strDisplayName.ConstData(), aEntries[i].strLabel);
  }
  auto *pdtFlags = dynamic_cast<CDataType_ValueField *>(mdtFindTypeByName("SndFlags"));
  ASSERT_NE(pdtFlags, nullptr);
  // Unlike the environments, these values are bits that can be combined, and the type has to say
  // so.
  EXPECT_TRUE(pdtFlags->dvf_bFlagSet);
  EXPECT_STREQ(pdtFlags->FindValue(SCF_VOLUMETRIC)->vfe_strDisplayName.ConstData(), "volumetric");
}

// Gives the fields values that differ from their defaults first, so that a field which Clear
// forgets keeps its odd value and fails.
TEST_F(SoundSystemTest, ClearingAChannelRestoresEveryDefault) {
  CSoundChannel *psc = memNew<CSoundChannel>();
  EXPECT_EQ(psc->sc_iVoice, -1);
  psc->sc_ulFlags = SCF_LOOPING | SCF_3D;
  psc->sc_fVolume = 0.5f;
  psc->sc_fPitch = 2.0f;
  psc->sc_fHotSpot = 3.0f;
  psc->sc_fFallOff = 4.0f;
  psc->sc_fConeVolume = 0.25f;
  psc->sc_slInnerConeAngle = 10;
  psc->sc_slOuterConeAngle = 20;
  // A default placement isn't the identity: its quaternion has w = 0 where the identity has w = 1.
  // Setting the identity here lets the w check after Clear tell the two apart.
  psc->sc_qvPlacement = QuatVect::Identity();
  psc->sc_vVelocity = Vector3f(1.0f, 2.0f, 3.0f);
  psc->sc_pbsPlaying = memNew<CWAVStreamingSound>();
  psc->sc_psfFeeder = memNew<CWAVSoundFeeder>();
  psc->Clear();
  EXPECT_EQ(psc->sc_ulFlags, 0u);
  EXPECT_EQ(psc->sc_pbsPlaying.Get(), nullptr);
  EXPECT_EQ(psc->sc_psfFeeder, nullptr);
  EXPECT_TRUE(psc->sc_hsslList.IsNull());
  EXPECT_EQ(psc->sc_fVolume, 1.0f);
  EXPECT_EQ(psc->sc_fPitch, 1.0f);
  EXPECT_EQ(psc->sc_fHotSpot, 0.0f);
  EXPECT_EQ(psc->sc_fFallOff, 0.0f);
  EXPECT_EQ(psc->sc_fConeVolume, 1.0f);
  EXPECT_EQ(psc->sc_slInnerConeAngle, 360);
  EXPECT_EQ(psc->sc_slOuterConeAngle, 360);
  EXPECT_EQ(psc->sc_qvPlacement, QuatVect());
  EXPECT_EQ(psc->sc_qvPlacement.q.w, 0.0f);
  EXPECT_EQ(psc->sc_vVelocity, (Vector3f{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(psc->sc_iVoice, -1);
  memDeleteObject(psc);
}

// A current world with its sound list, and a counter of code-guard reports.
class SoundWorldTest : public SoundSystemTest {
protected:
  // The base goes first, so that metadata and sound tables are ready before a world and its lists
  // are made.
  void SetUp() override {
    SoundSystemTest::SetUp();
    m_pwo = memNew<CWorld>();
    wldSetCurrentWorld(m_pwo);
    s_ctGuards = 0;
    // The hook is a plain function pointer, so the lambda can't capture the fixture. That is why
    // the counter is static, and why it is set to zero for every test.
    m_pfOldHook = dbgSetCodeGuardHook([](const char *, int) { s_ctGuards++; });
    // A guard reports once and then stays silent until it is rearmed. Without this call a guard
    // that fired in an earlier test would go uncounted here.
    dbgRearmCodeGuards();
  }
  // Removes the hook first, then lets go of the world by clearing both the current world and the
  // fixture's reference. The sound tables are cleared last, when the fixture no longer holds the
  // world.
  void TearDown() override {
    dbgSetCodeGuardHook(m_pfOldHook);
    wldSetCurrentWorld(nullptr);
    m_pwo = nullptr;
    SoundSystemTest::TearDown();
  }
  // Follows the current world and not m_pwo: after a switch it gives the other world's list. It
  // dereferences the result, so a world must be current.
  CSoundSyncList &List() { return *wldGetSoundSyncList(); }
  // The source comes with its channel already made, but is not initialised and so is on no list
  // yet. The caller deletes it.
  static CSoundSource *NewSource(ULONG ulFlags, bool bWithSound) {
    CSoundSource *pss = memNew<CSoundSource>();
    pss->ss_pscChannel->sc_ulFlags = ulFlags;
    if (bWithSound) pss->ss_pscChannel->sc_pbsPlaying = memNew<CWAVStreamingSound>();
    return pss;
  }

  static inline int s_ctGuards = 0;
  // Keeps the first world alive while a test makes another world current, or none.
  Ptr<CWorld> m_pwo;
  FCodeGuardHook m_pfOldHook = nullptr;
};

TEST_F(SoundWorldTest, TheWorldGetsASoundListInItsStartState) {
  ASSERT_NE(m_pwo->wo_psslSoundList, nullptr);
  EXPECT_EQ(wldGetSoundSyncList(), m_pwo->wo_psslSoundList);
  EXPECT_EQ(List().ssl_tmListTime.value, 0);
  EXPECT_TRUE(List().ssl_bSuspended);
  EXPECT_FALSE(List().ssl_bMustInitialize);
  EXPECT_EQ(List().ssl_cscChannels.Count(), 0);
}

// Both conditions have to hold for a channel to be listed: the looping flag and a sound. The other
// two rows lack one of them.
TEST_F(SoundWorldTest, ALoopingSourceWithASoundRegistersItsChannelAndStoppingRemovesIt) {
  struct Case {
    const char *strWhat;
    ULONG ulFlags;
    bool bWithSound;
    bool bRegistered;
  } cases[] = {
      {"looping with a sound", SCF_LOOPING | SCF_3D, true, true},
      {"not looping", SCF_3D, true, false},
      {"looping without a sound", SCF_LOOPING, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    CSoundSource *pss = NewSource(c.ulFlags, c.bWithSound);
    pss->as_qvRelPlacement.v = Vector3f(1.0f, 2.0f, 3.0f);
    pss->Initialize();
    CSoundChannel &sc = *pss->ss_pscChannel;
    // The channel learns its list in all three cases; membership is a separate matter, checked
    // below.
    EXPECT_EQ(sc.sc_hsslList.Get(), &List());
    EXPECT_EQ(sc.sc_qvPlacement.v, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(List().ContainsChannel(&sc), c.bRegistered);
    // Initialising again does not list it twice.
    pss->Initialize();
    EXPECT_EQ(List().ssl_cscChannels.Count(), c.bRegistered ? 1 : 0);
    // Stopping has to work for a channel that isn't listed too, without a guard report. Deleting
    // the source afterwards stops the channel a second time, which must be just as quiet.
    sc.Stop();
    EXPECT_EQ(List().ssl_cscChannels.Count(), 0);
    EXPECT_EQ(sc.sc_pbsPlaying.Get(), nullptr);
    memDeleteObject(pss);
  }
  EXPECT_EQ(s_ctGuards, 0);
}

TEST_F(SoundWorldTest, TheChannelFollowsTheSourceAndLeavesTheListWithIt) {
  CSoundSource *pssA = NewSource(SCF_LOOPING, true);
  CSoundSource *pssB = NewSource(SCF_LOOPING, true);
  pssA->Initialize();
  pssB->Initialize();
  const QuatVect qvOld = pssA->as_qvAbsPlacement;
  QuatVect qvNew = QuatVect::Identity();
  qvNew.v = Vector3f(5.0f, 0.0f, -1.0f);
  // The new placement is stored before the notification, which passes both the old and the new one
  // to the source.
  pssA->as_qvAbsPlacement = qvNew;
  pssA->OnPlacementChanged(&qvOld, &qvNew);
  EXPECT_EQ(pssA->ss_pscChannel->sc_qvPlacement, qvNew);
  // Deleting a source stops its channel, which leaves the list; the other keeps its place.
  memDeleteObject(pssA);
  ASSERT_EQ(List().ssl_cscChannels.Count(), 1);
  EXPECT_EQ(List().ssl_cscChannels[0], pssB->ss_pscChannel);
  memDeleteObject(pssB);
  EXPECT_EQ(List().ssl_cscChannels.Count(), 0);
  EXPECT_EQ(s_ctGuards, 0);
}

TEST_F(SoundWorldTest, RemovingWhatTheListDoesNotHoldGuardsOnceAndChangesNothing) {
  CSoundChannel *pscHeld = memNew<CSoundChannel>();
  CSoundChannel *pscOther = memNew<CSoundChannel>();
  List().AddChannel(pscHeld);
  List().RemoveChannel(pscOther);
  // The repeated call meets the same guard, which has already reported, so the count stays at 1.
  List().RemoveChannel(pscOther);
  EXPECT_EQ(s_ctGuards, 1);
  ASSERT_EQ(List().ssl_cscChannels.Count(), 1);
  EXPECT_EQ(List().ssl_cscChannels[0], pscHeld);

  CSoundEnvironment *pse = memNew<CSoundEnvironment>();
  List().RemoveEnvironment(pse);
  List().RemoveEnvironment(pse);
  // The environment list has a guard of its own: one report from the channels and one from here
  // make 2, although four removals failed.
  EXPECT_EQ(s_ctGuards, 2);
  List().RemoveChannel(pscHeld);
  EXPECT_EQ(List().ssl_cscChannels.Count(), 0);
  memDeleteObject(pse);
  memDeleteObject(pscHeld);
  memDeleteObject(pscOther);
  EXPECT_EQ(s_ctGuards, 2);
}

TEST_F(SoundWorldTest, AnEnvironmentIsListedOnceAndLeavesTheListWhenDeleted) {
  CSoundEnvironment *pseA = memNew<CSoundEnvironment>();
  CSoundEnvironment *pseB = memNew<CSoundEnvironment>();
  pseA->Initialize();
  pseA->Initialize();
  pseB->Initialize();
  ASSERT_EQ(List().ssl_aseEnvironments.Count(), 2);
  memDeleteObject(pseA);
  ASSERT_EQ(List().ssl_aseEnvironments.Count(), 1);
  EXPECT_EQ(List().ssl_aseEnvironments[0], pseB);
  // Without a world the environment has no list to join or leave.
  wldSetCurrentWorld(nullptr);
  CSoundEnvironment *pseC = memNew<CSoundEnvironment>();
  pseC->Initialize();
  // Initialising without a world leaves the list handle null, and deleting such an environment
  // must not trip the guard.
  EXPECT_EQ(pseC->se_hsslList.Get(), nullptr);
  memDeleteObject(pseC);
  // Needed before the list is read again below, as the accessor works through the current world.
  wldSetCurrentWorld(m_pwo);
  memDeleteObject(pseB);
  EXPECT_EQ(List().ssl_aseEnvironments.Count(), 0);
  EXPECT_EQ(s_ctGuards, 0);
}

TEST_F(SoundWorldTest, AspectsInitialisedInAnotherWorldLeaveTheListOfTheFirst) {
  CSoundSource *pss = NewSource(SCF_LOOPING, true);
  CSoundEnvironment *pse = memNew<CSoundEnvironment>();
  pss->Initialize();
  pse->Initialize();
  // Remembered before the switch, because afterwards the accessor gives the other world's list.
  CSoundSyncList *psslFirst = &List();
  Ptr<CWorld> pwoOther = memNew<CWorld>();
  wldSetCurrentWorld(pwoOther);
  // Initialising again under a new world is a move: the aspect leaves the list it was on and joins
  // the current one. Each list is checked for this, 1 to 0 in the first and 0 to 1 in the second.
  pss->Initialize();
  pse->Initialize();
  EXPECT_EQ(psslFirst->ssl_cscChannels.Count(), 0);
  EXPECT_EQ(psslFirst->ssl_aseEnvironments.Count(), 0);
  EXPECT_EQ(List().ssl_cscChannels.Count(), 1);
  EXPECT_EQ(List().ssl_aseEnvironments.Count(), 1);
  memDeleteObject(pss);
  memDeleteObject(pse);
  EXPECT_EQ(List().ssl_cscChannels.Count(), 0);
  EXPECT_EQ(List().ssl_aseEnvironments.Count(), 0);
  // Switches back before pwoOther goes out of scope, so the second world isn't left as the current
  // one.
  wldSetCurrentWorld(m_pwo);
  EXPECT_EQ(s_ctGuards, 0);
}

TEST_F(SoundWorldTest, ACopiedSourceHasAChannelOfItsOwnWithoutTheFeederOrTheVoice) {
  CSndtRecordingModule rm;
  CSoundSource *pss = NewSource(SCF_LOOPING | SCF_MUSIC, true);
  CSoundChannel &sc = *pss->ss_pscChannel;
  sc.sc_fVolume = 0.5f;
  sc.sc_slInnerConeAngle = 90;
  // Gives the original a real voice and, next, a feeder. Otherwise the empty values in the copy
  // would prove nothing.
  sc.sc_iVoice = sfxAttachStreamVoice(22050, 1, 0, -1);
  sc.sc_psfFeeder = memNew<CWAVSoundFeeder>();
  pss->Initialize();

  // The target starts out empty, so the clone is a new object, returned through the meta pointer
  // and deleted by this test.
  CMetaPointer mpTarget;
  const CMetaPointer mp = objCloneObject(mpTarget, pss->mdGetDataType(), pss);
  CSoundSource *pssCopy = static_cast<CSoundSource *>(mp.mp_pObject);
  ASSERT_NE(pssCopy, nullptr);
  ASSERT_NE(pssCopy->ss_pscChannel, nullptr);
  const CSoundChannel &scCopy = *pssCopy->ss_pscChannel;
  EXPECT_NE(&scCopy, &sc);
  EXPECT_EQ(scCopy.sc_ulFlags, ULONG(SCF_LOOPING | SCF_MUSIC));
  EXPECT_EQ(scCopy.sc_fVolume, 0.5f);
  EXPECT_EQ(scCopy.sc_slInnerConeAngle, 90);
  // The sound is kept in the copy, in contrast to the feeder and the voice, so the copy can be
  // started by itself.
  EXPECT_NE(scCopy.sc_pbsPlaying.Get(), nullptr);
  // The feeder and the voice belong to the playing original.
  EXPECT_EQ(scCopy.sc_psfFeeder, nullptr);
  EXPECT_EQ(scCopy.sc_iVoice, -1);
  memDeleteObject(pssCopy);
  memDeleteObject(pss);
  EXPECT_EQ(List().ssl_cscChannels.Count(), 0);
  EXPECT_EQ(s_ctGuards, 0);
}

TEST_F(SoundWorldTest, StoppingAChannelStopsItsVoiceAndDeletesItsFeeder) {
  CSndtRecordingModule rm;
  CSoundChannel *psc = memNew<CSoundChannel>();
  psc->sc_iVoice = sfxAttachStreamVoice(22050, 1, 0, -1);
  ASSERT_GE(psc->sc_iVoice, 0);
  psc->sc_psfFeeder = memNew<CWAVSoundFeeder>();
  psc->sc_vVelocity = Vector3f(1.0f, 0.0f, 0.0f);
  psc->Stop();
  EXPECT_EQ(psc->sc_iVoice, -1);
  EXPECT_EQ(psc->sc_psfFeeder, nullptr);
  EXPECT_EQ(psc->sc_vVelocity, (Vector3f{0.0f, 0.0f, 0.0f}));
  // The recording module cleared the tables, so the voice attached above took slot 0. Buffer
  // handles start at 1, and a handle of 0 marks the slot as free again.
  EXPECT_EQ(sfxGetVoice(0)->sv_hBuffer, 0);
  memDeleteObject(psc);
}

} // namespace
