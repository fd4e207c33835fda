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

} // namespace
