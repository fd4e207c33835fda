// How the editor draws and picks body and joint templates, checked against a recording of the draws that
// reach the graphics function table: their primitives, colours and world positions.

#include "engine/physics/BallJoint.h"
#include "engine/physics/Body.h"
#include "engine/physics/BodyTemplate.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/tests/PhysicsTestSupport.h"
#include "engine/physics/tests/TemplateDrawRecorder.h"
#include "engine/render/RenderCallOuts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using TemplateDrawingTest = CTemplateDrawFixture;

TEST_F(TemplateDrawingTest, TheBaseJointTemplateDrawsAGreenSphereWhateverTheColour) {
  CBallJointTemplate jt; // keeps the base's drawing
  const QuatVect qv{Quaternion4f::Identity(), {1, 2, 3}};
  jt.Render(qv, 0xFFFF00FFu);
  const std::vector<CTemplateDraw> atd = Draws();
  ASSERT_EQ(atd.size(), 1u);
  ExpectShadesOf(atd[0], 0xFF00FF00u);
  FLOAT fAcross, fAlong;
  Extent(atd[0], {1, 2, 3}, 1, fAcross, fAlong);
  // A sphere 0.2 across: radius 0.1 round the placement.
  EXPECT_NEAR(fAcross, 0.1f, 1e-4f);
  EXPECT_NEAR(fAlong, 0.1f, 1e-4f);
  EXPECT_EQ(CGfxRecorder::Count("EnableBlend"), 1);
}

TEST_F(TemplateDrawingTest, TheRenderCallOutDrawsAJointTemplate) {
  ASSERT_NE(renGetCallOuts().rco_pfRenderJointTemplate, nullptr);
  CFixedJointTemplate jt;
  renGetCallOuts().rco_pfRenderJointTemplate(&jt, QuatVect::Identity(), 0xFF0000FFu);
  EXPECT_EQ(Draws().size(), 1u);
  renGetCallOuts().rco_pfRenderJointTemplate(nullptr, QuatVect::Identity(), 0xFF0000FFu);
  EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(TemplateDrawingTest, BodyTemplatesDrawTheirShapesInTheColourGiven) {
  CKinematicBodyTemplate botKinematic;
  CHibridBodyTemplate botHybrid;
  CDynamicBodyTemplate botDynamic;
  struct Case {
    const char *strWhat;
    CBodyTemplate *pbot;
    FLOAT fAcross, fAlong; // largest distances across Y and along Y from the placement
  };
  const Case aCases[] = {
      {"kinematic: a sphere 0.05 across", &botKinematic, 0.025f, 0.025f},
      {"hybrid: a cylinder 0.05 across and 0.1 long", &botHybrid, 0.025f, 0.05f},
      // The cube's corners lie sqrt(2) * 0.025 from its axis.
      {"dynamic: a cube of 0.05", &botDynamic, 0.025f * std::sqrt(2.0f), 0.025f},
  };
  const COLOR col = 0x80FF0000u;
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    s_ardDraws.clear();
    s_amModels.clear();
    CGfxRecorder::gr_aCalls.clear();
    c.pbot->Render({Quaternion4f::Identity(), {0, 1, 0}}, col);
    const std::vector<CTemplateDraw> atd = Draws();
    ASSERT_EQ(atd.size(), 1u);
    ExpectShadesOf(atd[0], col);
    FLOAT fAcross, fAlong;
    Extent(atd[0], {0, 1, 0}, 1, fAcross, fAlong);
    EXPECT_NEAR(fAcross, c.fAcross, 1e-4f);
    EXPECT_NEAR(fAlong, c.fAlong, 1e-4f);
    EXPECT_EQ(CGfxRecorder::Count("EnableBlend"), 1);
  }
  // The base body template draws nothing.
  s_ardDraws.clear();
  struct CPlainTemplate : CKinematicBodyTemplate {
    void Render(const QuatVect &qv, COLOR col) override { CBodyTemplate::Render(qv, col); }
  } botPlain;
  botPlain.Render(QuatVect::Identity(), col);
  EXPECT_TRUE(s_ardDraws.empty());
}

TEST_F(TemplateDrawingTest, TheHingeTemplateDrawsItsAxisPlateRangeAndStops) {
  CHingeJointTemplate jt;
  const COLOR col = 0xFF3366CCu;
  jt.Render(QuatVect::Identity(), col);
  const std::vector<CTemplateDraw> atd = Draws();

  // The order of the pieces with their colours: the axis, the plate (outline, fill), the range (outline: 32
  // arc lines and two radii; fill: 32 triangles), then each stop's rectangle (outline, fill).
  struct Piece {
    GfxPrimitive ePrimitive;
    INDEX ctDraws;
    COLOR col;
  };
  const Piece aPieces[] = {
      {GFX_TRIANGLES, 1, col},        {GFX_LINES, 4, 0xFFFF0000u},  {GFX_QUADS, 1, 0x55FF0000u},
      {GFX_LINES, 34, 0xFFFFFF00u},   {GFX_TRIANGLES, 32, 0x55FFFF00u}, {GFX_LINES, 4, 0xFFFFFF00u},
      {GFX_QUADS, 1, 0x19FFFF00u},    {GFX_LINES, 4, 0xFFFFFF00u},  {GFX_QUADS, 1, 0x19FFFF00u},
  };
  size_t iDraw = 0;
  for (const Piece &p : aPieces) {
    for (INDEX i = 0; i < p.ctDraws; i++, iDraw++) {
      ASSERT_LT(iDraw, atd.size());
      SCOPED_TRACE(iDraw);
      EXPECT_EQ(atd[iDraw].td_ePrimitive, p.ePrimitive);
      if (iDraw == 0) {
        ExpectShadesOf(atd[0], col);
      } else {
        EXPECT_EQ(atd[iDraw].td_col, p.col);
      }
    }
  }
  EXPECT_EQ(atd.size(), iDraw);
  // Everything is drawn through whatever is in front.
  const std::vector<std::string> astrCalls = CallNames();
  const auto itDepthTest = std::find(astrCalls.begin(), astrCalls.end(), "DisableDepthTest");
  const auto itDepthWrite = std::find(astrCalls.begin(), astrCalls.end(), "DisableDepthWrite");
  const auto itFirstDraw = std::find(astrCalls.begin(), astrCalls.end(), "DrawPrimitives");
  EXPECT_LT(itDepthTest, itFirstDraw);
  EXPECT_LT(itDepthWrite, itFirstDraw);

  // The drawing is turned a quarter about Y: local X lies along -Z in the world and local Z along +X.
  // The axis: 0.025 across, 0.125 long, along the hinge axis Y.
  FLOAT fAcross, fAlong;
  Extent(atd[0], {0, 0, 0}, 1, fAcross, fAlong);
  EXPECT_NEAR(fAcross, 0.0125f, 1e-4f);
  EXPECT_NEAR(fAlong, 0.0625f, 1e-4f);
  // The plate from the axis out to 0.075 along local X (world -Z), 0.125 high.
  const CTemplateDraw &tdPlate = atd[5];
  ASSERT_EQ(tdPlate.td_avWorld.size(), 4u);
  for (const Vector3f &v : tdPlate.td_avWorld) {
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(v.y), 0.0625f, 1e-6f);
    EXPECT_TRUE(std::fabs(v.z) < 1e-6f || std::fabs(v.z + 0.075f) < 1e-6f) << v.z;
  }
  // The range's first triangle starts on the arc at the low stop, -185 degrees: local (0.075 cos lo, 0,
  // -0.075 sin lo), in the world (-0.075 sin lo, 0, -0.075 cos lo).
  const FLOAT fLo = -185.0f * 0.017453292f;
  const CTemplateDraw &tdFirstSlice = atd[40];
  ASSERT_EQ(tdFirstSlice.td_avWorld.size(), 3u);
  ExpectNear(tdFirstSlice.td_avWorld[0], {0, 0, 0});
  ExpectNear(tdFirstSlice.td_avWorld[1], {-0.075f * std::sin(fLo), 0, -0.075f * std::cos(fLo)});
  // The high stop's rectangle reaches 0.075 out along its direction: (-sin hi, 0, -cos hi) in the world.
  const FLOAT fHi = 185.0f * 0.017453292f;
  const CTemplateDraw &tdHiStop = atd[81];
  ASSERT_EQ(tdHiStop.td_avWorld.size(), 4u);
  FLOAT fFarthest = 0.0f;
  for (const Vector3f &v : tdHiStop.td_avWorld) {
    const FLOAT fOut = v.x * -std::sin(fHi) + v.z * -std::cos(fHi);
    fFarthest = std::max(fFarthest, fOut);
    EXPECT_NEAR(std::fabs(v.y), 0.0625f, 1e-6f);
  }
  EXPECT_NEAR(fFarthest, 0.075f, 1e-5f);
}

TEST_F(TemplateDrawingTest, TheHingeTemplateStandsAtItsPlacementComposedWithItsOwn) {
  CHingeJointTemplate jt;
  jt.jt_qvRelPlacement = {Quaternion4f::Identity(), {0, 0, 1}};
  // Turned a quarter about Y at (1, 2, 3): the relative offset (0, 0, 1) turns to (1, 0, 0).
  const FLOAT fHalf = std::sqrt(0.5f);
  jt.Render({{0, fHalf, 0, fHalf}, {1, 2, 3}}, 0xFFFFFFFFu);
  ASSERT_FALSE(s_amModels.empty());
  const Matrix34f &m = s_amModels[0];
  ExpectNear(m.GetTranslation(), {2, 2, 3});
  // Two quarter turns about Y: local X along -X.
  ExpectNear(m.GetRotation() * Vector3f{1, 0, 0}, {-1, 0, 0});
  ExpectNear(m.GetRotation() * Vector3f{0, 1, 0}, {0, 1, 0});
}

TEST_F(TemplateDrawingTest, PickingAcceptsTheNearestHitOnly) {
  CBallJointTemplate jt;
  CDynamicBodyTemplate bot;
  cldResetRay();
  cldSetRay(0, 0, 5, 0, 0, -1);
  const Ray3f ray = cldGetRay3f();
  // A sphere 0.025 across at the origin: hit 0.0125 before it.
  EXPECT_TRUE(jt.HitTest(QuatVect::Identity(), ray));
  EXPECT_NEAR(cldGetRayHitDistance(), 4.9875f, 1e-5f);
  // Farther away: refused, the hit stays.
  EXPECT_FALSE(jt.HitTest({Quaternion4f::Identity(), {0, 0, -1}}, ray));
  EXPECT_NEAR(cldGetRayHitDistance(), 4.9875f, 1e-5f);
  // A cube of 0.05 at z = 1, turned: its face is nearer.
  EXPECT_TRUE(bot.HitTest({{0, std::sqrt(0.5f), 0, std::sqrt(0.5f)}, {0, 0, 1}}, ray));
  EXPECT_NEAR(cldGetRayHitDistance(), 3.975f, 1e-5f);
  // A miss beside it.
  EXPECT_FALSE(bot.HitTest({Quaternion4f::Identity(), {1, 0, 2}}, ray));
  EXPECT_NEAR(cldGetRayHitDistance(), 3.975f, 1e-5f);
  // Behind the ray's origin: not beyond the near distance.
  EXPECT_FALSE(jt.HitTest({Quaternion4f::Identity(), {0, 0, 6}}, ray));
  // The base body template never hits.
  struct CPlainTemplate : CKinematicBodyTemplate {
    BOOL HitTest(const QuatVect &qv, const Ray3f &r) override { return CBodyTemplate::HitTest(qv, r); }
  } botPlain;
  cldResetRay();
  EXPECT_FALSE(botPlain.HitTest(QuatVect::Identity(), {{0, 0, 5}, {0, 0, -1}}));
  EXPECT_EQ(cldGetRayHitDistance(), 3e38f);
}

} // namespace
