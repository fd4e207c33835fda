#pragma once
// What the remote-console tests share: the metadata registered once, message builders and readers, and a
// counter of code-guard reports.

#include "core/base/CodeGuard.h"
#include <gtest/gtest.h>
#include "core/base/String.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/network/RConTransport.h"

#include <ostream>
#include <string>
#include <vector>

inline void rcontRegisterOnce() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bDone;
}

// Counts the code-guard reports made while it lives; every call site may report again.
class CCodeGuardCount {
public:
  CCodeGuardCount() {
    Count() = 0;
    dbgRearmCodeGuards();
    cgc_pfOld = dbgSetCodeGuardHook([](const char *, int) { Count()++; });
  }
  ~CCodeGuardCount() { dbgSetCodeGuardHook(cgc_pfOld); }
  static int &Count() {
    static int s_ct = 0;
    return s_ct;
  }

private:
  FCodeGuardHook cgc_pfOld;
};

inline void rcontWriteCommand(CStream &strm, const char *strCommand) {
  strm.OpenMemory();
  strm.WriteULONG(RCM_COMMAND);
  CString(strCommand).Write(strm);
}

inline void rcontWriteBytes(CStream &strm, const std::string &strBytes) {
  strm.OpenMemory();
  if (!strBytes.empty()) strm.Write(strBytes.data(), SLONG(strBytes.size()));
}

inline std::string rcontReadBytes(CStream &strm) {
  const SQUAD sqSize = strm.GetSize();
  std::string str(size_t(sqSize), '\0');
  strm.SetPos(0);
  if (sqSize > 0) strm.Read(str.data(), SLONG(sqSize));
  return str;
}

// An output message as (level, text).
struct CRConOutput {
  ULONG ro_ulLevel;
  std::string ro_strText;
  bool operator==(const CRConOutput &) const = default;
};

inline void PrintTo(const CRConOutput &ro, std::ostream *pos) { *pos << ro.ro_ulLevel << ":\"" << ro.ro_strText << "\""; }

inline CRConOutput rcontReadOutput(CStream &strm) {
  strm.SetPos(0);
  EXPECT_EQ(strm.ReadULONG(), RCM_OUTPUT);
  CRConOutput ro;
  ro.ro_ulLevel = strm.ReadULONG();
  CString str;
  str.Read(strm);
  ro.ro_strText = str.ConstData();
  return ro;
}

#include "core/base/Timer.h"

// The clock that the engine's time reads, moved by the test. The timer is not initialised in these tests,
// so the time-stamp counter counts at 1 GHz.
class CFakeClock {
public:
  CFakeClock() {
    fc_tsSaved = timGetSources();
    CTimerSources ts = fc_tsSaved;
    ts.ts_pfReadTimeStamp = [] { return Ticks(); };
    timSetSources(ts);
    Ticks() = 1000 * SQUAD(1000000000);
  }
  ~CFakeClock() { timSetSources(fc_tsSaved); }
  CFakeClock(const CFakeClock &) = delete;
  CFakeClock &operator=(const CFakeClock &) = delete;
  void Advance(DOUBLE fSeconds) { Ticks() += SQUAD(fSeconds * 1e9); }
  static SQUAD &Ticks() {
    static SQUAD s_sq = 0;
    return s_sq;
  }

private:
  CTimerSources fc_tsSaved;
};
