/*
 * Checks that an object handled through its CObject root still leads back to its own class: to its
 * type description, its allocation counters and the block it was allocated in. CMtMixed supplies
 * the hard case, a root that does not lie at the start of the object. The fixture sets up the
 * shared test types and then registers this file's own module, so that the tests can look classes
 * up and create them by name. Deletions are judged by comparing a class's counters with values
 * taken beforehand, so objects left alive elsewhere do not disturb the result.
 */
#include "core/meta/Object.h"

#include "core/base/DynamicContainer.h"
#include "core/meta/Registration.h"
#include "core/meta/tests/MetaTestClasses.h"
#include "core/meta/tests/MetaTestSupport.h"

#include <gtest/gtest.h>

// An interface before the object part: the object's block starts before its CObject.
class IMtListener {
public:
  virtual ~IMtListener() = default;
  virtual void OnEvent() = 0;
  INDEX li_ctEvents = 0;
};

// The order of the bases matters: with CObject first, both addresses compared in
// AnObjectWhoseRootIsNotFirstIsFreedFromItsBlock would be equal and its ASSERT_NE would fail.
class CMtMixed : public IMtListener, public CObject {
  MD_DECLARE_CLASS(CMtMixed)
public:
  void OnEvent() override { li_ctEvents++; }
  INDEX mx_iValue = 7;
};

MD_MODULE("MetaTestObjects");
MD_BEGIN_CLASS(CMtMixed, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(mx_iValue, "1")
MD_END_CLASS();

namespace {

class ObjectTest : public testing::Test {
protected:
  void SetUp() override {
    mtSetUpTypes();
    mdRunRegistrations("MetaTestObjects");
  }
};

} // namespace

TEST_F(ObjectTest, EveryClassAnswersWithItsOwnDescription) {
  CMtRing ring;
  CMtTag tag;
  CObject object;
  EXPECT_EQ(static_cast<CObject &>(ring).mdGetDataType(), mdtFindTypeByName("CMtRing"));
  EXPECT_EQ(static_cast<CObject &>(tag).mdGetDataType(), mdtFindTypeByName("CMtTag"));
  EXPECT_EQ(object.mdGetDataType(), mdtFindTypeByName("CObject"));
  EXPECT_EQ(CMtRing::mdGetStaticType(), mdtFindTypeByName("CMtRing"));
}

TEST_F(ObjectTest, DeletingAnObjectTakesItOffItsOwnClassesCounters) {
  struct Case {
    const char *strClass;
    CAllocationStats *pStats;
  };
  const Case cases[] = {
      {"CMtCircle", memStatsOf<CMtCircle>()},
      {"CMtRing", memStatsOf<CMtRing>()},
      {"CMtMixed", memStatsOf<CMtMixed>()},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strClass);
    // A copy, not a reference, since the counters behind pStats change with the next allocation.
    const CAllocationStats asBefore = *cs.pStats;
    const CMetaPointer mp = mdtNewObject(cs.strClass);
    ASSERT_TRUE(mp.IsValid());
    EXPECT_EQ(cs.pStats->as_ctObjects, asBefore.as_ctObjects + 1);
    // Deleted through the root, as containers and the reference count do.
    const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    EXPECT_EQ(mpActual.mp_pObject, mp.mp_pObject);
    CObject *pObject = nullptr;
    // A cast from void * moves nothing, so it must name a class that starts at this very address;
    // the conversion to CObject * then steps past the interface in CMtMixed.
    if (cs.pStats == memStatsOf<CMtMixed>()) {
      pObject = static_cast<CMtMixed *>(mp.mp_pObject);
    } else {
      pObject = static_cast<CMtCircle *>(mp.mp_pObject);
    }
    memDeleteObject(pObject);
    EXPECT_EQ(cs.pStats->as_ctObjects, asBefore.as_ctObjects);
    EXPECT_EQ(cs.pStats->as_slBytes, asBefore.as_slBytes);
  }
  // No expectation is needed: a null object just has to be accepted.
  memDeleteObject(nullptr);
}

TEST_F(ObjectTest, AnObjectWhoseRootIsNotFirstIsFreedFromItsBlock) {
  const ULONG ctBefore = memStatsOf<CMtMixed>()->as_ctObjects;
  CMtMixed *pMixed = memNew<CMtMixed>();
  CObject *pObject = pMixed;
  ASSERT_NE(static_cast<void *>(pObject), static_cast<void *>(pMixed)) << "the interface comes first";
  const CMetaPointer mp = mdtGetMostDerived(mdtFindTypeByName("CObject"), pObject);
  EXPECT_EQ(mp.mp_pdtDataType, mdtFindTypeByName("CMtMixed"));
  EXPECT_EQ(mp.mp_pObject, static_cast<void *>(pMixed));
  memDeleteObject(pObject); // the sanitizer reports a free of the wrong address
  EXPECT_EQ(memStatsOf<CMtMixed>()->as_ctObjects, ctBefore);
}

TEST_F(ObjectTest, AContainerDeletesItsObjectsUnderTheirOwnClasses) {
  const ULONG ctCircles = memStatsOf<CMtCircle>()->as_ctObjects;
  const ULONG ctRings = memStatsOf<CMtRing>()->as_ctObjects;
  const INDEX ctLive = CMtCircle::s_ctLive;
  CDynamicContainer<CMtShape> dc;
  dc.Add(memNew<CMtCircle>());
  dc.Add(memNew<CMtRing>());
  // DeleteAll has to pass over this null entry and still delete the ring behind it.
  dc.Add(nullptr);
  dc.Add(memNew<CMtRing>());
  EXPECT_EQ(memStatsOf<CMtRing>()->as_ctObjects, ctRings + 2);
  dc.DeleteAll();
  EXPECT_EQ(dc.Count(), 0);
  EXPECT_EQ(memStatsOf<CMtCircle>()->as_ctObjects, ctCircles);
  EXPECT_EQ(memStatsOf<CMtRing>()->as_ctObjects, ctRings);
  EXPECT_EQ(CMtCircle::s_ctLive, ctLive);
}
