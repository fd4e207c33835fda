// The hinge template drawn by the software renderer and read back: the zero-angle plate and the allowed
// range where the template puts them, seen from the side and from above.

#include "core/base/Projection.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/physics/HingeJoint.h"

#include <gtest/gtest.h>

namespace {

class HingeTemplatePictureTest : public CSoftwareCanvasFixture {
protected:
  // Looks at the origin along a view whose rows are the world directions of the screen's right, the
  // screen's up and the viewer; 0.4 world units across the 64 pixels (160 pixels a unit), the origin at
  // pixel (32, 16).
  void LookAt(const Vector3f &vRight, const Vector3f &vUp, const Vector3f &vToViewer) {
    Matrix44f mProjection;
    mthOrthoProjectionFromWidth(mProjection, 0.4f, 2.0f, -1.0f, 1.0f);
    gfxSetProjectionMatrix(&mProjection.m00);
    gfxSetViewMatrix(Matrix34f::FromRotation(
        {vRight.x, vRight.y, vRight.z, vUp.x, vUp.y, vUp.z, vToViewer.x, vToViewer.y, vToViewer.z}, {0, 0, 0}));
  }
  // The pixel of a point given in screen units (right, up) from the origin.
  COLOR At(FLOAT fRight, FLOAT fUp) const { return Pixel(PIX(32.0f + fRight * 160.0f), PIX(16.0f - fUp * 160.0f)); }

  static INDEX Red(COLOR col) { return INDEX((col >> 16) & 0xFF); }
  static INDEX Green(COLOR col) { return INDEX((col >> 8) & 0xFF); }
  static INDEX Blue(COLOR col) { return INDEX(col & 0xFF); }
};

TEST_F(HingeTemplatePictureTest, ThePlateStandsAtAngleZeroBesideTheAxis) {
  // From +X: world -Z to the right, Y up. The plate reaches 0.075 from the axis along local X, which the
  // drawing turns to world -Z. (The stops' rectangles, to the left, show their back faces from here.)
  LookAt({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  CHingeJointTemplate jt;
  jt.Render(QuatVect::Identity(), 0xFF808080u);
  // Inside the plate: its translucent red over the paper (0x20, 0x40, 0x60).
  const COLOR colPlate = At(0.05f, 0.03f);
  EXPECT_GT(Red(colPlate), 0x20) << std::hex << colPlate;
  EXPECT_LT(Green(colPlate), 0x40) << std::hex << colPlate;
  EXPECT_LT(Blue(colPlate), 0x60) << std::hex << colPlate;
  // Beyond the plate's end and above its top: paper.
  EXPECT_EQ(At(0.09f, 0.03f), PAPER);
  EXPECT_EQ(At(0.05f, 0.07f), PAPER);
}

TEST_F(HingeTemplatePictureTest, TheRangeIsADiscAroundTheAxis) {
  // From +Y: world X to the right, world -Z up. The range (-185 to +185 degrees) covers the whole disc of
  // radius 0.075 in yellow.
  LookAt({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  CHingeJointTemplate jt;
  jt.Render(QuatVect::Identity(), 0xFF808080u);
  for (const auto &[fRight, fUp] : {std::pair{0.05f, -0.03f}, std::pair{-0.04f, 0.04f}, std::pair{0.03f, 0.05f}}) {
    const COLOR col = At(fRight, fUp);
    EXPECT_GT(Red(col), 0x20) << std::hex << col;
    EXPECT_GT(Green(col), 0x40) << std::hex << col;
    EXPECT_LT(Blue(col), 0x60) << std::hex << col;
  }
  // Outside the disc: paper.
  EXPECT_EQ(At(0.09f, 0.0f), PAPER);
  EXPECT_EQ(At(-0.07f, 0.07f), PAPER);
}

} // namespace
