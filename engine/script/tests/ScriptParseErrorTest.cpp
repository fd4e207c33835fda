// Syntax errors: each is reported once as "file(line) : error : message", the parse fails, and parsing goes
// on where the construct's recovery says, so one source reports every error that recovery reaches.

#include "core/io/Stream.h"
#include "engine/script/tests/ScriptParserSupport.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

const char *const ERRORS_SOURCE = R"(struct S { };
var SLONG x = 1;
function void f() {
  x = 0;
  x = (1;
  x = 2;
}
enum E { A B };
L: x = 3;
var Ptr<Handle<X>> p;
var Ptr<CFoo> q;
)";

// What survives: the items before and between the errors, the function with the statement before its error,
// the label that was reported, and the declaration after the failed template.
const char *const ERRORS_TREE = R"(DECLARATION var
  TYPE SLONG
  VARIABLE x
    OPERATOR = [op 11]
      IDENTIFIER x
      CONSTANT 1
FUNCTION f
  TYPE void
  ARGUMENTLIST )
  BLOCK x
    OPERATOR = [op 11]
      IDENTIFIER x
      CONSTANT 0
LABEL L
DECLARATION var
  TYPE Ptr
    TEMPLATE Ptr
      TYPE CFoo
  VARIABLE q
)";

TEST(ScriptParseErrorTest, ASourceWithSeveralErrorsReportsEachAndRecovers) {
  CScriptCompiler sc;
  const CParseOutcome po = tstParse(sc, ERRORS_SOURCE, "errors.ssc");
  EXPECT_FALSE(po.po_bOK);
  EXPECT_EQ(po.po_astrErrors,
            Lines({
                "errors.ssc(1) : error : 'ver' expected after 'meta', 'scripted' or 'adapter'.",
                "errors.ssc(5) : error : closed bracket expected in expression.",
                // The block gives up its rest up to the ';' and misses its '}'; the module loop takes over.
                "errors.ssc(6) : error : '}' expected at the end of statement block.",
                "errors.ssc(6) : error : constant, identifier, open bracket or prefix operator expected in "
                "expression.",
                "errors.ssc(8) : error : missing ',' or '}' after enum entry.",
                "errors.ssc(9) : error : label found outside a state.",
                "errors.ssc(9) : error : constant, identifier, open bracket or prefix operator expected in "
                "expression.",
                "errors.ssc(10) : error : nested templates are not allowed.",
            }));
  EXPECT_EQ(po.po_strDump, ERRORS_TREE);
}

struct ParseErrorCase {
  const char *strWhat;
  std::string strSource;
  Lines astrErrors;
  const char *strTree; // null where the tree is not the point
};

const std::string LONG_TEXT(1100, 'a');

const ParseErrorCase s_aParseErrorCases[] = {
    {"a member without its ';' leaves the next member to be read",
     "ver(1) class S {\n  var SLONG a\n  var SLONG b;\n};",
     {"test.ssc(3) : error : ';' expected at the end of declaration list."},
     "STRUCT S\n  METAVERSION 1\n  DECLARATION SLONG\n    TYPE SLONG\n    VARIABLE a\n"
     "  DECLARATION SLONG\n    TYPE SLONG\n    VARIABLE b\n"},
    {"a member declares one variable",
     "ver(1) class S { var SLONG a, b; };",
     {"test.ssc(1) : error : ';' expected at the end of declaration list.",
      "test.ssc(1) : error : 'var' or 'function' expected in the class member list."},
     ""},
    {"a state's missing '}' is no longer taken from the token in its place",
     "ver(1) class S {\n  state A { { yield; } ;\n  var SLONG x;\n};",
     {"test.ssc(2) : error : '}' expected at the end of state declaration."},
     "DECLARATION var\n  TYPE SLONG\n  VARIABLE x\n"},
    {"a latent's missing '}' likewise",
     "ver(1) class S {\n  latent L() { Run { yield; } ;\n  var SLONG x;\n};",
     {"test.ssc(2) : error : '}' expected at the end of latent declaration."},
     "DECLARATION var\n  TYPE SLONG\n  VARIABLE x\n"},
    {"a repeated latent part",
     "ver(1) class S { latent L() { Begin { } Begin { } } };",
     {"test.ssc(1) : error : multiple 'Begin' parts in a latent."},
     ""},
    {"latent part names keep their case",
     "ver(1) class S { latent L() { begin { } } };",
     {"test.ssc(1) : error : 'Begin', 'Run' or 'Abort' expected in latent."},
     ""},
    {"a structure that runs into the end of input",
     "ver(1) class S { var SLONG a;",
     {"test.ssc(1) : error : 'var' or 'function' expected in the class member list."},
     ""},
    {"a native function at module level is a statement",
     "native function void f() { }",
     {"test.ssc(1) : error : constant, identifier, open bracket or prefix operator expected in expression."},
     ""},
    {"a state member that starts with native",
     "ver(1) class S { state A { native function void f() { } } };",
     {"test.ssc(1) : error : function definition expected."},
     ""},
    {"a native function inside a state after another modifier",
     "ver(1) class S { state A { server native function void f() { } } };",
     {"test.ssc(1) : error : native functions are not allowed within state declarations."},
     ""},
    // The module loop resumes after the empty condition's ';', where "i++)" is no statement either.
    {"a 'for' without a condition",
     "function void f() { for (i = 0; ; i++) { } }",
     {"test.ssc(1) : error : constant, identifier, open bracket or prefix operator expected in expression.",
      "test.ssc(1) : error : ';' expected at the end of statement."},
     ""},
    {"a negative case value",
     "function void f() { switch (i) { case -1: { } } }",
     {"test.ssc(1) : error : integer constant expected after 'case'."},
     ""},
    {"a print without arguments",
     "conLog();",
     {"test.ssc(1) : error : constant, identifier, open bracket or prefix operator expected in expression."},
     ""},
    // The condition is the parenthesised operand; the name after it can't continue the expression.
    {"an 'if' body must be a block",
     "if (x) y = 1;",
     {"test.ssc(1) : error : operator expected in expression."},
     ""},
    {"two ';' in a row",
     "function void f() { a; ;; b; }",
     {"test.ssc(1) : error : constant, identifier, open bracket or prefix operator expected in expression.",
      "test.ssc(1) : error : '}' expected at the end of statement block."},
     "FUNCTION f\n  TYPE void\n  ARGUMENTLIST )\n  BLOCK a\n    IDENTIFIER a\n"},
    {"a missing ';' after 'break' is reported and the statement stands",
     "function void f() { break }",
     // The statement reads past the token that stands for its ';', so the block runs into the end.
     {"test.ssc(1) : error : ';' expected after 'break'.",
      "test.ssc(1) : error : constant, identifier, open bracket or prefix operator expected in expression.",
      "test.ssc(1) : error : '}' expected at the end of statement block."},
     "FUNCTION f\n  TYPE void\n  ARGUMENTLIST )\n  BLOCK break\n    STATEMENT break\n"},
    {"an empty profile name",
     "PROFILE(\"  \");",
     {"test.ssc(1) : error : Profile section name must not be an empty string."},
     ""},
    {"an enum without its closing ';' keeps its entries",
     "enum E { A }\nx = 1;",
     // The enum stops on the token in the place of its ';', and the module loop reads past it.
     {"test.ssc(2) : error : ';' expected after enum declaration.",
      "test.ssc(2) : error : constant, identifier, open bracket or prefix operator expected in expression."},
     "ENUM E\n  ENUMBITFIELD -\n  ENUMENTRY A\n"},
    {"a string cut by a line end",
     "conLog(\"abc);\nx = 1;",
     {"test.ssc(1) : error : unterminated string constant.",
      "test.ssc(2) : error : operator expected in expression."},
     ""},
    {"a string that runs into the end is reported once",
     "s = \"abc",
     {"test.ssc(1) : error : EOF encountered while parsing a string constant.",
      "test.ssc(1) : error : operator expected in expression."},
     ""},
    {"a lexical error fails the parse although the tree is whole",
     "s = \"a\\qb\";",
     {"test.ssc(1) : error : Unknown escape sequence \\q."},
     "OPERATOR = [op 11]\n  IDENTIFIER s\n  CONSTANT \"aqb\"\n"},
    {"a literal longer than the lexer holds",
     "s = \"" + LONG_TEXT + "\";",
     {"test.ssc(1) : error : token longer than 1023 characters."},
     nullptr},
};

TEST(ScriptParseErrorTest, EachErrorIsReportedAndRecoveredFrom) {
  for (const ParseErrorCase &c : s_aParseErrorCases) {
    SCOPED_TRACE(c.strWhat);
    CScriptCompiler sc;
    const CParseOutcome po = tstParse(sc, c.strSource);
    EXPECT_FALSE(po.po_bOK);
    EXPECT_EQ(po.po_astrErrors, c.astrErrors);
    if (c.strTree != nullptr) {
      EXPECT_EQ(po.po_strDump, c.strTree);
    }
  }
}

// The next source of the same compilation starts with a clean flag and its own line count.
TEST(ScriptParseErrorTest, AFailedSourceDoesNotFailTheNext) {
  CScriptCompiler sc;
  EXPECT_FALSE(tstParse(sc, "x = ;", "bad.ssc").po_bOK);
  const CParseOutcome po = tstParse(sc, "\n\nx = 1;", "good.ssc");
  EXPECT_TRUE(po.po_bOK);
  EXPECT_EQ(po.po_astrErrors, Lines());
}

// A source handed over as a stream is named after it; its line ends may carry carriage returns.
TEST(ScriptParseErrorTest, AStreamSourceIsReportedUnderTheStreamsName) {
  const char *strText = "x = 1;\r\ny = ;\r\n";
  CStream strm;
  strm.OpenMemory();
  strm.Write(strText, SLONG(std::strlen(strText)));
  CScriptCompiler sc;
  CLogWatch lw;
  sc.LoadSource(strm);
  scrSetLexerTables(*sc.sc_plexLexer);
  EXPECT_FALSE(sc.ParseModule());
  EXPECT_EQ(lw.Count(CMT_ERROR,
                     "<memory stream>(2) : error : constant, identifier, open bracket or prefix operator "
                     "expected in expression.\n"),
            1);
  EXPECT_EQ(sc.sc_apnParseResults[0]->CountChildren(), 1);
}

// Without a source there is no first token: the parse fails without a syntax error of its own.
TEST(ScriptParseErrorTest, AParseWithoutASourceFails) {
  CScriptCompiler sc;
  CLogWatch lw;
  EXPECT_FALSE(sc.ParseModule());
  EXPECT_EQ(lw.CountContaining(" : error : "), 0);
  EXPECT_EQ(sc.sc_apnParseResults.Count(), 1);
}

} // namespace
