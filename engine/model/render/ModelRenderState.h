#pragma once
// The one render state that drawing a model, testing a ray against it and asking where one of its bones is
// all work on. Such a call flattens the instance's model tree into the lists below (model, bone, mesh,
// surface, weight-map, morph and edit-mesh entries), poses it, uses it and empties it again:
//
//   ModelRenderState &mrs = mdlGetRenderState();
//   if (!mdlBeginRenderStateUse("RenderModel")) return;   // a nested call is refused
//   mdlSaveRenderSettings(mrss);  ... fill, pose, draw ...
//   mdlEmptyRenderState();  mdlRestoreRenderSettings(mrss);  mdlEndRenderStateUse();
//
// Entries refer to each other by index into the lists, never by pointer: a list may move when it grows.
// Emptying keeps every list's storage, so after the first frames a model of a size seen before allocates
// nothing. Everything here is used on the rendering thread only, by one call at a time.

#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Quaternion.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "engine/model/AnimEvaluation.h"

class CModelConfigChild;
class CModelInstance;
class CModelInstanceCache;
class CMesh;
class CRenderMesh;
struct CRenderMeshLOD;
class CShaderPreset;
class CSkeletonLOD;
struct BoneLookup;
struct CRenderMeshSurface;
struct CSurfaceMorphMap;
struct SkeletonBone;

// One model of the flattened tree. Entry 0 is the root: it stands for the placement of the call.
struct RenderModelEntry {
  INDEX rme_iParentBone = -1;  // global bone index the model hangs on; -1 in the root entry
  INDEX rme_iParentEntry = -1; // -1 in the root entry
  INDEX rme_iFirstMesh = -1;
  INDEX rme_ctMeshes = 0;
  INDEX rme_iFirstEditMesh = -1;
  INDEX rme_ctEditMeshes = 0;
  INDEX rme_iFirstBone = 0; // the model's bones are a contiguous run of the bone list
  INDEX rme_ctBones = 0;
  BOOL rme_bAnimated = FALSE;                          // bones and morphs came from the queue in this call
  Matrix34f rme_mPlacement = Matrix34f::Identity();    // model space to world space, stretch included
  CModelInstance *rme_pmiModel = nullptr;
  CModelConfigChild *rme_pmccChild = nullptr;          // null for the top model
  CSkeletonLOD *rme_pslodSkeleton = nullptr;           // the LOD chosen for this call
  INDEX rme_ctBoneLookups = 0;
  BoneLookup *rme_pblBoneLookups = nullptr;            // sorted by identifier
};

// Bone 0 is the root bone: model entry 0, no parent, the identity placement, no skeleton bone.
struct RenderBoneEntry {
  INDEX rbe_iModelEntry = 0;
  INDEX rbe_iParentBone = -1; // global; -1 for none
  Quaternion4f rbe_qRotation = Quaternion4f::Identity();
  Vector3f rbe_vPosition{0.0f, 0.0f, 0.0f};
  SkeletonBone *rbe_psbBone = nullptr;
};

struct RenderMeshEntry {
  INDEX rmhe_iModelEntry = 0;
  INDEX rmhe_iFirstSurface = 0;
  INDEX rmhe_ctSurfaces = 0;
  FLOAT rmhe_fFadeFactor = 1.0f; // 0..1
  CRenderMesh *rmhe_prmMesh = nullptr;
  CRenderMeshLOD *rmhe_prmlLOD = nullptr;
};

struct RenderSurfaceEntry {
  INDEX rse_iMeshEntry = 0;
  INDEX rse_iFirstWeightMap = 0;
  INDEX rse_ctWeightMaps = 0;
  INDEX rse_iFirstMorph = 0;
  INDEX rse_ctMorphs = 0;
  BOOL rse_bMorphsActive = FALSE;
  CRenderMeshSurface *rse_prmsSurface = nullptr;
  CShaderPreset *rse_pspMaterial = nullptr; // may be null
};

// The n-th weight-map entry of a surface is bone index n in the surface's per-vertex bone indices.
struct RenderWeightMapEntry {
  INDEX rwe_iSurfaceEntry = 0;
  INDEX rwe_iBone = -1; // global; -1 when no bone carries the weight map's name
};

struct RenderMorphEntry {
  IDENT rmoe_idMorphMap;
  FLOAT rmoe_fFactor = 0.0f;
  CSurfaceMorphMap *rmoe_psmmMorphMap = nullptr;
};

struct RenderEditMeshEntry {
  INDEX reme_iModelEntry = 0;
  FLOAT reme_fDistance = 0.0f; // in the model's space
  CMesh *reme_pmshMesh = nullptr;
};

// The vertex channels a surface may lock (bits of the lock mask).
enum ModelLockChannel : ULONG {
  MLC_INDICES = 0x01,
  MLC_POSITIONS = 0x02,
  MLC_NORMALS = 0x04,
  MLC_BONEWEIGHTS = 0x08,
  MLC_BONEINDICES = 0x10,
  MLC_UVMAPS = 0x20,
  MLC_TANGENTS = 0x40,
  MLC_ALL = 0xFFFFFFFF,
};

inline constexpr INDEX MRS_MAX_UVMAPS = 8;

class ModelRenderState {
public:
  CStaticStackArray<RenderModelEntry> mrs_armeModels;
  CStaticStackArray<RenderBoneEntry> mrs_arbeBones;
  CStaticStackArray<RenderMeshEntry> mrs_armheMeshes;
  CStaticStackArray<RenderSurfaceEntry> mrs_arseSurfaces;
  CStaticStackArray<RenderWeightMapEntry> mrs_arweWeightMaps;
  CStaticStackArray<RenderMorphEntry> mrs_armoeMorphs;
  CStaticStackArray<RenderEditMeshEntry> mrs_aremeEditMeshes;
  // One skinning matrix per weight-map entry.
  CStaticStackArray<Matrix34f> mrs_amBonePalette;
  // The buffers of the render mesh being drawn.
  CStaticStackArray<ULONG> mrs_aulVertexBuffers;
  CStaticStackArray<ULONG> mrs_aulIndexBuffers;
  CEvaluationQuery mrs_eqBones;
  // Scratch for processed vertices: morphed, then skinned.
  CStaticStackArray<Vector3f> mrs_avMorphPositions;
  CStaticStackArray<Vector3f> mrs_avMorphNormals;
  CStaticStackArray<Vector4f> mrs_avMorphTangents;
  CStaticStackArray<Vector3f> mrs_avSkinPositions;
  CStaticStackArray<Vector3f> mrs_avSkinNormals;
  CStaticStackArray<Vector4f> mrs_avSkinTangents;
  // Working lists of the reduction to one bone chain.
  CStaticStackArray<RenderBoneEntry> mrs_arbeChain;
  CStaticStackArray<INDEX> mrs_aiChainIndex;
  CStaticStackArray<INDEX> mrs_actChainBones;
  CStaticStackArray<BoneLookup> mrs_ablChainLookups;
  CStaticStackArray<INDEX> mrs_aiChainFirstRow;
  // The lookup rows of the reduced chain, referred to by the model entries until the next reduction.
  CStaticStackArray<BoneLookup> mrs_ablReducedLookups;

  CModelInstanceCache *mrs_pmicCache = nullptr; // the cache in use for the call
  INDEX mrs_ctMissingMeshes = 0;

  // The surface being processed; valid between locking and releasing it.
  INDEX mrs_iSurface = -1;
  CRenderMeshSurface *mrs_prmsSurface = nullptr;
  RenderSurfaceEntry *mrs_prseSurface = nullptr;
  RenderModelEntry *mrs_prmeModel = nullptr;
  INDEX mrs_ctVertices = 0;
  INDEX mrs_ctTriangles = 0;
  INDEX mrs_ctUVMaps = 0;
  INDEX mrs_ctHardwareBones = 0; // what the surface's shader can skin in its vertex program
  const ULONG *mrs_pulIndices32 = nullptr;
  const UWORD *mrs_puwIndices16 = nullptr;
  const Vector3f *mrs_pvPositions = nullptr;
  const Vector3f *mrs_pvNormals = nullptr;
  const Vector2f *mrs_apvUVMaps[MRS_MAX_UVMAPS] = {};
  const UBYTE *mrs_pubBoneWeights = nullptr; // four per vertex
  const UBYTE *mrs_pubBoneIndices = nullptr; // four per vertex
  const Vector4f *mrs_pvTangents = nullptr;
  // Where the processed data is: the locked data itself or the scratch arrays.
  const Vector3f *mrs_pvOutPositions = nullptr;
  const Vector3f *mrs_pvOutNormals = nullptr;
  const Vector4f *mrs_pvOutTangents = nullptr;
  INDEX mrs_iTempPositions = -1;
  INDEX mrs_iTempNormals = -1;
  INDEX mrs_iTempTangents = -1;
};

// The per-call settings: saved when a call starts and restored when it ends.
struct ModelRenderSettings {
  INDEX mrss_ctMaxWeights = 4;
  BOOL mrss_bHardwareSkinning = TRUE;
  ULONG mrss_ulLockMask = MLC_ALL;
};

// The module-wide state and the settings in force.
ModelRenderState &mdlGetRenderState();
ModelRenderSettings &mdlGetRenderSettings();
void mdlSaveRenderSettings(ModelRenderSettings &mrss);
void mdlRestoreRenderSettings(const ModelRenderSettings &mrss);

// Marks the state in use by a call. FALSE, with one report per call site name, when another call is still
// under way: the render state serves one call at a time, and a nested one would trample it.
BOOL mdlBeginRenderStateUse(const char *strCaller);
void mdlEndRenderStateUse();
BOOL mdlIsRenderStateInUse();

// Used counts to 0 (storage kept), no missing meshes, the fade-length and cull-distance overrides back to
// -1, no cache in use, no current surface.
void mdlEmptyRenderState();

// Overrides, -1 when unset. The fade-distance override replaces the call's distance for fading and culling
// (not for choosing levels of detail); the model renderable writes it around its call.
extern FLOAT mdlCurrentFadeDistance;
void mdlSetFadeLengthOverride(FLOAT fLength);
void mdlSetCullDistanceOverride(FLOAT fDistance);
FLOAT mdlGetFadeLengthOverride();
FLOAT mdlGetCullDistanceOverride();
// The same setters under the names the world's renderables use.
inline void mdlSetFadeLength(FLOAT fLength) { mdlSetFadeLengthOverride(fLength); }
inline void mdlSetCullDistance(FLOAT fDistance) { mdlSetCullDistanceOverride(fDistance); }

// Accessors for the ray test and the shadows; an index out of range reports once and gives null.
INDEX mdlGetModelEntryCount();
INDEX mdlGetMeshEntryCount();
INDEX mdlGetEditMeshEntryCount();
RenderModelEntry *mdlGetModelEntry(INDEX iEntry);
RenderMeshEntry *mdlGetMeshEntry(INDEX iEntry);
RenderEditMeshEntry *mdlGetEditMeshEntry(INDEX iEntry);
INDEX mdlGetMissingMeshCount();
const ULONG *mdlGetLockedIndices32();
const UWORD *mdlGetLockedIndices16();
const Vector3f *mdlGetOutputPositions();

// Sets a list's used count, growing its storage to a multiple of its grow step when it is too small; the
// elements past the old count keep whatever they held.
template <class T> void mdlSetListCount(CStaticStackArray<T> &a, INDEX ct) {
  if (ct > a.ssa_ctAllocated) {
    const INDEX ctStep = a.ssa_ctGrowStep > 0 ? a.ssa_ctGrowStep : 1;
    a.Resize((ct + ctStep - 1) / ctStep * ctStep);
  }
  a.ssa_ctUsed = ct;
}
