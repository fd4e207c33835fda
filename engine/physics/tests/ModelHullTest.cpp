// Model hulls: rays against the collision mesh of the instance's first mesh under its stretch, the triangles
// it gives in a frame, and what an instance without a model or without collision gives.

#include "core/base/CodeGuard.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "engine/model/render/CollisionMesh.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/physics/HullKinds.h"
#include "engine/physics/RayMesh.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One triangle (x0,0,0) (x0+2,0,0) (x0,2,0) facing +Z, in a root leaf, with one LOD.
CMesh *TriangleMesh(FLOAT x0) {
  CMesh *pmsh = memNew<CMesh>();
  pmsh->msh_prmRender = mshNewRenderMesh();
  mshCreateLODs(pmsh->msh_prmRender, 1);
  CCollisionMesh *pcm = memNew<CCollisionMesh>();
  pmsh->msh_pcmCollision = pcm;
  pcm->cm_avPositions.New(3);
  pcm->cm_avPositions[0] = {x0, 0, 0};
  pcm->cm_avPositions[1] = {x0 + 2, 0, 0};
  pcm->cm_avPositions[2] = {x0, 2, 0};
  pcm->cm_auwIndices.New(3);
  for (INDEX i = 0; i < 3; i++) pcm->cm_auwIndices[i] = UWORD(i);
  pcm->cm_aubSurfaceIndices.New(1);
  pcm->cm_acmsSurfaces.New(1);
  pcm->cm_aNodes.New(1);
  pcm->cm_aNodes[0] = {UWORD(3 << 14), 0, 1, 0};
  pcm->cm_aiTriangles.New(1);
  pcm->cm_aiTriangles[0] = 0;
  pcm->cm_boxMesh = Box3f{x0, 0, 0, x0 + 2, 2, 0};
  return pmsh;
}

// A configuration whose first mesh is the triangle at x 0..2 and whose second lies at x 4..6.
CModelConfiguration *TwoMeshConfiguration() {
  CModelConfiguration *pmc = memNew<CModelConfiguration>();
  pmc->mc_amshMeshes.New(2);
  pmc->mc_amshMeshes[0].mshi_spMesh = TriangleMesh(0.0f);
  pmc->mc_amshMeshes[1].mshi_spMesh = TriangleMesh(4.0f);
  pmc->mc_boxBoundingBox = Box3f{0, 0, -1, 6, 2, 1};
  return pmc;
}

class ModelHullTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    dbgRearmCodeGuards();
    cldResetRay();
  }
  void TearDown() override {
    cldResetRay();
    for (CHull *phu : mh_aphu) memDeleteObject(phu);
    PhysicsWorldFixture::TearDown();
  }
  // A model hull standing at (10, 0, 5) with the two-mesh model under the stretch, in the current world.
  CModelHull *Place(const Vector3f &vStretch, BOOL bModel = TRUE) {
    CModelHull *phu = memNew<CModelHull>();
    mh_aphu.push_back(phu);
    if (bModel) phu->hu_pmiModel->mi_pmcConfiguration = TwoMeshConfiguration();
    phu->hu_pmiModel->mi_vStretch = vStretch;
    phu->as_qvRelPlacement = {Quaternion4f::Identity(), {10, 0, 5}};
    phu->Initialize();
    return phu;
  }
  // Straight down onto the hull's plane from z = 20.
  static BOOL CastDown(FLOAT x, FLOAT y) {
    cldResetRay();
    cldSetRay(x, y, 20, 0, 0, -1);
    cldSetRayDistance(100);
    return cldCheckRay();
  }

  std::vector<CHull *> mh_aphu;
};

TEST_F(ModelHullTest, RaysMeetTheFirstMeshUnderTheStretch) {
  struct Case {
    Vector3f c_vStretch;
    FLOAT c_x; // world x of the ray, at y = 0.5
    BOOL c_bHit;
  };
  const Case acs[] = {
      {{1, 1, 1}, 10.5f, TRUE},   // local (0.5, 0.5): inside
      {{1, 1, 1}, 12.5f, FALSE},  // local 2.5 + 0.5 past the long edge
      {{2, 1, 1}, 12.5f, TRUE},   // stretched to x 0..4: 2.5/4 + 0.5/2 inside
      {{-1, 1, 1}, 9.5f, TRUE},   // mirrored to x -2..0, still facing up
      {{-1, 1, 1}, 10.5f, FALSE}, // nothing on the positive side any more
      {{1, 1, 1}, 14.5f, FALSE},  // under the second mesh only: it never takes part
  };
  for (const Case &c : acs) {
    SCOPED_TRACE(c.c_x);
    for (CHull *phu : mh_aphu) memDeleteObject(phu);
    mh_aphu.clear();
    CModelHull *phu = Place(c.c_vStretch);
    EXPECT_EQ(CastDown(c.c_x, 0.5f), c.c_bHit);
    if (!c.c_bHit) continue;
    EXPECT_EQ(cldGetRayHitHull(), phu);
    EXPECT_NEAR(cldGetRayHitDistance(), 15.0f, 1e-4f);
    Vector3f vNormal;
    cldGetRayHitNormal(&vNormal);
    EXPECT_NEAR(vNormal.z, 1.0f, 1e-5f);
  }
}

TEST_F(ModelHullTest, WithoutAModelOrCollisionNothingIsHitOrReported) {
  CCodeGuardCounter cgc;
  CModelHull *phuBare = Place({1, 1, 1}, FALSE);
  EXPECT_FALSE(CastDown(10.0f, 0.0f));
  EXPECT_FALSE(phuBare->TestRay());
  CModelHull *phuNoCollision = Place({1, 1, 1});
  CMesh *pmsh = phuNoCollision->hu_pmiModel->mi_pmcConfiguration->mc_amshMeshes[0].mshi_spMesh.Get();
  memDelete(pmsh->msh_pcmCollision);
  pmsh->msh_pcmCollision = nullptr;
  EXPECT_FALSE(CastDown(10.5f, 0.5f));
  EXPECT_FALSE(cldRayMeshTest(static_cast<CModelInstance *>(nullptr), Matrix34f::Identity()));
  CStaticStackArray<Vector3f> av;
  phuBare->CollectTriangles(Matrix34f::Identity(), nullptr, av);
  EXPECT_EQ(av.Count(), 0);
  EXPECT_EQ(cgc.Count(), 0);
}

TEST_F(ModelHullTest, TrianglesComeInTheFrameAndAppendToWhatIsThere) {
  CModelHull *phu = Place({1, 1, 1});
  // A frame at (10, 0, 0): the hull stands 5 above it.
  const Matrix34f mFrame{1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0};
  CStaticStackArray<Vector3f> av;
  av.Push(Vector3f{7, 7, 7});
  const Box3f boxAround{-1, -1, 4, 3, 3, 6};
  phu->CollectTriangles(mFrame, &boxAround, av);
  ASSERT_EQ(av.Count(), 4);
  EXPECT_EQ(av[0], (Vector3f{7, 7, 7}));
  EXPECT_EQ(av[1], (Vector3f{0, 0, 5}));
  EXPECT_EQ(av[2], (Vector3f{2, 0, 5}));
  EXPECT_EQ(av[3], (Vector3f{0, 2, 5}));
  // A box above the plane, and one around the second mesh (x 4..6), give nothing.
  const Box3f boxAbove{-1, -1, 7, 3, 3, 8};
  const Box3f boxSecond{3.5f, -1, 4, 7, 3, 6};
  phu->CollectTriangles(mFrame, &boxAbove, av);
  phu->CollectTriangles(mFrame, &boxSecond, av);
  EXPECT_EQ(av.Count(), 4);
}

TEST_F(ModelHullTest, TheTemplateMakesAHullWithItsOwnInstanceAndTheBoxFollowsTheStretch) {
  CModelHullTemplate mht;
  CHull *phu = mht.CreateHull(nullptr, 1.0f, nullptr);
  CModelHull *pmhu = dynamic_cast<CModelHull *>(phu);
  ASSERT_NE(pmhu, nullptr);
  EXPECT_NE(pmhu->hu_pmiModel, nullptr);
  memDeleteObject(phu);
  CModelHull *phuPlaced = Place({2, 1, 1});
  Box3f box;
  phuPlaced->GetBoundingBox(&box);
  EXPECT_EQ(box, (Box3f{10, 0, 4, 22, 2, 6}));
}

} // namespace
