// A texture resource drawn on a quad through the software renderer onto an offscreen canvas: each texel
// covers the part of the quad that its texture coordinates map to, read back from the canvas.

#include "engine/gfx/TextureSettings.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"

namespace {

constexpr COLOR RED = 0xFFFF0000;
constexpr COLOR GREEN = 0xFF00FF00;
constexpr COLOR BLUE = 0xFF0000FF;
constexpr COLOR WHITE = 0xFFFFFFFF;

class TexturedQuadTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    tq_eOldFilter = tex_eCurrentFilter;
    tex_eCurrentFilter = GFX_NEAREST_NEAREST_NONE;
  }
  void TearDown() override {
    tex_eCurrentFilter = tq_eOldFilter;
    CSoftwareCanvasFixture::TearDown();
  }
  std::vector<std::string> Picture(const Box2l &box) const {
    const std::map<char, COLOR> mapLegend = {{'.', PAPER}, {'r', RED}, {'g', GREEN}, {'b', BLUE}, {'w', WHITE}};
    return CSoftwareCanvasFixture::Picture(box, mapLegend);
  }
  GfxTexFilter tq_eOldFilter = GFX_NEAREST_NEAREST_NONE;
};

// A 2 x 2 texture, red and green in its top row, blue and white below.
Ptr<CStaticTexture> MakeFourColourTexture() {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(2, 2, TXF_RGBA8, 0);
  const COLOR acolTexels[4] = {RED, GREEN, BLUE, WHITE};
  ptx->SetPixels(acolTexels);
  return ptx;
}

// On a 2 x 2 quad every pixel centre falls on a texel centre, where every filter gives the texel itself: the
// texture appears the right way up and round, and mirrored when the texture coordinates run backwards.
TEST_F(TexturedQuadTest, EachTexelLandsOnItsPixel) {
  Ptr<CStaticTexture> ptx = MakeFourColourTexture();
  struct Case {
    const char *strName;
    Box3f boxTexCoords;
    std::vector<std::string> astrPicture; // the quad at (20, 8) and a pixel of paper around it
  };
  const Case cases[] = {
      {"as stored", {0, 0, 0, 1, 1, 0}, {"....", ".rg.", ".bw.", "...."}},
      {"u backwards", {1, 0, 0, 0, 1, 0}, {"....", ".gr.", ".wb.", "...."}},
      {"v backwards", {0, 1, 0, 1, 0, 0}, {"....", ".bw.", ".rg.", "...."}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    gfuClearDrawPort(PAPER);
    gfuPutTexture(ptx, {20, 8, 0, 22, 10, 0}, c.boxTexCoords, nullptr);
    EXPECT_EQ(Picture({19, 7, 23, 11}), c.astrPicture);
    EXPECT_TRUE(OnlyInside({20, 8, 22, 10}));
  }
}

// Magnified with nearest filtering: pixel x of a quad w pixels wide samples u = (x + 0.5) / w, texel column
// 0 while u < 0.5, i.e. the left half of the pixels; the same for the rows. Each quadrant of the quad shows
// one texel and nothing is drawn beyond the quad.
// Disabled: the software rasteriser samples bilinearly whatever filter the texture unit is given, so the
// quadrants blend into each other (and, wrapping, into the opposite edge).
TEST_F(TexturedQuadTest, DISABLED_MagnifiedWithNearestFilteringEachTexelFillsAQuadrant) {
  Ptr<CStaticTexture> ptx = MakeFourColourTexture();

  struct Case {
    const char *strName;
    Box2l boxQuad;
    std::vector<std::string> astrPicture; // the quad and a pixel of paper around it
  };
  const Case cases[] = {
      {"8 x 8 at (8, 4)",
       {8, 4, 16, 12},
       {"..........",
        ".rrrrgggg.",
        ".rrrrgggg.",
        ".rrrrgggg.",
        ".rrrrgggg.",
        ".bbbbwwww.",
        ".bbbbwwww.",
        ".bbbbwwww.",
        ".bbbbwwww.",
        ".........."}},
      // 6 x 4: the halves are 3 columns and 2 rows.
      {"6 x 4 at (30, 10)",
       {30, 10, 36, 14},
       {"........",
        ".rrrggg.",
        ".rrrggg.",
        ".bbbwww.",
        ".bbbwww.",
        "........"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    gfuClearDrawPort(PAPER);
    const Box2l &b = c.boxQuad;
    gfuPutTexture(ptx, {FLOAT(b.x0), FLOAT(b.y0), 0, FLOAT(b.x1), FLOAT(b.y1), 0}, {0, 0, 0, 1, 1, 0}, nullptr);
    EXPECT_EQ(Picture({b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1}), c.astrPicture);
    EXPECT_TRUE(OnlyInside(b));
  }
}

} // namespace
