/*
 * Gives the concrete renderables their bounds, drawing and ray tests. Primitives, pie slices and
 * joints queue a command in Prepare, and Render later draws for it; haze instead leaves a layer
 * with the view, and a background collects a second view behind the current one. For primitives
 * and pie slices the colour's alpha picks both the key class and the graphics state, and IsOpaque
 * keeps the two in agreement. Editor kinds consult one setting for both drawing and picking.
 */
#include "engine/render/RenderableKinds.h"

#include <algorithm>
#include <cmath>

#include "core/base/Geometry.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/render/Culling.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/DebugSectors.h"
#include "engine/render/EffectCulling.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderCommands.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "core/base/Console.h"
#include "core/base/Projection.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CPrimitiveRenderable, CRenderable, 2, MDO_CREATABLE)
  MD_MEMBER(re_pdPrimitive, "1").Label("Primitive")
  MD_MEMBER(re_colColor, "2").Label("Color").Type("COLOR")
  MD_MEMBER(re_bDoubleSided, "3").Label("Double sided")
MD_END_CLASS();

MD_BEGIN_CLASS(CEditorPrimitiveRenderable, CPrimitiveRenderable, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CPieSliceRenderable, CEditorPrimitiveRenderable, 1, MDO_CREATABLE)
  MD_MEMBER(re_fRMin, "1").Label("Inner radius")
  MD_MEMBER(re_fRMax, "2").Label("Outer radius")
  MD_MEMBER(re_fStartAngle, "3").Label("Start angle")
  MD_MEMBER(re_fEndAngle, "4").Label("End angle")
  MD_MEMBER(re_fHeight, "5").Label("Height")
  MD_MEMBER(re_colColor, "6").Label("Color").Type("COLOR")
MD_END_CLASS();

MD_BEGIN_CLASS(CHazeEffectRenderable, CRenderable, 3, MDO_CREATABLE)
  MD_MEMBER(re_boxInfluence, "1").Label("Influence")
  MD_MEMBER(re_fFadeDistance, "2").Label("Fade distance")
  MD_MEMBER(re_colHaze, "3").Label("Haze color").Type("COLOR")
  MD_MEMBER(re_fNear, "4").Label("Near")
  MD_MEMBER(re_fFar, "5").Label("Far")
  MD_MEMBER(re_fFarClip, "7").Label("Far clip")
MD_END_CLASS();

MD_BEGIN_CLASS(CHazeEffect, CRenderingEffect, 4, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CSimpleBackgroundViewerRenderable, CRenderable, 1, MDO_CREATABLE)
  MD_MEMBER(bv_fDistance, "1").Label("Distance")
MD_END_CLASS();

MD_BEGIN_CLASS(CSimpleBackgroundViewer, CObject, 2, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CJointRenderable, CRenderable, 2, MDO_CREATABLE)
  MD_MEMBER(jr_pjtJointToRender, "2").Label("Joint").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

// Alpha is the top byte: 0xFF00FF00 is opaque, 0x80FFFF00 is not.
BOOL IsOpaque(COLOR col) { return (col & 0xFF000000UL) == 0xFF000000UL; }

// Opaque colours draw with the opaque commands; others sort far to near (the depth negated) and blend.
void QueueColoured(CRenderable &re, COLOR col) {
  // The cull distance is near the top of the FLOAT range, so distance practically never removes
  // the object.
  CRenderableRenCmd *pcmd = re.QueueRenderCommand(3e38f, TRUE);
  if (pcmd == nullptr) return;
  if (IsOpaque(col)) {
    pcmd->rc_ulKey = RCK_OPAQUE;
  } else {
    pcmd->rc_ulKey = RCK_TRANSLUCENT;
    // Depths 5 and 20 become -5 and -20, which puts the farther object first in ascending order.
    pcmd->rc_fDepth = -pcmd->rc_fDepth;
  }
}

void SetStateFor(COLOR col) {
  // Depth writing and blending are set on both paths, since an earlier draw may have left them
  // otherwise. Translucent surfaces test depth but do not write it, so they cannot hide what is
  // blended after them.
  gfxEnableDepthTest();
  gfxDisableAlphaTest();
  if (IsOpaque(col)) {
    gfxEnableDepthWrite();
    gfxDisableBlend();
  } else {
    gfxDisableDepthWrite();
    gfxEnableBlend();
    gfxBlendFunc(GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA);
  }
}

// The running ray query taken into the renderable's space and tested against a primitive; the hit becomes
// the best when it lies beyond the query's minimum and nearer than the best so far.
BOOL TestRayAgainstPrimitive(CRenderable &re, const CPrimitiveDesc &pd) {
  auto pfQuery = renGetCallOuts().rco_pfRayQueryState;
  CRenderRayQuery *prq = pfQuery != nullptr ? pfQuery() : nullptr;
  if (prq == nullptr) return FALSE;
  Matrix33f mRotation;
  mthMatrixFromQuaternion(mRotation, re.as_qvAbsPlacement.q);
  Matrix33f mInverse;
  // The transpose undoes the rotation without changing lengths, so the local hit distance can be
  // compared with the query's distances.
  mthTransposeMatrix33(mInverse, mRotation);
  Ray3f ray;
  ray.pos = mInverse * (prq->rrq_vOrigin - re.as_qvAbsPlacement.v);
  ray.dir = mInverse * prq->rrq_vDirection;
  const Box1f interval = mthIntersectRayPrimitive(ray, pd);
  if (mthIsEmptyInterval(interval)) return FALSE;
  const FLOAT fDistance = interval.x0;
  if (!(fDistance > prq->rrq_fMinDistance && fDistance < prq->rrq_fBestDistance)) return FALSE;
  prq->rrq_fBestDistance = fDistance;
  return TRUE;
}

BOOL EditorModelsShown() { return renIsFlagSet(RSF_EDITORMODELS); }

} // namespace

// -------------------------------------------------------------------------------------------- primitive

Box3f &CPrimitiveRenderable::GetBoundingBox(Box3f &boxOut) {
  re_pdPrimitive.GetBoundingBox(boxOut);
  return boxOut;
}

void CPrimitiveRenderable::Prepare() { QueueColoured(*this, re_colColor); }

void CPrimitiveRenderable::Render(CRenderableRenCmd *pcmd) {
  Matrix34f m;
  mthMatrixFromPlacement(m, pcmd->rrc_qvPlacement);
  gfxSetModelMatrix(m);
  SetStateFor(re_colColor);
  renDrawPrimitive(re_pdPrimitive, re_colColor, re_bDoubleSided);
}

BOOL CPrimitiveRenderable::TestRay() {
  // With zero alpha the primitive cannot be seen, so the ray passes through it.
  if ((re_colColor & 0xFF000000UL) == 0) return FALSE;
  return TestRayAgainstPrimitive(*this, re_pdPrimitive);
}

// ------------------------------------------------------------------------------------- editor primitive

void CEditorPrimitiveRenderable::Prepare() {
  if (EditorModelsShown()) CPrimitiveRenderable::Prepare();
}

BOOL CEditorPrimitiveRenderable::TestRay() {
  return EditorModelsShown() ? CPrimitiveRenderable::TestRay() : FALSE;
}

// -------------------------------------------------------------------------------------------- pie slice

Box3f &CPieSliceRenderable::GetBoundingBox(Box3f &boxOut) {
  // The box encloses the full circle of the outer radius whatever the angles are: radius 3 and
  // height 1 give -3 to 3 in X and Z, and 0 to 1 in Y.
  boxOut = {-re_fRMax, 0.0f, -re_fRMax, re_fRMax, re_fHeight, re_fRMax};
  return boxOut;
}

void CPieSliceRenderable::Prepare() {
  if (EditorModelsShown()) QueueColoured(*this, re_colColor);
}

void CPieSliceRenderable::Render(CRenderableRenCmd *pcmd) {
  // renDrawPieSlice gets the centre and axes already placed in the world; a model matrix holding
  // the placement would apply it twice.
  gfxSetModelMatrix(Matrix34f::Identity());
  SetStateFor(re_colColor);
  Matrix33f mRotation;
  mthMatrixFromQuaternion(mRotation, pcmd->rrc_qvPlacement.q);
  const FLOAT fDegreesToRadians = 0.017453292f;
  renDrawPieSlice(pcmd->rrc_qvPlacement.v, mRotation.GetColumn(0), mRotation.GetColumn(2), re_fRMin, re_fRMax,
                  re_fStartAngle * fDegreesToRadians, re_fEndAngle * fDegreesToRadians, re_fHeight, re_colColor);
}

// ------------------------------------------------------------------------------------------------- haze

FLOAT renHazeStrength(const Box3f &boxInfluence, FLOAT fFadeDistance, const Vector3f &vViewer) {
  // The box is shrunk by the fade distance on each side. Inside what remains the strength is 1;
  // outside, it falls linearly with the distance to it. For X from 0 to 10 and a fade of 2 the
  // full part is 2 to 8: a viewer at 1, central in Y and Z, is 1 away and gets 0.5.
  const FLOAT afMin[3] = {boxInfluence.x0, boxInfluence.y0, boxInfluence.z0};
  const FLOAT afMax[3] = {boxInfluence.x1, boxInfluence.y1, boxInfluence.z1};
  const FLOAT afPoint[3] = {vViewer.x, vViewer.y, vViewer.z};
  FLOAT fSquared = 0.0f;
  for (INDEX i = 0; i < 3; i++) {
    FLOAT fMin = afMin[i] + fFadeDistance;
    FLOAT fMax = afMax[i] - fFadeDistance;
    // An axis too short for the fade on both sides has no full-strength part but its middle.
    if (fMin > fMax) fMin = fMax = (afMin[i] + afMax[i]) * 0.5f;
    FLOAT fOut = 0.0f;
    // Written so that a NaN anywhere makes the distance NaN, and so the strength 0.
    if (!(afPoint[i] >= fMin)) {
      fOut = fMin - afPoint[i];
    } else if (!(afPoint[i] <= fMax)) {
      fOut = afPoint[i] - fMax;
    }
    // Summing squares rounds the corners: 1.2 out in X and 1.6 out in Z make a distance of 2,
    // which at a fade of 2 is already strength 0.
    fSquared += fOut * fOut;
  }
  const FLOAT t = std::sqrt(fSquared) / fFadeDistance;
  // A comparison that fails for a NaN leaves the strength at 0.
  if (!(t < 1.0f)) return 0.0f;
  return 1.0f - std::max(t, 0.0f);
}

Box3f &CHazeEffectRenderable::GetBoundingBox(Box3f &boxOut) {
  boxOut = re_boxInfluence;
  return boxOut;
}

void CHazeEffectRenderable::Prepare() {
  if (!renIsFlagSet(RSF_HAZE)) return;
  CEffectRenCmd *pcmd = QueueEffectCommand();
  if (pcmd == nullptr) return;
  pcmd->rc_ulKey = RCK_EFFECT;

  // Written as comparisons that a NaN fails, so that a damaged value is replaced rather than kept.
  FLOAT fFar = re_fFar;
  // Far is raised to near when it falls short, so near 5 and far 3 give far 5. The self-comparison
  // is false for a NaN, which keeps a NaN near from being copied into far.
  if (!(fFar >= re_fNear) && re_fNear == re_fNear) fFar = re_fNear;
  if (!(fFar >= 0.01f)) fFar = 0.01f;
  re_fFar = fFar;
  // The floor keeps the divisor in renHazeStrength above zero. Like the far value, it is written
  // back to the member.
  if (!(re_fFadeDistance >= 0.001f)) re_fFadeDistance = 0.001f;

  Matrix33f mRotation;
  mthMatrixFromQuaternion(mRotation, pcmd->erc_qvPlacement.q);
  Matrix33f mInverse;
  mthTransposeMatrix33(mInverse, mRotation);
  // The influence box lies in the renderable's own space, so the translation is taken off the
  // viewer position first and the rotation undone after it.
  const Vector3f vViewer = mInverse * (renViewerPosition - pcmd->erc_qvPlacement.v);

  const FLOAT fStrength = renHazeStrength(re_boxInfluence, re_fFadeDistance, vViewer);
  // A zero strength adds no layer, though the effect command stays queued.
  if (fStrength == 0.0f || pcmd->rc_pvwView == nullptr) return;
  CHazeLayer hl;
  hl.hl_iRed = INDEX((re_colHaze >> 16) & 0xFF);
  hl.hl_iGreen = INDEX((re_colHaze >> 8) & 0xFF);
  hl.hl_iBlue = INDEX(re_colHaze & 0xFF);
  hl.hl_iAlpha = INDEX((re_colHaze >> 24) & 0xFF);
  hl.hl_fNear = re_fNear;
  hl.hl_fFar = re_fFar;
  hl.hl_fFarClip = re_fFarClip;
  hl.hl_fStrength = fStrength;
  // The size is the diagonal of the box: sides of 3, 4 and 12 give 13.
  hl.hl_fSize = mthLength(re_boxInfluence.GetSize());
  pcmd->rc_pvwView->vw_ahlHazeLayers.Push(hl);
}

// ------------------------------------------------------------------------------------ background viewer

Box3f &CSimpleBackgroundViewerRenderable::GetBoundingBox(Box3f &boxOut) {
  boxOut = {-1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f, 1000000.0f};
  return boxOut;
}

namespace {
// Set while any background's view collects. Backgrounds do not nest: with each one collecting every other
// one again, a world with a few of them would collect a number of views that grows with their factorial.
BOOL _bCollectingBackground = FALSE;
} // namespace

void CSimpleBackgroundViewerRenderable::Prepare() {
  // These checks come before the enclosing view is touched, so a background that is passed over
  // leaves that view's depth range and clearing as they were.
  if (bv_bBusy || _bCollectingBackground || !renIsFlagSet(RSF_BACKGROUND) || sha_iRenderingMode >= 0) return;
  CViewRenCmd *pvwParent = renCurrentView;
  if (pvwParent == nullptr) return;
  // A far plane at or before the near one gives a projection that maps nothing (or everything) into
  // depth; such a background shows nothing, and the enclosing view keeps clearing its colour.
  const FLOAT fNear = 0.01f;
  // A distance of 500 puts the far plane at 1000. A distance of 0.004 gives 0.008, short of the
  // near plane, and is refused, as are NaN and infinity.
  const FLOAT fFar = 2.0f * bv_fDistance;
  if (!(fFar > fNear) || !std::isfinite(fFar)) {
    conPrintOnce(CMT_WARNING, "A background viewer's distance (%1) leaves nothing to see; it is skipped.\n",
                 bv_fDistance);
    return;
  }
  bv_bBusy = TRUE;
  _bCollectingBackground = TRUE;
  // Both flags have to stay set until Collect returns, since the new view may come upon
  // backgrounds again; the destructor clears them when the function is left.
  struct CBusy {
    BOOL &b_bBusy;
    ~CBusy() {
      b_bBusy = FALSE;
      _bCollectingBackground = FALSE;
    }
  } busy{bv_bBusy};

  auto *pvw = new CViewRenCmd;
  // The enclosing view is squeezed into depths 0 to 0.9 and the background gets 0.9 to 1, so the
  // background lies behind that view's objects however near its own geometry is.
  pvwParent->vw_fDepthMin = 0.0f;
  pvwParent->vw_fDepthMax = 0.9f;
  pvwParent->vw_ulClearBuffers &= ~ULONG(GFX_COLOR_BUFFER);

  Matrix33f mOwn;
  mthMatrixFromQuaternion(mOwn, as_qvAbsPlacement.q);
  Matrix33f mParent;
  // The transposed view rotation is the enclosing camera's orientation in the world. The new
  // camera combines it with the background's own rotation but stands at the background's position,
  // so the background turns with the viewer and does not shift when the viewer walks.
  mthTransposeMatrix33(mParent, pvwParent->vw_mView.GetRotation());
  const Matrix34f mCamera = Matrix34f::FromRotation(mParent * mOwn, as_qvAbsPlacement.v);
  Matrix34f mView;
  mthInvertPlacement(mView, mCamera);

  Matrix44f mProjection;
  mthSetProjectionDepthRange(mProjection, pvwParent->vw_mProjection, fNear, fFar);

  pvw->Setup(mView, mProjection, 0.9f, 1.0f, re_ulSerial);
  pvw->rc_ulKey = RCK_VIEW;
  // Nothing is cleared here because the enclosing view draws into the same buffers; the split
  // depth range already keeps the two apart.
  pvw->vw_ulClearBuffers = 0;
  pvw->Collect();
}

// ------------------------------------------------------------------------------------------------ joint

CJointRenderable::~CJointRenderable() {
  if (jr_pjtJointToRender == nullptr) return;
  // The joint owns its template, but deletion goes through the call-out and not through delete.
  if (auto pf = renGetCallOuts().rco_pfDeleteJointTemplate) {
    pf(jr_pjtJointToRender);
  } else {
    // Only physics makes templates, so it is linked whenever one exists; say so if it is not.
    conPrintOnce(CMT_ERROR, "A joint template outlived the physics that made it; it is not deleted.\n");
  }
  jr_pjtJointToRender = nullptr;
}

Box3f &CJointRenderable::GetBoundingBox(Box3f &boxOut) {
  // The box does not follow the joint's real extent; it is so large that the joint practically
  // escapes culling.
  boxOut = {-1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f, 1000000.0f};
  return boxOut;
}

void CJointRenderable::Prepare() {
  if (!EditorModelsShown()) return;
  CRenderableRenCmd *pcmd = QueueRenderCommand(3e38f, TRUE);
  if (pcmd != nullptr) pcmd->rc_ulKey = RCK_OPAQUE;
}

void CJointRenderable::Render(CRenderableRenCmd *pcmd) {
  (void)pcmd;
  auto pfDraw = renGetCallOuts().rco_pfRenderJointTemplate;
  if (jr_pjtJointToRender != nullptr && pfDraw != nullptr) {
    pfDraw(jr_pjtJointToRender, as_qvAbsPlacement, 0x80FFFF00);
    return;
  }
  // With no template, or no call-out to draw it, an opaque green sphere marks the joint's
  // placement.
  Matrix34f m;
  mthMatrixFromPlacement(m, as_qvAbsPlacement);
  gfxSetModelMatrix(m);
  SetStateFor(0xFF00FF00);
  CPrimitiveDesc pd;
  pd.pd_prtType = PRT_SPHERE;
  pd.pd_fSizeX = 0.2f;
  pd.pd_fSizeY = 0.0f;
  pd.pd_fSizeZ = 0.0f;
  renDrawPrimitive(pd, 0xFF00FF00, FALSE);
}

BOOL CJointRenderable::TestRay() {
  if (!EditorModelsShown()) return FALSE;
  // Picking uses a small sphere at the joint even when a template is drawn; testing the huge
  // bounding box would catch nearly every ray.
  CPrimitiveDesc pd;
  pd.pd_prtType = PRT_SPHERE;
  pd.pd_fSizeX = pd.pd_fSizeY = pd.pd_fSizeZ = 0.2f;
  return TestRayAgainstPrimitive(*this, pd);
}
