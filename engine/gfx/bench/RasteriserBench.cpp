// Filling a 640×480 target with triangles through the standard pixel function: the cost per covered pixel of
// the scan converter with no attributes, and with texture coordinates, vertex colours and the depth test.

#include "engine/gfx/swr/PixelFunctions.h"
#include "engine/gfx/swr/Rasteriser.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr SLONG WIDTH = 640, HEIGHT = 480;
// Each cell covers 20 x 20 pixels (640 / 32, 480 / 24). The grid has 33 x 25 = 825 vertices, which
// 16-bit indices can address.
constexpr INDEX CELLS_X = 32, CELLS_Y = 24;

// A grid of quads over the whole view, two triangles each, with per-vertex texture coordinates and colours.
struct CBenchScene {
  std::vector<COLOR> bs_acolColor = std::vector<COLOR>(size_t(WIDTH * HEIGHT));
  std::vector<ULONG> bs_aulDepth = std::vector<ULONG>(size_t(WIDTH * HEIGHT));
  std::vector<Vector3f> bs_avPositions;
  std::vector<Vector2f> bs_avTexCoords;
  std::vector<COLOR> bs_acolVertices;
  std::vector<UWORD> bs_auwIndices;
  std::vector<COLOR> bs_acolTexels = std::vector<COLOR>(64 * 64);

  CBenchScene() {
    for (INDEX iY = 0; iY <= CELLS_Y; iY++) {
      for (INDEX iX = 0; iX <= CELLS_X; iX++) {
        const FLOAT fU = FLOAT(iX) / CELLS_X, fV = FLOAT(iY) / CELLS_Y;
        // Maps the grid to -1..1 with y pointing up, so row 0 is the top edge. Depth rises from
        // -0.5 at the left to 0.5 at the right; column 16 gives x = 0 and depth 0.
        bs_avPositions.push_back({fU * 2.0f - 1.0f, 1.0f - fV * 2.0f, fU - 0.5f});
        bs_avTexCoords.push_back({fU * 4.0f, fV * 3.0f});
        bs_acolVertices.push_back(0xFF000000 | (ULONG(fU * 255) << 16) | (ULONG(fV * 255) << 8) | 0x80);
      }
    }
    for (INDEX iY = 0; iY < CELLS_Y; iY++) {
      for (INDEX iX = 0; iX < CELLS_X; iX++) {
        const UWORD uw = UWORD(iY * (CELLS_X + 1) + iX);
        const UWORD uwBelow = UWORD(uw + CELLS_X + 1);
        // Both triangles run clockwise on the screen and share the diagonal from top right to
        // bottom left. Cell 0 gives 0, 1, 33 and 1, 34, 33.
        for (UWORD uwIndex : {uw, UWORD(uw + 1), uwBelow, UWORD(uw + 1), UWORD(uwBelow + 1), uwBelow}) {
          bs_auwIndices.push_back(uwIndex);
        }
      }
    }
    for (size_t i = 0; i < bs_acolTexels.size(); i++)
      bs_acolTexels[i] = 0xFF000000 | ULONG(i * 2654435761u >> 8);
  }

  void Bind() {
    // Both state records are global, so they are reset first; otherwise a benchmark would inherit
    // the arrays, texture or depth settings of the one before. Settings of a single benchmark must
    // therefore follow Bind.
    ras_rsState = CRasterState();
    gfx_grsRenderState = CGfxRenderState();
    rasSetBuffers(bs_acolColor.data(), bs_aulDepth.data(), WIDTH, HEIGHT);
    rasSetViewport(0, 0, WIDTH, HEIGHT);
    // The pointers lead into this scene's vectors, so the scene must outlive its draws and the
    // vectors must not grow.
    rasSetArray(GFU_SSI_POS, 0, GFX_FLOAT3, sizeof(Vector3f), bs_avPositions.data());
    rasSetPixelFunction(sfwShadePixel, sfwChooseShadeSpan);
  }

  void Draw() {
    rasDrawTriangles(INDEX(bs_auwIndices.size() / 3), bs_auwIndices.data(), 1, INDEX(bs_avPositions.size()),
                     0);
  }
};

void BM_FillConstantColor(benchmark::State &state) {
  CBenchScene bs;
  bs.Bind();
  for (auto _ : state) {
    bs.Draw();
    benchmark::DoNotOptimize(bs.bs_acolColor.data());
  }
  // The grid covers the target once per draw, so an item is one pixel: 307,200 per iteration.
  state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(BM_FillConstantColor);

void BM_FillTexturedLitDepthTested(benchmark::State &state) {
  CBenchScene bs;
  bs.Bind();
  rasSetArray(GFU_SSI_TEX, 0, GFX_FLOAT2, sizeof(Vector2f), bs.bs_avTexCoords.data());
  rasSetArray(GFU_SSI_COL, 0, GFX_UBYTE4N, sizeof(COLOR), bs.bs_acolVertices.data());
  rasSetTexture(0, bs.bs_acolTexels.data(), 64, 64);
  // Set after Bind, whose reset would undo it.
  gfx_grsRenderState.grs_eSimpleShader = GFU_SHD_POS_TEX_COL;
  gfx_grsRenderState.grs_bDepthTest = TRUE;
  gfx_grsRenderState.grs_bDepthWrite = TRUE;
  const ULONG ulFar = 0x3F800000; // 1.0f
  for (auto _ : state) {
    // Every draw has to start from the far depth, not from the depths the previous draw wrote, or
    // later iterations would measure different work. The clear is inside the loop, so its time
    // counts too.
    rasClear(RAS_CLEAR_DEPTH, nullptr, 0, ulFar);
    bs.Draw();
    benchmark::DoNotOptimize(bs.bs_acolColor.data());
  }
  state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(BM_FillTexturedLitDepthTested);

} // namespace
