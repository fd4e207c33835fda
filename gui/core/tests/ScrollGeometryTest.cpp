#include "gui/core/ScrollGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(ScrollGeometry, TheThumbShowsTheVisiblePartAtTheOffset) {
  // A 100-pixel bar with 10-pixel buttons leaves an 80-pixel track.
  struct Case {
    SLONG slBarLength, slClient, slLogical, slOffset;
    SLONG slStart, slEnd;
  };
  const Case acase[] = {
      {100, 50, 200, 0, 10, 30},    // a quarter visible: 20 pixels at the start
      {100, 50, 200, 75, 40, 60},   // half-way: 10 + 0.5 x 60
      {100, 50, 200, 150, 70, 90},  // at the end of the 150-pixel range
      {100, 4, 200, 98, 46, 54},    // 1.6 pixels raised to the minimum 8; 10 + 0.5 x 72
      {100, 200, 200, 0, 10, 90},   // everything visible: the thumb fills the 80-pixel track
      {100, 300, 200, 0, 10, 10},   // a thumb longer than the track is none
      {100, 50, 0, 0, 10, 10},      // no logical size: no thumb and no division by zero
      {20, 50, 200, 100, 10, 10},   // the bar is just its two buttons
      {15, 50, 200, 100, 10, 10},   // the bar is shorter than its buttons
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(testing::Message() << c.slBarLength << " " << c.slClient << "/" << c.slLogical << " at " << c.slOffset);
    const CScrollThumb st = guiScrollThumb(0, c.slBarLength, 10, c.slClient, c.slLogical, c.slOffset, 8.0f);
    EXPECT_EQ(st.st_slStart, c.slStart);
    EXPECT_EQ(st.st_slEnd, c.slEnd);
  }
  // The bar's own position moves the thumb with it.
  const CScrollThumb st = guiScrollThumb(300, 100, 10, 50, 200, 0, 8.0f);
  EXPECT_EQ(st.st_slStart, 310);
  EXPECT_EQ(st.st_slEnd, 330);
}

TEST(ScrollGeometry, DraggingTheThumbScalesTheMouseToTheContent) {
  struct Case {
    SLONG slPressOffset, slDelta, slLogical, slBarLength;
    SLONG slExpected;
  };
  const Case acase[] = {
      {30, 20, 200, 100, 80},  // 20 of the 80-pixel track is a quarter of 200
      {30, -7, 200, 100, 12},  // 30 - 17.5, truncated toward zero
      {30, 20, 200, 20, 30},   // no track: the offset stays
      {30, 20, 200, 12, 30},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(testing::Message() << c.slPressOffset << " by " << c.slDelta << " on " << c.slBarLength);
    EXPECT_EQ(guiScrollDragOffset(c.slPressOffset, c.slDelta, c.slLogical, c.slBarLength, 10), c.slExpected);
  }
}

} // namespace
