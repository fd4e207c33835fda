#include "engine/render/Renderable.h"

#include <atomic>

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
MD_END_CLASS();

namespace {

ULONG NextSerial() {
  // Serial 0 is never handed out, so that a command without a renderable has a key of its own.
  static std::atomic<ULONG> s_ulLast{0};
  return ++s_ulLast;
}

} // namespace

CRenderable::CRenderable() : re_ulSerial(NextSerial()) {}

CRenderable::~CRenderable() {
  if (re_prdDomain != nullptr) re_prdDomain->RemoveRenderable(this);
}

void CRenderable::Activate(CDataType *pdt, void *pObject) {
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
  if (re_prdDomain != nullptr) re_prdDomain->MoveRenderable(this, pqvNew, pqvOld);
  CAspect::OnPlacementChanged(pqvOld, pqvNew);
}

CRenderableRenCmd *CRenderable::QueueRenderCommand(FLOAT fCullDistance, BOOL bBoxDistance) {
  auto *pcmd = new CRenderableRenCmd;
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
  if ((pre->as_ulFlags & ASF_CONDITIONAL_VISIBILITY) && !renIsShownByOwner(pre)) return;
  pre->Prepare();
}
