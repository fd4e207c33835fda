// Makes the engine's noise texture: Content/TelmoraEditor2/Shared/RandomNoise.tga, 256 x 256, a random alpha
// in every texel (red, green and blue repeat it, so that the picture can be looked at). The values come from a
// fixed seed, so every build makes the same file, and the bakers' noise is the same on every machine.
//
// usage: NoiseTexture <output folder>

#include "core/io/FileSystem.h"
#include "tools/common/ToolPicture.h"

#include <filesystem>

namespace {

constexpr PIX NOISE_SIDE = 256;
constexpr ULONG NOISE_SEED = 0x2545F491u;

// xorshift32: small, fast and the same everywhere.
ULONG NextRandom(ULONG &ulState) {
  ulState ^= ulState << 13;
  ulState ^= ulState >> 17;
  ulState ^= ulState << 5;
  return ulState;
}

int Draw(const char *strOut) {
  const std::filesystem::path pathRoot = std::filesystem::absolute(strOut);
  std::filesystem::create_directories(pathRoot);
  filSetRootDirectory((pathRoot.string() + "/").c_str());
  CToolPicture pic(NOISE_SIDE, NOISE_SIDE);
  ULONG ulState = NOISE_SEED;
  for (PIX y = 0; y < NOISE_SIDE; y++) {
    for (PIX x = 0; x < NOISE_SIDE; x++) {
      const COLOR colValue = (NextRandom(ulState) >> 24) & 0xFF;
      pic.Put(x, y, colValue << 24 | colValue * 0x010101u);
    }
  }
  toolSaveTga(pathRoot, "Content/TelmoraEditor2/Shared/RandomNoise.tga", pic);
  return 0;
}

} // namespace

int main(int argc, char **argv) { return toolDrawMain("NoiseTexture", argc, argv, Draw); }
