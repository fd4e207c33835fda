/*
 * Runs the start and shutdown of the graphics library, mostly on the software renderer, and checks
 * the global state they leave behind: function table, capabilities, main canvas, built-in textures
 * and buffers. Failed starts, a start over a running library and a restart with live resources are
 * covered as well. Tests that need a running library go through one helper that turns a thrown
 * CException into a test failure. The pixel generators and the pixel program version are called
 * directly, without a start. The order of the service and the shader hooks is read from one shared
 * list of strings, which a test has to clear before it starts the library.
 */
#include "engine/gfx/GfxStartup.h"

#include "core/base/Exception.h"
#include "core/base/Profiler.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/GfxSettings.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/VertexBuffer.h"
#include "engine/gfx/tests/GfxLibraryFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the start and the shutdown ran, in order: a service of "Group.GFX" and the shader hooks.
std::vector<std::string> &Steps() {
  // The list is built at the first call and lives until the process ends, so entries of earlier
  // starts stay in it until a test clears them.
  static std::vector<std::string> s_astr;
  return s_astr;
}
void ProbeStart() {
  Steps().push_back("service start");
}
void ProbeStop() {
  Steps().push_back("service stop");
}

} // namespace

// ServicesAndShadersRunInTheirPlaces passes this same name to mdRunRegistrations before it looks
// the service up, so the two strings have to change together.
MD_MODULE("GfxStartupTest");
// The test finds this service under "Service.GfxStartupProbe"; renaming the probe here means
// changing that identifier too.
SVC_DECLARE_SERVICE(GfxStartupProbe, GFX, 2, 0, SST_AUTOMATIC, ProbeStart, ProbeStop);

namespace {

class GfxStartupTest : public GfxLibraryFixture {
protected:
  // Starts the library; a failure fails the test.
  void StartSoftwareRenderer() {
    // FAIL() returns from this helper only, not from the test that called it, and it needs a
    // function returning void. After a failed start the calling test therefore goes on, and its
    // own ASSERT checks have to stop it before it uses a null pointer.
    try {
      gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
    } catch (const CException &ex) {
      FAIL() << ex.GetMessage();
    }
  }

  // The message of a failed start, "" when it started.
  static std::string StartFailure(GfxAPI eAPI) {
    // Only CException is turned into a message; an exception of another type passes through to the
    // test. When the start succeeds the library is left running.
    try {
      gfxStartup(eAPI, 0, 0, 0, 0, 0);
    } catch (const CException &ex) {
      return ex.GetMessage();
    }
    return "";
  }

  // The 32-bit pixels of a texture of the software renderer.
  static std::vector<COLOR> TexturePixels(ULONG ulTexture) {
    // A handle that names no texture gives a negative record index. The empty vector returned for
    // it fails a comparison with expected pixels instead of indexing the table with -1.
    const INDEX iRecord = gfxGetTextureRecord(ulTexture);
    if (iRecord < 0) return {};
    const GfxTextureObject &to = gfx_atoTextures[iRecord];
    const COLOR *pcol = static_cast<const COLOR *>(to.to_pPixels);
    // The pixels are copied, so the result stays valid after the texture is gone. Width x height
    // values of 32 bits are read: the 2 x 2 checker gives 4, the 64 x 64 spot 4096.
    return std::vector<COLOR>(pcol, pcol + to.to_uwWidth * to.to_uwHeight);
  }
};

TEST_F(GfxStartupTest, TheSoftwareRendererFillsTheTableAndTheCapabilities) {
  StartSoftwareRenderer();
  EXPECT_TRUE(SameTable(gfxFunctionTable, SoftwareRendererTable()));
  EXPECT_EQ(gfx_iCurrentAPI, GFX_API_SWR);
  EXPECT_EQ(gfx_iCurrentDevice, 0);
  EXPECT_EQ(gfx_iMaxTextureSize, 4096);
  EXPECT_EQ(gfx_iPixelProgramVersion, 11);
  // The version table further down expects the same 11 from gfxGetPixelProgramVersion for
  // GFX_API_SWR.
  EXPECT_EQ(gfx_iPixelProgramVersionInUse, 11);
  EXPECT_EQ(gfx_ctAntiAliasingSamples, 1);
  EXPECT_EQ(gfx_ulAPIFlags & GFX_GAMMA_RAMP, 0UL);
  EXPECT_STREQ(gfx_aaiAPIs[GFX_API_SWR].ai_adiDevices[0].di_strRenderer.ConstData(), "Software");
  // ASSERT ends the test on a null pointer, because the next lines dereference it. The nodes
  // checked here form the chain prf_prnRoot, "GfxAPI", "RenderedTextures".
  ASSERT_NE(gfx_pprnGfxAPI, nullptr);
  EXPECT_STREQ(gfx_pprnGfxAPI->prn_strID, "GfxAPI");
  EXPECT_EQ(gfx_pprnGfxAPI->prn_pprnParent, &prf_prnRoot);
  ASSERT_NE(gfx_pprnRenderedTextures, nullptr);
  EXPECT_STREQ(gfx_pprnRenderedTextures->prn_strID, "RenderedTextures");
  EXPECT_EQ(gfx_pprnRenderedTextures->prn_pprnParent, gfx_pprnGfxAPI);

  // The main canvas: the window's client size, the API's main surface, a draw port over all of it.
  ASSERT_NE(gfx_pwcMainCanvas, nullptr);
  EXPECT_EQ(gfx_pwcMainCanvas->cv_pixWidth, MAIN_WIDTH);
  EXPECT_EQ(gfx_pwcMainCanvas->cv_pixHeight, MAIN_HEIGHT);
  EXPECT_EQ(gfx_pwcMainCanvas->cv_pgsSurface, gfx_pgsMainSurface);
  EXPECT_EQ(gfx_pwcMainCanvas->wc_pswWindow, nullptr);
  EXPECT_EQ(gfx_pwcMainCanvas->wc_ctFrames, 0);
  ASSERT_NE(gfx_pwcMainCanvas->cv_pdpDrawPort, nullptr);
  // The extra parentheses keep the commas of the braced list from being taken as separators of the
  // macro's arguments.
  EXPECT_EQ(gfx_pwcMainCanvas->cv_pdpDrawPort->dp_boxRect, (Box2l{0, 0, MAIN_WIDTH, MAIN_HEIGHT}));
}

TEST_F(GfxStartupTest, TheBuiltInTexturesAndTheUnitCubeHoldTheirContent) {
  StartSoftwareRenderer();
  struct Case {
    const char *strName;
    ULONG ulTexture;
    std::vector<COLOR> acolExpected;
  };
  // The handles are copied when this table is built, so it has to stand after the start, which
  // makes the textures. Colours read alpha, red, green, blue from the top byte down. The flat
  // normal is the direction (0, 0, 1): with n stored as (n / 2 + 0.5) x 255, 0 becomes 0x80 and 1
  // becomes 0xFF. The checker has equal colours on each diagonal.
  const Case cases[] = {
      {"white", gfx_ulWhiteTexture, {0xFFFFFFFF}},
      {"black", gfx_ulBlackTexture, {0xFF000000}},
      {"grey", gfx_ulGreyTexture, {0xFF808080}},
      {"flat normal", gfx_ulFlatNormalTexture, {0xFF8080FF}},
      {"transparent grey", gfx_ulTransparentGreyTexture, {0x00808080}},
      {"checker", gfx_ulCheckerTexture, {0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF0000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    EXPECT_EQ(TexturePixels(c.ulTexture), c.acolExpected);
  }
  // Made without content.
  EXPECT_EQ(TexturePixels(gfx_ulColorTexture).size(), 1u);
  // 32 x 1 pixels, as the next test expects at creation. Just the number of pixels is checked for
  // these two textures, not their values.
  EXPECT_EQ(TexturePixels(gfx_ulLineTexture).size(), 32u);
  // The spot: black in the corner, white in the middle.
  const std::vector<COLOR> acolSpot = TexturePixels(gfx_ulSpotTexture);
  ASSERT_EQ(acolSpot.size(), 64u * 64u);
  EXPECT_EQ(acolSpot[0], 0xFF000000);
  // Row 31, column 31 is half a pixel from the centre in both directions: d = 0.25 + 0.25 = 0.5,
  // and 255 x (1 - 0.5 / 992.25) = 254.9 rounds to 0xFF.
  EXPECT_EQ(acolSpot[31 * 64 + 31], 0xFFFFFFFF);
  // The software renderer makes no cube maps.
  EXPECT_EQ(gfx_ulWhiteCubeMap, 0UL);
  EXPECT_EQ(gfx_ulNormalizationCubeMap, 0UL);

  const GfxBufferRecord *pbrVertices = gfxGetVertexBufferRecord(gfx_ulUnitCubeVertices);
  const GfxBufferRecord *pbrIndices = gfxGetVertexBufferRecord(gfx_ulUnitCubeIndices);
  ASSERT_NE(pbrVertices, nullptr);
  ASSERT_NE(pbrIndices, nullptr);
  // 8 corners x 3 floats x 4 bytes = 96; the index buffer holds 12 triangles x 3 indices x 2 bytes
  // = 72. The two arrays below have exactly these sizes.
  EXPECT_EQ(pbrVertices->br_slSize, 96);
  EXPECT_EQ(pbrIndices->br_slSize, 72);
  EXPECT_EQ(gfxGetVertexBufferType(gfx_ulUnitCubeIndices) & GFX_INDEX16, GFX_INDEX16);
  FLOAT afCorners[24];
  UWORD auwIndices[36];
  std::memcpy(afCorners, pbrVertices->br_pubData, sizeof(afCorners));
  std::memcpy(auwIndices, pbrIndices->br_pubData, sizeof(auwIndices));
  // Corner 5 and the last triangle.
  EXPECT_EQ(afCorners[15], 0.5f);
  EXPECT_EQ(afCorners[16], 0.5f);
  EXPECT_EQ(afCorners[17], -0.5f);
  EXPECT_EQ(auwIndices[33], 2);
  EXPECT_EQ(auwIndices[34], 7);
  EXPECT_EQ(auwIndices[35], 6);
}

// Under an API that makes every texture: what is made and what each upload carries.
TEST_F(GfxStartupTest, EveryBuiltInTextureIsMadeAndEachCubeFaceUploaded) {
  struct Made {
    PIX pixWidth, pixHeight;
    BOOL bMipMaps;
    GfxColorFormat eFormat;
  };
  struct Upload {
    ULONG ulTexture;
    GfxCubeFace eFace;
    INDEX iFirst, iLast;
    COLOR colFirst;
  };
  // The stubs below are lambdas without captures and so can reach only static storage, not locals
  // of the test. Static vectors keep their content between runs, hence the clearing before use.
  static std::vector<Made> s_aMade;
  static std::vector<Upload> s_aUploads;
  s_aMade.clear();
  s_aUploads.clear();
  // The dummy API supplies the rest of the table; just the two entries for creating and uploading
  // textures are replaced after it.
  gfxSetDummyAPI(GFX_API_NULL);
  gfxFunctionTable.gfxCreateTexture = [](PIX w, PIX h, PIX, BOOL bMips, GfxColorFormat e) -> ULONG {
    s_aMade.push_back({w, h, bMips, e});
    // The handle is the number of textures made so far, so the first is 1 and none is 0, the value
    // that stands for no texture.
    return ULONG(s_aMade.size());
  };
  gfxFunctionTable.gfxUploadTexture = [](ULONG ul, const void *p, GfxColorFormat e, INDEX i0, INDEX i1,
                                         GfxCubeFace eFace, INDEX) {
    // Pixels are handed over as GFX_RGBA8 whatever the format of the texture is, also for the
    // GFX_RGB8 and GFX_L8 ones.
    EXPECT_EQ(e, GFX_RGBA8);
    // The first pixel is copied during the call; the pointer itself is not kept, so the caller may
    // reuse its buffer for the next face.
    s_aUploads.push_back({ul, eFace, i0, i1, *static_cast<const COLOR *>(p)});
  };
  gfxCreateBuiltIns();

  // Listed in order of creation, which the comparison by index relies on. The two rows with height
  // 0 are the cube maps, 1 and 64 pixels a side.
  const Made aExpected[] = {
      {1, 1, FALSE, GFX_RGB8},  {1, 1, FALSE, GFX_RGB8},  {1, 1, FALSE, GFX_RGB8}, {1, 1, FALSE, GFX_RGB8},
      {1, 1, FALSE, GFX_RGBA8}, {1, 1, FALSE, GFX_RGBA8}, {2, 2, FALSE, GFX_RGB8}, {32, 1, FALSE, GFX_LA8},
      {1, 0, FALSE, GFX_RGB8},  {64, 0, FALSE, GFX_RGB8}, {64, 64, FALSE, GFX_L8},
  };
  ASSERT_EQ(s_aMade.size(), std::size(aExpected));
  for (size_t i = 0; i < std::size(aExpected); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s_aMade[i].pixWidth, aExpected[i].pixWidth);
    EXPECT_EQ(s_aMade[i].pixHeight, aExpected[i].pixHeight);
    EXPECT_EQ(s_aMade[i].eFormat, aExpected[i].eFormat);
  }
  // Five plain colours, the checker, six white faces, six normalisation faces and the spot; the colour and
  // line textures get nothing.
  ASSERT_EQ(s_aUploads.size(), 19u);
  // Uploads by index: 0 to 4 plain colours, 5 the checker, 6 to 11 the white faces, 12 to 17 the
  // normalisation faces, 18 the spot. That makes 5 + 1 + 6 + 6 + 1 = 19.
  EXPECT_EQ(s_aUploads[4].ulTexture, gfx_ulTransparentGreyTexture);
  EXPECT_EQ(s_aUploads[4].colFirst, 0x00808080UL);
  EXPECT_EQ(s_aUploads[5].ulTexture, gfx_ulCheckerTexture);
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    SCOPED_TRACE(iFace);
    const Upload &uWhite = s_aUploads[6 + iFace];
    EXPECT_EQ(uWhite.ulTexture, gfx_ulWhiteCubeMap);
    // Faces have to arrive in the order of GfxCubeFace, starting at GFX_EAST.
    EXPECT_EQ(uWhite.eFace, GFX_EAST + iFace);
    EXPECT_EQ(uWhite.colFirst, 0xFFFFFFFFUL);
    const Upload &uNormal = s_aUploads[12 + iFace];
    EXPECT_EQ(uNormal.ulTexture, gfx_ulNormalizationCubeMap);
    EXPECT_EQ(uNormal.eFace, GFX_EAST + iFace);
  }
  EXPECT_EQ(s_aUploads[18].ulTexture, gfx_ulSpotTexture);
  // The range 0 to 15 is the same for a 1 x 1 texture as for a 64 x 64 one.
  for (const Upload &u : s_aUploads) {
    EXPECT_EQ(u.iFirst, 0);
    EXPECT_EQ(u.iLast, 15);
  }
  gfxDeleteBuiltIns();
  EXPECT_EQ(gfx_ulSpotTexture, 0UL);
  EXPECT_EQ(gfx_ulUnitCubeVertices, 0UL);
}

// Worked by hand: the direction of a face at column c and row r (u = c - 32, v = r - 32), normalised, each
// component n stored as round((n / 2 + 0.5) x 255).
TEST(GfxNormalizationCubeMap, TexelsPointTowardsThemselves) {
  struct Case {
    INDEX iFace;
    PIX r, c;
    COLOR colExpected;
  };
  // Row 32, column 32 has u = v = 0, the axis of the face. At the top left of the east face 32 /
  // 55.4 = 0.577, and (0.577 / 2 + 0.5) x 255 = 201.1, stored as 0xC9. At the top right of the
  // north face 31 / 54.9 gives 0xC8 and 32 / 54.9 gives 0xCA. A negative v points up, and the top
  // byte stays 0.
  const Case cases[] = {
      {0, 32, 32, 0x00FF8080}, // east, centre: (1, 0, 0)
      {1, 32, 32, 0x00008080}, // west: (-1, 0, 0)
      {2, 32, 32, 0x0080FF80}, // ceiling: (0, 1, 0)
      {3, 32, 32, 0x00800080}, // floor: (0, -1, 0)
      {4, 32, 32, 0x008080FF}, // north: (0, 0, 1)
      {5, 32, 32, 0x00808000}, // south: (0, 0, -1)
      {0, 0, 0, 0x00C9C9C9},   // east, top left: (32, 32, 32) / 55.4
      {4, 0, 63, 0x00C8CACA},  // north, top right: (31, 32, 32) / 54.9
  };
  std::vector<COLOR> acolFace(64 * 64);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "face " << c.iFace << " row " << c.r << " column " << c.c);
    gfxMakeNormalizationFace(c.iFace, 64, acolFace.data());
    EXPECT_EQ(acolFace[c.r * 64 + c.c], c.colExpected);
  }
}

// Worked by hand: d = (x - 31.5)^2 + (y - 31.5)^2; grey = round(255 x (1 - min(d, 992.25) / 992.25)).
TEST(GfxSpotTexture, FadesFromTheMiddle) {
  struct Case {
    PIX x, y;
    COLOR colExpected;
  };
  // 992.25 is 31.5 squared, so grey reaches 0 at that distance: (31, 0) has d = 0.25 + 992.25 and
  // is clamped to black. For (31, 16), d = 0.25 + 240.25 = 240.5 and 255 x 0.7576 = 193.2, which
  // is 0xC1. For (47, 47), d = 480.5 gives 131.5, rounded up to 132, or 0x84.
  const Case cases[] = {
      {0, 0, 0xFF000000},  {63, 63, 0xFF000000}, {31, 31, 0xFFFFFFFF}, {32, 32, 0xFFFFFFFF},
      {31, 0, 0xFF000000}, {31, 16, 0xFFC1C1C1}, {47, 47, 0xFF848484},
  };
  std::vector<COLOR> acol(64 * 64);
  gfxMakeSpotTexture(acol.data());
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(acol[c.y * 64 + c.x], c.colExpected);
  }
}

TEST_F(GfxStartupTest, AMissingModuleLeavesTheDummyAPIAndTheSoftwareRendererStillStarts) {
  struct Case {
    GfxAPI eAPI;
    const char *strModule;
  };
  // The test relies on neither module being loadable where it runs.
  const Case cases[] = {{GFX_API_OGL, "GfxOGL"}, {GFX_API_D3D, "GfxD3D"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strModule);
    const std::string strError = StartFailure(c.eAPI);
    // A search with rfind from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with this text.
    EXPECT_EQ(strError.rfind("GfxAPI error: Dynamic module ", 0), 0u) << strError;
    EXPECT_NE(strError.find(c.strModule), std::string::npos) << strError;
    EXPECT_TRUE(SameTable(gfxFunctionTable, DummyTable()));
    EXPECT_EQ(gfx_iCurrentAPI, GFX_API_NULL);
    EXPECT_EQ(gfx_pwcMainCanvas, nullptr);
  }
  // The caller's way out: the renderer that is part of the program.
  StartSoftwareRenderer();
  EXPECT_EQ(gfx_iCurrentAPI, GFX_API_SWR);
  EXPECT_NE(gfx_pwcMainCanvas, nullptr);
}

TEST_F(GfxStartupTest, AntiAliasingIsClampedBeforeTheStartAndSetFromTheSamplesAfter) {
  CSavedValue svAntiAliasing(gfx_iAntiAliasing);
  gfx_iAntiAliasing = 7;
  // A start that fails after the clamp leaves the clamped value.
  EXPECT_FALSE(StartFailure(GFX_API_OGL).empty());
  EXPECT_EQ(gfx_iAntiAliasing, 4);
  // The software renderer leaves 1 sample: log2(1) = 0.
  StartSoftwareRenderer();
  EXPECT_EQ(gfx_iAntiAliasing, 0);
}

TEST(GfxPixelProgramVersion, TheAllowedVersionIsHeldToItsRange) {
  CSavedValue svVersion(d3d_iMaxAllowedPixelProgramVersion);
  CSavedValue svForce(d3d_bForcePixelProgramVersion2);
  CSavedValue svAPI(gfx_iCurrentAPI);
  struct Case {
    INDEX iAllowed;
    BOOL bForce2;
    GfxAPI eAPI;
    INDEX iStored;
    INDEX iResult;
  };
  // The setting is raised from below (9 to 11), capped from above (55 to 40) and lowered to a
  // version in between (15 to 14, 35 to 30); the force flag turns 12 into 20. The API limits the
  // result further: with 35 stored as 30, Direct3D returns 30, OpenGL 20, the software renderer 11
  // and the dummy API 0.
  const Case cases[] = {
      {35, FALSE, GFX_API_D3D, 30, 30}, {9, FALSE, GFX_API_D3D, 11, 11},  {15, FALSE, GFX_API_D3D, 14, 14},
      {12, TRUE, GFX_API_D3D, 20, 20},  {55, FALSE, GFX_API_D3D, 40, 40}, {14, FALSE, GFX_API_D3D, 14, 14},
      {35, FALSE, GFX_API_OGL, 30, 20}, {35, FALSE, GFX_API_SWR, 30, 11}, {35, FALSE, GFX_API_NULL, 30, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.iAllowed << (c.bForce2 ? " forced" : "") << " api " << c.eAPI);
    d3d_iMaxAllowedPixelProgramVersion = c.iAllowed;
    d3d_bForcePixelProgramVersion2 = c.bForce2;
    gfx_iCurrentAPI = c.eAPI;
    // The call also writes the corrected setting back, so the stored value is checked after it.
    EXPECT_EQ(gfxGetPixelProgramVersion(), c.iResult);
    EXPECT_EQ(d3d_iMaxAllowedPixelProgramVersion, c.iStored);
  }
}

TEST_F(GfxStartupTest, TheDesktopIsReportedOncePerProcess) {
  CGfxLogWatch lw;
  StartSoftwareRenderer();
  const int ctFirst = lw.Count(CMT_LOG, "Desktop settings:");
  // The count is 0 when an earlier test in the same process has already started the library and
  // used up the single report, so both 0 and 1 are accepted.
  EXPECT_LE(ctFirst, 1);
  if (ctFirst == 1) {
    // The offscreen screen: one primary monitor of 1920 x 1080.
    EXPECT_EQ(lw.Count(CMT_LOG, "  Color depth: 32-bit"), 1);
    EXPECT_EQ(lw.Count(CMT_LOG, "  Desktop resolution: 1920 x 1080"), 1);
    EXPECT_EQ(lw.Count(CMT_LOG, "  Virtual screen: 1920 x 1080"), 1);
    EXPECT_EQ(lw.Count(CMT_LOG, "  Monitors attached: 1"), 1);
  }
  StartSoftwareRenderer();
  // The watch still holds the lines of the first start; an unchanged count means the second start
  // added no report.
  EXPECT_EQ(lw.Count(CMT_LOG, "Desktop settings:"), ctFirst);
}

TEST_F(GfxStartupTest, ShutdownTakesEverythingDownAndLeavesTheDummyAPI) {
  StartSoftwareRenderer();
  gfxShutdown();
  EXPECT_EQ(gfx_pwcMainCanvas, nullptr);
  EXPECT_EQ(gfx_pgsMainSurface, nullptr);
  EXPECT_EQ(gfx_ulWhiteTexture, 0UL);
  EXPECT_EQ(gfx_ulUnitCubeIndices, 0UL);
  EXPECT_EQ(gfx_iCurrentAPI, GFX_API_NULL);
  // Device 0 is a real device, the one the software renderer runs on, so -1 stands for none.
  EXPECT_EQ(gfx_iCurrentDevice, -1);
  EXPECT_TRUE(SameTable(gfxFunctionTable, DummyTable()));
  EXPECT_EQ(gfx_atoTextures.Count(), 0);
  EXPECT_EQ(gfx_abrBuffers.Count(), 0);
  EXPECT_EQ(gfxGetOcclusionQueryCapacity(), 0);
}

TEST_F(GfxStartupTest, ShutdownWithTheDummyAPIOnlyStopsTheServices) {
  static INDEX s_ctFinalize = 0;
  s_ctFinalize = 0;
  gfxStartAPI(GFX_API_NULL);
  gfxFunctionTable.gfxFinalize = [] { s_ctFinalize++; };
  // The snapshot is taken after the stub goes in. Finding the same table afterwards shows that the
  // shutdown did not install the dummy table again, and the counter shows that gfxFinalize was not
  // called.
  const GfxFunctionTable gftBefore = gfxFunctionTable;
  gfxShutdown();
  EXPECT_EQ(s_ctFinalize, 0);
  EXPECT_TRUE(SameTable(gfxFunctionTable, gftBefore));
}

TEST_F(GfxStartupTest, AStartOverARunningLibraryShutsItDownFirst) {
  StartSoftwareRenderer();
  const INDEX ctTextures = gfx_atoTextures.Count();
  const INDEX ctBuffers = gfx_abrBuffers.Count();
  // The current API again: the same objects are made anew, none is left over from the first start.
  try {
    // A plain shutdown leaves GFX_API_NULL as the current API. The start has to work out what
    // GFX_API_CURRENT means before it takes the running library down, or it would not come back
    // with GFX_API_SWR.
    gfxStartup(GFX_API_CURRENT, 0, 0, 0, 0, 0);
  } catch (const CException &ex) {
    FAIL() << ex.GetMessage();
  }
  EXPECT_EQ(gfx_iCurrentAPI, GFX_API_SWR);
  EXPECT_EQ(gfx_atoTextures.Count(), ctTextures);
  EXPECT_EQ(gfx_abrBuffers.Count(), ctBuffers);
  ASSERT_NE(gfx_pwcMainCanvas, nullptr);
  EXPECT_EQ(gfx_pwcMainCanvas->cv_pixWidth, MAIN_WIDTH);
}

TEST_F(GfxStartupTest, ServicesAndShadersRunInTheirPlaces) {
  mdRunRegistrations("GfxStartupTest");
  GfxShaderHooks sh;
  sh.sh_pfInitShaders = [] { Steps().push_back("shaInitShaders"); };
  sh.sh_pfEndShaders = [] {
    // Still before the API stops.
    EXPECT_EQ(gfx_iCurrentAPI, GFX_API_SWR);
    Steps().push_back("shaEndShaders");
  };
  // The former hooks are kept and put back after the shutdown; otherwise later tests would go on
  // adding steps through these lambdas.
  const GfxShaderHooks shSaved = gfxSetShaderHooks(sh);
  // Cleared directly before the start, so that the list holds the steps of this one start and
  // shutdown.
  Steps().clear();
  StartSoftwareRenderer();
  EXPECT_NE(svcFindService(IDENT("Service.GfxStartupProbe"))->svc_ulFlags & SVCF_RUNNING, 0UL);
  gfxShutdown();
  gfxSetShaderHooks(shSaved);
  EXPECT_EQ(svcFindService(IDENT("Service.GfxStartupProbe"))->svc_ulFlags & SVCF_RUNNING, 0UL);
  // The shutdown mirrors the start: the shaders end before the service stops, just as the service
  // started before the shaders.
  const std::vector<std::string> astrExpected = {"service start", "shaInitShaders", "shaEndShaders",
                                                 "service stop"};
  EXPECT_EQ(Steps(), astrExpected);
}

// Textures and vertex buffers give their API objects up before the API stops and get new ones after it
// starts.
TEST_F(GfxStartupTest, ResourcesKeepTheirContentAcrossARestart) {
  StartSoftwareRenderer();
  const std::vector<COLOR> acol = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(2, 2, TXF_RGBA8, 0);
  ptx->SetPixels(acol.data());
  // Later checks read the field tx_ulAPIObject instead of calling GetAPIObject, so they show what
  // the shutdown and the restart did by themselves.
  ASSERT_NE(ptx->GetAPIObject(), 0UL);
  const UBYTE aubBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Ptr<CVertexBuffer> pvb = memNew<CVertexBuffer>();
  pvb->SetContent(GFX_SYSTEM, sizeof(aubBytes), aubBytes);
  pvb->Upload(0, 0);
  ASSERT_NE(pvb->vb_ulBuffer, 0UL);

  // Both objects stay alive through their Ptr while their handles drop to 0. The second start has
  // to find them and fill new API objects, as nothing is uploaded again by the test.
  gfxShutdown();
  EXPECT_EQ(ptx->tx_ulAPIObject, 0UL);
  EXPECT_EQ(pvb->vb_ulBuffer, 0UL);

  StartSoftwareRenderer();
  ASSERT_NE(ptx->tx_ulAPIObject, 0UL);
  EXPECT_EQ(TexturePixels(ptx->tx_ulAPIObject), acol);
  ASSERT_NE(pvb->vb_ulBuffer, 0UL);
  const GfxBufferRecord *pbr = gfxGetVertexBufferRecord(pvb->vb_ulBuffer);
  ASSERT_NE(pbr, nullptr);
  EXPECT_EQ(std::vector<UBYTE>(pbr->br_pubData, pbr->br_pubData + 8),
            std::vector<UBYTE>(aubBytes, aubBytes + 8));
  // Released while the library runs, so that nothing outlives the renderer's memory.
  ptx = nullptr;
  pvb = nullptr;
}

} // namespace
