/*
 * Registers the render mesh types for loading and cloning, and holds the functions that build,
 * query, copy and repair them. A mesh holds LODs, a LOD sections and a section surfaces, while the
 * vertex and index buffers belong to the mesh and are named by index from the surfaces' element
 * paths. Modifier lists are owned singly at mesh, LOD and surface level, so copies clone them and
 * moves hand them over. A surface can borrow its material from a master surface in the same
 * section. That link is a raw pointer derived from an index, and it has to be derived again
 * whenever surfaces are loaded, copied or given a new place in memory.
 */
#include "engine/model/render/RenderMesh.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/MetaLoadTables.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceTasks.h"
#include "engine/gfx/GfxTables.h"

#include <set>
#include <unordered_map>
#include <utility>

MD_MODULE("Engine");

namespace {

// No list clones to no list, so callers need no test of their own.
CShaderModifierList *CloneModifiers(const CShaderModifierList *psml) {
  return psml != nullptr ? CShaderModifierList::Clone(*psml) : nullptr;
}

// Takes the pointer by reference and clears it, so that a second call on the same member does
// nothing.
void DeleteModifiers(CShaderModifierList *&psml) {
  if (psml != nullptr) memDelete(psml);
  psml = nullptr;
}

void SectionLinked(CDataType *, void *pObject) {
  mshLinkSectionMasterSurfaces(static_cast<CRenderMeshSection *>(pObject));
}

void RenderMeshLoaded(CDataType *, void *pObject) { mshConvertOldBuffers(static_cast<CRenderMesh *>(pObject)); }

// The format that the file being read records for a registered class; the class's own outside a read.
INDEX StoredFormatOf(CDataType *pdtRegistered) {
  if (mdGetCurrentReader() == nullptr) return pdtRegistered->dt_iFormat;
  for (const CLoadTypeEntry &lte : mdLoadTables().lt_aTypes) {
    const CDataType *pdt = lte.lte_pdt;
    if (pdt != nullptr && (pdt->dt_ulFlags & DTF_FROMFILE) != 0 && pdt->dt_pdtCounterpart == pdtRegistered) {
      return pdt->dt_iFormat;
    }
  }
  return pdtRegistered->dt_iFormat;
}

// Each old buffer's state moves into a new buffer resource that a holder at the same index counts, so the
// buffer indices of the element paths stay valid.
void ConvertOldList(CStaticArray<CVertexBuffer> &avbOld, CStaticArray<VBufferHolder> &avbh) {
  // Without old buffers the new list is left as it is; otherwise whatever it held is replaced.
  if (avbOld.Count() == 0) return;
  avbh.Clear();
  avbh.New(avbOld.Count());
  for (INDEX i = 0; i < avbOld.Count(); i++) {
    CVertexBuffer &vbOld = avbOld.begin()[i]; // no checked access: a buffer cannot be assigned
    CVertexBuffer *pvbNew = memNew<CVertexBuffer>();
    pvbNew->rs_idName = vbOld.rs_idName;
    pvbNew->vb_eType = vbOld.vb_eType;
    pvbNew->vb_aubContent = std::move(vbOld.vb_aubContent);
    pvbNew->vb_ulBuffer = vbOld.vb_ulBuffer;
    pvbNew->vb_bBorrowed = vbOld.vb_bBorrowed;
    // The old buffer gives up its content and its graphics buffer here, so that clearing the old
    // list below cannot release what the new buffer now holds.
    vbOld.vb_eType = GFX_STATIC;
    vbOld.vb_aubContent.Clear();
    vbOld.vb_ulBuffer = 0;
    vbOld.vb_bBorrowed = FALSE;
    // Called while the old buffer still exists, since both addresses are passed.
    resObjectMoved(&vbOld, pvbNew);
    avbh[i].vbh_vb = pvbNew;
  }
  avbOld.Clear();
}

// Pairwise removal of duplicates: for each entry from the first, every later equal entry is overwritten by
// the current last entry and the list shrinks by one (the overwritten place is looked at again). The result's
// order is that rule's, not the order of first appearance. The rule is followed through the positions of
// each name instead of rescanning the list for every entry, so a list of very many names (a file of many
// surfaces) is not quadratic.
void RemoveDuplicateIDs(CStaticStackArray<IDENT> &aid) {
  // Maps each name to the sorted positions where it now stands. For A, A, B, C the second A is
  // overwritten by C and the list shrinks to A, C, B.
  std::unordered_map<IDENT, std::set<INDEX>> mapPositions;
  for (INDEX i = 0; i < aid.Count(); i++) mapPositions[aid[i]].insert(i);
  INDEX ct = aid.Count();
  for (INDEX i = 0; i < ct; i++) {
    const IDENT id = aid[i];
    // The reference stays good while other names are looked up, because an unordered_map does not
    // move its elements.
    std::set<INDEX> &setSame = mapPositions[id];
    // The search starts afresh after i on each turn, since the body changes the set and would
    // invalidate a kept iterator.
    for (auto it = setSame.upper_bound(i); it != setSame.end(); it = setSame.upper_bound(i)) {
      const INDEX iAt = *it;
      setSame.erase(it);
      // Equal entries at the end would be pulled in and removed again.
      while (ct - 1 > iAt && aid[ct - 1] == id) {
        setSame.erase(ct - 1);
        ct--;
      }
      // The duplicate is itself the last entry, so shortening the list is enough.
      if (iAt == ct - 1) {
        ct--;
        continue;
      }
      const IDENT idLast = aid[ct - 1];
      // Cannot be the same set as setSame: the loop above stopped at a last entry with another
      // name. The moved name's position must follow it, or later turns would look in the wrong
      // place.
      std::set<INDEX> &setLast = mapPositions[idLast];
      setLast.erase(ct - 1);
      setLast.insert(iAt);
      aid[iAt] = idLast;
      ct--;
    }
  }
  // Only the count in use is cut; the entries behind it are left over and no longer part of the
  // list.
  aid.ssa_ctUsed = ct;
}

// Appends to the caller's list and then removes duplicates from the whole of it, names that were
// there before included. On a null LOD the list stays unchanged.
void CollectMapIDs(const CRenderMeshLOD *prml, CStaticStackArray<IDENT> &aid, bool bColors) {
  if (prml == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (const CRenderMeshSection &rmsec : prml->rml_armsecSections) {
    for (const CRenderMeshSurface &rms : rmsec.rmsec_amsrfSurfaces) {
      const INDEX ct = bColors ? rms.rms_ctColorMaps : rms.rms_ctUVMaps;
      const IDENT *aidMaps = bColors ? rms.rms_aidColorMapIDs : rms.rms_aidUVMapIDs;
      // Counts come from files: never past the fixed arrays.
      for (INDEX i = 0; i < ct && i < RMS_MAX_MAPS; i++) aid.Push(aidMaps[i]);
    }
  }
  RemoveDuplicateIDs(aid);
}

// Makes a buffer of the given size without initial data and appends its holder. The returned index
// is the old count, so a list of three returns 3 and earlier indices keep their meaning.
INDEX AddBuffer(CStaticArray<VBufferHolder> &avbh, SLONG slBytes, GfxBufferType eType) {
  CVertexBuffer *pvb = memNew<CVertexBuffer>();
  pvb->SetContent(eType, slBytes, nullptr);
  const INDEX iNew = avbh.Count();
  avbh.Resize(iNew + 1);
  avbh[iNew].vbh_vb = pvb;
  return iNew;
}

// An index outside the list gives null without a report.
CVertexBuffer *GetBuffer(CStaticArray<VBufferHolder> &avbh, INDEX iBuffer) {
  if (iBuffer < 0 || iBuffer >= avbh.Count()) return nullptr;
  return avbh[iBuffer].vbh_vb.Get();
}

// Needed after surfaces were copied or their storage may have changed, because master links are
// plain pointers into the section's own surface array.
void RelinkLOD(CRenderMeshLOD &rml) {
  for (CRenderMeshSection &rmsec : rml.rml_armsecSections) mshLinkSectionMasterSurfaces(&rmsec);
}

} // namespace

MD_BEGIN_FLAGS(MeshSurfaceFlags)
  MD_VALUE(RMSF_DYNAMIC, "Dynamic")
  MD_VALUE(RMSF_SUBSRF, "Subsurface")
MD_END_ENUM();

MD_BEGIN_FLAGS(MeshLODFlags)
  MD_VALUE(RMLODF_FACEFORWARD, "Face forward")
MD_END_ENUM();

MD_BEGIN_CLASS(CRenderMeshElementPath, void, 1, MDO_CREATABLE)
  MD_MEMBER(rmep_ubType, "1")
  MD_MEMBER(rmep_ubIndex, "2")
  MD_MEMBER(rmep_ulOffset, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(VBufferHolder, void, 1, MDO_CREATABLE)
  MD_MEMBER(vbh_vb, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CSurfaceMorphMap, void, 1, MDO_CREATABLE)
  MD_MEMBER(smm_idMorphMap, "1")
  MD_MEMBER(smm_bRelative, "2").Type("BOOL")
  MD_MEMBER(smm_aulIndices, "3")
  MD_MEMBER(smm_avPositions, "4")
  MD_MEMBER(smm_avNormals, "5")
  MD_MEMBER(smm_avTangents, "6")
MD_END_CLASS();

// The master surface is registered twice: the index is the lasting form, and the pointer is marked
// temporary because linking works it out from the index.
MD_BEGIN_CLASS(CRenderMeshSurface, void, 6, MDO_CREATABLE)
  MD_MEMBER(rms_idName, "23")
  MD_MEMBER(rms_ulFlags, "1")
  MD_MEMBER(rms_ctTriangles, "2")
  MD_MEMBER(rms_ctVertices, "3")
  MD_MEMBER(rms_ctUVMaps, "4")
  MD_MEMBER(rms_ctColorMaps, "5")
  MD_MEMBER(rms_rmepIndices, "6")
  MD_MEMBER(rms_rmepPositions, "7")
  MD_MEMBER(rms_rmepNormals, "8")
  MD_MEMBER(rms_rmepTangents, "9")
  MD_MEMBER(rms_rmepBoneWeights, "10")
  MD_MEMBER(rms_rmepBoneIndices, "11")
  MD_MEMBER(rms_aidUVMapIDs, "12")
  MD_MEMBER(rms_aidColorMapIDs, "13")
  MD_MEMBER(rms_armepUVMaps, "14")
  MD_MEMBER(rms_armepColorMaps, "15")
  MD_MEMBER(rms_aidWeightMaps, "18")
  MD_MEMBER(rms_asmmMorphs, "22")
  MD_MEMBER(rms_iMasterSurface, "20")
  MD_MEMBER(rms_prmsMasterSurface, "21").Flags(SMF_TEMPORARY)
  MD_MEMBER(rms_pspShaderPreset, "16")
  MD_MEMBER(rms_psmlModifiers, "17").Flags(SMF_OWNED)
MD_END_CLASS();

// Linking runs after a load and after a clone, since in both cases the surfaces stand at new
// addresses.
MD_BEGIN_CLASS(CRenderMeshSection, void, 1, MDO_CREATABLE)
  MD_MEMBER(rmsec_amsrfSurfaces, "1")
  MD_OPERATION(DTFN_POSTLOAD, &SectionLinked)
  MD_OPERATION(DTFN_POSTCLONE, &SectionLinked)
MD_END_CLASS();

MD_BEGIN_CLASS(CRenderMeshLOD, void, 4, MDO_CREATABLE)
  MD_MEMBER(rml_ulFlags, "1")
  MD_MEMBER(rml_idName, "8")
  MD_MEMBER(rml_fMaxDistance, "6")
  MD_MEMBER(rml_plaPlatform, "7")
  MD_MEMBER(rml_boxBoundingBox, "3")
  MD_MEMBER(rml_psmlModifiers, "4").Flags(SMF_OWNED)
  MD_MEMBER(rml_armsecSections, "5")
MD_END_CLASS();

// The two _OLD lists stay registered so that files of earlier formats can still be read into them;
// the post-load step then moves their buffers into the lists used everywhere else.
MD_BEGIN_CLASS(CRenderMesh, void, 6, MDO_CREATABLE)
  MD_MEMBER(rm_ulExternIndexBuffers, "1")
  MD_MEMBER(rm_ulExternVertexBuffers, "2")
  MD_MEMBER(rm_aIB_OLD, "3")
  MD_MEMBER(rm_aVB_OLD, "4")
  MD_MEMBER(rm_avbIndexBuffers, "12")
  MD_MEMBER(rm_avbVertexBuffers, "13")
  MD_MEMBER(rm_aMeshLODs, "5")
  MD_MEMBER(rm_psmlModifiers, "6").Flags(SMF_OWNED)
  MD_MEMBER(rm_fFadeOutStart, "7")
  MD_MEMBER(rm_fFadeOutEnd, "8")
  MD_MEMBER(rm_fCullDistance, "9")
  MD_MEMBER(rm_fFadeLength, "11")
  MD_OPERATION(DTFN_POSTLOAD, &RenderMeshLoaded)
MD_END_CLASS();

// ---------------------------------------------------------------------------------------------------------

INDEX mshGetElementSize(INDEX iFormat) {
  // The table is indexed by format, so its order has to follow the RMEF constants, and a new
  // format needs an entry here. An unknown format gives 0.
  static const INDEX aiSizes[RMEF_COUNT] = {4, 4, 8, 4, 8, 12, 16, 2, 4};
  if (iFormat < 0 || iFormat >= RMEF_COUNT) return 0;
  return aiSizes[iFormat];
}

// CopyFrom deletes the list that the surface already has, so the modifier pointer must start as
// null in a surface under construction.
CRenderMeshSurface::CRenderMeshSurface(const CRenderMeshSurface &rms) { CopyFrom(rms); }

CRenderMeshSurface &CRenderMeshSurface::operator=(const CRenderMeshSurface &rms) {
  if (this != &rms) CopyFrom(rms);
  return *this;
}

CRenderMeshSurface::CRenderMeshSurface(CRenderMeshSurface &&rms) noexcept { MoveFrom(rms); }

CRenderMeshSurface &CRenderMeshSurface::operator=(CRenderMeshSurface &&rms) noexcept {
  if (this != &rms) MoveFrom(rms);
  return *this;
}

CRenderMeshSurface::~CRenderMeshSurface() { DeleteModifiers(rms_psmlModifiers); }

// Copies everything but the master link and replaces what this surface held. It has no self-check
// of its own; the assignment operators make it before calling.
void CRenderMeshSurface::CopyFrom(const CRenderMeshSurface &rms) {
  rms_idName = rms.rms_idName;
  rms_ulFlags = rms.rms_ulFlags;
  rms_ctTriangles = rms.rms_ctTriangles;
  rms_ctVertices = rms.rms_ctVertices;
  rms_ctUVMaps = rms.rms_ctUVMaps;
  rms_ctColorMaps = rms.rms_ctColorMaps;
  rms_rmepIndices = rms.rms_rmepIndices;
  rms_rmepPositions = rms.rms_rmepPositions;
  rms_rmepNormals = rms.rms_rmepNormals;
  rms_rmepTangents = rms.rms_rmepTangents;
  rms_rmepBoneWeights = rms.rms_rmepBoneWeights;
  rms_rmepBoneIndices = rms.rms_rmepBoneIndices;
  for (INDEX i = 0; i < RMS_MAX_MAPS; i++) {
    rms_aidUVMapIDs[i] = rms.rms_aidUVMapIDs[i];
    rms_aidColorMapIDs[i] = rms.rms_aidColorMapIDs[i];
    rms_armepUVMaps[i] = rms.rms_armepUVMaps[i];
    rms_armepColorMaps[i] = rms.rms_armepColorMaps[i];
  }
  rms_aidWeightMaps = rms.rms_aidWeightMaps;
  rms_asmmMorphs = rms.rms_asmmMorphs;
  rms_iMasterSurface = rms.rms_iMasterSurface;
  // A link into another section's array would dangle; the section's linking derives it.
  rms_prmsMasterSurface = nullptr;
  rms_pspShaderPreset = rms.rms_pspShaderPreset;
  // Owned: the copy gets a list of its own, never a second owner of the same one.
  CShaderModifierList *psmlNew = CloneModifiers(rms.rms_psmlModifiers);
  // The old list goes only after the clone has been made.
  DeleteModifiers(rms_psmlModifiers);
  rms_psmlModifiers = psmlNew;
}

// Moves only the ownership of the modifier list; all else is copied, so the source keeps its
// names, counts and arrays. Taking the list out first makes CopyFrom clone nothing.
void CRenderMeshSurface::MoveFrom(CRenderMeshSurface &rms) {
  CShaderModifierList *psml = rms.rms_psmlModifiers;
  rms.rms_psmlModifiers = nullptr;
  // Saved because CopyFrom clears it. The pointer is carried over unchanged, so it is right only
  // if the master stays where it is; otherwise the section must be linked again.
  CRenderMeshSurface *prmsMaster = rms.rms_prmsMasterSurface;
  CopyFrom(rms);
  DeleteModifiers(rms_psmlModifiers);
  rms_psmlModifiers = psml;
  rms_prmsMasterSurface = prmsMaster;
}

CRenderMeshLOD::CRenderMeshLOD(const CRenderMeshLOD &rml) { *this = rml; }

CRenderMeshLOD &CRenderMeshLOD::operator=(const CRenderMeshLOD &rml) {
  if (this == &rml) return *this;
  rml_ulFlags = rml.rml_ulFlags;
  rml_idName = rml.rml_idName;
  rml_fMaxDistance = rml.rml_fMaxDistance;
  rml_plaPlatform = rml.rml_plaPlatform;
  rml_boxBoundingBox = rml.rml_boxBoundingBox;
  CShaderModifierList *psmlNew = CloneModifiers(rml.rml_psmlModifiers);
  DeleteModifiers(rml_psmlModifiers);
  rml_psmlModifiers = psmlNew;
  rml_armsecSections = rml.rml_armsecSections;
  // The copied surfaces arrive without master links, so they are pointed at their masters within
  // this LOD's own arrays.
  RelinkLOD(*this);
  return *this;
}

CRenderMeshLOD::CRenderMeshLOD(CRenderMeshLOD &&rml) noexcept { *this = std::move(rml); }

CRenderMeshLOD &CRenderMeshLOD::operator=(CRenderMeshLOD &&rml) noexcept {
  if (this == &rml) return *this;
  rml_ulFlags = rml.rml_ulFlags;
  rml_idName = rml.rml_idName;
  rml_fMaxDistance = rml.rml_fMaxDistance;
  rml_plaPlatform = rml.rml_plaPlatform;
  rml_boxBoundingBox = rml.rml_boxBoundingBox;
  // This LOD's own list must go before the pointer is overwritten, or it would leak. The source's
  // pointer is then cleared, so that its destructor does not delete the list now owned here.
  DeleteModifiers(rml_psmlModifiers);
  rml_psmlModifiers = rml.rml_psmlModifiers;
  rml.rml_psmlModifiers = nullptr;
  // The sections' surface blocks move whole, so the master links keep pointing into them.
  rml_armsecSections = std::move(rml.rml_armsecSections);
  return *this;
}

CRenderMeshLOD::~CRenderMeshLOD() { DeleteModifiers(rml_psmlModifiers); }

// Deletes only the mesh's own list; each LOD and surface deletes its own in its destructor.
CRenderMesh::~CRenderMesh() { DeleteModifiers(rm_psmlModifiers); }

// The format takes the low seven bits, and RMEP_USED marks the path as set, so that format 0 can
// be told from an empty path. The buffer index is kept in one byte and must lie within 0..255.
void mshSetElementPath(CRenderMeshElementPath &rmep, INDEX iFormat, INDEX iBuffer, ULONG ulOffset) {
  rmep.rmep_ubType = UBYTE((iFormat & 0x7F) | RMEP_USED);
  rmep.rmep_ubIndex = UBYTE(iBuffer);
  rmep.rmep_ulOffset = ulOffset;
}

// The slot and the map name matter only for UV and colour maps. The surface's map counts are not
// changed here, so the caller has to set them: CollectMapIDs reads only as many slots as they say.
void mshSetSurfaceElement(CRenderMeshSurface *prms, INDEX iKind, const CRenderMeshElementPath &rmep, INDEX iSlot,
                          IDENT idMap) {
  if (prms == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  switch (iKind) {
  case RMSE_INDICES: prms->rms_rmepIndices = rmep; return;
  case RMSE_POSITIONS: prms->rms_rmepPositions = rmep; return;
  case RMSE_NORMALS: prms->rms_rmepNormals = rmep; return;
  case RMSE_TANGENTS: prms->rms_rmepTangents = rmep; return;
  case RMSE_BONEWEIGHTS: prms->rms_rmepBoneWeights = rmep; return;
  case RMSE_BONEINDICES: prms->rms_rmepBoneIndices = rmep; return;
  case RMSE_UVMAP:
  case RMSE_COLORMAP:
    if (iSlot < 0 || iSlot >= RMS_MAX_MAPS) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    if (iKind == RMSE_UVMAP) {
      prms->rms_armepUVMaps[iSlot] = rmep;
      prms->rms_aidUVMapIDs[iSlot] = idMap;
    } else {
      prms->rms_armepColorMaps[iSlot] = rmep;
      prms->rms_aidColorMapIDs[iSlot] = idMap;
    }
    return;
  // An unknown kind is ignored without a report, unlike a slot out of range.
  default: return;
  }
}

INDEX mshGetSurfaceTriangleCount(const CRenderMeshSurface *prms) {
  if (prms == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return prms->rms_ctTriangles;
}

INDEX mshGetSurfaceVertexCount(const CRenderMeshSurface *prms) {
  if (prms == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return prms->rms_ctVertices;
}

INDEX mshGetSurfaceTangentCount(const CRenderMeshSurface *prms) {
  if (prms == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Tangents come one per vertex, so the vertex count is the answer when the surface has a tangent
  // buffer.
  return prms->rms_rmepTangents.HasBuffer() ? prms->rms_ctVertices : 0;
}

INDEX mshGetSurfaceWeightCount(const CRenderMeshSurface *prms) {
  if (prms == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return prms->rms_rmepBoneWeights.HasBuffer() ? prms->rms_ctVertices : 0;
}

// A linked surface answers with its master's list, even if that is null. Only one step is
// followed, not a master's own master. The list stays owned by the surface that holds it.
CShaderModifierList *mshGetSurfaceModifiers(const CRenderMeshSurface *prms) {
  if (prms == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (prms->rms_prmsMasterSurface != nullptr) return prms->rms_prmsMasterSurface->rms_psmlModifiers;
  return prms->rms_psmlModifiers;
}

// Follows the master link in the same way as the modifiers, so that the preset and its modifiers
// come from the same surface.
CShaderPreset *mshGetSurfaceShaderPreset(const CRenderMeshSurface *prms) {
  if (prms == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (prms->rms_prmsMasterSurface != nullptr) return prms->rms_prmsMasterSurface->rms_pspShaderPreset.Get();
  return prms->rms_pspShaderPreset.Get();
}

// Writes to the surface itself, so a linked surface still reports its master's material. A null
// modifier list keeps the present one; any other is cloned and stays the caller's.
void mshSetSurfaceShaderPreset(CRenderMeshSurface *prms, CShaderPreset *psp, const CShaderModifierList *psml) {
  if (prms == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  prms->rms_pspShaderPreset = psp;
  if (psml == nullptr) return;
  // Cloned before the old list is deleted, so the surface's own list may be passed in.
  CShaderModifierList *psmlNew = CloneModifiers(psml);
  DeleteModifiers(prms->rms_psmlModifiers);
  prms->rms_psmlModifiers = psmlNew;
}

INDEX mshGetLODCount(const CRenderMesh *prm) {
  if (prm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return prm->rm_aMeshLODs.Count();
}

// The pointer leads into the mesh's LOD array, so it must not be kept across calls that create,
// remove or resize LODs.
CRenderMeshLOD *mshGetLOD(CRenderMesh *prm, INDEX iLOD) {
  if (prm == nullptr || iLOD < 0 || iLOD >= prm->rm_aMeshLODs.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &prm->rm_aMeshLODs[iLOD];
}

INDEX mshGetSectionCount(const CRenderMeshLOD *prml) {
  if (prml == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return prml->rml_armsecSections.Count();
}

CRenderMeshSection *mshGetSection(CRenderMeshLOD *prml, INDEX iSection) {
  if (prml == nullptr || iSection < 0 || iSection >= prml->rml_armsecSections.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &prml->rml_armsecSections[iSection];
}

INDEX mshGetSurfaceCount(const CRenderMeshSection *prmsec) {
  if (prmsec == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return prmsec->rmsec_amsrfSurfaces.Count();
}

CRenderMeshSurface *mshGetSurface(CRenderMeshSection *prmsec, INDEX iSurface) {
  if (prmsec == nullptr || iSurface < 0 || iSurface >= prmsec->rmsec_amsrfSurfaces.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &prmsec->rmsec_amsrfSurfaces[iSurface];
}

// Picks the LOD with the smallest maximum distance still beyond the given one, whatever their
// order. With limits of 10, 30 and 100, distance 5 gives the first, 10 already the second, and 100
// gives null.
CRenderMeshLOD *mshFindLOD(CRenderMesh *prm, FLOAT fDistance) {
  if (prm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CRenderMeshLOD *prmlBest = nullptr;
  FLOAT fBest = 3e38f;
  for (CRenderMeshLOD &rml : prm->rm_aMeshLODs) {
    // Of two LODs with the same limit the later one wins, because equality is let through. A limit
    // above the starting 3e38 is never chosen.
    if (rml.rml_fMaxDistance > fDistance && rml.rml_fMaxDistance <= fBest) {
      prmlBest = &rml;
      fBest = rml.rml_fMaxDistance;
    }
  }
  return prmlBest;
}

CVertexBuffer *mshGetVertexBuffer(CRenderMesh *prm, INDEX iBuffer) {
  if (prm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return GetBuffer(prm->rm_avbVertexBuffers, iBuffer);
}

CVertexBuffer *mshGetIndexBuffer(CRenderMesh *prm, INDEX iBuffer) {
  if (prm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return GetBuffer(prm->rm_avbIndexBuffers, iBuffer);
}

// Prefers the bytes held in memory and locks the graphics buffer only when there are none. Each
// null return leaves the size at 0. After a successful call, mshUnlockBufferBytes has to follow.
const UBYTE *mshLockBufferBytes(CVertexBuffer *pvb, SQUAD &sqSize) {
  sqSize = 0;
  if (pvb == nullptr) return nullptr;
  if (pvb->vb_aubContent.Count() > 0) {
    sqSize = pvb->vb_aubContent.Count();
    return pvb->vb_aubContent.begin();
  }
  if (pvb->vb_ulBuffer == 0) return nullptr;
  // A read-only lock: the bytes may be looked at but not written.
  const void *pBytes = gfxLockVertexBuffer(pvb->vb_ulBuffer, GFX_READONLY, 0, 0);
  if (pBytes == nullptr) return nullptr;
  sqSize = gfxGetVertexBufferSize(pvb->vb_ulBuffer);
  return static_cast<const UBYTE *>(pBytes);
}

// Repeats the lock's choice to know whether there is anything to unlock, so the buffer's content
// and handle must not change between the two calls.
void mshUnlockBufferBytes(CVertexBuffer *pvb) {
  if (pvb == nullptr || pvb->vb_aubContent.Count() > 0 || pvb->vb_ulBuffer == 0) return;
  gfxUnlockVertexBuffer(pvb->vb_ulBuffer);
}

INDEX mshAddVertexBuffer(CRenderMesh *prm, SLONG slBytes) {
  if (prm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return AddBuffer(prm->rm_avbVertexBuffers, slBytes, GFX_STATIC);
}

// The caller's index type is combined with the static flag. The returned index belongs to the
// index buffers, which are numbered apart from the vertex buffers; -1 means that there was no
// mesh.
INDEX mshAddIndexBuffer(CRenderMesh *prm, SLONG slBytes, GfxBufferType eIndexType) {
  if (prm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return AddBuffer(prm->rm_avbIndexBuffers, slBytes, GfxBufferType(eIndexType | GFX_STATIC));
}

// Existing LODs are destroyed rather than kept, so pointers to them and their parts end here. Use
// mshResizeLODs to change only the number.
void mshCreateLODs(CRenderMesh *prm, INDEX ctLODs) {
  if (prm == nullptr || ctLODs < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  prm->rm_aMeshLODs.Clear();
  prm->rm_aMeshLODs.New(ctLODs);
}

// Leaves the LOD with exactly one new section: those it had before are cleared, and pointers into
// them become invalid.
CRenderMeshSection *mshAddSection(CRenderMeshLOD *prml) {
  if (prml == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  prml->rml_armsecSections.Clear();
  prml->rml_armsecSections.New(1);
  return &prml->rml_armsecSections[0];
}

CRenderMesh *mshNewRenderMesh() { return memNew<CRenderMesh>(); }

// The counterpart of mshNewRenderMesh, which allocates with memNew; null is accepted.
void mshDeleteRenderMesh(CRenderMesh *prm) {
  if (prm != nullptr) memDelete(prm);
}

void mshCollectUVMapIDs(const CRenderMeshLOD *prml, CStaticStackArray<IDENT> &aid) {
  CollectMapIDs(prml, aid, false);
}

void mshCollectColorMapIDs(const CRenderMeshLOD *prml, CStaticStackArray<IDENT> &aid) {
  CollectMapIDs(prml, aid, true);
}

// Closes the gap by moving each later LOD one place down. Removing index 1 of four moves 2 to 1
// and 3 to 2, and the resize drops the emptied last place. The order of the rest is kept.
void mshRemoveLOD(CRenderMesh *prm, INDEX iLOD) {
  if (prm == nullptr || iLOD < 0 || iLOD >= prm->rm_aMeshLODs.Count()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticArray<CRenderMeshLOD> &arml = prm->rm_aMeshLODs;
  for (INDEX i = iLOD; i < arml.Count() - 1; i++) arml[i] = std::move(arml[i + 1]);
  arml.Resize(arml.Count() - 1);
  // Every LOD is linked again, because the resize may have given the array new storage and copied
  // LODs along the way.
  for (CRenderMeshLOD &rml : arml) RelinkLOD(rml);
}

void mshResizeLODs(CRenderMesh *prm, INDEX ctLODs) {
  if (prm == nullptr || ctLODs < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  prm->rm_aMeshLODs.Resize(ctLODs);
  // Links the master surfaces again for the same reason as in mshRemoveLOD.
  for (CRenderMeshLOD &rml : prm->rm_aMeshLODs) RelinkLOD(rml);
}

// Derives each surface's master pointer from its index. Old pointers are cleared first, so it can
// be run again at any time; the results hold only as long as the surface array keeps its storage.
void mshLinkSectionMasterSurfaces(CRenderMeshSection *prmsec) {
  if (prmsec == nullptr) return;
  CStaticArray<CRenderMeshSurface> &arms = prmsec->rmsec_amsrfSurfaces;
  for (INDEX i = 0; i < arms.Count(); i++) {
    CRenderMeshSurface &rms = arms[i];
    rms.rms_prmsMasterSurface = nullptr;
    if (rms.rms_iMasterSurface == -1) continue;
    // Indices come from files. In a section of three, an index of 3 or a surface naming itself is
    // reported and left unlinked, so that surface uses its own material.
    if (rms.rms_iMasterSurface < 0 || rms.rms_iMasterSurface >= arms.Count() || rms.rms_iMasterSurface == i) {
      DBG_CODEGUARD_ONCE();
      continue;
    }
    rms.rms_prmsMasterSurface = &arms[rms.rms_iMasterSurface];
  }
}

void mshConvertOldBuffers(CRenderMesh *prm) {
  if (prm == nullptr) return;
  // Only a mesh read from a file of a format below 6 is converted. Outside a read the class's own
  // format is compared, so nothing happens then.
  if (StoredFormatOf(CRenderMesh::md_pdtClassType) >= 6) return;
  ConvertOldList(prm->rm_aIB_OLD, prm->rm_avbIndexBuffers);
  ConvertOldList(prm->rm_aVB_OLD, prm->rm_avbVertexBuffers);
}
