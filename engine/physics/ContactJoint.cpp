#include "engine/physics/ContactJoint.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Random.h"
#include "core/base/Rotation.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/render/MaterialAttributes.h"

#include <algorithm>
#include <cmath>

MD_MODULE("Engine");

// The held references are not stored: a read or a copy takes them again from the two pointers.
MD_BEGIN_CLASS(CContactJoint, CJoint, 4, MDO_CREATABLE)
  MD_MEMBER(jo_vPosition, "1")
  MD_MEMBER(jo_vNormal, "2")
  MD_MEMBER(jo_fDepth, "3")
  MD_MEMBER(jo_pmaSrc, "4")
  MD_MEMBER(jo_pmaDst, "5")
  MD_MEMBER(jo_vInSrc, "6")
  MD_MEMBER(jo_vInDst, "7")
  MD_MEMBER(jo_bUseRollingFriction, "8").Type("BOOL")
  MD_HOOK(DTFN_POSTLOAD, HoldMaterials)
  MD_HOOK(DTFN_POSTCLONE, HoldMaterials)
MD_END_CLASS();

MD_BEGIN_CLASS(CContactJointTemplate, CJointTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Contact joint")
MD_END_CLASS();

namespace {

// What a side without a material uses.
constexpr FLOAT PHY_CONTACT_FRICTION = 0.7071f;
constexpr FLOAT PHY_CONTACT_ROLLING_FRICTION = 0.1f;
constexpr FLOAT PHY_CONTACT_BOUNCE = 0.54772f;
// Penetration that is left alone, and the fastest the rest is pushed out.
constexpr FLOAT PHY_CONTACT_ALLOWED_DEPTH = 0.015f;
constexpr FLOAT PHY_CONTACT_MAX_CORRECTION = 1.0f;
// An approach slower than this many step lengths per second does not bounce: resting contacts stay at rest.
constexpr FLOAT PHY_CONTACT_BOUNCE_THRESHOLD = 33.0f;
constexpr FLOAT PHY_CONTACT_NO_FRICTION = 1e-6f;
// Sliding slower than this (squared) keeps the friction directions of the plane.
constexpr FLOAT PHY_CONTACT_NO_SLIDING2 = 1e-8f;
constexpr FLOAT PHY_CONTACT_FRICTION_CSP = 1e-4f;
constexpr FLOAT PHY_2PI = 6.2831855f;

struct CMotion {
  Vector3f v; // linear velocity
  Vector3f w; // angular velocity
};

// A body's velocities from the system; a body outside it (or none) stands still.
CMotion MotionOf(const CEquationSystem &eqs, const CBody *pbo) {
  if (pbo == nullptr) return {};
  const INDEX i = pbo->bo_iSolverIndex;
  if (i < 0 || i >= eqs.eqs_vBodyVelocities.Count() / 6) return {};
  return {eqs.eqs_vBodyVelocities.GetVector3(6 * i), eqs.eqs_vBodyVelocities.GetVector3(6 * i + 3)};
}

bool HasRandomFriction(const CBody *pbo) { return (pbo->as_ulFlags & ASF_RANDOMFRICTION) != 0; }

void WriteRow(CEquationSystem &eqs, INDEX iRow, const Vector3f &vLinSrc, const Vector3f &vAngSrc,
              const Vector3f &vLinDst, const Vector3f &vAngDst, bool bDst) {
  eqs.eqs_mJacobianSrc.SetVector3(iRow, 0, vLinSrc);
  eqs.eqs_mJacobianSrc.SetVector3(iRow, 3, vAngSrc);
  if (!bDst) return;
  eqs.eqs_mJacobianDst.SetVector3(iRow, 0, vLinDst);
  eqs.eqs_mJacobianDst.SetVector3(iRow, 3, vAngDst);
}

// The bounds, softness and (when the solver wants it) the normal row of a friction or rolling row.
void WriteFrictionTerms(CEquationSystem &eqs, INDEX iRow, FLOAT fBound, INDEX iNormalRow) {
  eqs.eqs_vLow[iRow] = -fBound;
  eqs.eqs_vHigh[iRow] = fBound;
  eqs.eqs_vRhs[iRow] = 0.0f;
  eqs.eqs_vCsp[iRow] = PHY_CONTACT_FRICTION_CSP;
  if (phy_bFrictionIndex) eqs.eqs_vFrictionIndex[iRow] = iNormalRow;
}

} // namespace

CContactJoint::CContactJoint() = default;
CContactJoint::~CContactJoint() = default;

void CContactJoint::Detach() {
  if (jo_pboSrc == nullptr && jo_pboDst == nullptr) return;
  Unlink();
}

void CContactJoint::SetMaterials(CMaterialAttributes *pmaSrc, CMaterialAttributes *pmaDst) {
  jo_pmaSrc = pmaSrc;
  jo_pmaDst = pmaDst;
  HoldMaterials();
}

void CContactJoint::HoldMaterials() {
  jo_pmaHeldSrc = jo_pmaSrc;
  jo_pmaHeldDst = jo_pmaDst;
}

INDEX CContactJoint::BuildEquations(CEquationSystem &eqs) {
  CBody *S = jo_pboSrc;
  CBody *D = jo_pboDst;
  if (S == nullptr) return 0;
  if (!eqs.HasRoom(GetMaxEquations()) || eqs.eqs_vFrictionIndex.Count() < eqs.eqs_iEquation + GetMaxEquations()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const INDEX r = eqs.eqs_iEquation;
  const FLOAT h = eqs.eqs_fStep;
  const bool bDst = D != nullptr;
  const Vector3f &n = jo_vNormal;
  const Vector3f &r0 = jo_vInSrc;
  const Vector3f &r1 = jo_vInDst;

  // The defaults of a side without material are not scaled by the multipliers.
  const FLOAT fDstMultiplier = bDst ? D->bo_fFrictionMultiplier : 1.0f;
  const FLOAT f0 = jo_pmaSrc != nullptr ? jo_pmaSrc->ma_fFriction * S->bo_fFrictionMultiplier : PHY_CONTACT_FRICTION;
  const FLOAT g0 = jo_pmaSrc != nullptr ? jo_pmaSrc->ma_fRollingFriction * S->bo_fFrictionMultiplier
                                        : PHY_CONTACT_ROLLING_FRICTION;
  const FLOAT f1 = jo_pmaDst != nullptr ? jo_pmaDst->ma_fFriction * fDstMultiplier : PHY_CONTACT_FRICTION;
  const FLOAT g1 =
      jo_pmaDst != nullptr ? jo_pmaDst->ma_fRollingFriction * fDstMultiplier : PHY_CONTACT_ROLLING_FRICTION;
  const FLOAT mu = f0 * f1;
  const FLOAT rho = g0 * g1;
  const FLOAT k = phy_fGlobalSp / h;

  // Without a destination the world's side of the contact is at the origin.
  const Vector3f pS = eqs.GetBodyPlacement(S).v;
  const Vector3f pD = bDst ? eqs.GetBodyPlacement(D).v : Vector3f{};
  const Vector3f c0 = pS + r0;
  const Vector3f c1 = pD + r1;

  // An open contact writes nothing at all: a row left half-written would stay in the next joint's rows.
  FLOAT d = jo_fDepth;
  if (phy_bDepthCorrection) {
    d = d + mthDot(n, c0 - c1);
    if (d < 0.0f) return 0;
  }

  const Vector3f vAngSrc = mthCross(r0, -n);
  const Vector3f vAngDst = mthCross(r1, n);
  WriteRow(eqs, r, -n, vAngSrc, n, vAngDst, bDst);
  eqs.eqs_vLow[r] = 0.0f;
  eqs.eqs_vHigh[r] = PHY_UNBOUNDED;
  FLOAT fRhs = std::min(std::max(d - PHY_CONTACT_ALLOWED_DEPTH, 0.0f) * k, PHY_CONTACT_MAX_CORRECTION);

  const CMotion mS = MotionOf(eqs, S);
  const CMotion mD = MotionOf(eqs, D);
  if (phy_bBouncing) {
    const FLOAT b0 = (jo_pmaSrc != nullptr ? jo_pmaSrc->ma_fBounce : PHY_CONTACT_BOUNCE) * S->bo_fBounceMultiplier;
    FLOAT b1 = jo_pmaDst != nullptr ? jo_pmaDst->ma_fBounce : PHY_CONTACT_BOUNCE;
    if (bDst) b1 *= D->bo_fBounceMultiplier;
    const FLOAT e = b0 * b1;
    FLOAT vn = mthDot(-n, mS.v) + mthDot(vAngSrc, mS.w);
    if (bDst) vn += mthDot(n, mD.v) + mthDot(vAngDst, mD.w);
    if (-vn > PHY_CONTACT_BOUNCE_THRESHOLD * h) fRhs = std::max(fRhs, -vn * e);
  }
  eqs.eqs_vRhs[r] = fRhs;

  if (phy_bFrictionlessContact || std::fabs(mu) <= PHY_CONTACT_NO_FRICTION) return 1;

  Vector3f t1, t2;
  mthPlaneSpace(-n, t1, t2);
  const bool bRandom = phy_bFrictionRandomized && HasRandomFriction(S) && (!bDst || HasRandomFriction(D));
  if (bRandom) {
    // Exactly one step of the engine's generator per contact: the sequence is part of the behaviour.
    const FLOAT a = mthRandomToFloat(mthRandomNext()) * PHY_2PI;
    const FLOAT c = std::cos(a);
    const FLOAT s = std::sin(a);
    const Vector3f t1Old = t1;
    const Vector3f t2Old = t2;
    t1 = t1Old * c + t2Old * s;
    t2 = t1Old * s - t2Old * c;
  } else {
    // Friction acts first against the sliding itself.
    const Vector3f vS = mS.v + mthCross(mS.w, r0);
    const Vector3f vD = bDst ? mD.v + mthCross(mD.w, r1) : Vector3f{};
    const Vector3f vRel = vS - vD;
    const Vector3f u = t1 * mthDot(t1, vRel) + t2 * mthDot(t2, vRel);
    const FLOAT fLength2 = mthDot(u, u);
    if (fLength2 > PHY_CONTACT_NO_SLIDING2) {
      t1 = u / std::sqrt(fLength2);
      t2 = mthCross(t1, n);
    }
  }

  const Vector3f at[2] = {t1, t2};
  for (INDEX i = 0; i < 2; i++) {
    const Vector3f &t = at[i];
    WriteRow(eqs, r + 1 + i, t, mthCross(r0, t), -t, -mthCross(r1, t), bDst);
    WriteFrictionTerms(eqs, r + 1 + i, mu, r);
  }
  if (!jo_bUseRollingFriction) return 3;

  for (INDEX i = 0; i < 2; i++) {
    const Vector3f &t = at[i];
    WriteRow(eqs, r + 3 + i, t, -mthCross(r0, t), t, mthCross(r1, t), bDst);
    WriteFrictionTerms(eqs, r + 3 + i, rho, r);
  }
  return 5;
}

CJoint *CContactJointTemplate::CreateJoint() { return memNew<CContactJoint>(); }
