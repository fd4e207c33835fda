/*
 * Checks type descriptions one property at a time: the table that maps operation flags to slots,
 * the state of a blank description of each kind, and what happens to counters and links when one
 * is deleted. It also covers the text lookups on structs and members, and the function count along
 * a base chain. Most tests build their descriptions by hand, on the stack or with memNew, and heap
 * ones go back through mdtDeleteType. The exception is the base chain test, which registers named
 * structs because a base is found by its name.
 */
#include "core/meta/DataType.h"

#include "core/base/ElementBlock.h"
#include "core/meta/TypeTable.h"
#include "core/meta/tests/MetaTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// These functions serve only as distinct addresses for the operations table; the tests compare the
// pointers and never call them.
CMetaPointer NewNothing(CDataType *pdt, INDEX) { return CMetaPointer(pdt, nullptr); }
void HookA(CDataType *, void *) {}
void HookB(CDataType *, void *) {}

// Hints are filled by the script compiler; the tests fill them the same way.
CDataType_Hint *NewHints(std::initializer_list<std::pair<const char *, const char *>> aHints) {
  // The block carries no count, so the caller must store it beside the pointer, as the hint test
  // does with 3 and 1.
  CDataType_Hint *pHints = ctrAllocateBlock<CDataType_Hint>(INDEX(aHints.size()));
  INDEX i = 0;
  for (const auto &hint : aHints) {
    pHints[i].h_strName = hint.first;
    pHints[i].h_strValue = hint.second;
    i++;
  }
  return pHints;
}

} // namespace

// A flag's slot is its bit number: 0x10 is bit 4 and gives slot 4, 0x2000 is bit 13 and gives slot
// 13. Construct and destruct take slots 22 and 23 outside that rule, since the plain bit 22,
// 0x400000, must give -1.
TEST(DataType, OperationFlagsSelectTheirSlots) {
  struct Case {
    ULONG ulFlag;
    INDEX iSlot;
  };
  const Case cases[] = {
      {DTFN_NEW, 0},          {DTFN_DELETE, 1},      {DTFN_CLEAR, 2},       {DTFN_GETMOSTDERIVED, 3},
      {0x10, 4},              {DTFN_PRESAVE, 5},     {DTFN_POSTCHANGE, 10}, {0x2000, 13},
      {DTFN_COPY, 14},        {DTFN_WRITE, 17},      {DTFN_COLLECT, 20},    {DTFN_DESCRIBE, 21},
      {DTFN_CONSTRUCT, 22},   {DTFN_DESTRUCT, 23},
      // Not a single bit of 0 to 21: no slot.
      {0, -1},                {0x3, -1},             {0x400000, -1},        {0x80000000, -1},
  };
  for (const Case &cs : cases) {
    EXPECT_EQ(dtfSlotOf(cs.ulFlag), cs.iSlot) << std::hex << cs.ulFlag;
  }
}

// HookB appears only in pairs that must have no effect, so finding it in any slot means that an
// ignored flag or a pair behind the terminator was taken. The destruct pair comes after the zero
// flag, so slot 23 stays empty.
TEST(DataType, AnOperationsTableTakesPairsUpToTheFirstZeroFlag) {
  const CDataTypeFunctions dtf({{DTFN_NEW, &NewNothing},
                                {DTFN_COLLECT, &HookA},
                                {0x3, &HookB}, // two bits: ignored
                                {0, &HookB},   // the end of the list
                                {DTFN_DESTRUCT, &HookB}});
  for (INDEX iSlot = 0; iSlot < CDataTypeFunctions::SLOT_COUNT; iSlot++) {
    FTypeFunction pfExpected = nullptr;
    // Slots hold one common function type, so the expected pointer is cast to it for the
    // comparison; Get casts the slot's value back to the type named by its caller.
    if (iSlot == 0) pfExpected = reinterpret_cast<FTypeFunction>(&NewNothing);
    if (iSlot == 20) pfExpected = reinterpret_cast<FTypeFunction>(&HookA);
    EXPECT_EQ(dtf.GetSlot(iSlot), pfExpected) << "slot " << iSlot;
  }
  EXPECT_EQ(dtf.Get<FTypeNew>(DTFN_NEW), &NewNothing);
  EXPECT_EQ(dtf.GetSlot(18), nullptr);
  // Slots run from 0 to 23, so 24 is the first index past the end. Both it and -1 give null, which
  // lets the "no slot" result of dtfSlotOf be passed on without a check.
  EXPECT_EQ(dtf.GetSlot(24), nullptr);
  EXPECT_EQ(dtf.GetSlot(-1), nullptr);
}

TEST(DataType, BlankDescriptionsOfEachKind) {
  struct Case {
    const char *strKind;
    CDataType *pdt;
    DataTypeKind eKind;
    INDEX iFormat;
    SLONG slSize;
  };
  // Format -1 and size 0 are the usual blank values. A struct starts at format 1, and the two
  // function kinds have format 0 and size -1.
  const Case cases[] = {
      {"value field", memNew<CDataType_ValueField>(), DTT_VALUEFIELD, -1, 0},
      {"pointer", memNew<CDataType_Pointer>(), DTT_POINTER, -1, 0},
      {"reference", memNew<CDataType_Reference>(), DTT_REFERENCE, -1, 0},
      {"array", memNew<CDataType_Array>(), DTT_ARRAY, -1, 0},
      {"static array", memNew<CDataType_CStaticArray>(), DTT_STATICARRAY, -1, 0},
      {"stack array", memNew<CDataType_CStaticStackArray>(), DTT_STATICSTACKARRAY, -1, 0},
      {"container", memNew<CDataType_CDynamicContainer>(), DTT_DYNAMICCONTAINER, -1, 0},
      {"smart pointer", memNew<CDataType_SmartPointer>(), DTT_SMARTPOINTER, -1, 0},
      {"handle", memNew<CDataType_Handle>(), DTT_HANDLE, -1, 0},
      {"typedef", memNew<CDataType_Typedef>(), DTT_TYPEDEF, -1, 0},
      {"struct", memNew<CDataType_Struct>(), DTT_STRUCT, 1, 0},
      {"function", memNew<CDataType_Function>(), DTT_FUNCTION, 0, -1},
      {"script state", memNew<CDataType_ScriptState>(), DTT_SCRIPTSTATE, -1, 0},
      {"latent function", memNew<CDataType_ScriptLatent>(), DTT_SCRIPTLATENT, 0, -1},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strKind);
    // The checks in this loop are EXPECT, not ASSERT, so that a failure still reaches the deletion
    // at the end of the pass.
    EXPECT_EQ(cs.pdt->dt_eKind, cs.eKind);
    EXPECT_TRUE(cs.pdt->dt_idName.IsEmpty());
    EXPECT_EQ(cs.pdt->dt_iFormat, cs.iFormat);
    EXPECT_EQ(cs.pdt->dt_slSize, cs.slSize);
    EXPECT_EQ(cs.pdt->dt_ulFlags, 0u);
    EXPECT_EQ(cs.pdt->dt_pdtfFunctions, nullptr);
    EXPECT_EQ(cs.pdt->dt_iSaveIndex, -1);
    EXPECT_EQ(cs.pdt->dt_iLoadIndex, -1);
    // A description without a counterpart points to itself, not to null, so code may follow the
    // link without a test.
    EXPECT_EQ(cs.pdt->dt_pdtCounterpart, cs.pdt);
    EXPECT_EQ(cs.pdt->dt_ulFormatChecksum, 0u);
    mdtDeleteType(cs.pdt);
  }
  CDataType_Function dtf;
  EXPECT_EQ(dtf.df_iFunctionIndex, -1);
  const CDataType_Void dtv(0);
  EXPECT_STREQ(dtv.GetNameText(), "void");
  EXPECT_EQ(dtv.dt_iFormat, 1);
  const CDataType_Unknown dtu(0);
  EXPECT_STREQ(dtu.GetNameText(), "Unknown");
}

TEST(DataType, DeletingADescriptionTakesItOffItsKindsCounters) {
  // The first name is a reference to the live counters and the second a copy taken before the
  // allocation; two references would compare the counters with themselves.
  CAllocationStats &as = *memStatsOf<CDataType_Struct>();
  const CAllocationStats asBefore = as;
  CDataType_StructMember *pMembers = ctrAllocateBlock<CDataType_StructMember>(2);
  CDataType_Struct *pdts =
      memNew<CDataType_Struct>("Owner", 1, nullptr, CTypePtr(), 2, pMembers, 0, nullptr, 0UL, 0UL, 8, 0, nullptr);
  EXPECT_EQ(as.as_ctObjects, asBefore.as_ctObjects + 1);
  mdtDeleteType(pdts); // frees the member array with it; a leak would fail the sanitizer's check at exit
  EXPECT_EQ(as.as_ctObjects, asBefore.as_ctObjects);
  EXPECT_EQ(as.as_slBytes, asBefore.as_slBytes);
}

// The two are linked by hand in both directions, as only the dying side can tell the survivor.
// Afterwards the registered one points to itself again, where a plain deletion would leave it
// pointing at freed memory.
TEST(DataType, ADyingDescriptionUnlinksItsCounterpart) {
  CDataType_Simple dtsRegistered("Linked", 1, nullptr, 4, 4, 0);
  CDataType_Simple *pdtsFile = memNew<CDataType_Simple>("Linked", 1, nullptr, 4, 4, DTF_FROMFILE);
  pdtsFile->dt_pdtCounterpart = &dtsRegistered;
  dtsRegistered.dt_pdtCounterpart = pdtsFile;
  mdtDeleteType(pdtsFile);
  EXPECT_EQ(dtsRegistered.dt_pdtCounterpart, &dtsRegistered);
}

TEST(DataType, HintsAreFoundByNameWithoutRegardToCase) {
  CDataType_Struct dts;
  // "Range" and "range" are the same name to the lookup, so "RANGE" finds the first of them in
  // order, "0;10", and never reaches "second".
  dts.dst_pHints = NewHints({{"Range", "0;10"}, {"Unit", "m"}, {"range", "second"}});
  dts.dst_ctHints = 3;
  CDataType_StructMember sm;
  CDataType_Hint *pMemberHints = NewHints({{"Step", "0.5"}});
  sm.sm_pHints = pMemberHints;
  sm.sm_ctHints = 1;

  struct Case {
    const char *strName;
    const char *strExpected;
  };
  const Case cases[] = {{"RANGE", "0;10"}, {"unit", "m"}, {"Missing", ""}, {"", ""}, {nullptr, ""}};
  for (const Case &cs : cases) {
    // The message needs its own text for the null case, because streaming a null character pointer
    // is undefined.
    EXPECT_STREQ(dts.GetHint(cs.strName).ConstData(), cs.strExpected) << (cs.strName ? cs.strName : "null");
  }
  EXPECT_STREQ(sm.GetHint("step").ConstData(), "0.5");
  // A member searches its own hints only; the struct's "Range" is not visible through it.
  EXPECT_STREQ(sm.GetHint("Range").ConstData(), "");
  // The member's hints belong to whoever filled them.
  ctrFreeBlock(pMemberHints, 1);
}

TEST(DataType, AMemberKeepsItsTextsAsIdentifiers) {
  // The texts go in the order label, name, ID, description. The null description becomes an empty
  // identifier.
  const CDataType_StructMember sm(CTypePtr("INDEX"), "Texture", "rf_iDefaultID", "2", nullptr, 12, SMF_EDIT);
  EXPECT_STREQ(sm.GetLabel(), "Texture");
  EXPECT_STREQ(sm.GetName(), "rf_iDefaultID");
  EXPECT_EQ(sm.sm_idID, IDENT("2"));
  EXPECT_TRUE(sm.sm_idDescription.IsEmpty());
  EXPECT_EQ(sm.sm_slOffset, 12);
  EXPECT_EQ(sm.sm_psmMatch, nullptr);
  const CDataType_StructMember smEmpty;
  EXPECT_TRUE(smEmpty.sm_tpType.IsEmpty());
  EXPECT_STREQ(smEmpty.GetName(), "");
}

// Each count includes the struct's own functions: the leaf gives 1 + 3 + 2 = 6 and the middle 3 +
// 2 = 5.
TEST(DataType, InheritedFunctionCountAddsUpTheBaseChain) {
  mtSetUpTypes();
  CDataType_Struct *pdtsRoot = mtRegisterStruct("DtFnRoot", nullptr, 4, {});
  CDataType_Struct *pdtsMiddle = mtRegisterStruct("DtFnMiddle", "DtFnRoot", 4, {});
  CDataType_Struct *pdtsLeaf = mtRegisterStruct("DtFnLeaf", "DtFnMiddle", 4, {});
  pdtsRoot->dst_ctFunctions = 2;
  pdtsMiddle->dst_ctFunctions = 3;
  pdtsLeaf->dst_ctFunctions = 1;
  EXPECT_EQ(pdtsLeaf->GetInheritedFunctionCount(), 6);
  EXPECT_EQ(pdtsMiddle->GetInheritedFunctionCount(), 5);
  // An unresolvable base ends the chain.
  CDataType_Struct *pdtsOrphan = mtRegisterStruct("DtFnOrphan", "DtFnNowhere", 4, {});
  pdtsOrphan->dst_ctFunctions = 4;
  // Only the struct's own 4 functions are counted; the missing base adds nothing and is no error.
  EXPECT_EQ(pdtsOrphan->GetInheritedFunctionCount(), 4);
  // The counts were set by hand on registered structs that this test does not delete, so they go
  // back to zero before it ends.
  for (CDataType_Struct *pdts : {pdtsRoot, pdtsMiddle, pdtsLeaf, pdtsOrphan}) pdts->dst_ctFunctions = 0;
}
