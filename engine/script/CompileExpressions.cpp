// Expressions: the dispatcher, constants and names, the operators with their checks (operator-by-type
// table, balancing, assignments, increments, short-circuit logic), calls of engine functions, and variable
// declarations with their initialisers.

#include "core/base/Console.h"
#include "core/base/ElementBlock.h"
#include "core/base/Memory.h"
#include "core/base/Exception.h"
#include "core/base/Lexer.h"
#include "core/base/Translate.h"
#include "core/meta/Globals.h"
#include "core/meta/TypeNames.h"
#include "core/meta/TypeTable.h"
#include "engine/script/Emitter.h"
#include "engine/script/ExpressionOperator.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptCompiler.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptNode.h"
#include "engine/script/ScriptSymbolTable.h"
#include "engine/script/ScriptTokens.h"
#include "engine/script/VirtualMachine.h"

#include <cstring>

namespace {

enum : INDEX {
  OPN_ASSIGN = 11,
  OPN_CMP_FIRST = 17,
  OPN_CMP_LAST = 22,
  OPN_LOG_AND = SCR_OPERATION_LOG_AND,
  OPN_LOG_OR = 24,
};

BOOL IsKind(CDataType *pdt, DataTypeKind eKind) { return pdt != nullptr && pdt->dt_eKind == eKind; }
BOOL IsPointerLike(CDataType *pdt) { return IsKind(pdt, DTT_POINTER) || IsKind(pdt, DTT_SMARTPOINTER); }

// The value-type index the operator checks use: an enumeration counts as ULONG.
INDEX OperandIndex(CDataType *pdt) {
  if (IsKind(pdt, DTT_VALUEFIELD)) return SVT_ULONG;
  return scrGetValueTypeIndex(pdt);
}

BOOL IsSignedIndex(INDEX i) { return i == SVT_SLONG || i == SVT_SWORD || i == SVT_SBYTE; }
// The unsigned index of the same width, or the index itself.
INDEX UnsignedOf(INDEX i) { return IsSignedIndex(i) ? i - 1 : i; }

const char *TokenText(const CToken *ptok) {
  if (ptok == nullptr) return "";
  if (ptok->tok_strText.Length() > 0) return ptok->tok_strText.ConstData();
  if (ptok->tok_pKeyword != nullptr) return ptok->tok_pKeyword->lte_strText;
  if (ptok->tok_pOperator != nullptr) return ptok->tok_pOperator->lte_strText;
  return "";
}

BOOL IsAssignmentToken(INDEX iToken) {
  switch (iToken) {
  case TID_OP_ASSIGN:
  case TID_OP_ADD_ASSIGN:
  case TID_OP_SUB_ASSIGN:
  case TID_OP_MUL_ASSIGN:
  case TID_OP_DIV_ASSIGN:
  case TID_OP_MOD_ASSIGN:
  case TID_OP_BIT_SHL_ASSIGN:
  case TID_OP_BIT_SHR_ASSIGN:
  case TID_OP_BIT_AND_ASSIGN:
  case TID_OP_BIT_OR_ASSIGN:
  case TID_OP_BIT_XOR_ASSIGN: return TRUE;
  default: return FALSE;
  }
}

// ---- operator overloads ---------------------------------------------------------------------------------------
// An operator on a type without a value-type index calls a function whose name is made from the operator and
// the operands' type spellings: operatorAdd_CVecCVec for '+' on two CVec values.

struct COperatorFunctionName {
  INDEX ofn_iToken;
  const char *ofn_strName;
};
const COperatorFunctionName g_aofnOperatorFunctionNames[] = {
    {TID_OP_ADD, "operatorAdd"},
    {TID_OP_SUB, "operatorSub"},
    {TID_OP_MUL, "operatorMul"},
    {TID_OP_DIV, "operatorDiv"},
    {TID_OP_MOD, "operatorMod"},
    {TID_OP_LOG_NOT, "operatorLogNot"},
    {TID_OP_BIT_AND, "operatorBitAnd"},
    {TID_OP_BIT_OR, "operatorBitOr"},
    {TID_OP_BIT_XOR, "operatorBitXor"},
    {TID_OP_BIT_NOT, "operatorBitNot"},
    {TID_OP_CMP_LT, "operatorCmpLt"},
    {TID_OP_CMP_GT, "operatorCmpGt"},
    {TID_OP_ASSIGN, "operatorAssign"},
    {TID_OP_ADD_ASSIGN, "operatorAddAssign"},
    {TID_OP_SUB_ASSIGN, "operatorSubAssign"},
    {TID_OP_MUL_ASSIGN, "operatorMulAssign"},
    {TID_OP_DIV_ASSIGN, "operatorDivAssign"},
    {TID_OP_MOD_ASSIGN, "operatorModAssign"},
    {TID_OP_INC, "operatorIncrement"},
    {TID_OP_DEC, "operatorDecrement"},
    {TID_OP_LOG_AND, "operatorLogAnd"},
    {TID_OP_LOG_OR, "operatorLogOr"},
    {TID_OP_BIT_SHL, "operatorBitShl"},
    {TID_OP_BIT_SHR, "operatorBitShr"},
    {TID_OP_BIT_AND_ASSIGN, "operatorBitAndAssign"},
    {TID_OP_BIT_OR_ASSIGN, "operatorBitOrAssign"},
    {TID_OP_BIT_XOR_ASSIGN, "operatorBitXorAssign"},
    {TID_OP_CMP_LE, "operatorCmpLe"},
    {TID_OP_CMP_GE, "operatorCmpGe"},
    {TID_OP_CMP_EQ, "operatorCmpEqual"},
    {TID_OP_CMP_NE, "operatorCmpNotEqual"},
    {TID_OP_ARROW, "operatorArrow"},
    {TID_OP_BIT_SHL_ASSIGN, "operatorBitShlAssign"},
    // A name of its own, so that '>>=' never runs the function of '<<='.
    {TID_OP_BIT_SHR_ASSIGN, "operatorBitShrAssign"},
    {TID_OP_ELIPSIS, "operatorElipsis"},
    // The keyword operators share the functions of '/' and '%'.
    {TID_KWD_CROSS, "operatorDiv"},
    {TID_KWD_DOT, "operatorMod"},
};

CString OperatorFunctionName(INDEX iToken) {
  for (const COperatorFunctionName &ofn : g_aofnOperatorFunctionNames) {
    if (ofn.ofn_iToken == iToken) return ofn.ofn_strName;
  }
  return CString(strTranslate("VODOErrorReporting.Unknown=Unknown error"));
}

// The function an overload name stands for: a function of the module's own code (a label), another module's
// script function or an engine function (imported globals).
struct COverloadTarget {
  CDataType_Function *ot_pdtf = nullptr;
  BOOL ot_bScript = FALSE;
  UWORD ot_uwCall = OP_CALL;
  INDEX ot_iIndex = -1; // the entry of the function list or of the global table
};

COverloadTarget FindOverload(const CString &strName) {
  COverloadTarget ot;
  const INDEX iSymbol = scrFindSymbol(strName.ConstData());
  if (iSymbol < 0) scrError("operation not supported on used types.");
  const CScriptSymbol &ss = scrGetSymbol(iSymbol);
  CDataType *pdt = ss.ss_pdtType;
  if (!IsKind(pdt, DTT_FUNCTION) || (ss.ss_iKind != SSK_LABEL && ss.ss_iKind != SSK_GLOBAL)) {
    scrError("operation not supported on used types.");
  }
  ot.ot_pdtf = static_cast<CDataType_Function *>(pdt);
  ot.ot_iIndex = INDEX(ss.ss_ulValue);
  if (ss.ss_iKind == SSK_LABEL) {
    ot.ot_bScript = TRUE;
    return ot;
  }
  const CStaticStackArray<CScriptGlobalName> &agn = vm_pscmCurrent->scm_agnGlobals;
  const CMetaGlobal *pmg = ot.ot_iIndex < agn.Count() ? agn[ot.ot_iIndex].gn_pmgGlobal : nullptr;
  ot.ot_bScript = pmg != nullptr && (pmg->mg_ulFlags & MGF_SCRIPT) != 0;
  ot.ot_uwCall = ot.ot_bScript ? OP_CALL_IMPORTED : OP_CALL_EXTERN;
  return ot;
}

CDataType *ReferredIfReference(CDataType *pdt) {
  pdt = scrStripTypedefs(pdt);
  return IsKind(pdt, DTT_REFERENCE) ? scrStripTypedefs(scrGetBaseType(pdt)) : pdt;
}

// Script code returns a reference as the object's address (an engine function's stub copies the object
// instead): the caller's result slot holds that address, and the call's value is the object seen through it.
BOOL ReturnsAddress(CDataType_Function *pdtf, BOOL bScript) {
  return bScript && IsKind(scrStripTypedefs(pdtf->df_tpReturn.GetType()), DTT_REFERENCE);
}
INDEX ReferredThrough(INDEX iAddress, CDataType *pdtReferred) {
  CScriptSymbolTable &sst = scrSymbols();
  const INDEX iSymbol = sst.AddTemporary(nullptr);
  CScriptSymbol &ss = sst.GetSymbol(iSymbol);
  ss.ss_iKind = SSK_FRAME_ADDRESS;
  ss.ss_ulValue = scrGetSymbol(iAddress).ss_ulValue;
  ss.ss_pdtType = pdtReferred;
  return iSymbol;
}
// Copies the object a reference result refers to into a slot of the same type given for the result.
void CopyReferred(INDEX iTo, INDEX iReferred, CDataType *pdt) {
  const INDEX k = scrGetValueTypeIndex(pdt);
  if (k >= 0) {
    scrEmit(UWORD(scrGetOperationOpcode(OPN_ASSIGN, k)), {iTo, iReferred});
  } else {
    // The object may be the slot itself: the move allows the overlap.
    scrEmit(OP_MOVN, {iTo, iReferred, scrAddSlongConstant(pdt->dt_slSize)});
  }
}

// An operand passes as its parameter when the types are compatible; a reference parameter takes the address
// of an operand of its referred type.
void MatchOverloadOperand(CDataType *pdtParameter, INDEX &iOperand) {
  pdtParameter = scrStripTypedefs(pdtParameter);
  CDataType *pdtOperand = scrGetSymbolType(iOperand);
  if (scrIsSameType(pdtParameter, pdtOperand)) return;
  if (IsKind(pdtParameter, DTT_REFERENCE) && scrIsSameType(ReferredIfReference(pdtParameter), pdtOperand)) {
    scrConvertSymbol(pdtParameter, iOperand);
    return;
  }
  scrError("invalid type of left operand.");
}

// The call of an overload on one or two operands. iResult is the slot the result goes to, or -1 for a new
// temporary of the function's return type.
INDEX CallOverload(const CString &strName, INDEX iResult, INDEX *aiOperands, INDEX ctOperands) {
  const COverloadTarget ot = FindOverload(strName);
  if (ot.ot_pdtf->df_ctArguments != ctOperands) scrError("invalid number of operands.");
  CDataType *pdtReturn = ReferredIfReference(ot.ot_pdtf->df_tpReturn.GetType());
  if (ctOperands == 2 && (pdtReturn == nullptr || (pdtReturn->dt_ulFlags & DTF_RAWDATA) == 0)) {
    scrError("%1 is not a raw data type, invalid assignment.", scrQuotedType(pdtReturn));
  }
  // Values cross the call as their bytes, which a class that is not plain data (every script class) can't
  // survive: its copy would share what the original owns. The unary result and the operands by value are held
  // to the rules of an ordinary call.
  if (IsKind(pdtReturn, DTT_STRUCT) && (pdtReturn->dt_ulFlags & DTF_RAWDATA) == 0) {
    scrError("%1 is not a raw data type and can't be used as a function return value.", scrQuotedType(pdtReturn));
  }
  for (INDEX i = 0; i < ctOperands; i++) {
    CDataType *pdtParameter = scrStripTypedefs(ot.ot_pdtf->df_pArguments[i].fa_tpType.GetType());
    if (IsKind(pdtParameter, DTT_STRUCT) && (pdtParameter->dt_ulFlags & DTF_RAWDATA) == 0) {
      scrError("%1 is not a raw data type and can't be used as a function argument.", scrQuotedType(pdtParameter));
    }
  }
  // A function's parameter records run from its last parameter to its first, which is pushed last and lies
  // nearest the top: the right operand goes first, then the left one.
  INDEX aiPushed[2] = {-1, -1};
  for (INDEX i = 0; i < ctOperands; i++) {
    const INDEX iParameter = ctOperands - 1 - i;
    MatchOverloadOperand(ot.ot_pdtf->df_pArguments[iParameter].fa_tpType.GetType(), aiOperands[i]);
    aiPushed[iParameter] = aiOperands[i];
  }
  const BOOL bResult = pdtReturn != nullptr && pdtReturn->dt_eKind != DTT_VOID && pdtReturn->dt_slSize > 0;
  const BOOL bAddress = bResult && ReturnsAddress(ot.ot_pdtf, ot.ot_bScript);
  const INDEX iGiven = iResult;
  if (bAddress) {
    if (iGiven >= 0 && !scrIsSameType(scrStripTypedefs(scrGetSymbolType(iGiven)), pdtReturn)) {
      scrError("invalid assignment of type %1 to type %2.", scrQuotedType(pdtReturn),
               scrQuotedType(scrGetSymbolType(iGiven)));
    }
    iResult = scrAddTemporary(scr_sbtBasic.sbt_pdtVoidPointer);
  } else if (iResult < 0 && bResult) {
    iResult = scrAddTemporary(pdtReturn);
    if (scrIsManagedType(pdtReturn)) scrEmitConstruction(pdtReturn, iResult, FALSE);
  } else if (bResult && !scrIsSameType(scrStripTypedefs(scrGetSymbolType(iResult)), pdtReturn)) {
    // The slot given for the result (an assignment's left operand, a unary operand or its temporary) is
    // pushed at its own size, and the callee places its result and finds its arguments by the size of the
    // type it returns: a different type would read the arguments from the wrong bytes.
    scrError("invalid assignment of type %1 to type %2.", scrQuotedType(pdtReturn),
             scrQuotedType(scrGetSymbolType(iResult)));
  }
  SLONG slBytes = 0;
  for (INDEX i = 0; i < ctOperands; i++) {
    scrEmitPush(aiPushed[i]);
    CDataType *pdtPushed = scrGetSymbolType(aiPushed[i]);
    slBytes += vmSlotBytes(pdtPushed != nullptr ? pdtPushed->dt_slSize : 0);
  }
  if (bResult) scrEmitPush(iResult);
  if (ot.ot_bScript) {
    scrEmitOpcode(ot.ot_uwCall, 0);
    scrEmitOperand(SWORD(VM_FRAME_THIS), FALSE, FALSE);
    if (ot.ot_uwCall == OP_CALL_IMPORTED) scrNumberImportedGlobal(ot.ot_iIndex);
    scrEmitSymbolOperand(scrAddSlongConstant(SLONG(ot.ot_iIndex)));
  } else {
    scrNumberImportedGlobal(ot.ot_iIndex);
    scrEmit(OP_CALL_EXTERN, {scrAddSlongConstant(0), scrAddSlongConstant(SLONG(ot.ot_iIndex))});
    // A stub without a result leaves the object word on the stack.
    if (!bResult) slBytes += VM_SLOT;
  }
  scrEmitCallExit(bResult ? iResult : -1, slBytes);
  if (!bAddress) return iResult;
  const INDEX iReferred = ReferredThrough(iResult, pdtReturn);
  if (iGiven < 0) return iReferred;
  CopyReferred(iGiven, iReferred, pdtReturn);
  return iGiven;
}

INDEX CallBinaryOverload(CScriptNode *pn, INDEX iLeft, INDEX iRight) {
  const INDEX iToken = pn->GetTokenKind();
  const CString strName = strPrintF("%1_%2%3", OperatorFunctionName(iToken), mdtGetTypeIdentName(scrGetSymbolType(iLeft)),
                                    mdtGetTypeIdentName(scrGetSymbolType(iRight)));
  INDEX aiOperands[2] = {iLeft, iRight};
  // An assignment's overload gives the left operand its new value.
  return CallOverload(strName, IsAssignmentToken(iToken) ? iLeft : -1, aiOperands, 2);
}

INDEX CallUnaryOverload(CScriptNode *pn, INDEX iResult, INDEX iOperand) {
  const CString strName =
      strPrintF("%1_%2", OperatorFunctionName(pn->GetTokenKind()), mdtGetTypeIdentName(scrGetSymbolType(iOperand)));
  INDEX aiOperands[1] = {iOperand};
  return CallOverload(strName, iResult, aiOperands, 1);
}

// ---- the checks ---------------------------------------------------------------------------------------------

} // namespace

INDEX scrEmitArithmeticOperation(CScriptNode *pn, INDEX iLeft, INDEX iRight) {
  if (iLeft < 0 || iRight < 0) scrError("invalid expression (infix operation).");
  const INDEX iOperation = pn->sn_peoOperator->eo_iOperation;
  if (OperandIndex(scrGetSymbolType(iLeft)) < 0 || OperandIndex(scrGetSymbolType(iRight)) < 0) {
    return CallBinaryOverload(pn, iLeft, iRight);
  }
  if (!scrIsSameType(scrGetSymbolType(iLeft), scrGetSymbolType(iRight))) scrBalanceOperands(iLeft, iRight);
  INDEX iColumn = OperandIndex(scrGetSymbolType(iLeft));
  // Values of one width that differ only in sign are not converted by the balancing; where the operation
  // has a signed form, a signed operand takes it, so a negative value orders below a positive one.
  const INDEX iRightColumn = OperandIndex(scrGetSymbolType(iRight));
  if (UnsignedOf(iColumn) == UnsignedOf(iRightColumn) && (IsSignedIndex(iColumn) || IsSignedIndex(iRightColumn))) {
    iColumn = IsSignedIndex(iColumn) ? iColumn : iRightColumn;
  }
  CDataType *pdtResult = iOperation >= OPN_CMP_FIRST && iOperation <= OPN_CMP_LAST
                             ? scr_sbtBasic.sbt_apdtValues[SVT_ULONG]
                             : scrGetSymbolType(iLeft);
  const INDEX iOpcode = scrGetOperationOpcode(iOperation, iColumn);
  if (iOpcode < 0) scrError("invalid type combination in an expression.");
  if (iOpcode == SCR_OP_NONE) return iLeft;
  // A right operand that is an element just addressed is loaded by one instruction, so that the operation
  // reads a local instead of going through the address.
  iRight = scrLoadLastElement(iRight);
  const INDEX iResult = scrAddTemporary(pdtResult);
  if (pdtResult == scr_sbtBasic.sbt_apdtValues[SVT_STRING]) scrEmitConstruction(pdtResult, iResult, FALSE);
  scrEmit(UWORD(iOpcode), {iResult, iLeft, iRight});
  return iResult;
}


INDEX scrEmitCompoundAssignment(CScriptNode *pn, INDEX iLeft, INDEX iRight) {
  if (iLeft < 0 || iRight < 0) scrError("invalid expression (assignment operation).");
  if (!scrIsLValue(iLeft)) scrError("left part of the expression is not a lvalue.");
  const INDEX iColumn = OperandIndex(scrGetSymbolType(iLeft));
  if (iColumn < 0) return CallBinaryOverload(pn, iLeft, iRight);
  const INDEX iOpcode = scrGetOperationOpcode(pn->sn_peoOperator->eo_iOperation, iColumn);
  if (iOpcode < 0) scrError("invalid type combination in an expression.");
  if (iOpcode != SCR_OP_NONE) scrEmit(UWORD(iOpcode), {iLeft, iLeft, iRight});
  return iLeft;
}

namespace {

BOOL IsNamedSame(CDataType *pdtA, CDataType *pdtB) { return mdtGetTypeName(pdtA) == mdtGetTypeName(pdtB); }

} // namespace

void scrEmitPointerAssignment(INDEX iLeft, INDEX iRight, CDataType *pdtTo, CDataType *pdtFrom) {
  // Only the literal NULL stands for an address among the integers: any other number is refused.
  const BOOL bAllowed = IsNamedSame(pdtTo, pdtFrom) || scrIsNullLiteral(iRight) ||
                        (IsPointerLike(pdtFrom) && IsPointerLike(pdtTo) &&
                         mdtIsDerivedFrom(scrGetBaseType(pdtFrom), scrGetBaseType(pdtTo)));
  if (!bAllowed) scrError("invalid assignment of type %1 to type %2.", scrQuotedType(pdtFrom), scrQuotedType(pdtTo));
  if (scrGetSymbol(iRight).ss_iKind == SSK_REFERENCE) {
    scrEmit(OP_LADDR, {iLeft, iRight});
  } else {
    scrEmitPointerMove(iLeft, iRight);
  }
}


INDEX scrEmitAssignment(INDEX iLeft, INDEX iRight, BOOL bInitialisation) {
  if (iLeft < 0 || iRight < 0) scrError("invalid expression (assignment).");
  if (!scrIsLValue(iLeft)) scrError("left part of the expression is not a lvalue.");
  CDataType *pdtTo = scrGetSymbolType(iLeft);
  CDataType *pdtFrom = scrGetSymbolType(iRight);
  if (bInitialisation && scrGetSymbol(iLeft).ss_iKind == SSK_FRAME_OFFSET) {
    if (!scrIsSameType(pdtTo, pdtFrom)) scrError("error in variable initialization - invalid assignment.");
    scrEmit(OP_MOV_L2L, {iLeft, scrAddSlongConstant(SLONG(scrGetSymbol(iRight).ss_ulValue))});
    return iLeft;
  }
  if (IsKind(pdtTo, DTT_STRUCT) || IsKind(pdtFrom, DTT_STRUCT)) {
    if (pdtTo == nullptr || pdtFrom == nullptr || (pdtTo->dt_ulFlags & DTF_RAWDATA) == 0 ||
        (pdtFrom->dt_ulFlags & DTF_RAWDATA) == 0) {
      scrError("%1 is not a raw data type, invalid assignment.", scrQuotedType(pdtFrom));
    }
    if (!IsNamedSame(pdtTo, pdtFrom)) {
      scrError("invalid assignment of type %1 to type %2.", scrQuotedType(pdtFrom), scrQuotedType(pdtTo));
    }
    scrEmit(OP_MOVN, {iLeft, iRight, scrAddSlongConstant(pdtTo->dt_slSize)});
    return iLeft;
  }
  if (IsKind(pdtTo, DTT_SMARTPOINTER) &&
      (IsPointerLike(pdtFrom) || IsKind(pdtFrom, DTT_HANDLE) || IsKind(pdtFrom, DTT_SIMPLE))) {
    if (IsKind(pdtFrom, DTT_SIMPLE)) {
      if (!scrIsNullLiteral(iRight)) {
        scrError("invalid assignment of type %1 to type %2.", scrQuotedType(pdtFrom), scrQuotedType(pdtTo));
      }
      scrEmit(OP_MOV_L2SP, {iLeft, scrAddNullPointerConstant()});
      return iLeft;
    }
    if (!mdtIsDerivedFrom(scrGetBaseType(pdtFrom), mdtFindTypeByName("CResource"))) {
      scrError("type %1 is not derived from \"CResource\", cannot assign it to a smart pointer.",
               scrQuotedType(pdtFrom));
    }
    scrEmit(IsKind(pdtFrom, DTT_HANDLE) ? OP_LEA2SP : OP_MOV_L2SP, {iLeft, iRight});
    return iLeft;
  }
  if (IsKind(pdtTo, DTT_POINTER) && IsKind(pdtFrom, DTT_HANDLE)) {
    scrEmit(OP_LEA, {iLeft, iRight});
    return iLeft;
  }
  if (IsKind(pdtTo, DTT_HANDLE) && IsPointerLike(pdtFrom)) {
    if (!mdtIsDerivedFrom(scrGetBaseType(pdtFrom), scrGetBaseType(pdtTo))) {
      scrError("invalid assignment of type %1 to type %2.", scrQuotedType(pdtFrom), scrQuotedType(pdtTo));
    }
    if (scrGetSymbol(iRight).ss_iKind == SSK_REFERENCE) {
      const INDEX iLoaded = scrAddTemporary(pdtFrom);
      scrEmit(OP_LADDR, {iLoaded, iRight});
      iRight = iLoaded;
    }
    scrEmit(OP_LHANDLE, {iLeft, iRight});
    return iLeft;
  }
  if (IsKind(pdtTo, DTT_POINTER) || IsPointerLike(pdtFrom)) {
    scrEmitPointerAssignment(iLeft, iRight, pdtTo, pdtFrom);
    return iLeft;
  }
  if (IsKind(pdtTo, DTT_HANDLE) || IsKind(pdtFrom, DTT_HANDLE)) {
    const BOOL bBoth = IsKind(pdtTo, DTT_HANDLE) && IsKind(pdtFrom, DTT_HANDLE);
    if (!bBoth) {
      const BOOL bInteger = IsKind(pdtTo, DTT_HANDLE) && (pdtFrom == scr_sbtBasic.sbt_apdtValues[SVT_ULONG] ||
                                                           pdtFrom == scr_sbtBasic.sbt_apdtValues[SVT_SLONG]);
      if (!IsNamedSame(pdtTo, pdtFrom) && !bInteger) {
        scrError("invalid assignment of type %1 to type %2.", scrQuotedType(pdtFrom), scrQuotedType(pdtTo));
      }
    } else if (!mdtIsDerivedFrom(scrGetBaseType(pdtFrom), scrGetBaseType(pdtTo))) {
      scrError("can't assign %1 to %2 because they are not related.", scrQuotedType(pdtFrom), scrQuotedType(pdtTo));
    }
    scrEmit(OP_MOV_L2L, {iLeft, iRight});
    return iLeft;
  }
  if (IsKind(pdtTo, DTT_VALUEFIELD) && (IsKind(pdtFrom, DTT_VALUEFIELD) || IsKind(pdtFrom, DTT_SIMPLE))) {
    scrConvertSymbol(scr_sbtBasic.sbt_apdtValues[SVT_SLONG], iRight);
    scrEmit(OP_MOV_L2L, {iLeft, iRight});
    return iLeft;
  }
  const INDEX iTo = scrGetValueTypeIndex(pdtTo);
  const INDEX iFrom = IsKind(pdtFrom, DTT_VALUEFIELD) ? SVT_SLONG : scrGetValueTypeIndex(pdtFrom);
  const INDEX iOpcode = scrGetConversionOpcode(iFrom, iTo);
  if (iOpcode < 0) scrError("unsupported type in assignment");
  // A value that the instruction just before computed into a temporary goes straight into the variable.
  const BOOL bCopy = iOpcode == OP_MOV_D2D || iOpcode == OP_MOV_F2F || iOpcode == OP_MOV_L2L ||
                     iOpcode == OP_MOV_W2W || iOpcode == OP_MOV_B2B || iOpcode == OP_MOV_S;
  if (bCopy && scrRetargetLastResult(iRight, iLeft)) return iLeft;
  // An array element read by the assignment alone is loaded straight into the variable.
  if (scrLoadFromLastElement(iLeft, iRight, iOpcode)) return iLeft;
  scrEmit(UWORD(iOpcode), {iLeft, iRight});
  return iLeft;
}


INDEX scrEmitPointerOperation(CScriptNode *pn, INDEX iLeft, INDEX iRight) {
  if (iLeft < 0 || iRight < 0) scrError("invalid expression (pointer infix operation).");
  const INDEX iOperation = pn->sn_peoOperator->eo_iOperation;
  const BOOL bCompare = iOperation >= OPN_CMP_FIRST && iOperation <= OPN_CMP_LAST;
  if (!bCompare && iOperation != 0 && iOperation != 1) scrError("operation not allowed on pointers.");
  CDataType *pdtL = scrGetSymbolType(iLeft);
  CDataType *pdtR = scrGetSymbolType(iRight);
  if (IsPointerLike(pdtL) && IsPointerLike(pdtR)) {
    if (iOperation == 0) scrError("addition of pointers is not allowed.");
    if (iOperation == 1 && (IsKind(pdtL, DTT_SMARTPOINTER) || IsKind(pdtR, DTT_SMARTPOINTER))) {
      scrError("substraction not allowed on smart pointers.");
    }
  } else if (bCompare) {
    INDEX &iOther = IsPointerLike(pdtL) ? iRight : iLeft;
    if (!IsKind(scrGetSymbolType(iOther), DTT_SIMPLE)) scrError("operation not supported on used type combination.");
    scrConvertSymbol(scr_sbtBasic.sbt_apdtValues[SVT_SLONG], iOther);
  } else {
    return -1;
  }
  const INDEX iResult = scrAddTemporary(scr_sbtBasic.sbt_apdtValues[SVT_SLONG]);
  scrEmit(UWORD(scrGetOperationOpcode(iOperation, SVT_SLONG)), {iResult, iLeft, iRight});
  return iResult;
}


INDEX scrEmitHandleOperation(CScriptNode *pn, INDEX iLeft, INDEX iRight) {
  if (iLeft < 0 || iRight < 0) scrError("invalid expression (handle infix operation).");
  const INDEX iOperation = pn->sn_peoOperator->eo_iOperation;
  if (iOperation < OPN_CMP_FIRST || iOperation > OPN_CMP_LAST) {
    scrError("only comparison operations and assignement are allowed on handles.");
  }
  const BOOL bLeftHandle = IsKind(scrGetSymbolType(iLeft), DTT_HANDLE);
  const BOOL bRightHandle = IsKind(scrGetSymbolType(iRight), DTT_HANDLE);
  if (!(bLeftHandle && bRightHandle)) {
    const INDEX iOther = bLeftHandle ? iRight : iLeft;
    if (scrGetSymbol(iOther).ss_iKind != SSK_CONSTANT) scrError("invalid type combination for a handle operation.");
    INDEX &iHandle = bLeftHandle ? iLeft : iRight;
    const INDEX iCompared = scrAddTemporary(scr_sbtBasic.sbt_apdtValues[SVT_SLONG]);
    scrEmit(OP_LEA_CMP, {iCompared, iHandle});
    iHandle = iCompared;
  }
  const INDEX iResult = scrAddTemporary(scr_sbtBasic.sbt_apdtValues[SVT_SLONG]);
  scrEmit(UWORD(scrGetOperationOpcode(iOperation, SVT_SLONG)), {iResult, iLeft, iRight});
  return iResult;
}

namespace {

// The bytes an operand of the symbol takes in an instruction.
ULONG OperandWidth(INDEX iSymbol) {
  const CScriptSymbol &ss = scrGetSymbol(iSymbol);
  switch (ss.ss_iKind) {
  case SSK_VARIABLE:
  case SSK_ARGUMENT:
  case SSK_TEMPORARY: return SLONG(ss.ss_ulValue) >= -128 && SLONG(ss.ss_ulValue) <= 127 ? 1 : 2;
  default: return ULONG(vmGetOperandWidth(ss.ss_iKind == SSK_FRAME_OFFSET ? OPM_FRAME_RELATIVE
                                          : ss.ss_iKind == SSK_MEMBER      ? OPM_THIS
                                          : ss.ss_iKind == SSK_STRING      ? OPM_STRING
                                          : ss.ss_iKind == SSK_IDENT       ? OPM_IDENT
                                          : ss.ss_iKind == SSK_REFERENCE || ss.ss_iKind == SSK_REFERENCE_ARGUMENT
                                              ? OPM_FRAME_POINTER
                                              : OPM_DATA));
  }
}

// Rewrites already reserved bytes without growing the code's used count.
class CRewrite {
public:
  explicit CRewrite(ULONG ulAt) : rw_ulEnd(vm_ulIP), rw_ctUsed(vm_pscmCurrent->scm_aubCode.ssa_ctUsed) {
    vm_ulIP = ulAt;
  }
  ~CRewrite() {
    vm_ulIP = rw_ulEnd;
    vm_pscmCurrent->scm_aubCode.ssa_ctUsed = rw_ctUsed;
  }
  CRewrite(const CRewrite &) = delete;
  CRewrite &operator=(const CRewrite &) = delete;

private:
  ULONG rw_ulEnd;
  INDEX rw_ctUsed;
};

} // namespace

namespace {
// The expression whose value no one reads (a statement's, a loop step's), while it is compiled.
const CScriptNode *g_pnDiscarded = nullptr;
} // namespace

INDEX scrCompileAssignment(CScriptNode *pn, INDEX iLeft, INDEX iRight) {
  if (pn->sn_peoOperator->eo_iOperation == OPN_ASSIGN) {
    // A store into an array element whose value no one reads takes one instruction.
    if (pn == g_pnDiscarded && scrIsLValue(iLeft) && scrStoreIntoLastElement(iLeft, iRight)) return iLeft;
    return scrEmitAssignment(iLeft, iRight, FALSE);
  }
  if (IsKind(scrGetSymbolType(iLeft), DTT_POINTER)) scrError("assignemnt operation not supported on pointer types.");
  // A left operand without a basic type calls the operator's function, whose name spells both operands' own
  // types: the right operand is converted only for the built-in operation, else an overload that takes a right
  // operand of another type (operatorMulAssign_Vector2fFLOAT) could never be found.
  if (iLeft >= 0 && iRight >= 0 && OperandIndex(scrGetSymbolType(iLeft)) >= 0 &&
      !scrIsSameType(scrGetSymbolType(iLeft), scrGetSymbolType(iRight))) {
    scrConvertToSymbolType(iLeft, iRight);
  }
  return scrEmitCompoundAssignment(pn, iLeft, iRight);
}


INDEX scrCompileBinaryOperator(CScriptNode *pn) {
  const INDEX iOperation = pn->sn_peoOperator->eo_iOperation;
  const BOOL bShortCircuit = iOperation == OPN_LOG_AND || iOperation == OPN_LOG_OR;
  const INDEX ctSymbols = scrSymbols().CountSymbols();
  const INDEX iLeft = scrCompileExpression(pn->GetChild(0));
  ULONG ulMove = 0;
  ULONG ulBranch = 0;
  if (bShortCircuit) {
    if (iLeft < 0) scrError("invalid expression (infix operation).");
    scr_ctShortCircuitDepth++;
    // Holes for the move of the left value into the result and the branch over the right operand; the
    // result's frame operand is always a word, so the sizes are known before the result is.
    ulMove = vm_ulIP;
    scrEmitOpcode(OP_BREAK, 2 + OperandWidth(iLeft));
    ulBranch = vm_ulIP;
    scrEmitOpcode(OP_BREAK, 2 + 4);
  }
  const INDEX iRight = scrCompileExpression(pn->GetChild(1));
  INDEX iResult = -1;
  if (iLeft >= 0 && iRight >= 0) {
    CDataType *pdtL = scrGetSymbolType(iLeft);
    CDataType *pdtR = scrGetSymbolType(iRight);
    if (IsAssignmentToken(pn->GetTokenKind())) {
      iResult = scrCompileAssignment(pn, iLeft, iRight);
    } else if (IsPointerLike(pdtL) || IsPointerLike(pdtR)) {
      iResult = scrEmitPointerOperation(pn, iLeft, iRight);
    } else if (IsKind(pdtL, DTT_HANDLE) || IsKind(pdtR, DTT_HANDLE)) {
      iResult = scrEmitHandleOperation(pn, iLeft, iRight);
    } else {
      iResult = scrEmitArithmeticOperation(pn, iLeft, iRight);
      // The operands are consumed by the operation: their bytes serve the temporaries made after it, so a
      // long expression needs a few frame words, not one per operator. The '&&' and '||' result is written
      // before its right operand runs, so theirs stay.
      if (!bShortCircuit && iResult >= 0 && scrGetSymbol(iResult).ss_iKind == SSK_TEMPORARY) {
        scrSymbols().ReleaseTemporaries(ctSymbols, iResult);
      }
    }
  }
  if (bShortCircuit) {
    scrForgetLastInstruction();
    scr_ctShortCircuitDepth--;
    if (iResult < 0 || scrGetSymbol(iResult).ss_iKind != SSK_TEMPORARY) scrError("invalid expression (infix operation).");
    const ULONG ulEnd = vm_ulIP;
    {
      CRewrite rw(ulMove);
      // The move has the result's width: a 32-bit move into a byte or word result would write past it.
      const INDEX iType = scrGetValueTypeIndex(scrGetSymbolType(iResult));
      const INDEX iMove = iType >= 0 ? scrGetConversionOpcode(iType, iType) : INDEX(OP_MOV_L2L);
      scrEmitOpcode(UWORD(iMove), 0);
      scrEmitOperand(SWORD(scrGetSymbol(iResult).ss_ulValue), TRUE, FALSE);
      scrEmitSymbolOperand(iLeft);
    }
    {
      CRewrite rw(ulBranch);
      // '&&' is decided by a false left value, '||' by a true one.
      scrEmitOpcode(iOperation == OPN_LOG_AND ? OP_BRA_NE : OP_BRA_EQ, 0);
      scrEmitOperand(SWORD(scrGetSymbol(iResult).ss_ulValue), TRUE, FALSE);
      const SLONG slDistance = SLONG(ulEnd) - SLONG(ulBranch + 4 + 2 + 4);
      const ULONG ulData = scrAddDataConstant(&slDistance, 4);
      scrEmitImmediate(&ulData, 4);
    }
  }
  return iResult;
}

namespace {

INDEX PointeeSizeConstant(CDataType *pdt) {
  CDataType *pdtPointee = scrStripTypedefs(scrGetBaseType(pdt));
  return scrAddSlongConstant(pdtPointee != nullptr ? pdtPointee->dt_slSize : 1);
}

} // namespace

namespace {

// A negated numeric literal ('-2', '-0.5') as a constant of its own, so that it is an operand like any other
// constant instead of a negation into a temporary; -1 for any other operand. The integer wraps as the
// negation instruction would.
INDEX NegatedLiteral(CScriptNode *pn) {
  CScriptNode *pnChild = pn->CountChildren() == 1 ? pn->GetChild(0) : nullptr;
  if (pnChild == nullptr || pnChild->sn_eKind != SNK_CONSTANT || pnChild->sn_peoOperator != nullptr ||
      pnChild->CountChildren() != 0 || pnChild->sn_ptokToken == nullptr) {
    return -1;
  }
  const CToken *ptok = pnChild->sn_ptokToken;
  if (ptok->tok_iKind == TID_CONST_INT) return scrAddSlongConstant(SLONG(0u - ULONG(ptok->tok_ulValue)));
  if (ptok->tok_iKind == TID_CONST_FLOAT) {
    const FLOAT fValue = -ptok->tok_fValue;
    return scrSymbols().AddConstant(SCK_FLOAT, &fValue);
  }
  return -1;
}

} // namespace

INDEX scrCompilePrefixOperator(CScriptNode *pn) {
  const INDEX iOperation = pn->sn_peoOperator->eo_iOperation;
  if (iOperation == SCR_OPERATION_NEGATE) {
    const INDEX iLiteral = NegatedLiteral(pn);
    if (iLiteral >= 0) return iLiteral;
  }
  const INDEX iOperand = scrCompileExpression(pn->GetChild(0));
  CDataType *pdt = scrGetSymbolType(iOperand);
  if (iOperation == 7 || iOperation == 8) {
    if (iOperand < 0) scrError("invalid expression (increment)\n");
    INDEX iColumn;
    INDEX iStep;
    if (IsKind(pdt, DTT_POINTER)) {
      iColumn = SVT_ULONG;
      iStep = PointeeSizeConstant(pdt);
    } else {
      iColumn = scrGetValueTypeIndex(pdt);
      // The operand is both the overload's operand and its result.
      if (iColumn < 0) return CallUnaryOverload(pn, iOperand, iOperand);
      iStep = scrAddSlongConstant(1);
    }
    const INDEX iOpcode = scrGetOperationOpcode(iOperation, iColumn);
    if (iOpcode < 0) scrError("prefix operation on non-compatible type.");
    if (iOpcode != SCR_OP_NONE) scrEmit(UWORD(iOpcode), {iOperand, iStep});
    return iOperand;
  }
  if (iOperand < 0) scrError("invalid expression (prefix operation).");
  if (iOperation == SOP_DEREFERENCE) {
    if (!IsKind(pdt, DTT_POINTER)) scrError("dereferencing on a non-pointer.");
    CDataType *pdtPointee = scrStripTypedefs(scrGetBaseType(pdt));
    const INDEX iResult = scrAddTemporary(pdtPointee);
    if (IsKind(pdtPointee, DTT_POINTER)) {
      scrEmit(OP_MOV_L2L, {iResult, iOperand});
    } else {
      scrGetSymbol(iResult).ss_iKind = SSK_FRAME_ADDRESS;
      scrGetSymbol(iResult).ss_ulValue = scrGetSymbol(iOperand).ss_ulValue;
    }
    return iResult;
  }
  if (iOperation == SOP_ADDRESS_OF) {
    CDataType *pdtTarget = IsKind(pdt, DTT_ARRAY) ? scrStripTypedefs(scrGetBaseType(pdt)) : pdt;
    CDataType *pdtPointer = scrFindType((mdtGetTypeName(pdtTarget) + "*").ConstData());
    if (pdtPointer == nullptr) scrError("don't know how to get address of type %1.", scrQuotedType(pdtTarget));
    const INDEX iResult = scrAddTemporary(pdtPointer);
    scrEmit(OP_LADDR, {iResult, iOperand});
    return iResult;
  }
  const INDEX iColumn = OperandIndex(pdt);
  if (iColumn < 0) {
    const INDEX iResult = scrAddTemporary(pdt);
    if (scrIsManagedType(pdt)) scrEmitConstruction(pdt, iResult, FALSE);
    return CallUnaryOverload(pn, iResult, iOperand);
  }
  const INDEX iOpcode = scrGetOperationOpcode(iOperation, iColumn);
  if (iOpcode < 0) scrError("prefix operation on non-compatible type.");
  if (iOpcode == SCR_OP_NONE) return iOperand;
  const INDEX iResult = scrAddTemporary(pdt);
  scrEmit(UWORD(iOpcode), {iResult, iOperand});
  return iResult;
}



INDEX scrCompileDiscardedExpression(CScriptNode *pn) {
  const CScriptNode *pnOuter = g_pnDiscarded;
  g_pnDiscarded = pn;
  try {
    const INDEX iValue = scrCompileExpression(pn);
    g_pnDiscarded = pnOuter;
    return iValue;
  } catch (...) {
    g_pnDiscarded = pnOuter;
    throw;
  }
}

INDEX scrCompilePostfixOperator(CScriptNode *pn) {
  const INDEX iOperand = scrCompileExpression(pn->GetChild(0));
  if (iOperand < 0) scrError("invalid expression (postfix operation).");
  CDataType *pdt = scrGetSymbolType(iOperand);
  // 'i++' whose old value no one reads is 'i += 1'.
  const BOOL bDiscarded = pn == g_pnDiscarded;
  const INDEX iResult = bDiscarded ? iOperand : scrAddTemporary(pdt);
  INDEX iColumn;
  INDEX iStep;
  if (IsKind(pdt, DTT_POINTER)) {
    iColumn = SVT_ULONG;
    iStep = PointeeSizeConstant(pdt);
  } else {
    iColumn = scrGetValueTypeIndex(pdt);
    iStep = scrAddSlongConstant(1);
  }
  const INDEX iOpcode = scrGetOperationOpcode(pn->sn_peoOperator->eo_iOperation, iColumn);
  if (iColumn < 0 || iOpcode < 0) scrError("postfix operation on non-integral type.");
  if (iOpcode == SCR_OP_NONE) return iResult;
  if (!bDiscarded) scrEmit(UWORD(scrGetConversionOpcode(iColumn, iColumn)), {iResult, iOperand});
  scrEmit(UWORD(iOpcode), {iOperand, iStep});
  return iResult;
}

namespace {

// ---- calls of engine functions ------------------------------------------------------------------------------

} // namespace

void scrEmitPush(INDEX iSymbol) {
  CDataType *pdt = scrGetSymbolType(iSymbol);
  static const UWORD s_auwPush[SVT_COUNT] = {OP_PUSH_D, OP_PUSH_F, OP_PUSH_L, OP_PUSH_L, OP_PUSH_W,
                                             OP_PUSH_W, OP_PUSH_B, OP_PUSH_B, OP_PUSH_S, OP_PUSH_ID};
  const INDEX i = scrGetValueTypeIndex(pdt);
  const SLONG slSize = pdt != nullptr ? pdt->dt_slSize : 0;
  if (i >= 0) {
    // Two 4-byte arguments in a row are pushed by one instruction.
    const UWORD uwPush = s_auwPush[i];
    if (uwPush == OP_PUSH_L && scrFuseWithLastInstruction(OP_PUSH_L, OP_PUSH2_L, iSymbol)) return;
    // An argument of one addition or subtraction into a temporary is worked out straight into its slot.
    if (uwPush == OP_PUSH_L && scrPushLastResult(iSymbol)) return;
    scrEmit(uwPush, {iSymbol});
  } else if (IsKind(pdt, DTT_SMARTPOINTER)) {
    scrEmit(OP_PUSH_SP, {iSymbol});
  } else if (slSize == 0) {
    return;
  } else if (slSize == 1) {
    scrEmit(OP_PUSH_B, {iSymbol});
  } else if (slSize == 2) {
    scrEmit(OP_PUSH_W, {iSymbol});
  } else if (slSize == 4) {
    scrEmit(OP_PUSH_L, {iSymbol});
  } else {
    scrEmit(OP_PUSH_N, {iSymbol, scrAddSlongConstant(slSize)});
  }
}


void scrEmitCallExit(INDEX iResult, SLONG slArgumentBytes) {
  const ULONG ulBytes = ULONG(slArgumentBytes);
  // A 4-byte result is popped by the instruction that drops the arguments.
  if (iResult >= 0) {
    const INDEX i = scrGetValueTypeIndex(scrGetSymbolType(iResult));
    if (i == SVT_FLOAT || i == SVT_ULONG || i == SVT_SLONG) {
      // Emitted as a plain result, so that a result returned or assigned at once is popped straight there.
      scrEmit(OP_CALL_EXIT_L, {iResult, scrAddSlongConstant(slArgumentBytes)});
      return;
    }
    scrEmitPop(iResult);
  }
  scrEmitOpcode(OP_CALL_EXIT, 0);
  const ULONG ulData = scrAddDataConstant(&ulBytes, 4);
  scrEmitImmediate(&ulData, 4);
}

void scrEmitPop(INDEX iSymbol) {
  CDataType *pdt = scrGetSymbolType(iSymbol);
  static const UWORD s_auwPop[SVT_COUNT] = {OP_POP_D, OP_POP_F, OP_POP_L, OP_POP_L, OP_POP_W,
                                            OP_POP_W, OP_POP_B, OP_POP_B, OP_POP_S, OP_POP_ID};
  const INDEX i = scrGetValueTypeIndex(pdt);
  const SLONG slSize = pdt != nullptr ? pdt->dt_slSize : 0;
  if (i >= 0) {
    scrEmit(s_auwPop[i], {iSymbol});
  } else if (slSize == 0) {
    return;
  } else if (slSize == 1) {
    scrEmit(OP_POP_B, {iSymbol});
  } else if (slSize == 2) {
    scrEmit(OP_POP_W, {iSymbol});
  } else if (slSize == 4 || IsKind(pdt, DTT_SMARTPOINTER)) {
    scrEmit(OP_POP_L, {iSymbol});
  } else {
    scrEmit(OP_POP_N, {iSymbol, scrAddSlongConstant(slSize)});
  }
}


// ---- objects: member access, array access, casts and creation ---------------------------------------------

namespace {

// The object a member function found by member access runs on, for the call that follows at once.
struct CBoundMember {
  INDEX bm_iObject = -1;         // a symbol whose operand is the object itself
  CDataType *bm_pdtClass = nullptr; // the class the function was looked up in
  BOOL bm_bSuper = FALSE;        // called through "super": the base's own function, no virtual dispatch
};
CBoundMember g_bmBound;

// A symbol of another kind over the same value, which no scope exit destructs.
INDEX AliasSymbol(INDEX iKind, ULONG ulValue, CDataType *pdt) {
  CScriptSymbolTable &sst = scrSymbols();
  const INDEX iSymbol = sst.AddTemporary(nullptr);
  CScriptSymbol &ss = sst.GetSymbol(iSymbol);
  ss.ss_iKind = iKind;
  ss.ss_ulValue = ulValue;
  ss.ss_pdtType = pdt;
  return iSymbol;
}

// Whether the symbol's operand is a word of the frame itself (addressed by a 16-bit offset).
BOOL IsFrameWord(INDEX iSymbol) {
  const INDEX iKind = scrGetSymbol(iSymbol).ss_iKind;
  return iKind == SSK_VARIABLE || iKind == SSK_ARGUMENT || iKind == SSK_TEMPORARY;
}

// A pointer copied into a frame word: pointers are wider than the 32-bit moves.
INDEX PointerInFrame(INDEX iPointer, CDataType *pdtPointer) {
  if (IsFrameWord(iPointer)) return iPointer;
  const INDEX iCopy = scrAddTemporary(pdtPointer);
  scrEmitPointerMove(iCopy, iPointer);
  return iCopy;
}

[[noreturn]] void NotAnObject() {
  scrError("left part of member access expression must be class/struct or pointer/handle to class/struct.");
}

// Turns the left side of a member access into a frame word that points to the object; the object's class.
INDEX PrepareMemberAccess(INDEX iLeft, CDataType *&pdtClass) {
  CDataType *pdt = scrGetSymbolType(iLeft);
  if (pdt == nullptr) NotAnObject();
  INDEX iPointer = -1;
  switch (pdt->dt_eKind) {
  case DTT_HANDLE:
    pdtClass = scrStripTypedefs(scrGetBaseType(pdt));
    if (pdtClass == nullptr) NotAnObject();
    iPointer = scrAddTemporary(scrMakePointerType(CTypePtr(pdtClass)).tp_pdtType);
    scrEmit(OP_LEA, {iPointer, iLeft});
    break;
  case DTT_POINTER:
    pdtClass = scrStripTypedefs(scrGetBaseType(pdt));
    if (pdtClass == nullptr) scrError("pointer's base type is unknown.");
    iPointer = PointerInFrame(iLeft, pdt);
    break;
  case DTT_SMARTPOINTER:
    // The smart pointer's word is the object's address. A copy is a plain pointer, which takes no reference
    // and gives none back when its scope ends.
    pdtClass = scrStripTypedefs(scrGetBaseType(pdt));
    if (pdtClass == nullptr) scrError("pointer's base type is unknown.");
    iPointer = PointerInFrame(iLeft, scrMakePointerType(CTypePtr(pdtClass)).tp_pdtType);
    break;
  case DTT_REFERENCE:
    scrError("left part of member access expression (%1) must be class/struct or pointer/handle to class/struct.",
             scrQuotedType(pdt));
  default:
    pdtClass = pdt;
    if (pdt->dt_eKind != DTT_STRUCT) NotAnObject();
    iPointer = scrAddTemporary(scrMakePointerType(CTypePtr(pdt)).tp_pdtType);
    scrEmit(OP_LADDR, {iPointer, iLeft});
    break;
  }
  if (pdtClass == nullptr || pdtClass->dt_eKind != DTT_STRUCT) NotAnObject();
  return iPointer;
}

const CDataType_StructMember *FindDataMember(CDataType *pdtClass, const char *strName) {
  CDataType_Struct *pdts = pdtClass->AsStruct();
  for (INDEX ct = 0; pdts != nullptr && ct < 64; ct++, pdts = pdts->GetBase()) {
    if (const CDataType_StructMember *psm = pdts->FindMember(strName)) return psm;
  }
  return nullptr;
}

// The function of that name in the class or its bases: a script function's type (with the class that
// declares it), or an engine function's global symbol.
CDataType *FindFunctionMember(CDataType *pdtClass, const char *strName, INDEX &iGlobalSymbol) {
  iGlobalSymbol = -1;
  CDataType_Struct *pdts = pdtClass->AsStruct();
  for (INDEX ct = 0; pdts != nullptr && ct < 64; ct++, pdts = pdts->GetBase()) {
    for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) {
      CDataType *pdtf = pdts->dst_ptpFunctions[i].GetType();
      if (pdtf != nullptr && std::strcmp(pdtf->GetNameText(), strName) == 0) return pdtf;
    }
    const CString strRecord = CString(pdts->GetNameText()) + "::" + strName;
    const INDEX iSymbol = scrFindSymbol(strRecord.ConstData());
    if (iSymbol >= 0 && scrGetSymbol(iSymbol).ss_iKind == SSK_GLOBAL && IsKind(scrGetSymbolType(iSymbol), DTT_FUNCTION)) {
      iGlobalSymbol = iSymbol;
      return scrGetSymbolType(iSymbol);
    }
  }
  return nullptr;
}

} // namespace

INDEX scrCompileMemberAccess(CScriptNode *pn, BOOL bCall) {
  CScriptNode *pnRight = pn->GetChild(1);
  if (pnRight == nullptr || pnRight->GetTokenKind() != TID_IDENTIFIER) {
    scrError("identifier expected in the right part of class/struct member access.");
  }
  const CString strMember = TokenText(pnRight->sn_ptokToken);
  const INDEX iLeft = scrCompileExpression(pn->GetChild(0));
  if (iLeft < 0) NotAnObject();
  const BOOL bSuper = scrGetSymbol(iLeft).ss_iKind == SSK_REFERENCE_ARGUMENT;
  if (bSuper) {
    // "super" is this, seen as its base class.
    CDataType *pdtBase = scrStripTypedefs(scrGetBaseType(scrGetSymbolType(iLeft)));
    if (pdtBase == nullptr) NotAnObject();
    if (!bCall) scrError("%1 is not a member of class/struct %2.", strMember, scrQuotedType(pdtBase));
  }
  CDataType *pdtClass = nullptr;
  const INDEX iPointer = bSuper ? AliasSymbol(SSK_VARIABLE, scrGetSymbol(iLeft).ss_ulValue, scrGetSymbolType(iLeft))
                                : PrepareMemberAccess(iLeft, pdtClass);
  if (bSuper) pdtClass = scrStripTypedefs(scrGetBaseType(scrGetSymbolType(iLeft)));
  if (!bSuper) {
    if (const CDataType_StructMember *psm = FindDataMember(pdtClass, strMember.ConstData())) {
      const INDEX iAddress = scrAddTemporary(scr_sbtBasic.sbt_pdtVoidPointer);
      scrEmit(OP_ADD_L2PTR, {iAddress, iPointer, scrAddSlongConstant(psm->sm_slOffset)});
      return AliasSymbol(SSK_FRAME_ADDRESS, scrGetSymbol(iAddress).ss_ulValue, psm->sm_tpType.GetType());
    }
  }
  INDEX iGlobal = -1;
  CDataType *pdtFunction = FindFunctionMember(pdtClass, strMember.ConstData(), iGlobal);
  if (pdtFunction == nullptr) scrError("%1 is not a member of class/struct %2.", strMember, scrQuotedType(pdtClass));
  if (!bCall) scrError("function call on a non-function.");
  g_bmBound.bm_iObject = AliasSymbol(SSK_REFERENCE, scrGetSymbol(iPointer).ss_ulValue, pdtClass);
  g_bmBound.bm_pdtClass = pdtClass;
  g_bmBound.bm_bSuper = bSuper;
  return iGlobal >= 0 ? iGlobal : AliasSymbol(SSK_LABEL, 0, pdtFunction);
}

void scrCompileCopy(CScriptNode *pn) {
  const INDEX iTo = scrCompileExpression(pn->GetChild(0));
  const INDEX iFrom = scrCompileExpression(pn->GetChild(1));
  if (iTo < 0 || iFrom < 0) scrError("error in expression");
  CDataType *pdtTo = scrGetSymbolType(iTo);
  CDataType *pdtFrom = scrGetSymbolType(iFrom);
  auto isObject = [](CDataType *pdt) {
    return IsKind(pdt, DTT_STRUCT) || IsKind(pdt, DTT_POINTER) || IsKind(pdt, DTT_HANDLE);
  };
  if (!isObject(pdtTo)) {
    scrError("copy destination type is not a struct, pointer or a handle. Type is: %1", scrQuotedType(pdtTo));
  }
  if (!isObject(pdtFrom)) {
    scrError("copy source type is not a struct, pointer or a handle. Type is: %1", scrQuotedType(pdtFrom));
  }
  auto classOf = [](CDataType *pdt) { return IsKind(pdt, DTT_STRUCT) ? pdt : scrStripTypedefs(scrGetBaseType(pdt)); };
  CDataType *pdtClass = classOf(pdtFrom);
  if (pdtClass == nullptr || pdtClass != classOf(pdtTo)) {
    scrError("can't copy object of type %1 to object of type %2.", scrQuotedType(pdtFrom), scrQuotedType(pdtTo));
  }
  // Both sides as frame words that point to the objects: the instruction's operands are the objects.
  CDataType *pdtClassTo = nullptr;
  CDataType *pdtClassFrom = nullptr;
  const INDEX iDest = PrepareMemberAccess(iTo, pdtClassTo);
  const INDEX iSource = PrepareMemberAccess(iFrom, pdtClassFrom);
  const INDEX iDestObject = AliasSymbol(SSK_REFERENCE, scrGetSymbol(iDest).ss_ulValue, pdtClass);
  const INDEX iSourceObject = AliasSymbol(SSK_REFERENCE, scrGetSymbol(iSource).ss_ulValue, pdtClass);
  const INDEX iModule = scrFindModuleType(pdtClass);
  if (iModule >= 0) {
    scrEmit(OP_COPY, {iDestObject, iSourceObject, scrAddSlongConstant(SLONG(iModule))});
    return;
  }
  const INDEX iImported = scrFindImportedType(pdtClass);
  if (iImported < 0) scrError("unknown data type: %1\n", scrQuotedType(pdtClass));
  scrEmit(OP_COPY_EXTERN, {iDestObject, iSourceObject, scrAddSlongConstant(SLONG(iImported))});
}

namespace {

INDEX CompileArrayAccess(CScriptNode *pn) {
  const INDEX iArray = scrCompileExpression(pn->GetChild(0));
  CDataType *pdt = scrGetSymbolType(iArray);
  if (!IsKind(pdt, DTT_ARRAY)) scrError("array access on a non-array.");
  const CDataType_Array *pda = static_cast<const CDataType_Array *>(pdt);
  if (pda->da_ctDimensions != 1) scrError("Multi dimensional arays are not supported at the moment.");
  CDataType *pdtElement = scrStripTypedefs(pda->da_tpElement.GetType());
  if (pdtElement == nullptr) scrError("array access on a non-array.");
  INDEX iIndex = scrCompileExpression(pn->GetChild(1));
  if (iIndex < 0) scrError("error in expression");
  CDataType *pdtSlong = scr_sbtBasic.sbt_apdtValues[SVT_SLONG];
  if (!scrIsSameType(scrGetSymbolType(iIndex), pdtSlong)) scrConvertSymbol(pdtSlong, iIndex);
  // Elements of 1, 4 and 8 bytes (bytes, longs and floats, doubles, strings and pointers) are addressed by one
  // instruction, which also checks the index.
  const SLONG slElement = pdtElement->dt_slSize;
  if (slElement == 1 || slElement == 4 || slElement == 8) {
    const INDEX iAddress = scrAddTemporary(scr_sbtBasic.sbt_pdtVoidPointer);
    const UWORD uwOpcode = slElement == 1 ? OP_ARRAY_AT_1 : slElement == 4 ? OP_ARRAY_AT_4 : OP_ARRAY_AT_8;
    scrEmit(uwOpcode, {iAddress, iArray, iIndex, scrAddSlongConstant(pda->da_piDimensions[0])});
    return AliasSymbol(SSK_FRAME_ADDRESS, scrGetSymbol(iAddress).ss_ulValue, pdtElement);
  }
  // The check turns an index outside the array into -1, which the address computation refuses.
  scrEmit(OP_ARRAY_CHECK, {scrAddSlongConstant(pda->da_piDimensions[0]), iIndex, iIndex});
  INDEX iBase;
  if (scrGetSymbol(iArray).ss_iKind == SSK_FRAME_ADDRESS) {
    iBase = AliasSymbol(SSK_TEMPORARY, scrGetSymbol(iArray).ss_ulValue, scr_sbtBasic.sbt_pdtVoidPointer);
  } else {
    iBase = scrAddTemporary(scr_sbtBasic.sbt_pdtVoidPointer);
    scrEmit(OP_LADDR, {iBase, iArray});
  }
  const INDEX iAddress = scrAddTemporary(scr_sbtBasic.sbt_pdtVoidPointer);
  scrEmit(OP_ARRAY, {iAddress, iIndex, scrAddSlongConstant(pdtElement->dt_slSize), iBase});
  return AliasSymbol(SSK_FRAME_ADDRESS, scrGetSymbol(iAddress).ss_ulValue, pdtElement);
}

INDEX CompileCast(CScriptNode *pn) {
  CScriptNode *pnType = pn->GetChild(0);
  const CString strType = pnType != nullptr ? CString(TokenText(pnType->sn_ptokToken)) : CString();
  CDataType *pdtTo = scrFindType(strType.ConstData());
  if (pdtTo == nullptr) scrError("unknown type in a type cast: %1.", strType);
  pdtTo = scrStripTypedefs(pdtTo);
  if (pdtTo->dt_eKind != DTT_STRUCT) {
    scrError("destination type for a type cast must be a struct/class and type %1 is not a struct/class.",
             scrQuotedType(pdtTo));
  }
  INDEX iSource = scrCompileExpression(pn->GetChild(1));
  if (iSource < 0) scrError("error in expression");
  CDataType *pdtFrom = scrGetSymbolType(iSource);
  if (!IsKind(pdtFrom, DTT_HANDLE) && !IsKind(pdtFrom, DTT_POINTER)) {
    scrError("source type for a type cast must be a handle or a pointer,and type %1 is not.", scrQuotedType(pdtFrom));
  }
  CDataType *pdtPointer = scrMakePointerType(CTypePtr(pdtTo)).tp_pdtType;
  if (pdtFrom == pdtPointer) return iSource;
  // The conversion checks the object's class when the program runs.
  return scrConvertSymbol(pdtPointer, iSource);
}

INDEX CompileNew(CScriptNode *pn) {
  CScriptNode *pnType = pn->GetChild(0);
  const CString strType = pnType != nullptr ? CString(TokenText(pnType->sn_ptokToken)) : CString();
  CDataType *pdt = scrResolveTypeNode(pnType).tp_pdtType;
  if (pdt == nullptr || scrFindType(strType.ConstData()) == nullptr) scrError("unknown type in a 'new' statement.");
  pdt = scrStripTypedefs(pdt);
  if (pdt->dt_eKind != DTT_STRUCT) scrError("creation of handles to anything except struct/class types is not allowed.");
  if ((pdt->dt_ulFlags & DTF_ABSTRACT) != 0) {
    scrError("cannot create an instance of an abstract class %1.", scrQuotedType(pdt));
  }
  const INDEX iResult = scrAddTemporary(scrMakeHandleType(CTypePtr(pdt)).tp_pdtType);
  const INDEX iModule = scrFindModuleType(pdt);
  if (iModule >= 0) {
    scrEmit(OP_NEW, {iResult, scrAddSlongConstant(SLONG(iModule))});
  } else {
    const INDEX iImported = scrFindImportedType(pdt);
    if (iImported < 0) scrError("unknown type in a 'new' statement.");
    scrEmit(OP_NEW_EXTERN, {iResult, scrAddSlongConstant(SLONG(iImported))});
  }
  return iResult;
}

} // namespace

INDEX scrCompileSpecialExpression(CScriptNode *pn) {
  switch (pn->sn_eKind) {
  case SNK_CALL: return scrCompileCall(pn);
  case SNK_INDEX: return CompileArrayAccess(pn);
  case SNK_CAST: return CompileCast(pn);
  case SNK_IDENT: {
    const IDENT id(TokenText(pn->sn_ptokToken));
    return scrSymbols().AddIdentConstant(&id);
  }
  default: break;
  }
  if (pn->GetTokenKind() == TID_KWD_MEMNEW) return CompileNew(pn);
  return -1;
}

namespace {

// After a call in state code the object may have asked for another state: the change happens here.
void EmitCheckState() {
  if (scr_pdtCurrentState == nullptr || scr_iFunctionScope != -1 || scr_pdtCurrentClass == nullptr) return;
  CScriptSymbolTable &sst = scrSymbols();
  const INDEX iThis = sst.AddTemporary(nullptr);
  sst.GetSymbol(iThis).ss_iKind = SSK_MEMBER;
  sst.GetSymbol(iThis).ss_ulValue = 0;
  scrEmit(OP_CHECKSTATE, {iThis, scrAddSlongConstant(scrGetDataTypeOffset(scr_pdtCurrentClass))});
}

} // namespace

INDEX scrCompileCall(CScriptNode *pn) {
  CScriptNode *pnCallee = pn->GetChild(0);
  CScriptNode *pnArguments = pn->GetChild(1);
  g_bmBound = CBoundMember();
  const BOOL bMemberAccess = pnCallee != nullptr && pnCallee->sn_peoOperator != nullptr &&
                             pnCallee->sn_peoOperator->eo_iOperation == SOP_MEMBER_ACCESS;
  const INDEX iCallee = bMemberAccess ? scrCompileMemberAccess(pnCallee, TRUE) : scrCompileExpression(pnCallee);
  const CBoundMember bm = bMemberAccess ? g_bmBound : CBoundMember();
  g_bmBound = CBoundMember();
  CDataType *pdt = scrGetSymbolType(iCallee);
  if (IsKind(pdt, DTT_SCRIPTLATENT) && scrGetSymbol(iCallee).ss_iKind == SSK_LABEL) {
    scrCompileLatentCall(pn, static_cast<CDataType_ScriptLatent *>(pdt));
    return -1;
  }
  if (!IsKind(pdt, DTT_FUNCTION)) scrError("function call on a non-function.");
  CDataType_Function *pdtf = static_cast<CDataType_Function *>(pdt);
  // A function of the module's own code is a code label: its value is its entry in the function list. A
  // global script function of another module is an imported global that runs as script code there.
  INDEX iImported = -1;
  if (scrGetSymbol(iCallee).ss_iKind == SSK_GLOBAL) {
    const INDEX iGlobal = INDEX(scrGetSymbol(iCallee).ss_ulValue);
    const CStaticStackArray<CScriptGlobalName> &agn = vm_pscmCurrent->scm_agnGlobals;
    const CMetaGlobal *pmg = iGlobal >= 0 && iGlobal < agn.Count() ? agn[iGlobal].gn_pmgGlobal : nullptr;
    if (pmg != nullptr && (pmg->mg_ulFlags & MGF_SCRIPT) != 0) iImported = iGlobal;
  }
  const BOOL bScript = scrGetSymbol(iCallee).ss_iKind == SSK_LABEL || iImported >= 0;
  CDataType *pdtOwner = pdtf->df_tpOwner.GetType();
  // A member function of the class whose code is compiled runs on this object through its class's table.
  const BOOL bMember = bScript && pdtOwner != nullptr && pdtOwner->dt_eKind == DTT_STRUCT &&
                       (scr_pdtCurrentClass != nullptr || bm.bm_iObject >= 0);
  const BOOL bBound = bm.bm_iObject >= 0;
  if ((pdtOwner != nullptr && !bMember && !bBound) || (scrGetSymbol(iCallee).ss_iKind != SSK_GLOBAL && !bScript)) {
    scrError("function call on a non-function.");
  }
  CDataType *pdtReturn = scrStripTypedefs(pdtf->df_tpReturn.GetType());
  if (IsKind(pdtReturn, DTT_REFERENCE)) pdtReturn = scrStripTypedefs(scrGetBaseType(pdtReturn));
  if (IsKind(pdtReturn, DTT_STRUCT) && (pdtReturn->dt_ulFlags & DTF_RAWDATA) == 0) {
    scrError("%1 is not a raw data type and can't be used as a function return value.", scrQuotedType(pdtReturn));
  }
  INDEX iResult = -1;
  const BOOL bAddress = ReturnsAddress(pdtf, bScript);
  if (bAddress) {
    iResult = scrAddTemporary(scr_sbtBasic.sbt_pdtVoidPointer);
  } else if (pdtReturn != nullptr && pdtReturn->dt_eKind != DTT_VOID && pdtReturn->dt_slSize > 0) {
    iResult = scrAddTemporary(pdtReturn);
    if (scrIsManagedType(pdtReturn)) scrEmitConstruction(pdtReturn, iResult, FALSE);
  }
  const INDEX ctGiven = pnArguments != nullptr ? pnArguments->CountChildren() : 0;
  if (ctGiven != pdtf->df_ctArguments) {
    scrError("function %1 takes %2 argument(s), not %3.", pnCallee->sn_ptokToken != nullptr
                                                               ? CString(TokenText(pnCallee->sn_ptokToken))
                                                               : CString(""),
             pdtf->df_ctArguments, ctGiven);
  }
  CStaticStackArray<INDEX> aiArguments;
  INDEX iArgument = 0;
  for (CScriptNode *pnArg = pnArguments != nullptr ? pnArguments->FirstChild() : nullptr; pnArg != nullptr;
       pnArg = pnArg->NextSibling(), iArgument++) {
    CDataType *pdtParameter = scrStripTypedefs(pdtf->df_pArguments[iArgument].fa_tpType.GetType());
    if (IsKind(pdtParameter, DTT_STRUCT) && (pdtParameter->dt_ulFlags & DTF_RAWDATA) == 0) {
      scrError("%1 is not a raw data type and can't be used as a function argument.", scrQuotedType(pdtParameter));
    }
    INDEX iValue = scrCompileExpression(pnArg);
    if (iValue < 0) scrError("error in expression");
    if (!scrIsSameType(pdtParameter, scrGetSymbolType(iValue))) scrConvertSymbol(pdtParameter, iValue);
    aiArguments.Push(iValue);
  }
  SLONG slBytes = 0;
  for (INDEX i = 0; i < aiArguments.Count(); i++) {
    scrEmitPush(aiArguments[i]);
    CDataType *pdtArg = scrGetSymbolType(aiArguments[i]);
    slBytes += vmSlotBytes(pdtArg != nullptr ? pdtArg->dt_slSize : 0);
  }
  if (iResult >= 0) scrEmitPush(iResult);
  if (bScript) {
    // The callee runs on the caller's object word; its return takes the word off again.
    if (bBound && bm.bm_bSuper) {
      // The base's own function: no dispatch by the object's class.
      const INDEX iType = scrFindModuleType(bm.bm_pdtClass);
      const INDEX iVirtual = scrFindVirtualFunction(bm.bm_pdtClass, pdtf->GetNameText());
      if (iType >= 0) {
        scrEmit(OP_CALL_SUPER, {bm.bm_iObject, scrAddSlongConstant(SLONG(iType)), scrAddSlongConstant(SLONG(iVirtual))});
      } else {
        // A base of another module: its function record, called in that module.
        CDataType_Struct *pdtsBase = scrStripTypedefs(bm.bm_pdtClass)->AsStruct();
        CMetaGlobal *pmgBase = pdtsBase != nullptr && iVirtual >= 0 && iVirtual < pdtsBase->dst_ctVirtualFunctions
                                   ? pdtsBase->dst_ppmgVirtualFunctions[iVirtual]
                                   : nullptr;
        scrEmitRecordCall(bm.bm_iObject, pmgBase, bm.bm_pdtClass);
      }
    } else if (bBound) {
      scrEmit(OP_CALL_VIRTUAL, {bm.bm_iObject, scrAddSlongConstant(scrGetDataTypeOffset(bm.bm_pdtClass)),
                                scrAddSlongConstant(SLONG(scrFindVirtualFunction(bm.bm_pdtClass, pdtf->GetNameText())))});
    } else if (bMember) {
      scrEmitOpcode(OP_CALL_VIRTUAL, 0);
      scrEmitModeOperand(OPM_THIS, 0);
      scrEmitSymbolOperand(scrAddSlongConstant(scrGetDataTypeOffset(pdtOwner)));
      scrEmitSymbolOperand(scrAddSlongConstant(SLONG(scrFindVirtualFunction(pdtOwner, pdtf->GetNameText()))));
    } else {
      scrEmitOpcode(iImported >= 0 ? OP_CALL_IMPORTED : OP_CALL, 0);
      scrEmitOperand(SWORD(VM_FRAME_THIS), FALSE, FALSE);
      if (iImported >= 0) scrNumberImportedGlobal(iImported);
      scrEmitSymbolOperand(scrAddSlongConstant(SLONG(scrGetSymbol(iCallee).ss_ulValue)));
    }
    scrEmitCallExit(iResult, slBytes);
    EmitCheckState();
    return bAddress ? ReferredThrough(iResult, pdtReturn) : iResult;
  }
  // A global function runs on no object, an engine member function on the object of the member access; the
  // function is named by its entry in the module's global table.
  scrNumberImportedGlobal(INDEX(scrGetSymbol(iCallee).ss_ulValue));
  scrEmit(OP_CALL_EXTERN, {bBound ? bm.bm_iObject : scrAddSlongConstant(0),
                           scrAddSlongConstant(SLONG(scrGetSymbol(iCallee).ss_ulValue))});
  // A stub without a result leaves the object word on the stack.
  if (iResult < 0) slBytes += VM_SLOT;
  scrEmitCallExit(iResult, slBytes);
  EmitCheckState();
  return iResult;
}


// ---- the dispatcher -----------------------------------------------------------------------------------------

INDEX scrCompileExpression(CScriptNode *pn) {
  if (pn == nullptr) scrError("Invalid expression.");
  static INDEX s_ctDepth = 0;
  const CScriptNestingGuard sng(s_ctDepth, SCR_MAX_EXPRESSION_DEPTH,
                                [] { scrThrowError("expression too deeply nested."); });
  const INDEX iSpecial = scrCompileSpecialExpression(pn);
  if (iSpecial >= 0 || pn->sn_eKind == SNK_CALL) return iSpecial;
  const CToken *ptok = pn->sn_ptokToken;
  const INDEX iToken = pn->GetTokenKind();
  const BOOL bConstant = ptok != nullptr && ptok->IsConstant();
  const BOOL bOperator = pn->sn_peoOperator != nullptr;
  const BOOL bCrossDot = iToken == TID_KWD_CROSS || iToken == TID_KWD_DOT;
  if (!bConstant && !bOperator && iToken != TID_IDENTIFIER && !bCrossDot) scrError("Invalid expression.");
  if (bConstant && !bOperator) {
    if (iToken == TID_CONST_CHAR) scrError("Invalid constant type.");
    return scrSymbols().AddConstantFromToken(ptok);
  }
  if (iToken == TID_IDENTIFIER && !bOperator) {
    const char *strName = TokenText(ptok);
    const INDEX iSymbol = scrFindSymbol(strName);
    if (iSymbol < 0) scrError("Unknown identifier: '%1'.", CString(strName));
    return iSymbol;
  }
  if (!bOperator) scrError("constant or operator expected in expression.");
  const CExpressionOperator *peo = pn->sn_peoOperator;
  if (peo->eo_iOperation == SOP_MEMBER_ACCESS) return scrCompileMemberAccess(pn, FALSE);
  if (peo->IsInfix()) return scrCompileBinaryOperator(pn);
  if (peo->IsPrefix()) return scrCompilePrefixOperator(pn);
  return scrCompilePostfixOperator(pn);
}

// ---- variables ----------------------------------------------------------------------------------------------

namespace {

// What a declaration declares: the name, the laid-out type (its dimensions applied) and the initialiser.
struct CDeclared {
  CString d_strName;
  CDataType *d_pdt;
  CScriptNode *d_pnInitialiser;
};

CDeclared ResolveDeclaration(CScriptNode *pn) {
  CScriptNode *pnType = pn->GetChild(0);
  CScriptNode *pnVariable = pn->GetChild(1);
  if (pnVariable == nullptr) scrError("Invalid statement.");
  CDeclared d = {TokenText(pnVariable->sn_ptokToken), nullptr, nullptr};
  if (scrSymbols().IsDeclaredInCurrentScope(d.d_strName.ConstData())) {
    scrError("multiple defition of %1. Already defined in this scope.", d.d_strName);
  }
  CTypePtr tp = scrResolveTypeNode(pnType);
  BOOL bDimensions = FALSE;
  for (CScriptNode *pnChild = pnVariable->FirstChild(); pnChild != nullptr; pnChild = pnChild->NextSibling()) {
    if (pnChild->sn_eKind == SNK_OPERATOR) d.d_pnInitialiser = pnChild;
    if (pnChild->sn_eKind == SNK_DIMENSION) bDimensions = TRUE;
  }
  // A variable's storage is laid out now: its type (and an array's element) must be known already.
  const CString strType = pnType != nullptr ? CString(TokenText(pnType->sn_ptokToken)) : CString("");
  const BOOL bTemplate = pnType != nullptr && pnType->FirstChild() != nullptr &&
                         pnType->FirstChild()->sn_eKind == SNK_TEMPLATE;
  if (tp.tp_pdtType == nullptr ||
      (!bTemplate && scrFindType(strType.ConstData()) == nullptr &&
       mdtFindTypeByAliasName(strType.ConstData()) == nullptr)) {
    if (!bDimensions) scrError("Unknown data type in declaration: %1.", strType);
    scrError("unknown data type in variable declaration: %1.", strType);
  }
  tp = scrApplyDeclarators(tp, pnVariable);
  d.d_pdt = tp.tp_pdtType;
  scrLayOutType(d.d_pdt);
  return d;
}

// The constant that a module-level initialiser names, as a number: a numeric constant, or one negated.
BOOL ConstantInitialValue(CScriptNode *pnValue, DOUBLE &dValue, BOOL &bInteger) {
  BOOL bNegate = FALSE;
  if (pnValue != nullptr && pnValue->sn_eKind == SNK_OPERATOR && pnValue->GetTokenKind() == '-' &&
      pnValue->CountChildren() == 1) {
    bNegate = TRUE;
    pnValue = pnValue->FirstChild();
  }
  if (pnValue == nullptr || pnValue->sn_eKind != SNK_CONSTANT || pnValue->sn_ptokToken == nullptr) return FALSE;
  const CToken *ptok = pnValue->sn_ptokToken;
  if (ptok->tok_iKind == TID_CONST_INT) {
    dValue = DOUBLE(SLONG(ptok->tok_ulValue));
    bInteger = TRUE;
  } else if (ptok->tok_iKind == TID_CONST_FLOAT) {
    dValue = DOUBLE(ptok->tok_fValue);
    bInteger = FALSE;
  } else {
    return FALSE;
  }
  if (bNegate) dValue = -dValue;
  return TRUE;
}

// Stores a constant initial value into a module variable's bytes, converted as an assignment would.
void StoreInitialValue(UBYTE *pub, CDataType *pdt, CScriptNode *pnInitialiser) {
  DOUBLE dValue = 0;
  BOOL bInteger = TRUE;
  if (pnInitialiser->sn_peoOperator == nullptr || pnInitialiser->sn_peoOperator->eo_iOperation != OPN_ASSIGN) {
    scrError("'=' expected to mark identifier initialization");
  }
  const INDEX iType = IsKind(pdt, DTT_VALUEFIELD) ? INDEX(SVT_SLONG) : scrGetValueTypeIndex(pdt);
  if (iType < 0 || iType >= SVT_STRING || !ConstantInitialValue(pnInitialiser->GetChild(1), dValue, bInteger)) {
    scrError("the initial value of a module-level variable must be a numeric constant.");
  }
  // Integers wrap to the variable's width as the machine's moves do; a float is truncated.
  const SLONG slValue = dValue > -9.0e18 && dValue < 9.0e18 ? SLONG(ULONG(SQUAD(dValue))) : 0;
  (void)bInteger;
  switch (iType) {
  case SVT_DOUBLE: std::memcpy(pub, &dValue, 8); break;
  case SVT_FLOAT: {
    const FLOAT f = FLOAT(dValue);
    std::memcpy(pub, &f, 4);
    break;
  }
  case SVT_ULONG:
  case SVT_SLONG: std::memcpy(pub, &slValue, 4); break;
  case SVT_UWORD:
  case SVT_SWORD: {
    const UWORD uw = UWORD(slValue);
    std::memcpy(pub, &uw, 2);
    break;
  }
  default: *pub = UBYTE(slValue); break;
  }
}

} // namespace

void scrDeclareVariable(CScriptNode *pn) {
  const CDeclared d = ResolveDeclaration(pn);
  CScriptSymbolTable &sst = scrSymbols();
  sst.InternName(IDENT(d.d_strName.ConstData()));
  const INDEX iSymbol = sst.DeclareSymbol(d.d_strName.ConstData(), SSK_ARGUMENT, d.d_pdt);
  if ((d.d_pdt->dt_ulFlags & DTF_SCRIPTCLASS) == 0) scrRegisterUsedType(d.d_pdt);
  if (scrIsManagedType(d.d_pdt)) scrEmitConstruction(d.d_pdt, iSymbol, FALSE);
  if (d.d_pnInitialiser != nullptr) scrCompileInitialiser(d.d_pnInitialiser);
}

void scrDeclareModuleVariable(CScriptNode *pn) {
  const CDeclared d = ResolveDeclaration(pn);
  // Module data is plain bytes that no code constructs or destroys, and a compiled file keeps them as they
  // are: a value that needs construction can't live there.
  if (scrIsManagedType(d.d_pdt)) {
    scrError("module-level variable %1 can't be of type %2, which needs construction.", d.d_strName,
             scrQuotedType(d.d_pdt));
  }
  const SLONG slSize = d.d_pdt->dt_slSize;
  if (slSize < 0 || slSize > SCR_MAX_MODULE_VARIABLE_BYTES) {
    scrError("module-level variable %1 is too large.", d.d_strName);
  }
  const ULONG ulOffset = scrAddDataSpace(ULONG(slSize), ULONG(VM_SLOT));
  if (d.d_pnInitialiser != nullptr) {
    StoreInitialValue(vm_pscmCurrent->scm_aubData.ssa_pElements + ulOffset, d.d_pdt, d.d_pnInitialiser);
  }
  CScriptSymbolTable &sst = scrSymbols();
  sst.InternName(IDENT(d.d_strName.ConstData()));
  const INDEX iSymbol = sst.DeclareSymbol(d.d_strName.ConstData(), SSK_MODULE_VARIABLE, d.d_pdt);
  if (iSymbol >= 0) sst.GetSymbol(iSymbol).ss_ulValue = ulOffset;
  if ((d.d_pdt->dt_ulFlags & DTF_SCRIPTCLASS) == 0) scrRegisterUsedType(d.d_pdt);
}

void scrCompileInitialiser(CScriptNode *pnInitialiser) {
  if (pnInitialiser->sn_peoOperator == nullptr || pnInitialiser->sn_peoOperator->eo_iOperation != OPN_ASSIGN) {
    scrError("'=' expected to mark identifier initialization");
  }
  const INDEX iLeft = scrCompileExpression(pnInitialiser->GetChild(0));
  const INDEX iRight = scrCompileExpression(pnInitialiser->GetChild(1));
  if (iLeft < 0 || iRight < 0) scrError("error in expression");
  scrEmitAssignment(iLeft, iRight, TRUE);
}

// ---- print --------------------------------------------------------------------------------------------------

void scrCompilePrint(CScriptNode *pn) {
  SLONG slLevel = 0;
  switch (pn->GetTokenKind()) {
  case TID_KWD_CONLOG: slLevel = 0; break;
  case TID_KWD_CONINFO: slLevel = 1; break;
  case TID_KWD_CONTRACE: slLevel = 2; break;
  case TID_KWD_CONDEBUG: slLevel = 3; break;
  case TID_KWD_CONWARNING: slLevel = 4; break;
  case TID_KWD_CONERROR: slLevel = 5; break;
  default: scrError("Invalid statement.");
  }
  const INDEX iLevel = scrAddSlongConstant(slLevel);
  for (CScriptNode *pnArg = pn->FirstChild(); pnArg != nullptr; pnArg = pnArg->NextSibling()) {
    const INDEX iValue = scrCompileExpression(pnArg);
    // A value of no type (a call of a void function) has nothing to print: refused like any other type.
    if (iValue < 0) scrError("unsupported data type in 'print'.");
    CDataType *pdt = scrGetSymbolType(iValue);
    const INDEX k = IsKind(pdt, DTT_VALUEFIELD) ? SVT_SLONG : scrGetValueTypeIndex(pdt);
    if (k < 0) scrError("unsupported data type in 'print'.");
    scrEmit(UWORD(OP_PRINT_D + k), {iValue, iLevel});
  }
  scrEmit(OP_PRINT_LN, {iLevel});
}

// ---- enums --------------------------------------------------------------------------------------------------

void scrDeclareEnum(CScriptNode *pn) {
  const CString strName = TokenText(pn->sn_ptokToken);
  CScriptNode *pnBitField = pn->GetChild(0);
  const INDEX ctEntries = pn->CountChildren() - 1;
  if (ctEntries <= 0) scrError("empty enum declarations are not allowed.");
  if (scrFindType(strName.ConstData()) != nullptr) scrError("redeclaration of type %1.", strName);
  const INDEX iTag = pnBitField != nullptr ? pnBitField->GetTokenKind() : INDEX(TID_INVALID);
  const BOOL bFlags = iTag == TID_KWD_BFLAGS || iTag == TID_KWD_WFLAGS || iTag == TID_KWD_LFLAGS;
  // The entries are checked before the type exists, so a refused enum leaves nothing behind.
  CStaticStackArray<CDataType_ValueFieldEntry> aEntries;
  INDEX iValue = 0;
  for (CScriptNode *pnEntry = pnBitField != nullptr ? pnBitField->NextSibling() : nullptr; pnEntry != nullptr;
       pnEntry = pnEntry->NextSibling()) {
    if (pnEntry->GetTokenKind() != TID_IDENTIFIER) scrError("enum entry must be an identifier.");
    CString strDisplay;
    for (CScriptNode *pnPart = pnEntry->FirstChild(); pnPart != nullptr; pnPart = pnPart->NextSibling()) {
      if (pnPart->sn_eKind == SNK_EDITORNAME) {
        strDisplay = TokenText(pnPart->sn_ptokToken);
      } else if (pnPart->sn_eKind == SNK_OPERATOR && pnPart->sn_ptokToken != nullptr) {
        iValue = INDEX(pnPart->sn_ptokToken->tok_ulValue);
      } else {
        scrError("only an editor name and a constant value are allowed for enum entries.");
      }
    }
    aEntries.Push(CDataType_ValueFieldEntry(iValue, TokenText(pnEntry->sn_ptokToken), strDisplay.ConstData()));
    iValue++;
  }
  CDataType_ValueFieldEntry *pEntries = ctrAllocateBlock<CDataType_ValueFieldEntry>(aEntries.Count());
  for (INDEX i = 0; i < aEntries.Count(); i++)
    pEntries[i] = aEntries[i];
  CDataType_ValueField *pdvf = memNew<CDataType_ValueField>(strName.ConstData(), 1, nullptr, bFlags, 4,
                                                            aEntries.Count(), pEntries, DTF_SCRIPTCLASS);
  vm_pscmCurrent->AddType(pdvf);
  mdtRegisterType(pdvf);
  CScriptSymbolTable &sst = scrSymbols();
  for (INDEX i = 0; i < aEntries.Count(); i++) {
    const char *strEntry = aEntries[i].vfe_strName.ConstData();
    sst.InternName(IDENT(strEntry));
    const INDEX iNamed = sst.DeclareSymbol(strEntry, 0, scr_sbtBasic.sbt_apdtValues[SVT_SLONG]);
    const INDEX iConstant = scrAddSlongConstant(SLONG(aEntries[i].vfe_iValue));
    if (iNamed >= 0 && iConstant >= 0) sst.GetSymbol(iNamed) = sst.GetSymbol(iConstant);
  }
  sst.InternName(IDENT(strName.ConstData()));
  sst.DeclareSymbol(strName.ConstData(), 0, pdvf);
}
