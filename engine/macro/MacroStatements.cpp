// The statement base, the block with its On-handlers, the dispatcher that turns the first token of a line
// into a statement, and the placeholders that keep comments, blank lines and unparsable lines.

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/macro/MacroParse.h"

#include "core/base/Exception.h"

#include <memory>

namespace {

// Blocks nest the parser's recursion as brackets do; hostile text must end in an error.
constexpr INDEX MAX_BLOCK_DEPTH = 100;
INDEX _ctBlockDepth = 0;

struct CBlockDepthGuard {
  CBlockDepthGuard() {
    if (_ctBlockDepth >= MAX_BLOCK_DEPTH) {
      macThrowParseError("Statement blocks nested too deeply.", macGetCurrentLine());
    }
    _ctBlockDepth++;
  }
  ~CBlockDepthGuard() { _ctBlockDepth--; }
  CBlockDepthGuard(const CBlockDepthGuard &) = delete;
  CBlockDepthGuard &operator=(const CBlockDepthGuard &) = delete;
};

CString Trimmed(const CString &str) {
  CString strCopy = str;
  strCopy.ReplaceSubstr("\n", "");
  strCopy.TrimSpaces();
  return strCopy;
}

} // namespace

// ------------------------------------------------------------------------------------------------------- base

void CMacroStatement::CheckHandlers() {
  CheckOwnHandlers();
  if (ms_pmsParent != nullptr) ms_pmsParent->CheckHandlers();
}

BOOL CMacroStatement::Next() { return ms_pmsParent != nullptr ? ms_pmsParent->NextAfterChild() : FALSE; }

// ---------------------------------------------------------------------------------------------------- handlers

void COnHandler::CollectChildVariables(std::vector<IDENT> &aidVars) {
  if (oh_pbmeExpression != nullptr) oh_pbmeExpression->CollectVariables(aidVars);
  if (oh_pmsStatementBlock != nullptr) oh_pmsStatementBlock->CollectVariables(aidVars);
}

void COnHandler::Accept(CMacroSegmentVisitor &v) {
  if (oh_pbmeExpression != nullptr) oh_pbmeExpression->Accept(v);
  if (oh_pmsStatementBlock != nullptr) oh_pmsStatementBlock->Accept(v);
  v.Visit(this);
}

void COnHandler::AssignIDs() {
  macAssignChildIDs(oh_pbmeExpression.get());
  macAssignChildIDs(oh_pmsStatementBlock.get());
}

void COnHandler::WriteSource(CMacroSource &msrc) {
  msrc.Append("On ");
  macWriteBoolOperand(msrc, oh_pbmeExpression.get());
  msrc.Append(" do ");
  if (oh_pmsStatementBlock != nullptr) oh_pmsStatementBlock->WriteSource(msrc);
}

void COnHandlerError::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementErrorMarker>(), ms_strRestOfLine);
  msrc.Append(" ");
}

// ------------------------------------------------------------------------------------------------------ block

void CMacroStatementBlock::CollectChildVariables(std::vector<IDENT> &aidVars) {
  for (auto &poh : mp_cOnHandlers) poh->CollectVariables(aidVars);
  for (auto &pms : mp_cStatements) pms->CollectVariables(aidVars);
}

void CMacroStatementBlock::Accept(CMacroSegmentVisitor &v) {
  for (auto &poh : mp_cOnHandlers) poh->Accept(v);
  for (auto &pms : mp_cStatements) pms->Accept(v);
  v.Visit(this);
}

void CMacroStatementBlock::AssignIDs() {
  for (auto &poh : mp_cOnHandlers) macAssignChildIDs(poh);
  INDEX iIndex = 0;
  for (auto &pms : mp_cStatements) {
    pms->ms_pmsParent = this;
    pms->ms_iIndexInBlock = iIndex++;
    macAssignChildIDs(pms);
  }
}

BOOL CMacroStatementBlock::Execute(BOOL) {
  if (mp_cStatements.empty()) return TRUE;
  CMacroStatement *pmsFirst = mp_cStatements.front();
  macSetCurrentStatementDirect(pmsFirst);
  return pmsFirst->Execute(TRUE);
}

BOOL CMacroStatementBlock::NextAfterChild() {
  CMacroThread *pmt = macGetCurrentThread();
  if (pmt == nullptr) return FALSE;
  // Read once: the current statement is a handle, and every read of it is a look-up in the handle table.
  const INDEX i = FindStatement(pmt->GetCurrentStatement());
  if (i >= 0 && i + 1 < INDEX(mp_cStatements.size())) {
    macSetCurrentStatement(mp_cStatements[i + 1]);
    return TRUE;
  }
  macSetCurrentStatementDirect(this);
  return Next();
}

INDEX CMacroStatementBlock::FindStatement(CMacroStatement *pms) {
  if (pms == nullptr) return -1;
  const INDEX ctStatements = INDEX(mp_cStatements.size());
  const INDEX iKnown = pms->ms_iIndexInBlock;
  if (iKnown >= 0 && iKnown < ctStatements && mp_cStatements[iKnown] == pms) return iKnown;
  // The list was changed since the places were given (or never numbered): number it again, once.
  INDEX iFound = -1;
  for (INDEX i = 0; i < ctStatements; i++) {
    CMacroStatement *pmsAt = mp_cStatements[i];
    pmsAt->ms_iIndexInBlock = i;
    if (iFound < 0 && pmsAt == pms) iFound = i;
  }
  return iFound;
}

void CMacroStatementBlock::OnEnter() {
  for (auto &poh : mp_cOnHandlers) {
    if (poh->oh_pbmeExpression != nullptr) poh->oh_pbmeExpression->OnEnter();
  }
  if (!mp_cStatements.empty()) mp_cStatements.front()->OnEnter();
}

void CMacroStatementBlock::OnLeave() {
  for (auto &poh : mp_cOnHandlers) {
    if (poh->oh_pbmeExpression != nullptr) poh->oh_pbmeExpression->OnLeave();
  }
}

void CMacroStatementBlock::CheckOwnHandlers() {
  CMacroThread *pmt = macGetCurrentThread();
  CMacroInterpreterImp *pmii = macGetCurrentInterpreterImp();
  if (pmt == nullptr || pmii == nullptr) return;
  for (auto &poh : mp_cOnHandlers) {
    if (poh->oh_pbmeExpression == nullptr || !poh->oh_pbmeExpression->Evaluate()) continue;
    pmii->StartThread(macGetCurrentRunProgram(), poh->oh_pmsStatementBlock.get(), pmt->mt_vntThis, FALSE);
  }
}

void CMacroStatementBlock::WriteSource(CMacroSource &msrc) {
  msrc.Append("{");
  msrc.NewLine();
  msrc.Indent();
  for (auto &pms : mp_cStatements) {
    pms->WriteSource(msrc);
    msrc.NewLine();
  }
  msrc.Unindent();
  msrc.Append("}");
  for (auto &poh : mp_cOnHandlers) {
    msrc.Append(" ");
    poh->WriteSource(msrc);
  }
}

void CMacroStatementBlock::Parse() {
  CBlockDepthGuard bdg;
  const INDEX iKind = macCurrentToken()->tok_iKind;
  // Entered on the "{" (or on the line end after it): the line end that closes the "{" line is not a
  // statement.
  if (iKind == TID_MOP_BR_CURLY_OPEN || iKind == TID_EOL) {
    if (macNextTokenIs(TID_EOL)) macNextToken();
  }
  ParseStatements();
  if (mp_bCanHaveOnHandlers) ParseOnHandlers();
}

void CMacroStatementBlock::ParseStatements() {
  std::unordered_set<std::string> setErrorKinds;
  for (;;) {
    CToken *ptok = macCurrentToken();
    if (ptok->tok_iKind == TID_MOP_BR_CURLY_CLOSED || ptok->tok_iKind == TID_EOF) break;
    // Read again so that the recorded span is that of this token, with the spaces in front of it.
    macRereadToken();
    ptok = macCurrentToken();
    const CString strFirst = macGetCurrentTokenText();
    const INDEX iAfterFirst = macGetTokenEnd();
    PStatement pms;
    try {
      pms.reset(macParseStatement(ptok));
      if (ptok->tok_iKind == TID_EOL || ptok->tok_iKind == TID_COMMENT) {
        CToken *ptokNext = macNextToken();
        // A comment's own line end belongs to it, or every comment line would gain a blank line.
        if (ptok->tok_iKind == TID_COMMENT && ptokNext->tok_iKind == TID_EOL) macNextToken();
      }
      if (pms != nullptr) pms->Parse();
    } catch (const CMacroException &ex) {
      CString strRest = macGetSourceText(iAfterFirst, macGetTokenEnd());
      CString strStatement;
      if (pms != nullptr) {
        strStatement = strFirst;
      } else {
        strRest = strFirst + strRest;
      }
      pms.reset();
      macSkipLineEnd();
      auto *pmse = memNew<CMacroStatementError>();
      pmse->ms_strStatement = Trimmed(strStatement);
      pmse->ms_strRestOfLine = Trimmed(strRest);
      pmse->ms_iMacroError = ex.GetErrorIndex();
      macNoteBlockError(setErrorKinds, ex.GetErrorIndex());
      pms.reset(pmse);
      // Whatever the error consumed, the loop must move on.
      if (macCurrentToken() == ptok) macNextToken();
    }
    mp_cStatements.push_back(std::move(pms));
  }
  if (macCurrentToken()->tok_iKind == TID_EOF) {
    macThrowParseError("'}' expected at the end of the statement block.", macGetCurrentLine());
  }
  macNextToken();
}

void CMacroStatementBlock::ParseOnHandlers() {
  for (;;) {
    CToken *ptok = macCurrentToken();
    if (ptok->tok_iKind == TID_EOL || ptok->tok_iKind == TID_EOF) break;
    macRereadToken();
    ptok = macCurrentToken();
    const INDEX iStart = macGetTokenStart();
    try {
      if (ptok->tok_iKind != TID_MKWD_ON) {
        macThrowParseError("'On' in handler definition expected.", macGetCurrentLine());
      }
      macNextToken();
      auto poh = macNew<COnHandler>();
      macParseBoolExpression(poh->oh_pbmeExpression, macParseExpression(0));
      if (macCurrentToken()->tok_iKind != TID_MKWD_DO) {
        macThrowParseError("'do' expected after boolean expression.", macGetCurrentLine());
      }
      if (!macNextTokenIs(TID_MOP_BR_CURLY_OPEN)) {
        macThrowParseError("statement block missing for an event hadler.", macGetCurrentLine());
      }
      poh->oh_pmsStatementBlock = macNew<CMacroStatementBlock>(FALSE);
      poh->oh_pmsStatementBlock->Parse();
      mp_cOnHandlers.push_back(std::move(poh));
    } catch (const CMacroException &ex) {
      CToken *ptokNow = macCurrentToken();
      const INDEX iEnd = ptokNow->tok_iKind == TID_MOP_BR_CURLY_OPEN ? macGetTokenStart() : macGetTokenEnd();
      const CString strText = macGetSourceText(iStart, iEnd);
      macSkipLineEnd();
      auto *pohe = memNew<COnHandlerError>();
      pohe->ms_strRestOfLine = Trimmed(strText);
      pohe->ms_iMacroError = ex.GetErrorIndex();
      mp_cOnHandlers.emplace_back(pohe);
      return;
    }
  }
  if (macCurrentToken()->tok_iKind == TID_EOL) macNextToken();
}

// ------------------------------------------------------------------------------------------------ placeholders

void CMacroStatementError::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CStatementSourceMarker>(), ms_strStatement);
  msrc.Append(" ");
  msrc.AppendMarked(memNew<CStatementErrorMarker>(), ms_strRestOfLine);
  msrc.Append(" ");
}

void CMacroStatementComment::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CCommentSourceMarker>(), ms_strCommentText);
}

// -------------------------------------------------------------------------------------------------- dispatcher

CMacroStatement *macParseStatement(CToken *ptok) {
  CMacroOwned<CMacroStatement> pms;
  CMacroSourceMarker *pmsm = nullptr;
  switch (ptok->tok_iKind) {
  case TID_MKWD_RUN: {
    auto pRun = macNew<CMacroStatementRunMacro>();
    if (macNextToken()->tok_iKind == TID_MKWD_EACH) {
      pRun->ms_bRunOnEach = TRUE;
    } else {
      macUngetToken(1);
    }
    pms = std::move(pRun);
    break;
  }
  case TID_MKWD_RUN_ASYNC: pms = macNew<CMacroStatementRunAsyncMacro>(); break;
  case TID_MKWD_ACTION: pms = macNew<CObjectActionStatement>(); break;
  case TID_MKWD_ACTION_ASYNC: pms = macNew<CObjectActionAsyncStatement>(); break;
  case TID_MKWD_VAR:
  case TID_MKWD_GLOBAL: pms = macNew<CVarTypeHintStatement>(); break;
  case TID_MKWD_WAIT: pms = macNew<CMacroStatementWait>(); break;
  case TID_MKWD_PRINT: pms = macNew<CMacroStatementPrint>(); break;
  case TID_MKWD_IF: pms = macNew<CMacroStatementIf>(); break;
  case TID_MKWD_FOREACH: pms = macNew<CMacroStatementForeach>(); break;
  case TID_MKWD_FOR: pms = macNew<CMacroStatementFor>(); break;
  case TID_MKWD_BREAK: pms = macNew<CMacroStatementBreak>(); break;
  case TID_MKWD_EXIT_THREAD: pms = macNew<CMacroStatementExitThread>(); break;
  case TID_MKWD_EXIT_ALL_THREADS: pms = macNew<CMacroStatementExitAllThreads>(); break;
  case TID_MKWD_SEND:
    if (macNextToken()->tok_iKind != TID_MKWD_EVENT) {
      macThrowParseError("'event' expected after 'Send'.", macGetCurrentLine());
    }
    pms = macNew<CMacroStatementNotify>();
    break;
  case TID_MOP_BR_CURLY_OPEN: pms = macNew<CMacroStatementBlock>(TRUE); break;
  case TID_MOP_QUESTION:
  case TID_IDENTIFIER: {
    const BOOL bNamed = ptok->tok_iKind == TID_IDENTIFIER;
    const IDENT idName = bNamed ? IDENT(ptok->tok_strText.ConstData()) : IDENT();
    if (bNamed) macAddHintedVar(idName);
    if (macNextToken()->tok_iKind != TID_MOP_ASSIGN) {
      macMarkToken(memNew<CStatementSourceMarker>(), *ptok);
      macUngetToken(1);
      macRereadToken();
      macThrowParseError("'=' expected after variable name.", macGetCurrentLine());
    }
    pms = macNew<CVarAssignmentStatement>(idName);
    break;
  }
  case TID_EOL: pms = macNew<CMacroStatementNewLine>(); break;
  case TID_COMMENT: {
    auto pComment = macNew<CMacroStatementComment>();
    pComment->ms_strCommentText = ptok->tok_strText;
    pms = std::move(pComment);
    break;
  }
  default: macThrowParseError("unknown statement type.", macGetCurrentLine());
  }

  switch (ptok->tok_iKind) {
  case TID_COMMENT: pmsm = memNew<CCommentSourceMarker>(); break;
  case TID_IDENTIFIER: {
    const IDENT idName(ptok->tok_strText.ConstData());
    if (macEnvHasVariable(idName)) {
      pmsm = macEnvIsVariableValid(idName) ? memNew<CVarSourceMarker>(idName) : memNew<CErrorVarSourceMarker>(idName);
    } else {
      pmsm = memNew<CErrorVarSourceMarker>();
    }
    break;
  }
  case TID_MOP_QUESTION: pmsm = memNew<CVarSourceMarker>(IDENT("?")); break;
  case TID_MOP_BR_CURLY_OPEN: break;
  default: pmsm = memNew<CStatementSourceMarker>(); break;
  }
  if (pmsm != nullptr) {
    macSetMarkerStart(*pmsm, *ptok);
    macSetMarkerEnd(*pmsm, *macCurrentToken());
    macAddMarker(pmsm);
  }
  return pms.release();
}
