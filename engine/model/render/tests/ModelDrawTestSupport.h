#pragma once
// What the surface-processing and drawing tests share: a quad mesh of four vertices in uploaded buffers
// (positions, normals, tangents, bone weights and bone indices in one vertex buffer, 16-bit indices in an
// index buffer), and a render state filled by hand around it, as the precache would leave it: the root entry,
// one model entry with its bones, one mesh entry and one surface entry with weight maps, palette and morphs.

#include "engine/gfx/GfxTables.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/RenderMesh.h"
#include "engine/model/render/tests/MeshTestSupport.h"

#include <cstring>
#include <vector>

// Byte offsets of the streams in vertex buffer 0.
inline constexpr ULONG MDT_POSITIONS = 0;
inline constexpr ULONG MDT_NORMALS = 48;
inline constexpr ULONG MDT_TANGENTS = 96;
inline constexpr ULONG MDT_WEIGHTS = 160;
inline constexpr ULONG MDT_BONES = 176;
inline constexpr ULONG MDT_BYTES = 192;

struct CQuadVertex {
  Vector3f qv_vPosition;
  Vector3f qv_vNormal;
  Vector4f qv_vTangent;
  UBYTE qv_aubWeights[4];
  UBYTE qv_aubBones[4];
};

// The default quad: one vertex on each axis and one at the origin.
inline std::vector<CQuadVertex> mdt_DefaultQuad() {
  return {
      {{1, 0, 0}, {1, 0, 0}, {1, 0, 0, -0.3f}, {255, 0, 0, 0}, {0, 1, 0, 0}},
      {{0, 1, 0}, {1, 0, 0}, {1, 0, 0, 0.0f}, {0, 0, 0, 0}, {0, 1, 0, 0}},
      {{0, 0, 1}, {0, 0, 1}, {0, 1, 0, 1.0f}, {128, 0, 0, 0}, {0, 1, 0, 0}},
      {{0, 0, 0}, {0, 1, 0}, {0, 1, 0, -1.0f}, {0, 0, 0, 0}, {1, 0, 0, 0}},
  };
}

// A render mesh of one LOD, one section and one surface holding the quad (two triangles), its buffers
// uploaded so that they have handles.
inline CRenderMesh *mdt_NewQuadMesh(const std::vector<CQuadVertex> &aqv, BOOL bTangents = TRUE) {
  CRenderMesh *prm = mshNewRenderMesh();
  std::vector<UBYTE> aub(MDT_BYTES, 0);
  for (size_t i = 0; i < 4; i++) {
    std::memcpy(&aub[MDT_POSITIONS + i * 12], &aqv[i].qv_vPosition, 12);
    std::memcpy(&aub[MDT_NORMALS + i * 12], &aqv[i].qv_vNormal, 12);
    std::memcpy(&aub[MDT_TANGENTS + i * 16], &aqv[i].qv_vTangent, 16);
    std::memcpy(&aub[MDT_WEIGHTS + i * 4], aqv[i].qv_aubWeights, 4);
    std::memcpy(&aub[MDT_BONES + i * 4], aqv[i].qv_aubBones, 4);
  }
  const INDEX iVB = msht_AddVertexBuffer(prm, aub);
  const INDEX iIB = msht_AddIndexBuffer16(prm, {0, 1, 2, 0, 2, 3});
  mshGetVertexBuffer(prm, iVB)->Upload(0, 0);
  mshGetIndexBuffer(prm, iIB)->Upload(0, 0);
  mshCreateLODs(prm, 1);
  CRenderMeshSection *prmsec = mshAddSection(mshGetLOD(prm, 0));
  prmsec->rmsec_amsrfSurfaces.New(1);
  CRenderMeshSurface *prms = mshGetSurface(prmsec, 0);
  prms->rms_ctVertices = 4;
  prms->rms_ctTriangles = 2;
  CRenderMeshElementPath rmep;
  mshSetElementPath(rmep, RMEF_UWORD, iIB, 0);
  prms->rms_rmepIndices = rmep;
  mshSetElementPath(rmep, RMEF_FLOAT3, iVB, MDT_POSITIONS);
  prms->rms_rmepPositions = rmep;
  mshSetElementPath(rmep, RMEF_FLOAT3, iVB, MDT_NORMALS);
  prms->rms_rmepNormals = rmep;
  if (bTangents) {
    mshSetElementPath(rmep, RMEF_FLOAT4, iVB, MDT_TANGENTS);
    prms->rms_rmepTangents = rmep;
  }
  mshSetElementPath(rmep, RMEF_UBYTE4N, iVB, MDT_WEIGHTS);
  prms->rms_rmepBoneWeights = rmep;
  mshSetElementPath(rmep, RMEF_UBYTE4N, iVB, MDT_BONES);
  prms->rms_rmepBoneIndices = rmep;
  return prm;
}

inline CRenderMeshSurface *mdt_QuadSurface(CRenderMesh *prm) {
  return mshGetSurface(mshGetSection(mshGetLOD(prm, 0), 0), 0);
}

// The render state of one model drawing the quad mesh: model entry 1 with two bones (animated or not), mesh
// entry 0, surface entry 0 with one weight map per palette matrix and the given morphs.
inline void mdt_FillState(CRenderMesh *prm, CModelInstance *pmi, BOOL bAnimated, const std::vector<Matrix34f> &amPalette,
                          const std::vector<RenderMorphEntry> &armoe = {}, CShaderPreset *pspMaterial = nullptr) {
  mdlEmptyRenderState();
  ModelRenderState &mrs = mdlGetRenderState();
  mrs.mrs_armeModels.Push(RenderModelEntry());
  RenderModelEntry rme;
  rme.rme_iParentEntry = 0;
  rme.rme_iParentBone = 0;
  rme.rme_iFirstMesh = 0;
  rme.rme_ctMeshes = 1;
  rme.rme_iFirstBone = 1;
  rme.rme_ctBones = 2;
  rme.rme_bAnimated = bAnimated;
  rme.rme_pmiModel = pmi;
  mrs.mrs_armeModels.Push(rme);
  mrs.mrs_arbeBones.Push(RenderBoneEntry());
  for (INDEX i = 0; i < 2; i++) {
    RenderBoneEntry rbe;
    rbe.rbe_iModelEntry = 1;
    mrs.mrs_arbeBones.Push(rbe);
  }
  RenderMeshEntry rmhe;
  rmhe.rmhe_iModelEntry = 1;
  rmhe.rmhe_ctSurfaces = 1;
  rmhe.rmhe_prmMesh = prm;
  rmhe.rmhe_prmlLOD = mshGetLOD(prm, 0);
  mrs.mrs_armheMeshes.Push(rmhe);
  RenderSurfaceEntry rse;
  rse.rse_ctWeightMaps = INDEX(amPalette.size());
  rse.rse_ctMorphs = INDEX(armoe.size());
  rse.rse_bMorphsActive = !armoe.empty();
  rse.rse_prmsSurface = mdt_QuadSurface(prm);
  rse.rse_pspMaterial = pspMaterial;
  mrs.mrs_arseSurfaces.Push(rse);
  for (size_t i = 0; i < amPalette.size(); i++) {
    RenderWeightMapEntry rwe;
    rwe.rwe_iBone = INDEX(1 + i % 2);
    mrs.mrs_arweWeightMaps.Push(rwe);
    mrs.mrs_amBonePalette.Push(amPalette[i]);
  }
  for (const RenderMorphEntry &rmoe : armoe) mrs.mrs_armoeMorphs.Push(rmoe);
}

// Bone 0 moves by +10 along x; bone 1 turns a quarter about z (x to y) and moves by +20 along y.
inline std::vector<Matrix34f> mdt_TwoBonePalette() {
  return {Matrix34f{1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0}, Matrix34f{0, -1, 0, 0, 1, 0, 0, 20, 0, 0, 1, 0}};
}

inline ::testing::AssertionResult mdt_Near(const Vector3f &v, const Vector3f &vExpected, FLOAT fTolerance = 1e-4f) {
  if (std::fabs(v.x - vExpected.x) <= fTolerance && std::fabs(v.y - vExpected.y) <= fTolerance &&
      std::fabs(v.z - vExpected.z) <= fTolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") instead of (" << vExpected.x
                                       << ", " << vExpected.y << ", " << vExpected.z << ")";
}
