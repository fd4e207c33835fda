#pragma once
// The drawable geometry of a mesh: two lists of GPU buffers (indices and vertices) and a list of levels of
// detail, each made of sections of surfaces. A surface finds its indices and vertex attributes through
// element paths, (format, buffer index, byte offset) triples into those lists:
//
//   CRenderMesh *prm = mshNewRenderMesh();
//   const INDEX iVB = mshAddVertexBuffer(prm, 24 * 12);
//   mshCreateLODs(prm, 1);
//   CRenderMeshSection *prmsec = mshAddSection(mshGetLOD(prm, 0));
//   ...
//   CRenderMeshElementPath rmep;
//   mshSetElementPath(rmep, RMEF_FLOAT3, iVB, 0);
//   mshSetSurfaceElement(prms, RMSE_POSITIONS, rmep, 0, IDENT());
//
// The render mesh owns its LODs, sections, surfaces, morph maps and modifier lists; buffers and shader
// presets are shared resources held by counted references. A file brings it in with its mesh; what the file
// may not be trusted with is checked after the load (see Mesh.h).

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/VertexBuffer.h"
#include "engine/render/ShaderArgs.h"
#include "engine/render/ShaderPreset.h"

// Flags of rms_ulFlags: stored and copied with the mesh; drawing gives them no meaning of its own.
enum MeshSurfaceFlags : ULONG {
  RMSF_DYNAMIC = 1,
  RMSF_SUBSRF = 2,
};
MD_DECLARE_ENUM(MeshSurfaceFlags);

// Flags of rml_ulFlags, likewise only stored.
enum MeshLODFlags : ULONG {
  RMLODF_FACEFORWARD = 1,
};
MD_DECLARE_ENUM(MeshLODFlags);

// The element formats of a path's type byte (bits 0-6), in the order of the front end's usage types from
// GFX_UBYTE4N on.
enum RenderMeshElementFormat : INDEX {
  RMEF_UBYTE4N = 0,
  RMEF_SWORD2 = 1,
  RMEF_SWORD4 = 2,
  RMEF_FLOAT = 3,
  RMEF_FLOAT2 = 4,
  RMEF_FLOAT3 = 5,
  RMEF_FLOAT4 = 6,
  RMEF_UWORD = 7, // 16-bit indices
  RMEF_ULONG = 8, // 32-bit indices
};
inline constexpr INDEX RMEF_COUNT = 9;
// The in-use bit of a path's type byte.
inline constexpr UBYTE RMEP_USED = 0x80;
// A buffer index that names no buffer.
inline constexpr UBYTE RMEP_NO_BUFFER = 255;

// The size of one element of a format; 0 for a number that is no format.
INDEX mshGetElementSize(INDEX iFormat);

struct CRenderMeshElementPath {
  MD_DECLARE_STRUCT(CRenderMeshElementPath)
public:
  UBYTE rmep_ubType = 0;                   // RMEP_USED | format
  UBYTE rmep_ubIndex = RMEP_NO_BUFFER;     // index buffers for a surface's index path, else vertex buffers
  ULONG rmep_ulOffset = 0xFFFFFFFF;        // of element 0; elements follow each other tightly

  BOOL IsUsed() const { return (rmep_ubType & RMEP_USED) != 0; }
  INDEX GetFormat() const { return rmep_ubType & 0x7F; }
  BOOL HasBuffer() const { return rmep_ubIndex < RMEP_NO_BUFFER; }
};

struct VBufferHolder {
  MD_DECLARE_STRUCT(VBufferHolder)
public:
  Ptr<CVertexBuffer> vbh_vb;
};

struct CSurfaceMorphMap {
  MD_DECLARE_STRUCT(CSurfaceMorphMap)
public:
  IDENT smm_idMorphMap;
  BOOL smm_bRelative = FALSE;
  CStaticArray<ULONG> smm_aulIndices;     // the surface vertices that the target changes
  CStaticArray<Vector3f> smm_avPositions; // entry k belongs to vertex smm_aulIndices[k]
  CStaticArray<Vector3f> smm_avNormals;
  CStaticArray<Vector4f> smm_avTangents;
};

inline constexpr INDEX RMS_MAX_MAPS = 8;

struct CRenderMeshSurface {
  MD_DECLARE_STRUCT(CRenderMeshSurface)
public:
  CRenderMeshSurface() = default;
  // A copy takes its own copies of the morph maps, weight map names and modifiers, and a reference to the
  // preset; its master link is re-derived by the section's linking.
  CRenderMeshSurface(const CRenderMeshSurface &rms);
  CRenderMeshSurface &operator=(const CRenderMeshSurface &rms);
  CRenderMeshSurface(CRenderMeshSurface &&rms) noexcept;
  CRenderMeshSurface &operator=(CRenderMeshSurface &&rms) noexcept;
  ~CRenderMeshSurface();

  IDENT rms_idName;
  MeshSurfaceFlags rms_ulFlags = MeshSurfaceFlags(0);
  INDEX rms_ctTriangles = 0;
  INDEX rms_ctVertices = 0;
  INDEX rms_ctUVMaps = 0;
  INDEX rms_ctColorMaps = 0;
  CRenderMeshElementPath rms_rmepIndices;
  CRenderMeshElementPath rms_rmepPositions;
  CRenderMeshElementPath rms_rmepNormals;
  CRenderMeshElementPath rms_rmepTangents;
  CRenderMeshElementPath rms_rmepBoneWeights;
  CRenderMeshElementPath rms_rmepBoneIndices;
  IDENT rms_aidUVMapIDs[RMS_MAX_MAPS];
  IDENT rms_aidColorMapIDs[RMS_MAX_MAPS];
  CRenderMeshElementPath rms_armepUVMaps[RMS_MAX_MAPS];
  CRenderMeshElementPath rms_armepColorMaps[RMS_MAX_MAPS];
  CStaticStackArray<IDENT> rms_aidWeightMaps;
  CStaticArray<CSurfaceMorphMap> rms_asmmMorphs;
  INDEX rms_iMasterSurface = -1;                      // within the same section; -1 for none
  CRenderMeshSurface *rms_prmsMasterSurface = nullptr; // derived from rms_iMasterSurface, never saved
  Ptr<CShaderPreset> rms_pspShaderPreset;
  CShaderModifierList *rms_psmlModifiers = nullptr;    // owned

private:
  void CopyFrom(const CRenderMeshSurface &rms);
  void MoveFrom(CRenderMeshSurface &rms);
};

struct CRenderMeshSection {
  MD_DECLARE_STRUCT(CRenderMeshSection)
public:
  CStaticArray<CRenderMeshSurface> rmsec_amsrfSurfaces;
};

struct CRenderMeshLOD {
  MD_DECLARE_STRUCT(CRenderMeshLOD)
public:
  CRenderMeshLOD() = default;
  CRenderMeshLOD(const CRenderMeshLOD &rml);
  CRenderMeshLOD &operator=(const CRenderMeshLOD &rml);
  CRenderMeshLOD(CRenderMeshLOD &&rml) noexcept;
  CRenderMeshLOD &operator=(CRenderMeshLOD &&rml) noexcept;
  ~CRenderMeshLOD();

  MeshLODFlags rml_ulFlags = MeshLODFlags(0);
  IDENT rml_idName;
  FLOAT rml_fMaxDistance = 3e38f;
  EPlatform rml_plaPlatform = EPlatform(-1); // every platform
  Box3f rml_boxBoundingBox;
  CShaderModifierList *rml_psmlModifiers = nullptr; // owned
  CStaticArray<CRenderMeshSection> rml_armsecSections;
};

class CRenderMesh {
  MD_DECLARE_STRUCT(CRenderMesh)
public:
  CRenderMesh() = default;
  CRenderMesh(const CRenderMesh &) = delete;
  CRenderMesh &operator=(const CRenderMesh &) = delete;
  ~CRenderMesh();

  ULONG rm_ulExternIndexBuffers = 0;
  ULONG rm_ulExternVertexBuffers = 0;
  CStaticArray<CVertexBuffer> rm_aIB_OLD; // inline buffers of files older than format 6; empty once loaded
  CStaticArray<CVertexBuffer> rm_aVB_OLD;
  CStaticArray<VBufferHolder> rm_avbIndexBuffers;
  CStaticArray<VBufferHolder> rm_avbVertexBuffers;
  CStaticArray<CRenderMeshLOD> rm_aMeshLODs;
  CShaderModifierList *rm_psmlModifiers = nullptr; // owned
  FLOAT rm_fFadeOutStart = 3e38f;  // derived by the model configuration
  FLOAT rm_fFadeOutEnd = 3e38f;    // derived
  FLOAT rm_fCullDistance = -1.0f;  // derived
  FLOAT rm_fFadeLength = 10.0f;
};

// What mshSetSurfaceElement sets.
enum RenderMeshSurfaceElement : INDEX {
  RMSE_INDICES = 0,
  RMSE_POSITIONS = 1,
  RMSE_NORMALS = 2,
  RMSE_TANGENTS = 3,
  RMSE_BONEWEIGHTS = 4,
  RMSE_BONEINDICES = 5,
  RMSE_UVMAP = 6,
  RMSE_COLORMAP = 7,
};

void mshSetElementPath(CRenderMeshElementPath &rmep, INDEX iFormat, INDEX iBuffer, ULONG ulOffset);
// Kinds 6 and 7 store the path and the name at the slot (0-7); the counts are not touched.
void mshSetSurfaceElement(CRenderMeshSurface *prms, INDEX iKind, const CRenderMeshElementPath &rmep, INDEX iSlot,
                          IDENT idMap);
INDEX mshGetSurfaceTriangleCount(const CRenderMeshSurface *prms);
INDEX mshGetSurfaceVertexCount(const CRenderMeshSurface *prms);
// The vertex count when the surface has tangents (weights) in a buffer, else 0.
INDEX mshGetSurfaceTangentCount(const CRenderMeshSurface *prms);
INDEX mshGetSurfaceWeightCount(const CRenderMeshSurface *prms);
// The master surface's when it is linked, else the surface's own.
CShaderModifierList *mshGetSurfaceModifiers(const CRenderMeshSurface *prms);
CShaderPreset *mshGetSurfaceShaderPreset(const CRenderMeshSurface *prms);
// The modifiers, when given, are copied (an empty list gives none).
void mshSetSurfaceShaderPreset(CRenderMeshSurface *prms, CShaderPreset *psp, const CShaderModifierList *psml);

INDEX mshGetLODCount(const CRenderMesh *prm);
CRenderMeshLOD *mshGetLOD(CRenderMesh *prm, INDEX iLOD);
INDEX mshGetSectionCount(const CRenderMeshLOD *prml);
CRenderMeshSection *mshGetSection(CRenderMeshLOD *prml, INDEX iSection);
INDEX mshGetSurfaceCount(const CRenderMeshSection *prmsec);
CRenderMeshSurface *mshGetSurface(CRenderMeshSection *prmsec, INDEX iSurface);
// The LOD with the smallest max distance above the distance, the later of equal ones; null when none.
CRenderMeshLOD *mshFindLOD(CRenderMesh *prm, FLOAT fDistance);
// Null for an index outside the list (or an empty holder); else the buffer, resolved.
CVertexBuffer *mshGetVertexBuffer(CRenderMesh *prm, INDEX iBuffer);
CVertexBuffer *mshGetIndexBuffer(CRenderMesh *prm, INDEX iBuffer);
// The buffer's bytes for reading: those still in system memory, else the graphics API's buffer, locked; null
// when it has neither. A non-null answer is followed by mshUnlockBufferBytes.
const UBYTE *mshLockBufferBytes(CVertexBuffer *pvb, SQUAD &sqSize);
void mshUnlockBufferBytes(CVertexBuffer *pvb);
// A new static buffer of that many bytes at the end of the list; its index.
INDEX mshAddVertexBuffer(CRenderMesh *prm, SLONG slBytes);
// eIndexType is GFX_INDEX16 or GFX_INDEX32.
INDEX mshAddIndexBuffer(CRenderMesh *prm, SLONG slBytes, GfxBufferType eIndexType);
void mshCreateLODs(CRenderMesh *prm, INDEX ctLODs);
// Gives the LOD exactly one (new) section.
CRenderMeshSection *mshAddSection(CRenderMeshLOD *prml);
CRenderMesh *mshNewRenderMesh();
void mshDeleteRenderMesh(CRenderMesh *prm);
// Append the names of every surface's counted maps, then drop duplicates (the order is not kept).
void mshCollectUVMapIDs(const CRenderMeshLOD *prml, CStaticStackArray<IDENT> &aid);
void mshCollectColorMapIDs(const CRenderMeshLOD *prml, CStaticStackArray<IDENT> &aid);
// Later LODs move down with everything they own; the master links are derived again.
void mshRemoveLOD(CRenderMesh *prm, INDEX iLOD);
void mshResizeLODs(CRenderMesh *prm, INDEX ctLODs);

// After load and clone of a section: each surface's master link from its index; a bad index (negative,
// past the section or the surface itself) leaves it null and reports to the code guard.
void mshLinkSectionMasterSurfaces(CRenderMeshSection *prmsec);
// After load: buffers that files older than format 6 stored inline move into counted holders at the same
// indices.
void mshConvertOldBuffers(CRenderMesh *prm);
