/*
 * Scalar math built mostly on the standard library's float functions, with the clamps composed
 * from the min and max functions here. Results depend on the arguments alone, except for the two
 * random functions, which both advance the one generator. Domain errors are not reported: a NaN or
 * infinity from the library goes back to the caller.
 */
#include "core/base/MathFunctions.h"

#include "core/base/Random.h"

#include <algorithm>
#include <cmath>

FLOAT mthAbsF(FLOAT f) {
  return std::fabs(f);
}

SLONG mthAbsL(SLONG sl) {
  // Negated in unsigned arithmetic: the most negative value stays itself instead of overflowing.
  return sl < 0 ? SLONG(0UL - ULONG(sl)) : sl;
}

// Zero and NaN fail both tests and come back as they are, so -0.0 keeps its sign.
FLOAT mthSgnF(FLOAT f) {
  if (f < 0) return -1.0f;
  if (f > 0) return 1.0f;
  return f;
}

SLONG mthSgnL(SLONG sl) {
  return sl < 0 ? -1 : (sl > 0 ? 1 : 0);
}
// Reads the sign bit, so -0.0 gives -1, while the integer form gives 1 for zero.
FLOAT mthSgnNZF(FLOAT f) {
  return std::signbit(f) ? -1.0f : 1.0f;
}
SLONG mthSgnNZL(SLONG sl) {
  return sl < 0 ? -1 : 1;
}
FLOAT mthStepF(FLOAT f) {
  return f >= 0 ? 1.0f : 0.0f;
}
SLONG mthStepL(SLONG sl) {
  return sl >= 0 ? 1 : 0;
}

// With equal bounds one of the two tests catches every number, so the division never sees a zero
// width. For 3 in 2 to 6 the result is 1 / 4 = 0.25.
FLOAT mthStepUpF(FLOAT f, FLOAT fLow, FLOAT fHigh) {
  if (f <= fLow) return 0.0f;
  if (f >= fHigh) return 1.0f;
  return (f - fLow) / (fHigh - fLow);
}

FLOAT mthStepDownF(FLOAT f, FLOAT fLow, FLOAT fHigh) {
  if (f <= fLow) return 1.0f;
  if (f >= fHigh) return 0.0f;
  return (fHigh - f) / (fHigh - fLow);
}

FLOAT mthFloorF(FLOAT f) {
  return std::floor(f);
}
FLOAT mthCeilF(FLOAT f) {
  return std::ceil(f);
}
FLOAT mthTruncF(FLOAT f) {
  return std::trunc(f);
}
// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
FLOAT mthRoundF(FLOAT f) {
  return std::floor(f + 0.5f);
}

// A NaN in either argument makes the comparison false, so the second argument is returned.
FLOAT mthMinF(FLOAT f1, FLOAT f2) {
  return f1 < f2 ? f1 : f2;
}
SLONG mthMinL(SLONG sl1, SLONG sl2) {
  return sl1 < sl2 ? sl1 : sl2;
}
FLOAT mthMaxF(FLOAT f1, FLOAT f2) {
  return f1 > f2 ? f1 : f2;
}
SLONG mthMaxL(SLONG sl1, SLONG sl2) {
  return sl1 > sl2 ? sl1 : sl2;
}
FLOAT mthClampUpF(FLOAT f, FLOAT fHigh) {
  return mthMinF(f, fHigh);
}
SLONG mthClampUpL(SLONG sl, SLONG slHigh) {
  return mthMinL(sl, slHigh);
}
FLOAT mthClampDnF(FLOAT f, FLOAT fLow) {
  return mthMaxF(f, fLow);
}
SLONG mthClampDnL(SLONG sl, SLONG slLow) {
  return mthMaxL(sl, slLow);
}
// The upper bound is applied last and wins when the bounds are crossed.
SLONG mthClampL(SLONG sl, SLONG slLow, SLONG slHigh) {
  return mthMinL(mthMaxL(sl, slLow), slHigh);
}

FLOAT mthFmodF(FLOAT f1, FLOAT f2) {
  return std::fmod(f1, f2);
}

FLOAT mthWrapAngle(FLOAT f) {
  FLOAT fWrapped = std::fmod(f + MTH_PI, 2 * MTH_PI);
  // fmod keeps the sign of its dividend, so negative remainders need one more turn: -4 gives
  // -0.858, then 5.425, and finally 2.283.
  if (fWrapped < 0) fWrapped += 2 * MTH_PI;
  return fWrapped - MTH_PI;
}

FLOAT mthSinF(FLOAT f) {
  return std::sin(f);
}
FLOAT mthCosF(FLOAT f) {
  return std::cos(f);
}
FLOAT mthTanF(FLOAT f) {
  return std::tan(f);
}
FLOAT mthASinF(FLOAT f) {
  return std::asin(f);
}
FLOAT mthACosF(FLOAT f) {
  return std::acos(f);
}
FLOAT mthATanF(FLOAT f) {
  return std::atan(f);
}
FLOAT mthATan2F(FLOAT fY, FLOAT fX) {
  return std::atan2(fY, fX);
}

void mthSinCosF(FLOAT fAngle, FLOAT &fSin, FLOAT &fCos) {
  fSin = std::sin(fAngle);
  fCos = std::cos(fAngle);
}

FLOAT mthSqrtF(FLOAT f) {
  return std::sqrt(f);
}
FLOAT mthSafeSqrtF(FLOAT f) {
  return f <= 0 ? 0.0f : std::sqrt(f);
}
FLOAT mthLogEF(FLOAT f) {
  return std::log(f);
}
FLOAT mthLog10F(FLOAT f) {
  return std::log10(f);
}
FLOAT mthLog2F(FLOAT f) {
  return std::log2(f);
}
FLOAT mthLogAF(FLOAT fBase, FLOAT f) {
  return std::log10(f) / std::log10(fBase);
}
FLOAT mthPow2F(FLOAT f) {
  return std::exp2(f);
}
FLOAT mthPow10F(FLOAT f) {
  return std::pow(10.0f, f);
}
FLOAT mthPowEF(FLOAT f) {
  return std::exp(f);
}
FLOAT mthPowAF(FLOAT fBase, FLOAT f) {
  return std::pow(fBase, f);
}
FLOAT mthDegToRad(FLOAT f) {
  return f * 0.017453292f;
}
FLOAT mthRadToDeg(FLOAT f) {
  return f * 57.295776f;
}

SLONG mthRndL() {
  return SLONG(mthRandomNext());
}
FLOAT mthRndF() {
  return mthRandomToFloat(mthRandomNext());
}

// The fades are fractions of the range length. For 10 to 20 with fades 0.2 and 0.5, 11 gives 1 / 2
// = 0.5 and 18 gives 2 / 5 = 0.4. Where the fades overlap, the fade-in is tested first and wins. A
// zero fade never reaches its division.
FLOAT mthCalcRatio(FLOAT f, FLOAT fStart, FLOAT fEnd, FLOAT fFadeIn, FLOAT fFadeOut) {
  if (f < fStart || f > fEnd) return 0.0f;
  const FLOAT fFadeInLength = fFadeIn * (fEnd - fStart);
  const FLOAT fFadeOutLength = fFadeOut * (fEnd - fStart);
  if (f < fStart + fFadeInLength) return (f - fStart) / fFadeInLength;
  if (f > fEnd - fFadeOutLength) return (fEnd - f) / fFadeOutLength;
  return 1.0f;
}
