// The host's exclusive lock on a lock file: one holder at a time, the file made when missing and deleted by
// its holder on the way out, and the real path of a path with links and dots in it.

#include "core/platform/HostFiles.h"

#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(FileLockTest, OneHolderAtATimeAndTheFileGoesWithTheLastOne) {
  CTempDir td;
  const std::string strFile = td.File("Folder.lock");
  BOOL bElsewhere = TRUE;
  const SLONG slFirst = sysLockFile(strFile.c_str(), bElsewhere);
  ASSERT_GE(slFirst, 0);
  EXPECT_FALSE(bElsewhere);
  EXPECT_TRUE(std::filesystem::exists(strFile)) << "made when missing";
  // Another handle, as another process would hold it, finds the lock taken.
  EXPECT_EQ(sysLockFile(strFile.c_str(), bElsewhere), -1);
  EXPECT_TRUE(bElsewhere);
  sysUnlockFile(slFirst, strFile.c_str(), TRUE);
  EXPECT_FALSE(std::filesystem::exists(strFile));
  const SLONG slSecond = sysLockFile(strFile.c_str(), bElsewhere);
  ASSERT_GE(slSecond, 0);
  // Let go without deleting: the file stays, and the next holder takes it.
  sysUnlockFile(slSecond, strFile.c_str(), FALSE);
  EXPECT_TRUE(std::filesystem::exists(strFile));
  const SLONG slThird = sysLockFile(strFile.c_str(), bElsewhere);
  EXPECT_GE(slThird, 0);
  sysUnlockFile(slThird, strFile.c_str(), TRUE);
}

TEST(FileLockTest, ALockFileInAMissingFolderOrInALinksPlaceIsNotTaken) {
  CTempDir td;
  BOOL bElsewhere = TRUE;
  EXPECT_EQ(sysLockFile(td.File("Missing/Folder.lock").c_str(), bElsewhere), -1);
  EXPECT_FALSE(bElsewhere);
  EXPECT_FALSE(sysGetLastFileError().IsEmpty());
  // A link in the lock file's place would make the lock write elsewhere.
  td.Write("Elsewhere.txt", "theirs");
  std::filesystem::create_symlink(td.File("Elsewhere.txt"), td.File("Linked.lock"));
  EXPECT_EQ(sysLockFile(td.File("Linked.lock").c_str(), bElsewhere), -1);
  EXPECT_FALSE(bElsewhere);
  EXPECT_EQ(td.Read("Elsewhere.txt"), "theirs");
}

TEST(FileLockTest, TheRealPathFollowsLinksAndDropsDots) {
  CTempDir td;
  std::filesystem::create_directories(td.File("Real/Sub"));
  std::filesystem::create_directory_symlink(td.File("Real"), td.File("Link"));
  CString strReal;
  ASSERT_TRUE(sysGetRealPath(td.File("Link/Sub/../Sub").c_str(), strReal));
  const std::string strExpected = std::filesystem::canonical(td.Path()).string() + "/Real/Sub";
  EXPECT_EQ(std::string(strReal.ConstData()), strExpected);
  EXPECT_FALSE(sysGetRealPath(td.File("Link/Missing").c_str(), strReal));
}
