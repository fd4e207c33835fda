/*
 * Archives are built in memory, written to disk as group files (.gro) or behind a program image
 * (.exe), and mounted; the tests then check the returned error text, the index and the bytes read
 * back. Mounting fills one index shared by the zip functions, so a test that mounts repeatedly
 * calls zipUnmountAll before each round. Broken archives come from small builder functions that
 * misuse the writer or patch bytes of a finished archive, and a table pairs each with its message.
 * Patching relies on the writer's offsets, which are asked for after Build.
 */
#include "core/io/ZipArchive.h"

#include "core/io/tests/ZipMountFixture.h"
#include "core/io/zipwriter/ZipWriter.h"
#include "core/testing/TextArrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ZipArchiveTest = CZipMountTest;


std::string Archive(const std::vector<std::pair<std::string, std::string>> &aFiles) {
  // The archive comes back as a string, so tests can join it to other bytes. Entries keep the
  // order given, which matters where names repeat.
  CZipWriter zw;
  for (const auto &[strName, strData] : aFiles) zw.AddFile(strName, strData);
  return zw.Build();
}

TEST_F(ZipArchiveTest, ArchivesAppendedToTheProgramMountLastFirst) {
  const std::string strImage = zwMakeText(5000, 7);
  const std::string strConfig = Archive({{"Install/Config.ini", "[Setup]\nName=Demo\n"}, {"Shared.txt", "config"}});
  const std::string strPayload = Archive({{"Payload/Data.bin", zwMakeText(20000, 3)}, {"Shared.txt", "payload"}});
  WriteFile("Setup.exe", strImage + strConfig + strPayload);

  ASSERT_EQ(Mount({"Setup.exe"}), "");

  // The last archive is 1 and starts after the image and the first archive; the one before it is 2.
  EXPECT_EQ(zipGetGroupFileStart(1), SLONG(strImage.size() + strConfig.size()));
  EXPECT_EQ(zipGetGroupFileStart(2), SLONG(strImage.size()));
  EXPECT_EQ(zipGetGroupFileStart(3), -1);
  // Number 0 goes to an archive that begins at the first byte of its file, as a plain group file
  // does. Archives with bytes before them count from 1, so 0 has no answer here.
  EXPECT_EQ(zipGetGroupFileStart(0), -1);
  EXPECT_EQ(ReadEntry("Install/Config.ini"), "[Setup]\nName=Demo\n");
  EXPECT_EQ(ReadEntry("Payload/Data.bin"), zwMakeText(20000, 3));
  // Of two archives of one file, the one appended later serves a name that both hold.
  EXPECT_EQ(ReadEntry("Shared.txt"), "payload");
}

TEST_F(ZipArchiveTest, AProgramWithoutArchivesMountsNothingSilently) {
  WriteFile("Game.exe", zwMakeText(3000, 1));
  EXPECT_EQ(Mount({"Game.exe"}), "");
  // With nothing mounted there is not even a root entry. The silence belongs to programs: a .gro
  // file without an end record is reported as an error.
  EXPECT_EQ(zipGetEntryCount(), 0);
  EXPECT_EQ(zipFindEntry("Anything.txt"), -1);
  EXPECT_EQ(zipGetGroupFileStart(1), -1);
}

TEST_F(ZipArchiveTest, AGroupFileWhoseNameSortsLaterOverridesTheSamePath) {
  WriteFile("Alpha.gro", Archive({{"Models/Tree.txt", "alpha"}, {"Alpha.txt", "a"}}));
  WriteFile("Beta.gro", Archive({{"MODELS/tree.txt", "beta"}, {"Beta.txt", "b"}}));
  // Both orders are tried to show that the file name decides which copy wins, not the position in
  // the mount list.
  const std::vector<std::string> aastrOrders[] = {{"Alpha.gro", "Beta.gro"}, {"Beta.gro", "Alpha.gro"}};
  for (const std::vector<std::string> &astrOrder : aastrOrders) {
    zipUnmountAll();
    ASSERT_EQ(Mount(astrOrder), "");
    // The two stored paths and the one asked for differ in case, so this also needs names to be
    // compared without regard to case.
    EXPECT_EQ(ReadEntry("models/TREE.txt"), "beta") << astrOrder[0];
    EXPECT_EQ(ReadEntry("Alpha.txt"), "a");
    EXPECT_EQ(ReadEntry("Beta.txt"), "b");
    EXPECT_EQ(zipGetGroupFileStart(0), 0);
  }
}

TEST_F(ZipArchiveTest, TheIndexHoldsTheRootEveryFileOnceAndEveryDirectory) {
  CZipWriter zw;
  zw.AddFile("Models/Trees/Oak.txt", "oak");
  zw.AddFile("Models/Rock.txt", "rock", 0);
  zw.AddDirectory("Models/Empty/");
  zw.AddFile("Readme.txt", "read me");
  zw.AddFile("Textures/Wall.tex", "wall");
  WriteFile("Data.gro", zw.Build());
  ASSERT_EQ(Mount({"Data.gro"}), "");

  // The root, four files and the directories of their paths; a stored directory entry adds nothing of its own.
  EXPECT_EQ(zipGetEntryCount(), 1 + 4 + 3);
  EXPECT_EQ(zipGetEntryName(0), "");
  EXPECT_EQ(zipFindEntry(""), 0);
  struct Case {
    const char *strName;
    bool bFound;
  };
  // A directory is found only with its final slash. Zzz.txt and A.txt sort after and before the
  // stored names, which tries both ends of a search.
  const Case cases[] = {
      {"Models/", true},          {"models/trees/", true}, {"Textures/", true},       {"Models", false},
      {"Models/Trees", false},    {"Models/Empty/", false}, {"README.TXT", true},     {"Models/Trees/Oak.txt", true},
      {"Models/Trees/Pine.txt", false}, {"Zzz.txt", false},  {"A.txt", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(zipFindEntry(c.strName) != -1, c.bFound) << c.strName;
  }
  EXPECT_EQ(zipGetDirectoryCount(), 3);
  EXPECT_NE(zipFindDirectory("Models/Trees/"), -1);
  EXPECT_EQ(zipFindDirectory("Readme.txt"), -1);

  const INDEX iOak = zipFindEntry("Models/Trees/Oak.txt");
  EXPECT_EQ(zipGetEntrySize(iOak), 3);
  // AddFile is given no time, so this is the value the writer stamps by itself: two 16-bit words
  // joined into 0x5A216000.
  EXPECT_EQ(zipGetEntryDateTime(iOak), (ULONG(0x5A21) << 16) | 0x6000);
}

TEST_F(ZipArchiveTest, ASingleFileGetsARootEntryAndIsListedAtTheRoot) {
  WriteFile("One.gro", Archive({{"Only.txt", "only"}}));
  ASSERT_EQ(Mount({"One.gro"}), "");
  // The two entries are the root and the file. The root can be looked up by its empty name but
  // does not appear in the listing below.
  EXPECT_EQ(zipGetEntryCount(), 2);
  EXPECT_EQ(zipGetEntryName(zipFindEntry("")), "");
  EXPECT_EQ(tstTexts(zipListFiles("", "*")), std::vector<std::string>{"Only.txt"});
}

TEST_F(ZipArchiveTest, ListingGivesTheFilesAndDirectoriesDirectlyInADirectory) {
  WriteFile("Data.gro", Archive({{"Models/Trees/Oak.txt", "1"},
                                 {"Models/Rock.txt", "2"},
                                 {"Models/Rock.tex", "3"},
                                 {"Readme.txt", "4"},
                                 {"Textures/Wall.tex", "5"}}));
  ASSERT_EQ(Mount({"Data.gro"}), "");

  struct Case {
    const char *strDir;
    const char *strPattern;
    std::vector<std::string> astrFiles;
    std::vector<std::string> astrDirs;
  };
  // Results are full stored paths in sorted order, Rock.tex before Rock.txt although it was added
  // later, and keep their stored case even when asked for as models/. The pattern filters
  // directories too, so *.TXT lists none, and an unknown directory gives empty lists instead of an
  // error.
  const Case cases[] = {
      {"", "*", {"Readme.txt"}, {"Models/", "Textures/"}},
      {"Models/", "*", {"Models/Rock.tex", "Models/Rock.txt"}, {"Models/Trees/"}},
      {"models/", "*.TXT", {"Models/Rock.txt"}, {}},
      {"Models/Trees/", "*", {"Models/Trees/Oak.txt"}, {}},
      {"Missing/", "*", {}, {}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(tstTexts(zipListFiles(c.strDir, c.strPattern)), c.astrFiles) << c.strDir << c.strPattern;
    EXPECT_EQ(tstTexts(zipListDirectories(c.strDir, c.strPattern)), c.astrDirs) << c.strDir << c.strPattern;
  }
}

TEST_F(ZipArchiveTest, NamesThatLeadOutOfTheTreeAreSkippedAndTheRestMounts) {
  // The names climb above the root with "..", start at a root with either slash, or carry a drive
  // letter. Dir/../../Evil.txt goes down one level and up two, so looking only at the start of a
  // name would miss it.
  const char *const astrUnsafe[] = {"../Evil.txt", "Dir/../../Evil.txt", "/Absolute.txt", "\\Absolute.txt",
                                    "C:/Windows/Evil.txt", "c:Evil.txt", "Dir\\..\\..\\Evil.txt", ".."};
  // These contain runs of dots, but no path component is exactly "..", so a plain search for two
  // dots would wrongly drop them.
  const char *const astrSafe[] = {"Good/File.txt", "Dots..txt", "..Hidden/File.txt", "A/.../B.txt"};
  CZipWriter zw;
  for (const char *strName : astrUnsafe) zw.AddFile(strName, "evil");
  for (const char *strName : astrSafe) zw.AddFile(strName, "safe");
  WriteFile("Mixed.gro", zw.Build());

  // Skipping a name is not an error: the message stays empty and the other entries of the same
  // archive are served.
  ASSERT_EQ(Mount({"Mixed.gro"}), "");
  for (const char *strName : astrUnsafe) EXPECT_EQ(zipFindEntry(strName), -1) << strName;
  for (const char *strName : astrSafe) EXPECT_EQ(ReadEntry(strName), "safe") << strName;
}

TEST_F(ZipArchiveTest, OfOneNameTwiceInAnArchiveTheLaterEntryWins) {
  // Fillers around the copies give the sort enough entries to move equal names about.
  struct Case {
    std::vector<std::pair<std::string, std::string>> aCopies;
    const char *strAsked;
    const char *strServed;
  };
  const Case cases[] = {
      {{{"Same.txt", "first"}, {"Same.txt", "second"}}, "Same.txt", "second"},
      {{{"Data/case.TXT", "lower"}, {"DATA/Case.txt", "upper"}}, "data/CASE.txt", "upper"},
      {{{"Three.txt", "1"}, {"three.txt", "2"}, {"THREE.TXT", "3"}}, "Three.txt", "3"},
  };
  for (const Case &c : cases) {
    zipUnmountAll();
    CZipWriter zw;
    for (INDEX i = 0; i < 40; i++)
      zw.AddFile("F" + std::to_string(i) + ".txt", "filler");
    for (size_t i = 0; i < c.aCopies.size(); i++) {
      // Copies alternate between deflated (8) and stored (0), so taking the sizes or method of one
      // copy with the data of another would not give the expected text.
      zw.AddFile(c.aCopies[i].first, c.aCopies[i].second, i % 2 == 0 ? 8 : 0);
      // Multiplying by 100 keeps filler names unique: copy 0 gets G0 to G19 and copy 1 gets G100
      // to G119. A repeated filler would upset the count below.
      for (INDEX iFill = 0; iFill < 20; iFill++)
        zw.AddFile("G" + std::to_string(i * 100 + iFill) + ".txt", "g");
    }
    WriteFile("Dups.gro", zw.Build());
    ASSERT_EQ(Mount({"Dups.gro"}), "") << c.strAsked;
    EXPECT_EQ(ReadEntry(c.strAsked), c.strServed);
    // The name is in the index once: the root and the files, and a directory for the second case.
    const INDEX ctFiles = 40 + INDEX(c.aCopies.size()) * 20 + 1;
    // Two copies give 40 + 40 + 1 = 81 files and 82 entries with the root. The second case has 83,
    // since Data/ and DATA/ are one directory.
    EXPECT_EQ(zipGetEntryCount(), 1 + ctFiles + (strchr(c.strAsked, '/') != nullptr ? 1 : 0)) << c.strAsked;
  }
}

TEST_F(ZipArchiveTest, BytesBeforeAGroupFilesArchiveAreNoError) {
  const std::string strText = zwMakeText(3000, 5);
  // The signature of an end record inside the stub, followed by fields that describe no archive.
  std::string strStraySignature = zwMakeText(1000, 6);
  zwPutULONG(strStraySignature, 0x06054b50);
  // The signature's 4 bytes and these 18 zeros make a complete 22-byte end record that claims no
  // entries. Taken for a real archive, it would be reported as empty.
  strStraySignature += std::string(18, '\0') + zwMakeText(200, 7);
  std::string strStrayCorrupt = zwMakeText(1000, 8);
  zwPutULONG(strStrayCorrupt, 0x06054b50);
  // Here text follows the signature, so the record's counts and offsets are arbitrary values that
  // must not lead to an error.
  strStrayCorrupt += zwMakeText(400, 9);
  struct Case {
    const char *strWhat;
    std::string strStub;
    bool bZip64;
  };
  const Case cases[] = {
      {"text", strText, false},
      {"text before ZIP64", strText, true},
      {"stray empty end record", strStraySignature, false},
      {"stray corrupt end record", strStrayCorrupt, true},
  };
  for (const Case &c : cases) {
    zipUnmountAll();
    CZipWriter zw;
    zw.AddFile("Inside/Stored.txt", "stored bytes", 0);
    zw.AddFile("Inside/Deflated.txt", zwMakeText(5000, 4));
    if (c.bZip64) zw.ForceZip64();
    WriteFile("Sfx.gro", c.strStub + zw.Build());
    EXPECT_EQ(Mount({"Sfx.gro"}), "") << c.strWhat;
    EXPECT_EQ(ReadEntry("Inside/Stored.txt"), "stored bytes") << c.strWhat;
    EXPECT_EQ(ReadEntry("Inside/Deflated.txt"), zwMakeText(5000, 4)) << c.strWhat;
    // The stub pushes the archive away from byte 0, so it is number 1 and starts right after the
    // stub. Entry offsets inside it still count from the archive's own start.
    EXPECT_EQ(zipGetGroupFileStart(1), SQUAD(c.strStub.size())) << c.strWhat;
  }
}

// ---- broken archives --------------------------------------------------------------------------------------

// Every broken archive holds BadOnly.txt first, so that the test can see that none of its entries stay.
CZipWriter BadBase() {
  // The writer is returned unbuilt so that a builder can add its faulty entry after the good one.
  CZipWriter zw;
  zw.AddFile("BadOnly.txt", "bad");
  return zw;
}
// The central header of the second entry follows the first one's 46 bytes and name.
constexpr size_t SECOND_HEADER = 46 + 11;

std::string NoEndRecord() { return zwMakeText(500, 1); }
// The end record of an archive without entries needs some bytes before it: the search never tests position 0.
std::string EmptyArchive() { return zwMakeText(100, 2) + CZipWriter().Build(); }
std::string SplitArchive() {
  CZipWriter zw = BadBase();
  std::string str = zw.Build();
  // Offset 4 of the end record holds the number of this disk; a value other than 0 means that the
  // archive is one part of several.
  zwSetUWORD(str, zw.GetEndRecordOffset() + 4, 1);
  return str;
}
std::string UnknownMethod() {
  CZipWriter zw = BadBase();
  // Method 12 is neither stored (0) nor deflated (8), the two that the other tests read back.
  zw.AddFile("X.txt", "abc", 12);
  return zw.Build();
}
std::string WrongHeaderSignature() {
  CZipWriter zw = BadBase();
  zw.AddFile("A.txt", "a");
  std::string str = zw.Build();
  // The signature is the first word of a central header. Headers are numbered from 0 in the
  // messages, so the second one is reported as number 1.
  zwSetULONG(str, zw.GetDirectoryOffset() + SECOND_HEADER, 0x12345678);
  return str;
}
std::string MoreEntriesThanHeaders() {
  CZipWriter zw = BadBase();
  zw.AddFile("A.txt", "a");
  std::string str = zw.Build();
  // Offsets 8 and 10 hold the entry count for this disk and for the whole archive. Both are raised
  // to 3 so that they agree; two headers exist, and reading fails at number 2.
  zwSetUWORD(str, zw.GetEndRecordOffset() + 8, 3);
  zwSetUWORD(str, zw.GetEndRecordOffset() + 10, 3);
  return str;
}
std::string NameRunsPastTheDirectory() {
  CZipWriter zw = BadBase();
  std::string str = zw.Build();
  // Offset 28 of a central header is the length of its name. The directory is only 46 + 11 = 57
  // bytes long, so 300 runs past its end.
  zwSetUWORD(str, zw.GetDirectoryOffset() + 28, 300);
  return str;
}
std::string DirectoryBeforeTheFile() {
  CZipWriter zw = BadBase();
  std::string str = zw.Build();
  // Offset 16 of the end record is where the directory starts. The value claims nearly 2 GiB of
  // archive in front of it, far more than the file holds.
  zwSetULONG(str, zw.GetEndRecordOffset() + 16, 0x7FFFFFF0);
  return str;
}
std::string LocalHeaderInTheDirectory() {
  CZipWriter zw = BadBase();
  zw.AddFile("A.txt", "a");
  std::string str = zw.Build();
  // Offset 42 of a central header points to the entry's local header. The directory's own offset
  // is the first position that is already past the entries' data.
  zwSetULONG(str, zw.GetDirectoryOffset() + SECOND_HEADER + 42, uint32_t(zw.GetDirectoryOffset()));
  return str;
}
std::string HugeCompressedSize() {
  CZipWriter zw = BadBase();
  zw.AddFile("A.txt", "a");
  std::string str = zw.Build();
  // Offset 20 is the compressed size. The value is huge but stays below 0xFFFFFFFF, which would
  // instead announce a ZIP64 field and lead to a different message.
  zwSetULONG(str, zw.GetDirectoryOffset() + SECOND_HEADER + 20, 0xFFFFFFF0);
  return str;
}
// A deflated byte stands for 1,032 bytes at the most.
std::string MoreThanItsBytesInflateTo() {
  CZipWriter zw = BadBase();
  const std::string strText = "a";
  // The declared size is one byte over the limit: if the text deflates to 3 bytes, the claim is 3
  // * 1032 + 1 = 3097. It is set through the entry that AddFile returns, before Build writes the
  // headers.
  zw.AddFile("A.txt", strText).zwe_slDeclaredSize = int64_t(zwDeflateRaw(strText).size()) * 1032 + 1;
  return zw.Build();
}
std::string TooLongName() {
  CZipWriter zw = BadBase();
  zw.AddFile(std::string(513, 'n'), "x");
  return zw.Build();
}
std::string DirectoryWithData() {
  CZipWriter zw = BadBase();
  // The final slash makes the entry a directory, and a directory may not have data.
  zw.AddFile("Dir/", "abc", 0);
  return zw.Build();
}

std::string EncryptedEntry() {
  CZipWriter zw = BadBase();
  // Bit 0 of the flags marks an encrypted entry. The data itself is ordinary; the flag alone has
  // to cause the refusal.
  zw.AddFile("Secret.txt", "secret").zwe_uwFlags = 1;
  return zw.Build();
}
std::string OnlyAnEndRecord() {
  // The end record begins at byte 0 here, without the filler that EmptyArchive puts in front, and
  // the expected message is the same.
  return CZipWriter().Build();
}
// The ZIP64 end record sits right before its locator (20 bytes), which sits right before the end record.
constexpr size_t ZIP64_RECORD_BEFORE_END = 20 + 56;
// A ZIP64 archive with one 32-bit word of its ZIP64 end record replaced.
std::string Zip64RecordWithWord(size_t iAt, uint32_t ul) {
  CZipWriter zw = BadBase();
  zw.ForceZip64();
  std::string str = zw.Build();
  // iAt counts from the start of the ZIP64 end record, found by stepping back from the classic
  // one: 56 bytes of record and 20 of locator.
  zwSetULONG(str, zw.GetEndRecordOffset() - ZIP64_RECORD_BEFORE_END + iAt, ul);
  return str;
}
// Word 0 is the record's signature. The locator still points to the right place, but what lies
// there is no longer recognised.
std::string Zip64LocatorWithoutItsRecord() { return Zip64RecordWithWord(0, 0x12345678); }
// The word at 16 is the number of this disk.
std::string Zip64SplitArchive() { return Zip64RecordWithWord(16, 1); }
std::string Zip64SizesWithoutTheirField() {
  CZipWriter zw = BadBase();
  zw.AddFile("A.txt", "a");
  std::string str = zw.Build();
  // 0xFFFFFFFF in the compressed size says that the real value is in the entry's ZIP64 extra
  // field, and this entry was written without one.
  zwSetULONG(str, zw.GetDirectoryOffset() + SECOND_HEADER + 20, 0xFFFFFFFF);
  return str;
}

// A function pointer is kept instead of the bytes, so an archive is built only when its case runs.
// The message leaves out the line feed that Mount's text ends with, and the test adds it.
struct BrokenCase {
  const char *strWhat;
  std::string (*pfBuild)();
  const char *strMessage;
};
const BrokenCase brokenCases[] = {
    {"no end record", NoEndRecord, "Bad.gro: Cannot find 'end of central directory'"},
    {"no entries", EmptyArchive, "Bad.gro: Empty zip"},
    {"split archive", SplitArchive, "Bad.gro: Multi-volume zips are not supported"},
    {"unknown method", UnknownMethod, "Bad.gro/X.txt: Only 'deflate' compression is supported"},
    {"wrong header signature", WrongHeaderSignature, "Bad.gro: Wrong signature for 'file header' number 1'"},
    {"more entries than headers", MoreEntriesThanHeaders,
     "Bad.gro: Truncated central directory at 'file header' number 2"},
    {"name past the directory", NameRunsPastTheDirectory,
     "Bad.gro: Truncated central directory at 'file header' number 0"},
    {"directory before the file", DirectoryBeforeTheFile,
     "Bad.gro: Corrupt zip: the central directory lies outside the file"},
    {"local header in the directory", LocalHeaderInTheDirectory,
     "Bad.gro/A.txt: Corrupt zip: the entry lies outside the archive"},
    {"huge compressed size", HugeCompressedSize,
     "Bad.gro/A.txt: Corrupt zip: the entry lies outside the archive"},
    {"size past what its bytes inflate to", MoreThanItsBytesInflateTo,
     "Bad.gro/A.txt: Corrupt zip: the entry's size is more than its bytes can inflate to"},
    {"too long name", TooLongName, "Bad.gro: Too long filepath in zip"},
    {"directory with data", DirectoryWithData, "Bad.gro/Dir/: Invalid directory"},
    {"encrypted entry", EncryptedEntry, "Bad.gro/Secret.txt: Encrypted files are not supported"},
    {"only an end record", OnlyAnEndRecord, "Bad.gro: Empty zip"},
    {"ZIP64 locator without its record", Zip64LocatorWithoutItsRecord,
     "Bad.gro: Corrupt zip: the ZIP64 end of central directory is missing"},
    {"split ZIP64 archive", Zip64SplitArchive, "Bad.gro: Multi-volume zips are not supported"},
    {"ZIP64 sizes without their field", Zip64SizesWithoutTheirField,
     "Bad.gro/A.txt: Corrupt zip: the ZIP64 sizes are missing"},
};

TEST_F(ZipArchiveTest, ABrokenArchiveIsReportedAndTheGoodOnesStayMounted) {
  for (const BrokenCase &c : brokenCases) {
    zipUnmountAll();
    // The broken archive is mounted first, so the good ones also show that a failure does not stop
    // the files after it.
    WriteFile("Bad.gro", c.pfBuild());
    WriteFile("Good.gro", Archive({{"GoodOnly.txt", "good"}}));
    WriteFile("More.gro", Archive({{"MoreOnly.txt", "more"}}));

    // The whole text is compared, so a second message for the same archive, or one for a good
    // archive, would fail too.
    EXPECT_EQ(Mount({"Bad.gro", "Good.gro", "More.gro"}), std::string(c.strMessage) + "\n") << c.strWhat;
    // BadOnly.txt is valid in itself and comes before the fault in many cases, so finding it would
    // mean that entries read before the failure were left in the index.
    EXPECT_EQ(zipFindEntry("BadOnly.txt"), -1) << c.strWhat;
    EXPECT_EQ(ReadEntry("GoodOnly.txt"), "good") << c.strWhat;
    EXPECT_EQ(ReadEntry("MoreOnly.txt"), "more") << c.strWhat;
  }
}

// The bound on what a deflated entry may claim leaves room for the most that a deflater packs: 16 MiB of zeros at
// the highest level, about 1,030 bytes for each of its bytes.
TEST_F(ZipArchiveTest, AnEntryPackedAsTightlyAsDeflateCanMounts) {
  const std::string strZeros(16 << 20, '\0');
  CZipWriter zw;
  // The highest level brings the ratio close to the limit of 1,032: 16,777,216 zeros shrink to
  // about 16 KB. A bound set a little too low would refuse this valid archive.
  zw.SetDeflateLevel(9);
  zw.AddFile("Zeros.bin", strZeros);
  WriteFile("Tight.gro", zw.Build());
  EXPECT_EQ(Mount({"Tight.gro"}), "");
  EXPECT_EQ(ReadEntry("Zeros.bin"), strZeros);
}

TEST_F(ZipArchiveTest, EveryFailingArchiveIsReportedOnItsOwnLine) {
  WriteFile("Bad1.gro", EmptyArchive());
  WriteFile("Bad2.gro", NoEndRecord());
  WriteFile("Good.gro", Archive({{"GoodOnly.txt", "good"}}));
  // A good archive stands between the two failures, so the second message shows that errors are
  // collected, one line each, and not just the first kept.
  EXPECT_EQ(Mount({"Bad1.gro", "Good.gro", "Bad2.gro"}),
            "Bad1.gro: Empty zip\nBad2.gro: Cannot find 'end of central directory'\n");
  EXPECT_EQ(ReadEntry("GoodOnly.txt"), "good");
}

TEST_F(ZipArchiveTest, TheEndRecordIsSoughtOnlyNearTheEnd) {
  // The search starts 20 bytes before the end and goes back 131072 bytes more, so the record (22 bytes) may
  // begin at most 131091 bytes before the end: 131069 bytes of trailer after it.
  struct Case {
    const char *strFile;
    size_t ctTrailer;
    const char *strError;
    bool bMounted;
  };
  // 131069 + 22 = 131091 is just within reach, and one byte more is not. The same distance in a
  // .exe gives no message, since a program need not carry an archive.
  const Case cases[] = {
      {"Near.gro", 131069, "", true},
      {"Far.gro", 131070, "Far.gro: Cannot find 'end of central directory'\n", false},
      {"Far.exe", 131070, "", false},
  };
  for (const Case &c : cases) {
    zipUnmountAll();
    WriteFile(c.strFile, Archive({{"Inside.txt", "inside"}}) + std::string(c.ctTrailer, ' '));
    EXPECT_EQ(Mount({c.strFile}), c.strError) << c.strFile;
    EXPECT_EQ(zipFindEntry("Inside.txt") != -1, c.bMounted) << c.strFile;
  }
}

} // namespace
