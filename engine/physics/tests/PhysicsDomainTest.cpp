// The physics domain: its two lists, the world that makes it, and its lists kept as references.

#include "core/meta/ObjectCloning.h"
#include "engine/physics/Body.h"
#include "engine/physics/PhysicsDomain.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the bodies the tests make and deletes them at the end, on top of the world that the base
// fixture provides. A test either fills a local CPhysicsDomain by hand or uses the world's own
// Domain(), in which a body lists itself once Initialize is called.
class PhysicsDomainTest : public PhysicsWorldFixture {
protected:
  void TearDown() override {
    // The bodies go before the base fixture is torn down, so their world is still there unless the
    // test itself has dropped it.
    for (CBody *pbo : pdt_apbo) memDeleteObject(pbo);
    PhysicsWorldFixture::TearDown();
  }
  // Bodies that only stand in the lists: never initialised, so they do not list themselves.
  CBody *NewBody() {
    pdt_apbo.push_back(memNew<CDynamicBody>());
    return pdt_apbo.back();
  }
  // Copies the list in its order, so the comparisons check positions as well as contents.
  static std::vector<CBody *> Listed(const CDynamicContainer<CBody> &cbo) {
    std::vector<CBody *> apbo;
    for (INDEX i = 0; i < cbo.Count(); i++) apbo.push_back(cbo[i]);
    return apbo;
  }
  std::vector<CBody *> pdt_apbo;
};

TEST_F(PhysicsDomainTest, EveryWorldHasADomainWithEmptyLists) {
  ASSERT_NE(Domain(), nullptr);
  EXPECT_EQ(Domain()->pd_cboBodies.Count(), 0);
  EXPECT_EQ(Domain()->pd_cboActiveBodies.Count(), 0);
  EXPECT_EQ(phyGetCurrentDomain(), Domain());
  // The current domain is found through the current world, so with no world set there is none.
  wldSetCurrentWorld(nullptr);
  EXPECT_EQ(phyGetCurrentDomain(), nullptr);
}

TEST_F(PhysicsDomainTest, AddingABodyTwiceKeepsOneEntry) {
  CPhysicsDomain pd;
  CBody *pboA = NewBody();
  CBody *pboB = NewBody();
  pd.AddBody(pboA);
  pd.AddBody(pboB);
  pd.AddBody(pboA);
  EXPECT_EQ(Listed(pd.pd_cboBodies), (std::vector<CBody *>{pboA, pboB}));
}

TEST_F(PhysicsDomainTest, RemovingAnAbsentBodyChangesNothing) {
  CPhysicsDomain pd;
  CBody *pboA = NewBody();
  CBody *pboB = NewBody();
  CBody *pboAbsent = NewBody();
  pd.AddBody(pboA);
  pd.AddBody(pboB);
  pd.AddActiveBody(pboB);
  pd.RemoveBody(pboAbsent);
  pd.RemoveActiveBody(pboAbsent);
  // pboA is in the body list but not active: this removal has to leave both lists as they were.
  pd.RemoveActiveBody(pboA);
  EXPECT_EQ(Listed(pd.pd_cboBodies), (std::vector<CBody *>{pboA, pboB}));
  EXPECT_EQ(Listed(pd.pd_cboActiveBodies), (std::vector<CBody *>{pboB}));
}

TEST_F(PhysicsDomainTest, RemovingFromTheMiddleMovesTheLastBodyIn) {
  CPhysicsDomain pd;
  CBody *apbo[4] = {NewBody(), NewBody(), NewBody(), NewBody()};
  for (CBody *pbo : apbo) {
    pd.AddBody(pbo);
    pd.AddActiveBody(pbo);
  }
  pd.RemoveBody(apbo[1]);
  pd.RemoveActiveBody(apbo[1]);
  // Removal fills the gap with the last entry: taking 1 out of 0, 1, 2, 3 gives 0, 3, 2. A forward
  // loop that removes as it goes would therefore skip the body moved in.
  const std::vector<CBody *> apboExpected{apbo[0], apbo[3], apbo[2]};
  EXPECT_EQ(Listed(pd.pd_cboBodies), apboExpected);
  EXPECT_EQ(Listed(pd.pd_cboActiveBodies), apboExpected);
  // A body woken again is appended at the end.
  pd.AddActiveBody(apbo[1]);
  EXPECT_EQ(Listed(pd.pd_cboActiveBodies), (std::vector<CBody *>{apbo[0], apbo[3], apbo[2], apbo[1]}));
  EXPECT_TRUE(pd.IsActiveBody(apbo[1]));
  pd.RemoveActiveBody(apbo[0]);
  EXPECT_FALSE(pd.IsActiveBody(apbo[0]));
  EXPECT_TRUE(pd.IsActiveBody(apbo[3]));
}

TEST_F(PhysicsDomainTest, CopyingADomainThroughTheMetadataNeverCopiesItsBodies) {
  CBody *pbo = NewBody();
  pbo->Initialize();
  ASSERT_EQ(Listed(Domain()->pd_cboBodies), (std::vector<CBody *>{pbo}));
  const ULONG ctBodiesBefore = memStatsOf<CDynamicBody>()->as_ctObjects;
  CMetaPointer mpCopy;
  objCloneObject(mpCopy, CPhysicsDomain::mdGetStaticType(), Domain());
  ASSERT_NE(mpCopy.mp_pObject, nullptr);
  EXPECT_EQ(memStatsOf<CDynamicBody>()->as_ctObjects, ctBodiesBefore);
  CPhysicsDomain *ppdCopy = static_cast<CPhysicsDomain *>(mpCopy.mp_pObject);
  // The copied list may be empty, hold nulls or point at the original body; any other pointer
  // would mean that a body had been cloned.
  for (INDEX i = 0; i < ppdCopy->pd_cboBodies.Count(); i++) {
    EXPECT_TRUE(ppdCopy->pd_cboBodies[i] == nullptr || ppdCopy->pd_cboBodies[i] == pbo);
  }
  // Deleting the copy leaves the body alive and still in its own domain.
  mdtDeleteValue(mpCopy.mp_pdtDataType, mpCopy.mp_pObject);
  EXPECT_EQ(memStatsOf<CDynamicBody>()->as_ctObjects, ctBodiesBefore);
  EXPECT_EQ(pbo->bo_ppdDomain, Domain());
}

TEST_F(PhysicsDomainTest, ABodyOutlivingItsWorldForgetsTheDeletedDomain) {
  CBody *pbo = NewBody();
  pbo->Initialize();
  ASSERT_EQ(pbo->bo_ppdDomain, Domain());
  wldSetCurrentWorld(nullptr);
  // With the fixture's own pointer dropped as well, the world and its domain go away, and the body
  // that was still listed must have its domain pointer cleared.
  pw_pwo = nullptr;
  EXPECT_EQ(pbo->bo_ppdDomain, nullptr);
  // Sleeping and destruction (in TearDown) touch no freed domain.
  pbo->Deactivate();
}

} // namespace
