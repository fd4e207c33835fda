/*
 * Runs a lexer over short texts in a small made-up language and compares each token's kind, value,
 * line and offsets, the errors logged, and the effect of stepping back, with expected results.
 * Tests load a text together with the two language tables, draw tokens until the end-of-file kind,
 * and check them against hand-built expectations. Logged errors are read back from the console,
 * where a mark line written beforehand separates them from older output. One lexer lives as long
 * as one test, so settings made on it carry over from text to text within that test. Source text
 * has to be set before the tables, because a new source drops them.
 */
#include "core/base/Lexer.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/String.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A small language: a few operators, among them prefixes of each other, and three keywords.
enum : INDEX {
  // Kinds of longer operators and of keywords start at 256 because a one-character operator uses
  // its own character code as its kind: '+' is 43 and ';' is 59, so the two groups cannot collide.
  OP_PLUS_ASSIGN = 256,
  OP_SHIFT_LEFT = 257,
  OP_SHIFT_LEFT_ASSIGN = 258,
  OP_ARROW = 259,
  KW_FOR = 300,
  KW_IF = 301,
  KW_WHILE = 302,
};

// The entry with the empty string ends the table. Tests depend on positions as well as contents:
// "+=" has to stay at index 1. They also depend on what is absent: with "*" added, the rest of an
// attempted nested comment would no longer give an invalid token.
const CLexerTableEntry g_aOperators[] = {
    {"+", '+'},
    {"+=", OP_PLUS_ASSIGN},
    {"<", '<'},
    {"<<", OP_SHIFT_LEFT},
    {"<<=", OP_SHIFT_LEFT_ASSIGN},
    {"-", '-'},
    {"->", OP_ARROW},
    {";", ';'},
    {"=", '='},
    {"/", '/'},
    {".", '.'},
    {"(", '('},
    {")", ')'},
    {"", 0},
};
// "for" has to stay first, since tests compare a token's keyword pointer with the address of entry
// 0.
const CLexerTableEntry g_aKeywords[] = {
    {"for", KW_FOR},
    {"if", KW_IF},
    {"while", KW_WHILE},
    {"", 0},
};

// Part of the expected error and trace lines, which begin with it, as in "test.src(2)".
const char *const FILE_NAME = "test.src";

// What a test expects of a token: the kind, and the text, integer or float value where the kind has one.
struct Tok {
  // The one field without a default; the others have one, so an expectation may list just its
  // leading fields, as {TID_EOL} does.
  INDEX iKind;
  std::string strText = "";
  ULONG ulValue = 0;
  FLOAT fValue = 0.0f;
};
// The initializers go by position: kind, text, integer, float. Reordering the fields of Tok would
// break these helpers.
Tok Int(ULONG ul) {
  return {TID_CONST_INT, "", ul, 0.0f};
}
Tok Float(FLOAT f) {
  return {TID_CONST_FLOAT, "", 0, f};
}
Tok Ident(const char *str) {
  return {TID_IDENTIFIER, str};
}
Tok Char(const char *str) {
  return {TID_CONST_CHAR, str};
}
Tok Str(const std::string &str) {
  return {TID_CONST_STRING, str};
}
// Serves for whatever is told by its kind alone: operators, keywords and TID_INVALID.
Tok Op(INDEX iKind) {
  return {iKind};
}
Tok Comment(const char *str) {
  return {TID_COMMENT, str};
}
const Tok EOL = {TID_EOL};

// A wrong kind ends this function at once, since the values of two different kinds cannot be
// compared. The assertion returns from here only; the caller goes on with its next token.
void ExpectToken(const CToken &tok, const Tok &tokExpected, const std::string &strWhere) {
  ASSERT_EQ(tok.tok_iKind, tokExpected.iKind) << strWhere;
  switch (tok.tok_iKind) {
  case TID_CONST_INT:
    EXPECT_EQ(tok.tok_ulValue, tokExpected.ulValue) << strWhere;
    break;
  case TID_CONST_FLOAT:
    EXPECT_FLOAT_EQ(tok.tok_fValue, tokExpected.fValue) << strWhere;
    break;
  case TID_CONST_CHAR:
  case TID_CONST_STRING:
  case TID_IDENTIFIER:
  case TID_COMMENT:
    // Built from a C string, so the text stops at its first NUL. That is why the constant '\0' is
    // expected as Char("").
    EXPECT_EQ(std::string(tok.tok_strText.ConstData()), tokExpected.strText) << strWhere;
    break;
  default:
    break;
  }
}

// Collects the lines of one level (errors unless told otherwise) that the console receives while it lives,
// and keeps them off standard output.
class CErrorLines {
public:
  // Members are constructed before the body runs, so el_mute is already in place when the mark is
  // logged. The object has to exist before the lexing it watches, because Take() looks no further
  // back than the mark.
  explicit CErrorLines(ULONG ulLevel = CMT_ERROR) : el_ulLevel(ulLevel) { conLog("%1\n", MARK); }
  // Walks the console from index 0, the newest line, back to the mark, and gives the matching
  // lines oldest first. The bound of 256 ends the walk if no mark turns up.
  std::vector<std::string> Take() {
    std::vector<std::string> astrLines;
    for (INDEX iLine = 0; iLine < 256; iLine++) {
      ULONG ulLevel = 0;
      CString strLine;
      conGetLine(iLine, &ulLevel, &strLine);
      // Console lines keep their line end, so the mark is compared with one too. The nearest mark
      // stops the walk, which keeps out lines logged before this object was made.
      if (std::string(strLine.ConstData()) == std::string(MARK) + "\n") break;
      // Putting each line in front turns the newest-first walk into the order of logging: lines
      // met as B, A come out as A, B.
      if (ulLevel == el_ulLevel) astrLines.insert(astrLines.begin(), strLine.ConstData());
    }
    return astrLines;
  }

private:
  static constexpr const char *MARK = "-- lexer test mark --";
  ULONG el_ulLevel;
  CConsoleMute el_mute;
};

// ErrorLine(2, "x") gives "test.src(2) : error : x\n"; the line end belongs to it because the
// console's lines carry one.
std::string ErrorLine(INDEX iLine, const char *strMessage) {
  return std::string(FILE_NAME) + "(" + std::to_string(iLine) + ") : error : " + strMessage + "\n";
}

// Google Test builds a new fixture for each test, so a switched setting or leftover token cannot
// reach the next test. Several loads inside one test do share lt_lex.
class LexerTest : public testing::Test {
protected:
  CLexer lt_lex;

  // The order matters: SetSourceText makes the lexer forget its tables, so setting them first
  // would leave tokens without their table entries. The null arguments stand where the trace test
  // passes tables of names.
  void Load(const std::string &strText) {
    lt_lex.SetSourceText(strText.data(), INDEX(strText.size()), FILE_NAME);
    lt_lex.SetOperators(g_aOperators, nullptr);
    lt_lex.SetKeywords(g_aKeywords, nullptr);
  }

  // Every token up to the end of the text (which must come within a sane number of tokens).
  std::vector<CToken *> LexAll(const std::string &strText) {
    Load(strText);
    std::vector<CToken *> aptok;
    for (INDEX i = 0; i < 10000; i++) {
      CToken *ptok = lt_lex.GetNextToken();
      // The end-of-file token is not put into the list, so an empty text gives an empty list. It
      // does become the lexer's current token, which some tests look at afterwards.
      if (ptok->tok_iKind == TID_EOF) return aptok;
      aptok.push_back(ptok);
    }
    ADD_FAILURE() << "no end of file after 10000 tokens";
    return aptok;
  }

  void ExpectTokens(const std::string &strText, const std::vector<Tok> &atokExpected) {
    const std::vector<CToken *> aptok = LexAll(strText);
    // The counts have to agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(aptok.size(), atokExpected.size()) << "text: " << strText;
    for (size_t i = 0; i < aptok.size(); i++) {
      ExpectToken(*aptok[i], atokExpected[i], "text: " + strText + ", token " + std::to_string(i));
    }
  }

  // Gives the message of the exception that GetCurrentToken throws, or an empty string when there
  // is a current token and nothing is thrown.
  std::string MessageOfGetCurrent() {
    return tstMessageOf([&] { lt_lex.GetCurrentToken(); });
  }
};

} // namespace

// ---- tokens
// --------------------------------------------------------------------------------------------------

TEST_F(LexerTest, OperatorsMatchTheLongestAndKeywordsWholeWords) {
  struct Case {
    const char *strText;
    std::vector<Tok> atok;
  };
  // Matching takes the longest entry at the current place and does not look ahead for a better
  // split. "<<<=" gives "<<" first; what is left is "<=", which is not in the table, so "<" and
  // "=" follow. Likewise a keyword counts only as a whole word, so "for1" is an identifier.
  const Case cases[] = {
      {"a+=b", {Ident("a"), Op(OP_PLUS_ASSIGN), Ident("b")}},
      {"a + = b", {Ident("a"), Op('+'), Op('='), Ident("b")}},
      {"<<<", {Op(OP_SHIFT_LEFT), Op('<')}},
      {"<<=<", {Op(OP_SHIFT_LEFT_ASSIGN), Op('<')}},
      {"<<<=", {Op(OP_SHIFT_LEFT), Op('<'), Op('=')}},
      {"a->b-c", {Ident("a"), Op(OP_ARROW), Ident("b"), Op('-'), Ident("c")}},
      {"for form fo _for for_ for1 For",
       {Op(KW_FOR), Ident("form"), Ident("fo"), Ident("_for"), Ident("for_"), Ident("for1"), Ident("For")}},
      {"if(x)while", {Op(KW_IF), Op('('), Ident("x"), Op(')'), Op(KW_WHILE)}},
      {"a.b", {Ident("a"), Op('.'), Ident("b")}},
      // "#" and characters that start no operator are invalid tokens of one character each.
      {"a#b", {Ident("a"), Op(TID_INVALID), Ident("b")}},
      {"@@", {Op(TID_INVALID), Op(TID_INVALID)}},
      {"x\t\n y", {Ident("x"), Ident("y")}},
      {"", {}},
      {"   \n\t ", {}},
  };
  for (const Case &c : cases)
    ExpectTokens(c.strText, c.atok);
}

TEST_F(LexerTest, NumbersInEveryBaseAndFloats) {
  struct Case {
    const char *strText;
    std::vector<Tok> atok;
  };
  // A leading 0 selects octal, so "017" is 1*8+7 = 15, yet "09" is accepted as decimal 9 without
  // an error. A point begins a number when a digit follows: "1.5.2" splits into 1.5 and .2.
  const Case cases[] = {
      {"0x1Fu", {Int(31)}},
      {"0XffUL", {Int(255)}},
      {"0b101", {Int(5)}},
      {"0B11u", {Int(3)}},
      {"017", {Int(15)}},
      {"09", {Int(9)}},
      {"0;", {Int(0), Op(';')}},
      {"0", {Int(0)}},
      {"123 7u 8UL", {Int(123), Int(7), Int(8)}},
      {"4294967295", {Int(0xFFFFFFFF)}},
      // Overflow gives the largest 32-bit number.
      {"4294967296", {Int(0xFFFFFFFF)}},
      {"0x100000000", {Int(0xFFFFFFFF)}},
      {"1e3", {Float(1000.0f)}},
      {".5f", {Float(0.5f)}},
      {"0.75", {Float(0.75f)}},
      {"1.", {Float(1.0f)}},
      {"2.5e-1", {Float(0.25f)}},
      {"3E+2L", {Float(300.0f)}},
      {"1.5e2", {Float(150.0f)}},
      {"1.5.2", {Float(1.5f), Float(0.2f)}},
      {"1+2", {Int(1), Op('+'), Int(2)}},
  };
  for (const Case &c : cases) {
    // Made anew for each text, so its mark hides the errors of the texts before.
    CErrorLines errors;
    ExpectTokens(c.strText, c.atok);
    EXPECT_TRUE(errors.Take().empty()) << c.strText;
  }
}

TEST_F(LexerTest, CharactersAndStringsTranslateEscapes) {
  struct Case {
    std::string strText;
    std::vector<Tok> atok;
  };
  // The C++ literals add a layer of escapes: "'\\n'" is the four characters quote, backslash, n,
  // quote. In "\"ab\n\"cd\"" the line end closes the first string and the quote after it opens a
  // continuation, hence "abcd".
  const Case cases[] = {
      {"'a'", {Char("a")}},
      {"'\\n'", {Char("\n")}},
      {"'\\t' '\\r' '\\a' '\\b' '\\f' '\\v'",
       {Char("\t"), Char("\r"), Char("\a"), Char("\b"), Char("\f"), Char("\v")}},
      {"'\\\\' '\\'' '\\\"' '\\?'", {Char("\\"), Char("'"), Char("\""), Char("?")}},
      {"'\\0'", {Char("")}},
      {"\"ab\"", {Str("ab")}},
      {"\"\"", {Str("")}},
      {"\"a\\tb\\\"c\\\\\"", {Str("a\tb\"c\\")}},
      // Adjacent constants make one string, even across lines.
      {"\"ab\" \"cd\"", {Str("abcd")}},
      {"\"ab\"\n\n\t\"cd\" x", {Str("abcd"), Ident("x")}},
      // A line end inside a string closes it as a quote would.
      {"\"ab\nx", {Str("ab"), Ident("x")}},
      {"\"ab\n\"cd\"", {Str("abcd")}},
      {"\"a\" + \"b\"", {Str("a"), Op('+'), Str("b")}},
  };
  for (const Case &c : cases) {
    CErrorLines errors;
    ExpectTokens(c.strText, c.atok);
    EXPECT_TRUE(errors.Take().empty()) << c.strText;
  }
}

TEST_F(LexerTest, CommentsAreSkipped) {
  struct Case {
    const char *strText;
    std::vector<Tok> atok;
  };
  const Case cases[] = {
      {"a // b c\nd", {Ident("a"), Ident("d")}},
      {"a /* b \n c */ d", {Ident("a"), Ident("d")}},
      {"a/**/d", {Ident("a"), Ident("d")}},
      {"a/***/d", {Ident("a"), Ident("d")}},
      {"a/* x **/d", {Ident("a"), Ident("d")}},
      // Comments do not nest ("*" is no operator of this language).
      {"/* a /* b */ c */", {Ident("c"), Op(TID_INVALID), Op('/')}},
      {"a/b", {Ident("a"), Op('/'), Ident("b")}},
      {"a/", {Ident("a"), Op('/')}},
      {"// only a comment", {}},
      // An unclosed comment runs to the end of the text.
      {"a /* b c", {Ident("a")}},
      {"a /*", {Ident("a")}},
      {"a /* *", {Ident("a")}},
  };
  for (const Case &c : cases)
    ExpectTokens(c.strText, c.atok);
}

TEST_F(LexerTest, TableEntriesAreAttachedToOperatorsAndKeywords) {
  const std::vector<CToken *> aptok = LexAll("+= for x 1");
  ASSERT_EQ(aptok.size(), 4u);
  // Addresses are compared, not contents: a token points into the table that was passed in, so
  // that table has to outlive the tokens that use it.
  EXPECT_EQ(aptok[0]->tok_pOperator, &g_aOperators[1]);
  EXPECT_EQ(aptok[0]->tok_pKeyword, nullptr);
  EXPECT_EQ(aptok[1]->tok_pKeyword, &g_aKeywords[0]);
  EXPECT_EQ(aptok[1]->tok_pOperator, nullptr);
  // A keyword is identified by its kind and table entry; its text stays empty, unlike that of an
  // identifier.
  EXPECT_TRUE(aptok[1]->tok_strText.IsEmpty());
  EXPECT_EQ(aptok[2]->tok_pOperator, nullptr);
  EXPECT_EQ(aptok[2]->tok_pKeyword, nullptr);
  EXPECT_FALSE(aptok[2]->IsConstant());
  EXPECT_TRUE(aptok[3]->IsConstant());
  EXPECT_EQ(aptok[3]->tok_pstrFileName->ConstData(), std::string(FILE_NAME));
}

TEST_F(LexerTest, TheLanguageTablesAreForgottenWithANewSourceButTheTriesKeepTheirWords) {
  LexAll("for");
  const std::string strText = "+ for";
  // Called directly because Load would attach the tables again. The words given for the first text
  // still yield the right kinds, but there is no table left for a token to point into.
  lt_lex.SetSourceText(strText.data(), INDEX(strText.size()), "other.src");
  CToken *ptokPlus = lt_lex.GetNextToken();
  CToken *ptokFor = lt_lex.GetNextToken();
  EXPECT_EQ(ptokPlus->tok_iKind, '+');
  EXPECT_EQ(ptokPlus->tok_pOperator, nullptr);
  EXPECT_EQ(ptokFor->tok_iKind, KW_FOR);
  EXPECT_EQ(ptokFor->tok_pKeyword, nullptr);
  EXPECT_EQ(lt_lex.GetFileName(), CString("other.src"));
}

TEST_F(LexerTest, AnOverlongTokenKeepsItsFirst1023Characters) {
  const std::string strName(2000, 'a');
  const std::vector<CToken *> aptok = LexAll(strName + " b \"" + strName + "\"");
  ASSERT_EQ(aptok.size(), 3u);
  EXPECT_EQ(std::string(aptok[0]->tok_strText.ConstData()), std::string(1023, 'a'));
  // The lexer reads past the characters it drops. If it stopped at 1023, the other 977 would come
  // out as a second identifier and the count of three tokens would fail.
  EXPECT_EQ(aptok[0]->tok_iEnd, 1999);
  ExpectToken(*aptok[1], Ident("b"), "after the long identifier");
  EXPECT_EQ(std::string(aptok[2]->tok_strText.ConstData()), std::string(1023, 'a'));
}

TEST_F(LexerTest, ATokenCutShortIsALexicalErrorOncePerToken) {
  struct Case {
    std::string strText;
    std::vector<std::string> astrErrors;
  };
  // Exactly at the limit: 1023 characters have to pass without an error, both as an identifier and
  // between quotes.
  const std::string strFits(1023, 'a');
  const std::string strLong(1500, 'a');
  const Case aCases[] = {
      {strFits + " \"" + strFits + "\"", {}},
      {strLong, {ErrorLine(1, "token longer than 1023 characters.")}},
      {"b\n\"" + strLong + "\"", {ErrorLine(2, "token longer than 1023 characters.")}},
      {strLong + "\n" + strLong,
       {ErrorLine(1, "token longer than 1023 characters."),
        ErrorLine(2, "token longer than 1023 characters.")}},
  };
  for (const Case &c : aCases) {
    // Shows only the first characters and the size, so that a failure does not print thousands of
    // letters.
    SCOPED_TRACE(c.strText.substr(0, 8) + "... of " + std::to_string(c.strText.size()));
    CErrorLines el;
    LexAll(c.strText);
    EXPECT_EQ(el.Take(), c.astrErrors);
    // The lexer's own count has to agree with the lines logged. It can be compared for each case
    // because it restarts with each source.
    EXPECT_EQ(lt_lex.GetErrorCount(), INDEX(c.astrErrors.size()));
  }
}

TEST_F(LexerTest, TheErrorCountStartsAgainWithEachSource) {
  // Its lines are not read here; it keeps the expected errors off standard output.
  CErrorLines el;
  // Two errors: the unknown escape \q, and the x that directly follows the number 09.
  LexAll("'\\q' 09x");
  EXPECT_EQ(lt_lex.GetErrorCount(), 2);
  LexAll("a b");
  EXPECT_EQ(lt_lex.GetErrorCount(), 0);
}

// ---- line ends and comments as tokens
// --------------------------------------------------------------------------

TEST_F(LexerTest, ReportedLineEndsAndCommentsAreTokens) {
  struct Case {
    const char *strText;
    std::vector<Tok> atok;
  };
  const Case cases[] = {
      {"a\nb", {Ident("a"), EOL, Ident("b")}},
      {"a\r\n\nb", {Ident("a"), EOL, EOL, Ident("b")}},
      {"a // c d\nb", {Ident("a"), Comment("// c d"), EOL, Ident("b")}},
      {"a /* x\ny */ b", {Ident("a"), Comment("/* x\ny */"), Ident("b")}},
      {"/**/", {Comment("/**/")}},
      {"/*/ x */", {Comment("/*/ x */")}},
      // The space appended to the text is no part of a comment at its end.
      {"// last", {Comment("// last")}},
      {"a /* open", {Ident("a"), Comment("/* open")}},
      {"a/b", {Ident("a"), Op('/'), Ident("b")}},
      // Strings join on their line only.
      {"\"x\" \t\"y\"", {Str("xy")}},
      {"\"x\"\n\"y\"", {Str("x"), EOL, Str("y")}},
      {"\"x\ny", {Str("x"), EOL, Ident("y")}},
  };
  lt_lex.ReportLineEnds(TRUE);
  for (const Case &c : cases)
    ExpectTokens(c.strText, c.atok);
  // The setting stays with the lexer until it is switched off.
  lt_lex.ReportLineEnds(FALSE);
  ExpectTokens("a // c\nb", {Ident("a"), Ident("b")});
}

TEST_F(LexerTest, ReportedLineEndsAndCommentsCarryTheirLinesAndOffsets) {
  // iEnd is the offset of the token's last character, not one past it, so a token of one character
  // starts and ends at the same offset.
  struct Expected {
    INDEX iKind;
    INDEX iLine;
    INDEX iStart;
    INDEX iEnd;
  };
  // Line 1: a(0) \n(1); line 2: /*(2-3) \n(4); line 3: */(5-6) //(7-8) \n(9); line 4: b(10), the appended
  // space (11), the end at 12. A token's line is that of its last character.
  const Expected aExpected[] = {
      {TID_IDENTIFIER, 1, 0, 0}, {TID_EOL, 1, 1, 1},          {TID_COMMENT, 3, 2, 6}, {TID_COMMENT, 3, 7, 8},
      {TID_EOL, 3, 9, 9},        {TID_IDENTIFIER, 4, 10, 10}, {TID_EOF, 4, 12, 12},
  };
  // Set before the text is loaded; the setting outlasts SetSourceText.
  lt_lex.ReportLineEnds(TRUE);
  Load("a\n/*\n*///\nb");
  for (const Expected &e : aExpected) {
    const CToken *ptok = lt_lex.GetNextToken();
    EXPECT_EQ(ptok->tok_iKind, e.iKind) << e.iStart;
    EXPECT_EQ(ptok->tok_iLine, e.iLine) << e.iStart;
    EXPECT_EQ(ptok->tok_iStart, e.iStart);
    EXPECT_EQ(ptok->tok_iEnd, e.iEnd) << e.iStart;
  }
}

TEST_F(LexerTest, KeywordsMayMatchWithoutLetterCase) {
  // Letter case counts until it is switched off.
  ExpectTokens("for FOR For", {Op(KW_FOR), Ident("FOR"), Ident("For")});
  // The switch comes before LexAll gives the keyword table again; this test covers no other order.
  lt_lex.SetKeywordsCaseSensitive(FALSE);
  const std::vector<CToken *> aptok = LexAll("for FOR For");
  ASSERT_EQ(aptok.size(), 3u);
  for (const CToken *ptok : aptok) {
    EXPECT_EQ(ptok->tok_iKind, KW_FOR);
    EXPECT_EQ(ptok->tok_pKeyword, &g_aKeywords[0]);
  }
}

// ---- the token trace
// ---------------------------------------------------------------------------------------------

TEST_F(LexerTest, TheTraceNamesEveryNewTokenUntilItIsSwitchedOff) {
  // These tables translate kinds into names for the trace, and are separate from the language
  // tables that define the words. They too end with an empty entry.
  const CLexerTableEntry aOperatorNames[] = {{"PLUS", '+'}, {"", 0}};
  const CLexerTableEntry aKeywordNames[] = {{"KW_FOR", KW_FOR}, {"", 0}};
  {
    // Collects trace lines in place of errors.
    CErrorLines lines(CMT_TRACE);
    const std::string strText = "+ for\n; x";
    lt_lex.SetSourceText(strText.data(), INDEX(strText.size()), FILE_NAME);
    lt_lex.SetOperators(g_aOperators, aOperatorNames);
    lt_lex.SetKeywords(g_aKeywords, aKeywordNames);
    lt_lex.GetNextToken();
    // "+" was read before this and "x" is read after the trace is off, so neither is logged.
    // Between them "for" and ";" are new tokens, and the third call delivers ";" again.
    lt_lex.EnableTrace();
    lt_lex.GetNextToken();
    lt_lex.GetNextToken();
    lt_lex.UngetTokens(1);
    lt_lex.GetNextToken();
    lt_lex.DisableTrace();
    lt_lex.GetNextToken();
    // A token delivered again after a step back is not traced again; ";" has no name.
    EXPECT_EQ(lines.Take(), (std::vector<std::string>{"test.src(1) : token KW_FOR \"for\"\n",
                                                      "test.src(2) : token 59 \";\"\n"}));
  }
}

TEST_F(LexerTest, ACopiedTokenTakesEveryFieldButTheListLink) {
  const std::vector<CToken *> aptok = LexAll("+= \"text\" 2.5");
  ASSERT_EQ(aptok.size(), 3u);
  // Every token but the last delivered one is linked into the history.
  ASSERT_TRUE(aptok[0]->tok_lnNode.IsLinked());
  // The source token is linked here, since the end-of-file token was delivered after it. The copy
  // has to start unlinked: a copied link would claim neighbours that do not point back to it.
  const CToken tokCopy(*aptok[1]);
  EXPECT_FALSE(tokCopy.tok_lnNode.IsLinked());
  EXPECT_EQ(tokCopy.tok_iKind, TID_CONST_STRING);
  EXPECT_EQ(std::string(tokCopy.tok_strText.ConstData()), "text");
  // The span includes both quotes: "+=" takes 0-1, the space 2, and the string runs from the quote
  // at 3 to the quote at 8.
  EXPECT_EQ(tokCopy.tok_iStart, 3);
  EXPECT_EQ(tokCopy.tok_iEnd, 8);
  // The pointer itself is copied, so the copy and its source refer to one file name string.
  EXPECT_EQ(tokCopy.tok_pstrFileName, aptok[1]->tok_pstrFileName);

  CToken tokAssigned;
  tokAssigned = *aptok[0];
  EXPECT_FALSE(tokAssigned.tok_lnNode.IsLinked());
  EXPECT_EQ(tokAssigned.tok_iKind, OP_PLUS_ASSIGN);
  EXPECT_EQ(tokAssigned.tok_pOperator, &g_aOperators[1]);

  // Assigning to a linked token keeps it where it is.
  *aptok[0] = *aptok[2];
  EXPECT_TRUE(aptok[0]->tok_lnNode.IsLinked());
  EXPECT_EQ(aptok[0]->tok_iKind, TID_CONST_FLOAT);
  EXPECT_FLOAT_EQ(aptok[0]->tok_fValue, 2.5f);
  // Assignment overwrites empty fields too; otherwise the float would still carry the "+=" entry
  // of the token it replaced.
  EXPECT_EQ(aptok[0]->tok_pOperator, nullptr);
}

// ---- lines and offsets
// ------------------------------------------------------------------------------------------

TEST_F(LexerTest, TokensCarryLinesAndOffsetsTheSameWithCarriageReturns) {
  struct Expected {
    INDEX iKind;
    INDEX iLine;
    INDEX iStart;
    INDEX iEnd;
  };
  // a(0) \n(1) bb(2-3) \n(4) \n(5) spaces(6-7) c(8), the appended space (9), the end at 10.
  const Expected aExpected[] = {
      {TID_IDENTIFIER, 1, 0, 0},
      {TID_IDENTIFIER, 2, 2, 3},
      {TID_IDENTIFIER, 4, 8, 8},
      {TID_EOF, 4, 10, 10},
  };
  // Both texts share one table because offsets count characters without carriage returns. In the
  // second text c stands at raw position 11, with three carriage returns before it, yet its offset
  // is 8. Offsets therefore cannot index the raw text.
  for (const char *strText : {"a\nbb\n\n  c", "a\r\nbb\r\n\r\n  c"}) {
    Load(strText);
    for (const Expected &e : aExpected) {
      const CToken *ptok = lt_lex.GetNextToken();
      EXPECT_EQ(ptok->tok_iKind, e.iKind) << strText;
      EXPECT_EQ(ptok->tok_iLine, e.iLine) << strText;
      EXPECT_EQ(ptok->tok_iStart, e.iStart) << strText;
      EXPECT_EQ(ptok->tok_iEnd, e.iEnd) << strText;
    }
  }
}

TEST_F(LexerTest, LinesFollowTheReaderAcrossCommentsStringsAndSteppingBack) {
  struct Case {
    const char *strText;
    std::vector<INDEX> aiLines; // of every token, the end of file included
  };
  const Case cases[] = {
      {"/*\n\n*/x", {3, 3}},
      {"// c\nx", {2, 2}},
      // A string looks past line ends for a continuation; finding none, the reader goes back over all of
      // them.
      {"\"a\"\n\n x", {1, 3, 3}},
      {"\"a\"\n\n\"b\" x", {3, 3, 3}},
      // A string ends at a line end; the identifier after it is on the next line.
      {"\"a\nx", {1, 2, 2}},
      {"a\n", {1, 2}},
  };
  for (const Case &c : cases) {
    Load(c.strText);
    for (size_t i = 0; i < c.aiLines.size(); i++) {
      EXPECT_EQ(lt_lex.GetNextToken()->tok_iLine, c.aiLines[i]) << c.strText << ", token " << i;
    }
    // Makes sure that the list of lines covered the whole text: the last token read has to be the
    // end of file.
    EXPECT_EQ(lt_lex.GetCurrentToken()->tok_iKind, TID_EOF) << c.strText;
  }
}

TEST_F(LexerTest, OffsetsMapToLinesAndColumns) {
  // No token needs to be read first; loading the text is enough for the mapping.
  Load("ab\ncd\n");
  struct Case {
    INDEX iOffset;
    INDEX iLine;
    INDEX iColumn;
  };
  // Line starts 0, 3 and 6.
  const Case cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {4, 1, 1}, {6, 2, 0}, {7, 2, 1}, {100, 2, 94}};
  for (const Case &c : cases) {
    // Start values that no case expects, so an output left unwritten is noticed.
    INDEX iLine = -5, iColumn = -5;
    lt_lex.OffsetToLineColumn(c.iOffset, iLine, iColumn);
    EXPECT_EQ(iLine, c.iLine) << c.iOffset;
    EXPECT_EQ(iColumn, c.iColumn) << c.iOffset;
  }
}

TEST_F(LexerTest, TheReaderReportsItsOffsetLineAndText) {
  Load("one\ntwo three");
  lt_lex.GetNextToken();
  // The offset is that of the next character to read: "one" takes 0-2. The line end at 3 has not
  // been read yet, so the line is still 1.
  EXPECT_EQ(lt_lex.GetOffset(), 3);
  EXPECT_EQ(lt_lex.GetLine(), 1);
  lt_lex.GetNextToken();
  EXPECT_EQ(lt_lex.GetOffset(), 7);
  EXPECT_EQ(lt_lex.GetLine(), 2);
  // The end offset is exclusive, unlike tok_iEnd: 4 to 7 covers the characters at 4, 5 and 6.
  EXPECT_EQ(std::string(lt_lex.GetText(4, 7).ConstData()), "two");
  // An end beyond the text is cut to its length, and the text includes the appended space.
  EXPECT_EQ(std::string(lt_lex.GetText(8, 100).ConstData()), "three ");
  EXPECT_TRUE(lt_lex.GetText(5, 5).IsEmpty());
  EXPECT_EQ(lt_lex.GetFileName(), CString(FILE_NAME));
}

// ---- errors
// ------------------------------------------------------------------------------------------------------

TEST_F(LexerTest, LexicalErrorsAreLoggedAndLexingGoesOn) {
  struct Case {
    const char *strText;
    std::vector<Tok> atok;
    std::vector<std::string> astrErrors;
  };
  // After an error the part read so far still becomes a token, and the offending character begins
  // the next one. In "0789" the octal number stops at 8, giving 7, and then "89" is read as a
  // decimal number. In "1e2.5" the exponent ends at the point, leaving ".5" as a second float.
  const Case cases[] = {
      {"12ab", {Int(12), Ident("ab")}, {ErrorLine(1, "a non-decimal digit in a decimal number.")}},
      {"\n0b12", {Int(1), Int(2)}, {ErrorLine(2, "a non-binary digit in a binary number.")}},
      {"0789", {Int(7), Int(89)}, {ErrorLine(1, "a non Oct digit in an Oct number.")}},
      {"0x1g", {Int(1), Ident("g")}, {ErrorLine(1, "a non-hexadecimal digit in a hexadecimal number.")}},
      {"7ux", {Int(7), Ident("x")}, {ErrorLine(1, "a non-decimal digit in a decimal number.")}},
      {"1e2.5", {Float(100.0f), Float(0.5f)}, {ErrorLine(1, "floating point exponent must be integral")}},
      {"1.5x", {Float(1.5f), Ident("x")}, {ErrorLine(1, "illegal character in a floating point number.")}},
      {"1e5q",
       {Float(100000.0f), Ident("q")},
       {ErrorLine(1, "illegal character in a floating point number.")}},
      {"'ab", {Char("a"), Ident("b")}, {ErrorLine(1, "unterminated character constant.")}},
      // The closing quote of 'ab' opens another constant: the appended space, unterminated as well.
      {"'ab'",
       {Char("a"), Ident("b"), Char(" ")},
       {ErrorLine(1, "unterminated character constant."), ErrorLine(1, "unterminated character constant.")}},
      {"'\\q'", {Char("q")}, {ErrorLine(1, "Unknown escape sequence \\q.")}},
      {"\"a\\qb\"", {Str("aqb")}, {ErrorLine(1, "Unknown escape sequence \\q.")}},
      // The string runs into the end: it holds the space that the lexer appends to every text.
      {"x \"abc",
       {Ident("x"), Str("abc ")},
       {ErrorLine(1, "EOF encountered while parsing a string constant.")}},
      {"\n\"ab\" \"cd", {Str("abcd ")}, {ErrorLine(2, "EOF encountered while parsing a string constant.")}},
  };
  for (const Case &c : cases) {
    CErrorLines errors;
    ExpectTokens(c.strText, c.atok);
    EXPECT_EQ(errors.Take(), c.astrErrors) << c.strText;
  }
}

TEST_F(LexerTest, TheEndOfTheTextStopsEveryScanner) {
  struct Case {
    std::string strText; // loaded byte for byte, so a NUL ends the text early
    std::vector<Tok> atok;
    std::vector<std::string> astrErrors;
  };
  // The lengths are passed explicitly because a std::string built from a plain literal would stop
  // at the first NUL and lose the very character under test.
  const Case cases[] = {
      // A NUL ends the text; the appended space after it is not lexed either.
      {std::string("ab\0cd", 5), {Ident("ab")}, {}},
      {std::string("12\0", 3), {Int(12)}, {}},
      {std::string("1.5\0", 4), {Float(1.5f)}, {}},
      {std::string("<<\0", 3), {Op(OP_SHIFT_LEFT)}, {}},
      // A quote that is the last character gives an empty string without an error.
      {std::string("x \"\0", 4), {Ident("x"), Str("")}, {}},
      {std::string("\"ab\\\0", 5),
       {Str("ab")},
       {ErrorLine(1, "EOF encountered while parsing a string constant.")}},
      {std::string("\"ab\0", 4),
       {Str("ab")},
       {ErrorLine(1, "EOF encountered while parsing a string constant.")}},
      {std::string("'\0", 2), {Char("")}, {ErrorLine(1, "unterminated character constant.")}},
      {std::string("'\\\0", 3), {Char("")}, {ErrorLine(1, "unterminated character constant.")}},
      {std::string("/* x *\0", 7), {}, {}},
      {std::string("// x\0", 5), {}, {}},
  };
  for (const Case &c : cases) {
    CErrorLines errors;
    ExpectTokens(c.strText, c.atok);
    EXPECT_EQ(errors.Take(), c.astrErrors) << c.strText;
    // Guards against a scanner running past the end. The appended space sits at offset size, so
    // size + 1 is the furthest place where an end-of-file token can start.
    EXPECT_LE(lt_lex.GetCurrentToken()->tok_iStart, INDEX(c.strText.size() + 1));
  }
}

TEST_F(LexerTest, AtTheEndEveryCallGivesAnotherEndOfFileToken) {
  Load("x");
  lt_lex.GetNextToken();
  CToken *ptokEnd1 = lt_lex.GetNextToken();
  CToken *ptokEnd2 = lt_lex.GetNextToken();
  EXPECT_EQ(ptokEnd1->tok_iKind, TID_EOF);
  EXPECT_EQ(ptokEnd2->tok_iKind, TID_EOF);
  // The end is not one shared token: each call makes a new one, so a loop has to stop at the first
  // rather than wait for the tokens to run out.
  EXPECT_NE(ptokEnd1, ptokEnd2);
  EXPECT_EQ(ptokEnd2->tok_iStart, 2);
}

TEST_F(LexerTest, ReadingWithoutASourceOrCurrentTokenThrows) {
  EXPECT_THROW(lt_lex.GetNextToken(), CException);
  // The message speaks of the end of the file, but the same one appears whenever there is no
  // current token. The name is empty because no source has been set.
  EXPECT_EQ(MessageOfGetCurrent(), "Cannot read tokens past the end of file. File: \"\"\n");
  Load("x");
  // Loading a text does not deliver a token; the first GetNextToken makes one current.
  EXPECT_EQ(MessageOfGetCurrent(), "Cannot read tokens past the end of file. File: \"test.src\"\n");
  lt_lex.GetNextToken();
  EXPECT_EQ(MessageOfGetCurrent(), "");
}

// ---- stepping back
// -----------------------------------------------------------------------------------------------

class LexerStepBackTest : public LexerTest {
protected:
  // The delivered tokens in order, so index 0 is "t1". They are kept as pointers to check that a
  // step back delivers the same objects, not equal new ones.
  std::vector<CToken *> lsb_aptok;

  // Delivers ct tokens of "t1 t2 t3 t4 t5".
  void Deliver(INDEX ct) {
    Load("t1 t2 t3 t4 t5");
    for (INDEX i = 0; i < ct; i++)
      lsb_aptok.push_back(lt_lex.GetNextToken());
  }
  // Next() moves the lexer on by one token, while Current() only looks at the token delivered
  // last.
  std::string Next() { return lt_lex.GetNextToken()->tok_strText.ConstData(); }
  std::string Current() { return lt_lex.GetCurrentToken()->tok_strText.ConstData(); }
};

TEST_F(LexerStepBackTest, StepsBackAGivenNumberOfTokens) {
  Deliver(4);
  // The current token is t4, so two steps back make t2 current and the next call gives t3. Once t4
  // has been delivered again, reading goes on in the text with t5.
  lt_lex.UngetTokens(2);
  EXPECT_EQ(Current(), "t2");
  EXPECT_EQ(Next(), "t3");
  EXPECT_EQ(Next(), "t4");
  EXPECT_EQ(Next(), "t5");
  // The tokens delivered again are the same tokens.
  lt_lex.UngetTokens(3);
  EXPECT_EQ(lt_lex.GetCurrentToken(), lsb_aptok[1]);
}

TEST_F(LexerStepBackTest, StepsBackToTheOldestToken) {
  Deliver(3);
  // -1 makes the oldest token current rather than stepping over it, so t2 comes next, not t1.
  lt_lex.UngetTokens(-1);
  EXPECT_EQ(Current(), "t1");
  EXPECT_EQ(Next(), "t2");
  EXPECT_EQ(Next(), "t3");
  EXPECT_EQ(Next(), "t4");
}

TEST_F(LexerStepBackTest, SteppingBackPastTheHistoryLeavesNoCurrentToken) {
  Deliver(3);
  // Five steps over three tokens leave nothing current, but no token is lost: all three are
  // delivered again before t4 is read from the text.
  lt_lex.UngetTokens(5);
  EXPECT_EQ(MessageOfGetCurrent(), "Cannot read tokens past the end of file. File: \"test.src\"\n");
  EXPECT_EQ(Next(), "t1");
  EXPECT_EQ(Next(), "t2");
  EXPECT_EQ(Next(), "t3");
  EXPECT_EQ(Next(), "t4");
}

TEST_F(LexerStepBackTest, SteppingBackOverTheFirstTokenDeliversItAgain) {
  Deliver(1);
  // Stepping over the only token leaves none current, which differs from -1: that would keep t1
  // current.
  lt_lex.UngetTokens(1);
  EXPECT_NE(MessageOfGetCurrent(), "");
  EXPECT_EQ(lt_lex.GetNextToken(), lsb_aptok[0]);
  EXPECT_EQ(Next(), "t2");
}

TEST_F(LexerStepBackTest, StepsOfZeroOrBackToTheOldestWithoutHistoryKeepTheCurrentToken) {
  Deliver(1);
  lt_lex.UngetTokens(0);
  EXPECT_EQ(Current(), "t1");
  lt_lex.UngetTokens(-1);
  EXPECT_EQ(Current(), "t1");
  EXPECT_EQ(Next(), "t2");
}

TEST_F(LexerStepBackTest, AForgottenHistoryCannotBeSteppedBackOver) {
  Deliver(3);
  // Drops t1 and t2 but keeps t3, the current token. One step back can still pass over t3, which
  // is then delivered again.
  lt_lex.ForgetHistory();
  lt_lex.UngetTokens(1);
  EXPECT_EQ(Next(), "t3");
  EXPECT_EQ(Next(), "t4");
}

TEST_F(LexerStepBackTest, ANewSourceDropsTokensSteppedBackOver) {
  Deliver(3);
  // Leaves t2 and t3 waiting to be delivered again. If the new source did not drop them, the next
  // token would be t2 instead of u1.
  lt_lex.UngetTokens(2);
  const std::string strText = "u1";
  lt_lex.SetSourceText(strText.data(), INDEX(strText.size()), FILE_NAME);
  EXPECT_EQ(Next(), "u1");
}

// Tokens are made in blocks: a text of many thousands keeps every token where it was made, across block
// ends, through a step back over all of them and after the tokens are deleted and the text is read again.
TEST_F(LexerStepBackTest, ManyTokensStayInPlaceAcrossBlocksAndAfterDeletion) {
  constexpr INDEX CT_TOKENS = 20000;
  std::string strText;
  // Each word has its own number, so a token that was overwritten or mixed up shows in its text.
  for (INDEX i = 0; i < CT_TOKENS; i++) strText += "w" + std::to_string(i) + " ";
  // The second pass begins by deleting the tokens of the first, and so checks that storage works
  // again after deletion.
  for (INDEX iPass = 0; iPass < 2; iPass++) {
    lt_lex.DeleteTokens();
    lt_lex.SetSourceText(strText.data(), INDEX(strText.size()), FILE_NAME);
    std::vector<CToken *> aptok;
    for (INDEX i = 0; i < CT_TOKENS; i++) aptok.push_back(lt_lex.GetNextToken());
    // Makes token 0 current, which is why the loop that reads everything again starts at 1.
    lt_lex.UngetTokens(-1);
    ASSERT_EQ(lt_lex.GetCurrentToken(), aptok[0]);
    for (INDEX i = 1; i < CT_TOKENS; i++) {
      CToken *ptok = lt_lex.GetNextToken();
      // The address shows that the token was not moved or made again; the text below shows that
      // its contents survived as well.
      ASSERT_EQ(ptok, aptok[size_t(i)]) << i;
      ASSERT_EQ(std::string(ptok->tok_strText.ConstData()), "w" + std::to_string(i)) << i;
    }
  }
}

TEST_F(LexerStepBackTest, DeletedTokensLeaveNoCurrentToken) {
  Deliver(2);
  // Deletes the tokens but keeps the place in the text, so reading goes on with t3. The pointers
  // in lsb_aptok must not be used after this.
  lt_lex.DeleteTokens();
  EXPECT_NE(MessageOfGetCurrent(), "");
  EXPECT_EQ(Next(), "t3");
}
