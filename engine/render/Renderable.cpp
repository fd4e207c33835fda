/*
 * Carries renderables in and out of a rendering domain and turns them into commands of the current
 * view. Initialize enters the current domain; while re_prdDomain is set, moves, re-activation and
 * destruction are passed on to that domain. Preparation goes through renPrepareRenderable, which
 * drops hidden renderables before the virtual Prepare, and a group's PrepareMembers sends its
 * members through the same filter. A group and its members point at each other, so both sides have
 * to change together.
 */
#include "engine/render/Renderable.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "core/base/Geometry.h"
#include "core/base/Console.h"
#include "engine/render/RenderCallOuts.h"

#include "core/meta/Registration.h"
#include "engine/render/Culling.h"
#include "engine/render/EffectCulling.h"
#include "engine/render/RenderingDomain.h"
#include "engine/world/Entity.h"

MD_MODULE("Engine");

MD_BEGIN_FLAGS(RenderableAspectFlags)
  MD_VALUE(ASF_INVISIBLE)
  MD_VALUE(ASF_INEDITMODE)
  MD_VALUE(ASF_DYNAMICSHADOW)
  MD_VALUE(ASF_VISGROUP)
  MD_VALUE(ASF_HIGHPRIORITY)
  MD_VALUE(ASF_FROZENVISIBLE)
  MD_VALUE(ASF_CONDITIONAL_VISIBILITY)
  MD_VALUE(ASF_STATICSHADOW)
MD_END_ENUM();

MD_BEGIN_CLASS(CRenderable, CAspect, 2, MDO_ABSTRACT)
  MD_MEMBER(re_iEntry, "1")
  MD_MEMBER(re_preVisGroup, "2")
  MD_MEMBER(re_fFrozenDistance, "3").Flags(SMF_TEMPORARY)
MD_END_CLASS();

MD_BEGIN_CLASS(CVisGroupRenderable, CRenderable, 2, MDO_ABSTRACT)
  MD_MEMBER(re_creMembers, "1")
MD_END_CLASS();

MD_BEGIN_ENUM(RenderingEffectFamily)
  MD_VALUE(REF_DUMMY)
MD_END_ENUM();

MD_BEGIN_CLASS(CRenderingEffect, CAspect, 2, MDO_CREATABLE)
MD_END_CLASS();

namespace {

ULONG NextSerial() {
  // Serial 0 is never handed out, so that a command without a renderable has a key of its own.
  static std::atomic<ULONG> s_ulLast{0};
  return ++s_ulLast;
}

INDEX _iPrepareDepth = 0;

} // namespace

CRenderable::CRenderable() : re_ulSerial(NextSerial()) {}

CRenderable::~CRenderable() {
  if (re_prdDomain != nullptr) re_prdDomain->RemoveRenderable(this);
}

void CRenderable::Activate(CDataType *pdt, void *pObject) {
  // The domain is left before re_iEntry is reset: CRenderableGrid::Remove finds the slot through
  // that index and returns at once on -1, which would leave the grid pointing here.
  if (re_prdDomain != nullptr) re_prdDomain->RemoveRenderable(this);
  re_iEntry = -1;
  re_preVisGroup = nullptr;
  CAspect::Activate(pdt, pObject);
}

void CRenderable::Initialize() {
  CAspect::Initialize();
  if (CRenderingDomain *prd = renGetCurrentDomain()) prd->AddRenderable(this);
}

void CRenderable::OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) {
  // The placements swap places here: MoveRenderable takes the new one first.
  if (re_prdDomain != nullptr) re_prdDomain->MoveRenderable(this, pqvNew, pqvOld);
  CAspect::OnPlacementChanged(pqvOld, pqvNew);
}

CRenderableRenCmd *CRenderable::QueueRenderCommand(FLOAT fCullDistance, BOOL bBoxDistance) {
  auto *pcmd = new CRenderableRenCmd;
  // The command is made before the test because ObjectCulling works on it; a culled one has to be
  // discarded, as its key class is never set.
  if (ObjectCulling(pcmd, this, fCullDistance, bBoxDistance)) return pcmd;
  renDiscardCommand(pcmd);
  return nullptr;
}

CEffectRenCmd *CRenderable::QueueEffectCommand() {
  auto *pcmd = new CEffectRenCmd;
  if (EffectCulling(pcmd, this)) return pcmd;
  renDiscardCommand(pcmd);
  return nullptr;
}

BOOL renIsShownByOwner(CRenderable *pre) {
  if (pre->as_penOwner == nullptr) return TRUE;
  return pre->as_penOwner->IsVisible(pre);
}

void renPrepareRenderable(CRenderable *pre) {
  if (pre == nullptr) return;
  if (pre->as_ulFlags & ASF_INVISIBLE) return;
  // The owner is asked only when the flag is set; without it, a renderable with an owner is
  // prepared with no call to IsVisible.
  if ((pre->as_ulFlags & ASF_CONDITIONAL_VISIBILITY) && !renIsShownByOwner(pre)) return;
  pre->Prepare();
}

CVisGroupRenderable::~CVisGroupRenderable() {
  // This cannot be left to the base destructor: by then a virtual call such as ReleaseMembers
  // would reach CRenderable's empty version.
  if (re_prdDomain != nullptr) re_prdDomain->RemoveRenderable(this);
  for (CRenderable *pre : re_creMembers) {
    // The test spares a member that already belongs to another group.
    if (pre->re_preVisGroup == this) pre->re_preVisGroup = nullptr;
  }
  re_creMembers.Clear();
}

void CVisGroupRenderable::Activate(CDataType *pdt, void *pObject) {
  if (re_prdDomain != nullptr) re_prdDomain->RemoveRenderable(this);
  // Outside a domain there is nowhere to give the members back to; they are only let go.
  for (CRenderable *pre : re_creMembers) {
    if (pre->re_preVisGroup == this) pre->re_preVisGroup = nullptr;
  }
  re_creMembers.ssa_ctUsed = 0;
  CRenderable::Activate(pdt, pObject);
}

void CVisGroupRenderable::AddMember(CRenderable *pre) {
  // Adding a member twice lists it once. The list of its former group is not touched here, so the
  // caller has to see to that.
  if (re_creMembers.GetIndex(pre) < 0) re_creMembers.Add(pre);
  pre->re_preVisGroup = this;
}

void CVisGroupRenderable::RemoveMember(CRenderable *pre) {
  if (re_creMembers.GetIndex(pre) >= 0) re_creMembers.Remove(pre);
  pre->re_preVisGroup = nullptr;
}

void CVisGroupRenderable::ReleaseMembers() {
  // The members are walked from a list of their own: choosing a member's group anew may bring it back into
  // this one while the group is still in its grid.
  CDynamicContainer<CRenderable> creReleased(std::move(re_creMembers));
  CRenderingDomain *prd = re_prdDomain != nullptr ? re_prdDomain : renGetCurrentDomain();
  for (CRenderable *pre : creReleased) {
    pre->re_preVisGroup = nullptr;
    if (prd == nullptr || !(pre->as_ulFlags & ASF_ADDEDTODOMAIN)) continue;
    prd->AttachToGroup(pre, nullptr);
    prd->UpdateVisGroup(pre);
  }
  // The storage stays with the group for its next members, unless some came back into it.
  if (re_creMembers.Count() == 0) {
    creReleased.ssa_ctUsed = 0;
    re_creMembers = std::move(creReleased);
  }
}

void CVisGroupRenderable::PrepareMembers() {
  // The depth counts the PrepareMembers calls now running, across all groups. With a limit of 64,
  // calls at depths 0 to 63 go ahead and the next one prepares nothing.
  if (_iPrepareDepth >= REN_MAX_PREPARE_DEPTH) {
    conPrintOnce(CMT_ERROR, "Visibility groups lie more than %1 deep inside one another; the deeper ones are not drawn.\n",
                 REN_MAX_PREPARE_DEPTH);
    return;
  }
  _iPrepareDepth++;
  struct CLeave {
    ~CLeave() { _iPrepareDepth--; }
  } leave;
  // A member's preparation may not change the list, but an index keeps the walk safe if one does.
  for (INDEX i = 0; i < re_creMembers.Count(); i++) renPrepareRenderable(re_creMembers[i]);
}

BOOL renTestRayAgainstBox(CRenderable *pre, const Box3f &boxLocal) {
  auto pfQuery = renGetCallOuts().rco_pfRayQueryState;
  CRenderRayQuery *prq = pfQuery != nullptr ? pfQuery() : nullptr;
  if (prq == nullptr) return FALSE;
  Matrix33f mRotation;
  mthMatrixFromQuaternion(mRotation, pre->as_qvAbsPlacement.q);
  Matrix33f mInverse;
  // The transpose of a rotation is its inverse and keeps lengths, so distances along the local ray
  // compare directly with those in the query.
  mthTransposeMatrix33(mInverse, mRotation);
  Ray3f ray;
  ray.pos = mInverse * (prq->rrq_vOrigin - pre->as_qvAbsPlacement.v);
  ray.dir = mInverse * prq->rrq_vDirection;
  const Box1f interval = mthIntersectRayBox(ray, boxLocal);
  if (mthIsEmptyInterval(interval)) return FALSE;
  // Take a box from -1 to 1 placed at x = 10 without rotation, and a ray from the world origin
  // along +X: the local origin is -10 and the entry distance 9. With a minimum of 0 and a best of
  // 20, 9 becomes the best; a tie keeps the earlier hit.
  const FLOAT fDistance = interval.x0;
  if (!(fDistance > prq->rrq_fMinDistance && fDistance < prq->rrq_fBestDistance)) return FALSE;
  prq->rrq_fBestDistance = fDistance;
  return TRUE;
}
