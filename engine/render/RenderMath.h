#pragma once
// Small numeric helpers that the lights, the bakers and the renderables share: checks of the boxes they
// start from, the sizing of the images they draw into, the words they hand to the rasteriser's registers, and
// the matrices of their placements.

#include "core/base/Box.h"
#include "core/base/Quaternion.h"
#include "core/base/Types.h"

#include <bit>

// Whether every coordinate of the box is a finite number. An empty box can be finite: callers that need one
// that holds something test IsEmpty() as well.
inline BOOL renIsFiniteBox(const Box3f &box) {
  return mthIsFiniteVector(box.GetMin()) && mthIsFiniteVector(box.GetMax());
}

// A float side truncated to a whole number of pixels inside [iMin, iMax]; what is no number gets iMin. The
// upper bound is compared as a float, so a side past the integer range never reaches the conversion.
inline INDEX renClampedSize(FLOAT f, INDEX iMin, INDEX iMax) {
  if (!(f >= FLOAT(iMin))) return iMin;
  if (f >= FLOAT(iMax)) return iMax;
  return INDEX(f);
}

// The register component that carries a 32-bit word (a colour, a flag or an integer) as its bits.
inline FLOAT renRegisterWord(ULONG ul) {
  return std::bit_cast<FLOAT>(ul);
}

// The 3x4 matrix of a placement (mthMatrixFromPlacement) as a value.
inline Matrix34f renPlacementMatrix(const QuatVect &qv) {
  Matrix34f m;
  mthMatrixFromPlacement(m, qv);
  return m;
}
