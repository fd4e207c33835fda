/*
 * Builds the turret's equations for a step, and creates and draws the joint from its template.
 * CTwoAxisJoint writes the four fixed rows and returns the world axes and angles, from which the
 * two limits append their own rows. The template holds its limits in degrees, the joint in
 * radians.
 */
#include "engine/physics/TurretJoint.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/TwoLimitDrawing.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CTurretJoint, CJoint, 2, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_jolAxisLimit, "3")
  MD_MEMBER(jo_afSolution, "4")
  MD_MEMBER(jo_uwActiveEquation, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CTurretJointTemplate, CJointTemplate, 1, MDO_CREATABLE)
  MD_MEMBER(jt_fLimitLo_H, "1").Label("Limit Low H")
  MD_MEMBER(jt_fLimitHi_H, "2").Label("Limit High H")
  MD_MEMBER(jt_fLimitLo_P, "3").Label("Limit Low P")
  MD_MEMBER(jt_fLimitHi_P, "4").Label("Limit High P")
  MD_DISPLAY_NAME("Turret joint")
MD_END_CLASS();

namespace {

// The turret corrects its anchor and axes by this share each step; it is the global setting's default but
// does not follow that setting.
constexpr FLOAT PHY_TURRET_SP = 0.2f;
constexpr UWORD PHY_TURRET_FIXED_BITS = 0xF;

} // namespace

CTurretJoint::CTurretJoint() {
  for (CJointLimit &jol : jo_jolAxisLimit) {
    jol.jol_fLoStop = 0.0f;
    jol.jol_fHiStop = 0.0f;
  }
}

INDEX CTurretJoint::BuildEquations(CEquationSystem &eqs) {
  // BuildAxisEquations makes no check of its own, so this one must come first.
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r = eqs.eqs_iEquation;
  // The share over the step turns an error into a correcting speed: with a step of 0.02, k is 10
  // and an anchor error of 0.01 asks for a speed of 0.1.
  const CTwoAxisState tas = BuildAxisEquations(eqs, PHY_TURRET_SP / eqs.eqs_fStep);
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | PHY_TURRET_FIXED_BITS);

  // Rows are packed but bits are fixed: if the heading limit adds no row, the pitch limit starts
  // at row r + 4 and still counts its bits from 7.
  INDEX iRow = r + 4;
  jo_jolAxisLimit[0].AddAngularEquations(eqs, tas.tas_vCarrierAxis, tas.tas_fCarrierAngle, 0, jo_pboDst, iRow,
                                         jo_uwActiveEquation, 4);
  jo_jolAxisLimit[1].AddAngularEquations(eqs, tas.tas_vTurningAxis, tas.tas_fTurningAngle, 0, jo_pboDst, iRow,
                                         jo_uwActiveEquation, 7);
  return iRow - r;
}

// ---------------------------------------------------------------------------------------------------------
// The template.

CJoint *CTurretJointTemplate::CreateJoint() {
  CTurretJoint *pjo = memNew<CTurretJoint>();
  pjo->jo_jolAxisLimit[0].jol_fLoStop = jt_fLimitLo_H * PHY_DEGREES_TO_RADIANS;
  pjo->jo_jolAxisLimit[0].jol_fHiStop = jt_fLimitHi_H * PHY_DEGREES_TO_RADIANS;
  pjo->jo_jolAxisLimit[1].jol_fLoStop = jt_fLimitLo_P * PHY_DEGREES_TO_RADIANS;
  pjo->jo_jolAxisLimit[1].jol_fHiStop = jt_fLimitHi_P * PHY_DEGREES_TO_RADIANS;
  return pjo;
}

void CTurretJointTemplate::Render(const QuatVect &qvPlacement, COLOR col) {
  // The limits go in as degrees because phyRenderTwoLimitTemplate converts them itself.
  phyRenderTwoLimitTemplate(qvPlacement * jt_qvRelPlacement, col, jt_fLimitLo_H, jt_fLimitHi_H, jt_fLimitLo_P,
                            jt_fLimitHi_P);
}
