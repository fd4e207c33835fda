// The hovercraft template drawn by the software renderer and read back from the side: a red cone at the
// front jet and a blue one at the rear jet, each over a yellow line down to the jet's reach, and nothing in
// the colour the template is drawn in.

#include "core/base/Projection.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/physics/HovercraftJoint.h"

#include <gtest/gtest.h>

namespace {

class HovercraftTemplatePictureTest : public CSoftwareCanvasFixture {
protected:
  // From -X: world Z to the right, Y up; 4 world units across the 64 pixels (16 pixels a unit), the origin at
  // pixel (32, 16).
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    Matrix44f mProjection;
    mthOrthoProjectionFromWidth(mProjection, 4.0f, 2.0f, -10.0f, 10.0f);
    gfxSetProjectionMatrix(&mProjection.m00);
    gfxSetViewMatrix(Matrix34f::FromRotation({0, 0, 1, 0, 1, 0, -1, 0, 0}, {0, 0, 0}));
  }
  static INDEX Red(COLOR col) { return INDEX((col >> 16) & 0xFF); }
  static INDEX Green(COLOR col) { return INDEX((col >> 8) & 0xFF); }
  static INDEX Blue(COLOR col) { return INDEX(col & 0xFF); }
  // Whether a pixel of the row within one column of x has the colour's look.
  template <class Fn> bool AnyNear(PIX x, PIX y, Fn fnIs) const {
    for (PIX dx = -1; dx <= 1; dx++) {
      if (fnIs(Pixel(x + dx, y))) return true;
    }
    return false;
  }
};

TEST_F(HovercraftTemplatePictureTest, FromTheSideEachJetIsAConeOverItsReach) {
  CHovercraftJointTemplate jt;
  // The frame 0.5 up; the rear jet reaches 0.75 down, the front one the default 1.
  jt.jt_qvRelPlacement = {Quaternion4f::Identity(), {0, 0.5f, 0}};
  jt.jt_fMaxHeightRear = 0.75f;
  jt.Render(QuatVect::Identity(), 0xFF00FF00u);
  const auto IsRed = [](COLOR col) { return Red(col) > 0x80 && Green(col) < 0x40 && Blue(col) < 0x60; };
  const auto IsBlue = [](COLOR col) { return Blue(col) > 0x80 && Red(col) < 0x40 && Green(col) < 0x60; };
  const auto IsYellow = [](COLOR col) { return Red(col) > 0xC0 && Green(col) > 0xC0 && Blue(col) < 0x40; };
  // The cones stand 0.3 tall about Y = 0.5 (rows 5.6 to 10.4) at Z = -1 (column 16) and Z = 1 (column 48).
  EXPECT_TRUE(AnyNear(16, 9, IsRed));
  EXPECT_TRUE(AnyNear(48, 9, IsBlue));
  // The front line runs down to Y = -0.5 (row 24), the rear one to Y = -0.25 (row 20).
  EXPECT_TRUE(AnyNear(16, 20, IsYellow));
  EXPECT_TRUE(AnyNear(16, 23, IsYellow));
  EXPECT_TRUE(AnyNear(48, 17, IsYellow));
  EXPECT_FALSE(AnyNear(48, 23, IsYellow));
  // Between the jets and beyond them: paper; the template's own colour appears nowhere.
  EXPECT_EQ(Pixel(32, 9), PAPER);
  EXPECT_EQ(Pixel(2, 9), PAPER);
  EXPECT_EQ(Pixel(62, 9), PAPER);
  for (PIX y = 0; y < CANVAS_HEIGHT; y++) {
    for (PIX x = 0; x < CANVAS_WIDTH; x++) {
      const COLOR col = Pixel(x, y);
      EXPECT_FALSE(Green(col) > 0x80 && Red(col) < 0x40) << x << ", " << y;
    }
  }
}

} // namespace
