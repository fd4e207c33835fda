// The resource stock: sharing files by path, obtaining resources, resource paths, exposure, the owner
// search, and freeing the files nobody uses.

#include "LoaderTestSupport.h"

#include "core/base/Exception.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceProxy.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ResourceStockTest : public CLoaderFixture {};

CDataType *LtType() {
  return CLtResource::md_pdtClassType;
}

CLtResource *AsLt(CResource *prs) {
  return static_cast<CLtResource *>(prs);
}

TEST_F(ResourceStockTest, ThePathAskedForTwiceGivesOneSharedFile) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite", "res 2 Basalt"});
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

TEST_F(ResourceStockTest, AFileIsFreedOnceTheLastReferenceToItsResourcesIsGone) {
  WriteFile("Data/Held.ltx", {"res 1 Held"});
  WriteFile("Data/Loose.ltx", {"res 1 Loose"});
  Ptr<CResource> prsHeld = resObtainResource(LtType(), "Data/Held.ltx", "");
  resObtainResource(LtType(), "Data/Loose.ltx", "");
  {
    CLogWatch lw;
    resFreeUnusedStock();
    EXPECT_NE(FindFile("Data/Held.ltx"), nullptr);
    EXPECT_EQ(FindFile("Data/Loose.ltx"), nullptr);
    // The pass that freed a file is followed by one that frees nothing.
    EXPECT_EQ(lw.Count(CMT_LOG, "resFreeUnusedStock() released 1 files in "), 1);
    EXPECT_EQ(lw.Count(CMT_LOG, "after 2 passes"), 1);
  }
  prsHeld = nullptr;
  resFreeUnusedStock();
  EXPECT_EQ(resGetFiles().Count(), 0);
}

TEST_F(ResourceStockTest, FreeingWithNothingToFreeLogsOnePass) {
  CLogWatch lw;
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
  prsLeft->lr_prsLink = prsRight;
  prsRight->lr_prsLink = prsLeft;
  resFreeUnusedStockTrivial();
  EXPECT_EQ(FindFile("Data/Pair.ltx"), prf);
  resFreeUnusedStock();
  EXPECT_EQ(FindFile("Data/Pair.ltx"), nullptr);
}

TEST_F(ResourceStockTest, AReferenceFromOutsideTheFileKeepsIt) {
  WriteFile("Data/Target.ltx", {"res 1 Target"});
  WriteFile("Data/Holder.ltx", {"res 1 Holder"});
  const Ptr<CResource> prsHolder = resObtainResource(LtType(), "Data/Holder.ltx", "");
  AsLt(prsHolder.Get())->lr_prsLink = resObtainResource(LtType(), "Data/Target.ltx", "");
  resFreeUnusedStock();
  EXPECT_NE(FindFile("Data/Target.ltx"), nullptr);
  EXPECT_NE(FindFile("Data/Holder.ltx"), nullptr);
}

TEST_F(ResourceStockTest, AFileWithMissingDependenciesGivesItsOnDemandReferencesBackToProxies) {
  WriteFile("Data/Level.ltx", {"res 1 Level"});
  WriteFile("Data/Props.ltx", {"res 1 Crate", "res 7 Barrel"});
  const Ptr<CResource> prsLevel = resObtainResource(LtType(), "Data/Level.ltx", "");
  CLtResource *prsLt = AsLt(prsLevel.Get());
  prsLt->lr_prsOnDemand = resObtainResource(LtType(), "Data/Props.ltx", "Barrel");
  prsLevel->GetFile()->rf_ulFlags |= RFF_MISSINGDEPENDENCIES;

  CLogWatch lw;
  resFreeUnusedStock();
  EXPECT_EQ(lw.Count(CMT_LOG, "'1' resources were reverted to resource proxy objects."), 1);
  // The props were referenced only on demand: they go, and the reference is a proxy by ID.
  EXPECT_EQ(FindFile("Data/Props.ltx"), nullptr);
  CResourceProxy *prp = resProxyOf(prsLt->lr_prsOnDemand);
  ASSERT_TRUE(mdtIsDerivedFrom(prp->mdGetDataType(), CResourceProxy::md_pdtClassType));
  EXPECT_TRUE(prp->IsByID());
  EXPECT_EQ(prp->rp_iID, 7);
  EXPECT_STREQ(prp->rp_strFile, "Data/Props.ltx");
  EXPECT_FALSE(prp->IsLoaded());
  // Its first use loads the file again.
  EXPECT_STREQ(prsLt->lr_prsOnDemand->GetName(), "Barrel");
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
    CString strFile = "stale", strName = "stale";
    resSplitResourcePath(c.strPath, strFile, strName);
    EXPECT_STREQ(strFile, c.strFile) << c.strPath;
    EXPECT_STREQ(strName, c.strName) << c.strPath;
  }
  EXPECT_STREQ(resMakeResourcePath("Data/Rocks.ltx", "Granite"), "Data/Rocks.ltx|Granite");
  EXPECT_STREQ(resMakeResourcePath("Data/Rocks.ltx", ""), "Data/Rocks.ltx");

  WriteFile("Data/Rocks.ltx", {"res 1 Granite"});
  const Ptr<CResource> prs = resObtainResource(LtType(), "Data/Rocks.ltx", "");
  EXPECT_STREQ(resGetResourcePath(prs.Get()), "Data/Rocks.ltx|Granite");
}

TEST_F(ResourceStockTest, ObtainingByNameWithoutTheLoaderReportsWhatIsWrong) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite", "res 2 Basalt"});
  WriteFile("Data/Empty.ltx", {});
  EXPECT_STREQ(resObtainResourceByName(LtType(), "Data/Rocks.ltx", "")->GetName(), "Granite");
  EXPECT_STREQ(resObtainResourceByName(LtType(), "Data/Rocks.ltx", "Basalt")->GetName(), "Basalt");
  struct Case {
    CDataType *pdtType;
    const char *strPath;
    const char *strName;
    const char *strMessage;
  };
  const Case cases[] = {
      {LtType(), "Data/Rocks.ltx", "Marble", "No resource with name Marble in file Data/Rocks.ltx."},
      {LtType(), "Data/Empty.ltx", "", "No default resource in file Data/Empty.ltx."},
      {CRtTexture::md_pdtClassType, "Data/Rocks.ltx", "Basalt",
       "Resource Basalt in file Data/Rocks.ltx is CLtResource, expected CRtTexture."},
  };
  for (const Case &c : cases) {
    try {
      resObtainResourceByName(c.pdtType, c.strPath, c.strName);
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
  CLtResource *prsMade = memNew<CLtResource>();
  AsLt(prsMaker.Get())->lr_prsLink = prsMade;

  CLogWatch lw;
  resExposeFileResources(prf);
  EXPECT_EQ(lw.Count(CMT_INFO, "1 resources exposed from 'Data/Maker.ltx' in "), 1);
  ASSERT_TRUE(prsMade->IsExposed());
  EXPECT_EQ(prsMade->rs_iExposeID, -2);
  EXPECT_EQ(prsMade->GetOwnerFile(), prf);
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
  resObtainFile("Data/Other.ltx");
  CResourceFile *prfOwner = resObtainFile("Data/Owner.ltx");
  CLtPart *ppa = memNew<CLtPart>();
  AsLt(resGetResourceOfTypeByID(LtType(), prfOwner, 1))->lr_ppaPart = ppa;
  CLtPart paLoose;

  CLogWatch lw;
  EXPECT_EQ(resFindOwnerFile(CLtPart::md_pdtClassType, ppa), prfOwner);
  EXPECT_EQ(resFindOwnerFile(CLtPart::md_pdtClassType, &paLoose), nullptr);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Using exhaustive search to find file owning object "), 2);
}

TEST_F(ResourceStockTest, TheKindsOfResourcesInUseComeFromNamedAndDefaultResources) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite", "res 2 Basalt"});
  resObtainFile("Data/Rocks.ltx");
  const CStaticStackArray<CDataType *> apdt = resGetResourceTypesInUse();
  ASSERT_EQ(apdt.Count(), 1);
  EXPECT_EQ(apdt[0], LtType());
  // The default resource is also named: it comes twice.
  const CStaticStackArray<CResource *> aprs = resGetResourcesOfType(LtType());
  ASSERT_EQ(aprs.Count(), 3);
  EXPECT_STREQ(aprs[0]->GetName(), "Granite");
  EXPECT_STREQ(aprs[1]->GetName(), "Basalt");
  EXPECT_STREQ(aprs[2]->GetName(), "Granite");
  EXPECT_EQ(resGetResourcesOfType(CResource::md_pdtClassType).Count(), 0);
}

} // namespace
