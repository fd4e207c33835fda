// The scratch buffer of the bitmap filters: storage is kept for requests of a similar size and let go after
// a peak, once a request needs a quarter or less of it and it holds more than a mebibyte.

#include "engine/render/ScratchWords.h"

#include <gtest/gtest.h>

namespace {

constexpr size_t MIB_WORDS = (size_t(1) << 20) / sizeof(COLOR); // 262144 words

TEST(ScratchWordsTest, APeakIsLetGoOnlyForAMuchSmallerRequest) {
  struct Case {
    const char *strName;
    size_t ctPeak, ctNext;
    bool bReleased;
  };
  const Case cases[] = {
      // 16 MiB held, 4 words asked: far below a quarter.
      {"small after huge", 16 * MIB_WORDS, 4, true},
      // Exactly a quarter is not below it.
      {"a quarter", 16 * MIB_WORDS, 4 * MIB_WORDS, false},
      {"just under a quarter", 16 * MIB_WORDS, 4 * MIB_WORDS - 1, true},
      // A mebibyte or less is always kept, however small the next request.
      {"one mebibyte held", MIB_WORDS, 1, false},
      {"a little over a mebibyte", MIB_WORDS + 1024, 1, true},
      {"same size again", 16 * MIB_WORDS, 16 * MIB_WORDS, false},
  };
  for (const Case &c : cases) {
    CScratchWords sw;
    COLOR *pcol = sw.Get(c.ctPeak);
    // Every word asked for is usable: ASan would catch a short buffer here.
    pcol[0] = 1;
    pcol[c.ctPeak - 1] = 2;
    const size_t ctPeakHeld = sw.Capacity();
    ASSERT_GE(ctPeakHeld, c.ctPeak) << c.strName;
    pcol = sw.Get(c.ctNext);
    pcol[c.ctNext - 1] = 3;
    EXPECT_GE(sw.Capacity(), c.ctNext) << c.strName;
    if (c.bReleased) {
      EXPECT_LT(sw.Capacity(), ctPeakHeld) << c.strName;
    } else {
      EXPECT_EQ(sw.Capacity(), ctPeakHeld) << c.strName;
    }
  }
}

TEST(ScratchWordsTest, RequestsThatGrowReuseAndExtendTheStorage) {
  CScratchWords sw;
  sw.Get(100);
  const size_t ct = sw.Capacity();
  sw.Get(50);
  EXPECT_EQ(sw.Capacity(), ct);
  COLOR *pcol = sw.Get(MIB_WORDS * 2);
  pcol[MIB_WORDS * 2 - 1] = 7;
  EXPECT_GE(sw.Capacity(), MIB_WORDS * 2);
}

} // namespace
