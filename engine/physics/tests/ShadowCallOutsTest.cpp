// What collision answers the model shadows through rendering's call-outs: the blob's ray against the world's
// hulls, the hulls near a box, and what a receiver needs of a model hull.

#include "engine/model/render/CollisionMesh.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/physics/HullKinds.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/tests/PhysicsTestSupport.h"
#include "engine/render/RenderCallOuts.h"

#include <gtest/gtest.h>

namespace {

// A model hull at (10, 0, 5) whose model is one triangle (0,0,0) (2,0,0) (0,2,0) facing +z.
class ShadowCallOutsTest : public PhysicsWorldFixture {
protected:
  // Builds the model from the inside out: collision mesh, mesh, configuration, then hull.
  // Initialize comes last, so the hull enters the world with its model, category and placement
  // already set.
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    cldResetRay();
    CMesh *pmsh = memNew<CMesh>();
    pmsh->msh_prmRender = mshNewRenderMesh();
    mshCreateLODs(pmsh->msh_prmRender, 1);
    CCollisionMesh *pcm = memNew<CCollisionMesh>();
    pmsh->msh_pcmCollision = pcm;
    pcm->cm_avPositions.New(3);
    pcm->cm_avPositions[0] = {0, 0, 0};
    pcm->cm_avPositions[1] = {2, 0, 0};
    pcm->cm_avPositions[2] = {0, 2, 0};
    pcm->cm_auwIndices.New(3);
    for (INDEX i = 0; i < 3; i++)
      pcm->cm_auwIndices[i] = UWORD(i);
    pcm->cm_aubSurfaceIndices.New(1);
    pcm->cm_acmsSurfaces.New(1);
    pcm->cm_aNodes.New(1);
    // 3 << 14 sets the two top bits of the word, which marks a leaf; it holds one triangle, and
    // its run starts at entry 0 of cm_aiTriangles.
    pcm->cm_aNodes[0] = {UWORD(3 << 14), 0, 1, 0};
    pcm->cm_aiTriangles.New(1);
    pcm->cm_aiTriangles[0] = 0;
    pcm->cm_boxMesh = Box3f{0, 0, 0, 2, 2, 0};
    CModelConfiguration *pmc = memNew<CModelConfiguration>();
    pmc->mc_amshMeshes.New(1);
    pmc->mc_amshMeshes[0].mshi_spMesh = pmsh;
    // Unlike the flat mesh box, this one has depth; moved by the hull's placement it spans (10, 0,
    // 4) to (12, 2, 6).
    pmc->mc_boxBoundingBox = Box3f{0, 0, -1, 2, 2, 1};
    sco_phu = memNew<CModelHull>();
    // A new hull already has its model instance, so only the configuration is filled in.
    sco_phu->hu_pmiModel->mi_pmcConfiguration = pmc;
    sco_phu->hu_idCategory = IDENT("solid");
    sco_phu->as_qvRelPlacement = {Quaternion4f::Identity(), {10, 0, 5}};
    sco_phu->Initialize();
  }
  void TearDown() override {
    cldResetRay();
    // The hull is deleted while the world is still current, before the base fixture lets go of it.
    memDeleteObject(sco_phu);
    PhysicsWorldFixture::TearDown();
  }
  CModelHull *sco_phu = nullptr;
};

TEST_F(ShadowCallOutsTest, TheShadowRayHitsTheNearestHullWithinItsLength) {
  const CRenderCallOuts &rco = renGetCallOuts();
  ASSERT_NE(rco.rco_pfCastShadowRay, nullptr);
  struct Case {
    FLOAT fLength;
    FLOAT fX;
    // The rays start at Z = 20 and the triangle lies at Z = 5, so a hit needs a length of 15: 100
    // reaches it and 10 stops at Z = 10. X = 13 passes beside the triangle, which ends at X = 12.
    BOOL bHit;
  } cases[] = {{100.0f, 10.5f, TRUE}, {10.0f, 10.5f, FALSE}, {100.0f, 13.0f, FALSE}};
  for (const Case &c : cases) {
    // The starting -1 matches no expected coordinate, so a hit reported without writing the point
    // fails below.
    Vector3f vHit{-1, -1, -1}, vNormal;
    const BOOL bHit = rco.rco_pfCastShadowRay(Vector3f{c.fX, 0.5f, 20.0f}, Vector3f{0, 0, -1}, c.fLength,
                                              nullptr, IDENT("shadow"), vHit, vNormal);
    EXPECT_EQ(bHit, c.bHit) << c.fLength << " " << c.fX;
    if (!c.bHit) continue;
    EXPECT_NEAR(vHit.x, c.fX, 1e-4f);
    EXPECT_NEAR(vHit.y, 0.5f, 1e-4f);
    EXPECT_NEAR(vHit.z, 5.0f, 1e-4f);
    EXPECT_NEAR(vNormal.z, 1.0f, 1e-5f);
  }
}

TEST_F(ShadowCallOutsTest, HullsNearABoxAndWhatAReceiverReadsOfThem) {
  const CRenderCallOuts &rco = renGetCallOuts();
  ASSERT_NE(rco.rco_pfGetHullsNearBox, nullptr);
  ASSERT_NE(rco.rco_pfGetModelHullInfo, nullptr);
  CStaticStackArray<CHull *> aphu;
  // This box overlaps the hull's from X = 10 to 11; the second one lies hundreds of units away.
  rco.rco_pfGetHullsNearBox(aphu, Box3f{9, -1, 4, 11, 1, 6});
  ASSERT_EQ(aphu.Count(), 1);
  EXPECT_EQ(aphu[0], sco_phu);
  // Empties the array by hand, so that the hull found by the first search cannot be counted in the
  // second.
  aphu.ssa_ctUsed = 0;
  rco.rco_pfGetHullsNearBox(aphu, Box3f{500, -1, 500, 510, 1, 510});
  EXPECT_EQ(aphu.Count(), 0);

  IDENT idCategory;
  CModelInstance *pmi = nullptr;
  QuatVect qv = QuatVect::Identity();
  ASSERT_TRUE(rco.rco_pfGetModelHullInfo(sco_phu, idCategory, pmi, qv));
  EXPECT_EQ(idCategory, IDENT("solid"));
  EXPECT_EQ(pmi, sco_phu->hu_pmiModel);
  EXPECT_EQ(qv.v, (Vector3f{10, 0, 5}));
  // A hull of another class has no model to report, so the call must answer FALSE for it, as it
  // does for null.
  CTestHull th;
  EXPECT_FALSE(rco.rco_pfGetModelHullInfo(&th, idCategory, pmi, qv));
  EXPECT_FALSE(rco.rco_pfGetModelHullInfo(nullptr, idCategory, pmi, qv));
}

} // namespace
