/*
 * Turns script text into syntax trees by recursive descent, with precedence climbing for
 * expressions. The module loop reads one item at a time and hangs it under a root node that the
 * compiler keeps until its reset. The parse functions share the lexer's current token, so each has
 * to leave it where its caller expects: expressions and statements on the token after themselves,
 * blocks on their closing brace. Errors are logged and mark the parse as failed; a thrown one
 * unwinds to the nearest block or to the module loop, which skips ahead and goes on, so one run
 * can report several mistakes.
 */
#include "engine/script/ScriptCompiler.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Lexer.h"
#include "core/base/Memory.h"
#include "engine/script/ExpressionOperator.h"
#include "engine/script/ScriptTokens.h"

// ---- the compiler object and its reset ------------------------------------------------------------------

CScriptCompiler::CScriptCompiler() : sc_bParseOK(TRUE), sc_bInState(FALSE), sc_plexLexer(memNew<CLexer>()) {
  sc_apnParseResults.ssa_ctGrowStep = 16;
}

// The reset needs the lexer to delete its tokens, so the lexer goes last.
CScriptCompiler::~CScriptCompiler() {
  ResetParser();
  memDelete(sc_plexLexer);
}

void CScriptCompiler::LoadSourceText(const char *pchText, INDEX ctBytes, const CString &strFileName) {
  sc_plexLexer->SetSourceText(pchText, ctBytes, strFileName);
}

void CScriptCompiler::LoadSource(CStream &strm) {
  sc_plexLexer->SetSource(strm);
}

// The trees go before the token copies and the lexer's tokens, because their nodes point to both.
// The nesting counters return to zero here, while the state flag and the result flag are set anew
// by ParseModule.
void CScriptCompiler::ResetParser() {
  for (CScriptNode *pn : sc_apnParseResults)
    scrDeleteNode(pn);
  sc_apnParseResults.Clear();
  for (CToken *ptok : sc_aptokCopies)
    memDelete(ptok);
  sc_aptokCopies.Clear();
  sc_plexLexer->DeleteTokens();
  // Names and declarations of one compilation must not resolve in the next one.
  sc_sstSymbols.Clear();
  sc_strCurrentClass = CString();
  sc_strCurrentState = CString();
  sc_ctExpressionDepth = 0;
  sc_ctParentheses = 0;
  sc_ctStatementDepth = 0;
}

// The node is held by an owning pointer: a ParseError thrown while it is being built frees it with
// the children it has so far. A builder gives it up with release() only when it returns it or
// attaches it to a parent.
CScriptCompiler::CNodePtr CScriptCompiler::NewNode(CToken *ptok, ESyntaxNodeKind eKind) {
  return CNodePtr(memNew<CScriptNode>(ptok, eKind));
}

// The copy belongs to the compiler and lives until ResetParser, as nodes never free their tokens.
CToken *CScriptCompiler::CopyToken(const CToken *ptok) {
  CToken *ptokCopy = memNew<CToken>(*ptok);
  sc_aptokCopies.Push(ptokCopy);
  return ptokCopy;
}

void CScriptCompiler::EnterVariableName(const CToken *ptok) {
  sc_sstSymbols.InternName(IDENT(ptok->tok_strText.ConstData()));
}

// ---- reading tokens and reporting errors
// --------------------------------------------------------------------

// A string cut by a line end is no error to the lexer, which lets line-oriented languages close strings at
// the line end; in a script it is a missing quote, and the text must not compile.
CToken *CScriptCompiler::NextToken() {
  const INDEX ctLexicalErrors = sc_plexLexer->GetErrorCount();
  CToken *ptok = sc_plexLexer->GetNextToken();
  // A string that ran into the end of the text has been reported by the lexer already.
  if (ptok->tok_iKind == TID_CONST_STRING && sc_plexLexer->GetErrorCount() == ctLexicalErrors) {
    // tok_iEnd is the position of the token's last character, so this one-character text is the
    // closing quote when the string was closed.
    const CString strLast = sc_plexLexer->GetText(ptok->tok_iEnd, ptok->tok_iEnd + 1);
    if (strLast != CString("\"")) LogError("unterminated string constant.");
  }
  return ptok;
}

CToken *CScriptCompiler::CurrentToken() {
  return sc_plexLexer->GetCurrentToken();
}

void CScriptCompiler::PutBack(INDEX ctTokens) {
  sc_plexLexer->UngetTokens(ctTokens);
}

void CScriptCompiler::Commit() {
  sc_plexLexer->ForgetHistory();
}

BOOL CScriptCompiler::IsCurrent(INDEX iKind) {
  return CurrentToken()->tok_iKind == iKind;
}

// Moves on before it tests. On a mismatch the wrong token stays current, and recovery starts
// skipping from there.
void CScriptCompiler::ExpectNext(INDEX iKind, const char *strMessage) {
  if (NextToken()->tok_iKind != iKind) ParseError(strMessage);
}

// Marks the whole parse as failed but lets the caller go on. ParseError builds on it and throws as
// well.
void CScriptCompiler::LogError(const char *strMessage) {
  sc_bParseOK = FALSE;
  if (sc_plexLexer == nullptr) {
    conError("Parsing - line number unknown, error : %1\n", strMessage);
    return;
  }
  conError("%1(%2) : error : %3\n", sc_plexLexer->GetFileName(), sc_plexLexer->GetLine(), strMessage);
}

// Never returns. Where a mistake needs no resynchronising, the caller catches the exception on the
// spot: the error is then logged and counted, and parsing goes on as if the missing token had been
// there.
void CScriptCompiler::ParseError(const char *strMessage) {
  LogError(strMessage);
  const CString strText = sc_plexLexer == nullptr
                              ? strPrintF("Parsing - line number unknown, error : %1\n", strMessage)
                              : strPrintF("%1(%2) : error : %3\n", sc_plexLexer->GetFileName(),
                                          sc_plexLexer->GetLine(), strMessage);
  throw CSimpleException(strText.ConstData());
}

// ---- the module loop --------------------------------------------------------------------------------------

BOOL CScriptCompiler::ParseModule() {
  sc_bInState = FALSE;
  CScriptNode *pnRoot = memNew<CScriptNode>(nullptr, SNK_NONE);
  // The root is handed to the result list before anything is parsed, so ResetParser frees it
  // however the parse ends.
  sc_apnParseResults.Push(pnRoot);
  sc_plexLexer->DisableTrace();
  sc_bParseOK = TRUE;
  try {
    NextToken();
  } catch (const CException &) {
    sc_bParseOK = FALSE;
    return FALSE;
  }

  for (;;) {
    try {
      if (IsCurrent(TID_EOF)) break;
    } catch (const CException &) {
      return sc_bParseOK;
    }
    try {
      // A statement leaves the token after itself current; every other item its own last token.
      BOOL bAdvanced = FALSE;
      CScriptNode *pn = ParseModuleItem(bAdvanced);
      if (pn != nullptr) pnRoot->AddChild(pn);
      // ParseStatement has already moved past its item; the other builders stop on their last
      // token, which is stepped over here.
      if (!bAdvanced) NextToken();
    } catch (const CSimpleException &) {
      // The failed item may have been inside a class or a state, whose name must not carry over to
      // the next item.
      sc_strCurrentClass = CString();
      sc_strCurrentState = CString();
      try {
        // Resumes after the next ';'. The end of the text stops the skip too, and the loop above
        // then finishes.
        while (!IsCurrent(';') && !IsCurrent(TID_EOF))
          NextToken();
        Commit();
        if (IsCurrent(';')) NextToken();
      } catch (const CException &) {
        conError("Syntax error.\n");
        sc_bParseOK = FALSE;
        return FALSE;
      }
    }
  }
  // Errors the lexer reports itself do not pass through LogError, so its count is checked before
  // the result is given.
  if (sc_plexLexer->GetErrorCount() > 0) sc_bParseOK = FALSE;
  return sc_bParseOK;
}

CScriptNode *CScriptCompiler::ParseModuleItem(BOOL &bAdvanced) {
  switch (CurrentToken()->tok_iKind) {
  case TID_KWD_FUNCTION:
  case TID_KWD_MACRO:
  case TID_KWD_MACRO_LATENT:
    return ParseFunction();
  case TID_KWD_ENTITYCLASS:
    return ParseEntityClass();
  case TID_KWD_VER:
  case TID_KWD_STRUCT:
    return ParseStructure();
  case TID_KWD_ENUM:
    return ParseEnum();
  case TID_KWD_VAR:
    return ParseLocalDeclaration();
  // Stray semicolons and closing braces between items give no node and no error; the module loop
  // steps over them.
  case ';':
  case '}':
    return nullptr;
  default:
    // Set before the call, since a statement moves past its own end.
    bAdvanced = TRUE;
    return ParseStatement();
  }
}

// ---- blocks and statements
// ----------------------------------------------------------------------------------

void CScriptCompiler::SkipToSemicolonOrBrace() {
  // The '}' is left current because ParseBlock still has to check for it, while a ';' is consumed.
  // Without the test for the end of the text the skip could run on for ever.
  while (!IsCurrent(';') && !IsCurrent('}') && !IsCurrent(TID_EOF))
    NextToken();
  if (IsCurrent(';')) NextToken();
}

// Starts on '{' and leaves the closing '}' current for the caller to step over, as the statement
// builders, `switch` cases and `do` rely on. An empty block gives a BLOCK node without children,
// because ParseStatement returns null at '}'.
CScriptNode *CScriptCompiler::ParseBlock() {
  if (!IsCurrent('{')) {
    try {
      ParseError("'{' expected at the start of statement block.");
    } catch (const CSimpleException &) {
    }
  } else {
    Commit();
    NextToken();
  }
  CToken *ptokFirst = CurrentToken();
  // An error in the first statement is the caller's to recover from.
  CNodePtr pnStatement(ParseStatement());
  CNodePtr pnBlock = NewNode(ptokFirst, SNK_BLOCK);
  try {
    while (pnStatement != nullptr && ptokFirst->tok_iKind != '}') {
      pnBlock->AddChild(pnStatement.release());
      ptokFirst = CurrentToken();
      // One spare ';' after a statement is skipped here; as the start of a statement it would be
      // refused as an expression without an operand.
      if (ptokFirst->tok_iKind == ';') ptokFirst = NextToken();
      pnStatement.reset(ParseStatement());
    }
  } catch (const CSimpleException &) {
    SkipToSemicolonOrBrace();
  }
  if (!IsCurrent('}')) {
    try {
      ParseError("'}' expected at the end of statement block.");
    } catch (const CSimpleException &) {
    }
  }
  return pnBlock.release();
}

// Returns with the token after the statement current, or null at a '}', which stays current and
// tells ParseBlock to stop. The two flags settle what the builders leave open: bStatement gives
// the node its STATEMENT kind, and bReadNext steps over the last token where the builder stopped
// on it.
CScriptNode *CScriptCompiler::ParseStatement() {
  const CScriptNestingGuard sng(sc_ctStatementDepth, SCR_MAX_STATEMENT_DEPTH,
                                [this] { ParseError("statements nested too deeply."); });
  CToken *ptok = CurrentToken();
  CNodePtr pn;
  BOOL bStatement = TRUE;
  BOOL bReadNext = TRUE;
  switch (ptok->tok_iKind) {
  case TID_KWD_CONLOG:
  case TID_KWD_CONINFO:
  case TID_KWD_CONTRACE:
  case TID_KWD_CONDEBUG:
  case TID_KWD_CONWARNING:
  case TID_KWD_CONERROR:
    pn.reset(ParsePrint());
    bStatement = FALSE;
    break;
  case TID_KWD_IF:
    pn.reset(ParseIf());
    bReadNext = FALSE;
    break;
  case TID_KWD_FOR:
    pn.reset(ParseFor());
    bReadNext = FALSE;
    break;
  case TID_KWD_WHILE:
    pn.reset(ParseWhile());
    bReadNext = FALSE;
    break;
  case TID_KWD_DO:
    pn.reset(ParseDo());
    bReadNext = FALSE;
    break;
  case TID_KWD_SWITCH:
    pn.reset(ParseSwitch());
    break;
  case TID_KWD_BREAK:
    pn.reset(ParseBreak());
    break;
  case TID_KWD_CONTINUE:
    pn.reset(ParseContinue());
    break;
  case TID_KWD_RETURN:
    pn.reset(ParseReturn());
    break;
  case TID_KWD_MEMDELETE:
    pn.reset(ParseMemDelete());
    break;
  case TID_KWD_COPY:
    pn.reset(ParseCopy());
    break;
  case TID_KWD_GOTOSTATE:
    pn.reset(ParseGotoState());
    break;
  case TID_KWD_SLEEP:
    pn.reset(ParseSleep());
    break;
  case TID_KWD_YIELD:
    pn.reset(ParseYield());
    break;
  case '{':
    pn.reset(ParseBlock());
    bStatement = FALSE;
    break;
  case TID_KWD_VAR:
    pn.reset(ParseLocalDeclaration());
    bStatement = FALSE;
    break;
  case TID_KWD_PROFILE:
    pn.reset(ParseProfile());
    bStatement = FALSE;
    break;
  case TID_KWD_VM_TRACEON:
  case TID_KWD_VM_TRACEOFF:
    // Returned directly: these two builders step over their own ';' and set their own kind, so
    // neither flag applies.
    return ParseVmTrace();
  case TID_KWD_VM_BREAK:
    return ParseVmBreak();
  case '}':
    return nullptr;
  default: {
    // An identifier can start a label or an expression. One token of lookahead decides: on ':' it
    // is a label, otherwise PutBack(1) makes the identifier current again for ParseExpression.
    if (ptok->tok_iKind == TID_IDENTIFIER) {
      if (NextToken()->tok_iKind == ':') {
        CNodePtr pnLabel = NewNode(ptok, SNK_LABEL);
        if (!sc_bInState) {
          try {
            ParseError("label found outside a state.");
          } catch (const CSimpleException &) {
          }
          return pnLabel.release();
        }
        Commit();
        NextToken();
        return pnLabel.release();
      }
      PutBack(1);
    }
    CNodePtr pnExpression(ParseExpression(0));
    // Only ';' ends a statement: an expression that stops at ')', ',', ']' or '{' was written wrong, and
    // reading past that token would hide the mistake.
    if (!IsCurrent(';')) ParseError("';' expected at the end of statement.");
    Commit();
    NextToken();
    return pnExpression.release();
  }
  }
  // The builders make their node with SNK_NONE and the keyword as its token; from here on the kind
  // says statement and the token says which one.
  if (bStatement) pn->sn_eKind = SNK_STATEMENT;
  if (bReadNext) NextToken();
  return pn.release();
}

// Stops on the closing ';', which the module loop or ParseStatement steps over. The children of
// the declaration are the type, then the variable; an initialiser or the dimensions go under the
// variable.
CScriptNode *CScriptCompiler::ParseLocalDeclaration() {
  CNodePtr pnDeclaration = NewNode(CurrentToken(), SNK_DECLARATION);
  NextToken();
  pnDeclaration->AddChildInFront(ParseType());
  CToken *ptokName = CurrentToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("Identifier expected in declaration list.");
  CScriptNode *pnVariable = memNew<CScriptNode>(ptokName, SNK_VARIABLE);
  EnterVariableName(ptokName);
  pnDeclaration->AddChild(pnVariable);

  CToken *ptok = NextToken();
  if (ptok->tok_iKind == '=') {
    // An initialiser becomes an ordinary assignment under the variable: for a variable i set to 5
    // the VARIABLE node gets an OPERATOR '=' with the children IDENTIFIER i and CONSTANT 5. The
    // identifier gets a copy of the name token, so the two nodes do not share one.
    CScriptNode *pnAssign = memNew<CScriptNode>(ptok, SNK_OPERATOR);
    pnAssign->sn_peoOperator = scrFindInfixOperator('=', scr_aeoOperators);
    pnVariable->AddChild(pnAssign);
    pnAssign->AddChild(memNew<CScriptNode>(CopyToken(ptokName), SNK_IDENTIFIER));
    NextToken();
    // An infix operator with a precedence under 1000 is not taken into the initialiser; the check
    // for ';' below then reports it.
    pnAssign->AddChild(ParseExpression(1000));
  } else if (ptok->tok_iKind == '[') {
    ParseDimensions(pnVariable);
  }
  if (!IsCurrent(';')) {
    try {
      ParseError("';' expected at the end of declaration list.");
    } catch (const CSimpleException &) {
    }
  }
  return pnDeclaration.release();
}

// The condition of `if`, `while`, `do` and `switch` starts at its `(`, so the parenthesised expression is the
// first operand and the expression ends at the token after it.
CScriptNode *CScriptCompiler::ParseIf() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectNext('(', "Open bracket expected after 'if'.");
  pn->AddChildInFront(ParseExpression(1));
  pn->AddChild(ParseBlock());
  // Finding out whether there is an `else` already reads the token after the statement, so without
  // one there is nothing left to step over. That is why ParseStatement does not read on after
  // `if`. An `else if` ends the same way through ParseStatement, while a plain `else` block still
  // has its '}' to pass.
  if (NextToken()->tok_iKind != TID_KWD_ELSE) return pn.release();
  if (NextToken()->tok_iKind == TID_KWD_IF) {
    pn->AddChild(ParseStatement());
    return pn.release();
  }
  pn->AddChild(ParseBlock());
  NextToken();
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseWhile() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectNext('(', "Open bracket expected after 'while'.");
  pn->AddChild(ParseExpression(1));
  pn->AddChild(ParseBlock());
  NextToken();
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseDo() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  NextToken();
  pn->AddChild(ParseBlock());
  // The block ended on its '}', so the next token has to be the `while`.
  ExpectNext(TID_KWD_WHILE, "'do' not matched with a 'while'.");
  ExpectNext('(', "Open bracket expected after 'while'.");
  pn->AddChild(ParseExpression(1));
  if (!IsCurrent(';')) {
    try {
      ParseError("semicolon expected at the end of 'do...while' statement.");
    } catch (const CSimpleException &) {
    }
  }
  NextToken();
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseFor() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectNext('(', "Open bracket expected after 'for'.");
  NextToken();
  // A `}` would end a block, but there is no block to end here: the initial part must be a statement.
  if (IsCurrent('}'))
    ParseError("constant, identifier, open bracket or prefix operator expected in expression.");
  // The initial part is a full statement and may declare a variable. ParseStatement consumes its
  // ';', which leaves the condition's first token current.
  pn->AddChildInFront(ParseStatement());
  CNodePtr pnCondition(ParseExpression(1));
  if (!IsCurrent(';')) ParseError("Semicolon expected after the 'for' condition.");
  pn->AddChild(pnCondition.release());
  NextToken();
  // Held apart until the body is parsed: the children are ordered initial part, condition, body,
  // iteration, which is the order of execution and not that of the source.
  CNodePtr pnIteration(ParseExpression(1));
  if (!IsCurrent(')')) ParseError("Cloese bracket expected after the 'for' iterator.");
  NextToken();
  pn->AddChild(ParseBlock());
  pn->AddChild(pnIteration.release());
  NextToken();
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseSwitch() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectNext('(', "Open bracket expected after 'switch'.");
  pn->AddChildInFront(ParseExpression(1));
  if (!IsCurrent('{')) {
    try {
      ParseError("missing '{' after switch condition.");
    } catch (const CSimpleException &) {
    }
  }
  for (;;) {
    // The first time this steps over the switch's '{', later over the '}' of the previous case's
    // block. The first token that is neither `case` nor `default` ends the switch and stays
    // current for ParseStatement to step over.
    CToken *ptok = NextToken();
    CNodePtr pnCase;
    if (ptok->tok_iKind == TID_KWD_CASE) {
      pnCase = NewNode(ptok, SNK_CASE);
      CToken *ptokValue = NextToken();
      if (ptokValue->tok_iKind != TID_CONST_INT) ParseError("integer constant expected after 'case'.");
      pnCase->AddChildInFront(memNew<CScriptNode>(ptokValue, SNK_CASECONSTANT));
      NextToken();
    } else if (ptok->tok_iKind == TID_KWD_DEFAULT) {
      pnCase = NewNode(ptok, SNK_DEFAULT);
      NextToken();
    } else {
      return pn.release();
    }
    if (!IsCurrent(':')) ParseError("':' expected after 'case' constant.");
    NextToken();
    // Each case body is a block in its own braces and becomes the last child of its case, after
    // the constant; a `default` has the block alone.
    pnCase->AddChild(ParseBlock());
    pn->AddChild(pnCase.release());
  }
}

namespace {

// The statements that end in `;` alone: a missing `;` is reported and the statement stands.
void ExpectSemicolon(CScriptCompiler &sc, CToken *ptok, const char *strMessage) {
  if (ptok->tok_iKind == ';') return;
  try {
    sc.ParseError(strMessage);
  } catch (const CSimpleException &) {
  }
}

} // namespace

// Like `continue` and `yield`, gives a node without children and stops on the ';'.
CScriptNode *CScriptCompiler::ParseBreak() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectSemicolon(*this, NextToken(), "';' expected after 'break'.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseContinue() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectSemicolon(*this, NextToken(), "';' expected after 'Continue'.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseYield() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectSemicolon(*this, NextToken(), "';' expected after 'yield'.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseReturn() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  // A bare `return` is told from one with a value by having no child.
  if (NextToken()->tok_iKind == ';') return pn.release();
  pn->AddChildInFront(ParseExpression(0));
  ExpectSemicolon(*this, CurrentToken(), "';' expected after 'return'.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParsePrint() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_PRINT);
  if (NextToken()->tok_iKind != '(') {
    try {
      ParseError("Open bracket expected after 'print'.");
    } catch (const CSimpleException &) {
    }
  } else {
    do {
      // Steps over the '(' the first time and over the separator after an argument later. Because
      // an argument is parsed before the ')' is looked for, at least one is required.
      NextToken();
      pn->AddChild(ParseExpression(1));
    } while (!IsCurrent(')'));
  }
  ExpectSemicolon(*this, NextToken(), "';' expected at the end of statement.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseMemDelete() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectNext('(', "open bracket expected after 'memDelete'.");
  // Only a plain variable name is taken here, not an expression.
  CToken *ptokName = NextToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("identifier expected after 'delete'.");
  pn->AddChild(memNew<CScriptNode>(ptokName, SNK_IDENTIFIER));
  ExpectNext(')', "closed bracket expected after 'memDelete'.");
  ExpectSemicolon(*this, NextToken(), "';' expected after 'delete'.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseCopy() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectNext('(', "'(' expected after 'copy'.");
  NextToken();
  pn->AddChild(ParseExpression(0));
  if (!IsCurrent(',')) ParseError("',' expected after copy destination.");
  NextToken();
  pn->AddChild(ParseExpression(0));
  if (!IsCurrent(')')) ParseError("')' expected after 'copy'.");
  NextToken();
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseGotoState() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  // The state is not looked up while parsing; its name is kept as an identifier child for the
  // later passes.
  CToken *ptokName = NextToken();
  if (ptokName->tok_iKind != TID_IDENTIFIER) ParseError("state name expected after 'gotostate'.");
  pn->AddChild(memNew<CScriptNode>(ptokName, SNK_IDENTIFIER));
  ExpectSemicolon(*this, NextToken(), "';' expected after 'gotostate'.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseSleep() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_NONE);
  ExpectNext('(', "'(' expected after 'sleep'.");
  NextToken();
  pn->AddChild(ParseExpression(0));
  if (!IsCurrent(')')) ParseError("')' expected after sleep duration.");
  ExpectSemicolon(*this, NextToken(), "';' expected after 'sleep'.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseProfile() {
  ExpectNext('(', "Open bracket expected after 'PROFILE'.");
  CToken *ptokName = NextToken();
  if (ptokName->tok_iKind != TID_CONST_STRING) ParseError("Profile section name expected for 'PROFILE'.");
  CString strName = ptokName->tok_strText;
  // Trimmed before the test, so a name of nothing but spaces is refused as well.
  strName.TrimSpaces();
  if (strName == CString()) ParseError("Profile section name must not be an empty string.");
  // The node carries the name's token, not the keyword's, so the section name is read straight
  // from it.
  CNodePtr pn = NewNode(ptokName, SNK_PROFILE);
  ExpectNext(')', "Closed bracket expected after 'PROFILE'.");
  ExpectSemicolon(*this, NextToken(), "';' expected at the end of statement.");
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseVmTrace() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_VMTRACE);
  CToken *ptokOption = NextToken();
  switch (ptokOption->tok_iKind) {
  case TID_KWD_VM_COMPILE:
  case TID_KWD_VM_EXECUTE:
  case TID_KWD_VM_DECODE:
  case TID_KWD_VM_ENCODE:
    break;
  default:
    ParseError("invalid virtual machine trace option.");
  }
  pn->AddChildInFront(memNew<CScriptNode>(ptokOption, SNK_VMTRACEOPTION));
  // With the ';' present the statement steps over it itself. When it is missing, the error is
  // logged and the current token is left alone, as it may already start the next statement.
  if (NextToken()->tok_iKind != ';') {
    ExpectSemicolon(*this, CurrentToken(), "';' expected at the end of 'vm_trace' statement.");
  } else {
    NextToken();
  }
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseVmBreak() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_VMBREAK);
  if (NextToken()->tok_iKind != ';') {
    ExpectSemicolon(*this, CurrentToken(), "';' expected at the end of 'vm_break' statement.");
  } else {
    NextToken();
  }
  return pn.release();
}

// ---- expressions
// --------------------------------------------------------------------------------------------

CScriptNode *CScriptCompiler::ParseOperand() {
  CToken *ptok = CurrentToken();
  if (ptok->IsConstant()) {
    NextToken();
    return memNew<CScriptNode>(ptok, SNK_CONSTANT);
  }
  if (ptok->tok_iKind == TID_IDENTIFIER) {
    NextToken();
    return memNew<CScriptNode>(ptok, SNK_IDENTIFIER);
  }
  if (ptok->tok_iKind == '(') {
    // A run of open brackets is counted rather than parsed by a call each: the innermost expression is
    // parsed first, then each bracket's remaining operators as its ')' closes it.
    INDEX ctOpen = 0;
    while (IsCurrent('(')) {
      if (sc_ctParentheses + ctOpen >= SCR_MAX_PARENTHESES) ParseError("expression too deeply nested.");
      ctOpen++;
      NextToken();
    }
    sc_ctParentheses += ctOpen;
    struct CParenthesesOpen {
      INDEX &po_ct;
      INDEX &po_ctOpen;
      // Each closed bracket lowers both counters, so on a normal end nothing is left to take off.
      // When an error is thrown, the brackets still open are subtracted here; otherwise they would
      // count against the limit for the rest of the module.
      ~CParenthesesOpen() { po_ct -= po_ctOpen; }
    } po = {sc_ctParentheses, ctOpen};
    CNodePtr pnInner(ParseExpression(1));
    for (;;) {
      if (!IsCurrent(')')) ParseError("closed bracket expected in expression.");
      NextToken();
      ctOpen--;
      sc_ctParentheses--;
      if (ctOpen == 0) break;
      // For ((a + b) * c) two brackets are counted and a + b is parsed. The first ')' leaves one
      // open, so the sum goes on as the left operand of * c; the second ')' brings the count to 0
      // and ends the loop.
      pnInner.reset(ParseExpressionAfter(pnInner.release(), 1));
    }
    return pnInner.release();
  }
  if (const CExpressionOperator *peo = scrFindPrefixOperator(ptok->tok_iKind, scr_aeoOperators)) {
    CNodePtr pn = NewNode(ptok, SNK_OPERATOR);
    pn->sn_peoOperator = peo;
    NextToken();
    // The operand takes in only operators that bind at least as tightly as the prefix operator;
    // looser ones are left to apply to its result.
    pn->AddChild(ParseExpression(peo->eo_iPrecedence));
    return pn.release();
  }
  switch (ptok->tok_iKind) {
  case TID_KWD_CAST:
    return ParseCast();
  case TID_KWD_IDENT:
    return ParseIdent();
  case TID_KWD_MEMNEW: {
    // Neither `memNew` nor `clone` has an operator record: their nodes are known by the keyword
    // token, and sn_peoOperator stays null.
    CNodePtr pn = NewNode(ptok, SNK_OPERATOR);
    ExpectNext('(', "open bracket expected after 'memNew'.");
    NextToken();
    pn->AddChild(ParseType());
    if (!IsCurrent(')')) ParseError("closed bracket expected after 'memNew'.");
    NextToken();
    return pn.release();
  }
  case TID_KWD_CLONE: {
    CNodePtr pn = NewNode(ptok, SNK_OPERATOR);
    NextToken();
    // With a minimum of 0 the clone covers the operators that follow too, so in clone a + b the
    // sum is its operand.
    pn->AddChild(ParseExpression(0));
    return pn.release();
  }
  default:
    // ParseError throws, so no value has to be returned from here.
    ParseError("constant, identifier, open bracket or prefix operator expected in expression.");
  }
}

namespace {

// The highest minimum precedence at which a '(' after an operand is still read as a call. At 9501
// or above the bracket is left to the caller, whose whole left side then becomes the thing called.
constexpr INDEX SCR_CALL_PRECEDENCE = 9500;

BOOL EndsExpression(INDEX iKind) {
  return iKind == ')' || iKind == ',' || iKind == ';' || iKind == ']' || iKind == '{';
}

} // namespace

CScriptNode *CScriptCompiler::ParseExpression(INDEX iMinPrecedence) {
  // The depth counts nested calls only; a long flat chain such as a + b + c is bounded by the
  // height check in ParseExpressionAfter instead.
  const CScriptNestingGuard sng(sc_ctExpressionDepth, SCR_MAX_EXPRESSION_DEPTH,
                                [this] { ParseError("expression too deeply nested."); });
  return ParseExpressionAfter(ParseOperand(), iMinPrecedence);
}

// Takes over the operand, which is freed if an error is thrown. Every turn of the loop wraps what
// has been read so far into a new node and makes that the left side, until an operator looser than
// the minimum or a terminator turns up, which stays current.
CScriptNode *CScriptCompiler::ParseExpressionAfter(CScriptNode *pnOperand, INDEX iMinPrecedence) {
  CNodePtr pnLeft(pnOperand);
  for (;;) {
    // A chain of operators grows the tree without nesting the parse: its height is bounded as well.
    if (pnLeft->sn_ctHeight > SCR_MAX_EXPRESSION_DEPTH) ParseError("expression too deeply nested.");
    CToken *ptok = CurrentToken();
    const INDEX iKind = ptok->tok_iKind;
    // Two operands in a row are caught here. `cross` and `dot` are keywords that work as
    // operators, so they are let through without an operator record on the token.
    if (ptok->tok_pOperator == nullptr && iKind != TID_KWD_CROSS && iKind != TID_KWD_DOT) {
      ParseError("operator expected in expression.");
    }
    const CExpressionOperator *peoInfix = scrFindInfixOperator(iKind, scr_aeoOperators);
    const CExpressionOperator *peoPostfix = scrFindPostfixOperator(iKind, scr_aeoOperators);
    if (peoInfix != nullptr && peoInfix->eo_iPrecedence < iMinPrecedence) return pnLeft.release();
    if (peoPostfix != nullptr && peoPostfix->eo_iPrecedence < iMinPrecedence) return pnLeft.release();

    if (iKind == '(') {
      if (iMinPrecedence > SCR_CALL_PRECEDENCE) return pnLeft.release();
      CNodePtr pnArguments(ParseCallArguments());
      CNodePtr pnCall = NewNode(ptok, SNK_CALL);
      // A call's first child is what is called, whether a name or a longer expression; the second
      // is the argument list, present even when it is empty.
      pnCall->AddChild(pnLeft.release());
      pnCall->AddChild(pnArguments.release());
      pnLeft = std::move(pnCall);
      continue;
    }
    if (EndsExpression(iKind)) return pnLeft.release();
    if (iKind == '[') {
      CNodePtr pnIndex = NewNode(ptok, SNK_INDEX);
      pnIndex->AddChildInFront(pnLeft.release());
      NextToken();
      pnIndex->AddChild(ParseExpression(0));
      if (!IsCurrent(']')) ParseError("missing ']' in array access.");
      NextToken();
      pnLeft = std::move(pnIndex);
      continue;
    }
    if (peoInfix == nullptr) {
      if (peoPostfix == nullptr) ParseError("invalid expression part.");
      CNodePtr pnPostfix = NewNode(ptok, SNK_OPERATOR);
      pnPostfix->sn_peoOperator = peoPostfix;
      pnPostfix->AddChild(pnLeft.release());
      NextToken();
      pnLeft = std::move(pnPostfix);
      continue;
    }
    CNodePtr pnOperator = NewNode(ptok, SNK_OPERATOR);
    pnOperator->sn_peoOperator = peoInfix;
    pnOperator->AddChild(pnLeft.release());
    // Only a name may stand to the right of a member access, so it is read directly. The loop then
    // goes on with the pair as its left side: in a.b(c) the call applies to a.b.
    if (peoInfix->eo_iOperation == SOP_MEMBER_ACCESS) {
      CToken *ptokMember = NextToken();
      if (ptokMember->tok_iKind != TID_IDENTIFIER)
        ParseError("identifier expected after the member-access operator.");
      pnOperator->AddChild(memNew<CScriptNode>(ptokMember, SNK_IDENTIFIER));
      NextToken();
    } else {
      NextToken();
      // For a left-associative operator of precedence 50 the right side asks for 51, so a - b - c
      // stops after b and groups as (a - b) - c. A right-associative one asks for 50 again and
      // groups the rest first, as in a = (b = c).
      const INDEX iRightPrecedence = peoInfix->eo_iPrecedence + (peoInfix->IsLeftAssoc() ? 1 : 0);
      pnOperator->AddChild(ParseExpression(iRightPrecedence));
    }
    pnLeft = std::move(pnOperator);
  }
}

// Starts on the '(' and leaves the token after the ')' current. Each argument is put in front of
// the earlier ones, so f(a, b, c) gives the list c, b, a, and a walk from FirstChild meets the
// last argument first.
CScriptNode *CScriptCompiler::ParseCallArguments() {
  CNodePtr pnList = NewNode(nullptr, SNK_NONE);
  NextToken();
  for (;;) {
    if (IsCurrent(')')) {
      NextToken();
      return pnList.release();
    }
    pnList->AddChildInFront(ParseExpression(0));
    if (IsCurrent(',')) NextToken();
  }
}

CScriptNode *CScriptCompiler::ParseCast() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_CAST);
  if (NextToken()->tok_iKind != '(') {
    try {
      ParseError("open bracket expected after 'cast'.");
    } catch (const CSimpleException &) {
    }
  }
  NextToken();
  // ParseType is relied on to leave the token after the type current, here the comma. The children
  // are the type, then the value.
  pn->AddChildInFront(ParseType());
  if (!IsCurrent(',')) {
    try {
      ParseError("comma expected after the data type in type cast.");
    } catch (const CSimpleException &) {
    }
  } else {
    NextToken();
  }
  pn->AddChild(ParseExpression(0));
  if (!IsCurrent(')')) {
    try {
      ParseError("closed brace missing at the end of a type cast.");
    } catch (const CSimpleException &) {
    }
  }
  NextToken();
  return pn.release();
}

CScriptNode *CScriptCompiler::ParseIdent() {
  CNodePtr pn = NewNode(CurrentToken(), SNK_IDENT);
  if (NextToken()->tok_iKind != '(') {
    try {
      ParseError("open bracket expected after 'ident'.");
    } catch (const CSimpleException &) {
    }
  }
  CToken *ptokText = NextToken();
  if (ptokText->tok_iKind != TID_CONST_STRING) ParseError("string constant expected after 'ident'.");
  // The string replaces the keyword as the node's token, so the kind alone says that this is an
  // ident.
  pn->sn_ptokToken = ptokText;
  if (NextToken()->tok_iKind != ')') {
    try {
      ParseError("closed brace missing after 'ident'.");
    } catch (const CSimpleException &) {
    }
  }
  NextToken();
  return pn.release();
}
