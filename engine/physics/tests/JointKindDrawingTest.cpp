// How the editor draws the generic motor and cone joint templates, and the swing cone on its own, checked
// against a recording of the draws that reach the graphics function table: shapes, colours, world
// positions and the render-state calls around them.

#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/physics/ConeJoint.h"
#include "engine/physics/GenericMotorJoint.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr FLOAT DEGREE = 0.017453292f;

// A recorded draw with its vertices taken into the world through the model matrix in force.
struct CWorldDraw {
  GfxPrimitive wd_ePrimitive;
  COLOR wd_col;                        // the simple shader's colour
  std::vector<COLOR> wd_acolVertices;  // the vertex colours of a shaded shape
  std::vector<Vector3f> wd_avWorld;
};

class JointKindDrawingTest : public CDrawRecorderFixture {
protected:
  void SetUp() override {
    CDrawRecorderFixture::SetUp();
    phytRegisterMetadata();
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxEnableDepthTest = [] { CGfxRecorder::Record("EnableDepthTest"); };
    t.gfxEnableDepthWrite = [] { CGfxRecorder::Record("EnableDepthWrite"); };
    t.gfxDisableDepthTest = [] { CGfxRecorder::Record("DisableDepthTest"); };
    t.gfxDisableDepthWrite = [] { CGfxRecorder::Record("DisableDepthWrite"); };
    t.gfxDisableAlphaTest = [] { CGfxRecorder::Record("DisableAlphaTest"); };
    t.gfxCullFace = [](GfxPolyFace e) { CGfxRecorder::Record(e == GFX_NONE ? "CullNone" : "CullFace"); };
    s_pfRecordedDraw = t.gfxDrawPrimitives;
    t.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX iFirst) {
      s_amModels.push_back(gfx_scState.sc_mModel);
      s_pfRecordedDraw(e, ct, iFirst);
    };
    s_amModels.clear();
  }

  static std::vector<CWorldDraw> Draws() {
    std::vector<CWorldDraw> awd;
    for (size_t i = 0; i < s_ardDraws.size(); i++) {
      const CRecordedDraw &rd = s_ardDraws[i];
      CWorldDraw wd{rd.rd_ePrimitive, rd.rd_colShader, {}, {}};
      const auto itPos = rd.rd_mapStreams.find(GFU_SSI_POS);
      if (itPos != rd.rd_mapStreams.end()) {
        const CRecordedStream &rs = itPos->second;
        for (INDEX v = 0; v < rs.rs_slSize / rs.rs_slStride; v++) {
          wd.wd_avWorld.push_back(s_amModels[i] * Vector3f{rs.Float(v, 0), rs.Float(v, 1), rs.Float(v, 2)});
        }
      }
      const auto itCol = rd.rd_mapStreams.find(GFU_SSI_COL);
      if (itCol != rd.rd_mapStreams.end() && rd.rd_eShader == GFU_SHD_POS_COL) {
        for (INDEX v = 0; v < itCol->second.rs_slSize / itCol->second.rs_slStride; v++) {
          wd.wd_acolVertices.push_back(itCol->second.Color(v));
        }
      }
      awd.push_back(wd);
    }
    return awd;
  }

  // The centre and the half sizes of the box around a draw's vertices.
  static void Bounds(const CWorldDraw &wd, Vector3f &vCentre, Vector3f &vHalf) {
    Vector3f vMin{1e9f, 1e9f, 1e9f}, vMax{-1e9f, -1e9f, -1e9f};
    for (const Vector3f &v : wd.wd_avWorld) {
      vMin = {std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z)};
      vMax = {std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z)};
    }
    vCentre = (vMin + vMax) * 0.5f;
    vHalf = (vMax - vMin) * 0.5f;
  }

  // A shaded shape keeps the colour's alpha and its zero channels in every vertex.
  static void ExpectShadesOf(const CWorldDraw &wd, COLOR col) {
    ASSERT_FALSE(wd.wd_acolVertices.empty());
    for (COLOR colVertex : wd.wd_acolVertices) {
      EXPECT_EQ(colVertex & 0xFF000000u, col & 0xFF000000u);
      for (INDEX iShift : {0, 8, 16}) {
        if (((col >> iShift) & 0xFF) == 0) {
          EXPECT_EQ((colVertex >> iShift) & 0xFF, 0u) << std::hex << colVertex;
        }
      }
    }
  }

  static void ExpectNear(const Vector3f &v, const Vector3f &vExpected, FLOAT fTolerance = 1e-5f) {
    EXPECT_NEAR(v.x, vExpected.x, fTolerance);
    EXPECT_NEAR(v.y, vExpected.y, fTolerance);
    EXPECT_NEAR(v.z, vExpected.z, fTolerance);
  }

  // The position of the first call of a name among the recorded calls (their count when there is none).
  static size_t FirstCall(const char *strName) {
    const std::vector<std::string> astr = CallNames();
    return size_t(std::find(astr.begin(), astr.end(), strName) - astr.begin());
  }

  static inline void (*s_pfRecordedDraw)(GfxPrimitive, INDEX, INDEX) = nullptr;
  static inline std::vector<Matrix34f> s_amModels;
};

TEST_F(JointKindDrawingTest, TheGenericMotorTemplateIsABoxWithTwoArrows) {
  CGenericMotorJointTemplate jt;
  // At (1, 2, 3) turned a quarter about Z: the frame's X is world Y, its Y world -X. The relative
  // placement is not applied.
  jt.jt_qvRelPlacement = {Quaternion4f::Identity(), {5, 5, 5}};
  const FLOAT fHalf = std::sqrt(0.5f);
  jt.Render({{0, 0, fHalf, fHalf}, {1, 2, 3}}, 0xFF123456u);
  const std::vector<CWorldDraw> awd = Draws();
  ASSERT_EQ(awd.size(), 5u);
  struct Piece {
    const char *strWhat;
    COLOR col;
    Vector3f vCentre;
    Vector3f vHalf;
  };
  const Piece aPieces[] = {
      {"the box", 0xFFFFFF00u, {1, 2, 3}, {0.05f, 0.05f, 0.05f}},
      {"the green shaft", 0xFF00FF00u, {1, 2, 3}, {0.15f, 0.0125f, 0.0125f}},
      {"the green head", 0xFF00FF00u, {1 - 0.165f, 2, 3}, {0.025f, 0.0225f, 0.0225f}},
      {"the red shaft", 0xFFFF0000u, {1, 2, 3}, {0.0125f, 0.15f, 0.0125f}},
      {"the red head", 0xFFFF0000u, {1, 2.165f, 3}, {0.0225f, 0.025f, 0.0225f}},
  };
  for (size_t i = 0; i < 5; i++) {
    SCOPED_TRACE(aPieces[i].strWhat);
    ExpectShadesOf(awd[i], aPieces[i].col);
    Vector3f vCentre, vHalf;
    Bounds(awd[i], vCentre, vHalf);
    ExpectNear(vCentre, aPieces[i].vCentre);
    ExpectNear(vHalf, aPieces[i].vHalf);
  }
  // Solid and depth-tested: the state is set before the first draw.
  const size_t iFirstDraw = FirstCall("DrawPrimitives");
  for (const char *strCall : {"EnableDepthWrite", "EnableDepthTest", "DisableBlend", "DisableAlphaTest"}) {
    EXPECT_LT(FirstCall(strCall), iFirstDraw) << strCall;
  }
  EXPECT_EQ(CGfxRecorder::Count("EnableBlend"), 0);
}

TEST_F(JointKindDrawingTest, TheSwingConeHasFortyFiveStepsOfRimAndFace) {
  const FLOAT a = 30.0f * DEGREE, b = 45.0f * DEGREE;
  phyDrawSwingCone(a, b, 0.075f);
  const std::vector<CWorldDraw> awd = Draws();
  ASSERT_EQ(awd.size(), size_t(2 * PHY_SWING_CONE_STEPS));
  for (INDEX i = 0; i < PHY_SWING_CONE_STEPS; i++) {
    SCOPED_TRACE(i);
    const CWorldDraw &wdLine = awd[2 * i];
    const CWorldDraw &wdFace = awd[2 * i + 1];
    EXPECT_EQ(wdLine.wd_col, 0xFFFFFF00u);
    EXPECT_EQ(wdFace.wd_ePrimitive, GFX_TRIANGLES);
    ASSERT_EQ(wdFace.wd_avWorld.size(), 3u);
    ExpectNear(wdFace.wd_avWorld[0], {0, 0, 0});
    // The face joins the rim points i and i + 1, which lie 0.075 out at the angle from the axis that the
    // rotation vector (0, -b sin t, a cos t) gives: sqrt((a cos t)² + (b sin t)²).
    for (INDEX iCorner : {1, 2}) {
      const FLOAT t = 8.0f * DEGREE * FLOAT(i + iCorner - 1);
      const Vector3f &v = wdFace.wd_avWorld[iCorner];
      EXPECT_NEAR(mthLength(v), 0.075f, 1e-6f);
      const FLOAT fOpening = std::sqrt(a * a * std::cos(t) * std::cos(t) + b * b * std::sin(t) * std::sin(t));
      EXPECT_NEAR(std::acos(v.x / 0.075f), fOpening, 2e-4f);
    }
  }
  // The first rim point: the x axis turned by a about Z.
  ExpectNear(awd[1].wd_avWorld[1], {0.075f * std::cos(a), 0.075f * std::sin(a), 0.0f});
  // A quarter round (t = 88 degrees, nearly -b about Y): out along +Z.
  EXPECT_GT(awd[2 * 11 + 1].wd_avWorld[1].z, 0.05f);
  // The rim closes on itself.
  ExpectNear(awd[2 * (PHY_SWING_CONE_STEPS - 1) + 1].wd_avWorld[2], awd[1].wd_avWorld[1], 1e-5f);
  // The faces: alpha 180, red and green 150 + 105 sin t truncated, no blue.
  EXPECT_EQ(awd[1].wd_col, 0xB4969600u);
  EXPECT_EQ(awd[2 * 11 + 1].wd_col, 0xB4FEFE00u);  // sin 88 degrees: 104.9 -> 104
  EXPECT_EQ(awd[2 * 34 + 1].wd_col, 0xB42E2E00u);  // sin 272 degrees: -104.9 -> -104
  EXPECT_EQ(awd[2 * 15 + 1].wd_col, 0xB4F0F000u);  // sin 120 degrees: 90.9 -> 90
  // Each face both-sided, translucent and through everything, culling back faces again after it.
  EXPECT_EQ(CGfxRecorder::Count("CullNone"), PHY_SWING_CONE_STEPS);
  EXPECT_EQ(CGfxRecorder::Count("CullFace"), PHY_SWING_CONE_STEPS);
  EXPECT_EQ(CGfxRecorder::Count("DisableDepthTest"), PHY_SWING_CONE_STEPS);
  EXPECT_EQ(CGfxRecorder::Count("EnableBlend"), PHY_SWING_CONE_STEPS);
}

TEST_F(JointKindDrawingTest, TheConeTemplateDrawsItsPiecesInOrder) {
  CConeJointTemplate jt;
  const COLOR col = 0xFF3366CCu;
  jt.Render(QuatVect::Identity(), col);
  const std::vector<CWorldDraw> awd = Draws();
  // The marker, the cone (a line and a face per step), the two bars (outline, fill each), the twist
  // range (32 arc lines and two radii; 32 triangles), the twist zero and the rod.
  struct Piece {
    const char *strWhat;
    INDEX ctDraws;
    COLOR col; // 0: not a single colour
  };
  const Piece aPieces[] = {
      {"the marker", 1, 0},           {"the cone", 2 * PHY_SWING_CONE_STEPS, 0},
      {"a bar's outline", 4, 0xFFFFFF00u}, {"a green bar", 1, 0x5500FF00u},
      {"a bar's outline", 4, 0xFFFFFF00u}, {"a red bar", 1, 0x55FF0000u},
      {"the range's outline", 34, 0xFF0000FFu}, {"the range", 32, 0x190000FFu},
      {"the twist zero", 1, 0xFFFFFF00u}, {"the rod", 1, 0},
  };
  size_t iDraw = 0;
  for (const Piece &p : aPieces) {
    SCOPED_TRACE(p.strWhat);
    for (INDEX i = 0; i < p.ctDraws; i++, iDraw++) {
      ASSERT_LT(iDraw, awd.size());
      if (p.col != 0) {
        EXPECT_EQ(awd[iDraw].wd_col, p.col) << iDraw;
      }
    }
  }
  EXPECT_EQ(awd.size(), iDraw);
  // Only the marker takes the colour given: a sphere 0.025 across at the placement.
  ExpectShadesOf(awd[0], col);
  Vector3f vCentre, vHalf;
  Bounds(awd[0], vCentre, vHalf);
  ExpectNear(vCentre, {0, 0, 0});
  ExpectNear(vHalf, {0.0125f, 0.0125f, 0.0125f});
  ExpectShadesOf(awd.back(), 0x190000FFu);
  // The drawing is turned a quarter about Y: the cone opens along the frame's -Z. Its first rim point
  // (30 degrees about the drawing's Z, the frame's X) lies up and forward.
  ExpectNear(awd[2].wd_avWorld[1], {0.0f, 0.075f * std::sin(30 * DEGREE), -0.075f * std::cos(30 * DEGREE)});
  // The range is centred at the bars' end, 0.075 along -Z, in the plane across the axis.
  const CWorldDraw &wdSlice = awd[1 + 2 * PHY_SWING_CONE_STEPS + 10 + 34];
  ASSERT_EQ(wdSlice.wd_avWorld.size(), 3u);
  ExpectNear(wdSlice.wd_avWorld[0], {0, 0, -0.075f});
  for (const Vector3f &v : wdSlice.wd_avWorld) EXPECT_NEAR(v.z, -0.075f, 1e-6f);
  // The rod: 0.075 long along -Z from the origin, 0.00375 across.
  Bounds(awd.back(), vCentre, vHalf);
  ExpectNear(vCentre, {0, 0, -0.0375f});
  ExpectNear(vHalf, {0.001875f, 0.001875f, 0.0375f});
  // Seen through everything.
  const size_t iFirstDraw = FirstCall("DrawPrimitives");
  EXPECT_LT(FirstCall("DisableDepthTest"), iFirstDraw);
  EXPECT_LT(FirstCall("DisableDepthWrite"), iFirstDraw);
  EXPECT_LT(FirstCall("EnableBlend"), iFirstDraw);
}

TEST_F(JointKindDrawingTest, TheConeTemplateStandsAtItsPlacementComposedWithItsOwn) {
  CConeJointTemplate jt;
  jt.jt_qvRelPlacement = {Quaternion4f::Identity(), {0, 0, 1}};
  // Turned a quarter about Y at (1, 2, 3): the relative offset turns to (1, 0, 0), the frame's -Z (along
  // which the cone opens) to world -X.
  const FLOAT fHalf = std::sqrt(0.5f);
  jt.Render({{0, fHalf, 0, fHalf}, {1, 2, 3}}, 0xFFFFFFFFu);
  const std::vector<CWorldDraw> awd = Draws();
  ASSERT_GE(awd.size(), 3u);
  Vector3f vCentre, vHalf;
  Bounds(awd[0], vCentre, vHalf);
  ExpectNear(vCentre, {2, 2, 3});
  ExpectNear(awd[2].wd_avWorld[1], {2 - 0.075f * std::cos(30 * DEGREE), 2 + 0.075f * std::sin(30 * DEGREE), 3});
  // The model matrix is the drawing frame again at the end.
  ASSERT_FALSE(s_amModels.empty());
  ExpectNear(gfx_scState.sc_mModel.GetTranslation(), {2, 2, 3});
  ExpectNear(gfx_scState.sc_mModel.GetRotation() * Vector3f{1, 0, 0}, {-1, 0, 0});
}

TEST_F(JointKindDrawingTest, DamagedTemplatesDrawTheSamePieces) {
  // Swing angles and twist stops that are zero, huge or not numbers change where the pieces go, not how
  // many there are.
  CConeJointTemplate jtDefault;
  jtDefault.Render(QuatVect::Identity(), 0xFFFFFFFFu);
  const size_t ctDraws = Draws().size();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  for (const FLOAT f : {0.0f, -1.0f, 3e38f, fInf, std::numeric_limits<FLOAT>::quiet_NaN()}) {
    SCOPED_TRACE(f);
    s_ardDraws.clear();
    s_amModels.clear();
    CConeJointTemplate jt;
    jt.jt_fSwingX = f;
    jt.jt_fSwingY = -f;
    jt.jt_fTwistLimit_Lo = f;
    jt.jt_fTwistLimit_Hi = -f;
    jt.Render({{f, 0, 0, 1}, {0, f, 0}}, 0xFFFFFFFFu);
    EXPECT_EQ(Draws().size(), ctDraws);
    s_ardDraws.clear();
    s_amModels.clear();
    CGenericMotorJointTemplate jtMotor;
    jtMotor.Render({{f, 0, 0, 1}, {0, f, 0}}, 0xFFFFFFFFu);
    EXPECT_EQ(Draws().size(), 5u);
  }
}

} // namespace
