// Resource proxies: lazy references that load at first use, one proxy per request, replacements for what
// cannot be loaded, freeing and unloading proxies, and proxies whose file went away.

#include "LoaderTestSupport.h"

#include "core/base/Exception.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceLoader.h"
#include "core/resources/ResourceProxy.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a file with two resources, ID 1 "Granite" and ID 2 "Basalt". A Ptr may hold a
// proxy in place of its resource, and using the Ptr swaps the resource in, so the tests look at
// the raw object whenever the proxy itself matters.
class ProxyTest : public CLoaderFixture {
protected:
  void SetUp() override {
    CLoaderFixture::SetUp();
    WriteFile("Data/Rocks.ltx", {"res 1 Granite", "res 2 Basalt"});
  }
};

// Looks at the raw object, since Get() or -> would load the resource and replace the proxy being
// asked about. An empty pointer gives false as well, so false alone does not mean that a resource
// is there.
bool HoldsProxy(const CSmartPointer &sp) {
  CSmartObject *pso = sp.GetRawObject();
  return pso != nullptr && mdtIsDerivedFrom(pso->mdGetDataType(), CResourceProxy::md_pdtClassType);
}

TEST_F(ProxyTest, ALazyProxyTurnsIntoTheLoadedResourceAtItsFirstUse) {
  const Ptr<CResource> prs =
      resObtainNamedResourceRef(LtType(), RPM_LAZY, FALSE, FALSE, "Data/Rocks.ltx", "Basalt");
  ASSERT_TRUE(HoldsProxy(prs));
  // Fetched now because prs lets go of the proxy at its first use. The proxy outlives that, as
  // unreferenced proxies stay until resFreeUnusedProxies().
  CResourceProxy *prp = resProxyOf(prs);
  EXPECT_EQ(prp->rp_ulFlags, RPF_REVERTIBLE);
  EXPECT_FALSE(prp->IsLoaded());
  EXPECT_TRUE(ltLoads().empty());

  // This -> is the first use: it loads the file and leaves prs pointing straight at the resource.
  EXPECT_STREQ(prs->GetName(), "Basalt");
  EXPECT_FALSE(HoldsProxy(prs));
  EXPECT_EQ(prs.GetRawObject(), resGetResourceOfType(LtType(), FindFile("Data/Rocks.ltx"), "Basalt"));
  EXPECT_TRUE(prp->IsLoaded());
  ASSERT_EQ(ltLoads().size(), 1u);
  // The load is expected on the worker thread, although the use that caused it came from the test.
  EXPECT_EQ(ltLoads()[0].ld_iThreadId, WorkerThreadId());
}

TEST_F(ProxyTest, OneRequestHasOneProxyWhateverTheCaseOfItsTexts) {
  const Ptr<CResource> prs1 =
      resObtainNamedResourceRef(LtType(), RPM_QUEUE, FALSE, FALSE, "Data/Rocks.ltx", "Basalt");
  // Differs from the first request in mode, flags and case only. It finds the existing proxy and
  // adds the report and replace flags, but being lazy does not make that proxy revertible.
  const Ptr<CResource> prs2 =
      resObtainNamedResourceRef(LtType(), RPM_LAZY, TRUE, TRUE, "DATA/rocks.LTX", "basalt");
  ASSERT_TRUE(HoldsProxy(prs1));
  // Compared before any use of the two pointers; after Get() they would hold the resource and no
  // longer show whether they shared a proxy.
  EXPECT_EQ(prs1.GetRawObject(), prs2.GetRawObject());
  // The second request added its flags; it was not lazy, so the proxy is not revertible.
  EXPECT_EQ(resProxyOf(prs1)->rp_ulFlags, RPF_REPORT | RPF_REPLACE | RPF_REQUESTED);
  // Another class or another name is another proxy.
  const Ptr<CResource> prsOther = resObtainNamedResourceRef(CResource::md_pdtClassType, RPM_LAZY, FALSE,
                                                            FALSE, "Data/Rocks.ltx", "Basalt");
  EXPECT_NE(prsOther.GetRawObject(), prs1.GetRawObject());
  // Both pointers resolve through the one proxy, so the file is loaded once. prsOther is never
  // used and adds no load.
  EXPECT_EQ(prs1.Get(), prs2.Get());
  EXPECT_EQ(ltCountLoads("Data/Rocks.ltx"), 1);
}

TEST_F(ProxyTest, AProxyByIDAndTheWaitingModeGiveTheResource) {
  const Ptr<CResource> prs = resObtainResourceRef(LtType(), RPM_WAIT, FALSE, FALSE, "Data/Rocks.ltx", 2);
  ASSERT_FALSE(HoldsProxy(prs));
  // Needed beside the check above, which an empty pointer would pass too.
  ASSERT_NE(prs.Get(), nullptr);
  EXPECT_STREQ(prs->GetName(), "Basalt");
  // The waiting mode gives null for what cannot be loaded, without throwing.
  EXPECT_EQ(resObtainResourceRef(LtType(), RPM_WAIT, FALSE, FALSE, "Data/Rocks.ltx", 9).Get(), nullptr);
  // The failed request leaves its proxy behind with the error text. The lookup ignores case, while
  // the message shows the file name as it was first requested.
  const Ptr<CResourceProxy> pproxy = resFindProxyByID(LtType(), "data/rocks.ltx", 9);
  // Read through resProxyOf(), because using the Ptr directly would try to resolve the proxy.
  ASSERT_NE(resProxyOf(pproxy), nullptr);
  EXPECT_STREQ(resProxyOf(pproxy)->rp_strError,
               "Can't find resource with ID '9' of data type 'CLtResource' in file 'Data/Rocks.ltx'.");
  EXPECT_STREQ(resProxyOf(pproxy)->rp_strName, "invalid");
}

class ProxyReplacementTest : public ProxyTest {
protected:
  // The registry has to exist before the core types can be entered in it.
  void SetUp() override {
    ProxyTest::SetUp();
    resCreateResourceTypeRegistry();
    resRegisterCoreResourceTypes();
  }
  void TearDown() override {
    // The base fixture is taken down while the types are still registered; then the types go, and
    // the registry last.
    ProxyTest::TearDown();
    resUnregisterCoreResourceTypes();
    resDeleteResourceTypeRegistry();
  }
};

TEST_F(ProxyReplacementTest, AFileThatCannotBeLoadedIsReplacedWithAnEmptyDummyResource) {
  CLogWatch lw;
  const Ptr<CResource> prs =
      resObtainNamedResourceRef(CResource::md_pdtClassType, RPM_WAIT, TRUE, TRUE, "Data/Missing.ltx", "");
  ASSERT_NE(prs.Get(), nullptr);
  EXPECT_EQ(prs->mdGetDataType(), CDummyResource::md_pdtClassType);
  CResourceFile *prf = prs->GetFile();
  // The replacement is a whole file object under the requested name, marked with RFF_REPLACEMENT,
  // and it refuses to be saved.
  ASSERT_NE(prf, nullptr);
  EXPECT_STREQ(prf->GetFileName(), "Data/Missing.ltx");
  EXPECT_EQ(prf->rf_ulFlags & RFF_REPLACEMENT, RFF_REPLACEMENT);
  EXPECT_EQ(lw.Count(CMT_ERROR, ". Creating replacement file."), 1);
  EXPECT_THROW(prf->Save(), CException);
}

TEST_F(ProxyReplacementTest, AMissingResourceOfALoadedFileIsReplacedUnderItsName) {
  // TRUE, FALSE is enough to get a replacement. Here the file itself loads and only the name
  // "Marble" is missing from it.
  const Ptr<CResource> prs = resObtainNamedResourceRef(CResource::md_pdtClassType, RPM_WAIT, TRUE, FALSE,
                                                       "Data/Rocks.ltx", "Marble");
  ASSERT_NE(prs.Get(), nullptr);
  EXPECT_EQ(prs->mdGetDataType(), CDummyResource::md_pdtClassType);
  EXPECT_STREQ(prs->GetName(), "Marble");
  // The file already has IDs 1 and 2, so the replacement takes the next one, 3.
  EXPECT_EQ(prs->rs_iID, 3);
  EXPECT_EQ(prs->GetFile(), FindFile("Data/Rocks.ltx"));
  EXPECT_EQ(prs->GetFile()->rf_ulFlags & RFF_NOTLOADED, RFF_NOTLOADED);
}

TEST_F(ProxyTest, FreeingProxiesDeletesTheUnreferencedAndUnloadsTheRevertibleReferencedOnes) {
  const Ptr<CResource> prsLazy =
      resObtainNamedResourceRef(LtType(), RPM_LAZY, FALSE, FALSE, "Data/Rocks.ltx", "Basalt");
  // Not const, unlike the other, because the test lets go of it before freeing.
  Ptr<CResource> prsQueued =
      resObtainNamedResourceRef(LtType(), RPM_QUEUE, FALSE, FALSE, "Data/Rocks.ltx", "Granite");
  CResourceProxy *prpLazy = resProxyOf(prsLazy);
  // Loaded through the proxies themselves, so that the Ptrs keep holding them.
  prpLazy->GetActualObject();
  resProxyOf(prsQueued)->GetActualObject();
  // The Granite proxy now has no reference but still counts, so there are two. Freeing then
  // deletes it, while the Basalt proxy is held by prsLazy and only gives up its resource.
  prsQueued = nullptr;
  ASSERT_EQ(resGetProxyCount(), 2);

  CLogWatch lw;
  resFreeUnusedProxies();
  EXPECT_EQ(lw.Count(CMT_LOG, "resFreeUnusedProxies() released '1' proxy object."), 1);
  EXPECT_EQ(resGetProxyCount(), 1);
  EXPECT_FALSE(prpLazy->IsLoaded());
  // The proxy object stays, so prpLazy remains valid and the next use of prsLazy can load through
  // it.
  EXPECT_EQ(prpLazy->rp_pResource.GetRawObject(), nullptr);
  // Used again, it loads again.
  EXPECT_STREQ(prsLazy->GetName(), "Basalt");
  EXPECT_TRUE(prpLazy->IsLoaded());
}

TEST_F(ProxyTest, AProxyWhoseFileWasDestroyedLoadsItsResourceAgain) {
  const Ptr<CResource> prs =
      resObtainNamedResourceRef(LtType(), RPM_URGENT, FALSE, FALSE, "Data/Rocks.ltx", "Granite");
  CResourceProxy *prp = resProxyOf(prs);
  // Loads through the proxy itself, so prs goes on holding the proxy and no Ptr of the test refers
  // to the resource when its file is deleted.
  prp->GetActualObject();
  ASSERT_NE(prp->rp_pResource.GetRawObject(), nullptr);
  memDeleteObject(FindFile("Data/Rocks.ltx"));
  // Deleting the file has to clear the proxy's pointer as well, or it would point to a destroyed
  // resource.
  EXPECT_FALSE(prp->IsLoaded());
  EXPECT_EQ(prp->rp_pResource.GetRawObject(), nullptr);

  EXPECT_STREQ(prs->GetName(), "Granite");
  EXPECT_EQ(prs->GetFile(), FindFile("Data/Rocks.ltx"));
  // One load came from GetActualObject(), the second from the use of prs after the file was
  // destroyed.
  EXPECT_EQ(ltCountLoads("Data/Rocks.ltx"), 2);
}

TEST_F(ProxyTest, TheDumpListsProxiesByCountFileKindAndName) {
  {
    // The block ends this watch before the second dump, which is counted by a watch of its own.
    CLogWatch lw;
    resDumpResourceProxies();
    EXPECT_EQ(lw.Count(CMT_INFO, "Dumping resource proxies:"), 1);
    EXPECT_EQ(lw.Count(CMT_INFO, "Total of '0' resource proxies with '0' references."), 1);
  }
  // None of these pointers is used, so they keep their proxies and no file has to exist.
  const Ptr<CResource> prsB =
      resObtainNamedResourceRef(LtType(), RPM_LAZY, FALSE, FALSE, "Data/B.ltx", "Second");
  const Ptr<CResource> prsA =
      resObtainNamedResourceRef(LtType(), RPM_LAZY, FALSE, FALSE, "Data/B.ltx", "first");
  const Ptr<CResource> prsID = resObtainResourceRef(LtType(), RPM_LAZY, FALSE, FALSE, "Data/A.ltx", 4);
  // Copying the pointer adds a reference to the same proxy without loading it: "Second" has 2, the
  // others 1 each, which makes 4 references on 3 proxies.
  const Ptr<CResource> prsTwice = prsB;
  CLogWatch lw;
  resDumpResourceProxies();
  // A proxy requested by ID is listed with that ID where the others show their name.
  EXPECT_EQ(lw.Count(CMT_INFO, "'Data/A.ltx', '4', 1 refs."), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "'Data/B.ltx', 'first', 1 refs."), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "'Data/B.ltx', 'Second', 2 refs."), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "Total of '3' resource proxies with '4' references."), 1);
}

} // namespace
