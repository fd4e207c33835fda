/*
 * Checks the compressor from zipGetCompressor: the destination room it asks for, a round trip
 * through Pack and Unpack, and the false result when either one fails.
 */
#include "core/io/Compressor.h"

#include "core/io/zipwriter/ZipWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CompressorTest, TheRoomNeededIsThirtyTwoAndATenthMore) {
  struct Case {
    SLONG slSource;
    SLONG slNeeded;
  };
  // The tenth is rounded down: 65536 + 6553 + 32 = 72121, while a source of 1 byte adds nothing to
  // the fixed 32.
  const Case cases[] = {{0, 32}, {1, 33}, {10, 43}, {1000, 1132}, {65536, 72121}};
  for (const Case &c : cases) EXPECT_EQ(zipGetCompressor().NeededDestinationSize(c.slSource), c.slNeeded) << c.slSource;
}

TEST(CompressorTest, PackedBlocksUnpackToTheSource) {
  const CCompressor &cmp = zipGetCompressor();
  for (const std::string &strSource : {std::string(), std::string("a"), zwMakeText(100000, 3)}) {
    const SLONG slSource = SLONG(strSource.size());
    std::vector<UBYTE> aubPacked(size_t(cmp.NeededDestinationSize(slSource)));
    // The size goes in as the room available and comes back as the bytes used, so it must be set
    // before each call.
    SLONG slPacked = SLONG(aubPacked.size());
    ASSERT_TRUE(cmp.Pack(strSource.data(), slSource, aubPacked.data(), &slPacked));
    EXPECT_LE(slPacked, SLONG(aubPacked.size()));

    // The spare byte gives the empty source a buffer too, and makes the room differ from the
    // source size, so the check of slUnpacked fails if Unpack leaves it unchanged.
    std::string strUnpacked(strSource.size() + 1, '\0');
    SLONG slUnpacked = SLONG(strUnpacked.size());
    ASSERT_TRUE(cmp.Unpack(aubPacked.data(), slPacked, strUnpacked.data(), &slUnpacked));
    EXPECT_EQ(slUnpacked, slSource);
    strUnpacked.resize(size_t(slUnpacked));
    EXPECT_EQ(strUnpacked, strSource);
  }
}

TEST(CompressorTest, TooLittleRoomAndDamagedDataFail) {
  const CCompressor &cmp = zipGetCompressor();
  const std::string strSource = zwMakeText(5000, 1);
  std::vector<UBYTE> aubPacked(16);
  SLONG slPacked = 16;
  EXPECT_FALSE(cmp.Pack(strSource.data(), SLONG(strSource.size()), aubPacked.data(), &slPacked));

  const std::string strDamaged(64, '\x55');
  std::vector<UBYTE> aubOut(1000);
  SLONG slOut = 1000;
  EXPECT_FALSE(cmp.Unpack(strDamaged.data(), SLONG(strDamaged.size()), aubOut.data(), &slOut));
}

} // namespace
