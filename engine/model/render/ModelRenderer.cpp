/*
 * Claims the shared render state for one model instance and draws it, then uses the still filled
 * state for the shadow and the skeleton display. RenderModel turns down what it cannot draw before
 * it claims anything. It then works out the mirroring from the stretch's signs, saves the render
 * settings and puts a guard object in charge of undoing it all. The shadow and the skeletons have
 * to come before that guard ends, because its destructor empties the state they read. The skeleton
 * helpers go through the same entry and bone lists and draw the bones in two passes.
 */
#include "engine/model/render/ModelRenderer.h"

#include "core/base/Box.h"
#include "core/base/CodeGuard.h"
#include "core/base/MathFunctions.h"
#include "core/base/ProfileScope.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/model/Skeleton.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/ModelPosing.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/SurfaceDrawing.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLOR SKELETON_TRANSLUCENT = 0xC07D8DA7;
constexpr COLOR SKELETON_OPAQUE = 0xFF003080;

// Holds the render state for one call and gives it back on every way out, an exception included: the
// state emptied, the front face and the per-call settings as they were.
class CRenderModelCall {
public:
  CRenderModelCall(BOOL bFlipped, const ModelRenderSettings &mrssSaved)
      : rmc_bFlipped(bFlipped), rmc_mrssSaved(mrssSaved) {}
  // The state is emptied while the claim still holds, and the claim is given up last, so the next
  // user finds an empty state and the old settings.
  ~CRenderModelCall() {
    mdlEmptyRenderState();
    // GFX_FLIP toggles the front face, so a second flip undoes the first. It may run only if the
    // call flipped, or the face would be left reversed.
    if (rmc_bFlipped) gfxFrontFace(GFX_FLIP);
    mdlRestoreRenderSettings(rmc_mrssSaved);
    mdlEndRenderStateUse();
  }
  CRenderModelCall(const CRenderModelCall &) = delete;
  CRenderModelCall &operator=(const CRenderModelCall &) = delete;

private:
  BOOL rmc_bFlipped;
  ModelRenderSettings rmc_mrssSaved;
};

// The placement with its rotation's columns mirrored where the stretch is negative.
Matrix34f MirroredPlacement(const Matrix34f &m, const Vector3f &vStretch) {
  // Only the signs enter the matrix, not the size of the stretch: (-2, 1, 1) negates the first
  // column and leaves the others. The translation is not touched.
  const FLOAT sx = mthSgnNZF(vStretch.x), sy = mthSgnNZF(vStretch.y), sz = mthSgnNZF(vStretch.z);
  Matrix34f mOut = m;
  mOut.m00 *= sx;
  mOut.m10 *= sx;
  mOut.m20 *= sx;
  mOut.m01 *= sy;
  mOut.m11 *= sy;
  mOut.m21 *= sy;
  mOut.m02 *= sz;
  mOut.m12 *= sz;
  mOut.m22 *= sz;
  return mOut;
}

Box3f StretchedBox(const Box3f &box, const Vector3f &vStretch) {
  // A negative stretch swaps the ends of an axis, so they are sorted again: x from -1 to 3
  // stretched by -2 gives 2 and -6, returned as -6 to 2.
  const FLOAT ax0 = box.x0 * vStretch.x, ax1 = box.x1 * vStretch.x;
  const FLOAT ay0 = box.y0 * vStretch.y, ay1 = box.y1 * vStretch.y;
  const FLOAT az0 = box.z0 * vStretch.z, az1 = box.z1 * vStretch.z;
  return Box3f{std::min(ax0, ax1), std::min(ay0, ay1), std::min(az0, az1),
               std::max(ax0, ax1), std::max(ay0, ay1), std::max(az0, az1)};
}

void DrawSkeletons(COLOR col) {
  ModelRenderState &mrs = mdlGetRenderState();
  // Entry 0 is passed over; drawing starts at entry 1.
  for (INDEX iEntry = 1; iEntry < mrs.mrs_armeModels.Count(); iEntry++) {
    const RenderModelEntry &rme = mrs.mrs_armeModels[iEntry];
    gfxSetModelMatrix(rme.rme_mPlacement);
    // The bones of all entries share one array, and an entry owns the run of rme_ctBones that
    // starts at rme_iFirstBone.
    for (INDEX iBone = rme.rme_iFirstBone; iBone < rme.rme_iFirstBone + rme.rme_ctBones; iBone++) {
      const SkeletonBone *psb = mrs.mrs_arbeBones[iBone].rbe_psbBone;
      Matrix34f m;
      mdlGetBoneAbsMatrix(iBone, m);
      mdlDrawBoneGlyph(m, psb != nullptr ? psb->sb_fLength : 0.0f, col);
    }
  }
}

// Each bone once translucent over everything, then once solid where nothing hides it.
void ShowSkeletons() {
  gfxSetModelMatrix(Matrix34f::Identity());
  gfxDisableAlphaTest();
  gfxDisableDepthTest();
  // With depth writes off, the translucent pass leaves no depth behind that could hide the solid
  // pass.
  gfxDisableDepthWrite();
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA);
  DrawSkeletons(SKELETON_TRANSLUCENT);
  gfxEnableDepthWrite();
  gfxEnableDepthTest();
  gfxDisableBlend();
  DrawSkeletons(SKELETON_OPAQUE);
}

} // namespace

void RenderModel(CModelInstance *pmi, const Matrix34f &mPlacement, FLOAT fDistance, BOOL bShadow) {
  // A missing instance and an instance without a configuration take the same way out, with one
  // report.
  CModelConfiguration *pmc = pmi != nullptr ? pmi->mi_pmcConfiguration.Get() : nullptr;
  if (pmc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!mdl_bAllowRendering) return;
  if (!mdlBeginRenderStateUse("RenderModel")) return;
  const CProfileScope ps("RenderModel()");

  const Vector3f &vStretch = pmi->mi_vStretch;
  const Matrix34f mMirrored = MirroredPlacement(mPlacement, vStretch);
  renSetLitObject(mMirrored, StretchedBox(pmc->mc_boxBoundingBox, vStretch));
  // Each mirrored axis turns the winding of the triangles once, so two cancel out: signs (-, +, +)
  // give -1 and a flip, (-, -, +) give +1 and none.
  const BOOL bFlip = mthSgnNZF(vStretch.x) * mthSgnNZF(vStretch.y) * mthSgnNZF(vStretch.z) < 0.0f;
  if (bFlip) gfxFrontFace(GFX_FLIP);

  ModelRenderSettings mrssSaved;
  mdlSaveRenderSettings(mrssSaved);
  // The guard keeps its own copy of the settings, so it must be made after they are saved and
  // before the lines below change them.
  const CRenderModelCall rmc(bFlip, mrssSaved);
  ModelRenderSettings &mrss = mdlGetRenderSettings();
  mrss.mrss_ctMaxWeights = 4;
  mrss.mrss_bHardwareSkinning = mdl_bHardwareSkinning;
  mrss.mrss_ulLockMask = MLC_ALL;

  PrecacheModelData(pmi, mPlacement, fDistance);
  mdlFillBonePalette();
  // A destruction being edited would be drawn in flat grey here; no destruction editor exists in this
  // system, so every model takes the ordinary way.
  mdlRenderModelEntries();
  // The shadow gets the mirrored placement, while the model itself was prepared with the placement
  // as the caller gave it.
  if (bShadow && ren_iDynamicShadowQuality > 0) RenderModelShadow(pmi, mMirrored, fDistance);
  if (renIsFlagSet(RSF_SKELETON)) ShowSkeletons();
}

// A null argument is passed over without a report. The matrix is handed on as the address of its
// m00 element, not as a Matrix34f.
void mdlUpdateModifiersPlacement(CModelInstance *pmi, const Matrix34f *pmPlacement) {
  if (pmi == nullptr || pmPlacement == nullptr) return;
  CModelInstance::BakeModifiers(pmi, &pmPlacement->m00);
}
