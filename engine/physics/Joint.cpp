#include "engine/physics/Joint.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "engine/physics/Body.h"
#include "engine/physics/ChainCount.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/world/Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MD_MODULE("Engine");

namespace {

constexpr FLOAT PHY_2PI = 6.2831855f;
constexpr FLOAT PHY_PI = 3.1415927f;
// A change of a drive's position or velocity smaller than this (one degree) is no change.
constexpr FLOAT PHY_SAME_POSITION = 0.0174533f;
// A motor correction this small adds no equation.
constexpr FLOAT PHY_MOTOR_DEADBAND = 0.001f;
constexpr FLOAT PHY_ANGULAR_MOTOR_CSP = 0.01f;

ULONG BitsOf(FLOAT f) {
  ULONG ul;
  std::memcpy(&ul, &f, sizeof(ul));
  return ul;
}

// "No desired position" is -3e38 bit for bit, as the unbounded values are everywhere.
bool IsNoPosition(FLOAT f) { return BitsOf(f) == 0xFF61B1E6u; }

// Writes one equation's Jacobian entries: the axis for the source body at a column and the negated axis for
// the destination body when it takes them.
void WriteAxis(CEquationSystem &eqs, INDEX iRow, INDEX iColumn, const Vector3f &vAxis, bool bDst) {
  eqs.eqs_mJacobianSrc.SetVector3(iRow, iColumn, vAxis);
  if (bDst) eqs.eqs_mJacobianDst.SetVector3(iRow, iColumn, -vAxis);
}

void SetBit(UWORD &uwMask, INDEX iBit, bool bSet) {
  const UWORD uwBit = UWORD(1u << iBit);
  uwMask = bSet ? UWORD(uwMask | uwBit) : UWORD(uwMask & ~uwBit);
}

void SetBounds(CEquationSystem &eqs, INDEX iRow, FLOAT fLow, FLOAT fHigh) {
  eqs.eqs_vLow[iRow] = fLow;
  eqs.eqs_vHigh[iRow] = fHigh;
}

// The value of a motor that drives to a position, kept within the size of the motor's velocity whatever its
// sign (a negative velocity must not push away from the target).
FLOAT ClampToSpeed(FLOAT v, FLOAT fVelocity) {
  const FLOAT fSpeed = std::fabs(fVelocity);
  if (v < -fSpeed) return -fSpeed;
  if (v > fSpeed) return fSpeed;
  return v;
}

// The joints of a body's list, each once; a joint that does not name the body ends the list there.
INDEX CountList(const CBody *pbo, bool &bLoops, bool &bStranger) {
  bStranger = false;
  return phyCountChain(pbo->bo_pjoFirst, [&](const CJoint *pjo) -> const CJoint * {
    if (pjo->jo_pboSrc != pbo && pjo->jo_pboDst != pbo) bStranger = true;
    return pjo->GetNextJointOf(pbo);
  }, bLoops);
}

// The link of a joint that belongs to a body, for writing.
CJoint **LinkOf(CJoint *pjo, const CBody *pbo) {
  if (pjo->jo_pboSrc == pbo) return &pjo->jo_pjoNextInSrc;
  if (pjo->jo_pboDst == pbo) return &pjo->jo_pjoNextInDst;
  return nullptr;
}

void UnlinkFromList(CJoint *pjo, CBody *pbo, CJoint *pjoNext) {
  if (pbo == nullptr) return;
  // A damaged link back to the joint itself would leave the joint in the list it is leaving.
  if (pjoNext == pjo) pjoNext = nullptr;
  if (pbo->bo_pjoFirst == pjo) {
    pbo->bo_pjoFirst = pjoNext;
    return;
  }
  CJoint *pjoPrev = pjo->FindPreviousInList(pbo);
  if (pjoPrev == nullptr) return;
  CJoint **ppjoLink = LinkOf(pjoPrev, pbo);
  if (ppjoLink != nullptr) *ppjoLink = pjoNext;
}

} // namespace

MD_BEGIN_FLAGS(JointFlags)
  MD_VALUE(JOF_ENABLED)
  MD_VALUE(JOF_CLOSED)
MD_END_ENUM();

MD_BEGIN_CLASS(CJointLimit, void, 7, MDO_CREATABLE)
  MD_MEMBER(jol_fLoStop, "1")
  MD_MEMBER(jol_fHiStop, "2")
  MD_MEMBER(jol_fStopCsp, "3")
  MD_MEMBER(jol_fBounce, "5")
  MD_MEMBER(jol_fFmax, "6")
  MD_MEMBER(jol_fVelocity, "7")
  MD_MEMBER(jol_fDesiredPosition, "8")
  MD_MEMBER(jol_bSameAngPosition, "12").Type("BOOL")
  MD_MEMBER(jol_bAngVelocityUpdated, "11").Type("BOOL")
MD_END_CLASS();

// The owner entity is followed as a reference: deleting or copying a joint through the metadata must never
// delete or copy the entity that owns it (nor the bodies or the joints after it in the lists).
MD_BEGIN_CLASS(CJoint, void, 4, MDO_ABSTRACT)
  ; md_mcb.Member(CTypePtr(mdtNewCompositeType(DTT_POINTER, "CEntity*", CTypePtr("CEntity"), SLONG(sizeof(CEntity *)),
                                             0, CElementStats<CEntity *>::Get())),
                  "jo_penOwner", offsetof(md_Class, jo_penOwner), "1")
  MD_MEMBER(jo_ulFlags, "2").Type("JointFlags")
  MD_MEMBER(jo_pboSrc, "3")
  MD_MEMBER(jo_pjoNextInSrc, "4")
  MD_MEMBER(jo_pboDst, "5")
  MD_MEMBER(jo_pjoNextInDst, "6")
  MD_MEMBER(jo_fBreakForce, "7")
MD_END_CLASS();

// ---------------------------------------------------------------------------------------------------------
// The limit.

void CJointLimit::SetVelocity(FLOAT f) {
  jol_fVelocity = f;
  jol_bAngVelocityUpdated = std::fabs(f) > PHY_SAME_POSITION ? TRUE : FALSE;
}

void CJointLimit::SetDesiredPosition(FLOAT f) {
  const FLOAT fDelta = std::fabs(jol_fDesiredPosition - f);
  jol_fDesiredPosition = f;
  // A difference that is not a number (an infinite or NaN position) counts as a new position.
  if (fDelta <= PHY_SAME_POSITION) {
    jol_bSameAngPosition = TRUE;
    jol_bAngVelocityUpdated = FALSE;
  } else {
    jol_bSameAngPosition = FALSE;
    jol_bAngVelocityUpdated = TRUE;
  }
}

void CJointLimit::AddAngularEquations(CEquationSystem &eqs, const Vector3f &vAxis, FLOAT fAngle, ULONG,
                                      CBody *pboDst, INDEX &iRow, UWORD &uwMask, INDEX iBit) const {
  const FLOAT h = eqs.eqs_fStep;
  const bool bDst = pboDst != nullptr && pboDst->bo_iDof > 3;
  FLOAT a = std::fmod(fAngle - jol_fLoStop, PHY_2PI);
  if (a < 0.0f) a += PHY_2PI;
  const FLOAT fRange = jol_fHiStop - jol_fLoStop;
  const bool bOutside = fRange < a;
  const bool bMotor = jol_fFmax > 0.0f;

  const bool bFriction = phy_fJointFriction > 0.0f;
  if (bFriction) {
    WriteAxis(eqs, iRow, 3, vAxis, bDst);
    eqs.eqs_vRhs[iRow] = 0.0f;
    SetBounds(eqs, iRow, -phy_fJointFriction, phy_fJointFriction);
    iRow++;
  }
  SetBit(uwMask, iBit, bFriction);

  if (bOutside) {
    const FLOAT fAboveHi = a - fRange;
    const FLOAT fBelowLo = PHY_2PI - a;
    const bool bUpper = fAboveHi < fBelowLo;
    const FLOAT fError = bUpper ? -fAboveHi : fBelowLo;
    WriteAxis(eqs, iRow, 3, vAxis, bDst);
    eqs.eqs_vRhs[iRow] = (1.0f / h) * phy_fLimitSp * fError;
    if (BitsOf(jol_fLoStop) == BitsOf(jol_fHiStop)) {
      SetBounds(eqs, iRow, -PHY_UNBOUNDED, PHY_UNBOUNDED);
    } else if (bUpper) {
      SetBounds(eqs, iRow, -PHY_UNBOUNDED, 0.0f);
    } else {
      SetBounds(eqs, iRow, 0.0f, PHY_UNBOUNDED);
    }
    eqs.eqs_vCsp[iRow] = jol_fStopCsp;
    iRow++;
  }
  SetBit(uwMask, iBit + 1, bOutside);

  bool bMotorAdded = false;
  if (bMotor) {
    FLOAT v = jol_fVelocity;
    if (fRange < PHY_2PI) {
      // Slow down so as to reach a stop in one step rather than pass it.
      if (jol_fVelocity > 0.0f && std::fabs(a - fRange) / h < jol_fVelocity) {
        v = std::fabs(a - fRange) / h;
      } else if (jol_fVelocity < 0.0f && std::fabs(a) / h < -jol_fVelocity) {
        v = -std::fabs(a) / h;
      }
    }
    bool bAdd = true;
    if (!IsNoPosition(jol_fDesiredPosition)) {
      // The shorter way round to the desired angle.
      FLOAT e = std::fmod(jol_fDesiredPosition - fAngle + PHY_PI, PHY_2PI);
      if (e < 0.0f) e += PHY_2PI;
      v = ClampToSpeed((e - PHY_PI) * phy_fLimitSp / h, jol_fVelocity);
      bAdd = !(std::fabs(v) <= PHY_MOTOR_DEADBAND);
    }
    if (bAdd) {
      WriteAxis(eqs, iRow, 3, vAxis, bDst);
      SetBounds(eqs, iRow, -jol_fFmax, jol_fFmax);
      eqs.eqs_vRhs[iRow] = v;
      eqs.eqs_vCsp[iRow] = PHY_ANGULAR_MOTOR_CSP;
      iRow++;
      bMotorAdded = true;
    }
  }
  SetBit(uwMask, iBit + 2, bMotorAdded);
}

void CJointLimit::AddLinearEquations(CEquationSystem &eqs, const Vector3f &vAxis, FLOAT fPosition, ULONG,
                                     CBody *pboDst, INDEX &iRow, UWORD &uwMask, INDEX iBit) const {
  const FLOAT h = eqs.eqs_fStep;
  const bool bDst = pboDst != nullptr;
  const bool bBelow = fPosition <= jol_fLoStop;
  const bool bAbove = fPosition >= jol_fHiStop;

  const bool bStop = (bBelow || bAbove) && jol_fHiStop >= jol_fLoStop;
  if (bStop) {
    // At a single position (equal stops) the upper stop wins and pushes one way only.
    const FLOAT fError = bAbove ? jol_fHiStop - fPosition : jol_fLoStop - fPosition;
    WriteAxis(eqs, iRow, 0, vAxis, bDst);
    eqs.eqs_vRhs[iRow] = (1.0f / h) * phy_fLimitSp * fError;
    if (bAbove) {
      SetBounds(eqs, iRow, -PHY_UNBOUNDED, 0.0f);
    } else {
      SetBounds(eqs, iRow, 0.0f, PHY_UNBOUNDED);
    }
    eqs.eqs_vCsp[iRow] = jol_fStopCsp;
    iRow++;
  }
  SetBit(uwMask, iBit, bStop);

  bool bMotorAdded = false;
  if (jol_fFmax > 0.0f) {
    FLOAT v = jol_fVelocity;
    if (bAbove) {
      v = (jol_fHiStop - fPosition) / h;
    } else if (bBelow) {
      v = (jol_fLoStop - fPosition) / h;
    }
    bool bAdd = true;
    if (!IsNoPosition(jol_fDesiredPosition)) {
      v = ClampToSpeed((jol_fDesiredPosition - fPosition) * phy_fLimitSp / h, jol_fVelocity);
      bAdd = !(std::fabs(v) <= PHY_MOTOR_DEADBAND);
    }
    if (bAdd) {
      WriteAxis(eqs, iRow, 0, vAxis, bDst);
      SetBounds(eqs, iRow, -jol_fFmax, jol_fFmax);
      eqs.eqs_vRhs[iRow] = v;
      eqs.eqs_vCsp[iRow] = jol_fStopCsp;
      iRow++;
      bMotorAdded = true;
    }
  }
  SetBit(uwMask, iBit + 1, bMotorAdded);
}

// ---------------------------------------------------------------------------------------------------------
// The joint.

CJoint::~CJoint() { CJoint::Detach(); }

void CJoint::SetPlacements(const QuatVect &, const QuatVect &) {}

void CJoint::GetPlacements(QuatVect &qvInSrc, QuatVect &qvInDst) {
  qvInSrc = QuatVect::Identity();
  qvInDst = QuatVect::Identity();
}

void CJoint::Detach() {
  if (jo_pboSrc == nullptr && jo_pboDst == nullptr) return;
  WakeBodies();
  Unlink();
}

QuatVect &CJoint::GetPlacementInSrc(QuatVect &qvOut) {
  qvOut = QuatVect::Identity();
  return qvOut;
}

void CJoint::RenderDebug() {}
void CJoint::SetTargetPlacement(const QuatVect &) {}
void CJoint::WakeIfDriven() {}
void CJoint::ReadSolution(const VectorXf &, INDEX) {}
void CJoint::WriteSolution(VectorXf &, INDEX) {}

void CJoint::WakeBodies() {
  if (jo_pboSrc != nullptr) jo_pboSrc->WakeUp();
  if (jo_pboDst != nullptr) jo_pboDst->WakeUp();
}

void CJoint::WakeDrivenBodies() {
  WakeBodies();
  const Time tmNow = simGetSimulationTime();
  if (jo_pboSrc != nullptr) jo_pboSrc->bo_tmLastMove = tmNow;
  if (jo_pboDst != nullptr) jo_pboDst->bo_tmLastMove = tmNow;
}

void CJoint::Unlink() {
  UnlinkFromList(this, jo_pboSrc, jo_pjoNextInSrc);
  // A joint whose source and destination are one body is in its list once, through the source link.
  if (jo_pboDst != jo_pboSrc) UnlinkFromList(this, jo_pboDst, jo_pjoNextInDst);
  jo_pboSrc = nullptr;
  jo_pboDst = nullptr;
  jo_pjoNextInSrc = nullptr;
  jo_pjoNextInDst = nullptr;
  jo_ulFlags &= ~ULONG(JOF_ENABLED);
}

CJoint *CJoint::GetNextJointOf(const CBody *pbo) const {
  if (pbo == nullptr) return nullptr;
  if (jo_pboSrc == pbo) return jo_pjoNextInSrc;
  if (jo_pboDst == pbo) return jo_pjoNextInDst;
  return nullptr;
}

CJoint *CJoint::FindPreviousInList(const CBody *pbo) const {
  if (pbo == nullptr) return nullptr;
  const INDEX ct = phyCountJointList(pbo);
  CJoint *pjoPrevious = nullptr;
  CJoint *pjo = pbo->bo_pjoFirst;
  for (INDEX i = 0; i < ct && pjo != nullptr; i++) {
    if (pjo == this) return pjoPrevious;
    pjoPrevious = pjo;
    pjo = pjo->GetNextJointOf(pbo);
  }
  return nullptr;
}

void CJoint::ReadSolutionBits(const VectorXf &vSolution, INDEX iFirst, FLOAT *afSolution, UWORD &uwActive,
                              INDEX iFirstBit, INDEX ctBits) {
  INDEX j = 0;
  for (INDEX iBit = iFirstBit; iBit < iFirstBit + ctBits; iBit++) {
    const UWORD uwBit = UWORD(1u << iBit);
    if (!(uwActive & uwBit)) {
      afSolution[iBit] = 0.0f;
      continue;
    }
    const INDEX i = iFirst + j++;
    if (i >= 0 && i < vSolution.Count()) {
      afSolution[iBit] = vSolution[i];
    } else {
      // A solution vector shorter than the equations it was built from: nothing to take.
      DBG_CODEGUARD_ONCE();
      afSolution[iBit] = 0.0f;
    }
    uwActive = UWORD(uwActive & ~uwBit);
  }
}

void CJoint::WriteSolutionBits(VectorXf &vSolution, INDEX iFirst, const FLOAT *afSolution, UWORD uwActive,
                               INDEX iFirstBit, INDEX ctBits) {
  INDEX j = 0;
  for (INDEX iBit = iFirstBit; iBit < iFirstBit + ctBits; iBit++) {
    if (!(uwActive & (1u << iBit))) continue;
    const INDEX i = iFirst + j++;
    if (i >= 0 && i < vSolution.Count()) {
      vSolution[i] = afSolution[iBit];
    } else {
      DBG_CODEGUARD_ONCE();
    }
  }
}

INDEX phyCountJointList(const CBody *pbo) {
  if (pbo == nullptr) return 0;
  bool bLoops = false;
  bool bStranger = false;
  const INDEX ct = CountList(pbo, bLoops, bStranger);
  if (bLoops || bStranger) DBG_CODEGUARD_ONCE();
  return ct;
}

void memDeleteObject(CJoint *pjo) {
  if (pjo == nullptr) return;
  void *pBlock = dynamic_cast<void *>(pjo);
  memReportFree(pBlock, mdtGetStats(pjo->mdGetDataType()));
  pjo->~CJoint();
  memFree(pBlock);
}
