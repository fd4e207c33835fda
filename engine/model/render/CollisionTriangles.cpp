#include "engine/model/render/CollisionTriangles.h"

#include "core/base/Console.h"
#include "core/base/Profiler.h"
#include "engine/model/render/Mesh.h"

#include <cmath>

namespace {

// Emptied at the start of every call; its storage stays for the next.
CStaticStackArray<INDEX> &TriangleList() {
  static CStaticStackArray<INDEX> s_aiTriangles;
  return s_aiTriangles;
}

void ClearMarks(CCollisionMesh &cm, const CStaticStackArray<INDEX> &aiTriangles) {
  for (INDEX iTri : aiTriangles) cm.cm_aubSurfaceIndices[iTri] &= CM_SURFACE_MASK;
}

// On each axis the triangle's maximum is at least the box minimum and its minimum below the box maximum,
// decided by sign bits, so that touching the box with the minimum face does not count and with the maximum
// face does.
bool Overlaps(const Vector3f &v0, const Vector3f &v1, const Vector3f &v2, const Box3f &box) {
  const FLOAT afMin[3] = {std::fmin(v0.x, std::fmin(v1.x, v2.x)), std::fmin(v0.y, std::fmin(v1.y, v2.y)),
                          std::fmin(v0.z, std::fmin(v1.z, v2.z))};
  const FLOAT afMax[3] = {std::fmax(v0.x, std::fmax(v1.x, v2.x)), std::fmax(v0.y, std::fmax(v1.y, v2.y)),
                          std::fmax(v0.z, std::fmax(v1.z, v2.z))};
  const FLOAT afBoxMin[3] = {box.x0, box.y0, box.z0};
  const FLOAT afBoxMax[3] = {box.x1, box.y1, box.z1};
  for (INDEX i = 0; i < 3; i++) {
    if (std::signbit(afMax[i] - afBoxMin[i])) return false;
    if (!std::signbit(afMin[i] - afBoxMax[i])) return false;
  }
  return true;
}

// What the mesh's first step needs before anything is queried; false (with a warning where one is due)
// when there is nothing to give.
bool HasCollisionToGive(CMesh &msh, const CString &strModel) {
  CRenderMesh *prm = msh.msh_prmRender;
  if (prm == nullptr || prm->rm_aMeshLODs.Count() == 0) {
    conPrintOnce(CMT_WARNING, "Model \"%1\" has no LODs!\n", strModel);
    return false;
  }
  const CCollisionMesh *pcm = msh.msh_pcmCollision;
  if (pcm == nullptr || pcm->cm_aNodes.Count() == 0 || pcm->cm_aiTriangles.Count() == 0) return false;
  if (pcm->cm_bUseRenderingGeometry && pcm->cm_ctVertices == -1) {
    conPrintOnce(CMT_WARNING, "Model \"%1\" has no collision; please reinitialize!\n", strModel);
    return false;
  }
  return true;
}

} // namespace

Matrix34f cldStretchedPlacement(const Matrix34f &m, const Vector3f &v) {
  return {m.m00 * v.x, m.m01 * v.y, m.m02 * v.z, m.m03, m.m10 * v.x, m.m11 * v.y,
          m.m12 * v.z, m.m13,       m.m20 * v.x, m.m21 * v.y, m.m22 * v.z, m.m23};
}

BOOL cldIsMirrored(const Vector3f &v) {
  const int ctNegative = int(std::signbit(v.x)) + int(std::signbit(v.y)) + int(std::signbit(v.z));
  return (ctNegative & 1) != 0;
}

void cldTransformMeshCollisionVertices(CMesh *pmsh, const CString &strModel, const Vector3f &vStretch,
                                       const Matrix34f &mPlacement, const Box3f &boxWorld,
                                       CollisionTriangleCallback_t pfCallback, void *pUserData) {
  if (pmsh == nullptr || pfCallback == nullptr || !HasCollisionToGive(*pmsh, strModel)) return;
  CCollisionMesh &cm = *pmsh->msh_pcmCollision;
  const Matrix34f mToWorld = cldStretchedPlacement(mPlacement, vStretch);
  const BOOL bMirrored = cldIsMirrored(vStretch);
  Matrix34f mToMesh;
  mthMatrix34Inverse(mToMesh, mToWorld);
  Box3f boxMesh;
  mthTransformBox(boxMesh, mToMesh, boxWorld);

  CStaticStackArray<INDEX> &aiTriangles = TriangleList();
  aiTriangles.ssa_ctUsed = 0;
  const BOOL b32Bit = cm.cm_aulIndices.Count() > 0;
  GetCollisionTriangles(&cm, b32Bit, boxMesh, aiTriangles);

  static const char strScope[] = "TransformCollisionVertices";
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection(strScope, 0);
  INDEX ctVertices = 0;
  const Vector3f *av = cldLockVertices(&cm, pmsh->msh_prmRender, ctVertices);
  if (av == nullptr) {
    conPrintOnce(CMT_WARNING, "Model \"%1\" has no collision vertices; please reinitialize!\n", strModel);
    ClearMarks(cm, aiTriangles);
    if (bProfile) prfEndSection();
    return;
  }
  const INDEX ctSurfaces = cm.cm_acmsSurfaces.Count();
  INDEX ctCalls = 0;
  for (INDEX iTri : aiTriangles) {
    UBYTE &ubSurface = cm.cm_aubSurfaceIndices[iTri];
    ubSurface &= CM_SURFACE_MASK;
    INDEX iSurface = ubSurface;
    if (iSurface >= ctSurfaces) {
      conPrintOnce(CMT_WARNING, "Invalid collision mesh in model \"%1\"; please recreate!\n", strModel);
      iSurface = ctSurfaces - 1;
    }
    INDEX aiCorners[3];
    bool bCornersValid = true;
    for (INDEX i = 0; i < 3; i++) {
      aiCorners[i] = cldGetCorner(&cm, iTri, i);
      bCornersValid = bCornersValid && aiCorners[i] >= 0 && aiCorners[i] < ctVertices;
    }
    // Loaded meshes are checked for it; a hand-made one must not make the transform read past the vertices.
    if (!bCornersValid) continue;
    const Vector3f av3[3] = {mToWorld * av[aiCorners[0]], mToWorld * av[aiCorners[1]], mToWorld * av[aiCorners[2]]};
    if (!Overlaps(av3[0], av3[1], av3[2], boxWorld)) continue;
    // A mesh without surfaces has no last one to fall back on: its triangles pass single-sided, without
    // material.
    BOOL bDoubleSided = FALSE;
    CMaterialAttributes *pma = nullptr;
    if (iSurface >= 0) {
      const CCollisionMeshSurface &cms = cm.cm_acmsSurfaces[iSurface];
      bDoubleSided = cms.cms_bDoubleSided;
      pma = cms.cms_pmaAttributes.Get();
    }
    const UBYTE ubEdges = iTri < cm.cm_aubEdgeVtxBits.Count() ? cm.cm_aubEdgeVtxBits[iTri] : UBYTE(0xFF);
    const INDEX i1 = bMirrored ? 2 : 1;
    const INDEX i2 = bMirrored ? 1 : 2;
    pfCallback(&av3[0], &av3[i1], &av3[i2], aiCorners[0], aiCorners[i1], aiCorners[i2], bDoubleSided, pma, ubEdges,
               pUserData);
    ctCalls++;
  }
  cldUnlockVertices(&cm, pmsh->msh_prmRender);
  if (bProfile) {
    prfAddSample(FLOAT(ctCalls), nullptr, 0);
    prfEndSection();
  }
}
