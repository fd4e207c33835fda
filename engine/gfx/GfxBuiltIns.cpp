/*
 * Fills the global handles of small textures, cube maps and unit-cube buffers, which last from
 * gfxCreateBuiltIns to gfxDeleteBuiltIns. For most textures the pixels are computed in memory and
 * uploaded once the texture is created. A handle of 0 stands for no object, and uploads to it are
 * skipped. Creation overwrites the handles without looking at them, so a delete belongs between
 * two creations.
 */
#include "engine/gfx/GfxBuiltIns.h"

#include "engine/gfx/Draw2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/gfx/GfxTables.h"
#include "engine/gfx/Texture.h"

ULONG gfx_ulWhiteTexture = 0;
ULONG gfx_ulBlackTexture = 0;
ULONG gfx_ulGreyTexture = 0;
ULONG gfx_ulFlatNormalTexture = 0;
ULONG gfx_ulTransparentGreyTexture = 0;
ULONG gfx_ulColorTexture = 0;
ULONG gfx_ulCheckerTexture = 0;
ULONG gfx_ulLineTexture = 0;
ULONG gfx_ulWhiteCubeMap = 0;
ULONG gfx_ulNormalizationCubeMap = 0;
ULONG gfx_ulSpotTexture = 0;
ULONG gfx_ulUnitCubeVertices = 0;
ULONG gfx_ulUnitCubeIndices = 0;

namespace {

constexpr INDEX BUILTIN_LAST_LEVEL = 15;
constexpr INDEX CUBE_FACES = 6;
// 31.5 is the middle of the pixel indices 0 to 63, so this and the squared radius go with a spot
// texture 64 pixels wide and must change together with its size.
constexpr FLOAT SPOT_CENTRE = 31.5f;
constexpr FLOAT SPOT_RADIUS_SQUARED = 992.25f; // 31.5 squared
constexpr FLOAT MAX_RECIPROCAL = 3.0e38f;

// The index bits give the signs: bit 2 set means +x, bit 1 set -y, bit 0 set -z. Corner 5 (binary
// 101) is thus (0.5, 0.5, -0.5). The triangles below depend on this order.
constexpr FLOAT UNIT_CUBE_CORNERS[8][3] = {
    {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, -0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, -0.5f},
};
// Two triangles a face, in the order -x, +x, +z, -z, +y, -y. Seen from outside in right-handed
// axes the corners of each run counter-clockwise; swapping two of them would turn that triangle
// over for face culling.
constexpr UWORD UNIT_CUBE_TRIANGLES[36] = {
    1, 3, 0, 0, 3, 2, 6, 7, 4, 4, 7, 5, 2, 6, 0, 0, 6, 4,
    7, 3, 5, 5, 3, 1, 0, 4, 1, 1, 4, 5, 3, 7, 2, 2, 7, 6,
};

// The built-in textures are made without mip maps: their content is one level, and an API asked to take
// levels 0 to 15 of a mip-mapped texture would read further levels beyond it.
ULONG CreateTexture(PIX pixWidth, PIX pixHeight, GfxColorFormat eFormat) {
  return gfxCreateTexture(pixWidth, pixHeight, 1, FALSE, eFormat);
}

void Upload(ULONG ulTexture, const COLOR *pcol, GfxCubeFace eFace = GFX_EAST) {
  if (ulTexture == 0) return;
  gfxUploadTexture(ulTexture, pcol, GFX_RGBA8, 0, BUILTIN_LAST_LEVEL, eFace, 0);
}

ULONG CreatePlainTexture(GfxColorFormat eFormat, COLOR col) {
  const ULONG ulTexture = CreateTexture(1, 1, eFormat);
  Upload(ulTexture, &col);
  return ulTexture;
}

UBYTE DirectionComponent(FLOAT f) {
  // Maps -1..1 to 0..255. Zero gives 127.5, which lround takes up to 128, so the direction (0, 0,
  // 1) becomes 0x8080FF, the colour of the flat normal texture.
  return UBYTE(std::lround((f * 0.5f + 0.5f) * 255.0f));
}

void DeleteTexture(ULONG &ulTexture) {
  texDeleteAPITexture(ulTexture);
  ulTexture = 0;
}

void DeleteBuffer(ULONG &ulBuffer) {
  if (ulBuffer != 0) gfxDeleteVertexBuffer(ulBuffer);
  ulBuffer = 0;
}

} // namespace

void gfxMakeNormalizationFace(INDEX iFace, PIX pixSize, COLOR *pcolFace) {
  // For an even size the offsets run from -h to h - 1: with size 4, from -2 to 1, so the face's
  // exact axis falls on row 2, column 2.
  const FLOAT h = FLOAT(pixSize / 2);
  for (PIX r = 0; r < pixSize; r++) {
    for (PIX c = 0; c < pixSize; c++) {
      const FLOAT u = FLOAT(c) - h;
      const FLOAT v = FLOAT(r) - h;
      FLOAT x = 0.0f, y = 0.0f, z = 0.0f;
      switch (iFace) {
      case 0:
        x = h, y = -v, z = -u;
        break;
      case 1:
        x = -h, y = -v, z = u;
        break;
      case 2:
        x = u, y = h, z = v;
        break;
      case 3:
        x = u, y = -h, z = -v;
        break;
      case 4:
        x = u, y = -v, z = h;
        break;
      default:
        x = -u, y = -v, z = -h;
        break;
      }
      // A size of 1 gives a vector of length zero and an infinite reciprocal; the cap makes the
      // products 0, where infinity times 0 would be NaN.
      const FLOAT fReciprocal = std::min(1.0f / std::sqrt(x * x + y * y + z * z), MAX_RECIPROCAL);
      pcolFace[r * pixSize + c] = (COLOR(DirectionComponent(x * fReciprocal)) << 16) |
                                  (COLOR(DirectionComponent(y * fReciprocal)) << 8) |
                                  COLOR(DirectionComponent(z * fReciprocal));
    }
  }
}

void gfxMakeSpotTexture(COLOR *pcolPixels) {
  for (PIX y = 0; y < GFX_SPOT_TEXTURE_SIZE; y++) {
    for (PIX x = 0; x < GFX_SPOT_TEXTURE_SIZE; x++) {
      const FLOAT fDX = FLOAT(x) - SPOT_CENTRE;
      const FLOAT fDY = FLOAT(y) - SPOT_CENTRE;
      // The cap keeps the corners from going negative: at (0, 0) the squared distance 1984.5 is
      // held to 992.25, which gives 0. Brightness falls with the squared distance, so at half the
      // radius about 191 is left.
      const FLOAT fD = std::min(fDX * fDX + fDY * fDY, SPOT_RADIUS_SQUARED);
      const COLOR colGrey = COLOR(std::lround(255.0f * (1.0f - fD / SPOT_RADIUS_SQUARED)));
      pcolPixels[y * GFX_SPOT_TEXTURE_SIZE + x] = 0xFF000000 | (colGrey << 16) | (colGrey << 8) | colGrey;
    }
  }
}

void gfxCreateBuiltIns() {
  gfx_ulWhiteTexture = CreatePlainTexture(GFX_RGB8, 0xFFFFFFFF);
  gfx_ulBlackTexture = CreatePlainTexture(GFX_RGB8, 0xFF000000);
  gfx_ulGreyTexture = CreatePlainTexture(GFX_RGB8, 0xFF808080);
  gfx_ulFlatNormalTexture = CreatePlainTexture(GFX_RGB8, 0xFF8080FF);
  gfx_ulTransparentGreyTexture = CreatePlainTexture(GFX_RGBA8, 0x00808080);
  gfx_ulColorTexture = CreateTexture(1, 1, GFX_RGBA8);

  const COLOR acolChecker[4] = {0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF0000};
  gfx_ulCheckerTexture = CreateTexture(2, 2, GFX_RGB8);
  Upload(gfx_ulCheckerTexture, acolChecker);
  gfx_ulLineTexture = CreateTexture(32, 1, GFX_LA8);
  // A restart may hand out the same handle; the new texture holds no pattern yet.
  gfuResetLinePattern();

  // A cube map is asked for with height 0; each face is uploaded with its face number.
  const COLOR colWhite = 0xFFFFFFFF;
  gfx_ulWhiteCubeMap = CreateTexture(1, 0, GFX_RGB8);
  for (INDEX iFace = 0; iFace < CUBE_FACES; iFace++)
    Upload(gfx_ulWhiteCubeMap, &colWhite, GfxCubeFace(GFX_EAST + iFace));

  const PIX pixCube = GFX_NORMALIZATION_CUBE_SIZE;
  gfx_ulNormalizationCubeMap = CreateTexture(pixCube, 0, GFX_RGB8);
  if (gfx_ulNormalizationCubeMap != 0) {
    std::vector<COLOR> acolFace(size_t(pixCube) * size_t(pixCube));
    for (INDEX iFace = 0; iFace < CUBE_FACES; iFace++) {
      // One buffer serves all the faces, so each is uploaded before the next is computed over it.
      gfxMakeNormalizationFace(iFace, pixCube, acolFace.data());
      Upload(gfx_ulNormalizationCubeMap, acolFace.data(), GfxCubeFace(GFX_EAST + iFace));
    }
  }

  std::vector<COLOR> acolSpot(size_t(GFX_SPOT_TEXTURE_SIZE) * size_t(GFX_SPOT_TEXTURE_SIZE));
  gfxMakeSpotTexture(acolSpot.data());
  gfx_ulSpotTexture = CreateTexture(GFX_SPOT_TEXTURE_SIZE, GFX_SPOT_TEXTURE_SIZE, GFX_L8);
  Upload(gfx_ulSpotTexture, acolSpot.data());

  gfx_ulUnitCubeVertices =
      gfxCreateVertexBuffer(SLONG(sizeof(UNIT_CUBE_CORNERS)), GFX_STATIC, UNIT_CUBE_CORNERS);
  gfx_ulUnitCubeIndices =
      gfxCreateIndexBuffer(SLONG(sizeof(UNIT_CUBE_TRIANGLES)), GFX_STATIC, GFX_UWORD, UNIT_CUBE_TRIANGLES);
}

void gfxDeleteBuiltIns() {
  DeleteBuffer(gfx_ulUnitCubeIndices);
  DeleteBuffer(gfx_ulUnitCubeVertices);
  // The loop goes over addresses so that DeleteTexture zeroes the globals themselves; a new
  // built-in texture has to be added to this list.
  for (ULONG *pulTexture :
       {&gfx_ulWhiteTexture, &gfx_ulBlackTexture, &gfx_ulGreyTexture, &gfx_ulFlatNormalTexture,
        &gfx_ulTransparentGreyTexture, &gfx_ulColorTexture, &gfx_ulCheckerTexture, &gfx_ulLineTexture,
        &gfx_ulWhiteCubeMap, &gfx_ulNormalizationCubeMap, &gfx_ulSpotTexture}) {
    DeleteTexture(*pulTexture);
  }
}
