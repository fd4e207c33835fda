/*
 * Draws a world view by gathering render commands and then running them in sorted order.
 * renRenderView builds the outermost view, Setup gives it a camera, key and list, Collect makes it
 * current while renderables prepare, and Execute loads the camera, sorts the list and runs it.
 * Commands find their view through renCurrentView as they are constructed, so that global decides
 * which list they join. A nested view executes as one command of its parent and reloads the
 * parent's state when it ends. Views are destroyed before the allocator is cleared and the lists
 * are reclaimed, because their destructors still use both.
 */
#include "engine/render/RenderCommands.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Profiler.h"
#include "core/base/Projection.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/Renderable.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShaderFog.h"
#include "engine/render/ViewFrustum.h"

CViewRenCmd *renCurrentView = nullptr;
Matrix34f renCurrentViewMatrix = Matrix34f::Identity();
Vector3f renViewerPosition;

namespace {

constexpr const char *PRF_COLLECT = "CViewRenCmd::Collect";

// How many views are collecting right now, the outermost included.
INDEX _ctCollecting = 0;

// Holds the CRC step for each byte value, low bit first, and is built once, on the first call.
// Entry 128 shifts right seven times to reach 1, and the eighth step then gives 0xEDB88320.
const std::array<ULONG, 256> &CrcTable() {
  static const std::array<ULONG, 256> s_aul = [] {
    std::array<ULONG, 256> aul{};
    for (ULONG i = 0; i < 256; i++) {
      ULONG ul = i;
      for (INDEX iBit = 0; iBit < 8; iBit++) ul = (ul & 1) ? (ul >> 1) ^ 0xEDB88320UL : ul >> 1;
      aul[i] = ul;
    }
    return aul;
  }();
  return s_aul;
}

// A layer that passes can be divided by its size and gets a weight above zero, so the averages in
// Apply never divide by zero.
BOOL IsUsableLayer(const CHazeLayer &hl) {
  return std::isfinite(hl.hl_fSize) && hl.hl_fSize > 0.0f && std::isfinite(hl.hl_fStrength) &&
         hl.hl_fStrength > 0.0f && std::isfinite(hl.hl_fNear) && std::isfinite(hl.hl_fFar) &&
         std::isfinite(hl.hl_fFarClip);
}

// Adds channel · weight to an integer sum, truncating at every step; values far out of range saturate
// instead of overflowing.
INDEX AddWeighted(INDEX iSum, INDEX iChannel, FLOAT fWeight) {
  const DOUBLE d = DOUBLE(iSum) + DOUBLE(iChannel) * DOUBLE(fWeight);
  // The comparisons are negated so that NaN, which fails them, leaves here instead of reaching the
  // integer conversion. In range, 100 + 255 · 0.5 is 227.5 and returns 227.
  if (!(d > -2e9)) return -2000000000;
  if (!(d < 2e9)) return 2000000000;
  return INDEX(d);
}

// Undoes the weighting of a channel sum: 300 over weights of 1.5 gives 200. NaN and negative
// results become 0.
INDEX AverageChannel(INDEX iSum, FLOAT fWeights) {
  const DOUBLE d = DOUBLE(iSum) / DOUBLE(fWeights);
  if (!(d > 0.0)) return 0;
  if (!(d < 255.0)) return 255;
  return INDEX(d);
}

} // namespace

// Carries a running CRC on: callers start from REN_CRC_START, chain their values in a fixed order
// and apply renFinishKey once at the end. Taking bytes by shifts keeps keys independent of the
// machine's byte order.
ULONG renChainKey(ULONG ulCrc, ULONG ulValue) {
  const std::array<ULONG, 256> &aul = CrcTable();
  for (INDEX iShift = 24; iShift >= 0; iShift -= 8) {
    const ULONG ub = (ulValue >> iShift) & 0xFF;
    ulCrc = aul[(ulCrc ^ ub) & 0xFF] ^ (ulCrc >> 8);
  }
  return ulCrc;
}

void *renAllocateCommand(size_t size) { return renCommandAllocator.Allocate(size); }

void *CRenCmd::operator new(size_t size) { return renAllocateCommand(size); }

CRenCmd::CRenCmd() : rc_pvwView(renCurrentView) {
  // A view has no list until its Setup, so a command made before that, or with no current view, is
  // in no list and its maker must destroy it. Only the pointer is stored, as the derived part is
  // not constructed yet.
  if (rc_pvwView != nullptr && rc_pvwView->vw_pacmdCommands != nullptr) rc_pvwView->vw_pacmdCommands->Push(this);
}

void renDiscardCommand(CRenCmd *pcmd) {
  if (pcmd == nullptr) return;
  CViewRenCmd *pvw = pcmd->rc_pvwView;
  if (pvw != nullptr && pvw->vw_pacmdCommands != nullptr) {
    CRenCmdList &acmd = *pvw->vw_pacmdCommands;
    // The command made last is its list's last entry; any other is searched for, so that the list never
    // loses a command that lives on, nor keeps one that is destroyed.
    for (INDEX i = acmd.Count() - 1; i >= 0; i--) {
      if (acmd[i] != pcmd) continue;
      acmd.Delete(i);
      break;
    }
  }
  // The destructor is called directly because operator delete gives no memory back; Free does. Had
  // the command stayed in the list, the view's destructor would destroy it again.
  pcmd->~CRenCmd();
  renCommandAllocator.Free(pcmd);
}

// An opaque command at depth 5 runs before a translucent one at depth 1, since class decides
// first. Two NaN depths compare equal and a lone NaN comes after any number, which gives
// std::stable_sort the consistent order it requires.
INDEX renCompareCommands(CRenCmd *const *ppcmdA, CRenCmd *const *ppcmdB) {
  const CRenCmd &a = **ppcmdA, &b = **ppcmdB;
  const ULONG ulClassA = a.rc_ulKey & RCK_CLASS_MASK, ulClassB = b.rc_ulKey & RCK_CLASS_MASK;
  if (ulClassA != ulClassB) return ulClassA < ulClassB ? -1 : 1;
  const BOOL bNaNA = std::isnan(a.rc_fDepth), bNaNB = std::isnan(b.rc_fDepth);
  if (bNaNA || bNaNB) return INDEX(bNaNA) - INDEX(bNaNB);
  if (a.rc_fDepth < b.rc_fDepth) return -1;
  if (a.rc_fDepth > b.rc_fDepth) return 1;
  return 0;
}

void renResetViewState() {
  gfxDepthRange(0.0f, 1.0f);
  shaDisableFog();
}

CViewRenCmd::CViewRenCmd() = default;

CViewRenCmd::~CViewRenCmd() {
  if (vw_pacmdCommands != nullptr) {
    CRenCmdList &acmd = *vw_pacmdCommands;
    // A nested view in the list destroys its own commands in turn. The list itself belongs to the
    // pool, so it is emptied and not deleted.
    for (INDEX i = 0; i < acmd.Count(); i++) delete acmd[i];
    acmd.ssa_ctUsed = 0;
  }
  vw_ahlHazeLayers.Clear();
}

void CViewRenCmd::Setup(const Matrix34f &mView, const Matrix44f &mProjection, FLOAT fDepthMin, FLOAT fDepthMax,
                        ULONG ulOwnerId) {
  vw_mView = mView;
  vw_mProjection = mProjection;
  vw_ulClearBuffers = GFX_ALL_BUFFERS;
  vw_fDepthMin = fDepthMin;
  vw_fDepthMax = fDepthMax;

  // The half field of view is the arc cosine of the left plane's normalised x. Its tangent is taken as the
  // plane's other components over x, the same value without the rounding of a cosine and an arc cosine; a
  // broken projection counts as a right angle rather than spreading NaN into every distance of the view.
  const Vector4f v0 = mProjection.GetRow(0), v3 = mProjection.GetRow(3);
  // Row 3 plus row 0 is the left clip plane. With an x scale of 1 and a row 3 of (0, 0, -1, 0) it
  // is (1, 0, -1), so the tangent is 1, a half angle of 45 degrees.
  const Vector3f vLeft = {v3.x + v0.x, v3.y + v0.y, v3.z + v0.z};
  const FLOAT fLength = mthLength(vLeft);
  FLOAT fCos = fLength > 0.0f ? vLeft.x / fLength : 0.0f;
  if (!std::isfinite(fCos)) fCos = 0.0f;
  fCos = std::clamp(fCos, -1.0f, 1.0f);
  if (fCos > 0.0f && std::isfinite(fLength)) {
    vw_fTanHalfFOV = std::sqrt(vLeft.y * vLeft.y + vLeft.z * vLeft.z) / vLeft.x;
  } else {
    vw_fTanHalfFOV = std::tan(std::acos(fCos));
  }
  vw_fInvTanHalfFOV = 1.0f / vw_fTanHalfFOV;

  // Mixing in the enclosing view's key gives one owner a different key in each view that encloses
  // it. The enclosing view must have been set up first.
  ULONG ulCrc = renChainKey(REN_CRC_START, ulOwnerId);
  if (rc_pvwView != nullptr) ulCrc = renChainKey(ulCrc, rc_pvwView->vw_ulViewKey);
  vw_ulViewKey = renFinishKey(ulCrc);

  vw_ahlHazeLayers.ssa_ctUsed = 0;
  vw_colFog = 0;
  vw_pacmdCommands = renCommandListPool.Take();
}

void CViewRenCmd::MakeCurrent() {
  renCurrentView = this;
  renCurrentViewMatrix = vw_mView;
  const Matrix34f &m = vw_mView;
  // The transposed rotation serves as the inverse, so the view matrix must not scale. With no
  // rotation and a translation of (0, 0, -5) the viewer is at (0, 0, 5).
  renViewerPosition = {-(m.m00 * m.m03 + m.m10 * m.m13 + m.m20 * m.m23),
                       -(m.m01 * m.m03 + m.m11 * m.m13 + m.m21 * m.m23),
                       -(m.m02 * m.m03 + m.m12 * m.m13 + m.m22 * m.m23)};
  renSetFrustumPlanes(vw_mProjection);
  renFrustumViewMatrix = vw_mView;
}

void CViewRenCmd::Apply() {
  // Works on a copy, because nested views make their parent apply again and a shortened range must
  // not build up in vw_mProjection.
  Matrix44f mProjection = vw_mProjection;
  FLOAT fLargest = 0.0f;
  for (const CHazeLayer &hl : vw_ahlHazeLayers) {
    if (IsUsableLayer(hl)) fLargest = std::max(fLargest, hl.hl_fSize);
  }
  vw_colFog = 0;
  if (fLargest > 0.0f) {
    INDEX iRed = 0, iGreen = 0, iBlue = 0, iAlpha = 0;
    FLOAT fNear = 0.0f, fFar = 0.0f, fFarClip = 0.0f, fStrength = 0.0f, fWeights = 0.0f;
    for (const CHazeLayer &hl : vw_ahlHazeLayers) {
      if (!IsUsableLayer(hl)) continue;
      // Smaller effects weigh more: at strength 0.5, sizes 10 and 40 get weights 2 and 0.5.
      const FLOAT fWeight = fLargest / hl.hl_fSize * hl.hl_fStrength;
      iRed = AddWeighted(iRed, hl.hl_iRed, fWeight);
      iGreen = AddWeighted(iGreen, hl.hl_iGreen, fWeight);
      iBlue = AddWeighted(iBlue, hl.hl_iBlue, fWeight);
      iAlpha = AddWeighted(iAlpha, hl.hl_iAlpha, fWeight);
      fNear += fWeight * hl.hl_fNear;
      fFar += fWeight * hl.hl_fFar;
      fFarClip += fWeight * hl.hl_fFarClip;
      fStrength += hl.hl_fStrength;
      fWeights += fWeight;
    }
    fNear /= fWeights;
    fFar /= fWeights;
    fFarClip /= fWeights;
    // Weak haze spreads over a longer range.
    if (fStrength < 1.0f) {
      // A total strength of 0.5 turns a range of 100 to 400 into 50 to 800.
      fNear *= fStrength;
      fFar /= fStrength;
      fFarClip /= fStrength;
    }
    // Haze can only pull the far plane closer, never push it out.
    if (fFarClip > 0.0f && mthGetFarDistance(mProjection) > fFarClip) {
      mthSetProjectionDepthRange(mProjection, vw_mProjection, mthGetNearDistance(vw_mProjection), fFarClip);
    }
    const ULONG ulRed = ULONG(AverageChannel(iRed, fWeights));
    const ULONG ulGreen = ULONG(AverageChannel(iGreen, fWeights));
    const ULONG ulBlue = ULONG(AverageChannel(iBlue, fWeights));
    const ULONG ulAlpha = ULONG(AverageChannel(iAlpha, fWeights));
    vw_colFog = (ulAlpha << 24) | (ulRed << 16) | (ulGreen << 8) | ulBlue;
    shaSetFog(vw_colFog, fNear, fFar);
  }
  gfxSetViewMatrix(vw_mView);
  gfxSetProjectionMatrix(&mProjection.m00);
  gfxDepthRange(vw_fDepthMin, vw_fDepthMax);
}

void CViewRenCmd::Collect() {
  // Read once, so that a section begun here is also ended if the switch changes during collection.
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection(PRF_COLLECT, 0);
  MakeCurrent();
  // Whatever a renderable's Prepare does, the enclosing view is current again afterwards.
  struct CCollecting {
    CViewRenCmd *c_pvw;
    BOOL c_bProfile;
    CCollecting(CViewRenCmd *pvw, BOOL bProfile) : c_pvw(pvw), c_bProfile(bProfile) { _ctCollecting++; }
    ~CCollecting() {
      _ctCollecting--;
      renCurrentView = c_pvw->rc_pvwView;
      if (c_pvw->rc_pvwView != nullptr) c_pvw->rc_pvwView->MakeCurrent();
      if (c_bProfile) prfEndSection();
    }
  } collecting(this, bProfile);
  // The outermost view counts as 1, so the seventeenth level is the first refused. The guard above
  // still restores the parent on this return.
  if (_ctCollecting > REN_MAX_VIEW_NESTING) {
    conPrintOnce(CMT_ERROR, "Views nest deeper than %1; the innermost collects nothing.\n", REN_MAX_VIEW_NESTING);
    return;
  }
  CRenderingDomain *prd = renGetCurrentDomain();
  if (prd == nullptr) return;
  // Counts are read again at every step: a renderable may leave the domain while another prepares.
  if (bProfile) prfAddSample(FLOAT(prd->rd_creHiPriRenderables.Count()), nullptr, 0);
  for (INDEX i = 0; i < prd->rd_creHiPriRenderables.Count(); i++) {
    renPrepareRenderable(prd->rd_creHiPriRenderables[i]);
  }
  if (bProfile) prfAddSample(FLOAT(prd->rd_creRootRenderables.Count()), nullptr, 0);
  for (INDEX i = 0; i < prd->rd_creRootRenderables.Count(); i++) {
    renPrepareRenderable(prd->rd_creRootRenderables[i]);
  }
}

void CViewRenCmd::Execute() {
  COLOR colFill = 0;
  if (rc_pvwView != nullptr) {
    // Apply turns fog on but never off, so the parent's fog has to be cleared before this view
    // loads its own state.
    renResetViewState();
    colFill = rc_pvwView->vw_colFog;
  }
  Apply();
  if (vw_pacmdCommands != nullptr) {
    CRenCmdList &acmd = *vw_pacmdCommands;
    std::stable_sort(acmd.begin(), acmd.end(),
                     [](CRenCmd *pcmdA, CRenCmd *pcmdB) { return renCompareCommands(&pcmdA, &pcmdB) < 0; });
  }
  if (vw_ulClearBuffers != 0) gfxClearDrawPort(vw_ulClearBuffers, 0, 1.0f, 0);
  if (vw_pacmdCommands != nullptr) {
    // A command may not add commands to the list it runs in; the count is read once.
    CRenCmdList &acmd = *vw_pacmdCommands;
    const INDEX ct = acmd.Count();
    for (INDEX i = 0; i < ct; i++) acmd[i]->Execute();
  }
  // Lays the parent's fog colour over what the nested view drew. Depth writes are off so that the
  // fill leaves the depth buffer unchanged.
  if (colFill != 0) {
    gfuSetOrthoProjection();
    gfxEnableDepthTest();
    gfxDisableDepthWrite();
    gfxDisableAlphaTest();
    gfuSetBlendType(GFU_BT_TRANSLUCENT);
    gfuFillDrawPort(colFill);
  }
  renResetViewState();
  // The parent is still partway through its list, and its remaining commands need its camera, fog
  // and depth range back.
  if (rc_pvwView != nullptr) rc_pvwView->Apply();
}

void renRenderView(CDrawPort *pdp, const Matrix34f &mView, const Matrix44f &mProjection, ULONG ulOwnerId) {
  if (renCurrentView != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pdp != nullptr) gfuBeginDrawPort(pdp, FALSE);
  auto *pvw = new CViewRenCmd;
  pvw->Setup(mView, mProjection, 0.0f, 1.0f, ulOwnerId);
  pvw->rc_ulKey = RCK_VIEW;
  try {
    pvw->Collect();
    pvw->Execute();
  } catch (...) {
    // MakeCurrent runs before Collect's guard exists, so a throw there would leave this view
    // current, and every later call would be refused.
    renCurrentView = nullptr;
    delete pvw;
    renCommandAllocator.Clear();
    renCommandListPool.Reclaim();
    if (pdp != nullptr) gfuPopDrawPort();
    throw;
  }
  delete pvw;
  renCommandAllocator.Clear();
  renCommandListPool.Reclaim();
  if (pdp != nullptr) gfuPopDrawPort();
}
