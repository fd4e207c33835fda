// A model and a background viewer drawn through the frame driver on the software canvas: the model through
// a recording model renderer that draws a square where it is asked to, the background showing what lies
// beyond the main view's far plane, behind the model.

#include "engine/gfx/OcclusionQueries.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/render/ModelRenderable.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderableKinds.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

namespace {

constexpr COLOR RED = 0xFFFF0000;
constexpr COLOR BLUE = 0xFF0000FF;
constexpr COLOR PICTURE_BLACK = 0; // what the frame driver clears to

alignas(16) char g_aubInstance[16];
INDEX g_ctModelsDrawn = 0;

// Draws a red square of half size 2 in the placement's XY plane, as a model of that size would cover.
void DrawSquareModel(CModelInstance *, const Matrix34f &mPlacement, FLOAT, BOOL) {
  g_ctModelsDrawn++;
  gfxSetModelMatrix(mPlacement);
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfuSetBlendType(GFU_BT_OPAQUE);
  gfuSetSimpleShader(GFU_SHD_POS);
  gfuSetSimpleShaderColor(RED);
  const Vector3f av[4] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
  gfxResetStreams();
  gfxSetStream(GFU_SSI_POS, av, GFX_FLOAT3, SLONG(sizeof(av)), SLONG(sizeof(Vector3f)));
  gfxDrawPrimitives(GFX_QUADS, 1, 0);
}

class ModelPictureTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    rtRegisterMetadata();
    mp_pwo = memNew<CWorld>();
    wldSetCurrentWorld(mp_pwo);
    gfxInitOcclusionQueries();
    mp_rsSaved = ren_rs;
    mp_rcoSaved = renGetCallOuts();
    renGetCallOuts().rco_pfNewModelInstance = [] { return reinterpret_cast<CModelInstance *>(g_aubInstance); };
    renGetCallOuts().rco_pfDeleteModelInstance = [](CModelInstance *) {};
    renGetCallOuts().rco_pfRenderModel = &DrawSquareModel;
    g_ctModelsDrawn = 0;
  }
  void TearDown() override {
    renGetCallOuts() = mp_rcoSaved;
    ren_rs = mp_rsSaved;
    gfxReleaseOcclusionQueries();
    wldSetCurrentWorld(nullptr);
    mp_pwo = nullptr;
    CSoftwareCanvasFixture::TearDown();
  }
  // The main view reaches 100 units.
  void Draw() {
    renRenderView(scf_pwc->cv_pdpDrawPort, Matrix34f::Identity(), rtRightAngleProjection(1.0f, 100.0f), 7);
  }
  static void PlaceAt(CRenderable &re, const Vector3f &v) {
    re.as_qvRelPlacement = {Quaternion4f::Identity(), v};
    re.as_qvAbsPlacement = re.as_qvRelPlacement;
  }

  Ptr<CWorld> mp_pwo;
  CRenderingSettings mp_rsSaved;
  CRenderCallOuts mp_rcoSaved;
};

// The canvas is 64 x 32 with 90 degrees across each side: the model's square (half size 2 at distance 10)
// covers 6.4 pixels to each side of the centre (32, 16) and 3.2 above and below; the wall of half size 200
// at distance 300 covers 21.3 pixels to each side and 10.7 above and below.
TEST_F(ModelPictureTest, AModelStandsInFrontOfWhatItsBackgroundShowsBeyondTheFarPlane) {
  ren_rs.rs_ulFlags |= RSF_BACKGROUND;
  CModelRenderable mr;
  PlaceAt(mr, {0, 0, -10});
  mr.Initialize();
  CPrimitiveRenderable prWall;
  prWall.re_pdPrimitive = {PRT_BOX, 400.0f, 400.0f, 1.0f};
  prWall.re_colColor = BLUE;
  PlaceAt(prWall, {0, 0, -300});
  prWall.Initialize();

  // Without a background the wall lies beyond the far plane.
  ren_rs.rs_ulFlags &= ~ULONG(RSF_BACKGROUND);
  Draw();
  EXPECT_EQ(Pixel(32, 16), RED);
  EXPECT_EQ(Pixel(20, 16), PICTURE_BLACK);
  EXPECT_EQ(g_ctModelsDrawn, 1);

  CSimpleBackgroundViewerRenderable bv;
  bv.bv_fDistance = 500.0f;
  bv.Initialize();
  ren_rs.rs_ulFlags |= RSF_BACKGROUND;
  g_ctModelsDrawn = 0;
  Draw();
  EXPECT_EQ(Pixel(32, 16), RED) << std::hex << Pixel(32, 16);
  EXPECT_EQ(Pixel(36, 17), RED) << std::hex << Pixel(36, 17);
  EXPECT_TRUE(drwNearColor(Pixel(20, 16), BLUE)) << std::hex << Pixel(20, 16);
  EXPECT_TRUE(drwNearColor(Pixel(32, 9), BLUE)) << std::hex << Pixel(32, 9);
  // The main view leaves its colour to the background, which left this pixel as the last frame had it.
  EXPECT_EQ(Pixel(2, 16), PICTURE_BLACK) << std::hex << Pixel(2, 16);
  // Once in the main view, once (hidden behind the first) in the background's.
  EXPECT_EQ(g_ctModelsDrawn, 2);
}

} // namespace
