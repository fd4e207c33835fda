#include "engine/physics/Mechanism.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "engine/model/AnimClock.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/physics/Body.h"
#include "engine/physics/Hull.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RayQuery.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CMechanismPart, void, 10, MDO_CREATABLE)
  MD_MEMBER(mp_idPartName, "1").Label("Name")
  MD_MEMBER(mp_pjoJoint, "2").Label("Joint").Flags(SMF_OWNED)
  MD_MEMBER(mp_pboBody, "3").Label("Body").Flags(SMF_OWNED)
  MD_MEMBER(mp_iParent, "7").Label("Parent part")
  MD_MEMBER(mp_phuHull, "5").Label("Main hull").Flags(SMF_OWNED)
  MD_MEMBER(mp_qvAspectOffset, "12").Label("Aspect offset")
  MD_MEMBER(mp_pmppParameters, "8").Label("Parameters").Flags(SMF_OWNED)
  MD_MEMBER(mp_bDisableMotionHandler, "11").Label("Disable motion handler").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CMechanismPartMassProperties, void, 2, MDO_CREATABLE)
  MD_MEMBER(mpmp_afShapeMass, "1")
  MD_MEMBER(mpmp_fMass, "2")
  MD_MEMBER(mpmp_vInertia, "3")
  MD_MEMBER(mpmp_qvOffset, "6")
  MD_MEMBER(mpmp_pmpTemplate, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CMechanism, void, 13, MDO_CREATABLE)
  MD_MEMBER(mch_aptMechanismParts, "1")
  MD_MEMBER(mch_qvRenderableOrg, "10")
  MD_MEMBER(mch_pmmhMotionHandler, "3").Flags(SMF_OWNED)
  MD_MEMBER(mch_fMass, "4")
  MD_MEMBER(mch_hmchParentMechanism, "5")
  MD_MEMBER(mch_hre, "6")
  MD_MEMBER(mch_pma, "7")
  MD_MEMBER(mch_aubIntercollisionTable, "8")
  MD_MEMBER(mch_idMechanismName, "9")
  MD_MEMBER(mch_vVelocity, "12")
  MD_MEMBER(mch_cmechIgnoreList, "11")
  MD_HOOK(DTFN_POSTLOAD, MakeIgnoreListsMutual)
MD_END_CLASS();

MD_BEGIN_CLASS(CMechanismMotionHandler, CMotionHandler, 4, MDO_CREATABLE)
  MD_MEMBER(mmh_pmchMechanism, "1")
  MD_MEMBER(mmh_timStartTime, "2")
  MD_MEMBER(mmh_bEvaluatingAnim, "3").Type("BOOL")
MD_END_CLASS();

namespace {

// The ray check asks the mechanisms whether two of them ignore each other.
const bool phy_bMechanismIgnoreTest = [] {
  cldSetMechanismIgnoreTest(&CMechanism::IgnoresCollisionWith);
  return true;
}();

// A rotation scaled to unit length; the identity for one of length 0.
Quaternion4f NormalizedRotation(const Quaternion4f &q) {
  const FLOAT fLength = std::sqrt(mthDot(q, q));
  if (fLength == 0.0f) return Quaternion4f::Identity();
  return {q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength};
}

Quaternion4f Scaled(const Quaternion4f &q, FLOAT f) { return {q.x * f, q.y * f, q.z * f, q.w * f}; }
Quaternion4f Sum(const Quaternion4f &q1, const Quaternion4f &q2) {
  return {q1.x + q2.x, q1.y + q2.y, q1.z + q2.z, q1.w + q2.w};
}

DOUBLE SecondsBetween(const Time &tmFrom, const Time &tmTo) { return DOUBLE(tmTo.value - tmFrom.value) / 4294967296.0; }

// What aspDeleteAspectTree takes with the aspect: it and every descendant reached through children of the
// same owner as their parent. Collected without recursion, each aspect once.
void CollectDeletedTree(CAspect *pasRoot, std::unordered_set<CAspect *> &setDeleted) {
  std::vector<CAspect *> apasStack{pasRoot};
  setDeleted.insert(pasRoot);
  while (!apasStack.empty()) {
    CAspect *pas = apasStack.back();
    apasStack.pop_back();
    // A sibling list that loops ends at the first child it shows again.
    std::unordered_set<CAspect *> setSiblings;
    for (CAspect *pasChild = pas->as_pasFirstChild; pasChild != nullptr; pasChild = pasChild->as_pasNextSibling) {
      if (!setSiblings.insert(pasChild).second) break;
      if (pasChild->as_penOwner != pas->as_penOwner) continue;
      if (setDeleted.insert(pasChild).second) apasStack.push_back(pasChild);
    }
  }
}

// Whether the joint is in the body's list (walked as far as the list counts, so a loop ends).
bool IsInJointList(const CBody *pbo, const CJoint *pjo) {
  const INDEX ct = phyCountJointList(pbo);
  const CJoint *pjoAt = pbo->bo_pjoFirst;
  for (INDEX i = 0; i < ct && pjoAt != nullptr; i++) {
    if (pjoAt == pjo) return true;
    pjoAt = pjoAt->GetNextJointOf(pbo);
  }
  return false;
}

// Ends a body's list before a joint that does not name the body: deleting that joint would not take it out.
void CutStrangerJoints(CBody *pbo) {
  const INDEX ct = phyCountJointList(pbo);
  CJoint **ppjoLink = &pbo->bo_pjoFirst;
  for (INDEX i = 0; i <= ct && *ppjoLink != nullptr; i++) {
    CJoint *pjo = *ppjoLink;
    if (pjo->jo_pboSrc != pbo && pjo->jo_pboDst != pbo) {
      *ppjoLink = nullptr;
      return;
    }
    ppjoLink = pjo->jo_pboSrc == pbo ? &pjo->jo_pjoNextInSrc : &pjo->jo_pjoNextInDst;
  }
}

} // namespace

CMechanism::CMechanism() {
  mch_aptMechanismParts.ssa_ctGrowStep = 1;
  mch_aubIntercollisionTable.ssa_ctGrowStep = 16;
  mch_cmechIgnoreList.ssa_ctGrowStep = 16;
}

CMechanism::~CMechanism() {
  CModelRenderable *pmr = GetRenderable();
  if (pmr != nullptr) pmr->SetParent(nullptr);
  MendJointLinks();

  // Parts from files may share what they point to, or hang one part's hull below its body: each object is
  // deleted once, with the tree that takes it.
  std::unordered_set<CAspect *> setDeletedAspects;
  std::unordered_set<void *> setDeletedObjects;
  for (INDEX iPart = mch_aptMechanismParts.Count() - 1; iPart >= 0; iPart--) {
    CMechanismPart &mp = mch_aptMechanismParts[iPart];
    if (mp.mp_pjoJoint != nullptr && setDeletedObjects.insert(mp.mp_pjoJoint).second) memDeleteObject(mp.mp_pjoJoint);
    mp.mp_pjoJoint = nullptr;
    // The body's tree first, then the main hull's, unless the body's took it along.
    for (CAspect *pas : {static_cast<CAspect *>(mp.mp_pboBody), static_cast<CAspect *>(mp.mp_phuHull)}) {
      if (pas == nullptr || setDeletedAspects.count(pas) != 0) continue;
      CollectDeletedTree(pas, setDeletedAspects);
      aspDeleteAspectTree(pas);
    }
    mp.mp_pboBody = nullptr;
    mp.mp_phuHull = nullptr;
    if (mp.mp_pmppParameters != nullptr && setDeletedObjects.insert(mp.mp_pmppParameters).second) {
      memDeleteObject(mp.mp_pmppParameters);
    }
    mp.mp_pmppParameters = nullptr;
  }

  if (mch_pmmhMotionHandler != nullptr) {
    if (pmr != nullptr) pmr->RemoveMotionHandler(mch_pmmhMotionHandler);
    memDeleteObject(mch_pmmhMotionHandler);
    mch_pmmhMotionHandler = nullptr;
  }

  for (CMechanism *pmch : mch_cmechIgnoreList) {
    if (pmch == nullptr || pmch == this) continue;
    if (pmch->mch_cmechIgnoreList.GetIndex(this) >= 0) pmch->mch_cmechIgnoreList.Remove(this);
  }
  mch_cmechIgnoreList.Clear();
  // A ray check set to skip this mechanism must not keep it.
  if (cldRayQueryState().rcs_pmchIgnored == this) cldSetRayIgnoredMechanism(nullptr);

  mch_aubIntercollisionTable.Clear();
  mch_pma = nullptr;
  mch_aptMechanismParts.Clear();
}

void CMechanism::MendJointLinks() {
  // Data from a file may link joints and bodies inconsistently; what is deleted below must find every link
  // it has to undo, and nothing must still point at what went before it. Every body that goes with the
  // mechanism or that its joints name counts: the parts' bodies, the bodies hung in the parts' trees (a
  // file may hang one below a hull) and the bodies at the ends of the parts' joints.
  std::unordered_set<CBody *> setBodies;
  CDataType *pdtBody = CBody::mdGetStaticType();
  std::unordered_set<CAspect *> setInTrees;
  for (CMechanismPart &mp : mch_aptMechanismParts) {
    if (mp.mp_pboBody != nullptr) setBodies.insert(mp.mp_pboBody);
    for (CAspect *pas : {static_cast<CAspect *>(mp.mp_pboBody), static_cast<CAspect *>(mp.mp_phuHull)}) {
      if (pas != nullptr && setInTrees.count(pas) == 0) CollectDeletedTree(pas, setInTrees);
    }
    if (mp.mp_pjoJoint != nullptr) {
      if (mp.mp_pjoJoint->jo_pboSrc != nullptr) setBodies.insert(mp.mp_pjoJoint->jo_pboSrc);
      if (mp.mp_pjoJoint->jo_pboDst != nullptr) setBodies.insert(mp.mp_pjoJoint->jo_pboDst);
    }
  }
  for (CAspect *pas : setInTrees) {
    if (pdtBody != nullptr && mdtIsDerivedFrom(pas->mdGetDataType(), pdtBody)) {
      setBodies.insert(static_cast<CBody *>(pas));
    }
  }
  for (CBody *pbo : setBodies) CutStrangerJoints(pbo);
  for (CMechanismPart &mp : mch_aptMechanismParts) {
    CJoint *pjo = mp.mp_pjoJoint;
    if (pjo == nullptr) continue;
    if (pjo->jo_pboSrc != nullptr && !IsInJointList(pjo->jo_pboSrc, pjo)) pjo->jo_pboSrc = nullptr;
    if (pjo->jo_pboDst != nullptr && !IsInJointList(pjo->jo_pboDst, pjo)) pjo->jo_pboDst = nullptr;
  }
}

CMechanismPart *CMechanism::FindPart(IDENT idName) {
  for (CMechanismPart &mp : mch_aptMechanismParts) {
    if (mp.mp_idPartName == idName) return &mp;
  }
  return nullptr;
}

CMechanismPart *CMechanism::GetParentPart(const CMechanismPart &mp) {
  if (mp.mp_iParent < 0 || mp.mp_iParent >= mch_aptMechanismParts.Count()) return nullptr;
  return &mch_aptMechanismParts[mp.mp_iParent];
}

QuatVect CMechanism::GetPartPlacement(const CMechanismPart &mp) {
  QuatVect qvAbs = QuatVect::Identity();
  if (mp.mp_pboBody != nullptr) {
    qvAbs = mp.mp_pboBody->as_qvAbsPlacement;
  } else if (mp.mp_phuHull != nullptr) {
    qvAbs = mp.mp_phuHull->as_qvAbsPlacement;
  }
  QuatVect qv = qvAbs * mthInvertPlacement(mp.mp_qvAspectOffset);
  qv.q = NormalizedRotation(qv.q);
  return qv;
}

BOOL CMechanism::IgnoresCollisionWith(CMechanism *pmchA, CMechanism *pmchB) {
  if (pmchA == nullptr || pmchB == nullptr) return FALSE;
  if (pmchA->mch_hmchParentMechanism.Get() == pmchB || pmchB->mch_hmchParentMechanism.Get() == pmchA) return TRUE;
  // The lists are mutual, so the shorter one answers.
  const bool bSearchA = pmchA->mch_cmechIgnoreList.Count() <= pmchB->mch_cmechIgnoreList.Count();
  CMechanism *pmchList = bSearchA ? pmchA : pmchB;
  CMechanism *pmchOther = bSearchA ? pmchB : pmchA;
  return pmchList->mch_cmechIgnoreList.GetIndex(pmchOther) >= 0;
}

void CMechanism::AddIgnoredMechanism(CMechanism *pmch) {
  if (pmch == nullptr || pmch == this) return;
  if (mch_cmechIgnoreList.GetIndex(pmch) < 0) mch_cmechIgnoreList.Add(pmch);
  if (pmch->mch_cmechIgnoreList.GetIndex(this) < 0) pmch->mch_cmechIgnoreList.Add(this);
}

CModelRenderable *CMechanism::GetRenderable() const {
  // Handles name their objects by where they start, which for an aspect is the aspect itself.
  return reinterpret_cast<CModelRenderable *>(hdlGetObject(mch_hre.GetHandle()));
}

void CMechanism::MakeIgnoreListsMutual() {
  // Joints and bodies read from a file agree from the start, so that nothing that runs before the
  // mechanism goes (or a body that the read itself drops) meets a list that leads to a stranger.
  MendJointLinks();
  // A list read from a file may name a mechanism twice, or this one, or none; only real others stay.
  CDynamicContainer<CMechanism> cmechRead(std::move(mch_cmechIgnoreList));
  mch_cmechIgnoreList.ssa_ctGrowStep = 16;
  for (CMechanism *pmch : cmechRead) AddIgnoredMechanism(pmch);
  cmechRead.Clear();
}

FLOAT CMechanismMotionHandler::GetBlendFactor() const {
  // Five per second: the blend takes 0.2 seconds.
  const DOUBLE dFactor = SecondsBetween(mmh_timStartTime, mdlAnimationTime) * 5.0;
  return FLOAT(std::clamp(dFactor, 0.0, 1.0));
}

BOOL CMechanismMotionHandler::Evaluate(CEvaluationQuery &eq) {
  if (mmh_bEvaluatingAnim || mmh_pmchMechanism == nullptr) return 0;
  const INDEX ctBones = eq.eq_aidEnvelopes.Count();
  if (eq.eq_apePositions.Count() != ctBones || eq.eq_areRotations.Count() != ctBones ||
      eq.eq_afPosLengths.Count() != ctBones) {
    return 0;
  }
  CMechanism &mch = *mmh_pmchMechanism;
  CModelRenderable *pmr = mch.GetRenderable();
  if (pmr == nullptr) return 0;
  const Vector3f vStretch = pmr->mr_pmiModelInstance != nullptr ? pmr->mr_pmiModelInstance->mi_vStretch
                                                               : Vector3f{1.0f, 1.0f, 1.0f};
  const QuatVect &qvRenderable = pmr->as_qvAbsPlacement;
  const FLOAT fT = GetBlendFactor();

  BOOL bChanged = 0;
  for (INDEX iBone = 0; iBone < ctBones; iBone++) {
    const CMechanismPart *pmp = mch.FindPart(eq.eq_aidEnvelopes[iBone]);
    if (pmp == nullptr || pmp->mp_bDisableMotionHandler) continue;
    const bool bRoot = pmp->mp_iParent == -1;
    QuatVect qvParent = qvRenderable;
    if (!bRoot) {
      const CMechanismPart *pmpParent = mch.GetParentPart(*pmp);
      if (pmpParent == nullptr) continue;
      qvParent = CMechanism::GetPartPlacement(*pmpParent);
    }
    QuatVect qvTarget = mthInvertPlacement(qvParent) * CMechanism::GetPartPlacement(*pmp);
    qvTarget.q = NormalizedRotation(qvTarget.q);
    // A flattened axis of the model has no length to divide by: that axis keeps the physics distance.
    if (vStretch.x != 0.0f) qvTarget.v.x /= vStretch.x;
    if (vStretch.y != 0.0f) qvTarget.v.y /= vStretch.y;
    if (vStretch.z != 0.0f) qvTarget.v.z /= vStretch.z;

    Vector3f &vBone = eq.eq_apePositions[iBone].er_vResult;
    Quaternion4f &qBone = eq.eq_areRotations[iBone].er_vResult;
    bChanged = 1;
    if (fT >= 1.0f) {
      qBone = qvTarget.q;
      vBone = qvTarget.v;
      continue;
    }
    QuatVect qvFrom = {qBone, vBone};
    if (bRoot) {
      // The animated root is carried on as if the renderable had kept moving at its speed.
      QuatVect qvOrg = mch.mch_qvRenderableOrg;
      qvOrg.v = qvOrg.v + mch.mch_vVelocity * FLOAT(SecondsBetween(mmh_timStartTime, mdlAnimationTime));
      qvFrom = mthInvertPlacement(qvRenderable) * qvOrg * qvFrom;
    }
    vBone = qvFrom.v + (qvTarget.v - qvFrom.v) * fT;
    Quaternion4f qTo = qvTarget.q;
    FLOAT fDot = mthDot(qvFrom.q, qTo);
    if (fDot < 0.0f) {
      qTo = Scaled(qTo, -1.0f);
      fDot = -fDot;
    }
    if (fDot >= 0.99f) {
      qBone = Sum(qvFrom.q, Scaled(Sum(qTo, Scaled(qvFrom.q, -1.0f)), fT));
    } else {
      const FLOAT fAngle = std::acos(std::clamp(fDot, -1.0f, 1.0f));
      const FLOAT fSin = std::sin(fAngle);
      qBone = Sum(Scaled(qvFrom.q, std::sin((1.0f - fT) * fAngle) / fSin), Scaled(qTo, std::sin(fT * fAngle) / fSin));
    }
  }
  return bChanged;
}
