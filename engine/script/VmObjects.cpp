// Handlers of objects: handles and addresses, creation, deletion, copying and cloning, construction and
// destruction in place, checked casts, and the components of script classes.

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/base/Profiler.h"
#include "core/base/Timer.h"
#include "core/meta/Object.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceProxy.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/SmartObject.h"
#include "engine/script/VmHandlers.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr ULONG VM_NO_STATE = 0xDEADDEAD;

// Time spent outside the machine is left out of its profile, and each call out counts one entry.
class CCallOut {
public:
  CCallOut() {
    if (vm_pprnExecute == nullptr) return;
    vm_pprnExecute->prn_sqTicks += timReadTimeStamp();
    vm_pprnExecute->prn_ctEntries++;
  }
  ~CCallOut() {
    if (vm_pprnExecute != nullptr) vm_pprnExecute->prn_sqTicks -= timReadTimeStamp();
  }
  CCallOut(const CCallOut &) = delete;
  CCallOut &operator=(const CCallOut &) = delete;
};

using vmi::EngineType;
using vmi::ModuleType;

// A cast's type code: the top bit selects the type-name table.
CDataType *TypeOfCode(ULONG ulCode) {
  return (ulCode & 0x80000000u) != 0 ? EngineType(ulCode & 0x7FFFFFFFu) : ModuleType(ulCode);
}

CObject *ObjectOfHandle(ULONG ulHandle) { return hdlGetObject(ulHandle); }

// What a handle names is an engine object whatever type the code says it has (a handle is a number, and may
// name any live object): an instruction that acts on it asks the object for its type. One that is not what the
// instruction needs is reported as a stale handle is, and nothing is done to it; the run goes on, so that its
// frames are ended as they would be.
CMetaPointer OwnTypeOf(CObject *pObject) { return mdtGetMostDerived(CObject::md_pdtClassType, pObject); }

const char *NameOfType(const CDataType *pdt) { return pdt != nullptr ? pdt->GetNameText() : "(none)"; }

} // namespace

bool vmi::IsKnownType(CDataType *pdt) {
  if (pdt == nullptr) return false;
  for (CDataType *pdtModule : vm_pscmCurrent->scm_adtTypes) {
    if (pdtModule == pdt) return true;
  }
  CScopedLock sl(mdtGetTypeTableLock());
  for (CDataType *pdtRegistered : mdtGetTypeTable()) {
    if (pdtRegistered == pdt) return true;
  }
  return false;
}

namespace {

using vmi::IsKnownType;

ULONG HandleOf(void *pObject) { return pObject != nullptr ? hdlGetHandle(static_cast<CObject *>(pObject)) : 0; }

// Whether a pointer points into the machine's own memory (its stack, the module's data): no engine object there
// came from the heap, and only a heap object can be given a handle (the table marks the block in front of it).
bool IsMachineMemory(const void *p) {
  const uintptr_t uip = reinterpret_cast<uintptr_t>(p);
  const uintptr_t uipStack = reinterpret_cast<uintptr_t>(vm_pubStack);
  const CStaticStackArray<UBYTE> &aubData = vm_pscmCurrent->scm_aubData;
  const uintptr_t uipData = reinterpret_cast<uintptr_t>(aubData.ssa_pElements);
  return (uipStack != 0 && uip - uipStack < uintptr_t(VM_STACK_SIZE)) ||
         (uipData != 0 && uip - uipData < uintptr_t(aubData.ssa_ctUsed));
}

// The handle of an object that a pointer of the code points at; 0, reported, for memory of the machine's own.
ULONG HandleOfPointer(void *pObject, const char *strOpcode) {
  if (!IsMachineMemory(pObject)) return HandleOf(pObject);
  vmReportError(strPrintF("%1: the object lies in the script's frame or data, where nothing has a handle.\n", strOpcode));
  return 0;
}

// Handles name engine objects: a class that does not derive from CObject has none to give.
bool CanHaveHandle(CDataType *pdt) { return mdtIsDerivedFrom(pdt, CObject::md_pdtClassType) != 0; }


void StoreNew(UBYTE *pubD, CDataType *pdt, const char *strOpcode) {
  CMetaPointer mp;
  if (pdt != nullptr) {
    CCallOut co;
    mp = mdtNewObject(CTypePtr(pdt));
  }
  if (mp.mp_pObject == nullptr) {
    vmReportError(strPrintF("%1: cannot create an object of type \"%2\".\n", strOpcode,
                            pdt != nullptr ? pdt->GetNameText() : "(none)"));
    vmi::Store<ULONG>(pubD, 0);
    return;
  }
  if (!CanHaveHandle(mp.mp_pdtDataType)) {
    vmReportError(strPrintF("%1: objects of type \"%2\" cannot be referred to by a handle.\n", strOpcode,
                            mp.mp_pdtDataType->GetNameText()));
    CCallOut co;
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    vmi::Store<ULONG>(pubD, 0);
    return;
  }
  vmi::Store<ULONG>(pubD, HandleOf(mp.mp_pObject));
}

bool IsDummy(const UBYTE *pub) { return pub == vmi::g_aubReadDummy || pub == vmi::g_aubWriteDummy; }

void CopyObject(UBYTE *pubDest, UBYTE *pubSource, CDataType *pdtStatic) {
  // A null object (logged by its operand) is no object to copy to or from.
  if (IsDummy(pubDest) || IsDummy(pubSource) || pdtStatic == nullptr) return;
  CMetaPointer mpDest = mdtGetMostDerived(pdtStatic, pubDest);
  const CMetaPointer mpSource = mdtGetMostDerived(pdtStatic, pubSource);
  // An object whose class word was never set (one copied before its construction) has no type to copy by.
  if (mpDest.mp_pdtDataType == nullptr || mpDest.mp_pdtDataType != mpSource.mp_pdtDataType) {
    errThrowF("Tried to copy objects of incompatible types: %1 to %2.", NameOfType(mpDest.mp_pdtDataType),
              NameOfType(mpSource.mp_pdtDataType));
  }
  // The copy writes the whole object of its most-derived type, which the code check bounds by the types that
  // derive from the one the code names: an object of another class is not copied as one of that type.
  if (!mdtIsDerivedFrom(mpDest.mp_pdtDataType, pdtStatic)) {
    errThrowF("Tried to copy an object of type %1 as one of type %2.", NameOfType(mpDest.mp_pdtDataType),
              NameOfType(pdtStatic));
  }
  CCallOut co;
  const BOOL bKeep = md_bCloneKeepHandles;
  md_bCloneKeepHandles = TRUE;
  try {
    objCloneObject(mpDest, mpSource.mp_pdtDataType, mpSource.mp_pObject);
  } catch (...) {
    md_bCloneKeepHandles = bKeep;
    throw;
  }
  md_bCloneKeepHandles = bKeep;
}

void CloneObject(UBYTE *pubD, UBYTE *pubSource, CDataType *pdtStatic) {
  if (IsDummy(pubSource) || pdtStatic == nullptr) {
    vmi::Store<ULONG>(pubD, 0);
    return;
  }
  const CMetaPointer mpSource = mdtGetMostDerived(pdtStatic, pubSource);
  CMetaPointer mpNew;
  {
    CCallOut co;
    mpNew = mdtNewObject(CTypePtr(mpSource.mp_pdtDataType));
  }
  if (mpNew.mp_pObject == nullptr || !CanHaveHandle(mpNew.mp_pdtDataType)) {
    vmReportError(strPrintF("Cannot clone an object of type \"%1\".\n", mpSource.mp_pdtDataType->GetNameText()));
    if (mpNew.mp_pObject != nullptr) mdtDeleteValue(mpNew.mp_pdtDataType, mpNew.mp_pObject);
    vmi::Store<ULONG>(pubD, 0);
    return;
  }
  vmi::Store<ULONG>(pubD, HandleOf(mpNew.mp_pObject));
  CopyObject(static_cast<UBYTE *>(mpNew.mp_pObject), pubSource, pdtStatic);
}

// The object of a cast passes when its most-derived type is the target or derives from it.
bool PassesCast(CDataType *pdtTarget, CDataType *pdtSource, void *pObject) {
  if (pObject == nullptr || pdtSource == nullptr || pdtTarget == nullptr) return false;
  const CMetaPointer mp = mdtGetMostDerived(pdtSource, pObject);
  CDataType *pdtObject = mp.mp_pdtDataType;
  // An object of a script class over an engine class is, to the engine, of the engine class; its script
  // class is the one its data-type word names.
  const SLONG slTypeOffset = vmi::FindDataTypeOffset(pdtObject != nullptr ? pdtObject->AsStruct() : nullptr);
  if (slTypeOffset >= 0) {
    CDataType *pdtWord = vmi::Load<CDataType *>(static_cast<const UBYTE *>(mp.mp_pObject) + slTypeOffset);
    if (IsKnownType(pdtWord) && (pdtWord->dt_ulFlags & DTF_SCRIPTCLASS) != 0) pdtObject = pdtWord;
  }
  return mdtIsDerivedFrom(pdtObject, pdtTarget) != 0;
}

struct CCastOperands {
  CDataType *co_pdtTarget;
  UBYTE *co_pubD;
  CDataType *co_pdtSource;
};
template <class TD> CCastOperands CastOperands() {
  CCastOperands co;
  co.co_pdtTarget = TypeOfCode(vmi::Get<ULONG>());
  co.co_pubD = vmi::Out<TD>();
  co.co_pdtSource = TypeOfCode(vmi::Get<ULONG>());
  return co;
}

// A counted reference to a resource proxy is replaced by the resource it stands for, once loaded.
void ResolveProxy(void *&psoSlot) {
  CSmartObject *pso = static_cast<CSmartObject *>(psoSlot);
  if (pso == nullptr || !mdtIsDerivedFrom(pso->mdGetDataType(), CResourceProxy::md_pdtClassType)) return;
  CResourceProxy *pproxy = static_cast<CResourceProxy *>(pso);
  CSmartObject *psoResource;
  {
    CScopedLock sl(pproxy->rp_mxState);
    psoResource = pproxy->rp_pResource.GetRawObject();
  }
  CSmartObject::AddRef(psoResource);
  psoSlot = psoResource;
  CSmartObject::Release(pso);
}

// The operands shared by the construction and destruction of engine objects in place: the count, the
// type name and the array they live in. The base is null when there is nothing to do.
struct CExternArray {
  CDataType *ea_pdt;
  UBYTE *ea_pubBase;
  ULONG ea_ulCount;
};

CExternArray ExternArrayOperands() {
  const ULONG ulCount = vmi::Peek<ULONG>(2);
  const ULONG ulTypeName = vmi::Peek<ULONG>(1);
  CDataType *pdt = EngineType(ulTypeName);
  if (pdt == nullptr || pdt->dt_slSize <= 0) vmi::ThrowBadFunction("type name", ulTypeName);
  UBYTE *pubBase = vmi::Dst(INDEX(UQUAD(ulCount) * UQUAD(pdt->dt_slSize) > 0x7FFFFFFF ? 0x7FFFFFFF : ulCount * ULONG(pdt->dt_slSize)));
  vmi::Skip();
  vmi::Skip();
  if (ulCount == 0 || pubBase == vmi::g_aubWriteDummy) pubBase = nullptr;
  return {pdt, pubBase, ulCount};
}

// Only an object that keeps a count of its holders can be held by a counted pointer: another one would have
// its bytes taken for a count, and be deleted when the count falls. Null for one that keeps none.
CSmartObject *CountedObjectOf(CObject *pObject) {
  if (pObject == nullptr) return nullptr;
  CDataType *pdt = OwnTypeOf(pObject).mp_pdtDataType;
  if (!mdtIsDerivedFrom(pdt, CSmartObject::md_pdtClassType)) {
    vmReportError(strPrintF("OP_LEA2SP: an object of type %1 keeps no count for a counted pointer.\n", NameOfType(pdt)));
    return nullptr;
  }
  return static_cast<CSmartObject *>(pObject);
}

// The script class that OP_DELETE deletes an object as: the word at the object's own data-type member, null
// when the object is of no script class. The code's type offset must be that member's, or the word would be
// read elsewhere in the object or past it.
CDataType *ScriptClassToDelete(const CMetaPointer &mp, SLONG slTypeOffset) {
  CDataType *pdtOwn = mp.mp_pdtDataType;
  const SLONG slOwn = vmi::FindDataTypeOffset(pdtOwn != nullptr ? pdtOwn->AsStruct() : nullptr);
  if (slOwn >= 0 && slOwn != slTypeOffset) {
    vmReportError(strPrintF("OP_DELETE: the class of an object of type %1 is at offset %2, not %3.\n",
                            NameOfType(pdtOwn), slOwn, slTypeOffset));
    return nullptr;
  }
  CDataType *pdt = slOwn >= 0 ? vmi::Load<CDataType *>(static_cast<const UBYTE *>(mp.mp_pObject) + slOwn) : nullptr;
  if (!IsKnownType(pdt) || (pdt->dt_ulFlags & DTF_SCRIPTCLASS) == 0 || !mdtIsDerivedFrom(pdt, pdtOwn)) {
    vmReportError("OP_DELETE: the object is not of a script class.\n");
    return nullptr;
  }
  return pdt;
}

// Whether an object may be deleted as the engine type the code names: it is of that type or derives from it.
bool IsOfNamedType(const CMetaPointer &mp, CDataType *pdtNamed) {
  if (pdtNamed != nullptr && mdtIsDerivedFrom(mp.mp_pdtDataType, pdtNamed)) return true;
  vmReportError(strPrintF("OP_DELETE_EXTERN: the object of type %1 is no %2.\n", NameOfType(mp.mp_pdtDataType),
                          NameOfType(pdtNamed)));
  return false;
}

// A counted object that counted pointers still hold is theirs to end: deleted now, their release would reach
// freed memory.
bool IsHeldByCount(CObject *pObject, const CMetaPointer &mp, const char *strOpcode) {
  if (!mdtIsDerivedFrom(mp.mp_pdtDataType, CSmartObject::md_pdtClassType)) return false;
  SLONG ctReferences;
  {
    CScopedLock sl(soGetReferenceLock());
    ctReferences = static_cast<CSmartObject *>(pObject)->so_slReferences;
  }
  if (ctReferences <= 0) return false;
  vmReportError(strPrintF("%1: the object of type %2 is still held: its count is %3.\n", strOpcode,
                          NameOfType(mp.mp_pdtDataType), ctReferences));
  return true;
}

} // namespace

void vmOpLea() {
  UBYTE *pubD = vmi::Out<void *>();
  CObject *pObject = ObjectOfHandle(vmi::Get<ULONG>());
  if (pObject == nullptr) vmReportError("Access to invalid handle detected.\n");
  vmi::Store<void *>(pubD, pObject);
}

void vmOpLeaCmp() {
  UBYTE *pubD = vmi::Out<void *>();
  vmi::Store<void *>(pubD, ObjectOfHandle(vmi::Get<ULONG>()));
}

void vmOpLea2SP() {
  UBYTE *pubD = vmi::Out<CSmartObject *>();
  CObject *pObject = ObjectOfHandle(vmi::Get<ULONG>());
  if (pObject == nullptr) vmReportError("Access to invalid handle detected.\n");
  CSmartObject *psoNew = CountedObjectOf(pObject);
  CSmartObject *psoOld = vmi::Load<CSmartObject *>(pubD);
  CSmartObject::AddRef(psoNew);
  vmi::Store<CSmartObject *>(pubD, psoNew);
  CSmartObject::Release(psoOld);
}

void vmOpLpdt() {
  UBYTE *pubD = vmi::Out<CDataType *>();
  vmi::Store<CDataType *>(pubD, ModuleType(vmi::Get<ULONG>()));
}


void vmOpLhandle() {
  UBYTE *pubD = vmi::Out<ULONG>();
  vmi::Store<ULONG>(pubD, HandleOfPointer(vmi::Get<void *>(), "OP_LHANDLE"));
}

void vmOpLaddrEx() {
  UBYTE *pubD = vmi::Out<void *>();
  const ULONG ulIndex = vmi::Get<ULONG>();
  const CStaticStackArray<CScriptGlobalName> &agn = vm_pscmCurrent->scm_agnGlobals;
  if (ulIndex >= ULONG(agn.ssa_ctUsed)) vmi::ThrowBadFunction("global", ulIndex);
  const CMetaGlobal *pmg = agn.ssa_pElements[ulIndex].gn_pmgGlobal;
  vmi::Store<void *>(pubD, pmg != nullptr ? pmg->mg_pAddress : nullptr);
}

void vmOpLresPtr() {
  UBYTE *pubD = vmi::Out<void *>();
  UBYTE *pubObject = vmi::Get<UBYTE *>();
  const SLONG slTypeOffset = vmi::Get<SLONG>();
  const ULONG ulComponent = vmi::Get<ULONG>();
  vmi::Store<void *>(pubD, nullptr);
  if (pubObject == nullptr) {
    vmReportError("OP_LRESPTR tried to access an invalid pointer.\n");
    return;
  }
  CDataType *pdt = vmi::Load<CDataType *>(pubObject + slTypeOffset);
  CDataType_Struct *pdts = IsKnownType(pdt) ? pdt->AsStruct() : nullptr;
  if (pdts == nullptr || ulComponent >= ULONG(pdts->dst_ctComponents)) {
    vmi::ThrowBadFunction("component", ulComponent);
  }
  CDataType_Component &dc = pdts->dst_pComponents[ulComponent];
  ResolveProxy(dc.dc_psoObject);
  if (dc.dc_psoObject == nullptr && !dc.dc_strSecond.EqualsNoCase("")) {
    try {
      CCallOut co;
      Ptr<CResource> pres = resObtainResource(dc.dc_tpType.GetType(), dc.dc_strSecond, "");
      CSmartObject *pso = pres.GetRawObject();
      CSmartObject::AddRef(pso);
      dc.dc_psoObject = pso;
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
  }
  ResolveProxy(dc.dc_psoObject);
  vmi::Store<void *>(pubD, dc.dc_psoObject);
}

void vmOpNew() {
  UBYTE *pubD = vmi::Out<ULONG>();
  StoreNew(pubD, ModuleType(vmi::Get<ULONG>()), "OP_NEW");
}

void vmOpNewExtern() {
  UBYTE *pubD = vmi::Out<ULONG>();
  StoreNew(pubD, EngineType(vmi::Get<ULONG>()), "OP_NEW_EXTERN");
}

void vmOpDelete() {
  CObject *pObject = ObjectOfHandle(vmi::Get<ULONG>());
  const SLONG slTypeOffset = vmi::Get<SWORD>();
  if (pObject == nullptr) return;
  // Only an object whose data-type word names a script class is deleted through that class.
  const CMetaPointer mp = OwnTypeOf(pObject);
  CDataType *pdt = ScriptClassToDelete(mp, slTypeOffset);
  if (pdt == nullptr || IsHeldByCount(pObject, mp, "OP_DELETE")) return;
  CCallOut co;
  mdtDeleteValue(pdt, mp.mp_pObject);
}

// The object is deleted as what it is, which must be of the type the code names or derive from it.
void vmOpDeleteExtern() {
  CObject *pObject = ObjectOfHandle(vmi::Get<ULONG>());
  CDataType *pdt = EngineType(vmi::Get<ULONG>());
  if (pObject == nullptr) {
    vmReportError("Access to invalid handle detected.\n");
    return;
  }
  const CMetaPointer mp = OwnTypeOf(pObject);
  if (!IsOfNamedType(mp, pdt) || IsHeldByCount(pObject, mp, "OP_DELETE_EXTERN")) return;
  CCallOut co;
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

// The objects are the operands themselves: a pointer variable reaches its object through a pointer mode.
void vmOpCopy() {
  UBYTE *pubDest = vmi::Src(0);
  UBYTE *pubSource = vmi::Src(0);
  CopyObject(pubDest, pubSource, ModuleType(vmi::Get<ULONG>()));
}

void vmOpCopyExtern() {
  UBYTE *pubDest = vmi::Src(0);
  UBYTE *pubSource = vmi::Src(0);
  CopyObject(pubDest, pubSource, EngineType(vmi::Get<ULONG>()));
}

void vmOpClone() {
  UBYTE *pubD = vmi::Out<ULONG>();
  UBYTE *pubSource = vmi::Src(0);
  CloneObject(pubD, pubSource, ModuleType(vmi::Get<ULONG>()));
}

void vmOpCloneExtern() {
  UBYTE *pubD = vmi::Out<ULONG>();
  UBYTE *pubSource = vmi::Src(0);
  CloneObject(pubD, pubSource, EngineType(vmi::Get<ULONG>()));
}

void vmOpConstructExtern() {
  const CExternArray ea = ExternArrayOperands();
  if (ea.ea_pubBase == nullptr) return;
  CDataType *pdt = ea.ea_pdt;
  UBYTE *pubBase = ea.ea_pubBase;
  const ULONG ulCount = ea.ea_ulCount;
  CCallOut co;
  for (ULONG i = 0; i < ulCount; i++) mdtConstructObject(pdt, pubBase + UQUAD(i) * ULONG(pdt->dt_slSize));
}

void vmOpDestructExtern() {
  const CExternArray ea = ExternArrayOperands();
  if (ea.ea_pubBase == nullptr) return;
  CDataType *pdt = ea.ea_pdt;
  UBYTE *pubBase = ea.ea_pubBase;
  const ULONG ulCount = ea.ea_ulCount;
  const SLONG slTypeOffset = (pdt->dt_ulFlags & DTF_ADAPTER) != 0 ? vmi::FindDataTypeOffset(pdt->AsStruct()) : -1;
  CCallOut co;
  for (ULONG i = 0; i < ulCount; i++) {
    UBYTE *pubObject = pubBase + UQUAD(i) * ULONG(pdt->dt_slSize);
    if (slTypeOffset >= 0) {
      vmi::Store<CDataType *>(pubObject + slTypeOffset, pdt);
      if (vmi::Load<ULONG>(pubObject + slTypeOffset + VM_SLOT) == VM_NO_STATE) continue;
    }
    try {
      mdtDestructObject(pdt, pubObject);
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
    // What is left is the null value: a string written or destructed again after this frees nothing twice.
    std::memset(pubObject, 0, size_t(pdt->dt_slSize));
  }
}

// A handle's object is asked for its own type (OwnTypeOf), whatever the source type of the code says.
void vmOpRttcH2H() {
  const CCastOperands co = CastOperands<ULONG>();
  const ULONG ulHandle = vmi::Get<ULONG>();
  CObject *pObject = ObjectOfHandle(ulHandle);
  vmi::Store<ULONG>(co.co_pubD, PassesCast(co.co_pdtTarget, CObject::md_pdtClassType, pObject) ? ulHandle : 0);
}

void vmOpRttcH2Ptr() {
  const CCastOperands co = CastOperands<void *>();
  CObject *pObject = ObjectOfHandle(vmi::Get<ULONG>());
  vmi::Store<void *>(co.co_pubD, PassesCast(co.co_pdtTarget, CObject::md_pdtClassType, pObject) ? pObject : nullptr);
}

// Only an object of a class derived from CObject has a handle to give: a pointer that passes a cast to another
// type is no engine object for the handle table.
void vmOpRttcPtr2H() {
  const CCastOperands co = CastOperands<ULONG>();
  void *pObject = vmi::Get<void *>();
  const bool bPasses = CanHaveHandle(co.co_pdtTarget) && PassesCast(co.co_pdtTarget, co.co_pdtSource, pObject);
  vmi::Store<ULONG>(co.co_pubD, bPasses ? HandleOfPointer(pObject, "OP_RTTC_PTR2H") : 0);
}

void vmOpRttcPtr2Ptr() {
  const CCastOperands co = CastOperands<void *>();
  void *pObject = vmi::Get<void *>();
  vmi::Store<void *>(co.co_pubD, PassesCast(co.co_pdtTarget, co.co_pdtSource, pObject) ? pObject : nullptr);
}
