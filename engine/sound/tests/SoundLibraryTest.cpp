// The sound library's buffers and voices, over the dummy module and over a fake module that records the
// library's calls.

#include "engine/sound/SoundLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A module that logs every call, hands out distinct objects and answers as a test sets it up. Like a real
// module, deleting a buffer clears the entry's object field.
struct FakeModule {
  // Static because the function table holds plain function pointers, so the fake has no instance
  // to keep its log in. Tests clear it just before the action they check and then compare the
  // whole list, so an extra, lacking or reordered call fails them.
  static inline std::vector<std::string> astrCalls;
  // Only the addresses matter: they stand in for module objects and are distinct and non-null.
  static inline int aiObjects[64];
  static inline int iNextObject = 0;
  static inline bool bFailCreate = false;
  static inline BOOL bWantsPacket = 1;
  static inline BOOL bTakesPacket = 1;
  static inline BOOL bKeepsVoice = 0;
  static inline ULONG aulContext[2] = {7, 9};

  // The index wraps at 64, so a 65th object after one Install() would share its address with the
  // first.
  static void *NewObject() { return &aiObjects[iNextObject++ % 64]; }
  static void Log(const std::string &str) { astrCalls.push_back(str); }

  static void *CreateStatic(const void *, SLONG slSize, INDEX iFrequency, INDEX ctChannels,
                            SfxFormat eFormat) {
    // Logged before the failure switch is read, so a refused creation still shows up as a call.
    Log("static " + std::to_string(slSize) + " " + std::to_string(iFrequency) + " " +
        std::to_string(ctChannels) + " " + std::to_string(eFormat));
    return bFailCreate ? nullptr : NewObject();
  }
  static void *CreateStream(SLONG slPacket, INDEX ctPackets, INDEX iFrequency, INDEX ctChannels) {
    Log("stream " + std::to_string(slPacket) + " " + std::to_string(ctPackets) + " " +
        std::to_string(iFrequency) + " " + std::to_string(ctChannels));
    return bFailCreate ? nullptr : NewObject();
  }
  static void DeleteBuffer(SfxBuffer *psb) {
    Log("delete buffer");
    psb->sb_pModuleBuffer = nullptr;
  }
  static BOOL WantsPacket(SfxVoice *) {
    Log("wants");
    return bWantsPacket;
  }
  static BOOL Submit(SfxVoice *, const void *) {
    Log("submit");
    return bTakesPacket;
  }
  // A nonzero answer means the module keeps its voice object, and the library then leaves a static
  // voice's entry attached.
  static BOOL Stop(SfxVoice *, INDEX) {
    Log("stop");
    return bKeepsVoice;
  }
  static void *CreateVoice(SfxBuffer *psb, INDEX) {
    // The buffer's size goes into the log to show which buffer the voice was attached to when the
    // module was called: "voice 8192" means the new stream was already in place.
    Log("voice " + std::to_string(psb->sb_slSize));
    return NewObject();
  }
  // Unlike DeleteBuffer, this leaves the entry alone, so a null sv_pModuleVoice after a deletion
  // is the library's own work.
  static void DeleteVoice(SfxVoice *) { Log("delete voice"); }

  // Call it after Reset(), which puts the dummy's table back. It also clears the log and restores
  // the default answers, so a test sets its own answers afterwards.
  static void Install() {
    astrCalls.clear();
    iNextObject = 0;
    bFailCreate = false;
    bWantsPacket = bTakesPacket = 1;
    bKeepsVoice = 0;
    sfxFunctionTable.pCreateStaticBuffer = CreateStatic;
    sfxFunctionTable.pCreateStreamBuffer = CreateStream;
    sfxFunctionTable.pDeleteBuffer = DeleteBuffer;
    sfxFunctionTable.pVoiceWantsPacket = WantsPacket;
    sfxFunctionTable.pSubmitPacket = Submit;
    sfxFunctionTable.pStopVoice = Stop;
    sfxFunctionTable.pCreateVoice = CreateVoice;
    sfxFunctionTable.pDeleteVoice = DeleteVoice;
    // This entry is data, not a function: attaching stores the pointer in the voice and copies the
    // two words, 7 and 9.
    sfxFunctionTable.pVoiceContext = aulContext;
  }
};

using Calls = std::vector<std::string>;

class SoundLibraryTest : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // The tables, the function table and the settings are globals that outlive a test, hence the
  // reset on both sides of each one. The dummy goes in before the tables are cleared, so the fake
  // is no longer installed by then.
  static void Reset() {
    sfxInstallDummyAPI();
    sfxClearTables();
    // Creating a stream writes clamped values back to these variables, so they need restoring too.
    // The defaults give 8 packets of 8 * 1024 = 8192 bytes.
    sfx_ctStreamingPackets = 8;
    sfx_iStreamingPacketSize = 8;
  }
  static void UseFake() { FakeModule::Install(); }

  // The fake ignores the sample pointer, so under it slSize is just a number to record.
  static SFXHANDLE Static(SLONG slSize = 1000, INDEX ctChannels = 1) {
    static const short asSamples[1] = {0};
    return sfxCreateStaticBuffer(asSamples, slSize, 22050, ctChannels, SFX_PCM);
  }
};

// The sum of 0x100 (active), 0x100000 (bit 20) and 0xF8000000 (bits 27-31). The library sets these
// on each attach, on top of the flags the caller passes.
constexpr ULONG ATTACH_BITS = 0xF8100100UL; // active, and the module's bits 20 and 27-31

// PCM counts two bytes per sample and channel: 44100 * 2 * 2 = 176400 bytes make one second, and
// 22050 bytes at 22050 * 2 = 44100 per second make half of one.
TEST_F(SoundLibraryTest, StaticBufferLastsItsSizeOverItsByteRate) {
  struct Case {
    INDEX iFrequency, ctChannels;
    SfxFormat eFormat;
    SLONG slSize;
    FLOAT fSeconds;
    ULONG ulFormat;
  } aCases[] = {
      {44100, 2, SFX_PCM, 176400, 1.0f, SFXBF_STEREO},
      {22050, 1, SFX_PCM, 22050, 0.5f, 0},
      // 22050 x 36 / 64 = 12403.125 bytes per second.
      {22050, 1, SFX_ADPCM64, 12403, 12403.0f / 12403.125f, SFXBF_ADPCM},
      {11025, 2, SFX_ADPCM64, 12403, 1.0f / 1.0000101f, SFXBF_ADPCM | SFXBF_STEREO},
      // A zero rate would divide by zero: the length is unknown instead.
      {0, 1, SFX_PCM, 1000, 0.0f, 0},
  };
  for (const Case &c : aCases) {
    const SFXHANDLE h = sfxCreateStaticBuffer(nullptr, c.slSize, c.iFrequency, c.ctChannels, c.eFormat);
    ASSERT_NE(h, 0);
    // The ADPCM cases lie about 0.00001 below one second, ten times the tolerance, so a byte rate
    // cut to the whole number 12403 would fail here.
    EXPECT_NEAR(sfxGetBufferLength(h), c.fSeconds, 1e-6f) << c.iFrequency << " " << c.eFormat;
    const SfxBuffer &sb = *sfxGetBuffer(h);
    EXPECT_EQ(sb.sb_ulFormat, c.ulFormat);
    EXPECT_EQ(sb.sb_slSize, c.slSize);
    // A static buffer counts as a ring of one packet.
    EXPECT_EQ(sb.sb_ctPackets, 1);
    EXPECT_EQ(sb.sb_iFrequency, c.iFrequency);
  }
}

// Handles start at 1, which leaves 0 to report failure. An entry counts as taken while its object
// field is set, so with the dummy a deleted handle is not given out again.
TEST_F(SoundLibraryTest, DummyHandsOutHandlesFromOneAndKeepsDeletedEntries) {
  EXPECT_EQ(Static(), 1);
  EXPECT_EQ(Static(), 2);
  sfxDeleteBuffer(2);
  sfxDeleteBuffer(1);
  // The dummy never frees its objects, so the entries stay taken.
  EXPECT_EQ(sfxGetBufferTableSize(), 2);
  EXPECT_EQ(Static(), 3);
  // Attaching reads the dummy's context: two zeros.
  const INDEX iVoice = sfxAttachStaticVoice(1, 0, -1);
  ASSERT_EQ(iVoice, 0);
  const SfxVoice &sv = *sfxGetVoice(iVoice);
  EXPECT_NE(sv.sv_pulContext, nullptr);
  EXPECT_EQ(sv.sv_aulContext[0], 0u);
  EXPECT_EQ(sv.sv_aulContext[1], 0u);
}

// Only free entries at the end are cut off. Deleting 3 shrinks the table to 2, but deleting 1
// leaves it at 2 because entry 2 is still in use; the next creation then fills the gap at 1.
TEST_F(SoundLibraryTest, DeletingTheLastBufferShrinksTheTableAndAMiddleOneIsReused) {
  UseFake();
  ASSERT_EQ(Static(), 1);
  ASSERT_EQ(Static(), 2);
  ASSERT_EQ(Static(), 3);
  sfxDeleteBuffer(3);
  EXPECT_EQ(sfxGetBufferTableSize(), 2);
  sfxDeleteBuffer(1);
  EXPECT_EQ(sfxGetBufferTableSize(), 2);
  // A freed entry inside the table can still be asked for its length and answers 0.
  EXPECT_EQ(sfxGetBufferLength(1), 0.0f);
  EXPECT_EQ(Static(), 1);
  sfxDeleteBuffer(2);
  sfxDeleteBuffer(1);
  // At least one entry stays.
  EXPECT_EQ(sfxGetBufferTableSize(), 1);
}

TEST_F(SoundLibraryTest, AFailedCreationGivesNoHandle) {
  UseFake();
  FakeModule::bFailCreate = true;
  EXPECT_EQ(Static(), 0);
  EXPECT_EQ(sfxCreateStreamBuffer(22050, 1), 0);
  // Attaching a stream voice makes its own ring first, so when that fails no voice entry may be
  // left behind.
  EXPECT_EQ(sfxAttachStreamVoice(22050, 1, 0, -1), -1);
  EXPECT_EQ(sfxGetVoiceTableSize(), 0);
}

// These arguments are refused before the module is called and before either table grows, unlike a
// failed creation, which the module does see.
TEST_F(SoundLibraryTest, NonsenseSizesAndChannelCountsReachNoModule) {
  UseFake();
  static const short asSamples[4] = {};
  EXPECT_EQ(sfxCreateStaticBuffer(asSamples, -8, 22050, 1, SFX_PCM), 0);
  EXPECT_EQ(sfxCreateStaticBuffer(asSamples, 8, 22050, 0, SFX_PCM), 0);
  EXPECT_EQ(sfxCreateStreamBuffer(22050, 0), 0);
  EXPECT_EQ(sfxAttachStreamVoice(22050, -1, 0, -1), -1);
  EXPECT_EQ(FakeModule::astrCalls, Calls{});
  EXPECT_EQ(sfxGetBufferTableSize(), 0);
  EXPECT_EQ(sfxGetVoiceTableSize(), 0);
}

// Voices 3 and 4 share static buffer 2, while voice 1 plays a stream of its own and must survive
// the deletion.
TEST_F(SoundLibraryTest, DeletingABufferReleasesItsVoices) {
  UseFake();
  const SFXHANDLE hStream = sfxCreateStreamBuffer(22050, 1);
  const SFXHANDLE hStatic = Static();
  ASSERT_EQ(sfxAttachStaticVoice(hStatic, 0, 3), 3);
  ASSERT_EQ(sfxAttachStaticVoice(hStatic, 0, 4), 4);
  ASSERT_EQ(sfxAttachStreamVoice(22050, 1, 0, 1), 1);
  // One static voice plays: the module made its voice object.
  sfxGetVoice(4)->sv_pModuleVoice = FakeModule::NewObject();
  FakeModule::astrCalls.clear();
  sfxDeleteBuffer(hStatic);
  // Two voices are released but only one "delete voice" is logged, since voice 3 had no module
  // object. Voices go before the buffer they play.
  EXPECT_EQ(FakeModule::astrCalls, (Calls{"delete voice", "delete buffer"}));
  EXPECT_EQ(sfxGetVoice(4)->sv_hBuffer, 0);
  EXPECT_EQ(sfxGetVoice(4)->sv_pModuleVoice, nullptr);
  EXPECT_EQ(sfxGetVoice(3)->sv_hBuffer, 0);
  EXPECT_EQ(sfxGetVoice(3)->sv_ulFlags, 0u);
  // Handle 3, because attaching a stream voice creates a new buffer instead of using hStream,
  // which is handle 1.
  EXPECT_EQ(sfxGetVoice(1)->sv_hBuffer, 3);
  (void)hStream;
}

// The packet count is held to 2..16 and the packet size to 1..32 units of 1024 bytes. For example,
// 40 and 100 become 16 packets of 32 * 1024 = 32768 bytes, and -3 and -1 become 2 packets of 1024.
TEST_F(SoundLibraryTest, StreamingSettingsAreClampedAndWrittenBack) {
  UseFake();
  struct Case {
    INDEX ctPackets, iSize, ctClamped, iSizeClamped;
  } aCases[] = {{40, 100, 16, 32}, {0, 0, 2, 1},     {-3, -1, 2, 1},
                {5, 3, 5, 3},      {16, 32, 16, 32}, {2, 1, 2, 1}};
  for (const Case &c : aCases) {
    sfx_ctStreamingPackets = c.ctPackets;
    sfx_iStreamingPacketSize = c.iSize;
    FakeModule::astrCalls.clear();
    const SFXHANDLE h = sfxCreateStreamBuffer(44100, 2);
    ASSERT_NE(h, 0);
    // The clamped values must appear in the settings themselves, not just in the new buffer.
    EXPECT_EQ(sfx_ctStreamingPackets, c.ctClamped);
    EXPECT_EQ(sfx_iStreamingPacketSize, c.iSizeClamped);
    const std::string strExpected =
        "stream " + std::to_string(c.iSizeClamped * 1024) + " " + std::to_string(c.ctClamped) + " 44100 2";
    EXPECT_EQ(FakeModule::astrCalls, (Calls{strExpected}));
    const SfxBuffer &sb = *sfxGetBuffer(h);
    EXPECT_EQ(sb.sb_slSize, c.iSizeClamped * 1024);
    EXPECT_EQ(sb.sb_ctPackets, c.ctClamped);
    EXPECT_EQ(sb.sb_ulFormat, SFXBF_STEREO);
    // The packet's bytes over the sample rate of both channels.
    EXPECT_FLOAT_EQ(sb.sb_fDuration, c.iSizeClamped * 1024 / 88200.0f);
    sfxDeleteBuffer(h);
  }
}

// The expected flags are the caller's plus ATTACH_BITS, except that SFXVF_3D is dropped for the
// two-channel buffer.
TEST_F(SoundLibraryTest, AttachingSetsGainsFlagsAndContext) {
  UseFake();
  const SFXHANDLE hMono = Static(1000, 1);
  const SFXHANDLE hStereo = Static(1000, 2);
  FakeModule::astrCalls.clear();
  struct Case {
    SFXHANDLE h;
    ULONG ulFlags, ulExpected;
  } aCases[] = {
      {hMono, SFXVF_3D | SFXVF_LOOPING, ATTACH_BITS | SFXVF_3D | SFXVF_LOOPING},
      // A stereo sound is never placed in 3-D.
      {hStereo, SFXVF_3D | SFXVF_SPEECH, ATTACH_BITS | SFXVF_SPEECH},
      {hMono, SFXVF_BIT9, ATTACH_BITS | SFXVF_BIT9},
  };
  for (const Case &c : aCases) {
    const INDEX iVoice = sfxAttachStaticVoice(c.h, c.ulFlags, -1);
    ASSERT_GE(iVoice, 0);
    const SfxVoice &sv = *sfxGetVoice(iVoice);
    EXPECT_EQ(sv.sv_ulFlags, c.ulExpected);
    EXPECT_EQ(sv.sv_hBuffer, c.h);
    EXPECT_EQ(sv.sv_afGain[0], 1.0f);
    EXPECT_EQ(sv.sv_afGain[1], 1.0f);
    EXPECT_EQ(sv.sv_pulContext, FakeModule::aulContext);
    EXPECT_EQ(sv.sv_aulContext[0], 7u);
    EXPECT_EQ(sv.sv_aulContext[1], 9u);
  }
  // Static voices reach the module only when they play.
  EXPECT_EQ(FakeModule::astrCalls, Calls{});
  EXPECT_EQ(sfxGetVoiceTableSize(), 3);
}

// Entry 2 changes from a static voice to a stream voice, so whatever the former voice left there
// must not leak into the new one.
TEST_F(SoundLibraryTest, AStreamVoiceGetsAModuleVoiceAndClearedWords) {
  UseFake();
  // A former static voice in the same entry, with the words the module had written.
  const SFXHANDLE hStatic = Static();
  ASSERT_EQ(sfxAttachStaticVoice(hStatic, 0, 2), 2);
  SfxVoice *psv = sfxGetVoice(2);
  psv->sv_aulModuleA[0] = psv->sv_aulModuleA[1] = 5;
  psv->sv_aulModuleC[0] = psv->sv_aulModuleC[1] = 6;
  // Set apart from the other module words because attaching clears those and keeps this one.
  psv->sv_ulModuleB = 4;
  // Marked as playing to show that taking the voice away also clears the flag on its former
  // buffer.
  sfxGetBuffer(hStatic)->sb_bPlaying = 1;
  FakeModule::astrCalls.clear();

  ASSERT_EQ(sfxAttachStreamVoice(22050, 1, SFXVF_SPEECH | SFXVF_3D, 2), 2);
  EXPECT_EQ(FakeModule::astrCalls, (Calls{"stream 8192 8 22050 1", "voice 8192"}));
  psv = sfxGetVoice(2);
  // Looping and started are added without being asked for: a stream's ring runs from the moment it
  // is attached. SFXVF_3D stays because this stream is mono.
  EXPECT_EQ(psv->sv_ulFlags, ATTACH_BITS | SFXVF_SPEECH | SFXVF_3D | SFXVF_LOOPING | SFXVF_STARTED);
  EXPECT_EQ(psv->sv_aulModuleA[0] | psv->sv_aulModuleA[1] | psv->sv_aulModuleC[0] | psv->sv_aulModuleC[1],
            0u);
  EXPECT_EQ(psv->sv_ulModuleB, 4u);
  EXPECT_NE(psv->sv_pModuleVoice, nullptr);
  EXPECT_EQ(psv->sv_hBuffer, 2);
  EXPECT_EQ(sfxGetBuffer(hStatic)->sb_bPlaying, 0);
  EXPECT_EQ(sfxGetStreamPacketSize(2), 8192);
  EXPECT_EQ(sfxGetStreamPacketCount(2), 8);

  // Re-attaching a stream releases the former stream and its module voice once.
  FakeModule::astrCalls.clear();
  ASSERT_EQ(sfxAttachStreamVoice(44100, 2, 0, 2), 2);
  // The new ring is made before the old one is released, so it cannot take over handle 2 and gets
  // 3.
  EXPECT_EQ(FakeModule::astrCalls,
            (Calls{"stream 8192 8 44100 2", "delete voice", "delete buffer", "voice 8192"}));
  EXPECT_EQ(sfxGetVoice(2)->sv_hBuffer, 3);
  EXPECT_EQ(sfxGetBuffer(2)->sb_pModuleBuffer, nullptr);
}

TEST_F(SoundLibraryTest, VoiceIndicesAboveTheLimitAreRefused) {
  UseFake();
  const SFXHANDLE h = Static();
  FakeModule::astrCalls.clear();
  // One above the limit, the largest 32-bit value, where adding one would overflow, and -2, since
  // -1 is the only negative index with a meaning.
  for (INDEX iVoice : {SFX_MAX_VOICE_INDEX + 1, 0x7FFFFFFF, -2}) {
    EXPECT_EQ(sfxAttachStaticVoice(h, 0, iVoice), -1) << iVoice;
    EXPECT_EQ(sfxAttachStreamVoice(22050, 1, 0, iVoice), -1) << iVoice;
  }
  // Nothing was made for a refused index: no module call, no voice entry, no stream buffer.
  EXPECT_EQ(FakeModule::astrCalls, Calls{});
  EXPECT_EQ(sfxGetVoiceTableSize(), 0);
  EXPECT_EQ(sfxGetBufferTableSize(), 1);

  // The limit itself is allowed; the entries before it are free and cleared.
  EXPECT_EQ(sfxAttachStaticVoice(h, 0, SFX_MAX_VOICE_INDEX), SFX_MAX_VOICE_INDEX);
  // Attaching at an explicit index grows the table to that index plus one.
  EXPECT_EQ(sfxGetVoiceTableSize(), SFX_MAX_VOICE_INDEX + 1);
  EXPECT_EQ(sfxGetVoice(100)->sv_hBuffer, 0);
  EXPECT_EQ(sfxGetVoice(100)->sv_ulFlags, 0u);
  // A free entry below it is still found.
  EXPECT_EQ(sfxAttachStaticVoice(h, 0, -1), 0);
}

// One buffer serves all the voices. Free entries are handed out from the lowest index up, and the
// limit is itself a valid index, so the table holds SFX_MAX_VOICE_INDEX + 1 voices.
TEST_F(SoundLibraryTest, AFullVoiceTableRefusesAnyFreeVoice) {
  const SFXHANDLE h = Static();
  for (INDEX i = 0; i <= SFX_MAX_VOICE_INDEX; i++) {
    ASSERT_EQ(sfxAttachStaticVoice(h, 0, -1), i);
  }
  EXPECT_EQ(sfxAttachStaticVoice(h, 0, -1), -1);
  EXPECT_EQ(sfxAttachStreamVoice(22050, 1, 0, -1), -1);
  EXPECT_EQ(sfxGetVoiceTableSize(), SFX_MAX_VOICE_INDEX + 1);
}

TEST_F(SoundLibraryTest, StoppingAVoice) {
  UseFake();
  struct Case {
    const char *strWhat;
    bool bStream;
    BOOL bModuleKeeps;
    bool bEntryKept;
    Calls astrCalls;
  } aCases[] = {
      {"static, kept by the module", false, 1, true, {"stop"}},
      {"static, not kept", false, 0, false, {"stop", "delete voice"}},
      // A stream is never kept: its ring goes too.
      {"stream", true, 1, false, {"stop", "delete voice", "delete buffer"}},
  };
  for (const Case &c : aCases) {
    // SetUp() runs once for the whole test, so each case clears the tables itself to get voice
    // index 0 again.
    Reset();
    UseFake();
    FakeModule::bKeepsVoice = c.bModuleKeeps;
    const SFXHANDLE h = c.bStream ? sfxCreateStreamBuffer(22050, 1) : Static();
    INDEX iVoice =
        c.bStream ? sfxAttachStreamVoice(22050, 1, 0, -1) : sfxAttachStaticVoice(h, SFXVF_STARTED, -1);
    ASSERT_EQ(iVoice, 0) << c.strWhat;
    SfxVoice *psv = sfxGetVoice(iVoice);
    // The module's own voice object of a static voice, as made when it plays.
    if (!c.bStream) psv->sv_pModuleVoice = FakeModule::NewObject();
    // This and the next lines dirty what stopping has to clear, so that the zeros checked below
    // prove something.
    psv->sv_ulFlags |= SFXVF_BIT9;
    psv->sv_aulModuleC[0] = psv->sv_aulModuleC[1] = 3;
    // Read from the voice, because a stream voice plays its own ring and not h, and read before
    // stopping, because that may clear the field.
    const SFXHANDLE hAttached = psv->sv_hBuffer;
    sfxGetBuffer(hAttached)->sb_bPlaying = 1;
    FakeModule::astrCalls.clear();

    sfxStopVoice(iVoice);
    EXPECT_EQ(FakeModule::astrCalls, c.astrCalls) << c.strWhat;
    EXPECT_EQ(sfxGetBuffer(hAttached)->sb_bPlaying, 0) << c.strWhat;
    psv = sfxGetVoice(iVoice);
    EXPECT_EQ(psv->sv_hBuffer, c.bEntryKept ? hAttached : 0) << c.strWhat;
    // These flags go in all three cases, even when the module keeps the voice and the entry stays
    // attached.
    EXPECT_EQ(psv->sv_ulFlags & (SFXVF_STARTED | SFXVF_ACTIVE | SFXVF_BIT9), 0u) << c.strWhat;
    EXPECT_EQ(psv->sv_aulModuleC[0] | psv->sv_aulModuleC[1], 0u) << c.strWhat;
    (void)h;
  }
}

// A poll passes on the module's answer while the ring matches the settings. Otherwise it rebuilds
// the ring and answers 0 without asking the module.
TEST_F(SoundLibraryTest, ChangedSettingsRecreateTheStreamOnPoll) {
  UseFake();
  const INDEX iVoice = sfxAttachStreamVoice(32000, 2, 0, -1);
  ASSERT_EQ(iVoice, 0);
  FakeModule::astrCalls.clear();
  EXPECT_EQ(sfxPollStreamVoice(iVoice), 1);
  FakeModule::bWantsPacket = 0;
  EXPECT_EQ(sfxPollStreamVoice(iVoice), 0);
  EXPECT_EQ(FakeModule::astrCalls, (Calls{"wants", "wants"}));

  sfx_ctStreamingPackets = 40;
  FakeModule::bWantsPacket = 1;
  FakeModule::astrCalls.clear();
  EXPECT_EQ(sfxPollStreamVoice(iVoice), 0);
  EXPECT_EQ(sfx_ctStreamingPackets, 16);
  // The old ring is released before the new one is made, the reverse of re-attaching. The rate and
  // channel count, 32000 and 2, are carried over from the old ring.
  EXPECT_EQ(FakeModule::astrCalls,
            (Calls{"delete voice", "delete buffer", "stream 8192 16 32000 2", "voice 8192"}));
  EXPECT_EQ(sfxGetStreamPacketCount(iVoice), 16);
  const SfxVoice &sv = *sfxGetVoice(iVoice);
  EXPECT_NE(sv.sv_pModuleVoice, nullptr);
  EXPECT_EQ(sfxGetBuffer(sv.sv_hBuffer)->sb_ulFormat, SFXBF_STEREO);
  EXPECT_EQ(sfxGetBuffer(sv.sv_hBuffer)->sb_iFrequency, 32000);

  // The new ring matches the settings: the module is asked again.
  FakeModule::astrCalls.clear();
  EXPECT_EQ(sfxPollStreamVoice(iVoice), 1);
  EXPECT_EQ(FakeModule::astrCalls, (Calls{"wants"}));

  // When the new ring cannot be made, the voice is left with neither buffer nor module voice.
  sfx_iStreamingPacketSize = 4;
  FakeModule::bFailCreate = true;
  EXPECT_EQ(sfxPollStreamVoice(iVoice), 0);
  EXPECT_EQ(sfxGetVoice(iVoice)->sv_hBuffer, 0);
  EXPECT_EQ(sfxGetVoice(iVoice)->sv_pModuleVoice, nullptr);
  // Polling a voice that has lost its buffer is allowed and answers 0.
  EXPECT_EQ(sfxPollStreamVoice(iVoice), 0);
}

// With 3 packets of 2 * 1024 = 2048 bytes, the next index runs 1, 2, then wraps to 0. The refused
// third step changes neither the index nor the byte count, so the same packet can be offered
// again.
TEST_F(SoundLibraryTest, SubmittedPacketsAdvanceTheRingAndCountBytes) {
  UseFake();
  sfx_ctStreamingPackets = 3;
  sfx_iStreamingPacketSize = 2;
  const INDEX iVoice = sfxAttachStreamVoice(22050, 1, 0, -1);
  static const char acPacket[2048] = {};
  const SfxBuffer *psb = sfxGetBuffer(sfxGetVoice(iVoice)->sv_hBuffer);
  struct Step {
    BOOL bTaken;
    INDEX iNext;
    UQUAD uqBytes;
  } aSteps[] = {{1, 1, 2048}, {1, 2, 4096}, {0, 2, 4096}, {1, 0, 6144}, {1, 1, 8192}};
  for (const Step &s : aSteps) {
    FakeModule::bTakesPacket = s.bTaken;
    EXPECT_EQ(sfxSubmitPacket(iVoice, acPacket), s.bTaken);
    EXPECT_EQ(psb->sb_iNextPacket, s.iNext);
    EXPECT_EQ(sfxGetVoice(iVoice)->sv_uqSubmitted, s.uqBytes);
  }
  // A static voice takes no packets.
  const INDEX iStatic = sfxAttachStaticVoice(Static(), 0, -1);
  FakeModule::astrCalls.clear();
  EXPECT_EQ(sfxSubmitPacket(iStatic, acPacket), 0);
  EXPECT_EQ(sfxPollStreamVoice(iStatic), 0);
  EXPECT_EQ(FakeModule::astrCalls, Calls{});
}

TEST_F(SoundLibraryTest, InvalidHandlesAndIndicesDoNothing) {
  UseFake();
  const SFXHANDLE h = Static();
  FakeModule::astrCalls.clear();
  static const char acPacket[16] = {};
  // Zero, a negative, one past the last handle and one far outside the table.
  for (SFXHANDLE hBad : {0, -1, h + 1, 1000}) {
    EXPECT_EQ(sfxGetBufferLength(hBad), 0.0f);
    EXPECT_EQ(sfxAttachStaticVoice(hBad, 0, -1), -1);
    sfxDeleteBuffer(hBad);
  }
  // Index 0 is bad here as well, because no voice has been attached yet.
  for (INDEX iBad : {-1, 0, 5, 5000}) {
    sfxStopVoice(iBad);
    EXPECT_EQ(sfxPollStreamVoice(iBad), 0);
    EXPECT_EQ(sfxSubmitPacket(iBad, acPacket), 0);
    EXPECT_EQ(sfxGetStreamPacketSize(iBad), 0);
    EXPECT_EQ(sfxGetStreamPacketCount(iBad), 0);
  }
  EXPECT_EQ(FakeModule::astrCalls, Calls{});
  EXPECT_EQ(sfxGetBufferTableSize(), 1);
  EXPECT_EQ(sfxGetVoiceTableSize(), 0);
}

} // namespace
