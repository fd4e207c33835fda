// The language's vocabulary as the core lexer reads it with the script tables: longest operators first,
// keywords by exact case, and the names the trace gives each kind.

#include "core/base/Lexer.h"
#include "engine/script/ScriptTokens.h"
#include "engine/script/tests/ScriptParserSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Lexes the whole text with the script tables installed and returns the token kinds in order.
// TID_EOF ends the loop and is not stored, so a case lists only the tokens in its text.
std::vector<INDEX> Kinds(const std::string &strText) {
  CLexer lex;
  lex.SetSourceText(strText.data(), INDEX(strText.size()), "tokens.ssc");
  scrSetLexerTables(lex);
  std::vector<INDEX> aiKinds;
  for (CToken *ptok = lex.GetNextToken(); ptok->tok_iKind != TID_EOF; ptok = lex.GetNextToken()) {
    aiKinds.push_back(ptok->tok_iKind);
  }
  return aiKinds;
}

struct TokenCase {
  const char *strText;
  std::vector<INDEX> aiKinds;
};

// A one-character operator such as '<' has its own character code as its kind. In "Ptr<Handle<X>>"
// the longest match makes the two closing brackets one TID_OP_BIT_SHR, and "# @" gives one
// TID_INVALID for each character, so lexing goes on after a bad one.
const TokenCase s_aTokenCases[] = {
    {"a<<=b", {TID_IDENTIFIER, TID_OP_BIT_SHL_ASSIGN, TID_IDENTIFIER}},
    {"a<<b<c", {TID_IDENTIFIER, TID_OP_BIT_SHL, TID_IDENTIFIER, '<', TID_IDENTIFIER}},
    {"Ptr<Handle<X>>", {TID_KWD_SMARTPOINTER, '<', TID_KWD_HANDLE, '<', TID_IDENTIFIER, TID_OP_BIT_SHR}},
    {"ptr Ptr PTR", {TID_IDENTIFIER, TID_KWD_SMARTPOINTER, TID_IDENTIFIER}},
    {"const abort while for if", {TID_KWD_CONST, TID_KWD_ABORT, TID_KWD_WHILE, TID_KWD_FOR, TID_KWD_IF}},
    {"cross dot . -> :: ...",
     {TID_KWD_CROSS, TID_KWD_DOT, TID_OP_DOT, TID_OP_ARROW, TID_OP_SCOPE, TID_OP_ELIPSIS}},
    {"_ macro_latent vm_execute memNew",
     {TID_IDENTIFIER, TID_KWD_MACRO_LATENT, TID_KWD_VM_EXECUTE, TID_KWD_MEMNEW}},
    {"# @", {TID_INVALID, TID_INVALID}},
};

TEST(ScriptTokensTest, TheLexerReadsTheLanguagesTokens) {
  for (const TokenCase &c : s_aTokenCases) {
    SCOPED_TRACE(c.strText);
    EXPECT_EQ(Kinds(c.strText), c.aiKinds);
  }
}

TEST(ScriptTokensTest, TheTablesHoldEveryOperatorAndKeywordOnce) {
  INDEX ctOperators = 0, ctKeywords = 0;
  // An entry with empty text ends each table, so the count is also the index of that entry, whose
  // kind is checked below to be -1.
  while (scr_altOperators[ctOperators].lte_strText[0] != 0)
    ctOperators++;
  while (scr_altKeywords[ctKeywords].lte_strText[0] != 0)
    ctKeywords++;
  // A new operator or keyword must change these counts; a new keyword also changes the range and
  // the size of abSeen (591 - 512 + 1 = 80).
  EXPECT_EQ(ctOperators, 46);
  EXPECT_EQ(ctKeywords, 80);
  EXPECT_EQ(scr_altOperators[ctOperators].lte_iKind, -1);
  EXPECT_EQ(scr_altKeywords[ctKeywords].lte_iKind, -1);
  // Keywords are 512-591 without a gap.
  std::vector<bool> abSeen(80, false);
  for (INDEX i = 0; i < ctKeywords; i++) {
    const INDEX iKind = scr_altKeywords[i].lte_iKind;
    // This must stop the test, not just record a failure: kind 592 would index abSeen[80], one
    // past its end.
    ASSERT_TRUE(iKind >= 512 && iKind <= 591) << iKind;
    // With 80 keywords in 80 places, no repeat also means no gap.
    EXPECT_FALSE(abSeen[size_t(iKind - 512)]) << iKind;
    abSeen[size_t(iKind - 512)] = true;
  }
  EXPECT_EQ(std::string(scrGetTokenKindName(TID_KWD_SMARTPOINTER).ConstData()), "TID_KWD_SMARTPOINTER");
  EXPECT_EQ(std::string(scrGetTokenKindName(TID_KWD_VM_EXECUTE).ConstData()), "TID_KWD_VM_EXECUTE");
  EXPECT_EQ(std::string(scrGetTokenKindName(TID_OP_ELIPSIS).ConstData()), "TID_OP_ELIPSIS");
  EXPECT_EQ(std::string(scrGetTokenKindName(TID_IDENTIFIER).ConstData()), "TID_IDENTIFIER");
  // A kind without a name is given as its decimal number.
  EXPECT_EQ(std::string(scrGetTokenKindName(999).ConstData()), "999");
}

// "const" and "abort" are reserved: no construct uses them, and neither can name a variable.
TEST(ScriptTokensTest, ReservedWordsCannotNameAVariable) {
  for (const char *strSource : {"var SLONG const;", "var SLONG abort;"}) {
    SCOPED_TRACE(strSource);
    CScriptCompiler sc;
    const CParseOutcome po = tstParse(sc, strSource);
    EXPECT_FALSE(po.po_bOK);
    // The whole list is compared, so a follow-on error would fail too.
    EXPECT_EQ(po.po_astrErrors,
              std::vector<std::string>({"test.ssc(1) : error : Identifier expected in declaration list."}));
  }
}

} // namespace
