#include "engine/model/render/Mesh.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/PlatformNames.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTasks.h"
#include "core/resources/ResourceTypes.h"
#include "engine/model/ModelStatistics.h"

#include <cstring>
#include <vector>

MD_MODULE("Engine");

INDEX msh_iEnableCollisionMeshOnAllModels = -1;

namespace {

// Null until mshSetEditMeshInterface installs one. Nothing here deletes it, so the installer must
// keep the object alive until it is replaced.
IEditMeshInterface *g_pemiEditMesh = nullptr;

// The pointer is taken as a CObject first and then cast down, so that the compiler can apply any
// base class offset; a direct cast from void to CMesh would skip that.
CMesh *MeshOf(void *pObject) { return static_cast<CMesh *>(static_cast<CObject *>(pObject)); }

void MeshLoaded(CDataType *, void *pObject) { mshAfterLoad(MeshOf(pObject)); }
void MeshCloned(CDataType *, void *pObject) { mshAttachEditMesh(MeshOf(pObject)); }
void MeshSaving(CDataType *, void *pObject) { mshCheckCollisionMesh(MeshOf(pObject)); }

// The buffers that the kept LODs read, by index into the two lists.
struct CBufferMarks {
  std::vector<bool> bm_abIndex;
  std::vector<bool> bm_abVertex;
};

void MarkPath(std::vector<bool> &ab, const CRenderMeshElementPath &rmep) {
  // An unused path or an index past the list marks nothing: with two buffers, index 2 is ignored
  // instead of written out of range.
  if (!rmep.IsUsed() || size_t(rmep.rmep_ubIndex) >= ab.size()) return;
  ab[rmep.rmep_ubIndex] = true;
}

void MarkSurface(CBufferMarks &bm, const CRenderMeshSurface &rms) {
  MarkPath(bm.bm_abIndex, rms.rms_rmepIndices);
  MarkPath(bm.bm_abVertex, rms.rms_rmepPositions);
  MarkPath(bm.bm_abVertex, rms.rms_rmepNormals);
  MarkPath(bm.bm_abVertex, rms.rms_rmepTangents);
  MarkPath(bm.bm_abVertex, rms.rms_rmepBoneWeights);
  MarkPath(bm.bm_abVertex, rms.rms_rmepBoneIndices);
  // The second bound keeps the walk within RMS_MAX_MAPS entries whatever the stored count says.
  for (INDEX i = 0; i < rms.rms_ctUVMaps && i < RMS_MAX_MAPS; i++) MarkPath(bm.bm_abVertex, rms.rms_armepUVMaps[i]);
  for (INDEX i = 0; i < rms.rms_ctColorMaps && i < RMS_MAX_MAPS; i++) {
    MarkPath(bm.bm_abVertex, rms.rms_armepColorMaps[i]);
  }
}

// Both sides are bit masks and one common bit is enough: a LOD mask of 6 is used on platform 2 but
// not on platform 1. A LOD with mask 0 is used nowhere.
bool UsedOn(const CRenderMeshLOD &rml, EPlatform ePlatform) {
  return (INDEX(rml.rml_plaPlatform) & INDEX(ePlatform)) != 0;
}

// Empties the holder but keeps its slot, so the buffer indices stored in the kept surfaces still
// point at the right entries. abMarked needs one entry for each holder.
void ReleaseUnmarked(CStaticArray<VBufferHolder> &avbh, const std::vector<bool> &abMarked) {
  for (INDEX i = 0; i < avbh.Count(); i++) {
    if (!abMarked[size_t(i)]) avbh[i].vbh_vb = nullptr;
  }
}

// The unit cube of the replacement mesh: four vertices a face, faces -X, -Y, -Z, +Y, +Z, +X.
struct CCubeVertex {
  FLOAT cv_afPos[3];
  FLOAT cv_afUV[2];
};

// Corners are repeated for each face so that every face has its own normal and UVs: 6 faces of 4
// make 24 vertices instead of 8.
const CCubeVertex g_acvCube[24] = {
    {{-0.5f, 0.5f, 0.5f}, {1, 0}},   {{-0.5f, 0.5f, -0.5f}, {0, 0}},  {{-0.5f, -0.5f, 0.5f}, {1, 1}},
    {{-0.5f, -0.5f, -0.5f}, {0, 1}}, {{-0.5f, -0.5f, -0.5f}, {1, 0}}, {{-0.5f, -0.5f, 0.5f}, {1, 1}},
    {{0.5f, -0.5f, -0.5f}, {0, 0}},  {{0.5f, -0.5f, 0.5f}, {0, 1}},   {{-0.5f, -0.5f, -0.5f}, {1, 1}},
    {{-0.5f, 0.5f, -0.5f}, {1, 0}},  {{0.5f, 0.5f, -0.5f}, {0, 0}},   {{0.5f, -0.5f, -0.5f}, {0, 1}},
    {{0.5f, 0.5f, 0.5f}, {1, 1}},    {{0.5f, 0.5f, -0.5f}, {1, 0}},   {{-0.5f, 0.5f, 0.5f}, {0, 1}},
    {{-0.5f, 0.5f, -0.5f}, {0, 0}},  {{0.5f, -0.5f, 0.5f}, {1, 1}},   {{0.5f, 0.5f, 0.5f}, {1, 0}},
    {{-0.5f, -0.5f, 0.5f}, {0, 1}},  {{-0.5f, 0.5f, 0.5f}, {0, 0}},   {{0.5f, -0.5f, 0.5f}, {0, 1}},
    {{0.5f, -0.5f, -0.5f}, {1, 1}},  {{0.5f, 0.5f, -0.5f}, {1, 0}},   {{0.5f, 0.5f, 0.5f}, {0, 0}},
};
const FLOAT g_aafCubeNormals[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
// Two triangles a face, each using only that face's four vertices: entries 6 to 11 stay within
// vertices 4 to 7.
const UWORD g_auwCubeIndices[36] = {2,  0,  1,  2,  1,  3,  5,  4,  6,  5,  6,  7,  8,  9,  10, 8,  10, 11,
                                    14, 12, 13, 14, 13, 15, 18, 16, 17, 18, 17, 19, 20, 21, 22, 20, 22, 23};

// Stores the vertex streams one after another, not interleaved: 24 positions of 12 bytes from 0,
// 24 normals of 12 bytes from 288 and 24 UVs of 8 bytes from 576, ending at 768. These offsets
// must match the paths set in mshCreateReplacementMesh, and both buffers must already have their
// full size, as nothing is checked here.
void FillCubeBuffers(CVertexBuffer &vbIndices, CVertexBuffer &vbVertices) {
  std::memcpy(vbIndices.vb_aubContent.begin(), g_auwCubeIndices, sizeof(g_auwCubeIndices));
  UBYTE *pub = vbVertices.vb_aubContent.begin();
  for (INDEX i = 0; i < 24; i++) {
    std::memcpy(pub + i * 12, g_acvCube[i].cv_afPos, 12);
    // The division finds the face: vertex 13 gives 3, the +Y normal.
    std::memcpy(pub + 288 + i * 12, g_aafCubeNormals[i / 4], 12);
    std::memcpy(pub + 576 + i * 8, g_acvCube[i].cv_afUV, 8);
  }
}

// Gives null when no replacement was created or when the created resource is of another class.
CShaderPreset *ReplacementPreset() {
  CResource *prs = resCreateReplacement(IDENT("CShaderPreset"));
  CShaderPreset *psp = dynamic_cast<CShaderPreset *>(prs);
  if (psp == nullptr && prs != nullptr) {
    // Nobody holds it: a reference taken and dropped frees it.
    CSmartObject::AddRef(prs);
    CSmartObject::Release(prs);
  }
  return psp;
}

// The per-LOD totals of the statistics row.
void AddLODStatistics(CModelStatisticsRow &msr, INDEX iLOD, const CRenderMeshLOD &rml) {
  INDEX ctSurfaces = 0, ctVertices = 0, ctTriangles = 0, ctShaders = 0, ctWeights = 0, ctTangents = 0;
  for (const CRenderMeshSection &rmsec : rml.rml_armsecSections) {
    for (const CRenderMeshSurface &rms : rmsec.rmsec_amsrfSurfaces) {
      ctSurfaces++;
      ctVertices += rms.rms_ctVertices;
      ctTriangles += rms.rms_ctTriangles;
      const CShaderPreset *psp = mshGetSurfaceShaderPreset(&rms);
      if (psp != nullptr) ctShaders += psp->sc_ascShaderConfigs.Count();
      ctWeights += mshGetSurfaceWeightCount(&rms);
      ctTangents += mshGetSurfaceTangentCount(&rms);
    }
  }
  // UV and colour maps are counted from the IDs collected for the LOD as a whole, not added up
  // surface by surface like the totals above.
  CStaticStackArray<IDENT> aidUV, aidColor;
  mshCollectUVMapIDs(&rml, aidUV);
  mshCollectColorMapIDs(&rml, aidColor);
  mdlAppendLODItem(msr.msr_strSurfaces, iLOD, ctSurfaces);
  mdlAppendLODItem(msr.msr_strVertices, iLOD, ctVertices);
  mdlAppendLODItem(msr.msr_strTriangles, iLOD, ctTriangles);
  mdlAppendLODItem(msr.msr_strShaders, iLOD, ctShaders);
  mdlAppendLODItem(msr.msr_strWeights, iLOD, ctWeights);
  mdlAppendLODItem(msr.msr_strTangents, iLOD, ctTangents);
  mdlAppendLODItem(msr.msr_strUVMaps, iLOD, aidUV.Count());
  mdlAppendLODItem(msr.msr_strColorMaps, iLOD, aidColor.Count());
}

} // namespace

SVC_DECLARE_SERVICE(Mesh, Application, 11, 100, SST_AUTOMATIC, mshRegisterMeshType, mshUnregisterMeshType);

MD_VARIABLE(msh_iEnableCollisionMeshOnAllModels, 0);

MD_BEGIN_CLASS(CEditMesh, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CMesh, CResource, 2, MDO_CREATABLE)
  MD_MEMBER(msh_prmRender, "1").Flags(SMF_OWNED)
  MD_MEMBER(msh_pcmCollision, "2").Flags(SMF_OWNED)
  MD_MEMBER(msh_pemEdit, "3").Flags(SMF_OWNED | SMF_EDIT)
  MD_OPERATION(DTFN_PRESAVE, &MeshSaving)
  MD_OPERATION(DTFN_POSTLOAD, &MeshLoaded)
  MD_OPERATION(DTFN_POSTCLONE, &MeshCloned)
MD_END_CLASS();

CEditMesh::~CEditMesh() = default;

// Edit meshes of meshes that are already loaded are not attached to the new interface by this
// call. The returned pointer lets an installer put the former one back.
IEditMeshInterface *mshSetEditMeshInterface(IEditMeshInterface *pemi) {
  IEditMeshInterface *pemiOld = g_pemiEditMesh;
  g_pemiEditMesh = pemi;
  return pemiOld;
}

CMesh::~CMesh() {
  if (msh_pemEdit != nullptr) {
    CEditMesh *pem = msh_pemEdit;
    // Cleared before the deletion, so the mesh no longer shows the edit mesh while the component's
    // Delete runs.
    msh_pemEdit = nullptr;
    // Without an editing component nobody else would free what a file brought in.
    if (g_pemiEditMesh != nullptr) {
      g_pemiEditMesh->Delete(pem);
    } else {
      memDeleteObject(pem);
    }
  }
  if (msh_prmRender != nullptr) mshDeleteRenderMesh(msh_prmRender);
  msh_prmRender = nullptr;
  if (msh_pcmCollision != nullptr) memDelete(msh_pcmCollision);
  msh_pcmCollision = nullptr;
}

CResourceStatistics CMesh::GetStatistics() {
  CResourceStatistics rst;
  rst.rst_strHeader = mdlStatisticsHeader();
  rst.rst_strFileName = MDL_STATISTICS_FILE;
  if (msh_prmRender == nullptr) return rst;
  CModelStatisticsRow msr;
  msr.msr_fSizeKB = FLOAT(objGetMemorySize(this)) / 1024.0f;
  msr.msr_ctMeshes = 1;
  msr.msr_ctLODs = msh_prmRender->rm_aMeshLODs.Count();
  for (INDEX iLOD = 0; iLOD < msh_prmRender->rm_aMeshLODs.Count(); iLOD++) {
    AddLODStatistics(msr, iLOD, msh_prmRender->rm_aMeshLODs[iLOD]);
  }
  rst.rst_strValues = mdlStatisticsValues(msr);
  return rst;
}

// Works in two passes. The first only marks the buffers that the kept LODs read; the second
// removes LODs and releases buffers. The return with the warning lies between them, so a mesh that
// cannot be trimmed is left whole.
void CMesh::Finalize(EPlatform ePlatform, BOOL) {
  CRenderMesh *prm = msh_prmRender;
  if (prm == nullptr) return;
  CBufferMarks bm;
  bm.bm_abIndex.assign(size_t(prm->rm_avbIndexBuffers.Count()), false);
  bm.bm_abVertex.assign(size_t(prm->rm_avbVertexBuffers.Count()), false);
  bool bRemovesLOD = false;
  for (const CRenderMeshLOD &rml : prm->rm_aMeshLODs) {
    if (!UsedOn(rml, ePlatform)) {
      bRemovesLOD = true;
      continue;
    }
    for (const CRenderMeshSection &rmsec : rml.rml_armsecSections) {
      for (const CRenderMeshSurface &rms : rmsec.rmsec_amsrfSurfaces) MarkSurface(bm, rms);
    }
  }
  CCollisionMesh *pcm = msh_pcmCollision;
  // Sharing the render geometry blocks the trimming only if a LOD would go. When all LODs stay,
  // unmarked buffers are still released.
  if (bRemovesLOD && pcm != nullptr && pcm->cm_bUseRenderingGeometry) {
    const CString strName = GetOwnerFileName() != "" ? GetOwnerFileName() : GetName();
    conWarning("Can't finalize '%1' mesh for '%2' platform because it's rendering LODs are used by collision system.\n",
               strName, mdGetPlatformNames(ULONG(ePlatform)));
    return;
  }
  // The collision mesh may read its positions from a buffer that no kept surface names: it stays.
  if (pcm != nullptr && pcm->cm_bUseRenderingGeometry && pcm->cm_ubVtxBufferIndex < bm.bm_abVertex.size()) {
    bm.bm_abVertex[pcm->cm_ubVtxBufferIndex] = true;
  }
  // Runs from the last index down, so that a removal cannot shift a LOD that is still to be
  // tested.
  for (INDEX iLOD = prm->rm_aMeshLODs.Count() - 1; iLOD >= 0; iLOD--) {
    if (!UsedOn(prm->rm_aMeshLODs[iLOD], ePlatform)) mshRemoveLOD(prm, iLOD);
  }
  // The marks are positions in the two lists as counted at the start, so neither list may be
  // resized or reordered between the marking and this step.
  ReleaseUnmarked(prm->rm_avbVertexBuffers, bm.bm_abVertex);
  ReleaseUnmarked(prm->rm_avbIndexBuffers, bm.bm_abIndex);
}

// A null mesh is treated as a caller's error and reaches the guard; a mesh without a render part
// quietly gives null.
CRenderMesh *mshGetRenderMesh(CMesh *pmsh) {
  if (pmsh == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pmsh->msh_prmRender;
}

// Missing parts give FALSE without the guard, so this can be asked of any mesh. TRUE implies that
// the mesh, its edit mesh and the interface all exist, which is what the command and the request
// below require.
BOOL mshEditMeshQuery(CMesh *pmsh) {
  if (pmsh == nullptr || pmsh->msh_pemEdit == nullptr || g_pemiEditMesh == nullptr) return FALSE;
  return g_pemiEditMesh->Query(pmsh->msh_pemEdit) != 0;
}

void mshEditMeshCommand(CMesh *pmsh, ULONG ulArgument) {
  if (pmsh == nullptr || pmsh->msh_pemEdit == nullptr || g_pemiEditMesh == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  g_pemiEditMesh->Draw(pmsh->msh_pemEdit, ulArgument);
}

ULONG mshEditMeshRequest(CMesh *pmsh, void *pArgument) {
  if (pmsh == nullptr || pmsh->msh_pemEdit == nullptr || g_pemiEditMesh == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return g_pemiEditMesh->RayTest(pmsh->msh_pemEdit, pArgument);
}

// A mesh without an edit mesh is an ordinary case and gives an empty string; only a null mesh or a
// missing interface reaches the guard.
CString mshGetEditMeshSourceFile(CMesh *pmsh) {
  if (pmsh == nullptr || g_pemiEditMesh == nullptr) {
    DBG_CODEGUARD_ONCE();
    return "";
  }
  CString strFile;
  if (pmsh->msh_pemEdit != nullptr) g_pemiEditMesh->GetSourceFile(pmsh->msh_pemEdit, strFile);
  return strFile;
}

// Unlike the destructor, this deletes only through the interface. With none installed the edit
// mesh stays where it is until the mesh itself is destroyed.
void mshDeleteEditMesh(CMesh *pmsh) {
  if (pmsh == nullptr || pmsh->msh_pemEdit == nullptr || g_pemiEditMesh == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  g_pemiEditMesh->Delete(pmsh->msh_pemEdit);
  // Without this the destructor would delete the same edit mesh again.
  pmsh->msh_pemEdit = nullptr;
}

void mshAttachEditMesh(CMesh *pmsh) {
  if (pmsh == nullptr || pmsh->msh_pemEdit == nullptr || g_pemiEditMesh == nullptr) return;
  g_pemiEditMesh->Attach(pmsh->msh_pemEdit, pmsh);
}

// Validation must come first: it does not return for a mesh it refuses, so the steps after it work
// only on checked counts and indices.
void mshAfterLoad(CMesh *pmsh) {
  if (pmsh == nullptr) return;
  mshValidateLoadedMesh(pmsh);
  mshAttachEditMesh(pmsh);
  CCollisionMesh *pcm = pmsh->msh_pcmCollision;
  CRenderMesh *prm = pmsh->msh_prmRender;
  if (pcm == nullptr || prm == nullptr) return;
  // Vertices count as shared only with the flag set, a buffer index below 255, a positions offset
  // other than 0xFFFFFFFF and at least one vertex. An offset of 0xFFFFFFFF means unset, so a
  // normals offset that already has another value is kept.
  const bool bShares = pcm->cm_bUseRenderingGeometry && pcm->cm_ubVtxBufferIndex < 255 &&
                       pcm->cm_ulPositionsOffset != 0xFFFFFFFF && pcm->cm_ctVertices > 0;
  if (!bShares || pcm->cm_ulNormalsOffset != 0xFFFFFFFF) return;
  // The LOD found for distance 0 lends the offset, from the first surface of its first section. If
  // any of these is absent, the collision mesh keeps its unset normals offset.
  CRenderMeshLOD *prml = mshFindLOD(prm, 0.0f);
  if (prml == nullptr || prml->rml_armsecSections.Count() == 0) return;
  const CRenderMeshSection &rmsec = prml->rml_armsecSections[0];
  if (rmsec.rmsec_amsrfSurfaces.Count() == 0) return;
  pcm->cm_ulNormalsOffset = rmsec.rmsec_amsrfSurfaces[0].rms_rmepNormals.rmep_ulOffset;
}

// A failed check leads only to a warning; the hook returns nothing that could stop the save.
void mshCheckCollisionMesh(CMesh *pmsh) {
  if (pmsh == nullptr || pmsh->msh_pcmCollision == nullptr) return;
  if (cldCheckCollisionMesh(pmsh->msh_pcmCollision, pmsh->msh_prmRender)) return;
  // The check runs inside the mesh's save, whose collection an owner search through the stock would wipe
  // out: only a file the mesh already knows is named.
  const CResourceFile *prf = pmsh->IsInFile() ? pmsh->rs_prf : pmsh->rs_prfOwner;
  conWarning("A collision mesh for resource %1:%2 has errors!\n", prf != nullptr ? prf->GetFileName() : CString(),
             pmsh->rs_iID);
}

CResource *mshCreateReplacementMesh() {
  CMesh *pmsh = memNew<CMesh>();
  CRenderMesh *prm = mshNewRenderMesh();
  pmsh->msh_prmRender = prm;
  // Close to the largest float, about 3.4e38, so that in practice no distance exceeds it.
  prm->rm_fCullDistance = 3e38f;
  mshCreateLODs(prm, 1);
  CRenderMeshLOD *prml = mshGetLOD(prm, 0);
  prml->rml_boxBoundingBox = Box3f{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  CRenderMeshSection *prmsec = mshAddSection(prml);
  prmsec->rmsec_amsrfSurfaces.New(1);
  CRenderMeshSurface &rms = prmsec->rmsec_amsrfSurfaces[0];
  // This may be null; AddLODStatistics allows for a surface without a preset.
  rms.rms_pspShaderPreset = ReplacementPreset();
  rms.rms_ctTriangles = 12;
  rms.rms_ctVertices = 24;
  rms.rms_ctUVMaps = 1;
  // Sizes follow from the cube tables: 36 indices of 2 bytes make 72, and 24 vertices of 12 + 12 +
  // 8 bytes make 768.
  const INDEX iIB = mshAddIndexBuffer(prm, 72, GFX_INDEX16);
  const INDEX iVB = mshAddVertexBuffer(prm, 768);
  // One record is refilled for each stream, so every mshSetElementPath has to stay directly paired
  // with the mshSetSurfaceElement that uses it.
  CRenderMeshElementPath rmep;
  mshSetElementPath(rmep, RMEF_UWORD, iIB, 0);
  mshSetSurfaceElement(&rms, RMSE_INDICES, rmep, 0, IDENT());
  mshSetElementPath(rmep, RMEF_FLOAT3, iVB, 0);
  mshSetSurfaceElement(&rms, RMSE_POSITIONS, rmep, 0, IDENT());
  mshSetElementPath(rmep, RMEF_FLOAT3, iVB, 288);
  mshSetSurfaceElement(&rms, RMSE_NORMALS, rmep, 0, IDENT());
  mshSetElementPath(rmep, RMEF_FLOAT2, iVB, 576);
  mshSetSurfaceElement(&rms, RMSE_UVMAP, rmep, 0, IDENT("Default"));
  CVertexBuffer *pvbIndices = mshGetIndexBuffer(prm, iIB);
  CVertexBuffer *pvbVertices = mshGetVertexBuffer(prm, iVB);
  // The contents have to be in place before the upload tasks are posted for these buffers.
  FillCubeBuffers(*pvbIndices, *pvbVertices);
  resPostResourceTask(pvbIndices, memNew<CVertexBufferUploadTask>());
  resPostResourceTask(pvbVertices, memNew<CVertexBufferUploadTask>());
  return pmsh;
}

void mshRegisterMeshType() {
  resRegisterResourceType("CMesh", "Meshes", "*.bmf", "CMesh", "Mesh");
  resRegisterReplacementCreator(IDENT("CMesh"), &mshCreateReplacementMesh);
}

// Passes the same arguments as the registration, so a change to the names, the file pattern or the
// creator has to be made in both functions.
void mshUnregisterMeshType() {
  resUnregisterResourceType("CMesh", "Meshes", "*.bmf", "CMesh", "Mesh");
  resUnregisterReplacementCreator(IDENT("CMesh"), &mshCreateReplacementMesh);
}
