/*
 * Tests screenshots from request to finished file: a small canvas of known colours is drawn, a
 * screenshot is requested and then saved, and the picture is compared byte by byte. Requesting and
 * saving are separate calls: gfuTakeScreenShot leaves a request, and the next gfuSaveScreenShot
 * uses it up, whether or not a file results. The request, the base-name hook, the file system root
 * and the function table are global state, so the fixture sets up a fresh root and clears the
 * request and hook afterwards. Other tests check only the naming, which needs files in the folder
 * but no canvas.
 */
#include "engine/gfx/ScreenShot.h"

#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/platform/ProgramInfo.h"
#include "core/testing/TempDir.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/gfx/tests/GfxLibraryFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The nine colour bytes of the three constants all differ, so a swapped channel or a misplaced
// pixel shows up in the comparison.
constexpr COLOR COL_BACKGROUND = 0xFF112233;
constexpr COLOR COL_BOX = 0xFFAABBCC;
constexpr COLOR COL_CORNER = 0xFF445566;

// The software renderer in a window, with the file system's root in a fresh folder.
class ScreenShotTest : public GfxLibraryFixture {
protected:
  void SetUp() override {
    GfxLibraryFixture::SetUp();
    zipUnmountAll();
    // The program lies in Game/Bin, which makes Game the root. The helpers below therefore put
    // "Game/" before the relative names that the engine reports.
    sst_td.Write("Game/Bin/telmora", "program");
    const std::string strProgram = sst_td.File("Game/Bin/telmora");
    sysSetProgramPath(strProgram.c_str());
    filStartup(strProgram.c_str(), "nozips");
    try {
      gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
    } catch (const CException &ex) {
      // FAIL returns from SetUp, and GoogleTest then skips the test body but still runs TearDown.
      FAIL() << ex.GetMessage();
    }
  }

  void TearDown() override {
    // Still null in tests that never call DrawCanvas, such as the naming tests.
    gfxDestroyCanvas(sst_pwc);
    // No request is left for the next test.
    gfuSaveScreenShot(nullptr);
    // The hook outlives the test object. Left in place, it would change the base name that later
    // tests expect to be SShot.
    gfuSetScreenShotBaseHook(nullptr);
    GfxLibraryFixture::TearDown();
    zipUnmountAll();
    sysSetProgramPath("");
    filSetRootDirectory("");
  }

  // An 8 x 4 window canvas: the background, a 3 x 2 box at (2, 1) and the bottom right pixel, drawn by the
  // software renderer.
  void DrawCanvas() {
    sst_pwc = gfxCreateWindowCanvas(Window({100, 100, 108, 104}), GFX_DMAIN);
    ASSERT_NE(sst_pwc, nullptr);
    gfxSelectDrawPort(sst_pwc->cv_pdpDrawPort);
    gfxClearDrawPort(GFX_COLOR_BUFFER, COL_BACKGROUND, 1.0f, 0);
    gfxClearRectangle(GFX_COLOR_BUFFER, 2, 1, 3, 2, COL_BOX, 1.0f, 0);
    gfxClearRectangle(GFX_COLOR_BUFFER, 7, 3, 1, 1, COL_CORNER, 1.0f, 0);
    gfxSelectDrawPort(nullptr);
  }
  // The expected colour at a canvas position, using the same rectangles as DrawCanvas with
  // exclusive far ends: the box covers columns 2 to 4 of rows 1 and 2. Keep the two in step.
  static COLOR Drawn(PIX x, PIX y) {
    if (x == 7 && y == 3) return COL_CORNER;
    if (x >= 2 && x < 5 && y >= 1 && y < 3) return COL_BOX;
    return COL_BACKGROUND;
  }

  // The software renderer reads nothing back; this reads the rectangle from its render target, as an API that
  // can read pixels does.
  static void ReadFromTheRenderTarget() {
    // The rectangle is left, top, right, bottom, with the last two exclusive. The lambda captures
    // nothing so that it fits a plain function pointer, and it finds the render target through the
    // global rasteriser state at the time of the call.
    gfxFunctionTable.gfxReadPixels = [](const SLONG *psl, INDEX) -> ULONG * {
      const CRasterState &rs = ras_rsState;
      const SLONG slWidth = psl[2] - psl[0];
      const SLONG slHeight = psl[3] - psl[1];
      ULONG *pul = static_cast<ULONG *>(memAllocateRaw(size_t(slWidth) * size_t(slHeight) * sizeof(ULONG)));
      for (SLONG y = 0; y < slHeight; y++) {
        // Rows are packed in the result but keep the buffer's width in the source. For the
        // rectangle (1, 1)-(6, 4) in a buffer 8 wide, result pixel 0 comes from index 1 * 8 + 1 =
        // 9.
        for (SLONG x = 0; x < slWidth; x++)
          pul[y * slWidth + x] = rs.rs_pcolColorBuffer[(psl[1] + y) * rs.rs_slBufferWidth + psl[0] + x];
      }
      // The block is not freed here; it passes to the caller.
      return pul;
    };
  }

  std::vector<UBYTE> ReadFile(const std::string &strRelative) const {
    const std::string str = sst_td.Read("Game/" + strRelative);
    return std::vector<UBYTE>(str.begin(), str.end());
  }
  bool Exists(const std::string &strRelative) const {
    return std::filesystem::exists(sst_td.File("Game/" + strRelative));
  }
  void Touch(const std::string &strRelative) const { sst_td.Write("Game/" + strRelative, ""); }

  CTempDir sst_td{true};
  CWindowCanvas *sst_pwc = nullptr;
};

// An uncompressed 24-bit picture: the 18-byte header, then the rows from the bottom up, blue, green, red.
void ExpectPicture(const std::vector<UBYTE> &aub, PIX pixWidth, PIX pixHeight, COLOR (*pfPixel)(PIX, PIX),
                   PIX pixLeft, PIX pixTop) {
  // Rows have no padding: 8 x 4 gives 18 + 96 = 114 bytes, and 5 x 3 gives 18 + 45 = 63. Stopping
  // on a wrong size also keeps the indexing below within the data.
  ASSERT_EQ(aub.size(), size_t(18 + 3 * pixWidth * pixHeight));
  // Type 2 is uncompressed true colour. Width and height are 16-bit, low byte first; the high
  // bytes are fixed at 0 here, so this check suits sides up to 255.
  const UBYTE aubHeader[18] = {0, 0,  2, 0, 0, 0, 0, 0, 0, 0, 0, 0, UBYTE(pixWidth), 0, UBYTE(pixHeight),
                               0, 24, 0};
  EXPECT_EQ(std::vector<UBYTE>(aub.begin(), aub.begin() + 18), std::vector<UBYTE>(aubHeader, aubHeader + 18));
  size_t iByte = 18;
  for (PIX iRow = 0; iRow < pixHeight; iRow++) {
    // The first stored row is the lowest: with a height of 4, row 0 of the file is y = 3.
    const PIX y = pixHeight - 1 - iRow;
    for (PIX x = 0; x < pixWidth; x++) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      // The offset turns picture positions into canvas positions. With left and top at 1, picture
      // pixel (1, 0) is canvas pixel (2, 1), the box's first.
      const COLOR col = pfPixel(pixLeft + x, pixTop + y);
      // 0xFFAABBCC is stored as CC, BB, AA; alpha is dropped.
      EXPECT_EQ(aub[iByte++], UBYTE(col));
      EXPECT_EQ(aub[iByte++], UBYTE(col >> 8));
      EXPECT_EQ(aub[iByte++], UBYTE(col >> 16));
    }
  }
}

TEST_F(ScreenShotTest, ACanvasIsSavedAndReadsBackPixelByPixel) {
  DrawCanvas();
  ReadFromTheRenderTarget();
  CGfxLogWatch lw;
  gfuTakeScreenShot();
  gfuSaveScreenShot(sst_pwc->cv_pdpDrawPort);
  EXPECT_EQ(lw.Count(CMT_INFO, "Screenshot taken (Temp/ScreenShots/SShot_0000.tga, 8 x 4)"), 1);
  ExpectPicture(ReadFile("Temp/ScreenShots/SShot_0000.tga"), 8, 4, &Drawn, 0, 0);
}

TEST_F(ScreenShotTest, APartOfTheCanvasIsSavedAtTheDrawPortsSize) {
  DrawCanvas();
  ReadFromTheRenderTarget();
  // The part holds the whole box with background around it, but not the corner pixel at x = 7.
  CDrawPort dp = sst_pwc->cv_pdpDrawPort->GetSubDrawPort({1, 1, 6, 4});
  gfuTakeScreenShot();
  gfuSaveScreenShot(&dp);
  ExpectPicture(ReadFile("Temp/ScreenShots/SShot_0000.tga"), 5, 3, &Drawn, 1, 1);
}

TEST_F(ScreenShotTest, TwoRequestsBeforeOnePaintGiveOneScreenShot) {
  DrawCanvas();
  ReadFromTheRenderTarget();
  gfuTakeScreenShot();
  gfuTakeScreenShot();
  gfuSaveScreenShot(sst_pwc->cv_pdpDrawPort);
  // The first save used up the request, so this one must write nothing.
  gfuSaveScreenShot(sst_pwc->cv_pdpDrawPort);
  EXPECT_TRUE(Exists("Temp/ScreenShots/SShot_0000.tga"));
  EXPECT_FALSE(Exists("Temp/ScreenShots/SShot_0001.tga"));
}

TEST_F(ScreenShotTest, AContentThatCannotBeReadIsACleanWarning) {
  DrawCanvas();
  CDrawPort dpNoCanvas;
  CDrawPort dpOutside = *sst_pwc->cv_pdpDrawPort;
  dpOutside.dp_boxRect = {-4, 0, 8, 4};
  struct Case {
    const char *strName;
    CDrawPort *pdp;
    BOOL bAPIReads;
  };
  const Case cases[] = {
      {"the software renderer reads nothing back", sst_pwc->cv_pdpDrawPort, FALSE},
      {"no draw port", nullptr, TRUE},
      {"a draw port without a canvas", &dpNoCanvas, TRUE},
      {"a rectangle reaching outside the canvas", &dpOutside, TRUE},
  };
  // Kept before the loop, because ReadFromTheRenderTarget replaces an entry. Restoring it for each
  // case makes the result independent of the cases' order.
  const GfxFunctionTable gftRenderer = gfxFunctionTable;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    gfxFunctionTable = gftRenderer;
    if (c.bAPIReads) ReadFromTheRenderTarget();
    CGfxLogWatch lw;
    gfuTakeScreenShot();
    gfuSaveScreenShot(c.pdp);
    EXPECT_EQ(lw.Count(CMT_WARNING, "Cannot grab drawport content."), 1);
    // The request is gone.
    gfuSaveScreenShot(c.pdp);
    // The same watch still counts one warning, so the second save did not try again.
    EXPECT_EQ(lw.Count(CMT_WARNING, "Cannot grab drawport content."), 1);
  }
  // is_empty throws for a missing path, so this also expects the folder to exist even though no
  // picture was written.
  EXPECT_TRUE(std::filesystem::is_empty(sst_td.File("Game/Temp/ScreenShots")));
}

TEST_F(ScreenShotTest, AFileThatCannotBeWrittenIsAWarning) {
  DrawCanvas();
  ReadFromTheRenderTarget();
  // A name longer than the host allows: the file cannot be opened for writing.
  gfuSetScreenShotBaseHook([] { return CString(std::string(300, 'x').c_str()); });
  CGfxLogWatch lw;
  gfuTakeScreenShot();
  gfuSaveScreenShot(sst_pwc->cv_pdpDrawPort);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Cannot save screenshot: "), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "Screenshot taken"), 0);
}

TEST_F(ScreenShotTest, NamesTakeTheFirstFreeNumber) {
  struct Case {
    const char *strName;
    std::vector<std::string> astrPresent;
    const char *strExpected;
  };
  const Case cases[] = {
      {"an empty folder", {}, "Temp/ScreenShots/SShot_0000.tga"},
      {"two taken", {"SShot_0000.tga", "SShot_0001.tga"}, "Temp/ScreenShots/SShot_0002.tga"},
      {"a gap", {"SShot_0000.tga", "SShot_0002.tga"}, "Temp/ScreenShots/SShot_0001.tga"},
      {"other bases do not count", {"Level_0000.tga"}, "Temp/ScreenShots/SShot_0000.tga"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    // Removes the files of the previous case, which would otherwise take numbers in this one.
    std::filesystem::remove_all(sst_td.File("Game/Temp"));
    for (const std::string &str : c.astrPresent)
      Touch("Temp/ScreenShots/" + str);
    // In the gap case 0000 and 0002 exist and 0001 is expected: the first free number, not one
    // past the highest.
    EXPECT_STREQ(gfuMakeScreenShotName().ConstData(), c.strExpected);
  }
}

TEST_F(ScreenShotTest, TheBaseIsTheSimulationsOrTheWorldFilesName) {
  struct Case {
    FScreenShotBaseName pfBase;
    const char *strExpected;
  };
  const Case cases[] = {
      {[] { return CString("Demo"); }, "Temp/ScreenShots/Demo_0000.tga"},
      {[] { return CString("$C:/Worlds/Level01.wld"); }, "Temp/ScreenShots/Level01_0000.tga"},
      {[] { return CString(); }, "Temp/ScreenShots/SShot_0000.tga"},
  };
  // A world file's path loses its folder and extension, and an empty name falls back to SShot.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strExpected);
    gfuSetScreenShotBaseHook(c.pfBase);
    EXPECT_STREQ(gfuMakeScreenShotName().ConstData(), c.strExpected);
  }
}

TEST_F(ScreenShotTest, NumbersGoOnPast9999RatherThanOverwrite) {
  const std::string strFolder = sst_td.File("Game/Temp/ScreenShots/");
  std::filesystem::create_directories(strFolder);
  // Takes every number from 0000 to 9999. The four digits are a minimum width, so the next name
  // simply grows to five.
  for (int i = 0; i < 10000; i++) {
    char achName[32];
    std::snprintf(achName, sizeof(achName), "SShot_%04d.tga", i);
    std::ofstream(strFolder + achName).put('x');
  }
  EXPECT_STREQ(gfuMakeScreenShotName().ConstData(), "Temp/ScreenShots/SShot_10000.tga");
}

TEST_F(ScreenShotTest, AFolderThatCannotBeMadeEndsTheScreenShot) {
  DrawCanvas();
  ReadFromTheRenderTarget();
  // A file stands where the folder would be.
  Touch("Temp/ScreenShots");
  CGfxLogWatch lw;
  // An empty name is how the failure reaches the caller.
  EXPECT_TRUE(gfuMakeScreenShotName().IsEmpty());
  EXPECT_EQ(lw.Count(CMT_WARNING, "Cannot create folder for screenshots."), 1);
  gfuTakeScreenShot();
  gfuSaveScreenShot(sst_pwc->cv_pdpDrawPort);
  // The watch keeps counting: one warning from the direct call above and one from the save, which
  // asks for a name itself.
  EXPECT_EQ(lw.Count(CMT_WARNING, "Cannot create folder for screenshots."), 2);
  EXPECT_EQ(lw.Count(CMT_INFO, "Screenshot taken"), 0);
}

} // namespace
