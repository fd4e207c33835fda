// The virtual machine on the benchmark programs; scripts/bench-script.sh runs the same programs in Lua 5.4
// and reports the speed ratios. The sizes here are the ones the script passes to Lua.

#include "engine/script/bench/VmBenchPrograms.h"

#include <benchmark/benchmark.h>

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

namespace {

void SetUpMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    return true;
  }();
  (void)s_bDone;
}

template <class FEmit, class FCheck> void RunProgram(benchmark::State &state, FEmit fEmit, FCheck fCheck) {
  SetUpMetadata();
  CVmBenchProgram bp;
  fEmit(bp);
  for (auto _ : state) {
    if (!bp.Run() || !fCheck(bp)) {
      state.SkipWithError("wrong result");
      break;
    }
  }
}

void Fibonacci(benchmark::State &state) {
  RunProgram(state, [](CVmBenchProgram &bp) { bp.EmitFibonacci(27); }, [](CVmBenchProgram &bp) { return bp.Result() == 196418u; });
}
void NumericLoop(benchmark::State &state) {
  RunProgram(state, [](CVmBenchProgram &bp) { bp.EmitLoop(10000000); },
             [](CVmBenchProgram &bp) { return bp.Result() == 30000000u; });
}
void ArraySum(benchmark::State &state) {
  RunProgram(state, [](CVmBenchProgram &bp) { bp.EmitArraySum(2000); },
             [](CVmBenchProgram &bp) { return bp.Result() == 999000000u; });
}
void StringBuilding(benchmark::State &state) {
  RunProgram(state, [](CVmBenchProgram &bp) { bp.EmitStringBuilding(10000); },
             [](CVmBenchProgram &bp) { return bp.bp_pscm->scm_astrStrings[0].Length() == 38890; });
}

} // namespace

BENCHMARK(Fibonacci)->Unit(benchmark::kMillisecond);
BENCHMARK(NumericLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ArraySum)->Unit(benchmark::kMillisecond);
BENCHMARK(StringBuilding)->Unit(benchmark::kMillisecond);
