// Custom trees: names and files refused in another case, tree names that are not plain file names, the
// directory a browser path names, renaming, paths inside a tree, clones, and the ".ctr" files written (read
// back equal) and not written (the search results, read-only files).

#include "gui/core/CustomTrees.h"

#include "core/base/Memory.h"
#include "core/resources/ObjectFiles.h"
#include "core/testing/LogWatch.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Builds small custom trees in memory and checks them through the list that guiGetCustomTrees
// returns, through directory pointers and, for saving, through files below the fixture's temporary
// prefix. The list outlives a single test, so it is emptied before and after each one; otherwise a
// second "Models" would be refused as a duplicate. MakeModels fills the three directory pointers
// that the tests then use, so it has to run before they are touched. Refusals are checked twice,
// by the returned null or FALSE and by the warning that a CLogWatch counts.
class CustomTreesTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiDeleteCustomTrees();
  }
  void TearDown() override {
    // The trees go first, while the base fixture is still set up, in the reverse order of SetUp.
    guiDeleteCustomTrees();
    CGuiTestFixture::TearDown();
  }
  // Models with Props/Crates and Props/Barrels, a file in Props and one in Crates.
  CCustomTree *MakeModels() {
    CCustomTree *pct = guiCreateCustomTree("Models");
    // An EXPECT, because gtest's fatal ASSERT macros work only in functions that return void.
    EXPECT_NE(pct, nullptr);
    ct_pctdProps = pct->ct_ctdRootDirectory.CreateDirectory("Props");
    ct_pctdCrates = ct_pctdProps->CreateDirectory("Crates");
    ct_pctdBarrels = ct_pctdProps->CreateDirectory("Barrels");
    EXPECT_TRUE(ct_pctdProps->AddFile("Models/Props/Lamp.mdl"));
    // The physical path need not follow the directory: this file sits in Props/Crates although its
    // path says Models/Crates. The part after the bar becomes its name, "Lid".
    EXPECT_TRUE(ct_pctdCrates->AddFile("Models/Crates/Big.mdl|Lid"));
    return pct;
  }
  std::string HostPath(const std::string &strPath) const { return gtf_tdPrefix.Path() + "/" + strPath; }

  CCustomTreeDirectory *ct_pctdProps = nullptr;
  CCustomTreeDirectory *ct_pctdCrates = nullptr;
  CCustomTreeDirectory *ct_pctdBarrels = nullptr;
};

TEST_F(CustomTreesTest, ATreeIsNamedAfterItsFileAndNamesRepeatedInAnotherCaseAreRefused) {
  CCustomTree *pct = guiCreateCustomTree("Models");
  ASSERT_NE(pct, nullptr);
  EXPECT_STREQ(pct->ct_strFileName.ConstData(), "Content/TelmoraEditor2/CustomTrees/Models.ctr");
  EXPECT_STREQ(pct->GetRootPath().ConstData(), "<Content/TelmoraEditor2/CustomTrees/Models.ctr>/");
  EXPECT_TRUE(pct->ct_ctdRootDirectory.ctd_strName.Length() == 0);
  CLogWatch lw;
  EXPECT_EQ(guiCreateCustomTree("models"), nullptr);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Directory models already exists.\n"), 1);
  // The refused tree must not have been added to the list either.
  EXPECT_EQ(guiGetCustomTrees().Count(), 1);
}

TEST_F(CustomTreesTest, TreeNamesThatAreNotOnePlainFileNameAreRefused) {
  const char *astrNames[] = {"", ".", "..", "a/b", "a\\b", "C:", "tab\there", "bell\x07", "del\x7F"};
  CLogWatch lw;
  for (const char *strName : astrNames) EXPECT_EQ(guiCreateCustomTree(strName), nullptr) << strName;
  // One warning for each name in the table, so this number has to change with the table.
  EXPECT_EQ(lw.Count(CMT_WARNING, "is not a plain file name"), 9);
  EXPECT_EQ(guiGetCustomTrees().Count(), 0);
  // Dots and spaces inside a name are fine.
  EXPECT_NE(guiCreateCustomTree("My .models v2"), nullptr);
}

TEST_F(CustomTreesTest, BrowserPathsFindTheTreeAndTheDirectory) {
  CCustomTree *pct = MakeModels();
  // A second tree, so that the lookups below have to tell two apart instead of returning the only
  // one.
  CCustomTree *pctOther = guiCreateCustomTree("Other");
  const std::string strRoot = "<Content/TelmoraEditor2/CustomTrees/Models.ctr>";
  struct Case {
    std::string strPath;
    CCustomTreeDirectory *pctd;
  };
  // Only names closed by a slash are walked as directories; whatever follows the last slash counts
  // as a file name, so "/Props/file.tga" ends at Props. One unknown name makes the whole search
  // fail instead of stopping at the last directory found: "/Missing/Crates/" gives null, and so
  // does "/Props//", whose second name is empty.
  const Case cases[] = {
      {strRoot + "/", &pct->ct_ctdRootDirectory},
      {strRoot, &pct->ct_ctdRootDirectory},
      {strRoot + "/Props/Crates/", ct_pctdCrates},
      {strRoot + "/props/CRATES/", ct_pctdCrates},
      {strRoot + "/Props/file.tga", ct_pctdProps},
      {strRoot + "/Props/Barrels/", ct_pctdBarrels},
      {strRoot + "/Missing/Crates/", nullptr},
      {strRoot + "/Props//", nullptr},
      {"Props/Crates/", &pct->ct_ctdRootDirectory}, // no ">": the root
  };
  for (const Case &c : cases) EXPECT_EQ(pct->FindDirectory(c.strPath.c_str()), c.pctd) << c.strPath;

  EXPECT_EQ(guiFindCustomTree((strRoot + "/Props/").c_str()), pct);
  // The tree's file name is also compared without regard to case, but both angle brackets are
  // required: the next two paths each lack one and find nothing.
  EXPECT_EQ(guiFindCustomTree("<content/telmoraeditor2/customtrees/OTHER.ctr>/"), pctOther);
  EXPECT_EQ(guiFindCustomTree("Content/TelmoraEditor2/CustomTrees/Models.ctr>/"), nullptr);
  EXPECT_EQ(guiFindCustomTree("<Content/TelmoraEditor2/CustomTrees/Models.ctr"), nullptr);
  EXPECT_EQ(guiFindCustomTree("<Content/TelmoraEditor2/CustomTrees/None.ctr>/"), nullptr);
  EXPECT_EQ(guiFindCustomTree(""), nullptr);
}

TEST_F(CustomTreesTest, DirectoriesAndFilesAreUniqueWithoutRegardToCase) {
  MakeModels();
  CLogWatch lw;
  EXPECT_EQ(ct_pctdProps->CreateDirectory("crates"), nullptr);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Directory with name crates already exist.\n"), 1);
  // Files are compared by their whole physical path, not by the name shown in the tree.
  EXPECT_FALSE(ct_pctdProps->AddFile("MODELS/props/lamp.MDL"));
  EXPECT_EQ(lw.Count(CMT_WARNING, "File with physical path MODELS/props/lamp.MDL already exists.\n"), 1);
  ASSERT_EQ(ct_pctdCrates->ctd_cctfCustomTreeFiles.Count(), 1);
  // Without a bar the name is the last part of the path, "Lamp.mdl"; with one it is the text
  // behind the bar.
  EXPECT_STREQ(ct_pctdCrates->ctd_cctfCustomTreeFiles[0]->ctf_strFileName.ConstData(), "Lid");
  EXPECT_STREQ(ct_pctdProps->ctd_cctfCustomTreeFiles[0]->ctf_strFileName.ConstData(), "Lamp.mdl");

  // A refused AddDirectory must leave the object alive and in the caller's hands, because the same
  // one is renamed and offered again below.
  CCustomTreeDirectory *pctdLoose = memNew<CCustomTreeDirectory>();
  pctdLoose->ctd_strName = "BARRELS";
  EXPECT_FALSE(ct_pctdProps->AddDirectory(pctdLoose));
  EXPECT_EQ(lw.Count(CMT_WARNING, "Directory BARRELS already exist.\n"), 1);
  pctdLoose->ctd_strName = "Chairs";
  EXPECT_TRUE(ct_pctdProps->AddDirectory(pctdLoose));
  EXPECT_EQ(ct_pctdProps->FindDirectory("chairs"), pctdLoose);

  // Removing keeps the order of the others.
  EXPECT_TRUE(ct_pctdProps->RemoveDirectory("Crates"));
  // Props held Crates, Barrels and Chairs, so the other two each move up one place.
  ASSERT_EQ(ct_pctdProps->ctd_cctdCustomTreeDirectories.Count(), 2);
  EXPECT_STREQ(ct_pctdProps->ctd_cctdCustomTreeDirectories[0]->ctd_strName.ConstData(), "Barrels");
  EXPECT_STREQ(ct_pctdProps->ctd_cctdCustomTreeDirectories[1]->ctd_strName.ConstData(), "Chairs");
  EXPECT_FALSE(ct_pctdProps->RemoveDirectory("Crates"));
  // RemoveFile goes by the name in the tree, not the physical path, and ignores case; the second
  // call finds nothing left to remove.
  EXPECT_TRUE(ct_pctdProps->RemoveFile("lamp.mdl"));
  EXPECT_FALSE(ct_pctdProps->RemoveFile("Lamp.mdl"));
}

TEST_F(CustomTreesTest, RenameRefusesTheNameOfASubDirectoryOrOfASibling) {
  MakeModels();
  CCustomTreeDirectory *pctdInner = ct_pctdCrates->CreateDirectory("Wooden");
  CLogWatch lw;
  // "Wooden" is a child of Crates and "Barrels" its sibling, so each call trips a different check,
  // and both ignore case.
  EXPECT_FALSE(ct_pctdCrates->Rename("wooden"));
  EXPECT_FALSE(ct_pctdCrates->Rename("BARRELS"));
  EXPECT_EQ(lw.Count(CMT_WARNING, "already exist.\n"), 2);
  EXPECT_STREQ(ct_pctdCrates->ctd_strName.ConstData(), "Crates");
  EXPECT_TRUE(ct_pctdCrates->Rename("Boxes"));
  // A directory may take its own name in another case, so the sibling check must not count the
  // directory itself.
  EXPECT_TRUE(ct_pctdCrates->Rename("BOXES"));
  // The child was made before the renames, yet its path shows the new name: a path follows the
  // present names of the parents.
  EXPECT_STREQ(pctdInner->GetPath().ConstData(), "Props/BOXES/Wooden/");
}

TEST_F(CustomTreesTest, PathsInsideATreeAndClones) {
  CCustomTree *pct = MakeModels();
  EXPECT_STREQ(ct_pctdCrates->GetPath().ConstData(), "Props/Crates/");
  EXPECT_STREQ(ct_pctdProps->GetPath().ConstData(), "Props/");
  // The root has no name and adds nothing to a path, which is why the paths above start at Props
  // without a slash.
  EXPECT_STREQ(pct->ct_ctdRootDirectory.GetPath().ConstData(), "");
  CCustomTreeDirectory ctdLoose;
  ctdLoose.ctd_strName = "Loose";
  CLogWatch lw;
  // A directory that belongs to no tree has no path: it answers with an empty string and a
  // warning, not with its own name.
  EXPECT_STREQ(ctdLoose.GetPath().ConstData(), "");
  EXPECT_EQ(lw.Count(CMT_WARNING, "Can't find custom tree directory (Loose) in all custom trees.\n"), 1);

  CCustomTreeDirectory *pctdClone = ct_pctdProps->Clone();
  EXPECT_STREQ(pctdClone->ctd_strName.ConstData(), "Props");
  ASSERT_EQ(pctdClone->ctd_cctfCustomTreeFiles.Count(), 1);
  EXPECT_STREQ(pctdClone->ctd_cctfCustomTreeFiles[0]->ctf_strFilePath.ConstData(), "Models/Props/Lamp.mdl");
  ASSERT_EQ(pctdClone->ctd_cctdCustomTreeDirectories.Count(), 2);
  CCustomTreeDirectory *pctdCratesCopy = pctdClone->ctd_cctdCustomTreeDirectories[0];
  // The copy is deep: subdirectories are new objects too, with their own file entries.
  EXPECT_NE(pctdCratesCopy, ct_pctdCrates);
  EXPECT_STREQ(pctdCratesCopy->ctd_cctfCustomTreeFiles[0]->ctf_strFileName.ConstData(), "Lid");
  // The clone was never added to a tree, so guiDeleteCustomTrees would not reach it and the test
  // deletes it.
  memDelete(pctdClone);
}

TEST_F(CustomTreesTest, AWrittenTreeReadsBackEqualAndTheSearchResultsAndReadOnlyFilesAreNotWritten) {
  MakeModels();
  guiCreateCustomTree("SearchResults")->ct_ctdRootDirectory.AddFile("Found/Thing.tex");
  guiCreateCustomTree("Locked");
  // The stream below creates a file but no directories, so the folder has to exist first.
  std::filesystem::create_directories(HostPath("Content/TelmoraEditor2/CustomTrees"));
  const std::string strLocked = HostPath("Content/TelmoraEditor2/CustomTrees/Locked.ctr");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file loses its write permission.
  std::ofstream(strLocked) << "kept";
  std::filesystem::permissions(strLocked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  guiSaveCustomTrees();

  EXPECT_FALSE(std::filesystem::exists(HostPath("Content/TelmoraEditor2/CustomTrees/SearchResults.ctr")));
  std::ifstream ifLocked(strLocked);
  std::string strKept;
  // Reading one word is enough, as the text holds no spaces; a saved tree in its place would read
  // differently.
  ifLocked >> strKept;
  EXPECT_EQ(strKept, "kept");

  const CMetaPointer mp = mdLoadObject("Content/TelmoraEditor2/CustomTrees/Models.ctr");
  // The type is asserted before the cast, since mp_pObject carries no type of its own.
  ASSERT_EQ(mp.mp_pdtDataType, CCustomTree::md_pdtClassType);
  CCustomTree *pctRead = static_cast<CCustomTree *>(mp.mp_pObject);
  EXPECT_STREQ(pctRead->ct_strName.ConstData(), "Models");
  EXPECT_STREQ(pctRead->ct_strFileName.ConstData(), "Content/TelmoraEditor2/CustomTrees/Models.ctr");
  const CCustomTreeDirectory &ctdRoot = pctRead->ct_ctdRootDirectory;
  EXPECT_EQ(ctdRoot.ctd_strName.Length(), 0);
  ASSERT_EQ(ctdRoot.ctd_cctdCustomTreeDirectories.Count(), 1);
  const CCustomTreeDirectory &ctdProps = *ctdRoot.ctd_cctdCustomTreeDirectories[0];
  EXPECT_STREQ(ctdProps.ctd_strName.ConstData(), "Props");
  ASSERT_EQ(ctdProps.ctd_cctdCustomTreeDirectories.Count(), 2);
  EXPECT_STREQ(ctdProps.ctd_cctdCustomTreeDirectories[0]->ctd_strName.ConstData(), "Crates");
  EXPECT_STREQ(ctdProps.ctd_cctdCustomTreeDirectories[1]->ctd_strName.ConstData(), "Barrels");
  ASSERT_EQ(ctdProps.ctd_cctfCustomTreeFiles.Count(), 1);
  EXPECT_STREQ(ctdProps.ctd_cctfCustomTreeFiles[0]->ctf_strFileName.ConstData(), "Lamp.mdl");
  EXPECT_STREQ(ctdProps.ctd_cctfCustomTreeFiles[0]->ctf_strFilePath.ConstData(), "Models/Props/Lamp.mdl");
  // Index 0 is Crates because saving keeps the order of creation, as checked above.
  const CCustomTreeDirectory &ctdCrates = *ctdProps.ctd_cctdCustomTreeDirectories[0];
  ASSERT_EQ(ctdCrates.ctd_cctfCustomTreeFiles.Count(), 1);
  // The bar and the name behind it are part of the stored path and must survive the round trip.
  EXPECT_STREQ(ctdCrates.ctd_cctfCustomTreeFiles[0]->ctf_strFilePath.ConstData(), "Models/Crates/Big.mdl|Lid");
  // The loaded tree is a separate object from the one MakeModels registered, so it is deleted
  // here.
  memDelete(pctRead);
}

} // namespace
