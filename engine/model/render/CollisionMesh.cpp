#include "engine/model/render/CollisionMesh.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Profiler.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/VertexBuffer.h"
#include "engine/model/render/RenderMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

MD_MODULE("Engine");

BOOL cld_bUseCollisionMeshTree = TRUE;
BOOL cld_bRenderSplitPlanes = FALSE;
BOOL cld_bRenderCollisionMeshFeatures = FALSE;
BOOL cld_bRenderSingleCollisionMeshNode = FALSE;
INDEX cld_iCollisionMeshNodeToRender = 0;

MD_VARIABLE_AS(cld_bUseCollisionMeshTree, "BOOL", 0);
MD_VARIABLE_AS(cld_bRenderSplitPlanes, "BOOL", 0);
MD_VARIABLE_AS(cld_bRenderCollisionMeshFeatures, "BOOL", 0);
MD_VARIABLE_AS(cld_bRenderSingleCollisionMeshNode, "BOOL", 0);
MD_VARIABLE(cld_iCollisionMeshNodeToRender, 0);

MD_BEGIN_FLAGS(eEdgeVertexFlags)
  MD_VALUE(EVF_VERTEX0)
  MD_VALUE(EVF_VERTEX1)
  MD_VALUE(EVF_VERTEX2)
  MD_VALUE(EVF_EDGE0)
  MD_VALUE(EVF_EDGE1)
  MD_VALUE(EVF_EDGE2)
MD_END_ENUM();

MD_BEGIN_ENUM(eEdgeType)
  MD_VALUE(ETY_INVALID)
  MD_VALUE(ETY_CONVEX)
  MD_VALUE(ETY_CONCAVE)
  MD_VALUE(ETY_INTERIOR)
  MD_VALUE(ETY_BOUNDARY)
MD_END_ENUM();

MD_BEGIN_CLASS(CCollisionMeshSurface, void, 3, MDO_CREATABLE)
  MD_MEMBER(cms_bDoubleSided, "4").Type("BOOL")
  MD_MEMBER(cms_pmaAttributes, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CCollisionMeshNode, void, 1, MDO_CREATABLE)
  MD_MEMBER(mnd_uwSplitOffset, "1")
  MD_MEMBER(mnd_uwFrontNodeIndex, "2")
  MD_MEMBER(mnd_ctTriCount, "3")
  MD_MEMBER(mnd_iFirstTri, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CMeshNode, void, 2, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CCollisionMeshEdge, void, 6, MDO_CREATABLE)
  MD_MEMBER(cme_iVtx0, "")
  MD_MEMBER(cme_iVtx1, "")
  MD_MEMBER(cme_iTri, "")
  MD_MEMBER(cme_etyType, "")
  MD_MEMBER(cme_ubEdgeInTriangle, "")
  MD_MEMBER(cme_bProcessed, "").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CCollisionMesh, void, 18, MDO_CREATABLE)
  MD_MEMBER(cm_avPositions, "12")
  MD_MEMBER(cm_auwIndices, "13")
  MD_MEMBER(cm_aulIndices, "14")
  MD_MEMBER(cm_aubSurfaceIndices, "9")
  MD_MEMBER(cm_acmsSurfaces, "11")
  MD_MEMBER(cm_aubEdgeVtxBits, "26")
  MD_MEMBER(cm_aNodes, "16")
  MD_MEMBER(cm_aiTriangles, "17")
  MD_MEMBER(cm_boxMesh, "18")
  MD_MEMBER(cm_bUseRenderingGeometry, "19").Type("BOOL")
  MD_MEMBER(cm_ubVtxBufferIndex, "20")
  MD_MEMBER(cm_ulPositionsOffset, "21")
  MD_MEMBER(cm_ulNormalsOffset, "23")
  MD_MEMBER(cm_ctVertices, "22")
MD_END_CLASS();

namespace {

FLOAT BoxMin(const Box3f &box, INDEX iAxis) { return iAxis == 0 ? box.x0 : iAxis == 1 ? box.y0 : box.z0; }
FLOAT BoxMax(const Box3f &box, INDEX iAxis) { return iAxis == 0 ? box.x1 : iAxis == 1 ? box.y1 : box.z1; }
void SetBoxMin(Box3f &box, INDEX iAxis, FLOAT f) { (iAxis == 0 ? box.x0 : iAxis == 1 ? box.y0 : box.z0) = f; }
void SetBoxMax(Box3f &box, INDEX iAxis, FLOAT f) { (iAxis == 0 ? box.x1 : iAxis == 1 ? box.y1 : box.z1) = f; }

// The render geometry's buffer when the mesh names a window in it.
CVertexBuffer *SharedBuffer(CCollisionMesh *pcm, CRenderMesh *prm) {
  if (prm == nullptr || pcm->cm_ctVertices < 1 || pcm->cm_ulPositionsOffset == 0xFFFFFFFF) return nullptr;
  return mshGetVertexBuffer(prm, pcm->cm_ubVtxBufferIndex);
}

// One step below the nearest float to 1e-10.
constexpr FLOAT CORNER_NORMAL_MIN_SQUARED = 9.9999994e-11f;

// A vector whose squares underflow to a zero length is kept as it is, so the check below refuses it; scaling it
// up would give a direction the triangle's float corners cannot support.
Vector3f NormalOf(const Vector3f &v) { return mthDot(v, v) > 0.0f ? mthSafeNormalize(v) : v; }

bool IsUsableCornerNormal(const Vector3f &v) {
  return mthIsFiniteVector(v) && v.x * v.x + v.y * v.y + v.z * v.z > CORNER_NORMAL_MIN_SQUARED;
}

// Sets the used count of the list. The storage at least doubles when it must grow, so that a query over many
// nodes copies the list a few times, not once per node.
void SetListCount(CStaticStackArray<INDEX> &ai, INDEX ct) {
  if (ct > ai.ssa_ctAllocated) ai.Resize(std::max(ct, ai.ssa_ctAllocated * 2) + ai.ssa_ctGrowStep);
  ai.ssa_ctUsed = ct;
}

// A node to visit and its box.
struct CNodeVisit {
  INDEX nv_iNode;
  Box3f nv_box;
};

// Lists the node's own triangles that are not marked yet, marking them.
void ListNodeTriangles(CCollisionMesh &cm, const CCollisionMeshNode &mnd, CStaticStackArray<INDEX> &aiTriangles) {
  const INDEX ctTriangles = cldGetTriangleCount(&cm);
  INDEX iNext = aiTriangles.Count();
  SetListCount(aiTriangles, iNext + mnd.mnd_ctTriCount);
  for (INDEX i = 0; i < mnd.mnd_ctTriCount; i++) {
    const INDEX iEntry = mnd.mnd_iFirstTri + i;
    if (iEntry >= cm.cm_aiTriangles.Count()) {
      DBG_CODEGUARD_ONCE();
      break;
    }
    const INDEX iTri = cm.cm_aiTriangles[iEntry];
    if (iTri < 0 || iTri >= ctTriangles || iTri >= cm.cm_aubSurfaceIndices.Count()) {
      DBG_CODEGUARD_ONCE();
      continue;
    }
    UBYTE &ubSurface = cm.cm_aubSurfaceIndices[iTri];
    aiTriangles[iNext] = iTri;
    if ((ubSurface & CM_TRIANGLE_MARK) == 0) iNext++;
    ubSurface |= CM_TRIANGLE_MARK;
  }
  SetListCount(aiTriangles, iNext);
}

void QueryTree(CCollisionMesh &cm, const Box3f &box, CStaticStackArray<INDEX> &aiTriangles) {
  const INDEX ctNodes = cm.cm_aNodes.Count();
  if (ctNodes == 0) return;
  // Depth first, the low child before the high one. Children always come after their node (the files are
  // checked for it), so every path ends within the node count; a hand-made tree that breaks the rule is cut
  // off at the offending link.
  // Queries run on the main thread one at a time: the visit stack keeps its storage between them.
  static std::vector<CNodeVisit> aVisits;
  aVisits.clear();
  aVisits.push_back({0, cm.cm_boxMesh});
  while (!aVisits.empty()) {
    const CNodeVisit nv = aVisits.back();
    aVisits.pop_back();
    const CCollisionMeshNode &mnd = cm.cm_aNodes[nv.nv_iNode];
    ListNodeTriangles(cm, mnd, aiTriangles);
    const INDEX iAxis = mnd.GetAxis();
    if (iAxis == CM_LEAF_AXIS) continue;
    const FLOAT fSplit = cldGetSplitCoordinate(&cm, mnd);
    const INDEX iLow = mnd.mnd_uwFrontNodeIndex;
    const INDEX iHigh = iLow + 1;
    if (iLow <= nv.nv_iNode || iHigh >= ctNodes) {
      DBG_CODEGUARD_ONCE();
      continue;
    }
    Box3f boxLow = nv.nv_box;
    SetBoxMax(boxLow, iAxis, fSplit);
    Box3f boxHigh = nv.nv_box;
    SetBoxMin(boxHigh, iAxis, fSplit);
    // Pushed high first, so the low side is listed first.
    if (fSplit <= BoxMax(box, iAxis) + 0.01f) aVisits.push_back({iHigh, boxHigh});
    if (BoxMin(box, iAxis) - 0.01f <= fSplit) aVisits.push_back({iLow, boxLow});
  }
}

} // namespace

INDEX cldGetTriangleCount(const CCollisionMesh *pcm) {
  if (pcm == nullptr) return 0;
  if (pcm->cm_auwIndices.Count() > 0) return pcm->cm_auwIndices.Count() / 3;
  return pcm->cm_aulIndices.Count() / 3;
}

INDEX cldGetCorner(const CCollisionMesh *pcm, INDEX iTriangle, INDEX iCorner) {
  if (pcm == nullptr || iTriangle < 0 || iCorner < 0 || iCorner > 2) return -1;
  // Wide, so that a triangle index near the top of the range is refused instead of wrapping into the list.
  const SQUAD i = SQUAD(iTriangle) * 3 + iCorner;
  if (pcm->cm_auwIndices.Count() > 0) {
    return i < pcm->cm_auwIndices.Count() ? INDEX(pcm->cm_auwIndices[INDEX(i)]) : -1;
  }
  if (i >= pcm->cm_aulIndices.Count()) return -1;
  const ULONG ul = pcm->cm_aulIndices[INDEX(i)];
  return ul > 0x7FFFFFFFu ? -1 : INDEX(ul);
}

FLOAT cldGetSplitCoordinate(const CCollisionMesh *pcm, const CCollisionMeshNode &mnd) {
  const INDEX iAxis = mnd.GetAxis();
  if (pcm == nullptr || iAxis == CM_LEAF_AXIS) return 0.0f;
  const FLOAT fMin = BoxMin(pcm->cm_boxMesh, iAxis);
  const FLOAT fMax = BoxMax(pcm->cm_boxMesh, iAxis);
  return fMin + FLOAT(mnd.GetSplit()) / 16384.0f * (fMax - fMin);
}

const Vector3f *cldLockVertices(CCollisionMesh *pcm, CRenderMesh *prm, INDEX &ctVertices) {
  ctVertices = 0;
  if (pcm == nullptr) return nullptr;
  if (!pcm->cm_bUseRenderingGeometry) {
    ctVertices = pcm->cm_avPositions.Count();
    return ctVertices > 0 ? pcm->cm_avPositions.begin() : nullptr;
  }
  CVertexBuffer *pvb = SharedBuffer(pcm, prm);
  SQUAD sqSize = 0;
  const UBYTE *pub = mshLockBufferBytes(pvb, sqSize);
  if (pub == nullptr) return nullptr;
  // 64-bit: a huge count or offset must not wrap into the buffer.
  // Floats are read in place, so the window must also keep their alignment.
  const SQUAD sqOffset = SQUAD(pcm->cm_ulPositionsOffset);
  if (sqOffset + SQUAD(pcm->cm_ctVertices) * 12 > sqSize || sqOffset % 4 != 0) {
    mshUnlockBufferBytes(pvb);
    return nullptr;
  }
  ctVertices = pcm->cm_ctVertices;
  return reinterpret_cast<const Vector3f *>(pub + sqOffset);
}

void cldUnlockVertices(CCollisionMesh *pcm, CRenderMesh *prm) {
  if (pcm == nullptr || !pcm->cm_bUseRenderingGeometry) return;
  mshUnlockBufferBytes(SharedBuffer(pcm, prm));
}

BOOL cldCheckCollisionMesh(CCollisionMesh *pcm, CRenderMesh *prm) {
  if (pcm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  INDEX ctVertices = 0;
  const Vector3f *av = cldLockVertices(pcm, prm, ctVertices);
  if (av == nullptr) {
    conWarning("Collision mesh has no collision vertices; please reinitialize!\n");
    return FALSE;
  }
  BOOL bValid = TRUE;
  for (INDEX i = 0; i < ctVertices; i++) {
    if (mthIsFiniteVector(av[i])) continue;
    conWarning("Collision mesh has invalid vertex %1 (%2,%3,%4).\n", i, av[i].x, av[i].y, av[i].z);
    bValid = FALSE;
  }
  const INDEX ctTriangles = cldGetTriangleCount(pcm);
  for (INDEX iTri = 0; iTri < ctTriangles; iTri++) {
    const INDEX i0 = cldGetCorner(pcm, iTri, 0), i1 = cldGetCorner(pcm, iTri, 1), i2 = cldGetCorner(pcm, iTri, 2);
    // A corner past the vertices would read outside them; such a triangle is as unusable as a flat one.
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= ctVertices || i1 >= ctVertices || i2 >= ctVertices) {
      conWarning("Collision mesh has invalid triangle %1: a corner lies past the %2 vertices.\n", iTri, ctVertices);
      bValid = FALSE;
      continue;
    }
    const Vector3f &p0 = av[i0], &p1 = av[i1], &p2 = av[i2];
    const Vector3f n0 = NormalOf(mthCross(p1 - p0, p2 - p0));
    const Vector3f n1 = NormalOf(mthCross(p2 - p1, p0 - p1));
    const Vector3f n2 = NormalOf(mthCross(p0 - p2, p1 - p2));
    if (IsUsableCornerNormal(n0) && IsUsableCornerNormal(n1) && IsUsableCornerNormal(n2)) continue;
    conWarning("Collision mesh has invalid triangle at coordinates (%1,%2,%3), (%4,%5,%6), (%7,%8,%9).\n", p0.x, p0.y,
               p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z);
    bValid = FALSE;
  }
  cldUnlockVertices(pcm, prm);
  return bValid;
}

void GetCollisionTriangles(CCollisionMesh *pcm, BOOL bUse32BitIndices, const Box3f &box,
                           CStaticStackArray<INDEX> &aiTriangles) {
  if (pcm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  static const char strScope[] = "GetCollisionTriangles()";
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection(strScope, 0);
  if (!cld_bUseCollisionMeshTree) {
    const INDEX ct = (bUse32BitIndices ? pcm->cm_aulIndices.Count() : pcm->cm_auwIndices.Count()) / 3;
    const INDEX iFirst = aiTriangles.Count();
    SetListCount(aiTriangles, iFirst + ct);
    for (INDEX i = 0; i < ct; i++) aiTriangles[iFirst + i] = i;
  } else {
    QueryTree(*pcm, box, aiTriangles);
  }
  if (bProfile) {
    prfAddSample(FLOAT(aiTriangles.Count()), nullptr, 0);
    prfEndSection();
  }
}

BOOL cldUsesRenderingGeometry(const CCollisionMesh *pcm) {
  if (pcm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pcm->cm_bUseRenderingGeometry;
}
