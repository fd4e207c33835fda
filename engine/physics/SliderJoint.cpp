#include "engine/physics/SliderJoint.h"

#include "core/base/CodeGuard.h"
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

MD_BEGIN_CLASS(CSliderJoint, CJoint, 7, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_jolAxisLimit, "3")
  MD_MEMBER(jo_afSolution, "4")
  MD_MEMBER(jo_uwActiveEquation, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CSliderJointTemplate, CJointTemplate, 2, MDO_CREATABLE)
  MD_MEMBER(jt_fLoLimit, "1").Label("Low Limit")
  MD_MEMBER(jt_fHiLimit, "2").Label("High Limit")
  MD_DISPLAY_NAME("Slider joint")
MD_END_CLASS();

namespace {

constexpr UWORD PHY_SLIDER_LOCK_BITS = 0x1F;
constexpr FLOAT PHY_SLIDER_ORIENTATION_CFM = 1e-5f;
constexpr FLOAT PHY_SLIDER_ROD_WIDTH = 0.025f;
constexpr FLOAT PHY_SLIDER_BALL = 0.2f;
constexpr FLOAT PHY_SLIDER_STOP_SIZE = 0.15f;
constexpr COLOR PHY_SLIDER_ROD = 0xFFFFFF00UL;
constexpr COLOR PHY_SLIDER_JOINT = 0xFF00FF00UL;
constexpr COLOR PHY_SLIDER_LO_STOP = 0xFFFF0000UL;
constexpr COLOR PHY_SLIDER_HI_STOP = 0xFF00FF00UL;

// The rotation of the relative turn from a to b, in the shorter way round (w >= 0).
Quaternion4f RelativeTurn(const Quaternion4f &qA, const Quaternion4f &qB) {
  Quaternion4f e = mthConjugate(qA) * qB;
  const FLOAT fLength2 = mthDot(e, e);
  if (fLength2 <= 0.0f) return Quaternion4f::Identity();
  const FLOAT fScale = 1.0f / std::sqrt(fLength2);
  e = {e.x * fScale, e.y * fScale, e.z * fScale, e.w * fScale};
  if (e.w < 0.0f) e = {-e.x, -e.y, -e.z, e.w};
  return e;
}

// A stop position that can be drawn: a finite number short of the bounds that mean "no stop". A joint made
// without its template keeps those, and a damaged file may hold anything.
bool IsDrawableStop(FLOAT f) { return std::isfinite(f) && std::fabs(f) < PHY_UNBOUNDED; }

void SetModelAt(const QuatVect &qvFrame, const Matrix33f &mLocal, FLOAT fAlongX) {
  Matrix34f mFrame;
  mthMatrixFromPlacement(mFrame, qvFrame);
  const Matrix34f mLocalPlacement = Matrix34f::FromRotation(mLocal, {fAlongX, 0, 0});
  gfxSetModelMatrix(mFrame * mLocalPlacement);
}

void DrawStopSquare(const QuatVect &qvFrame, FLOAT fAt, COLOR col) {
  if (!IsDrawableStop(fAt)) return;
  SetModelAt(qvFrame, Matrix33f::Identity(), fAt);
  const Vector3f vCentre{0, 0, 0}, vY{0, 1, 0}, vZ{0, 0, 1};
  // Once each way round, so that the square shows from both sides.
  renDrawQuad(vCentre, vY, vZ, PHY_SLIDER_STOP_SIZE, PHY_SLIDER_STOP_SIZE, col);
  renDrawQuad(vCentre, -vY, vZ, PHY_SLIDER_STOP_SIZE, PHY_SLIDER_STOP_SIZE, col);
}

} // namespace

INDEX CSliderJoint::BuildEquations(CEquationSystem &eqs) {
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r = eqs.eqs_iEquation;
  const FLOAT k = phy_fGlobalSp / eqs.eqs_fStep;
  const bool bDst = jo_pboDst != nullptr;
  const QuatVect qvS = eqs.GetBodyPlacement(jo_pboSrc);
  const QuatVect qvD = eqs.GetBodyPlacement(jo_pboDst);
  const QuatVect qvA = qvS * jo_qvPosInSrc;
  const QuatVect qvB = qvD * jo_qvPosInDst;

  // The orientation lock turns the source back by twice the vector part of the relative turn, in the world.
  const Quaternion4f e = RelativeTurn(qvA.q, qvB.q);
  eqs.eqs_mJacobianSrc.SetBlock33(r, 3, Matrix33f::Identity());
  if (bDst) eqs.eqs_mJacobianDst.SetBlock33(r, 3, Matrix33f::Identity() * -1.0f);
  eqs.eqs_vRhs.SetVector3(r, mthRotateVector(qvA.q, Vector3f{e.x, e.y, e.z} * (2.0f * k)));
  eqs.eqs_vCfm.SetVector3(r, Vector3f{PHY_SLIDER_ORIENTATION_CFM, PHY_SLIDER_ORIENTATION_CFM,
                                      PHY_SLIDER_ORIENTATION_CFM});

  // The position lock across the sliding axis.
  Matrix33f mB;
  mthMatrixFromQuaternion(mB, qvB.q);
  const Vector3f n = mB.GetColumn(0);
  Vector3f p, q;
  mthPlaneSpace(n, p, q);
  const Vector3f vErr = qvB.v - qvA.v;
  eqs.eqs_mJacobianSrc.SetVector3(r + 3, 0, p);
  eqs.eqs_mJacobianSrc.SetVector3(r + 4, 0, q);
  if (bDst) {
    // The destination body's angular entries take half the vector between the two bodies as its lever.
    const Vector3f d = qvD.v - qvS.v;
    eqs.eqs_mJacobianDst.SetVector3(r + 3, 0, -p);
    eqs.eqs_mJacobianDst.SetVector3(r + 4, 0, -q);
    eqs.eqs_mJacobianDst.SetVector3(r + 3, 3, mthCross(d, p) * 0.5f);
    eqs.eqs_mJacobianDst.SetVector3(r + 4, 3, mthCross(d, q) * 0.5f);
  }
  eqs.eqs_vRhs[r + 3] = k * mthDot(vErr, p);
  eqs.eqs_vRhs[r + 4] = k * mthDot(vErr, q);
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | PHY_SLIDER_LOCK_BITS);

  INDEX iRow = r + 5;
  jo_jolAxisLimit.AddLinearEquations(eqs, n, -mthDot(vErr, n), 0, jo_pboDst, iRow, jo_uwActiveEquation, 5);
  return iRow - r;
}

void CSliderJoint::RenderDebug() {
  // A joint with a destination but no source is damaged: it takes no part in the simulation, so it is not
  // drawn either.
  if (jo_pboSrc == nullptr && jo_pboDst != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const QuatVect qvFrame = jo_pboDst != nullptr ? jo_pboDst->as_qvRelPlacement * jo_qvPosInDst : jo_qvPosInDst;
  phyRenderSlider(qvFrame, jo_jolAxisLimit.jol_fLoStop, jo_jolAxisLimit.jol_fHiStop, PHY_SLIDER_ROD);
  gfxSetModelMatrix(Matrix34f::Identity());
}

void CSliderJoint::WakeIfDriven() { WakeDrivenBodies(); }

void CSliderJoint::ReadSolution(const VectorXf &vSolution, INDEX iFirst) {
  ReadSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 5);
}

void CSliderJoint::WriteSolution(VectorXf &vSolution, INDEX iFirst) {
  WriteSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 5);
}

void phyRenderSlider(const QuatVect &qvFrame, FLOAT fLo, FLOAT fHi, COLOR colRod) {
  gfxEnableDepthWrite();
  gfxEnableDepthTest();
  gfxDisableBlend();
  gfxDisableAlphaTest();

  // The rod between the stops; an open end has no length to draw.
  if (IsDrawableStop(fLo) && IsDrawableStop(fHi) && std::isfinite(fHi - fLo)) {
    // The cylinder stands along Y: a quarter turn about Z lays it on X.
    Matrix33f mOntoX;
    mthMatrixFromAxisAngle(mOntoX, 0, 0, 1, -1.5707964f);
    SetModelAt(qvFrame, mOntoX, (fLo + fHi) * 0.5f);
    renDrawPrimitive(phyPrimitive(PRT_CYLINDER, PHY_SLIDER_ROD_WIDTH, fHi - fLo, 0.0f), colRod, FALSE);
  }
  SetModelAt(qvFrame, Matrix33f::Identity(), 0.0f);
  renDrawPrimitive(phyPrimitive(PRT_SPHERE, PHY_SLIDER_BALL, PHY_SLIDER_BALL, PHY_SLIDER_BALL), PHY_SLIDER_JOINT,
                   FALSE);
  if (fLo < fHi) {
    DrawStopSquare(qvFrame, fLo, PHY_SLIDER_LO_STOP);
    DrawStopSquare(qvFrame, fHi, PHY_SLIDER_HI_STOP);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The template.

CJoint *CSliderJointTemplate::CreateJoint() {
  CSliderJoint *pjo = memNew<CSliderJoint>();
  pjo->jo_jolAxisLimit.jol_fLoStop = jt_fLoLimit;
  pjo->jo_jolAxisLimit.jol_fHiStop = jt_fHiLimit;
  return pjo;
}

void CSliderJointTemplate::Render(const QuatVect &qvPlacement, COLOR col) {
  phyRenderSlider(qvPlacement * jt_qvRelPlacement, jt_fLoLimit, jt_fHiLimit, col);
}
