// The generic 2D grid: the cells and levels of boxes worked out by hand, the links and nodes that adding,
// moving and removing make and free, refused operations, and seeded sequences against a brute-force search.

#include "core/testing/LogWatch.h"
#include "engine/model/GenericGrid2D.h"
#include "engine/model/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>

namespace {

const FLOAT NaN = std::numeric_limits<FLOAT>::quiet_NaN();
const FLOAT INF = std::numeric_limits<FLOAT>::infinity();

std::vector<INDEX> Found(CGenericGrid2D &gg, const Box2f &box) {
  CStaticStackArray<INDEX> ai;
  gg.Query(ai, box);
  std::vector<INDEX> aiFound(ai.begin(), ai.end());
  std::sort(aiFound.begin(), aiFound.end());
  return aiFound;
}

INDEX UsedNodes(const CGenericGrid2D &gg) { return gg.gg_agnNodes.Count() - gg.gg_aiFreeNodes.Count(); }
INDEX UsedLinks(const CGenericGrid2D &gg) { return gg.gg_aglLinks.Count() - gg.gg_aiFreeLinks.Count(); }

TEST(GenericGrid2DTest, BoxesGetTheLevelWhereTheyTouchAtMostTwoCellsEachWay) {
  struct Case {
    Box2f box;
    INDEX ix0, ix1, iy0, iy1, iLevel;
  };
  // A new grid: 12 levels over 4096 units, a cell of level L is 4096 / 2^L wide; x maps to (x + 2048) / 4096.
  const Case cases[] = {
      // Extent 10 / 4096: -log2 = 8.68, level 8 of 16-unit cells; 0 maps to 0.5 · 256 = 128, 10 to 128.6.
      {{0, 0, 10, 10}, 128, 128, 128, 128, 8},
      // Extent 20 / 4096: level 7; -10 maps to 0.4976 · 128 = 63.7, 10 to 64.3.
      {{-10, -10, 10, 10}, 63, 64, 63, 64, 7},
      {{-2048, -2048, 2048, 2048}, 0, 0, 0, 0, 0},
      {{-INF, -INF, INF, INF}, 0, 0, 0, 0, 0},
      // No extent: at least 1 / 2^12, which gives level 11; 5 maps to 1026.5.
      {{5, 5, 5, 5}, 1026, 1026, 1026, 1026, 11},
      // Exactly a quarter of the side: level 1, not 2.
      {{0, 0, 1024, 1024}, 1, 1, 1, 1, 1},
      // Across the centre lines at level 1: 2 x 2 cells.
      {{-600, -600, 600, 600}, 0, 1, 0, 1, 1},
      // Far outside: clamped onto the border, the last cell of x and the first of y.
      {{3000, -5000, 3001, -4999}, 2047, 2047, 0, 0, 11},
      // Corners given the wrong way round are taken in order.
      {{10, 10, 0, 0}, 128, 128, 128, 128, 8},
      // A coordinate that is no number: the root.
      {{NaN, 0, 1, 1}, 0, 0, 0, 0, 0},
      {{0, 0, 1, NaN}, 0, 0, 0, 0, 0},
  };
  CGenericGrid2D gg;
  gg.Initialize(12, 4096.0f);
  for (const Case &c : cases) {
    const CGridEntry2D ge = gg.GetCellRange(c.box);
    const std::string strBox = std::to_string(c.box.x0) + " " + std::to_string(c.box.y0) + " " +
                               std::to_string(c.box.x1) + " " + std::to_string(c.box.y1);
    EXPECT_EQ(ge.ge_iSubLevel, c.iLevel) << strBox;
    EXPECT_EQ(ge.ge_ix0, c.ix0) << strBox;
    EXPECT_EQ(ge.ge_ix1, c.ix1) << strBox;
    EXPECT_EQ(ge.ge_iy0, c.iy0) << strBox;
    EXPECT_EQ(ge.ge_iy1, c.iy1) << strBox;
  }
  // A grid without levels below the root holds everything there.
  gg.Initialize(0, 100.0f);
  const CGridEntry2D ge = gg.GetCellRange({1, 1, 1, 1});
  EXPECT_EQ(ge.ge_iSubLevel, 0);
  EXPECT_EQ(ge.ge_ix1, 0);
}

TEST(GenericGrid2DTest, InitializeMakesTheRootOfAnEmptyGrid) {
  CGenericGrid2D gg;
  EXPECT_EQ(gg.gg_iGridLevels, 12);
  EXPECT_EQ(gg.gg_fGridWorldSize, 4096.0f);
  EXPECT_EQ(gg.gg_agnNodes.Count(), 0);
  EXPECT_TRUE(Found(gg, {-1, -1, 1, 1}).empty());
  {
    CLogWatch lw;
    EXPECT_EQ(gg.AddEntry({0, 0, 1, 1}), -1);
    EXPECT_EQ(lw.CountContaining("not been initialised"), 1);
  }
  gg.Initialize(12, 4096.0f);
  ASSERT_EQ(gg.gg_agnNodes.Count(), 16);
  // 15 free nodes, the lowest on top.
  const std::vector<INDEX> aiFree(gg.gg_aiFreeNodes.begin(), gg.gg_aiFreeNodes.end());
  EXPECT_EQ(aiFree, (std::vector<INDEX>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(gg.gg_aglLinks.Count(), 0);
  EXPECT_EQ(gg.gg_aglEntries.Count(), 0);
  EXPECT_EQ(gg.AddEntry({0, 0, 1, 1}), 0);
  EXPECT_EQ(gg.AddEntry({5, 5, 9, 9}), 1);
  // Initialising again discards every entry.
  gg.Initialize(8, 512.0f);
  EXPECT_EQ(gg.gg_aglEntries.Count(), 0);
  EXPECT_EQ(gg.gg_aglLinks.Count(), 0);
  EXPECT_EQ(UsedNodes(gg), 1);
  EXPECT_TRUE(Found(gg, {-1000, -1000, 1000, 1000}).empty());
  EXPECT_EQ(gg.AddEntry({0, 0, 1, 1}), 0);
}

TEST(GenericGrid2DTest, InitializeClampsItsSettings) {
  struct Case {
    INDEX ctLevels;
    FLOAT fSize;
    INDEX ctLevelsUsed;
    FLOAT fSizeUsed;
    int ctReports;
  };
  const Case cases[] = {
      {12, 100.0f, 12, 100.0f, 0}, {30, 1.0f, 30, 1.0f, 0},     {31, 100.0f, 30, 100.0f, 1},
      {-3, 100.0f, 0, 100.0f, 1},  {12, 0.0f, 12, 4096.0f, 1},  {12, -5.0f, 12, 4096.0f, 1},
      {12, NaN, 12, 4096.0f, 1},   {12, INF, 12, 4096.0f, 1},   {99, -INF, 30, 4096.0f, 2},
  };
  for (const Case &c : cases) {
    CLogWatch lw;
    CGenericGrid2D gg;
    gg.Initialize(c.ctLevels, c.fSize);
    EXPECT_EQ(gg.gg_iGridLevels, c.ctLevelsUsed) << c.ctLevels << " " << c.fSize;
    EXPECT_EQ(gg.gg_fGridWorldSize, c.fSizeUsed) << c.ctLevels << " " << c.fSize;
    EXPECT_EQ(lw.CountContaining("Grid "), c.ctReports) << c.ctLevels << " " << c.fSize;
    // The clamped grid works: the deepest box lands one level above the bottom.
    const INDEX iEntry = gg.AddEntry({0, 0, 0, 0});
    EXPECT_EQ(gg.gg_aglEntries[iEntry].ge_iSubLevel, c.ctLevelsUsed > 0 ? c.ctLevelsUsed - 1 : 0);
    EXPECT_EQ(Found(gg, {0, 0, 0, 0}), std::vector<INDEX>{iEntry});
  }
}

TEST(GenericGrid2DTest, ABoxAcrossTheCentreLinesIsLinkedIntoFourCellsAndFoundOnce) {
  CGenericGrid2D gg;
  gg.Initialize(12, 4096.0f);
  const INDEX iEntry = gg.AddEntry({-10, -10, 10, 10});
  // Cells 63 and 64 of level 7 lie under different halves of the root: four paths of seven nodes.
  EXPECT_EQ(UsedLinks(gg), 4);
  EXPECT_EQ(UsedNodes(gg), 1 + 4 * 7);
  for (INDEX ix : {63, 64}) {
    for (INDEX iy : {63, 64}) {
      const INDEX iNode = gtstNodeOfCell(gg, ix, iy, 7);
      ASSERT_NE(iNode, -1);
      EXPECT_EQ(gtstEntriesOfNode(gg, iNode), std::vector<INDEX>{iEntry});
    }
  }
  EXPECT_EQ(Found(gg, {-1, -1, 1, 1}), std::vector<INDEX>{iEntry});
  // Inside cell (64, 64), which spans 0 to 32, away from the box itself: found, the caller tests boxes.
  EXPECT_EQ(Found(gg, {20, 20, 21, 21}), std::vector<INDEX>{iEntry});
  EXPECT_TRUE(Found(gg, {40, 40, 41, 41}).empty());

  const INDEX iBig = gg.AddEntry({-600, -600, 600, 600});
  EXPECT_EQ(gg.gg_aglEntries[iBig].ge_iSubLevel, 1);
  for (INDEX ix : {0, 1}) {
    for (INDEX iy : {0, 1}) EXPECT_EQ(gtstEntriesOfNode(gg, gtstNodeOfCell(gg, ix, iy, 1)), std::vector<INDEX>{iBig});
  }
  EXPECT_EQ(Found(gg, {-1, -1, 1, 1}), (std::vector<INDEX>{iEntry, iBig}));
  EXPECT_EQ(gtstGridFault(gg), "");
}

TEST(GenericGrid2DTest, TheWholeSquareIsAtTheRootAndFoundEverywhere) {
  CGenericGrid2D gg;
  gg.Initialize(12, 4096.0f);
  const INDEX iWhole = gg.AddEntry({-2048, -2048, 2048, 2048});
  const INDEX iNaN = gg.AddEntry({NaN, NaN, NaN, NaN});
  const INDEX iSmall = gg.AddEntry({100, 100, 101, 101});
  EXPECT_EQ(gtstEntriesOfNode(gg, 0), (std::vector<INDEX>{iNaN, iWhole}));
  for (const Box2f &box : {Box2f{-2048, -2048, -2047, -2047}, Box2f{2047, 2047, 2048, 2048},
                           Box2f{9000, 9000, 9001, 9001}, Box2f{NaN, 0, 1, 1}}) {
    EXPECT_EQ(Found(gg, box), (std::vector<INDEX>{iWhole, iNaN})) << box.x0;
  }
  EXPECT_EQ(Found(gg, {100, 100, 100, 100}), (std::vector<INDEX>{iWhole, iNaN, iSmall}));
  gg.RemoveEntry(iNaN);
  EXPECT_EQ(gtstEntriesOfNode(gg, 0), std::vector<INDEX>{iWhole});
  EXPECT_EQ(gtstGridFault(gg), "");
}

TEST(GenericGrid2DTest, AQueryTouchingACentreLineReachesBothSides) {
  CGenericGrid2D gg;
  gg.Initialize(12, 4096.0f);
  // Cells of level 11 are 2 units wide: the left one spans -2 to 0, the right one 0 to 2.
  const INDEX iLeft = gg.AddEntry({-1, 0.5f, -1, 0.5f});
  const INDEX iRight = gg.AddEntry({1, 0.5f, 1, 0.5f});
  ASSERT_EQ(gg.gg_aglEntries[iLeft].ge_ix0, 1023);
  ASSERT_EQ(gg.gg_aglEntries[iRight].ge_ix0, 1024);
  struct Case {
    Box2f box;
    std::vector<INDEX> aiExpected;
  };
  const Case cases[] = {
      {{-0.5f, 0.2f, 0, 0.8f}, {iLeft, iRight}},
      {{0, 0.2f, 0.5f, 0.8f}, {iLeft, iRight}},
      {{-0.5f, 0.2f, -0.25f, 0.8f}, {iLeft}},
      {{0.25f, 0.2f, 0.5f, 0.8f}, {iRight}},
      {{0, 0, 0, 0}, {iLeft, iRight}},
      // The bottom of both cells is the line y = 0 too; above them, y = 2.
      {{-0.5f, -1, 0.5f, 0}, {iLeft, iRight}},
      {{-0.5f, 2.5f, 0.5f, 3}, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(Found(gg, c.box), c.aiExpected) << c.box.x0 << " " << c.box.y0;
}

TEST(GenericGrid2DTest, RemovingADeepCellsOnlyEntryFreesItsPathForReuse) {
  CGenericGrid2D gg;
  gg.Initialize(12, 4096.0f);
  const CGridSnapshot gsEmpty(gg);
  const INDEX iEntry = gg.AddEntry({5, 5, 5, 5});
  // The path of level 11 takes the lowest free nodes in order: node d at depth d.
  ASSERT_EQ(UsedNodes(gg), 12);
  for (INDEX iLevel = 1; iLevel <= 11; iLevel++) {
    EXPECT_EQ(gtstNodeOfCell(gg, 1026 >> (11 - iLevel), 1026 >> (11 - iLevel), iLevel), iLevel);
  }
  gg.RemoveEntry(iEntry);
  EXPECT_EQ(UsedNodes(gg), 1);
  EXPECT_EQ(UsedLinks(gg), 0);
  for (INDEX iChild : gg.gg_agnNodes[0].gn_aiChild) EXPECT_EQ(iChild, -1);
  // Freed deepest first, the path's nodes lie on the stack as they did before the entry came.
  const std::vector<INDEX> aiFree(gg.gg_aiFreeNodes.begin(), gg.gg_aiFreeNodes.end());
  EXPECT_EQ(aiFree, gsEmpty.gs_aiFreeNodes);
  // The same box again reuses them, the last freed first, and the entry and its link.
  EXPECT_EQ(gg.AddEntry({5, 5, 5, 5}), iEntry);
  for (INDEX iLevel = 1; iLevel <= 11; iLevel++) {
    EXPECT_EQ(gtstNodeOfCell(gg, 1026 >> (11 - iLevel), 1026 >> (11 - iLevel), iLevel), iLevel);
  }
  EXPECT_EQ(gg.gg_agnNodes[11].gn_iFirstLink, 0);
  EXPECT_EQ(gg.gg_aglLinks.Count(), 16);
  // A sibling keeps the shared part of the path when one of the two goes.
  const INDEX iSibling = gg.AddEntry({3, 5, 3, 5});
  gg.RemoveEntry(iEntry);
  EXPECT_EQ(UsedNodes(gg), 12);
  EXPECT_EQ(Found(gg, {3, 5, 3, 5}), std::vector<INDEX>{iSibling});
  EXPECT_EQ(gtstGridFault(gg), "");
}

TEST(GenericGrid2DTest, MovesRelinkOnlyTheCellsThatChange) {
  CGenericGrid2D gg;
  gg.Initialize(12, 4096.0f);
  gg.AddEntry({-300, -300, -200, -200});
  const INDEX iEntry = gg.AddEntry({0.5f, 0.5f, 1.5f, 1.5f});
  gg.AddEntry({700, 700, 900, 900});
  const CGridSnapshot gsBefore(gg);
  gg.MoveEntry(iEntry, {0.5f, 0.5f, 1.5f, 1.5f});
  EXPECT_TRUE(CGridSnapshot(gg) == gsBefore);
  // Within the same cell (0 to 2 on both axes, level 11): nothing changes.
  gg.MoveEntry(iEntry, {0.25f, 0.75f, 1.25f, 1.75f});
  EXPECT_TRUE(CGridSnapshot(gg) == gsBefore);
  // One cell to the right on the same level: one link goes, one comes.
  const INDEX ctLinks = UsedLinks(gg);
  gg.MoveEntry(iEntry, {2.5f, 0.5f, 3.5f, 1.5f});
  EXPECT_EQ(UsedLinks(gg), ctLinks);
  EXPECT_EQ(Found(gg, {2.1f, 0.6f, 2.2f, 0.7f}), std::vector<INDEX>{iEntry});
  EXPECT_TRUE(Found(gg, {0.1f, 0.6f, 0.2f, 0.7f}).empty());
  EXPECT_EQ(gtstGridFault(gg), "");
  // Grown into another level: the old path is pruned, four cells of level 7 are linked.
  gg.MoveEntry(iEntry, {-10, -10, 10, 10});
  EXPECT_EQ(gg.gg_aglEntries[iEntry].ge_iSubLevel, 7);
  EXPECT_EQ(UsedLinks(gg), ctLinks - 1 + 4);
  EXPECT_EQ(gtstNodeOfCell(gg, 1025, 1024, 11), -1);
  EXPECT_EQ(gtstGridFault(gg), "");
  // Shifted to column 64 alone on the same level: the links of the cells it keeps stay as they were.
  const INDEX iLinkLow = gg.gg_agnNodes[gtstNodeOfCell(gg, 64, 63, 7)].gn_iFirstLink;
  const INDEX iLinkHigh = gg.gg_agnNodes[gtstNodeOfCell(gg, 64, 64, 7)].gn_iFirstLink;
  gg.MoveEntry(iEntry, {10, -10, 30, 10});
  EXPECT_EQ(gg.gg_aglEntries[iEntry].ge_ix0, 64);
  EXPECT_EQ(gg.gg_aglEntries[iEntry].ge_ix1, 64);
  EXPECT_EQ(UsedLinks(gg), ctLinks - 1 + 2);
  EXPECT_EQ(gg.gg_agnNodes[gtstNodeOfCell(gg, 64, 63, 7)].gn_iFirstLink, iLinkLow);
  EXPECT_EQ(gg.gg_agnNodes[gtstNodeOfCell(gg, 64, 64, 7)].gn_iFirstLink, iLinkHigh);
  EXPECT_EQ(gtstNodeOfCell(gg, 63, 63, 7), -1);
  EXPECT_EQ(gtstGridFault(gg), "");
}

TEST(GenericGrid2DTest, IndicesThatAreNoLiveEntryAreRefused) {
  CGenericGrid2D gg;
  gg.Initialize(12, 4096.0f);
  gg.AddEntry({0, 0, 1, 1});
  const INDEX iRemoved = gg.AddEntry({5, 5, 9, 9});
  gg.AddEntry({-50, 3, -40, 7});
  gg.RemoveEntry(iRemoved);
  const CGridSnapshot gsBefore(gg);
  for (INDEX iEntry : {INDEX(-1), iRemoved, INDEX(3), INDEX(16), INDEX(1000000)}) {
    CLogWatch lw;
    gg.MoveEntry(iEntry, {10, 10, 20, 20});
    gg.RemoveEntry(iEntry);
    EXPECT_EQ(lw.CountContaining("can't be moved: it is not registered"), 1) << iEntry;
    EXPECT_EQ(lw.CountContaining("can't be removed: it is not registered"), 1) << iEntry;
    EXPECT_TRUE(CGridSnapshot(gg) == gsBefore) << iEntry;
  }
}

// Boxes on a grid of eighths of a unit (exact in floats), in and around a square of 64 units with 6
// levels, so that cells are shared, borders touched exactly and boxes clamped; a brute-force search over
// the live boxes says what each query must find.
TEST(GenericGrid2DTest, SeededSequencesAgreeWithABruteForceSearch) {
  for (unsigned uSeed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(uSeed);
    auto Coordinate = [&rng](INDEX iRange) {
      return FLOAT(std::uniform_int_distribution<INDEX>(-iRange * 8, iRange * 8)(rng)) / 8.0f;
    };
    auto RandomBox = [&]() {
      static const INDEX aiSizes[] = {0, 1, 4, 16, 64};
      const INDEX iSize = aiSizes[std::uniform_int_distribution<INDEX>(0, 4)(rng)];
      const FLOAT fX = Coordinate(40), fY = Coordinate(40);
      const FLOAT fW = FLOAT(std::uniform_int_distribution<INDEX>(0, iSize * 8)(rng)) / 8.0f;
      const FLOAT fH = FLOAT(std::uniform_int_distribution<INDEX>(0, iSize * 8)(rng)) / 8.0f;
      return Box2f{fX, fY, fX + fW, fY + fH};
    };
    CGenericGrid2D gg;
    gg.Initialize(6, 64.0f);
    std::map<INDEX, Box2f> mapLive;
    for (INDEX iStep = 0; iStep < 2000; iStep++) {
      const INDEX iOp = std::uniform_int_distribution<INDEX>(0, 99)(rng);
      auto AnyLive = [&]() {
        auto it = mapLive.begin();
        std::advance(it, std::uniform_int_distribution<size_t>(0, mapLive.size() - 1)(rng));
        return it->first;
      };
      if (iOp < 35 || mapLive.empty()) {
        const Box2f box = RandomBox();
        const INDEX iEntry = gg.AddEntry(box);
        ASSERT_EQ(mapLive.count(iEntry), 0u) << "seed " << uSeed << " step " << iStep;
        mapLive[iEntry] = box;
      } else if (iOp < 60) {
        const INDEX iEntry = AnyLive();
        const Box2f box = RandomBox();
        gg.MoveEntry(iEntry, box);
        mapLive[iEntry] = box;
      } else if (iOp < 75) {
        const INDEX iEntry = AnyLive();
        gg.RemoveEntry(iEntry);
        mapLive.erase(iEntry);
      } else {
        const Box2f boxQuery = RandomBox();
        CStaticStackArray<INDEX> ai;
        ai.Push(-7); // what the list held before is left alone
        gg.Query(ai, boxQuery);
        ASSERT_EQ(ai[0], -7);
        std::set<INDEX> setFound;
        for (INDEX i = 1; i < ai.Count(); i++) {
          ASSERT_TRUE(setFound.insert(ai[i]).second) << "entry " << ai[i] << " twice, seed " << uSeed;
          ASSERT_EQ(mapLive.count(ai[i]), 1u) << "entry " << ai[i] << " is not live, seed " << uSeed;
        }
        for (const auto &[iEntry, box] : mapLive) {
          const bool bOverlaps = box.x0 <= boxQuery.x1 && box.x1 >= boxQuery.x0 && box.y0 <= boxQuery.y1 &&
                                 box.y1 >= boxQuery.y0;
          if (bOverlaps) {
            ASSERT_EQ(setFound.count(iEntry), 1u) << "entry " << iEntry << " missed, seed " << uSeed << " step "
                                                  << iStep;
          }
        }
      }
      ASSERT_EQ(gtstGridFault(gg), "") << "seed " << uSeed << " step " << iStep;
    }
  }
}

} // namespace
