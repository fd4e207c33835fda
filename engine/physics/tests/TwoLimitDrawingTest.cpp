// The editor's drawing of wheel and turret templates, checked against the recorded draws: the sphere, the
// crossed bars, the two ranges and the outline of the patch they allow, with their colours, their places on
// the sphere of radius 0.075 and the model matrices they were drawn in.

#include "engine/physics/TurretJoint.h"
#include "engine/physics/WheelJoint.h"
#include "engine/physics/tests/TemplateDrawRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr FLOAT R = 0.075f;
constexpr FLOAT DEG = 0.017453292f;
constexpr COLOR WHITE = 0xFFFFFFFFu;

class TwoLimitDrawingTest : public CTemplateDrawFixture {
protected:
  struct Piece {
    GfxPrimitive ePrimitive;
    INDEX ctDraws;
    COLOR col;
  };

  // The draws in order, each piece a number of draws of one primitive and colour (the first one, the
  // sphere, in shades of its colour); returns FALSE after a failure.
  static bool ExpectPieces(const std::vector<CTemplateDraw> &atd, const std::vector<Piece> &aPieces, COLOR col) {
    size_t iDraw = 0;
    for (const Piece &p : aPieces) {
      for (INDEX i = 0; i < p.ctDraws; i++, iDraw++) {
        if (iDraw >= atd.size()) {
          ADD_FAILURE() << "only " << atd.size() << " draws";
          return false;
        }
        EXPECT_EQ(atd[iDraw].td_ePrimitive, p.ePrimitive) << iDraw;
        if (iDraw == 0) {
          ExpectShadesOf(atd[0], col);
        } else {
          EXPECT_EQ(atd[iDraw].td_col, p.col) << iDraw;
        }
      }
    }
    EXPECT_EQ(atd.size(), iDraw);
    return atd.size() == iDraw;
  }

  // A sector's outline (32 arc lines and two radii) and its fill (32 triangles).
  static void AddSector(std::vector<Piece> &aPieces, COLOR colOutline, COLOR colFill) {
    aPieces.push_back({GFX_LINES, 34, colOutline});
    aPieces.push_back({GFX_TRIANGLES, 32, colFill});
  }
};

// The draws of a template at the identity placement: the drawing frame's X is the world's -Z, its Z the
// world's X, so that a point at angle a of the first range, (r cos a, 0, -r sin a) in the frame, lies at
// (-r sin a, 0, -r cos a) in the world.
TEST_F(TwoLimitDrawingTest, TheDefaultsOfBothKindsDrawEveryStep) {
  struct Case {
    const char *strWhat;
    CJointTemplate *pjt;
    FLOAT a1, b1, a2, b2; // radians
    COLOR colFirst, colPatchOverFirst; // the first range is drawn backwards in white when lo > hi
  };
  CWheelJointTemplate jtWheel;
  CTurretJointTemplate jtTurret;
  CTurretJointTemplate jtReversed;
  jtReversed.jt_fLimitLo_H = 30.0f;
  jtReversed.jt_fLimitHi_H = -30.0f;
  const Case aCases[] = {
      {"wheel", &jtWheel, -185 * DEG, 185 * DEG, -185 * DEG, 185 * DEG, 0, 0},
      {"turret", &jtTurret, -185 * DEG, 185 * DEG, -10 * DEG, 10 * DEG, 0, 0},
      {"heading given the wrong way round", &jtReversed, 30 * DEG, -30 * DEG, -10 * DEG, 10 * DEG, WHITE, WHITE},
  };
  const COLOR col = 0xFF3366CCu;
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    s_ardDraws.clear();
    s_amModels.clear();
    CGfxRecorder::gr_aCalls.clear();
    c.pjt->Render(QuatVect::Identity(), col);
    const std::vector<CTemplateDraw> atd = Draws();

    std::vector<Piece> aPieces = {{GFX_TRIANGLES, 1, col},
                                  {GFX_LINES, 4, 0xFFFFFF00u}, {GFX_QUADS, 1, 0x4000FF00u},
                                  {GFX_LINES, 4, 0xFFFFFF00u}, {GFX_QUADS, 1, 0x40FF0000u}};
    AddSector(aPieces, c.colFirst ? c.colFirst : 0xFF00FF00u, c.colFirst ? c.colFirst : 0x8000FF00u);
    AddSector(aPieces, 0xFFFF0000u, 0x80FF0000u);
    for (INDEX i = 0; i < 2; i++) AddSector(aPieces, c.colPatchOverFirst ? WHITE : 0xFFFFFF00u, c.colPatchOverFirst ? WHITE : 0x40FFFF00u);
    for (INDEX i = 0; i < 2; i++) AddSector(aPieces, 0xFFFFFF00u, 0x40FFFF00u);
    if (!ExpectPieces(atd, aPieces, col)) continue;

    // Everything is drawn through whatever is in front, blended.
    const std::vector<std::string> astrCalls = CallNames();
    const auto itFirstDraw = std::find(astrCalls.begin(), astrCalls.end(), "DrawPrimitives");
    EXPECT_LT(std::find(astrCalls.begin(), astrCalls.end(), "DisableDepthWrite"), itFirstDraw);
    EXPECT_LT(std::find(astrCalls.begin(), astrCalls.end(), "DisableDepthTest"), itFirstDraw);
    EXPECT_LT(std::find(astrCalls.begin(), astrCalls.end(), "EnableBlend"), itFirstDraw);

    // The sphere: 0.025 across round the joint.
    FLOAT fAcross, fAlong;
    Extent(atd[0], {0, 0, 0}, 1, fAcross, fAlong);
    EXPECT_NEAR(fAlong, 0.0125f, 1e-4f);
    // The first bar along the zero direction (world -Z), 0.015 wide in Y; the second 0.015 wide in X.
    for (const Vector3f &v : atd[1 + 4].td_avWorld) {
      EXPECT_NEAR(v.x, 0.0f, 1e-6f);
      EXPECT_NEAR(std::fabs(v.y), 0.0075f, 1e-6f);
      EXPECT_TRUE(std::fabs(v.z) < 1e-6f || std::fabs(v.z + 0.075f) < 1e-6f) << v.z;
    }
    for (const Vector3f &v : atd[10].td_avWorld) {
      EXPECT_NEAR(std::fabs(v.x), 0.0075f, 1e-6f);
      EXPECT_NEAR(v.y, 0.0f, 1e-6f);
      EXPECT_TRUE(std::fabs(v.z) < 1e-6f || std::fabs(v.z + 0.075f) < 1e-6f) << v.z;
    }
    // The first triangle of each fill starts at the centre and reaches the arc at the start of its range.
    const INDEX iFirstRange = 11 + 34, iSecondRange = iFirstRange + 66, iLatitudeLo = iSecondRange + 66;
    const INDEX iLatitudeHi = iLatitudeLo + 66, iMeridianHi = iLatitudeHi + 66, iMeridianLo = iMeridianHi + 66;
    struct Start {
      INDEX iDraw;
      Vector3f vStart;
    };
    const Start aStarts[] = {
        {iFirstRange, {-R * std::sin(c.a1), 0, -R * std::cos(c.a1)}},
        // The second range stands upright: angle a at (0, r sin a, -r cos a).
        {iSecondRange, {0, R * std::sin(c.a2), -R * std::cos(c.a2)}},
        // The circles of latitude at heights r sin a2 and r sin b2, from a1 on.
        {iLatitudeLo, {-R * std::cos(c.a2) * std::sin(c.a1), R * std::sin(c.a2), -R * std::cos(c.a2) * std::cos(c.a1)}},
        {iLatitudeHi, {-R * std::cos(c.b2) * std::sin(c.a1), R * std::sin(c.b2), -R * std::cos(c.b2) * std::cos(c.a1)}},
        // The meridians at b1 and a1, from a2 on: the first corner of the patch again for a1.
        {iMeridianHi, {-R * std::cos(c.a2) * std::sin(c.b1), R * std::sin(c.a2), -R * std::cos(c.a2) * std::cos(c.b1)}},
        {iMeridianLo, {-R * std::cos(c.a2) * std::sin(c.a1), R * std::sin(c.a2), -R * std::cos(c.a2) * std::cos(c.a1)}},
    };
    for (const Start &s : aStarts) {
      SCOPED_TRACE(s.iDraw);
      ASSERT_EQ(atd[s.iDraw].td_avWorld.size(), 3u);
      ExpectNear(atd[s.iDraw].td_avWorld[0], {0, 0, 0});
      ExpectNear(atd[s.iDraw].td_avWorld[1], s.vStart);
    }
    // The patch's arcs lie on the sphere of radius 0.075.
    for (INDEX i = iLatitudeLo; i < INDEX(atd.size()); i++) {
      if (atd[i].td_ePrimitive != GFX_TRIANGLES) continue;
      EXPECT_NEAR(mthLength(atd[i].td_avWorld[2]), R, 1e-6f) << i;
    }
  }
}

TEST_F(TwoLimitDrawingTest, TheDrawingStandsAtThePlacementComposedWithTheTemplatesOwn) {
  CTurretJointTemplate jt;
  jt.jt_qvRelPlacement = {Quaternion4f::Identity(), {0, 0, 1}};
  // Turned a quarter about Y at (1, 2, 3): the template's offset (0, 0, 1) turns to (1, 0, 0). That quarter
  // turn and the drawing's own make a half turn about Y: the drawing's X lies along world -X.
  const FLOAT fHalf = std::sqrt(0.5f);
  jt.Render({{0, fHalf, 0, fHalf}, {1, 2, 3}}, 0xFFFFFFFFu);
  ASSERT_FALSE(s_amModels.empty());
  const Matrix34f &m = s_amModels[0];
  ExpectNear(m.GetTranslation(), {2, 2, 3});
  ExpectNear(m.GetRotation() * Vector3f{1, 0, 0}, {-1, 0, 0});
  ExpectNear(m.GetRotation() * Vector3f{0, 1, 0}, {0, 1, 0});
  // The last model matrix set is that of the meridian at the low heading, -185 degrees: the drawing frame
  // turned by that angle about its Y axis, which takes its X to (cos a, 0, -sin a) in the drawing frame.
  const Matrix34f &mLast = gfx_scState.sc_mModel;
  ExpectNear(mLast.GetTranslation(), {2, 2, 3});
  const FLOAT a = -185.0f * DEG;
  ExpectNear(mLast.GetRotation() * Vector3f{1, 0, 0}, m.GetRotation() * Vector3f{std::cos(a), 0, -std::sin(a)});
}

TEST_F(TwoLimitDrawingTest, ARangeThatIsNotANumberIsLeftOut) {
  CWheelJointTemplate jt;
  jt.jt_fLimitHi_Drive = std::numeric_limits<FLOAT>::quiet_NaN();
  jt.Render(QuatVect::Identity(), 0xFF808080u);
  // The sphere, the bars and the first range only.
  const std::vector<Piece> aPieces = {{GFX_TRIANGLES, 1, 0xFF808080u}, {GFX_LINES, 4, 0xFFFFFF00u},
                                      {GFX_QUADS, 1, 0x4000FF00u},     {GFX_LINES, 4, 0xFFFFFF00u},
                                      {GFX_QUADS, 1, 0x40FF0000u},     {GFX_LINES, 34, 0xFF00FF00u},
                                      {GFX_TRIANGLES, 32, 0x8000FF00u}};
  const std::vector<CTemplateDraw> atd = Draws();
  ExpectPieces(atd, aPieces, 0xFF808080u);
  for (const CTemplateDraw &td : atd) {
    for (const Vector3f &v : td.td_avWorld) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  }
}

} // namespace
