// Calls that leave the current function: virtual, base-class, engine and native calls, and the entry of
// remotely callable functions.

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/TypeTable.h"
#include "core/resources/SmartObject.h"
#include "engine/script/VmHandlers.h"

namespace {

constexpr ULONG VM_NO_STATE = 0xDEADDEAD;

CDataType_Struct *StructOf(CDataType *pdt) { return pdt != nullptr ? pdt->AsStruct() : nullptr; }

// An imported entry that was emptied because its record went with its script module (see
// CScriptModule::ReleaseDeclarations): the name is kept, so the error says what the code wanted.
void ThrowIfReleased(const CStaticStackArray<CScriptGlobalName> &agn, ULONG ulIndex) {
  if (ulIndex >= ULONG(agn.ssa_ctUsed)) return;
  const CScriptGlobalName &gn = agn.ssa_pElements[ulIndex];
  if (gn.gn_pmgGlobal != nullptr || gn.gn_strName.IsEmpty()) return;
  errThrowF("The call at %1 goes to %2, which was released with its script module.", ULONG(vm_ulModeWord - 2),
            gn.gn_strName);
}

void *GlobalStub(ULONG ulIndex) {
  const CStaticStackArray<CScriptGlobalName> &agn = vm_pscmCurrent->scm_agnGlobals;
  if (ulIndex >= ULONG(agn.ssa_ctUsed) || agn.ssa_pElements[ulIndex].gn_pmgGlobal == nullptr) {
    ThrowIfReleased(agn, ulIndex);
    vmi::ThrowBadFunction("global", ulIndex);
  }
  return agn.ssa_pElements[ulIndex].gn_pmgGlobal->mg_pAddress;
}

// Entry f of a class's own virtual function table, checked.
CMetaGlobal *VirtualEntry(CDataType *pdt, ULONG ulFunction) {
  CDataType_Struct *pdts = StructOf(pdt);
  if (pdts == nullptr) errThrowF("Virtual call on an object without a class at %1.", ULONG(vm_ulModeWord - 2));
  if (ulFunction >= ULONG(pdts->dst_ctVirtualFunctions) || pdts->dst_ppmgVirtualFunctions[ulFunction] == nullptr) {
    vmi::ThrowBadFunction("virtual function", ulFunction);
  }
  return pdts->dst_ppmgVirtualFunctions[ulFunction];
}

// The class read from an object's data-type member (offset from the instruction).
const UBYTE *TypeMember(UBYTE *pubObject, SLONG slTypeOffset) { return pubObject + slTypeOffset; }

void CallVirtualScript(UBYTE *pubObject, SLONG slTypeOffset, ULONG ulFunction) {
  const UBYTE *pubMember = TypeMember(pubObject, slTypeOffset);
  CDataType_Struct *pdts = StructOf(vmi::Load<CDataType *>(pubMember));
  if (pdts == nullptr) errThrowF("Virtual call on an object without a class at %1.", ULONG(vm_ulModeWord - 2));
  vmi::CallScriptRecord(pubObject, vmi::ResolveVirtual(pdts, pubMember, ulFunction));
}

// Entry g of the global table, which must be a script function with code.
const CMetaGlobal *ScriptGlobal(ULONG ulIndex) {
  const CStaticStackArray<CScriptGlobalName> &agn = vm_pscmCurrent->scm_agnGlobals;
  const CMetaGlobal *pmg = ulIndex < ULONG(agn.ssa_ctUsed) ? agn.ssa_pElements[ulIndex].gn_pmgGlobal : nullptr;
  if (pmg == nullptr || (pmg->mg_ulFlags & MGF_SCRIPT) == 0 || pmg->mg_pmodModule == nullptr) {
    ThrowIfReleased(agn, ulIndex);
    vmi::ThrowBadFunction("script global", ulIndex);
  }
  return pmg;
}

bool PreferNative() { return !vm_pscmCurrent->scm_bPreferScript && vm_bAllowNatives; }

// ---- the arguments of engine calls --------------------------------------------------------------------------

CDataType *WithoutTypedefs(CDataType *pdt) {
  for (INDEX i = 0; pdt != nullptr && pdt->dt_eKind == DTT_TYPEDEF && i < MD_MAX_BASE_CHAIN; i++) {
    pdt = static_cast<CDataType_Typedef *>(pdt)->dtd_tpAliased.GetType();
  }
  return pdt;
}

CDataType_Function *FunctionTypeOf(const CMetaGlobal *pmg) {
  CDataType *pdt = pmg != nullptr ? WithoutTypedefs(pmg->mg_tpType.GetType()) : nullptr;
  return pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION ? static_cast<CDataType_Function *>(pdt) : nullptr;
}

bool IsStringType(const CDataType *pdt) {
  return pdt->dt_slSize == SLONG(sizeof(CString)) && strCompare(pdt->GetNameText(), "CString") == 0;
}

// Ends the life of one argument the call pushed: a string that OP_PUSH_S made and a counted reference that
// OP_PUSH_SP took are the caller's; a stub only borrows them. The slot is left as no value, so that nothing
// can end it twice. Everything else the caller pushes is plain bytes, out parameters are the addresses of the
// caller's own variables, and those stay as they are.
void ReleaseArgument(UBYTE *pubSlot, CDataType *pdt) {
  if (pdt->dt_eKind == DTT_SMARTPOINTER) {
    CSmartObject *pso = vmi::Load<CSmartObject *>(pubSlot);
    vmi::Store<CSmartObject *>(pubSlot, nullptr);
    CSmartObject::Release(pso);
    return;
  }
  if (!IsStringType(pdt) || vmi::Load<const char *>(pubSlot) == nullptr) return;
  reinterpret_cast<CString *>(pubSlot)->~CString();
  vmi::Store<const char *>(pubSlot, nullptr);
}

// Releases the arguments of an engine call whose records end at slRecordsEnd (the top of the stack before
// the call, less the result slot): the first argument lies highest, the function type's records run from the
// last argument to the first.
void ReleaseArguments(const CDataType_Function *pdtf, SLONG slRecordsEnd) {
  SLONG slOffset = slRecordsEnd;
  for (INDEX i = pdtf->df_ctArguments - 1; i >= 0; i--) {
    CDataType *pdt = WithoutTypedefs(pdtf->df_pArguments[i].fa_tpType.GetType());
    if (pdt == nullptr) return;
    slOffset -= vmSlotBytes(pdt->dt_slSize);
    if (slOffset < 0) return;
    ReleaseArgument(vm_pubStack + slOffset, pdt);
  }
}

SLONG RecordsEnd(const CDataType_Function *pdtf) {
  CDataType *pdtReturn = WithoutTypedefs(pdtf->df_tpReturn.GetType());
  const SLONG slResult = pdtReturn != nullptr && pdtReturn->dt_eKind != DTT_VOID ? vmSlotBytes(pdtReturn->dt_slSize) : 0;
  return vm_slSP - slResult;
}

// An engine call: the stub runs, then the arguments that the caller's code constructed for it are released,
// also when the stub fails. A call skipped for want of an object (pObject null) releases them as well, since
// the caller's code releases nothing of what it pushed.
void CallEngineRecord(UBYTE *pubObject, const CMetaGlobal *pmg, bool bObject) {
  const CDataType_Function *pdtf = FunctionTypeOf(pmg);
  const SLONG slRecordsEnd = pdtf != nullptr ? RecordsEnd(pdtf) : -1;
  try {
    if (bObject) vmi::CallStub(pubObject, pmg->mg_pAddress);
  } catch (...) {
    if (pdtf != nullptr) ReleaseArguments(pdtf, slRecordsEnd);
    throw;
  }
  if (pdtf != nullptr) ReleaseArguments(pdtf, slRecordsEnd);
}

// Entry g of the global table, or null when there is none: a skipped call looks it up without failing.
const CMetaGlobal *GlobalRecordOrNull(ULONG ulIndex) {
  const CStaticStackArray<CScriptGlobalName> &agn = vm_pscmCurrent->scm_agnGlobals;
  return ulIndex < ULONG(agn.ssa_ctUsed) ? agn.ssa_pElements[ulIndex].gn_pmgGlobal : nullptr;
}

// A script call skipped for want of an object: the callee ends the arguments that the caller's code made for
// it, so without a callee they are ended here, by the function's type (nothing when there is no record).
void ReleaseSkippedScriptCall(const CMetaGlobal *pmg) {
  const CDataType_Function *pdtf = FunctionTypeOf(pmg);
  if (pdtf != nullptr) ReleaseArguments(pdtf, RecordsEnd(pdtf));
}

// Entry f of the virtual function table of entry t of the module's type list, or null when there is none.
const CMetaGlobal *ModuleVirtualOrNull(ULONG ulType, ULONG ulFunction) {
  const CStaticStackArray<CDataType *> &adt = vm_pscmCurrent->scm_adtTypes;
  CDataType_Struct *pdts = ulType < ULONG(adt.ssa_ctUsed) ? StructOf(adt.ssa_pElements[ulType]) : nullptr;
  if (pdts == nullptr || ulFunction >= ULONG(pdts->dst_ctVirtualFunctions)) return nullptr;
  return pdts->dst_ppmgVirtualFunctions[ulFunction];
}

void CallEngineGlobal(UBYTE *pubObject, ULONG ulGlobal, bool bObject) {
  if (!bObject) {
    CallEngineRecord(nullptr, GlobalRecordOrNull(ulGlobal), false);
    return;
  }
  GlobalStub(ulGlobal);
  CallEngineRecord(pubObject, GlobalRecordOrNull(ulGlobal), true);
}

using vmi::EngineType;
using vmi::ModuleType;

} // namespace

namespace vmi {

CDataType *ModuleType(ULONG ulIndex) {
  const CStaticStackArray<CDataType *> &adt = vm_pscmCurrent->scm_adtTypes;
  if (ulIndex >= ULONG(adt.ssa_ctUsed)) vmi::ThrowBadFunction("type", ulIndex);
  return adt.ssa_pElements[ulIndex];
}

CDataType *EngineType(ULONG ulIndex) {
  const CStaticStackArray<CScriptTypeName> &atn = vm_pscmCurrent->scm_atnTypeNames;
  if (ulIndex >= ULONG(atn.ssa_ctUsed)) vmi::ThrowBadFunction("type name", ulIndex);
  const CScriptTypeName &tn = atn.ssa_pElements[ulIndex];
  if (tn.tn_pdtType == nullptr && !tn.tn_strName.IsEmpty()) {
    errThrowF("The type %1 used at %2 was released with its script module.", tn.tn_strName, ULONG(vm_ulModeWord - 2));
  }
  return tn.tn_pdtType;
}


void ReleaseSkippedCall(const CMetaGlobal *pmg) { ReleaseSkippedScriptCall(pmg); }

void CallScriptRecord(UBYTE *pubObject, const CMetaGlobal *pmg) {
  auto *pscmTarget = static_cast<CScriptModule *>(pmg->mg_pmodModule);
  if (pmg->mg_iCodePosition < 0) {
    errThrowF("Call of script function %1, which has no code, at %2.", pmg->mg_idName, ULONG(vm_ulModeWord - 2));
  }
  if (pscmTarget == nullptr || pscmTarget == vm_pscmCurrent) {
    CallScript(pubObject, pmg->mg_iCodePosition);
    return;
  }
  scrCheckModuleRunnable(pscmTarget);
  Store<UBYTE *>(Push(VM_SLOT), pubObject);
  Store<UQUAD>(Push(VM_SLOT), ReturnWord(vm_ulIP, vm_pscmCurrent->scm_ulNumber));
  vm_pscmCurrent = pscmTarget;
  vm_ulIP = ULONG(pmg->mg_iCodePosition);
}

void ReturnToModule(UQUAD uqReturn) {
  const ULONG ulNumber = ReturnModuleOf(uqReturn);
  CScriptModule *pscm = scrGetModuleByNumber(ulNumber);
  if (pscm == nullptr) {
    errThrowF("The return at %1 goes back to a script module that no longer exists (number %2).",
              ULONG(vm_ulModeWord - 2), ulNumber);
  }
  scrCheckModuleRunnable(pscm);
  vm_pscmCurrent = pscm;
  vm_ulIP = ULONG(uqReturn);
}

SLONG FindDataTypeOffset(CDataType_Struct *pdts) {
  static const IDENT idMember("ena_ulDataType");
  for (INDEX ct = 0; pdts != nullptr && ct < MD_MAX_BASE_CHAIN; ct++, pdts = pdts->GetBase()) {
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      if (pdts->dst_pMembers[i].sm_idName == idMember) return pdts->dst_pMembers[i].sm_slOffset;
    }
  }
  return -1;
}

CMetaGlobal *ResolveVirtual(CDataType_Struct *pdts, const UBYTE *pubTypeMember, ULONG ulFunction) {
  CMetaGlobal *pmg = VirtualEntry(pdts, ulFunction);
  const ULONG ulState = Load<ULONG>(pubTypeMember + VM_SLOT);
  if (ulState == ULONG(-1) || ulState == VM_NO_STATE) return pmg;
  if (ulState >= ULONG(pdts->dst_ctVirtualStates) || pdts->dst_ppmgVirtualStates[ulState] == nullptr) return pmg;
  CDataType *pdtState = pdts->dst_ppmgVirtualStates[ulState]->mg_tpType.GetType();
  if (pdtState == nullptr || pdtState->dt_eKind != DTT_SCRIPTSTATE) return pmg;
  const CDataType_ScriptState *pdss = static_cast<CDataType_ScriptState *>(pdtState);
  if (ulFunction < ULONG(pdss->dss_ctVirtualFunctions) && pdss->dss_ppmgVirtualFunctions[ulFunction] != nullptr) {
    return pdss->dss_ppmgVirtualFunctions[ulFunction];
  }
  return pmg;
}

} // namespace vmi

void vmOpCallExtern() {
  UBYTE *pubObject;
  const bool bObject = vmi::Decode(pubObject, 0, false);
  const ULONG ulGlobal = vmi::Get<ULONG>();
  CallEngineGlobal(pubObject, ulGlobal, bObject);
}

void vmOpCallVirtual() {
  UBYTE *pubObject;
  const bool bObject = vmi::Decode(pubObject, 0, false);
  const SLONG slTypeOffset = vmi::Get<SLONG>();
  const ULONG ulFunction = vmi::Get<ULONG>();
  if (!bObject) return;
  CallVirtualScript(pubObject, slTypeOffset, ulFunction);
}

void vmOpCallVirtualExtern() {
  (void)vmi::Get<ULONG>();
  UBYTE *pubObject;
  const bool bObject = vmi::Decode(pubObject, 0, false);
  const ULONG ulType = vmi::Get<ULONG>();
  const ULONG ulFunction = vmi::Get<ULONG>();
  if (!bObject) {
    // The skipped call reports nothing new: a type or entry that isn't there just releases nothing.
    const CStaticStackArray<CScriptTypeName> &atn = vm_pscmCurrent->scm_atnTypeNames;
    CDataType_Struct *pdts = ulType < ULONG(atn.ssa_ctUsed) ? StructOf(atn.ssa_pElements[ulType].tn_pdtType) : nullptr;
    const bool bEntry = pdts != nullptr && ulFunction < ULONG(pdts->dst_ctVirtualFunctions);
    CallEngineRecord(nullptr, bEntry ? pdts->dst_ppmgVirtualFunctions[ulFunction] : nullptr, false);
    return;
  }
  CallEngineRecord(pubObject, VirtualEntry(EngineType(ulType), ulFunction), true);
}

void vmOpCallSuper() {
  UBYTE *pubObject;
  const bool bObject = vmi::Decode(pubObject, 0, false);
  const ULONG ulType = vmi::Get<ULONG>();
  const ULONG ulFunction = vmi::Get<ULONG>();
  if (!bObject) {
    ReleaseSkippedScriptCall(ModuleVirtualOrNull(ulType, ulFunction));
    return;
  }
  vmi::CallScriptRecord(pubObject, VirtualEntry(ModuleType(ulType), ulFunction));
}

void vmOpCallNative() {
  const SLONG slTypeOffset = vmi::Get<SLONG>();
  UBYTE *pubObject;
  const bool bObject = vmi::Decode(pubObject, 0, false);
  const ULONG ulFunction = vmi::Get<ULONG>();
  const ULONG ulGlobal = vmi::Get<ULONG>();
  if (PreferNative()) {
    CallEngineGlobal(pubObject, ulGlobal, bObject);
  } else if (bObject) {
    CallVirtualScript(pubObject, slTypeOffset, ulFunction);
  } else {
    // Without an object there is no class to find the script version in; the engine version has the same
    // arguments.
    ReleaseSkippedScriptCall(GlobalRecordOrNull(ulGlobal));
  }
}

void vmOpCallNativeSuper() {
  const ULONG ulType = vmi::Get<ULONG>();
  UBYTE *pubObject;
  const bool bObject = vmi::Decode(pubObject, 0, false);
  const ULONG ulFunction = vmi::Get<ULONG>();
  const ULONG ulGlobal = vmi::Get<ULONG>();
  if (PreferNative()) {
    CallEngineGlobal(pubObject, ulGlobal, bObject);
  } else if (bObject) {
    vmi::CallScriptRecord(pubObject, VirtualEntry(ModuleType(ulType), ulFunction));
  } else {
    ReleaseSkippedScriptCall(GlobalRecordOrNull(ulGlobal));
  }
}

void vmOpCallEnterRPC() {
  const ULONG ulLocals = vmi::Get<ULONG>();
  const INDEX iRemote = vmi::Get<SLONG>();
  const CVmStateHooks &svh = vmGetStateHooks();
  if (svh.svh_pfRunsHere != nullptr && !svh.svh_pfRunsHere(iRemote)) {
    // The call is forwarded: back to the caller without a frame of our own.
    const UQUAD uqReturn = vmi::Load<UQUAD>(vmi::Pop(VM_SLOT));
    vmi::Pop(VM_SLOT);
    if (vmi::ReturnModuleOf(uqReturn) != 0) {
      vmi::ReturnToModule(uqReturn);
    } else {
      vm_ulIP = ULONG(uqReturn);
    }
    return;
  }
  vmi::Store<UQUAD>(vmi::Push(VM_SLOT), UQUAD(SQUAD(vm_slFP)));
  vm_slFP = vm_slSP;
  const SLONG slLocals = vmSlotBytes(SLONG(ulLocals > ULONG(VM_STACK_SIZE) ? ULONG(VM_STACK_SIZE) : ulLocals));
  if (SQUAD(vm_slSP) + slLocals >= VM_STACK_SIZE) vmi::ThrowOverflow();
  std::memset(vmi::Push(slLocals), 0, size_t(slLocals));
}

void vmOpCallImported() {
  UBYTE *pubObject;
  const bool bObject = vmi::Decode(pubObject, 0, false);
  const ULONG ulGlobal = vmi::Get<ULONG>();
  if (!bObject) {
    ReleaseSkippedScriptCall(GlobalRecordOrNull(ulGlobal));
    return;
  }
  vmi::CallScriptRecord(pubObject, ScriptGlobal(ulGlobal));
}
