/*
 * Feeds hand-built type descriptions to mdtUpdateType and checks the flags, function indices,
 * checksum requests and error messages that result. Tests register structs once the fixture has
 * set up the types, pass them through Update, and then read either the type's own fields or the
 * messages a CLogWatch gathered while in scope. A type that has been visited carries DTF_UPDATED
 * and is not checked again, so order matters: the watch must exist before the first Update that
 * should complain, because a second one of the same type is silent and returns TRUE.
 */
#include "core/meta/DataType.h"

#include "core/base/ElementBlock.h"
#include "core/meta/TypeTable.h"
#include "core/meta/tests/MetaTestClasses.h"
#include "core/meta/tests/MetaTestSupport.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class TypeUpdateTest : public testing::Test {
protected:
  void SetUp() override { mtSetUpTypes(); }
};

// An unknown name gives false just as a type that is not plain data does, so false alone doesn't
// prove that the type exists.
bool IsRaw(const char *strType) {
  CDataType *pdt = mdtFindTypeByName(strType);
  return pdt != nullptr && (pdt->dt_ulFlags & DTF_RAWDATA) != 0;
}

// strUser is the text that error messages name as the user of the type; tests that don't look for
// it in a message keep the default.
BOOL Update(CDataType *pdt, const char *strUser = "<test>") { return mdtUpdateType(CTypePtr(pdt), strUser); }

// A function description with no arguments, not in the type table.
CDataType_Function *NewFunction(const char *strName) {
  return memNew<CDataType_Function>(CTypePtr(), strName, CTypePtr("void"), 0, nullptr, 0UL);
}

// Meant for a struct that has no functions yet, since the block pointer is overwritten. The count
// is set first because it sizes the block. Call it before Update, which is what numbers the
// functions.
void GiveFunctions(CDataType_Struct *pdts, std::initializer_list<CDataType_Function *> apdtf) {
  pdts->dst_ctFunctions = INDEX(apdtf.size());
  pdts->dst_ptpFunctions = ctrAllocateBlock<CTypePtr>(pdts->dst_ctFunctions);
  INDEX i = 0;
  for (CDataType_Function *pdtf : apdtf) pdts->dst_ptpFunctions[i++] = CTypePtr(pdtf);
}

std::map<std::string, INDEX> g_mapChecksumRequests;
// Stores the value in the type as well as returning it, since the test reads the field afterwards.
// Requests are counted by type name, so two types of one name would share a count.
ULONG CountChecksumRequest(CDataType *pdt) {
  g_mapChecksumRequests[pdt->GetNameText()]++;
  pdt->dt_ulFormatChecksum = 0x1234;
  return 0x1234;
}

} // namespace

TEST_F(TypeUpdateTest, PlainDataIsWhatMembersAndBaseCoverExactly) {
  // Hand-built structs, as a metadata file or a script would describe them.
  mtRegisterStruct("UpFloats8", nullptr, 8, {mtMember("FLOAT", "a", 0), mtMember("FLOAT", "b", 4)});
  // The members end at 4 + 4 = 8, which leaves bytes 8 to 11 of the 12 uncovered.
  mtRegisterStruct("UpFloats12", nullptr, 12, {mtMember("FLOAT", "a", 0), mtMember("FLOAT", "b", 4)});
  // The base covers bytes 0 to 7 and c covers 8 to 11, so 8 + 4 gives exactly the size of 12.
  mtRegisterStruct("UpRawDerived", "UpFloats8", 12, {mtMember("FLOAT", "c", 8)});
  // The struct's own member fills 12 to 15, so the one gap is inside the base. This shows that the
  // base's flag counts, not just the sum of the sizes.
  mtRegisterStruct("UpOnNonRawBase", "UpFloats12", 16, {mtMember("FLOAT", "c", 12)});
  // The CString would spoil the result twice if it were counted: it is not plain data and its
  // offset 8 lies outside the 4 bytes.
  mtRegisterStruct("UpEditOnly", nullptr, 4, {mtMember("FLOAT", "a", 0), mtMember("CString", "s", 8, SMF_EDIT)});
  mtRegisterStruct("UpIndices", nullptr, 8, {mtMember("INDEX", "i", 0), mtMember("EMtColor", "e", 4)});

  struct Case {
    const char *strType;
    bool bRaw;
  };
  const Case cases[] = {
      {"CMtRawPair", true},      // two FLOATs, nothing else
      {"CMtPadded", false},      // the padding before the INDEX is covered by no member
      {"CMtNamed", false},       // a CString is not plain data
      {"CMtTemporary", false},   // a temporary member
      {"UpFloats8", true},       // two FLOATs in 8 bytes
      {"UpFloats12", false},     // four bytes that no member covers
      {"UpRawDerived", true},    // a plain base plus a FLOAT fill 12 bytes
      {"UpOnNonRawBase", false}, // the base is not plain data
      {"UpEditOnly", true},      // the editor-only member is passed over while editor data is off
      {"UpIndices", true},       // a typedef of SLONG and an enumeration
      {"CMtCircle", false},      // an object with a virtual table
      {"EMtColor", true},        // enumerations are plain data
      {"INDEX", true},           // a typedef of plain data
      {"CString", false},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strType);
    // An assertion that stops the test, because the raw flag is only read after a successful
    // update and the loop's last check dereferences the type found.
    ASSERT_TRUE(Update(mdtFindTypeByName(cs.strType)));
    EXPECT_EQ(IsRaw(cs.strType), cs.bRaw);
    EXPECT_NE(mdtFindTypeByName(cs.strType)->dt_ulFlags & DTF_UPDATED, 0u);
  }
  // A fixed array of plain data is plain data.
  CDataType *pdtCenter = CMtCircle::md_pdtClassType->AsStruct()->FindMember("ci_afCenter")->sm_tpType.tp_pdtType;
  // There is no Update call for the array itself: it was reached as a member type when CMtCircle
  // was updated in the loop.
  EXPECT_NE(pdtCenter->dt_ulFlags & DTF_RAWDATA, 0u);
}

TEST_F(TypeUpdateTest, AClassDerivedFromAnEnumerationIsReported) {
  // The base name does resolve here, so the complaint is about the kind of type found and not
  // about a missing one.
  CDataType_Struct *pdts = mtRegisterStruct("UpFromEnum", "EMtColor", 8, {mtMember("FLOAT", "f", 4)});
  CLogWatch cr;
  EXPECT_FALSE(Update(pdts));
  EXPECT_TRUE(cr.Has(CMT_ERROR, "UpFromEnum is derived from EMtColor, but that is not a class/struct\n"))
      << testing::PrintToString(cr.Texts());
}

TEST_F(TypeUpdateTest, UndeclaredMemberTypesAreReportedWithTheMember) {
  // Two bad members with a sound one between them show that the check goes on after the first
  // failure and reports both.
  CDataType_Struct *pdts = mtRegisterStruct(
      "UpBadMembers", nullptr, 12,
      {mtMember("UpNothing", "bm_first", 0), mtMember("FLOAT", "bm_fine", 4), mtMember("UpNothing", "bm_second", 8)});
  CDataType_Struct *pdtsUser = mtRegisterStruct("UpUser", nullptr, 12, {mtMember("UpBadMembers", "us_bad", 0)});
  CLogWatch cr;
  // The outer struct goes first: its failure comes up from UpBadMembers through us_bad. In the
  // opposite order UpBadMembers would fail and UpUser would count as sound.
  EXPECT_FALSE(Update(pdtsUser));
  EXPECT_TRUE(Update(pdts)) << "a type is checked once; later references count as sound";
  EXPECT_TRUE(cr.Has(CMT_ERROR, "Undeclared type: UpNothing used by UpBadMembers::bm_first\n"));
  EXPECT_TRUE(cr.Has(CMT_ERROR, "Undeclared type: UpNothing used by UpBadMembers::bm_second\n"));
  // Exactly two, one for each bad member: neither UpUser nor the second Update adds a message.
  EXPECT_EQ(cr.CountContaining("Undeclared type"), 2) << testing::PrintToString(cr.Texts());
}

TEST_F(TypeUpdateTest, EmptyAndUndeclaredReferences) {
  CLogWatch cr;
  EXPECT_FALSE(mdtUpdateType(CTypePtr(), "tester"));
  EXPECT_FALSE(mdtUpdateType(CTypePtr("UpNowhere"), "tester"));
  // With no type object to carry DTF_UPDATED, the lookup fails afresh and the message is repeated,
  // hence the count of two below.
  EXPECT_FALSE(mdtUpdateType(CTypePtr("UpNowhere"), "tester")) << "an unresolved name is not marked";
  EXPECT_TRUE(cr.Has(CMT_ERROR, "NULL type: used by tester\n"));
  EXPECT_EQ(cr.CountContaining("Undeclared type: UpNowhere used by tester"), 2);
}

TEST_F(TypeUpdateTest, AMissingOverrideOfTheMostDerivedClassIsReported) {
  // The flags in the last argument say which operations a class provides itself. UpOverrides
  // leaves out DTFN_DELETE and still passes, so the missing DTFN_GETMOSTDERIVED alone is what
  // makes UpForgets fail.
  mtRegisterStruct("UpVirtualBase", nullptr, 8, {}, DTFN_DELETE | DTFN_GETMOSTDERIVED);
  CDataType_Struct *pdtsGood = mtRegisterStruct("UpOverrides", "UpVirtualBase", 8, {}, DTFN_GETMOSTDERIVED);
  CDataType_Struct *pdtsBad = mtRegisterStruct("UpForgets", "UpVirtualBase", 8, {}, DTFN_DELETE);
  CLogWatch cr;
  EXPECT_TRUE(Update(pdtsGood));
  EXPECT_FALSE(Update(pdtsBad));
  EXPECT_TRUE(
      cr.Has(CMT_ERROR, "UpForgets doesn't override virtual function mdGetDataType() inherited from UpVirtualBase\n"));
  EXPECT_EQ(cr.CountContaining("override"), 1);
}

TEST_F(TypeUpdateTest, ABaseThatIsNotDeclaredIsReported) {
  // Registering accepts a base name that isn't in the table. The complaint comes from Update, so a
  // watch created after this line still sees it.
  CDataType_Struct *pdts = mtRegisterStruct("UpOrphan", "UpNoParent", 4, {});
  CLogWatch cr;
  EXPECT_FALSE(Update(pdts));
  EXPECT_TRUE(cr.Has(CMT_ERROR, "UpOrphan is derived from undeclared type UpNoParent\n"));
}

TEST_F(TypeUpdateTest, FunctionIndicesFollowTheInheritedFunctions) {
  CDataType_Struct *pdtsRoot = mtRegisterStruct("UpFnRoot", nullptr, 4, {});
  CDataType_Struct *pdtsBase = mtRegisterStruct("UpFnBase", "UpFnRoot", 4, {});
  CDataType_Struct *pdtsClass = mtRegisterStruct("UpFnClass", "UpFnBase", 4, {});
  GiveFunctions(pdtsRoot, {NewFunction("r0"), NewFunction("r1")});
  GiveFunctions(pdtsBase, {NewFunction("b0"), NewFunction("b1"), NewFunction("b2")});
  CDataType_Function *pdtfFirst = NewFunction("c0");
  CDataType_Function *pdtfSecond = NewFunction("c1");
  GiveFunctions(pdtsClass, {pdtfFirst, pdtfSecond});
  // Only the most derived class is updated by hand; the walk to its bases numbers their functions
  // too, as the last check shows.
  EXPECT_TRUE(Update(pdtsClass));
  // r0 and r1 take 0 and 1, b0 to b2 take 2 to 4, so c0 gets 2 + 3 = 5 and c1 gets 6.
  EXPECT_EQ(pdtfFirst->df_iFunctionIndex, 5);
  EXPECT_EQ(pdtfSecond->df_iFunctionIndex, 6);
  EXPECT_EQ(static_cast<CDataType_Function *>(pdtsBase->dst_ptpFunctions[0].tp_pdtType)->df_iFunctionIndex, 2);
}

TEST_F(TypeUpdateTest, APointerToItsOwnClassEndsTheWalk) {
  // The pointer refers to its class by name because the struct is registered only afterwards; the
  // name is resolved during the update.
  CDataType *pdtPointer = memNew<CDataType_Pointer>("UpSelf*", 0, CTypePtr("UpSelf"), 0UL);
  CDataType_StructMember smNext(CTypePtr(pdtPointer), nullptr, "sf_pNext", "1", nullptr, 0, 0);
  // The size is that of one pointer, so the member covers the struct completely and a missing raw
  // flag can't be blamed on a gap.
  CDataType_Struct *pdts = mtRegisterStruct("UpSelf", nullptr, SLONG(sizeof(void *)), {smNext});
  // The walk goes from the struct to the pointer and back to the struct, which is already marked
  // by then and counts as sound.
  EXPECT_TRUE(Update(pdts));
  EXPECT_NE(pdtPointer->dt_ulFlags & DTF_UPDATED, 0u);
  EXPECT_EQ(pdts->dt_ulFlags & DTF_RAWDATA, 0u) << "pointers are not plain data";
}

TEST_F(TypeUpdateTest, OnlyTheRegisteredVoidAndUnknownAreAccepted) {
  CDataType_Void dtvStray(0);
  CDataType_Unknown dtuStray(0);
  CLogWatch cr;
  EXPECT_TRUE(Update(mdtFindTypeByName("void")));
  EXPECT_TRUE(Update(mdtFindTypeByName("Unknown")));
  EXPECT_FALSE(Update(&dtvStray, "tester"));
  EXPECT_FALSE(Update(&dtuStray, "tester"));
  conError("\n"); // these two messages end no line of their own
  // The two literals join into one expected text because both messages landed on the same line, so
  // the order of the two failing updates matters.
  EXPECT_TRUE(cr.Has(CMT_ERROR, "Second instance of void type found in tester."
                                "Second instance of unknown type found in tester.\n"));
}

TEST_F(TypeUpdateTest, TheWholePassNamesTheFirstTypeWhoseUpdateFailed) {
  // The outer type is registered first and reaches the broken one through a member.
  mtRegisterStruct("UpOuter", nullptr, 8, {mtMember("UpInner", "ou_inner", 0)});
  // The enumeration as a base is what breaks this struct.
  mtRegisterStruct("UpInner", "EMtColor", 8, {});
  mtRegisterStruct("UpBystander", nullptr, 4, {mtMember("FLOAT", "f", 0)});
  CLogWatch cr;
  mdtUpdateTypes();
  EXPECT_TRUE(cr.Has(CMT_WARNING, "Can't update type UpOuter\n")) << testing::PrintToString(cr.Texts());
  // When the pass gets to UpInner itself, the type is already marked and counts as sound, so the
  // failure is charged to UpOuter alone.
  EXPECT_EQ(cr.CountContaining("Can't update type UpInner"), 0);
  EXPECT_EQ(cr.CountContaining("Can't update type UpBystander"), 0);
  EXPECT_EQ(cr.CountContaining("UpInner is derived from EMtColor"), 1);
  // Every registered type has been reached.
  for (CDataType *pdt : mdtGetTypeTable()) EXPECT_NE(pdt->dt_ulFlags & DTF_UPDATED, 0u) << pdt->GetNameText();
}

TEST_F(TypeUpdateTest, TheChecksumIsAskedForOncePerTypeReached) {
  mtRegisterStruct("UpSumPart", nullptr, 4, {mtMember("FLOAT", "f", 0)});
  CDataType_Struct *pdts = mtRegisterStruct("UpSum", nullptr, 8, {mtMember("UpSumPart", "a", 0),
                                                                   mtMember("UpSumPart", "b", 4)});
  g_mapChecksumRequests.clear();
  // The hook is global, so the old one is put back straight after the two updates.
  const FFormatChecksumHook pfOld = mdtSetFormatChecksumHook(&CountChecksumRequest);
  EXPECT_TRUE(Update(pdts));
  EXPECT_TRUE(Update(pdts));
  mdtSetFormatChecksumHook(pfOld);
  // UpSum is updated twice and UpSumPart is reached through both a and b, yet the mark limits each
  // to one request.
  EXPECT_EQ(g_mapChecksumRequests["UpSum"], 1);
  EXPECT_EQ(g_mapChecksumRequests["UpSumPart"], 1);
  EXPECT_EQ(pdts->dt_ulFormatChecksum, 0x1234u);
}
