#pragma once
// The math functions that scripts call. The F forms work on FLOAT, the L forms on SLONG. They are plain
// functions here; the metadata of the core module declares them to scripts when it registers the module.

#include "core/base/Types.h"

inline constexpr FLOAT MTH_PI = 3.14159265358979f;

FLOAT mthAbsF(FLOAT f);
SLONG mthAbsL(SLONG sl);
FLOAT mthSgnF(FLOAT f);
SLONG mthSgnL(SLONG sl);
FLOAT mthSgnNZF(FLOAT f);
SLONG mthSgnNZL(SLONG sl);
FLOAT mthStepF(FLOAT f);
SLONG mthStepL(SLONG sl);
FLOAT mthStepUpF(FLOAT f, FLOAT fLow, FLOAT fHigh);
FLOAT mthStepDownF(FLOAT f, FLOAT fLow, FLOAT fHigh);

FLOAT mthFloorF(FLOAT f);
FLOAT mthCeilF(FLOAT f);
FLOAT mthTruncF(FLOAT f);
FLOAT mthRoundF(FLOAT f);

FLOAT mthMinF(FLOAT f1, FLOAT f2);
SLONG mthMinL(SLONG sl1, SLONG sl2);
FLOAT mthMaxF(FLOAT f1, FLOAT f2);
SLONG mthMaxL(SLONG sl1, SLONG sl2);
FLOAT mthClampUpF(FLOAT f, FLOAT fHigh);
SLONG mthClampUpL(SLONG sl, SLONG slHigh);
FLOAT mthClampDnF(FLOAT f, FLOAT fLow);
SLONG mthClampDnL(SLONG sl, SLONG slLow);
// Inline: the bakers' pixel functions clamp every texel with it. What is no number gives the low end.
inline FLOAT mthClampF(FLOAT f, FLOAT fLow, FLOAT fHigh) {
  const FLOAT fAbove = f > fLow ? f : fLow;
  return fAbove < fHigh ? fAbove : fHigh;
}
SLONG mthClampL(SLONG sl, SLONG slLow, SLONG slHigh);

FLOAT mthFmodF(FLOAT f1, FLOAT f2);
// An angle brought into [−π, π).
FLOAT mthWrapAngle(FLOAT f);

FLOAT mthSinF(FLOAT f);
FLOAT mthCosF(FLOAT f);
FLOAT mthTanF(FLOAT f);
FLOAT mthASinF(FLOAT f);
FLOAT mthACosF(FLOAT f);
FLOAT mthATanF(FLOAT f);
FLOAT mthATan2F(FLOAT fY, FLOAT fX);
void mthSinCosF(FLOAT fAngle, FLOAT &fSin, FLOAT &fCos);

FLOAT mthSqrtF(FLOAT f);
// 0 for values not above 0.
FLOAT mthSafeSqrtF(FLOAT f);
FLOAT mthLogEF(FLOAT f);
FLOAT mthLog10F(FLOAT f);
FLOAT mthLog2F(FLOAT f);
FLOAT mthLogAF(FLOAT fBase, FLOAT f);
FLOAT mthPow2F(FLOAT f);
FLOAT mthPow10F(FLOAT f);
FLOAT mthPowEF(FLOAT f);
FLOAT mthPowAF(FLOAT fBase, FLOAT f);
FLOAT mthDegToRad(FLOAT f);
FLOAT mthRadToDeg(FLOAT f);

// One step of the engine's random generator, as the 32-bit value or as a float in [0, 1].
SLONG mthRndL();
FLOAT mthRndF();

// A ratio that rises from 0 to 1 over the first fade-in part of [start, end], stays 1 and falls back to 0
// over the last fade-out part; 0 outside the range.
FLOAT mthCalcRatio(FLOAT f, FLOAT fStart, FLOAT fEnd, FLOAT fFadeIn, FLOAT fFadeOut);
