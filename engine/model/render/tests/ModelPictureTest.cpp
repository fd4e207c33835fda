// A bar skinned over two bones drawn on the software canvas with the default shader: straight at rest, and
// with the upper bone turned a quarter about the joint, skinned by the vertex-program stand-in and by the
// processor; first from a posed render state filled by hand, then as a model that RenderModel poses from an
// animation set. The pictures are saved as TGA (in the folder that TELMORA_TEST_SCREENS names, else in the
// test's temporary folder).

#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/render/tests/DefaultShaderTestSupport.h"

#include "engine/gfx/GfxStateCache.h"
#include "engine/model/AnimClock.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/ModelRenderer.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/SurfaceDrawing.h"
#include "engine/model/render/tests/ModelRenderTestSupport.h"
#include "engine/model/tests/AnimTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Model space to canvas pixels: 8 pixels a unit, y up the canvas, the bar's foot at (32, 28).
const Matrix34f BAR_PLACEMENT{8, 0, 0, 32, 0, -8, 0, 28, 0, 0, 0.1f, 0.5f};

// The bar: x from -0.5 to 0.5, its lower half (y 0..1) on bone 0 and its upper half (y 1..2) on bone 1, each
// half a quad of its own vertices so that the joint row can part.
CRenderMesh *NewBarMesh() {
  struct Vertex {
    Vector3f v;
    UBYTE aubBones[4];
  };
  const Vertex avtx[8] = {
      {{-0.5f, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 1, 0}, {0, 0, 0, 0}},
      {{-0.5f, 1, 0}, {0, 0, 0, 0}}, {{-0.5f, 1, 0}, {1, 1, 1, 1}}, {{0.5f, 1, 0}, {1, 1, 1, 1}},
      {{0.5f, 2, 0}, {1, 1, 1, 1}},  {{-0.5f, 2, 0}, {1, 1, 1, 1}},
  };
  std::vector<UBYTE> aub(8 * 12 + 8 * 4 + 8 * 4, 0);
  for (size_t i = 0; i < 8; i++) {
    std::memcpy(&aub[i * 12], &avtx[i].v, 12);
    aub[96 + i * 4] = 255; // the whole weight on the first bone byte
    std::memcpy(&aub[128 + i * 4], avtx[i].aubBones, 4);
  }
  CRenderMesh *prm = mshNewRenderMesh();
  const INDEX iVB = msht_AddVertexBuffer(prm, aub);
  // Both windings, so that the bar shows whichever way the placement turns it.
  const INDEX iIB =
      msht_AddIndexBuffer16(prm, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 2, 1, 0, 3, 2, 0, 6, 5, 4, 7, 6, 4});
  mshGetVertexBuffer(prm, iVB)->Upload(0, 0);
  mshGetIndexBuffer(prm, iIB)->Upload(0, 0);
  mshCreateLODs(prm, 1);
  CRenderMeshSection *prmsec = mshAddSection(mshGetLOD(prm, 0));
  prmsec->rmsec_amsrfSurfaces.New(1);
  CRenderMeshSurface *prms = mshGetSurface(prmsec, 0);
  prms->rms_ctVertices = 8;
  prms->rms_ctTriangles = 8;
  mshSetElementPath(prms->rms_rmepIndices, RMEF_UWORD, iIB, 0);
  mshSetElementPath(prms->rms_rmepPositions, RMEF_FLOAT3, iVB, 0);
  mshSetElementPath(prms->rms_rmepBoneWeights, RMEF_UBYTE4N, iVB, 96);
  mshSetElementPath(prms->rms_rmepBoneIndices, RMEF_UBYTE4N, iVB, 128);
  prms->rms_aidWeightMaps.Push(IDENT("Hip"));
  prms->rms_aidWeightMaps.Push(IDENT("Knee"));
  return prm;
}

class ModelPictureTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    dstEngineModule();
    shaStartDefaultShader();
    shaClearInputArrays();
    gfxClearDrawPort(GFX_DEPTH_BUFFER, 0, 1.0f, 0);
    mpt_prm = NewBarMesh();
  }
  void TearDown() override {
    mdlEmptyRenderState();
    mdlRestoreRenderSettings(ModelRenderSettings());
    mshDeleteRenderMesh(mpt_prm);
    shaClearInputArrays();
    shaEndDefaultShader();
    gfxSetModelMatrix(Matrix34f::Identity());
    CSoftwareCanvasFixture::TearDown();
  }

  // The bar's render state, posed: bone 1 turned by the angle (a multiple of a quarter) about the joint.
  void FillBar(BOOL bBent) {
    mdlEmptyRenderState();
    ModelRenderState &mrs = mdlGetRenderState();
    mrs.mrs_armeModels.Push(RenderModelEntry());
    RenderModelEntry rme;
    rme.rme_iParentEntry = 0;
    rme.rme_iParentBone = 0;
    rme.rme_iFirstMesh = 0;
    rme.rme_ctMeshes = 1;
    rme.rme_iFirstBone = 1;
    rme.rme_ctBones = 2;
    rme.rme_bAnimated = TRUE;
    rme.rme_pmiModel = &mpt_mi;
    rme.rme_mPlacement = BAR_PLACEMENT;
    mrs.mrs_armeModels.Push(rme);
    RenderMeshEntry rmhe;
    rmhe.rmhe_iModelEntry = 1;
    rmhe.rmhe_ctSurfaces = 1;
    rmhe.rmhe_prmMesh = mpt_prm;
    rmhe.rmhe_prmlLOD = mshGetLOD(mpt_prm, 0);
    mrs.mrs_armheMeshes.Push(rmhe);
    RenderSurfaceEntry rse;
    rse.rse_ctWeightMaps = 2;
    rse.rse_prmsSurface = mshGetSurface(mshGetSection(mshGetLOD(mpt_prm, 0), 0), 0);
    mrs.mrs_arseSurfaces.Push(rse);
    mrs.mrs_amBonePalette.Push(Matrix34f::Identity());
    // A quarter turn about z through the joint (0, 1, 0): (x, y) goes to (1 - y, x + 1).
    mrs.mrs_amBonePalette.Push(bBent ? Matrix34f{0, -1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0} : Matrix34f::Identity());
  }

  void Draw(BOOL bBent, BOOL bHardware) {
    gfuClearDrawPort(PAPER);
    gfxClearDrawPort(GFX_DEPTH_BUFFER, 0, 1.0f, 0);
    FillBar(bBent);
    mdlGetRenderSettings().mrss_bHardwareSkinning = bHardware;
    mdlRenderModelEntries();
    mdlEmptyRenderState();
  }

  void Save(const std::string &strName) const { SaveCanvas("ModelRenderer." + strName); }

  std::vector<COLOR> Pixels() const {
    std::vector<COLOR> acol;
    for (PIX y = 0; y < CANVAS_HEIGHT; y++) {
      for (PIX x = 0; x < CANVAS_WIDTH; x++) acol.push_back(Pixel(x, y));
    }
    return acol;
  }

  CRenderMesh *mpt_prm = nullptr;
  CModelInstance mpt_mi;
};

TEST_F(ModelPictureTest, TheUpperHalfFollowsItsBoneAndTheLowerHalfStays) {
  for (BOOL bHardware : {TRUE, FALSE}) {
    const std::string strSkin = bHardware ? "Program" : "Processor";
    Draw(FALSE, bHardware);
    Save("BarAtRest" + strSkin);
    const std::vector<COLOR> acolRest = Pixels();
    // At rest the bar stands from row 28 (its foot) up to row 12 (two units up), columns 28 to 36: the column
    // above the joint (row 20) is covered, the space to the left of the joint is not.
    for (PIX y : {14, 17}) EXPECT_NE(Pixel(34, y), PAPER) << strSkin << " " << y;
    EXPECT_EQ(Pixel(32, 8), PAPER);
    EXPECT_EQ(Pixel(26, 18), PAPER) << strSkin;

    Draw(TRUE, bHardware);
    Save("BarBent" + strSkin);
    const std::vector<COLOR> acolBent = Pixels();
    // Bent, the upper half lies to the left of the joint: model x from -1 to 0 at y 0.5 to 1.5, that is
    // columns 24 to 32 and rows 16 to 24 on the canvas; the column above the joint is free.
    for (PIX y : {14, 17}) EXPECT_EQ(Pixel(34, y), PAPER) << strSkin << " " << y;
    EXPECT_NE(Pixel(26, 18), PAPER) << strSkin;
    EXPECT_NE(Pixel(26, 22), PAPER) << strSkin;
    // The lower half away from the joint is drawn alike in both pictures.
    for (PIX y = 26; y < CANVAS_HEIGHT; y++) {
      for (PIX x = 0; x < CANVAS_WIDTH; x++) {
        EXPECT_EQ(acolBent[size_t(y * CANVAS_WIDTH + x)], acolRest[size_t(y * CANVAS_WIDTH + x)])
            << strSkin << " " << x << ", " << y;
      }
    }
  }
}

// The same bar as a model: a configuration of the bar's mesh and a skeleton of two bones, "Hip" at the foot
// and "Knee" at the joint, drawn by RenderModel at rest and while an animation set turns the knee a quarter.
TEST_F(ModelPictureTest, RenderModelBendsTheBarByItsAnimation) {
  mdlStartModelCache();
  atSetClock(1.0);
  CMesh *pmsh = memNew<CMesh>();
  pmsh->msh_prmRender = mpt_prm;
  mpt_prm = nullptr; // the mesh owns it now
  Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmsh});
  pmc->mc_psklSkeletion = mrt_NewSkeleton({{1000.0f, {{"Hip", ""}, {"Knee", "Hip", mrt_At(0, 1, 0)}}}});
  mdlComputeFadeDistances(pmc);
  CAnimation *pan = atNewAnimation("Bend", 0, 1, 10.0f);
  const Quaternion4f qQuarter{0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};
  atAddEnvelope<CQuatAnimEnvelope, Quaternion4f>(*pan, "Knee", {{0, qQuarter}, {1, qQuarter}});
  Ptr<CAnimSet> pas = atNewSet({pan});
  atSetHostSets(*pmc->mc_pmahAnimHost, {pas.Get()});
  CModelInstance *pmiRest = mdlNewModelInstance();
  pmiRest->mi_pmcConfiguration = pmc;
  CModelInstance *pmiBent = mdlNewModelInstance();
  pmiBent->mi_pmcConfiguration = pmc;
  CAnimQueue &aq = pmiBent->mi_aqAnimQueue;
  aq.PlayAnimation(aq.NewPlayedList(0.0f), IDENT("Bend"), 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);

  const INDEX bSavedHardware = mdl_bHardwareSkinning;
  for (BOOL bHardware : {TRUE, FALSE}) {
    const std::string strSkin = bHardware ? "Program" : "Processor";
    mdl_bHardwareSkinning = bHardware;
    gfuClearDrawPort(PAPER);
    gfxClearDrawPort(GFX_DEPTH_BUFFER, 0, 1.0f, 0);
    RenderModel(pmiRest, BAR_PLACEMENT, 0.0f, FALSE);
    Save("ModelAtRest" + strSkin);
    const std::vector<COLOR> acolRest = Pixels();
    for (PIX y : {14, 17}) EXPECT_NE(Pixel(34, y), PAPER) << strSkin << " " << y;
    EXPECT_EQ(Pixel(26, 18), PAPER) << strSkin;

    gfuClearDrawPort(PAPER);
    gfxClearDrawPort(GFX_DEPTH_BUFFER, 0, 1.0f, 0);
    RenderModel(pmiBent, BAR_PLACEMENT, 0.0f, FALSE);
    Save("ModelBent" + strSkin);
    const std::vector<COLOR> acolBent = Pixels();
    for (PIX y : {14, 17}) EXPECT_EQ(Pixel(34, y), PAPER) << strSkin << " " << y;
    EXPECT_NE(Pixel(26, 18), PAPER) << strSkin;
    EXPECT_NE(Pixel(26, 22), PAPER) << strSkin;
    for (PIX y = 26; y < CANVAS_HEIGHT; y++) {
      for (PIX x = 0; x < CANVAS_WIDTH; x++) {
        EXPECT_EQ(acolBent[size_t(y * CANVAS_WIDTH + x)], acolRest[size_t(y * CANVAS_WIDTH + x)])
            << strSkin << " " << x << ", " << y;
      }
    }
  }
  mdl_bHardwareSkinning = bSavedHardware;
  mdlDeleteModelInstance(pmiRest);
  mdlDeleteModelInstance(pmiBent);
  atSetHostSets(*pmc->mc_pmahAnimHost, {});
  pmc = nullptr;
  mdlEndModelCache();
}

} // namespace
