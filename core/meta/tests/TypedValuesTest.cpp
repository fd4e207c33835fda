/*
 * Creates values from nothing but a type description and frees them the same way, using allocation
 * counters, live-object counters and recorded hook calls to see that everything balances.
 * mdtCreateValue returns the type together with the memory, and both go back to mdtDeleteValue,
 * where the type decides what is freed along with the cell: a pointer takes its object with it, a
 * container leaves its objects, a smart pointer gives up its reference. The last two tests
 * allocate no value: they construct in memory they supply and follow the notification hooks
 * through an object. The counters are shared, so tests compare them with a reading taken
 * beforehand.
 */
#include "core/meta/TypeTable.h"

#include "core/base/Exception.h"
#include "core/meta/tests/MetaTestClasses.h"
#include "core/meta/tests/MetaTestHooks.h"
#include "core/meta/tests/MetaTestSupport.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class TypedValuesTest : public testing::Test {
protected:
  void SetUp() override { mtSetUpTypes(); }

  // A way to get array, container and pointer types without spelling their names. No step of the
  // chain is checked, so the class and the member must both exist.
  static CDataType *MemberType(const char *strClass, const char *strMember) {
    return mdtFindTypeByName(strClass)->AsStruct()->FindMember(strMember)->sm_tpType.GetType();
  }
};

// If the creation doesn't throw, the value is deleted again, so that a failing expectation doesn't
// also leak.
std::string ExceptionOf(CDataType *pdt) {
  return tstMessageOf([pdt] {
    const CMetaPointer mp = mdtCreateValue(pdt);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  });
}

std::vector<void *> g_apReleased;
// Records the address and frees nothing, since the object released in the test is a local
// variable.
void RecordRelease(void *pso) { g_apReleased.push_back(pso); }

} // namespace

TEST_F(TypedValuesTest, EnumerationValuesAreZeroedCellsOfTheirSize) {
  struct Case {
    SLONG slSize;
    CAllocationStats *pStats;
  };
  // The size picks the integer type the cell is allocated as, and so the counter that moves: a
  // 2-byte enumeration adds one to the UWORD count and no other is looked at.
  const Case cases[] = {{1, memStatsOf<UBYTE>()}, {2, memStatsOf<UWORD>()}, {4, memStatsOf<ULONG>()}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.slSize);
    CDataType_ValueField dtvf("TvEnum", 0, nullptr, FALSE, cs.slSize, 0, nullptr, 0);
    const ULONG ctBefore = cs.pStats->as_ctObjects;
    const CMetaPointer mp = mdtCreateValue(&dtvf);
    EXPECT_EQ(mp.mp_pdtDataType, &dtvf);
    const UBYTE aubZero[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(mp.mp_pObject, aubZero, size_t(cs.slSize)), 0);
    EXPECT_EQ(cs.pStats->as_ctObjects, ctBefore + 1);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    EXPECT_EQ(cs.pStats->as_ctObjects, ctBefore);
  }
  // An eight-byte enumeration cannot be created, but a value of it is freed as a cell.
  CDataType_ValueField dtvfWide("TvWide", 0, nullptr, FALSE, 8, 0, nullptr, 0);
  EXPECT_EQ(ExceptionOf(&dtvfWide), "Cannot create objects of type TvWide.");
  // The cell is allocated by hand because creation refuses this size.
  mdtDeleteValue(&dtvfWide, memAllocate(8, nullptr));
}

TEST_F(TypedValuesTest, ValuesThatCannotBeMadeThrow) {
  struct Case {
    CDataType *pdt;
    const char *strMessage;
  };
  CDataType_Handle dthStray("Handle<CMtTag>", 0, CTypePtr("CMtTag"), 0);
  CDataType_Typedef dttDangling("TvDangling", 1, CTypePtr("TvNowhere"), 0, 4);
  const Case cases[] = {
      {mdtFindTypeByName("CMtShape"), "Cannot create objects of type CMtShape."},
      {mdtFindTypeByName("CMtTag"), "Cannot create objects of type CMtTag."},
      {&dthStray, "Cannot create objects of type Handle<CMtTag>."},
      {&dttDangling, "Cannot create objects of type TvDangling."},
      {nullptr, "Cannot create objects of type NULL."},
  };
  // The message names the type that was asked for: the dangling typedef is reported as TvDangling,
  // not as the TvNowhere it refers to.
  for (const Case &cs : cases) EXPECT_EQ(ExceptionOf(cs.pdt), cs.strMessage);
}

TEST_F(TypedValuesTest, ATypedefMakesTheValueOfWhatItNames) {
  CDataType *pdtIndex = mdtFindTypeByName("INDEX");
  CAllocationStats &as = *memStatsOf<SLONG>();
  const ULONG ctBefore = as.as_ctObjects;
  const CMetaPointer mp = mdtCreateValue(pdtIndex);
  // The result keeps the typedef as its type although the memory is counted under SLONG, so
  // deleting has to follow the typedef as well.
  EXPECT_EQ(mp.mp_pdtDataType, pdtIndex);
  EXPECT_EQ(as.as_ctObjects, ctBefore + 1);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  EXPECT_EQ(as.as_ctObjects, ctBefore);
}

TEST_F(TypedValuesTest, APointerValueOwnsWhatItPointsTo) {
  CDataType *pdtPointer = MemberType("CMtCircle", "ci_pNext");
  const CMetaPointer mp = mdtCreateValue(pdtPointer);
  ASSERT_NE(mp.mp_pObject, nullptr);
  // The value of a pointer type is a cell that holds a pointer, so mp_pObject is the address of
  // the cell and needs one more level of indirection.
  EXPECT_EQ(*static_cast<void **>(mp.mp_pObject), nullptr);
  const INDEX ctLiveBefore = CMtCircle::s_ctLive;
  // Converted to CMtShape* before it is stored, because the cell is read as a pointer of that
  // type. The object is still a CMtCircle, so the live count shows whether the deletion reached
  // its real class.
  CMtShape *pShape = static_cast<CMtCircle *>(mdtNewObject("CMtCircle").mp_pObject);
  *static_cast<CMtShape **>(mp.mp_pObject) = pShape;
  mdtDeleteValue(pdtPointer, mp.mp_pObject);
  EXPECT_EQ(CMtCircle::s_ctLive, ctLiveBefore) << "the object pointed to went with the cell";
}

TEST_F(TypedValuesTest, AContainerValueLeavesItsObjectsAlone) {
  CDataType *pdtContainer = MemberType("CMtCircle", "ci_cNeighbours");
  const CMetaPointer mp = mdtCreateValue(pdtContainer);
  CDynamicContainer<CMtShape> *pdc = static_cast<CDynamicContainer<CMtShape> *>(mp.mp_pObject);
  EXPECT_EQ(pdc->Count(), 0);
  // Creation also sets the grow step, not just the empty state.
  EXPECT_EQ(pdc->ssa_ctGrowStep, 16);
  CMtCircle circle;
  pdc->Add(&circle);
  // Read after the local circle exists, so it includes it. Deleting the circle here would lower
  // the count and free memory that was never on the heap.
  const INDEX ctLive = CMtCircle::s_ctLive;
  mdtDeleteValue(pdtContainer, mp.mp_pObject);
  EXPECT_EQ(CMtCircle::s_ctLive, ctLive);
}

TEST_F(TypedValuesTest, AStaticArrayValueFreesItsElements) {
  CDataType *pdtTags = MemberType("CMtCircle", "ci_aiTags");
  CAllocationStats &as = *memStatsOf<INDEX>();
  // A copy of the counters, whereas as is a reference that keeps following them.
  const CAllocationStats asBefore = as;
  const CMetaPointer mp = mdtCreateValue(pdtTags);
  CStaticArray<INDEX> *psa = static_cast<CStaticArray<INDEX> *>(mp.mp_pObject);
  EXPECT_EQ(psa->Count(), 0);
  // Five elements are one block, so the array count goes up by one and not by five.
  psa->New(5);
  EXPECT_EQ(as.as_ctArrays, asBefore.as_ctArrays + 1);
  mdtDeleteValue(pdtTags, mp.mp_pObject);
  EXPECT_EQ(as.as_ctArrays, asBefore.as_ctArrays);
  EXPECT_EQ(as.as_ctObjects, asBefore.as_ctObjects);

  // Elements without a delete operation of their own (pointers) are freed with the block.
  CDataType_CStaticStackArray dtssa("CStaticStackArray<CMtShape*>", 0, MemberType("CMtCircle", "ci_pNext"), 0, 0);
  const CMetaPointer mpStack = mdtCreateValue(&dtssa);
  // Pushing null gives the array a block to free without an object that would need deleting.
  static_cast<CStaticStackArray<CMtShape *> *>(mpStack.mp_pObject)->Push(nullptr);
  mdtDeleteValue(&dtssa, mpStack.mp_pObject); // a leak here fails the sanitizer's check at exit
}

TEST_F(TypedValuesTest, SmartPointerValuesReleaseTheirReference) {
  CDataType_SmartPointer dtsp("Ptr<CMtTag>", 0, CTypePtr("CMtTag"), 0);
  const FSmartPointerReleaseHook pfOld = mdtSetSmartPointerReleaseHook(&RecordRelease);
  g_apReleased.clear();
  const CMetaPointer mpEmpty = mdtCreateValue(&dtsp);
  mdtDeleteValue(&dtsp, mpEmpty.mp_pObject);
  EXPECT_TRUE(g_apReleased.empty()) << "a null reference releases nothing";
  const CMetaPointer mp = mdtCreateValue(&dtsp);
  // The address is written directly into the cell, so no reference is added and the hook sees
  // nothing but the release on deletion.
  CMtTag tag;
  *static_cast<void **>(mp.mp_pObject) = &tag;
  mdtDeleteValue(&dtsp, mp.mp_pObject);
  mdtSetSmartPointerReleaseHook(pfOld);
  EXPECT_EQ(g_apReleased, std::vector<void *>{&tag});
}

TEST_F(TypedValuesTest, ConstructAndDestructRunInGivenMemory) {
  CDataType *pdtNamed = mdtFindTypeByName("CMtNamed");
  // The buffer has to meet the alignment of CMtNamed, which a plain byte array doesn't promise.
  alignas(CMtNamed) unsigned char aubMemory[sizeof(CMtNamed)];
  // Filled with a non-zero pattern so that an empty string afterwards proves the constructor ran,
  // rather than that the memory happened to be zero.
  std::memset(aubMemory, 0xCD, sizeof(aubMemory));
  mdtConstructObject(pdtNamed, aubMemory);
  CMtNamed *pNamed = reinterpret_cast<CMtNamed *>(aubMemory);
  EXPECT_TRUE(pNamed->nm_strName.IsEmpty());
  pNamed->nm_strName = "kept on the heap until destructed";
  mdtDestructObject(pdtNamed, aubMemory);
  // Types without the operations are left alone.
  mdtConstructObject(mdtFindTypeByName("EMtColor"), aubMemory);
  // A null type is accepted as well. The buffer holds no object any more at this point, so nothing
  // may be run on it.
  mdtDestructObject(nullptr, aubMemory);
}

TEST_F(TypedValuesTest, HooksReachTheObjectThenItsEmbeddedValuesThenItsBase) {
  CMtHolder holder;
  // The numbers give the expected order of the calls, with the base's part carrying 9 because it
  // comes last. The part numbered 99 is reached only through a pointer, is not embedded, and must
  // not appear.
  holder.hb_paBase.pa_iId = 9;
  holder.ho_paFirst.pa_iId = 1;
  holder.ho_apaPair[0].pa_iId = 2;
  holder.ho_apaPair[1].pa_iId = 3;
  holder.ho_apaMore.New(2);
  holder.ho_apaMore[0].pa_iId = 4;
  holder.ho_apaMore[1].pa_iId = 5;
  CMtPart partOutside;
  partOutside.pa_iId = 99;
  holder.ho_ppaOutside = &partOutside;

  mtHookCalls().clear();
  mdtNotifyPostLoad(mdtFindTypeByName("CMtHolder"), &holder);
  const std::vector<std::string> astrExpected = {"holder", "part 1", "part 2", "part 3", "part 4", "part 5",
                                                 "part 9"};
  EXPECT_EQ(mtHookCalls(), astrExpected);

  // Other slots find nothing to call.
  mtHookCalls().clear();
  mdtNotifyPreSave(mdtFindTypeByName("CMtHolder"), &holder);
  mdtNotifyPostClone(mdtFindTypeByName("CMtHolder"), &holder);
  EXPECT_TRUE(mtHookCalls().empty());
}
