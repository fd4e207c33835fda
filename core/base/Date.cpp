/*
 * Converts between time forms by way of one count, whole seconds since 1970. Calendar fields reach
 * that count through timDateToSeconds, which does its own day arithmetic, while the way back to
 * fields goes through the C runtime's gmtime_r and localtime_r. File times are shifted by the
 * epoch offset and then scaled from ticks to Time.
 */
#include "core/base/Date.h"

#include "core/base/String.h"
#include "core/base/Timer.h"

namespace {

constexpr SQUAD SECONDS_PER_DAY = 86400;
// 3000-12-31 23:59:59 UTC, the last second that the original C runtime breaks down.
constexpr SQUAD LAST_CONVERTIBLE_SECOND = 32535215999LL;
constexpr INDEX DAYS_BEFORE_MONTH[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool IsLeapYear(SQUAD sqYear) {
  return (sqYear % 4 == 0 && sqYear % 100 != 0) || sqYear % 400 == 0;
}

// Rounds towards minus infinity, where C++ division truncates towards zero: FloorDiv(-1, 12) is
// -1, not 0.
SQUAD FloorDiv(SQUAD a, SQUAD b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

bool IsConvertible(SQUAD sqSeconds) {
  return sqSeconds >= 0 && sqSeconds <= LAST_CONVERTIBLE_SECOND;
}

} // namespace

UQUAD timGetEpochFileTime() {
  // 369 years of 365 days plus 89 leap days make 134774 days.
  const SQUAD sqDays = SQUAD(1970 - 1601) * 365 + timLeapDaysBetween(1601, 1970);
  return UQUAD(sqDays * SECONDS_PER_DAY * 10000000);
}

Time timFileTimeToTime(UQUAD uqFileTime) {
  // For a file time before 1970 the unsigned difference wraps, and the cast makes it a negative
  // tick count.
  return timTicksToTime(SQUAD(uqFileTime - timGetEpochFileTime()), 10000000);
}

Time timGetSystemTime() {
  return timFileTimeToTime(timGetSources().ts_pfReadSystemFileTime());
}

INDEX timLeapDaysBetween(INDEX iFirstYear, INDEX iEndYear) {
  const INDEX from = iFirstYear, to = iEndYear;
  // (y + 3) / 4 counts the multiples of 4 below y, so 1970 to 1973 gives 494 - 493 = 1, for 1972.
  // An end year before the first gives a negative count, which timDateToSeconds needs for dates
  // before 1970.
  return ((to + 3) / 4 - (from + 3) / 4) - ((to + 99) / 100 - (from + 99) / 100) +
         ((to + 399) / 400 - (from + 399) / 400);
}

SQUAD timDateToSeconds(const tm &tmDate) {
  // A month out of range (a corrupt DOS date has month 0) carries into the year instead of indexing outside
  // the month table.
  const SQUAD sqYear = 1900 + SQUAD(tmDate.tm_year) + FloorDiv(tmDate.tm_mon, 12);
  // Month -1 becomes -1 + 12 = 11, December of the year before.
  const INDEX iMonth = INDEX(tmDate.tm_mon - FloorDiv(tmDate.tm_mon, 12) * 12);
  SQUAD sqDays = (sqYear - 1970) * 365 + timLeapDaysBetween(1970, INDEX(sqYear));
  // The month table is for a common year, and the leap day count stops before this year, so its
  // own 29 February is added from March on.
  sqDays += DAYS_BEFORE_MONTH[iMonth] + (iMonth >= 2 && IsLeapYear(sqYear) ? 1 : 0);
  sqDays += tmDate.tm_mday - 1;
  return sqDays * SECONDS_PER_DAY + SQUAD(tmDate.tm_hour) * 3600 + SQUAD(tmDate.tm_min) * 60 + tmDate.tm_sec;
}

tm timBreakDownUTC(SQUAD sqSeconds) {
  tm tmResult = {};
  if (!IsConvertible(sqSeconds)) return tmResult;
  const time_t tSeconds = time_t(sqSeconds);
  if (gmtime_r(&tSeconds, &tmResult) == nullptr) return tm{};
  return tmResult;
}

Time timUTCToLocal(Time tmUTC) {
  const SQUAD sqSeconds = tmUTC.GetWholeSeconds();
  if (!IsConvertible(sqSeconds)) return tmUTC;
  const time_t tSeconds = time_t(sqSeconds);
  struct tm tmLocal = {};
  if (localtime_r(&tSeconds, &tmLocal) == nullptr) return tmUTC;
  return {Time::FromWholeSeconds(timDateToSeconds(tmLocal)).value + SQUAD(tmUTC.GetFraction())};
}

CString timTimeToString(Time tmValue) {
  const struct tm tmDate = timBreakDownUTC(tmValue.GetWholeSeconds());
  return strPrintF("%1/%2/%3 %4:%5:%6", fmtSpec(SLONG(tmDate.tm_year + 1900), "04"),
                   fmtSpec(SLONG(tmDate.tm_mon + 1), "02"), fmtSpec(SLONG(tmDate.tm_mday), "02"),
                   fmtSpec(SLONG(tmDate.tm_hour), "02"), fmtSpec(SLONG(tmDate.tm_min), "02"),
                   fmtSpec(SLONG(tmDate.tm_sec), "02"));
}

Time timFromDosDateTime(ULONG ulDosDateTime) {
  const ULONG ulDate = ulDosDateTime >> 16;
  const ULONG ulTime = ulDosDateTime & 0xFFFF;
  tm tmDate = {};
  tmDate.tm_year = INDEX(80 + ((ulDate >> 9) & 0x7F));
  // DOS months count from 1, tm_mon from 0.
  tmDate.tm_mon = INDEX((ulDate >> 5) & 0x0F) - 1;
  tmDate.tm_mday = INDEX(ulDate & 0x1F);
  tmDate.tm_hour = INDEX(ulTime >> 11);
  tmDate.tm_min = INDEX((ulTime >> 5) & 0x3F);
  tmDate.tm_sec = INDEX(ulTime & 0x1F) * 2;
  return Time::FromWholeSeconds(timDateToSeconds(tmDate));
}
