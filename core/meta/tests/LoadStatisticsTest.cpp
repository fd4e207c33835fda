// The load statistics' reports, and the platform names of finalised files.

#include "core/base/Console.h"
#include "core/meta/LoadStatistics.h"
#include "core/meta/PlatformNames.h"
#include "core/meta/tests/MetaTestSupport.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 2^32 units to the second.
Time Seconds(DOUBLE dSeconds) { return Time{SQUAD(dSeconds * 4294967296.0)}; }

// Sizes are passed in bytes, effective before disk, and a megabyte is 1048576 bytes: 524288 bytes
// in 0.25 s is 0.5 MB at 2.0 MB/s. The short form leaves out the disk size but still gives the
// disk rate.
TEST(LoadStatisticsTest, ReportsGiveSecondsMegabytesAndRates) {
  struct Case {
    DOUBLE dSeconds;
    ULONG ulEffective;
    ULONG ulDisk;
    const char *strShort;
    const char *strLong;
  };
  const Case cases[] = {
      // 3 MB in 2 s is 1.5 MB/s; 1 MB from disk in 2 s is 0.5 MB/s.
      {2.0, 3 * 1048576, 1048576, "2.00 seconds, 3.0MB, 1.5MB/s (0.5MB/s disk speed)",
       "2.00 seconds, 3.0MB effective, 1.0MB disk, 1.5MB/s effective, 0.5MB/s disk speed"},
      // The engine's formatter prints a zero as "0", whatever the precision.
      {0.25, 524288, 0, "0.25 seconds, 0.5MB, 2.0MB/s (0MB/s disk speed)",
       "0.25 seconds, 0.5MB effective, 0MB disk, 2.0MB/s effective, 0MB/s disk speed"},
      // No time has passed: no rate rather than a division by zero.
      {0.0, 1048576, 1048576, "0 seconds, 1.0MB, 0MB/s (0MB/s disk speed)",
       "0 seconds, 1.0MB effective, 1.0MB disk, 0MB/s effective, 0MB/s disk speed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strShort);
    EXPECT_STREQ(CLoadStatistics::ShortReport(Seconds(c.dSeconds), c.ulEffective, c.ulDisk).ConstData(), c.strShort);
    EXPECT_STREQ(CLoadStatistics::LongReport(Seconds(c.dSeconds), c.ulEffective, c.ulDisk).ConstData(), c.strLong);
  }
}

// The limit is exclusive: exactly one second is still logged as a trace, 1.01 seconds as
// information.
TEST(LoadStatisticsTest, AReadOfMoreThanOneSecondIsLoggedAsInformation) {
  struct Case {
    Time tmElapsed;
    ULONG ulLevel;
  };
  const Case cases[] = {
      {Time::FromWholeSeconds(1), CMT_TRACE},
      {Seconds(1.01), CMT_INFO},
      {Seconds(0.2), CMT_TRACE},
  };
  for (const Case &c : cases) {
    // Each case makes its own watch before logging, so that the message is written while the watch
    // exists.
    CLogWatch cr;
    mdLogReadStatistics("Data/Level.rsc", c.tmElapsed, "figures");
    EXPECT_TRUE(cr.Has(c.ulLevel, "Data/Level.rsc: figures\n")) << c.tmElapsed.GetSeconds();
  }
}

// The real clock is used here, so only the sign and the fixed text are checked; zero is allowed
// because the clock may not have moved on yet.
TEST(LoadStatisticsTest, AStartedRecordMeasuresFromItsStart) {
  CLoadStatistics *pls = CLoadStatistics::Start();
  ASSERT_NE(pls, nullptr);
  EXPECT_GE(pls->GetElapsed().value, 0);
  // The text is copied because the report is a temporary, and its character pointer would not
  // outlive this statement.
  const std::string strReport = pls->GetShortReport().ConstData();
  EXPECT_NE(strReport.find(" seconds, "), std::string::npos);
  CLoadStatistics::Destroy(pls);
}

TEST(PlatformNamesTest, PlatformSetsAreNamedByTheirBits) {
  struct Case {
    ULONG ulPlatforms;
    const char *strNames;
  };
  // Bit 1 is the PC and bit 2 the Xbox. Unknown bits are dropped if a known one is set, so 7 reads
  // like 3; the unknown name appears only when no known bit is left, as for 0 and 4.
  const Case cases[] = {
      {1, "PLA_PC"}, {2, "PLA_XBOX"}, {3, "PLA_PC,PLA_XBOX"}, {0, "<unknown_platform>"}, {4, "<unknown_platform>"},
      {7, "PLA_PC,PLA_XBOX"},
  };
  for (const Case &c : cases) EXPECT_STREQ(mdGetPlatformNames(c.ulPlatforms).ConstData(), c.strNames) << c.ulPlatforms;
}

TEST(PlatformNamesTest, OnlyTheXboxNamesOggFilesAsWma) {
  struct Case {
    INDEX ePlatform;
    const char *strName;
    const char *strStored;
  };
  // The extension is matched in either case and always replaced by a lower-case one. A name that
  // is just "ogg", without a dot, has no extension and stays as it is.
  const Case cases[] = {
      {2, "Sounds/Boom.ogg", "Sounds/Boom.wma"}, {2, "Sounds/Boom.OGG", "Sounds/Boom.wma"},
      {1, "Sounds/Boom.ogg", "Sounds/Boom.ogg"}, {2, "Sounds/Boom.wav", "Sounds/Boom.wav"},
      {2, "ogg", "ogg"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(mdGetPlatformFileName(c.ePlatform, c.strName).ConstData(), c.strStored) << c.strName;
  }
}

} // namespace
