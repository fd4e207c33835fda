// Sound resources: the wave reader and its refusals, static sounds and their upload, streaming wave sounds
// and their feeders (end of stream, loops), the statistics row, the replacement noise and the "Sound"
// service.

#include "SoundTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/Ident.h"
#include "core/base/Memory.h"
#include "core/base/Random.h"
#include "core/base/MathFunctions.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/platform/Threads.h"
#include "core/meta/Globals.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTasks.h"
#include "core/resources/ResourceTypes.h"
#include "core/resources/WAVFileType.h"
#include "core/testing/LogWatch.h"
#include "engine/sound/SoundResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes small wave files into a test data folder, drives the sound resource code over them, and
// compares what reaches the sound module with bytes worked out by hand. Uploads are queued as
// tasks, so tests that check a buffer call resRunPendingTasks between loading and looking. A
// recording module keeps the static uploads and streamed packets it is given, and its budget of
// wanted packets decides how much a feeder may send. The fixture starts each test from empty sound
// tables with the dummy API in place. On the way out it runs leftover tasks before it deletes the
// "Data/" files and clears the tables again.
class SoundResourcesTest : public ::testing::Test {
protected:
  void SetUp() override {
    sndtRegisterMetadata();
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  void TearDown() override {
    resRunPendingTasks();
    for (CResourceFile *prf : resGetFiles()) {
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    sfxClearTables();
    sfxInstallDummyAPI();
  }
  // Parses a file written from bytes; the header size.
  SLONG Parse(const std::string &strBytes, SLONG &slData, INDEX &iFrequency, INDEX &ctChannels, SfxFormat &eFormat) {
    // The fixed name is why the expected error texts below end in "(Data/snd.wav)". A second call
    // overwrites the file of the first.
    m_root.Write("Data/snd.wav", strBytes);
    CStream strm;
    strm.Open("Data/snd.wav", "r");
    // The returned header size is the offset of the first sample byte, counted from the start of
    // the file. Format, frequency and channel count come back through the reference arguments.
    return sndParseWave(strm, slData, iFrequency, ctChannels, eFormat);
  }
  // The message of what parsing the bytes throws, "" when nothing is thrown.
  std::string ParseError(const std::string &strBytes) {
    SLONG slData = 0;
    INDEX iFrequency = 0, ctChannels = 0;
    SfxFormat eFormat = SFX_NONE;
    try {
      // The header size and the output arguments are dropped here, since only the exception
      // matters. Catching CException also takes in the CFileException that other tests expect.
      Parse(strBytes, slData, iFrequency, ctChannels, eFormat);
    } catch (const CException &ex) {
      // The message is copied into the returned string while the exception object still exists.
      return ex.GetMessage();
    }
    return "";
  }

  CSndtRoot m_root;
};

TEST_F(SoundResourcesTest, TheWaveHeaderGivesTheFormatAndWhereTheSamplesBegin) {
  struct Case {
    const char *strWhat;
    std::string strFile;
    SLONG slHeader, slData;
    INDEX iFrequency, ctChannels;
    SfxFormat eFormat;
  } cases[] = {
      // 12 + format (8 + 18) + LIST (8 + 3 + its pad byte) + the data chunk's header (8).
      {"18-byte format and a LIST chunk",
       sndtRiff(sndtFormatChunk({1, 2, 44100, 16, "xx"}) + sndtChunk("LIST", "abc") +
                sndtChunk("data", sndtRamp(8))),
       58, 8, 44100, 2, SFX_PCM},
      {"plain 16-bit mono", sndtWave({1, 1, 22050, 16, ""}, sndtRamp(6)), 44, 6, 22050, 1, SFX_PCM},
      {"4-bit ADPCM", sndtWave({0x69, 1, 11025, 4, ""}, sndtRamp(36)), 44, 36, 11025, 1, SFX_ADPCM64},
      // Chunk names compare without case, and the format need not come first: 12 + LIST (8 + 2) + format
      // (8 + 16) + the data chunk's header (8).
      {"a chunk before the format, names in capitals",
       sndtRiff(sndtChunk("LIST", "ab") + sndtFormatChunk({1, 1, 22050, 16, ""}) +
                sndtChunk("DATA", sndtRamp(4))),
       54, 4, 22050, 1, SFX_PCM},
      // What follows the samples is not looked at, even a chunk cut short.
      {"a cut chunk after the data", sndtWave({1, 1, 22050, 16, ""}, sndtRamp(4)) + "LIST" + sndtLong(1000),
       44, 4, 22050, 1, SFX_PCM},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    // Starts at a value no case expects, so a parser that left the size unset would fail the
    // comparison below. The frequency, channel count and format start at 0 and SFX_NONE for the
    // same effect.
    SLONG slData = -5;
    INDEX iFrequency = 0, ctChannels = 0;
    SfxFormat eFormat = SFX_NONE;
    EXPECT_EQ(Parse(c.strFile, slData, iFrequency, ctChannels, eFormat), c.slHeader);
    EXPECT_EQ(slData, c.slData);
    EXPECT_EQ(iFrequency, c.iFrequency);
    EXPECT_EQ(ctChannels, c.ctChannels);
    EXPECT_EQ(eFormat, c.eFormat);
  }
}

TEST_F(SoundResourcesTest, UnplayableOrBrokenWavesAreRefusedWithTheirTexts) {
  // A sound data chunk of its own. Put straight after the RIFF header it shows that data without a
  // format is refused, and put after an oversized LIST chunk it shows that the search does not get
  // past that chunk.
  const std::string strData = sndtChunk("data", sndtRamp(4));
  // 4-bit ADPCM whose blocks are not the 36 bytes per channel the decoder reads.
  const auto AdpcmAligned = [&](UWORD uwChannels, UWORD uwAlign) {
    // The format chunk is spelled out by hand so that the block alignment can disagree with the
    // channel count. The 72 data bytes are two whole mono blocks or one stereo block, so the data
    // size gives no reason to refuse the file and the alignment alone decides.
    return sndtRiff(sndtChunk("fmt ", sndtWord(0x69) + sndtWord(uwChannels) + sndtLong(22050) +
                                          sndtLong(22050 * 36) + sndtWord(uwAlign) + sndtWord(4)) +
                    sndtChunk("data", sndtRamp(72)));
  };
  struct Case {
    const char *strWhat;
    std::string strFile;
    const char *strMessage;
  } cases[] = {
      {"floating point", sndtWave({3, 1, 22050, 32, ""}, "abcd"), "Unsupported wave format. (Data/snd.wav)"},
      {"8-bit PCM", sndtWave({1, 1, 22050, 8, ""}, "abcd"), "Unsupported number of bits. (Data/snd.wav)"},
      {"4-bit PCM", sndtWave({1, 1, 22050, 4, ""}, "abcd"), "Unsupported number of bits. (Data/snd.wav)"},
      {"16-bit ADPCM", sndtWave({0x69, 1, 22050, 16, ""}, "abcd"),
       "Unsupported number of bits. (Data/snd.wav)"},
      {"ADPCM without a block alignment", AdpcmAligned(1, 0),
       "Unsupported ADPCM block alignment. (Data/snd.wav)"},
      {"mono ADPCM in stereo blocks", AdpcmAligned(1, 72), "Unsupported ADPCM block alignment. (Data/snd.wav)"},
      {"stereo ADPCM in mono blocks", AdpcmAligned(2, 36), "Unsupported ADPCM block alignment. (Data/snd.wav)"},
      {"no channels", sndtWave({1, 0, 22050, 16, ""}, "abcd"), "Not in mono or stereo. (Data/snd.wav)"},
      {"three channels", sndtWave({1, 3, 22050, 16, ""}, "abcd"), "Not in mono or stereo. (Data/snd.wav)"},
      {"zero frequency", sndtWave({1, 1, 0, 16, ""}, "abcd"),
       "Unsupported sampling frequency. (Data/snd.wav)"},
      {"absurd frequency", sndtWave({1, 1, 0xFFFFFFFF, 16, ""}, "abcd"),
       "Unsupported sampling frequency. (Data/snd.wav)"},
      {"no format chunk", sndtRiff(strData), "Wave header is incomplete. (Data/snd.wav)"},
      {"data past the end", sndtRiff(sndtFormatChunk({}) + sndtChunk("data", "abcd", 5)),
       "Samples data size exceeds file size. (Data/snd.wav)"},
      {"absurd data size", sndtRiff(sndtFormatChunk({}) + sndtChunk("data", "abcd", 0xFFFFFFF0)),
       "Samples data size exceeds file size. (Data/snd.wav)"},
      {"no data chunk", sndtRiff(sndtFormatChunk({}) + sndtChunk("LIST", "abc")),
       "Wave file has no data. (Data/snd.wav)"},
      {"a chunk past the end", sndtRiff(sndtFormatChunk({}) + sndtChunk("LIST", "ab", 0x7FFFFFFF) + strData),
       "Wave file has no data. (Data/snd.wav)"},
      {"format chunk too short", sndtRiff(sndtChunk("fmt ", std::string(14, '\1')) + strData),
       "Unsupported wave format. (Data/snd.wav)"},
      {"cut in the format", sndtRiff(sndtFormatChunk({})).substr(0, 30),
       "Wave header is incomplete. (Data/snd.wav)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    // A wave that is wrongly accepted gives "" and so fails here too, because every case expects a
    // text.
    EXPECT_EQ(ParseError(c.strFile), c.strMessage);
  }
  // A file of another kind fails at its first chunk ID.
  EXPECT_NE(ParseError("RIFX" + sndtLong(4) + "WAVE").find("Chunk ID validation failed"), std::string::npos);
}

TEST_F(SoundResourcesTest, SamplesAreReadWholeAndAnOversizedDataChunkIsRefusedBeforeReading) {
  m_root.Write("Data/snd.wav", sndtWave({1, 2, 32000, 16, ""}, sndtRamp(12)));
  SLONG slSize = 0;
  INDEX iFrequency = 0, ctChannels = 0;
  SfxFormat eFormat = SFX_NONE;
  // The samples come back in a block that the caller owns and releases with memFree.
  void *pv = sndLoadWaveSamples("Data/snd.wav", slSize, iFrequency, ctChannels, eFormat);
  // Building the string from slSize checks the size and the bytes together: a wrong size gives a
  // string of another length than the 12 bytes written.
  EXPECT_EQ(std::string(static_cast<const char *>(pv), size_t(slSize)), sndtRamp(12));
  EXPECT_EQ(iFrequency, 32000);
  EXPECT_EQ(ctChannels, 2);
  memFree(pv);
  // Two gigabytes that the file does not have: refused, nothing allocated for them.
  m_root.Write("Data/big.wav", sndtRiff(sndtFormatChunk({}) + sndtChunk("data", "ab", 0x7FFFFFF0)));
  // A try block rather than EXPECT_THROW, because the message is checked as well as the type.
  // ADD_FAILURE catches the case where the call returns normally.
  try {
    sndLoadWaveSamples("Data/big.wav", slSize, iFrequency, ctChannels, eFormat);
    ADD_FAILURE() << "no exception";
  } catch (const CFileException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Samples data size exceeds file size. (Data/big.wav)");
  }
  EXPECT_THROW(sndLoadWaveSamples("Data/missing.wav", slSize, iFrequency, ctChannels, eFormat), CException);
}

TEST_F(SoundResourcesTest, AStaticSoundUploadsItsSamplesAndTakesTheBufferLength) {
  CSndtRecordingModule rm;
  // 4410 bytes of 16-bit mono at 22050 Hz: a tenth of a second.
  m_root.Write("Data/snd.wav", sndtWave({1, 1, 22050, 16, ""}, sndtRamp(4410)));
  CStaticSound *pss = memNew<CStaticSound>();
  pss->LoadFromFile("Data/snd.wav");
  // The upload happens in a queued task, so the handle and the length are looked at only after the
  // queue has run.
  resRunPendingTasks();
  EXPECT_EQ(pss->ss_hBuffer, 1);
  // Once the module has taken the samples, the sound no longer holds its own copy.
  EXPECT_EQ(pss->ss_pvSamples, nullptr);
  EXPECT_FLOAT_EQ(pss->bs_tmLength, 0.1f);
  EXPECT_EQ(pss->bs_slDataSize, 4410);
  ASSERT_EQ(rm.rm_astrStatic.size(), 1u);
  EXPECT_EQ(rm.rm_astrStatic[0], sndtRamp(4410));
  // A failed load leaves the sound empty and its old buffer deleted.
  EXPECT_THROW(pss->LoadFromFile("Data/missing.wav"), CException);
  // Handle 0 means that the sound has no buffer. The table still counts one entry, because
  // deleting a buffer empties its slot without shrinking the table, and the null module buffer
  // shows that the slot was really emptied.
  EXPECT_EQ(pss->ss_hBuffer, 0);
  EXPECT_EQ(sfxGetBufferTableSize(), 1);
  EXPECT_EQ(sfxGetBuffer(1)->sb_pModuleBuffer, nullptr);
  memDeleteObject(pss);
}

TEST_F(SoundResourcesTest, ASoundLoadedTwiceOnALoaderThreadUploadsOnlyItsLastSamples) {
  CSndtRecordingModule rm;
  m_root.Write("Data/one.wav", sndtWave({1, 1, 22050, 16, ""}, sndtRamp(20)));
  m_root.Write("Data/two.wav", sndtWave({1, 1, 22050, 16, ""}, sndtRamp(40)));
  // The registry knows this thread as the main one, so the loader's thread queues its tasks.
  thrStartMultiThreading();
  thrStartMultiThreadingSystem();
  CStaticSound *pss = memNew<CStaticSound>();
  // Both loads run on the other thread with no task run between them, so the second load replaces
  // samples that are still waiting for their upload.
  std::thread thLoader([pss] {
    pss->LoadFromFile("Data/one.wav");
    pss->LoadFromFile("Data/two.wav");
  });
  // Joining first means that both loads have finished before the main thread reads the sound or
  // runs the queue.
  thLoader.join();
  // Still no buffer: the loader thread has only queued work and left the upload to the thread that
  // runs the tasks.
  EXPECT_EQ(pss->ss_hBuffer, 0);
  resRunPendingTasks();
  // One upload in total, with the 40 bytes of the second file. Two entries would mean that the
  // first load's task had sent something as well.
  ASSERT_EQ(rm.rm_astrStatic.size(), 1u);
  EXPECT_EQ(rm.rm_astrStatic[0], sndtRamp(40));
  EXPECT_EQ(pss->ss_hBuffer, 1);
  memDeleteObject(pss);
  thrStopMultiThreadingSystem();
}

TEST_F(SoundResourcesTest, AnAcquiredBufferIsNotDeletedWithTheSound) {
  CSndtRecordingModule rm;
  // Created outside the sound, with no samples and a size of 64 bytes, so that a buffer exists
  // which the sound did not make.
  const SFXHANDLE h = sfxCreateStaticBuffer(nullptr, 64, 22050, 1, SFX_PCM);
  CStaticSound *pss = memNew<CStaticSound>();
  pss->ss_hBuffer = h;
  // This flag marks the buffer as belonging to someone else. Without it the sound's destruction
  // would be expected to delete the buffer, as the failed load in the upload test does.
  pss->ss_bAcquired = TRUE;
  memDeleteObject(pss);
  EXPECT_NE(sfxGetBuffer(h)->sb_pModuleBuffer, nullptr);
}

TEST_F(SoundResourcesTest, TheStatisticsRowShowsSizeFrequencyBitRateChannelsAndPlays) {
  EXPECT_EQ(std::string(CStaticSound().GetStatistics().rst_strHeader.ConstData()),
            "Size [KB], Freq [KHz], Bitrate [Kbps], Channels,   Played");
  // The last two rows cover values that cannot be worked out. An unknown size of -1 is shown as it
  // is and makes the bit rate -1 even though the length is known. A length of zero also gives a
  // bit rate of -1, as there is nothing to divide by. Channel counts other than one and two appear
  // as plain numbers.
  struct Case {
    SLONG slSize;
    INDEX iFrequency, ctChannels;
    FLOAT fLength;
    INDEX ctPlayed;
    const char *strRow;
  } cases[] = {
      // 176400 / 1024 = 172.27; 44100 x 0.001; 176400 x 8 x 0.001 = 1411.2.
      {176400, 44100, 2, 1.0f, 0, "   172.27,      44.10,           1411,   stereo,       0"},
      // 22050 bytes in 0.25 s: 705.6 kbps, rounded up.
      {22050, 44100, 1, 0.25f, 3, "    21.53,      44.10,            706,     mono,       3"},
      {-1, 22050, 2, 100.0f, 0, "       -1,      22.05,             -1,   stereo,       0"},
      {1024, 8000, 3, 0.0f, 0, "     1.00,       8.00,             -1,       3,       0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strRow);
    // The fields are filled in directly, with no file or buffer behind them, so the row depends on
    // these five values alone.
    CStaticSound ss;
    ss.bs_slDataSize = c.slSize;
    ss.bs_iFrequency = c.iFrequency;
    ss.bs_ctChannels = c.ctChannels;
    ss.bs_tmLength = c.fLength;
    ss.bs_ctPlayed = c.ctPlayed;
    const CResourceStatistics rst = ss.GetStatistics();
    EXPECT_EQ(std::string(rst.rst_strValues.ConstData()), c.strRow);
    EXPECT_STREQ(rst.rst_strFileName.ConstData(), "SoundRelated.csv");
  }
}

TEST_F(SoundResourcesTest, TheReplacementIsAQuarterSecondOfTheGeneratorsNoise) {
  CSndtRecordingModule rm;
  mthRandomSeed(1234);
  std::string strExpected;
  // One draw for each sample, keeping its low 16 bits with the low byte first. 11025 samples are
  // 22050 bytes, and at 44100 Hz they last 0.25 seconds.
  for (INDEX i = 0; i < 11025; i++) {
    const ULONG ul = ULONG(mthRndL());
    strExpected += char(ul & 0xFF);
    strExpected += char((ul >> 8) & 0xFF);
  }
  // Seeding again with the same number makes the sound draw the same sequence as the loop above.
  // Any extra draw between here and the creation of the sound would shift the noise and break the
  // comparison.
  mthRandomSeed(1234);
  CResource *prs = sndCreateDefaultSound();
  resRunPendingTasks();
  CStaticSound *pss = dynamic_cast<CStaticSound *>(prs);
  ASSERT_NE(pss, nullptr);
  EXPECT_EQ(pss->bs_iFrequency, 44100);
  EXPECT_EQ(pss->bs_ctChannels, 1);
  EXPECT_EQ(pss->bs_eFormat, SFX_PCM);
  EXPECT_EQ(pss->bs_slDataSize, 22050);
  EXPECT_FALSE(pss->ss_bAcquired);
  EXPECT_FLOAT_EQ(pss->bs_tmLength, 0.25f);
  ASSERT_EQ(rm.rm_astrStatic.size(), 1u);
  EXPECT_EQ(rm.rm_astrStatic[0], strExpected);
  memDeleteObject(pss);
}

TEST_F(SoundResourcesTest, TheSoundServiceRegistersTheTypeTheReplacementAndTheWaveMaker) {
  // The service is looked up by name among the metadata globals, which the fixture registers in
  // SetUp. The entry holds only an address, hence the cast to CService below.
  const CMetaGlobal *pmg = mdFindGlobal("_svc_Sound");
  ASSERT_NE(pmg, nullptr);
  const CService &svc = *static_cast<const CService *>(pmg->mg_pAddress);
  EXPECT_STREQ(svc.svc_idGroup.ConstData(), "Group.Application");
  EXPECT_EQ(svc.svc_iRunLevel, 11);
  EXPECT_EQ(svc.svc_iPriority, 100);
  EXPECT_EQ(svc.svc_sstType, SST_AUTOMATIC);
  EXPECT_EQ(svc.svc_pfStart, &sndRegisterSoundType);
  EXPECT_EQ(svc.svc_pfStop, &sndUnregisterSoundType);

  // The registry and the wave file type have to exist before the sound type is registered, and the
  // registry is deleted last, after the sound type has been taken out.
  resCreateResourceTypeRegistry();
  resCreateWaveFileType();
  m_root.Write("Data/pcm.wav", sndtWave({1, 2, 44100, 16, "xx"}, sndtRamp(400)));
  m_root.Write("Data/adpcm.wav", sndtWave({0x69, 1, 22050, 4, ""}, sndtRamp(72)));
  m_root.Write("Data/bytes.wav", sndtWave({1, 1, 22050, 8, ""}, sndtRamp(40)));
  sndRegisterSoundType();
  CResourceTypeInfo rti;
  ASSERT_TRUE(resGetResourceTypeInfo("CBaseSound", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Sound");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.wav;*.mp3;*.ogg");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CBaseSound");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "Sound");
  // Asking for the base class must also give a static sound, and 22050 bytes is the size of the
  // quarter second of noise.
  for (const char *strClass : {"CBaseSound", "CStaticSound"}) {
    CResource *prs = resCreateReplacement(IDENT(strClass));
    CStaticSound *pss = dynamic_cast<CStaticSound *>(prs);
    ASSERT_NE(pss, nullptr) << strClass;
    EXPECT_EQ(pss->bs_slDataSize, 22050) << strClass;
    // Runs the upload queued for the replacement before the sound is deleted.
    resRunPendingTasks();
    memDeleteObject(prs);
  }

  CWAVStreamingSound *pws = dynamic_cast<CWAVStreamingSound *>(resObtainFile("Data/pcm.wav")->GetDefaultResource().Get());
  ASSERT_NE(pws, nullptr);
  EXPECT_STREQ(pws->sm_strFileName.ConstData(), "Data/pcm.wav");
  // 12 bytes of RIFF header, 8 + 18 of format chunk (the "xx" adds two bytes to the plain 16) and
  // 8 of the data chunk's header make 46.
  EXPECT_EQ(pws->sm_slHeaderSize, 46);
  EXPECT_EQ(pws->sm_slDataSize, 400);
  // A stream keeps the size of its file data in sm_slDataSize, while the size used for the
  // statistics stays at -1, which the row prints as unknown.
  EXPECT_EQ(pws->bs_slDataSize, -1);
  // 400 bytes / (44100 x 2 x 2).
  EXPECT_FLOAT_EQ(pws->bs_tmLength, 400.0f / 176400.0f);
  pws = dynamic_cast<CWAVStreamingSound *>(resObtainFile("Data/adpcm.wav")->GetDefaultResource().Get());
  ASSERT_NE(pws, nullptr);
  EXPECT_EQ(pws->bs_eFormat, SFX_ADPCM64);
  // The refusal of the wave reader has to come out through resObtainFile with its text unchanged.
  try {
    resObtainFile("Data/bytes.wav");
    ADD_FAILURE() << "no exception";
  } catch (const CFileException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Unsupported number of bits. (Data/bytes.wav)");
  }

  sndUnregisterSoundType();
  EXPECT_FALSE(resGetResourceTypeInfo("CBaseSound", rti, FALSE));
  // No wave maker may be left after unregistering, or wave files would still be turned into sounds
  // by a type that is gone.
  EXPECT_EQ(resSetWaveResourceMaker(nullptr), nullptr);
  resDeleteResourceTypeRegistry();
}

// ---- feeders ----------------------------------------------------------------------------------------------

class SoundFeederTest : public SoundResourcesTest {
protected:
  // A streaming sound of a mono 22050 Hz wave with these samples.
  CWAVStreamingSound *NewSound(const std::string &strSamples) {
    // Each call overwrites the same file, so a test works with one such sound at a time. At 16-bit
    // mono a 1 KB packet holds 512 samples.
    m_root.Write("Data/stream.wav", sndtWave({1, 1, 22050, 16, ""}, strSamples));
    CWAVStreamingSound *pss = memNew<CWAVStreamingSound>();
    pss->Open("Data/stream.wav");
    // The caller owns the sound. The tests delete the feeder first and then the sound it was
    // created from.
    return pss;
  }
  // Four packets of 1 KB.
  CSndtStreamingSettings m_settings{4, 1};
};

TEST_F(SoundFeederTest, AShortStreamSendsItsSamplesThenSilenceAndEndsWhenTheRingIsSilent) {
  CSndtRecordingModule rm;
  CWAVStreamingSound *pss = NewSound(sndtRamp(100));
  CSoundFeeder *psf = pss->CreateFeeder();
  EXPECT_EQ(psf->Start(-1, 0), 0);
  const std::string strSilence(1024, '\0');
  // Start runs one update: the samples with zeros after them, then n - 1 = 3 silent packets.
  ASSERT_EQ(rm.rm_astrPackets.size(), 4u);
  EXPECT_EQ(rm.rm_astrPackets[0], sndtRamp(100) + std::string(924, '\0'));
  for (size_t i = 1; i < 4; i++) EXPECT_EQ(rm.rm_astrPackets[i], strSilence) << i;
  // With the samples and the silent packets sent, the next update answers FALSE and submits
  // nothing, so the count stays at four.
  EXPECT_FALSE(psf->Update());
  EXPECT_EQ(rm.rm_astrPackets.size(), 4u);
  memDeleteObject(psf);
  memDeleteObject(pss);
}

TEST_F(SoundFeederTest, AFeederSubmitsOnlyWhileTheVoiceWantsPackets) {
  CSndtRecordingModule rm;
  CWAVStreamingSound *pss = NewSound(sndtRamp(3000));
  CSoundFeeder *psf = pss->CreateFeeder();
  // The budget limits how many packets the voice asks for. Start therefore sends one packet and
  // leaves the rest of the 3000 bytes unread.
  rm.rm_ctWantsBudget = 1;
  psf->Start(-1, 0);
  ASSERT_EQ(rm.rm_astrPackets.size(), 1u);
  EXPECT_EQ(rm.rm_astrPackets[0], sndtRamp(1024));
  // Nothing wanted: nothing read, the sound goes on.
  EXPECT_TRUE(psf->Update());
  EXPECT_EQ(rm.rm_astrPackets.size(), 1u);
  rm.rm_ctWantsBudget = 2;
  // Two packets take the stream to its end: bytes 1024 to 2047, then the last 952 bytes followed
  // by 72 zeros. The answer is still TRUE, because the silent packets after the samples have not
  // been sent yet.
  EXPECT_TRUE(psf->Update());
  ASSERT_EQ(rm.rm_astrPackets.size(), 3u);
  EXPECT_EQ(rm.rm_astrPackets[1], sndtRamp(3000).substr(1024, 1024));
  EXPECT_EQ(rm.rm_astrPackets[2], sndtRamp(3000).substr(2048) + std::string(1024 - (3000 - 2048), '\0'));
  memDeleteObject(psf);
  memDeleteObject(pss);
}

TEST_F(SoundFeederTest, ALoopingStreamWrapsInsideAPacket) {
  CSndtRecordingModule rm;
  const std::string strSamples = sndtRamp(300);
  CWAVStreamingSound *pss = NewSound(strSamples);
  CSoundFeeder *psf = pss->CreateFeeder();
  rm.rm_ctWantsBudget = 2;
  psf->Start(-1, SCF_LOOPING);
  ASSERT_EQ(rm.rm_astrPackets.size(), 2u);
  // 1024 = 3 x 300 + 124, and the next packet goes on from sample byte 124.
  std::string strLooped;
  // Eight copies are 2400 bytes, enough to cover the 2048 bytes of the two packets.
  for (int i = 0; i < 8; i++) strLooped += strSamples;
  EXPECT_EQ(rm.rm_astrPackets[0], strLooped.substr(0, 1024));
  EXPECT_EQ(rm.rm_astrPackets[1], strLooped.substr(1024, 1024));
  // A budget of -1 sets no limit. A looping stream has no end to stop at, so these updates also
  // show that a single call returns while the voice goes on asking for more.
  rm.rm_ctWantsBudget = -1;
  EXPECT_TRUE(psf->Update());
  EXPECT_TRUE(psf->Update());
  memDeleteObject(psf);
  memDeleteObject(pss);
}

TEST_F(SoundFeederTest, AFeederThatCannotOpenItsFileWarnsAndHasNoSoundToStart) {
  CSndtRecordingModule rm;
  CWAVStreamingSound *pss = NewSound(sndtRamp(100));
  // The sound was opened from a file that exists, and only the name is changed afterwards, so the
  // failure comes when the feeder opens the file for itself.
  pss->sm_strFileName = "Data/gone.wav";
  // The watch must exist before CreateFeeder, because the warning is written during that call.
  CLogWatch lw;
  CSoundFeeder *psf = pss->CreateFeeder();
  EXPECT_EQ(lw.CountContaining("Cannot create WAV streaming feeder. ("), 1);
  // CreateFeeder still returns an object, which the caller must delete. Its null sound is what
  // marks it as unusable, and Start then answers -1 without sending a packet.
  EXPECT_EQ(psf->sf_pbsSound, nullptr);
  EXPECT_EQ(psf->Start(-1, 0), -1);
  EXPECT_TRUE(rm.rm_astrPackets.empty());
  memDeleteObject(psf);
  memDeleteObject(pss);
}

// An ADPCM block whose codes are all 0 at the smallest step holds each channel's predictor 64 times over.
std::string ConstantAdpcmBlock(SWORD swLeft, SWORD swRight, INDEX ctChannels) {
  // Each channel has a 4-byte header: its first predictor, a step index of 0 and a zero byte. At
  // index 0 the step is 7, so code 0 adds 7 >> 3 = 0, and the index would drop to -1 but is held
  // at 0. The predictor therefore stays the same.
  std::string str = sndtWord(UWORD(swLeft)) + std::string(2, '\0');
  if (ctChannels == 2) str += sndtWord(UWORD(swRight)) + std::string(2, '\0');
  // 64 codes of 4 bits are 32 bytes per channel, which makes blocks of 36 bytes in mono and 72 in
  // stereo. With all codes zero, the order in which the channels' codes are interleaved makes no
  // difference.
  return str + std::string(size_t(32 * ctChannels), '\0');
}

// ct frames of 16-bit samples, one or two channels.
std::string Frames(SWORD swLeft, SWORD swRight, INDEX ctChannels, size_t ct) {
  std::string str;
  // In mono the right value is ignored. 64 frames come to 128 bytes in mono and 256 in stereo, so
  // a packet of 1024 bytes holds eight mono blocks or four stereo ones.
  for (size_t i = 0; i < ct; i++)
    str += ctChannels == 2 ? sndtWord(UWORD(swLeft)) + sndtWord(UWORD(swRight)) : sndtWord(UWORD(swLeft));
  return str;
}

TEST_F(SoundFeederTest, AnAdpcmStreamIsFedAsItsDecodedSamples) {
  // Each block has a value of its own, so a block that is skipped, repeated or out of order shows
  // up in the packets. The stereo blocks use opposite signs for left and right, which would expose
  // swapped channels.
  const std::string strMono =
      ConstantAdpcmBlock(100, 0, 1) + ConstantAdpcmBlock(-200, 0, 1) + ConstantAdpcmBlock(300, 0, 1);
  const std::string strStereo = ConstantAdpcmBlock(1000, -1000, 2) + ConstantAdpcmBlock(-5, 5, 2);
  const std::string strSilence(1024, '\0');
  struct Case {
    const char *strWhat;
    INDEX ctChannels;
    std::string strData;
    ULONG ulFlags;
    INDEX ctWanted;
    std::vector<std::string> astrPackets; // of 1024 bytes
    BOOL bGoesOn;                         // what the next update answers
  } cases[] = {
      // Three blocks of 64 samples, then zeros; the partial block at the end is not played.
      {"mono, once, with a partial block",
       1,
       strMono + std::string(20, '\x55'),
       0,
       -1,
       {Frames(100, 0, 1, 64) + Frames(-200, 0, 1, 64) + Frames(300, 0, 1, 64) + std::string(640, '\0'),
        strSilence, strSilence, strSilence},
       FALSE},
      // A packet is eight mono blocks: the loop wraps inside it and goes on in the next.
      {"mono, looping",
       1,
       strMono,
       SCF_LOOPING,
       2,
       {Frames(100, 0, 1, 64) + Frames(-200, 0, 1, 64) + Frames(300, 0, 1, 64) + Frames(100, 0, 1, 64) +
            Frames(-200, 0, 1, 64) + Frames(300, 0, 1, 64) + Frames(100, 0, 1, 64) + Frames(-200, 0, 1, 64),
        Frames(300, 0, 1, 64) + Frames(100, 0, 1, 64) + Frames(-200, 0, 1, 64) + Frames(300, 0, 1, 64) +
            Frames(100, 0, 1, 64) + Frames(-200, 0, 1, 64) + Frames(300, 0, 1, 64) + Frames(100, 0, 1, 64)},
       TRUE},
      {"stereo, looping",
       2,
       strStereo,
       SCF_LOOPING,
       1,
       {Frames(1000, -1000, 2, 64) + Frames(-5, 5, 2, 64) + Frames(1000, -1000, 2, 64) +
        Frames(-5, 5, 2, 64)},
       TRUE},
      // Not one whole block: a loop would never get anywhere, so the sound is silence and ends.
      {"less than a block, looping",
       1,
       std::string(30, '\x11'),
       SCF_LOOPING,
       -1,
       {strSilence, strSilence, strSilence, strSilence},
       FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    // A new module for each case, so the recorded packets start empty and the voice is 0 every
    // time.
    CSndtRecordingModule rm;
    m_root.Write("Data/adpcm.wav", sndtWave({0x69, UWORD(c.ctChannels), 22050, 4, ""}, c.strData));
    CWAVStreamingSound *pss = memNew<CWAVStreamingSound>();
    pss->Open("Data/adpcm.wav");
    CSoundFeeder *psf = pss->CreateFeeder();
    rm.rm_ctWantsBudget = c.ctWanted;
    EXPECT_EQ(psf->Start(-1, c.ulFlags), 0);
    ASSERT_EQ(rm.rm_astrPackets.size(), c.astrPackets.size());
    for (size_t i = 0; i < c.astrPackets.size(); i++)
      EXPECT_EQ(rm.rm_astrPackets[i], c.astrPackets[i]) << i;
    // With the limit lifted, an answer of FALSE can only come from a sound that has ended, not
    // from a voice that wants nothing.
    rm.rm_ctWantsBudget = -1;
    EXPECT_EQ(psf->Update(), c.bGoesOn);
    memDeleteObject(psf);
    memDeleteObject(pss);
  }
}

TEST_F(SoundFeederTest, AStreamsLengthCountsItsSamples) {
  struct Case {
    const char *strWhat;
    SndtFormat f;
    size_t ctBytes;
    FLOAT fLength;
  } cases[] = {
      // 8820 bytes of 16-bit mono at 22050 Hz: 4410 samples.
      {"PCM mono", {1, 1, 22050, 16, ""}, 8820, 0.2f},
      {"PCM stereo", {1, 2, 44100, 16, ""}, 17640, 0.1f},
      // 250 blocks of 36 bytes (and 20 bytes of a block that is not played) are 16000 samples at 8000 Hz.
      {"ADPCM mono", {0x69, 1, 8000, 4, ""}, 250 * 36 + 20, 2.0f},
      // 10 blocks of 72 bytes: 640 frames at 3200 Hz.
      {"ADPCM stereo", {0x69, 2, 3200, 4, ""}, 10 * 72, 0.2f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    // The samples are all zero, as only their number counts. The stereo PCM case has 4 bytes to a
    // frame: 17640 / 4 = 4410 frames, a tenth of a second at 44100 Hz.
    m_root.Write("Data/length.wav", sndtWave(c.f, std::string(c.ctBytes, '\0')));
    CWAVStreamingSound ss;
    ss.Open("Data/length.wav");
    EXPECT_FLOAT_EQ(ss.bs_tmLength, c.fLength);
  }
}

// Nearly 2 GiB of ADPCM holds more samples than 32 bits count. The file is sparse: only its header takes room.
TEST_F(SoundFeederTest, TheLengthOfANearlyTwoGigabyteAdpcmStreamIsCountedWithoutOverflow) {
  // 0x7FFFFFF0 bytes are 59652323 whole mono blocks (and 4 bytes more): 3817748672 samples at 8000 Hz.
  const std::string strHeader = sndtRiff(sndtFormatChunk({0x69, 1, 8000, 4, ""}) + sndtChunk("data", "", 0x7FFFFFF0));
  m_root.Write("Data/long.wav", strHeader);
  // The header alone claims far more data than the file holds and would be refused, so the file is
  // stretched to the full claimed size before it is opened.
  std::filesystem::resize_file(m_root.Host("Data/long.wav"), strHeader.size() + 0x7FFFFFF0);
  CWAVStreamingSound ss;
  ss.Open("Data/long.wav");
  EXPECT_FLOAT_EQ(ss.bs_tmLength, 477218.584f);
  // This count is above 2147483647, the most a signed 32-bit integer holds, so it needs the 64-bit
  // type. In stereo the same bytes are 29826161 whole blocks of 72, and 64 frames each give
  // 1908874304.
  EXPECT_EQ(sndAdpcmSampleCount(0x7FFFFFF0, 1), SQUAD(3817748672));
  EXPECT_EQ(sndAdpcmSampleCount(0x7FFFFFF0, 2), SQUAD(1908874304));
}

TEST_F(SoundFeederTest, AReadThatFailsWarnsAndEndsTheSoundWithSilence) {
  CSndtRecordingModule rm;
  CWAVStreamingSound *pss = NewSound(sndtRamp(3000));
  CSoundFeeder *psf = pss->CreateFeeder();
  // The file loses its samples after the feeder opened it.
  m_root.Write("Data/stream.wav", sndtWave({1, 1, 22050, 16, ""}, "").substr(0, 44));
  CLogWatch lw;
  psf->Start(-1, 0);
  // One warning only, although four packets are sent: after the failed read the feeder goes on
  // with silence and does not try the file again for each packet.
  EXPECT_EQ(lw.CountContaining("Cannot stream WAV file. ("), 1);
  ASSERT_EQ(rm.rm_astrPackets.size(), 4u);
  for (const std::string &strPacket : rm.rm_astrPackets) EXPECT_EQ(strPacket, std::string(1024, '\0'));
  EXPECT_FALSE(psf->Update());
  memDeleteObject(psf);
  memDeleteObject(pss);
}

TEST_F(SoundFeederTest, ChannelFlagsBecomeVoiceFlags) {
  // Looping is passed on for static sounds only, since a stream's feeder wraps around in the file
  // by itself. A stream is placed in 3D only when it is mono, while the static function is not
  // told the channel count and keeps the flag. SCF_MUSIC adds no voice flag.
  struct Case {
    ULONG ulSndFlags;
    INDEX ctChannels;
    ULONG ulStatic, ulStream;
  } cases[] = {
      {0, 1, SFXVF_STARTED, SFXVF_STARTED},
      {SCF_LOOPING, 1, SFXVF_STARTED | SFXVF_LOOPING, SFXVF_STARTED},
      {SCF_3D, 1, SFXVF_STARTED | SFXVF_3D, SFXVF_STARTED | SFXVF_3D},
      {SCF_3D, 2, SFXVF_STARTED | SFXVF_3D, SFXVF_STARTED},
      {SCF_VOICE | SCF_MUSIC, 2, SFXVF_STARTED | SFXVF_SPEECH, SFXVF_STARTED | SFXVF_SPEECH},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.ulSndFlags) + " in " + std::to_string(c.ctChannels));
    EXPECT_EQ(sndStaticVoiceFlags(c.ulSndFlags), c.ulStatic);
    EXPECT_EQ(sndStreamVoiceFlags(c.ulSndFlags, c.ctChannels), c.ulStream);
  }
}

TEST_F(SoundFeederTest, AStaticFeederAttachesTheSoundsBufferAndNeverEnds) {
  CSndtRecordingModule rm;
  m_root.Write("Data/snd.wav", sndtWave({1, 1, 22050, 16, ""}, sndtRamp(64)));
  CStaticSound *pss = memNew<CStaticSound>();
  pss->LoadFromFile("Data/snd.wav");
  // The upload has to be done before the feeder starts, or the sound would have no buffer handle
  // to attach to the voice.
  resRunPendingTasks();
  CSoundFeeder *psf = pss->CreateFeeder();
  const INDEX iVoice = psf->Start(-1, SCF_LOOPING | SCF_3D);
  ASSERT_EQ(iVoice, 0);
  const SfxVoice &sv = *sfxGetVoice(iVoice);
  EXPECT_EQ(sv.sv_hBuffer, pss->ss_hBuffer);
  // Only the low four bits are compared, so other bits set in the voice's flags do not disturb the
  // check.
  EXPECT_EQ(sv.sv_ulFlags & 0xF, SFXVF_STARTED | SFXVF_LOOPING | SFXVF_3D);
  // The feeder has no packets to send, and its update simply answers that the sound goes on.
  EXPECT_TRUE(psf->Update());
  memDeleteObject(psf);
  memDeleteObject(pss);
}

} // namespace
