/*
 * Turns two downward ray probes into spring rows that keep a craft floating above the ground, and
 * adds rows that hold its attitude and drive it forwards and sideways. A build takes the source
 * body's placement from the equation system, derives the two angles, probes both jets and only
 * then writes rows, because a craft with no ground under either jet gets none. The probes leave
 * their distances in the joint, where the debug view reads them later. The template copies its
 * settings into a new joint and draws the jets at full reach, since it has no probe results.
 */
#include "engine/physics/HovercraftJoint.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Hull.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/TemplateDrawing.h"
#include "engine/physics/TwoAxisJoint.h"
#include "engine/render/DebugDraw.h"

#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CHovercraftJoint, CJoint, 12, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_jolHeadingLimit, "3")
  MD_MEMBER(jo_jolBankingLimit, "4")
  MD_MEMBER(jo_vHeadingAxis, "5")
  MD_MEMBER(jo_vBankingAxis, "6")
  MD_MEMBER(jo_fMaxFrontHeight, "12")
  MD_MEMBER(jo_fJetFrontOffset, "13")
  MD_MEMBER(jo_fMaxRearHeight, "15")
  MD_MEMBER(jo_fJetRearOffset, "16")
  MD_MEMBER(jo_fPropulsionJetVel, "9")
  MD_MEMBER(jo_fMaxPropulsionJetForce, "10")
  MD_MEMBER(jo_bPropulsionVelUpdated, "27").Type("BOOL")
  MD_MEMBER(jo_fMaxSideJetForce, "21")
  MD_MEMBER(jo_fSideJetVel, "22")
  MD_MEMBER(jo_bSideJetVelUpdated, "28").Type("BOOL")
  MD_MEMBER(jo_fc, "24")
  MD_MEMBER(jo_fk, "25")
  MD_MEMBER(jo_bTouchingGround, "26").Type("BOOL")
  MD_MEMBER(jo_idCategory, "29")
  MD_MEMBER(jo_fMaxSlopeAngle, "30")
  MD_MEMBER(jo_fFrontJetHitDist, "33")
  MD_MEMBER(jo_fRearJetHitDist, "34")
  MD_MEMBER(jo_afSolution, "35")
  MD_MEMBER(jo_uwActiveEquation, "36")
MD_END_CLASS();

// The slope angle is in degrees here; the joint's member of the same meaning is in radians, and
// CreateJoint converts.
MD_BEGIN_CLASS(CHovercraftJointTemplate, CJointTemplate, 8, MDO_CREATABLE)
  MD_MEMBER(jt_fMaxHeightFront, "2").Label("Front jet max height")
  MD_MEMBER(jt_fJetFrontOffset, "3").Label("Front jet offset")
  MD_MEMBER(jt_fMaxHeightRear, "5").Label("Rear jet max height")
  MD_MEMBER(jt_fJetRearOffset, "6").Label("Rear jet offset")
  MD_MEMBER(jt_fMaxSlopeAngle, "7").Label("Max slope angle")
  MD_DISPLAY_NAME("Hovercraft joint")
MD_END_CLASS();

namespace {

// Each limit starts at +-185 degrees: wider than a full turn, so only its motor (or joint friction) acts.
constexpr FLOAT PHY_HOVER_STOP = 3.2288592f;
constexpr UWORD PHY_HOVER_PROPULSION_BIT = UWORD(1u << 8);
// A hit this close to the reach is drawn as a miss.
constexpr FLOAT PHY_HOVER_DRAW_MISS = 0.0001f;

constexpr COLOR PHY_HOVER_FRONT_COLOR = 0xFFFF0000UL;
constexpr COLOR PHY_HOVER_REAR_COLOR = 0xFF0000FFUL;
constexpr COLOR PHY_HOVER_HIT_COLOR = 0xFFFF00FFUL;
constexpr COLOR PHY_HOVER_REACH_COLOR = 0xFFFFFF00UL;

// The columns of the result are the frame's X, Y and Z axes in world space; the code below reads
// them as columns 0, 1 and 2 or as single elements (m01, m11, m21 is the Y axis).
Matrix33f MatrixOf(const Quaternion4f &q) {
  Matrix33f m;
  mthMatrixFromQuaternion(m, q);
  return m;
}

// The mechanism of the hulls right below a body (the first one that names one), null for none. A craft's
// rays start inside its own hulls, which must not count as ground.
CMechanism *MechanismOfBody(const CBody *pbo) {
  if (pbo == nullptr) return nullptr;
  const INDEX ctChildren = phyCountChildren(pbo);
  const CAspect *pasChild = pbo->as_pasFirstChild;
  // The count bounds the walk, so a sibling list that loops still ends. Only direct children are
  // looked at, not hulls that hang below other hulls.
  for (INDEX i = 0; i < ctChildren && pasChild != nullptr; i++) {
    if (phyIsHull(pasChild)) {
      CMechanism *pmch = static_cast<const CHull *>(pasChild)->hu_pmchMechanism;
      if (pmch != nullptr) return pmch;
    }
    pasChild = pasChild->as_pasNextSibling;
  }
  return nullptr;
}

// One jet's cone at its place on the frame's Z axis, with the model matrix set there.
void DrawJetCone(const Matrix33f &m, const Vector3f &vOrigin, FLOAT fOffset, COLOR col) {
  const Vector3f vZ = m.GetColumn(2);
  // The matrix stays set after the cone is drawn: the callers draw the jet's ray in the same local
  // space, where the ray runs down -Y from the origin.
  gfxSetModelMatrix(Matrix34f::FromRotation(m, vOrigin + vZ * fOffset));
  renDrawPrimitive(phyPrimitive(PRT_CONE, 0.15f, 0.3f, 0.0f), col, FALSE);
}

} // namespace

CHovercraftJoint::CHovercraftJoint() {
  jo_jolHeadingLimit.jol_fLoStop = -PHY_HOVER_STOP;
  jo_jolHeadingLimit.jol_fHiStop = PHY_HOVER_STOP;
  jo_jolBankingLimit.jol_fLoStop = -PHY_HOVER_STOP;
  jo_jolBankingLimit.jol_fHiStop = PHY_HOVER_STOP;
}

// Returns the very value of fReach on a miss, which lets BuildEquations recognise a miss by an
// exact comparison. Both jets share one ray query, so each probe resets it and sets every part it
// depends on. m11 is the cosine of the frame's lean: with a slope angle of 60 degrees the limit is
// 0.5, and a lean of 70 degrees (0.342) switches the jet off.
FLOAT CHovercraftJoint::ProbeJet(const Matrix33f &m, const Vector3f &vOrigin, FLOAT fOffset, FLOAT fReach) {
  // The frame's Y axis leans further from the vertical than the slope allows: the jets are off.
  if (std::cos(jo_fMaxSlopeAngle) > m.m11) return fReach;
  const Vector3f vStart = vOrigin + m.GetColumn(2) * fOffset;
  cldResetRay();
  cldSetRay(vStart.x, vStart.y, vStart.z, -m.m01, -m.m11, -m.m21);
  cldSetRayDistance(fReach);
  cldSetRayCategory(jo_idCategory);
  cldSetRayIgnoredEntity(jo_penOwner);
  cldSetRayIgnoredMechanism(MechanismOfBody(jo_pboSrc));
  if (!cldCheckRay()) return fReach;
  // Only ever set here; BuildEquations clears it before the two probes, so it ends up TRUE when
  // either jet found ground.
  jo_bTouchingGround = TRUE;
  return cldGetRayHitDistance();
}

INDEX CHovercraftJoint::BuildEquations(CEquationSystem &eqs) {
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r0 = eqs.eqs_iEquation;
  const FLOAT h = eqs.eqs_fStep;
  // An implicit spring and damper, with jo_fc as the stiffness and jo_fk as the damping; the two
  // must not both be zero. With the defaults and a step of 0.01, cfm is 1 / (600 + 5000) =
  // 0.000179 and erp is 10.71, so a jet 0.1 inside its reach asks for an upward speed of about
  // 1.07.
  const FLOAT cfm = 1.0f / (h * jo_fc + jo_fk);
  const FLOAT erp = cfm * jo_fc;

  const QuatVect qvFrame = eqs.GetBodyPlacement(jo_pboSrc) * jo_qvPosInSrc;
  const Matrix33f m = MatrixOf(qvFrame.q);
  jo_vHeadingAxis = m.GetColumn(1);
  jo_vBankingAxis = m.GetColumn(2);
  // Heading comes from where the frame's X axis points in the ground plane: an X axis of (0, 0,
  // -1) gives +pi/2 before wrapping. Banking is the same axis' elevation above that plane, so it
  // stays within a quarter turn either way: (0.8, 0.6, 0) gives 0.64 radians.
  const FLOAT fHeading = phyWrapAngle(-std::atan2(m.m20, m.m00));
  const FLOAT fBanking = std::atan2(m.m10, std::sqrt(m.m00 * m.m00 + m.m20 * m.m20));

  jo_bTouchingGround = FALSE;
  // The axes and hit distances are stored even when the build then returns no rows, so the debug
  // view also shows an airborne craft's rays.
  jo_fFrontJetHitDist = ProbeJet(m, qvFrame.v, jo_fJetFrontOffset, jo_fMaxFrontHeight);
  jo_fRearJetHitDist = ProbeJet(m, qvFrame.v, jo_fJetRearOffset, jo_fMaxRearHeight);
  // Neither jet found ground: the craft is airborne and nothing holds or drives it.
  if (jo_fFrontJetHitDist == jo_fMaxFrontHeight && jo_fRearJetHitDist == jo_fMaxRearHeight) return 0;

  INDEX r = r0;
  jo_jolHeadingLimit.AddAngularEquations(eqs, jo_vHeadingAxis, fHeading, 0, jo_pboDst, r, jo_uwActiveEquation, 0);
  jo_jolBankingLimit.AddAngularEquations(eqs, jo_vBankingAxis, fBanking, 0, jo_pboDst, r, jo_uwActiveEquation, 3);

  // The jets push along world up; their lever arm turns the craft about the heading axis' normal.
  const Vector3f n = mthSafeNormalize(jo_vHeadingAxis);
  // Adds one row for a jet whose ray ended short of its reach. The negated comparison also skips a
  // depth that is not a number. Crossing n with the negated jet position equals crossing the
  // position with n, the torque direction of a push at the jet: in a level frame an offset of -1
  // gives (0, 0, 1) as the lever and +X as the torque axis.
  const auto AddJet = [&](FLOAT fOffset, FLOAT fReach, FLOAT fHitDist) {
    const FLOAT fDepth = fReach - fHitDist;
    if (!(fDepth > 0.0f)) return;
    const Vector3f vLever = m.GetColumn(2) * -fOffset;
    eqs.eqs_mJacobianSrc.SetVector3(r, 0, Vector3f{0.0f, 1.0f, 0.0f});
    eqs.eqs_mJacobianSrc.SetVector3(r, 3, mthCross(n, vLever));
    eqs.eqs_vRhs[r] = fDepth * erp;
    eqs.eqs_vCfm[r] = cfm;
    // A lower bound of zero lets the jet push the craft up but never pull it down.
    eqs.eqs_vLow[r] = 0.0f;
    r++;
  };
  AddJet(jo_fJetFrontOffset, jo_fMaxFrontHeight, jo_fFrontJetHitDist);
  AddJet(jo_fJetRearOffset, jo_fMaxRearHeight, jo_fRearJetHitDist);

  // A velocity row with a force bound in both directions: a target of zero brakes the craft along
  // this axis, and a maximum force of zero, the default, makes the row powerless. The side row
  // below works the same way.
  eqs.eqs_mJacobianSrc.SetVector3(r, 0, m.GetColumn(2) * -1.0f);
  eqs.eqs_vLow[r] = -jo_fMaxPropulsionJetForce;
  eqs.eqs_vHigh[r] = jo_fMaxPropulsionJetForce;
  eqs.eqs_vRhs[r] = jo_fPropulsionJetVel;
  eqs.eqs_vCsp[r] = 0.0f;
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | PHY_HOVER_PROPULSION_BIT);
  r++;

  eqs.eqs_mJacobianSrc.SetVector3(r, 0, m.GetColumn(0));
  eqs.eqs_vLow[r] = -jo_fMaxSideJetForce;
  eqs.eqs_vHigh[r] = jo_fMaxSideJetForce;
  eqs.eqs_vRhs[r] = jo_fSideJetVel;
  eqs.eqs_vCsp[r] = 0.0f;
  r++;
  return r - r0;
}

// Draws at the body's present placement but with the hit distances of the last build. A ray that
// hit is drawn 0.05 along the jet's Z, in a colour of its own, and ends at the hit; a miss runs
// the full reach.
void CHovercraftJoint::RenderDebug() {
  if (jo_pboSrc == nullptr) return;
  const QuatVect qvFrame = jo_pboSrc->as_qvRelPlacement * jo_qvPosInSrc;
  const Matrix33f m = MatrixOf(qvFrame.q);
  gfxDisableBlend();
  gfxDisableAlphaTest();
  gfxDisableDepthTest();
  gfxDisableDepthWrite();
  const auto DrawJet = [&](FLOAT fOffset, FLOAT fReach, FLOAT fHitDist, COLOR col) {
    DrawJetCone(m, qvFrame.v, fOffset, col);
    if (std::fabs(fHitDist - fReach) > PHY_HOVER_DRAW_MISS) {
      gfuDrawLine({0.0f, 0.0f, 0.05f}, {0.0f, -fHitDist, 0.05f}, PHY_HOVER_HIT_COLOR, GFU_LINE_SOLID);
    } else {
      gfuDrawLine({0.0f, 0.0f, 0.0f}, {0.0f, -fReach, 0.0f}, PHY_HOVER_REACH_COLOR, GFU_LINE_SOLID);
    }
  };
  DrawJet(jo_fJetFrontOffset, jo_fMaxFrontHeight, jo_fFrontJetHitDist, PHY_HOVER_FRONT_COLOR);
  DrawJet(jo_fJetRearOffset, jo_fMaxRearHeight, jo_fRearJetHitDist, PHY_HOVER_REAR_COLOR);
  // The jets left their own matrix set; identity keeps later drawing from being placed at the rear
  // jet.
  gfxSetModelMatrix(Matrix34f::Identity());
}

// Only the update flags count for the jets, not their velocities: a steady velocity with its flag
// cleared does not wake a sleeping craft through this method.
void CHovercraftJoint::WakeIfDriven() {
  const auto IsResting = [](const CJointLimit &jol) { return jol.IsSamePosition() && !jol.jol_bAngVelocityUpdated; };
  const bool bJetsChanged = jo_bPropulsionVelUpdated || jo_bSideJetVelUpdated;
  if (IsResting(jo_jolHeadingLimit) && IsResting(jo_jolBankingLimit) && !bJetsChanged) return;
  WakeDrivenBodies();
}

// ---------------------------------------------------------------------------------------------------------
// The template.

CJoint *CHovercraftJointTemplate::CreateJoint() {
  // The jets' stiffness and damping, the drive forces and the ray category are not part of the
  // template and keep the joint's defaults, so the new craft floats but has no drive until its
  // maximum forces are set.
  CHovercraftJoint *pjo = memNew<CHovercraftJoint>();
  pjo->jo_fMaxFrontHeight = jt_fMaxHeightFront;
  pjo->jo_fJetFrontOffset = jt_fJetFrontOffset;
  pjo->jo_fMaxRearHeight = jt_fMaxHeightRear;
  pjo->jo_fJetRearOffset = jt_fJetRearOffset;
  pjo->jo_fMaxSlopeAngle = jt_fMaxSlopeAngle * PHY_DEGREES_TO_RADIANS;
  return pjo;
}

// Depth testing and writing stay off and the rear jet's model matrix stays set when this returns.
void CHovercraftJointTemplate::Render(const QuatVect &qvPlacement, COLOR) {
  const QuatVect qvFrame = qvPlacement * jt_qvRelPlacement;
  const Matrix33f m = MatrixOf(qvFrame.q);
  gfxDisableDepthWrite();
  gfxDisableDepthTest();
  const auto DrawJet = [&](FLOAT fOffset, FLOAT fReach, COLOR col) {
    DrawJetCone(m, qvFrame.v, fOffset, col);
    gfuDrawLine({0.0f, 0.0f, 0.0f}, {0.0f, -fReach, 0.0f}, PHY_HOVER_REACH_COLOR, GFU_LINE_SOLID);
  };
  DrawJet(jt_fJetFrontOffset, jt_fMaxHeightFront, PHY_HOVER_FRONT_COLOR);
  DrawJet(jt_fJetRearOffset, jt_fMaxHeightRear, PHY_HOVER_REAR_COLOR);
}
