/*
 * Checks the type table that the core registration builds: sizes, member layouts, flags,
 * statistics records, operations and the order of entries. Most tests look a description up by
 * name after the fixture has registered the core, compare it with what the C++ compiler says about
 * the type, and partly create, copy, change and delete values through it. Table and allocation
 * counters belong to the process and outlive a test, so counters are compared with a snapshot
 * taken just before, and flags that another test may have set are masked out. One test stands
 * outside the fixture because it has to allocate before the registration.
 */
#include "core/meta/CoreTypes.h"

#include "core/meta/Registration.h"
#include "core/meta/tests/MetaTestSupport.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// The core's registration and the "Core" module's, as the core main and the module layer run them.
void RegisterCore() {
  // Called again for each test in the process; a repeated call must leave the table as it is,
  // which ASecondCallRegistersNothing checks.
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
}

class CoreTypesTest : public testing::Test {
protected:
  void SetUp() override { RegisterCore(); }

  // Null when no type of that name is registered. One test relies on this to show that a type
  // stays out of the table.
  static CDataType *Type(const char *strName) { return mdtFindTypeByName(strName); }
  // Passes the null of an unknown name on, so callers assert the result before they read members.
  static CDataType_Struct *Struct(const char *strName) {
    CDataType *pdt = Type(strName);
    return pdt != nullptr ? pdt->AsStruct() : nullptr;
  }
  // The position of a description in the type table, -1 when it is not there.
  static INDEX PositionOf(const CDataType *pdt) {
    CStaticStackArray<CDataType *> &aTable = mdtGetTypeTable();
    for (INDEX i = 0; i < aTable.Count(); i++) {
      // Matches the description itself, not its name.
      if (aTable[i] == pdt) return i;
    }
    return -1;
  }
};


// A snapshot of a statistics record.
struct CStatsSnapshot {
  // The values are copied because the record behind the pointer goes on counting. Tests look only
  // at differences, since strings and records allocated elsewhere share the same counters.
  ULONG ss_ctObjects;
  ULONG ss_ctOperations;
  explicit CStatsSnapshot(const CAllocationStats *pas)
      : ss_ctObjects(pas->as_ctObjects), ss_ctOperations(pas->as_ctOperations) {}
};

} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

TEST_F(CoreTypesTest, EveryValueTypeHasItsCppSizeAndItsMembersInStoredOrder) {
  struct Member {
    const char *strName;
    size_t offset;
    const char *strType;
  };
  struct Case {
    const char *strName;
    size_t size;
    CAllocationStats *pStats;
    // Holds only the expected state of DTF_COREMARK. The check masks the other flags away, so 0
    // means that this bit must be clear, not that the type has no flags.
    ULONG ulMarkFlags;
    std::vector<Member> aMembers;
  };
  const ULONG M = DTF_COREMARK;
  const Case cases[] = {
      {"Vector2l", sizeof(Vector2l), memStatsOf<Vector2l>(), M,
       {{"x", offsetof(Vector2l, x), "SLONG"}, {"y", offsetof(Vector2l, y), "SLONG"}}},
      {"Vector2f", sizeof(Vector2f), memStatsOf<Vector2f>(), 0,
       {{"x", offsetof(Vector2f, x), "FLOAT"}, {"y", offsetof(Vector2f, y), "FLOAT"}}},
      {"Vector3f", sizeof(Vector3f), memStatsOf<Vector3f>(), 0,
       {{"x", offsetof(Vector3f, x), "FLOAT"}, {"y", offsetof(Vector3f, y), "FLOAT"}, {"z", offsetof(Vector3f, z), "FLOAT"}}},
      {"Vector4f", sizeof(Vector4f), memStatsOf<Vector4f>(), 0,
       {{"x", offsetof(Vector4f, x), "FLOAT"},
        {"y", offsetof(Vector4f, y), "FLOAT"},
        {"z", offsetof(Vector4f, z), "FLOAT"},
        {"w", offsetof(Vector4f, w), "FLOAT"}}},
      {"Matrix33f", sizeof(Matrix33f), memStatsOf<Matrix33f>(), 0,
       {{"m00", offsetof(Matrix33f, m00), "FLOAT"},
        {"m01", offsetof(Matrix33f, m01), "FLOAT"},
        {"m02", offsetof(Matrix33f, m02), "FLOAT"},
        {"m10", offsetof(Matrix33f, m10), "FLOAT"},
        {"m11", offsetof(Matrix33f, m11), "FLOAT"},
        {"m12", offsetof(Matrix33f, m12), "FLOAT"},
        {"m20", offsetof(Matrix33f, m20), "FLOAT"},
        {"m21", offsetof(Matrix33f, m21), "FLOAT"},
        {"m22", offsetof(Matrix33f, m22), "FLOAT"}}},
      {"Matrix34f", sizeof(Matrix34f), memStatsOf<Matrix34f>(), 0,
       {{"m00", offsetof(Matrix34f, m00), "FLOAT"},
        {"m01", offsetof(Matrix34f, m01), "FLOAT"},
        {"m02", offsetof(Matrix34f, m02), "FLOAT"},
        {"m03", offsetof(Matrix34f, m03), "FLOAT"},
        {"m10", offsetof(Matrix34f, m10), "FLOAT"},
        {"m11", offsetof(Matrix34f, m11), "FLOAT"},
        {"m12", offsetof(Matrix34f, m12), "FLOAT"},
        {"m13", offsetof(Matrix34f, m13), "FLOAT"},
        {"m20", offsetof(Matrix34f, m20), "FLOAT"},
        {"m21", offsetof(Matrix34f, m21), "FLOAT"},
        {"m22", offsetof(Matrix34f, m22), "FLOAT"},
        {"m23", offsetof(Matrix34f, m23), "FLOAT"}}},
      {"Matrix44f", sizeof(Matrix44f), memStatsOf<Matrix44f>(), 0,
       {{"m00", offsetof(Matrix44f, m00), "FLOAT"},
        {"m01", offsetof(Matrix44f, m01), "FLOAT"},
        {"m02", offsetof(Matrix44f, m02), "FLOAT"},
        {"m03", offsetof(Matrix44f, m03), "FLOAT"},
        {"m10", offsetof(Matrix44f, m10), "FLOAT"},
        {"m11", offsetof(Matrix44f, m11), "FLOAT"},
        {"m12", offsetof(Matrix44f, m12), "FLOAT"},
        {"m13", offsetof(Matrix44f, m13), "FLOAT"},
        {"m20", offsetof(Matrix44f, m20), "FLOAT"},
        {"m21", offsetof(Matrix44f, m21), "FLOAT"},
        {"m22", offsetof(Matrix44f, m22), "FLOAT"},
        {"m23", offsetof(Matrix44f, m23), "FLOAT"},
        {"m30", offsetof(Matrix44f, m30), "FLOAT"},
        {"m31", offsetof(Matrix44f, m31), "FLOAT"},
        {"m32", offsetof(Matrix44f, m32), "FLOAT"},
        {"m33", offsetof(Matrix44f, m33), "FLOAT"}}},
      {"Box1f", sizeof(Box1f), memStatsOf<Box1f>(), 0,
       {{"x0", offsetof(Box1f, x0), "FLOAT"}, {"x1", offsetof(Box1f, x1), "FLOAT"}}},
      {"Box2l", sizeof(Box2l), memStatsOf<Box2l>(), 0,
       {{"x0", offsetof(Box2l, x0), "SLONG"},
        {"y0", offsetof(Box2l, y0), "SLONG"},
        {"x1", offsetof(Box2l, x1), "SLONG"},
        {"y1", offsetof(Box2l, y1), "SLONG"}}},
      {"Box2f", sizeof(Box2f), memStatsOf<Box2f>(), 0,
       {{"x0", offsetof(Box2f, x0), "FLOAT"},
        {"y0", offsetof(Box2f, y0), "FLOAT"},
        {"x1", offsetof(Box2f, x1), "FLOAT"},
        {"y1", offsetof(Box2f, y1), "FLOAT"}}},
      {"Box3f", sizeof(Box3f), memStatsOf<Box3f>(), 0,
       {{"x0", offsetof(Box3f, x0), "FLOAT"},
        {"y0", offsetof(Box3f, y0), "FLOAT"},
        {"z0", offsetof(Box3f, z0), "FLOAT"},
        {"x1", offsetof(Box3f, x1), "FLOAT"},
        {"y1", offsetof(Box3f, y1), "FLOAT"},
        {"z1", offsetof(Box3f, z1), "FLOAT"}}},
      {"Plane4f", sizeof(Plane4f), memStatsOf<Plane4f>(), 0,
       {{"x", offsetof(Plane4f, x), "FLOAT"},
        {"y", offsetof(Plane4f, y), "FLOAT"},
        {"z", offsetof(Plane4f, z), "FLOAT"},
        {"w", offsetof(Plane4f, w), "FLOAT"}}},
      {"Quaternion4f", sizeof(Quaternion4f), memStatsOf<Quaternion4f>(), 0,
       {{"x", offsetof(Quaternion4f, x), "FLOAT"},
        {"y", offsetof(Quaternion4f, y), "FLOAT"},
        {"z", offsetof(Quaternion4f, z), "FLOAT"},
        {"w", offsetof(Quaternion4f, w), "FLOAT"}}},
      {"QuatVect", sizeof(QuatVect), memStatsOf<QuatVect>(), 0,
       {{"q", offsetof(QuatVect, q), "Quaternion4f"}, {"v", offsetof(QuatVect, v), "Vector3f"}}},
      {"Ray3f", sizeof(Ray3f), memStatsOf<Ray3f>(), M,
       {{"pos", offsetof(Ray3f, pos), "Vector3f"}, {"dir", offsetof(Ray3f, dir), "Vector3f"}}},
      {"CPrimitiveDesc", sizeof(CPrimitiveDesc), memStatsOf<CPrimitiveDesc>(), M,
       {{"pd_prtType", offsetof(CPrimitiveDesc, pd_prtType), "PrimitiveType"},
        {"pd_fSizeX", offsetof(CPrimitiveDesc, pd_fSizeX), "FLOAT"},
        {"pd_fSizeY", offsetof(CPrimitiveDesc, pd_fSizeY), "FLOAT"},
        {"pd_fSizeZ", offsetof(CPrimitiveDesc, pd_fSizeZ), "FLOAT"}}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CDataType_Struct *pdts = Struct(cs.strName);
    ASSERT_NE(pdts, nullptr);
    EXPECT_EQ(pdts->dt_slSize, SLONG(cs.size));
    EXPECT_EQ(pdts->dt_iFormat, 1);
    EXPECT_TRUE(pdts->dst_tpBase.IsEmpty());
    // Both must be the same record, not equal ones: only then do allocations made in C++ and
    // through the description add up in one place.
    EXPECT_EQ(pdts->dt_pStats, cs.pStats);
    EXPECT_EQ(pdts->dt_ulFlags & DTF_COREMARK, cs.ulMarkFlags);
    // Ends the test on a wrong count, because the loop indexes the expected members by the
    // registered count.
    ASSERT_EQ(pdts->dst_ctMembers, INDEX(cs.aMembers.size()));
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      const Member &mc = cs.aMembers[size_t(i)];
      const CDataType_StructMember &sm = pdts->dst_pMembers[i];
      SCOPED_TRACE(mc.strName);
      EXPECT_STREQ(sm.GetName(), mc.strName);
      EXPECT_EQ(sm.sm_slOffset, SLONG(mc.offset));
      EXPECT_EQ(NameOf(sm.sm_tpType), mc.strType);
      // Member identifiers are decimal texts counted from 1: in Vector2l, x at index 0 has "1" and
      // y at index 1 has "2".
      EXPECT_EQ(std::string(sm.sm_idID.ConstData()), std::to_string(i + 1));
    }
  }
}

TEST_F(CoreTypesTest, TimeIsOneUnnumberedSquadAndThePrimitiveCarriesItsEditorLabels) {
  CDataType_Struct *pdtsTime = Struct("Time");
  ASSERT_NE(pdtsTime, nullptr);
  EXPECT_EQ(pdtsTime->dt_slSize, SLONG(sizeof(Time)));
  EXPECT_EQ(pdtsTime->dt_ulFlags & DTF_COREMARK, DTF_COREMARK);
  ASSERT_EQ(pdtsTime->dst_ctMembers, 1);
  EXPECT_STREQ(pdtsTime->dst_pMembers[0].GetName(), "value");
  EXPECT_EQ(NameOf(pdtsTime->dst_pMembers[0].sm_tpType), "SQUAD");
  // Unlike the members in the test above, which are numbered from "1", this one must have an empty
  // identifier.
  EXPECT_TRUE(pdtsTime->dst_pMembers[0].sm_idID.IsEmpty());

  CDataType_Struct *pdtsPrimitive = Struct("CPrimitiveDesc");
  ASSERT_NE(pdtsPrimitive, nullptr);
  const char *astrLabels[] = {"Type", "Size X", "Size Y", "Size Z"};
  // Label i belongs to member i in stored order, so "Size X" is compared with index 1, pd_fSizeX.
  for (INDEX i = 0; i < ARRAYCOUNT(astrLabels); i++) {
    EXPECT_STREQ(pdtsPrimitive->dst_pMembers[i].GetLabel(), astrLabels[i]);
  }
}

#pragma GCC diagnostic pop

TEST_F(CoreTypesTest, TheValueTypesPassTheUpdatePassAsRawData) {
  CLogWatch cr;
  const char *astrTypes[] = {"Vector2l", "Vector3f", "Matrix34f", "Box2l", "Box3f", "Plane4f",
                             "QuatVect", "Ray3f",    "Time",      "CPrimitiveDesc"};
  for (const char *strType : astrTypes) {
    SCOPED_TRACE(strType);
    // The table outlives each test, so a type may have been through the update pass before; 1 is
    // expected in either case.
    EXPECT_EQ(mdtUpdateType(CTypePtr(strType), "<root>"), 1);
    // Looked at after the pass, which must have left the raw data flag set, also for nested types
    // such as QuatVect, made of a Quaternion4f and a Vector3f.
    EXPECT_NE(Type(strType)->dt_ulFlags & DTF_RAWDATA, 0u);
  }
  // One watch spans the whole loop, so a message about any of the types fails here.
  EXPECT_TRUE(cr.Texts().empty()) << testing::PrintToString(cr.Texts());
}

TEST_F(CoreTypesTest, ScalarsAndStringsAreSimpleTypesChargedToTheirCppTypes) {
  struct Case {
    const char *strName;
    // The scalars have literal widths, which pins them to a fixed size. IDENT and CString use
    // sizeof because their size is up to the class.
    SLONG slSize;
    ULONG ulFlags;
    CAllocationStats *pStats;
  };
  const Case cases[] = {
      {"CHAR", 1, DTF_RAWDATA, memStatsOf<CHAR>()},     {"UBYTE", 1, DTF_RAWDATA, memStatsOf<UBYTE>()},
      {"SBYTE", 1, DTF_RAWDATA, memStatsOf<SBYTE>()},   {"UWORD", 2, DTF_RAWDATA, memStatsOf<UWORD>()},
      {"SWORD", 2, DTF_RAWDATA, memStatsOf<SWORD>()},   {"ULONG", 4, DTF_RAWDATA, memStatsOf<ULONG>()},
      {"SLONG", 4, DTF_RAWDATA, memStatsOf<SLONG>()},   {"UQUAD", 8, DTF_RAWDATA, memStatsOf<UQUAD>()},
      {"SQUAD", 8, DTF_RAWDATA, memStatsOf<SQUAD>()},   {"FLOAT", 4, DTF_RAWDATA, memStatsOf<FLOAT>()},
      {"DOUBLE", 8, DTF_RAWDATA, memStatsOf<DOUBLE>()}, {"IDENT", SLONG(sizeof(IDENT)), 0, memStatsOf<IDENT>()},
      {"CString", SLONG(sizeof(CString)), 0, memStatsOf<CString>()},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CDataType *pdt = Type(cs.strName);
    ASSERT_NE(pdt, nullptr);
    EXPECT_EQ(pdt->dt_eKind, DTT_SIMPLE);
    EXPECT_EQ(pdt->dt_slSize, cs.slSize);
    // For these types the second width repeats the size; a FLOAT has 4 in both.
    EXPECT_EQ(static_cast<CDataType_Simple *>(pdt)->dsi_slSecondWidth, cs.slSize);
    // The update pass (run by other tests) adds DTF_UPDATED.
    EXPECT_EQ(pdt->dt_ulFlags & ~DTF_UPDATED, cs.ulFlags);
    // The record must be the one C++ allocations of the type use, or the same type would be
    // counted in two places.
    EXPECT_EQ(pdt->dt_pStats, cs.pStats);
    // Both operations must be there for the raw scalars as well, not just for IDENT and CString.
    EXPECT_NE(pdt->GetOperation(DTFN_NEW), nullptr);
    EXPECT_NE(pdt->GetOperation(DTFN_DELETE), nullptr);
  }
}

TEST_F(CoreTypesTest, TypedefsReferToTheRegisteredScalarsAndReferencesToTheirTargets) {
  struct Case {
    const char *strName;
    DataTypeKind eKind;
    const char *strTarget;
  };
  const Case cases[] = {
      {"INDEX", DTT_TYPEDEF, "SLONG"},        {"PIX", DTT_TYPEDEF, "SLONG"},
      {"BOOL", DTT_TYPEDEF, "SLONG"},         {"COLOR", DTT_TYPEDEF, "ULONG"},
      {"CString&", DTT_REFERENCE, "CString"}, {"void*", DTT_POINTER, "void"},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CDataType *pdt = Type(cs.strName);
    ASSERT_NE(pdt, nullptr);
    EXPECT_EQ(pdt->dt_eKind, cs.eKind);
    // Typedef, reference and pointer all keep their target in the same way, so one query serves
    // the three kinds. The comparison is by pointer: INDEX must lead to the very description found
    // as SLONG.
    EXPECT_EQ(mdtGetTargetRef(pdt)->GetType(), Type(cs.strTarget));
  }
  // A typedef has a size of its own to read, and it must agree with the target: 4 bytes for SLONG
  // and for ULONG.
  EXPECT_EQ(Type("INDEX")->dt_slSize, 4);
  EXPECT_EQ(Type("COLOR")->dt_slSize, 4);
  EXPECT_EQ(Type("CResourceFile*"), nullptr) << "member types of the resource classes stay out of the table";
}

TEST_F(CoreTypesTest, VoidAndUnknownAreTheSingleDescriptionsOfTheirKinds) {
  CDataType *pdtVoid = Type("void");
  CDataType *pdtUnknown = Type("Unknown");
  ASSERT_NE(pdtVoid, nullptr);
  ASSERT_NE(pdtUnknown, nullptr);
  EXPECT_EQ(pdtVoid->dt_eKind, DTT_VOID);
  EXPECT_EQ(pdtUnknown->dt_eKind, DTT_UNKNOWN);
  // void has no values, so its size is 0.
  EXPECT_EQ(pdtVoid->dt_slSize, 0);
  EXPECT_EQ(pdtUnknown->dt_pStats, memStatsOf<void>()) << "untyped allocations show under Unknown";
  CLogWatch cr;
  // CTypePtr is built here from a description and two lines below from a name; the pass must
  // accept both. Neither the sizeless types nor a pointer to one may cause a message.
  EXPECT_EQ(mdtUpdateType(CTypePtr(pdtVoid), "<root>"), 1);
  EXPECT_EQ(mdtUpdateType(CTypePtr(pdtUnknown), "<root>"), 1);
  EXPECT_EQ(mdtUpdateType(CTypePtr("void*"), "<root>"), 1);
  EXPECT_TRUE(cr.Texts().empty()) << testing::PrintToString(cr.Texts());
}

TEST_F(CoreTypesTest, EachDescriptionClassIsAnOpaqueTypeThatItsDescriptionsReturn) {
  struct Case {
    const char *strName;
    // The table of cases is filled when the test body runs, after SetUp, so the static pointers
    // already hold what the registration stored in them.
    CDataType *pdtStatic;
    size_t size;
  };
  const Case cases[] = {
      {"CDataType", CDataType::md_pdtClassType, sizeof(CDataType)},
      {"CDataType_Simple", CDataType_Simple::md_pdtClassType, sizeof(CDataType_Simple)},
      {"CDataType_ValueField", CDataType_ValueField::md_pdtClassType, sizeof(CDataType_ValueField)},
      {"CDataType_Pointer", CDataType_Pointer::md_pdtClassType, sizeof(CDataType_Pointer)},
      {"CDataType_Reference", CDataType_Reference::md_pdtClassType, sizeof(CDataType_Reference)},
      {"CDataType_Array", CDataType_Array::md_pdtClassType, sizeof(CDataType_Array)},
      {"CDataType_Function", CDataType_Function::md_pdtClassType, sizeof(CDataType_Function)},
      {"CDataType_Struct", CDataType_Struct::md_pdtClassType, sizeof(CDataType_Struct)},
      {"CDataType_CStaticArray", CDataType_CStaticArray::md_pdtClassType, sizeof(CDataType_CStaticArray)},
      {"CDataType_CStaticStackArray", CDataType_CStaticStackArray::md_pdtClassType, sizeof(CDataType_CStaticStackArray)},
      {"CDataType_CDynamicContainer", CDataType_CDynamicContainer::md_pdtClassType, sizeof(CDataType_CDynamicContainer)},
      {"CDataType_Void", CDataType_Void::md_pdtClassType, sizeof(CDataType_Void)},
      {"CDataType_Unknown", CDataType_Unknown::md_pdtClassType, sizeof(CDataType_Unknown)},
      {"CDataType_SmartPointer", CDataType_SmartPointer::md_pdtClassType, sizeof(CDataType_SmartPointer)},
      {"CDataType_Handle", CDataType_Handle::md_pdtClassType, sizeof(CDataType_Handle)},
      {"CDataType_Typedef", CDataType_Typedef::md_pdtClassType, sizeof(CDataType_Typedef)},
      {"CDataType_ScriptState", CDataType_ScriptState::md_pdtClassType, sizeof(CDataType_ScriptState)},
      {"CDataType_ScriptLatent", CDataType_ScriptLatent::md_pdtClassType, sizeof(CDataType_ScriptLatent)},
      {"CDataTypeFunctions", CDataTypeFunctions::md_pdtClassType, sizeof(CDataTypeFunctions)},
      {"CDataType_ValueFieldEntry", CDataType_ValueFieldEntry::md_pdtClassType, sizeof(CDataType_ValueFieldEntry)},
      {"CDataType_FunctionArgument", CDataType_FunctionArgument::md_pdtClassType, sizeof(CDataType_FunctionArgument)},
      {"CDataType_Hint", CDataType_Hint::md_pdtClassType, sizeof(CDataType_Hint)},
      {"CDataType_StructMember", CDataType_StructMember::md_pdtClassType, sizeof(CDataType_StructMember)},
  };
  // Starts below the first valid position, so the first class only has to be present.
  INDEX iPrevious = -1;
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CDataType *pdt = Type(cs.strName);
    ASSERT_NE(pdt, nullptr);
    // The class's static pointer and the lookup by name must give the same description.
    EXPECT_EQ(pdt, cs.pdtStatic);
    EXPECT_EQ(pdt->dt_eKind, DTT_SIMPLE);
    EXPECT_EQ(pdt->dt_slSize, SLONG(cs.size));
    EXPECT_EQ(static_cast<CDataType_Simple *>(pdt)->dsi_slSecondWidth, SLONG(cs.size));
    // Opaque means size and name only: no function table, and no flags apart from the one the
    // update pass adds.
    EXPECT_EQ(pdt->dt_pdtfFunctions, nullptr);
    EXPECT_EQ(pdt->dt_ulFlags & ~DTF_UPDATED, 0u);
    // Only the order is checked. Other types may lie between two listed ones, so an insertion
    // doesn't break the test but a swap does.
    EXPECT_GT(PositionOf(pdt), iPrevious) << "registered in the listed order";
    iPrevious = PositionOf(pdt);
  }
  // Each description answers with the registration of its own class.
  EXPECT_EQ(Type("Vector3f")->mdGetDataType(), Type("CDataType_Struct"));
  // The answer depends on the kind of description and not on the type described: INDEX is a
  // typedef, so it yields CDataType_Typedef.
  EXPECT_EQ(Type("INDEX")->mdGetDataType(), Type("CDataType_Typedef"));
  EXPECT_EQ(Type("EPlatform")->mdGetDataType(), Type("CDataType_ValueField"));
  // The chain ends in a simple type: CDataType_Struct describes structures, but is itself
  // registered as an opaque simple type.
  EXPECT_EQ(Type("CDataType_Struct")->mdGetDataType(), Type("CDataType_Simple"));
}

TEST_F(CoreTypesTest, TheHandWrittenTypesAreRegisteredInTheirOrder) {
  // The first name is the last one of the class list in
  // EachDescriptionClassIsAnOpaqueTypeThatItsDescriptionsReturn, so the two tests together cover
  // one continuous order.
  const char *astrOrder[] = {"CDataType_StructMember", "CString", "CString&", "CTransString", "CHAR",    "IDENT",
                             "INDEX",                  "COLOR",   "void",     "void*",        "Unknown", "KRPoint",
                             "CObject",                "KRRect",  "CTypePtr", "EPlatform"};
  INDEX iPrevious = -1;
  for (const char *strName : astrOrder) {
    SCOPED_TRACE(strName);
    const INDEX iPosition = PositionOf(Type(strName));
    // Strictly greater, so neither a swapped pair nor a name listed twice can pass.
    EXPECT_GT(iPosition, iPrevious);
    iPrevious = iPosition;
  }
}

TEST_F(CoreTypesTest, ASecondCallRegistersNothing) {
  // SetUp has already registered the core, so the call below is at least the second one in this
  // process.
  const INDEX ctBefore = mdtGetTypeTable().Count();
  CDataType *pdtString = Type("CString");
  mdtRegisterCoreTypes();
  EXPECT_EQ(mdtGetTypeTable().Count(), ctBefore);
  // The description must keep its address too: pointers handed out before a repeated registration
  // stay usable.
  EXPECT_EQ(Type("CString"), pdtString);
}

// Uses plain TEST because the fixture would register the types before the first allocation. When
// other tests have run earlier in the same process the types exist already; the checks still hold,
// as they only compare counts before and after the two blocks are freed.
TEST(CoreTypesRegistration, MemoryAllocatedBeforeRegistrationShowsUnderTheRegisteredTypes) {
  // In a process of its own this runs before the core types exist.
  CString strEarly("allocated before the core types");
  // Allocated without a statistics record, so it should count as untyped and show up under
  // Unknown.
  void *pUntyped = memAllocate(24, nullptr);

  RegisterCore();
  CDataType *pdtString = mdtFindTypeByName("CString");
  CDataType *pdtUnknown = mdtFindTypeByName("Unknown");
  ASSERT_NE(pdtString, nullptr);
  ASSERT_NE(pdtUnknown, nullptr);
  // This identity is what makes early allocations visible: the description points to the record
  // that C++ code was using all along and doesn't start one of its own.
  ASSERT_EQ(pdtString->dt_pStats, memStatsOf<CString>());
  ASSERT_EQ(pdtUnknown->dt_pStats, memStatsOf<void>());
  // The registration allocates strings and untyped records of its own; what counts is that freeing the early
  // blocks takes them out of the registered types' counters.
  const CStatsSnapshot ssString(pdtString->dt_pStats);
  const CStatsSnapshot ssUntyped(pdtUnknown->dt_pStats);
  // Assigning an empty string lets go of the text, which should take one object off the CString
  // counter.
  strEarly = CString();
  // The report comes while the block still exists; memFree then returns the memory. After the
  // free, the pointer must not be handed to the statistics any more.
  memReportFree(pUntyped, nullptr);
  memFree(pUntyped);
  // Exactly one less: with 41 objects in the snapshot, 40 must be left.
  EXPECT_EQ(pdtString->dt_pStats->as_ctObjects, ssString.ss_ctObjects - 1);
  EXPECT_EQ(pdtUnknown->dt_pStats->as_ctObjects, ssUntyped.ss_ctObjects - 1);
}

TEST_F(CoreTypesTest, CreatedValuesStartEmptyAndAreChargedAsTheirTypeSays) {
  // An identifier cell holds the empty identifier, charged to IDENT.
  const CStatsSnapshot ssIdent(memStatsOf<IDENT>());
  // The returned pair holds the object and its type. Deleting needs both, since the address alone
  // doesn't tell what lies there.
  const CMetaPointer mpIdent = mdtCreateValue(Type("IDENT"));
  ASSERT_NE(mpIdent.mp_pObject, nullptr);
  EXPECT_TRUE(static_cast<IDENT *>(mpIdent.mp_pObject)->IsEmpty());
  EXPECT_EQ(memStatsOf<IDENT>()->as_ctObjects, ssIdent.ss_ctObjects + 1);
  mdtDeleteValue(mpIdent.mp_pdtDataType, mpIdent.mp_pObject);
  // Back at the snapshot, so the deletion was charged to the same record as the creation.
  EXPECT_EQ(memStatsOf<IDENT>()->as_ctObjects, ssIdent.ss_ctObjects);

  // A CHAR names no type: it goes to the placeholder, not to CHAR.
  const CStatsSnapshot ssChar(memStatsOf<CHAR>());
  const CStatsSnapshot ssUntyped(memStatsOf<void>());
  const CMetaPointer mpChar = mdtCreateValue(Type("CHAR"));
  ASSERT_NE(mpChar.mp_pObject, nullptr);
  // Compares operations and not objects, because an allocation followed by a free would leave the
  // object count unchanged and go unnoticed.
  EXPECT_EQ(memStatsOf<CHAR>()->as_ctOperations, ssChar.ss_ctOperations);
  EXPECT_EQ(memStatsOf<void>()->as_ctObjects, ssUntyped.ss_ctObjects + 1);
  mdtDeleteValue(mpChar.mp_pdtDataType, mpChar.mp_pObject);
  EXPECT_EQ(memStatsOf<void>()->as_ctObjects, ssUntyped.ss_ctObjects);

  // A string starts empty, an array block of three doubles is three objects and one array of DOUBLE.
  const CMetaPointer mpString = mdtCreateValue(Type("CString"));
  EXPECT_TRUE(static_cast<CString *>(mpString.mp_pObject)->IsEmpty());
  mdtDeleteValue(mpString.mp_pdtDataType, mpString.mp_pObject);
  const CStatsSnapshot ssDouble(memStatsOf<DOUBLE>());
  const CMetaPointer mpDoubles = mdtNewArray(Type("DOUBLE"), 3);
  // Counted by element: one block of three doubles raises the object count by 3, not by 1.
  EXPECT_EQ(memStatsOf<DOUBLE>()->as_ctObjects, ssDouble.ss_ctObjects + 3);
  // A block from mdtNewArray goes back through mdtDeleteArray, which has to take off all three
  // objects again.
  mdtDeleteArray(mpDoubles.mp_pdtDataType, mpDoubles.mp_pObject);
  EXPECT_EQ(memStatsOf<DOUBLE>()->as_ctObjects, ssDouble.ss_ctObjects);
}

TEST_F(CoreTypesTest, ATranslationPairCopiesAndClearsBothStrings) {
  CDataType_Struct *pdts = Struct("CTransString");
  ASSERT_NE(pdts, nullptr);
  EXPECT_EQ(pdts->dt_slSize, SLONG(sizeof(CTransString)));
  // The mask is 0, yet GetOperation must still supply the copy and clear operations that are
  // called further down.
  EXPECT_EQ(pdts->dst_ulOperationMask, 0u);
  ASSERT_EQ(pdts->dst_ctMembers, 2);
  const CDataType_StructMember &smHeader = pdts->dst_pMembers[0];
  const CDataType_StructMember &smValue = pdts->dst_pMembers[1];
  EXPECT_STREQ(smHeader.GetName(), "ts_strHeader");
  EXPECT_STREQ(smHeader.sm_idID.ConstData(), "1");
  EXPECT_EQ(smHeader.sm_ulFlags, 0u);
  EXPECT_STREQ(smValue.GetName(), "ts_strValue");
  EXPECT_STREQ(smValue.sm_idID.ConstData(), "2");
  EXPECT_STREQ(smValue.GetLabel(), "String");
  // Only the value carries this flag; the header's flags are 0.
  EXPECT_EQ(smValue.sm_ulFlags, SMF_SHOWOWNERNAME);
  EXPECT_EQ(smValue.sm_slOffset, SLONG(offsetof(CTransString, ts_strValue)));
  EXPECT_EQ(smValue.sm_tpType.GetType(), Type("CString"));

  const CTransString tsSource(CString("Installer.Title"), CString("Setup"));
  // The target has to be a constructed value before the copy, since the operation works on two
  // existing strings.
  const CMetaPointer mp = mdtCreateValue(pdts);
  CTransString &tsCopy = *static_cast<CTransString *>(mp.mp_pObject);
  // Operations are stored under a general function type, so the caller casts to the signature that
  // belongs to the operation. The arguments are the target's type and address, followed by the
  // source's type and address.
  reinterpret_cast<FTypeCopy>(pdts->GetOperation(DTFN_COPY))(pdts, &tsCopy, pdts, &tsSource);
  EXPECT_STREQ(tsCopy.ts_strHeader.ConstData(), "Installer.Title");
  EXPECT_STREQ(tsCopy.ts_strValue.ConstData(), "Setup");
  // Clearing empties the strings but leaves the object in place, so it still has to be deleted at
  // the end.
  reinterpret_cast<FTypeObject>(pdts->GetOperation(DTFN_CLEAR))(pdts, &tsCopy);
  EXPECT_TRUE(tsCopy.ts_strHeader.IsEmpty());
  EXPECT_TRUE(tsCopy.ts_strValue.IsEmpty());
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(CoreTypesTest, GeometryRecordsAreSlongMembersAndCanBeFreedByType) {
  struct Case {
    const char *strName;
    SLONG slSize;
    CAllocationStats *pStats;
    std::vector<const char *> astrMembers;
  };
  const Case cases[] = {
      {"KRPoint", SLONG(sizeof(KRPoint)), memStatsOf<KRPoint>(), {"pt_slX", "pt_slY"}},
      {"KRRect", SLONG(sizeof(KRRect)), memStatsOf<KRRect>(), {"rc_slLeft", "rc_slTop", "rc_slRight", "rc_slBottom"}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CDataType_Struct *pdts = Struct(cs.strName);
    ASSERT_NE(pdts, nullptr);
    EXPECT_EQ(pdts->dt_slSize, cs.slSize);
    ASSERT_EQ(pdts->dst_ctMembers, INDEX(cs.astrMembers.size()));
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      EXPECT_STREQ(pdts->dst_pMembers[i].GetName(), cs.astrMembers[size_t(i)]);
      // The members are 4-byte SLONGs without gaps, so rc_slBottom at index 3 must lie at offset
      // 12.
      EXPECT_EQ(pdts->dst_pMembers[i].sm_slOffset, SLONG(4 * i));
      EXPECT_EQ(std::string(pdts->dst_pMembers[i].sm_idID.ConstData()), std::to_string(i + 1));
      EXPECT_EQ(NameOf(pdts->dst_pMembers[i].sm_tpType), "SLONG");
    }
    // Taken anew for each row, right before the creation, so earlier allocations of the same type
    // don't matter.
    const CStatsSnapshot ss(cs.pStats);
    const CMetaPointer mp = mdtCreateValue(pdts);
    EXPECT_EQ(cs.pStats->as_ctObjects, ss.ss_ctObjects + 1);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    EXPECT_EQ(cs.pStats->as_ctObjects, ss.ss_ctObjects) << "a created record is freed again";
  }
}

TEST_F(CoreTypesTest, TheVectorTypeIsFoundByItsQuery) {
  CDataType *pdt = mdtGetVector3fType();
  ASSERT_NE(pdt, nullptr);
  // The query must hand out the registered description itself, not a second one of the same
  // layout.
  EXPECT_EQ(pdt, Type("Vector3f"));
  EXPECT_EQ(pdt->dt_slSize, SLONG(sizeof(Vector3f)));
}

TEST_F(CoreTypesTest, ObjectAndTypeReferenceHaveTheirOperations) {
  CDataType_Struct *pdtsObject = Struct("CObject");
  ASSERT_NE(pdtsObject, nullptr);
  // Registration must also fill the static pointer of the class, so that C++ code and the lookup
  // by name reach the same description.
  EXPECT_EQ(CObject::md_pdtClassType, pdtsObject);
  // The mask is compared as a whole: these two operations must be set and no other.
  EXPECT_EQ(pdtsObject->dst_ulOperationMask, DTFN_DELETE | DTFN_GETMOSTDERIVED);
  EXPECT_TRUE(pdtsObject->dst_tpBase.IsEmpty());

  CDataType_Struct *pdtsTypePtr = Struct("CTypePtr");
  ASSERT_NE(pdtsTypePtr, nullptr);
  const CMetaPointer mp = mdtCreateValue(pdtsTypePtr);
  CTypePtr &tp = *static_cast<CTypePtr *>(mp.mp_pObject);
  // A newly created reference names no type yet, so the FLOAT found after the copy can only come
  // from the source.
  EXPECT_TRUE(tp.IsEmpty());
  const CTypePtr tpSource(Type("FLOAT"));
  // Same order of arguments as for the translation pair: target type, target, source type, source.
  reinterpret_cast<FTypeCopy>(pdtsTypePtr->GetOperation(DTFN_COPY))(pdtsTypePtr, &tp, pdtsTypePtr, &tpSource);
  EXPECT_EQ(tp.GetType(), Type("FLOAT"));
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(CoreTypesTest, EnumerationsListTheirValuesAndLabels) {
  struct Entry {
    INDEX iValue;
    const char *strName;
    const char *strLabel;
  };
  struct Case {
    const char *strName;
    INDEX iFormat;
    // Tells whether the registration marks the values as combinable. It can't be derived from the
    // numbers: ConsoleMessageType has the values 1, 2, 4 up to 64 and still expects FALSE.
    BOOL bFlagSet;
    std::vector<Entry> aEntries;
  };
  // Nameless entries count as well. EPlatform lists five, with PLA_PC at index 2 and PLA_XBOX at
  // index 3, and those at 0, 1 and 4 have the value 0 and empty texts. An entry's index is
  // therefore not its value.
  const Case cases[] = {
      {"EPlatform", 0, TRUE, {{0, "", ""}, {0, "", ""}, {1, "PLA_PC", "PC"}, {2, "PLA_XBOX", "Xbox"}, {0, "", ""}}},
      {"PrimitiveType",
       0,
       FALSE,
       {{0, "PRT_SPHERE", "Sphere"},
        {1, "PRT_BOX", "Box"},
        {2, "PRT_CAPSULE", "Capsule"},
        {3, "PRT_CYLINDER", "Cylinder"},
        {4, "PRT_CONE", "Cone"},
        {5, "PRT_ELIPSOID", "Elipsoid"}}},
      {"ConsoleMessageType",
       0,
       FALSE,
       {{0, "CMT_NONE", "None"},
        {1, "CMT_LOG", "Log"},
        {2, "CMT_TRACE", "Trace"},
        {4, "CMT_INFO", "Info"},
        {8, "CMT_DEBUG", "Debug"},
        {16, "CMT_WARNING", "Warning"},
        {32, "CMT_ERROR", "Error"},
        {64, "CMT_FATAL", "Fatal"}}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CDataType *pdt = Type(cs.strName);
    ASSERT_NE(pdt, nullptr);
    ASSERT_EQ(pdt->dt_eKind, DTT_VALUEFIELD);
    // The cast is valid only because the kind was asserted on the line before.
    const CDataType_ValueField *pdtvf = static_cast<CDataType_ValueField *>(pdt);
    EXPECT_EQ(pdt->dt_iFormat, cs.iFormat);
    EXPECT_EQ(pdt->dt_slSize, 4);
    EXPECT_EQ(pdtvf->dvf_bFlagSet, cs.bFlagSet);
    // Stops on a wrong count, as the loop below reads the expected entries by the registered
    // number.
    ASSERT_EQ(pdtvf->dvf_ctEntries, INDEX(cs.aEntries.size()));
    for (INDEX i = 0; i < pdtvf->dvf_ctEntries; i++) {
      const Entry &en = cs.aEntries[size_t(i)];
      EXPECT_EQ(pdtvf->dvf_pEntries[i].vfe_iValue, en.iValue);
      // Name and label are separate texts: code uses "CMT_LOG", while "Log" is for display.
      EXPECT_STREQ(pdtvf->dvf_pEntries[i].vfe_strName.ConstData(), en.strName);
      EXPECT_STREQ(pdtvf->dvf_pEntries[i].vfe_strDisplayName.ConstData(), en.strLabel);
    }
  }
}

// Follows a value through creation, direct changes to its members and the post-change call, which
// must correct whatever doesn't fit the chosen shape.
TEST_F(CoreTypesTest, APrimitiveIsCreatedAsAUnitSphereAndValidatedAfterAChange) {
  struct Case {
    PrimitiveType prtType;
    FLOAT afSizes[3];
    PrimitiveType prtExpected;
    FLOAT afExpected[3];
  };
  // An ellipsoid of 4, 5, 6 falls back to a sphere of 1, 1, 1. A capsule of 2, 1, 5 keeps its type
  // and ends with 2 in all three sizes. A box with -1 for X gets 0 there and keeps its 2 and 3.
  const Case cases[] = {
      {PRT_ELIPSOID, {4, 5, 6}, PRT_SPHERE, {1, 1, 1}},
      {PRT_CAPSULE, {2, 1, 5}, PRT_CAPSULE, {2, 2, 2}},
      {PRT_BOX, {-1, 2, 3}, PRT_BOX, {0, 2, 3}},
  };
  CDataType *pdt = Type("CPrimitiveDesc");
  ASSERT_NE(pdt, nullptr);
  for (const Case &cs : cases) {
    SCOPED_TRACE(INDEX(cs.prtType));
    // Each row creates its own value, so a correction made for one shape can't leak into the next.
    const CMetaPointer mp = mdtCreateValue(pdt);
    CPrimitiveDesc &pd = *static_cast<CPrimitiveDesc *>(mp.mp_pObject);
    // Checked before any change: type and X size must come from the creation itself.
    EXPECT_EQ(pd.pd_prtType, PRT_SPHERE);
    EXPECT_EQ(pd.pd_fSizeX, 1.0f);
    pd.pd_prtType = cs.prtType;
    pd.pd_fSizeX = cs.afSizes[0];
    pd.pd_fSizeY = cs.afSizes[1];
    pd.pd_fSizeZ = cs.afSizes[2];
    // Only pd_fSizeX is named as the changed member, yet the type and the other sizes must be
    // corrected too, so the validation looks at the whole record. The expected answer is 0.
    EXPECT_EQ(mdtCallPostChange(pdt, &pd, Type("FLOAT"), &pd.pd_fSizeX), 0);
    EXPECT_EQ(pd.pd_prtType, cs.prtExpected);
    EXPECT_EQ(pd.pd_fSizeX, cs.afExpected[0]);
    EXPECT_EQ(pd.pd_fSizeY, cs.afExpected[1]);
    EXPECT_EQ(pd.pd_fSizeZ, cs.afExpected[2]);
    // The checks in the loop are EXPECTs, so this line is reached and the value freed even when
    // one of them fails.
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}
