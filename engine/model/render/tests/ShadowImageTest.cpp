// The projected shadow on a recording function table: the programs made at the start, which hulls receive,
// the receivers drawn from their own vertex buffer, the shadow image canvas and its size, the grey texture
// of the polygon view, and the values that stand in for the programs where the API has none.

#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/ModelShadow.h"
#include "engine/model/render/tests/MeshTestSupport.h"
#include "engine/model/render/tests/ShadowTestSupport.h"
#include "engine/render/RenderSettings.h"

#include "core/base/Projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace {

// The light frame of a shadow falling straight down from a model at the origin: its z axis up, its x axis
// along the world's z and its y axis along the world's x, its origin 4 up; the volume reaches 10 down.
const Matrix34f LIGHT{0, 1, 0, 0, 0, 0, 1, 4, 1, 0, 0, 0};
const Box3f VOLUME{-2, -1, -10, 2, 1, 0};
const FLOAT E = 1.0f + 1.0f / 256.0f;

Matrix44f Projection() {
  Matrix44f m;
  mthOrthoProjection(m, -2 * E, 2 * E, E, -E, 0, 10);
  return m;
}

class ShadowImageTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    msht_RegisterMetadata();
    CShadowRecorder::Install();
    CFakeCollision::Install();
    sit_iQuality = ren_iDynamicShadowQuality;
    sit_iSize = ren_pixDynamicShadowSize;
    sit_fClip = shd_fClipOffset;
    sit_bPolys = shd_bShowPolys;
    ren_iDynamicShadowQuality = 2;
    shd_fClipOffset = 0.1f;
  }
  void TearDown() override {
    mdlStopModelShadow();
    mdlGetShadowHulls().ssa_ctUsed = 0;
    for (CModelInstance *pmi : sit_apmi)
      mdlDeleteModelInstance(pmi);
    CFakeCollision::Uninstall();
    ren_iDynamicShadowQuality = sit_iQuality;
    ren_pixDynamicShadowSize = sit_iSize;
    shd_fClipOffset = sit_fClip;
    shd_bShowPolys = sit_bPolys;
    GfxRecorderFixture::TearDown();
  }

  // A ground receiver at the height, kept until the end of the test.
  CFakeHull *Ground(FLOAT fY) {
    CModelInstance *pmi = sht_NewInstance(sht_NewGroundMesh(8.0f, fY), Box3f{-8, fY, -8, 8, fY, 8});
    sit_apmi.push_back(pmi);
    sit_afh.push_back(std::make_unique<CFakeHull>());
    sit_afh.back()->fh_pmi = pmi;
    return sit_afh.back().get();
  }
  static CCollisionMesh &CollisionOf(CFakeHull *pfh) {
    return *pfh->fh_pmi->mi_pmcConfiguration->mc_amshMeshes[0].mshi_spMesh->msh_pcmCollision;
  }

  // The shadow of a colour onto the hulls.
  static void Cast(std::initializer_list<CHull *> aphu, COLOR col = 0xC0C0C0) {
    CShadowRecorder::sr_aCalls.clear();
    for (CHull *phu : aphu)
      mdlGetShadowHulls().Push(phu);
    CreateShadowImage(VOLUME, LIGHT, Projection(), col);
    mdlGetShadowHulls().ssa_ctUsed = 0;
  }
  static CHull *AsHull(CFakeHull *pfh) { return reinterpret_cast<CHull *>(pfh); }
  static INDEX Draws() {
    return CShadowRecorder::Count("DrawPrimitives") + CShadowRecorder::Count("DrawIndexedPrimitives");
  }

  std::vector<CModelInstance *> sit_apmi;
  std::vector<std::unique_ptr<CFakeHull>> sit_afh;
  INDEX sit_iQuality = 3, sit_iSize = 256, sit_bPolys = FALSE;
  FLOAT sit_fClip = 0.1f;
};

TEST_F(ShadowImageTest, TheStartMakesTheVertexProgramAndThenThePixelProgramFromTheirTexts) {
  mdlStartModelShadow();
  const std::vector<CShadowCall> asc = CShadowRecorder::Calls("CreateProgram");
  ASSERT_EQ(asc.size(), 2u);
  struct Expected {
    double dVertex;
    const char *strFirst;
    const char *strLast;
  } ae[] = {{1, "KRvs.1.1 ", "mul  oT1, r0.z, r1.z "}, {0, "KRps.1.1 ", "+mov    r0.a, c1.a "}};
  for (size_t i = 0; i < 2; i++) {
    EXPECT_EQ(asc[i].sc_adArgs[0], ae[i].dVertex);
    std::istringstream iss(asc[i].sc_strText);
    std::vector<std::string> astrLines;
    for (std::string str; std::getline(iss, str);)
      astrLines.push_back(str);
    ASSERT_EQ(astrLines.size(), 13u);
    EXPECT_EQ(astrLines.front(), ae[i].strFirst);
    EXPECT_EQ(astrLines.back(), ae[i].strLast);
    for (const std::string &str : astrLines)
      EXPECT_EQ(str.back(), ' ') << str;
    EXPECT_EQ(asc[i].sc_strText.back(), '\n');
  }
}

TEST_F(ShadowImageTest, OnlySolidModelHullsWithSixteenBitCollisionTreesReceive) {
  mdlStartModelShadow();
  struct Case {
    const char *strName;
    std::function<void(CFakeHull &)> pfSpoil;
    INDEX ctDraws;
  } cases[] = {
      {"receiver", [](CFakeHull &) {}, 1},
      {"another kind of hull", [](CFakeHull &fh) { fh.fh_bModelHull = FALSE; }, 0},
      {"another category", [](CFakeHull &fh) { fh.fh_idCategory = IDENT("water"); }, 0},
      {"no instance", [](CFakeHull &fh) { fh.fh_pmi = nullptr; }, 0},
      {"no meshes", [](CFakeHull &fh) { fh.fh_pmi->mi_pmcConfiguration->mc_amshMeshes.Clear(); }, 0},
      {"no collision tree", [](CFakeHull &fh) { CollisionOf(&fh).cm_aNodes.Clear(); }, 0},
      {"32-bit indices", [](CFakeHull &fh) { CollisionOf(&fh).cm_aulIndices.New(6); }, 0},
      {"render geometry without a buffer",
       [](CFakeHull &fh) {
         CollisionOf(&fh).cm_bUseRenderingGeometry = TRUE;
         CollisionOf(&fh).cm_ctVertices = 4;
       },
       0},
  };
  for (const Case &c : cases) {
    CFakeHull *pfh = Ground(-1.0f);
    c.pfSpoil(*pfh);
    Cast({nullptr, AsHull(pfh)});
    EXPECT_EQ(Draws(), c.ctDraws) << c.strName;
    if (c.ctDraws == 0) continue;
    // The collision query's marks are gone from the triangles that took the shadow.
    const CCollisionMesh &cm = CollisionOf(pfh);
    EXPECT_EQ(cm.cm_aubSurfaceIndices[0], 3) << c.strName;
    EXPECT_EQ(cm.cm_aubSurfaceIndices[1], 3) << c.strName;
  }
}

TEST_F(ShadowImageTest, RenderGeometryIsDrawnIndexedFromItsOwnVertexBuffer) {
  mdlStartModelShadow();
  CFakeHull *pfh = Ground(-1.0f);
  CMesh *pmsh = pfh->fh_pmi->mi_pmcConfiguration->mc_amshMeshes[0].mshi_spMesh.Get();
  // Positions and then normals of the four corners in one buffer.
  std::vector<Vector3f> av;
  for (INDEX i = 0; i < 4; i++)
    av.push_back(pmsh->msh_pcmCollision->cm_avPositions[i]);
  for (INDEX i = 0; i < 4; i++)
    av.push_back(Vector3f{0, 1, 0});
  const INDEX iBuffer = msht_AddVertexBuffer(pmsh->msh_prmRender, av);
  CVertexBuffer *pvb = mshGetVertexBuffer(pmsh->msh_prmRender, iBuffer);
  pvb->Upload(0, 0);
  CCollisionMesh &cm = CollisionOf(pfh);
  cm.cm_bUseRenderingGeometry = TRUE;
  cm.cm_ubVtxBufferIndex = UBYTE(iBuffer);
  cm.cm_ctVertices = 4;
  cm.cm_ulPositionsOffset = 0;
  cm.cm_ulNormalsOffset = 48;
  Cast({AsHull(pfh)});
  const std::vector<CShadowCall> ascStreams = CShadowRecorder::Calls("SetStreamBuffer");
  ASSERT_EQ(ascStreams.size(), 2u);
  const double dHandle = double(pvb->vb_ulBuffer);
  EXPECT_EQ(ascStreams[0].sc_adArgs, (std::vector<double>{0, dHandle, GFX_FLOAT3, 0, 48, 12}));
  EXPECT_EQ(ascStreams[1].sc_adArgs, (std::vector<double>{1, dHandle, GFX_FLOAT3, 48, 48, 12}));
  const std::vector<CShadowCall> ascIndices = CShadowRecorder::Calls("SetIndices");
  ASSERT_EQ(ascIndices.size(), 1u);
  EXPECT_EQ(ascIndices[0].sc_adArgs, (std::vector<double>{0, 1, 2, 0, 2, 3}));
  const std::vector<CShadowCall> ascDraws = CShadowRecorder::Calls("DrawIndexedPrimitives");
  ASSERT_EQ(ascDraws.size(), 1u);
  EXPECT_EQ(ascDraws[0].sc_adArgs, (std::vector<double>{GFX_TRIANGLES, 2, 4}));
  EXPECT_EQ(cm.cm_aubSurfaceIndices[0], 3);
  EXPECT_EQ(cm.cm_aubSurfaceIndices[1], 3);
}

TEST_F(ShadowImageTest, TheImageCanvasIsMadeOnDirect3DOnlyAndMadeAgainWhenItsSizeChanges) {
  mdlStartModelShadow();
  CFakeHull *pfh = Ground(-1.0f);
  CGfxRecorder::gr_gaAnswers.ga_ulRenderTexture = 55;
  ren_iDynamicShadowQuality = 3;
  // Another API draws nothing at level 3.
  gfx_iCurrentAPI = GFX_API_SWR;
  Cast({AsHull(pfh)});
  EXPECT_EQ(Draws(), 0);
  EXPECT_EQ(CGfxRecorder::Count("CreateRenderTargetSurface"), 0);

  gfx_iCurrentAPI = GFX_API_D3D;
  // A canvas that cannot be made draws nothing, and is asked for again next time.
  CGfxRecorder::gr_gaAnswers.ga_bMakeSurfaces = FALSE;
  Cast({AsHull(pfh)});
  EXPECT_EQ(Draws(), 0);
  EXPECT_EQ(CGfxRecorder::Count("CreateRenderTargetSurface"), 1);
  CGfxRecorder::gr_gaAnswers.ga_bMakeSurfaces = TRUE;
  CGfxRecorder::gr_aCalls.clear();

  struct Step {
    INDEX iSize;
    INDEX ctCreated, ctDestroyed;
  } asteps[] = {{256, 1, 0}, {256, 0, 0}, {128, 1, 1}};
  for (const Step &s : asteps) {
    CGfxRecorder::gr_aCalls.clear();
    ren_pixDynamicShadowSize = s.iSize;
    Cast({AsHull(pfh)});
    const std::vector<CGfxCall> agcCreated = CGfxRecorder::Calls("CreateRenderTargetSurface");
    ASSERT_EQ(INDEX(agcCreated.size()), s.ctCreated) << s.iSize;
    if (s.ctCreated == 1) {
      EXPECT_EQ(agcCreated[0].gc_asqArgs[0], s.iSize);
    }
    if (s.ctCreated == 1) {
      EXPECT_EQ(agcCreated[0].gc_asqArgs[1], s.iSize);
    }
    EXPECT_EQ(CGfxRecorder::Count("DestroySurface"), s.ctDestroyed) << s.iSize;
    // The image is cleared inside a one-pixel frame, then projected with the image's texture.
    const std::vector<CGfxCall> agcClips = CGfxRecorder::Calls("SetClipRect");
    ASSERT_FALSE(agcClips.empty());
    EXPECT_EQ(agcClips[1].gc_asqArgs, (std::vector<SQUAD>{1, 1, s.iSize - 2, s.iSize - 2}));
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(CShadowRecorder::Calls("BindTexture").back().sc_adArgs, (std::vector<double>{0, 55}));
  }

  // The polygon view renders no image into the canvas it keeps.
  CGfxRecorder::gr_aCalls.clear();
  shd_bShowPolys = TRUE;
  Cast({AsHull(pfh)});
  EXPECT_EQ(CGfxRecorder::Count("SetClipRect"), 0);
  EXPECT_EQ(CGfxRecorder::Count("CreateRenderTargetSurface"), 0);
  EXPECT_EQ(Draws(), 1);
  // The service's stop frees the canvas.
  CGfxRecorder::gr_aCalls.clear();
  mdlStopModelShadow();
  EXPECT_EQ(CGfxRecorder::Count("DestroySurface"), 1);
}

TEST_F(ShadowImageTest, ThePolygonViewMultipliesByGreyAndTheSpotIsProjectedAtLevelTwo) {
  mdlStartModelShadow();
  CFakeHull *pfh = Ground(-1.0f);
  struct Case {
    INDEX bShowPolys;
    ULONG ulTexture;
    GfxTexWrap eWrap;
    GfxBlend eSource, eDestination;
  } cases[] = {
      {FALSE, gfx_ulSpotTexture, GFX_BORDER, GFX_ZERO, GFX_INV_SRC_COLOR},
      {TRUE, gfx_ulGreyTexture, GFX_REPEAT, GFX_DST_COLOR, GFX_ZERO},
  };
  for (const Case &c : cases) {
    shd_bShowPolys = c.bShowPolys;
    Cast({AsHull(pfh)});
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(CShadowRecorder::Calls("BindTexture").back().sc_adArgs,
              (std::vector<double>{0, double(c.ulTexture)}));
    EXPECT_EQ(CShadowRecorder::Calls("SetTextureWrapping").back().sc_adArgs,
              (std::vector<double>{double(c.eWrap)}));
    EXPECT_EQ(CShadowRecorder::Calls("BlendFunc").back().sc_adArgs,
              (std::vector<double>{double(c.eSource), double(c.eDestination)}));
  }
}

TEST_F(ShadowImageTest, WithoutProgramsEachVertexCarriesThePlaceInTheImageAndTheShadeOfItsDepth) {
  CShadowRecorder::sr_bPrograms = FALSE;
  mdlStartModelShadow();
  // The volume runs from 4 (q = 1) down to -6 (q = 0); the threshold is 0.39, so above q = 0.89 nothing.
  struct Case {
    FLOAT fY;
    BOOL bUpsideDown;
    ULONG ulGrey; // 192 x q where the ground faces the light and q is at most 0.89
  } cases[] = {
      {-1.0f, FALSE, 96}, // q = 0.5
      {2.5f, FALSE, 163}, // q = 0.85
      {3.5f, FALSE, 0},   // q = 0.95: too near the light
      {-1.0f, TRUE, 0},   // facing away
  };
  for (const Case &c : cases) {
    CFakeHull *pfh = Ground(c.fY);
    if (c.bUpsideDown) {
      // Half a turn about z: the ground made at +1 lies at -1 and faces down.
      pfh->fh_qv = QuatVect{Quaternion4f{0, 0, 1, 0}, Vector3f{}};
      for (INDEX i = 0; i < 4; i++)
        CollisionOf(pfh).cm_avPositions[i].y = 1.0f;
    }
    Cast({AsHull(pfh)}, 0xC0C0C0);
    std::vector<double> adTex, adCol;
    for (const CShadowCall &sc : CShadowRecorder::Calls("SetStream")) {
      if (sc.sc_adArgs[0] == double(GFU_SSI_TEX)) adTex.assign(sc.sc_adArgs.begin() + 4, sc.sc_adArgs.end());
      if (sc.sc_adArgs[0] == double(GFU_SSI_COL)) adCol.assign(sc.sc_adArgs.begin() + 4, sc.sc_adArgs.end());
    }
    ASSERT_EQ(adCol.size(), 6u) << c.fY;
    ASSERT_EQ(adTex.size(), 12u) << c.fY;
    for (double d : adCol)
      EXPECT_EQ(ULONG(d), c.ulGrey * 0x010101) << c.fY;
    if (c.bUpsideDown) continue;
    // Corner (-8, -8): image x is the world's z, image y the world's x, over 4e and 2e.
    EXPECT_NEAR(adTex[0], 0.5 - 2.0 / E, 1e-5);
    EXPECT_NEAR(adTex[1], 0.5 + 4.0 / E, 1e-5);
    // Corner (-8, 8).
    EXPECT_NEAR(adTex[2], 0.5 + 2.0 / E, 1e-5);
    EXPECT_NEAR(adTex[3], 0.5 + 4.0 / E, 1e-5);
    const std::vector<CShadowCall> ascDraws = CShadowRecorder::Calls("DrawPrimitives");
    ASSERT_EQ(ascDraws.size(), 1u);
    EXPECT_EQ(ascDraws[0].sc_adArgs, (std::vector<double>{GFX_TRIANGLES, 2}));
  }
}

} // namespace
