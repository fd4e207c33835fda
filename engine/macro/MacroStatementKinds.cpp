// The statements of a macro line: Run and Action, Wait, Send event and Print, the control flow statements
// and the variable declarations and assignments.

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/macro/MacroParse.h"
#include "engine/macro/MacroProgram.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/GenericFunctionCall.h"
#include "core/resources/MetaHandle.h"

#include <memory>

namespace {

// Number of the next Print message, shared by all macros and threads; it is not reset here.
INDEX _ctPrints = 0;

void Raise(const char *strMessage) { macThrowParseError(strMessage, macGetCurrentLine()); }

// Runs a statement's parse, turning an engine error into a parse error of line 0.
template <class F> void Guarded(F &&f) {
  try {
    f();
  } catch (const CSimpleException &ex) {
    macThrowParseError(ex.GetMessage(), 0);
  }
}

// Null for a handle without a type or whose type does not derive from CObject. The type is tested
// first because the pointer is handed on as a CObject.
CObject *ObjectOf(const CMetaHandle &mh) {
  if (mh.GetDataType() == nullptr || !mdtIsDerivedFrom(mh.GetDataType(), CObject::md_pdtClassType)) return nullptr;
  return mh.GetObject();
}

// A variable that the environment does not know, or knows as invalid, gets the error marker and so
// the error colour.
CVarSourceMarker *VarMarker(IDENT idName) {
  if (macEnvHasVariable(idName) && macEnvIsVariableValid(idName)) return memNew<CVarSourceMarker>(idName);
  return memNew<CErrorVarSourceMarker>(idName);
}

// An unset name is written as "?", which ParseLoopVariable reads back as an unset name.
void WriteVarName(CMacroSource &msrc, IDENT idName) {
  if (idName.IsEmpty()) {
    msrc.AppendMarked(memNew<CErrorVarSourceMarker>(), "?");
  } else {
    msrc.AppendMarked(memNew<CVarSourceMarker>(idName), idName.ConstData());
  }
}

// Leaves the first token after the line end current, which is where the statement parsers here
// stop once their line is complete.
void RequireLineEnd(const char *strMessage) {
  if (!macNextTokenIs(TID_EOL)) Raise(strMessage);
  macNextToken();
}

// Reads the name after "object.": an identifier, or "?" for a name still to be filled in.
CToken *ParseMemberName(IDENT &idName, const char *strMissing) {
  // The token is returned so that the caller can put its own kind of marker on it. An empty name
  // is legal in the text; Run and action statements then do nothing when executed.
  CToken *ptok = macNextToken();
  if (ptok->tok_iKind == TID_IDENTIFIER) {
    idName = IDENT(ptok->tok_strText.ConstData());
  } else if (ptok->tok_iKind == TID_MOP_QUESTION) {
    idName = IDENT();
  } else {
    Raise(strMissing);
  }
  return ptok;
}

// Used where parsing may already have stopped on the line end or on some other token, which is
// then left for the caller.
void StepOverLineEnd() {
  if (macCurrentToken()->tok_iKind == TID_EOL) macNextToken();
}

// Reads "{" and the block after it (blocks of If, Foreach and For take no handlers).
PBlock ParseSubBlock(const char *strMissing, BOOL bBraceCurrent) {
  // After a condition the expression parser has already read the brace, so it is the current token
  // (If). After "else" or a closing bracket it is still to be read (For, Foreach).
  if (bBraceCurrent ? macCurrentToken()->tok_iKind != TID_MOP_BR_CURLY_OPEN : !macNextTokenIs(TID_MOP_BR_CURLY_OPEN)) {
    Raise(strMissing);
  }
  auto pBlock = macNew<CMacroStatementBlock>(FALSE);
  // The block's parser expects to start on the first token inside the braces.
  macNextToken();
  pBlock->Parse();
  return pBlock;
}

} // namespace

// Equals the number of Print statements that have written a message, as the counter goes up after
// each one.
INDEX macGetPrintCounter() { return _ctPrints; }

// ------------------------------------------------------------------------------------------------ Run, Action

void CMacroStatementRunMacro::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_poeObject != nullptr) ms_poeObject->CollectVariables(aidVars);
}

// The operand is visited before the statement itself; the other Accept methods here keep the same
// order, children first.
void CMacroStatementRunMacro::Accept(CMacroSegmentVisitor &v) {
  if (ms_poeObject != nullptr) ms_poeObject->Accept(v);
  v.Visit(this);
}

// Reads "object.Function" up to the line end. ms_bRunOnEach is not read here, so it has to be set
// by whoever handles the keyword.
void CMacroStatementRunMacro::Parse() {
  Guarded([&] {
    ms_poeObject.reset(macParseObjectOperand(FALSE));
    if (!macNextTokenIs(TID_MOP_DOT)) Raise("'.' expected after object name.");
    CToken *ptok = ParseMemberName(ms_idFunction, "Function name expected after '.'.");
    // Only a real name is marked as a program function; a "?" stays without a marker here.
    if (ptok->tok_iKind == TID_IDENTIFIER) macMarkToken(memNew<CMacroProgramSourceMarker>(), *ptok);
    RequireLineEnd("end of line expected after the run statement.");
  });
}

void CMacroStatementRunMacro::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), CString(GetKeyword()) + (ms_bRunOnEach ? " each" : ""));
  msrc.Append(" ");
  macWriteObjectOperand(msrc, ms_poeObject.get());
  msrc.Append(".");
  msrc.AppendMarked(memNew<CMacroProgramSourceMarker>(), ms_idFunction.IsEmpty() ? "?" : ms_idFunction.ConstData());
}

// TRUE lets the macro go on and FALSE holds it at this statement. An unset name, an unknown
// function, an empty body or a value that is neither a handle nor an array of handles starts
// nothing and returns TRUE.
BOOL CMacroStatementRunMacro::Execute(BOOL) {
  if (ms_idFunction.IsEmpty()) return TRUE;
  CMacroProgram *pmp = macGetCurrentRunProgram();
  CMacroInterpreterImp *pmii = macGetCurrentInterpreterImp();
  // The function is looked up by name on each execution, so the statement keeps no pointer into
  // the program's function list.
  CMacroFunction *pmf = pmp != nullptr ? pmp->FindFunction(ms_idFunction) : nullptr;
  if (pmf == nullptr || pmf->mf_pmsbStatementBlock == nullptr || pmii == nullptr) return TRUE;
  CVariant vnt;
  if (ms_poeObject != nullptr) ms_poeObject->Evaluate(vnt);
  if (!vnt.IsHANDLE() && !vnt.IsMetaHandleArray()) return TRUE;
  // With "each", every handle in the array that still has an object gets a thread of its own.
  // Three handles, one of them dead, start two threads.
  if (vnt.IsMetaHandleArray() && ms_bRunOnEach) {
    for (const CMetaHandle &mh : CVariant::GetMetaHandleArray(vnt)) {
      if (mh.GetDataType() == nullptr || mh.GetObject() == nullptr) continue;
      pmii->StartThread(pmp, pmf->mf_pmsbStatementBlock.get(), CVariant::FromHandle(mh), TRUE);
    }
    return FALSE;
  }
  // Without "each" one thread is started, and it receives the handle or the whole array as its
  // value.
  pmii->StartThread(pmp, pmf->mf_pmsbStatementBlock.get(), vnt, TRUE);
  return FALSE;
}

// Starts the same threads as the waiting form, then lifts the latent block from the current thread
// and reports completion whatever the base returned, so the next statement need not wait for them.
BOOL CMacroStatementRunAsyncMacro::Execute(BOOL bStarting) {
  CMacroStatementRunMacro::Execute(bStarting);
  if (CMacroThread *pmt = macGetCurrentThread()) pmt->mt_bBlockedByLatent = FALSE;
  return TRUE;
}

void CObjectActionStatement::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_poeObject != nullptr) ms_poeObject->CollectVariables(aidVars);
}

void CObjectActionStatement::Accept(CMacroSegmentVisitor &v) {
  if (ms_poeObject != nullptr) ms_poeObject->Accept(v);
  v.Visit(this);
}

// Arguments stored as plain strings become argument expressions in the same order. The strings are
// then cleared, so a second call adds nothing twice.
void CObjectActionStatement::AfterLoad() {
  for (const CString &strInput : ms_astrInputs) ms_cmvFunctionArguments.push_back(macNew<CMacroVariantString>(strInput));
  ms_astrInputs.Clear();
}

void CObjectActionStatement::Parse() {
  Guarded([&] {
    ms_poeObject.reset(macParseObjectOperand(FALSE));
    // The object is optional: without one no dot is expected and the next token is the function
    // name itself, as in "Name(...)" against "object.Name(...)".
    if (ms_poeObject != nullptr && !macNextTokenIs(TID_MOP_DOT)) Raise("'.' expected after object name.");
    CToken *ptok = ParseMemberName(ms_idFunction, "Function name expected after '.'.");
    auto *pmsm = memNew<CFunctionSourceMarker>();
    // The static type of the object lets the editor list its functions. Without an object the type
    // stays null and the completion list is empty.
    if (ms_poeObject != nullptr) pmsm->fsm_pdtType = ms_poeObject->GetStaticType();
    macMarkToken(pmsm, *ptok);
    if (!macNextTokenIs(TID_MOP_BR_ROUND_OPEN)) Raise("argument list expected after action name.");
    // The argument list parser works from the current token, so the opening bracket is stepped
    // over first. It must come back with the closing bracket current.
    macNextToken();
    macParseArgumentList(ms_cmvFunctionArguments);
    if (macCurrentToken()->tok_iKind != TID_MOP_BR_ROUND_CLOSED) {
      macUngetToken(1);
      Raise("')' expected after action argument list.");
    }
    RequireLineEnd("end of line expected after action argument list.");
  });
}

void CObjectActionStatement::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), GetKeyword());
  msrc.Append(" ");
  CDataType *pdtHint = nullptr;
  if (ms_poeObject != nullptr) {
    ms_poeObject->WriteSource(msrc);
    msrc.Append(".");
    pdtHint = ms_poeObject->GetStaticType();
  }
  auto *pmsm = memNew<CFunctionSourceMarker>();
  // The same type that Parse gives its marker, so completion works alike on parsed and on
  // rewritten text.
  pmsm->fsm_pdtType = pdtHint;
  msrc.AppendMarked(pmsm, ms_idFunction.IsEmpty() ? "?" : ms_idFunction.ConstData());
  msrc.Append("(");
  for (size_t i = 0; i < ms_cmvFunctionArguments.size(); i++) {
    if (i > 0) msrc.Append(",");
    auto *pmsmArgument = memNew<CStringSourceMarker>();
    // An argument may write itself in several pieces, so its span is opened and closed by hand.
    // Markers added inside it come earlier in the source's list than this one.
    msrc.BeginMarker(*pmsmArgument);
    ms_cmvFunctionArguments[i]->WriteSource(msrc);
    msrc.EndMarker(*pmsmArgument);
    msrc.AddMarker(pmsmArgument);
  }
  msrc.Append(")");
}

BOOL CObjectActionStatement::Execute(BOOL) {
  if (ms_idFunction.IsEmpty()) return TRUE;
  // Without an object part the action calls a global function of that name; an object part that
  // evaluates to nothing is an empty variable.
  CVariant vnt = CVariant::FromHandle(CMetaHandle());
  if (ms_poeObject != nullptr) ms_poeObject->Evaluate(vnt);
  // A void value can only come from the object part, because the starting value is an empty
  // handle. This is how an unset variable is told apart from an action without an object.
  if (vnt.IsVoid()) {
    conWarning("Macro action %1 requested on empty variable.\n", ms_idFunction.ConstData());
    return TRUE;
  }
  if (!vnt.IsHANDLE() && !vnt.IsMetaHandleArray()) {
    conWarning("Macro action %1 requested on variable that is not handle nor array of handles.\n",
               ms_idFunction.ConstData());
    return TRUE;
  }
  // Cleared before the arguments and calls are evaluated, so that the answer read at the end does
  // not come from an earlier action.
  macSetLatentBegun(FALSE);
  // Arguments are evaluated once, in order, and the same list goes to every handle of an array.
  CVariantList vlArguments;
  for (const auto &pmv : ms_cmvFunctionArguments) {
    CVariant vntArgument;
    pmv->Evaluate(vntArgument);
    vlArguments.Add(vntArgument);
  }
  auto Call = [&](const CMetaHandle &mh) {
    CObject *pob = ObjectOf(mh);
    try {
      // When the handle gives no CObject, type and object are both passed as null and the function
      // is found by name alone.
      vmGenericFunctionCall(pob != nullptr ? mh.GetDataType() : nullptr, pob, ms_idFunction.ConstData(), &vlArguments,
                            TRUE);
    } catch (const CException &ex) {
      // A failing call is logged and goes no further, so the remaining handles of an array still
      // get theirs.
      conError("%1\n", ex.GetMessage());
    }
  };
  if (vnt.IsHANDLE()) {
    Call(vnt.GetHandle());
  } else {
    for (const CMetaHandle &mh : CVariant::GetMetaHandleArray(vnt)) Call(mh);
  }
  // A latent call that has begun makes this FALSE, and the macro stays at this statement.
  return !macGetLatentBegun();
}

// Makes the same calls, but a latent function begun by them does not hold the macro: the block is
// lifted and the statement counts as done.
BOOL CObjectActionAsyncStatement::Execute(BOOL bStarting) {
  CObjectActionStatement::Execute(bStarting);
  if (CMacroThread *pmt = macGetCurrentThread()) pmt->mt_bBlockedByLatent = FALSE;
  return TRUE;
}

// --------------------------------------------------------------------------------------- Wait, Send event, Print

void CMacroStatementWait::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_pbmeExpression != nullptr) ms_pbmeExpression->CollectVariables(aidVars);
}

void CMacroStatementWait::Accept(CMacroSegmentVisitor &v) {
  if (ms_pbmeExpression != nullptr) ms_pbmeExpression->Accept(v);
  v.Visit(this);
}

void CMacroStatementWait::AssignIDs() { macAssignChildIDs(ms_pbmeExpression.get()); }

void CMacroStatementWait::Parse() {
  Guarded([&] {
    macNextToken();
    macParseBoolExpression(ms_pbmeExpression, macParseExpression(0));
    // The expression parser may stop on its last token or already on the line end; both are
    // accepted, and the step below then moves to the next line.
    if (macCurrentToken()->tok_iKind != TID_EOL && !macNextTokenIs(TID_EOL)) {
      Raise("end of line expected after the wait statement.");
    }
    macNextToken();
  });
}

void CMacroStatementWait::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), "Wait");
  msrc.Append(" ");
  macWriteBoolOperand(msrc, ms_pbmeExpression.get());
}

// The starting call only blocks the thread, without testing the condition. Later calls test it:
// while it is false the thread stays blocked, and once it is true the block is lifted, the
// condition is told and the statement is done. Without a condition each call blocks again, so the
// wait does not end by itself.
BOOL CMacroStatementWait::Execute(BOOL bStarting) {
  CMacroThread *pmt = macGetCurrentThread();
  if (pmt == nullptr) return FALSE;
  if (ms_pbmeExpression != nullptr && !bStarting) {
    const BOOL bResult = ms_pbmeExpression->Evaluate();
    pmt->mt_bBlockedByWait = !bResult;
    if (bResult) ms_pbmeExpression->OnFulfilled();
    return bResult;
  }
  pmt->mt_bBlockedByWait = TRUE;
  return FALSE;
}

// Entering and leaving are passed on to the condition, so it hears of both ends of the wait as
// well as of its fulfilment.
void CMacroStatementWait::OnEnter() {
  if (ms_pbmeExpression != nullptr) ms_pbmeExpression->OnEnter();
}

void CMacroStatementWait::OnLeave() {
  if (ms_pbmeExpression != nullptr) ms_pbmeExpression->OnLeave();
}

void CMacroStatementNotify::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_poeEventSender != nullptr) ms_poeEventSender->CollectVariables(aidVars);
}

void CMacroStatementNotify::Accept(CMacroSegmentVisitor &v) {
  if (ms_poeEventSender != nullptr) ms_poeEventSender->Accept(v);
  v.Visit(this);
}

// Reads "object.Event" up to the line end. The marker gets the object's static type, from which
// the editor takes the events to offer.
void CMacroStatementNotify::Parse() {
  Guarded([&] {
    ms_poeEventSender.reset(macParseObjectOperand(FALSE));
    if (!macNextTokenIs(TID_MOP_DOT)) Raise("'.' expected after object name.");
    CToken *ptok = ParseMemberName(ms_idEvent, "Event name expected after '.'.");
    auto *pmsm = memNew<CEventSourceMarker>();
    if (ms_poeEventSender != nullptr) pmsm->esm_pdtType = ms_poeEventSender->GetStaticType();
    macMarkToken(pmsm, *ptok);
    RequireLineEnd("end of line expected after the send event statement.");
  });
}

void CMacroStatementNotify::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), "Send event");
  msrc.Append(" ");
  macWriteObjectOperand(msrc, ms_poeEventSender.get());
  msrc.Append(".");
  auto *pmsm = memNew<CEventSourceMarker>();
  if (ms_poeEventSender != nullptr) pmsm->esm_pdtType = ms_poeEventSender->GetStaticType();
  msrc.AppendMarked(pmsm, ms_idEvent.IsEmpty() ? "?" : ms_idEvent.ConstData());
}

BOOL CMacroStatementNotify::Execute(BOOL) {
  CVariant vnt;
  if (ms_poeEventSender != nullptr) ms_poeEventSender->Evaluate(vnt);
  if (vnt.IsHANDLE()) {
    // A single handle is passed on even if it yields no object, so macSendEvent may receive null
    // here; entries of an array without an object are skipped below.
    macSendEvent(ObjectOf(vnt.GetHandle()), ms_idEvent);
  } else if (vnt.IsMetaHandleArray()) {
    for (const CMetaHandle &mh : CVariant::GetMetaHandleArray(vnt)) {
      if (CObject *pob = ObjectOf(mh)) macSendEvent(pob, ms_idEvent);
    }
  }
  // Sending never holds the macro, and a value that is neither a handle nor an array sends
  // nothing.
  return TRUE;
}

// A statement stored with plain text gets a string constant as its value, because Execute and
// WriteSource look only at ms_poeValue. Clearing the text keeps a second call from replacing that
// value.
void CMacroStatementPrint::AfterLoad() {
  if (ms_strText.IsEmpty()) return;
  ms_poeValue = macNew<CStringConstObjectExpression>(ms_strText);
  ms_strText = "";
}

void CMacroStatementPrint::Parse() {
  Guarded([&] {
    macNextToken();
    macParseObjectExpression(ms_poeValue, macParseExpression(0));
    StepOverLineEnd();
  });
}

void CMacroStatementPrint::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), "Print");
  msrc.Append(" ");
  if (ms_poeValue != nullptr) {
    ms_poeValue->WriteSource(msrc);
  } else {
    // A missing value is written as "?", so the line keeps its shape and can be filled in.
    msrc.Append("?");
  }
}

BOOL CMacroStatementPrint::Execute(BOOL) {
  if (ms_poeValue == nullptr) return TRUE;
  CVariant vnt;
  ms_poeValue->Evaluate(vnt);
  // The first message reads "Macro0: ..." and the second "Macro1: ...". A statement without a
  // value returns earlier and uses up no number.
  conInfo("Macro%1: %2\n", _ctPrints, vnt.ToString().ConstData());
  _ctPrints++;
  return TRUE;
}

// ------------------------------------------------------------------------------------------------------------ If

void CMacroStatementIf::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (if_pbmeCondition != nullptr) if_pbmeCondition->CollectVariables(aidVars);
  if (if_pmsStatementBlock != nullptr) if_pmsStatementBlock->CollectVariables(aidVars);
  for (auto &pifc : if_cifcClauses) {
    if (pifc->ifc_pbmeCondition != nullptr) pifc->ifc_pbmeCondition->CollectVariables(aidVars);
    if (pifc->ifc_pmsStatementBlock != nullptr) pifc->ifc_pmsStatementBlock->CollectVariables(aidVars);
  }
  if (if_pifcElseClause != nullptr && if_pifcElseClause->ifc_pmsStatementBlock != nullptr) {
    if_pifcElseClause->ifc_pmsStatementBlock->CollectVariables(aidVars);
  }
}

void CMacroStatementIf::Accept(CMacroSegmentVisitor &v) {
  if (if_pbmeCondition != nullptr) if_pbmeCondition->Accept(v);
  if (if_pmsStatementBlock != nullptr) if_pmsStatementBlock->Accept(v);
  for (auto &pifc : if_cifcClauses) {
    if (pifc->ifc_pbmeCondition != nullptr) pifc->ifc_pbmeCondition->Accept(v);
    if (pifc->ifc_pmsStatementBlock != nullptr) pifc->ifc_pmsStatementBlock->Accept(v);
  }
  if (if_pifcElseClause != nullptr && if_pifcElseClause->ifc_pmsStatementBlock != nullptr) {
    if_pifcElseClause->ifc_pmsStatementBlock->Accept(v);
  }
  v.Visit(this);
}

// Each block gets the If itself as parent, not its clause. Next, NextAfterChild and Break find
// their way out of nested blocks through these links, so they must be set before the macro runs.
void CMacroStatementIf::AssignIDs() {
  macAssignChildIDs(if_pbmeCondition.get());
  if (if_pmsStatementBlock != nullptr) if_pmsStatementBlock->ms_pmsParent = this;
  macAssignChildIDs(if_pmsStatementBlock.get());
  for (auto &pifc : if_cifcClauses) {
    macAssignChildIDs(pifc->ifc_pbmeCondition.get());
    if (pifc->ifc_pmsStatementBlock != nullptr) pifc->ifc_pmsStatementBlock->ms_pmsParent = this;
    macAssignChildIDs(pifc->ifc_pmsStatementBlock.get());
  }
  if (if_pifcElseClause != nullptr && if_pifcElseClause->ifc_pmsStatementBlock != nullptr) {
    if_pifcElseClause->ifc_pmsStatementBlock->ms_pmsParent = this;
    macAssignChildIDs(if_pifcElseClause->ifc_pmsStatementBlock.get());
  }
}

void CMacroStatementIf::OnEnter() {
  if (if_pbmeCondition != nullptr) if_pbmeCondition->OnEnter();
}

void CMacroStatementIf::OnLeave() {
  if (if_pbmeCondition != nullptr) if_pbmeCondition->OnLeave();
}

// A statement stored with a single condition and block is turned into one with a first clause,
// since Next and WriteSource go by the clauses. With clauses present nothing is moved, so a
// repeated call changes nothing.
void CMacroStatementIf::AfterLoad() {
  if (!if_cifcClauses.empty()) return;
  auto pifc = macNew<CMacroStatementIfClause>();
  pifc->ifc_pbmeCondition = std::move(if_pbmeCondition);
  pifc->ifc_pmsStatementBlock = std::move(if_pmsStatementBlock);
  if_cifcClauses.push_back(std::move(pifc));
}

// Each pass of the loop reads one condition and its block. "If a {} else If b {} else {}" gives
// two entries in if_cifcClauses, and the last block goes to if_pifcElseClause.
void CMacroStatementIf::Parse() {
  Guarded([&] {
    for (;;) {
      auto pifc = macNew<CMacroStatementIfClause>();
      // Steps over the "If" keyword, which is current both on entry and when the loop comes round
      // after "else If".
      macNextToken();
      macParseBoolExpression(pifc->ifc_pbmeCondition, macParseExpression(0));
      pifc->ifc_pmsStatementBlock = ParseSubBlock("statement block missing for an 'if' statement.", TRUE);
      if_cifcClauses.push_back(std::move(pifc));
      // Parsing a block leaves the token after its closing brace current, so "else" is looked for
      // there and not in the next token.
      if (macCurrentToken()->tok_iKind != TID_MKWD_ELSE) break;
      if (macNextToken()->tok_iKind == TID_MKWD_IF) continue;
      // The token after "else" was read only to look for "If". It is put back because
      // ParseSubBlock, called with FALSE, reads the brace itself.
      macUngetToken(1);
      auto pElse = macNew<CMacroStatementIfClause>();
      pElse->ifc_pbmeCondition = macNew<CTrueMacroExpression>();
      pElse->ifc_pmsStatementBlock = ParseSubBlock("statement block missing for an 'if' statement.", FALSE);
      if_pifcElseClause = std::move(pElse);
      break;
    }
    StepOverLineEnd();
  });
}

// Further clauses are joined by " else ", giving the "else If" form that Parse reads back into the
// same clauses.
void CMacroStatementIf::WriteSource(CMacroSource &msrc) {
  for (size_t i = 0; i < if_cifcClauses.size(); i++) {
    CMacroStatementIfClause &ifc = *if_cifcClauses[i];
    if (i > 0) msrc.Append(" else ");
    msrc.Append("If ");
    macWriteBoolOperand(msrc, ifc.ifc_pbmeCondition.get());
    msrc.Append(" ");
    if (ifc.ifc_pmsStatementBlock != nullptr) ifc.ifc_pmsStatementBlock->WriteSource(msrc);
  }
  if (if_pifcElseClause != nullptr && if_pifcElseClause->ifc_pmsStatementBlock != nullptr) {
    msrc.Append(" else ");
    if_pifcElseClause->ifc_pmsStatementBlock->WriteSource(msrc);
  }
}

// Conditions are tested in order, and the first true one that has a block makes that block
// current; conditions after it are not evaluated.
BOOL CMacroStatementIf::Next() {
  BOOL bAnyCondition = FALSE;
  for (auto &pifc : if_cifcClauses) {
    // A clause whose condition is still blank is passed over and does not count as tested.
    if (pifc->ifc_pbmeCondition == nullptr) continue;
    bAnyCondition = TRUE;
    if (pifc->ifc_pbmeCondition->Evaluate() && pifc->ifc_pmsStatementBlock != nullptr) {
      macSetCurrentStatement(pifc->ifc_pmsStatementBlock.get());
      return TRUE;
    }
  }
  // The else block runs only if at least one condition could be tested. An If whose conditions are
  // all blank therefore runs nothing and goes on with the statement after it.
  if (bAnyCondition && if_pifcElseClause != nullptr && if_pifcElseClause->ifc_pmsStatementBlock != nullptr) {
    macSetCurrentStatement(if_pifcElseClause->ifc_pmsStatementBlock.get());
    return TRUE;
  }
  return ms_pmsParent != nullptr ? ms_pmsParent->NextAfterChild() : FALSE;
}

// Called when the chosen block has ended. No condition is tested again: the If becomes current and
// its parent moves on, or FALSE is returned if it has none.
BOOL CMacroStatementIf::NextAfterChild() {
  macSetCurrentStatementDirect(this);
  return ms_pmsParent != nullptr ? ms_pmsParent->NextAfterChild() : FALSE;
}

// ------------------------------------------------------------------------------------------------------- Foreach

class CMacroStatementForeachInstance : public CMacroStatementInstance {
  MD_DECLARE_CLASS(CMacroStatementForeachInstance)
public:
  // Set from the group variable when the loop starts. Advance takes the handles from here and does
  // not look the variable up again during the loop.
  CVariant msi_vntGroupVar;
  // Index of the handle that the iterator stands for; -1 before the first, because Advance counts
  // up before it looks.
  INDEX msi_iCurrent = -1;
};

MD_MODULE("Engine");

MD_BEGIN_CLASS(CMacroStatementForeachInstance, CMacroStatementInstance, 1, MDO_CREATABLE)
  MD_MEMBER(msi_vntGroupVar, "1")
  MD_MEMBER(msi_iCurrent, "2")
MD_END_CLASS();

namespace {

// Reads a variable name after a loop keyword: "?" or an identifier, with its marker.
void ParseLoopVariable(IDENT &idVar, const char *strMissing) {
  CToken *ptok = macNextToken();
  if (ptok->tok_iKind == TID_MOP_QUESTION) {
    idVar = IDENT();
    macMarkToken(memNew<CErrorVarSourceMarker>(), *ptok);
  } else if (ptok->tok_iKind == TID_IDENTIFIER) {
    idVar = IDENT(ptok->tok_strText.ConstData());
    macMarkToken(VarMarker(idVar), *ptok);
    // The name is recorded before Foreach sets a type for it.
    macAddHintedVar(idVar);
  } else {
    Raise(strMissing);
  }
}
} // namespace

// The loop position lives in an instance and not in the statement, which is part of the program
// and carries no state of a run.
CMacroStatementInstance *CMacroStatementForeach::NewInstance() const { return memNew<CMacroStatementForeachInstance>(); }

void CMacroStatementForeach::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_pmsStatementBlock != nullptr) ms_pmsStatementBlock->CollectVariables(aidVars);
}

void CMacroStatementForeach::Accept(CMacroSegmentVisitor &v) {
  if (ms_pmsStatementBlock != nullptr) ms_pmsStatementBlock->Accept(v);
  v.Visit(this);
}

void CMacroStatementForeach::AssignIDs() {
  if (ms_pmsStatementBlock == nullptr) return;
  ms_pmsStatementBlock->ms_pmsParent = this;
  macAssignChildIDs(ms_pmsStatementBlock.get());
}

void CMacroStatementForeach::Parse() {
  Guarded([&] {
    ParseLoopVariable(ms_idIteratorVar, "name of the iterator var expected after 'foreach'.");
    if (!macNextTokenIs(TID_MKWD_IN)) Raise("'in' expected after 'foreach' iterator.");
    ParseLoopVariable(ms_idGroupVar, "name of the group var expected after 'in'.");
    if (!ms_idGroupVar.IsEmpty()) {
      // The iterator takes the hinted type of the group variable. This comes before the block is
      // parsed, so expressions inside it can already use that type.
      if (CDataType *pdtGroup = macGetVarHintType(ms_idGroupVar)) {
        macSetHintedVarType(ms_idIteratorVar, pdtGroup->GetName());
      }
    }
    ms_pmsStatementBlock = ParseSubBlock("statement block missing for a 'foreach' statement.", FALSE);
    StepOverLineEnd();
  });
}

void CMacroStatementForeach::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), "foreach");
  msrc.Append(" ");
  WriteVarName(msrc, ms_idIteratorVar);
  msrc.Append(" ");
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), "in");
  msrc.Append(" ");
  WriteVarName(msrc, ms_idGroupVar);
  msrc.Append(" ");
  if (ms_pmsStatementBlock != nullptr) ms_pmsStatementBlock->WriteSource(msrc);
}

// Moves to the next handle that still has an object and stores it in the iterator variable. With
// three handles and the middle one dead, successive calls give index 0, then 2, then FALSE.
BOOL CMacroStatementForeach::Advance() {
  BOOL bCreated = FALSE;
  auto *pmsi = static_cast<CMacroStatementForeachInstance *>(macGetStatementInstance(this, bCreated));
  CMacroThread *pmt = macGetCurrentThread();
  if (pmsi == nullptr || pmt == nullptr) return FALSE;
  const INDEX ct = CVariant::GetMetaHandleCount(pmsi->msi_vntGroupVar);
  for (pmsi->msi_iCurrent++; pmsi->msi_iCurrent < ct; pmsi->msi_iCurrent++) {
    const CMetaHandle mh = CVariant::GetMetaHandleAt(pmsi->msi_vntGroupVar, pmsi->msi_iCurrent);
    if (mh.GetDataType() == nullptr || mh.GetObject() == nullptr) continue;
    pmt->SetVariable(ms_idIteratorVar, CVariant::FromHandle(mh));
    return TRUE;
  }
  return FALSE;
}

// On a further handle the block is entered again; otherwise the loop becomes current and its
// parent goes on behind it. An empty array thus never enters the block.
BOOL CMacroStatementForeach::Continue() {
  if (Advance() && ms_pmsStatementBlock != nullptr) {
    macSetCurrentStatementDirect(ms_pmsStatementBlock.get());
    return TRUE;
  }
  macSetCurrentStatementDirect(this);
  return ms_pmsParent != nullptr ? ms_pmsParent->NextAfterChild() : FALSE;
}

BOOL CMacroStatementForeach::Next() {
  CMacroThread *pmt = macGetCurrentThread();
  CVariant vntGroup;
  if (pmt != nullptr) pmt->GetVariableValue(ms_idGroupVar, vntGroup);
  // A group variable that is unset or not an array of handles skips the loop as if it were empty.
  if (!vntGroup.IsMetaHandleArray()) {
    macSetCurrentStatementDirect(this);
    return ms_pmsParent != nullptr ? ms_pmsParent->NextAfterChild() : FALSE;
  }
  BOOL bCreated = FALSE;
  auto *pmsi = static_cast<CMacroStatementForeachInstance *>(macGetStatementInstance(this, bCreated));
  if (pmsi != nullptr) {
    // An instance left from an earlier pass through this statement is set back as well, so a loop
    // inside another loop starts from its first handle each time.
    pmsi->msi_vntGroupVar = vntGroup;
    pmsi->msi_iCurrent = -1;
  }
  return Continue();
}

// The end of the block leads to the next handle, not past the loop.
BOOL CMacroStatementForeach::NextAfterChild() { return Continue(); }

// Drops the stored array and position. Break calls this too when it leaves the loop early.
void CMacroStatementForeach::OnLeave() { macRemoveStatementInstance(this); }

// ----------------------------------------------------------------------------------------------------------- For

void CMacroStatementFor::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_poeInitializer != nullptr) ms_poeInitializer->CollectVariables(aidVars);
  if (ms_pbmeCondition != nullptr) ms_pbmeCondition->CollectVariables(aidVars);
  if (ms_poeStepper != nullptr) ms_poeStepper->CollectVariables(aidVars);
  if (ms_pmsStatementBlock != nullptr) ms_pmsStatementBlock->CollectVariables(aidVars);
}

void CMacroStatementFor::Accept(CMacroSegmentVisitor &v) {
  if (ms_poeInitializer != nullptr) ms_poeInitializer->Accept(v);
  if (ms_pbmeCondition != nullptr) ms_pbmeCondition->Accept(v);
  if (ms_poeStepper != nullptr) ms_poeStepper->Accept(v);
  if (ms_pmsStatementBlock != nullptr) ms_pmsStatementBlock->Accept(v);
  v.Visit(this);
}

// The block's parent link is what brings control back to NextAfterChild at the end of each pass.
void CMacroStatementFor::AssignIDs() {
  macAssignChildIDs(ms_poeInitializer.get());
  macAssignChildIDs(ms_pbmeCondition.get());
  macAssignChildIDs(ms_poeStepper.get());
  if (ms_pmsStatementBlock != nullptr) ms_pmsStatementBlock->ms_pmsParent = this;
  macAssignChildIDs(ms_pmsStatementBlock.get());
}

// Each expression parser stops on the token after its expression, so separators and the closing
// bracket are checked as the current token. The opening brace is not read by then, hence FALSE for
// ParseSubBlock.
void CMacroStatementFor::Parse() {
  Guarded([&] {
    if (!macNextTokenIs(TID_MOP_BR_ROUND_OPEN)) Raise("open brace expected after 'For'.");
    macNextToken();
    macParseObjectExpression(ms_poeInitializer, macParseExpression(0));
    if (macCurrentToken()->tok_iKind != TID_MOP_SEMICOLON) Raise("';' expected after 'For' initialization expression.");
    macNextToken();
    macParseBoolExpression(ms_pbmeCondition, macParseExpression(0));
    if (macCurrentToken()->tok_iKind != TID_MOP_SEMICOLON) Raise("';' expected after 'For' condition expression.");
    macNextToken();
    macParseObjectExpression(ms_poeStepper, macParseExpression(0));
    if (macCurrentToken()->tok_iKind != TID_MOP_BR_ROUND_CLOSED) {
      Raise("Closed bracket expected after 'For' stepper expression.");
    }
    ms_pmsStatementBlock = ParseSubBlock("statement block missing for a 'for' statement.", FALSE);
    StepOverLineEnd();
  });
}

void CMacroStatementFor::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), "for (");
  macWriteObjectOperand(msrc, ms_poeInitializer.get());
  msrc.Append("; ");
  if (ms_pbmeCondition != nullptr) {
    ms_pbmeCondition->WriteSource(msrc);
  } else {
    msrc.AppendMarked(memNew<CObjectExpressionSourceMarker>(), "?");
  }
  msrc.Append("; ");
  macWriteObjectOperand(msrc, ms_poeStepper.get());
  msrc.Append(") ");
  if (ms_pmsStatementBlock != nullptr) ms_pmsStatementBlock->WriteSource(msrc);
}

// Run before every pass. A missing condition or block counts as false and ends the loop, so a
// half-written For does not run for ever.
BOOL CMacroStatementFor::TestAndEnter() {
  if (ms_pmsStatementBlock != nullptr && ms_pbmeCondition != nullptr && ms_pbmeCondition->Evaluate()) {
    macSetCurrentStatementDirect(ms_pmsStatementBlock.get());
    return TRUE;
  }
  macSetCurrentStatementDirect(this);
  return ms_pmsParent != nullptr ? ms_pmsParent->NextAfterChild() : FALSE;
}

// The initializer is evaluated for its effect only and its value is dropped. If it sets a counter
// to 0, the condition asks for less than 2 and the stepper adds 1, the block runs twice and the
// condition is tested three times.
BOOL CMacroStatementFor::Next() {
  if (ms_poeInitializer != nullptr) {
    CVariant vnt;
    ms_poeInitializer->Evaluate(vnt);
  }
  return TestAndEnter();
}

// Called at the end of a pass: first the stepper, then the test. The initializer is not evaluated
// again.
BOOL CMacroStatementFor::NextAfterChild() {
  if (ms_poeStepper != nullptr) {
    CVariant vnt;
    ms_poeStepper->Evaluate(vnt);
  }
  return TestAndEnter();
}

// ---------------------------------------------------------------------------------- Break, ExitThread, ExitAll

void CMacroStatementKeyword::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), GetKeyword());
}

// Starts on the keyword itself and steps over it and a line end behind it. Any other token is left
// current for the caller.
void CMacroStatementKeyword::Parse() {
  if (macNextToken()->tok_iKind == TID_EOL) macNextToken();
}

// Looks up through the parents for the nearest loop, so a Break inside an If leaves the loop
// around that If. Outside any loop it behaves like an ordinary statement.
BOOL CMacroStatementBreak::Next() {
  CMacroStatement *pmsLoop = ms_pmsParent;
  while (pmsLoop != nullptr && !pmsLoop->IsLoop()) pmsLoop = pmsLoop->ms_pmsParent;
  if (pmsLoop == nullptr) return CMacroStatement::Next();
  // Everything between the Break and the loop, the loop included, is left from the inside out,
  // which lets a Foreach remove its instance.
  for (CMacroStatement *pms = ms_pmsParent; pms != nullptr; pms = pms->ms_pmsParent) {
    pms->OnLeave();
    if (pms == pmsLoop) break;
  }
  macSetCurrentStatementDirect(pmsLoop);
  // The loop's parent is asked, not the loop: the loop's own NextAfterChild would begin another
  // pass.
  return pmsLoop->ms_pmsParent != nullptr ? pmsLoop->ms_pmsParent->NextAfterChild() : FALSE;
}

// Only the current thread is finished; other threads of the interpreter are not touched here.
BOOL CMacroStatementExitThread::Execute(BOOL) {
  if (CMacroThread *pmt = macGetCurrentThread()) pmt->Finish();
  return TRUE;
}

BOOL CMacroStatementExitAllThreads::Execute(BOOL) {
  if (CMacroInterpreterImp *pmii = macGetCurrentInterpreterImp()) pmii->FinishAllThreads();
  return FALSE;
}

// ----------------------------------------------------------------------------------------- declarations, assigns

void CVarTypeHintStatement::CollectVariables(std::vector<IDENT> &aidVars) {
  if (!ms_idVar.IsEmpty()) aidVars.push_back(ms_idVar);
}

void CVarTypeHintStatement::Parse() {
  Guarded([&] {
    // Parsing starts on the keyword, "global" or "var". A global declaration needs "var" as its
    // second word.
    ms_bGlobal = macCurrentToken()->tok_iKind == TID_MKWD_GLOBAL;
    if (ms_bGlobal && !macNextTokenIs(TID_MKWD_VAR)) Raise("'var' expected after 'global'.");
    CToken *ptokType = macNextToken();
    macMarkToken(memNew<CStringSourceMarker>(), *ptokType);
    if (ptokType->tok_iKind == TID_IDENTIFIER) {
      ms_idTypeName = IDENT(ptokType->tok_strText.ConstData());
    } else if (ptokType->tok_iKind != TID_MOP_QUESTION) {
      Raise("data type name expected after 'var'.");
    }
    CToken *ptokVar = macNextToken();
    if (ptokVar->tok_iKind == TID_MOP_QUESTION) {
      macMarkToken(memNew<CErrorVarSourceMarker>(), *ptokVar);
    } else if (ptokVar->tok_iKind == TID_IDENTIFIER) {
      ms_idVar = IDENT(ptokVar->tok_strText.ConstData());
      macMarkToken(VarMarker(ms_idVar), *ptokVar);
      // The variable is added first and typed second, because a type is only kept for a name
      // already recorded.
      macAddHintedVar(ms_idVar);
      macSetHintedVarType(ms_idVar, ms_idTypeName);
    } else {
      Raise("variable name expected after data type.");
    }
    // The type is looked up after both tokens are marked, so a line with an unknown type name
    // still has its markers when the error is raised.
    CDataType *pdt = ms_idTypeName.IsEmpty() ? nullptr : mdtFindType(ms_idTypeName);
    if (pdt == nullptr) {
      macThrowParseError(strPrintF("%1 is an unknown data type.", ms_idTypeName.ConstData()), macGetCurrentLine());
    }
    if (macEnvHasVariable(ms_idVar)) {
      // Where the environment knows the variable, it gets an empty handle of the declared type, so
      // it has the type before it has an object.
      macEnvSetVariable(ms_idVar, CVariant::FromHandle(CMetaHandle(nullptr, pdt)));
      macEnvSetVariableType(ms_idVar, pdt);
    }
    if (macNextToken()->tok_iKind == TID_EOL) macNextToken();
  });
}

void CVarTypeHintStatement::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), ms_bGlobal ? "global var " : "var ");
  msrc.AppendMarked(memNew<CStringSourceMarker>(),
                    CString(ms_idTypeName.IsEmpty() ? "?" : ms_idTypeName.ConstData()) + " ");
  msrc.AppendMarked(memNew<CVarSourceMarker>(ms_idVar), ms_idVar.IsEmpty() ? "?" : ms_idVar.ConstData());
}

// A global starts out as an empty value, and running the declaration again empties it. A plain
// "var" does nothing at run time; it only informs the parser and the editor.
BOOL CVarTypeHintStatement::Execute(BOOL) {
  if (ms_bGlobal) {
    if (CMacroInterpreterImp *pmii = macGetCurrentInterpreterImp()) pmii->SetGlobalVariable(ms_idVar, CVariant());
  }
  return TRUE;
}

// Reports the variable assigned to; those used in the value are reported by CollectChildVariables.
void CVarAssignmentStatement::CollectVariables(std::vector<IDENT> &aidVars) {
  if (!ms_idVar.IsEmpty()) aidVars.push_back(ms_idVar);
}

void CVarAssignmentStatement::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (ms_poeValue != nullptr) ms_poeValue->CollectVariables(aidVars);
}

void CVarAssignmentStatement::Accept(CMacroSegmentVisitor &v) {
  if (ms_poeValue != nullptr) ms_poeValue->Accept(v);
  v.Visit(this);
}

// Starts on the assignment sign. ms_idVar is not read here and must have been set already.
void CVarAssignmentStatement::Parse() {
  Guarded([&] {
    macMarkToken(memNew<CStatementSourceMarker>(), *macCurrentToken());
    macNextToken();
    macParseObjectExpression(ms_poeValue, macParseExpression(0));
    if (ms_poeValue != nullptr && macEnvHasVariable(ms_idVar)) {
      // The variable takes on the static type of the value, so lines parsed later see it with the
      // type last assigned.
      macEnvSetVariableType(ms_idVar, ms_poeValue->GetStaticType());
    }
    StepOverLineEnd();
  });
}

// No blanks are written around the sign, so the text reads "name=value", with "?" for a name not
// filled in.
void CVarAssignmentStatement::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CVarSourceMarker>(ms_idVar), ms_idVar.IsEmpty() ? "?" : ms_idVar.ConstData());
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), "=");
  macWriteObjectOperand(msrc, ms_poeValue.get());
}

BOOL CVarAssignmentStatement::Execute(BOOL) {
  if (ms_idVar.IsEmpty() || ms_poeValue == nullptr) return TRUE;
  CVariant vnt;
  ms_poeValue->Evaluate(vnt);
  CMacroInterpreterImp *pmii = macGetCurrentInterpreterImp();
  // A global of that name wins over a thread variable. Without a declared global the value goes to
  // the current thread, and other threads do not see it through this assignment.
  if (pmii != nullptr && pmii->HasGlobalVariable(ms_idVar)) {
    pmii->SetGlobalVariable(ms_idVar, vnt);
  } else if (CMacroThread *pmt = macGetCurrentThread()) {
    pmt->SetVariable(ms_idVar, vnt);
  }
  return TRUE;
}
