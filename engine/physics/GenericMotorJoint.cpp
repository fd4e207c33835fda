/*
 * Builds the motor's equations from the two bodies' placements, and creates, draws and picks the
 * template it is made from. BuildEquations carries the joint frames into the world, measures two
 * angles and three distances between them, and hands each value with its axis to the matching
 * CJointLimit, which appends rows and moves the shared row index on. The axes go in the order
 * heading, pitch, X, Y, Z, and the number of rows written is returned. The template supplies the
 * stops, with its angles converted to radians.
 */
#include "engine/physics/GenericMotorJoint.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/TemplateDrawing.h"
#include "engine/render/DebugDraw.h"

#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CGenericMotorJoint, CJoint, 2, MDO_CREATABLE)
  MD_MEMBER(jo_jolXAxisLimit, "1")
  MD_MEMBER(jo_jolYAxisLimit, "2")
  MD_MEMBER(jo_jolZAxisLimit, "3")
  MD_MEMBER(jo_jolHeadingLimit, "4")
  MD_MEMBER(jo_jolPitchLimit, "5")
  MD_MEMBER(jo_avAxes, "6")
  MD_MEMBER(jo_qvPosInSrc, "9")
  MD_MEMBER(jo_qvPosInDst, "10")
  MD_MEMBER(jo_afSolution, "11")
  MD_MEMBER(jo_uwActiveEquation, "12")
MD_END_CLASS();

MD_BEGIN_CLASS(CGenericMotorJointTemplate, CJointTemplate, 1, MDO_CREATABLE)
  MD_MEMBER(jt_fLo_H, "1").Label("Heading Lo")
  MD_MEMBER(jt_fHi_H, "2").Label("Heading Hi")
  MD_MEMBER(jt_fLo_P, "3").Label("Pitch Lo")
  MD_MEMBER(jt_fHi_P, "4").Label("Pitch Hi")
  MD_MEMBER(jt_fLo_X, "5").Label("X Lo")
  MD_MEMBER(jt_fHi_X, "6").Label("X Hi")
  MD_MEMBER(jt_fLo_Y, "7").Label("Y Lo")
  MD_MEMBER(jt_fHi_Y, "8").Label("Y Hi")
  MD_MEMBER(jt_fLo_Z, "9").Label("Z Lo")
  MD_MEMBER(jt_fHi_Z, "10").Label("Z Hi")
  MD_DISPLAY_NAME("Generic motor joint")
MD_END_CLASS();

MD_BEGIN_CLASS(CGenericMotorJointValues, void, 1, MDO_CREATABLE)
  MD_MEMBER(jov_afForce, "1").Flags(SMF_NETUPDATE)
  MD_MEMBER(jov_afVelocity, "2").Flags(SMF_NETUPDATE)
  MD_MEMBER(jov_afPosition, "3").Flags(SMF_NETUPDATE)
  MD_MEMBER(jov_ubNoDesiredPos, "4").Flags(SMF_NETUPDATE)
MD_END_CLASS();

namespace {

constexpr FLOAT PHY_2PI = 6.2831855f;
// A pitch driven slower than this does not count as driven.
constexpr FLOAT PHY_MOTOR_PITCH_AT_REST = 1e-5f;

// An angle from atan2, turned backwards and reduced into one turn.
FLOAT IntoOneTurn(FLOAT fAtan2) {
  // std::fmod keeps the sign of its first argument, so a negative remainder needs one turn added:
  // an input of 1 becomes -1 and then about 5.283.
  FLOAT f = std::fmod(-fAtan2, PHY_2PI);
  if (f < 0.0f) f += PHY_2PI;
  return f;
}

} // namespace

FLOAT CGenericMotorJoint::GetHeading(const Quaternion4f &qSrcFrame, const Quaternion4f &qDstFrame) {
  // The source's X axis seen in the destination frame, since the heading turns about the
  // destination's Y. The y part is ignored, so tilt does not count as heading. A source X axis at
  // (0, 0, -1) gives atan2 = -pi/2 and a heading of pi/2.
  const Vector3f u = mthRotateVector(mthConjugate(qDstFrame), mthRotateVector(qSrcFrame, Vector3f{1, 0, 0}));
  return IntoOneTurn(std::atan2(u.z, u.x));
}

FLOAT CGenericMotorJoint::GetPitch(const Quaternion4f &qSrcFrame, const Quaternion4f &qDstFrame) {
  // The roles are swapped against GetHeading because the pitch axis belongs to the source: here
  // the destination's Y axis is seen in the source frame. At (0, 0, 1) atan2 is pi/2 and the
  // result 3 pi/2.
  const Vector3f v = mthRotateVector(mthConjugate(qSrcFrame), mthRotateVector(qDstFrame, Vector3f{0, 1, 0}));
  return IntoOneTurn(std::atan2(v.z, v.y));
}

INDEX CGenericMotorJoint::BuildEquations(CEquationSystem &eqs) {
  // Asks for the full twelve rows before the first write, though inactive axes will use none; on
  // refusal the axes of the last build stay as they were.
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const QuatVect qvS = eqs.GetBodyPlacement(jo_pboSrc);
  const QuatVect qvD = eqs.GetBodyPlacement(jo_pboDst);
  // A null body has the identity placement, so its joint frame is then taken as a world frame.
  const QuatVect qvFS = qvS * jo_qvPosInSrc;
  const QuatVect qvFD = qvD * jo_qvPosInDst;

  const Vector3f vDstX = mthRotateVector(qvFD.q, Vector3f{1, 0, 0});
  const Vector3f vDstY = mthRotateVector(qvFD.q, Vector3f{0, 1, 0});
  const Vector3f vDstZ = mthRotateVector(qvFD.q, Vector3f{0, 0, 1});
  jo_avAxes[0] = vDstY;
  jo_avAxes[1] = mthRotateVector(qvFS.q, Vector3f{1, 0, 0});

  // The limits advance this index, so the rows of active axes follow one another without gaps. The
  // bits do not close up: with just pitch and X active, the pitch takes the first rows but still
  // uses bits from 3, and X from 6.
  INDEX iRow = eqs.eqs_iEquation;
  if (jo_jolHeadingLimit.jol_fFmax > 0.0f) {
    jo_jolHeadingLimit.AddAngularEquations(eqs, jo_avAxes[0], GetHeading(qvFS.q, qvFD.q), 0, jo_pboDst, iRow,
                                           jo_uwActiveEquation, 0);
  }
  if (jo_jolPitchLimit.jol_fFmax > 0.0f) {
    jo_jolPitchLimit.AddAngularEquations(eqs, jo_avAxes[1], GetPitch(qvFS.q, qvFD.q), 0, jo_pboDst, iRow,
                                         jo_uwActiveEquation, 3);
  }
  // Source minus destination, measured along the destination's axes: with an unturned destination
  // frame at the origin and the source frame at (2, 0, 1), the X, Y and Z limits see 2, 0 and 1.
  const Vector3f d = qvFS.v - qvFD.v;
  const struct {
    // A reference, so the joint's own limits are used and not copies.
    const CJointLimit &limit;
    Vector3f vAxis;
    INDEX iBit;
  } aLinear[3] = {{jo_jolXAxisLimit, vDstX, 6}, {jo_jolYAxisLimit, vDstY, 8}, {jo_jolZAxisLimit, vDstZ, 10}};
  for (const auto &lin : aLinear) {
    if (lin.limit.jol_fFmax > 0.0f) {
      lin.limit.AddLinearEquations(eqs, lin.vAxis, mthDot(d, lin.vAxis), 0, jo_pboDst, iRow, jo_uwActiveEquation,
                                   lin.iBit);
    }
  }
  return iRow - eqs.eqs_iEquation;
}

void CGenericMotorJoint::WakeIfDriven() {
  // The bodies are left alone when both conditions hold. The sign of the pitch velocity is
  // dropped, so driving backwards at -0.5 wakes them just as 0.5 does.
  if (jo_jolHeadingLimit.IsSamePosition() && std::fabs(jo_jolPitchLimit.jol_fVelocity) <= PHY_MOTOR_PITCH_AT_REST) {
    return;
  }
  WakeDrivenBodies();
}

// ---------------------------------------------------------------------------------------------------------
// The template.

CJoint *CGenericMotorJointTemplate::CreateJoint() {
  CGenericMotorJoint *pjo = memNew<CGenericMotorJoint>();
  // The limits compare angles in radians: a stop of 90 becomes about 1.5708. The translation stops
  // below are lengths and are copied unscaled.
  pjo->jo_jolHeadingLimit.jol_fLoStop = jt_fLo_H * PHY_DEGREES_TO_RADIANS;
  pjo->jo_jolHeadingLimit.jol_fHiStop = jt_fHi_H * PHY_DEGREES_TO_RADIANS;
  pjo->jo_jolPitchLimit.jol_fLoStop = jt_fLo_P * PHY_DEGREES_TO_RADIANS;
  pjo->jo_jolPitchLimit.jol_fHiStop = jt_fHi_P * PHY_DEGREES_TO_RADIANS;
  pjo->jo_jolXAxisLimit.jol_fLoStop = jt_fLo_X;
  pjo->jo_jolXAxisLimit.jol_fHiStop = jt_fHi_X;
  pjo->jo_jolYAxisLimit.jol_fLoStop = jt_fLo_Y;
  pjo->jo_jolYAxisLimit.jol_fHiStop = jt_fHi_Y;
  pjo->jo_jolZAxisLimit.jol_fLoStop = jt_fLo_Z;
  pjo->jo_jolZAxisLimit.jol_fHiStop = jt_fHi_Z;
  return pjo;
}

void CGenericMotorJointTemplate::Render(const QuatVect &qvPlacement, COLOR) {
  // Sets the depth, blend and alpha state itself, so the drawing does not depend on what was drawn
  // before. The colour argument is unused; box and arrows have fixed colours.
  gfxEnableDepthWrite();
  gfxEnableDepthTest();
  gfxDisableBlend();
  gfxDisableAlphaTest();
  Matrix33f mFrame;
  mthMatrixFromQuaternion(mFrame, qvPlacement.q);
  gfxSetModelMatrix(Matrix34f::FromRotation(mFrame, qvPlacement.v));
  renDrawPrimitive(phyPrimitive(PRT_BOX, 0.1f, 0.1f, 0.1f), 0xFFFFFF00UL, FALSE);

  const CPrimitiveDesc pdShaft = phyPrimitive(PRT_CYLINDER, 0.025f, 0.3f, 0.025f);
  const CPrimitiveDesc pdHead = phyPrimitive(PRT_CONE, 0.045f, 0.05f, 0.045f);
  // Each arrow stands along the drawing's Y axis: the second is turned so that Y goes to the frame's X.
  const Matrix33f mToX{0, 1, 0, 0, 0, 1, 1, 0, 0};
  const struct {
    Matrix33f mRotation;
    Vector3f vHead;
    COLOR col;
  } aArrows[2] = {{mFrame, {0, 0.165f, 0}, 0xFF00FF00UL}, {mFrame * mToX, {0.165f, 0, 0}, 0xFFFF0000UL}};
  for (const auto &arrow : aArrows) {
    gfxSetModelMatrix(Matrix34f::FromRotation(arrow.mRotation, qvPlacement.v));
    renDrawPrimitive(pdShaft, arrow.col, FALSE);
    // The head's offset is given along the frame's axes, so it is turned by mFrame alone. The
    // second arrow's own rotation would send (0.165, 0, 0) to the frame's Z axis, away from its
    // shaft.
    gfxSetModelMatrix(Matrix34f::FromRotation(arrow.mRotation, qvPlacement.v + mFrame * arrow.vHead));
    renDrawPrimitive(pdHead, arrow.col, FALSE);
  }
}

BOOL CGenericMotorJointTemplate::HitTest(const QuatVect &qvPlacement, const Ray3f &ray) {
  // The size repeats the box in Render, so the two must change together; the arrows cannot be
  // picked.
  return phyHitTestTemplatePrimitive(qvPlacement, ray, phyPrimitive(PRT_BOX, 0.1f, 0.1f, 0.1f));
}
