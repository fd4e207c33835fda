// MP3 sounds through the decoder library: a tone encoded by lame at test time decodes to its rate,
// channels and pitch; the file type makes a streaming sound; a header the decoder refuses leaves the feeder
// silent; and without the library MP3 playing is disabled with one log line per attempt.

#include "SoundTestSupport.h"

#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/platform/Process.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/testing/LogWatch.h"
#include "engine/sound/MP3Decoder.h"
#include "engine/sound/MP3Sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// One second of a sine tone as 16-bit samples, every channel the same.
std::string ToneSamples(ULONG ulRate, UWORD uwChannels, DOUBLE dPitch) {
  std::string str;
  for (ULONG i = 0; i < ulRate; i++) {
    const SWORD sw = SWORD(std::lround(10000.0 * std::sin(2.0 * 3.14159265358979 * dPitch * i / ulRate)));
    for (UWORD c = 0; c < uwChannels; c++) str += sndtWord(UWORD(sw));
  }
  return str;
}

// The pitch of the first channel of 16-bit samples: upward zero crossings per second, counted away from the
// ends (where the encoder's delay and padding sit).
DOUBLE MeasurePitch(const std::string &strBytes, INDEX iRate, INDEX ctChannels) {
  const size_t ctFrames = strBytes.size() / (2 * size_t(ctChannels));
  const size_t iFirst = size_t(iRate) / 10, iLast = std::min(ctFrames, size_t(iRate) * 9 / 10);
  auto Sample = [&](size_t i) {
    const size_t ib = i * 2 * size_t(ctChannels);
    return SWORD(UBYTE(strBytes[ib]) | UBYTE(strBytes[ib + 1]) << 8);
  };
  int ctCrossings = 0;
  size_t iFirstCrossing = 0, iLastCrossing = 0;
  for (size_t i = iFirst + 1; i < iLast; i++) {
    if (Sample(i - 1) < 0 && Sample(i) >= 0) {
      if (ctCrossings == 0) iFirstCrossing = i;
      iLastCrossing = i;
      ctCrossings++;
    }
  }
  if (ctCrossings < 2) return 0.0;
  return DOUBLE(ctCrossings - 1) * iRate / DOUBLE(iLastCrossing - iFirstCrossing);
}

class MP3SoundTest : public ::testing::Test {
protected:
  void SetUp() override {
    sndtRegisterMetadata();
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  void TearDown() override {
    for (CResourceFile *prf : resGetFiles()) {
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  // Encodes a tone into "Data/<name>.mp3"; false (with the reason) when that cannot be done here.
  bool MakeToneMP3(const std::string &strName, ULONG ulRate, UWORD uwChannels, DOUBLE dPitch, std::string &strWhy) {
#if !defined(TELMORA_HAVE_MPG123) || !defined(TELMORA_LAME)
    (void)strName, (void)ulRate, (void)uwChannels, (void)dPitch;
#endif
#if !defined(TELMORA_HAVE_MPG123)
    strWhy = "built without the MP3 decoder";
    return false;
#elif !defined(TELMORA_LAME)
    strWhy = "lame is not installed";
    return false;
#else
    const std::string strWave = m_root.Write("Data/" + strName + ".wav",
                                             sndtWave({1, uwChannels, ulRate, 16, ""}, ToneSamples(ulRate, uwChannels, dPitch)));
    const std::string strMP3 = m_root.Host("Data/" + strName + ".mp3");
    const char *const astrArguments[] = {"--quiet", "-b", "128", strWave.c_str(), strMP3.c_str(), nullptr};
    const INDEX iExit = sysRunProgram(TELMORA_LAME, astrArguments, nullptr);
    if (iExit != 0) {
      strWhy = "lame failed with " + std::to_string(iExit);
      return false;
    }
    return true;
#endif
  }

  CSndtRoot m_root;
};

TEST_F(MP3SoundTest, ATonesMP3DecodesToItsRateChannelsAndPitch) {
  struct Case {
    const char *strName;
    ULONG ulRate;
    UWORD uwChannels;
    DOUBLE dPitch;
  } cases[] = {{"mono440", 44100, 1, 440.0}, {"stereo660", 22050, 2, 660.0}};
  CSndtRecordingModule rm;
  CSndtStreamingSettings ss(16, 4);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    std::string strWhy;
    if (!MakeToneMP3(c.strName, c.ulRate, c.uwChannels, c.dPitch, strWhy)) GTEST_SKIP() << strWhy;
    CMP3StreamingSound *pss = memNew<CMP3StreamingSound>();
    pss->Open(CString(("Data/" + std::string(c.strName) + ".mp3").c_str()));
    EXPECT_EQ(pss->bs_iFrequency, INDEX(c.ulRate));
    EXPECT_EQ(pss->bs_ctChannels, c.uwChannels);
    EXPECT_NEAR(pss->bs_tmLength, 1.0f, 0.06f);

    rm.rm_astrPackets.clear();
    CSoundFeeder *psf = pss->CreateFeeder();
    const INDEX iVoice = psf->Start(-1, 0);
    ASSERT_GE(iVoice, 0);
    // A second of sound fills fewer than 16 packets of 4 KB; then the ring fills with silence.
    INDEX ctUpdates = 0;
    while (psf->Update() && ctUpdates < 100) ctUpdates++;
    EXPECT_LT(ctUpdates, 100);
    std::string strDecoded;
    for (const std::string &strPacket : rm.rm_astrPackets) strDecoded += strPacket;
    EXPECT_NEAR(MeasurePitch(strDecoded, INDEX(c.ulRate), c.uwChannels), c.dPitch, 3.0);
    memDeleteObject(psf);
    sfxStopVoice(iVoice);
    memDeleteObject(pss);
  }
}

TEST_F(MP3SoundTest, TheFileTypeLoadsAStreamingSoundAndALoopKeepsPlaying) {
  std::string strWhy;
  if (!MakeToneMP3("tone", 44100, 1, 440.0, strWhy)) GTEST_SKIP() << strWhy;
  sndRegisterMP3FileType();
  CResourceFile *prf = resObtainFile("Data/tone.mp3");
  CMP3StreamingSound *pss = dynamic_cast<CMP3StreamingSound *>(prf->GetDefaultResource().Get());
  ASSERT_NE(pss, nullptr);
  EXPECT_STREQ(pss->sm_strFileName.ConstData(), "Data/tone.mp3");
  EXPECT_EQ(pss->bs_ctChannels, 1);

  CSndtRecordingModule rm;
  CSndtStreamingSettings ss(4, 32);
  CSoundFeeder *psf = pss->CreateFeeder();
  ASSERT_GE(psf->Start(-1, SCF_LOOPING), 0);
  // Three seconds of packets from a one-second tone: the loop rewinds and no packet is silent.
  for (int i = 0; i < 2; i++) EXPECT_TRUE(psf->Update());
  ASSERT_GE(rm.rm_astrPackets.size(), 8u);
  for (const std::string &strPacket : rm.rm_astrPackets) {
    EXPECT_NE(strPacket, std::string(strPacket.size(), '\0'));
  }
  memDeleteObject(psf);
}

TEST_F(MP3SoundTest, TheFileTypeTakesMP3AndMP2NamesWithoutCase) {
  sndRegisterMP3FileType();
  CMP3ResourceFileType ft;
  struct Case {
    const char *strName;
    BOOL bMatches;
  } cases[] = {{"Data/a.mp3", TRUE}, {"Data/B.MP2", TRUE}, {"Data/c.Mp3", TRUE}, {"Data/d.mp4", FALSE},
               {"Data/mp3", FALSE}, {"Data/e.wav", FALSE}};
  for (const Case &c : cases) EXPECT_EQ(ft.MatchesFileName(c.strName), c.bMatches) << c.strName;
  EXPECT_FALSE(ft.CanSave(nullptr));
}

TEST_F(MP3SoundTest, AHeaderTheDecoderRefusesLeavesTheFeederSilent) {
#ifndef TELMORA_HAVE_MPG123
  GTEST_SKIP() << "built without the MP3 decoder";
#endif
  m_root.Write("Data/bad.mp3", std::string(4096, '\0'));
  CLogWatch lw;
  CMP3StreamingSound *pss = memNew<CMP3StreamingSound>();
  pss->Open("Data/bad.mp3");
  EXPECT_EQ(lw.CountContaining("MP3 file (Data/bad.mp3) header is of unsupported format."), 1);
  // What the open set before asking the decoder stays.
  EXPECT_EQ(pss->bs_iFrequency, 44100);
  EXPECT_EQ(pss->bs_tmLength, 100.0f);
  CSoundFeeder *psf = pss->CreateFeeder();
  EXPECT_EQ(psf->sf_pbsSound, nullptr);
  EXPECT_EQ(psf->Start(-1, 0), -1);
  memDeleteObject(psf);
  memDeleteObject(pss);
}

TEST_F(MP3SoundTest, WithoutTheDecoderMP3PlayingIsDisabledAtEveryAttempt) {
  const CString strOld = sndSetMP3LibraryFile("$sndtMissingDecoder.dll");
  m_root.Write("Data/any.mp3", std::string(64, '\x55'));
  CLogWatch lw;
  CMP3StreamingSound *pss = memNew<CMP3StreamingSound>();
  pss->Open("Data/any.mp3");
  pss->Open("Data/any.mp3");
  EXPECT_EQ(lw.CountContaining("MP3 playing disabled: "), 2);
  EXPECT_FALSE(sndIsMP3LibraryLoaded());
  EXPECT_TRUE(pss->sm_strFileName.IsEmpty());
  CSoundFeeder *psf = pss->CreateFeeder();
  EXPECT_EQ(psf->Start(-1, 0), -1);
  memDeleteObject(psf);
  memDeleteObject(pss);
  sndSetMP3LibraryFile(strOld);
#ifdef TELMORA_HAVE_MPG123
  EXPECT_TRUE(sndLoadMP3Library());
#endif
}

// The library may be dropped and loaded again on another thread (another decoder file chosen) while a feeder
// reads: every read finds the decoder's entry points whole, or the library gone and a silent packet. The
// feeder's decoder went with the load it was opened in, so afterwards it plays silence, while a feeder opened
// in the new load plays the tone.
TEST_F(MP3SoundTest, AFeederReadsSafelyWhileAnotherThreadReloadsTheLibrary) {
  std::string strWhy;
  if (!MakeToneMP3("tone", 44100, 1, 440.0, strWhy)) GTEST_SKIP() << strWhy;
  CSndtRecordingModule rm;
  CMP3StreamingSound *pss = memNew<CMP3StreamingSound>();
  pss->Open("Data/tone.mp3");
  CMP3SoundFeeder *psf = static_cast<CMP3SoundFeeder *>(pss->CreateFeeder());
  rm.rm_ctWantsBudget = 1;
  ASSERT_GE(psf->Start(-1, SCF_LOOPING), 0);
  ASSERT_GT(psf->ssf_slPacketSize, 0);
  std::atomic<bool> bDone{false};
  std::thread thReloader([&bDone] {
    for (INDEX i = 0; i < 300; i++) {
      const CString strFile = sndSetMP3LibraryFile(MP3_LIBRARY_FILE);
      sndLoadMP3Library();
    }
    bDone = true;
  });
  while (!bDone)
    psf->ReadPacket();
  thReloader.join();
  EXPECT_TRUE(sndLoadMP3Library());
  std::memset(psf->ssf_pubPacket, 0x55, size_t(psf->ssf_slPacketSize));
  EXPECT_FALSE(psf->ReadPacket());
  EXPECT_EQ(std::count(psf->ssf_pubPacket, psf->ssf_pubPacket + psf->ssf_slPacketSize, 0),
            psf->ssf_slPacketSize);
  memDeleteObject(psf);
  // A looping read through the loaded library always fills its packet, and the tone is not silence.
  CMP3SoundFeeder *psfNew = static_cast<CMP3SoundFeeder *>(pss->CreateFeeder());
  ASSERT_GE(psfNew->Start(-1, SCF_LOOPING), 0);
  EXPECT_TRUE(psfNew->ReadPacket());
  EXPECT_LT(std::count(psfNew->ssf_pubPacket, psfNew->ssf_pubPacket + psfNew->ssf_slPacketSize, 0),
            psfNew->ssf_slPacketSize);
  memDeleteObject(psfNew);
  memDeleteObject(pss);
}

} // namespace
