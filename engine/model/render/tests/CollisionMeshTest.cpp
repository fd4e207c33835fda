// Collision meshes: box queries over a hand-built split tree (both sides of a plane, triangles owned twice,
// marks), the query without the tree, and the checks of vertices and triangles.

#include "core/testing/LogWatch.h"
#include "engine/model/render/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Box (0,0,0)-(4,4,4); the root splits x at 8192/16384 of the box, 2.0, and owns triangle 0; its low child
// (node 1) owns triangles 1 and 0, its high child (node 2) triangle 2.
void BuildTree(CCollisionMesh &cm) {
  cm.cm_avPositions.New(3);
  cm.cm_avPositions[0] = {0, 0, 0};
  cm.cm_avPositions[1] = {1, 0, 0};
  cm.cm_avPositions[2] = {0, 1, 0};
  cm.cm_auwIndices.New(9);
  for (INDEX i = 0; i < 9; i++) cm.cm_auwIndices[i] = UWORD(i % 3);
  cm.cm_aubSurfaceIndices.New(3);
  cm.cm_boxMesh = Box3f{0, 0, 0, 4, 4, 4};
  cm.cm_aNodes.New(3);
  cm.cm_aNodes[0] = {UWORD((0 << 14) | 8192), 1, 1, 0};
  cm.cm_aNodes[1] = {UWORD(3 << 14), 0, 2, 1};
  cm.cm_aNodes[2] = {UWORD(3 << 14), 0, 1, 3};
  cm.cm_aiTriangles.New(4);
  const INDEX aiRuns[4] = {0, 1, 0, 2};
  for (INDEX i = 0; i < 4; i++) cm.cm_aiTriangles[i] = aiRuns[i];
}

std::vector<INDEX> Query(CCollisionMesh &cm, const Box3f &box, bool bClearMarks = true) {
  CStaticStackArray<INDEX> ai;
  GetCollisionTriangles(&cm, FALSE, box, ai);
  std::vector<INDEX> aiResult(ai.begin(), ai.end());
  if (bClearMarks) {
    for (INDEX iTri : aiResult) cm.cm_aubSurfaceIndices[iTri] &= CM_SURFACE_MASK;
  }
  return aiResult;
}

TEST(CollisionMeshTest, ABoxOnASplitPlaneVisitsBothChildren) {
  CCollisionMesh cm;
  BuildTree(cm);
  const struct {
    FLOAT fMinX, fMaxX;
    std::vector<INDEX> aiExpected;
  } cases[] = {
      {2.0f, 2.0f, {0, 1, 2}},   // on the plane
      {0.0f, 1.995f, {0, 1, 2}}, // within the tolerance below it
      {0.0f, 1.98f, {0, 1}},
      {2.005f, 3.0f, {0, 1, 2}}, // within the tolerance above it
      {2.02f, 3.0f, {0, 2}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Query(cm, Box3f{c.fMinX, 0, 0, c.fMaxX, 4, 4}), c.aiExpected) << c.fMinX << ".." << c.fMaxX;
  }
}

TEST(CollisionMeshTest, ATriangleOfTwoNodesIsListedOnceAndAgainAfterItsMarkIsCleared) {
  CCollisionMesh cm;
  BuildTree(cm);
  const Box3f boxAll{0, 0, 0, 4, 4, 4};
  EXPECT_EQ(Query(cm, boxAll, false), (std::vector<INDEX>{0, 1, 2}));
  for (INDEX i = 0; i < 3; i++) EXPECT_EQ(cm.cm_aubSurfaceIndices[i], CM_TRIANGLE_MARK) << i;
  // Marks left in place hide the triangles from the next query.
  EXPECT_EQ(Query(cm, boxAll, false), std::vector<INDEX>{});
  for (UBYTE &ub : cm.cm_aubSurfaceIndices) ub &= CM_SURFACE_MASK;
  EXPECT_EQ(Query(cm, boxAll), (std::vector<INDEX>{0, 1, 2}));
  for (INDEX i = 0; i < 3; i++) EXPECT_EQ(cm.cm_aubSurfaceIndices[i], 0) << i;
}

TEST(CollisionMeshTest, WithoutTheTreeEveryTriangleOfTheChosenArrayIsListedUnmarked) {
  CCollisionMesh cm;
  cm.cm_auwIndices.New(30);
  cm.cm_aulIndices.New(7); // two triangles and a stray corner
  cm.cm_aubSurfaceIndices.New(10);
  cld_bUseCollisionMeshTree = FALSE;
  CStaticStackArray<INDEX> ai;
  GetCollisionTriangles(&cm, FALSE, Box3f{100, 100, 100, 101, 101, 101}, ai);
  CStaticStackArray<INDEX> ai32;
  GetCollisionTriangles(&cm, TRUE, Box3f{}, ai32);
  cld_bUseCollisionMeshTree = TRUE;
  ASSERT_EQ(ai.Count(), 10);
  for (INDEX i = 0; i < 10; i++) EXPECT_EQ(ai[i], i);
  for (UBYTE ub : cm.cm_aubSurfaceIndices) EXPECT_EQ(ub, 0);
  ASSERT_EQ(ai32.Count(), 2);
  EXPECT_EQ(ai32[1], 1);
}

TEST(CollisionMeshTest, AHandMadeTreeWhoseChildPointsBackIsCutOff) {
  CCollisionMesh cm;
  BuildTree(cm);
  cm.cm_aNodes[1] = {UWORD((1 << 14) | 100), 0, 2, 1}; // back to the root: would never end
  const std::vector<INDEX> ai = Query(cm, Box3f{0, 0, 0, 4, 4, 4});
  EXPECT_EQ(ai, (std::vector<INDEX>{0, 1, 2}));
}

TEST(CollisionMeshTest, TheCheckFindsMissingVerticesAndBadTriangles) {
  msht_RegisterMetadata();
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const char *const strNoVertices = "Collision mesh has no collision vertices";
  const char *const strVertex = "Collision mesh has invalid vertex";
  const char *const strTriangle = "Collision mesh has invalid triangle at coordinates";
  struct Case {
    const char *strName;
    std::vector<Vector3f> av;
    std::vector<UWORD> auw;
    BOOL bValid;
    int ctNoVertices, ctVertex, ctTriangle;
  };
  const Case cases[] = {
      {"default", {}, {}, FALSE, 1, 0, 0},
      {"sound", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, TRUE, 0, 0, 0},
      {"no triangles", {{0, 0, 0}}, {}, TRUE, 0, 0, 0},
      {"two equal corners", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 1}, FALSE, 0, 0, 1},
      {"in a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}, FALSE, 0, 0, 1},
      {"NaN corner", {{0, 0, 0}, {1, 0, 0}, {fNaN, 1, 0}}, {0, 1, 2}, FALSE, 0, 1, 1},
      // The cross product (0, 0, 1e-40) has squares that underflow to a zero length: no direction to trust.
      {"cross product underflows", {{0, 0, 0}, {1e-20f, 0, 0}, {0, 1e-20f, 0}}, {0, 1, 2}, FALSE, 0, 0, 1},
  };
  for (const Case &c : cases) {
    CCollisionMesh cm;
    cm.cm_avPositions.New(INDEX(c.av.size()));
    for (INDEX i = 0; i < INDEX(c.av.size()); i++) cm.cm_avPositions[i] = c.av[size_t(i)];
    cm.cm_auwIndices.New(INDEX(c.auw.size()));
    for (INDEX i = 0; i < INDEX(c.auw.size()); i++) cm.cm_auwIndices[i] = c.auw[size_t(i)];
    CLogWatch lw;
    EXPECT_EQ(cldCheckCollisionMesh(&cm, nullptr), c.bValid) << c.strName;
    EXPECT_EQ(lw.Count(CMT_WARNING, strNoVertices), c.ctNoVertices) << c.strName;
    EXPECT_EQ(lw.Count(CMT_WARNING, strVertex), c.ctVertex) << c.strName;
    EXPECT_EQ(lw.Count(CMT_WARNING, strTriangle), c.ctTriangle) << c.strName;
  }
}

// Two triangles of each index width; the 32-bit list ends in a word too large for an index.
TEST(CollisionMeshTest, ACornerIsReadOnlyForATriangleAndCornerInsideTheList) {
  CCollisionMesh cm16, cm32;
  cm16.cm_auwIndices.New(6);
  cm32.cm_aulIndices.New(6);
  const ULONG aul[6] = {4, 5, 6, 7, 8, 0x80000000u};
  for (INDEX i = 0; i < 6; i++) {
    cm16.cm_auwIndices[i] = UWORD(aul[i]);
    cm32.cm_aulIndices[i] = aul[i];
  }
  constexpr INDEX MAX = std::numeric_limits<INDEX>::max();
  struct Case {
    INDEX iTriangle, iCorner;
    INDEX i16, i32;
  };
  const Case cases[] = {
      {0, 0, 4, 4},
      {1, 1, 8, 8},
      {1, 2, 0, -1}, // 0x80000000 cannot be an index; as 16 bits it is 0
      {2, 0, -1, -1},
      {-1, 2, -1, -1},
      {0, 3, -1, -1},
      {0, -1, -1, -1},
      // Times three, plus the corner, these wrap a 32-bit index to -2147483647, -1 and 0: none of them may
      // reach the list.
      {0x2AAAAAAB, 0, -1, -1},
      {0x55555555, 0, -1, -1},
      {0x55555555, 1, -1, -1},
      {MAX, 2, -1, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cldGetCorner(&cm16, c.iTriangle, c.iCorner), c.i16) << c.iTriangle << " " << c.iCorner;
    EXPECT_EQ(cldGetCorner(&cm32, c.iTriangle, c.iCorner), c.i32) << c.iTriangle << " " << c.iCorner;
  }
  EXPECT_EQ(cldGetCorner(nullptr, 0, 0), -1);
}

TEST(CollisionMeshTest, SharedVerticesAreReadFromTheirWindowOfTheRenderBuffer) {
  msht_RegisterMetadata();
  CRenderMesh *prm = mshNewRenderMesh();
  // Four floats of padding, then the triangle's corners.
  msht_AddVertexBuffer<FLOAT>(prm, {9, 9, 9, 9, 0, 0, 0, 1, 0, 0, 0, 1, 0});
  CCollisionMesh cm;
  cm.cm_bUseRenderingGeometry = TRUE;
  cm.cm_ubVtxBufferIndex = 0;
  cm.cm_ulPositionsOffset = 16;
  cm.cm_ctVertices = 3;
  cm.cm_auwIndices.New(3);
  for (INDEX i = 0; i < 3; i++) cm.cm_auwIndices[i] = UWORD(i);
  INDEX ctVertices = 0;
  const Vector3f *av = cldLockVertices(&cm, prm, ctVertices);
  ASSERT_NE(av, nullptr);
  EXPECT_EQ(ctVertices, 3);
  EXPECT_EQ(av[1].x, 1.0f);
  EXPECT_EQ(av[2].y, 1.0f);
  cldUnlockVertices(&cm, prm);
  EXPECT_TRUE(cldCheckCollisionMesh(&cm, prm));
  // A window that runs past the buffer gives no vertices.
  cm.cm_ctVertices = 4;
  EXPECT_EQ(cldLockVertices(&cm, prm, ctVertices), nullptr);
  CLogWatch lw;
  EXPECT_FALSE(cldCheckCollisionMesh(&cm, prm));
  EXPECT_EQ(lw.Count(CMT_WARNING, "no collision vertices"), 1);
  mshDeleteRenderMesh(prm);
}

} // namespace
