// The row of a model configuration in "ModelRelated.csv": which meshes, skeletons and animation sets count,
// and what each column holds.

#include "core/meta/ObjectCollection.h"
#include "core/resources/ResourceFile.h"
#include "engine/model/AnimSet.h"
#include "engine/model/ModelStatistics.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sixteen values of a row, without the padding.
std::vector<std::string> Columns(const CString &strValues) {
  std::vector<std::string> astr;
  std::string str = strValues.ConstData();
  size_t iStart = 0;
  // Splits at every comma, so n commas give n + 1 columns: "1,,2" gives three with an empty one in
  // the middle, and an empty string gives a single empty column.
  while (true) {
    const size_t iComma = str.find(',', iStart);
    std::string strColumn = str.substr(iStart, iComma == std::string::npos ? std::string::npos : iComma - iStart);
    const size_t iFirst = strColumn.find_first_not_of(' ');
    const size_t iLast = strColumn.find_last_not_of(' ');
    // A column of nothing but blanks has no first character to find, and substr would throw on
    // that position, so it is stored as empty. For "  12 " the first and last positions are 2 and
    // 3, which keeps two characters.
    astr.push_back(iFirst == std::string::npos ? "" : strColumn.substr(iFirst, iLast - iFirst + 1));
    // The test comes after the push so that the text behind the last comma is kept as a column
    // too.
    if (iComma == std::string::npos) break;
    iStart = iComma + 1;
  }
  return astr;
}

// Indices here count from zero, while the failure messages count columns from one. Plain counts
// read "0" when there is nothing to count, but the columns that list one item per LOD stay empty.
TEST(ModelStatisticsRowTest, AnEmptyConfigurationCountsNothing) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  const CResourceStatistics rst = pmc->GetStatistics();
  EXPECT_STREQ(rst.rst_strFileName.ConstData(), "ModelRelated.csv");
  EXPECT_STREQ(rst.rst_strHeader.ConstData(), mdlStatisticsHeader().ConstData());
  const std::vector<std::string> astr = Columns(rst.rst_strValues);
  ASSERT_EQ(astr.size(), 16u);
  for (INDEX i : {1, 2, 3, 12, 14}) EXPECT_EQ(astr[size_t(i)], "0") << "column " << i + 1;
  for (INDEX i = 4; i <= 11; i++) EXPECT_EQ(astr[size_t(i)], "") << "column " << i + 1;
  EXPECT_EQ(astr[13], "");
  // Compared as a number, so the row is free to print zero with decimals.
  EXPECT_EQ(std::stod(astr[15]), 0.0);
}

TEST(ModelStatisticsRowTest, CountedMeshesGiveOneItemPerLODAndAnotherFilesMeshOnlyItsCount) {
  msht_RegisterMetadata();
  CMesh *pmshTwo = mct_NewMesh({{"A", 10, {"S1", "S2", "S3", "S4"}}, {"B", 40, {"S1", "S2"}}});
  CMesh *pmshOne = mct_NewMesh({{"A", 10, {"S1", "S2", "S3", "S4", "S5", "S6", "S7"}}});
  CMesh *pmshElsewhere = mct_NewMesh({{"A", 10, {"S1"}}, {"B", 20, {"S1"}}, {"C", 30, {"S1"}}});
  // Vertices, triangles and a material of two configurations on one surface of the first mesh.
  mct_Surface(pmshTwo, 0, 0).rms_ctVertices = 30;
  mct_Surface(pmshTwo, 0, 0).rms_ctTriangles = 10;
  mct_Surface(pmshTwo, 0, 1).rms_ctVertices = 6;
  mct_Surface(pmshTwo, 0, 1).rms_ctTriangles = 2;
  CShaderPreset *psp = mct_NewMaterial(TRUE);
  psp->sc_ascShaderConfigs.Resize(2);
  mct_Surface(pmshTwo, 1, 0).rms_pspShaderPreset = psp;
  CResourceFile rfOther;
  rfOther.SetFileName("Models/Other.bmf");
  // Having a resource file of its own is what sets this mesh apart from the other two, which have
  // none.
  pmshElsewhere->rs_prf = &rfOther;
  pmshElsewhere->rs_iID = 1;
  {
    Ptr<CModelConfiguration> pmc = mct_NewConfiguration({pmshTwo, pmshOne, pmshElsewhere});
    mct_AddChild(pmc, "Child", nullptr);
    const std::vector<std::string> astr = Columns(pmc->GetStatistics().rst_strValues);
    ASSERT_EQ(astr.size(), 16u);
    EXPECT_EQ(astr[1], "1");                // children
    EXPECT_EQ(astr[2], "3");                // every mesh instance
    // The mesh from the other file comes last and has three LODs, so a 3 here would mean it had
    // been counted.
    EXPECT_EQ(astr[3], "1");                // the last counted mesh's LODs
    // Each item is a LOD index and a count. The index starts again at 0 for each mesh: two items
    // for the first mesh, one for the second.
    EXPECT_EQ(astr[4], "[0:4][1:2][0:7]");  // surfaces
    // The surfaces of a LOD are added up: 30 + 6 vertices here, and 10 + 2 triangles in the next
    // column.
    EXPECT_EQ(astr[5], "[0:36][1:0][0:0]"); // vertices
    EXPECT_EQ(astr[6], "[0:12][1:0][0:0]"); // triangles
    // The configurations of a material count, not the material itself: the one preset on LOD 1
    // holds two, which gives 2.
    EXPECT_EQ(astr[7], "[0:0][1:2][0:0]");  // shaders of the surfaces' own materials
    // The file is a local object that never took the mesh in, so the link is undone before the
    // configuration goes out of scope and lets go of its meshes.
    pmshElsewhere->rs_prf = nullptr;
    pmshElsewhere->rs_iID = -1;
  }
}

TEST(ModelStatisticsRowTest, TheSkeletonGivesOneItemPerLOD) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  CSkeleton *pskl = memNew<CSkeleton>();
  pskl->skl_aslodSkeletonLODs.New(1);
  pskl->skl_aslodSkeletonLODs[0].slod_fMaxDistance = 25.0f;
  for (INDEX i = 0; i < 30; i++) pskl->skl_aslodSkeletonLODs[0].slod_asbBones.Push(SkeletonBone());
  pmc->mc_psklSkeletion = pskl;
  const std::vector<std::string> astr = Columns(pmc->GetStatistics().rst_strValues);
  ASSERT_EQ(astr.size(), 16u);
  EXPECT_EQ(astr[12], "1");
  // The item holds the LOD index, the LOD's maximum distance in metres and its number of bones.
  EXPECT_EQ(astr[13], "[0:(25m)-30]");
}

TEST(ModelStatisticsRowTest, AnimationSetsCountInThousandsOfBytes) {
  msht_RegisterMetadata();
  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  Ptr<CAnimSet> pas = memNew<CAnimSet>();
  pmc->mc_pmahAnimHost->ah_aasiAnimSets.New(2);
  // Only the first of the two entries gets a set; the second stays empty on purpose.
  pmc->mc_pmahAnimHost->ah_aasiAnimSets[0].asi_pasAnimSet = pas;
  const std::vector<std::string> astr = Columns(pmc->GetStatistics().rst_strValues);
  ASSERT_EQ(astr.size(), 16u);
  // The empty entry resolves to nothing and is not counted.
  EXPECT_EQ(astr[14], "1");
  // Thousands, not units of 1024: a set of many animations makes the difference show in two decimals.
  for (INDEX i = 0; i < 200; i++) pas->as_canAnimations.Add(memNew<CAnimation>());
  const DOUBLE dBytes = DOUBLE(objGetMemorySize(pas.Get()));
  // Guards the check below: the two readings differ by about 0.0000234 per byte, so the set must
  // exceed roughly 2,130 bytes before they lie 0.05 apart, well beyond the tolerance of 0.006.
  ASSERT_GT(dBytes / 1000.0 - dBytes / 1024.0, 0.05);
  const std::vector<std::string> astrMany = Columns(pmc->GetStatistics().rst_strValues);
  // Rounding to two decimals can be off by 0.005, and the tolerance leaves a little room above
  // that.
  EXPECT_NEAR(std::stod(astrMany[15]), dBytes * 0.001, 0.006);
}

} // namespace
