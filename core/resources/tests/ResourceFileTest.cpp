// Resources and resource files: IDs, exposure, lookups, names, counts, placeholder paths and saving.

#include "ResourceTestSupport.h"

#include "core/base/Exception.h"
#include "core/io/FileSystem.h"
#include "core/resources/ResourceStock.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Drives resource files and their resources directly and reads the public fields after each step,
// from numbering and exposure to lookups, names and destruction. Files made through NewFile are
// deleted at teardown and take the resources added to them along, so a test must itself hold or
// delete any resource that joins no file. The resources share one destruction counter, which shows
// when ownership really ends. The derived save fixture adds a file system and one handler, so that
// Save runs down to the bytes and the file time on disk.
class ResourceFileTest : public ::testing::Test {
protected:
  // Runs before each test, so the registration has to bear being repeated within one process.
  void SetUp() override { rtRegisterTestClasses(); }
  void TearDown() override {
    // Deletes each listed file, so a test that deletes its file itself must create it with memNew
    // instead of NewFile, or the file would be deleted twice.
    for (CResourceFile *prf : m_aprf) memDeleteObject(prf);
  }

  CResourceFile *NewFile(const char *strPath = "") {
    CResourceFile *prf = memNew<CResourceFile>();
    // An empty path skips SetFileName, which leaves the file without a name and out of the stock.
    if (strPath[0] != 0) prf->SetFileName(strPath);
    m_aprf.push_back(prf);
    return prf;
  }
  // Nobody owns the returned resource yet: add it to a file, hold it in a Ptr or delete it.
  CRtResource *NewResource() { return memNew<CRtResource>(&m_ctDestroyed); }

  std::vector<CResourceFile *> m_aprf;
  // Resources write here when they are destroyed. As a member it outlives TearDown, where the
  // files delete their resources.
  INDEX m_ctDestroyed = 0;
};

TEST_F(ResourceFileTest, ANewFileAndANewResourceStartEmpty) {
  CResourceFile *prf = NewFile();
  EXPECT_STREQ(prf->GetFileName(), "");
  EXPECT_EQ(prf->rf_ulFlags, 0UL);
  EXPECT_EQ(prf->rf_iDefaultID, 1);
  EXPECT_EQ(prf->rf_iNextFreeID, 1);
  // The field holds the last exposure ID given, not the next one: it is lowered before use, so the
  // first exposed resource gets -2 and -1 can mean "not exposed".
  EXPECT_EQ(prf->rf_iNextExposeID, -1);
  EXPECT_EQ(prf->rf_prfLinked, nullptr);
  EXPECT_EQ(prf->rf_tmFileTime.value, 0);

  CRtResource *prs = NewResource();
  EXPECT_EQ(prs->rs_prf, nullptr);
  EXPECT_EQ(prs->rs_iID, -1);
  EXPECT_EQ(prs->rs_iExposeID, -1);
  EXPECT_TRUE(prs->rs_idName.IsEmpty());
  EXPECT_EQ(prs->rs_sqModification, 0);
  EXPECT_EQ(prs->so_slReferences, 0);
  EXPECT_FALSE(prs->IsInFile());
  EXPECT_FALSE(prs->IsExposed());
  EXPECT_EQ(prs->GetFile(), nullptr);
  EXPECT_STREQ(prs->GetFileName(), "");
  // Neither a file nor a Ptr has this resource, so nothing else would delete it.
  memDeleteObject(prs);
  EXPECT_STREQ(resGetFileName(nullptr), "");
}

// A desired ID of -1 means no wish. The rows run in order on one file, so each builds on the state
// before it: after 5 is taken the next free ID is 6, so the second wish for 5 gets 6 and moves the
// next free ID to 7.
TEST_F(ResourceFileTest, AddingAssignsDesiredOrNextFreeIDs) {
  struct Case {
    INDEX iDesired;
    INDEX iExpectedID;
    INDEX iExpectedNextFree;
    int ctWarnings; // "already used" warnings so far
  };
  const Case cases[] = {
      {-1, 1, 2, 0},  // the first with none desired gets 1
      {5, 5, 6, 0},   // a free desired ID is taken and the next free one follows it
      {5, 6, 7, 1},   // a taken one gives the next free ID and a warning
      {3, 3, 7, 1},   // a free ID below the next free one leaves it alone
      {-1, 7, 8, 1},
      {7, 8, 9, 2},
  };
  CResourceFile *prf = NewFile("Data/Ids.rtx");
  CLogWatch lw;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.iDesired);
    CRtResource *prs = NewResource();
    prf->AddResource(prs, c.iDesired);
    EXPECT_EQ(prs->rs_iID, c.iExpectedID);
    EXPECT_EQ(prs->rs_prf, prf);
    EXPECT_EQ(prs->rr_ctAddedToFile, 1);
    EXPECT_EQ(prf->rf_iNextFreeID, c.iExpectedNextFree);
    // The watch lives across the whole loop, so the expected count is a running total and not one
    // per row.
    EXPECT_EQ(lw.Count(CMT_WARNING, "Can't assign desired ID '"), c.ctWarnings);
  }
  EXPECT_EQ(lw.Count(CMT_WARNING, "Can't assign desired ID '5' to resource because it is already used."), 1);
  // A refused wish still adds the resource under another ID, so all rows end up in the file.
  EXPECT_EQ(prf->rf_crsShared.Count(), INDEX(std::size(cases)));
}

TEST_F(ResourceFileTest, ANamedResourceIsAddedAsGivenAndTheFirstBecomesTheDefault) {
  CResourceFile *prf = NewFile("Data/BuiltIn.rtx");
  CRtResource *prsFirst = NewResource();
  CRtResource *prsSecond = NewResource();
  prf->AddNamedResource(40, "White", prsFirst);
  prf->AddNamedResource(40, "Black", prsSecond); // no checks: the same ID twice
  // The default ID starts at 1 and moves to the ID of the first resource named this way; the
  // second call leaves it alone.
  EXPECT_EQ(prf->rf_iDefaultID, 40);
  // This path does not move the counter, so the next free ID stays 1 although 40 is in use.
  EXPECT_EQ(prf->rf_iNextFreeID, 1);
  EXPECT_EQ(prsSecond->rs_iID, 40);
  EXPECT_STREQ(prsSecond->GetName(), "Black");
  // The resource is not told of being added here, whereas AddResource tells it once.
  EXPECT_EQ(prsFirst->rr_ctAddedToFile, 0);
  EXPECT_TRUE(prsFirst->IsDefaultResource());
  EXPECT_FALSE(prsSecond->IsDefaultResource());
  // Both resources carry ID 40, and the lookup gives the one added first.
  EXPECT_EQ(prf->GetDefaultResource().Get(), prsFirst);
}

TEST_F(ResourceFileTest, ExposedResourcesGetFallingNegativeIDsAndLeaveByTheLastTakingTheirPlace) {
  CResourceFile *prf = NewFile("Data/Exposing.rtx");
  CRtResource *aprs[3] = {NewResource(), NewResource(), NewResource()};
  // Exposing counts no reference, so these hold the resources. When they go out of scope the
  // resources are deleted, before the file is.
  Ptr<CRtResource> apHeld[3] = {aprs[0], aprs[1], aprs[2]};
  for (CRtResource *prs : aprs) prf->ExposeResource(prs);
  EXPECT_EQ(aprs[0]->rs_iExposeID, -2);
  EXPECT_EQ(aprs[1]->rs_iExposeID, -3);
  EXPECT_EQ(aprs[2]->rs_iExposeID, -4);
  EXPECT_EQ(prf->rf_iNextExposeID, -4);
  EXPECT_TRUE(aprs[0]->IsExposed());
  EXPECT_FALSE(aprs[0]->IsInFile());
  EXPECT_EQ(aprs[0]->GetOwnerFile(), prf);

  prf->UnexposeResource(aprs[0]);
  EXPECT_EQ(aprs[0]->rs_iExposeID, -1);
  EXPECT_EQ(aprs[0]->rs_prfOwner, prf) << "the owner file stays set";
  EXPECT_FALSE(aprs[0]->IsExposed());
  ASSERT_EQ(prf->rf_crsExposed.Count(), 2);
  // The last entry fills the gap: IDs -2, -3, -4 become -4, -3 once the first leaves. Code that
  // walks the exposed list must not rely on its order or on an index staying valid across a
  // removal.
  EXPECT_EQ(prf->rf_crsExposed[0], aprs[2]);
  EXPECT_EQ(prf->rf_crsExposed[1], aprs[1]);

  // Exposed again by the same file it gets a new ID.
  prf->ExposeResource(aprs[0]);
  // The counter goes on from -4 and does not hand out -2 again, so an old exposure ID does not
  // come to mean a later exposure.
  EXPECT_EQ(aprs[0]->rs_iExposeID, -5);
}

TEST_F(ResourceFileTest, MisusedExposureChangesNothing) {
  CResourceFile *prf = NewFile("Data/One.rtx");
  CResourceFile *prfOther = NewFile("Data/Other.rtx");
  CRtResource *prsInFile = NewResource();
  prf->AddResource(prsInFile);
  CRtResource *prsExposed = NewResource();
  const Ptr<CRtResource> pHeld(prsExposed);
  // From here on the resource has an owner file, which is what the calls from the other file run
  // into.
  prfOther->ExposeResource(prsExposed);

  prf->ExposeResource(prsInFile);  // belongs to a file
  prf->ExposeResource(prsExposed); // exposed already (by another file)
  prfOther->ExposeResource(prsExposed);
  prf->UnexposeResource(prsInFile);  // belongs to a file
  prf->UnexposeResource(prsExposed); // exposed by another file
  EXPECT_EQ(prsInFile->rs_iExposeID, -1);
  EXPECT_EQ(prsExposed->rs_iExposeID, -2);
  EXPECT_EQ(prsExposed->rs_prfOwner, prfOther);
  EXPECT_EQ(prf->rf_crsExposed.Count(), 0);
  // Exposing it twice through its own file made no second entry.
  EXPECT_EQ(prfOther->rf_crsExposed.Count(), 1);

  // Unexposed, it still names its owner: no other file may expose it.
  prfOther->UnexposeResource(prsExposed);
  prfOther->UnexposeResource(prsExposed); // not exposed
  prf->ExposeResource(prsExposed);
  // The owner outlasts the exposure, so the call by the other file is ignored and the ID stays at
  // -1.
  EXPECT_EQ(prsExposed->rs_iExposeID, -1);
  EXPECT_EQ(prf->rf_crsExposed.Count(), 0);
}

TEST_F(ResourceFileTest, AddingAnExposedResourceUnexposesItFirst) {
  CResourceFile *prfExposing = NewFile("Data/Exposing.rtx");
  CResourceFile *prf = NewFile("Data/Holding.rtx");
  CRtResource *prs = NewResource();
  prfExposing->ExposeResource(prs);
  // The file now owns the resource, so no Ptr is needed. The exposing file has to drop it at this
  // point, or its list would keep an entry for a resource that another file deletes.
  prf->AddResource(prs);
  EXPECT_EQ(prfExposing->rf_crsExposed.Count(), 0);
  EXPECT_EQ(prs->rs_iExposeID, -1);
  EXPECT_TRUE(prs->IsInFile());
  EXPECT_EQ(prs->GetOwnerFile(), prf);
}

TEST_F(ResourceFileTest, LookupsSearchTheFileThenTheLinkedFileThenTheExposedByID) {
  CResourceFile *prf = NewFile("Data/Main.rtx");
  CResourceFile *prfLinked = NewFile("Data/Linked.rtx");
  // The link is a plain field that lookups follow when the file itself has no match.
  prf->rf_prfLinked = prfLinked;
  CRtResource *prsOwn = NewResource();
  prf->AddResource(prsOwn, 2);
  prsOwn->SetName("Shared");
  // The same ID and name in both files show which one wins: the file's own resource hides the
  // linked one.
  CRtResource *prsLinkedSame = NewResource();
  prfLinked->AddResource(prsLinkedSame, 2);
  prsLinkedSame->SetName("Shared");
  CRtResource *prsLinkedOnly = NewResource();
  prfLinked->AddResource(prsLinkedOnly, 7);
  prsLinkedOnly->SetName("OnlyLinked");
  CRtResource *prsExposed = NewResource();
  const Ptr<CRtResource> pHeld(prsExposed);
  prf->ExposeResource(prsExposed);
  // The name is set in the field directly. The lookup by that name still has to miss, because
  // exposed resources are found by ID and not by name.
  prsExposed->rs_idName = IDENT("Exposed");

  struct Case {
    INDEX iID;
    const char *strName; // null: look up by ID
    CResource *prsExpected;
  };
  // IDs 2 and 7 come from the file and the linked file, -2 from the exposed list. The name
  // "shared" finds nothing because resource names are compared with case, unlike file paths.
  const Case cases[] = {
      {2, nullptr, prsOwn},          {7, nullptr, prsLinkedOnly},       {-2, nullptr, prsExposed},
      {3, nullptr, nullptr},         {0, "Shared", prsOwn},             {0, "OnlyLinked", prsLinkedOnly},
      {0, "Exposed", nullptr},       {0, "shared", nullptr},            {0, "Missing", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName != nullptr ? c.strName : std::to_string(c.iID).c_str());
    const Ptr<CResource> prs = c.strName != nullptr ? prf->GetResourceByName(c.strName) : prf->GetResourceByID(c.iID);
    EXPECT_EQ(prs.Get(), c.prsExpected);
  }
  // The result is counted.
  const Ptr<CResource> prs = prf->GetResourceByID(2);
  // The pointers of the loop have released theirs by now, so the one reference left is that of
  // prs.
  EXPECT_EQ(prsOwn->so_slReferences, 1);
}

TEST_F(ResourceFileTest, RenamingToANameTakenInTheFileKeepsTheOldName) {
  CResourceFile *prf = NewFile("Data/Names.rtx");
  CRtResource *prsA = NewResource();
  CRtResource *prsB = NewResource();
  prf->AddResource(prsA);
  prf->AddResource(prsB);
  prsA->SetName("Stone");
  prsB->SetName("Wood");
  CLogWatch lw;
  // The clash is logged as an error and not thrown, so a caller that must know has to compare the
  // name afterwards.
  prsB->SetName("Stone");
  EXPECT_STREQ(prsB->GetName(), "Wood");
  EXPECT_EQ(lw.Count(CMT_ERROR, "Resource named Stone already exists in file Data/Names.rtx."), 1);
  prsB->SetName("Wood"); // its own name is no clash
  prsB->SetName("Iron");
  EXPECT_STREQ(prsB->GetName(), "Iron");
  // Clearing a name never clashes with the other unnamed resources.
  CRtResource *prsUnnamed = NewResource();
  prf->AddResource(prsUnnamed);
  // There are now two resources with an empty name, which the uniqueness check lets pass; the
  // error count below stays at 1.
  prsA->SetName("");
  EXPECT_STREQ(prsA->GetName(), "");
  EXPECT_EQ(lw.Count(CMT_ERROR, "already exists"), 1);
}

TEST_F(ResourceFileTest, PlaceholderPathsAreNumberedAndRegistered) {
  CResourceFile *prf1 = NewFile();
  CResourceFile *prf2 = NewFile();
  prf1->MakeUnnamed();
  prf2->MakeUnnamed();
  const std::string str1 = prf1->GetFileName().ConstData();
  const std::string str2 = prf2->GetFileName().ConstData();
  ASSERT_EQ(str1.rfind("<unnamed ", 0), 0u) << str1;
  EXPECT_EQ(str1.back(), '>');
  // The prefix "<unnamed " is 9 characters long and stoi stops at the bracket. The number is read,
  // not assumed, because the counter belongs to no single file: if the first is "<unnamed 3>", the
  // second must be "<unnamed 4>".
  const int i1 = std::stoi(str1.substr(9));
  EXPECT_EQ(str2, "<unnamed " + std::to_string(i1 + 1) + ">");
  EXPECT_TRUE(prf1->IsUnnamed());
  EXPECT_FALSE(NewFile("Data/Named.rtx")->IsUnnamed());
  CString strMapped;
  // A placeholder is found in the stock just like a real path.
  EXPECT_EQ(resFindFile(str2.c_str(), strMapped), prf2);
}

TEST_F(ResourceFileTest, RenamingAFileMovesItInTheStockAndForgetsItsTimeOnlyForAnotherPath) {
  CResourceFile *prf = NewFile("Data/Old.rtx");
  prf->rf_tmFileTime = Time::FromWholeSeconds(100);
  // Paths are compared without case, so this is no move and the recorded time still belongs to the
  // file.
  prf->SetFileName("DATA/old.RTX");
  EXPECT_EQ(prf->rf_tmFileTime, Time::FromWholeSeconds(100)) << "the same path without case";
  prf->SetFileName("Data/New.rtx");
  // The old time described another file on disk. Zero means that no time is recorded, so it cannot
  // be compared with the file at the new path.
  EXPECT_EQ(prf->rf_tmFileTime.value, 0);
  CString strMapped;
  EXPECT_EQ(resFindFile("Data/Old.rtx", strMapped), nullptr);
  EXPECT_EQ(resFindFile("data/new.rtx", strMapped), prf);
}

TEST_F(ResourceFileTest, ReleasingTheLastReferenceKeepsAResourceOfAFileAndDeletesAnyOther) {
  CResourceFile *prf = NewFile("Data/Counts.rtx");
  CRtResource *prsInFile = NewResource();
  prf->AddResource(prsInFile);
  { const Ptr<CRtResource> p(prsInFile); }
  EXPECT_EQ(m_ctDestroyed, 0);
  // The count is back at zero, yet the file owns the resource and can still hand it out.
  EXPECT_EQ(prsInFile->so_slReferences, 0);
  EXPECT_EQ(prf->GetResourceByID(1).Get(), prsInFile);

  { const Ptr<CRtResource> p(NewResource()); }
  EXPECT_EQ(m_ctDestroyed, 1);

  CRtResource *prsExposed = NewResource();
  {
    const Ptr<CRtResource> p(prsExposed);
    // Exposure gives the file no ownership, so the end of this block deletes the resource. It must
    // leave the exposed list as it goes, or the file would keep a dangling pointer.
    prf->ExposeResource(prsExposed);
  }
  EXPECT_EQ(m_ctDestroyed, 2);
  EXPECT_EQ(prf->rf_crsExposed.Count(), 0);
}

TEST_F(ResourceFileTest, DestroyingAFileDeletesItsResourcesAndLetsGoOfTheExposedOnes) {
  // Made without NewFile because the test deletes it before teardown.
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName("Data/Doomed.rtx");
  prf->AddResource(NewResource());
  prf->AddResource(NewResource());
  CRtResource *prsExposed = NewResource();
  Ptr<CRtResource> pHeld(prsExposed);
  prf->ExposeResource(prsExposed);
  memDeleteObject(prf);
  // The two added resources went with the file; the exposed one lives on because pHeld still
  // counts it.
  EXPECT_EQ(m_ctDestroyed, 2);
  EXPECT_FALSE(prsExposed->IsExposed());
  // Unlike a plain unexposing, which keeps the owner set, the end of the file clears it, since the
  // pointer would dangle.
  EXPECT_EQ(prsExposed->rs_prfOwner, nullptr);
  CString strMapped;
  EXPECT_EQ(resFindFile("Data/Doomed.rtx", strMapped), nullptr);
  // This was the last reference, so the third resource is deleted here.
  pHeld = nullptr;
  EXPECT_EQ(m_ctDestroyed, 3);
}

TEST_F(ResourceFileTest, TheModificationStampIsASigned64BitCounter) {
  CResourceFile *prf = NewFile("Data/Stamps.rtx");
  CRtResource *prs = NewResource();
  prf->AddResource(prs);
  EXPECT_FALSE(prf->IsModified());
  // A stamp below zero counts as modified too: the test is for being different from zero, not
  // above it.
  prs->AddModification(-5);
  EXPECT_EQ(prs->GetModification(), -5);
  EXPECT_TRUE(prs->IsModified());
  EXPECT_TRUE(prf->IsModified());
  prs->AddModification(0x7FFFFFFF);
  prs->AddModification(0x7FFFFFFF);
  // 2 * 2147483647 - 5 is 4294967289, which a signed 32-bit counter could not hold.
  EXPECT_EQ(prs->GetModification(), SQUAD(2) * 0x7FFFFFFF - 5);
  prs->AddModification(-0x7FFFFFFF);
  prs->AddModification(-0x7FFFFFFF);
  prs->AddModification(5);
  // The steps add up to zero again, and a file whose resources are back at zero is not modified.
  EXPECT_FALSE(prf->IsModified());
}

TEST_F(ResourceFileTest, AFileMayBeReferencedAsItsDefaultResourceSays) {
  CResourceFile *prf = NewFile("Data/World.rtx");
  EXPECT_TRUE(prf->CanBeReferenced()) << "no default resource";
  CRtResource *prs = NewResource();
  prf->AddResource(prs);
  // The resource got ID 1, the default ID of a new file, so the file passes on its answer.
  prs->rr_bCanBeReferenced = FALSE;
  EXPECT_FALSE(prf->CanBeReferenced());
}

TEST_F(ResourceFileTest, TheOwnerOfAFreeStandingResourceIsSearchedAndNotFound) {
  CRtResource *prs = NewResource();
  CLogWatch lw;
  EXPECT_EQ(prs->GetOwnerFile(), nullptr);
  EXPECT_STREQ(prs->GetOwnerFileName(), "");
  // With no owner recorded all files are searched, and nothing is remembered from it: the two
  // calls above search and warn once each.
  EXPECT_EQ(lw.Count(CMT_WARNING, "Using exhaustive search to find file owning object"), 2);
  memDeleteObject(prs);
}

TEST_F(ResourceFileTest, TheDefaultsOfTheResourceOperations) {
  CResourceFile *prf = NewFile("Data/Sources.rtx");
  CRtResource *prs = NewResource();
  CStaticStackArray<CString> astrFiles;
  prs->GetSourceFiles(astrFiles, FALSE);
  // A resource outside a file has no source to name; once added, it reports the path of its file.
  EXPECT_EQ(astrFiles.Count(), 0);
  prf->AddResource(prs);
  prs->GetSourceFiles(astrFiles, FALSE);
  ASSERT_EQ(astrFiles.Count(), 1);
  EXPECT_STREQ(astrFiles[0], "Data/Sources.rtx");
  EXPECT_STREQ(prs->Describe(), "");
  EXPECT_STREQ(prs->GetThumbnail(), "");
  EXPECT_TRUE(prs->IsLoaded());
  const CResourceStatistics rst = prs->GetStatistics();
  EXPECT_STREQ(rst.rst_strHeader, "Size [KB]");
  EXPECT_STREQ(rst.rst_strFileName, "Unsorted.csv");
  // On the main thread resolution gives the resource itself and clears its flag.
  prs->so_ulFlags |= SOF_RESOLVE;
  EXPECT_EQ(prs->GetActualObject(), prs);
  EXPECT_EQ(prs->so_ulFlags & SOF_RESOLVE, 0UL);
}

// ---------------------------------------------------------------------------------------------------------
// Saving, with files on the disk.

class ResourceFileSaveTest : public ResourceFileTest {
protected:
  CRtFileSystem m_fs;
  CRtFileType *m_pft = nullptr;

  void SetUp() override {
    ResourceFileTest::SetUp();
    m_pft = memNew<CRtFileType>();
  }
  void TearDown() override {
    // The files go before the handler, the reverse of the order in which SetUp and the test create
    // them.
    ResourceFileTest::TearDown();
    memDeleteObject(m_pft);
  }
};

TEST_F(ResourceFileSaveTest, AFileThatWasNotProperlyLoadedIsNotSaved) {
  struct Case {
    ULONG ulFlags;
    const char *strMessage;
  };
  // With both flags set the message about loading wins, so that flag is tested first.
  const Case cases[] = {
      {RFF_NOTLOADED, "Can't save 'Data/Broken.rtx' file because it wasn't properly loaded.\n"},
      {RFF_REPLACEMENT, "Can't save 'Data/Broken.rtx' file because it is was created as replacement for original file.\n"},
      {RFF_REPLACEMENT | RFF_NOTLOADED, "Can't save 'Data/Broken.rtx' file because it wasn't properly loaded.\n"},
  };
  CResourceFile *prf = NewFile("Data/Broken.rtx");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ulFlags);
    // Assigns the whole flag word, so nothing is left over from the case before.
    prf->rf_ulFlags = c.ulFlags;
    try {
      prf->Save();
      ADD_FAILURE() << "saved";
    } catch (const CException &ex) {
      EXPECT_STREQ(ex.GetMessage(), c.strMessage);
    }
  }
  // Save refuses before it reaches the handler, so a file that loaded badly cannot overwrite what
  // is on disk.
  EXPECT_EQ(m_pft->ft_ctSaves, 0);
  EXPECT_TRUE(m_fs.Read("Data/Broken.rtx").empty());
}

TEST_F(ResourceFileSaveTest, SavingGoesThroughTheHandlerAndRecordsTheFileTime) {
  CResourceFile *prf = NewFile("Data/Saved.rtx");
  CRtResource *prs = NewResource();
  prf->AddResource(prs, 4);
  prs->SetName("Rock");
  prf->Save();
  EXPECT_EQ(m_pft->ft_ctSaves, 1);
  EXPECT_EQ(m_fs.Read("Data/Saved.rtx"), "RTX1\n4 Rock");
  // The time is taken after the write, so the program's own save does not look like a change by
  // somebody else.
  EXPECT_EQ(prf->rf_tmFileTime, filGetFileTime_t("Data/Saved.rtx"));
  EXPECT_NE(prf->rf_tmFileTime.value, 0);
  EXPECT_FALSE(prf->IsModifiedOnDisk());

  // Somebody else writes the file later.
  const std::filesystem::path pathFile = m_fs.Host("Data/Saved.rtx");
  // Moves the time 10 seconds ahead, since a plain rewrite could end up with the same file time.
  std::filesystem::last_write_time(pathFile, std::filesystem::last_write_time(pathFile) + std::chrono::seconds(10));
  EXPECT_TRUE(prf->IsModifiedOnDisk());
}

TEST_F(ResourceFileSaveTest, AFailedSaveStillRecordsTheFileTime) {
  // The file must exist beforehand: the handler throws, and there would be no time to read
  // otherwise.
  m_fs.Write("Data/Partly.rtx", "RTX1");
  CResourceFile *prf = NewFile("Data/Partly.rtx");
  m_pft->ft_bThrowOnSave = TRUE;
  try {
    prf->Save();
    ADD_FAILURE() << "saved";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Disk full while saving Data/Partly.rtx.");
  }
  EXPECT_EQ(prf->rf_tmFileTime, filGetFileTime_t("Data/Partly.rtx"));

  // Without a file on the disk the time cannot be read: the save's own error still reaches the caller.
  CResourceFile *prfMissing = NewFile("Data/Missing.rtx");
  try {
    prfMissing->Save();
    ADD_FAILURE() << "saved";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Disk full while saving Data/Missing.rtx.");
  }
}

TEST_F(ResourceFileSaveTest, AFileThatNoHandlerSavesIsAClearError) {
  m_pft->ft_bCanSave = FALSE;
  CResourceFile *prf = NewFile("Data/Orphan.rtx");
  try {
    prf->Save();
    ADD_FAILURE() << "saved";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Can't save 'Data/Orphan.rtx' file because no file type saves it.\n");
  }
}

TEST_F(ResourceFileSaveTest, ATimeNeverRecordedMeansNoChangeOnDisk) {
  CResourceFile *prf = NewFile("Data/Never.rtx");
  // With no time recorded the answer is FALSE without a look at the disk, where this file does not
  // exist.
  EXPECT_FALSE(prf->IsModifiedOnDisk());
  prf->rf_tmFileTime = Time::FromWholeSeconds(5);
  // Once a time is recorded it has to be compared with the disk, and a missing file throws instead
  // of counting as changed.
  EXPECT_THROW(prf->IsModifiedOnDisk(), CException) << "the file is nowhere";
}

} // namespace
