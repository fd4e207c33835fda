/*
 * Builds the equations that hold two bodies on a common axis, measures and drives the angle about
 * it, and creates and draws the template. BuildEquations writes three anchor rows, two rows that
 * keep the axes parallel, and then whatever rows the axis limit adds. GetHingeAngle serves both
 * the build and SetTargetPlacement, so the measured angle and the target share one zero and one
 * direction; a change of convention must reach both through it.
 */
#include "engine/physics/HingeJoint.h"

#include "core/base/Memory.h"
#include "core/base/Rotation.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/TemplateDrawing.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/DebugSectors.h"

#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CHingeJoint, CJoint, 5, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1").Label("Placement in Source")
  MD_MEMBER(jo_qvPosInDst, "2").Label("Placement in Destination")
  MD_MEMBER(jo_jolAxisLimit, "4").Label("Limits")
  MD_MEMBER(jo_afSolution, "5")
  MD_MEMBER(jo_uwActiveEquation, "6")
MD_END_CLASS();

MD_BEGIN_CLASS(CHingeJointTemplate, CJointTemplate, 2, MDO_CREATABLE)
  MD_MEMBER(jt_fLoLimit, "1").Label("Low Limit")
  MD_MEMBER(jt_fHiLimit, "2").Label("High Limit")
  MD_DISPLAY_NAME("Hinge joint")
MD_END_CLASS();

namespace {

constexpr FLOAT PHY_2PI = 6.2831855f;
// Bits 0 to 4, one for each of the five fixed rows; the axis limit's bits start at 5.
constexpr UWORD PHY_HINGE_FIXED_BITS = 0x1F;

// The Y axis of a rotation: R(q) (0, 1, 0).
Vector3f YAxisOf(const Quaternion4f &q) {
  // The second column of the rotation matrix, valid for a unit quaternion. A quarter turn about X
  // (x = w = 0.7071) gives (0, 0, 1).
  return {2.0f * q.x * q.y - 2.0f * q.z * q.w, 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z,
          2.0f * q.y * q.z + 2.0f * q.w * q.x};
}

} // namespace

CHingeJoint::CHingeJoint() = default;

FLOAT CHingeJoint::GetHingeAngle(const Quaternion4f &qRelative) const {
  const Quaternion4f &qA = jo_qvPosInSrc.q;
  const Quaternion4f &qB = jo_qvPosInDst.q;
  // The turn from the source's joint frame to the destination's, in the source body's space; it is
  // the identity when the two frames coincide.
  const Quaternion4f Q = qRelative * qB * mthConjugate(qA);
  const Vector3f vQ{Q.x, Q.y, Q.z};
  // The length is not negative, so this lies between 0 and a full turn; atan2 also stays accurate
  // near 0, where an arc cosine of w would not.
  FLOAT fTheta = 2.0f * std::atan2(mthLength(vQ), Q.w);
  // The vector part gives the turn's axis; when it points against the hinge axis, the turn counts
  // as negative.
  if (mthDot(vQ, YAxisOf(qA)) < 0.0f) fTheta = -fTheta;
  // A turn of +90 degrees about the axis becomes -pi/2 and then 3 pi/2. Q and -Q describe the same
  // rotation, and the reduction into one turn gives them the same angle.
  FLOAT fAngle = std::fmod(-fTheta, PHY_2PI);
  if (fAngle < 0.0f) fAngle += PHY_2PI;
  return fAngle;
}

INDEX CHingeJoint::BuildEquations(CEquationSystem &eqs) {
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r = eqs.eqs_iEquation;
  // Turns an error into a correcting velocity: with phy_fGlobalSp at 0.2 and a step of 0.02 s, k
  // is 10, and an error of 0.01 asks for a speed of 0.1.
  const FLOAT k = phy_fGlobalSp / eqs.eqs_fStep;
  const QuatVect qvS = eqs.GetBodyPlacement(jo_pboSrc);
  const QuatVect qvD = eqs.GetBodyPlacement(jo_pboDst);
  const bool bDst = jo_pboDst != nullptr;

  BuildAnchorEquations(eqs);
  eqs.eqs_vCsp.SetVector3(r, Vector3f{phy_fBallCsp, phy_fBallCsp, phy_fBallCsp});

  // The two rows that keep the axes parallel turn the bodies about the two directions across the axis.
  const Vector3f vA = mthRotateVector(qvS.q, YAxisOf(jo_qvPosInSrc.q));
  // Without a destination body the frame is already in world space, so there is no body rotation
  // to apply.
  const Vector3f vB = bDst ? mthRotateVector(qvD.q, YAxisOf(jo_qvPosInDst.q)) : YAxisOf(jo_qvPosInDst.q);
  Vector3f vP, vQ;
  mthPlaneSpace(vA, vP, vQ);
  // Column 3 starts the angular coefficients; these rows leave the linear ones at their preset
  // zeros.
  eqs.eqs_mJacobianSrc.SetVector3(r + 3, 3, vP);
  eqs.eqs_mJacobianSrc.SetVector3(r + 4, 3, vQ);
  // The opposite signs make the rows measure the difference of the two angular velocities, so
  // turning together is free.
  if (bDst) {
    eqs.eqs_mJacobianDst.SetVector3(r + 3, 3, -vP);
    eqs.eqs_mJacobianDst.SetVector3(r + 4, 3, -vQ);
  }
  // Zero for parallel axes, otherwise along the turn that brings A onto B with the sine of the
  // angle as length: a tilt of 0.1 rad gives about 0.0998. It is perpendicular to A, so its parts
  // along P and Q hold the whole error.
  const Vector3f vAxB = mthCross(vA, vB);
  eqs.eqs_vRhs[r + 3] = k * mthDot(vAxB, vP);
  eqs.eqs_vRhs[r + 4] = k * mthDot(vAxB, vQ);
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | PHY_HINGE_FIXED_BITS);

  INDEX iRow = r + 5;
  // The destination's rotation as seen from the source, the form GetHingeAngle expects.
  const FLOAT fAngle = GetHingeAngle(mthConjugate(qvS.q) * qvD.q);
  jo_jolAxisLimit.AddAngularEquations(eqs, vA, fAngle, 0, jo_pboDst, iRow, jo_uwActiveEquation, 5);
  return iRow - r;
}

void CHingeJoint::SetTargetPlacement(const QuatVect &qvTarget) {
  // The target must be relative to the source body, like the rotation in BuildEquations; its
  // position is not used.
  jo_jolAxisLimit.SetDesiredPosition(GetHingeAngle(qvTarget.q));
  jo_jolAxisLimit.SetVelocity(PHY_HINGE_DRIVE_VELOCITY);
  jo_jolAxisLimit.SetFmax(PHY_HINGE_DRIVE_FMAX);
  WakeBodies();
}

void CHingeJoint::WakeIfDriven() {
  if (jo_jolAxisLimit.IsSamePosition()) return;
  WakeDrivenBodies();
}

void CHingeJoint::ReadSolution(const VectorXf &vSolution, INDEX iFirst) {
  // Covers the five fixed rows, not the limit's. WriteSolution must pass the same range, or the
  // stored values would go back to other rows.
  ReadSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 5);
}

void CHingeJoint::WriteSolution(VectorXf &vSolution, INDEX iFirst) {
  WriteSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 5);
}

// ---------------------------------------------------------------------------------------------------------
// The template.

CJoint *CHingeJointTemplate::CreateJoint() {
  CHingeJoint *pjo = memNew<CHingeJoint>();
  pjo->jo_jolAxisLimit.jol_fLoStop = jt_fLoLimit * PHY_DEGREES_TO_RADIANS;
  pjo->jo_jolAxisLimit.jol_fHiStop = jt_fHiLimit * PHY_DEGREES_TO_RADIANS;
  return pjo;
}

void CHingeJointTemplate::Render(const QuatVect &qvPlacement, COLOR col) {
  // The template's frame in the world, with the drawing turned so that the cylinder (along Y) lies on the
  // hinge axis.
  const QuatVect qvFrame = qvPlacement * jt_qvRelPlacement;
  Matrix33f mFrame, mTurn;
  mthMatrixFromQuaternion(mFrame, qvFrame.q);
  mthMatrixFromEuler(mTurn, 3.1415927f / 2.0f, 0.0f, 0.0f);
  gfxSetModelMatrix(Matrix34f::FromRotation(mFrame * mTurn, qvFrame.v));
  // Without the depth test the hinge stays visible behind or inside other geometry.
  gfxDisableDepthTest();
  gfxDisableDepthWrite();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);

  renDrawPrimitive(phyPrimitive(PRT_CYLINDER, 0.025f, 0.125f, 0.025f), col, FALSE);

  const Vector3f vX{1, 0, 0}, vY{0, 1, 0}, vZ{0, 0, 1};
  const Vector3f vPlate{0.0375f, 0.0f, 0.0f};
  renDrawQuadOutline(vPlate, vY, vX, 0.125f, 0.075f, 0xFFFF0000UL);
  renDrawQuad(vPlate, vY, vX, 0.125f, 0.075f, 0x55FF0000UL);

  const FLOAT fLo = jt_fLoLimit * PHY_DEGREES_TO_RADIANS;
  const FLOAT fHi = jt_fHiLimit * PHY_DEGREES_TO_RADIANS;
  const Vector3f vOrigin{0, 0, 0};
  renDrawSectorOutline(vOrigin, vX, vZ, 0.075f, 0.075f, fLo, fHi, 0xFFFFFF00UL);
  renDrawSector(vOrigin, vX, vZ, 0.075f, 0.075f, fLo, fHi, 0x55FFFF00UL);

  for (const FLOAT fStop : {fLo, fHi}) {
    // The stop's direction in the XZ plane: 0 degrees is +X, where the red plate stands, and 90
    // degrees is -Z. The plate's centre lies 0.0375 along it, half of its 0.075 width.
    const Vector3f vDir =
        mthSafeNormalize(Vector3f{std::cos(fStop) * 0.075f, 0.0f, -std::sin(fStop) * 0.075f});
    renDrawQuadOutline(vDir * 0.0375f, vY, vDir, 0.125f, 0.075f, 0xFFFFFF00UL);
    renDrawQuad(vDir * 0.0375f, vY, vDir, 0.125f, 0.075f, 0x19FFFF00UL);
  }
}
