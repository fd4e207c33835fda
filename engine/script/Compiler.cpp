// The compiler object, the compilation pipeline (parse, declaration pass, code pass), compile errors, the
// basic-type cache and the import of the engine's names into a module.

#include "core/base/Console.h"
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/io/Stream.h"
#include "core/meta/Globals.h"
#include "core/meta/Service.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "engine/script/Emitter.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptCompiler.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptModuleFile.h"
#include "engine/script/ScriptSymbolTable.h"
#include "engine/script/ScriptTokens.h"
#include "engine/script/VirtualMachine.h"

MD_MODULE("Engine");

CScriptCompiler *scr_pscCompiler = nullptr;
BOOL scr_bCompileOK = TRUE;
BOOL scr_bEchoErrors = TRUE;
INDEX scr_iSourceIndex = -1;
INDEX scr_iSourceLine = -1;
BOOL scr_bPrintResults = FALSE;
BOOL scr_bCommandMode = FALSE;
BOOL scr_bModuleLevel = FALSE;
CScriptBasicTypes scr_sbtBasic = {};
CStaticStackArray<CScriptJump> scr_asjJumps;
CStaticStackArray<CScriptLoop> scr_aslLoops;
INDEX scr_ctShortCircuitDepth = 0;

void scrRegisterUsedType(CDataType *pdt) {
  // Only a compile whose module is to be written keeps the record (the module file loader switches it on).
  if (vm_pscmCurrent == nullptr || pdt == nullptr || !vm_pscmCurrent->scm_bNumbering) return;
  CStaticStackArray<CDataType *> &adt = vm_pscmCurrent->scm_adtNumberedTypes;
  for (INDEX i = 0; i < adt.Count(); i++) {
    if (adt[i] == pdt) return;
  }
  adt.Push(pdt);
}

void scrStartCompiler() {
  if (scr_pscCompiler != nullptr) return;
  scr_pscCompiler = memNew<CScriptCompiler>();
  scrSetUsedTypeHook(&scrRegisterUsedType);
  vmInstallStartupShell();
  scrRegisterScriptModuleFile();
}

void scrStopCompiler() {
  if (scr_pscCompiler == nullptr) return;
  vmRemoveStartupShell();
  memDelete(scr_pscCompiler);
  scr_pscCompiler = nullptr;
  scrSetUsedTypeHook(nullptr);
}

SVC_DECLARE_SERVICE(Compiler, Application, 10, 100, SST_AUTOMATIC, scrStartCompiler, scrStopCompiler);

// ---- compile errors ---------------------------------------------------------------------------------------

void scrThrowError(const char *strMessage) {
  scr_bCompileOK = FALSE;
  CString strFile;
  if (vm_pscmCurrent != nullptr && scr_iSourceIndex >= 0 && scr_iSourceIndex < vm_pscmCurrent->scm_astrSources.Count()) {
    strFile = vm_pscmCurrent->scm_astrSources[scr_iSourceIndex];
  }
  CString strText;
  if (scr_iSourceLine == -1) {
    strText = strPrintF("unknown file(0) : error : %1\n", strMessage);
  } else {
    strText = strPrintF("%1(%2) : error : %3\n", strFile, scr_iSourceLine, strMessage);
  }
  if (scr_bEchoErrors) conError("%1", strText);
  throw CSimpleException(strText.ConstData());
}

void scrErrorV(const char *strFormat, const CFormatArgs &args) {
  CString str;
  str.VPrintF(strFormat, args);
  scrThrowError(str.ConstData());
}

CFormatArg scrQuotedType(CDataType *pdt) {
  static thread_local CString s_astrNames[4];
  static thread_local INDEX s_iNext = 0;
  CString &str = s_astrNames[s_iNext++ % 4];
  str = pdt != nullptr ? mdtGetTypeName(pdt) : CString("");
  return fmtSpec(str, "q");
}

// ---- basic types --------------------------------------------------------------------------------------------

void scrCacheBasicTypes() {
  static const char *const s_astrNames[SVT_COUNT] = {"DOUBLE", "FLOAT", "ULONG", "SLONG", "UWORD",
                                                     "SWORD",  "UBYTE", "SBYTE", "CString", "IDENT"};
  for (INDEX i = 0; i < SVT_COUNT; i++)
    scr_sbtBasic.sbt_apdtValues[i] = mdtFindTypeByName(s_astrNames[i]);
  scr_sbtBasic.sbt_pdtVoid = mdtFindTypeByName("void");
  scr_sbtBasic.sbt_pdtVoidPointer = mdtFindTypeByName("void*");
}

INDEX scrGetValueTypeIndex(CDataType *pdt) {
  pdt = scrStripTypedefs(pdt);
  if (pdt == nullptr) return -1;
  for (INDEX i = 0; i < SVT_COUNT; i++) {
    if (scr_sbtBasic.sbt_apdtValues[i] == pdt) return i;
  }
  return -1;
}

namespace {

// Rows: operations 0-36; columns: the value types. -1 not allowed, SCR_OP_NONE nothing to emit.
#define X_ -1
#define N_ SCR_OP_NONE
const INDEX g_aiOperations[37][SVT_COUNT] = {
    {OP_ADD_D, OP_ADD_F, OP_ADD_L, OP_ADD_L, OP_ADD_W, OP_ADD_W, OP_ADD_B, OP_ADD_B, OP_ADD_S, X_},
    {OP_SUB_D, OP_SUB_F, OP_SUB_L, OP_SUB_L, OP_SUB_W, OP_SUB_W, OP_SUB_B, OP_SUB_B, X_, X_},
    {OP_MUL_D, OP_MUL_F, OP_MUL_L, OP_MUL_LS, OP_MUL_W, OP_MUL_WS, OP_MUL_B, OP_MUL_BS, X_, X_},
    {OP_DIV_D, OP_DIV_F, OP_DIV_L, OP_DIV_LS, OP_DIV_W, OP_DIV_WS, OP_DIV_B, OP_DIV_BS, X_, X_},
    {X_, X_, OP_MOD_L, OP_MOD_LS, OP_MOD_W, OP_MOD_WS, OP_MOD_B, OP_MOD_BS, X_, X_},
    {OP_NEG_D, OP_NEG_F, OP_NEG_L, OP_NEG_L, OP_NEG_W, OP_NEG_W, OP_NEG_B, OP_NEG_B, X_, X_},
    {N_, N_, N_, N_, N_, N_, N_, N_, X_, X_},
    {X_, X_, OP_INC_L, OP_INC_LS, OP_INC_W, OP_INC_WS, OP_INC_B, OP_INC_BS, X_, X_},
    {X_, X_, OP_DEC_L, OP_DEC_LS, OP_DEC_W, OP_DEC_WS, OP_DEC_B, OP_DEC_BS, X_, X_},
    {X_, X_, OP_INC_L, OP_INC_LS, OP_INC_W, OP_INC_WS, OP_INC_B, OP_INC_BS, X_, X_},
    {X_, X_, OP_DEC_L, OP_DEC_LS, OP_DEC_W, OP_DEC_WS, OP_DEC_B, OP_DEC_BS, X_, X_},
    {OP_MOV_D2D, OP_MOV_F2F, OP_MOV_L2L, OP_MOV_L2L, OP_MOV_W2W, OP_MOV_W2W, OP_MOV_B2B, OP_MOV_B2B, OP_MOV_S,
     OP_MOV_ID2ID},
    {OP_ADD_D, OP_ADD_F, OP_ADD_L, OP_ADD_L, OP_ADD_W, OP_ADD_W, OP_ADD_B, OP_ADD_B, OP_ADD_S, X_},
    {OP_SUB_D, OP_SUB_F, OP_SUB_L, OP_SUB_L, OP_SUB_W, OP_SUB_W, OP_SUB_B, OP_SUB_B, X_, X_},
    {OP_MUL_D, OP_MUL_F, OP_MUL_L, OP_MUL_LS, OP_MUL_W, OP_MUL_WS, OP_MUL_B, OP_MUL_BS, X_, X_},
    {OP_DIV_D, OP_DIV_F, OP_DIV_L, OP_DIV_LS, OP_DIV_W, OP_DIV_WS, OP_DIV_B, OP_DIV_BS, X_, X_},
    {X_, X_, OP_MOD_L, OP_MOD_LS, OP_MOD_W, OP_MOD_WS, OP_MOD_B, OP_MOD_BS, X_, X_},
    {OP_CMP_EQ_D, OP_CMP_EQ_F, OP_CMP_EQ_L, OP_CMP_EQ_L, OP_CMP_EQ_W, OP_CMP_EQ_W, OP_CMP_EQ_B, OP_CMP_EQ_B,
     OP_CMP_EQ_S, OP_CMP_EQ_ID},
    {OP_CMP_NE_D, OP_CMP_NE_F, OP_CMP_NE_L, OP_CMP_NE_L, OP_CMP_NE_W, OP_CMP_NE_W, OP_CMP_NE_B, OP_CMP_NE_B,
     OP_CMP_NE_S, OP_CMP_NE_ID},
    {OP_CMP_GT_D, OP_CMP_GT_F, OP_CMP_GT_L, OP_CMP_GT_LS, OP_CMP_GT_W, OP_CMP_GT_WS, OP_CMP_GT_B, OP_CMP_GT_BS,
     OP_CMP_GT_S, OP_CMP_GT_ID},
    {OP_CMP_GE_D, OP_CMP_GE_F, OP_CMP_GE_L, OP_CMP_GE_LS, OP_CMP_GE_W, OP_CMP_GE_WS, OP_CMP_GE_B, OP_CMP_GE_BS,
     OP_CMP_GE_S, OP_CMP_GE_ID},
    {OP_CMP_LT_D, OP_CMP_LT_F, OP_CMP_LT_L, OP_CMP_LT_LS, OP_CMP_LT_W, OP_CMP_LT_WS, OP_CMP_LT_B, OP_CMP_LT_BS,
     OP_CMP_LT_S, OP_CMP_LT_ID},
    {OP_CMP_LE_D, OP_CMP_LE_F, OP_CMP_LE_L, OP_CMP_LE_LS, OP_CMP_LE_W, OP_CMP_LE_WS, OP_CMP_LE_B, OP_CMP_LE_BS,
     OP_CMP_LE_S, OP_CMP_LE_ID},
    {X_, X_, OP_LOG_AND_L, OP_LOG_AND_L, OP_LOG_AND_W, OP_LOG_AND_W, OP_LOG_AND_B, OP_LOG_AND_B, X_, X_},
    {X_, X_, OP_LOG_OR_L, OP_LOG_OR_L, OP_LOG_OR_W, OP_LOG_OR_W, OP_LOG_OR_B, OP_LOG_OR_B, X_, X_},
    {X_, X_, OP_LOG_NOT_L, OP_LOG_NOT_L, OP_LOG_NOT_W, OP_LOG_NOT_W, OP_LOG_NOT_B, OP_LOG_NOT_B, X_, X_},
    {X_, X_, OP_BIT_AND_L, OP_BIT_AND_L, OP_BIT_AND_W, OP_BIT_AND_W, OP_BIT_AND_B, OP_BIT_AND_B, X_, X_},
    {X_, X_, OP_BIT_OR_L, OP_BIT_OR_L, OP_BIT_OR_W, OP_BIT_OR_W, OP_BIT_OR_B, OP_BIT_OR_B, X_, X_},
    {X_, X_, OP_BIT_XOR_L, OP_BIT_XOR_L, OP_BIT_XOR_W, OP_BIT_XOR_W, OP_BIT_XOR_B, OP_BIT_XOR_B, X_, X_},
    {X_, X_, OP_BIT_NOT_L, OP_BIT_NOT_L, OP_BIT_NOT_W, OP_BIT_NOT_W, OP_BIT_NOT_B, OP_BIT_NOT_B, X_, X_},
    {X_, X_, OP_BIT_SHL_L, OP_BIT_SHL_L, OP_BIT_SHL_W, OP_BIT_SHL_W, OP_BIT_SHL_B, OP_BIT_SHL_B, X_, X_},
    {X_, X_, OP_BIT_SHR_L, OP_BIT_SHR_L, OP_BIT_SHR_W, OP_BIT_SHR_W, OP_BIT_SHR_B, OP_BIT_SHR_B, X_, X_},
    {X_, X_, OP_BIT_AND_L, OP_BIT_AND_L, OP_BIT_AND_W, OP_BIT_AND_W, OP_BIT_AND_B, OP_BIT_AND_B, X_, X_},
    {X_, X_, OP_BIT_OR_L, OP_BIT_OR_L, OP_BIT_OR_W, OP_BIT_OR_W, OP_BIT_OR_B, OP_BIT_OR_B, X_, X_},
    {X_, X_, OP_BIT_XOR_L, OP_BIT_XOR_L, OP_BIT_XOR_W, OP_BIT_XOR_W, OP_BIT_XOR_B, OP_BIT_XOR_B, X_, X_},
    {X_, X_, OP_BIT_SHL_L, OP_BIT_SHL_L, OP_BIT_SHL_W, OP_BIT_SHL_W, OP_BIT_SHL_B, OP_BIT_SHL_B, X_, X_},
    {X_, X_, OP_BIT_SHR_L, OP_BIT_SHR_L, OP_BIT_SHR_W, OP_BIT_SHR_W, OP_BIT_SHR_B, OP_BIT_SHR_B, X_, X_},
};

const INDEX g_aiConversions[SVT_COUNT][SVT_COUNT] = {
    {OP_MOV_D2D, OP_MOV_D2F, OP_MOV_D2L, OP_MOV_D2L, OP_MOV_D2W, OP_MOV_D2W, OP_MOV_D2B, OP_MOV_D2B, OP_MOV_D2S, X_},
    {OP_MOV_F2D, OP_MOV_F2F, OP_MOV_F2L, OP_MOV_F2L, OP_MOV_F2W, OP_MOV_F2W, OP_MOV_F2B, OP_MOV_F2B, OP_MOV_F2S, X_},
    {OP_MOV_L2D, OP_MOV_L2F, OP_MOV_L2L, OP_MOV_L2L, OP_MOV_L2W, OP_MOV_L2W, OP_MOV_L2B, OP_MOV_L2B, OP_MOV_L2S, X_},
    {OP_MOV_LS2D, OP_MOV_LS2F, OP_MOV_L2L, OP_MOV_L2L, OP_MOV_L2W, OP_MOV_L2W, OP_MOV_L2B, OP_MOV_L2B, OP_MOV_LS2S,
     X_},
    {OP_MOV_W2D, OP_MOV_W2F, OP_MOV_W2L, OP_MOV_W2L, OP_MOV_W2W, OP_MOV_W2W, OP_MOV_W2B, OP_MOV_W2B, OP_MOV_W2S, X_},
    {OP_MOV_WS2D, OP_MOV_WS2F, OP_MOV_WS2L, OP_MOV_WS2L, OP_MOV_W2W, OP_MOV_W2W, OP_MOV_W2B, OP_MOV_W2B, OP_MOV_WS2S,
     X_},
    {OP_MOV_B2D, OP_MOV_B2F, OP_MOV_B2L, OP_MOV_B2L, OP_MOV_B2W, OP_MOV_B2W, OP_MOV_B2B, OP_MOV_B2B, OP_MOV_B2S, X_},
    {OP_MOV_BS2D, OP_MOV_BS2F, OP_MOV_BS2L, OP_MOV_BS2L, OP_MOV_BS2W, OP_MOV_BS2W, OP_MOV_B2B, OP_MOV_B2B, OP_MOV_BS2S,
     X_},
    {X_, X_, X_, X_, X_, X_, X_, X_, OP_MOV_S, OP_MOV_S2ID},
    {X_, X_, X_, X_, X_, X_, X_, X_, OP_MOV_ID2S, OP_MOV_ID2ID},
};
#undef X_
#undef N_

} // namespace

INDEX scrGetOperationOpcode(INDEX iOperation, INDEX iValueType) {
  if (iOperation < 0 || iOperation >= 37 || iValueType < 0 || iValueType >= SVT_COUNT) return -1;
  return g_aiOperations[iOperation][iValueType];
}

INDEX scrGetConversionOpcode(INDEX iFrom, INDEX iTo) {
  if (iFrom < 0 || iFrom >= SVT_COUNT || iTo < 0 || iTo >= SVT_COUNT) return -1;
  return g_aiConversions[iFrom][iTo];
}

// ---- the engine's names -------------------------------------------------------------------------------------

namespace {

// Binds a name to a new SLONG constant (the name then denotes the constant itself).
void DeclareSlongName(const char *strName, SLONG slValue) {
  CScriptSymbolTable &sst = scrSymbols();
  sst.InternName(IDENT(strName));
  const INDEX iNamed = sst.DeclareSymbol(strName, 0, scr_sbtBasic.sbt_apdtValues[SVT_SLONG]);
  const INDEX iConstant = scrAddSlongConstant(slValue);
  if (iNamed < 0 || iConstant < 0) return;
  sst.GetSymbol(iNamed) = sst.GetSymbol(iConstant);
}

BOOL HasBlank(const char *str) {
  for (; *str != 0; str++) {
    if (*str == ' ' || *str == '\t') return TRUE;
  }
  return FALSE;
}

} // namespace

void scrImportGlobalNames() {
  CScriptModule *pscm = vm_pscmCurrent;
  if (pscm == nullptr) return;
  CScriptSymbolTable &sst = scrSymbols();
  // Globals registered after the module's first compilation (a module loaded later, a name an
  // editor adds) are appended: the entries the module already holds keep their indices, which its code uses.
  {
    std::unordered_set<const CMetaGlobal *> setHeld;
    for (INDEX i = 0; i < pscm->scm_agnGlobals.Count(); i++) setHeld.insert(pscm->scm_agnGlobals[i].gn_pmgGlobal);
    // The module's own records are reached through its function table, never through the imported one.
    if (pscm->scm_agnGlobals.Count() > 0) {
      for (INDEX i = 0; i < pscm->scm_afnFunctions.Count(); i++) setHeld.insert(pscm->scm_afnFunctions[i]);
    }
    CStaticStackArray<CMetaGlobal *> &apmg = mdGetGlobals();
    for (INDEX i = 0; i < apmg.Count(); i++) {
      if (setHeld.count(apmg[i]) != 0) continue;
      CScriptGlobalName gn;
      gn.gn_strName = apmg[i]->mg_idName.ConstData();
      gn.gn_pmgGlobal = apmg[i];
      pscm->scm_agnGlobals.Push(gn);
    }
  }
  // The type table is taken once: the types registered later are mostly the script modules' own, which a
  // module's compiled file names only when its code uses them.
  if (pscm->scm_atnTypeNames.Count() == 0) {
    CScopedLock sl(mdtGetTypeTableLock());
    CStaticStackArray<CDataType *> &adt = mdtGetTypeTable();
    for (INDEX i = 0; i < adt.Count(); i++) {
      CScriptTypeName tn;
      tn.tn_strName = adt[i]->GetNameText();
      tn.tn_pdtType = adt[i];
      pscm->scm_atnTypeNames.Push(tn);
    }
  }
  // The symbol table is emptied by every compilation, so the names are declared each time; the module's
  // tables above are filled once and keep their indices.
  for (INDEX i = 0; i < pscm->scm_agnGlobals.Count(); i++) {
    CMetaGlobal *pmg = pscm->scm_agnGlobals[i].gn_pmgGlobal;
    if (pmg == nullptr) continue;
    CDataType *pdt = pmg->mg_tpType.GetType();
    const char *astrNames[2] = {pmg->mg_idName.ConstData(), pmg->mg_idAlias.ConstData()};
    for (INDEX iName = 0; iName < 2; iName++) {
      const char *strName = astrNames[iName];
      if (strName == nullptr || *strName == 0 || (iName == 1 && HasBlank(strName))) continue;
      sst.InternName(IDENT(strName));
      const INDEX iOld = sst.FindSymbol(strName);
      if (iOld >= 0 && sst.GetSymbol(iOld).ss_iKind == SSK_GLOBAL) continue;
      const INDEX iSymbol = sst.DeclareSymbol(strName, SSK_GLOBAL, pdt);
      if (iSymbol >= 0) sst.GetSymbol(iSymbol).ss_ulValue = ULONG(i);
    }
  }
  // The values of the engine's enumerations, then those the module declared in earlier compilations.
  const INDEX ctImported = pscm->scm_atnTypeNames.Count();
  for (INDEX i = 0; i < ctImported + pscm->scm_adtTypes.Count(); i++) {
    CDataType *pdt = i < ctImported ? pscm->scm_atnTypeNames[i].tn_pdtType : pscm->scm_adtTypes[i - ctImported];
    if (pdt == nullptr || pdt->dt_eKind != DTT_VALUEFIELD) continue;
    const CDataType_ValueField *pdvf = static_cast<const CDataType_ValueField *>(pdt);
    for (INDEX iEntry = 0; iEntry < pdvf->dvf_ctEntries; iEntry++) {
      const CDataType_ValueFieldEntry &vfe = pdvf->dvf_pEntries[iEntry];
      if (vfe.vfe_strName.Length() > 0) DeclareSlongName(vfe.vfe_strName.ConstData(), SLONG(vfe.vfe_iValue));
    }
  }
  DeclareSlongName("TRUE", 1);
  DeclareSlongName("FALSE", 0);
  DeclareSlongName("NULL", 0);
}

// ---- the pipeline -------------------------------------------------------------------------------------------

namespace {

// Restores what a compilation borrows from the machine and the console, whichever way it ends.
class CCompileGuard {
public:
  CCompileGuard(BOOL bChannel) : cg_pscmSaved(vm_pscmCurrent), cg_slSPSaved(vm_slSP), cg_slFPSaved(vm_slFP) {
    cg_bChannel = bChannel && conIsChannelEnabled(2);
    if (cg_bChannel) conDisableChannel(2);
  }
  ~CCompileGuard() {
    // A compilation that does not end normally (a layout error, an unreadable source) must not leave its
    // module marked as compiled nor the registers pointing into it.
    if (!cg_bFinished && vm_pscmCurrent != nullptr) vm_pscmCurrent->scm_bCompiled = FALSE;
    if (!cg_bFinished) scr_bCompileOK = FALSE;
    if (scr_pscCompiler != nullptr) scr_pscCompiler->ResetParser();
    if (cg_pscmSaved != nullptr && cg_bRestoreModule) vm_pscmCurrent = cg_pscmSaved;
    vm_slSP = cg_slSPSaved;
    vm_slFP = cg_slFPSaved;
    if (cg_bChannel) conEnableChannel(2);
    scr_iSourceIndex = -1;
    scr_iSourceLine = -1;
  }
  CCompileGuard(const CCompileGuard &) = delete;
  CCompileGuard &operator=(const CCompileGuard &) = delete;

  CScriptModule *cg_pscmSaved;
  SLONG cg_slSPSaved;
  SLONG cg_slFPSaved;
  BOOL cg_bChannel = FALSE;
  BOOL cg_bFinished = FALSE;
  BOOL cg_bRestoreModule = TRUE;
};

// A compilation writes the module's code and data from the start: what an earlier one left goes.
void ResetModuleCode(CScriptModule *pscm) {
  // The code that stood on a released module goes: what is compiled now may run.
  pscm->scm_strReleasedWith.Clear();
  pscm->scm_aubCode.ssa_ctUsed = 0;
  pscm->scm_aubData.ssa_ctUsed = 0;
  pscm->scm_astrStrings.ssa_ctUsed = 0;
  pscm->scm_aidIdents.ssa_ctUsed = 0;
  pscm->scm_alrLines.ssa_ctUsed = 0;
}

void ResetCompilationState() {
  scrGetFunctionBodies().Clear();
  scr_strCurrentFunction = CString();
  scr_iReturnValue = -1;
  scr_iFunctionScope = -1;
  scr_asjJumps.ssa_ctUsed = 0;
  scr_aslLoops.ssa_ctUsed = 0;
  scr_ctShortCircuitDepth = 0;
}

// Code compiled outside any function (a command, or the statements at the top of a module's sources) runs
// in a frame of its own, so that its locals and temporaries never overlap the words its runner put under it,
// and so that the code check knows the frame bytes it reaches. The frame's size is known only at the end:
// the entry's constant is filled then.
ULONG EnterTopLevelFrame() {
  scrEmitOpcode(OP_CALL_ENTER, 0);
  const ULONG ulZero = 0;
  const ULONG ulFrameData = scrAddDataConstant(&ulZero, 4);
  scrEmitImmediate(&ulFrameData, 4);
  const SLONG slNoRemote = -1;
  const ULONG ulRemote = scrAddDataConstant(&slNoRemote, 4);
  scrEmitImmediate(&ulRemote, 4);
  return ulFrameData;
}

void LeaveTopLevelFrame(CScriptModule *pscm, ULONG ulFrameData, SLONG slFrame) {
  scrEmitOpcode(OP_RET, 0);
  // What the code after the last declaration reserved counts too.
  const SLONG slMost = std::max(slFrame, vm_slSP);
  const ULONG ulFrame = ULONG(slMost > 0 ? slMost : 0);
  std::memcpy(pscm->scm_aubData.ssa_pElements + ulFrameData, &ulFrame, 4);
}

BOOL SourcesHoldTopLevelCode() {
  const CStaticStackArray<CScriptNode *> &apn = scr_pscCompiler->sc_apnParseResults;
  for (INDEX i = 0; i < apn.Count(); i++) {
    for (const CScriptNode *pn = apn[i]->FirstChild(); pn != nullptr; pn = pn->NextSibling())
      if (scrIsTopLevelCode(pn)) return TRUE;
  }
  return FALSE;
}

} // namespace

BOOL scrCompileModule(CScriptModule *pscm) {
  if (pscm == nullptr) return FALSE;
  if (scr_pscCompiler == nullptr) errThrowF("The script compiler is not running.");
  CCompileGuard cg(TRUE);
  vm_pscmCurrent = pscm;
  scr_bCompileOK = TRUE;
  ResetCompilationState();
  // What an earlier compilation declared goes: its classes and derived types are made afresh, never reused
  // with the layout of the old sources. Before the code goes: the objects' destructors that run on the way
  // (this module's and its users') are code of this module.
  pscm->ReleaseDeclarations();
  ResetModuleCode(pscm);
  scrCacheBasicTypes();
  // The reset empties the symbol table, so it comes before the names are imported.
  scr_pscCompiler->ResetParser();
  scrImportGlobalNames();
  vmResetStack();
  vm_slSP = 0;
  scrSymbols().ForgetFreeTemporaries();
  vm_slFP = 0;
  scrEmitOpcode(OP_END, 0);
  for (INDEX i = 0; i < pscm->scm_astrSources.Count(); i++) {
    CStream strm;
    try {
      strm.Open(pscm->scm_astrSources[i], "r");
      scr_pscCompiler->LoadSource(strm);
    } catch (const CException &ex) {
      scr_iSourceIndex = -1;
      scr_iSourceLine = -1;
      scrThrowError(ex.GetMessage());
    }
    scrSetLexerTables(*scr_pscCompiler->sc_plexLexer);
    const BOOL bParsed = scr_pscCompiler->ParseModule();
    scr_bCompileOK = scr_bCompileOK && bParsed;
    if (!bParsed) conTrace("\n\nCode generation skipped: errors in parsing\n");
  }
  if (scr_bCompileOK) {
    scr_bModuleLevel = TRUE;
    // The statements at the top of the sources follow the OP_END at 0 in a frame of their own; a module
    // without any keeps its functions right behind that OP_END.
    const BOOL bTopLevelCode = SourcesHoldTopLevelCode();
    const ULONG ulFrameData = bTopLevelCode ? EnterTopLevelFrame() : 0;
    SLONG slTopLevelFrame = 0;
    try {
      slTopLevelFrame = scrCompileDeclarations();
    } catch (...) {
      scr_bModuleLevel = FALSE;
      throw;
    }
    scr_bModuleLevel = FALSE;
    if (bTopLevelCode) LeaveTopLevelFrame(pscm, ulFrameData, slTopLevelFrame);
    // Layout errors end the compilation: they leave as exceptions.
    if (scr_bCompileOK) scrFinishModuleTypes();
    if (scr_bCompileOK) scrCompileFunctionBodies();
  }
  pscm->scm_bCompiled = scr_bCompileOK;
  CMetaGlobal *pmgMain = scrFindGlobalByString("Main");
  if (pmgMain != nullptr && pmgMain->mg_iCodePosition >= 0) pscm->scm_iEntry = pmgMain->mg_iCodePosition;
  cg.cg_bFinished = TRUE;
  return scr_bCompileOK;
}

BOOL scrCompileCommand(CScriptModule *pscm, const CString &strCommand) {
  if (pscm == nullptr) return FALSE;
  if (scr_pscCompiler == nullptr) errThrowF("The script compiler is not running.");
  CCompileGuard cg(FALSE);
  // The current module stays the command module: the shell runs it next and restores its own.
  cg.cg_bRestoreModule = FALSE;
  scr_iSourceIndex = -1;
  scr_iSourceLine = -1;
  vm_pscmCurrent = pscm;
  scr_bCompileOK = FALSE;
  pscm->scm_bCompiled = FALSE;
  ResetCompilationState();
  ResetModuleCode(pscm);
  scr_pscCompiler->ResetParser();
  const CString strLine = strCommand + "\n";
  scr_pscCompiler->LoadSourceText(strLine.ConstData(), strLine.Length(), CString(""));
  scrSetLexerTables(*scr_pscCompiler->sc_plexLexer);
  scrCacheBasicTypes();
  scrImportGlobalNames();
  scr_bCompileOK = scr_pscCompiler->ParseModule();
  if (scr_bCompileOK) {
    vmResetStack();
    vm_slSP = 0;
    scrSymbols().ForgetFreeTemporaries();
    vm_slFP = 0;
    scrEmitOpcode(OP_END, 0);
    const ULONG ulEntry = vm_ulIP;
    pscm->scm_iEntry = INDEX(ulEntry);
    const ULONG ulFrameData = EnterTopLevelFrame();
    // The command's declarations are its locals.
    CScriptSymbolTable &sst = scrSymbols();
    sst.OpenScope();
    const INDEX iScope = sst.GetCurrentScope();
    const SLONG slFrame = scrCompileDeclarations();
    if (scr_bCompileOK) scrEmitScopeDestruction(iScope);
    sst.CloseScope();
    LeaveTopLevelFrame(pscm, ulFrameData, slFrame);
    scrCompileFunctionBodies();
  }
  pscm->scm_bCompiled = scr_bCompileOK;
  cg.cg_bFinished = TRUE;
  return scr_bCompileOK;
}
