// The per-pixel image routines that texture loading and upload run over whole textures: the mip chain of a
// 1024×1024 image, block decoding of a 1024×1024 image with interpolated alpha, and 24-bit rows expanded to
// 32-bit in place.

#include "engine/gfx/BlockImage.h"
#include "engine/gfx/ImageRows.h"
#include "engine/gfx/MipMaps.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr PIX SIDE = 1024;

void BM_MipChain(benchmark::State &state) {
  std::vector<COLOR> acol(size_t(texCountChainPixels(SIDE, SIDE)));
  for (size_t i = 0; i < size_t(SIDE) * SIDE; i++)
    acol[i] = COLOR(i * 2654435761u);
  for (auto _ : state) {
    texMakeMipMaps(acol.data(), SIDE, SIDE, FALSE);
    benchmark::DoNotOptimize(acol.back());
  }
  state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_MipChain);

void BM_DecodeInterpolatedAlpha(benchmark::State &state) {
  std::vector<UBYTE> aubBlocks(size_t(SIDE) * SIDE);
  for (size_t i = 0; i < aubBlocks.size(); i++)
    aubBlocks[i] = UBYTE(i * 131 + 7);
  std::vector<COLOR> acol(size_t(SIDE) * SIDE);
  for (auto _ : state) {
    texDecodeBlockCompressed(aubBlocks.data(), acol.data(), SIDE, SIDE, GFX_RGBAc);
    benchmark::DoNotOptimize(acol.back());
  }
  state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_DecodeInterpolatedAlpha);

void BM_Rows24To32InPlace(benchmark::State &state) {
  std::vector<COLOR> acol(size_t(SIDE) * SIDE);
  for (auto _ : state) {
    texConvertRows24To32(reinterpret_cast<const UBYTE *>(acol.data()), acol.data(), SIDE * SIDE);
    benchmark::DoNotOptimize(acol.back());
  }
  state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_Rows24To32InPlace);

} // namespace
