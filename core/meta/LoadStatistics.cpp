/*
 * Measures a load by its duration and the bytes read, and turns the figures into one line of text.
 * Start records two stream counters and the time; a report getter subtracts these from fresh
 * readings and hands the differences to a formatter, which also accepts figures directly. The
 * counters are not tied to one stream, so a report covers whatever they counted since Start.
 */
#include "core/meta/LoadStatistics.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/Timer.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"

BOOL md_bReportReadStats = FALSE;

MD_MODULE("Core");
MD_VARIABLE_AS(md_bReportReadStats, "BOOL", MGF_COMPLETION);

namespace {

constexpr DOUBLE BYTES_PER_MEGABYTE = 1048576.0;

// The formatter prints FLOAT values (DOUBLE ones it does not).
struct CFigures {
  DOUBLE fg_dSeconds;
  DOUBLE fg_dEffectiveMB;
  DOUBLE fg_dDiskMB;
  // Zero elapsed time gives a rate of 0 instead of a division by zero; 6 MB in 1.5 seconds gives
  // 4.
  DOUBLE Rate(DOUBLE dMB) const { return fg_dSeconds > 0 ? dMB / fg_dSeconds : 0.0; }
};

CFigures FiguresOf(Time tmElapsed, ULONG ulEffectiveBytes, ULONG ulDiskBytes) {
  return CFigures{tmElapsed.GetSeconds(), DOUBLE(ulEffectiveBytes) / BYTES_PER_MEGABYTE,
                  DOUBLE(ulDiskBytes) / BYTES_PER_MEGABYTE};
}

} // namespace

CLoadStatistics *CLoadStatistics::Start() {
  CLoadStatistics *pls = memNew<CLoadStatistics>();
  pls->ls_ulDiskBytesAtStart = strmGetDiskBytesRead();
  pls->ls_ulEffectiveBytesAtStart = strmGetEffectiveBytesRead();
  // Read last, so the time spent fetching the counters is not measured.
  pls->ls_tmStart = timGetTime();
  return pls;
}

void CLoadStatistics::Destroy(CLoadStatistics *pls) { memDelete(pls); }

Time CLoadStatistics::GetElapsed() const { return timGetTime() - ls_tmStart; }

// The counters wrap around; their difference in 32 bits is still the bytes moved.
CString CLoadStatistics::GetShortReport() const {
  // A counter at 4294967000 on start and 704 now gives 1000; this holds while fewer than
  // 4294967296 bytes are moved in between.
  return ShortReport(GetElapsed(), strmGetEffectiveBytesRead() - ls_ulEffectiveBytesAtStart,
                     strmGetDiskBytesRead() - ls_ulDiskBytesAtStart);
}

CString CLoadStatistics::GetLongReport() const {
  return LongReport(GetElapsed(), strmGetEffectiveBytesRead() - ls_ulEffectiveBytesAtStart,
                    strmGetDiskBytesRead() - ls_ulDiskBytesAtStart);
}

CString CLoadStatistics::ShortReport(Time tmElapsed, ULONG ulEffectiveBytes, ULONG ulDiskBytes) {
  const CFigures fg = FiguresOf(tmElapsed, ulEffectiveBytes, ulDiskBytes);
  // For 2 seconds, 10485760 effective and 4194304 disk bytes, the figures are 10 MB, 5 MB/s and 2
  // MB/s.
  return strPrintF("%1 seconds, %2MB, %3MB/s (%4MB/s disk speed)", fmtSpec(FLOAT(fg.fg_dSeconds), ".2"),
                   fmtSpec(FLOAT(fg.fg_dEffectiveMB), ".1"), fmtSpec(FLOAT(fg.Rate(fg.fg_dEffectiveMB)), ".1"),
                   fmtSpec(FLOAT(fg.Rate(fg.fg_dDiskMB)), ".1"));
}

CString CLoadStatistics::LongReport(Time tmElapsed, ULONG ulEffectiveBytes, ULONG ulDiskBytes) {
  const CFigures fg = FiguresOf(tmElapsed, ulEffectiveBytes, ulDiskBytes);
  return strPrintF("%1 seconds, %2MB effective, %3MB disk, %4MB/s effective, %5MB/s disk speed",
                   fmtSpec(FLOAT(fg.fg_dSeconds), ".2"), fmtSpec(FLOAT(fg.fg_dEffectiveMB), ".1"), fmtSpec(FLOAT(fg.fg_dDiskMB), ".1"),
                   fmtSpec(FLOAT(fg.Rate(fg.fg_dEffectiveMB)), ".1"), fmtSpec(FLOAT(fg.Rate(fg.fg_dDiskMB)), ".1"));
}

void mdLogReadStatistics(const CString &strStreamName, Time tmElapsed, const CString &strReport) {
  // Exactly one second still goes to trace; a longer load is raised to info.
  const ULONG ulLevel = tmElapsed > Time::FromWholeSeconds(1) ? CMT_INFO : CMT_TRACE;
  conPrint(ulLevel, "%1: %2\n", strStreamName, strReport);
}
