// Statements and the two passes over the parse results: the declaration pass compiles every top-level item
// in source order, the code pass the queued function bodies.

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Lexer.h"
#include "core/meta/TypeTable.h"
#include "engine/script/Emitter.h"
#include "engine/script/ExpressionOperator.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptCompiler.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptNode.h"

#include <algorithm>
#include "engine/script/ScriptSymbolTable.h"
#include "engine/script/ScriptTokens.h"
#include "engine/script/VirtualMachine.h"

namespace {

BOOL IsKind(CDataType *pdt, DataTypeKind eKind) { return pdt != nullptr && pdt->dt_eKind == eKind; }

INDEX LineOf(const CScriptNode *pn) {
  return pn != nullptr && pn->sn_ptokToken != nullptr ? pn->sn_ptokToken->tok_iLine : scr_iSourceLine;
}

const char *TokenText(const CToken *ptok) {
  if (ptok == nullptr) return "";
  if (ptok->tok_strText.Length() > 0) return ptok->tok_strText.ConstData();
  if (ptok->tok_pKeyword != nullptr) return ptok->tok_pKeyword->lte_strText;
  return "";
}

// A condition's value; the branches test 32 bits, so narrower and wider values are converted first.
INDEX CompileCondition(CScriptNode *pn) {
  INDEX iCondition = scrCompileExpression(pn);
  if (iCondition < 0) scrError("error in expression");
  CDataType *pdt = scrGetSymbolType(iCondition);
  const INDEX i = scrGetValueTypeIndex(pdt);
  if (i != SVT_ULONG && i != SVT_SLONG && !IsKind(pdt, DTT_VALUEFIELD) && !IsKind(pdt, DTT_HANDLE)) {
    scrConvertSymbol(scr_sbtBasic.sbt_apdtValues[SVT_ULONG], iCondition);
  }
  return iCondition;
}

// The body of a control statement: a block compiles in its own scope, any other statement through the
// dispatcher.
void CompileBody(CScriptNode *pn) {
  if (pn == nullptr) return;
  if (pn->sn_eKind == SNK_BLOCK) {
    scrCompileBlock(pn);
  } else {
    scrCompileStatement(pn);
  }
}

void OpenLoop(BOOL bSwitch) {
  scr_aslLoops.Push({scrSymbols().GetCurrentScope(), scr_asjJumps.Count(), bSwitch});
}

// Lands the loop's pending jumps: a break at the end, a continue at the continue point.
void CloseLoop(ULONG ulContinue, ULONG ulEnd) {
  const CScriptLoop sl = scr_aslLoops[scr_aslLoops.Count() - 1];
  scr_aslLoops.ssa_ctUsed--;
  for (INDEX i = sl.sl_iFirstJump; i < scr_asjJumps.Count(); i++) {
    const CScriptJump &sj = scr_asjJumps[i];
    const CScriptBranch sb = {sj.sj_ulDataOffset, sj.sj_ulEnd};
    if (sj.sj_iKind == 0) {
      scrLandBranch(sb, ulEnd);
    } else if (sj.sj_iKind == 1) {
      scrLandBranch(sb, ulContinue);
    } else {
      scrError("invalid label type\n");
    }
  }
  scr_asjJumps.ssa_ctUsed = sl.sl_iFirstJump;
}

// The branches that a control statement takes when its condition is false. A condition of '&&' terms is
// tested term by term, each with a branch of its own, rather than computed as a value first: the first false
// term leaves at once, as the value's short-circuit would. The terms after the first are under the same rule
// as the right operand of '&&' (no objects constructed in them).
void EmitFalseBranches(CScriptNode *pn, CStaticStackArray<CScriptBranch> &asb) {
  if (pn != nullptr && pn->sn_eKind == SNK_OPERATOR && pn->sn_peoOperator != nullptr &&
      pn->sn_peoOperator->eo_iOperation == SCR_OPERATION_LOG_AND && pn->CountChildren() == 2) {
    EmitFalseBranches(pn->GetChild(0), asb);
    scr_ctShortCircuitDepth++;
    EmitFalseBranches(pn->GetChild(1), asb);
    scr_ctShortCircuitDepth--;
    return;
  }
  asb.Push(scrEmitBranch(OP_BRA_NE, CompileCondition(pn)));
}

void LandBranches(const CStaticStackArray<CScriptBranch> &asb, ULONG ulTarget) {
  for (INDEX i = 0; i < asb.Count(); i++) scrLandBranch(asb[i], ulTarget);
}

// The test at the bottom of a loop: back to the top while the condition holds. The terms of '&&' but the
// last leave the loop when false (asbOut); the last branches back when true.
void EmitLoopTest(CScriptNode *pn, ULONG ulTop, CStaticStackArray<CScriptBranch> &asbOut) {
  if (pn != nullptr && pn->sn_eKind == SNK_OPERATOR && pn->sn_peoOperator != nullptr &&
      pn->sn_peoOperator->eo_iOperation == SCR_OPERATION_LOG_AND && pn->CountChildren() == 2) {
    EmitFalseBranches(pn->GetChild(0), asbOut);
    scr_ctShortCircuitDepth++;
    EmitLoopTest(pn->GetChild(1), ulTop, asbOut);
    scr_ctShortCircuitDepth--;
    return;
  }
  scrLandBranch(scrEmitBranch(OP_BRA_EQ, CompileCondition(pn)), ulTop);
}

// An operand that compiles to no code and makes no object: an integer constant, or a variable of a 32-bit
// integer type.
BOOL IsPlainLongOperand(CScriptNode *pn) {
  if (pn == nullptr) return FALSE;
  // A negated integer literal is a constant too.
  if (pn->sn_peoOperator != nullptr && pn->sn_peoOperator->IsPrefix() &&
      pn->sn_peoOperator->eo_iOperation == SCR_OPERATION_NEGATE && pn->CountChildren() == 1) {
    CScriptNode *pnChild = pn->GetChild(0);
    return pnChild->sn_peoOperator == nullptr && pnChild->CountChildren() == 0 &&
           pnChild->sn_eKind == SNK_CONSTANT && pnChild->GetTokenKind() == TID_CONST_INT;
  }
  if (pn->sn_peoOperator != nullptr || pn->CountChildren() != 0) return FALSE;
  const INDEX iToken = pn->GetTokenKind();
  if (iToken == TID_CONST_INT) return TRUE;
  if (iToken != TID_IDENTIFIER) return FALSE;
  const INDEX iSymbol = scrFindSymbol(TokenText(pn->sn_ptokToken));
  if (iSymbol < 0) return FALSE;
  const INDEX i = scrGetValueTypeIndex(scrGetSymbolType(iSymbol));
  return i == SVT_SLONG || i == SVT_ULONG;
}

// A loop condition of one operation on two such operands: compiling it once more for the loop's entry makes
// no object and evaluates it as often as before.
BOOL IsPlainCondition(CScriptNode *pn) {
  return pn != nullptr && pn->sn_eKind == SNK_OPERATOR && pn->sn_peoOperator != nullptr &&
         pn->sn_peoOperator->IsInfix() && pn->sn_peoOperator->eo_iOperation != SCR_OPERATION_LOG_AND &&
         pn->CountChildren() == 2 && IsPlainLongOperand(pn->GetChild(0)) && IsPlainLongOperand(pn->GetChild(1));
}

// The step-and-branch of a counted loop that continues while the comparison holds, 0 for other comparisons.
UWORD AddBranchWhile(UWORD uwCompare) {
  switch (uwCompare) {
  case OP_CMP_LT_LS: return OP_ADD_BRA_LT_LS;
  case OP_CMP_LE_LS: return OP_ADD_BRA_LE_LS;
  case OP_CMP_GT_LS: return OP_ADD_BRA_GT_LS;
  case OP_CMP_GE_LS: return OP_ADD_BRA_GE_LS;
  default: return 0;
  }
}

// The counter and the step of a loop step that is one addition in place ('i++', 'i += n', 'i = i + n').
BOOL IsCounterStep(const CScriptEmitted &se, INDEX &iCounter, INDEX &iStep) {
  if ((se.se_uwOpcode == OP_INC_L || se.se_uwOpcode == OP_INC_LS) && se.se_ctOperands == 2) {
    iCounter = se.se_aiOperands[0];
    iStep = se.se_aiOperands[1];
    return TRUE;
  }
  if (se.se_uwOpcode == OP_ADD_L && se.se_ctOperands == 3 && se.se_aiOperands[1] == se.se_aiOperands[0]) {
    iCounter = se.se_aiOperands[0];
    iStep = se.se_aiOperands[2];
    return TRUE;
  }
  return FALSE;
}

// The test at the bottom of a loop whose condition was also tested on the way in: when the step (from
// ulStep) was one addition to a counter that the condition compares, the step and the branch back are one
// instruction; otherwise the branch back follows the condition.
void EmitCountedLoopTest(CScriptNode *pnCondition, ULONG ulStep, ULONG ulTop) {
  CScriptEmitted seStep;
  INDEX iCounter = -1;
  INDEX iStep = -1;
  const BOOL bStep = scrGetLastInstruction(seStep) && seStep.se_ulStart == ulStep && IsCounterStep(seStep, iCounter, iStep);
  const INDEX iCondition = CompileCondition(pnCondition);
  CScriptEmitted seTest;
  const BOOL bTest = bStep && scrGetLastInstruction(seTest) && seTest.se_ulStart == seStep.se_ulEnd &&
                     seTest.se_ctOperands == 3 && seTest.se_aiOperands[0] == iCondition &&
                     seTest.se_aiOperands[1] == iCounter && scrGetSymbol(iCondition).ss_iKind == SSK_TEMPORARY;
  const UWORD uwFused = bTest ? AddBranchWhile(seTest.se_uwOpcode) : UWORD(0);
  if (uwFused == 0) {
    scrLandBranch(scrEmitBranch(OP_BRA_EQ, iCondition), ulTop);
    return;
  }
  // The comparison's temporary is then never written, and nothing else reads it.
  const INDEX iLimit = seTest.se_aiOperands[2];
  scrTakeBackCode(ulStep);
  scrEmitOpcode(uwFused, 0);
  scrEmitSymbolOperand(iCounter);
  scrEmitSymbolOperand(iStep);
  scrEmitSymbolOperand(iLimit);
  const SLONG slZero = 0;
  const ULONG ulData = scrAddDataConstant(&slZero, 4);
  scrEmitImmediate(&ulData, 4);
  scrLandBranch({ulData, vm_ulIP}, ulTop);
}

} // namespace

void scrCompileIf(CScriptNode *pn) {
  CStaticStackArray<CScriptBranch> asbElse;
  EmitFalseBranches(pn->GetChild(0), asbElse);
  CompileBody(pn->GetChild(1));
  CScriptNode *pnElse = pn->GetChild(2);
  if (pnElse == nullptr) {
    LandBranches(asbElse, vm_ulIP);
    return;
  }
  const CScriptBranch sbEnd = scrEmitBranch(OP_JUMP, -1);
  LandBranches(asbElse, vm_ulIP);
  CompileBody(pnElse);
  scrLandBranch(sbEnd, vm_ulIP);
}

// A loop tests its condition at its bottom, after a first jump there: each round then runs one branch
// back to its top rather than a branch out and a jump back.
void scrCompileWhile(CScriptNode *pn) {
  const CScriptBranch sbToTest = scrEmitBranch(OP_JUMP, -1);
  const ULONG ulTop = vm_ulIP;
  OpenLoop(FALSE);
  CompileBody(pn->GetChild(1));
  const ULONG ulTest = vm_ulIP;
  scrLandBranch(sbToTest, ulTest);
  CStaticStackArray<CScriptBranch> asbOut;
  EmitLoopTest(pn->GetChild(0), ulTop, asbOut);
  LandBranches(asbOut, vm_ulIP);
  CloseLoop(ulTest, vm_ulIP);
}

void scrCompileDo(CScriptNode *pn) {
  const ULONG ulTop = vm_ulIP;
  OpenLoop(FALSE);
  CompileBody(pn->GetChild(0));
  const ULONG ulContinue = vm_ulIP;
  const INDEX iCondition = CompileCondition(pn->GetChild(1));
  scrLandBranch(scrEmitBranch(OP_BRA_EQ, iCondition), ulTop);
  CloseLoop(ulContinue, vm_ulIP);
}

// for: the initialiser, the condition, the body and the step, in that order among the children; an
// omitted part is an empty node.
void scrCompileFor(CScriptNode *pn) {
  CScriptSymbolTable &sst = scrSymbols();
  sst.OpenScope();
  const INDEX iScope = sst.GetCurrentScope();
  CScriptNode *pnInit = pn->GetChild(0);
  CScriptNode *pnCondition = pn->GetChild(1);
  CScriptNode *pnBody = pn->GetChild(2);
  CScriptNode *pnStep = pn->GetChild(3);
  if (pnInit != nullptr && pnInit->sn_eKind == SNK_DECLARATION) {
    scrDeclareVariable(pnInit);
  } else if (pnInit != nullptr && pnInit->sn_eKind != SNK_NONE) {
    scrCompileExpression(pnInit);
  }
  const BOOL bCondition = pnCondition != nullptr && pnCondition->sn_eKind != SNK_NONE;
  // A plain condition is tested on the way in as well as at the bottom, instead of a first jump to the
  // bottom: the test at the bottom can then take the step into the same instruction.
  const BOOL bEntryTest = bCondition && IsPlainCondition(pnCondition);
  CStaticStackArray<CScriptBranch> asbOut;
  CScriptBranch sbToTest = {0, 0};
  if (bEntryTest) {
    EmitFalseBranches(pnCondition, asbOut);
  } else if (bCondition) {
    sbToTest = scrEmitBranch(OP_JUMP, -1);
  }
  const ULONG ulTop = vm_ulIP;
  scrForgetLastInstruction();
  OpenLoop(FALSE);
  CompileBody(pnBody);
  const ULONG ulContinue = vm_ulIP;
  scrForgetLastInstruction();
  if (pnStep != nullptr && pnStep->sn_eKind != SNK_NONE) scrCompileDiscardedExpression(pnStep);
  if (bEntryTest) {
    EmitCountedLoopTest(pnCondition, ulContinue, ulTop);
  } else if (bCondition) {
    scrLandBranch(sbToTest, vm_ulIP);
    EmitLoopTest(pnCondition, ulTop, asbOut);
  } else {
    scrEmitJumpTo(ulTop);
  }
  LandBranches(asbOut, vm_ulIP);
  CloseLoop(ulContinue, vm_ulIP);
  scrEmitScopeDestruction(iScope);
  sst.CloseScope();
}

void scrCompileSwitch(CScriptNode *pn) {
  INDEX iValue = scrCompileExpression(pn->GetChild(0));
  if (iValue < 0) scrError("error in expression");
  OpenLoop(TRUE);
  struct CCase {
    CScriptNode *c_pnBody;
    CScriptBranch c_sb;
  };
  CStaticStackArray<CCase> acCases;
  CScriptNode *pnDefault = nullptr;
  for (CScriptNode *pnClause = pn->GetChild(1); pnClause != nullptr; pnClause = pnClause->NextSibling()) {
    if (pnClause->sn_eKind == SNK_CASE) {
      CScriptNode *pnConstant = pnClause->GetChild(0);
      CScriptNode *pnExpression = pnConstant != nullptr && pnConstant->sn_eKind == SNK_CASECONSTANT
                                      ? pnConstant
                                      : nullptr;
      INDEX iCase = -1;
      if (pnExpression != nullptr && pnExpression->FirstChild() != nullptr) {
        iCase = scrCompileExpression(pnExpression->FirstChild());
      } else if (pnExpression != nullptr && pnExpression->sn_ptokToken != nullptr) {
        iCase = scrSymbols().AddConstantFromToken(pnExpression->sn_ptokToken);
        if (iCase < 0 && pnExpression->GetTokenKind() == TID_IDENTIFIER) {
          iCase = scrFindSymbol(TokenText(pnExpression->sn_ptokToken));
        }
      }
      if (iCase < 0) scrError("error in expression");
      const INDEX iEqual = scrAddTemporary(scr_sbtBasic.sbt_apdtValues[SVT_SLONG]);
      scrEmit(OP_CMP_EQ_L, {iEqual, iValue, iCase});
      acCases.Push({pnClause->GetChild(1), scrEmitBranch(OP_BRA_EQ, iEqual)});
    } else if (pnClause->sn_eKind == SNK_DEFAULT) {
      if (pnDefault != nullptr) scrError("more than one 'default' clause in a switch statement.");
      pnDefault = pnClause;
    } else {
      scrError("'case' or 'default' clause in a switch statement.");
    }
  }
  const CScriptBranch sbAfterCompare = scrEmitBranch(OP_JUMP, -1);
  CStaticStackArray<CScriptBranch> asbEnds;
  for (INDEX i = 0; i < acCases.Count(); i++) {
    scrLandBranch(acCases[i].c_sb, vm_ulIP);
    CompileBody(acCases[i].c_pnBody);
    // No case falls into the next one.
    asbEnds.Push(scrEmitBranch(OP_JUMP, -1));
  }
  scrLandBranch(sbAfterCompare, vm_ulIP);
  if (pnDefault != nullptr) CompileBody(pnDefault->GetChild(0));
  for (INDEX i = 0; i < asbEnds.Count(); i++)
    scrLandBranch(asbEnds[i], vm_ulIP);
  CloseLoop(vm_ulIP, vm_ulIP);
}


void scrCompileVmTrace(CScriptNode *pn) {
  const INDEX iKeyword = pn->GetTokenKind();
  if (iKeyword != TID_KWD_VM_TRACEON && iKeyword != TID_KWD_VM_TRACEOFF) scrError("invalid vm_trace command.");
  CScriptNode *pnOption = pn->FirstChild();
  const INDEX iOption = pnOption != nullptr ? pnOption->GetTokenKind() : INDEX(TID_INVALID);
  SLONG slKind;
  switch (iOption) {
  case TID_KWD_VM_EXECUTE: slKind = 3; break;
  case TID_KWD_VM_DECODE: slKind = 1; break;
  case TID_KWD_VM_COMPILE:
  case TID_KWD_VM_ENCODE: return;
  default: scrError("invalid trace type in vm_trace command.");
  }
  scrEmit(iKeyword == TID_KWD_VM_TRACEON ? OP_TRACE_ON : OP_TRACE_OFF, {scrAddSlongConstant(slKind)});
}


void scrCompileDelete(CScriptNode *pn) {
  CScriptNode *pnVariable = pn->FirstChild();
  const char *strName = pnVariable != nullptr ? TokenText(pnVariable->sn_ptokToken) : "";
  const INDEX iHandle = scrFindSymbol(strName);
  if (iHandle < 0) scrError("Unknown identifier: '%1'.", CString(strName));
  CDataType *pdt = scrGetSymbolType(iHandle);
  if (!IsKind(pdt, DTT_HANDLE)) scrError("'delete' must be used on a handle.");
  CDataType *pdtClass = scrStripTypedefs(scrGetBaseType(pdt));
  CDataType *pdtEntity = mdtFindTypeByName("CEntity");
  if (pdtEntity != nullptr && mdtIsDerivedFrom(pdtClass, pdtEntity)) {
    scrError("'delete' not allowed on entity classes, use '.Delete()' method instead.");
  }
  const BOOL bModule = scrFindModuleType(pdtClass) >= 0;
  const INDEX iImported = scrFindImportedType(pdtClass);
  if (!bModule && iImported < 0) scrError("identifier data type is unknown.");
  // The handle is resolved first, so that a stale one is reported before anything is deleted.
  const INDEX iObject = scrAddTemporary(scrMakePointerType(CTypePtr(pdtClass)).tp_pdtType);
  scrEmit(OP_LEA, {iObject, iHandle});
  if (bModule) {
    // A script object is deleted as its own class, which the machine reads from its data-type word.
    scrEmit(OP_DELETE, {iHandle, scrAddSlongConstant(scrGetDataTypeOffset(pdtClass))});
  } else {
    scrEmit(OP_DELETE_EXTERN, {iHandle, scrAddSlongConstant(SLONG(iImported))});
  }
}


void scrCompileProfile(CScriptNode *pn) {
  CDataType *pdtSample = scrFindType("CProfileSampleManual");
  if (pdtSample == nullptr) {
    scrError("Unable to generate code for PROFILE because is \"CProfileSampleManual\" an unknown type.");
  }
  scrRegisterUsedType(pdtSample);
  CMetaGlobal *pmgSetName = scrFindGlobalByString("CProfileSampleManual::SetSectionName");
  const INDEX iGlobal = scrFindImportedGlobal(pmgSetName);
  if (pmgSetName == nullptr || iGlobal < 0) {
    scrError("Unable to generate code for PROFILE because is \"CProfileSampleManual::SetSectionName\" an unknown "
             "function.");
  }
  scrNumberDataInstance(pmgSetName);
  const CString strSection = pn->sn_ptokToken != nullptr ? pn->sn_ptokToken->tok_strText : CString();
  const INDEX iName = scrSymbols().AddStringConstant(strSection);
  // The sample is a local of the enclosing block: its end, where the block's locals are destroyed, closes the
  // section, which so covers the rest of the block.
  const CString strVariable = "#PROFILE: " + strSection;
  CScriptSymbolTable &sst = scrSymbols();
  sst.InternName(IDENT(strVariable.ConstData()));
  const INDEX iSample = sst.DeclareSymbol(strVariable.ConstData(), SSK_ARGUMENT, pdtSample);
  scrEmitConstruction(pdtSample, iSample, FALSE);
  scrEmitPush(iName);
  scrEmit(OP_CALL_EXTERN, {iSample, scrAddSlongConstant(SLONG(iGlobal))});
  // The name's slot and the object word that the call left.
  scrEmit(OP_CALL_EXIT, {scrAddSlongConstant(vmSlotBytes(SLONG(sizeof(CString))) + VM_SLOT)});
}

void scrCompileStatement(CScriptNode *pn) {
  static INDEX s_ctDepth = 0;
  const CScriptNestingGuard sng(s_ctDepth, SCR_MAX_STATEMENT_DEPTH,
                                [] { scrThrowError("statements nested too deeply."); });
  if (pn == nullptr) return;
  scr_iSourceLine = LineOf(pn);
  if (vm_pscmCurrent != nullptr) {
    vm_pscmCurrent->scm_alrLines.Push({scr_iSourceIndex, scr_iSourceLine, vm_ulIP});
  }
  CScriptSymbolTable &sst = scrSymbols();
  switch (pn->sn_eKind) {
  case SNK_BLOCK: scrCompileBlock(pn); return;
  case SNK_STATEMENT:
    switch (pn->GetTokenKind()) {
    case TID_KWD_BREAK: scrEmitBreakOrContinue(0, pn); return;
    case TID_KWD_CONTINUE: scrEmitBreakOrContinue(1, pn); return;
    case TID_KWD_DO: scrCompileDo(pn); return;
    case TID_KWD_FOR: scrCompileFor(pn); return;
    case TID_KWD_WHILE: scrCompileWhile(pn); return;
    case TID_KWD_IF: scrCompileIf(pn); return;
    case TID_KWD_SWITCH: scrCompileSwitch(pn); return;
    case TID_KWD_MEMDELETE: scrCompileDelete(pn); return;
    case TID_KWD_COPY: scrCompileCopy(pn); return;
    case TID_KWD_RETURN: scrCompileReturn(pn); return;
    case TID_KWD_GOTOSTATE: scrCompileGotoState(pn); return;
    case TID_KWD_SLEEP:
    case TID_KWD_YIELD: scrCompileSleepYield(pn); return;
    default: scrError("Invalid statement.");
    }
  case SNK_PRINT: scrCompilePrint(pn); return;
  case SNK_VMTRACE: scrCompileVmTrace(pn); return;
  case SNK_VMBREAK: scrEmitOpcode(OP_BREAK, 0); return;
  case SNK_PROFILE: scrCompileProfile(pn); return;
  case SNK_DECLARATION: scrDeclareVariable(pn); return;
  case SNK_LABEL: scrCompileLabel(pn); return;
  case SNK_OPERATOR:
  case SNK_CALL: {
    sst.OpenScope();
    const INDEX iScope = sst.GetCurrentScope();
    const INDEX ctSymbols = sst.CountSymbols();
    scrCompileDiscardedExpression(pn);
    scrEmitScopeDestruction(iScope);
    // The statement's values are all consumed: its temporaries' bytes serve the statements after it.
    sst.ReleaseTemporaries(ctSymbols, -1);
    sst.CloseScope();
    return;
  }
  default: scrError("Invalid statement.");
  }
}

void scrCompileBlock(CScriptNode *pn) {
  CScriptSymbolTable &sst = scrSymbols();
  sst.OpenScope();
  const INDEX iScope = sst.GetCurrentScope();
  if (pn == nullptr || pn->sn_eKind != SNK_BLOCK) {
    sst.CloseScope();
    scrError("Invalid statement block.");
  }
  for (CScriptNode *pnChild = pn->FirstChild(); pnChild != nullptr; pnChild = pnChild->NextSibling()) {
    const INDEX ctLoops = scr_aslLoops.Count();
    try {
      scrCompileStatement(pnChild);
    } catch (const CException &) {
      // Reported when raised; the block goes on with its next statement, with the scopes and loops that the
      // failed statement opened closed again.
      scr_ctShortCircuitDepth = 0;
      while (sst.GetCurrentScope() > iScope)
        sst.CloseScope();
      scr_aslLoops.ssa_ctUsed = ctLoops;
    }
  }
  if (sst.GetCurrentScope() >= iScope) {
    scrEmitScopeDestruction(iScope);
    while (sst.GetCurrentScope() >= iScope)
      sst.CloseScope();
  }
}

// ---- the passes ---------------------------------------------------------------------------------------------

namespace {

// A top-level expression: in printing mode its value goes to the console.
void CompileTopLevelExpression(CScriptNode *pn) {
  CScriptSymbolTable &sst = scrSymbols();
  sst.OpenScope();
  const INDEX iScope = sst.GetCurrentScope();
  const INDEX iValue = scrCompileExpression(pn);
  if (scr_bPrintResults && iValue >= 0) {
    CDataType *pdt = scrGetSymbolType(iValue);
    const INDEX k = IsKind(pdt, DTT_VALUEFIELD) ? SVT_SLONG : scrGetValueTypeIndex(pdt);
    if (k >= 0) {
      const INDEX iLevel = scrAddSlongConstant(1);
      scrEmit(UWORD(OP_PRINT_D + k), {iValue, iLevel});
      scrEmit(OP_PRINT_LN, {iLevel});
    } else if (IsKind(pdt, DTT_FUNCTION)) {
      scrError("expected '()' after function name %1.", scrQuotedType(pdt));
    }
  }
  scrEmitScopeDestruction(iScope);
  sst.CloseScope();
}

// A declaration between statements at the top of a source is no code of theirs, yet declaring a class's
// constructor and destructor starts a frame count from nothing: the statements after it go on at the frame's
// top they had reached, so that no word of theirs lands on bytes that a statement before gave another kind.
class CTopLevelFrameKeeper {
public:
  CTopLevelFrameKeeper() : tfk_slSP(vm_slSP) {}
  ~CTopLevelFrameKeeper() { vm_slSP = tfk_slSP; }
  CTopLevelFrameKeeper(const CTopLevelFrameKeeper &) = delete;
  CTopLevelFrameKeeper &operator=(const CTopLevelFrameKeeper &) = delete;

private:
  SLONG tfk_slSP;
};

void CompileTopLevelItem(CScriptNode *pn) {
  switch (pn->sn_eKind) {
  case SNK_FUNCTION:
    // A typed command declares nothing that outlives it.
    if (scr_bCommandMode) scrError("Invalid statement.");
    scrDeclareFunction(pn, nullptr, CString());
    return;
  case SNK_STRUCT: {
    if (scr_bCommandMode) scrError("Invalid statement.");
    CTopLevelFrameKeeper tfk;
    scrDeclareClass(pn);
    return;
  }
  case SNK_DECLARATION:
    if (scr_bModuleLevel) {
      scrDeclareModuleVariable(pn);
    } else {
      scrDeclareVariable(pn);
    }
    return;
  case SNK_ENUM: scrDeclareEnum(pn); return;
  case SNK_STATEMENT:
  case SNK_BLOCK:
  case SNK_VMTRACE:
  // A print statement typed as a command prints, as it does in a body.
  case SNK_PRINT: scrCompileStatement(pn); return;
  case SNK_ENTITYCLASS: {
    CScriptEntityClass ec;
    CScriptNode *pnID = pn->GetChild(0);
    ec.ec_ulClassID = pnID != nullptr && pnID->sn_ptokToken != nullptr ? pnID->sn_ptokToken->tok_ulValue : 0;
    ec.ec_strEntityClass = pn->GetChild(1) != nullptr ? TokenText(pn->GetChild(1)->sn_ptokToken) : "";
    ec.ec_strPropertiesClass = pn->GetChild(2) != nullptr ? TokenText(pn->GetChild(2)->sn_ptokToken) : "";
    vm_pscmCurrent->scm_aecEntityClasses.Push(ec);
    return;
  }
  default: CompileTopLevelExpression(pn); return;
  }
}

} // namespace

BOOL scrIsTopLevelCode(const CScriptNode *pn) {
  switch (pn->sn_eKind) {
  case SNK_FUNCTION:
  case SNK_STRUCT:
  case SNK_DECLARATION:
  case SNK_ENUM:
  case SNK_ENTITYCLASS: return FALSE;
  default: return TRUE;
  }
}

SLONG scrCompileDeclarations() {
  // The statements' frame is the most any of them reached.
  SLONG slTopLevelFrame = 0;
  scr_iSourceIndex = -1;
  scr_iSourceLine = -1;
  CScriptModule *pscm = vm_pscmCurrent;
  const CStaticStackArray<CScriptNode *> &apnResults = scr_pscCompiler->sc_apnParseResults;
  for (INDEX i = 0; i < apnResults.Count(); i++) {
    if (i < pscm->scm_astrSources.Count()) {
      scr_iSourceIndex = i;
      scrAddCompiledFile(pscm->scm_astrSources[i], pscm, i);
    }
    CScriptSymbolTable &sst = scrSymbols();
    const INDEX iScope = sst.GetCurrentScope();
    try {
      for (CScriptNode *pn = apnResults[i]->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
        scr_iSourceLine = LineOf(pn);
        CompileTopLevelItem(pn);
        slTopLevelFrame = std::max(slTopLevelFrame, vm_slSP);
      }
    } catch (const CException &) {
      // Reported when raised; the rest of this source is skipped.
      scr_ctShortCircuitDepth = 0;
      while (sst.GetCurrentScope() > iScope)
        sst.CloseScope();
      scr_aslLoops.ssa_ctUsed = 0;
    }
  }
  scr_iSourceIndex = -1;
  scr_iSourceLine = -1;
  return slTopLevelFrame;
}

void scrCompileFunctionBodies() {
  CStaticStackArray<CFunctionBodyEntry> &afbe = scrGetFunctionBodies();
  for (INDEX i = 0; i < afbe.Count(); i++) {
    const CFunctionBodyEntry fbe = afbe[i];
    scr_iSourceIndex = fbe.fbe_iSource;
    scr_iSourceLine = LineOf(fbe.fbe_pnBody);
    scrCompileFunctionBody(fbe);
  }
  scrLeaveClassScope();
  // The bodies' nodes belong to this compilation's trees, which go with it.
  afbe.Clear();
  scr_iSourceIndex = -1;
  scr_iSourceLine = -1;
  scrEmitOpcode(OP_END, 0);
}
