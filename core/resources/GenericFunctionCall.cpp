#include "core/resources/GenericFunctionCall.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Ident.h"
#include "core/base/ProfileScope.h"
#include "core/base/Profiler.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/CallStub.h"
#include "core/meta/Globals.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "core/resources/VariantImp.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The profiler knows a section by the address of its name.
constexpr const char *VM_PROFILE_SECTION = "vmGenericFunctionCall";

CScriptCallHooks g_sch = {};

// ---- the data stack --------------------------------------------------------------------------------------

// The stack used while no script machine has installed its own.
struct CDefaultStack {
  alignas(16) UBYTE ds_aubData[VM_DEFAULT_STACK_SIZE];
  CCallStack ds_cs;
};

CDefaultStack &DefaultStack() {
  static CDefaultStack s_ds = {};
  s_ds.ds_cs.cs_pubData = s_ds.ds_aubData;
  return s_ds;
}

CCallStack &GetDataStack() {
  CCallStack *pcs = mdGetCallStack();
  if (pcs != nullptr) return *pcs;
  CCallStack &cs = DefaultStack().ds_cs;
  mdSetCallStack(&cs);
  return cs;
}

// The room of the stack; unknown (-1) for a stack that the script machine owns.
INDEX CapacityOf(const CCallStack &cs) { return &cs == &DefaultStack().ds_cs ? VM_DEFAULT_STACK_SIZE : -1; }

// ---- values by type --------------------------------------------------------------------------------------

// What a value is on the stack, by its type with typedefs replaced.
enum EStackKind {
  SK_OTHER,
  SK_VOID,
  SK_UBYTE,
  SK_SBYTE,
  SK_UWORD,
  SK_SWORD,
  SK_ULONG,
  SK_SLONG,
  SK_ENUM,
  SK_FLOAT,
  SK_DOUBLE,
  SK_IDENT,
  SK_STRING,
  SK_VARIANT,
  SK_VECTOR,
  SK_QUATERNION,
  SK_PLACEMENT,
  SK_HANDLE,
  SK_POINTER,
  SK_SMARTPOINTER,
};

// Values that are objects constructed in place: the stubs use them where they are, in their aligned slots.
static_assert(alignof(CString) <= MD_STACK_ALIGNMENT && alignof(CVariant) <= MD_STACK_ALIGNMENT &&
              alignof(CSmartPointer) <= MD_STACK_ALIGNMENT);
static_assert(alignof(Vector3f) <= MD_STACK_ALIGNMENT && alignof(QuatVect) <= MD_STACK_ALIGNMENT &&
              alignof(DOUBLE) <= MD_STACK_ALIGNMENT);

bool IsIntegerKind(EStackKind eKind) { return eKind >= SK_UBYTE && eKind <= SK_SLONG; }

struct CNamedKind {
  const char *nk_strName;
  EStackKind nk_eKind;
  SLONG nk_slSize;
};

// The described types whose values the call knows by name; a description of another size is not taken.
const CNamedKind g_ankKinds[] = {
    {"UBYTE", SK_UBYTE, 1},
    {"SBYTE", SK_SBYTE, 1},
    {"UWORD", SK_UWORD, 2},
    {"SWORD", SK_SWORD, 2},
    {"ULONG", SK_ULONG, 4},
    {"SLONG", SK_SLONG, 4},
    {"FLOAT", SK_FLOAT, 4},
    {"DOUBLE", SK_DOUBLE, 8},
    {"IDENT", SK_IDENT, SLONG(sizeof(IDENT))},
    {"CString", SK_STRING, SLONG(sizeof(CString))},
    {"CVariant", SK_VARIANT, SLONG(sizeof(CVariant))},
    {"Vector3f", SK_VECTOR, SLONG(sizeof(Vector3f))},
    {"Quaternion4f", SK_QUATERNION, SLONG(sizeof(Quaternion4f))},
    {"QuatVect", SK_PLACEMENT, SLONG(sizeof(QuatVect))},
};

CDataType *WithoutTypedefs(CDataType *pdt) {
  for (INDEX i = 0; pdt != nullptr && pdt->dt_eKind == DTT_TYPEDEF; i++) {
    if (i >= MD_MAX_BASE_CHAIN) {
      DBG_CODEGUARD_ONCE();
      return nullptr;
    }
    pdt = static_cast<CDataType_Typedef *>(pdt)->dtd_tpAliased.GetType();
  }
  return pdt;
}

EStackKind KindOfNamed(const CDataType *pdt) {
  for (const CNamedKind &nk : g_ankKinds) {
    if (strCompare(pdt->GetNameText(), nk.nk_strName) != 0) continue;
    return pdt->dt_slSize == nk.nk_slSize ? nk.nk_eKind : SK_OTHER;
  }
  return SK_OTHER;
}

EStackKind KindOf(const CDataType *pdt) {
  if (pdt == nullptr) return SK_OTHER;
  switch (pdt->dt_eKind) {
  case DTT_VOID: return SK_VOID;
  case DTT_VALUEFIELD:
    return pdt->dt_slSize == 1 || pdt->dt_slSize == 2 || pdt->dt_slSize == 4 ? SK_ENUM : SK_OTHER;
  case DTT_HANDLE: return pdt->dt_slSize == SLONG(sizeof(ULONG)) ? SK_HANDLE : SK_OTHER;
  case DTT_POINTER: return pdt->dt_slSize == SLONG(sizeof(void *)) ? SK_POINTER : SK_OTHER;
  case DTT_SMARTPOINTER: return pdt->dt_slSize == SLONG(sizeof(CSmartPointer)) ? SK_SMARTPOINTER : SK_OTHER;
  case DTT_SIMPLE:
  case DTT_STRUCT: return KindOfNamed(pdt);
  default: return SK_OTHER;
  }
}

// The class a handle, pointer or smart pointer type refers to.
CDataType *TargetClassOf(CDataType *pdt) {
  CTypePtr *ptp = mdtGetTargetRef(pdt);
  return ptp != nullptr ? WithoutTypedefs(ptp->GetType()) : nullptr;
}

// Two classes are related when one is the other or derives from it.
bool AreRelated(CDataType *pdt1, CDataType *pdt2) {
  if (pdt1 == nullptr || pdt2 == nullptr) return false;
  return mdtIsDerivedFrom(pdt1, pdt2) || mdtIsDerivedFrom(pdt2, pdt1);
}

const char *NameOf(const CDataType *pdt) { return pdt != nullptr ? pdt->GetNameText() : ""; }

CFormatArg QuotedName(const char *strName) { return fmtSpec(strName != nullptr ? strName : "", "q"); }

template <class T> void Store(UBYTE *pub, const T &value) { std::memcpy(pub, &value, sizeof(T)); }
template <class T> T Load(const UBYTE *pub) {
  T value;
  std::memcpy(&value, pub, sizeof(T));
  return value;
}

// Toward zero, as a 32-bit integer would take it: a NaN gives 0 and a value beyond the range stops at its
// ends, where the bare conversion would be undefined.
SQUAD FloatToInteger(FLOAT f, SQUAD sqMax) {
  if (std::isnan(f)) return 0;
  const DOUBLE d = std::trunc(DOUBLE(f));
  if (d < -2147483648.0) return -2147483648LL;
  if (d > DOUBLE(sqMax)) return sqMax;
  return SQUAD(d);
}

// A DOUBLE beyond FLOAT's range becomes an infinity, where the bare conversion would be undefined.
FLOAT DoubleToFloat(DOUBLE d) {
  if (d > FLT_MAX) return INFINITY;
  if (d < -FLT_MAX) return -INFINITY;
  return FLOAT(d);
}

// ---- the frame -------------------------------------------------------------------------------------------

// One value of the frame: a parameter record or the result slot.
struct CSlot {
  CDataType *sl_pdtDeclared = nullptr; // named in messages
  CDataType *sl_pdtType = nullptr;     // typedefs replaced
  EStackKind sl_eKind = SK_VOID;
  INDEX sl_iWidth = 0;  // the value's size
  INDEX sl_ctBytes = 0; // the stack bytes it takes: its size padded to the stack's alignment
  INDEX sl_iOffset = 0; // from the frame's base
};

constexpr INDEX StackBytesOf(INDEX iSize) { return INDEX(mdStackSlotSize(size_t(iSize))); }

CSlot SlotOf(const CTypePtr &tp) {
  CSlot sl;
  sl.sl_pdtDeclared = tp.Resolve();
  sl.sl_pdtType = WithoutTypedefs(sl.sl_pdtDeclared);
  sl.sl_eKind = KindOf(sl.sl_pdtType);
  sl.sl_iWidth = sl.sl_eKind == SK_VOID || sl.sl_pdtDeclared->dt_slSize < 0 ? 0 : INDEX(sl.sl_pdtDeclared->dt_slSize);
  sl.sl_ctBytes = StackBytesOf(sl.sl_iWidth);
  return sl;
}

// The object pointer, and the word a script function's frame has above it.
constexpr INDEX VM_POINTER_BYTES = StackBytesOf(INDEX(sizeof(void *)));
constexpr INDEX VM_SCRIPT_WORD_BYTES = StackBytesOf(INDEX(sizeof(ULONG)));

// Where the call lays its values (core/meta/CallStub.h): the parameter records from record 0 (deepest) up,
// the result slot, the object pointer and, for a script function, a zero word; each in its padded slot.
struct CFrame {
  CDataType_Function *fr_pdtf = nullptr;
  std::vector<CSlot> fr_aslRecords;
  CSlot fr_slResult;
  INDEX fr_iBase = 0; // stack offset of record 0
  INDEX fr_ctRecordBytes = 0;

  const char *Name() const { return fr_pdtf->GetNameText(); }
  INDEX Count() const { return INDEX(fr_aslRecords.size()); }
  UBYTE *At(const CCallStack &cs, const CSlot &sl) const { return cs.cs_pubData + fr_iBase + sl.sl_iOffset; }
  INDEX RecordsEnd() const { return fr_iBase + fr_ctRecordBytes; }
  INDEX ResultEnd() const { return RecordsEnd() + fr_slResult.sl_ctBytes; }
};

// The offset of every value, and the base: the first aligned address at or above the top, which the stack
// that a script machine hands over already is.
void LocateFrame(CFrame &fr, const CCallStack &cs, bool bScript) {
  INDEX iOffset = 0;
  for (CSlot &sl : fr.fr_aslRecords) {
    sl.sl_iOffset = iOffset;
    iOffset += sl.sl_ctBytes;
  }
  fr.fr_ctRecordBytes = iOffset;
  fr.fr_slResult.sl_iOffset = iOffset;
  iOffset += fr.fr_slResult.sl_ctBytes;
  const INDEX ctFrameBytes = iOffset + VM_POINTER_BYTES + (bScript ? VM_SCRIPT_WORD_BYTES : 0);

  const uintptr_t uTop = reinterpret_cast<uintptr_t>(cs.cs_pubData) + uintptr_t(cs.cs_iTop);
  const INDEX iPadding = INDEX((MD_STACK_ALIGNMENT - uTop % MD_STACK_ALIGNMENT) % MD_STACK_ALIGNMENT);
  fr.fr_iBase = cs.cs_iTop + iPadding;

  const INDEX ctCapacity = CapacityOf(cs);
  if (ctCapacity >= 0 && fr.fr_iBase + ctFrameBytes > ctCapacity) {
    errThrowF("The data stack has no room for a call of function %1.", QuotedName(fr.Name()));
  }
}

// ---- placing values --------------------------------------------------------------------------------------

[[noreturn]] void ThrowCannotReceive(const CSlot &sl, const char *strWhat) {
  errThrowF("is of type %1 and can't receive %2.", QuotedName(NameOf(sl.sl_pdtDeclared)), strWhat);
}

void PlaceDefault(UBYTE *pub, const CSlot &sl) {
  switch (sl.sl_eKind) {
  case SK_IDENT: Store(pub, IDENT()); return;
  case SK_UBYTE:
  case SK_SBYTE:
  case SK_UWORD:
  case SK_SWORD:
  case SK_ULONG:
  case SK_SLONG:
  case SK_ENUM:
  case SK_HANDLE: std::memset(pub, 0, size_t(sl.sl_iWidth)); return;
  case SK_FLOAT: Store(pub, 0.0f); return;
  case SK_DOUBLE: Store(pub, 0.0); return;
  case SK_VECTOR: Store(pub, Vector3f()); return;
  case SK_QUATERNION: Store(pub, Quaternion4f::Identity()); return;
  case SK_PLACEMENT: Store(pub, QuatVect::Identity()); return;
  case SK_STRING: new (pub) CString(); return;
  case SK_SMARTPOINTER: new (pub) CSmartPointer(); return;
  default: ThrowCannotReceive(sl, "a default value");
  }
}

// An integer of the slot's width (or an enumeration's size): the low bytes of the value.
void StoreInteger(UBYTE *pub, const CSlot &sl, SQUAD sqValue) {
  switch (sl.sl_iWidth) {
  case 1: Store(pub, UBYTE(sqValue)); return;
  case 2: Store(pub, UWORD(sqValue)); return;
  case 4: Store(pub, ULONG(sqValue)); return;
  default: dbgCodeGuard(__FILE__, __LINE__); return;
  }
}

void PlaceInteger(UBYTE *pub, const CSlot &sl, INDEX iValue) {
  if (sl.sl_eKind == SK_IDENT) errThrowF("is an IDENT and can't receive an integer value.");
  if (IsIntegerKind(sl.sl_eKind) || sl.sl_eKind == SK_ENUM) {
    StoreInteger(pub, sl, iValue);
    return;
  }
  if (sl.sl_eKind == SK_FLOAT) {
    Store(pub, FLOAT(iValue));
    return;
  }
  if (sl.sl_eKind == SK_DOUBLE) {
    Store(pub, DOUBLE(iValue));
    return;
  }
  ThrowCannotReceive(sl, "an integer value");
}

void PlaceFloat(UBYTE *pub, const CSlot &sl, FLOAT fValue) {
  if (IsIntegerKind(sl.sl_eKind)) {
    // A ULONG takes the whole unsigned range; the others a signed 32-bit value cut to their width.
    const SQUAD sqMax = sl.sl_eKind == SK_ULONG ? SQUAD(0xFFFFFFFFLL) : SQUAD(0x7FFFFFFFLL);
    StoreInteger(pub, sl, FloatToInteger(fValue, sqMax));
    return;
  }
  if (sl.sl_eKind == SK_FLOAT) {
    Store(pub, fValue);
    return;
  }
  if (sl.sl_eKind == SK_DOUBLE) {
    Store(pub, DOUBLE(fValue));
    return;
  }
  ThrowCannotReceive(sl, "a float value");
}

void PlaceString(UBYTE *pub, const CSlot &sl, const CString &str) {
  if (sl.sl_eKind == SK_STRING) {
    new (pub) CString(str);
    return;
  }
  if (sl.sl_eKind == SK_IDENT) {
    Store(pub, idtFromString(str));
    return;
  }
  ThrowCannotReceive(sl, "a string value");
}

// The class of a typed object must be related to the class that the parameter refers to.
void CheckRelated(const CSlot &sl, CDataType *pdtValue, void *pObject, CDataType *pdtNamed) {
  CDataType *pdtClass = mdtGetMostDerived(pdtValue, pObject).mp_pdtDataType;
  if (AreRelated(pdtClass, TargetClassOf(sl.sl_pdtType))) return;
  errThrowF("is of type %1 and can't receive a %2 value - types are not related.", QuotedName(NameOf(sl.sl_pdtDeclared)),
            QuotedName(NameOf(pdtNamed)));
}

void PlaceHandle(UBYTE *pub, const CSlot &sl, const CMetaHandle &mh) {
  if (sl.sl_eKind != SK_HANDLE) ThrowCannotReceive(sl, "a handle value");
  CheckRelated(sl, mh.mh_pdtDataType, mh.GetObject(), mh.mh_pdtDataType);
  Store(pub, mh.GetHandle());
}

void PlacePointer(UBYTE *pub, const CSlot &sl, const CMetaPointer &mp) {
  if (sl.sl_eKind != SK_POINTER) ThrowCannotReceive(sl, "a pointer value");
  CheckRelated(sl, mp.mp_pdtDataType, mp.mp_pObject, mp.mp_pdtDataType);
  Store(pub, mp.mp_pObject);
}

void PlaceResource(UBYTE *pub, const CSlot &sl, const Ptr<CResource> &prs) {
  if (sl.sl_eKind != SK_SMARTPOINTER) {
    errThrowF("is of type %1 and can't receive a resource pointer.", QuotedName(NameOf(sl.sl_pdtDeclared)));
  }
  CResource *pResource = prs.Get();
  CDataType *pdtResource = pResource != nullptr ? pResource->mdGetDataType() : nullptr;
  CheckRelated(sl, pdtResource, pResource, pdtResource);
  new (pub) CSmartPointer(pResource);
}

// One argument converted to its parameter's type, in the order of the conversion rules.
void PlaceArgument(UBYTE *pub, const CSlot &sl, const CVariant &vnt) {
  if (sl.sl_eKind == SK_VARIANT) {
    new (pub) CVariant(vnt);
    return;
  }
  if (!vnt.IsValid()) return PlaceDefault(pub, sl);
  if (vnt.IsINDEX()) return PlaceInteger(pub, sl, vnt.GetINDEX());
  if (vnt.IsFLOAT()) return PlaceFloat(pub, sl, vnt.GetFLOAT());
  if (vnt.IsString()) return PlaceString(pub, sl, vnt.GetString());
  if (sl.sl_eKind == SK_VECTOR) return Store(pub, vnt.GetV3f());
  if (sl.sl_eKind == SK_QUATERNION) return Store(pub, vnt.GetQ());
  if (sl.sl_eKind == SK_PLACEMENT) return Store(pub, vnt.GetQV());
  if (vnt.IsHANDLE()) return PlaceHandle(pub, sl, vnt.GetHandle());
  if (vnt.IsMetaPointer()) return PlacePointer(pub, sl, vnt.GetMetaPointer());
  if (vnt.IsResourcePointer()) return PlaceResource(pub, sl, vnt.GetResourcePointer());
  errThrowF("is of unknown type %1.", QuotedName(NameOf(sl.sl_pdtDeclared)));
}

// Destroys the object constructed in a value's place, if it holds one.
void ClearValue(UBYTE *pub, EStackKind eKind) {
  switch (eKind) {
  case SK_STRING: reinterpret_cast<CString *>(pub)->~CString(); return;
  case SK_VARIANT: reinterpret_cast<CVariant *>(pub)->~CVariant(); return;
  case SK_SMARTPOINTER: reinterpret_cast<CSmartPointer *>(pub)->~CSmartPointer(); return;
  default: return;
  }
}

// The first ct records, last placed first.
void ClearRecords(const CCallStack &cs, const CFrame &fr, INDEX ct) {
  for (INDEX i = ct - 1; i >= 0; i--) {
    const CSlot &sl = fr.fr_aslRecords[size_t(i)];
    ClearValue(fr.At(cs, sl), sl.sl_eKind);
  }
}

// Defaults for the records that no argument reaches, then argument i at record n-1-i. On an error the values
// placed so far are cleared.
void PlaceArguments(const CCallStack &cs, const CFrame &fr, const CVariantList *pvl) {
  const INDEX ctRecords = fr.Count();
  if (pvl == nullptr && ctRecords > 0) {
    errThrowF("Invalid argument array for generic function call on function %1.", QuotedName(fr.Name()));
  }
  const INDEX ctArguments = pvl != nullptr ? pvl->Count() : 0;
  if (ctArguments > ctRecords) {
    errThrowF("Function %1 takes %2 arguments, not %3.", QuotedName(fr.Name()), ctRecords, ctArguments);
  }
  INDEX ctPlaced = 0;
  try {
    for (; ctPlaced < ctRecords - ctArguments; ctPlaced++) {
      const CSlot &sl = fr.fr_aslRecords[size_t(ctPlaced)];
      PlaceDefault(fr.At(cs, sl), sl);
    }
    for (INDEX iArgument = ctArguments - 1; iArgument >= 0; iArgument--, ctPlaced++) {
      const CSlot &sl = fr.fr_aslRecords[size_t(ctRecords - 1 - iArgument)];
      try {
        PlaceArgument(fr.At(cs, sl), sl, pvl->vl_avnt[iArgument]);
      } catch (const CException &ex) {
        errThrowF("Function argument %1 for function %2 %3", iArgument, QuotedName(fr.Name()), ex.GetMessage());
      }
    }
  } catch (...) {
    ClearRecords(cs, fr, ctPlaced);
    throw;
  }
}

// ---- the result ------------------------------------------------------------------------------------------

bool IsSupportedResult(EStackKind eKind) {
  switch (eKind) {
  case SK_OTHER:
  case SK_IDENT:
  case SK_POINTER: return false;
  default: return true;
  }
}

[[noreturn]] void ThrowUnsupportedResult(const CFrame &fr) {
  errThrowF("Function %1 returns the an unsupported result type (%2).", QuotedName(fr.Name()),
            QuotedName(NameOf(fr.fr_slResult.sl_pdtDeclared)));
}

void PlaceResultSlot(UBYTE *pub, const CSlot &sl) {
  switch (sl.sl_eKind) {
  case SK_VOID: return;
  case SK_VARIANT: new (pub) CVariant(); return;
  case SK_STRING: new (pub) CString(); return;
  case SK_SMARTPOINTER: new (pub) CSmartPointer(); return;
  default: std::memset(pub, 0, size_t(sl.sl_iWidth)); return;
  }
}

CVariant ReadHandleResult(const CSlot &sl, ULONG ulHandle) {
  CObject *pObject = hdlGetObject(ulHandle);
  CDataType *pdtClass = mdtGetMostDerived(TargetClassOf(sl.sl_pdtType), pObject).mp_pdtDataType;
  const bool bKnown = pdtClass != nullptr && pObject != nullptr;
  return CVariant::FromHandle(CMetaHandle::FromHandle(bKnown ? ulHandle : 0, pdtClass));
}

// A resource pointer variant holding the slot's object; the slot's reference is released.
CVariant ReadSmartPointerResult(const CFrame &fr, UBYTE *pub) {
  CSmartPointer *psp = reinterpret_cast<CSmartPointer *>(pub);
  CSmartObject *pso = psp->GetObject();
  CResource *prs = dynamic_cast<CResource *>(pso);
  const Ptr<CResource> prsResult(prs);
  psp->~CSmartPointer();
  if (pso != nullptr && prs == nullptr) ThrowUnsupportedResult(fr);
  return CVariant::FromResourcePointer(prsResult);
}

// The result as a variant; an object in the slot is destroyed.
CVariant ReadResult(const CCallStack &cs, const CFrame &fr) {
  const CSlot &sl = fr.fr_slResult;
  UBYTE *pub = fr.At(cs, sl);
  switch (sl.sl_eKind) {
  case SK_VOID: return CVariant();
  case SK_VARIANT: {
    CVariant *pvnt = reinterpret_cast<CVariant *>(pub);
    CVariant vnt(*pvnt);
    pvnt->~CVariant();
    return vnt;
  }
  case SK_STRING: {
    CString *pstr = reinterpret_cast<CString *>(pub);
    CVariant vnt = CVariant::FromString(*pstr);
    pstr->~CString();
    return vnt;
  }
  case SK_SMARTPOINTER: return ReadSmartPointerResult(fr, pub);
  // Narrow integers come back sign-extended, the unsigned ones too.
  case SK_UBYTE:
  case SK_SBYTE: return CVariant::FromINDEX(Load<SBYTE>(pub));
  case SK_UWORD:
  case SK_SWORD: return CVariant::FromINDEX(Load<SWORD>(pub));
  case SK_ULONG:
  case SK_SLONG: return CVariant::FromINDEX(Load<INDEX>(pub));
  case SK_ENUM:
    if (sl.sl_iWidth == 1) return CVariant::FromINDEX(Load<SBYTE>(pub));
    if (sl.sl_iWidth == 2) return CVariant::FromINDEX(Load<SWORD>(pub));
    return CVariant::FromINDEX(Load<INDEX>(pub));
  case SK_FLOAT: return CVariant::FromFLOAT(Load<FLOAT>(pub));
  case SK_DOUBLE: return CVariant::FromFLOAT(DoubleToFloat(Load<DOUBLE>(pub)));
  case SK_VECTOR: return CVariant::FromV3f(Load<Vector3f>(pub));
  case SK_QUATERNION: return CVariant::FromQ(Load<Quaternion4f>(pub));
  case SK_PLACEMENT: return CVariant::FromQV(Load<QuatVect>(pub));
  case SK_HANDLE: return ReadHandleResult(sl, Load<ULONG>(pub));
  default: ThrowUnsupportedResult(fr);
  }
}

// ---- lookup ----------------------------------------------------------------------------------------------

CDataType_Function *FunctionTypeOf(const CMetaGlobal *pmg) {
  if (pmg == nullptr) return nullptr;
  CDataType *pdt = pmg->mg_tpType.GetType();
  if (pdt == nullptr || pdt->dt_eKind != DTT_FUNCTION) return nullptr;
  return static_cast<CDataType_Function *>(pdt);
}

bool IsScriptFunction(const CMetaGlobal *pmg) { return (pmg->mg_ulFlags & MGF_SCRIPT) != 0; }

// A record that can be called: a function with a native entry, or a script function. Any other global of the
// name (a variable, a service) is no function.
bool IsCallable(const CMetaGlobal *pmg) {
  if (FunctionTypeOf(pmg) == nullptr) return false;
  return IsScriptFunction(pmg) || pmg->mg_pAddress != nullptr;
}

bool IsScriptClass(const CDataType *pdt) { return (pdt->dt_ulFlags & DTF_SCRIPTCLASS) != 0; }

bool ListsFunction(const CDataType_Struct *pdts, const char *strFunction) {
  for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) {
    if (strCompare(pdts->dst_ptpFunctions[i].GetName().ConstData(), strFunction) == 0) return true;
  }
  return false;
}

CMetaGlobal *FindGlobalFunction(const char *strFunction, BOOL bMustExist) {
  CMetaGlobal *pmg = mdFindGlobal(strFunction);
  if (IsCallable(pmg)) return pmg;
  if (bMustExist) errThrowF("Unknown global function %1.", QuotedName(strFunction));
  return nullptr;
}

[[noreturn]] void ThrowUnknownMember(const char *strFunction, const CDataType *pdtClass) {
  errThrowF("Function %1 is unknown for an object of type %2.", QuotedName(strFunction), QuotedName(NameOf(pdtClass)));
}

CMetaGlobal *FindMemberFunction(CDataType *pdtObject, void *pObject, const char *strFunction, BOOL bMustExist) {
  CDataType_Struct *pdts = pdtObject != nullptr ? pdtObject->AsStruct() : nullptr;
  if (pdts != nullptr && IsScriptClass(pdts) && g_sch.sch_pfFindFunction != nullptr) {
    CMetaGlobal *pmg = g_sch.sch_pfFindFunction(pdts, pObject, strFunction);
    if (IsCallable(pmg)) return pmg;
  }
  INDEX ctSteps = 0;
  while (pdts != nullptr && IsScriptClass(pdts) && ctSteps++ < MD_MAX_BASE_CHAIN) pdts = pdts->GetBase();
  for (; pdts != nullptr && ctSteps++ < MD_MAX_BASE_CHAIN; pdts = pdts->GetBase()) {
    if (!ListsFunction(pdts, strFunction)) continue;
    CMetaGlobal *pmg = mdFindGlobal(CString(pdts->GetNameText()) + "::" + strFunction);
    if (IsCallable(pmg)) return pmg;
    if (bMustExist) ThrowUnknownMember(strFunction, pdts);
    return nullptr;
  }
  if (bMustExist) ThrowUnknownMember(strFunction, pdtObject);
  return nullptr;
}

// ---- the call --------------------------------------------------------------------------------------------

CFrame FrameOf(CDataType_Function *pdtf, const CCallStack &cs, bool bScript) {
  CFrame fr;
  fr.fr_pdtf = pdtf;
  for (INDEX i = 0; i < pdtf->df_ctArguments; i++) fr.fr_aslRecords.push_back(SlotOf(pdtf->df_pArguments[i].fa_tpType));
  fr.fr_slResult = SlotOf(pdtf->df_tpReturn);
  LocateFrame(fr, cs, bScript);
  return fr;
}

// Places the result slot, the object pointer (and a script function's zero word), runs the function and
// reads its result. The stack top is left at the end of the records.
CVariant RunFunction(CCallStack &cs, const CFrame &fr, CMetaGlobal *pmg, void *pObject, CProfileScope &pg,
                     bool &bResultPlaced) {
  if (!IsSupportedResult(fr.fr_slResult.sl_eKind)) ThrowUnsupportedResult(fr);
  PlaceResultSlot(fr.At(cs, fr.fr_slResult), fr.fr_slResult);
  bResultPlaced = true;
  cs.cs_iTop = fr.ResultEnd();
  std::memset(cs.cs_pubData + cs.cs_iTop, 0, size_t(VM_POINTER_BYTES));
  Store(cs.cs_pubData + cs.cs_iTop, pObject);
  cs.cs_iTop += VM_POINTER_BYTES;

  const bool bVoid = fr.fr_slResult.sl_eKind == SK_VOID;
  if (IsScriptFunction(pmg)) {
    std::memset(cs.cs_pubData + cs.cs_iTop, 0, size_t(VM_SCRIPT_WORD_BYTES));
    cs.cs_iTop += VM_SCRIPT_WORD_BYTES;
    g_sch.sch_pfRunFunction(pmg);
  } else {
    pg.Leave();
    reinterpret_cast<FMetaCallStub>(pmg->mg_pAddress)();
    pg.Enter();
    // A stub takes the object pointer off when it stores a result; for one without, the call does it.
    const INDEX iExpectedTop = fr.ResultEnd() + (bVoid ? VM_POINTER_BYTES : 0);
    if (cs.cs_iTop != iExpectedTop) DBG_CODEGUARD_ONCE();
  }
  cs.cs_iTop = fr.ResultEnd();
  bResultPlaced = false;
  CVariant vnt = ReadResult(cs, fr);
  cs.cs_iTop = fr.RecordsEnd();
  return vnt;
}

} // namespace

void vmSetScriptCallHooks(const CScriptCallHooks *psch) { g_sch = psch != nullptr ? *psch : CScriptCallHooks{}; }

CVariant vmGenericFunctionCall(CDataType *pdtObject, void *pObject, const char *strFunction,
                               const CVariantList *pvlArguments, BOOL bMustExist) {
  if (strFunction == nullptr) strFunction = "";
  // The call's profile section; time inside native functions is left out of it.
  CProfileScope pg(VM_PROFILE_SECTION);
  CCallStack &cs = GetDataStack();
  CMetaGlobal *pmg = pObject == nullptr ? FindGlobalFunction(strFunction, bMustExist)
                                        : FindMemberFunction(pdtObject, pObject, strFunction, bMustExist);
  if (pmg == nullptr) return CVariant();
  CDataType_Function *pdtf = FunctionTypeOf(pmg);
  const bool bScript = IsScriptFunction(pmg);
  if (bScript && g_sch.sch_pfRunFunction == nullptr) {
    errThrowF("Function %1 is a script function and there is no script machine to run it.", QuotedName(pdtf->GetNameText()));
  }

  const INDEX iTopSaved = cs.cs_iTop;
  const CFrame fr = FrameOf(pdtf, cs, bScript);
  // The padding of the slots holds zeros rather than what an earlier call left there.
  std::memset(cs.cs_pubData + fr.fr_iBase, 0, size_t(fr.ResultEnd() - fr.fr_iBase));
  try {
    PlaceArguments(cs, fr, pvlArguments);
  } catch (...) {
    cs.cs_iTop = iTopSaved;
    throw;
  }
  bool bResultPlaced = false;
  try {
    CVariant vntResult = RunFunction(cs, fr, pmg, pObject, pg, bResultPlaced);
    ClearRecords(cs, fr, fr.Count());
    cs.cs_iTop = iTopSaved;
    return vntResult;
  } catch (...) {
    if (bResultPlaced) ClearValue(fr.At(cs, fr.fr_slResult), fr.fr_slResult.sl_eKind);
    ClearRecords(cs, fr, fr.Count());
    cs.cs_iTop = iTopSaved;
    throw;
  }
}
