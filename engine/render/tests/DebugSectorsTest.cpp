// Debug sectors, cone slices, rectangles and the pie block on the recording table: the lines and triangles
// each sends, the points of its arcs, the colour of an arc swept backwards, and the state it leaves.

#include "engine/render/DebugSectors.h"

#include "engine/render/tests/DebugDrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr FLOAT HALF_PI = 1.5707964f;
const Vector3f CENTRE{0, 0, 0};
const Vector3f AXIS_X{1, 0, 0};
const Vector3f AXIS_Z{0, 0, 1};

// The two ends of each line drawn, in order, with its colour.
struct CLine {
  Vector3f l_v0, l_v1;
  COLOR l_col;
};

class DebugSectorsTest : public CDebugDrawFixture {
protected:
  static std::vector<CLine> Lines() {
    std::vector<CLine> al;
    for (const CRecordedDraw &rd : s_ardDraws) {
      EXPECT_EQ(rd.rd_ePrimitive, GFX_LINES);
      al.push_back({Position(rd, 0), Position(rd, 1), rd.rd_colShader});
    }
    return al;
  }
};

TEST_F(DebugSectorsTest, AWireSectorIsThirtyTwoArcLinesAndTwoRadii) {
  // Radii 2 along X and 1 along Z, from 0 to a quarter turn: P(t) = (2 cos t, 0, -sin t).
  renDrawWireSector(CENTRE, AXIS_X, AXIS_Z, 2.0f, 1.0f, 0.0f, HALF_PI, 0xFF00FF00);
  const std::vector<CLine> al = Lines();
  ASSERT_EQ(al.size(), 34u);
  for (INDEX k = 0; k < 32; k++) {
    const FLOAT t0 = HALF_PI * FLOAT(k) / 32.0f, t1 = HALF_PI * FLOAT(k + 1) / 32.0f;
    EXPECT_TRUE(ddNear(al[size_t(k)].l_v0, Vector3f{2 * std::cos(t0), 0, -std::sin(t0)})) << k;
    EXPECT_TRUE(ddNear(al[size_t(k)].l_v1, Vector3f{2 * std::cos(t1), 0, -std::sin(t1)})) << k;
    // Each line runs on from where the last one ended.
    if (k > 0) {
      EXPECT_TRUE(ddNear(al[size_t(k)].l_v0, al[size_t(k - 1)].l_v1)) << k;
    }
  }
  EXPECT_TRUE(ddNear(al[32].l_v0, CENTRE));
  EXPECT_TRUE(ddNear(al[32].l_v1, Vector3f{2, 0, 0}));
  EXPECT_TRUE(ddNear(al[33].l_v0, CENTRE));
  EXPECT_TRUE(ddNear(al[33].l_v1, Vector3f{0, 0, -1}));
  for (const CLine &l : al)
    EXPECT_EQ(l.l_col, 0xFF00FF00u);
  // Outlines change no state of their own.
  EXPECT_EQ(CGfxRecorder::Count("CullFace") + CGfxRecorder::Count("DisableDepthTest"), 0);
}

TEST_F(DebugSectorsTest, ArcsSweptBackwardsAreWhiteAndEqualEndsAreDegenerate) {
  struct Case {
    FLOAT fStart, fEnd;
    COLOR colDrawn;
  };
  const Case cases[] = {{HALF_PI, 0.0f, 0xFFFFFFFF}, {0.5f, 0.5f, 0xFF00FF00}, {0.0f, HALF_PI, 0xFF00FF00}};
  for (const Case &c : cases) {
    s_ardDraws.clear();
    renDrawWireSector(CENTRE, AXIS_X, AXIS_Z, 1.0f, 1.0f, c.fStart, c.fEnd, 0xFF00FF00);
    const std::vector<CLine> al = Lines();
    ASSERT_EQ(al.size(), 34u);
    for (const CLine &l : al)
      EXPECT_EQ(l.l_col, c.colDrawn) << c.fStart << " " << c.fEnd;
    // The arc starts at the start angle whichever way it runs.
    EXPECT_TRUE(ddNear(al[0].l_v0, Vector3f{std::cos(c.fStart), 0, -std::sin(c.fStart)}));
    EXPECT_TRUE(ddNear(al[31].l_v1, Vector3f{std::cos(c.fEnd), 0, -std::sin(c.fEnd)}));
    if (c.fStart == c.fEnd) {
      EXPECT_TRUE(ddNear(al[7].l_v0, al[7].l_v1));
    }
  }
}

TEST_F(DebugSectorsTest, AConeSectorLiftsItsArcAlongTheCrossOfItsAxes) {
  // X cross Z is -Y: an offset of 0.5 puts the arc at y = -0.5, its radii still joined to the centre.
  renDrawWireConeSector(CENTRE, AXIS_X, AXIS_Z, 2.0f, 1.0f, 0.5f, 0.0f, HALF_PI, 0xFFFF0000);
  const std::vector<CLine> al = Lines();
  ASSERT_EQ(al.size(), 34u);
  EXPECT_TRUE(ddNear(al[0].l_v0, Vector3f{2, -0.5f, 0}));
  EXPECT_TRUE(ddNear(al[31].l_v1, Vector3f{0, -0.5f, -1}));
  EXPECT_TRUE(ddNear(al[32].l_v0, CENTRE));
  EXPECT_TRUE(ddNear(al[32].l_v1, Vector3f{2, -0.5f, 0}));
  EXPECT_TRUE(ddNear(al[33].l_v1, Vector3f{0, -0.5f, -1}));
}

TEST_F(DebugSectorsTest, FilledSectorsDrawEachTriangleTranslucentAndLeaveDepthOff) {
  for (const BOOL bCone : {FALSE, TRUE}) {
    SCOPED_TRACE(bCone ? "cone sector" : "sector");
    CGfxRecorder::gr_aCalls.clear();
    s_ardDraws.clear();
    if (bCone) {
      renDrawFilledConeSector(CENTRE, AXIS_X, AXIS_Z, 2.0f, 1.0f, 0.5f, 0.0f, HALF_PI, 0x4000FF00);
    } else {
      renDrawFilledSector(CENTRE, AXIS_X, AXIS_Z, 2.0f, 1.0f, 0.0f, HALF_PI, 0x4000FF00);
    }
    ASSERT_EQ(s_ardDraws.size(), 32u);
    const FLOAT fLift = bCone ? -0.5f : 0.0f;
    for (INDEX k = 0; k < 32; k++) {
      const CRecordedDraw &rd = s_ardDraws[size_t(k)];
      EXPECT_EQ(rd.rd_ePrimitive, GFX_TRIANGLES);
      EXPECT_EQ(rd.rd_ctPrimitives, 1);
      EXPECT_EQ(rd.rd_eShader, GFU_SHD_POS);
      EXPECT_EQ(rd.rd_colShader, 0x4000FF00u);
      EXPECT_EQ(rd.rd_mapStreams.at(0).rs_slSize, 36);
      const FLOAT t1 = HALF_PI * FLOAT(k + 1) / 32.0f;
      EXPECT_TRUE(ddNear(Position(rd, 0), CENTRE)) << k;
      EXPECT_TRUE(ddNear(Position(rd, 2), Vector3f{2 * std::cos(t1), fLift, -std::sin(t1)})) << k;
    }
    // Each triangle sets its own state: no culling, no depth, translucent; then culling back and blending
    // off.
    std::vector<std::string> astrFirst;
    for (const CGfxCall &gc : CGfxRecorder::gr_aCalls) {
      if (gc.gc_strName == "SetVertexProgram" || gc.gc_strName == "SetPixelProgram") continue;
      astrFirst.push_back(gc.gc_strName);
      if (gc.gc_strName == "DisableBlend") break;
    }
    EXPECT_EQ(astrFirst, (std::vector<std::string>{"CullFace", "DisableDepthTest", "DisableDepthWrite",
                                                   "ResetStreams", "EnableBlend", "BlendFunc", "SetStream",
                                                   "DrawPrimitives", "CullFace", "DisableBlend"}));
    EXPECT_EQ(ArgsOf("BlendFunc")[0], (std::vector<SQUAD>{GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA}));
    const std::vector<std::vector<SQUAD>> aasqCull = ArgsOf("CullFace");
    ASSERT_EQ(aasqCull.size(), 64u);
    EXPECT_EQ(aasqCull[0][0], GFX_NONE);
    EXPECT_EQ(aasqCull.back()[0], GFX_BACK);
    EXPECT_EQ(CGfxRecorder::Count("EnableDepthTest") + CGfxRecorder::Count("EnableDepthWrite"), 0);
    EXPECT_EQ(CGfxRecorder::gr_aCalls.back().gc_strName, "DisableBlend");
  }
}

TEST_F(DebugSectorsTest, RectanglesRunThroughTheirFourCorners) {
  // Sizes 4 along X and 2 along Z around (1, 0, 0): corners (3, 0, 1), (3, 0, -1), (-1, 0, -1), (-1, 0, 1).
  const Vector3f vCentre{1, 0, 0};
  const Vector3f avCorners[4] = {{3, 0, 1}, {3, 0, -1}, {-1, 0, -1}, {-1, 0, 1}};
  renDrawWireRectangle(vCentre, AXIS_X, AXIS_Z, 4.0f, 2.0f, 0xFFFFFF00);
  const std::vector<CLine> al = Lines();
  ASSERT_EQ(al.size(), 4u);
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_TRUE(ddNear(al[size_t(i)].l_v0, avCorners[i])) << i;
    EXPECT_TRUE(ddNear(al[size_t(i)].l_v1, avCorners[(i + 1) % 4])) << i;
  }
  s_ardDraws.clear();
  CGfxRecorder::gr_aCalls.clear();
  renDrawFilledRectangle(vCentre, AXIS_X, AXIS_Z, 4.0f, 2.0f, 0x55FF0000);
  ASSERT_EQ(s_ardDraws.size(), 1u);
  const CRecordedDraw &rd = s_ardDraws[0];
  EXPECT_EQ(rd.rd_ePrimitive, GFX_QUADS);
  EXPECT_EQ(rd.rd_ctPrimitives, 1);
  EXPECT_EQ(rd.rd_colShader, 0x55FF0000u);
  EXPECT_EQ(rd.rd_mapStreams.at(0).rs_slSize, 48);
  for (INDEX i = 0; i < 4; i++)
    EXPECT_TRUE(ddNear(Position(rd, i), avCorners[i])) << i;
  EXPECT_EQ(CGfxRecorder::Count("EnableBlend"), 1);
  EXPECT_EQ(CGfxRecorder::gr_aCalls.back().gc_strName, "DisableBlend");
  // The other modules' names draw the same.
  s_ardDraws.clear();
  renDrawQuadOutline(vCentre, AXIS_X, AXIS_Z, 4.0f, 2.0f, 0xFFFFFF00);
  EXPECT_EQ(s_ardDraws.size(), 4u);
}

TEST_F(DebugSectorsTest, APieBlockIsOneDrawOfItsHundredAndThirtyQuads) {
  // On the X and Z axes the block rises along Z cross X = +Y. Points I(t) = (r sin t, 0, -r cos t).
  CGfxRecorder::gr_aCalls.clear();
  renDrawPieSlice(CENTRE, AXIS_X, AXIS_Z, 1.0f, 2.0f, 0.0f, HALF_PI, 0.5f, 0xFF808080);
  ASSERT_EQ(s_ardDraws.size(), 1u);
  const CRecordedDraw &rd = s_ardDraws[0];
  EXPECT_EQ(rd.rd_ePrimitive, GFX_QUADS);
  EXPECT_EQ(rd.rd_ctPrimitives, 130);
  EXPECT_EQ(VertexCount(rd), 520);
  EXPECT_EQ(rd.rd_eShader, GFU_SHD_POS);
  EXPECT_EQ(rd.rd_colShader, 0xFF808080u);
  // The first step's bottom, top, inner and outer quads.
  const FLOAT u = HALF_PI / 32.0f;
  const Vector3f vI0{0, 0, -1}, vO0{0, 0, -2};
  const Vector3f vIu{std::sin(u), 0, -std::cos(u)}, vOu{2 * std::sin(u), 0, -2 * std::cos(u)};
  const Vector3f vUp{0, 0.5f, 0};
  const Vector3f avFirst[16] = {vO0, vI0, vIu,       vOu,       vI0 + vUp, vO0 + vUp, vOu + vUp, vIu + vUp,
                                vIu, vI0, vI0 + vUp, vIu + vUp, vO0,       vOu,       vOu + vUp, vO0 + vUp};
  for (INDEX i = 0; i < 16; i++)
    EXPECT_TRUE(ddNear(Position(rd, i), avFirst[i])) << i;
  // The two end quads close the block at the start and the end angle.
  const Vector3f vIe{1, 0, 0}, vOe{2, 0, 0};
  const Vector3f avEnds[8] = {vI0, vO0, vO0 + vUp, vI0 + vUp, vIe + vUp, vOe + vUp, vOe, vIe};
  for (INDEX i = 0; i < 8; i++)
    EXPECT_TRUE(ddNear(Position(rd, 512 + i), avEnds[i])) << i;
  // Blending, culling and depth are the caller's.
  EXPECT_EQ(CGfxRecorder::Count("CullFace") + CGfxRecorder::Count("EnableBlend") +
                CGfxRecorder::Count("DisableBlend") + CGfxRecorder::Count("DisableDepthTest"),
            0);
  // Swept backwards it is white.
  s_ardDraws.clear();
  renDrawPieBlock(CENTRE, AXIS_X, AXIS_Z, 1.0f, 2.0f, HALF_PI, 0.0f, 0.5f, 0xFF808080);
  EXPECT_EQ(s_ardDraws.at(0).rd_colShader, 0xFFFFFFFFu);
}

TEST_F(DebugSectorsTest, AxesThatAreNotUnitOrPerpendicularScaleAndShear) {
  // A is twice X, B leans towards X: P(0) = 2A, P(pi/2) = -B.
  const Vector3f vA{2, 0, 0}, vB{1, 0, 1};
  renDrawWireSector(CENTRE, vA, vB, 1.0f, 1.0f, 0.0f, HALF_PI, 0xFF00FF00);
  const std::vector<CLine> al = Lines();
  ASSERT_EQ(al.size(), 34u);
  EXPECT_TRUE(ddNear(al[32].l_v1, Vector3f{2, 0, 0}));
  EXPECT_TRUE(ddNear(al[33].l_v1, Vector3f{-1, 0, -1}));
}

} // namespace
