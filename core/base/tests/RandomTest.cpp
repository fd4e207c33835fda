// The random generator and its table, against steps worked out by hand from the algorithm.

#include "core/base/MathFunctions.h"
#include "core/base/Random.h"

#include <gtest/gtest.h>

namespace {

// Every test sets the state it starts from and puts the one it found back.
class RandomTest : public ::testing::Test {
protected:
  void SetUp() override { mthGetRandomState(rt_ulOldA, rt_ulOldB); }
  void TearDown() override { mthSetRandomState(rt_ulOldA, rt_ulOldB); }

  ULONG rt_ulOldA = 0, rt_ulOldB = 0;
};

FLOAT Scaled(ULONG ul) {
  return FLOAT(DOUBLE(ul) / 4294967296.0);
}

} // namespace

TEST_F(RandomTest, StepsFromAKnownState) {
  struct Case {
    ULONG ulA, ulB; // state before the step
    ULONG ulOutput;
    ULONG ulNextA, ulNextB;
  };
  const Case cases[] = {
      // 1220703125 = 0x48C27395; bits 0 and 3 of b differ, so bit 31 is set.
      {1, 1, 0xC8C27395, 1220703125, 0x80000000},
      // 1220703125² mod 2^32 = 0x320334B9; bits 0 and 3 of b are both 0.
      {1220703125, 0x80000000, 0x720334B9, 0x320334B9, 0x40000000},
      // a = 0 stays 0, so the output is the shift register alone.
      {0, 0x12345678, 0x891A2B3C, 0, 0x891A2B3C},
      {0, 0x891A2B3C, 0xC48D159E, 0, 0xC48D159E},
      {0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    mthSetRandomState(c.ulA, c.ulB);
    EXPECT_EQ(c.ulOutput, mthRandomNext());
    ULONG ulA = 0, ulB = 0;
    mthGetRandomState(ulA, ulB);
    EXPECT_EQ(c.ulNextA, ulA);
    EXPECT_EQ(c.ulNextB, ulB);
  }
}

TEST_F(RandomTest, SeedingRule) {
  mthRandomSeed(0);
  ULONG ulA = 1, ulB = 1;
  mthGetRandomState(ulA, ulB);
  EXPECT_EQ(0u, ulA);
  EXPECT_EQ(0x12345678u, ulB);

  mthRandomSeed(1);
  mthGetRandomState(ulA, ulB);
  EXPECT_EQ(1220703125u, ulA);
  EXPECT_EQ(0x12345679u, ulB);
}

TEST_F(RandomTest, OutputsAsFloats) {
  struct Case {
    ULONG ulValue;
    FLOAT fExpected;
  };
  const Case cases[] = {
      {0, 0.0f},
      {0x80000000, 0.5f},
      {0x40000000, 0.25f},
      // From 2^32 − 2^7 upwards the product rounds to exactly 1.
      {0xFFFFFF80, 1.0f},
      {0xFFFFFFFF, 1.0f},
      {0xFFFFFF7F, 1.0f - 1.0f / 16777216.0f},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.fExpected, mthRandomToFloat(c.ulValue)) << std::hex << c.ulValue;
}

TEST_F(RandomTest, ScriptFunctionsStepTheGenerator) {
  mthSetRandomState(1, 1);
  EXPECT_EQ(SLONG(0xC8C27395), mthRndL());
  mthSetRandomState(1, 1);
  EXPECT_EQ(Scaled(0xC8C27395), mthRndF());
  EXPECT_EQ(Scaled(0x720334B9), mthRndF());
}

TEST_F(RandomTest, TableStoresTheThirdValueFirst) {
  mthSetRandomState(0, 0x12345678);
  mthFillRandomTable();
  // The first three outputs from this state are 0x891A2B3C, 0xC48D159E and 0xE2468ACF.
  const Vector3f &v = mthRandomTableEntry(0);
  EXPECT_EQ(Scaled(0xE2468ACF), v.x);
  EXPECT_EQ(Scaled(0xC48D159E), v.y);
  EXPECT_EQ(Scaled(0x891A2B3C), v.z);
  EXPECT_EQ(Scaled(0xE2468ACF), mthRandomTableValue(0));
  // Indices wrap at 1024.
  EXPECT_EQ(Scaled(0xE2468ACF), mthRandomTableValue(1024));
  EXPECT_EQ(mthRandomTableEntry(1023).x, mthRandomTableValue(-1));
}

TEST_F(RandomTest, TableLeavesTheGeneratorAfterItsLastStep) {
  mthSetRandomState(7, 9);
  for (INDEX i = 0; i < 3 * 1024; i++)
    mthRandomNext();
  ULONG ulA = 0, ulB = 0;
  mthGetRandomState(ulA, ulB);

  mthSetRandomState(7, 9);
  mthFillRandomTable();
  ULONG ulFilledA = 0, ulFilledB = 0;
  mthGetRandomState(ulFilledA, ulFilledB);
  EXPECT_EQ(ulA, ulFilledA);
  EXPECT_EQ(ulB, ulFilledB);
}
