// Functions: their declarations (function type, arguments, global record), the queue of bodies that the
// code pass generates, and the code around every body (frame entry, the symbols of the arguments and of the
// return value, scope destruction and return).
//
// Frame of a body, relative to the frame pointer, one VM_SLOT per word: this at VM_FRAME_THIS, the return
// address and the caller's frame above it, the locals from 0 upward; below this the return value's slot
// ("#ReturnValue", no bytes for void), and below that the arguments, each in whole slots, the first
// argument of the source directly below the return value.

#include "core/base/Console.h"
#include "core/base/ElementBlock.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/Globals.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "engine/script/Emitter.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptCompiler.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptNode.h"
#include "engine/script/ScriptSymbolTable.h"
#include "engine/script/ScriptTokens.h"
#include "engine/script/VirtualMachine.h"

#include <cstring>
#include <utility>

CString scr_strCurrentFunction;
BOOL scr_bNativeFunction = FALSE;
INDEX scr_iReturnValue = -1;
INDEX scr_iFunctionScope = -1;
BOOL scr_bReturnSeen = FALSE;
CDataType *scr_pdtCurrentClass = nullptr;
CDataType *scr_pdtCurrentState = nullptr;
CDataType *scr_pdtLatentClass = nullptr;

CStaticStackArray<CFunctionBodyEntry> &scrGetFunctionBodies() {
  static CStaticStackArray<CFunctionBodyEntry> s_afbe;
  return s_afbe;
}

namespace {

void ClearCurrentFunction() {
  scr_strCurrentFunction = CString();
  scr_iReturnValue = -1;
  scr_bNativeFunction = FALSE;
}

} // namespace

ULONG scrParseFunctionModifiers(CScriptNode *pnModifiers) {
  ULONG ulFlags = 0;
  for (CScriptNode *pn = pnModifiers != nullptr ? pnModifiers->FirstChild() : nullptr; pn != nullptr;
       pn = pn->NextSibling()) {
    switch (pn->GetTokenKind()) {
    case TID_KWD_NATIVE:
      ulFlags |= 0x2000;
      scr_bNativeFunction = TRUE;
      break;
    case TID_KWD_RELIABLE: ulFlags |= DTF_RPC | DTF_RELIABLE; break;
    case TID_KWD_UNRELIABLE: ulFlags = (ulFlags | DTF_RPC) & ~DTF_RELIABLE; break;
    case TID_KWD_COMPACTED: ulFlags |= 0x40000; break;
    case TID_KWD_SERVER: ulFlags |= DTF_SERVER; break;
    case TID_KWD_CLIENT: ulFlags &= ~DTF_SERVER; break;
    case TID_KWD_MACRO: ulFlags |= 0x4000; break;
    case TID_KWD_MACRO_LATENT: ulFlags |= 0x8000; break;
    default: scrThrowError("invalid function type.");
    }
  }
  return ulFlags;
}

void scrDeclareArguments(CScriptNode *pnList, INDEX &ctArguments, CDataType_FunctionArgument *&pArguments) {
  ctArguments = pnList != nullptr ? pnList->CountChildren() : 0;
  pArguments = nullptr;
  if (ctArguments == 0) return;
  // The block is built first and handed over only when every argument is sound.
  CStaticStackArray<CDataType_FunctionArgument> afa;
  CScriptSymbolTable &sst = scrSymbols();
  for (CScriptNode *pn = pnList->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
    CDataType_FunctionArgument fa;
    fa.fa_tpType = scrResolveTypeNode(pn->GetChild(0));
    fa.fa_strName = scrTokenText(pn->sn_ptokToken);
    CScriptNode *pnContext = pn->GetChild(1);
    if (pnContext != nullptr) {
      if (pnContext->sn_eKind != SNK_CONTEXT) scrError("'context' expected at the end of argument declaration.");
      fa.fa_ubByte = scrParseMetaContext(pnContext);
    }
    sst.InternName(IDENT(fa.fa_strName.ConstData()));
    afa.Push(fa);
  }
  pArguments = ctrAllocateBlock<CDataType_FunctionArgument>(afa.Count());
  for (INDEX i = 0; i < afa.Count(); i++)
    pArguments[i] = afa[i];
}

UBYTE scrParseMetaContext(CScriptNode *pnContext) {
  static const char *const s_astrNames[] = {"CTX_NONE",         "CTX_ANGLE",         "CTX_EULER",
                                            "CTX_ABS_POSITION", "CTX_REL_POSITION",  "CTX_DIRECTION",
                                            "CTX_VELOCITY",     "CTX_ANGULAR_VELOCITY", "CTX_ABS_PLACEMENT",
                                            "CTX_REL_PLACEMENT"};
  CScriptNode *pnName = pnContext->FirstChild() != nullptr ? pnContext->FirstChild() : pnContext;
  const char *strName = scrTokenText(pnName->sn_ptokToken);
  for (INDEX i = 0; i < INDEX(sizeof(s_astrNames) / sizeof(s_astrNames[0])); i++) {
    if (std::strcmp(s_astrNames[i], strName) == 0) return UBYTE(i);
  }
  scrError("ERROR: invalid meta context (%1) in 'context()'.\n", CString(strName));
}

void scrDeclareFunction(CScriptNode *pn, CTypePtr *ptpSlot, const CString &strClassPrefix) {
  scr_bNativeFunction = FALSE;
  if (scr_strCurrentFunction.Length() > 0) scrError("local function definitions are not allowed.");
  CScriptNode *pnChild = pn->FirstChild();
  ULONG ulFlags = DTF_SCRIPTCLASS;
  if (pnChild != nullptr && pnChild->sn_eKind == SNK_MODIFIERLIST) {
    ulFlags |= scrParseFunctionModifiers(pnChild);
    pnChild = pnChild->NextSibling();
  }
  CScriptNode *pnReturn = pnChild;
  CScriptNode *pnArguments = pnReturn != nullptr ? pnReturn->NextSibling() : nullptr;
  CScriptNode *pnBody = pnArguments != nullptr ? pnArguments->NextSibling() : nullptr;
  const CTypePtr tpReturn = scrResolveTypeNode(pnReturn);
  INDEX ctArguments = 0;
  CDataType_FunctionArgument *pArguments = nullptr;
  scrDeclareArguments(pnArguments, ctArguments, pArguments);

  const CString strName = scrTokenText(pn->sn_ptokToken);
  CString strFullName = strName;
  CTypePtr tpOwner;
  if (strClassPrefix.Length() > 0) {
    strFullName = strClassPrefix + "::" + strName;
    tpOwner = CTypePtr(strClassPrefix.ConstData());
  }
  scr_strCurrentFunction = strFullName;
  CDataType_Function *pdtf =
      memNew<CDataType_Function>(tpOwner, strName.ConstData(), tpReturn, ctArguments, pArguments, ulFlags);
  CScriptModule *pscm = vm_pscmCurrent;
  pscm->AddType(pdtf);
  if (ptpSlot != nullptr) *ptpSlot = CTypePtr(pdtf);
  if (mdFindGlobal(strFullName.ConstData()) != nullptr) {
    ClearCurrentFunction();
    scrError("redefinition of function %1.", strFullName);
  }
  CMetaGlobal *pmg =
      memNew<CMetaGlobal>(strFullName.ConstData(), nullptr, -1, CTypePtr(pdtf), pscm, MGF_SCRIPT, nullptr);
  pscm->AddFunction(pmg);
  mdRegisterGlobal(pmg);
  scrGetFunctionBodies().Push({pmg, pnBody, FBK_FUNCTION, scr_iSourceIndex});
  // A global function is called by its name from every body of the module, whatever their order.
  if (strClassPrefix.Length() == 0) {
    CScriptSymbolTable &sst = scrSymbols();
    sst.InternName(IDENT(strName.ConstData()));
    const INDEX iSymbol = sst.DeclareSymbol(strName.ConstData(), SSK_LABEL, pdtf);
    if (iSymbol >= 0) sst.GetSymbol(iSymbol).ss_ulValue = ULONG(pscm->scm_afnFunctions.Count() - 1);
  }
  ClearCurrentFunction();
}

// ---- bodies -------------------------------------------------------------------------------------------------

namespace {

CDataType_Function *FunctionOf(CMetaGlobal *pmg) {
  CDataType *pdt = pmg != nullptr ? pmg->mg_tpType.GetType() : nullptr;
  return pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION ? static_cast<CDataType_Function *>(pdt) : nullptr;
}

// A symbol of a frame word at a fixed offset (an argument, the return value or this).
INDEX DeclareFrameWord(const char *strName, CDataType *pdt, SLONG slOffset) {
  CScriptSymbolTable &sst = scrSymbols();
  sst.InternName(IDENT(strName));
  const INDEX iSymbol = sst.DeclareSymbol(strName, SSK_VARIABLE, pdt);
  if (iSymbol >= 0) sst.GetSymbol(iSymbol).ss_ulValue = ULONG(slOffset);
  return iSymbol;
}

SLONG SlotBytesOf(CDataType *pdt) {
  pdt = scrStripTypedefs(pdt);
  if (pdt == nullptr || pdt->dt_eKind == DTT_VOID || pdt->dt_slSize <= 0) return 0;
  return vmSlotBytes(pdt->dt_slSize);
}

} // namespace

void scrEmitFunctionPrologue(CMetaGlobal *pmg) {
  CDataType_Function *pdtf = FunctionOf(pmg);
  scr_bReturnSeen = FALSE;
  CDataType *pdtReturn = scrResolveTypePtr(pdtf->df_tpReturn);
  const SLONG slReturn = VM_FRAME_THIS - SlotBytesOf(pdtReturn);
  scr_iReturnValue = DeclareFrameWord("#ReturnValue", pdtReturn, slReturn);
  if ((pdtf->dt_ulFlags & 0x2000) != 0) scr_bNativeFunction = TRUE;
  CScriptSymbolTable &sst = scrSymbols();
  sst.OpenScope();
  scr_iFunctionScope = sst.GetCurrentScope();
  // The argument array runs from the last argument of the source to the first, which lies highest.
  SLONG slOffset = slReturn;
  for (INDEX i = pdtf->df_ctArguments - 1; i >= 0; i--) {
    CDataType_FunctionArgument &fa = pdtf->df_pArguments[i];
    CDataType *pdtArgument = scrResolveTypePtr(fa.fa_tpType);
    slOffset -= SlotBytesOf(pdtArgument);
    DeclareFrameWord(fa.fa_strName.ConstData(), pdtArgument, slOffset);
  }
}

void scrEmitFunctionEpilogue(CMetaGlobal *pmg) {
  CDataType_Function *pdtf = FunctionOf(pmg);
  scrEmitScopeDestruction(scr_iFunctionScope);
  scr_iFunctionScope = -1;
  CDataType *pdtReturn = scrStripTypedefs(pdtf->df_tpReturn.GetType());
  if (!scr_bReturnSeen && pdtReturn != nullptr && std::strcmp(pdtReturn->GetNameText(), "void") != 0) {
    scrError("Function %1 does not have a 'return' in it's primary scope.", CString(pmg->mg_idName.ConstData()));
  }
  scrSymbols().CloseScope();
}

namespace {

// The scope of the class whose bodies are being compiled: it stays open from one body of the class to the next.
INDEX g_iClassScope = -1;

void EnterClassOf(CDataType *pdtOwner) {
  CScriptSymbolTable &sst = scrSymbols();
  if (pdtOwner == scr_pdtCurrentClass) return;
  scrLeaveClassScope();
  if (pdtOwner == nullptr || pdtOwner->dt_eKind != DTT_STRUCT) return;
  sst.OpenScope();
  g_iClassScope = sst.GetCurrentScope();
  scrOpenClassScope(pdtOwner);
  scr_pdtCurrentClass = pdtOwner;
}

// The object the body runs on, as a whole (this + 0) and as a member at an offset.
INDEX ThisMember(CDataType *pdt, SLONG slOffset) {
  CScriptSymbolTable &sst = scrSymbols();
  const INDEX iSymbol = sst.AddTemporary(nullptr);
  CScriptSymbol &ss = sst.GetSymbol(iSymbol);
  ss.ss_iKind = SSK_MEMBER;
  ss.ss_ulValue = ULONG(slOffset);
  ss.ss_pdtType = pdt;
  return iSymbol;
}

INDEX ModuleTypeConstant(CDataType *pdt) {
  const INDEX i = scrFindModuleType(pdt);
  if (i < 0) scrError("unknown data type: %1\n", scrQuotedType(pdt));
  return scrAddSlongConstant(SLONG(i));
}

// Runs the constructor or destructor of a class on the body's object: a script class's own record, an
// engine class's operation in place.
void EmitLifetimeOfPart(CDataType *pdtClass, BOOL bDestruct) {
  if ((pdtClass->dt_ulFlags & DTF_SCRIPTCLASS) != 0) {
    const CString strRecord = CString(pdtClass->GetNameText()) + (bDestruct ? "::Destructor" : "::Constructor");
    scrEmitRecordCall(ThisMember(pdtClass, 0), scrFindGlobalByString(strRecord.ConstData()), pdtClass);
    return;
  }
  scrEmitConstruction(pdtClass, ThisMember(pdtClass, 0), bDestruct);
}

void EmitConstructorPrologue(CDataType_Struct *pdts, BOOL bDestructor) {
  CDataType_Struct *pdtsBase = pdts->GetBase();
  const SLONG slBase = pdtsBase != nullptr ? pdtsBase->dt_slSize : 0;
  const SLONG slOwn = pdts->dt_slSize - slBase;
  if (!bDestructor && slOwn > 0) {
    scrEmit(OP_STOSB, {ThisMember(pdts, 0), scrAddSlongConstant(slBase), scrAddSlongConstant(slOwn),
                       scrAddSlongConstant(0)});
  }
  const SLONG slType = scrGetDataTypeOffset(pdts);
  scrEmit(OP_LPDT, {ThisMember(scr_sbtBasic.sbt_pdtVoidPointer, slType), ModuleTypeConstant(pdts)});
  if (!bDestructor) {
    scrEmit(OP_LCSI, {ThisMember(scr_sbtBasic.sbt_apdtValues[SVT_SLONG], slType + VM_SLOT), ModuleTypeConstant(pdts),
                      scrAddSlongConstant(-1)});
  }
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    CDataType *pdtMember = sm.sm_tpType.GetType();
    if (scrIsManagedType(pdtMember)) scrEmitConstruction(pdtMember, ThisMember(pdtMember, sm.sm_slOffset), bDestructor);
  }
}

} // namespace

void scrLeaveClassScope() {
  if (g_iClassScope >= 0) {
    CScriptSymbolTable &sst = scrSymbols();
    while (sst.GetCurrentScope() >= g_iClassScope)
      sst.CloseScope();
  }
  g_iClassScope = -1;
  scr_pdtCurrentClass = nullptr;
}

namespace {

// How many of the state's labels the code compiled so far has placed. The epilogue orders the label table by
// code offset, and every label placed later lies behind every label placed so far, so this is the index a
// resume label gets in the ordered table, whatever named labels are declared further down.
INDEX g_ctPlacedLabels = 0;

// A label's opcode hole: OP_STATE_ENTER whose size the state's epilogue fills.
void EmitStateEnterHole() {
  scrEmitOpcode(OP_STATE_ENTER, 0);
  const ULONG ulZero = 0;
  scrEmitImmediate(&ulZero, 4);
}

void CompileStateBody(const CFunctionBodyEntry &fbe, CDataType_ScriptState *pdss) {
  CScriptSymbolTable &sst = scrSymbols();
  CDataType *pdtOwner = scrResolveTypePtr(pdss->dss_tpOwner);
  EnterClassOf(pdtOwner);
  sst.OpenScope();
  const INDEX iOuterScope = sst.GetCurrentScope();
  try {
    scrDeclareStateVariables(pdss);
    DeclareFrameWord("this", scrMakePointerType(CTypePtr(pdtOwner)).tp_pdtType, VM_FRAME_THIS);
    fbe.fbe_pmgRecord->mg_iCodePosition = INDEX(vm_ulIP);
    vm_slSP = 0;
    scrSymbols().ForgetFreeTemporaries();
    pdss->dss_pLabels[0].sl_ulFirst = vm_ulIP;
    pdss->dss_pLabels[0].sl_ulSecond = 0;
    g_ctPlacedLabels = 1;
    EmitStateEnterHole();
    sst.OpenScope();
    scr_pdtCurrentState = pdss;
    scrCompileBlock(fbe.fbe_pnBody);
    scrEmitStateEpilogue(pdss);
    scrEmitOpcode(OP_RET, 0);
  } catch (const CException &) {
    scr_ctShortCircuitDepth = 0;
    scr_aslLoops.ssa_ctUsed = 0;
  }
  scr_pdtCurrentState = nullptr;
  while (sst.GetCurrentScope() >= iOuterScope)
    sst.CloseScope();
}

} // namespace

void scrDeclareStateVariables(CDataType_ScriptState *pdss) {
  CDataType *pdtClass = pdss->dss_tpOwner.GetType();
  CDataType_Struct *pdts = pdtClass != nullptr ? pdtClass->AsStruct() : nullptr;
  CScriptSymbolTable &sst = scrSymbols();
  for (; pdts != nullptr; pdts = pdts->GetBase()) {
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      const CDataType_StructMember &sm = pdts->dst_pMembers[i];
      const char *strName = sm.GetName();
      const char *strLast = nullptr;
      for (const char *pch = std::strstr(strName, "__"); pch != nullptr; pch = std::strstr(pch + 2, "__"))
        strLast = pch;
      if (strLast == nullptr) continue;
      sst.InternName(IDENT(strLast + 2));
      sst.DeclareMember(strLast + 2, sm.sm_tpType.GetType(), ULONG(sm.sm_slOffset));
    }
  }
}

void scrEmitStateEpilogue(CDataType_ScriptState *pdss) {
  const SLONG slFrame = vm_slSP - vm_slFP;
  // Exchange sort by code offset: every entry point sets up the frame of the whole state.
  for (INDEX i = 0; i < pdss->dss_ctLabels; i++) {
    for (INDEX j = i + 1; j < pdss->dss_ctLabels; j++) {
      if (pdss->dss_pLabels[j].sl_ulFirst < pdss->dss_pLabels[i].sl_ulFirst) {
        std::swap(pdss->dss_pLabels[i], pdss->dss_pLabels[j]);
      }
    }
  }
  const ULONG ulEnd = vm_ulIP;
  const ULONG ulFrame = ULONG(slFrame > 0 ? slFrame : 0);
  for (INDEX i = pdss->dss_ctLabels - 1; i >= 0; i--) {
    CDataType_StateLabel &sl = pdss->dss_pLabels[i];
    sl.sl_ulSecond = ulFrame;
    vm_ulIP = sl.sl_ulFirst;
    scrEmitOpcode(OP_STATE_ENTER, 0);
    const ULONG ulData = scrAddDataConstant(&ulFrame, 4);
    scrEmitImmediate(&ulData, 4);
  }
  vm_ulIP = ulEnd;
  scrSymbols().CloseScope();
}

void scrCompileLabel(CScriptNode *pn) {
  CDataType_ScriptState *pdss = static_cast<CDataType_ScriptState *>(scr_pdtCurrentState);
  if (pdss == nullptr) scrError("label found outside of state scope.");
  const CString strLabel = scrTokenText(pn->sn_ptokToken);
  for (INDEX i = 0; i < pdss->dss_ctLabels; i++) {
    CDataType_StateLabel &sl = pdss->dss_pLabels[i];
    if (!sl.sl_strName.EqualsNoCase(strLabel)) continue;
    sl.sl_ulFirst = vm_ulIP;
    sl.sl_ulSecond = ULONG(vm_slSP);
    g_ctPlacedLabels++;
    EmitStateEnterHole();
    return;
  }
  scrError("label %1 not found in state %2.", strLabel, CString(scrStateShortName(pdss)));
}

namespace {

INDEX ThisObject() {
  CScriptSymbolTable &sst = scrSymbols();
  const INDEX iSymbol = sst.AddTemporary(nullptr);
  CScriptSymbol &ss = sst.GetSymbol(iSymbol);
  ss.ss_iKind = SSK_MEMBER;
  ss.ss_ulValue = 0;
  return iSymbol;
}

} // namespace

void scrCompileGotoState(CScriptNode *pn) {
  const CString strState = pn->FirstChild() != nullptr ? CString(scrTokenText(pn->FirstChild()->sn_ptokToken)) : CString("");
  const INDEX iSymbol = scrFindSymbol(strState.ConstData());
  if (iSymbol < 0) scrError("Unknown identifier: '%1'.", strState);
  CDataType *pdtState = scrGetSymbolType(iSymbol);
  if (pdtState == nullptr || pdtState->dt_eKind != DTT_SCRIPTSTATE) scrError("%1 is not a state", strState);
  const INDEX iState = scrFindState(scr_pdtCurrentClass, strState.ConstData());
  if (iState < 0) {
    scrError("state %1 does not exist in class %2.", strState,
             CString(scr_pdtCurrentClass != nullptr ? scr_pdtCurrentClass->GetNameText() : ""));
  }
  CDataType *pdtOwner = static_cast<CDataType_ScriptState *>(pdtState)->dss_tpOwner.GetType();
  const BOOL bInStateCode = scr_pdtCurrentState != nullptr && scr_iFunctionScope == -1;
  scrEmit(bInStateCode ? OP_GOTOSTATE_NOW : OP_GOTOSTATE,
          {ThisObject(), scrAddSlongConstant(scrGetDataTypeOffset(pdtOwner)), scrAddSlongConstant(SLONG(iState))});
}

void AppendResumeLabel(CDataType_ScriptState *pdss);

void scrCompileSleepYield(CScriptNode *pn) {
  CDataType_ScriptState *pdss = static_cast<CDataType_ScriptState *>(scr_pdtCurrentState);
  if (pdss == nullptr) scrError("'sleep' and 'yield' must be used inside a state.");
  // The operand is where the resume label will stand once the table is ordered, not its place now.
  const INDEX iLabel = g_ctPlacedLabels;
  const INDEX iType = scrAddSlongConstant(scrGetDataTypeOffset(scr_pdtCurrentClass));
  if (pn->GetTokenKind() == TID_KWD_SLEEP) {
    INDEX iSeconds = scrCompileExpression(pn->FirstChild());
    if (iSeconds < 0) scrError("error in expression");
    CDataType *pdtFloat = scr_sbtBasic.sbt_apdtValues[SVT_FLOAT];
    if (!scrIsSameType(scrGetSymbolType(iSeconds), pdtFloat)) scrConvertSymbol(pdtFloat, iSeconds);
    scrEmit(OP_SLEEP, {ThisObject(), iType, iSeconds, scrAddSlongConstant(SLONG(iLabel))});
  } else if (pn->GetTokenKind() == TID_KWD_YIELD) {
    scrEmit(OP_YIELD, {ThisObject(), iType, scrAddSlongConstant(SLONG(iLabel))});
  } else {
    scrError("'sleep' or 'yield' expected.");
  }
  AppendResumeLabel(pdss);
}

void AppendResumeLabel(CDataType_ScriptState *pdss) {
  const INDEX iLabel = pdss->dss_ctLabels;
  // The label where the state goes on: the labels grow by one.
  CDataType_StateLabel *pLabels = ctrAllocateBlock<CDataType_StateLabel>(pdss->dss_ctLabels + 1);
  for (INDEX i = 0; i < pdss->dss_ctLabels; i++)
    pLabels[i] = pdss->dss_pLabels[i];
  pLabels[iLabel].sl_strName = strPrintF("#Label%1", iLabel);
  pLabels[iLabel].sl_ulFirst = vm_ulIP;
  pLabels[iLabel].sl_ulSecond = ULONG(vm_slSP);
  ctrFreeBlock(pdss->dss_pLabels, pdss->dss_ctLabels);
  pdss->dss_pLabels = pLabels;
  pdss->dss_ctLabels = iLabel + 1;
  g_ctPlacedLabels++;
  EmitStateEnterHole();
  CScriptSymbolTable &sst = scrSymbols();
  const INDEX iScope = sst.GetCurrentScope();
  if (iScope >= 0) {
    scrEmitScopeDestruction(iScope);
    sst.CloseScope();
    sst.OpenScope();
  }
}

void scrCompileFunctionBody(const CFunctionBodyEntry &fbe) {
  CMetaGlobal *pmg = fbe.fbe_pmgRecord;
  if (fbe.fbe_iKind == FBK_STATE) {
    CDataType *pdt = pmg->mg_tpType.GetType();
    if (pdt != nullptr && pdt->dt_eKind == DTT_SCRIPTSTATE) CompileStateBody(fbe, static_cast<CDataType_ScriptState *>(pdt));
    return;
  }
  CDataType_Function *pdtf = FunctionOf(pmg);
  if (pdtf == nullptr) return;
  CScriptSymbolTable &sst = scrSymbols();
  CDataType *pdtOwner = pdtf->df_tpOwner.IsEmpty() ? nullptr : pdtf->df_tpOwner.GetType();
  if (pdtOwner == nullptr && !pdtf->df_tpOwner.IsEmpty()) {
    pdtOwner = scrFindType(pdtf->df_tpOwner.GetName().ConstData());
  }
  // A latent's part runs on the object of the latent's class.
  CDataType_ScriptLatent *pdslOwner = nullptr;
  if (pdtOwner != nullptr && pdtOwner->dt_eKind == DTT_SCRIPTLATENT) {
    pdslOwner = static_cast<CDataType_ScriptLatent *>(pdtOwner);
    pdtOwner = scrResolveTypePtr(pdslOwner->dsl_tpOwner);
  }
  // A state's function runs on the object of the state's class.
  if (pdtOwner != nullptr && pdtOwner->dt_eKind == DTT_SCRIPTSTATE) {
    pdtOwner = static_cast<CDataType_ScriptState *>(pdtOwner)->dss_tpOwner.GetType();
  }
  EnterClassOf(pdtOwner);
  sst.OpenScope();
  const INDEX iOuterScope = sst.GetCurrentScope();
  try {
    // The header is a hole until the frame size is known.
    const ULONG ulHeader = vm_ulIP;
    scrEmitOpcode(VM_OPCODE_PLACEHOLDER, 0);
    const ULONG ulZero = 0;
    scrEmitImmediate(&ulZero, 4);
    scrEmitImmediate(&ulZero, 4);
    const ULONG ulAfterHeader = vm_ulIP;
    pmg->mg_iCodePosition = INDEX(ulHeader);
    vm_slSP = 0;
    scrSymbols().ForgetFreeTemporaries();
    if (pdtOwner != nullptr) {
      DeclareFrameWord("this", scrMakePointerType(CTypePtr(pdtOwner)).tp_pdtType, VM_FRAME_THIS);
      CDataType_Struct *pdtsSuper = pdtOwner->AsStruct() != nullptr ? pdtOwner->AsStruct()->GetBase() : nullptr;
      if (pdtsSuper != nullptr && (pdtsSuper->dt_ulFlags & DTF_SCRIPTCLASS) != 0) {
        // The same word as this, seen as the base class: calls through it run the base's own functions.
        const INDEX iSuper = DeclareFrameWord("super", scrMakePointerType(CTypePtr(pdtsSuper)).tp_pdtType, VM_FRAME_THIS);
        if (iSuper >= 0) scrGetSymbol(iSuper).ss_iKind = SSK_REFERENCE_ARGUMENT;
      }
    }
    CDataType_Struct *pdtsOwner = pdtOwner != nullptr ? pdtOwner->AsStruct() : nullptr;
    CDataType_Struct *pdtsBase = pdtsOwner != nullptr ? pdtsOwner->GetBase() : nullptr;
    const BOOL bLifetime = fbe.fbe_iKind == FBK_CONSTRUCTOR || fbe.fbe_iKind == FBK_DESTRUCTOR;
    if (bLifetime && pdtsOwner == nullptr) scrError("Invalid statement.");
    if (fbe.fbe_iKind == FBK_CONSTRUCTOR && pdtsBase != nullptr) EmitLifetimeOfPart(pdtsBase, FALSE);
    if (bLifetime) {
      EmitConstructorPrologue(pdtsOwner, fbe.fbe_iKind == FBK_DESTRUCTOR);
    } else {
      scrEmitFunctionPrologue(pmg);
    }
    if (fbe.fbe_iKind == FBK_LATENT) scr_pdtLatentClass = pdtOwner;
    scrCompileBlock(fbe.fbe_pnBody);
    if (fbe.fbe_iKind == FBK_DESTRUCTOR && pdtsBase != nullptr) {
      // The base's destructor runs on an object whose type is the base again.
      if (scrFindModuleType(pdtsBase) >= 0) {
        scrEmit(OP_LPDT, {ThisMember(scr_sbtBasic.sbt_pdtVoidPointer, scrGetDataTypeOffset(pdtsBase)),
                          ModuleTypeConstant(pdtsBase)});
      }
      EmitLifetimeOfPart(pdtsBase, TRUE);
    }
    if (!bLifetime) scrEmitFunctionEpilogue(pmg);
    const SLONG slFrame = vm_slSP > 0 ? vm_slSP : 0;
    const ULONG ulEnd = vm_ulIP;
    vm_ulIP = ulHeader;
    const BOOL bRemote = (pdtf->dt_ulFlags & (DTF_RPC | DTF_SERVER)) != 0;
    scrEmitOpcode(bRemote ? OP_CALL_ENTER_RPC : OP_CALL_ENTER, 0);
    const ULONG ulFrame = ULONG(slFrame);
    const ULONG ulFrameData = scrAddDataConstant(&ulFrame, 4);
    scrEmitImmediate(&ulFrameData, 4);
    SLONG slRemote = -1;
    if (bRemote && pdtOwner != nullptr) slRemote = SLONG(scrFindFunction(pdtOwner, pdtf->GetNameText()));
    const ULONG ulRemoteData = scrAddDataConstant(&slRemote, 4);
    scrEmitImmediate(&ulRemoteData, 4);
    if (vm_ulIP != ulAfterHeader) DBG_CODEGUARD_ONCE();
    vm_ulIP = ulEnd;
    const BOOL bRunPart = pdslOwner != nullptr && std::strcmp(pdtf->GetNameText(), "Run") == 0;
    if (bRunPart) scrEmitLatentReturn();
    // Behind a latent's return too: without a state manager the return does nothing and the part ends here.
    scrEmitOpcode(OP_RET, 0);
    if (pdslOwner != nullptr) {
      for (INDEX i = 0; i < 3; i++) {
        if (std::strcmp(pdtf->GetNameText(), scr_astrLatentParts[i]) == 0) pdslOwner->dsl_aulScript[i] = ulHeader;
      }
    }
    scr_pdtLatentClass = nullptr;
  } catch (const CException &) {
    // Reported when raised; the rest of this body is abandoned.
    scr_pdtLatentClass = nullptr;
    scr_ctShortCircuitDepth = 0;
    scr_aslLoops.ssa_ctUsed = 0;
    scr_iFunctionScope = -1;
    ClearCurrentFunction();
    while (sst.GetCurrentScope() >= iOuterScope)
      sst.CloseScope();
    return;
  }
  scr_iFunctionScope = -1;
  scr_iReturnValue = -1;
  scr_bNativeFunction = FALSE;
  sst.CloseScope();
}

void scrCompileReturn(CScriptNode *pn) {
  if (scr_bCommandMode && scr_iReturnValue < 0) return;
  CScriptSymbolTable &sst = scrSymbols();
  if (scr_iFunctionScope >= 0 && scr_iFunctionScope == sst.GetCurrentScope() - 1) scr_bReturnSeen = TRUE;
  CDataType *pdtReturn = scr_iReturnValue >= 0 ? scrGetSymbolType(scr_iReturnValue) : nullptr;
  const BOOL bVoid = pdtReturn == nullptr || pdtReturn->dt_eKind == DTT_VOID;
  CScriptNode *pnValue = pn->FirstChild();
  // The move of a 4-byte value into the result, when it is the last instruction before the return.
  ULONG ulMove = 0xFFFFFFFFu;
  if (!bVoid) {
    if (pnValue == nullptr) scrError("function must return a value");
    INDEX iValue = scrCompileExpression(pnValue);
    if (iValue < 0) scrError("function must return a value");
    if (!scrIsSameType(scrGetSymbolType(iValue), pdtReturn)) scrConvertSymbol(pdtReturn, iValue);
    const INDEX k = scrGetValueTypeIndex(pdtReturn);
    if (k >= 0) {
      // A value that the instruction just before computed into a temporary goes straight into the result.
      const UWORD uwMove = UWORD(scrGetOperationOpcode(11, k));
      const BOOL bCopy = uwMove == OP_MOV_D2D || uwMove == OP_MOV_F2F || uwMove == OP_MOV_L2L ||
                         uwMove == OP_MOV_W2W || uwMove == OP_MOV_B2B;
      if (!bCopy || !scrRetargetLastResult(iValue, scr_iReturnValue)) {
        if (uwMove == OP_MOV_L2L) ulMove = vm_ulIP;
        scrEmit(uwMove, {scr_iReturnValue, iValue});
      }
    } else {
      scrEmit(OP_MOVN, {scr_iReturnValue, iValue, scrAddSlongConstant(pdtReturn->dt_slSize)});
    }
  } else if (pnValue != nullptr) {
    try {
      scrError("function with return type 'void' can not return a value");
    } catch (const CException &) {
    }
  }
  scrEmitScopeDestruction(scr_iFunctionScope);
  if (scr_pdtLatentClass != nullptr) scrEmitLatentReturn();
  // Nothing came between the move and the return: both are one instruction where the move stood.
  CScriptEmitted se;
  if (ulMove != 0xFFFFFFFFu && scrGetLastInstruction(se) && se.se_ulStart == ulMove && se.se_uwOpcode == OP_MOV_L2L &&
      se.se_ctOperands == 2) {
    scrTakeBackCode(se.se_ulStart);
    scrEmit(OP_RET_L, {se.se_aiOperands[0], se.se_aiOperands[1]});
    scrForgetLastInstruction();
    return;
  }
  scrEmitOpcode(OP_RET, 0);
}

void scrEmitLatentReturn() {
  scrEmit(OP_RET_LATENT, {ThisObject(), scrAddSlongConstant(scrGetDataTypeOffset(scr_pdtLatentClass))});
}

void scrCompileLatentCall(CScriptNode *pn, CDataType_ScriptLatent *pdsl) {
  CDataType_ScriptState *pdss = static_cast<CDataType_ScriptState *>(scr_pdtCurrentState);
  const CString strLatent = scrStateShortName(pdsl);
  // The state code waits for the latent at a label of its state: only state code has one to wait at.
  if (pdss == nullptr || scr_iFunctionScope != -1) scrError("latent %1 must be called inside a state.", strLatent);
  CScriptNode *pnArguments = pn->GetChild(1);
  const INDEX ctGiven = pnArguments != nullptr ? pnArguments->CountChildren() : 0;
  if (ctGiven != pdsl->dsl_ctArguments) scrError("latent takes %1 argument(s), not %2.", pdsl->dsl_ctArguments, ctGiven);
  const INDEX iLatent = scrFindLatent(scr_pdtCurrentClass, strLatent.ConstData());
  if (iLatent < 0) {
    scrError("latent %1 does not exist in class %2.", strLatent,
             CString(scr_pdtCurrentClass != nullptr ? scr_pdtCurrentClass->GetNameText() : ""));
  }
  CDataType *pdtOwner = scrResolveTypePtr(pdsl->dsl_tpOwner);
  scrEmit(OP_CALL_LATENT, {ThisObject(), scrAddSlongConstant(scrGetDataTypeOffset(pdtOwner)),
                           scrAddSlongConstant(SLONG(iLatent))});
  // The state manager brings the state code back here when the latent returns.
  AppendResumeLabel(pdss);
}
