// Baking a world reaches the texture ovens in the modifier lists of its models' instances, each with its
// instance and the renderable's placement.

#include "core/meta/Registration.h"
#include "engine/gfx/Texture.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/tests/MeshTestSupport.h"
#include "engine/render/ModelRenderable.h"
#include "engine/render/ShaderModifiers.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/render/TextureBaker.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

MD_MODULE("ModelOvenTest");

// Fills the texels with the x of the model's translation, and notes what it was handed.
class CPlacementBaker : public CTextureBaker {
  MD_DECLARE_CLASS(CPlacementBaker)
public:
  void Copy(const CTextureBaker &) override {}
  CTextureBaker *Clone() const override { return memNew<CPlacementBaker>(); }
  void Bake(CTextureBakeTarget *ptbt) override {
    pb_apmi.push_back(ptbt->tbt_pmiModel);
    const ULONG ul = ULONG(ptbt->tbt_mModelPlacement.m03);
    for (INDEX i = 0; i < ptbt->tbt_pixWidth * ptbt->tbt_pixHeight; i++) ptbt->tbt_pulTexels[i] = ul;
  }
  static inline std::vector<CModelInstance *> pb_apmi;
};

MD_BEGIN_CLASS(CPlacementBaker, CTextureBaker, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// A model renderable at x on the ground, with an oven over its own texture.
struct CBakedModel {
  explicit CBakedModel(FLOAT fX) {
    mr.as_qvRelPlacement = {Quaternion4f::Identity(), Vector3f{fX, 0, 0}};
    mr.as_qvAbsPlacement = mr.as_qvRelPlacement;
    ptex->Create(4, 4, TXF_RGBA8, 0);
    auto *ptosm = memNew<CTextureOvenShaderModifier>();
    ptosm->sm_valTex.value = ptex.Get();
    ptosm->sm_ptbBaker = memNew<CPlacementBaker>();
    mr.mr_pmiModelInstance->mi_psmlModifiers = memNew<CShaderModifierList>();
    mr.mr_pmiModelInstance->mi_psmlModifiers->sml_csmModifiers.Add(ptosm);
  }
  ULONG FirstTexel() { return ULONG(ptex->LockPixels(TRUE)[0]); }
  Ptr<CStaticTexture> ptex = memNew<CStaticTexture>();
  CModelRenderable mr;
};

TEST(ModelTextureOvenTest, BakingTheWorldBakesTheOvensOfEveryModelAtItsPlacement) {
  msht_RegisterMetadata();
  mdRunRegistrations("ModelOvenTest");
  CPlacementBaker::pb_apmi.clear();
  Ptr<CWorld> pwo = memNew<CWorld>();
  wldSetCurrentWorld(pwo);
  {
    CBakedModel bmA(3.0f), bmB(7.0f);
    bmA.mr.Initialize();
    bmB.mr.Initialize();
    renBakeWorld();
    EXPECT_EQ(bmA.FirstTexel(), 3u);
    EXPECT_EQ(bmB.FirstTexel(), 7u);
    EXPECT_EQ(bmA.ptex->GetModification(), 1);
    ASSERT_EQ(CPlacementBaker::pb_apmi.size(), 2u);
    EXPECT_NE(std::find(CPlacementBaker::pb_apmi.begin(), CPlacementBaker::pb_apmi.end(),
                        bmA.mr.mr_pmiModelInstance),
              CPlacementBaker::pb_apmi.end());
    EXPECT_NE(std::find(CPlacementBaker::pb_apmi.begin(), CPlacementBaker::pb_apmi.end(),
                        bmB.mr.mr_pmiModelInstance),
              CPlacementBaker::pb_apmi.end());
  }
  wldSetCurrentWorld(nullptr);
}

} // namespace
