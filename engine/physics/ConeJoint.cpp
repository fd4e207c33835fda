/*
 * Builds the solver rows of a cone joint and draws its limits for an editor-side template.
 * BuildEquations packs rows in a fixed order: anchors, stiffness or drive, twist limit, swing
 * limit and its friction. A restriction that is inactive takes no row, so those behind it move up,
 * while their bits in jo_uwActiveEquation stay put. The template holds angles in degrees;
 * CreateJoint hands them to the joint in radians, the unit in which BuildEquations tests the swing
 * against an ellipse. Render draws from the template's own values and needs no joint.
 */
#include "engine/physics/ConeJoint.h"

#include "core/base/Geometry.h"
#include "core/base/Memory.h"
#include "core/base/Rotation.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/JointRotation.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/TemplateDrawing.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/DebugSectors.h"

#include <algorithm>
#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CConeJoint, CJoint, 9, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_jolTwistLimit, "11")
  MD_MEMBER(jo_avAxes, "5")
  MD_MEMBER(jo_fSwingX, "6")
  MD_MEMBER(jo_fSwingY, "7")
  MD_MEMBER(jo_qDesiredDstInSrc, "8")
  MD_MEMBER(jo_fStiffnessTorque, "14")
  MD_MEMBER(jo_fMotorForce, "9")
  MD_MEMBER(jo_fMotorVelocity, "10")
  MD_MEMBER(jo_afSolution, "13")
  MD_MEMBER(jo_uwActiveEquation, "12")
MD_END_CLASS();

// The four angles are registered as the template holds them, in degrees; only CreateJoint and
// Render convert them.
MD_BEGIN_CLASS(CConeJointTemplate, CJointTemplate, 7, MDO_CREATABLE)
  MD_MEMBER(jt_fSwingX, "9").Label("Swing P")
  MD_MEMBER(jt_fSwingY, "10").Label("Swing H")
  MD_MEMBER(jt_fTwistLimit_Lo, "11").Label("Twist Lo")
  MD_MEMBER(jt_fTwistLimit_Hi, "12").Label("Twist Hi")
  MD_MEMBER(jt_fStiffnessTorque, "15").Label("Stiffness torque")
  MD_MEMBER(jt_fMotorForce, "13").Label("Motor force")
  MD_MEMBER(jt_fMotorVelocity, "14").Label("Motor velocity")
  MD_DISPLAY_NAME("Cone joint")
MD_END_CLASS();

namespace {

// Of a position or swing error, the share corrected in one step.
constexpr FLOAT PHY_CONE_ERROR_FACTOR = 0.8f;
// Anchors closer than this are left apart: the slack keeps a resting ragdoll from jittering.
constexpr FLOAT PHY_CONE_ANCHOR_SLACK = 0.015f;
// The largest correcting speed of the anchors.
constexpr FLOAT PHY_CONE_ANCHOR_MAX_SPEED = 1.0f;
constexpr FLOAT PHY_CONE_FRICTION_CSP = 1e-4f;
// The nearest point of the ellipse is looked for this precisely, in at most this many iterations.
constexpr FLOAT PHY_ELLIPSE_EPSILON = 1e-10f;
constexpr INDEX PHY_ELLIPSE_ITERATIONS = 10;
// How far beyond the ellipse the far point lies along its outward direction.
constexpr FLOAT PHY_FAR_POINT_DISTANCE = 25.0f;
// Tied to PHY_SWING_CONE_STEPS: 45 steps of 8 degrees make 360, which closes the rim. Change both
// together.
constexpr FLOAT PHY_CONE_STEP = 0.13962634f; // 8 degrees
constexpr COLOR PHY_CONE_RIM_COLOR = 0xFFFFFF00UL;

// (x/a)² + (y/b)² - 1: negative inside the ellipse.
FLOAT Ellipse(FLOAT x, FLOAT y, FLOAT a, FLOAT b) { return (x / a) * (x / a) + (y / b) * (y / b) - 1.0f; }

// The rotation about the z-less axis (x, y, 0) by its length; a zero vector gives the identity.
Quaternion4f RotationOfSwing(FLOAT x, FLOAT y) {
  const FLOAT fAngle = std::sqrt(x * x + y * y);
  // A zero swing makes the quotient infinite; the bound keeps it finite, so that zero times it is
  // 0 and not a NaN.
  const FLOAT fInverse = std::min(1.0f / fAngle, PHY_UNBOUNDED);
  const FLOAT fSin = std::sin(fAngle * 0.5f);
  return {x * fInverse * fSin, y * fInverse * fSin, 0.0f, std::cos(fAngle * 0.5f)};
}

} // namespace

INDEX CConeJoint::BuildEquations(CEquationSystem &eqs) {
  // Room is asked for the maximum of 11 rows, since the number really needed is known only once
  // the limits have been tested.
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r0 = eqs.eqs_iEquation;
  INDEX r = r0;
  // Turns an error into a correcting speed. With a step of 0.05 s, k is 20 * 0.8 = 16, so an error
  // of 0.01 asks for a speed of 0.16.
  const FLOAT k = (1.0f / eqs.eqs_fStep) * PHY_CONE_ERROR_FACTOR;
  const QuatVect qvS = eqs.GetBodyPlacement(jo_pboSrc);
  const QuatVect qvD = eqs.GetBodyPlacement(jo_pboDst);
  const bool bDst = jo_pboDst != nullptr;

  // The anchors, corrected only beyond the slack and no faster than the largest speed.
  BuildAnchorEquations(eqs);
  // The gap from the source's anchor to the destination's, both taken to world space.
  const Vector3f d = (qvD.v + mthRotateVector(qvD.q, jo_qvPosInDst.v)) - (qvS.v + mthRotateVector(qvS.q, jo_qvPosInSrc.v));
  const FLOAT L = mthLength(d);
  // With k = 16, a gap of 0.045 leaves 0.03 beyond the slack and gives 0.48; a gap of 0.115 would
  // give 1.6 and is held at 1.
  const FLOAT c = std::min(std::max(L - PHY_CONE_ANCHOR_SLACK, 0.0f) * k, PHY_CONE_ANCHOR_MAX_SPEED);
  // Scales the gap to length c. Below 1e-5 the division is avoided and the gap itself, next to
  // nothing, is written.
  eqs.eqs_vRhs.SetVector3(r, L > 1e-5f ? d * (c / L) : d);
  eqs.eqs_vCsp.SetVector3(r, Vector3f{phy_fBallCsp, phy_fBallCsp, phy_fBallCsp});
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | 0x7);
  r += 3;

  // The orientation: stiffness before the drive.
  const Quaternion4f &qDes = jo_qDesiredDstInSrc;
  // Stiffness and drive share bits 3-5 and exclude each other: with any stiffness set, the wanted
  // rotation has no effect.
  if (jo_fStiffnessTorque != 0.0f) {
    eqs.eqs_mJacobianSrc.SetBlock33(r, 3, Matrix33f::Identity());
    if (bDst) eqs.eqs_mJacobianDst.SetBlock33(r, 3, Matrix33f::Identity() * -1.0f);
    // A wanted relative turning speed of zero, with bounds of plus and minus the stiffness torque:
    // the rows hold the bodies together in rotation until that torque is used up, and do not bring
    // back an angle already lost.
    eqs.eqs_vRhs.SetVector3(r, Vector3f{});
    const FLOAT f = jo_fStiffnessTorque;
    eqs.eqs_vLow.SetVector3(r, Vector3f{-f, -f, -f});
    eqs.eqs_vHigh.SetVector3(r, Vector3f{f, f, f});
    jo_uwActiveEquation = UWORD(jo_uwActiveEquation | 0x38);
    r += 3;
  } else if (qDes.x != 0.0f || qDes.y != 0.0f || qDes.z != 0.0f || qDes.w != 0.0f) {
    phyWriteOrientationDrive(eqs, r, bDst, qvS.q, qvD.q, qDes, jo_fMotorVelocity, jo_fMotorForce);
    jo_uwActiveEquation = UWORD(jo_uwActiveEquation | 0x38);
    r += 3;
  }

  // The source body's own rotation seen from the destination joint frame.
  const Quaternion4f qF1 = qvD.q * jo_qvPosInDst.q;
  const Quaternion4f t = mthConjugate(qF1) * qvS.q;
  FLOAT fTwist, s1, s2;
  // Splits the rotation into a twist and two swing parts; the twist goes to the twist limit, s1
  // and s2 to the ellipse test below.
  phySwingTwistFromQuaternion(t, fTwist, s1, s2);

  jo_avAxes[0] = mthRotateVector(qvS.q * jo_qvPosInSrc.q, Vector3f{0, 0, 1});
  jo_jolTwistLimit.AddAngularEquations(eqs, jo_avAxes[0], fTwist, 0, jo_pboDst, r, jo_uwActiveEquation, 6);

  // The swing limit. A cone without opening (a joint made without its template) or a swing that is not a
  // number has no ellipse to test against.
  const FLOAT a = jo_fSwingX;
  const FLOAT b = jo_fSwingY;
  // The negated comparisons also catch half-angles that are NaN, which a plain a <= 0 would let
  // through.
  if (!(a > 0.0f) || !(b > 0.0f) || !std::isfinite(s1) || !std::isfinite(s2)) return r - r0;
  // Inside the cone there is no swing row. With both half-angles 0.5236 (30 degrees), a swing of
  // (0.3, 0.3) gives about -0.34 and returns here; (0.5, 0.3) gives about 0.24 and goes on.
  if (Ellipse(s1, s2, a, b) < 0.0f) return r - r0;
  INDEX iStatus = 0;
  Vector2f C;
  // C receives the nearest point of the ellipse and fDist the distance to it, in radians of swing.
  // A status of -1 leaves the swing limit out of this step.
  FLOAT fDist = mthPointEllipseDistance(s1, s2, a - 1e-10f, b - 1e-10f, PHY_ELLIPSE_EPSILON, PHY_ELLIPSE_ITERATIONS,
                                        iStatus, C.x, C.y);
  if (iStatus == -1) return r - r0;
  const Vector2f N = phyEllipseOutwardDirection(C.x, C.y, a, b);
  // The far point serves only to find an axis when the current and the nearest direction almost
  // coincide.
  const Vector2f P{C.x + PHY_FAR_POINT_DISTANCE * N.x, C.y + PHY_FAR_POINT_DISTANCE * N.y};
  const Vector3f z{0, 0, 1};
  // The z axis, swung to the ellipse point and taken to world space. The current direction below
  // goes through the same frame, so the two can be crossed.
  const Vector3f vNear = mthRotateVector(qF1, mthRotateVector(RotationOfSwing(C.x, C.y), z));
  const Vector3f vCurrent = mthRotateVector(qF1, mthRotateVector(t, z));
  const Vector3f vFar = mthRotateVector(qF1, mthRotateVector(RotationOfSwing(P.x, P.y), z));
  // The axis that turns the current direction towards the nearest allowed one. The product's
  // length is the sine of the angle between them, so close to the rim it is too short to give a
  // direction.
  Vector3f n = mthCross(vCurrent, vNear);
  if (mthLength(n) < 1e-5f) n = mthCross(vFar, vNear);
  // The nearest point of the slightly smaller ellipse may still lie outside the cone: add its way in.
  if (Ellipse(C.x, C.y, a, b) > 0.0f) {
    INDEX iStatus2 = 0;
    Vector2f C2;
    const FLOAT d2 = mthPointEllipseDistance(C.x, C.y, a, b, PHY_ELLIPSE_EPSILON, PHY_ELLIPSE_ITERATIONS, iStatus2,
                                             C2.x, C2.y);
    if (iStatus2 != -1 && Ellipse(C2.x, C2.y, a, b) > 0.0f) fDist += d2;
  }
  const Vector3f vN = n * std::min(1.0f / mthLength(n), PHY_UNBOUNDED);
  jo_avAxes[1] = vN;

  // One angular row about vN, with opposite signs for the two bodies; against the static world
  // only the source's half is written.
  eqs.eqs_mJacobianSrc.SetVector3(r, 3, -vN);
  if (bDst) eqs.eqs_mJacobianDst.SetVector3(r, 3, vN);
  // The speed back towards the cone, with no upper bound, unlike that of the anchors: 0.05 rad
  // outside at k = 16 gives -0.8.
  eqs.eqs_vRhs[r] = -(fDist * k);
  // A one-sided range: the row can push one way about vN only, so it does not hold the swing at
  // the rim.
  eqs.eqs_vLow[r] = -PHY_UNBOUNDED;
  eqs.eqs_vHigh[r] = 0.0f;
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | (1u << 9));
  r++;
  // Friction about the same axis, with zero speed wanted and a bounded torque. The returns above
  // mean that it acts only together with the swing-limit row.
  if (phy_fJointFriction > 0.0f) {
    eqs.eqs_mJacobianSrc.SetVector3(r, 3, -vN);
    if (bDst) eqs.eqs_mJacobianDst.SetVector3(r, 3, vN);
    eqs.eqs_vRhs[r] = 0.0f;
    eqs.eqs_vLow[r] = -phy_fJointFriction;
    eqs.eqs_vHigh[r] = phy_fJointFriction;
    eqs.eqs_vCsp[r] = PHY_CONE_FRICTION_CSP;
    jo_uwActiveEquation = UWORD(jo_uwActiveEquation | (1u << 10));
    r++;
  }
  // The count of rows written here, from 3 for the anchors alone up to GetMaxEquations.
  return r - r0;
}

// The position in the target is ignored. An all-zero rotation switches the drive off.
void CConeJoint::SetTargetPlacement(const QuatVect &qvTarget) {
  jo_qDesiredDstInSrc = qvTarget.q;
  WakeBodies();
}

// The range 0, 3 covers the anchor rows, which come first in each build, so that row and bit
// numbers agree there. WriteSolution must use the same range.
void CConeJoint::ReadSolution(const VectorXf &vSolution, INDEX iFirst) {
  ReadSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 3);
}

void CConeJoint::WriteSolution(VectorXf &vSolution, INDEX iFirst) {
  WriteSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 3);
}

// ---------------------------------------------------------------------------------------------------------
// Drawing.

Vector3f phySwingConeDirection(FLOAT fSwingX, FLOAT fSwingY, FLOAT fAngle) {
  // With both half-angles at 30 degrees, angle 0 turns x about z to (0.866, 0.5, 0), and a quarter
  // turn gives (0.866, 0, 0.5).
  const Vector3f vRotation{0.0f, -fSwingY * std::sin(fAngle), fSwingX * std::cos(fAngle)};
  const FLOAT fLength = mthLength(vRotation);
  // Without any opening there is no axis to normalise; the cone shrinks to the x axis.
  if (!(fLength > 0.0f)) return {1, 0, 0};
  const Vector3f vAxis = vRotation * (1.0f / fLength);
  const FLOAT fSin = std::sin(fLength * 0.5f);
  const Quaternion4f q{vAxis.x * fSin, vAxis.y * fSin, vAxis.z * fSin, std::cos(fLength * 0.5f)};
  return mthRotateVector(q, Vector3f{1, 0, 0});
}

COLOR phySwingConeFaceColor(FLOAT fAngle) {
  // Runs from 45 at three quarters of a turn through 150 at angle 0 to 255 at a quarter, so it
  // fits its byte and does not spill into the next channel.
  const ULONG ulRG = ULONG(150 + INDEX(105.0f * std::sin(fAngle)));
  return (180UL << 24) | (ulRG << 16) | (ulRG << 8);
}

void phyDrawSwingCone(FLOAT fSwingX, FLOAT fSwingY, FLOAT fLength) {
  Vector3f vPrevious = phySwingConeDirection(fSwingX, fSwingY, 0.0f) * fLength;
  for (INDEX i = 0; i < PHY_SWING_CONE_STEPS; i++) {
    const FLOAT fAngle = PHY_CONE_STEP * FLOAT(i);
    const Vector3f vNext = phySwingConeDirection(fSwingX, fSwingY, PHY_CONE_STEP * FLOAT(i + 1)) * fLength;
    gfuDrawLine(vPrevious, vNext, PHY_CONE_RIM_COLOR, GFU_LINE_SOLID);
    // One face, drawn as the sectors draw theirs: both sides, through everything, translucent.
    const Vector3f avTriangle[3] = {Vector3f{}, vPrevious, vNext};
    // Set anew for each face, because culling and blending are put back at the end of each step.
    // Depth test and depth writing stay off after the return.
    gfxCullFace(GFX_NONE);
    gfxDisableDepthTest();
    gfxDisableDepthWrite();
    gfxResetStreams();
    gfuSetBlendType(GFU_BT_TRANSLUCENT);
    gfxSetStream(GFU_SSI_POS, avTriangle, GFX_FLOAT3, SLONG(sizeof(avTriangle)), SLONG(sizeof(Vector3f)));
    gfuSetSimpleShader(GFU_SHD_POS);
    gfuSetSimpleShaderColor(phySwingConeFaceColor(fAngle));
    gfxDrawPrimitives(GFX_TRIANGLES, 1, 0);
    gfxCullFace(GFX_BACK);
    gfxDisableBlend();
    vPrevious = vNext;
  }
}

// The wanted rotation is left all zero, so a new joint has no drive until SetTargetPlacement is
// called. 30 degrees become 0.5236 rad.
CJoint *CConeJointTemplate::CreateJoint() {
  CConeJoint *pjo = memNew<CConeJoint>();
  pjo->jo_jolTwistLimit.jol_fLoStop = jt_fTwistLimit_Lo * PHY_DEGREES_TO_RADIANS;
  pjo->jo_jolTwistLimit.jol_fHiStop = jt_fTwistLimit_Hi * PHY_DEGREES_TO_RADIANS;
  pjo->jo_fSwingX = jt_fSwingX * PHY_DEGREES_TO_RADIANS;
  pjo->jo_fSwingY = jt_fSwingY * PHY_DEGREES_TO_RADIANS;
  pjo->jo_fStiffnessTorque = jt_fStiffnessTorque;
  pjo->jo_fMotorForce = jt_fMotorForce;
  pjo->jo_fMotorVelocity = jt_fMotorVelocity;
  return pjo;
}

void CConeJointTemplate::Render(const QuatVect &qvPlacement, COLOR col) {
  // The drawing frame: a quarter turn about the frame's Y axis, so that the cone opens along the frame's -Z.
  const QuatVect qvFrame = qvPlacement * jt_qvRelPlacement;
  Matrix33f mFrame, mTurn;
  mthMatrixFromQuaternion(mFrame, qvFrame.q);
  mthMatrixFromEuler(mTurn, 1.5707964f, 0.0f, 0.0f);
  // The turn is applied first, then the frame, so what follows is drawn in cone space, with x as
  // the axis.
  const Matrix33f mDrawing = mFrame * mTurn;
  const Matrix34f mD = Matrix34f::FromRotation(mDrawing, qvFrame.v);
  gfxSetModelMatrix(mD);
  gfxDisableDepthWrite();
  gfxDisableDepthTest();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);

  renDrawPrimitive(phyPrimitive(PRT_SPHERE, 0.025f, 0.025f, 0.025f), col, FALSE);
  // The length 0.075 is shared by the cone, the bars and the rod, and vEnd lies at that distance
  // too; change them together.
  phyDrawSwingCone(jt_fSwingX * PHY_DEGREES_TO_RADIANS, jt_fSwingY * PHY_DEGREES_TO_RADIANS, 0.075f);

  const Vector3f vX{1, 0, 0}, vY{0, 1, 0}, vZ{0, 0, 1};
  const Vector3f vBar{0.0375f, 0.0f, 0.0f};
  renDrawQuadOutline(vBar, vY, vX, 0.015f, 0.075f, 0xFFFFFF00UL);
  renDrawQuad(vBar, vY, vX, 0.015f, 0.075f, 0x5500FF00UL);
  renDrawQuadOutline(vBar, vX, vZ, 0.075f, 0.015f, 0xFFFFFF00UL);
  renDrawQuad(vBar, vX, vZ, 0.075f, 0.015f, 0x55FF0000UL);

  const Vector3f vEnd{0.075f, 0.0f, 0.0f};
  const FLOAT fLo = jt_fTwistLimit_Lo * PHY_DEGREES_TO_RADIANS;
  const FLOAT fHi = jt_fTwistLimit_Hi * PHY_DEGREES_TO_RADIANS;
  renDrawSectorOutline(vEnd, vY, vZ, 0.0375f, 0.0375f, fLo, fHi, 0xFF0000FFUL);
  renDrawSector(vEnd, vY, vZ, 0.0375f, 0.0375f, fLo, fHi, 0x190000FFUL);
  gfuDrawLine(vEnd, Vector3f{0.075f, 0.0375f, 0.0f}, 0xFFFFFF00UL, GFU_LINE_SOLID);

  // A thin rod along the axis: the cylinder stands along its Y, turned onto the drawing's X.
  const Matrix33f mYToX{0, 1, 0, -1, 0, 0, 0, 0, 1};
  // The rod is placed by its middle, hence the shift of 0.0375, half its length, along the
  // drawing's x.
  gfxSetModelMatrix(Matrix34f::FromRotation(mDrawing * mYToX, qvFrame.v + mDrawing * Vector3f{0.0375f, 0, 0}));
  renDrawPrimitive(phyPrimitive(PRT_CYLINDER, 0.00375f, 0.075f, 0.00375f), 0x190000FFUL, FALSE);
  gfxSetModelMatrix(mD);
}
