// The software renderer's fill rate through the whole function table: a 1024×768 main canvas covered once
// per iteration by textured, half-transparent quads, next to a plain copy of as many bytes as the canvas
// holds. The copy is the memory-bandwidth floor; the ratio counter says what fraction of it the fill reaches.

#include "core/base/Exception.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStartup.h"
#include "engine/gfx/SimpleShaders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr PIX CANVAS_WIDTH = 1024, CANVAS_HEIGHT = 768;
constexpr PIX QUAD_SIZE = 64;
constexpr INDEX QUADS_X = CANVAS_WIDTH / QUAD_SIZE, QUADS_Y = CANVAS_HEIGHT / QUAD_SIZE;
constexpr PIX TEXTURE_SIZE = 64;
constexpr SQUAD CANVAS_PIXELS = SQUAD(CANVAS_WIDTH) * CANVAS_HEIGHT;

using Clock = std::chrono::steady_clock;

// The graphics library started with the software renderer on an offscreen main window, the window's canvas,
// and the quads that tile it, each with the texture over it once and repeated twice more.
class CFillScene {
public:
  CFillScene() {
    sysSetWindowBackend(new COffscreenBackend);
    fs_psw = sysCreateWindow(nullptr, "FillRate", {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT}, SWF_NOCAPTION,
                             SWP_WINDOW);
    sysSetMainWindow(fs_psw);
    gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
    // The main canvas is only a record; the window draws through a canvas of its own.
    fs_pwc = gfxCreateWindowCanvas(fs_psw, GFX_DMAIN);
    if (fs_pwc == nullptr || fs_pwc->cv_pgsSurface == nullptr || fs_pwc->cv_pixWidth != CANVAS_WIDTH ||
        fs_pwc->cv_pixHeight != CANVAS_HEIGHT) {
      errThrowF("No %1 x %2 window canvas", CANVAS_WIDTH, CANVAS_HEIGHT);
    }
    for (INDEX iY = 0; iY < QUADS_Y; iY++) {
      for (INDEX iX = 0; iX < QUADS_X; iX++)
        AddQuad(FLOAT(iX * QUAD_SIZE), FLOAT(iY * QUAD_SIZE));
    }
    std::vector<COLOR> acolTexels(size_t(TEXTURE_SIZE * TEXTURE_SIZE));
    for (size_t i = 0; i < acolTexels.size(); i++)
      acolTexels[i] = 0xFF000000 | ULONG(i * 2654435761u >> 8);
    fs_ulTexture = gfxCreateTexture(TEXTURE_SIZE, TEXTURE_SIZE, 1, FALSE, GFX_RGBA8);
    gfxUploadTexture(fs_ulTexture, acolTexels.data(), GFX_RGBA8, 0, 0, GfxCubeFace(0), 0);
  }
  ~CFillScene() {
    gfuPopDrawPort();
    gfxDeleteTexture(fs_ulTexture);
    delete fs_pwc;
    gfxShutdown();
    sysSetMainWindow(nullptr);
    sysDestroyWindow(fs_psw);
  }
  CFillScene(const CFillScene &) = delete;
  CFillScene &operator=(const CFillScene &) = delete;

  // The state of every draw: pixel projection, the texture bilinear and repeated, blending by the source
  // alpha of a half-transparent colour, no depth test.
  void Begin() {
    gfuBeginDrawPort(fs_pwc->cv_pdpDrawPort, TRUE);
    gfxCullFace(GFX_NONE);
    gfxDisableDepthTest();
    gfxDisableDepthWrite();
    gfxDisableAlphaTest();
    gfxEnableBlend();
    gfxBlendFunc(GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA);
    gfxBindTexture(0, fs_ulTexture);
    gfxSetTextureWrapping(0, GFX_REPEAT, GFX_REPEAT, GFX_REPEAT);
    gfxSetTextureFiltering(0, GFX_BILINEAR_BILINEAR_NONE, 1, 0.0f);
    gfuSetSimpleShader(GFU_SHD_POS_TEX);
    gfuSetSimpleShaderColor(0x80FFC040);
    gfxResetStreams();
    gfxSetStream(GFU_SSI_POS, fs_avPositions.data(), GFX_FLOAT3, SLONG(fs_avPositions.size() * sizeof(Vector3f)),
                 SLONG(sizeof(Vector3f)));
    gfxSetStream(GFU_SSI_TEX, fs_avTexCoords.data(), GFX_FLOAT2,
                 SLONG(fs_avTexCoords.size() * sizeof(Vector2f)), SLONG(sizeof(Vector2f)));
  }

  void Draw() { gfxDrawPrimitives(GFX_QUADS, QUADS_X * QUADS_Y, 0); }

  const COLOR *CanvasBits() const {
    return static_cast<const COLOR *>(fs_pwc->cv_pgsSurface->gs_pColorBits);
  }

private:
  void AddQuad(FLOAT fX, FLOAT fY) {
    const FLOAT fS = FLOAT(QUAD_SIZE);
    const Vector3f av[4] = {{fX, fY, 0}, {fX + fS, fY, 0}, {fX + fS, fY + fS, 0}, {fX, fY + fS, 0}};
    const Vector2f avTex[4] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    fs_avPositions.insert(fs_avPositions.end(), av, av + 4);
    fs_avTexCoords.insert(fs_avTexCoords.end(), avTex, avTex + 4);
  }

  CSystemWindow *fs_psw = nullptr;
  CWindowCanvas *fs_pwc = nullptr;
  ULONG fs_ulTexture = 0;
  std::vector<Vector3f> fs_avPositions;
  std::vector<Vector2f> fs_avTexCoords;
};

SQUAD Nanoseconds(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

// Each iteration fills the canvas once and then copies a canvas's worth of bytes; the benchmark's own time is
// the fill's, and the copy is timed beside it so that both see the same machine at the same moment.
void BM_FillTexturedBlendedQuads(benchmark::State &state) {
  try {
    CFillScene fs;
    fs.Begin();
    const size_t ctBytes = size_t(CANVAS_PIXELS) * sizeof(COLOR);
    std::vector<UBYTE> aubSource(ctBytes, 0x5A), aubTarget(ctBytes);
    // A fill that draws nothing would measure nothing: one draw over a cleared canvas must change every pixel.
    gfxClearDrawPort(GFX_COLOR_BUFFER, 0xFF000000, 1.0f, 0);
    fs.Draw();
    const SQUAD ctDrawn = std::count_if(fs.CanvasBits(), fs.CanvasBits() + CANVAS_PIXELS,
                                        [](COLOR col) { return col != 0xFF000000; });
    if (ctDrawn != CANVAS_PIXELS) {
      state.SkipWithError(("the quads covered " + std::to_string(ctDrawn) + " pixels").c_str());
      return;
    }
    SQUAD sqFillNs = 0, sqCopyNs = 0;
    for (auto _ : state) {
      const Clock::time_point tpStart = Clock::now();
      fs.Draw();
      benchmark::DoNotOptimize(fs.CanvasBits());
      benchmark::ClobberMemory();
      const Clock::time_point tpFilled = Clock::now();
      std::memcpy(aubTarget.data(), aubSource.data(), ctBytes);
      benchmark::DoNotOptimize(aubTarget.data());
      benchmark::ClobberMemory();
      const Clock::time_point tpCopied = Clock::now();
      sqFillNs += Nanoseconds(tpFilled - tpStart);
      sqCopyNs += Nanoseconds(tpCopied - tpFilled);
      state.SetIterationTime(std::chrono::duration<double>(tpFilled - tpStart).count());
    }
    const double dPixels = double(CANVAS_PIXELS) * double(state.iterations());
    const double dFillRate = sqFillNs > 0 ? dPixels / (double(sqFillNs) * 1e-9) : 0.0;
    const double dCopyRate = sqCopyNs > 0 ? dPixels / (double(sqCopyNs) * 1e-9) : 0.0;
    state.SetItemsProcessed(state.iterations() * CANVAS_PIXELS);
    state.counters["fill_pixels_per_s"] = dFillRate;
    state.counters["copy_pixels_per_s"] = dCopyRate;
    // The fill as a fraction of the copy: 1 would be a fill as fast as moving the bytes.
    state.counters["fill_to_copy_ratio"] = dCopyRate > 0.0 ? dFillRate / dCopyRate : 0.0;
  } catch (const CException &ex) {
    state.SkipWithError(ex.GetMessage());
  }
}
BENCHMARK(BM_FillTexturedBlendedQuads)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor on its own: copying a canvas's worth of bytes.
void BM_CopyCanvasBytes(benchmark::State &state) {
  const size_t ctBytes = size_t(CANVAS_PIXELS) * sizeof(COLOR);
  std::vector<UBYTE> aubSource(ctBytes, 0x5A), aubTarget(ctBytes);
  for (auto _ : state) {
    std::memcpy(aubTarget.data(), aubSource.data(), ctBytes);
    benchmark::DoNotOptimize(aubTarget.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * CANVAS_PIXELS);
  state.SetBytesProcessed(state.iterations() * SQUAD(ctBytes));
}
BENCHMARK(BM_CopyCanvasBytes)->Unit(benchmark::kMillisecond);

} // namespace
