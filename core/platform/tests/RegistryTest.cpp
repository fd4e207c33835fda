/*
 * Checks registry access that is backed by text files, one per root, named after the root with
 * ".reg" and kept in a temporary prefix directory. Tests write and read values through the
 * functions and compare the file's bytes where its format or survival matters; others place a file
 * by hand first and see how it is read. The user name is fixed, so the shell folder paths that are
 * seeded for a root can be predicted. Later tests put the rewrite of a file under stress: a write
 * that fails half-way, one that is taken back, two threads at once, and leftovers of killed
 * processes.
 */
#include "core/platform/Registry.h"

#include "core/base/Exception.h"
#include "core/platform/FaultHook.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/TempDir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Ends with a single line break, so the tests add another "\n" for the blank line before the first
// key. It serves both for files written by hand and for expected ones.
const char *const g_strHeader = "Windows Registry Editor Version 5.00\n";
// The trailing backslash lets a test append a value name directly. The key's section in a file is
// written without it.
const char *const g_strShellFoldersCU =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
const char *const g_strShellFoldersLM =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

class RegistryTest : public ::testing::Test {
protected:
  // Members are built in the order they are declared, so USERNAME is already "tester" when the
  // prefix is made.
  CScopedVariable rt_user{"USERNAME", "tester"};
  CTempDir rt_prefix{true};

  // A failed read leaves the text at "<unread>", so the caller's comparison fails visibly too. The
  // check is not fatal, which lets a loop go on to its remaining cases.
  CString ReadString(const char *strPath) {
    CString str = "<unread>";
    EXPECT_TRUE(regReadString(strPath, str)) << strPath;
    return str;
  }
};

} // namespace

TEST_F(RegistryTest, StringsRoundTrip) {
  struct Case {
    const char *strPath;
    const char *strValue;
  };
  // The values hold what the file format itself uses: quotes, backslashes, line breaks, brackets
  // and a ";" in a name. A path that ends in a backslash means the key's default value, and a path
  // without a root belongs to HKEY_CURRENT_USER.
  const Case cases[] = {
      {"HKEY_CURRENT_USER\\Software\\Maker\\Game\\Name", "Alpha"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\InstallDir", "C:\\Program Files\\Maker\\Game\\"},
      {"HKEY_CLASSES_ROOT\\Maker.Document\\shell\\open\\command\\", "\"C:\\Game.exe\" \"%1\""},
      {"HKEY_USERS\\.DEFAULT\\Software\\Maker\\Empty", ""},
      {"HKEY_CURRENT_CONFIG\\Software\\Maker\\Unicode", "Gr\xC3\xB6\xC3\x9F"
                                                        "e \xE2\x82\xAC"},
      {"HKEY_CURRENT_USER\\Software\\Maker\\Lines", "first\r\nsecond\nthird"},
      {"HKEY_CURRENT_USER\\Software\\Maker\\Odd;chars", "[not a key]\n\"@\"=\"x\""},
      {"Software\\Maker\\NoRoot", "under the current user"},
  };
  // All values are written before the first is read. Four of them share the HKEY_CURRENT_USER
  // file, so each rewrite of it has to carry the earlier ones along.
  for (const Case &c : cases)
    EXPECT_TRUE(regWriteString(c.strPath, c.strValue)) << c.strPath;
  for (const Case &c : cases)
    EXPECT_STREQ(ReadString(c.strPath), c.strValue) << c.strPath;
}

TEST_F(RegistryTest, FileHasTheExportFormat) {
  ASSERT_TRUE(regWriteString("HKEY_CLASSES_ROOT\\Maker.Document\\shell\\", "open \"%1\""));
  ASSERT_TRUE(regWriteString("HKEY_CLASSES_ROOT\\Maker.Document\\shell\\Path", "C:\\Games"));
  ASSERT_TRUE(regWriteDword("HKEY_CLASSES_ROOT\\Maker.Document\\shell\\Count", 10));
  // A line break cannot stand in a name; the write is refused and the file stays as it is.
  EXPECT_FALSE(regWriteString("HKEY_CLASSES_ROOT\\Maker.Document\\Two\nLines", "x"));

  // The default value appears as "@", quotes and backslashes are escaped with a backslash, and a
  // number becomes eight lower-case hex digits, so 10 is 0000000a. A blank line closes the key.
  const std::string strExpected = std::string(g_strHeader) + "\n"
                                                             "[HKEY_CLASSES_ROOT\\Maker.Document\\shell]\n"
                                                             "@=\"open \\\"%1\\\"\"\n"
                                                             "\"Path\"=\"C:\\\\Games\"\n"
                                                             "\"Count\"=dword:0000000a\n"
                                                             "\n";
  EXPECT_EQ(rt_prefix.Read("HKEY_CLASSES_ROOT.reg"), strExpected);
}

TEST_F(RegistryTest, HandWrittenFileIsReadWithoutCase) {
  // This file has what an editor or an export may leave: a byte order mark, CRLF line ends, a
  // comment, binary data continued over a line, and a string stored as hex.
  rt_prefix.Write("HKEY_CURRENT_USER.reg", std::string("\xEF\xBB\xBF") + g_strHeader +
                                               "\r\n"
                                               "; written by hand\r\n"
                                               "[HKEY_CURRENT_USER\\Software\\Maker]\r\n"
                                               "\"InstallDir\"=\"C:\\\\Games\\\\Maker\"\r\n"
                                               "\"Count\"=dword:0000002A\r\n"
                                               "\"Blob\"=hex:01,02,\\\r\n"
                                               "  03\r\n"
                                               "\"Wide\"=hex(1):41,00,42,00,00,00\r\n");
  EXPECT_STREQ(ReadString("hkey_current_user\\SOFTWARE\\maker\\installdir"), "C:\\Games\\Maker");
  ULONG ul = 0;
  EXPECT_TRUE(regReadDword("HKEY_CURRENT_USER\\Software\\Maker\\COUNT", ul));
  // The digits 2A in the file are hexadecimal: 2 * 16 + 10 = 42.
  EXPECT_EQ(ul, 42u);
  // The type hex(1) is a string in little-endian UTF-16: 41,00 is "A", 42,00 is "B", and 00,00
  // ends it.
  EXPECT_STREQ(ReadString("HKEY_CURRENT_USER\\Software\\Maker\\Wide"), "AB");

  // Writing under another spelling replaces the value and keeps its name; other values survive as they were.
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\software\\MAKER\\INSTALLDIR", "D:\\Maker"));
  // A write produces the whole file anew in the standard form. The byte order mark, the carriage
  // returns and the comment are gone, the continued data is joined, and the hex string becomes a
  // quoted one. Key and value names keep the spelling the file had, not that of the write.
  const std::string strExpected = std::string(g_strHeader) + "\n"
                                                             "[HKEY_CURRENT_USER\\Software\\Maker]\n"
                                                             "\"InstallDir\"=\"D:\\\\Maker\"\n"
                                                             "\"Count\"=dword:0000002a\n"
                                                             "\"Blob\"=hex:01,02,03\n"
                                                             "\"Wide\"=\"AB\"\n"
                                                             "\n";
  EXPECT_EQ(rt_prefix.Read("HKEY_CURRENT_USER.reg"), strExpected);
}

TEST_F(RegistryTest, ValueNameKeepsItsDot) {
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\X\\Version", "1"));
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\X\\Version.Major", "2"));
  // Were the name cut at its dot, the second write would have replaced this value with "2".
  EXPECT_STREQ(ReadString("HKEY_CURRENT_USER\\Software\\X\\Version"), "1");
  EXPECT_STREQ(ReadString("HKEY_CURRENT_USER\\Software\\X\\Version.Major"), "2");
  EXPECT_NE(rt_prefix.Read("HKEY_CURRENT_USER.reg").find("\"Version.Major\"=\"2\"\n"), std::string::npos);
}

TEST_F(RegistryTest, PathsSplitIntoRootKeyAndValue) {
  struct Case {
    const char *strPath;
    const char *strRoot;
    const char *strKey;
    const char *strValue;
  };
  // The last separator parts the value name from the key, and "/" counts as "\\". A root is
  // recognised in any case and returned in capitals, but only as a whole first part:
  // HKEY_CURRENT_USERS has one letter too many, so it becomes part of a key under the default
  // root. With nothing after the last separator the value name is empty, and with nothing between
  // root and name the key is.
  const Case cases[] = {
      {"HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0\\~MHz", "HKEY_LOCAL_MACHINE",
       "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz"},
      {"hkey_local_machine\\Software\\Maker\\Name", "HKEY_LOCAL_MACHINE", "Software\\Maker", "Name"},
      {"HKEY_USERS\\.DEFAULT\\Control Panel\\sLanguage", "HKEY_USERS", ".DEFAULT\\Control Panel",
       "sLanguage"},
      {"HKEY_CURRENT_CONFIG/Software/Fonts/LogPixels", "HKEY_CURRENT_CONFIG", "Software\\Fonts", "LogPixels"},
      {"HKEY_CLASSES_ROOT\\.txt\\", "HKEY_CLASSES_ROOT", ".txt", ""},
      {"HKEY_CURRENT_USER\\Software\\X\\Version.Major", "HKEY_CURRENT_USER", "Software\\X", "Version.Major"},
      {"Software\\Maker\\Name", "HKEY_CURRENT_USER", "Software\\Maker", "Name"},
      {"HKEY_CURRENT_USERS\\Software\\Name", "HKEY_CURRENT_USER", "HKEY_CURRENT_USERS\\Software", "Name"},
      {"HKEY_LOCAL_MACHINE\\Name", "HKEY_LOCAL_MACHINE", "", "Name"},
      {"Name", "HKEY_CURRENT_USER", "", "Name"},
  };
  for (const Case &c : cases) {
    CString strRoot, strKey, strValue;
    regSplitPath(c.strPath, strRoot, strKey, strValue);
    EXPECT_STREQ(strRoot, c.strRoot) << c.strPath;
    EXPECT_STREQ(strKey, c.strKey) << c.strPath;
    EXPECT_STREQ(strValue, c.strValue) << c.strPath;
  }
}

TEST_F(RegistryTest, DwordsRoundTripAndTypesAreChecked) {
  // This number has its top bit set, so it would not survive being parsed or stored as a signed
  // 32-bit value that stops at 0x7FFFFFFF.
  ASSERT_TRUE(regWriteDword("HKEY_CURRENT_USER\\Software\\Maker\\Flags", 0xDEADBEEF));
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Text", "1234"));
  // The 7 is a marker: it shows whether a call wrote to the output or left it alone.
  ULONG ul = 7;
  EXPECT_TRUE(regReadDword("HKEY_CURRENT_USER\\Software\\Maker\\Flags", ul));
  EXPECT_EQ(ul, 0xDEADBEEFu);

  // A value of the other type reads as a missing one and leaves the output alone.
  ul = 7;
  EXPECT_FALSE(regReadDword("HKEY_CURRENT_USER\\Software\\Maker\\Text", ul));
  EXPECT_EQ(ul, 7u);
  CString str = "untouched";
  EXPECT_FALSE(regReadString("HKEY_CURRENT_USER\\Software\\Maker\\Flags", str));
  EXPECT_STREQ(str, "untouched");

  // Writing the other type replaces the value.
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Flags", "now text"));
  // One name holds one value, so the former number is no longer found under it.
  EXPECT_FALSE(regReadDword("HKEY_CURRENT_USER\\Software\\Maker\\Flags", ul));
  EXPECT_STREQ(ReadString("HKEY_CURRENT_USER\\Software\\Maker\\Flags"), "now text");
}

TEST_F(RegistryTest, MissingKeysAndValuesReadAsFalse) {
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Name", "x"));
  CString str = "untouched";
  ULONG ul = 7;
  // The three string reads miss at different depths: the value, then the key, then the root, for
  // which no file exists at all.
  EXPECT_FALSE(regReadString("HKEY_CURRENT_USER\\Software\\Maker\\Other", str));
  EXPECT_FALSE(regReadString("HKEY_CURRENT_USER\\Software\\Nobody\\Name", str));
  EXPECT_FALSE(regReadString("HKEY_USERS\\Software\\Maker\\Name", str));
  EXPECT_FALSE(regReadDword("HKEY_CURRENT_USER\\Software\\Maker\\Other", ul));
  EXPECT_STREQ(str, "untouched");
  EXPECT_EQ(ul, 7u);
  // Reading never creates a file.
  EXPECT_FALSE(fs::exists(rt_prefix.File("HKEY_USERS.reg")));
}

// The installer's reader takes every string whole: names with dots (the value name is never cut at an
// extension), texts far beyond the 2,048-byte buffer of regReadString, and a "|" inside the text. Whatever is
// missing or no string reads as the empty text.
TEST_F(RegistryTest, InstallerReadsWholeStrings) {
  // This is 5,004 bytes long, and the text after the bar would be lost if the string were cut
  // there or at a buffer's end.
  const std::string strLong = std::string(5000, 'x') + "|end";
  // Both names are stored with different values, so a reader that dropped the part after the dot
  // would answer "6" here instead of "7".
  ASSERT_TRUE(regWriteString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Version.Major", "7"));
  ASSERT_TRUE(regWriteString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Version", "6"));
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Long", strLong.c_str()));
  ASSERT_TRUE(regWriteDword("HKEY_CURRENT_USER\\Software\\Maker\\Count", 3));
  struct Case {
    const char *strPath;
    std::string strExpected;
  };
  // Names match without regard to case here as well, as "version" shows. The number under Count is
  // no string and therefore reads as empty, just like a missing value or key.
  const Case cases[] = {
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Version.Major", "7"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\version", "6"},
      {"HKEY_CURRENT_USER\\Software\\Maker\\Long", strLong},
      {"HKEY_CURRENT_USER\\Software\\Maker\\Count", ""},
      {"HKEY_CURRENT_USER\\Software\\Maker\\Missing", ""},
      {"HKEY_CURRENT_USER\\Software\\Nobody\\Long", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(std::string(sysReadRegistryString(c.strPath).ConstData()), c.strExpected) << c.strPath;
}

TEST_F(RegistryTest, StringsOver1023CharactersCannotBeRead) {
  struct Case {
    std::string strValue;
    bool bReadable;
  };
  const std::string strEmoji = "\xF0\x9F\x98\x80"; // one character, two UTF-16 units
  // The limit counts UTF-16 units. 1021 letters and the emoji make 1023 units and can be read
  // although they take 1025 bytes; 1022 letters and the emoji are only 1023 characters but 1024
  // units, and cannot.
  const Case cases[] = {
      {std::string(1023, 'a'), true},
      {std::string(1024, 'a'), false},
      {std::string(1021, 'a') + strEmoji, true},
      {std::string(1022, 'a') + strEmoji, false},
      {std::string(1023, 'a').replace(0, 2, "\xC3\xA9"), true}, // two bytes, one unit
  };
  for (const Case &c : cases) {
    // Writing has no such limit: a string that is too long is stored, and only regReadString
    // refuses it.
    ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Long", c.strValue.c_str()));
    CString str;
    EXPECT_EQ(regReadString("HKEY_CURRENT_USER\\Software\\Maker\\Long", str), c.bReadable ? TRUE : FALSE)
        << c.strValue.size();
    if (c.bReadable) {
      EXPECT_EQ(std::string(str.ConstData()), c.strValue);
    }
  }
}

TEST_F(RegistryTest, DeleteRemovesTheValueButNotTheKey) {
  ASSERT_TRUE(regWriteString("HKEY_CLASSES_ROOT\\Maker\\A", "1"));
  ASSERT_TRUE(regWriteDword("HKEY_CLASSES_ROOT\\Maker\\B", 2));

  // The path is spelled differently from the write, so deleting has to match keys and names
  // without case too.
  EXPECT_TRUE(regDeleteValue("HKEY_CLASSES_ROOT\\MAKER\\a"));
  CString str;
  EXPECT_FALSE(regReadString("HKEY_CLASSES_ROOT\\Maker\\A", str));
  // Deleting reports whether there was a value to delete, so the second attempt fails, and so does
  // one in a key that does not exist.
  EXPECT_FALSE(regDeleteValue("HKEY_CLASSES_ROOT\\Maker\\A"));
  EXPECT_FALSE(regDeleteValue("HKEY_CLASSES_ROOT\\Nobody\\A"));
  EXPECT_TRUE(regDeleteValue("HKEY_CLASSES_ROOT\\Maker\\B"));

  // The section stays with no values under it, which is what keeps an emptied key in existence.
  const std::string strExpected = std::string(g_strHeader) + "\n[HKEY_CLASSES_ROOT\\Maker]\n\n";
  EXPECT_EQ(rt_prefix.Read("HKEY_CLASSES_ROOT.reg"), strExpected);
}

TEST_F(RegistryTest, MalformedFileIsAnErrorAndStaysAsItWas) {
  struct Case {
    const char *strBody; // after the header line
    int iLine;
  };
  const Case cases[] = {
      {"\n[HKEY_CURRENT_USER\\Software]\n\"Name\"=\"no closing quote\n", 4},
      {"\n\"Name\"=\"before any key\"\n", 3},
      {"\n[HKEY_CURRENT_USER\\Software]\n\"Count\"=dword:12345678Z\n", 4},
      {"\n[HKEY_CURRENT_USER\\Software]\n\"Path\"=\"C:\\Games\"\n", 4},
      {"\n[HKEY_LOCAL_MACHINE\\Software]\n\"Name\"=\"x\"\n", 3},
      {"\n[HKEY_CURRENT_USER\\Software\n", 3},
      {"\n[-HKEY_CURRENT_USER\\Software]\n", 3},
      {"\n[HKEY_CURRENT_USER\\Software]\n\n\"Name\"=qword:1\n", 5},
      {"\n[HKEY_CURRENT_USER\\Software]\n\"Blob\"=hex:01,0\n", 4},
      {"\n[HKEY_CURRENT_USER\\Software]\n\"Blob\"=hex:01,\\\n", 4},
      {"\n[HKEY_CURRENT_USER\\Software]\nName=\"x\"\n", 4},
      {"\n[HKEY_CURRENT_USER\\Software]\n\"Name\"\"x\"\n", 4},
  };
  for (const Case &c : cases) {
    const std::string strBytes = g_strHeader + std::string(c.strBody);
    const std::string strFile = rt_prefix.Write("HKEY_CURRENT_USER.reg", strBytes);
    const std::string strWhere = strFile + ", line " + std::to_string(c.iLine) + ":";
    try {
      CString str;
      // Several of these files hold no value called Name. The error comes all the same, because
      // the file is parsed as a whole before anything is looked up.
      regReadString("HKEY_CURRENT_USER\\Software\\Name", str);
      ADD_FAILURE() << "no error for " << c.strBody;
    } catch (const CException &e) {
      EXPECT_NE(std::string(e.GetMessage()).find(strWhere), std::string::npos) << e.GetMessage();
    }
    // Writing and deleting have to read the old content first, so they fail before they replace
    // anything. The byte comparison below confirms that a file which could not be understood is
    // not overwritten.
    EXPECT_THROW(regWriteString("HKEY_CURRENT_USER\\Software\\Name", "y"), CException) << c.strBody;
    EXPECT_THROW(regDeleteValue("HKEY_CURRENT_USER\\Software\\Name"), CException) << c.strBody;
    EXPECT_EQ(rt_prefix.Read("HKEY_CURRENT_USER.reg"), strBytes) << c.strBody;
  }
}

TEST_F(RegistryTest, FileWithoutTheHeaderIsAnError) {
  const std::string strBytes = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"Name\"=\"x\"\n";
  const std::string strFile = rt_prefix.Write("HKEY_CURRENT_USER.reg", strBytes);
  try {
    CString str;
    regReadString("HKEY_CURRENT_USER\\Software\\Name", str);
    ADD_FAILURE() << "no error";
  } catch (const CException &e) {
    EXPECT_NE(std::string(e.GetMessage()).find(strFile + ", line 1:"), std::string::npos) << e.GetMessage();
  }
  EXPECT_EQ(rt_prefix.Read("HKEY_CURRENT_USER.reg"), strBytes);
}

TEST_F(RegistryTest, WritesLeaveNoTemporaryFile) {
  // Repeating the writes makes each file be replaced several times, so a temporary file left by
  // any of the rewrites would show up.
  for (int i = 0; i < 5; i++) {
    ASSERT_TRUE(regWriteDword("HKEY_CURRENT_USER\\Software\\Maker\\Count", ULONG(i)));
    ASSERT_TRUE(regWriteString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Name", "x"));
  }
  for (const fs::directory_entry &entry : fs::directory_iterator(rt_prefix.Path())) {
    // Folders are skipped because the prefix also holds the user's directories.
    if (entry.is_directory()) continue;
    const std::string strName = entry.path().filename().string();
    EXPECT_TRUE(strName == "HKEY_CURRENT_USER.reg" || strName == "HKEY_LOCAL_MACHINE.reg") << strName;
  }
}

TEST_F(RegistryTest, FailedWriteLeavesTheFileAsItWas) {
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Name", "old"));
  const std::string strBefore = rt_prefix.Read("HKEY_CURRENT_USER.reg");
  // A limit on the size of written files makes the next write fail half-way, whoever runs the test.
  rlimit rlOld;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &rlOld), 0);
  // Going over the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
  // the write call returns an error instead, and that is the failure wanted here.
  const auto pfOldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit rlSmall = rlOld;
  // The new text has 200 characters where the old one has 3, so the file would grow by 197 bytes
  // and passes the allowance of 16 after a part has been written. Only the soft limit is lowered,
  // so it can be raised again afterwards.
  rlSmall.rlim_cur = strBefore.size() + 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &rlSmall), 0);
  const BOOL bWritten =
      regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Name", std::string(200, 'n').c_str());
  // The limit holds for every file the process writes, so it is lifted before the checks and
  // before anything else needs to write.
  setrlimit(RLIMIT_FSIZE, &rlOld);
  std::signal(SIGXFSZ, pfOldSignal);

  EXPECT_FALSE(bWritten);
  // The old bytes can only survive if the new content goes somewhere else first and takes the
  // file's place once it is complete.
  EXPECT_EQ(rt_prefix.Read("HKEY_CURRENT_USER.reg"), strBefore);
  EXPECT_STREQ(ReadString("HKEY_CURRENT_USER\\Software\\Maker\\Name"), "old");
  for (const fs::directory_entry &entry : fs::directory_iterator(rt_prefix.Path())) {
    EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "HKEY_CURRENT_USER.reg") << entry.path();
  }
}

// Plays through an undo: note whether file and key exist, write, delete the value, then remove the
// key and the file if they were not there before. Afterwards the prefix has to match its former
// state byte for byte.
TEST_F(RegistryTest, AWriteTakenBackLeavesTheFilesAsTheyWere) {
  struct Case {
    const char *strWhat;
    const char *strFile;   // the root's file in the prefix
    const char *strBefore; // its bytes before the write, null when there is no file
    const char *strPath;   // the value written and then taken back
    bool bHadKey;          // worked out from the bytes before (and the seeded shell folders)
  };
  // These texts are in exactly the form a rewrite produces. Otherwise the file would differ after
  // the undo through mere formatting.
  const std::string strOther = std::string(g_strHeader) + "\n[HKEY_CLASSES_ROOT\\Other]\n\"X\"=\"1\"\n\n";
  const std::string strSameKey = std::string(g_strHeader) + "\n[HKEY_CLASSES_ROOT\\Maker]\n\"Kept\"=\"k\"\n\n";
  const std::string strEmptyKey = std::string(g_strHeader) + "\n[HKEY_CLASSES_ROOT\\Maker]\n\n";
  // This key exists through seeding even when the root has no file, which is why the case built on
  // it expects no file but a key.
  const std::string strSeedLM = std::string(g_strShellFoldersLM) + "Fresh";
  const Case cases[] = {
      {"no file, a root without seeded values", "HKEY_CLASSES_ROOT.reg", nullptr, "HKEY_CLASSES_ROOT\\Maker\\A", false},
      {"no file, the seeded machine root", "HKEY_LOCAL_MACHINE.reg", nullptr,
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\InstallDir", false},
      {"no file, a value beside the seeded ones", "HKEY_LOCAL_MACHINE.reg", nullptr, strSeedLM.c_str(), true},
      {"a file with another key", "HKEY_CLASSES_ROOT.reg", strOther.c_str(), "HKEY_CLASSES_ROOT\\Maker\\A", false},
      {"a file whose key holds another value", "HKEY_CLASSES_ROOT.reg", strSameKey.c_str(),
       "HKEY_CLASSES_ROOT\\maker\\A", true},
      {"a file with the key empty", "HKEY_CLASSES_ROOT.reg", strEmptyKey.c_str(), "HKEY_CLASSES_ROOT\\Maker\\A", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    // Clears away what the previous case left under the same name, so that "no file" is true when
    // a case asks for it.
    fs::remove(rt_prefix.File(c.strFile));
    if (c.strBefore != nullptr) rt_prefix.Write(c.strFile, c.strBefore);
    // Both answers have to be taken before the write, because the write creates the file and the
    // key and would make them true in every case.
    const BOOL bHadFile = regHasHiveFile(c.strPath);
    const BOOL bHadKey = regHasKey(c.strPath);
    EXPECT_EQ(bool(bHadFile), c.strBefore != nullptr);
    EXPECT_EQ(bool(bHadKey), c.bHadKey);

    ASSERT_TRUE(regWriteString(c.strPath, "new"));
    EXPECT_TRUE(regHasHiveFile(c.strPath));
    EXPECT_TRUE(regHasKey(c.strPath));
    ASSERT_TRUE(regDeleteValue(c.strPath));
    // The order matters: the value goes first, since a key that holds one is kept, and the key
    // goes before the file, since a file with an empty extra key is kept too. A key that was there
    // before is left alone even if it is now empty.
    if (!bHadKey) {
      EXPECT_TRUE(regDeleteKeyIfEmpty(c.strPath));
    }
    if (!bHadFile) {
      // For the machine root the write has also stored the seeded folders. A file that holds
      // nothing beyond those counts as new and is removed.
      EXPECT_TRUE(regDeleteHiveFileIfSeeded(c.strPath));
    }

    if (c.strBefore == nullptr) {
      EXPECT_FALSE(fs::exists(rt_prefix.File(c.strFile)));
    } else {
      EXPECT_EQ(rt_prefix.Read(c.strFile), c.strBefore);
    }
  }
}

// Covers the refusals of the two clean-up calls. TRUE means that nothing went wrong, not that
// something was deleted, so each step also looks at the file itself.
TEST_F(RegistryTest, OnlyEmptyKeysAndSeededFilesAreDeleted) {
  ASSERT_TRUE(regWriteString("HKEY_CLASSES_ROOT\\Maker\\A", "1"));
  ASSERT_TRUE(regWriteString("HKEY_CLASSES_ROOT\\Other\\B", "2"));
  // A key with a value stays, and so does the file that holds it; a missing key is nothing to do.
  EXPECT_TRUE(regDeleteKeyIfEmpty("HKEY_CLASSES_ROOT\\Maker\\A"));
  EXPECT_TRUE(regDeleteKeyIfEmpty("HKEY_CLASSES_ROOT\\Nobody\\A"));
  EXPECT_TRUE(regDeleteHiveFileIfSeeded("HKEY_CLASSES_ROOT\\Maker\\A"));
  const std::string strBoth =
      std::string(g_strHeader) + "\n[HKEY_CLASSES_ROOT\\Maker]\n\"A\"=\"1\"\n\n[HKEY_CLASSES_ROOT\\Other]\n\"B\"=\"2\"\n\n";
  EXPECT_EQ(rt_prefix.Read("HKEY_CLASSES_ROOT.reg"), strBoth);

  // An empty key beside another one goes alone; the file goes only once it holds nothing.
  ASSERT_TRUE(regDeleteValue("HKEY_CLASSES_ROOT\\Maker\\A"));
  EXPECT_TRUE(regDeleteKeyIfEmpty("HKEY_CLASSES_ROOT\\Maker\\A"));
  EXPECT_TRUE(regDeleteHiveFileIfSeeded("HKEY_CLASSES_ROOT\\Maker\\A"));
  EXPECT_EQ(rt_prefix.Read("HKEY_CLASSES_ROOT.reg"),
            std::string(g_strHeader) + "\n[HKEY_CLASSES_ROOT\\Other]\n\"B\"=\"2\"\n\n");
  ASSERT_TRUE(regDeleteValue("HKEY_CLASSES_ROOT\\Other\\B"));
  EXPECT_TRUE(regDeleteHiveFileIfSeeded("HKEY_CLASSES_ROOT\\Other\\B"));
  EXPECT_TRUE(fs::exists(rt_prefix.File("HKEY_CLASSES_ROOT.reg"))) << "the empty key is still a key";
  EXPECT_TRUE(regDeleteKeyIfEmpty("HKEY_CLASSES_ROOT\\Other\\B"));
  EXPECT_TRUE(regDeleteHiveFileIfSeeded("HKEY_CLASSES_ROOT\\Other\\B"));
  EXPECT_FALSE(fs::exists(rt_prefix.File("HKEY_CLASSES_ROOT.reg")));

  // A seeded value changed is more than the seed: the machine file stays.
  ASSERT_TRUE(regWriteString(std::string(std::string(g_strShellFoldersLM) + "Common Desktop").c_str(), "D:\\"));
  // The path serves to pick the root; no such key or value was written.
  EXPECT_TRUE(regDeleteHiveFileIfSeeded("HKEY_LOCAL_MACHINE\\SOFTWARE\\X"));
  EXPECT_TRUE(fs::exists(rt_prefix.File("HKEY_LOCAL_MACHINE.reg")));

  // A file that cannot be deleted is a failure.
  ASSERT_TRUE(regWriteString("HKEY_USERS\\Maker\\A", "1"));
  ASSERT_TRUE(regDeleteValue("HKEY_USERS\\Maker\\A"));
  ASSERT_TRUE(regDeleteKeyIfEmpty("HKEY_USERS\\Maker\\A"));
  // Makes the deletion of this one file fail. The steps before it have emptied the file, so
  // without the rule the call would delete it and answer TRUE.
  sysSetFaultRules("delete:1:denied:*/HKEY_USERS.reg");
  EXPECT_FALSE(regDeleteHiveFileIfSeeded("HKEY_USERS\\Maker\\A"));
  // The rules are taken away at once, so they do not reach into whatever deletes files next.
  sysSetFaultRules(nullptr);
  EXPECT_TRUE(fs::exists(rt_prefix.File("HKEY_USERS.reg")));
}

TEST_F(RegistryTest, ShellFoldersAreSeeded) {
  struct Case {
    std::string strPath;
    const char *strExpected;
  };
  // The user's and the machine's folders lead to the same directories, and the user name in them
  // comes from the fixture's USERNAME.
  const Case cases[] = {
      {std::string(g_strShellFoldersCU) + "Programs", "C:\\Users\\tester\\Start Menu\\Programs"},
      {std::string(g_strShellFoldersCU) + "Desktop", "C:\\Users\\tester\\Desktop"},
      {std::string(g_strShellFoldersLM) + "Common Programs", "C:\\Users\\tester\\Start Menu\\Programs"},
      {std::string(g_strShellFoldersLM) + "Common Desktop", "C:\\Users\\tester\\Desktop"},
  };
  // No file has been written yet, so these answers come from the seed alone. The same loop runs
  // again after the first write, when the file exists.
  for (const Case &c : cases)
    EXPECT_STREQ(ReadString(c.strPath.c_str()), c.strExpected) << c.strPath;
  // The folders are real directories: drive C: corresponds to the prefix itself, so
  // C:\Users\tester\Desktop is Users/tester/Desktop below it.
  EXPECT_TRUE(fs::is_directory(rt_prefix.File("Users/tester/Start Menu/Programs")));
  EXPECT_TRUE(fs::is_directory(rt_prefix.File("Users/tester/Desktop")));

  // The first write stores them along with its own value.
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Name", "x"));
  // Backslashes are doubled in the file, so the search text has four in the source for each one in
  // the path.
  EXPECT_NE(
      rt_prefix.Read("HKEY_CURRENT_USER.reg").find("\"Desktop\"=\"C:\\\\Users\\\\tester\\\\Desktop\"\n"),
      std::string::npos);
  for (const Case &c : cases)
    EXPECT_STREQ(ReadString(c.strPath.c_str()), c.strExpected) << c.strPath;
}

TEST_F(RegistryTest, AFileWithoutTheShellFoldersReadsTheDefaultFolders) {
  // Files of a prefix made before the seeding, or by hand: one without the key, one with only Desktop set.
  rt_prefix.Write("HKEY_CURRENT_USER.reg", std::string(g_strHeader) + "\n[HKEY_CURRENT_USER\\Software\\Maker]\n\"A\"=\"1\"\n\n");
  rt_prefix.Write("HKEY_LOCAL_MACHINE.reg",
                  std::string(g_strHeader) + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                                             "Explorer\\Shell Folders]\n\"Common Desktop\"=\"D:\\\\Desk\"\n\n");
  const struct {
    std::string strPath;
    const char *strExpected;
  } aCases[] = {
      {std::string(g_strShellFoldersCU) + "Programs", "C:\\Users\\tester\\Start Menu\\Programs"},
      {std::string(g_strShellFoldersCU) + "Desktop", "C:\\Users\\tester\\Desktop"},
      {std::string(g_strShellFoldersLM) + "Common Programs", "C:\\Users\\tester\\Start Menu\\Programs"},
      {std::string(g_strShellFoldersLM) + "Common Desktop", "D:\\Desk"}, // a value the file holds is its own
  };
  for (const auto &c : aCases) {
    EXPECT_STREQ(ReadString(c.strPath.c_str()), c.strExpected) << c.strPath;
    // Both readers have to agree: the defaults hold for the installer's reader as well as for
    // regReadString.
    EXPECT_STREQ(sysReadRegistryString(c.strPath.c_str()), c.strExpected) << c.strPath;
  }
  // Other values stay missing, and reading wrote nothing.
  CString str;
  // Having a default is a property of the particular names, not of the key, so another name in
  // Shell Folders is still missing.
  EXPECT_FALSE(regReadString((std::string(g_strShellFoldersCU) + "Fonts").c_str(), str));
  // The default is answered without being stored; the file still has no such key.
  EXPECT_EQ(rt_prefix.Read("HKEY_CURRENT_USER.reg").find("Shell Folders"), std::string::npos);
}

// Two threads add 20 values each to the same key and so to the same file. A write replaces the
// whole file, so if two of them overlapped, the later would drop what the earlier had just added.
// All 40 values have to be there at the end.
TEST_F(RegistryTest, ConcurrentWritersKeepEveryValue) {
  const int ctValues = 20;
  auto writeAll = [](const char *strPrefix) {
    for (int i = 0; i < ctValues; i++) {
      // The prefix keeps the threads' names apart, A0 to A19 and B0 to B19, so a missing value can
      // only be one that was lost.
      const std::string strPath = std::string("HKEY_CLASSES_ROOT\\Maker\\") + strPrefix + std::to_string(i);
      regWriteDword(strPath.c_str(), ULONG(i));
    }
  };
  std::thread threadA(writeAll, "A");
  std::thread threadB(writeAll, "B");
  // Both threads have to be finished before the first read, or a value not yet written would look
  // like a lost one.
  threadA.join();
  threadB.join();
  for (const char *strPrefix : {"A", "B"}) {
    for (int i = 0; i < ctValues; i++) {
      const std::string strPath = std::string("HKEY_CLASSES_ROOT\\Maker\\") + strPrefix + std::to_string(i);
      // 999 lies outside the written range of 0 to 19, so a failed read cannot pass for a right
      // value.
      ULONG ul = 999;
      EXPECT_TRUE(regReadDword(strPath.c_str(), ul)) << strPath;
      EXPECT_EQ(ul, ULONG(i)) << strPath;
    }
  }
}

// A rewrite of a root's file whose process was killed before the rename leaves its temporary file, named
// after that process. The clean-up deletes those of processes that no longer run, and leaves a live writer's
// (this process's, its parent's) and anything else beside the file that only looks alike.
TEST_F(RegistryTest, TheTemporaryFilesOfKilledRewritesAreRemovedAndNoLiveWritersAre) {
  const char *strPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Dir";
  ASSERT_TRUE(regWriteString(strPath, "value"));
  // A child that ends at once supplies a process number that was real and no longer runs. It
  // leaves through _exit so that it does not run the test program's exit handlers or flush its
  // buffers a second time.
  const pid_t pidGone = fork();
  ASSERT_GE(pidGone, 0);
  if (pidGone == 0) _exit(0);
  int iStatus = 0;
  // Waiting also removes the ended child from the process table. Until then its number would still
  // count as an existing process, and its file would look like a live writer's.
  ASSERT_EQ(waitpid(pidGone, &iStatus, 0), pidGone);
  const std::string strBase = "HKEY_LOCAL_MACHINE.reg.";
  struct Case {
    std::string strName;
    bool bStays;
  };
  // Only the first name fits in full: this root's file, a plain number, and a process that is
  // gone. The two live processes, the word "backup", the "x" before the number and the file of
  // another root each miss one of these conditions.
  const Case cases[] = {
      {strBase + std::to_string(pidGone) + ".tmp", false},
      {strBase + std::to_string(getpid()) + ".tmp", true},
      {strBase + std::to_string(getppid()) + ".tmp", true},
      {strBase + "backup", true},
      {strBase + "x" + std::to_string(pidGone) + ".tmp", true},
      {"HKEY_CURRENT_USER.reg." + std::to_string(pidGone) + ".tmp", true},
  };
  for (const Case &c : cases) rt_prefix.Write(c.strName, "left");
  // The path stands for its root here, so the clean-up concerns the leftovers beside
  // HKEY_LOCAL_MACHINE.reg alone.
  regRemoveStandIns(strPath);
  for (const Case &c : cases) EXPECT_EQ(fs::exists(rt_prefix.File(c.strName)), c.bStays) << c.strName;
  // The root's own file shares the start of its name with the leftovers and has to come through
  // with its value.
  EXPECT_STREQ(ReadString(strPath), "value");
}
