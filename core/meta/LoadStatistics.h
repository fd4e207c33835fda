#pragma once
// Load statistics: how long a load took and how much data it moved, both as the bytes that streams delivered
// to their readers ("effective") and as the bytes read from disk. The figures are differences of the stream
// layer's process-wide counters, so a load measures everything read meanwhile, nested loads included.

#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"

// Whether the outermost read of a metadata file reports its figures; off by default.
extern BOOL md_bReportReadStats;

class CLoadStatistics {
public:
  ULONG ls_ulDiskBytesAtStart;
  ULONG ls_ulEffectiveBytesAtStart;
  Time ls_tmStart;

  // A record filled with the two counters and the clock; freed with Destroy.
  static CLoadStatistics *Start();
  static void Destroy(CLoadStatistics *pls);

  Time GetElapsed() const;
  // "%1 seconds, %2MB, %3MB/s (%4MB/s disk speed)".
  CString GetShortReport() const;
  // "%1 seconds, %2MB effective, %3MB disk, %4MB/s effective, %5MB/s disk speed".
  CString GetLongReport() const;

  // The two texts of given figures (a megabyte is 1,048,576 bytes; a rate over no time is 0).
  static CString ShortReport(Time tmElapsed, ULONG ulEffectiveBytes, ULONG ulDiskBytes);
  static CString LongReport(Time tmElapsed, ULONG ulEffectiveBytes, ULONG ulDiskBytes);
};

// Logs the short report of a read of a stream: at the info level when it took more than one second, else at
// the trace level.
void mdLogReadStatistics(const CString &strStreamName, Time tmElapsed, const CString &strReport);
