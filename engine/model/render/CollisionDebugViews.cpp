/*
 * Draws a mesh's collision triangles and its split tree as debug geometry. The triangle path locks
 * the vertices, copies the chosen triangles with a lift and a colour into shared static streams,
 * unlocks, and then draws those streams, so filling has to come before drawing. The tree path
 * first works out a box for every node it can reach from the root, then goes through the nodes and
 * draws boxes and split quads from that list. Both paths begin with the same test for a drawable
 * collision mesh, and both follow the console settings that pick a single node.
 */
#include "engine/model/render/CollisionDebugViews.h"

#include "core/base/PrimitiveDesc.h"
#include "core/base/Profiler.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/model/render/CollisionTriangles.h"
#include "engine/model/render/Mesh.h"
#include "engine/render/DebugDraw.h"

#include <cmath>
#include <vector>

namespace {

// The fill colours have a zero alpha byte because it is replaced before drawing: DrawNodeBox puts
// in 0x55, DrawSplitPlane passes on the node's own alpha.
constexpr COLOR NODE_WITH_TRIANGLES_FILL = 0x00FF7F3FUL;
constexpr COLOR NODE_WITH_TRIANGLES_OUTLINE = 0xFF000000UL;
constexpr COLOR NODE_WITHOUT_TRIANGLES_FILL = 0x0000FF00UL;
constexpr COLOR NODE_WITHOUT_TRIANGLES_OUTLINE = 0xFFFFFF00UL;

// The triangle view's streams; their storage stays from one call to the next.
struct CCollisionViewBuffers {
  // Filled in parallel, one colour per position, so both counts must stay equal.
  CStaticStackArray<Vector3f> cvb_avPositions;
  CStaticStackArray<COLOR> cvb_acolColors;
};

CCollisionViewBuffers &ViewBuffers() {
  static CCollisionViewBuffers s_cvb;
  return s_cvb;
}

// SelectedEntries returns a pointer into this list, so its result holds only until the next call.
CStaticStackArray<INDEX> &NodeSelection() {
  static CStaticStackArray<INDEX> s_aiSelection;
  return s_aiSelection;
}

// The collision mesh that a view draws, or null: one with at least a node and a tree entry.
CCollisionMesh *DrawableCollision(CMesh *pmsh) {
  if (pmsh == nullptr) return nullptr;
  CCollisionMesh *pcm = pmsh->msh_pcmCollision;
  // ComputeNodeBoxes writes the root's box without a check of its own and relies on the node count
  // tested here.
  if (pcm == nullptr || pcm->cm_aNodes.Count() == 0 || pcm->cm_aiTriangles.Count() == 0) return nullptr;
  return pcm;
}

// An index out of range counts as no selection, so the triangle view falls back to the whole tree.
// The node view compares the index directly and then draws nothing.
bool SingleNode(const CCollisionMesh &cm) {
  return cld_bRenderSingleCollisionMeshNode && cld_iCollisionMeshNodeToRender >= 0 &&
         cld_iCollisionMeshNodeToRender < cm.cm_aNodes.Count();
}

// The tree entries the triangle view draws.
const INDEX *SelectedEntries(CCollisionMesh &cm, INDEX &ct) {
  if (!SingleNode(cm)) {
    ct = cm.cm_aiTriangles.Count();
    return cm.cm_aiTriangles.begin();
  }
  const CCollisionMeshNode &mnd = cm.cm_aNodes[cld_iCollisionMeshNodeToRender];
  CStaticStackArray<INDEX> &ai = NodeSelection();
  ai.ssa_ctUsed = 0;
  // A run that reaches past the list is cut: first entry 10 and count 5 in a list of 12 gives
  // entries 10 and 11.
  for (INDEX i = 0; i < mnd.mnd_ctTriCount && mnd.mnd_iFirstTri + i < cm.cm_aiTriangles.Count(); i++) {
    ai.Push(cm.cm_aiTriangles[mnd.mnd_iFirstTri + i]);
  }
  ct = ai.Count();
  return ai.begin();
}

COLOR TriangleColor(const CCollisionMesh &cm, INDEX iTri, COLOR col) {
  // Tree queries also set CM_TRIANGLE_MARK in this byte, so the surface index has to be taken
  // through the mask. The caller has already checked iTri against the list.
  const INDEX iSurface = cm.cm_aubSurfaceIndices[iTri] & CM_SURFACE_MASK;
  if (iSurface >= cm.cm_acmsSurfaces.Count()) return CLD_BAD_SURFACE_COLOR;
  return cm.cm_acmsSurfaces[iSurface].cms_pmaAttributes.Get() != nullptr ? col : CLD_NO_MATERIAL_COLOR;
}

// Fills the streams with the selected triangles, lifted; false when there is nothing to draw.
bool FillTriangleStreams(CMesh &msh, CCollisionMesh &cm, FLOAT fLift, COLOR col) {
  CCollisionViewBuffers &cvb = ViewBuffers();
  cvb.cvb_avPositions.ssa_ctUsed = 0;
  cvb.cvb_acolColors.ssa_ctUsed = 0;
  INDEX ctVertices = 0;
  const Vector3f *av = cldLockVertices(&cm, msh.msh_prmRender, ctVertices);
  // A failed lock leaves nothing to unlock, and the streams were emptied above, so no triangles of
  // an earlier call remain.
  if (av == nullptr) return false;
  INDEX ctEntries = 0;
  const INDEX *aiEntries = SelectedEntries(cm, ctEntries);
  const INDEX ctTriangles = cldGetTriangleCount(&cm);
  for (INDEX iEntry = 0; iEntry < ctEntries; iEntry++) {
    const INDEX iTri = aiEntries[iEntry];
    if (iTri < 0 || iTri >= ctTriangles || iTri >= cm.cm_aubSurfaceIndices.Count()) continue;
    const COLOR colTriangle = TriangleColor(cm, iTri, col);
    for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
      const INDEX iVertex = cldGetCorner(&cm, iTri, iCorner);
      // A bad corner becomes a default vector instead of being skipped: each triangle must push
      // three vertices, or all later ones would be grouped wrongly.
      Vector3f v = iVertex >= 0 && iVertex < ctVertices ? av[iVertex] : Vector3f{};
      // The lift goes on the copy, in mesh space; the locked vertices stay untouched.
      v.y += fLift;
      cvb.cvb_avPositions.Push(v);
      cvb.cvb_acolColors.Push(colTriangle);
    }
  }
  // From here on only the copies are used, so the lock need not last through the drawing.
  cldUnlockVertices(&cm, msh.msh_prmRender);
  return cvb.cvb_avPositions.Count() > 0;
}

void DrawTriangleStreams(const Matrix34f &mToWorld, BOOL bMirrored) {
  CCollisionViewBuffers &cvb = ViewBuffers();
  const INDEX ctVertices = cvb.cvb_avPositions.Count();
  gfxResetStreams();
  gfxSetModelMatrix(mToWorld);
  gfuSetSimpleShader(GFU_SHD_POS_COL);
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfxDisableBlend();
  gfxDisableAlphaTest();
  // A mirroring placement turns the winding; flipping the front face keeps the triangles facing as before.
  if (bMirrored) gfxFrontFace(GFX_FLIP);
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  // Sizes are in bytes: two triangles are 6 vertices, so 72 bytes of positions and 24 of colours.
  gfxSetStream(GFU_SSI_POS, cvb.cvb_avPositions.begin(), GFX_FLOAT3, SLONG(ctVertices * 12), 12);
  gfxSetStream(GFU_SSI_COL, cvb.cvb_acolColors.begin(), GFX_UBYTE4N, SLONG(ctVertices * 4), 4);
  gfxDrawPrimitives(GFX_TRIANGLES, ctVertices / 3, 0);
  // The second flip undoes the first; a return between them would leave later drawing with the
  // wrong front face.
  if (bMirrored) gfxFrontFace(GFX_FLIP);
  gfxDisableBlend();
}

FLOAT AxisMin(const Box3f &box, INDEX iAxis) { return iAxis == 0 ? box.x0 : iAxis == 1 ? box.y0 : box.z0; }
FLOAT AxisMax(const Box3f &box, INDEX iAxis) { return iAxis == 0 ? box.x1 : iAxis == 1 ? box.y1 : box.z1; }

// The three axes must differ, or one component stays 0. Axis 1 at 5, axis 0 at 2 and axis 2 at 7
// give (2, 5, 7).
Vector3f PointOnAxes(INDEX iAxis, FLOAT fAxis, INDEX iA1, FLOAT fA1, INDEX iA2, FLOAT fA2) {
  FLOAT af[3] = {0, 0, 0};
  af[iAxis] = fAxis;
  af[iA1] = fA1;
  af[iA2] = fA2;
  return {af[0], af[1], af[2]};
}

// The box of every node reached from the root: the children of a node take its box cut at its plane. The
// walk follows the front indices instead of assuming where children lie, so a tree of another layout can
// neither overflow the list nor give a node someone else's box; a node that is not reached has none.
void ComputeNodeBoxes(const CCollisionMesh &cm, std::vector<Box3f> &aboxes, std::vector<bool> &abReached) {
  const INDEX ctNodes = cm.cm_aNodes.Count();
  aboxes.assign(size_t(ctNodes), Box3f{});
  abReached.assign(size_t(ctNodes), false);
  aboxes[0] = cm.cm_boxMesh;
  abReached[0] = true;
  // One forward pass is enough, because a link is followed only to children that come after their
  // node, so a node's box is final before it is cut.
  for (INDEX i = 0; i < ctNodes; i++) {
    const CCollisionMeshNode &mnd = cm.cm_aNodes[i];
    const INDEX iAxis = mnd.GetAxis();
    const INDEX iLow = mnd.mnd_uwFrontNodeIndex;
    // Both children must exist: among 3 nodes a front index of 1 is taken, while 2 is refused
    // because its partner would be node 3.
    if (!abReached[size_t(i)] || iAxis == CM_LEAF_AXIS || iLow <= i || iLow + 1 >= ctNodes) continue;
    // The split is a fraction of the whole mesh box, not of this node's box: 4096 of 16384 on a
    // mesh from 0 to 100 lies at 25 at any depth.
    const FLOAT fSplit = cldGetSplitCoordinate(&cm, mnd);
    Box3f boxLow = aboxes[size_t(i)];
    Box3f boxHigh = aboxes[size_t(i)];
    (iAxis == 0 ? boxLow.x1 : iAxis == 1 ? boxLow.y1 : boxLow.z1) = fSplit;
    (iAxis == 0 ? boxHigh.x0 : iAxis == 1 ? boxHigh.y0 : boxHigh.z0) = fSplit;
    aboxes[size_t(iLow)] = boxLow;
    aboxes[size_t(iLow + 1)] = boxHigh;
    abReached[size_t(iLow)] = true;
    abReached[size_t(iLow + 1)] = true;
  }
}

void DrawNodeBox(const Matrix34f &mToWorld, const Box3f &box, COLOR colFill) {
  Matrix34f mBox = mToWorld;
  const Vector3f vCentre{(box.x0 + box.x1) * 0.5f, (box.y0 + box.y1) * 0.5f, (box.z0 + box.z1) * 0.5f};
  // The centre goes through the full placement, while rotation and stretch stay in the matrix, so
  // the sizes below are in mesh units.
  mBox.SetTranslation(mToWorld * vCentre);
  gfxSetModelMatrix(mBox);
  CPrimitiveDesc pd;
  pd.pd_prtType = PRT_BOX;
  // Slightly smaller than the node, 9.9 for a side of 10, so that boxes meeting at a split plane
  // do not share a face.
  pd.pd_fSizeX = (box.x1 - box.x0) * 0.99f;
  pd.pd_fSizeY = (box.y1 - box.y0) * 0.99f;
  pd.pd_fSizeZ = (box.z1 - box.z0) * 0.99f;
  gfxEnableDepthTest();
  gfxDisableDepthWrite();
  gfxDisableAlphaTest();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  renDrawPrimitive(pd, (colFill & 0x00FFFFFFUL) | 0x55000000UL, FALSE);
  gfxDisableBlend();
}

void DrawSplitPlane(const Matrix34f &mToWorld, const CCollisionMesh &cm, const CCollisionMeshNode &mnd,
                    const Box3f &box, COLOR colFill, INDEX iAlpha, COLOR colOutline) {
  const INDEX iAxis = mnd.GetAxis();
  // Picks the two axes that span the plane: 1 and 2 for axis 0, 0 and 2 for axis 1, 0 and 1 for
  // axis 2. A leaf has no plane and must not get here.
  const INDEX iA1 = iAxis == 0 ? 1 : 0;
  const INDEX iA2 = iAxis == 2 ? 1 : 2;
  const FLOAT fSplit = cldGetSplitCoordinate(&cm, mnd);
  // Needed even within one node, since DrawNodeBox leaves its own centred matrix set.
  gfxSetModelMatrix(mToWorld);
  // The corners run round the rectangle, so neighbours in the list share an edge; another order
  // would cross the outline.
  const Vector3f p0 = PointOnAxes(iAxis, fSplit, iA1, AxisMin(box, iA1), iA2, AxisMin(box, iA2));
  const Vector3f p1 = PointOnAxes(iAxis, fSplit, iA1, AxisMin(box, iA1), iA2, AxisMax(box, iA2));
  const Vector3f p2 = PointOnAxes(iAxis, fSplit, iA1, AxisMax(box, iA1), iA2, AxisMax(box, iA2));
  const Vector3f p3 = PointOnAxes(iAxis, fSplit, iA1, AxisMax(box, iA1), iA2, AxisMin(box, iA2));
  renDrawSplitPlaneQuad(p0, p1, p2, p3, colFill, TRUE, TRUE, iAlpha, colOutline);
}

} // namespace

// Node 47 gets 252; node 48 wraps to 0, which makes its fill fully transparent.
INDEX cldGetNodeFillAlpha(INDEX iNode) { return (0x40 + 4 * iNode) & 0xFF; }

FLOAT cldGetCollisionLift(FLOAT fStretchY) {
  // A stretch of 2 gives 0.005, which is 0.01 again once stretched. The sign is kept, so -2 gives
  // -0.005 and the stretched lift still points up. A stretch of 0 takes the second branch and is
  // never divided by.
  const FLOAT f = std::fabs(fStretchY) >= 1.0f ? 1.0f / fStretchY : fStretchY;
  return 0.01f * f;
}

void cldRenderMeshCollision(CMesh *pmsh, const Vector3f &vStretch, const Matrix34f &mPlacement, COLOR col) {
  CCollisionMesh *pcm = DrawableCollision(pmsh);
  if (pcm == nullptr) return;
  static const char strScope[] = "mdlRenderCollisionMesh";
  // Read once, so that begin and end stay paired even if the setting changes in between.
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection(strScope, 0);
  // The edge flags are tested first, so a mesh without them is never locked.
  if (pcm->cm_aubEdgeVtxBits.Count() > 0 && FillTriangleStreams(*pmsh, *pcm, cldGetCollisionLift(vStretch.y), col)) {
    DrawTriangleStreams(cldStretchedPlacement(mPlacement, vStretch), cldIsMirrored(vStretch));
  }
  if (bProfile) prfEndSection();
}

void cldRenderMeshCollisionNodes(CMesh *pmsh, const Vector3f &vStretch, const Matrix34f &mPlacement) {
  CCollisionMesh *pcm = DrawableCollision(pmsh);
  if (pcm == nullptr) return;
  const Matrix34f mToWorld = cldStretchedPlacement(mPlacement, vStretch);
  std::vector<Box3f> aboxes;
  std::vector<bool> abReached;
  ComputeNodeBoxes(*pcm, aboxes, abReached);
  const INDEX ctNodes = pcm->cm_aNodes.Count();
  for (INDEX i = 0; i < ctNodes; i++) {
    if (cld_bRenderSingleCollisionMeshNode && i != cld_iCollisionMeshNodeToRender) continue;
    if (!abReached[size_t(i)]) continue;
    const CCollisionMeshNode &mnd = pcm->cm_aNodes[i];
    // Inner nodes can own triangles too, so the colour shows ownership, not whether the node is a
    // leaf.
    const bool bOwns = mnd.mnd_ctTriCount > 0;
    const COLOR colFill = bOwns ? NODE_WITH_TRIANGLES_FILL : NODE_WITHOUT_TRIANGLES_FILL;
    const COLOR colOutline = bOwns ? NODE_WITH_TRIANGLES_OUTLINE : NODE_WITHOUT_TRIANGLES_OUTLINE;
    if (cld_bRenderSingleCollisionMeshNode) DrawNodeBox(mToWorld, aboxes[size_t(i)], colFill);
    if (cld_bRenderSplitPlanes && mnd.GetAxis() != CM_LEAF_AXIS) {
      DrawSplitPlane(mToWorld, *pcm, mnd, aboxes[size_t(i)], colFill, cldGetNodeFillAlpha(i), colOutline);
    }
  }
}

void renDrawSplitPlaneQuad(const Vector3f &p0, const Vector3f &p1, const Vector3f &p2, const Vector3f &p3,
                           COLOR colFill, BOOL bFill, BOOL bOutline, INDEX iFillAlpha, COLOR colOutline) {
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  if (bFill) {
    // With -1 the colour keeps its own alpha byte.
    if (iFillAlpha != -1) colFill = (colFill & 0x00FFFFFFUL) | (ULONG(iFillAlpha & 0xFF) << 24);
    gfxCullFace(GFX_NONE);
    gfxEnableDepthTest();
    gfxResetStreams();
    gfuSetSimpleShader(GFU_SHD_POS);
    gfuSetSimpleShaderColor(colFill);
    // This array lives on the stack, so the draw call must come before the block ends.
    const Vector3f av[4] = {p3, p2, p1, p0};
    gfxSetStream(GFU_SSI_POS, av, GFX_FLOAT3, SLONG(sizeof(av)), 12);
    gfxDrawPrimitives(GFX_QUADS, 1, 0);
    // Sets back-face culling outright; whatever mode the caller had is not restored.
    gfxCullFace(GFX_BACK);
  }
  // Stands outside the fill branch because blending was switched on even when only the outline is
  // wanted.
  gfxDisableBlend();
  if (bOutline) {
    gfuDrawLine(p0, p1, colOutline, GFU_LINE_SOLID);
    gfuDrawLine(p1, p2, colOutline, GFU_LINE_SOLID);
    gfuDrawLine(p2, p3, colOutline, GFU_LINE_SOLID);
    gfuDrawLine(p3, p0, colOutline, GFU_LINE_SOLID);
  }
}
