// Colour gradients against colours worked out by hand from the blend of the graphics front end: a factor f
// in 0..255 weighs (f · 257 + 1) >> 8, and a channel moves by (difference · weight) >> 8.

#include "engine/model/Gradient.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

CGradient Keys(std::initializer_list<CColorKeyFrame> akf) {
  CGradient grad;
  grad.grad_ackfColorKeyFrames.Clear();
  for (const CColorKeyFrame &kf : akf) grad.grad_ackfColorKeyFrames.Push(kf);
  return grad;
}

TEST(GradientTest, ColoursBetweenAndBeyondTheKeys) {
  const CGradient grad = Keys({{0.0f, 0xFF000000}, {1.0f, 0xFFFFFFFF}});
  struct Case {
    FLOAT fRatio;
    COLOR colExpected;
  };
  const Case cases[] = {
      // 127.5 goes to the even 128; weight 128; 255 · 128 >> 8 = 127.
      {0.5f, 0xFF7F7F7F},
      {-1.0f, 0xFF000000},
      {2.0f, 0xFFFFFFFF},
      // 0.25 · 255 = 63.75 -> 64; weight (64 · 257 + 1) >> 8 = 64; 255 · 64 >> 8 = 63.
      {0.25f, 0xFF3F3F3F},
  };
  for (const Case &c : cases) EXPECT_EQ(grad.GetColor(c.fRatio), c.colExpected) << c.fRatio;
}

TEST(GradientTest, OneKeyIsEverywhereAndEqualRatiosCloseOnTheFirst) {
  const CGradient gradOne(0x80112233);
  for (FLOAT f : {-5.0f, 0.0f, 0.5f, 9.0f}) EXPECT_EQ(gradOne.GetColor(f), 0x80112233);
  const CGradient grad = Keys({{0.0f, 0xFF000000}, {0.5f, 0xFFFF0000}, {0.5f, 0xFF00FF00}, {1.0f, 0xFFFFFFFF}});
  EXPECT_EQ(grad.GetColor(0.5f), 0xFFFF0000);
  EXPECT_EQ(CGradient().GetColor(0.3f), 0xFFFFFFFF);
}

TEST(GradientTest, KeysFromAFileNeverLeaveTheBlend) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  EXPECT_EQ(Keys({}).GetColor(0.5f), GRAD_MISSING_COLOR);
  // Unsorted: the first key of a ratio not below 0.5 is 0.9, so the segment is 0..0.9: 0.5 / 0.9 · 255 =
  // 141.67 -> 142, weight 142; red 16 · 142 >> 8 = 8, green 32 · 142 >> 8 = 17, blue 48 · 142 >> 8 = 26.
  EXPECT_EQ(Keys({{0.0f, 0xFF000000}, {0.9f, 0xFF102030}, {0.2f, 0xFFFFFFFF}, {1.0f, 0xFF0000FF}}).GetColor(0.5f),
            0xFF08111Au);
  // A first key that is no number makes the factor no number: it counts as 0.
  EXPECT_EQ(Keys({{fNaN, 0xFF000000}, {1.0f, 0xFFFFFFFF}, {2.0f, 0}}).GetColor(0.5f), 0xFF000000u);
  // A ratio that is no number closes no segment.
  EXPECT_EQ(Keys({{0.0f, 0xFF000000}, {1.0f, 0xFFFFFFFF}}).GetColor(fNaN), GRAD_MISSING_COLOR);
}

TEST(GradientTest, NewKeysGoAfterKeysOfEqualRatio) {
  CGradient grad = Keys({{0.0f, 1}, {0.5f, 2}, {1.0f, 3}});
  EXPECT_EQ(grad.AddKey(0.5f, 4), 2);
  EXPECT_EQ(grad.AddKey(2.0f, 5), 4);
  EXPECT_EQ(grad.AddKey(-1.0f, 6), 0);
  const COLOR acolExpected[] = {6, 1, 2, 4, 3, 5};
  ASSERT_EQ(grad.grad_ackfColorKeyFrames.Count(), 6);
  for (INDEX i = 0; i < 6; i++) EXPECT_EQ(grad.grad_ackfColorKeyFrames[i].ckf_colColor, acolExpected[i]);
}

TEST(GradientTest, EqualityIsKeyByKey) {
  EXPECT_TRUE(Keys({}).IsEqual(Keys({})));
  EXPECT_TRUE(CGradient().IsEqual(CGradient(0xFFFFFFFF)));
  EXPECT_FALSE(CGradient().IsEqual(CGradient(0xFFFFFFFE)));
  EXPECT_FALSE(Keys({{0.0f, 1}}).IsEqual(Keys({{0.1f, 1}})));
  EXPECT_FALSE(Keys({{0.0f, 1}}).IsEqual(Keys({{0.0f, 1}, {0.0f, 1}})));
}

} // namespace
