// The default shader on the software renderer, which runs no program text: a cube drawn with the default
// arguments, a lit cube, and a textured quad, read back from the canvas and saved as pictures (in the folder
// that TELMORA_TEST_SCREENS names, else in the test's temporary folder).

#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/render/tests/DefaultShaderTestSupport.h"

#include "engine/gfx/GfxStateCache.h"
#include "engine/render/ObjectLighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// One face of the cube: its normal and four corners in drawing order.
struct CFace {
  Vector3f fa_vNormal;
  Vector3f fa_avCorners[4];
};

// The unit cube around the origin, each face wound the same way seen from outside.
const CFace CUBE_FACES[6] = {
    {{1, 0, 0}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
    {{-1, 0, 0}, {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}},
    {{0, 1, 0}, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}},
    {{0, -1, 0}, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}}},
    {{0, 0, 1}, {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}}},
    {{0, 0, -1}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
};

class DefaultShaderPictureTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    dstEngineModule();
    shaStartDefaultShader();
    shaClearInputArrays();
    // Far depth everywhere: every surface drawn is in front of it.
    gfxClearDrawPort(GFX_DEPTH_BUFFER, 0, 1.0f, 0);
  }
  void TearDown() override {
    shaClearInputArrays();
    shaEndDefaultShader();
    gfxSetModelMatrix(Matrix34f::Identity());
    CSoftwareCanvasFixture::TearDown();
  }

  // The cube's faces as quads in the input arrays: positions in slot 0, normals in slot 1. The model matrix
  // turns it (about x, then y) and places it at the canvas's centre, 12 pixels wide, flat in depth.
  void SetCube(FLOAT fAngleX, FLOAT fAngleY) {
    for (INDEX iFace = 0; iFace < 6; iFace++) {
      for (INDEX iCorner = 0; iCorner < 4; iCorner++) {
        dpt_avPositions[size_t(iFace * 4 + iCorner)] = CUBE_FACES[iFace].fa_avCorners[iCorner];
        dpt_avNormals[size_t(iFace * 4 + iCorner)] = CUBE_FACES[iFace].fa_vNormal;
      }
    }
    shaSetInputArray(0, 0, GFX_FLOAT3, dpt_avPositions, 24 * 12, 12, IDENT());
    shaSetInputArray(1, 0, GFX_FLOAT3, dpt_avNormals, 24 * 12, 12, IDENT());
    shaSetPrimitives(GFX_QUADS, 6);
    const FLOAT cx = std::cos(fAngleX), sx = std::sin(fAngleX), cy = std::cos(fAngleY), sy = std::sin(fAngleY);
    // R = Ry x Rx, scaled by 6 in x and y and by 0.1 in depth.
    const FLOAT r[3][3] = {{cy, sy * sx, sy * cx}, {0, cx, -sx}, {-sy, cy * sx, cy * cx}};
    const FLOAT afScale[3] = {6.0f, 6.0f, 0.1f};
    const FLOAT afPlace[3] = {32.0f, 16.0f, 0.5f};
    Matrix34f m = Matrix34f::Identity();
    FLOAT *pf = &m.m00;
    for (INDEX iRow = 0; iRow < 3; iRow++) {
      for (INDEX iColumn = 0; iColumn < 3; iColumn++) pf[iRow * 4 + iColumn] = r[iRow][iColumn] * afScale[iRow];
      pf[iRow * 4 + 3] = afPlace[iRow];
    }
    gfxSetModelMatrix(m);
  }

  // The canvas as a picture file.
  void Save(const std::string &strName) const { SaveCanvas("DefaultShader." + strName); }

  // How many pixels are near each colour of the list; pixels near none of them are counted under 0.
  std::map<COLOR, INDEX> Census(const std::vector<COLOR> &acol) const {
    std::map<COLOR, INDEX> map;
    for (PIX y = 0; y < CANVAS_HEIGHT; y++) {
      for (PIX x = 0; x < CANVAS_WIDTH; x++) {
        COLOR colFound = 0;
        for (COLOR col : acol) {
          if (drwNearColor(Pixel(x, y), col, 2)) colFound = col;
        }
        map[colFound]++;
      }
    }
    return map;
  }

  Vector3f dpt_avPositions[24];
  Vector3f dpt_avNormals[24];
};

TEST_F(DefaultShaderPictureTest, ACubeWithTheDefaultsIsFilledInsideItsWire) {
  SetCube(0.5f, 0.6f);
  CDefaultShaderArgs dsa;
  EXPECT_EQ(ExecShader(shaDefaultShader, &dsa), 2);
  Save("Cube");
  const COLOR colFill = 0xFFAAAAAA, colWire = 0xFFEEEEEE;
  const std::map<COLOR, INDEX> map = Census({PAPER, colFill, colWire});
  EXPECT_EQ(map.count(0), 0u) << "pixels of another colour: " << (map.count(0) ? map.at(0) : 0);
  ASSERT_GT(map.count(colFill), 0u);
  ASSERT_GT(map.count(colWire), 0u);
  EXPECT_GT(map.at(colFill), map.at(colWire));
  // The outline is wire: the top and bottom drawn rows are mostly wire, and so are the outermost drawn
  // pixels of the rows (where the rasteriser's line and fill coverage differ by a pixel, the fill shows).
  std::vector<PIX> apixRows;
  INDEX ctExtremes = 0, ctWireExtremes = 0;
  for (PIX y = 0; y < CANVAS_HEIGHT; y++) {
    PIX xFirst = -1, xLast = -1;
    for (PIX x = 0; x < CANVAS_WIDTH; x++) {
      if (Pixel(x, y) == PAPER) continue;
      if (xFirst < 0) xFirst = x;
      xLast = x;
    }
    if (xFirst < 0) continue;
    apixRows.push_back(y);
    ctExtremes += 2;
    ctWireExtremes += (drwNearColor(Pixel(xFirst, y), colWire, 2) ? 1 : 0) +
                      (drwNearColor(Pixel(xLast, y), colWire, 2) ? 1 : 0);
  }
  ASSERT_GT(apixRows.size(), 10u);
  EXPECT_GT(ctWireExtremes * 3, ctExtremes * 2) << ctWireExtremes << " of " << ctExtremes;
  for (PIX y : {apixRows.front(), apixRows.back()}) {
    INDEX ctDrawn = 0, ctWire = 0;
    for (PIX x = 0; x < CANVAS_WIDTH; x++) {
      if (Pixel(x, y) == PAPER) continue;
      ctDrawn++;
      ctWire += drwNearColor(Pixel(x, y), colWire, 2) ? 1 : 0;
    }
    EXPECT_GT(ctWire * 4, ctDrawn * 3) << y;
  }
  // Nothing is left outside the cube's box.
  EXPECT_TRUE(OnlyInside({16, 0, 48, 32}));
}

TEST_F(DefaultShaderPictureTest, ALitCubesFacesShowTheCoefficientsAtTheirNormals) {
  // Light (r, g, b) = (0.25 + 0.5 x, 0.25 + 0.5 y, 0.25 + 0.5 z) at the normal (x, y, z).
  static const Vector4f s_avSH[9] = {{0.25f, 0.25f, 0.25f, 0}, {0.5f, 0, 0, 0}, {0, 0.5f, 0, 0},
                                     {0, 0, 0.5f, 0},          {0, 0, 0, 0},    {0, 0, 0, 0},
                                     {0, 0, 0, 0},             {0, 0, 0, 0},    {0, 0, 0, 0}};
  const FObjectLightsHook pfPrevious = renSetObjectLightsHook([] { renAddObjectSH(s_avSH); });
  SetCube(0.5f, 0.6f);
  CDefaultShaderArgs dsa;
  dsa.dsa_bUnlit.value = FALSE;
  dsa.dsa_colFrontFill.value = 0xFFFFFFFF;
  dsa.dsa_colFrontWire.value = 0;
  EXPECT_EQ(ExecShader(shaDefaultShader, &dsa), 1);
  renSetObjectLightsHook(pfPrevious);
  Save("LitCube");
  // By face: +x (191, 64, 64), -x (0, 64, 64), +y (64, 191, 64), -y (64, 0, 64), +z (64, 64, 191),
  // -z (64, 64, 0), each channel saturated.
  const std::vector<COLOR> acolFaces = {0xFFBF4040, 0xFF004040, 0xFF40BF40, 0xFF400040, 0xFF4040BF, 0xFF404000};
  std::vector<COLOR> acolAll = acolFaces;
  acolAll.push_back(PAPER);
  const std::map<COLOR, INDEX> map = Census(acolAll);
  EXPECT_EQ(map.count(0), 0u) << "pixels of another colour: " << (map.count(0) ? map.at(0) : 0);
  // Turned by 0.5 about x and 0.6 about y, the faces whose normals point at the viewer (towards -z after the
  // turn) are +x, -y and -z; each shows over many pixels, the others not at all.
  const std::set<COLOR> setVisible = {0xFFBF4040, 0xFF400040, 0xFF404000};
  for (COLOR col : acolFaces) {
    if (setVisible.count(col) != 0) {
      ASSERT_EQ(map.count(col), 1u) << std::hex << col;
      EXPECT_GT(map.at(col), 12) << std::hex << col;
    } else {
      EXPECT_EQ(map.count(col), 0u) << std::hex << col;
    }
  }
}

TEST_F(DefaultShaderPictureTest, ATexturedQuadShowsItsTexelsDoubled) {
  // 4 x 4 texels in four blocks of 2 x 2: dark red, green, blue and grey, each doubled by the pixel program.
  CStaticTexture *pstx = memNew<CStaticTexture>();
  Ptr<CTexture> ptx(pstx);
  std::vector<COLOR> acol(16);
  const COLOR acolBlocks[4] = {0xFF400000, 0xFF004000, 0xFF000040, 0xFF404040};
  for (INDEX y = 0; y < 4; y++) {
    for (INDEX x = 0; x < 4; x++) acol[size_t(y * 4 + x)] = acolBlocks[(y / 2) * 2 + x / 2];
  }
  pstx->Create(4, 4, TXF_RGBA8, 0);
  pstx->SetPixels(acol.data());
  const FLOAT afPositions[12] = {8, 8, 0.5f, 8, 24, 0.5f, 24, 24, 0.5f, 24, 8, 0.5f};
  const FLOAT afTexCoords[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  shaSetInputArray(0, 0, GFX_FLOAT3, afPositions, 48, 12, IDENT());
  shaSetInputArray(5, 0, GFX_FLOAT2, afTexCoords, 32, 8, IDENT("UVMap"));
  shaSetPrimitives(GFX_QUADS, 1);
  gfxCullFace(GFX_NONE);
  CDefaultShaderArgs dsa;
  dsa.dsa_ptexTexture.value = ptx;
  dsa.dsa_idUVMap.value = IDENT("UVMap");
  dsa.dsa_colFrontFill.value = 0xFFFFFFFF;
  dsa.dsa_colFrontWire.value = 0;
  // Drawn from both sides: the quad shows whichever way it turns.
  dsa.dsa_colBackFill.value = 0xFFFFFFFF;
  EXPECT_EQ(ExecShader(shaDefaultShader, &dsa), 2);
  Save("TexturedQuad");
  struct Probe {
    PIX x, y;
    COLOR col;
  };
  const Probe aprobes[] = {{11, 11, 0xFF800000}, {20, 11, 0xFF008000}, {11, 20, 0xFF000080}, {20, 20, 0xFF808080},
                           {4, 4, PAPER},        {28, 28, PAPER}};
  for (const Probe &pr : aprobes) {
    EXPECT_TRUE(drwNearColor(Pixel(pr.x, pr.y), pr.col, 2))
        << pr.x << ", " << pr.y << ": " << std::hex << Pixel(pr.x, pr.y) << " instead of " << pr.col;
  }
  dsa.dsa_ptexTexture.value = nullptr;
  ptx = nullptr;
}

TEST_F(DefaultShaderPictureTest, ASkinnedQuadFollowsItsBoneAndTintsWithItsVertexColours) {
  // Every vertex hangs on bone 1, which moves it 32 pixels right; bone 0 would leave it in place.
  const FLOAT afPositions[12] = {4, 8, 0.5f, 4, 24, 0.5f, 20, 24, 0.5f, 20, 8, 0.5f};
  const UBYTE aubIndices[16] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // Half grey, the alpha whole.
  const COLOR acolVertex[4] = {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
  Matrix34f amBones[2] = {Matrix34f::Identity(), Matrix34f::Identity()};
  amBones[1].m03 = 32.0f;
  shaSetInputArray(0, 0, GFX_FLOAT3, afPositions, 48, 12, IDENT());
  shaSetInputArray(4, 0, GFX_UBYTE4N, aubIndices, 16, 4, IDENT());
  shaSetInputArray(14, 0, GFX_UBYTE4N, acolVertex, 16, 4, IDENT("Paint"));
  shaSetPrimitives(GFX_QUADS, 1);
  shaSetBoneMatrices(amBones, 2, 1);
  CDefaultShaderArgs dsa;
  dsa.dsa_idColorMap.value = IDENT("Paint");
  dsa.dsa_colFrontFill.value = 0xFF40FF80;
  dsa.dsa_colFrontWire.value = 0;
  EXPECT_EQ(ExecShader(shaDefaultShader, &dsa), 1);
  shaSetBoneMatrices(nullptr, 0, 2);
  Save("SkinnedQuad");
  // The fill times the vertex colour: (64, 255, 128) x 128 / 255.
  const COLOR colTinted = 0xFF208040;
  EXPECT_TRUE(drwNearColor(Pixel(44, 16), colTinted, 2)) << std::hex << Pixel(44, 16);
  EXPECT_EQ(Pixel(12, 16), PAPER);
  EXPECT_TRUE(OnlyInside({36, 8, 52, 24}));
}

} // namespace
