// Engine paths and system paths: the drive table, the root, the program's paths and module names.

#include "FileSystemFixture.h"

#include "core/base/StaticStackArray.h"
#include "core/testing/TextArrays.h"

#include <utility>
#include <vector>

namespace {

// Placeholders in expected paths: "{root}" is the root directory (ends with "/"), "{prefix}" the prefix folder
// (no trailing "/").
std::string Expand(std::string str, const std::string &strRoot, const std::string &strPrefix) {
  // The search restarts from the front after each replacement, so it ends only if the inserted
  // folder does not itself contain the placeholder. 6 and 8 are the lengths of the two
  // placeholders.
  for (size_t i; (i = str.find("{root}")) != std::string::npos;) str.replace(i, 6, strRoot);
  for (size_t i; (i = str.find("{prefix}")) != std::string::npos;) str.replace(i, 8, strPrefix);
  return str;
}

} // namespace

class PathTest : public CFileSystemTest {};

TEST_F(PathTest, EnginePathsMapThroughTheDriveTableAndTheRoot) {
  struct Case {
    const char *strEngine;
    const char *strSystem;
    bool bOnDisk;
  };
  // Drive letters match without case and backslashes become slashes. $Z: stands for the system's
  // own root, so $Z:/tmp loses its drive and becomes /tmp.
  const Case cases[] = {
      {"$C:/Program Files/X", "{prefix}/Program Files/X", true},
      {"$c:/Windows/", "{prefix}/Windows/", true},
      {"$C:/", "{prefix}/", true},
      {"$Z:/tmp", "/tmp", true},
      {"$Z:/", "/", true},
      {"Data/a.txt", "{root}Data/a.txt", true},
      {"Data\\b.txt", "{root}Data/b.txt", true},
      {"", "{root}", true},
      // Only "Bin/" names modules; the soft path is "Bin/".
      {"Bin/Engine.module", "{root}Bin/Engine.so", true},
      {"Other/Engine.module", "{root}Other/Engine.module", true},
      // No drive D: in the table: the path keeps its Windows shape and reaches nothing on the disk.
      {"$D:/Games/x", "D:/Games/x", false},
  };
  for (const Case &c : cases) {
    const CString strSystem = filGetSystemPath(c.strEngine);
    EXPECT_EQ(std::string(strSystem.ConstData()), Expand(c.strSystem, Root(), Prefix())) << c.strEngine;
    EXPECT_EQ(filIsHostPath(strSystem) != 0, c.bOnDisk) << c.strEngine;
  }
}

TEST_F(PathTest, SystemPathsMapBackToEnginePaths) {
  struct Case {
    const char *strSystem;
    const char *strEngine;
  };
  // Every absolute path would fit $Z:, so the closer matches go first: a path below the root
  // becomes relative, one in the prefix gets $C:, and only the rest get $Z:. A Windows path with
  // its own drive letter keeps that drive.
  const Case cases[] = {
      {"{root}Data/x.txt", "Data/x.txt"},
      {"{root}", ""},
      {"{prefix}/Windows/", "$C:/Windows/"},
      {"{prefix}", "$C:/"},
      {"/usr/lib/x", "$Z:/usr/lib/x"},
      {"/", "$Z:/"},
      {"C:\\Windows\\x.dll", "$C:/Windows/x.dll"},
  };
  for (const Case &c : cases) {
    const CString strSystem = Expand(c.strSystem, Root(), Prefix()).c_str();
    EXPECT_STREQ(filGetEnginePath(strSystem).ConstData(), c.strEngine) << c.strSystem;
  }
}

TEST_F(PathTest, ParentDirectories) {
  struct Case {
    const char *strPath;
    const char *strParent;
  };
  // A final slash belongs to the folder's name, so the parent of Data/Sub/ is Data/ and that of
  // Data/ is the empty root path. Above a drive comes "$/", the list of drives.
  const Case cases[] = {
      {"Data/Sub/x.txt", "Data/Sub/"}, {"Data/Sub/", "Data/"},     {"Data/", ""},
      {"$C:/Windows/", "$C:/"},        {"$C:/", "$/"},             {"$Z:/", "$/"},
      {"$Z:/usr/lib/", "$Z:/usr/"},    {"$C:/Temp/x.log", "$C:/Temp/"},
  };
  for (const Case &c : cases) EXPECT_STREQ(filGetParentDir(c.strPath).ConstData(), c.strParent) << c.strPath;
}

TEST_F(PathTest, RootIsFoundFromTheProgramsFolder) {
  struct Case {
    const char *strProgram;
    const char *strRoot;
    const char *strSoftPath;
  };
  // Levels are counted from the program's own folder. Debug, x64 and Bin make three, so Bin is
  // found; c, b and a use up the three before Bin is reached. Then the program's folder becomes
  // the root and the soft path is empty. The name matches without case but keeps its spelling, as
  // in "bin/".
  const Case cases[] = {
      {"Game/Bin/telmora", "Game/", "Bin/"},
      {"Game/bin/telmora", "Game/", "bin/"},
      {"Game/Bin/Release/telmora", "Game/", "Bin/Release/"},
      {"Game/Bin/x64/Debug/telmora", "Game/", "Bin/x64/Debug/"},
      // "Bin" is looked for at most three levels up.
      {"Game/Bin/a/b/c/telmora", "Game/Bin/a/b/c/", ""},
      {"Game/Tools/telmora", "Game/Tools/", ""},
  };
  for (const Case &c : cases) {
    Write(c.strProgram, "program");
    Start(c.strProgram, "nozips");
    // Everything up to and including the last slash: .../Game/Bin/telmora gives .../Game/Bin/.
    const std::string strHardPath = fst_td.File(c.strProgram).substr(0, fst_td.File(c.strProgram).rfind('/') + 1);
    EXPECT_EQ(std::string(filGetRootDirectory().ConstData()), fst_td.File(c.strRoot)) << c.strProgram;
    EXPECT_STREQ(filGetBinarySoftPath().ConstData(), c.strSoftPath) << c.strProgram;
    EXPECT_EQ(std::string(filGetBinaryHardPath().ConstData()), strHardPath) << c.strProgram;
    EXPECT_STREQ(filGetBinaryName().ConstData(), "telmora") << c.strProgram;
    // Relative to the root, so under Game/Tools/, with its empty soft path, this is just
    // "telmora".
    EXPECT_EQ(std::string(filGetApplicationPath().ConstData()), std::string(c.strSoftPath) + "telmora")
        << c.strProgram;
  }
}

TEST_F(PathTest, WithoutRootDirectoryRelativePathsReachNothing) {
  Start("Game/Bin/telmora", "nozips norootdir");
  EXPECT_STREQ(filGetRootDirectory().ConstData(), "<forbidden>");
  EXPECT_FALSE(filIsHostPath(filGetSystemPath("Data/x.txt")));
  // The program is still found, through its absolute path.
  EXPECT_EQ(std::string(filGetApplicationPath().ConstData()), "$C:/Game/Bin/telmora");
  // Reading the content shows that the $C: path really leads to the program's file when there is
  // no root to resolve a relative name.
  EXPECT_EQ(ReadByName(filGetApplicationPath()), "program");
}

TEST_F(PathTest, ModulesStandForSharedLibrariesBesideTheProgram) {
  Write("Game/Bin/Engine.so", "module");
  // No such library was written. The extension alone makes the answer yes, so this result does not
  // prove that a module can be loaded.
  EXPECT_TRUE(filFileExistsOnDisk("Bin/Missing.module"));
  // A module is named by its extension alone, without case.
  const std::pair<const char *, bool> aModuleNames[] = {
      {"Bin/Missing.MODULE", true}, {"Missing.Module", true},       {"Bin/Missing.module.txt", false},
      {"Bin/Missing.modules", false}, {"Bin/Missingmodule", false}, {"Bin.module/Missing.txt", false},
  };
  for (const auto &[strName, bModule] : aModuleNames) EXPECT_EQ(filFileExistsOnDisk(strName) != FALSE, bModule) << strName;
  const std::vector<std::string> astrListed = tstSortedTexts(filFindFiles("Bin/", "*"));
  // The one library is listed twice, under its disk name and as the module it stands for.
  const std::vector<std::string> astrExpected = {"Bin/Engine.module", "Bin/Engine.so", "Bin/telmora"};
  EXPECT_EQ(astrListed, astrExpected);
}

TEST_F(PathTest, TheDriveListHoldsTheMappedDrives) {
  // Neither drive matches this pattern and both are still listed, so the pattern does not filter
  // drives.
  const std::vector<std::string> astrDrives = tstSortedTexts(filFindFiles("$/", "*.nothing"));
  const std::vector<std::string> astrExpected = {"$C:/", "$Z:/"};
  EXPECT_EQ(astrDrives, astrExpected);
  // The same list, in place of whatever the array held.
  CStaticStackArray<CString> astr;
  // If filGetDrives appended, this entry would make three.
  astr.Push("$Q:/old");
  filGetDrives(astr);
  EXPECT_EQ(tstSortedTexts(astr), astrExpected);
}
