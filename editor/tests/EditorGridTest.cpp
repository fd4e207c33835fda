// The editor grid: the spacing picked from the view size, the lines around a snapped centre with their accent
// colour every eighth line from the world origin, the corners, the inputs that draw nothing, and the grid as
// the software renderer draws it.

#include "editor/EditorGrid.h"

#include "core/base/Memory.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/Preferences.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr COLOR NORMAL = 0xFF00FF00;
constexpr COLOR ACCENT = 0xFFFF0000;

struct Line {
  FLOAT x0, z0, x1, z1;
  COLOR col;
};

std::vector<Line> BuiltLines() {
  std::vector<Line> al;
  const FLOAT *pf = guiGetGridPositions();
  const COLOR *pcol = guiGetGridColors();
  for (INDEX i = 0; i + 1 < guiGetGridVertexCount(); i += 2) {
    EXPECT_EQ(pf[3 * i + 1], 0.0f);
    EXPECT_EQ(pf[3 * i + 4], 0.0f);
    EXPECT_EQ(pcol[i], pcol[i + 1]) << "both ends of line " << i / 2;
    al.push_back({pf[3 * i], pf[3 * i + 2], pf[3 * i + 3], pf[3 * i + 5], pcol[i]});
  }
  return al;
}

class EditorGridTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    CGridPreferences *pgp = static_cast<CGridPreferences *>(guiCreateGridPreferences());
    pgp->SetDefaults();
    guiSetGridPreferences(pgp);
  }
  void TearDown() override {
    guiSetGridPreferences(nullptr);
    CGuiTestFixture::TearDown();
  }
  static void SetCounts(INDEX ctH, INDEX ctV) {
    guiGetGridPreferences()->gp_iHorizontalLines = ctH;
    guiGetGridPreferences()->gp_iVerticalLines = ctV;
  }
};

TEST_F(EditorGridTest, DefaultsAreGreyLinesDarkerAccentsAnd81By81) {
  const CGridPreferences *pgp = guiGetGridPreferences();
  EXPECT_EQ(pgp->gp_colNormalLines, 0xFF707070u);
  EXPECT_EQ(pgp->gp_colAccentLines, 0xFF505050u);
  EXPECT_EQ(pgp->gp_iHorizontalLines, 81);
  EXPECT_EQ(pgp->gp_iVerticalLines, 81);
}

TEST_F(EditorGridTest, TheStepIsAPowerOfTwoBelowTheSize) {
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    FLOAT fSize;
    FLOAT fStep;
  };
  const Case cases[] = {
      {8.0f, 0.5f},   {8.5f, 1.0f},    {16.0f, 1.0f},     {16.5f, 2.0f},  {0.5f, 0.125f}, {1.0f, 0.125f},
      {2.0f, 0.125f}, {2.5f, 0.25f},   {0.25f, 0.0625f},  {100.0f, 8.0f}, {0.0f, 0.0f},   {-4.0f, 0.0f},
      {fInf, 0.0f},   {-fInf, 0.0f},   {std::nanf(""), 0.0f},
  };
  for (const Case &c : cases) EXPECT_EQ(guiGetGridStep(c.fSize), c.fStep) << c.fSize;
}

TEST_F(EditorGridTest, DefaultGridReaches40StepsEachWayWithAccentsEvery8StepsFromTheOrigin) {
  // Size 16: step 1; the centre snaps toward zero to (3, -1).
  guiBuildGridLines({3.3f, 7.0f, -1.2f}, NORMAL, ACCENT, 16.0f);
  ASSERT_EQ(guiGetGridVertexCount(), 2 * (81 + 81));
  const std::vector<Line> al = BuiltLines();
  // Lines along x: z from -41 to 39, x from 3 - 40 to 3 + 40.
  for (INDEX i = 0; i < 81; i++) {
    const Line &l = al[i];
    EXPECT_EQ(l.z0, FLOAT(-41 + i)) << i;
    EXPECT_EQ(l.z1, l.z0);
    EXPECT_EQ(l.x0, -37.0f);
    EXPECT_EQ(l.x1, 43.0f);
    const INDEX iZ = INDEX(l.z0);
    EXPECT_EQ(l.col, iZ % 8 == 0 ? ACCENT : NORMAL) << "z " << iZ;
  }
  // Lines along z: x from -37 to 43, z from -1 - 40 to -1 + 40.
  for (INDEX j = 0; j < 81; j++) {
    const Line &l = al[81 + j];
    EXPECT_EQ(l.x0, FLOAT(-37 + j)) << j;
    EXPECT_EQ(l.x1, l.x0);
    EXPECT_EQ(l.z0, -41.0f);
    EXPECT_EQ(l.z1, 39.0f);
    const INDEX iX = INDEX(l.x0);
    EXPECT_EQ(l.col, iX % 8 == 0 ? ACCENT : NORMAL) << "x " << iX;
  }
  // Hand-picked: z = -40 and x = 0 are accents, z = -41 and x = 1 are not.
  EXPECT_EQ(al[1].col, ACCENT);
  EXPECT_EQ(al[0].col, NORMAL);
  EXPECT_EQ(al[81 + 37].col, ACCENT);
  EXPECT_EQ(al[81 + 38].col, NORMAL);
}

TEST_F(EditorGridTest, MovingTheCentreWithinACellDrawsTheSameGrid) {
  guiBuildGridLines({3.3f, 0.0f, -1.2f}, NORMAL, ACCENT, 16.0f);
  const std::vector<Line> alBefore = BuiltLines();
  guiBuildGridLines({3.9f, 5.0f, -1.01f}, NORMAL, ACCENT, 16.0f);
  const std::vector<Line> alAfter = BuiltLines();
  ASSERT_EQ(alBefore.size(), alAfter.size());
  for (size_t i = 0; i < alBefore.size(); i++) {
    EXPECT_EQ(alBefore[i].x0, alAfter[i].x0);
    EXPECT_EQ(alBefore[i].z0, alAfter[i].z0);
    EXPECT_EQ(alBefore[i].x1, alAfter[i].x1);
    EXPECT_EQ(alBefore[i].z1, alAfter[i].z1);
    EXPECT_EQ(alBefore[i].col, alAfter[i].col);
  }
  // Crossing a line moves the whole grid by one step.
  guiBuildGridLines({4.0f, 0.0f, -1.2f}, NORMAL, ACCENT, 16.0f);
  EXPECT_EQ(BuiltLines()[0].x0, -36.0f);
}

TEST_F(EditorGridTest, UnequalCountsStillMeetAtTheOuterLines) {
  // 5 lines along x (z from -2 to 2), 3 along z (x from -1 to 1), step 0.5 at size 8.
  SetCounts(5, 3);
  guiBuildGridLines({0.0f, 0.0f, 0.0f}, NORMAL, ACCENT, 8.0f);
  const std::vector<Line> al = BuiltLines();
  ASSERT_EQ(al.size(), 8u);
  for (INDEX i = 0; i < 5; i++) {
    EXPECT_EQ(al[i].z0, 0.5f * FLOAT(i - 2)) << i;
    EXPECT_EQ(al[i].x0, -0.5f);
    EXPECT_EQ(al[i].x1, 0.5f);
  }
  for (INDEX j = 0; j < 3; j++) {
    EXPECT_EQ(al[5 + j].x0, 0.5f * FLOAT(j - 1)) << j;
    EXPECT_EQ(al[5 + j].z0, -1.0f);
    EXPECT_EQ(al[5 + j].z1, 1.0f);
  }
  // With 5 lines the accent phase counts from the first line, not the middle one (the rule keeps world
  // places only for counts whose half is a multiple of 8): the line at i = 0, z = -1, is the accent.
  EXPECT_EQ(al[0].col, ACCENT);
  EXPECT_EQ(al[2].col, NORMAL);
  EXPECT_EQ(al[5].col, ACCENT);
}

TEST_F(EditorGridTest, NegativeCentresCountAccentsWithTheirSign) {
  // Size 2: step 0.125; x snaps to -1.0 (phase -8 % 8 = 0), z to -0.375 (phase -3).
  SetCounts(9, 9);
  guiBuildGridLines({-1.01f, 0.0f, -0.4f}, NORMAL, ACCENT, 2.0f);
  const std::vector<Line> al = BuiltLines();
  ASSERT_EQ(al.size(), 18u);
  // Lines along x: i + (-3) is a multiple of 8 for i = 3, at z = -0.375 + (3 - 4) x 0.125 = -0.5.
  for (INDEX i = 0; i < 9; i++) EXPECT_EQ(al[i].col, i == 3 ? ACCENT : NORMAL) << i;
  EXPECT_EQ(al[3].z0, -0.5f);
  // Lines along z: j = 0 and j = 8, at x = -1.5 and -0.5.
  for (INDEX j = 0; j < 9; j++) EXPECT_EQ(al[9 + j].col, j % 8 == 0 ? ACCENT : NORMAL) << j;
  EXPECT_EQ(al[9].x0, -1.5f);
}

TEST_F(EditorGridTest, CornersAreHalfTheCountsOfStepsFromTheCentre) {
  const Vector3f vCentre{1.0f, 3.0f, 2.0f};
  Vector3f v;
  gridEdgePoint(v, vCentre, 16.0f, 1, 1);
  EXPECT_EQ(v.x, 41.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 42.0f);
  gridEdgePoint(v, vCentre, 8.0f, -1, 1);
  EXPECT_EQ(v.x, -19.0f);
  EXPECT_EQ(v.z, 22.0f);
  // 7 horizontal lines halve to 3 for x, 4 vertical ones to 2 for z.
  SetCounts(7, 4);
  v = guiGetGridCorner(vCentre, 16.0f, 1, -1);
  EXPECT_EQ(v.x, 4.0f);
  EXPECT_EQ(v.z, 0.0f);
  v = guiGetGridCorner(vCentre, 0.0f, 1, 1);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.z, 2.0f);
}

TEST_F(EditorGridTest, UnusableSizesCountsAndCentresBuildNothing) {
  const FLOAT fNaN = std::nanf("");
  struct Case {
    INDEX ctH, ctV;
    Vector3f vCentre;
    FLOAT fSize;
  };
  const Case cases[] = {
      {81, 81, {0, 0, 0}, 0.0f},           {81, 81, {0, 0, 0}, -3.0f},
      {81, 81, {0, 0, 0}, fNaN},           {81, 81, {0, 0, 0}, std::numeric_limits<FLOAT>::infinity()},
      {0, 81, {0, 0, 0}, 16.0f},           {81, -2, {0, 0, 0}, 16.0f},
      {GRID_MAX_LINES + 1, 3, {0, 0, 0}, 16.0f}, {81, 81, {fNaN, 0, 0}, 16.0f},
      {81, 81, {0, 0, std::numeric_limits<FLOAT>::infinity()}, 16.0f},
      // A size so small that its step underflows.
      {81, 81, {0, 0, 0}, 1e-45f},
  };
  for (const Case &c : cases) {
    guiBuildGridLines({0, 0, 0}, NORMAL, ACCENT, 16.0f);
    ASSERT_GT(guiGetGridVertexCount(), 0);
    SetCounts(c.ctH, c.ctV);
    guiBuildGridLines(c.vCentre, NORMAL, ACCENT, c.fSize);
    EXPECT_EQ(guiGetGridVertexCount(), 0) << c.ctH << " " << c.ctV << " " << c.fSize;
    SetCounts(81, 81);
  }
}

// The grid seen from above in pixel units: world x to the right, world z downwards, origin at (32.5, 32.5),
// so that line k steps from the origin crosses pixel centres 32 + k x step.
Matrix34f TopDown() { return {1, 0, 0, 32.5f, 0, 0, 1, 32.5f, 0, 0, 0, 0}; }

TEST_F(EditorGridTest, TheRendererDrawsTheLinesAndTheAccentsThroughTheOrigin) {
  StartCanvas(64, 64, 0xFF000000);
  CGridPreferences *pgp = guiGetGridPreferences();
  pgp->gp_colNormalLines = NORMAL;
  pgp->gp_colAccentLines = ACCENT;
  // 17 lines: their half is a multiple of 8, so the accents sit at world multiples of 8 steps.
  SetCounts(17, 17);
  gfuBeginDrawPort(CanvasDrawPort(), TRUE);
  // Size 100: step 8; lines at -64 .. 64 from the origin, of which pixel rows and columns 0, 8, .. 56 are on
  // the canvas, the accent through the origin at 32.
  gridPaint(TopDown(), {0.0f, 0.0f, 0.0f}, 100.0f);
  gfuPopDrawPort();
  SaveImage();
  EXPECT_EQ(Pixel(5, 32), ACCENT);
  EXPECT_EQ(Pixel(32, 5), ACCENT);
  EXPECT_EQ(Pixel(5, 8), NORMAL);
  EXPECT_EQ(Pixel(40, 50), NORMAL);
  EXPECT_EQ(Pixel(5, 0), NORMAL);
  EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
  EXPECT_EQ(Pixel(33, 33), 0xFF000000u);
  EXPECT_EQ(Pixel(60, 60), 0xFF000000u);
}

TEST_F(EditorGridTest, NothingIsDrawnForAZeroSize) {
  StartCanvas(32, 32, 0xFF000000);
  gfuBeginDrawPort(CanvasDrawPort(), TRUE);
  guiDrawGrid(TopDown(), {0.0f, 0.0f, 0.0f}, 0.0f);
  gfuPopDrawPort();
  for (PIX y = 0; y < 32; y++) {
    for (PIX x = 0; x < 32; x++) ASSERT_EQ(Pixel(x, y), 0xFF000000u) << x << "," << y;
  }
}

TEST_F(EditorGridTest, TheGuiStartRegistersThePageWithItsDefaults) {
  guiSetGridPreferences(nullptr);
  StartEngineGui(64, 64);
  CGridPreferences *pgp = guiGetGridPreferences();
  ASSERT_NE(pgp, nullptr);
  EXPECT_EQ(pgp->gp_iHorizontalLines, 81);
  EXPECT_EQ(pgp->gp_colAccentLines, 0xFF505050u);
  CPreferenceSection *pps = guiFindPreferenceSection(guiFindPreferenceModule(IDENT("EditingKit")), IDENT("Edit/Grid"));
  ASSERT_NE(pps, nullptr);
  EXPECT_EQ(pps->ps_pbpPreferences, pgp);
}

} // namespace
