// The object-list data sources: the resource list's bounds and its stand-ins replaced once with the counts
// kept right, the owner lists forwarding to their owner, the owner's resolvers asked in order; and the
// four-word key set's hash, comparison, growth and clearing.

#include "editor/ObjectListSources.h"
#include "editor/tests/EditorCoreTestSupport.h"

#include "core/base/Memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ObjectListSourcesTest : public ::testing::Test {
protected:
  void SetUp() override { ecRegisterClasses(); }
};

TEST_F(ObjectListSourcesTest, AnIndexOutsideTheResourcesGivesTheEmptyPairAndTouchesNothing) {
  CResourceListDataSource rlds;
  CEcSound *pso = memNew<CEcSound>();
  rlds.rlds_apResources.New(1);
  rlds.rlds_apResources[0] = pso;
  EXPECT_EQ(rlds.GetObjectCount(), 1);
  for (const INDEX i : {-1, 1, 2}) {
    SCOPED_TRACE(i);
    const CMetaPointer mp = rlds.GetObject(i);
    EXPECT_EQ(mp.mp_pdtDataType, nullptr);
    EXPECT_EQ(mp.mp_pObject, nullptr);
  }
  EXPECT_EQ(rlds.rlds_apResources.Count(), 1);
  EXPECT_EQ(pso->so_slReferences, 1);
  const CMetaPointer mp = rlds.GetObject(0);
  EXPECT_EQ(mp.mp_pdtDataType, CEcSound::md_pdtClassType);
  EXPECT_EQ(mp.mp_pObject, pso);
}

TEST_F(ObjectListSourcesTest, AStandInIsReplacedByItsResourceOnceWithTheReferencesMoved) {
  CEcStandIn *psi = memNew<CEcStandIn>();
  Ptr<CEcStandIn> psiHeld;
  static_cast<CSmartPointer &>(psiHeld).SetObject(psi);
  CEcCircle *pci = memNew<CEcCircle>();
  Ptr<CEcCircle> pciHeld = pci;
  psi->si_psoTarget = pci;
  {
    CResourceListDataSource rlds;
    rlds.rlds_apResources.New(1);
    static_cast<CSmartPointer &>(rlds.rlds_apResources[0]).SetObject(psi);
    EXPECT_EQ(psi->so_slReferences, 2);
    EXPECT_EQ(pci->so_slReferences, 1);

    const CMetaPointer mp = rlds.GetObject(0);
    EXPECT_EQ(mp.mp_pdtDataType, CEcCircle::md_pdtClassType);
    EXPECT_EQ(mp.mp_pObject, pci);
    EXPECT_EQ(rlds.rlds_apResources[0].GetRawObject(), pci);
    EXPECT_EQ(psi->so_slReferences, 1);
    EXPECT_EQ(pci->so_slReferences, 2);
    // Later calls take the resource directly.
    EXPECT_EQ(rlds.GetObject(0).mp_pObject, pci);
    EXPECT_EQ(psi->si_ctResolved, 1);
    EXPECT_EQ(pci->so_slReferences, 2);
  }
  // The source let its reference go with it.
  EXPECT_EQ(pci->so_slReferences, 1);
}

// An owner of two lists of test objects, with its resolvers.
struct CEcItem {
  INDEX it_iValue = 0;
};

class CEcListOwner : public CObjectListOwner {
public:
  std::vector<CEcItem> lo_aitFirst;
  std::vector<CEcItem> lo_aitSecond;

  INDEX GetFirstListCount() override { return INDEX(lo_aitFirst.size()); }
  CMetaPointer GetFirstListObject(INDEX i) override { return Item(lo_aitFirst, i); }
  INDEX GetSecondListCount() override { return INDEX(lo_aitSecond.size()); }
  CMetaPointer GetSecondListObject(INDEX i) override { return Item(lo_aitSecond, i); }

private:
  static CMetaPointer Item(std::vector<CEcItem> &ait, INDEX i) {
    if (i < 0 || i >= INDEX(ait.size())) return CMetaPointer();
    return CMetaPointer(CEcShape::md_pdtClassType, &ait[size_t(i)]);
  }
};

// A resolver that knows the items of one value and journals every question.
struct CEcResolverState {
  INDEX rs_iValue;
  CResource *rs_prsAnswer;
  std::string *rs_pstrJournal;
  char rs_chName;
};
CResource *Resolve(void *pArgument, const CMetaPointer &mp) {
  CEcResolverState *prs = static_cast<CEcResolverState *>(pArgument);
  *prs->rs_pstrJournal += prs->rs_chName;
  if (mp.mp_pObject == nullptr) return nullptr;
  return static_cast<CEcItem *>(mp.mp_pObject)->it_iValue == prs->rs_iValue ? prs->rs_prsAnswer : nullptr;
}

TEST_F(ObjectListSourcesTest, TheOwnerListsForwardAndTheFirstResolverThatKnowsAnObjectAnswers) {
  CEcListOwner lo;
  lo.lo_aitFirst = {{1}, {2}};
  lo.lo_aitSecond = {{3}};
  EXPECT_EQ(lo.olo_dsFirst.GetObjectCount(), 2);
  EXPECT_EQ(lo.olo_dsSecond.GetObjectCount(), 1);
  EXPECT_EQ(lo.olo_dsFirst.GetObject(1).mp_pObject, &lo.lo_aitFirst[1]);
  EXPECT_EQ(lo.olo_dsSecond.GetObject(0).mp_pObject, &lo.lo_aitSecond[0]);
  EXPECT_EQ(lo.olo_dsSecond.GetObject(1).mp_pObject, nullptr);

  CEcSound *psoA = memNew<CEcSound>();
  Ptr<CEcSound> psoAHeld = psoA;
  CEcSound *psoB = memNew<CEcSound>();
  Ptr<CEcSound> psoBHeld = psoB;
  std::string strJournal;
  CEcResolverState rsA{2, psoA, &strJournal, 'A'};
  CEcResolverState rsB{2, psoB, &strJournal, 'B'};
  CEcResolverState rsC{3, psoB, &strJournal, 'C'};
  lo.olo_aResolvers.Push({&rsA, &Resolve});
  lo.olo_aResolvers.Push({&rsB, &Resolve});
  lo.olo_aResolvers.Push({&rsC, &Resolve});

  struct Case {
    COwnerListDataSource *pds;
    INDEX i;
    CResource *prsExpected;
    const char *strAsked;
  };
  const Case acase[] = {
      {&lo.olo_dsFirst, 1, psoA, "A"},     // A and B know it: A, the first, answers
      {&lo.olo_dsSecond, 0, psoB, "ABC"},  // only C knows it
      {&lo.olo_dsFirst, 0, nullptr, "ABC"}, // nobody does
      {&lo.olo_dsFirst, 5, nullptr, "ABC"}, // outside the list: the empty pair is offered
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.i);
    strJournal.clear();
    EXPECT_EQ(c.pds->GetResource(c.i), c.prsExpected);
    EXPECT_EQ(strJournal, c.strAsked);
  }
}

CQuadKey Key(ULONG ul0, ULONG ul1, ULONG ul2, ULONG ul3) { return CQuadKey{{ul0, ul1, ul2, ul3}}; }

TEST(QuadKeysTest, TheHashWeighsEachWordAndWrapsIn32Bits) {
  struct Case {
    CQuadKey qk;
    ULONG ulHash;
  };
  const Case acase[] = {
      {Key(1, 0, 0, 0), 119},
      {Key(0, 1, 0, 0), 137},
      {Key(0, 0, 1, 0), 327},
      {Key(0, 0, 0, 1), 917},
      {Key(1, 1, 1, 1), 1500},
      // 0x80000000 × 119 = 0x3B_8000_0000: the low 32 bits are 0x80000000.
      {Key(0x80000000u, 0, 0, 0), 0x80000000u},
      // 0xFFFFFFFF × 327 wraps to -327.
      {Key(0, 0, 0xFFFFFFFFu, 0), 0u - 327u},
  };
  for (const Case &c : acase) EXPECT_EQ(guiHashQuadKey(c.qk), c.ulHash);
}

TEST(QuadKeysTest, KeysDifferingInAnyWordAreDifferentAndTheClearKeepsTheStorage) {
  guiClearQuadKeys();
  CStaticStackArray<CQuadKey> &aqk = guiGetQuadKeys();
  CHashTable &ht = guiGetQuadKeyTable();
  EXPECT_EQ(ht.BucketCount(), 10000);
  // Keys that share a hash (1 × 137 = 137 × 1) and keys that differ in one word each.
  const CQuadKey aqkAdded[] = {Key(137, 0, 0, 0), Key(0, 119, 0, 0), Key(1, 2, 3, 4), Key(1, 2, 3, 5),
                               Key(1, 2, 4, 4), Key(1, 3, 3, 4), Key(2, 2, 3, 4)};
  for (const CQuadKey &qk : aqkAdded) {
    aqk.Push(qk);
    guiGetQuadKeyValues().Push(ULONG(aqk.Count()));
    ht.Insert(&qk, aqk.Count() - 1);
  }
  for (INDEX i = 0; i < INDEX(std::size(aqkAdded)); i++) EXPECT_EQ(ht.Find(&aqkAdded[i]), i);
  const CQuadKey qkMissing = Key(4, 3, 2, 1);
  EXPECT_EQ(ht.Find(&qkMissing), -1);

  const INDEX ctAllocated = aqk.ssa_ctAllocated;
  guiClearQuadKeys();
  EXPECT_EQ(aqk.Count(), 0);
  EXPECT_EQ(guiGetQuadKeyValues().Count(), 0);
  EXPECT_EQ(aqk.ssa_ctAllocated, ctAllocated);
  EXPECT_EQ(ht.Count(), 0);
  EXPECT_EQ(ht.Find(&aqkAdded[0]), -1);
  guiClearToolCache();
}

} // namespace
