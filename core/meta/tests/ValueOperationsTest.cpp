/*
 * Runs the operations that handle arrays, containers and pointers knowing only a type description,
 * along with type naming and the object clipboard. Tests build a value as an ordinary C++
 * template, hand its address and type to an operation, and read the outcome back through the
 * template's own fields, so both views of the memory must agree. The object clipboard keeps one
 * object, destroys it when another takes its place, and exchanges strings with the system
 * clipboard. After each test the fixture compares the number of live CMfItem objects with the
 * count at the start, which catches leaks and missing deletions.
 */
#include "core/meta/ValueOperations.h"

#include "core/meta/ObjectClipboard.h"
#include "core/meta/Registration.h"
#include "core/platform/Clipboard.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "core/meta/tests/MetaFileFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class ValueOperationsTest : public testing::Test {
protected:
  void SetUp() override {
    fxSetUpTypes();
    vo_ctItemsBefore = CMfItem::s_ctLive;
  }
  void TearDown() override {
    // Types made by hand go first, then the live count is compared. Items that are local to a test
    // are already gone by now.
    for (CDataType *pdt : vo_apdtMade) mdtDeleteType(pdt);
    EXPECT_EQ(CMfItem::s_ctLive, vo_ctItemsBefore);
  }
  // Returns its argument so that it can be wrapped around the memNew. The type is deleted in
  // TearDown and must not be freed by the test.
  CDataType *Made(CDataType *pdt) {
    vo_apdtMade.push_back(pdt);
    return pdt;
  }

  std::vector<CDataType *> vo_apdtMade;
  INDEX vo_ctItemsBefore = 0;
};

// Takes the description from the C++ type itself, so the type passed to an operation can't differ
// from the value it works on.
template <class T> CDataType *TypeOf() { return CMetaTypeOf<T>::Ref().GetType(); }

// An empty array with a null element pointer works too: both ends of the range are null and the
// result is an empty vector.
std::vector<INDEX> Values(const CStaticArray<INDEX> &sa) {
  return std::vector<INDEX>(sa.sa_pElements, sa.sa_pElements + sa.sa_ctCount);
}

// The balance of added and released references by address. It is a plain count: reaching zero
// deletes nothing, so local objects can be used.
std::map<void *, INDEX> g_mapOperationReferences;
void OperationAddRef(void *pso) { g_mapOperationReferences[pso]++; }
void OperationRelease(void *pso) { g_mapOperationReferences[pso]--; }
// Together with ObjectOf this models a single handle. A null object maps to 0 and back, and
// g_pitHandled must be set before a handle is resolved.
ULONG HandleOf(void *pObject) { return pObject != nullptr ? 0x01000005UL : 0; }
CMfItem *g_pitHandled = nullptr;
void *ObjectOf(ULONG ulHandle) { return ulHandle == 0x01000005UL ? g_pitHandled : nullptr; }

} // namespace

TEST_F(ValueOperationsTest, TypesAreSpelledAsTextAndAsIdentifiers) {
  // The class name is taken from the reference as text, so the type can be spelled although the
  // class is unknown.
  CDataType *pdtTexture = Made(memNew<CDataType_SmartPointer>("Ptr<CTexture>", 0, CTypePtr("CTexture"), 0UL));
  CDataType *pdtHandle = Made(memNew<CDataType_Handle>("Handle<CMfItem>", 0, CTypePtr("CMfItem"), 0UL));
  struct Case {
    const char *strName;
    CDataType *pdt;
    BOOL bResolve;
    BOOL bPrefix;
    const char *strText;
    const char *strIdent;
  };
  const Case cases[] = {
      {"a counted reference to an unknown class", pdtTexture, FALSE, FALSE, "Ptr<CTexture>", "PtrToCTexture"},
      {"a handle", pdtHandle, FALSE, FALSE, "Handle<CMfItem>", "HandleToCMfItem"},
      {"a static array", TypeOf<CStaticArray<ULONG>>(), FALSE, FALSE, "CStaticArray<ULONG>", "CStaticArrayOfULONG"},
      {"a stack array", TypeOf<CStaticStackArray<FLOAT>>(), FALSE, FALSE, "CStaticStackArray<FLOAT>",
       "CStaticStackArrayOfFLOAT"},
      {"a container", TypeOf<CDynamicContainer<CMfItem>>(), FALSE, FALSE, "CDynamicContainer<CMfItem>",
       "CDynamicContainerOfCMfItem"},
      {"a class", CMfItem::md_pdtClassType, FALSE, FALSE, "CMfItem", "CMfItem"},
      {"a class with its prefix", CMfItem::md_pdtClassType, FALSE, TRUE, "class CMfItem", "CMfItem"},
      {"a pointer", TypeOf<CMfNode *>(), FALSE, TRUE, "CMfNode*", "CMfNode"},
      {"a fixed array", TypeOf<INDEX[4]>(), FALSE, FALSE, "INDEX[4]", "INDEX"},
      {"a fixed array, typedefs resolved", TypeOf<INDEX[4]>(), TRUE, FALSE, "SLONG[4]", "SLONG"},
      {"a typedef", mdtFindTypeByName("BOOL"), FALSE, FALSE, "BOOL", "BOOL"},
      {"a typedef resolved", mdtFindTypeByName("BOOL"), TRUE, FALSE, "SLONG", "SLONG"},
      {"an enumeration", mdtFindTypeByName("EMfMode"), FALSE, FALSE, "EMfMode", "EMfMode"},
      {"no type", nullptr, FALSE, FALSE, "NULL", "NULL"},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    EXPECT_STREQ(mdtGetTypeName(cs.pdt, cs.bResolve, cs.bPrefix).ConstData(), cs.strText);
    // Identifiers drop what can't stand in one: CMfNode* becomes CMfNode and INDEX[4] becomes
    // INDEX, so different types may share an identifier. Resolving typedefs reaches inside an
    // array, which turns INDEX[4] into SLONG.
    EXPECT_STREQ(mdtGetTypeIdentName(cs.pdt, cs.bResolve).ConstData(), cs.strIdent);
  }
  EXPECT_STREQ(mdtDescribeObject(CMfItem::md_pdtClassType, nullptr).ConstData(), "NULL (CMfItem)");
}

TEST_F(ValueOperationsTest, StaticArraysAreResizedAndRearrangedByType) {
  CDataType *pdt = TypeOf<CStaticArray<INDEX>>();
  CStaticArray<INDEX> sa;
  mdtStaticArrayNew(pdt, &sa, 3);
  for (INDEX i = 0; i < 3; i++) sa.sa_pElements[i] = 10 * (i + 1);
  // Growing from 3 to 5 keeps the three values and zeroes the two new ones.
  mdtStaticArrayResize(pdt, &sa, 5);
  EXPECT_EQ(Values(sa), std::vector<INDEX>({10, 20, 30, 0, 0}));
  // Takes out the 20 at index 1 and closes the gap, so the count falls to 4.
  mdtStaticArrayRemove(pdt, &sa, 1);
  EXPECT_EQ(Values(sa), std::vector<INDEX>({10, 30, 0, 0}));
  // Up means towards index 0: the 30 at index 1 changes places with the 10 before it.
  mdtStaticArrayMoveUp(pdt, &sa, 1);
  EXPECT_EQ(Values(sa), std::vector<INDEX>({30, 10, 0, 0}));
  // Down swaps index 1 with index 2, so the 10 changes places with a zero.
  mdtStaticArrayMoveDown(pdt, &sa, 1);
  EXPECT_EQ(Values(sa), std::vector<INDEX>({30, 0, 10, 0}));
  // The first element cannot go up, nor the last down.
  mdtStaticArrayMoveUp(pdt, &sa, 0);
  mdtStaticArrayMoveDown(pdt, &sa, 3);
  EXPECT_EQ(Values(sa), std::vector<INDEX>({30, 0, 10, 0}));
  mdtStaticArrayResize(pdt, &sa, 1);
  EXPECT_EQ(Values(sa), std::vector<INDEX>({30}));
  // Removing the last remaining element leaves a null pointer and not an empty block.
  mdtStaticArrayRemove(pdt, &sa, 0);
  EXPECT_EQ(sa.sa_ctCount, 0);
  EXPECT_EQ(sa.sa_pElements, nullptr);
}

TEST_F(ValueOperationsTest, ElementsWithConstructorsAreCopiedByTheirType) {
  CDataType *pdt = TypeOf<CStaticArray<CString>>();
  CStaticArray<CString> sa;
  mdtStaticArrayNew(pdt, &sa, 2);
  sa.sa_pElements[0] = "first";
  sa.sa_pElements[1] = "second";
  // A CString owns its text, so after the swap each text must still have exactly one owner;
  // otherwise clearing the array would free one twice.
  mdtStaticArrayMoveDown(pdt, &sa, 0);
  ASSERT_EQ(sa.sa_ctCount, 2);
  EXPECT_STREQ(sa.sa_pElements[0].ConstData(), "second");
  EXPECT_STREQ(sa.sa_pElements[1].ConstData(), "first");
  mdtStaticArrayResize(pdt, &sa, 3);
  EXPECT_STREQ(sa.sa_pElements[1].ConstData(), "first");
  // The added element is a constructed, empty string and not raw memory.
  EXPECT_STREQ(sa.sa_pElements[2].ConstData(), "");
  mdtStaticArrayClear(pdt, &sa);
  EXPECT_EQ(sa.sa_ctCount, 0);

  CDataType *pdtPoints = TypeOf<CStaticArray<CMfPoint>>();
  CStaticArray<CMfPoint> saPoints;
  mdtStaticArrayNew(pdtPoints, &saPoints, 1);
  saPoints.sa_pElements[0].pt_fY = 2.0f;
  mdtStaticArrayResize(pdtPoints, &saPoints, 2);
  // The same check for a class of the program's own: its field has to survive the move to a larger
  // block.
  EXPECT_EQ(saPoints.sa_pElements[0].pt_fY, 2.0f);
  mdtStaticArrayClear(pdtPoints, &saPoints);
}

TEST_F(ValueOperationsTest, StackArraysGrowByTheirStep) {
  CDataType *pdt = TypeOf<CStaticStackArray<FLOAT>>();
  CStaticStackArray<FLOAT> ssa;
  ssa.ssa_ctGrowStep = 16;
  // Three elements need storage, and the step of 16 decides how much: 3 used, 16 allocated.
  mdtStackArrayAdd(pdt, &ssa, 3);
  EXPECT_EQ(ssa.ssa_ctUsed, 3);
  EXPECT_EQ(ssa.ssa_ctAllocated, 16);
  ssa.ssa_pElements[2] = 2.5f;
  // 3 + 20 = 23 no longer fits in 16, so one more step gives 32. The value at index 2 must survive
  // the reallocation.
  mdtStackArrayAdd(pdt, &ssa, 20);
  EXPECT_EQ(ssa.ssa_ctUsed, 23);
  EXPECT_EQ(ssa.ssa_ctAllocated, 32);
  EXPECT_EQ(ssa.ssa_pElements[2], 2.5f);
  // This one ignores the grow step: 23 + 10 = 33 exceeds 32, and the storage becomes exactly 33
  // instead of 48.
  mdtStackArrayGrow(pdt, &ssa, 10);
  EXPECT_EQ(ssa.ssa_ctUsed, 33);
  EXPECT_EQ(ssa.ssa_ctAllocated, 33);
  mdtStackArrayMoveUp(pdt, &ssa, 2);
  EXPECT_EQ(ssa.ssa_pElements[1], 2.5f);
  EXPECT_EQ(ssa.ssa_ctUsed, 33);
  // The 2.5 was moved from index 2 to 1 above, and removing index 0 now brings it to the front.
  mdtStackArrayRemove(pdt, &ssa, 0);
  EXPECT_EQ(ssa.ssa_pElements[0], 2.5f);
  EXPECT_EQ(ssa.ssa_ctUsed, 32);
  mdtStackArrayClear(pdt, &ssa);
  EXPECT_EQ(ssa.ssa_ctAllocated, 0);
  EXPECT_EQ(ssa.ssa_pElements, nullptr);
}

TEST_F(ValueOperationsTest, AStackArrayIsGivenAnExactCount) {
  // Each step starts from what the one before left: (count asked, used, allocated, kept value at 1).
  struct Case {
    INDEX ct;
    INDEX ctUsed;
    INDEX ctAllocated;
  };
  const Case cases[] = {
      {4, 4, 4},  // from empty: exactly the count, not a grow step
      {2, 2, 4},  // fewer: the used count drops, the storage stays
      {3, 3, 4},  // more, within the storage
      {6, 6, 6},  // more than the storage: reallocated to exactly the count
      {-1, 6, 6}, // a negative count changes nothing
      {0, 0, 6},
  };
  CDataType *pdt = TypeOf<CStaticStackArray<CString>>();
  CStaticStackArray<CString> ssa;
  ssa.ssa_ctGrowStep = 16;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ct);
    mdtSetStackArrayCount(pdt, &ssa, c.ct);
    EXPECT_EQ(ssa.ssa_ctUsed, c.ctUsed);
    EXPECT_EQ(ssa.ssa_ctAllocated, c.ctAllocated);
    // Index 1 exists only while more than one element is in use, so the last step, with a count of
    // 0, skips the check.
    if (ssa.ssa_ctUsed > 1) {
      // Written once, in the first step. All later steps must preserve it, including the
      // reallocation from 4 to 6.
      if (c.ct == 4) ssa.ssa_pElements[1] = "kept";
      EXPECT_STREQ(ssa.ssa_pElements[1].ConstData(), "kept");
    }
  }
  mdtStackArrayClear(pdt, &ssa);
}

TEST_F(ValueOperationsTest, ContainersRearrangePointersAndDeleteTheirObjectsOnlyWhenAsked) {
  CDataType *pdt = TypeOf<CDynamicContainer<CMfItem>>();
  CDynamicContainer<CMfItem> c;
  CMfItem *apit[3] = {memNew<CMfItem>(), memNew<CMfItem>(), memNew<CMfItem>()};
  for (CMfItem *pit : apit) c.Add(pit);
  mdtContainerMoveDown(pdt, &c, 0);
  EXPECT_EQ(c[0], apit[1]);
  EXPECT_EQ(c[1], apit[0]);
  // The first entry can't move up, so the order stays as it was.
  mdtContainerMoveUp(pdt, &c, 0);
  EXPECT_EQ(c[0], apit[1]);
  // Takes the pointer to apit[1] out of the container. The object itself lives on, which lets the
  // test add it again below.
  mdtContainerRemove(pdt, &c, 0);
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c[0], apit[0]);
  EXPECT_EQ(c[1], apit[2]);
  mdtContainerClear(pdt, &c);
  EXPECT_EQ(c.Count(), 0);
  // All three items outlive both the removal and the clearing.
  EXPECT_EQ(CMfItem::s_ctLive, vo_ctItemsBefore + 3);
  for (CMfItem *pit : apit) c.Add(pit);
  // Here the objects go too; TearDown confirms it by finding the live count back at its starting
  // value.
  mdtContainerDeleteAll(pdt, &c);
  EXPECT_EQ(c.Count(), 0);
}

TEST_F(ValueOperationsTest, PointerTargetsAreSetByThePlacesKind) {
  // All four hooks are global and are put back at the end. The checks in this test don't return
  // early, so that point is reached.
  const FSmartPointerAddRefHook pfOldAddRef = mdtSetSmartPointerAddRefHook(&OperationAddRef);
  const FSmartPointerReleaseHook pfOldRelease = mdtSetSmartPointerReleaseHook(&OperationRelease);
  const FHandleOfObjectHook pfOldHandleOf = mdtSetHandleOfObjectHook(&HandleOf);
  const FObjectOfHandleHook pfOldObjectOf = mdtSetObjectOfHandleHook(&ObjectOf);
  g_mapOperationReferences.clear();
  CMfItem itA, itB;
  g_pitHandled = &itA;

  CDataType *pdtPointer = TypeOf<CMfItem *>();
  CMfItem *pit = nullptr;
  // The first two arguments describe the place, its type and address; the last two describe the
  // object to store there.
  mdtSetPointerTarget(pdtPointer, &pit, CMfItem::md_pdtClassType, &itA);
  EXPECT_EQ(pit, &itA);
  EXPECT_EQ(mdtGetPointerTarget(pdtPointer, &pit).mp_pObject, &itA);

  CDataType *pdtSmart = mdtFindTypeByName("Ptr<CMfItem>");
  void *pso = nullptr;
  mdtSetPointerTarget(pdtSmart, &pso, CMfItem::md_pdtClassType, &itA);
  // Replacing the target moves the reference: itA goes 1 - 1 = 0 and itB gets 1.
  mdtSetPointerTarget(pdtSmart, &pso, CMfItem::md_pdtClassType, &itB);
  EXPECT_EQ(pso, &itB);
  EXPECT_EQ(g_mapOperationReferences[&itA], 0);
  EXPECT_EQ(g_mapOperationReferences[&itB], 1);
  // Storing the object the place already holds keeps it alive throughout.
  mdtSetPointerTarget(pdtSmart, &pso, CMfItem::md_pdtClassType, &itB);
  EXPECT_EQ(g_mapOperationReferences[&itB], 1);

  CDataType *pdtHandle = Made(memNew<CDataType_Handle>("Handle<CMfItem>", 0, CTypePtr("CMfItem"), 0UL));
  // The place of a handle is a ULONG and not a pointer, so storing converts through HandleOf and
  // reading through ObjectOf.
  ULONG ulHandle = 0;
  mdtSetPointerTarget(pdtHandle, &ulHandle, CMfItem::md_pdtClassType, &itA);
  EXPECT_EQ(ulHandle, 0x01000005UL);
  EXPECT_EQ(mdtGetPointerTarget(pdtHandle, &ulHandle).mp_pObject, &itA);
  // Other kinds are left alone.
  INDEX iValue = 5;
  mdtSetPointerTarget(mdtFindTypeByName("INDEX"), &iValue, CMfItem::md_pdtClassType, &itA);
  EXPECT_EQ(iValue, 5);
  // Reading a place that is no kind of pointer gives a null object and does not take the 5 for an
  // address.
  EXPECT_EQ(mdtGetPointerTarget(mdtFindTypeByName("INDEX"), &iValue).mp_pObject, nullptr);

  mdtSetSmartPointerAddRefHook(pfOldAddRef);
  mdtSetSmartPointerReleaseHook(pfOldRelease);
  mdtSetHandleOfObjectHook(pfOldHandleOf);
  mdtSetObjectOfHandleHook(pfOldObjectOf);
}

// ---------------------------------------------------------------------------------------------------------
// The object clipboard.

namespace {

// The two bracketed words tell a clipboard that can't be opened from one without text. Once
// opened, it is closed before the text is converted.
CString SystemText() {
  CWideString wstr;
  if (!sysOpenClipboard()) return "<busy>";
  const BOOL bText = sysGetClipboardText(wstr);
  sysCloseClipboard();
  return bText ? strFromWide(wstr.ConstData()) : CString("<none>");
}

// Text put on the system clipboard by another program.
void CopyInAnotherProgram(const char *strText) {
  // A failed assertion leaves only this helper; the calling test carries on.
  ASSERT_TRUE(sysOpenClipboard());
  sysEmptyClipboard();
  sysSetClipboardText(CWideString(CString(strText)));
  sysCloseClipboard();
}

// Created through its type because the object clipboard takes it over and later destroys it by
// type. The caller must not delete it.
CString *NewString(const char *strText) {
  const CMetaPointer mp = mdtCreateValue(mdtFindTypeByName("CString"));
  CString *pstr = static_cast<CString *>(mp.mp_pObject);
  *pstr = strText;
  return pstr;
}

} // namespace

TEST_F(ValueOperationsTest, AStringOnTheObjectClipboardIsTextOnTheSystemClipboard) {
  CString *pstr = NewString("one\ntwo");
  objSetClipboardObject(mdtFindTypeByName("CString"), pstr);
  // The system side uses \r\n for line ends, so the single \n is widened on the way out; reading
  // back below narrows it again.
  EXPECT_STREQ(SystemText().ConstData(), "one\r\ntwo");
  // Nothing changed since: the same object comes back, twice.
  EXPECT_EQ(objGetClipboardObject().mp_pObject, pstr);
  EXPECT_EQ(objGetClipboardObject().mp_pObject, pstr);

  // Any other object empties the system clipboard; the string held so far is destroyed.
  CMfItem *pit = memNew<CMfItem>();
  // From here on pstr is dangling, as the clipboard has destroyed the string.
  objSetClipboardObject(CMfItem::md_pdtClassType, pit);
  EXPECT_STREQ(SystemText().ConstData(), "<none>");
  EXPECT_EQ(objGetClipboardObject().mp_pObject, pit);

  // Text copied elsewhere afterwards replaces the item, which is destroyed, on the next read.
  CopyInAnotherProgram("three\r\nfour");
  // The read notices the newer text, makes a new CString from it and destroys the item, so pit
  // must not be used any more.
  const CMetaPointer mp = objGetClipboardObject();
  ASSERT_EQ(mp.mp_pdtDataType, mdtFindTypeByName("CString"));
  EXPECT_STREQ(static_cast<CString *>(mp.mp_pObject)->ConstData(), "three\nfour");
  EXPECT_EQ(CMfItem::s_ctLive, vo_ctItemsBefore);
  // A second read returns the same string and doesn't convert the text again.
  EXPECT_EQ(objGetClipboardObject().mp_pObject, mp.mp_pObject);

  // Storing nothing destroys the string still held, so no object is carried over into the next
  // test.
  objSetClipboardObject(nullptr, nullptr);
}

TEST_F(ValueOperationsTest, ABusySystemClipboardLeavesTheObjectClipboardWorking) {
  // The test holds the system clipboard open itself, so the text can't be placed there while the
  // object is being stored.
  ASSERT_TRUE(sysOpenClipboard());
  CString *pstr = NewString("kept");
  objSetClipboardObject(mdtFindTypeByName("CString"), pstr);
  sysCloseClipboard();
  // Read after closing: whatever the system clipboard holds was not put there after the object, so
  // it must not replace the string.
  EXPECT_EQ(objGetClipboardObject().mp_pObject, pstr);
  objSetClipboardObject(nullptr, nullptr);
}
