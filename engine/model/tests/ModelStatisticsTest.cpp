// The shared "ModelRelated.csv" row: every field at its width, the per-LOD items without separators.

#include "engine/model/ModelStatistics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Pad(const std::string &str, size_t ctWidth) {
  // The sizes are unsigned, so the width is compared first: subtracting a longer text's size would
  // wrap to a huge count. A text longer than its column comes back whole, and Pad("0", 9) gives
  // eight spaces and the zero.
  return std::string(ctWidth > str.size() ? ctWidth - str.size() : 0, ' ') + str;
}

TEST(ModelStatisticsTest, AZeroRowCarriesAllSixteenFieldsAtTheirWidths) {
  const CResourceStatistics rst = mdlMakeStatistics(CModelStatisticsRow());
  EXPECT_STREQ(rst.rst_strFileName.ConstData(), "ModelRelated.csv");
  // The core formatter prints a float zero as "0", whatever the decimals asked for.
  const std::string strExpected = Pad("0", 9) + "," + Pad("0", 12) + "," + Pad("0", 7) + "," + Pad("0", 7) + "," +
                                  Pad("", 41) + "," + Pad("", 42) + "," + Pad("", 43) + "," + Pad("", 41) + "," +
                                  Pad("", 41) + "," + Pad("", 42) + "," + Pad("", 40) + "," + Pad("", 43) + "," +
                                  Pad("0", 14) + "," + Pad("", 62) + "," + Pad("0", 9) + "," + Pad("0", 16);
  // The whole row is compared, so a wrong width, a missing comma or a zero in a per-LOD column
  // that should be blank all show.
  EXPECT_EQ(std::string(rst.rst_strValues.ConstData()), strExpected);
}

TEST(ModelStatisticsTest, TheHeaderNamesTheColumnsAtTheirWidths) {
  // Copied into a std::string at once, so the text doesn't depend on how long the returned string
  // lives.
  const std::string strHeader = mdlStatisticsHeader().ConstData();
  const std::string strExpected =
      Pad("Size [KB]", 9) + "," + Pad("Attachments", 12) + "," + Pad("Meshes", 7) + "," + Pad("LODs", 7) + "," +
      Pad("Surfaces [LOD:n]", 41) + "," + Pad("Vertices [LOD:n]", 42) + "," + Pad("Triangles [LOD:n]", 43) + "," +
      Pad("Shaders [LOD:n]", 41) + "," + Pad("Weights [LOD:n]", 41) + "," + Pad("Tangents [LOD:n]", 42) + "," +
      Pad("UVMaps [LOD:n]", 40) + "," + Pad("ColorMaps [LOD:n]", 43) + "," + Pad("Skeleton LODs", 14) + "," +
      Pad("Skeleton Bones [LOD:(MaxDist)-NBones]", 62) + "," + Pad("AnimSets", 9) + "," +
      Pad("Animations Size", 16);
  EXPECT_EQ(strHeader, strExpected);
}

TEST(ModelStatisticsTest, PerLODItemsFollowEachOtherAndNumbersKeepTwoDecimals) {
  CModelStatisticsRow msr;
  msr.msr_fSizeKB = 1.5f;
  msr.msr_ctMeshes = 1;
  msr.msr_ctLODs = 2;
  mdlAppendLODItem(msr.msr_strTriangles, 0, 12);
  mdlAppendLODItem(msr.msr_strTriangles, 1, 4);
  // This item's value is a ready text, unlike the counts above, but it gets the same brackets and
  // LOD number.
  mdlAppendLODItem(msr.msr_strSkeletonBones, 0, CString("(10.00)-3"));
  msr.msr_fAnimationsSize = 2.25f;
  EXPECT_STREQ(msr.msr_strTriangles.ConstData(), "[0:12][1:4]");
  const std::string strValues = mdlStatisticsValues(msr).ConstData();
  // Nine characters of column and the comma: five spaces, then "1.50".
  EXPECT_EQ(strValues.substr(0, 10), "     1.50,");
  // The commas on both sides pin the width: 11 characters of items after exactly 32 spaces.
  EXPECT_NE(strValues.find("," + Pad("[0:12][1:4]", 43) + ","), std::string::npos);
  EXPECT_NE(strValues.find("," + Pad("[0:(10.00)-3]", 62) + ","), std::string::npos);
  // The last 17 characters are the comma and the 16 of the final column, so nothing may follow the
  // last field.
  EXPECT_EQ(strValues.substr(strValues.size() - 17), "," + Pad("2.25", 16));
}

} // namespace
