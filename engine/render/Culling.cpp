/*
 * Decides whether a renderable's command is kept for its view and then draws it, if possible
 * inside an occlusion query. ObjectCulling fills the command when it passes the distance and
 * frustum tests; TestOcclusionCulling later reads the previous query's result, opens the next one
 * and draws the object, its bounding box or both. Commands report to their visibility group
 * through bits in the group's key, and the frozen set is kept as a flag on the renderables
 * themselves.
 */
#include "engine/render/Culling.h"

#include <algorithm>
#include <cmath>

#include "core/base/ProfileScope.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Renderable.h"
#include "engine/render/ShaderFog.h"

MD_MODULE("Engine");

BOOL ren_bFrustumCulling = TRUE;
BOOL ren_bOcclusionCulling = TRUE;
BOOL ren_bVisibilityGroups = TRUE;
BOOL ren_bShowOccludees = FALSE;
BOOL ren_bFreezeVisibility = 0;
BOOL ren_bOpaqueOnly = FALSE;
// A query result below this many pixels counts as hidden: with 8, a count of 7 hides the object
// and 8 shows it.
INDEX ren_ctOcclusionPassThreshold = 8;
// Compared in WorthTesting with sizes in normalized device coordinates, where the whole screen is
// 2 by 2; from 1 upwards the size estimate is skipped.
FLOAT ren_fOcclusionSizeTreshold = 0.25f;
FLOAT ren_fLODBias = 1.0f;

// Registered with the module's other console variables (RenderSettings.cpp), in the console's order.

CVisGroupRenCmd *renCurrentVisGroupCmd = nullptr;

namespace {

constexpr const char *PRF_OBJECT_CULLING = "ObjectCulling";
constexpr const char *PRF_GET_RESULT = "GetOcclusionCullingResult";
constexpr const char *PRF_TEST = "TestOcclusionCulling";
constexpr const char *PRF_SIZE = "OcclusionSizeTreshold";
constexpr const char *PRF_BOX = "RenderBoundingBox";
// Stands in for the pixel count while no result is available, so that an object without one is
// treated as visible.
constexpr ULONG VISIBLE_PIXELS = 0x7FFFFFFF;
// Query flags: bit 1 the object was visible last frame, bit 0 its box crossed a frustum plane.
constexpr UBYTE QF_CLIPPED = 1;
constexpr UBYTE QF_VISIBLE = 2;

CRenderable *_preCurrent = nullptr;

// The renderable being drawn, set for the extent of one Render call.
class CCurrentRenderable {
public:
  // Remembers the previous renderable, so a Render call nested in another gives the outer one back
  // when it ends.
  explicit CCurrentRenderable(CRenderable *pre) : cr_prePrevious(_preCurrent) { _preCurrent = pre; }
  ~CCurrentRenderable() { _preCurrent = cr_prePrevious; }
  // A copy would restore the previous pointer a second time, possibly in the middle of another
  // Render call.
  CCurrentRenderable(const CCurrentRenderable &) = delete;
  CCurrentRenderable &operator=(const CCurrentRenderable &) = delete;

private:
  CRenderable *cr_prePrevious;
};

// How far f lies outside the interval, 0 inside it: for -1 to 1, f = 3 gives 2 and f = 0.5 gives
// 0.
FLOAT AxisShortfall(FLOAT f, FLOAT fMin, FLOAT fMax) {
  if (f < fMin) return fMin - f;
  if (f > fMax) return f - fMax;
  return 0.0f;
}

// Whether the view-space origin (the viewer) lies in the oriented box.
BOOL ViewerInBox(const COrientedBox &ob) {
  // The matrix columns are the box's unit axes in view space, so each dot product is the viewer's
  // offset along one axis and can be compared with the half size directly. A viewer exactly on a
  // face counts as inside.
  const Matrix34f &m = ob.ob_mAxes;
  const Vector3f vToViewer = Vector3f{0, 0, 0} - m.GetTranslation();
  const Vector3f vAxisX = {m.m00, m.m10, m.m20}, vAxisY = {m.m01, m.m11, m.m21}, vAxisZ = {m.m02, m.m12, m.m22};
  return std::fabs(mthDot(vAxisX, vToViewer)) <= ob.ob_vHalfSize.x &&
         std::fabs(mthDot(vAxisY, vToViewer)) <= ob.ob_vHalfSize.y &&
         std::fabs(mthDot(vAxisZ, vToViewer)) <= ob.ob_vHalfSize.z;
}

// Leaves w undivided; callers check that it is positive before they divide by it.
Vector4f Project(const Matrix44f &m, const Vector3f &v) { return m * Vector4f{v.x, v.y, v.z, 1.0f}; }

// Whether the object is small enough on screen to be worth an occlusion query. A degenerate projection (the
// box at or behind the viewer's plane, or a flat box) is never tested: dividing by it would give infinities.
BOOL WorthTesting(const CRenderableRenCmd &cmd) {
  const Vector3f c = cmd.rrc_obView.ob_mAxes.GetTranslation();
  const Vector3f h = cmd.rrc_obView.ob_vHalfSize;
  // The viewer is within the box's circumscribed sphere.
  if (!(mthDot(c, c) > mthDot(h, h))) return FALSE;
  const FLOAT fThreshold = ren_fOcclusionSizeTreshold;
  if (fThreshold >= 1.0f) return TRUE;
  CProfileScope ps(PRF_SIZE);
  const Matrix44f &mProjection =
      cmd.rc_pvwView != nullptr ? cmd.rc_pvwView->vw_mProjection : Matrix44f::Identity();
  // Half of the box's half diagonal: half sizes 1, 2, 2 have length 3 and give r = 1.5.
  const FLOAT r = mthLength(h) / 2.0f;
  // A segment of length 2r across the view at the box's depth.
  const Vector4f v1 = Project(mProjection, {-r, 0.0f, c.z});
  const Vector4f v2 = Project(mProjection, {r, 0.0f, c.z});
  // Written as negated comparisons so that NaN is refused as well.
  if (!(v1.w > 0.0f) || !(r > 0.0f)) return FALSE;
  // Half the segment's width on screen: with r = 1, a projection that keeps x and w = 10, the ends
  // land at -0.1 and 0.1 and s is 0.1, below a threshold of 0.25.
  const FLOAT s = std::fabs((v2.x - v1.x) / v1.w) / 2.0f;
  if (!std::isfinite(s)) return FALSE;
  if (s < fThreshold) return TRUE;
  const FLOAT m = std::min({h.x, h.y, h.z});
  if (!(m > 0.0f)) return FALSE;
  // Only sizes between the two bounds need the corner test. With half sizes 1, 2, 2 and a
  // threshold of 0.25, r / m is 1.5, so s from 0.25 up to 0.375 goes on and larger values are
  // refused here. For a cube r / m is about 0.87, so it never gets further.
  if (s >= fThreshold * r / m) return FALSE;
  ps.AddSample(1.0f, 0);
  FLOAT fMinX = 3e38f, fMaxX = -3e38f, fMinY = 3e38f, fMaxY = -3e38f;
  const Matrix34f &mBox = cmd.rrc_obView.ob_mAxes;
  for (INDEX iCorner = 0; iCorner < 8; iCorner++) {
    // Each bit of the corner number picks the sign on one axis: corner 5 is +x, -y, +z.
    const Vector3f vLocal = {(iCorner & 1) ? h.x : -h.x, (iCorner & 2) ? h.y : -h.y, (iCorner & 4) ? h.z : -h.z};
    const Vector4f v = Project(mProjection, mBox * vLocal);
    if (!(v.w > 0.0f)) return FALSE;
    fMinX = std::min(fMinX, v.x / v.w);
    fMaxX = std::max(fMaxX, v.x / v.w);
    fMinY = std::min(fMinY, v.y / v.w);
    fMaxY = std::max(fMaxY, v.y / v.w);
  }
  // The area of the rectangle around the projected corners, not clipped to the screen: 0.4 by 0.5
  // gives 0.2 and passes a threshold of 0.25.
  return (fMaxX - fMinX) * (fMaxY - fMinY) < fThreshold;
}

void DrawObject(CRenderableRenCmd &cmd) {
  // Tells the group that at least one member got as far as being drawn; this is set before the
  // null check below.
  if (cmd.rrc_pvgcParentGroup != nullptr) cmd.rrc_pvgcParentGroup->rc_ulKey |= RCF_MEMBER_DRAWN;
  CRenderable *pre = cmd.rrc_preRenderable;
  if (pre == nullptr) return;
  {
    CCurrentRenderable cr(pre);
    pre->Render(&cmd);
  }
  // Recording happens at drawing and not at culling, so objects hidden by occlusion stay out of
  // the frozen set.
  if (ren_bFreezeVisibility == 1) pre->as_ulFlags |= ASF_FROZENVISIBLE;
}

void ShowOccludee(const CRenderableRenCmd &cmd, COLOR col) {
  const BOOL bFog = shaIsFogActive();
  if (bFog) shaDisableFog();
  FLOAT afRange[2] = {0.0f, 1.0f};
  gfxGetStatus(GFX_DEPTH_RANGE, afRange);
  // Squeezes the box to the nearest depth so that geometry in front does not cover it; the range
  // saved above is put back after the drawing.
  gfxDepthRange(0.0f, 0.0f);
  gfxDisableBlend();
  gfxDisableAlphaTest();
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfxSetModelMatrix(renPlacementMatrix(cmd.rrc_qvPlacement));
  renDrawAlignedBox(cmd.rrc_boxLocal, 0, col);
  gfxDepthRange(afRange[0], afRange[1]);
  // The console's fog setting decides again whether it comes back on.
  if (bFog) shaSetFog(0, 0.0f, 0.0f);
}

} // namespace

CRenderable *renGetCurrentRenderable() { return _preCurrent; }
// Remembers nothing: a CCurrentRenderable alive at this moment still restores its own previous
// pointer when it ends.
void renSetCurrentRenderable(CRenderable *pre) { _preCurrent = pre; }

ULONG renGetOcclusionKey(const CRenderableRenCmd *pcmd) {
  // The serial is chained first and the view key second, so one renderable has separate results in
  // each view. A missing renderable or view counts as 0.
  const ULONG ulSerial = pcmd->rrc_preRenderable != nullptr ? pcmd->rrc_preRenderable->re_ulSerial : 0;
  const ULONG ulViewKey = pcmd->rc_pvwView != nullptr ? pcmd->rc_pvwView->vw_ulViewKey : 0;
  return renFinishKey(renChainKey(renChainKey(REN_CRC_START, ulSerial), ulViewKey));
}

ULONG CRenderableRenCmd::GetQueryID() const { return renGetOcclusionKey(this); }

// The command's fields are written only after both tests have passed, so a rejected command keeps
// the values it came with. bBoxDistance measures to the nearest point of the box instead of the
// placement's origin.
BOOL ObjectCulling(CRenderableRenCmd *pcmd, CRenderable *pre, FLOAT fMaxDistance, BOOL bBoxDistance) {
  CProfileScope ps(PRF_OBJECT_CULLING);
  auto reject = [&ps]() {
    ps.AddSample(1.0f, 0);
    return FALSE;
  };
  BOOL bForced = FALSE;
  if (ren_bFreezeVisibility == 2) {
    if (!(pre->as_ulFlags & ASF_FROZENVISIBLE)) return reject();
    bForced = TRUE;
  }
  Box3f boxLocal;
  pre->GetBoundingBox(boxLocal);
  const QuatVect qvPlacement = pre->as_qvAbsPlacement;
  Matrix33f mRotation;
  mthMatrixFromQuaternion(mRotation, qvPlacement.q);

  FLOAT fDistance2;
  if (bBoxDistance) {
    Matrix33f mInverse;
    // The transpose of a rotation is its inverse; it brings the viewer into the box's own space,
    // where the distance splits by axis. For a box from -1 to 1 and a viewer at 4, 5, 0 the
    // shortfalls are 3, 4, 0 and the squared distance is 25.
    mthTransposeMatrix33(mInverse, mRotation);
    const Vector3f v = mInverse * (renViewerPosition - qvPlacement.v);
    const FLOAT dx = AxisShortfall(v.x, boxLocal.x0, boxLocal.x1);
    const FLOAT dy = AxisShortfall(v.y, boxLocal.y0, boxLocal.y1);
    const FLOAT dz = AxisShortfall(v.z, boxLocal.z0, boxLocal.z1);
    fDistance2 = dx * dx + dy * dy + dz * dz;
  } else {
    const Vector3f d = renViewerPosition - qvPlacement.v;
    fDistance2 = mthDot(d, d);
  }
  // Objects in edit mode and those of the frozen set pass both tests, but the frustum result is
  // still computed for the clipped flag.
  const BOOL bKeep = (pre->as_ulFlags & ASF_INEDITMODE) || bForced;

  const CViewRenCmd *pvw = pcmd->rc_pvwView;
  const FLOAT fTan = pvw != nullptr ? pvw->vw_fTanHalfFOV : 1.0f;
  const FLOAT fInvTan = pvw != nullptr ? pvw->vw_fInvTanHalfFOV : 1.0f;
  // A narrow field of view magnifies, so the limit grows with it: 100 at an inverse tangent of 2
  // reaches 200. The 3e38 of renderables without a limit is beyond any finite distance once
  // squared.
  const FLOAT fLimit = fMaxDistance * fInvTan;
  if (fDistance2 >= fLimit * fLimit && !bKeep) return reject();

  const Matrix33f mViewRotation = renCurrentViewMatrix.GetRotation() * mRotation;
  const Vector3f vCentre = renCurrentViewMatrix * (qvPlacement.v + mRotation * boxLocal.GetCenter());
  COrientedBox obView;
  obView.ob_mAxes = Matrix34f::FromRotation(mViewRotation, vCentre);
  obView.ob_vHalfSize = boxLocal.GetSize() * 0.5f;
  // Negative means outside, 0 crossing a plane. It is needed even with frustum culling off,
  // because rrc_bClipped below comes from it.
  const INDEX iFrustum = renTestBoxInFrustum(obView);
  if (iFrustum < 0 && ren_bFrustumCulling && !bKeep) return reject();

  pcmd->rrc_preRenderable = pre;
  pcmd->rrc_qvPlacement = qvPlacement;
  pcmd->rrc_boxLocal = boxLocal;
  pcmd->rrc_obView = obView;
  pcmd->rrc_bClipped = iFrustum == 0;

  FLOAT fDepthScale = 1.0f;
  if (bForced) {
    // Replays the distance stored while recording, so the level of detail does not change as the
    // viewer moves about.
    pcmd->rrc_fLODDistance = pre->re_fFrozenDistance;
    pcmd->rrc_fLODBias = 1.0f;
  } else {
    pcmd->rrc_fLODDistance = std::sqrt(fDistance2) * fTan;
    pcmd->rrc_fLODBias = ren_fLODBias;
    // A quarter of the squared diagonal is the squared half diagonal, 3 for a box of 2 by 2 by 2.
    // This cheap comparison spares most distant objects the exact test.
    const Vector3f vSize = boxLocal.GetSize();
    // Objects around the viewer sort first.
    if (fDistance2 < mthDot(vSize, vSize) / 4.0f && ViewerInBox(obView)) fDepthScale = 0.001f;
  }
  pcmd->rrc_fLODFactor = 1.0f;
  if (ren_bFreezeVisibility == 1) {
    // Recording sorts by the plain distance, as the replay does.
    fDepthScale = 1.0f;
    pre->re_fFrozenDistance = pcmd->rrc_fLODDistance;
  }
  pcmd->rc_fDepth = fDepthScale * pcmd->rrc_fLODDistance;
  pcmd->rrc_pvgcParentGroup = renCurrentVisGroupCmd;
  if (renCurrentVisGroupCmd != nullptr) renCurrentVisGroupCmd->rc_ulKey |= RCF_MEMBER_COLLECTED;
  return TRUE;
}

void CRenderableRenCmd::TestOcclusionCulling() {
  if (ren_bOpaqueOnly && rc_fDepth < 0.0f) return;
  // With 0 every count, even none, would pass as visible and nothing would ever be hidden. The
  // setting itself is corrected.
  if (ren_ctOcclusionPassThreshold < 1) ren_ctOcclusionPassThreshold = 1;
  const ULONG ulKey = renGetOcclusionKey(this);
  BOOL bDraw = TRUE, bWasVisible = FALSE, bDrawBox = FALSE;
  UBYTE ubLastFlags = 0;

  if (!(rc_ulKey & RCF_OCCLUSION_TEST)) {
    // A command that stopped being tested leaves no result pending.
    gfxGetOcclusionResult(ulKey, nullptr, nullptr, FALSE);
    DrawObject(*this);
  } else {
    {
      CProfileScope ps(PRF_GET_RESULT);
      ULONG ulPixels = VISIBLE_PIXELS;
      ULONG ulFetched = VISIBLE_PIXELS;
      UBYTE ubFetched = 0;
      // An unknown key counts as available and writes nothing; one not yet available leaves the count.
      if (gfxGetOcclusionResult(ulKey, &ulFetched, &ubFetched, FALSE)) {
        ulPixels = ulFetched;
        ubLastFlags = ubFetched;
      }
      bWasVisible = ulPixels >= ULONG(ren_ctOcclusionPassThreshold);
      bDrawBox = !bWasVisible;
      // An object last queried while visible and clipped is drawn once more despite a low count.
      // The new query is stored without the visible bit, so a second low count hides it.
      bDraw = bWasVisible || ubLastFlags == (QF_VISIBLE | QF_CLIPPED);
    }
    CProfileScope ps(PRF_TEST);
    BOOL bQuery = WorthTesting(*this);
    UBYTE ubFlags = 0;
    if (bQuery) {
      // The flags are stored with the query and come back with its result in a later frame.
      ubFlags = UBYTE((bWasVisible ? QF_VISIBLE : 0) | (rrc_bClipped ? QF_CLIPPED : 0));
      bQuery = gfxBeginOcclusionTest(ulKey, 0.0f, ubFlags);
    }
    // Without a query nothing would refresh the old result, so the object is drawn whatever it
    // said. Clearing both flags selects the untested colour below.
    if (!bQuery) {
      bDraw = TRUE;
      bDrawBox = FALSE;
      bWasVisible = FALSE;
      DrawObject(*this);
    } else if (bDrawBox) {
      {
        CProfileScope psBox(PRF_BOX);
        gfxEnableDepthTest();
        gfxDisableDepthWrite();
        gfxDisableAlphaTest();
        gfxDisableBlend();
        // The box is tested against the depth buffer but leaves neither colour nor depth behind.
        gfxColorMask(FALSE, FALSE, FALSE, FALSE);
        renDrawPlacedBox(renPlacementMatrix(rrc_qvPlacement), rrc_boxLocal, 0);
        gfxColorMask(TRUE, TRUE, TRUE, TRUE);
        // Ends before the object is drawn, so that only the box's pixels are counted.
        gfxEndOcclusionTest();
      }
      if (bDraw) DrawObject(*this);
    } else {
      // The query counts the object's own pixels; it ends however the drawing ends.
      struct CEndQuery {
        ~CEndQuery() { gfxEndOcclusionTest(); }
      } endQuery;
      DrawObject(*this);
    }
    if (bQuery) ubLastFlags = ubFlags;
  }

  if (!ren_bShowOccludees) return;
  COLOR col = REN_OCCLUDEE_UNTESTED;
  // One of the two flags is set exactly when a query was opened above.
  if (bDrawBox || bWasVisible) col = bDraw ? REN_OCCLUDEE_DRAWN : REN_OCCLUDEE_HIDDEN;
  // Halves each channel; the mask drops the bit that slides in from the channel above: 0xFF0000
  // becomes 0x7F0000.
  if (ubLastFlags & QF_CLIPPED) col = (col >> 1) & 0x7F7F7F7F;
  ShowOccludee(*this, col);
}

void CVisGroupRenCmd::Execute() {
  auto *pvg = dynamic_cast<CVisGroupRenderable *>(rrc_preRenderable);
  if (pvg == nullptr) return;
  pvg->TestVisibility(this);
  // The group needs the mark as its members do, or ObjectCulling would reject it when the frozen
  // set is replayed.
  if (ren_bFreezeVisibility == 1 && vgc_bVisible) pvg->as_ulFlags |= ASF_FROZENVISIBLE;
}
