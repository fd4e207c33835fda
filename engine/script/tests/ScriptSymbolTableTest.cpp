// The symbol table: names bound in nested scopes with shadowing, frame storage and labels taken from the
// machine's registers, constants appended to the module being compiled, and a table emptied between
// compilations.

#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/script/ScriptCompiler.h"
#include "engine/script/tests/ScriptParserSupport.h"
#include "engine/script/tests/VmTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

enum EOp { INTERN, DECLARE, OPEN, CLOSE, FIND, IN_SCOPE, SCOPE };

struct Step {
  EOp eOp;
  const char *strName;
  INDEX iExpected; // the symbol index declared or found, the BOOL of IN_SCOPE, the scope of SCOPE
};

// Symbols are numbered in declaration order; closing a scope cuts them back, so a number is reused.
const Step s_aScopeSteps[] = {
    {SCOPE, "", -1},
    {FIND, "never", -1}, // a name never interned
    {INTERN, "x", 0},
    {INTERN, "y", 0},
    {FIND, "x", -1}, // interned, not declared
    {DECLARE, "x", 0},
    {IN_SCOPE, "x", TRUE}, // declared while no scope is open
    {OPEN, "", 0},
    {SCOPE, "", 0},
    {IN_SCOPE, "x", FALSE}, // the outer declaration is not in
                            // the new scope
    {FIND, "x", 0},
    {DECLARE, "x", 1}, // shadows the outer one
    {FIND, "x", 1},
    {IN_SCOPE, "x", TRUE},
    {DECLARE, "y", 2},
    {OPEN, "", 0},
    {DECLARE, "x", 3},
    {FIND, "x", 3},
    {FIND, "y", 2},
    {CLOSE, "", 0},
    {FIND, "x", 1},
    {DECLARE, "x", 3}, // the number freed by the closed scope
    {CLOSE, "", 0},
    {SCOPE, "", -1},
    {FIND, "x", 0},
    {FIND, "y", -1},
    {IN_SCOPE, "y", FALSE},
};

TEST(ScriptSymbolTableTest, NamesShadowAndReappearWithTheirScopes) {
  CVmTestModule tm;
  CScriptSymbolTable sst;
  CDataType *pdtSlong = mdtFindTypeByName("SLONG");
  for (size_t i = 0; i < sizeof(s_aScopeSteps) / sizeof(s_aScopeSteps[0]); i++) {
    const Step &s = s_aScopeSteps[i];
    SCOPED_TRACE("step " + std::to_string(i) + " " + s.strName);
    switch (s.eOp) {
    case INTERN:
      sst.InternName(IDENT(s.strName));
      break;
    case DECLARE:
      EXPECT_EQ(sst.DeclareSymbol(s.strName, SSK_VARIABLE, pdtSlong), s.iExpected);
      break;
    case OPEN:
      sst.OpenScope();
      break;
    case CLOSE:
      sst.CloseScope();
      break;
    case FIND:
      EXPECT_EQ(sst.FindSymbol(s.strName), s.iExpected);
      break;
    case IN_SCOPE:
      EXPECT_EQ(sst.IsDeclaredInCurrentScope(s.strName), s.iExpected);
      break;
    case SCOPE:
      EXPECT_EQ(sst.GetCurrentScope(), s.iExpected);
      break;
    }
  }
}

// Arguments take the frame offsets in order and grow the frame by their types' sizes; a label takes the
// emission cursor; a member its offset. Closing the scope drops temporaries and constants made inside it.
TEST(ScriptSymbolTableTest, StorageComesFromTheMachinesRegisters) {
  CVmTestModule tm;
  vm_pscmCurrent = tm.tm_pscm;
  CScriptSymbolTable sst;
  CDataType *pdtSlong = mdtFindTypeByName("SLONG");
  CDataType *pdtDouble = mdtFindTypeByName("DOUBLE");
  for (const char *strName : {"a", "b", "c", "Loop", "m"})
    sst.InternName(IDENT(strName));
  vm_slSP = 8;
  vm_ulIP = 0x40;
  sst.OpenScope();
  const INDEX iA = sst.DeclareSymbol("a", SSK_ARGUMENT, pdtDouble);
  const INDEX iB = sst.DeclareSymbol("b", SSK_ARGUMENT, pdtSlong);
  const INDEX iLoop = sst.DeclareSymbol("Loop", SSK_LABEL, nullptr);
  const INDEX iM = sst.DeclareMember("m", pdtSlong, 24);
  EXPECT_EQ(sst.GetSymbol(iA).ss_ulValue, 8u);
  EXPECT_EQ(sst.GetSymbol(iB).ss_ulValue, 16u);
  EXPECT_EQ(sst.GetSymbol(iLoop).ss_iKind, SSK_LABEL);
  EXPECT_EQ(sst.GetSymbol(iLoop).ss_ulValue, 0x40u);
  EXPECT_EQ(sst.GetSymbol(iM).ss_iKind, SSK_MEMBER);
  EXPECT_EQ(sst.GetSymbol(iM).ss_ulValue, 24u);
  EXPECT_EQ(vm_slSP, 20);

  const INDEX ctSymbols = sst.CountSymbols();
  const INDEX ctDeclarations = sst.CountDeclarations();
  sst.OpenScope();
  const INDEX iTemp = sst.AddTemporary(pdtSlong);
  EXPECT_EQ(sst.GetSymbol(iTemp).ss_iKind, SSK_TEMPORARY);
  EXPECT_EQ(sst.GetSymbol(iTemp).ss_ulValue, 20u);
  EXPECT_EQ(vm_slSP, 24);
  const SLONG slSeven = 7;
  sst.AddConstant(SCK_SLONG, &slSeven);
  sst.CloseScope();
  EXPECT_EQ(sst.CountSymbols(), ctSymbols);
  EXPECT_EQ(sst.CountDeclarations(), ctDeclarations);
  EXPECT_EQ(sst.FindSymbol("b"), iB);
  sst.CloseScope();
  EXPECT_EQ(sst.FindSymbol("a"), -1);
}

// Released temporaries give their bytes back once, in the order they were made (the newest given back is
// taken first); the kept one and an object keep theirs, and a temporary of a closed scope is not given back
// again through a new temporary that took its number.
TEST(ScriptSymbolTableTest, ReleasedTemporariesGiveTheirBytesBackOnce) {
  CVmTestModule tm;
  vm_pscmCurrent = tm.tm_pscm;
  CScriptSymbolTable sst;
  CDataType *pdtSlong = mdtFindTypeByName("SLONG");
  vm_slSP = 0;
  const INDEX ctMark = sst.CountSymbols();
  const INDEX iA = sst.AddTemporary(pdtSlong); // 0
  sst.AddTemporary(pdtSlong);                  // 4
  const INDEX iKept = sst.AddTemporary(pdtSlong); // 8
  EXPECT_EQ(sst.GetSymbol(iKept).ss_ulValue, 8u);
  sst.ReleaseTemporaries(ctMark, iKept);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 4u);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 0u);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 12u);
  EXPECT_EQ(vm_slSP, 16);
  // Now the kept one goes too, with the three made since; a second release finds nothing more to give.
  sst.ReleaseTemporaries(iA, -1);
  sst.ReleaseTemporaries(iA, -1);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 12u);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 0u);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 4u);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 8u);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 16u);
  sst.ForgetFreeTemporaries();

  // A scope's temporary, then after the scope a temporary with the same number: only the new one's bytes
  // come back, so the next two temporaries get different bytes.
  vm_slSP = 100;
  const INDEX ctOuter = sst.CountSymbols();
  sst.OpenScope();
  const INDEX iInner = sst.AddTemporary(pdtSlong); // 100
  sst.CloseScope();
  const INDEX iAgain = sst.AddTemporary(pdtSlong); // 104
  EXPECT_EQ(iAgain, iInner);
  EXPECT_EQ(sst.GetSymbol(iAgain).ss_ulValue, 104u);
  sst.ReleaseTemporaries(ctOuter, -1);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 104u);
  EXPECT_EQ(sst.GetSymbol(sst.AddTemporary(pdtSlong)).ss_ulValue, 108u);
}

CToken Token(INDEX iKind, ULONG ulValue, FLOAT fValue, const char *strText) {
  CToken tok;
  tok.tok_iKind = iKind;
  tok.tok_ulValue = ulValue;
  tok.tok_fValue = fValue;
  tok.tok_strText = strText;
  return tok;
}

// Each constant is a new copy: two of the same literal lie at consecutive offsets of the constant data.
TEST(ScriptSymbolTableTest, ConstantsAreAppendedToTheModuleEachTime) {
  CVmTestModule tm;
  vm_pscmCurrent = tm.tm_pscm;
  CScriptSymbolTable sst;
  const INDEX ctData = tm.tm_pscm->scm_aubData.Count();
  const CToken tokInt = Token(TID_CONST_INT, 0x01020304, 0, "");
  const CToken tokFloat = Token(TID_CONST_FLOAT, 0, 2.5f, "");
  const CToken tokString = Token(TID_CONST_STRING, 0, 0, "text");
  const CToken tokChar = Token(TID_CONST_CHAR, 0, 0, "c");

  const INDEX iFirst = sst.AddConstantFromToken(&tokInt);
  const INDEX iSecond = sst.AddConstantFromToken(&tokInt);
  const INDEX iFloat = sst.AddConstantFromToken(&tokFloat);
  const INDEX iString = sst.AddConstantFromToken(&tokString);
  const IDENT idName("Name");
  const INDEX iIdent = sst.AddIdentConstant(&idName);
  sst.InternName(IDENT("TRUE"));
  const INDEX iTrue = sst.DeclareNamedConstant("TRUE", 1);

  struct Expected {
    INDEX iSymbol;
    INDEX iKind;
    ULONG ulValue;
    const char *strType;
  };
  const Expected aExpected[] = {
      {iFirst, SSK_CONSTANT, ULONG(ctData), "SLONG"},
      {iSecond, SSK_CONSTANT, ULONG(ctData + 4), "SLONG"},
      {iFloat, SSK_CONSTANT, ULONG(ctData + 8), "FLOAT"},
      {iString, SSK_STRING, 0, "CString"},
      {iIdent, SSK_IDENT, 0, "IDENT"},
      {iTrue, SSK_NAMED_CONSTANT, ULONG(ctData + 12), "SLONG"},
  };
  for (const Expected &e : aExpected) {
    SCOPED_TRACE(e.iSymbol);
    ASSERT_NE(e.iSymbol, -1);
    EXPECT_EQ(sst.GetSymbol(e.iSymbol).ss_iKind, e.iKind);
    EXPECT_EQ(sst.GetSymbol(e.iSymbol).ss_ulValue, e.ulValue);
    EXPECT_EQ(sst.GetSymbol(e.iSymbol).ss_pdtType, mdtFindTypeByName(e.strType));
  }
  EXPECT_EQ(sst.FindSymbol("TRUE"), iTrue);

  const CStaticStackArray<UBYTE> &aub = tm.tm_pscm->scm_aubData;
  ASSERT_EQ(aub.Count(), ctData + 16);
  SLONG slFirst = 0, slSecond = 0, slTrue = 0;
  FLOAT fValue = 0;
  std::memcpy(&slFirst, &aub[ctData], 4);
  std::memcpy(&slSecond, &aub[ctData + 4], 4);
  std::memcpy(&fValue, &aub[ctData + 8], 4);
  std::memcpy(&slTrue, &aub[ctData + 12], 4);
  EXPECT_EQ(slFirst, 0x01020304);
  EXPECT_EQ(slSecond, 0x01020304);
  EXPECT_EQ(fValue, 2.5f);
  EXPECT_EQ(slTrue, 1);
  EXPECT_EQ(tm.tm_pscm->scm_astrStrings[0], CString("text"));
  EXPECT_EQ(tm.tm_pscm->scm_aidIdents[0], idName);

  // A character literal and an unknown kind are no constants: logged, -1, nothing added.
  CLogWatch lw;
  const INDEX ctSymbols = sst.CountSymbols();
  EXPECT_EQ(sst.AddConstantFromToken(&tokChar), -1);
  EXPECT_EQ(sst.AddConstant(4, &slFirst), -1);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Unsupported constant type in expression!"), 2);
  EXPECT_EQ(sst.CountSymbols(), ctSymbols);
  EXPECT_EQ(aub.Count(), ctData + 16);
}

// Enough names to fill every bucket's chain several deep and grow the arrays past their first reservation.
TEST(ScriptSymbolTableTest, ManyNamesEachFindTheirOwnSymbol) {
  CVmTestModule tm;
  CScriptSymbolTable sst;
  constexpr INDEX CT_NAMES = 6000;
  std::vector<std::string> astrNames;
  for (INDEX i = 0; i < CT_NAMES; i++)
    astrNames.push_back("name" + std::to_string(i));
  for (const std::string &str : astrNames)
    sst.InternName(IDENT(str.c_str()));
  for (const std::string &str : astrNames)
    sst.DeclareSymbol(str.c_str(), SSK_VARIABLE, nullptr);
  EXPECT_EQ(sst.CountNames(), CT_NAMES);
  // Backwards, then forwards again, so found names move to their chain heads in between.
  for (INDEX i = CT_NAMES - 1; i >= 0; i--)
    ASSERT_EQ(sst.FindSymbol(astrNames[size_t(i)].c_str()), i);
  for (INDEX i = 0; i < CT_NAMES; i++)
    ASSERT_EQ(sst.FindSymbol(astrNames[size_t(i)].c_str()), i);
  // Interning again adds nothing.
  sst.InternName(IDENT("name17"));
  EXPECT_EQ(sst.CountNames(), CT_NAMES);
}

// The parser enters declared names; the reset that ends a compilation empties the table, so the next
// compilation finds nothing of the last one.
TEST(ScriptSymbolTableTest, TheResetEmptiesTheTableBetweenCompilations) {
  CVmTestModule tm;
  CScriptCompiler sc;
  tstParse(sc, "var SLONG first; function void f(SLONG a) { var FLOAT second; }");
  CScriptSymbolTable &sst = sc.sc_sstSymbols;
  EXPECT_EQ(sst.CountNames(), 2);
  EXPECT_EQ(sst.FindDeclaration("first"), -1); // entered, not declared
  sst.DeclareSymbol("first", SSK_VARIABLE, nullptr);
  sst.OpenScope();
  EXPECT_NE(sst.FindSymbol("first"), -1);

  sc.ResetParser();
  EXPECT_EQ(sst.CountNames(), 0);
  EXPECT_EQ(sst.CountSymbols(), 0);
  EXPECT_EQ(sst.CountDeclarations(), 0);
  EXPECT_EQ(sst.GetCurrentScope(), -1);
  EXPECT_EQ(sst.FindSymbol("first"), -1);
  tstParse(sc, "var SLONG third;");
  EXPECT_EQ(sst.CountNames(), 1);
  EXPECT_EQ(sst.FindDeclaration("first"), -1);
}

} // namespace
