// A metadata file read as a mesh: what the read accepts is searched for LODs, described as a statistics row,
// its collision mesh checked and queried with boxes (marks cleared as a caller does), placed in the world for
// its triangles, and finalised for each platform. The checks after the load refuse what the renderer and the queries could not use; anything they
// let through must survive all of this.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/model/render/CollisionTriangles.h"
#include "engine/model/render/Mesh.h"
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

void QueryBoxes(CCollisionMesh &cm) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const Box3f aboxes[] = {cm.cm_boxMesh, {0, 0, 0, 0, 0, 0}, {-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f},
                          {fNaN, 0, 0, 1, 1, 1}};
  for (BOOL bTree : {TRUE, FALSE}) {
    cld_bUseCollisionMeshTree = bTree;
    for (const Box3f &box : aboxes) {
      CStaticStackArray<INDEX> aiTris;
      GetCollisionTriangles(&cm, FALSE, box, aiTris);
      for (INDEX iTri : aiTris) cm.cm_aubSurfaceIndices[iTri] &= CM_SURFACE_MASK;
    }
  }
  cld_bUseCollisionMeshTree = TRUE;
}

void CountTriangle(const Vector3f *, const Vector3f *, const Vector3f *, INDEX, INDEX, INDEX, BOOL,
                   CMaterialAttributes *, UBYTE, void *pUserData) {
  ++*static_cast<INDEX *>(pUserData);
}

// The placed mesh's triangles in world boxes, plain and mirrored; no mark may stay behind.
void PlaceMesh(CMesh &msh) {
  const Box3f aboxes[] = {{-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f}, {0, 0, 0, 1, 1, 1}};
  const Vector3f avStretches[] = {{1, 1, 1}, {-1, 2, 1}, {0, 1, 1}};
  INDEX ctTriangles = 0;
  for (const Vector3f &vStretch : avStretches) {
    for (const Box3f &box : aboxes) {
      cldTransformMeshCollisionVertices(&msh, "fuzz", vStretch, Matrix34f::Identity(), box, &CountTriangle,
                                        &ctTriangles);
    }
  }
  if (msh.msh_pcmCollision == nullptr) return;
  for (UBYTE ub : msh.msh_pcmCollision->cm_aubSurfaceIndices) {
    if ((ub & CM_TRIANGLE_MARK) != 0) {
      std::fprintf(stderr, "A placed mesh's triangle kept its query mark.\n");
      std::abort();
    }
  }
}

void DriveMesh(CMesh &msh) {
  CRenderMesh *prm = mshGetRenderMesh(&msh);
  const FLOAT afDistances[] = {0.0f, 10.0f, 1e30f, 3e38f, std::numeric_limits<FLOAT>::quiet_NaN()};
  if (prm != nullptr) {
    for (FLOAT f : afDistances) mshFindLOD(prm, f);
  }
  msh.GetStatistics();
  if (msh.msh_pcmCollision != nullptr) {
    cldCheckCollisionMesh(msh.msh_pcmCollision, prm);
    QueryBoxes(*msh.msh_pcmCollision);
  }
  PlaceMesh(msh);
  msh.Finalize(PLA_XBOX, FALSE);
  msh.Finalize(PLA_PC, FALSE);
  msh.GetStatistics();
}

} // namespace

TELMORA_FUZZ_TARGET(mesh_file) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mdtIsDerivedFrom(mpActual.mp_pdtDataType, CMesh::mdGetStaticType())) {
    DriveMesh(*static_cast<CMesh *>(static_cast<CObject *>(mpActual.mp_pObject)));
  }
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
