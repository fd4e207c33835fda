// Rays against posed models: the nearest front-facing triangle under the placement and stretch, the query's
// minimum and best distances, the box test, mirrored models hit on their drawn faces, skinned triangles, child
// models on bones, the placeholder box, and the refusals (no query, no configuration, state in use).

#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/gfx/tests/GfxTestSupport.h"
#include "engine/model/AnimClock.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/render/ModelRayTest.h"
#include "engine/model/render/tests/ModelRenderTestSupport.h"
#include "engine/render/RenderCallOuts.h"

#include <cmath>
#include <cstring>

namespace {

// Casts rays with mdlCastRay at small models built by hand and checks the return value, the best
// distance left in the query and the hit record. The query travels by pointer: the fixture
// installs RunningQuery as the render call-out, so a cast reads its ray from g_rrq and writes a
// nearer distance back into it. A test therefore fills g_rrq through Query() before a cast,
// because a distance left by an earlier hit would hide equal or farther ones. The hit record is
// separate global state, cleared in SetUp.
CRenderRayQuery g_rrq;
CRenderRayQuery *RunningQuery() { return &g_rrq; }

// Two caps of the cube from -1 to 1: z = +1 facing +z (triangles 0, 1) and z = -1 facing -z (triangles 2,
// 3). With bWeighted every vertex hangs wholly on weight map "Lid".
CMesh *NewCapsMesh(BOOL bWeighted) {
  // Corner i and corner i + 4 share x and y, so either cap is split along the diagonal x = y. A
  // point such as (0.2, 0.3), with y above x, lies in the second triangle of its cap, and (0.5,
  // -0.5) in the first.
  const std::vector<Vector3f> av = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
  // One buffer holds three blocks in a row: positions in bytes 0 to 95, bone weights in 96 to 127
  // and bone indices in 128 to 159. The element paths below use these same offsets, so a change of
  // layout has to be made in both places.
  std::vector<UBYTE> aub(8 * 12 + 8 * 4 + 8 * 4, 0);
  std::memcpy(aub.data(), av.data(), 8 * 12);
  // The first of a vertex's four weights becomes 255, which reads as 1.0 once normalized; the
  // other three stay zero.
  for (INDEX i = 0; i < 8; i++) aub[size_t(96 + i * 4)] = 255;
  CMesh *pmsh = memNew<CMesh>();
  CRenderMesh *prm = mshNewRenderMesh();
  pmsh->msh_prmRender = prm;
  prm->rm_fCullDistance = 3e38f;
  const INDEX iVB = msht_AddVertexBuffer(prm, aub);
  // The winding gives the facing: 0, 1, 2 runs counter-clockwise seen from +z, while 4, 6, 5 runs
  // clockwise from there and so faces -z.
  const INDEX iIB = msht_AddIndexBuffer16(prm, {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6});
  mshGetVertexBuffer(prm, iVB)->Upload(0, 0);
  mshGetIndexBuffer(prm, iIB)->Upload(0, 0);
  mshCreateLODs(prm, 1);
  CRenderMeshSection *prmsec = mshAddSection(mshGetLOD(prm, 0));
  prmsec->rmsec_amsrfSurfaces.New(1);
  CRenderMeshSurface *prms = mshGetSurface(prmsec, 0);
  prms->rms_ctVertices = 8;
  prms->rms_ctTriangles = 4;
  CRenderMeshElementPath rmep;
  mshSetElementPath(rmep, RMEF_UWORD, iIB, 0);
  prms->rms_rmepIndices = rmep;
  mshSetElementPath(rmep, RMEF_FLOAT3, iVB, 0);
  prms->rms_rmepPositions = rmep;
  if (bWeighted) {
    mshSetElementPath(rmep, RMEF_UBYTE4N, iVB, 96);
    prms->rms_rmepBoneWeights = rmep;
    mshSetElementPath(rmep, RMEF_UBYTE4N, iVB, 128);
    prms->rms_rmepBoneIndices = rmep;
    // The index bytes were left at zero, so they select this first weight map.
    prms->rms_aidWeightMaps.Push(IDENT("Lid"));
  }
  return pmsh;
}

// Lifts "Lid" three units along z.
class CLidLifter : public CMotionHandler {
public:
  // The result is replaced, not added to. With the bone resting at the origin that moves the cap
  // from z = 1 to z = 4. FALSE for another envelope leaves vResult untouched.
  BOOL AdjustPositionWithLength(IDENT idEnvelope, CPositionEval &, Vector3f &vResult, FLOAT) override {
    if (idEnvelope != IDENT("Lid")) return FALSE;
    vResult = Vector3f{0, 0, 3};
    return TRUE;
  }
};

class ModelRayCastTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    msht_RegisterMetadata();
    mdlEmptyRenderState();
    mdl_bAllowAnimations = TRUE;
    // Saved before it is overwritten, so that TearDown can give later tests the call-out they
    // would otherwise have had.
    mrc_pfSaved = renGetCallOuts().rco_pfRayQueryState;
    renGetCallOuts().rco_pfRayQueryState = &RunningQuery;
    mrc_pmsh = NewCapsMesh(FALSE);
    mrc_pmc = mct_NewConfiguration({mrc_pmsh});
    mrc_pmc->mc_boxBoundingBox = Box3f{-1, -1, -1, 1, 1, 1};
    mrc_mi.mi_pmcConfiguration = mrc_pmc;
    mdlClearRayHit();
  }
  void TearDown() override {
    renGetCallOuts().rco_pfRayQueryState = mrc_pfSaved;
    mdlEmptyRenderState();
    // The members outlive TearDown, so both references to the configuration are dropped here,
    // ahead of the base fixture's own tear-down.
    mrc_mi.mi_pmcConfiguration = nullptr;
    mrc_pmc = nullptr;
    GfxRecorderFixture::TearDown();
  }
  // Replaces the whole query, so no best distance carries over from an earlier cast. The default
  // of 3e38 means that nothing has been hit yet.
  static void Query(Vector3f vOrigin, Vector3f vDirection, FLOAT fMin = 0.0f, FLOAT fBest = 3e38f) {
    g_rrq = CRenderRayQuery{vOrigin, vDirection, fMin, fBest};
  }

  CRenderRayQuery *(*mrc_pfSaved)() = nullptr;
  // Handed to mrc_pmc in SetUp and kept here only for looking into the mesh; the fixture does not
  // delete it.
  CMesh *mrc_pmsh = nullptr;
  Ptr<CModelConfiguration> mrc_pmc;
  CModelInstance mrc_mi;
};

TEST_F(ModelRayCastTest, TheNearestFrontFacingTriangleUnderThePlacementAndStretchIsHit) {
  // A quarter turn about x: model z goes to world -y, model y to world z.
  const Matrix34f mTurnX{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0};
  // fDistance is the best distance expected after the cast, so for a miss it repeats fBest;
  // iTriangle is then -1, the value of a cleared record. Distances count in lengths of the
  // direction: with (0, 0, -2) the 9 units to the cap give 4.5. Under a stretch of 2 the cap lies
  // at z = 2, which gives 8 from z = 10.
  struct Case {
    const char *strName;
    Matrix34f mPlacement;
    Vector3f vStretch, vOrigin, vDirection;
    FLOAT fMin, fBest;
    BOOL bHit;
    FLOAT fDistance;
    INDEX iTriangle;
  } cases[] = {
      {"top, upper triangle", Matrix34f::Identity(), {1, 1, 1}, {0.2f, 0.3f, 10}, {0, 0, -1}, 0, 3e38f, TRUE, 9, 1},
      {"top, lower triangle", Matrix34f::Identity(), {1, 1, 1}, {0.5f, -0.5f, 10}, {0, 0, -1}, 0, 3e38f, TRUE, 9, 0},
      {"from below", Matrix34f::Identity(), {1, 1, 1}, {0.2f, 0.3f, -10}, {0, 0, 1}, 0, 3e38f, TRUE, 9, 3},
      {"a nearer hit so far", Matrix34f::Identity(), {1, 1, 1}, {0.2f, 0.3f, 10}, {0, 0, -1}, 0, 5, FALSE, 5, -1},
      // Past the near cap only the far cap's back is left, which a one-sided test does not hit.
      {"beyond the minimum", Matrix34f::Identity(), {1, 1, 1}, {0.2f, 0.3f, 10}, {0, 0, -1}, 9.5f, 3e38f, FALSE,
       3e38f, -1},
      {"beside the box", Matrix34f::Identity(), {1, 1, 1}, {5, 5, 10}, {0, 0, -1}, 0, 3e38f, FALSE, 3e38f, -1},
      {"moved", mrt_Translation(0, 0, -5), {1, 1, 1}, {0.2f, 0.3f, 10}, {0, 0, -1}, 0, 3e38f, TRUE, 14, 1},
      {"turned", mTurnX, {1, 1, 1}, {0.2f, -10, 0.3f}, {0, 1, 0}, 0, 3e38f, TRUE, 9, 1},
      {"stretched", Matrix34f::Identity(), {2, 2, 2}, {0.4f, 0.6f, 10}, {0, 0, -1}, 0, 3e38f, TRUE, 8, 1},
      {"direction twice as long", Matrix34f::Identity(), {1, 1, 1}, {0.2f, 0.3f, 10}, {0, 0, -2}, 0, 3e38f, TRUE,
       4.5f, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    mrc_mi.mi_vStretch = c.vStretch;
    // A miss leaves the record alone, so without this the triangle of the previous case would
    // still be there.
    mdlClearRayHit();
    Query(c.vOrigin, c.vDirection, c.fMin, c.fBest);
    EXPECT_EQ(mdlCastRay(&mrc_mi, c.mPlacement, FALSE), c.bHit);
    // The tolerance grows with the expected value: 0.0009 at 9, and wide enough at 3e38 for an
    // untouched query.
    EXPECT_NEAR(g_rrq.rrq_fBestDistance, c.fDistance, 1e-4f * c.fDistance);
    EXPECT_EQ(mdlGetRayHit().mrh_iTriangle, c.iTriangle);
    // Hit or miss, a cast has to empty the entry lists and release the shared render state before
    // it returns.
    EXPECT_EQ(mdlGetModelEntryCount(), 0);
    EXPECT_FALSE(mdlIsRenderStateInUse());
  }
  EXPECT_EQ(mdlGetRenderSettings().mrss_ctMaxWeights, ModelRenderSettings().mrss_ctMaxWeights);
}

TEST_F(ModelRayCastTest, TheHitRecordNamesTheSurfaceMeshAndInstance) {
  Query({0.2f, 0.3f, 10}, {0, 0, -1});
  ASSERT_TRUE(mdlCastRay(&mrc_mi, Matrix34f::Identity(), FALSE));
  const CModelRayHit &mrh = mdlGetRayHit();
  CRenderMesh *prm = mrc_pmsh->msh_prmRender;
  EXPECT_EQ(mrh.mrh_prmMesh, prm);
  EXPECT_EQ(mrh.mrh_prmlLOD, mshGetLOD(prm, 0));
  EXPECT_EQ(mrh.mrh_prmsSurface, mshGetSurface(mshGetSection(mshGetLOD(prm, 0), 0), 0));
  EXPECT_EQ(mrh.mrh_pmiModel, &mrc_mi);
  // Clearing resets the pointers to null and the triangle to -1, since 0 is a valid triangle
  // number.
  mdlClearRayHit();
  EXPECT_EQ(mdlGetRayHit().mrh_prmMesh, nullptr);
  EXPECT_EQ(mdlGetRayHit().mrh_iTriangle, -1);
}

TEST_F(ModelRayCastTest, MirroredModelsAreHitOnTheFacesTheyShow) {
  // The ray from above always meets the cap that is drawn nearest to it, at distance 9.
  struct Case {
    Vector3f vStretch;
    Vector3f vOrigin;
    INDEX iTriangle;
  } cases[] = {
      {{1, 1, 1}, {0.2f, 0.3f, 10}, 1},
      {{-1, 1, 1}, {-0.2f, 0.3f, 10}, 1}, // the top cap, mirrored in x
      {{1, 1, -1}, {0.2f, 0.3f, 10}, 3},  // mirrored in z: the bottom cap now lies on top
      {{-1, -1, 1}, {-0.2f, -0.3f, 10}, 1},
  };
  // One negative axis reverses the winding of the triangles, and two restore it, so the facing
  // test has to follow the sign of the product. For the stretch (-1, 1, 1) the world x of -0.2 is
  // model x 0.2, which keeps the hit on triangle 1.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.vStretch.x << " " << c.vStretch.y << " " << c.vStretch.z);
    mrc_mi.mi_vStretch = c.vStretch;
    Query(c.vOrigin, {0, 0, -1});
    EXPECT_TRUE(mdlCastRay(&mrc_mi, Matrix34f::Identity(), FALSE));
    EXPECT_NEAR(g_rrq.rrq_fBestDistance, 9.0f, 1e-4f);
    EXPECT_EQ(mdlGetRayHit().mrh_iTriangle, c.iTriangle);
  }
}

TEST_F(ModelRayCastTest, RaysMeetTheSkinnedTrianglesAndSkipTheBoxOnRequest) {
  CMesh *pmsh = NewCapsMesh(TRUE);
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmsh});
  pmc->mc_boxBoundingBox = Box3f{-1, -1, -1, 1, 1, 1};
  // A single level of detail, reaching to distance 100, whose only bone has the name that the
  // mesh's weight map uses.
  pmc->mc_psklSkeletion = mrt_NewSkeleton({{100.0f, {{"Lid", ""}}}});
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  CLidLifter ll;
  mi.mi_aqAnimQueue.AddMotionHandler(&ll);
  // The lid is lifted to z = 4: a ray from z = 10 meets it at 6.
  Query({0.2f, 0.3f, 10}, {0, 0, -1});
  // The ray only has to meet the box, not hit inside it: the lifted cap at z = 4 lies outside the
  // box that ends at z = 1.
  EXPECT_TRUE(mdlCastRay(&mi, Matrix34f::Identity(), FALSE));
  EXPECT_NEAR(g_rrq.rrq_fBestDistance, 6.0f, 1e-4f);
  // Beside the unposed box the box test rejects what the posed triangles would give.
  const Matrix34f mAside = mrt_Translation(10, 0, 0);
  Query({10.2f, 0.3f, 20}, {0.0f, 0.0f, -1.0f});
  // Moved aside by 10, this box spans x from 15 to 16, and the ray runs down at x = 10.2.
  pmc->mc_boxBoundingBox = Box3f{5, 5, 5, 6, 6, 6};
  EXPECT_FALSE(mdlCastRay(&mi, mAside, FALSE));
  EXPECT_EQ(g_rrq.rrq_fBestDistance, 3e38f);
  // The last argument skips the box test. The rejected cast left the query as it was, so the same
  // ray can be used again: from z = 20 to the lid at 4 is 16.
  EXPECT_TRUE(mdlCastRay(&mi, mAside, TRUE));
  EXPECT_NEAR(g_rrq.rrq_fBestDistance, 16.0f, 1e-4f);
  // ll is declared after mi and so destroyed first; the queue must not keep its address.
  mi.mi_aqAnimQueue.RemoveMotionHandler(&ll);
}

TEST_F(ModelRayCastTest, AChildModelIsHitInItsOwnSpaceOnItsParentsBone) {
  Ptr<CModelConfiguration> pmcParent = mct_NewConfiguration({});
  // The parent has no mesh of its own, and its box is made large enough to let the ray through to
  // the child.
  pmcParent->mc_boxBoundingBox = Box3f{-10, -10, -10, 10, 10, 10};
  pmcParent->mc_psklSkeletion = mrt_NewSkeleton({{100.0f, {{"Mount", "", mrt_At(0, 0, 5)}}}});
  CModelConfigChild *pmcc = mct_AddChild(pmcParent, "Caps", mrc_pmc);
  pmcc->mcc_idTargetBone = IDENT("Mount");
  // Turned half about x, the caps swap places; stretched 2 they reach from z = 3 to z = 7.
  pmcc->mcc_qvTargetOffset = QuatVect{Quaternion4f{1, 0, 0, 0}, Vector3f{0, 0, 0}};
  pmcc->mcc_miChild.mi_vStretch = Vector3f{2, 2, 2};
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmcParent;
  // World (0.4, 0.6) is child (0.2, -0.3) after the half turn: the bottom cap, now on top, triangle 2.
  Query({0.4f, 0.6f, 10}, {0, 0, -1});
  EXPECT_TRUE(mdlCastRay(&mi, Matrix34f::Identity(), FALSE));
  // Measured in the caller's space: from z = 10 to the cap at 7 is 3, not the 1.5 it would be in
  // the child's space, which is stretched by 2.
  EXPECT_NEAR(g_rrq.rrq_fBestDistance, 3.0f, 1e-4f);
  // The record names the instance that owns the triangle, not the one passed to the cast.
  EXPECT_EQ(mdlGetRayHit().mrh_pmiModel, &pmcc->mcc_miChild);
  EXPECT_EQ(mdlGetRayHit().mrh_iTriangle, 2);
}

TEST_F(ModelRayCastTest, AModelWithoutRenderDataIsHitAsTheBoxItIsDrawnAs) {
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({memNew<CMesh>()});
  pmc->mc_boxBoundingBox = Box3f{-1, -1, -1, 1, 1, 1};
  CModelInstance mi;
  mi.mi_pmcConfiguration = pmc;
  mi.mi_vStretch = Vector3f{3, 3, 3};
  // The box from -1 to 1 of the top model's space, stretched to -3..3.
  Query({0, 0, 10}, {0, 0, -1});
  // The box test is skipped here, so the hit comes from the placeholder box itself, whose top lies
  // at z = 3.
  EXPECT_TRUE(mdlCastRay(&mi, Matrix34f::Identity(), TRUE));
  EXPECT_NEAR(g_rrq.rrq_fBestDistance, 7.0f, 1e-4f);
  // With a best distance of 6 already found, the box at 7 is too far to count.
  Query({0, 0, 10}, {0, 0, -1}, 0, 6);
  EXPECT_FALSE(mdlCastRay(&mi, Matrix34f::Identity(), TRUE));
}

TEST_F(ModelRayCastTest, WithoutAQueryAConfigurationOrTheStateNothingIsHit) {
  Query({0.2f, 0.3f, 10}, {0, 0, -1});
  // The same ray serves all the casts of this test, so the last one, which hits, shows that the
  // refusals came from the conditions set up here and not from the ray.
  renGetCallOuts().rco_pfRayQueryState = nullptr;
  EXPECT_FALSE(mdlCastRay(&mrc_mi, Matrix34f::Identity(), FALSE));
  renGetCallOuts().rco_pfRayQueryState = &RunningQuery;
  CModelInstance miEmpty;
  EXPECT_FALSE(mdlCastRay(&miEmpty, Matrix34f::Identity(), FALSE));
  EXPECT_FALSE(mdlCastRay(nullptr, Matrix34f::Identity(), FALSE));
  // A stretch of zero on one axis flattens the model and is refused as well.
  mrc_mi.mi_vStretch = Vector3f{1, 0, 1};
  EXPECT_FALSE(mdlCastRay(&mrc_mi, Matrix34f::Identity(), FALSE));
  mrc_mi.mi_vStretch = Vector3f{1, 1, 1};

  CGfxLogWatch lw;
  // Takes the render state by hand, as another model call in progress would. Both casts are
  // refused, but the warning is logged once.
  ASSERT_TRUE(mdlBeginRenderStateUse("Test"));
  EXPECT_FALSE(mdlCastRay(&mrc_mi, Matrix34f::Identity(), FALSE));
  EXPECT_FALSE(mdlCastRay(&mrc_mi, Matrix34f::Identity(), FALSE));
  mdlEndRenderStateUse();
  EXPECT_EQ(lw.Count(CMT_WARNING, "mdlCastRay was called while another model call"), 1);
  EXPECT_EQ(g_rrq.rrq_fBestDistance, 3e38f);
  EXPECT_TRUE(mdlCastRay(&mrc_mi, Matrix34f::Identity(), FALSE));
}

} // namespace

namespace {

TEST_F(ModelRayCastTest, ASurfaceWithoutPositionsIsReportedOnceAndMissed) {
  CRenderMeshSurface *prms = mshGetSurface(mshGetSection(mshGetLOD(mrc_pmsh->msh_prmRender, 0), 0), 0);
  // An empty path in place of the positions; the index path and the counts stay valid, so the
  // surface is still reached.
  prms->rms_rmepPositions = CRenderMeshElementPath();
  CCodeGuardCounter cgc;
  Query({0.2f, 0.3f, 10}, {0, 0, -1});
  EXPECT_FALSE(mdlCastRay(&mrc_mi, Matrix34f::Identity(), FALSE));
  // The first cast may report more than once, so the second is compared with this count instead of
  // with 1.
  const INDEX ctReports = cgc.Count();
  EXPECT_GE(ctReports, 1);
  EXPECT_FALSE(mdlCastRay(&mrc_mi, Matrix34f::Identity(), FALSE));
  EXPECT_EQ(cgc.Count(), ctReports);
  EXPECT_EQ(g_rrq.rrq_fBestDistance, 3e38f);
  // The state has to be released on the error path too, or later model calls would be refused.
  EXPECT_FALSE(mdlIsRenderStateInUse());
}

} // namespace

namespace {

// An editing component that claims every edit mesh and answers rays with a set value.
class CClaimingEditMeshes : public IEditMeshInterface {
public:
  void Delete(CEditMesh *pem) override { memDeleteObject(pem); }
  void Attach(CEditMesh *, CMesh *) override {}
  BOOL Query(CEditMesh *) override { return TRUE; }
  void Draw(CEditMesh *, ULONG) override {}
  // Zero stands for a miss and a non-zero answer for a hit; the counter shows how often the cast
  // asked.
  ULONG RayTest(CEditMesh *, void *) override {
    cem_ctRays++;
    return cem_ulAnswer;
  }
  void GetSourceFile(CEditMesh *, CString &) override {}
  ULONG cem_ulAnswer = 0;
  INDEX cem_ctRays = 0;
};

TEST_F(ModelRayCastTest, AClaimedEditMeshIsListedApartAndAnswersTheRayItself) {
  CClaimingEditMeshes cem;
  IEditMeshInterface *pemiOld = mshSetEditMeshInterface(&cem);
  {
    // The inner scope destroys mi and pmc while cem is still the installed interface; the old one
    // is put back only afterwards.
    CMesh *pmshEdit = NewCapsMesh(FALSE);
    pmshEdit->msh_pemEdit = memNew<CEditMesh>();
    Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmshEdit});
    pmc->mc_boxBoundingBox = Box3f{-1, -1, -1, 1, 1, 1};
    CModelInstance mi;
    mi.mi_pmcConfiguration = pmc;
    mi.mi_vStretch = Vector3f{2, 2, 2};

    mdlBeginRenderState(Matrix34f::Identity());
    mdlAddModel(&mi, nullptr, 0, 6.0f, 6.0f);
    ASSERT_EQ(mdlGetEditMeshEntryCount(), 1);
    EXPECT_EQ(mdlGetMeshEntryCount(), 0);
    // The distance passed in is divided by the stretch: 6 / 2 = 3.
    EXPECT_EQ(mdlGetEditMeshEntry(0)->reme_fDistance, 3.0f); // in the model's space
    EXPECT_EQ(mdlGetEditMeshEntry(0)->reme_pmshMesh, pmshEdit);
    mdlEmptyRenderState();

    struct Case {
      ULONG ulAnswer;
      BOOL bHit;
    } cases[] = {{0, FALSE}, {5, TRUE}};
    for (const Case &c : cases) {
      cem.cem_ulAnswer = c.ulAnswer;
      Query({0.2f, 0.3f, 10}, {0, 0, -1});
      EXPECT_EQ(mdlCastRay(&mi, Matrix34f::Identity(), FALSE), c.bHit);
      // The mesh also has triangles under this ray, yet the record stays as SetUp cleared it,
      // since the interface's answer takes the place of the triangle test.
      EXPECT_EQ(mdlGetRayHit().mrh_prmMesh, nullptr);
      EXPECT_EQ(mdlGetRayHit().mrh_iTriangle, -1);
    }
    EXPECT_EQ(cem.cem_ctRays, 2);
  }
  mshSetEditMeshInterface(pemiOld);
}

} // namespace
