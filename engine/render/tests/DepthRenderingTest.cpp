// The depth and inverse rendering shaders on the software rasteriser: the depth buffer's sizing, what the
// depth shader draws for which material (alpha-tested, translucent, forced outside a material), its depth
// bias, and the inverse shader's UV map checks, registers and streams. Broken index lists lose only their
// bad triangles.

#include "engine/render/DepthRendering.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/Console.h"
#include "core/base/Projection.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/Culling.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/ShaderPreset.h"
#include "engine/render/tests/RenderTestSupport.h"

namespace {

// A quad over the whole pass (x and y from −1 to 1 at depth z), its UVs running 0 to 1 along x and y.
struct CQuad {
  Vector3f av[4] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
  Vector3f avNormals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  FLOAT afUV[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  UWORD auwIndices[6] = {0, 1, 2, 0, 2, 3};

  void SetInputs(const char *strUVMap = "Alpha", GfxUsageType eUVFormat = GFX_FLOAT2, BOOL bNormals = TRUE) {
    shaClearInputArrays();
    shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, av, sizeof(av), 12, IDENT());
    if (bNormals) shaSetInputArray(SHA_NORMAL, 0, GFX_FLOAT3, avNormals, sizeof(avNormals), 12, IDENT());
    shaSetInputArray(SHA_TEXCOORD0, 0, eUVFormat, afUV, sizeof(afUV), 8, idtFromString(strUVMap));
    shaSetInputArray(SHA_INDEX, 0, GFX_UWORD, auwIndices, sizeof(auwIndices), 2, IDENT());
    shaSetPrimitives(GFX_TRIANGLES, 2);
  }
};

// The state the test material's configuration reports.
CShaderState _ssMaterial;
void MaterialState(CShaderArgs *, CShaderState &ss) { ss = _ssMaterial; }
INDEX NoRender(CShaderArgs *) { return 1; }
void MaterialInit(CShader *psh) { psh->sh_pfnRender = &NoRender; }
void MaterialSetup(CShader *psh) {
  psh->sh_pfnInit = &MaterialInit;
  psh->sh_pfnGetState = &MaterialState;
  psh->sh_psaDefault = memNew<CDefaultShaderArgs>();
  psh->sh_psaScratch = memNew<CDefaultShaderArgs>();
}

INDEX _ctCodeGuards = 0;
void CountCodeGuard(const char *, int) { _ctCodeGuards++; }

void MarkPixel() {
  const CRasterState &rs = ras_rsState;
  if (rs.rs_pcolViewColor != nullptr) rs.rs_pcolViewColor[rs.rs_slPixelIndex] = 0xFFFFFFFF;
}

class DepthRenderingTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    renStartDepthRendering();
    renStartInverseRendering();
    renPassViewMatrix = Matrix34f::Identity();
    mthOrthoProjection(renPassProjectionMatrix, -1, 1, 1, -1, 0, 2);
    gfxSetModelMatrix(Matrix34f::Identity());
    _ssMaterial = CShaderState();
    dr_pshMaterial = memNew<CShader>(&MaterialSetup);
    dr_pshMaterial->sh_pfnInit(dr_pshMaterial);
    dr_sp.sc_ascShaderConfigs.New(1);
    dr_sp.sc_ascShaderConfigs[0].sc_pshShader = dr_pshMaterial;
    dr_sp.sc_ascShaderConfigs[0].sc_pspParams = memNew<CDefaultShaderArgs>();
    dr_quad.SetInputs();
  }
  void TearDown() override {
    shaSetForcedShader(nullptr, nullptr);
    rasSetBuffers(nullptr, nullptr, 0, 0);
    shaClearInputArrays();
    renFreeDepthBuffer();
    renStopInverseRendering();
    renStopDepthRendering();
    dr_pshMaterial = nullptr;
    renPassViewMatrix = Matrix34f::Identity();
    renPassProjectionMatrix = Matrix44f::Identity();
    gfxSetModelMatrix(Matrix34f::Identity());
    CRenderRecorderFixture::TearDown();
  }
  // An 8 × 8 depth target, cleared.
  void DepthTarget() {
    ASSERT_TRUE(renSetDepthBufferSize(8, 8, 1));
    renClearDepthBuffer();
    rasSetBuffers(nullptr, reinterpret_cast<ULONG *>(ren_pfDepthBuffer), 8, 8);
    rasSetViewport(0, 0, 8, 8);
  }
  // The quad drawn with the material through the forced depth shader.
  void DrawMaterial() {
    CDefaultShaderArgs dsa;
    shaSetForcedShader(renDepthShader, &dsa);
    PrepareShaderParams(&dr_sp);
    shaSetForcedShader(nullptr, nullptr);
  }
  // The columns of row 3 that got a depth nearer than 1.
  std::string DrawnColumns() {
    std::string str;
    for (INDEX x = 0; x < 8; x++) str += ren_pfDepthBuffer[3 * 8 + x] < 1.0f ? '#' : '.';
    return str;
  }
  // A 4 × 4 texel target for the inverse shader, the UV square over it.
  void TexelTarget() {
    dr_acolTexels.assign(16, 0);
    rasSetBuffers(dr_acolTexels.data(), nullptr, 4, 4);
    rasSetViewport(0, 0, 4, 4);
    mthOrthoProjection(ras_rsState.rs_mProjection, 0, 1, 0, 1, 0, -1);
    rasSetPixelFunction(&MarkPixel);
    gfx_grsRenderState.grs_eCullFace = GFX_NONE; // as the callers set it
    renInverseShaderArgs->sp_idUVMap.value = idtFromString("Alpha");
  }
  INDEX CountMarked() {
    INDEX ct = 0;
    for (COLOR col : dr_acolTexels) ct += col != 0 ? 1 : 0;
    return ct;
  }

  Ptr<CShader> dr_pshMaterial;
  CShaderPreset dr_sp;
  CQuad dr_quad;
  std::vector<COLOR> dr_acolTexels;
};

TEST_F(DepthRenderingTest, TheDepthBufferKeepsABlockThatIsLargeEnough) {
  struct Case {
    INDEX w, h, ct;
    BOOL bSameBlock;
    INDEX ctElements;
  };
  // 64 × 64 × 6 needs 24576 where 16384 are held; after 32 × 32 the remembered count is 1024, so 64 × 64
  // needs a new block again.
  const Case acases[] = {{128, 128, 1, FALSE, 16384}, {64, 64, 6, FALSE, 24576}, {64, 64, 1, TRUE, 4096},
                         {32, 32, 1, TRUE, 1024},     {64, 64, 1, FALSE, 4096}};
  const FLOAT *pfBefore = nullptr;
  for (const Case &c : acases) {
    // Another block held meanwhile keeps the allocator from handing the same address back.
    std::vector<FLOAT> afNeighbour(64);
    ASSERT_TRUE(renSetDepthBufferSize(c.w, c.h, c.ct));
    if (pfBefore != nullptr && c.bSameBlock) {
      EXPECT_EQ(ren_pfDepthBuffer, pfBefore) << c.w << " " << c.ct;
    }
    EXPECT_EQ(ren_ctDepthBufferElements, c.ctElements);
    EXPECT_EQ(ren_pixDepthBufferWidth, c.w);
    EXPECT_EQ(ren_ctDepthBufferViews, c.ct);
    pfBefore = ren_pfDepthBuffer;
  }
  renClearDepthBuffer();
  for (INDEX i = 0; i < ren_ctDepthBufferElements; i++) ASSERT_EQ(ren_pfDepthBuffer[i], 1.0f);
  renFreeDepthBuffer();
  EXPECT_EQ(ren_pfDepthBuffer, nullptr);
  EXPECT_EQ(ren_ctDepthBufferElements, 0);
}

TEST_F(DepthRenderingTest, ImpossibleDepthBufferSizesAreRefused) {
  struct Case {
    INDEX w, h, ct;
  };
  const Case acases[] = {{0, 8, 1}, {8, -1, 1}, {8, 8, 0}, {65536, 65536, 6}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}};
  CConsoleMute mute;
  for (const Case &c : acases) {
    ASSERT_TRUE(renSetDepthBufferSize(4, 4, 1));
    EXPECT_FALSE(renSetDepthBufferSize(c.w, c.h, c.ct)) << c.w << " " << c.h << " " << c.ct;
    EXPECT_EQ(ren_pfDepthBuffer, nullptr);
    EXPECT_EQ(ren_ctDepthBufferElements, 0);
  }
}

TEST_F(DepthRenderingTest, MaterialsDecideWhatTheDepthShaderDraws) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(2, 1, TXF_RGBA8, 0);
  const COLOR acol[2] = {0xFF000000, 0x00000000}; // left texel opaque, right cut out
  ptx->SetPixels(acol);
  struct Case {
    const char *strName;
    BOOL bOpaque;
    GfuBlendType bt;
    FLOAT fAlphaRef;
    BOOL bAlphaTexture;
    FLOAT fScaleU;
    const char *strExpected;
  };
  const Case acases[] = {
      {"opaque", TRUE, GFU_BT_OPAQUE, 0.0f, FALSE, 1.0f, "########"},
      {"translucent", FALSE, GFU_BT_TRANSLUCENT, 0.0f, FALSE, 1.0f, "........"},
      {"alpha-tested", FALSE, GFU_BT_TRANSLUCENT, 0.5f, TRUE, 1.0f, "####...."},
      // u × 0.5 never leaves the left texel.
      {"alpha-tested, scaled", FALSE, GFU_BT_TRANSLUCENT, 0.5f, TRUE, 0.5f, "########"},
      {"translucent with alpha", FALSE, GFU_BT_TRANSLUCENT, 0.0f, TRUE, 1.0f, "####...."},
  };
  for (const Case &c : acases) {
    DepthTarget();
    _ssMaterial = CShaderState();
    _ssMaterial.ss_bOpaque = c.bOpaque;
    _ssMaterial.ss_btBlendType = c.bt;
    _ssMaterial.ss_fAlphaReference = c.fAlphaRef;
    if (c.bAlphaTexture) {
      _ssMaterial.ss_ptexAlpha = ptx.Get();
      _ssMaterial.ss_idAlphaUVMap = idtFromString("Alpha");
      _ssMaterial.ss_fAlphaScaleU = c.fScaleU;
    }
    DrawMaterial();
    EXPECT_EQ(DrawnColumns(), c.strExpected) << c.strName;
    if (std::string(c.strExpected) != "........") {
      EXPECT_NEAR(ren_pfDepthBuffer[3 * 8], 0.5f, 1e-3f) << c.strName;
    }
  }
  // The material's UVs were copied for the transform, never changed.
  EXPECT_EQ(dr_quad.afUV[2], 1.0f);
}

TEST_F(DepthRenderingTest, ForcedOutsideAMaterialTheDepthShaderDrawsOpaque) {
  DepthTarget();
  EXPECT_EQ(renDepthShaderRender(nullptr), 1);
  EXPECT_EQ(DrawnColumns(), "########");
  EXPECT_NEAR(ren_pfDepthBuffer[0], 0.5f, 1e-3f);
}

TEST_F(DepthRenderingTest, ACubesDepthImageIsItsNearFace) {
  // A cube of half size 1 at z −3 seen straight on through an orthographic pass of ±2 and depth 0 to 4: its
  // near face (z −2) covers the middle half of the target at depth 2 / 4.
  mthOrthoProjection(renPassProjectionMatrix, -2, 2, 2, -2, 0, 4);
  Vector3f av[8];
  for (INDEX i = 0; i < 8; i++) av[i] = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
  const UWORD auw[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                         2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  DepthTarget();
  renRasteriseDepth({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -3}, 12, 8, auw, TRUE, TRUE, av, nullptr, nullptr);
  for (INDEX y = 0; y < 8; y++) {
    std::string strRow;
    for (INDEX x = 0; x < 8; x++) strRow += ren_pfDepthBuffer[y * 8 + x] < 1.0f ? '#' : '.';
    EXPECT_EQ(strRow, (y >= 2 && y < 6) ? "..####.." : "........") << y;
  }
  EXPECT_NEAR(ren_pfDepthBuffer[3 * 8 + 3], 0.5f, 1e-4f);
  EXPECT_NEAR(ren_pfDepthBuffer[4 * 8 + 4], 0.5f, 1e-4f);
}

TEST_F(DepthRenderingTest, TheDepthBiasFollowsTheSidednessAndIsResetAfter) {
  // A flat quad has no slope: the bias is the constant offset on the depth's bit pattern, for every
  // triangle (single-sided) or for one facing only (two-sided).
  auto Draw = [&](BOOL bSingleSided, BOOL bReversed) {
    DepthTarget();
    const UWORD auwForward[6] = {0, 1, 2, 0, 2, 3};
    const UWORD auwReversed[6] = {0, 2, 1, 0, 3, 2};
    renRasteriseDepth(Matrix34f::Identity(), 2, 4, bReversed ? auwReversed : auwForward, TRUE, bSingleSided,
                      dr_quad.av, nullptr, nullptr);
    ULONG ul;
    std::memcpy(&ul, &ren_pfDepthBuffer[3 * 8 + 3], 4);
    return SQUAD(ul);
  };
  const SQUAD sqSingle = Draw(TRUE, FALSE);
  EXPECT_EQ(Draw(TRUE, TRUE), sqSingle);
  const SQUAD sqForward = Draw(FALSE, FALSE);
  const SQUAD sqReversed = Draw(FALSE, TRUE);
  // Base + 2 single-sided; base + 4 for the biased facing and base for the other.
  EXPECT_EQ(std::max(sqForward, sqReversed) - sqSingle, 2);
  EXPECT_EQ(std::min(sqForward, sqReversed) - sqSingle, -2);
  EXPECT_EQ(gfx_grsRenderState.grs_fOffsetFactor, 0.0f);
  EXPECT_EQ(gfx_grsRenderState.grs_fOffsetUnits, 0.0f);
  EXPECT_EQ(gfx_grsRenderState.grs_fFrontOffsetFactor, 0.0f);
  EXPECT_EQ(gfx_grsRenderState.grs_fFrontOffsetUnits, 0.0f);
  EXPECT_EQ(gfx_grsRenderState.grs_eCullFace, GFX_BACK);
}

TEST_F(DepthRenderingTest, TrianglesWithAnIndexPastTheVerticesAreSkipped) {
  DepthTarget();
  const UWORD auw[6] = {0, 1, 2, 0, 2, 9};
  renRasteriseDepth(Matrix34f::Identity(), 2, 4, auw, TRUE, TRUE, dr_quad.av, nullptr, nullptr);
  // Only the triangle below the diagonal from (−1, −1) to (1, 1) is drawn: corners (7, 0) or (7, 7) are
  // its, (0, 7) or (0, 0) the other's, whichever way rows run.
  INDEX ctDrawn = 0;
  for (INDEX i = 0; i < 64; i++) ctDrawn += ren_pfDepthBuffer[i] < 1.0f ? 1 : 0;
  EXPECT_GT(ctDrawn, 0);
  EXPECT_LT(ctDrawn, 64);

  // Through the inverse shader as well.
  TexelTarget();
  std::memcpy(dr_quad.auwIndices, auw, sizeof(auw));
  EXPECT_EQ(renInverseShaderRender(renInverseShaderArgs), 1);
  EXPECT_GT(CountMarked(), 0);
  EXPECT_LT(CountMarked(), 16);
}

TEST_F(DepthRenderingTest, TheInverseShaderDrawsTheUVSquareWithTheModelInTheRegisters) {
  TexelTarget();
  const Matrix34f mModel = {0, 0, 1, 5, 0, 1, 0, 6, -1, 0, 0, 7};
  gfxSetModelMatrix(mModel);
  ras_rsState.rs_mModel = mModel;
  EXPECT_EQ(renInverseShaderRender(renInverseShaderArgs), 1);
  EXPECT_EQ(CountMarked(), 16);
  const Vector4f *av = ras_rsState.rs_avConstants;
  // 8-10 the model rows, 4-7 the pass projection, 0-3 their product.
  EXPECT_EQ(av[8].z, 1.0f);
  EXPECT_EQ(av[8].w, 5.0f);
  EXPECT_EQ(av[10].x, -1.0f);
  EXPECT_EQ(av[10].w, 7.0f);
  EXPECT_EQ(av[4].x, renPassProjectionMatrix.m00);
  EXPECT_EQ(av[6].z, renPassProjectionMatrix.m22);
  const Matrix44f mProduct = renPassProjectionMatrix * Matrix44f::FromMatrix34(mModel);
  EXPECT_EQ(av[0].z, mProduct.m02);
  EXPECT_EQ(av[2].w, mProduct.m23);
  // The rasteriser drew the UVs as they are; normals on stream 1, positions on stream 2.
  EXPECT_EQ(ras_rsState.rs_mModel, Matrix34f::Identity());
  EXPECT_EQ(ras_rsState.rs_araArrays[0].ra_pData, dr_quad.afUV);
  EXPECT_EQ(ras_rsState.rs_araArrays[1].ra_pData, dr_quad.avNormals);
  EXPECT_EQ(ras_rsState.rs_araArrays[2].ra_pData, dr_quad.av);
}

TEST_F(DepthRenderingTest, TheInverseShaderChecksItsUVMap) {
  CTestRenderable re;
  struct Case {
    const char *strName;
    const char *strArrayName;
    GfxUsageType eFormat;
    FLOAT fU;
    BOOL bCurrentRenderable;
    INDEX iExpected;
    const char *strWarning; // empty: none
  };
  const Case acases[] = {
      {"missing map", "Other", GFX_FLOAT2, 0.5f, FALSE, -1, "Warning! \"Alpha\" UV-map doesn't exist.(Unknown)\n"},
      {"missing map, drawing", "Other", GFX_FLOAT2, 0.5f, TRUE, -1, "Warning! \"Alpha\" UV-map doesn't exist.(None)\n"},
      {"not pairs of floats", "Alpha", GFX_FLOAT3, 0.5f, FALSE, -1,
       "Warning! \"Alpha\" UV-map doesn't exist.(Unknown)\n"},
      {"just inside", "Alpha", GFX_FLOAT2, 1.0004f, FALSE, 1, ""},
      {"outside", "Alpha", GFX_FLOAT2, 1.001f, FALSE, 1,
       "Warning! \"Alpha\" UV-map has some vertices outside lightmap texture edges.(Unknown)\n"},
  };
  for (const Case &c : acases) {
    TexelTarget();
    dr_quad.afUV[2] = c.fU;
    dr_quad.afUV[4] = c.fU; // two vertices outside: still one warning
    dr_quad.SetInputs(c.strArrayName, c.eFormat);
    if (c.bCurrentRenderable) renSetCurrentRenderable(&re);
    CWarnings warnings;
    EXPECT_EQ(renInverseShaderRender(renInverseShaderArgs), c.iExpected) << c.strName;
    renSetCurrentRenderable(nullptr);
    if (c.strWarning[0] == 0) {
      EXPECT_TRUE(CWarnings::Lines().empty()) << c.strName;
    } else {
      ASSERT_EQ(CWarnings::Lines().size(), 1u) << c.strName;
      EXPECT_EQ(CWarnings::Lines()[0], c.strWarning) << c.strName;
    }
  }
}

TEST_F(DepthRenderingTest, WithoutNormalsTheInverseShaderDrawsNothing) {
  TexelTarget();
  dr_quad.SetInputs("Alpha", GFX_FLOAT2, FALSE);
  EXPECT_EQ(renInverseShaderRender(renInverseShaderArgs), 1);
  EXPECT_EQ(CountMarked(), 0);
}

TEST_F(DepthRenderingTest, AForeignArgumentSetIsReportedOnce) {
  TexelTarget();
  dbgRearmCodeGuards();
  CDefaultShaderArgs dsa;
  _ctCodeGuards = 0;
  const FCodeGuardHook pfOld = dbgSetCodeGuardHook(&CountCodeGuard);
  CConsoleMute mute;
  EXPECT_EQ(renInverseShaderRender(&dsa), -1);
  EXPECT_EQ(renInverseShaderRender(nullptr), -1);
  dbgSetCodeGuardHook(pfOld);
  EXPECT_EQ(_ctCodeGuards, 1);
  EXPECT_EQ(CountMarked(), 0);
}

} // namespace
