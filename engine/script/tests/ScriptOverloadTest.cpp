// Operators on types without a basic value type call functions named after the operator and the operands'
// type spellings: the results of such calls, the keyword operators that share the functions of '/' and '%',
// and the errors of overloads that are missing or do not fit. A script class crosses calls only by reference.

#include "engine/script/tests/ScriptCompileFixture.h"

#include "core/meta/DataType.h"
#include "core/meta/Globals.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two-dimensional vectors of the engine's value type, with the operators a script gives them.
const char *const g_strVectorOperators =
    "function Vector2f V(FLOAT x, FLOAT y) { var Vector2f r; r.x = x; r.y = y; return r; }\n"
    "function SLONG Digits(Vector2f v) { return v.x * 10 + v.y; }\n"
    "function Vector2f operatorAdd_Vector2fVector2f(Vector2f a, Vector2f b) { return V(a.x + b.x, a.y + b.y); }\n"
    "function Vector2f operatorSub_Vector2fVector2f(Vector2f a, Vector2f b) { return V(a.x - b.x, a.y - b.y); }\n"
    "function Vector2f operatorSub_Vector2f(Vector2f a) { return V(-a.x, -a.y); }\n"
    "function Vector2f operatorMul_Vector2fFLOAT(Vector2f a, FLOAT f) { return V(a.x * f, a.y * f); }\n"
    "function FLOAT operatorMod_Vector2fVector2f(Vector2f a, Vector2f b) { return a.x * b.x + a.y * b.y; }\n"
    "function Vector2f operatorDiv_Vector2fVector2f(Vector2f a, Vector2f b) { return V(a.x * b.y - a.y * b.x, 0); }\n"
    "function SLONG operatorCmpEqual_Vector2fVector2f(Vector2f a, Vector2f b) { return a.x == b.x && a.y == b.y; }\n"
    "function Vector2f operatorAddAssign_Vector2fVector2f(Vector2f a, Vector2f b) { return a + b; }\n"
    "function Vector2f operatorIncrement_Vector2f(Vector2f a) { return V(a.x + 1, a.y + 1); }\n";

// Each function returns an SLONG worked out by hand from a = (1, 2) and b = (3, 5).
const char *const g_strUses =
    "function SLONG Add() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); return Digits(a + b); }\n"
    "function SLONG Sub() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); return Digits(b - a); }\n"
    "function SLONG Negate() { var Vector2f a = V(1, 2); return Digits(-a); }\n"
    "function SLONG Scale() { var Vector2f a = V(1, 2); var FLOAT f = 3; return Digits(a * f); }\n"
    "function SLONG Dot() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); return a dot b; }\n"
    "function SLONG Modulo() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); return a % b; }\n"
    "function SLONG Cross() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); return Digits(a cross b); }\n"
    "function SLONG Equal() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); return (a == a) * 10 + (a == b); }\n"
    "function SLONG AddAssign() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); a += b; return Digits(a); }\n"
    "function SLONG Increment() { var Vector2f a = V(1, 2); ++a; return Digits(a); }\n"
    "function SLONG Chain() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); return Digits(a + b + b); }\n";

class ScriptOverloadTest : public CScriptCompileTest {
protected:
  // The update pass of start-up marks the vector as plain bytes, which values passed and returned must be.
  void RegisterOnce() override {
    static const bool s_bDone = [] {
      mdtUpdateType(CTypePtr("Vector2f"), "test");
      mdtUpdateType(CTypePtr("Vector2l"), "test");
      return true;
    }();
    (void)s_bDone;
  }

  // Runs a global function of the module without arguments and returns its SLONG result.
  SLONG Call(const char *strFunction) { return sctRunRecord(strFunction, {}, nullptr, sct_pscm); }
  std::vector<std::string> Compile(const std::vector<std::string> &astrSources) {
    std::vector<std::pair<std::string, std::string>> aFiles;
    for (size_t i = 0; i < astrSources.size(); i++)
      aFiles.emplace_back("Scripts/Overload" + std::to_string(i) + ".ssc", astrSources[i]);
    return CompileFiles(aFiles);
  }
};

TEST_F(ScriptOverloadTest, OperatorsOnValueTypesCallTheirFunctions) {
  const std::vector<std::string> astrErrors = Compile({g_strVectorOperators, g_strUses});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  struct Case {
    const char *strFunction;
    SLONG slResult;
  };
  const Case aCases[] = {
      {"Add", 47},        // (4, 7)
      {"Sub", 23},        // (2, 3)
      {"Negate", -12},    // (-1, -2): -10 - 2
      {"Scale", 36},      // (3, 6)
      {"Dot", 13},        // 1 * 3 + 2 * 5
      {"Modulo", 13},     // '%' is the same function as 'dot'
      {"Cross", -10},     // (1 * 5 - 2 * 3, 0)
      {"Equal", 10},      // a == a, a != b
      {"AddAssign", 47},  // the left operand takes the function's result
      {"Increment", 23},  // ++ changes its operand: (2, 3)
      {"Chain", 82},      // (1 + 3 + 3, 2 + 5 + 5)
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(Call(c.strFunction), c.slResult) << c.strFunction;
  }
}

TEST_F(ScriptOverloadTest, CompoundAssignmentsFindOverloadsByTheOperandsOwnTypes) {
  // The right operand keeps its own type in the overload's name: it is not converted to the left one's first.
  const std::vector<std::string> astrErrors = Compile({
      g_strVectorOperators,
      "function Vector2f operatorMulAssign_Vector2fFLOAT(Vector2f a, FLOAT f) { return V(a.x * f, a.y * f); }\n"
      "function Vector2f operatorAddAssign_Vector2fSLONG(Vector2f a, SLONG i) { return V(a.x + i, a.y + 2 * i); }\n"
      "function Vector2f operatorSubAssign_Vector2fVector2l(Vector2f a, Vector2l b) { return V(a.x - b.x, a.y - b.y); }\n"
      "function Vector2f operatorDivAssign_Vector2fDOUBLE(Vector2f a, DOUBLE d) { return V(a.x / d, a.y / d); }\n"
      "function Vector2f operatorModAssign_Vector2fUBYTE(Vector2f a, UBYTE b) { return V(a.y, a.x + b); }\n"
      "function Vector2f operatorBitShlAssign_Vector2fSWORD(Vector2f a, SWORD n) { return V(a.x * 4, a.y + n); }\n"
      "function Vector2f operatorBitOrAssign_Vector2fULONG(Vector2f a, ULONG u) { return V(u, a.y); }\n"
      "function SLONG Scale() { var Vector2f a = V(1, 2); var FLOAT f = 3; a *= f; return Digits(a); }\n"
      "function SLONG Literal() { var Vector2f a = V(1, 2); a *= 2.0f; return Digits(a); }\n"
      "function SLONG Shift() { var Vector2f a = V(1, 2); a += 3; return Digits(a); }\n"
      "function SLONG Other() { var Vector2f a = V(5, 7); var Vector2l b; b.x = 1; b.y = 3; a -= b; return Digits(a); }\n"
      "function SLONG Halve() { var Vector2f a = V(4, 8); var DOUBLE d = 2; a /= d; return Digits(a); }\n"
      "function SLONG Swap() { var Vector2f a = V(1, 2); var UBYTE b = 5; a %= b; return Digits(a); }\n"
      "function SLONG Shl() { var Vector2f a = V(1, 2); var SWORD n = -1; a <<= n; return Digits(a); }\n"
      "function SLONG Or() { var Vector2f a = V(1, 2); var ULONG u = 9; a |= u; return Digits(a); }\n"
      "function SLONG Same() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); a += b; return Digits(a); }\n"});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  struct Case {
    const char *strFunction;
    SLONG slResult;
  };
  const Case aCases[] = {
      {"Scale", 36},   // (1 * 3, 2 * 3)
      {"Literal", 24}, // a FLOAT constant finds the FLOAT overload: (2, 4)
      {"Shift", 48},   // an SLONG constant finds the SLONG overload: (1 + 3, 2 + 6)
      {"Other", 44},   // (5 - 1, 7 - 3)
      {"Halve", 24},   // (4 / 2, 8 / 2)
      {"Swap", 26},    // (2, 1 + 5)
      {"Shl", 41},     // (1 * 4, 2 - 1)
      {"Or", 92},      // (9, 2)
      {"Same", 47},    // both of one type, as before: (4, 7)
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(Call(c.strFunction), c.slResult) << c.strFunction;
  }
}

TEST_F(ScriptOverloadTest, OverloadsThatDoNotFitAreCompileErrors) {
  struct Case {
    const char *strSource;
    const char *strError;
  };
  const Case aCases[] = {
      {"function SLONG F() { var Vector2f a; var Vector2f b; a * b; return 0; }\n",
       "operation not supported on used types."},
      {"function SLONG F() { var Vector2f a; return !a; }\n", "operation not supported on used types."},
      // The name of an overload that is no function.
      {"function SLONG F() { var SLONG operatorMul_Vector2fVector2f; var Vector2f a; a * a; return 0; }\n",
       "operation not supported on used types."},
      {"function Vector2f operatorBitOr_Vector2fVector2f(Vector2f a, Vector2f b, SLONG c) { return a; }\n"
       "function SLONG F() { var Vector2f a; a | a; return 0; }\n",
       "invalid number of operands."},
      {"function Vector2f operatorBitXor_Vector2fVector2f(Vector2f a, SLONG b) { return a; }\n"
       "function SLONG F() { var Vector2f a; a ^ a; return 0; }\n",
       "invalid type of left operand."},
      {"function CString operatorBitAnd_Vector2fVector2f(Vector2f a, Vector2f b) { return \"x\"; }\n"
       "function SLONG F() { var Vector2f a; a & a; return 0; }\n",
       "\"CString\" is not a raw data type, invalid assignment."},
      // A given result slot (the left operand of an assignment, the operand of '++' or '--') takes only the
      // type it has: the callee would look for its arguments past a result of another size.
      {"function FLOAT operatorAddAssign_Vector2fVector2f(Vector2f a, Vector2f b) { return 1; }\n"
       "function SLONG F() { var Vector2f a; var Vector2f b; a += b; return 0; }\n",
       "invalid assignment of type \"FLOAT\" to type \"Vector2f\"."},
      {"function DOUBLE operatorDecrement_Vector2f(Vector2f a) { return 1; }\n"
       "function SLONG F() { var Vector2f a; --a; return 0; }\n",
       "invalid assignment of type \"DOUBLE\" to type \"Vector2f\"."},
      // A compound assignment looks its overload up by the right operand's own type, which no function has here.
      {"function Vector2f operatorMulAssign_Vector2fFLOAT(Vector2f a, FLOAT f) { return a; }\n"
       "function SLONG F() { var Vector2f a; var SLONG i; a *= i; return 0; }\n",
       "operation not supported on used types."},
      // The keyword operators on values of basic types have no overload to call.
      {"function SLONG F() { var FLOAT a; var FLOAT b; a cross b; return 0; }\n",
       "invalid type combination in an expression."},
  };
  for (const Case &c : aCases) {
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
    const std::vector<std::string> astrErrors = Compile({c.strSource});
    ASSERT_FALSE(astrErrors.empty()) << c.strSource;
    EXPECT_EQ(astrErrors[0], c.strError) << c.strSource;
    EXPECT_FALSE(sct_pscm->scm_bCompiled) << c.strSource;
  }
}

// Replaces every '@' of a source with a class name, so that each case declares a class of its own.
std::string WithClass(const char *strSource, const std::string &strClass) {
  std::string str;
  for (const char *pch = strSource; *pch != 0; pch++) {
    if (*pch == '@') str += strClass;
    else str += *pch;
  }
  return str;
}

TEST_F(ScriptOverloadTest, ScriptClassesCrossCallsByReference) {
  // The overloads take their operands by reference; a function changes an object through its pointer.
  const std::vector<std::string> astrErrors = Compile({
      "ver(1) struct CRefVec { var SLONG x; var SLONG y; };\n"
      "function SLONG operatorMul_CRefVecCRefVec(CRefVec &a, CRefVec &b) { return 6; }\n"
      "function void Grow(CRefVec *v, SLONG d) { v->x = v->x + d; v->y = v->y + d; }\n"
      "function SLONG Use() {\n"
      "  var CRefVec a; var CRefVec b; a.x = 1; a.y = 2; b.x = 3; b.y = 5;\n"
      "  Grow(&a, 2);\n"
      "  return (a * b) * 100 + a.x * 10 + a.y;\n"
      "}\n"});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  // 600 + (1 + 2) * 10 + (2 + 2).
  EXPECT_EQ(Call("Use"), 634);
}

TEST_F(ScriptOverloadTest, ScriptClassesByValueAreCompileErrors) {
  struct Case {
    const char *strSource; // '@' stands for the case's class
    const char *strError;  // '@' likewise
  };
  const Case aCases[] = {
      {"function SLONG Sum(@ v) { return v.x + v.y; }\n"
       "function SLONG F() { var @ a; return Sum(a); }\n",
       "\"@\" is not a raw data type and can't be used as a function argument."},
      {"function @ Make() { var @ r; return r; }\n"
       "function SLONG F() { Make(); return 0; }\n",
       "\"@\" is not a raw data type and can't be used as a function return value."},
      {"function @ operatorAdd_@@(@ &a, @ &b) { var @ r; return r; }\n"
       "function SLONG F() { var @ a; a + a; return 0; }\n",
       "\"@\" is not a raw data type, invalid assignment."},
      {"function SLONG operatorSub_@@(@ a, @ &b) { return 0; }\n"
       "function SLONG F() { var @ a; return a - a; }\n",
       "\"@\" is not a raw data type and can't be used as a function argument."},
      {"function SLONG operatorSub_@@(@ &a, @ b) { return 0; }\n"
       "function SLONG F() { var @ a; return a - a; }\n",
       "\"@\" is not a raw data type and can't be used as a function argument."},
      {"function @ operatorSub_@(@ &a) { var @ r; return r; }\n"
       "function SLONG F() { var @ a; -a; return 0; }\n",
       "\"@\" is not a raw data type and can't be used as a function return value."},
      {"function @ operatorIncrement_@(@ &a) { var @ r; return r; }\n"
       "function SLONG F() { var @ a; ++a; return 0; }\n",
       "\"@\" is not a raw data type and can't be used as a function return value."},
      {"function SLONG F() { var @ a; var @ b; a = b; return 0; }\n", "\"@\" is not a raw data type, invalid assignment."},
  };
  INDEX iCase = 0;
  for (const Case &c : aCases) {
    const std::string strClass = "CByValue" + std::to_string(iCase++);
    const std::string strSource =
        "ver(1) struct " + strClass + " { var SLONG x; var SLONG y; };\n" + WithClass(c.strSource, strClass);
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
    const std::vector<std::string> astrErrors = Compile({strSource});
    ASSERT_FALSE(astrErrors.empty()) << strSource;
    EXPECT_EQ(astrErrors[0], WithClass(c.strError, strClass)) << strSource;
    EXPECT_FALSE(sct_pscm->scm_bCompiled) << strSource;
  }
}


TEST_F(ScriptOverloadTest, ReferenceResultsAreTheReferredObject) {
  // A function returning a reference hands back the object itself: reads, writes and member access through
  // the result reach the caller's variable, whether the function is called by name or by an operator.
  const std::vector<std::string> astrErrors = Compile({
      g_strVectorOperators,
      "function Vector2f &Ref(Vector2f &a) { return a; }\n"
      "function FLOAT &Pick(FLOAT &f) { return f; }\n"
      "function Vector2f &operatorSubAssign_Vector2fVector2f(Vector2f &a, Vector2f &b) { return b; }\n"
      "function Vector2f &operatorBitNot_Vector2f(Vector2f &a) { return a; }\n"
      "function Vector2f &operatorDecrement_Vector2f(Vector2f &a) { return a; }\n"
      "function SLONG Read() { var Vector2f v = V(1, 2); return Digits(Ref(v)); }\n"
      "function SLONG Write() { var Vector2f v = V(1, 2); Ref(v) = V(3, 5); return Digits(v); }\n"
      "function SLONG Member() { var Vector2f v = V(1, 2); Ref(v).y = 7; return Ref(v).x * 100 + v.y; }\n"
      "function SLONG Basic() { var Vector2f v = V(1, 2); Pick(v.x) = 4; return Pick(v.y) * 100 + Digits(v); }\n"
      "function SLONG Twice() { var Vector2f v = V(1, 2); Ref(Ref(v)).x = 9; return Digits(v); }\n"
      "function SLONG Assign() { var Vector2f a = V(1, 2); var Vector2f b = V(3, 5); a -= b; return Digits(a); }\n"
      "function SLONG Unary() { var Vector2f v = V(1, 2); return Digits(~v); }\n"
      "function SLONG Itself() { var Vector2f v = V(1, 2); --v; return Digits(v); }\n"});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  struct Case {
    const char *strFunction;
    SLONG slResult;
  };
  const Case aCases[] = {
      {"Read", 12},    // (1, 2) read through the reference
      {"Write", 35},   // v itself takes (3, 5)
      {"Member", 107}, // x still 1, y written to 7
      {"Basic", 242},  // a FLOAT reference: y read as 2, v is (4, 2)
      {"Twice", 92},   // a reference passed on as a reference: x becomes 9
      {"Assign", 35},  // the left operand takes the object the overload refers to: b
      {"Unary", 12},   // the operand itself, read
      {"Itself", 12},  // the operand takes itself back
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(Call(c.strFunction), c.slResult) << c.strFunction;
  }
}

} // namespace
