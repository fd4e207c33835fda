// The turret template drawn by the software renderer and read back: the heading range lies flat around the
// joint in green, the pitch range stands upright towards the zero direction in red, and only the sphere at
// the joint shows the colour the template is drawn in.

#include "core/base/Projection.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/physics/TurretJoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class TurretTemplatePictureTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    // Ranges wide enough to be read in the picture: heading -45 to 45 degrees, pitch 0 to 60 degrees.
    tp_jt.jt_fLimitLo_H = -45.0f;
    tp_jt.jt_fLimitHi_H = 45.0f;
    tp_jt.jt_fLimitLo_P = 0.0f;
    tp_jt.jt_fLimitHi_P = 60.0f;
  }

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

  // Only pixels within a few of the origin are blue (the sphere's colour); some are.
  void ExpectBlueOnlyAtTheJoint() const {
    INDEX ctBlue = 0;
    for (PIX y = 0; y < CANVAS_HEIGHT; y++) {
      for (PIX x = 0; x < CANVAS_WIDTH; x++) {
        if (Blue(Pixel(x, y)) <= 0x80) continue;
        ctBlue++;
        EXPECT_LE((x - 32) * (x - 32) + (y - 16) * (y - 16), 9) << x << ", " << y;
      }
    }
    EXPECT_GT(ctBlue, 0);
  }

  CTurretJointTemplate tp_jt;
};

TEST_F(TurretTemplatePictureTest, FromAboveTheHeadingRangeIsAGreenSliceTowardsMinusZ) {
  // From +Y: world X to the right, world -Z up. The heading range covers directions within 45 degrees of -Z
  // (the zero direction), out to 0.075; the flat circle of latitude at pitch 0 lies over it in translucent
  // yellow.
  LookAt({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  tp_jt.Render(QuatVect::Identity(), 0xFF0000FFu);
  // 20 degrees to either side of the zero direction, 0.06 out: green over the paper (0x20, 0x40, 0x60),
  // then a quarter of yellow.
  for (const FLOAT fSide : {-1.0f, 1.0f}) {
    const COLOR col = At(fSide * 0.06f * std::sin(0.349f), 0.06f * std::cos(0.349f));
    EXPECT_GT(Green(col), Red(col) + 0x40) << std::hex << col;
    EXPECT_GT(Green(col), 0x90) << std::hex << col;
    EXPECT_LT(Blue(col), 0x40) << std::hex << col;
  }
  // Beyond 45 degrees, beyond the radius and behind the joint: paper.
  EXPECT_EQ(At(0.05f, 0.02f), PAPER);
  EXPECT_EQ(At(0.0f, 0.09f), PAPER);
  EXPECT_EQ(At(0.03f, -0.05f), PAPER);
  ExpectBlueOnlyAtTheJoint();
}

TEST_F(TurretTemplatePictureTest, FromTheSideThePitchRangeIsARedSliceAboveTheZeroDirection) {
  // From +X: world -Z to the right, Y up. The pitch range rises from the zero direction to 60 degrees above
  // it; at 30 degrees and 0.065 out nothing else is drawn (the meridians at +-45 degrees of heading reach
  // only 0.046 to the right there, the high circle of latitude starts above 60 degrees).
  LookAt({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  tp_jt.Render(QuatVect::Identity(), 0xFF0000FFu);
  const COLOR colRed = At(0.065f * std::cos(0.5236f), 0.065f * std::sin(0.5236f));
  // Half red over the paper: about (0x8F, 0x20, 0x30).
  EXPECT_GT(Red(colRed), 0x80) << std::hex << colRed;
  EXPECT_LT(Green(colRed), 0x30) << std::hex << colRed;
  EXPECT_LT(Blue(colRed), 0x40) << std::hex << colRed;
  // Below the zero direction and above 60 degrees: paper.
  EXPECT_EQ(At(0.056f, -0.0325f), PAPER);
  EXPECT_EQ(At(0.02f, 0.07f), PAPER);
  ExpectBlueOnlyAtTheJoint();
}

} // namespace
