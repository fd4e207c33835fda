/*
 * Tests whether the viewer stands inside an effect's box and, if so, readies the effect's command,
 * which Execute later hands back to the renderable to draw.
 */
#include "engine/render/EffectCulling.h"

#include "core/base/Profiler.h"
#include "engine/render/Culling.h"
#include "engine/render/Renderable.h"

namespace {
constexpr const char *PRF_EFFECT_CULLING = "EffectCulling";
} // namespace

BOOL EffectCulling(CEffectRenCmd *pcmd, CRenderable *pre) {
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection(PRF_EFFECT_CULLING, 0);
  pcmd->erc_qvPlacement = pre->as_qvAbsPlacement;
  pre->GetBoundingBox(pcmd->erc_boxLocal);
  Matrix33f mRotation, mInverse;
  mthMatrixFromQuaternion(mRotation, pcmd->erc_qvPlacement.q);
  // The transpose of a pure rotation is its inverse; it takes the viewer into the box's own space,
  // where six plain comparisons suffice.
  mthTransposeMatrix33(mInverse, mRotation);
  const Vector3f v = mInverse * (renViewerPosition - pcmd->erc_qvPlacement.v);
  const Box3f &box = pcmd->erc_boxLocal;
  const BOOL bInside = box.x0 <= v.x && v.x <= box.x1 && box.y0 <= v.y && v.y <= box.y1 && box.z0 <= v.z &&
                       v.z <= box.z1;
  // Outside the box, the placement and box are already overwritten, but depth and renderable stay
  // as they were.
  if (bInside) {
    pcmd->rc_fDepth = 0.0f;
    pcmd->erc_preRenderable = pre;
  } else if (bProfile) {
    prfAddSample(1.0f, nullptr, 0);
  }
  if (bProfile) prfEndSection();
  return bInside;
}

void CEffectRenCmd::Execute() {
  if (ren_bOpaqueOnly && rc_fDepth < 0.0f) return;
  if (erc_preRenderable != nullptr) erc_preRenderable->RenderEffect(this);
}
