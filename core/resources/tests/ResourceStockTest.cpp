// The resource stock: sharing files by path, obtaining resources, resource paths, exposure, the owner
// search, and freeing the files nobody uses.

#include "LoaderTestSupport.h"

#include "core/base/Exception.h"
#include "core/io/FileSystem.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceProxy.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

class ResourceStockTest : public CLoaderFixture {};

// The cast is unchecked, so pass only resources whose class is known to be CLtResource, as those
// obtained with LtType() are.
CLtResource *AsLt(CResource *prs) {
  return static_cast<CLtResource *>(prs);
}

TEST_F(ResourceStockTest, ThePathAskedForTwiceGivesOneSharedFile) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite", "res 2 Basalt"});
  // The two requests differ in every respect but the file: the class asked for is LtType() here
  // and the base CResource below, the path changes its case, and the names pick different
  // resources. One load and one registered file must still serve both.
  const Ptr<CResource> prsGranite = resObtainResource(LtType(), "Data/Rocks.ltx", "Granite");
  // Paths compare without case; the second request finds the registered file and loads nothing.
  const Ptr<CResource> prsBasalt = resObtainResource(CResource::md_pdtClassType, "DATA/rocks.LTX", "Basalt");
  ASSERT_NE(prsGranite.Get(), nullptr);
  ASSERT_NE(prsBasalt.Get(), nullptr);
  EXPECT_EQ(prsGranite->GetFile(), prsBasalt->GetFile());
  EXPECT_EQ(prsBasalt->rs_iID, 2);
  EXPECT_EQ(ltCountLoads("Data/Rocks.ltx"), 1);
  EXPECT_EQ(resGetFiles().Count(), 1);
  EXPECT_EQ(FindFile("data/ROCKS.ltx"), prsGranite->GetFile());
  EXPECT_EQ(resObtainFile("Data/Rocks.ltx"), prsGranite->GetFile());
}

TEST_F(ResourceStockTest, ALoadedFileKnowsItsTimeOnDiskSoAnOutsideChangeShows) {
  WriteFile("Data/Timed.ltx", {"res 1 Slate"});
  const std::filesystem::path pathFile = m_fs.Host("Data/Timed.ltx");
  // A time well in the past, so that the load cannot land on the same tick as a later write.
  std::filesystem::last_write_time(pathFile, std::filesystem::last_write_time(pathFile) - std::chrono::hours(1));
  CResourceFile *prf = resObtainFile("Data/Timed.ltx");
  EXPECT_EQ(prf->rf_tmFileTime, filGetFileTime_t("Data/Timed.ltx"));
  EXPECT_NE(prf->rf_tmFileTime.value, 0);
  EXPECT_FALSE(prf->IsModifiedOnDisk());
  // Another program writes the file.
  std::filesystem::last_write_time(pathFile, std::filesystem::last_write_time(pathFile) + std::chrono::seconds(30));
  // Only the time on disk was moved, by 30 seconds, and the contents stayed the same. The answer
  // therefore rests on the stored rf_tmFileTime differing from the disk's time, not on comparing
  // data.
  EXPECT_TRUE(prf->IsModifiedOnDisk());
}

TEST_F(ResourceStockTest, AFileIsFreedOnceTheLastReferenceToItsResourcesIsGone) {
  WriteFile("Data/Held.ltx", {"res 1 Held"});
  WriteFile("Data/Loose.ltx", {"res 1 Loose"});
  Ptr<CResource> prsHeld = resObtainResource(LtType(), "Data/Held.ltx", "");
  // The result is not kept, so nothing refers to Loose after this statement, although its file
  // stays registered until the stock is freed.
  resObtainResource(LtType(), "Data/Loose.ltx", "");
  {
    // The watch lives in its own block, so its counts cover this one call and not the second
    // freeing below.
    CLogWatch lw;
    resFreeUnusedStock();
    EXPECT_NE(FindFile("Data/Held.ltx"), nullptr);
    EXPECT_EQ(FindFile("Data/Loose.ltx"), nullptr);
    // The pass that freed a file is followed by one that frees nothing.
    EXPECT_EQ(lw.Count(CMT_LOG, "resFreeUnusedStock() released 1 files in "), 1);
    EXPECT_EQ(lw.Count(CMT_LOG, "after 2 passes"), 1);
  }
  // Clearing the pointer takes away the last outside reference to Held. The next call can then
  // free its file, which leaves the stock empty.
  prsHeld = nullptr;
  resFreeUnusedStock();
  EXPECT_EQ(resGetFiles().Count(), 0);
}

TEST_F(ResourceStockTest, FreeingWithNothingToFreeLogsOnePass) {
  CLogWatch lw;
  // With an empty stock the first pass already frees nothing and is the last one, hence 1 pass
  // here against 2 when a file was released.
  resFreeUnusedStock();
  EXPECT_EQ(lw.Count(CMT_LOG, "resFreeUnusedStock() released 0 files in "), 1);
  EXPECT_EQ(lw.Count(CMT_LOG, "after 1 passes"), 1);
  EXPECT_EQ(lw.Count(CMT_LOG, "'0' resources were reverted to resource proxy objects."), 1);
}

TEST_F(ResourceStockTest, ReferencesAmongAFilesOwnResourcesDoNotKeepItButOnlyTheGraphWalkSeesThat) {
  WriteFile("Data/Pair.ltx", {"res 1 Left", "res 2 Right"});
  CResourceFile *prf = resObtainFile("Data/Pair.ltx");
  CLtResource *prsLeft = AsLt(resGetResourceOfTypeByID(LtType(), prf, 1));
  CLtResource *prsRight = AsLt(resGetResourceOfTypeByID(LtType(), prf, 2));
  // Left and Right now refer to each other, and no smart pointer in the test holds either of them.
  prsLeft->lr_prsLink = prsRight;
  prsRight->lr_prsLink = prsLeft;
  // The trivial pass asks only whether a file's resources are referenced at all. Both are, by each
  // other, so the file stays.
  resFreeUnusedStockTrivial();
  EXPECT_EQ(FindFile("Data/Pair.ltx"), prf);
  // The graph walk finds that both references start inside the file itself and frees it. The raw
  // pointers prf, prsLeft and prsRight must not be followed after this call.
  resFreeUnusedStock();
  EXPECT_EQ(FindFile("Data/Pair.ltx"), nullptr);
}

TEST_F(ResourceStockTest, AReferenceFromOutsideTheFileKeepsIt) {
  WriteFile("Data/Target.ltx", {"res 1 Target"});
  WriteFile("Data/Holder.ltx", {"res 1 Holder"});
  const Ptr<CResource> prsHolder = resObtainResource(LtType(), "Data/Holder.ltx", "");
  // The test holds Holder only. Target is kept through a chain: prsHolder refers to Holder's
  // resource, and that one links to Target's.
  AsLt(prsHolder.Get())->lr_prsLink = resObtainResource(LtType(), "Data/Target.ltx", "");
  resFreeUnusedStock();
  EXPECT_NE(FindFile("Data/Target.ltx"), nullptr);
  EXPECT_NE(FindFile("Data/Holder.ltx"), nullptr);
}

// Files A, B and C, one resource each; a link makes one file's resource refer to another's. Only a hold
// from outside the stock keeps files, and with them everything their resources refer to.
TEST_F(ResourceStockTest, FilesReferredToOnlyFromWithinTheirGroupAreFreedTogether) {
  struct Case {
    const char *strName;
    const char *strLinks; // "AB" pairs: A's resource refers to B's ("Ab": through its second reference)
    char chHeld;          // the file whose resource a test pointer holds, or 0
    // The letters of the files still in the stock after resFreeUnusedStockTrivial(), in
    // alphabetical order.
    const char *strTrivialKeeps;
    // The letters left after the resFreeUnusedStock() that follows, while the held pointer is
    // still set.
    const char *strGraphKeeps;
  };
  // Direction decides the outcome. In "AB BA Ac" with C held, A and B are referenced by each other
  // and C by A and the pointer, so the trivial pass keeps ABC. The graph walk then keeps only C,
  // because a reference from the pair to a held file does not hold the pair. In "AB BA CA" without
  // a hold nothing refers to C, so the trivial pass already drops it and leaves AB.
  const Case cases[] = {
      {"two files referring only to each other", "AB BA", 0, "AB", ""},
      {"a ring of three", "AB BC CA", 0, "ABC", ""},
      {"a pair held from outside through one of them", "AB BA", 'B', "AB", "AB"},
      {"a ring held through a file that only refers into it", "AB BA CA", 'C', "ABC", "ABC"},
      {"a pair that refers to a held file", "AB BA Ac", 'C', "ABC", "C"},
      {"an unheld file referring into a pair", "AB BA CA", 0, "AB", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const std::string strNames = "ABC";
    const auto PathOf = [](char ch) { return std::string("Data/") + ch + ".ltx"; };
    for (char ch : strNames) WriteFile(PathOf(ch).c_str(), {std::string("res 1 ") + ch});
    // This loads the file if it is not in the stock yet. A file that no link or hold names is
    // therefore never loaded: in the cases with "AB BA" alone, C is on disk but can't appear among
    // the kept files.
    const auto ResourceOf = [&](char ch) {
      return AsLt(resGetResourceOfTypeByID(LtType(), resObtainFile(PathOf(ch).c_str()), 1));
    };
    const std::string strLinks = c.strLinks;
    // Each link takes three characters, two letters and a blank, so "AB BA CA" is read at 0, 3 and
    // 6. Testing i + 1 also ends the loop at once for an empty string.
    for (size_t i = 0; i + 1 < strLinks.size(); i += 3) {
      const char chTo = strLinks[i + 1];
      // A small second letter selects the on-demand reference: "Ac" sets A's lr_prsOnDemand to the
      // resource of file C.
      if (std::islower(chTo)) {
        ResourceOf(strLinks[i])->lr_prsOnDemand = ResourceOf(char(std::toupper(chTo)));
      } else {
        ResourceOf(strLinks[i])->lr_prsLink = ResourceOf(chTo);
      }
    }
    Ptr<CResource> prsHeld;
    if (c.chHeld != 0) prsHeld = ResourceOf(c.chHeld);
    // The lookup goes through FindFile, since resObtainFile would load a freed file again. Walking
    // strNames in order makes the result comparable with strings such as "AB".
    const auto Kept = [&]() {
      std::string strKept;
      for (char ch : strNames) {
        if (FindFile(PathOf(ch).c_str()) != nullptr) strKept += ch;
      }
      return strKept;
    };
    // Files no resource of which is referenced at all go in the trivial pass.
    resFreeUnusedStockTrivial();
    EXPECT_EQ(Kept(), c.strTrivialKeeps);
    resFreeUnusedStock();
    EXPECT_EQ(Kept(), c.strGraphKeeps);
    // Without the hold every group must go. The next case also needs this, because it uses the
    // same paths, and a file left in the stock would bring its old links along.
    prsHeld = nullptr;
    resFreeUnusedStock();
    EXPECT_EQ(Kept(), "");
  }
}

TEST_F(ResourceStockTest, AFileWithMissingDependenciesGivesItsOnDemandReferencesBackToProxies) {
  WriteFile("Data/Level.ltx", {"res 1 Level"});
  WriteFile("Data/Props.ltx", {"res 1 Crate", "res 7 Barrel"});
  const Ptr<CResource> prsLevel = resObtainResource(LtType(), "Data/Level.ltx", "");
  CLtResource *prsLt = AsLt(prsLevel.Get());
  prsLt->lr_prsOnDemand = resObtainResource(LtType(), "Data/Props.ltx", "Barrel");
  // The flag is set by hand; it is what makes the freeing below turn this file's on-demand
  // references back into proxies.
  prsLevel->GetFile()->rf_ulFlags |= RFF_MISSINGDEPENDENCIES;

  CLogWatch lw;
  resFreeUnusedStock();
  EXPECT_EQ(lw.Count(CMT_LOG, "'1' resources were reverted to resource proxy objects."), 1);
  // The props were referenced only on demand: they go, and the reference is a proxy by ID.
  EXPECT_EQ(FindFile("Data/Props.ltx"), nullptr);
  // The proxy has to be examined before the reference is used, because the GetName() call below
  // loads the file and IsLoaded() would no longer be false.
  CResourceProxy *prp = resProxyOf(prsLt->lr_prsOnDemand);
  ASSERT_TRUE(mdtIsDerivedFrom(prp->mdGetDataType(), CResourceProxy::md_pdtClassType));
  EXPECT_TRUE(prp->IsByID());
  // The proxy stores the ID from the file, 7, and not Barrel's position, which is second.
  EXPECT_EQ(prp->rp_iID, 7);
  EXPECT_STREQ(prp->rp_strFile, "Data/Props.ltx");
  EXPECT_FALSE(prp->IsLoaded());
  // Its first use loads the file again.
  EXPECT_STREQ(prsLt->lr_prsOnDemand->GetName(), "Barrel");
  // The first load came from obtaining Barrel, the second from using the proxy.
  EXPECT_EQ(ltCountLoads("Data/Props.ltx"), 2);
}

TEST_F(ResourceStockTest, ResourcePathsSplitAtTheFirstBar) {
  struct Case {
    const char *strPath;
    const char *strFile;
    const char *strName;
  };
  const Case cases[] = {
      {"Data/Rocks.ltx|Granite", "Data/Rocks.ltx", "Granite"},
      {"Data/Rocks.ltx|A|B", "Data/Rocks.ltx", "A|B"},
      {"Data/Rocks.ltx", "Data/Rocks.ltx", ""},
      {"Data/Rocks.ltx|", "Data/Rocks.ltx", ""},
      {"|Granite", "", "Granite"},
  };
  for (const Case &c : cases) {
    // Both outputs start with a text no case expects, so a part that the split fails to set, such
    // as the empty file of "|Granite", shows up as "stale".
    CString strFile = "stale", strName = "stale";
    resSplitResourcePath(c.strPath, strFile, strName);
    EXPECT_STREQ(strFile, c.strFile) << c.strPath;
    EXPECT_STREQ(strName, c.strName) << c.strPath;
  }
  EXPECT_STREQ(resMakeResourcePath("Data/Rocks.ltx", "Granite"), "Data/Rocks.ltx|Granite");
  // An empty name adds no bar, so joining gives back the plain file path that splitting accepts.
  EXPECT_STREQ(resMakeResourcePath("Data/Rocks.ltx", ""), "Data/Rocks.ltx");

  WriteFile("Data/Rocks.ltx", {"res 1 Granite"});
  // The resource is asked for without a name, yet its path below contains "Granite": the path is
  // built from the resource, not from the request.
  const Ptr<CResource> prs = resObtainResource(LtType(), "Data/Rocks.ltx", "");
  EXPECT_STREQ(resGetResourcePath(prs.Get()), "Data/Rocks.ltx|Granite");
}

TEST_F(ResourceStockTest, ObtainingByNameWithoutTheLoaderReportsWhatIsWrong) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite", "res 2 Basalt"});
  WriteFile("Data/Empty.ltx", {});
  // An empty name stands for the file's default resource, here Granite with ID 1.
  EXPECT_STREQ(resObtainResourceByName(LtType(), "Data/Rocks.ltx", "")->GetName(), "Granite");
  EXPECT_STREQ(resObtainResourceByName(LtType(), "Data/Rocks.ltx", "Basalt")->GetName(), "Basalt");
  struct Case {
    CDataType *pdtType;
    const char *strPath;
    const char *strName;
    const char *strMessage;
  };
  // The three failures are distinct: the name is not in the file, the file has no resource to
  // serve as default, and the name is found but its class does not derive from the one asked for.
  const Case cases[] = {
      {LtType(), "Data/Rocks.ltx", "Marble", "No resource with name Marble in file Data/Rocks.ltx."},
      {LtType(), "Data/Empty.ltx", "", "No default resource in file Data/Empty.ltx."},
      {CRtTexture::md_pdtClassType, "Data/Rocks.ltx", "Basalt",
       "Resource Basalt in file Data/Rocks.ltx is CLtResource, expected CRtTexture."},
  };
  for (const Case &c : cases) {
    try {
      resObtainResourceByName(c.pdtType, c.strPath, c.strName);
      // Reached only when the call did not throw; the expected message then tells which case it
      // was.
      ADD_FAILURE() << c.strMessage;
    } catch (const CException &ex) {
      EXPECT_STREQ(ex.GetMessage(), c.strMessage);
    }
  }
}

TEST_F(ResourceStockTest, AFileExposesTheFreeStandingResourcesThatItsResourcesReach) {
  WriteFile("Data/Maker.ltx", {"res 1 Maker"});
  const Ptr<CResource> prsMaker = resObtainResource(LtType(), "Data/Maker.ltx", "");
  CResourceFile *prf = prsMaker->GetFile();
  // Made directly and added to no file, this resource can be reached only through Maker's link.
  CLtResource *prsMade = memNew<CLtResource>();
  AsLt(prsMaker.Get())->lr_prsLink = prsMade;

  CLogWatch lw;
  resExposeFileResources(prf);
  // Maker already belongs to the file and is not counted; only the resource it links to is
  // exposed.
  EXPECT_EQ(lw.Count(CMT_INFO, "1 resources exposed from 'Data/Maker.ltx' in "), 1);
  ASSERT_TRUE(prsMade->IsExposed());
  EXPECT_EQ(prsMade->rs_iExposeID, -2);
  EXPECT_EQ(prsMade->GetOwnerFile(), prf);
  // Exposed resources are found through the same GetResourceByID as the file's own ones, under
  // negative IDs.
  EXPECT_EQ(prf->GetResourceByID(-2).Get(), prsMade);

  // Exposing again starts the numbering over.
  resExposeFileResources(prf);
  EXPECT_EQ(prsMade->rs_iExposeID, -2);
  EXPECT_EQ(prf->rf_crsExposed.Count(), 1);
  resUnexposeFileResources(prf);
  EXPECT_FALSE(prsMade->IsExposed());
  EXPECT_EQ(prf->rf_crsExposed.Count(), 0);
}

TEST_F(ResourceStockTest, TheOwnerSearchFindsTheFileWhoseResourcesOwnTheObject) {
  WriteFile("Data/Other.ltx", {"res 1 Other"});
  WriteFile("Data/Owner.ltx", {"res 1 Owner"});
  // This file is loaded so that the search also meets one that does not own the part.
  resObtainFile("Data/Other.ltx");
  CResourceFile *prfOwner = resObtainFile("Data/Owner.ltx");
  CLtPart *ppa = memNew<CLtPart>();
  AsLt(resGetResourceOfTypeByID(LtType(), prfOwner, 1))->lr_ppaPart = ppa;
  CLtPart paLoose;

  CLogWatch lw;
  EXPECT_EQ(resFindOwnerFile(CLtPart::md_pdtClassType, ppa), prfOwner);
  EXPECT_EQ(resFindOwnerFile(CLtPart::md_pdtClassType, &paLoose), nullptr);
  // The warning is written for each search, including the one for paLoose, which finds no owner.
  EXPECT_EQ(lw.Count(CMT_WARNING, "Using exhaustive search to find file owning object "), 2);
}

TEST_F(ResourceStockTest, TheKindsOfResourcesInUseComeFromNamedAndDefaultResources) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite", "res 2 Basalt"});
  resObtainFile("Data/Rocks.ltx");
  const CStaticStackArray<CDataType *> apdt = resGetResourceTypesInUse();
  // Two resources of one class give a single entry.
  ASSERT_EQ(apdt.Count(), 1);
  EXPECT_EQ(apdt[0], LtType());
  // The default resource is also named: it comes twice.
  const CStaticStackArray<CResource *> aprs = resGetResourcesOfType(LtType());
  ASSERT_EQ(aprs.Count(), 3);
  EXPECT_STREQ(aprs[0]->GetName(), "Granite");
  EXPECT_STREQ(aprs[1]->GetName(), "Basalt");
  EXPECT_STREQ(aprs[2]->GetName(), "Granite");
  // The class must match exactly: CLtResource derives from CResource, yet asking for CResource
  // gives nothing.
  EXPECT_EQ(resGetResourcesOfType(CResource::md_pdtClassType).Count(), 0);
}

} // namespace
