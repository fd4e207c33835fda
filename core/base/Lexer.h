#pragma once
// CLexer: turns a C-like source text into tokens. It knows the lexical forms that every engine language
// shares (integers in four bases, floats, character and string constants with C escapes, identifiers,
// comments) and nothing of a particular language: the language hands it two tables, its operators and its
// keywords, which it keeps in two tries for longest-match and whole-word recognition.
//
// Every token the lexer makes stays in its token list until DeleteTokens, so a parser can step back any
// number of tokens and read them again. Lexical errors are logged and lexing goes on; only reading without a
// source throws.
//
// A line-oriented language has line ends and comments reported as tokens of their own (ReportLineEnds).

#include "core/base/IntrusiveList.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/TokenTrie.h"
#include "core/base/Types.h"

class CStream;

// Token kinds that the lexer makes itself. Language tables use other numbers: a one-character operator its
// character code, longer operators and keywords numbers from 256 up.
enum : INDEX {
  TID_INVALID = -1, // a character that starts no token, or "#"
  TID_CONST_INT = 1025,
  TID_CONST_FLOAT = 1026,
  TID_CONST_CHAR = 1027,
  TID_CONST_STRING = 1028,
  TID_IDENTIFIER = 1029,
  TID_EOL = 1030,     // a line end, only when line ends are reported
  TID_COMMENT = 1031, // a comment, its text with "//" or "/*" and "*/", only when line ends are reported
  TID_EOF = 1032,
};

// One entry of a language's operator or keyword table; a table ends with an entry whose text is empty.
struct CLexerTableEntry {
  const char *lte_strText;
  INDEX lte_iKind;
};

// A copy of a token takes every field but the list link: the copy is in no list, and an assigned token
// stays where it is.
class CToken {
public:
  INDEX tok_iKind = TID_INVALID;
  CIntrusiveListNode tok_lnNode; // in the lexer's history or pushed-back list
  INDEX tok_iLine = -1;          // 1-based line of the token's last character
  INDEX tok_iStart = -1;         // offset of the first character in the loaded text
  INDEX tok_iEnd = -1;           // offset of the last character
  const CString *tok_pstrFileName = nullptr;
  FLOAT tok_fValue = 0.0f;
  ULONG tok_ulValue = 0;
  CString tok_strText; // identifiers, comments, character and string constants (and the digits of numbers)
  const CLexerTableEntry *tok_pOperator = nullptr;
  const CLexerTableEntry *tok_pKeyword = nullptr;

  BOOL IsConstant() const { return tok_iKind >= TID_CONST_INT && tok_iKind <= TID_CONST_STRING; }
  static CToken *FromNode(CIntrusiveListNode *pNode);
};

class CLexer {
public:
  CLexer();
  ~CLexer();
  CLexer(const CLexer &) = delete;
  CLexer &operator=(const CLexer &) = delete;

  // Loads the whole stream as the source (defined with the streams, core/io/LexerStream.cpp): the text is
  // the stream's bytes and the file name the stream's name.
  void SetSource(CStream &strm);
  // Loads ctBytes bytes as the source. The text gets a space and a NUL appended and loses every carriage
  // return; a NUL inside it ends it. Resets the reader to line 1 with no current token and forgets both
  // language tables, so SetOperators and SetKeywords come after it.
  void SetSourceText(const char *pchText, INDEX ctBytes, const CString &strFileName);

  // Store the table and add every entry's text to the trie with the entry's kind. The name table is kept for
  // the language's messages.
  void SetOperators(const CLexerTableEntry *pOperators, const CLexerTableEntry *pNames);
  void SetKeywords(const CLexerTableEntry *pKeywords, const CLexerTableEntry *pNames);

  // Settings that stay with the lexer from one source to the next.
  // With bReport, line ends become TID_EOL tokens and comments TID_COMMENT tokens instead of being skipped;
  // adjacent string constants then join only within a line. A new lexer skips both.
  void ReportLineEnds(BOOL bReport) { lex_bReportLineEnds = bReport; }
  // Whether keyword texts match with letter case (a new lexer's setting) or without.
  void SetKeywordsCaseSensitive(BOOL bCaseSensitive) { lex_ttKeywords.tt_bCaseSensitive = bCaseSensitive; }
  // The token trace: while it is on, every new token is logged at the trace level with the name that the
  // language's name tables give its kind. A new lexer has it off.
  void EnableTrace() { lex_bTrace = TRUE; }
  void DisableTrace() { lex_bTrace = FALSE; }

  CToken *GetNextToken();
  // Throws when there is no current token (before the first one, or after stepping back past the oldest).
  CToken *GetCurrentToken();
  // Steps back n tokens; -1 steps back to the oldest token of the history, a number larger than the history
  // to before it (no current token).
  void UngetTokens(INDEX ctTokens);
  // Unlinks the delivered tokens from the history; they stay in the token list.
  void ForgetHistory();
  // Deletes every token made so far.
  void DeleteTokens();

  INDEX GetOffset() const { return lex_iPos; }
  // The text from offset iFrom up to but not including iTo.
  CString GetText(INDEX iFrom, INDEX iTo) const;
  INDEX GetLine() const { return lex_iLine; }
  // The lexical errors logged since the source was loaded; a language that must not compile text with
  // lexical errors fails its parse on them.
  INDEX GetErrorCount() const { return lex_ctErrors; }
  CString GetFileName() const { return lex_strFileName; }
  // 0-based line and column of an offset.
  void OffsetToLineColumn(INDEX iOffset, INDEX &iLine, INDEX &iColumn) const;

  // The name of a token kind: the lexer's own kinds by their names, a language's by its name tables, any
  // other by its number.
  static CString KindName(INDEX iKind, const CLexerTableEntry *pOperatorNames,
                          const CLexerTableEntry *pKeywordNames);

private:
  // Reading characters.
  char ReadChar();
  void StepBack(INDEX ctChars);
  void StepBackTo(INDEX iPos) { StepBack(lex_iPos - iPos); }
  BOOL AtEnd() const { return lex_iPos >= lex_ctText; }
  char CurrentChar() const { return char(lex_ubCurrent); }
  void FreeText();
  void RebuildLineStarts();

  // Token making.
  CToken *NewToken();
  void ReadToken(CToken *ptok);
  void MakeEOFToken(CToken *ptok);
  char SkipToTokenStart(CToken *ptok);
  void SkipLineComment();
  void SkipBlockComment();
  BOOL ScanComment(CToken *ptok);
  BOOL IsSpaceBetweenStrings(char ch) const;
  void ScanToken(CToken *ptok, char chFirst);
  void TraceToken(const CToken &tok) const;
  CString GetKindName(INDEX iKind) const;

  // Scanners.
  void ScanNumber(CToken *ptok, char chFirst);
  void ScanInteger(CToken *ptok, INDEX iBase);
  void ScanFloat(CToken *ptok, char chAfterDigits);
  void ScanOperator(CToken *ptok);
  void ScanIdentifier(CToken *ptok, char chFirst);
  void ScanCharacter(CToken *ptok);
  void ScanString(CToken *ptok);
  char TranslateEscape(char chEscape);

  // The token text buffer.
  void ClearTokenText() {
    lex_ctTokenText = 0;
    lex_bTokenTextCut = FALSE;
  }
  void AddTokenChar(char ch);
  const char *TokenText();

  void LogError(const CString &strMessage);
  void PushFront(CIntrusiveList &list, CToken *ptok);
  CToken *PopFront(CIntrusiveList &list);

  char *lex_pchText;     // the loaded text, null without a source
  INDEX lex_ctAllocated; // bytes of its block
  INDEX lex_ctText;      // its length up to the terminating NUL
  INDEX lex_iSourceEnd;  // the end of the source's own text, before the space appended to it
  INDEX lex_iPos;        // offset of the next character to read
  UBYTE lex_ubCurrent;   // the character read last, 255 before the first
  INDEX lex_iLine;
  CString lex_strFileName;
  CToken *lex_ptokCurrent;
  CStaticStackArray<CToken *> lex_aptokTokens;
  // Tokens are made in blocks, each (up to a limit) twice the one before: one heap block per token made
  // loading a long text cost more per token the more the heap held.
  CStaticStackArray<CToken *> lex_aptokBlocks;
  INDEX lex_ctUsedInLastBlock; // tokens handed out of the last block
  CStaticStackArray<INDEX> lex_aiLineStarts;
  CIntrusiveList lex_lhPushedBack; // to be delivered again, next first
  CIntrusiveList lex_lhHistory;    // already delivered, most recent first
  char lex_achTokenText[1024];
  INDEX lex_ctTokenText;
  BOOL lex_bTokenTextCut; // the current token's text lost characters (reported once)
  INDEX lex_ctErrors;

  BOOL lex_bReportLineEnds;
  BOOL lex_bTrace;

  CTokenTrie lex_ttOperators;
  CTokenTrie lex_ttKeywords;
  const CLexerTableEntry *lex_pOperators;
  const CLexerTableEntry *lex_pOperatorNames;
  INDEX lex_ctOperators;
  const CLexerTableEntry *lex_pKeywords;
  const CLexerTableEntry *lex_pKeywordNames;
  INDEX lex_ctKeywords;
};
