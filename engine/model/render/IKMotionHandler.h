#pragma once
// The inverse-kinematics motion handler: after a model instance's animations are blended it replaces the
// placement of named envelopes with the ones its data holds. Solving the chain (filling the placements from
// the limits, axes, bone lengths and effectors) is the owner's job; the handler only applies the result.

#include "core/base/Ident.h"
#include "core/base/Quaternion.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "engine/model/AnimEvaluation.h"

class CModelInstance;

// One envelope under inverse-kinematics control.
struct CIKEnvelopeData {
  MD_DECLARE_STRUCT(CIKEnvelopeData)
public:
  IDENT ike_idEnvelope;
  QuatVect ike_qvEnvelope;   // the placement applied: rotation, then position
  Quaternion4f ike_qOld;     // the previous rotation
  FLOAT ike_fBoneLength;
  Vector3f ike_vMinLimit;    // heading, pitch, banking
  Vector3f ike_vMaxLimit;
  BOOL ike_abIKControlledAxis[3];
  Vector3f ike_vEffectorLocal; // in the envelope's own space

  // Sets only the name (to the empty identifier); the rest is the solver's to fill.
  CIKEnvelopeData() {}
};

class CIKMotionHandler : public CMotionHandler {
  MD_DECLARE_CLASS(CIKMotionHandler)
public:
  CStaticStackArray<CIKEnvelopeData> ikmh_aikeEnvelopeData;
  IDENT ikmh_idWorldEnvelope;
  CModelInstance *ikmh_pmi = nullptr; // set by whoever attaches the handler

  // For each name of the query, every entry of that name (later entries win) sets the position and rotation
  // results, each when the query asks for that kind; TRUE when an entry matched.
  BOOL Evaluate(CEvaluationQuery &eq) override;
};
