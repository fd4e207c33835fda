/*
 * Blends the samples gathered by aniBeginEvaluation into the values of a query. aniEvaluate walks
 * the lists from oldest to newest; EvaluateSample pairs the query's names with an animation's
 * lookup rows, EvaluateName interpolates between two keys and mixes the value into er_vTemporary,
 * and FadeInList carries the temporaries into er_vResult. The motion handlers then see the blended
 * query. Callers set temporary and result beforehand, since both are starting points of a blend
 * and aniEvaluate does not reset them.
 */
#include "engine/model/AnimEvaluation.h"

#include "core/base/CodeGuard.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/model/AnimSampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CPositionEval, void, 1, MDO_CREATABLE)
MD_MEMBER(er_vDefault, "1")
MD_MEMBER(er_vTemporary, "2")
MD_MEMBER(er_vResult, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(CRotationEval, void, 1, MDO_CREATABLE)
MD_MEMBER(er_vDefault, "1")
MD_MEMBER(er_vTemporary, "2")
MD_MEMBER(er_vResult, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(CStrengthEval, void, 1, MDO_CREATABLE)
MD_MEMBER(er_vDefault, "1")
MD_MEMBER(er_vTemporary, "2")
MD_MEMBER(er_vResult, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(CColorEval, void, 1, MDO_CREATABLE)
MD_MEMBER(er_vDefault, "1").Type("COLOR")
MD_MEMBER(er_vTemporary, "2").Type("COLOR")
MD_MEMBER(er_vResult, "3").Type("COLOR")
MD_END_CLASS();

MD_BEGIN_CLASS(CEvaluationQuery, void, 1, MDO_CREATABLE)
MD_MEMBER(eq_aidEnvelopes, "1")
MD_MEMBER(eq_apePositions, "2")
MD_MEMBER(eq_areRotations, "3")
MD_MEMBER(eq_aseStrengths, "4")
MD_MEMBER(eq_aceColors, "5")
MD_MEMBER(eq_afPosLengths, "6")
MD_END_CLASS();

MD_BEGIN_CLASS(CMotionHandler, void, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

std::uintptr_t AddressOf(const IDENT &id) { return reinterpret_cast<std::uintptr_t>(id.ConstData()); }

Vector3f Lerp(const Vector3f &vA, const Vector3f &vB, FLOAT fT) {
  return {vA.x + (vB.x - vA.x) * fT, vA.y + (vB.y - vA.y) * fT, vA.z + (vB.z - vA.z) * fT};
}
FLOAT Lerp(FLOAT fA, FLOAT fB, FLOAT fT) { return fA + (fB - fA) * fT; }

// The two keys around a sample and how far between them it lies.
struct CKeyPair {
  INDEX kp_iKey = 0;
  INDEX kp_iNext = 0;
  FLOAT kp_fT = 0.0f;
};

// Needs at least one key, which EnvelopeAt ensures. Example: a looping play with keys at frames 0,
// 10 and 20 and a loop length of 30, sampled at 25, pairs key 2 with key 0; the span is 30 - 20 +
// 0 = 10 and kp_fT is 0.5.
template <class Frame>
CKeyPair KeyPairOf(const CAnimEnvelope &ae, const CStaticArray<Frame> &aaf, const CAnimSample &as) {
  CKeyPair kp;
  const INDEX ctKeys = aaf.Count();
  kp.kp_iKey = FindKeyFrame(ae, aaf, as.as_iFrame);
  kp.kp_iNext = kp.kp_iKey + 1;
  // Past the last key a looping play heads back to the first key, while any other play pairs the
  // last key with itself and so holds its value.
  if (kp.kp_iNext >= ctKeys) kp.kp_iNext = (as.as_ulFlags & PAF_LOOPING) ? 0 : ctKeys - 1;
  const Frame *paf = aaf.begin();
  const FLOAT fI = FLOAT(paf[kp.kp_iKey].af_iFrameNumber);
  const FLOAT fJ = FLOAT(paf[kp.kp_iNext].af_iFrameNumber);
  FLOAT fSpan = 0.0f;
  if (fJ > fI) {
    fSpan = fJ - fI;
  } else if (as.as_iLoopLength != 0) {
    // From the last key round to the first.
    fSpan = FLOAT(as.as_iLoopLength) - fI + fJ;
  }
  if (fSpan != 0.0f) kp.kp_fT = (as.as_fFrame - fI) / fSpan;
  // A frame outside the keys holds the nearest key instead of running the line on past it.
  if (!(kp.kp_fT >= 0.0f)) kp.kp_fT = 0.0f;
  if (kp.kp_fT > 1.0f) kp.kp_fT = 1.0f;
  return kp;
}

// The envelope at a lookup index, when it is of the kind the index was stored for.
template <class Envelope> const Envelope *EnvelopeAt(const CAnimation &an, INDEX iEnvelope, AnimEnvelopeType eType) {
  if (iEnvelope < 0 || iEnvelope >= an.an_caeAnimEnvelopes.Count()) return nullptr;
  const CAnimEnvelope *pae = an.an_caeAnimEnvelopes.begin()[iEnvelope];
  // The kind has to be compared before the cast below, which does no check of its own.
  if (pae == nullptr || pae->GetEnvelopeType() != eType) return nullptr;
  const Envelope *pe = static_cast<const Envelope *>(pae);
  // An envelope without keys counts as absent, since KeyPairOf reads a key without looking at the
  // count.
  return pe->ae_aafKeyFrames.Count() > 0 ? pe : nullptr;
}

// The kinds a query asks for.
struct CQueryKinds {
  bool qk_bPositions = false;
  bool qk_bLengths = false;
  bool qk_bRotations = false;
  bool qk_bStrengths = false;
  bool qk_bColors = false;
};

// An evaluator array of another length switches its kind off, so the loops can index the arrays by
// name without a range check. With no names the loops have nothing to visit.
CQueryKinds KindsOf(const CEvaluationQuery &eq) {
  const INDEX ct = eq.eq_aidEnvelopes.Count();
  CQueryKinds qk;
  qk.qk_bPositions = eq.eq_apePositions.Count() == ct;
  qk.qk_bLengths = eq.eq_afPosLengths.Count() == ct;
  qk.qk_bRotations = eq.eq_areRotations.Count() == ct;
  qk.qk_bStrengths = eq.eq_aseStrengths.Count() == ct;
  qk.qk_bColors = eq.eq_aceColors.Count() == ct;
  return qk;
}

// One sample's contribution to the temporaries of one name.
void EvaluateName(CEvaluationQuery &eq, const CQueryKinds &qk, INDEX iName, const EnvelopeLookup &el,
                  const CAnimSample &as) {
  // Each blend starts from what earlier samples left. From a temporary of 0, a value of 10 at
  // weight 1 gives 10 and a following 20 at weight 0.5 gives 15, so the order matters.
  const CAnimation &an = *as.as_pan;
  const FLOAT fW = as.as_fWeight;
  if (qk.qk_bPositions) {
    CPositionEval &pe = eq.eq_apePositions.begin()[iName];
    // With lengths asked for, the AET_POSITION envelope is not a fallback: without an
    // AET_POSLENGTH envelope the position stays as it was.
    if (qk.qk_bLengths) {
      const CVec3LenAnimEnvelope *pae =
          EnvelopeAt<CVec3LenAnimEnvelope>(an, el.el_aiEnvIndices[AET_POSLENGTH], AET_POSLENGTH);
      if (pae != nullptr) {
        const CKeyPair kp = KeyPairOf(*pae, pae->ae_aafKeyFrames, as);
        // Rescales the keys to the query's length: a length of 2 with an ae_fOneOverLength of 0.25
        // halves them.
        const FLOAT fScale = eq.eq_afPosLengths.begin()[iName] * pae->ae_fOneOverLength;
        const Vector3f &vI = pae->ae_aafKeyFrames.begin()[kp.kp_iKey].af_Value;
        const Vector3f &vJ = pae->ae_aafKeyFrames.begin()[kp.kp_iNext].af_Value;
        const Vector3f v = Lerp(vI * fScale, vJ * fScale, kp.kp_fT);
        pe.er_vTemporary = Lerp(pe.er_vTemporary, v, fW);
      }
    } else {
      const CVec3AnimEnvelope *pae = EnvelopeAt<CVec3AnimEnvelope>(an, el.el_aiEnvIndices[AET_POSITION], AET_POSITION);
      if (pae != nullptr) {
        const CKeyPair kp = KeyPairOf(*pae, pae->ae_aafKeyFrames, as);
        const Vector3f v = Lerp(pae->ae_aafKeyFrames.begin()[kp.kp_iKey].af_Value,
                                pae->ae_aafKeyFrames.begin()[kp.kp_iNext].af_Value, kp.kp_fT);
        pe.er_vTemporary = Lerp(pe.er_vTemporary, v, fW);
      }
    }
  }
  if (qk.qk_bRotations) {
    const CQuatAnimEnvelope *pae = EnvelopeAt<CQuatAnimEnvelope>(an, el.el_aiEnvIndices[AET_ROTATION], AET_ROTATION);
    if (pae != nullptr) {
      CRotationEval &re = eq.eq_areRotations.begin()[iName];
      const CKeyPair kp = KeyPairOf(*pae, pae->ae_aafKeyFrames, as);
      const Quaternion4f q = aniBlendRotations(pae->ae_aafKeyFrames.begin()[kp.kp_iKey].af_Value,
                                               pae->ae_aafKeyFrames.begin()[kp.kp_iNext].af_Value, kp.kp_fT);
      re.er_vTemporary = aniBlendRotations(re.er_vTemporary, q, fW);
    }
  }
  if (qk.qk_bStrengths) {
    const CFloatAnimEnvelope *pae = EnvelopeAt<CFloatAnimEnvelope>(an, el.el_aiEnvIndices[AET_STRENGTH], AET_STRENGTH);
    if (pae != nullptr) {
      CStrengthEval &se = eq.eq_aseStrengths.begin()[iName];
      const CKeyPair kp = KeyPairOf(*pae, pae->ae_aafKeyFrames, as);
      const FLOAT f = Lerp(pae->ae_aafKeyFrames.begin()[kp.kp_iKey].af_Value,
                           pae->ae_aafKeyFrames.begin()[kp.kp_iNext].af_Value, kp.kp_fT);
      se.er_vTemporary = Lerp(se.er_vTemporary, f, fW);
    }
  }
  if (qk.qk_bColors) {
    const CColorAnimEnvelope *pae = EnvelopeAt<CColorAnimEnvelope>(an, el.el_aiEnvIndices[AET_COLOR], AET_COLOR);
    if (pae != nullptr) {
      CColorEval &ce = eq.eq_aceColors.begin()[iName];
      const CKeyPair kp = KeyPairOf(*pae, pae->ae_aafKeyFrames, as);
      const COLOR col = aniBlendColors(pae->ae_aafKeyFrames.begin()[kp.kp_iKey].af_Value,
                                       pae->ae_aafKeyFrames.begin()[kp.kp_iNext].af_Value, kp.kp_fT);
      ce.er_vTemporary = aniBlendColors(ce.er_vTemporary, col, fW);
    }
  }
}

// One sample against the whole query: names and lookup rows are both sorted by identifier address, so one
// merged pass pairs them.
void EvaluateSample(CEvaluationQuery &eq, const CQueryKinds &qk, const CAnimSample &as) {
  // A name out of order can be stepped over and then keeps its temporaries. Of two equal names the
  // first takes the row, because both indices advance on a match.
  const INDEX ctNames = eq.eq_aidEnvelopes.Count();
  const IDENT *pidNames = eq.eq_aidEnvelopes.begin();
  const CStaticStackArray<EnvelopeLookup> &ael = as.as_pan->an_aelEnvelopeLookupTable;
  const EnvelopeLookup *pel = ael.begin();
  const INDEX ctRows = ael.Count();
  INDEX iName = 0;
  INDEX iRow = 0;
  while (iName < ctNames && iRow < ctRows) {
    const std::uintptr_t uName = AddressOf(pidNames[iName]);
    const std::uintptr_t uRow = AddressOf(pel[iRow].el_idEnvelopeName);
    if (uName < uRow) {
      iName++;
    } else if (uRow < uName) {
      iRow++;
    } else {
      EvaluateName(eq, qk, iName, pel[iRow], as);
      iName++;
      iRow++;
    }
  }
}

// A list's temporaries faded into the results with the list's weight.
void FadeInList(CEvaluationQuery &eq, const CQueryKinds &qk, FLOAT fWeight) {
  // Example: an older list at full weight leaves a result of 10; a newer one with a temporary of
  // 20 and weight 0.25 moves it to 10 + 10 × 0.25 = 12.5.
  const INDEX ct = eq.eq_aidEnvelopes.Count();
  // Weights above 1 are normal here, as a list's age keeps growing past its fade time, so they are
  // treated as full instead of extrapolating.
  const bool bFull = fWeight >= 1.0f;
  for (INDEX i = 0; i < ct; i++) {
    if (qk.qk_bPositions) {
      CPositionEval &pe = eq.eq_apePositions.begin()[i];
      pe.er_vResult = bFull ? pe.er_vTemporary : Lerp(pe.er_vResult, pe.er_vTemporary, fWeight);
    }
    if (qk.qk_bRotations) {
      CRotationEval &re = eq.eq_areRotations.begin()[i];
      re.er_vResult = bFull ? re.er_vTemporary : aniBlendRotations(re.er_vResult, re.er_vTemporary, fWeight);
    }
    if (qk.qk_bStrengths) {
      CStrengthEval &se = eq.eq_aseStrengths.begin()[i];
      se.er_vResult = bFull ? se.er_vTemporary : Lerp(se.er_vResult, se.er_vTemporary, fWeight);
    }
    // A colour result is taken over from a list at full weight and left alone by a list that is
    // still fading in.
    if (qk.qk_bColors && bFull) {
      CColorEval &ce = eq.eq_aceColors.begin()[i];
      ce.er_vResult = ce.er_vTemporary;
    }
  }
}

// The one query that aniEvaluateStrength reuses, which keeps its storage between calls. A motion
// handler must not call aniEvaluateStrength while this query is being evaluated, as the call would
// empty it.
CEvaluationQuery &StrengthQuery() {
  static CEvaluationQuery s_eq;
  return s_eq;
}

} // namespace

void CEvaluationQuery::Clear() {
  eq_aidEnvelopes.ssa_ctUsed = 0;
  eq_apePositions.ssa_ctUsed = 0;
  eq_areRotations.ssa_ctUsed = 0;
  eq_aseStrengths.ssa_ctUsed = 0;
  eq_aceColors.ssa_ctUsed = 0;
  eq_afPosLengths.ssa_ctUsed = 0;
}

// At fT 1 the result is qB or its negation, which is the same rotation. Example: with a dot
// product of 0 and fT 0.5, fTheta is π/2 and both factors are sin(π/4) = 0.707.
Quaternion4f aniBlendRotations(const Quaternion4f &qA, const Quaternion4f &qB, FLOAT fT) {
  Quaternion4f qTo = qB;
  FLOAT fDot = mthDot(qA, qB);
  // q and -q are the same rotation; a negative dot product means the long way round, so the
  // target's sign is flipped.
  if (fDot < 0.0f) {
    qTo = {-qB.x, -qB.y, -qB.z, -qB.w};
    fDot = -fDot;
  }
  FLOAT fA = 1.0f - fT;
  FLOAT fB = fT;
  // Near a dot product of 1 the sine goes to 0 and its inverse grows without bound. The limit also
  // keeps values above 1 away from acos, which would return NaN.
  if (fDot < 0.99f) {
    const FLOAT fTheta = std::acos(fDot);
    const FLOAT fOoSin = 1.0f / std::sin(fTheta);
    fA = std::sin((1.0f - fT) * fTheta) * fOoSin;
    fB = std::sin(fT * fTheta) * fOoSin;
  }
  return {qA.x * fA + qTo.x * fB, qA.y * fA + qTo.y * fB, qA.z * fA + qTo.z * fB, qA.w * fA + qTo.w * fB};
}

// The end cases return a colour unchanged; between them, fT 0.5 gives 127.5 and so step 128.
COLOR aniBlendColors(COLOR colA, COLOR colB, FLOAT fT) {
  if (!(fT > 0.0f)) return colA;
  if (fT >= 1.0f) return colB;
  // The default rounding mode rounds half to even.
  return colLerp(colA, colB, INDEX(std::nearbyint(fT * 255.0f)));
}

void aniEvaluate(CEvaluationQuery &eq) {
  CAnimSampling &asg = aniGetSampling();
  // With no sampling open the query keeps the values it came with, and no handler runs.
  if (asg.asg_paqi == nullptr) return;
  const CQueryKinds qk = KindsOf(eq);
  const CListSample *pls = asg.asg_alsLists.begin();
  const CAnimSample *pas = asg.asg_aasSamples.begin();
  // The lists are stored newest first, so counting down lets newer lists fade in over older ones.
  for (INDEX iList = asg.asg_alsLists.Count() - 1; iList >= 0; iList--) {
    const CListSample &ls = pls[iList];
    for (INDEX iSample = 0; iSample < ls.ls_ctSamples; iSample++) {
      EvaluateSample(eq, qk, pas[ls.ls_iFirstSample + iSample]);
    }
    FadeInList(eq, qk, ls.ls_fFadeWeight);
  }
  for (CMotionHandler *pmh : asg.asg_paqi->aq_amhMotionHandlers) {
    if (pmh != nullptr) pmh->Evaluate(eq);
  }
}

void aniEvaluateStrength(FLOAT fDefault, IDENT idEnvelope, FLOAT &fResult) {
  CEvaluationQuery &eq = StrengthQuery();
  eq.Clear();
  eq.eq_aidEnvelopes.Push(idEnvelope);
  CStrengthEval se;
  // All three take the default, so an envelope that nothing animates returns fDefault unless a
  // handler changes it.
  se.er_vDefault = se.er_vTemporary = se.er_vResult = fDefault;
  eq.eq_aseStrengths.Push(se);
  aniEvaluate(eq);
  fResult = eq.eq_aseStrengths[0].er_vResult;
}

// ---------------------------------------------------------------------------------------------------------
// The motion handler's defaults.

CMotionHandler::CMotionHandler() = default;

CMotionHandler::~CMotionHandler() = default;

void CMotionHandler::Prepare() {}

void CMotionHandler::Finish() {}

// The result passed to each adjustment is the evaluator's own er_vResult, so writing to it changes
// the query at once. Joining the answers with |= keeps an early TRUE from skipping the later
// adjustments.
BOOL CMotionHandler::Evaluate(CEvaluationQuery &eq) {
  const CQueryKinds qk = KindsOf(eq);
  const INDEX ct = eq.eq_aidEnvelopes.Count();
  BOOL bChanged = FALSE;
  for (INDEX i = 0; i < ct; i++) {
    const IDENT id = eq.eq_aidEnvelopes[i];
    if (qk.qk_bPositions) {
      CPositionEval &pe = eq.eq_apePositions[i];
      if (qk.qk_bLengths) {
        bChanged |= AdjustPositionWithLength(id, pe, pe.er_vResult, eq.eq_afPosLengths[i]);
      } else {
        bChanged |= AdjustPosition(id, pe, pe.er_vResult);
      }
    }
    if (qk.qk_bRotations) bChanged |= AdjustRotation(id, eq.eq_areRotations[i], eq.eq_areRotations[i].er_vResult);
    if (qk.qk_bStrengths) bChanged |= AdjustStrength(id, eq.eq_aseStrengths[i], eq.eq_aseStrengths[i].er_vResult);
    if (qk.qk_bColors) bChanged |= AdjustColor(id, eq.eq_aceColors[i], eq.eq_aceColors[i].er_vResult);
  }
  return bChanged;
}

BOOL CMotionHandler::AdjustPosition(IDENT, CPositionEval &, Vector3f &) { return FALSE; }
BOOL CMotionHandler::AdjustRotation(IDENT, CRotationEval &, Quaternion4f &) { return FALSE; }
BOOL CMotionHandler::AdjustStrength(IDENT, CStrengthEval &, FLOAT &) { return FALSE; }
BOOL CMotionHandler::AdjustColor(IDENT, CColorEval &, COLOR &) { return FALSE; }
BOOL CMotionHandler::AdjustPositionWithLength(IDENT, CPositionEval &, Vector3f &, FLOAT) { return FALSE; }
