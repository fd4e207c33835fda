// The cone joint template drawn by the software renderer and read back: the swing cone's rim where its
// half-angles put it, its faces brighter on one side than the other, and the marker sphere the only thing
// in the colour given.

#include "core/base/Projection.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/physics/ConeJoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ConeTemplatePictureTest : public CSoftwareCanvasFixture {
protected:
  // Looks at the origin along a view whose rows are the world directions of the screen's right, the
  // screen's up and the viewer; 0.2 world units across the 64 pixels (320 pixels a unit), the origin at
  // pixel (32, 16).
  void LookAt(const Vector3f &vRight, const Vector3f &vUp, const Vector3f &vToViewer) {
    Matrix44f mProjection;
    mthOrthoProjectionFromWidth(mProjection, 0.2f, 2.0f, -1.0f, 1.0f);
    gfxSetProjectionMatrix(&mProjection.m00);
    gfxSetViewMatrix(Matrix34f::FromRotation(
        {vRight.x, vRight.y, vRight.z, vUp.x, vUp.y, vUp.z, vToViewer.x, vToViewer.y, vToViewer.z}, {0, 0, 0}));
  }
  COLOR At(FLOAT fRight, FLOAT fUp) const { return Pixel(PIX(32.0f + fRight * 320.0f), PIX(16.0f - fUp * 320.0f)); }

  static INDEX Red(COLOR col) { return INDEX((col >> 16) & 0xFF); }
  static INDEX Green(COLOR col) { return INDEX((col >> 8) & 0xFF); }
  static INDEX Blue(COLOR col) { return INDEX(col & 0xFF); }
  // The cone's faces over the paper (0x20, 0x40, 0x60): the faces have no blue, so the paper's blue is
  // cut to under a half, and red and green are at least as strong as what is left of it.
  static bool IsConeFace(COLOR col) { return Blue(col) < 0x30 && Red(col) >= Blue(col) && Green(col) >= Blue(col); }

  void Render() {
    CConeJointTemplate jt;
    jt.jt_fSwingX = 30.0f; // tips the axis up and down
    jt.jt_fSwingY = 45.0f; // sideways
    jt.Render(QuatVect::Identity(), MARKER);
  }
  static constexpr COLOR MARKER = 0xFFFF00FFu;
};

TEST_F(ConeTemplatePictureTest, SeenAlongTheAxisTheRimIsAnEllipseOfTheHalfAngles) {
  // From +Z, the cone opening away along -Z: world X to the right, Y up. The rim reaches 0.075 sin 45
  // (0.053) sideways and 0.075 sin 30 (0.0375) up and down.
  LookAt({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  Render();
  for (const auto &[fRight, fUp] : {std::pair{0.042f, 0.0f}, std::pair{-0.042f, 0.0f}, std::pair{0.0f, -0.03f},
                                   std::pair{0.03f, -0.02f}}) {
    SCOPED_TRACE(testing::Message() << fRight << ", " << fUp);
    EXPECT_TRUE(IsConeFace(At(fRight, fUp))) << std::hex << At(fRight, fUp);
  }
  for (const auto &[fRight, fUp] : {std::pair{0.066f, 0.0f}, std::pair{-0.066f, 0.0f}, std::pair{0.0f, -0.045f},
                                   std::pair{0.045f, -0.03f}}) {
    SCOPED_TRACE(testing::Message() << fRight << ", " << fUp);
    EXPECT_EQ(At(fRight, fUp), PAPER);
  }
  // The faces are brightest a quarter round from the top (towards +X) and darkest three quarters round.
  EXPECT_GT(Red(At(0.042f, 0.0f)), Red(At(-0.042f, 0.0f)) + 0x40);
}

TEST_F(ConeTemplatePictureTest, FromTheSideOnlyTheMarkerTakesTheColourGiven) {
  // From +X: world -Z (the axis) to the right, Y up. The cone reaches 0.075 cos 30 (0.065) along the axis
  // and 0.0375 up and down at its end; the marker sphere (0.0125 round the origin) shows behind the apex.
  LookAt({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  Render();
  EXPECT_TRUE(IsConeFace(At(0.045f, 0.018f))) << std::hex << At(0.045f, 0.018f);
  EXPECT_TRUE(IsConeFace(At(0.045f, -0.018f))) << std::hex << At(0.045f, -0.018f);
  EXPECT_EQ(At(0.03f, 0.035f), PAPER);
  EXPECT_EQ(At(0.03f, -0.035f), PAPER);
  EXPECT_EQ(At(0.09f, 0.0f), PAPER);
  // The marker: no green, red and blue.
  const COLOR colMarker = At(-0.008f, 0.0f);
  EXPECT_EQ(Green(colMarker), 0) << std::hex << colMarker;
  EXPECT_GT(Red(colMarker), 0x40) << std::hex << colMarker;
  EXPECT_GT(Blue(colMarker), 0x40) << std::hex << colMarker;
  // Nothing else is in the marker's colour.
  INDEX ctMarker = 0;
  for (PIX y = 0; y < CANVAS_HEIGHT; y++) {
    for (PIX x = 0; x < CANVAS_WIDTH; x++) {
      const COLOR col = Pixel(x, y);
      if (Green(col) > 8 || Red(col) < 0x40 || Blue(col) < 0x40) continue;
      ctMarker++;
      // Within the sphere's radius (4 pixels) and a pixel of the origin.
      EXPECT_LE(std::hypot(FLOAT(x) + 0.5f - 32.0f, FLOAT(y) + 0.5f - 16.0f), 5.5f) << x << ", " << y;
    }
  }
  EXPECT_GT(ctMarker, 0);
}

} // namespace
