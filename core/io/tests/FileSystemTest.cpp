// Files by engine name on the disk: lookup without case, listing, renaming, deleting, free space, errors.

#include "FileSystemFixture.h"

#include "core/base/Console.h"
#include "core/io/LocaleTables.h"
#include "core/io/Stream.h"
#include "core/io/TextCodec.h"
#include "core/platform/FaultHook.h"
#include "core/base/StaticStackArray.h"
#include "core/testing/TextArrays.h"
#include "core/testing/ThrownMessage.h"

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string &str, const std::string &strPart) { return str.find(strPart) != std::string::npos; }

// Makes a folder the current one while it lives.
class CCurrentFolder {
public:
  explicit CCurrentFolder(const std::string &strFolder) : cf_pathOld(fs::current_path()) { fs::current_path(strFolder); }
  ~CCurrentFolder() { fs::current_path(cf_pathOld); }
  CCurrentFolder(const CCurrentFolder &) = delete;
  CCurrentFolder &operator=(const CCurrentFolder &) = delete;

private:
  fs::path cf_pathOld;
};

} // namespace

class FileSystemTest : public CFileSystemTest {};

TEST_F(FileSystemTest, NamesAreFoundWithoutRegardToTheCaseOfLatinLetters) {
  Write("Game/Data/Texture.TGA", "abc");
  EXPECT_EQ(ReadByName("data/texture.tga"), "abc");
  EXPECT_TRUE(filFileExists("DATA/TEXTURE.tga"));
  EXPECT_EQ(std::string(filGetSystemPath("data/texture.tga").ConstData()), Root() + "Data/Texture.TGA");
  EXPECT_TRUE(filIsDirectory("data/"));

  // Writing under another spelling replaces the file instead of making a second one.
  CString("xyz").SaveText("DATA/texture.tga");
  EXPECT_EQ(Read("Game/Data/Texture.TGA"), "xyz");
  EXPECT_EQ(tstSortedTexts(filFindFiles("Data/", "*")), std::vector<std::string>{"Data/Texture.TGA"});

  // A new file in a folder spelled otherwise goes into the existing folder.
  CString("new").SaveText("data/Sub/New.txt");
  EXPECT_EQ(Read("Game/Data/Sub/New.txt"), "new");
}

TEST_F(FileSystemTest, ANameAddedLaterIsFoundInAFolderLookedThroughBefore) {
  // A folder last changed long ago, whose names are looked through for a missing one (the listing kept).
  Write("Game/Data/Alpha.txt", "a");
  const std::filesystem::path pathFolder(Prefix() + "/Game/Data");
  std::filesystem::last_write_time(pathFolder, std::filesystem::last_write_time(pathFolder) - std::chrono::seconds(60));
  EXPECT_TRUE(filFileExists("data/ALPHA.TXT"));
  EXPECT_FALSE(filFileExists("data/beta.txt"));
  EXPECT_FALSE(filFileExists("data/beta.txt"));
  // Adding a name changes the folder: the next lookup sees it, in any case.
  Write("Game/Data/Beta.txt", "b");
  EXPECT_TRUE(filFileExists("data/BETA.txt"));
  EXPECT_EQ(std::string(filGetSystemPath("DATA/beta.TXT").ConstData()), Root() + "Data/Beta.txt");
  // Removing one too.
  std::filesystem::remove(Prefix() + "/Game/Data/Alpha.txt");
  EXPECT_FALSE(filFileExists("data/ALPHA.TXT"));
}

TEST_F(FileSystemTest, OnlyLatinLettersFoldCase) {
  Write("Game/Data/\xC3\x84pfel.txt", "apple"); // "Äpfel"
  EXPECT_FALSE(filFileExists("Data/\xC3\xA4pfel.txt")); // "äpfel"
  EXPECT_TRUE(filFileExists("data/\xC3\x84PFEL.TXT"));
}

TEST_F(FileSystemTest, ListingMatchesWildcardsAgainstEnginePaths) {
  Write("Game/Data/a.txt", "");
  Write("Game/Data/b.TXT", "");
  Write("Game/Data/c.tex", "");
  Write("Game/Data/Sub/d.txt", "");
  Write("Game/Data/Sub/Deeper/e.txt", "");
  struct Case {
    const char *strPattern;
    std::vector<std::string> astrExpected;
  };
  const Case cases[] = {
      {"*", {"Data/Sub/", "Data/a.txt", "Data/b.TXT", "Data/c.tex"}},
      {"*.txt", {"Data/a.txt", "Data/b.TXT"}},
      {"Data/?.te?", {"Data/c.tex"}},
      {"*/", {"Data/Sub/"}},
      {"a.txt", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(tstSortedTexts(filFindFiles("Data/", c.strPattern)), c.astrExpected) << c.strPattern;

  CStaticStackArray<CString> astrAll;
  filFindFilesRecursive("Data/", "*.txt", astrAll);
  const std::vector<std::string> astrExpected = {"Data/Sub/Deeper/e.txt", "Data/Sub/d.txt", "Data/a.txt",
                                                 "Data/b.TXT"};
  EXPECT_EQ(tstSortedTexts(astrAll), astrExpected);
}

TEST_F(FileSystemTest, AFolderThatCannotBeReadIsReportedApartFromAnEmptyOne) {
  Write("Game/Data/Empty/.keep", "");
  fs::remove(Root() + "Data/Empty/.keep");
  Write("Game/Data/Full/a.thl", "");
  CStaticStackArray<CString> astr;
  EXPECT_TRUE(filTryFindFiles("Data/Empty/", "*", astr));
  EXPECT_EQ(astr.Count(), 0);
  // Out of handles while the folder is there: the listing fails once, then reads the folder again.
  sysSetFaultRules("list:1:io:*/Data/Full/");
  EXPECT_FALSE(filTryFindFiles("Data/Full/", "*.thl", astr));
  EXPECT_EQ(astr.Count(), 0);
  EXPECT_TRUE(filTryFindFiles("Data/Full/", "*.thl", astr));
  EXPECT_EQ(tstSortedTexts(astr), std::vector<std::string>{"Data/Full/a.thl"});
  sysSetFaultRules(nullptr);
  EXPECT_FALSE(filTryFindFiles("Data/Missing/", "*", astr));
}

TEST_F(FileSystemTest, RecursiveListingSurvivesALinkToItsOwnParent) {
  Write("Game/Data/a.txt", "");
  fs::create_directory_symlink(Root() + "Data", Root() + "Data/Loop");
  CStaticStackArray<CString> astrAll;
  filFindFilesRecursive("Data/", "*.txt", astrAll);
  // The link is entered once (it leads to a folder not yet on the walk's path), then the cycle stops.
  const std::vector<std::string> astrExpected = {"Data/Loop/a.txt", "Data/a.txt"};
  EXPECT_EQ(tstSortedTexts(astrAll), astrExpected);
}

TEST_F(FileSystemTest, RenameMovesIntoNewFoldersAndRefusesToOverwrite) {
  Write("Game/Data/a.txt", "A");
  Write("Game/Data/b.txt", "B");
  filRenameFile("Data/a.txt", "Moved/Deep/a2.txt");
  EXPECT_EQ(Read("Game/Moved/Deep/a2.txt"), "A");
  EXPECT_FALSE(fs::exists(Root() + "Data/a.txt"));

  const std::string strError = tstMessageOf([] { filRenameFile("Data/b.txt", "Moved/Deep/a2.txt"); });
  EXPECT_TRUE(Contains(strError, "Cannot rename file " + Root() + "Data/b.txt to " + Root() + "Moved/Deep/a2.txt."))
      << strError;
  EXPECT_EQ(Read("Game/Moved/Deep/a2.txt"), "A");
  EXPECT_EQ(Read("Game/Data/b.txt"), "B");

  // Another case of the same name is a rename of its own.
  filRenameFile("Data/b.txt", "Data/B.TXT");
  EXPECT_EQ(tstSortedTexts(filFindFiles("Data/", "*")), std::vector<std::string>{"Data/B.TXT"});
}

TEST_F(FileSystemTest, RenameHistoryMapsOldNamesToCurrentOnes) {
  Write("Game/ReplaceHistory.txt",
        "Old/* New/*\r\n"
        "\r\n"
        "\"Models/A b.mdl\" \"Models/C.mdl\"\r\n"
        "Exact.tex Renamed.tex\r\n"
        "Renamed.tex Final.tex\r\n"
        "Bad\"Quote.tex X.tex\r\n"
        "NoSpace.tex\r\n"
        "One.tex Two.tex Three.tex\r\n"
        "Win\\Path.tex Unix\\Path.tex\r\n");
  filLoadReplaceHistory();
  struct Case {
    const char *strName;
    const char *strCurrent;
  };
  const Case cases[] = {
      {"Old/A.tex", "New/A.tex"},
      {"old/Sub/B.tex", "New/Sub/B.tex"},
      {"Older/A.tex", "Older/A.tex"},
      {"Models/A b.mdl", "Models/C.mdl"},
      // Rules apply in file order, each on the result of the ones before it.
      {"Exact.tex", "Final.tex"},
      {"exact.TEX", "Final.tex"},
      {"Exact.tex.bak", "Exact.tex.bak"},
      // Malformed lines are skipped.
      {"Bad\"Quote.tex", "Bad\"Quote.tex"},
      {"One.tex", "One.tex"},
      {"Win/Path.tex", "Unix/Path.tex"},
  };
  for (const Case &c : cases) EXPECT_STREQ(filApplyReplaceHistory(c.strName).ConstData(), c.strCurrent) << c.strName;

  const BOOL bOldRaw = md_bAllowRawLoading;
  md_bAllowRawLoading = 1;
  EXPECT_STREQ(filApplyReplaceHistory("Levels/A.wld").ConstData(), "Levels/A.tex");
  md_bAllowRawLoading = 2;
  EXPECT_STREQ(filApplyReplaceHistory("Levels/A.wld").ConstData(), "Levels/A.wld");
  md_bAllowRawLoading = bOldRaw;
}

TEST_F(FileSystemTest, NumberedNamesTakeTheFirstFreeNumber) {
  struct Case {
    const char *strBase;
    INDEX ctDigits;
    std::vector<std::string> astrExisting;
    const char *strExpected; // null when it throws
    const char *strError;
  };
  const Case cases[] = {
      {"Temp/Dump_0000.log", 4, {}, "Temp/Dump_0000.log", ""},
      {"Temp/Dump_0000.log", 4, {"Dump_0000.log", "Dump_0001.log", "Dump_0003.log"}, "Temp/Dump_0002.log", ""},
      // The series keeps the name up to its last non-digit and writes k with at least the digits asked for.
      {"Temp/Dump_0042.log", 2, {"Dump_00.log"}, "Temp/Dump_01.log", ""},
      {"Temp/Dump_0000.log", 5, {}, nullptr, "Inappropriate base file name provided (too few digits)."},
      {"Temp/Dump_0.log", 1, {"Dump_0.log", "Dump_1.log", "Dump_2.log", "Dump_3.log", "Dump_4.log", "Dump_5.log",
                              "Dump_6.log", "Dump_7.log", "Dump_8.log", "Dump_9.log"},
       nullptr, "Too many files for the given number of digits."},
  };
  for (const Case &c : cases) {
    fs::remove_all(Root() + "Temp");
    for (const std::string &strFile : c.astrExisting) Write("Game/Temp/" + strFile, "");
    if (c.strExpected != nullptr) {
      EXPECT_STREQ(filGetFreeNumberedFileName(c.strBase, c.ctDigits).ConstData(), c.strExpected) << c.strBase;
    } else {
      EXPECT_EQ(tstMessageOf([&] { filGetFreeNumberedFileName(c.strBase, c.ctDigits); }), c.strError) << c.strBase;
    }
  }
}

TEST_F(FileSystemTest, TreeDeletionRemovesLinksWithoutFollowingThem) {
  Write("Outside/keep.txt", "keep");
  Write("Outside/Inner/keep2.txt", "keep");
  Write("Game/Trash/a.txt", "");
  Write("Game/Trash/Sub/b.txt", "");
  fs::create_directory_symlink(fst_td.File("Outside"), Root() + "Trash/Sub/FolderLink");
  fs::create_symlink(fst_td.File("Outside/keep.txt"), Root() + "Trash/FileLink");
  fs::create_symlink(fst_td.File("Nowhere"), Root() + "Trash/Dangling");

  filDeleteDirectoryTree("Trash/");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root() + "Trash")));
  EXPECT_EQ(Read("Outside/keep.txt"), "keep");
  EXPECT_EQ(Read("Outside/Inner/keep2.txt"), "keep");

  // A link given as the tree itself goes as a link.
  fs::create_directory_symlink(fst_td.File("Outside"), Root() + "LinkTree");
  filDeleteDirectoryTree("LinkTree/");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root() + "LinkTree")));
  EXPECT_EQ(Read("Outside/keep.txt"), "keep");
}

TEST_F(FileSystemTest, DrivesAndTheRootAreNeverDeletedWhole) {
  // Only drives whose loss a failing test could bear: C: is the test's own folder, D: has no mapping.
  for (const char *strDir : {"$C:/", "$D:/"}) {
    EXPECT_TRUE(Contains(tstMessageOf([&] { filDeleteDirectoryTree(strDir); }), "Cannot delete directory")) << strDir;
  }
  EXPECT_TRUE(fs::exists(fst_td.File("Game/Bin/telmora")));
}

TEST_F(FileSystemTest, DeletingFilesAndFolders) {
  Write("Game/Data/a.txt", "");
  filDeleteFile("data/A.TXT");
  EXPECT_FALSE(fs::exists(Root() + "Data/a.txt"));
  filDeleteDirectory("Data/");
  EXPECT_FALSE(fs::exists(Root() + "Data"));

  const std::string strError = tstMessageOf([] { filDeleteFile("Data/a.txt"); });
  EXPECT_TRUE(Contains(strError, "Cannot delete file " + Root() + "Data/a.txt.")) << strError;
  EXPECT_EQ(tstMessageOf([] { filDeleteDirectory("Data/"); }), "Cannot delete directory Data/.");
}

TEST_F(FileSystemTest, MissingFilesGiveErrorsThatNameThem) {
  EXPECT_FALSE(filFileExists("Missing/file.txt"));
  EXPECT_FALSE(filIsDirectory("Missing/"));
  EXPECT_FALSE(filIsReadOnly("Missing/file.txt"));
  EXPECT_EQ(filGetFileSize("Missing/file.txt"), -1);

  CStream strm;
  try {
    strm.Open("Missing/file.txt", "r");
    ADD_FAILURE() << "a missing file opened";
  } catch (const CFileException &ex) {
    EXPECT_STREQ(ex.GetFileName(), "Missing/file.txt");
    EXPECT_TRUE(Contains(ex.GetMessage(), "Could not open file!"));
  }
  try {
    filGetFileTime_t("Missing/file.txt");
    ADD_FAILURE() << "a missing file has a time";
  } catch (const CFileException &ex) {
    EXPECT_EQ(std::string(ex.GetFileName()), Root() + "Missing/file.txt");
  }
  EXPECT_FALSE(fs::exists(Root() + "Missing"));
}

TEST_F(FileSystemTest, OpeningRefusesBadRequests) {
  Write("Game/Data/ro.txt", "read only");
  fs::permissions(Root() + "Data/ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(filIsReadOnly("Data/ro.txt"));
  struct Case {
    const char *strName;
    const char *strMode;
    const char *strMessage;
  };
  const Case cases[] = {
      {"", "r", "Must provide filename to open!"},
      {"Data/x.txt", "rw", "Invalid mode selection! ([r | w | a] supported.) (Data/x.txt)"},
      {"Data/x.txt", "", "Invalid mode selection! ([r | w | a] supported.) (Data/x.txt)"},
      {"Data/ro.txt", "w", "Could not write to read-only file! (Data/ro.txt)"},
      {"Data/ro.txt", "A", "Could not write to read-only file! (Data/ro.txt)"},
  };
  for (const Case &c : cases) {
    CStream strm;
    EXPECT_EQ(tstMessageOf([&] { strm.Open(c.strName, c.strMode); }), c.strMessage) << c.strName << " " << c.strMode;
  }
  EXPECT_EQ(Read("Game/Data/ro.txt"), "read only");
  EXPECT_EQ(ReadByName("Data/ro.txt"), "read only");
}

TEST_F(FileSystemTest, WithoutRootDirectoryNothingRelativeTouchesTheDisk) {
  Start("Game/Bin/telmora", "nozips norootdir");
  // A relative host path would land in the current folder, so that is a folder of the test's own.
  fs::create_directories(fst_td.File("Cwd"));
  const CCurrentFolder cf(fst_td.File("Cwd"));

  CStream strm;
  for (const char *strName : {"x.txt", "Data/x.txt"}) {
    for (const char *strMode : {"w", "a"}) {
      try {
        strm.Open(strName, strMode);
        ADD_FAILURE() << strName << " opened for writing";
      } catch (const CFileException &ex) {
        EXPECT_STREQ(ex.GetFileName(), strName);
      }
    }
  }
  EXPECT_TRUE(Contains(tstMessageOf([&] { strm.Open("Data/x.txt", "r"); }), "Could not open file! (Data/x.txt)"));
  EXPECT_FALSE(filCreateDirectory("Data/"));
  EXPECT_FALSE(filFileExists("Data/"));
  EXPECT_NE(tstMessageOf([] { CString("text").SaveText("Data/x.txt"); }), "");
  EXPECT_NE(tstMessageOf([] { filDeleteFile("Data/x.txt"); }), "");
  EXPECT_NE(tstMessageOf([] { filDeleteDirectoryTree("Data/"); }), "");
  EXPECT_NE(tstMessageOf([] { filRenameFile("$C:/Game/Bin/telmora", "Bin/telmora2"); }), "");
  EXPECT_EQ(filGetDiskFreeSpace("Data/x.txt"), 0);

  EXPECT_TRUE(fs::is_empty(fst_td.File("Cwd")));
  EXPECT_FALSE(fs::exists(Root() + "<forbidden>Data"));
  EXPECT_EQ(Read("Game/Bin/telmora"), "program");

  // Absolute paths still reach the disk.
  CString("text").SaveText("$C:/Temp/Out/x.txt");
  EXPECT_EQ(Read("Temp/Out/x.txt"), "text");
}

TEST_F(FileSystemTest, FreeSpaceIsAskedOfTheNearestExistingFolder) {
  const fs::space_info si = fs::space(Root());
  const SQUAD sqFree = filGetDiskFreeSpace("Data/Missing/Deeper/file.txt");
  EXPECT_GT(sqFree, 0);
  EXPECT_LE(UQUAD(sqFree), UQUAD(si.capacity));
  EXPECT_EQ(filGetDiskFreeSpace("$/"), 0);
}

TEST_F(FileSystemTest, FileTimesAndSizesComeFromTheDisk) {
  Write("Game/Data/t.txt", "12345");
  // 2020-01-01 00:00:00 UTC.
  const auto tpSys = std::chrono::sys_seconds(std::chrono::seconds(1577836800));
  fs::last_write_time(Root() + "Data/t.txt", std::chrono::file_clock::from_sys(tpSys));
  EXPECT_EQ(filGetFileTime_t("data/T.txt").GetWholeSeconds(), 1577836800);
  EXPECT_EQ(filGetFileSize("Data/t.txt"), 5);
  EXPECT_EQ(filGetFileSize("Data/"), -1);
}

TEST_F(FileSystemTest, APipeAndAnUnreadableFileAreAnsweredWithoutWaiting) {
  Write("Game/Data/x.txt", "");
  // A pipe without a writer: opening it to read its time would wait for a writer that never comes.
  ASSERT_EQ(mkfifo((Root() + "Data/Pipe").c_str(), 0644), 0);
  fs::last_write_time(Root() + "Data/Pipe", std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1577836800))));
  EXPECT_EQ(filGetFileTime_t("data/PIPE").GetWholeSeconds(), 1577836800);
  EXPECT_EQ(filGetFileSize("Data/Pipe"), 0);
  // A file nobody may read has no size or time, found under any spelling; a privileged user reads it still.
  Write("Game/Data/Locked.txt", "123");
  fs::permissions(Root() + "Data/Locked.txt", fs::perms::none);
  const bool bPrivileged = geteuid() == 0;
  EXPECT_EQ(filGetFileSize("data/locked.TXT"), bPrivileged ? 3 : -1);
  SQUAD sqSize = 0;
  BOOL bReadOnly = FALSE;
  Time tm;
  EXPECT_EQ(filGetDiskFileFacts("Data/Locked.txt", sqSize, bReadOnly, tm) != FALSE, bPrivileged);
  fs::permissions(Root() + "Data/Locked.txt", fs::perms::owner_read);
  ASSERT_TRUE(filGetDiskFileFacts("DATA/locked.txt", sqSize, bReadOnly, tm));
  EXPECT_EQ(sqSize, 3);
  EXPECT_TRUE(bReadOnly);
  // A folder is no file.
  EXPECT_FALSE(filGetDiskFileFacts("Data/", sqSize, bReadOnly, tm));
  EXPECT_TRUE(filGetDiskTime("data/", tm));
}

TEST_F(FileSystemTest, TextRoundTripsAsUTF8) {
  // "Grüße, мир, 世界" and a second line.
  const char *strText = "Gr\xC3\xBC\xC3\x9F" "e, \xD0\xBC\xD0\xB8\xD1\x80, \xE4\xB8\x96\xE7\x95\x8C\r\nline 2";
  CString(strText).SaveText("Text/u.txt");
  EXPECT_EQ(Read("Game/Text/u.txt"), strText);
  CString strLoaded;
  strLoaded.LoadText("Text/u.txt");
  EXPECT_STREQ(strLoaded.ConstData(), strText);

  struct Case {
    const char *strLabel;
    std::string strBytes;
    const char *strExpected;
  };
  // 8-bit text longer than the chunks it is read in: tabs read as spaces, 127 and bytes from 128 up as 31.
  std::string strLong8Bit, strLong8BitRead;
  for (INDEX i = 0; i < 5000; i++) {
    strLong8Bit += "ab\t";
    strLong8BitRead += "ab ";
  }
  strLong8Bit += "\x7F\xFF\r\nz";
  strLong8BitRead += "\x1F\x1F\r\nz";
  // A surrogate pair split between two chunks of 4096 characters (the mark, 4095 x, then the pair).
  std::string strSplitPair("\xFF\xFE", 2), strSplitPairRead;
  for (INDEX i = 0; i < 4095; i++) {
    strSplitPair += std::string("x\0", 2);
    strSplitPairRead += "x";
  }
  strSplitPair += std::string("\x3D\xD8\x00\xDEy\0", 6);
  strSplitPairRead += "\xF0\x9F\x98\x80y";
  const Case cases[] = {
      {"8-bit, many chunks", strLong8Bit, strLong8BitRead.c_str()},
      {"UTF-16 pair across chunks", strSplitPair, strSplitPairRead.c_str()},
      {"UTF-8 mark", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"UTF-16 LE mark", std::string("\xFF\xFEG\0\xFC\0", 6), "G\xC3\xBC"},
      {"UTF-16 BE pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},
      {"7-bit", "plain", "plain"},
      {"empty", "", ""},
  };
  for (const Case &c : cases) {
    Write("Game/Text/c.txt", c.strBytes);
    CString str = "stale";
    str.LoadText("Text/c.txt");
    EXPECT_STREQ(str.ConstData(), c.strExpected) << c.strLabel;
  }
}

// A stream opened again reads with the default codec, whatever codec it read its last file with.
TEST_F(FileSystemTest, AStreamOpenedAgainReadsWithTheDefaultCodec) {
  Write("Game/Text/u8.txt", "\xC3\xBC");
  CStream strm;
  strm.Open("Text/u8.txt", "r");
  strm.UseUTF8Encoding();
  UWORD wch = 0;
  ASSERT_TRUE(strm.GetCodec().ReadChar(wch));
  EXPECT_EQ(wch, 0xFC);
  strm.Open("Text/u8.txt", "r");
  // The first byte alone, as 8-bit text: from 128 up it reads as 31.
  ASSERT_TRUE(strm.GetCodec().ReadChar(wch));
  EXPECT_EQ(wch, 31);
}

TEST_F(FileSystemTest, LocaleFilesReplaceTheirOriginals) {
  Write("Game/Data/t.txt", "en");
  Write("Game/Locales/Deu/Data/t.txt", "de");
  const CString strOldDir = str_strLocaleDir;
  const CString strOldLocale = str_strCurrentLocale;
  str_strLocaleDir = "Locales/";
  str_strCurrentLocale = "Deu";
  const std::string strRead = ReadByName("Data/t.txt");
  CString("neu").SaveText("Data/t.txt");
  str_strLocaleDir = strOldDir;
  str_strCurrentLocale = strOldLocale;
  EXPECT_EQ(strRead, "de");
  EXPECT_EQ(Read("Game/Locales/Deu/Data/t.txt"), "neu");
  EXPECT_EQ(Read("Game/Data/t.txt"), "en");
}

TEST_F(FileSystemTest, OpenToMemoryCopiesTheWholeFile) {
  Write("Game/Data/m.bin", std::string("\x01\x02\x00\x03", 4));
  CStream strm;
  strm.OpenToMemory("Data/m.bin");
  Write("Game/Data/m.bin", "changed");
  ASSERT_EQ(strm.GetSize(), 4);
  EXPECT_EQ(strm.GetPos(), 0);
  char ach[4];
  strm.Read(ach, 4);
  EXPECT_EQ(std::string(ach, 4), std::string("\x01\x02\x00\x03", 4));
}

TEST_F(FileSystemTest, TheConsoleOpensLogFilesByEnginePath) {
  conOpenChannelFile(3, "Logs/Deep/test.log", 'w');
  conCloseChannelFile(3);
  EXPECT_TRUE(fs::exists(Root() + "Logs/Deep/test.log"));
  // A host path (the platform's own reports name them) is the file it names, not one below the root.
  const std::string strHost = Root() + "Reports/Deep/Game_CodeGuard.rpt";
  ASSERT_EQ(strHost[0], '/');
  conOpenChannelFile(3, CString(strHost.c_str()), 'a');
  conCloseChannelFile(3);
  EXPECT_TRUE(fs::exists(strHost));
  EXPECT_FALSE(fs::exists(Root() + Root().substr(1) + "Reports"));
}
