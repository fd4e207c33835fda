#pragma once
// What the baking fuzz targets share: the test box, a cube of half size 1 whose faces lie side by side in a
// 3 × 2 atlas of its "LightMap" UV map, drawn by a stand-in for the model renderer; and a scene that starts
// the depth and inverse rendering, installs the stand-ins and makes a fresh world current for one input,
// putting everything back after it.

#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/LightMapBaker.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/ShaderInputs.h"
#include "engine/world/World.h"

namespace {

// The test box: a cube of half size 1 whose faces lie side by side in a 3 × 2 atlas of the light map.
struct CTestBox {
  Vector3f tb_av[24];
  Vector3f tb_avNormals[24];
  FLOAT tb_afUV[48];
  UWORD tb_auw[36];
  CTestBox() {
    const Vector3f avAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (INDEX f = 0; f < 6; f++) {
      const Vector3f n = avAxes[f];
      const Vector3f u = f < 2 ? Vector3f{0, 1, 0} : Vector3f{1, 0, 0};
      const Vector3f v = f < 4 && f >= 2 ? Vector3f{0, 0, 1} : (f < 2 ? Vector3f{0, 0, 1} : Vector3f{0, 1, 0});
      const FLOAT afCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (INDEX c = 0; c < 4; c++) {
        const INDEX i = f * 4 + c;
        tb_av[i] = n + u * afCorner[c][0] + v * afCorner[c][1];
        tb_avNormals[i] = n;
        tb_afUV[2 * i] = (FLOAT(f % 3) + (afCorner[c][0] + 1) * 0.45f + 0.05f) / 3.0f;
        tb_afUV[2 * i + 1] = (FLOAT(f / 3) + (afCorner[c][1] + 1) * 0.45f + 0.05f) / 2.0f;
      }
      const UWORD auwFace[6] = {0, 1, 2, 0, 2, 3};
      for (INDEX k = 0; k < 6; k++) tb_auw[f * 6 + k] = UWORD(f * 4 + auwFace[k]);
    }
  }
};

const CTestBox &TestBox() {
  static const CTestBox s_tb;
  return s_tb;
}

BOOL BoxInfo(CModelInstance *, CRenderModelInfo &rmi) {
  rmi.rmi_boxBounds = Box3f{-1, -1, -1, 1, 1, 1};
  return TRUE;
}

void DrawBox(CModelInstance *, const Matrix34f &mPlacement, FLOAT, BOOL) {
  const CTestBox &tb = TestBox();
  gfxSetModelMatrix(mPlacement);
  shaClearInputArrays();
  shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, tb.tb_av, sizeof(tb.tb_av), 12, IDENT());
  shaSetInputArray(SHA_NORMAL, 0, GFX_FLOAT3, tb.tb_avNormals, sizeof(tb.tb_avNormals), 12, IDENT());
  shaSetInputArray(SHA_TEXCOORD0, 0, GFX_FLOAT2, tb.tb_afUV, sizeof(tb.tb_afUV), 8, idtFromString("LightMap"));
  shaSetInputArray(SHA_INDEX, 0, GFX_UWORD, tb.tb_auw, sizeof(tb.tb_auw), 2, IDENT());
  shaSetPrimitives(GFX_TRIANGLES, 12);
  ExecShader(nullptr, nullptr);
}

// The services, the stand-ins and a current world for one input; everything is put back after it, the
// occlusion-map size limit as well. A target may draw the box its own way.
struct CBakeScene {
  explicit CBakeScene(decltype(CRenderCallOuts::rco_pfRenderModel) pfDraw = &DrawBox) {
    bs_rcoSaved = renGetCallOuts();
    bs_iMaxSaved = bkr_iMaxOcclusionMapSize;
    renGetCallOuts().rco_pfGetModelInfo = &BoxInfo;
    renGetCallOuts().rco_pfRenderModel = pfDraw;
    renStartDepthRendering();
    renStartInverseRendering();
    bs_pwo = memNew<CWorld>();
    wldSetCurrentWorld(bs_pwo);
  }
  ~CBakeScene() {
    wldSetCurrentWorld(nullptr);
    bs_pwo = nullptr;
    rasSetBuffers(nullptr, nullptr, 0, 0);
    rasSetTexture(0, nullptr, 0, 0);
    rasSetTexture(1, nullptr, 0, 0);
    shaClearInputArrays();
    renFreeDepthBuffer();
    renStopInverseRendering();
    renStopDepthRendering();
    renGetCallOuts() = bs_rcoSaved;
    renPassViewMatrix = Matrix34f::Identity();
    renPassProjectionMatrix = Matrix44f::Identity();
    bkr_iMaxOcclusionMapSize = bs_iMaxSaved;
  }
  CRenderCallOuts bs_rcoSaved;
  INDEX bs_iMaxSaved;
  Ptr<CWorld> bs_pwo;
};

} // namespace
