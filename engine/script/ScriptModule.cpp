#include "engine/script/ScriptModule.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/script/StateMachine.h"
#include "engine/script/VirtualMachine.h"
#include "engine/script/VmHandlers.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <unordered_set>
#include <vector>

// Registered by the module file loader when the compiler starts (scrRegisterScriptModuleFile).
MD_MODULE("ScriptModule");

MD_BEGIN_CLASS(CScriptModule, CModule, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CCompiledFileInfo, void, 1, 0)
MD_END_CLASS();

MD_BEGIN_CLASS(CCheckpoint, void, 1, 0)
MD_MEMBER(cp_bShouldBreak, "1")
    .Type("BOOL")
    .Label("Break execution") MD_MEMBER(cp_strEvalExpression, "2")
    .Label("Expression") MD_MEMBER(cp_bDumpScriptStack, "3")
    .Type("BOOL")
    .Label("Dump script stack") MD_MEMBER(cp_strValidClass, "4")
    .Label("Valid class") MD_END_CLASS();

namespace {

// A source name as names of sources compare (A-Z without regard to case, up to the first NUL), for the
// lookups by name: a module may have thousands of sources.
std::string FoldedName(const CString &strName) {
  return std::string(strToLower(strName.ConstData()).ConstData());
}

// Objects made by scrNewObjects that are still alive, with their class and element count (-1 for one object):
// a module that dies releases its objects before it frees their classes.
struct CLiveObject {
  CDataType *lo_pdtType;
  INDEX lo_ctElements;
};
std::unordered_map<void *, CLiveObject> &LiveObjects() {
  static std::unordered_map<void *, CLiveObject> s_mapObjects;
  return s_mapObjects;
}
// The engine deletes objects on any thread (memDeleteObject asks every deletion), while scripts make them
// on the main one.
std::mutex &LiveObjectsLock() {
  static std::mutex s_mx;
  return s_mx;
}

void AddLiveObject(void *pObject, CDataType *pdt, INDEX ctElements) {
  std::lock_guard<std::mutex> lg(LiveObjectsLock());
  LiveObjects()[pObject] = {pdt, ctElements};
}

// The class a live object was made as, taken off the list; null when the block is not one.
CDataType *TakeLiveObject(void *pObject) {
  std::lock_guard<std::mutex> lg(LiveObjectsLock());
  auto it = LiveObjects().find(pObject);
  if (it == LiveObjects().end()) return nullptr;
  CDataType *pdt = it->second.lo_pdtType;
  LiveObjects().erase(it);
  return pdt;
}

// A live object of one of the types, or an entry whose object is null.
std::pair<void *, CLiveObject> FindLiveObjectOf(const CStaticStackArray<CDataType *> &adt) {
  std::lock_guard<std::mutex> lg(LiveObjectsLock());
  for (const auto &[pObject, lo] : LiveObjects()) {
    for (CDataType *pdt : adt) {
      if (pdt == lo.lo_pdtType) return {pObject, lo};
    }
  }
  return {nullptr, CLiveObject{nullptr, 0}};
}

// An object of a script class over an engine class can be deleted by the engine as its engine class
// (memDeleteObject): it leaves the list then, or the module's release would delete it again.
void InstallDeletingObjectHook() {
  static const bool s_bInstalled = [] {
    mdSetDeletingObjectHook(&TakeLiveObject);
    return true;
  }();
  (void)s_bInstalled;
}

// The modules by number less one; a dead module's entry stays null.
CStaticStackArray<CScriptModule *> &ModulesByNumber() {
  static CStaticStackArray<CScriptModule *> s_apscm = [] {
    CStaticStackArray<CScriptModule *> apscm;
    apscm.ssa_ctGrowStep = 64;
    return apscm;
  }();
  return s_apscm;
}

} // namespace

// ---- the module -----------------------------------------------------------------------------------------

CScriptModule *scrGetModuleByNumber(ULONG ulNumber) {
  const CStaticStackArray<CScriptModule *> &apscm = ModulesByNumber();
  if (ulNumber == 0 || ulNumber > ULONG(apscm.Count())) return nullptr;
  return apscm[INDEX(ulNumber - 1)];
}

CString scrGetModuleName(const CScriptModule *pscm) {
  if (pscm == nullptr) return CString("(none)");
  if (vm_pvmVM != nullptr && pscm == vm_pvmVM->vm_pscmCommand) return CString("(commands)");
  if (!pscm->scm_strDefinition.IsEmpty()) return pscm->scm_strDefinition;
  if (pscm->scm_astrSources.Count() > 0) return pscm->scm_astrSources[0];
  return strPrintF("number %1", pscm->scm_ulNumber);
}

void scrCheckModuleRunnable(const CScriptModule *pscm) {
  if (pscm == nullptr || pscm->scm_strReleasedWith.IsEmpty()) return;
  errThrowF("Script module %1 can't run: it was released with script module %2, which it uses, and must be "
            "compiled again.",
            scrGetModuleName(pscm), pscm->scm_strReleasedWith);
}

CScriptModule::CScriptModule()
    : scm_bCompiled(FALSE), scm_bPreferScript(TRUE), scm_iEntry(-1),
      scm_bNumbering(FALSE), scm_aubExportedHash{} {
  scm_astrSources.ssa_ctGrowStep = 16;
  scm_alrLines.ssa_ctGrowStep = 128;
  scm_aubCode.ssa_ctGrowStep = 1024;
  scm_aubCode.Resize(1024);
  scm_aubData.ssa_ctGrowStep = 4096;
  scm_aubData.Resize(16384);
  scm_astrStrings.ssa_ctGrowStep = 128;
  scm_astrStrings.Resize(128);
  scm_aidIdents.ssa_ctGrowStep = 128;
  scm_aidIdents.Resize(128);
  scm_adtTypes.ssa_ctGrowStep = 128;
  scm_adtTypes.Resize(128);
  scm_htTypes.SetAllocationParameters(100, 3, 2);
  scm_afnFunctions.ssa_ctGrowStep = 128;
  scm_afnFunctions.Resize(128);
  scm_htFunctions.SetAllocationParameters(100, 3, 2);
  scm_atnTypeNames.ssa_ctGrowStep = 1024;
  scm_agnGlobals.ssa_ctGrowStep = 1024;
  scm_aecEntityClasses.ssa_ctGrowStep = 16;
  scm_adtNumberedTypes.ssa_ctGrowStep = 128;
  scm_adtNumberedTypes.Resize(128);
  scm_amgNumberedInstances.ssa_ctGrowStep = 128;
  scm_amgNumberedInstances.Resize(128);
  ModulesByNumber().Push(this);
  scm_ulNumber = ULONG(ModulesByNumber().Count());
}

namespace {
// A member's hints belong to whoever built the class (the compiler or the compiled-file reader), not to the
// class, so the module that owns the class frees them.
void FreeMemberHints(CDataType *pdt) {
  if (pdt->dt_eKind != DTT_STRUCT) return;
  auto *pdst = static_cast<CDataType_Struct *>(pdt);
  for (INDEX i = 0; i < pdst->dst_ctMembers; i++) {
    CDataType_StructMember &sm = pdst->dst_pMembers[i];
    if (sm.sm_pHints != nullptr) ctrFreeBlock(sm.sm_pHints, sm.sm_ctHints);
    sm.sm_pHints = nullptr;
    sm.sm_ctHints = 0;
  }
}
} // namespace

namespace {

// A module's declarations: its types, the function, state and latent types that its classes and states own,
// and its function records with their types. The set of what dies with the module.
struct CDeclarations {
  std::unordered_set<const CDataType *> d_setTypes;
  std::unordered_set<const CMetaGlobal *> d_setRecords;
};

CDeclarations CollectDeclarations(const CScriptModule &scm) {
  CDeclarations d;
  std::vector<CDataType *> apdtTodo;
  auto Own = [&](CDataType *pdt) {
    if (pdt != nullptr && d.d_setTypes.insert(pdt).second) apdtTodo.push_back(pdt);
  };
  auto OwnAll = [&](INDEX ct, const CTypePtr *ptp) {
    for (INDEX i = 0; ptp != nullptr && i < ct; i++)
      Own(ptp[i].tp_pdtType);
  };
  for (CDataType *pdt : scm.scm_adtTypes)
    Own(pdt);
  for (CMetaGlobal *pmg : scm.scm_afnFunctions) {
    if (pmg == nullptr) continue;
    d.d_setRecords.insert(pmg);
    Own(pmg->mg_tpType.tp_pdtType);
  }
  while (!apdtTodo.empty()) {
    CDataType *pdt = apdtTodo.back();
    apdtTodo.pop_back();
    if (pdt->dt_eKind == DTT_STRUCT) {
      const CDataType_Struct *pdts = pdt->AsStruct();
      OwnAll(pdts->dst_ctFunctions, pdts->dst_ptpFunctions);
      OwnAll(pdts->dst_ctStates, pdts->dst_ptpStates);
      OwnAll(pdts->dst_ctLatents, pdts->dst_ptpLatents);
    } else if (pdt->dt_eKind == DTT_SCRIPTSTATE) {
      const CDataType_ScriptState *pdss = static_cast<const CDataType_ScriptState *>(pdt);
      OwnAll(pdss->dss_ctFunctions, pdss->dss_ptpFunctions);
    }
  }
  return d;
}

// Whether one of the type's references (only those already resolved: a reference by name finds whatever
// carries the name when it is used) leads to one of the declarations.
bool TypeRefersTo(CDataType *pdt, const CDeclarations &d) {
  auto Type = [&](const CTypePtr &tp) { return tp.tp_pdtType != nullptr && d.d_setTypes.count(tp.tp_pdtType) != 0; };
  auto Types = [&](INDEX ct, const CTypePtr *ptp) {
    for (INDEX i = 0; ptp != nullptr && i < ct; i++)
      if (Type(ptp[i])) return true;
    return false;
  };
  auto Arguments = [&](INDEX ct, const CDataType_FunctionArgument *pfa) {
    for (INDEX i = 0; pfa != nullptr && i < ct; i++)
      if (Type(pfa[i].fa_tpType)) return true;
    return false;
  };
  auto Records = [&](INDEX ct, CMetaGlobal *const *ppmg) {
    for (INDEX i = 0; ppmg != nullptr && i < ct; i++)
      if (ppmg[i] != nullptr && d.d_setRecords.count(ppmg[i]) != 0) return true;
    return false;
  };
  const CTypePtr *ptpTarget = mdtGetTargetRef(pdt);
  if (ptpTarget != nullptr && Type(*ptpTarget)) return true;
  switch (pdt->dt_eKind) {
  case DTT_FUNCTION: {
    const CDataType_Function *pdtf = static_cast<const CDataType_Function *>(pdt);
    return Type(pdtf->df_tpOwner) || Type(pdtf->df_tpReturn) || Arguments(pdtf->df_ctArguments, pdtf->df_pArguments);
  }
  case DTT_STRUCT: {
    const CDataType_Struct *pdts = pdt->AsStruct();
    if (Type(pdts->dst_tpBase)) return true;
    for (INDEX i = 0; pdts->dst_pMembers != nullptr && i < pdts->dst_ctMembers; i++)
      if (Type(pdts->dst_pMembers[i].sm_tpType)) return true;
    for (INDEX i = 0; pdts->dst_pComponents != nullptr && i < pdts->dst_ctComponents; i++)
      if (Type(pdts->dst_pComponents[i].dc_tpType)) return true;
    return Types(pdts->dst_ctFunctions, pdts->dst_ptpFunctions) || Types(pdts->dst_ctStates, pdts->dst_ptpStates) ||
           Types(pdts->dst_ctLatents, pdts->dst_ptpLatents) ||
           Records(pdts->dst_ctVirtualFunctions, pdts->dst_ppmgVirtualFunctions) ||
           Records(pdts->dst_ctVirtualStates, pdts->dst_ppmgVirtualStates) ||
           Records(pdts->dst_ctVirtualLatents, pdts->dst_ppmgVirtualLatents);
  }
  case DTT_SCRIPTSTATE: {
    const CDataType_ScriptState *pdss = static_cast<const CDataType_ScriptState *>(pdt);
    return Type(pdss->dss_tpOwner) || Type(pdss->dss_tpBaseState) ||
           Types(pdss->dss_ctFunctions, pdss->dss_ptpFunctions) ||
           Records(pdss->dss_ctVirtualFunctions, pdss->dss_ppmgVirtualFunctions);
  }
  case DTT_SCRIPTLATENT: {
    const CDataType_ScriptLatent *pdsl = static_cast<const CDataType_ScriptLatent *>(pdt);
    return Type(pdsl->dsl_tpOwner) || Arguments(pdsl->dsl_ctArguments, pdsl->dsl_pArguments);
  }
  default: return false;
  }
}

// Whether the module's own declarations refer to any of the given ones: they could not outlive them.
bool StandsOn(const CScriptModule &scm, const CDeclarations &d) {
  const CDeclarations dOwn = CollectDeclarations(scm);
  for (const CDataType *pdt : dOwn.d_setTypes) {
    if (TypeRefersTo(const_cast<CDataType *>(pdt), d)) return true;
  }
  return false;
}

// Empties the entries of the module's imported tables (and of its numbering) that lead to the declarations:
// the indices its code uses stay, and the names stay for the messages.
void ForgetImported(CScriptModule &scm, const CDeclarations &d) {
  for (CScriptGlobalName &gn : scm.scm_agnGlobals) {
    if (gn.gn_pmgGlobal != nullptr && d.d_setRecords.count(gn.gn_pmgGlobal) != 0) gn.gn_pmgGlobal = nullptr;
  }
  for (CScriptTypeName &tn : scm.scm_atnTypeNames) {
    if (tn.tn_pdtType != nullptr && d.d_setTypes.count(tn.tn_pdtType) != 0) tn.tn_pdtType = nullptr;
  }
  for (CDataType *&pdt : scm.scm_adtNumberedTypes) {
    if (pdt != nullptr && d.d_setTypes.count(pdt) != 0) pdt = nullptr;
  }
  for (CMetaGlobal *&pmg : scm.scm_amgNumberedInstances) {
    if (pmg != nullptr && d.d_setRecords.count(pmg) != 0) pmg = nullptr;
  }
}

} // namespace

CScriptModule::~CScriptModule() {
  scm_adtNumberedTypes.Clear();
  scm_amgNumberedInstances.Clear();
  scrRemoveCompiledFiles(this);
  ReleaseDeclarations();
  if (vm_pscmCurrent == this) vm_pscmCurrent = nullptr;
  vmi::FreeDecodedCode(scm_pvdcDecoded);
  if (scrGetModuleByNumber(scm_ulNumber) == this) ModulesByNumber()[INDEX(scm_ulNumber - 1)] = nullptr;
}

void CScriptModule::ReleaseDeclarations() {
  if (scm_bReleasing) return;
  scm_bReleasing = TRUE;
  scm_strReleasedWith.Clear();
  const CDeclarations d = CollectDeclarations(*this);
  if (!d.d_setTypes.empty() || !d.d_setRecords.empty()) {
    // The modules that stand on these declarations go first, while everything they refer to is still
    // there: their objects' destructors may run this module's code. Each releases its own users before it.
    CStaticStackArray<CScriptModule *> &apscm = ModulesByNumber();
    for (INDEX i = 0; i < apscm.Count(); i++) {
      CScriptModule *pscm = apscm[i];
      if (pscm == nullptr || pscm == this || pscm->scm_bReleasing || !StandsOn(*pscm, d)) continue;
      pscm->ReleaseDeclarations();
      pscm->scm_bCompiled = FALSE;
      pscm->scm_strReleasedWith = scrGetModuleName(this);
      conWarning("Script module %1 was released with script module %2, which it uses: it must be compiled again.\n",
                 scrGetModuleName(pscm), scrGetModuleName(this));
    }
    for (INDEX i = 0; i < apscm.Count(); i++) {
      if (apscm[i] != nullptr && apscm[i] != this) ForgetImported(*apscm[i], d);
    }
  }
  // Objects of the module's classes go first: their destructors are the module's code and their classes
  // are about to be freed.
  for (;;) {
    const auto [pObject, lo] = FindLiveObjectOf(scm_adtTypes);
    if (pObject == nullptr) break;
    scrDeleteObjects(lo.lo_pdtType, pObject, lo.lo_ctElements);
  }
  for (INDEX i = scm_adtTypes.Count() - 1; i >= 0; i--) {
    CDataType *pdt = scm_adtTypes[i];
    if (pdt == nullptr) continue;
    FreeMemberHints(pdt);
    stmForgetType(pdt);
    mdtUnregisterType(pdt);
    mdtDeleteType(pdt);
  }
  for (INDEX i = scm_afnFunctions.Count() - 1; i >= 0; i--) {
    CMetaGlobal *pmg = scm_afnFunctions[i];
    if (pmg == nullptr) continue;
    mdUnregisterGlobal(pmg);
    memDelete(pmg);
  }
  scm_adtTypes.Clear();
  scm_htTypes.Clear();
  scm_afnFunctions.Clear();
  scm_htFunctions.Clear();
  scm_adtNumberedTypes.Clear();
  scm_amgNumberedInstances.Clear();
  scm_aecEntityClasses.Clear();
  // The names imported from the engine may include records that are gone now: the next compilation
  // imports them again.
  scm_agnGlobals.Clear();
  scm_atnTypeNames.Clear();
  scm_bReleasing = FALSE;
}

void CScriptModule::AddSourceFile(const CString &strName) {
  for (const CString &str : scm_astrSources) {
    if (str.EqualsNoCase(strName)) return;
  }
  scm_astrSources.Push(strName);
}

void CScriptModule::AddSourceFiles(const CStaticStackArray<CString> &astrNames) {
  std::unordered_set<std::string> setNames;
  for (const CString &str : scm_astrSources)
    setNames.insert(FoldedName(str));
  scm_astrSources.Resize(
      std::max(scm_astrSources.ssa_ctAllocated, scm_astrSources.Count() + astrNames.Count()));
  for (const CString &str : astrNames) {
    if (setNames.insert(FoldedName(str)).second) scm_astrSources.Push(str);
  }
}

void CScriptModule::AddType(CDataType *pdt) {
  scm_adtTypes.Push(pdt);
  scm_htTypes.Add(pdt);
}

void CScriptModule::AddFunction(CMetaGlobal *pmg) {
  scm_afnFunctions.Push(pmg);
  scm_htFunctions.Add(pmg);
}

void CScriptModule::WriteDependencyList(const CString &strPath) {
  try {
    CStream strm;
    strm.Open(strPath, "w");
    for (CDataType *pdt : scm_adtTypes) {
      const CDataType_Struct *pdts = pdt != nullptr ? pdt->AsStruct() : nullptr;
      if (pdts == nullptr) continue;
      for (INDEX i = 0; i < pdts->dst_ctHints; i++) {
        CString strLine = pdts->dst_pHints[i].h_strValue;
        strLine.TrimSpaces();
        if (!strLine.IsEmpty()) strm.PutLine(strLine);
      }
    }
    strm.Close();
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

// ---- objects of script classes --------------------------------------------------------------------------

INDEX scrFindFunction(CDataType *pdt, const char *strName) {
  INDEX ct = 0;
  const CTypePtr *ptp = nullptr;
  if (pdt != nullptr && pdt->dt_eKind == DTT_STRUCT) {
    const CDataType_Struct *pdts = pdt->AsStruct();
    ct = pdts->dst_ctFunctions;
    ptp = pdts->dst_ptpFunctions;
  } else if (pdt != nullptr && pdt->dt_eKind == DTT_SCRIPTSTATE) {
    const CDataType_ScriptState *pdss = static_cast<CDataType_ScriptState *>(pdt);
    ct = pdss->dss_ctFunctions;
    ptp = pdss->dss_ptpFunctions;
  } else {
    errThrowF("invalid function call base type.");
  }
  for (INDEX i = 0; i < ct; i++) {
    if (strCompare(ptp[i].GetName().ConstData(), strName) == 0) return i;
  }
  return -1;
}

namespace {

// The script constructor or destructor: its record is the global "Class::Name" with a script body.
void RunLifetimeFunction(CDataType *pdt, void *pObject, const char *strName) {
  if (scrFindFunction(pdt, strName) < 0) return;
  CMetaGlobal *pmg = mdFindGlobal(CString(pdt->GetNameText()) + "::" + strName);
  // A record without a script body would lead back here through the construct-in-place operation.
  if (pmg == nullptr || (pmg->mg_ulFlags & MGF_SCRIPT) == 0 || pmg->mg_pmodModule == nullptr) return;
  vmGetVM();
  CScriptModule *pscmSaved = vm_pscmCurrent;
  const ULONG ulIPSaved = vm_ulIP;
  const SLONG slSPSaved = vm_slSP;
  vmi::Store<void *>(vmPushBytes(VM_SLOT), pObject);
  vmi::Store<UQUAD>(vmPushBytes(VM_SLOT), 0);
  vm_pscmCurrent = static_cast<CScriptModule *>(pmg->mg_pmodModule);
  vm_ulIP = ULONG(pmg->mg_iCodePosition);
  vmExecute();
  vm_ulIP = ulIPSaved;
  vm_slSP = slSPSaved;
  vm_bStop = FALSE;
  // Byte code of the caller's module may go on running after the call.
  vm_pscmCurrent = pscmSaved;
}

} // namespace

void scrConstructObject(CDataType *pdt, void *pObject) {
  RunLifetimeFunction(pdt, pObject, "Constructor");
}
void scrDestructObject(CDataType *pdt, void *pObject) {
  RunLifetimeFunction(pdt, pObject, "Destructor");
}

CMetaPointer scrNewObjects(CDataType *pdt, INDEX ct) {
  InstallDeletingObjectHook();
  const size_t size = size_t(pdt->dt_slSize > 0 ? pdt->dt_slSize : 1);
  if (ct < 0) {
    UBYTE *pub = static_cast<UBYTE *>(mdtAllocate(pdt, size));
    std::memset(pub, 0, size);
    AddLiveObject(pub, pdt, -1);
    scrConstructObject(pdt, pub);
    return CMetaPointer(pdt, pub);
  }
  UBYTE *pub = static_cast<UBYTE *>(mdtAllocateArray(pdt, size * size_t(ct), ct));
  std::memset(pub, 0, size * size_t(ct));
  AddLiveObject(pub, pdt, ct);
  for (INDEX i = 0; i < ct; i++)
    scrConstructObject(pdt, pub + size * size_t(i));
  return CMetaPointer(pdt, pub);
}

void scrDeleteObjects(CDataType *pdt, void *pObject, INDEX ct) {
  if (pObject == nullptr) return;
  TakeLiveObject(pObject);
  UBYTE *pub = static_cast<UBYTE *>(pObject);
  const size_t size = size_t(pdt->dt_slSize > 0 ? pdt->dt_slSize : 1);
  if (ct < 0) {
    scrDestructObject(pdt, pub);
    mdtReportFree(pdt, pub);
    memFree(pub);
    return;
  }
  for (INDEX i = 0; i < ct; i++)
    scrDestructObject(pdt, pub + size * size_t(i));
  mdtReportFreeArray(pdt, pub);
  memFreeArray(pub);
}

CMetaPointer scrGetObjectType(CDataType *pdt, void *pObject) {
  (void)pdt;
  return CMetaPointer(pObject != nullptr ? *static_cast<CDataType **>(pObject) : nullptr, pObject);
}

INDEX scrGetLiveObjectCount() {
  std::lock_guard<std::mutex> lg(LiveObjectsLock());
  return INDEX(LiveObjects().size());
}

CDataTypeFunctions *scrGetScriptClassFunctions(BOOL bWithMostDerived) {
  static CDataTypeFunctions s_dtfWith = {{DTFN_NEW, &scrNewObjects},
                                         {DTFN_DELETE, &scrDeleteObjects},
                                         {DTFN_CONSTRUCT, &scrConstructObject},
                                         {DTFN_DESTRUCT, &scrDestructObject},
                                         {DTFN_GETMOSTDERIVED, &scrGetObjectType}};
  static CDataTypeFunctions s_dtfWithout = {{DTFN_NEW, &scrNewObjects},
                                            {DTFN_DELETE, &scrDeleteObjects},
                                            {DTFN_CONSTRUCT, &scrConstructObject},
                                            {DTFN_DESTRUCT, &scrDestructObject}};
  return bWithMostDerived ? &s_dtfWith : &s_dtfWithout;
}

// ---- types ----------------------------------------------------------------------------------------------

CDataType *scrGetBaseType(CDataType *pdt) {
  if (pdt == nullptr) return nullptr;
  switch (pdt->dt_eKind) {
  case DTT_STRUCT:
    return pdt->AsStruct()->dst_tpBase.GetType();
  case DTT_FUNCTION: {
    CDataType_Function *pdtf = static_cast<CDataType_Function *>(pdt);
    // A member function's class; a global function has none.
    return pdtf->df_tpOwner.GetType();
  }
  case DTT_SCRIPTSTATE: {
    CDataType_ScriptState *pdss = static_cast<CDataType_ScriptState *>(pdt);
    CDataType *pdtBase = pdss->dss_tpBaseState.GetType();
    return pdtBase != nullptr ? pdtBase : pdss->dss_tpOwner.GetType();
  }
  default: {
    CTypePtr *ptp = mdtGetTargetRef(pdt);
    return ptp != nullptr ? ptp->GetType() : nullptr;
  }
  }
}

CDataType *scrFindTypeByString(const CString &strName) {
  CDataType *pdt = mdtFindTypeByName(strName);
  if (pdt != nullptr || vm_pscmCurrent == nullptr) return pdt;
  CDataType *pdtFound = nullptr;
  vm_pscmCurrent->scm_htTypes.Find(IDENT(strName.ConstData()), pdtFound);
  return pdtFound;
}

// ---- the script stack as text ---------------------------------------------------------------------------

namespace {

BOOL FindSourceLineIn(const CScriptModule *pscm, ULONG ulCodeOffset, CString &strSource, INDEX &iLine) {
  if (pscm == nullptr) return FALSE;
  const CScriptLineRecord *plrBest = nullptr;
  for (const CScriptLineRecord &lr : pscm->scm_alrLines) {
    if (lr.lr_ulCodeOffset > ulCodeOffset) continue;
    if (plrBest == nullptr || lr.lr_ulCodeOffset > plrBest->lr_ulCodeOffset) plrBest = &lr;
  }
  if (plrBest == nullptr) return FALSE;
  const CStaticStackArray<CString> &astr = pscm->scm_astrSources;
  strSource =
      plrBest->lr_iSource >= 0 && plrBest->lr_iSource < astr.Count() ? astr[plrBest->lr_iSource] : CString();
  iLine = plrBest->lr_iLine;
  return TRUE;
}

CMetaGlobal *FindFunctionIn(const CScriptModule *pscm, ULONG ulCodeOffset) {
  if (pscm == nullptr) return nullptr;
  CMetaGlobal *pmgBest = nullptr;
  for (CMetaGlobal *pmg : pscm->scm_afnFunctions) {
    if (pmg == nullptr || pmg->mg_iCodePosition < 0 || ULONG(pmg->mg_iCodePosition) > ulCodeOffset) continue;
    if (pmgBest == nullptr || pmg->mg_iCodePosition > pmgBest->mg_iCodePosition) pmgBest = pmg;
  }
  return pmgBest;
}

} // namespace

BOOL scrFindSourceLine(ULONG ulCodeOffset, CString &strSource, INDEX &iLine) {
  return FindSourceLineIn(vm_pscmCurrent, ulCodeOffset, strSource, iLine);
}

CMetaGlobal *scrFindFunctionAt(ULONG ulCodeOffset) { return FindFunctionIn(vm_pscmCurrent, ulCodeOffset); }

CString vmGetScriptStackText() {
  CString strText;
  if (vm_pvmVM == nullptr || vm_slFP == 0 || vm_pubStack == nullptr) return strText;
  ULONG ulIP = vm_ulIP;
  SLONG slFP = vm_slFP;
  // A frame of a call into another module's code names the module its caller runs in.
  const CScriptModule *pscm = vm_pscmCurrent;
  // A frame chain that loops or leaves the stack is cut; no real chain is deeper than the stack has slots.
  for (INDEX ctFrames = 0; ctFrames < VM_STACK_SIZE / VM_SLOT; ctFrames++) {
    const CMetaGlobal *pmg = FindFunctionIn(pscm, ulIP);
    CString strSource;
    INDEX iLine = 0;
    const BOOL bLine = FindSourceLineIn(pscm, ulIP, strSource, iLine);
    if (pmg != nullptr) {
      if (bLine) {
        strText += strPrintF("%1(%2) : %3\n", strSource, iLine, pmg->mg_idName);
      } else {
        strText += strPrintF("%1(+%2) %3\n", fmtSpec(ULONG(pmg->mg_iCodePosition), "#08X"),
                             fmtSpec(ULONG(ulIP - ULONG(pmg->mg_iCodePosition)), "#08X"), pmg->mg_idName);
      }
    }
    if (slFP + VM_FRAME_RETURN < 0 || slFP > VM_STACK_SIZE) break;
    const UQUAD uqReturn = vmi::Load<UQUAD>(vm_pubStack + slFP + VM_FRAME_RETURN);
    ulIP = ULONG(uqReturn);
    if (vmi::ReturnModuleOf(uqReturn) != 0) pscm = scrGetModuleByNumber(vmi::ReturnModuleOf(uqReturn));
    slFP = SLONG(vmi::Load<SQUAD>(vm_pubStack + slFP + VM_FRAME_CALLER));
    if (ulIP == 0 || slFP <= 0) break;
  }
  return strText;
}

void vmDumpScriptStack() {
  const BOOL bEnabled = conIsChannelEnabled(2);
  conDisableChannel(2);
  conDebug("\nScript stack dump:\n%1", vmGetScriptStackText());
  if (bEnabled) conEnableChannel(2);
}

// ---- compiled source files ------------------------------------------------------------------------------

namespace {

CStaticStackArray<CCompiledFileInfo *> &CompiledFiles() {
  static CStaticStackArray<CCompiledFileInfo *> s_acfi = [] {
    CStaticStackArray<CCompiledFileInfo *> acfi;
    acfi.ssa_ctGrowStep = 64;
    acfi.Resize(128);
    return acfi;
  }();
  return s_acfi;
}

// The list by folded name: each source of a module file is looked up as it is recorded.
std::unordered_map<std::string, CCompiledFileInfo *> &CompiledFilesByName() {
  static std::unordered_map<std::string, CCompiledFileInfo *> s_mapFiles;
  return s_mapFiles;
}

} // namespace

const CStaticStackArray<CCompiledFileInfo *> &scrGetCompiledFiles() {
  return CompiledFiles();
}

CCompiledFileInfo *scrFindCompiledFile(const CString &strName) {
  const auto &mapFiles = CompiledFilesByName();
  auto it = mapFiles.find(FoldedName(strName));
  return it != mapFiles.end() ? it->second : nullptr;
}

void scrAddCompiledFile(const CString &strName, CScriptModule *pscm, INDEX iSource) {
  std::string strKey = FoldedName(strName);
  std::unordered_map<std::string, CCompiledFileInfo *> &mapFiles = CompiledFilesByName();
  if (mapFiles.count(strKey) != 0) return;
  CCompiledFileInfo *pcfi = memNew<CCompiledFileInfo>();
  pcfi->cfi_strFileName = strName;
  pcfi->cfi_pscmModule = pscm;
  pcfi->cfi_iSource = iSource;
  // Grown by its own size once it is large: by the fixed step, many sources would move it over and over.
  CStaticStackArray<CCompiledFileInfo *> &acfi = CompiledFiles();
  if (acfi.Count() == acfi.ssa_ctAllocated)
    acfi.Resize(acfi.ssa_ctAllocated + std::max<INDEX>(acfi.ssa_ctAllocated, 64));
  acfi.Push(pcfi);
  mapFiles.emplace(std::move(strKey), pcfi);
}

void scrRemoveCompiledFiles(CScriptModule *pscm) {
  CStaticStackArray<CCompiledFileInfo *> &acfi = CompiledFiles();
  CStaticStackArray<CCheckpoint *> &acp = scrGetCheckpoints();
  for (INDEX i = 0; i < acfi.Count();) {
    CCompiledFileInfo *pcfi = acfi[i];
    if (pcfi->cfi_pscmModule != pscm) {
      i++;
      continue;
    }
    // The checkpoints of the file go with it: they would point into freed code.
    for (INDEX j = acp.Count() - 1; j >= 0; j--) {
      if (acp[j]->cp_pcfiFile == pcfi) scrRemoveCheckpoint(acp[j]);
    }
    CompiledFilesByName().erase(FoldedName(pcfi->cfi_strFileName));
    acfi[i] = acfi[acfi.Count() - 1];
    acfi.ssa_ctUsed--;
    memDelete(pcfi);
  }
}

// ---- checkpoints ----------------------------------------------------------------------------------------

CStaticStackArray<CCheckpoint *> &scrGetCheckpoints() {
  static CStaticStackArray<CCheckpoint *> s_acp;
  return s_acp;
}

CCheckpoint *scrFindCheckpoint(ULONG ulCodeOffset) {
  for (CCheckpoint *pcp : scrGetCheckpoints()) {
    if (pcp->cp_iCodeOffset >= 0 && ULONG(pcp->cp_iCodeOffset) == ulCodeOffset) return pcp;
  }
  return nullptr;
}

CCheckpoint *scrAddCheckpoint(CCompiledFileInfo *pcfi, ULONG ulCodeOffset) {
  if (pcfi == nullptr || pcfi->cfi_pscmModule == nullptr) return nullptr;
  CStaticStackArray<UBYTE> &aub = pcfi->cfi_pscmModule->scm_aubCode;
  if (UQUAD(ulCodeOffset) + 4 > UQUAD(aub.Count())) return nullptr;
  CCheckpoint *pcp = memNew<CCheckpoint>();
  pcp->cp_pcfiFile = pcfi;
  pcp->cp_iCodeOffset = INDEX(ulCodeOffset);
  pcp->cp_uwOpcode = vmi::Load<UWORD>(aub.ssa_pElements + ulCodeOffset);
  vmi::Store<UWORD>(aub.ssa_pElements + ulCodeOffset, UWORD(OP_CHECKPOINT));
  pcfi->cfi_pscmModule->scm_ulCodeVersion++;
  scrGetCheckpoints().Push(pcp);
  return pcp;
}

void scrRemoveCheckpoint(CCheckpoint *pcp) {
  CStaticStackArray<CCheckpoint *> &acp = scrGetCheckpoints();
  for (INDEX i = 0; i < acp.Count(); i++) {
    if (acp[i] != pcp) continue;
    CStaticStackArray<UBYTE> &aub = pcp->cp_pcfiFile->cfi_pscmModule->scm_aubCode;
    vmi::Store<UWORD>(aub.ssa_pElements + pcp->cp_iCodeOffset, pcp->cp_uwOpcode);
    pcp->cp_pcfiFile->cfi_pscmModule->scm_ulCodeVersion++;
    acp.Delete(i);
    memDelete(pcp);
    return;
  }
}

void scrRunCheckpointedInstruction(CCheckpoint *pcp) {
  vm_ulIP = ULONG(pcp->cp_iCodeOffset);
  vm_pscmCurrent = pcp->cp_pcfiFile->cfi_pscmModule;
  UBYTE *pubOpcode = vm_pscmCurrent->scm_aubCode.ssa_pElements + pcp->cp_iCodeOffset;
  vmi::Store<UWORD>(pubOpcode, pcp->cp_uwOpcode);
  try {
    vmExecuteInstruction();
  } catch (...) {
    vmi::Store<UWORD>(vm_pscmCurrent->scm_aubCode.ssa_pElements + pcp->cp_iCodeOffset, UWORD(OP_CHECKPOINT));
    throw;
  }
  vmi::Store<UWORD>(pcp->cp_pcfiFile->cfi_pscmModule->scm_aubCode.ssa_pElements + pcp->cp_iCodeOffset,
                    UWORD(OP_CHECKPOINT));
}
