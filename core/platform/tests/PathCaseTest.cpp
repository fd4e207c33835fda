// Resolving the case of a host path: a missing name takes the spelling of an entry that differs from it only in
// the case of A-Z, the first such entry in byte order, in a folder that was just changed (looked through as it
// is read) as in one that has settled (kept as a table).

#include "core/platform/HostFiles.h"

#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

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
