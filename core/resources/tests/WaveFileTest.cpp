// Wave files: headers written here field by field are read into their format and the place of their
// samples, malformed ones are refused with a message naming the file, and the wave file type recognises,
// loads, refuses to save and exports them (through a stand-in for the external encoder).

#include "ResourceTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/TextFileType.h"
#include "core/resources/WAVFileType.h"
#include "core/resources/WaveSound.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Least significant byte first, as RIFF stores its numbers: 44100 is 0xAC44 and becomes the bytes
// 44 AC 00 00.
std::string Long(ULONG ul) {
  return {char(ul & 0xFF), char((ul >> 8) & 0xFF), char((ul >> 16) & 0xFF), char((ul >> 24) & 0xFF)};
}
std::string Word(UWORD uw) { return {char(uw & 0xFF), char(uw >> 8)}; }

// A chunk with its declared size (the real size unless given) and a pad byte after odd data.
std::string Chunk(const std::string &strID, const std::string &strData, ULONG ulDeclared = 0xFFFFFFFF) {
  // The default stands for "not given", so 0xFFFFFFFF itself cannot be declared; the largest size
  // a test can claim is 0xFFFFFFFE. The pad byte follows the real data and is not counted in the
  // size: "abc" gives size 3 and four bytes after it.
  const ULONG ulSize = ulDeclared != 0xFFFFFFFF ? ulDeclared : ULONG(strData.size());
  std::string str = strID + Long(ulSize) + strData;
  if (strData.size() % 2 == 1) str += '\0';
  return str;
}

struct CFormatSpec {
  UWORD uwTag;
  UWORD uwChannels;
  ULONG ulRate;
  UWORD uwBits;
  UWORD uwBlockAlign; // 0: channels x bits / 8
};

// Builds the 16 bytes of a plain format chunk: tag, channels, rate, bytes per second, block
// alignment, bits. For 44100 Hz stereo of 16 bits the alignment is 2 x 16 / 8 = 4 and the byte
// rate 176400. A stated alignment goes into the byte rate too.
std::string FormatData(const CFormatSpec &fs) {
  const UWORD uwAlign = fs.uwBlockAlign != 0 ? fs.uwBlockAlign : UWORD(fs.uwChannels * fs.uwBits / 8);
  return Word(fs.uwTag) + Word(fs.uwChannels) + Long(fs.ulRate) + Long(fs.ulRate * uwAlign) + Word(uwAlign) +
         Word(fs.uwBits);
}

std::string Riff(const std::string &strChunks, const char *strForm = "WAVE") {
  // The RIFF size leaves out its own name and size field but counts the four bytes of the form.
  // With 36 bytes of chunks it is 40, in a file of 48 bytes.
  return "RIFF" + Long(ULONG(4 + strChunks.size())) + strForm + strChunks;
}

// With a 16-byte format chunk and nothing in between, the samples start at 12 + 24 + 8 = 44.
std::string WaveFile(const CFormatSpec &fs, const std::string &strSamples) {
  return Riff(Chunk("fmt ", FormatData(fs)) + Chunk("data", strSamples));
}

const CFormatSpec PCM16_STEREO = {1, 2, 44100, 16, 0};

class WaveFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterTestClasses();
    m_pft = memNew<CWAVFileType>();
  }
  void TearDown() override {
    // The maker is shared by the whole process, so one left behind by a test would replace the
    // sounds that later tests load.
    resSetWaveResourceMaker(nullptr);
    // Files a test loaded stay registered until they are deleted here. They go before the file
    // type that loaded them, and files outside "Data/" are left alone.
    for (CResourceFile *prf : resGetFiles()) {
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    memDeleteObject(m_pft);
  }

  // Takes the bytes through a real file and stream, so that the name is there for the error
  // messages. An exception from the reader passes on to the caller, which is what the tests of
  // malformed files catch.
  CWaveFormat ReadFormat(const std::string &strBytes, const char *strName = "Data/snd.wav") {
    m_fs.Write(strName, strBytes);
    CStream strm;
    strm.Open(strName, "r");
    CWaveFormat wf;
    wavReadFormat(strm, wf);
    return wf;
  }
  BOOL Recognizes(const std::string &strBytes) {
    m_fs.Write("Data/probe.wav", strBytes);
    CStream strm;
    strm.Open("Data/probe.wav", "r");
    return m_pft->RecognizeStream(strm);
  }

  CRtFileSystem m_fs;
  // Owned by the fixture: made anew for each test in SetUp and deleted in TearDown.
  CWAVFileType *m_pft = nullptr;
};

TEST_F(WaveFileTest, ReadsTheFormatOfPcmSoundOfEightAndSixteenBitsInOneOrTwoChannels) {
  struct Case {
    UWORD uwChannels;
    ULONG ulRate;
    UWORD uwBits;
    INDEX ctBlockAlign;
  };
  // The last column is channels x bits / 8, worked out by hand to check the reader: two channels
  // of 16 bits give 4, hence 192000 bytes per second at 48000 Hz. The 40 sample bytes are whole
  // blocks in all four cases.
  const Case cases[] = {{1, 11025, 8, 1}, {2, 22050, 8, 2}, {1, 44100, 16, 2}, {2, 48000, 16, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.uwChannels) + " channels of " + std::to_string(c.uwBits) + " bits");
    const CWaveFormat wf = ReadFormat(WaveFile({1, c.uwChannels, c.ulRate, c.uwBits, 0}, std::string(40, '\x7f')));
    EXPECT_EQ(wf.wf_iFormatTag, 1);
    EXPECT_EQ(wf.wf_ctChannels, c.uwChannels);
    EXPECT_EQ(wf.wf_iSamplesPerSecond, INDEX(c.ulRate));
    EXPECT_EQ(wf.wf_ctBitsPerSample, c.uwBits);
    EXPECT_EQ(wf.wf_ctBlockAlign, c.ctBlockAlign);
    EXPECT_EQ(wf.wf_iBytesPerSecond, INDEX(c.ulRate) * c.ctBlockAlign);
    // "RIFF", size, "WAVE" (12), the format chunk (8 + 16), the data chunk's header (8).
    EXPECT_EQ(wf.wf_iDataOffset, 44);
    EXPECT_EQ(wf.wf_ctDataBytes, 40);
  }
}

// The engine's sound layer plays 4-bit ADPCM of 64-sample blocks (tag 0x69); its block alignment is the
// encoder's (36 bytes a channel), so it is let through as stated. The tag with any other depth is refused.
TEST_F(WaveFileTest, FourBitAdpcmOfSixtyFourSampleBlocksIsReadWithItsOwnBlockAlignment) {
  // The alignment is stated as 2 x 36 = 72, since channels x bits / 8 would give 1 here.
  const CWaveFormat wf = ReadFormat(WaveFile({0x69, 2, 22050, 4, 72}, std::string(72, '\x11')));
  EXPECT_EQ(wf.wf_iFormatTag, 0x69);
  EXPECT_EQ(wf.wf_ctChannels, 2);
  EXPECT_EQ(wf.wf_ctBitsPerSample, 4);
  EXPECT_EQ(wf.wf_ctBlockAlign, 72);
  EXPECT_EQ(wf.wf_ctDataBytes, 72);
  try {
    // The same tag with 16 bits falls through to the refusal of unknown formats, whose message
    // prints 0x69 in decimal as 105.
    ReadFormat(WaveFile({0x69, 1, 22050, 16, 0}, "ab"), "Data/bad.wav");
    ADD_FAILURE() << "no exception";
  } catch (const CFileException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Unsupported wave format 105: only PCM sound is read. (Data/bad.wav)");
  }
}

TEST_F(WaveFileTest, OtherChunksAreSkippedWithTheirPadByteAndNamesCompareWithoutCase) {
  // The format chunk has two bytes more than the 16 that are read, so the reader must go on from
  // the declared size of 18 and not from the last field it used. The "fact" chunk after the
  // samples must not disturb the result.
  const std::string strFile = Riff(Chunk("LIST", "abc") + Chunk("FMT ", FormatData(PCM16_STEREO) + "xx", 18) +
                                   Chunk("Data", std::string(8, '\0')) + Chunk("fact", "1234"));
  const CWaveFormat wf = ReadFormat(strFile);
  // 12, then LIST (8 + 3 + 1 pad), fmt (8 + 18), the data chunk's header (8).
  EXPECT_EQ(wf.wf_iDataOffset, 12 + 12 + 26 + 8);
  EXPECT_EQ(wf.wf_ctDataBytes, 8);
  EXPECT_EQ(wf.wf_ctChannels, 2);
}

// Some writers leave out the pad byte after odd data: the reading without it is taken when only it finds the
// next chunk, before the format as well as before the samples.
TEST_F(WaveFileTest, AnOddChunkWithoutItsPadByteIsSkippedToTheNextChunk) {
  // Put together by hand because Chunk would add the pad byte.
  const std::string strUnpadded = "LIST" + Long(3) + "abc";
  struct Case {
    const char *strWhat;
    std::string strChunks;
    INDEX iDataOffset;
  };
  // The offsets come to 55, 55 and 56. A reader that always skipped a pad byte would start one
  // byte into the next chunk's name in the first two cases, and one that never did would start one
  // byte early in the third.
  const Case cases[] = {
      // 12, fmt (8 + 16), LIST (8 + 3), the data chunk's header (8).
      {"before the samples", Chunk("fmt ", FormatData(PCM16_STEREO)) + strUnpadded + Chunk("data", std::string(8, '\0')),
       12 + 24 + 11 + 8},
      {"before the format", strUnpadded + Chunk("fmt ", FormatData(PCM16_STEREO)) + Chunk("data", std::string(8, '\0')),
       12 + 11 + 24 + 8},
      // With its pad byte, as before: 12, LIST (8 + 3 + 1), fmt (8 + 16), the data chunk's header (8).
      {"padded", Chunk("LIST", "abc") + Chunk("fmt ", FormatData(PCM16_STEREO)) + Chunk("data", std::string(8, '\0')),
       12 + 12 + 24 + 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    const CWaveFormat wf = ReadFormat(Riff(c.strChunks));
    EXPECT_EQ(wf.wf_iDataOffset, c.iDataOffset);
    EXPECT_EQ(wf.wf_ctDataBytes, 8);
    EXPECT_EQ(wf.wf_ctChannels, 2);
  }
}

// Trailing tags after the samples are often cut short by tools that append them; once the format and the
// samples are found, the rest of the file is not looked at.
TEST_F(WaveFileTest, AChunkCutShortAfterTheSamplesIsNotLookedAt) {
  // The tag claims 1000 bytes and has two, which would be refused as running past the end if it
  // stood before the samples. It also lies beyond the size given in the RIFF header.
  const CWaveFormat wf = ReadFormat(WaveFile(PCM16_STEREO, "abcd") + "LIST" + Long(1000) + "ab");
  EXPECT_EQ(wf.wf_iDataOffset, 44);
  EXPECT_EQ(wf.wf_ctDataBytes, 4);
}

TEST_F(WaveFileTest, MalformedFilesAreRefusedWithAMessageNamingTheFile) {
  const std::string strFormat = Chunk("fmt ", FormatData(PCM16_STEREO));
  const std::string strData = Chunk("data", "abcd");
  struct Case {
    const char *strWhat;
    std::string strFile;
    const char *strMessage;
  };
  // Each case breaks one rule and expects the message of that rule. The name "\x01" "bad" is split
  // because the hex escape would otherwise take in the letters after it, and the message shows the
  // unprintable byte as a question mark. A rate of 0xFFFFFFFF is reported as 2147483647, the
  // largest INDEX, and not as a negative number. The alignment of 3 is refused because one channel
  // of 16 bits needs 1 x 16 / 8 = 2.
  const Case cases[] = {
      {"empty", "", "Wave file header is incomplete."},
      {"RIFF header cut short", "RIFF" + Long(4), "Wave file header is incomplete."},
      {"another RIFF form", Riff(strFormat + strData, "AVI "), "Not a RIFF/WAVE file."},
      {"not RIFF", "RIFX" + Long(4) + "WAVE" + strFormat + strData, "Not a RIFF/WAVE file."},
      {"format chunk too short", Riff(Chunk("fmt ", std::string(14, '\0')) + strData),
       "Wave format chunk of 14 bytes is too short."},
      {"format chunk past the end", Riff(Chunk("fmt ", FormatData(PCM16_STEREO), 100)),
       "Wave chunk \"fmt \" of 100 bytes runs past the end of the file."},
      {"data chunk past the end", Riff(strFormat + Chunk("data", "abcd", 0x7FFFFFFF)),
       "Wave chunk \"data\" of 2147483647 bytes runs past the end of the file."},
      {"absurd chunk size", Riff(strFormat + Chunk("\x01" "bad", "", 0xFFFFFFFE) + strData),
       "Wave chunk \"?bad\" of 4294967294 bytes runs past the end of the file."},
      {"no data chunk", Riff(strFormat + Chunk("LIST", "ab")), "Wave file has no data chunk."},
      {"no format chunk", Riff(strData), "Wave file has no format chunk."},
      {"compressed", WaveFile({2, 1, 22050, 4, 256}, "ab"), "Unsupported wave format 2: only PCM sound is read."},
      {"no channels", WaveFile({1, 0, 22050, 16, 2}, "ab"), "Unsupported number of wave channels: 0."},
      {"six channels", WaveFile({1, 6, 22050, 16, 0}, "ab"), "Unsupported number of wave channels: 6."},
      {"24 bits", WaveFile({1, 1, 22050, 24, 0}, "ab"), "Unsupported wave sample size of 24 bits."},
      {"rate 0", WaveFile({1, 1, 0, 16, 0}, "ab"), "Unsupported wave sample rate of 0 per second."},
      {"absurd rate", WaveFile({1, 1, 0xFFFFFFFF, 16, 0}, "ab"),
       "Unsupported wave sample rate of 2147483647 per second."},
      {"block alignment", WaveFile({1, 1, 22050, 16, 3}, "ab"),
       "Wave block alignment of 3 bytes does not fit 1 channels of 16 bits."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    try {
      ReadFormat(c.strFile, "Data/bad.wav");
      // Reached when nothing was thrown; without it a file that is wrongly accepted would pass the
      // test.
      ADD_FAILURE() << "no exception";
    } catch (const CFileException &ex) {
      // The table leaves out the file name, which the reader puts in brackets after every one of
      // these messages.
      EXPECT_EQ(std::string(ex.GetMessage()), std::string(c.strMessage) + " (Data/bad.wav)");
    }
  }
}

TEST_F(WaveFileTest, AFileCutAtAnyByteIsRefused) {
  const std::string strFile = WaveFile(PCM16_STEREO, std::string(12, '\x01'));
  // The whole file has 44 + 12 = 56 bytes, so the cuts run from 0 to 55. They fall inside the
  // headers, between chunks and inside the samples, where the 12 declared bytes are no longer all
  // there.
  for (size_t ct = 0; ct < strFile.size(); ct++) {
    SCOPED_TRACE(ct);
    EXPECT_THROW(ReadFormat(strFile.substr(0, ct)), CFileException);
  }
}

TEST_F(WaveFileTest, TakesWavAndXwvNamesWithoutCase) {
  struct Case {
    const char *strName;
    bool bMatches;
  };
  // "c.wave" begins like a known extension and must still not match, so the extension is compared
  // as a whole.
  const Case cases[] = {{"a.wav", true}, {"A.WAV", true}, {"b.xwv", true}, {"b.XWV", true}, {"c.wave", false},
                        {"d.txt", false}};
  for (const Case &c : cases) EXPECT_EQ(bool(m_pft->MatchesFileName(c.strName)), c.bMatches) << c.strName;
}

TEST_F(WaveFileTest, RecognisesTheRiffWaveHeaderWithoutCase) {
  struct Case {
    const char *strWhat;
    std::string strBytes;
    bool bRecognised;
  };
  // Recognition needs 16 bytes: "RIFF", a size, "WAVE" and "fmt ". It is stricter than
  // wavReadFormat, which also takes a file with another chunk before the format; here "data" in
  // that place is enough to be turned down.
  const Case cases[] = {
      {"a wave file", WaveFile(PCM16_STEREO, "ab"), true},
      {"lower case", "riff" + Long(8) + "wavefmt ", true},
      {"data first", "RIFF" + Long(8) + "WAVEdata", false},
      {"another form", "RIFF" + Long(8) + "AVI fmt ", false},
      {"fifteen bytes", "RIFF" + Long(8) + "WAVEfmt", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    EXPECT_EQ(bool(Recognizes(c.strBytes)), c.bRecognised);
  }
}

TEST_F(WaveFileTest, TheSameHeaderInATextFileIsOfferedOnlyToTheTextHandler) {
  // Both handlers exist from here on and the contents suit both, so the file name has to decide
  // between them.
  CTextFileType *pftText = memNew<CTextFileType>();
  const std::string strBytes = "RIFF    WAVEfmt "; // a size of spaces: text as well
  for (const char *strName : {"Data/Sound.WAV", "Data/Sound.txt"}) m_fs.Write(strName, strBytes);
  struct Case {
    const char *strName;
    CResourceFileType *prftExpected;
  };
  const Case cases[] = {{"Data/Sound.WAV", m_pft}, {"Data/Sound.txt", pftText}};
  for (const Case &c : cases) {
    CStream strm;
    strm.Open(c.strName, "r");
    EXPECT_EQ(resFindLoadHandler(strm), c.prftExpected) << c.strName;
  }
  // The fixture does not know of this handler. The checks above are EXPECTs, so a failing one does
  // not skip the deletion.
  memDeleteObject(pftText);
}

TEST_F(WaveFileTest, LoadsTheSoundWithoutItsSamplesAndRefusesToSaveIt) {
  m_fs.Write("Data/snd.wav", WaveFile({1, 1, 22050, 8, 0}, std::string(100, '\x80')));
  CResourceFile *prf = resObtainFile("Data/snd.wav");
  auto *pws = static_cast<CWaveSound *>(prf->GetDefaultResource().Get());
  // An ASSERT, because the lines after it read through the pointer.
  ASSERT_NE(pws, nullptr);
  EXPECT_EQ(pws->mdGetDataType(), CWaveSound::mdGetStaticType());
  EXPECT_EQ(pws->rs_iID, 1);
  EXPECT_STREQ(pws->ws_strFileName.ConstData(), "Data/snd.wav");
  EXPECT_EQ(pws->ws_wfFormat.wf_iSamplesPerSecond, 22050);
  EXPECT_EQ(pws->ws_wfFormat.wf_ctDataBytes, 100);

  // CanSave tells whether the file holds this type's kind of resource, not whether saving will
  // succeed: it says yes here although Save throws.
  EXPECT_TRUE(m_pft->CanSave(prf));
  try {
    m_pft->Save(prf);
    ADD_FAILURE() << "no exception";
  } catch (const CFileException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Saving of wave files is not supported. (Data/snd.wav)");
  }
  // Made by hand with a resource of another class, to show that CanSave looks at the contents. The
  // test owns the file and deletes it itself.
  CResourceFile *prfOther = memNew<CResourceFile>();
  prfOther->AddResource(memNew<CRtSound>(), -1);
  EXPECT_FALSE(m_pft->CanSave(prfOther));
  memDeleteObject(prfOther);
}

TEST_F(WaveFileTest, AnInstalledMakerTurnsTheSoundIntoAnotherResource) {
  // The maker captures nothing, so the name it saw is passed out through a static.
  static std::string s_strFileName;
  resSetWaveResourceMaker([](CWaveSound *pws) -> CResource * {
    // The maker takes over the sound it is given and must delete it if it returns something else.
    // The name is copied first, as it goes away with the sound.
    s_strFileName = pws->ws_strFileName.ConstData();
    memDeleteObject(pws);
    return memNew<CRtSound>();
  });
  m_fs.Write("Data/snd.wav", WaveFile(PCM16_STEREO, "abcd"));
  CResourceFile *prf = resObtainFile("Data/snd.wav");
  EXPECT_EQ(prf->GetDefaultResource()->mdGetDataType(), CRtSound::mdGetStaticType());
  EXPECT_EQ(s_strFileName, "Data/snd.wav");
}

TEST_F(WaveFileTest, AMalformedSoundLeavesNoFileBehind) {
  // The data chunk claims 5000 bytes and has two, so loading fails after the file has been asked
  // for by name.
  m_fs.Write("Data/bad.wav", Riff(Chunk("fmt ", FormatData(PCM16_STEREO)) + Chunk("data", "ab", 5000)));
  try {
    resObtainFile("Data/bad.wav");
    ADD_FAILURE() << "no exception";
  } catch (const CFileException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Wave chunk \"data\" of 5000 bytes runs past the end of the file. (Data/bad.wav)");
  }
  CString strMapped;
  // The failed file must not stay registered, or a later search by name would come upon a file
  // without its sound.
  EXPECT_EQ(resFindFile("Data/bad.wav", strMapped), nullptr);
}

// ---- export ---------------------------------------------------------------------------------------------

class WaveExportTest : public WaveFileTest {
protected:
  void SetUp() override {
    // Comes first because loading the sound below needs the test classes and the wave file type.
    WaveFileTest::SetUp();
    const char *strPath = std::getenv("PATH");
    // An unset PATH is told apart from an empty one, so that TearDown can restore either. The
    // value is copied because the setenv below may make the returned pointer invalid.
    m_bHadPath = strPath != nullptr;
    if (m_bHadPath) m_strOldPath = strPath;
    // Replaces the path instead of adding to it, so an encoder installed on the machine cannot be
    // found and the test of the missing one holds everywhere.
    setenv("PATH", m_tdTools.Path().c_str(), 1);
    m_fs.Write("Data/snd.wav", WaveFile(PCM16_STEREO, "abcd"));
    m_prf = resObtainFile("Data/snd.wav");
  }
  void TearDown() override {
    // The path belongs to the whole process and must be put back before other tests run. The
    // loaded file is left to the base TearDown, which deletes it by its "Data/" name.
    if (m_bHadPath) {
      setenv("PATH", m_strOldPath.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    WaveFileTest::TearDown();
  }

  // A stand-in encoder on the search path: it writes its two arguments into its second one and ends with
  // the exit code.
  void InstallEncoder(int iExitCode) {
    // The script names /bin/sh in full and otherwise uses printf and exit, which the usual shells
    // have built in, so it runs although the search path holds nothing else. The doubled
    // backslashes leave "\n" for printf to turn into line ends.
    const std::string strPath = m_tdTools.Write("xbadpcmencode", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$2\" > \"$2\"\nexit " +
                                                                    std::to_string(iExitCode) + "\n");
    // Without the execute permission the script would not count as a program on the search path.
    std::filesystem::permissions(strPath, std::filesystem::perms::owner_all);
  }

  CTempDir m_tdTools;
  bool m_bHadPath = false;
  std::string m_strOldPath;
  CResourceFile *m_prf = nullptr;
};

TEST_F(WaveExportTest, ForThePcTheFileIsCopied) {
  // No encoder is installed for this test, so the copy must be made without one.
  m_pft->ExportFile(m_prf, PLA_PC, "Data/copy.wav");
  EXPECT_EQ(m_fs.Read("Data/copy.wav"), m_fs.Read("Data/snd.wav"));
}

TEST_F(WaveExportTest, ForTheXboxTheEncoderGetsTheHostPathsOfSourceAndTarget) {
  InstallEncoder(0);
  // Starts before the export so that it catches the command line the export prints.
  CLogWatch lw;
  m_pft->ExportFile(m_prf, PLA_XBOX, "Data/Xbox/Sounds/snd.xwv");
  const std::string strSource = filGetSystemPath("Data/snd.wav").ConstData();
  const std::string strTarget = filGetSystemPath("Data/Xbox/Sounds/snd.xwv").ConstData();
  // The target holds what the script was given, one argument a line, which shows both the order
  // and that the paths are those of the host system.
  EXPECT_EQ(m_fs.Read("Data/Xbox/Sounds/snd.xwv"), strSource + "\n" + strTarget + "\n");
  EXPECT_EQ(lw.Count(CMT_INFO, "xbadpcmencode " + strSource + " " + strTarget), 1);
}

TEST_F(WaveExportTest, AFailingEncoderIsAnErrorWithItsExitCode) {
  // This script writes its target before it ends with 3, so the error has to come from the exit
  // code and not from a missing output file.
  InstallEncoder(3);
  try {
    m_pft->ExportFile(m_prf, PLA_XBOX, "Data/snd.xwv");
    ADD_FAILURE() << "no exception";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Cannot compress wave, error code 3.");
  }
}

TEST_F(WaveExportTest, AMissingEncoderIsAnError) {
  try {
    // InstallEncoder was not called, so the search path is an empty folder. The missing program
    // gets a message of its own instead of a shell's exit code.
    m_pft->ExportFile(m_prf, PLA_XBOX, "Data/snd.xwv");
    ADD_FAILURE() << "no exception";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Cannot compress wave: the encoder \"xbadpcmencode\" is not installed.");
  }
}

} // namespace

// Data sizes past 32 signed bits are refused rather than wrapped into negative counts. The files are sparse:
// only their headers take room on disk.
TEST_F(WaveFileTest, ADataChunkBeyondTwoGigabytesIsRefused) {
  // The first size is one more than the largest signed 32-bit number; the second would read as -16
  // if it were taken as signed.
  struct Case {
    ULONG ulDataSize;
    const char *strMessage;
  } cases[] = {
      {0x80000000, "Wave data chunk of 2147483648 bytes is too large. (Data/huge.wav)"},
      {0xFFFFFFF0, "Wave data chunk of 4294967280 bytes is too large. (Data/huge.wav)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ulDataSize);
    const std::string strHeader = Riff(Chunk("fmt ", FormatData(PCM16_STEREO)) + Chunk("data", "", c.ulDataSize));
    m_fs.Write("Data/huge.wav", strHeader);
    // Makes the file as long as the chunk declares, 44 + 2147483648 bytes in the first case.
    // Otherwise the chunk would run past the end of the file and the other message would come.
    std::filesystem::resize_file(m_fs.Host("Data/huge.wav"), strHeader.size() + c.ulDataSize);
    try {
      // ReadFormat is no help here: it would write the file anew from its bytes and lose the added
      // length.
      CStream strm;
      strm.Open("Data/huge.wav", "r");
      CWaveFormat wf;
      wavReadFormat(strm, wf);
      ADD_FAILURE() << "no exception";
    } catch (const CFileException &ex) {
      EXPECT_STREQ(ex.GetMessage(), c.strMessage);
    }
  }
}
