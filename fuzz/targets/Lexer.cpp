// Source text split into tokens by a small language's tables, line ends reported and not.

#include "core/base/Lexer.h"
#include "fuzz/FuzzTarget.h"

namespace {

const CLexerTableEntry g_aOperators[] = {
    {"+", '+'}, {"+=", 256}, {"<", '<'}, {"<<", 257}, {"<<=", 258}, {"-", '-'}, {"->", 259},
    {";", ';'}, {"=", '='},  {"/", '/'}, {".", '.'},  {"(", '('},   {")", ')'},   {"", 0},
};
const CLexerTableEntry g_aKeywords[] = {{"for", 300}, {"if", 301}, {"while", 302}, {"", 0}};

} // namespace

TELMORA_FUZZ_TARGET(lexer) {
  for (const BOOL bLineEnds : {FALSE, TRUE}) {
    CLexer lex;
    lex.SetOperators(g_aOperators, nullptr);
    lex.SetKeywords(g_aKeywords, nullptr);
    lex.ReportLineEnds(bLineEnds);
    lex.SetSourceText(reinterpret_cast<const char *>(pubData), slSize, "Fuzz.src");
    // Every byte makes at most one token, and one more ends the text.
    for (SLONG sl = 0; sl <= slSize + 1; sl++) {
      if (lex.GetNextToken()->tok_iKind == TID_EOF) break;
    }
  }
}
