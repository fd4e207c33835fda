// The collision data of a placed model instance: only the first mesh of its configuration counts, the
// instance's stretch applies, and an instance without a configuration or meshes gives nothing.

#include "engine/model/render/InstanceCollision.h"

#include "core/base/tests/CodeGuardCounter.h"
#include "engine/model/render/CollisionDebugViews.h"
#include "engine/model/render/CollisionMesh.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"
#include "engine/render/tests/DebugDrawTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CCornersSeen {
  Vector3f cs_av[3];
  INDEX cs_ai[3];
};

void CollectCorners(const Vector3f *pv0, const Vector3f *pv1, const Vector3f *pv2, INDEX i0, INDEX i1, INDEX i2, BOOL,
             CMaterialAttributes *, UBYTE, void *pUserData) {
  static_cast<std::vector<CCornersSeen> *>(pUserData)->push_back({{*pv0, *pv1, *pv2}, {i0, i1, i2}});
}

// One triangle (0,0,0) (1,0,0) (0,1,0) moved by x0 on x, in a root leaf, with one LOD and one surface that
// has material attributes; per-triangle edge flags so that the debug view shows it.
CMesh *OneTriangleMesh(FLOAT x0) {
  CMesh *pmsh = memNew<CMesh>();
  pmsh->msh_prmRender = mshNewRenderMesh();
  mshCreateLODs(pmsh->msh_prmRender, 1);
  CCollisionMesh *pcm = memNew<CCollisionMesh>();
  pmsh->msh_pcmCollision = pcm;
  pcm->cm_avPositions.New(3);
  pcm->cm_avPositions[0] = {x0, 0, 0};
  pcm->cm_avPositions[1] = {x0 + 1, 0, 0};
  pcm->cm_avPositions[2] = {x0, 1, 0};
  pcm->cm_auwIndices.New(3);
  for (INDEX i = 0; i < 3; i++) pcm->cm_auwIndices[i] = UWORD(i);
  pcm->cm_aubSurfaceIndices.New(1);
  pcm->cm_acmsSurfaces.New(1);
  pcm->cm_acmsSurfaces[0].cms_pmaAttributes = memNew<CMaterialAttributes>();
  pcm->cm_aubEdgeVtxBits.Push(0x3F);
  pcm->cm_aNodes.New(1);
  pcm->cm_aNodes[0] = {UWORD(3 << 14), 0, 1, 0};
  pcm->cm_aiTriangles.New(1);
  pcm->cm_aiTriangles[0] = 0;
  pcm->cm_boxMesh = Box3f{x0, 0, 0, x0 + 1, 1, 0};
  return pmsh;
}

// An instance of a configuration whose first mesh lies over x 0..1 and second over x 5..6.
CModelInstance *TwoMeshInstance(const Vector3f &vStretch) {
  CModelInstance *pmi = mdlNewModelInstance();
  pmi->mi_pmcConfiguration = mct_NewConfiguration({OneTriangleMesh(0.0f), OneTriangleMesh(5.0f)});
  pmi->mi_vStretch = vStretch;
  return pmi;
}

const Box3f BOX_ALL_CORNERS{-10, -10, -10, 10, 10, 10};

std::vector<CCornersSeen> CornersOf(CModelInstance *pmi, const Box3f &box = BOX_ALL_CORNERS) {
  std::vector<CCornersSeen> acs;
  TransformCollisionVertices(pmi, Matrix34f::Identity(), box, &CollectCorners, &acs);
  return acs;
}

TEST(InstanceCollisionTest, OnlyTheFirstMeshGivesTrianglesUnderTheInstancesStretch) {
  msht_RegisterMetadata();
  CModelInstance *pmi = TwoMeshInstance(Vector3f{-1, 1, 1});
  std::vector<CCornersSeen> acs = CornersOf(pmi);
  ASSERT_EQ(acs.size(), 1u);
  // Mirrored on x: corners 0, 2, 1 at (0,0,0), (0,1,0), (-1,0,0).
  EXPECT_EQ(acs[0].cs_ai[0], 0);
  EXPECT_EQ(acs[0].cs_ai[1], 2);
  EXPECT_EQ(acs[0].cs_ai[2], 1);
  EXPECT_EQ(acs[0].cs_av[1], (Vector3f{0, 1, 0}));
  EXPECT_EQ(acs[0].cs_av[2], (Vector3f{-1, 0, 0}));
  // A box around the second mesh's triangle (x 5..6) finds nothing: that mesh never takes part.
  EXPECT_TRUE(CornersOf(pmi, Box3f{4, -1, -1, 7, 2, 1}).empty());
  // Stretched by 2 on x the first triangle reaches x = 2.
  pmi->mi_vStretch = Vector3f{2, 1, 1};
  acs = CornersOf(pmi);
  ASSERT_EQ(acs.size(), 1u);
  EXPECT_EQ(acs[0].cs_av[1], (Vector3f{2, 0, 0}));
  mdlDeleteModelInstance(pmi);
}

TEST(InstanceCollisionTest, WithoutConfigurationMeshesOrAFirstMeshNothingIsGivenOrReported) {
  msht_RegisterMetadata();
  CCodeGuardCounter cgc;
  std::vector<CCornersSeen> acs;
  TransformCollisionVertices(nullptr, Matrix34f::Identity(), BOX_ALL_CORNERS, &CollectCorners, &acs);
  CModelInstance *pmi = mdlNewModelInstance();
  EXPECT_TRUE(CornersOf(pmi).empty()); // no configuration
  pmi->mi_pmcConfiguration = mct_NewConfiguration({});
  EXPECT_TRUE(CornersOf(pmi).empty()); // no meshes
  pmi->mi_pmcConfiguration = mct_NewConfiguration({nullptr, OneTriangleMesh(0.0f)});
  EXPECT_TRUE(CornersOf(pmi).empty()); // an empty first entry: the second mesh is not used instead
  EXPECT_EQ(mdlGetCollisionMeshOwner(pmi), nullptr);
  EXPECT_TRUE(acs.empty());
  EXPECT_EQ(cgc.Count(), 0);
  mdlDeleteModelInstance(pmi);
}

class InstanceCollisionViewTest : public CDebugDrawFixture {
protected:
  void SetUp() override {
    CDebugDrawFixture::SetUp();
    msht_RegisterMetadata();
  }
  void TearDown() override {
    cld_bRenderSplitPlanes = FALSE;
    mdlDeleteModelInstance(icv_pmi);
    CDebugDrawFixture::TearDown();
  }
  static std::vector<CRecordedDraw> InstanceDrawsOf(GfxPrimitive e) {
    std::vector<CRecordedDraw> ard;
    for (const CRecordedDraw &rd : s_ardDraws) {
      if (rd.rd_ePrimitive == e) ard.push_back(rd);
    }
    return ard;
  }
  CModelInstance *icv_pmi = nullptr;
};

TEST_F(InstanceCollisionViewTest, TheTriangleViewDrawsTheFirstMeshLiftedForTheStretch) {
  icv_pmi = TwoMeshInstance(Vector3f{1, 2, 1});
  mdlRenderCollisionMesh(icv_pmi, Matrix34f::Identity(), 0x80FF0000UL);
  const std::vector<CRecordedDraw> ard = InstanceDrawsOf(GFX_TRIANGLES);
  ASSERT_EQ(ard.size(), 1u);
  EXPECT_EQ(ard[0].rd_ctPrimitives, 1);
  // Vertex 1 of the first mesh, (1,0,0), lifted by 0.01 / 2 in mesh space; never the second mesh's x = 6.
  EXPECT_EQ(Position(ard[0], 1), (Vector3f{1, 0.005f, 0}));
}

TEST_F(InstanceCollisionViewTest, TheNodeViewAnswersToBothNamesAndNothingIsDrawnWithoutConfiguration) {
  // A split root over the first mesh so that the plane view has a quad to draw.
  icv_pmi = TwoMeshInstance(Vector3f{1, 1, 1});
  CCollisionMesh *pcm = icv_pmi->mi_pmcConfiguration->mc_amshMeshes[0].mshi_spMesh->msh_pcmCollision;
  pcm->cm_boxMesh = Box3f{0, 0, 0, 2, 2, 2};
  pcm->cm_aNodes.Clear();
  pcm->cm_aNodes.New(3);
  pcm->cm_aNodes[0] = {UWORD((0 << 14) | 8192), 1, 1, 0};
  pcm->cm_aNodes[1] = {UWORD(3 << 14), 0, 0, 0};
  pcm->cm_aNodes[2] = {UWORD(3 << 14), 0, 0, 0};
  cld_bRenderSplitPlanes = TRUE;
  mdlRenderCollisionMeshNodes(icv_pmi, Matrix34f::Identity());
  EXPECT_EQ(InstanceDrawsOf(GFX_QUADS).size(), 1u);
  mdlRenderCollisionMeshTree(icv_pmi, Matrix34f::Identity());
  EXPECT_EQ(InstanceDrawsOf(GFX_QUADS).size(), 2u);

  const size_t ctDraws = s_ardDraws.size();
  CModelInstance *pmiBare = mdlNewModelInstance();
  mdlRenderCollisionMesh(pmiBare, Matrix34f::Identity(), 0x80FF0000UL);
  mdlRenderCollisionMeshNodes(pmiBare, Matrix34f::Identity());
  mdlRenderCollisionMesh(nullptr, Matrix34f::Identity(), 0x80FF0000UL);
  EXPECT_EQ(s_ardDraws.size(), ctDraws);
  mdlDeleteModelInstance(pmiBare);
}

} // namespace
