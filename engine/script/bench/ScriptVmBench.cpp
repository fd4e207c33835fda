// The virtual machine on programs compiled from script source; scripts/bench-script.sh runs the same
// programs in Lua 5.4 and reports the speed ratios. The sizes here are the ones the script passes to Lua.

#include "engine/script/bench/ScriptBenchPrograms.h"

#include <benchmark/benchmark.h>

#include "core/meta/CallStub.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

MD_MODULE("ScriptBench");

// The length of a string, for the programs that check what they built.
INDEX sbsLength(const CString &str) { return str.Length(); }
MD_FUNCTION(sbsLength, 2);

namespace {

void SetUpMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("ScriptBench");
    return true;
  }();
  (void)s_bDone;
}

void RunProgram(benchmark::State &state, const char *strName) {
  SetUpMetadata();
  const CScriptBenchSource *psbs = nullptr;
  for (const CScriptBenchSource &sbs : sbs_aPrograms) {
    if (std::strcmp(sbs.sbs_strName, strName) == 0) psbs = &sbs;
  }
  CScriptBenchProgram sbp(*psbs);
  for (auto _ : state) {
    const SLONG slResult = sbp.Run();
    if (slResult != psbs->sbs_slResult) {
      state.SkipWithError(("wrong result " + std::to_string(slResult)).c_str());
      break;
    }
  }
}

void Fibonacci(benchmark::State &state) { RunProgram(state, "fib"); }
void NumericLoop(benchmark::State &state) { RunProgram(state, "loop"); }
void ArraySum(benchmark::State &state) { RunProgram(state, "array"); }
void StringBuilding(benchmark::State &state) { RunProgram(state, "string"); }
void Sieve(benchmark::State &state) { RunProgram(state, "sieve"); }
void StringSort(benchmark::State &state) { RunProgram(state, "sort"); }
void SegmentedSieve(benchmark::State &state) { RunProgram(state, "segsieve"); }
void Takeuchi(benchmark::State &state) { RunProgram(state, "tak"); }

} // namespace

BENCHMARK(Fibonacci)->Unit(benchmark::kMillisecond);
BENCHMARK(NumericLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ArraySum)->Unit(benchmark::kMillisecond);
BENCHMARK(StringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(Sieve)->Unit(benchmark::kMillisecond);
BENCHMARK(StringSort)->Unit(benchmark::kMillisecond);
BENCHMARK(SegmentedSieve)->Unit(benchmark::kMillisecond);
BENCHMARK(Takeuchi)->Unit(benchmark::kMillisecond);
