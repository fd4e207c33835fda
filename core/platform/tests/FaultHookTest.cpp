// The test-only fault hook: which operation of which path fails, with which error, and that the host file
// layer and the registry honour it and leave nothing half done.

#include "core/platform/FaultHook.h"

#include "core/base/String.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Registry.h"
#include "core/platform/ShellLink.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Clears the rules and lifts the guard whatever the test does.
class FaultHookTest : public ::testing::Test {
protected:
  ~FaultHookTest() override {
    sysSetFaultRulesTrial(FALSE);
    sysSetFaultRules(nullptr);
    sysSetGuardedFolders(CStaticStackArray<CString>());
  }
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

// Rules on trial (the fuzz target of the rules) answer every question as ever, but act no further: a kill
// rule ends no process, a swap renames no folder, a hold runs no handler, and nothing is said of the rules
// that cannot be read. Off again, the same unreadable rule is reported.
TEST_F(FaultHookTest, RulesOnTrialAnswerButEndNothingChangeNothingAndSayNothing) {
  namespace fs = std::filesystem;
  CTempDir td;
  fs::create_directories(td.File("Folder"));
  fs::create_directories(td.File("Target"));
  const std::string strFile = td.File("Folder/file");
  const std::string strRules = "write:1:kill:*/file;write:2:diskfull:*/file;mkdir:1:kill:*;swap:rename:1:" +
                               td.File("Target") + ":*/file;hold:1:step;no rule at all;write:0:io:*";
  const FFaultHoldHandler pfOld = sysSetFaultHoldHandler(&NoteHeldStep);
  g_astrHeld.clear();
  const BOOL bOld = sysSetFaultRulesTrial(TRUE);
  EXPECT_FALSE(bOld);
  testing::internal::CaptureStderr();
  sysSetFaultRules(strRules.c_str());
  // Still here after each kill; the rule after a kill counts from the same operations.
  EXPECT_EQ(sysCheckFault(FOP_WRITE, strFile.c_str()), 0);
  EXPECT_EQ(sysCheckFault(FOP_WRITE, strFile.c_str()), ENOSPC);
  EXPECT_EQ(sysCheckFault(FOP_MKDIR, td.File("Folder").c_str()), 0);
  EXPECT_EQ(sysCheckFault(FOP_RENAME, strFile.c_str()), 0);
  sysReachStep("step");
  const std::string strSaid = testing::internal::GetCapturedStderr();
  EXPECT_EQ(strSaid, "");
  EXPECT_TRUE(g_astrHeld.empty());
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(td.File("Folder"))));
  EXPECT_FALSE(fs::exists(td.File("Folder.swapped")));

  EXPECT_TRUE(sysSetFaultRulesTrial(FALSE));
  testing::internal::CaptureStderr();
  sysSetFaultRules("no rule at all");
  const std::string strReported = testing::internal::GetCapturedStderr();
  EXPECT_EQ(strReported, "TELMORA_FAULTS: ignoring the rule \"no rule at all\"\n");
  EXPECT_EQ(sysSetFaultHoldHandler(pfOld), &NoteHeldStep);
}

// A swap rule whose path has no folder before its last name cannot put a link anywhere: it says so and the
// operation goes on, as when the folder cannot be renamed; nothing named like the rule's folder appears.
TEST_F(FaultHookTest, ASwapOnAPathWithoutAFolderIsReportedAndChangesNothing) {
  namespace fs = std::filesystem;
  CTempDir td;
  const std::string strTarget = td.File("Target");
  const auto IsThere = [](const std::string &strPath) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(strPath, ec));
  };
  const char *const astrPaths[] = {"", "no-such-name-for-a-swap", "/no-such-name-for-a-swap"};
  for (const char *strPath : astrPaths) {
    ASSERT_FALSE(IsThere(strPath)) << strPath;
    sysSetFaultRules(("swap:rename:1:" + strTarget + ":*").c_str());
    testing::internal::CaptureStderr();
    const int iError = sysCheckFault(FOP_RENAME, strPath);
    const std::string strReport = testing::internal::GetCapturedStderr();
    EXPECT_EQ(iError, 0) << strPath;
    EXPECT_NE(strReport.find("TELMORA_FAULTS: cannot swap"), std::string::npos) << strPath << ": " << strReport;
    EXPECT_FALSE(IsThere(strPath)) << strPath;
    EXPECT_FALSE(IsThere(std::string(strPath) + ".swapped")) << strPath;
  }
}

namespace {

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string &strFolder) {
  std::vector<std::string> astr;
  for (const auto &de : std::filesystem::directory_iterator(strFolder)) astr.push_back(de.path().filename().string());
  std::sort(astr.begin(), astr.end());
  return astr;
}

size_t OpenDescriptorCount() {
  size_t ct = 0;
  for ([[maybe_unused]] const auto &de : std::filesystem::directory_iterator("/proc/self/fd")) ct++;
  return ct;
}

} // namespace

// Below a guarded folder every change reaches its folder through handles from the guarded folder down. A folder
// swapped for a link to a folder outside (with a file of the same name there) before a change is refused with
// the link named; swapped at the step of a change (the "swap" rule) after the change reached it, the change
// acts in the folder it reached. A link that leads to a folder inside the guarded folder is followed.
TEST_F(FaultHookTest, ChangesBelowAGuardedFolderNeverFollowAFolderSwappedForALink) {
  namespace fs = std::filesystem;
  CTempDir td;
  const std::string strRoot = td.File("Root");
  const std::string strOutside = td.File("Outside");
  struct Case {
    const char *strWhat;
    BOOL (*pChange)(const std::string &strRoot);
  };
  const Case aCases[] = {
      {"a new folder", [](const std::string &str) { return sysCreateDirectory((str + "/A/New").c_str()); }},
      {"a delete", [](const std::string &str) { return sysDeleteFile((str + "/A/F.txt").c_str()); }},
      {"a folder removed", [](const std::string &str) { return sysRemoveDirectory((str + "/A/Sub").c_str()); }},
      {"a move out", [](const std::string &str) { return sysMoveFile((str + "/A/F.txt").c_str(), (str + "/G.txt").c_str()); }},
      {"a move in", [](const std::string &str) { return sysMoveFile((str + "/G.txt").c_str(), (str + "/A/G.txt").c_str()); }},
      {"a replace", [](const std::string &str) { return sysReplaceFile((str + "/G.txt").c_str(), (str + "/A/F.txt").c_str()); }},
      {"a second name", [](const std::string &str) { return sysLinkFile((str + "/G.txt").c_str(), (str + "/A/H.txt").c_str()); }},
      {"a copy", [](const std::string &str) { return sysCopyFile((str + "/G.txt").c_str(), (str + "/A/H.txt").c_str()); }},
      {"a run permission", [](const std::string &str) { return sysCopyRunPermission((str + "/G.txt").c_str(), (str + "/A/F.txt").c_str()); }},
      {"an open for writing",
       [](const std::string &str) { return BOOL(sysOpenFileForWriting((str + "/A/F.txt").c_str(), O_WRONLY | O_TRUNC, 0666) >= 0); }},
  };
  const CStaticStackArray<CString> astrNone;
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    fs::remove_all(strRoot);
    fs::remove_all(strOutside);
    td.Write("Root/A/F.txt", "inside");
    td.Write("Root/G.txt", "moved");
    fs::create_directories(strRoot + "/A/Sub");
    td.Write("Outside/F.txt", "outside");
    fs::create_directories(strOutside + "/Sub");
    fs::permissions(td.File("Root/G.txt"), fs::perms::owner_exec, fs::perm_options::add);
    CStaticStackArray<CString> astrGuarded;
    astrGuarded.Push(strRoot.c_str());
    sysSetGuardedFolders(astrGuarded);
    fs::rename(strRoot + "/A", strRoot + "/A.real");
    fs::create_directory_symlink(strOutside, strRoot + "/A");
    EXPECT_FALSE(c.pChange(strRoot));
    CString strLink;
    EXPECT_TRUE(sysTakeLinkMetOnTheWay(strLink));
    EXPECT_EQ(std::string(strLink.ConstData()), strRoot + "/A");
    EXPECT_FALSE(sysTakeLinkMetOnTheWay(strLink)) << "told once";
    sysSetGuardedFolders(astrNone);
    EXPECT_EQ(td.Read("Outside/F.txt"), "outside");
    EXPECT_EQ(NamesIn(strOutside), std::vector<std::string>({"F.txt", "Sub"}));
    EXPECT_FALSE(fs::exists(strOutside + "/F.txt") && (fs::status(strOutside + "/F.txt").permissions() & fs::perms::owner_exec) != fs::perms::none);
  }

  // Swapped at the step of the delete, after the delete reached the folder: the file goes from the folder the
  // delete reached, now renamed aside.
  fs::remove_all(strRoot);
  fs::remove_all(strOutside);
  td.Write("Root/A/F.txt", "inside");
  td.Write("Outside/F.txt", "outside");
  CStaticStackArray<CString> astrGuarded;
  astrGuarded.Push(strRoot.c_str());
  sysSetGuardedFolders(astrGuarded);
  const std::string strRule = "swap:delete:1:" + strOutside + ":*/Root/A/F.txt";
  sysSetFaultRules(strRule.c_str());
  EXPECT_TRUE(sysDeleteFile((strRoot + "/A/F.txt").c_str()));
  EXPECT_TRUE(fs::is_symlink(strRoot + "/A")) << "the swap was made";
  EXPECT_EQ(td.Read("Outside/F.txt"), "outside");
  EXPECT_FALSE(fs::exists(strRoot + "/A.swapped/F.txt"));

  // A link to a folder inside the guarded folder leads there.
  fs::create_directories(strRoot + "/B");
  fs::create_directory_symlink(strRoot + "/B", strRoot + "/L");
  EXPECT_TRUE(sysCreateDirectory((strRoot + "/L/X").c_str()));
  EXPECT_TRUE(fs::is_directory(strRoot + "/B/X"));
  sysSetGuardedFolders(CStaticStackArray<CString>());
}

// A guarded folder that is not there when the guard is set is made, with the missing folder above it, from the
// deepest folder of its path that is, and each is opened as it is made. Swapped for a link to a user's folder
// at its creation (the "swap" rule), the creation fails and names the link; swapped once it was made, what is
// written below it goes into the folder made, and the link is named when the run asks. The user's folder never
// sees a change.
TEST_F(FaultHookTest, AGuardedFolderMadeByTheProcessIsHeldFromItsCreation) {
  namespace fs = std::filesystem;
  CTempDir td;
  const std::string strMade = td.File("Parent/Made");
  const std::string strGuarded = strMade + "/Game";
  const std::string strOutside = td.File("Outside");
  struct Case {
    const char *strWhat;
    std::string strRule;    // empty: the guarded folder is swapped by the test once both are made
    std::string strFailsAt; // the folder whose creation fails; empty: none
    std::string strLink;    // the link that is named
  };
  const Case aCases[] = {
      {"the guarded folder swapped as it is made", "swap:mkdir:1:" + strOutside + ":*/Made/Game", strGuarded,
       strGuarded},
      {"the folder above it swapped as it is made", "swap:mkdir:1:" + strOutside + ":*/Parent/Made", strMade, strMade},
      {"the guarded folder swapped once it was made", "", "", strGuarded},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    fs::remove_all(td.File("Parent"));
    fs::remove_all(strOutside);
    fs::create_directories(td.File("Parent"));
    td.Write("Outside/F.txt", "outside");
    CStaticStackArray<CString> astrGuarded;
    astrGuarded.Push(strGuarded.c_str());
    sysSetGuardedFolders(astrGuarded);
    sysSetFaultRules(c.strRule.c_str());
    const BOOL bMadeAbove = sysCreateDirectory(strMade.c_str());
    const BOOL bMadeGuarded = bMadeAbove && sysCreateDirectory(strGuarded.c_str());
    EXPECT_EQ(bMadeAbove, c.strFailsAt != strMade);
    EXPECT_EQ(bMadeGuarded, c.strFailsAt.empty());
    if (!c.strFailsAt.empty()) {
      EXPECT_EQ(std::string(sysGetLastFileError().ConstData()), std::strerror(ELOOP));
    } else {
      fs::rename(strGuarded, strGuarded + ".aside");
      fs::create_directory_symlink(strOutside, strGuarded);
    }
    const int fd = sysOpenFileForWriting((strGuarded + "/F.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, "run", 3), 3);
      close(fd);
    }
    EXPECT_EQ(fd >= 0, c.strFailsAt.empty());
    CString strLink;
    EXPECT_TRUE(sysTakeLinkMetOnTheWay(strLink));
    EXPECT_EQ(std::string(strLink.ConstData()), c.strLink);
    EXPECT_FALSE(sysTakeLinkMetOnTheWay(strLink)) << "told once";
    sysSetGuardedFolders(CStaticStackArray<CString>());
    EXPECT_EQ(td.Read("Outside/F.txt"), "outside");
    EXPECT_EQ(NamesIn(strOutside), std::vector<std::string>({"F.txt"}));
    if (c.strFailsAt.empty()) {
      EXPECT_EQ(td.Read("Parent/Made/Game.aside/F.txt"), "run");
    }
  }
}

// A guarded folder that is a link when the guard is set (the user's choice) is followed then, once: the link
// changed to lead elsewhere later leads no change there, and it is no folder of the process's to name.
TEST_F(FaultHookTest, AGuardedFolderThatIsALinkIsFollowedWhenTheGuardIsSet) {
  namespace fs = std::filesystem;
  CTempDir td;
  const std::string strChosen = td.File("Chosen");
  td.Write("Real/Old.txt", "old");
  td.Write("Outside/F.txt", "outside");
  fs::create_directory_symlink(td.File("Real"), strChosen);
  CStaticStackArray<CString> astrGuarded;
  astrGuarded.Push(strChosen.c_str());
  sysSetGuardedFolders(astrGuarded);
  fs::remove(strChosen);
  fs::create_directory_symlink(td.File("Outside"), strChosen);
  EXPECT_TRUE(sysCreateDirectory((strChosen + "/Sub").c_str()));
  EXPECT_FALSE(sysDeleteFile((strChosen + "/F.txt").c_str())) << "the folder followed holds no F.txt";
  EXPECT_TRUE(sysMoveFile((strChosen + "/Old.txt").c_str(), (strChosen + "/Sub/New.txt").c_str()));
  CString strLink;
  EXPECT_FALSE(sysTakeLinkMetOnTheWay(strLink));
  sysSetGuardedFolders(CStaticStackArray<CString>());
  EXPECT_EQ(td.Read("Real/Sub/New.txt"), "old");
  EXPECT_EQ(NamesIn(td.File("Outside")), std::vector<std::string>({"F.txt"}));
}

// The lock file of a guarded folder is made and deleted through the folder's handle: its folder swapped for a
// link to a user's folder as the lock file is made (a "create" rule's step), neither the lock nor its delete
// reaches the user's file of that name. A lock file whose name leads to another file when its holder lets go
// of it (guarded or not) leaves that file alone; a failing creation leaves no lock file.
TEST_F(FaultHookTest, TheLockFileOfAGuardedFolderIsMadeAndDeletedThroughItsHandle) {
  namespace fs = std::filesystem;
  CTempDir td;
  const std::string strRoot = td.File("Root");
  const std::string strLock = strRoot + "/Installation.lock";
  fs::create_directories(strRoot);
  td.Write("Outside/Installation.lock", "the user's");
  CStaticStackArray<CString> astrGuarded;
  astrGuarded.Push(strRoot.c_str());
  sysSetGuardedFolders(astrGuarded);
  sysSetFaultRules(("swap:create:1:" + td.File("Outside") + ":*/Root/Installation.lock").c_str());
  BOOL bHeldElsewhere = TRUE;
  const SLONG slLock = sysLockFile(strLock.c_str(), bHeldElsewhere);
  EXPECT_GE(slLock, 0) << sysGetLastFileError().ConstData();
  EXPECT_FALSE(bHeldElsewhere);
  EXPECT_TRUE(fs::is_symlink(strRoot)) << "the swap was made";
  EXPECT_TRUE(sysWriteLockNote(slLock, "note"));
  sysUnlockFile(slLock, strLock.c_str(), TRUE);
  sysSetGuardedFolders(CStaticStackArray<CString>());
  EXPECT_EQ(td.Read("Outside/Installation.lock"), "the user's");
  EXPECT_EQ(NamesIn(td.File("Outside")), std::vector<std::string>({"Installation.lock"}));
  EXPECT_EQ(NamesIn(strRoot + ".swapped"), std::vector<std::string>());

  const std::string strPlain = td.File("Plain.lock");
  const SLONG slPlain = sysLockFile(strPlain.c_str(), bHeldElsewhere);
  ASSERT_GE(slPlain, 0);
  fs::rename(strPlain, td.File("Aside.lock"));
  td.Write("Plain.lock", "another file");
  sysUnlockFile(slPlain, strPlain.c_str(), TRUE);
  EXPECT_EQ(td.Read("Plain.lock"), "another file");

  sysSetFaultRules("create:1:denied:*/Denied.lock");
  EXPECT_LT(sysLockFile(td.File("Denied.lock").c_str(), bHeldElsewhere), 0);
  EXPECT_EQ(std::string(sysGetLastFileError().ConstData()), std::strerror(EACCES));
  EXPECT_FALSE(fs::exists(td.File("Denied.lock")));
}

// A guarded run over many folders keeps only so many of them open: a process may hold 1,024 descriptors where
// the system is left as it comes, and a payload of more folders than that must install all the same. A folder
// reached again after its handle was let go is walked down to from the guarded folder, a link still refused.
TEST_F(FaultHookTest, AGuardedRunOverManyFoldersKeepsFewOfThemOpen) {
  namespace fs = std::filesystem;
  CTempDir td;
  const std::string strRoot = td.File("Root");
  fs::create_directories(strRoot);
  CStaticStackArray<CString> astrGuarded;
  astrGuarded.Push(strRoot.c_str());
  const size_t ctBefore = OpenDescriptorCount();
  sysSetGuardedFolders(astrGuarded);
  constexpr int CT_FOLDERS = 1500;
  for (int i = 0; i < CT_FOLDERS; i++) {
    const std::string strFolder = strRoot + "/D" + std::to_string(i);
    ASSERT_TRUE(sysCreateDirectory(strFolder.c_str())) << strFolder;
    const int fd = sysOpenFileForWriting((strFolder + "/F.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0) << strFolder;
    close(fd);
  }
  EXPECT_LE(OpenDescriptorCount(), ctBefore + 300);
  // The first folder's handle went long ago: swapped for a link now, it is refused on the walk down.
  td.Write("Outside/F.txt", "outside");
  fs::rename(strRoot + "/D0", strRoot + "/D0.real");
  fs::create_directory_symlink(td.File("Outside"), strRoot + "/D0");
  EXPECT_FALSE(sysDeleteFile((strRoot + "/D0/F.txt").c_str()));
  EXPECT_EQ(td.Read("Outside/F.txt"), "outside");
  EXPECT_TRUE(sysDeleteFile((strRoot + "/D1499/F.txt").c_str()));
  sysSetGuardedFolders(CStaticStackArray<CString>());
  EXPECT_EQ(OpenDescriptorCount(), ctBefore);
}

// The guarded folders within the files that the process may hold open: the folder handles they keep fit a low
// limit, and a process that runs out of descriptors has them let go rather than fail a change.
namespace {

// The limit of open files these tests run under.
constexpr rlim_t LOW_LIMIT = 64;

int HighestOpenDescriptor() {
  int fdHighest = 2;
  for (const auto &de : std::filesystem::directory_iterator("/proc/self/fd")) {
    fdHighest = std::max(fdHighest, std::stoi(de.path().filename().string()));
  }
  return fdHighest;
}

void GuardFolder(const std::string &strRoot) {
  CStaticStackArray<CString> astrGuarded;
  astrGuarded.Push(strRoot.c_str());
  sysSetGuardedFolders(astrGuarded);
}

// Makes a file through the guarded folders and writes its own path into it; false with the host's reason.
bool WriteFile(const std::string &strPath, std::string &strReason) {
  const int fd = sysOpenFileForWriting(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    strReason = sysGetLastFileError().ConstData() + std::string(" / ") + std::strerror(errno);
    return false;
  }
  const bool bWritten = write(fd, strPath.data(), strPath.size()) == ssize_t(strPath.size());
  close(fd);
  return bWritten;
}

// Runs a piece of work in a child process that holds no descriptors but the standard ones, under a limit of
// LOW_LIMIT open files; what went wrong, or "" when nothing did (a child that ends otherwise says how).
std::string RunUnderLowLimitInChild(const std::function<std::string()> &fnWork) {
  int afdPipe[2];
  if (pipe(afdPipe) != 0) return std::string("pipe: ") + std::strerror(errno);
  const pid_t pid = fork();
  if (pid == 0) {
    // What the test program inherited (from whoever started it) would count against the limit.
    dup2(afdPipe[1], 3);
    for (int fd = HighestOpenDescriptor(); fd > 3; fd--) close(fd);
    const rlimit rl = {LOW_LIMIT, LOW_LIMIT};
    std::string strWrong = setrlimit(RLIMIT_NOFILE, &rl) == 0 ? fnWork() : std::string("setrlimit failed");
    const bool bWritten = write(3, strWrong.data(), strWrong.size()) == ssize_t(strWrong.size());
    _exit(bWritten ? 0 : 1);
  }
  close(afdPipe[1]);
  std::string strWrong;
  char ach[4096];
  for (ssize_t ct; (ct = read(afdPipe[0], ach, sizeof(ach))) > 0;) strWrong.append(ach, size_t(ct));
  close(afdPipe[0]);
  int iStatus = 0;
  if (pid < 0 || waitpid(pid, &iStatus, 0) != pid) return "the child was not started";
  if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0) {
    return strWrong + " (the child ended with " + std::to_string(iStatus) + ")";
  }
  return strWrong;
}

} // namespace

TEST_F(FaultHookTest, ThousandsOfFoldersAreMadeWrittenAndRemovedUnderALowOpenFilesLimit) {
  CTempDir td;
  const std::string strRoot = td.File("Root");
  std::filesystem::create_directories(strRoot);
  // 60 groups of 50 folders: more folders than the limit in all, more than it in one group, and each group
  // left and come back to, so that handles are let go and folders walked down to again.
  constexpr int CT_GROUPS = 60;
  constexpr int CT_PER_GROUP = 50;
  const auto Folder = [&](int iGroup, int iFolder) {
    char ach[32];
    std::snprintf(ach, sizeof(ach), "/G%02d/D%04d", iGroup, iFolder);
    return strRoot + ach;
  };
  const auto GroupFolder = [&](int iGroup) { return Folder(iGroup, 0).substr(0, strRoot.size() + 4); };
  const auto Failed = [](const char *strWhat, const std::string &strPath) {
    return std::string(strWhat) + " " + strPath + ": " + sysGetLastFileError().ConstData();
  };
  const std::string strWrong = RunUnderLowLimitInChild([&]() -> std::string {
    const size_t ctOpenBefore = OpenDescriptorCount();
    GuardFolder(strRoot);
    for (int iGroup = 0; iGroup < CT_GROUPS; iGroup++) {
      if (!sysCreateDirectory(GroupFolder(iGroup).c_str())) return Failed("mkdir", GroupFolder(iGroup));
    }
    for (int iFolder = 0; iFolder < CT_PER_GROUP; iFolder++) {
      for (int iGroup = 0; iGroup < CT_GROUPS; iGroup++) {
        const std::string strFolder = Folder(iGroup, iFolder);
        if (!sysCreateDirectory(strFolder.c_str())) return Failed("mkdir", strFolder);
        std::string strReason;
        if (!WriteFile(strFolder + "/F.txt", strReason)) return "write " + strFolder + ": " + strReason;
      }
    }
    for (int iGroup = 0; iGroup < CT_GROUPS; iGroup++) {
      for (int iFolder = 0; iFolder < CT_PER_GROUP; iFolder++) {
        const std::string strFolder = Folder(iGroup, iFolder);
        if (!sysDeleteFile((strFolder + "/F.txt").c_str())) return Failed("delete", strFolder + "/F.txt");
        if (!sysRemoveDirectory(strFolder.c_str())) return Failed("rmdir", strFolder);
      }
      if (!sysRemoveDirectory(GroupFolder(iGroup).c_str())) return Failed("rmdir", GroupFolder(iGroup));
    }
    sysSetGuardedFolders(CStaticStackArray<CString>());
    if (OpenDescriptorCount() != ctOpenBefore) return "descriptors left open";
    return std::string();
  });
  EXPECT_EQ(strWrong, "");
  EXPECT_TRUE(std::filesystem::is_empty(strRoot));
}

// Another part of the process has taken every descriptor there is: a change below the guarded folder lets go
// of the kept handles to make room, and a folder reached again is walked down to once more, a link refused.
TEST_F(FaultHookTest, AProcessOutOfDescriptorsLetsGoOfTheKeptFoldersForAChange) {
  CTempDir td;
  const std::string strRoot = td.File("Root");
  constexpr int CT_FOLDERS = 8;
  for (int i = 0; i < CT_FOLDERS; i++) std::filesystem::create_directories(strRoot + "/A/D" + std::to_string(i));
  td.Write("Outside/F.txt", "outside");
  const std::string strWrong = RunUnderLowLimitInChild([&]() -> std::string {
    GuardFolder(strRoot);
    std::string strReason;
    for (int i = 0; i < CT_FOLDERS; i++) {
      if (!WriteFile(strRoot + "/A/D" + std::to_string(i) + "/F.txt", strReason)) return strReason;
    }
    std::vector<int> afdTaken;
    for (int fd = dup(0); fd >= 0; fd = dup(0)) afdTaken.push_back(fd);
    if (errno != EMFILE) return "not out of descriptors";
    const bool bWritten = WriteFile(strRoot + "/A/D3/G.txt", strReason);
    // A folder that was reached before, swapped for a link: its handle went to make room, and the walk down
    // to it again refuses the link.
    std::filesystem::rename(strRoot + "/A/D5", strRoot + "/A/D5.real");
    std::filesystem::create_directory_symlink(td.File("Outside"), strRoot + "/A/D5");
    const BOOL bDeletedThroughLink = sysDeleteFile((strRoot + "/A/D5/F.txt").c_str());
    for (const int fd : afdTaken) close(fd);
    if (!bWritten) return "write: " + strReason;
    if (bDeletedThroughLink) return "deleted through the link";
    return std::string();
  });
  EXPECT_EQ(strWrong, "");
  EXPECT_EQ(td.Read("Root/A/D3/G.txt"), strRoot + "/A/D3/G.txt");
  EXPECT_EQ(td.Read("Outside/F.txt"), "outside");
}

// A shortcut is written beside its place and renamed into it, both through the guarded folders: a folder of
// the Start Menu swapped for a link to a user's folder leads neither the stand-in nor the shortcut there.
TEST_F(FaultHookTest, AShortcutInAFolderSwappedForALinkIsNotWrittenThere) {
  namespace fs = std::filesystem;
  CTempDir td;
  const std::string strRoot = td.File("Programs");
  fs::create_directories(strRoot + "/Game");
  td.Write("Mine/Play.lnk", "the user's own");
  CStaticStackArray<CString> astrGuarded;
  astrGuarded.Push(strRoot.c_str());
  sysSetGuardedFolders(astrGuarded);
  fs::rename(strRoot + "/Game", strRoot + "/Game.real");
  fs::create_directory_symlink(td.File("Mine"), strRoot + "/Game");
  CShellLinkData sld;
  sld.sld_strTarget = td.File("Game.exe").c_str();
  EXPECT_FALSE(sysWriteShellLink((strRoot + "/Game/Play.lnk").c_str(), sld).IsEmpty());
  sysSetGuardedFolders(CStaticStackArray<CString>());
  EXPECT_EQ(td.Read("Mine/Play.lnk"), "the user's own");
  std::vector<std::string> astrMine;
  for (const auto &de : fs::directory_iterator(td.File("Mine"))) astrMine.push_back(de.path().filename().string());
  EXPECT_EQ(astrMine, std::vector<std::string>({"Play.lnk"}));
}
