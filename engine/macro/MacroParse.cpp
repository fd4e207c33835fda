/*
 * Feeds macro text to the parsing code one token at a time and keeps the state that code shares:
 * the lexer, the current program, the hint class and the offsets of the last token read. A lexer
 * has to be prepared and then set before tokens can be read. Marker and variable calls go through
 * to the current program's source or its edit interface. Parse errors are stored in a map under a
 * running number, and the exception thrown carries that number, so whoever catches it can keep the
 * number instead of the error.
 */
#include "engine/macro/MacroParse.h"

#include "engine/macro/MacroProgram.h"
#include "engine/macro/MacroSource.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Variant.h"

#include <map>
#include <memory>
#include <vector>

// A single-character operator has its own character code as its token id, which is why the
// arithmetic signs need no named constant. The two-character comparisons take ids from 256 up,
// outside the range of those codes.
const CLexerTableEntry mac_altOperators[] = {
    {".", TID_MOP_DOT},     {",", TID_MOP_COMMA},         {":", TID_MOP_COLON},           {";", TID_MOP_SEMICOLON},
    {"?", TID_MOP_QUESTION}, {"(", TID_MOP_BR_ROUND_OPEN}, {")", TID_MOP_BR_ROUND_CLOSED}, {"{", TID_MOP_BR_CURLY_OPEN},
    {"}", TID_MOP_BR_CURLY_CLOSED}, {"<", TID_MOP_CMP_LT}, {">", TID_MOP_CMP_GT},          {"=", TID_MOP_ASSIGN},
    {"+", '+'},             {"-", '-'},                   {"*", '*'},                     {"/", '/'},
    {"<=", TID_MOP_CMP_LE}, {">=", TID_MOP_CMP_GE},       {"==", TID_MOP_CMP_EQ},         {"!=", TID_MOP_CMP_NE},
    {"", -1},
};

// Keyword ids start at 512, above the operator ids, so one switch or comparison on tok_iKind can
// tell both kinds apart.
const CLexerTableEntry mac_altKeywords[] = {
    {"True", TID_MKWD_TRUE},
    {"False", TID_MKWD_FALSE},
    {"Macro", TID_MKWD_MACRO},
    {"var", TID_MKWD_VAR},
    {"global", TID_MKWD_GLOBAL},
    {"Action", TID_MKWD_ACTION},
    {"ActionAsync", TID_MKWD_ACTION_ASYNC},
    {"Run", TID_MKWD_RUN},
    {"RunAsync", TID_MKWD_RUN_ASYNC},
    {"Wait", TID_MKWD_WAIT},
    {"Send", TID_MKWD_SEND},
    {"Print", TID_MKWD_PRINT},
    {"If", TID_MKWD_IF},
    {"Else", TID_MKWD_ELSE},
    {"On", TID_MKWD_ON},
    {"do", TID_MKWD_DO},
    {"Foreach", TID_MKWD_FOREACH},
    {"in", TID_MKWD_IN},
    {"For", TID_MKWD_FOR},
    {"Break", TID_MKWD_BREAK},
    {"ExitThread", TID_MKWD_EXIT_THREAD},
    {"ExitAllThreads", TID_MKWD_EXIT_ALL_THREADS},
    {"and", TID_MKWD_AND},
    {"then", TID_MKWD_THEN},
    {"or", TID_MKWD_OR},
    {"Not", TID_MKWD_NOT},
    {"sec", TID_MKWD_SEC},
    {"times", TID_MKWD_TIMES},
    {"This", TID_MKWD_THIS},
    {"Once", TID_MKWD_ONCE},
    {"every", TID_MKWD_EVERY},
    {"event", TID_MKWD_EVENT},
    {"NULL", TID_MKWD_NULL},
    {"This", TID_MKWD_THIS},
    {"all", TID_MKWD_ALL},
    {"any", TID_MKWD_ANY},
    {"each", TID_MKWD_EACH},
    {"", -1},
};

namespace {

// Neither the lexer nor the program is owned here: whoever sets them must clear them before they
// are destroyed.
CLexer *_plexParser = nullptr;
CMacroProgram *_pmpCurrent = nullptr;
CDataType *_pdtHintClass = nullptr;
// The span of the last token read is half-open: the end is the offset just past the token, so end
// minus start is the length of its text with the spaces in front.
INDEX _iTokenStart = 0;
INDEX _iTokenEnd = 0;
INDEX _iParseSerial = 0;
// The recorded errors by their numbers; a program gives its own back when it parses again or goes away, so
// that a long run of parses keeps only the errors of the programs that still stand.
std::map<INDEX, CMacroError> _mapErrors;
// Grows only, even when errors are given back, so a number held by a statement or an exception can
// never come to mean a different error.
INDEX _iNextError = 0;

// Reading without a lexer throws, unlike the marker setters below, which quietly do nothing in
// that case.
CLexer &Lexer() {
  if (_plexParser == nullptr) errThrowF("No macro text is being parsed.");
  return *_plexParser;
}

CMacroSource *CurrentSource() {
  return _pmpCurrent != nullptr ? &_pmpCurrent->mp_msProgramSource : nullptr;
}

CMacroProgramEditInterface *EditInterface() {
  CMacroSource *pmsrc = CurrentSource();
  return pmsrc != nullptr ? pmsrc->msrc_pmpeiEditInterface : nullptr;
}

// The offset just past a token; the end of input stands at the end of the text.
INDEX OffsetAfter(const CToken &tok) {
  // tok_iEnd is the token's last character, so one is added: a token over offsets 4 to 5 gives 6.
  return tok.tok_iKind == TID_EOF ? tok.tok_iEnd : tok.tok_iEnd + 1;
}

} // namespace

INDEX macGetErrorCount() { return _iNextError; }
const CMacroError &macGetError(INDEX iError) { return _mapErrors.at(iError); }

// A number that is no longer in the map is passed over, so giving an error back twice does no
// harm.
void macReleaseErrors(const std::vector<INDEX> &aiErrors) {
  for (INDEX iError : aiErrors) _mapErrors.erase(iError);
}

// The insert fails when the set already holds the description, and that failure is what marks the
// repeat: of three equal faults in one block, the first stays unmarked and the other two are
// marked. The caller supplies a fresh set for each block.
void macNoteBlockError(std::unordered_set<std::string> &setKinds, INDEX iError) {
  auto it = _mapErrors.find(iError);
  if (it == _mapErrors.end()) return;
  CMacroError &mer = it->second;
  if (!setKinds.insert(mer.mer_strErrorDescription.ConstData()).second) mer.mer_bRepeated = TRUE;
}

INDEX macGetParseSerial() { return _iParseSerial; }

// Clearing counts as well as setting, so one whole parse raises the serial by two, and anything
// remembered under the old serial goes stale as soon as the lexer is taken away. The offsets
// restart because they belong to the old text.
void macSetParserLexer(CLexer *plex) {
  _iParseSerial++;
  _plexParser = plex;
  _iTokenStart = 0;
  _iTokenEnd = 0;
}
CLexer *macGetParserLexer() { return _plexParser; }
void macSetCurrentProgram(CMacroProgram *pmp) { _pmpCurrent = pmp; }
CMacroProgram *macGetCurrentProgram() { return _pmpCurrent; }
void macSetHintClass(CDataType *pdt) { _pdtHintClass = pdt; }
CDataType *macGetHintClass() { return _pdtHintClass; }

void macPrepareLexer(CLexer &lex, const CString &strText, const CString &strFileName) {
  lex.SetSourceText(strText.ConstData(), strText.Length(), strFileName);
  // Canonical text spells some keywords in lower case ("for", "foreach", "else", "once"): reading them
  // without case is what lets written text read back as the same program. Set before the table goes in, so
  // that words differing only in case ("On", "or") share their letters in the keyword trie.
  lex.SetKeywordsCaseSensitive(FALSE);
  // Operators and keywords both go in before the first token is read; line ends are asked for
  // because the parsers use them to tell where a statement or a faulty line stops.
  lex.SetOperators(mac_altOperators, nullptr);
  lex.SetKeywords(mac_altKeywords, nullptr);
  lex.ReportLineEnds(TRUE);
}

CToken *macNextToken() {
  CLexer &lex = Lexer();
  // The offsets come from the tokens, not from the reader, so that a token read again after stepping back
  // gets the same span; the start takes in the spaces in front of the token.
  CToken *ptokPrevious = nullptr;
  // When the lexer has no current token to give, the span starts at the beginning of the text.
  try {
    ptokPrevious = lex.GetCurrentToken();
  } catch (const CException &) {
    ptokPrevious = nullptr;
  }
  const INDEX iStart = ptokPrevious != nullptr ? OffsetAfter(*ptokPrevious) : 0;
  try {
    CToken *ptok = lex.GetNextToken();
    _iTokenStart = iStart;
    _iTokenEnd = OffsetAfter(*ptok);
    // Keeps the start from passing the end, so a span never has a negative length.
    if (_iTokenStart > _iTokenEnd) _iTokenStart = _iTokenEnd;
    return ptok;
  } catch (const CSimpleException &) {
    // A failed read leaves an empty span at the end of the last good token, so an error reported
    // next takes its text from there on.
    _iTokenStart = _iTokenEnd;
    throw;
  }
}

CToken *macCurrentToken() { return Lexer().GetCurrentToken(); }

// Only the lexer steps back; the recorded offsets still describe the token given back until
// another one is read.
void macUngetToken(INDEX ctTokens) { Lexer().UngetTokens(ctTokens); }

void macRereadToken() {
  macUngetToken(1);
  macNextToken();
}

// The token is consumed whether or not it matches, so a caller that gets FALSE and wants to try
// something else must unget it. A lexer failure is printed and also counts as no match.
BOOL macNextTokenIs(INDEX iKind) {
  try {
    return macNextToken()->tok_iKind == iKind;
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    return FALSE;
  }
}

// Passes one line end at most; a second one in a row becomes the current token and is returned.
CToken *macSkipLineEnd() {
  CToken *ptok = macCurrentToken();
  if (ptok->tok_iKind == TID_EOL) return macNextToken();
  return ptok;
}

INDEX macGetCurrentLine() {
  try {
    return macCurrentToken()->tok_iLine;
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    return 0;
  }
}

INDEX macGetTokenStart() { return _iTokenStart; }
INDEX macGetTokenEnd() { return _iTokenEnd; }
CString macGetCurrentTokenText() { return macGetSourceText(_iTokenStart, _iTokenEnd); }
CString macGetSourceText(INDEX iStart, INDEX iEnd) { return Lexer().GetText(iStart, iEnd); }

// Without a lexer there is no text to turn offsets into lines and columns, so the marker keeps the
// position it had.
void macSetMarkerStart(CMacroSourceMarker &msm, const CToken &tok) {
  if (_plexParser == nullptr) return;
  _plexParser->OffsetToLineColumn(tok.tok_iStart, msm.msm_iStartLine, msm.msm_iStartPos);
}

void macSetMarkerEnd(CMacroSourceMarker &msm, const CToken &tok) {
  if (_plexParser == nullptr) return;
  _plexParser->OffsetToLineColumn(tok.tok_iEnd, msm.msm_iEndLine, msm.msm_iEndPos);
}

void macSetMarkerSpan(CMacroSourceMarker &msm, const CToken &tok) {
  macSetMarkerStart(msm, tok);
  macSetMarkerEnd(msm, tok);
}

void macAddMarker(CMacroSourceMarker *pmsm) {
  // Ownership is taken before the checks, so a marker that has no source to go to is freed on the
  // early return instead of leaking.
  CMacroOwned<CMacroSourceMarker> pKeep(pmsm);
  CMacroSource *pmsrc = CurrentSource();
  if (pmsm == nullptr || pmsrc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pmsrc->AddMarker(pKeep.release());
}

// The marker must not be null, and its span is set first: after macAddMarker it belongs to the
// source, or has been freed if no program is current.
void macMarkToken(CMacroSourceMarker *pmsm, const CToken &tok) {
  macSetMarkerSpan(*pmsm, tok);
  macAddMarker(pmsm);
}

void macClearHintedVars() {
  CMacroSource *pmsrc = CurrentSource();
  if (pmsrc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pmsrc->ClearHintedVars();
}

void macAddHintedVar(IDENT idName) {
  CMacroSource *pmsrc = CurrentSource();
  if (pmsrc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pmsrc->AddHintedVar(idName.ConstData());
}

void macSetHintedVarType(IDENT idName, IDENT idType) {
  CMacroSource *pmsrc = CurrentSource();
  if (pmsrc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pmsrc->SetHintedVarType(idName.ConstData(), idType);
}

BOOL macHasHintedVarType(IDENT idName) {
  CMacroSource *pmsrc = CurrentSource();
  if (pmsrc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pmsrc->HasHintedVarType(idName.ConstData());
}

// The edit interface's own type for the variable wins over the one hinted in the text. Without an
// edit interface the answer is null even if the text gave a hint.
CDataType *macGetVarHintType(IDENT idName) {
  CMacroSource *pmsrc = CurrentSource();
  if (pmsrc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CMacroProgramEditInterface *pmpei = pmsrc->msrc_pmpeiEditInterface;
  if (pmpei == nullptr) return nullptr;
  if (CDataType *pdt = pmpei->GetVariableType(idName)) return pdt;
  return pmsrc->GetHintedVarType(idName.ConstData());
}

// A missing program trips the guard, but a program without an edit interface is an ordinary case
// and simply answers FALSE. The three functions below draw the same line.
BOOL macEnvHasVariable(IDENT idName) {
  if (CurrentSource() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CMacroProgramEditInterface *pmpei = EditInterface();
  return pmpei != nullptr && pmpei->HasVariable(idName);
}

BOOL macEnvIsVariableValid(IDENT idName) {
  if (CurrentSource() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CMacroProgramEditInterface *pmpei = EditInterface();
  return pmpei != nullptr && pmpei->IsVariableValid(idName);
}

void macEnvSetVariable(IDENT idName, const CVariant &vnt) {
  if (CurrentSource() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (CMacroProgramEditInterface *pmpei = EditInterface()) pmpei->SetVariableValue(idName, vnt);
}

void macEnvSetVariableType(IDENT idName, CDataType *pdt) {
  if (CurrentSource() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (CMacroProgramEditInterface *pmpei = EditInterface()) pmpei->SetVariableType(idName, pdt);
}

void macThrowParseError(const CString &strMessage, INDEX iLine) {
  CString strRestOfLine;
  const INDEX iErrorStart = _iTokenStart;
  // Collapses the span to the point of the error. If the error stands on a line end nothing more
  // is read, and callers that cut text up to macGetTokenEnd then stop just before it.
  _iTokenEnd = iErrorStart;
  // Held by an owner while tokens are read, so it is freed if the lexer fails before it can be
  // added.
  auto pmsm = macNew<CStatementErrorMarker>();
  INDEX iSourceLine = 0;
  try {
    CToken *ptok = macCurrentToken();
    iSourceLine = ptok->tok_iLine;
    macSetMarkerStart(*pmsm, *ptok);
    BOOL bRead = FALSE;
    // Recovery takes the rest of the line but stops at a comment or an opening curly bracket,
    // since those can come before the line ends.
    while (ptok->tok_iKind != TID_EOF && ptok->tok_iKind != TID_EOL && ptok->tok_iKind != TID_COMMENT &&
           ptok->tok_iKind != TID_MOP_BR_CURLY_OPEN) {
      ptok = macNextToken();
      bRead = TRUE;
    }
    CToken *ptokStop = ptok;
    if (ptok->tok_iKind != TID_EOL) {
      // The end of input stays current however often it is read.
      if (ptok->tok_iKind != TID_EOF) macNextToken();
      bRead = TRUE;
    }
    if (bRead) strRestOfLine = macGetSourceText(iErrorStart, _iTokenEnd);
    macSetMarkerEnd(*pmsm, *ptokStop);
    // The end of input stands one place after the last character, so the marker is drawn back by
    // one column.
    if (ptokStop->tok_iKind == TID_EOF) pmsm->msm_iEndPos--;
    macAddMarker(pmsm.release());
  } catch (const CSimpleException &ex) {
    // A failure while gathering the rest of the line is only printed: the original error is still
    // recorded and thrown, perhaps with less text and a source line of 0.
    conError("%1\n", ex.GetMessage());
  }
  CMacroError mer;
  mer.mer_strErrorDescription = strMessage;
  // The caller's line may be 0 when it knows none; the line of the token found above is stored
  // beside it for that case.
  mer.mer_iLineNumber = iLine;
  mer.mer_iSourceLine = iSourceLine;
  const INDEX iError = _iNextError++;
  _mapErrors.emplace(iError, mer);
  // The exception's message is the unread rest of the line, not the description, which is reached
  // through the error number.
  throw CMacroException(strRestOfLine, iError);
}
