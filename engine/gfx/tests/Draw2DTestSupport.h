#pragma once
// What the 2D drawing and text tests share: the engine's metadata registered once, the software renderer
// drawing into the canvas of an offscreen window (read back pixel by pixel), and a recorder of the draws that
// the primitives send through the function table, with copies of the streams each draw was given.

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextOutput.h"
#include "engine/gfx/swr/SoftwareRenderer.h"
#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/gfx/tests/GfxTestSupport.h"
#include "engine/gfx/tests/TestPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

inline void drwRegisterMetadata() {
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
}

// Whether two colours differ by at most the tolerance in every channel.
inline bool drwNearColor(COLOR col1, COLOR col2, INDEX iTolerance = 1) {
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    const INDEX i1 = INDEX((col1 >> iShift) & 0xFF), i2 = INDEX((col2 >> iShift) & 0xFF);
    if (std::abs(i1 - i2) > iTolerance) return false;
  }
  return true;
}

// The software renderer with an offscreen window canvas, its built-in textures, and the whole canvas begun
// as the current draw port (pixel projection, no culling) and cleared to the paper colour. Its sides are
// powers of two, so that the pixel projection maps coordinates without rounding. Fonts and
// textures that a test makes must be gone before the renderer stops: tests hold them inside the test body.
class CSoftwareCanvasFixture : public ::testing::Test {
protected:
  static constexpr COLOR PAPER = 0xFF204060;
  static constexpr PIX CANVAS_WIDTH = 64;
  static constexpr PIX CANVAS_HEIGHT = 32;

  void SetUp() override {
    drwRegisterMetadata();
    sysSetWindowBackend(new COffscreenBackend);
    sfwFillFunctionTable();
    gfxResetState();
    gfxInstallCanvasHooks();
    PIX pixWidth = 0, pixHeight = 0;
    gfxInitialize(&pixWidth, &pixHeight, 32, 0, 0);
    scf_psw =
        sysCreateWindow(nullptr, "Canvas", {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT}, SWF_NOCAPTION, SWP_CLIENT);
    ASSERT_NE(scf_psw, nullptr);
    scf_pwc = gfxCreateWindowCanvas(scf_psw, GFX_DMAIN);
    ASSERT_NE(scf_pwc, nullptr);
    gfxCreateBuiltIns();
    gfuResetLinePattern();
    gfuBeginDrawPort(scf_pwc->cv_pdpDrawPort, TRUE);
    gfxCullFace(GFX_NONE);
    gfuSetBlendType(GFU_BT_OPAQUE);
    gfuClearDrawPort(PAPER);
  }

  void TearDown() override {
    while (gfuGetDrawPortStackDepth() > 0)
      gfuPopDrawPort();
    gfuSetFont(nullptr);
    gfuReleaseStandInFont();
    gfxDeleteBuiltIns();
    if (scf_pwc != nullptr) gfxDestroyCanvas(scf_pwc);
    gfxFinalize();
    delete gfx_pgsMainSurface;
    gfx_pgsMainSurface = nullptr;
    if (scf_psw != nullptr) sysDestroyWindow(scf_psw);
    sysStopWindowSystem();
    gfxFreeTables();
  }

  // Begins a draw port over a box of the canvas (the pixel projection of its own corner).
  void BeginDrawPort(CDrawPort &dp, const Box2l &box) {
    dp = CDrawPort(scf_pwc);
    dp.dp_boxRect = box;
    dp.dp_boxClip = box;
    gfuBeginDrawPort(&dp, TRUE);
  }

  COLOR Pixel(PIX x, PIX y) const {
    return static_cast<const COLOR *>(scf_pwc->cv_pgsSurface->gs_pColorBits)[y * CANVAS_WIDTH + x];
  }

  // Saves the canvas under a name for a look (TestPictures.h); returns the host path.
  std::string SaveCanvas(const std::string &strName) const {
    return gfxtSaveTestPicture(strName, static_cast<const COLOR *>(scf_pwc->cv_pgsSurface->gs_pColorBits),
                               CANVAS_WIDTH, CANVAS_HEIGHT);
  }

  // The pixels of a box of the canvas as rows of characters: the character of the colour in the legend
  // (within a tolerance of 1 a channel), '?' for any other colour.
  std::vector<std::string> Picture(const Box2l &box, const std::map<char, COLOR> &mapLegend) const {
    std::vector<std::string> astr;
    for (PIX y = box.y0; y < box.y1; y++) {
      std::string str;
      for (PIX x = box.x0; x < box.x1; x++) {
        char ch = '?';
        for (const auto &[chKey, col] : mapLegend) {
          if (drwNearColor(Pixel(x, y), col)) ch = chKey;
        }
        str += ch;
      }
      astr.push_back(str);
    }
    return astr;
  }

  // Whether every pixel of the canvas outside the box is still paper.
  bool OnlyInside(const Box2l &box) const {
    for (PIX y = 0; y < CANVAS_HEIGHT; y++) {
      for (PIX x = 0; x < CANVAS_WIDTH; x++) {
        const bool bInside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
        if (!bInside && Pixel(x, y) != PAPER) return false;
      }
    }
    return true;
  }

  CGfxStateGuard scf_sg;
  CSystemWindow *scf_psw = nullptr;
  CWindowCanvas *scf_pwc = nullptr;
};

// One recorded draw: the primitive, its count, and the streams set since the last reset, copied.
struct CRecordedStream {
  GfxUsageType rs_eType = GfxUsageType(0);
  SLONG rs_slSize = 0;
  SLONG rs_slStride = 0;
  std::vector<UBYTE> rs_aubData;

  // Element i of a stream of FLOATs (the component iComponent of vertex i).
  FLOAT Float(INDEX iVertex, INDEX iComponent) const {
    FLOAT f = 0.0f;
    std::memcpy(&f, rs_aubData.data() + iVertex * rs_slStride + iComponent * 4, 4);
    return f;
  }
  COLOR Color(INDEX iVertex) const {
    COLOR col = 0;
    std::memcpy(&col, rs_aubData.data() + iVertex * rs_slStride, 4);
    return col;
  }
};

struct CRecordedDraw {
  GfxPrimitive rd_ePrimitive = GfxPrimitive(0);
  INDEX rd_ctPrimitives = 0;
  INDEX rd_iFirstVertex = 0;
  std::map<INDEX, CRecordedStream> rd_mapStreams;
  GfuSimpleShader rd_eShader = GFU_SHD_POS;
  COLOR rd_colShader = 0;
};

// The recorder's API with the stream, draw, texture and point entries recorded as well: draws with their
// streams, the line texture as a record of the texture table, and uploads with copies of their texels.
class CDrawRecorderFixture : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    drwRegisterMetadata();
    s_mapStreams.clear();
    s_ardDraws.clear();
    s_aacolUploads.clear();
    drf_ulSavedLineTexture = gfx_ulLineTexture;
    s_ulLineTexture = MakeLineTexture();
    gfx_ulLineTexture = s_ulLineTexture;
    gfuResetLinePattern();
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxResetStreams = [] {
      CGfxRecorder::Record("ResetStreams");
      s_mapStreams.clear();
    };
    t.gfxSetStream = [](INDEX iChannel, const void *p, GfxUsageType e, SLONG slSize, SLONG slStride) {
      CGfxRecorder::Record("SetStream", p, {iChannel, e, slSize, slStride});
      CRecordedStream rs;
      rs.rs_eType = e;
      rs.rs_slSize = slSize;
      rs.rs_slStride = slStride;
      rs.rs_aubData.assign(static_cast<const UBYTE *>(p), static_cast<const UBYTE *>(p) + slSize);
      s_mapStreams[iChannel] = rs;
    };
    t.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX iFirst) {
      CGfxRecorder::Record("DrawPrimitives", nullptr, {e, ct, iFirst});
      CRecordedDraw rd;
      rd.rd_ePrimitive = e;
      rd.rd_ctPrimitives = ct;
      rd.rd_iFirstVertex = iFirst;
      rd.rd_mapStreams = s_mapStreams;
      rd.rd_eShader = gfx_grsRenderState.grs_eSimpleShader;
      rd.rd_colShader = gfx_grsRenderState.grs_colColor;
      s_ardDraws.push_back(rd);
    };
    t.gfxPointSize = [](FLOAT f) {
      CGfxRecorder::Record("PointSize", nullptr, {SQUAD(f * 10000.0f + 0.5f)});
    };
    t.gfxBindTexture = [](INDEX iUnit, ULONG ul) {
      CGfxRecorder::Record("BindTexture", nullptr, {iUnit, SQUAD(ul)});
      gfx_aulBoundTextures[iUnit] = ul;
    };
    t.gfxUploadTexture = [](ULONG ul, const void *p, GfxColorFormat e, INDEX i0, INDEX i1, GfxCubeFace f,
                            INDEX) {
      CGfxRecorder::Record("UploadTexture", p, {SQUAD(ul), e, i0, i1, f});
      if (gfxGetTextureFormat(ul) == GFX_LA8) {
        const COLOR *pcol = static_cast<const COLOR *>(p);
        s_aacolUploads.emplace_back(pcol, pcol + 32);
      }
    };
    t.gfxSetTextureWrapping = [](INDEX iUnit, GfxTexWrap eU, GfxTexWrap eV, GfxTexWrap eW) {
      CGfxRecorder::Record("SetTextureWrapping", nullptr, {iUnit, eU, eV, eW});
    };
    t.gfxSetTextureFiltering = [](INDEX iUnit, GfxTexFilter e, INDEX iAnisotropy, FLOAT fBias) {
      CGfxRecorder::Record("SetTextureFiltering", nullptr, {iUnit, e, iAnisotropy, SQUAD(fBias * 100.0f)});
    };
    t.gfxEnableBlend = [] { CGfxRecorder::Record("EnableBlend", nullptr, {gfx_bNoAlphaBlending}); };
    t.gfxDisableBlend = [] { CGfxRecorder::Record("DisableBlend", nullptr, {gfx_bNoAlphaBlending}); };
    t.gfxClearDrawPort = [](ULONG ulTargets, COLOR col, FLOAT fDepth, ULONG ulStencil) {
      CGfxRecorder::Record("ClearDrawPort", nullptr, {ulTargets, col, SQUAD(fDepth), ulStencil});
    };
    t.gfxClearRectangle = [](ULONG ulTargets, PIX x, PIX y, PIX w, PIX h, COLOR col, FLOAT fDepth,
                             ULONG ulStencil) {
      CGfxRecorder::Record("ClearRectangle", nullptr, {ulTargets, x, y, w, h, col, SQUAD(fDepth), ulStencil});
    };
  }

  void TearDown() override {
    for (ULONG &ul : gfx_aulBoundTextures)
      ul = 0;
    gfuResetLinePattern();
    gfx_ulLineTexture = drf_ulSavedLineTexture;
    gfuSetFont(nullptr);
    gfuReleaseStandInFont();
    GfxRecorderFixture::TearDown();
  }

  // A 32 x 1 texture of the line texture's format in the texture table, as the graphics start-up makes it.
  static ULONG MakeLineTexture() {
    static UBYTE s_aubPixels[64];
    const INDEX iRecord = gfxAllocateTextureRecord();
    GfxTextureObject &to = gfx_atoTextures[iRecord];
    to.to_pPixels = s_aubPixels;
    to.to_uwWidth = 32;
    to.to_uwHeight = 1;
    to.to_uwDepth = 1;
    to.to_ubFormat = UBYTE(GFX_LA8);
    return ULONG(iRecord + 1);
  }

  // The names of the calls in order.
  static std::vector<std::string> CallNames() {
    std::vector<std::string> astr;
    for (const CGfxCall &gc : CGfxRecorder::gr_aCalls)
      astr.push_back(gc.gc_strName);
    return astr;
  }

  static inline std::map<INDEX, CRecordedStream> s_mapStreams;
  static inline std::vector<CRecordedDraw> s_ardDraws;
  static inline std::vector<std::vector<COLOR>> s_aacolUploads;
  static inline ULONG s_ulLineTexture = 0;

private:
  ULONG drf_ulSavedLineTexture = 0;
};
