/*
 * Checks how the current profile's name is loaded, stored and turned into a folder, and how custom
 * data records are kept in holders. A name passes from CurrentProfile.txt into the process-wide
 * current profile, and guiGetProfileFolder joins it to the content folder if it is a plain folder
 * name. The holder tests add, find and remove records by type and identifier, in a holder of their
 * own, on a resource or in the preserved-data preferences. The fixture resets content path,
 * profile name and preserved-data preferences around each test, as they are shared by the whole
 * process.
 */
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/testing/LogWatch.h"
#include "gui/core/EngineGui.h"
#include "gui/core/Preferences.h"
#include "gui/core/Profiles.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

MD_MODULE("GuiCoreTest");

// Two record classes, to show that the identifier is unique per type only.
class CPtRecordA : public CCustomData {
  MD_DECLARE_CLASS(CPtRecordA)
public:
  INDEX pra_iValue = 0;
};
class CPtRecordB : public CCustomData {
  MD_DECLARE_CLASS(CPtRecordB)
};
// Custom data of a resource that is not a CCustomDataHolder, used to fill the place where
// guiGetCustomDataHolder looks for one.
class CPtOtherData : public CResourceCustomData {
  MD_DECLARE_CLASS(CPtOtherData)
};
class CPtResource : public CResource {
  MD_DECLARE_CLASS(CPtResource)
};

MD_BEGIN_CLASS(CPtRecordA, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(pra_iValue, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CPtRecordB, CCustomData, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CPtOtherData, CResourceCustomData, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CPtResource, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

class ProfilesTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    gtRegisterClasses();
    // Preserved-data preferences that a test of another suite read live on in the process; these tests start
    // without any, as a fresh program does.
    guiSetPreservedDataPrefs(nullptr);
    guiSetContentPath("Content/ProfTest/");
    guiSetCurrentProfile("");
  }
  void TearDown() override {
    guiSetPreservedDataPrefs(nullptr);
    guiSetCurrentProfile("");
    guiSetContentPath("");
    CGuiTestFixture::TearDown();
  }
  std::string HostPath(const char *strPath) const { return gtf_tdPrefix.Path() + "/" + strPath; }
  // The temporary stream is closed at the end of its statement, so the text is written before a
  // test loads it; binary mode keeps a line feed as one byte.
  void WriteProfileFile(const std::string &strText) {
    std::filesystem::create_directories(HostPath("Content/ProfTest/Profiles"));
    std::ofstream(HostPath("Content/ProfTest/Profiles/CurrentProfile.txt"), std::ios::binary) << strText;
  }
  // A missing file gives an empty string, just as an empty file does.
  std::string ReadProfileFile() {
    std::ifstream is(HostPath("Content/ProfTest/Profiles/CurrentProfile.txt"), std::ios::binary);
    std::stringstream ss;
    ss << is.rdbuf();
    return ss.str();
  }
};

TEST_F(ProfilesTest, FoldersFollowTheContentFolder) {
  EXPECT_STREQ(guiGetProfilesFolder().ConstData(), "Content/ProfTest/Profiles/");
  EXPECT_STREQ(guiGetProfileFolder("Alice").ConstData(), "Content/ProfTest/Profiles/Alice/");
}

TEST_F(ProfilesTest, WithoutAFileTheProfileIsDefault) {
  guiLoadCurrentProfile();
  EXPECT_STREQ(guiGetCurrentProfile().ConstData(), "Default");
}

TEST_F(ProfilesTest, TheNameIsReadWithoutSurroundingSpaces) {
  WriteProfileFile("  Alice \n");
  guiLoadCurrentProfile();
  EXPECT_STREQ(guiGetCurrentProfile().ConstData(), "Alice");
  // The preference files then belong to that profile.
  EXPECT_STREQ(guiGetProfileFolder(guiGetCurrentProfile()).ConstData(), "Content/ProfTest/Profiles/Alice/");
}

TEST_F(ProfilesTest, ANameThatLeavesTheProfilesFolderIsRefused) {
  struct Case {
    const char *strText;
    const char *strExpected;
  };
  // Surrounding blanks go first, so a text of three spaces is refused as empty, while a line feed
  // inside a name stays and is refused. Two dots are refused as the whole name but not within one,
  // as in "Bob..Smith".
  const Case acs[] = {
      {"..", "Default"},         {"../../etc", "Default"}, {"a/b", "Default"},      {"a\\b", "Default"},
      {"   ", "Default"},        {"", "Default"},          {".", "Default"},        {"two\nlines", "Default"},
      {"Bob..Smith", "Bob..Smith"}, {"Player 1", "Player 1"},
  };
  for (const Case &cs : acs) {
    SCOPED_TRACE(cs.strText);
    // A name other than "Default" beforehand shows that a refused text replaces the old name
    // instead of keeping it.
    guiSetCurrentProfile("Previous");
    WriteProfileFile(cs.strText);
    guiLoadCurrentProfile();
    EXPECT_STREQ(guiGetCurrentProfile().ConstData(), cs.strExpected);
  }
}

TEST_F(ProfilesTest, OnlyAPlainFolderNameFormsAProfileFolder) {
  struct Case {
    const char *strName;
    const char *strExpected;
  };
  // A refusal shows as an empty string. "c:x" has no slash, yet on Windows a letter and a colon
  // name a drive.
  const Case acs[] = {
      {"Alice", "Content/ProfTest/Profiles/Alice/"}, {"Bob..Smith", "Content/ProfTest/Profiles/Bob..Smith/"},
      {"..", ""}, {"../../etc", ""}, {"a/b", ""}, {"a\\b", ""}, {"", ""}, {".", ""}, {"c:x", ""},
  };
  for (const Case &cs : acs) {
    SCOPED_TRACE(cs.strName);
    EXPECT_STREQ(guiGetProfileFolder(cs.strName).ConstData(), cs.strExpected);
  }
  // A name a program set does not lead the preference files out of the profiles folder either.
  guiSetCurrentProfile("../Elsewhere");
  EXPECT_STREQ(guiGetProfileFolder(guiGetCurrentProfile()).ConstData(), "");
  // Taken literally, the name would give Content/ProfTest/Profiles/../Elsewhere, which is
  // Content/ProfTest/Elsewhere, the folder that the next line looks for.
  EXPECT_FALSE(guiSaveAllPreferencesForProfile("../Elsewhere"));
  EXPECT_FALSE(std::filesystem::exists(HostPath("Content/ProfTest/Elsewhere")));
}

TEST_F(ProfilesTest, StoringWritesTheNameAsTheWholeFile) {
  std::filesystem::create_directories(HostPath("Content/ProfTest/Profiles"));
  guiSetCurrentProfile("Carol");
  guiStoreCurrentProfile();
  EXPECT_EQ(ReadProfileFile(), "Carol");
  // Cleared so that "Carol" can only come back from the file.
  guiSetCurrentProfile("");
  guiLoadCurrentProfile();
  EXPECT_STREQ(guiGetCurrentProfile().ConstData(), "Carol");
}

TEST_F(ProfilesTest, AnEmptyContentFolderTouchesNoFile) {
  guiSetContentPath("");
  EXPECT_STREQ(guiGetProfilesFolder().ConstData(), "");
  EXPECT_STREQ(guiGetProfileFolder("Alice").ConstData(), "");
  guiSetCurrentProfile("Kept");
  guiLoadCurrentProfile();
  // Unlike a missing file, a missing content folder leaves the name as it was and does not set
  // "Default".
  EXPECT_STREQ(guiGetCurrentProfile().ConstData(), "Kept");
  guiStoreCurrentProfile();
  EXPECT_FALSE(std::filesystem::exists(HostPath("Profiles")));
  EXPECT_FALSE(std::filesystem::exists(HostPath("CurrentProfile.txt")));
}

TEST_F(ProfilesTest, AnUnwritableFileIsAWarningOnly) {
  // The profiles "folder" is a file, so the name cannot be written under it.
  std::filesystem::create_directories(HostPath("Content/ProfTest"));
  std::ofstream(HostPath("Content/ProfTest/Profiles")) << "x";
  guiSetCurrentProfile("Dave");
  CLogWatch lw;
  guiStoreCurrentProfile();
  EXPECT_STREQ(guiGetCurrentProfile().ConstData(), "Dave");
  EXPECT_GE(lw.Texts().size(), 1u);
}

TEST_F(ProfilesTest, TheGuiRegistersThePreservedDataAndForgetsTheNameAtStop) {
  // The running GUI of the fixture has no content folder: the profile services touch no file.
  StartEngineGui(32, 32);
  EXPECT_STREQ(guiGetCurrentProfile().ConstData(), "");
  EXPECT_NE(guiGetPreservedDataHolder(), nullptr);
  guiSetCurrentProfile("Frank");
  StopEngineGui();
  EXPECT_STREQ(guiGetCurrentProfile().ConstData(), "");
  EXPECT_FALSE(std::filesystem::exists(HostPath("Profiles")));
}

TEST_F(ProfilesTest, RecordsAreUniquePerTypeAndIdentifier) {
  CCustomDataHolder cdh;
  auto *pra1 = memNew<CPtRecordA>();
  auto *pra2 = memNew<CPtRecordA>();
  auto *prb = memNew<CPtRecordB>();
  EXPECT_STREQ(pra1->cd_idIdentifier.ConstData(), "Undefined");
  // Adding replaces the initial "Undefined" with the given identifier, under which the finds below
  // look the record up.
  EXPECT_TRUE(guiAddCustomData(&cdh, pra1, "Split"));
  {
    // The watch lives for this block only, so its count is that of the refused add.
    CCodeGuardWatch cgw;
    EXPECT_FALSE(guiAddCustomData(&cdh, pra2, "Split"));
    EXPECT_EQ(cgw.Count(), 1);
  }
  EXPECT_TRUE(guiAddCustomData(&cdh, prb, "Split"));
  EXPECT_EQ(cdh.cdh_ccdCustomDatas.Count(), 2);
  EXPECT_EQ(guiFindCustomData(&cdh, CPtRecordA::md_pdtClassType, "Split"), pra1);
  EXPECT_EQ(guiFindCustomData(&cdh, CPtRecordB::md_pdtClassType, "Split"), prb);
  EXPECT_EQ(guiFindCustomData(&cdh, CPtRecordA::md_pdtClassType, "Other"), nullptr);
  // The refused record stays the caller's.
  memDeleteObject(pra2);
  guiRemoveCustomData(&cdh, pra1);
  EXPECT_EQ(cdh.cdh_ccdCustomDatas.Count(), 1);
  EXPECT_EQ(guiFindCustomData(&cdh, CPtRecordA::md_pdtClassType, "Split"), nullptr);
}

TEST_F(ProfilesTest, NullArgumentsReportAndDoNothing) {
  CCustomDataHolder cdh;
  // On the stack, so a holder that deleted it in guiRemoveCustomData would free memory that memNew
  // never allocated.
  CPtRecordA ra;
  CCodeGuardWatch cgw;
  EXPECT_EQ(guiFindCustomData(nullptr, CPtRecordA::md_pdtClassType, "X"), nullptr);
  EXPECT_EQ(guiFindCustomData(&cdh, nullptr, "X"), nullptr);
  EXPECT_EQ(guiFindCustomData(&cdh, CPtRecordA::md_pdtClassType, IDENT()), nullptr);
  EXPECT_FALSE(guiAddCustomData(nullptr, &ra, "X"));
  guiRemoveCustomData(nullptr, &ra);
  guiDeleteResourceCustomData(nullptr);
  // A record the holder does not own is not deleted by it.
  guiRemoveCustomData(&cdh, &ra);
  // One report for each call above: three finds, the add, two removals and the deletion, 3 + 1 + 2
  // + 1 = 7.
  EXPECT_EQ(cgw.Count(), 7);
  // SetUp removed the preserved-data preferences, and without them there is no holder.
  EXPECT_EQ(guiGetPreservedDataHolder(), nullptr);
}

TEST_F(ProfilesTest, AResourceHolderIsMadeOnRequestOnly) {
  CPtResource rs;
  EXPECT_EQ(guiGetCustomDataHolder(&rs, FALSE), nullptr);
  CCustomDataHolder *pcdh = guiGetCustomDataHolder(&rs, TRUE);
  ASSERT_NE(pcdh, nullptr);
  EXPECT_EQ(guiGetCustomDataHolder(&rs, FALSE), pcdh);
  // Deleted first, as the assignment below replaces the resource's pointer to its custom data.
  guiDeleteResourceCustomData(pcdh);
  rs.rs_prcdCustomData = memNew<CPtOtherData>();
  CCodeGuardWatch cgw;
  // Data of another class blocks the place: even with TRUE no holder is made, and the refusal is
  // reported.
  EXPECT_EQ(guiGetCustomDataHolder(&rs, TRUE), nullptr);
  EXPECT_EQ(cgw.Count(), 1);
}

TEST_F(ProfilesTest, ForbiddenPreservingKeepsNothing) {
  guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  ASSERT_NE(pcdh, nullptr);
  EXPECT_EQ(guiGetPreservedDataHolder(), pcdh);
  ASSERT_TRUE(guiAddCustomData(pcdh, memNew<CPtRecordA>(), "Panel"));
  EXPECT_NE(guiFindCustomData(guiGetPreservedDataHolder(), CPtRecordA::md_pdtClassType, "Panel"), nullptr);

  // With the flag set an add still succeeds, but the record does not outlast the next request for
  // the holder: that one comes with 0 records, so "Panel" from before the flag is gone too. The
  // test asks for the holder afresh each time and leaves the earlier pcdh alone.
  guiGetPreservedDataPrefs()->pcdp_bForbiden = TRUE;
  ASSERT_TRUE(guiAddCustomData(guiGetPreservedDataHolder(), memNew<CPtRecordA>(), "Panel2"));
  CCustomDataHolder *pcdhNext = guiGetPreservedDataHolder();
  ASSERT_NE(pcdhNext, nullptr);
  EXPECT_EQ(pcdhNext->cdh_ccdCustomDatas.Count(), 0);

  // Restoring the defaults allows preserving again and also leaves the preferences without a
  // holder.
  guiGetPreservedDataPrefs()->SetDefaults();
  EXPECT_FALSE(guiGetPreservedDataPrefs()->pcdp_bForbiden);
  EXPECT_EQ(guiGetPreservedDataPrefs()->pcdp_pcdhDataHolder, nullptr);
}

} // namespace
