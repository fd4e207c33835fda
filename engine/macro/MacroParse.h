#pragma once
// The token stream that every macro statement and expression parses itself from, the parse state shared by
// all macro parse code (one parse at a time), and the one way a parse error is reported: macThrowParseError
// records a CMacroError, places an error marker over the rest of the line and throws CMacroException.

#include "core/base/Exception.h"
#include "core/base/Ident.h"
#include "core/base/Lexer.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

#include <string>
#include <unordered_set>
#include <vector>

class CDataType;
class CMacroProgram;
class CMacroSourceMarker;
class CVariant;

enum : INDEX {
  TID_MOP_DOT = '.',
  TID_MOP_COMMA = ',',
  TID_MOP_COLON = ':',
  TID_MOP_SEMICOLON = ';',
  TID_MOP_QUESTION = '?',
  TID_MOP_BR_ROUND_OPEN = '(',
  TID_MOP_BR_ROUND_CLOSED = ')',
  TID_MOP_BR_CURLY_OPEN = '{',
  TID_MOP_BR_CURLY_CLOSED = '}',
  TID_MOP_CMP_LT = '<',
  TID_MOP_CMP_GT = '>',
  TID_MOP_ASSIGN = '=',
  TID_MOP_CMP_LE = 256,
  TID_MOP_CMP_GE,
  TID_MOP_CMP_EQ,
  TID_MOP_CMP_NE,
};

enum : INDEX {
  TID_MKWD_TRUE = 512,
  TID_MKWD_FALSE,
  TID_MKWD_MACRO,
  TID_MKWD_VAR,
  TID_MKWD_GLOBAL,
  TID_MKWD_ACTION,
  TID_MKWD_ACTION_ASYNC,
  TID_MKWD_RUN,
  TID_MKWD_RUN_ASYNC,
  TID_MKWD_WAIT,
  TID_MKWD_SEND,
  TID_MKWD_EVENT,
  TID_MKWD_PRINT,
  TID_MKWD_IF,
  TID_MKWD_ELSE,
  TID_MKWD_ON,
  TID_MKWD_DO,
  TID_MKWD_FOREACH,
  TID_MKWD_IN,
  TID_MKWD_FOR,
  TID_MKWD_BREAK,
  TID_MKWD_EXIT_THREAD,
  TID_MKWD_EXIT_ALL_THREADS,
  TID_MKWD_AND,
  TID_MKWD_THEN,
  TID_MKWD_OR,
  TID_MKWD_NOT,
  TID_MKWD_SEC,
  TID_MKWD_TIMES,
  TID_MKWD_ONCE,
  TID_MKWD_EVERY,
  TID_MKWD_NULL,
  TID_MKWD_THIS,
  TID_MKWD_ALL,
  TID_MKWD_ANY,
  TID_MKWD_EACH,
};

extern const CLexerTableEntry mac_altOperators[];
extern const CLexerTableEntry mac_altKeywords[];

struct CMacroError {
  MD_DECLARE_STRUCT(CMacroError)
public:
  CString mer_strErrorDescription;
  CString mer_strSourceCode;
  INDEX mer_iLineNumber = 0;
  // The line (from 1) where the error stands in the text, also for errors reported with line 0.
  INDEX mer_iSourceLine = 0;
  // A repeat of an error already logged for the same block: recorded like any other, but not logged.
  BOOL mer_bRepeated = FALSE;
};

class CMacroException : public CException {
public:
  CMacroException(const CString &strText, INDEX iError) : mex_strText(strText), mex_iError(iError) {}
  const char *GetMessage() const override { return mex_strText.ConstData(); }
  INDEX GetErrorIndex() const { return mex_iError; }

private:
  CString mex_strText;
  INDEX mex_iError;
};

// The errors recorded, numbered from 0 in the order they came. A program's errors (its mp_aiErrors) stay until
// it parses again or is destroyed; an error recorded outside a program's parse stays for the process.
// macGetErrorCount is the number the next error gets; macGetError throws std::out_of_range for an error
// given back.
INDEX macGetErrorCount();
const CMacroError &macGetError(INDEX iError);
// Gives the errors back: their numbers are not used again.
void macReleaseErrors(const std::vector<INDEX> &aiErrors);
// Marks the error a repeat when the block (whose descriptions so far the set holds) already had one of its
// description: a hostile text of thousands of equal faults logs each kind once per block.
void macNoteBlockError(std::unordered_set<std::string> &setKinds, INDEX iError);

// Parse state set-up: the lexer over the text (null to clear) and the program whose source takes markers.
void macSetParserLexer(CLexer *plex);
CLexer *macGetParserLexer();
// Counts the lexers set: what a parse remembers about its text is valid while the count stays.
INDEX macGetParseSerial();
void macSetCurrentProgram(CMacroProgram *pmp);
CMacroProgram *macGetCurrentProgram();
void macSetHintClass(CDataType *pdt);
CDataType *macGetHintClass();
// Prepares a lexer for macro text: both tables, line ends and comments reported, keywords without case.
void macPrepareLexer(CLexer &lex, const CString &strText, const CString &strFileName);

CToken *macNextToken();
CToken *macCurrentToken();
void macUngetToken(INDEX ctTokens);
BOOL macNextTokenIs(INDEX iKind);
CToken *macSkipLineEnd();
INDEX macGetCurrentLine();
INDEX macGetTokenStart();
INDEX macGetTokenEnd();
CString macGetCurrentTokenText();
CString macGetSourceText(INDEX iStart, INDEX iEnd);
// Steps back one token and reads it again, so the recorded offsets are those of the current token.
void macRereadToken();

void macSetMarkerStart(CMacroSourceMarker &msm, const CToken &tok);
void macSetMarkerEnd(CMacroSourceMarker &msm, const CToken &tok);
void macSetMarkerSpan(CMacroSourceMarker &msm, const CToken &tok);
// Takes ownership of the marker.
void macAddMarker(CMacroSourceMarker *pmsm);
// Creates nothing: places a marker over one token and adds it.
void macMarkToken(CMacroSourceMarker *pmsm, const CToken &tok);

void macClearHintedVars();
void macAddHintedVar(IDENT idName);
void macSetHintedVarType(IDENT idName, IDENT idType);
BOOL macHasHintedVarType(IDENT idName);
CDataType *macGetVarHintType(IDENT idName);
BOOL macEnvHasVariable(IDENT idName);
BOOL macEnvIsVariableValid(IDENT idName);
void macEnvSetVariable(IDENT idName, const CVariant &vnt);
void macEnvSetVariableType(IDENT idName, CDataType *pdt);

[[noreturn]] void macThrowParseError(const CString &strMessage, INDEX iLine);
