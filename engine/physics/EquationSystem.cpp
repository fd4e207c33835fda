/*
 * Looks up body placements for the joints and tells a joint whether its rows fit before it writes
 * them.
 */
#include "engine/physics/EquationSystem.h"

#include "engine/physics/Body.h"

QuatVect CEquationSystem::GetBodyPlacement(const CBody *pbo) const {
  if (pbo == nullptr) return QuatVect::Identity();
  return eqs_mBodyPlacements.GetPlacement(pbo->bo_iSolverIndex);
}

BOOL CEquationSystem::HasRoom(INDEX ct) const {
  if (eqs_iEquation < 0 || ct < 0) return FALSE;
  const INDEX ctRows = eqs_iEquation + ct;
  // Six columns hold one body's linear and angular coefficients; from row 4 with ct = 12, both
  // matrices need 16 rows.
  const bool bJacobians = eqs_mJacobianSrc.Columns() >= 6 && eqs_mJacobianSrc.Rows() >= ctRows &&
                          eqs_mJacobianDst.Columns() >= 6 && eqs_mJacobianDst.Rows() >= ctRows;
  const bool bVectors = eqs_vRhs.Count() >= ctRows && eqs_vLow.Count() >= ctRows && eqs_vHigh.Count() >= ctRows &&
                        eqs_vCsp.Count() >= ctRows && eqs_vCfm.Count() >= ctRows;
  return bJacobians && bVectors;
}
