// The collision grid: the cells of a box, registering, moving and removing hulls, the node and link free
// stacks, box queries, and seeded random sequences checked at every step against a brute-force model.

#include "core/base/CodeGuard.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/CollisionGrid.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Fixture with a grid of its own, so the tests can reach its node and link arrays directly. A test
// makes a hull with NewHull, registers it by hand, and after Place has to call UpdateHull before
// the grid knows of the move.
class CollisionGridTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    dbgRearmCodeGuards();
    // 4096 units over 12 levels makes the deepest cells 1 unit across, so their index is
    // floor(coordinate) + 2048. The expected cells in the tests below rest on these two numbers.
    cgt_cg.Initialize(12, 4096.0f);
  }
  void TearDown() override {
    for (CTestHull *pth : cgt_apth) memDeleteObject(pth);
    PhysicsWorldFixture::TearDown();
  }
  // A hull whose box runs from (x0, -1, z0) to (x1, 1, z1).
  CTestHull *NewHull(FLOAT x0, FLOAT z0, FLOAT x1, FLOAT z1) {
    CTestHull *pth = memNew<CTestHull>();
    cgt_apth.push_back(pth);
    Place(pth, x0, z0, x1, z1);
    return pth;
  }
  // Sets only the centre and the half size: corners (1, -1) and (5, 1) give centre (3, 0, 0) and
  // half size (2, 1, 1). A registered hull keeps its old cells until UpdateHull.
  static void Place(CTestHull *pth, FLOAT x0, FLOAT z0, FLOAT x1, FLOAT z1) {
    pth->as_qvAbsPlacement.v = {(x0 + x1) * 0.5f, 0.0f, (z0 + z1) * 0.5f};
    pth->th_vHalfSize = {(x1 - x0) * 0.5f, 1.0f, (z1 - z0) * 0.5f};
  }
  // The hulls that a cell's list holds, in list order.
  std::vector<CHull *> CellHulls(INDEX ix, INDEX iy, INDEX iLevel) const {
    std::vector<CHull *> aphu;
    const INDEX iNode = cgt_cg.FindCell(ix, iy, iLevel);
    if (iNode < 0) return aphu;
    for (INDEX i = cgt_cg.cgd_agndNodes[iNode].gnd_iFirstLink; i >= 0; i = cgt_cg.cgd_aglnkLinks[i].glnk_iNextLink) {
      aphu.push_back(cgt_cg.cgd_aglnkLinks[i].glnk_pHull);
    }
    return aphu;
  }
  // The box spans -5 to 5 in Y, but cells are cut from X and Z alone. The hulls come back in the
  // order the grid reports them, so callers sort or search.
  std::vector<CHull *> Query(FLOAT x0, FLOAT z0, FLOAT x1, FLOAT z1) {
    CStaticStackArray<CHull *> aphu;
    const Box3f box = Box3f::FromCorners({x0, -5, z0}, {x1, 5, z1});
    cgt_cg.GetCollisionHullsNearBox(aphu, &box);
    return std::vector<CHull *>(aphu.begin(), aphu.end());
  }

  CCollisionGrid cgt_cg;
  std::vector<CTestHull *> cgt_apth;
};

// Worked by hand for a square of 4096 units and 12 levels: a cell at level L is 4096 / 2^L across and column
// ix covers X from -2048 + ix · 4096 / 2^L.
TEST_F(CollisionGridTest, ABoxGoesToTheLevelAndCellsItsSizeAndPlaceGive) {
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    const char *strWhat;
    FLOAT x0, z0, x1, z1;
    INDEX iLevel, ix0, ix1, iy0, iy1;
  };
  // The iy columns come from Z. For the box from 1 to 5 in X, cells at level 10 are 4 across: (1 +
  // 2048) / 4 = 512.25 and (5 + 2048) / 4 = 513.25, so columns 512 and 513. The box outside the
  // square clamps to a point, hence level 12, and its X of 2048 would give index 4096, which is
  // held at 4095.
  const Case acases[] = {
      {"more than half across goes to the root", -1100, -5, 1100, 5, 0, 0, 0, 0, 0},
      {"exactly half across is level 1", -1024, -1, 1024, 1, 1, 0, 1, 0, 1},
      {"a point at the origin is at the deepest level", 0, 0, 0, 0, 12, 2048, 2048, 2048, 2048},
      {"a point off the origin", 10.5f, -20.25f, 10.5f, -20.25f, 12, 2058, 2058, 2027, 2027},
      {"3 units across is level 10", 100, 0, 103, 3, 10, 537, 537, 512, 512},
      {"a box over a cell border spans two columns", 1, -1, 5, 1, 10, 512, 513, 511, 512},
      {"outside the square is clamped into the border cell", 5000, -9000, 5001, -8999, 12, 4095, 4095, 0, 0},
      {"a coordinate that is not finite goes to the root", -fInf, 0, 1, 1, 0, 0, 0, 0, 0},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    const CGridRange gr = cgt_cg.GetRange(Box3f::FromCorners({c.x0, 0, c.z0}, {c.x1, 0, c.z1}));
    EXPECT_EQ(gr.gr_iLevel, c.iLevel);
    EXPECT_EQ(gr.gr_ix0, c.ix0);
    EXPECT_EQ(gr.gr_ix1, c.ix1);
    EXPECT_EQ(gr.gr_iy0, c.iy0);
    EXPECT_EQ(gr.gr_iy1, c.iy1);
  }
  // Only the level is checked, as the root has a single cell.
  const Box3f boxNaN = Box3f::FromCorners({std::nanf(""), 0, 0}, {1, 1, 1});
  EXPECT_EQ(cgt_cg.GetRange(boxNaN).gr_iLevel, 0);
}

TEST_F(CollisionGridTest, AHullIsListedInEveryCellOfItsRangeNewestFirst) {
  // 4 units across fits a level 10 cell exactly, yet the box straddles borders in both X and Z, so
  // it needs four links.
  CTestHull *pthA = NewHull(1, -1, 5, 1);
  CTestHull *pthB = NewHull(2, 0, 3, 0.5f);
  cgt_cg.AddHull(pthA);
  cgt_cg.AddHull(pthB);
  EXPECT_EQ(pthA->hu_iSubLevel, 10);
  EXPECT_EQ(pthA->hu_ix0, 512);
  EXPECT_EQ(pthA->hu_ix1, 513);
  EXPECT_EQ(pthA->hu_iy0, 511);
  EXPECT_EQ(pthA->hu_iy1, 512);
  for (INDEX ix = 512; ix <= 513; ix++) {
    for (INDEX iy = 511; iy <= 512; iy++) EXPECT_EQ(CellHulls(ix, iy, 10), std::vector<CHull *>{pthA});
  }
  // B (1 unit across, level 12) shares no cell list with A.
  EXPECT_EQ(pthB->hu_iSubLevel, 12);
  EXPECT_EQ(CellHulls(2050, 2048, 12), std::vector<CHull *>{pthB});
}

TEST_F(CollisionGridTest, MovingWithinTheSameCellsChangesNoLink) {
  CTestHull *pth = NewHull(1.25f, 1.25f, 1.75f, 1.75f);
  cgt_cg.AddHull(pth);
  const INDEX iNode = cgt_cg.FindCell(pth->hu_ix0, pth->hu_iy0, pth->hu_iSubLevel);
  const INDEX iLink = cgt_cg.cgd_agndNodes[iNode].gnd_iFirstLink;
  // 1.5 + 2048 floors to 2049 just as 1.25 + 2048 did, and the box is still at level 12, so the
  // range is unchanged and the same link must stay in place.
  Place(pth, 1.5f, 1.5f, 1.75f, 1.75f);
  cgt_cg.UpdateHull(pth);
  EXPECT_EQ(cgt_cg.cgd_agndNodes[iNode].gnd_iFirstLink, iLink);
  EXPECT_EQ(cgt_cg.cgd_aLinksFreeIndices.Count(), 15);
}

// The first link of a fresh grid is 0; if the old cell were left first, the new cell would reuse it.
TEST_F(CollisionGridTest, AOneCellMoveAddsTheNewCellBeforeLeavingTheOld) {
  CTestHull *pth = NewHull(0.25f, 0.25f, 0.75f, 0.75f); // level 12, cell (2048, 2048)
  cgt_cg.AddHull(pth);
  EXPECT_EQ(cgt_cg.cgd_agndNodes[cgt_cg.FindCell(2048, 2048, 12)].gnd_iFirstLink, 0);
  Place(pth, 1.25f, 0.25f, 1.75f, 0.75f); // one column on
  // Cells 2048 and 2049 share their parent, column 1024 at level 11. Adding first also keeps that
  // shared path occupied, where leaving first would empty it and free its nodes.
  cgt_cg.UpdateHull(pth);
  EXPECT_EQ(pth->hu_ix0, 2049);
  EXPECT_EQ(pth->hu_ix1, 2049);
  EXPECT_EQ(cgt_cg.cgd_agndNodes[cgt_cg.FindCell(2049, 2048, 12)].gnd_iFirstLink, 1);
  EXPECT_EQ(cgt_cg.FindCell(2048, 2048, 12), -1);
  // Guards the index Count() - 1 below. The vacated link 0 must lie on top of the stack, with its
  // hull pointer cleared.
  ASSERT_GT(cgt_cg.cgd_aLinksFreeIndices.Count(), 0);
  EXPECT_EQ(cgt_cg.cgd_aLinksFreeIndices[cgt_cg.cgd_aLinksFreeIndices.Count() - 1], 0);
  EXPECT_EQ(cgt_cg.cgd_aglnkLinks[0].glnk_pHull, nullptr);
}

TEST_F(CollisionGridTest, RemovingADeepCellsLastHullFreesItsPathUpToASharedNode) {
  CTestHull *pthA = NewHull(0.25f, 0.25f, 0.25f, 0.25f); // cell (2048, 2048) at level 12
  // 2048 and 2056 differ in bit 3, so their columns are both 128 at level 8 but 256 and 257 at
  // level 9.
  CTestHull *pthB = NewHull(8.25f, 0.25f, 8.25f, 0.25f); // cell (2056, 2048): shares the path down to level 8
  cgt_cg.AddHull(pthA);
  EXPECT_EQ(cgt_cg.cgd_aNodesFreeIndices.Count(), 16 - 13); // the root and twelve on the path
  cgt_cg.AddHull(pthB);
  // B's path leaves A's below level 8: four more nodes (levels 9 to 12), one more batch of 16.
  EXPECT_EQ(cgt_cg.cgd_agndNodes.Count(), 32);
  EXPECT_EQ(cgt_cg.cgd_aNodesFreeIndices.Count(), 32 - 17);
  // Frees A's four nodes from level 12 up to level 9 and stops at level 8, which still has B's
  // child: 17 nodes in use become 13.
  cgt_cg.RemoveHull(pthA);
  EXPECT_EQ(cgt_cg.cgd_aNodesFreeIndices.Count(), 32 - 13);
  EXPECT_EQ(cgt_cg.FindCell(2048, 2048, 12), -1);
  EXPECT_GE(cgt_cg.FindCell(2056 >> 4, 2048 >> 4, 8), 0);
  // The range from 0 to -1 is empty, so a loop over the cells of a removed hull does nothing, and
  // level -1 marks it as unregistered.
  EXPECT_EQ(pthA->hu_ix0, 0);
  EXPECT_EQ(pthA->hu_ix1, -1);
  EXPECT_EQ(pthA->hu_iSubLevel, -1);
  cgt_cg.RemoveHull(pthB);
  // The root stays in use even when the grid is empty, and the node array keeps its 32 entries, so
  // 31 are free.
  EXPECT_EQ(cgt_cg.cgd_aNodesFreeIndices.Count(), 31);
  for (INDEX i = 0; i < 4; i++) EXPECT_EQ(cgt_cg.cgd_agndNodes[0].gnd_aiChild[i], -1);
}

TEST_F(CollisionGridTest, AQueryFindsAFourCellHullOnceAndClearsTheMarks) {
  CTestHull *pthA = NewHull(1, -1, 5, 1);        // four cells at level 10
  CTestHull *pthB = NewHull(-1100, -5, 1100, 5); // the root
  CTestHull *pthC = NewHull(1500, 1500, 1501, 1501);
  cgt_cg.AddHull(pthA);
  cgt_cg.AddHull(pthB);
  cgt_cg.AddHull(pthC);
  // B sits at the root, which this query touches, so it is reported although it is far larger than
  // the rectangle; C, near (1500, 1500), is not.
  std::vector<CHull *> aphu = Query(-10, -10, 10, 10);
  std::sort(aphu.begin(), aphu.end());
  std::vector<CHull *> aphuExpected{pthA, pthB};
  std::sort(aphuExpected.begin(), aphuExpected.end());
  EXPECT_EQ(aphu, aphuExpected);
  // The marks that keep a four-cell hull from being reported twice must be down again when the
  // query returns.
  for (CTestHull *pth : cgt_apth) EXPECT_FALSE(pth->hu_bHullTested);
  // A rectangle that only touches a centre line reaches the quarters on both sides of it.
  CTestHull *pthEdge = NewHull(0.25f, 0.25f, 0.75f, 0.75f); // the cell from X = 0 to 1
  cgt_cg.AddHull(pthEdge);
  // The query ends at X = 0 and the hull's box begins at 0.25, so the boxes do not meet. The hull
  // is still expected because its cell starts at X = 0: a query answers by cells, and a caller
  // that needs real overlap must test the boxes itself.
  aphu = Query(-10, -10, 0, 10);
  EXPECT_NE(std::find(aphu.begin(), aphu.end(), pthEdge), aphu.end());
  // A query outside the square still reaches the border cells.
  CTestHull *pthBorder = NewHull(2047, 2047, 2048, 2048);
  cgt_cg.AddHull(pthBorder);
  // Clamping turns this rectangle into the corner point (2048, 2048), which touches cell 4095 in
  // both directions.
  aphu = Query(3000, 3000, 3100, 3100);
  EXPECT_NE(std::find(aphu.begin(), aphu.end(), pthBorder), aphu.end());
  EXPECT_EQ(std::find(aphu.begin(), aphu.end(), pthC), aphu.end());
}

TEST_F(CollisionGridTest, ALevelCountOrSizeOutOfRangeFallsBackToTheDefault) {
  struct Case {
    INDEX ctLevels;
    FLOAT fSize;
    INDEX ctLevelsExpected;
    FLOAT fSizeExpected;
  };
  // The two arguments fall back separately: 99 levels become 12 while the size 256 is kept, and a
  // size of 0 becomes 4096 while the 5 levels are kept.
  const Case acases[] = {
      {5, 256.0f, 5, 256.0f},
      {-1, 256.0f, 12, 256.0f},
      {99, 256.0f, 12, 256.0f},
      {5, 0.0f, 5, 4096.0f},
      {5, std::nanf(""), 5, 4096.0f},
  };
  for (const Case &c : acases) {
    CCollisionGrid cg;
    cg.Initialize(c.ctLevels, c.fSize);
    EXPECT_EQ(cg.cgd_iGridLevels, c.ctLevelsExpected);
    EXPECT_EQ(cg.cgd_fGridWorldSize, c.fSizeExpected);
    // The first batch of 16 nodes does not depend on the level count; one of them is the root.
    EXPECT_EQ(cg.cgd_agndNodes.Count(), 16);
    EXPECT_EQ(cg.cgd_aNodesFreeIndices.Count(), 15);
  }
}

// The brute-force model: the cells of a box worked out in doubles, the tree walked whole.
class CGridOracle {
public:
  explicit CGridOracle(const CCollisionGrid &cg) : go_cg(cg) {}

  // Expects finite coordinates, which is what RandomBox gives; the tests of infinite and NaN boxes
  // don't come through here.
  CGridRange Cells(const Box3f &box) const {
    const double fHalf = go_cg.cgd_fGridWorldSize / 2.0;
    // Maps the square to 0..1 and clamps first, so only the part of a box inside the square counts
    // towards its size.
    auto Norm = [&](double f) { return (std::clamp(f, -fHalf, fHalf) + fHalf) / (2.0 * fHalf); };
    const double e = std::max({Norm(box.x1) - Norm(box.x0), Norm(box.z1) - Norm(box.z0)});
    // The deepest level whose cell is at least as large as the box.
    INDEX iLevel = 0;
    while (iLevel < go_cg.cgd_iGridLevels && std::ldexp(1.0, -(iLevel + 1)) >= e) iLevel++;
    const INDEX n = INDEX(1) << iLevel;
    // A coordinate on the far edge gives s = 1 and floor(n) = n, one past the last cell, hence the
    // clamp to n - 1.
    auto Cell = [&](double s) { return std::clamp(INDEX(std::floor(s * n)), INDEX(0), n - 1); };
    return {Cell(Norm(box.x0)), Cell(Norm(box.x1)), Cell(Norm(box.z0)), Cell(Norm(box.z1)), iLevel};
  }

  // Checks the whole structure against the hulls that should be registered.
  void Check(const std::vector<CTestHull *> &apthIn) const {
    std::map<CHull *, std::set<std::tuple<INDEX, INDEX, INDEX>>> mapExpected;
    for (CTestHull *pth : apthIn) {
      Box3f box;
      pth->GetBoundingBox(&box);
      const CGridRange gr = Cells(box);
      ASSERT_EQ(pth->hu_iSubLevel, gr.gr_iLevel);
      ASSERT_EQ(pth->hu_ix0, gr.gr_ix0);
      ASSERT_EQ(pth->hu_ix1, gr.gr_ix1);
      ASSERT_EQ(pth->hu_iy0, gr.gr_iy0);
      ASSERT_EQ(pth->hu_iy1, gr.gr_iy1);
      for (INDEX ix = gr.gr_ix0; ix <= gr.gr_ix1; ix++) {
        for (INDEX iy = gr.gr_iy0; iy <= gr.gr_iy1; iy++) mapExpected[pth].insert({gr.gr_iLevel, ix, iy});
      }
    }
    std::map<CHull *, std::set<std::tuple<INDEX, INDEX, INDEX>>> mapFound;
    std::set<INDEX> setNodes, setLinks;
    Walk(0, 0, 0, 0, mapFound, setNodes, setLinks);
    // Comparing whole maps catches a missing entry as well as a stale one, such as a removed hull
    // still listed somewhere.
    ASSERT_EQ(mapFound, mapExpected);
    // Every node and link is either reachable or on its free stack, never both.
    std::set<INDEX> setFreeNodes(go_cg.cgd_aNodesFreeIndices.begin(), go_cg.cgd_aNodesFreeIndices.end());
    // A smaller set would mean that an index lies on the free stack twice and could be handed out
    // to two users.
    ASSERT_EQ(INDEX(setFreeNodes.size()), go_cg.cgd_aNodesFreeIndices.Count());
    ASSERT_EQ(INDEX(setFreeNodes.size() + setNodes.size()), go_cg.cgd_agndNodes.Count());
    for (INDEX i : setNodes) ASSERT_EQ(setFreeNodes.count(i), 0u);
    std::set<INDEX> setFreeLinks(go_cg.cgd_aLinksFreeIndices.begin(), go_cg.cgd_aLinksFreeIndices.end());
    ASSERT_EQ(INDEX(setFreeLinks.size()), go_cg.cgd_aLinksFreeIndices.Count());
    ASSERT_EQ(INDEX(setFreeLinks.size() + setLinks.size()), go_cg.cgd_aglnkLinks.Count());
    // This also keeps the free and reachable links apart, since Walk requires a hull in every link
    // it reaches.
    for (INDEX i : setFreeLinks) ASSERT_EQ(go_cg.cgd_aglnkLinks[i].glnk_pHull, nullptr);
  }

  // The hulls with a cell that the query rectangle, clamped into the square, touches.
  std::set<CHull *> Overlaps(const std::vector<CTestHull *> &apthIn, const Box3f &boxQuery) const {
    const double fHalf = go_cg.cgd_fGridWorldSize / 2.0;
    const double qx0 = std::clamp<double>(boxQuery.x0, -fHalf, fHalf);
    const double qx1 = std::clamp<double>(boxQuery.x1, -fHalf, fHalf);
    const double qz0 = std::clamp<double>(boxQuery.z0, -fHalf, fHalf);
    const double qz1 = std::clamp<double>(boxQuery.z1, -fHalf, fHalf);
    std::set<CHull *> setOut;
    for (CTestHull *pth : apthIn) {
      // Measures the hull's cells, not its box: cell 2048 at level 12 has side 1 and spans X from
      // 0 to 1. The comparisons below include equality, so touching an edge counts.
      const double fSide = 2.0 * fHalf / double(INDEX(1) << pth->hu_iSubLevel);
      const double cx0 = -fHalf + pth->hu_ix0 * fSide, cx1 = -fHalf + (pth->hu_ix1 + 1) * fSide;
      const double cz0 = -fHalf + pth->hu_iy0 * fSide, cz1 = -fHalf + (pth->hu_iy1 + 1) * fSide;
      if (qx0 <= cx1 && qx1 >= cx0 && qz0 <= cz1 && qz1 >= cz0) setOut.insert(pth);
    }
    return setOut;
  }

private:
  void Walk(INDEX iNode, INDEX iLevel, INDEX ix, INDEX iy,
            std::map<CHull *, std::set<std::tuple<INDEX, INDEX, INDEX>>> &mapFound, std::set<INDEX> &setNodes,
            std::set<INDEX> &setLinks) const {
    ASSERT_LE(iLevel, go_cg.cgd_iGridLevels);
    // Fails if a node is reached by two paths, which also stops the recursion on a cycle; the link
    // set does the same for the lists.
    ASSERT_TRUE(setNodes.insert(iNode).second);
    const CGridNode &gnd = go_cg.cgd_agndNodes[iNode];
    BOOL bHasSomething = gnd.gnd_iFirstLink >= 0;
    for (INDEX iLink = gnd.gnd_iFirstLink; iLink >= 0; iLink = go_cg.cgd_aglnkLinks[iLink].glnk_iNextLink) {
      ASSERT_TRUE(setLinks.insert(iLink).second);
      CHull *phu = go_cg.cgd_aglnkLinks[iLink].glnk_pHull;
      ASSERT_NE(phu, nullptr);
      ASSERT_TRUE(mapFound[phu].insert({iLevel, ix, iy}).second) << "a hull listed twice in one cell";
    }
    for (INDEX c = 0; c < 4; c++) {
      if (gnd.gnd_aiChild[c] < 0) continue;
      bHasSomething = TRUE;
      // Bit 0 of the child number picks the X half and bit 1 the Z half: child 3 of cell (1, 0) is
      // (3, 1).
      Walk(gnd.gnd_aiChild[c], iLevel + 1, 2 * ix + (c & 1), 2 * iy + (c >> 1), mapFound, setNodes, setLinks);
    }
    // The root may be empty; another node without links or children should have been freed with
    // its last hull.
    if (iNode != 0) {
      ASSERT_TRUE(bHasSomething) << "an empty node was kept";
    }
  }

  const CCollisionGrid &go_cg;
};

// Random boxes on a quarter-unit raster (exact in FLOAT), of mixed sizes, some reaching out of the square.
Box3f RandomBox(std::mt19937 &rng) {
  static const FLOAT afHalfSizes[] = {0.0f, 0.25f, 1.0f, 3.5f, 40.0f, 300.0f, 1024.0f, 1500.0f};
  std::uniform_int_distribution<int> distPos(-2600 * 4, 2600 * 4);
  std::uniform_int_distribution<int> distSize(0, int(std::size(afHalfSizes)) - 1);
  const FLOAT x = distPos(rng) * 0.25f, z = distPos(rng) * 0.25f;
  const FLOAT hx = afHalfSizes[distSize(rng)], hz = afHalfSizes[distSize(rng)];
  return Box3f::FromCorners({x - hx, -1, z - hz}, {x + hx, 1, z + hz});
}

TEST_F(CollisionGridTest, RandomSequencesKeepTheGridEqualToTheModel) {
  const unsigned aulSeeds[] = {1u, 7u, 1234u, 99991u};
  for (unsigned ulSeed : aulSeeds) {
    SCOPED_TRACE(testing::Message() << "seed " << ulSeed);
    CCollisionGrid cg;
    // Seed 7 runs a shallow tree whose smallest cells are 64 units across; seed 1234 runs a square
    // of 1024 units, so that many boxes lie partly or wholly outside it.
    cg.Initialize(ulSeed == 7u ? 6 : 12, ulSeed == 1234u ? 1024.0f : 4096.0f);
    const CGridOracle go(cg);
    std::mt19937 rng(ulSeed);
    std::vector<CTestHull *> apthIn, apthOut;
    // apthIn holds the registered hulls and apthOut the rest; a hull is in exactly one of them.
    // The fixture owns them all until TearDown.
    for (INDEX i = 0; i < 40; i++) apthOut.push_back(NewHull(0, 0, 0, 0));
    for (INDEX iStep = 0; iStep < 400; iStep++) {
      SCOPED_TRACE(testing::Message() << "step " << iStep);
      const int iOp = std::uniform_int_distribution<int>(0, 9)(rng);
      // With hulls in both lists, 0 to 3 adds, 4 to 7 moves and 8 or 9 removes. With none
      // registered the step adds whatever was drawn, and with none left to add, 0 to 3 moves
      // instead.
      if ((iOp < 4 || apthIn.empty()) && !apthOut.empty()) {
        CTestHull *pth = apthOut.back();
        apthOut.pop_back();
        const Box3f box = RandomBox(rng);
        Place(pth, box.x0, box.z0, box.x1, box.z1);
        cg.AddHull(pth);
        apthIn.push_back(pth);
      } else if (iOp < 8 && !apthIn.empty()) {
        CTestHull *pth = apthIn[std::uniform_int_distribution<size_t>(0, apthIn.size() - 1)(rng)];
        // Half the moves are small, so that most stay at their level.
        Box3f box;
        pth->GetBoundingBox(&box);
        if (iOp & 1) {
          // Up to 2 units along a diagonal, in quarter units so that the box stays exact in FLOAT.
          const FLOAT dx = std::uniform_int_distribution<int>(-8, 8)(rng) * 0.25f;
          Place(pth, box.x0 + dx, box.z0 - dx, box.x1 + dx, box.z1 - dx);
        } else {
          box = RandomBox(rng);
          Place(pth, box.x0, box.z0, box.x1, box.z1);
        }
        cg.UpdateHull(pth);
      } else if (!apthIn.empty()) {
        const size_t i = std::uniform_int_distribution<size_t>(0, apthIn.size() - 1)(rng);
        cg.RemoveHull(apthIn[i]);
        // Additions take from the back, so the hull removed last is the next one registered again,
        // which tests that removal left it reusable.
        apthOut.push_back(apthIn[i]);
        apthIn.erase(apthIn.begin() + i);
      }
      go.Check(apthIn);
      // Stops at the first bad step, since Overlaps and the later steps build on a grid that
      // passed Check.
      if (HasFatalFailure()) return;
      const Box3f boxQuery = RandomBox(rng);
      CStaticStackArray<CHull *> aphu;
      cg.GetCollisionHullsNearBox(aphu, &boxQuery);
      const std::set<CHull *> setFound(aphu.begin(), aphu.end());
      ASSERT_EQ(INDEX(setFound.size()), aphu.Count()) << "a hull reported twice";
      // Equality demands the exact set: a hull missed fails, and so does one whose cells the
      // clamped query doesn't touch.
      ASSERT_EQ(setFound, go.Overlaps(apthIn, boxQuery));
      for (CTestHull *pth : apthIn) ASSERT_FALSE(pth->hu_bHullTested);
    }
  }
}

TEST_F(CollisionGridTest, TheCurrentWorldsHullsNearABoxAndNoneWithoutAWorld) {
  CTestHull *pth = NewHull(1, 1, 2, 2);
  pth->Initialize(); // joins the current world's domain
  CStaticStackArray<CHull *> aphu;
  const Box3f box = Box3f::FromCorners({0, 0, 0}, {3, 3, 3});
  cldGetHullsNearBox(aphu, &box);
  ASSERT_EQ(aphu.Count(), 1);
  EXPECT_EQ(aphu[0], pth);
  wldSetCurrentWorld(nullptr);
  // The array is passed in still holding the hull from the first call; a count of 1 shows that
  // without a world nothing is added and nothing is cleared.
  cldGetHullsNearBox(aphu, &box);
  EXPECT_EQ(aphu.Count(), 1);
}

} // namespace
