/*
 * Calls the mac functions straight from C++ and compares their results with values worked out by
 * hand: integer and float arithmetic, angles, groups, and distances between placed things. The
 * last test goes through a parsed program and an interpreter instead, since what a failing call
 * does to the thread shows only there.
 */
#include "MacroTestSupport.h"

#include "core/resources/MetaHandle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MacroBuiltinsTest : public ::testing::Test {
protected:
  // gtest builds the fixture's members before it calls this, so the world and the things already
  // exist when mactSetUp runs; each test gets its own pair.
  void SetUp() override { mactSetUp(); }
  CMacroTestWorld mbt_tw;
  CMacroTestThings mbt_things;
};

TEST_F(MacroBuiltinsTest, IntegerAndFloatHelpers) {
  struct Case {
    INDEX iA, iB, iDiv, iMod;
  };
  // Quotients truncate toward zero and the remainder takes the dividend's sign: -7 is 2 * -3 - 1.
  // A zero divisor gives 0 for both, and so does the lowest INDEX over -1, whose true quotient
  // does not fit.
  const Case acases[] = {
      {7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {1, 0, 0, 0}, {INDEX(0x80000000), -1, 0, 0},
  };
  for (const Case &c : acases) {
    EXPECT_EQ(macDivI(c.iA, c.iB), c.iDiv) << c.iA << "/" << c.iB;
    EXPECT_EQ(macModI(c.iA, c.iB), c.iMod) << c.iA << "%" << c.iB;
  }
  EXPECT_EQ(macAbsF(-2.5f), 2.5f);
  EXPECT_EQ(macLenV3f(macV3f(3, 4, 0)), 5.0f);
  EXPECT_EQ(macGetY(macSetY(macV3f(1, 2, 3), 9)), 9.0f);
  const FLOAT f = macRnd();
  EXPECT_TRUE(f >= 0.0f && f < 1.0f);
}

TEST_F(MacroBuiltinsTest, AnglesComeBackThroughTheEulerConversion) {
  // Replacing heading 10 by 30 must leave pitch 20 alone; the conversion rounds, hence the
  // tolerances.
  const Quaternion4f q = macSetH(macQ(10, 20, 0), 30);
  EXPECT_NEAR(macGetH(q), 30.0f, 1e-3f);
  EXPECT_NEAR(macGetP(q), 20.0f, 1e-3f);
  const QuatVect qv = macSetV(macQV(q, macV3f(0, 0, 0)), macV3f(1, 2, 3));
  EXPECT_EQ(macGetV(qv).z, 3.0f);
}

TEST_F(MacroBuiltinsTest, GroupsCompareMembersAsObjects) {
  CMacroTestThing *p1 = mbt_things.New(1);
  CMacroTestThing *p2 = mbt_things.New(2);
  CMacroTestThing *p3 = mbt_things.New(3);
  CMacroTestThing *p4 = mbt_things.New(4);
  const CVariant vntGroup = CMacroTestThings::GroupOf({p1, p2, p3});
  EXPECT_EQ(macGetMembersCount(vntGroup), 3);
  // A lone handle counts as a group of one, a void value as an empty group.
  EXPECT_EQ(macGetMembersCount(CMacroTestThings::HandleOf(p1)), 1);
  EXPECT_EQ(macGetMembersCount(CVariant()), 0);
  EXPECT_EQ(macGetMemberIndex(vntGroup, p3), 2);
  EXPECT_EQ(macGetMemberIndex(vntGroup, p4), -1);
  EXPECT_FALSE(macIsMember(vntGroup, p4));
  // p2 is a member already, so the count stays 3.
  EXPECT_EQ(macGetMembersCount(macAddToGroup(vntGroup, CMacroTestThings::HandleOf(p2))), 3);
  const CVariant vntRemoved = macRemoveFromGroup(vntGroup, CMacroTestThings::HandleOf(p1));
  EXPECT_EQ(macGetMember(vntRemoved, 0).Get(), p3) << "the last member takes the freed place";
  EXPECT_EQ(macGetMember(vntRemoved, 1).Get(), p2);
  // Valid indices end at 2; index 3 must give a null handle and also log something.
  CLogWatch lw;
  EXPECT_TRUE(macGetMember(vntGroup, 3).IsNull());
  EXPECT_FALSE(lw.Texts().empty());
}

TEST_F(MacroBuiltinsTest, EntityDistancesAndAngles) {
  CMacroTestThing *pWatcher = mbt_things.New(1);
  CMacroTestThing *pAbove = mbt_things.New(2);
  CMacroTestThing *pAside = mbt_things.New(3);
  CMacroTestThing *pUnplaced = mbt_things.New(4);
  mbt_tw.tw_mapPlacements[pWatcher] = QuatVect::Identity();
  mbt_tw.tw_mapPlacements[pAbove] = {Quaternion4f::Identity(), {0, 10, 0}};
  mbt_tw.tw_mapPlacements[pAside] = {Quaternion4f::Identity(), {3, 4, 0}};
  const Vector3f vAngle = macGetViewAngle(pWatcher, pAbove);
  EXPECT_NEAR(vAngle.x, 0.0f, 1e-4f);
  EXPECT_NEAR(vAngle.y, 90.0f, 1e-3f);
  EXPECT_EQ(macGetDistance(pWatcher, pAside), 5.0f);
  // pUnplaced has no entry in the placement map, which is answered with -1.
  EXPECT_EQ(macGetDistance(pWatcher, pUnplaced), -1.0f);
  const Vector3f vRel = macGetRelDistance3D(pWatcher, pAside);
  EXPECT_EQ(vRel.x, 3.0f);
  EXPECT_EQ(vRel.y, 4.0f);
  // Seen from a watcher turned half round about +Y, the target's X is mirrored.
  mbt_tw.tw_mapPlacements[pWatcher] = {macQ(180, 0, 0), {0, 0, 0}};
  EXPECT_NEAR(macGetRelDistance3D(pWatcher, pAside).x, -3.0f, 1e-4f);
}

TEST_F(MacroBuiltinsTest, CallsThatFailYieldVoidAndTheThreadGoesOn) {
  // x holds 1 first, so a void x afterwards shows that the failed call overwrote it.
  auto pmp = mactParse(mactProgram({"x=1", "x=noSuchFunction(1)", "Print 5"}));
  CMacroInterpreter mi;
  CMacroThread *pmt = mi.StartFunction(pmp.get(), IDENT("Main"));
  CLogWatch lw;
  mi.RunAll();
  CVariant vnt;
  pmt->GetVariableValue(IDENT("x"), vnt);
  EXPECT_TRUE(vnt.IsVoid());
  EXPECT_EQ(mactPrints(lw), std::vector<std::string>{"5"});
}

} // namespace
