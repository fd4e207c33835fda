#pragma once
// Colour gradients: a ratio mapped to a COLOR through keys sorted by ratio (keys of equal ratio may follow
// each other). Held by value in their owners, which sample them with GetColor; the gradient editor of the
// GUI edits the key array in place through its data path.
//
//   CGradient grad(0xFF000000);            // one black key at 0
//   grad.AddKey(1.0f, 0xFFFFFFFF);
//   COLOR col = grad.GetColor(0.5f);       // grey
//
// Keys read from a file may be unsorted, non-finite or missing: GetColor stays defined for any of them.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

// What GetColor gives when it finds no key to take a colour from: opaque magenta, which nobody picks.
inline constexpr COLOR GRAD_MISSING_COLOR = 0xFFFF00FF;

struct CColorKeyFrame {
  MD_DECLARE_STRUCT(CColorKeyFrame)
public:
  FLOAT ckf_fRatio = 0.0f;
  COLOR ckf_colColor = 0xFFFFFFFF;
};

struct CGradient {
  MD_DECLARE_STRUCT(CGradient)
public:
  CGradient();
  explicit CGradient(COLOR col);

  COLOR GetColor(FLOAT fRatio) const;
  // Before the first key of a greater ratio (after the keys of an equal one), else at the end; the new key's
  // index.
  INDEX AddKey(FLOAT fRatio, COLOR col);
  // The same count of keys and every key of the same ratio and colour.
  BOOL IsEqual(const CGradient &grad) const;

  CStaticStackArray<CColorKeyFrame> grad_ackfColorKeyFrames;
};
