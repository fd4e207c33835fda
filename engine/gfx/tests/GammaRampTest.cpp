/*
 * Checks the gamma ramp in two stages: the table computed from a set of settings, and the
 * hand-over of that table to the graphics API. The first tests fill a table through Build and
 * compare single entries with values worked out by hand. The fixture tests put their own gamma
 * entry in the function table, which copies each ramp it is given, so they can count the loads and
 * look into them. Those tests set the capability flags themselves, because the base fixture's
 * SetUp clears them.
 */
#include "engine/gfx/GammaRamp.h"

#include "engine/gfx/tests/GfxRecorder.h"

#include <cstring>
#include <vector>

namespace {

// The defaults are neutral, so a case names just the settings it changes. Designated initializers
// must follow the order of these fields.
struct Settings {
  FLOAT fGamma = 1.0f;
  FLOAT fBrightness = 0.0f;
  FLOAT fContrast = 1.0f;
  FLOAT fRedBias = 1.0f;
  FLOAT fGreenBias = 1.0f;
  FLOAT fBlueBias = 1.0f;
  INDEX iLevels = 256;
};

std::vector<UWORD> Build(const Settings &s) {
  // Prefilled with a value that no case expects, so an entry left unwritten shows up even where
  // the right answer is 0.
  std::vector<UWORD> auw(3 * 256, 0xABCD);
  gfxBuildGammaRamp(s.fGamma, s.fBrightness, s.fContrast, s.fRedBias, s.fGreenBias, s.fBlueBias, s.iLevels,
                    auw.data());
  return auw;
}

// Worked by hand: y = ((i / 255)^(1 / gamma) - 0.5) x contrast + 0.5 + brightness, times top = 65535 / step
// with step = 65536 / levels, rounded; the entry is y x step x bias, held to 0..65535. With neutral settings
// and 256 levels that is round(i x 257 / 256) x 256.
TEST(GammaRamp, EntriesFollowTheSettings) {
  struct Case {
    const char *strName;
    Settings s;
    INDEX i;
    UWORD uwExpected;
  };
  const Case cases[] = {
      {"neutral, first", {}, 0, 0},
      {"neutral, 1", {}, 1, 256},
      {"neutral, 64", {}, 64, 16384},
      {"neutral, 200", {}, 200, 51456},
      {"neutral, last reaches the top through the clamp", {}, 255, 65535},
      {"two levels, below the first step", {.iLevels = 2}, 63, 0},
      {"two levels, first step", {.iLevels = 2}, 64, 32768},
      {"two levels, first step's end", {.iLevels = 2}, 191, 32768},
      {"two levels, second step", {.iLevels = 2}, 192, 65535},
      {"sixteen levels share values", {.iLevels = 16}, 63, 16384},
      {"sixteen levels share values, next", {.iLevels = 16}, 64, 16384},
      {"no levels count as two", {.iLevels = 0}, 64, 32768},
      {"contrast 2, dark end clamps to 0", {.fContrast = 2.0f}, 0, 0},
      {"contrast 2, 100", {.fContrast = 2.0f}, 100, 18688},
      {"contrast 2, 128", {.fContrast = 2.0f}, 128, 33024},
      {"brightness 0.1, 0", {.fBrightness = 0.1f}, 0, 6656},
      {"brightness 0.1, 64", {.fBrightness = 0.1f}, 64, 23040},
      {"gamma 2, 16", {.fGamma = 2.0f}, 16, 16384},
      {"gamma 2, 64", {.fGamma = 2.0f}, 64, 32768},
      {"gamma 2, 255", {.fGamma = 2.0f}, 255, 65535},
  };
  // Red, green and blue lie one after another, 256 entries each. With equal biases the three must
  // agree.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const std::vector<UWORD> auw = Build(c.s);
    EXPECT_EQ(auw[c.i], c.uwExpected);
    EXPECT_EQ(auw[256 + c.i], c.uwExpected);
    EXPECT_EQ(auw[512 + c.i], c.uwExpected);
  }
}

// The bias multiplies the finished entry: 16384 at index 64 becomes 8192 for red and 32768 for
// blue. Blue at 200 would be 102912, which cut to 16 bits would read 37376.
TEST(GammaRamp, EachChannelHasItsOwnBias) {
  const std::vector<UWORD> auw = Build({.fRedBias = 0.5f, .fGreenBias = 1.0f, .fBlueBias = 2.0f});
  EXPECT_EQ(auw[64], 8192);
  EXPECT_EQ(auw[256 + 64], 16384);
  EXPECT_EQ(auw[512 + 64], 32768);
  // The brightest entry: 256 steps of 256 / 65535 each, times the bias.
  EXPECT_EQ(auw[255], 32768);
  EXPECT_EQ(auw[256 + 255], 65535);
  EXPECT_EQ(auw[512 + 255], 65535);
  // Biased past the top, entries clamp instead of wrapping.
  EXPECT_EQ(auw[512 + 200], 65535);
}

// The hooks are read by swapping in empty ones, and go back before the check so that later tests
// find them.
TEST(GammaRamp, TheSwapBuildsWithThisRamp) {
  const GfxFrameHooks fh = gfxSetFrameHooks(GfxFrameHooks());
  gfxSetFrameHooks(fh);
  EXPECT_EQ(fh.fh_pBuildGammaRamp, &gfxBuildGammaRamp);
}

class GammaApplyTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    Tables().clear();
    // Has to follow the base SetUp, which installs a recorder in this same entry. The lambda
    // captures nothing, hence the static Tables, which SetUp must clear.
    gfxFunctionTable.gfxSetGammaTable = [](const UWORD *puw) { Tables().emplace_back(puw, puw + 3 * 256); };
  }
  static std::vector<std::vector<UWORD>> &Tables() {
    static std::vector<std::vector<UWORD>> s_aTables;
    return s_aTables;
  }
  static void Apply(const Settings &s) {
    gfxApplyGammaRamp(s.fGamma, s.fBrightness, s.fContrast, s.fRedBias, s.fGreenBias, s.fBlueBias, s.iLevels);
  }
};

TEST_F(GammaApplyTest, TheRampGoesToTheAPIOnlyWhenTheSettingsChange) {
  gfx_ulAPIFlags = GFX_GAMMA_RAMP;
  Apply({});
  Apply({});
  ASSERT_EQ(Tables().size(), 1u);
  EXPECT_EQ(Tables()[0], Build({}));

  Apply({.fGamma = 2.0f});
  ASSERT_EQ(Tables().size(), 2u);
  EXPECT_EQ(Tables()[1][64], 32768);
  Apply({.fGamma = 2.0f});
  EXPECT_EQ(Tables().size(), 2u);

  // A reset of the graphics state forgets the key: the same settings are loaded again.
  gfxResetState();
  Apply({.fGamma = 2.0f});
  EXPECT_EQ(Tables().size(), 3u);
}

// The second call changes the brightness, so an unchanged key can't be what keeps the API from
// being called.
TEST_F(GammaApplyTest, WithoutGammaSupportTheAPIIsNeverCalled) {
  gfx_ulAPIFlags = GFX_FULLSCREEN;
  Apply({});
  Apply({.fBrightness = 0.5f});
  EXPECT_TRUE(Tables().empty());
}

} // namespace
