// Rays against a hand-built collision mesh with a two-level split tree: front and back faces, an edge, a
// degenerate triangle, the tree on and off, a mirrored stretch, a ray from inside the box, and broken meshes.

#include "core/base/CodeGuard.h"
#include "engine/model/render/CollisionMesh.h"
#include "engine/model/render/tests/MeshTestSupport.h"
#include "engine/physics/RayMesh.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Two triangles in the plane Z = 0 facing +Z: A over X 0..1 and B over X 2..3. The root splits X at 1.5 and
// owns a degenerate triangle C (one corner thrice); node 1 (below) holds A, node 2 (above) holds B.
void BuildMesh(CCollisionMesh &cm) {
  const Vector3f av[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {1, 1, 0}};
  cm.cm_avPositions.New(7);
  for (INDEX i = 0; i < 7; i++) cm.cm_avPositions[i] = av[i];
  const UWORD auw[] = {0, 1, 2, 3, 4, 5, 6, 6, 6};
  cm.cm_auwIndices.New(9);
  for (INDEX i = 0; i < 9; i++) cm.cm_auwIndices[i] = auw[i];
  cm.cm_aiTriangles.New(3);
  cm.cm_aiTriangles[0] = 0;
  cm.cm_aiTriangles[1] = 1;
  cm.cm_aiTriangles[2] = 2;
  cm.cm_aNodes.New(3);
  cm.cm_aNodes[0] = {UWORD(8192), 1, 1, 2}; // X at half of 0..3
  cm.cm_aNodes[1] = {UWORD(0xC000), 0, 1, 0};
  cm.cm_aNodes[2] = {UWORD(0xC000), 0, 1, 1};
  cm.cm_boxMesh = Box3f::FromCorners({0, 0, -1}, {3, 1, 1});
}

class RayMeshTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    dbgRearmCodeGuards();
    BuildMesh(rm_cm);
  }
  void TearDown() override {
    cld_bUseCollisionMeshTree = TRUE;
    cldResetRay();
    PhysicsWorldFixture::TearDown();
  }
  BOOL Cast(const Vector3f &vOrigin, const Vector3f &vDir, const Vector3f &vStretch = {1, 1, 1},
            const Matrix34f &m = Matrix34f::Identity()) {
    cldResetRay();
    cldSetRay(vOrigin.x, vOrigin.y, vOrigin.z, vDir.x, vDir.y, vDir.z);
    cldSetRayDistance(100);
    return cldRayMeshTest(&rm_cm, nullptr, vStretch, m);
  }

  CCollisionMesh rm_cm;
};

TEST_F(RayMeshTest, ThinRaysMeetFrontFacesOnlyWithTheTreeOnOrOff) {
  struct Case {
    const char *strWhat;
    Vector3f vOrigin, vDir, vStretch;
    BOOL bHit;
    FLOAT fDistance;
  };
  const Case acases[] = {
      {"front of A", {0.25f, 0.25f, 5}, {0, 0, -1}, {1, 1, 1}, TRUE, 5},
      {"front of B, beyond the split", {2.25f, 0.25f, 5}, {0, 0, -1}, {1, 1, 1}, TRUE, 5},
      {"back of A", {0.25f, 0.25f, -5}, {0, 0, 1}, {1, 1, 1}, FALSE, 100},
      {"on A's long edge, u + v = 1", {0.5f, 0.5f, 5}, {0, 0, -1}, {1, 1, 1}, TRUE, 5},
      {"only the degenerate triangle", {1, 1, 5}, {0, 0, -1}, {1, 1, 1}, FALSE, 100},
      {"from inside the box", {0.25f, 0.25f, 0.5f}, {0, 0, -1}, {1, 1, 1}, TRUE, 0.5f},
      {"slanted across the split from over B down to A", {3, 0.25f, 2.0625f}, {-0.8f, 0, -0.6f}, {1, 1, 1}, TRUE, 3.4375f},
      {"mirrored in X: A lies at X -1..0", {-0.25f, 0.25f, 5}, {0, 0, -1}, {-1, 1, 1}, TRUE, 5},
      {"mirrored in X: nothing at X +0.25", {0.25f, 0.25f, 5}, {0, 0, -1}, {-1, 1, 1}, FALSE, 100},
      {"stretched twice in Z: the box still holds the plane", {0.25f, 0.25f, 5}, {0, 0, -1}, {1, 1, 2}, TRUE, 5},
  };
  for (BOOL bTree : {TRUE, FALSE}) {
    cld_bUseCollisionMeshTree = bTree;
    for (const Case &c : acases) {
      SCOPED_TRACE(testing::Message() << c.strWhat << (bTree ? "" : ", without the tree"));
      EXPECT_EQ(Cast(c.vOrigin, c.vDir, c.vStretch), c.bHit);
      EXPECT_NEAR(cldGetRayHitDistance(), c.fDistance, 1e-4f);
      if (c.bHit) {
        Vector3f vN;
        cldGetRayHitNormal(&vN);
        EXPECT_NEAR(vN.z, 1.0f, 1e-5f);
      }
    }
  }
}

TEST_F(RayMeshTest, ThePlacementTakesTheRayIntoTheMesh) {
  // Turned a quarter about X (Y to Z) and moved to (10, 0, 0): A's front now faces -Y.
  const Matrix34f m{1, 0, 0, 10, 0, 0, -1, 0, 0, 1, 0, 0};
  EXPECT_TRUE(Cast({10.25f, -5, 0.25f}, {0, 1, 0}, {1, 1, 1}, m));
  EXPECT_NEAR(cldGetRayHitDistance(), 5, 1e-4f);
  Vector3f vN;
  cldGetRayHitNormal(&vN);
  EXPECT_NEAR(vN.y, -1, 1e-5f);
}

TEST_F(RayMeshTest, ABrokenMeshIsAMissAndKeepsTheHitDistance) {
  struct Case {
    const char *strWhat;
    void (*pfBreak)(CCollisionMesh &cm);
  };
  const Case acases[] = {
      {"a child past the nodes", [](CCollisionMesh &cm) { cm.cm_aNodes[0].mnd_uwFrontNodeIndex = 2; }},
      {"a child above its parent", [](CCollisionMesh &cm) { cm.cm_aNodes[0].mnd_uwFrontNodeIndex = 0; }},
      {"a run past the triangle numbers", [](CCollisionMesh &cm) { cm.cm_aNodes[1].mnd_iFirstTri = 3; }},
      {"a triangle number past the indices", [](CCollisionMesh &cm) { cm.cm_aiTriangles[0] = 40; }},
      {"a vertex index past the positions", [](CCollisionMesh &cm) { cm.cm_auwIndices[1] = 99; }},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    CCollisionMesh cm;
    BuildMesh(cm);
    c.pfBreak(cm);
    cldResetRay();
    cldSetRay(0.25f, 0.25f, 5, 0, 0, -1);
    cldSetRayDistance(100);
    EXPECT_FALSE(cldRayMeshTest(&cm, nullptr, {1, 1, 1}, Matrix34f::Identity()));
    EXPECT_EQ(cldGetRayHitDistance(), 100.0f);
  }
  // No nodes, no positions: a miss.
  CCollisionMesh cmEmpty;
  EXPECT_FALSE(cldRayMeshTest(&cmEmpty, nullptr, {1, 1, 1}, Matrix34f::Identity()));
  EXPECT_FALSE(cldRayMeshTest(nullptr, nullptr, {1, 1, 1}, Matrix34f::Identity()));
}

} // namespace

namespace {

// A ray of radius 0.25 (the radius the ray check would hand the hull's test).
TEST_F(RayMeshTest, AThickRayTouchesFacesAndEdgesByItsRadius) {
  struct Case {
    const char *strWhat;
    Vector3f vOrigin;
    BOOL bHit;
    FLOAT fDistance;
  };
  const Case acases[] = {
      {"onto A's face: the sphere rests 0.25 above it", {0.25f, 0.25f, 5}, TRUE, 4.75f},
      {"beside A by 0.2: the sphere grazes its edge", {-0.2f, 0.25f, 5}, TRUE, 5 - std::sqrt(0.0625f - 0.04f)},
      {"beside A by 0.3: it passes", {-0.3f, 0.25f, 5}, FALSE, 100},
  };
  for (BOOL bTree : {TRUE, FALSE}) {
    cld_bUseCollisionMeshTree = bTree;
    for (const Case &c : acases) {
      SCOPED_TRACE(testing::Message() << c.strWhat << (bTree ? "" : ", without the tree"));
      cldResetRay();
      cldSetRay(c.vOrigin.x, c.vOrigin.y, c.vOrigin.z, 0, 0, -1);
      cldSetRayDistance(100);
      cldRayQueryState().rcs_fHullRadius = 0.25f;
      EXPECT_EQ(cldRayMeshTest(&rm_cm, nullptr, {1, 1, 1}, Matrix34f::Identity()), c.bHit);
      EXPECT_NEAR(cldGetRayHitDistance(), c.fDistance, 1e-4f);
    }
  }
  cldRayQueryState().rcs_fHullRadius = 0.0f;
}

// A thick ray of radius 0.25 straight down at (0.25, 0.25) from Z = 5 touches the flat triangle A and, at the
// same distance 4.75, the top edge (Y = 0.25, Z = 0) of a triangle G that slopes down and away from it
// (normal along (0, 1, 1)). The tie goes to the triangle that faces the ray more directly, A, in either order;
// a rule that kept the first one tested would take G when G comes first.
TEST_F(RayMeshTest, AThickTieGoesToTheTriangleThatFacesTheRayMoreDirectly) {
  for (BOOL bSlopeFirst : {TRUE, FALSE}) {
    SCOPED_TRACE(bSlopeFirst ? "the slope first" : "the flat triangle first");
    const Vector3f avFlat[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vector3f avSlope[] = {{-1, 0.25f, 0}, {2, 0.25f, 0}, {0.25f, 1.25f, -1}};
    CCollisionMesh cm;
    cm.cm_avPositions.New(6);
    for (INDEX i = 0; i < 3; i++) {
      cm.cm_avPositions[i] = bSlopeFirst ? avSlope[i] : avFlat[i];
      cm.cm_avPositions[i + 3] = bSlopeFirst ? avFlat[i] : avSlope[i];
    }
    cm.cm_auwIndices.New(6);
    for (INDEX i = 0; i < 6; i++) cm.cm_auwIndices[i] = UWORD(i);
    cm.cm_aiTriangles.New(2);
    cm.cm_aiTriangles[0] = 0;
    cm.cm_aiTriangles[1] = 1;
    cm.cm_aNodes.New(1);
    cm.cm_aNodes[0] = {UWORD(0xC000), 0, 2, 0}; // one leaf with both triangles
    cm.cm_boxMesh = Box3f::FromCorners({-1, 0, -1}, {2, 1.25f, 1});

    cldResetRay();
    cldSetRay(0.25f, 0.25f, 5, 0, 0, -1);
    cldSetRayDistance(100);
    cldRayQueryState().rcs_fHullRadius = 0.25f;
    EXPECT_TRUE(cldRayMeshTest(&cm, nullptr, {1, 1, 1}, Matrix34f::Identity()));
    EXPECT_NEAR(cldGetRayHitDistance(), 4.75f, 1e-4f);
    Vector3f vN;
    cldGetRayHitNormal(&vN);
    EXPECT_NEAR(vN.z, 1.0f, 1e-5f);
    EXPECT_NEAR(vN.y, 0.0f, 1e-5f);
  }
  cldRayQueryState().rcs_fHullRadius = 0.0f;
}

// A mesh that shares its positions with the render mesh reads them from the locked window of its vertex
// buffer: triangle A moved up to Z = 2 there is hit at 3 from Z = 5. A window that runs past the buffer locks
// nothing, and the ray passes.
TEST_F(RayMeshTest, SharedPositionsComeFromTheRenderMeshBuffer) {
  msht_RegisterMetadata();
  CRenderMesh *prm = mshNewRenderMesh();
  // Two floats of padding, then A's corners at Z = 2.
  msht_AddVertexBuffer<FLOAT>(prm, {7, 7, 0, 0, 2, 1, 0, 2, 0, 1, 2});
  CCollisionMesh cm;
  cm.cm_bUseRenderingGeometry = TRUE;
  cm.cm_ubVtxBufferIndex = 0;
  cm.cm_ulPositionsOffset = 8;
  cm.cm_ctVertices = 3;
  cm.cm_auwIndices.New(3);
  for (INDEX i = 0; i < 3; i++) cm.cm_auwIndices[i] = UWORD(i);
  cm.cm_aiTriangles.New(1);
  cm.cm_aiTriangles[0] = 0;
  cm.cm_aNodes.New(1);
  cm.cm_aNodes[0] = {UWORD(0xC000), 0, 1, 0};
  cm.cm_boxMesh = Box3f::FromCorners({0, 0, 1}, {1, 1, 3});

  cldResetRay();
  cldSetRay(0.25f, 0.25f, 5, 0, 0, -1);
  cldSetRayDistance(100);
  EXPECT_TRUE(cldRayMeshTest(&cm, prm, {1, 1, 1}, Matrix34f::Identity()));
  EXPECT_NEAR(cldGetRayHitDistance(), 3.0f, 1e-5f);

  cm.cm_ctVertices = 4;
  cldResetRay();
  cldSetRay(0.25f, 0.25f, 5, 0, 0, -1);
  cldSetRayDistance(100);
  EXPECT_FALSE(cldRayMeshTest(&cm, prm, {1, 1, 1}, Matrix34f::Identity()));
  EXPECT_EQ(cldGetRayHitDistance(), 100.0f);
  mshDeleteRenderMesh(prm);
}

} // namespace
