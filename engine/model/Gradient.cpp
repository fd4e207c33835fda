/*
 * Turns a ratio into a colour by blending the two keys around it. AddKey inserts each key by its
 * ratio, and GetColor relies on that order: it walks the array once and stops at the first segment
 * that fits.
 */
#include "engine/model/Gradient.h"

#include "core/meta/Registration.h"
#include "engine/gfx/ColorFunctions.h"

#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CColorKeyFrame, void, 1, MDO_CREATABLE)
  MD_MEMBER(ckf_fRatio, "1").Label("Ratio")
  MD_MEMBER(ckf_colColor, "2").Label("Color").Type("COLOR")
MD_END_CLASS();

MD_BEGIN_CLASS(CGradient, void, 2, MDO_CREATABLE)
  MD_MEMBER(grad_ackfColorKeyFrames, "2")
MD_END_CLASS();

CGradient::CGradient() { grad_ackfColorKeyFrames.Push(CColorKeyFrame{}); }

CGradient::CGradient(COLOR col) { grad_ackfColorKeyFrames.Push(CColorKeyFrame{0.0f, col}); }

COLOR CGradient::GetColor(FLOAT fRatio) const {
  const INDEX ct = grad_ackfColorKeyFrames.Count();
  if (ct == 0) return GRAD_MISSING_COLOR;
  const CColorKeyFrame &ckfFirst = grad_ackfColorKeyFrames[0];
  const CColorKeyFrame &ckfLast = grad_ackfColorKeyFrames[ct - 1];
  // A single key answers for any ratio, even one that is no number, so the search below has at
  // least two keys.
  if (ct == 1 || fRatio <= ckfFirst.ckf_fRatio) return ckfFirst.ckf_colColor;
  if (fRatio >= ckfLast.ckf_fRatio) return ckfLast.ckf_colColor;
  for (INDEX i = 1; i < ct; i++) {
    const CColorKeyFrame &ckfA = grad_ackfColorKeyFrames[i - 1];
    const CColorKeyFrame &ckfB = grad_ackfColorKeyFrames[i];
    // With keys at 0, 0.5, 0.5 and 1, ratio 0.5 ends at the second key and takes its colour; a
    // ratio just above blends from the third. The negation also skips a key whose ratio is no
    // number.
    if (!(ckfB.ckf_fRatio >= fRatio)) continue;
    FLOAT fT = (fRatio - ckfA.ckf_fRatio) / (ckfB.ckf_fRatio - ckfA.ckf_fRatio);
    // Sorted keys keep the factor within 0..1; keys read unsorted from a file must not make it leave the
    // blend's range (or be no number at all).
    if (!(fT >= 0.0f)) fT = 0.0f;
    if (fT > 1.0f) fT = 1.0f;
    return colLerp(ckfA.ckf_colColor, ckfB.ckf_colColor, INDEX(std::nearbyint(fT * 255.0f)));
  }
  // A ratio that is no number gets here, as it fails each comparison above.
  return GRAD_MISSING_COLOR;
}

INDEX CGradient::AddKey(FLOAT fRatio, COLOR col) {
  INDEX iNew = grad_ackfColorKeyFrames.Count();
  for (INDEX i = 0; i < grad_ackfColorKeyFrames.Count(); i++) {
    // Adding 0.5 to keys 0, 0.5 and 1 gives index 2; a ratio that is no number goes to the end.
    if (grad_ackfColorKeyFrames[i].ckf_fRatio > fRatio) {
      iNew = i;
      break;
    }
  }
  grad_ackfColorKeyFrames.Insert(iNew, CColorKeyFrame{fRatio, col});
  return iNew;
}

BOOL CGradient::IsEqual(const CGradient &grad) const {
  if (grad.grad_ackfColorKeyFrames.Count() != grad_ackfColorKeyFrames.Count()) return FALSE;
  for (INDEX i = 0; i < grad_ackfColorKeyFrames.Count(); i++) {
    const CColorKeyFrame &ckfA = grad_ackfColorKeyFrames[i];
    const CColorKeyFrame &ckfB = grad.grad_ackfColorKeyFrames[i];
    // Exact comparison, in array order: a key whose ratio is no number makes a gradient unequal
    // even to itself.
    if (ckfA.ckf_fRatio != ckfB.ckf_fRatio || ckfA.ckf_colColor != ckfB.ckf_colColor) return FALSE;
  }
  return TRUE;
}
