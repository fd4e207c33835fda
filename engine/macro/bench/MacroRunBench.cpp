// Running macro programs: one function whose block holds 1,000 to 100,000 statements (assignments, conditions
// with a statement inside, comments), run by a host until the thread ends. The time per statement must not
// grow with the block; the scaling run prints the time per statement at 100,000 over the time at 1,000
// ("macro run scaling: X"), which stays near 1 when stepping through a block is linear.

#include "engine/macro/MacroInterpreter.h"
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

// "Macro Main" whose block holds the given number of statements, five kinds taking turns.
std::string GenerateProgram(INDEX ctStatements) {
  static const char *const astrStatements[] = {
      "  x=x+1\n",
      "  y=x*2-1\n",
      "  If (y>x) {\n    z=y-x\n  }\n",
      "  w=z+3\n",
      "  // a comment\n",
  };
  constexpr INDEX CT_KINDS = INDEX(sizeof(astrStatements) / sizeof(astrStatements[0]));
  std::string str = "Macro Main ?\n{\n  x=0\n";
  str.reserve(size_t(ctStatements) * 16);
  for (INDEX i = 1; i < ctStatements; i++) str += astrStatements[i % CT_KINDS];
  str += "}\n";
  return str;
}

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Seconds to run the program's Main to its end: the host runs its threads again while one is left (a run
// yields after a bounded number of statements).
double TimeRun(CMacroProgram &mp) {
  CMacroInterpreter mi;
  const double fStart = ThreadSeconds();
  CMacroThread *pmt = mi.StartFunction(&mp, IDENT("Main"));
  while (pmt != nullptr && !pmt->IsFinished()) mi.RunAll();
  const double fSeconds = ThreadSeconds() - fStart;
  CVariant vnt;
  if (pmt != nullptr) pmt->GetVariableValue(IDENT("x"), vnt);
  benchmark::DoNotOptimize(vnt);
  return fSeconds;
}

// A program on the engine heap held by a counted reference, as a host holds one.
Ptr<CMacroProgram> Parse(const std::string &strText) {
  Ptr<CMacroProgram> pmp = memNew<CMacroProgram>();
  pmp->ParseText(strText.c_str(), "Bench.mac");
  return pmp;
}

void RunBlock(benchmark::State &state) {
  SetUpMetadata();
  Ptr<CMacroProgram> pmp = Parse(GenerateProgram(INDEX(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(TimeRun(*pmp));
  state.counters["statements"] = double(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The best of a few runs per size, so that one slow run on a loaded machine does not decide the figure.
void RunScaling(benchmark::State &state) {
  SetUpMetadata();
  const INDEX actStatements[] = {1000, 10000, 100000};
  double afPerStatement[3] = {};
  for (auto _ : state) {
    for (INDEX iSize = 0; iSize < 3; iSize++) {
      Ptr<CMacroProgram> pmp = Parse(GenerateProgram(actStatements[iSize]));
      double fBest = 1e30;
      const INDEX ctRuns = iSize == 2 ? 3 : 10;
      for (INDEX iRun = 0; iRun < ctRuns; iRun++) fBest = std::min(fBest, TimeRun(*pmp));
      afPerStatement[iSize] = fBest / double(actStatements[iSize]);
    }
  }
  const double fScaling = afPerStatement[2] / afPerStatement[0];
  state.counters["us_per_statement_1k"] = afPerStatement[0] * 1e6;
  state.counters["us_per_statement_10k"] = afPerStatement[1] * 1e6;
  state.counters["us_per_statement_100k"] = afPerStatement[2] * 1e6;
  state.counters["scaling"] = fScaling;
  std::printf("macro run scaling: %.2f\n", fScaling);
}

} // namespace

BENCHMARK(RunBlock)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RunScaling)->Iterations(1)->Unit(benchmark::kSecond);
