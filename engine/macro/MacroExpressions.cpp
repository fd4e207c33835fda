// Macro constants, object expressions, arithmetic and comparisons: evaluation and write-back.

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/macro/MacroParse.h"
#include "engine/macro/MacroProgram.h"

#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/meta/DataType.h"
#include "core/meta/Object.h"
#include "core/meta/TypeTable.h"
#include "core/resources/GenericFunctionCall.h"
#include "core/resources/MetaHandle.h"

// A segment that already has an ID keeps it; only -1 draws a new number from the current program,
// and without a program it stays -1. The number matters at run time, since per-thread instances
// are keyed by it and macGetExpressionInstance gives null for -1. AssignIDs is called in either
// case, so an earlier number does not cut the walk short.
void macAssignChildIDs(CMacroCodeSegment *pmcs) {
  if (pmcs == nullptr) return;
  if (pmcs->mcs_iID == -1) {
    CMacroProgram *pmp = macGetCurrentProgram();
    if (pmp != nullptr) pmcs->mcs_iID = pmp->NewSegmentID();
  }
  pmcs->AssignIDs();
}

// A missing operand is written as a marked question mark, so an unfinished expression still has
// text. A present one gets brackets whatever its kind, so no precedence has to be compared here,
// unlike in WriteArithmeticOperand.
void macWriteBoolOperand(CMacroSource &msrc, CBoolMacroExpression *pbme) {
  if (pbme == nullptr) {
    msrc.AppendMarked(memNew<CBoolExpressionSourceMarker>(), "?");
    return;
  }
  msrc.Append("(");
  pbme->WriteSource(msrc);
  msrc.Append(")");
}

void macWriteObjectOperand(CMacroSource &msrc, CObjectExpression *poe) {
  if (poe == nullptr) {
    msrc.AppendMarked(memNew<CObjectExpressionSourceMarker>(), "?");
    return;
  }
  poe->WriteSource(msrc);
}

// ------------------------------------------------------------------------------------------------ constants

CString macEscapeString(const CString &str) {
  CString strEscaped = str;
  // Backslashes have to be doubled first, because the next two steps add backslashes of their own.
  // A line feed becomes a backslash and an n; were this step last, that backslash would be doubled
  // too, and the text would read back as a backslash followed by the letter n.
  strEscaped.ReplaceSubstr("\\", "\\\\");
  strEscaped.ReplaceSubstr("\n", "\\n");
  strEscaped.ReplaceSubstr("\"", "\\\"");
  return strPrintF("%1", fmtSpec(strEscaped.ConstData(), "q"));
}

void CMacroVariantInteger::WriteSource(CMacroSource &msrc) { msrc.Append(strPrintF("%1", mv_iValue)); }

void CMacroVariantFloat::WriteSource(CMacroSource &msrc) { msrc.Append(strPrintF("%1", fmtSpec(mv_fValue, ".2"))); }

void CMacroVariantString::WriteSource(CMacroSource &msrc) { msrc.Append(macEscapeString(mv_strValue)); }

// The name is looked up on the current thread at every evaluation, so the result follows later
// assignments. Outside a run there is no thread and the value is void, the same as for a name that
// neither the thread nor its interpreter knows.
void CMacroVariantVar::Evaluate(CVariant &vntOut) {
  CMacroThread *pmt = macGetCurrentThread();
  if (pmt == nullptr) {
    vntOut = CVariant();
    return;
  }
  pmt->GetVariableValue(IDENT(mv_strVarName.ConstData()), vntOut);
}

// NULL is a handle that names no object, not the void CVariant() that a missing thread or variable
// gives.
void CMacroVariantNull::Evaluate(CVariant &vntOut) { vntOut = CVariant::FromHandle(CMetaHandle()); }

void CMacroVariantThis::Evaluate(CVariant &vntOut) {
  CMacroThread *pmt = macGetCurrentThread();
  vntOut = pmt != nullptr ? pmt->mt_vntThis : CVariant();
}

// ----------------------------------------------------------------------------------------- object expressions

void CFloatConstObjectExpression::RebuildValue() { me_vntValue = CVariant::FromFLOAT(me_fValue); }
void CIntegerConstObjectExpression::RebuildValue() { me_vntValue = CVariant::FromINDEX(me_slValue); }
void CStringConstObjectExpression::RebuildValue() { me_vntValue = CVariant::FromString(me_strValue); }

CFloatConstObjectExpression::CFloatConstObjectExpression(FLOAT f) : me_fValue(f) {
  me_iPrecedence = 10000;
  me_vntValue = CVariant::FromFLOAT(f);
}

void CFloatConstObjectExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStringSourceMarker>(), strPrintF("%1", fmtSpec(me_fValue, ".2")));
}

CDataType *CFloatConstObjectExpression::GetStaticType() { return mdtFindTypeByName("FLOAT"); }

CIntegerConstObjectExpression::CIntegerConstObjectExpression(SLONG sl) : me_slValue(sl) {
  me_iPrecedence = 10000;
  me_vntValue = CVariant::FromINDEX(sl);
}

void CIntegerConstObjectExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStringSourceMarker>(), strPrintF("%1", me_slValue));
}

CDataType *CIntegerConstObjectExpression::GetStaticType() { return mdtFindTypeByName("SLONG"); }

CStringConstObjectExpression::CStringConstObjectExpression(const CString &str) : me_strValue(str) {
  me_iPrecedence = 10000;
  me_vntValue = CVariant::FromString(str);
}

void CStringConstObjectExpression::WriteSource(CMacroSource &msrc) {
  // Escaped like the string constants of arguments, so that a text holding a line feed or a quote reads back.
  msrc.AppendMarked(memNew<CStringSourceMarker>(), macEscapeString(me_strValue));
}

CDataType *CStringConstObjectExpression::GetStaticType() { return mdtFindTypeByName("CString"); }

// Names are appended without a check for duplicates, so an expression such as a + a lists a twice,
// and what the vector held before stays in it.
void CVarObjectExpression::CollectVariables(std::vector<IDENT> &aidVars) {
  if (!voe_idVar.IsEmpty()) aidVars.push_back(voe_idVar);
}

void CVarObjectExpression::Evaluate(CVariant &vntOut) {
  CMacroThread *pmt = macGetCurrentThread();
  if (voe_idVar.IsEmpty() || pmt == nullptr) {
    vntOut = CVariant();
    return;
  }
  pmt->GetVariableValue(voe_idVar, vntOut);
}

CDataType *CVarObjectExpression::GetStaticType() { return macGetVarHintType(voe_idVar); }

void CVarObjectExpression::WriteSource(CMacroSource &msrc) {
  CMacroProgramEditInterface *pmpei = msrc.msrc_pmpeiEditInterface;
  CVarSourceMarker *pmsm = nullptr;
  // Without an edit interface the name cannot be checked, so it gets the error marker just like a
  // name that the interface rejects. The marker alone differs; the written text is the same in
  // both cases.
  if (pmpei != nullptr && pmpei->IsVariableValid(voe_idVar)) {
    pmsm = memNew<CVarSourceMarker>(voe_idVar);
  } else {
    pmsm = memNew<CErrorVarSourceMarker>(voe_idVar);
  }
  msrc.AppendMarked(pmsm, voe_idVar.IsEmpty() ? "?" : voe_idVar.ConstData());
}

void CNullObjectExpression::Evaluate(CVariant &vntOut) { vntOut = CVariant::FromHandle(CMetaHandle()); }

void CNullObjectExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CObjectExpressionSourceMarker>(), "NULL");
}

void CThisObjectExpression::Evaluate(CVariant &vntOut) {
  CMacroThread *pmt = macGetCurrentThread();
  vntOut = pmt != nullptr ? pmt->mt_vntThis : CVariant();
}

CDataType *CThisObjectExpression::GetStaticType() { return macGetHintClass(); }

void CThisObjectExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CObjectExpressionSourceMarker>(), "This");
}

void CAssignmentObjectExpression::CollectVariables(std::vector<IDENT> &aidVars) {
  if (!me_idVar.IsEmpty()) aidVars.push_back(me_idVar);
}

// The value is worked out into vntOut first and then stored from there, so the assignment also
// yields what it stored. An assignment nested as the value therefore hands its result outward:
// with 3 given to b inside an assignment to a, both end up holding 3. With no variable or no value
// nothing is evaluated or stored.
void CAssignmentObjectExpression::Evaluate(CVariant &vntOut) {
  if (me_idVar.IsEmpty() || me_poeValue == nullptr) {
    vntOut = CVariant();
    return;
  }
  me_poeValue->Evaluate(vntOut);
  CMacroInterpreterImp *pmii = macGetCurrentInterpreterImp();
  // Only a global that exists already is written here. Any other name goes to the thread, whose
  // SetVariable creates it when missing, so an assignment never creates a global.
  if (pmii != nullptr && pmii->HasGlobalVariable(me_idVar)) {
    pmii->SetGlobalVariable(me_idVar, vntOut);
  } else if (CMacroThread *pmt = macGetCurrentThread()) {
    pmt->SetVariable(me_idVar, vntOut);
  }
}

void CAssignmentObjectExpression::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CVarSourceMarker>(), me_idVar.IsEmpty() ? "?" : me_idVar.ConstData());
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), "=");
  macWriteObjectOperand(msrc, me_poeValue.get());
}

// Expects the assignment sign as the current token and me_idVar already set: the sign is marked
// and stepped over, and the rest is read as the value.
void CAssignmentObjectExpression::Parse() {
  macMarkToken(memNew<CStatementSourceMarker>(), *macCurrentToken());
  macNextToken();
  macParseObjectExpression(me_poeValue, macParseExpression(0));
  // The variable takes over the static type of the value, so expressions parsed later can ask for
  // it. This is done only when a value was stored and the environment knows the variable.
  if (me_poeValue != nullptr && macEnvHasVariable(me_idVar)) {
    macEnvSetVariableType(me_idVar, me_poeValue->GetStaticType());
  }
  if (macCurrentToken()->tok_iKind == TID_EOL) macNextToken();
}

void CFunctionObjectExpression::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (foe_poeObject != nullptr) foe_poeObject->CollectVariables(aidVars);
}

// The target object is evaluated first, then the arguments from left to right, then the call is
// made by name. Each failure leaves vntOut void, which is why it is cleared before anything else.
// A target that is not a handle returns before the arguments are evaluated, so their side effects
// do not happen either.
void CFunctionObjectExpression::Evaluate(CVariant &vntOut) {
  vntOut = CVariant();
  if (foe_idFunction.IsEmpty()) return;
  CVariant vntObject;
  if (foe_poeObject != nullptr) foe_poeObject->Evaluate(vntObject);
  CDataType *pdtTarget = nullptr;
  void *pTarget = nullptr;
  // A void target is not an error: with no object expression, or one that yields void, the call
  // goes out with a null class and a null object.
  if (!vntObject.IsVoid()) {
    if (!vntObject.IsHANDLE()) {
      conWarning("Object expression evaluation called on non object value or or non single object value.\n");
      return;
    }
    const CMetaHandle mh = vntObject.GetHandle();
    pTarget = mh.GetObject();
    // The class is read only from a handle that still resolves. A handle to nothing is thus
    // treated like no target at all, with type and object both null, and never as a class without
    // an object.
    pdtTarget = pTarget != nullptr ? mh.GetDataType() : nullptr;
  }
  // The arguments are evaluated inside the block as well, so a CException from a nested argument
  // also ends as a console warning and a void result instead of leaving the macro.
  try {
    CVariantList vlArguments;
    for (const auto &pmv : foe_cmvFunctionArguments) {
      CVariant vnt;
      pmv->Evaluate(vnt);
      vlArguments.Add(vnt);
    }
    vntOut = vmGenericFunctionCall(pdtTarget, pTarget, foe_idFunction.ConstData(), &vlArguments, TRUE);
  } catch (const CException &ex) {
    conWarning("%1\n", ex.GetMessage());
    vntOut = CVariant();
  }
}

CDataType *CFunctionObjectExpression::GetStaticType() {
  // Only the editor asks (completion after a call's result); a call without a class to look in has none.
  if (foe_idFunction.IsEmpty() || foe_poeObject == nullptr) return nullptr;
  CDataType *pdtObject = foe_poeObject->GetStaticType();
  if (pdtObject == nullptr || pdtObject->dt_eKind != DTT_STRUCT) return nullptr;
  INDEX iFunction = -1;
  try {
    iFunction = scrFindFunction(pdtObject, foe_idFunction.ConstData());
  } catch (const CException &) {
    return nullptr;
  }
  const CDataType_Struct *pdts = pdtObject->AsStruct();
  if (iFunction < 0 || pdts == nullptr || iFunction >= pdts->dst_ctFunctions) return nullptr;
  CDataType *pdtFunction = pdts->dst_ptpFunctions[iFunction].GetType();
  auto *pdtf = dynamic_cast<CDataType_Function *>(pdtFunction);
  if (pdtf == nullptr) return nullptr;
  // Typedefs are stripped before the switch, since it tests the kind of the type itself. Pointers,
  // references and handles are then reduced to the type they lead to, so that calls can be
  // chained: a function returning a pointer to a struct gives the struct, which passes the
  // DTT_STRUCT test above when it is the object of the next call.
  CDataType *pdtResult = scrStripTypedefs(pdtf->df_tpReturn.GetType());
  if (pdtResult == nullptr) return nullptr;
  switch (pdtResult->dt_eKind) {
  case DTT_POINTER:
  case DTT_SMARTPOINTER:
  case DTT_REFERENCE:
  case DTT_HANDLE: return scrGetBaseType(pdtResult);
  default: return pdtResult;
  }
}

void CFunctionObjectExpression::WriteSource(CMacroSource &msrc) {
  CDataType *pdtObject = nullptr;
  if (foe_poeObject != nullptr) {
    foe_poeObject->WriteSource(msrc);
    msrc.Append(".");
    pdtObject = foe_poeObject->GetStaticType();
  }
  auto *pmsm = memNew<CFunctionSourceMarker>();
  pmsm->fsm_pdtType = pdtObject;
  msrc.AppendMarked(pmsm, foe_idFunction.IsEmpty() ? "?" : foe_idFunction.ConstData());
  msrc.Append("(");
  for (size_t i = 0; i < foe_cmvFunctionArguments.size(); i++) {
    if (i > 0) msrc.Append(",");
    auto *pmsmArgument = memNew<CStringSourceMarker>();
    // The length of an argument is unknown until it has written itself, along with any markers of
    // its own. The marker is therefore opened before and closed after, and added once both ends
    // are set.
    msrc.BeginMarker(*pmsmArgument);
    foe_cmvFunctionArguments[i]->WriteSource(msrc);
    msrc.EndMarker(*pmsmArgument);
    msrc.AddMarker(pmsmArgument);
  }
  msrc.Append(")");
}

// -------------------------------------------------------------------------------------------------- arithmetic

namespace {

// Stores an operand of an arithmetic or comparison: only object expressions fit there.
void StoreObjectOperand(PObjectExpression &place, CMacroExpression *pme) { macParseObjectExpression(place, pme); }

// Writes an operand that binds more loosely than its parent in brackets, so that the text reads back with the
// same grouping (on the right, an operand of the same strength too, since operators group to the left).
void WriteArithmeticOperand(CMacroSource &msrc, CObjectExpression *poe, INDEX iParentPrecedence, BOOL bRight) {
  if (poe == nullptr) {
    msrc.AppendMarked(memNew<CObjectExpressionSourceMarker>(), "?");
    return;
  }
  const BOOL bBinary = dynamic_cast<CBinaryObjectExpression *>(poe) != nullptr ||
                       dynamic_cast<CAssignmentObjectExpression *>(poe) != nullptr;
  // Say a sum and a difference have precedence 10 and a product 20. A sum under a product is
  // bracketed, since 10 is below 20. For a-(b-c) the right operand ties at 10 and bRight is TRUE,
  // so it keeps its brackets; for (a-b)-c the tie is on the left and they are dropped. An
  // assignment is bracketed at any precedence, while constants, variables, calls and negations
  // never are.
  const BOOL bBracket = bBinary && (poe->me_iPrecedence < iParentPrecedence ||
                                    (bRight && poe->me_iPrecedence == iParentPrecedence) ||
                                    dynamic_cast<CAssignmentObjectExpression *>(poe) != nullptr);
  if (bBracket) msrc.Append("(");
  poe->WriteSource(msrc);
  if (bBracket) msrc.Append(")");
}

} // namespace

void CBinaryObjectExpression::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_poeOperandA != nullptr) ms_poeOperandA->CollectVariables(aidVars);
  if (ms_poeOperandB != nullptr) ms_poeOperandB->CollectVariables(aidVars);
}

void CBinaryObjectExpression::SetLeftOperand(CMacroExpression *pme) { StoreObjectOperand(ms_poeOperandA, pme); }
void CBinaryObjectExpression::SetRightOperand(CMacroExpression *pme) { StoreObjectOperand(ms_poeOperandB, pme); }

// Both operands are evaluated, left before right, before Operate sees them; the order counts when
// an operand assigns or calls a function. If either is missing the result is void and neither is
// evaluated.
void CBinaryObjectExpression::Evaluate(CVariant &vntOut) {
  if (ms_poeOperandA == nullptr || ms_poeOperandB == nullptr) {
    vntOut = CVariant();
    return;
  }
  CVariant a;
  CVariant b;
  ms_poeOperandA->Evaluate(a);
  ms_poeOperandB->Evaluate(b);
  Operate(a, b, vntOut);
}

void CBinaryObjectExpression::WriteSource(CMacroSource &msrc) {
  WriteArithmeticOperand(msrc, ms_poeOperandA.get(), me_iPrecedence, FALSE);
  msrc.Append(OperatorText());
  WriteArithmeticOperand(msrc, ms_poeOperandB.get(), me_iPrecedence, TRUE);
}

void CNegObjectExpression::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_poeOperand != nullptr) ms_poeOperand->CollectVariables(aidVars);
}

void CNegObjectExpression::Evaluate(CVariant &vntOut) {
  if (ms_poeOperand == nullptr) {
    vntOut = CVariant();
    return;
  }
  CVariant a;
  ms_poeOperand->Evaluate(a);
  vntOut = -a;
}

void CNegObjectExpression::WriteSource(CMacroSource &msrc) {
  msrc.Append("-");
  // Brackets appear when the operand binds more loosely than the negation, so that a negated sum
  // does not read back as a negated first term plus the second.
  WriteArithmeticOperand(msrc, ms_poeOperand.get(), me_iPrecedence, FALSE);
}

// ------------------------------------------------------------------------------------------------- comparisons

void CBinaryBoolMacroExpression::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_poeOperandA != nullptr) ms_poeOperandA->CollectVariables(aidVars);
  if (ms_poeOperandB != nullptr) ms_poeOperandB->CollectVariables(aidVars);
}

void CBinaryBoolMacroExpression::SetLeftOperand(CMacroExpression *pme) { StoreObjectOperand(ms_poeOperandA, pme); }
void CBinaryBoolMacroExpression::SetRightOperand(CMacroExpression *pme) { StoreObjectOperand(ms_poeOperandB, pme); }

// A comparison with a missing operand is FALSE whatever its operator, so an unfinished condition
// counts as not met. Otherwise both sides are evaluated, left first, and Compare decides.
BOOL CBinaryBoolMacroExpression::Evaluate() {
  if (ms_poeOperandA == nullptr || ms_poeOperandB == nullptr) return FALSE;
  CVariant a;
  CVariant b;
  ms_poeOperandA->Evaluate(a);
  ms_poeOperandB->Evaluate(b);
  return Compare(a, b);
}

void CBinaryBoolMacroExpression::WriteSource(CMacroSource &msrc) {
  // Comparisons do not nest without brackets (their result is no object), so only sums and products can
  // stand on either side, and they bind tighter.
  WriteArithmeticOperand(msrc, ms_poeOperandA.get(), me_iPrecedence, FALSE);
  msrc.Append(OperatorText());
  WriteArithmeticOperand(msrc, ms_poeOperandB.get(), me_iPrecedence, FALSE);
}
