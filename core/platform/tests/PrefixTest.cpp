/*
 * Checks how the prefix folder is chosen from the environment and filled with its folder tree.
 * TELMORA_PREFIX comes first, then XDG_DATA_HOME, then HOME, and the tests take away the earlier
 * variables to reach the later ones. Each test sets its variables before the first call that reads
 * them. The variables are process-wide state, so these tests must not run at the same time in one
 * process.
 */
#include "core/platform/Prefix.h"

#include "core/base/Exception.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// Relative to the prefix. The entries under Users hold only while USERNAME is "tester", so a test
// must set that before it calls ExpectTree.
const char *const g_astrTree[] = {
    "Program Files",
    "Windows",
    "Windows/System32",
    "Users/tester/Desktop",
    "Users/tester/Start Menu/Programs",
    "Temp",
};

void ExpectTree(const std::string &strPrefix) {
  for (const char *strFolder : g_astrTree) {
    EXPECT_TRUE(fs::is_directory(strPrefix + "/" + strFolder)) << strFolder;
  }
}

} // namespace

// The data home is set as well, to an empty folder: a "telmora" entry in it would show that the
// fallback was used despite the prefix.
TEST(PrefixTest, TelmoraPrefixWinsAndGetsItsTree) {
  const CScopedVariable user("USERNAME", "tester");
  const CTempDir prefix(true);
  const CTempDir data;
  const CScopedVariable xdg("XDG_DATA_HOME", data.Path().c_str());

  EXPECT_STREQ(sysGetPrefixPath(), prefix.Path().c_str());
  ExpectTree(prefix.Path());
  EXPECT_FALSE(fs::exists(data.File("telmora")));
}

TEST(PrefixTest, TrailingSlashOfThePrefixIsDropped) {
  const CScopedVariable user("USERNAME", "tester");
  const CTempDir folder;
  const CScopedVariable prefix("TELMORA_PREFIX", (folder.Path() + "/").c_str());
  EXPECT_STREQ(sysGetPrefixPath(), folder.Path().c_str());
}

TEST(PrefixTest, ARelativePrefixIsMadeAbsoluteOnceFromTheWorkingFolder) {
  const CScopedVariable user("USERNAME", "tester");
  const CTempDir work;
  // Kept so that the working folder can be put back before the temporary folder goes away.
  const fs::path pathOld = fs::current_path();
  fs::create_directories(work.File("elsewhere"));
  fs::current_path(work.Path());
  const CScopedVariable prefix("TELMORA_PREFIX", "./runs/../prefix/");
  // The temporary folder may be reached through a link, whereas the working folder is reported
  // with links resolved, so the expected path is resolved too. "./runs/../prefix/" comes down to
  // "prefix", without the trailing slash.
  const std::string strExpected = fs::canonical(work.Path()).string() + "/prefix";
  const std::string strFirst = sysGetPrefixPath().ConstData();
  // A later change of the working folder moves nothing, and children get the absolute path.
  fs::current_path(work.File("elsewhere"));
  const std::string strSecond = sysGetPrefixPath().ConstData();
  fs::current_path(pathOld);
  EXPECT_EQ(strFirst, strExpected);
  EXPECT_EQ(strSecond, strExpected);
  EXPECT_STREQ(std::getenv("TELMORA_PREFIX"), strExpected.c_str());
  ExpectTree(strExpected);
}

TEST(PrefixTest, WithoutTelmoraPrefixTheDataHomeHoldsIt) {
  const CScopedVariable user("USERNAME", "tester");
  const CTempDir data;
  // Null leaves the variable unset, so the choice falls through to the data home.
  const CScopedVariable prefix("TELMORA_PREFIX", nullptr);
  const CScopedVariable xdg("XDG_DATA_HOME", data.Path().c_str());

  const std::string strExpected = data.Path() + "/telmora/prefix";
  EXPECT_STREQ(sysGetPrefixPath(), strExpected.c_str());
  ExpectTree(strExpected);
}

TEST(PrefixTest, WithoutDataHomeTheHomeFolderHoldsIt) {
  const CScopedVariable user("USERNAME", "tester");
  const CTempDir home;
  const CScopedVariable prefix("TELMORA_PREFIX", nullptr);
  const CScopedVariable xdg("XDG_DATA_HOME", nullptr);
  const CScopedVariable varHome("HOME", home.Path().c_str());

  const std::string strExpected = home.Path() + "/.local/share/telmora/prefix";
  EXPECT_STREQ(sysGetPrefixPath(), strExpected.c_str());
  ExpectTree(strExpected);
}

TEST(PrefixTest, ARemovedTreeComesBackAfterAReset) {
  const CScopedVariable user("USERNAME", "tester");
  const CTempDir prefix(true);
  sysGetPrefixPath();
  // Takes away both folders under Users and leaves the rest of the tree standing.
  fs::remove_all(prefix.File("Users"));

  // Without the reset, the next call need not look at the tree again.
  sysResetPrefix();
  sysGetPrefixPath();
  ExpectTree(prefix.Path());
}

TEST(PrefixTest, APrefixThatCannotBeCreatedIsAnError) {
  const CTempDir folder;
  // A plain file stands where the prefix folder should go, so no folder can be made there.
  folder.Write("file", "x");
  const CScopedVariable prefix("TELMORA_PREFIX", folder.File("file").c_str());
  sysResetPrefix();
  EXPECT_THROW(sysGetPrefixPath(), CException);
}

TEST(PrefixTest, ShellFoldersAreInWindowsForm) {
  const CScopedVariable user("USERNAME", "tester");
  EXPECT_STREQ(sysGetPrefixDesktop(), "C:\\Users\\tester\\Desktop");
  EXPECT_STREQ(sysGetPrefixPrograms(), "C:\\Users\\tester\\Start Menu\\Programs");
}

// Joined to "Users/", the name would lead to "Users/../escape", which is "escape" directly in the
// prefix. That is the folder checked for, after the call that builds the tree.
TEST(PrefixTest, AUserNameThatIsNoFolderNameIsNotUsed) {
  const CScopedVariable user("USERNAME", "../escape");
  const CTempDir prefix(true);
  sysGetPrefixPath();
  EXPECT_FALSE(fs::exists(prefix.File("escape")));
  EXPECT_STRNE(sysGetPrefixUserName(), "../escape");
}
