// The level-2 shadow on the software canvas: a grey ground seen from above, and the round dark spot that a
// model floating over its middle casts on it, worked out per vertex where the renderer runs no programs.
// The picture is saved as TGA (in the folder that TELMORA_TEST_SCREENS names, else in the test's temporary
// folder).

#include "engine/gfx/tests/Draw2DTestSupport.h"

#include "core/base/Projection.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/model/render/ModelRenderer.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/ModelShadow.h"
#include "engine/model/render/tests/MeshTestSupport.h"
#include "engine/model/render/tests/ShadowTestSupport.h"
#include "engine/render/RenderSettings.h"

#include <gtest/gtest.h>

namespace {

constexpr COLOR GROUND = 0xFFC0C0C0;

class ShadowPictureTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    msht_RegisterMetadata();
    CFakeCollision::Install();
    spt_pfHook = renSetObjectLightsHook(&CShadowLight::Gather);
    CShadowLight::sl_col = 0x606060;
    CShadowLight::sl_vTravel = Vector3f{0.0f, -1.0f, 0.0f};
    spt_iQuality = ren_iDynamicShadowQuality;
    spt_fCull = ren_fDynamicShadowCullSize;
    spt_fFade = ren_fDynamicShadowFadeSize;
    mdlStartModelShadow();
  }
  void TearDown() override {
    mdlStopModelShadow();
    CFakeCollision::Uninstall();
    renSetObjectLightsHook(spt_pfHook);
    ren_iDynamicShadowQuality = spt_iQuality;
    ren_fDynamicShadowCullSize = spt_fCull;
    ren_fDynamicShadowFadeSize = spt_fFade;
    gfxSetModelMatrix(Matrix34f::Identity());
    gfxSetViewMatrix(Matrix34f::Identity());
    CSoftwareCanvasFixture::TearDown();
  }

  void Save(const std::string &strName) const { SaveCanvas("ModelShadow." + strName); }

  FObjectLightsHook spt_pfHook = nullptr;
  INDEX spt_iQuality = 3;
  FLOAT spt_fCull = 0.02f, spt_fFade = 0.1f;
};

TEST_F(ShadowPictureTest, ALevelTwoShadowIsADarkSpotOnTheGroundUnderTheModel) {
  // Seen from above: world x to the right and z down the canvas, 4 pixels a unit, the origin at (32, 16).
  Matrix44f mProjection;
  mthOrthoProjection(mProjection, 0, FLOAT(CANVAS_WIDTH), 0, FLOAT(CANVAS_HEIGHT), 0, 100);
  gfxSetProjectionMatrix(&mProjection.m00);
  gfxSetViewMatrix(Matrix34f{4, 0, 0, 32, 0, 0, 4, 16, 0, 1, 0, -10});
  gfxClearDrawPort(GFX_DEPTH_BUFFER, 0, 1.0f, 0);

  // The ground at height 0, drawn as the shadow will be: the same corners in the same order.
  CModelInstance *pmiGround = sht_NewInstance(sht_NewGroundMesh(8.0f, 0.0f), Box3f{-8, 0, -8, 8, 0, 8});
  const CCollisionMesh &cm = *pmiGround->mi_pmcConfiguration->mc_amshMeshes[0].mshi_spMesh->msh_pcmCollision;
  Vector3f avGround[6];
  for (INDEX i = 0; i < 6; i++)
    avGround[i] = cm.cm_avPositions[cm.cm_auwIndices[i]];
  gfxSetModelMatrix(Matrix34f::Identity());
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfuSetBlendType(GFU_BT_OPAQUE);
  gfxResetStreams();
  gfuSetSimpleShader(GFU_SHD_POS);
  gfuSetSimpleShaderColor(GROUND);
  gfxSetStream(GFU_SSI_POS, avGround, GFX_FLOAT3, sizeof(avGround), 12);
  gfxDrawPrimitives(GFX_TRIANGLES, 2, 0);
  ASSERT_EQ(Pixel(32, 16), GROUND);

  // A model 2 wide and 2 high floating 1 above the ground over the origin, at full strength.
  CFakeHull fhGround;
  fhGround.fh_pmi = pmiGround;
  CFakeCollision::fc_apfh = {&fhGround};
  CModelInstance *pmi = sht_NewInstance(nullptr, Box3f{-1, 0, -1, 1, 2, 1});
  ren_iDynamicShadowQuality = 2;
  ren_fDynamicShadowCullSize = 0.0f;
  ren_fDynamicShadowFadeSize = 0.0f;
  renSetLitObject(Matrix34f::Identity(), Box3f{-1, 0, -1, 1, 2, 1});
  RenderModelShadow(pmi, Matrix34f{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0}, 1.0f);
  Save("Level2Spot");

  // The volume reaches from 3 down to 3 - 2 - √12; the ground lies 3 below its top: q = 0.451. The shadow
  // colour is the light's 96 doubled, so the spot's middle takes 192 x 0.451 = 87 off each channel's share:
  // 192 x (1 - 87/255) = 126.
  const COLOR colMiddle = Pixel(32, 16);
  for (INDEX iShift : {0, 8, 16}) {
    const INDEX iChannel = INDEX((colMiddle >> iShift) & 0xFF);
    EXPECT_GE(iChannel, 121) << iShift;
    EXPECT_LE(iChannel, 131) << iShift;
  }
  // The spot fades out a unit (4 pixels) from the middle; beyond, the ground is untouched.
  for (PIX x : {2, 26, 38, 61})
    EXPECT_EQ(Pixel(x, 16), GROUND) << x;
  for (PIX y : {2, 10, 22, 29})
    EXPECT_EQ(Pixel(32, y), GROUND) << y;
  // Darker towards the middle.
  EXPECT_LT(colMiddle & 0xFF, Pixel(34, 16) & 0xFF);

  mdlDeleteModelInstance(pmi);
  mdlDeleteModelInstance(pmiGround);
}

} // namespace
