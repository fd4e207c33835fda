// The test-only fault hook: which operation of which path fails, with which error, and that the host file
// layer and the registry honour it and leave nothing half done.

#include "core/platform/FaultHook.h"

#include "core/base/String.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Registry.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Clears the rules whatever the test does.
class FaultHookTest : public ::testing::Test {
protected:
  ~FaultHookTest() override { sysSetFaultRules(nullptr); }
};

} // namespace

TEST_F(FaultHookTest, TheNthMatchingOperationFailsOnceWithItsError) {
  struct Query {
    FaultOperation eOperation;
    const char *strPath;
    int iExpected;
  };
  struct Case {
    const char *strRules;
    std::vector<Query> aQueries;
  };
  const Case aCases[] = {
      // The second write of a matching path fails, the third goes on: each rule fires once.
      {"write:2:diskfull:*/Data/*",
       {{FOP_WRITE, "/t/Data/a", 0}, {FOP_WRITE, "/t/Other/a", 0}, {FOP_WRITE, "/t/Data/b", ENOSPC},
        {FOP_WRITE, "/t/Data/c", 0}}},
      // Other operations on the same path do not count.
      {"delete:1:denied:*.dat", {{FOP_WRITE, "/x/I.dat", 0}, {FOP_RENAME, "/x/I.dat", 0}, {FOP_DELETE, "/x/I.dat", EACCES}}},
      // Folder creations count apart from writes.
      {"mkdir:1:denied:*/Levels/*",
       {{FOP_WRITE, "/g/Levels/A", 0}, {FOP_MKDIR, "/g/Levels/A", EACCES}, {FOP_MKDIR, "/g/Levels/B", 0}}},
      // The pattern keeps its case and may hold ":".
      {"rename:1:io:/c:/A*", {{FOP_RENAME, "/c:/a", 0}, {FOP_RENAME, "/c:/A", EIO}}},
      // Two rules count apart; an unreadable one is ignored.
      {"write:1:io:*a;bogus;write:3:denied:*",
       {{FOP_WRITE, "/a", EIO}, {FOP_WRITE, "/b", 0}, {FOP_WRITE, "/c", EACCES}, {FOP_WRITE, "/a", 0}}},
      // No rules: nothing fails.
      {"", {{FOP_WRITE, "/a", 0}, {FOP_DELETE, "/a", 0}}},
      // A count of 0 and an unknown error are not rules.
      {"write:0:io:*;write:1:full:*", {{FOP_WRITE, "/a", 0}}},
      // Counts that do not fit the 32-bit count are unreadable rules, not wrapped into 1 or a negative count.
      {"write:4294967297:io:*;write:2147483648:io:*;write:99999999999999999999:io:*;write:+1:io:/b",
       {{FOP_WRITE, "/a", 0}, {FOP_WRITE, "/a", 0}, {FOP_WRITE, "/b", EIO}}},
      {"write:2147483647:io:*", {{FOP_WRITE, "/a", 0}}},
      // Hard links and flushes to the disk count apart from writes and renames.
      {"link:1:denied:*;sync:1:io:*",
       {{FOP_WRITE, "/a", 0}, {FOP_RENAME, "/a", 0}, {FOP_LINK, "/a", EACCES}, {FOP_SYNC, "/a", EIO}}},
      // Readings of folders count apart from the changes to them.
      {"list:1:io:*/Props/", {{FOP_MKDIR, "/g/Props/", 0}, {FOP_LIST, "/g/Props/", EIO}, {FOP_LIST, "/g/Props/", 0}}},
  };
  for (const Case &c : aCases) {
    sysSetFaultRules(c.strRules);
    for (const Query &q : c.aQueries) {
      EXPECT_EQ(sysCheckFault(q.eOperation, q.strPath), q.iExpected) << c.strRules << " " << q.strPath;
    }
  }
}

TEST_F(FaultHookTest, HostFileChangesFailAsToldAndChangeNothing) {
  CTempDir td;
  const std::string strFile = td.Write("Keep.txt", "kept");
  const std::string strDir = td.File("Folder");
  ASSERT_TRUE(sysCreateDirectory(strDir.c_str()));

  sysSetFaultRules("delete:1:denied:*/Keep.txt;delete:1:io:*/Folder;rename:1:diskfull:*/Keep.txt;"
                   "mkdir:1:diskfull:*/New");
  EXPECT_FALSE(sysDeleteFile(strFile.c_str()));
  EXPECT_EQ(std::string(sysGetLastFileError().ConstData()), "Permission denied");
  EXPECT_FALSE(sysRemoveDirectory(strDir.c_str()));
  EXPECT_EQ(std::string(sysGetLastFileError().ConstData()), "Input/output error");
  EXPECT_FALSE(sysMoveFile(strFile.c_str(), td.File("Moved.txt").c_str()));
  EXPECT_EQ(std::string(sysGetLastFileError().ConstData()), "No space left on device");
  EXPECT_EQ(td.Read("Keep.txt"), "kept");
  ULONG ulAttributes = 0;
  EXPECT_TRUE(sysGetFileAttributes(strDir.c_str(), ulAttributes));
  const std::string strNew = td.File("New");
  EXPECT_FALSE(sysCreateDirectory(strNew.c_str()));
  EXPECT_EQ(std::string(sysGetLastFileError().ConstData()), "No space left on device");
  EXPECT_FALSE(std::filesystem::exists(strNew));

  // Each rule has fired: the same operations now succeed.
  EXPECT_TRUE(sysMoveFile(strFile.c_str(), td.File("Moved.txt").c_str()));
  EXPECT_TRUE(sysDeleteFile(td.File("Moved.txt").c_str()));
  EXPECT_TRUE(sysRemoveDirectory(strDir.c_str()));
  EXPECT_TRUE(sysCreateDirectory(strNew.c_str()));
}

// A second name shares the file's bytes and never replaces a file; a refused link or flush changes nothing.
TEST_F(FaultHookTest, AHardLinkAndAFlushFailAsToldAndOtherwiseKeepTheBytes) {
  CTempDir td;
  const std::string strFile = td.Write("Keep.txt", "kept");
  const std::string strTaken = td.Write("Taken.txt", "taken");
  const std::string strLink = td.File("Link.txt");

  sysSetFaultRules("link:1:denied:*/Keep.txt;sync:1:io:*/Keep.txt");
  EXPECT_FALSE(sysLinkFile(strFile.c_str(), strLink.c_str()));
  EXPECT_EQ(std::string(sysGetLastFileError().ConstData()), "Permission denied");
  EXPECT_FALSE(std::filesystem::exists(strLink));
  EXPECT_FALSE(sysSyncFile(strFile.c_str()));
  EXPECT_EQ(std::string(sysGetLastFileError().ConstData()), "Input/output error");

  EXPECT_TRUE(sysSyncFile(strFile.c_str()));
  EXPECT_TRUE(sysLinkFile(strFile.c_str(), strLink.c_str()));
  EXPECT_EQ(td.Read("Link.txt"), "kept");
  // The old bytes stay under the second name when a new file takes the first one's place.
  const std::string strNew = td.Write("New.txt", "new");
  EXPECT_TRUE(sysReplaceFile(strNew.c_str(), strFile.c_str()));
  EXPECT_EQ(td.Read("Keep.txt"), "new");
  EXPECT_EQ(td.Read("Link.txt"), "kept");
  EXPECT_FALSE(sysLinkFile(strFile.c_str(), strTaken.c_str()));
  EXPECT_EQ(td.Read("Taken.txt"), "taken");
  EXPECT_FALSE(sysSyncFile(td.File("Missing.txt").c_str()));
}

TEST_F(FaultHookTest, ARegistryWriteThatFailsLeavesTheFileAsItWas) {
  CScopedVariable user{"USERNAME", "tester"};
  CTempDir prefix(true);
  const char *strPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Dir";
  ASSERT_TRUE(regWriteString(strPath, "old"));
  const std::string strBefore = prefix.Read("HKEY_LOCAL_MACHINE.reg");
  ASSERT_FALSE(strBefore.empty());

  for (const char *strRules : {"write:1:diskfull:*/HKEY_LOCAL_MACHINE.reg", "rename:1:denied:*/HKEY_LOCAL_MACHINE.reg"}) {
    sysSetFaultRules(strRules);
    EXPECT_FALSE(regWriteString(strPath, "new")) << strRules;
    EXPECT_EQ(prefix.Read("HKEY_LOCAL_MACHINE.reg"), strBefore) << strRules;
  }
  sysSetFaultRules("rename:1:io:*/HKEY_LOCAL_MACHINE.reg");
  EXPECT_FALSE(regDeleteValue(strPath));
  EXPECT_EQ(prefix.Read("HKEY_LOCAL_MACHINE.reg"), strBefore);
  // No temporary file of the atomic rewrite is left beside the registry file.
  for (const auto &de : std::filesystem::directory_iterator(prefix.Path())) {
    EXPECT_EQ(de.path().filename().string().find("HKEY_LOCAL_MACHINE.reg."), std::string::npos) << de.path();
  }
  CString strValue;
  EXPECT_TRUE(regReadString(strPath, strValue));
  EXPECT_EQ(std::string(strValue.ConstData()), "old");
}

TEST_F(FaultHookTest, ASpaceRuleMakesAVolumeLookSmallAtEveryQuestion) {
  CTempDir td;
  const std::string strDir = td.File("Volume");
  ASSERT_TRUE(sysCreateDirectory(strDir.c_str()));
  SQUAD sqReal = 0;
  ASSERT_TRUE(sysGetDiskFreeSpace(strDir.c_str(), sqReal));
  ASSERT_GT(sqReal, 4096);

  struct Case {
    const char *strRules;
    SQUAD sqExpected; // -1: the volume's own figure
  };
  const Case aCases[] = {
      {"space:4096:*/Volume", 4096},
      {"space:0:*", 0},
      // A rule for another path, an unreadable count and a negative one change nothing.
      {"space:10:*/Other", -1},
      {"space:ten:*", -1},
      {"space:-5:*", -1},
      {"space:12:", -1},
      // The first matching rule counts; the fault rules of other operations are no caps.
      {"write:1:diskfull:*;space:100:*/Vol*;space:7:*", 100},
      // A cap above the real figure never makes the volume larger.
      {"space:9223372036854775807:*", -1},
  };
  for (const Case &c : aCases) {
    sysSetFaultRules(c.strRules);
    for (INDEX iQuestion = 0; iQuestion < 2; iQuestion++) {
      SQUAD sqFree = -2;
      ASSERT_TRUE(sysGetDiskFreeSpace(strDir.c_str(), sqFree)) << c.strRules;
      if (c.sqExpected < 0) {
        // Other files of the machine may change the figure a little meanwhile.
        EXPECT_GT(sqFree, 4096) << c.strRules;
      } else {
        EXPECT_EQ(sqFree, c.sqExpected) << c.strRules << " question " << iQuestion;
      }
    }
  }
}

namespace {

std::vector<std::string> g_astrHeld;

void NoteHeldStep(const char *strStep) {
  g_astrHeld.push_back(strStep);
}

} // namespace

TEST_F(FaultHookTest, AHoldRuleRunsTheHandlerAtTheNthMatchingStepOnly) {
  struct Case {
    const char *strRules;
    std::vector<const char *> astrSteps;
    std::vector<std::string> astrHeld;
  };
  const Case aCases[] = {
      // The second matching step is held, once; other steps do not count.
      {"hold:2:do:*Dat*", {"do:A", "do:CDatFile", "installed", "do:CDatFile", "do:CDatFile"}, {"do:CDatFile"}},
      // The step's name may hold ":" and is matched whole, with case.
      {"hold:1:installed", {"Installed", "installed:x", "installed"}, {"installed"}},
      // A hold is no file operation, and a file rule holds no step.
      {"write:1:io:installed", {"installed"}, {}},
      // A hold needs a count and a step.
      {"hold:1:;hold:x:a;hold:1", {"a", "", "1"}, {}},
  };
  const FFaultHoldHandler pfOld = sysSetFaultHoldHandler(&NoteHeldStep);
  for (const Case &c : aCases) {
    g_astrHeld.clear();
    sysSetFaultRules(c.strRules);
    for (const char *strStep : c.astrSteps) sysReachStep(strStep);
    EXPECT_EQ(g_astrHeld, c.astrHeld) << c.strRules;
  }
  // A hold rule never fails a file operation of the same name.
  sysSetFaultRules("hold:1:*");
  EXPECT_EQ(sysCheckFault(FOP_WRITE, "/a"), 0);
  EXPECT_EQ(sysSetFaultHoldHandler(pfOld), &NoteHeldStep);
}
