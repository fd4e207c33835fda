/*
 * Checks how smart objects count their owners, how Ptr takes and gives up those counts, and how
 * the metadata describes and releases them. Objects come from memNew with a count of zero and are
 * driven by raw AddRef and Release calls or by the lifetime of Ptr values, with the result read
 * from so_slReferences. Deletion is observed from outside the object: the classes with a
 * destruction counter bump the fixture's atomic, which can still be read once the object is gone.
 * CSoKept survives count zero instead, so its tests delete it by hand.
 */
#include "ResourceTestSupport.h"
#include "SmartObjectTestClasses.h"

#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

class SmartObjectTest : public ::testing::Test {
protected:
  void SetUp() override { rtRegisterTestClasses(); }

  // The object comes back without an owner. A test must give it a reference and let that go again,
  // or release it from zero, for it to be deleted.
  CSoCounted *NewCounted() { return memNew<CSoCounted>(&m_ctDestroyed); }

  // Atomic because owners on several threads may run the destructor. It outlives the Ptrs local to
  // a test body, so their last releases can still write to it.
  std::atomic<INDEX> m_ctDestroyed{0};
};

TEST_F(SmartObjectTest, CountStartsAtZeroAndTheLastReleaseDeletes) {
  CSoCounted *pco = NewCounted();
  EXPECT_EQ(pco->so_slReferences, 0);
  CSmartObject::AddRef(pco);
  CSmartObject::AddRef(pco);
  EXPECT_EQ(pco->so_slReferences, 2);
  EXPECT_EQ(CSmartObject::Release(pco), 1);
  EXPECT_EQ(m_ctDestroyed, 0);
  // Release returns the count that is left: 2 became 1 above, and 1 becomes 0 here. The object is
  // gone after this, so only the counter may be read.
  EXPECT_EQ(CSmartObject::Release(pco), 0);
  EXPECT_EQ(m_ctDestroyed, 1);
}

TEST_F(SmartObjectTest, NullIsAcceptedEverywhere) {
  CSmartObject::AddRef(nullptr);
  EXPECT_EQ(CSmartObject::Release(nullptr), 0);
  Ptr<CSoCounted> pco;
  EXPECT_EQ(pco.Get(), nullptr);
  pco = nullptr;
  EXPECT_TRUE(pco == nullptr);
}

TEST_F(SmartObjectTest, ReleasingAnObjectNobodyAddReferencedCallsOnZeroReferences) {
  CSoKept *pke = memNew<CSoKept>();
  EXPECT_EQ(CSmartObject::Release(pke), 0);
  // The count really goes from 0 to -1, although Release reported 0, and the zero-reference hook
  // runs all the same.
  EXPECT_EQ(pke->so_slReferences, -1);
  EXPECT_EQ(pke->ke_ctZeroReferences, 1);
  memDeleteObject(pke);
}

TEST_F(SmartObjectTest, AnObjectThatKeepsItselfOutlivesCountZero) {
  CSoKept *pke = memNew<CSoKept>();
  {
    Ptr<CSoKept> pke1(pke);
    Ptr<CSoKept> pke2(pke);
  }
  // Leaving the scope took the count from 2 to 1 to 0; only the step to zero calls the hook.
  EXPECT_EQ(pke->ke_ctZeroReferences, 1);
  EXPECT_EQ(pke->so_slReferences, 0);
  // Owned again, and let go again.
  {
    Ptr<CSoKept> pke3(pke);
    EXPECT_EQ(pke->so_slReferences, 1);
  }
  EXPECT_EQ(pke->ke_ctZeroReferences, 2);
  memDeleteObject(pke);
}

TEST_F(SmartObjectTest, CopyingAnObjectGivesANewObjectWithoutOwners) {
  CSoKept *pke = memNew<CSoKept>();
  CSmartObject::AddRef(pke);
  pke->so_ulFlags = 0x10;
  const CSmartObject soCopy(*pke);
  // The source has one owner at this point. A copied count would claim an owner that the copy does
  // not have, so the count starts afresh while the flags are taken over.
  EXPECT_EQ(soCopy.so_slReferences, 0);
  EXPECT_EQ(soCopy.so_ulFlags, 0x10UL);
  memDeleteObject(pke);
}

TEST_F(SmartObjectTest, PtrCopyAddsAReferenceAndMoveTransfersIt) {
  CSoCounted *pco = NewCounted();
  Ptr<CSoCounted> pco1(pco);
  EXPECT_EQ(pco->so_slReferences, 1);
  Ptr<CSoCounted> pco2(pco1);
  EXPECT_EQ(pco->so_slReferences, 2);
  Ptr<CSoCounted> pco3(std::move(pco2));
  EXPECT_EQ(pco->so_slReferences, 2);
  // GetRawObject shows the stored pointer without resolving it, so it tells whether the move
  // emptied the source.
  EXPECT_EQ(pco2.GetRawObject(), nullptr);
  Ptr<CSoCounted> pco4;
  pco4 = pco3;
  EXPECT_EQ(pco->so_slReferences, 3);
  // Both sides hold the same object. The target's old reference goes and the source's is taken
  // over, so 3 becomes 2: pco1 and pco4 remain.
  pco4 = std::move(pco3);
  EXPECT_EQ(pco->so_slReferences, 2);
  EXPECT_EQ(pco3.GetRawObject(), nullptr);
  EXPECT_TRUE(pco4 == pco);
  pco1 = nullptr;
  pco4 = nullptr;
  EXPECT_EQ(m_ctDestroyed, 1);
}

TEST_F(SmartObjectTest, PtrToABaseClassSharesTheCount) {
  CSoCounted *pco = NewCounted();
  Ptr<CSoCounted> pco1(pco);
  Ptr<CSmartObject> pso(pco1);
  EXPECT_EQ(pco->so_slReferences, 2);
  // The count lives in the object, so a Ptr of the base type can take over the derived Ptr's
  // reference unchanged. The owners are now pso and psoMoved.
  Ptr<CSmartObject> psoMoved(std::move(pco1));
  EXPECT_EQ(pco->so_slReferences, 2);
  EXPECT_EQ(pso.Get(), psoMoved.Get());
}

TEST_F(SmartObjectTest, StoringTheHeldObjectAgainKeepsIt) {
  CSoCounted *pco = NewCounted();
  Ptr<CSoCounted> pco1(pco);
  // The Ptr has the only reference. Releasing before adding would reach zero and delete the very
  // object being stored.
  pco1 = pco;
  Ptr<CSoCounted> &pcoSame = pco1;
  pco1 = pcoSame;
  EXPECT_EQ(m_ctDestroyed, 0);
  EXPECT_EQ(pco->so_slReferences, 1);
}

// The old object's destruction must not take the new one with it: the new object gets its reference first.
TEST_F(SmartObjectTest, StoringAddsTheNewReferenceBeforeReleasingTheOld) {
  CSoHolder *pho = memNew<CSoHolder>(&m_ctDestroyed);
  CSoCounted *pco = NewCounted();
  pho->ho_pcoCounted = pco; // the holder's reference is the only one
  Ptr<CSmartObject> pso(pho);
  // The counted object goes from 1 to 2, then the holder dies and its member gives one back,
  // leaving 1. In the opposite order it would drop from 1 to 0 and be deleted before pso had it.
  pso = pco;
  EXPECT_EQ(m_ctDestroyed, 1); // the holder
  EXPECT_EQ(pco->so_slReferences, 1);
  EXPECT_EQ(pso.Get(), pco);
}

TEST_F(SmartObjectTest, UsingAPtrToAFlaggedObjectReplacesItByTheActualObject) {
  CSoCounted *pcoTarget = NewCounted();
  CSoProxy *ppx = memNew<CSoProxy>(&m_ctDestroyed, pcoTarget);
  Ptr<CSoCounted> pco(ppx);
  EXPECT_EQ(pco.GetRawObject(), ppx);
  // The first use swaps the proxy for its target; the proxy loses the Ptr's reference (its only one).
  pco->co_iValue = 7;
  EXPECT_EQ(pco.GetRawObject(), pcoTarget);
  EXPECT_EQ(pcoTarget->co_iValue, 7);
  // The one reference is the Ptr's. The proxy keeps its target as a plain pointer and adds nothing
  // to the count.
  EXPECT_EQ(pcoTarget->so_slReferences, 1);
  EXPECT_EQ(m_ctDestroyed, 1);
}

TEST_F(SmartObjectTest, EveryKindOfUseResolves) {
  struct Case {
    const char *strUse;
    bool (*pfUse)(const Ptr<CSoCounted> &pco, CSoCounted *pcoTarget);
  };
  // The arrow and star cases tell the objects apart by value: the target's co_iValue is 3, while
  // the proxy's own stays 0.
  const Case cases[] = {
      {"Get", [](const Ptr<CSoCounted> &pco, CSoCounted *pcoTarget) { return pco.Get() == pcoTarget; }},
      {"arrow", [](const Ptr<CSoCounted> &pco, CSoCounted *) { return pco->co_iValue == 3; }},
      {"star", [](const Ptr<CSoCounted> &pco, CSoCounted *) { return (*pco).co_iValue == 3; }},
      {"compare", [](const Ptr<CSoCounted> &pco, CSoCounted *pcoTarget) { return pco == pcoTarget; }},
      {"convert", [](const Ptr<CSoCounted> &pco, CSoCounted *pcoTarget) {
         CSoCounted *p = pco;
         return p == pcoTarget;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strUse);
    CSoCounted *pcoTarget = NewCounted();
    pcoTarget->co_iValue = 3;
    Ptr<CSoCounted> pcoKeep(pcoTarget);
    // Resolution replaces the stored pointer even in a const Ptr, so const does not mean that the
    // held object stays the same.
    const Ptr<CSoCounted> pco(memNew<CSoProxy>(&m_ctDestroyed, pcoTarget));
    EXPECT_TRUE(c.pfUse(pco, pcoTarget));
    EXPECT_EQ(pco.GetRawObject(), pcoTarget);
    // One reference is pcoKeep's and one came with the swap. Without pcoKeep the count would be 1.
    EXPECT_EQ(pcoTarget->so_slReferences, 2);
  }
}

TEST_F(SmartObjectTest, AnObjectThatResolvesToItselfStaysHeld) {
  CSoProxy *ppx = memNew<CSoProxy>(&m_ctDestroyed, nullptr);
  ppx->px_psoTarget = ppx; // a resource that ran its queued tasks
  Ptr<CSoCounted> pco(ppx);
  EXPECT_EQ(pco.Get(), ppx);
  EXPECT_EQ(pco.Get(), ppx);
  // Replacing the object by itself must not pass through zero, since this Ptr has the only
  // reference.
  EXPECT_EQ(ppx->so_slReferences, 1);
  EXPECT_EQ(m_ctDestroyed, 0);
}

TEST_F(SmartObjectTest, AFlaggedObjectWithoutAnActualObjectResolvesToNull) {
  Ptr<CSoCounted> pco(memNew<CSoProxy>(&m_ctDestroyed, nullptr));
  EXPECT_EQ(pco.Get(), nullptr);
  // With no target to move to, the Ptr still gives up the proxy, whose only reference that was.
  EXPECT_EQ(m_ctDestroyed, 1);
}

TEST_F(SmartObjectTest, TheTrackerSeesEveryReleaseThatLeavesOwners) {
  // Static so that the lambda below can reach it without a capture. It keeps its contents when the
  // test is repeated in one process, hence the clear.
  static std::vector<CSmartObject *> s_apsoTracked;
  s_apsoTracked.clear();
  const FReferenceTracker pfOld = resSetReferenceTracker([](CSmartObject *pso) { s_apsoTracked.push_back(pso); });
  CSoCounted *pco = NewCounted();
  CSmartObject::AddRef(pco);
  CSmartObject::AddRef(pco);
  CSmartObject::Release(pco);
  EXPECT_EQ(s_apsoTracked, std::vector<CSmartObject *>{pco});
  // This release goes from 1 to 0 and leaves no owner, so the tracker is not told and the list
  // stays at one entry.
  CSmartObject::Release(pco);
  EXPECT_EQ(s_apsoTracked.size(), 1u);
  // The tracker is shared by the whole process; left in place, it would go on recording the
  // releases of later tests.
  resSetReferenceTracker(pfOld);
}

TEST_F(SmartObjectTest, CountsStayExactUnderConcurrentAddRefAndRelease) {
  constexpr INDEX ctThreads = 8;
  constexpr INDEX ctRounds = 20000;
  CSoKept *pke = memNew<CSoKept>();
  // This reference keeps the count at 1 or more while the threads run, so the zero hook must not
  // fire until it is released below.
  CSmartObject::AddRef(pke);
  std::vector<std::thread> athr;
  for (INDEX i = 0; i < ctThreads; i++) {
    athr.emplace_back([pke] {
      for (INDEX j = 0; j < ctRounds; j++) {
        // A round adds two references and drops two. Over 8 threads and 20000 rounds that is
        // 320000 additions against as many releases, so a single lost update shows in the final
        // count.
        Ptr<CSoKept> pkeCopy(pke);
        CSmartObject::AddRef(pke);
        CSmartObject::Release(pke);
      }
    });
  }
  for (std::thread &thr : athr) thr.join();
  EXPECT_EQ(pke->so_slReferences, 1);
  EXPECT_EQ(pke->ke_ctZeroReferences, 0);
  CSmartObject::Release(pke);
  EXPECT_EQ(pke->ke_ctZeroReferences, 1);
  memDeleteObject(pke);
}

TEST_F(SmartObjectTest, OwnersLettingGoOnSeveralThreadsDeleteTheObjectOnce) {
  constexpr INDEX ctThreads = 8;
  for (INDEX iRound = 0; iRound < 50; iRound++) {
    CSoCounted *pco = NewCounted();
    // The temporary Ptr adds a ninth reference, which is gone by the end of this statement; the
    // eight elements then own the object alone.
    std::vector<Ptr<CSoCounted>> apco(ctThreads, Ptr<CSoCounted>(pco));
    std::vector<std::thread> athr;
    for (INDEX i = 0; i < ctThreads; i++) {
      // A thread clears only its own element, so the threads share nothing but the object's count,
      // and just one of them may find it at zero.
      athr.emplace_back([&apco, i] { apco[i] = nullptr; });
    }
    for (std::thread &thr : athr) thr.join();
  }
  EXPECT_EQ(m_ctDestroyed, 50);
}

TEST_F(SmartObjectTest, PtrAndHandleMembersHaveTheirMetadataTypes) {
  struct Case {
    const char *strMember;
    DataTypeKind eKind;
    const char *strType;
    SLONG slSize;
  };
  const Case cases[] = {
      {"ho_pcoCounted", DTT_SMARTPOINTER, "Ptr<CSoCounted>", SLONG(sizeof(void *))},
      {"ho_hcoCounted", DTT_HANDLE, "Handle<CSoCounted>", 4},
  };
  CDataType *pdt = mdtFindTypeByName("CSoHolder");
  ASSERT_NE(pdt, nullptr);
  const CDataType_Struct *pdts = pdt->AsStruct();
  ASSERT_NE(pdts, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strMember);
    const CDataType_StructMember *psm = nullptr;
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      if (pdts->dst_pMembers[i].sm_idName == IDENT(c.strMember)) psm = &pdts->dst_pMembers[i];
    }
    ASSERT_NE(psm, nullptr);
    CDataType *pdtMember = psm->sm_tpType.GetType();
    ASSERT_NE(pdtMember, nullptr);
    EXPECT_EQ(pdtMember->dt_eKind, c.eKind);
    EXPECT_STREQ(pdtMember->GetNameText(), c.strType);
    EXPECT_EQ(pdtMember->dt_slSize, c.slSize);
  }
}

TEST_F(SmartObjectTest, TheMetadataReleasesSmartPointerValuesThroughThisLayer) {
  CSoCounted *pco = NewCounted();
  CSmartObject::AddRef(pco);
  CSmartObject::AddRef(pco);
  // What the metadata reads from a Ptr value is the object.
  Ptr<CSoCounted> pcoValue(pco);
  // This relies on the object pointer being the first thing stored in a Ptr.
  EXPECT_EQ(*reinterpret_cast<void **>(&pcoValue), static_cast<void *>(pco));
  mdtReleaseSmartPointer(pco);
  EXPECT_EQ(pco->so_slReferences, 2);
  mdtReleaseSmartPointer(pco);
  // Two references by hand and one from the Ptr made 3, and the two releases leave 1. That last
  // one belongs to pcoValue, which lets go at the end of the test.
  EXPECT_EQ(m_ctDestroyed, 0);
}

// Abstract is meant in the metadata's sense only: C++ code can still make a CSmartObject, as the
// copying test does.
TEST_F(SmartObjectTest, SmartObjectIsAnAbstractClassOfTheMetadata) {
  CDataType *pdt = mdtFindTypeByName("CSmartObject");
  ASSERT_NE(pdt, nullptr);
  EXPECT_TRUE(mdtIsAbstract(pdt));
  EXPECT_TRUE(mdtIsDerivedFrom(mdtFindTypeByName("CSoCounted"), pdt));
  CSoCounted *pco = NewCounted();
  EXPECT_EQ(pco->mdGetDataType(), mdtFindTypeByName("CSoCounted"));
  // The object never had a reference; releasing it from zero still ends in its deletion.
  CSmartObject::Release(pco);
}

} // namespace
