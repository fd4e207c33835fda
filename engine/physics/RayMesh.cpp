/*
 * Tests the current ray query against the triangles of one collision mesh. cldRayMeshTest brings
 * the ray into a space where the vertices are scaled but not mirrored and keeps the working state
 * in a CMeshRay; WalkNode then hands the triangles of the nodes it reaches to TestThin or
 * TestThick. Both shorten the best distance of the shared query and note the triangle. The normal
 * is computed once, after the walk, from the triangle noted last. A bad index sets mr_bBroken,
 * which ends the walk and discards its result.
 */
#include "engine/physics/RayMesh.h"

#include "core/base/Box.h"
#include "core/base/Console.h"
#include "core/base/Geometry.h"
#include "core/base/Profiler.h"
#include "engine/model/render/CollisionMesh.h"
#include "engine/model/render/InstanceCollision.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/physics/RayQuery.h"

#include <algorithm>
#include <cmath>

namespace {

// Sweep distances that differ by no more than this count as equal in TestThick.
constexpr FLOAT CLD_TIE = 1e-5f;
// A tree is at most as deep as it has nodes; past this the mesh is taken as broken.
constexpr INDEX CLD_MAX_MESH_DEPTH = 256;

FLOAT Axis(const Vector3f &v, INDEX i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

struct CMeshRay {
  const CCollisionMesh *mr_pcm;
  const Vector3f *mr_pvPositions;
  INDEX mr_ctVertices;
  Vector3f mr_vAbsStretch;
  Box3f mr_boxScaled; // the mesh box scaled by the stretch
  Vector3f mr_vOrigin;
  Vector3f mr_vDir;
  FLOAT mr_fRadius;
  // Stays -1 until a triangle of this mesh is accepted, which is how the end of the walk tells a
  // hit from a miss.
  INDEX mr_iHitTriangle = -1;
  BOOL mr_bBroken = FALSE;

  Vector3f Position(INDEX iVertex) const {
    const Vector3f &v = mr_pvPositions[iVertex];
    return {v.x * mr_vAbsStretch.x, v.y * mr_vAbsStretch.y, v.z * mr_vAbsStretch.z};
  }
  // The scaled corners of a triangle; FALSE for a triangle whose corners lie outside the vertices.
  BOOL Corners(INDEX iTriangle, Vector3f &v0, Vector3f &v1, Vector3f &v2) const {
    if (iTriangle < 0 || iTriangle >= cldGetTriangleCount(mr_pcm)) return FALSE;
    const INDEX i0 = cldGetCorner(mr_pcm, iTriangle, 0);
    const INDEX i1 = cldGetCorner(mr_pcm, iTriangle, 1);
    const INDEX i2 = cldGetCorner(mr_pcm, iTriangle, 2);
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= mr_ctVertices || i1 >= mr_ctVertices || i2 >= mr_ctVertices) return FALSE;
    v0 = Position(i0);
    v1 = Position(i1);
    v2 = Position(i2);
    return TRUE;
  }
  // The split plane in the scaled mesh space.
  FLOAT Split(const CCollisionMeshNode &mnd) const {
    const INDEX iAxis = mnd.GetAxis();
    const FLOAT fMin = Axis(mr_pcm->cm_boxMesh.GetMin(), iAxis);
    const FLOAT fMax = Axis(mr_pcm->cm_boxMesh.GetMax(), iAxis);
    // The split is stored in 1/16384ths of the unscaled box. With a box from -2 to 6, a split of
    // 8192 and a stretch of 3, the plane lies at (-2 + 0.5 * 8) * 3 = 6.
    return (fMin + FLOAT(mnd.GetSplit()) / 16384.0f * (fMax - fMin)) * Axis(mr_vAbsStretch, iAxis);
  }
};

// The Möller–Trumbore test: it solves for the barycentric coordinates u and v and for the distance
// without computing the plane first.
void TestThin(CMeshRay &mr, INDEX iTriangle) {
  Vector3f v0, v1, v2;
  if (!mr.Corners(iTriangle, v0, v1, v2)) {
    mr.mr_bBroken = TRUE;
    return;
  }
  const Vector3f e1 = v1 - v0, e2 = v2 - v0;
  const Vector3f &d = mr.mr_vDir;
  if (mthDot(d, mthCross(e1, e2)) > 0.0f) return; // seen from behind
  const Vector3f p = mthCross(d, e2);
  const FLOAT det = mthDot(e1, p);
  // det is the negated dot product from the facing test, so apart from rounding it is not negative
  // here. Near zero the ray runs along the triangle's plane or the triangle has no area, and the
  // divisions below would be meaningless.
  if (det > -1e-10f && det < 1e-10f) return;
  const Vector3f s = mr.mr_vOrigin - v0;
  const FLOAT u = mthDot(s, p) / det;
  if (u < 0.0f || u > 1.0f) return;
  const Vector3f q = mthCross(s, e1);
  const FLOAT v = mthDot(d, q) / det;
  if (v < 0.0f || u + v > 1.0f) return;
  // Accepting also stores the distance, so a later triangle must be strictly nearer to replace
  // this one.
  if (cldAcceptRayHit(mthDot(e2, q) / det)) mr.mr_iHitTriangle = iTriangle;
}

void TestThick(CMeshRay &mr, INDEX iTriangle) {
  Vector3f v0, v1, v2;
  if (!mr.Corners(iTriangle, v0, v1, v2)) {
    mr.mr_bBroken = TRUE;
    return;
  }
  const Vector3f vN = mthSafeNormalize(mthCross(v1 - v0, v2 - v0));
  const FLOAT t = mthSweepSphereTriangle({mr.mr_vOrigin, mr.mr_vDir}, v0, v1, v2, vN, mr.mr_fRadius);
  CRayQuery &rq = cldCurrentRayQuery();
  // Written as a negation so that a NaN is refused too. With near distance 0 and thickness 0.5 the
  // bound is -0.5, so a contact at -0.3 still counts.
  if (!(t > rq.rq_fNearDistance - rq.rq_fThickness) || !std::isfinite(t) || t >= MTH_INFINITY) return;
  if (std::fabs(t - rq.rrq_fBestDistance) > CLD_TIE) {
    if (t < rq.rrq_fBestDistance) {
      rq.rrq_fBestDistance = t;
      mr.mr_iHitTriangle = iTriangle;
    }
    return;
  }
  // A tie: the triangle that faces the ray more directly wins, both compared in mesh space.
  BOOL bAccept = mr.mr_iHitTriangle < 0;
  // While no triangle of this mesh is noted, the best distance comes from the ray's length or an
  // earlier hit. There is no triangle to compare with, and the new one wins the tie.
  if (!bAccept) {
    Vector3f w0, w1, w2;
    // The result needs no check: a triangle is noted only after its corners proved valid.
    mr.Corners(mr.mr_iHitTriangle, w0, w1, w2);
    const Vector3f vHitN = mthSafeNormalize(mthCross(w1 - w0, w2 - w0));
    bAccept = std::fabs(mthDot(vHitN, mr.mr_vDir)) <= std::fabs(mthDot(vN, mr.mr_vDir));
  }
  if (bAccept) {
    rq.rrq_fBestDistance = t;
    mr.mr_iHitTriangle = iTriangle;
  }
}

void WalkNode(CMeshRay &mr, INDEX iNode, FLOAT tMin, FLOAT tMax, INDEX iDepth) {
  const CCollisionMesh &cm = *mr.mr_pcm;
  if (mr.mr_bBroken) return;
  if (iNode < 0 || iNode >= cm.cm_aNodes.Count() || iDepth > CLD_MAX_MESH_DEPTH) {
    mr.mr_bBroken = TRUE;
    return;
  }
  // Drops an empty or NaN range, one wholly behind the origin, and one that starts beyond the best
  // hit. The hit distance is read afresh at each node, so a hit in the near child can spare the
  // walk of the far one.
  if (!(tMin <= tMax) || tMax < 0.0f || tMin > cldGetRayHitDistance()) return;
  const CCollisionMeshNode &mnd = cm.cm_aNodes[iNode];
  if (mnd.mnd_ctTriCount > 0) {
    if (INDEX(mnd.mnd_iFirstTri) + INDEX(mnd.mnd_ctTriCount) > cm.cm_aiTriangles.Count()) {
      mr.mr_bBroken = TRUE;
      return;
    }
    for (INDEX k = mnd.mnd_iFirstTri; k < INDEX(mnd.mnd_iFirstTri) + INDEX(mnd.mnd_ctTriCount); k++) {
      if (mr.mr_fRadius > 0.0f) {
        TestThick(mr, cm.cm_aiTriangles[k]);
      } else {
        TestThin(mr, cm.cm_aiTriangles[k]);
      }
    }
  }
  const INDEX iAxis = mnd.GetAxis();
  // A node may hold triangles and children at once, so only the leaf axis ends the descent, not
  // the presence of triangles.
  if (iAxis == CM_LEAF_AXIS) return;
  // Children lie after their parent, so that a walk always ends.
  const INDEX iFirst = mnd.mnd_uwFrontNodeIndex;
  const INDEX iSecond = iFirst + 1;
  if (iFirst <= iNode || iSecond >= cm.cm_aNodes.Count()) {
    mr.mr_bBroken = TRUE;
    return;
  }
  const FLOAT fDelta = Axis(mr.mr_vOrigin, iAxis) - mr.Split(mnd);
  const FLOAT da = Axis(mr.mr_vDir, iAxis);
  // With the tree switched off both children get the parent's whole range, so no split plane
  // narrows it.
  if (!cld_bUseCollisionMeshTree) {
    WalkNode(mr, iFirst, tMin, tMax, iDepth + 1);
    WalkNode(mr, iSecond, tMin, tMax, iDepth + 1);
    return;
  }
  if (std::fabs(da) < 1e-5f) {
    WalkNode(mr, fDelta > 0.0f ? iSecond : iFirst, tMin, tMax, iDepth + 1);
    return;
  }
  // The first child lies below the plane, the second above. With origin 5, split 2 and da -0.5,
  // fDelta is 3 and t is 6; the ray comes from above, so the second child is the near one.
  const FLOAT t = -fDelta / da;
  const INDEX iNear = da >= 0.0f ? iFirst : iSecond;
  const INDEX iFar = da >= 0.0f ? iSecond : iFirst;
  const FLOAT r = mr.mr_fRadius;
  // A cylinder of radius r around the ray crosses the plane over a stretch to either side of t,
  // and both children's ranges are widened by it. For r 0.5 and da 0.6 that is 0.5 * 0.8 / 0.6,
  // about 0.67.
  const FLOAT fMargin = (r > 0.0f && 1.0f - da * da > 0.0f) ? r * std::sqrt(1.0f - da * da) / std::fabs(da) : 0.0f;
  WalkNode(mr, iNear, tMin, std::min(tMax, t + fMargin), iDepth + 1);
  WalkNode(mr, iFar, std::max(tMin, t - fMargin), tMax, iDepth + 1);
}

} // namespace

BOOL cldRayMeshTest(CCollisionMesh *pcm, CRenderMesh *prm, const Vector3f &vStretch, const Matrix34f &mPlacement) {
  if (pcm == nullptr || pcm->cm_aNodes.Count() == 0) return FALSE;
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection("ray-mesh", 0);
  CMeshRay mr;
  mr.mr_pcm = pcm;
  mr.mr_vAbsStretch = {std::fabs(vStretch.x), std::fabs(vStretch.y), std::fabs(vStretch.z)};
  const FLOAT afSign[3] = {std::signbit(vStretch.x) ? -1.0f : 1.0f, std::signbit(vStretch.y) ? -1.0f : 1.0f,
                           std::signbit(vStretch.z) ? -1.0f : 1.0f};
  // The mirroring matrix: the placement's columns carry the stretch's signs.
  const Matrix33f mR = mPlacement.GetRotation();
  // The signs go into the matrix and the magnitudes into the vertices. A stretch of (-2, 1, 1)
  // doubles x and negates the first column, which gives the same world position while boxes and
  // split planes keep their order.
  const Matrix33f mM{mR.m00 * afSign[0], mR.m01 * afSign[1], mR.m02 * afSign[2],
                     mR.m10 * afSign[0], mR.m11 * afSign[1], mR.m12 * afSign[2],
                     mR.m20 * afSign[0], mR.m21 * afSign[1], mR.m22 * afSign[2]};
  // The transpose stands in for the inverse, which needs a placement rotation without scale or
  // shear. Lengths are then kept, so distances found in mesh space compare directly with the
  // query's.
  const Matrix33f mMT{mM.m00, mM.m10, mM.m20, mM.m01, mM.m11, mM.m21, mM.m02, mM.m12, mM.m22};
  const Ray3f ray = cldGetRay3f();
  mr.mr_vOrigin = mMT * (ray.pos - mPlacement.GetTranslation());
  mr.mr_vDir = mMT * ray.dir;
  mr.mr_fRadius = cldGetRayHullRadius();
  // The scaled box, grown by the ray's radius.
  const Vector3f vA = pcm->cm_boxMesh.GetMin(), vB = pcm->cm_boxMesh.GetMax();
  const Vector3f &s = mr.mr_vAbsStretch;
  const Vector3f vLo{vA.x * s.x, vA.y * s.y, vA.z * s.z}, vHi{vB.x * s.x, vB.y * s.y, vB.z * s.z};
  const FLOAT r = std::max(mr.mr_fRadius, 0.0f);
  const Box3f boxGrown = Box3f::FromCorners(
      {std::min(vLo.x, vHi.x) - r, std::min(vLo.y, vHi.y) - r, std::min(vLo.z, vHi.z) - r},
      {std::max(vLo.x, vHi.x) + r, std::max(vLo.y, vHi.y) + r, std::max(vLo.z, vHi.z) + r});
  const Box1f range = mthIntersectRayBox({mr.mr_vOrigin, mr.mr_vDir}, boxGrown);
  BOOL bHit = FALSE;
  if (range.x0 <= range.x1 && range.x1 >= 0.0f && range.x0 <= cldGetRayHitDistance()) {
    // Locked only after the box test, so a ray that misses the box never touches the vertices. A
    // null result is a miss and is not unlocked.
    const Vector3f *pv = cldLockVertices(pcm, prm, mr.mr_ctVertices);
    if (pv != nullptr) {
      mr.mr_pvPositions = pv;
      // A broken mesh must not leave a half-tested hit behind: the hit distance is restored.
      const FLOAT fHitBefore = cldGetRayHitDistance();
      WalkNode(mr, 0, range.x0, range.x1, 0);
      cldUnlockVertices(pcm, prm);
      if (mr.mr_bBroken) {
        conWarning("Collision mesh with a broken tree or index; the ray passes it.\n");
        cldCurrentRayQuery().rrq_fBestDistance = fHitBefore;
      } else if (mr.mr_iHitTriangle >= 0) {
        Vector3f v0, v1, v2;
        mr.Corners(mr.mr_iHitTriangle, v0, v1, v2);
        const Vector3f vN = mthSafeNormalize(mthCross(v1 - v0, v2 - v0));
        // The corners already include the scale, so the normal needs only the rotation and
        // mirroring, not an inverse transpose.
        cldSetRayHitNormal(mthSafeNormalize(mM * vN));
        bHit = TRUE;
      }
    }
  }
  if (bProfile) prfEndSection();
  return bHit;
}

BOOL cldRayMeshTest(CModelInstance *pmi, const Matrix34f &mPlacement) {
  CMesh *pmsh = mdlGetCollisionMeshOwner(pmi);
  if (pmsh == nullptr) return FALSE;
  return cldRayMeshTest(pmsh->msh_pcmCollision, pmsh->msh_prmRender, pmi->mi_vStretch, mPlacement);
}
