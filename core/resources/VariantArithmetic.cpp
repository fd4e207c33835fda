// Arithmetic and comparison of variants. Each operation is the left operand's: it looks at the right
// operand's kind and builds the result, so the rules are asymmetric. A pairing that a kind does not handle
// gives no value (null) or false, silently; only the quaternion and placement kinds print a message for the
// operations they do not have.

#include "core/base/Console.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/Rotation.h"
#include "core/base/TextPrimitives.h"
#include "core/resources/Resource.h"
#include "core/resources/Variant.h"
#include "core/resources/VariantImp.h"

#include <cmath>
#include <limits>

namespace {

// These helpers return a bare implementation, not a variant, because the operation methods do too.
// Ownership passes to the caller and ends in the variant that the operators at the end build
// around it.
CVariantImp *NewINDEX(INDEX i) {
  CVariantImpINDEX *pvi = memNew<CVariantImpINDEX>();
  pvi->vi_iValue = i;
  return pvi;
}

CVariantImp *NewFLOAT(FLOAT f) {
  CVariantImpFLOAT *pvi = memNew<CVariantImpFLOAT>();
  pvi->vi_fValue = f;
  return pvi;
}

CVariantImp *NewString(const CString &str) {
  CVariantImpString *pvi = memNew<CVariantImpString>();
  pvi->vi_strString = str;
  return pvi;
}

CVariantImp *NewV3f(const Vector3f &v) {
  CVariantImpV3f *pvi = memNew<CVariantImpV3f>();
  pvi->vi_vValue = v;
  return pvi;
}

CVariantImp *NewQ(const Quaternion4f &q) {
  CVariantImpQ *pvi = memNew<CVariantImpQ>();
  pvi->vi_qValue = q;
  return pvi;
}

CVariantImp *NewQV(const QuatVect &qv) {
  CVariantImpQV *pvi = memNew<CVariantImpQV>();
  pvi->vi_qvValue = qv;
  return pvi;
}

// A number operand: an INDEX or a FLOAT, as a FLOAT.
bool NumberOf(const CVariantImp *pvi, FLOAT &f) {
  // The value f is written only when the result is true. Callers leave it uninitialized and must
  // not read it after false. A large INDEX is rounded if FLOAT cannot hold all its digits.
  if (const CVariantImpINDEX *pviIndex = vntAsKind<CVariantImpINDEX>(pvi)) {
    f = FLOAT(pviIndex->vi_iValue);
    return true;
  }
  if (const CVariantImpFLOAT *pviFloat = vntAsKind<CVariantImpFLOAT>(pvi)) {
    f = pviFloat->vi_fValue;
    return true;
  }
  return false;
}

// Integer arithmetic wraps around in 32 bits.
INDEX WrapAdd(INDEX i1, INDEX i2) { return INDEX(ULONG(i1) + ULONG(i2)); }
// Goes through ULONG because signed overflow is undefined in C++, while unsigned arithmetic wraps
// by definition.
INDEX WrapSubtract(INDEX i1, INDEX i2) { return INDEX(ULONG(i1) - ULONG(i2)); }
// In 32 bits, 65536 times 65536 is 2 to the power 32, which wraps to 0.
INDEX WrapMultiply(INDEX i1, INDEX i2) { return INDEX(ULONG(i1) * ULONG(i2)); }
// The smallest INDEX is its own negation here: 0 minus 2147483648 wraps to the same bit pattern,
// so -2147483648 comes back unchanged.
INDEX WrapNegate(INDEX i) { return INDEX(0UL - ULONG(i)); }

// The operations on a number (the left text is the number's) and a string.
CVariantImp *AddNumberToString(const CString &strLeft, const CVariantImp *pviRight) {
  // Joins the texts with the number first: strLeft "3" and the string "px" give "3px". The number
  // kinds call this last, after their numeric cases, so a right operand that is not a string ends
  // here as null.
  const CVariantImpString *pvi = vntAsKind<CVariantImpString>(pviRight);
  if (pvi == nullptr) return nullptr;
  return NewString(strLeft + pvi->vi_strString);
}

CVariantImp *SubtractStringFromNumber(const CString &strLeft, const CVariantImp *pviRight) {
  const CVariantImpString *pvi = vntAsKind<CVariantImpString>(pviRight);
  if (pvi == nullptr) return nullptr;
  // Works on a copy because the right operand is const. Subtraction here means taking the number's
  // text off the front of the string: strLeft "12" and "12abc" give "abc". A string comes back
  // whether or not the prefix was there.
  CString strResult = pvi->vi_strString;
  strResult.RemovePrefix(strLeft);
  return NewString(strResult);
}

// The quaternion and placement kinds report what they cannot do, and so does an integer quotient that
// cannot be made.
CVariantImp *Unsupported(const char *strMessage) {
  // Returns null so that callers can write the message and the failed result as one return
  // statement; the variant constructor then turns the null into a void variant.
  conError(strMessage);
  return nullptr;
}

// The product of a placement with another: the right one applied first.
QuatVect ComposePlacements(const QuatVect &qv1, const QuatVect &qv2) {
  Matrix33f m;
  mthMatrixFromQuaternion(m, qv1.q);
  QuatVect qv;
  // The second offset is turned by the first rotation before it is added. With an identity
  // rotation at (10, 0, 0), a second placement at (0, 5, 0) lands at (10, 5, 0).
  qv.v = qv1.v + m * qv2.v;
  const Quaternion4f q = qv1.q * qv2.q;
  const FLOAT fLength2 = mthDot(q, q);
  // The product is brought back to length 1, so that rounding errors do not build up over a chain
  // of products. For (0, 0, 0, 2) the squared length is 4, the length 2 and the result (0, 0, 0,
  // 1). A zero length cannot be divided by, and a NaN fails the test too; both give the identity.
  if (fLength2 > 0.0f) {
    const FLOAT fLength = std::sqrt(fLength2);
    qv.q = Quaternion4f{q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength};
  } else {
    qv.q = Quaternion4f::Identity();
  }
  return qv;
}

// An INDEX or FLOAT left operand compared with a string: equal as texts; greater than the number the text
// scans to (a text that does not scan is never less).
template <class T> bool IsNumberGreaterThanText(T tLeft, const CString &strRight) {
  // Starts at zero so that the comparison has a defined value even if the scan stores nothing. T
  // follows the left operand, so an INDEX scans the text as an INDEX and a FLOAT scans it as a
  // FLOAT.
  T tScanned = T(0);
  // A negative result counts as failure; zero and above go on to the comparison. For a left value
  // of 12 and the text "10" the answer is true.
  if (strScanF(strRight, "%1", &tScanned) < 0) return false;
  return tLeft > tScanned;
}

} // namespace

// ---- INDEX -----------------------------------------------------------------------------------------------

CVariantImp *CVariantImpINDEX::Negate() const { return NewINDEX(WrapNegate(vi_iValue)); }

// The right operand's kind decides the result's kind: 7 + 2 stays an INDEX of 9, 7 + 2.5 becomes a
// FLOAT of 9.5, and a string gives a joined string. The INDEX case is kept apart from the FLOAT
// case so that integers are not rounded through FLOAT.
CVariantImp *CVariantImpINDEX::Add(const CVariantImp *pviOther) const {
  if (const CVariantImpINDEX *pvi = vntAsKind<CVariantImpINDEX>(pviOther)) {
    return NewINDEX(WrapAdd(vi_iValue, pvi->vi_iValue));
  }
  if (const CVariantImpFLOAT *pvi = vntAsKind<CVariantImpFLOAT>(pviOther)) return NewFLOAT(FLOAT(vi_iValue) + pvi->vi_fValue);
  return AddNumberToString(ToString(), pviOther);
}

CVariantImp *CVariantImpINDEX::Subtract(const CVariantImp *pviOther) const {
  if (const CVariantImpINDEX *pvi = vntAsKind<CVariantImpINDEX>(pviOther)) {
    return NewINDEX(WrapSubtract(vi_iValue, pvi->vi_iValue));
  }
  if (const CVariantImpFLOAT *pvi = vntAsKind<CVariantImpFLOAT>(pviOther)) return NewFLOAT(FLOAT(vi_iValue) - pvi->vi_fValue);
  // Neither numeric case matched, so this is a string, handled as prefix removal, or a kind that
  // gives null.
  return SubtractStringFromNumber(ToString(), pviOther);
}

// There is no string or vector case, so an INDEX times a vector gives a void variant although a
// vector times an INDEX is scaled.
CVariantImp *CVariantImpINDEX::Multiply(const CVariantImp *pviOther) const {
  if (const CVariantImpINDEX *pvi = vntAsKind<CVariantImpINDEX>(pviOther)) {
    return NewINDEX(WrapMultiply(vi_iValue, pvi->vi_iValue));
  }
  if (const CVariantImpFLOAT *pvi = vntAsKind<CVariantImpFLOAT>(pviOther)) return NewFLOAT(FLOAT(vi_iValue) * pvi->vi_fValue);
  return nullptr;
}

CVariantImp *CVariantImpINDEX::Divide(const CVariantImp *pviOther) const {
  if (const CVariantImpINDEX *pvi = vntAsKind<CVariantImpINDEX>(pviOther)) {
    const INDEX iDivisor = pvi->vi_iValue;
    // A quotient that cannot be made fails the way every failed variant operation does: a message on the
    // console and no value. A zero divisor would stop the program, and the smallest integer divided by -1
    // has no 32-bit quotient (a wrapped result would be plainly wrong).
    if (iDivisor == 0) return Unsupported("INDEX variant can't divide by zero");
    // Both conditions are needed: -1 is a valid divisor for any other value, such as 7 / -1 = -7.
    if (iDivisor == -1 && vi_iValue == std::numeric_limits<INDEX>::min()) {
      return Unsupported("INDEX variant division overflows: the smallest INDEX can't be divided by -1");
    }
    // The quotient fits by now. C++ integer division drops the fraction toward zero, so -7 / 2
    // gives -3.
    return NewINDEX(vi_iValue / iDivisor);
  }
  // A FLOAT divisor is not tested for zero; under IEEE rules the quotient is then an infinity, or
  // NaN for 0 / 0.
  if (const CVariantImpFLOAT *pvi = vntAsKind<CVariantImpFLOAT>(pviOther)) return NewFLOAT(FLOAT(vi_iValue) / pvi->vi_fValue);
  return nullptr;
}

// A string is compared by spelling, so a text that writes the same number differently from
// ToString is not equal.
BOOL CVariantImpINDEX::IsEqual(const CVariantImp *pviOther) const {
  if (const CVariantImpINDEX *pvi = vntAsKind<CVariantImpINDEX>(pviOther)) return vi_iValue == pvi->vi_iValue;
  if (const CVariantImpFLOAT *pvi = vntAsKind<CVariantImpFLOAT>(pviOther)) return FLOAT(vi_iValue) == pvi->vi_fValue;
  if (const CVariantImpString *pvi = vntAsKind<CVariantImpString>(pviOther)) {
    return ToString().EqualsNoCase(pvi->vi_strString);
  }
  return FALSE;
}

// Unlike IsEqual, this scans the string and compares numbers. A string can therefore be neither
// equal to the INDEX nor less than it, even though it scans to the same value.
BOOL CVariantImpINDEX::IsGreater(const CVariantImp *pviOther) const {
  if (const CVariantImpINDEX *pvi = vntAsKind<CVariantImpINDEX>(pviOther)) return vi_iValue > pvi->vi_iValue;
  if (const CVariantImpFLOAT *pvi = vntAsKind<CVariantImpFLOAT>(pviOther)) return FLOAT(vi_iValue) > pvi->vi_fValue;
  if (const CVariantImpString *pvi = vntAsKind<CVariantImpString>(pviOther)) {
    return IsNumberGreaterThanText<INDEX>(vi_iValue, pvi->vi_strString);
  }
  return FALSE;
}

// ---- FLOAT -----------------------------------------------------------------------------------------------

CVariantImp *CVariantImpFLOAT::Negate() const { return NewFLOAT(-vi_fValue); }

CVariantImp *CVariantImpFLOAT::Add(const CVariantImp *pviOther) const {
  FLOAT f;
  // One case serves INDEX and FLOAT operands because the result is a FLOAT for both. The other
  // FLOAT operations use the same shortcut.
  if (NumberOf(pviOther, f)) return NewFLOAT(vi_fValue + f);
  return AddNumberToString(ToString(), pviOther);
}

CVariantImp *CVariantImpFLOAT::Subtract(const CVariantImp *pviOther) const {
  FLOAT f;
  if (NumberOf(pviOther, f)) return NewFLOAT(vi_fValue - f);
  return SubtractStringFromNumber(ToString(), pviOther);
}

CVariantImp *CVariantImpFLOAT::Multiply(const CVariantImp *pviOther) const {
  FLOAT f;
  if (NumberOf(pviOther, f)) return NewFLOAT(vi_fValue * f);
  return nullptr;
}

CVariantImp *CVariantImpFLOAT::Divide(const CVariantImp *pviOther) const {
  FLOAT f;
  // No zero test is made: the result follows floating-point rules, as in the INDEX by FLOAT case.
  if (NumberOf(pviOther, f)) return NewFLOAT(vi_fValue / f);
  return nullptr;
}

BOOL CVariantImpFLOAT::IsEqual(const CVariantImp *pviOther) const {
  FLOAT f;
  // The comparison is exact, with no tolerance, so values that differ only by rounding are
  // unequal.
  if (NumberOf(pviOther, f)) return vi_fValue == f;
  if (const CVariantImpString *pvi = vntAsKind<CVariantImpString>(pviOther)) {
    return ToString().EqualsNoCase(pvi->vi_strString);
  }
  return FALSE;
}

BOOL CVariantImpFLOAT::IsGreater(const CVariantImp *pviOther) const {
  FLOAT f;
  if (NumberOf(pviOther, f)) return vi_fValue > f;
  if (const CVariantImpString *pvi = vntAsKind<CVariantImpString>(pviOther)) {
    return IsNumberGreaterThanText<FLOAT>(vi_fValue, pvi->vi_strString);
  }
  return FALSE;
}

// ---- string ----------------------------------------------------------------------------------------------

CVariantImp *CVariantImpString::Add(const CVariantImp *pviOther) const {
  // The null test is needed because ToString is called on the operand whatever its kind. Since any
  // kind can be appended, the order of a chain matters: with INDEX texts in plain digits, 1 + 2 +
  // "a" gives "3a", but "a" + 1 + 2 gives "a12".
  if (pviOther == nullptr) return nullptr;
  return NewString(vi_strString + pviOther->ToString());
}

// A string on the left supports addition alone. These three give null without a message, even for
// a number on the right, where the reverse subtraction has a meaning.
CVariantImp *CVariantImpString::Subtract(const CVariantImp *) const { return nullptr; }
CVariantImp *CVariantImpString::Multiply(const CVariantImp *) const { return nullptr; }
CVariantImp *CVariantImpString::Divide(const CVariantImp *) const { return nullptr; }

BOOL CVariantImpString::IsEqual(const CVariantImp *pviOther) const {
  if (const CVariantImpString *pvi = vntAsKind<CVariantImpString>(pviOther)) {
    // Case is ignored, so "Door" equals "DOOR".
    return vi_strString.EqualsNoCase(pvi->vi_strString);
  }
  FLOAT f;
  // NumberOf serves purely as a kind test here and f is not used. Comparing texts mirrors the
  // number kinds' own IsEqual, so both operand orders follow the same rule.
  if (NumberOf(pviOther, f)) return vi_strString.EqualsNoCase(pviOther->ToString());
  return FALSE;
}

BOOL CVariantImpString::IsGreater(const CVariantImp *pviOther) const {
  const CVariantImpString *pvi = vntAsKind<CVariantImpString>(pviOther);
  // A number on the right gives false without scanning the string, so "10" > 5 is false while 10 >
  // "5" is true.
  if (pvi == nullptr) return FALSE;
  // Orders by text and ignores case, in line with IsEqual; digits in the strings are not read as
  // numbers.
  return strCompareNoCase(vi_strString, pvi->vi_strString) > 0;
}

// ---- references ------------------------------------------------------------------------------------------

BOOL CVariantImpHANDLE::IsEqual(const CVariantImp *pviOther) const {
  const CVariantImpHANDLE *pvi = vntAsKind<CVariantImpHANDLE>(pviOther);
  if (pvi == nullptr) return FALSE;
  // Compares what the handles resolve to and ignores their recorded types. Two handles that both
  // resolve to null are equal.
  return vi_mh.GetObject() == pvi->vi_mh.GetObject();
}

BOOL CVariantImpMetaPointer::IsEqual(const CVariantImp *pviOther) const {
  const CVariantImpMetaPointer *pvi = vntAsKind<CVariantImpMetaPointer>(pviOther);
  if (pvi == nullptr) return FALSE;
  // The type counts as well as the address, because an object and its first member can share one
  // address and still be different things.
  return vi_mp.mp_pdtDataType == pvi->vi_mp.mp_pdtDataType && vi_mp.mp_pObject == pvi->vi_mp.mp_pObject;
}

BOOL CVariantImpResourcePointer::IsEqual(const CVariantImp *pviOther) const {
  const CVariantImpResourcePointer *pvi = vntAsKind<CVariantImpResourcePointer>(pviOther);
  if (pvi == nullptr) return FALSE;
  // Tests for the same resource object; two resources with the same content are different.
  return vi_prs.Get() == pvi->vi_prs.Get();
}

BOOL CVariantImpMetaHandleArray::IsEqual(const CVariantImp *pviOther) const {
  const CVariantImpMetaHandleArray *pvi = vntAsKind<CVariantImpMetaHandleArray>(pviOther);
  // The counts must match before the loop, since it uses one index for both arrays. Two empty
  // arrays are equal.
  if (pvi == nullptr || pvi->vi_amh.Count() != vi_amh.Count()) return FALSE;
  for (INDEX i = 0; i < vi_amh.Count(); i++) {
    // Position matters: {A, B} differs from {B, A}. Elements are compared with the handle's own
    // operator, not by resolving them as the single handle kind does.
    if (vi_amh[i] != pvi->vi_amh[i]) return FALSE;
  }
  return TRUE;
}

// ---- vector ----------------------------------------------------------------------------------------------

CVariantImp *CVariantImpV3f::Negate() const { return NewV3f(-vi_vValue); }

CVariantImp *CVariantImpV3f::Add(const CVariantImp *pviOther) const {
  const CVariantImpV3f *pvi = vntAsKind<CVariantImpV3f>(pviOther);
  // A vector adds to another vector and to nothing else; a number or a string on the right gives
  // null.
  return pvi != nullptr ? NewV3f(vi_vValue + pvi->vi_vValue) : nullptr;
}

CVariantImp *CVariantImpV3f::Subtract(const CVariantImp *pviOther) const {
  const CVariantImpV3f *pvi = vntAsKind<CVariantImpV3f>(pviOther);
  return pvi != nullptr ? NewV3f(vi_vValue - pvi->vi_vValue) : nullptr;
}

CVariantImp *CVariantImpV3f::Multiply(const CVariantImp *pviOther) const {
  FLOAT f;
  // Scales by an INDEX or a FLOAT. A vector on the right gives null, so neither a dot nor a cross
  // product is offered.
  if (!NumberOf(pviOther, f)) return nullptr;
  return NewV3f(vi_vValue * f);
}

CVariantImp *CVariantImpV3f::Divide(const CVariantImp *pviOther) const {
  FLOAT f;
  if (!NumberOf(pviOther, f)) return nullptr;
  // One division serves all the components: (2, 4, 6) / 2 multiplies by 0.5 and gives (1, 2, 3). A
  // zero divisor gives an infinite reciprocal under IEEE rules, and a zero component then becomes
  // NaN.
  const FLOAT fReciprocal = 1.0f / f;
  return NewV3f(vi_vValue * fReciprocal);
}

BOOL CVariantImpV3f::IsEqual(const CVariantImp *pviOther) const {
  if (const CVariantImpV3f *pvi = vntAsKind<CVariantImpV3f>(pviOther)) return vi_vValue == pvi->vi_vValue;
  // Against a FLOAT the vector stands for its length, so (3, 4, 0) equals 5.0. An INDEX of 5 is
  // not accepted here, and with the FLOAT on the left the answer is false.
  if (const CVariantImpFLOAT *pvi = vntAsKind<CVariantImpFLOAT>(pviOther)) return mthLength(vi_vValue) == pvi->vi_fValue;
  return FALSE;
}

BOOL CVariantImpV3f::IsGreater(const CVariantImp *pviOther) const {
  if (const CVariantImpV3f *pvi = vntAsKind<CVariantImpV3f>(pviOther)) {
    // Vectors are ordered by length. (5, 0, 0) and (0, 5, 0) are then neither greater than one
    // another nor equal, so a failed test in both directions does not mean equality.
    return mthLength(vi_vValue) > mthLength(pvi->vi_vValue);
  }
  if (const CVariantImpFLOAT *pvi = vntAsKind<CVariantImpFLOAT>(pviOther)) return mthLength(vi_vValue) > pvi->vi_fValue;
  return FALSE;
}

// ---- quaternion ------------------------------------------------------------------------------------------

CVariantImp *CVariantImpQ::Negate() const { return Unsupported("Quaternion variant can't perform negation"); }

CVariantImp *CVariantImpQ::Add(const CVariantImp *pviOther) const {
  // A missing operand gives null quietly; the message is kept for an operand that is there but
  // cannot be added. The other refused two-operand operations of this kind and the placement
  // follow the same order.
  if (pviOther == nullptr) return nullptr;
  return Unsupported("Quaternion variant can't perform adding");
}

CVariantImp *CVariantImpQ::Subtract(const CVariantImp *pviOther) const {
  if (pviOther == nullptr) return nullptr;
  return Unsupported("Quaternion variant can't perform subtraction");
}

CVariantImp *CVariantImpQ::Multiply(const CVariantImp *pviOther) const {
  // The left operand stays on the left, which matters because quaternion products do not commute.
  if (const CVariantImpQ *pvi = vntAsKind<CVariantImpQ>(pviOther)) return NewQ(vi_qValue * pvi->vi_qValue);
  if (const CVariantImpV3f *pvi = vntAsKind<CVariantImpV3f>(pviOther)) {
    // A vector is read as Euler angles and converted first, so it acts as a rotation to multiply
    // by, not as a point to be rotated.
    Quaternion4f qFromAngles;
    mthQuaternionFromEuler(qFromAngles, pvi->vi_vValue);
    return NewQ(vi_qValue * qFromAngles);
  }
  // Other right operands fail without a message, unlike the operations that this kind refuses
  // altogether.
  return nullptr;
}

CVariantImp *CVariantImpQ::Divide(const CVariantImp *pviOther) const {
  if (pviOther == nullptr) return nullptr;
  return Unsupported("Quaternion variant can't perform division");
}

BOOL CVariantImpQ::IsEqual(const CVariantImp *pviOther) const {
  const CVariantImpQ *pvi = vntAsKind<CVariantImpQ>(pviOther);
  return pvi != nullptr && vi_qValue == pvi->vi_qValue;
}

// The method has to answer with a truth value, so it prints a message and says false. Since >= and
// <= negate this test, both are true between two quaternions, after the same message.
BOOL CVariantImpQ::IsGreater(const CVariantImp *pviOther) const {
  if (pviOther == nullptr) return FALSE;
  conError("Quaternion variant doesn't have \"is greater\" operator");
  return FALSE;
}

// ---- placement -------------------------------------------------------------------------------------------

CVariantImp *CVariantImpQV::Negate() const { return Unsupported("QuatVect variant can't perform negation"); }

CVariantImp *CVariantImpQV::Add(const CVariantImp *pviOther) const {
  if (pviOther == nullptr) return nullptr;
  return Unsupported("QuatVect variant can't perform adding");
}

CVariantImp *CVariantImpQV::Subtract(const CVariantImp *pviOther) const {
  if (pviOther == nullptr) return nullptr;
  return Unsupported("QuatVect variant can't perform subtraction");
}

CVariantImp *CVariantImpQV::Multiply(const CVariantImp *pviOther) const {
  const CVariantImpQV *pvi = vntAsKind<CVariantImpQV>(pviOther);
  // Accepts another placement alone; a vector or a quaternion on the right gives null without a
  // message. The order of the operands matters, as the left rotation turns the right offset.
  return pvi != nullptr ? NewQV(ComposePlacements(vi_qvValue, pvi->vi_qvValue)) : nullptr;
}

CVariantImp *CVariantImpQV::Divide(const CVariantImp *pviOther) const {
  if (pviOther == nullptr) return nullptr;
  return Unsupported("QuatVect variant can't perform division");
}

BOOL CVariantImpQV::IsEqual(const CVariantImp *pviOther) const {
  const CVariantImpQV *pvi = vntAsKind<CVariantImpQV>(pviOther);
  return pvi != nullptr && vi_qvValue == pvi->vi_qvValue;
}

BOOL CVariantImpQV::IsGreater(const CVariantImp *pviOther) const {
  if (pviOther == nullptr) return FALSE;
  conError("QuatVect variant doesn't have \"is greater\" operator");
  return FALSE;
}

// ---- operators -------------------------------------------------------------------------------------------

bool operator==(const CVariant &vnt1, const CVariant &vnt2) {
  // The left operand's rules decide, so swapping the sides can change the answer: a vector of
  // length 5 equals the FLOAT 5.0, but that FLOAT does not equal the vector.
  return vnt1.GetImplementation()->IsEqual(vnt2.GetImplementation());
}
bool operator!=(const CVariant &vnt1, const CVariant &vnt2) {
  return !vnt1.GetImplementation()->IsEqual(vnt2.GetImplementation());
}
bool operator>(const CVariant &vnt1, const CVariant &vnt2) {
  return vnt1.GetImplementation()->IsGreater(vnt2.GetImplementation());
}
bool operator<(const CVariant &vnt1, const CVariant &vnt2) {
  // The right operand's rules apply here. "5" < 9 asks the INDEX 9 whether it is greater than the
  // text and is true, while 5 < "9" asks the string, which answers false for a number.
  return vnt2.GetImplementation()->IsGreater(vnt1.GetImplementation());
}
bool operator>=(const CVariant &vnt1, const CVariant &vnt2) {
  // Being a negation, this is true for kinds that cannot be ordered. An INDEX and a vector satisfy
  // both >= and <= without being equal, so the two together do not prove equality.
  return !vnt2.GetImplementation()->IsGreater(vnt1.GetImplementation());
}
bool operator<=(const CVariant &vnt1, const CVariant &vnt2) {
  return !vnt1.GetImplementation()->IsGreater(vnt2.GetImplementation());
}

CVariant operator+(const CVariant &vnt1, const CVariant &vnt2) {
  // The operation returns a new implementation or null, and the constructor takes either:
  // ownership of the one, a void variant for the other. The operands are left unchanged, since the
  // operation methods are const.
  return CVariant(vnt1.GetImplementation()->Add(vnt2.GetImplementation()));
}
CVariant operator-(const CVariant &vnt1, const CVariant &vnt2) {
  return CVariant(vnt1.GetImplementation()->Subtract(vnt2.GetImplementation()));
}
CVariant operator*(const CVariant &vnt1, const CVariant &vnt2) {
  return CVariant(vnt1.GetImplementation()->Multiply(vnt2.GetImplementation()));
}
CVariant operator/(const CVariant &vnt1, const CVariant &vnt2) {
  return CVariant(vnt1.GetImplementation()->Divide(vnt2.GetImplementation()));
}
// The operand's kind alone decides; a quaternion or a placement prints its message and gives a
// void variant.
CVariant operator-(const CVariant &vnt) { return CVariant(vnt.GetImplementation()->Negate()); }
