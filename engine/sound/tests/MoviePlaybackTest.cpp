// Movie playback without a decoder: the tests write the movie sound's ring themselves and watch what its
// feeder hands to a recording sound module; channels leave their list and clear their texture.

#include "engine/sound/MoviePlayback.h"

#include "core/base/CodeGuard.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/LogWatch.h"
#include "engine/gfx/MovieTexture.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

// A decoder that notes the channels handed to it and its own deletion.
class CMptFeeder : public CMovieFeeder {
  MD_DECLARE_CLASS(CMptFeeder)
public:
  // These are static because a feeder is made through memNew and may be gone by the time a test
  // looks; they outlive a test, so a test that reads them resets them first.
  static inline std::vector<CMovieChannel *> s_apmcRead;
  static inline INDEX s_ctDeleted = 0;
  ~CMptFeeder() override { s_ctDeleted++; }
  void OnChannelRead(CMovieChannel *pmc) override { s_apmcRead.push_back(pmc); }
};

MD_MODULE("SoundTest");
MD_BEGIN_CLASS(CMptFeeder, CMovieFeeder, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

using Bytes = std::vector<UBYTE>;

// Called from every SetUp, but the static local runs the registrations once per process. The
// test's own module, which holds CMptFeeder, comes last, after the core types and the engine's
// modules.
void RegisterMovieMetadataOnce() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("SoundTest");
    return true;
  }();
  (void)s_bDone;
}

// A module that takes packets while the test lets it and keeps a copy of each.
struct RecordingModule {
  // The state is static because the function table takes plain function pointers, which carry no
  // object with them.
  static inline std::vector<Bytes> aaubPackets;
  static inline INDEX ctWanted = 0;
  static inline int iVoiceObject = 0;

  // The limit counts all packets since Install, not those of one update: with ctWanted at 1, a
  // second packet is refused until a test raises it.
  static BOOL WantsPacket(SfxVoice *) { return INDEX(aaubPackets.size()) < ctWanted; }
  static BOOL Submit(SfxVoice *psv, const void *pvPacket) {
    // The call passes no size, so it is taken from the buffer that the voice names. The bytes are
    // copied so that a test can check them after later packets and after the feeder is deleted.
    const SLONG slSize = sfxGetBuffer(psv->sv_hBuffer)->sb_slSize;
    const auto *pub = static_cast<const UBYTE *>(pvPacket);
    aaubPackets.emplace_back(pub, pub + slSize);
    return TRUE;
  }
  static void *CreateVoice(SfxBuffer *, INDEX) { return &iVoiceObject; }
  // The dummy goes in first and the three entries are replaced afterwards, so that they override
  // its own; the other entries stay the dummy's.
  static void Install(INDEX ctPackets) {
    sfxInstallDummyAPI();
    sfxClearTables();
    aaubPackets.clear();
    ctWanted = ctPackets;
    sfxFunctionTable.pVoiceWantsPacket = WantsPacket;
    sfxFunctionTable.pSubmitPacket = Submit;
    sfxFunctionTable.pCreateVoice = CreateVoice;
  }
};

// The byte that the decoder wrote at a ring index: distinct enough that a shifted copy shows.
UBYTE RingByte(INDEX iRing) {
  // Values run from 1 to 251, so a ring byte can't be mistaken for zero padding. The division term
  // keeps the pattern from repeating every 251 bytes: index 0 gives 1, while index 251 gives (1757
  // + 1) % 251 + 1 = 2.
  return UBYTE((iRing * 7 + iRing / 251) % 251 + 1);
}

class MoviePlaybackTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterMovieMetadataOnce();
    // Tests count the guard's log lines, so a guard that fired in an earlier test has to be able
    // to report again.
    dbgRearmCodeGuards();
    // No packet is wanted at first, so nothing is recorded until a test raises ctWanted.
    RecordingModule::Install(0);
    sfx_ctStreamingPackets = 8;
    // The size is in KB: the feeders here get packets of 8192 bytes.
    sfx_iStreamingPacketSize = 8;
    mpt_pms = memNew<CMovieSound>();
    mpt_pms->bs_iFrequency = 22050;
    mpt_pms->bs_ctChannels = 1;
    mpt_pms->bs_eFormat = SFX_PCM;
  }
  void TearDown() override {
    mpt_pms = nullptr;
    sfxInstallDummyAPI();
    sfxClearTables();
  }

  // A ring of 65536 bytes holding the offsets 100000 to 150000, and a transfer buffer of one packet.
  void FillRing(INDEX iStart = 100000, SLONG slFilled = 50000) {
    CMovieSound &ms = *mpt_pms;
    ms.ms_aubDataBuffer.New(65536);
    // The whole ring is filled, including the part that counts as not held, so a read that runs
    // past the held bytes shows non-zero values where padding belongs.
    for (INDEX i = 0; i < 65536; i++) ms.ms_aubDataBuffer[i] = RingByte(i);
    ms.ms_aubTransBuffer.New(8192);
    // With the defaults the held range itself wraps: offset 100000 lies at index 34464 and the
    // end, 150000, at index 18928. The end of the sound, ms_iBufferEnd, is left to the tests that
    // need one.
    ms.ms_iBufferStart = iStart;
    ms.ms_slBufferFilled = slFilled;
  }
  // What the ring holds at an absolute offset.
  static UBYTE HeldByte(INDEX iOffset) { return RingByte(iOffset % 65536); }

  // The caller deletes the feeder, and does so before TearDown lets go of the sound.
  CMovieSoundFeeder *StartedFeeder(INDEX iReadOffset) {
    auto *pmsf = static_cast<CMovieSoundFeeder *>(mpt_pms->CreateFeeder());
    const INDEX iVoice = pmsf->Start(-1, 0);
    EXPECT_GE(iVoice, 0);
    // Set after Start, because Start moves the read offset to the oldest held byte.
    pmsf->msf_slReadOffset = iReadOffset;
    return pmsf;
  }

  Ptr<CMovieSound> mpt_pms;
};

TEST_F(MoviePlaybackTest, ARingReadWrapsAtTheCapacityAndPadsWithZeros) {
  FillRing();
  // The read ends at 139192, below 150000, so every byte is held and this part tests the wrap
  // alone.
  const UBYTE *pub = mpt_pms->ReadRing(131000, 8192);
  ASSERT_NE(pub, nullptr);
  // 131000 lies at ring index 65464: 72 bytes to the ring's end, then 8120 from its start.
  for (INDEX i = 0; i < 72; i++) ASSERT_EQ(pub[i], RingByte(65464 + i)) << i;
  for (INDEX i = 72; i < 8192; i++) ASSERT_EQ(pub[i], RingByte(i - 72)) << i;

  // Only 1000 bytes are held past 149000.
  pub = mpt_pms->ReadRing(149000, 8192);
  // A read that is partly held still succeeds; the missing tail is zeros.
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(pub[0], HeldByte(149000));
  EXPECT_EQ(pub[999], HeldByte(149999));
  for (INDEX i = 1000; i < 8192; i++) ASSERT_EQ(pub[i], 0) << i;
  EXPECT_EQ(mpt_pms->GetAvailable(149000), 1000);
  // The end of what is held is a valid offset to ask about and has 0 bytes available, although
  // ReadRing refuses to read there.
  EXPECT_EQ(mpt_pms->GetAvailable(150000), 0);
}

TEST_F(MoviePlaybackTest, ReadsOutsideWhatIsHeldAreRefusedWithTheCodeGuard) {
  FillRing();
  struct Case {
    const char *strName;
    INDEX iOffset, ctBytes;
  } aCases[] = {
      {"before the start", 99999, 16},
      {"at the end of what is held", 150000, 16},
      {"past it", 160000, 16},
      {"more than the transfer buffer", 120000, 8193},
  };
  for (const Case &c : aCases) {
    // Rearmed for each case, so that each refusal logs its own line and the count of 1 holds for
    // every one.
    dbgRearmCodeGuards();
    CLogWatch lw;
    EXPECT_EQ(mpt_pms->ReadRing(c.iOffset, c.ctBytes), nullptr) << c.strName;
    EXPECT_EQ(lw.Count(CMT_ERROR, "Code guard"), 1) << c.strName;
  }
  // The second offset is 150001 and not 150000, since GetAvailable accepts the end itself.
  for (INDEX iOffset : {99999, 150001}) {
    dbgRearmCodeGuards();
    CLogWatch lw;
    EXPECT_EQ(mpt_pms->GetAvailable(iOffset), 0) << iOffset;
    EXPECT_EQ(lw.Count(CMT_ERROR, "Code guard"), 1) << iOffset;
  }
}

TEST_F(MoviePlaybackTest, ALaggingFeederSaysHowFarItSkipsAndGoesOnAtTheStart) {
  FillRing();
  CMovieSoundFeeder *pmsf = StartedFeeder(90000);
  // One packet is enough to show where reading resumes; a higher limit would let the same update
  // go on through the ring.
  RecordingModule::ctWanted = 1;
  CLogWatch lw;
  EXPECT_TRUE(pmsf->Update());
  EXPECT_EQ(lw.Count(CMT_WARNING, "Movie sound feeder is lagging behing movie source. Skipping 10000 bytes"), 1);
  ASSERT_EQ(RecordingModule::aaubPackets.size(), 1u);
  EXPECT_EQ(RecordingModule::aaubPackets[0][0], HeldByte(100000));
  EXPECT_EQ(RecordingModule::aaubPackets[0][8191], HeldByte(108191));
  // The skip lands on 100000 and one packet of 8192 bytes follows.
  EXPECT_EQ(pmsf->msf_slReadOffset, 108192);
  memDeleteObject(pmsf);
}

TEST_F(MoviePlaybackTest, TheLastShortPacketIsPaddedAndTheFeederEndsInTheSameUpdate) {
  FillRing();
  mpt_pms->ms_iBufferEnd = 150000;
  // The sound ends 4000 bytes further on, less than half a packet, so the other 4192 bytes must be
  // padding.
  CMovieSoundFeeder *pmsf = StartedFeeder(146000);
  ASSERT_EQ(pmsf->msf_slPacketSize, 8192);
  // The module would take eight packets, so a single one shows that the feeder stopped by itself.
  RecordingModule::ctWanted = 8;
  EXPECT_FALSE(pmsf->Update());
  ASSERT_EQ(RecordingModule::aaubPackets.size(), 1u);
  const Bytes &aub = RecordingModule::aaubPackets[0];
  EXPECT_EQ(aub[0], HeldByte(146000));
  EXPECT_EQ(aub[3999], HeldByte(149999));
  for (INDEX i = 4000; i < 8192; i++) ASSERT_EQ(aub[i], 0) << i;
  // The offset advances by the 4000 real bytes and stops at the end; counting the padding would
  // give 154192.
  EXPECT_EQ(pmsf->msf_slReadOffset, 150000);
  memDeleteObject(pmsf);
}

TEST_F(MoviePlaybackTest, AFeederWaitsForTheDecoderWhileTheRingHasLessThanAPacket) {
  struct Case {
    const char *strName;
    INDEX iEnd, iReadOffset;
    BOOL bResult;
    size_t ctPackets;
  } aCases[] = {
      // 50000 bytes held: six whole packets, then 848 bytes are too few while the end is unknown.
      {"end unknown", INT_MAX, 100000, TRUE, 6},
      // The end lies past what is held: the short packet cannot be read yet, and nothing is submitted.
      {"end beyond what is held", 152000, 150000, TRUE, 0},
      {"at the end", 150000, 150000, FALSE, 0},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    // Each case starts with no recorded packets and none wanted, so Start cannot add to the count
    // before the read offset is set.
    RecordingModule::Install(0);
    FillRing();
    mpt_pms->ms_iBufferEnd = c.iEnd;
    CMovieSoundFeeder *pmsf = StartedFeeder(c.iReadOffset);
    // This is far more than the ring can supply, so the number of packets depends on the ring and
    // the end offset alone.
    RecordingModule::ctWanted = 100;
    // TRUE means that the feeder is waiting for more data, FALSE that it has reached the end; both
    // can come without a packet.
    EXPECT_EQ(pmsf->Update(), c.bResult);
    EXPECT_EQ(RecordingModule::aaubPackets.size(), c.ctPackets);
    memDeleteObject(pmsf);
  }
}

TEST_F(MoviePlaybackTest, AFeederStartsAStreamVoiceAtTheOldestByteAndLeavesItsSoundWhenDeleted) {
  FillRing();
  auto *pmsf = static_cast<CMovieSoundFeeder *>(mpt_pms->CreateFeeder());
  EXPECT_FLOAT_EQ(mpt_pms->bs_tmLength, 100.0f);
  ASSERT_EQ(mpt_pms->ms_cmsfFeeders.Count(), 1);
  EXPECT_EQ(mpt_pms->ms_cmsfFeeders.GetIndex(pmsf), 0);

  const INDEX iVoice = pmsf->Start(-1, SCF_3D | SCF_VOICE);
  ASSERT_GE(iVoice, 0);
  EXPECT_EQ(pmsf->msf_iSoundSource, iVoice);
  EXPECT_EQ(pmsf->msf_slReadOffset, 100000);
  EXPECT_EQ(pmsf->msf_slPacketSize, 8192);
  const SfxVoice &sv = *sfxGetVoice(iVoice);
  // The two SCF flags given to Start arrive as their SFXVF counterparts, and Start adds
  // SFXVF_STARTED itself. The mask leaves other flags out of the comparison.
  EXPECT_EQ(sv.sv_ulFlags & (SFXVF_3D | SFXVF_SPEECH | SFXVF_STARTED), SFXVF_3D | SFXVF_SPEECH | SFXVF_STARTED);
  EXPECT_EQ(sfxGetBuffer(sv.sv_hBuffer)->sb_iFrequency, 22050);

  memDeleteObject(pmsf);
  // Without this removal the sound would keep a pointer to a deleted feeder.
  EXPECT_EQ(mpt_pms->ms_cmsfFeeders.Count(), 0);
}

TEST_F(MoviePlaybackTest, AStoppedChannelLeavesItsListInOrder) {
  // A handle names only objects on the engine heap.
  auto *pmsl = memNew<CMovieSyncList>();
  CMovieChannel *apmc[3];
  for (CMovieChannel *&pmc : apmc) {
    pmc = memNew<CMovieChannel>();
    pmc->mc_pmcImp->mci_ulFlags = MCF_PLAYING;
    // Membership has two sides, the channel's handle to the list and the list's pointer to the
    // channel; the test sets both by hand, since no movie is opened.
    pmc->mc_pmcImp->mci_hmslList = pmsl;
    pmsl->msl_cmcMovies.Add(pmc);
  }
  apmc[1]->Stop();
  EXPECT_EQ(apmc[1]->mc_pmcImp->mci_ulFlags & MCF_PLAYING, 0u);
  ASSERT_EQ(pmsl->msl_cmcMovies.Count(), 2);
  EXPECT_EQ(pmsl->msl_cmcMovies.GetIndex(apmc[0]), 0);
  EXPECT_EQ(pmsl->msl_cmcMovies.GetIndex(apmc[2]), 1);

  // Playing, but not in its list: the guard fires and the channel stops anyway.
  CLogWatch lw;
  apmc[1]->mc_pmcImp->mci_ulFlags = MCF_PLAYING;
  apmc[1]->Stop();
  EXPECT_EQ(lw.Count(CMT_ERROR, "Code guard"), 1);
  EXPECT_EQ(apmc[1]->mc_pmcImp->mci_ulFlags & MCF_PLAYING, 0u);
  EXPECT_EQ(pmsl->msl_cmcMovies.Count(), 2);
  // Deleting a playing channel takes it out of its list.
  memDeleteObject(apmc[0]);
  ASSERT_EQ(pmsl->msl_cmcMovies.Count(), 1);
  EXPECT_EQ(pmsl->msl_cmcMovies.GetIndex(apmc[2]), 0);
  memDeleteObject(apmc[1]);
  memDeleteObject(apmc[2]);
  // The third channel was still playing, so its deletion emptied the list; the second had already
  // stopped and left.
  EXPECT_EQ(pmsl->msl_cmcMovies.Count(), 0);
  // The list goes last because the channels refer to it while they are being deleted.
  memDelete(pmsl);
}

TEST_F(MoviePlaybackTest, ADeletedChannelClearsItsTextureAndLetsGoOfItsSound) {
  // The test's own Ptr keeps the texture alive, so its size can still be read after the channel is
  // gone.
  Ptr<CMovieTexture> pmt = memNew<CMovieTexture>();
  pmt->mt_pixWidth = 64;
  pmt->mt_pixHeight = 32;
  auto *pmc = memNew<CMovieChannel>();
  pmc->mc_pmcImp->mci_ptxTarget = pmt.Get();
  pmc->mc_pmcImp->mci_pmsTarget = mpt_pms.Get();
  pmc->mc_pmcImp->mci_pmfFeeder = nullptr;
  // One reference is the fixture's and the other the channel's, which its deletion gives back.
  EXPECT_EQ(mpt_pms->so_slReferences, 2);
  memDeleteObject(pmc);
  EXPECT_EQ(pmt->mt_pixWidth, 0);
  EXPECT_EQ(pmt->mt_pixHeight, 0);
  EXPECT_EQ(mpt_pms->so_slReferences, 1);
}

TEST_F(MoviePlaybackTest, AChannelHandsItselfToItsDecoderAfterReadingAndDeletesIt) {
  CMptFeeder::s_apmcRead.clear();
  CMptFeeder::s_ctDeleted = 0;
  auto *pmc = memNew<CMovieChannel>();
  // Without a decoder there is nobody to tell.
  pmc->OnAfterRead();
  // From here the channel owns the decoder, so the test does not delete it.
  pmc->mc_pmcImp->mci_pmfFeeder = memNew<CMptFeeder>();
  pmc->OnAfterRead();
  // One entry after two calls: the call made without a decoder left no trace.
  ASSERT_EQ(CMptFeeder::s_apmcRead.size(), 1u);
  EXPECT_EQ(CMptFeeder::s_apmcRead[0], pmc);
  memDeleteObject(pmc);
  EXPECT_EQ(CMptFeeder::s_ctDeleted, 1);
}

TEST_F(MoviePlaybackTest, TheMovieServiceRegistersTheResourceType) {
  resCreateResourceTypeRegistry();
  movRegisterMovieType();
  CResourceTypeInfo rti;
  ASSERT_TRUE(resGetResourceTypeInfo("CBaseMovie", rti, FALSE));
  EXPECT_EQ(rti.rti_strGroup, CString("Movies"));
  EXPECT_EQ(rti.rti_strMask, CString("*.ogv"));
  EXPECT_EQ(rti.rti_strClasses, CString("CBaseMovie"));
  EXPECT_EQ(rti.rti_strSingular, CString("Movie"));
  // The type is taken out while the registry still exists, so that the failed lookup shows the
  // removal itself.
  movUnregisterMovieType();
  EXPECT_FALSE(resGetResourceTypeInfo("CBaseMovie", rti, FALSE));
  resDeleteResourceTypeRegistry();
}

} // namespace
