#include "MacroTestSupport.h"

#include "core/base/Exception.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

class MacroParseTest : public ::testing::Test {
protected:
  void SetUp() override { mactSetUp(); }
};

TEST_F(MacroParseTest, ANewProgramWritesItsEmptyMainFunction) {
  CMacroProgram mp;
  mp.WriteSource();
  EXPECT_EQ(mactWritten(mp), "Macro Main ?\n{\n}\n ");
}

// Expressions are read by precedence and written back with every bool operand and every looser arithmetic
// operand in brackets; the expected texts are worked out from the operator table.
TEST_F(MacroParseTest, ExpressionsParseByPrecedenceAndWriteBackBracketed) {
  struct Case {
    const char *strLine;
    const char *strWritten;
  };
  const Case acases[] = {
      {"Print a + b * c", "Print a+b*c"},
      {"Print a - b - c", "Print a-b-c"},
      {"Print a - (b - c)", "Print a-(b-c)"},
      {"Print (a + b) * c", "Print (a+b)*c"},
      {"Print -Obj.F()", "Print -Obj.F()"},
      {"Print f(1, \"s\", -2, 1.5, x, True, NULL, This, ?)", "Print f(1,\"s\",-2,1.50,x,TRUE,NULL,This,?)"},
      {"Print Obj.Func()", "Print Obj.Func()"},
      {"Print x = y = 5", "Print x=y=5"},
      {"Print :", "Print NULL"},
      {"Print .", "Print This"},
      {"Print 3.14159", "Print 3.14"},
      {"Print foo(-2147483648, 2147483647)", "Print foo(-2147483648,2147483647)"},
      {"Print \"a\\\"b\\nc\"", "Print \"a\\\"b\\nc\""},
      {"Wait a or b and c", "Wait ((a) or ((b) and (c)))"},
      {"Wait a and then b or c", "Wait ((a) and then ((b) or (c)))"},
      {"Wait a then b", "Wait ((a) and then (b))"},
      {"Wait Not a and b", "Wait (Not ((a) and (b)))"},
      {"Wait Once a and b", "Wait ((once (a)) and (b))"},
      {"Wait every a", "Wait (every (a))"},
      {"Wait 2 sec", "Wait (2.00 sec)"},
      {"Wait 2.5 sec", "Wait (2.50 sec)"},
      {"Wait t sec", "Wait (t sec)"},
      {"Wait 3 times event(x.Hit)", "Wait (3 times (event(x.Hit)))"},
      {"Wait 2.9 times c", "Wait (2 times (c))"},
      {"Wait event all(a.X, b.Y)", "Wait (event all(a.X, b.Y))"},
      {"Wait event any(a.X)", "Wait (event any(a.X))"},
      {"Wait x + 1 >= y * 2", "Wait (x+1>=y*2)"},
      {"Wait True and False", "Wait ((True) and (False))"},
      {"Wait ?", "Wait ?"},
  };
  for (const Case &c : acases) {
    auto pmp = mactParse(mactProgram({c.strLine}));
    EXPECT_EQ(mactBody(*pmp), "{\n  " + std::string(c.strWritten) + "\n}\n ") << c.strLine;
    EXPECT_FALSE(pmp->mp_bHasErrors) << c.strLine;
  }
}

// Errors keep the exact rest of the line, and the line is kept as an error placeholder that writes back.
TEST_F(MacroParseTest, BadLinesKeepTheirTextAndTheErrorMessage) {
  struct Case {
    const char *strLine;
    const char *strMessage;
    const char *strWritten;
  };
  const Case acases[] = {
      {"Wait x < 3 == y > 4", "Object expression expected at the left side of '=='.", "Wait x < 3 == y > 4 "},
      {"Wait t sec and x", "end of line expected after the wait statement.", "Wait t sec and x "},
      {"Print x and y(3)", "\"(\" expected after function name.", "Print x and y(3) "},
      {"Print 1 , 2", "Invalid expression part.", "Print 1 , 2 "},
      {"x 5", "'=' expected after variable name.", " x 5 "},
      {"Else", "unknown statement type.", " Else "},
      {"On x do", "unknown statement type.", " On x do "},
      {"Send x.Hit", "'event' expected after 'Send'.", " Send x.Hit "},
      {"Print f(1 2)", "',' or ')' missing in the argument list.", "Print f(1 2) "},
      {"Wait x times c", "Invalid expression part.", "Wait x times c "},
      {"var NoSuchType v", "NoSuchType is an unknown data type.", "var NoSuchType v "},
      {"Action f(;", "')' expected after action argument list.", "Action f(; "},
      {"Wait event x.Hit", "'(' expected et the begining of event list.", "Wait event x.Hit "},
      {"RunAsync each x.Go", "Unknown object type.", "RunAsync each x.Go "},
      {"Print (a<b).Go()", "Object expression expected.", "Print (a<b).Go() "},
      {"Wait (event(a.B).Go())", "Object expression expected.", nullptr},
      {"Print foo(-2147483649)", "Integer constant out of range.", "Print foo(-2147483649) "},
      {"Print foo(-4294967295)", "Integer constant out of range.", "Print foo(-4294967295) "},
      {"Print ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((",
       "Expression nested too deeply.", nullptr},
  };
  for (const Case &c : acases) {
    auto pmp = mactParse(mactProgram({c.strLine, "Print 1"}));
    EXPECT_TRUE(pmp->mp_bHasErrors) << c.strLine;
    ASSERT_FALSE(pmp->mp_aiErrors.empty()) << c.strLine;
    EXPECT_EQ(std::string(macGetError(pmp->mp_aiErrors.front()).mer_strErrorDescription.ConstData()), c.strMessage)
        << c.strLine;
    if (c.strWritten != nullptr) {
      EXPECT_EQ(mactBody(*pmp), "{\n  " + std::string(c.strWritten) + "\n  Print 1\n}\n ") << c.strLine;
    }
    // The kept text parses to the same placeholder again.
    auto pmpAgain = mactParse(mactWritten(*pmp));
    EXPECT_EQ(mactWritten(*pmpAgain), mactWritten(*pmp)) << c.strLine;
  }
}

TEST_F(MacroParseTest, ErrorRestOfLineFollowsTheTokenThatStopsTheScan) {
  // Mid-line the rest of line runs through the line end, which stays current; on a line end nothing is
  // read; with "{" current the "{" and the token after it are taken in.
  CLexer lex;
  CMacroProgram mp;
  macPrepareLexer(lex, "Print 1 , 2\nPrint 3\n", "t");
  macSetParserLexer(&lex);
  macSetCurrentProgram(&mp);
  macNextToken(); // Print
  macNextToken(); // 1
  macNextToken(); // ,
  try {
    macThrowParseError("m", 7);
    FAIL();
  } catch (const CMacroException &ex) {
    EXPECT_EQ(std::string(ex.GetMessage()), " , 2\n");
    EXPECT_EQ(macGetError(ex.GetErrorIndex()).mer_iLineNumber, 7);
  }
  EXPECT_EQ(macCurrentToken()->tok_iKind, TID_EOL);
  // An error raised on the line end itself reads nothing and keeps nothing.
  try {
    macThrowParseError("m", 1);
    FAIL();
  } catch (const CMacroException &ex) {
    EXPECT_EQ(std::string(ex.GetMessage()), "");
  }
  EXPECT_EQ(macCurrentToken()->tok_iKind, TID_EOL);
  macSetParserLexer(nullptr);
  macSetCurrentProgram(nullptr);

  macPrepareLexer(lex, "Print 1 { x y\n", "t");
  macSetParserLexer(&lex);
  macSetCurrentProgram(&mp);
  macNextToken(); // Print
  macNextToken(); // 1
  macNextToken(); // {
  try {
    macThrowParseError("m", 1);
    FAIL();
  } catch (const CMacroException &ex) {
    EXPECT_EQ(std::string(ex.GetMessage()), " { x");
  }
  EXPECT_EQ(std::string(macCurrentToken()->tok_strText.ConstData()), "x");
  macSetParserLexer(nullptr);
  macSetCurrentProgram(nullptr);
}

TEST_F(MacroParseTest, KeywordsReadWithoutCase) {
  auto pmp = mactParse(mactProgram({"PRINT 1", "wait (2 SEC)", "IF (x) {", "} ELSE {", "}"}));
  EXPECT_FALSE(pmp->mp_bHasErrors);
  EXPECT_EQ(mactBody(*pmp), "{\n  Print 1\n  Wait (2.00 sec)\n  If (x) {\n  } else {\n  }\n}\n ");
}

TEST_F(MacroParseTest, MalformedFilesEndInErrorsNamingFileAndLine) {
  const char *astrTexts[] = {
      "Macro",
      "Macro Main ?\n{\n",
      "Macro Main ?\nPrint 1\n",
      "}}}}\n{{{\n",
      "Macro Main ? {\n  If (x {\n}\n",
      "Macro Main ?\n{\n  For (i=0; i<3 i=i+1) {\n  }\n}\n",
      "\"unterminated\nMacro ? ?\n{ On ( do {\n",
      "Macro A B\n{\n  Foreach in x {\n}\n",
  };
  for (const char *strText : astrTexts) {
    CLogWatch lw;
    auto pmp = mactParse(strText);
    EXPECT_TRUE(pmp->mp_bHasErrors) << strText;
    bool bNamed = false;
    for (const std::string &str : lw.TextsWithoutLineEnds()) {
      if (str.find("test.mac(") != std::string::npos) bNamed = true;
    }
    EXPECT_TRUE(bNamed) << strText;
    // Whatever was kept writes back, and the written text reads back as a program with errors again.
    auto pmpAgain = mactParse(mactWritten(*pmp));
    EXPECT_TRUE(pmpAgain->mp_bHasErrors) << strText;
  }
}

TEST_F(MacroParseTest, AnErrorRepeatedInOneBlockIsLoggedOnceAndCounted) {
  // Three equal faults in Main's block, one more in the block of the If, and three stray "}" outside any
  // function: the first of each kind in each block is logged (3 lines), the other 4 are counted in one line.
  const char *strText = "Macro Main ?\n{\n  Send x\n  Send y\n  If (a) {\n    Send z\n  }\n  Send w\n}\n}\n}\n}\n";
  CLogWatch lw;
  auto pmp = mactParse(strText);
  EXPECT_TRUE(pmp->mp_bHasErrors);
  EXPECT_EQ(pmp->mp_aiErrors.size(), size_t(7));
  EXPECT_EQ(lw.Count(CMT_WARNING, "'event' expected after 'Send'."), 2);
  EXPECT_EQ(lw.Count(CMT_WARNING, "'Macro' expected at the start of a function."), 1);
  EXPECT_EQ(lw.Count(CMT_WARNING, "test.mac: 4 more errors repeat those above in the same blocks."), 1);
  // The repeats still stand in the program: it writes back whole.
  EXPECT_NE(mactWritten(*pmp).find("Send w"), std::string::npos);
}

// A program keeps its errors while it stands: parsing again or going away gives them back, so that a run
// that parses text after text does not keep every error it ever met.
TEST_F(MacroParseTest, AProgramGivesItsErrorsBackWhenItParsesAgainOrGoes) {
  auto pmp = mactParse("}\n}\n");
  ASSERT_EQ(pmp->mp_aiErrors.size(), size_t(2));
  const std::vector<INDEX> aiFirst = pmp->mp_aiErrors;
  auto pmpOther = mactParse("}\n");
  ASSERT_EQ(pmpOther->mp_aiErrors.size(), size_t(1));
  pmp->ParseText("}\n", "again.mac");
  ASSERT_EQ(pmp->mp_aiErrors.size(), size_t(1));
  for (INDEX iError : aiFirst) EXPECT_THROW(macGetError(iError), std::out_of_range);
  // Numbers are not given twice; the other program's error is untouched.
  EXPECT_GT(pmp->mp_aiErrors.front(), pmpOther->mp_aiErrors.front());
  const INDEX iOther = pmpOther->mp_aiErrors.front();
  EXPECT_EQ(std::string(macGetError(iOther).mer_strErrorDescription.ConstData()),
            "'Macro' expected at the start of a function.");
  const INDEX iLast = pmp->mp_aiErrors.front();
  pmp = nullptr;
  EXPECT_THROW(macGetError(iLast), std::out_of_range);
  EXPECT_NO_THROW(macGetError(iOther));
}

TEST_F(MacroParseTest, AMacFileLoadsLinksAndWritesBack) {
  CTempDir td;
  const std::string strGood = td.Write("good.mac", "Macro Main ?\n{\n  Print 1+2\n}\n");
  CMacroProgram mp;
  mp.Load(strGood.c_str());
  EXPECT_FALSE(mp.mp_bHasErrors);
  EXPECT_EQ(mactWritten(mp), "Macro Main ?\n{\n  Print 1+2\n}\n ");
  EXPECT_EQ(mp.FindFunction(IDENT("main")), nullptr) << "function names keep their case";
  ASSERT_NE(mp.FindFunction(IDENT("Main")), nullptr);
  EXPECT_NE(mp.FindFunction(IDENT("Main"))->mf_pmsbStatementBlock->mcs_iID, -1);

  const std::string strBad = td.Write("bad.mac", "Macro Main ?\n{\n  Print 1\n  Wait (\n}\n");
  CLogWatch lw;
  CMacroProgram mpBad;
  mpBad.Load(strBad.c_str());
  EXPECT_TRUE(mpBad.mp_bHasErrors);
  bool bNamed = false;
  for (const std::string &str : lw.TextsWithoutLineEnds()) {
    if (str.find(strBad + "(4): ") != std::string::npos) bNamed = true;
  }
  EXPECT_TRUE(bNamed) << "the warning names the file and the line of the bad statement";

  CMacroProgram mpMissing;
  EXPECT_THROW(mpMissing.Load(td.File("missing.mac").c_str()), CException);
}

// Operators group to the left, so a flat chain is as deep a tree as it is long: a chain of a thousand
// operators reads and writes back, a longer one is an error that keeps its line, and the program goes on.
TEST_F(MacroParseTest, FlatChainsAreBoundedInLength) {
  struct Case {
    int ctOperators;
    const char *strOperator;
    bool bError;
  };
  const Case acases[] = {{1000, "+", false}, {1001, "+", true}, {30000, "+", true}, {3000, "*", true},
                         {3000, " and ", true}};
  for (const Case &c : acases) {
    std::string strLine = "Print x";
    for (int i = 0; i < c.ctOperators; i++) strLine += std::string(c.strOperator) + "x";
    if (std::string(c.strOperator) == " and ") strLine = "Wait " + strLine.substr(6);
    auto pmp = mactParse(mactProgram({strLine, "Print 1"}));
    EXPECT_EQ(bool(pmp->mp_bHasErrors), c.bError) << c.ctOperators << c.strOperator;
    if (c.bError) {
      ASSERT_FALSE(pmp->mp_aiErrors.empty());
      EXPECT_EQ(std::string(macGetError(pmp->mp_aiErrors.front()).mer_strErrorDescription.ConstData()),
                "Expression too long.");
      EXPECT_EQ(mactBody(*pmp), "{\n  " + strLine + " \n  Print 1\n}\n ");
    } else {
      EXPECT_EQ(mactBody(*pmp), "{\n  " + strLine + "\n  Print 1\n}\n ");
    }
  }
}

TEST_F(MacroParseTest, DeeplyNestedBlocksEndInAnError) {
  std::string str = "Macro Main ?\n{\n";
  for (int i = 0; i < 300; i++) str += "{\n";
  auto pmp = mactParse(str);
  EXPECT_TRUE(pmp->mp_bHasErrors);
}

} // namespace
