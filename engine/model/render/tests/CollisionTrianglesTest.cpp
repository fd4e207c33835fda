// The collision triangles of a placed mesh: mirrored corner order, the box test at the triangle's faces,
// flags and surfaces passed on, surfaces out of range, and no marks left behind.

#include "core/testing/LogWatch.h"
#include "engine/model/render/CollisionTriangles.h"
#include "engine/model/render/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Captures what cldTransformMeshCollisionVertices hands to its callback, one record per triangle,
// so that tests can compare corner order, positions, flags and material afterwards. Each test
// registers the metadata, builds a fresh mesh with PlacedMesh, often damages or extends its
// collision arrays, and runs it through Triangles with a stretch and a query box. Warnings are
// counted by a log watch opened just before the call under test.
struct CTriangleSeen {
  Vector3f ts_av[3];
  INDEX ts_ai[3];
  BOOL ts_bDoubleSided;
  CMaterialAttributes *ts_pma;
  UBYTE ts_ubEdges;
};

// The user pointer must be the vector that Triangles passes in, as the cast is unchecked. Corners
// are copied out, so a record does not depend on how long the pointers stay valid.
void CollectTriangle(const Vector3f *pv0, const Vector3f *pv1, const Vector3f *pv2, INDEX i0, INDEX i1, INDEX i2,
             BOOL bDoubleSided, CMaterialAttributes *pma, UBYTE ubEdges, void *pUserData) {
  static_cast<std::vector<CTriangleSeen> *>(pUserData)->push_back(
      {{*pv0, *pv1, *pv2}, {i0, i1, i2}, bDoubleSided, pma, ubEdges});
}

// Triangles (0,1,2) over x 1..2 and (3,4,5) over x 5..6, both in the plane z = 0; surfaces single-sided,
// single-sided, double-sided; one root leaf owning both.
CMesh *PlacedMesh() {
  CMesh *pmsh = memNew<CMesh>();
  pmsh->msh_prmRender = mshNewRenderMesh();
  // One LOD is needed even though no render geometry is added: a render mesh without LODs yields a
  // warning and no triangles.
  mshCreateLODs(pmsh->msh_prmRender, 1);
  CCollisionMesh *pcm = memNew<CCollisionMesh>();
  pmsh->msh_pcmCollision = pcm;
  // The gap from x = 2 to x = 5 lets a query box pick out one triangle.
  const Vector3f av[6] = {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
  pcm->cm_avPositions.New(6);
  for (INDEX i = 0; i < 6; i++) pcm->cm_avPositions[i] = av[i];
  pcm->cm_auwIndices.New(6);
  for (INDEX i = 0; i < 6; i++) pcm->cm_auwIndices[i] = UWORD(i);
  pcm->cm_aubSurfaceIndices.New(2);
  pcm->cm_acmsSurfaces.New(3);
  // Only the last surface is double-sided, which makes a fallback to it visible in the flag passed
  // on.
  pcm->cm_acmsSurfaces[2].cms_bDoubleSided = TRUE;
  pcm->cm_aNodes.New(1);
  // The two top bits set to 3 mark a leaf; it owns a run of 2 entries starting at entry 0 of
  // cm_aiTriangles.
  pcm->cm_aNodes[0] = {UWORD(3 << 14), 0, 2, 0};
  pcm->cm_aiTriangles.New(2);
  pcm->cm_aiTriangles[0] = 0;
  pcm->cm_aiTriangles[1] = 1;
  pcm->cm_boxMesh = Box3f{1, 0, 0, 6, 1, 0};
  return pmsh;
}

// The placement is the identity, so positions differ from the mesh's own only by the stretch.
std::vector<CTriangleSeen> Triangles(CMesh *pmsh, const char *strModel, const Vector3f &vStretch, const Box3f &box) {
  std::vector<CTriangleSeen> ats;
  cldTransformMeshCollisionVertices(pmsh, strModel, vStretch, Matrix34f::Identity(), box, &CollectTriangle, &ats);
  return ats;
}

// Wide enough for the mirrored mesh too, whose x runs from -6 to -1.
const Box3f BOX_ALL{-10, -10, -10, 10, 10, 10};

TEST(CollisionTrianglesTest, AMirroredInstancePassesCornersZeroTwoOne) {
  msht_RegisterMetadata();
  CMesh *pmsh = PlacedMesh();
  const std::vector<CTriangleSeen> ats = Triangles(pmsh, "mirror.mdl", Vector3f{-1, 1, 1}, BOX_ALL);
  ASSERT_EQ(ats.size(), 2u);
  EXPECT_EQ(ats[0].ts_ai[0], 0);
  EXPECT_EQ(ats[0].ts_ai[1], 2);
  EXPECT_EQ(ats[0].ts_ai[2], 1);
  // Vertex 2 (1,1,0) stretched by -1 on x.
  EXPECT_EQ(ats[0].ts_av[1], (Vector3f{-1, 1, 0}));
  // Vertex 1 (2,0,0) stretched by -1 on x: positions swap together with their indices.
  EXPECT_EQ(ats[0].ts_av[2], (Vector3f{-2, 0, 0}));
  const std::vector<CTriangleSeen> atsPlain = Triangles(pmsh, "mirror.mdl", Vector3f{1, 1, 1}, BOX_ALL);
  ASSERT_EQ(atsPlain.size(), 2u);
  // Unmirrored, the second triangle stays 3, 4, 5; swapped corners would give 5 here.
  EXPECT_EQ(atsPlain[1].ts_ai[1], 4);
  // Two negative components do not mirror; -0 counts as negative.
  EXPECT_FALSE(cldIsMirrored(Vector3f{-1, -1, 1}));
  // A plain comparison with zero would miss -0, so the sign itself has to count.
  EXPECT_TRUE(cldIsMirrored(Vector3f{1, -0.0f, 1}));
  msht_DeleteMesh(pmsh);
}

TEST(CollisionTrianglesTest, ABoxTouchingTheMinimumFaceMissesAndTheMaximumFaceHits) {
  msht_RegisterMetadata();
  CMesh *pmsh = PlacedMesh();
  const struct {
    Box3f box;
    std::vector<INDEX> aiFirstCorners;
  } cases[] = {
      {{-5, -1, -1, 1, 2, 1}, {}},   // ends at the first triangle's minimum x
      {{2, -1, -1, 4, 2, 1}, {0}},   // starts at its maximum x
      {{1.5f, -1, -1, 5.5f, 2, 1}, {0, 3}},
      {{-5, -1, 0.5f, 10, 2, 1}, {}}, // above the plane of both
  };
  for (const auto &c : cases) {
    std::vector<INDEX> ai;
    // Without mirroring the first corner identifies the triangle: 0 for the first, 3 for the
    // second.
    for (const CTriangleSeen &ts : Triangles(pmsh, "box.mdl", Vector3f{1, 1, 1}, c.box)) ai.push_back(ts.ts_ai[0]);
    EXPECT_EQ(ai, c.aiFirstCorners) << c.box.x0 << ".." << c.box.x1;
  }
  msht_DeleteMesh(pmsh);
}

TEST(CollisionTrianglesTest, FlagsAndSurfacesArePassedOnAndAStraySurfaceTakesTheLast) {
  msht_RegisterMetadata();
  CMesh *pmsh = PlacedMesh();
  std::vector<CTriangleSeen> ats = Triangles(pmsh, "flags.mdl", Vector3f{1, 1, 1}, BOX_ALL);
  ASSERT_EQ(ats.size(), 2u);
  EXPECT_EQ(ats[0].ts_ubEdges, 0xFF); // no edge bytes at all
  EXPECT_FALSE(ats[0].ts_bDoubleSided);

  CCollisionMesh &cm = *pmsh->msh_pcmCollision;
  cm.cm_aubEdgeVtxBits.Push(UBYTE(EVF_EDGE0 | EVF_VERTEX1));
  // A stored zero must arrive as 0, distinct from the 0xFF given when there are no edge bytes.
  cm.cm_aubEdgeVtxBits.Push(UBYTE(0));
  cm.cm_aubSurfaceIndices[1] = 5; // of three surfaces
  CLogWatch lw;
  ats = Triangles(pmsh, "flags.mdl", Vector3f{1, 1, 1}, BOX_ALL);
  ASSERT_EQ(ats.size(), 2u);
  EXPECT_EQ(ats[0].ts_ubEdges, 0x0A);
  EXPECT_EQ(ats[1].ts_ubEdges, 0);
  EXPECT_TRUE(ats[1].ts_bDoubleSided); // surface 2, the last
  EXPECT_EQ(lw.Count(CMT_WARNING, "Invalid collision mesh in model \"flags.mdl\"; please recreate!"), 1);
  // No mark stays behind, and the surface byte keeps its value.
  EXPECT_EQ(cm.cm_aubSurfaceIndices[0], 0);
  EXPECT_EQ(cm.cm_aubSurfaceIndices[1], 5);
  msht_DeleteMesh(pmsh);
}

TEST(CollisionTrianglesTest, AMeshWithoutSurfacesPassesSingleSidedWithoutMaterial) {
  msht_RegisterMetadata();
  CMesh *pmsh = PlacedMesh();
  // The surface bytes are still 0, but now even 0 is out of range and there is no last surface to
  // fall back on.
  pmsh->msh_pcmCollision->cm_acmsSurfaces.Clear();
  CLogWatch lw;
  const std::vector<CTriangleSeen> ats = Triangles(pmsh, "bare.mdl", Vector3f{1, 1, 1}, BOX_ALL);
  ASSERT_EQ(ats.size(), 2u);
  EXPECT_FALSE(ats[0].ts_bDoubleSided);
  EXPECT_EQ(ats[0].ts_pma, nullptr);
  // Both triangles lack a surface, yet the warning comes once.
  EXPECT_EQ(lw.Count(CMT_WARNING, "Invalid collision mesh in model \"bare.mdl\""), 1);
  msht_DeleteMesh(pmsh);
}

TEST(CollisionTrianglesTest, WhatCannotGiveTrianglesWarnsAndGivesNone) {
  msht_RegisterMetadata();
  struct Case {
    const char *strModel;
    void (*pfDamage)(CMesh &);
    const char *strWarning; // "" for none
  };
  const Case cases[] = {
      {"nolods.mdl", [](CMesh &m) { m.msh_prmRender->rm_aMeshLODs.Clear(); }, "Model \"nolods.mdl\" has no LODs!"},
      {"nocollision.mdl",
       [](CMesh &m) {
         m.msh_pcmCollision->cm_bUseRenderingGeometry = TRUE;
         // A negative count fails earlier than the next case, with the "no collision" message.
         m.msh_pcmCollision->cm_ctVertices = -1;
       },
       "Model \"nocollision.mdl\" has no collision; please reinitialize!"},
      {"novertices.mdl",
       [](CMesh &m) {
         m.msh_pcmCollision->cm_bUseRenderingGeometry = TRUE;
         // The count is plausible, but PlacedMesh adds no vertex buffer to the render mesh, so
         // there are no positions to read.
         m.msh_pcmCollision->cm_ctVertices = 3;
       },
       "Model \"novertices.mdl\" has no collision vertices; please reinitialize!"},
      {"nonodes.mdl", [](CMesh &m) { m.msh_pcmCollision->cm_aNodes.Clear(); }, ""},
  };
  for (const Case &c : cases) {
    // A new mesh for each case keeps one case's damage out of the next.
    CMesh *pmsh = PlacedMesh();
    c.pfDamage(*pmsh);
    CLogWatch lw;
    EXPECT_TRUE(Triangles(pmsh, c.strModel, Vector3f{1, 1, 1}, BOX_ALL).empty()) << c.strModel;
    if (c.strWarning[0] != 0) {
      EXPECT_EQ(lw.Count(CMT_WARNING, c.strWarning), 1) << c.strModel;
    }
    // Counting by model name alone also catches an unexpected second warning, and any warning in
    // the case that should be silent.
    EXPECT_EQ(lw.Count(CMT_WARNING, c.strModel), c.strWarning[0] != 0 ? 1 : 0) << c.strModel;
    // A mark left by an early exit would hide its triangle from the next query.
    for (UBYTE ub : pmsh->msh_pcmCollision->cm_aubSurfaceIndices) EXPECT_EQ(ub & CM_TRIANGLE_MARK, 0) << c.strModel;
    msht_DeleteMesh(pmsh);
  }
}

} // namespace
