// The software renderer: start and stop, window surfaces drawn into and presented, clearing and clipping,
// textures, stream and draw bookkeeping, and the YV12 conversions.

#include "core/base/Exception.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/platform/DisplaySettings.h"
#include "core/platform/MessagePump.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/resources/DynamicModuleFile.h"
#include "core/resources/ModuleLoader.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/swr/SoftwareRenderer.h"
#include "engine/gfx/swr/SoftwareRendererInternal.h"
#include "engine/gfx/swr/YUVConversion.h"
#include "engine/gfx/tests/GameRoot.h"
#include "engine/gfx/tests/GfxTestSupport.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr COLOR BACKGROUND = 0xFF102030;
constexpr COLOR SWR_INK = 0xFFFF0000;

// The host's display-settings call: counts the mode changes and the returns to the desktop mode, and grants a
// mode while s_bModeWorks is set.
class CFakeDisplay {
public:
  CFakeDisplay() {
    s_ctSetModes = 0;
    s_ctResets = 0;
    s_bModeWorks = TRUE;
    fd_pfOld = sysSetDisplaySettingsHook(&Change);
  }
  ~CFakeDisplay() { sysSetDisplaySettingsHook(fd_pfOld); }
  CFakeDisplay(const CFakeDisplay &) = delete;
  CFakeDisplay &operator=(const CFakeDisplay &) = delete;

  static inline INDEX s_ctSetModes = 0;
  static inline INDEX s_ctResets = 0;
  static inline BOOL s_bModeWorks = TRUE;

private:
  static SLONG Change(const CDisplayModeRequest *pdmr, ULONG) {
    if (pdmr == nullptr) {
      s_ctResets++;
      return SDC_SUCCESSFUL;
    }
    s_ctSetModes++;
    return s_bModeWorks ? SDC_SUCCESSFUL : SDC_BADMODE;
  }
  FChangeDisplaySettings fd_pfOld;
};

// A started renderer and an 8 x 8 window with its canvas and a draw port over the whole canvas.
class SoftwareRendererTest : public ::testing::Test {
protected:
  void SetUp() override {
    sysSetWindowBackend(new COffscreenBackend);
    sfwFillFunctionTable();
    gfxResetState();
    PIX pixWidth = 0, pixHeight = 0;
    gfxInitialize(&pixWidth, &pixHeight, 32, 0, 0);
    srt_psw = sysCreateWindow(nullptr, "Canvas", {0, 0, 8, 8}, SWF_NOCAPTION, SWP_CLIENT);
    ASSERT_NE(srt_psw, nullptr);
    srt_fc.fc_pgsSurface = gfxCreateWindowSurface(srt_psw, GFX_DMAIN);
    ASSERT_NE(srt_fc.fc_pgsSurface, nullptr);
    srt_fc.fc_pixWidth = 8;
    srt_fc.fc_pixHeight = 8;
    srt_fdp = {&srt_fc, {0, 0, 8, 8}, {0, 0, 8, 8}, 1};
  }

  void TearDown() override {
    if (srt_fc.fc_pgsSurface != nullptr) {
      gfxDestroySurface(AsCanvas(&srt_fc));
      delete srt_fc.fc_pgsSurface;
    }
    gfxFinalize();
    delete gfx_pgsMainSurface;
    gfx_pgsMainSurface = nullptr;
    if (srt_psw != nullptr) sysDestroyWindow(srt_psw);
    sysStopWindowSystem();
  }

  // Selects the draw port and a projection in its pixels (x right, y down), with culling off.
  void Begin(CFakeDrawPort &fdp) {
    gfxSelectDrawPort(AsDrawPort(&fdp));
    const FLOAT fW = FLOAT(fdp.fdp_boxRect.GetWidth()), fH = FLOAT(fdp.fdp_boxRect.GetHeight());
    const FLOAT afProjection[16] = {2 / fW, 0, 0, -1, 0, -2 / fH, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    gfxSetProjectionMatrix(afProjection);
    gfxCullFace(GFX_NONE);
    gfx_grsRenderState.grs_eSimpleShader = GFU_SHD_POS;
    gfx_grsRenderState.grs_colColor = SWR_INK;
  }

  // Draws triangles (or quads) from pixel positions.
  void Draw(GfxPrimitive ePrimitive, const std::vector<FLOAT> &afXY, INDEX ctPrimitives) {
    srt_afPositions.clear();
    for (size_t i = 0; i < afXY.size(); i += 2) {
      srt_afPositions.insert(srt_afPositions.end(), {afXY[i], afXY[i + 1], 0.0f});
    }
    gfxSetStream(0, srt_afPositions.data(), GFX_FLOAT3, SLONG(srt_afPositions.size() * 4), 12);
    gfxDrawPrimitives(ePrimitive, ctPrimitives, 0);
  }

  const COLOR *Bits() const { return static_cast<const COLOR *>(srt_fc.fc_pgsSurface->gs_pColorBits); }

  // The canvas as rows of '#' (the colour) and '.' (any other).
  std::vector<std::string> Picture(const COLOR *pcol, PIX pixWidth, PIX pixHeight, size_t ctPitch,
                                   COLOR col) const {
    std::vector<std::string> astr;
    for (PIX y = 0; y < pixHeight; y++) {
      std::string str;
      for (PIX x = 0; x < pixWidth; x++)
        str += pcol[y * ctPitch + x] == col ? '#' : '.';
      astr.push_back(str);
    }
    return astr;
  }
  std::vector<std::string> CanvasPicture(COLOR col) const { return Picture(Bits(), 8, 8, 8, col); }

  CGfxStateGuard srt_sg;
  CFakeTargets srt_ft;
  CFakeDisplay srt_fd;
  CSystemWindow *srt_psw = nullptr;
  CFakeCanvas srt_fc;
  CFakeDrawPort srt_fdp;
  std::vector<FLOAT> srt_afPositions;
};

// A triangle with corners (0.2, 0.2), (6.2, 0.2), (0.2, 6.2): a pixel is covered when its centre (x + 0.5,
// y + 0.5) lies inside, that is when x + y + 1 < 6.4, so for x + y <= 5. No edge passes through a centre.
const std::vector<FLOAT> TRIANGLE = {0.2f, 0.2f, 6.2f, 0.2f, 0.2f, 6.2f};
const std::vector<std::string> TRIANGLE_PICTURE = {
    "######..", "#####...", "####....", "###.....", "##......", "#.......", "........", "........",
};

TEST_F(SoftwareRendererTest, StartFillsTheAPIRecordAndStartState) {
  const GfxDeviceInfo &di = gfx_aaiAPIs[GFX_API_SWR].ai_adiDevices[0];
  EXPECT_STREQ(di.di_strVendor.ConstData(), "Vostrel");
  EXPECT_STREQ(di.di_strRenderer.ConstData(), "Software");
  EXPECT_STREQ(di.di_strVersion.ConstData(), "0.21");
  EXPECT_EQ(gfx_iCurrentAPI, GFX_API_SWR);
  EXPECT_EQ(gfx_iCurrentDevice, 0);
  EXPECT_EQ(gfx_iMaxTextureSize, 4096);
  EXPECT_EQ(gfx_ctTextureUnits, 4);
  EXPECT_FLOAT_EQ(gfx_fMaxPointSize, 63.0f);
  EXPECT_EQ(gfx_iVertexProgramVersion, 11);
  EXPECT_EQ(gfx_ulAPIFlags & (GFX_GAMMA_RAMP | GFX_TEXTURE_COMPRESSION), 0u);
  // Occlusion queries count the pixels that pass, ready at once.
  EXPECT_NE(gfx_ulAPIFlags & GFX_OCCLUSION_QUERIES, 0u);
  ASSERT_NE(gfx_pgsMainSurface, nullptr);
  EXPECT_EQ(gfx_pgsMainSurface->gs_ctBuffers, 2);
  EXPECT_EQ(gfx_pgsMainSurface->gs_hBitmap, nullptr);

  const GfxStateCache &sc = gfx_scState;
  EXPECT_EQ(sc.sc_eCullFace, GFX_BACK);
  EXPECT_TRUE(sc.sc_bFrontFaceCCW);
  EXPECT_EQ(sc.sc_eDepthFunc, GFX_LESS_EQUAL);
  EXPECT_EQ(sc.sc_eBlendSource, GFX_ONE);
  EXPECT_EQ(sc.sc_eBlendDestination, GFX_ZERO);
  EXPECT_EQ(sc.sc_eAlphaFunc, GFX_GREATER);
  EXPECT_FLOAT_EQ(sc.sc_fAlphaRef, 0.5f);
  EXPECT_EQ(sc.sc_colColorMask, 0xFFFFFFFFu);
  EXPECT_EQ(sc.sc_ePolygonMode, GFX_FILL);
  EXPECT_EQ(gfx_grsRenderState.grs_slAlphaRef, 128);
  EXPECT_EQ(sfw_swsState.sws_atoSamplers[3].to_ubFilter, UBYTE(GFX_BILINEAR_BILINEAR_NEAREST));

  // The index tables: quad q gives 4q+1, 4q+2, 4q, 4q, 4q+2, 4q+3; the list gives 0, 1, 2, ...
  const UWORD auwQuad1[6] = {5, 6, 4, 4, 6, 7};
  EXPECT_EQ(std::memcmp(sfw_swsState.sws_puwQuadIndices + 6, auwQuad1, sizeof(auwQuad1)), 0);
  EXPECT_EQ(sfw_swsState.sws_puwListIndices[12345], 12345);
}

TEST_F(SoftwareRendererTest, FullScreenStartThatCannotSetTheModeThrows) {
  gfxFinalize();
  CFakeDisplay::s_bModeWorks = FALSE;
  PIX pixWidth = 640, pixHeight = 480;
  try {
    gfxInitialize(&pixWidth, &pixHeight, 32, 0, 60);
    ADD_FAILURE() << "no exception";
  } catch (const CException &e) {
    EXPECT_STREQ(e.GetMessage(), "Cannot setup full-screen mode for software renderer.");
  }
  EXPECT_GE(CFakeDisplay::s_ctSetModes, 1);
  EXPECT_EQ(gfx_ulAPIFlags & GFX_FULLSCREEN, 0u);
}

TEST_F(SoftwareRendererTest, OnlyAFullScreenStopRestoresTheDisplayMode) {
  gfxFinalize();
  EXPECT_EQ(CFakeDisplay::s_ctResets, 0); // windowed

  delete gfx_pgsMainSurface;
  PIX pixWidth = 640, pixHeight = 480;
  gfxInitialize(&pixWidth, &pixHeight, 32, 0, 60);
  EXPECT_EQ(CFakeDisplay::s_ctSetModes, 1);
  EXPECT_NE(gfx_ulAPIFlags & GFX_FULLSCREEN, 0u);
  gfxFinalize();
  EXPECT_EQ(CFakeDisplay::s_ctResets, 1);
  EXPECT_EQ(gfx_ulAPIFlags & GFX_FULLSCREEN, 0u);
  // Stopping again (the table still holds the renderer) does nothing more.
  gfx_iCurrentAPI = GFX_API_NULL;
  gfxFinalize();
  EXPECT_EQ(CFakeDisplay::s_ctResets, 1);
  gfx_iCurrentAPI = GFX_API_SWR;
  sfwBuildIndexTables();
}

TEST_F(SoftwareRendererTest, WindowSurfaceIsAThirtyTwoBitBitmapWithADepthBuffer) {
  const GfxSurface &gs = *srt_fc.fc_pgsSurface;
  EXPECT_NE(gs.gs_pColorBits, nullptr);
  EXPECT_NE(gs.gs_pulDepthBuffer, nullptr);
  EXPECT_NE(gs.gs_hBitmap, nullptr);
  EXPECT_EQ(gs.gs_eColorFormat, GFX_RGBA8);
  EXPECT_EQ(gs.gs_eDepthFormat, GFX_D32);
  EXPECT_EQ(gs.gs_ctBuffers, 2);
  EXPECT_EQ(gfxCreateWindowSurface(nullptr, GFX_DMAIN), nullptr);
}

TEST_F(SoftwareRendererTest, ClearAndTriangleAreDrawnAndPresentedPixelByPixel) {
  Begin(srt_fdp);
  gfxClearDrawPort(GFX_COLOR_BUFFER | GFX_DEPTH_BUFFER, BACKGROUND, 1.0f, 0);
  EXPECT_EQ(CanvasPicture(BACKGROUND), std::vector<std::string>(8, "########"));
  const ULONG *pulDepth = srt_fc.fc_pgsSurface->gs_pulDepthBuffer;
  EXPECT_EQ(pulDepth[0], 0x3F800000u); // 1.0
  EXPECT_EQ(pulDepth[63], 0x3F800000u);

  Draw(GFX_TRIANGLES, TRIANGLE, 1);
  EXPECT_EQ(CanvasPicture(SWR_INK), TRIANGLE_PICTURE);
  for (PIX y = 0; y < 8; y++) {
    for (PIX x = 0; x < 8; x++) {
      EXPECT_EQ(Bits()[y * 8 + x], x + y <= 5 ? SWR_INK : BACKGROUND) << x << ", " << y;
    }
  }

  EXPECT_TRUE(gfxPresent(AsCanvas(&srt_fc), FALSE));
  CWindowSurface ws;
  ASSERT_TRUE(sysGetWindowBackend().GetSurface(srt_psw->sw_hwHandle, ws));
  ASSERT_EQ(ws.ws_iWidth, 8);
  ASSERT_EQ(ws.ws_iHeight, 8);
  for (PIX y = 0; y < 8; y++) {
    EXPECT_EQ(std::memcmp(ws.Row(y), Bits() + y * 8, 8 * sizeof(COLOR)), 0) << "row " << y;
  }
}

TEST_F(SoftwareRendererTest, QuadsAreDrawnThroughTheQuadTable) {
  Begin(srt_fdp);
  gfxClearDrawPort(GFX_COLOR_BUFFER, BACKGROUND, 1.0f, 0);
  // A quad from (1.2, 2.2) to (5.2, 4.2): centres x + 0.5 in 1.2..5.2 and y + 0.5 in 2.2..4.2, so columns 1-4
  // of rows 2-3. Its diagonal (slope 1/2 through (1.2, 2.2)) passes through no centre.
  Draw(GFX_QUADS, {1.2f, 2.2f, 5.2f, 2.2f, 5.2f, 4.2f, 1.2f, 4.2f}, 1);
  const std::vector<std::string> astrExpected = {
      "........", "........", ".####...", ".####...", "........", "........", "........", "........",
  };
  EXPECT_EQ(CanvasPicture(SWR_INK), astrExpected);
}

TEST_F(SoftwareRendererTest, ProjectionIsMovedOntoTheVisiblePartOfADrawPort) {
  // The draw port's left half lies outside the canvas: rectangle (-4, 0)-(4, 8), visible (0, 0)-(4, 8). The
  // triangle in draw-port pixels covers draw-port pixels with x + y <= 5, canvas pixels with (x + 4) + y
  // <= 5.
  CFakeDrawPort fdp{&srt_fc, {-4, 0, 4, 8}, {0, 0, 4, 8}, 2};
  Begin(fdp);
  gfxClearDrawPort(GFX_COLOR_BUFFER, BACKGROUND, 1.0f, 0);
  Draw(GFX_TRIANGLES, TRIANGLE, 1);
  const std::vector<std::string> astrExpected = {
      "##......", "#.......", "........", "........", "........", "........", "........", "........",
  };
  EXPECT_EQ(CanvasPicture(SWR_INK), astrExpected);
  // The clear covered only the visible part.
  EXPECT_EQ(Bits()[5], 0u);
  EXPECT_EQ(Bits()[3], BACKGROUND);
}

TEST_F(SoftwareRendererTest, ClearRectangleIsClippedToTheDrawPort) {
  Begin(srt_fdp);
  gfxClearDrawPort(GFX_COLOR_BUFFER, BACKGROUND, 1.0f, 0);
  // Draw port (2, 2)-(6, 6); the rectangle at (-1, 1) of 3 x 10 in it is canvas (1, 3)-(4, 13), clipped to
  // (2, 3)-(4, 6).
  CFakeDrawPort fdp{&srt_fc, {2, 2, 6, 6}, {2, 2, 6, 6}, 3};
  gfxSelectDrawPort(AsDrawPort(&fdp));
  gfxClearRectangle(GFX_COLOR_BUFFER, -1, 1, 3, 10, SWR_INK, 1.0f, 0);
  const std::vector<std::string> astrExpected = {
      "........", "........", "........", "..##....", "..##....", "..##....", "........", "........",
  };
  EXPECT_EQ(CanvasPicture(SWR_INK), astrExpected);
}

TEST_F(SoftwareRendererTest, ClipRectangleLimitsDrawing) {
  CFakeDrawPort fdp{&srt_fc, {2, 2, 6, 6}, {2, 2, 6, 6}, 3};
  Begin(fdp);
  gfxClearDrawPort(GFX_COLOR_BUFFER, BACKGROUND, 1.0f, 0);
  // (1, 1) of 2 x 2 in the draw port: canvas (3, 3)-(5, 5).
  EXPECT_TRUE(gfxSetClipRect(1, 1, 2, 2));
  EXPECT_EQ(gfx_scState.sc_boxClip, (Box2l{3, 3, 5, 5}));
  Draw(GFX_QUADS, {0, 0, 4, 0, 4, 4, 0, 4}, 1);
  const std::vector<std::string> astrExpected = {
      "........", "........", "........", "...##...", "...##...", "........", "........", "........",
  };
  EXPECT_EQ(CanvasPicture(SWR_INK), astrExpected);

  // A rectangle outside the draw port is clamped to nothing; a negative size means the whole draw port.
  EXPECT_FALSE(gfxSetClipRect(10, 10, 5, 5));
  EXPECT_TRUE(gfxSetClipRect(0, 0, -1, -1));
  EXPECT_EQ(gfx_scState.sc_boxClip, GFX_EMPTY_CLIP);
}

TEST_F(SoftwareRendererTest, PresentAfterAResizeCopiesTheOldSizeOnly) {
  Begin(srt_fdp);
  gfxClearDrawPort(GFX_COLOR_BUFFER, BACKGROUND, 1.0f, 0);
  CWindowSurface ws;
  for (const PIX pixSide : {12, 4}) {
    sysGetWindowBackend().InjectResize(srt_psw->sw_hwHandle, pixSide, pixSide);
    ASSERT_TRUE(sysGetWindowBackend().GetSurface(srt_psw->sw_hwHandle, ws));
    ASSERT_EQ(ws.ws_iWidth, pixSide);
    for (PIX y = 0; y < pixSide; y++)
      std::memset(ws.Row(y), 0x11, size_t(pixSide) * 4);
    EXPECT_TRUE(gfxPresent(AsCanvas(&srt_fc), FALSE));
    ASSERT_TRUE(sysGetWindowBackend().GetSurface(srt_psw->sw_hwHandle, ws));
    const PIX pixCopied = pixSide < 8 ? pixSide : 8;
    for (PIX y = 0; y < pixSide; y++) {
      for (PIX x = 0; x < pixSide; x++) {
        const COLOR colExpected = x < pixCopied && y < pixCopied ? BACKGROUND : 0x11111111;
        EXPECT_EQ(ws.Row(y)[x], colExpected) << pixSide << ": " << x << ", " << y;
      }
    }
  }
}

TEST_F(SoftwareRendererTest, ResizedSurfaceFollowsTheWindowAndStaysTheTarget) {
  Begin(srt_fdp);
  sysGetWindowBackend().InjectResize(srt_psw->sw_hwHandle, 16, 4);
  sysProcessMessages();
  ASSERT_EQ(srt_psw->GetClientRect().GetWidth(), 16);
  EXPECT_TRUE(gfxResizeWindowSurface(AsCanvas(&srt_fc)));
  const CSfwBitmap *psb = static_cast<const CSfwBitmap *>(srt_fc.fc_pgsSurface->gs_hBitmap);
  EXPECT_EQ(psb->sb_pixWidth, 16);
  EXPECT_EQ(psb->sb_pixHeight, 4);
  // The active canvas keeps drawing, into the new buffers.
  EXPECT_EQ(ras_rsState.rs_pcolColorBuffer, srt_fc.fc_pgsSurface->gs_pColorBits);
  EXPECT_EQ(ras_rsState.rs_slBufferWidth, 16);
}

TEST_F(SoftwareRendererTest, DestroyedSurfaceIsNoLongerTheTarget) {
  Begin(srt_fdp);
  gfxDestroySurface(AsCanvas(&srt_fc));
  const GfxSurface &gs = *srt_fc.fc_pgsSurface;
  EXPECT_EQ(gs.gs_pColorBits, nullptr);
  EXPECT_EQ(gs.gs_pulDepthBuffer, nullptr);
  EXPECT_EQ(gs.gs_hBitmap, nullptr);
  EXPECT_EQ(ras_rsState.rs_pcolColorBuffer, nullptr);
  // Drawing now touches nothing.
  Draw(GFX_TRIANGLES, TRIANGLE, 1);
  EXPECT_FALSE(gfxPresent(AsCanvas(&srt_fc), FALSE));
}

TEST_F(SoftwareRendererTest, ViewportReachingPastTheSurfaceIsCutToIt) {
  CFakeDrawPort fdp{&srt_fc, {0, 0, 20, 20}, {4, 4, 20, 20}, 4};
  gfxSelectDrawPort(AsDrawPort(&fdp));
  EXPECT_EQ(ras_rsState.rs_slViewX0, 4);
  EXPECT_EQ(ras_rsState.rs_slViewWidth, 4);
  EXPECT_EQ(ras_rsState.rs_slViewHeight, 4);
}

// Textures.

TEST_F(SoftwareRendererTest, TextureSizesAndRefusals) {
  struct Case {
    PIX pixWidth, pixHeight;
    BOOL bMipMaps;
    ULONG ulBytes; // 0: refused
  };
  const Case cases[] = {
      {64, 32, TRUE, (64 * 32 + 32 * 16 + 16 * 8 + 8 * 4 + 4 * 2 + 2 * 1 + 1 * 1) * 4},
      {64, 32, FALSE, 64 * 32 * 4},
      {1, 4, TRUE, (1 * 4 + 1 * 2 + 1 * 1) * 4},
      // Not a power of two: halved sides round down, 3 x 2 gives 1 x 1.
      {48, 32, TRUE, (48 * 32 + 24 * 16 + 12 * 8 + 6 * 4 + 3 * 2 + 1 * 1) * 4},
      {163, 312, FALSE, 163 * 312 * 4},
      {64, 0, TRUE, 0},    // a cube map
      {8192, 8, FALSE, 0}, // above the maximum size
  };
  for (const Case &c : cases) {
    const ULONG ulTexture = gfxCreateTexture(c.pixWidth, c.pixHeight, 1, c.bMipMaps, GFX_RGB5);
    if (c.ulBytes == 0) {
      EXPECT_EQ(ulTexture, 0u) << c.pixWidth << " x " << c.pixHeight;
      continue;
    }
    const GfxTextureObject *pto = sfwGetTexture(ulTexture);
    ASSERT_NE(pto, nullptr);
    EXPECT_EQ(pto->to_ulSize, c.ulBytes) << c.pixWidth << " x " << c.pixHeight;
    EXPECT_EQ(pto->to_ubFormat, UBYTE(GFX_RGBA8));
    EXPECT_EQ(pto->to_ubWrapU, UBYTE(GFX_REPEAT));
    EXPECT_EQ(pto->to_ubFilter, UBYTE(GFX_BILINEAR_BILINEAR_NEAREST));
    EXPECT_EQ(pto->to_uwDepth, 1);
    EXPECT_EQ((pto->to_ubFlags & GFX_TEXF_MIPMAPS) != 0, c.bMipMaps != 0);
    gfxDeleteTexture(ulTexture);
  }
}

TEST_F(SoftwareRendererTest, UploadFillsLevelAfterLevel) {
  // 4 x 2 with mip maps: levels 4 x 2, 2 x 1, 1 x 1 (8 + 2 + 1 pixels).
  const ULONG ulTexture = gfxCreateTexture(4, 2, 1, TRUE, GFX_RGBA8);
  ASSERT_NE(ulTexture, 0u);
  std::vector<COLOR> acolSource(16);
  for (size_t i = 0; i < acolSource.size(); i++)
    acolSource[i] = COLOR(0xFF000000 + i);
  gfxUploadTexture(ulTexture, acolSource.data(), GFX_RGBA8, 0, 15, GFX_EAST, 0);
  const COLOR *pcol = static_cast<const COLOR *>(sfwGetTexture(ulTexture)->to_pPixels);
  for (INDEX i = 0; i < 11; i++)
    EXPECT_EQ(pcol[i], acolSource[i]) << i;

  // From level 1: the source's first pixels go to level 1 and on.
  const COLOR acolSmall[3] = {0xAA, 0xBB, 0xCC};
  gfxUploadTexture(ulTexture, acolSmall, GFX_RGB8, 1, 15, GFX_EAST, 0);
  EXPECT_EQ(pcol[7], acolSource[7]);
  EXPECT_EQ(pcol[8], 0xAAu);
  EXPECT_EQ(pcol[9], 0xBBu);
  EXPECT_EQ(pcol[10], 0xCCu);
  gfxDeleteTexture(ulTexture);

  // Without mip maps only level 0 is written, whatever the levels asked for.
  const ULONG ulFlat = gfxCreateTexture(2, 2, 1, FALSE, GFX_RGBA8);
  gfxUploadTexture(ulFlat, acolSource.data(), GFX_RGBA8, 0, 15, GFX_EAST, 0);
  EXPECT_EQ(sfwGetTexture(ulFlat)->to_ulSize, 16u);
  EXPECT_EQ(static_cast<const COLOR *>(sfwGetTexture(ulFlat)->to_pPixels)[3], acolSource[3]);
  gfxDeleteTexture(ulFlat);
}

TEST_F(SoftwareRendererTest, DeletingATextureUnbindsItAndFreesItsHandle) {
  const ULONG ulA = gfxCreateTexture(2, 2, 1, FALSE, GFX_RGBA8);
  const ULONG ulB = gfxCreateTexture(2, 2, 1, FALSE, GFX_RGBA8);
  gfxBindTexture(0, ulB);
  gfxBindTexture(3, ulB);
  gfxBindTexture(1, ulA);
  EXPECT_EQ(ras_rsState.rs_artTextures[0].rt_pcolTexels, sfwGetTexture(ulB)->to_pPixels);
  gfxDeleteTexture(ulB);
  EXPECT_EQ(gfx_aulBoundTextures[0], 0u);
  EXPECT_EQ(gfx_aulBoundTextures[3], 0u);
  EXPECT_EQ(gfx_aulBoundTextures[1], ulA);
  EXPECT_EQ(sfwGetTexture(ulB), nullptr);
  // The table shrank: the freed record is given out again, under a new generation, so the handle differs.
  const ULONG ulIndexMask = (ULONG(1) << GFX_HANDLE_INDEX_BITS) - 1;
  const ULONG ulC = gfxCreateTexture(4, 4, 1, FALSE, GFX_RGBA8);
  EXPECT_EQ(ulC & ulIndexMask, ulB & ulIndexMask);
  EXPECT_NE(ulC, ulB);
  gfxDeleteTexture(ulC);
  gfxDeleteTexture(ulA);
  // A unit beyond the sixteen is refused.
  gfxBindTexture(16, ulA);
}

TEST_F(SoftwareRendererTest, AHandleKeptPastItsTextureNeverReachesTheNextOne) {
  const ULONG ulOld = gfxCreateTexture(2, 2, 1, FALSE, GFX_RGBA8);
  gfxDeleteTexture(ulOld);
  const ULONG ulNew = gfxCreateTexture(2, 2, 1, FALSE, GFX_RGBA8);
  ASSERT_NE(ulNew, 0u);
  // The same record, so that without generations the old handle would name the new texture.
  ASSERT_EQ(gfxGetTextureRecord(ulNew), INDEX((ulOld & ((ULONG(1) << GFX_HANDLE_INDEX_BITS) - 1)) - 1));
  struct Case {
    const char *strName;
    void (*pfUse)(ULONG ulOld);
  };
  const Case cases[] = {
      {"looked up", [](ULONG ul) { EXPECT_EQ(sfwGetTexture(ul), nullptr); }},
      {"bound", [](ULONG ul) {
         gfxBindTexture(2, ul);
         EXPECT_EQ(gfx_aulBoundTextures[2], 0u);
       }},
      {"uploaded", [](ULONG ul) {
         const COLOR acol[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
         gfxUploadTexture(ul, acol, GFX_RGBA8, 0, 0, GFX_EAST, 0);
       }},
      {"deleted", [](ULONG ul) { gfxDeleteTexture(ul); }},
      {"asked for its size", [](ULONG ul) {
         PIX pixWidth = -1, pixHeight = -1, pixDepth = -1;
         gfxGetTextureSize(ul, &pixWidth, &pixHeight, &pixDepth);
         EXPECT_EQ(pixWidth, 0);
       }},
  };
  for (const Case &c : cases) {
    CCodeGuardCounter cgc;
    c.pfUse(ulOld);
    EXPECT_GE(cgc.Count(), 1) << c.strName;
    // The new texture is untouched: still there, still zero.
    const GfxTextureObject *pto = sfwGetTexture(ulNew);
    ASSERT_NE(pto, nullptr) << c.strName;
    EXPECT_EQ(static_cast<const COLOR *>(pto->to_pPixels)[0], 0u) << c.strName;
  }
  gfxDeleteTexture(ulNew);
}

TEST_F(SoftwareRendererTest, SamplerStateIsStoredWithAnisotropyOne) {
  gfxSetTextureWrapping(2, GFX_CLAMP, GFX_BORDER, GFX_REPEAT);
  gfxSetTextureFiltering(2, GFX_TRILINEAR, 16, 2.0f);
  gfxSetTextureBorderColor(2, 0x80FF00FF);
  gfxSetTextureBaseMip(2, 3);
  const GfxTextureObject &to = sfw_swsState.sws_atoSamplers[2];
  EXPECT_EQ(to.to_ubWrapU, UBYTE(GFX_CLAMP));
  EXPECT_EQ(to.to_ubWrapV, UBYTE(GFX_BORDER));
  EXPECT_EQ(to.to_ubFilter, UBYTE(GFX_TRILINEAR));
  EXPECT_EQ(to.to_ubAnisotropy, 1);
  EXPECT_EQ(to.to_colBorder, 0x80FF00FFu);
  EXPECT_EQ(to.to_ubBaseMip, 3);
  EXPECT_FLOAT_EQ(sfw_swsState.sws_afLODBias[2], 0.0f); // no LOD-bias range
}

// Streams and draw counts.

TEST_F(SoftwareRendererTest, StreamMaskHoldsTheTypeOfEachEnabledChannel) {
  const FLOAT afData[12] = {};
  gfxSetStream(0, afData, GFX_FLOAT3, sizeof(afData), 12);
  gfxSetStream(3, afData, GFX_UBYTE4N, sizeof(afData), 4);
  EXPECT_EQ(sfw_swsState.sws_uqStreamMask, UQUAD(6) | (UQUAD(1) << 12));
  gfxDisableStream(0);
  EXPECT_EQ(sfw_swsState.sws_uqStreamMask, UQUAD(1) << 12);
  gfxDisableStream(16); // not a channel: nothing changes
  EXPECT_EQ(sfw_swsState.sws_uqStreamMask, UQUAD(1) << 12);
  gfxResetStreams();
  EXPECT_EQ(sfw_swsState.sws_uqStreamMask, 0u);
}

TEST_F(SoftwareRendererTest, StreamSwitchedOffReachesTheRasteriserAtTheNextDraw) {
  Begin(srt_fdp);
  const UBYTE aubColors[12] = {};
  gfxSetStream(3, aubColors, GFX_UBYTE4N, sizeof(aubColors), 4);
  Draw(GFX_TRIANGLES, TRIANGLE, 1);
  EXPECT_EQ(ras_rsState.rs_araArrays[3].ra_pData, aubColors);
  gfxDisableStream(3);
  EXPECT_EQ(ras_rsState.rs_araArrays[3].ra_pData, aubColors);
  Draw(GFX_TRIANGLES, TRIANGLE, 1);
  EXPECT_EQ(ras_rsState.rs_araArrays[3].ra_pData, nullptr);
}

TEST_F(SoftwareRendererTest, DrawCountsAreLimitedToTheIndexTables) {
  struct Case {
    GfxPrimitive ePrimitive;
    INDEX ctPrimitives, iFirst;
    BOOL bDrawn;
    INDEX ctDrawn, ctVertices, iFirstIndexValue;
  };
  const Case cases[] = {
      {GFX_QUADS, 20000, 0, TRUE, 21844, 65532, 1},
      {GFX_QUADS, 2, 0, TRUE, 4, 8, 1},
      {GFX_QUADS, 1, 8, TRUE, 2, 4, 9},  // the third quad of a stream: 4 x 2 + 1
      {GFX_QUADS, 1, 6, FALSE, 0, 0, 0}, // not on a quad
      {GFX_TRIANGLES, 30000, 0, TRUE, 21844, 65532, 0},
      {GFX_TRIANGLES, 5, 3, TRUE, 5, 15, 3},
      {GFX_LINES, 40000, 0, TRUE, 32766, 65532, 0},
      {GFX_LINESTRIP, 70000, 0, TRUE, 65531, 65532, 0},
      {GFX_LINESTRIP, 70000, 100, TRUE, 65431, 65532, 100}, // inside the table from vertex 100 on
      {GFX_POINTS, 10, 0, FALSE, 0, 0, 0},
      {GFX_TRISTRIP, 10, 0, FALSE, 0, 0, 0},
      {GFX_TRIFAN, 10, 0, FALSE, 0, 0, 0},
      {GFX_TRIANGLES, 0, 0, FALSE, 0, 0, 0},
      {GFX_TRIANGLES, 1, -3, FALSE, 0, 0, 0},
  };
  for (const Case &c : cases) {
    CSfwDrawCounts dc;
    const BOOL bDrawn = sfwGetDrawCounts(c.ePrimitive, c.ctPrimitives, c.iFirst, dc);
    EXPECT_EQ(bDrawn, c.bDrawn) << c.ePrimitive << " " << c.ctPrimitives << " from " << c.iFirst;
    if (!c.bDrawn) continue;
    EXPECT_EQ(dc.dc_ctPrimitives, c.ctDrawn) << c.ePrimitive << " " << c.ctPrimitives;
    EXPECT_EQ(dc.dc_ctVertices, c.ctVertices) << c.ePrimitive << " " << c.ctPrimitives;
    EXPECT_EQ(dc.dc_puwIndices[0], c.iFirstIndexValue) << c.ePrimitive << " " << c.ctPrimitives;
  }
}

TEST_F(SoftwareRendererTest, IndexedDrawReadsNoMoreIndicesThanWereSet) {
  Begin(srt_fdp);
  gfxClearDrawPort(GFX_COLOR_BUFFER, BACKGROUND, 1.0f, 0);
  srt_afPositions = {0.2f, 0.2f, 0, 6.2f, 0.2f, 0, 0.2f, 6.2f, 0};
  gfxSetStream(0, srt_afPositions.data(), GFX_FLOAT3, 36, 12);
  const ULONG aulIndices[3] = {0, 1, 2};
  gfxSetIndices(aulIndices, 3, GFX_ULONG);
  // Five triangles asked for, one described.
  gfxDrawIndexedPrimitives(GFX_TRIANGLES, 5, 3, 0);
  EXPECT_EQ(CanvasPicture(SWR_INK), TRIANGLE_PICTURE);
}

// YV12 frames.

TEST(YUVConversionTest, PixelsFollowTheIntegerFormula) {
  struct Case {
    UBYTE ubY, ubU, ubV;
    COLOR colExpected;
  };
  const Case cases[] = {
      {16, 128, 128, 0xFF000000},  // black
      {235, 128, 128, 0xFFFFFFFF}, // c = 298 x 219 + 128 = 65390, >> 8 = 255
      // c = 298 x 65 + 128 = 19498; R = (19498 + 409 x 112) >> 8 = 255; G = (19498 + 100 x 38 - 208 x 112) >>
      // 8 = 2 >> 8 = 0; B = (19498 - 516 x 38) >> 8 = -110 >> 8, clamped to 0.
      {81, 90, 240, 0xFFFF0000},
      // c = 298 x 110 + 128 = 32908; R = 32908 >> 8 = 128; G = (32908 - 100 x 10 - 208 x 0) >> 8 = 124;
      // B = (32908 + 516 x 10) >> 8 = 148.
      {126, 138, 128, 0xFF807C94},
  };
  for (const Case &c : cases) {
    const UBYTE aubY[2] = {c.ubY, c.ubY};
    GfxYUVFrame yf{aubY, &c.ubU, &c.ubV, 2, 1};
    COLOR acol[2] = {};
    sfwConvertYUVToRGB(&yf, acol, 2, 1, GFX_YV12, GFX_RGB8);
    EXPECT_EQ(acol[0], c.colExpected) << int(c.ubY) << " " << int(c.ubU) << " " << int(c.ubV);
    EXPECT_EQ(acol[1], c.colExpected);
  }
}

TEST(YUVConversionTest, ChromaIsSharedByTwoColumnsAndTwoRows) {
  // 4 x 4 luma all 235 (white with neutral chroma); chroma 2 x 2, only the last sample tinted in V.
  std::vector<UBYTE> aubY(16, 235);
  const UBYTE aubU[4] = {128, 128, 128, 128};
  const UBYTE aubV[4] = {128, 128, 128, 240};
  GfxYUVFrame yf{aubY.data(), aubU, aubV, 4, 2};
  COLOR acol[16] = {};
  sfwConvertYUVToRGB(&yf, acol, 4, 4, GFX_YV12, GFX_RGBA8);
  // V = 240 raises red and lowers green only in the bottom-right 2 x 2 block.
  for (INDEX y = 0; y < 4; y++) {
    for (INDEX x = 0; x < 4; x++) {
      const BOOL bTinted = x >= 2 && y >= 2;
      EXPECT_EQ(acol[y * 4 + x] == 0xFFFFFFFF, !bTinted) << x << ", " << y;
    }
  }
}

TEST(YUVConversionTest, PackedOutputIsLumaChromaPairs) {
  const UBYTE aubY[8] = {1, 2, 3, 4, 5, 6, 7, 8}; // 4 x 2, pitch 4
  const UBYTE aubU[2] = {10, 11};
  const UBYTE aubV[2] = {20, 21};
  GfxYUVFrame yf{aubY, aubU, aubV, 4, 2};
  UBYTE aub[16] = {};
  sfwConvertYUVToRGB(&yf, aub, 4, 2, GFX_YV12, GFX_YUV);
  const UBYTE aubExpected[16] = {1, 10, 2, 20, 3, 11, 4, 21, 5, 10, 6, 20, 7, 11, 8, 21};
  EXPECT_EQ(std::memcmp(aub, aubExpected, 16), 0);
}

TEST_F(SoftwareRendererTest, YV12UploadConvertsIntoTheTexture) {
  const ULONG ulTexture = gfxCreateTexture(2, 2, 1, FALSE, GFX_RGBA8);
  const UBYTE aubY[4] = {16, 235, 235, 16};
  const UBYTE ubU = 128, ubV = 128;
  GfxYUVFrame yf{aubY, &ubU, &ubV, 2, 1};
  gfxUploadTexture(ulTexture, &yf, GFX_YV12, 0, 15, GFX_EAST, 0);
  const COLOR *pcol = static_cast<const COLOR *>(sfwGetTexture(ulTexture)->to_pPixels);
  EXPECT_EQ(pcol[0], 0xFF000000u);
  EXPECT_EQ(pcol[1], 0xFFFFFFFFu);
  EXPECT_EQ(pcol[2], 0xFFFFFFFFu);
  EXPECT_EQ(pcol[3], 0xFF000000u);
  gfxDeleteTexture(ulTexture);
}

// The render state set through the function table, honoured pixel by pixel: one quad over the whole canvas,
// drawn with the simple shader's colour over a cleared canvas.

class SoftwareRendererStateTest : public SoftwareRendererTest {
protected:
  // A quad over all 8 x 8 pixels at clip depth z, which the pixel projection keeps: the fragments' depth is
  // z · 0.5 + 0.5.
  void DrawFullQuad(FLOAT fZ) {
    srt_afPositions = {0, 0, fZ, 8, 0, fZ, 8, 8, fZ, 0, 8, fZ};
    gfxSetStream(0, srt_afPositions.data(), GFX_FLOAT3, SLONG(srt_afPositions.size() * 4), 12);
    gfxDrawPrimitives(GFX_QUADS, 1, 0);
  }
  FLOAT StoredDepth(INDEX iPixel) const {
    return std::bit_cast<FLOAT>(srt_fc.fc_pgsSurface->gs_pulDepthBuffer[iPixel]);
  }
  // Every pixel of the canvas holds the colour.
  void ExpectCanvas(COLOR col, const std::string &strCase) const {
    for (INDEX i = 0; i < 64; i++) {
      ASSERT_EQ(Bits()[i], col) << strCase << ": pixel " << i << " is " << std::hex << Bits()[i];
    }
  }
};

TEST_F(SoftwareRendererStateTest, EachBlendFactorWeighsItsChannels) {
  // Source 0x80FF4020 over stored 0xFF204080. A factor byte f weighs w(f) = (f · 257 + 1) >> 8 of 256 (w(255) =
  // 256, w(128) = 128, w(64) = 64, w(32) = 32), an inverse factor 256 − w(f); each channel becomes
  // (source · source weight + stored · destination weight) >> 8, at most 255. Channels below: a, r, g, b.
  constexpr COLOR SOURCE = 0x80FF4020, STORED = 0xFF204080;
  struct Case {
    GfxBlend eSource, eDestination;
    COLOR colExpected;
  };
  const Case cases[] = {
      {GFX_ONE, GFX_ZERO, SOURCE},
      {GFX_ZERO, GFX_ONE, STORED},
      // Sums 383, 287, 128, 160, saturated.
      {GFX_ONE, GFX_ONE, 0xFFFF80A0},
      // Weights 128 and 128: (128·128 + 255·128) >> 8 = 191, (255·128 + 32·128) >> 8 = 143, 64, 80.
      {GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA, 0xBF8F4050},
      // Weights 128 and 256: 319 → 255, (32640 + 8192) >> 8 = 159, (8192 + 16384) >> 8 = 96, 144.
      {GFX_SRC_ALPHA, GFX_ONE, 0xFF9F6090},
      // Source weights w(stored): 128·256 >> 8 = 128, 255·32 >> 8 = 31, 64·64 >> 8 = 16, 32·128 >> 8 = 16.
      {GFX_DST_COLOR, GFX_ZERO, 0x801F1010},
      // Destination weights 256 − w(source) = 128, 0, 192, 224: 127, 0, 48, 112.
      {GFX_ZERO, GFX_INV_SRC_COLOR, 0x7F003070},
      // 128·256 + 255·128 = 65408 → 255; 255·32 + 32·256 = 16352 → 63; 4096 + 4096 → 32; 4096 + 4096 → 32.
      {GFX_DST_COLOR, GFX_SRC_COLOR, 0xFF3F2020},
      // Source weights 256 − w(stored) = 0, 224, 192, 128: 0, 223, 48, 16.
      {GFX_INV_DST_COLOR, GFX_ZERO, 0x00DF3010},
      // Source weights w(source) = 128, 256, 64, 32: 64, 255, 16, 4.
      {GFX_SRC_COLOR, GFX_ZERO, 0x40FF1004},
      // Source weight 256 − 128 = 128 on every channel: 64, 127, 32, 16.
      {GFX_INV_SRC_ALPHA, GFX_ZERO, 0x407F2010},
  };
  Begin(srt_fdp);
  gfx_grsRenderState.grs_colColor = SOURCE;
  gfxEnableBlend();
  for (const Case &c : cases) {
    gfxClearDrawPort(GFX_COLOR_BUFFER, STORED, 1.0f, 0);
    gfxBlendFunc(c.eSource, c.eDestination);
    DrawFullQuad(0.0f);
    ExpectCanvas(c.colExpected, std::to_string(c.eSource) + " " + std::to_string(c.eDestination));
  }
  // Blending off writes the source whatever the factors.
  gfxDisableBlend();
  gfxClearDrawPort(GFX_COLOR_BUFFER, STORED, 1.0f, 0);
  DrawFullQuad(0.0f);
  ExpectCanvas(SOURCE, "blending off");
}

TEST_F(SoftwareRendererStateTest, EachDepthFunctionComparesWithTheStoredDepth) {
  // Stored depth 0.5; quads at depths 0.25, 0.5 and 0.75 (clip z −0.5, 0 and 0.5). The pattern says which of
  // the three pass "fragment FUNCTION stored".
  struct Case {
    GfxComp eFunction;
    const char *strPasses;
  };
  const Case cases[] = {
      {GFX_NEVER, "---"},        {GFX_LESS, "+--"},    {GFX_LESS_EQUAL, "++-"}, {GFX_EQUAL, "-+-"},
      {GFX_NOT_EQUAL, "+-+"},    {GFX_GREATER_EQUAL, "-++"}, {GFX_GREATER, "--+"}, {GFX_ALWAYS, "+++"},
  };
  const FLOAT afZ[3] = {-0.5f, 0.0f, 0.5f};
  const FLOAT afDepth[3] = {0.25f, 0.5f, 0.75f};
  Begin(srt_fdp);
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  for (const Case &c : cases) {
    gfxDepthFunc(c.eFunction);
    for (INDEX i = 0; i < 3; i++) {
      gfxClearDrawPort(GFX_COLOR_BUFFER | GFX_DEPTH_BUFFER, BACKGROUND, 0.5f, 0);
      DrawFullQuad(afZ[i]);
      const BOOL bPasses = c.strPasses[i] == '+';
      const std::string strCase = std::to_string(c.eFunction) + " at " + std::to_string(afDepth[i]);
      ExpectCanvas(bPasses ? SWR_INK : BACKGROUND, strCase);
      EXPECT_EQ(StoredDepth(27), bPasses ? afDepth[i] : 0.5f) << strCase;
    }
  }
  // Without depth writes a passing fragment leaves the stored depth.
  gfxDisableDepthWrite();
  gfxDepthFunc(GFX_ALWAYS);
  gfxClearDrawPort(GFX_COLOR_BUFFER | GFX_DEPTH_BUFFER, BACKGROUND, 0.5f, 0);
  DrawFullQuad(0.5f);
  ExpectCanvas(SWR_INK, "no depth write");
  EXPECT_EQ(StoredDepth(27), 0.5f);
}

TEST_F(SoftwareRendererStateTest, EachAlphaFunctionComparesWithTheReference) {
  // Reference 0.5, which the rasteriser takes as round(127.5) = 128; colours of alpha 127, 128 and 129.
  struct Case {
    GfxComp eFunction;
    const char *strPasses;
  };
  const Case cases[] = {
      {GFX_NEVER, "---"},        {GFX_LESS, "+--"},    {GFX_LESS_EQUAL, "++-"}, {GFX_EQUAL, "-+-"},
      {GFX_NOT_EQUAL, "+-+"},    {GFX_GREATER_EQUAL, "-++"}, {GFX_GREATER, "--+"}, {GFX_ALWAYS, "+++"},
  };
  const COLOR acol[3] = {0x7F00FF00, 0x8000FF00, 0x8100FF00};
  Begin(srt_fdp);
  gfxEnableAlphaTest();
  for (const Case &c : cases) {
    gfxAlphaFunc(c.eFunction, 0.5f);
    for (INDEX i = 0; i < 3; i++) {
      gfxClearDrawPort(GFX_COLOR_BUFFER, BACKGROUND, 1.0f, 0);
      gfx_grsRenderState.grs_colColor = acol[i];
      DrawFullQuad(0.0f);
      ExpectCanvas(c.strPasses[i] == '+' ? acol[i] : BACKGROUND,
                   std::to_string(c.eFunction) + " for alpha " + std::to_string(acol[i] >> 24));
    }
  }
}

TEST_F(SoftwareRendererStateTest, ColourMaskKeepsTheChannelsItLeavesOut) {
  // Source 0x11223344 over stored 0xAABBCCDD; the arguments name red, green, blue and alpha.
  struct Case {
    BOOL bRed, bGreen, bBlue, bAlpha;
    COLOR colExpected, colMirror;
  };
  const Case cases[] = {
      {TRUE, TRUE, TRUE, TRUE, 0x11223344, 0xFFFFFFFF},
      {FALSE, FALSE, FALSE, FALSE, 0xAABBCCDD, 0x00000000},
      {TRUE, FALSE, FALSE, FALSE, 0xAA22CCDD, 0xFF000000},
      {FALSE, TRUE, FALSE, FALSE, 0xAABB33DD, 0x00FF0000},
      {FALSE, FALSE, TRUE, FALSE, 0xAABBCC44, 0x0000FF00},
      {FALSE, FALSE, FALSE, TRUE, 0x11BBCCDD, 0x000000FF},
  };
  Begin(srt_fdp);
  gfx_grsRenderState.grs_colColor = 0x11223344;
  for (const Case &c : cases) {
    gfxClearDrawPort(GFX_COLOR_BUFFER, 0xAABBCCDD, 1.0f, 0);
    gfxColorMask(c.bRed, c.bGreen, c.bBlue, c.bAlpha);
    EXPECT_EQ(gfx_scState.sc_colColorMask, c.colMirror);
    DrawFullQuad(0.0f);
    ExpectCanvas(c.colExpected, "mask " + std::to_string(c.colMirror));
  }
}

TEST_F(SoftwareRendererStateTest, LinesHonourTheSameState) {
  // A line from (0, 1.5) to (6, 1.5) covers columns 0-5 of row 1, at depth 0.75 (clip z 0.5).
  srt_afPositions = {0, 1.5f, 0.5f, 6, 1.5f, 0.5f};
  const auto DrawLine = [&] {
    gfxSetStream(0, srt_afPositions.data(), GFX_FLOAT3, 24, 12);
    gfxDrawPrimitives(GFX_LINES, 1, 0);
  };
  Begin(srt_fdp);
  gfx_grsRenderState.grs_colColor = 0x80204080;
  gfxClearDrawPort(GFX_COLOR_BUFFER | GFX_DEPTH_BUFFER, 0xFF102030, 0.5f, 0);
  gfxEnableDepthTest();
  gfxDepthFunc(GFX_LESS);
  DrawLine();
  EXPECT_EQ(Bits()[8], 0xFF102030u) << "farther than the stored depth";
  gfxDepthFunc(GFX_GREATER);
  gfxEnableBlend();
  gfxBlendFunc(GFX_ONE, GFX_ONE);
  DrawLine();
  // Saturated sums: 0x80 + 0xFF, 0x20 + 0x10, 0x40 + 0x20, 0x80 + 0x30.
  for (INDEX x = 0; x < 6; x++)
    EXPECT_EQ(Bits()[8 + x], 0xFF3060B0u) << x;
  EXPECT_EQ(Bits()[8 + 6], 0xFF102030u);
  gfxDisableBlend();
  gfxDisableDepthTest();
  gfxEnableAlphaTest();
  gfxAlphaFunc(GFX_GREATER, 0.5f); // 0x80 is not greater than 128
  gfxClearDrawPort(GFX_COLOR_BUFFER, 0xFF102030, 0.5f, 0);
  DrawLine();
  EXPECT_EQ(Bits()[8], 0xFF102030u) << "alpha test";
}

TEST_F(SoftwareRendererTest, IndexedLinesTakeThirtyTwoBitIndicesWithinTheirVertices) {
  // Lines along rows 1 and 4, columns 0-5.
  Begin(srt_fdp);
  srt_afPositions = {0, 1.5f, 0, 6, 1.5f, 0, 0, 4.5f, 0, 6, 4.5f, 0};
  gfxSetStream(0, srt_afPositions.data(), GFX_FLOAT3, 48, 12);
  const std::vector<std::string> astrBoth = {
      "........", "######..", "........", "........", "######..", "........", "........", "........",
  };
  std::vector<std::string> astrFirst = astrBoth;
  astrFirst[4] = "........";
  struct Case {
    const char *strName;
    ULONG aulIndices[4];
    GfxPrimitive ePrimitive;
    INDEX ctPrimitives;
    const std::vector<std::string> *pastrExpected;
  };
  const Case cases[] = {
      {"two lines", {0, 1, 2, 3}, GFX_LINES, 2, &astrBoth},
      {"an index past the vertices is not drawn", {0, 1, 2, 4}, GFX_LINES, 2, &astrFirst},
      {"a huge index is not drawn", {0, 1, 0x80000002u, 3}, GFX_LINES, 2, &astrFirst},
  };
  for (const Case &c : cases) {
    CCodeGuardCounter cgc;
    gfxClearDrawPort(GFX_COLOR_BUFFER, BACKGROUND, 1.0f, 0);
    gfxSetIndices(c.aulIndices, 4, GFX_ULONG);
    gfxDrawIndexedPrimitives(c.ePrimitive, c.ctPrimitives, 4, 0);
    EXPECT_EQ(CanvasPicture(SWR_INK), *c.pastrExpected) << c.strName;
  }
  // The same through 16-bit indices.
  const UWORD auwIndices[4] = {2, 3, 0, 1};
  gfxClearDrawPort(GFX_COLOR_BUFFER, BACKGROUND, 1.0f, 0);
  gfxSetIndices(auwIndices, 4, GFX_UWORD);
  gfxDrawIndexedPrimitives(GFX_LINES, 2, 4, 0);
  EXPECT_EQ(CanvasPicture(SWR_INK), astrBoth);
}

TEST_F(SoftwareRendererTest, WrapModesAndBorderColourReachTheRasteriser) {
  const ULONG ulA = gfxCreateTexture(2, 2, 1, FALSE, GFX_RGBA8);
  const ULONG ulB = gfxCreateTexture(4, 4, 1, FALSE, GFX_RGBA8);
  gfxBindTexture(0, ulA);
  gfxSetTextureWrapping(0, GFX_CLAMP, GFX_BORDER, GFX_REPEAT);
  gfxSetTextureBorderColor(0, 0x80FF00FF);
  const CRasterTexture &rt = ras_rsState.rs_artTextures[0];
  EXPECT_EQ(rt.rt_eWrapU, GFX_CLAMP);
  EXPECT_EQ(rt.rt_eWrapV, GFX_BORDER);
  EXPECT_EQ(rt.rt_colBorder, 0x80FF00FFu);
  // The addressing is the unit's: another texture bound there keeps it.
  gfxBindTexture(0, ulB);
  EXPECT_EQ(rt.rt_slWidth, 4);
  EXPECT_EQ(rt.rt_eWrapU, GFX_CLAMP);
  EXPECT_EQ(rt.rt_eWrapV, GFX_BORDER);
  // A restart puts every unit back to repeating.
  gfxDeleteTexture(ulA);
  gfxDeleteTexture(ulB);
  sfwResetState();
  EXPECT_EQ(rt.rt_eWrapU, GFX_REPEAT);
  EXPECT_EQ(rt.rt_eWrapV, GFX_REPEAT);
}

TEST_F(SoftwareRendererTest, BlockCompressedUploadsAreDecodedLevelByLevel) {
  // A colour block whose end point 0 (5:6:5) is above end point 1 (0) and whose indices are all 0: sixteen
  // pixels of end point 0, each field stretched by its top bits (31 → 255, 63 → 255).
  const auto Block = [](UWORD uwColor) {
    return std::vector<UBYTE>{UBYTE(uwColor), UBYTE(uwColor >> 8), 0, 0, 0, 0, 0, 0};
  };
  // 8 x 8 with mip maps: levels 8 x 8 (2 x 2 blocks), 4 x 4, 2 x 2 and 1 x 1 (one block each, the last two
  // cut from a whole block), at pixels 0, 64, 80 and 84.
  std::vector<UBYTE> aubSource;
  for (INDEX i = 0; i < 4; i++) {
    const std::vector<UBYTE> aubRed = Block(0xF800);
    aubSource.insert(aubSource.end(), aubRed.begin(), aubRed.end());
  }
  for (UWORD uw : {UWORD(0x07E0), UWORD(0x001F), UWORD(0xFFFF)}) {
    const std::vector<UBYTE> aub = Block(uw);
    aubSource.insert(aubSource.end(), aub.begin(), aub.end());
  }
  const ULONG ulTexture = gfxCreateTexture(8, 8, 1, TRUE, GFX_RGBc);
  gfxUploadTexture(ulTexture, aubSource.data(), GFX_RGBc, 0, 15, GFX_EAST, 0);
  const COLOR *pcol = static_cast<const COLOR *>(sfwGetTexture(ulTexture)->to_pPixels);
  const struct {
    INDEX iPixel;
    COLOR col;
  } aExpected[] = {{0, 0xFFFF0000}, {63, 0xFFFF0000}, {64, 0xFF00FF00}, {79, 0xFF00FF00},
                   {80, 0xFF0000FF}, {83, 0xFF0000FF}, {84, 0xFFFFFFFF}};
  for (const auto &e : aExpected)
    EXPECT_EQ(pcol[e.iPixel], e.col) << e.iPixel;
  gfxDeleteTexture(ulTexture);

  // The formats with alpha: 4-bit explicit alphas of 8 (0x88), and interpolated alpha at end point 0 (0x40),
  // each before a white colour block.
  struct Case {
    GfxColorFormat eFormat;
    std::vector<UBYTE> aubAlpha;
    COLOR colExpected;
  };
  const Case cases[] = {
      {GFX_RGBcA, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}, 0x88FFFFFF},
      {GFX_RGBAc, {0x40, 0x20, 0, 0, 0, 0, 0, 0}, 0x40FFFFFF},
  };
  for (const Case &c : cases) {
    std::vector<UBYTE> aub = c.aubAlpha;
    const std::vector<UBYTE> aubWhite = Block(0xFFFF);
    aub.insert(aub.end(), aubWhite.begin(), aubWhite.end());
    const ULONG ul = gfxCreateTexture(4, 4, 1, FALSE, c.eFormat);
    gfxUploadTexture(ul, aub.data(), c.eFormat, 0, 15, GFX_EAST, 0);
    const COLOR *pcolFlat = static_cast<const COLOR *>(sfwGetTexture(ul)->to_pPixels);
    for (INDEX i = 0; i < 16; i++)
      EXPECT_EQ(pcolFlat[i], c.colExpected) << c.eFormat << " pixel " << i;
    gfxDeleteTexture(ul);
  }
}

TEST_F(SoftwareRendererTest, YV12UploadFillsEveryLevel) {
  // 4 x 4 with mip maps. Luma 235 (white) in the top-left 2 x 2 pixels and 16 (black) elsewhere, neutral
  // chroma. Level 1 (2 x 2, from pixel 16) averages each 2 x 2 block: white, then black three times; level 2
  // (pixel 20) averages those: (255 + 2) / 4 = 64 in each colour, alpha (4 · 255 + 2) / 4 = 255.
  const UBYTE aubY[16] = {235, 235, 16, 16, 235, 235, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
  const UBYTE aubU[4] = {128, 128, 128, 128};
  const UBYTE aubV[4] = {128, 128, 128, 128};
  GfxYUVFrame yf{aubY, aubU, aubV, 4, 2};
  const ULONG ulTexture = gfxCreateTexture(4, 4, 1, TRUE, GFX_RGBA8);
  gfxUploadTexture(ulTexture, &yf, GFX_YV12, 0, 15, GFX_EAST, 0);
  const COLOR *pcol = static_cast<const COLOR *>(sfwGetTexture(ulTexture)->to_pPixels);
  for (INDEX i = 0; i < 16; i++) {
    const BOOL bWhite = (i % 4) < 2 && i < 8;
    EXPECT_EQ(pcol[i], bWhite ? 0xFFFFFFFFu : 0xFF000000u) << i;
  }
  const COLOR acolLower[5] = {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF404040};
  for (INDEX i = 0; i < 5; i++)
    EXPECT_EQ(pcol[16 + i], acolLower[i]) << 16 + i;
  gfxDeleteTexture(ulTexture);
}

TEST(SoftwareRendererModuleTest, StartingTheModuleFileAddsItsBeacon) {
  CGameRoot gr;
  gr.Start();
  modRegisterDynamicModuleFileType();
  {
    CModuleLoader ml;
    ml.LoadModule("Bin/GfxSWR.module");
    ASSERT_EQ(ml.ml_ameModules.Count(), 1);
    const CModuleBeacon *pmb = ml.ml_ameModules[0].me_pmbBeacon.Get();
    ASSERT_NE(pmb, nullptr);
    EXPECT_EQ(pmb->rs_iID, MOD_BEACON_ID);
    EXPECT_STREQ(pmb->GetName(), "Beacon");
    EXPECT_STREQ(resGetFileName(pmb->GetFile()), "Bin/GfxSWR.module");
  }
  resFreeUnusedStockTrivial();
  gr.Stop();
}

} // namespace
