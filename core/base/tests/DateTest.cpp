// Date conversions against calendar values worked out by hand.

#include "core/base/Date.h"
#include "core/base/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr SQUAD ONE_SECOND = SQUAD(1) << 32;

tm MakeDate(INDEX iYear, INDEX iMonth, INDEX iDay, INDEX iHour = 0, INDEX iMinute = 0, INDEX iSecond = 0) {
  tm tmDate = {};
  tmDate.tm_year = iYear - 1900;
  tmDate.tm_mon = iMonth - 1;
  tmDate.tm_mday = iDay;
  tmDate.tm_hour = iHour;
  tmDate.tm_min = iMinute;
  tmDate.tm_sec = iSecond;
  return tmDate;
}

// Sets the time zone for one test and puts the old one back.
class CTimeZone {
public:
  explicit CTimeZone(const char *strZone) {
    const char *strOld = std::getenv("TZ");
    tz_bHadOld = strOld != nullptr;
    if (tz_bHadOld) tz_strOld = strOld;
    setenv("TZ", strZone, 1);
    tzset();
  }
  ~CTimeZone() {
    if (tz_bHadOld) {
      setenv("TZ", tz_strOld.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  CTimeZone(const CTimeZone &) = delete;
  CTimeZone &operator=(const CTimeZone &) = delete;

private:
  bool tz_bHadOld = false;
  std::string tz_strOld;
};

} // namespace

TEST(DateTest, LeapDays) {
  struct Case {
    INDEX iFrom, iTo, ctExpected;
  };
  const Case cases[] = {
      {1970, 2001, 8},                   // 1972 ... 2000
      {1900, 1901, 0},                   // a century year is not a leap year
      {2100, 2101, 0},  {2000, 2001, 1}, // unless it divides by 400
      {1600, 1601, 1},  {1970, 1970, 0},
      {1601, 1970, 89}, {1970, 1968, -1}, // backwards: the leap day of 1968 counts negative
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.ctExpected, timLeapDaysBetween(c.iFrom, c.iTo)) << c.iFrom << "-" << c.iTo;
}

TEST(DateTest, DateToSeconds) {
  struct Case {
    tm tmDate;
    SQUAD sqExpected;
  };
  const Case cases[] = {
      {MakeDate(1970, 1, 1), 0},
      {MakeDate(1970, 1, 2, 1, 1, 1), 86400 + 3661},
      {MakeDate(1980, 1, 1), 315532800}, // 3652 days
      {MakeDate(1999, 12, 31, 23, 59, 59), 946684799},
      {MakeDate(2000, 2, 29), 951782400}, // 11016 days
      {MakeDate(2000, 3, 1), 951868800},
      {MakeDate(2005, 3, 7, 14, 5, 8), 1110204308},
      {MakeDate(2038, 1, 19, 3, 14, 8), 2147483648LL}, // one past the largest 32-bit count
      {MakeDate(2100, 3, 1), 4107542400LL},            // 2100 has no 29 February
      // A month outside 0-11 carries into the year: month 0 of 1980 is December 1979, and its day 0 the last
      // day of November.
      {MakeDate(1980, 0, 0), 312768000},
      {MakeDate(1979, 13, 1), 315532800},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.sqExpected, timDateToSeconds(c.tmDate))
        << c.tmDate.tm_year + 1900 << "-" << c.tmDate.tm_mon + 1 << "-" << c.tmDate.tm_mday;
  }
}

TEST(DateTest, DosDateTimeWords) {
  struct Case {
    ULONG ulDosDateTime;
    SQUAD sqExpectedSeconds;
  };
  const Case cases[] = {
      {0x00210000, 315532800}, // 1980-01-01 00:00:00
      {0x326770A4,
       1110204308}, // 2005-03-07 14:05:08: date (25 << 9 | 3 << 5 | 7), time (14 << 11 | 5 << 5 | 4)
      {0x285D0000, 951782400},  // 2000-02-29: date (20 << 9 | 2 << 5 | 29)
      {0x739FBF7D, 2145916798}, // 2037-12-31 23:59:58
      {0x00000000, 312768000},  // an empty word: "month 0, day 0" of 1980, no crash
  };
  for (const Case &c : cases) {
    const Time tm = timFromDosDateTime(c.ulDosDateTime);
    EXPECT_EQ(c.sqExpectedSeconds, tm.GetWholeSeconds()) << std::hex << c.ulDosDateTime;
    EXPECT_EQ(0u, tm.GetFraction());
  }
}

TEST(DateTest, TimeToString) {
  struct Case {
    SQUAD sqValue;
    const char *strExpected;
  };
  const Case cases[] = {
      {0, "1970/01/01 00:00:00"},
      {1110204309 * ONE_SECOND + ONE_SECOND / 2, "2005/03/07 14:05:09"}, // the fraction is ignored
      {951782400 * ONE_SECOND, "2000/02/29 00:00:00"},
      {2147483647LL * ONE_SECOND, "2038/01/19 03:14:07"}, // the last second a Time holds
      // Before 1970 the breakdown is all zeros.
      {-1, "1900/01/00 00:00:00"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(c.strExpected, timTimeToString(Time{c.sqValue}).ConstData());
}

TEST(DateTest, BreakDownOutOfRangeIsZero) {
  const tm tmDate = timBreakDownUTC(-86400);
  EXPECT_EQ(0, tmDate.tm_year);
  EXPECT_EQ(0, tmDate.tm_mon);
  EXPECT_EQ(0, tmDate.tm_mday);
  EXPECT_EQ(0, tmDate.tm_hour);
  const tm tmLast = timBreakDownUTC(32535215999LL); // 3000-12-31 23:59:59
  EXPECT_EQ(1100, tmLast.tm_year);
  EXPECT_EQ(59, tmLast.tm_sec);
  EXPECT_EQ(0, timBreakDownUTC(32535216000LL).tm_year);
  const tm tmEpoch = timBreakDownUTC(0);
  EXPECT_EQ(70, tmEpoch.tm_year);
  EXPECT_EQ(1, tmEpoch.tm_mday);
}

TEST(DateTest, UTCToLocalShiftsTheWholeSecondsAndKeepsTheFraction) {
  {
    CTimeZone tz("TLM-1"); // one hour east of UTC, no daylight saving
    EXPECT_EQ(3600 * ONE_SECOND + 12345, timUTCToLocal(Time{12345}).value);
    EXPECT_STREQ("2005/03/07 15:05:08",
                 timTimeToString(timUTCToLocal(Time{1110204308 * ONE_SECOND})).ConstData());
  }
  {
    CTimeZone tz("TLM+5");
    EXPECT_EQ((86400 - 5 * 3600) * ONE_SECOND, timUTCToLocal(Time{86400 * ONE_SECOND}).value);
  }
  {
    CTimeZone tz("UTC0");
    EXPECT_EQ(1110204308 * ONE_SECOND + 7, timUTCToLocal(Time{1110204308 * ONE_SECOND + 7}).value);
    // A time that can't be broken down comes back unchanged.
    EXPECT_EQ(-5 * ONE_SECOND, timUTCToLocal(Time{-5 * ONE_SECOND}).value);
  }
}
