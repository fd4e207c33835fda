// The core's hand-written registration, in the order in which later registrations and the metadata file code
// rely on finding the types. Every type's statistics are the record of its C++ type (memStatsOf<T>()), the
// one that the string heap, the identifier table and the containers charge from the first allocation of the
// run, so what was allocated before this registration shows under the registered type.

#include "core/meta/CoreTypes.h"

#include "core/meta/CoreFileOperations.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeChecksum.h"

#include <cstddef>
#include <initializer_list>

namespace {

// The values whose creation names no type: they are charged to the placeholder type "Unknown". Left
// uninitialised, as the C++ scalars are.
template <class T> struct CUntypedValue {
  static CMetaPointer New(CDataType *pdt, INDEX ct) {
    if (ct < 0) return CMetaPointer(pdt, memAllocate(sizeof(T), nullptr));
    return CMetaPointer(pdt, memAllocateArray(sizeof(T) * size_t(ct), ct, nullptr));
  }
  static void Delete(CDataType *, void *pValue, INDEX ct) {
    if (pValue == nullptr) return;
    if (ct < 0) {
      memReportFree(pValue, nullptr);
      memFree(pValue);
      return;
    }
    memReportFreeArray(pValue, nullptr);
    memFreeArray(pValue);
  }
};

// 1. A description class is an opaque value of its class's size; its mdGetDataType returns this type.
template <class T> void RegisterDescriptionClass() {
  T::md_pdtClassType = mdRegisterSimpleType(T::md_strClassName, 1, nullptr, SLONG(sizeof(T)), 0, memStatsOf<T>());
}

void RegisterDescriptionClasses() {
  RegisterDescriptionClass<CDataType>();
  RegisterDescriptionClass<CDataType_Simple>();
  RegisterDescriptionClass<CDataType_ValueField>();
  RegisterDescriptionClass<CDataType_Pointer>();
  RegisterDescriptionClass<CDataType_Reference>();
  RegisterDescriptionClass<CDataType_Array>();
  RegisterDescriptionClass<CDataType_Function>();
  RegisterDescriptionClass<CDataType_Struct>();
  RegisterDescriptionClass<CDataType_CStaticArray>();
  RegisterDescriptionClass<CDataType_CStaticStackArray>();
  RegisterDescriptionClass<CDataType_CDynamicContainer>();
  RegisterDescriptionClass<CDataType_Void>();
  RegisterDescriptionClass<CDataType_Unknown>();
  RegisterDescriptionClass<CDataType_SmartPointer>();
  RegisterDescriptionClass<CDataType_Handle>();
  RegisterDescriptionClass<CDataType_Typedef>();
  RegisterDescriptionClass<CDataType_ScriptState>();
  RegisterDescriptionClass<CDataType_ScriptLatent>();
  RegisterDescriptionClass<CDataTypeFunctions>();
  RegisterDescriptionClass<CDataType_ValueFieldEntry>();
  RegisterDescriptionClass<CDataType_FunctionArgument>();
  RegisterDescriptionClass<CDataType_Hint>();
  RegisterDescriptionClass<CDataType_StructMember>();
}

// A struct whose registration gives no operation mask keeps a mask of 0, whatever operations it has.
void FinishWithoutMask(CMetaClassBuilder &mcb) { mcb.Finish()->dst_ulOperationMask = 0; }

// 2. The string, its reference, and the translation pair.
void RegisterStrings() {
  using Ops = CMetaOperations<CString>;
  CDataType *pdtString = mdRegisterSimpleType(
      "CString", 1,
      mdNewOperations({{DTFN_NEW, &Ops::New},
                       {DTFN_DELETE, &Ops::Delete},
                       {DTFN_COPY, &Ops::Copy},
                       {DTFN_CLEAR, &Ops::Clear},
                       {DTFN_READ, &mdReadStringValue},
                       {DTFN_SKIP, &mdSkipStringValue},
                       {DTFN_WRITE, &mdWriteStringValue},
                       {DTFN_CONSTRUCT, &Ops::Construct},
                       {DTFN_DESTRUCT, &Ops::Destruct}}),
      SLONG(sizeof(CString)), 0, memStatsOf<CString>());
  mdtRegisterType(memNew<CDataType_Reference>("CString&", 1, CTypePtr(pdtString), 0UL));

  using TsOps = CMetaOperations<CTransString>;
  CMetaClassBuilder mcb("CTransString", nullptr, 1, SLONG(sizeof(CTransString)), memStatsOf<CTransString>(),
                        nullptr);
  mcb.Member(CTypePtr(pdtString), "ts_strHeader", offsetof(CTransString, ts_strHeader), "1");
  mcb.Member(CTypePtr(pdtString), "ts_strValue", offsetof(CTransString, ts_strValue), "2")
      .Label("String")
      .Flags(SMF_SHOWOWNERNAME);
  mcb.Operation(DTFN_NEW, &TsOps::New);
  mcb.Operation(DTFN_DELETE, &TsOps::Delete);
  mcb.Operation(DTFN_COPY, &TsOps::Copy);
  mcb.Operation(DTFN_CLEAR, &TsOps::Clear);
  mcb.Operation(DTFN_READ, &mdReadTransStringValue);
  mcb.Operation(DTFN_SKIP, &mdSkipTransStringValue);
  mcb.Operation(DTFN_WRITE, &mdWriteTransStringValue);
  mcb.Operation(DTFN_CONSTRUCT, &TsOps::Construct);
  mcb.Operation(DTFN_DESTRUCT, &TsOps::Destruct);
  FinishWithoutMask(mcb);
}

// 3. The scalars: raw data, their values charged to their own statistics.
template <class T> CDataType *RegisterScalar(const char *strName) {
  using Ops = CMetaOperations<T>;
  return mdRegisterSimpleType(strName, 1, mdNewOperations({{DTFN_NEW, &Ops::New}, {DTFN_DELETE, &Ops::Delete}}),
                              SLONG(sizeof(T)), DTF_RAWDATA, memStatsOf<T>());
}
// The 32-bit integers, which read, skip and write themselves.
template <class T> CDataType *RegisterLong(const char *strName) {
  using Ops = CMetaOperations<T>;
  return mdRegisterSimpleType(strName, 1,
                              mdNewOperations({{DTFN_NEW, &Ops::New},
                                               {DTFN_DELETE, &Ops::Delete},
                                               {DTFN_READ, &mdReadLongValue},
                                               {DTFN_SKIP, &mdSkipLongValue},
                                               {DTFN_WRITE, &mdWriteLongValue}}),
                              SLONG(sizeof(T)), DTF_RAWDATA, memStatsOf<T>());
}
// The same for a scalar whose created values name no type.
template <class T> CDataType *RegisterUntypedScalar(const char *strName) {
  using Ops = CUntypedValue<T>;
  return mdRegisterSimpleType(strName, 1, mdNewOperations({{DTFN_NEW, &Ops::New}, {DTFN_DELETE, &Ops::Delete}}),
                              SLONG(sizeof(T)), DTF_RAWDATA, memStatsOf<T>());
}

struct CScalars {
  CDataType *sc_pdtSLONG;
  CDataType *sc_pdtULONG;
};

CScalars RegisterScalars() {
  CScalars sc;
  RegisterUntypedScalar<CHAR>("CHAR");
  RegisterScalar<UBYTE>("UBYTE");
  RegisterScalar<SBYTE>("SBYTE");
  RegisterScalar<UWORD>("UWORD");
  RegisterScalar<SWORD>("SWORD");
  sc.sc_pdtULONG = RegisterLong<ULONG>("ULONG");
  sc.sc_pdtSLONG = RegisterLong<SLONG>("SLONG");
  RegisterUntypedScalar<UQUAD>("UQUAD");
  RegisterUntypedScalar<SQUAD>("SQUAD");
  RegisterScalar<FLOAT>("FLOAT");
  RegisterScalar<DOUBLE>("DOUBLE");
  // An identifier is a pointer into the identifier table, not raw data; a new cell is the empty identifier,
  // and a copy names the same identifier (a clone of a record must keep its names).
  using IdOps = CMetaOperations<IDENT>;
  mdRegisterSimpleType("IDENT", 1,
                       mdNewOperations({{DTFN_NEW, &IdOps::New},
                                        {DTFN_DELETE, &IdOps::Delete},
                                        {DTFN_COPY, &IdOps::Copy},
                                        {DTFN_READ, &mdReadIdentValue},
                                        {DTFN_SKIP, &mdSkipIdentValue},
                                        {DTFN_WRITE, &mdWriteIdentValue},
                                        {DTFN_COLLECT, &mdCollectIdentValue},
                                        {DTFN_CONSTRUCT, &IdOps::Construct},
                                        {DTFN_DESTRUCT, &IdOps::Destruct}}),
                       SLONG(sizeof(IDENT)), 0, memStatsOf<IDENT>());
  return sc;
}

// 4. The typedefs refer to the registered descriptions directly.
void RegisterTypedefs(const CScalars &sc) {
  mdRegisterTypedef("INDEX", CTypePtr(sc.sc_pdtSLONG), SLONG(sizeof(INDEX)));
  mdRegisterTypedef("PIX", CTypePtr(sc.sc_pdtSLONG), SLONG(sizeof(SLONG)));
  mdRegisterTypedef("BOOL", CTypePtr(sc.sc_pdtSLONG), SLONG(sizeof(BOOL)));
  mdRegisterTypedef("COLOR", CTypePtr(sc.sc_pdtULONG), SLONG(sizeof(COLOR)));
}

// 5. The single "void" and "Unknown" descriptions that the update pass accepts. Untyped allocations are
// charged to the placeholder record, which "Unknown" shows.
void RegisterVoidAndUnknown() {
  mdtRegisterType(memNew<CDataType_Void>(0UL));
  mdtRegisterType(memNew<CDataType_Pointer>("void*", 1, CTypePtr("void"), 0UL));
  CDataType *pdtUnknown = memNew<CDataType_Unknown>(0UL);
  pdtUnknown->dt_pStats = memStatsOf<void>();
  mdtRegisterType(pdtUnknown);
}

// 6 and 9. The geometry records: SLONG members with the persistent IDs 1, 2, ... in order. They are created
// by type and, so that such a value can be freed again, deleted by type as well.
struct CRecordMember {
  const char *rm_strName;
  size_t rm_offset;
};

template <class T>
void RegisterRecord(const char *strName, std::initializer_list<CRecordMember> aMembers, CDataType *pdtSLONG) {
  using Ops = CMetaOperations<T>;
  CMetaClassBuilder mcb(strName, nullptr, 1, SLONG(sizeof(T)), memStatsOf<T>(), nullptr);
  INDEX iID = 1;
  for (const CRecordMember &rm : aMembers) {
    mcb.Member(CTypePtr(pdtSLONG), rm.rm_strName, rm.rm_offset, strFromIndex(iID++).ConstData());
  }
  mcb.Operation(DTFN_NEW, &Ops::New);
  mcb.Operation(DTFN_DELETE, &Ops::Delete);
  FinishWithoutMask(mcb);
}

// 8. The root of the metadata objects: delete and most-derived class through its virtual functions.
void RegisterObject() {
  CMetaClassBuilder mcb("CObject", nullptr, 1, SLONG(sizeof(CObject)), memStatsOf<CObject>(),
                        &CObject::md_pdtClassType);
  mcb.GeneratedOperations<CObject, 0>();
  mcb.Finish();
}

// 10. A type reference as a value: a new one is empty, a copy refers to the same type.
void RegisterTypeReference() {
  using Ops = CMetaOperations<CTypePtr>;
  CMetaClassBuilder mcb("CTypePtr", nullptr, 1, SLONG(sizeof(CTypePtr)), memStatsOf<CTypePtr>(), nullptr);
  mcb.Operation(DTFN_NEW, &Ops::New);
  mcb.Operation(DTFN_DELETE, &Ops::Delete);
  mcb.Operation(DTFN_CONSTRUCT, &Ops::Construct);
  mcb.Operation(DTFN_COPY, &Ops::Copy);
  mcb.Operation(DTFN_READ, &mdReadTypePtrValue);
  mcb.Operation(DTFN_SKIP, &mdSkipTypePtrValue);
  mcb.Operation(DTFN_WRITE, &mdWriteTypePtrValue);
  mcb.Operation(DTFN_COLLECT, &mdCollectTypePtrValue);
  FinishWithoutMask(mcb);
}

// 12. The platform set: two blank entries, the two platforms, a third blank entry.
void RegisterPlatforms() {
  CMetaEnumBuilder meb("EPlatform", SLONG(sizeof(EPlatform)), TRUE, memStatsOf<EPlatform>());
  meb.Value(0, "", "");
  meb.Value(0, "", "");
  meb.Value(PLA_PC, "PLA_PC", "PC");
  meb.Value(PLA_XBOX, "PLA_XBOX", "Xbox");
  meb.Value(0, "", "");
  meb.Finish();
}

} // namespace

void mdtRegisterCoreTypes() {
  // The core main calls it once; a repeated call must not register every core type a second time.
  static bool s_bRegistered = false;
  if (s_bRegistered) return;
  s_bRegistered = true;
  // Every type that the update pass reaches gets its checksum cached, for the script module loader.
  mdtSetFormatChecksumHook(&mdtGetTypeChecksum);

  RegisterDescriptionClasses();
  RegisterStrings();
  const CScalars sc = RegisterScalars();
  RegisterTypedefs(sc);
  RegisterVoidAndUnknown();
  RegisterRecord<KRPoint>("KRPoint", {{"pt_slX", offsetof(KRPoint, pt_slX)}, {"pt_slY", offsetof(KRPoint, pt_slY)}},
                          sc.sc_pdtSLONG);
  RegisterObject();
  RegisterRecord<KRRect>("KRRect",
                         {{"rc_slLeft", offsetof(KRRect, rc_slLeft)},
                          {"rc_slTop", offsetof(KRRect, rc_slTop)},
                          {"rc_slRight", offsetof(KRRect, rc_slRight)},
                          {"rc_slBottom", offsetof(KRRect, rc_slBottom)}},
                         sc.sc_pdtSLONG);
  RegisterTypeReference();
  RegisterPlatforms();
}
