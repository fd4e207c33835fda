// What a mesh file may not be trusted with. The renderer, the collision queries and the statistics index
// buffers, arrays and vertices with the numbers a file brings, so a loaded mesh is checked as a whole before
// anything uses it, and a file that breaks a rule is refused through the metadata reader: the load fails,
// nothing of it stays, and references to the mesh get the replacement.

#include "core/base/Types.h"
#include "core/meta/MetaReader.h"
#include "engine/model/render/Mesh.h"

#include <cstring>

namespace {

// Names the element in the refusal; the reader adds the file.
struct CSurfaceAt {
  INDEX sa_iLOD;
  INDEX sa_iSection;
  INDEX sa_iSurface;
};

template <class... Args>
[[noreturn]] void RefuseSurface(const CSurfaceAt &sa, const char *strFormat, const Args &...args) {
  const CString strWhat = strPrintF(strFormat, args...);
  mdReadErrorF("CMesh, LOD %1, section %2, surface %3: %4", sa.sa_iLOD, sa.sa_iSection, sa.sa_iSurface,
               strWhat.ConstData());
}

template <class... Args> [[noreturn]] void RefuseCollision(const char *strFormat, const Args &...args) {
  const CString strWhat = strPrintF(strFormat, args...);
  mdReadErrorF("CMesh, collision mesh: %1", strWhat.ConstData());
}

// A buffer's bytes, locked for the length of a check.
class CLockedBuffer {
public:
  explicit CLockedBuffer(CVertexBuffer *pvb) : lb_pvb(pvb) { lb_pub = mshLockBufferBytes(pvb, lb_sqSize); }
  CLockedBuffer(const CLockedBuffer &) = delete;
  CLockedBuffer &operator=(const CLockedBuffer &) = delete;
  ~CLockedBuffer() {
    if (lb_pub != nullptr) mshUnlockBufferBytes(lb_pvb);
  }
  CVertexBuffer *lb_pvb;
  const UBYTE *lb_pub = nullptr;
  SQUAD lb_sqSize = 0;
};

// A used path names a buffer of its list, has a format of the table, and its elements lie in the buffer.
// Returns the buffer (null for a path not in use).
CVertexBuffer *CheckPath(const CSurfaceAt &sa, CRenderMesh &rm, const CRenderMeshElementPath &rmep, bool bIndices,
                         INDEX ctElements, const char *strPath) {
  if (!rmep.IsUsed()) return nullptr;
  const INDEX iFormat = rmep.GetFormat();
  if (iFormat >= RMEF_COUNT) RefuseSurface(sa, "%1 path has format %2 (0-8 are known).", strPath, iFormat);
  if (bIndices && iFormat != RMEF_UWORD && iFormat != RMEF_ULONG) {
    RefuseSurface(sa, "%1 path has format %2; indices are 7 (16-bit) or 8 (32-bit).", strPath, iFormat);
  }
  const CStaticArray<VBufferHolder> &avbh = bIndices ? rm.rm_avbIndexBuffers : rm.rm_avbVertexBuffers;
  if (rmep.rmep_ubIndex >= avbh.Count() || avbh[rmep.rmep_ubIndex].vbh_vb.GetRawObject() == nullptr) {
    RefuseSurface(sa, "%1 path names buffer %2 of %3.", strPath, INDEX(rmep.rmep_ubIndex), avbh.Count());
  }
  CVertexBuffer *pvb = avbh[rmep.rmep_ubIndex].vbh_vb.Get();
  const CLockedBuffer lb(pvb);
  // 64-bit: a count or offset near the top of 32 bits must not wrap back into the buffer.
  const SQUAD sqEnd = SQUAD(rmep.rmep_ulOffset) + SQUAD(ctElements) * mshGetElementSize(iFormat);
  if (ctElements > 0 && sqEnd > lb.lb_sqSize) {
    RefuseSurface(sa, "%1 stream (offset %2, %3 elements) ends past its buffer of %4 bytes.", strPath,
                  SQUAD(rmep.rmep_ulOffset), ctElements, lb.lb_sqSize);
  }
  return pvb;
}

// Every index names a vertex of the surface.
void CheckIndices(const CSurfaceAt &sa, CVertexBuffer *pvb, const CRenderMeshElementPath &rmep, INDEX ctIndices,
                  INDEX ctVertices) {
  const CLockedBuffer lb(pvb);
  if (lb.lb_pub == nullptr) return;
  const UBYTE *pub = lb.lb_pub + rmep.rmep_ulOffset;
  for (INDEX i = 0; i < ctIndices; i++) {
    INDEX iVertex;
    if (rmep.GetFormat() == RMEF_UWORD) {
      UWORD uw;
      std::memcpy(&uw, pub + i * 2, 2);
      iVertex = uw;
    } else {
      ULONG ul;
      std::memcpy(&ul, pub + i * 4, 4);
      iVertex = ul > 0x7FFFFFFFu ? -1 : INDEX(ul);
    }
    if (iVertex < 0 || iVertex >= ctVertices) {
      RefuseSurface(sa, "index %1 is %2, past the %3 vertices.", i, SQUAD(iVertex < 0 ? SQUAD(0xFFFFFFFFu) : iVertex),
                    ctVertices);
    }
  }
}

// Each byte of the bone indices names one of the surface's weight maps.
void CheckBoneIndices(const CSurfaceAt &sa, CVertexBuffer *pvb, const CRenderMeshSurface &rms) {
  const CLockedBuffer lb(pvb);
  if (lb.lb_pub == nullptr) return;
  const CRenderMeshElementPath &rmep = rms.rms_rmepBoneIndices;
  const INDEX ctBytes = rms.rms_ctVertices * mshGetElementSize(rmep.GetFormat());
  const UBYTE *pub = lb.lb_pub + rmep.rmep_ulOffset;
  const INDEX ctMaps = rms.rms_aidWeightMaps.Count();
  for (INDEX i = 0; i < ctBytes; i++) {
    if (pub[i] >= ctMaps) RefuseSurface(sa, "bone index byte %1 is %2, past the %3 weight maps.", i, pub[i], ctMaps);
  }
}

void CheckMorphs(const CSurfaceAt &sa, const CRenderMeshSurface &rms) {
  for (INDEX iMorph = 0; iMorph < rms.rms_asmmMorphs.Count(); iMorph++) {
    const CSurfaceMorphMap &smm = rms.rms_asmmMorphs[iMorph];
    const INDEX ct = smm.smm_aulIndices.Count();
    for (INDEX i = 0; i < ct; i++) {
      if (smm.smm_aulIndices[i] >= ULONG(rms.rms_ctVertices)) {
        RefuseSurface(sa, "morph %1 names vertex %2, past the %3 vertices.", iMorph, smm.smm_aulIndices[i],
                      rms.rms_ctVertices);
      }
    }
    const INDEX actArrays[3] = {smm.smm_avPositions.Count(), smm.smm_avNormals.Count(), smm.smm_avTangents.Count()};
    for (INDEX ctArray : actArrays) {
      if (ctArray != 0 && ctArray != ct) {
        RefuseSurface(sa, "morph %1 has an array of %2 entries for its %3 indices.", iMorph, ctArray, ct);
      }
    }
  }
}

void CheckSurface(const CSurfaceAt &sa, CRenderMesh &rm, const CRenderMeshSurface &rms) {
  if (rms.rms_ctTriangles < 0 || rms.rms_ctVertices < 0) {
    RefuseSurface(sa, "negative counts (%1 triangles, %2 vertices).", rms.rms_ctTriangles, rms.rms_ctVertices);
  }
  if (rms.rms_ctUVMaps < 0 || rms.rms_ctUVMaps > RMS_MAX_MAPS || rms.rms_ctColorMaps < 0 ||
      rms.rms_ctColorMaps > RMS_MAX_MAPS) {
    RefuseSurface(sa, "%1 UV maps and %2 colour maps (0-8 each).", rms.rms_ctUVMaps, rms.rms_ctColorMaps);
  }
  // Three indices a triangle; the product stays within 64 bits.
  const SQUAD sqIndices = SQUAD(rms.rms_ctTriangles) * 3;
  if (sqIndices > 0x7FFFFFFF) RefuseSurface(sa, "%1 triangles are too many.", rms.rms_ctTriangles);
  const INDEX ctIndices = INDEX(sqIndices);
  const INDEX ctVertices = rms.rms_ctVertices;
  CVertexBuffer *pvbIndices = CheckPath(sa, rm, rms.rms_rmepIndices, true, ctIndices, "index");
  CheckPath(sa, rm, rms.rms_rmepPositions, false, ctVertices, "position");
  CheckPath(sa, rm, rms.rms_rmepNormals, false, ctVertices, "normal");
  CheckPath(sa, rm, rms.rms_rmepTangents, false, ctVertices, "tangent");
  CheckPath(sa, rm, rms.rms_rmepBoneWeights, false, ctVertices, "bone weight");
  CVertexBuffer *pvbBones = CheckPath(sa, rm, rms.rms_rmepBoneIndices, false, ctVertices, "bone index");
  for (INDEX i = 0; i < rms.rms_ctUVMaps; i++) CheckPath(sa, rm, rms.rms_armepUVMaps[i], false, ctVertices, "UV map");
  for (INDEX i = 0; i < rms.rms_ctColorMaps; i++) {
    CheckPath(sa, rm, rms.rms_armepColorMaps[i], false, ctVertices, "colour map");
  }
  if (pvbIndices != nullptr) CheckIndices(sa, pvbIndices, rms.rms_rmepIndices, ctIndices, ctVertices);
  if (pvbBones != nullptr) CheckBoneIndices(sa, pvbBones, rms);
  CheckMorphs(sa, rms);
}

void CheckRenderMesh(CRenderMesh &rm) {
  for (INDEX iLOD = 0; iLOD < rm.rm_aMeshLODs.Count(); iLOD++) {
    CRenderMeshLOD &rml = rm.rm_aMeshLODs[iLOD];
    for (INDEX iSection = 0; iSection < rml.rml_armsecSections.Count(); iSection++) {
      const CRenderMeshSection &rmsec = rml.rml_armsecSections[iSection];
      for (INDEX iSurface = 0; iSurface < rmsec.rmsec_amsrfSurfaces.Count(); iSurface++) {
        CheckSurface({iLOD, iSection, iSurface}, rm, rmsec.rmsec_amsrfSurfaces[iSurface]);
      }
    }
  }
}

// The window of the render geometry lies in its buffer, aligned for the floats read in place.
void CheckSharedWindow(CCollisionMesh &cm, CRenderMesh *prm) {
  if (!cm.cm_bUseRenderingGeometry || cm.cm_ctVertices <= 0) return;
  if (prm == nullptr || cm.cm_ubVtxBufferIndex >= prm->rm_avbVertexBuffers.Count()) {
    RefuseCollision("the shared vertices name buffer %1 of %2.", INDEX(cm.cm_ubVtxBufferIndex),
                    prm != nullptr ? prm->rm_avbVertexBuffers.Count() : 0);
  }
  const CLockedBuffer lb(mshGetVertexBuffer(prm, cm.cm_ubVtxBufferIndex));
  const SQUAD sqOffset = SQUAD(cm.cm_ulPositionsOffset);
  if (cm.cm_ulPositionsOffset == 0xFFFFFFFF || sqOffset % 4 != 0 || sqOffset + SQUAD(cm.cm_ctVertices) * 12 > lb.lb_sqSize) {
    RefuseCollision("the shared window (offset %1, %2 vertices) does not lie in its buffer of %3 bytes.", sqOffset,
                    cm.cm_ctVertices, lb.lb_sqSize);
  }
}

void CheckTree(const CCollisionMesh &cm, INDEX ctTriangles) {
  const INDEX ctNodes = cm.cm_aNodes.Count();
  if (ctNodes > CM_MAX_NODES) RefuseCollision("%1 nodes (at most %2).", ctNodes, CM_MAX_NODES);
  for (INDEX iNode = 0; iNode < ctNodes; iNode++) {
    const CCollisionMeshNode &mnd = cm.cm_aNodes[iNode];
    // Children after their node keep every walk finite.
    if (mnd.GetAxis() != CM_LEAF_AXIS &&
        (mnd.mnd_uwFrontNodeIndex <= iNode || INDEX(mnd.mnd_uwFrontNodeIndex) + 1 >= ctNodes)) {
      RefuseCollision("node %1 has children %2 and %3 of %4 nodes (they follow their node).", iNode,
                      INDEX(mnd.mnd_uwFrontNodeIndex), INDEX(mnd.mnd_uwFrontNodeIndex) + 1, ctNodes);
    }
    if (INDEX(mnd.mnd_iFirstTri) + INDEX(mnd.mnd_ctTriCount) > cm.cm_aiTriangles.Count()) {
      RefuseCollision("node %1 runs past the %2 triangle entries.", iNode, cm.cm_aiTriangles.Count());
    }
  }
  for (INDEX i = 0; i < cm.cm_aiTriangles.Count(); i++) {
    if (cm.cm_aiTriangles[i] < 0 || cm.cm_aiTriangles[i] >= ctTriangles) {
      RefuseCollision("triangle entry %1 is %2 of %3 triangles.", i, cm.cm_aiTriangles[i], ctTriangles);
    }
  }
}

void CheckCollisionMesh(CCollisionMesh &cm, CRenderMesh *prm) {
  if (cm.cm_ctVertices < -1) RefuseCollision("vertex count %1.", cm.cm_ctVertices);
  CheckSharedWindow(cm, prm);
  const INDEX ctVertices = cm.cm_bUseRenderingGeometry ? cm.cm_ctVertices : cm.cm_avPositions.Count();
  const INDEX ctTriangles = cldGetTriangleCount(&cm);
  for (INDEX iTri = 0; iTri < ctTriangles; iTri++) {
    for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
      const INDEX iVertex = cldGetCorner(&cm, iTri, iCorner);
      if (iVertex < 0 || iVertex >= ctVertices) {
        RefuseCollision("triangle %1 has a corner past the %2 vertices.", iTri, ctVertices < 0 ? 0 : ctVertices);
      }
    }
  }
  if (cm.cm_aubSurfaceIndices.Count() != ctTriangles) {
    RefuseCollision("%1 surface bytes for %2 triangles.", cm.cm_aubSurfaceIndices.Count(), ctTriangles);
  }
  if (cm.cm_aubEdgeVtxBits.Count() != 0 && cm.cm_aubEdgeVtxBits.Count() != ctTriangles) {
    RefuseCollision("%1 edge bytes for %2 triangles.", cm.cm_aubEdgeVtxBits.Count(), ctTriangles);
  }
  CheckTree(cm, ctTriangles);
  // The top bit is the query's mark: a file that brings it set would hide its triangles from the first query.
  for (UBYTE &ub : cm.cm_aubSurfaceIndices) ub &= CM_SURFACE_MASK;
}

} // namespace

void mshValidateLoadedMesh(CMesh *pmsh) {
  if (pmsh == nullptr) return;
  CRenderMesh *prm = pmsh->msh_prmRender;
  if (prm != nullptr) {
    // The render mesh's own hook may not have run yet: the paths are checked against the converted lists.
    mshConvertOldBuffers(prm);
    CheckRenderMesh(*prm);
  }
  if (pmsh->msh_pcmCollision != nullptr) CheckCollisionMesh(*pmsh->msh_pcmCollision, prm);
}
