/*
 * Decides whether the members of a box-shaped group are collected, using the pixel count stored
 * under the group command's query ID. GetVisibility reads that count, marks the command visible or
 * occluded and prepares the members only in the first case. TestVisibility takes the same command
 * afterwards and leaves the answer for the next frame, so the two work together through the
 * command's key bits, its query ID and vgc_bVisible.
 */
#include "engine/render/VisBoxRenderable.h"

#include <algorithm>
#include <cmath>

#include "core/base/Matrix.h"
#include "core/base/PrimitiveDesc.h"
#include "core/base/ProfileScope.h"
#include "core/base/Projection.h"
#include "core/meta/Registration.h"
#include "core/meta/CoreTypes.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/render/Culling.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/RenderMath.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShaderFog.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CVisBoxRenderable, CVisGroupRenderable, 3, MDO_CREATABLE)
  MD_MEMBER(re_vSize, "1")
  MD_MEMBER(re_fCullDistance, "2")
  MD_MEMBER(re_bOcclusionTest, "3").Type("BOOL")
MD_END_CLASS();

namespace {

// The count assumed until a query answers, large enough to pass the threshold, so a box without a
// result is drawn.
constexpr ULONG VISIBLE_PIXELS = 0x7FFFFFFF;

BOOL QueriesUsable() { return (gfx_ulAPIFlags & GFX_OCCLUSION_QUERIES) && ren_bOcclusionCulling; }

// Whether the viewer (the origin of view space) lies in the command's view box grown on every side.
BOOL ViewerInGrownBox(const CRenderableRenCmd &cmd, FLOAT fGrow) {
  const Matrix34f &m = cmd.rrc_obView.ob_mAxes;
  const Vector3f vToViewer = Vector3f{0, 0, 0} - m.GetTranslation();
  const Vector3f &h = cmd.rrc_obView.ob_vHalfSize;
  // Each dot product is the viewer's offset along one box axis, which holds as a distance only for
  // axes of unit length. With half size 2 and growth 0.6, an offset of 2.5 is inside and 2.7 is
  // not.
  return std::fabs(mthDot(Vector3f{m.m00, m.m10, m.m20}, vToViewer)) <= h.x + fGrow &&
         std::fabs(mthDot(Vector3f{m.m01, m.m11, m.m21}, vToViewer)) <= h.y + fGrow &&
         std::fabs(mthDot(Vector3f{m.m02, m.m12, m.m22}, vToViewer)) <= h.z + fGrow;
}

// The group command being prepared is this one for the extent of the scope.
class CCurrentGroup {
public:
  explicit CCurrentGroup(CVisGroupRenCmd *pvgc) : cg_pvgcPrevious(renCurrentVisGroupCmd) {
    renCurrentVisGroupCmd = pvgc;
  }
  // Putting back the saved command rather than null lets groups nest: after an inner group is
  // prepared, the outer one is current again for its remaining members.
  ~CCurrentGroup() { renCurrentVisGroupCmd = cg_pvgcPrevious; }
  CCurrentGroup(const CCurrentGroup &) = delete;
  CCurrentGroup &operator=(const CCurrentGroup &) = delete;

private:
  CVisGroupRenCmd *cg_pvgcPrevious;
};

} // namespace

Box3f &CVisBoxRenderable::GetBoundingBox(Box3f &boxOut) {
  boxOut = Box3f::FromCorners(re_vSize * -0.5f, re_vSize * 0.5f);
  return boxOut;
}

void CVisBoxRenderable::GetVisibility() {
  if (renIsFlagSet(RSF_VISIBILITY)) {
    // Queued before the occlusion answer is read, so the box is shown even while its members are
    // hidden.
    if (CRenderableRenCmd *pcmd = QueueRenderCommand(re_fCullDistance, TRUE)) {
      pcmd->rc_ulKey |= RCK_TRANSLUCENT;
      // Negating reverses the depth order: depths 10 and 5 become -10 and -5, which puts the
      // farther box first in ascending order.
      pcmd->rc_fDepth = -pcmd->rc_fDepth;
    }
  }
  if (!ren_bVisibilityGroups) {
    PrepareMembers();
    return;
  }
  auto *pvgc = new CVisGroupRenCmd;
  // A culled box takes its whole group with it, as no member is prepared.
  if (!ObjectCulling(pvgc, this, re_fCullDistance, TRUE)) {
    renDiscardCommand(pvgc);
    return;
  }
  BOOL bVisible = TRUE;
  if (QueriesUsable()) {
    CProfileScope ps("GetVisibility");
    ULONG ulPixels = VISIBLE_PIXELS;
    gfxGetOcclusionResult(pvgc->GetQueryID(), &ulPixels, nullptr, FALSE);
    // A threshold of 0 would let a box with no visible pixel pass, and a negative one would become
    // a huge unsigned number, so at least 1 is required.
    const INDEX iThreshold = std::max(ren_ctOcclusionPassThreshold, INDEX(1));
    bVisible = ULONG(iThreshold) <= ulPixels;
  }
  if (!bVisible) {
    // The command is kept although no member is prepared, because TestVisibility needs it to query
    // the faces again.
    pvgc->rc_ulKey |= RCK_GROUP_OCCLUDED;
    pvgc->rc_fDepth = 0.0f;
    pvgc->vgc_bVisible = FALSE;
    return;
  }
  pvgc->rc_ulKey |= RCK_GROUP_VISIBLE;
  pvgc->rc_fDepth = 0.0f;
  if (CVisGroupRenCmd *pvgcParent = pvgc->rrc_pvgcParentGroup) {
    // Depth counts the nesting: 0 for an outermost group, 1 for its child, 2 below that. The flag
    // makes a visible inner group count as a drawn member, which keeps the parent from being
    // judged hidden.
    pvgc->rc_fDepth = pvgcParent->rc_fDepth + 1.0f;
    pvgcParent->rc_ulKey |= RCF_MEMBER_DRAWN;
  }
  {
    CCurrentGroup cg(pvgc);
    PrepareMembers();
  }
  pvgc->vgc_bVisible = TRUE;
}

void CVisBoxRenderable::TestVisibility(CVisGroupRenCmd *pcmd) {
  // Only picks the colour of the debug edges; the verdict for the next frame lives in the query.
  BOOL bResult = FALSE;
  if (re_bOcclusionTest) {
    const BOOL bUsable = QueriesUsable();
    const ULONG ulQuery = pcmd->GetQueryID();
    if ((pcmd->rc_ulKey & RCK_CLASS_MASK) == RCK_GROUP_VISIBLE) {
      // A group with no collected member does not count as hidden, since nothing was there to be
      // judged.
      const BOOL bNoneDrawn = (pcmd->rc_ulKey & RCF_MEMBER_COLLECTED) && !(pcmd->rc_ulKey & RCF_MEMBER_DRAWN);
      if (!bNoneDrawn) {
        bResult = TRUE;
      } else if (bUsable) {
        // Every member that reached the view was hidden: the next frame judges the box hidden and asks the
        // box's own faces again.
        gfxGetOcclusionResult(ulQuery, nullptr, nullptr, FALSE);
        bResult = gfxAddOcclusionResult(ulQuery, FALSE, 0.0f, 0);
      }
    } else {
      CProfileScope ps("TestVisibility");
      if (bUsable) {
        const FLOAT fNear = pcmd->rc_pvwView != nullptr ? mthGetNearDistance(pcmd->rc_pvwView->vw_mProjection) : 0.0f;
        // A near distance of 0.5 grows the box by 0.6 on every side; one that is not finite counts
        // as 0 and leaves the 0.1 margin.
        const FLOAT fGrow = (std::isfinite(fNear) ? fNear : 0.0f) + 0.1f;
        // From inside the box its faces may be clipped away; no query, and the next frame finds no result
        // and takes the box as visible.
        if (!ViewerInGrownBox(*pcmd, fGrow) && gfxBeginOcclusionTest(ulQuery, 0.0f, 0)) {
          bResult = TRUE;
          gfxEnableDepthTest();
          gfxDisableDepthWrite();
          gfxDisableAlphaTest();
          gfxDisableBlend();
          gfxColorMask(FALSE, FALSE, FALSE, FALSE);
          renDrawBoxFaces(renPlacementMatrix(pcmd->rrc_qvPlacement), re_vSize * -0.5f, re_vSize * 0.5f);
          // Only the colour mask is put back. Depth writing stays off, so later drawing must set
          // its own state, as Render does.
          gfxColorMask(TRUE, TRUE, TRUE, TRUE);
          gfxEndOcclusionTest();
        }
      } else {
        gfxGetOcclusionResult(ulQuery, nullptr, nullptr, FALSE);
      }
    }
  }
  if (!ren_bShowOccludees) return;
  const COLOR col = !pcmd->vgc_bVisible ? REN_VISBOX_HIDDEN : (bResult ? REN_VISBOX_TESTED : REN_VISBOX_UNTESTED);
  const BOOL bFog = shaIsFogActive();
  if (bFog) shaDisableFog();
  FLOAT afRange[2] = {0.0f, 1.0f};
  gfxGetStatus(GFX_DEPTH_RANGE, afRange);
  // The fog and the depth range come back however the drawing ends.
  struct CRestore {
    BOOL r_bFog;
    FLOAT *r_afRange;
    ~CRestore() {
      gfxDepthRange(r_afRange[0], r_afRange[1]);
      if (r_bFog) shaSetFog(0, 0.0f, 0.0f);
    }
  } restore{bFog, afRange};
  // Squeezes all edges to the nearest depth, so they show even where geometry covers the box.
  gfxDepthRange(0.0f, 0.0f);
  gfxDisableBlend();
  gfxDisableAlphaTest();
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfxSetModelMatrix(renPlacementMatrix(pcmd->rrc_qvPlacement));
  Box3f box;
  GetBoundingBox(box);
  renDrawBoxEdges(box, col);
}

void CVisBoxRenderable::Render(CRenderableRenCmd *pcmd) {
  gfxSetModelMatrix(renPlacementMatrix(pcmd->rrc_qvPlacement));
  gfxEnableDepthTest();
  gfxDisableAlphaTest();
  // Without depth writes the translucent box cannot hide what is drawn behind it later.
  gfxDisableDepthWrite();
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA);
  CPrimitiveDesc pd;
  pd.pd_prtType = PRT_BOX;
  pd.pd_fSizeX = re_vSize.x;
  pd.pd_fSizeY = re_vSize.y;
  pd.pd_fSizeZ = re_vSize.z;
  renDrawPrimitive(pd, REN_VISBOX_COLOR, FALSE);
}

BOOL CVisBoxRenderable::TestRay() {
  if (!renIsFlagSet(RSF_VISIBILITY)) return FALSE;
  Box3f box;
  return renTestRayAgainstBox(this, GetBoundingBox(box));
}
