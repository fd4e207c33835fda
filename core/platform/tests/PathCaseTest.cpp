// Resolving the case of a host path: a missing name takes the spelling of an entry that differs from it only in
// the case of A-Z, the first such entry in byte order, in a folder that was just changed as in one that has
// settled; the tables of the folders looked in stay current with every change, within their bounds.

#include "core/platform/HostFiles.h"

#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Sets a folder's modification time a minute back, as if it had not changed for a while.
void Settle(const std::string &strFolder) {
  struct timespec ats[2];
  ats[0].tv_sec = time(nullptr) - 60;
  ats[0].tv_nsec = 0;
  ats[1] = ats[0];
  ASSERT_EQ(utimensat(AT_FDCWD, strFolder.c_str(), ats, 0), 0);
}

} // namespace

TEST(PathCaseTest, AMissingNameTakesTheFirstSpellingInByteOrderWhetherTheFolderSettledOrNot) {
  for (const bool bSettled : {false, true}) {
    SCOPED_TRACE(bSettled ? "settled" : "just changed");
    CTempDir td;
    td.Write("Data/ReadMe.TXT", "1");
    td.Write("Data/README.txt", "2");
    td.Write("Data/Other.txt", "3");
    if (bSettled) Settle(td.File("Data"));
    const std::string strData = td.File("Data/");
    // "README.txt" comes before "ReadMe.TXT": 'E' is 0x45, 'e' 0x65.
    EXPECT_EQ(std::string(sysResolvePathCase((strData + "readme.txt").c_str()).ConstData()), strData + "README.txt");
    EXPECT_EQ(std::string(sysResolvePathCase((strData + "OTHER.TXT").c_str()).ConstData()), strData + "Other.txt");
    // Names that are there as given, and names that are not there in any case, stay as given.
    EXPECT_EQ(std::string(sysResolvePathCase((strData + "ReadMe.TXT").c_str()).ConstData()), strData + "ReadMe.TXT");
    EXPECT_EQ(std::string(sysResolvePathCase((strData + "readme.tx").c_str()).ConstData()), strData + "readme.tx");
    EXPECT_EQ(std::string(sysResolvePathCase((strData + "readme.txtx").c_str()).ConstData()), strData + "readme.txtx");
  }
}

namespace {

std::string Resolved(const std::string &strPath) { return sysResolvePathCase(strPath.c_str()).ConstData(); }

// Runs a program to its end; true when it exits with 0.
bool RunTool(std::vector<std::string> astrArgs) {
  std::vector<char *> apch;
  for (std::string &str : astrArgs) apch.push_back(str.data());
  apch.push_back(nullptr);
  pid_t pid = 0;
  int iStatus = 0;
  return posix_spawn(&pid, apch[0], nullptr, nullptr, apch.data(), environ) == 0 && waitpid(pid, &iStatus, 0) == pid &&
         WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
}

// Sets the bounds of the kept folder tables for one test and puts the defaults back after it.
class CFolderBounds {
public:
  CFolderBounds(INDEX ctFolders, INDEX ctNames) { sysSetFolderListingBounds(ctFolders, ctNames); }
  ~CFolderBounds() { sysSetFolderListingBounds(0, 0); }
  CFolderBounds(const CFolderBounds &) = delete;
  CFolderBounds &operator=(const CFolderBounds &) = delete;
};

} // namespace

// A folder that was looked in once is kept as a table: every change of its names after that, by this process
// through this layer, by the host's calls, through another path to the folder and by another process, is
// seen by the very next lookup, however soon it comes.
TEST(PathCaseTest, ANameMadeRenamedOrDeletedByAnyoneIsFoundWithItsCaseAtOnce) {
  CTempDir td;
  td.Write("Data/First.txt", "1");
  const std::string strData = td.File("Data/");
  const std::string strLink = td.File("Link/");
  ASSERT_EQ(symlink(td.File("Data").c_str(), td.File("Link").c_str()), 0);
  // Kept from here on.
  EXPECT_EQ(Resolved(strData + "first.TXT"), strData + "First.txt");
  EXPECT_EQ(Resolved(strData + "alpha.txt"), strData + "alpha.txt");
  ASSERT_GE(sysGetFolderListingUse().flu_ctFolders, 1);

  // Made and renamed through this layer.
  ASSERT_TRUE(sysCopyFile((strData + "First.txt").c_str(), (strData + "Alpha.TXT").c_str()));
  EXPECT_EQ(Resolved(strData + "alpha.txt"), strData + "Alpha.TXT");
  ASSERT_TRUE(sysMoveFile((strData + "Alpha.TXT").c_str(), (strData + "Beta.Txt").c_str()));
  EXPECT_EQ(Resolved(strData + "ALPHA.TXT"), strData + "ALPHA.TXT");
  EXPECT_EQ(Resolved(strData + "beta.txt"), strData + "Beta.Txt");
  ASSERT_TRUE(sysDeleteFile((strData + "Beta.Txt").c_str()));
  EXPECT_EQ(Resolved(strData + "beta.txt"), strData + "beta.txt");

  // Made, renamed and deleted by the host's calls, through the link to the folder.
  td.Write("Link/Gamma.txt", "3");
  EXPECT_EQ(Resolved(strData + "GAMMA.txt"), strData + "Gamma.txt");
  std::filesystem::rename(strLink + "Gamma.txt", strLink + "Delta.txt");
  EXPECT_EQ(Resolved(strData + "gamma.txt"), strData + "gamma.txt");
  EXPECT_EQ(Resolved(strData + "DELTA.TXT"), strData + "Delta.txt");
  std::filesystem::remove(strLink + "Delta.txt");
  EXPECT_EQ(Resolved(strData + "delta.txt"), strData + "delta.txt");
  // And looked up through the link too, a second path to the same table.
  EXPECT_EQ(Resolved(strLink + "FIRST.txt"), strLink + "First.txt");

  // By another process.
  ASSERT_TRUE(RunTool({"/bin/sh", "-c", "echo 4 > \"$0/Epsilon.txt\"", td.File("Data")}));
  EXPECT_EQ(Resolved(strData + "epsilon.TXT"), strData + "Epsilon.txt");
  ASSERT_TRUE(RunTool({"/bin/mv", strData + "Epsilon.txt", strData + "Zeta.txt"}));
  EXPECT_EQ(Resolved(strData + "epsilon.txt"), strData + "epsilon.txt");
  EXPECT_EQ(Resolved(strData + "zeta.txt"), strData + "Zeta.txt");
  ASSERT_TRUE(RunTool({"/bin/rm", strData + "Zeta.txt"}));
  EXPECT_EQ(Resolved(strData + "zeta.txt"), strData + "zeta.txt");
}

// A path that leads to another folder now (the folder was moved away and another made in its place) is
// looked up in the new folder; a folder that is gone is no table of anything.
TEST(PathCaseTest, AFolderReplacedUnderItsPathIsReadAfresh) {
  CTempDir td;
  td.Write("Data/Old.txt", "1");
  const std::string strData = td.File("Data/");
  EXPECT_EQ(Resolved(strData + "old.txt"), strData + "Old.txt");
  std::filesystem::rename(td.File("Data"), td.File("Moved"));
  td.Write("Data/New.txt", "2");
  EXPECT_EQ(Resolved(strData + "old.txt"), strData + "old.txt");
  EXPECT_EQ(Resolved(strData + "new.txt"), strData + "New.txt");
  // The moved folder is found under its new path, as it is now.
  EXPECT_EQ(Resolved(td.File("Moved/OLD.TXT")), td.File("Moved/Old.txt"));
  std::filesystem::remove_all(td.File("Data"));
  EXPECT_EQ(Resolved(strData + "new.txt"), strData + "new.txt");
}

// The tables never hold more folders or names than their bounds, whatever is looked up and however the kept
// folders grow; a folder too large to keep is searched as it is read, with the same answers.
TEST(PathCaseTest, TheTablesKeepToTheirBoundsAndAnswerTheSameBeyondThem) {
  CFolderBounds fb(3, 20);
  CTempDir td;
  auto fCheckBounds = [] {
    const CFolderListingUse flu = sysGetFolderListingUse();
    EXPECT_EQ(flu.flu_ctMaxFolders, 3);
    EXPECT_EQ(flu.flu_ctMaxNames, 20);
    EXPECT_LE(flu.flu_ctFolders, 3);
    EXPECT_LE(flu.flu_ctNames, 20);
  };
  for (INDEX iFolder = 0; iFolder < 6; iFolder++) {
    const std::string strFolder = "Folder" + std::to_string(iFolder) + "/";
    for (INDEX iFile = 0; iFile < 4; iFile++) td.Write(strFolder + "File" + std::to_string(iFile) + ".txt", "x");
    EXPECT_EQ(Resolved(td.File(strFolder + "FILE3.TXT")), td.File(strFolder + "File3.txt"));
    fCheckBounds();
  }
  EXPECT_EQ(sysGetFolderListingUse().flu_ctFolders, 3);
  // A kept folder that grows past its share (half the names) is dropped; the lookups stay right.
  for (INDEX iFile = 4; iFile < 14; iFile++) {
    td.Write("Folder5/File" + std::to_string(iFile) + ".txt", "x");
    EXPECT_EQ(Resolved(td.File("Folder5/file" + std::to_string(iFile) + ".TXT")),
              td.File("Folder5/File" + std::to_string(iFile) + ".txt"));
    EXPECT_EQ(Resolved(td.File("Folder5/file99.txt")), td.File("Folder5/file99.txt"));
    fCheckBounds();
  }
  // Every folder again, beyond the bounds: the same answers.
  for (INDEX iFolder = 0; iFolder < 6; iFolder++) {
    const std::string strFolder = "Folder" + std::to_string(iFolder) + "/";
    EXPECT_EQ(Resolved(td.File(strFolder + "file0.TXT")), td.File(strFolder + "File0.txt"));
    fCheckBounds();
  }
}

// Several threads look names up and make files in one folder at once: each finds its own file under its
// own spelling (run with the sanitizers, a race in the tables shows as a fault).
TEST(PathCaseTest, ThreadsLookUpAndMakeNamesInOneFolderAtOnce) {
  CTempDir td;
  td.Write("Shared/Seed.txt", "0");
  const std::string strShared = td.File("Shared/");
  constexpr INDEX CT_THREADS = 4;
  constexpr INDEX CT_FILES = 50;
  std::vector<std::thread> athr;
  std::vector<INDEX> actWrong(CT_THREADS, 0);
  for (INDEX iThread = 0; iThread < CT_THREADS; iThread++) {
    athr.emplace_back([&, iThread] {
      for (INDEX iFile = 0; iFile < CT_FILES; iFile++) {
        const std::string strName = "T" + std::to_string(iThread) + "_File" + std::to_string(iFile) + ".Txt";
        std::string strLower = strName;
        for (char &ch : strLower) ch = char(std::tolower(UBYTE(ch)));
        if (Resolved(strShared + strLower) != strShared + strLower) actWrong[size_t(iThread)]++;
        std::ofstream(strShared + strName) << "x";
        if (Resolved(strShared + strLower) != strShared + strName) actWrong[size_t(iThread)]++;
      }
    });
  }
  for (std::thread &thr : athr) thr.join();
  for (INDEX iThread = 0; iThread < CT_THREADS; iThread++) EXPECT_EQ(actWrong[size_t(iThread)], 0) << iThread;
}

// A child made by fork has tables of its own: what it reads of the host's reports is not taken from its
// parent's.
TEST(PathCaseTest, AForkedChildDoesNotTakeItsParentsReports) {
  CTempDir td;
  td.Write("Data/Seed.txt", "0");
  const std::string strData = td.File("Data/");
  EXPECT_EQ(Resolved(strData + "seed.txt"), strData + "Seed.txt");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::ofstream(strData + "Child.txt") << "c";
    const bool bRight = Resolved(strData + "child.txt") == strData + "Child.txt";
    _exit(bRight ? 0 : 1);
  }
  int iStatus = 0;
  ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
  EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0);
  EXPECT_EQ(Resolved(strData + "CHILD.TXT"), strData + "Child.txt");
}

// Every component that is missing under its exact name is resolved, at any depth; from the first that has no
// such entry on, the rest stays as given; empty components drop out and "." and ".." are taken as they come.
TEST(PathCaseTest, EachMissingComponentIsResolvedAtAnyDepth) {
  CTempDir td;
  td.Write("Game/Data/Levels/First.lvl", "1");
  const std::string strRoot = td.Path() + "/";
  struct Case {
    const char *strGiven;
    const char *strExpected;
  };
  const Case acases[] = {
      {"game/DATA/levels/FIRST.LVL", "Game/Data/Levels/First.lvl"},
      {"Game/Data/levels/first.lvl", "Game/Data/Levels/First.lvl"},
      {"Game/data/Levels/First.lvl", "Game/Data/Levels/First.lvl"},
      {"GAME/data/", "Game/Data/"},
      {"game/data/Missing/first.lvl", "Game/Data/Missing/first.lvl"},
      {"game/Nothing/levels/x.lvl", "Game/Nothing/levels/x.lvl"},
      {"game//data/levels/first.lvl", "Game/Data/Levels/First.lvl"},
      {"game/data/./levels/first.lvl", "Game/Data/./Levels/First.lvl"},
      {"game/data/levels/../levels/FIRST.lvl", "Game/Data/Levels/../Levels/First.lvl"},
  };
  for (const Case &c : acases) {
    EXPECT_EQ(Resolved(strRoot + c.strGiven), strRoot + c.strExpected) << c.strGiven;
  }
}
