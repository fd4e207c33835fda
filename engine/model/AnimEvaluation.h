#pragma once
// Envelope evaluation: for a query of target names, the position, rotation, strength and colour that the
// current queue's samples (AnimQueue.h) blend for them. Each played animation contributes with its weight
// into a list's temporary value; each list's temporary is faded into the result with the list's weight,
// oldest list first; then the queue's motion handlers may adjust the results.
//
//   CEvaluationQuery eq;                  // names sorted by identifier address, evaluators parallel
//   eq.eq_aidEnvelopes.Push(idBone);
//   CRotationEval re;                     // temporary and result start as the caller's default
//   re.er_vDefault = re.er_vTemporary = re.er_vResult = qRest;
//   eq.eq_areRotations.Push(re);
//   aniEvaluate(eq);                      // between aniBeginEvaluation and aniEndEvaluation
//
// A kind is evaluated only when its evaluator array is exactly as long as the names.

#include "core/base/Ident.h"
#include "core/base/Quaternion.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"

struct CPositionEval {
  MD_DECLARE_STRUCT(CPositionEval)
public:
  Vector3f er_vDefault = {0, 0, 0};
  Vector3f er_vTemporary = {0, 0, 0};
  Vector3f er_vResult = {0, 0, 0};
};
struct CRotationEval {
  MD_DECLARE_STRUCT(CRotationEval)
public:
  Quaternion4f er_vDefault = Quaternion4f::Identity();
  Quaternion4f er_vTemporary = Quaternion4f::Identity();
  Quaternion4f er_vResult = Quaternion4f::Identity();
};
struct CStrengthEval {
  MD_DECLARE_STRUCT(CStrengthEval)
public:
  FLOAT er_vDefault = 0.0f;
  FLOAT er_vTemporary = 0.0f;
  FLOAT er_vResult = 0.0f;
};
struct CColorEval {
  MD_DECLARE_STRUCT(CColorEval)
public:
  COLOR er_vDefault = 0;
  COLOR er_vTemporary = 0;
  COLOR er_vResult = 0;
};

struct CEvaluationQuery {
  MD_DECLARE_STRUCT(CEvaluationQuery)
public:
  CStaticStackArray<IDENT> eq_aidEnvelopes; // sorted by identifier address, ascending
  CStaticStackArray<CPositionEval> eq_apePositions;
  CStaticStackArray<CRotationEval> eq_areRotations;
  CStaticStackArray<CStrengthEval> eq_aseStrengths;
  CStaticStackArray<CColorEval> eq_aceColors;
  // Reference lengths; when as long as the names, positions come from the length-relative envelopes.
  CStaticStackArray<FLOAT> eq_afPosLengths;

  // All six counts to 0; the storage stays.
  void Clear();
};

// Adjusts the results of an evaluation after the animations have been blended; listed in a queue's
// motion handlers by whoever attaches it.
class CMotionHandler : public CObject {
  MD_DECLARE_CLASS(CMotionHandler)
public:
  CMotionHandler();
  ~CMotionHandler() override;

  // When sampling begins and ends; nothing here.
  virtual void Prepare();
  virtual void Finish();
  // After each query's blend. Here: the per-channel adjustments below for every name and every channel the
  // query asks for; TRUE when any of them answered TRUE.
  virtual BOOL Evaluate(CEvaluationQuery &eq);
  // The same call under the name the pose code uses; bit 0 of the answer says whether anything changed.
  BOOL Apply(CEvaluationQuery &eq) { return Evaluate(eq); }
  // FALSE and no change here.
  virtual BOOL AdjustPosition(IDENT idEnvelope, CPositionEval &pe, Vector3f &vResult);
  virtual BOOL AdjustRotation(IDENT idEnvelope, CRotationEval &re, Quaternion4f &qResult);
  virtual BOOL AdjustStrength(IDENT idEnvelope, CStrengthEval &se, FLOAT &fResult);
  virtual BOOL AdjustColor(IDENT idEnvelope, CColorEval &ce, COLOR &colResult);
  virtual BOOL AdjustPositionWithLength(IDENT idEnvelope, CPositionEval &pe, Vector3f &vResult, FLOAT fLength);
};

// Evaluates a query against the current queue's samples, then gives it to the queue's motion handlers.
// Outside a sampling nothing is blended.
void aniEvaluate(CEvaluationQuery &eq);
// One strength channel: the default in, the blended strength out.
void aniEvaluateStrength(FLOAT fDefault, IDENT idEnvelope, FLOAT &fResult);

// The rotation blend of the evaluation: b is turned to a's hemisphere; close rotations blend linearly, others
// spherically; the result is not normalised.
Quaternion4f aniBlendRotations(const Quaternion4f &qA, const Quaternion4f &qB, FLOAT fT);
// The colour blend of the evaluation: channel-wise, at t × 255 rounded half to even (t limited to 0..1).
COLOR aniBlendColors(COLOR colA, COLOR colB, FLOAT fT);
