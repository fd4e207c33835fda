// Debug shapes drawn by the software renderer: a shaded sphere and a box seen from the front, with culling
// and with the depth test, read back pixel by pixel; the pictures are kept as TGA files.

#include "engine/render/DebugDraw.h"
#include "engine/render/DebugSectors.h"

#include "core/base/Projection.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

namespace {

constexpr COLOR BLACK = 0xFF000000;

class DebugDrawCanvasTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    // An orthographic view of the whole canvas, y up, looking down -Z from the origin through depths 1 to
    // 100.
    Matrix44f mProjection;
    mthOrthoProjection(mProjection, 0.0f, FLOAT(CANVAS_WIDTH), FLOAT(CANVAS_HEIGHT), 0.0f, 1.0f, 100.0f);
    gfxSetProjectionMatrix(&mProjection.m00);
    gfxSetViewMatrix(Matrix34f::Identity());
    gfuSetBlendType(GFU_BT_OPAQUE);
    gfuClearDrawPort(BLACK);
    gfxClearDrawPort(GFX_DEPTH_BUFFER, 0, 1.0f, 0);
  }

  // The pixel at view coordinates (x, y): rows run down from the top.
  COLOR At(FLOAT x, FLOAT y) const { return Pixel(PIX(x), PIX(FLOAT(CANVAS_HEIGHT) - 1.0f - y)); }

  // Saves the canvas, named after the test, for a look; returns its path.
  std::string SavePicture() const { return SaveCanvas(gfxtCurrentTestName()); }

  // Whether a channel-wise grey lies within the greys given.
  static bool IsGreyBetween(COLOR col, ULONG ulLow, ULONG ulHigh) {
    const ULONG ulRed = (col >> 16) & 0xFF;
    return ulRed >= ulLow && ulRed <= ulHigh && ((col >> 8) & 0xFF) == ulRed && (col & 0xFF) == ulRed;
  }

  // A white sphere of radius 12 centred on view point (16, 16), 50 units ahead.
  static void DrawSphere(BOOL bDoubleSided) {
    gfxSetModelMatrix(Matrix34f{1, 0, 0, 16, 0, 1, 0, 16, 0, 0, 1, -50});
    renDrawEllipsoid(12.0f, 12.0f, 12.0f, 0xFFFFFFFF, bDoubleSided);
  }
};

TEST_F(DebugDrawCanvasTest, ASphereShowsItsNearSideWithBackFacesCulled) {
  gfxDisableDepthTest();
  gfxCullFace(GFX_BACK);
  DrawSphere(FALSE);
  SavePicture();
  // Facing the viewer lies longitude 12, the darkest (121); the neighbouring longitudes blend in at 125.
  EXPECT_TRUE(IsGreyBetween(At(16, 16), 121, 125)) << std::hex << At(16, 16);
  // The outline is the circle of radius 12, and the sides brighten away from the middle.
  for (const FLOAT fAngle : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
    const FLOAT fCos = std::cos(fAngle), fSin = std::sin(fAngle);
    EXPECT_NE(At(16 + 10 * fCos, 16 + 10 * fSin), BLACK) << fAngle;
    EXPECT_EQ(At(16 + 14 * fCos, 16 + 14 * fSin), BLACK) << fAngle;
  }
  EXPECT_GT((At(6, 16) >> 8) & 0xFF, (At(16, 16) >> 8) & 0xFF);
  EXPECT_GT((At(26, 16) >> 8) & 0xFF, (At(16, 16) >> 8) & 0xFF);
  EXPECT_EQ(gfx_scState.sc_eCullFace, GFX_BACK);
}

TEST_F(DebugDrawCanvasTest, CullingTheFrontShowsTheFarSideFromInside) {
  // The shape keeps the caller's culling while it draws: culling the front faces leaves the far side, whose
  // middle is longitude 4, the brightest (249).
  gfxDisableDepthTest();
  gfxCullFace(GFX_FRONT);
  DrawSphere(FALSE);
  SavePicture();
  EXPECT_TRUE(IsGreyBetween(At(16, 16), 244, 249)) << std::hex << At(16, 16);
  EXPECT_EQ(gfx_scState.sc_eCullFace, GFX_BACK);
}

TEST_F(DebugDrawCanvasTest, ADoubleSidedSphereShowsTheSameSideByDepthAndLeavesCullingAtBack) {
  gfxCullFace(GFX_FRONT);
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfxDepthFunc(GFX_LESS_EQUAL);
  DrawSphere(TRUE);
  SavePicture();
  EXPECT_TRUE(IsGreyBetween(At(16, 16), 121, 125)) << std::hex << At(16, 16);
  EXPECT_EQ(gfx_scState.sc_eCullFace, GFX_BACK);
}

TEST_F(DebugDrawCanvasTest, ATurnedBoxShowsThreeFacesInThreeShades) {
  // Turned half a radian about Y, then about X, so that a face across each axis faces the viewer.
  const FLOAT fCos = std::cos(0.5f), fSin = std::sin(0.5f);
  const Matrix34f mY = {fCos, 0, fSin, 0, 0, 1, 0, 0, -fSin, 0, fCos, 0};
  const Matrix34f mX = {1, 0, 0, 0, 0, fCos, -fSin, 0, 0, fSin, fCos, 0};
  Matrix34f m = mX * mY;
  m.SetTranslation(Vector3f{32, 16, -50});
  gfxSetModelMatrix(m);
  gfxDisableDepthTest();
  gfxCullFace(GFX_BACK);
  renDrawBox(14.0f, 14.0f, 14.0f, 0xFFFFFFFF, FALSE);
  SavePicture();
  std::map<COLOR, INDEX> mapCounts;
  for (PIX y = 0; y < CANVAS_HEIGHT; y++) {
    for (PIX x = 0; x < CANVAS_WIDTH; x++) {
      if (Pixel(x, y) != BLACK) mapCounts[Pixel(x, y)]++;
    }
  }
  // Flat faces: the one across Z in the colour, across X a quarter darker, across Y half as bright.
  ASSERT_EQ(mapCounts.size(), 3u);
  EXPECT_GT(mapCounts[0xFFFFFFFF], 40);
  EXPECT_GT(mapCounts[0xFFBFBFBF], 20);
  EXPECT_GT(mapCounts[0xFF7F7F7F], 20);
}

TEST_F(DebugDrawCanvasTest, ShapesThatAreNotFiniteOrHugeReachTheRasteriserWithoutHarm) {
  // Primitives, boxes and joint limits come from world files: every kind with damaged sizes is drawn as
  // computed, and the renderer is left as after any shape.
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN(), fInf = std::numeric_limits<FLOAT>::infinity();
  gfxSetModelMatrix(Matrix34f{1, 0, 0, 16, 0, 1, 0, 16, 0, 0, 1, -50});
  for (const FLOAT f : {fNaN, fInf, -fInf, 1e30f, -1e30f, 0.0f}) {
    for (INDEX iType = 0; iType < 7; iType++) {
      CPrimitiveDesc pd;
      pd.pd_prtType = PrimitiveType(iType);
      pd.pd_fSizeX = f;
      pd.pd_fSizeY = 3.0f;
      pd.pd_fSizeZ = f;
      renDrawPrimitive(pd, 0xFFFFFFFF, TRUE);
    }
    renDrawAlignedBox(Box3f{0, 0, f, 1, 1, 1}, 0xFFFFFFFF, 0xFF00FF00);
    // Joint limits with damaged angles, radii or axes.
    const Vector3f vCentre{0, 0, 0}, vAxisA{1, 0, 0}, vAxisB{0, f, 1};
    renDrawWireSector(vCentre, vAxisA, vAxisB, 8.0f, f, 0.0f, f, 0xFFFF0000);
    renDrawFilledSector(vCentre, vAxisA, vAxisB, f, 8.0f, f, 1.0f, 0x80FF0000);
    renDrawWireConeSector(vCentre, vAxisA, vAxisB, 8.0f, 8.0f, f, 0.0f, 1.0f, 0xFFFF0000);
    renDrawFilledConeSector(vCentre, vAxisA, vAxisB, 8.0f, 8.0f, f, 0.0f, 1.0f, 0x80FF0000);
    renDrawWireRectangle(vCentre, vAxisA, vAxisB, f, 4.0f, 0xFFFF0000);
    renDrawFilledRectangle(vCentre, vAxisA, vAxisB, 4.0f, f, 0x80FF0000);
    renDrawPieBlock(vCentre, vAxisA, vAxisB, f, 8.0f, 0.0f, f, 2.0f, 0xFFFF0000);
  }
  EXPECT_EQ(gfx_scState.sc_eCullFace, GFX_BACK);
}

} // namespace
