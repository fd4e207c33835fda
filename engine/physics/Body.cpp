#include "engine/physics/Body.h"

#include "core/base/CodeGuard.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/Hull.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsDomain.h"
#include "engine/physics/PhysicsInertia.h"

#include <vector>

MD_MODULE("Engine");

namespace {

// A velocity change this small (0.00316 squared) neither counts nor wakes the body.
constexpr FLOAT PHY_VELOCITY_CHANGE2 = 9.9856e-6f;

// A body whose joints the running wake-up has still to pass: the walk takes each joint's destination body,
// then its source body, then goes on with the next joint of the body's list.
struct CWakeFrame {
  CBody *wf_pbo;
  CJoint *wf_pjo;
  INDEX wf_iJoint;
  INDEX wf_ctJoints;
  INDEX wf_iSide; // 0: the joint's destination is next, 1: its source, 2: the next joint
};

// The wake-up running on this thread; a body woken while it runs joins its work list instead of starting a
// walk of its own, so a chain of any length wakes without the stack growing with it.
thread_local std::vector<CWakeFrame> *phy_pafrWake = nullptr;

Matrix33f Diagonal(FLOAT fX, FLOAT fY, FLOAT fZ) { return {fX, 0, 0, 0, fY, 0, 0, 0, fZ}; }

} // namespace

MD_BEGIN_FLAGS(BodyAspectFlags)
  MD_VALUE(ASF_NOGRAVITY)
  MD_VALUE(ASF_CLUSTERACTIVATED)
  MD_VALUE(ASF_QUICKSLEEP)
  MD_VALUE(ASF_KINEMATIC)
  MD_VALUE(ASF_DAMPING)
  MD_VALUE(ASF_JUSTSLEPT)
  MD_VALUE(ASF_RANDOMFRICTION)
MD_END_ENUM();

MD_BEGIN_CLASS(CBody, CAspect, 8, MDO_ABSTRACT)
  MD_MEMBER(bo_pjoFirst, "1")
  MD_MEMBER(bo_fMass, "5")
  MD_MEMBER(bo_vI, "6")
  MD_MEMBER(bo_vVelocity, "7")
  MD_MEMBER(bo_vAngVelocity, "8")
  MD_MEMBER(bo_vForce, "9")
  MD_MEMBER(bo_vTorque, "10")
  MD_MEMBER(bo_iDof, "11")
  MD_MEMBER(bo_tmLastMove, "12")
  MD_MEMBER(bo_fFrictionMultiplier, "13")
  MD_MEMBER(bo_fBounceMultiplier, "14")
MD_END_CLASS();

MD_BEGIN_CLASS(CKinematicBody, CBody, 2, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CHybridBody, CBody, 2, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CDynamicBody, CBody, 2, MDO_CREATABLE)
MD_END_CLASS();

// ---------------------------------------------------------------------------------------------------------
// The base.

CBody::CBody() { as_ulFlags &= ~ULONG(ASF_DAMPING); }

CBody::~CBody() {
  // Each detach takes the first joint off the list and wakes the body at its other end. A joint that does
  // not leave (it does not name this body, or a damaged list leads back to one already detached) ends the
  // loop with a report instead of spinning.
  while (bo_pjoFirst != nullptr) {
    CJoint *pjoFirst = bo_pjoFirst;
    pjoFirst->Detach();
    if (bo_pjoFirst == pjoFirst) {
      DBG_CODEGUARD_ONCE();
      bo_pjoFirst = nullptr;
    }
  }
  const INDEX ctChildren = phyCountChildren(this);
  CAspect *pasChild = as_pasFirstChild;
  for (INDEX i = 0; i < ctChildren && pasChild != nullptr; i++) {
    CAspect *pasNext = pasChild->as_pasNextSibling;
    if (phyIsHull(pasChild)) static_cast<CHull *>(pasChild)->SetBody(nullptr);
    pasChild = pasNext;
  }
  if (bo_ppdDomain != nullptr) bo_ppdDomain->RemoveBody(this);
  if (as_ulFlags & ASF_ACTIVE) CBody::Deactivate();
  LeaveDomain();
}

CPhysicsDomain *CBody::JoinCurrentDomain() {
  CPhysicsDomain *ppd = phyGetCurrentDomain();
  if (ppd == nullptr) return nullptr;
  if (bo_ppdDomain != ppd) {
    // A body is listed in one domain only: moving to another world's domain leaves the old one first.
    LeaveDomain();
    as_ulFlags &= ~ULONG(ASF_ACTIVE);
    bo_ppdDomain = ppd;
  }
  return ppd;
}

void CBody::LeaveDomain() {
  if (bo_ppdDomain == nullptr) return;
  bo_ppdDomain->RemoveBody(this);
  bo_ppdDomain->RemoveActiveBody(this);
  bo_ppdDomain = nullptr;
}

void CBody::Activate(CDataType *pdt, void *pObject) {
  as_ulFlags &= ~ULONG(ASF_CLUSTERACTIVATED);
  CPhysicsDomain *ppd = phyGetCurrentDomain();
  if (ppd == nullptr) {
    as_ulFlags &= ~ULONG(ASF_ACTIVE);
    return;
  }
  if (ppd->IsActiveBody(this)) {
    as_ulFlags |= ASF_ACTIVE;
  } else {
    as_ulFlags &= ~ULONG(ASF_ACTIVE);
  }
  CAspect::Activate(pdt, pObject);
}

void CBody::Initialize() {
  CAspect::Initialize();
  CPhysicsDomain *ppd = JoinCurrentDomain();
  if (ppd != nullptr) ppd->AddBody(this);
  WakeUp();
}

void CBody::OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) {
  CAspect::OnPlacementChanged(pqvOld, pqvNew);
  WakeUp();
}

void CBody::WakeUp() {
  if (as_ulFlags & ASF_CLUSTERACTIVATED) return;
  // Every body marks itself before it passes the wake-up on, so it spreads once over the joined cluster.
  as_ulFlags |= ASF_CLUSTERACTIVATED;
  const CWakeFrame wfOwn{this, bo_pjoFirst, 0, phyCountJointList(this), 0};
  if (phy_pafrWake != nullptr) {
    phy_pafrWake->push_back(wfOwn);
    return;
  }
  // The walk goes depth first, as calls would: a body joins the active list after the bodies it woke.
  std::vector<CWakeFrame> afr{wfOwn};
  phy_pafrWake = &afr;
  struct CWalkEnd {
    ~CWalkEnd() { phy_pafrWake = nullptr; }
  } we;
  while (!afr.empty()) {
    CWakeFrame &wf = afr.back();
    CBody *pbo = wf.wf_pbo;
    if (wf.wf_iJoint >= wf.wf_ctJoints || wf.wf_pjo == nullptr) {
      afr.pop_back();
      pbo->JoinActiveList();
      continue;
    }
    CJoint *pjo = wf.wf_pjo;
    const INDEX iSide = wf.wf_iSide;
    if (iSide == 2) {
      wf.wf_pjo = pjo->GetNextJointOf(pbo);
      wf.wf_iJoint++;
      wf.wf_iSide = 0;
      continue;
    }
    wf.wf_iSide++;
    // The frame may move when the other body joins the list: nothing of it is used after this call.
    CBody *pboOther = iSide == 0 ? pjo->jo_pboDst : pjo->jo_pboSrc;
    if (pboOther != nullptr && pboOther != pbo) pboOther->WakeUp();
  }
}

void CBody::JoinActiveList() {
  if (as_ulFlags & ASF_ACTIVE) return;
  // Without a current world there is no active list to join; the body stays asleep (ASF_ACTIVE is set
  // exactly while the body is listed).
  CPhysicsDomain *ppd = JoinCurrentDomain();
  if (ppd == nullptr) return;
  as_ulFlags |= ASF_ACTIVE;
  ppd->AddActiveBody(this);
  CAspect::WakeUp();
}

void CBody::Deactivate() {
  if (!(as_ulFlags & ASF_ACTIVE)) return;
  as_ulFlags &= ~(ULONG(ASF_ACTIVE) | ULONG(ASF_CLUSTERACTIVATED));
  as_ulFlags |= ASF_JUSTSLEPT;
  // The body leaves the active list it joined, whichever world is current now.
  if (bo_ppdDomain != nullptr) bo_ppdDomain->RemoveActiveBody(this);
  CAspect::Deactivate();
}

FLOAT CBody::GetMass() { return bo_fMass; }

void CBody::ChangeVelocity(Vector3f &vStored, const Vector3f &vNew) {
  const Vector3f vDelta = vNew - vStored;
  if (!(mthDot(vDelta, vDelta) > PHY_VELOCITY_CHANGE2)) return;
  vStored = vNew;
  WakeUp();
}

void CBody::SetVelocity(const Vector3f &v) { ChangeVelocity(bo_vVelocity, v); }
void CBody::SetAngularVelocity(const Vector3f &v) { ChangeVelocity(bo_vAngVelocity, v); }

Vector3f *CBody::GetTorque(Vector3f *pvOut) {
  *pvOut = bo_vTorque;
  return pvOut;
}

Vector3f *CBody::GetForce(Vector3f *pvOut) {
  *pvOut = bo_vForce;
  return pvOut;
}

void CBody::SetTorque(const Vector3f &v) {
  bo_vTorque = v;
  WakeUp();
}

void CBody::SetForce(const Vector3f &v) {
  bo_vForce = v;
  WakeUp();
}

BOOL CBody::IsMovable() { return TRUE; }

void CBody::AddTorque(const Vector3f &v) {
  bo_vTorque = bo_vTorque + v;
  WakeUp();
}

void CBody::AddForce(const Vector3f &v) {
  bo_vForce = bo_vForce + v;
  WakeUp();
}

// ---------------------------------------------------------------------------------------------------------
// The kinds.

CKinematicBody::CKinematicBody() {
  bo_vI = {0, 0, 0};
  bo_iDof = 6;
  as_ulFlags |= ASF_NOGRAVITY | ASF_KINEMATIC;
}

Vector3f *CKinematicBody::GetVelocity(Vector3f *pvOut) {
  *pvOut = bo_vVelocity;
  return pvOut;
}

Vector3f *CKinematicBody::GetAngularVelocity(Vector3f *pvOut) {
  *pvOut = bo_vAngVelocity;
  return pvOut;
}

void CKinematicBody::SetMass(const CPrimitiveDesc *, FLOAT fMass) {
  bo_fMass = fMass;
  bo_vI = {0, 0, 0};
}

void CKinematicBody::GetInertiaTensor(Matrix33f &mOut) { mOut = Matrix33f::Identity(); }
void CKinematicBody::GetInverseInertiaTensor(Matrix33f &mOut) { mOut = Matrix33f(); }
void CKinematicBody::GetInverseMassMatrix(Matrix33f &mOut) { mOut = Matrix33f(); }

CHybridBody::CHybridBody() {
  bo_vI = {1, 1, 1};
  bo_iDof = 3;
}

Vector3f *CHybridBody::GetVelocity(Vector3f *pvOut) {
  *pvOut = bo_vVelocity;
  return pvOut;
}

Vector3f *CHybridBody::GetAngularVelocity(Vector3f *pvOut) {
  *pvOut = Vector3f{};
  return pvOut;
}

void CHybridBody::SetMass(const CPrimitiveDesc *, FLOAT fMass) { bo_fMass = fMass; }
void CHybridBody::GetInertiaTensor(Matrix33f &mOut) { mOut = Matrix33f(); }
void CHybridBody::GetInverseInertiaTensor(Matrix33f &mOut) { mOut = Matrix33f(); }

void CHybridBody::GetInverseMassMatrix(Matrix33f &mOut) {
  const FLOAT f = 1.0f / bo_fMass;
  mOut = Diagonal(f, f, f);
}

void CHybridBody::SetAngularVelocity(const Vector3f &) {}

CDynamicBody::CDynamicBody() {
  bo_vI = {1, 1, 1};
  bo_iDof = 6;
}

Vector3f *CDynamicBody::GetVelocity(Vector3f *pvOut) {
  *pvOut = bo_vVelocity;
  return pvOut;
}

Vector3f *CDynamicBody::GetAngularVelocity(Vector3f *pvOut) {
  *pvOut = bo_vAngVelocity;
  return pvOut;
}

void CDynamicBody::SetMass(const CPrimitiveDesc *ppdShape, FLOAT fMass) {
  bo_fMass = fMass;
  if (ppdShape != nullptr) phyComputePrimitiveInertia(bo_vI, *ppdShape, fMass);
}

void CDynamicBody::GetInertiaTensor(Matrix33f &mOut) { mOut = Diagonal(bo_vI.x, bo_vI.y, bo_vI.z); }

void CDynamicBody::GetInverseInertiaTensor(Matrix33f &mOut) {
  mOut = Diagonal(1.0f / bo_vI.x, 1.0f / bo_vI.y, 1.0f / bo_vI.z);
}

void CDynamicBody::GetInverseMassMatrix(Matrix33f &mOut) {
  const FLOAT f = 1.0f / bo_fMass;
  mOut = Diagonal(f, f, f);
}
