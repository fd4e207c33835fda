#pragma once
// Collision meshes: the triangle soup that collision queries of a mesh run against. The vertices are either
// the mesh's own positions or a window into one vertex buffer of its render mesh; each triangle has a
// surface byte (bits 0-6 the surface, bit 7 the query's mark) and an edge/vertex flag byte; a static tree of
// axis-aligned splits, quantised against the mesh box, groups the triangles for box queries:
//
//   CStaticStackArray<INDEX> aiTris;
//   GetCollisionTriangles(pcm, FALSE, boxQuery, aiTris);
//   for (INDEX iTri : aiTris) {
//     pcm->cm_aubSurfaceIndices[iTri] &= 0x7F;   // the caller clears each mark as it consumes the list
//     ...
//   }
//
// Nothing here builds a collision mesh: it arrives in mesh files and is checked after the load (Mesh.h).
// Queries mark the mesh's own data, so two queries of one mesh never overlap (main thread only).

#include "core/base/Box.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/resources/SmartObject.h"
#include "engine/render/MaterialAttributes.h"

class CRenderMesh;
class CVertexBuffer;

enum eEdgeVertexFlags : ULONG {
  EVF_VERTEX0 = 1,
  EVF_VERTEX1 = 2,
  EVF_VERTEX2 = 4,
  EVF_EDGE0 = 8,
  EVF_EDGE1 = 0x10,
  EVF_EDGE2 = 0x20,
};
MD_DECLARE_ENUM(eEdgeVertexFlags);

enum eEdgeType : INDEX {
  ETY_INVALID = 0,
  ETY_CONVEX = 1,
  ETY_CONCAVE = 2,
  ETY_INTERIOR = 3,
  ETY_BOUNDARY = 4,
};
MD_DECLARE_ENUM(eEdgeType);

// The query's mark in a surface byte, and the surface index below it.
inline constexpr UBYTE CM_TRIANGLE_MARK = 0x80;
inline constexpr UBYTE CM_SURFACE_MASK = 0x7F;
// Split axis 3 in a node's split word: a leaf.
inline constexpr INDEX CM_LEAF_AXIS = 3;
// Node indices and run positions are 16 bits wide.
inline constexpr INDEX CM_MAX_NODES = 65536;

struct CCollisionMeshSurface {
  MD_DECLARE_STRUCT(CCollisionMeshSurface)
public:
  BOOL cms_bDoubleSided = FALSE;
  Ptr<CMaterialAttributes> cms_pmaAttributes;
};

struct CCollisionMeshNode {
  MD_DECLARE_STRUCT(CCollisionMeshNode)
public:
  UWORD mnd_uwSplitOffset = 0;     // bits 14-15 the axis (3: leaf), bits 0-13 the split as 1/16384 of the box
  UWORD mnd_uwFrontNodeIndex = 0;  // the child below the plane; the one above is the next node
  UWORD mnd_ctTriCount = 0;        // triangles the node itself owns
  UWORD mnd_iFirstTri = 0;         // its run in cm_aiTriangles

  INDEX GetAxis() const { return mnd_uwSplitOffset >> 14; }
  INDEX GetSplit() const { return mnd_uwSplitOffset & 0x3FFF; }
};

struct CMeshNode {
  MD_DECLARE_STRUCT(CMeshNode)
};

struct CCollisionMeshEdge {
  MD_DECLARE_STRUCT(CCollisionMeshEdge)
public:
  INDEX cme_iVtx0 = -1;
  INDEX cme_iVtx1 = -1;
  INDEX cme_iTri = -1;
  eEdgeType cme_etyType = ETY_INVALID;
  UBYTE cme_ubEdgeInTriangle = 255;
  BOOL cme_bProcessed = FALSE;
};

struct CCollisionMesh {
  MD_DECLARE_STRUCT(CCollisionMesh)
public:
  CStaticArray<Vector3f> cm_avPositions;        // own vertices, without the render geometry
  CStaticArray<UWORD> cm_auwIndices;            // three corners per triangle; used when not empty
  CStaticArray<ULONG> cm_aulIndices;            // else these
  CStaticArray<UBYTE> cm_aubSurfaceIndices;     // one per triangle
  CStaticArray<CCollisionMeshSurface> cm_acmsSurfaces;
  CStaticStackArray<UBYTE> cm_aubEdgeVtxBits;   // one eEdgeVertexFlags byte per triangle, or none
  CStaticArray<CCollisionMeshNode> cm_aNodes;   // node 0 is the root
  CStaticArray<INDEX> cm_aiTriangles;           // the nodes' runs
  Box3f cm_boxMesh{3e38f, 3e38f, 3e38f, -3e38f, -3e38f, -3e38f};
  BOOL cm_bUseRenderingGeometry = FALSE;
  UBYTE cm_ubVtxBufferIndex = 255;              // into the render mesh's vertex buffers
  ULONG cm_ulPositionsOffset = 0xFFFFFFFF;      // packed positions, 12 bytes each
  ULONG cm_ulNormalsOffset = 0xFFFFFFFF;
  INDEX cm_ctVertices = -1;                     // -1 with the render geometry: never built
};

// Console settings.
extern BOOL cld_bUseCollisionMeshTree;
extern BOOL cld_bRenderSplitPlanes;
extern BOOL cld_bRenderCollisionMeshFeatures;
extern BOOL cld_bRenderSingleCollisionMeshNode;
extern INDEX cld_iCollisionMeshNodeToRender;

// Three corners per triangle of the index array in use (16-bit when it has any).
INDEX cldGetTriangleCount(const CCollisionMesh *pcm);
// The corner of a triangle (0-2); -1 past the array.
INDEX cldGetCorner(const CCollisionMesh *pcm, INDEX iTriangle, INDEX iCorner);
// The plane coordinate of a node's split, in the frame of the mesh box.
FLOAT cldGetSplitCoordinate(const CCollisionMesh *pcm, const CCollisionMeshNode &mnd);

// The vertex positions the mesh uses, and how many: its own, or the window of the render mesh's buffer
// (locked for reading). Null when there are none or the window does not lie in the buffer. Every non-null
// answer is followed by cldUnlockVertices with the same arguments.
const Vector3f *cldLockVertices(CCollisionMesh *pcm, CRenderMesh *prm, INDEX &ctVertices);
void cldUnlockVertices(CCollisionMesh *pcm, CRenderMesh *prm);

// Finite vertices and triangles that are not degenerate; warns of each fault.
BOOL cldCheckCollisionMesh(CCollisionMesh *pcm, CRenderMesh *prm);
// Appends the triangles of the tree nodes that the box (in mesh space) touches, each once, marking each;
// without the tree every triangle of the chosen index array, unmarked.
void GetCollisionTriangles(CCollisionMesh *pcm, BOOL bUse32BitIndices, const Box3f &box,
                           CStaticStackArray<INDEX> &aiTriangles);
BOOL cldUsesRenderingGeometry(const CCollisionMesh *pcm);
