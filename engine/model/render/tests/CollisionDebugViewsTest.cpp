// Collision debug views on the recording table: the triangle view's lift, colours, selection and facing, and
// the node view's split planes, single-node boxes and boxes of trees laid out otherwise.

#include "engine/model/render/CollisionDebugViews.h"

#include "engine/model/render/tests/MeshTestSupport.h"
#include "engine/render/tests/DebugDrawTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CollisionDebugViewsTest : public CDebugDrawFixture {
protected:
  void SetUp() override {
    CDebugDrawFixture::SetUp();
    msht_RegisterMetadata();
    gfxFunctionTable.gfxFrontFace = [](GfxPolyFace e) { CGfxRecorder::Record("FrontFace", nullptr, {e}); };
  }
  void TearDown() override {
    cld_bRenderSingleCollisionMeshNode = FALSE;
    cld_iCollisionMeshNodeToRender = 0;
    cld_bRenderSplitPlanes = FALSE;
    msht_DeleteMesh(cdv_pmsh);
    CDebugDrawFixture::TearDown();
  }

  // Box (0,0,0)-(4,4,4), the root split at x = 2 owning triangle 0, the low child triangles 1 and 0, the
  // high child triangle 2 (whose surface byte is past the surfaces). Surface 0 has material attributes,
  // surface 1 none.
  CCollisionMesh &BuildMesh() {
    cdv_pmsh = memNew<CMesh>();
    CCollisionMesh *pcm = memNew<CCollisionMesh>();
    cdv_pmsh->msh_pcmCollision = pcm;
    const Vector3f av[9] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                            {0, 1, 1}, {3, 0, 0}, {4, 0, 0}, {3, 1, 0}};
    pcm->cm_avPositions.New(9);
    for (INDEX i = 0; i < 9; i++) pcm->cm_avPositions[i] = av[i];
    pcm->cm_auwIndices.New(9);
    for (INDEX i = 0; i < 9; i++) pcm->cm_auwIndices[i] = UWORD(i);
    pcm->cm_aubSurfaceIndices.New(3);
    pcm->cm_aubSurfaceIndices[1] = 1;
    pcm->cm_aubSurfaceIndices[2] = 5;
    pcm->cm_acmsSurfaces.New(2);
    pcm->cm_acmsSurfaces[0].cms_pmaAttributes = memNew<CMaterialAttributes>();
    for (INDEX i = 0; i < 3; i++) pcm->cm_aubEdgeVtxBits.Push(0x3F);
    pcm->cm_boxMesh = Box3f{0, 0, 0, 4, 4, 4};
    pcm->cm_aNodes.New(3);
    pcm->cm_aNodes[0] = {UWORD((0 << 14) | 8192), 1, 1, 0};
    pcm->cm_aNodes[1] = {UWORD(3 << 14), 0, 2, 1};
    pcm->cm_aNodes[2] = {UWORD(3 << 14), 0, 1, 3};
    pcm->cm_aiTriangles.New(4);
    const INDEX aiRuns[4] = {0, 1, 0, 2};
    for (INDEX i = 0; i < 4; i++) pcm->cm_aiTriangles[i] = aiRuns[i];
    return *pcm;
  }

  static std::vector<CRecordedDraw> DrawsOf(GfxPrimitive e) {
    std::vector<CRecordedDraw> ard;
    for (const CRecordedDraw &rd : s_ardDraws) {
      if (rd.rd_ePrimitive == e) ard.push_back(rd);
    }
    return ard;
  }

  CMesh *cdv_pmsh = nullptr;
};

const COLOR COL_MATERIAL = 0x80FF0000UL;

TEST_F(CollisionDebugViewsTest, TrianglesAreLiftedAndColouredBySurface) {
  BuildMesh();
  cldRenderMeshCollision(cdv_pmsh, Vector3f{1, 2, 1}, Matrix34f::Identity(), COL_MATERIAL);
  const std::vector<CRecordedDraw> ard = DrawsOf(GFX_TRIANGLES);
  ASSERT_EQ(ard.size(), 1u);
  const CRecordedDraw &rd = ard[0];
  // Every tree entry: triangle 0 twice (root and low child).
  EXPECT_EQ(rd.rd_ctPrimitives, 4);
  EXPECT_EQ(rd.rd_eShader, GFU_SHD_POS_COL);
  EXPECT_EQ(Position(rd, 2).y, 1.005f); // vertex 2 of triangle 0, lifted by 0.01 / 2
  EXPECT_EQ(Position(rd, 0).y, 0.005f);
  const CRecordedStream &rsColors = rd.rd_mapStreams.at(GFU_SSI_COL);
  const COLOR acolExpected[4] = {COL_MATERIAL, CLD_NO_MATERIAL_COLOR, COL_MATERIAL, CLD_BAD_SURFACE_COLOR};
  for (INDEX iTri = 0; iTri < 4; iTri++) {
    for (INDEX iCorner = 0; iCorner < 3; iCorner++) EXPECT_EQ(rsColors.Color(iTri * 3 + iCorner), acolExpected[iTri]);
  }
  EXPECT_EQ(CGfxRecorder::Count("FrontFace"), 0);
}

TEST_F(CollisionDebugViewsTest, TheLiftShrinksWithTheStretchEitherWay) {
  const struct {
    FLOAT fStretchY, fLift;
  } cases[] = {{2.0f, 0.005f}, {0.5f, 0.005f}, {1.0f, 0.01f}, {-4.0f, -0.0025f}, {0.0f, 0.0f}};
  for (const auto &c : cases) EXPECT_FLOAT_EQ(cldGetCollisionLift(c.fStretchY), c.fLift) << c.fStretchY;
}

TEST_F(CollisionDebugViewsTest, WithoutEdgeFlagsNothingIsDrawn) {
  BuildMesh().cm_aubEdgeVtxBits.Clear();
  cldRenderMeshCollision(cdv_pmsh, Vector3f{1, 1, 1}, Matrix34f::Identity(), COL_MATERIAL);
  EXPECT_TRUE(s_ardDraws.empty());
}

TEST_F(CollisionDebugViewsTest, TheSingleNodeModeSelectsOneRunOrAllWhenTheNodeIsNone) {
  BuildMesh();
  cld_bRenderSingleCollisionMeshNode = TRUE;
  const struct {
    INDEX iNode;
    INDEX ctTriangles;
  } cases[] = {{1, 2}, {2, 1}, {3, 4}, {-1, 4}};
  for (const auto &c : cases) {
    s_ardDraws.clear();
    cld_iCollisionMeshNodeToRender = c.iNode;
    cldRenderMeshCollision(cdv_pmsh, Vector3f{1, 1, 1}, Matrix34f::Identity(), COL_MATERIAL);
    const std::vector<CRecordedDraw> ard = DrawsOf(GFX_TRIANGLES);
    ASSERT_EQ(ard.size(), 1u) << c.iNode;
    EXPECT_EQ(ard[0].rd_ctPrimitives, c.ctTriangles) << c.iNode;
  }
  // A node that is none: the node view draws nothing either.
  s_ardDraws.clear();
  cld_iCollisionMeshNodeToRender = 3;
  cld_bRenderSplitPlanes = TRUE;
  cldRenderMeshCollisionNodes(cdv_pmsh, Vector3f{1, 1, 1}, Matrix34f::Identity());
  EXPECT_TRUE(s_ardDraws.empty());
}

TEST_F(CollisionDebugViewsTest, AMirroredInstanceFlipsTheFrontFaceAroundItsDraw) {
  BuildMesh();
  cldRenderMeshCollision(cdv_pmsh, Vector3f{1, 1, -1}, Matrix34f::Identity(), COL_MATERIAL);
  std::vector<std::string> astrOrder;
  for (const CGfxCall &gc : CGfxRecorder::gr_aCalls) {
    if (gc.gc_strName == "FrontFace" || gc.gc_strName == "DrawPrimitives") astrOrder.push_back(gc.gc_strName);
  }
  EXPECT_EQ(astrOrder, (std::vector<std::string>{"FrontFace", "DrawPrimitives", "FrontFace"}));
  for (const CGfxCall &gc : CGfxRecorder::Calls("FrontFace")) EXPECT_EQ(gc.gc_asqArgs[0], GFX_FLIP);
  // The stretch scales the model matrix's third column.
  EXPECT_EQ(gfx_scState.sc_mModel.m22, -1.0f);
}

TEST_F(CollisionDebugViewsTest, SplitPlanesAreQuadsAtTheSplitWithTheNodesAlpha) {
  BuildMesh();
  cld_bRenderSplitPlanes = TRUE;
  cldRenderMeshCollisionNodes(cdv_pmsh, Vector3f{1, 1, 1}, Matrix34f::Identity());
  const std::vector<CRecordedDraw> ardQuads = DrawsOf(GFX_QUADS);
  ASSERT_EQ(ardQuads.size(), 1u); // only the root is split
  const CRecordedDraw &rd = ardQuads[0];
  EXPECT_EQ(rd.rd_colShader, 0x40FF7F3FUL); // owns triangles; alpha 0x40 for node 0
  // p3, p2, p1, p0 with p0 at the minimum of y and z.
  const Vector3f avExpected[4] = {{2, 4, 0}, {2, 4, 4}, {2, 0, 4}, {2, 0, 0}};
  for (INDEX i = 0; i < 4; i++) EXPECT_EQ(Position(rd, i), avExpected[i]) << i;
  EXPECT_EQ(DrawsOf(GFX_LINES).size(), 4u);
  EXPECT_EQ(cldGetNodeFillAlpha(60), 0x30);
  EXPECT_EQ(cldGetNodeFillAlpha(1), 0x44);
}

TEST_F(CollisionDebugViewsTest, ASingleNodeShowsItsBoxAtItsCentre) {
  BuildMesh();
  cld_bRenderSingleCollisionMeshNode = TRUE;
  cld_iCollisionMeshNodeToRender = 2;
  cldRenderMeshCollisionNodes(cdv_pmsh, Vector3f{1, 1, 1}, Matrix34f::Identity());
  // The high child's box, x 2..4: centred at (3, 2, 2), drawn 0.99 of its size.
  EXPECT_EQ(gfx_scState.sc_mModel.GetTranslation(), (Vector3f{3, 2, 2}));
  const std::vector<CRecordedDraw> ard = DrawsOf(GFX_QUADS);
  ASSERT_EQ(ard.size(), 1u);
  FLOAT fMaxX = 0, fMaxY = 0;
  for (INDEX i = 0; i < VertexCount(ard[0]); i++) {
    fMaxX = std::max(fMaxX, Position(ard[0], i).x);
    fMaxY = std::max(fMaxY, Position(ard[0], i).y);
  }
  EXPECT_FLOAT_EQ(fMaxX, 0.99f);
  EXPECT_FLOAT_EQ(fMaxY, 1.98f);
}

TEST_F(CollisionDebugViewsTest, NodeBoxesFollowTheTreeWhateverItsLayout) {
  CCollisionMesh &cm = BuildMesh();
  // The root's children at 3 and 4; nodes 1 and 2 hang nowhere.
  cm.cm_aNodes.Clear();
  cm.cm_aNodes.New(5);
  cm.cm_aNodes[0] = {UWORD((1 << 14) | 4096), 3, 1, 0};
  for (INDEX i = 1; i < 5; i++) cm.cm_aNodes[i] = {UWORD(3 << 14), 0, 0, 0};
  cld_bRenderSingleCollisionMeshNode = TRUE;
  cld_iCollisionMeshNodeToRender = 4;
  cldRenderMeshCollisionNodes(cdv_pmsh, Vector3f{1, 1, 1}, Matrix34f::Identity());
  // Node 4 is above y = 1: its box is y 1..4, centred at y 2.5.
  EXPECT_EQ(gfx_scState.sc_mModel.GetTranslation(), (Vector3f{2, 2.5f, 2}));
  s_ardDraws.clear();
  cld_iCollisionMeshNodeToRender = 1; // not reached from the root: no box to show
  cldRenderMeshCollisionNodes(cdv_pmsh, Vector3f{1, 1, 1}, Matrix34f::Identity());
  EXPECT_TRUE(s_ardDraws.empty());
}

} // namespace
