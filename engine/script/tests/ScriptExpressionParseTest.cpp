// Expressions parse by the language's own precedence table: each case is one expression statement and the
// tree that its grouping must give, worked out from the table by hand.

#include "engine/script/tests/ScriptParserSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks the script parser from both sides through two tables, each walked by its own test. One
// table pairs a statement with the text dump of the tree it must give, the other pairs a faulty
// statement with the single message it must raise. Both tests hand the source to tstParse with a
// new compiler for each row and then look at the success flag, the error list and the dump
// together. A new piece of grammar is covered by adding a row; the test bodies need no change.
struct ExpressionCase {
  // One whole statement with its closing ';', since the parser demands that mark at the end of an
  // expression statement.
  const char *strSource;
  // The expected dump: one node a line, two more spaces for each level down, operands in source
  // order except call arguments, and a newline after the last node too.
  const char *strTree;
};

// The number after "op" belongs to the operator's role, not its spelling: '-' is 1 between two
// operands and 5 as a prefix, '*' is 2 or 37, '&' is 26 or 38, while '.' and '->' share 39. Round
// brackets leave no node, they only shape the tree: "(a + b) * c;" puts the sum under '*', where
// "a + b * c;" puts the product under '+'. A call holds the callee first and then a NONE node with
// the arguments, which is there even when the call has none.
const ExpressionCase s_aExpressionCases[] = {
    // Assignments are left-associative: (a = b) = c.
    {"a = b = c;", "OPERATOR = [op 11]\n"
                   "  OPERATOR = [op 11]\n"
                   "    IDENTIFIER a\n"
                   "    IDENTIFIER b\n"
                   "  IDENTIFIER c\n"},
    {"a += b -= c;", "OPERATOR -= [op 13]\n"
                     "  OPERATOR += [op 12]\n"
                     "    IDENTIFIER a\n"
                     "    IDENTIFIER b\n"
                     "  IDENTIFIER c\n"},
    {"a + b * c;", "OPERATOR + [op 0]\n"
                   "  IDENTIFIER a\n"
                   "  OPERATOR * [op 2]\n"
                   "    IDENTIFIER b\n"
                   "    IDENTIFIER c\n"},
    {"a - b - c;", "OPERATOR - [op 1]\n"
                   "  OPERATOR - [op 1]\n"
                   "    IDENTIFIER a\n"
                   "    IDENTIFIER b\n"
                   "  IDENTIFIER c\n"},
    // Array access binds at any precedence, a call up to 9500, and a prefix operand is parsed at 9000.
    {"-a[i];", "OPERATOR - [op 5]\n"
               "  INDEX [\n"
               "    IDENTIFIER a\n"
               "    IDENTIFIER i\n"},
    {"-f(x);", "OPERATOR - [op 5]\n"
               "  CALL (\n"
               "    IDENTIFIER f\n"
               "    NONE -\n"
               "      IDENTIFIER x\n"},
    // Postfix ++ has the precedence of the assignments, so it applies to the whole sum.
    {"a + b++;", "OPERATOR ++ [op 9]\n"
                 "  OPERATOR + [op 0]\n"
                 "    IDENTIFIER a\n"
                 "    IDENTIFIER b\n"},
    // And prefix ++ takes the whole sum as its operand.
    {"++a + b;", "OPERATOR ++ [op 7]\n"
                 "  OPERATOR + [op 0]\n"
                 "    IDENTIFIER a\n"
                 "    IDENTIFIER b\n"},
    {"i--;", "OPERATOR -- [op 10]\n"
             "  IDENTIFIER i\n"},
    {"x.y.z;", "OPERATOR . [op 39]\n"
               "  OPERATOR . [op 39]\n"
               "    IDENTIFIER x\n"
               "    IDENTIFIER y\n"
               "  IDENTIFIER z\n"},
    {"x.y(1);", "CALL (\n"
                "  OPERATOR . [op 39]\n"
                "    IDENTIFIER x\n"
                "    IDENTIFIER y\n"
                "  NONE -\n"
                "    CONSTANT 1\n"},
    {"p->q = 2;", "OPERATOR = [op 11]\n"
                  "  OPERATOR -> [op 39]\n"
                  "    IDENTIFIER p\n"
                  "    IDENTIFIER q\n"
                  "  CONSTANT 2\n"},
    {"a cross b dot c;", "OPERATOR dot [op 41]\n"
                         "  OPERATOR cross [op 40]\n"
                         "    IDENTIFIER a\n"
                         "    IDENTIFIER b\n"
                         "  IDENTIFIER c\n"},
    {"clone a + b;", "OPERATOR clone\n"
                     "  OPERATOR + [op 0]\n"
                     "    IDENTIFIER a\n"
                     "    IDENTIFIER b\n"},
    {"(a) + b;", "OPERATOR + [op 0]\n"
                 "  IDENTIFIER a\n"
                 "  IDENTIFIER b\n"},
    {"(a + b) * c;", "OPERATOR * [op 2]\n"
                     "  OPERATOR + [op 0]\n"
                     "    IDENTIFIER a\n"
                     "    IDENTIFIER b\n"
                     "  IDENTIFIER c\n"},
    // Call arguments stand last first; a ',' before ')' is accepted.
    {"f(a, b, c,);", "CALL (\n"
                     "  IDENTIFIER f\n"
                     "  NONE -\n"
                     "    IDENTIFIER c\n"
                     "    IDENTIFIER b\n"
                     "    IDENTIFIER a\n"},
    {"f();", "CALL (\n"
             "  IDENTIFIER f\n"
             "  NONE -\n"},
    // '&' over '^' over '|'.
    {"a | b ^ c & d;", "OPERATOR | [op 27]\n"
                       "  IDENTIFIER a\n"
                       "  OPERATOR ^ [op 28]\n"
                       "    IDENTIFIER b\n"
                       "    OPERATOR & [op 26]\n"
                       "      IDENTIFIER c\n"
                       "      IDENTIFIER d\n"},
    // Ordering over equality, equality over '&&', '&&' over '||'.
    {"a == b < c && d || e;", "OPERATOR || [op 24]\n"
                              "  OPERATOR && [op 23]\n"
                              "    OPERATOR == [op 17]\n"
                              "      IDENTIFIER a\n"
                              "      OPERATOR < [op 21]\n"
                              "        IDENTIFIER b\n"
                              "        IDENTIFIER c\n"
                              "    IDENTIFIER d\n"
                              "  IDENTIFIER e\n"},
    // Shifts lie between the additive and the bitwise operators.
    {"a << 1 + 2 & b;", "OPERATOR & [op 26]\n"
                        "  OPERATOR << [op 30]\n"
                        "    IDENTIFIER a\n"
                        "    OPERATOR + [op 0]\n"
                        "      CONSTANT 1\n"
                        "      CONSTANT 2\n"
                        "  IDENTIFIER b\n"},
    {"*p = &q;", "OPERATOR = [op 11]\n"
                 "  OPERATOR * [op 37]\n"
                 "    IDENTIFIER p\n"
                 "  OPERATOR & [op 38]\n"
                 "    IDENTIFIER q\n"},
    {"!a >>= ~b;", "OPERATOR >>= [op 36]\n"
                   "  OPERATOR ! [op 25]\n"
                   "    IDENTIFIER a\n"
                   "  OPERATOR ~ [op 29]\n"
                   "    IDENTIFIER b\n"},
    {"x = cast(CFoo *, y);", "OPERATOR = [op 11]\n"
                             "  IDENTIFIER x\n"
                             "  CAST cast\n"
                             "    TYPE CFoo\n"
                             "      TYPE *\n"
                             "    IDENTIFIER y\n"},
    {"x = memNew(Handle<CFoo>);", "OPERATOR = [op 11]\n"
                                  "  IDENTIFIER x\n"
                                  "  OPERATOR memNew\n"
                                  "    TYPE Handle\n"
                                  "      TEMPLATE Handle\n"
                                  "        TYPE CFoo\n"},
    {"i = ident(\"abc\");", "OPERATOR = [op 11]\n"
                            "  IDENTIFIER i\n"
                            "  IDENT \"abc\"\n"},
    // Constants: 0x1F is 31, 017 is 15, 0b101 is 5; adjacent strings join, even across lines.
    {"f(0x1F, 017, 0b101, 1.5f, .5, 'c', \"ab\"\n  \"cd\");", "CALL (\n"
                                                              "  IDENTIFIER f\n"
                                                              "  NONE -\n"
                                                              "    CONSTANT \"abcd\"\n"
                                                              "    CONSTANT \"c\"\n"
                                                              "    CONSTANT 0.5\n"
                                                              "    CONSTANT 1.5\n"
                                                              "    CONSTANT 5\n"
                                                              "    CONSTANT 15\n"
                                                              "    CONSTANT 31\n"},
};

// The checks are EXPECTs, which don't end the test, so one run reports every row that fails
// instead of stopping at the first.
TEST(ScriptExpressionParseTest, ExpressionsGroupByTheLanguagesPrecedence) {
  for (const ExpressionCase &c : s_aExpressionCases) {
    // Adds the statement to each failure message of this pass; without it a failure in the loop
    // wouldn't tell which row it came from.
    SCOPED_TRACE(c.strSource);
    // Made inside the loop so that no state held by the compiler object passes from one statement
    // to the next.
    CScriptCompiler sc;
    const CParseOutcome po = tstParse(sc, c.strSource);
    EXPECT_TRUE(po.po_bOK);
    // Compared with an empty list rather than asked whether it is empty, so that a failure prints
    // the unexpected messages.
    EXPECT_EQ(po.po_astrErrors, std::vector<std::string>());
    // The whole text must match, so a changed operator number or indent fails the row just as a
    // wrong grouping does.
    EXPECT_EQ(po.po_strDump, c.strTree);
  }
}

// A statement that must not parse, with the one message it must give.
struct ErrorCase {
  const char *strSource;
  // The full message with its file name and line; the line is 1 in each row because the sources
  // have no line break.
  const char *strError;
};

// The message depends on where parsing stops. After a finished operand, another operand or a
// keyword gives "operator expected", as in "a b;", while after an operator a missing operand is
// reported, as in "a +;". In the last four rows "a = b" is complete and only its end is wrong. A
// ',' separates call arguments but doesn't join expressions, so "a = b, c;" stops at the comma.
// The braces differ: '}' is an invalid expression part, '{' merely ends the expression and then
// fails for want of ';'.
const ErrorCase s_aErrors[] = {
    {"a b;", "test.ssc(1) : error : operator expected in expression."},
    {"a while;", "test.ssc(1) : error : operator expected in expression."},
    {"a +;",
     "test.ssc(1) : error : constant, identifier, open bracket or prefix operator expected in expression."},
    {"(a;", "test.ssc(1) : error : closed bracket expected in expression."},
    {"a[1;", "test.ssc(1) : error : missing ']' in array access."},
    {"a.(b);", "test.ssc(1) : error : identifier expected after the member-access operator."},
    {"a }", "test.ssc(1) : error : invalid expression part."},
    {"x = memNew CFoo;", "test.ssc(1) : error : open bracket expected after 'memNew'."},
    {"x = ident(abc);", "test.ssc(1) : error : string constant expected after 'ident'."},
    // Every expression statement ends with ';': another token that stops the expression is no end.
    {"a = b);", "test.ssc(1) : error : ';' expected at the end of statement."},
    {"a = b, c;", "test.ssc(1) : error : ';' expected at the end of statement."},
    {"a = b]", "test.ssc(1) : error : ';' expected at the end of statement."},
    {"a = b {", "test.ssc(1) : error : ';' expected at the end of statement."},
};

// Each row must fail in three ways at once: no success, the exact message and no tree.
TEST(ScriptExpressionParseTest, AnExpressionThatCannotGoOnIsReported) {
  for (const ErrorCase &c : s_aErrors) {
    SCOPED_TRACE(c.strSource);
    CScriptCompiler sc;
    const CParseOutcome po = tstParse(sc, c.strSource);
    EXPECT_FALSE(po.po_bOK);
    // The list must hold this message alone, so a second error that follows from the first fails
    // the row as well.
    EXPECT_EQ(po.po_astrErrors, std::vector<std::string>({c.strError}));
    // No partial tree may come out, not even for "a = b);", where the expression before the stray
    // bracket is complete in itself.
    EXPECT_EQ(po.po_strDump, "");
  }
}

} // namespace
