// Loading macro programs: generated programs of 1,000 to 100,000 lines parsed, linked and written back. The
// time per line must not grow with the program; the scaling run prints the time per line at 100,000 lines
// over the time per line at 1,000 ("macro parse scaling: X"), which stays near 1 when loading is linear.

#include "engine/macro/MacroProgram.h"

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/Handle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

void SetUpMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    hdlStartup();
    return true;
  }();
  (void)s_bDone;
}

// Functions of twenty lines each, with assignments, conditions, loops, waits, calls and comments, until the
// text has the given number of lines.
std::string GenerateProgram(INDEX ctLines) {
  static const char *const astrBody[] = {
      "  // a comment",
      "  x=1+2*y",
      "  If (x<3 and y>=2) {",
      "    Print x-1",
      "  } else {",
      "    Print \"text\"",
      "  }",
      "  for (i=0; i<10; i=i+1) {",
      "    s=s+i",
      "  }",
      "  Wait (2.00 sec)",
      "  Wait (event(Obj.Hit))",
      "  Action Obj.Open(1,\"a\",-2)",
      "  Run Obj.Other",
      "  Send event Obj.Done",
      "  z=Obj.Get(3)",
  };
  constexpr INDEX CT_BODY = INDEX(sizeof(astrBody) / sizeof(astrBody[0]));
  std::string str;
  str.reserve(size_t(ctLines) * 24);
  INDEX ctWritten = 0;
  for (INDEX iFunction = 0; ctWritten < ctLines; iFunction++) {
    str += "Macro F" + std::to_string(iFunction) + " ?\n{\n";
    for (INDEX i = 0; i < CT_BODY; i++) str += std::string(astrBody[i]) + "\n";
    str += "}\n\n";
    ctWritten += CT_BODY + 4;
  }
  return str;
}

// The processor time of the calling thread: the machine is shared, and time spent waiting for a core is no
// part of the load.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Seconds to parse, link and write back the text once.
double TimeLoad(const std::string &strText) {
  const double fStart = ThreadSeconds();
  CMacroProgram mp;
  mp.ParseText(strText.c_str(), "Bench.mac");
  benchmark::DoNotOptimize(mp.mp_msProgramSource.msrc_strSource.ConstData());
  return ThreadSeconds() - fStart;
}

void ParseAndWriteBack(benchmark::State &state) {
  SetUpMetadata();
  const std::string strText = GenerateProgram(INDEX(state.range(0)));
  for (auto _ : state) {
    CMacroProgram mp;
    mp.ParseText(strText.c_str(), "Bench.mac");
    benchmark::DoNotOptimize(mp.mp_msProgramSource.msrc_strSource.ConstData());
  }
  state.counters["lines"] = double(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The best of a few runs per size, so that one slow run on a loaded machine does not decide the figure.
void ParseScaling(benchmark::State &state) {
  SetUpMetadata();
  const INDEX actLines[] = {1000, 10000, 100000};
  double afPerLine[3] = {};
  for (auto _ : state) {
    for (INDEX iSize = 0; iSize < 3; iSize++) {
      const std::string strText = GenerateProgram(actLines[iSize]);
      double fBest = 1e30;
      const INDEX ctRuns = iSize == 2 ? 3 : 10;
      for (INDEX iRun = 0; iRun < ctRuns; iRun++) fBest = std::min(fBest, TimeLoad(strText));
      afPerLine[iSize] = fBest / double(actLines[iSize]);
    }
  }
  const double fScaling = afPerLine[2] / afPerLine[0];
  state.counters["us_per_line_1k"] = afPerLine[0] * 1e6;
  state.counters["us_per_line_10k"] = afPerLine[1] * 1e6;
  state.counters["us_per_line_100k"] = afPerLine[2] * 1e6;
  state.counters["scaling"] = fScaling;
  std::printf("macro parse scaling: %.2f\n", fScaling);
}

} // namespace

BENCHMARK(ParseAndWriteBack)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseScaling)->Iterations(1)->Unit(benchmark::kSecond);
