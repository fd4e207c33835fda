#include "core/base/Lexer.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/ElementBlock.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/CharTables.h"
#include "core/base/Translate.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

static_assert(std::is_standard_layout_v<CToken>, "tokens are found from their list node by offset");

namespace {

constexpr INDEX LEX_MAX_TOKEN_TEXT = 1023;
constexpr UBYTE LEX_BEFORE_START = 255;

BOOL IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}
// Only ASCII letters: bytes of UTF-8 sequences start no identifier.
BOOL IsLetter(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}
BOOL IsIdentifierChar(char ch) {
  return IsLetter(ch) || IsDigit(ch) || ch == '_';
}
BOOL IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n';
}
BOOL IsDigitOfBase(char ch, INDEX iBase) {
  switch (iBase) {
  case 2:
    return ch == '0' || ch == '1';
  case 8:
    return ch >= '0' && ch <= '7';
  case 10:
    return IsDigit(ch);
  default:
    return IsDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
  }
}
const char *DigitErrorOfBase(INDEX iBase) {
  switch (iBase) {
  case 2:
    return "a non-binary digit in a binary number.";
  case 8:
    return "a non Oct digit in an Oct number.";
  case 10:
    return "a non-decimal digit in a decimal number.";
  default:
    return "a non-hexadecimal digit in a hexadecimal number.";
  }
}

// The value of an integer constant as a 32-bit unsigned number; an overflow gives the largest one.
ULONG ParseUnsigned(const char *strDigits, INDEX iBase) {
  const unsigned long long ullValue = std::strtoull(strDigits, nullptr, int(iBase));
  return ullValue > 0xFFFFFFFFull ? 0xFFFFFFFFul : ULONG(ullValue);
}

INDEX CountEntries(const CLexerTableEntry *pTable) {
  if (pTable == nullptr) return 0;
  INDEX ct = 0;
  while (pTable[ct].lte_strText != nullptr && pTable[ct].lte_strText[0] != 0)
    ct++;
  return ct;
}

// Whether a table text is exactly the ct characters at pch.
BOOL SameText(const char *strEntry, const char *pch, INDEX ct, BOOL bCaseSensitive) {
  if (INDEX(std::strlen(strEntry)) != ct) return FALSE;
  for (INDEX i = 0; i < ct; i++) {
    const BOOL bSame =
        bCaseSensitive ? strEntry[i] == pch[i] : strLowerChar(strEntry[i]) == strLowerChar(pch[i]);
    if (!bSame) return FALSE;
  }
  return TRUE;
}

// The first entry whose text is the ct characters at pch.
const CLexerTableEntry *FindEntry(const CLexerTableEntry *pTable, INDEX ctEntries, const char *pch, INDEX ct,
                                  BOOL bCaseSensitive) {
  for (INDEX i = 0; i < ctEntries; i++) {
    if (SameText(pTable[i].lte_strText, pch, ct, bCaseSensitive)) return &pTable[i];
  }
  return nullptr;
}

} // namespace

CToken *CToken::FromNode(CIntrusiveListNode *pNode) {
  return reinterpret_cast<CToken *>(reinterpret_cast<char *>(pNode) - offsetof(CToken, tok_lnNode));
}

CLexer::CLexer()
    : lex_pchText(nullptr), lex_ctAllocated(0), lex_ctText(0), lex_iSourceEnd(0), lex_iPos(0),
      lex_ubCurrent(LEX_BEFORE_START), lex_iLine(1), lex_ptokCurrent(nullptr), lex_ctUsedInLastBlock(0),
      lex_ctTokenText(0),
      lex_bTokenTextCut(FALSE), lex_ctErrors(0), lex_bReportLineEnds(FALSE), lex_bTrace(FALSE),
      lex_pOperators(nullptr), lex_pOperatorNames(nullptr), lex_ctOperators(0), lex_pKeywords(nullptr),
      lex_pKeywordNames(nullptr), lex_ctKeywords(0) {
  lex_aiLineStarts.ssa_ctGrowStep = 256;
  lex_achTokenText[0] = 0;
}

CLexer::~CLexer() {
  DeleteTokens();
  FreeText();
}

// ---- the source -----------------------------------------------------------------------------------------

void CLexer::FreeText() {
  ctrFreeBlock(lex_pchText, lex_ctAllocated);
  lex_pchText = nullptr;
  lex_ctAllocated = 0;
  lex_ctText = 0;
  lex_iSourceEnd = 0;
}

void CLexer::SetSourceText(const char *pchText, INDEX ctBytes, const CString &strFileName) {
  if (ctBytes < 0 || (pchText == nullptr && ctBytes > 0)) {
    DBG_CODEGUARD_ONCE();
    ctBytes = 0;
  }
  FreeText();
  lex_ctAllocated = ctBytes + 2;
  lex_pchText = ctrAllocateBlock<char>(lex_ctAllocated);
  if (ctBytes > 0) std::memcpy(lex_pchText, pchText, size_t(ctBytes));
  lex_pchText[ctBytes] = ' ';
  lex_pchText[ctBytes + 1] = 0;
  // Carriage returns go, so a text with CR LF line ends lexes exactly like one with LF.
  INDEX iOut = 0;
  for (INDEX i = 0; i <= ctBytes; i++) {
    if (lex_pchText[i] != '\r') lex_pchText[iOut++] = lex_pchText[i];
  }
  lex_pchText[iOut] = 0;
  lex_ctText = INDEX(std::strlen(lex_pchText));
  // The appended space is no part of the source, unless a NUL inside the source cut it off already.
  lex_iSourceEnd = lex_ctText == iOut ? lex_ctText - 1 : lex_ctText;
  RebuildLineStarts();

  lex_iPos = 0;
  lex_ubCurrent = LEX_BEFORE_START;
  lex_iLine = 1;
  lex_ptokCurrent = nullptr;
  // Tokens of the previous text that were stepped back over must not come out as tokens of this one.
  lex_lhPushedBack.RemoveAll();
  lex_lhHistory.RemoveAll();
  lex_strFileName = strFileName;
  lex_ctErrors = 0;
  lex_pOperators = nullptr;
  lex_pOperatorNames = nullptr;
  lex_ctOperators = 0;
  lex_pKeywords = nullptr;
  lex_pKeywordNames = nullptr;
  lex_ctKeywords = 0;
}

void CLexer::RebuildLineStarts() {
  lex_aiLineStarts.Clear();
  // Sized once: a text of many lines would otherwise copy the array once per grow step.
  INDEX ctLines = 1;
  for (INDEX i = 0; i < lex_ctText; i++) ctLines += lex_pchText[i] == '\n' ? 1 : 0;
  lex_aiLineStarts.Resize(ctLines);
  lex_aiLineStarts.Push(0);
  for (INDEX i = 0; i < lex_ctText; i++) {
    if (lex_pchText[i] == '\n') lex_aiLineStarts.Push(i + 1);
  }
}

void CLexer::SetOperators(const CLexerTableEntry *pOperators, const CLexerTableEntry *pNames) {
  lex_pOperators = pOperators;
  lex_pOperatorNames = pNames;
  lex_ctOperators = CountEntries(pOperators);
  for (INDEX i = 0; i < lex_ctOperators; i++) {
    lex_ttOperators.AddWord(pOperators[i].lte_strText, pOperators[i].lte_iKind);
  }
}

void CLexer::SetKeywords(const CLexerTableEntry *pKeywords, const CLexerTableEntry *pNames) {
  lex_pKeywords = pKeywords;
  lex_pKeywordNames = pNames;
  lex_ctKeywords = CountEntries(pKeywords);
  for (INDEX i = 0; i < lex_ctKeywords; i++) {
    lex_ttKeywords.AddWord(pKeywords[i].lte_strText, pKeywords[i].lte_iKind);
  }
}

// ---- reading characters -----------------------------------------------------------------------------------

// Past the terminating NUL the reader stands still and reads NULs, so no scanner can run off the text: every
// scanner stops at a NUL.
char CLexer::ReadChar() {
  if (lex_ubCurrent == '\n') lex_iLine++;
  if (lex_iPos > lex_ctText) {
    lex_ubCurrent = 0;
    return 0;
  }
  lex_ubCurrent = UBYTE(lex_pchText[lex_iPos]);
  lex_iPos++;
  return char(lex_ubCurrent);
}

// One character at a time, so that stepping back over several line ends takes the line back by each of them.
void CLexer::StepBack(INDEX ctChars) {
  for (INDEX i = 0; i < ctChars && lex_iPos > 0; i++) {
    lex_iPos--;
    lex_ubCurrent = lex_iPos > 0 ? UBYTE(lex_pchText[lex_iPos - 1]) : LEX_BEFORE_START;
    if (lex_ubCurrent == '\n') lex_iLine--;
  }
}

CString CLexer::GetText(INDEX iFrom, INDEX iTo) const {
  iFrom = std::clamp(iFrom, INDEX(0), lex_ctText);
  iTo = std::clamp(iTo, INDEX(0), lex_ctText);
  if (iTo <= iFrom) return CString();
  return CString(lex_pchText + iFrom, iTo - iFrom);
}

void CLexer::OffsetToLineColumn(INDEX iOffset, INDEX &iLine, INDEX &iColumn) const {
  const INDEX *piBegin = lex_aiLineStarts.begin();
  const INDEX *piEnd = lex_aiLineStarts.end();
  const INDEX *piAbove = std::upper_bound(piBegin, piEnd, iOffset);
  iLine = std::max(INDEX(piAbove - piBegin) - 1, INDEX(0));
  iColumn = iOffset - (piBegin != piEnd ? piBegin[iLine] : 0);
}

// ---- tokens -----------------------------------------------------------------------------------------------

namespace {
// A lexer of a short text takes one small block; a long text's blocks grow to this many tokens.
constexpr INDEX LEX_FIRST_BLOCK_TOKENS = 32;
constexpr INDEX LEX_MAX_BLOCK_TOKENS = 4096;

INDEX TokensInBlock(INDEX iBlock) {
  INDEX ct = LEX_FIRST_BLOCK_TOKENS;
  for (INDEX i = 0; i < iBlock && ct < LEX_MAX_BLOCK_TOKENS; i++) ct *= 2;
  return std::min(ct, LEX_MAX_BLOCK_TOKENS);
}
} // namespace

CToken *CLexer::NewToken() {
  const INDEX ctBlocks = lex_aptokBlocks.Count();
  if (ctBlocks == 0 || lex_ctUsedInLastBlock == TokensInBlock(ctBlocks - 1)) {
    lex_aptokBlocks.Push(ctrAllocateBlock<CToken>(TokensInBlock(ctBlocks)));
    lex_ctUsedInLastBlock = 0;
  }
  CToken *ptok = lex_aptokBlocks[lex_aptokBlocks.Count() - 1] + lex_ctUsedInLastBlock++;
  ptok->tok_pstrFileName = &lex_strFileName;
  // Every token stays in the list until DeleteTokens: a long text makes hundreds of thousands, so the list
  // doubles rather than growing by its fixed step.
  if (lex_aptokTokens.Count() == lex_aptokTokens.ssa_ctAllocated) {
    lex_aptokTokens.Resize(lex_aptokTokens.ssa_ctAllocated < 8 ? 16 : lex_aptokTokens.ssa_ctAllocated * 2);
  }
  lex_aptokTokens.Push(ptok);
  return ptok;
}

void CLexer::PushFront(CIntrusiveList &list, CToken *ptok) {
  list.Head().InsertAfter(ptok->tok_lnNode);
}

CToken *CLexer::PopFront(CIntrusiveList &list) {
  if (list.IsEmpty()) return nullptr;
  CToken *ptok = CToken::FromNode(list.First());
  ptok->tok_lnNode.Remove();
  return ptok;
}

CToken *CLexer::GetNextToken() {
  if (lex_ptokCurrent != nullptr) PushFront(lex_lhHistory, lex_ptokCurrent);
  lex_ptokCurrent = PopFront(lex_lhPushedBack);
  if (lex_ptokCurrent != nullptr) return lex_ptokCurrent;
  if (lex_pchText == nullptr) {
    errThrowF(strTranslate("VODOLexer.ErrorGetNextToken=Cannot read tokens past the end of file. File: %1\n"),
              fmtSpec(lex_strFileName, "q"));
  }

  CToken *ptok = NewToken();
  lex_ptokCurrent = ptok;
  ReadToken(ptok);
  if (lex_bTrace) TraceToken(*ptok);
  return ptok;
}

void CLexer::ReadToken(CToken *ptok) {
  if (AtEnd()) {
    MakeEOFToken(ptok);
    return;
  }
  const char chFirst = SkipToTokenStart(ptok);
  if (chFirst == 0) {
    MakeEOFToken(ptok);
    return;
  }
  ScanToken(ptok, chFirst);
  ptok->tok_iLine = lex_iLine;
  ptok->tok_iEnd = lex_iPos - 1;
}

CToken *CLexer::GetCurrentToken() {
  if (lex_ptokCurrent == nullptr) {
    errThrowF(
        strTranslate("VODOLexer.ErrorGetCurrentChar=Cannot read tokens past the end of file. File: %1\n"),
        fmtSpec(lex_strFileName, "q"));
  }
  return lex_ptokCurrent;
}

void CLexer::MakeEOFToken(CToken *ptok) {
  // A comment that ran into the end read the terminating NUL; the reader goes back to stand on it.
  if (lex_iPos > lex_ctText) StepBack(lex_iPos - lex_ctText);
  ptok->tok_iKind = TID_EOF;
  ptok->tok_iStart = lex_ctText;
  ptok->tok_iEnd = lex_ctText;
  ptok->tok_iLine = lex_iLine;
}

// Skips spaces and comments; returns the token's first character (already read), or 0 at the end of the text.
// Line ends and comments that are reported as tokens stop the skipping.
char CLexer::SkipToTokenStart(CToken *ptok) {
  for (;;) {
    ptok->tok_iStart = lex_iPos;
    const char ch = ReadChar();
    if (ch == 0) return 0;
    if (ch == '\n' && lex_bReportLineEnds) return ch;
    if (IsSpace(ch)) continue;
    if (ch != '/') return ch;
    const char chNext = ReadChar();
    if ((chNext == '/' || chNext == '*') && lex_bReportLineEnds) {
      StepBack(1);
      return ch;
    }
    if (chNext == '/') {
      SkipLineComment();
    } else if (chNext == '*') {
      SkipBlockComment();
    } else {
      StepBack(1);
      return ch;
    }
  }
}

void CLexer::SkipLineComment() {
  for (;;) {
    const char ch = ReadChar();
    if (ch == 0 || ch == '\n') return;
  }
}

// Comments do not nest; an unclosed one runs to the end of the text.
void CLexer::SkipBlockComment() {
  for (;;) {
    if (ReadChar() != '*') {
      if (CurrentChar() == 0) return;
      continue;
    }
    if (ReadChar() == '/') return;
    // The character after a star may be the star of the closing pair.
    StepBack(1);
  }
}

// A comment token's text runs from its introducer to its line end (not included) or through its "*/"; an
// unclosed one runs to the end of the source. FALSE, with nothing read, when no comment starts here.
BOOL CLexer::ScanComment(CToken *ptok) {
  const char chSecond = ReadChar();
  if (chSecond != '/' && chSecond != '*') {
    StepBack(1);
    return FALSE;
  }
  const BOOL bBlock = chSecond == '*';
  ClearTokenText();
  AddTokenChar('/');
  AddTokenChar(chSecond);
  while (lex_iPos < lex_iSourceEnd) {
    const char ch = ReadChar();
    if (!bBlock && ch == '\n') {
      StepBack(1);
      break;
    }
    AddTokenChar(ch);
    if (bBlock && ch == '*' && lex_iPos < lex_iSourceEnd && lex_pchText[lex_iPos] == '/') {
      AddTokenChar(ReadChar());
      break;
    }
  }
  ptok->tok_iKind = TID_COMMENT;
  ptok->tok_strText = TokenText();
  return TRUE;
}

void CLexer::ScanToken(CToken *ptok, char chFirst) {
  // Both come here only while line ends are reported.
  if (chFirst == '\n') {
    ptok->tok_iKind = TID_EOL;
    return;
  }
  if (chFirst == '/' && lex_bReportLineEnds && ScanComment(ptok)) return;
  if (IsDigit(chFirst) || chFirst == '.') {
    ScanNumber(ptok, chFirst);
  } else if (chFirst == '\'') {
    ScanCharacter(ptok);
  } else if (chFirst == '"') {
    ScanString(ptok);
  } else if (IsLetter(chFirst) || chFirst == '_') {
    ScanIdentifier(ptok, chFirst);
  } else if (chFirst == '#') {
    ptok->tok_iKind = TID_INVALID;
  } else {
    ScanOperator(ptok);
  }
}

void CLexer::UngetTokens(INDEX ctTokens) {
  if (ctTokens == 0) return;
  if (ctTokens < -1) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only whether the history reaches back far enough matters: counting all of it would make every step back
  // cost as much as the text read so far.
  INDEX ctHistory = 0;
  for (const CIntrusiveListNode *pNode = lex_lhHistory.First();
       pNode->iln_pNext != nullptr && (ctTokens == -1 || ctHistory <= ctTokens); pNode = pNode->iln_pNext) {
    ctHistory++;
  }
  // Back to the oldest token with no history to go back over: the current token stays current.
  if (ctTokens == -1 && ctHistory == 0) return;
  const BOOL bBeforeOldest = ctTokens > ctHistory;
  const INDEX ctSteps = (ctTokens == -1 || bBeforeOldest) ? ctHistory : ctTokens;

  if (lex_ptokCurrent != nullptr) PushFront(lex_lhPushedBack, lex_ptokCurrent);
  lex_ptokCurrent = nullptr;
  for (INDEX i = 0; i < ctSteps; i++) {
    PushFront(lex_lhPushedBack, PopFront(lex_lhHistory));
  }
  if (ctSteps > 0 && !bBeforeOldest) lex_ptokCurrent = PopFront(lex_lhPushedBack);
}

void CLexer::ForgetHistory() {
  lex_lhHistory.RemoveAll();
}

void CLexer::DeleteTokens() {
  for (INDEX iBlock = 0; iBlock < lex_aptokBlocks.Count(); iBlock++) {
    ctrFreeBlock(lex_aptokBlocks[iBlock], TokensInBlock(iBlock));
  }
  lex_aptokBlocks.Clear();
  lex_ctUsedInLastBlock = 0;
  lex_aptokTokens.Clear();
  // The current token was one of them.
  lex_ptokCurrent = nullptr;
}

// ---- token text
// ---------------------------------------------------------------------------------------------

// A longer token keeps its first characters; the rest is read and dropped, and the loss is an error: a name
// or a string cut short must not pass for the one that was written.
void CLexer::AddTokenChar(char ch) {
  if (lex_ctTokenText >= LEX_MAX_TOKEN_TEXT) {
    if (!lex_bTokenTextCut) LogError(strPrintF("token longer than %1 characters.", LEX_MAX_TOKEN_TEXT));
    lex_bTokenTextCut = TRUE;
    return;
  }
  lex_achTokenText[lex_ctTokenText++] = ch;
}

const char *CLexer::TokenText() {
  lex_achTokenText[lex_ctTokenText] = 0;
  return lex_achTokenText;
}

void CLexer::LogError(const CString &strMessage) {
  lex_ctErrors++;
  conError(strTranslate("VODOLexer.Error=%1(%2) : error : %3\n"), lex_strFileName, lex_iLine, strMessage);
}

// ---- scanners ---------------------------------------------------------------------------------------------

void CLexer::ScanNumber(CToken *ptok, char chFirst) {
  ClearTokenText();
  if (chFirst == '.') {
    const char ch = ReadChar();
    StepBack(1);
    if (IsDigit(ch)) {
      ScanFloat(ptok, '.');
    } else {
      ScanOperator(ptok);
    }
    return;
  }
  if (chFirst != '0') {
    AddTokenChar(chFirst);
    ScanInteger(ptok, 10);
    return;
  }

  const char ch = ReadChar();
  if (ch == 'x' || ch == 'X') {
    AddTokenChar('0');
    AddTokenChar(ch);
    ScanInteger(ptok, 16);
  } else if (ch == 'b' || ch == 'B') {
    ScanInteger(ptok, 2);
  } else if (ch >= '0' && ch <= '7') {
    AddTokenChar('0');
    StepBack(1);
    ScanInteger(ptok, 8);
  } else if (ch == '8' || ch == '9') {
    AddTokenChar('0');
    StepBack(1);
    ScanInteger(ptok, 10);
  } else if (ch == '.') {
    AddTokenChar('0');
    ScanFloat(ptok, '.');
  } else {
    StepBack(1);
    AddTokenChar('0');
    ptok->tok_iKind = TID_CONST_INT;
    ptok->tok_ulValue = 0;
    ptok->tok_strText = TokenText();
  }
}

// Reads the digits that follow what the token text holds already.
void CLexer::ScanInteger(CToken *ptok, INDEX iBase) {
  char ch = ReadChar();
  while (IsDigitOfBase(ch, iBase)) {
    AddTokenChar(ch);
    ch = ReadChar();
  }
  if (iBase == 10 && (ch == '.' || ch == 'e' || ch == 'E')) {
    ScanFloat(ptok, ch);
    return;
  }
  if (ch == 'u' || ch == 'U') {
    ch = ReadChar();
    if (ch == 'l' || ch == 'L') ch = ReadChar();
  }
  if (IsIdentifierChar(ch)) LogError(DigitErrorOfBase(iBase));
  StepBack(1);
  ptok->tok_iKind = TID_CONST_INT;
  ptok->tok_strText = TokenText();
  ptok->tok_ulValue = ParseUnsigned(TokenText(), iBase);
}

// The token text holds the integer digits (if any); ch is the "." or exponent letter read after them.
void CLexer::ScanFloat(CToken *ptok, char ch) {
  if (ch == '.') {
    AddTokenChar('.');
    ch = ReadChar();
    while (IsDigit(ch)) {
      AddTokenChar(ch);
      ch = ReadChar();
    }
  }
  const BOOL bExponent = ch == 'e' || ch == 'E';
  if (bExponent) {
    AddTokenChar(ch);
    ch = ReadChar();
    if (ch == '+' || ch == '-') {
      AddTokenChar(ch);
      ch = ReadChar();
    }
    while (IsDigit(ch)) {
      AddTokenChar(ch);
      ch = ReadChar();
    }
  }
  if (ch == 'f' || ch == 'F' || ch == 'l' || ch == 'L') ch = ReadChar();
  if (bExponent && ch == '.') {
    LogError("floating point exponent must be integral");
  } else if (IsIdentifierChar(ch)) {
    LogError("illegal character in a floating point number.");
  }
  StepBack(1);
  ptok->tok_iKind = TID_CONST_FLOAT;
  ptok->tok_strText = TokenText();
  ptok->tok_fValue = FLOAT(std::strtod(TokenText(), nullptr));
}

// Longest match: the reader goes back to just after the longest operator that the text starts with.
void CLexer::ScanOperator(CToken *ptok) {
  const INDEX iStart = ptok->tok_iStart;
  StepBack(lex_iPos - iStart);
  lex_ttOperators.ResetCursor();
  INDEX iMatchNode = -1;
  INDEX ctMatched = 0;
  for (INDEX ctRead = 1;; ctRead++) {
    const char ch = ReadChar();
    if (ch == 0 || !lex_ttOperators.Step(ch)) break;
    if (!lex_ttOperators.IsTerminal()) continue;
    iMatchNode = lex_ttOperators.GetCursor();
    ctMatched = ctRead;
  }
  if (iMatchNode == -1) {
    StepBack(lex_iPos - (iStart + 1));
    ptok->tok_iKind = TID_INVALID;
    return;
  }
  StepBack(lex_iPos - (iStart + ctMatched));
  ptok->tok_iKind = lex_ttOperators.GetKind(iMatchNode);
  ptok->tok_pOperator = FindEntry(lex_pOperators, lex_ctOperators, lex_pchText + iStart, ctMatched, FALSE);
}

void CLexer::ScanIdentifier(CToken *ptok, char chFirst) {
  ClearTokenText();
  AddTokenChar(chFirst);
  char ch = ReadChar();
  while (IsIdentifierChar(ch)) {
    AddTokenChar(ch);
    ch = ReadChar();
  }
  StepBack(1);
  const char *strText = TokenText();
  const INDEX iKind = lex_ttKeywords.FindWord(strText);
  if (iKind == -1) {
    ptok->tok_iKind = TID_IDENTIFIER;
    ptok->tok_strText = strText;
    return;
  }
  ptok->tok_iKind = iKind;
  ptok->tok_pKeyword =
      FindEntry(lex_pKeywords, lex_ctKeywords, strText, lex_ctTokenText, lex_ttKeywords.tt_bCaseSensitive);
}

char CLexer::TranslateEscape(char chEscape) {
  switch (chEscape) {
  case 'n':
    return '\n';
  case 't':
    return '\t';
  case 'r':
    return '\r';
  case 'a':
    return '\a';
  case 'b':
    return '\b';
  case 'f':
    return '\f';
  case 'v':
    return '\v';
  case '0':
    return '\0';
  case '\\':
    return '\\';
  case '\'':
    return '\'';
  case '"':
    return '"';
  case '?':
    return '?';
  default:
    LogError(strPrintF("Unknown escape sequence \\%1.", chEscape));
    return chEscape;
  }
}

void CLexer::ScanCharacter(CToken *ptok) {
  char ch = ReadChar();
  if (ch == '\\') {
    const char chEscape = ReadChar();
    // A backslash at the very end escapes nothing; the missing quote is reported below.
    ch = chEscape != 0 ? TranslateEscape(chEscape) : 0;
  }
  if (ReadChar() != '\'') {
    LogError("unterminated character constant.");
    StepBack(1);
  }
  ptok->tok_iKind = TID_CONST_CHAR;
  ptok->tok_strText = CString(ch);
}

// A line end that is reported as a token stands between two strings, so they stay apart.
BOOL CLexer::IsSpaceBetweenStrings(char ch) const {
  if (lex_bReportLineEnds) return ch == ' ' || ch == '\t';
  return IsSpace(ch);
}

// Adjacent string constants, even on different lines, make one string. A line end inside a string closes
// it as a quote would.
void CLexer::ScanString(CToken *ptok) {
  ClearTokenText();
  BOOL bAfterQuote = TRUE;
  for (;;) {
    char ch = ReadChar();
    if (ch == 0) {
      // A quote that is the last character of the text opens an empty string.
      if (!bAfterQuote) LogError("EOF encountered while parsing a string constant.");
      StepBack(lex_iPos - lex_ctText);
      break;
    }
    bAfterQuote = FALSE;
    if (ch == '\\') {
      ch = ReadChar();
      if (ch == 0) {
        LogError("EOF encountered while parsing a string constant.");
        StepBack(lex_iPos - lex_ctText);
        break;
      }
      AddTokenChar(TranslateEscape(ch));
      continue;
    }
    if (ch != '"' && ch != '\n') {
      AddTokenChar(ch);
      continue;
    }
    if (ch == '\n') StepBack(1);
    const INDEX iAfterString = lex_iPos;
    do {
      ch = ReadChar();
    } while (IsSpaceBetweenStrings(ch));
    if (ch != '"') {
      StepBack(lex_iPos - iAfterString);
      break;
    }
    bAfterQuote = TRUE;
  }
  ptok->tok_iKind = TID_CONST_STRING;
  ptok->tok_strText = TokenText();
}

// ---- the token trace --------------------------------------------------------------------------------------

namespace {

const char *OwnKindName(INDEX iKind) {
  switch (iKind) {
  case TID_INVALID:
    return "TID_INVALID";
  case TID_CONST_INT:
    return "TID_CONST_INT";
  case TID_CONST_FLOAT:
    return "TID_CONST_FLOAT";
  case TID_CONST_CHAR:
    return "TID_CONST_CHAR";
  case TID_CONST_STRING:
    return "TID_CONST_STRING";
  case TID_IDENTIFIER:
    return "TID_IDENTIFIER";
  case TID_EOL:
    return "TID_EOL";
  case TID_COMMENT:
    return "TID_COMMENT";
  case TID_EOF:
    return "TID_EOF";
  default:
    return nullptr;
  }
}

const char *FindName(const CLexerTableEntry *pNames, INDEX iKind) {
  const INDEX ctNames = CountEntries(pNames);
  for (INDEX i = 0; i < ctNames; i++) {
    if (pNames[i].lte_iKind == iKind) return pNames[i].lte_strText;
  }
  return nullptr;
}

} // namespace

CString CLexer::KindName(INDEX iKind, const CLexerTableEntry *pOperatorNames,
                         const CLexerTableEntry *pKeywordNames) {
  const char *strName = OwnKindName(iKind);
  if (strName == nullptr) strName = FindName(pOperatorNames, iKind);
  if (strName == nullptr) strName = FindName(pKeywordNames, iKind);
  if (strName != nullptr) return strName;
  return strPrintF("%1", iKind);
}

CString CLexer::GetKindName(INDEX iKind) const {
  return KindName(iKind, lex_pOperatorNames, lex_pKeywordNames);
}

void CLexer::TraceToken(const CToken &tok) const {
  const CString strText = tok.tok_iKind == TID_EOL ? CString() : GetText(tok.tok_iStart, tok.tok_iEnd + 1);
  conTrace("%1(%2) : token %3 %4\n", lex_strFileName, tok.tok_iLine, GetKindName(tok.tok_iKind),
           fmtSpec(strText, "q"));
}
