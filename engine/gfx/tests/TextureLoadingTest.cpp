// The content side of texture files: the checks after a texture is read, the lint reports, reloading released
// content from the file or its picture, preparing for saving and for a platform, and the source picture.

#include "engine/gfx/TextureLoading.h"

#include "engine/gfx/TextureLint.h"
#include "engine/gfx/TgaFile.h"
#include "engine/gfx/tests/GfxTestSupport.h"
#include "engine/gfx/tests/ImageTestSupport.h"
#include "engine/gfx/tests/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Level 0 of a texture: width x height pixels from a function of (x, y).
template <class Pixel> std::vector<COLOR> TexturePicture(PIX pixWidth, PIX pixHeight, Pixel pixel) {
  // Rows follow one another with x running fastest, so pixel (x, y) sits at y * width + x. That is
  // the order texSetContent gets its level 0 in.
  std::vector<COLOR> acol;
  for (PIX y = 0; y < pixHeight; y++) {
    for (PIX x = 0; x < pixWidth; x++)
      acol.push_back(pixel(x, y));
  }
  return acol;
}

// A texture with content made from its level 0.
CTestTexture MadeTexture(PIX pixWidth, PIX pixHeight, TexFormat txf, ULONG ulFlags,
                         const std::vector<COLOR> &acol) {
  // Size, format and flags go in before texSetContent, which gets a bare pointer and can take the
  // pixel count from the texture alone. So acol must hold at least pixWidth * pixHeight colours.
  CTestTexture tt(pixWidth, pixHeight, txf, ulFlags);
  texSetContent(tt.View(), acol.data());
  return tt;
}

// Both lint settings are globals, and texReportAnomalies writes clamped values back into them, so
// each test starts from fixed values and the former ones are put back afterwards. Tests that want
// reports raise the level themselves.
class TextureLoadingTest : public CImageFileTest {
protected:
  void SetUp() override {
    tlt_iOldLevel = tex_iReportAnomalies;
    tlt_fOldThreshold = tex_fLowCoverageThreshold;
    tex_iReportAnomalies = 0;
    // UnusedSpaceReport counts on this value: shares of 1/4 and 1/2 lie above 0.2 and are
    // reported, a share of 1/256 is not.
    tex_fLowCoverageThreshold = 0.2f;
  }
  // GoogleTest runs this after a failed ASSERT too, so a test that stops early does not leave its
  // report level to the tests that follow.
  void TearDown() override {
    tex_iReportAnomalies = tlt_iOldLevel;
    tex_fLowCoverageThreshold = tlt_fOldThreshold;
  }

  INDEX tlt_iOldLevel = 0;
  FLOAT tlt_fOldThreshold = 0;
};

TEST_F(TextureLoadingTest, TooOldFormatIsRefused) {
  CTestTexture tt(4, 4, TXF_RGBA8);
  // CaughtMessage gives the text of what was thrown, or an empty string when nothing was. The
  // position is still -1 afterwards, so a refused read leaves no place to reload from.
  const std::string strMessage = CaughtMessage([&] { texBeginRead(tt.View(), 3, 100, "Old.tex"); });
  EXPECT_EQ("Cannot load texture in too old format; please recreate! (Old.tex)", strMessage);
  EXPECT_EQ(-1, tt.tt_slContentPos);

  texBeginRead(tt.View(), 4, 100, "Old.tex");
  EXPECT_EQ(100, tt.tt_slContentPos);
  // The number is kept because later steps depend on it: reloading converts content by it, and the
  // lint report for old formats looks at it.
  EXPECT_EQ(4, tt.tt_iStoredFormat);
}

TEST_F(TextureLoadingTest, FormatFourLoadsPacked) {
  // TXF_MODIFIED is set at the start to show that preparing clears it. The flags are compared as a
  // whole below, so a leftover bit would fail the test.
  CTestTexture tt(2, 2, TXF_RGB8, TXF_MODIFIED);
  texBeginRead(tt.View(), 4, 0, "Old.tex");
  // Format 4 content here is level 0 alone at three bytes a pixel, 2 * 2 * 3 = 12. The packed form
  // covers the same 12 bytes, so unpacking must give them back unchanged.
  tt.SetContent(std::vector<UBYTE>(12, 0x40));
  CGfxLogWatch lw;
  EXPECT_TRUE(texPrepareLoadedContent(tt.View(), "Old.tex"));
  EXPECT_EQ(ULONG(TXF_PACKED | TXF_RELEASE), tt.tt_ulFlags);
  EXPECT_EQ(std::vector<UBYTE>(12, 0x40), ZlibUnpack(tt.Content()));
  EXPECT_EQ(0u, lw.Total());
}

// A row ends in one of three ways: an exception, a warning without upload, or a warning with
// upload. The last covers textures that are usable but ill-chosen, such as a compressed 4 x 4,
// whereas a compressed 2 x 2 is refused outright.
TEST_F(TextureLoadingTest, ChecksAfterReading) {
  struct Case {
    const char *strName;
    PIX pixWidth, pixHeight;
    TexFormat txf;
    INDEX ctContent; // -1: the full chain
    BOOL bUpload;
    const char *strWarning; // or the error when nothing is uploaded and the text is not a warning
    BOOL bThrows;
  };
  const Case cases[] = {
      {"no size", 0, 4, TXF_RGBA8, 16, FALSE,
       "Empty texture \"T.tex\"; please replace it with something meaningful.", FALSE},
      {"no format", 4, 4, TXF_NONE, 16, FALSE, "Empty texture", FALSE},
      {"no content", 4, 4, TXF_RGBA8, 0, FALSE, "Empty texture", FALSE},
      {"compressed 2 x 2", 2, 2, TXF_RGBc, -1, FALSE,
       "Compressed texture cannot have dimension(s) less than 4 pixels; please recreate! (T.tex)", TRUE},
      {"compressed 4 x 4", 4, 4, TXF_RGBc, -1, TRUE,
       "Texture \"T.tex\" is too small to be compressed (4x4); please recreate in non-compressed format!",
       FALSE},
      {"48 x 48", 48, 48, TXF_RGBA8, -1, TRUE,
       "Texture \"T.tex\" has non-power-of-2 dimension(s); please recreate.", FALSE},
      {"short content", 4, 4, TXF_RGBA8, 10, FALSE,
       "Texture content doesn't match its size and format; please recreate! (T.tex)", TRUE},
      {"long content", 4, 4, TXF_RGBA8, 200, FALSE, "doesn't match its size and format", TRUE},
      {"unknown format", 4, 4, TexFormat(55), 16, FALSE, "Texture size or format is invalid", TRUE},
      {"huge size", 100000, 100000, TXF_RGBA8, 16, FALSE, "Texture size or format is invalid", TRUE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CTestTexture tt(c.pixWidth, c.pixHeight, c.txf);
    const SLONG slFull = texGetContentSize(tt.View());
    // A 4 x 4 RGBA8 chain has 16 + 4 + 1 = 21 pixels, 84 bytes in all, so the rows with 10 and 200
    // bytes miss it on either side.
    tt.SetContent(std::vector<UBYTE>(size_t(c.ctContent < 0 ? slFull : c.ctContent), 0x11));
    CGfxLogWatch lw;
    BOOL bUpload = FALSE;
    const std::string strError =
        CaughtMessage([&] { bUpload = texPrepareLoadedContent(tt.View(), "T.tex"); });
    if (c.bThrows) {
      EXPECT_NE(std::string::npos, strError.find(c.strWarning)) << strError;
      // After an exception bUpload still has its initial value, so there is no result to compare.
      continue;
    }
    EXPECT_EQ("", strError);
    EXPECT_EQ(c.bUpload, bUpload);
    EXPECT_EQ(1, lw.Count(CMT_WARNING, c.strWarning));
    // TXF_RELEASE appears only on textures that go on to the upload; the ones turned down with a
    // warning keep their flags at 0.
    EXPECT_EQ(c.bUpload ? ULONG(TXF_RELEASE) : 0u, tt.tt_ulFlags);
  }
}

// ---- lint reports ----

TEST_F(TextureLoadingTest, ReportLevelIsClamped) {
  // The level is clamped to 0..7 in the global itself, not just for the one call: 12 becomes 7 and
  // -3 becomes 0.
  CTestTexture tt = MadeTexture(4, 4, TXF_RGBA8, 0, std::vector<COLOR>(16, 0));
  tex_iReportAnomalies = 12;
  texReportAnomalies(tt.View(), "T.tex");
  EXPECT_EQ(7, tex_iReportAnomalies);
  tex_iReportAnomalies = -3;
  texReportAnomalies(tt.View(), "T.tex");
  EXPECT_EQ(0, tex_iReportAnomalies);
  tex_fLowCoverageThreshold = 5.0f;
  // The call before left the level at 0, so it is raised again before the threshold is tried. 5.0
  // is cut to 0.99, again in the global.
  tex_iReportAnomalies = 7;
  texReportAnomalies(tt.View(), "T.tex");
  EXPECT_FLOAT_EQ(0.99f, tex_fLowCoverageThreshold);
}

// The level picks one group of checks and does not add up the lower ones: the 8 x 8 row at level 5
// has no mip maps, yet the level 3 report about them does not appear. Within level 1, the 4 x 8
// texture gets the size report in place of the one about banding.
TEST_F(TextureLoadingTest, ReportsBySizeFlagsAndFormat) {
  struct Case {
    const char *strName;
    INDEX iLevel;
    PIX pixWidth, pixHeight;
    TexFormat txf;
    ULONG ulFlags;
    INDEX iStored;
    std::vector<std::string> astrWarnings;
  };
  const Case cases[] = {
      {"very small 16-bit",
       1,
       4,
       8,
       TXF_RGB5,
       0,
       9,
       {"Texture \"T.tex\" is very very small (4x8); is something wrong with it?"}},
      {"banding",
       1,
       16,
       16,
       TXF_RGBA4,
       0,
       9,
       {"Texture \"T.tex\" is in 16-bit format; probable gradient banding!"}},
      {"32-bit at level 1", 1, 16, 16, TXF_RGBA8, 0, 9, {}},
      {"constant and resident",
       2,
       8,
       8,
       TXF_RGBA8,
       TXF_CONSTANT | TXF_RESIDENT,
       9,
       {"Texture \"T.tex\" is constant and cannot be downscaled; is this intentional?",
        "Texture \"T.tex\" is resident and consumes at least 2x(!) more memory; should it be?"}},
      {"no mip maps",
       3,
       8,
       8,
       TXF_RGBA8,
       0,
       9,
       {"Texture \"T.tex\" doesn't have mipmaps; 99% of textures need mipmaps - is this the 1% case?!"}},
      {"mip maps", 3, 8, 8, TXF_RGBA8, TXF_MIPMAPS, 9, {}},
      {"too big uncompressed",
       4,
       512,
       256,
       TXF_RGB8,
       0,
       9,
       {"Texture \"T.tex\" is in too big (512x256) to be uncompressed; does it look crappy when "
        "compressed?"}},
      {"too big lightmap", 4, 512, 256, TXF_RGB8, TXF_LIGHTMAP, 9, {}},
      {"old format", 5, 8, 8, TXF_RGBA8, 0, 5, {"Texture \"T.tex\" is in old format; please recreate!"}},
      {"current format", 5, 8, 8, TXF_RGBA8, 0, 9, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    // The pixels are grey even in colour formats, which level 6 would report. None of the rows
    // expects that, so a pixel check that slipped into levels 1 to 5 would show up in the count.
    CTestTexture tt =
        MadeTexture(c.pixWidth, c.pixHeight, c.txf, c.ulFlags,
                    TexturePicture(c.pixWidth, c.pixHeight, [](PIX x, PIX y) { return Gray(UBYTE(x * 7 + y)); }));
    tt.tt_iStoredFormat = c.iStored;
    tex_iReportAnomalies = c.iLevel;
    CGfxLogWatch lw;
    texReportAnomalies(tt.View(), "T.tex");
    // The total together with one hit for each expected text rules out extra messages as well as
    // missing ones.
    EXPECT_EQ(c.astrWarnings.size(), lw.Total());
    for (const std::string &str : c.astrWarnings)
      EXPECT_EQ(1, lw.Count(CMT_WARNING, str)) << str;
  }
}

TEST_F(TextureLoadingTest, PixelReports) {
  // Neighbouring columns differ by 2, 100 and 102 for instance, which keeps the picture from
  // counting as a single colour while it still passes for grey. The inner lambda captures by value
  // because these parameters are gone by the time TexturePicture calls it.
  const auto grey = [](UBYTE ubValue, UBYTE ubAlpha) {
    return [=](PIX x, PIX) { return Gray(UBYTE(ubValue + (x % 2) * 2), ubAlpha); };
  };
  struct Case {
    const char *strName;
    TexFormat txf;
    std::vector<COLOR> acolPixels; // 4 x 4
    std::vector<std::string> astrWarnings;
  };
  // Some reports displace others. A single colour is reported alone, and a picture that is almost
  // black or almost white is not also told to use a greyscale format, though its pixels are grey.
  // The alpha report is separate and can come along with a brightness report.
  const Case cases[] = {
      {"one colour",
       TXF_RGBA8,
       std::vector<COLOR>(16, 0x80123456),
       {"Texture \"T.tex\" has only one color; is it really needed?"}},
      // Greys differing by 2 still count as grey; alpha all 255 is not varying.
      {"opaque alpha, almost black",
       TXF_RGBA8,
       TexturePicture(4, 4, grey(0, 255)),
       {"Texture \"T.tex\" is translucent but alpha channel is all black or all white!",
        "Texture \"T.tex\" is almost black; come on!?!?!"}},
      {"almost white",
       TXF_RGB8,
       TexturePicture(4, 4, [](PIX x, PIX) { return Gray(UBYTE(254 + x % 2)); }),
       {"Texture \"T.tex\" is almost white; WTF!?!?!"}},
      {"grey in a colour format",
       TXF_RGB8,
       TexturePicture(4, 4, grey(100, 255)),
       {"Texture \"T.tex\" is should be in one of grayscale formats!"}},
      {"grey in a grey format", TXF_L8, TexturePicture(4, 4, grey(100, 255)), {}},
      // The first alpha lies between 2 and 254: varying.
      {"varying alpha", TXF_LA8, TexturePicture(4, 4, grey(100, 128)), {}},
      {"colourful",
       TXF_RGBA8,
       TexturePicture(4, 4, [](PIX x, PIX y) { return 0xFF000000 | COLOR(x * 60) << 16 | COLOR(y * 60); }),
       {"Texture \"T.tex\" is translucent but alpha channel is all black or all white!"}},
  };
  tex_iReportAnomalies = 6;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CTestTexture tt = MadeTexture(4, 4, c.txf, 0, c.acolPixels);
    CGfxLogWatch lw;
    texReportAnomalies(tt.View(), "T.tex");
    EXPECT_EQ(c.astrWarnings.size(), lw.Total());
    for (const std::string &str : c.astrWarnings)
      EXPECT_EQ(1, lw.Count(CMT_WARNING, str)) << str;
  }
}

TEST_F(TextureLoadingTest, UnusedSpaceReport) {
  // Every pixel differs from the others in the top 6 bits of red, green or blue; every second one has alpha
  // 0.
  const auto pixel = [](PIX x, PIX y) {
    // Steps of 8 always change the top 6 bits, since the two bits below them only cover 0 to 3. At
    // 16 x 16 the largest value is 15 * 8 = 120, so nothing wraps and all 256 colours are
    // distinct.
    return (x % 2 ? 0xFF000000 : 0) | (COLOR(x * 8) << 16) | (COLOR(y * 8) << 8);
  };
  // Level 7 holds for all the blocks below; they vary the size, the format and the flags over the
  // same pixel function.
  tex_iReportAnomalies = 7;
  {
    // 16 x 16: alpha share 1/2 is above 0.2, colour share 1/256 is not.
    CTestTexture tt = MadeTexture(16, 16, TXF_RGBA8, TXF_MIPMAPS, TexturePicture(16, 16, pixel));
    CGfxLogWatch lw;
    texReportAnomalies(tt.View(), "T.tex");
    EXPECT_EQ(1u, lw.Total());
    EXPECT_EQ(1, lw.Count(CMT_WARNING, "Texture \"T.tex\" has 50% unused space in alpha channel!"));
  }
  {
    // 2 x 2: each pixel fills a quarter of the buckets' largest, 25%.
    CTestTexture tt = MadeTexture(2, 2, TXF_RGBA8, TXF_MIPMAPS, TexturePicture(2, 2, pixel));
    CGfxLogWatch lw;
    texReportAnomalies(tt.View(), "T.tex");
    EXPECT_EQ(1u, lw.Total());
    EXPECT_EQ(1, lw.Count(CMT_WARNING,
                          "Texture \"T.tex\" has 25% unused space in color and 50% in alpha channel!"));
  }
  {
    // Without alpha in the format only the colour counts: 2 x 2 gives the colour report alone.
    CTestTexture tt = MadeTexture(2, 2, TXF_RGB8, TXF_MIPMAPS, TexturePicture(2, 2, pixel));
    CGfxLogWatch lw;
    texReportAnomalies(tt.View(), "T.tex");
    EXPECT_EQ(1, lw.Count(CMT_WARNING, "Texture \"T.tex\" has 25% unused space in color channels!"));
  }
  {
    // Lightmaps are left alone.
    CTestTexture tt = MadeTexture(2, 2, TXF_RGBA8, TXF_LIGHTMAP, TexturePicture(2, 2, pixel));
    CGfxLogWatch lw;
    texReportAnomalies(tt.View(), "T.tex");
    // The same 2 x 2 pixels in the same format gave 25% and 50% above, where the flags were
    // TXF_MIPMAPS instead of TXF_LIGHTMAP.
    EXPECT_EQ(0u, lw.Total());
  }
}

// ---- reloading ----

// A file with the texture's data at a position: a few member bytes, then "STAR", the count and the content.
std::vector<UBYTE> TextureFile(SLONG slPos, INDEX ctMemberBytes, const std::vector<UBYTE> &aubContent) {
  // The fillers are single repeated bytes that cannot spell "STAR", so the tag is found only where
  // it is written. With slPos 40 and 20 member bytes the tag is at 60, the count at 64 and the
  // content at 68.
  std::vector<UBYTE> aub(size_t(slPos), 0x33);
  aub.insert(aub.end(), size_t(ctMemberBytes), 0x44);
  aub.insert(aub.end(), {'S', 'T', 'A', 'R'});
  PutLong(aub, ULONG(aubContent.size()));
  aub.insert(aub.end(), aubContent.begin(), aubContent.end());
  return aub;
}

TEST_F(TextureLoadingTest, ReloadFromTheFile) {
  // 16 x 16 RGBA8 packed; the packed bytes reach beyond the 128-byte window and are read on from the file.
  // Scrambled pixels, so that zlib cannot shrink them much.
  CTestTexture ttSaved = MadeTexture(16, 16, TXF_RGBA8, 0, TexturePicture(16, 16, [](PIX x, PIX y) {
                                       // The shift by 8 leaves the product's upper 24 bits as
                                       // colour and clears the alpha bits, so the OR makes every
                                       // alpha exactly 255.
                                       return 0xFF000000 | ((COLOR(x * 73 + y * 151) * 2654435761u) >> 8);
                                     }));
  texPackContent(ttSaved.View());
  const std::vector<UBYTE> aubPacked = ttSaved.Content();
  // The content starts 20 + 4 + 4 = 28 bytes into the window, which leaves room for 100 bytes of
  // it. With less packed data the second read from the file would not be tested.
  ASSERT_GT(aubPacked.size(), 128u);
  WriteBytes("wall.tex", TextureFile(40, 20, aubPacked));

  // TXF_PACKED must be set beforehand: the file part holds only the tag, the count and the bytes,
  // and nothing there says that they are packed.
  CTestTexture tt(16, 16, TXF_RGBA8, TXF_PACKED);
  tt.tt_slContentPos = 40;
  EXPECT_TRUE(texReloadContent(tt.View(), FALSE, Name("wall.tex")));
  EXPECT_EQ(aubPacked, tt.Content());
  // The position survives a successful reload, which is what lets the content be released and read
  // again later.
  EXPECT_EQ(40, tt.tt_slContentPos);

  // Not forced, content present: nothing is read.
  tt.SetContent({1});
  // No such file was written, so TRUE can only mean that the content already there was accepted
  // without opening anything.
  EXPECT_TRUE(texReloadContent(tt.View(), FALSE, Name("missing.tex")));
  EXPECT_EQ(std::vector<UBYTE>{1}, tt.Content());
  // Forced, it is read again.
  EXPECT_TRUE(texReloadContent(tt.View(), TRUE, Name("wall.tex")));
  EXPECT_EQ(aubPacked, tt.Content());
}

TEST_F(TextureLoadingTest, ReloadConvertsOldContent) {
  // Number 6: the 32-bit word before the packed form is dropped again.
  const std::vector<UBYTE> aubPacked = ZlibPack(std::vector<UBYTE>(16, 0x66));
  // The stored block is the extra word followed by the packed level 0 of a 2 x 2 RGBA8 texture, 16
  // bytes before packing. The count written by TextureFile includes the word.
  std::vector<UBYTE> aubStored = {1, 2, 3, 4};
  aubStored.insert(aubStored.end(), aubPacked.begin(), aubPacked.end());
  WriteBytes("old.tex", TextureFile(0, 8, aubStored));
  CTestTexture tt(2, 2, TXF_RGBA8, TXF_PACKED);
  tt.tt_slContentPos = 0;
  // The conversion goes by the number kept in the texture, as TextureFile writes none into the
  // file.
  tt.tt_iStoredFormat = 6;
  EXPECT_TRUE(texReloadContent(tt.View(), FALSE, Name("old.tex")));
  EXPECT_EQ(aubPacked, tt.Content());
}

TEST_F(TextureLoadingTest, ReloadFailures) {
  struct Case {
    const char *strName;
    std::vector<UBYTE> aubFile;
    SLONG slPos;
  };
  const std::vector<UBYTE> aubContent(20, 0x55); // 2 x 2 RGBA8, unpacked
  std::vector<UBYTE> aubCountTooLarge = TextureFile(0, 0, aubContent);
  // The count follows the four tag bytes with its low byte first, so changing index 4 turns 20
  // into 25, just over the limit of 24.
  aubCountTooLarge[4] = 25; // above 6 · 2 · 2
  std::vector<UBYTE> aubCut = TextureFile(0, 0, aubContent);
  aubCut.resize(aubCut.size() - 1);
  // Each row breaks one thing. The last one has a count of 12, which passes the limit of 24 and
  // fails only because a 2 x 2 chain needs (4 + 1) * 4 = 20 bytes.
  const Case cases[] = {
      {"no STAR within 128 bytes", TextureFile(0, 130, aubContent), 0},
      {"count above six bytes a pixel", aubCountTooLarge, 0},
      {"count zero", TextureFile(0, 0, {}), 0},
      {"file ends inside the content", aubCut, 0},
      {"position beyond the file", TextureFile(0, 0, aubContent), 500},
      {"content of the wrong length", TextureFile(0, 0, std::vector<UBYTE>(12, 0x55)), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    WriteBytes("bad.tex", c.aubFile);
    CTestTexture tt(2, 2, TXF_RGBA8);
    tt.tt_slContentPos = c.slPos;
    EXPECT_FALSE(texReloadContent(tt.View(), FALSE, Name("bad.tex")));
    // A failed reload also forgets the position and leaves no partial content behind, even where
    // the file ended in the middle of it.
    EXPECT_EQ(-1, tt.tt_slContentPos);
    EXPECT_EQ(0, tt.tt_aubContent.Count());
  }
  // And the control: the same file read properly.
  WriteBytes("good.tex", TextureFile(0, 0, aubContent));
  CTestTexture tt(2, 2, TXF_RGBA8);
  tt.tt_slContentPos = 0;
  EXPECT_TRUE(texReloadContent(tt.View(), FALSE, Name("good.tex")));
  EXPECT_EQ(aubContent, tt.Content());
}

TEST_F(TextureLoadingTest, ReloadFromThePicture) {
  const std::vector<COLOR> acol = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040};
  texSaveTGA(Name("pic.tga"), acol.data(), 2, 2, FALSE);
  // No content position is set here, so the pixels have to come from the picture. TXF_PACKED is
  // set at first to show that it is cleared: the picture yields a plain chain of 4 + 1 pixels.
  CTestTexture tt(2, 2, TXF_RGB5, TXF_PACKED);
  EXPECT_TRUE(texReloadContent(tt.View(), FALSE, Name("pic.tga")));
  EXPECT_EQ(0u, tt.tt_ulFlags & TXF_PACKED);
  // Level 1: (16 + 32 + 48 + 64 + 2) / 4 = 40.
  EXPECT_EQ((std::vector<COLOR>{0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040, 0xFF000028}), tt.Pixels());

  // A picture of another size, and a file that is no picture, give no content.
  CTestTexture ttOther(4, 4, TXF_RGB5);
  EXPECT_FALSE(texReloadContent(ttOther.View(), FALSE, Name("pic.tga")));
  EXPECT_EQ(0, ttOther.tt_aubContent.Count());
  WriteBytes("plain.tex", {1, 2, 3});
  CTestTexture ttTex(2, 2, TXF_RGB5);
  EXPECT_FALSE(texReloadContent(ttTex.View(), FALSE, Name("plain.tex")));

  // A texture without a size or format has nothing to reload.
  CTestTexture ttNone(2, 2, TXF_NONE);
  // The picture exists, has the right size and the reload is forced, so the missing format alone
  // makes it fail.
  EXPECT_FALSE(texReloadContent(ttNone.View(), TRUE, Name("pic.tga")));
}

// ---- saving and finalizing ----

TEST_F(TextureLoadingTest, PrepareSavePacksUnlessAskedNotTo) {
  const std::vector<COLOR> acol(4, 0xFF102030);
  CTestTexture tt = MadeTexture(2, 2, TXF_RGB8, TXF_RELEASE, acol);
  texPrepareSaveContent(tt.View(), nullptr);
  EXPECT_EQ(ULONG(TXF_PACKED), tt.tt_ulFlags);
  // Without alpha in the format the packed form has three bytes a pixel, blue first: 0xFF102030
  // becomes 30 20 10. It holds level 0 only, 4 * 3 = 12 bytes; the 1 x 1 level is left out.
  EXPECT_EQ(std::vector<UBYTE>({0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10}),
            ZlibUnpack(tt.Content()));

  CTestTexture ttDont = MadeTexture(2, 2, TXF_RGB8, TXF_DONTPACK, acol);
  const std::vector<UBYTE> aubBefore = ttDont.Content();
  texPrepareSaveContent(ttDont.View(), nullptr);
  // TXF_DONTPACK is used up by the save it applies to, so it has to be set again to keep a later
  // save from packing.
  EXPECT_EQ(0u, ttDont.tt_ulFlags);
  EXPECT_EQ(aubBefore, ttDont.Content());
}

TEST_F(TextureLoadingTest, PrepareSaveTakesBackTheModifiedResidentCopy) {
  // The content starts with other colours than the resident copy, so the check at the end can tell
  // which of the two was saved.
  CTestTexture tt = MadeTexture(2, 2, TXF_RGBA8, TXF_MODIFIED, std::vector<COLOR>(4, 0x11111111));
  // The resident copy's chain: a new level 0 and a stale level 1, which is computed again.
  const std::vector<COLOR> acolResident = {0x80000000, 0x80000004, 0x80000008, 0x8000000C, 0x12345678};
  texPrepareSaveContent(tt.View(), acolResident.data());
  EXPECT_EQ(ULONG(TXF_PACKED), tt.tt_ulFlags);
  // Unpacking writes the whole chain, (4 + 1) pixels * 4 bytes = 20, although the packed form
  // stores level 0 alone. The buffer must have room for all levels.
  std::vector<UBYTE> aubBuffer(20);
  ASSERT_TRUE(texUnpackContent(tt.View(), aubBuffer.data()));
  // (0 + 4 + 8 + 12 + 2) / 4 = 6.
  EXPECT_EQ(ColorBytes({0x80000000, 0x80000004, 0x80000008, 0x8000000C, 0x80000006}), aubBuffer);
}

TEST_F(TextureLoadingTest, FinalizeForPCChangesNothing) {
  // At this size the Xbox path would drop a level and compress, so unchanged bytes show that the
  // platform decides.
  CTestTexture tt = MadeTexture(128, 128, TXF_RGB8, TXF_PACKED, std::vector<COLOR>(128 * 128, 0xFF404040));
  texPackContent(tt.View());
  const std::vector<UBYTE> aubBefore = tt.Content();
  const ULONG ulFlags = tt.tt_ulFlags;
  texFinalizeContent(tt.View(), PLA_PC, "T.tex", nullptr);
  EXPECT_EQ(aubBefore, tt.Content());
  EXPECT_EQ(ulFlags, tt.tt_ulFlags);

  // With neither content nor a resident copy there is nothing to finalize, which gives a warning
  // and no exception.
  CTestTexture ttEmpty(4, 4, TXF_RGB8);
  CGfxLogWatch lw;
  texFinalizeContent(ttEmpty.View(), PLA_XBOX, "Empty.tex", nullptr);
  EXPECT_EQ(1, lw.Count(CMT_WARNING, "Cannot finalize texture that doesn't have a content (\"Empty.tex\")."));
}

// Records the level 0 that reaches the API's compression entry.
class FinalizeTest : public TextureLoadingTest {
protected:
  // The function table and the API flags are globals. The old values are saved before they are
  // overwritten, so that TearDown can put them back, and the recording is emptied because it is
  // static and outlives each test.
  void SetUp() override {
    TextureLoadingTest::SetUp();
    s_acolLevel0.clear();
    ft_pfOld = gfxFunctionTable.gfxCompressTexture;
    ft_ulOldFlags = gfx_ulAPIFlags;
    gfxFunctionTable.gfxCompressTexture = &Record;
    // Finalizing goes by this flag, not by whether the table entry is set. Tests that need an API
    // without compression clear it and leave Record in place.
    gfx_ulAPIFlags |= GFX_TEXTURE_COMPRESSION;
  }
  void TearDown() override {
    gfxFunctionTable.gfxCompressTexture = ft_pfOld;
    gfx_ulAPIFlags = ft_ulOldFlags;
    TextureLoadingTest::TearDown();
  }
  // A plain function pointer carries no object, so this has to be static and so does the vector it
  // fills. Nothing is written to the output buffer, hence the tests check the size of compressed
  // content but not its bytes.
  static void Record(const ULONG *pulPixels, void *, PIX pixWidth, PIX pixHeight, INDEX, GfxColorFormat) {
    // The pixels are copied so that they can be checked after the call. A further call replaces
    // them, and the widening to SQUAD keeps the product from overflowing.
    s_acolLevel0.assign(pulPixels, pulPixels + SQUAD(pixWidth) * pixHeight);
  }
  static inline std::vector<COLOR> s_acolLevel0;
  decltype(gfxFunctionTable.gfxCompressTexture) ft_pfOld = nullptr;
  ULONG ft_ulOldFlags = 0;
};

TEST_F(FinalizeTest, XboxKeepsContentThatTheAPICannotCompress) {
  // 8 x 8 needs no level dropped; without a compressor the unpacked 32-bit chain stays as it was.
  gfx_ulAPIFlags &= ~ULONG(GFX_TEXTURE_COMPRESSION);
  CTestTexture tt = MadeTexture(8, 8, TXF_RGBA8, TXF_MIPMAPS, std::vector<COLOR>(64, 0x80402010));
  // Taken before packing, as the result must equal the full unpacked chain and not the packed
  // bytes.
  const std::vector<UBYTE> aubUnpacked = tt.Content();
  texPackContent(tt.View());
  CGfxLogWatch lw;
  texFinalizeContent(tt.View(), PLA_XBOX, "T.tex", nullptr);
  EXPECT_EQ(TXF_RGBA8, tt.tt_txfFormat);
  EXPECT_EQ(ULONG(TXF_MIPMAPS | TXF_DONTPACK), tt.tt_ulFlags);
  EXPECT_EQ(aubUnpacked, tt.Content());
  // Record is still installed, so an empty recording proves that the compression entry was not
  // even called.
  EXPECT_TRUE(s_acolLevel0.empty());
  EXPECT_EQ(1, lw.Count(CMT_WARNING, "Texture \"T.tex\" cannot be compressed by the graphics API; it stays "
                                     "uncompressed."));
}

TEST_F(FinalizeTest, ACompressedTextureWhoseResidentCopyCannotBeCompressedStaysModified) {
  // The resident copy is the newer data; without a compressor neither finalizing nor saving may drop it.
  gfx_ulAPIFlags &= ~ULONG(GFX_TEXTURE_COMPRESSION);
  CTestTexture tt(8, 8, TXF_RGBc, TXF_MODIFIED);
  // 8 x 8 RGBc takes four 8-byte blocks for level 0 and one for each of the three smaller levels:
  // 32 + 8 + 8 + 8 = 56 bytes.
  tt.SetContent(std::vector<UBYTE>(56, 0x11));
  std::vector<COLOR> acolResident(64 + 16 + 4 + 1, 0xFF00FF00);
  texFinalizeContent(tt.View(), PLA_XBOX, "T.tex", acolResident.data());
  // TXF_MODIFIED is what marks the resident copy as newer. Were it cleared here, a later save
  // would take the old content and the changes would be lost.
  EXPECT_EQ(ULONG(TXF_MODIFIED), tt.tt_ulFlags);
  EXPECT_EQ(std::vector<UBYTE>(56, 0x11), tt.Content());
  texPrepareSaveContent(tt.View(), acolResident.data());
  EXPECT_NE(0u, tt.tt_ulFlags & TXF_MODIFIED);
}

TEST_F(FinalizeTest, XboxDropsATopLevelAndCompresses) {
  // 128 x 128 is above 4096 pixels: one base level goes, and 64 x 64 fits 256 x 256. The grey of column x
  // is x, so column x of the level that remains averages columns 2x and 2x + 1:
  // (2x + 2x + 1 + 2x + 2x + 1 + 2) / 4 = 2x + 1.
  CTestTexture tt = MadeTexture(128, 128, TXF_RGB8, TXF_MIPMAPS,
                                TexturePicture(128, 128, [](PIX x, PIX) { return Gray(UBYTE(x)); }));
  // Packing first makes finalizing unpack the content before it can drop a level.
  texPackContent(tt.View());
  texFinalizeContent(tt.View(), PLA_XBOX, "T.tex", nullptr);
  EXPECT_EQ(64, tt.tt_pixWidth);
  EXPECT_EQ(64, tt.tt_pixHeight);
  EXPECT_EQ(TXF_RGBc, tt.tt_txfFormat);
  EXPECT_EQ(ULONG(TXF_MIPMAPS | TXF_DONTPACK), tt.tt_ulFlags);
  // 2048 + 512 + 128 + 32 + 8 + 8 + 8 bytes of 4 x 4 blocks.
  EXPECT_EQ(2744, tt.tt_aubContent.Count());
  // The size must be right before the loop indexes the recording, hence ASSERT. The loop then
  // reads the first row only, where the greys run from 1 to 2 * 63 + 1 = 127.
  ASSERT_EQ(64u * 64u, s_acolLevel0.size());
  for (PIX x = 0; x < 64; x++)
    EXPECT_EQ(Gray(UBYTE(2 * x + 1)), s_acolLevel0[size_t(x)]) << x;
}

TEST_F(FinalizeTest, XboxKeepsSmallTexturesUncompressedAndUnpacked) {
  // 4 x 4 needs no level dropped and is too small to compress; it is unpacked for the next save.
  CTestTexture tt = MadeTexture(4, 4, TXF_RGBA8, 0, std::vector<COLOR>(16, 0x80402010));
  const std::vector<UBYTE> aubUnpacked = tt.Content();
  texPackContent(tt.View());
  texFinalizeContent(tt.View(), PLA_XBOX, "T.tex", nullptr);
  EXPECT_EQ(TXF_RGBA8, tt.tt_txfFormat);
  EXPECT_EQ(ULONG(TXF_DONTPACK), tt.tt_ulFlags);
  EXPECT_EQ(aubUnpacked, tt.Content());
  // Compression is available in this test, unlike where the flag is cleared, so here it is the
  // size that keeps the texture out of the compressor.
  EXPECT_TRUE(s_acolLevel0.empty());
}

TEST_F(FinalizeTest, XboxTakesTheResidentCopyWhenThereIsNoContent) {
  // TXF_MODIFIED is not set: missing content is reason enough to take the resident copy.
  CTestTexture tt(8, 8, TXF_RGBA8);
  std::vector<COLOR> acolResident(64 + 16 + 4 + 1, 0xFF00FF00);
  texFinalizeContent(tt.View(), PLA_XBOX, "T.tex", acolResident.data());
  EXPECT_EQ(TXF_RGBAc, tt.tt_txfFormat);
  // The resident copy holds the whole chain of 64 + 16 + 4 + 1 = 85 pixels, of which the first 64
  // reach the compressor as level 0.
  EXPECT_EQ(std::vector<COLOR>(64, 0xFF00FF00), s_acolLevel0);
}

TEST_F(TextureLoadingTest, SourceFiles) {
  WriteBytes("art/wall.tex", {1});
  WriteBytes("art/floor.tex", {1});
  // Only the wall has a .psd beside it, which makes the two .tex files take different branches.
  WriteBytes("art/wall.psd", {1});
  const std::string strWall = Name("art/wall.tex").ConstData();
  const std::string strArt = strWall.substr(0, strWall.size() - std::string("wall.tex").size());
  // The starting "x" shows that the name, in quotes, is appended to the list and does not replace
  // it.
  CString strList = "x";
  texGetSourceFiles(strWall.c_str(), strList);
  EXPECT_EQ("x\"" + strArt + "wall.psd\"", std::string(strList.ConstData()));
  strList = "";
  // The extension is matched without regard to case. With no .psd found the .tga name is given,
  // even though no floor.tga exists.
  texGetSourceFiles((strArt + "floor.TEX").c_str(), strList);
  EXPECT_EQ("\"" + strArt + "floor.tga\"", std::string(strList.ConstData()));
  strList = "";
  // A name that does not end in .tex is its own source and is returned as it stands, whether or
  // not such a file exists.
  texGetSourceFiles("Pictures/Logo.tga", strList);
  EXPECT_EQ("\"Pictures/Logo.tga\"", std::string(strList.ConstData()));
}

} // namespace
