// Replacing a file in one step, and the write redirect of a save that must leave its target whole until the
// new contents are complete.

#include "FileSystemFixture.h"

#include "core/platform/FaultHook.h"
#include "core/testing/ThrownMessage.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

class FileReplaceTest : public CFileSystemTest {
protected:
  void TearDown() override {
    sysSetFaultRules(nullptr);
    filSetWriteRedirect(CString(), CString());
    CFileSystemTest::TearDown();
  }
  static void WriteByName(const char *strName, const std::string &strBytes) {
    CStream strm;
    strm.Open(strName, "w");
    strm.Write(strBytes.data(), SLONG(strBytes.size()));
    strm.Close();
  }
};

TEST_F(FileReplaceTest, AReplaceTakesTheTargetsPlaceAndRefusesAFolderOrAFailedRename) {
  Write("Game/Data/new.txt", "new");
  Write("Game/Data/old.txt", "old");
  filReplaceFile("Data/new.txt", "Data/old.txt");
  EXPECT_EQ(Read("Game/Data/old.txt"), "new");
  EXPECT_FALSE(fs::exists(Root() + "Data/new.txt"));
  // Where nothing was, it is a plain rename.
  filReplaceFile("Data/old.txt", "Data/fresh.txt");
  EXPECT_EQ(Read("Game/Data/fresh.txt"), "new");

  // A folder never moves over a file, and a failed rename leaves both as they were.
  Write("Game/Data/Folder/in.txt", "in");
  EXPECT_NE(tstMessageOf([] { filReplaceFile("Data/Folder/", "Data/fresh.txt"); }), "");
  EXPECT_EQ(Read("Game/Data/fresh.txt"), "new");
  Write("Game/Data/next.txt", "next");
  sysSetFaultRules("rename:1:io:*/Data/next.txt");
  const std::string strError = tstMessageOf([] { filReplaceFile("Data/next.txt", "Data/fresh.txt"); });
  EXPECT_NE(strError.find("Cannot rename file"), std::string::npos) << strError;
  EXPECT_EQ(Read("Game/Data/fresh.txt"), "new");
  EXPECT_EQ(Read("Game/Data/next.txt"), "next");
  EXPECT_NE(tstMessageOf([] { filReplaceFile("Data/missing.txt", "Data/fresh.txt"); }), "");
}

TEST_F(FileReplaceTest, ARedirectedWriteGoesToTheStandInUnderTheTargetsName) {
  Write("Game/Data/doc.txt", "old");
  filSetWriteRedirect("data/DOC.txt", "Data/doc.txt.saving");
  {
    CStream strm;
    strm.Open("Data/doc.txt", "w");
    EXPECT_STREQ(strm.GetName().ConstData(), "Data/doc.txt");
    strm.Write("new", 3);
    strm.Close();
  }
  EXPECT_EQ(Read("Game/Data/doc.txt"), "old");
  EXPECT_EQ(Read("Game/Data/doc.txt.saving"), "new");
  // Reading and other files are not redirected.
  EXPECT_EQ(ReadByName("Data/doc.txt"), "old");
  WriteByName("Data/other.txt", "other");
  EXPECT_EQ(Read("Game/Data/other.txt"), "other");

  filSetWriteRedirect(CString(), CString());
  WriteByName("Data/doc.txt", "direct");
  EXPECT_EQ(Read("Game/Data/doc.txt"), "direct");
}
