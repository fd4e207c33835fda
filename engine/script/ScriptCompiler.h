#pragma once
// The script compiler object. This header holds its parser: one recursive-descent operation per construct,
// each entered with the construct's first token current and leaving its last token current unless its
// comment says otherwise. A syntax error is logged as "file(line) : error : message", clears the parse OK
// flag and unwinds to the nearest construct that recovers (a statement block, or the module loop, which
// skips to the next ';'), so one source reports as many errors as recovery reaches.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "engine/script/ScriptNode.h"
#include "engine/script/ScriptSymbolTable.h"

#include <memory>

class CLexer;
class CStream;
class CToken;

// How deep expressions and statements may nest. The parser and the compiler walk them recursively, so the
// bounds keep a hostile or generated source from exhausting the stack; legal programs stay far below them.
inline constexpr INDEX SCR_MAX_EXPRESSION_DEPTH = 8000;
// Parentheses directly inside parentheses are parsed without nesting calls, so they may go deeper.
inline constexpr INDEX SCR_MAX_PARENTHESES = 16000;
inline constexpr INDEX SCR_MAX_STATEMENT_DEPTH = 1000;
// Counts one level of nesting for as long as it lives; past the bound it calls fFail, which reports the error
// (a parse error or a compile error) by throwing.
template <class FFail> class CScriptNestingGuard {
public:
  CScriptNestingGuard(INDEX &ctDepth, INDEX ctMax, FFail fFail) : sng_ctDepth(ctDepth) {
    if (sng_ctDepth >= ctMax) fFail();
    sng_ctDepth++;
  }
  ~CScriptNestingGuard() { sng_ctDepth--; }
  CScriptNestingGuard(const CScriptNestingGuard &) = delete;
  CScriptNestingGuard &operator=(const CScriptNestingGuard &) = delete;

private:
  INDEX &sng_ctDepth;
};

class CScriptCompiler {
public:
  BOOL sc_bParseOK;
  BOOL sc_bInState; // labels are accepted only while a state's code block is parsed
  CLexer *sc_plexLexer;
  CStaticStackArray<CScriptNode *> sc_apnParseResults; // one module root per parsed source
  CScriptSymbolTable sc_sstSymbols;
  CString sc_strCurrentClass;
  CString sc_strCurrentState;
  INDEX sc_ctExpressionDepth = 0; // expressions being parsed inside one another
  INDEX sc_ctParentheses = 0;     // parentheses open around the expression being parsed
  INDEX sc_ctStatementDepth = 0;  // statements being parsed inside one another

  CScriptCompiler();
  ~CScriptCompiler();
  CScriptCompiler(const CScriptCompiler &) = delete;
  CScriptCompiler &operator=(const CScriptCompiler &) = delete;

  // Hands the whole stream to the lexer, which restarts at line 1. The language's tables come after it.
  void LoadSource(CStream &strm);
  // The same for a text held in memory.
  void LoadSourceText(const char *pchText, INDEX ctBytes, const CString &strFileName);
  // Parses the loaded text into a new module root appended to the parse results; the parse OK flag. A
  // source with lexical errors fails too, although its tree is complete.
  BOOL ParseModule();
  // Deletes every module root and every token the lexer has made, and empties the symbol table so that
  // nothing of one compilation is seen by the next.
  void ResetParser();

  // ---- the parse operations ------------------------------------------------------------------------------
  // Structures, members and types.
  CScriptNode *ParseStructure();
  CScriptNode *ParseMetaVersion();
  CScriptNode *ParseBaseName(); // leaves the token after the name current
  CScriptNode *ParseMemberDeclaration();
  CScriptNode *ParseMetaID();                    // leaves `)` of the ID, or `var` again when there is none
  void ParseDimensions(CScriptNode *pnVariable); // leaves the token after the last `]` current
  void ParseEditorHints(CScriptNode *pnTarget);  // leaves the token after `)` current
  CScriptNode *ParseFlags();
  CScriptNode *ParseAlias();
  CScriptNode *ParseContext();
  CScriptNode *ParseComponents();
  CScriptNode *ParseGroup();
  CScriptNode *ParseType(); // leaves the first token after the type current

  // Functions, states, latents, enums and entity classes.
  CScriptNode *ParseFunction();
  CScriptNode *ParseArgumentList(); // entered with the name current
  CScriptNode *ParseState();
  CScriptNode *ParseLatent();
  CScriptNode *ParseEnum();
  CScriptNode *ParseEntityClass();

  // Statements and blocks.
  CScriptNode *ParseBlock();
  CScriptNode *ParseStatement(); // leaves the first token after the statement current; null on `}`
  CScriptNode *ParseLocalDeclaration();
  CScriptNode *ParseIf();
  CScriptNode *ParseWhile();
  CScriptNode *ParseDo();
  CScriptNode *ParseFor();
  CScriptNode *ParseSwitch();
  CScriptNode *ParseBreak();
  CScriptNode *ParseContinue();
  CScriptNode *ParseYield();
  CScriptNode *ParseReturn();
  CScriptNode *ParsePrint();
  CScriptNode *ParseMemDelete();
  CScriptNode *ParseCopy();
  CScriptNode *ParseGotoState();
  CScriptNode *ParseSleep();
  CScriptNode *ParseProfile();
  CScriptNode *ParseVmTrace();
  CScriptNode *ParseVmBreak();

  // Expressions: each leaves the first token that does not continue it current.
  CScriptNode *ParseExpression(INDEX iMinPrecedence);
  // The operators that follow an operand already parsed, at or above the precedence; takes the operand.
  CScriptNode *ParseExpressionAfter(CScriptNode *pnOperand, INDEX iMinPrecedence);
  CScriptNode *ParseOperand();
  CScriptNode *ParseCallArguments();
  CScriptNode *ParseCast();
  CScriptNode *ParseIdent();

  // Logs the error, clears the parse OK flag and throws it as a CSimpleException.
  [[noreturn]] void ParseError(const char *strMessage);

private:
  struct CNodeDeleter {
    void operator()(CScriptNode *pn) const { scrDeleteNode(pn); }
  };
  // A node under construction: freed when an error unwinds past it, released when it is handed on.
  using CNodePtr = std::unique_ptr<CScriptNode, CNodeDeleter>;
  static CNodePtr NewNode(CToken *ptok, ESyntaxNodeKind eKind);

  CToken *NextToken();
  CToken *CurrentToken();
  void PutBack(INDEX ctTokens);
  void Commit();
  BOOL IsCurrent(INDEX iKind);
  void ExpectNext(INDEX iKind, const char *strMessage);
  void LogError(const char *strMessage);
  CScriptNode *ParseModuleItem(BOOL &bAdvanced);
  void SkipToSemicolonOrBrace();
  void EnterVariableName(const CToken *ptok);
  CToken *CopyToken(const CToken *ptok);

  CStaticStackArray<CToken *> sc_aptokCopies; // tokens made for the tree, not by the lexer
};
