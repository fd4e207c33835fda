// A collision domain and its grid read back from a file: a sound one loads as it was saved; a damaged one
// (levels out of range, indices past the end, loops, free stacks that disagree with the tree, links that
// disagree with the hulls) loads without a crash or a hang, says what it found in one log line, and answers
// box and ray queries as a fresh grid with the same hulls does.

#include "core/base/DynamicContainer.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/CollisionGrid.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A test hull whose size is stored with it, so that a file brings back hulls of several levels.
class CSizedTestHull : public CTestHull {
  MD_DECLARE_CLASS(CSizedTestHull)
};

// What a file holds: the hulls (owned) and a domain in which they are registered.
struct CGridFileHolder {
  MD_DECLARE_STRUCT(CGridFileHolder)
public:
  CGridFileHolder() = default;
  CGridFileHolder(const CGridFileHolder &) = delete;
  CGridFileHolder &operator=(const CGridFileHolder &) = delete;
  ~CGridFileHolder() {
    // The domain first: its hulls forget it, and none then leaves it.
    mdtDeleteValue(CCollisionDomain::mdGetStaticType(), gfh_pcdDomain);
    for (CHull *phu : gfh_chuHulls) {
      const CMetaPointer mp = mdtGetMostDerived(phu->mdGetDataType(), phu);
      mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    }
  }
  CDynamicContainer<CHull> gfh_chuHulls;
  CCollisionDomain *gfh_pcdDomain = nullptr;
};

MD_MODULE("PhysicsTest");

MD_BEGIN_CLASS(CSizedTestHull, CTestHull, 1, MDO_CREATABLE)
  MD_MEMBER(th_vHalfSize, "100")
MD_END_CLASS();
MD_BEGIN_CLASS(CGridFileHolder, void, 1, MDO_CREATABLE)
  MD_MEMBER(gfh_chuHulls, "1").Flags(SMF_OWNED)
  MD_MEMBER(gfh_pcdDomain, "2").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

// The warnings about collision domains and grids among the lines that a watch saw.
std::vector<std::string> CollisionWarnings(const CLogWatch &lw) {
  std::vector<std::string> astr;
  for (const auto &line : lw.Find("Collision ")) {
    if (line.first == CMT_WARNING) astr.push_back(line.second);
  }
  return astr;
}

// (centre x, centre z, half size x, half size z): points, small boxes across cell lines, a quarter of the
// square, one over half of it (the root) and one outside the square (clamped into border cells).
struct HullPlace {
  FLOAT fX, fZ, fHalfX, fHalfZ;
};
const HullPlace g_ahp[] = {
    {0.25f, 0.25f, 0.0f, 0.0f},   {8.25f, 0.25f, 0.0f, 0.0f},    {3.0f, 0.0f, 2.0f, 1.0f},
    {-700.0f, 900.0f, 30.0f, 5.0f}, {512.0f, -512.0f, 500.0f, 500.0f}, {0.0f, 0.0f, 1100.0f, 5.0f},
    {2500.0f, -2500.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, 0.5f, 0.5f},   {1500.0f, 1500.0f, 0.5f, 0.5f},
};

std::string WriteGridHolder(CGridFileHolder &gfh) {
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, CGridFileHolder::mdGetStaticType(), &gfh);
  std::string str(size_t(strm.GetSize()), '\0');
  strm.SetPos(0);
  strm.Read(str.data(), SLONG(str.size()));
  return str;
}

CGridFileHolder *ReadGridHolder(const std::string &strFile) {
  CStream strm;
  strm.OpenMemory();
  strm.Write(strFile.data(), SLONG(strFile.size()));
  strm.SetPos(0);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pdtDataType != CGridFileHolder::mdGetStaticType()) return nullptr;
  return static_cast<CGridFileHolder *>(mp.mp_pObject);
}

// The first link of the node of a cell, the cell's first hull's first link and so on.
INDEX FirstLinkOf(const CCollisionGrid &cg, INDEX ix, INDEX iy, INDEX iLevel) {
  const INDEX iNode = cg.FindCell(ix, iy, iLevel);
  return iNode < 0 ? -1 : cg.cgd_agndNodes[iNode].gnd_iFirstLink;
}

void DeleteHolder(CGridFileHolder *pgfh) { mdtDeleteValue(CGridFileHolder::mdGetStaticType(), pgfh); }

// One damage done to a sound domain before it is written, and a piece of the one log line it must cause.
struct Damage {
  const char *strName;
  std::function<void(CCollisionDomain &cd, CGridFileHolder &gfh)> pfDamage;
  const char *strLogged;
};

class CollisionGridFileTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    dbgRearmCodeGuards();
  }

  // A holder with the hulls above registered in a domain of 12 levels over 4096 units.
  CGridFileHolder *NewHolder() {
    CGridFileHolder *pgfh = memNew<CGridFileHolder>();
    pgfh->gfh_pcdDomain = memNew<CCollisionDomain>();
    for (const HullPlace &hp : g_ahp) {
      CSizedTestHull *psth = memNew<CSizedTestHull>();
      psth->as_qvRelPlacement.v = {hp.fX, 0.0f, hp.fZ};
      psth->as_qvAbsPlacement.v = {hp.fX, 0.0f, hp.fZ};
      psth->th_vHalfSize = {hp.fHalfX, 1.0f, hp.fHalfZ};
      pgfh->gfh_chuHulls.Add(psth);
      pgfh->gfh_pcdDomain->AddHull(psth);
    }
    return pgfh;
  }

  // Box queries over the square and ray checks through it, as (query, hulls found) and (ray, hull hit).
  std::vector<std::string> Answers(CCollisionDomain &cd, const CGridFileHolder &gfh) {
    std::vector<std::string> astr;
    auto NameOf = [&](const CHull *phu) {
      for (INDEX i = 0; i < gfh.gfh_chuHulls.Count(); i++) {
        if (gfh.gfh_chuHulls[i] == phu) return std::to_string(i);
      }
      return phu == nullptr ? std::string("none") : std::string("?");
    };
    const Box3f abox[] = {
        Box3f::FromCorners({0, -5, 0}, {1, 5, 1}),          Box3f::FromCorners({8, -5, 0}, {9, 5, 1}),
        Box3f::FromCorners({-2000, -5, -2000}, {2000, 5, 2000}), Box3f::FromCorners({2400, -5, -2600}, {2600, 5, -2400}),
        Box3f::FromCorners({-800, -5, 850}, {-600, 5, 950}), Box3f::FromCorners({1499, -5, 1499}, {1501, 5, 1501}),
        Box3f::FromCorners({-3, -5, -3}, {-2, 5, -2}),
    };
    for (const Box3f &box : abox) {
      CStaticStackArray<CHull *> aphu;
      cd.cd_pcgCollisionGrid->GetCollisionHullsNearBox(aphu, &box);
      std::set<std::string> setNames;
      for (CHull *phu : aphu) setNames.insert(NameOf(phu));
      std::string str = "box:";
      for (const std::string &strName : setNames) str += " " + strName;
      astr.push_back(str);
    }
    // Rays along X at the height of the hulls, through rows that hold hulls, and one down onto a point.
    struct Ray {
      Vector3f vOrigin, vDir;
    };
    const Ray aray[] = {{{-2100, 0, 0.25f}, {1, 0, 0}}, {{2100, 0, 900}, {-1, 0, 0}}, {{-2100, 0, -1}, {1, 0, 0}},
                        {{1500, 50, 1500}, {0, -1, 0}}, {{2600, 0, -2600}, {-1, 0, 1}}};
    CCollisionDomain *pcdWorld = pw_pwo->wo_pcdCollision;
    pw_pwo->wo_pcdCollision = &cd;
    for (const Ray &ray : aray) {
      cldResetRay();
      const Vector3f vDir = mthSafeNormalize(ray.vDir);
      cldSetRay(ray.vOrigin.x, ray.vOrigin.y, ray.vOrigin.z, vDir.x, vDir.y, vDir.z);
      cldSetRayDistance(10000.0f);
      const BOOL bHit = cldCheckRay();
      astr.push_back("ray: " + NameOf(bHit ? cldGetRayHitHull() : nullptr));
    }
    cldResetRay();
    pw_pwo->wo_pcdCollision = pcdWorld;
    return astr;
  }
};

TEST_F(CollisionGridFileTest, ASoundDomainLoadsAsItWasSavedWithoutAWord) {
  CGridFileHolder *pgfhSource = NewHolder();
  const INDEX ctNodes = pgfhSource->gfh_pcdDomain->cd_pcgCollisionGrid->cgd_agndNodes.Count();
  const std::string strFile = WriteGridHolder(*pgfhSource);
  DeleteHolder(pgfhSource);

  CLogWatch lw;
  CGridFileHolder *pgfh = ReadGridHolder(strFile);
  ASSERT_NE(pgfh, nullptr);
  EXPECT_EQ(CollisionWarnings(lw), std::vector<std::string>());
  CCollisionDomain &cd = *pgfh->gfh_pcdDomain;
  EXPECT_EQ(cd.cd_pcgCollisionGrid->cgd_agndNodes.Count(), ctNodes);
  EXPECT_EQ(cd.cd_pcgCollisionGrid->FindFault(), CString());
  for (INDEX i = 0; i < cd.cd_chuHulls.Count(); i++) {
    EXPECT_EQ(cd.cd_chuHulls[i]->hu_pcdDomain, &cd);
    EXPECT_EQ(cd.cd_chuHulls[i]->hu_iDomainIndex, i);
  }
  // A loaded hull leaves the domain when it goes.
  CHull *phuFirst = pgfh->gfh_chuHulls[0];
  const CMetaPointer mp = mdtGetMostDerived(phuFirst->mdGetDataType(), phuFirst);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  pgfh->gfh_chuHulls.Remove(phuFirst);
  EXPECT_EQ(cd.cd_chuHulls.GetIndex(phuFirst), -1);
  EXPECT_EQ(cd.cd_pcgCollisionGrid->FindCell(2048, 2048, 12), -1) << "the path of its cell is freed";
  EXPECT_EQ(cd.cd_pcgCollisionGrid->FindFault(), CString());
  DeleteHolder(pgfh);
}

TEST_F(CollisionGridFileTest, ADamagedGridIsReportedOnceAndRebuiltFromTheHulls) {
  auto Grid = [](CCollisionDomain &cd) -> CCollisionGrid & { return *cd.cd_pcgCollisionGrid; };
  const Damage adm[] = {
      {"no levels", [&](CCollisionDomain &cd, CGridFileHolder &) { Grid(cd).cgd_iGridLevels = 0; },
       "the tree is deeper than its 0 levels"},
      {"25 levels", [&](CCollisionDomain &cd, CGridFileHolder &) { Grid(cd).cgd_iGridLevels = 25; },
       "25 levels are out of range"},
      {"negative levels", [&](CCollisionDomain &cd, CGridFileHolder &) { Grid(cd).cgd_iGridLevels = -3; },
       "-3 levels are out of range"},
      {"size not finite",
       [&](CCollisionDomain &cd, CGridFileHolder &) { Grid(cd).cgd_fGridWorldSize = std::numeric_limits<FLOAT>::infinity(); },
       "world size"},
      {"size that underflows",
       [&](CCollisionDomain &cd, CGridFileHolder &) { Grid(cd).cgd_fGridWorldSize = 1.4e-45f; },
       "world size"},
      {"child index past the end",
       [&](CCollisionDomain &cd, CGridFileHolder &) {
         CCollisionGrid &cg = Grid(cd);
         cg.cgd_agndNodes[cg.FindCell(2048, 2048, 12)].gnd_aiChild[3] = cg.cgd_agndNodes.Count() + 5;
       },
       "is out of range"},
      {"negative child index",
       [&](CCollisionDomain &cd, CGridFileHolder &) { Grid(cd).cgd_agndNodes[0].gnd_aiChild[1] = -7; },
       "child index -7 of node 0 is out of range"},
      {"child back to the root",
       [&](CCollisionDomain &cd, CGridFileHolder &) {
         CCollisionGrid &cg = Grid(cd);
         cg.cgd_agndNodes[cg.FindCell(2048, 2048, 12)].gnd_aiChild[0] = 0;
       },
       "node 0 is reached twice"},
      {"link that loops",
       [&](CCollisionDomain &cd, CGridFileHolder &) {
         CCollisionGrid &cg = Grid(cd);
         const INDEX iLink = FirstLinkOf(cg, 0, 0, 0);
         cg.cgd_aglnkLinks[iLink].glnk_iNextLink = iLink;
       },
       "is reached twice"},
      {"link index past the end",
       [&](CCollisionDomain &cd, CGridFileHolder &) {
         CCollisionGrid &cg = Grid(cd);
         cg.cgd_agndNodes[cg.FindCell(2048, 2048, 12)].gnd_iFirstLink = 1 << 30;
       },
       "is out of range"},
      {"free stack holds a node in use",
       [&](CCollisionDomain &cd, CGridFileHolder &) {
         CCollisionGrid &cg = Grid(cd);
         cg.cgd_aNodesFreeIndices.Push(cg.FindCell(2048, 2048, 12));
       },
       "is in use or listed twice"},
      {"free stack holds a link out of range",
       [&](CCollisionDomain &cd, CGridFileHolder &) { Grid(cd).cgd_aLinksFreeIndices.Push(-2); },
       "free link index -2 is out of range"},
      {"a node lost",
       [&](CCollisionDomain &cd, CGridFileHolder &) {
         CCollisionGrid &cg = Grid(cd);
         cg.cgd_aNodesFreeIndices.Resize(cg.cgd_aNodesFreeIndices.Count() - 1);
       },
       "is neither in use nor free"},
      {"link in use without a hull",
       [&](CCollisionDomain &cd, CGridFileHolder &) {
         CCollisionGrid &cg = Grid(cd);
         cg.cgd_aglnkLinks[FirstLinkOf(cg, 2056, 2048, 12)].glnk_pHull = nullptr;
       },
       "holds no hull"},
      {"hulls swapped between cells",
       [&](CCollisionDomain &cd, CGridFileHolder &) {
         CCollisionGrid &cg = Grid(cd);
         std::swap(cg.cgd_aglnkLinks[FirstLinkOf(cg, 2048, 2048, 12)].glnk_pHull,
                   cg.cgd_aglnkLinks[FirstLinkOf(cg, 2056, 2048, 12)].glnk_pHull);
       },
       "lists a hull outside its cells"},
      {"hull range beyond its level",
       [&](CCollisionDomain &, CGridFileHolder &gfh) { gfh.gfh_chuHulls[2]->hu_ix1 = 1 << 28; },
       "has cells that are not a range of its level"},
      {"hull range of the widest integers",
       [&](CCollisionDomain &, CGridFileHolder &gfh) {
         gfh.gfh_chuHulls[2]->hu_ix0 = std::numeric_limits<INDEX>::min();
         gfh.gfh_chuHulls[2]->hu_ix1 = std::numeric_limits<INDEX>::max();
       },
       "has cells that are not a range of its level"},
      {"hull missing from a cell",
       [&](CCollisionDomain &cd, CGridFileHolder &) {
         // The hull over half the square is the root's only one; its link is freed as a removal would.
         CCollisionGrid &cg = Grid(cd);
         const INDEX iLink = cg.cgd_agndNodes[0].gnd_iFirstLink;
         cg.cgd_agndNodes[0].gnd_iFirstLink = -1;
         cg.cgd_aglnkLinks[iLink] = CGridLink();
         cg.cgd_aLinksFreeIndices.Push(iLink);
       },
       "is missing from some of its cells"},
  };
  // What the hulls answer in a fresh domain, worked out once from a sound file's hulls.
  for (const Damage &dm : adm) {
    SCOPED_TRACE(dm.strName);
    CGridFileHolder *pgfhSource = NewHolder();
    dm.pfDamage(*pgfhSource->gfh_pcdDomain, *pgfhSource);
    const std::string strFile = WriteGridHolder(*pgfhSource);
    // The damaged source is not to be walked by its own hulls: the domain goes first and they forget it.
    DeleteHolder(pgfhSource);

    CLogWatch lw;
    CGridFileHolder *pgfh = ReadGridHolder(strFile);
    ASSERT_NE(pgfh, nullptr);
    const std::vector<std::string> astrWarnings = CollisionWarnings(lw);
    ASSERT_EQ(astrWarnings.size(), 1u);
    EXPECT_NE(astrWarnings[0].find(dm.strLogged), std::string::npos) << astrWarnings[0];
    for (INDEX i = 0; i < pgfh->gfh_chuHulls.Count(); i++) {
      static_cast<CTestHull *>(pgfh->gfh_chuHulls[i])->th_fRayRadius = 0.5f;
    }
    CCollisionDomain &cd = *pgfh->gfh_pcdDomain;
    const CCollisionGrid &cg = *cd.cd_pcgCollisionGrid;
    EXPECT_EQ(cg.FindFault(), CString());
    EXPECT_EQ(cg.FindRegistrationFault(cd.cd_chuHulls), CString());
    EXPECT_EQ(cd.cd_chuHulls.Count(), INDEX(std::size(g_ahp)));
    const std::vector<std::string> astrLoaded = Answers(cd, *pgfh);

    CCollisionDomain cdFresh;
    cdFresh.cd_pcgCollisionGrid->Initialize(cg.cgd_iGridLevels, cg.cgd_fGridWorldSize);
    for (CHull *phu : pgfh->gfh_chuHulls) cdFresh.cd_pcgCollisionGrid->AddHull(phu);
    EXPECT_EQ(astrLoaded, Answers(cdFresh, *pgfh));
    // The rebuilt grid is one that the hulls can leave: a removal in the loaded domain frees its cells.
    cdFresh.cd_pcgCollisionGrid->Initialize(cg.cgd_iGridLevels, cg.cgd_fGridWorldSize);
    for (CHull *phu : pgfh->gfh_chuHulls) cd.RemoveHull(phu);
    EXPECT_EQ(cg.cgd_aNodesFreeIndices.Count() + 1, cg.cgd_agndNodes.Count());
    EXPECT_EQ(cg.cgd_aLinksFreeIndices.Count(), cg.cgd_aglnkLinks.Count());
    DeleteHolder(pgfh);
  }
}

// A query marks the hulls it meets and clears only those marks: a mark that comes from the file is cleared
// by the read, or the hull would never be found again.
TEST_F(CollisionGridFileTest, AHullSavedMarkedAsTestedIsFoundAfterTheRead) {
  CGridFileHolder *pgfhSource = NewHolder();
  for (CHull *phu : pgfhSource->gfh_chuHulls) phu->hu_bHullTested = TRUE;
  const std::string strFile = WriteGridHolder(*pgfhSource);
  DeleteHolder(pgfhSource);
  CGridFileHolder *pgfh = ReadGridHolder(strFile);
  ASSERT_NE(pgfh, nullptr);
  CStaticStackArray<CHull *> aphu;
  const Box3f box = Box3f::FromCorners({0, -5, 0}, {1, 5, 1});
  pgfh->gfh_pcdDomain->cd_pcgCollisionGrid->GetCollisionHullsNearBox(aphu, &box);
  EXPECT_EQ(aphu.Count(), 5) << "hulls 0, 2, 4, 5 and 7 touch the unit square at the origin";
  DeleteHolder(pgfh);
}

// The answers themselves, worked by hand for the hulls above, so that a grid that loses hulls everywhere
// (and a fresh one with it) cannot pass.
TEST_F(CollisionGridFileTest, TheHullsAnswerAsWorkedByHand) {
  CGridFileHolder *pgfh = NewHolder();
  for (CHull *phu : pgfh->gfh_chuHulls) static_cast<CTestHull *>(phu)->th_fRayRadius = 0.5f;
  // Their cells: 0 [0,1]x[0,1] and 1 [8,9]x[0,1] (level 12); 2 X [0,8] by Z [-4,4] (four cells of level 10);
  // 3 [-768,-640]x[832,960] (level 6); 4 [0,1024]x[-1024,0] (level 2); 5 the root; 6 clamped into the corner
  // cell [2047,2048]x[-2048,-2047]; 7 [-2,0]x[-2,0] and 8 [1499,1501]x[1499,1501] (four cells of level 12 each).
  // A query reaches every cell that its rectangle touches, edges included.
  const std::vector<std::string> astrExpected = {
      "box: 0 2 4 5 7",         // (0..1, 0..1) touches 4 at Z = 0 and 7 at the origin
      "box: 1 2 4 5",           // (8..9, 0..1) touches 2 at X = 8
      "box: 0 1 2 3 4 5 7 8",   // all but the corner cell at X 2047
      "box: 5 6",               // outside the square, by the corner
      "box: 3 5",
      "box: 5 8",
      "box: 5 7",               // touches 7 at (-2, -2)
      // Spheres of radius 0.5 about the hulls' centres. Along Z = 0.25: 5 (about the origin) is met at
      // X = -0.433, before 0 at -0.25.
      "ray: 5",
      "ray: 3",
      "ray: 7",                 // along Z = -1: only 7 is within 0.5
      "ray: 8",                 // straight down onto it
      "ray: 6",                 // from outside the square: 6 at 100·√2 before 4 and 5 on the same line
  };
  EXPECT_EQ(Answers(*pgfh->gfh_pcdDomain, *pgfh), astrExpected);
  DeleteHolder(pgfh);
}

} // namespace
