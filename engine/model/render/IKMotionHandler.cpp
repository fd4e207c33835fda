/*
 * Overwrites the envelope results of an evaluation query with the placements stored in
 * ikmh_aikeEnvelopeData, matched by identifier; the limits, axes, bone lengths and effectors are
 * registered as members but not read here.
 */
#include "engine/model/render/IKMotionHandler.h"

#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "engine/model/render/ModelInstance.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CIKEnvelopeData, void, 5, MDO_CREATABLE)
MD_MEMBER(ike_idEnvelope, "1")
MD_MEMBER(ike_qvEnvelope, "2")
MD_MEMBER(ike_qOld, "5")
MD_MEMBER(ike_fBoneLength, "3")
MD_MEMBER(ike_vMinLimit, "6")
MD_MEMBER(ike_vMaxLimit, "7")
MD_MEMBER(ike_abIKControlledAxis, "8")
MD_MEMBER(ike_vEffectorLocal, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CIKMotionHandler, CMotionHandler, 2, MDO_CREATABLE)
MD_MEMBER(ikmh_aikeEnvelopeData, "1")
MD_MEMBER(ikmh_idWorldEnvelope, "2")
MD_MEMBER(ikmh_pmi, "3")
MD_END_CLASS();

BOOL CIKMotionHandler::Evaluate(CEvaluationQuery &eq) {
  const INDEX ctNames = eq.eq_aidEnvelopes.Count();
  // A result array takes part only when it has one slot per name, since iName indexes it too: with
  // 4 names and 0 rotations, only positions are written.
  const bool bPositions = eq.eq_apePositions.Count() == ctNames;
  const bool bRotations = eq.eq_areRotations.Count() == ctNames;
  BOOL bMatched = FALSE;
  for (INDEX iName = 0; iName < ctNames; iName++) {
    const IDENT id = eq.eq_aidEnvelopes[iName];
    for (const CIKEnvelopeData &ike : ikmh_aikeEnvelopeData) {
      if (ike.ike_idEnvelope != id) continue;
      if (bPositions) eq.eq_apePositions[iName].er_vResult = ike.ike_qvEnvelope.v;
      if (bRotations) eq.eq_areRotations[iName].er_vResult = ike.ike_qvEnvelope.q;
      // A match counts even when neither kind of result is written.
      bMatched = TRUE;
    }
  }
  return bMatched;
}
