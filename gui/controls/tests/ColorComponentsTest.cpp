/*
 * Checks a record that holds one colour packed, as red, green and blue, and as hue, saturation and
 * value. Each update call converts one way between the packed colour and one of the two sets, so
 * the source side must be filled in first. Both sets share the alpha.
 */
#include "gui/controls/ColorControls.h"

#include "core/meta/Object.h"
#include "core/meta/TypeTable.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

void ExpectAllZero(const CColorComponents &ccs) {
  EXPECT_EQ(ccs.cc_slH, 0);
  EXPECT_EQ(ccs.cc_slS, 0);
  EXPECT_EQ(ccs.cc_slV, 0);
  EXPECT_EQ(ccs.cc_slR, 0);
  EXPECT_EQ(ccs.cc_slG, 0);
  EXPECT_EQ(ccs.cc_slB, 0);
  EXPECT_EQ(ccs.cc_slA, 0);
  EXPECT_EQ(ccs.cc_col, 0u);
}

TEST(ColorComponents, ANewRecordIsAllZeroAlsoWhenTheMetadataMakesIt) {
  // The metadata must be registered before it can be asked to create the record by its type.
  gtfRegisterMetadata();
  ExpectAllZero(CColorComponents());
  const CMetaPointer mp = mdtNewObject(CTypePtr(CColorComponents::mdGetStaticType()));
  ASSERT_NE(mp.mp_pObject, nullptr);
  ExpectAllZero(*static_cast<CColorComponents *>(mp.mp_pObject));
  // The test owns the created object and deletes it through its real type.
  memDeleteObject(static_cast<CColorComponents *>(mp.mp_pObject));
}

TEST(ColorComponents, TheColourIsSplitAndComposedByteByByte) {
  CColorComponents ccs;
  // (alpha, red, green, blue) = (128, 255, 0, 0).
  ccs.cc_col = 0x80FF0000;
  ccs.UpdateRGBFromColor();
  EXPECT_EQ(ccs.cc_slR, 255);
  EXPECT_EQ(ccs.cc_slG, 0);
  EXPECT_EQ(ccs.cc_slB, 0);
  EXPECT_EQ(ccs.cc_slA, 128);

  ccs.cc_slR = 255, ccs.cc_slG = 128, ccs.cc_slB = 0, ccs.cc_slA = 255;
  ccs.UpdateColorFromRGB();
  EXPECT_EQ(ccs.cc_col, 0xFFFF8000u);
}

TEST(ColorComponents, HueSaturationAndValueGoBothWaysWithTheAlpha) {
  struct Case {
    COLOR col;
    SLONG slH, slS, slV, slA;
  };
  // Pure red at hue 0, a grey without saturation, black without value; the alpha rides along.
  const Case acase[] = {
      {0x40FF0000, 0, 255, 255, 64},
      {0xFF808080, 0, 0, 128, 255},
      {0x00000000, 0, 0, 0, 0},
  };
  for (const Case &c : acase) {
    CColorComponents ccs;
    // 77 is not an expected result, so each 0 below must have been written by the conversion.
    ccs.cc_slH = ccs.cc_slS = ccs.cc_slV = 77;
    ccs.cc_col = c.col;
    ccs.UpdateHSVFromColor();
    EXPECT_EQ(ccs.cc_slH, c.slH) << std::hex << c.col;
    EXPECT_EQ(ccs.cc_slS, c.slS) << std::hex << c.col;
    EXPECT_EQ(ccs.cc_slV, c.slV) << std::hex << c.col;
    EXPECT_EQ(ccs.cc_slA, c.slA) << std::hex << c.col;
    // Overwriting the packed colour proves that the way back uses only the components.
    ccs.cc_col = 0x12345678;
    ccs.UpdateColorFromHSV();
    EXPECT_EQ(ccs.cc_col, c.col) << std::hex << c.col;
  }
}

} // namespace
