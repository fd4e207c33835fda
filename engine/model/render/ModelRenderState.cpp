/*
 * Holds the single set of lists, settings and overrides that model calls share, and hands out
 * references to it. A call claims the state, saves the settings, fills and uses the lists, then
 * empties, restores and releases. The claim is a plain flag, not a lock, so it catches nested
 * calls on one thread and does not make threads wait. Nothing here enforces the order; callers
 * have to keep it.
 */
#include "engine/model/render/ModelRenderState.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "engine/model/Skeleton.h"
#include "engine/model/render/ModelServices.h"

#include <cstring>

namespace {

ModelRenderState g_mrsState;
ModelRenderSettings g_mrssSettings;
FLOAT g_fFadeLengthOverride = -1.0f;
FLOAT g_fCullDistanceOverride = -1.0f;
BOOL g_bInUse = FALSE;

// Callers already told that they were refused; a handful of call sites at most.
constexpr INDEX MAX_REFUSED_CALLERS = 16;
// Stores the pointers passed in, not copies of the text, so a caller's name must stay valid for
// the whole run, as a string literal does.
const char *g_astrRefused[MAX_REFUSED_CALLERS] = {};
INDEX g_ctRefused = 0;

// Also records a name it has not seen, so asking twice gives FALSE and then TRUE. Once 16 names
// are stored, a further one is not recorded and is reported on every refusal.
BOOL AlreadyReported(const char *strCaller) {
  for (INDEX i = 0; i < g_ctRefused; i++) {
    if (std::strcmp(g_astrRefused[i], strCaller) == 0) return TRUE;
  }
  if (g_ctRefused < MAX_REFUSED_CALLERS) g_astrRefused[g_ctRefused++] = strCaller;
  return FALSE;
}

// Only the used count changes. The elements are neither destroyed nor reset, so a slot taken again
// without being assigned still holds its old values.
template <class T> void EmptyKeepingStorage(CStaticStackArray<T> &a) {
  a.ssa_ctUsed = 0;
}

// Clears the pointers into locked data and the counts that go with them, so the accessors give
// null instead of data from a released surface.
void ForgetCurrentSurface(ModelRenderState &mrs) {
  mrs.mrs_iSurface = -1;
  mrs.mrs_prmsSurface = nullptr;
  mrs.mrs_prseSurface = nullptr;
  mrs.mrs_prmeModel = nullptr;
  mrs.mrs_ctVertices = 0;
  mrs.mrs_ctTriangles = 0;
  mrs.mrs_ctUVMaps = 0;
  mrs.mrs_ctHardwareBones = 0;
  mrs.mrs_pulIndices32 = nullptr;
  mrs.mrs_puwIndices16 = nullptr;
  mrs.mrs_pvPositions = nullptr;
  mrs.mrs_pvNormals = nullptr;
  // The loop variable is a reference to the pointer, so the array itself is cleared and not a copy
  // of each element.
  for (const Vector2f *&pv : mrs.mrs_apvUVMaps) pv = nullptr;
  mrs.mrs_pubBoneWeights = nullptr;
  mrs.mrs_pubBoneIndices = nullptr;
  mrs.mrs_pvTangents = nullptr;
  mrs.mrs_pvOutPositions = nullptr;
  mrs.mrs_pvOutNormals = nullptr;
  mrs.mrs_pvOutTangents = nullptr;
}

} // namespace

// Unlike the two overrides above, this one is not reset by mdlEmptyRenderState; whoever sets it
// has to put it back.
FLOAT mdlCurrentFadeDistance = -1.0f;

ModelRenderState &mdlGetRenderState() {
  return g_mrsState;
}

ModelRenderSettings &mdlGetRenderSettings() {
  return g_mrssSettings;
}

void mdlSaveRenderSettings(ModelRenderSettings &mrss) {
  mrss = g_mrssSettings;
}

void mdlRestoreRenderSettings(const ModelRenderSettings &mrss) {
  g_mrssSettings = mrss;
}

// A caller that gets FALSE must not call mdlEndRenderStateUse, because that would clear the claim
// of the outer call still at work.
BOOL mdlBeginRenderStateUse(const char *strCaller) {
  // The name is compared with strcmp, which needs a real string.
  if (strCaller == nullptr) strCaller = "";
  if (g_bInUse) {
    if (!AlreadyReported(strCaller)) {
      conWarning("%1 was called while another model call still uses the render state; the call is refused.\n",
                 strCaller);
    }
    return FALSE;
  }
  g_bInUse = TRUE;
  return TRUE;
}

void mdlEndRenderStateUse() {
  g_bInUse = FALSE;
}

BOOL mdlIsRenderStateInUse() {
  return g_bInUse;
}

// Leaves the settings and the in-use flag alone, so callers restore and release those themselves.
// The fade-length and cull-distance overrides last only until this runs and must be set again for
// the next call.
void mdlEmptyRenderState() {
  ModelRenderState &mrs = g_mrsState;
  EmptyKeepingStorage(mrs.mrs_armeModels);
  EmptyKeepingStorage(mrs.mrs_armheMeshes);
  EmptyKeepingStorage(mrs.mrs_aremeEditMeshes);
  EmptyKeepingStorage(mrs.mrs_arseSurfaces);
  EmptyKeepingStorage(mrs.mrs_arbeBones);
  EmptyKeepingStorage(mrs.mrs_arweWeightMaps);
  EmptyKeepingStorage(mrs.mrs_amBonePalette);
  EmptyKeepingStorage(mrs.mrs_armoeMorphs);
  EmptyKeepingStorage(mrs.mrs_aulVertexBuffers);
  EmptyKeepingStorage(mrs.mrs_aulIndexBuffers);
  mrs.mrs_ctMissingMeshes = 0;
  mrs.mrs_pmicCache = nullptr;
  ForgetCurrentSurface(mrs);
  g_fFadeLengthOverride = -1.0f;
  g_fCullDistanceOverride = -1.0f;
}

void mdlSetFadeLengthOverride(FLOAT fLength) {
  g_fFadeLengthOverride = fLength;
}

void mdlSetCullDistanceOverride(FLOAT fDistance) {
  g_fCullDistanceOverride = fDistance;
}

FLOAT mdlGetFadeLengthOverride() {
  return g_fFadeLengthOverride;
}

FLOAT mdlGetCullDistanceOverride() {
  return g_fCullDistanceOverride;
}

// Counts the root entry too, so a single model without children gives 2.
INDEX mdlGetModelEntryCount() {
  return g_mrsState.mrs_armeModels.Count();
}

INDEX mdlGetMeshEntryCount() {
  return g_mrsState.mrs_armheMeshes.Count();
}

INDEX mdlGetEditMeshEntryCount() {
  return g_mrsState.mrs_aremeEditMeshes.Count();
}

// The pointer goes stale when the list grows and its storage moves, so it should not be kept while
// entries are still being added.
RenderModelEntry *mdlGetModelEntry(INDEX iEntry) {
  if (iEntry < 0 || iEntry >= g_mrsState.mrs_armeModels.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &g_mrsState.mrs_armeModels[iEntry];
}

RenderMeshEntry *mdlGetMeshEntry(INDEX iEntry) {
  if (iEntry < 0 || iEntry >= g_mrsState.mrs_armheMeshes.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &g_mrsState.mrs_armheMeshes[iEntry];
}

RenderEditMeshEntry *mdlGetEditMeshEntry(INDEX iEntry) {
  if (iEntry < 0 || iEntry >= g_mrsState.mrs_aremeEditMeshes.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &g_mrsState.mrs_aremeEditMeshes[iEntry];
}

INDEX mdlGetMissingMeshCount() {
  return g_mrsState.mrs_ctMissingMeshes;
}

const ULONG *mdlGetLockedIndices32() {
  return g_mrsState.mrs_pulIndices32;
}

const UWORD *mdlGetLockedIndices16() {
  return g_mrsState.mrs_puwIndices16;
}

const Vector3f *mdlGetOutputPositions() {
  return g_mrsState.mrs_pvOutPositions;
}
