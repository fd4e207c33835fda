#pragma once
// Dates: conversions between wall-clock Time (seconds since 1970-01-01 00:00:00 UTC in the high word), Win32
// file times, the DOS date-time words of ZIP archives and calendar text.

#include "core/base/Time.h"

#include <ctime>

class CString;

// The Win32 file time (100-ns ticks since 1601-01-01 00:00:00 UTC) of 1970-01-01 00:00:00.
UQUAD timGetEpochFileTime();
// A Win32 file time as wall-clock Time.
Time timFileTimeToTime(UQUAD uqFileTime);
// The current wall-clock time (UTC).
Time timGetSystemTime();

// The local wall-clock reading of a UTC time, in the same form (the whole seconds broken down as local time
// and rebuilt as if they were UTC; the fraction kept). A time that can't be broken down is returned as it is.
Time timUTCToLocal(Time tmUTC);
// "YYYY/MM/DD hh:mm:ss" of the whole seconds broken down as UTC; pass a timUTCToLocal result for local time.
CString timTimeToString(Time tmValue);
// A DOS date (high word: day bits 0-4, month bits 5-8, years since 1980 bits 9-15) and time (low word:
// seconds/2 bits 0-4, minute bits 5-10, hour bits 11-15), taken as UTC.
Time timFromDosDateTime(ULONG ulDosDateTime);

// Seconds since 1970 of a broken-down time taken as UTC (fields used: year since 1900, month 0-11, day 1-31,
// hour, minute, second). A month outside 0-11 carries into the year.
SQUAD timDateToSeconds(const tm &tmDate);
// The leap days in the years from the first year up to but not including the end year.
INDEX timLeapDaysBetween(INDEX iFirstYear, INDEX iEndYear);
// The UTC breakdown of a whole-second count; every field 0 for a time before 1970 or after the year 3000
// (the range the original C runtime converts), so such a time prints as 1900/01/00 00:00:00.
tm timBreakDownUTC(SQUAD sqSeconds);
