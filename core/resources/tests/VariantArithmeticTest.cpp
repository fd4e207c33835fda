/*
 * Checks what the operators of CVariant give for pairs of value kinds: the kind and text of the
 * result, the console message when an operation can't be done, and the truth of each comparison.
 * Tables hold functions that build the operands instead of the operands themselves, so variants
 * are created while a test runs, after the fixture's set-up. Arithmetic rows pass through one
 * dispatcher that picks the operator, and are judged by implementation class name together with
 * printed text. Quaternions, placements and references to objects or resources have tests of their
 * own, where rounding, object lifetime or message text matters.
 */
#include "VariantTestClasses.h"

#include "core/base/Memory.h"
#include "core/base/Rotation.h"
#include "core/resources/Resource.h"
#include "core/resources/Variant.h"
#include "core/resources/VariantImp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

namespace {

class VariantArithmeticTest : public ::testing::Test {
protected:
  void SetUp() override { vtSetUp(); }
};

using FMakeVariant = std::function<CVariant()>;

// Returns a function that makes the operand, not the operand. The arithmetic table is a
// namespace-scope constant, filled before any test starts, so a CVariant stored in it would exist
// before vtSetUp has run.
FMakeVariant Index(INDEX i) {
  return [i] { return CVariant::FromINDEX(i); };
}
FMakeVariant Float(FLOAT f) {
  return [f] { return CVariant::FromFLOAT(f); };
}
// Captures the pointer, not the characters, so the text must outlive the table. String literals
// do.
FMakeVariant Text(const char *str) {
  return [str] { return CVariant::FromString(str); };
}
FMakeVariant Vector(FLOAT x, FLOAT y, FLOAT z) {
  return [=] { return CVariant::FromV3f(Vector3f{x, y, z}); };
}
// A default-constructed variant is the void kind, the one that stands for no value.
FMakeVariant Void() {
  return [] { return CVariant(); };
}
FMakeVariant Quaternion() {
  return [] { return CVariant::FromQ(Quaternion4f::Identity()); };
}
FMakeVariant Placement() {
  return [] { return CVariant::FromQV(QuatVect::Identity()); };
}

enum EOperation { OP_ADD, OP_SUBTRACT, OP_MULTIPLY, OP_DIVIDE };

// The operands keep their order, which matters: INDEX - text strips a prefix, while text - INDEX
// gives no value.
CVariant Apply(EOperation eOp, const CVariant &vnt1, const CVariant &vnt2) {
  switch (eOp) {
  case OP_ADD: return vnt1 + vnt2;
  case OP_SUBTRACT: return vnt1 - vnt2;
  case OP_MULTIPLY: return vnt1 * vnt2;
  case OP_DIVIDE: return vnt1 / vnt2;
  }
  // Not reached for the four enumerators; it gives the function a result on every path. A new
  // operation needs its own case above, or its rows would get a void result.
  return CVariant();
}


// These must match what ImpClassOf returns letter for letter, as the tests compare them with
// EXPECT_STREQ.
constexpr const char *VOID_KIND = "CVariantImpVoid";
constexpr const char *INDEX_KIND = "CVariantImpINDEX";
constexpr const char *FLOAT_KIND = "CVariantImpFLOAT";
constexpr const char *STRING_KIND = "CVariantImpString";
constexpr const char *VECTOR_KIND = "CVariantImpV3f";

// Both kind and text are needed to tell results apart: INDEX 3 and the string "3" print alike, and
// a void variant prints as an empty text, just as an empty string would.
struct ArithmeticCase {
  const char *ac_strName;
  FMakeVariant ac_pfLeft;
  EOperation ac_eOp;
  FMakeVariant ac_pfRight;
  const char *ac_strKind;
  const char *ac_strText;
};

// The left operand's kind decides the rule. A number minus text removes the number's own text from
// the front of the right one: 5 - "5abc" gives "abc", while "x5" does not start with 5 and stays
// whole. INDEX arithmetic keeps 32 bits: 2147483647 + 1 becomes -2147483648, and 65536 * 65536 is
// 2 to the 32nd, which leaves 0. An INDEX with a FLOAT gives a FLOAT. Vectors scale by a number
// but don't add one, and pairs without a rule give void.
const ArithmeticCase g_aacArithmetic[] = {
    {"7 / 2", Index(7), OP_DIVIDE, Index(2), INDEX_KIND, "3"},
    {"-7 / 2 truncates toward zero", Index(-7), OP_DIVIDE, Index(2), INDEX_KIND, "-3"},
    {"7 / 2.0", Index(7), OP_DIVIDE, Float(2.0f), FLOAT_KIND, "3.5"},
    {"6 * 7", Index(6), OP_MULTIPLY, Index(7), INDEX_KIND, "42"},
    {"10 - 12", Index(10), OP_SUBTRACT, Index(12), INDEX_KIND, "-2"},
    {"sum wraps", Index(2147483647), OP_ADD, Index(1), INDEX_KIND, "-2147483648"},
    {"product wraps", Index(65536), OP_MULTIPLY, Index(65536), INDEX_KIND, "0"},
    {"INDEX + FLOAT", Index(1), OP_ADD, Float(0.5f), FLOAT_KIND, "1.5"},
    {"INDEX * FLOAT", Index(3), OP_MULTIPLY, Float(0.5f), FLOAT_KIND, "1.5"},
    {"INDEX + text", Index(3), OP_ADD, Text("5"), STRING_KIND, "35"},
    {"INDEX - text with its prefix", Index(5), OP_SUBTRACT, Text("5abc"), STRING_KIND, "abc"},
    {"INDEX - text without it", Index(5), OP_SUBTRACT, Text("x5"), STRING_KIND, "x5"},
    {"INDEX * text", Index(5), OP_MULTIPLY, Text("2"), VOID_KIND, ""},
    {"INDEX / text", Index(5), OP_DIVIDE, Text("2"), VOID_KIND, ""},
    {"INDEX + vector", Index(5), OP_ADD, Vector(1, 2, 3), VOID_KIND, ""},
    {"INDEX + void", Index(5), OP_ADD, Void(), VOID_KIND, ""},
    {"FLOAT + INDEX", Float(1.5f), OP_ADD, Index(2), FLOAT_KIND, "3.5"},
    {"FLOAT - FLOAT", Float(1.0f), OP_SUBTRACT, Float(0.25f), FLOAT_KIND, "0.75"},
    {"FLOAT / INDEX", Float(1.0f), OP_DIVIDE, Index(4), FLOAT_KIND, "0.25"},
    {"FLOAT + text", Float(2.5f), OP_ADD, Text("x"), STRING_KIND, "2.5x"},
    {"FLOAT - text with its prefix", Float(2.5f), OP_SUBTRACT, Text("2.5 apples"), STRING_KIND, " apples"},
    {"FLOAT * text", Float(2.5f), OP_MULTIPLY, Text("2"), VOID_KIND, ""},
    {"text + INDEX", Text("5"), OP_ADD, Index(3), STRING_KIND, "53"},
    {"text + FLOAT", Text("x"), OP_ADD, Float(0.5f), STRING_KIND, "x0.5"},
    {"text + text", Text("ab"), OP_ADD, Text("cd"), STRING_KIND, "abcd"},
    {"text + void adds nothing", Text("a"), OP_ADD, Void(), STRING_KIND, "a"},
    {"text + vector", Text("v="), OP_ADD, Vector(1, 2, 3), STRING_KIND, "v=1, 2, 3"},
    {"text - INDEX", Text("abc"), OP_SUBTRACT, Index(1), VOID_KIND, ""},
    {"text * INDEX", Text("abc"), OP_MULTIPLY, Index(2), VOID_KIND, ""},
    {"vector + vector", Vector(1, 2, 3), OP_ADD, Vector(1, 1, 1), VECTOR_KIND, "2, 3, 4"},
    {"vector - vector", Vector(1, 2, 3), OP_SUBTRACT, Vector(1, 1, 1), VECTOR_KIND, "0, 1, 2"},
    {"vector * FLOAT", Vector(2, 4, 6), OP_MULTIPLY, Float(0.5f), VECTOR_KIND, "1, 2, 3"},
    {"vector / INDEX", Vector(2, 4, 6), OP_DIVIDE, Index(2), VECTOR_KIND, "1, 2, 3"},
    {"vector * vector", Vector(2, 4, 6), OP_MULTIPLY, Vector(1, 1, 1), VOID_KIND, ""},
    {"vector + FLOAT", Vector(2, 4, 6), OP_ADD, Float(1.0f), VOID_KIND, ""},
    {"void + INDEX", Void(), OP_ADD, Index(1), VOID_KIND, ""},
    {"quaternion * INDEX", Quaternion(), OP_MULTIPLY, Index(1), VOID_KIND, ""},
    {"placement * quaternion", Placement(), OP_MULTIPLY, Quaternion(), VOID_KIND, ""},
};

} // namespace

TEST_F(VariantArithmeticTest, ArithmeticByKindPair) {
  for (const ArithmeticCase &ac : g_aacArithmetic) {
    SCOPED_TRACE(ac.ac_strName);
    // The operands are built here, fresh for each row, and live until Apply has returned its
    // result by value.
    const CVariant vntResult = Apply(ac.ac_eOp, ac.ac_pfLeft(), ac.ac_pfRight());
    EXPECT_STREQ(ImpClassOf(vntResult), ac.ac_strKind);
    EXPECT_STREQ(vntResult.ToString().ConstData(), ac.ac_strText);
  }
}

TEST_F(VariantArithmeticTest, NegationByKind) {
  struct Case {
    const char *strName;
    FMakeVariant pfOperand;
    const char *strKind;
    const char *strText;
  };
  // The smallest INDEX has no positive counterpart in 32 bits, so negating it wraps back to
  // itself. In the vector row, IEEE negation of 0.0f gives -0.0f, yet the text must read 0 without
  // a sign.
  const Case cases[] = {
      {"INDEX", Index(5), INDEX_KIND, "-5"},
      {"smallest INDEX wraps", Index(std::numeric_limits<INDEX>::min()), INDEX_KIND, "-2147483648"},
      {"FLOAT", Float(2.5f), FLOAT_KIND, "-2.5"},
      {"vector", Vector(1, -2, 0), VECTOR_KIND, "-1, 2, 0"},
      {"string", Text("a"), VOID_KIND, ""},
      {"void", Void(), VOID_KIND, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const CVariant vntResult = -c.pfOperand();
    EXPECT_STREQ(ImpClassOf(vntResult), c.strKind);
    EXPECT_STREQ(vntResult.ToString().ConstData(), c.strText);
  }
}

TEST_F(VariantArithmeticTest, IntegerDivisionThatCannotBeDoneGivesNoValueWithAMessage) {
  struct Case {
    const char *strName;
    INDEX iDividend;
    INDEX iDivisor;
    const char *strMessage;
  };
  // These are the INDEX divisions that C++ leaves undefined and that may stop the program, so they
  // must be caught before dividing. -2147483648 / -1 would be 2147483648, one more than an INDEX
  // can hold.
  const Case cases[] = {
      {"by zero", 5, 0, "INDEX variant can't divide by zero"},
      {"zero by zero", 0, 0, "INDEX variant can't divide by zero"},
      {"smallest by -1", std::numeric_limits<INDEX>::min(), -1,
       "INDEX variant division overflows: the smallest INDEX can't be divided by -1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    // Created anew for each case and before the division, so that a message from an earlier case
    // can't satisfy this one; the first two cases expect the same text.
    const CVtConsoleRecord cr;
    const CVariant vntResult = CVariant::FromINDEX(c.iDividend) / CVariant::FromINDEX(c.iDivisor);
    EXPECT_TRUE(vntResult.IsVoid());
    EXPECT_TRUE(cr.Has(c.strMessage));
  }
  // Beside the one that overflows, the divisions by -1 and of the smallest INDEX have their exact quotients.
  EXPECT_EQ((CVariant::FromINDEX(std::numeric_limits<INDEX>::max()) / CVariant::FromINDEX(-1)).GetINDEX(),
            -std::numeric_limits<INDEX>::max());
  EXPECT_EQ((CVariant::FromINDEX(std::numeric_limits<INDEX>::min()) / CVariant::FromINDEX(1)).GetINDEX(),
            std::numeric_limits<INDEX>::min());
  // A negative divisor other than -1 is harmless: half of 2147483648 is 1073741824. The overflow
  // check must therefore look at both operands together.
  EXPECT_EQ((CVariant::FromINDEX(std::numeric_limits<INDEX>::min()) / CVariant::FromINDEX(-2)).GetINDEX(), 1073741824);
  // One FLOAT operand makes this a FLOAT division, so the refusal of a zero INDEX divisor must not
  // apply; the result is infinity, not void.
  const CVariant vntFloatByZero = CVariant::FromFLOAT(1.0f) / CVariant::FromINDEX(0);
  EXPECT_TRUE(std::isinf(vntFloatByZero.GetFLOAT())) << "FLOAT division follows IEEE arithmetic";
}

TEST_F(VariantArithmeticTest, ComparisonByKindPair) {
  struct Case {
    const char *strName;
    FMakeVariant pfLeft;
    FMakeVariant pfRight;
    bool bEqual;        // left's IsEqual (right)
    bool bGreater;      // left's IsGreater (right)
    bool bRightGreater; // right's IsGreater (left)
  };
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  // Comparison is not symmetric. An INDEX or FLOAT on the left reads the text on its right as a
  // number, but text on the left does not do so with a number: INDEX 5 is greater than "3", while
  // "5" is not greater than INDEX 3. A vector compares with a FLOAT by length, so (3, 4, 0) equals
  // 5.0, but it never matches an INDEX. Text ignores case, and void does not equal even itself.
  const Case cases[] = {
      {"5 and 5", Index(5), Index(5), true, false, false},
      {"5 and 3", Index(5), Index(3), false, true, false},
      {"-1 and 1", Index(-1), Index(1), false, false, true},
      {"INDEX 2 and FLOAT 2", Index(2), Float(2.0f), true, false, false},
      {"INDEX 2 and FLOAT 2.5", Index(2), Float(2.5f), false, false, true},
      {"INDEX 5 and text 5", Index(5), Text("5"), true, false, false},
      {"INDEX 5 and text 3", Index(5), Text("3"), false, true, false},
      {"INDEX 5 and text 7", Index(5), Text("7"), false, false, false},
      {"INDEX 5 and text abc", Index(5), Text("abc"), false, false, false},
      {"text 5 and INDEX 3", Text("5"), Index(3), false, false, false},
      {"FLOAT 2.5 and text 2.5", Float(2.5f), Text("2.5"), true, false, false},
      {"FLOAT 2.5 and text 1.25", Float(2.5f), Text("1.25"), false, true, false},
      {"NaN and NaN", Float(fNaN), Float(fNaN), false, false, false},
      {"ABC and abc", Text("ABC"), Text("abc"), true, false, false},
      {"b and A", Text("b"), Text("A"), false, true, false},
      {"void and void", Void(), Void(), false, false, false},
      {"void and INDEX", Void(), Index(1), false, false, false},
      {"vector 3 4 0 and FLOAT 5", Vector(3, 4, 0), Float(5.0f), true, false, false},
      {"vector 3 4 0 and FLOAT 4.5", Vector(3, 4, 0), Float(4.5f), false, true, false},
      {"vector 3 4 0 and INDEX 5", Vector(3, 4, 0), Index(5), false, false, false},
      {"longer vector", Vector(0, 2, 0), Vector(1, 0, 0), false, true, false},
      {"same vectors", Vector(1, 2, 3), Vector(1, 2, 3), true, false, false},
      {"identity quaternions", Quaternion(), Quaternion(), true, false, false},
      {"identity placements", Placement(), Placement(), true, false, false},
  };
  const CVtConsoleRecord cr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const CVariant vnt1 = c.pfLeft();
    const CVariant vnt2 = c.pfRight();
    EXPECT_EQ(vnt1 == vnt2, c.bEqual);
    EXPECT_EQ(vnt1 != vnt2, !c.bEqual);
    EXPECT_EQ(vnt1 > vnt2, c.bGreater);
    EXPECT_EQ(vnt1 < vnt2, c.bRightGreater);
    // At least is defined as "the right one is not greater", not as "greater or equal". For pairs
    // with no order both this and the next operator are true: INDEX 5 and text 7 are unequal and
    // neither is greater, yet >= and <= hold. So they do for two NaNs, unlike plain floats.
    EXPECT_EQ(vnt1 >= vnt2, !c.bRightGreater);
    EXPECT_EQ(vnt1 <= vnt2, !c.bGreater);
  }
}

TEST_F(VariantArithmeticTest, QuaternionsAndPlacementsReportWhatTheyCannotDo) {
  struct Case {
    const char *strName;
    std::function<void()> pfOperation;
    const char *strMessage;
  };
  const CVariant vntQ = CVariant::FromQ(Quaternion4f::Identity());
  const CVariant vntQV = CVariant::FromQV(QuatVect::Identity());
  const CVariant vntOne = CVariant::FromINDEX(1);
  // An operation that can't be done gives void, or false for a comparison, and the message names
  // the kind on the left, as "qv > 1" shows. Multiplication is absent here because both kinds
  // support it.
  const Case cases[] = {
      {"q + 1", [&] { EXPECT_TRUE((vntQ + vntOne).IsVoid()); }, "Quaternion variant can't perform adding"},
      {"q - q", [&] { EXPECT_TRUE((vntQ - vntQ).IsVoid()); }, "Quaternion variant can't perform subtraction"},
      {"q / 1", [&] { EXPECT_TRUE((vntQ / vntOne).IsVoid()); }, "Quaternion variant can't perform division"},
      {"-q", [&] { EXPECT_TRUE((-vntQ).IsVoid()); }, "Quaternion variant can't perform negation"},
      {"q > q", [&] { EXPECT_FALSE(vntQ > vntQ); }, "Quaternion variant doesn't have \"is greater\" operator"},
      {"qv + qv", [&] { EXPECT_TRUE((vntQV + vntQV).IsVoid()); }, "QuatVect variant can't perform adding"},
      {"qv - 1", [&] { EXPECT_TRUE((vntQV - vntOne).IsVoid()); }, "QuatVect variant can't perform subtraction"},
      {"qv / qv", [&] { EXPECT_TRUE((vntQV / vntQV).IsVoid()); }, "QuatVect variant can't perform division"},
      {"-qv", [&] { EXPECT_TRUE((-vntQV).IsVoid()); }, "QuatVect variant can't perform negation"},
      {"qv > 1", [&] { EXPECT_FALSE(vntQV > vntOne); }, "QuatVect variant doesn't have \"is greater\" operator"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    // The record must exist before the operation runs, and a new one for each case keeps earlier
    // messages from counting.
    const CVtConsoleRecord cr;
    c.pfOperation();
    EXPECT_TRUE(cr.Has(c.strMessage));
  }
}

TEST_F(VariantArithmeticTest, QuaternionProducts) {
  // About 0.7071, both the sine and the cosine of 45 degrees. A quaternion holds half the turning
  // angle, so this value in y and w means 90 degrees about Y.
  const FLOAT fHalf = std::sqrt(0.5f);
  const Quaternion4f q90 = {0.0f, fHalf, 0.0f, fHalf}; // a quarter turn about Y
  const CVariant vntIdentity = CVariant::FromQ(Quaternion4f::Identity());
  // Compared exactly: the product involves nothing but zeros and ones, so no rounding enters. The
  // products below use fHalf, which is rounded, and need a tolerance.
  EXPECT_EQ((vntIdentity * vntIdentity).GetQ(), Quaternion4f::Identity());

  // A half turn: (0, 2 sin 45 cos 45, 0, cos² 45 - sin² 45).
  const Quaternion4f q180 = (CVariant::FromQ(q90) * CVariant::FromQ(q90)).GetQ();
  EXPECT_NEAR(q180.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q180.y, 1.0f, 1e-6f);
  EXPECT_NEAR(q180.z, 0.0f, 1e-6f);
  EXPECT_NEAR(q180.w, 0.0f, 1e-6f);

  // Times a vector of Euler angles: the heading of a quarter turn gives the same quarter turn.
  const CVariant vntAngles = CVariant::FromV3f(Vector3f{std::numbers::pi_v<FLOAT> / 2, 0.0f, 0.0f});
  // The result is a quaternion, not a rotated vector. The angles are in radians with the heading
  // in x, so pi / 2 there gives sin 45 in y and cos 45 in w.
  const Quaternion4f qTurned = (vntIdentity * vntAngles).GetQ();
  EXPECT_NEAR(qTurned.x, 0.0f, 1e-6f);
  EXPECT_NEAR(qTurned.y, fHalf, 1e-6f);
  EXPECT_NEAR(qTurned.z, 0.0f, 1e-6f);
  EXPECT_NEAR(qTurned.w, fHalf, 1e-6f);
}

TEST_F(VariantArithmeticTest, PlacementsCompose) {
  const CVariant vntIdentity = CVariant::FromQV(QuatVect::Identity());
  EXPECT_EQ((vntIdentity * vntIdentity).GetQV(), QuatVect::Identity());

  // A quarter turn about Y takes (1, 0, 0) to (0, 0, -1); the left position is added after.
  const FLOAT fHalf = std::sqrt(0.5f);
  const QuatVect qvLeft = {Quaternion4f{0.0f, fHalf, 0.0f, fHalf}, Vector3f{10.0f, 0.0f, 0.0f}};
  const QuatVect qvRight = {Quaternion4f::Identity(), Vector3f{1.0f, 0.0f, 0.0f}};
  // The right position is turned by the left rotation, then the left position is added: (0, 0, -1)
  // + (10, 0, 0) = (10, 0, -1). With the operands swapped the identity would turn nothing and the
  // sum would be (11, 0, 0).
  const QuatVect qv = (CVariant::FromQV(qvLeft) * CVariant::FromQV(qvRight)).GetQV();
  EXPECT_NEAR(qv.v.x, 10.0f, 1e-5f);
  EXPECT_NEAR(qv.v.y, 0.0f, 1e-5f);
  EXPECT_NEAR(qv.v.z, -1.0f, 1e-5f);
  EXPECT_NEAR(qv.q.y, fHalf, 1e-6f);
  EXPECT_NEAR(qv.q.w, fHalf, 1e-6f);

  // A rotation that multiplies out to nothing becomes the identity.
  const QuatVect qvZero = {Quaternion4f{0.0f, 0.0f, 0.0f, 0.0f}, Vector3f{}};
  // A zero quaternion has length 0, and dividing by that to normalise would give NaN in every
  // component, so the product must fall back to the identity.
  EXPECT_EQ((CVariant::FromQV(qvZero) * vntIdentity).GetQV().q, Quaternion4f::Identity());

  // A product whose length is not 1 is normalised.
  const QuatVect qvLong = {Quaternion4f{0.0f, 0.0f, 0.0f, 2.0f}, Vector3f{}};
  // The product is (0, 0, 0, 2); divided by its length of 2 it is exactly (0, 0, 0, 1), so no
  // tolerance is needed.
  EXPECT_EQ((CVariant::FromQV(qvLong) * vntIdentity).GetQV().q, Quaternion4f::Identity());
}

TEST_F(VariantArithmeticTest, ReferencesCompareByWhatTheyName) {
  CVtSquare *pSquare1 = memNew<CVtSquare>();
  CVtSquare *pSquare2 = memNew<CVtSquare>();
  // Builds a new variant on each call, so an equality that holds comes from the object named and
  // not from comparing a variant with itself.
  auto HandleTo = [](CObject *pObject) { return CVariant::FromHandle(CMetaHandle(pObject, pObject->mdGetDataType())); };
  const CVariant vnt1 = HandleTo(pSquare1);
  const CVariant vnt2 = HandleTo(pSquare2);
  EXPECT_TRUE(vnt1 == HandleTo(pSquare1));
  EXPECT_FALSE(vnt1 == vnt2);
  EXPECT_FALSE(vnt1 > vnt2);
  // From here the raw pointers are dangling, and just the variants may be used. The two were
  // unequal a moment ago; they become equal because the handles no longer resolve to an object, so
  // comparison has to resolve them afresh instead of keeping old addresses.
  memDeleteObject(pSquare1);
  memDeleteObject(pSquare2);
  EXPECT_TRUE(vnt1 == vnt2) << "two freed objects both resolve to null";

  CVtShape shape;
  const CMetaPointer mp(CVtShape::md_pdtClassType, &shape);
  EXPECT_TRUE(CVariant::FromMetaPointer(mp) == CVariant::FromMetaPointer(mp));
  // The address is the same but the type differs, and that is enough to make two meta pointers
  // unequal.
  EXPECT_FALSE(CVariant::FromMetaPointer(mp) == CVariant::FromMetaPointer(CMetaPointer(CObject::md_pdtClassType, &shape)));

  CDummyResource *prs = memNew<CDummyResource>();
  // Holds the resource for the comparisons below; unlike the squares, it is not deleted by hand.
  const Ptr<CResource> prsHeld(prs);
  EXPECT_TRUE(CVariant::FromResourcePointer(prsHeld) == CVariant::FromResourcePointer(prsHeld));
  EXPECT_FALSE(CVariant::FromResourcePointer(prsHeld) == CVariant::FromResourcePointer(Ptr<CResource>()));

  CVtColour *pColour = memNew<CVtColour>();
  CStaticStackArray<CObject *> apObjects;
  apObjects.Push(pColour);
  // A null entry is allowed in the list and matches a null at the same place.
  apObjects.Push(nullptr);
  const CVariant vntArray = CVariant::FromObjects(apObjects);
  EXPECT_TRUE(vntArray == CVariant::FromObjects(apObjects));
  // The variant made from two entries must not see this third one. If it shared the array with
  // apObjects, the comparison below would find them equal.
  apObjects.Push(pColour);
  EXPECT_FALSE(vntArray == CVariant::FromObjects(apObjects)) << "another count";
  // Deleted after the last comparison, because references to a freed object resolve to null and
  // would then compare differently.
  memDeleteObject(pColour);
}
